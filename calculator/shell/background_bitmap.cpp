/*
 * Loads a background picture into a pixmap and paints it as tiles. The palette decoder gets the
 * file first; only if it reports another kind of picture do Qt's image readers try it. Both ways
 * produce a QImage, which is converted to a pixmap in one place at the end. Failures are returned
 * as a status and a reason, and showing them is left to the caller.
 */
#include "calculator/shell/background_bitmap.h"

#include <QApplication>
#include <QBuffer>
#include <QCursor>
#include <QImageReader>
#include <cstring>

#include "platform/files/regular_file.h"

namespace calculator::shell {
namespace {

// Puts the previous cursor back however the load ends.
class WaitCursor {
 public:
  // Override cursors need a QApplication; without one, nothing is set. Qt stacks these cursors, so
  // active_ makes the destructor take off only what this object put on.
  WaitCursor() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
      active_ = true;
    }
  }
  ~WaitCursor() {
    if (active_) QApplication::restoreOverrideCursor();
  }
  // A copy would restore the cursor a second time and take off one set elsewhere.
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  bool active_ = false;
};

// No picture file that a background can use is larger.
constexpr std::size_t kLargestPictureFile = std::size_t{256} << 20;

// A picture that is no palette bitmap, read by the toolkit; the reason when it cannot be.
QImage ReadOtherPicture(const std::string& path, std::string& reason) {
  platform::files::ReadResult file = platform::files::ReadRegularFile(path, kLargestPictureFile);
  if (file.status != platform::files::OpenStatus::Ok) {
    reason = file.status == platform::files::OpenStatus::TooLarge ? "the file is too large"
                                                                    : "it cannot be read";
    return {};
  }
  QByteArray bytes = QByteArray::fromStdString(file.content);
  // The buffer works on bytes itself and makes no copy, so bytes has to outlive the buffer and the
  // reader.
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // Turns or mirrors the picture as the orientation stored in the file asks, as in many camera
  // photos.
  reader.setAutoTransform(true);
  // The size is asked for before decoding, so a picture that is too large is refused without
  // decoding its pixels.
  const QSize size = reader.size();
  if (size.width() > kLargestBackgroundSide || size.height() > kLargestBackgroundSide) {
    reason = "the picture's width or height is too large";
    return {};
  }
  QImage image = reader.read();
  // An unsupported format leaves the reason empty, which tells LoadBackgroundBitmap that no reader
  // knew the file.
  if (image.isNull() && reader.error() != QImageReader::UnsupportedFormatError) reason = reader.errorString().toStdString();
  return image;
}

}  // namespace

QImage ImageFromIndexed(const IndexedBitmap& bitmap) {
  QImage image(bitmap.width, bitmap.height, QImage::Format_Indexed8);
  if (image.isNull()) return image;
  QList<QRgb> table;
  table.reserve(static_cast<qsizetype>(bitmap.palette.size()));
  for (const platform::Color& c : bitmap.palette) table.push_back(qRgb(c.red, c.green, c.blue));
  image.setColorTable(table);
  // Rows are copied one at a time because QImage pads each to a multiple of four bytes, while the
  // indices are packed: a width of 5 takes 8 bytes there and 5 here.
  for (int y = 0; y < bitmap.height; ++y)
    std::memcpy(image.scanLine(y), bitmap.indices.data() + static_cast<std::size_t>(y) * bitmap.width,
                static_cast<std::size_t>(bitmap.width));
  return image;
}

LoadedBitmap LoadBackgroundBitmap(const std::string& path) {
  WaitCursor wait;
  LoadedBitmap loaded;
  BitmapReadResult read = ReadBitmapFile(path);
  // The decoder's status and reason are the starting point and stay in force unless the second
  // reader has something more exact to say.
  loaded.status = read.status;
  loaded.reason = std::move(read.reason);
  QImage image;
  if (read.status == BitmapStatus::Ok) {
    image = ImageFromIndexed(read.bitmap);
  } else if (read.notPaletteBitmap) {
    std::string otherReason;
    image = ReadOtherPicture(path, otherReason);
    if (image.isNull()) {
      // A reader that knew the format says more; a file no reader knows is no picture at all.
      if (!otherReason.empty()) {
        loaded.reason = std::move(otherReason);
      } else if (read.status == BitmapStatus::NotValid) {
        loaded.reason = "it is neither a Windows bitmap nor another kind of picture that can be read";
      }
      return loaded;
    }
  } else {
    // The file could not be opened or was refused as a bitmap, so another reader is not tried.
    return loaded;
  }
  loaded.pixmap = image.isNull() ? QPixmap() : QPixmap::fromImage(image);
  loaded.status = loaded.pixmap.isNull() ? BitmapStatus::CannotCreate : BitmapStatus::Ok;
  if (loaded.status == BitmapStatus::Ok) {
    // After a success by the second reader, the decoder's refusal is still in here and has to go.
    loaded.reason.clear();
  } else {
    loaded.reason = "there is not enough memory for the picture";
  }
  return loaded;
}

// A null pixmap measures 0 by 0, for which TileOrigins gives no positions, so nothing is drawn.
void TileBitmap(QPainter& painter, const QPixmap& pixmap, const QSize& area) {
  for (const TileOrigin& origin : TileOrigins(area.width(), area.height(), pixmap.width(), pixmap.height()))
    painter.drawPixmap(origin.x, origin.y, pixmap);
}

}  // namespace calculator::shell
