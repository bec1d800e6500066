#include "installer/engine/progman_groups.h"

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>

#include "installer/engine/installer.h"
#include "installer/uninstall/uninstaller.h"
#include "platform/dde/command_words.h"
#include "platform/dos/dos_names.h"
#include "platform/progman/progman_command.h"

namespace installer::engine {
namespace {

// The step's busy cursor, messages and pump, on the installer's own UI.
class InstallerGroupUi final : public ProgramGroupUi {
 public:
  InstallerGroupUi(InstallerUi& ui, std::string caption) : ui_(ui), caption_(std::move(caption)) {}
  void SetBusy(bool busy) override { ui_.SetHourglass(busy); }
  void ShowError(std::string_view text) override { ui_.ShowErrorBox(text, caption_, 1002); }
  bool PumpMessages() override { return ui_.PumpMessages(); }

 private:
  InstallerUi& ui_;
  std::string caption_;
};

constexpr std::size_t kMaxCommandLine = 255;

bool SameName(std::string_view a, std::string_view b) { return platform::dos::AnsiUpper(a) == platform::dos::AnsiUpper(b); }

// The items the group step logged, with the command lines they were added with: every entry
// of its log section but the group's own line.
std::vector<uninstall::GroupItemRecord> LoggedItems(const ScriptStore& log) {
  std::vector<uninstall::GroupItemRecord> items;
  const std::string groupLine = ResourceText(72);
  for (int i = 0; i < log.EntryCount("PM GROUP"); ++i) {
    std::string key = log.GetIndexedKey("PM GROUP", i);
    if (key.empty() || SameName(key, groupLine)) continue;
    items.push_back({std::move(key), log.GetIndexedValue("PM GROUP", i, "")});
  }
  return items;
}

std::string Command(std::string_view verb, std::initializer_list<std::string_view> arguments) {
  std::string text = "[" + std::string(verb) + "(";
  bool first = true;
  for (std::string_view argument : arguments) {
    if (!first) text += ", ";
    text += platform::progman::QuoteArgument(argument);
    first = false;
  }
  return text + ")]";
}

// The desktop's menu entries, icons and folder files, as against the group files and PROGMAN.INI.
bool MenuFile(const std::filesystem::path& file) {
  const std::string name = platform::dos::AnsiUpper(file.filename().string());
  return name != "PROGMAN.INI" && file.extension() != ".GRP" && file.extension() != ".grp";
}

}  // namespace

ShellProgramGroups::ShellProgramGroups(ProgramManagerPort& shell, std::uint32_t waitMs)
    : shell_(shell), waitMs_(waitMs) {}

bool ShellProgramGroups::ShellRunning() { return shell_.FindWindow(); }

void ShellProgramGroups::CreateProgramGroup(Installer& installer) {
  ProgramGroupJob job;
  job.script = &installer.Script();
  job.log = &installer.Log();
  job.groupName = installer.GroupName();
  job.componentSet = installer.ComponentSet();
  job.expandMacros = [&installer](std::string_view text) { return installer.ExpandMacros(text); };
  job.waitMs = waitMs_;
  InstallerGroupUi ui(installer.Ui(), installer.Caption());
  bool existed = false;
  for (const std::string& name : ExistingProgramGroups()) existed = existed || SameName(name, job.groupName);
  installer::CreateProgramGroup(job, shell_, ui);

  uninstall::GroupRecord group{job.groupName, existed, LoggedItems(installer.Log())};
  if (!uninstallCommand_.empty() && !installer.ProductName().empty() && shell_.FindWindow()) {
    if (std::optional<std::string> commandLine = AddRemoveItem(installer))
      group.items.push_back({uninstall::RemoveItemName(installer.ProductName()), *commandLine});
  }
  installer.UninstallRecord().NoteGroup(std::move(group));
  installer.SaveRecord();
  if (const platform::files::WriteStatus failure = shell_.TakeWriteFailure(); !failure.ok())
    installer.TellStepFailure(MenuFile(failure.file) ? "menu" : "program group", failure);
}

// A conversation of its own after the script's items, so that INSTALL.LOG lists only those.
// Names and the command line are quoted, so that any product or group name comes through.
std::optional<std::string> ShellProgramGroups::AddRemoveItem(Installer& installer) {
  const std::string name = uninstall::RemoveItemName(installer.ProductName());
  const std::string commandLine = uninstallCommand_ + " " + platform::dde::QuoteCommandWord(installer.DestDir());
  if (commandLine.size() > kMaxCommandLine) return std::nullopt;
  shell_.Initiate();
  std::string_view group = installer.GroupName();
  while (!group.empty() && (group.front() == ' ' || group.front() == '\t')) group.remove_prefix(1);
  while (!group.empty() && (group.back() == ' ' || group.back() == '\t')) group.remove_suffix(1);
  shell_.Execute(Command("CreateGroup", {group}));
  shell_.Execute(Command("ReplaceItem", {name}));
  shell_.Execute(Command("AddItem", {commandLine, name}));
  shell_.Terminate();
  return commandLine;
}

}  // namespace installer::engine
