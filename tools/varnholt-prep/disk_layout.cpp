#include "tools/varnholt-prep/disk_layout.h"

#include <algorithm>

#include "installer/support/formats/split_file.h"
#include "tools/varnholt-prep/source_files.h"

namespace installer::prep {

std::string DiskFolder(long disk) { return "disk" + std::to_string(disk); }

DiskLayout::DiskLayout(std::uint64_t capacity, LabelCheck hasLabel)
    : capacity_(capacity), hasLabel_(std::move(hasLabel)) {
  disks_[1];
}

std::uint64_t DiskLayout::Free(long disk) const {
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
  const std::string path = JoinParts(item.parts, item.diskName);
  if (!item.diskKey.empty()) {
    if (auto f = NeedLabel(item, item.diskKey)) return f;
  }
  if (item.split) return PlaceSplit(item);
  const std::uint64_t free = Free(item.disk);
  if (auto f = Claim(item, item.disk, path, item.size)) return f;
  if (!item.again && item.size > free) {
    return Failure{item.line + ": " + path + " (" + std::to_string(item.size) + " bytes) does not fit on disk " +
                   std::to_string(item.disk) + " (" + std::to_string(free) + " of " + std::to_string(capacity_) +
                   " bytes free)"};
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
    if (n > 0) {
      if (auto f = NeedLabel(item, std::to_string(disk))) return f;
    }
    const std::uint64_t free = Free(disk);
    if (free <= header) {
      return Failure{item.line + ": no room for " + path + " on disk " + std::to_string(disk) + " (" +
                     std::to_string(free) + " bytes free, a piece needs at least " + std::to_string(header + 1) + ")"};
    }
    const std::uint64_t size = std::min(free, header + left);
    if (auto f = Claim(item, disk, path, size)) return f;
    if (item.again) return std::nullopt;
    item.pieceSizes.push_back(size);
    left -= size - header;
  }
  return std::nullopt;
}

std::string DiskLayout::Summary() const {
  std::string text;
  for (const auto& [disk, contents] : disks_) {
    text += DiskFolder(disk) + ": " + std::to_string(contents.used) + " bytes used, " +
            std::to_string(capacity_ - contents.used) + " free:";
    for (const auto& f : contents.files) text += " " + f;
    text += "\n";
  }
  return text;
}

}  // namespace installer::prep
