#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/progman/icon_bitmap.h"
#include "platform/progman/icon_directory.h"
#include "platform/progman/png_file.h"

// The input is an icon file or PNG image named by a program item: every image the directory
// offers is decoded or checked as the menu-icon writer does.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace pm = platform::progman;
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  for (const pm::IconImage& image : pm::IconImagesToDecode(file)) {
    const std::string_view bytes = file.substr(image.offset, image.size);
    if (image.png) {
      pm::IsWholePng(bytes, image.width, image.width);
      continue;
    }
    const std::optional<pm::RgbaImage> pixels = pm::DecodeIconBitmap(bytes, pm::kLargestIconSize);
    if (!pixels) continue;
    if (pixels->pixels.size() != static_cast<std::size_t>(pixels->width) * static_cast<std::size_t>(pixels->height) * 4)
      std::abort();
    if (!pm::IsWholePng(pm::EncodePng(*pixels), pixels->width, pixels->height)) std::abort();
  }
  // The file itself as one bitmap image or PNG image.
  if (const std::optional<pm::RgbaImage> pixels = pm::DecodeIconBitmap(file, pm::kLargestIconSize)) {
    if (!pm::IsWholePng(pm::EncodePng(*pixels), pixels->width, pixels->height)) std::abort();
  }
  pm::IsWholePng(file, 16, 16);
  return 0;
}
