// The program group step against a real `progman` in a temporary prefix.
#include <signal.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "installer/core/program_group.h"
#include "installer/support/messages.h"
#include "platform/dos/dos_machine.h"
#include "platform/progman/desktop_export.h"
#include "platform/progman/group_file.h"
#include "tests/support/scratch_dir.h"

namespace installer {
namespace {

// Busy changes are ignored because these tests look at messages alone. PumpMessages answers true
// each time, so a wait runs until its own limit.
class RecordingUi : public ProgramGroupUi {
 public:
  std::vector<std::string> messages;
  void SetBusy(bool) override {}
  void ShowError(std::string_view text) override { messages.emplace_back(text); }
  bool PumpMessages() override { return true; }
};

// Reads the state letter from /proc. The command name stands in parentheses and may itself hold
// blanks or parentheses, so the search starts from the last ")": in "42 (a) b) S 1" the letter two
// places after it is S. A process that has ended but was not waited for still has an entry, with
// state Z, and counts as gone. Without an entry the text is empty and the result is false.
bool ProcessAlive(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

class ProgramGroupWithProgman : public ::testing::Test {
 protected:
  // The environment is set before any test starts `progman`, which inherits it. The XDG
  // directories are overwritten so that exported entries land in the scratch directory, whereas a
  // QT_QPA_PLATFORM already set by the caller is kept.
  void SetUp() override {
    prefix_ = root_ / "prefix";
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    platform::dos::InstallMachine(platform::dos::Machine::Open(prefix_));
    SetStringTable(std::make_shared<MapStringTable>(std::map<std::uint16_t, std::string>{
        {8, "Syntax error in INF file, section [%s], with entry \"%s\"."},
        {45, "Unable to locate or run Program Manager."},
        {72, "PM Group created"}}));
    // The job keeps plain pointers; script_ and log_ are declared before job_ and so outlive it.
    job_.script = &script_;
    job_.log = &log_;
    job_.groupName = "Tabulon (tools), misc";
  }

  // Waits up to 500 times 20 ms, ten seconds, for each process to end, so that none still uses the
  // prefix when the machine is removed and the scratch directory member is destroyed.
  void TearDown() override {
    for (const pid_t pid : started_) {
      ::kill(pid, SIGTERM);
      for (int i = 0; i < 500 && ProcessAlive(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    SetStringTable(nullptr);
    platform::dos::InstallMachine(nullptr);
  }

  test_support::ScratchDir scratch_{"program-group-"};
  // Refers into scratch_, which therefore has to be declared first.
  const std::filesystem::path& root_ = scratch_.path();
  std::filesystem::path prefix_;
  // A test adds the process it started before its first ASSERT, because a failed ASSERT leaves the
  // test body and TearDown ends only what is listed here.
  std::vector<pid_t> started_;
  ScriptStore script_;
  ScriptStore log_;
  ProgramGroupJob job_;
  RecordingUi ui_;
};

TEST_F(ProgramGroupWithProgman, StartsProgmanAndCreatesTheGroupAndItsEntries) {
  script_.AddEntry("PM ITEMS", "Tabulon, calculator (v2)", "0 C:\\TABULON\\TABULON.EXE C:\\TABULON\\T.ICO -1 C:\\TABULON");
  script_.AddEntry("PM ITEMS", "Read me", "0 C:\\TABULON\\README.TXT");
  ProgmanShellPort shell(prefix_, PROGMAN_EXECUTABLE);
  CreateProgramGroup(job_, shell, ui_);
  if (shell.StartedPid() > 0) started_.push_back(shell.StartedPid());

  EXPECT_TRUE(ui_.messages.empty());
  ASSERT_GT(shell.StartedPid(), 0);
  EXPECT_EQ(platform::progman::ListProgramGroupNames(platform::dos::CurrentMachine()), std::vector<std::string>{"Tabulon (tools), misc"});
  // The text of message 72 is the key of the group's log line; each item then follows with its
  // command line, without icon or directory.
  EXPECT_EQ(log_.Lines(), (std::vector<std::string>{"[PM GROUP]", "PM Group created=Tabulon (tools), misc",
                                                    "Tabulon, calculator (v2)=C:\\TABULON\\TABULON.EXE",
                                                    "Read me=C:\\TABULON\\README.TXT"}));
  const std::filesystem::path apps = root_ / "data" / "applications";
  // The group file name comes from the group name: its first eight letters without blanks and
  // punctuation, in capitals, so "Tabulon (tools), misc" gives TABULONT.
  const std::string stem = platform::progman::ExportStem(prefix_ / "drive_c" / "WINDOWS" / "TABULONT.GRP");
  EXPECT_TRUE(std::filesystem::exists(apps / (stem + "-tabulon-calculator-v2.desktop")));
  EXPECT_TRUE(std::filesystem::exists(apps / (stem + "-read-me.desktop")));

  // A second run finds the running `progman` and replaces the items.
  ProgmanShellPort again(prefix_, PROGMAN_EXECUTABLE);
  CreateProgramGroup(job_, again, ui_);
  // -1 means that this port started no process.
  EXPECT_EQ(again.StartedPid(), -1);
  EXPECT_TRUE(ui_.messages.empty());
  EXPECT_EQ(platform::progman::ListProgramGroupNames(platform::dos::CurrentMachine()).size(), 1u);
}

// A program in a folder with a space, quoted as one word: the menu entry runs that very file.
TEST_F(ProgramGroupWithProgman, AProgramInAFolderWithASpaceIsTheOneTheEntryRuns) {
  const std::filesystem::path program = prefix_ / "drive_c" / "My Apps" / "T5" / "PROG";
  std::filesystem::create_directories(program.parent_path());
  std::ofstream(program) << "#!/bin/sh\n";
  // A command line cut at its first blank would name c:\my, so a folder of that name is there to
  // be found by mistake.
  std::filesystem::create_directories(prefix_ / "drive_c" / "MY");
  script_.AddEntry("PM ITEMS", "Prog", "0 %d\\PROG");
  job_.expandMacros = [](std::string_view value) {
    std::string out(value);
    // The expansion is in lower case while the folders on disk are not; the entry must still hold
    // the path as it is spelt on the host.
    if (out.starts_with("%d")) out.replace(0, 2, "c:\\my apps\\t5");
    return out;
  };
  ProgmanShellPort shell(prefix_, PROGMAN_EXECUTABLE);
  CreateProgramGroup(job_, shell, ui_);
  if (shell.StartedPid() > 0) started_.push_back(shell.StartedPid());
  ASSERT_TRUE(ui_.messages.empty());
  ProgmanShellPort done(prefix_, PROGMAN_EXECUTABLE);
  done.ListGroup(job_.groupName);  // answered once every command before it is carried out
  const std::string stem = platform::progman::ExportStem(prefix_ / "drive_c" / "WINDOWS" / "TABULONT.GRP");
  std::ifstream entry(root_ / "data" / "applications" / (stem + "-prog.desktop"));
  std::string line, exec;
  // If the entry file does not exist the loop does not run, exec stays empty and the comparison
  // fails.
  while (std::getline(entry, line)) {
    if (line.starts_with("Exec=")) exec = line.substr(5);
  }
  EXPECT_EQ(exec, "\"" + program.string() + "\"");
}

TEST_F(ProgramGroupWithProgman, AMissingProgmanGivesMessage45) {
  ProgmanShellPort shell(prefix_, root_ / "no-such-progman");
  CreateProgramGroup(job_, shell, ui_);
  EXPECT_EQ(ui_.messages, std::vector<std::string>{"Unable to locate or run Program Manager."});
  EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(ProgramGroupWithProgman, AProgramThatNeverAnswersGivesMessage45AfterTheWait) {
  job_.waitMs = 300;
  // The `true` command ends at once and opens no window, so the start succeeds but the wait runs
  // out. The 300 ms replace the default of five seconds, and there is no process left to end.
  ProgmanShellPort shell(prefix_, "true");
  CreateProgramGroup(job_, shell, ui_);
  EXPECT_EQ(ui_.messages, std::vector<std::string>{"Unable to locate or run Program Manager."});
  EXPECT_TRUE(log_.Lines().empty());
}

}  // namespace
}  // namespace installer
