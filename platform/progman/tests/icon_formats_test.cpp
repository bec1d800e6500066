// Icon bitmaps decoded from hand-made bytes, and the PNG check against damaged files.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/progman/icon_bitmap.h"
#include "platform/progman/png_file.h"

namespace platform::progman {
namespace {

// Writes the value low byte first, so 40 becomes 28 00 00 00 in hexadecimal. The string is not
// extended: the four bytes at the position must already exist.
void Put32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i) & 0xFF);
}

// The 40-byte header of an icon bitmap of width x height pixels (the header counts the mask rows too).
std::string Header(int width, int height, int bitCount, std::uint32_t coloursUsed = 0) {
  std::string h(40, '\0');
  Put32(h, 0, 40);
  Put32(h, 4, static_cast<std::uint32_t>(width));
  // The colour rows and the mask rows are counted together, so a 2 x 2 image stores a height of 4.
  Put32(h, 8, static_cast<std::uint32_t>(2 * height));
  h[12] = 1;
  h[14] = static_cast<char>(bitCount);
  // Zero stands for the full palette of the depth, which is two colours at 1 bit. The 4-bit and
  // 8-bit cases pass 2 so that they need not carry 16 or 256 entries.
  Put32(h, 32, coloursUsed);
  return h;
}

std::vector<std::uint32_t> Pixels(const RgbaImage& image) {  // 0xRRGGBBAA, rows from the top
  std::vector<std::uint32_t> out;
  // Stops before an incomplete last pixel, so the loop never reads past the end.
  for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
    out.push_back(std::uint32_t{image.pixels[i]} << 24 | std::uint32_t{image.pixels[i + 1]} << 16 |
                  std::uint32_t{image.pixels[i + 2]} << 8 | image.pixels[i + 3]);
  }
  return out;
}

// 2 x 2 images; rows are stored bottom row first, each padded to 4 bytes, the mask after them.
TEST(IconBitmap, DecodesEveryDepthWithItsMask) {
  // The explicit length is needed because the literal contains zero bytes, at which a plain
  // conversion would stop.
  const std::string palette2("\x00\x00\xff\x00" "\xff\x00\x00\x00", 8);  // 0 red, 1 blue (b, g, r, 0)
  // The highest bit belongs to the leftmost pixel: 0x40 is 01000000, so only the second pixel is
  // set.
  const std::string mask01("\x40\0\0\0" "\x00\0\0\0", 8);  // bottom row: right pixel transparent
  const std::string noMask(8, '\0');
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::uint32_t> pixels;  // top-left, top-right, bottom-left, bottom-right
  };
  // In the 4-bit case the top row is stored last as 0x05: index 0 gives red, and index 5 lies past
  // the two colours and gives black. In the first 32-bit case the bottom right pixel keeps its
  // colour with alpha 0, 0x06050400; had the mask been applied, it would be 0x00000000.
  const std::vector<Case> cases = {
      {"1 bit: top row blue red, bottom row red, transparent",
       Header(2, 2, 1) + palette2 + std::string("\x00\0\0\0" "\x80\0\0\0", 8) + mask01,
       {0x0000ffff, 0xff0000ff, 0xff0000ff, 0x00000000}},
      {"4 bits, two colours used, an index past them is black",
       Header(2, 2, 4, 2) + palette2 + std::string("\x10\0\0\0" "\x05\0\0\0", 8) + noMask,
       {0xff0000ff, 0x000000ff, 0x0000ffff, 0xff0000ff}},
      {"8 bits",
       Header(2, 2, 8, 2) + palette2 + std::string("\x00\x01\0\0" "\x01\x00\0\0", 8) + noMask,
       {0x0000ffff, 0xff0000ff, 0xff0000ff, 0x0000ffff}},
      {"24 bits",
       Header(2, 2, 24) + std::string("\x01\x02\x03\x04\x05\x06\0\0" "\x07\x08\x09\x0a\x0b\x0c\0\0", 16) + mask01,
       {0x090807ff, 0x0c0b0aff, 0x030201ff, 0x00000000}},
      {"32 bits with alpha: the mask does not count",
       Header(2, 2, 32) + std::string("\x01\x02\x03\x80\x04\x05\x06\x00" "\x07\x08\x09\xff\x0a\x0b\x0c\x10", 16) + mask01,
       {0x090807ff, 0x0c0b0a10, 0x03020180, 0x06050400}},
      {"32 bits, alpha all 0: the mask decides",
       Header(2, 2, 32) + std::string("\x11\x11\x11\0\x11\x11\x11\0" "\x22\x22\x22\0\x22\x22\x22\0", 16) + mask01,
       {0x222222ff, 0x222222ff, 0x111111ff, 0x00000000}},
  };
  for (const Case& c : cases) {
    // The second argument limits the side length: 512 lets these images through, while the next
    // test has a width of 600 refused.
    const std::optional<RgbaImage> image = DecodeIconBitmap(c.bytes, 512);
    ASSERT_TRUE(image) << c.name;
    EXPECT_EQ(image->width, 2) << c.name;
    EXPECT_EQ(image->height, 2) << c.name;
    EXPECT_EQ(Pixels(*image), c.pixels) << c.name;
  }
}

TEST(IconBitmap, RefusesWhatTheBytesDoNotHold) {
  // 40 header bytes, two rows of 6 bytes padded to 8, and two mask rows of 4 bytes make 64.
  const std::string whole = Header(2, 2, 24) + std::string(16, '\0') + std::string(8, '\0');
  std::string compressed = whole;
  // Byte 16 is the low byte of the compression field, where 0 means plain rows.
  compressed[16] = 1;
  std::string topDown = whole;
  // A negative height marks rows stored from the top down.
  Put32(topDown, 8, static_cast<std::uint32_t>(-4));
  std::string odd = whole;
  // A total of 3 rows cannot be split evenly between image and mask.
  Put32(odd, 8, 3);
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"mask cut short", whole.substr(0, whole.size() - 1)},
      {"compressed", compressed},
      {"top-down", topDown},
      {"odd height", odd},
      {"16 bits", Header(2, 2, 16) + std::string(24, '\0')},
      {"wider than allowed", Header(600, 1, 1) + std::string(8 + 80 + 4, '\0')},
      {"header only", Header(2, 2, 1)},
      {"empty", ""},
  };
  // The undamaged bytes must decode, or the refusals of the copies made from them would prove
  // nothing.
  ASSERT_TRUE(DecodeIconBitmap(whole, 512));
  for (const auto& [name, bytes] : cases) EXPECT_FALSE(DecodeIconBitmap(bytes, 512)) << name;
}

TEST(PngFile, OnlyAWholeImageOfTheClaimedSizePasses) {
  RgbaImage image{3, 2, std::vector<std::uint8_t>(3 * 2 * 4, 0x5a)};
  const std::string png = EncodePng(image);
  ASSERT_TRUE(IsWholePng(png, 3, 2));
  std::string badCrc = png;
  // The last 12 bytes are the IEND chunk and the 4 before them the checksum of IDAT, so 20 from
  // the end falls into the data that checksum covers.
  badCrc[png.size() - 20] ^= 1;  // inside IDAT
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"a byte of the data changed", badCrc},
      {"without IEND", png.substr(0, png.size() - 12)},
      {"cut inside a chunk", png.substr(0, png.size() - 30)},
      {"signature only", png.substr(0, 8)},
      {"not a PNG", "GIF89a"},
  };
  for (const auto& [name, bytes] : cases) EXPECT_FALSE(IsWholePng(bytes, 3, 2)) << name;
  EXPECT_FALSE(IsWholePng(png, 2, 3)) << "another size than the header's";
  // Image data that inflates to fewer rows than the header asks for.
  RgbaImage shorter{3, 1, std::vector<std::uint8_t>(3 * 4, 0x5a)};
  std::string oneRow = EncodePng(shorter);
  // The signature takes 8 bytes and the IHDR chunk 25: length 4, type 4, data 13, checksum 4.
  // Cutting both files at 33 joins whole chunks, so their checksums stay right and only the amount
  // of inflated data gives the mismatch away.
  const std::string twoRowsHeader = EncodePng(image).substr(0, 33);
  EXPECT_FALSE(IsWholePng(twoRowsHeader + oneRow.substr(33), 3, 2));
}

}  // namespace
}  // namespace platform::progman
