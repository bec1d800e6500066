#pragma once

#include <QPainter>
#include <QPixmap>
#include <string>

#include "calculator/shell/bitmap_file.h"

namespace calculator::shell {

// The picture of a bitmap file converted once for the screen, or the reason it
// could not be.
struct LoadedBitmap {
  BitmapStatus status = BitmapStatus::CannotOpen;
  QPixmap pixmap;      // null unless status is Ok
  std::string reason;  // why not, when status is not Ok
};

QImage ImageFromIndexed(const IndexedBitmap& bitmap);

// Reads the file with the wait cursor showing. Palette bitmaps go through our own decoder; any
// other picture the toolkit can read (a deeper bitmap, PNG, JPEG) is drawn as it reads it. The
// caller shows the message of a failure (BitmapFailureMessage).
LoadedBitmap LoadBackgroundBitmap(const std::string& path);

// Copies the picture over the area from its top left corner.
void TileBitmap(QPainter& painter, const QPixmap& pixmap, const QSize& area);

}  // namespace calculator::shell
