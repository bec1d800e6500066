#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace platform::dos {
class Machine;
}
namespace platform::progman {
class IconThemeWriter;
}

namespace installer::unattended {

// Exit statuses of the installer in both modes.
inline constexpr int kExitSucceeded = 0;
inline constexpr int kExitFailed = 1;    // the installation failed or was cancelled
inline constexpr int kExitBadUsage = 2;  // bad command line or answers file

// Runs the installation of the script (a host path, a DOS path, or "" for "INSTALL.INF" in the
// current directory) with every answer taken from the answers file (a host path). Messages go to
// `messages`, one line each. `machine` is the current DOS machine, which the install sequence
// works on; without a running `progman`, program items get their menu icons through `icons`
// (not owned; null: no icons).
int RunUnattended(platform::dos::Machine& machine, const std::string& answersPath, const std::string& scriptArg,
                  std::ostream& messages, platform::progman::IconThemeWriter* icons = nullptr);

// The program's arguments (without the program name) as `varnholt-install` reads them. Words that
// begin with '-' are options (until "--"); an option it does not know is a usage error, and so is
// more than one SCRIPT.
struct InstallArguments {
  enum class Mode { Interactive, Unattended, Uninstall, UninstallUnattended, List, Help, Version, Bad } mode = Mode::Interactive;
  std::string answersPath;
  std::string script;              // as given; empty for the default INSTALL.INF
  std::string uninstallDirectory;  // with Uninstall and UninstallUnattended
  std::string error;               // with Bad
};
InstallArguments ParseInstallArguments(const std::vector<std::string>& arguments);

// The short usage text of `varnholt-install --help`.
std::string UsageText();
// The line of `varnholt-install --version`.
std::string VersionText();

}  // namespace installer::unattended
