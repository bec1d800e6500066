/*
 * Picks the images of an icon file worth decoding by reading headers only. A file that is itself a
 * PNG image counts as one image; otherwise each directory entry is cut out of the file and read by
 * PngImage or BitmapImage. The best image per width gathers in a map, whose ascending order Chosen
 * relies on to apply the limits. The header readers see only their own slice, so the directory
 * loop fills in the offset.
 */
#include "platform/progman/icon_directory.h"

#include <cstdint>
#include <map>
#include <optional>

#include "platform/files/little_endian.h"

namespace platform::progman {
namespace {

constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";
constexpr std::size_t kIconHeaderSize = 6;
constexpr std::size_t kIconEntrySize = 16;
constexpr std::size_t kBitmapHeaderSize = 40;

using platform::files::Le16;
using platform::files::Le32;

std::uint32_t Be32(std::string_view b, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

// Signed 64-bit arguments let a negative bitmap size fail the lower bound instead of turning into
// a huge positive one.
bool UsableSize(std::int64_t width, std::int64_t height) {
  return width == height && width >= kSmallestIconSize && width <= kLargestIconSize;
}

// The size of a PNG image from its IHDR chunk, which must come first.
std::optional<IconImage> PngImage(std::string_view image) {
  // 33 bytes are the signature (8) and a whole IHDR chunk: length 4, type 4, data 13, CRC 4. So
  // the type is at 12, the width at 16 and the height at 20.
  if (image.size() < 33 || !image.starts_with(kPngSignature) || image.substr(12, 4) != "IHDR") return std::nullopt;
  const std::int64_t width = Be32(image, 16);
  const std::int64_t height = Be32(image, 20);
  if (!UsableSize(width, height)) return std::nullopt;
  IconImage found;
  found.width = static_cast<int>(width);
  // Counted as 32 whatever the PNG's real depth, so it beats a bitmap of the same width with fewer
  // colours.
  found.bitCount = 32;
  found.png = true;
  found.size = image.size();
  return found;
}

// A bitmap of an icon file: its header gives the height of colour and mask together.
std::optional<IconImage> BitmapImage(std::string_view image) {
  if (image.size() < kBitmapHeaderSize || Le32(image, 0) != kBitmapHeaderSize) return std::nullopt;
  const std::int64_t width = static_cast<std::int32_t>(Le32(image, 4));
  const std::int64_t height = static_cast<std::int32_t>(Le32(image, 8));
  const int bitCount = static_cast<int>(Le16(image, 14));
  if (height % 2 != 0 || !UsableSize(width, height / 2)) return std::nullopt;
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32) return std::nullopt;
  // Colour rows and mask rows, each padded to 32 bits, must be in the file.
  const std::uint64_t colourRow = (static_cast<std::uint64_t>(width) * bitCount + 31) / 32 * 4;
  const std::uint64_t maskRow = (static_cast<std::uint64_t>(width) + 31) / 32 * 4;
  const std::uint64_t palette = bitCount <= 8 ? (std::uint64_t{4} << bitCount) : 0;
  // The width stands in for the height, as both are equal by now. A 32-pixel image of 4 bits needs
  // 40 + 64 + (16 + 4) * 32 = 744 bytes.
  if (kBitmapHeaderSize + palette + (colourRow + maskRow) * static_cast<std::uint64_t>(width) > image.size()) {
    return std::nullopt;
  }
  IconImage found;
  found.width = static_cast<int>(width);
  found.bitCount = bitCount;
  found.size = image.size();
  return found;
}

std::vector<IconImage> Chosen(const std::map<int, IconImage>& bySize) {
  std::vector<IconImage> chosen;
  std::size_t pixels = 0;
  for (const auto& [size, image] : bySize) {
    const std::size_t area = static_cast<std::size_t>(size) * static_cast<std::size_t>(size);
    // Sizes ascend, so once one breaks the budget no later one could fit. With 400, 500 and 512,
    // the first two take 410000 pixels and 512 is left out.
    if (chosen.size() == kMaxIconImages || pixels + area > kIconPixelBudget) break;
    pixels += area;
    chosen.push_back(image);
  }
  return chosen;
}

}  // namespace

std::vector<IconImage> IconImagesToDecode(std::string_view bytes) {
  if (bytes.starts_with(kPngSignature)) {
    const std::optional<IconImage> png = PngImage(bytes);
    return png ? std::vector<IconImage>{*png} : std::vector<IconImage>{};
  }
  if (bytes.size() < kIconHeaderSize || Le16(bytes, 0) != 0 || Le16(bytes, 2) != 1) return {};
  const std::size_t count = Le16(bytes, 4);
  if (kIconHeaderSize + count * kIconEntrySize > bytes.size()) return {};
  std::map<int, IconImage> bySize;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = kIconHeaderSize + i * kIconEntrySize;
    const std::size_t size = Le32(bytes, entry + 8);
    const std::size_t offset = Le32(bytes, entry + 12);
    // Subtracting after the first test keeps a large offset and size from overflowing a sum, and
    // keeps substr within range.
    if (offset > bytes.size() || size > bytes.size() - offset) continue;
    const std::string_view data = bytes.substr(offset, size);
    std::optional<IconImage> image = data.starts_with(kPngSignature) ? PngImage(data) : BitmapImage(data);
    if (!image) continue;
    image->offset = offset;
    IconImage& best = bySize[image->width];
    // Width 0 marks an entry the map has just created. On equal bit counts the earlier directory
    // entry stays.
    if (best.width == 0 || image->bitCount > best.bitCount) best = *image;
  }
  return Chosen(bySize);
}

}  // namespace platform::progman
