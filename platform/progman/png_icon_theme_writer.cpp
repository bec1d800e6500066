/*
 * Turns one icon file into PNG files under the theme, one per usable size. Write reads the file,
 * lets IconImagesToDecode choose the images, gets each one's PNG bytes from ThemePng and stores
 * them in a directory named after the size, such as 48x48/apps. An image that fails is skipped and
 * the others still go through.
 */
#include "platform/progman/png_icon_theme_writer.h"

#include <optional>
#include <string>
#include <system_error>

#include "platform/progman/host_bridge.h"
#include "platform/progman/icon_bitmap.h"
#include "platform/progman/icon_directory.h"
#include "platform/progman/png_file.h"

namespace platform::progman {

namespace {

// Icon files are small; a larger file is not one.
constexpr std::size_t kIconFileLimit = 4 * 1024 * 1024;

// The image as a PNG file of the theme; nullopt when it cannot be read.
std::optional<std::string> ThemePng(std::string_view bytes, const IconImage& image) {
  const std::string_view data = bytes.substr(image.offset, image.size);
  if (image.png) {
    if (!IsWholePng(data, image.width, image.width)) return std::nullopt;
    return std::string(data);
  }
  const std::optional<RgbaImage> pixels = DecodeIconBitmap(data, kLargestIconSize);
  // The directory is named after image.width, so the decoded pixels must have just that size.
  if (!pixels || pixels->width != image.width || pixels->height != image.width) return std::nullopt;
  std::string png = EncodePng(*pixels);
  if (png.empty()) return std::nullopt;
  return png;
}

}  // namespace

bool PngIconThemeWriter::Write(const std::filesystem::path& iconFile, const std::string& name,
                               const std::filesystem::path& themeRoot) {
  const std::optional<std::string> bytes = ReadWholeFile(iconFile, kIconFileLimit);
  if (!bytes) return false;
  bool any = false;
  for (const IconImage& image : IconImagesToDecode(*bytes)) {
    const std::optional<std::string> png = ThemePng(*bytes, image);
    if (!png) continue;
    const std::string dimension = std::to_string(image.width) + "x" + std::to_string(image.width);
    const std::filesystem::path dir = themeRoot / dimension / "apps";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // One image stored is enough for success; false means that none was.
    if (WriteIfChanged(dir / (name + ".png"), *png).ok()) any = true;
  }
  return any;
}

}  // namespace platform::progman
