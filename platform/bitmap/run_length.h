#pragma once

#include <string_view>

#include "platform/bitmap/bitmap_decoder.h"

// Run-length packed pixel rows of palette bitmaps: compression 1 packs 8-bit pixels, compression 2
// 4-bit pixels. The stream is a series of two-byte records, bottom row first:
//   n, i   (n > 0)   n pixels: index i (8 bits), or the two halves of i in turn, high first (4 bits)
//   0, 0             end of the row: on to the left end of the next row up
//   0, 1             end of the picture
//   0, 2, dx, dy     move dx pixels right and dy rows up; the pixels passed over stay index 0
//   0, n   (n >= 3)  n pixels follow as they are (one byte or one half byte each), the record
//                    padded to a whole 16-bit word
// Pixels right of the picture's edge are dropped, never carried into the next row; a stream that
// ends early leaves the rest of the picture index 0.
namespace platform::bitmap {

inline constexpr std::uint32_t kRunLength8 = 1;
inline constexpr std::uint32_t kRunLength4 = 2;

// Unpacks the stream into out, whose width, height and indices (all 0) are set; bitsPerPixel is
// 8 or 4. Work is bounded by the stream's length plus the picture's pixels.
void UnpackRunLength(std::string_view stream, int bitsPerPixel, IndexedBitmap& out);

}  // namespace platform::bitmap
