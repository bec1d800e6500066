#include "platform/progman/qt_icon_theme_writer.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <map>

#include "platform/progman/icon_directory.h"

#include "platform/progman/host_bridge.h"

namespace platform::progman {

namespace {

// Icon files are small; a larger file is not one.
constexpr std::size_t kIconFileLimit = 4 * 1024 * 1024;

// One image of an icon file on its own: a PNG as it is, a bitmap as an icon file of one entry,
// which is the form Qt's icon reader takes.
QImage Decode(std::string_view bytes, const IconImage& image) {
  const std::string_view data = bytes.substr(image.offset, image.size);
  QByteArray file;
  const char* format = "PNG";
  if (!image.png) {
    format = "ICO";
    const unsigned char side = static_cast<unsigned char>(image.width >= 256 ? 0 : image.width);
    const std::uint32_t size = static_cast<std::uint32_t>(data.size());
    const std::uint32_t offset = 22;
    const unsigned char header[22] = {0, 0, 1, 0, 1, 0, side, side, 0, 0, 1, 0,
                                      static_cast<unsigned char>(image.bitCount), 0,
                                      static_cast<unsigned char>(size), static_cast<unsigned char>(size >> 8),
                                      static_cast<unsigned char>(size >> 16), static_cast<unsigned char>(size >> 24),
                                      static_cast<unsigned char>(offset), 0, 0, 0};
    file.append(reinterpret_cast<const char*>(header), sizeof(header));
  }
  file.append(data.data(), static_cast<qsizetype>(data.size()));
  QImage decoded = QImage::fromData(file, format);
  // The header promised this size; an image that turns out otherwise is not used.
  if (decoded.width() != image.width || decoded.height() != image.width) return {};
  return decoded;
}

// Per square size the image of the most colours.
std::map<int, QImage> ImagesBySize(std::string_view bytes) {
  std::map<int, QImage> bySize;
  for (const IconImage& image : IconImagesToDecode(bytes)) {
    QImage decoded = Decode(bytes, image);
    if (!decoded.isNull()) bySize[image.width] = std::move(decoded);
  }
  return bySize;
}

}  // namespace

bool QtIconThemeWriter::Write(const std::filesystem::path& iconFile, const std::string& name,
                              const std::filesystem::path& themeRoot) {
  const std::optional<std::string> bytes = ReadWholeFile(iconFile, kIconFileLimit);
  if (!bytes) return false;
  const std::map<int, QImage> images = ImagesBySize(*bytes);
  bool any = false;
  for (const auto& [size, image] : images) {
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    if (!image.save(&out, "PNG")) continue;
    const std::string dimension = std::to_string(size) + "x" + std::to_string(size);
    const std::filesystem::path dir = themeRoot / dimension / "apps";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::filesystem::path file = dir / (name + ".png");
    const std::string_view content(png.constData(), static_cast<std::size_t>(png.size()));
    if (WriteIfChanged(file, content).ok()) any = true;
  }
  return any;
}

}  // namespace platform::progman
