#include "platform/progman/group_list.h"

#include <fstream>
#include <optional>

#include "platform/progman/group_file.h"
#include "platform/progman/host_bridge.h"

namespace platform::progman {

namespace {

constexpr int kLastSlotRead = 63;
constexpr std::size_t kProfileValueLimit = 255;
constexpr std::size_t kNameBytes = 256;

// Only the header word and the name are read, not the whole group file.
std::optional<std::string> ReadGroupName(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string header(kGroupNameOffsetField + 2, '\0');
  if (!in.read(header.data(), static_cast<std::streamsize>(header.size()))) return std::nullopt;
  const std::size_t offset = static_cast<unsigned char>(header[kGroupNameOffsetField]) |
                             (static_cast<unsigned char>(header[kGroupNameOffsetField + 1]) << 8);
  std::string name(kNameBytes, '\0');
  in.clear();
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(name.data(), static_cast<std::streamsize>(name.size()));
  name.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  name = name.substr(0, name.find('\0'));
  if (name.size() >= kNameBytes) name.resize(kNameBytes - 1);
  return name;
}

}  // namespace

std::vector<std::string> ListProgramGroupNames() {
  std::vector<std::string> names;
  for (int slot = 0; slot <= kLastSlotRead; ++slot) {
    std::string value = ReadProgmanIni("GROUPS", "GROUP" + std::to_string(slot));
    if (value.size() > kProfileValueLimit) value.resize(kProfileValueLimit);
    if (value.empty()) continue;
    const std::optional<std::filesystem::path> file = HostPathOfDos(DosPathInWindowsDirectory(value));
    if (!file) continue;
    if (std::optional<std::string> name = ReadGroupName(*file)) names.push_back(std::move(*name));
  }
  return names;
}

}  // namespace platform::progman
