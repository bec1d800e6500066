/*
 * Exercises what copying, expanding, joining and saving leave behind when a disk is full,
 * write-protected, unreadable or missing its source. Most tests share a fixture that builds one
 * file in three forms, run an operation through DOS paths and then inspect the result through host
 * paths, so that the check does not go through the code being tested. Each failure is judged by
 * its result code and by the destination folder, where an earlier file must be unchanged and no
 * extra entry may remain. The last two tests do the same for calculator files on plain host paths,
 * with a file size limit in place of a full drive.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "calculator/session/settings.h"
#include "calculator/tally/listing_file.h"
#include "installer/core/script_store.h"
#include "installer/support/file_ops.h"
#include "installer/support/formats/compressed_file.h"
#include "installer/support/formats/distribution_files.h"
#include "installer/support/formats/dos_file_port.h"
#include "installer/support/formats/split_file.h"
#include "installer/support/formats/tests/file_helpers.h"
#include "installer/support/formats/tests/test_data.h"
#include "platform/dos/tests/dos_test_prefix.h"

namespace {

namespace formats = installer::formats;
namespace test = installer::formats::test;
using test::Bytes;

// Counts entries under whatever name, so a leftover temporary shows up as well as a partial
// target. The folder must exist, since this form of the iterator throws otherwise.
std::size_t EntriesIn(const std::filesystem::path& dir) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

// Binary mode keeps CR LF pairs as they are on disk. A file that cannot be opened reads as an
// empty string.
std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A machine whose C:\DIST holds a 30000-byte DATA.BIN, its compressed form DATA.BI_ and its
// split form DATA.DA0 to DATA.DA2. E: has 4096 bytes free and R: is write-protected.
class DiskFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    dist = prefix.c() / "DIST";
    std::filesystem::create_directories(dist);
    std::filesystem::create_directories(prefix.root() / "ramdisk");
    test::WriteBytes(dist / "DATA.BIN", data);
    // A fatal assertion in SetUp makes GoogleTest skip the test body, so no test runs on a
    // half-built distribution.
    ASSERT_EQ(formats::host::CompressFile(dist / "DATA.BIN", dist / "DATA.BI_", "DATA.BIN"), formats::kOk);
    formats::host::SplitOptions options;
    // 30000 bytes at 12000 a piece need three files: two full ones and a remainder.
    options.pieceSize = 12000;
    options.storedName = "DATA.BIN";
    ASSERT_EQ(formats::host::SplitFile(dist / "DATA.BIN", dist / "DATA.DA0", options, nullptr), formats::kOk);
  }

  // The host folders behind E: and R:, for looking at the drives directly.
  std::filesystem::path ramdisk() const { return prefix.root() / "ramdisk"; }
  std::filesystem::path protectedDrive() const { return prefix.root() / "protected"; }

  platform::dos::testing::TempPrefix prefix;
  std::filesystem::path dist;
  Bytes data = test::MixedData(30000, 7);
};

// Finds the continuation pieces beside the first one.
class BesideFinder final : public formats::PieceFinder {
 public:
  explicit BesideFinder(std::string first) : first_(std::move(first)) {}
  // Names the piece without checking that it exists, and reports success for whatever number is
  // asked; a missing piece is left for the join to discover when it opens the name.
  bool Find(int number, std::string& sought) override {
    sought = formats::PieceFileName(first_, number);
    return true;
  }

 private:
  std::string first_;
};

// Joins the split file on the current machine, so one must be installed before the call. The name
// is appended to destDir as it stands, so destDir has to end in a backslash: "E:\" and "DATA.BIN"
// give "E:\DATA.BIN".
formats::JoinOutcome Join(const std::string& destDir) {
  formats::DosFilePort files(*platform::dos::CurrentMachine());
  BesideFinder finder("C:\\DIST\\DATA.DA0");
  return formats::JoinPieces(files, "C:\\DIST\\DATA.DA0",
                             [&](const std::string& name) { return destDir + name; }, finder);
}

// The folder is counted after each operation, so a leftover points to the one that made it.
TEST_F(DiskFaults, FullDiskLeavesNoPartialFile) {
  EXPECT_EQ(installer::CopyDiskFile("C:\\DIST\\DATA.BIN", "E:\\DATA.BIN"), 30);
  EXPECT_EQ(EntriesIn(ramdisk()), 0u);
  EXPECT_EQ(formats::ExpandFile("C:\\DIST\\DATA.BI_", "E:\\DATA.BIN"), formats::kAccessDenied);
  EXPECT_EQ(EntriesIn(ramdisk()), 0u);
  EXPECT_NE(Join("E:\\").code, formats::kOk);
  EXPECT_EQ(EntriesIn(ramdisk()), 0u);
  // Drives count from A: as 1, so 5 is E:. The full 4096 bytes show that the failed writes gave
  // their space back.
  EXPECT_EQ(installer::BytesFreeOnDrive(5), 4096);
}

// With a file already under the target name, an operation that emptied the target before the new
// contents were complete would lose "old".
TEST_F(DiskFaults, FullDiskKeepsTheFileThatWasThere) {
  prefix.Write("ramdisk/DATA.BIN", "old");
  EXPECT_EQ(installer::CopyDiskFile("C:\\DIST\\DATA.BIN", "E:\\DATA.BIN"), 30);
  EXPECT_EQ(formats::ExpandFile("C:\\DIST\\DATA.BI_", "E:\\DATA.BIN"), formats::kAccessDenied);
  EXPECT_NE(Join("E:\\").code, formats::kOk);
  EXPECT_EQ(ReadText(ramdisk() / "DATA.BIN"), "old");
  EXPECT_EQ(EntriesIn(ramdisk()), 1u);
}

TEST_F(DiskFaults, WriteProtectedDestinationGivesNineteen) {
  EXPECT_EQ(installer::CopyDiskFile("C:\\DIST\\DATA.BIN", "R:\\DATA.BIN"), platform::dos::kWriteProtected);
  EXPECT_EQ(formats::ExpandFile("C:\\DIST\\DATA.BI_", "R:\\DATA.BIN"), platform::dos::kWriteProtected);
  EXPECT_NE(Join("R:\\").code, formats::kOk);
  // A single short entry, so the save fails because of the protection and not for lack of room.
  installer::ScriptStore log;
  log.AddEntry("Files", "DATA.BIN", "C:\\APP\\DATA.BIN");
  EXPECT_EQ(log.Save("R:\\INSTALL.LOG", false), platform::dos::kWriteProtected);
  EXPECT_EQ(EntriesIn(protectedDrive()), 0u);
}

TEST_F(DiskFaults, InstallLogOnAFullDiskKeepsTheOldLog) {
  prefix.Write("ramdisk/INSTALL.LOG", "[Files]\r\nOLD=1\r\n");
  installer::ScriptStore log;
  // The values alone come to 200 * 40 = 8000 bytes, well over the 4096 free on E:.
  for (int i = 0; i < 200; ++i) log.AddEntry("Files", "FILE" + std::to_string(i), std::string(40, 'x'));
  EXPECT_NE(log.Save("E:\\INSTALL.LOG", false), 0);
  EXPECT_EQ(ReadText(ramdisk() / "INSTALL.LOG"), "[Files]\r\nOLD=1\r\n");
  EXPECT_EQ(EntriesIn(ramdisk()), 1u);
}

// A source that stops answering part way, as a diskette taken out or a network file gone.
class VanishingFiles final : public formats::FilePort {
 public:
  // Keeps a reference to the inner port, which must outlive this object. The count is the number
  // of bytes the chosen file yields before it fails.
  VanishingFiles(formats::FilePort& inner, std::string vanishing, std::size_t after)
      : inner_(inner), vanishing_(std::move(vanishing)), after_(after) {}
  bool SameFile(const std::string& a, const std::string& b) override { return inner_.SameFile(a, b); }
  // Only a file that opened and whose path is spelled exactly like the chosen one is wrapped; a
  // failed open passes through with the inner port's error.
  std::unique_ptr<formats::InputFile> OpenRead(const std::string& path, formats::ResultCode& error) override {
    auto file = inner_.OpenRead(path, error);
    if (file && path == vanishing_) return std::make_unique<Vanishing>(std::move(file), after_);
    return file;
  }
  std::unique_ptr<formats::OutputFile> CreateReplacing(const std::string& path,
                                                       formats::ResultCode& error) override {
    return inner_.CreateReplacing(path, error);
  }

 private:
  class Vanishing final : public formats::InputFile {
   public:
    Vanishing(std::unique_ptr<formats::InputFile> inner, std::size_t left) : inner_(std::move(inner)), left_(left) {}
    // Caps each read at what is left, so the fault falls on an exact byte. With 5000 left,
    // requests of 4096 return 4096, then 904, then -1. A file of exactly that length fails where
    // it would otherwise report its end.
    std::ptrdiff_t Read(std::uint8_t* buffer, std::size_t count) override {
      if (left_ == 0) return -1;
      std::ptrdiff_t n = inner_->Read(buffer, std::min(count, left_));
      if (n > 0) left_ -= static_cast<std::size_t>(n);
      return n;
    }
    formats::FileStamp Stamp() override { return inner_->Stamp(); }
    // Turns to a read error as soon as the allowance is used up, even before a read has returned
    // -1.
    formats::ResultCode error() const override { return left_ == 0 ? formats::kReadError : inner_->error(); }

   private:
    std::unique_ptr<formats::InputFile> inner_;
    std::size_t left_;
  };

  formats::FilePort& inner_;
  std::string vanishing_;
  std::size_t after_;
};

TEST_F(DiskFaults, SourceGoneMidCopyLeavesNoPartialFile) {
  std::filesystem::create_directories(prefix.c() / "APP");
  formats::DosFilePort dosFiles(prefix.machine());

  VanishingFiles compressed(dosFiles, "C:\\DIST\\DATA.BI_", 5000);
  EXPECT_EQ(formats::ExpandFile(compressed, "C:\\DIST\\DATA.BI_", "C:\\APP\\DATA.BIN"), formats::kReadError);
  EXPECT_EQ(EntriesIn(prefix.c() / "APP"), 0u);

  // The first piece reads whole and the second stops after 100 bytes, so the fault comes in a
  // continuation piece.
  VanishingFiles pieces(dosFiles, "C:\\DIST\\DATA.DA1", 100);
  BesideFinder finder("C:\\DIST\\DATA.DA0");
  formats::JoinOutcome outcome = formats::JoinPieces(
      pieces, "C:\\DIST\\DATA.DA0", [](const std::string& name) { return "C:\\APP\\" + name; }, finder);
  EXPECT_EQ(outcome.code, formats::kReadError);
  EXPECT_EQ(EntriesIn(prefix.c() / "APP"), 0u);
}

// A diskette that stops answering part way through a file (H: fails every read past byte 5000).
TEST(DamagedSource, CopyDiskFileKeepsNoPartOfAFileThatCannotBeReadWhole) {
  platform::dos::testing::TempPrefix prefix("[H]\npath=damaged\ntype=floppy1440\nreadfault=5000\n");
  std::filesystem::create_directories(prefix.root() / "damaged");
  std::filesystem::create_directories(prefix.c() / "APP");
  test::WriteBytes(prefix.root() / "damaged" / "DATA.BIN", test::MixedData(30000, 3));
  test::WriteBytes(prefix.c() / "APP" / "KEPT.BIN", test::MixedData(100, 4));

  // The 30000-byte file runs past the fault at 5000. The first copy has no earlier target and the
  // second would replace one, so together they cover both removal and preservation.
  EXPECT_EQ(installer::CopyDiskFile("H:\\DATA.BIN", "C:\\APP\\DATA.BIN"), 29);
  EXPECT_EQ(installer::CopyDiskFile("H:\\DATA.BIN", "C:\\APP\\KEPT.BIN"), 29);
  EXPECT_EQ(EntriesIn(prefix.c() / "APP"), 1u);
  // The expected bytes are generated again from the same arguments, which relies on MixedData
  // being repeatable.
  EXPECT_EQ(test::ReadBytes(prefix.c() / "APP" / "KEPT.BIN"), test::MixedData(100, 4));

  // A file that ends before the damage copies as usual.
  test::WriteBytes(prefix.root() / "damaged" / "SMALL.BIN", test::MixedData(4000, 5));
  EXPECT_EQ(installer::CopyDiskFile("H:\\SMALL.BIN", "C:\\APP\\SMALL.BIN"), 0);
  EXPECT_EQ(test::ReadBytes(prefix.c() / "APP" / "SMALL.BIN"), test::MixedData(4000, 5));
}

TEST_F(DiskFaults, SourceRemovedBeforeTheCopyGivesTwo) {
  std::filesystem::remove(dist / "DATA.BIN");
  EXPECT_EQ(installer::CopyDiskFile("C:\\DIST\\DATA.BIN", "C:\\DATA.BIN"), 2);
  EXPECT_FALSE(std::filesystem::exists(prefix.c() / "DATA.BIN"));
}

TEST(SettingsFaults, FullDiskKeepsTheOldSettingsFile) {
  test_support::ScratchDir dir;
  const std::string programDirectory = dir.path().string() + "/";
  calculator::session::Settings settings;
  calculator::session::PutDefaults(settings, programDirectory);
  ASSERT_EQ(calculator::session::WriteSettings(settings, programDirectory), 0);
  const std::string before = ReadText(calculator::session::SettingsFilePath(programDirectory));
  // Makes the new settings differ from the saved ones, so an unchanged file proves that it was not
  // rewritten.
  settings.MacroKeys[0] = std::string(30, '9');
  {
    // The inner block ends the limit object's life before the file is read back and compared.
    test::FileSizeLimit limit(100);
    EXPECT_NE(calculator::session::WriteSettings(settings, programDirectory), 0);
  }
  EXPECT_EQ(ReadText(calculator::session::SettingsFilePath(programDirectory)), before);
  EXPECT_EQ(dir.Names().size(), 1u);
}

TEST(ListingFaults, FullDiskKeepsTheOldListing) {
  test_support::ScratchDir dir;
  const std::string path = calculator::ListingFilePath(dir.path().string() + "/", 1);
  ASSERT_EQ(calculator::WriteListingFile(path, "old", {{"=", "5", 0}}), 0);
  const std::string before = ReadText(path);
  // 200 amounts of 12 characters are 2400 bytes by themselves, so the listing cannot fit in the
  // 500 allowed below.
  std::vector<calculator::TallyLine> lines(200, calculator::TallyLine{"+", "123456789.25", 0});
  {
    test::FileSizeLimit limit(500);
    EXPECT_NE(calculator::WriteListingFile(path, "new", lines), 0);
  }
  EXPECT_EQ(ReadText(path), before);
  EXPECT_EQ(dir.Names().size(), 1u);
}

}  // namespace
