/*
 * Tests the bitmap decoder with files built in memory, so that the expected pixels and colours
 * follow from a formula. MakeBitmap writes a sound file, and tests then overwrite header fields or
 * cut the bytes short to reach one refusal or tolerance at a time. Further tests cover sparse
 * files that promise huge pictures, row strides, reading from disk and the tiling of an area.
 */
#include "calculator/shell/bitmap_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>
#include <string>
#include <vector>

#include "tests/support/kept_fuzz_input.h"
#include "tests/support/scratch_dir.h"

namespace calculator::shell {
namespace {

// Stores v with its low byte first, the byte order of the bitmap format, so 40 becomes the bytes
// 40, 0, 0, 0. The four bytes must already exist in s, as nothing here extends it.
void PutU32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void PutU16(std::string& s, std::size_t at, std::uint16_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}

// A bitmap file whose pixel at (x, y), counted from the top, has palette index
// (x + 2 * y) mod 2^bits, and whose palette entry i is (i, 255 - i, 7).
std::string MakeBitmap(int width, int height, int bits) {
  const std::size_t colours = std::size_t{1} << bits;
  const std::uint32_t stride = BitmapStride(width, bits);
  // The headers take 54 bytes, then come four bytes for each colour, then the rows. At 8 bits the
  // table is 1024 bytes long and the rows start at 1078. Fields not set below, such as the
  // compression at 30, stay 0.
  std::string s(54 + 4 * colours + stride * height, '\0');
  s[0] = 'B';
  s[1] = 'M';
  PutU32(s, 2, static_cast<std::uint32_t>(s.size()));
  PutU32(s, 10, static_cast<std::uint32_t>(54 + 4 * colours));
  PutU32(s, 14, 40);
  PutU32(s, 18, width);
  PutU32(s, 22, height);
  PutU16(s, 26, 1);
  PutU16(s, 28, bits);
  for (std::size_t i = 0; i < colours; ++i) {
    s[54 + 4 * i] = 7;                                        // blue
    s[54 + 4 * i + 1] = static_cast<char>(255 - i);           // green
    s[54 + 4 * i + 2] = static_cast<char>(i);                 // red
  }
  const std::size_t rows = 54 + 4 * colours;
  for (int y = 0; y < height; ++y) {
    // Rows are stored from the bottom up, so in a picture of height 5 the top row, y = 0, comes
    // fifth in the file.
    const std::size_t row = rows + static_cast<std::size_t>(height - 1 - y) * stride;
    for (int x = 0; x < width; ++x) {
      const unsigned index = static_cast<unsigned>(x + 2 * y) % colours;
      const int perByte = 8 / bits;
      // The leftmost pixel takes the highest bits of its byte. At 4 bits x = 0 shifts by 4 and x =
      // 1 by 0; at 1 bit x = 0 shifts by 7.
      const int shift = 8 - bits * (x % perByte + 1);
      // Pixels that share a byte are joined by OR, which relies on the zero fill. The cast keeps a
      // byte of 128 or more from being sign-extended.
      s[row + x / perByte] = static_cast<char>(static_cast<unsigned char>(s[row + x / perByte]) | (index << shift));
    }
  }
  return s;
}

TEST(BitmapFile, ReadsOneFourAndEightBits) {
  for (int bits : {1, 4, 8}) {
    // The sizes try a single pixel, a width that needs padding, one of exactly 32 pixels and one
    // just beyond it.
    for (auto [w, h] : {std::pair{1, 1}, std::pair{13, 5}, std::pair{32, 32}, std::pair{33, 3}}) {
      BitmapReadResult r = DecodeBitmap(MakeBitmap(w, h, bits));
      ASSERT_EQ(r.status, BitmapStatus::Ok) << bits << " bits " << w << "x" << h;
      EXPECT_EQ(r.bitmap.width, w);
      EXPECT_EQ(r.bitmap.height, h);
      ASSERT_EQ(r.bitmap.palette.size(), std::size_t{1} << bits);
      // Entry 1 exists at each depth, even among the two colours of a 1-bit picture.
      EXPECT_EQ(r.bitmap.palette[1], (platform::Color{1, 254, 7}));
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          ASSERT_EQ(r.bitmap.indices[y * w + x], (x + 2 * y) % (1 << bits)) << bits << " bits at " << x << "," << y;
    }
  }
}

TEST(BitmapFile, RefusalsAndTheirMessages) {
  struct Case {
    const char* what;
    std::string bytes;
    BitmapStatus status;
  };
  // Each altered file spoils one field: offset 14 is the size of the info header, 18 the width, 22
  // the height, 28 the bits per pixel and 30 the compression.
  std::string core12 = MakeBitmap(4, 4, 8);
  PutU32(core12, 14, 12);
  std::string bits24 = MakeBitmap(4, 4, 8);
  PutU16(bits24, 28, 24);
  std::string bits16 = MakeBitmap(4, 4, 8);
  PutU16(bits16, 28, 16);
  std::string zeroWide = MakeBitmap(4, 4, 8);
  PutU32(zeroWide, 18, 0);
  std::string zeroHigh = MakeBitmap(4, 4, 8);
  PutU32(zeroHigh, 22, 0x10000);  // only the low 16 bits count
  std::string tooWide = MakeBitmap(4, 4, 8);
  PutU32(tooWide, 18, 16385);
  std::string topDown = MakeBitmap(4, 4, 8);
  PutU32(topDown, 22, static_cast<std::uint32_t>(-4));
  std::string compressed = MakeBitmap(4, 4, 8);
  PutU32(compressed, 30, 2);  // the run-length form of 4-bit pixels
  const Case cases[] = {
      {"core header", core12, BitmapStatus::NotValid},
      {"24 bits", bits24, BitmapStatus::CannotCreate},
      {"16 bits", bits16, BitmapStatus::CannotCreate},
      {"width 0", zeroWide, BitmapStatus::CannotCreate},
      {"height 0 in the low word", zeroHigh, BitmapStatus::CannotCreate},
      {"wider than 16384", tooWide, BitmapStatus::CannotCreate},
      {"top-down rows", topDown, BitmapStatus::CannotCreate},
      {"packed for another depth", compressed, BitmapStatus::CannotCreate},
      {"empty file", "", BitmapStatus::CannotCreate},
      {"cut in the header", MakeBitmap(4, 4, 8).substr(0, 40), BitmapStatus::CannotCreate},
      {"cut in the colour table", MakeBitmap(4, 4, 8).substr(0, 54 + 100), BitmapStatus::CannotCreate},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeBitmap(c.bytes).status, c.status) << c.what;
  EXPECT_EQ(BitmapStatusMessage(BitmapStatus::NotValid), "Not a valid Windows bitmap file");
  EXPECT_EQ(BitmapStatusMessage(BitmapStatus::CannotCreate), "Unable to create Windows bitmap from file");
  EXPECT_EQ(BitmapStatusMessage(BitmapStatus::CannotOpen), "Cannot open bitmap file");
}

TEST(BitmapFile, TruncatedRowsLoadWhatIsThereAndLeaveColourZero) {
  // At 8 bits a width of 8 gives rows of 8 bytes without padding, so the cut leaves 8 * 2 + 4 = 20
  // pixels.
  const int w = 8, h = 6;
  std::string full = MakeBitmap(w, h, 8);
  // Keep the bottom two rows of the picture (the first two in the file) and half of the third.
  std::string cut = full.substr(0, 54 + 1024 + 8 * 2 + 4);
  BitmapReadResult r = DecodeBitmap(cut);
  ASSERT_EQ(r.status, BitmapStatus::Ok);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Rows 5 and 4 are whole and row 3 holds x from 0 to 3. Pixel (2, 3) is therefore 2 + 6 = 8,
      // and pixel (5, 3) is 0.
      const bool present = y >= h - 2 || (y == h - 3 && x < 4);
      EXPECT_EQ(r.bitmap.indices[y * w + x], present ? (x + 2 * y) % 256 : 0) << x << "," << y;
    }
  // The table alone, no rows at all.
  EXPECT_EQ(DecodeBitmap(full.substr(0, 54 + 1024)).status, BitmapStatus::Ok);
}

TEST(BitmapFile, LargestAllowedSideIsRead) {
  std::string tall = MakeBitmap(1, 1, 1);
  // Only the height is raised, so the file still holds a single row. Both the size and the missing
  // rows have to be accepted.
  PutU32(tall, 22, 16384);
  BitmapReadResult r = DecodeBitmap(tall);
  ASSERT_EQ(r.status, BitmapStatus::Ok);
  EXPECT_EQ(r.bitmap.height, 16384);
}

TEST(BitmapFile, HeaderAskingForTooManyPixelsIsRefusedWithoutAllocating) {
  std::string huge = MakeBitmap(1, 1, 1);
  // Each side is allowed on its own, so the refusal comes from the two together: 16384 * 16384 is
  // 268435456 pixels.
  PutU32(huge, 18, 16384);
  PutU32(huge, 22, 16384);
  EXPECT_EQ(DecodeBitmap(huge).status, BitmapStatus::CannotCreate);
}

TEST(BitmapFile, HugePictureWithAFewBytesOfRowsLoadsQuickly) {
  // A header that promises 16384 x 4096 pixels, followed by a single byte of rows.
  std::string s = MakeBitmap(2, 1, 4).substr(0, 54 + 64 + 1);
  PutU32(s, 18, 16384);
  PutU32(s, 22, 4096);
  s[54 + 64] = static_cast<char>(0x35);
  BitmapReadResult r = DecodeBitmap(s);
  ASSERT_EQ(r.status, BitmapStatus::Ok);
  // The first row in the file is the bottom one, so its single byte lands at y = 4095. At 4 bits
  // 0x35 gives index 3 and then 5, and the pixels after them stay 0.
  const std::size_t bottom = static_cast<std::size_t>(4095) * 16384;
  EXPECT_EQ(r.bitmap.indices[bottom], 3);
  EXPECT_EQ(r.bitmap.indices[bottom + 1], 5);
  EXPECT_EQ(r.bitmap.indices[bottom + 2], 0);
  EXPECT_EQ(r.bitmap.indices[0], 0);
}

// The input that made the decoder unpack zeros for every row the file does not hold: 16384 x
// 16384 pixels promised, a few bytes of rows given.
TEST(BitmapFile, KeptFuzzInputWithHugeSparseRowsIsRefused) {
  const std::string input = test_support::KeptFuzzInput("fuzz_bitmap", "regression-huge-sparse");
  EXPECT_EQ(DecodeBitmap(input).status, BitmapStatus::CannotCreate);
}

TEST(BitmapFile, WideRowsDoNotWrapTheStride) {
  // 8192 pixels of 8 bits make 65536 bits, one more than the largest 16-bit number, so a 16-bit
  // product would wrap to 0.
  EXPECT_EQ(BitmapStride(8192, 8), 8192u);
  EXPECT_EQ(BitmapStride(16384, 8), 16384u);
  // 33 bits need 5 bytes, which padding to a multiple of 4 turns into 8.
  EXPECT_EQ(BitmapStride(33, 1), 8u);
  EXPECT_EQ(BitmapStride(3, 4), 4u);
  std::string wide = MakeBitmap(8192, 2, 8);
  BitmapReadResult r = DecodeBitmap(wide);
  ASSERT_EQ(r.status, BitmapStatus::Ok);
  EXPECT_EQ(r.bitmap.indices[8191], (8191) % 256);
  EXPECT_EQ(r.bitmap.indices[8192 + 5], (5 + 2) % 256);
}

TEST(BitmapFile, ReadsFromDiskAndReportsMissingFile) {
  EXPECT_EQ(ReadBitmapFile("/nonexistent/dir/x.bmp").status, BitmapStatus::CannotOpen);
  const test_support::ScratchDir scratch("tabulon-bmp-");
  const std::string name = (scratch / "picture.bmp").string();
  for (int bits : {1, 4, 8}) {
    std::string bytes = MakeBitmap(40, 20, bits);
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // it is read. Opening it also empties the file, so one depth leaves nothing behind for the
    // next.
    std::ofstream(name, std::ios::binary) << bytes << std::string(50000, 'x');  // trailing bytes are ignored
    BitmapReadResult fromDisk = ReadBitmapFile(name);
    ASSERT_EQ(fromDisk.status, BitmapStatus::Ok);
    EXPECT_EQ(fromDisk.bitmap.indices, DecodeBitmap(bytes).bitmap.indices);
  }
  std::string bits24 = MakeBitmap(4, 4, 8);
  PutU16(bits24, 28, 24);
  std::ofstream(name, std::ios::binary | std::ios::trunc) << bits24;
  EXPECT_EQ(ReadBitmapFile(name).status, BitmapStatus::CannotCreate);
  // A file that opens but ends after its signature is reported as CannotCreate; CannotOpen is the
  // answer for the missing file above.
  std::ofstream(name, std::ios::binary | std::ios::trunc) << "BM";
  EXPECT_EQ(ReadBitmapFile(name).status, BitmapStatus::CannotCreate);
}

TEST(TileOrigins, CoverTheClientAreaFromTheTopLeft) {
  std::vector<TileOrigin> tiles = TileOrigins(640, 230, 32, 32);
  // 640 / 32 is exactly 20, yet a column starting at 640 is included, which makes 21. 230 / 32
  // leaves a remainder, so there are 8 rows, the last at 224.
  EXPECT_EQ(tiles.size(), 21u * 8u);
  EXPECT_EQ(tiles.front(), (TileOrigin{0, 0}));
  EXPECT_EQ(tiles.back(), (TileOrigin{640, 224}));
  // A tile without width gives no origins; steps of 0 would never reach the far edge.
  EXPECT_TRUE(TileOrigins(640, 230, 0, 32).empty());
}

}  // namespace
}  // namespace calculator::shell
