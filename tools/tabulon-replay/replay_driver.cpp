/*
 * Turns a text script of calculator keys into engine calls and reports the resulting state as text
 * lines. RunScript splits the script into tokens, and RunToken hands each one to the engine
 * directly, as a command number, a decimal mode or pasted text, or as key presses looked up in the
 * accelerator table. The engine works through the host, which stores the read-outs and collects
 * output lines, while the host reads the engine's state when it draws. The two therefore have to
 * be linked before the first paint.
 */
#include "tools/tabulon-replay/replay_driver.h"

#include <array>
#include <charconv>
#include <cctype>
#include <optional>

#include "calculator/engine/display_drawing.h"
#include "calculator/resources/tabulon_resources.h"
#include "platform/canvas/null_canvas.h"
#include "platform/rc/resource_script.h"

namespace tabulon_replay {
namespace {

using calculator::EntryState;
using calculator::Layout;

// Read-out ids 401 to 408 map to indexes 0 to 7 of readouts_.
constexpr int kFirstReadout = 401;

// Seventeen significant digits bring any finite double back exactly, so values that differ never
// print alike: 0.1 comes out as 0.10000000000000001. The longest such text is well under 64
// characters.
std::string DoubleText(double value) {
  std::array<char, 64> buffer{};
  auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                              std::chars_format::general, 17);
  return std::string(buffer.data(), result.ptr);
}

const char* StateName(EntryState state) {
  switch (state) {
    case EntryState::ResultShown: return "ResultShown";
    case EntryState::Entering: return "Entering";
    case EntryState::ErrorShown: return "ErrorShown";
  }
  return "?";
}

std::optional<int> WholeNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // from_chars would accept a leading minus sign, so the digits are checked first and "-5" gives
  // nothing. A number too large for int passes this loop and is refused by the error code below.
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  }
  int value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc{} || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// Tokens written "{name:ARGUMENT}" give the argument.
std::optional<std::string_view> BraceArgument(std::string_view token, std::string_view name) {
  // The 3 stands for the two braces and the colon, so an empty argument is allowed and
  // inner[name.size()] always exists. For "{fix:8}" and "fix", inner is "fix:8" and the result is
  // "8".
  if (token.size() < name.size() + 3 || token.front() != '{' || token.back() != '}') {
    return std::nullopt;
  }
  std::string_view inner = token.substr(1, token.size() - 2);
  if (inner.substr(0, name.size()) != name || inner[name.size()] != ':') return std::nullopt;
  return inner.substr(name.size() + 1);
}

const platform::rc::AcceleratorTable& Accelerators() {
  // The lookup runs on the first call only. If the table is missing, callers still get a reference
  // to an empty one.
  static const platform::rc::AcceleratorTable* table =
      calculator::TabulonResources().FindAcceleratorTable("TABULON");
  static const platform::rc::AcceleratorTable empty;
  return table != nullptr ? *table : empty;
}

}  // namespace

std::vector<std::string_view> SplitTokens(std::string_view script) {
  std::vector<std::string_view> tokens;
  std::size_t position = 0;
  while (position < script.size()) {
    while (position < script.size() && std::isspace(static_cast<unsigned char>(script[position]))) {
      ++position;
    }
    const std::size_t start = position;
    while (position < script.size() &&
           !std::isspace(static_cast<unsigned char>(script[position]))) {
      ++position;
    }
    // Trailing white space leaves position equal to start, so no empty token is added. The tokens
    // are views into the script, whose text must outlive them.
    if (position > start) tokens.push_back(script.substr(start, position - start));
  }
  return tokens;
}

void ReplayHost::SetReadoutText(int controlId, std::string_view text) {
  const int index = controlId - kFirstReadout;
  if (index >= 0 && index < static_cast<int>(readouts_.size())) readouts_[index] = text;
}

const std::string& ReplayHost::Readout(int controlId) const {
  // Returned by reference for ids outside 401 to 408, so it has to outlive the call.
  static const std::string none;
  const int index = controlId - kFirstReadout;
  if (index < 0 || index >= static_cast<int>(readouts_.size())) return none;
  return readouts_[index];
}

void ReplayHost::ShowMessage(std::string_view text) {
  output_.push_back("message=" + std::string(text));
}

void ReplayHost::RefreshDisplay(Layout layout) {
  if (canvas_ == nullptr || engine_ == nullptr) return;
  calculator::DrawDisplay(*canvas_, layout, engine_->State(), platform::kWhite, platform::kBlack);
}

void ReplayHost::RunShellCommand(calculator::CommandCode code, Layout) {
  output_.push_back("shell=" + std::to_string(code));
}

platform::Canvas& ReplayHost::PanelCanvas() {
  // The panel code needs a canvas reference even when none was given, so all hosts without one
  // share this object.
  static platform::NullCanvas nullCanvas;
  return canvas_ != nullptr ? *canvas_ : nullCanvas;
}

ReplayDriver::ReplayDriver(bool compact, platform::Canvas* canvas)
    : compact_(compact), host_(canvas), engine_(host_) {
  // host_ is declared before engine_ because the engine is built on it; only now can the host
  // learn the engine's address. Without this call RefreshDisplay below would return without
  // drawing, and without the layout it would draw the full one in compact mode.
  host_.SetEngine(&engine_);
  host_.SetLayout(compact ? Layout::Compact : Layout::Full);
  engine_.Roll().SetSurface(&host_);
  // The first paint: its extra steps, then the display and the panel as every paint draws them.
  engine_.FirstPaint();
  host_.RefreshDisplay(host_.ActiveLayout());
  engine_.RedrawTallyPanel(engine_.Roll().FirstVisibleLine(), true);
}

void ReplayDriver::RunScript(std::string_view script) {
  for (std::string_view token : SplitTokens(script)) RunToken(token);
}

void ReplayDriver::RunToken(std::string_view token) {
  const Layout layout = compact_ ? Layout::Compact : Layout::Full;
  if (token.size() > 2 && token.front() == '[' && token.back() == ']') {
    // "[12]" feeds command 12. A bracketed token that is not a number, or is above 65535, falls
    // through and is typed character by character.
    if (const auto id = WholeNumber(token.substr(1, token.size() - 2)); id && *id <= 0xFFFF) {
      engine_.FeedCommand(static_cast<std::uint16_t>(*id), static_cast<std::uint16_t>(*id), layout);
      return;
    }
  }
  if (const auto mode = BraceArgument(token, "fix")) {
    // The dialog offers 1 to 8 only; anything else changes nothing.
    if (const auto value = WholeNumber(*mode); value && *value >= 1 && *value <= 8) {
      engine_.SetDecimalMode(*value);
      host_.RefreshDisplay(layout);
    }
    // Unlike a bad "[N]", a "{fix:9}" is used up here and never typed as keys.
    return;
  }
  // RunScript splits at white space first, so text fed from a script holds no blanks; a direct
  // call of RunToken can pass them.
  if (const auto text = BraceArgument(token, "feed")) {
    engine_.FeedCharacters(*text, layout);
    return;
  }
  if (token == "<BS>") return PressKey(false, platform::rc::kVkBack, false, false);
  if (token == "<ENTER>") return PressKey(false, platform::rc::kVkReturn, false, false);
  // Ctrl-P arrives as the control character 16, P being the 16th letter, so the control flag stays
  // false. Insert is a virtual key and needs its flags.
  if (token == "<CTRL-P>") return PressKey(true, 16, false, false);
  if (token == "<CTRL-INS>") return PressKey(false, platform::rc::kVkInsert, true, false);
  if (token == "<SHIFT-INS>") return PressKey(false, platform::rc::kVkInsert, false, true);
  for (char ch : token) TypeCharacter(ch);
}

void ReplayDriver::TypeCharacter(char ch) {
  // The cast keeps characters above 127 from becoming negative codes where char is signed.
  PressKey(true, static_cast<unsigned char>(ch), false, false);
}

void ReplayDriver::PressKey(bool isCharacter, int code, bool control, bool shift) {
  platform::rc::KeyPress key;
  key.isCharacter = isCharacter;
  key.code = code;
  key.control = control;
  key.shift = shift;
  const auto command = platform::rc::FindAccelerator(Accelerators(), key);
  // A key without an accelerator does nothing. The range test protects the cast below, which would
  // turn 65536 into command 0.
  if (!command || *command < 0 || *command > 0xFFFF) return;
  engine_.FeedAcceleratorCommand(static_cast<std::uint16_t>(*command), compact_);
}

// The order is fixed: engine state, the read-outs r401 to r408, then one line per tally line. The
// "message=" and "shell=" lines are not included; they stay in Output().
std::vector<std::string> ReplayDriver::FinalReport() const {
  const calculator::EngineState& s = engine_.State();
  std::vector<std::string> lines;
  lines.push_back("display=" + calculator::DisplayedText(s));
  lines.push_back(std::string("state=") + StateName(s.EntryState));
  lines.push_back(std::string("pending=") + s.PendingOperator);
  lines.push_back("accumulator=" + DoubleText(s.Accumulator));
  lines.push_back("memory=" + DoubleText(s.MemoryRegister));
  for (int id = kFirstReadout; id < kFirstReadout + 8; ++id) {
    lines.push_back("r" + std::to_string(id) + "=" + host_.Readout(id));
  }
  for (const calculator::TallyLine& line : engine_.Roll().Lines()) {
    lines.push_back("line=" + line.OperatorText + "|" + line.NumberText);
  }
  return lines;
}

}  // namespace tabulon_replay
