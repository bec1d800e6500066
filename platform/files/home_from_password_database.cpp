/*
 * Resolves the home folder and, through XdgBaseFolder, two folders that default to a place below
 * it. HomeFolder() is evaluated as an argument, so the password database may be asked even when
 * the XDG variable is absolute.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/files/user_folders.h"

namespace platform::files {
namespace {

std::filesystem::path HomeFromPasswordDatabase() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry gives 0 with found left null, so both are tested.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || found->pw_dir[0] != '/')
    return {};
  // pw_dir points into buffer; the returned path copies the text before buffer is freed.
  return found->pw_dir;
}

}  // namespace

std::filesystem::path HomeFolder() {
  std::filesystem::path home = HomeFromEnvironment();
  return home.empty() ? HomeFromPasswordDatabase() : home;
}

std::filesystem::path XdgDataHome() {
  const char* value = std::getenv("XDG_DATA_HOME");
  return XdgBaseFolder(value != nullptr ? value : "", HomeFolder(), ".local/share");
}

std::filesystem::path XdgConfigHome() {
  const char* value = std::getenv("XDG_CONFIG_HOME");
  return XdgBaseFolder(value != nullptr ? value : "", HomeFolder(), ".config");
}

}  // namespace platform::files
