/*
 * Checks the encoding of a program group to bytes and back, the reading of a name from any group
 * file, and the listing of groups through PROGMAN.INI. The codec tests work on strings in memory
 * and damage single bytes of a good encoding. The list tests lay out files under a temporary
 * prefix and read them through its DOS machine, so drive, current directory and open handles
 * matter there.
 */
#include "platform/progman/group_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/progman/tests/test_prefix.h"

namespace platform::progman {
namespace {

// The comma and parentheses in the name, the largest 16-bit icon index and the empty fields of the
// second item are values a careless encoding would lose.
ProgramGroup SampleGroup() {
  ProgramGroup group;
  group.name = "Tools, Misc (old)";
  group.items.push_back({"Calc", "C:\\T\\T.EXE", "C:\\T\\T.ICO", 65535, "C:\\T"});
  group.items.push_back({"Read me", "C:\\T\\VIEW.EXE C:\\T\\README.TXT", "", 0, ""});
  return group;
}

TEST(GroupFile, PutsTheNameAtTheOffsetOfWord22AndReadsBackWhatItWrote) {
  const std::string bytes = EncodeGroupFile(SampleGroup());
  // The word is stored low byte first. Without the casts a byte of 0x80 or more could be
  // sign-extended and spoil the offset.
  const std::size_t offset = static_cast<unsigned char>(bytes[22]) | (static_cast<unsigned char>(bytes[23]) << 8);
  EXPECT_EQ(offset, 24u);
  EXPECT_EQ(std::string(bytes.c_str() + offset), "Tools, Misc (old)");
  EXPECT_EQ(bytes.substr(0, 4), "VPGF");

  const std::optional<ProgramGroup> back = DecodeGroupFile(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->name, "Tools, Misc (old)");
  ASSERT_EQ(back->items.size(), 2u);
  EXPECT_EQ(back->items[0].iconIndex, 65535);
  EXPECT_EQ(back->items[0].workingDirectory, "C:\\T");
  EXPECT_EQ(back->items[1].commandLine, "C:\\T\\VIEW.EXE C:\\T\\README.TXT");
}

TEST(GroupFile, RejectsDamagedFilesOfItsOwnLayout) {
  const std::string bytes = EncodeGroupFile(SampleGroup());
  EXPECT_FALSE(DecodeGroupFile(bytes.substr(0, bytes.size() - 1)));
  EXPECT_FALSE(DecodeGroupFile(bytes.substr(0, 10)));
  std::string wrongCount = bytes;
  // The sample holds two items, so a count of 3 promises one more than the bytes contain.
  wrongCount[6] = 3;
  EXPECT_FALSE(DecodeGroupFile(wrongCount));
  std::string badOffset = bytes;
  // Both bytes together give offset 65535, far past the end of the file.
  badOffset[22] = static_cast<char>(0xFF);
  badOffset[23] = static_cast<char>(0xFF);
  EXPECT_FALSE(DecodeGroupFile(badOffset));
}

TEST(GroupFile, NameOfAnyGroupFileComesFromTheOffsetWord) {
  std::string foreign(40, '\0');
  foreign[22] = 30;
  foreign.replace(30, 5, "Games");
  EXPECT_EQ(GroupNameOfFile(foreign), "Games");
  // The word takes bytes 22 and 23, so 23 bytes are one too few and there is no name at all. An
  // offset past the end gives an empty name instead.
  EXPECT_EQ(GroupNameOfFile(std::string(23, '\0')), std::nullopt);
  std::string pastEnd(24, '\0');
  pastEnd[22] = 100;
  EXPECT_EQ(GroupNameOfFile(pastEnd), "");
  std::string longName(24, '\0');
  longName[22] = 24;
  longName += std::string(300, 'x');
  // No zero byte ends the 300 letters; the reader stops at 256.
  EXPECT_EQ(GroupNameOfFile(longName), std::string(256, 'x'));
}

TEST(GroupList, ListsTheGroupsOfProgmanIniInKeyOrderAndPassesOverFilesWithoutAName) {
  testing::TemporaryPrefix prefix;
  std::string foreign(40, '\0');
  foreign[22] = 32;
  foreign.replace(32, 5, "Games");
  prefix.WriteFile(prefix.Windows() / "games.grp", foreign);
  ProgramGroup own;
  own.name = "Tabulon";
  prefix.WriteFile(prefix.DriveC() / "GROUPS" / "TABULON.GRP", EncodeGroupFile(own));
  prefix.WriteFile(prefix.Windows() / "short.grp", "tiny");
  std::string pastEnd(24, '\0');
  pastEnd[22] = 100;
  prefix.WriteFile(prefix.Windows() / "pastend.grp", pastEnd);
  std::string longName(24, '\0');
  longName[22] = 24;
  longName += std::string(300, 'L');
  prefix.WriteFile(prefix.Windows() / "long.grp", longName);
  // Opening a FIFO for reading normally blocks until a writer comes, so a listing that opened it
  // plainly would hang here.
  ASSERT_EQ(::mkfifo((prefix.Windows() / "fifo.grp").c_str(), 0600), 0);
  prefix.WriteFile(prefix.Windows() / "PROGMAN.INI",
                   "[Settings]\r\nGROUP1=C:\\WINDOWS\\NOTHERE.GRP\r\n"
                   "[groups]\r\nGROUP7=C:\\GROUPS\\TABULON.GRP\r\nGROUP0=GAMES.GRP\r\n"
                   "GROUP3=C:\\WINDOWS\\MISSING.GRP\r\nGROUP4=c:\\windows\\short.grp\r\nGROUP64=GAMES.GRP\r\n"
                   "GROUP5=C:\\WINDOWS\\PASTEND.GRP\r\nGROUP6=C:\\WINDOWS\\FIFO.GRP\r\nGROUP9=C:\\WINDOWS\\LONG.GRP\r\n");
  // A relative name is opened from the current directory.
  ASSERT_EQ(prefix.DosMachine().SetCurrentDrive('C'), platform::dos::kOk);
  ASSERT_EQ(prefix.DosMachine().ChangeDirectory("\\WINDOWS"), platform::dos::kOk);
  // Key order puts GROUP0 before GROUP7 and GROUP9, although the file lists GROUP7 first. GROUP64
  // adds no second Games.
  EXPECT_EQ(ListProgramGroupNames(prefix.DosMachine()),
            (std::vector<std::string>{"Games", "Tabulon", std::string(256, 'L')}));
  // Files that were passed over must have been closed as well.
  EXPECT_EQ(prefix.DosMachine().OpenHandleCount(), 0);
}

TEST(GroupList, IsEmptyWithoutProgmanIni) {
  testing::TemporaryPrefix prefix;
  EXPECT_TRUE(ListProgramGroupNames(prefix.DosMachine()).empty());
}

}  // namespace
}  // namespace platform::progman
