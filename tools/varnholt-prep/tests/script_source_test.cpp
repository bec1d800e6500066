/*
 * Covers the step that turns a script with #define and #include lines into the plain script that
 * check and mkdist work on. Two tests call ExpandScript with a callback in place of the file
 * system; the last runs the commands on real files. A finding in an included file has to point at
 * that file and its own line, so origins are compared as well as text.
 */
#include "tools/varnholt-prep/script_source.h"

#include <gtest/gtest.h>

#include "installer/support/formats/tests/file_helpers.h"
#include "tools/varnholt-prep/tests/run_tool.h"

namespace installer::prep {
namespace {

namespace fs = std::filesystem;
using test::Outcome;
using test::RunTool;
using test_support::ScratchDir;

void Write(const fs::path& path, const std::string& text) {
  formats::test::WriteBytes(path, formats::test::TextBytes(text));
}

const std::string kMain =
    "#define PRODUCT Kettle\n"               // 1
    "#define DISK {#PRODUCT} Disk\n"         // 2
    "[APPLICATION]\n"                        // 3
    "VERSION=2.0\n"                          // 4
    "TITLE={#PRODUCT} Setup\n"               // 5
    "DIRECTORY=C:\\KETTLE\n"                 // 6
    "#include \"disks.inc\"\n"               // 7
    "[FILES]\n"                              // 8
    "Program=KETTLE.EXE 0 0 A 0 1 0 - A\n";  // 9

// Constants and included files: the expanded script is what varnholt-install reads, and a finding
// names the file and line that hold the mistake.
TEST(ScriptSource, ConstantsAndIncludedFilesExpand) {
  const std::string disks =
      "[DISKS]\r\n"               // 1
      "1={#DISK} 1\r\n"           // 2
      "2={#DISC} 2\r\n";          // 3: a misspelt constant
  // The callback returns a file's text, or nothing with the reason in `why`. It is asked for
  // inc/disks.inc because the name in the #include line is joined to the folder passed as the
  // second argument.
  ExpandedScript expanded = ExpandScript(kMain, "inc", [&](const std::string& path, std::string& why) {
    if (path == "inc/disks.inc") return std::optional<std::string>(disks);
    why = "file not found: " + path;
    return std::optional<std::string>();
  });
  // Directives leave no line behind, and all lines end with CR LF although kMain uses LF alone.
  // DISK is itself defined through PRODUCT, so {#DISK} 1 becomes Kettle Disk 1; the undefined
  // {#DISC} stays as written.
  EXPECT_EQ(expanded.text,
            "[APPLICATION]\r\nVERSION=2.0\r\nTITLE=Kettle Setup\r\nDIRECTORY=C:\\KETTLE\r\n[DISKS]\r\n"
            "1=Kettle Disk 1\r\n2={#DISC} 2\r\n[FILES]\r\nProgram=KETTLE.EXE 0 0 A 0 1 0 - A\r\n");
  ASSERT_EQ(expanded.origins.size(), 9u);
  EXPECT_EQ(expanded.origins[5].file, "inc/disks.inc");
  EXPECT_EQ(expanded.origins[5].line, 2);
  EXPECT_EQ(expanded.origins[7].file, "");
  EXPECT_EQ(expanded.origins[7].line, 8);
  ASSERT_EQ(expanded.findings.size(), 1u);
  EXPECT_EQ(FindingText("main.inf", expanded.findings[0]),
            "inc/disks.inc:3: error: {#DISC} is not defined; define it first with #define DISC value");
}

TEST(ScriptSource, DirectiveMistakes) {
  struct Case {
    std::string script;
    std::string finding;
  };
  const std::vector<Case> cases = {
      {"#define A 1\n#define A 2\n", "main.inf:2: error: A is defined already (line 1)"},
      {"#define 1-2 x\n", "main.inf:1: error: #define needs a name of letters, digits and _ before its value"},
      {"#include disks.inc\n", "main.inf:1: error: #include needs a file name in quotes: #include \"FILE\""},
      {"#include \"none.inc\"\n", "main.inf:1: error: #include \"none.inc\": file not found: none.inc"},
      {"#include \"self.inc\"\n", "self.inc:1: error: #include \"self.inc\" includes a file that is being included "
                                  "already"},
  };
  for (const Case& c : cases) {
    ExpandedScript expanded = ExpandScript(c.script, "", [](const std::string& path, std::string& why) {
      // self.inc can be read, so the include in the main script succeeds and the one inside
      // self.inc is the mistake; the finding therefore names self.inc.
      if (path == "self.inc") return std::optional<std::string>("#include \"self.inc\"\n");
      why = "file not found: " + path;
      return std::optional<std::string>();
    });
    // An ASSERT, since the next line reads findings[0], which an empty list does not have.
    ASSERT_EQ(expanded.findings.size(), 1u) << c.script;
    EXPECT_EQ(FindingText("main.inf", expanded.findings[0]), c.finding);
  }
}

// check and mkdist read the expanded script from the files.
TEST(ScriptSource, CheckPointsIntoTheIncludedFile) {
  ScratchDir dir, source;
  Write(dir / "main.inf", kMain);
  Write(dir / "disks.inc", "[DISKS]\n1={#DISK} 1\n2=\n");
  Write(source / "KETTLE.EXE", "program");
  Outcome o = RunTool({"check", (dir / "main.inf").string(), source.path().string()});
  EXPECT_EQ(o.out, (dir / "disks.inc").string() + ":3: error: disk 2 has an empty label\n");
  EXPECT_EQ(o.status, 1);

  Write(dir / "disks.inc", "[DISKS]\n1={#DISK} 1\n");
  ScratchDir out;
  o = RunTool({"mkdist", (dir / "main.inf").string(), source.path().string(), (out / "disks").string(),
               "--disk-size", "1.44M"});
  ASSERT_EQ(o.status, 0) << o.err;
  // INSTALL.INF is scrambled on the disk, so it has to be unscrambled before its text can be
  // searched.
  Outcome back = RunTool({"unscramble", (out / "disks" / "disk1" / "INSTALL.INF").string(), (dir / "plain").string()});
  ASSERT_EQ(back.status, 0);
  const auto bytes = formats::test::ReadBytes(dir / "plain");
  const std::string plain(bytes.begin(), bytes.end());
  EXPECT_NE(plain.find("TITLE=Kettle Setup\r\n"), std::string::npos) << plain;
  EXPECT_NE(plain.find("1=Kettle Disk 1\r\n"), std::string::npos) << plain;
  // No directive and no {#NAME} may be left in the installed script; neither input has a # for
  // another purpose, so a single one is a failure.
  EXPECT_EQ(plain.find('#'), std::string::npos) << plain;
}

}  // namespace
}  // namespace installer::prep
