#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::dos {
class Machine;
}

// One program group as `progman` keeps it in its group file in the Windows directory.
//
// Group file layout (all numbers little-endian):
//   offset  size  field
//        0     4  magic "VPGF"
//        4     2  layout version, 1
//        6     2  number of items
//        8     4  size of the whole file in bytes
//       12    10  zero
//       22     2  offset of the group's name (24); other readers find the name through this word
//       24     n  the group's name, ended by a NUL
//   then, for each item in order:
//                 2  icon index
//                 the item's name, command line, icon file and working directory,
//                 each ended by a NUL
// Texts are stored as they were received, byte for byte.
namespace platform::progman {

struct ProgramItem {
  std::string name;
  std::string commandLine;
  std::string iconFile;
  std::uint16_t iconIndex = 0;
  std::string workingDirectory;
};

struct ProgramGroup {
  std::string name;
  std::vector<ProgramItem> items;
};

inline constexpr std::size_t kGroupNameOffsetField = 22;
inline constexpr std::size_t kMaxItemsPerGroup = 0xFFFF;

std::string EncodeGroupFile(const ProgramGroup& group);

// Nothing when the bytes are not a group file of this layout.
std::optional<ProgramGroup> DecodeGroupFile(std::string_view bytes);

// The name of any group file, from its first bytes: the 16-bit word at offset 22 gives the
// name's offset, and the name is the NUL-ended text there, read from at most 256 bytes (so at
// most 256 characters). Empty when the offset lies past the bytes; nothing when they are too
// short to hold that word.
std::optional<std::string> GroupNameOfFile(std::string_view bytes);

// The names of the existing program groups, in the order of the keys GROUP0 to GROUP63 of the
// [Groups] section of PROGMAN.INI. Each group file is opened through the machine's file calls
// (a relative path from the current directory) and only its header word and name are read;
// files that cannot be opened and empty names are passed over.
std::vector<std::string> ListProgramGroupNames(platform::dos::Machine& machine);

}  // namespace platform::progman
