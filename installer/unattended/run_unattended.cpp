#include "installer/unattended/run_unattended.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <new>

#include "installer/core/program_group.h"
#include "installer/core/script_fields.h"
#include "installer/engine/installer.h"
#include "installer/engine/progman_groups.h"
#include "installer/unattended/answers.h"
#include "installer/unattended/answers_ui.h"
#include "installer/unattended/in_process_progman.h"
#include "installer/unattended/run_uninstall.h"
#include "platform/dde/dde_client.h"
#include "platform/dos/dos_machine.h"
#include "platform/progman/desktop_export.h"

namespace installer::unattended {
namespace {

namespace fs = std::filesystem;

struct ScriptLocation {
  std::string directory;  // DOS; empty keeps the current directory
  std::string name;
};

// Where the script is: a name with '/' is a host path, one with '\' or ':' a DOS path.
std::optional<ScriptLocation> LocateScript(const std::string& arg, std::string& error) {
  ScriptLocation where;
  if (arg.find('/') != std::string::npos) {
    const fs::path host(arg);
    where.name = host.filename().string();
    where.directory = HostPathToDos(host.has_parent_path() ? host.parent_path() : fs::path("."));
    if (where.directory.empty() || where.name.empty()) {
      error = "no drive reaches the script " + arg;
      return std::nullopt;
    }
    return where;
  }
  const std::size_t cut = arg.find_last_of("\\:");
  if (cut == std::string::npos) {
    where.name = arg;
    return where;
  }
  where.name = arg.substr(cut + 1);
  where.directory = arg.substr(0, cut + 1);
  if (where.directory.size() > 1 && where.directory.back() == '\\' &&
      where.directory[where.directory.size() - 2] != ':') {
    where.directory.pop_back();
  }
  return where;
}

bool EnterDirectory(const std::string& dosDir, std::string& error) {
  if (dosDir.empty()) return true;
  dos::Machine& machine = dos::CurrentMachine();
  const std::string full = machine.FullPath(dosDir);
  if (full.size() < 3 || machine.SetCurrentDrive(full[0]) != dos::kOk ||
      machine.ChangeDirectory(full) != dos::kOk) {
    error = "cannot enter the script's directory " + dosDir;
    return false;
  }
  return true;
}

// Every listed component must be one the script offers.
bool CheckComponents(const Answers& answers, const ScriptStore& script, std::string& error) {
  if (answers.components != ComponentChoice::Listed) return true;
  const int lines = std::min(script.EntryCount("COMPONENTS"), 32);
  for (int number : answers.componentNumbers) {
    if (number == 0) continue;
    bool offered = false;
    for (int i = 0; i < lines && !offered; ++i) {
      offered = engine::Installer::LimitComponent(
                    TextToLong(script.GetIndexedKey("COMPONENTS", i))) == number;
    }
    if (!offered) {
      error = "[Install] Components: the script offers no component " + std::to_string(number);
      return false;
    }
  }
  return true;
}

int Install(const Answers& answers, const ScriptLocation& where, std::ostream& messages) {
  dos::Machine& machine = dos::CurrentMachine();
  std::unique_ptr<ProgramManagerPort> shell;
  if (platform::dde::FindProgman(machine.Prefix())) {
    shell = std::make_unique<ProgmanShellPort>(machine.Prefix());
  } else {
    shell = std::make_unique<InProcessProgman>(platform::progman::XdgDirectoriesFromEnvironment());
  }
  engine::ShellProgramGroups groups(*shell);
  groups.OfferUninstall(UninstallMenuCommand());
  AnswersUi ui(answers, messages);
  engine::Installer installer(ui, &groups);
  ui.UseScript(&installer.Script());
  if (!installer.Start(where.name)) return kExitFailed;
  std::string error;
  if (!CheckComponents(answers, installer.Script(), error)) {
    messages << "varnholt-install: " << error << '\n';
    return kExitBadUsage;
  }
  installer.RunSequence();
  return installer.Succeeded() ? kExitSucceeded : kExitFailed;
}

}  // namespace

int RunUnattended(const std::string& answersPath, const std::string& scriptArg,
                  std::ostream& messages) {
  try {
    std::string error;
    auto answers = LoadAnswers(answersPath, error);
    std::optional<ScriptLocation> where;
    if (answers) where = LocateScript(scriptArg, error);
    if (!answers || !where || !EnterDirectory(where->directory, error)) {
      messages << "varnholt-install: " << error << '\n';
      return kExitBadUsage;
    }
    return Install(*answers, *where, messages);
  } catch (const std::bad_alloc&) {
    messages << "install: out of memory\n";
    return kExitFailed;
  }
}

int RunUnattended(const std::string& answersPath, const std::string& scriptArg) {
  return RunUnattended(answersPath, scriptArg, std::cerr);
}

InstallArguments ParseInstallArguments(const std::vector<std::string>& arguments) {
  InstallArguments result;
  std::vector<std::string> positional;
  bool answers = false;
  bool uninstall = false;
  bool yes = false;
  auto bad = [&result](std::string error) {
    result.mode = InstallArguments::Mode::Bad;
    result.error = std::move(error);
    return result;
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (a == "--help" || a == "-h") {
      result.mode = InstallArguments::Mode::Help;
      return result;
    }
    if (a == "--uninstall" || a.starts_with("--uninstall=")) {
      if (uninstall) return bad("--uninstall given twice");
      const bool joined = a.size() > 11;
      if (!joined && i + 1 >= arguments.size()) return bad("--uninstall needs a directory");
      result.uninstallDirectory = joined ? a.substr(12) : arguments[++i];
      if (result.uninstallDirectory.empty()) return bad("--uninstall needs a directory");
      uninstall = true;
    } else if (a == "--yes") {
      yes = true;
    } else if (a == "--answers") {
      if (answers || i + 1 >= arguments.size()) {
        result.mode = InstallArguments::Mode::Bad;
        result.error = answers ? "--answers given twice" : "--answers needs a file";
        return result;
      }
      answers = true;
      result.answersPath = arguments[++i];
    } else if (a.rfind("--answers=", 0) == 0) {
      if (answers || a.size() == 10) {
        result.mode = InstallArguments::Mode::Bad;
        result.error = answers ? "--answers given twice" : "--answers needs a file";
        return result;
      }
      answers = true;
      result.answersPath = a.substr(10);
    } else {
      positional.push_back(a);
    }
  }
  if (uninstall) {
    if (!positional.empty()) return bad("unexpected argument " + positional.front());
    result.mode = answers || yes ? InstallArguments::Mode::UninstallUnattended : InstallArguments::Mode::Uninstall;
    return result;
  }
  if (yes) return bad("--yes goes with --uninstall");
  if (!answers) {
    // The interactive program takes its command line as it is.
    result.mode = InstallArguments::Mode::Interactive;
    return result;
  }
  if (positional.size() > 1 || (!positional.empty() && positional[0].rfind("--", 0) == 0)) {
    result.mode = InstallArguments::Mode::Bad;
    result.error = "unexpected argument " + positional.back();
    return result;
  }
  result.mode = InstallArguments::Mode::Unattended;
  if (!positional.empty()) result.script = positional[0];
  return result;
}

std::string UsageText() {
  return "Usage: varnholt-install [SCRIPT]\n"
         "       varnholt-install --answers FILE [SCRIPT]\n"
         "       varnholt-install --uninstall DIR [--yes | --answers FILE]\n"
         "       varnholt-install --help\n"
         "\n"
         "Installs the application that the installation script SCRIPT describes (default:\n"
         "INSTALL.INF in the current directory). With --answers no window is shown: every\n"
         "question is answered from FILE and messages go to standard error.\n"
         "Exit status with --answers: 0 installed, 1 failed or cancelled, 2 bad command line\n"
         "or answers file.\n"
         "With --uninstall the application installed in DIR (a DOS path, or a host path\n"
         "beginning with /, ./ or ../) is removed and what its installation changed is put\n"
         "back; --yes or --answers FILE (section [Uninstall], KeepChanged=yes|no) do it\n"
         "without a window. Exit status then: 0 removed, 1 not everything removed, refused\n"
         "or nothing installed there, 2 bad command line or answers file.\n";
}

}  // namespace installer::unattended
