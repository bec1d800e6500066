/*
 * Checks how the [INI ITEMS] section of a setup script is applied, from macro expansion through
 * the edits to the log. The tests write a script, start an installer on it, apply the items or run
 * the whole sequence, and read the INI files back through the profile calls. Start has to come
 * first, because it loads the script. Tests that expect a refused line build a new installer and
 * user interface per case, so that errors and log lines are counted from zero.
 */
#include "installer/engine/tests/engine_fixture.h"
#include "platform/profile/profile.h"

namespace installer::engine::testing {
namespace {

using Lines = std::vector<std::string>;

const std::string kApplication = "[APPLICATION]\nVERSION=2.0\nTITLE=Demo Setup\nNAME=Demo\nDIRECTORY=C:\\Demo\n";

class IniItemsTest : public EngineTest {
 protected:
  // Reports a failed Start with EXPECT and carries on, since ASSERT macros need a function that
  // returns void.
  bool Apply(const std::string& items, const std::string& more = "") {
    WriteScript(kApplication + more + "[INI ITEMS]\n" + items);
    EXPECT_TRUE(Start());
    return installer.ApplyIniItems();
  }
};

TEST_F(IniItemsTest, MacrosAreExpanded) {
  WriteScript(kApplication);
  ASSERT_TRUE(Start());
  installer.DestDir() = "C:\\DEMO";
  installer.SourcePath() = "A:\\";
  // Macro letters are case-sensitive: %D is dropped like the unknown %x. The result is capped at
  // 255 characters, even in the middle of a macro: 250 characters leave room for five of
  // "c:\demo", which gives "c:\de".
  const std::pair<std::string, std::string> cases[] = {
      {"%d\\Demo.EXE", "c:\\demo\\Demo.EXE"},
      {"%s|%w|%y", "a:\\|c:\\windows|c:\\windows\\system"},
      {"cd=%r", "cd=d:\\"},
      {"100%% sure", "100% sure"},
      {"%D%x gone", " gone"},
      {"trailing %", "trailing "},
      {std::string(300, 'x'), std::string(255, 'x')},
      {std::string(250, 'x') + "%d", std::string(250, 'x') + "c:\\de"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(installer.ExpandMacros(in), out) << in;
}

TEST_F(IniItemsTest, EveryFieldCountChangesAndLogs) {
  WriteDos("C:\\DEMO\\OLD.TXT", "old");
  WriteDos("C:\\WINDOWS\\DEMO.INI", "[Gone]\na=1\n[Keep]\nx=1\ny=2\n");
  // The number of fields after the component number picks the edit: a file alone is deleted, file
  // and section delete the section, a key as well deletes that key, and a value as well writes it.
  // Quotes keep a name with spaces in one field, and an empty entry is skipped without an error or
  // a log line.
  ASSERT_TRUE(Apply("Old file=0 %d\\old.txt\n"
                    "Old section=0 DEMO.INI Gone\n"
                    "Old key=0 demo.ini Keep x\n"
                    "New key=0 Demo.ini Keep Path %d\n"
                    "Quoted=0 C:\\DEMO\\APP.INI \"Main Window\" Title \"Demo Setup\"\n"
                    "Empty=\n"));
  EXPECT_FALSE(ExistsDos("C:\\DEMO\\OLD.TXT"));
  EXPECT_EQ(platform::profile::GetPrivateProfileKeys("Gone", "DEMO.INI"), Lines{});
  EXPECT_EQ(platform::profile::GetPrivateProfileKeys("Keep", "DEMO.INI"), (Lines{"y", "Path"}));
  EXPECT_EQ(platform::profile::GetPrivateProfileString("Keep", "Path", "", "DEMO.INI"), "c:\\demo");
  EXPECT_EQ(platform::profile::GetPrivateProfileString("Main Window", "Title", "", "C:\\DEMO\\APP.INI"), "Demo Setup");
  EXPECT_EQ(installer.Log().Lines(),
            (Lines{"[.INI FILES]",
                   "Old file=Deleted file \"c:\\demo\\old.txt\"",
                   "Old section=Deleted section [Gone] of file \"demo.ini\"",
                   "Old key=Deleted key \"x\" in section [Keep] of file \"demo.ini\"",
                   "New key=Added key \"Path=c:\\demo\" in section [Keep] of file \"demo.ini\"",
                   "Quoted=Added key \"Title=Demo Setup\" in section [Main Window] of file \"c:\\demo\\app.ini\""}));
  EXPECT_TRUE(ui.errors.empty());
}

TEST_F(IniItemsTest, UnselectedComponentsChangeNothing) {
  WriteScript(kApplication + "[INI ITEMS]\nSkip=2 demo.ini Keep z 1\n");
  ASSERT_TRUE(Start());
  // Bit n stands for component n, so 0b011 selects components 0 and 1 and leaves out the item of
  // component 2.
  installer.ComponentSet() = 0b011;
  ASSERT_TRUE(installer.ApplyIniItems());
  EXPECT_FALSE(ExistsDos("C:\\WINDOWS\\DEMO.INI"));
  EXPECT_TRUE(installer.Log().Lines().empty());
}

TEST_F(IniItemsTest, WrongFieldCountsStopWithMessage8) {
  // One field is too few and six are too many; both must stop the run at "Bad".
  for (const std::string& bad : {std::string("0"), std::string("0 a.ini s k v extra")}) {
    FakeUi fresh;
    Installer run(machine(), fresh);
    WriteScript(kApplication + "[INI ITEMS]\nFirst=0 demo.ini Keep a 1\nBad=" + bad + "\nAfter=0 demo.ini Keep b 2\n");
    ASSERT_TRUE(StartOf(run));
    EXPECT_FALSE(run.ApplyIniItems()) << bad;
    ASSERT_EQ(fresh.errors.size(), 1u);
    EXPECT_EQ(fresh.errors[0].text, "Syntax error in INF file, section [INI ITEMS], with entry \"Bad\".");
    EXPECT_EQ(fresh.errors[0].icon, 1002);
    // Items are applied one at a time: "First" has taken effect and stays, while "After" is not
    // reached. The log therefore holds the section heading and one entry.
    EXPECT_EQ(platform::profile::GetPrivateProfileKeys("Keep", "DEMO.INI"), (Lines{"a"}));
    EXPECT_EQ(run.Log().Lines().size(), 2u);
  }
}

// An INI file name longer than the path buffers, or a line longer than the value buffer after
// its macros, would write somewhere else than the script says: message 8, nothing written.
TEST_F(IniItemsTest, LinesTooLongForTheirBuffersStopWithMessage8) {
  const std::string deep = "C:\\" + std::string(8, 'A') + "\\" + std::string(8, 'B') + "\\" + std::string(8, 'C') + "\\" +
                           std::string(8, 'D') + "\\" + std::string(8, 'E') + "\\" + std::string(8, 'F') + "\\" +
                           std::string(8, 'G') + "\\" + std::string(8, 'H') + "\\SETTINGS.INI";
  // The first path is 87 characters long. The second line has 247 characters as written, but 268
  // once %d becomes the 23-character directory, which is more than the 255 that ExpandMacros
  // keeps.
  for (const std::string& bad : {"0 " + deep + " s k v", "0 demo.ini s k " + std::string(230, 'v') + "%d"}) {
    FakeUi fresh;
    Installer run(machine(), fresh);
    WriteScript(kApplication + "[INI ITEMS]\nBad=" + bad + "\n");
    ASSERT_TRUE(StartOf(run));
    // With the script's own directory the second line would expand to 252 characters and fit, so a
    // longer one is set after the start.
    run.DestDir() = "c:\\programs\\demo\\longer";
    EXPECT_FALSE(run.ApplyIniItems()) << bad;
    ASSERT_EQ(fresh.errors.size(), 1u);
    EXPECT_EQ(fresh.errors[0].text, "Syntax error in INF file, section [INI ITEMS], with entry \"Bad\".");
    EXPECT_FALSE(ExistsDos("C:\\WINDOWS\\DEMO.INI"));
    EXPECT_FALSE(ExistsDos("C:\\AAAAAAAA"));
  }
}

// A sequence with INI items in DEBUG MODE: files are not copied, INI items still apply, and the
// log holds both sections in the order they were first written.
TEST_F(IniItemsTest, SequenceAppliesItemsAfterFilesEvenInDebugMode) {
  WriteDos("C:\\DISK1\\ONE.TXT", "one");
  WriteDos("C:\\DEMO\\ONE.TXT", "old one");
  WriteScript(kApplication + "DEBUG MODE=1\n[FILES]\nOne=ONE.TXT 3 0 A 0 1 0 - B\n"
                             "[INI ITEMS]\nKey=0 demo.ini Section Key Value\n");
  ASSERT_TRUE(Start());
  installer.RunSequence();
  EXPECT_EQ(ui.completions, 1);
  EXPECT_EQ(platform::profile::GetPrivateProfileString("Section", "Key", "", "DEMO.INI"), "Value");
  EXPECT_EQ(LinesDos("C:\\DEMO\\INSTALL.LOG"),
            (Lines{"[BACKED UP FILES]", "One=c:\\demo\\one.OLD", "", "[.INI FILES]",
                   "Key=Added key \"Key=Value\" in section [Section] of file \"demo.ini\""}));
}

}  // namespace
}  // namespace installer::engine::testing
