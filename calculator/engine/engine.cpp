/*
 * Turns buttons, accelerators, typed keys and pasted text into changes of one EngineState and
 * lines on the tally roll. FeedCommand looks up how a code is taken and runs an engine command,
 * calls the host or types a key; operator keys then meet in OperatorRoad, where ApplyOperator
 * finishes the operation that was waiting. EntryState decides whether a digit extends the number
 * or starts a new one, and a PendingOperator of ' ' means that nothing waits. The windows are
 * refreshed at the end of each feed, not at each change.
 */
#include "calculator/engine/engine.h"

#include <cmath>
#include <string>

#include "calculator/engine/control_table.h"
#include "calculator/engine/financial_commands.h"
#include "calculator/engine/number_format.h"

namespace calculator {
namespace {

constexpr std::string_view kNoMoreToUndo = "No more to undo";

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

bool IsOperatorKey(char ch) {
  switch (ch) {
    case '+': case '-': case '*': case '/': case '=': case '%': case '^': return true;
    default: return false;
  }
}

// Operators that can wait for a right operand.
bool IsPendingOperator(char ch) {
  // '=' and '%' are operator keys as well, but they complete a calculation and so never wait.
  return ch == '+' || ch == '-' || ch == '*' || ch == '/' || ch == '^';
}

// Used only on the keyboard road, after dispatch, because 'f' and 'F' are different commands
// there.
char UpperCase(std::uint8_t ch) {
  if (ch >= 'a' && ch <= 'z') ch = static_cast<std::uint8_t>(ch - 'a' + 'A');
  return static_cast<char>(ch);
}

// Keeps infinities and NaN out of the registers after a failed step.
double FiniteOrZero(double x) { return std::isfinite(x) ? x : 0.0; }

}  // namespace

Engine::Engine(EngineHost& host) : host_(host) {}

void Engine::FeedCommand(std::uint16_t commandWord, std::uint16_t controlId, Layout layout) {
  // Saved and put back so that a feed nested inside another, such as one started by a shell
  // command, leaves the outer call's layout as it was.
  const Layout previous = layout_;
  layout_ = layout;

  CommandCode code = controlId;
  std::uint8_t keyChar = static_cast<std::uint8_t>(commandWord & 0xFF);
  // The low byte of 312 is 56, the character '8', so the key must be replaced by hand. Code 0 has
  // no row and therefore goes to the keyboard road.
  if (code == cmd::kPowerKey) {
    keyChar = '^';
    code = 0;
  }
  // A word below 256 is the code itself, which is how accelerators work, as they pass control id
  // 0. For larger words the control id counts: Square is 314, and its low byte 58 would find
  // nothing.
  if ((commandWord >> 8) == 0) code = static_cast<CommandCode>(commandWord & 0xFF);

  const bool handled = layout == Layout::Full ? DispatchFull(code) : DispatchCompact(code);
  if (!handled) KeyboardCharacter(keyChar);

  host_.RefreshDisplay(layout);
  layout_ = previous;
}

bool Engine::DispatchFull(CommandCode code) { return TakeCommand(code, DispatchOf(code, Layout::Full)); }

bool Engine::DispatchCompact(CommandCode code) { return TakeCommand(code, DispatchOf(code, Layout::Compact)); }

bool Engine::TakeCommand(CommandCode code, Dispatch how) {
  switch (how) {
    case Dispatch::Engine: return RunEngineCommand(code);
    case Dispatch::Shell: host_.RunShellCommand(code, layout_); return true;
    case Dispatch::Key: return false;
  }
  return false;
}

bool Engine::RunEngineCommand(CommandCode code) {
  switch (code) {
    case cmd::kExchangeAccumulator: ExchangeWithAccumulator(); return true;
    case cmd::kExchangeMemory: ExchangeWithMemory(); return true;
    case cmd::kSquare: Square(); return true;
    case cmd::kSquareRoot: SquareRoot(); return true;
    case cmd::kMemoryIn:
    case cmd::kMemoryAdd:
    case cmd::kMemorySubtract: MemoryStore(code); return true;
    case cmd::kMemoryRecall: MemoryRecall(); return true;
    case cmd::kMemoryClear: MemoryClear(); return true;
    case cmd::kSetPeriods:
    case cmd::kSetInterestRate:
    case cmd::kSetPresentValue:
    case cmd::kSetFutureValue:
    case cmd::kSetPayment: SetFinancialRegister(*this, code); return true;
    case cmd::kComputePeriods:
    case cmd::kComputePresentValue:
    case cmd::kComputeFutureValue:
    case cmd::kComputePayment:
    case cmd::kComputeInterestRate: ComputeFinancialRegister(*this, code); return true;
    case cmd::kMode: TogglePaymentTiming(*this); return true;
    case cmd::kZap: ZapRegisters(*this); return true;
    case cmd::kUndo: Undo(); return true;
    case cmd::kClearEntry: ClearEntry(); return true;
    case cmd::kSplit: SplitPaymentCommand(*this); return true;
    case cmd::kBalance: LoanBalanceCommand(*this); return true;
    case cmd::kApr: AprCommand(*this); return true;
    case cmd::kConstant: Constant(); return true;
    default: return false;
  }
}

void Engine::FeedAcceleratorCommand(std::uint16_t commandWord, bool compactActive) {
  // FeedCommand would take the control id for such a word, and that is 0 here, so the command
  // would be lost and its low byte typed.
  if (commandWord >= 256) return;
  if (compactActive) {
    FeedCommand(commandWord, 0, Layout::Compact);
    return;
  }
  FlashButton(static_cast<std::uint8_t>(commandWord));
  FeedCommand(commandWord, 0, Layout::Full);
}

void Engine::KeyboardCharacter(std::uint8_t keyChar) {
  char ch = UpperCase(keyChar);
  // Comes before Enter is turned into '=', so Enter is blocked too while an error is shown. The
  // blank matches no branch below.
  if (state_.EntryState == EntryState::ErrorShown && ch != 'C') ch = ' ';
  if (ch == '\r') ch = '=';

  if (IsDigit(ch)) {
    Digit(ch);
  } else if (ch == '.') {
    Point();
  } else if (ch == '\b') {
    Backspace();
  } else if (ch == '_') {
    state_.DisplayNegative = !state_.DisplayNegative;
  } else if (IsOperatorKey(ch)) {
    OperatorRoad(ch);
  } else if (ch == 'C') {
    ClearCalculator();
  }
}

void Engine::FeedCharacter(char ch) {
  // As with typed keys, an error stays on the display until the user clears it: pasted text and
  // macros cannot clear it, since 'C' is not one of their characters.
  if (state_.EntryState == EntryState::ErrorShown) return;
  // Other characters are skipped, so "1,234" is read as 1234. A '-' is always the operator, never
  // a sign, so "-5" subtracts.
  if (IsDigit(ch)) {
    Digit(ch);
  } else if (ch == '.') {
    Point();
  } else if (IsOperatorKey(ch)) {
    OperatorRoad(ch);
  }
}

void Engine::FeedCharacters(std::string_view text, Layout layout) {
  const Layout previous = layout_;
  layout_ = layout;
  for (char ch : text) FeedCharacter(ch);
  host_.RefreshDisplay(layout);
  layout_ = previous;
}

void Engine::FlashButton(std::uint8_t ch) {
  host_.FlashButton(ch == '\r' ? int{'='} : int{ch});
}

void Engine::FirstPaint() {
  // Adds a "C" line to the roll, so every first paint leaves a trace there.
  ClearCalculator();
  host_.SetReadoutText(readout::kPaymentTiming,
                       state_.PaymentTiming == 'B' ? "Arrears" : "Advance");
}

void Engine::SetDecimalMode(int mode) {
  // A mode outside 1 to 8 is ignored and the earlier one stays.
  if (mode >= 1 && mode <= 8) state_.DecimalMode = static_cast<std::int16_t>(mode);
}

// --- Entry and display ---

void Engine::Digit(char ch) {
  BeginEntry();
  // Drops the leading zero, so 0 then 5 reads "5". Point keeps it, which gives "0.".
  if (state_.DisplayText == "0") state_.DisplayText.clear();
  AppendEntryChar(ch);
}

void Engine::Point() {
  BeginEntry();
  if (state_.DisplayText.find('.') == std::string::npos) AppendEntryChar('.');
}

void Engine::Backspace() {
  // After a result this resets the display to "0", so Backspace discards a result whole instead of
  // cutting its last digit.
  BeginEntry();
  if (state_.DisplayText.size() <= 1) {
    state_.DisplayText = "0";
  } else {
    state_.DisplayText.pop_back();
  }
}

void Engine::BeginEntry() {
  if (state_.EntryState != EntryState::ResultShown) return;
  state_.EntryState = EntryState::Entering;
  state_.DisplayText = "0";
  state_.DisplayNegative = false;
}

void Engine::AppendEntryChar(char ch) {
  // Characters beyond the display's capacity are dropped without an error.
  if (state_.DisplayText.size() < kDisplayCapacity) state_.DisplayText += ch;
}

// When the value cannot be formatted, the answer is false, ErrorShown is already set and an
// "Error" line is on the roll.
bool Engine::ShowValue(double x) {
  const auto text = FormatDisplayValue(x, state_.DecimalMode);
  if (!text) {
    ShowError();
    return false;
  }
  state_.DisplayText = text->digits;
  state_.DisplayNegative = text->negative;
  return true;
}

double Engine::ReadDisplay() const {
  return ParseDisplayText(state_.DisplayText, state_.DisplayNegative);
}

void Engine::ShowError() {
  state_.EntryState = EntryState::ErrorShown;
  state_.DisplayText = "Error";
  state_.DisplayNegative = false;
  AppendTallyLine(" ", "Error", false);
}

void Engine::ShowReadout(int controlId, double value) {
  const SignedText text = FormatReadout(value);
  // The formatted text also stays in the state, where MemoryClear picks it up for its tally line
  // right after this call.
  state_.ReadoutNegative = text.negative;
  state_.ReadoutText = text.digits;
  std::string shown;
  if (controlId == readout::kConstant) {
    shown += state_.ConstantChar;
    shown += ' ';
  }
  if (text.negative) shown += '-';
  shown += text.digits;
  host_.SetReadoutText(controlId, shown);
}

// --- Tally roll ---

void Engine::AppendTallyLine(std::string_view operatorText, std::string_view numberText,
                             bool negative) {
  // Each line is stored with the accumulator of that moment, which undo later reads back.
  roll_.AppendTallyLine(operatorText, numberText, negative, state_.Accumulator);
}

void Engine::AppendDisplayLine(std::string_view operatorText) {
  AppendTallyLine(operatorText, state_.DisplayText, state_.DisplayNegative);
}

void Engine::RedrawTallyPanel(int firstLine, bool updateScrollBar) {
  roll_.RedrawTallyPanel(firstLine, updateScrollBar);
}

// --- Arithmetic ---

void Engine::OperatorRoad(char c) {
  // The operator may come back changed: ' ' after a constant calculation, '=' after a percentage
  // added or subtracted.
  c = ApplyOperator(c);
  if (c == '=' || c == '%' || c == '^') {
    // Totals and powers continue from the number as displayed, other operators from the
    // unformatted WorkValue.
    state_.Accumulator = ReadDisplay();
  } else {
    state_.Accumulator = FiniteOrZero(state_.WorkValue);
  }
  // The line was appended before the accumulator changed, so its stored value is corrected here,
  // before total lines follow it.
  roll_.SetLastValue(state_.Accumulator);
  // Tests the old operator, so it must run before the next line replaces it. With none waiting,
  // the first operand is shown again in the current decimal mode.
  if (state_.PendingOperator == ' ') ShowValue(state_.Accumulator);
  state_.PendingOperator = c;
  if (c == '%') {
    WriteTotalLines("%");
  } else if (c == '=') {
    WriteTotalLines("=");
  }
}

void Engine::EndConstant() {
  if (state_.ConstantCode == 0) return;
  state_.ConstantCode = 0;
  state_.ConstantValue = 0;
  state_.ConstantChar = ' ';
  if (layout_ == Layout::Full) ShowReadout(readout::kConstant, 0);
}

char Engine::ApplyOperator(char c) {
  EngineState& s = state_;
  // With the constant 5 and '*', entering 3 and '=' shows 15, and a second '=' shows 75. The
  // constant stays set until another operator key ends it. The ' ' returned keeps OperatorRoad
  // from writing total lines.
  if (c == '=' && s.ConstantCode != 0) {
    s.WorkValue = ReadDisplay();
    AppendDisplayLine(" ");
    switch (s.ConstantCode) {
      case 1:
        if (s.ConstantValue == 0) {
          ShowError();
        } else {
          s.WorkValue /= s.ConstantValue;
        }
        break;
      case 2: s.WorkValue *= s.ConstantValue; break;
      case 3: s.WorkValue -= s.ConstantValue; break;
      case 4: s.WorkValue += s.ConstantValue; break;
      default: break;
    }
    ShowValue(s.WorkValue);
    AppendDisplayLine("=");
    s.EntryState = EntryState::ResultShown;
    return ' ';
  }

  EndConstant();

  if (s.EntryState == EntryState::ResultShown) {
    if (s.PendingOperator == ' ') {
      s.WorkValue = ReadDisplay();
      AppendDisplayLine(" ");
    } else {
      // No new number was entered, so the key only replaces the waiting operator: 12 + * 3 = gives
      // 36, and no extra line is written.
      s.PendingOperator = c;
      s.WorkValue = s.Accumulator;
    }
    return c;
  }
  if (s.EntryState == EntryState::ErrorShown) {
    // Only the paste and macro road gets here: the error display reads as 0.
    s.WorkValue = ReadDisplay();
    return c;
  }

  // Set before the arithmetic, so that ShowError can still replace it with ErrorShown.
  s.EntryState = EntryState::ResultShown;
  s.WorkValue = ReadDisplay();
  // Labelled with the operator that was waiting, not the one just pressed: in 12 + 3 = the 3 gets
  // '+'.
  AppendDisplayLine(std::string(1, s.PendingOperator));

  // 200 + 10 % takes 200 * 10 / 100 = 20, writes it as its own line and goes on to 220, finished
  // as '='. 200 * 10 % only turns the 10 into 0.1 and gives 20, finished as '%'.
  if (c == '%') {
    if (s.PendingOperator == '+' || s.PendingOperator == '-') {
      s.WorkValue = s.Accumulator * s.WorkValue / 100;
      ShowValue(s.WorkValue);
      AppendDisplayLine("%");
      c = '=';
    } else if (s.PendingOperator == '*' || s.PendingOperator == '/') {
      s.WorkValue /= 100;
    }
  }

  switch (s.PendingOperator) {
    case '+':
      s.WorkValue = s.Accumulator + s.WorkValue;
      ShowValue(s.WorkValue);
      break;
    case '-':
      s.WorkValue = s.Accumulator - s.WorkValue;
      ShowValue(s.WorkValue);
      break;
    case '*':
      s.WorkValue = s.Accumulator * s.WorkValue;
      ShowValue(s.WorkValue);
      break;
    case '/':
      if (s.WorkValue == 0) {
        ShowError();
        return c;
      }
      s.WorkValue = s.Accumulator / s.WorkValue;
      ShowValue(s.WorkValue);
      break;
    case '^': {
      const PowerResult power = Power(s.Accumulator, s.WorkValue);
      s.WorkValue = power.value;
      if (power.failed) {
        ShowError();
      } else {
        ShowValue(s.WorkValue);
      }
      break;
    }
    default: break;
  }
  return c;
}

void Engine::WriteTotalLines(std::string_view label) {
  AppendTallyLine(" ", kSingleRuleText, false);
  std::string total;
  // The decimal mode goes before the label, as in "2=" for mode 2; mode 1 adds no digit.
  if (state_.DecimalMode != 1) total = std::to_string(state_.DecimalMode);
  total += label;
  AppendDisplayLine(total);
  AppendTallyLine(" ", kDoubleRuleText, false);
  state_.PendingOperator = ' ';
}

void Engine::Constant() {
  EngineState& s = state_;
  // The constant is the accumulator, so the operator is pressed before the constant key: 5 * and
  // then Constant repeats "times 5".
  s.ConstantValue = s.Accumulator;
  switch (s.PendingOperator) {
    case '/': s.ConstantCode = 1; break;
    case '*': s.ConstantCode = 2; break;
    case '-': s.ConstantCode = 3; break;
    case '+': s.ConstantCode = 4; break;
    default: break;
  }
  s.ConstantChar = s.PendingOperator;
  ShowReadout(readout::kConstant, s.ConstantValue);
  ShowValue(s.ConstantValue);
  s.Accumulator = 0;
  AppendDisplayLine(std::string("K") + s.PendingOperator);
  s.EntryState = EntryState::ResultShown;
}

void Engine::Square() {
  EngineState& s = state_;
  // The result counts as an entry, so 5 + 3 Square = gives 14. Were it marked as a result, '='
  // would ignore the 9 and total the accumulator.
  s.WorkValue = ReadDisplay();
  AppendDisplayLine("Sq");
  s.WorkValue *= s.WorkValue;
  // An error display must not become an entry that digits are appended to.
  if (ShowValue(s.WorkValue)) s.EntryState = EntryState::Entering;
}

void Engine::SquareRoot() {
  EngineState& s = state_;
  s.WorkValue = ReadDisplay();
  AppendDisplayLine("Rt");
  s.WorkValue = s.WorkValue >= 0 ? std::sqrt(s.WorkValue) : 0.0;
  if (ShowValue(s.WorkValue)) s.EntryState = EntryState::Entering;
}

// --- Memory, exchanges, undo, clear ---

void Engine::MemoryStore(CommandCode code) {
  EngineState& s = state_;
  const std::string_view label =
      code == cmd::kMemoryIn ? "Mi" : (code == cmd::kMemoryAdd ? "M+" : "M-");
  // With nothing waiting, the display is already the total and one line is enough. Otherwise 12 +
  // 3 and M+ first completes 15, writes the total lines and adds 15 to memory.
  if (s.PendingOperator == ' ') {
    s.Accumulator = ReadDisplay();
    AppendDisplayLine(label);
  } else {
    // The low bytes are 44, 46 and 47. None is '=' or '%', so this only finishes the waiting
    // operation, without the constant or percent steps.
    ApplyOperator(static_cast<char>(code & 0xFF));
    WriteTotalLines(label);
    s.Accumulator = ReadDisplay();
  }
  roll_.SetLastValue(s.Accumulator);
  if (code == cmd::kMemoryIn) {
    s.MemoryRegister = s.Accumulator;
  } else if (code == cmd::kMemoryAdd) {
    s.MemoryRegister += s.Accumulator;
  } else {
    s.MemoryRegister -= s.Accumulator;
  }
  ShowReadout(readout::kMemory, s.MemoryRegister);
  s.EntryState = EntryState::ResultShown;
  s.PendingOperator = ' ';
}

void Engine::MemoryRecall() {
  // The recalled value counts as an entry too, so it can serve as the right operand of a waiting
  // operator. No tally line is written until it is used.
  state_.WorkValue = state_.MemoryRegister;
  if (ShowValue(state_.WorkValue)) state_.EntryState = EntryState::Entering;
}

void Engine::MemoryClear() {
  state_.MemoryRegister = 0;
  ShowReadout(readout::kMemory, 0);
  AppendTallyLine("MC", state_.ReadoutText, state_.ReadoutNegative);
}

void Engine::ExchangeWithAccumulator() {
  EngineState& s = state_;
  s.WorkValue = ReadDisplay();
  AppendDisplayLine(">X");
  // The waiting operator stays, so the operands swap sides: 8 - 3, exchange and '=' give 3 - 8 =
  // -5.
  const double previous = s.Accumulator;
  s.Accumulator = s.WorkValue;
  s.WorkValue = previous;
  const bool shown = ShowValue(s.WorkValue);
  AppendDisplayLine(">Y");
  if (shown) s.EntryState = EntryState::Entering;
}

void Engine::ExchangeWithMemory() {
  EngineState& s = state_;
  s.WorkValue = ReadDisplay();
  AppendDisplayLine(">M");
  const double previous = s.MemoryRegister;
  s.MemoryRegister = s.WorkValue;
  s.WorkValue = previous;
  const bool shown = ShowValue(s.WorkValue);
  AppendDisplayLine(">Y");
  ShowReadout(readout::kMemory, s.MemoryRegister);
  if (shown) s.EntryState = EntryState::Entering;
}

bool Engine::UndoLastLine() {
  const int count = roll_.LineCount();
  // The count is tested first because an empty roll has no last line to look at. A finished total
  // is not taken apart.
  if (count < 1 || roll_.Line(count).NumberText.find("===") != std::string::npos ||
      roll_.Line(count).OperatorText == "=") {
    host_.ShowMessage(kNoMoreToUndo);
    return false;
  }
  if (count >= kMaxTallyLines) return true;
  // Refers into the roll, so it must not be used once the line is removed.
  const std::string& label = roll_.Line(count).OperatorText;
  // Removing the 3 from 12 + 3 + makes '+' wait again and brings the accumulator back to 12, so 4
  // = then gives 16. Longer labels such as "Sq" leave the waiting operator alone.
  if (label.size() == 1) {
    // A label such as "C" or "%" is no operator that could be waiting.
    state_.PendingOperator = IsPendingOperator(label[0]) ? label[0] : ' ';
  }
  roll_.RemoveLastLine();
  if (roll_.LineCount() != 0) state_.Accumulator = roll_.Line(roll_.LineCount()).Value;
  roll_.RedrawTallyPanel(roll_.LineCount() - (kPanelRows - 1), true);
  return true;
}

void Engine::Undo() {
  if (!UndoLastLine()) return;
  ShowValue(state_.Accumulator);
  state_.EntryState = EntryState::ResultShown;
}

void Engine::ClearCalculator() {
  state_.EntryState = EntryState::ResultShown;
  state_.DisplayText = "0";
  AppendTallyLine("C", "0", false);
  state_.DisplayNegative = false;
  // The accumulator is not reset: with nothing waiting, the next operator key loads it from the
  // display. Memory and the financial registers are not touched either.
  state_.PendingOperator = ' ';
}

void Engine::ClearEntry() {
  // The accumulator and the waiting operator are kept, so 12 + 5, Clear entry, 3 = gives 15.
  state_.WorkValue = 0;
  ShowValue(0);
  state_.EntryState = EntryState::ResultShown;
}

}  // namespace calculator
