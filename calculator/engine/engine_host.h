#pragma once

#include <string_view>

#include "calculator/engine/command_codes.h"
#include "calculator/tally/tally_roll.h"

namespace calculator {

// What the engine needs from the windows. The Qt windows implement it; tests
// and the replay tool fake it.
class EngineHost {
 public:
  virtual ~EngineHost() = default;

  // Sets the text of one of the read-outs 401 to 408 of the full layout.
  virtual void SetReadoutText(int controlId, std::string_view text) = 0;
  // Shows the control with this id pressed for a moment; ids without a control are ignored.
  virtual void FlashButton(int controlId) = 0;
  // A message box with the caption "Tabulon" and one OK button, owned by the active window.
  virtual void ShowMessage(std::string_view text) = 0;
  // Redraws the main display of the layout in use from the engine state.
  virtual void RefreshDisplay(Layout layout) = 0;
  // A command that belongs to the windows: the control table's Dispatch::Shell rows.
  // Runs inside the engine's command; paste and macro replay feed their
  // characters back through Engine::FeedCharacter.
  virtual void RunShellCommand(CommandCode code, Layout layout) = 0;
};

}  // namespace calculator
