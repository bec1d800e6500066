/*
 * Packs a program group into one byte string, unpacks it again, and lists the names of the groups
 * entered in the Program Manager's INI file. A fixed header is followed by the group name and
 * then, per item, a 16-bit icon index and four NUL-terminated texts, so reader and writer must
 * agree on the order of the fields. Decoding yields a whole group or nothing. Listing reads just
 * the header fields and the name of each file through the machine.
 */
#include "platform/progman/group_file.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>

#include "platform/dos/dos_machine.h"
#include "platform/files/little_endian.h"
#include "platform/progman/host_bridge.h"

namespace platform::progman {

namespace {

constexpr std::string_view kMagic = "VPGF";
constexpr std::uint16_t kLayoutVersion = 1;
constexpr std::size_t kHeaderSize = 24;
// Bounds the name when listing; a name with no NUL within 256 bytes is cut there. DecodeGroupFile
// does not apply this limit.
constexpr std::size_t kNameReadLimit = 256;
// Slots run from 0 to 63, so up to 64 groups are listed.
constexpr int kLastListedSlot = 63;

// Texts cannot hold a NUL in this layout; anything after one is dropped.
void PutText(std::string& out, std::string_view text) {
  // With no NUL present, find returns npos and the whole text is taken.
  out += text.substr(0, text.find('\0'));
  out += '\0';
}

// Walks the bytes front to back. It holds a view, so the bytes must outlive it, and a failed read
// leaves the position where it was.
class Reader {
 public:
  explicit Reader(std::string_view bytes, std::size_t at) : bytes_(bytes), at_(at) {}

  std::optional<std::string> Text() {
    const std::size_t end = bytes_.find('\0', at_);
    // Text that runs to the end of the bytes without a NUL is refused, not returned in part.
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

// A group file opened through the machine, closed when it goes.
class MachineFile {
 public:
  MachineFile(platform::dos::Machine& machine, int handle) : machine_(machine), handle_(handle) {}
  // A copy would close the same handle a second time.
  MachineFile(const MachineFile&) = delete;
  MachineFile& operator=(const MachineFile&) = delete;
  ~MachineFile() { (void)machine_.CloseFile(handle_); }

  // Up to `count` bytes from `offset`; fewer at the end of the file, nothing when it cannot be read there.
  std::optional<std::string> ReadAt(std::size_t offset, std::size_t count) {
    const auto at = machine_.SeekFile(handle_, static_cast<std::int32_t>(offset), platform::dos::kSeekStart);
    // The position reached must equal the one asked for; otherwise the bytes would come from
    // another place in the file.
    if (!at.ok() || at.value != offset) return std::nullopt;
    std::string bytes(count, '\0');
    const auto got = machine_.ReadFile(handle_, std::as_writable_bytes(std::span(bytes.data(), bytes.size())));
    if (!got.ok()) return std::nullopt;
    // Cuts the buffer to what was read, so a short read leaves no zero padding that could pass for
    // data.
    bytes.resize(got.value);
    return bytes;
  }

 private:
  platform::dos::Machine& machine_;
  int handle_;
};

// The first bytes of the group file at `dosPath` as far as its name reaches, the bytes between
// the header and the name left zero, so that GroupNameOfFile reads them as it reads a whole
// file. Nothing when the file cannot be opened or its header word or name cannot be read.
std::optional<std::string> ReadGroupFileHead(platform::dos::Machine& machine, const std::string& dosPath) {
  const auto opened = machine.OpenFile(dosPath, platform::dos::kOpenRead);
  if (!opened.ok()) return std::nullopt;
  MachineFile file(machine, opened.value);
  // The first read reaches just past the offset field, the last part of the header needed here.
  std::optional<std::string> head = file.ReadAt(0, kGroupNameOffsetField + 2);
  if (!head || head->size() != kGroupNameOffsetField + 2) return std::nullopt;
  const std::size_t offset = platform::files::Le16(*head, kGroupNameOffsetField);
  const std::optional<std::string> name = file.ReadAt(offset, kNameReadLimit);
  if (!name) return std::nullopt;
  // Grows the head with zeros up to the name, but does not shrink it; the next line then puts the
  // name at its original offset. When the file ends before that offset, name is empty and
  // GroupNameOfFile returns an empty string. The offset has 16 bits, so the head stays below 64 KB
  // plus 256 bytes.
  head->resize(std::max(head->size(), offset), '\0');
  head->replace(offset, std::string::npos, *name);
  return head;
}

}  // namespace

std::string EncodeGroupFile(const ProgramGroup& group) {
  // Items beyond kMaxItemsPerGroup are left out without a report, and the stored count is the
  // reduced one.
  const std::size_t count = std::min(group.items.size(), kMaxItemsPerGroup);
  std::string out(kHeaderSize, '\0');
  out.replace(0, kMagic.size(), kMagic);
  platform::files::PutLe16(out, 4, kLayoutVersion);
  platform::files::PutLe16(out, 6, static_cast<std::uint16_t>(count));
  platform::files::PutLe16(out, kGroupNameOffsetField, static_cast<std::uint16_t>(kHeaderSize));
  PutText(out, group.name);
  for (std::size_t i = 0; i < count; ++i) {
    const ProgramItem& item = group.items[i];
    // Low byte first, as Reader::Word16 expects.
    out += static_cast<char>(item.iconIndex & 0xFF);
    out += static_cast<char>(item.iconIndex >> 8);
    PutText(out, item.name);
    PutText(out, item.commandLine);
    PutText(out, item.iconFile);
    PutText(out, item.workingDirectory);
  }
  // Filled in last, when the full length is known. A group named Main without items takes 24 + 5 =
  // 29 bytes.
  platform::files::PutLe32(out, 8, static_cast<std::uint32_t>(out.size()));
  return out;
}

std::optional<ProgramGroup> DecodeGroupFile(std::string_view bytes) {
  if (bytes.size() < kHeaderSize || bytes.substr(0, kMagic.size()) != kMagic) return std::nullopt;
  // The stored size must match exactly, so a truncated file or one with bytes appended is refused
  // before any field is read.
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
    // The five reads above run even if one fails, and later ones may then start at the wrong
    // place. That does no harm, as a single failure discards the whole group. A count larger than
    // the items present ends here as well.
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

// Nothing means the bytes are too short to hold the offset field; an empty string means the offset
// points past their end. Magic and layout version are not checked, so the answer does not show
// that DecodeGroupFile would accept the file.
std::optional<std::string> GroupNameOfFile(std::string_view bytes) {
  if (bytes.size() < kGroupNameOffsetField + 2) return std::nullopt;
  const std::size_t offset = platform::files::Le16(bytes, kGroupNameOffsetField);
  if (offset >= bytes.size()) return std::string();
  std::string_view name = bytes.substr(offset, kNameReadLimit);
  name = name.substr(0, name.find('\0'));
  return std::string(name);
}

std::vector<std::string> ListProgramGroupNames(platform::dos::Machine& machine) {
  std::vector<std::string> names;
  for (int slot = 0; slot <= kLastListedSlot; ++slot) {
    const std::string file = ReadProgmanIni("GROUPS", "GROUP" + std::to_string(slot));
    // Empty slots, unreadable files and empty names are passed over, so gaps in the numbering do
    // no harm. Names come in slot order, but a position in the result is not a slot number.
    if (file.empty()) continue;
    const std::optional<std::string> head = ReadGroupFileHead(machine, file);
    if (!head) continue;
    std::optional<std::string> name = GroupNameOfFile(*head);
    if (name && !name->empty()) names.push_back(std::move(*name));
  }
  return names;
}

}  // namespace platform::progman
