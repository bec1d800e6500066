#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The command strings that `progman` accepts, in the unquoted forms the installer sends:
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
namespace platform::progman {

// The argument as a command carries it: quoted when it holds , ( ) [ ] or ", or blanks at
// either end; as it is otherwise.
std::string QuoteArgument(std::string_view text);

struct CreateGroupCommand {
  std::string name;
};

struct ReplaceItemCommand {
  std::string name;
};

struct AddItemCommand {
  std::string commandLine;
  std::string name;
  std::string iconFile;
  std::uint16_t iconIndex = 0;
  std::string workingDirectory;
};

struct DeleteItemCommand {
  std::string name;
};

struct DeleteGroupCommand {
  std::string name;
};

// A command that is not understood or not well formed; `progman` ignores it.
struct IgnoredCommand {
  std::string text;
};

using Command = std::variant<CreateGroupCommand, ReplaceItemCommand, AddItemCommand, DeleteItemCommand,
                             DeleteGroupCommand, IgnoredCommand>;

std::vector<Command> ParseExecuteString(std::string_view text);

}  // namespace platform::progman
