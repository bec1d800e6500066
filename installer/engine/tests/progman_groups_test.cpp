#include "installer/engine/progman_groups.h"

#include "installer/engine/tests/engine_fixture.h"

namespace installer::engine::testing {
namespace {

// The shell as the group step talks to it: its window, its start and the commands it is sent.
class RecordingShell : public ProgramManagerPort {
 public:
  bool running = true;
  // As with the Windows program start calls, a value below 32 means that the start failed.
  int startResult = 33;
  std::vector<std::string> calls;

  bool FindWindow() override { return running; }
  int StartMinimized() override {
    calls.push_back("start");
    if (startResult >= 32) running = true;
    return startResult;
  }
  void HideWindow() override { calls.push_back("hide"); }
  void ShowWindow() override { calls.push_back("show"); }
  void Initiate() override { calls.push_back("initiate"); }
  void Execute(std::string_view command) override { calls.emplace_back(command); }
  void Terminate() override { calls.push_back("terminate"); }
};

// The group name has parentheses and the item name a comma, characters that the shell commands
// also use as punctuation.
const std::string kScript =
    "[APPLICATION]\nVERSION=2.0\nTITLE=Demo Setup\nNAME=Demo\nDIRECTORY=C:\\DEMO\n"
    "PM GROUP=Demo (tools)\n"
    "[FILES]\nBase=BASE.TXT 10 0 A 0 1 0 - A\n"
    "[PM ITEMS]\nCalculator, big=0 %d\\CALC.EXE\n";

class ShellProgramGroupsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    WriteDos("C:\\DISK1\\BASE.TXT", "0123456789");
    WriteScript(kScript);
    // The user picks another directory than the script proposes, so %d has to expand to the chosen
    // one.
    ui.directorySteps = {{kButtonContinue, std::string("C:\\TARGET")}};
  }

  RecordingShell shell;
  ShellProgramGroups groups{shell, 50};
  // The members refer to each other and are built in this order: shell, group step, installer.
  Installer grouped{machine(), ui, &groups};
};

TEST_F(ShellProgramGroupsTest, SendsTheDialogsGroupAndTheSelectedItemsAndLogsThem) {
  ASSERT_TRUE(StartOf(grouped));
  grouped.RunSequence();
  EXPECT_TRUE(ui.errors.empty());

  // Hiding the window and opening the conversation come first, and both are undone in reverse at
  // the end. ReplaceItem precedes AddItem for the same name.
  const std::vector<std::string> expected = {
      "hide", "initiate", "[CreateGroup(Demo (tools))]", "[ReplaceItem(Calculator, big)]",
      "[AddItem(c:\\target\\CALC.EXE, Calculator, big)]", "terminate", "show"};
  EXPECT_EQ(shell.calls, expected);
  EXPECT_EQ(ui.events.back(), "completion");
  const auto log = LinesDos("C:\\TARGET\\INSTALL.LOG");
  EXPECT_NE(std::find(log.begin(), log.end(), "PM Group created=Demo (tools)"), log.end());
}

TEST_F(ShellProgramGroupsTest, AShellThatNeverComesUpGivesMessage45) {
  // The shell is not running and the result 2 keeps it that way, so the step ends with a message
  // before "initiate".
  shell.running = false;
  shell.startResult = 2;
  ASSERT_TRUE(StartOf(grouped));
  grouped.RunSequence();

  ASSERT_FALSE(ui.errors.empty());
  EXPECT_EQ(ui.errors.back().text, "Unable to locate or run Program Manager.");
  EXPECT_EQ(ui.errors.back().caption, "Demo Setup");
  EXPECT_EQ(ui.errors.back().icon, 1002);
  EXPECT_EQ(std::count(shell.calls.begin(), shell.calls.end(), "initiate"), 0);
}

}  // namespace
}  // namespace installer::engine::testing
