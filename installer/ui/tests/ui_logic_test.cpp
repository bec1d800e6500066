/*
 * Checks the arithmetic behind the installer's windows and its bitmap decoder by passing fixed
 * inputs to free functions and comparing exact results. The bitmap tests share the Bitmap helper,
 * which builds headers and a palette but no pixels; a test then appends rows or overwrites header
 * fields before decoding. Where a returned list is indexed, its size is asserted first, so that a
 * wrong count ends the test instead of reading past the end.
 */
#include "installer/ui/ui_logic.h"

#include <gtest/gtest.h>

#include "installer/ui/bitmap_file.h"
#include "tests/support/kept_fuzz_input.h"

namespace installer::ui {
namespace {

TEST(MeterGeometry, HalfOfHundredAndOnePixels) {
  MeterRects r = MeterGeometry(101, 20, 50);
  EXPECT_EQ(r.filled, (Rect{1, 1, 50, 19}));
  // The unfilled part starts at 50, exactly where the filled part ends, so the two meet without a
  // gap or an overlap.
  EXPECT_EQ(r.unfilled, (Rect{50, 1, 101, 19}));
  EXPECT_EQ(r.text, "50%");
}

TEST(MeterGeometry, ClampsPosition) {
  MeterRects low = MeterGeometry(101, 20, -5);
  EXPECT_EQ(low.text, "0%");
  EXPECT_EQ(low.filled.right, 0);
  MeterRects high = MeterGeometry(101, 20, 250);
  EXPECT_EQ(high.text, "100%");
  EXPECT_EQ(high.filled.right, 100);
  EXPECT_EQ(MulDiv(99, 1, 2), 50);  // halves round away from zero
}

TEST(PlaceDialog, CentredAndKeptOnScreen) {
  // Without an owner the dialog is centred on the screen: (640 - 200) / 2 = 220 and (480 - 100) /
  // 2 = 190.
  EXPECT_EQ(PlaceDialog(nullptr, 200, 100, 640, 480), (Point{220, 190}));
  Rect owner{600, 400, 700, 500};
  // The owner's centre is (650, 450), which would put the corner at (550, 400); it is pulled back
  // to 640 - 200 = 440 and 480 - 100 = 380.
  EXPECT_EQ(PlaceDialog(&owner, 200, 100, 640, 480), (Point{440, 380}));
  Rect left{-300, -300, -100, -100};
  EXPECT_EQ(PlaceDialog(&left, 200, 100, 640, 480), (Point{0, 0}));
  // A dialog larger than the screen would centre at (-80, -60). Zero wins over the right and
  // bottom limits, so its top left corner stays visible.
  EXPECT_EQ(PlaceDialog(nullptr, 800, 600, 640, 480), (Point{0, 0}));
}

TEST(PathEntry, CharacterRules) {
  // Going through a std::string leaves out the literal's closing NUL, which a loop over the bare
  // literal would also test.
  for (char c : std::string("?*,/=+<>|\"[]")) EXPECT_EQ(ClassifyPathChar(c), EntryChar::DropWithBeep) << c;
  for (char c : std::string("\t\n\r\x1b ")) EXPECT_EQ(ClassifyPathChar(c), EntryChar::DropSilently);
  for (char c : std::string("aZ09:\\._-~")) EXPECT_EQ(ClassifyPathChar(c), EntryChar::Accept) << c;
}

TEST(BrowserList, RootAndOneLevelDown) {
  std::vector<DriveInfo> drives = {{'A', 2, 3, 0, ""}, {'C', 3, 5, 0, "DISK"}, {'D', 4, 7, 0, "CDLABEL"},
                                   {'E', 4, 11, 0, "NET"}, {'F', 3, 6, 0, ""}, {'G', 3, 8, 16, ""}};
  // Directories come first, lower-cased and sorted, and "." is dropped. Drives follow in the order
  // given; one without a label keeps the space after its colon, and D's label is left out.
  auto root = BuildBrowserList("C:", true, {".", "WINDOWS", "APPS"}, drives);
  ASSERT_EQ(root.size(), 8u);
  EXPECT_EQ(root[0], (BrowserItem{"apps", 48, 16}));
  EXPECT_EQ(root[1], (BrowserItem{"windows", 48, 16}));
  EXPECT_EQ(root[2], (BrowserItem{"a: ", 0, 32}));
  EXPECT_EQ(root[3], (BrowserItem{"c: disk", 16, 32}));
  EXPECT_EQ(root[4], (BrowserItem{"d: ", 32, 32}));
  EXPECT_EQ(root[5], (BrowserItem{"e: net", 48, 32}));
  EXPECT_EQ(root[6], (BrowserItem{"f: ", 64, 32}));
  EXPECT_EQ(root[7], (BrowserItem{"g: ", 16, 32}));

  auto down = BuildBrowserList("C:\\APPS", true, {".", "..", "ONE"}, {drives[1]});
  ASSERT_EQ(down.size(), 3u);
  EXPECT_EQ(down[0], (BrowserItem{"..", 0, 16}));
  EXPECT_EQ(down[1].text, "one");

  // A directory that does not exist still yields the drives, so the list offers a way out.
  auto missing = BuildBrowserList("C:\\NOPE", false, {}, {drives[1]});
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_EQ(missing[0].text, "c: disk");
}

TEST(BrowserList, Targets) {
  EXPECT_EQ(BrowserTarget("C:\\APPS\\ONE", ".."), "c:\\apps");
  // Going up from the first level keeps the backslash, giving the root "c:\" and not the bare
  // drive "c:".
  EXPECT_EQ(BrowserTarget("C:\\APPS", ".."), "c:\\");
  EXPECT_EQ(BrowserTarget("C:\\APPS", "two"), "c:\\apps\\two");
  EXPECT_EQ(BrowserTarget("C:", "sub"), "c:\\sub");
  // The trailing space of a drive line from BuildBrowserList marks no subdirectory: it is cut off
  // and the current path is ignored.
  EXPECT_EQ(BrowserTarget("C:\\APPS", "a: "), "a:");
  EXPECT_EQ(BrowserTarget("C:\\APPS", ""), "");
}

TEST(Components, Totals) {
  EXPECT_EQ(ComponentTotal(100, {10, 20, 40}, {}), 100);
  // The selection holds zero-based indexes: 100 + 10 + 40 = 150.
  EXPECT_EQ(ComponentTotal(100, {10, 20, 40}, {0, 2}), 150);
}

TEST(Ramp, BandsByColourDepth) {
  auto blue = RampBands(480, false);
  ASSERT_EQ(blue.size(), 256u);
  // 480 / 256 is 1.875, so bands of 1 would leave 224 lines bare. With a height of 2 they reach
  // 512, and the last one starts at 510, below the visible area.
  EXPECT_EQ(blue[0].height, 2);
  EXPECT_EQ(blue[0].blue, 255);
  EXPECT_EQ(blue[255].blue, 0);
  EXPECT_EQ(blue[255].top, 510);
  auto grey = RampBands(480, true);
  ASSERT_EQ(grey.size(), 128u);
  EXPECT_EQ(grey[0].red, 128);
  EXPECT_EQ(grey[127].green, 255);
  EXPECT_EQ(grey[0].height, 4);
}

std::vector<std::uint8_t> Bitmap(int headerSize, int bits, int width, int height) {
  // 14 bytes of file header and 40 of info header. The length stays 54 whatever headerSize claims,
  // so a test can announce a size that the data does not have.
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
    // One four-byte entry per colour value: index 0 is black and the others are white.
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
  // Eight one-bit pixels fill one byte, and rows are padded to four. 0x80 sets the leftmost pixel
  // and 0x01 the rightmost; the decoder turns the rows over, so they land at indexes 8 and 7.
  one.insert(one.end(), {0x80, 0, 0, 0, 0x01, 0, 0, 0});  // bottom row then top row
  auto decoded = DecodeBitmapFile(one);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 8);
  EXPECT_EQ(decoded->pixels[7], 0xFFFFFFFFu);         // top row, last pixel
  EXPECT_EQ(decoded->pixels[8], 0xFFFFFFFFu);         // bottom row, first pixel
  EXPECT_EQ(decoded->pixels[0], 0xFF000000u);
  EXPECT_EQ(BitmapRowSize(8, 1), 4u);
  EXPECT_EQ(BitmapRowSize(33, 8), 36u);
}

TEST(BitmapFile, OnlyPaletteDepthsOfOneFourAndEightBitsLoad) {
  for (int bits : {2, 3, 5, 6, 7, 16, 24}) EXPECT_FALSE(DecodeBitmapFile(Bitmap(40, bits, 5, 2))) << bits;
  // These inputs end after the palette, so missing pixel data does not stop a bitmap from loading.
  for (int bits : {1, 4, 8}) EXPECT_TRUE(DecodeBitmapFile(Bitmap(40, bits, 5, 2))) << bits;
}

// The input that shifted by a negative amount: an 82 x 48 picture of 6 bits per pixel.
TEST(BitmapFile, KeptFuzzInputOfSixBitsPerPixelIsRefused) {
  const std::string input = test_support::KeptFuzzInput("fuzz_installer_bitmap", "regression-six-bit-depth");
  EXPECT_FALSE(DecodeBitmapFile(std::vector<std::uint8_t>(input.begin(), input.end())));
}

TEST(BitmapFile, HeaderAskingForTooManyPixelsIsRefused) {
  auto huge = Bitmap(40, 1, 8, 2);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) huge[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  // 32768 x 32768 is 2^30 pixels; at four bytes each that is 2^32, which wraps to zero in 32 bits.
  put32(18, 32768);
  put32(22, 32768);
  EXPECT_FALSE(DecodeBitmapFile(huge));
  put32(18, 8193);  // one column over the limit at 8192 x 8192
  put32(22, 8192);
  EXPECT_FALSE(DecodeBitmapFile(huge));
}

}  // namespace
}  // namespace installer::ui
