#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "calculator/engine/engine.h"
#include "calculator/engine/engine_host.h"
#include "calculator/tally/tally_roll.h"
#include "platform/canvas/canvas.h"

namespace tabulon_replay {

// The white-space separated tokens of a key script.
std::vector<std::string_view> SplitTokens(std::string_view script);

// A scroll bar that only remembers its position: the range has nothing to show without a window.
class RecordedScrollBar final : public calculator::TallyScrollBar {
 public:
  void SetRange(int /*minimum*/, int /*maximum*/) override {}
  void SetPosition(int position) override { position_ = position; }
  int Position() const override { return position_; }

 private:
  int position_ = 0;
};

// Stands in for the calculator's windows: keeps the read-out texts, writes
// message boxes and shell commands as "message=" and "shell=" lines, and
// draws the display and the tally panel on a canvas when one is given.
class ReplayHost final : public calculator::EngineHost, public calculator::TallyPanelSurface {
 public:
  explicit ReplayHost(platform::Canvas* canvas = nullptr) : canvas_(canvas) { readouts_.fill("0"); }

  void SetReadoutText(int controlId, std::string_view text) override;
  void FlashButton(int) override {}
  void ShowMessage(std::string_view text) override;
  void RefreshDisplay(calculator::Layout layout) override;
  void RunShellCommand(calculator::CommandCode code, calculator::Layout layout) override;

  calculator::Layout ActiveLayout() const override { return layout_; }
  platform::Canvas& PanelCanvas() override;
  calculator::TallyScrollBar& PanelScrollBar() override { return scrollBar_; }

  void SetEngine(const calculator::Engine* engine) { engine_ = engine; }
  void SetLayout(calculator::Layout layout) { layout_ = layout; }
  const std::string& Readout(int controlId) const;
  const RecordedScrollBar& ScrollBar() const { return scrollBar_; }
  std::vector<std::string>& Output() { return output_; }

 private:
  platform::Canvas* canvas_;
  const calculator::Engine* engine_ = nullptr;
  calculator::Layout layout_ = calculator::Layout::Full;
  std::array<std::string, 8> readouts_;
  RecordedScrollBar scrollBar_;
  std::vector<std::string> output_;
};

// Runs key scripts against one engine, started as the program is after its
// first paint.
//
// Tokens: "[N]" clicks control N; "{fix:N}" sets the decimal mode as the
// "Calculation mode" dialog does; "{feed:TEXT}" pastes TEXT; "<BS>", "<ENTER>",
// "<CTRL-P>", "<CTRL-INS>", "<SHIFT-INS>" are those keys; any other token is
// typed character by character through the accelerator table "TABULON".
class ReplayDriver {
 public:
  explicit ReplayDriver(bool compact = false, platform::Canvas* canvas = nullptr);

  void RunScript(std::string_view script);
  void RunToken(std::string_view token);
  // A key of the keyboard: a typed character or a key the accelerator table names.
  void TypeCharacter(char ch);

  // "message=" and "shell=" lines written so far.
  std::vector<std::string>& Output() { return host_.Output(); }
  // The closing lines: display, state, pending operator, registers, read-outs, tally lines.
  std::vector<std::string> FinalReport() const;

  calculator::Engine& Engine() { return engine_; }
  const ReplayHost& Host() const { return host_; }

 private:
  void PressKey(bool isCharacter, int code, bool control, bool shift);

  bool compact_;
  ReplayHost host_;
  calculator::Engine engine_;
};

}  // namespace tabulon_replay
