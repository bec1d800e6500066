#include "installer/ui/bitmap_file.h"

#include <fstream>
#include <iterator>

#include "installer/core/ui_logic.h"
#include "platform/dos/dos_machine.h"

namespace installer::ui {
namespace {

std::uint32_t Read32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

}  // namespace

std::optional<DecodedBitmap> DecodeBitmapFile(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < 54) return std::nullopt;
  if (Read32(bytes, 14) != 40) return std::nullopt;
  const int bitCount = bytes[28] | bytes[29] << 8;
  // Palette pictures come in 1, 4 or 8 bits per pixel; no screen bitmap is made from other depths.
  if (bitCount != 1 && bitCount != 4 && bitCount != 8) return std::nullopt;
  const auto width = static_cast<std::int32_t>(Read32(bytes, 18));
  const auto height = static_cast<std::int32_t>(Read32(bytes, 22));
  // Sizes beyond what a screen could show are refused rather than allocated.
  if (width <= 0 || height <= 0 || width > 32768 || height > 32768) return std::nullopt;
  if (static_cast<std::size_t>(width) * static_cast<std::size_t>(height) > kLargestBitmapPixels) return std::nullopt;
  const std::size_t colours = std::size_t{1} << bitCount;
  const std::size_t tableEnd = 54 + 4 * colours;
  if (bytes.size() < tableEnd) return std::nullopt;
  std::vector<std::uint32_t> table(colours);
  for (std::size_t i = 0; i < colours; ++i) {
    const std::size_t at = 54 + 4 * i;
    table[i] = 0xFF000000u | static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
               static_cast<std::uint32_t>(bytes[at + 1]) << 8 | bytes[at];
  }
  const std::uint32_t rowSize = BitmapRowSize(width, bitCount);
  DecodedBitmap out;
  out.width = width;
  out.height = height;
  out.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), table[0]);
  for (std::int32_t row = 0; row < height; ++row) {
    const std::size_t rowStart = tableEnd + static_cast<std::size_t>(row) * rowSize;
    const std::size_t targetRow = static_cast<std::size_t>(height - 1 - row);
    for (std::int32_t x = 0; x < width; ++x) {
      const std::size_t bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(bitCount);
      const std::size_t at = rowStart + bit / 8;
      if (at >= bytes.size()) break;
      const int shift = 8 - bitCount - static_cast<int>(bit % 8);
      const std::size_t index = (bytes[at] >> shift) & ((1u << bitCount) - 1);
      out.pixels[targetRow * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] = table[index];
    }
  }
  return out;
}

std::optional<DecodedBitmap> ReadBitmapFile(const std::string& dosPath) {
  auto resolved = dos::CurrentMachine().Resolve(dosPath);
  if (!resolved.ok() || !resolved.value.exists || resolved.value.isDirectory) return std::nullopt;
  std::ifstream in(resolved.value.host, std::ios::binary);
  if (!in) return std::nullopt;
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return DecodeBitmapFile(bytes);
}

}  // namespace installer::ui
