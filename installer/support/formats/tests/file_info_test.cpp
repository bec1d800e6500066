/*
 * Checks the two-line file description and the name and size it is built from. The first test
 * passes a filled FileInfo with ready-made date and time strings, so the exact text can be
 * compared; the others create real files and go through the host functions, where paths and local
 * time vary.
 */
#include "installer/support/formats/file_info.h"

#include <gtest/gtest.h>

#include "installer/support/formats/compressed_file.h"
#include "installer/support/formats/split_file.h"
#include "installer/support/formats/tests/file_helpers.h"

namespace installer::formats {
namespace {

using test::Bytes;
using test::TextBytes;

TEST(FileInfoText, TwoLinesSeparatedByACarriageReturn) {
  FileInfo info;
  info.name = "TABULON.EXE";
  info.size = 123456;
  // 0x21 is read-only (0x01) plus archive (0x20), shown as --RA; 0x06 below is hidden plus system,
  // shown as HS--.
  info.attributes = 0x21;
  EXPECT_EQ(FileInfoText("C:\\TABULON\\", info, "03-09-93", "2:05:06 PM"),
            "c:\\tabulon\\tabulon.exe\r123456 Bytes, 03-09-93, 2:05:06 PM, --RA");
  info.attributes = 0x06;
  // The full path has 48 characters, so middle directories give way to "...". The result has 30;
  // keeping "directory\" as well would make 40.
  EXPECT_EQ(FileInfoText("C:\\A\\VERY\\LONG\\DIRECTORY\\NAME\\BEYOND\\", info, "09.03.1993", "14:05:06"),
            "c:\\...\\name\\beyond\\tabulon.exe\r123456 Bytes, 09.03.1993, 14:05:06, HS--");
}

TEST(FileInfoText, HostFilesShowTheirDirectoryWithSlashes) {
  test_support::ScratchDir dir;
  test::WriteBytes(dir / "f.txt", Bytes(7, 1));
  test::SetMtime(dir / "f.txt", 733000000);  // 1993-03-25 or so, local time
  std::string text = host::FileInfoText(dir / "f.txt");
  std::string line1 = text.substr(0, text.find('\r'));
  std::string expected = (dir / "f.txt").string();
  // The cast to unsigned char matters because tolower is undefined for negative values other than
  // EOF.
  for (char& c : expected) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // A longer scratch path would be shortened, so the first line is compared only when the path
  // fits.
  if (expected.size() <= 36) {
    EXPECT_EQ(line1, expected);
  }
  EXPECT_NE(text.find("\r7 Bytes, "), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 6), ", ---A");
}

TEST(GetFileInfo, StoredNamesAndSizesReplaceTheDirectorys) {
  test_support::ScratchDir dir;
  test::WriteBytes(dir / "plain.bin", Bytes(10, 1));
  test::WriteBytes(dir / "packed.bi_", Bytes(5000, 2));
  // The stored name differs from the file name P.BI_, so PACKED.BIN can only come from the header.
  ASSERT_EQ(host::CompressFile(dir / "packed.bi_", dir / "P.BI_", "PACKED.BIN"), kOk);
  host::SplitOptions options;
  options.pieceSize = 100;
  options.storedName = "PACKED.BI_";
  ASSERT_EQ(host::SplitFile(dir / "P.BI_", dir / "P.BI0", options, nullptr), kOk);
  // A first piece cut inside its size field keeps the name it could read and its own size.
  test::WriteBytes(dir / "CUT.BI0",
                   TextBytes(std::string("ZANSPLIT\x00\x02\x05SHORT\0\0\0\0\0\0\0\x01\x02", 25)));

  struct Case {
    const char* file;
    const char* name;
    std::uint32_t size;
  };
  // P.BI0 wraps P.BI_, so its row proves that both layers are followed to the original 5000 bytes.
  const Case cases[] = {
      {"plain.bin", "plain.bin", 10},
      {"P.BI_", "PACKED.BIN", 5000},
      {"P.BI0", "PACKED.BIN", 5000},
      {"CUT.BI0", "SHORT", 25},
  };
  for (const Case& c : cases) {
    FileInfo info;
    ASSERT_TRUE(host::GetFileInfo(dir / c.file, info)) << c.file;
    EXPECT_EQ(info.name, c.name) << c.file;
    EXPECT_EQ(info.size, c.size) << c.file;
  }
  FileInfo info;
  EXPECT_FALSE(host::GetFileInfo(dir / "missing", info));
  EXPECT_EQ(host::FileInfoText(dir / "missing"), "");
}

}  // namespace
}  // namespace installer::formats
