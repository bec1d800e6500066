/*
 * Checks the [FILES] step: finding each source file, asking for disks, joining and expanding it,
 * deciding whether to replace an existing file, and logging the result. The tests lay out emulated
 * DOS drives, script the answers of the fake user interface in advance, and run InstallFiles on a
 * started installer. Answers are used in the order they are queued, so the order of the script
 * lines decides which answer a line receives. Afterwards the tests compare the files on the
 * drives, the recorded prompts and errors, and the log kept in memory.
 */
#include <sys/stat.h>

#include "installer/engine/tests/engine_fixture.h"
#include "installer/support/file_ops.h"

namespace installer::engine::testing {
namespace {

using Lines = std::vector<std::string>;

const std::string kApplication =
    "[APPLICATION]\nVERSION=2.0\nTITLE=Demo Setup\nNAME=Demo\nDIRECTORY=C:\\DEMO\n";
// A disk prompt takes its label from here by disk number, so disk 2 is asked for as "Demo disk 2".
const std::string kDisks = "[DISKS]\n1=Demo disk 1\n2=Demo disk 2\n3=Demo disk 3\n";
const std::string kHead = kApplication + kDisks;

class InstallFilesTest : public EngineTest {
 protected:
  // Starts from a script with the given [FILES] lines and further sections, runs InstallFiles.
  bool Install(const std::string& files, const std::string& more = "") {
    // A [FILES] line holds nine fields. Those the tests vary are the name, the byte count, the
    // destination letter, the component, the disk, the number of a [DIRECTORIES] entry with 0 for
    // none, the storage letters and, last, the action letter.
    WriteScript(kHead + "[FILES]\n" + files + more);
    EXPECT_TRUE(Start()) << LastError();
    return installer.InstallFiles();
  }
  Lines Log() const { return installer.Log().Lines(); }
  // Gives an empty string when there was no error, because back() on an empty vector is undefined.
  std::string LastError() const { return ui.errors.empty() ? std::string() : ui.errors.back().text; }
};

// Plain, compressed, split and split-compressed files from three disks, with a disk prompt that
// moves the source to the second disk and a subdirectory from [DIRECTORIES].
TEST_F(InstallFilesTest, EveryStorageFromSeveralDisks) {
  const std::string readme = Content("readme", 700);
  const std::string app = Content("program", 20000);
  const std::string data = Content("data", 5000);
  const std::string lib = Content("library", 9000);
  const std::string help = Content("help", 300);
  WriteDos("C:\\DISK1\\README.TXT", readme);
  WriteCompressed("C:\\DISK1\\APP.EX_", app, "APP.EXE");
  // The pieces are numbered in the last character of the name, DATA.DA0 and then DATA.DA1, and the
  // joined file takes the name DATA.DAT given here.
  WriteSplit({"C:\\DISK1", "C:\\DISK2"}, "DATA.DA0", data, "DATA.DAT", 3000);
  // Compression comes first and splitting second, so the installer has to undo them in reverse:
  // join the pieces to LIB.DL_, then expand that to LIB.DLL.
  WriteCompressed("C:\\lib.tmp", lib, "LIB.DLL");
  WriteSplit({"C:\\DISK2", "A:\\"}, "LIB.DL0", ReadDos("C:\\lib.tmp"), "LIB.DL_", 2000);
  WriteDos("A:\\HELP\\HELP.HLP", help);
  // Two answers are enough for three disks. The source stays where the last prompt moved it, so
  // LIB.DL0 is found on the second disk and HELP.HLP on the third without asking again.
  ui.diskAnswers = {std::string("C:\\DISK2"), std::string("A:\\")};

  // Storage and action letters work in either case, as the mix of "c", "S" and "sc" shows. The
  // directory number 1 of the last line adds HELP to both the source path and the destination
  // path.
  ASSERT_TRUE(Install("Readme file=README.TXT 700 0 A 0 1 0 - B\n"
                      "Program=APP.EX_ 20000 0 a 0 1 0 c A\n"
                      "Data=DATA.DA0 5000 0 A 0 1 0 S N\n"
                      "Library=LIB.DL0 9000 0 S 0 2 0 sc A\n"
                      "Help=HELP.HLP 300 0 A 0 3 1 - A\n",
                      "[DIRECTORIES]\n1=HELP\n"))
      << LastError();

  EXPECT_EQ(ReadDos("C:\\DEMO\\README.TXT"), readme);
  EXPECT_EQ(ReadDos("C:\\DEMO\\APP.EXE"), app);
  EXPECT_EQ(ReadDos("C:\\DEMO\\DATA.DAT"), data);
  EXPECT_EQ(ReadDos("C:\\WINDOWS\\SYSTEM\\LIB.DLL"), lib);
  // The joined but still compressed file is an intermediate result and must not stay beside the
  // library.
  EXPECT_FALSE(ExistsDos("C:\\WINDOWS\\SYSTEM\\LIB.DL_"));
  EXPECT_EQ(ReadDos("C:\\DEMO\\HELP\\HELP.HLP"), help);
  EXPECT_EQ(installer.SourcePath(), "A:\\");

  ASSERT_EQ(ui.diskPrompts.size(), 2u);
  EXPECT_EQ(ui.diskPrompts[0].label, "Demo disk 2");  // the second piece of DATA: disk 1 + 1
  EXPECT_EQ(ui.diskPrompts[0].caption, "Demo Setup");
  EXPECT_TRUE(ui.diskPrompts[0].withOwner);
  // The prompt offers the directory that was searched last.
  EXPECT_EQ(ui.diskPrompts[0].path, "c:\\disk1");
  EXPECT_EQ(ui.diskPrompts[1].label, "Demo disk 3");  // the second piece of LIB: disk 2 + 1

  EXPECT_EQ(Log(), (Lines{"[INSTALLED FILES]", "Readme file=c:\\demo\\readme.txt", "Program=c:\\demo\\app.exe",
                          "Data=c:\\demo\\data.dat", "Library=c:\\windows\\system\\lib.dll",
                          "Help=c:\\demo\\help\\help.hlp"}));
  EXPECT_TRUE(ui.errors.empty()) << LastError();
  // Hourglass calls have to be balanced, or the wait cursor would outlive the step.
  EXPECT_EQ(ui.hourglassDepth, 0);
  EXPECT_FALSE(ui.progressOpen);
  // The first text of every progress step is message 39, the last call reaches 100.
  ASSERT_FALSE(ui.progress.empty());
  EXPECT_EQ(ui.progress.front().text1, "Copying files:");
  EXPECT_EQ(ui.progress.front().text2, "Readme file");
  EXPECT_EQ(ui.progress.back().percent, 100);
  EXPECT_EQ(ui.progress.back().text2, "");
  for (const auto& p : ui.progress) {
    EXPECT_GE(p.percent, 0);
    EXPECT_LE(p.percent, 100);
  }
}

TEST_F(InstallFilesTest, MissingFileAfterCancelledPromptFailsWithFileNotFound) {
  // The first answer moves the source to a disk that lacks the file too, so the installer asks a
  // second time and the empty answer cancels. The source path keeps the first answer, and the
  // error names the file there.
  ui.diskAnswers = {std::string("C:\\DISK2"), std::nullopt};
  EXPECT_FALSE(Install("Gone=GONE.TXT 10 0 A 0 2 0 - A\n"));
  ASSERT_EQ(ui.diskPrompts.size(), 2u);
  EXPECT_EQ(ui.diskPrompts[1].path, "C:\\DISK2");
  EXPECT_EQ(installer.SourcePath(), "C:\\DISK2");
  ASSERT_EQ(ui.errors.size(), 1u);
  EXPECT_EQ(ui.errors[0].text, "Unable to access \"c:\\disk2\\gone.txt\".\n\nFile not found.");
  EXPECT_EQ(ui.errors[0].icon, 1002);
  EXPECT_EQ(ui.errors[0].caption, "Demo Setup");
}

TEST_F(InstallFilesTest, BadLinesAreRefusedWithMessage8) {
  struct Case {
    std::string line;
    std::string more;
  };
  const Case cases[] = {
      {"Bad=ONE.TXT 10 0 A 0 1 0 -\n", ""},                     // eight fields
      {"Bad=ONE.TXT 10 0 A 0 1 0 - A extra\n", ""},             // ten fields
      {"Bad=ONE.TXT 10 0 Q 0 1 0 - A\n", ""},                   // no such destination
      {"Bad=..\\SECRET.TXT 10 0 A 0 1 0 - A\n", ""},            // climbs out of the source
      {"Bad=C:\\AUTOEXEC.BAT 10 0 A 0 1 0 - A\n", ""},          // a drive
      {"Bad=\\WINDOWS\\WIN.INI 10 0 A 0 1 0 - A\n", ""},        // absolute
      {"Bad=ONE.TXT 10 0 A 0 1 1 - A\n", "[DIRECTORIES]\n1=..\\..\\WINDOWS\n"},
      {"Bad=ONE.TXT 10 0 A 0 1 1 - A\n", "[DIRECTORIES]\n1=C:\\WINDOWS\n"},
      {"Bad=ONE.TXT 10 0 A 0 1 1 - A\n", "[DIRECTORIES]\n1=\\WINDOWS\n"},
  };
  WriteDos("C:\\DISK1\\ONE.TXT", "one");
  // This file is what "..\SECRET.TXT" would reach from C:\DISK1. Because it exists, the refusal
  // has to come from the form of the path and not from a missing file.
  WriteDos("C:\\SECRET.TXT", "secret");
  for (const Case& c : cases) {
    ui.errors.clear();
    // A new installer per case starts with an empty log. The user interface is shared, which is
    // why its errors are cleared at the top of the loop.
    Installer fresh(machine(), ui);
    WriteScript(kHead + "[FILES]\nFine=ONE.TXT 10 0 A 0 1 0 - A\n" + c.line + c.more);
    machine().ChangeDirectory("C:\\DISK1");
    ASSERT_TRUE(fresh.Start(""));
    EXPECT_FALSE(fresh.InstallFiles()) << c.line;
    ASSERT_EQ(ui.errors.size(), 1u) << c.line;
    EXPECT_EQ(ui.errors[0].text, "Syntax error in INF file, section [FILES], with entry \"Bad\".") << c.line;
    // Lines are checked as they are reached and not in a pass beforehand, so the good line ahead
    // of the bad one is already installed and logged.
    EXPECT_EQ(fresh.Log().Lines(), (Lines{"[INSTALLED FILES]", "Fine=c:\\demo\\one.txt"})) << c.line;
  }
  EXPECT_FALSE(ExistsDos("C:\\DEMO\\SECRET.TXT"));
}

TEST_F(InstallFilesTest, BackupAndAlwaysReplace) {
  WriteDos("C:\\DISK1\\ONE.TXT", "new one");
  WriteDos("C:\\DISK1\\TWO.TXT", "new two");
  WriteDos("C:\\DEMO\\ONE.TXT", "old one");
  WriteDos("C:\\DEMO\\TWO.TXT", "old two");
  // Action B, in either case, first keeps the old file under the extension OLD. The letter Z has
  // no action of its own and replaces the file without a backup.
  ASSERT_TRUE(Install("First=ONE.TXT 10 0 A 0 1 0 - b\nSecond=TWO.TXT 10 0 A 0 1 0 - Z\n"));
  EXPECT_EQ(ReadDos("C:\\DEMO\\ONE.OLD"), "old one");
  EXPECT_EQ(ReadDos("C:\\DEMO\\ONE.TXT"), "new one");
  EXPECT_EQ(ReadDos("C:\\DEMO\\TWO.TXT"), "new two");
  EXPECT_FALSE(ExistsDos("C:\\DEMO\\TWO.OLD"));
  // Sections appear in the order of their first entry, which puts the backup heading ahead of the
  // installed files.
  EXPECT_EQ(Log(), (Lines{"[BACKED UP FILES]", "First=c:\\demo\\one.OLD", "[INSTALLED FILES]",
                          "First=c:\\demo\\one.txt", "Second=c:\\demo\\two.txt"}));
}

TEST_F(InstallFilesTest, ExistingOnlyAndNewerOnly) {
  for (const char* n : {"ONE", "TWO", "THREE", "FOUR"}) WriteDos(std::string("C:\\DISK1\\") + n + ".TXT", "new");
  WriteDos("C:\\DEMO\\TWO.TXT", "old two");
  WriteDos("C:\\DEMO\\THREE.TXT", "same age");
  WriteDos("C:\\DEMO\\FOUR.TXT", "older");
  // A higher number means a newer file: FOUR.TXT with 5000 on the disk replaces the one with 1000.
  SetAge("C:\\DISK1\\THREE.TXT", 1000);
  SetAge("C:\\DEMO\\THREE.TXT", 1000);
  SetAge("C:\\DISK1\\FOUR.TXT", 5000);
  SetAge("C:\\DEMO\\FOUR.TXT", 1000);
  // X installs a file when the destination already has one, and N when the source is newer. Equal
  // ages count as not newer, so THREE.TXT is kept. Skipped lines get no log entry, yet the step
  // still succeeds.
  ASSERT_TRUE(Install("Absent=ONE.TXT 10 0 A 0 1 0 - X\nPresent=TWO.TXT 10 0 A 0 1 0 - x\n"
                      "Equal=THREE.TXT 10 0 A 0 1 0 - N\nOlder=FOUR.TXT 10 0 A 0 1 0 - n\n"));
  EXPECT_FALSE(ExistsDos("C:\\DEMO\\ONE.TXT"));
  EXPECT_EQ(ReadDos("C:\\DEMO\\TWO.TXT"), "new");
  EXPECT_EQ(ReadDos("C:\\DEMO\\THREE.TXT"), "same age");
  EXPECT_EQ(ReadDos("C:\\DEMO\\FOUR.TXT"), "new");
  EXPECT_EQ(Log(), (Lines{"[INSTALLED FILES]", "Present=c:\\demo\\two.txt", "Older=c:\\demo\\four.txt"}));
}

TEST_F(InstallFilesTest, ConfirmAnswersAndYesToAll) {
  for (const char* n : {"ONE", "TWO", "THREE", "FOUR"}) {
    WriteDos(std::string("C:\\DISK1\\") + n + ".TXT", "new");
    WriteDos(std::string("C:\\DEMO\\") + n + ".TXT", "old");
  }
  // The answers meet the lines in order: ONE is kept, TWO is replaced, and the third answer
  // replaces THREE and settles FOUR as well.
  ui.replaceAnswers = {kButtonNo, kButtonOk, kButtonYesToAll};
  ASSERT_TRUE(Install("One=ONE.TXT 10 0 A 0 1 0 - C\nTwo=TWO.TXT 10 0 A 0 1 0 - C\n"
                      "Three=THREE.TXT 10 0 A 0 1 0 - C\nFour=FOUR.TXT 10 0 A 0 1 0 - C\n"));
  ASSERT_EQ(ui.replacePrompts.size(), 3u);  // Yes to All asks no more
  EXPECT_EQ(ui.replacePrompts[0].substr(0, 4), "One|");
  // The prompt text holds the entry name, the existing file and the new file, separated by bars.
  // In each file part a carriage return divides the path from the size; what follows the size is
  // not compared.
  EXPECT_NE(ui.replacePrompts[0].find("c:\\demo\\one.txt\r3 Bytes, "), std::string::npos) << ui.replacePrompts[0];
  EXPECT_NE(ui.replacePrompts[0].find("|c:\\disk1\\one.txt\r3 Bytes, "), std::string::npos) << ui.replacePrompts[0];
  EXPECT_EQ(ReadDos("C:\\DEMO\\ONE.TXT"), "old");
  EXPECT_EQ(ReadDos("C:\\DEMO\\FOUR.TXT"), "new");
  EXPECT_EQ(Log(), (Lines{"[INSTALLED FILES]", "Two=c:\\demo\\two.txt", "Three=c:\\demo\\three.txt",
                          "Four=c:\\demo\\four.txt"}));
}

TEST_F(InstallFilesTest, CancelInTheReplacePromptEndsWithoutMessage) {
  WriteDos("C:\\DISK1\\ONE.TXT", "new");
  WriteDos("C:\\DEMO\\ONE.TXT", "old");
  WriteDos("C:\\DISK1\\TWO.TXT", "two");
  // Cancel differs from No: it ends the whole step, so TWO.TXT is not reached even though its
  // action would not have asked.
  ui.replaceAnswers = {kButtonCancel};
  EXPECT_FALSE(Install("One=ONE.TXT 10 0 A 0 1 0 - C\nTwo=TWO.TXT 10 0 A 0 1 0 - A\n"));
  EXPECT_TRUE(ui.errors.empty());
  EXPECT_FALSE(ExistsDos("C:\\DEMO\\TWO.TXT"));
  // A section heading is written together with its first entry, so a run that installs nothing
  // leaves the log empty.
  EXPECT_TRUE(Log().empty());
}

TEST_F(InstallFilesTest, SharedFilesAreReplacedWhereFoundWhenNewer) {
  WriteDos("C:\\DISK1\\SHARED.DLL", "new shared");
  WriteDos("C:\\DISK1\\KEPT.DLL", "new kept");
  WriteDos("C:\\WINDOWS\\SYSTEM\\SHARED.DLL", "old shared");
  WriteDos("C:\\WINDOWS\\KEPT.DLL", "newer kept");
  SetAge("C:\\WINDOWS\\SYSTEM\\SHARED.DLL", 0);
  SetAge("C:\\DISK1\\SHARED.DLL", 100);
  SetAge("C:\\DISK1\\KEPT.DLL", 0);
  SetAge("C:\\WINDOWS\\KEPT.DLL", 100);
  WriteDos("C:\\DISK1\\FRESH.DLL", "fresh");
  // Action S looks for an existing copy in the Windows and system directories before it uses the
  // destination of the line. A copy found there is replaced in place if the new file is newer. If
  // it is not, the line installs nothing, not even in the application directory. FRESH.DLL is
  // found in neither place and goes to its destination.
  ASSERT_TRUE(Install("Shared=SHARED.DLL 10 0 A 0 1 0 - S\nKept=KEPT.DLL 10 0 A 0 1 0 - s\n"
                      "Fresh=FRESH.DLL 10 0 A 0 1 0 - S\n"));
  EXPECT_EQ(ReadDos("C:\\WINDOWS\\SYSTEM\\SHARED.DLL"), "new shared");
  EXPECT_FALSE(ExistsDos("C:\\DEMO\\SHARED.DLL"));
  EXPECT_EQ(ReadDos("C:\\WINDOWS\\KEPT.DLL"), "newer kept");
  EXPECT_FALSE(ExistsDos("C:\\DEMO\\KEPT.DLL"));
  EXPECT_EQ(ReadDos("C:\\DEMO\\FRESH.DLL"), "fresh");
  EXPECT_EQ(Log(), (Lines{"[INSTALLED FILES]", "Shared=c:\\windows\\system\\shared.dll", "Fresh=c:\\demo\\fresh.dll"}));
}

// The action and the log of a split file use the name of the joined file.
TEST_F(InstallFilesTest, SplitFilesUseTheJoinedName) {
  // The piece size of 5000 is above the 4000 bytes of content, so there is a single piece and no
  // disk prompt.
  WriteSplit({"C:\\DISK1"}, "BIG.DA0", Content("big", 4000), "BIG.DAT", 5000);
  ASSERT_TRUE(Install("Big=BIG.DA0 4000 0 A 0 1 0 S A\n"));
  EXPECT_EQ(ReadDos("C:\\DEMO\\BIG.DAT"), Content("big", 4000));
  EXPECT_EQ(Log(), (Lines{"[INSTALLED FILES]", "Big=c:\\demo\\big.dat"}));
}

// The file that a split file replaces is still there when the action is decided.
TEST_F(InstallFilesTest, SplitFilesAreJoinedAsideBeforeTheirAction) {
  WriteSplit({"C:\\DISK1"}, "OLD.DA0", "new old", "OLD.DAT", 500);
  WriteSplit({"C:\\DISK1"}, "NEW.DA0", "new new", "NEW.DAT", 500);
  WriteSplit({"C:\\DISK1"}, "NONE.DA0", "new none", "NONE.DAT", 500);
  WriteDos("C:\\DEMO\\OLD.DAT", "kept, newer");
  WriteDos("C:\\DEMO\\NEW.DAT", "replaced, older");
  SetAge("C:\\DISK1\\OLD.DA0", 0);
  SetAge("C:\\DEMO\\OLD.DAT", 100);
  SetAge("C:\\DISK1\\NEW.DA0", 100);
  SetAge("C:\\DEMO\\NEW.DAT", 0);
  // The three actions need the destination as it was before the join: N compares ages with the
  // existing OLD.DAT, B has to back up the previous NEW.DAT, and X must see that NONE.DAT is
  // absent. Joining straight to the final name would spoil all three decisions.
  ASSERT_TRUE(Install("Old=OLD.DA0 10 0 A 0 1 0 S N\nNew=NEW.DA0 10 0 A 0 1 0 S B\nNone=NONE.DA0 10 0 A 0 1 0 S X\n"));
  EXPECT_EQ(ReadDos("C:\\DEMO\\OLD.DAT"), "kept, newer");
  EXPECT_EQ(ReadDos("C:\\DEMO\\NEW.DAT"), "new new");
  EXPECT_EQ(ReadDos("C:\\DEMO\\NEW.OLD"), "replaced, older");
  EXPECT_FALSE(ExistsDos("C:\\DEMO\\NONE.DAT"));
  // The three entries are OLD.DAT, NEW.DAT and its backup NEW.OLD, so a staging directory left
  // behind would show up in the count.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Host("C:\\DEMO")), {}), 3);
  EXPECT_EQ(Log(), (Lines{"[BACKED UP FILES]", "New=c:\\demo\\new.OLD", "[INSTALLED FILES]", "New=c:\\demo\\new.dat"}));
}

// A split, compressed file whose split header names a file that is already there: the joined
// file stays in the staging directory, so a "No" to the replace prompt, or a joined file that
// does not expand, leaves the existing file as it was.
TEST_F(InstallFilesTest, SplitCompressedFilesNeverTouchTheDestinationBeforeTheirAction) {
  struct Case {
    const char* name;
    bool validPayload;
    const char* action;
    bool succeeds;
  };
  // Declining the replacement is a normal outcome and the step succeeds, while a payload that
  // cannot be expanded makes it fail. The existing WIN.INI has to survive both.
  for (const Case& c : {Case{"declined", true, "C", true}, Case{"damaged", false, "A", false}}) {
    SCOPED_TRACE(c.name);
    WriteDos("C:\\WINDOWS\\WIN.INI", "[windows]\r\nkept=1\r\n");
    if (c.validPayload) {
      WriteCompressed("C:\\win.tmp", "new settings", "WIN.INI");
    } else {
      WriteDos("C:\\win.tmp", "not a compressed file at all");
    }
    // The split header names WIN.INI itself and not a compressed name, so joining in the Windows
    // directory would overwrite the existing settings at once.
    WriteSplit({"C:\\DISK1"}, "WIN.IN0", ReadDos("C:\\win.tmp"), "WIN.INI", 500);
    WriteScript(kHead + "[FILES]\nSettings=WIN.IN0 10 0 W 0 1 0 SC " + c.action + "\n");
    FakeUi fresh;
    fresh.replaceAnswers = {kButtonNo};
    Installer run(machine(), fresh);
    ASSERT_TRUE(StartOf(run));
    EXPECT_EQ(run.InstallFiles(), c.succeeds);
    EXPECT_EQ(ReadDos("C:\\WINDOWS\\WIN.INI"), "[windows]\r\nkept=1\r\n");
    EXPECT_EQ(fresh.errors.empty(), c.succeeds);
    // Looks for leftovers of the staging step beside the destination, after the failed run as well
    // as after the declined one.
    for (const auto& entry : std::filesystem::directory_iterator(Host("C:\\WINDOWS"))) {
      EXPECT_EQ(entry.path().filename().string().rfind("~vj", 0), std::string::npos) << entry.path();
    }
  }
}

TEST_F(InstallFilesTest, MissingPieceAfterCancelledPromptFailsAndLeavesNothing) {
  WriteSplit({"C:\\DISK1", "C:\\DISK2"}, "DATA.DA0", Content("data", 3000), "DATA.DAT", 2000);
  // The second piece lies on the other disk and the prompt for it is cancelled, so the join has
  // one piece and cannot finish.
  ui.diskAnswers = {std::nullopt};
  EXPECT_FALSE(Install("Data=DATA.DA0 3000 0 A 0 1 0 S A\n"));
  ASSERT_EQ(ui.diskPrompts.size(), 1u);
  EXPECT_EQ(ui.diskPrompts[0].label, "Demo disk 2");
  ASSERT_EQ(ui.errors.size(), 1u);
  EXPECT_EQ(ui.errors[0].text, "Unable to copy \"c:\\disk1\\data.da1\".\n\nFile not found.");
  // The application directory has been created by now but has to be empty: neither a partly joined
  // file nor the staging directory may remain.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Host("C:\\DEMO")), {}), 0);
}

TEST_F(InstallFilesTest, DebugModePreparesButCopiesNothing) {
  WriteDos("C:\\DISK1\\ONE.TXT", "new one");
  WriteDos("C:\\DEMO\\ONE.TXT", "old one");
  WriteDos("C:\\DISK1\\SUB\\TWO.TXT", "two");
  WriteCompressed("C:\\pack.tmp", "packed", "PACK.DAT");
  // Packed and split sources are included because joining happens before the copy, so debug mode
  // has to clean up after it as well.
  WriteSplit({"C:\\DISK1"}, "PACK.DA0", ReadDos("C:\\pack.tmp"), "PACK.DA_", 500);
  WriteSplit({"C:\\DISK1"}, "JOIN.DA0", "joined", "JOIN.DAT", 500);
  WriteScript(kApplication + "DEBUG MODE=yes\n" + kDisks + "[FILES]\nOne=ONE.TXT 10 0 A 0 1 0 - B\nTwo=TWO.TXT 10 0 A 0 1 1 - A\n"
              "Pack=PACK.DA0 10 0 A 0 1 0 SC A\nJoin=JOIN.DA0 10 0 A 0 1 0 S A\n[DIRECTORIES]\n1=SUB\n");
  ASSERT_TRUE(Start());
  ASSERT_TRUE(installer.DebugMode());
  ASSERT_TRUE(installer.InstallFiles()) << LastError() << ::testing::PrintToString(ui.events);
  EXPECT_EQ(ReadDos("C:\\DEMO\\ONE.TXT"), "old one");
  // The backup is made in debug mode too. It is a copy and not a rename, as ONE.TXT keeps its old
  // content under its own name.
  EXPECT_EQ(ReadDos("C:\\DEMO\\ONE.OLD"), "old one");
  EXPECT_TRUE(ExistsDos("C:\\DEMO\\SUB"));
  EXPECT_FALSE(ExistsDos("C:\\DEMO\\SUB\\TWO.TXT"));
  EXPECT_FALSE(ExistsDos("C:\\DEMO\\PACK.DA_"));  // joined aside and removed with the staging directory
  EXPECT_FALSE(ExistsDos("C:\\DEMO\\PACK.DAT"));
  EXPECT_FALSE(ExistsDos("C:\\DEMO\\JOIN.DAT"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Host("C:\\DEMO")), {}), 3);  // one, one.old, sub
  // The log follows what was really done: there is a backup entry, but no section for installed
  // files.
  EXPECT_EQ(Log(), (Lines{"[BACKED UP FILES]", "One=c:\\demo\\one.OLD"}));
}

TEST_F(InstallFilesTest, UnselectedComponentsAreLeftAlone) {
  WriteDos("C:\\DISK1\\ONE.TXT", "one");
  // MISSING.TXT is on no disk, so looking for it would bring up a disk prompt. That none appears
  // shows that the component is checked before the source is searched.
  WriteScript(kHead + "[FILES]\nOne=ONE.TXT 10 0 A 0 1 0 - A\nExtra=MISSING.TXT 10 0 A 3 1 0 - A\n");
  ASSERT_TRUE(Start());
  // The value 1 sets bit 0 alone, which selects component 0 and leaves out component 3.
  installer.ComponentSet() = 1;
  ASSERT_TRUE(installer.InstallFiles());
  EXPECT_TRUE(ui.diskPrompts.empty());
  EXPECT_EQ(installer.Log().Lines(), (Lines{"[INSTALLED FILES]", "One=c:\\demo\\one.txt"}));
}

TEST_F(InstallFilesTest, FilesInUseAreRetriedOrAborted) {
  WriteDos("C:\\DISK1\\ONE.TXT", "new");
  WriteDos("C:\\DEMO\\ONE.TXT", "old");
  // Opening the destination with all sharing denied makes it count as in use when the copy tries
  // to replace it.
  int handle = DosFileOpen("C:\\DEMO\\ONE.TXT", platform::dos::kOpenRead | platform::dos::kShareDenyAll);
  ASSERT_GE(handle, 0);
  // The first answer tries the copy again and meets the same open file; the second gives up.
  // Giving up fails the step without a further error message.
  ui.retryAnswers = {true, false};
  EXPECT_FALSE(Install("One=ONE.TXT 10 0 A 0 1 0 - A\n"));
  ASSERT_EQ(ui.retryTexts.size(), 2u);
  EXPECT_EQ(ui.retryTexts[0],
            "Unable to copy \"c:\\demo\\one.txt\".\n\nThe file is currently in use. Please close it and try again.");
  EXPECT_TRUE(ui.errors.empty());
  DosFileClose(handle);
  EXPECT_EQ(ReadDos("C:\\DEMO\\ONE.TXT"), "old");
}

TEST_F(InstallFilesTest, ReadOnlySourcesGiveReadOnlyFilesExceptFromCdRom) {
  WriteDos("A:\\FLOPPY.TXT", "floppy");
  WriteDos("D:\\CDROM.TXT", "cd");
  // The existing file is made read-only below, so the second line also shows that such a file can
  // be replaced.
  WriteDos("C:\\DEMO\\CDROM.TXT", "old read-only");
  ASSERT_EQ(ChangeAttributes("C:\\DEMO\\CDROM.TXT", platform::dos::kAttrReadOnly), 0);
  ASSERT_EQ(ChangeAttributes("A:\\FLOPPY.TXT", platform::dos::kAttrReadOnly), 0);
  std::filesystem::permissions(Host("D:\\CDROM.TXT"), std::filesystem::perms::owner_read);
  ASSERT_TRUE(IsReadOnly("D:\\CDROM.TXT"));
  // Both files are marked as disk 1 but lie on different drives, so each line needs its own prompt
  // to move the source.
  ui.diskAnswers = {std::string("A:\\"), std::string("D:\\")};
  ASSERT_TRUE(Install("Floppy=FLOPPY.TXT 10 0 A 0 1 0 - A\nCd=CDROM.TXT 10 0 A 0 1 0 - A\n"));
  EXPECT_TRUE(IsReadOnly("C:\\DEMO\\FLOPPY.TXT"));
  // Files on a CD-ROM are read-only because of the medium. Passing that on would make the
  // installed files read-only too, so the attribute is kept from the floppy but not from drive D:.
  EXPECT_FALSE(IsReadOnly("C:\\DEMO\\CDROM.TXT"));
  EXPECT_EQ(ReadDos("C:\\DEMO\\CDROM.TXT"), "cd");
}

TEST_F(InstallFilesTest, CancelInTheProgressDialogStopsBeforeTheNextLine) {
  WriteDos("C:\\DISK1\\ONE.TXT", "one");
  WriteDos("C:\\DISK1\\TWO.TXT", "two");
  ui.cancelProgressAfter = 2;  // the two progress calls of the first line
  // The cancel is acted on between lines and not during a copy: ONE.TXT is complete and logged
  // before the step returns false.
  EXPECT_FALSE(Install("One=ONE.TXT 10 0 A 0 1 0 - A\nTwo=TWO.TXT 10 0 A 0 1 0 - A\n"));
  EXPECT_TRUE(ui.errors.empty());
  EXPECT_TRUE(ExistsDos("C:\\DEMO\\ONE.TXT"));
  EXPECT_FALSE(ExistsDos("C:\\DEMO\\TWO.TXT"));
  EXPECT_EQ(Log(), (Lines{"[INSTALLED FILES]", "One=c:\\demo\\one.txt"}));
}

TEST_F(InstallFilesTest, ProgressIsClampedWhenFilesOutgrowTheirByteCounts) {
  WriteDos("C:\\DISK1\\BIG.TXT", Content("big", 10 * 1024));
  // The script declares 10 bytes, which count as 1 KB, while the file holds 10 KB. Without the
  // limit the second progress call would show 1000 percent.
  ASSERT_TRUE(Install("Big=BIG.TXT 10 0 A 0 1 0 - A\n"));
  ASSERT_GE(ui.progress.size(), 3u);
  EXPECT_EQ(ui.progress[0].percent, 0);
  EXPECT_EQ(ui.progress[1].percent, 100);  // 10 KB of 1 KB
}

TEST_F(InstallFilesTest, CopyErrorsShowMessage41) {
  WriteDos("C:\\DISK1\\ONE.TXT", "one");
  WriteCompressed("C:\\DISK1\\BAD.EX_", "x", "BAD.EXE");
  // Overwrites the compressed file with plain text, so that the script promises compression but
  // the expansion has nothing it can read.
  WriteDos("C:\\DISK1\\BAD.EX_", "not compressed at all, just text");
  EXPECT_FALSE(Install("Bad=BAD.EX_ 10 0 A 0 1 0 C A\n"));
  ASSERT_EQ(ui.errors.size(), 1u);
  // The first 33 characters run up to the quote that closes the path; the reason after it is not
  // compared.
  EXPECT_EQ(ui.errors[0].text.substr(0, 33), "Unable to copy \"c:\\disk1\\bad.ex_\"");
}

// A compressed file cut short on the disk would expand to a shorter file: the line fails with
// "Invalid format" and installs nothing.
TEST_F(InstallFilesTest, CompressedFileCutShortFailsAndInstallsNothing) {
  WriteCompressed("C:\\whole.tmp", Content("program", 20000), "APP.EXE");
  std::string packed = ReadDos("C:\\whole.tmp");
  // Half of the data keeps the beginning of the file, so the fault shows up during the expansion
  // and not from a missing header.
  WriteDos("C:\\DISK1\\APP.EX_", packed.substr(0, packed.size() / 2));
  EXPECT_FALSE(Install("Program=APP.EX_ 20000 0 A 0 1 0 C A\n"));
  ASSERT_EQ(ui.errors.size(), 1u);
  EXPECT_EQ(ui.errors[0].text, "Unable to copy \"c:\\disk1\\app.ex_\".\n\nInvalid format.");
  // The output expanded before the fault must not stay behind as a shortened program.
  EXPECT_FALSE(ExistsDos("C:\\DEMO\\APP.EXE"));
  EXPECT_TRUE(Log().empty());
}

// A destination or source path longer than the path buffers is refused with message 8 instead
// of being cut to a path that names another file.
TEST_F(InstallFilesTest, PathsTooLongForThePathBuffersAreRefusedWithMessage8) {
  const std::string deep = "1=" + std::string(8, 'A') + "\\" + std::string(8, 'B') + "\\" + std::string(8, 'C') + "\\" +
                           std::string(8, 'D') + "\\" + std::string(8, 'E') + "\\" + std::string(8, 'F') + "\\" +
                           std::string(8, 'G') + "\\" + std::string(8, 'H') + "\n";
  WriteDos("C:\\DISK1\\ONE.TXT", "one");
  EXPECT_FALSE(Install("Deep=ONE.TXT 10 0 A 0 1 1 - A\n", "[DIRECTORIES]\n" + deep));
  ASSERT_EQ(ui.errors.size(), 1u);
  EXPECT_EQ(ui.errors[0].text, "Syntax error in INF file, section [FILES], with entry \"Deep\".");
  EXPECT_FALSE(ExistsDos("C:\\DEMO\\AAAAAAAA"));
  // The length is checked before the source is searched, as the missing file would otherwise have
  // led to a disk prompt.
  EXPECT_TRUE(ui.diskPrompts.empty());
}

TEST_F(InstallFilesTest, UncreatableDirectoryShowsMessage33) {
  // The source exists at its full path, so what fails is creating the directory, blocked by the
  // plain file named SUB.
  WriteDos("C:\\DISK1\\SUB\\DEEP\\ONE.TXT", "one");
  WriteDos("C:\\DEMO\\SUB", "a file where the directory should be");
  EXPECT_FALSE(Install("One=ONE.TXT 10 0 A 0 1 1 - A\n", "[DIRECTORIES]\n1=SUB\\DEEP\n"));
  ASSERT_EQ(ui.errors.size(), 1u);
  EXPECT_EQ(ui.errors[0].text,
            "Unable to create \"c:\\demo\\sub\\deep\".\n\nPlease verify that the directory name you entered is correct.");
}

}  // namespace
}  // namespace installer::engine::testing
