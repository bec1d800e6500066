/*
 * Covers listing files from text to disk: formatting lines, parsing them back, and writing,
 * reading and finding the numbered files in a directory. The first line of a file is the listing's
 * name, and each later one is an operator, a comma and a number. Parsing is forgiving: it cuts
 * long fields and skips lines it cannot split. The file tests check the directory too, so a
 * leftover temporary file would be noticed.
 */
#include "calculator/tally/listing_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/scratch_dir.h"

namespace calculator {
namespace {

namespace fs = std::filesystem;

class ListingDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = scratch_.WithSlash();
  }

  void WriteFile(const std::string& name, const std::string& content) {
    // The stream is a temporary, so the file is flushed and closed when this statement ends and
    // can be read at once.
    std::ofstream(directory_ + name, std::ios::binary) << content;
  }
  std::string ReadFile(const std::string& name) {
    std::ifstream file(directory_ + name, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
  }

  test_support::ScratchDir scratch_{"tabulon-listing-"};
  std::string directory_;
};

// Includes both kinds of rule line, which have a single space as operator and must survive the
// file like other lines.
std::vector<TallyLine> SampleLines() {
  return {{"C", "0", 0.0}, {"+", "12.5", 12.5}, {" ", "____________", 12.5}, {"=", "12.5", 12.5},
          {" ", "============", 12.5}};
}

TEST(ListingFormat, NameLineThenOperatorCommaNumberWithCrLf) {
  EXPECT_EQ(FormatListing("Week 12", SampleLines()),
            "Week 12\r\nC,0\r\n+,12.5\r\n ,____________\r\n=,12.5\r\n ,============\r\n");
  // The name line is written even when it is empty, because a reader takes the first line as the
  // name.
  EXPECT_EQ(FormatListing("", {}), "\r\n");
}

// A text is cut at its first CR or LF, so "1\n2" is stored as "1". Otherwise the rest would be
// read back as a line of its own.
TEST(ListingFormat, ALineBreakInsideATextEndsIt) {
  EXPECT_EQ(FormatListing("Loan test\r\n", {{"+", "1", 0}}), "Loan test\r\n+,1\r\n");
  EXPECT_EQ(FormatListing("Two\nlines", {{"+\r", "1\n2", 0}}), "Two\r\n+,1\r\n");
}

TEST(ListingFormat, FileNamesAndSlotSequence) {
  EXPECT_EQ(ListingFileName(1), "Listing.1");
  EXPECT_EQ(ListingFileName(0), "Listing.0");
  EXPECT_EQ(ListingFilePath("/opt/tabulon/", 9), "/opt/tabulon/Listing.9");
  // Slots run from 1 to 9 and wrap: 9 or more goes to 1, and anything lower simply gains one, so 0
  // also gives 1 and -3 gives -2.
  const std::pair<int, int> steps[] = {{1, 2}, {8, 9}, {9, 1}, {0, 1}, {12, 1}, {-3, -2}};
  for (auto [slot, next] : steps) EXPECT_EQ(NextListingSlot(slot), next) << slot;
}

// Seven lines follow the name and five are kept. The blank line and the one without a comma are
// skipped, but a lone comma is a line with two empty texts. The split is at the first comma, so
// "*,1,5" gives the number "1,5". The name is cut to 30 characters, the operator to 3 and the
// number to 15. Value is not in the file and reads as 0.
TEST(ListingParse, ReadingRules) {
  const Listing listing = ParseListing(
      "Name of the listing that is far too long\r\n"
      "+,12.5\r\n"
      "no comma here\r\n"
      "ABCD,1234567890123456789\r\n"
      "\r\n"
      ",\r\n"
      "*,1,5\n"
      "=,7");
  EXPECT_EQ(listing.name, "Name of the listing that is fa");
  ASSERT_EQ(listing.lines.size(), 5u);
  EXPECT_EQ(listing.lines[0].OperatorText, "+");
  EXPECT_EQ(listing.lines[0].NumberText, "12.5");
  EXPECT_EQ(listing.lines[0].Value, 0.0);
  EXPECT_EQ(listing.lines[1].OperatorText, "ABC");
  EXPECT_EQ(listing.lines[1].NumberText, "123456789012345");
  EXPECT_EQ(listing.lines[2].OperatorText, "");
  EXPECT_EQ(listing.lines[2].NumberText, "");
  EXPECT_EQ(listing.lines[3].OperatorText, "*");
  EXPECT_EQ(listing.lines[3].NumberText, "1,5");
  EXPECT_EQ(listing.lines[4].NumberText, "7");
  // Skipped lines are not counted here; only lines lost to the limit of 1000 are.
  EXPECT_EQ(listing.droppedLines, 0);
}

TEST(ListingParse, LineLongerThan255IsOneLineCutToItsFields) {
  // The line is 501 characters long with its comma at position 201, so the number is found only if
  // the line is not split or cut at 255.
  const std::string longLine = std::string(200, '+') + "," + std::string(300, '9');
  const Listing listing = ParseListing("n\r\n" + longLine + "\r\n-,1\r\n");
  ASSERT_EQ(listing.lines.size(), 2u);
  EXPECT_EQ(listing.lines[0].OperatorText, "+++");
  EXPECT_EQ(listing.lines[0].NumberText, std::string(15, '9'));
  EXPECT_EQ(listing.lines[1].OperatorText, "-");
  EXPECT_EQ(listing.lines[1].NumberText, "1");
}

TEST(ListingParse, MoreThanThousandLinesKeepsTheNewest) {
  std::string content = "big\r\n";
  for (int i = 1; i <= 1203; ++i) content += "+," + std::to_string(i) + "\r\n";
  const Listing listing = ParseListing(content);
  ASSERT_EQ(listing.lines.size(), 1000u);
  // 1203 lines less the 1000 kept leaves 203 dropped, so the oldest one kept is number 204.
  EXPECT_EQ(listing.droppedLines, 203);
  EXPECT_EQ(listing.lines.front().NumberText, "204");
  EXPECT_EQ(listing.lines.back().NumberText, "1203");
}

TEST(ListingParse, CutKeepsMultiByteCharactersWhole) {
  // The limit counts characters, not bytes: four two-byte characters cut to 3 leave 6 bytes, never
  // half a character.
  EXPECT_EQ(CutText("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 3), "\xC3\xA9\xC3\xA9\xC3\xA9");
  EXPECT_EQ(CutText("abc", 5), "abc");
  EXPECT_EQ(CutText("abc", 0), "");
}

TEST_F(ListingDirectory, WriteThenReadGivesTheSameLines) {
  ASSERT_EQ(WriteListingFile(directory_ + "Listing.1", "Week 12", SampleLines()), 0);
  EXPECT_EQ(ReadFile("Listing.1"), FormatListing("Week 12", SampleLines()));
  const auto listing = ReadListingFile(directory_ + "Listing.1");
  ASSERT_TRUE(listing);
  EXPECT_EQ(listing->name, "Week 12");
  ASSERT_EQ(listing->lines.size(), 5u);
  EXPECT_EQ(listing->lines[2].NumberText, "____________");
  EXPECT_EQ(listing->lines[2].OperatorText, " ");
  // No temporary file is left behind.
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(scratch_.path())) ++files;
  EXPECT_EQ(files, 1);
}

TEST_F(ListingDirectory, WriteReplacesAnExistingFile) {
  WriteFile("Listing.4", "old\r\n+,1\r\n+,2\r\n+,3\r\n");
  ASSERT_EQ(WriteListingFile(directory_ + "Listing.4", "new", {{"=", "5", 0}}), 0);
  EXPECT_EQ(ReadFile("Listing.4"), "new\r\n=,5\r\n");
}

TEST_F(ListingDirectory, FailedWriteReportsAndLeavesNoFile) {
  EXPECT_NE(WriteListingFile(directory_ + "missing/Listing.1", "x", SampleLines()), 0);
  EXPECT_FALSE(fs::exists(directory_ + "missing"));
  // A directory in the way of the rename keeps the old entry whole.
  fs::create_directory(directory_ + "Listing.2");
  EXPECT_NE(WriteListingFile(directory_ + "Listing.2", "x", SampleLines()), 0);
  EXPECT_TRUE(fs::is_directory(directory_ + "Listing.2"));
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(scratch_.path())) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST_F(ListingDirectory, AvailableListingsSkipMissingSlots) {
  WriteFile("Listing.1", "First\r\n+,1\r\n");
  WriteFile("Listing.3", "Third one\n");
  // Slots 0 and 10 lie just outside the range 1 to 9 and must not be listed, although their files
  // exist.
  WriteFile("Listing.0", "Outside the list\r\n");
  WriteFile("Listing.10", "Outside too\r\n");
  const auto entries = AvailableListings(directory_);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].slot, 1);
  EXPECT_EQ(entries[0].name, "First");
  EXPECT_EQ(entries[1].slot, 3);
  EXPECT_EQ(entries[1].name, "Third one");
  EXPECT_FALSE(ReadListingFile(directory_ + "Listing.2"));
}

// An empty file still gives a listing, with no name and no lines; only a file that cannot be read
// gives no result, as for the missing slot 2.
TEST_F(ListingDirectory, EmptyFileIsAnEmptyListing) {
  WriteFile("Listing.5", "");
  const auto listing = ReadListingFile(directory_ + "Listing.5");
  ASSERT_TRUE(listing);
  EXPECT_EQ(listing->name, "");
  EXPECT_TRUE(listing->lines.empty());
}

}  // namespace
}  // namespace calculator
