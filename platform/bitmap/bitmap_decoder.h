#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/canvas/canvas.h"

// Device-independent bitmap files with the 40-byte header and a palette of 1, 4 or 8 bits per
// pixel, decoded from their bytes into palette indices. The two programs read the header's size
// fields by different rules, which the caller passes in; everything else is shared:
//   - the 4-byte header size at offset 14 must be 40, the bit count at 28 must be 1, 4 or 8;
//   - the full colour table (blue, green, red, reserved per entry) follows the header at 54;
//   - the pixel rows follow the colour table directly, bottom row first, each padded to whole
//     32-bit words, or packed in runs (run_length.h: 8-bit pixels with compression 1, 4-bit
//     pixels with 2); rows or bytes missing at the end of the file read as palette index 0.
// A header that asks for more pixels than the rules allow is refused before anything is
// allocated, and so is a picture that memory cannot hold.
namespace platform::bitmap {

// How the width and height fields (4 bytes each, at 18 and 22) are read.
enum class SizeFields {
  Low16Bits,     // only the low 16 bits count
  Signed32Bits,  // signed 32-bit numbers
};

struct HeaderRules {
  SizeFields sizes = SizeFields::Signed32Bits;
  int largestSide = 0;            // neither side may be larger
  // Refuse a compression field other than 0 or the run-length form of the depth; otherwise such
  // a field is passed over and the rows are read as stored plainly.
  bool knownCompressionOnly = false;
};

// A header may not ask for more pixels than this, whatever the file holds.
inline constexpr std::size_t kLargestPixels = std::size_t{1} << 26;

inline constexpr std::size_t kInfoHeaderOffset = 14;
inline constexpr std::uint32_t kInfoHeaderSize = 40;
inline constexpr std::size_t kColourTableOffset = kInfoHeaderOffset + kInfoHeaderSize;

enum class DecodeStatus {
  Ok,
  TooShort,       // the file ends before the header size field
  NotInfoHeader,  // the header size is not 40
  NotPalette,     // a depth (or, by the rules, a compression) that is not a palette picture's
  Refused,        // sizes, a short header or table, or no memory
};

// A palette picture, rows from top to bottom, one palette index per pixel.
struct IndexedBitmap {
  int width = 0;
  int height = 0;
  std::vector<platform::Color> palette;  // 2, 16 or 256 entries
  std::vector<std::uint8_t> indices;     // width * height
};

struct DecodeResult {
  DecodeStatus status = DecodeStatus::Refused;
  IndexedBitmap bitmap;     // set when status is Ok
  std::string_view reason;  // why the picture was refused, for messages; empty when Ok
};

DecodeResult DecodeBitmap(std::string_view fileBytes, const HeaderRules& rules);

// How many bytes from the start of the file the decoder can use, judged from the header (the
// first kColourTableOffset bytes, or all the file has): the header, the colour table and one
// image's rows (packed rows may take up to about twice the room of plain ones; no more is read).
// A header the decoder refuses needs no more than itself.
std::size_t BytesUsed(std::string_view head, const HeaderRules& rules);

// Row length in bytes of a picture row in the file (rows are padded to 4 bytes).
std::uint32_t BitmapStride(std::uint32_t width, std::uint32_t bitsPerPixel);

}  // namespace platform::bitmap
