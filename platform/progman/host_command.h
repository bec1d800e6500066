#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/progman/group_file.h"

namespace platform::dos {
class Machine;
}

// What an item's DOS command line and icon file name on the host, through the DOS machine given:
// the program and arguments a desktop entry starts, and the icon file it shows.
namespace platform::progman {

// A DOS command line as a host program and its arguments. Absolute DOS paths, the program
// and arguments alike, become host paths; a program "X.EXE" that does not exist while "X"
// does is taken as "X".
struct HostCommand {
  std::string program;
  std::vector<std::string> arguments;
};
HostCommand HostCommandOf(const platform::dos::Machine& machine, std::string_view dosCommandLine);

// True when the command line's first word names a document rather than a program: a file
// with an extension other than .EXE, .COM, .BAT, .PIF and .SH. A word without an extension is a
// program, as DOS would look for it.
bool NamesDocument(std::string_view dosCommandLine);

// The program that opens a document with the desktop's handler for its type.
inline constexpr std::string_view kDocumentOpener = "xdg-open";

// The host file of an item's icon: its icon file when that is an icon file (.ICO) or PNG,
// else the icon file (.ICO) of the same name beside the program it names (the item's icon
// file, else the program of its command line). Nothing when there is no such regular file.
std::optional<std::filesystem::path> IconSourceOf(const platform::dos::Machine& machine,
                                                  const ProgramItem& item);

}  // namespace platform::progman
