#include "calculator/shell/background_bitmap.h"

#include <QApplication>
#include <QCursor>
#include <cstring>

namespace calculator::shell {
namespace {

// Puts the previous cursor back however the load ends.
class WaitCursor {
 public:
  WaitCursor() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
      active_ = true;
    }
  }
  ~WaitCursor() {
    if (active_) QApplication::restoreOverrideCursor();
  }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  bool active_ = false;
};

}  // namespace

QImage ImageFromIndexed(const IndexedBitmap& bitmap) {
  QImage image(bitmap.width, bitmap.height, QImage::Format_Indexed8);
  if (image.isNull()) return image;
  QList<QRgb> table;
  table.reserve(static_cast<qsizetype>(bitmap.palette.size()));
  for (const platform::Color& c : bitmap.palette) table.push_back(qRgb(c.red, c.green, c.blue));
  image.setColorTable(table);
  for (int y = 0; y < bitmap.height; ++y)
    std::memcpy(image.scanLine(y), bitmap.indices.data() + static_cast<std::size_t>(y) * bitmap.width,
                static_cast<std::size_t>(bitmap.width));
  return image;
}

LoadedBitmap LoadBackgroundBitmap(const std::string& path) {
  WaitCursor wait;
  LoadedBitmap loaded;
  BitmapReadResult read = ReadBitmapFile(path);
  loaded.status = read.status;
  if (read.status != BitmapStatus::Ok) return loaded;
  const QImage image = ImageFromIndexed(read.bitmap);
  loaded.pixmap = image.isNull() ? QPixmap() : QPixmap::fromImage(image);
  if (loaded.pixmap.isNull()) loaded.status = BitmapStatus::CannotCreate;
  return loaded;
}

void TileBitmap(QPainter& painter, const QPixmap& pixmap, const QSize& area) {
  for (const TileOrigin& origin : TileOrigins(area.width(), area.height(), pixmap.width(), pixmap.height()))
    painter.drawPixmap(origin.x, origin.y, pixmap);
}

}  // namespace calculator::shell
