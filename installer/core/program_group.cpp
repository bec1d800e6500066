#include "installer/core/program_group.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "installer/core/script_fields.h"
#include "installer/support/message_port.h"
#include "installer/support/messages.h"
#include "installer/support/timer.h"
#include "platform/dde/command_words.h"
#include "platform/progman/progman_command.h"

namespace installer {

namespace {

constexpr std::uint16_t kMessageSyntaxError = 8;
constexpr std::uint16_t kMessageNoProgramManager = 45;
constexpr std::uint16_t kMessageGroupCreated = 72;
constexpr std::uint16_t kFirstVersionWithReplaceItem = 768;
constexpr std::size_t kMaxCommand = 255;
constexpr std::string_view kItemsSection = "PM ITEMS";
constexpr std::string_view kLogSection = "PM GROUP";

namespace progman = platform::progman;

// Sends one command in the program manager's quoted form, cut to the longest text it takes. A
// cut text that would be read as anything but this command or one ignored command is not sent:
// a name cut inside its quotes must not turn into commands of its own.
void ExecuteCommand(ProgramManagerPort& shell, ProgramGroupUi& ui, const progman::Command& command) {
  std::string text = progman::FormatCommand(command);
  if (text.size() > kMaxCommand) {
    text.resize(kMaxCommand);
    const std::vector<progman::Command> readBack = progman::ParseExecuteString(text);
    const bool harmless = readBack.size() == 1 && (readBack.front() == command ||
                                                   std::holds_alternative<progman::IgnoredCommand>(readBack.front()));
    if (!harmless) text.clear();
  }
  if (!text.empty()) shell.Execute(text);
  ui.PumpMessages();
}

bool WaitForWindow(const ProgramGroupJob& job, ProgramManagerPort& shell, ProgramGroupUi& ui) {
  if (shell.FindWindow()) return true;
  if (shell.StartMinimized() < 32) return false;
  ui.SetBusy(true);
  Timer timer;
  StartTimer(timer, job.waitMs);
  bool found = false;
  while (!(found = shell.FindWindow())) {
    ui.PumpMessages();
    if (TimerExpired(timer)) break;
  }
  ui.SetBusy(false);
  return found;
}

// The command line with its macros expanded word by word: a word whose expansion would not
// come back as that one word (a directory with a space, a comma or a bracket) is quoted.
// Words without a macro stay as the script wrote them.
std::string ExpandCommandLine(const ProgramGroupJob& job, std::string_view line) {
  std::string out;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      out += line[i++];
      continue;
    }
    const std::size_t start = i;
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      if (line[i] == '"') quoted = !quoted;
      ++i;
    }
    const std::string_view word = line.substr(start, i - start);
    if (word.find('%') == std::string_view::npos) {
      out += word;
    } else if (word.find('"') != std::string_view::npos) {
      out += job.expandMacros(word);
    } else {
      out += platform::dde::QuoteCommandWord(job.expandMacros(word));
    }
  }
  return out;
}

// The fields of a [PM ITEMS] value with their macros expanded one field at a time, so that a
// directory holding spaces or commas stays inside its field.
std::optional<FieldList> ItemFields(const ProgramGroupJob& job, std::string_view value) {
  std::optional<FieldList> fields = SplitFields(value);
  if (!fields || !job.expandMacros) return fields;
  for (std::size_t i = 0; i < fields->size(); ++i) {
    std::string& field = (*fields)[i];
    field = i == 1 ? ExpandCommandLine(job, field) : job.expandMacros(field);
  }
  return fields;
}

// Sends one [PM ITEMS] line; false when the line does not have 2 to 5 fields.
bool SendItem(const ProgramGroupJob& job, ProgramManagerPort& shell, ProgramGroupUi& ui, int index) {
  const std::string key = job.script->GetIndexedKey(kItemsSection, index);
  const std::string value = job.script->GetIndexedValue(kItemsSection, index, "");
  const std::optional<FieldList> fields = ItemFields(job, value);
  if (!fields) return false;
  const int component = std::clamp<std::int32_t>(TextToLong((*fields)[0]), 0, 31);
  if ((job.componentSet & (std::uint32_t{1} << component)) == 0) return true;
  const std::size_t count = fields->size();
  if (count < 2 || count > 5) return false;

  const bool newShell = job.windowsVersion > kFirstVersionWithReplaceItem;
  const std::string& commandLine = (*fields)[1];
  if (newShell) ExecuteCommand(shell, ui, progman::ReplaceItemCommand{key});
  progman::AddItemCommand item;
  item.commandLine = commandLine;
  item.name = key;
  if (count >= 3) {
    item.form = progman::AddItemForm::kWithIcon;
    item.iconFile = (*fields)[2];
    if (count >= 4) item.iconIndex = static_cast<std::uint16_t>(TextToLong((*fields)[3]));
    if (count == 5 && newShell) {
      item.form = progman::AddItemForm::kWithWorkingDirectory;
      item.workingDirectory = (*fields)[4];
    }
  }
  ExecuteCommand(shell, ui, item);
  job.log->AddEntry(kLogSection, key, commandLine);
  return true;
}

}  // namespace

void CreateProgramGroup(const ProgramGroupJob& job, ProgramManagerPort& shell, ProgramGroupUi& ui) {
  if (!WaitForWindow(job, shell, ui)) {
    ui.ShowError(ResourceText(kMessageNoProgramManager));
    return;
  }
  ui.SetBusy(true);
  shell.HideWindow();
  shell.Initiate();
  ExecuteCommand(shell, ui, progman::CreateGroupCommand{job.groupName});
  job.log->AddEntry(kLogSection, ResourceText(kMessageGroupCreated), job.groupName);

  const int lines = job.script->EntryCount(kItemsSection);
  for (int i = 0; i < lines; ++i) {
    if (!SendItem(job, shell, ui, i)) {
      const std::string key = job.script->GetIndexedKey(kItemsSection, i);
      ui.ShowError(FormatText(ResourceText(kMessageSyntaxError), {kItemsSection, key}));
      break;
    }
  }
  shell.Terminate();
  ui.PumpMessages();
  shell.ShowWindow();
  ui.SetBusy(false);
}

MessagePortGroupUi::MessagePortGroupUi(std::string caption, std::function<void(bool)> setBusy)
    : caption_(std::move(caption)), setBusy_(std::move(setBusy)) {}

void MessagePortGroupUi::SetBusy(bool busy) {
  if (setBusy_) setBusy_(busy);
}

void MessagePortGroupUi::ShowError(std::string_view text) { ShowErrorBox(text, caption_, 1002); }

bool MessagePortGroupUi::PumpMessages() { return installer::PumpMessages(); }

ProgmanShellPort::ProgmanShellPort(std::filesystem::path prefix, std::filesystem::path program)
    : shell_(std::move(prefix), std::move(program)) {}

bool ProgmanShellPort::FindWindow() {
  const bool found = shell_.FindWindow();
  // While a started `progman` is still coming up, the wait loop asks again at once; a
  // short pause keeps it from spinning.
  if (!found && started_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return found;
}

int ProgmanShellPort::StartMinimized() {
  const int result = shell_.StartMinimized();
  started_ = result >= 32;
  return result;
}

void ProgmanShellPort::HideWindow() { shell_.HideWindow(); }
void ProgmanShellPort::ShowWindow() { shell_.ShowWindow(); }
void ProgmanShellPort::Initiate() { shell_.Initiate(); }
void ProgmanShellPort::Execute(std::string_view command) { shell_.Execute(command); }
void ProgmanShellPort::Terminate() { shell_.Terminate(); }

std::optional<GroupListing> ProgmanShellPort::ListGroup(std::string_view name) {
  bool known = false;
  std::optional<std::vector<platform::dde::ListedItem>> items = shell_.ListGroup(name, &known);
  if (!known) return std::nullopt;
  GroupListing listing;
  listing.exists = items.has_value();
  if (items) listing.items = std::move(*items);
  return listing;
}

}  // namespace installer
