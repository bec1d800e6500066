/*
 * Carries out canvas calls on a QPainter that belongs to the caller and must outlive the canvas.
 * The colours are kept here and applied per call. Fills and lines use fillRect, which leaves the
 * painter's pen alone, and DrawText restores what it sets; antialiasing, though, stays off after
 * the canvas is gone.
 */
#include "platform/ui/qpainter_canvas.h"

#include <QImage>
#include <cstdlib>

namespace platform::ui {

QColor ToQColor(Color color) { return QColor(color.red, color.green, color.blue); }

QPainterCanvas::QPainterCanvas(QPainter& painter, const QFont& font) : painter_(painter), font_(font) {
  painter_.setRenderHint(QPainter::Antialiasing, false);
}

void QPainterCanvas::SetPenColor(Color color) { pen_ = ToQColor(color); }
void QPainterCanvas::SetBrushColor(Color color) { brush_ = ToQColor(color); }
void QPainterCanvas::SetTextColor(Color color) { text_ = ToQColor(color); }

void QPainterCanvas::FillRect(const Rect& rect) {
  // The right and bottom edges are left out: 4, 8, 6, 11 fills columns 4 to 5 and rows 8 to 10.
  painter_.fillRect(QRect(rect.left, rect.top, rect.Width(), rect.Height()), brush_);
}

void QPainterCanvas::DrawLine(int x1, int y1, int x2, int y2) {
  if (y1 == y2) {
    if (x1 == x2) return;
    // The end point is left out: x2 lies outside the run of pixels.
    const int left = x1 < x2 ? x1 : x2 + 1;
    painter_.fillRect(QRect(left, y1, std::abs(x2 - x1), 1), pen_);
    return;
  }
  if (x1 == x2) {
    // Drawn upwards from 10 to 2, the run starts at 3 and is 8 long, so row 10 is painted and row
    // 2 is not.
    const int top = y1 < y2 ? y1 : y2 + 1;
    painter_.fillRect(QRect(x1, top, 1, std::abs(y2 - y1)), pen_);
    return;
  }
  // Slanted lines: step along the longer axis and stop one pixel short of the end.
  const int dx = x2 - x1, dy = y2 - y1;
  // At least 1 here, since both coordinates differ, so the divisions below are defined.
  const int steps = std::max(std::abs(dx), std::abs(dy));
  for (int i = 0; i < steps; ++i) {
    // Half a step, signed like the direction, rounds to the nearest pixel. From 0,0 to 4,2 this
    // paints 0,0, 1,1, 2,1 and 3,2.
    const int x = x1 + (dx * i + (dx >= 0 ? steps / 2 : -steps / 2)) / steps;
    const int y = y1 + (dy * i + (dy >= 0 ? steps / 2 : -steps / 2)) / steps;
    painter_.fillRect(QRect(x, y, 1, 1), pen_);
  }
}

void QPainterCanvas::DrawText(const Rect& box, std::string_view text, HorizontalAlign align) {
  int flags = Qt::AlignVCenter | Qt::TextSingleLine;
  switch (align) {
    case HorizontalAlign::Left:
      flags |= Qt::AlignLeft;
      break;
    case HorizontalAlign::Center:
      flags |= Qt::AlignHCenter;
      break;
    case HorizontalAlign::Right:
      flags |= Qt::AlignRight;
      break;
  }
  const QRect rect(box.left, box.top, box.Width(), box.Height());
  painter_.save();
  // Intersecting keeps any clip the painter already has.
  painter_.setClipRect(rect, Qt::IntersectClip);
  painter_.setFont(font_);
  painter_.setPen(text_);
  painter_.drawText(rect, flags,
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  painter_.restore();
}

void QPainterCanvas::DrawImage(int x, int y, const ImageView& image) {
  if (image.rgb == nullptr || image.width <= 0 || image.height <= 0) return;
  // The image wraps the caller's bytes without a copy. The row length is given because rows are
  // packed, while QImage would otherwise assume rows padded to four bytes.
  const QImage wrapped(image.rgb, image.width, image.height, image.width * 3, QImage::Format_RGB888);
  painter_.drawImage(QPoint(x, y), wrapped);
}

}  // namespace platform::ui
