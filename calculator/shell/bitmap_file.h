#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/canvas/canvas.h"

// Reader for the background picture: a device-independent bitmap file with a
// 40-byte header, up to 8 bits per pixel and a colour table.
namespace calculator::shell {

enum class BitmapStatus {
  Ok,
  CannotOpen,      // "Cannot open bitmap file"
  NotValid,        // "Not a valid Windows bitmap file"
  CannotCreate,    // "Unable to create Windows bitmap from file"
};

std::string_view BitmapStatusMessage(BitmapStatus status);  // empty for Ok

// A palette picture, rows from top to bottom, one palette index per pixel.
struct IndexedBitmap {
  int width = 0;
  int height = 0;
  std::vector<platform::Color> palette;  // 2, 16 or 256 entries
  std::vector<std::uint8_t> indices;     // width * height
};

struct BitmapReadResult {
  BitmapStatus status = BitmapStatus::CannotOpen;
  IndexedBitmap bitmap;  // set when status is Ok
};

inline constexpr int kLargestBitmapSide = 16384;
// A header may not ask for more pixels than this (64 MB of indices), whatever the file holds.
inline constexpr std::size_t kLargestBitmapPixels = std::size_t{1} << 26;
inline constexpr std::size_t kBitmapReadPiece = 16384;

// Pixel rows missing at the end of the file read as palette index 0.
BitmapReadResult ReadBitmapFile(const std::string& path);
BitmapReadResult DecodeBitmap(std::string_view fileBytes);

// Row length in bytes of a picture row in the file (rows are padded to 4 bytes).
std::uint32_t BitmapStride(std::uint32_t width, std::uint32_t bitsPerPixel);

struct TileOrigin {
  int x = 0;
  int y = 0;
  friend bool operator==(const TileOrigin&, const TileOrigin&) = default;
};

// Where copies of a tile go to cover a client area from its top left corner:
// columns 0 .. width / tileWidth and rows 0 .. height / tileHeight, ends included.
std::vector<TileOrigin> TileOrigins(int clientWidth, int clientHeight, int tileWidth, int tileHeight);

}  // namespace calculator::shell
