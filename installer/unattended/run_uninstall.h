#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "installer/core/program_group.h"
#include "installer/uninstall/uninstall_ui.h"
#include "installer/uninstall/uninstaller.h"

namespace platform::dos {
class Machine;
}
namespace platform::progman {
class IconThemeWriter;
}

// `varnholt-install --uninstall DIR`: finding the directory, the program manager to talk to,
// and the run without a window.
namespace installer::unattended {

// The DOS path of --uninstall's argument: a host path when it starts with "/", "./" or "../",
// else a DOS path. Nothing, with `error` set, when no drive reaches it.
std::optional<std::string> UninstallDirectory(const platform::dos::Machine& machine, const std::string& argument,
                                              std::string& error);

// The running `progman` of the machine's prefix, else the same service in-process, which puts
// the items' icons into the menu through `icons` (not owned; null: no icons).
std::unique_ptr<ProgramManagerPort> ProgramManagerForMachine(platform::dos::Machine& machine,
                                                             platform::progman::IconThemeWriter* icons = nullptr);

// The command line a desktop menu runs to uninstall (the directory is appended): this very
// program with --uninstall, under the machine's prefix when one was chosen. Empty when it cannot
// be put in a program item (too long).
std::string UninstallMenuCommand(const platform::dos::Machine& machine);
// The same for a given program and prefix (empty: the default prefix); each word quoted where
// it holds a space, a quote, a comma or a bracket.
std::string UninstallCommandFor(const std::string& program, const std::string& prefix);

// The shell command that removes the installation in `directory` (a DOS path) without asking,
// for messages: UninstallMenuCommand with the directory and --yes.
std::string RemovalCommand(const platform::dos::Machine& machine, std::string_view directory);

// Messages on a stream, one line each; answers Remove without asking.
class StreamUninstallUi final : public uninstall::UninstallUi {
 public:
  explicit StreamUninstallUi(std::ostream& out) : out_(out) {}
  bool Confirm(const uninstall::UninstallPlan& plan) override;
  void Progress(std::string_view step, int percent) override;
  void Finished(const uninstall::UninstallOutcome& outcome) override;
  void Refused(std::string_view reason) override;

 private:
  void Say(std::string_view text);
  std::ostream& out_;
  std::string application_;
};

// The exit status of a removal: 0 only when everything that should go has gone, 4 when nothing
// is recorded for the directory, 1 otherwise.
int UninstallExitStatus(uninstall::UninstallStatus status);

// Removes the installation in the directory (as --uninstall gives it); the answers file (a
// host path, may be empty) gives KeepChanged. Exit status as UninstallExitStatus, 2 for a bad
// directory or answers file. `machine` is the current
// machine, which the uninstaller works on; `icons` as for ProgramManagerForMachine.
int RunUninstallUnattended(platform::dos::Machine& machine, const std::string& directory, const std::string& answersPath,
                           std::ostream& messages, platform::progman::IconThemeWriter* icons = nullptr);

}  // namespace installer::unattended
