/*
 * Turns an uncompressed icon bitmap with a 40-byte header into RGBA pixels, top row first. The
 * header is checked and the sizes of palette, colour rows and mask rows are worked out before a
 * pixel is read. The first pass fills in the colours and, at 32 bits, the alpha; the second takes
 * transparency from the mask when no alpha was found. Input that does not fit gives nothing.
 */
#include "platform/progman/icon_bitmap.h"

#include <cstddef>

#include "platform/files/little_endian.h"

namespace platform::progman {
namespace {

using platform::files::Le16;
using platform::files::Le32;

constexpr std::size_t kHeaderSize = 40;

std::uint8_t Byte(std::string_view bytes, std::size_t at) { return static_cast<std::uint8_t>(bytes[at]); }

// The palette index of pixel x in a row of 1, 4 or 8 bits per pixel, leftmost pixel in the high bits.
unsigned PaletteIndex(std::string_view row, int x, int bitCount) {
  const std::size_t bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(bitCount);
  const unsigned byte = Byte(row, bit / 8);
  // At 4 bits, pixel 0 is shifted down by 4 and pixel 1 by 0, so the high half of the byte comes
  // first.
  const unsigned shift = 8 - static_cast<unsigned>(bitCount) - bit % 8;
  return byte >> shift & ((1u << bitCount) - 1);
}

}  // namespace

std::optional<RgbaImage> DecodeIconBitmap(std::string_view image, int largestSide) {
  if (image.size() < kHeaderSize || Le32(image, 0) != kHeaderSize) return std::nullopt;
  const std::int64_t width = static_cast<std::int32_t>(Le32(image, 4));
  // The height field counts the colour rows and the mask rows together: an icon 32 pixels high has
  // 64 here, so an odd value is refused. Reading it as signed makes negative heights fail the
  // range check.
  const std::int64_t doubleHeight = static_cast<std::int32_t>(Le32(image, 8));
  const int bitCount = Le16(image, 14);
  if (width < 1 || width > largestSide || doubleHeight < 2 || doubleHeight % 2 != 0 ||
      doubleHeight / 2 > largestSide || Le32(image, 16) != 0) {
    return std::nullopt;
  }
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32) return std::nullopt;
  const std::size_t w = static_cast<std::size_t>(width);
  const std::size_t h = static_cast<std::size_t>(doubleHeight / 2);
  std::size_t colours = 0;
  if (bitCount <= 8) {
    const std::size_t full = std::size_t{1} << bitCount;
    const std::size_t used = Le32(image, 32);
    // Zero stands for a full palette, and a count above it is cut: at 4 bits, 0 and 300 both give
    // 16.
    colours = used == 0 || used > full ? full : used;
  }
  // Rows are padded to whole 4-byte units: 17 pixels of 24 bits are 408 bits, which take 13 units
  // or 52 bytes.
  const std::size_t colourRow = (w * static_cast<std::size_t>(bitCount) + 31) / 32 * 4;
  const std::size_t maskRow = (w + 31) / 32 * 4;
  const std::size_t colourStart = kHeaderSize + 4 * colours;
  const std::size_t maskStart = colourStart + colourRow * h;
  // This check keeps the reads below within `image`. The mask must be present even at 32 bits,
  // where it may go unused.
  if (maskStart + maskRow * h > image.size()) return std::nullopt;

  RgbaImage rgba;
  rgba.width = static_cast<int>(w);
  rgba.height = static_cast<int>(h);
  rgba.pixels.assign(w * h * 4, 0);
  bool anyAlpha = false;
  for (std::size_t y = 0; y < h; ++y) {
    // Rows are stored bottom first, so output row 0 comes from stored row h - 1.
    const std::string_view row = image.substr(colourStart + (h - 1 - y) * colourRow, colourRow);
    std::uint8_t* out = rgba.pixels.data() + y * w * 4;
    for (std::size_t x = 0; x < w; ++x, out += 4) {
      std::size_t bgr = 0;  // where blue, green and red of this pixel lie in `image`
      if (bitCount <= 8) {
        const unsigned index = PaletteIndex(row, static_cast<int>(x), bitCount);
        // The pixel keeps its zero colour, and the mask pass still sets its alpha.
        if (index >= colours) continue;  // black
        bgr = kHeaderSize + 4 * index;
      } else {
        bgr = colourStart + (h - 1 - y) * colourRow + x * static_cast<std::size_t>(bitCount / 8);
      }
      // Stored as blue, green, red; written as red, green, blue.
      out[0] = Byte(image, bgr + 2);
      out[1] = Byte(image, bgr + 1);
      out[2] = Byte(image, bgr);
      if (bitCount == 32) {
        out[3] = Byte(image, bgr + 3);
        anyAlpha = anyAlpha || out[3] != 0;
      }
    }
  }
  // A 32-bit image whose alpha bytes are all zero would be wholly invisible, so it falls through
  // to the mask like the lower depths.
  if (anyAlpha) return rgba;
  for (std::size_t y = 0; y < h; ++y) {
    const std::string_view mask = image.substr(maskStart + (h - 1 - y) * maskRow, maskRow);
    for (std::size_t x = 0; x < w; ++x) {
      const bool transparent = PaletteIndex(mask, static_cast<int>(x), 1) != 0;
      std::uint8_t* pixel = rgba.pixels.data() + (y * w + x) * 4;
      // A set mask bit means transparent; the colour is cleared too, so no hidden colour remains
      // in the pixel.
      if (transparent) {
        pixel[0] = pixel[1] = pixel[2] = pixel[3] = 0;
      } else {
        pixel[3] = 255;
      }
    }
  }
  return rgba;
}

}  // namespace platform::progman
