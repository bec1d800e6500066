#pragma once

#include "platform/canvas/canvas.h"

// The calculator's own drawing on its window: engraved frames, outlines and
// filled boxes in half-pixel units (a value v is pixel 2v), and the frame sets
// of both layouts.
namespace calculator::shell {

inline constexpr platform::Color kFrameShadow{128, 128, 128};

void DrawSunkenFrame(platform::Canvas& canvas, int x, int y, int w, int h);
void DrawOutline(platform::Canvas& canvas, int x, int y, int w, int h, platform::Color colour, bool twoLines);
void FillBox(platform::Canvas& canvas, int x, int y, int w, int h, platform::Color colour);

// The frames, outlines and tally paper of each layout, in painting order.
void PaintFullLayoutFrames(platform::Canvas& canvas, platform::Color displayBackground);
void PaintCompactLayoutFrames(platform::Canvas& canvas);

}  // namespace calculator::shell
