/*
 * Exercises the roll that is kept on disk between runs. Comparing the lines at the start and end
 * of a run decides whether the file is left, written or removed. Writing, reading and removing
 * then work on one path in a scratch directory, and reading tells a missing file from a damaged
 * one. The parser alone is more lenient than the file reader, so it is tested separately.
 */
#include "calculator/tally/kept_roll.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/file_size_limit.h"
#include "tests/support/scratch_dir.h"

namespace calculator {
namespace {

namespace fs = std::filesystem;

// Value is fixed at 0.0 because the file stores only the two texts, so nothing else could come
// back from it.
std::vector<TallyLine> Lines(std::initializer_list<std::pair<const char*, const char*>> texts) {
  std::vector<TallyLine> lines;
  for (const auto& [op, number] : texts) lines.push_back({op, number, 0.0});
  return lines;
}

// Joins both texts into one string, so a comparison covers operator and number and ignores Value.
std::vector<std::string> Texts(const std::vector<TallyLine>& lines) {
  std::vector<std::string> texts;
  for (const TallyLine& line : lines) texts.push_back(line.OperatorText + "," + line.NumberText);
  return texts;
}

// New lines cause a write only if at least one is not a clear line: kept plus "C,0" is left alone,
// but a further " ,5" is written. When lines had been put back and at most the clear line remains,
// the file is removed, so the old lines do not return at the next start.
TEST(KeptRoll, WhatTheEndOfARunDoes) {
  const auto clear = Lines({{"C", "0"}});
  const auto kept = Lines({{" ", "2"}, {"+", "3"}, {"C", "0"}});
  struct Case {
    const char* what;
    std::vector<TallyLine> atStart, atEnd;
    KeptRollAction action;
  } cases[] = {
      {"nothing done after a fresh start", clear, clear, KeptRollAction::Leave},
      {"nothing done after lines were put back", kept, kept, KeptRollAction::Leave},
      {"a calculation after a fresh start", clear, Lines({{"C", "0"}, {" ", "7"}}),
       KeptRollAction::Write},
      {"a calculation after lines were put back", kept,
       Lines({{" ", "2"}, {"+", "3"}, {"C", "0"}, {" ", "1"}}), KeptRollAction::Write},
      {"a restart with nothing done adds only its clear line", kept,
       Lines({{" ", "2"}, {"+", "3"}, {"C", "0"}, {"C", "0"}}), KeptRollAction::Leave},
      {"clear lines alone after a fresh start", {}, Lines({{"C", "0"}, {"C", "0"}}), KeptRollAction::Leave},
      {"a line after the start's clear line", kept,
       Lines({{" ", "2"}, {"+", "3"}, {"C", "0"}, {"C", "0"}, {" ", "5"}}), KeptRollAction::Write},
      {"the roll cleared down to its clear line", kept, clear, KeptRollAction::Remove},
      {"the roll emptied", kept, {}, KeptRollAction::Remove},
      {"a loaded listing of one other line", clear, Lines({{"+", "4"}}), KeptRollAction::Write},
  };
  for (const Case& c : cases) EXPECT_EQ(ActionAtEnd(c.atStart, c.atEnd), c.action) << c.what;
}

// On a full roll the start's clear line pushes out the oldest line, so the roll no longer begins
// with the lines it started from. That shift alone must not count as a change, or each restart
// would lose one more kept line. Once the last line is a real entry instead of the clear line, the
// same shift is written.
TEST(KeptRoll, AFullRollDoesNotShiftAtEveryStart) {
  std::vector<TallyLine> full;
  for (int i = 0; i < kMaxTallyLines; ++i) full.push_back({"+", std::to_string(i), 0.0});
  std::vector<TallyLine> restarted(full.begin() + 1, full.end());
  restarted.push_back({"C", "0", 0.0});
  EXPECT_EQ(ActionAtEnd(full, restarted), KeptRollAction::Leave);
  restarted.back() = {"+", "new", 0.0};
  EXPECT_EQ(ActionAtEnd(full, restarted), KeptRollAction::Write);
}

class KeptRollFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The trailing slash matters because the path is the directory with the file name appended
    // directly.
    directory_ = scratch_.WithSlash();
    path_ = KeptRollPath(directory_);
  }
  std::string FileText() {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  test_support::ScratchDir scratch_{"tabulon-kept-roll-"};
  std::string directory_;
  std::string path_;
};

TEST_F(KeptRollFile, WrittenAsAListingAndReadBack) {
  const auto lines =
      Lines({{"C", "0"}, {" ", "12.5"}, {"+", "-3"}, {" ", "____________"}, {"=", "9.5"}});
  ASSERT_EQ(WriteKeptRoll(path_, lines), 0);
  EXPECT_EQ(path_, directory_ + "Tabulon.roll");
  EXPECT_EQ(FileText(),
            "Tally roll kept at exit\r\nC,0\r\n ,12.5\r\n+,-3\r\n ,____________\r\n=,9.5\r\n");
  EXPECT_EQ(ReadKeptRoll(path_).file, KeptRollStatus::Read);
  EXPECT_EQ(Texts(ReadKeptRoll(path_).lines), Texts(lines));
  // Nothing but the file itself is left in the directory.
  EXPECT_EQ(std::distance(fs::directory_iterator(directory_), fs::directory_iterator()), 1);

  ASSERT_EQ(RemoveKeptRoll(path_), 0);
  EXPECT_FALSE(fs::exists(path_));
  // Removing a file that does not exist counts as success, so the caller need not check for it
  // first.
  EXPECT_EQ(RemoveKeptRoll(path_), 0);  // already gone
  EXPECT_EQ(ReadKeptRoll(path_).file, KeptRollStatus::Missing);
}

TEST_F(KeptRollFile, AFailedWriteKeepsThePreviousRoll) {
  ASSERT_EQ(WriteKeptRoll(path_, Lines({{" ", "1"}})), 0);
  std::vector<TallyLine> longer;
  // The heading takes 25 bytes, ten lines take 5 bytes each and ninety take 6, which makes 615
  // bytes against a limit of 100.
  for (int i = 0; i < 100; ++i) longer.push_back({"+", std::to_string(i), 0.0});
  // The new roll is longer than this file size limit, so its write stops half way.
  int status = 0;
  {
    test_support::FileSizeLimit limit(100);
    status = WriteKeptRoll(path_, longer);
  }
  EXPECT_NE(status, 0);
  EXPECT_EQ(Texts(ReadKeptRoll(path_).lines), std::vector<std::string>{" ,1"});
  // One entry means that the half-written output was cleaned up as well as kept away from the old
  // roll.
  EXPECT_EQ(std::distance(fs::directory_iterator(directory_), fs::directory_iterator()), 1);
}

TEST_F(KeptRollFile, OnlyARegularFileIsRead) {
  fs::create_directory(path_);
  EXPECT_EQ(ReadKeptRoll(path_).file, KeptRollStatus::Missing);
  // The directory has to go first, since mkfifo fails when the name is already taken.
  fs::remove(path_);

  ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
  EXPECT_EQ(ReadKeptRoll(path_).file, KeptRollStatus::Missing);  // returns at once instead of waiting for a writer
}

// Unlike a listing, a kept roll is not repaired: one bad line rejects the whole file and no lines
// are returned. The cases cover a wrong heading, a line without a comma, an operator over 3
// characters, a number over 15, a byte that is not valid UTF-8, and a file over the size limit.
TEST_F(KeptRollFile, AnythingButAKeptRollIsDamaged) {
  std::string big = "Tally roll kept at exit\r\n";
  while (big.size() <= kKeptRollSizeLimit) big += "+,1\r\n";
  // The length is given because the bytes include a zero, where a plain C string would end.
  const std::string random("\x9f\x03Zq\xff\x00\x81,\x10\n\xc3", 11);
  const std::string cases[] = {
      "",
      random,
      big,
      "Tabulon listing\r\n+,1\r\n",
      "Tally roll kept at exit\r\n+,1\r\nno comma\r\n",
      "Tally roll kept at exit\r\nABCD,1\r\n",
      "Tally roll kept at exit\r\n+,1234567890123456\r\n",
      "Tally roll kept at exit\r\n+,1\xe9\r\n",
  };
  for (const std::string& content : cases) {
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << content;
    const KeptRollRead read = ReadKeptRoll(path_);
    EXPECT_EQ(read.file, KeptRollStatus::Damaged) << content.substr(0, 40);
    EXPECT_TRUE(read.lines.empty());
  }
  // Bytes above 127 are accepted when they form valid UTF-8, so the check is on the encoding and
  // not on plain ASCII.
  std::ofstream(path_, std::ios::binary | std::ios::trunc) << "Tally roll kept at exit\r\n=,\xc3\xa9t\xc3\xa9\r\n";
  EXPECT_EQ(ReadKeptRoll(path_).file, KeptRollStatus::Read);
}

TEST(KeptRoll, ParsingKeepsTheNewestThousandLines) {
  std::string content = "Tally roll kept at exit\n";
  for (int i = 1; i <= kMaxTallyLines + 5; ++i) content += "+," + std::to_string(i) + "\n";
  // The parser skips this line without counting it, so the last number stays last and exactly five
  // old lines, 1 to 5, are dropped. ReadKeptRoll would call the same line damage.
  content += "no comma here\n";
  const auto lines = ParseKeptRoll(content);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kMaxTallyLines));
  EXPECT_EQ(lines.front().NumberText, "6");
  EXPECT_EQ(lines.back().NumberText, std::to_string(kMaxTallyLines + 5));
}

}  // namespace
}  // namespace calculator
