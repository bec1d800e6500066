#include "platform/progman/group_file.h"

#include <algorithm>
#include <array>

#include "platform/files/little_endian.h"

namespace platform::progman {

namespace {

constexpr std::string_view kMagic = "VPGF";
constexpr std::uint16_t kLayoutVersion = 1;
constexpr std::size_t kHeaderSize = 24;
constexpr std::size_t kNameReadLimit = 256;

// Texts cannot hold a NUL in this layout; anything after one is dropped.
void PutText(std::string& out, std::string_view text) {
  out += text.substr(0, text.find('\0'));
  out += '\0';
}

class Reader {
 public:
  explicit Reader(std::string_view bytes, std::size_t at) : bytes_(bytes), at_(at) {}

  std::optional<std::string> Text() {
    const std::size_t end = bytes_.find('\0', at_);
    if (at_ > bytes_.size() || end == std::string_view::npos) return std::nullopt;
    std::string text(bytes_.substr(at_, end - at_));
    at_ = end + 1;
    return text;
  }

  std::optional<std::uint16_t> Word16() {
    if (at_ + 2 > bytes_.size()) return std::nullopt;
    const std::uint16_t value = platform::files::Le16(bytes_, at_);
    at_ += 2;
    return value;
  }

 private:
  std::string_view bytes_;
  std::size_t at_;
};

}  // namespace

std::string EncodeGroupFile(const ProgramGroup& group) {
  const std::size_t count = std::min(group.items.size(), kMaxItemsPerGroup);
  std::string out(kHeaderSize, '\0');
  out.replace(0, kMagic.size(), kMagic);
  platform::files::PutLe16(out, 4, kLayoutVersion);
  platform::files::PutLe16(out, 6, static_cast<std::uint16_t>(count));
  platform::files::PutLe16(out, kGroupNameOffsetField, static_cast<std::uint16_t>(kHeaderSize));
  PutText(out, group.name);
  for (std::size_t i = 0; i < count; ++i) {
    const ProgramItem& item = group.items[i];
    out += static_cast<char>(item.iconIndex & 0xFF);
    out += static_cast<char>(item.iconIndex >> 8);
    PutText(out, item.name);
    PutText(out, item.commandLine);
    PutText(out, item.iconFile);
    PutText(out, item.workingDirectory);
  }
  platform::files::PutLe32(out, 8, static_cast<std::uint32_t>(out.size()));
  return out;
}

std::optional<ProgramGroup> DecodeGroupFile(std::string_view bytes) {
  if (bytes.size() < kHeaderSize || bytes.substr(0, kMagic.size()) != kMagic) return std::nullopt;
  if (platform::files::Le16(bytes, 4) != kLayoutVersion || platform::files::Le32(bytes, 8) != bytes.size()) return std::nullopt;
  const std::size_t count = platform::files::Le16(bytes, 6);
  Reader reader(bytes, platform::files::Le16(bytes, kGroupNameOffsetField));
  ProgramGroup group;
  std::optional<std::string> name = reader.Text();
  if (!name) return std::nullopt;
  group.name = std::move(*name);
  for (std::size_t i = 0; i < count; ++i) {
    ProgramItem item;
    const std::optional<std::uint16_t> icon = reader.Word16();
    std::optional<std::string> itemName = reader.Text();
    std::optional<std::string> command = reader.Text();
    std::optional<std::string> iconFile = reader.Text();
    std::optional<std::string> directory = reader.Text();
    if (!icon || !itemName || !command || !iconFile || !directory) return std::nullopt;
    item.iconIndex = *icon;
    item.name = std::move(*itemName);
    item.commandLine = std::move(*command);
    item.iconFile = std::move(*iconFile);
    item.workingDirectory = std::move(*directory);
    group.items.push_back(std::move(item));
  }
  return group;
}

std::optional<std::string> GroupNameOfFile(std::string_view bytes) {
  if (bytes.size() < kGroupNameOffsetField + 2) return std::nullopt;
  const std::size_t offset = platform::files::Le16(bytes, kGroupNameOffsetField);
  if (offset >= bytes.size()) return std::string();
  std::string_view name = bytes.substr(offset, kNameReadLimit);
  name = name.substr(0, name.find('\0'));
  return std::string(name.substr(0, kNameReadLimit - 1));
}

}  // namespace platform::progman
