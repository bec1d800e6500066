#include "installer/support/formats/file_info.h"

#include <gtest/gtest.h>

#include "installer/support/formats/compressed_file.h"
#include "installer/support/formats/split_file.h"
#include "installer/support/formats/tests/temp_dir.h"

namespace varnholt::formats {
namespace {

using test::Bytes;
using test::TextBytes;

TEST(FileInfoText, TwoLinesWithDefaultIntlSettings) {
  FileInfo info;
  info.name = "TABULON.EXE";
  info.size = 123456;
  info.attributes = 0x21;
  info.date_time = ((13u << 9 | 3u << 5 | 9u) << 16) | (14u << 11 | 5u << 5 | 7u / 2);
  EXPECT_EQ(FileInfoText("C:\\TABULON\\", info, IntlSettings()),
            "c:\\tabulon\\tabulon.exe\r123456 Bytes, 03-09-93, 2:05:06 PM, --RA");
  info.attributes = 0x06;
  IntlSettings intl;
  intl.i_time = 1;
  intl.i_tlzero = 1;
  intl.s_short_date = "dd.MM.yyyy";
  EXPECT_EQ(FileInfoText("C:\\A\\VERY\\LONG\\DIRECTORY\\NAME\\BEYOND\\", info, intl),
            "c:\\...\\name\\beyond\\tabulon.exe\r123456 Bytes, 09.03.1993, 14:05:06, HS--");
}

TEST(FormatDateAndTime, FollowTheIntlPictures) {
  IntlSettings intl;
  EXPECT_EQ(FormatTime(intl, 0, 30, 0, false), "12:30 AM");
  EXPECT_EQ(FormatTime(intl, 12, 0, 0, false), "12:00 PM");
  EXPECT_EQ(FormatTime(intl, 13, 15, 0, false), "1:15 PM");
  intl.i_time = 1;
  intl.i_tlzero = 1;
  EXPECT_EQ(FormatTime(intl, 9, 5, 7, true), "09:05:07");
  EXPECT_EQ(FormatDate(intl, 2005, 3, 3), "03-03-05");
  intl.s_short_date = "M/d/yy";
  EXPECT_EQ(FormatDate(intl, 1993, 3, 3), "3/3/93");
  intl.s_short_date = "MM/yy";
  EXPECT_EQ(FormatDate(intl, 1993, 3, 3), "03/93");
}

TEST(ShortenPath, KeepsTheHeadAndTheLongestTailThatFits) {
  EXPECT_EQ(ShortenPath("C:\\SHORT\\", 36), "C:\\SHORT");
  EXPECT_EQ(ShortenPath("C:\\", 36), "C:\\");
  EXPECT_EQ(ShortenPath("C:\\ONE\\TWO\\THREE\\FOUR\\FIVE\\SIX\\SEVEN.TXT", 36),
            "C:\\...\\THREE\\FOUR\\FIVE\\SIX\\SEVEN.TXT");
  EXPECT_EQ(ShortenPath("C:\\DIR\\AVERYLONGNAMETHATCANNOTFITATALL.TXT", 36), "");
}

TEST(GetFileInfo, StoredNamesAndSizesReplaceTheDirectorys) {
  test::TempDir dir;
  test::WriteBytes(dir / "plain.bin", Bytes(10, 1));
  test::WriteBytes(dir / "packed.bi_", Bytes(5000, 2));
  ASSERT_EQ(host::CompressFile(dir / "packed.bi_", dir / "P.BI_", "PACKED.BIN"), kOk);
  host::SplitOptions options;
  options.piece_size = 100;
  options.stored_name = "PACKED.BI_";
  ASSERT_EQ(host::SplitFile(dir / "P.BI_", dir / "P.BI0", options, nullptr), kOk);
  // A first piece cut inside its size field keeps the name it could read and its own size.
  test::WriteBytes(dir / "CUT.BI0",
                   TextBytes(std::string("ZANSPLIT\x00\x02\x05SHORT\0\0\0\0\0\0\0\x01\x02", 25)));

  struct Case {
    const char* file;
    const char* name;
    std::uint32_t size;
  };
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
}  // namespace varnholt::formats
