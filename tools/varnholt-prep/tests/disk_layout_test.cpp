/*
 * Feeds items to DiskLayout::Place one after the other and checks where they land, how split files
 * are cut, and the text of the failure when an item is refused. Room is used up in the order of
 * the calls, so an item's result depends on those placed before it. Disk labels come from a
 * callback, which lets a test decide which disks exist. ParseDiskSize, which reads the size such a
 * layout is made with, is checked on its own.
 */
#include "tools/varnholt-prep/disk_layout.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>

namespace installer::prep {
namespace {

// Without an explicit owner the line itself is the owner, so two lines naming the same file count
// as different files and clash; tests of sharing pass a common owner such as "src".
DiskItem File(const std::string& line, long disk, const std::string& name, std::uint64_t size, bool split = false,
              const std::string& owner = "") {
  DiskItem item;
  item.line = line;
  item.owner = owner.empty() ? line : owner;
  item.disk = disk;
  item.diskKey = std::to_string(disk);
  item.diskName = name;
  item.size = size;
  item.split = split;
  return item;
}

TEST(DiskLayout, SplitFilesFillTheRoomLeftAndGoOnDiskByDisk) {
  DiskLayout layout(1000, [](const std::string&) { return true; });
  DiskItem script = File("INSTALL.INF", 1, "INSTALL.INF", 300);
  script.diskKey.clear();  // the first prompt has its own text
  ASSERT_FALSE(layout.Place(script));
  // Place fills in pieceSizes on the item it is given, so the item must be a variable that can be
  // read afterwards.
  DiskItem big = File("[FILES] Big", 1, "BIG.EX0", 2000, true);
  ASSERT_FALSE(layout.Place(big));
  // 700 bytes left on disk 1 hold the 27-byte header and 673 bytes; disk 2 a full piece of
  // 992 bytes after its 8-byte header; the rest on disk 3.
  EXPECT_EQ(big.pieceSizes, (std::vector<std::uint64_t>{700, 1000, 8 + 2000 - 673 - 992}));
  // Disk 3 already holds the last piece of 343 bytes (8 + 335), so this file brings it to 443.
  DiskItem small = File("[FILES] Small", 3, "SMALL.TXT", 100);
  ASSERT_FALSE(layout.Place(small));
  EXPECT_EQ(layout.Summary(),
            "disk1: 1000 bytes used, 0 free: INSTALL.INF BIG.EX0\n"
            "disk2: 1000 bytes used, 0 free: BIG.EX1\n"
            "disk3: 443 bytes used, 557 free: BIG.EX2 SMALL.TXT\n");
}

TEST(DiskLayout, DiskSizesByNameOrBytes) {
  struct Case {
    std::string text;
    std::optional<std::uint64_t> bytes;
  };
  // The named sizes count in units of 1024 bytes: 1.44M is 1440 * 1024 = 1474560. The smallest
  // plain number is 28, a 27-byte first header and one byte of data.
  const std::vector<Case> cases = {{"360K", 368640},  {"720k", 737280},     {"1.2M", 1228800},
                                   {"1.44M", 1474560}, {"2.88m", 2949120},   {"28", 28},
                                   {"27", std::nullopt}, {"1.4M", std::nullopt}, {"", std::nullopt},
                                   {"-5", std::nullopt}};
  for (const Case& c : cases) {
    std::string bad;
    EXPECT_EQ(ParseDiskSize(c.text, bad), c.bytes) << c.text;
    EXPECT_EQ(bad.empty(), c.bytes.has_value()) << c.text;
  }
}

TEST(DiskLayout, RefusalsNameTheLineAndTheSizes) {
  const std::set<std::string> labels = {"1", "2"};
  auto fresh = [&] { return DiskLayout(1000, [&](const std::string& key) { return labels.count(key) > 0; }); };
  struct Case {
    std::vector<DiskItem> items;
    std::string failure;
  };
  DiskItem inSub = File("[FILES] B", 1, "A.TXT", 10);
  inSub.parts = {"SUB"};
  // In the third case 2000 bytes need a third disk: the first two hold 973 + 992 = 1965, which
  // leaves 35 for disk 3, and that has no label. In the last case 600 + 600 would overflow disk 1,
  // so success shows that the file was counted once.
  const std::vector<Case> cases = {
      {{File("[FILES] A", 1, "A.TXT", 1001)}, "[FILES] A: A.TXT (1001 bytes) does not fit on disk 1 (1000 of 1000 bytes free); store it split (S or SC in field "
       "8) to spread it over the disks after it"},
      {{File("[FILES] A", 3, "A.TXT", 10)}, "[DISKS] has no label for disk 3, needed by [FILES] A"},
      {{File("[FILES] A", 2, "A.TX0", 2000, true)}, "[DISKS] has no label for disk 3, needed by [FILES] A"},
      {{File("[FILES] A", 1, "A.TXT", 990), File("[FILES] B", 1, "B.TX0", 50, true)},
       "[FILES] B: no room for B.TX0 on disk 1 (10 bytes free, a piece needs at least 28)"},
      {{File("[FILES] A", 1, "A.TXT", 10), File("[FILES] B", 1, "a.txt", 10)},
       "[FILES] B: a.txt on disk 1 is already taken by another file"},
      // The same file of the same source for a second line takes no more room; in a subdirectory
      // it is another file.
      {{File("[FILES] A", 1, "A.TXT", 600, false, "src"), File("[FILES] B", 1, "A.TXT", 600, false, "src"), inSub},
       ""},
  };
  for (const Case& c : cases) {
    DiskLayout layout = fresh();
    std::string failure;
    // A copy, because Place changes the item and the cases are const.
    for (DiskItem item : c.items) {
      if (auto f = layout.Place(item)) {
        failure = f->text;
        break;
      }
    }
    EXPECT_EQ(failure, c.failure);
  }
}

}  // namespace
}  // namespace installer::prep
