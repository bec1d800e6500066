/*
 * Runs whole installations through RunSequence and checks the order of dialogs, hook calls, file
 * copies, group creation and log output. The fake user interface answers from queues and records
 * events, while a hook library appends one line per call to a log file whose stage numbers show
 * the road taken. Environment variables tell the hook where to write, what to return and whether
 * to move the destination. Both the hook log and the application directory outlive a single
 * installer, so tests with several runs clear what they are going to compare.
 */
#include "installer/engine/tests/engine_fixture.h"
#include "installer/support/file_ops.h"
#include "platform/profile/profile.h"

namespace installer::engine::testing {
namespace {

using Lines = std::vector<std::string>;

std::string ReadHostFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Stands in for the shell's group step: it notes the group name it is given and adds the log
// entry, without talking to a shell.
class FakeGroups : public ProgramGroupPort {
 public:
  bool running = false;
  std::vector<std::string> created;
  bool ShellRunning() override { return running; }
  void CreateProgramGroup(Installer& installer) override {
    created.push_back(installer.GroupName());
    installer.Log().AddEntry("PM GROUP", "PM Group created", installer.GroupName());
  }
};

const std::string kApplication = "[APPLICATION]\nVERSION=2.0\nTITLE=Demo Setup\nNAME=Demo\nDIRECTORY=C:\\DEMO\n";

class SequenceTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    WriteDos("C:\\DISK1\\BASE.TXT", Content("base", 3000));
    WriteDos("C:\\DISK1\\DOCS.TXT", Content("docs", 2500));
    WriteDos("C:\\DISK1\\EXTRA.TXT", Content("extra", 100));
    // The installer loads the hook from the emulated disk, so the built library is copied there
    // from the host.
    WriteDos("C:\\DISK1\\HOOK.DLL", ReadHostFile(TEST_HOOK_LIBRARY));
    hookLog = prefix.root() / "stages.log";
    ::setenv("VARNHOLT_TEST_HOOK_LOG", hookLog.c_str(), 1);
  }

  // Base 3 KB in component 0, docs 2 KB in component 1, extra in component 2.
  static std::string Files() {
    // The byte counts are those the script declares and need not match the files: DOCS.TXT holds
    // 2500 bytes but counts as 2048. Size figures in the dialogs come from these numbers.
    return "[FILES]\nBase=BASE.TXT 3072 0 A 0 1 0 - A\nDocs=DOCS.TXT 2048 0 A 1 1 0 - A\n"
           "Extra=EXTRA.TXT 100 0 A 2 1 0 - A\n";
  }
  static std::string Components() { return "[COMPONENTS]\n1=Documentation\n2=Extras\n"; }

  void Run(const std::string& script) {
    WriteScript(script);
    ASSERT_TRUE(Start()) << (ui.errors.empty() ? "" : ui.errors[0].text);
    installer.RunSequence();
    // However the sequence ends, by success, failure or an exit from a dialog, the installer has
    // to be closed afterwards.
    EXPECT_TRUE(installer.CanClose());
    EXPECT_TRUE(installer.Closed());
  }

  // The hook's stages, one per call.
  std::vector<std::string> Stages() const {
    // A hook log that does not exist reads as empty text, so a run without hook calls gives an
    // empty list.
    std::vector<std::string> stages;
    std::istringstream in(ReadHostFile(hookLog));
    for (std::string line; std::getline(in, line);) stages.push_back(line);
    return stages;
  }
  std::vector<int> StageNumbers() const {
    std::vector<int> numbers;
    // The conversion stops at the first bar, so "60|c:\disk1\base.txt|..." gives 60.
    for (const auto& s : Stages()) numbers.push_back(std::stoi(s));
    return numbers;
  }

  std::filesystem::path hookLog;
  FakeGroups groups;
  // The inherited installer has no group step; tests that need one use this object.
  Installer grouped{machine(), ui, &groups};
};

TEST_F(SequenceTest, CustomInstallWithEveryStage) {
  WriteDos("C:\\DISK1\\README.TXT", "Read me first.");
  WriteScript(kApplication + "INSTALL DLL=HOOK.DLL\nREADME FILE=README.TXT\nPM GROUP=Demo\n" + Files() +
              "Readme=README.TXT 14 0 A 0 1 0 - A\n" + Components() + "[PM ITEMS]\nDemo=0 %d\\demo.exe\n");
  ui.directorySteps = {{kButtonCustom, std::string("C:\\TARGET")}};
  // The answer holds positions in the list, not component numbers: position 0 is component 1. With
  // component 0, which is always installed, the set becomes 0b011, seen as 00000003 from stage 40
  // on.
  ui.componentsSteps = {{kButtonOk, {0}}};
  ui.groupAnswers = {std::string("My Group")};
  ASSERT_TRUE(StartOf(grouped));
  grouped.RunSequence();

  // Stage 60 comes once per file, here for Base, Docs and Readme; Extra is not selected and gets
  // no call.
  EXPECT_EQ(StageNumbers(), (std::vector<int>{10, 20, 30, 40, 50, 60, 60, 60, 70, 80, 90, 100, 110, 130}));
  std::vector<std::string> stages = Stages();
  // Until the components are chosen the set has all bits on. The destination is still the script's
  // at this stage and changes to the chosen one by stage 30.
  EXPECT_EQ(stages[0], "10|c:\\disk1|c:\\demo|ffffffff");
  EXPECT_EQ(stages[2], "30|c:\\disk1|c:\\target|ffffffff");
  EXPECT_EQ(stages[3], "40|c:\\disk1|c:\\target|00000003");
  EXPECT_EQ(stages[5], "60|c:\\disk1\\base.txt|c:\\target\\base.txt|00000003");
  // Stage 80 sees the group name from the script, stage 90 the name the user typed.
  EXPECT_EQ(stages[9], "80|Demo|c:\\target|00000003");
  EXPECT_EQ(stages[10], "90|My Group|c:\\target|00000003");

  EXPECT_EQ(ui.events, (Lines{"directory 110", "components", "progress open", "progress close", "group",
                              "readme 170", "completion"}));
  ASSERT_EQ(ui.componentsRequests.size(), 1u);
  const ComponentsRequest& request = ui.componentsRequests[0];
  ASSERT_EQ(request.items.size(), 2u);
  // An item holds its title, its size in whole KB and its component number, divided by tabs. The
  // 100 bytes of Extras round down to 0.
  EXPECT_EQ(request.items[0].text, "Documentation\t2\t1");
  EXPECT_EQ(request.items[1].text, "Extras\t0\t2");
  // The files of component 0 cannot be deselected and are shown as a base amount: 3072 + 14 bytes
  // give 3 KB.
  EXPECT_EQ(request.baseKB, 3);
  // The bytes are added before the division: 5134 / 1024 gives 5.
  EXPECT_EQ(grouped.TotalKB(), (3072 + 14 + 2048) / 1024);
  EXPECT_EQ(groups.created, (Lines{"My Group"}));
  EXPECT_EQ(ui.readmes, (Lines{"Read me first."}));
  EXPECT_FALSE(ExistsDos("C:\\TARGET\\EXTRA.TXT"));
  EXPECT_EQ(LinesDos("C:\\TARGET\\INSTALL.LOG"),
            (Lines{"[INSTALLED FILES]", "Base=c:\\target\\base.txt", "Docs=c:\\target\\docs.txt",
                   "Readme=c:\\target\\readme.txt", "", "[PM GROUP]", "PM Group created=My Group"}));
}

TEST_F(SequenceTest, ExitInTheDirectoryDialogInstallsNothing) {
  ui.directorySteps = {{kButtonCancel, std::nullopt}};
  Run(kApplication + "INSTALL DLL=HOOK.DLL\n" + Files());
  // Leaving before the installation begins skips the failure stage 120; the closing stage 130 is
  // still called.
  EXPECT_EQ(StageNumbers(), (std::vector<int>{10, 130}));
  EXPECT_EQ(ui.events, (Lines{"directory 100"}));
  EXPECT_FALSE(ExistsDos("C:\\DEMO"));
}

TEST_F(SequenceTest, ExitInTheComponentsDialogStillAppliesTheSelectionButInstallsNothing) {
  ui.directorySteps = {{kButtonCustom, std::nullopt}};
  ui.componentsSteps = {{kButtonCancel, {1}}};
  Run(kApplication + "INSTALL DLL=HOOK.DLL\n" + Files() + Components());
  EXPECT_EQ(StageNumbers(), (std::vector<int>{10, 20, 30, 130}));
  // Position 1 is component 2, so bits 0 and 2 are set although the dialog was cancelled.
  EXPECT_EQ(installer.ComponentSet(), 0b101u);
  EXPECT_FALSE(ExistsDos("C:\\DEMO\\INSTALL.LOG"));
}

TEST_F(SequenceTest, HookResultsBeforeTheDialogs) {
  struct Case {
    // Pairs of stage and return value, divided by commas.
    std::string results;
    Lines events;
    std::vector<int> stages;
  };
  // Before the dialogs, 1 skips ahead and 2 goes straight to the component choice. A result of -1
  // up to stage 40 leaves quietly through 130, but from stage 50 on it leads through the failure
  // stage 120. A 1 at stage 50 skips the file copy, and at stage 60 it skips the copy of that one
  // file. At 110 and 120 it suppresses the closing dialog. Where the component dialog is skipped
  // all three files are installed, hence three calls of stage 60 instead of two.
  const Case cases[] = {
      {"10=2", {"components", "progress open", "progress close", "completion"},
       {10, 30, 40, 50, 60, 60, 70, 100, 110, 130}},
      {"10=1", {"progress open", "progress close", "completion"}, {10, 50, 60, 60, 60, 70, 100, 110, 130}},
      {"10=-1", {}, {10, 130}},
      {"20=-1", {"directory 110"}, {10, 20, 130}},
      {"20=2", {"directory 110", "components", "progress open", "progress close", "completion"},
       {10, 20, 30, 40, 50, 60, 60, 70, 100, 110, 130}},
      {"30=1", {"directory 110", "progress open", "progress close", "completion"},
       {10, 20, 30, 50, 60, 60, 60, 70, 100, 110, 130}},
      {"40=-1", {"directory 110", "components"}, {10, 20, 30, 40, 130}},
      {"50=1", {"directory 110", "components", "completion"}, {10, 20, 30, 40, 50, 70, 100, 110, 130}},
      {"50=-1", {"directory 110", "components", "failure"}, {10, 20, 30, 40, 50, 120, 130}},
      {"60=1", {"directory 110", "components", "progress open", "progress close", "completion"},
       {10, 20, 30, 40, 50, 60, 60, 70, 100, 110, 130}},
      {"60=-1", {"directory 110", "components", "progress open", "progress close", "failure"},
       {10, 20, 30, 40, 50, 60, 70, 120, 130}},
      {"70=-1", {"directory 110", "components", "progress open", "progress close", "failure"},
       {10, 20, 30, 40, 50, 60, 60, 70, 120, 130}},
      {"100=-1,120=1", {"directory 110", "components", "progress open", "progress close"},
       {10, 20, 30, 40, 50, 60, 60, 70, 100, 120, 130}},
      {"110=1", {"directory 110", "components", "progress open", "progress close"},
       {10, 20, 30, 40, 50, 60, 60, 70, 100, 110, 130}},
  };
  WriteScript(kApplication + "INSTALL DLL=HOOK.DLL\n" + Files() + Components());
  for (const Case& c : cases) {
    // The hook appends to its log, so the stages of the case before would otherwise be counted
    // again.
    std::filesystem::remove(hookLog);
    // Removes the installed files too, as the check for INSTALL.LOG below depends on this case
    // alone.
    std::filesystem::remove_all(prefix.c() / "DEMO");
    ::setenv("VARNHOLT_TEST_HOOK_RESULTS", c.results.c_str(), 1);
    FakeUi fresh;
    fresh.directorySteps = {{kButtonCustom, std::nullopt}};
    fresh.componentsSteps = {{kButtonOk, {0}}};
    Installer run(machine(), fresh);
    machine().ChangeDirectory("C:\\DISK1");
    ASSERT_TRUE(run.Start(""));
    run.RunSequence();
    EXPECT_EQ(fresh.events, c.events) << c.results;
    EXPECT_EQ(StageNumbers(), c.stages) << c.results;
    // The log goes into the application directory, which exists once a file line was reached.
    bool installed = std::find(c.stages.begin(), c.stages.end(), 60) != c.stages.end();
    EXPECT_EQ(ExistsDos("C:\\DEMO\\INSTALL.LOG"), installed) << c.results;
    // Success is the road to stage 110, whether or not the completion dialog is then shown.
    bool succeeded = std::find(c.stages.begin(), c.stages.end(), 110) != c.stages.end();
    EXPECT_EQ(run.Succeeded(), succeeded) << c.results;
  }
}

TEST_F(SequenceTest, HookedFileIsLoggedWithoutACopy) {
  ::setenv("VARNHOLT_TEST_HOOK_RESULTS", "60=1", 1);
  // By returning 1 for a file the hook declares that it has dealt with it. The installer then
  // copies nothing but logs the file as installed.
  Run(kApplication + "INSTALL DLL=HOOK.DLL\n[FILES]\nBase=BASE.TXT 3072 0 A 0 1 0 - A\n");
  EXPECT_FALSE(ExistsDos("C:\\DEMO\\BASE.TXT"));
  EXPECT_EQ(LinesDos("C:\\DEMO\\INSTALL.LOG"), (Lines{"[INSTALLED FILES]", "Base=c:\\demo\\base.txt"}));
}

TEST_F(SequenceTest, HookMayMoveTheApplicationDirectory) {
  ::setenv("VARNHOLT_TEST_HOOK_DEST", "C:\\Other", 1);
  Run(kApplication + "INSTALL DLL=HOOK.DLL\n[FILES]\nBase=BASE.TXT 3072 0 A 0 1 0 - A\n");
  // The hook's directory replaces the one from the dialog and is stored in lower case, like a
  // typed one. Both the files and the log follow it.
  EXPECT_EQ(installer.DestDir(), "c:\\other");
  EXPECT_TRUE(ExistsDos("C:\\OTHER\\BASE.TXT"));
  EXPECT_TRUE(ExistsDos("C:\\OTHER\\INSTALL.LOG"));
}

TEST_F(SequenceTest, DirectoryFormsAndValidationAgainstFreeSpace) {
  std::string many = "[COMPONENTS]\n";
  // Makes 33 entries whose numbers run from 1 to 31 and then repeat 1 and 2.
  for (int i = 0; i < 33; ++i) many += std::to_string(i % 31 + 1) + "=Part " + std::to_string(i) + "\n";
  struct Case {
    std::string components;
    int form;
  };
  // Form 110 offers the custom installation. It is used for the two ordinary components, while a
  // script without components and the list of 33 entries both get form 100.
  for (const Case& c : {Case{"", 100}, Case{Components(), 110}, Case{many, 100}}) {
    WriteScript(kApplication + "[FILES]\nBig=BASE.TXT 10240 0 A 0 1 0 - A\n" + c.components);
    FakeUi fresh;
    // Drive E: has 4 KB free, less than the 10 KB declared, so the first answer is refused. The
    // blanks around the path do not hide the drive.
    fresh.directorySteps = {{kButtonContinue, std::string("  E:\\APP  ")},
                            {kButtonContinue, std::string("C:\\PROGRAMS\\DEMO")}};
    Installer run(machine(), fresh);
    machine().ChangeDirectory("C:\\DISK1");
    ASSERT_TRUE(run.Start(""));
    run.RunSequence();
    // One request for two answers: after a refusal the same dialog stays open and is not built
    // again.
    ASSERT_EQ(fresh.directoryRequests.size(), 1u);
    const DirectoryRequest& request = fresh.directoryRequests[0];
    EXPECT_EQ(request.form, c.form);
    EXPECT_EQ(request.totalKB, 10);
    EXPECT_EQ(request.proposed, "c:\\demo");
    EXPECT_EQ(request.defaultName, "demo");
    EXPECT_EQ(request.startDir, "c:\\");
    ASSERT_GE(fresh.errors.size(), 1u);
    EXPECT_EQ(fresh.errors[0].text,
              "Demo requires at least 10 Kb to complete the installation and the selected drive only has 4 Kb available.");
    EXPECT_EQ(fresh.errors[0].icon, 1002);
    EXPECT_EQ(run.DestDir(), "c:\\programs\\demo");
    EXPECT_TRUE(ExistsDos("C:\\PROGRAMS\\DEMO\\BASE.TXT"));
  }
}

// Sizes that add up past 2 GiB: the figure shown and the space check use the whole sum.
TEST_F(SequenceTest, SizesPastTwoGibibytesAreSummedWhole) {
  WriteScript(kApplication + "[FILES]\nOne=BASE.TXT 1500000000 0 A 0 1 0 - A\nTwo=DOCS.TXT 1500000000 0 A 0 1 0 - A\n");
  FakeUi fresh;
  // The drive is far too small, so the first answer brings up the message with the total, and the
  // second one leaves.
  fresh.directorySteps = {{kButtonContinue, std::string("E:\\APP")}, {kButtonCancel, std::string()}};
  Installer run(machine(), fresh);
  machine().ChangeDirectory("C:\\DISK1");
  ASSERT_TRUE(run.Start(""));
  // The sum is 3000000000 bytes, beyond the 2147483647 that a signed 32-bit number can hold;
  // divided by 1024 it gives 2929687 in whole KB.
  EXPECT_EQ(run.TotalKB(), 2929687);
  run.RunSequence();
  ASSERT_EQ(fresh.directoryRequests.size(), 1u);
  EXPECT_EQ(fresh.directoryRequests[0].totalKB, 2929687);
  ASSERT_GE(fresh.errors.size(), 1u);
  EXPECT_EQ(fresh.errors[0].text,
            "Demo requires at least 2929687 Kb to complete the installation and the selected drive only has 4 Kb available.");
  EXPECT_FALSE(ExistsDos("E:\\APP"));
}

// The directory dialog refuses what cannot be an application directory and says why; a DIRECTORY
// without a drive is proposed as a folder of C:, so that the browser does not name it twice.
TEST_F(SequenceTest, TheDirectoryDialogNamesWhyADirectoryCannotBeUsed) {
  FakeUi fresh;
  // The first two answers are refused for different reasons, a drive root and a read-only drive,
  // and the third is accepted.
  fresh.directorySteps = {{kButtonContinue, std::string("C:\\")},
                          {kButtonContinue, std::string("R:\\APP")},
                          {kButtonContinue, std::string("C:\\APPS\\DEMO")}};
  WriteScript("[APPLICATION]\nVERSION=2.0\nTITLE=Demo Setup\nNAME=Demo\nDIRECTORY=DEMO\n"
              "[FILES]\nBase=BASE.TXT 3072 0 A 0 1 0 - A\n");
  Installer run(machine(), fresh);
  machine().ChangeDirectory("C:\\DISK1");
  ASSERT_TRUE(run.Start(""));
  run.RunSequence();
  ASSERT_EQ(fresh.directoryRequests.size(), 1u);
  EXPECT_EQ(fresh.directoryRequests[0].proposed, "c:\\demo");
  EXPECT_EQ(fresh.directoryRequests[0].startDir, "c:\\");
  EXPECT_EQ(fresh.directoryRequests[0].defaultName, "demo");
  ASSERT_GE(fresh.errors.size(), 2u);
  EXPECT_EQ(fresh.errors[0].text, "The drive root C:\\ cannot hold an application; name a folder such as C:\\APPS.");
  EXPECT_EQ(fresh.errors[1].text, "Drive R: is read-only.");
  EXPECT_TRUE(ExistsDos("C:\\APPS\\DEMO\\BASE.TXT"));
}

// A directory too long for the path buffers would be cut and the files would land elsewhere:
// "Continue" keeps the dialog open with message 33, "Custom Install" ends the installation.
TEST_F(SequenceTest, DirectoriesTooLongForThePathBuffersAreRefused) {
  // Eight names of eight characters with their separators and the drive come to 74 characters,
  // before a file name is added.
  const std::string tooLong = "C:\\" + std::string(8, 'L') + "\\" + std::string(8, 'O') + "\\" + std::string(8, 'N') +
                              "\\" + std::string(8, 'G') + "\\" + std::string(8, 'E') + "\\" + std::string(8, 'R') +
                              "\\" + std::string(8, 'D') + "\\" + std::string(8, 'I');
  // The message shortens the path to the drive, three dots and the last three names.
  const std::string refusal = "Unable to create \"c:\\...\\rrrrrrrr\\dddddddd\\iiiiiiii\".\n\nPlease verify that the directory name you entered is correct.";
  {
    FakeUi fresh;
    fresh.directorySteps = {{kButtonContinue, tooLong}, {kButtonContinue, std::string("C:\\SHORT")}};
    Installer run(machine(), fresh);
    WriteScript(kApplication + Files());
    ASSERT_TRUE(StartOf(run));
    run.RunSequence();
    // A single error shows that the second answer was taken by the dialog that had stayed open.
    ASSERT_EQ(fresh.errors.size(), 1u);
    EXPECT_EQ(fresh.errors[0].text, refusal);
    EXPECT_TRUE(ExistsDos("C:\\SHORT\\BASE.TXT"));
  }
  {
    FakeUi fresh;
    fresh.directorySteps = {{kButtonCustom, tooLong}};
    Installer run(machine(), fresh);
    WriteScript(kApplication + Files() + Components());
    ASSERT_TRUE(StartOf(run));
    run.RunSequence();
    ASSERT_EQ(fresh.errors.size(), 1u);
    EXPECT_EQ(fresh.errors[0].text, refusal);
    EXPECT_FALSE(run.Succeeded());
    EXPECT_FALSE(ExistsDos("C:\\LLLLLLLL"));
  }
}

TEST_F(SequenceTest, ComponentsDialogChecksSpaceAndAppliesTheSelection) {
  WriteDos("C:\\DISK1\\BIG.TXT", "big");
  ui.directorySteps = {{kButtonCustom, std::string("E:\\APP")}};  // 4 KB free
  // The first choice needs 1024 + 4096 bytes, 5 KB, and is refused on a drive with 4 KB free. The
  // second needs 1024 + 2048 bytes, 3 KB, and fits.
  ui.componentsSteps = {{kButtonOk, {0}}, {kButtonOk, {1}}};
  Run(kApplication + "[FILES]\nBase=EXTRA.TXT 1024 0 A 0 1 0 - A\nDocs=DOCS.TXT 4096 0 A 1 1 0 - A\n"
                     "Extra=BIG.TXT 2048 0 A 2 1 0 - A\n" + Components());
  ASSERT_EQ(ui.errors.size(), 1u);
  EXPECT_EQ(ui.errors[0].text,
            "Demo requires at least 5 Kb to complete the installation and the selected drive only has 4 Kb available.");
  // The dialog is requested once, so the second choice is made in the one that is still open.
  ASSERT_EQ(ui.componentsRequests.size(), 1u);
  EXPECT_EQ(ui.componentsRequests[0].freeKB, 4);
  EXPECT_EQ(installer.ComponentSet(), 0b101u);
  // The total follows the accepted selection and not the refused one.
  EXPECT_EQ(installer.TotalKB(), 3);
  EXPECT_EQ(LinesDos("E:\\APP\\INSTALL.LOG"),
            (Lines{"[INSTALLED FILES]", "Base=e:\\app\\extra.txt", "Extra=e:\\app\\big.txt"}));
}

TEST_F(SequenceTest, FailedStepSkipsGroupAndReadmeButSavesTheLog) {
  WriteDos("C:\\DISK1\\README.TXT", "Read me.");
  ui.diskAnswers = {std::nullopt};
  WriteScript(kApplication + "INSTALL DLL=HOOK.DLL\nREADME FILE=README.TXT\nPM GROUP=Demo\n"
                             "[FILES]\nBase=BASE.TXT 3072 0 A 0 1 0 - A\nGone=GONE.TXT 1 0 A 0 1 0 - A\n"
                             "[PM ITEMS]\nDemo=0 demo.exe\n");
  ASSERT_TRUE(StartOf(grouped));
  grouped.RunSequence();
  // Stage 60 appears once although there are two files: the hook is asked about a file after its
  // source has been found, and GONE.TXT is not. Stage 70 still closes the file step before the
  // failure stage 120.
  EXPECT_EQ(StageNumbers(), (std::vector<int>{10, 20, 50, 60, 70, 120, 130}));
  EXPECT_EQ(ui.events, (Lines{"directory 100", "progress open", "disk", "error", "progress close", "failure"}));
  EXPECT_TRUE(groups.created.empty());
  // What was installed before the failure stays and is logged, so the log has to be saved on this
  // road too.
  EXPECT_EQ(LinesDos("C:\\DEMO\\INSTALL.LOG"), (Lines{"[INSTALLED FILES]", "Base=c:\\demo\\base.txt"}));
}

TEST_F(SequenceTest, SkippedGroupStillSucceedsAndNoShellMeansNoGroup) {
  // RUN PM=no forbids starting the shell. As it is not running either, the first run leaves out
  // the group step, and stage 80 is not called.
  const std::string script = kApplication + "INSTALL DLL=HOOK.DLL\nPM GROUP=Demo\nRUN PM=no\n" + Files() +
                             "[PM ITEMS]\nDemo=0 demo.exe\n";
  WriteScript(script);
  ASSERT_TRUE(StartOf(grouped));
  grouped.RunSequence();
  EXPECT_EQ(StageNumbers(), (std::vector<int>{10, 20, 50, 60, 60, 60, 70, 100, 110, 130}));

  std::filesystem::remove(hookLog);
  // With the shell already running the same script reaches the group dialog.
  groups.running = true;
  FakeUi fresh;
  // An empty answer skips the group: stage 80 is called but 90 is not, and the installation still
  // succeeds.
  fresh.groupAnswers = {std::nullopt};
  Installer run(machine(), fresh, &groups);
  machine().ChangeDirectory("C:\\DISK1");
  ASSERT_TRUE(run.Start(""));
  run.RunSequence();
  EXPECT_EQ(StageNumbers(), (std::vector<int>{10, 20, 50, 60, 60, 60, 70, 80, 100, 110, 130}));
  EXPECT_EQ(fresh.completions, 1);
  EXPECT_TRUE(groups.created.empty());
}

TEST_F(SequenceTest, ReadmeIsCutAndShownInTheChosenForm) {
  WriteDos("C:\\DISK1\\LONG.TXT", Content("readme", 20000));
  ui.directorySteps = {{kButtonContinue, std::nullopt}};
  Run(kApplication + "README FILE=LONG.TXT\nRESIZE README=no\n[FILES]\nLong=LONG.TXT 20000 0 A 0 1 0 - A\n");
  ASSERT_EQ(ui.readmes.size(), 1u);
  // The text is cut to 15999 characters out of 20000.
  EXPECT_EQ(ui.readmes[0], Content("readme", 15999));
  EXPECT_EQ(ui.events.back(), "completion");
  // RESIZE README=no selects form 180; without that entry the custom installation above gets 170.
  EXPECT_EQ(ui.events[ui.events.size() - 2], "readme 180");

  FakeUi fresh;
  Installer run(machine(), fresh);
  // A readme that cannot be found is left out without an error, and the completion dialog follows
  // as usual.
  WriteScript(kApplication + "README FILE=MISSING.TXT\n[FILES]\nLong=LONG.TXT 20000 0 A 0 1 0 - A\n");
  machine().ChangeDirectory("C:\\DISK1");
  ASSERT_TRUE(run.Start(""));
  run.RunSequence();
  EXPECT_TRUE(fresh.readmes.empty());
  EXPECT_EQ(fresh.completions, 1);
}

TEST_F(SequenceTest, ExistingGroupsComeFromTheShellsGroupFiles) {
  // Builds a small group file: the two bytes at offset 22 hold 0x0020, low byte first, which is
  // 32, the place where the name begins. The name ends at its zero byte, so "junk" must not become
  // part of it.
  std::string group(22, '\0');
  group += std::string("\x20\x00", 2);
  group.resize(32, '\0');
  group += std::string("Accessories\0junk", 16);
  WriteDos("C:\\WINDOWS\\ACCESSOR.GRP", group);
  // Four bytes are too few to reach the offset field at 22, so this file must be skipped without
  // reading past its end.
  WriteDos("C:\\WINDOWS\\SHORT.GRP", "tiny");
  EXPECT_TRUE(platform::profile::WritePrivateProfileString("Groups", "Group1", "C:\\WINDOWS\\ACCESSOR.GRP", "PROGMAN.INI"));
  EXPECT_TRUE(platform::profile::WritePrivateProfileString("Groups", "Group2", "C:\\WINDOWS\\MISSING.GRP", "PROGMAN.INI"));
  EXPECT_TRUE(platform::profile::WritePrivateProfileString("Groups", "Group3", "C:\\WINDOWS\\SHORT.GRP", "PROGMAN.INI"));
  // The missing file and the short one are passed over and do not end the listing.
  EXPECT_EQ(ExistingProgramGroups(machine()), (Lines{"Accessories"}));
}

}  // namespace
}  // namespace installer::engine::testing
