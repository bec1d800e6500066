/*
 * Checks how drive letters and numbers are classified, labelled and measured on the emulated
 * machine. Each test opens a TempPrefix, whose standard set of drives supplies the expected
 * values, so a change to that set must be matched in these tables.
 */
#include "installer/support/drives.h"

#include <gtest/gtest.h>

#include "installer/support/file_ops.h"
#include "platform/dos/tests/dos_test_prefix.h"

namespace installer {
namespace {

TEST(Drives, ClassifiedFromTheDrivesIni) {
  platform::dos::testing::TempPrefix p;
  // The lower-case 'b' shows that letters are taken in either case, while the mapped letter comes
  // back in upper case. B: has a type of its own but maps to A:.
  struct Case {
    char letter;
    int type;
    bool exists;
    bool cdrom;
    bool remote;
    char mapped;
  } cases[] = {
      {'A', 3, true, false, false, 'A'},   // 1.44 MB diskette
      {'b', 8, true, false, false, 'A'},   // the same drive as A:
      {'C', 5, true, false, false, 'C'},   // fixed disk
      {'D', 7, true, true, false, 'D'},    // CD-ROM
      {'E', 6, true, false, false, 'E'},   // RAM disk
      {'F', 11, true, false, true, 'F'},   // network
      {'G', 13, true, false, false, 'G'},  // removable, no disk in it
      {'R', 1, true, false, false, 'R'},   // 720 KB diskette
      {'Q', 13, false, false, false, 'Q'}, // no such drive
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DriveType(c.letter), c.type) << c.letter;
    EXPECT_EQ(DriveExists(c.letter), c.exists) << c.letter;
    EXPECT_EQ(DriveIsCdRom(c.letter), c.cdrom) << c.letter;
    EXPECT_EQ(DriveIsRemote(c.letter), c.remote) << c.letter;
    EXPECT_EQ(MappedDriveLetter(c.letter), c.mapped) << c.letter;
  }
}

TEST(Drives, WindowsDriveTypes) {
  platform::dos::testing::TempPrefix p;
  // The Windows types are coarser than those of DriveType: the CD-ROM counts as remote like the
  // network drive, and the RAM disk as fixed.
  struct Case {
    char letter;
    int type;
  } cases[] = {{'A', kDriveRemovable}, {'B', kDriveRemovable}, {'C', kDriveFixed}, {'D', kDriveRemote},
               {'E', kDriveFixed},     {'F', kDriveRemote},     {'G', kDriveRemovable}, {'Q', kDriveNone}};
  for (const auto& c : cases) EXPECT_EQ(GetDriveType(c.letter), c.type) << c.letter;
}

TEST(Drives, CdRomAndNetworkWinEvenWithoutADisk) {
  platform::dos::testing::TempPrefix p;
  // With their host folders gone, D: and F: must still report their own kind and not 13, the type
  // of a removable drive without a disk.
  std::filesystem::remove_all(p.root() / "cdrom");
  std::filesystem::remove_all(p.root() / "net");
  EXPECT_EQ(DriveType('D'), 7);
  EXPECT_EQ(DriveType('F'), 11);
}

TEST(Drives, VolumeLabels) {
  platform::dos::testing::TempPrefix p;
  EXPECT_EQ(VolumeLabel('D'), "DISTRIBUTIO");  // exactly 11 characters, no dot
  EXPECT_EQ(VolumeLabel('a'), "INSTALL 1");
  EXPECT_EQ(VolumeLabel('C'), "SYSTEM  ");
  // E: exists and Q: does not, yet both give an empty text, so the label alone cannot tell whether
  // a drive is there.
  EXPECT_EQ(VolumeLabel('E'), "");
  EXPECT_EQ(VolumeLabel('Q'), "");
}

TEST(Drives, BytesFree) {
  platform::dos::testing::TempPrefix p;
  // Drives are numbered here from A: = 1, so 5 is E: and 17 is Q:; 0 follows whichever drive is
  // current.
  EXPECT_EQ(BytesFreeOnDrive(5), 4096);  // E: with a configured figure
  EXPECT_EQ(BytesFreeOnDrive(17), -1);   // Q: does not exist
  EXPECT_GE(BytesFreeOnDrive(0), 0);     // the current drive, C:
  p.machine().SetCurrentDrive('E');
  EXPECT_EQ(BytesFreeOnDrive(0), 4096);
}

}  // namespace
}  // namespace installer
