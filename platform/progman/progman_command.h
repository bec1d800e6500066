#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The command strings that `progman` accepts, in their unquoted forms:
//   [CreateGroup(NAME)]
//   [ReplaceItem(NAME)]
//   [AddItem(CMD, NAME)]
//   [AddItem(CMD, NAME, ICONFILE, ICONINDEX)]
//   [AddItem(CMD, NAME, ICONFILE, ICONINDEX, , , WORKDIR)]
//   [DeleteItem(NAME)]      an item of the current group
//   [DeleteGroup(NAME)]
// Several commands may follow one another in one string.
//
// An argument may also be written in double quotes, with a quote inside it doubled: then it may
// hold commas, parentheses, brackets and quotes of its own. An argument counts as quoted only
// when its first character is a quote and its last one closes it; anything else is taken as
// written, so the unquoted forms above keep their meaning.
//
// FormatCommand writes the text that ParseExecuteString reads back as the same one command, and
// nothing else: an argument is quoted whenever the plain form would read back differently, so no
// name or command line can end its command early or carry another one.
namespace platform::progman {

// The argument as a command carries it: quoted when it holds , ( ) [ ] or ", or blanks at
// either end; as it is otherwise.
std::string QuoteArgument(std::string_view text);

struct CreateGroupCommand {
  std::string name;
  bool operator==(const CreateGroupCommand&) const = default;
};

struct ReplaceItemCommand {
  std::string name;
  bool operator==(const ReplaceItemCommand&) const = default;
};

// The three argument lists of AddItem, shortest first.
enum class AddItemForm { kCommandAndName, kWithIcon, kWithWorkingDirectory };

struct AddItemCommand {
  std::string commandLine;
  std::string name;
  std::string iconFile;
  std::uint16_t iconIndex = 0;
  std::string workingDirectory;
  // The form it was read in, or the shortest one it is to be written in: a longer one is written
  // when the fields need it.
  AddItemForm form = AddItemForm::kCommandAndName;
  bool operator==(const AddItemCommand&) const = default;
};

// An item of the shortest form: its command line and its name.
AddItemCommand AddItemOf(std::string commandLine, std::string name);

struct DeleteItemCommand {
  std::string name;
  bool operator==(const DeleteItemCommand&) const = default;
};

struct DeleteGroupCommand {
  std::string name;
  bool operator==(const DeleteGroupCommand&) const = default;
};

// A command that is not understood or not well formed; `progman` ignores it.
struct IgnoredCommand {
  std::string text;
  bool operator==(const IgnoredCommand&) const = default;
};

using Command = std::variant<CreateGroupCommand, ReplaceItemCommand, AddItemCommand, DeleteItemCommand,
                             DeleteGroupCommand, IgnoredCommand>;

std::vector<Command> ParseExecuteString(std::string_view text);

// The command's text, which ParseExecuteString reads back as exactly this command. An ignored
// command gives its text as it was; a command without a name or command line (which no text
// carries) gives text that is read as one ignored command.
std::string FormatCommand(const Command& command);

}  // namespace platform::progman
