/*
 * Draws the fixed frames of both window layouts on a canvas. Each helper doubles its arguments
 * into pixels before drawing, and the two layout functions place the helpers' shapes at fixed
 * coordinates. Later shapes cover earlier ones, so the order of the calls matters.
 */
#include "calculator/shell/painting.h"

namespace calculator::shell {

using platform::Canvas;
using platform::Color;

// Grey at the top and left with white at the bottom and right makes the area look pressed in. Two
// nested rings give the border its depth. White is drawn second, so it wins wherever both colours
// meet.
void DrawSunkenFrame(Canvas& canvas, int x, int y, int w, int h) {
  const int X = 2 * x, Y = 2 * y, W = 2 * w, H = 2 * h;
  canvas.SetPenColor(kFrameShadow);
  canvas.DrawLine(X, Y, X, Y + H - 1);
  canvas.DrawLine(X, Y, X + W - 1, Y);
  canvas.DrawLine(X + 1, Y + 1, X + 1, Y + H - 2);
  canvas.DrawLine(X + 1, Y + 1, X + W - 2, Y + 1);
  canvas.SetPenColor(platform::kWhite);
  canvas.DrawLine(X + 1, Y + H - 2, X + W - 2, Y + H - 2);
  canvas.DrawLine(X + W - 2, Y + 1, X + W - 2, Y + H - 1);
  canvas.DrawLine(X + W - 1, Y, X + W - 1, Y + H);
  canvas.DrawLine(X + 1, Y + H - 1, X + W - 1, Y + H - 1);
}

void DrawOutline(Canvas& canvas, int x, int y, int w, int h, Color colour, bool twoLines) {
  const int X = 2 * x, Y = 2 * y, W = 2 * w, H = 2 * h;
  canvas.SetPenColor(colour);
  canvas.DrawLine(X, Y, X, Y + H - 1);
  canvas.DrawLine(X, Y, X + W - 1, Y);
  canvas.DrawLine(X + 1, Y + H - 1, X + W - 1, Y + H - 1);
  canvas.DrawLine(X + W - 1, Y, X + W - 1, Y + H);
  if (!twoLines) return;
  canvas.DrawLine(X + 1, Y + H - 2, X + W - 2, Y + H - 2);
  canvas.DrawLine(X + W - 2, Y + 1, X + W - 2, Y + H - 1);
  canvas.DrawLine(X + 1, Y + 1, X + 1, Y + H - 2);
  canvas.DrawLine(X + 1, Y + 1, X + W - 2, Y + 1);
}

void FillBox(Canvas& canvas, int x, int y, int w, int h, Color colour) {
  // An outline and a fill in one colour cover exactly the rectangle.
  canvas.SetPenColor(colour);
  // The rectangle is given by its edges, not its size: x = 245 with w = 72 runs from pixel 490 to
  // 634.
  canvas.SetBrushColor(colour);
  canvas.FillRect({2 * x, 2 * y, 2 * (x + w), 2 * (y + h)});
}

// The coloured outlines sit one unit inside their frames, so the frame 20, 4, 56, 36 gets the
// outline 21, 5, 54, 34. The paper is filled before its black outline, which has the same
// rectangle and would otherwise be painted over.
void PaintFullLayoutFrames(Canvas& canvas, Color displayBackground) {
  DrawSunkenFrame(canvas, 168, 4, 74, 12);
  DrawSunkenFrame(canvas, 20, 4, 56, 36);
  DrawSunkenFrame(canvas, 94, 4, 56, 36);
  DrawSunkenFrame(canvas, 243, 4, 76, 104);
  DrawSunkenFrame(canvas, 5, 94, 209, 13);
  DrawOutline(canvas, 21, 5, 54, 34, displayBackground, true);
  DrawOutline(canvas, 95, 5, 54, 34, displayBackground, true);
  DrawOutline(canvas, 169, 5, 72, 10, displayBackground, true);
  FillBox(canvas, 245, 8, 72, 86, platform::kWhite);
  DrawOutline(canvas, 245, 8, 72, 86, platform::kBlack, false);
}

void PaintCompactLayoutFrames(Canvas& canvas) {
  DrawSunkenFrame(canvas, 4, 3, 76, 15);
  DrawSunkenFrame(canvas, 4, 22, 76, 102);
  DrawSunkenFrame(canvas, 4, 128, 76, 48);
  FillBox(canvas, 6, 24, 72, 86, platform::kWhite);
  DrawOutline(canvas, 6, 24, 72, 86, platform::kBlack, false);
}

}  // namespace calculator::shell
