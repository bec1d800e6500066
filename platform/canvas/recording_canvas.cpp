/*
 * Turns each drawing call into one line of text appended to a list, so that a test can compare
 * what was drawn, and in which order, as plain strings. Colour changes become lines of their own;
 * the fill, line and text lines that follow do not repeat the colour in force.
 */
#include "platform/canvas/recording_canvas.h"

#include <sstream>

namespace platform {
namespace {

std::string ColorText(Color c) {
  std::ostringstream out;
  // Without the int casts the stream would write each std::uint8_t as a character, not as the
  // number 255.
  out << int{c.red} << ',' << int{c.green} << ',' << int{c.blue};
  return out.str();
}

std::string RectText(const Rect& r) {
  std::ostringstream out;
  out << r.left << ',' << r.top << ',' << r.right << ',' << r.bottom;
  return out.str();
}

const char* AlignText(HorizontalAlign align) {
  switch (align) {
    case HorizontalAlign::Left: return "left";
    case HorizontalAlign::Center: return "center";
    case HorizontalAlign::Right: return "right";
  }
  return "?";
}

}  // namespace

void RecordingCanvas::SetPenColor(Color color) { calls_.push_back("pen " + ColorText(color)); }
void RecordingCanvas::SetBrushColor(Color color) { calls_.push_back("brush " + ColorText(color)); }
void RecordingCanvas::SetTextColor(Color color) { calls_.push_back("textcolor " + ColorText(color)); }
void RecordingCanvas::FillRect(const Rect& rect) { calls_.push_back("fill " + RectText(rect)); }

void RecordingCanvas::DrawLine(int x1, int y1, int x2, int y2) {
  std::ostringstream out;
  out << "line " << x1 << ',' << y1 << ',' << x2 << ',' << y2;
  calls_.push_back(out.str());
}

void RecordingCanvas::DrawText(const Rect& box, std::string_view text, HorizontalAlign align) {
  std::string call = "text ";
  call += RectText(box);
  call += ' ';
  call += AlignText(align);
  call += " \"";
  call += text;
  call += '"';
  calls_.push_back(std::move(call));
}

void RecordingCanvas::DrawImage(int x, int y, const ImageView& image) {
  std::ostringstream out;
  // Only position and size are kept and the pixels are never read, so two different pictures of
  // one size give the same line.
  out << "image " << x << ',' << y << ' ' << image.width << 'x' << image.height;
  calls_.push_back(out.str());
}

}  // namespace platform
