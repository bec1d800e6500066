/*
 * Decides which disk each file of a distribution lands on, tracking the bytes used and the owner
 * of each path. Place passes an item to PlaceItem, which claims room on the one disk named or lets
 * PlaceSplit cut the file into pieces over successive disks. Both book their room through Claim,
 * so the free space an item sees depends on the order of the Place calls before it.
 */
#include "tools/varnholt-prep/disk_layout.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "installer/support/formats/split_file.h"
#include "tools/varnholt-prep/source_files.h"

namespace installer::prep {

namespace {

struct NamedSize {
  std::string_view name;
  std::uint64_t bytes;
};

constexpr NamedSize kFloppySizes[] = {
    {"360K", 368640}, {"720K", 737280}, {"1.2M", 1228800}, {"1.44M", 1474560}, {"2.88M", 2949120}};

}  // namespace

std::optional<std::uint64_t> ParseDiskSize(const std::string& text, std::string& bad) {
  const std::string upper = Upper(text);
  for (const NamedSize& size : kFloppySizes) {
    if (upper == size.name) return size.bytes;
  }
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A disk must at least hold a split file's first header and one byte of data.
  const std::uint64_t smallest = formats::kSplitHeaderSize + 1;
  // The number must reach the end of the text, so "100K" is refused instead of being read as 100.
  // A value too large for 64 bits is refused through ec.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
    bad = "--disk-size " + text + " is not a number of bytes nor 360K, 720K, 1.2M, 1.44M or 2.88M";
    return std::nullopt;
  }
  if (value < smallest) {
    bad = "--disk-size " + text + " is too small (at least " + std::to_string(smallest) + " bytes)";
    return std::nullopt;
  }
  return value;
}

std::string DiskFolder(long disk) { return "disk" + std::to_string(disk); }

DiskLayout::DiskLayout(std::uint64_t capacity, LabelCheck hasLabel)
    : capacity_(capacity), hasLabel_(std::move(hasLabel)) {
  // Indexing creates the entry, so disk 1 appears in the summary even when nothing is placed.
  disks_[1];
}

std::uint64_t DiskLayout::Free(long disk) const {
  // Uses find because indexing would create a disk merely by asking about it.
  auto it = disks_.find(disk);
  return it == disks_.end() ? capacity_ : capacity_ - it->second.used;
}

std::optional<Failure> DiskLayout::NeedLabel(const DiskItem& item, const std::string& key) const {
  if (!hasLabel_(key)) return Failure{"[DISKS] has no label for disk " + key + ", needed by " + item.line};
  return std::nullopt;
}

// Takes the room for `path` on the disk, unless the same owner put it there already (which then
// takes no more room); a different file of the same name is an error.
std::optional<Failure> DiskLayout::Claim(DiskItem& item, long disk, const std::string& path, std::uint64_t size) {
  Disk& d = disks_[disk];
  // Paths are compared in upper case, so "Setup.exe" and "SETUP.EXE" are one file. emplace leaves
  // an existing entry alone, which keeps the first owner.
  auto [it, added] = d.owners.emplace(Upper(path), item.owner);
  item.again = !added;
  if (!added) {
    if (it->second == item.owner) return std::nullopt;
    return Failure{item.line + ": " + path + " on disk " + std::to_string(disk) + " is already taken by another file"};
  }
  d.used += size;
  d.files.push_back(path);
  return std::nullopt;
}

std::optional<Failure> DiskLayout::Place(DiskItem& item) {
  std::optional<Failure> failure = PlaceItem(item);
  // The helpers leave the line number out of their refusals; it is filled in here for all of them.
  if (failure) failure->line = item.number;
  return failure;
}

std::optional<Failure> DiskLayout::PlaceItem(DiskItem& item) {
  const std::string path = JoinParts(item.parts, item.diskName);
  if (!item.diskKey.empty()) {
    if (auto f = NeedLabel(item, item.diskKey)) return f;
  }
  if (item.split) return PlaceSplit(item);
  // Read before Claim, which adds the item's size to the used bytes. A file already on the disk is
  // not measured again, as its room was counted the first time.
  const std::uint64_t free = Free(item.disk);
  if (auto f = Claim(item, item.disk, path, item.size)) return f;
  if (!item.again && item.size > free) {
    return Failure{item.line + ": " + path + " (" + std::to_string(item.size) + " bytes) does not fit on disk " +
                   std::to_string(item.disk) + " (" + std::to_string(free) + " of " + std::to_string(capacity_) +
                   " bytes free); store it split (S or SC in field 8) to spread it over the disks after it"};
  }
  return std::nullopt;
}

// The first piece takes the room left on the line's disk, each further piece the room on the
// disk after the previous one.
std::optional<Failure> DiskLayout::PlaceSplit(DiskItem& item) {
  std::uint64_t left = item.size;
  for (long n = 0; left > 0; ++n) {
    const long disk = item.disk + n;
    const std::uint64_t header = n == 0 ? formats::kSplitHeaderSize : formats::kContinuationHeaderSize;
    const std::string name = formats::PieceFileName(item.diskName, static_cast<int>(n));
    const std::string path = JoinParts(item.parts, name);
    if (n > formats::kLastPieceNumber) return Failure{item.line + ": more than 1000 pieces"};
    // The first piece's label was checked in PlaceItem under the item's own key; later disks use
    // their number as the key.
    if (n > 0) {
      if (auto f = NeedLabel(item, std::to_string(disk))) return f;
    }
    const std::uint64_t free = Free(disk);
    // A piece with room for its header alone would carry no data, and left would never shrink.
    if (free <= header) {
      return Failure{item.line + ": no room for " + path + " on disk " + std::to_string(disk) + " (" +
                     std::to_string(free) + " bytes free, a piece needs at least " + std::to_string(header + 1) + ")"};
    }
    // Size includes the header, so less data than that is used up. If the header were 10 bytes,
    // 300 bytes left and 200 free would give a piece of 200 that carries 190 and leaves 110.
    const std::uint64_t size = std::min(free, header + left);
    if (auto f = Claim(item, disk, path, size)) return f;
    // The same owner has already placed this file, so the walk ends. When that happens at the
    // first piece, pieceSizes stays empty.
    if (item.again) return std::nullopt;
    item.pieceSizes.push_back(size);
    left -= size - header;
  }
  return std::nullopt;
}

std::string DiskLayout::Summary() const {
  std::string text;
  // The map is ordered, so disks are listed by number, and each disk's files follow in the order
  // they were placed.
  for (const auto& [disk, contents] : disks_) {
    text += DiskFolder(disk) + ": " + std::to_string(contents.used) + " bytes used, " +
            std::to_string(capacity_ - contents.used) + " free:";
    for (const auto& f : contents.files) text += " " + f;
    text += "\n";
  }
  return text;
}

}  // namespace installer::prep
