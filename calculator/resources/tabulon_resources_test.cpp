#include "calculator/resources/tabulon_resources.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "calculator/engine/control_table.h"
#include "calculator/engine/engine.h"

namespace calculator {
namespace {

using platform::rc::FindAccelerator;
using platform::rc::KeyPress;

// Where each control lies is checked for every script at once (tests/resources): a control
// inside its dialog, unique ids, no overlaps.
TEST(TabulonResources, BothLayoutsAreWindowsOfOneClass) {
  for (const char* name : {"TABULON", "SMALL"}) {
    const auto* dialog = TabulonResources().FindDialog(name);
    ASSERT_NE(dialog, nullptr) << name;
    EXPECT_EQ(dialog->caption, "Tabulon");
    EXPECT_EQ(dialog->className, "Tabulon");
  }
}

// Character entries are case-sensitive, virtual keys match their modifiers.
TEST(TabulonResources, KeyboardTable) {
  const auto* table = TabulonResources().FindAcceleratorTable("TABULON");
  ASSERT_NE(table, nullptr);
  auto typed = [&](char c) { return FindAccelerator(*table, KeyPress{true, c}); };
  EXPECT_EQ(typed('a'), 84);
  EXPECT_EQ(typed('A'), 84);
  EXPECT_EQ(typed('n'), 110);
  EXPECT_EQ(typed('N'), 78);
  EXPECT_EQ(typed('k'), 120);
  EXPECT_EQ(typed('d'), 121);
  EXPECT_EQ(typed('t'), 206);
  EXPECT_EQ(typed('x'), std::nullopt);
  EXPECT_EQ(typed('o'), std::nullopt);
  EXPECT_EQ(typed(16), 200);
  using platform::rc::kVkInsert;
  EXPECT_EQ(FindAccelerator(*table, KeyPress{false, platform::rc::kVkBack}), 8);
  EXPECT_EQ(FindAccelerator(*table, KeyPress{false, platform::rc::kVkReturn}), 13);
  EXPECT_EQ(FindAccelerator(*table, KeyPress{false, kVkInsert, true}), 202);
  EXPECT_EQ(FindAccelerator(*table, KeyPress{false, kVkInsert, false, true}), 203);
}

// The control table and the two layouts describe the same controls: every button has a row,
// every row a control, and every control something a screen reader can say.
TEST(TabulonResources, ControlTableMatchesBothLayouts) {
  std::map<int, std::vector<const platform::rc::ControlTemplate*>> controls;
  for (const char* name : {"TABULON", "SMALL"}) {
    const auto* dialog = TabulonResources().FindDialog(name);
    ASSERT_NE(dialog, nullptr) << name;
    for (const auto& control : dialog->controls) controls[control.id].push_back(&control);
  }
  for (const auto& [id, templates] : controls) {
    if (templates.front()->kind != platform::rc::ControlKind::PushButton) continue;
    EXPECT_NE(FindControlEntry(id), nullptr) << "button " << id << " has no row in the control table";
  }
  std::map<int, int> rowsOfId;
  for (const ControlEntry& entry : ControlTable()) {
    SCOPED_TRACE("row " + std::to_string(entry.id));
    EXPECT_EQ(++rowsOfId[entry.id], 1) << "a second row";
    const auto found = controls.find(entry.id);
    ASSERT_NE(found, controls.end()) << "no control in tabulon.rc";
    for (const auto* control : found->second) {
      EXPECT_FALSE(entry.name.empty() && control->text.empty()) << "neither a name nor a caption";
      if (!entry.tip.empty()) {
        EXPECT_EQ(control->kind, platform::rc::ControlKind::PushButton);
      }
    }
  }
}

// Remembers what a command could change outside the engine's registers.
class RecordingHost final : public EngineHost {
 public:
  void SetReadoutText(int controlId, std::string_view text) override { readouts[controlId] = std::string(text); }
  void FlashButton(int) override {}
  void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
  void RefreshDisplay(Layout) override {}
  void RunShellCommand(CommandCode code, Layout) override { shellCommands.push_back(code); }

  std::map<int, std::string> readouts;
  std::vector<std::string> messages;
  std::vector<CommandCode> shellCommands;
};

// Everything a key can change, as one text to compare.
std::string Observable(const Engine& engine, const RecordingHost& host) {
  const EngineState& s = engine.State();
  std::ostringstream out;
  out << s.DisplayText << '|' << s.DisplayNegative << '|' << static_cast<int>(s.EntryState) << '|' << s.Accumulator
      << '|' << s.PendingOperator << '|' << s.MemoryRegister << '|' << s.ConstantCode << '|' << s.ConstantValue
      << '|' << s.Periods << '|' << s.InterestRate << '|' << s.PresentValue << '|' << s.FutureValue << '|'
      << s.Payment << '|' << s.PaymentTiming << '|' << engine.Roll().LineCount() << '|' << host.messages.size()
      << '|' << host.shellCommands.size();
  for (const auto& [id, text] : host.readouts) out << '|' << id << '=' << text;
  return out.str();
}

// Registers that every key can visibly change: 7 periods, then 5 + 2 being entered.
struct Prepared {
  Prepared() {
    engine.FirstPaint();
    for (const CommandCode code : {CommandCode{'7'}, cmd::kSetPeriods, CommandCode{'5'}, CommandCode{'+'},
                                   CommandCode{'2'}}) {
      engine.FeedCommand(code, 0);
    }
  }
  std::string Observed() const { return Observable(engine, host); }

  RecordingHost host;
  Engine engine{host};
};

// Every entry of the keyboard table reaches the full window's command road (which takes
// only codes below 256), lights a button there, and changes what the calculator shows or
// does. An entry with a mistyped command would be dropped without a trace.
TEST(TabulonResources, EveryAcceleratorIsHandled) {
  const auto* table = TabulonResources().FindAcceleratorTable("TABULON");
  const auto* full = TabulonResources().FindDialog("TABULON");
  ASSERT_NE(table, nullptr);
  ASSERT_NE(full, nullptr);
  for (const auto& key : table->entries) {
    SCOPED_TRACE("key " + std::to_string(key.keyCode) + " command " + std::to_string(key.command));
    ASSERT_LT(key.command, 256);
    // Enter flashes "="; backspace has no button of its own.
    if (key.command != cmd::kBackspace) {
      EXPECT_NE(full->FindControl(key.command == cmd::kEnter ? '=' : key.command), nullptr);
    }

    Prepared prepared;
    const std::string before = prepared.Observed();
    prepared.engine.FeedAcceleratorCommand(static_cast<std::uint16_t>(key.command), false);
    EXPECT_NE(prepared.Observed(), before);
  }
}

// Each row's dispatch is what the engine does with its code in that layout: an engine command
// changes what the calculator shows, a shell command reaches the windows, and a key is typed.
TEST(TabulonResources, EngineTakesEveryCodeAsTheControlTableSays) {
  for (const ControlEntry& entry : ControlTable()) {
    for (const Layout layout : {Layout::Full, Layout::Compact}) {
      SCOPED_TRACE("row " + std::to_string(entry.id) + (layout == Layout::Full ? " full" : " compact"));
      Prepared prepared;
      const std::string before = prepared.Observed();
      prepared.engine.FeedCommand(entry.id, entry.id, layout);
      const Dispatch how = layout == Layout::Full ? entry.full : entry.compact;
      EXPECT_EQ(DispatchOf(entry.id, layout), how);
      if (how == Dispatch::Shell) {
        EXPECT_EQ(prepared.host.shellCommands, std::vector<CommandCode>{entry.id});
      } else {
        EXPECT_TRUE(prepared.host.shellCommands.empty());
      }
      if (how == Dispatch::Engine) {
        EXPECT_NE(prepared.Observed(), before);
      }
      if (how == Dispatch::Key) {
        Prepared typed;
        typed.engine.KeyboardCharacter(static_cast<std::uint8_t>(entry.id & 0xFF));
        EXPECT_EQ(prepared.Observed(), typed.Observed());
      }
    }
  }
}

}  // namespace
}  // namespace calculator
