#include "platform/files/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace files {
namespace {

bool IsAbsolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::string_view Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string_view(value) : std::string_view();
}

std::filesystem::path HomeFromPasswordDatabase() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || !IsAbsolute(found->pw_dir))
    return {};
  return found->pw_dir;
}

}  // namespace

std::filesystem::path HomeFromEnvironment() {
  const std::string_view home = Environment("HOME");
  return IsAbsolute(home) ? std::filesystem::path(home) : std::filesystem::path();
}

std::filesystem::path HomeFolder() {
  std::filesystem::path home = HomeFromEnvironment();
  return home.empty() ? HomeFromPasswordDatabase() : home;
}

std::filesystem::path XdgBaseFolder(std::string_view value, const std::filesystem::path& home,
                                    std::string_view defaultBelowHome) {
  if (IsAbsolute(value)) return std::filesystem::path(value);
  if (home.empty()) return {};
  return home / defaultBelowHome;
}

std::filesystem::path XdgDataHome() { return XdgBaseFolder(Environment("XDG_DATA_HOME"), HomeFolder(), ".local/share"); }

std::filesystem::path XdgConfigHome() { return XdgBaseFolder(Environment("XDG_CONFIG_HOME"), HomeFolder(), ".config"); }

}  // namespace files
