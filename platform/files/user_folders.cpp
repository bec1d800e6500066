#include "platform/files/user_folders.h"

#include <cstdlib>

// Only the environment is read here; the password database is consulted in
// home_from_password_database.cpp, so that a statically linked program that needs no fallback
// does not pull in the name service.
namespace platform::files {
namespace {

bool IsAbsolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::string_view Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string_view(value) : std::string_view();
}

}  // namespace

std::filesystem::path HomeFromEnvironment() {
  const std::string_view home = Environment("HOME");
  return IsAbsolute(home) ? std::filesystem::path(home) : std::filesystem::path();
}

std::filesystem::path XdgBaseFolder(std::string_view value, const std::filesystem::path& home,
                                    std::string_view defaultBelowHome) {
  if (IsAbsolute(value)) return std::filesystem::path(value);
  if (home.empty()) return {};
  return home / defaultBelowHome;
}

}  // namespace platform::files
