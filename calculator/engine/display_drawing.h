#pragma once

#include <string>

#include "calculator/engine/engine_state.h"
#include "calculator/tally/tally_roll.h"
#include "platform/canvas/canvas.h"

namespace calculator {

// The main display's rectangle in the client area of the layout's window.
platform::Rect DisplayRect(Layout layout);

// The display as drawn: "-" and the digits when negative.
std::string DisplayedText(const EngineState& state);

// Fills the display rectangle with the background colour and draws the text
// right-aligned against x + 141 in the foreground colour, clipped to the
// rectangle. The caller selects the display font first.
void DrawDisplay(platform::Canvas& canvas, Layout layout, const EngineState& state,
                 platform::Color background, platform::Color foreground);

}  // namespace calculator
