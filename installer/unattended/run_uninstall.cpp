/*
 * Turns the argument of --uninstall into a DOS path, picks the program manager to talk to, builds
 * the command lines that start a removal, and carries out a removal without a window.
 * RunUninstallUnattended reads the answers file first, then resolves the directory, and starts the
 * uninstaller once both are good, so status 2 means that the removal has not begun. The
 * uninstaller reports through StreamUninstallUi, which agrees to the plan and writes to the
 * stream. The status it returns is then mapped to an exit status.
 */
#include "installer/unattended/run_uninstall.h"

#include <cstdlib>
#include <filesystem>
#include <new>
#include <ostream>
#include <vector>

#include "installer/unattended/answers.h"
#include "installer/unattended/in_process_progman.h"
#include "installer/unattended/installer_programs.h"
#include "installer/unattended/run_unattended.h"
#include "installer/uninstall/uninstaller.h"
#include "platform/dde/command_words.h"
#include "platform/dde/dde_client.h"
#include "platform/dos/host_paths.h"
#include "platform/dos/dos_machine.h"
#include "platform/progman/desktop_export.h"

namespace installer::unattended {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxMenuCommand = 200;  // leaves room for the directory in 255

}  // namespace

std::optional<std::string> UninstallDirectory(const platform::dos::Machine& machine, const std::string& argument,
                                              std::string& error) {
  if (argument.empty()) {
    error = "--uninstall needs a directory";
    return std::nullopt;
  }
  std::string dos;
  // A host path is converted with write access requested, because a removal changes the folder.
  // The current directory is the base for "./" and "../".
  if (IsHostPath(argument)) {
    std::error_code ec;
    const platform::dos::HostFolderInDos found = platform::dos::HostFolderToDos(
        machine, HostPathOf(argument, fs::current_path(ec)), platform::dos::HostAccess::Write);
    if (!found.ok()) {
      error = "--uninstall " + argument + ": " + found.problem;
      return std::nullopt;
    }
    dos = found.dosPath;
  } else {
    dos = machine.FullPath(argument);
  }
  // Both forms end here: the path is accepted once it is not empty and a drive resolves it.
  // Whether an installation is recorded for it is left to the uninstaller.
  if (dos.empty() || !machine.Resolve(dos).ok()) {
    error = "no drive reaches the directory " + argument;
    return std::nullopt;
  }
  return dos;
}

std::unique_ptr<ProgramManagerPort> ProgramManagerForMachine(platform::dos::Machine& machine,
                                                             platform::progman::IconThemeWriter* icons) {
  if (platform::dde::FindProgman(machine.Prefix()))
    return std::make_unique<ProgmanShellPort>(machine.Prefix());
  return std::make_unique<InProcessProgman>(machine, platform::progman::XdgDirectoriesFromEnvironment(), icons);
}

std::string UninstallCommandFor(const std::string& program, const std::string& prefix) {
  std::vector<std::string> words;
  if (!prefix.empty()) words = {"/usr/bin/env", "VARNHOLT_PREFIX=" + prefix};
  words.push_back(program);
  words.push_back("--uninstall");
  const std::string command = platform::dde::JoinCommandWords(words);
  // A command of 200 characters still passes, one of 201 gives an empty string. It is not cut,
  // since a shortened command would name another program or option.
  return command.size() > kMaxMenuCommand ? std::string() : command;
}

std::string UninstallMenuCommand(const platform::dos::Machine& machine) {
  const std::string program = InstallerProgram().string();
  if (program.empty()) return {};
  const char* chosen = std::getenv("VARNHOLT_PREFIX");
  // The prefix comes from the machine, not from the variable's own text. An unset or empty
  // variable leaves the prefix out of the command.
  const std::string prefix =
      chosen != nullptr && *chosen != '\0' ? machine.Prefix().string() : "";
  return UninstallCommandFor(program, prefix);
}

std::string RemovalCommand(const platform::dos::Machine& machine, std::string_view directory) {
  std::string command = UninstallMenuCommand(machine);
  if (command.empty()) command = "varnholt-install --uninstall";
  std::string quoted = "'";
  // Inside single quotes a shell takes characters literally, so a quote in the name closes the
  // string, adds an escaped quote and reopens it: IT'S becomes 'IT'\''S'.
  for (const char c : directory) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return command + " " + quoted + "' --yes";
}

bool StreamUninstallUi::Confirm(const uninstall::UninstallPlan& plan) {
  // Kept for Finished, which names the application in its messages; Confirm therefore has to come
  // first.
  application_ = plan.application;
  Say("removing " + plan.application + " from " + plan.directory);
  for (const std::string& keep : plan.keeps) Say("will keep " + keep);
  return true;
}

void StreamUninstallUi::Progress(std::string_view step, int) { Say(step); }

void StreamUninstallUi::Finished(const uninstall::UninstallOutcome& outcome) {
  if (outcome.complete) {
    Say(application_ + " was removed" +
        (outcome.kept.empty() ? "" : "; what was kept is named above"));
  } else if (outcome.failed.empty()) {
    // Not complete, yet no step failed: files remain that the installation did not make. Running
    // again is suggested just for failed steps.
    Say(application_ + " was removed; its directory keeps what the installation did not make (named above)");
  } else {
    Say(application_ + " was not removed completely (" + std::to_string(outcome.failed.size()) +
        " steps failed); run again to finish");
  }
}

void StreamUninstallUi::Refused(std::string_view reason) { Say(reason); }

void StreamUninstallUi::Say(std::string_view text) { out_ << "varnholt-install: " << text << '\n'; }

int UninstallExitStatus(uninstall::UninstallStatus status) {
  switch (status) {
    case uninstall::UninstallStatus::kRemoved: return kExitSucceeded;
    case uninstall::UninstallStatus::kNothingToRemove: return kExitNothingToRemove;
    case uninstall::UninstallStatus::kIncomplete:
    case uninstall::UninstallStatus::kCancelled:
    case uninstall::UninstallStatus::kRefused: return kExitFailed;
  }
  // Reached for a value outside the enumerators, which counts as a failure.
  return kExitFailed;
}

int RunUninstallUnattended(platform::dos::Machine& machine, const std::string& directory, const std::string& answersPath,
                           std::ostream& messages, platform::progman::IconThemeWriter* icons) {
  try {
    std::string error;
    uninstall::UninstallOptions options;
    if (!answersPath.empty()) {
      const std::optional<UninstallAnswers> answers = LoadUninstallAnswers(answersPath, error);
      if (!answers) {
        messages << "varnholt-install: " << error << '\n';
        return kExitBadUsage;
      }
      // Without an answers file the default of UninstallOptions stands.
      options.keepChanged = answers->keepChanged;
    }
    const std::optional<std::string> dos = UninstallDirectory(machine, directory, error);
    if (!dos) {
      messages << "varnholt-install: " << error << '\n';
      return kExitBadUsage;
    }
    std::unique_ptr<ProgramManagerPort> shell = ProgramManagerForMachine(machine, icons);
    StreamUninstallUi ui(messages);
    const uninstall::UninstallStatus status = uninstall::Uninstall(machine, *dos, options, shell.get(), ui);
    return UninstallExitStatus(status);
  } catch (const std::bad_alloc&) {
    messages << "varnholt-install: out of memory\n";
    return kExitFailed;
  }
}

}  // namespace installer::unattended
