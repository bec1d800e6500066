#include "platform/dos/drive_config.h"

#include <gtest/gtest.h>

namespace platform::dos {
namespace {

TEST(DrivesIni, ParsesSectionsKeysAndComments) {
  auto drives = ParseDrivesIni(
      "; comment\n"
      "[d:]\r\n"
      "path = /media/cd ; the CD\r\n"
      "TYPE=CDROM\r\n"
      "label=a very long label\r\n"
      "[A]\n"
      "path=disk;1\n"
      "type=floppy360\n"
      "free=1000\n"
      "readonly=yes\n"
      "[B]\n"
      "type=mapped\n"
      "maps=a\n"
      "[X]\n"
      "type=fixed\n"
      "[bad section]\n"
      "path=/x\n"
      "[C]\n"
      "path=old\n"
      "[C]\n"
      "path=drive_c\n"
      "type=unknown\n",
      "/prefix");
  ASSERT_EQ(drives.size(), 4u);  // X has no path; "bad section" is no letter
  EXPECT_EQ(drives[0].letter, 'A');
  EXPECT_EQ(drives[0].hostRoot, std::filesystem::path("/prefix/disk;1"));
  EXPECT_EQ(drives[0].kind, DriveKind::Floppy360);
  EXPECT_EQ(drives[0].freeBytes, 1000u);
  EXPECT_TRUE(drives[0].readOnly);
  EXPECT_EQ(drives[1].letter, 'B');
  EXPECT_EQ(drives[1].kind, DriveKind::Mapped);
  EXPECT_EQ(drives[1].mapsTo, 'A');
  EXPECT_EQ(drives[2].letter, 'C');  // the later section wins
  EXPECT_EQ(drives[2].hostRoot, std::filesystem::path("/prefix/drive_c"));
  EXPECT_EQ(drives[2].kind, DriveKind::Fixed);
  EXPECT_EQ(drives[3].letter, 'D');
  EXPECT_EQ(drives[3].hostRoot, std::filesystem::path("/media/cd"));
  EXPECT_EQ(drives[3].kind, DriveKind::CdRom);
  EXPECT_EQ(drives[3].label, "A VERY LONG");
  EXPECT_FALSE(drives[3].freeBytes.has_value());
}

TEST(DrivesIni, DefaultHasCAndTheHostRoot) {
  auto drives = ParseDrivesIni(DefaultDrivesIni(), "/p");
  ASSERT_EQ(drives.size(), 2u);
  EXPECT_EQ(drives[0].letter, 'C');
  EXPECT_EQ(drives[0].hostRoot, std::filesystem::path("/p/drive_c"));
  EXPECT_EQ(drives[1].letter, 'Z');
  EXPECT_EQ(drives[1].hostRoot, std::filesystem::path("/"));
  EXPECT_FALSE(drives[0].readOnly);
  EXPECT_TRUE(drives[1].readOnly);
  EXPECT_EQ(ConfiguredSearchPath(DefaultDrivesIni()), "");
}

// Prefixes made before the host root was read-only by default have no readonly= there.
TEST(DrivesIni, TheHostRootIsReadOnlyUnlessItSaysOtherwise) {
  struct Case {
    std::string section;
    bool readOnly;
  } cases[] = {
      {"[Z]\npath=/\ntype=fixed\n", true},
      {"[Y]\npath=/.\n", true},
      {"[Z]\npath=/\nreadonly=no\n", false},
      {"[Z]\npath=/\nreadonly=0 ; writes allowed\n", false},
      {"[Z]\npath=/\nreadonly=yes\n", true},
      {"[H]\npath=/home\n", false},
      {"[C]\npath=drive_c\n", false},
  };
  for (const Case& c : cases) {
    const std::vector<DriveConfig> drives = ParseDrivesIni(c.section, "/p");
    ASSERT_EQ(drives.size(), 1u) << c.section;
    EXPECT_EQ(drives[0].readOnly, c.readOnly) << c.section;
  }
}

TEST(DrivesIni, TheConfiguredSearchPathComesFromTheEnvironmentSection) {
  EXPECT_EQ(ConfiguredSearchPath("[C]\npath=drive_c\n[Environment]\nPATH=C:\\DOS;D:\\BIN ; tools\n"),
            "C:\\DOS;D:\\BIN");
  EXPECT_EQ(ConfiguredSearchPath("[environment]\npath = C:\\BIN\n[C]\npath=drive_c\n"), "C:\\BIN");
  EXPECT_EQ(ConfiguredSearchPath("[C]\npath=drive_c\n"), "");
  // The section is no drive.
  EXPECT_EQ(ParseDrivesIni("[Environment]\npath=/\n", "/p").size(), 0u);
}

}  // namespace
}  // namespace platform::dos
