/*
 * Drives the engine with command codes and single characters, and checks its state, its tally roll
 * and the calls it makes to its host. The host is a fake that stores those calls in containers, so
 * tests can compare their order and number. The fixture performs the first paint before each of
 * its tests, which is why the roll already holds one line when the keys begin. The last test
 * leaves the engine out and draws a display state on a recording canvas.
 */
#include "calculator/engine/engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "calculator/engine/display_drawing.h"
#include "platform/canvas/recording_canvas.h"

namespace calculator {
namespace {

// The read-outs are kept in a map, so just the latest text per control remains; the other calls
// are kept as lists in the order they came.
class FakeHost final : public EngineHost {
 public:
  void SetReadoutText(int controlId, std::string_view text) override {
    readouts[controlId] = std::string(text);
  }
  void FlashButton(int controlId) override { flashed.push_back(controlId); }
  void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
  void RefreshDisplay(Layout layout) override { refreshes.push_back(layout); }
  void RunShellCommand(CommandCode code, Layout layout) override {
    shell.push_back(code);
    shellLayouts.push_back(layout);
    // The hook runs while the shell command is still being handled, which lets a test feed
    // characters from inside it. Calling an empty std::function throws, so tests without a hook
    // depend on this check.
    if (onShell) onShell(code);
  }

  std::map<int, std::string> readouts;
  std::vector<int> flashed;
  std::vector<std::string> messages;
  std::vector<Layout> refreshes;
  std::vector<CommandCode> shell;
  std::vector<Layout> shellLayouts;
  std::function<void(CommandCode)> onShell;
};

class EngineTest : public ::testing::Test {
 protected:
  EngineTest() : engine(host) { engine.FirstPaint(); }

  void Keys(std::string_view keys, Layout layout = Layout::Full) {
    // The cast keeps characters above 127 from becoming negative codes where char is signed.
    // Control id 0 leaves the command word to decide the code.
    for (char ch : keys) engine.FeedCommand(static_cast<unsigned char>(ch), 0, layout);
  }
  const EngineState& State() const { return engine.State(); }

  // Must stay declared before the engine: members are built in declaration order, the engine is
  // given the host, and the first paint already writes to it.
  FakeHost host;
  Engine engine;
};

TEST_F(EngineTest, FirstPaintClearsAndShowsTiming) {
  EXPECT_EQ(engine.Roll().LineCount(), 1);
  EXPECT_EQ(engine.Roll().Line(1).OperatorText, "C");
  EXPECT_EQ(engine.Roll().Line(1).NumberText, "0");
  EXPECT_EQ(host.readouts[404], "Advance");
  EXPECT_EQ(State().DecimalMode, 1);
  EXPECT_EQ(State().IterationLimit, 10000);
  EXPECT_EQ(State().PaymentTiming, 'A');
}

TEST_F(EngineTest, CodeDerivation) {
  Keys("7");
  // A command word of 256 and above without a control takes the character road
  // with its low byte: 300 carries ',', which does nothing.
  engine.FeedCommand(300, 0);
  // 300 is 256 + 44, and 44 is the comma. The roll still holds just the opening line.
  EXPECT_EQ(engine.Roll().LineCount(), 1);
  // The same word sent by control 300 is memory in.
  engine.FeedCommand(300, 300);
  EXPECT_EQ(State().MemoryRegister, 7);
  // Control 312 is the power key whatever its command word.
  engine.FeedCommand(312, 312);
  EXPECT_EQ(State().PendingOperator, '^');
  // Below 256 the command word wins over the control id.
  engine.FeedCommand('2', 300);
  EXPECT_EQ(State().DisplayText, "2");
}

TEST_F(EngineTest, EveryCommandEndsWithOneRefreshOfItsLayout) {
  // Drops whatever the first paint recorded, so that the list holds the refreshes of the commands
  // below and nothing else.
  host.refreshes.clear();
  Keys("12+", Layout::Compact);
  engine.FeedCommand(cmd::kSmall, cmd::kSmall);
  EXPECT_EQ(host.refreshes,
            (std::vector<Layout>{Layout::Compact, Layout::Compact, Layout::Compact, Layout::Full}));
}

TEST_F(EngineTest, PasteFeedsCharactersInsideTheCommand) {
  host.onShell = [this](CommandCode code) {
    if (code == cmd::kPaste) {
      for (char ch : std::string_view("12+3=")) engine.FeedCharacter(ch);
    }
  };
  host.refreshes.clear();
  engine.FeedAcceleratorCommand(cmd::kPaste, false);
  EXPECT_EQ(State().DisplayText, "15");
  // The five pasted characters cause no refresh of their own; the single one belongs to the paste
  // command around them.
  EXPECT_EQ(host.refreshes.size(), 1u);
  EXPECT_EQ(host.shell, std::vector<CommandCode>{cmd::kPaste});
}

TEST_F(EngineTest, AcceleratorsFlashTheirButtonInTheFullLayoutOnly) {
  engine.FeedAcceleratorCommand('\r', false);
  engine.FeedAcceleratorCommand(cmd::kConstant, false);
  engine.FeedAcceleratorCommand(cmd::kClearAndSave, false);
  engine.FeedAcceleratorCommand('5', true);
  // Return flashes the '=' button. The '5' is sent with true, for the compact layout, and flashes
  // nothing although its digit is entered.
  EXPECT_EQ(host.flashed, (std::vector<int>{'=', cmd::kConstant, cmd::kClearAndSave}));
  EXPECT_EQ(State().DisplayText, "5");
  EXPECT_EQ(host.shellLayouts, std::vector<Layout>{Layout::Full});
}

TEST_F(EngineTest, CompactOperatorRoadDoesNotWriteTheConstantReadout) {
  Keys("2*");
  engine.FeedCommand(cmd::kConstant, 0);
  Keys("3=");
  ASSERT_EQ(host.readouts[405], "* 2");
  Keys("+", Layout::Compact);
  EXPECT_EQ(State().ConstantCode, 0);
  // The compact '+' clears the constant in the state but leaves its read-out alone, so the two
  // differ here on purpose. The 10 below is 2 * 3 + 4, which shows that the '+' itself took
  // effect.
  EXPECT_EQ(host.readouts[405], "* 2");
  Keys("4=");
  EXPECT_EQ(State().DisplayText, "10");
}

TEST_F(EngineTest, UndoAtAFullRollRemovesNothing) {
  // Each pass adds one line to the opening one, so 1 + 999 = 1000 lines are written, enough to
  // reach the limit. The passes also add up to the 999 expected on the display.
  for (int i = 0; i < 999; ++i) Keys("1+");
  ASSERT_EQ(engine.Roll().LineCount(), kMaxTallyLines);
  const std::string lastLine = engine.Roll().Line(kMaxTallyLines).NumberText;
  Keys("U");
  EXPECT_EQ(engine.Roll().LineCount(), kMaxTallyLines);
  EXPECT_EQ(engine.Roll().Line(kMaxTallyLines).NumberText, lastLine);
  EXPECT_EQ(State().EntryState, EntryState::ResultShown);
  EXPECT_EQ(State().DisplayText, "999");
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(EngineTest, LineValuesFollowTheAccumulator) {
  Keys("2+3+");
  EXPECT_EQ(engine.Roll().Line(2).Value, 2);
  EXPECT_EQ(engine.Roll().Line(3).Value, 5);
  Keys("4=");
  // The total block is written after the accumulator took the total.
  EXPECT_EQ(engine.Roll().Line(engine.Roll().LineCount()).Value, 9);
}

TEST_F(EngineTest, CharactersFedOverAnErrorChangeNothing) {
  Keys("1+1/0=");
  ASSERT_EQ(State().EntryState, EntryState::ErrorShown);
  // A copy, because State() returns a reference and would show later changes on both sides of the
  // comparison.
  const EngineState before = State();
  const int lines = engine.Roll().LineCount();
  engine.FeedCharacters("5+3=");
  EXPECT_EQ(State().DisplayText, "Error");
  EXPECT_EQ(State().Accumulator, before.Accumulator);
  EXPECT_EQ(State().PendingOperator, before.PendingOperator);
  EXPECT_EQ(engine.Roll().LineCount(), lines);
}

TEST_F(EngineTest, OverflowNeverStoresInfinity) {
  // 10^400 lies beyond the largest double, about 1.8e308. The '+' that follows would carry the
  // result into the accumulator if the error did not stop it.
  engine.FeedCharacters("10^400+");
  EXPECT_EQ(State().DisplayText, "Error");
  EXPECT_EQ(State().Accumulator, 0);
  for (const TallyLine& line : engine.Roll().Lines()) {
    EXPECT_TRUE(std::isfinite(line.Value));
  }
}

TEST_F(EngineTest, DecimalModeOnlyFromOneToEight) {
  engine.SetDecimalMode(4);
  EXPECT_EQ(State().DecimalMode, 4);
  // Modes out of range are ignored and not clamped, so the 4 set before remains in force.
  engine.SetDecimalMode(0);
  engine.SetDecimalMode(9);
  EXPECT_EQ(State().DecimalMode, 4);
}

TEST(DisplayDrawingTest, BothLayoutsGeometry) {
  EngineState state;
  state.DisplayText = "12.5";
  state.DisplayNegative = true;
  platform::RecordingCanvas canvas;
  DrawDisplay(canvas, Layout::Full, state, {1, 2, 3}, {4, 5, 6});
  DrawDisplay(canvas, Layout::Compact, state, {1, 2, 3}, {4, 5, 6});
  // In both layouts the text rectangle ends two units inside the filled one, 479 against 481 and
  // 153 against 155. The sign, stored apart from the digits, is joined to them in the drawn text.
  const std::vector<std::string> expected{
      "brush 1,2,3",     "fill 338,11,481,29",    "textcolor 4,5,6",
      "text 338,11,479,29 right \"-12.5\"",       "brush 1,2,3",
      "fill 12,224,155,242",                      "textcolor 4,5,6",
      "text 12,224,153,242 right \"-12.5\""};
  EXPECT_EQ(canvas.Calls(), expected);
}

}  // namespace
}  // namespace calculator
