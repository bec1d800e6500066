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
namespace platform::progman {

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
