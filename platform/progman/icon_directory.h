#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// The images of an icon file (.ICO) or PNG image, found from their headers alone, before any
// pixel is decoded. An icon file is a directory of entries, each pointing at a bitmap or a PNG
// image; the sizes in the directory may lie, so each image's own header decides. Only square
// images from 16 to 512 pixels count, one per size (the one of most colours), at most
// kMaxIconImages of them and within kIconPixelBudget pixels together: a file of thousands of
// entries or of huge images gives its few usable images, or none, without decoding the rest.
namespace platform::progman {

inline constexpr int kSmallestIconSize = 16;
inline constexpr int kLargestIconSize = 512;
inline constexpr std::size_t kMaxIconImages = 8;
inline constexpr std::size_t kIconPixelBudget = 2 * 512 * 512;

struct IconImage {
  std::size_t offset = 0;  // of the image's bytes in the file
  std::size_t size = 0;
  int width = 0;  // square: width == height
  int bitCount = 0;
  bool png = false;  // else a device-independent bitmap with its mask, as icon files hold them
};

// The images worth decoding, smallest first; empty for anything that is not an icon file or a
// PNG image with such an image.
std::vector<IconImage> IconImagesToDecode(std::string_view bytes);

}  // namespace platform::progman
