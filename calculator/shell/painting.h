#pragma once

#include <string_view>

#include "platform/canvas/canvas.h"

// The calculator's own drawing on its window: engraved frames, outlines and
// filled boxes in half-pixel units (a value v is pixel 2v), the frame sets of
// both layouts, and the main display.
namespace calculator::shell {

inline constexpr platform::Color kFrameShadow{128, 128, 128};

void DrawSunkenFrame(platform::Canvas& canvas, int x, int y, int w, int h);
void DrawOutline(platform::Canvas& canvas, int x, int y, int w, int h, platform::Color colour, bool twoLines);
void FillBox(platform::Canvas& canvas, int x, int y, int w, int h, platform::Color colour);

// The frames, outlines and tally paper of each layout, in painting order.
void PaintFullLayoutFrames(platform::Canvas& canvas, platform::Color displayBackground);
void PaintCompactLayoutFrames(platform::Canvas& canvas);

enum class Layout { Full, Compact };

// The main display's rectangle in client pixels.
platform::Rect DisplayRect(Layout layout);

// Fills the display rectangle and writes the number right-aligned against
// x + 141, with "-" in front when negative.
void DrawMainDisplay(platform::Canvas& canvas, Layout layout, std::string_view displayText, bool negative,
                     platform::Color foreground, platform::Color background);

}  // namespace calculator::shell
