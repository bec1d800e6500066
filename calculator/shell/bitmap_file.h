#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bitmap/bitmap_decoder.h"

// Reader for the background picture: a device-independent bitmap file with a
// 40-byte header, up to 8 bits per pixel and a colour table, decoded by the shared decoder under
// the calculator's header rules; its refusals become the calculator's three messages.
namespace calculator::shell {

enum class BitmapStatus {
  Ok,
  CannotOpen,      // "Cannot open bitmap file"
  NotValid,        // "Not a valid Windows bitmap file"
  CannotCreate,    // "Unable to create Windows bitmap from file"
};

std::string_view BitmapStatusMessage(BitmapStatus status);  // empty for Ok

// A palette picture, rows from top to bottom, one palette index per pixel.
using IndexedBitmap = platform::bitmap::IndexedBitmap;

struct BitmapReadResult {
  BitmapStatus status = BitmapStatus::CannotOpen;
  IndexedBitmap bitmap;  // set when status is Ok
};

// The calculator's header rules: only the low 16 bits of the width and height count, neither
// side may be larger than 16384 pixels, and the pixels must be stored uncompressed.
inline constexpr platform::bitmap::HeaderRules kCalculatorBitmapRules{platform::bitmap::SizeFields::Low16Bits, 16384, true};

// Pixel rows missing at the end of the file read as palette index 0.
BitmapReadResult ReadBitmapFile(const std::string& path);
BitmapReadResult DecodeBitmap(std::string_view fileBytes);

using platform::bitmap::BitmapStride;

struct TileOrigin {
  int x = 0;
  int y = 0;
  friend bool operator==(const TileOrigin&, const TileOrigin&) = default;
};

// Where copies of a tile go to cover a client area from its top left corner:
// columns 0 .. width / tileWidth and rows 0 .. height / tileHeight, ends included.
std::vector<TileOrigin> TileOrigins(int clientWidth, int clientHeight, int tileWidth, int tileHeight);

}  // namespace calculator::shell
