#include "platform/progman/group_file.h"

#include <algorithm>
#include <array>

namespace platform::progman {

namespace {

constexpr std::string_view kMagic = "VPGF";
constexpr std::uint16_t kLayoutVersion = 1;
constexpr std::size_t kHeaderSize = 24;
constexpr std::size_t kNameReadLimit = 256;

void PutWord(std::string& out, std::size_t at, std::uint16_t value) {
  out[at] = static_cast<char>(value & 0xFF);
  out[at + 1] = static_cast<char>(value >> 8);
}

void PutLong(std::string& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint16_t Word(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

std::uint32_t Long(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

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
    const std::uint16_t value = Word(bytes_, at_);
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
  PutWord(out, 4, kLayoutVersion);
  PutWord(out, 6, static_cast<std::uint16_t>(count));
  PutWord(out, kGroupNameOffsetField, static_cast<std::uint16_t>(kHeaderSize));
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
  PutLong(out, 8, static_cast<std::uint32_t>(out.size()));
  return out;
}

std::optional<ProgramGroup> DecodeGroupFile(std::string_view bytes) {
  if (bytes.size() < kHeaderSize || bytes.substr(0, kMagic.size()) != kMagic) return std::nullopt;
  if (Word(bytes, 4) != kLayoutVersion || Long(bytes, 8) != bytes.size()) return std::nullopt;
  const std::size_t count = Word(bytes, 6);
  Reader reader(bytes, Word(bytes, kGroupNameOffsetField));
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
  const std::size_t offset = Word(bytes, kGroupNameOffsetField);
  if (offset >= bytes.size()) return std::string();
  std::string_view name = bytes.substr(offset, kNameReadLimit);
  name = name.substr(0, name.find('\0'));
  return std::string(name.substr(0, kNameReadLimit - 1));
}

}  // namespace platform::progman
