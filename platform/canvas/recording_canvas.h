#pragma once

#include <string>
#include <vector>

#include "platform/canvas/canvas.h"

namespace platform {

// A canvas that keeps one readable line per drawing call, for tests and benchmarks.
class RecordingCanvas final : public Canvas {
 public:
  void SetPenColor(Color color) override;
  void SetBrushColor(Color color) override;
  void SetTextColor(Color color) override;
  void FillRect(const Rect& rect) override;
  void DrawLine(int x1, int y1, int x2, int y2) override;
  void DrawText(const Rect& box, std::string_view text, HorizontalAlign align) override;
  void DrawImage(int x, int y, const ImageView& image) override;

  const std::vector<std::string>& Calls() const { return calls_; }
  void Clear() { calls_.clear(); }

 private:
  std::vector<std::string> calls_;
};

}  // namespace platform
