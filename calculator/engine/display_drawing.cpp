/*
 * Places and paints the main display for both layouts, taking the digits and the sign from the
 * engine state.
 */
#include "calculator/engine/display_drawing.h"

namespace calculator {

platform::Rect DisplayRect(Layout layout) {
  if (layout == Layout::Compact) return {12, 224, 12 + 143, 224 + 18};
  return {338, 11, 338 + 143, 11 + 18};
}

std::string DisplayedText(const EngineState& state) {
  return state.DisplayNegative ? "-" + state.DisplayText : state.DisplayText;
}

void DrawDisplay(platform::Canvas& canvas, Layout layout, const EngineState& state,
                 platform::Color background, platform::Color foreground) {
  // Both layouts use a box of 143 by 18, so only its origin differs and the text width of 141
  // suits either.
  const platform::Rect rect = DisplayRect(layout);
  canvas.SetBrushColor(background);
  canvas.FillRect(rect);
  canvas.SetTextColor(foreground);
  // The text's right edge is two pixels inside the rectangle.
  const platform::Rect textBox{rect.left, rect.top, rect.left + 141, rect.bottom};
  canvas.DrawText(textBox, DisplayedText(state), platform::HorizontalAlign::Right);
}

}  // namespace calculator
