/*
 * Runs Installer's Start against scripts written to a DOS drive that lives in a host directory,
 * then checks the settings it read, what the fake user interface recorded and which library copies
 * remain on drive C. Tests that need several runs, or the installer's end inside the test, build
 * their own FakeUi and Installer on the shared machine and set the current directory before
 * calling Start. The custom library tests steer the loaded library through environment variables,
 * and one of them reads back the log it wrote. The last test needs no machine and compares message
 * texts alone.
 */
#include <sys/stat.h>

#include "installer/engine/tests/engine_fixture.h"

namespace installer::engine::testing {
namespace {

using Lines = std::vector<std::string>;

// Ends with a newline and with [APPLICATION] still open, so a test can append further settings of
// that section directly, or start a new section.
const std::string kApplication = "[APPLICATION]\nVERSION=2.0\nTITLE=Demo Setup\nNAME=Demo\nDIRECTORY=C:\\Demo\\App\n";

// Reads in binary so that library images come through unchanged. A file that cannot be opened
// gives an empty string, not an error.
std::string ReadHostFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The temporary copies of custom libraries in the temporary directory (C:\).
std::vector<std::filesystem::path> TempCopies(const std::filesystem::path& driveC) {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(driveC)) {
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    if (entry.path().filename().string().rfind("~INS", 0) == 0) found.push_back(entry.path());
  }
  return found;
}

TEST_F(EngineTest, StartsFromInstallInfInTheCurrentDirectoryWithDefaults) {
  WriteScript(kApplication);
  ASSERT_TRUE(Start());
  EXPECT_EQ(installer.Caption(), "Demo Setup");
  EXPECT_EQ(installer.ProductName(), "Demo");
  EXPECT_EQ(installer.DestDir(), "c:\\demo\\app");
  EXPECT_EQ(installer.SourcePath(), "c:\\disk1");
  EXPECT_FALSE(installer.DebugMode());
  EXPECT_TRUE(installer.ResizeReadme());
  EXPECT_TRUE(installer.RunProgman());
  EXPECT_EQ(installer.ReadmeFontChoice(), ReadmeFont::Dialog);
  EXPECT_EQ(installer.Background(), BackgroundMode::Dithered);
  EXPECT_TRUE(installer.MainWindowShown());
  // The script lists no files, yet the total is 1 KB and not 0.
  EXPECT_EQ(installer.TotalKB(), 1);
  EXPECT_EQ(installer.ComponentSet(), 0xFFFFFFFFu);
  EXPECT_TRUE(installer.GroupName().empty());
  EXPECT_TRUE(ui.errors.empty());
  EXPECT_TRUE(ui.diskPrompts.empty());
}

TEST_F(EngineTest, SettingsAreRead) {
  // The settings continue [APPLICATION]. Switches are given as a word in either case or as a
  // digit, and the one entry in [PM ITEMS] is what lets the group name survive; the next test
  // leaves that section empty.
  WriteScript(kApplication +
              "DEBUG MODE=Yes\nREADME FILE=README.TXT\nREADME FONT=oem\nRESIZE README=no\nPM GROUP=Demo Group\n"
              "RUN PM=0\nBACKGROUND=tiled\nBITMAP FILE=ART\\BACK.BMP\n[PM ITEMS]\nDemo=0 demo.exe\n");
  ASSERT_TRUE(Start());
  EXPECT_TRUE(installer.DebugMode());
  EXPECT_EQ(installer.ReadmeFile(), "README.TXT");
  EXPECT_EQ(installer.ReadmeFontChoice(), ReadmeFont::OemFixed);
  EXPECT_FALSE(installer.ResizeReadme());
  EXPECT_FALSE(installer.RunProgman());
  EXPECT_EQ(installer.GroupName(), "Demo Group");
  EXPECT_EQ(installer.Background(), BackgroundMode::Tiled);
  EXPECT_EQ(ui.backdrops, (Lines{"c:\\disk1\\ART\\BACK.BMP"}));
}

TEST_F(EngineTest, GroupIsDroppedWithoutItemsAndNoBackgroundHidesTheWindow) {
  WriteScript(kApplication + "PM GROUP=Demo Group\nBACKGROUND=NONE\n[PM ITEMS]\n");
  ASSERT_TRUE(Start());
  EXPECT_TRUE(installer.GroupName().empty());
  EXPECT_FALSE(installer.MainWindowShown());
}

TEST_F(EngineTest, ScriptPathFromTheCommandLine) {
  WriteScript(kApplication, "C:\\DISK2\\SETUP.INF");
  ASSERT_TRUE(Start("..\\DISK2\\SETUP.INF"));
  EXPECT_EQ(installer.Caption(), "Demo Setup");
  // The source path stays the current directory, although the script was found in another one.
  EXPECT_EQ(installer.SourcePath(), "c:\\disk1");
}

TEST_F(EngineTest, MissingScriptPromptsForTheDiskUntilFound) {
  WriteScript(kApplication, "C:\\DISK2\\INSTALL.INF");
  // The first answer leads to no script, so a second prompt follows and offers that answer as its
  // path. The second answer ends in a backslash, which the resulting source path no longer has.
  ui.diskAnswers = {std::string("C:\\NOWHERE"), std::string("c:\\disk2\\")};
  ASSERT_TRUE(Start());
  ASSERT_EQ(ui.diskPrompts.size(), 2u);
  EXPECT_FALSE(ui.diskPrompts[0].withOwner);
  EXPECT_EQ(ui.diskPrompts[0].caption, "Varnholt");
  EXPECT_EQ(ui.diskPrompts[0].label, "Main installation disk");
  EXPECT_EQ(ui.diskPrompts[0].path, "c:\\disk1");
  EXPECT_EQ(ui.diskPrompts[1].path, "c:\\nowhere");
  EXPECT_EQ(installer.SourcePath(), "c:\\disk2");
}

TEST_F(EngineTest, StartFailuresShowTheirMessage) {
  struct Case {
    std::string script;  // empty: no script at all
    std::string message;
    std::string caption;
  };
  // The caption is "Install" for a missing script or a wrong version, even when a title is given,
  // and the script's own title after that. Version 2.00 is refused although it equals 2.0 as a
  // number.
  const Case cases[] = {
      {"", "Unable to locate or access INF file.\n\nPlease verify that the file exists and that there is sufficient memory available.", "Install"},
      {"[APPLICATION]\nVERSION=2.00\nTITLE=Demo\n", "The selected INF file has an incorrect version number.\n\nPlease select another file, or contact the publisher.", "Install"},
      {"[APPLICATION]\nTITLE=Demo\n", "The selected INF file has an incorrect version number.\n\nPlease select another file, or contact the publisher.", "Install"},
      {kApplication + "BITMAP FILE=NONE.BMP\n", "Unable to locate or access bitmap file.\n\nPlease verify that the file exists and that the name is properly specified.", "Demo Setup"},
      {kApplication + "INSTALL DLL=MISSING.DLL\n", "Unable to locate or access custom DLL.\n\nPlease verify that the library exists and that the name is properly specified.", "Demo Setup"},
  };
  for (const Case& c : cases) {
    // Removes the script of the previous pass, so that the case with an empty script really finds
    // none. Removing a file that does not exist is no error here.
    std::filesystem::remove(Host("C:\\DISK1") / "INSTALL.INF");
    if (!c.script.empty()) WriteScript(c.script);
    FakeUi fresh;
    // Matters only to the case that names a bitmap; the other scripts have no BITMAP FILE entry.
    fresh.backdropLoads = false;
    Installer failing(machine(), fresh);
    machine().ChangeDirectory("C:\\DISK1");
    EXPECT_FALSE(failing.Start("")) << c.message;
    ASSERT_EQ(fresh.errors.size(), 1u) << c.message;
    EXPECT_EQ(fresh.errors[0].text, c.message);
    EXPECT_EQ(fresh.errors[0].caption, c.caption);
    EXPECT_EQ(fresh.errors[0].icon, 1001);
  }
  EXPECT_TRUE(TempCopies(prefix.c()).empty());
}

// Component 0 gets 1000 + 24 from a and 100 from d, whose number -1 counts as 0, which makes 1124.
// Component 2 gets 2048 + 1024 ($400 is hexadecimal), and 40 is held to 31, which gets 512 + 512.
// Entry e names no component and is left out of the total: 1124 + 3072 + 1024 = 5220 bytes, or 5
// KB.
TEST_F(EngineTest, ComponentSizesAreSummedPerComponent) {
  WriteScript(kApplication +
              "[FILES]\n"
              "a=A.TXT 1000 24 A 0 1 0 - A\n"
              "b=B.TXT 2048 0 A 2 1 0 - A\n"
              "c=C.TXT 512 512 A 40 1 0 - A\n"
              "d=D.TXT 100 0 A -1 1 0 - A\n"
              "e=E.TXT 99999 0 A\n"
              "f=F.TXT $400 0 A 2\n");
  ASSERT_TRUE(Start());
  EXPECT_EQ(installer.ComponentBytes(0), 1124);
  EXPECT_EQ(installer.ComponentBytes(2), 3072);
  EXPECT_EQ(installer.ComponentBytes(31), 1024);
  EXPECT_EQ(installer.TotalKB(), 5220 / 1024);
}

TEST_F(EngineTest, CustomLibraryIsLoadedFromAPrivateCopyAndRemovedAtTheEnd) {
  WriteDos("C:\\DISK1\\HOOK.DLL", ReadHostFile(TEST_HOOK_LIBRARY));
  WriteScript(kApplication + "INSTALL DLL=hook.dll n\n");
  auto log = prefix.root() / "hook.log";
  ::setenv("VARNHOLT_TEST_HOOK_LOG", log.c_str(), 1);
  ::setenv("VARNHOLT_TEST_HOOK_RESULTS", "70=-1,40=7", 1);
  {
    // Declared in an inner block so that the installer is destroyed before the check that its
    // temporary copy is gone.
    FakeUi hookUi;
    Installer withHook(machine(), hookUi);
    machine().ChangeDirectory("C:\\DISK1");
    ASSERT_TRUE(withHook.Start(""));
    auto copies = TempCopies(prefix.c());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(withHook.Library().TempPath().rfind("C:\\~INS", 0), 0u) << withHook.Library().TempPath();
    struct stat st {};
    ASSERT_EQ(::stat(copies[0].c_str(), &st), 0);
    // Only the owner may read or write the copy.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(withHook.CallHook(70), -1);
    EXPECT_EQ(withHook.CallHook(40), 7);
    // Stage 10 has no entry in the results variable, so the library answers 0.
    EXPECT_EQ(withHook.CallHook(10), 0);
  }
  EXPECT_TRUE(TempCopies(prefix.c()).empty());
  // The library appends one line per call, so the lines stand in call order. The last field is the
  // component set with its highest byte first, here with all 32 bits set.
  EXPECT_EQ(ReadHostFile(log), "70|c:\\disk1|c:\\demo\\app|ffffffff\n40|c:\\disk1|c:\\demo\\app|ffffffff\n"
                               "10|c:\\disk1|c:\\demo\\app|ffffffff\n");
}

TEST_F(EngineTest, CompressedCustomLibraryIsExpanded) {
  auto plain = prefix.root() / "hook.so";
  std::filesystem::copy_file(TEST_HOOK_LIBRARY, plain);
  WriteCompressed("C:\\DISK1\\HOOK.DL_", ReadHostFile(plain), "HOOK.DLL");
  WriteScript(kApplication + "INSTALL DLL=HOOK.DL_ y\n");
  ::setenv("VARNHOLT_TEST_HOOK_RESULTS", "130=5", 1);
  ASSERT_TRUE(Start());
  // The answer can only come from the expanded library, since the compressed bytes could not be
  // loaded as one.
  EXPECT_EQ(installer.CallHook(130), 5);
}

TEST_F(EngineTest, LibraryWithoutTheHookIsRefusedAndItsCopyDeleted) {
  WriteDos("C:\\DISK1\\NOHOOK.DLL", ReadHostFile(TEST_NOHOOK_LIBRARY));
  // Plain text that cannot be loaded at all, whereas the other file is a real library. Both must
  // end in the same message.
  WriteDos("C:\\DISK1\\BROKEN.DLL", "not a library");
  for (const char* name : {"NOHOOK.DLL", "BROKEN.DLL"}) {
    WriteScript(kApplication + "INSTALL DLL=" + name + "\n");
    FakeUi fresh;
    Installer failing(machine(), fresh);
    machine().ChangeDirectory("C:\\DISK1");
    EXPECT_FALSE(failing.Start("")) << name;
    ASSERT_EQ(fresh.errors.size(), 1u);
    // 37 is the length of the expected opening words; the full text is compared in the table of
    // start failures.
    EXPECT_EQ(fresh.errors[0].text.substr(0, 37), "Unable to locate or access custom DLL") << name;
    // The installer still exists here, so the copy must have been deleted by the failed Start and
    // not by the destructor.
    EXPECT_TRUE(TempCopies(prefix.c()).empty()) << name;
  }
}

}  // namespace
}  // namespace installer::engine::testing

namespace installer::engine::testing {
namespace {

TEST(InstallerStrings, TextsThatTheSequenceDoesNotShowHere) {
  UseInstallerStrings();
  EXPECT_EQ(ResourceText(3),
            "Your Windows path statement is missing a drive letter specification. A drive letter must be specified "
            "for install to function properly. Please see your Windows and MS-DOS manuals regarding paths.");
  EXPECT_EQ(ResourceText(45), "Unable to locate or run Program Manager.");
  EXPECT_EQ(ResourceText(72), "PM Group created");
  // The arguments fill the text in order, first the section and then the entry.
  EXPECT_EQ(MessageText(8, {"PM ITEMS", "Item"}), "Syntax error in INF file, section [PM ITEMS], with entry \"Item\".");
}

}  // namespace
}  // namespace installer::engine::testing
