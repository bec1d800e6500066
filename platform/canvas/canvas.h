#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

struct Color {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const Color&, const Color&) = default;
};

inline constexpr Color kWhite{255, 255, 255};
inline constexpr Color kBlack{0, 0, 0};

// A rectangle in device pixels; right and bottom are exclusive.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

enum class HorizontalAlign { Left, Center, Right };

// A top-down 24-bit image that a canvas can copy to the device.
struct ImageView {
  int width = 0;
  int height = 0;
  const std::uint8_t* rgb = nullptr;  // width * height * 3 bytes, rows top to bottom
};

// Everything the logic layers draw goes through this port, so the pixel
// geometry can be checked by a recording canvas in tests and painted by
// QPainter in the programs.
class Canvas {
 public:
  virtual ~Canvas() = default;

  virtual void SetPenColor(Color color) = 0;
  virtual void SetBrushColor(Color color) = 0;
  virtual void SetTextColor(Color color) = 0;

  // Fills the rectangle with the brush colour, no outline.
  virtual void FillRect(const Rect& rect) = 0;
  // A one-pixel line in the pen colour from (x1, y1) up to, not including, (x2, y2).
  virtual void DrawLine(int x1, int y1, int x2, int y2) = 0;
  // Text in the current font and text colour, aligned inside box, clipped to it,
  // vertically centred on one line.
  virtual void DrawText(const Rect& box, std::string_view text, HorizontalAlign align) = 0;
  virtual void DrawImage(int x, int y, const ImageView& image) = 0;
};

}  // namespace platform
