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
  QPixmap pixmap;  // null unless status is Ok
};

QImage ImageFromIndexed(const IndexedBitmap& bitmap);

// Reads the file with the wait cursor showing; the caller shows the message of
// a failure (BitmapStatusMessage).
LoadedBitmap LoadBackgroundBitmap(const std::string& path);

// Copies the picture over the area from its top left corner.
void TileBitmap(QPainter& painter, const QPixmap& pixmap, const QSize& area);

}  // namespace calculator::shell
