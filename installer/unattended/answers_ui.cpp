/*
 * Takes the user's place in an unattended installation: each dialog is answered from Answers, and
 * messages the user would have read go to the output stream as single lines. Where an answer is
 * needed and none is given, the dialog is cancelled, since nobody is there to ask. Answers that
 * the installer may ask for again are counted, per disk in diskAnswers_ and per message in
 * retries_, so the same prompt is not answered without end. The script, when set, serves to find
 * disk numbers and the lines of syntax errors.
 */
#include "installer/unattended/answers_ui.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "installer/core/script_fields.h"
#include "installer/engine/installer.h"
#include "installer/support/path_ops.h"
#include "installer/support/bitmap_file.h"
#include "platform/dos/dos_names.h"
#include "platform/text/code_page.h"

namespace installer::unattended {
namespace {

using namespace installer::engine;

constexpr std::string_view kDiskRequired = "The following disk is required:";
constexpr std::string_view kComplete =
    "The installation is complete and the application has been properly set up.";
constexpr std::string_view kNotSetUp =
    "The application has not been properly set up. You must manually remove the files that were "
    "installed on "
    "your drive.";

// A run of CR and LF becomes one space, so "a\r\n\r\nb" gives "a b" and each message stays on one
// output line.
std::string Flattened(std::string_view text) {
  std::string out;
  bool inBreak = false;
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      if (!inBreak) out += ' ';
      inBreak = true;
    } else {
      out += c;
      inBreak = false;
    }
  }
  return out;
}

// Two directories are one when their full DOS forms, as the installer reads them, are equal.
bool SameDirectory(std::string_view a, std::string_view b) {
  // An empty path stays empty and is not expanded, so it does not equal a real directory by
  // accident. Trailing backslashes go, except in a root such as "C:\", which is three characters
  // long: "C:\APP\" and "c:\app" are the same directory.
  auto norm = [](std::string_view p) {
    std::string full = platform::dos::AnsiUpper(p.empty() ? std::string() : installer::ExpandPath(p));
    while (full.size() > 3 && full.back() == '\\') full.pop_back();
    return full;
  };
  return norm(a) == norm(b);
}

}  // namespace

AnswersUi::AnswersUi(platform::dos::Machine& machine, Answers answers, std::ostream& out)
    : machine_(machine), answers_(std::move(answers)), out_(out) {}

void AnswersUi::Say(std::string_view caption, std::string_view text) {
  // The script's texts are in the Windows code page; terminals read UTF-8.
  out_ << "varnholt-install: " << platform::text::AnsiToUtf8(Flattened(caption)) << ": "
       << platform::text::AnsiToUtf8(Flattened(text)) << '\n';
  // Shows the message at once, even when a retry delay or a long copy follows.
  out_.flush();
}

void AnswersUi::ShowErrorBox(std::string_view text, std::string_view caption, int) {
  if (int line = SyntaxErrorLine(text); line > 0) {
    Say(caption, std::string(text) + " (script line " + std::to_string(line) + ")");
    return;
  }
  Say(caption, text);
}

// The message is not taken apart. For each entry of the three sections the syntax error it would
// cause is built and compared with the text. The result is 0 when there is no script or no entry
// fits, and ShowErrorBox then prints the message without a line.
int AnswersUi::SyntaxErrorLine(std::string_view text) const {
  if (script_ == nullptr) return 0;
  // Of several lines with the key the message names, the installer stopped at one that breaks
  // its section's rule; the first such line is the one.
  auto broken = [](std::string_view section, const std::string& value) {
    const std::uint16_t fields = CountFields(value);
    if (section == "FILES") {
      const auto f = SplitFields(value);
      // The fourth field is looked at only when the count is nine, because || stops at the first
      // true part.
      return fields != 9 || std::string_view("AaWwSs").find((*f)[3].front()) == std::string_view::npos;
    }
    // A count of 0 passes here, while the rule below for PM ITEMS rejects it. Both accept 2 to 5
    // fields.
    if (section == "INI ITEMS") return fields == 1 || fields > 5;
    return fields < 2 || fields > 5;
  };
  int first = 0;
  for (std::string_view section : {"FILES", "INI ITEMS", "PM ITEMS"}) {
    const int count = script_->EntryCount(section);
    for (int i = 0; i < count; ++i) {
      const std::string key = script_->GetIndexedKey(section, i);
      if (engine::MessageText(kSyntaxErrorMessage, {section, key}) != text) continue;
      const int line = script_->IndexedLineNumber(section, i);
      if (broken(section, script_->GetIndexedValue(section, i, ""))) return line;
      // Remembered as the fallback for when the key matches but none of its lines breaks the rule.
      if (first == 0) first = line;
    }
  }
  return first;
}

// The installer passes only the disk's label, so the number is found by exact comparison with the
// values in DISKS; the first match wins. It is spelled as in answers_.disks, so DiskAnswer can
// compare texts.
std::optional<std::string> AnswersUi::DiskNumberOf(std::string_view label) const {
  if (script_ == nullptr) return std::nullopt;
  const int count = script_->EntryCount("DISKS");
  for (int i = 0; i < count; ++i) {
    if (script_->GetIndexedValue("DISKS", i, "") == label) {
      return std::to_string(TextToLong(script_->GetIndexedKey("DISKS", i)));
    }
  }
  return std::nullopt;
}

// The pointer leads into answers_ and stays valid only while the list of disks is unchanged.
const std::string* AnswersUi::DiskAnswer(const std::string& number) const {
  for (const auto& [key, path] : answers_.disks) {
    if (key == number) return &path;
  }
  return nullptr;
}

int AnswersUi::DiskDialog(bool, std::string_view caption, std::string_view label,
                          std::string& path) {
  Say(caption, std::string(kDiskRequired) + " " + std::string(label));
  const auto number = DiskNumberOf(label);
  // A non-null answer implies that number holds a value, which the use of *number further down
  // relies on.
  const std::string* answer = number ? DiskAnswer(*number) : nullptr;
  if (answer == nullptr) {
    Say(caption, "No answer for this disk in [Disks]: installation cancelled.");
    return kButtonCancel;
  }
  // The prompt comes back with our own answer when the file is not there either.
  int& answered = diskAnswers_[*number];
  // path arrives as the directory tried last. If that is our answer already, giving it again
  // cannot help. The count covers prompts that come back with a different path; it starts at 0 for
  // a disk not asked for before.
  if (SameDirectory(path, *answer) || answered >= kMaxDiskAnswers) {
    Say(caption, "The disk's files are not in " + *answer + ".");
    return kButtonCancel;
  }
  ++answered;
  path = answer->substr(0, 255);
  return kButtonOk;
}

DirectoryAnswer AnswersUi::DirectoryDialog(const DirectoryRequest& request,
                                           const DirectoryValidator& validate) {
  DirectoryAnswer answer;
  // The Directory answer wins over the script's proposal. Both are cut to 241 characters.
  answer.directory = answers_.directory.value_or(request.proposed).substr(0, 241);
  if (answer.directory.empty()) {
    Say(request.caption, "No directory to install into: give Directory= in [Install].");
    answer.result = kButtonCancel;
    return answer;
  }
  // Custom is answered only on form 110 and only when the answers ask for something other than all
  // components; otherwise ComponentsDialog is not needed.
  const bool custom = request.form == 110 && answers_.components != ComponentChoice::All;
  // Custom Install leaves the space check to the components dialog.
  if (custom) {
    answer.result = kButtonCustom;
  } else {
    // A directory that fails validation cancels the installation, as there is nobody to choose
    // another.
    answer.result = validate(answer.directory) ? kButtonContinue : kButtonCancel;
  }
  return answer;
}

ComponentsAnswer AnswersUi::ComponentsDialog(const ComponentsRequest& request,
                                             const SpaceCheck& check) {
  ComponentsAnswer answer;
  // Starts from the size needed in any case and adds each selected item. With a base of 100 KB,
  // items 1 (50 KB) and 3 (30 KB) and the answer "3", the total is 130 KB.
  std::int32_t total = request.baseKB;
  for (std::size_t i = 0; i < request.items.size(); ++i) {
    const int number = request.items[i].number;
    const auto& wanted = answers_.componentNumbers;
    const bool selected = answers_.components == ComponentChoice::All ||
                          (answers_.components == ComponentChoice::Listed &&
                           std::find(wanted.begin(), wanted.end(), number) != wanted.end());
    if (!selected) continue;
    // The result holds positions in request.items, while the answers hold component numbers: in
    // the example above, number 3 is stored as 1. A listed number that is not offered selects
    // nothing.
    answer.selected.push_back(static_cast<int>(i));
    total += request.items[i].sizeKB;
  }
  answer.result = check(total) ? kButtonOk : kButtonCancel;
  return answer;
}

int AnswersUi::GroupDialog(std::string_view, const std::vector<std::string>&,
                           std::string& groupName) {
  // SkipGroup wins over a Group answer.
  if (answers_.skipGroup) return kButtonCancel;
  if (answers_.group) groupName = answers_.group->substr(0, 255);
  // The dialog's Create needs a name.
  return groupName.empty() ? kButtonCancel : kButtonOk;
}

bool AnswersUi::LoadBackdrop(std::string_view path) {
  // There is no window to show the bitmap in, so it is read and dropped; the result only tells
  // whether it could be read.
  return installer::ReadBitmapFile(machine_, std::string(path)).has_value();
}

void AnswersUi::ExplainFailure(std::string_view detail) {
  // The text goes out as it stands, without the conversion from the Windows code page that Say
  // makes.
  out_ << "varnholt-install: " << Flattened(detail) << '\n';
  out_.flush();
}

void AnswersUi::ShowCompletion(std::string_view caption) { Say(caption, kComplete); }
void AnswersUi::ShowFailure(std::string_view caption) { Say(caption, kNotSetUp); }

int AnswersUi::ReplacePrompt(std::string_view caption, std::string_view description,
                             std::string_view foundInfo, std::string_view newInfo) {
  const int button = answers_.replaceButton;
  // Only words the button for the message; any other number reads as "cancel". The number itself
  // is returned.
  const char* choice = button == kButtonOk         ? "yes"
                       : button == kButtonYesToAll ? "all"
                       : button == kButtonNo       ? "no"
                                                   : "cancel";
  Say(caption, std::string(description) + ": file found on your drive: " + std::string(foundInfo) +
                   "; new file: " + std::string(newInfo) + "; replace: " + choice);
  return button;
}

bool AnswersUi::RetryDialog(std::string_view text, std::string_view caption) {
  Say(caption, text);
  if (!answers_.retry) return false;
  // Counted by message text, so each different message has its own allowance. With maxRetries at
  // 3, the first three calls wait and return true and the fourth returns false.
  int& count = retries_[std::string(text)];
  if (count >= answers_.maxRetries) return false;
  ++count;
  std::this_thread::sleep_for(std::chrono::milliseconds(answers_.retryDelayMs));
  return true;
}

}  // namespace installer::unattended
