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
      {"compressed", compressed, DecodeStatus::NotPalette, DecodeStatus::Ok},
      {"24 bits", deep, DecodeStatus::NotPalette, DecodeStatus::NotPalette},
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

// A palette picture whose rows are the given run-length stream; colour k of the table is grey k.
std::string PackedBitmap(std::uint32_t width, std::uint32_t height, std::uint16_t bits, std::uint32_t compression,
                         const std::vector<std::uint8_t>& stream) {
  const std::size_t colours = std::size_t{1} << bits;
  std::string s(54 + 4 * colours, '\0');
  platform::files::PutLe32(s, 14, 40);
  platform::files::PutLe32(s, 18, width);
  platform::files::PutLe32(s, 22, height);
  platform::files::PutLe16(s, 26, 1);
  platform::files::PutLe16(s, 28, bits);
  platform::files::PutLe32(s, 30, compression);
  for (std::size_t k = 0; k < colours; ++k) s[54 + 4 * k] = s[55 + 4 * k] = s[56 + 4 * k] = static_cast<char>(k);
  s.append(stream.begin(), stream.end());
  return s;
}

// Streams written by hand, record by record, so the decoder is not checked against an encoder
// that shares its reading of the format. Indices are listed top row first.
TEST(BitmapDecoder, RunLengthPackedRows) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::uint8_t> indices;
  };
  const Case cases[] = {
      {"8 bits: runs, a padded literal, a move, a run past the edge",
       PackedBitmap(4, 3, 8, 1,
                    {
                        0x03, 0x05, 0x01, 0x07, 0x00, 0x00,  // bottom row: three 5s, a 7; end of row
                        0x00, 0x03, 0x01, 0x02, 0x03, 0x00,  // literal 1 2 3, padded to a word
                        0x00, 0x00,                          // end of row
                        0x00, 0x02, 0x02, 0x00,              // move two pixels right
                        0x05, 0x09,                          // five 9s: two fit, three are dropped
                        0x00, 0x01,                          // end of picture
                    }),
       {0, 0, 9, 9, 1, 2, 3, 0, 5, 5, 5, 7}},
      {"4 bits: a run of two alternating halves, a literal of three halves",
       PackedBitmap(5, 2, 4, 2,
                    {
                        0x05, 0x12, 0x00, 0x00,  // bottom row 1 2 1 2 1; end of row
                        0x00, 0x03, 0xAB, 0xC0,  // literal A B C (two bytes, a whole word)
                        0x02, 0xF0,              // run F 0
                        0x00, 0x01,
                    }),
       {10, 11, 12, 15, 0, 1, 2, 1, 2, 1}},
      {"a move up skips a row; a stream without an end stops at its last byte",
       PackedBitmap(2, 3, 8, 1, {0x00, 0x02, 0x00, 0x02, 0x02, 0x04}), {4, 4, 0, 0, 0, 0}},
      {"a literal cut short keeps the pixels it holds",
       PackedBitmap(4, 1, 8, 1, {0x00, 0x04, 0x06, 0x07}), {6, 7, 0, 0}},
      {"a move past the top ends the picture",
       PackedBitmap(2, 1, 8, 1, {0x00, 0x02, 0x00, 0x05, 0x02, 0x03}), {0, 0}},
  };
  for (const Case& c : cases) {
    for (const HeaderRules& rules : {kMasked, kSigned}) {
      const DecodeResult decoded = DecodeBitmap(c.file, rules);
      ASSERT_EQ(decoded.status, DecodeStatus::Ok) << c.what;
      EXPECT_EQ(decoded.bitmap.indices, c.indices) << c.what;
    }
  }
  // Packed rows may take more room than plain ones; the reader reads them all.
  test_support::ScratchDir scratch{"varnholt-packed-"};
  std::ofstream(scratch.path() / "packed.bmp", std::ios::binary) << cases[0].file;
  const FileReadResult read = ReadBitmapFile(scratch.path() / "packed.bmp", kMasked);
  ASSERT_EQ(read.decoded.status, DecodeStatus::Ok);
  EXPECT_EQ(read.decoded.bitmap.indices, cases[0].indices);
  // The run-length form of the other depth is no form the calculator knows.
  EXPECT_EQ(DecodeBitmap(PackedBitmap(4, 1, 4, 1, {0x04, 0x11}), kMasked).status, DecodeStatus::NotPalette);
  EXPECT_EQ(DecodeBitmap(PackedBitmap(4, 1, 8, 2, {0x04, 0x11}), kMasked).status, DecodeStatus::NotPalette);
}

}  // namespace
}  // namespace platform::bitmap
