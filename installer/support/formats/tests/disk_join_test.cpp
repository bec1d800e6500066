/*
 * Joins a split file whose pieces lie on several disks and checks what the join asks for and
 * leaves behind. Distribution cuts 5000 bytes into three pieces in separate scratch directories
 * and builds a JoinContext over HostPaths, which does real file access, and ScriptedPrompt, which
 * hands out queued directories and logs each question. A test queues the answers it needs, calls
 * JoinSplitFile once and then inspects the path it passed in, the prompt's log or the destination
 * folder.
 */
#include "installer/support/formats/disk_join.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "installer/support/formats/host_file.h"
#include "installer/support/formats/split_file.h"
#include "installer/support/formats/tests/file_helpers.h"
#include "installer/support/formats/tests/test_data.h"

namespace installer::formats {
namespace {

using test::Bytes;
using test_support::ScratchDir;

class HostPaths final : public InstallerPaths {
 public:
  bool SameFile(const std::string& a, const std::string& b) override { return host_.SameFile(a, b); }
  std::unique_ptr<InputFile> OpenRead(const std::string& path, ResultCode& error) override {
    return host_.OpenRead(path, error);
  }
  std::unique_ptr<OutputFile> CreateReplacing(const std::string& path, ResultCode& error) override {
    return host_.CreateReplacing(path, error);
  }
  bool IsExistingFile(const std::string& path) override {
    // The error_code overload makes a missing path count as false instead of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
  }
  std::string ExpandPath(const std::string& path) override {
    // Works on the text of the path, so the target need not exist and symbolic links are not
    // resolved.
    return std::filesystem::absolute(path).lexically_normal().string();
  }
  std::string Join(const std::string& dir, const std::string& name) override {
    return (std::filesystem::path(dir) / name).string();
  }

 private:
  HostFilePort host_;
};

// Answers each prompt with the next directory, or Cancel when none is left.
class ScriptedPrompt final : public DiskPromptPort {
 public:
  int AskForDisk(const std::string& caption, const std::string& label, std::string& source_dir) override {
    // Logged before source_dir is overwritten, so the third field is the directory the caller held
    // when it asked.
    asked.push_back(caption + "|" + label + "|" + source_dir);
    if (answers.empty()) return 2;
    source_dir = answers.front();
    answers.pop_front();
    return 1;
  }
  void PumpMessages() override { ++pumped; }
  // busy is the net balance and ends at 0 only when on and off calls match; busyCalls also reveals
  // pairs that cancel out.
  void SetBusy(bool on) override { busy += on ? 1 : -1; ++busyCalls; }
  std::deque<std::string> answers;
  std::vector<std::string> asked;
  int pumped = 0;
  int busy = 0;
  int busyCalls = 0;
};

struct Distribution {
  ScratchDir disk1, disk2, disk3, dest;
  Bytes data = test::MixedData(5000, 21);
  std::string sourcePath = disk1.path().string();
  HostPaths paths;
  ScriptedPrompt prompt;
  std::map<std::string, std::string> disks = {{"3", "Tabulon disk 3"}, {"4", "Tabulon disk 4"}};
  // Comes after the members it uses, since initialisation follows declaration order. The lambda
  // captures this, so labels are looked up in this object's map at the time of the question.
  JoinContext context{sourcePath, "", 2, [this](const std::string& key) {
                        auto it = disks.find(key);
                        return it == disks.end() ? std::string() : it->second;
                      },
                      "Tabulon Distribution", prompt, paths};

  // Three pieces: one per disk, the later ones in subdirectory `sub` when given.
  explicit Distribution(const std::string& sub = "") {
    context.subdirectory = sub;
    ScratchDir work;
    test::WriteBytes(work / "data.bin", data);
    host::SplitOptions options;
    options.pieceSize = 2000;
    options.storedName = "DATA.BIN";
    std::filesystem::create_directories(disk2 / sub);
    std::filesystem::create_directories(disk3 / sub);
    options.disks = {disk1.path(), disk2.path() / sub, disk3.path() / sub};
    // EXPECT rather than ASSERT, because ASSERT returns from the function and cannot be used in a
    // constructor. The DATA.BI0 path supplies the piece names, while options.disks decides the
    // directories: BI0 goes to disk1, BI1 to disk2, BI2 to disk3.
    EXPECT_EQ(host::SplitFile(work / "data.bin", work / "DATA.BI0", options, nullptr), kOk);
  }
};

TEST(DiskJoin, PromptsForEachMissingPieceWithItsDisksLabel) {
  Distribution s("PROGRAM");
  // The answers are disk roots; the pieces are still found because the context adds PROGRAM below
  // them.
  s.prompt.answers = {s.disk2.path().string(), s.disk3.path().string()};
  std::string first = (s.disk1 / "DATA.BI0").string();
  EXPECT_EQ(JoinSplitFile(first, s.dest.path().string(), s.context), kOk);
  // The first argument works both ways: it goes in as the first piece and comes back as the joined
  // file, named by the stored name.
  EXPECT_EQ(first, (s.dest / "DATA.BIN").string());
  EXPECT_EQ(test::ReadBytes(s.dest / "DATA.BIN"), s.data);
  // The context starts at disk 2, so the first missing piece asks for key 3 and the next for key
  // 4. The second question already offers disk2, the previous answer.
  EXPECT_EQ(s.prompt.asked,
            (std::vector<std::string>{"Tabulon Distribution|Tabulon disk 3|" + s.disk1.path().string(),
                                      "Tabulon Distribution|Tabulon disk 4|" + s.disk2.path().string()}));
  EXPECT_EQ(s.sourcePath, s.disk3.path().string());
  EXPECT_EQ(s.prompt.pumped, 2);
  EXPECT_EQ(s.prompt.busy, 0);
  EXPECT_EQ(s.prompt.busyCalls, 6);  // on and off around each of the three pieces
}

TEST(DiskJoin, PiecesInTheSourceDirectoryNeedNoPrompt) {
  Distribution s;
  std::filesystem::copy_file(s.disk2 / "DATA.BI1", s.disk1 / "DATA.BI1");
  std::filesystem::copy_file(s.disk3 / "DATA.BI2", s.disk1 / "DATA.BI2");
  std::string first = (s.disk1 / "DATA.BI0").string();
  EXPECT_EQ(JoinSplitFile(first, s.dest.path().string(), s.context), kOk);
  EXPECT_TRUE(s.prompt.asked.empty());
}

TEST(DiskJoin, CancelEndsWithTwoAndNamesTheMissingPiece) {
  Distribution s;
  s.prompt.answers = {s.disk2.path().string()};
  std::string first = (s.disk1 / "DATA.BI0").string();
  EXPECT_EQ(JoinSplitFile(first, s.dest.path().string(), s.context), kFileNotFound);
  // The one answer covers BI1; the question for BI2 is cancelled, so the path reported combines
  // the last directory accepted with the missing piece's name.
  EXPECT_EQ(first, (s.disk2 / "DATA.BI2").string());
  EXPECT_EQ(s.prompt.asked.size(), 2u);
  EXPECT_TRUE(s.dest.Names().empty());
}

TEST(DiskJoin, AWrongDirectoryAsksAgainWithAnEmptyLabelForAnUnknownDisk) {
  Distribution s;
  // Counting on from 7 never reaches keys 3 or 4, so the lookup yields an empty label.
  s.context.diskNumber = 7;
  s.prompt.answers = {"/nonexistent", s.disk2.path().string(), s.disk3.path().string()};
  std::string first = (s.disk1 / "DATA.BI0").string();
  EXPECT_EQ(JoinSplitFile(first, s.dest.path().string(), s.context), kOk);
  ASSERT_EQ(s.prompt.asked.size(), 3u);
  EXPECT_EQ(s.prompt.asked[1], "Tabulon Distribution||/nonexistent");
}

}  // namespace
}  // namespace installer::formats
