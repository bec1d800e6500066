/*
 * Writes a script into a scratch directory, runs the check command on it and compares the printed
 * findings with the expected ones, line number and wording included. A script without mistakes is
 * the base; cases replace a piece of its text or add lines, so the line in a finding can be worked
 * out from the numbered base. The fixture keeps a source folder with the files the base installs,
 * and check is given that folder unless a test leaves it out. The last tests cover a check without
 * the folder and wrong command lines.
 */
#include "tools/varnholt-prep/script_check.h"

#include <gtest/gtest.h>

#include "installer/support/formats/tests/file_helpers.h"
#include "installer/support/formats/tests/test_data.h"
#include "tools/varnholt-prep/tests/run_tool.h"
#include "tools/varnholt-prep/tests/tiny_elf.h"

namespace installer::prep {
namespace {

namespace fs = std::filesystem;
using test_support::ScratchDir;
using test::Outcome;
using test::RunTool;

// A clean script: two optional components, a subdirectory, an INI item and a program group.
const std::string kScript =
    "; Hello, a small application\n"          // 1
    "[APPLICATION]\n"                         // 2
    "VERSION=2.0\n"                           // 3
    "TITLE=Hello Setup\n"                     // 4
    "NAME=Hello\n"                            // 5
    "DIRECTORY=C:\\HELLO\n"                   // 6
    "README FILE=README.TXT\n"                // 7
    "PM GROUP=Hello\n"                        // 8
    "\n"                                      // 9
    "[COMPONENTS]\n"                          // 10
    "1=Manual\n"                              // 11
    "2=Greetings\n"                           // 12
    "\n"                                      // 13
    "[DISKS]\n"                               // 14
    "1=Hello Disk 1\n"                        // 15
    "\n"                                      // 16
    "[DIRECTORIES]\n"                         // 17
    "1=DOCS\n"                                // 18
    "\n"                                      // 19
    "[FILES]\n"                               // 20
    "Hello program=HELLO 0 0 A 0 1 0 C A\n"   // 21
    "Read me=README.TXT 0 0 A 0 1 0 - A\n"    // 22
    "Manual=MANUAL.TXT 0 0 A 1 1 1 C A\n"     // 23
    "Greetings=GREET.TXT 0 0 A 2 1 0 - N\n"   // 24
    "\n"                                      // 25
    "[INI ITEMS]\n"                           // 26
    "Directory=0 WIN.INI Hello Directory %d\n"  // 27
    "\n"                                      // 28
    "[PM ITEMS]\n"                            // 29
    "Hello=0 %d\\HELLO\n";                    // 30

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Googletest builds a new fixture object for each test, so files written by one test are not seen
// by another. Within one test, Check writes the same script file again on each call.
class ScriptCheck : public ::testing::Test {
 protected:
  ScriptCheck() {
    // GREET.TXT serves a second time as an INSTALL DLL value that is no ELF library, so it has to
    // stay plain text.
    for (const char* name : {"HELLO", "README.TXT", "GREET.TXT"}) {
      formats::test::WriteBytes(source / name, formats::test::TextBytes("text\n"));
    }
    // The two libraries differ in the function they export: HOOK.SO passes the INSTALL DLL check
    // without a finding, NOHOOK.SO draws an error because it has no InstallHook.
    formats::test::WriteBytes(source / "HOOK.SO", test::TinyLibrary("InstallHook"));
    formats::test::WriteBytes(source / "NOHOOK.SO", test::TinyLibrary("NotTheHook"));
    // The script says DOCS and MANUAL.TXT while the folder holds docs/manual.txt: the clean script
    // passes only if check finds source files whatever the case of their names.
    fs::create_directory(source / "docs");
    formats::test::WriteBytes(source / "docs" / "manual.txt", formats::test::TextBytes("manual\n"));
  }

  Outcome Check(const std::string& text, bool withSource = true) {
    formats::test::WriteBytes(script, formats::test::TextBytes(text));
    if (withSource) return RunTool({"check", script.string(), source.path().string()});
    return RunTool({"check", script.string()});
  }

  // The expected output: one "FILE:LINE: kind: text" line per finding.
  std::string Lines(const std::vector<std::string>& findings) {
    // The prefix is the script's path as it was given on the command line. An empty list gives an
    // empty string, so a case without findings expects no output.
    std::string out;
    for (const std::string& f : findings) out += script.string() + ":" + f + "\n";
    return out;
  }

  // The order matters: members are initialised in the order of declaration, and `script` is built
  // from `dir`. Both folders are set up before the constructor's body fills `source`.
  ScratchDir dir, source;
  fs::path script = dir / "hello.inf";
};

TEST_F(ScriptCheck, ACleanScriptHasNoFindings) {
  Outcome o = Check(kScript);
  EXPECT_EQ(o.status, 0) << o.out;
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "");
  // CR LF line ends count the same lines.
  std::string crlf;
  for (char c : Replaced(kScript, "NAME=Hello", "NAME Hello")) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  // ":5: error" is 9 characters, so the path, line number and kind are compared; the wording is
  // left to a case in the next test.
  EXPECT_EQ(Check(crlf).out.substr(0, script.string().size() + 9), script.string() + ":5: error");
  // Lines ended by CR alone are lines too, and a byte-order mark is passed over with a note.
  std::string crOnly = Replaced(kScript, "NAME=Hello", "NAME Hello");
  std::replace(crOnly.begin(), crOnly.end(), '\n', '\r');
  EXPECT_EQ(Check(crOnly).out.substr(0, script.string().size() + 9), script.string() + ":5: error");
  Outcome marked = Check("\xEF\xBB\xBF" + kScript);
  EXPECT_EQ(marked.out, Lines({"1: note: the UTF-8 byte-order mark at the start is skipped; scripts are read in code "
                               "page 1252 (Windows Western)"}));
  // A note leaves the status at 0, like a warning; an error makes it 1.
  EXPECT_EQ(marked.status, 0);
}

// How serious an unknown word is depends on how close it comes to a known one: [FILE] is one
// letter from [FILES] and is an error with a suggestion, while [MY HOOK] resembles no section and
// draws just a warning. Keys work the same way, as DIRECTROY and AUTHOR show.
TEST_F(ScriptCheck, EachMistakeIsNamedAtItsLine) {
  const std::string src = source.path().string();
  struct Case {
    std::string name;
    // A hexadecimal escape takes in all hex digits that follow it, so the letter after one must
    // not be 0-9 or a-f; the n in the title cases ends it. The bytes C3 BC are one letter in UTF-8
    // and draw the code page warning, while the single byte FC is the same letter in code page
    // 1252 and draws nothing.
    std::string script;
    std::vector<std::string> findings;
    // 1 as soon as one finding is an error, 0 when there are just warnings and notes or nothing at
    // all. Component 40 shows the mix: the warning that it counts as 31 would leave 0, the error
    // that 31 is not declared makes it 1.
    int status;
  };
  const std::vector<Case> cases = {
      // The mistakes that used to make disks and install "properly".
      {"section name", Replaced(kScript, "[FILES]", "[FILE]"),
       {"20: error: unknown section [FILE]; did you mean [FILES]?"}, 1},
      {"undeclared component", Replaced(kScript, "MANUAL.TXT 0 0 A 1 1 1", "MANUAL.TXT 0 0 A 3 1 1"),
       {"11: warning: component 1 has no [FILES] line",
        "23: error: component 3 is not declared in [COMPONENTS]"},
       1},
      {"item without its file", kScript + "Guide=0 %d\\GUIDE.EXE\n",
       {"31: error: item \"Guide\" runs %d\\GUIDE.EXE, which no [FILES] line installs"}, 1},
      {"key typo", Replaced(kScript, "DIRECTORY=", "DIRECTROY="),
       {"6: error: unknown key \"DIRECTROY\" in [APPLICATION]; did you mean DIRECTORY?"}, 1},
      // Sections and lines.
      {"header with text after it", Replaced(kScript, "[DISKS]", "[DISKS] ; labels"),
       {"14: error: \"[DISKS] ; labels\" is not a section header (a header is [NAME] alone on its line); it ends "
        "the section before it"},
       1},
      {"spaces in the brackets", Replaced(kScript, "[INI ITEMS]", "[ INI ITEMS ]"),
       {"26: error: unknown section [ INI ITEMS ]; the spaces are part of the name: write [INI ITEMS]"}, 1},
      {"far unknown section", kScript + "[MY HOOK]\nColour=blue\n",
       {"31: warning: unknown section [MY HOOK]; varnholt-install does not read it"}, 0},
      {"section twice", kScript + "[DISKS]\n2=Hello Disk 2\n",
       {"31: error: section [DISKS] again; varnholt-install reads only the first one (line 14)"}, 1},
      {"line without equals", Replaced(kScript, "NAME=Hello\n", "NAME Hello\n"),
       {"5: error: line without \"=\" in [APPLICATION]; write KEY=VALUE; varnholt-install reads no key after it"},
       1},
      {"line before the sections", "Hello\n" + kScript.substr(kScript.find('\n') + 1),
       {"1: warning: line before the first section; varnholt-install never reads it"}, 0},
      {"long line", Replaced(kScript, "TITLE=Hello Setup", "TITLE=" + std::string(260, 'x')),
       {"4: error: line is 266 characters long; varnholt-install reads only the first 255 and takes the rest as a "
        "line of its own"},
       1},
      {"long comment", Replaced(kScript, "1=Hello Disk 1", ";" + std::string(300, 'c') + "\n1=Hello Disk 1"),
       {"15: error: line is 301 characters long; varnholt-install reads only the first 255 and takes the rest as a "
        "line of its own"},
       1},
      // [APPLICATION] values.
      {"version", Replaced(kScript, "VERSION=2.0", "VERSION=2.00"),
       {"3: error: VERSION is \"2.00\"; varnholt-install reads only scripts of version 2.0"}, 1},
      {"no version", Replaced(kScript, "VERSION=2.0\n", ""),
       {"2: error: [APPLICATION] has no VERSION=2.0"}, 1},
      {"spaces around the equals sign", Replaced(kScript, "TITLE=", "TITLE = "),
       {"2: warning: no TITLE: every window and message of the installation has an empty caption",
        "4: error: unknown key \"TITLE \" in [APPLICATION]; the spaces are part of the name: write TITLE"},
       1},
      {"unknown key far from any", Replaced(kScript, "NAME=Hello", "AUTHOR=Me"),
       {"5: warning: unknown key \"AUTHOR\" in [APPLICATION]; varnholt-install does not read it"}, 0},
      {"boolean", Replaced(kScript, "PM GROUP=Hello", "PM GROUP=Hello\nRUN PM=maybe"),
       {"9: warning: RUN PM \"maybe\" is not YES or NO (nor TRUE, FALSE, 1, 0); the default, YES, counts"}, 0},
      {"debug mode", Replaced(kScript, "PM GROUP=Hello", "PM GROUP=Hello\nDEBUG MODE=yes"),
       {"9: warning: DEBUG MODE is on: varnholt-install copies no file"}, 0},
      {"readme not installed", Replaced(kScript, "README FILE=README.TXT", "README FILE=READ.ME"),
       {"7: warning: README FILE READ.ME is not installed into the application directory by any [FILES] line; no "
        "readme is shown"},
       0},
      {"group without items", Replaced(kScript, "Hello=0 %d\\HELLO\n", ""),
       {"8: warning: PM GROUP without [PM ITEMS] lines: no group is made"}, 0},
      {"background", Replaced(kScript, "PM GROUP=Hello", "PM GROUP=Hello\nBACKGROUND=TILED"),
       {"9: warning: BACKGROUND TILED without a BITMAP FILE: no background is shown"}, 0},
      {"missing bitmap", Replaced(kScript, "PM GROUP=Hello", "PM GROUP=Hello\nBITMAP FILE=LOGO.BMP"),
       {"9: error: BITMAP FILE: source file not found: " + src + "/LOGO.BMP"}, 1},
      {"missing hook library", Replaced(kScript, "PM GROUP=Hello", "PM GROUP=Hello\nINSTALL DLL=HOOK.DLL Y"),
       {"9: error: INSTALL DLL: source file not found: " + src + "/HOOK.DLL"}, 1},
      {"hook library that is no library", Replaced(kScript, "PM GROUP=Hello", "PM GROUP=Hello\nINSTALL DLL=GREET.TXT"),
       {"9: warning: INSTALL DLL " + src + "/GREET.TXT is not a shared library (ELF); varnholt-install cannot load it"},
       0},
      {"hook library without its function", Replaced(kScript, "PM GROUP=Hello", "PM GROUP=Hello\nINSTALL DLL=NOHOOK.SO"),
       {"9: error: INSTALL DLL " + src + "/NOHOOK.SO exports no InstallHook function; varnholt-install stops with "
        "\"Unable to locate or access custom DLL\""},
       1},
      {"hook library", Replaced(kScript, "PM GROUP=Hello", "PM GROUP=Hello\nINSTALL DLL=HOOK.SO"), {}, 0},
      // The application directory as varnholt-install makes it.
      {"directory with a space", Replaced(kScript, "DIRECTORY=C:\\HELLO", "DIRECTORY=C:\\PROGRAM FILES\\HELLO"),
       {"6: error: DIRECTORY C:\\PROGRAM FILES\\HELLO: the name \"PROGRAM FILES\" holds a space, which DOS names do "
        "not"},
       1},
      {"drive root", Replaced(kScript, "DIRECTORY=C:\\HELLO", "DIRECTORY=C:\\"),
       {"6: error: DIRECTORY C:\\: the drive root C:\\ cannot hold an application; name a folder such as C:\\APPS"},
       1},
      {"no drive", Replaced(kScript, "DIRECTORY=C:\\HELLO", "DIRECTORY=HELLO"),
       {"6: error: DIRECTORY HELLO: the path \"HELLO\" names no drive"}, 1},
      {"character DOS names do not hold", Replaced(kScript, "DIRECTORY=C:\\HELLO", "DIRECTORY=C:\\X,Y"),
       {"6: error: DIRECTORY C:\\X,Y: the name \"X,Y\" holds the character \",\", which DOS names do not"}, 1},
      {"directory in lower case", Replaced(kScript, "DIRECTORY=C:\\HELLO", "DIRECTORY=c:\\apps\\hello"), {}, 0},
      // Text saved in another code page than the scripts'.
      {"UTF-8 title", Replaced(kScript, "TITLE=Hello Setup", "TITLE=Gr\xC3\xBCner Tee"),
       {"4: warning: the text looks like UTF-8; scripts are read in code page 1252 (Windows Western), so each of its "
        "accented letters shows as two or three other characters: save the script in that code page"},
       0},
      {"code page 1252 title", Replaced(kScript, "TITLE=Hello Setup", "TITLE=Gr\xFCner Tee"), {}, 0},
      // [COMPONENTS], [DISKS], [DIRECTORIES].
      {"component number", Replaced(kScript, "2=Greetings", "32=Greetings"),
       {"12: error: component number \"32\" is not a number from 1 to 31",
        "24: error: component 2 is not declared in [COMPONENTS]"},
       1},
      {"component 0 listed", Replaced(kScript, "1=Manual\n", "0=Base\n1=Manual\n"),
       {"11: warning: component 0 is always installed; listing it counts its size twice"}, 0},
      {"empty disk label", Replaced(kScript, "1=Hello Disk 1", "1="),
       {"15: error: disk 1 has an empty label"}, 1},
      {"directory leaving the folder", Replaced(kScript, "1=DOCS", "1=..\\DOCS"),
       {"18: error: directory 1: name \"..\\DOCS\" leaves its directory"}, 1},
      // [FILES] fields.
      {"field count", Replaced(kScript, "README.TXT 0 0 A 0 1 0 - A", "README.TXT 0 0 A 0 1 0 -"),
       {"22: error: [FILES] line has 8 fields instead of 9 (file, bytes, bytes, destination, component, disk, "
        "directory, storage, action)"},
       1},
      {"8.3 name", Replaced(kScript, "GREET.TXT 0", "GREETINGS.TXT 0"),
       {"24: error: \"GREETINGS.TXT\" is not a valid 8.3 name"}, 1},
      {"path in the file name", Replaced(kScript, "GREET.TXT 0", "DOCS\\GREET.TXT 0"),
       {"24: error: \"DOCS\\GREET.TXT\" is not a plain file name; give the line a directory in field 7 and "
        "[DIRECTORIES]"},
       1},
      {"destination", Replaced(kScript, "GREET.TXT 0 0 A", "GREET.TXT 0 0 D"),
       {"24: error: destination \"D\" is not A (application directory), W (Windows directory) or S (system "
        "directory)"},
       1},
      {"component out of range", Replaced(kScript, "GREET.TXT 0 0 A 2", "GREET.TXT 0 0 A 40"),
       {"12: warning: component 2 has no [FILES] line", "24: warning: component 40 counts as component 31",
        "24: error: component 31 is not declared in [COMPONENTS]"},
       1},
      {"component not a number", Replaced(kScript, "GREET.TXT 0 0 A 2", "GREET.TXT 0 0 A two"),
       {"12: warning: component 2 has no [FILES] line", "24: error: component \"two\" is not a number"}, 1},
      {"disk number", Replaced(kScript, "GREET.TXT 0 0 A 2 1", "GREET.TXT 0 0 A 2 0"),
       {"24: error: disk number \"0\" is not 1 or more"}, 1},
      {"disk without a label", Replaced(kScript, "GREET.TXT 0 0 A 2 1", "GREET.TXT 0 0 A 2 2"),
       {"24: error: disk 2 has no label in [DISKS]"}, 1},
      {"unknown directory", Replaced(kScript, "MANUAL.TXT 0 0 A 1 1 1", "MANUAL.TXT 0 0 A 1 1 2"),
       {"23: error: directory 2 is not in [DIRECTORIES]"}, 1},
      {"storage", Replaced(kScript, "GREET.TXT 0 0 A 2 1 0 -", "GREET.TXT 0 0 A 2 1 0 CS"),
       {"24: warning: storage \"CS\" is not C (compressed), S (split), SC (both) or - (plain); the file is copied as "
        "it is"},
       0},
      {"action", Replaced(kScript, "GREET.TXT 0 0 A 2 1 0 - N", "GREET.TXT 0 0 A 2 1 0 - Q"),
       {"24: warning: action \"Q\" is not A (always), B (back up), C (ask), N (newer), S (shared) or X (only when "
        "present); the file always replaces one that is there"},
       0},
      {"missing source file", Replaced(kScript, "GREET.TXT 0", "HELLO.TXT 0"),
       {"24: error: source file not found: " + src + "/HELLO.TXT"}, 1},
      // [INI ITEMS] and [PM ITEMS].
      {"INI item fields", Replaced(kScript, "Directory=0 WIN.INI Hello Directory %d",
                                   "Directory=0 WIN.INI Hello Directory %d extra"),
       {"27: error: INI item has 6 fields instead of 2 to 5 (component, file, [section, [key, [value]]])"}, 1},
      {"macro", Replaced(kScript, "Hello Directory %d", "Hello Directory %D"),
       {"27: warning: unknown macro %D is left out (macros: %d %s %w %y %r %%, in lower case)"}, 0},
      {"INI item of an undeclared component", Replaced(kScript, "Directory=0 WIN", "Directory=5 WIN"),
       {"27: error: component 5 is not declared in [COMPONENTS]"}, 1},
      {"item fields", Replaced(kScript, "Hello=0 %d\\HELLO", "Hello=%d\\HELLO"),
       {"30: error: program item has 1 fields instead of 2 to 5 (component, command line, [icon file, [icon index, "
        "[working directory]]])"},
       1},
      {"item of another component", kScript + "Manual=2 %d\\DOCS\\MANUAL.TXT\n",
       {"31: warning: item \"Manual\" (component 2) runs %d\\DOCS\\MANUAL.TXT of component 1, which may not be "
        "installed",
        "31: note: item \"Manual\" names the document %d\\DOCS\\MANUAL.TXT, not a program: its menu entry opens it "
        "only where the desktop runs that kind of file"},
       0},
      {"empty field", Replaced(kScript, "Hello=0 %d\\HELLO", "Hello=0 %d\\HELLO \"\" 0 %d"),
       {"30: warning: field 3 is \"\", which is one quote character, not an empty field"}, 0},
      {"item without %d", kScript + "Kettle=0 \"HELLO --brew 4\"\n",
       {"31: warning: item \"Kettle\" runs HELLO, which no [FILES] line installs; it gets no menu entry; write "
        "%d\\HELLO"},
       0},
      {"item naming no installed file", kScript + "Kettle=0 KETTLE\n",
       {"31: warning: item \"Kettle\" runs KETTLE, which no [FILES] line installs; it gets no menu entry; name an "
        "installed program as %d\\NAME.EXE"},
       0},
      {"icon not installed", Replaced(kScript, "Hello=0 %d\\HELLO", "Hello=0 %d\\HELLO %d\\HELLO.ICO"),
       {"30: warning: icon file %d\\HELLO.ICO of item \"Hello\" is not installed by any [FILES] line"}, 0},
  };
  // Each case writes over the script of the one before, and the loop uses EXPECT checks, so one
  // failing case does not stop the rest.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome o = Check(c.script);
    // Comparing the whole output also catches extra findings: a mistake must not draw complaints
    // beyond those listed.
    EXPECT_EQ(o.out, Lines(c.findings));
    EXPECT_EQ(o.status, c.status);
    // Findings belong to standard output even when the status is 1; the error stream is for runs
    // that cannot check at all.
    EXPECT_EQ(o.err, "");
  }
}

TEST_F(ScriptCheck, WithoutASourceFolderFilesAreNotLookedFor) {
  Outcome o = Check(Replaced(kScript, "GREET.TXT 0", "HELLO.TXT 0"), false);
  EXPECT_EQ(o.status, 0) << o.out;
  EXPECT_EQ(o.out, "");
}

TEST_F(ScriptCheck, CommandLine) {
  // The script has to exist, or the cases about the extra operand, the option and the source
  // folder could fail for a missing script instead.
  formats::test::WriteBytes(script, formats::test::TextBytes(kScript));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  // A command line that does not fit ends with 2 and shows the usage after the message; a path
  // that does not exist ends with 1 and shows the message alone.
  const std::vector<Case> cases = {
      {{"check"}, 2, "varnholt-prep: Incorrect number of parameter(s)\nusage: varnholt-prep check SCRIPT [SOURCE-DIR [--disk-size SIZE]]\n"},
      {{"check", script.string(), source.path().string(), "more"}, 2,
       "varnholt-prep: Incorrect number of parameter(s)\nusage: varnholt-prep check SCRIPT [SOURCE-DIR [--disk-size SIZE]]\n"},
      {{"check", "--strict", script.string()}, 2,
       "varnholt-prep: unknown option --strict\nusage: varnholt-prep check SCRIPT [SOURCE-DIR [--disk-size SIZE]]\n"},
      {{"check", script.string(), (dir / "none").string()}, 1,
       "varnholt-prep: source directory not found: " + (dir / "none").string() + "\n"},
      {{"check", (dir / "none.inf").string()}, 1, "varnholt-prep: script not found: " + (dir / "none.inf").string() + "\n"},
  };
  for (const Case& c : cases) {
    Outcome o = RunTool(c.args);
    EXPECT_EQ(o.status, c.status) << c.err;
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(o.out, "");
  }
}

}  // namespace
}  // namespace installer::prep
