/*
 * Checks that pasting a text has the same effect as typing its keys. The paste command goes from
 * the engine to the host, which feeds the clipboard characters back into the same engine one by
 * one. For the table cases a second engine, inside a replay driver, gets the typed keys, and
 * display and tally roll must then agree. The host needs its engine pointer set before the first
 * paste.
 */
#include <gtest/gtest.h>

#include "calculator/engine/engine.h"
#include "calculator/tally/clipboard_text.h"
#include "tools/tabulon-replay/replay_driver.h"

namespace calculator {
namespace {

// A window stand-in whose Paste command replays a fixed clipboard text.
class PasteHost final : public EngineHost {
 public:
  void SetReadoutText(int, std::string_view) override {}
  void FlashButton(int) override {}
  void ShowMessage(std::string_view) override {}
  void RefreshDisplay(Layout) override { ++refreshes; }
  void RunShellCommand(CommandCode code, Layout) override {
    // The engine takes the host in its constructor, so the pointer is null until the test sets it;
    // a paste before that is dropped.
    if (code != cmd::kPaste || engine == nullptr) return;
    ReplayPastedText(clipboard, [this](char ch) { engine->FeedCharacter(ch); });
  }

  Engine* engine = nullptr;
  std::string clipboard;
  int refreshes = 0;
};

// One string per line, operator before the bar, so that the rolls of two engines compare with ==.
std::vector<std::string> RollText(const TallyRoll& roll) {
  std::vector<std::string> text;
  for (const TallyLine& line : roll.Lines()) text.push_back(line.OperatorText + "|" + line.NumberText);
  return text;
}

struct PasteCase {
  const char* clipboard;
  const char* typed;  // the same keys typed on the keyboard
  const char* display;
};

TEST(Paste, ClipboardTextActsAsTypedKeys) {
  const PasteCase cases[] = {
      {"1,234.5 + 10 =", "1234.5+10=", "1244.5"},
      {"12 C 3 =", "123=", "123"},  // letters are passed over, so C does not clear
      {"7\r\n*\t6\r\n=", "7*6=", "42"},
  };
  for (const PasteCase& c : cases) {
    PasteHost host;
    Engine engine(host);
    host.engine = &engine;
    engine.FirstPaint();
    host.clipboard = c.clipboard;
    // Forgets refreshes from before the paste, so that the next check sees the paste alone: one
    // refresh for the whole text, not one per character.
    host.refreshes = 0;
    engine.FeedCommand(cmd::kPaste, cmd::kPaste, Layout::Full);
    EXPECT_EQ(host.refreshes, 1) << c.clipboard;
    EXPECT_EQ(engine.State().DisplayText, c.display) << c.clipboard;

    tabulon_replay::ReplayDriver typed;
    typed.RunScript(c.typed);
    EXPECT_EQ(typed.Engine().State().DisplayText, c.display) << c.typed;
    EXPECT_EQ(RollText(engine.Roll()), RollText(typed.Engine().Roll())) << c.clipboard;
  }
}

TEST(Paste, ErrorLocksPasteAndTypingAlikeUntilC) {
  PasteHost host;
  Engine engine(host);
  host.engine = &engine;
  engine.FirstPaint();
  engine.ShowError();
  // The roll is compared with its state after the error, so lines that ShowError itself may write
  // do not count.
  const std::vector<std::string> rollAtError = RollText(engine.Roll());
  host.clipboard = "5+3=";
  engine.FeedCommand(cmd::kPaste, cmd::kPaste, Layout::Full);
  for (char ch : std::string("5+3=")) engine.FeedCommand(static_cast<std::uint8_t>(ch), 0, Layout::Full);
  EXPECT_EQ(engine.State().DisplayText, "Error");
  EXPECT_EQ(engine.State().EntryState, EntryState::ErrorShown);
  EXPECT_EQ(RollText(engine.Roll()), rollAtError);

  engine.FeedCommand('C', 0, Layout::Full);
  engine.FeedCommand(cmd::kPaste, cmd::kPaste, Layout::Full);
  EXPECT_EQ(engine.State().DisplayText, "8");
}

TEST(Paste, CompactLayoutPastesToo) {
  PasteHost host;
  Engine engine(host);
  host.engine = &engine;
  engine.FirstPaint();
  host.clipboard = "2^10=";
  engine.FeedCommand(cmd::kPaste, cmd::kPaste, Layout::Compact);
  EXPECT_EQ(engine.State().DisplayText, "1024");
}

}  // namespace
}  // namespace calculator
