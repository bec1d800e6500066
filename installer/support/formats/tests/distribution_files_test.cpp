/*
 * Runs the expand, join and file information calls on DOS paths, with a temporary prefix mapping
 * drive letters to host directories. SetUp puts a compressed copy of 30000 known bytes in C:\DIST;
 * the tests then call the functions with DOS names and check the results through host paths under
 * the same prefix. Both the returned code and LastDosError matter, as do the timestamps and
 * whether a failed write leaves anything on the target drive.
 */
#include "installer/support/formats/distribution_files.h"

#include <gtest/gtest.h>

#include "installer/support/formats/compressed_file.h"
#include "installer/support/formats/tests/file_helpers.h"
#include "installer/support/formats/tests/test_data.h"
#include "platform/dos/tests/dos_test_prefix.h"
#include "platform/profile/profile.h"

namespace installer::formats {
namespace {

using test::Bytes;

// A machine with a compressed "DATA.BIN" (and its pieces) in C:\DIST.
class DistributionFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(prefix.c() / "DIST");
    std::filesystem::create_directories(prefix.c() / "APP");
    test::WriteBytes(work / "data.bin", data);
    test::SetMtime(work / "data.bin", 733000000);
    // A failed ASSERT here makes the framework skip the test body, so no test runs without its
    // input file.
    ASSERT_EQ(host::CompressFile(work / "data.bin", prefix.c() / "DIST" / "DATA.BI_", "DATA.BIN"), kOk);
  }
  std::uint32_t StampOf(const std::string& path) {
    FileInfo info;
    // Only EXPECT fits here: ASSERT needs a void function.
    EXPECT_TRUE(GetFileInfo(path, info)) << path;
    return info.dateTime;
  }

  platform::dos::testing::TempPrefix prefix;
  test_support::ScratchDir work;
  Bytes data = test::MixedData(30000, 17);
};

TEST_F(DistributionFilesTest, ExpandFileOnDosPaths) {
  EXPECT_EQ(ExpandFile("C:\\DIST\\DATA.BI_", "C:\\APP\\DATA.BIN"), kOk);
  EXPECT_EQ(platform::dos::LastDosError, 0);
  EXPECT_EQ(test::ReadBytes(prefix.c() / "APP" / "DATA.BIN"), data);
  EXPECT_EQ(StampOf("C:\\APP\\DATA.BIN"), StampOf("C:\\DIST\\DATA.BI_"));
  // DOS names ignore case, so both spellings mean one file and expanding it onto itself is
  // refused.
  EXPECT_EQ(ExpandFile("c:\\dist\\data.bi_", "C:\\DIST\\DATA.BI_"), kSameFile);
  EXPECT_EQ(ExpandFile("C:\\DIST\\NONE.BI_", "C:\\APP\\X"), 2);
  EXPECT_EQ(platform::dos::LastDosError, 2);
}

TEST_F(DistributionFilesTest, FullDiskAndWriteProtectionLeaveNoFile) {
  // Expanding to E: reports kAccessDenied, whereas the join onto the same drive further down
  // reports kWriteError. In both cases the partial output must be gone.
  EXPECT_EQ(ExpandFile("C:\\DIST\\DATA.BI_", "E:\\DATA.BIN"), kAccessDenied);
  EXPECT_EQ(platform::dos::LastDosError, kAccessDenied);
  EXPECT_TRUE(std::filesystem::is_empty(prefix.root() / "ramdisk"));
  EXPECT_EQ(ExpandFile("C:\\DIST\\DATA.BI_", "R:\\DATA.BIN"), 19);
}

TEST_F(DistributionFilesTest, ReadCompressedNameOnDosPaths) {
  std::string name;
  EXPECT_EQ(ReadCompressedName(name, "C:\\DIST\\DATA.BI_"), kOk);
  EXPECT_EQ(name, "DATA.BIN");
  // On failure the name is still set, to the last part of the path, replacing the DATA.BIN left by
  // the call before.
  EXPECT_EQ(ReadCompressedName(name, "C:\\DIST\\GONE.BI_"), kOpenDenied);
  EXPECT_EQ(name, "GONE.BI_");
}

// Answers the disk prompt with a fixed directory.
class OneAnswerPrompt final : public DiskPromptPort {
 public:
  explicit OneAnswerPrompt(std::string answer) : answer_(std::move(answer)) {}
  int AskForDisk(const std::string&, const std::string& label, std::string& dir) override {
    labels.push_back(label);
    // A second question is cancelled, so a join that cannot use the answer ends instead of asking
    // forever. The label is stored first, so the cancelled question is counted too.
    if (labels.size() > 1) return 2;
    dir = answer_;
    return 1;
  }
  std::vector<std::string> labels;

 private:
  std::string answer_;
};

TEST_F(DistributionFilesTest, JoinSplitFileAcrossDrivesWithThePrompt) {
  host::SplitOptions options;
  options.pieceSize = 20000;
  options.storedName = "DATA.BIN";
  std::filesystem::create_directories(prefix.root() / "floppy_a" / "SUB");
  std::filesystem::create_directories(prefix.c() / "DISK2" / "SUB");
  // 30000 bytes at 20000 per piece make two pieces, one for each directory. The second is not on
  // the floppy, which forces exactly one prompt.
  options.disks = {prefix.root() / "floppy_a", prefix.c() / "DISK2" / "SUB"};
  ASSERT_EQ(host::SplitFile(work / "data.bin", work / "DATA.BI0", options, nullptr), kOk);

  std::string source = "A:\\";
  OneAnswerPrompt prompt("C:\\DISK2");
  DosFilePort files(prefix.machine());
  JoinContext context{source, "SUB", 1, [](const std::string& key) { return "Disk " + key; },
                      "Setup", prompt, files};
  std::string first = "A:\\DATA.BI0";
  EXPECT_EQ(JoinSplitFile(first, "C:\\APP", context), kOk);
  EXPECT_EQ(first, "C:\\APP\\DATA.BIN");
  EXPECT_EQ(prompt.labels, std::vector<std::string>{"Disk 2"});
  EXPECT_EQ(test::ReadBytes(prefix.c() / "APP" / "DATA.BIN"), data);
  EXPECT_EQ(StampOf("C:\\APP\\DATA.BIN"), StampOf("A:\\DATA.BI0"));

  // The first join replaced this path with its output name, so it must be set again. The prompt
  // has used up its one answer and would cancel any further question.
  first = "A:\\DATA.BI0";
  EXPECT_EQ(JoinSplitFile(first, "E:\\", context), kWriteError);
  EXPECT_TRUE(std::filesystem::is_empty(prefix.root() / "ramdisk"));
}

TEST_F(DistributionFilesTest, FileInfoTextShowsTheInstalledFile) {
  host::SplitOptions options;
  options.pieceSize = 5000;
  options.storedName = "DATA.BI_";
  // Splits the already compressed file, so the information must be read through two layers: the
  // split header names DATA.BI_, and the compressed data inside gives DATA.BIN and 30000.
  ASSERT_EQ(host::SplitFile(prefix.c() / "DIST" / "DATA.BI_", prefix.c() / "DIST" / "DATA.BI0", options,
                            nullptr),
            kOk);
  // These settings must be written before FileInfoText is called; they fix the widths at 10
  // characters for the date and 8 for the time.
  EXPECT_TRUE(platform::profile::WriteProfileString("intl", "sShortDate", "dd.MM.yyyy"));
  EXPECT_TRUE(platform::profile::WriteProfileString("intl", "iTime", "1"));
  std::string text = FileInfoText("C:\\DIST\\DATA.BI0");
  FileInfo info;
  ASSERT_TRUE(GetFileInfo("C:\\DIST\\DATA.BI0", info));
  EXPECT_EQ(info.name, "DATA.BIN");
  EXPECT_EQ(info.size, 30000u);
  // 16 characters of path, the carriage return and 11 for "30000 Bytes" make 28.
  ASSERT_EQ(text.substr(0, 28), "c:\\dist\\data.bin\r30000 Bytes");
  EXPECT_EQ(text.size(), 28u + 2 + 10 + 2 + 8 + 2 + 4);  // ", dd.MM.yyyy, hh:mm:ss, ----"
  EXPECT_EQ(FileInfoText("C:\\DIST\\NONE"), "");
}

}  // namespace
}  // namespace installer::formats
