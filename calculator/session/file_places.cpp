/*
 * Works out which directories the program uses, creates them, and moves damaged files aside. The
 * presence of one marker file decides between the program's own folder and the user's directories;
 * FindFilePlaces makes that choice and MakeFilePlaces then creates what is missing. Directory
 * strings carry a closing '/', so a file name can be appended directly. Operations that change the
 * disk report 0 or an errno value and do not throw file system errors.
 */
#include "calculator/session/file_places.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/files/user_folders.h"

namespace calculator::session {
namespace {

namespace fs = std::filesystem;

constexpr const char* kInstalledMarker = "tabulon.hlp";

// A null result must not reach std::string, so an unset variable and an empty one look the same to
// callers.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

std::string WithSeparator(std::string directory) {
  // The empty test must come first, since back() on an empty string is undefined.
  if (directory.empty() || directory.back() != '/') directory += '/';
  return directory;
}

// The base directory an XDG variable names, else the default below the home directory.
std::string BaseDirectory(const std::string& variable, const std::string& home, const char* defaultBelowHome) {
  return WithSeparator(platform::files::XdgBaseFolder(variable, home, defaultBelowHome).string());
}

}  // namespace

UserDirectories UserDirectoriesFromEnvironment() {
  UserDirectories user;
  user.home = platform::files::HomeFolder().string();
  user.xdgConfigHome = Environment("XDG_CONFIG_HOME");
  user.xdgDataHome = Environment("XDG_DATA_HOME");
  return user;
}

std::optional<std::string> InstalledDataDirectory(const std::string& programDirectory) {
  const fs::path data = fs::path(WithSeparator(programDirectory)) / ".." / "share" / "tabulon";
  std::error_code error;
  // The error_code form does not throw; a check that fails counts as not installed.
  if (!fs::is_regular_file(data / kInstalledMarker, error)) return std::nullopt;
  // Resolves ".." and symbolic links: without links, "/opt/t/bin/" leads to
  // "/opt/t/share/tabulon/". If that fails, the path is tidied as text alone.
  const fs::path tidy = fs::weakly_canonical(data, error);
  return WithSeparator(error ? data.lexically_normal().string() : tidy.string());
}

FilePlaces PlacesBesideProgram(const std::string& programDirectory) {
  const std::string directory = WithSeparator(programDirectory);
  return FilePlaces{directory, directory, directory, false};
}

FilePlaces FindFilePlaces(const std::string& programDirectory, const UserDirectories& user) {
  const std::optional<std::string> installedData = InstalledDataDirectory(programDirectory);
  if (!installedData) return PlacesBesideProgram(programDirectory);
  FilePlaces places;
  places.settingsDirectory = BaseDirectory(user.xdgConfigHome, user.home, ".config") + "tabulon/";
  places.dataDirectory = BaseDirectory(user.xdgDataHome, user.home, ".local/share") + "tabulon/";
  places.resourceDirectory = *installedData;
  places.installed = true;
  return places;
}

// Like mkdir -p, with every new directory private to the user.
int MakePrivateDirectories(const std::string& directory) {
  std::string prefix;
  // For "/a/b/" this makes "/a", then "/a/b"; the last round sees "/a/b/" and skips it. Searching
  // from at + 1 steps over a leading slash, and the closing '/' test also skips doubled slashes.
  for (std::size_t at = 0; at != std::string::npos;) {
    const std::size_t slash = directory.find('/', at + 1);
    prefix = directory.substr(0, slash);
    at = slash;
    if (prefix.empty() || prefix.back() == '/') continue;
    // EEXIST may also mean a plain file has the name, which the stat below catches for the full
    // path.
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  }
  struct stat info {};
  if (::stat(directory.c_str(), &info) != 0) return errno;
  return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

int MakeFilePlaces(const FilePlaces& places) {
  if (const int status = MakePrivateDirectories(places.settingsDirectory); status != 0) return status;
  return MakePrivateDirectories(places.dataDirectory);
}

KeptAside KeepDamagedFile(const std::string& path) {
  constexpr int kMaxCopies = 1000;
  for (int copy = 1; copy <= kMaxCopies; ++copy) {
    KeptAside kept{0, path + ".damaged" + (copy == 1 ? std::string() : "." + std::to_string(copy))};
    // A hard link claims the name only when it is free; the rename alone would replace a copy.
    if (::link(path.c_str(), kept.path.c_str()) == 0) {
      // Until this call both names lead to the same file, so the content is never without a name.
      if (::unlink(path.c_str()) != 0) {
        // Saved before the second unlink, which may change errno.
        kept.status = errno;
        ::unlink(kept.path.c_str());
      }
      return kept;
    }
    if (errno == EEXIST) continue;
    // These three errors lead to the rename below; others, such as a missing source, end the
    // search.
    if (errno != EPERM && errno != ENOTSUP && errno != EXDEV) return {errno, kept.path};
    // A file system without hard links: take the name when nothing has it.
    struct stat info {};
    // lstat does not follow links, so even a dangling symbolic link counts as a taken name.
    if (::lstat(kept.path.c_str(), &info) == 0) continue;
    if (::rename(path.c_str(), kept.path.c_str()) != 0) kept.status = errno;
    return kept;
  }
  // All 1000 names were taken and the file has not been moved.
  return {EEXIST, path + ".damaged"};
}

}  // namespace calculator::session
