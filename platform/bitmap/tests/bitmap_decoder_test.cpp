#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/bitmap/bitmap_decoder.h"
#include "platform/bitmap/bitmap_reader.h"
#include "platform/files/little_endian.h"
#include "tests/support/scratch_dir.h"

namespace platform::bitmap {
namespace {

namespace fs = std::filesystem;

constexpr HeaderRules kMasked{SizeFields::Low16Bits, 16384, true};
constexpr HeaderRules kSigned{SizeFields::Signed32Bits, 32768, false};

// A 1-bit picture of width x height whose rows are all 0xFF bytes (every pixel index 1).
std::string OneBitBitmap(std::uint32_t width, std::uint32_t height, std::uint32_t rowsHeld) {
  std::string s(54 + 8, '\0');
  platform::files::PutLe32(s, 14, 40);
  platform::files::PutLe32(s, 18, width);
  platform::files::PutLe32(s, 22, height);
  platform::files::PutLe16(s, 26, 1);
  platform::files::PutLe16(s, 28, 1);
  s[54 + 4] = s[54 + 5] = s[54 + 6] = static_cast<char>(0xFF);  // colour 1 is white
  s += std::string(static_cast<std::size_t>(BitmapStride(width & 0xFFFF, 1)) * rowsHeld, static_cast<char>(0xFF));
  return s;
}

TEST(BitmapDecoder, RowsArePaddedToWholeWords) {
  EXPECT_EQ(BitmapStride(8, 1), 4u);
  EXPECT_EQ(BitmapStride(33, 8), 36u);
}

// The two header rules differ only in the size fields, the largest side and compression.
TEST(BitmapDecoder, HeaderRulesDecideSizesAndCompression) {
  struct Case {
    const char* what;
    std::string file;
    DecodeStatus masked;
    DecodeStatus signedSizes;
  };
  std::string compressed = OneBitBitmap(3, 2, 2);
  platform::files::PutLe32(compressed, 30, 1);
  std::string deep = OneBitBitmap(3, 2, 2);
  platform::files::PutLe16(deep, 28, 24);
  std::string coreHeader = OneBitBitmap(3, 2, 2);
  platform::files::PutLe32(coreHeader, 14, 12);
  const Case cases[] = {
      {"plain", OneBitBitmap(3, 2, 2), DecodeStatus::Ok, DecodeStatus::Ok},
      {"width over 16 bits", OneBitBitmap(0x10003, 2, 2), DecodeStatus::Ok, DecodeStatus::Refused},
      {"height over the masked side", OneBitBitmap(1, 20000, 0), DecodeStatus::Refused, DecodeStatus::Ok},
      {"height over the signed side", OneBitBitmap(1, 32769, 0), DecodeStatus::Refused, DecodeStatus::Refused},
      {"top-down height", OneBitBitmap(3, static_cast<std::uint32_t>(-2), 0), DecodeStatus::Refused,
       DecodeStatus::Refused},
      {"too many pixels", OneBitBitmap(8193, 8192, 0), DecodeStatus::Refused, DecodeStatus::Refused},
      {"compressed", compressed, DecodeStatus::Refused, DecodeStatus::Ok},
      {"24 bits", deep, DecodeStatus::Refused, DecodeStatus::Refused},
      {"short header form", coreHeader, DecodeStatus::NotInfoHeader, DecodeStatus::NotInfoHeader},
      {"no header size", "BM", DecodeStatus::TooShort, DecodeStatus::TooShort},
      {"no colour table", OneBitBitmap(3, 2, 0).substr(0, 58), DecodeStatus::Refused, DecodeStatus::Refused},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeBitmap(c.file, kMasked).status, c.masked) << c.what;
    EXPECT_EQ(DecodeBitmap(c.file, kSigned).status, c.signedSizes) << c.what;
  }
  const DecodeResult wide = DecodeBitmap(OneBitBitmap(0x10003, 2, 2), kMasked);
  EXPECT_EQ(wide.bitmap.width, 3);
}

class BitmapReaderTest : public ::testing::Test {
 protected:
  test_support::ScratchDir scratch_{"varnholt-bitmap-"};
  const fs::path& dir_ = scratch_.path();
};

// A FIFO (which would block a plain open) and a device are refused at once; a file reads as its
// bytes decode, whatever follows the rows, and rows the file lacks stay index 0.
TEST_F(BitmapReaderTest, ReadsRegularFilesOnlyAndNoMoreThanThePictureUses) {
  ASSERT_EQ(::mkfifo((dir_ / "fifo.bmp").c_str(), 0600), 0);
  EXPECT_EQ(ReadBitmapFile(dir_ / "fifo.bmp", kSigned).open, platform::files::OpenStatus::NotRegular);
  EXPECT_EQ(ReadBitmapFile("/dev/zero", kSigned).open, platform::files::OpenStatus::NotRegular);
  EXPECT_EQ(ReadBitmapFile(dir_ / "none.bmp", kSigned).open, platform::files::OpenStatus::Missing);

  const std::string picture = OneBitBitmap(5, 3, 3);
  std::ofstream(dir_ / "long.bmp", std::ios::binary) << picture << std::string(100000, 'x');
  const FileReadResult whole = ReadBitmapFile(dir_ / "long.bmp", kMasked);
  ASSERT_EQ(whole.open, platform::files::OpenStatus::Ok);
  ASSERT_EQ(whole.decoded.status, DecodeStatus::Ok);
  EXPECT_EQ(whole.decoded.bitmap.indices, DecodeBitmap(picture, kMasked).bitmap.indices);
  EXPECT_EQ(whole.decoded.bitmap.indices, std::vector<std::uint8_t>(15, 1));

  std::ofstream(dir_ / "short.bmp", std::ios::binary) << OneBitBitmap(5, 3, 1);
  const FileReadResult truncated = ReadBitmapFile(dir_ / "short.bmp", kSigned);
  ASSERT_EQ(truncated.decoded.status, DecodeStatus::Ok);
  const std::vector<std::uint8_t> bottomRowOnly = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1};
  EXPECT_EQ(truncated.decoded.bitmap.indices, bottomRowOnly);
}

}  // namespace
}  // namespace platform::bitmap
