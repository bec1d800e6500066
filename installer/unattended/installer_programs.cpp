/*
 * Finds the two installer executables starting from the running one, whose path is read from
 * /proc/self/exe; an empty path means that none was found.
 */
#include "installer/unattended/installer_programs.h"

#include <unistd.h>

#include <system_error>

namespace installer::unattended {

namespace fs = std::filesystem;

namespace {

fs::path Self() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : self;
}

bool Runnable(const fs::path& path) { return ::access(path.c_str(), X_OK) == 0; }

// Beside the program first (a build tree), then where an installation puts it.
fs::path Sibling(const fs::path& self, std::string_view name, const char* installedFolder) {
  if (self.empty()) return {};
  const fs::path beside = self.parent_path() / name;
  if (Runnable(beside)) return beside;
  // Any ".." is folded away by text alone, without looking at symbolic links.
  const fs::path installed = (self.parent_path() / installedFolder / name).lexically_normal();
  if (Runnable(installed)) return installed;
  return {};
}

}  // namespace

fs::path InstallerProgram() {
  const fs::path self = Self();
  // Any other name counts as the command itself, so a renamed copy returns its own path, and an
  // unreadable link gives the empty path.
  if (self.filename() != kWindowProgramName) return self;
  return Sibling(self, kInstallerProgramName, VARNHOLT_BIN_FROM_WINDOW_DIR);
}

fs::path WindowProgram() { return Sibling(Self(), kWindowProgramName, VARNHOLT_WINDOW_DIR_FROM_BIN); }

}  // namespace installer::unattended
