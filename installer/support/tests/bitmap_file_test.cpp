#include "installer/support/bitmap_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos/tests/dos_test_prefix.h"
#include "tests/support/kept_fuzz_input.h"

namespace installer {
namespace {

std::vector<std::uint8_t> Bitmap(int headerSize, int bits, int width, int height) {
  std::vector<std::uint8_t> b(54, 0);
  auto put32 = [&b](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(10, 9999);  // offset field, never read
  put32(14, static_cast<std::uint32_t>(headerSize));
  put32(18, static_cast<std::uint32_t>(width));
  put32(22, static_cast<std::uint32_t>(height));
  b[26] = 1;
  b[28] = static_cast<std::uint8_t>(bits);
  if (bits <= 8) {
    for (int i = 0; i < (1 << bits); ++i) {
      std::uint8_t v = i == 0 ? 0 : 255;
      b.insert(b.end(), {v, v, v, 0});
    }
  }
  return b;
}

TEST(BitmapFile, HeaderChecks) {
  EXPECT_FALSE(DecodeBitmapFile(Bitmap(12, 1, 8, 2)));
  EXPECT_FALSE(DecodeBitmapFile(Bitmap(40, 24, 8, 2)));
  auto one = Bitmap(40, 1, 8, 2);
  one.insert(one.end(), {0x80, 0, 0, 0, 0x01, 0, 0, 0});  // bottom row then top row
  auto decoded = DecodeBitmapFile(one);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 8);
  EXPECT_EQ(decoded->pixels[7], 0xFFFFFFFFu);         // top row, last pixel
  EXPECT_EQ(decoded->pixels[8], 0xFFFFFFFFu);         // bottom row, first pixel
  EXPECT_EQ(decoded->pixels[0], 0xFF000000u);
}

TEST(BitmapFile, OnlyPaletteDepthsOfOneFourAndEightBitsLoad) {
  for (int bits : {2, 3, 5, 6, 7, 16, 24}) EXPECT_FALSE(DecodeBitmapFile(Bitmap(40, bits, 5, 2))) << bits;
  for (int bits : {1, 4, 8}) EXPECT_TRUE(DecodeBitmapFile(Bitmap(40, bits, 5, 2))) << bits;
}

// The input that shifted by a negative amount: an 82 x 48 picture of 6 bits per pixel.
TEST(BitmapFile, KeptFuzzInputOfSixBitsPerPixelIsRefused) {
  const std::string input = test_support::KeptFuzzInput("fuzz_bitmap", "regression-six-bit-depth");
  EXPECT_FALSE(DecodeBitmapFile(std::vector<std::uint8_t>(input.begin(), input.end())));
}

TEST(BitmapFile, HeaderAskingForTooManyPixelsIsRefused) {
  auto huge = Bitmap(40, 1, 8, 2);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) huge[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put32(18, 32768);
  put32(22, 32768);
  EXPECT_FALSE(DecodeBitmapFile(huge));
  put32(18, 8193);  // one column over the limit at 8192 x 8192
  put32(22, 8192);
  EXPECT_FALSE(DecodeBitmapFile(huge));
}

// The bitmap is read from the emulated disk like every other file: a damaged disk (H: fails every
// read from byte 200 on) loses the rows past the damage, which come out in colour 0, and a
// header it cannot read refuses the file.
TEST(BitmapFile, ReadThroughTheEmulatedDisk) {
  platform::dos::testing::TempPrefix prefix("[H]\npath=damaged\ntype=floppy1440\nreadfault=200\n");
  auto white = Bitmap(40, 1, 8, 64);  // 62 header bytes, then 64 rows of 4 bytes, bottom row first
  for (int row = 0; row < 64; ++row) white.insert(white.end(), {0xFF, 0, 0, 0});
  const std::string bytes(white.begin(), white.end());
  prefix.Write("damaged/BACK.BMP", bytes);
  prefix.Write("damaged/SHORT.BMP", bytes.substr(0, 40));
  prefix.Write("drive_c/BACK.BMP", bytes);

  const auto whole = ReadBitmapFile(prefix.machine(), "C:\\BACK.BMP");
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->pixels.front(), 0xFFFFFFFFu);

  const auto damaged = ReadBitmapFile(prefix.machine(), "H:\\BACK.BMP");
  ASSERT_TRUE(damaged);
  EXPECT_EQ(damaged->pixels.front(), 0xFF000000u);  // the top row lies past the damage
  EXPECT_EQ(damaged->pixels.back(), 0xFFFFFFFFu);   // the bottom row was read

  EXPECT_FALSE(ReadBitmapFile(prefix.machine(), "H:\\SHORT.BMP"));
  EXPECT_FALSE(ReadBitmapFile(prefix.machine(), "C:\\MISSING.BMP"));
}

}  // namespace
}  // namespace installer
