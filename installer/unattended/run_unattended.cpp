/*
 * Runs an installation from an answers file and interprets the program's command line.
 * RunUnattended loads the answers, locates the script and enters its folder; Install then drives
 * the engine with an AnswersUi in place of the dialogs and deals with what a failed run leaves
 * behind. ParseInstallArguments first reads the words one by one and afterwards checks which
 * options may stand together, so their order does not matter, except that help and version end the
 * reading at once.
 */
#include "installer/unattended/run_unattended.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <memory>
#include <new>

#include "installer/core/program_group.h"
#include "installer/core/script_fields.h"
#include "installer/engine/installer.h"
#include "installer/engine/script_location.h"
#include "installer/engine/progman_groups.h"
#include "installer/unattended/answers.h"
#include "installer/unattended/answers_ui.h"
#include "installer/unattended/in_process_progman.h"
#include "installer/unattended/run_uninstall.h"
#include "installer/uninstall/uninstaller.h"
#include "platform/dde/dde_client.h"
#include "platform/dos/dos_machine.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/host_paths.h"
#include "platform/options/command_words.h"
#include "platform/progman/desktop_export.h"

namespace installer::unattended {
namespace {

namespace fs = std::filesystem;

using engine::ScriptLocation;

std::optional<ScriptLocation> LocateScript(const platform::dos::Machine& machine, const std::string& arg, std::string& error) {
  ScriptLocation where = engine::LocateScript(machine, arg);
  if (!where.ok()) {
    error = "no drive reaches the script " + arg;
    return std::nullopt;
  }
  return where;
}

bool EnterDirectory(platform::dos::Machine& machine, const std::string& dosDir, std::string& error) {
  if (engine::EnterScriptFolder(machine, dosDir)) return true;
  error = "cannot enter the script's directory " + dosDir;
  return false;
}

// Every listed component must be one the script offers.
bool CheckComponents(const Answers& answers, const ScriptStore& script, std::string& error) {
  if (answers.components != ComponentChoice::Listed) return true;
  // Only the first 32 entries count as offered; a number that appears further down is refused.
  const int lines = std::min(script.EntryCount("COMPONENTS"), 32);
  for (int number : answers.componentNumbers) {
    // Zero passes without being looked up in the script.
    if (number == 0) continue;
    bool offered = false;
    for (int i = 0; i < lines && !offered; ++i) {
      // The script's number goes through the engine's own LimitComponent before it is compared, so
      // an answer must give the number as the engine limits it, not as the script spells it.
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

// The order of the locals matters: groups refers to the shell, and the installer to both the UI
// and groups. Being destroyed in reverse order, each one goes before what it refers to.
int Install(platform::dos::Machine& machine, const Answers& answers, const ScriptLocation& where, std::ostream& messages,
            platform::progman::IconThemeWriter* icons) {
  std::unique_ptr<ProgramManagerPort> shell = ProgramManagerForMachine(machine, icons);
  engine::ShellProgramGroups groups(*shell);
  groups.OfferUninstall(UninstallMenuCommand(machine));
  AnswersUi ui(machine, answers, messages);
  engine::Installer installer(machine, ui, &groups);
  // The UI keeps a pointer to the installer's own script store. It is set before Start, so that
  // calls the engine makes to the UI while starting can already look things up there.
  ui.UseScript(&installer.Script());
  if (!installer.Start(where.name)) {
    // The message speaks of memory as well; say what is missing when it is the script.
    const std::string folder = machine.FullPath(where.directory.empty() ? std::string(".") : where.directory);
    std::string script = folder;
    // A root folder already ends in a backslash: "C:\" becomes "C:\INSTALL.INF", while "C:\SETUP"
    // needs one added first.
    if (script.back() != '\\') script += '\\';
    script += where.name.empty() ? "INSTALL.INF" : where.name;
    const platform::dos::Result<platform::dos::ResolvedPath> found = machine.Resolve(script);
    // The extra line is written only when the script does not resolve to something that exists; a
    // start that fails for another reason adds nothing here.
    if (!found.ok() || !found.value.exists) {
      const std::filesystem::path host = platform::dos::HostFolderOf(machine, folder);
      messages << "varnholt-install: no " << platform::dos::AnsiUpper(where.name.empty() ? "INSTALL.INF" : where.name) << " in "
               << folder << (host.empty() ? std::string() : " (host folder " + host.string() + ")") << '\n';
    }
    return kExitFailed;
  }
  std::string error;
  // Both checks need the loaded script and must come before RunSequence, so that a wrong answer
  // ends the run before the installation sequence begins. AnswersScriptProblem is called only when
  // the components passed, so it cannot overwrite the message that CheckComponents left in error.
  if (!CheckComponents(answers, installer.Script(), error) ||
      !(error = AnswersScriptProblem(answers, installer)).empty()) {
    messages << "varnholt-install: " << error << '\n';
    return kExitBadUsage;
  }
  installer.RunSequence();
  if (installer.Succeeded()) {
    // Where the application went, in both worlds, for the administrator who looks for it.
    const std::filesystem::path host = platform::dos::HostFolderOf(machine, installer.DestDir());
    // The host folder is left out when HostFolderOf gives an empty path.
    messages << "varnholt-install: installed into " << platform::dos::AnsiUpper(installer.DestDir())
             << (host.empty() ? std::string() : " (host folder " + host.string() + ")") << '\n';
    return kExitSucceeded;
  }
  // A failed or cancelled run that wrote something: taken back, or the way to do so named.
  if (installer.UninstallRecord().Changed()) {
    const std::string& directory = installer.DestDir();
    if (answers.onFailure == FailureChoice::Remove) {
      messages << "varnholt-install: the installation did not finish; removing what it installed\n";
      StreamUninstallUi removal(messages);
      // The removal goes through the same shell port that the installation used, so it works on
      // the same Program Manager state.
      uninstall::Uninstall(machine, directory, {}, shell.get(), removal);
    } else {
      messages << "varnholt-install: the installation did not finish; what it installed stays in "
               << directory << ". To remove it, run: " << RemovalCommand(machine, directory) << '\n';
    }
  }
  return kExitFailed;
}

}  // namespace

int RunUnattended(platform::dos::Machine& machine, const std::string& answersPath, const std::string& scriptArg,
                  std::ostream& messages, platform::progman::IconThemeWriter* icons) {
  // Only a failed allocation is caught here; any other exception goes on to the caller.
  try {
    std::string error;
    auto answers = LoadAnswers(machine, answersPath, error);
    std::optional<ScriptLocation> where;
    if (answers) where = LocateScript(machine, scriptArg, error);
    // The tests run from left to right and stop at the first failure, so error holds the message
    // of the step that failed, and where is not dereferenced unless it is set. Everything refused
    // here counts as bad usage, since the engine has not been created yet.
    if (!answers || !where || !EnterDirectory(machine, where->directory, error)) {
      messages << "varnholt-install: " << error << '\n';
      return kExitBadUsage;
    }
    return Install(machine, *answers, *where, messages, icons);
  } catch (const std::bad_alloc&) {
    messages << "install: out of memory\n";
    return kExitFailed;
  }
}

namespace {

enum class Option { Help, Version, Answers, Uninstall, Yes, List };

// Every option the program knows; a word that begins with '-' and is not here is a usage error.
constexpr platform::options::Option kOptions[] = {
    {"--help", false},   {"-h", false},         {"--version", false},
    {"--answers", true}, {"--uninstall", true}, {"--yes", false},
    {"--list", false},
};
// Runs parallel to kOptions: the entry at an index gives the meaning of the option at the same
// index. A new option needs a line in both tables at the same place.
constexpr Option kOptionMeanings[] = {Option::Help,    Option::Help,      Option::Version,
                                      Option::Answers, Option::Uninstall, Option::Yes,
                                      Option::List};
// This catches a missing entry but not two entries in the wrong order.
static_assert(std::size(kOptionMeanings) == std::size(kOptions));

InstallArguments BadArguments(std::string error) {
  InstallArguments bad;
  bad.mode = InstallArguments::Mode::Bad;
  bad.error = std::move(error);
  return bad;
}

}  // namespace

InstallArguments ParseInstallArguments(const std::vector<std::string>& arguments) {
  InstallArguments result;
  std::vector<std::string> positional;
  bool answers = false;
  bool uninstall = false;
  bool yes = false;
  bool list = false;
  for (const platform::options::Word& word :
       platform::options::ReadCommandWords(arguments, kOptions)) {
    using Kind = platform::options::Word::Kind;
    if (word.kind == Kind::Plain) {
      positional.push_back(word.text);
      continue;
    }
    // Only a long option has "=value"; "-h=x" is a word of its own.
    const bool longForm = word.name.starts_with("--");
    // The kind is tested before word.option is used, here and in the next test, so the pointer is
    // read only for a word that matched an option.
    if (word.kind == Kind::Unknown || (word.inlineValue && !longForm))
      return BadArguments("unknown option " + word.text);
    // An empty value counts as none, so an empty file name or directory is refused here and does
    // not reach the modes.
    if (word.kind == Kind::MissingValue || (word.option->takesValue && word.value.empty())) {
      return BadArguments(word.name + " needs a value");
    }
    if (!word.option->takesValue && word.inlineValue)
      return BadArguments(word.name + " takes no value");
    const std::string& value = word.value;
    // word.option points into kOptions, so the subtraction gives its index: "--answers" is entry
    // 3, and kOptionMeanings[3] is Option::Answers.
    switch (kOptionMeanings[word.option - kOptions]) {
      case Option::Help:
        // Returning here leaves later words unchecked: "--help --bogus" shows the help, whereas
        // "--bogus --help" is refused at its first word.
        result.mode = InstallArguments::Mode::Help;
        return result;
      case Option::Version:
        result.mode = InstallArguments::Mode::Version;
        return result;
      case Option::Answers:
        // A second file would silently replace the first, so a repeat is an error; repeating --yes
        // or --list changes nothing and is accepted.
        if (answers) return BadArguments("--answers given twice");
        answers = true;
        result.answersPath = value;
        break;
      case Option::Uninstall:
        if (uninstall) return BadArguments("--uninstall given twice");
        uninstall = true;
        result.uninstallDirectory = value;
        break;
      case Option::Yes:
        yes = true;
        break;
      case Option::List:
        list = true;
        break;
    }
  }
  if (list) {
    // These checks wait until all words are read, so "--yes --list" and "--list --yes" are refused
    // alike.
    if (answers || uninstall || yes) return BadArguments("--list goes with no other option");
    if (!positional.empty()) return BadArguments("unexpected argument " + positional.front());
    result.mode = InstallArguments::Mode::List;
    return result;
  }
  if (uninstall) {
    if (!positional.empty()) return BadArguments("unexpected argument " + positional.front());
    // Either --yes or an answers file selects removal without a window. The directory comes from
    // the option's value, which is why a plain word was refused just above.
    result.mode = answers || yes ? InstallArguments::Mode::UninstallUnattended : InstallArguments::Mode::Uninstall;
    return result;
  }
  // Reached only without --uninstall, where --yes has nothing to confirm.
  if (yes) return BadArguments("--yes goes with --uninstall");
  // One plain word is the script, so the second is the one named in the message. Without any,
  // script keeps its initial value.
  if (positional.size() > 1) return BadArguments("unexpected argument " + positional[1]);
  if (!positional.empty()) result.script = positional[0];
  result.mode = answers ? InstallArguments::Mode::Unattended : InstallArguments::Mode::Interactive;
  return result;
}

std::string VersionText() { return "varnholt-install 2.5\n"; }

// Nothing ties this text to the code: a change to the option table, the permitted combinations or
// the exit statuses has to be repeated here by hand.
std::string UsageText() {
  return "Usage: varnholt-install [SCRIPT]\n"
         "       varnholt-install --answers FILE [SCRIPT]\n"
         "       varnholt-install --uninstall DIR [--yes | --answers FILE]\n"
         "       varnholt-install --list\n"
         "       varnholt-install --help | --version\n"
         "\n"
         "Installs the application that the installation script SCRIPT describes (default:\n"
         "INSTALL.INF in the current directory). With --answers no window is shown: every\n"
         "question is answered from FILE and messages go to standard error; [Install]\n"
         "OnFailure=keep|remove says whether a failed installation leaves what it installed\n"
         "(the default; the command that removes it is printed) or takes it back.\n"
         "Exit status: 0 installed, 1 failed or cancelled, 2 bad command line or answers file.\n"
         "SCRIPT, DIR and the folders in FILE are DOS paths (C:\\APPS\\KETTLE) or host\n"
         "paths beginning with /, ./, ../ or ~/ (~/ is your home folder); a host folder must\n"
         "be on a drive of the prefix (drives.ini).\n"
         "With --uninstall the application installed in DIR is removed and what its\n"
         "installation changed is put back; --yes or --answers FILE (section [Uninstall],\n"
         "KeepChanged=yes|no) do it without a window. Exit status then: 0 removed, 1 not\n"
         "everything removed, refused or nothing installed there, 2 bad command line or\n"
         "answers file.\n"
         "With --list the applications installed in the prefix are printed, one per line:\n"
         "title, DOS directory, host folder, program group and date, separated by TABs.\n"
         "One installation or removal runs in a prefix at a time; another one started\n"
         "meanwhile stops with exit status 1 and changes nothing.\n";
}

}  // namespace installer::unattended
