#pragma once

#include "platform/canvas/canvas.h"

namespace platform {

// A canvas that draws nowhere: for drawing code that runs where nothing is to be shown.
class NullCanvas final : public Canvas {
 public:
  void SetPenColor(Color) override {}
  void SetBrushColor(Color) override {}
  void SetTextColor(Color) override {}
  void FillRect(const Rect&) override {}
  void DrawLine(int, int, int, int) override {}
  void DrawText(const Rect&, std::string_view, HorizontalAlign) override {}
  void DrawImage(int, int, const ImageView&) override {}
};

}  // namespace platform
