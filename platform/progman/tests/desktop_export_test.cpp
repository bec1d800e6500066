/*
 * Checks how program groups become desktop entries: text and name helpers, the mapping of DOS
 * command lines to host paths, the written files and the choice of the icon file. Tests that need
 * files create them in a TemporaryPrefix, call the export functions and read the results back from
 * its XDG directories. Expected file names are built with ExportStem, so its own form is checked
 * separately in the first test.
 */
#include "platform/progman/desktop_export.h"

#include <gtest/gtest.h>

#include <regex>

#include "platform/progman/tests/test_prefix.h"

namespace platform::progman {
namespace {

// Takes the first line that starts with the key. The newline in the search keeps "Name" from
// matching inside "GenericName", and also means that a key on the very first line is not found. In
// "[E]\nPath=/x\n" the match is at 3, so the value starts at 3 + 4 + 2 = 9 and is "/x". The marker
// "<absent>" tells a missing key from an empty value.
std::string ValueOf(const std::string& text, const std::string& key) {
  const std::size_t at = text.find("\n" + key + "=");
  if (at == std::string::npos) return "<absent>";
  const std::size_t start = at + key.size() + 2;
  return text.substr(start, text.find('\n', start) - start);
}

TEST(DesktopExport, TextHelpers) {
  // Bytes that are not UTF-8 are read as Windows-1252: 0xE9 becomes U+00E9 and 0x80 the euro sign
  // U+20AC. Text that is valid UTF-8 already, as in the next check, must not be converted twice.
  EXPECT_EQ(ToUtf8("Caf\xE9 \x80"), "Caf\xC3\xA9 \xE2\x82\xAC");
  EXPECT_EQ(ToUtf8("Caf\xC3\xA9"), "Caf\xC3\xA9");
  // Each control character turns into one space; none is dropped.
  EXPECT_EQ(ToUtf8("a\tb\x01"), "a b ");
  EXPECT_EQ(FileNameSlug("Tools, Misc (old)"), "tools-misc-old");
  // No dot or slash survives, so a group or item name cannot lead the written file into another
  // folder.
  EXPECT_EQ(FileNameSlug("../../etc/passwd"), "etc-passwd");
  // Nothing usable is left of this name, hence the empty slug; the stem of "_.GRP" below shows the
  // word "group" standing in for such a name.
  EXPECT_EQ(FileNameSlug("\xE9\xE9"), "");
  // The part before the file name is 9 characters with its hyphen, then 8 hex digits and a hyphen:
  // the 18 characters compared below.
  EXPECT_TRUE(std::regex_match(ExportStem("/x/TABULON1.GRP"), std::regex("varnholt-[0-9a-f]{8}-tabulon1")));
  EXPECT_TRUE(ExportStem("/x/_.GRP").ends_with("-group"));
  // The prefix (its Windows directory) is part of the name.
  EXPECT_EQ(ExportStem("/x/A.GRP").substr(0, 18), ExportStem("/x/B.GRP").substr(0, 18));
  // The file names are equal, so the difference has to come from the directory, through the hex
  // digits.
  EXPECT_NE(ExportStem("/x/A.GRP"), ExportStem("/y/A.GRP"));
}

TEST(DesktopExport, MapsTheDosCommandLineToHostPaths) {
  testing::TemporaryPrefix prefix;
  // Has no extension on purpose: a command that names TABULON.EXE must still find it, while
  // view.exe is found under its full name in other case.
  prefix.WriteFile(prefix.DriveC() / "Tabulon" / "tabulon", "");
  prefix.WriteFile(prefix.DriveC() / "Tabulon" / "view.exe", "");
  std::filesystem::create_directories(prefix.DriveC() / "A B");
  const std::filesystem::path dir = prefix.DriveC() / "Tabulon";
  HostCommand bare =
      HostCommandOf(prefix.DosMachine(), "C:\\TABULON\\TABULON.EXE /q \"C:\\A B\\x.txt\"");
  EXPECT_EQ(bare.program, (dir / "tabulon").string());
  // The switch passes unchanged, and the quoted path arrives as one argument without its quotes.
  // No x.txt exists, yet its path is mapped through the existing folder.
  EXPECT_EQ(bare.arguments, (std::vector<std::string>{"/q", (prefix.DriveC() / "A B" / "x.txt").string()}));
  EXPECT_EQ(HostCommandOf(prefix.DosMachine(), "c:\\tabulon\\VIEW.EXE").program,
            (dir / "view.exe").string());
  // A ".." at the root of the drive stays there, so the path never climbs out of drive C.
  EXPECT_EQ(
      HostCommandOf(prefix.DosMachine(), "C:\\..\\..\\TABULON\\..\\TABULON\\TABULON.EXE").program,
      (dir / "tabulon").string());
  // A program without a path is left as it is, and so is a path on drive Q, which the prefix does
  // not have.
  EXPECT_EQ(HostCommandOf(prefix.DosMachine(), "notepad.exe readme.txt").program, "notepad.exe");
  EXPECT_EQ(HostCommandOf(prefix.DosMachine(), "Q:\\X.EXE").program, "Q:\\X.EXE");
}

TEST(DesktopExport, WritesValidEntriesForAGroupAndItsItems) {
  testing::TemporaryPrefix prefix;
  prefix.WriteFile(prefix.DriveC() / "Tabulon" / "tabulon", "");
  ProgramGroup group;
  group.name = "Tools, Misc (old) & \"more\"";
  group.items.push_back({"Tabulon, the calculator (v2)", "C:\\TABULON\\TABULON.EXE", "C:\\TABULON\\TAB.ICO", 65535,
                         "C:\\TABULON"});
  // Holds characters that the Exec key treats specially: percent, dollar, a space inside quotes
  // and a backslash.
  group.items.push_back({"Caf\xE9 100%", "C:\\TABULON\\TABULON.EXE 50% $HOME \"a b\" back\\slash", "", 0, ""});
  // Repeats the name before it, so the two entries compete for one file name; the later one gets
  // the suffix "-2".
  group.items.push_back({"Caf\xE9 100%", "C:\\X.EXE", "", 0, ""});
  const std::filesystem::path groupFile = prefix.Windows() / "TOOLSMIS.GRP";
  ASSERT_TRUE(ExportGroup(prefix.DosMachine(), group, groupFile, prefix.Xdg()).ok());

  const std::string stem = ExportStem(groupFile);
  const std::filesystem::path apps = prefix.Xdg().dataHome / "applications";
  const std::filesystem::path first = apps / (stem + "-tabulon-the-calculator-v2.desktop");
  const std::filesystem::path second = apps / (stem + "-caf-100.desktop");
  const std::filesystem::path third = apps / (stem + "-caf-100-2.desktop");
  const std::filesystem::path directory = prefix.Xdg().dataHome / "desktop-directories" / (stem + ".directory");
  const std::filesystem::path menu = prefix.Xdg().configHome / "menus" / "applications-merged" / (stem + ".menu");
  for (const auto& file : {first, second, third, directory}) {
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    EXPECT_EQ(testing::DesktopFileErrors(file), "") << file;
  }

  const std::string host = prefix.DriveC().string();
  const std::string a = testing::ReadFile(first);
  EXPECT_EQ(ValueOf(a, "Name"), "Tabulon, the calculator (v2)");
  EXPECT_EQ(ValueOf(a, "Exec"), host + "/Tabulon/tabulon");
  EXPECT_EQ(ValueOf(a, "Path"), host + "/Tabulon");
  EXPECT_EQ(ValueOf(a, "Comment"), "Tabulon, the calculator (v2) (program group Tools, Misc (old) & \"more\")");
  EXPECT_EQ(ValueOf(a, "Categories"), "Utility;");
  EXPECT_EQ(ValueOf(a, "Icon"), "<absent>");  // no icon writer, and TAB.ICO does not exist
  const std::string b = testing::ReadFile(second);
  EXPECT_EQ(ValueOf(b, "Name"), "Caf\xC3\xA9 100%");
  // The percent sign is doubled because a single one starts a field code. Backslashes are escaped
  // twice, first by the quoting of Exec and then as a desktop file string: the single one in the
  // item becomes two, then four in the file. The dollar sign gets one from the quoting, which the
  // second step doubles.
  EXPECT_EQ(ValueOf(b, "Exec"), host + "/Tabulon/tabulon 50%% \"\\\\$HOME\" \"a b\" \"back\\\\\\\\slash\"");
  // An item without a working directory gets no Path key at all, rather than an empty one.
  EXPECT_EQ(ValueOf(b, "Path"), "<absent>");
  EXPECT_EQ(ValueOf(b, "Icon"), "<absent>");
  EXPECT_EQ(ValueOf(testing::ReadFile(directory), "Name"), "Tools, Misc (old) & \"more\"");

  const std::string menuText = testing::ReadFile(menu);
  EXPECT_NE(menuText.find("<Directory>" + stem + ".directory</Directory>"), std::string::npos);
  for (const auto& file : {first, second, third}) {
    EXPECT_NE(menuText.find("<Filename>" + file.filename().string() + "</Filename>"), std::string::npos);
  }

  // Items that are gone lose their entries; other groups' entries stay.
  prefix.WriteFile(apps / (ExportStem(prefix.Windows() / "TOOLSMIS2.GRP") + "-keep.desktop"), "x");
  // Only the first item stays, so the next export has to remove two files that the previous one
  // wrote.
  group.items.resize(1);
  ASSERT_TRUE(ExportGroup(prefix.DosMachine(), group, groupFile, prefix.Xdg()).ok());
  EXPECT_TRUE(std::filesystem::exists(first));
  EXPECT_FALSE(std::filesystem::exists(second));
  EXPECT_FALSE(std::filesystem::exists(third));
  // The stem of TOOLSMIS2 begins with the whole stem of TOOLSMIS. A cleanup that compared the stem
  // without the hyphen after it would delete this file too.
  EXPECT_TRUE(std::filesystem::exists(apps / (ExportStem(prefix.Windows() / "TOOLSMIS2.GRP") + "-keep.desktop")));
  // Both removed entries contain "caf-100", so one search covers them.
  EXPECT_EQ(testing::ReadFile(menu).find("caf-100"), std::string::npos);
}

// Two prefixes with a group of the same name share one applications folder: each keeps its
// own entries when the other's group changes.
TEST(DesktopExport, PrefixesWithTheSameGroupNameKeepTheirOwnEntries) {
  testing::TemporaryPrefix prefix;
  const std::filesystem::path mine = prefix.Windows() / "TABULON.GRP";
  // Lies in another Windows directory, but is exported to the same XDG directories. Only the path
  // of the group file tells the two groups apart.
  const std::filesystem::path theirs = prefix.Root() / "other" / "drive_c" / "WINDOWS" / "TABULON.GRP";
  std::filesystem::create_directories(theirs.parent_path());
  ProgramGroup group{"Tabulon", {{"Tabulon", "C:\\T.EXE", "", 0, ""}, {"Read me", "C:\\R.EXE", "", 0, ""}}};
  ASSERT_TRUE(ExportGroup(prefix.DosMachine(), group, mine, prefix.Xdg()).ok());
  ASSERT_TRUE(ExportGroup(prefix.DosMachine(), group, theirs, prefix.Xdg()).ok());
  // An assertion, because with equal stems the checks below would look at the same files twice.
  ASSERT_NE(ExportStem(mine), ExportStem(theirs));
  group.items.resize(1);
  ASSERT_TRUE(ExportGroup(prefix.DosMachine(), group, theirs, prefix.Xdg()).ok());
  const std::filesystem::path apps = prefix.Xdg().dataHome / "applications";
  EXPECT_TRUE(std::filesystem::exists(apps / (ExportStem(mine) + "-tabulon.desktop")));
  // The entry at stake: the other group has just dropped its item of the same name.
  EXPECT_TRUE(std::filesystem::exists(apps / (ExportStem(mine) + "-read-me.desktop")));
  EXPECT_TRUE(std::filesystem::exists(apps / (ExportStem(theirs) + "-tabulon.desktop")));
  EXPECT_FALSE(std::filesystem::exists(apps / (ExportStem(theirs) + "-read-me.desktop")));
}

TEST(DesktopExport, TheIconComesFromAnIconFileOrTheProgramsIconBesideIt) {
  testing::TemporaryPrefix prefix;
  // The content is no real icon; the source is chosen by name and file type, without decoding.
  for (const char* file : {"APP/APP.EXE", "APP/APP.ICO", "APP/LOGO.PNG", "APP/PLAIN.EXE", "APP/BARE"}) {
    prefix.WriteFile(prefix.DriveC() / file, "x");
  }
  std::filesystem::create_directories(prefix.DriveC() / "APP" / "DIR.ICO");
  const std::filesystem::path dir = prefix.DriveC() / "APP";
  // An icon file named by the item goes before the program's own, and there is no way back: with
  // APP.EXE and MISSING.ICO the result is empty, although APP.ICO lies beside the program. When
  // the named file is itself a program, the icon beside that program is taken.
  struct Case {
    std::string commandLine;
    std::string iconFile;
    std::optional<std::filesystem::path> source;
  } cases[] = {
      {"C:\\APP\\APP.EXE", "", dir / "APP.ICO"},            // the program's own icon file
      {"C:\\APP\\PLAIN.EXE", "C:\\APP\\APP.EXE", dir / "APP.ICO"},  // the named program's
      {"C:\\APP\\PLAIN.EXE", "c:\\app\\logo.png", dir / "LOGO.PNG"},
      {"C:\\APP\\PLAIN.EXE /x", "", std::nullopt},           // no PLAIN.ICO
      {"C:\\APP\\APP.EXE", "C:\\APP\\MISSING.ICO", std::nullopt},
      {"C:\\APP\\APP.EXE", "C:\\APP\\DIR.ICO", std::nullopt},  // not a regular file
      {"C:\\APP\\BARE", "", std::nullopt},
      {"notepad.exe", "", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IconSourceOf(prefix.DosMachine(), {"Item", c.commandLine, c.iconFile, 0, ""}),
              c.source)
        << c.commandLine << " " << c.iconFile;
  }
}

}  // namespace
}  // namespace platform::progman

namespace platform::progman {
namespace {

// A document item opens with the desktop's handler; programs and paths with spaces and
// brackets come through the quoting of the item's command line and of the Exec key.
TEST(DesktopExport, DocumentsOpenWithTheDesktopsHandler) {
  testing::TemporaryPrefix prefix;
  const std::filesystem::path dir = prefix.DriveC() / "My Apps (x86) [v2]";
  prefix.WriteFile(dir / "ZAP.EXE", "");
  prefix.WriteFile(dir / "ZAPPER.DOC", "");
  prefix.WriteFile(dir / "READ ME.TXT", "");
  // The DOS spelling of `dir`, whose spaces, brackets and parentheses have to survive both kinds
  // of quoting.
  const std::string dos = "C:\\My Apps (x86) [v2]";
  struct Case {
    std::string commandLine;
    bool document;
    std::string exec;
  };
  const std::string host = dir.string();
  const std::string tools = (prefix.DriveC() / "TOOLS").string();
  // None of these counts as a document, not even the file without an extension; they are started
  // directly instead of through xdg-open.
  for (const char* name : {"RUN.BAT", "OLD.PIF", "EDIT.COM", "TABULON", "run.sh"})
    prefix.WriteFile(prefix.DriveC() / "TOOLS" / name, "");
  // The first word decides: READ ME.TXT alone is a document, but as an argument of ZAP.EXE it
  // leaves the item a program. Paths with spaces are quoted in Exec, the ones under TOOLS are
  // expected bare. RUN.SH is written in capitals and must come out as run.sh, the name on disk.
  const std::vector<Case> cases = {
      {"\"" + dos + "\\ZAPPER.DOC\"", true, "xdg-open \"" + host + "/ZAPPER.DOC\""},
      {"\"" + dos + "\\READ ME.TXT\"", true, "xdg-open \"" + host + "/READ ME.TXT\""},
      {"\"" + dos + "\\ZAP.EXE\" \"" + dos + "\\READ ME.TXT\"", false,
       "\"" + host + "/ZAP.EXE\" \"" + host + "/READ ME.TXT\""},
      {"C:\\TOOLS\\RUN.BAT", false, tools + "/RUN.BAT"},
      {"C:\\TOOLS\\OLD.PIF", false, tools + "/OLD.PIF"},
      {"C:\\TOOLS\\EDIT.COM", false, tools + "/EDIT.COM"},
      {"C:\\TOOLS\\TABULON", false, tools + "/TABULON"},
      {"C:\\TOOLS\\RUN.SH", false, tools + "/run.sh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine);
    // Needs the command line only, no prefix, so the decision rests on the text.
    EXPECT_EQ(NamesDocument(c.commandLine), c.document);
    ProgramGroup group{"Docs", {{"Item", c.commandLine, "", 0, ""}}};
    const std::filesystem::path groupFile = prefix.Windows() / "DOCS.GRP";
    ASSERT_TRUE(ExportGroup(prefix.DosMachine(), group, groupFile, prefix.Xdg()).ok());
    // Every case writes this same entry, since group file and item name do not change; each export
    // has to replace the Exec value of the case before.
    const std::filesystem::path entry =
        prefix.Xdg().dataHome / "applications" / (ExportStem(groupFile) + "-item.desktop");
    const std::string text = testing::ReadFile(entry);
    EXPECT_EQ(ValueOf(text, "Exec"), c.exec);
    EXPECT_EQ(testing::DesktopFileErrors(entry), "");
  }
}

}  // namespace
}  // namespace platform::progman
