/*
 * Connects the group code with the emulated machine and the host file system. DOS paths are first
 * completed against the Windows directory, then resolved by the machine into host paths, which the
 * file helpers read or replace. Failures to find or read come back as empty optionals, while
 * writes return a status naming the file and the reason.
 */
#include "platform/progman/host_bridge.h"

#include <cctype>

#include "platform/dos/dos_machine.h"
#include "platform/files/atomic_write.h"
#include "platform/files/regular_file.h"
#include "platform/profile/profile.h"

namespace platform::progman {

namespace {

// "C:\X" passes; "C:X" and "C:" do not, since they depend on a current directory.
bool IsAbsoluteDosPath(std::string_view text) {
  return text.size() >= 3 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' &&
         (text[2] == '\\' || text[2] == '/');
}

}  // namespace

std::optional<std::filesystem::path> WindowsDirectoryHost(platform::dos::Machine& machine) {
  platform::dos::Result<platform::dos::ResolvedPath> dir = machine.Resolve(kWindowsDirectoryDos);
  // Resolved again after creation, because the first result describes the state before it. The
  // second result also decides whether creation worked.
  if (dir.ok() && !dir.value.exists) {
    machine.MakeDirectory(kWindowsDirectoryDos);
    dir = machine.Resolve(kWindowsDirectoryDos);
  }
  if (!dir.ok() || !dir.value.isDirectory) return std::nullopt;
  return dir.value.host;
}

// Does not look at whether the target exists, so a caller that needs an existing file has to
// check.
std::optional<std::filesystem::path> HostPathOfDos(const platform::dos::Machine& machine,
                                                   std::string_view dosPath) {
  if (!IsAbsoluteDosPath(dosPath)) return std::nullopt;
  const platform::dos::Result<platform::dos::ResolvedPath> resolved = machine.Resolve(dosPath);
  if (!resolved.ok()) return std::nullopt;
  return resolved.value.host;
}

// "\DIR\X.GRP" becomes "C:\DIR\X.GRP". A text with a drive is returned as it is, so "C:X.GRP"
// stays relative and HostPathOfDos refuses it.
std::string DosPathInWindowsDirectory(std::string_view dosPath) {
  if (dosPath.size() >= 2 && dosPath[1] == ':') return std::string(dosPath);
  if (!dosPath.empty() && (dosPath[0] == '\\' || dosPath[0] == '/')) return "C:" + std::string(dosPath);
  return std::string(kWindowsDirectoryDos) + "\\" + std::string(dosPath);
}

std::string ReadProgmanIni(const platform::dos::Machine& machine, std::string_view section, std::string_view key) {
  return platform::profile::GetPrivateProfileString(machine, section, key, "", kProgmanIni);
}

WriteStatus WriteProgmanIni(platform::dos::Machine& machine, std::string_view section, std::string_view key,
                            std::string_view value) {
  return platform::profile::WritePrivateProfile(machine, section, key, value, kProgmanIni);
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, std::size_t limit) {
  platform::files::ReadResult read = platform::files::ReadRegularFile(file, limit);
  if (read.status != platform::files::OpenStatus::Ok) return std::nullopt;
  return std::move(read.content);
}

WriteStatus WriteIfChanged(const std::filesystem::path& file, std::string_view text) {
  // A missing, unreadable or longer file gives nothing, which never equals a text, so even an
  // empty text creates a missing file. The limit saves reading a large old file in full before
  // replacing it.
  if (ReadWholeFile(file, text.size() + 1) == text) return {};
  const int error = platform::files::WriteFileAtomically(file, text, platform::files::NewFileMode(),
                                                         platform::files::SyncToDisk::No);
  if (error == 0) return {};
  return WriteFailure(file, error);
}

}  // namespace platform::progman
