#pragma once

#include <cstdint>
#include <string_view>

#include "calculator/engine/command_codes.h"
#include "calculator/engine/control_table.h"
#include "calculator/engine/engine_host.h"
#include "calculator/engine/engine_state.h"
#include "calculator/tally/tally_roll.h"

namespace calculator {

// The calculator: its registers, the tally roll beside them, and the command
// dispatcher that both window layouts feed.
class Engine {
 public:
  explicit Engine(EngineHost& host);

  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  EngineState& State() { return state_; }
  const EngineState& State() const { return state_; }
  TallyRoll& Roll() { return roll_; }
  const TallyRoll& Roll() const { return roll_; }
  EngineHost& Host() { return host_; }

  // One command of a window: commandWord is the code delivered with the
  // command, controlId the id of the control that sent it (0 for none).
  // Ends by redrawing the display of the layout.
  void FeedCommand(std::uint16_t commandWord, std::uint16_t controlId,
                   Layout layout = Layout::Full);

  // A command from the accelerator table, as the full window receives it:
  // forwarded to the compact layout when that is active, otherwise the button
  // is flashed and the full layout's FeedCommand runs.
  void FeedAcceleratorCommand(std::uint16_t commandWord, bool compactActive);

  // One character of pasted text or of a replayed macro; does not redraw.
  void FeedCharacter(char ch);

  // Feeds every character of text through FeedCharacter inside one command of
  // the layout, then redraws the display once.
  void FeedCharacters(std::string_view text, Layout layout = Layout::Full);

  // Flashes the push button of a key character (a carriage return flashes "=").
  void FlashButton(std::uint8_t ch);

  // What the first paint of the full window does besides drawing: clear the
  // calculator and show the payment timing. The paint then draws the display
  // and the panel as every paint does.
  void FirstPaint();

  // The layout whose command is running (the full layout between commands).
  Layout ActiveLayout() const { return layout_; }

  // Sets DecimalMode as the "Calculation mode" dialog does when closed with OK.
  void SetDecimalMode(int mode);

  // --- Operations shared by the commands ---
  void ShowReadout(int controlId, double value);
  void BeginEntry();
  void AppendEntryChar(char ch);
  // Formats x into the display; false (and the error state) when it cannot be shown.
  bool ShowValue(double x);
  double ReadDisplay() const;
  void ShowError();
  // Applies the operator character c; may replace it ('=' after a percentage
  // on + or -, ' ' after a constant calculation).
  char ApplyOperator(char c);
  void WriteTotalLines(std::string_view label);
  void ClearCalculator();
  bool UndoLastLine();
  // Appends a line whose value is the current Accumulator.
  void AppendTallyLine(std::string_view operatorText, std::string_view numberText, bool negative);
  // Appends a line with the display's text and sign.
  void AppendDisplayLine(std::string_view operatorText);
  void RedrawTallyPanel(int firstLine, bool updateScrollBar);

  // --- Commands ---
  void OperatorRoad(char c);
  void KeyboardCharacter(std::uint8_t keyChar);
  void Constant();
  void Square();
  void SquareRoot();
  void MemoryStore(CommandCode code);
  void MemoryRecall();
  void MemoryClear();
  void ExchangeWithAccumulator();
  void ExchangeWithMemory();
  void Undo();
  void ClearEntry();

 private:
  // Each layout takes a code as its row of the control table says; false when the code is to be
  // typed as a key instead.
  bool DispatchFull(CommandCode code);
  bool DispatchCompact(CommandCode code);
  bool TakeCommand(CommandCode code, Dispatch how);
  // The commands the engine carries out itself; false for any other code.
  bool RunEngineCommand(CommandCode code);
  void Digit(char ch);
  void Point();
  void Backspace();
  void EndConstant();

  EngineHost& host_;
  EngineState state_;
  TallyRoll roll_;
  Layout layout_ = Layout::Full;
};

}  // namespace calculator
