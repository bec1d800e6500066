#include "platform/profile/profile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/dos/tests/dos_test_prefix.h"
#include "platform/profile/ini_document.h"

namespace profile {
namespace {

std::string Read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Profile, ReadsWithoutRegardToCaseAndTrimsValues) {
  dos::testing::TempPrefix p;
  p.Write("drive_c/APP/APP.INI", "; comment\r\n[Options]\r\n  Colour = Blue  \r\nquoted=\"  x  \"\r\n[Other]\nkey=2\n");
  EXPECT_EQ(GetPrivateProfileString("OPTIONS", "colour", "none", "C:\\APP\\APP.INI"), "Blue");
  EXPECT_EQ(GetPrivateProfileString("options", "QUOTED", "", "C:\\APP\\APP.INI"), "  x  ");
  EXPECT_EQ(GetPrivateProfileString("Options", "missing", "none", "C:\\APP\\APP.INI"), "none");
  EXPECT_EQ(GetPrivateProfileString("Options", "Colour", "", "C:\\APP\\APP.INI", 3), "Bl");
  EXPECT_EQ(GetPrivateProfileString("Options", "Colour", "dflt", "C:\\APP\\NONE.INI"), "dflt");
  EXPECT_EQ(GetPrivateProfileInt("other", "key", 7, "C:\\APP\\APP.INI"), 2);
  EXPECT_EQ(GetPrivateProfileInt("other", "nokey", 7, "C:\\APP\\APP.INI"), 7);
  EXPECT_EQ(GetPrivateProfileString("Options", std::nullopt, "", "C:\\APP\\APP.INI"), std::string("Colour\0quoted\0\0", 15));
  EXPECT_EQ(GetPrivateProfileKeys("OPTIONS", "C:\\APP\\APP.INI"), (std::vector<std::string>{"Colour", "quoted"}));
}

TEST(Profile, BareNamesLiveInTheWindowsDirectory) {
  dos::testing::TempPrefix p;
  EXPECT_TRUE(WritePrivateProfileString("Settings", "Size", "12", "MYAPP.INI"));
  EXPECT_EQ(Read(p.c() / "WINDOWS" / "MYAPP.INI"), "[Settings]\r\nSize=12\r\n");
  EXPECT_EQ(GetPrivateProfileString("settings", "size", "", "C:\\WINDOWS\\MYAPP.INI"), "12");
  EXPECT_TRUE(WriteProfileString("intl", "iTime", "1"));
  EXPECT_EQ(GetProfileInt("INTL", "ITIME", 0), 1);
  EXPECT_EQ(GetProfileString("INTL", "sTime", ":"), ":");
}

TEST(Profile, WritesCreateReplaceAndDelete) {
  dos::testing::TempPrefix p;
  p.Write("drive_c/A.INI", "[one]\r\na=1\r\nb=2\r\n\r\n[two]\r\nc=3\r\n");
  const char* file = "C:\\A.INI";
  EXPECT_TRUE(WritePrivateProfileString("ONE", "B", "20", file));
  EXPECT_TRUE(WritePrivateProfileString("one", "new", "x", file));
  EXPECT_TRUE(WritePrivateProfileString("three", "d", "4", file));
  EXPECT_EQ(Read(p.c() / "A.INI"), "[one]\r\na=1\r\nB=20\r\nnew=x\r\n\r\n[two]\r\nc=3\r\n\r\n[three]\r\nd=4\r\n");
  EXPECT_TRUE(WritePrivateProfileString("one", "a", std::nullopt, file));
  EXPECT_TRUE(WritePrivateProfileString("TWO", std::nullopt, std::nullopt, file));
  EXPECT_EQ(Read(p.c() / "A.INI"), "[one]\r\nB=20\r\nnew=x\r\n\r\n[three]\r\nd=4\r\n");
  EXPECT_TRUE(WritePrivateProfileString("x", std::nullopt, std::nullopt, "C:\\NONE.INI"));
  EXPECT_FALSE(std::filesystem::exists(p.c() / "NONE.INI"));
  // Nothing but the file itself is left behind in the directory.
  int files = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(p.c())) ++files;
  EXPECT_EQ(files, 2);  // A.INI and WINDOWS
}

TEST(Profile, WriteFailsOnAWriteProtectedDisk) {
  dos::testing::TempPrefix p;
  EXPECT_FALSE(WritePrivateProfileString("s", "k", "v", "R:\\A.INI"));
  EXPECT_FALSE(WritePrivateProfileString("s", "k", "v", "C:\\MISSING\\A.INI"));
}

}  // namespace
}  // namespace profile
