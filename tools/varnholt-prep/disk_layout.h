#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/varnholt-prep/prep_failure.h"

// Where the files of a distribution go on its disks: plain logic over names and sizes, no file
// is touched. A file goes onto the disk its script line names and never elsewhere; a split file
// starts there with the room that is left and goes on with one piece on each following disk.
namespace installer::prep {

// One file on its way to the disks.
struct DiskItem {
  std::string line;                // the script line that asks for it, for messages
  int number = 0;                  // that line's number in the expanded script; 0 for none
  std::string owner;               // the source and storage: equal owners may share one disk file
  long disk = 1;
  std::string diskKey;            // the [DISKS] key of the first disk; empty when no label is needed
  std::vector<std::string> parts;  // subdirectory on the disk
  std::string diskName;           // the file, or the first piece, on the disk
  std::uint64_t size = 0;          // bytes that go onto the disks (before the split headers)
  bool split = false;

  // Filled in by the layout.
  std::vector<std::uint64_t> pieceSizes;  // a split file's pieces, headers included
  bool again = false;                      // an earlier item already put the same file there
};

// A --disk-size value: 360K, 720K, 1.2M, 1.44M or 2.88M (the floppy disk sizes, in either case)
// or a number of bytes, at least room for a split file's header and one byte. Nothing, with the
// reason in `bad`, otherwise.
std::optional<std::uint64_t> ParseDiskSize(const std::string& text, std::string& bad);

// The folder of a disk in OUT-DIR: disk1, disk2, ...
std::string DiskFolder(long disk);

class DiskLayout {
 public:
  struct Disk {
    std::uint64_t used = 0;
    std::vector<std::string> files;            // paths on the disk, in the order placed
    std::map<std::string, std::string> owners;  // upper-case path -> owner that put it there
  };
  // Whether [DISKS] has a label under this key.
  using LabelCheck = std::function<bool(const std::string& key)>;

  DiskLayout(std::uint64_t capacity, LabelCheck hasLabel);

  // Places the item, in order after those placed before; disk 1 always exists. A refusal carries
  // the item's line number.
  std::optional<Failure> Place(DiskItem& item);

  const std::map<long, Disk>& disks() const { return disks_; }
  std::uint64_t capacity() const { return capacity_; }
  // One line per disk: "diskN: USED bytes used, FREE free: FILE ...".
  std::string Summary() const;

 private:
  std::uint64_t Free(long disk) const;
  std::optional<Failure> PlaceItem(DiskItem& item);
  std::optional<Failure> NeedLabel(const DiskItem& item, const std::string& key) const;
  std::optional<Failure> Claim(DiskItem& item, long disk, const std::string& path, std::uint64_t size);
  std::optional<Failure> PlaceSplit(DiskItem& item);

  std::uint64_t capacity_;
  LabelCheck hasLabel_;
  std::map<long, Disk> disks_;
};

}  // namespace installer::prep
