#include "platform/progman/qt_icon_theme_writer.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <map>

#include "platform/progman/host_bridge.h"

namespace platform::progman {

namespace {

// Icon files are small; a larger file is not one.
constexpr std::size_t kIconFileLimit = 4 * 1024 * 1024;
constexpr int kSmallestSize = 16;
constexpr int kLargestSize = 512;

// Per square size the image of the most colours.
std::map<int, QImage> ImagesBySize(const QByteArray& bytes) {
  std::map<int, QImage> bySize;
  QBuffer buffer;
  buffer.setData(bytes);
  QImageReader reader(&buffer);
  const int count = std::max(1, reader.imageCount());
  for (int i = 0; i < count; ++i) {
    if (i > 0 && !reader.jumpToImage(i)) break;
    const QImage image = reader.read();
    if (image.isNull() || image.width() != image.height()) continue;
    if (image.width() < kSmallestSize || image.width() > kLargestSize) continue;
    QImage& best = bySize[image.width()];
    if (best.isNull() || image.depth() > best.depth()) best = image;
  }
  return bySize;
}

}  // namespace

bool QtIconThemeWriter::Write(const std::filesystem::path& iconFile, const std::string& name,
                              const std::filesystem::path& themeRoot) {
  const std::optional<std::string> bytes = ReadWholeFile(iconFile, kIconFileLimit);
  if (!bytes) return false;
  const std::map<int, QImage> images = ImagesBySize(QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size())));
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
    if (ReadWholeFile(file, content.size() + 1) == content ||
        WriteFileAtomically(file, content, 0644, SyncToDisk::No)) {
      any = true;
    }
  }
  return any;
}

}  // namespace platform::progman
