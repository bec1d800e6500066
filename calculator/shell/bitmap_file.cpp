#include "calculator/shell/bitmap_file.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <new>

#include "platform/files/regular_file.h"

namespace calculator::shell {
namespace {

constexpr std::size_t kInfoHeaderOffset = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::size_t kColourTableOffset = kInfoHeaderOffset + kInfoHeaderSize;

std::uint32_t ReadU32(std::string_view bytes, std::size_t offset) {
  auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + i])); };
  return b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
}

std::uint16_t ReadU16(std::string_view bytes, std::size_t offset) {
  auto b = [&](std::size_t i) { return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[offset + i])); };
  return static_cast<std::uint16_t>(b(0) | (b(1) << 8));
}

// The file's rows go bottom to top, each padded to whole 32-bit words. Rows past the `filled`
// bytes that the file held stay index 0, without the work of unpacking zeros.
void UnpackRows(const std::vector<std::uint8_t>& block, std::size_t filled, std::uint32_t stride, int bits,
                IndexedBitmap& out) {
  const int perByte = 8 / bits;
  const std::uint8_t mask = static_cast<std::uint8_t>((1u << bits) - 1);
  for (int row = 0; row < out.height; ++row) {
    const std::size_t fileRowStart = static_cast<std::size_t>(out.height - 1 - row) * stride;
    if (fileRowStart >= filled) continue;
    const std::uint8_t* source = block.data() + fileRowStart;
    std::uint8_t* target = out.indices.data() + static_cast<std::size_t>(row) * out.width;
    for (int x = 0; x < out.width; ++x) {
      const std::uint8_t byte = source[x / perByte];
      const int shift = 8 - bits * (x % perByte + 1);
      target[x] = static_cast<std::uint8_t>((byte >> shift) & mask);
    }
  }
}

// A picture the reader will make: no empty side, and no more than the limits allow.
bool SizeAllowed(int width, int height) {
  return width > 0 && height > 0 && width <= kLargestBitmapSide && height <= kLargestBitmapSide &&
         static_cast<std::size_t>(width) * static_cast<std::size_t>(height) <= kLargestBitmapPixels;
}

}  // namespace

std::string_view BitmapStatusMessage(BitmapStatus status) {
  switch (status) {
    case BitmapStatus::Ok:
      return {};
    case BitmapStatus::CannotOpen:
      return "Cannot open bitmap file";
    case BitmapStatus::NotValid:
      return "Not a valid Windows bitmap file";
    case BitmapStatus::CannotCreate:
      return "Unable to create Windows bitmap from file";
  }
  return {};
}

std::uint32_t BitmapStride(std::uint32_t width, std::uint32_t bitsPerPixel) {
  // Computed wide: a 16-bit stride wraps for rows of 8192 bytes and more.
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(width) * bitsPerPixel + 31) / 32 * 4);
}

BitmapReadResult DecodeBitmap(std::string_view file) {
  BitmapReadResult result;
  if (file.size() < kInfoHeaderOffset + 4 || ReadU32(file, kInfoHeaderOffset) != kInfoHeaderSize) {
    // A file too short to hold the header size cannot be a bitmap at all.
    result.status = file.size() < kInfoHeaderOffset + 4 ? BitmapStatus::CannotCreate : BitmapStatus::NotValid;
    return result;
  }
  result.status = BitmapStatus::CannotCreate;
  if (file.size() < kColourTableOffset) return result;
  const std::uint16_t bits = ReadU16(file, 28);
  if (bits != 1 && bits != 4 && bits != 8) return result;
  const std::uint32_t compression = ReadU32(file, 30);
  if (compression != 0) return result;
  const int width = ReadU32(file, 18) & 0xFFFF;
  const int height = ReadU32(file, 22) & 0xFFFF;
  if (!SizeAllowed(width, height)) return result;

  const std::size_t colours = std::size_t{1} << bits;
  if (file.size() < kColourTableOffset + 4 * colours) return result;

  const std::uint32_t stride = BitmapStride(static_cast<std::uint32_t>(width), bits);
  const std::size_t imageSize = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
  try {
    IndexedBitmap& bitmap = result.bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.palette.reserve(colours);
    for (std::size_t i = 0; i < colours; ++i) {
      const std::size_t at = kColourTableOffset + 4 * i;
      // Each table entry is blue, green, red and a reserved byte.
      bitmap.palette.push_back({static_cast<std::uint8_t>(file[at + 2]), static_cast<std::uint8_t>(file[at + 1]),
                                static_cast<std::uint8_t>(file[at])});
    }
    std::vector<std::uint8_t> block(imageSize, 0);
    std::size_t position = kColourTableOffset + 4 * colours;
    std::size_t filled = 0;
    while (filled < imageSize && position < file.size()) {
      const std::size_t piece = std::min<std::size_t>({kBitmapReadPiece, imageSize - filled, file.size() - position});
      std::copy_n(reinterpret_cast<const std::uint8_t*>(file.data()) + position, piece, block.data() + filled);
      filled += piece;
      position += piece;
    }
    bitmap.indices.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    UnpackRows(block, filled, stride, bits, bitmap);
  } catch (const std::bad_alloc&) {
    result.bitmap = {};
    return result;
  }
  result.status = BitmapStatus::Ok;
  return result;
}

BitmapReadResult ReadBitmapFile(const std::string& path) {
  // Only a regular file: a FIFO or device under the picture's name would block or never end.
  files::RegularFile in(path, std::numeric_limits<std::size_t>::max());
  BitmapReadResult result;
  if (!in.ok()) return result;
  // Read the headers first, so a huge file that is no bitmap is never read whole.
  std::string head(kColourTableOffset, '\0');
  head.resize(in.Read(head.data(), head.size()));
  if (head.size() >= 30) {
    const std::uint32_t headerSize = ReadU32(head, kInfoHeaderOffset);
    const std::uint16_t bits = ReadU16(head, 28);
    if (headerSize != kInfoHeaderSize || bits > 8) return DecodeBitmap(head);
  }
  if (head.size() < kColourTableOffset) return DecodeBitmap(head);
  // Only what the picture can use is read: the table and at most one image's rows.
  const int width = ReadU32(head, 18) & 0xFFFF;
  const int height = ReadU32(head, 22) & 0xFFFF;
  const std::uint16_t bits = ReadU16(head, 28);
  const std::size_t wanted = kColourTableOffset + 4 * (std::size_t{1} << bits) +
                             static_cast<std::size_t>(BitmapStride(static_cast<std::uint32_t>(width), bits)) *
                                 static_cast<std::size_t>(height);
  if (!SizeAllowed(width, height)) return DecodeBitmap(head);
  std::string content = std::move(head);
  try {
    char piece[kBitmapReadPiece];
    while (content.size() < wanted) {
      const std::size_t ask = std::min(sizeof piece, wanted - content.size());
      const std::size_t got = in.Read(piece, ask);
      content.append(piece, got);
      if (got < ask) break;
    }
  } catch (const std::bad_alloc&) {
    result.status = BitmapStatus::CannotCreate;
    return result;
  }
  return DecodeBitmap(content);
}

std::vector<TileOrigin> TileOrigins(int clientWidth, int clientHeight, int tileWidth, int tileHeight) {
  std::vector<TileOrigin> origins;
  if (tileWidth <= 0 || tileHeight <= 0 || clientWidth < 0 || clientHeight < 0) return origins;
  for (int r = 0; r <= clientHeight / tileHeight; ++r)
    for (int c = 0; c <= clientWidth / tileWidth; ++c) origins.push_back({c * tileWidth, r * tileHeight});
  return origins;
}

}  // namespace calculator::shell
