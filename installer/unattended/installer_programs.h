#pragma once

#include <filesystem>
#include <string_view>

// The installer is two executables. `varnholt-install`, the command users run, does every mode
// without a window itself and never loads a display library; for a mode that needs a window it
// replaces itself (exec, same process, arguments and exit status) with the windowed program.
// In a build tree both lie in one folder; installed, the windowed one lies in a private folder
// under libexec, out of the users' PATH.
namespace installer::unattended {

inline constexpr std::string_view kInstallerProgramName = "varnholt-install";
inline constexpr std::string_view kWindowProgramName = "varnholt-install-window";

// The command users run, as the running process finds it: itself, or, in the windowed program,
// the `varnholt-install` it was started from. Empty when it cannot be found.
std::filesystem::path InstallerProgram();

// The windowed program that belongs to this `varnholt-install`; empty when it is not there.
std::filesystem::path WindowProgram();

}  // namespace installer::unattended
