#pragma once

#include <QFont>
#include <QPainter>

#include "platform/canvas/canvas.h"

namespace platform::ui {

// Draws the Canvas calls with a QPainter in device pixels, without smoothing,
// so that every line and fill lands on exactly the pixels the call names.
class QPainterCanvas final : public Canvas {
 public:
  QPainterCanvas(QPainter& painter, const QFont& font);

  void SetPenColor(Color color) override;
  void SetBrushColor(Color color) override;
  void SetTextColor(Color color) override;
  void FillRect(const Rect& rect) override;
  void DrawLine(int x1, int y1, int x2, int y2) override;
  void DrawText(const Rect& box, std::string_view text, HorizontalAlign align) override;
  void DrawImage(int x, int y, const ImageView& image) override;

 private:
  QPainter& painter_;
  QFont font_;
  QColor pen_ = Qt::black;
  QColor brush_ = Qt::white;
  QColor text_ = Qt::black;
};

QColor ToQColor(Color color);

}  // namespace platform::ui
