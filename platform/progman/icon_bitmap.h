#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// A bitmap image of an icon file turned into plain pixels. Icon files keep such an image as a
// device-independent bitmap with the 40-byte header (its height counts the colour rows and the
// mask rows together), the colour table for 1, 4 and 8 bits per pixel, the colour rows bottom row
// first, and a 1-bit mask of as many rows after them in which a set bit makes a pixel
// transparent. 32-bit images carry their own alpha channel, which wins over the mask unless
// every pixel's alpha is 0 (older files left it empty). Compressed and top-down images are
// refused, and so is anything the bytes do not hold in full.
namespace platform::progman {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // red, green, blue, alpha per pixel, rows from the top
};

// `image` starts at the bitmap header; `largestSide` bounds width and height before anything is
// allocated.
std::optional<RgbaImage> DecodeIconBitmap(std::string_view image, int largestSide);

}  // namespace platform::progman
