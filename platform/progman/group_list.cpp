/*
 * Collects the program group names listed in PROGMAN.INI without decoding whole group files. The
 * slots are taken in ascending order: the key's value becomes a DOS path, then a host path, and
 * the name is found through the offset word in that file's header. A slot that fails at one of
 * these steps is skipped, so a position in the result does not tell the slot number.
 */
#include "platform/progman/group_list.h"

#include <limits>
#include <optional>

#include "platform/files/little_endian.h"
#include "platform/files/regular_file.h"
#include "platform/progman/group_file.h"
#include "platform/progman/host_bridge.h"

namespace platform::progman {

namespace {

constexpr int kLastSlotRead = 63;
constexpr std::size_t kProfileValueLimit = 255;
constexpr std::size_t kNameBytes = 256;

// Only the header word and the name are read, not the whole group file; only a regular file
// is read at all.
std::optional<std::string> ReadGroupName(const std::filesystem::path& file) {
  platform::files::RegularFile in(file, std::numeric_limits<std::size_t>::max());
  if (!in.ok()) return std::nullopt;
  std::string bytes(kGroupNameOffsetField + 2, '\0');
  if (in.Read(bytes.data(), bytes.size()) != bytes.size()) return std::nullopt;
  const std::size_t offset = platform::files::Le16(bytes, kGroupNameOffsetField);
  // The first read stops after the offset word at 24 bytes. With offset 24, 24 + 256 - 24 = 256
  // more are asked for, and `more` shrinks to what the file really gave.
  if (offset + kNameBytes > bytes.size()) {
    std::string more(offset + kNameBytes - bytes.size(), '\0');
    more.resize(in.Read(more.data(), more.size()));
    bytes += more;
  }
  std::string name = offset < bytes.size() ? bytes.substr(offset, kNameBytes) : std::string();
  name = name.substr(0, name.find('\0'));
  // Without a NUL in the 256 bytes the name is cut to 255 characters.
  if (name.size() >= kNameBytes) name.resize(kNameBytes - 1);
  return name;
}

}  // namespace

std::vector<std::string> ListProgramGroupNames(const platform::dos::Machine& machine) {
  std::vector<std::string> names;
  for (int slot = 0; slot <= kLastSlotRead; ++slot) {
    std::string value = ReadProgmanIni(machine, "GROUPS", "GROUP" + std::to_string(slot));
    if (value.size() > kProfileValueLimit) value.resize(kProfileValueLimit);
    if (value.empty()) continue;
    const std::optional<std::filesystem::path> file =
        HostPathOfDos(machine, DosPathInWindowsDirectory(value));
    if (!file) continue;
    if (std::optional<std::string> name = ReadGroupName(*file)) names.push_back(std::move(*name));
  }
  return names;
}

}  // namespace platform::progman
