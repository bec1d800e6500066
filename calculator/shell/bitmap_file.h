#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bitmap/bitmap_decoder.h"

// Reader for the background picture: a device-independent bitmap file with a
// 40-byte header, up to 8 bits per pixel and a colour table, decoded by the shared decoder under
// the calculator's header rules; its refusals become the calculator's three messages, each
// followed by the file's name and the reason. A file that is no palette bitmap at all (a deeper
// bitmap, another picture format) is left to the toolkit's picture readers.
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
  IndexedBitmap bitmap;         // set when status is Ok
  std::string reason;           // why the file cannot be used; empty when Ok
  bool notPaletteBitmap = false;  // refused as no palette bitmap: another reader may know it
};

// The message shown for a picture that cannot be used: the status's own words, then on a line
// of its own the file and the reason.
std::string BitmapFailureMessage(BitmapStatus status, std::string_view path, std::string_view reason);

// The calculator's header rules: only the low 16 bits of the width and height count, neither
// side may be larger than 16384 pixels, and the pixels are stored plainly or in runs.
inline constexpr int kLargestBackgroundSide = 16384;
inline constexpr platform::bitmap::HeaderRules kCalculatorBitmapRules{platform::bitmap::SizeFields::Low16Bits,
                                                                     kLargestBackgroundSide, true};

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
