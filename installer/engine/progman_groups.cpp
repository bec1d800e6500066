#include "installer/engine/progman_groups.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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

const uninstall::GroupItemRecord* ItemNamed(const std::vector<uninstall::GroupItemRecord>& items,
                                            std::string_view name) {
  for (const uninstall::GroupItemRecord& item : items) {
    if (SameName(item.name, name)) return &item;
  }
  return nullptr;
}

// The group name as the program manager keeps it: blanks at either end are no part of it.
std::string GroupNameOf(std::string_view name) {
  while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
  return std::string(name);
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
  job.groupName = GroupNameOf(installer.GroupName());
  job.componentSet = installer.ComponentSet();
  job.expandMacros = [&installer](std::string_view text) { return installer.ExpandMacros(text); };
  job.waitMs = waitMs_;
  InstallerGroupUi ui(installer.Ui(), installer.Caption());
  bool existed = false;
  for (const std::string& name : ExistingProgramGroups(installer.DosMachine())) existed = existed || SameName(name, job.groupName);
  installer::CreateProgramGroup(job, shell_, ui);

  uninstall::GroupRecord group{job.groupName, existed, LoggedItems(installer.Log())};
  if (!uninstallCommand_.empty() && !installer.ProductName().empty() && shell_.FindWindow()) {
    if (std::optional<std::string> commandLine = AddRemoveItem(installer))
      group.items.push_back({uninstall::RemoveItemName(installer.ProductName()), *commandLine});
  }
  const std::optional<uninstall::GroupRecord>& earlier = installer.UninstallRecord().Record().group;
  if (earlier && !SameName(earlier->name, group.name) && shell_.FindWindow()) TakeOver(*earlier, group);
  installer.UninstallRecord().NoteGroup(std::move(group));
  installer.SaveRecord();
  if (const platform::files::WriteStatus failure = shell_.TakeWriteFailure(); !failure.ok())
    installer.TellStepFailure(MenuFile(failure.file) ? "menu" : "program group", failure);
}

// An earlier installation into the same directory made its items in another group. Its items that
// are still as it added them move into this installation's group (unless this one added an item
// of that name) and leave the earlier group, which goes when it made it and nothing is left in
// it: the record names one group, so that one removal takes every entry of both runs.
void ShellProgramGroups::TakeOver(const uninstall::GroupRecord& earlier, uninstall::GroupRecord& group) {
  namespace progman = platform::progman;
  const std::optional<GroupListing> listing = shell_.ListGroup(earlier.name);
  if (!listing || !listing->exists) return;
  std::vector<std::string> leaving;
  std::vector<uninstall::GroupItemRecord> moving;
  for (const platform::dde::ListedItem& item : listing->items) {
    const uninstall::GroupItemRecord* recorded = ItemNamed(earlier.items, item.name);
    if (recorded == nullptr || (recorded->commandLine && *recorded->commandLine != item.commandLine)) continue;
    leaving.push_back(item.name);
    const bool addedAgain = ItemNamed(group.items, item.name) != nullptr;
    if (!addedAgain) moving.push_back({item.name, item.commandLine});
  }
  if (leaving.empty()) return;
  shell_.Initiate();
  shell_.Execute(progman::FormatCommand(progman::CreateGroupCommand{group.name}));
  for (const uninstall::GroupItemRecord& item : moving)
    shell_.Execute(progman::FormatCommand(progman::AddItemOf(*item.commandLine, item.name)));
  shell_.Execute(progman::FormatCommand(progman::CreateGroupCommand{earlier.name}));
  for (const std::string& name : leaving)
    shell_.Execute(progman::FormatCommand(progman::DeleteItemCommand{name}));
  const bool othersLeft = leaving.size() < listing->items.size();
  if (!earlier.existedBefore && !othersLeft)
    shell_.Execute(progman::FormatCommand(progman::DeleteGroupCommand{earlier.name}));
  shell_.Terminate();
  group.items.insert(group.items.end(), moving.begin(), moving.end());
}

// A conversation of its own after the script's items, so that INSTALL.LOG lists only those.
// Names and the command line are quoted, so that any product or group name comes through.
std::optional<std::string> ShellProgramGroups::AddRemoveItem(Installer& installer) {
  const std::string name = uninstall::RemoveItemName(installer.ProductName());
  const std::string commandLine = uninstallCommand_ + " " + platform::dde::QuoteCommandWord(installer.DestDir());
  if (commandLine.size() > kMaxCommandLine) return std::nullopt;
  namespace progman = platform::progman;
  shell_.Initiate();
  shell_.Execute(progman::FormatCommand(progman::CreateGroupCommand{GroupNameOf(installer.GroupName())}));
  shell_.Execute(progman::FormatCommand(progman::ReplaceItemCommand{name}));
  shell_.Execute(progman::FormatCommand(progman::AddItemOf(commandLine, name)));
  shell_.Terminate();
  return commandLine;
}

}  // namespace installer::engine
