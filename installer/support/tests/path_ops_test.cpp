/*
 * Checks the path and text helpers against tables of inputs and exact results: expansion to a full
 * DOS path, splitting, editing, shortening, tokens and environment lookups. Tests that depend on
 * drives, current directories or an environment set up a temporary prefix first, and the helpers
 * then answer from its machine without being handed it. The editing helpers change the string
 * passed to them, so their checks look at that string after the call.
 */
#include "installer/support/path_ops.h"

#include <gtest/gtest.h>

#include "platform/dos/tests/dos_test_prefix.h"

namespace installer {
namespace {

// Names are cut to eight characters and extensions to three, ".." stops at the root, and a
// trailing backslash survives. Upper-casing also covers bytes above 0x7F, as 0xE9 becomes 0xC9.
TEST(ExpandPath, Cases) {
  platform::dos::testing::TempPrefix p;
  std::filesystem::create_directories(p.c() / "WORK" / "SUB");
  ASSERT_EQ(p.machine().ChangeDirectory("C:\\WORK\\SUB"), platform::dos::kOk);
  // C has a current directory but A is the current drive, so the table can tell them apart:
  // C:file.txt lands in C:\WORK\SUB, while readme lands in A:\.
  ASSERT_EQ(p.machine().SetCurrentDrive('A'), platform::dos::kOk);
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"c:\\windows\\win.ini", "C:\\WINDOWS\\WIN.INI"},
      {"C:file.txt", "C:\\WORK\\SUB\\FILE.TXT"},
      {"C:..\\x", "C:\\WORK\\X"},
      {"C:\\a\\..\\..\\..\\b", "C:\\B"},
      {"C:\\..", "C:\\"},
      {"C:", "C:\\WORK\\SUB"},
      {"C:\\", "C:\\"},
      {"readme", "A:\\README"},
      {"\\dir\\", "A:\\DIR\\"},
      {"C:\\longdirectoryname\\filename.text", "C:\\LONGDIRE\\FILENAME.TEX"},
      {"C:\\.\\a\\.\\b.c", "C:\\A\\B.C"},
      {"d:\\caf\xe9", "D:\\CAF\xc9"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExpandPath(c.in), c.out) << c.in;
  std::string deep = "C:\\";
  for (int i = 0; i < 20; ++i) deep += "ABCDEFGH\\";
  // The input has 3 + 20 * 9 = 183 characters, and the result is cut to 79.
  EXPECT_EQ(ExpandPath(deep).size(), 79u);
}

// The name starts after the last backslash or colon, and the extension at the first dot of the
// name, so a dot in a directory does not count.
TEST(PathParts, Cases) {
  struct Case {
    const char* path;
    const char* name;
    const char* dir;
    const char* ext;
  } cases[] = {
      {"C:\\DIR\\FILE.TXT", "FILE.TXT", "C:\\DIR\\", ".TXT"},
      {"C:FILE", "FILE", "C:", ""},
      {"FILE.TAR.GZ", "FILE.TAR.GZ", "", ".TAR.GZ"},
      {"C:\\DIR.X\\FILE", "FILE", "C:\\DIR.X\\", ""},
      {"C:\\DIR\\", "", "C:\\DIR\\", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NamePart(c.path), c.name) << c.path;
    EXPECT_EQ(DirPart(c.path), c.dir) << c.path;
    EXPECT_EQ(ExtPart(c.path), c.ext) << c.path;
  }
  // The directory part would be 81 characters with its backslash and is cut to 67.
  EXPECT_EQ(DirPart(std::string(80, 'A') + "\\F").size(), 67u);
  EXPECT_TRUE(HasWildcard("C:\\DIR\\*.TXT"));
  EXPECT_TRUE(HasWildcard("FILE?.TXT"));
  // A wildcard counts only in the name part, not in a directory.
  EXPECT_FALSE(HasWildcard("C:\\D*R\\FILE.TXT"));
}

// AppendPath adds a backslash only when the path is not empty and does not end in one already.
TEST(PathEdits, Cases) {
  std::string p = "C:\\DIR";
  AppendPath(p, "FILE");
  EXPECT_EQ(p, "C:\\DIR\\FILE");
  p = "C:\\";
  AppendPath(p, "FILE");
  EXPECT_EQ(p, "C:\\FILE");
  p = "";
  AppendPath(p, "FILE");
  EXPECT_EQ(p, "FILE");

  // One call takes off one backslash, and the root keeps its own.
  struct Strip {
    const char* in;
    const char* out;
  } strips[] = {{"C:\\DIR\\", "C:\\DIR"}, {"C:\\", "C:\\"}, {"C:\\DIR\\\\", "C:\\DIR\\"}, {"DIR", "DIR"}};
  for (const auto& c : strips) {
    std::string s = c.in;
    StripBackslash(s);
    EXPECT_EQ(s, c.out) << c.in;
  }

  // The new extension replaces everything from the first dot of the name and may come without its
  // own dot; a path with no name stays unchanged.
  struct Ext {
    const char* in;
    const char* ext;
    const char* out;
  } exts[] = {
      {"C:\\APP\\APP.EXE", ".OLD", "C:\\APP\\APP.OLD"},
      {"C:\\APP\\APP", "OLD", "C:\\APP\\APP.OLD"},
      {"C:\\A.B\\APP.TAR.GZ", ".OLD", "C:\\A.B\\APP.OLD"},
      {"C:\\APP\\", ".OLD", "C:\\APP\\"},
  };
  for (const auto& c : exts) {
    std::string s = c.in;
    ChangeExt(s, c.ext);
    EXPECT_EQ(s, c.out) << c.in;
  }
}

// Whole directories give way to "..." from the left until the text fits. At width 20, keeping
// TABULONS would need 26 characters, so only DATA stays, for 17. The shortest form here has 12, so
// width 11 gives an empty string. A trailing backslash is dropped before measuring.
TEST(ShortenPath, Cases) {
  // 40 characters.
  const std::string forty = "C:\\PROGRAMS\\ACCOUNTS\\TABULONS\\DATA\\X.TXT";
  ASSERT_EQ(forty.size(), 40u);
  struct Case {
    std::string path;
    std::size_t width;
    std::string out;
  } cases[] = {
      {forty, 36, "C:\\...\\ACCOUNTS\\TABULONS\\DATA\\X.TXT"},
      {forty, 40, forty},
      {forty + "\\", 40, forty},
      {forty, 20, "C:\\...\\DATA\\X.TXT"},
      {forty, 12, "C:\\...\\X.TXT"},
      {forty, 11, ""},
      {"NOBACKSLASHATALLINTHISNAME", 10, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ShortenPath(c.path, c.width), c.out) << c.path << " " << c.width;
}

TEST(TextEdits, Cases) {
  EXPECT_EQ(AttributeText(0x00), "----");
  EXPECT_EQ(AttributeText(0x27), "HSRA");
  EXPECT_EQ(AttributeText(0x21), "--RA");
  // 0x12 is hidden (0x02) plus directory (0x10), and the directory bit has no letter.
  EXPECT_EQ(AttributeText(0x12), "H---");

  std::string t = "abcdef";
  DeleteChars(t, 1, 2);
  EXPECT_EQ(t, "adef");
  // A count past the end deletes up to the end, and a start past the end changes nothing.
  DeleteChars(t, 3, 10);
  EXPECT_EQ(t, "ade");
  DeleteChars(t, 7, 1);
  EXPECT_EQ(t, "ade");

  t = "one two two";
  ReplaceFirst(t, "two", "2");
  EXPECT_EQ(t, "one 2 two");
  ReplaceFirst(t, "six", "6");
  EXPECT_EQ(t, "one 2 two");
  ReplaceChar(t, 'o', '0');
  EXPECT_EQ(t, "0ne 2 tw0");

  struct Trim {
    const char* in;
    const char* out;
  } trims[] = {{"  a b  ", "a b"}, {"\ta\t", "\ta\t"}, {"   ", ""}, {"", ""}};
  for (const auto& c : trims) {
    std::string s = c.in;
    TrimSpaces(s);
    EXPECT_EQ(s, c.out) << c.in;
  }

  t = "42";
  PadLeft(t, '0', 5);
  EXPECT_EQ(t, "00042");
  // The text is already longer than 3, and padding never cuts.
  PadLeft(t, ' ', 3);
  EXPECT_EQ(t, "00042");
}

// A string starts a new walk and nullopt carries on with the last one, so the position is kept
// between calls. Two separators in a row give an empty token, but one at the very end does not.
TEST(NextToken, WalksTokensIncludingEmptyOnes) {
  std::vector<std::optional<std::string>> got;
  got.push_back(NextToken("a;;b;", ';'));
  for (int i = 0; i < 4; ++i) got.push_back(NextToken(std::nullopt, ';'));
  using O = std::optional<std::string>;
  EXPECT_EQ(got, (std::vector<O>{O("a"), O(""), O("b"), std::nullopt, std::nullopt}));
  EXPECT_EQ(NextToken("", ';'), std::nullopt);
  EXPECT_EQ(NextToken("single", ';'), O("single"));
  EXPECT_EQ(NextToken(std::nullopt, ';'), std::nullopt);
}

// The whole name has to match, so PAT finds nothing even though PATH begins with it.
TEST(EnvValue, ComparesNamesWithExactCase) {
  platform::dos::testing::TempPrefix p;
  p.machine().SetEnvironment({"PATH=C:\\WINDOWS;C:\\DOS", "PATHX=no", "Temp=C:\\TMP"});
  EXPECT_EQ(EnvValue("PATH"), "C:\\WINDOWS;C:\\DOS");
  EXPECT_EQ(EnvValue("Temp"), "C:\\TMP");
  EXPECT_EQ(EnvValue("TEMP"), std::nullopt);
  EXPECT_EQ(EnvValue("PAT"), std::nullopt);
}

}  // namespace
}  // namespace installer
