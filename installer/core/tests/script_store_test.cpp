/*
 * Checks how script text becomes lines, how those lines are looked up by section, key and index,
 * and how they are edited and written back. Most store tests put a file into a temporary DOS
 * prefix, load it through its C: path and compare the kept lines; the parser tests pass bytes
 * directly and also check file line numbers. The save tests read the result from the host side, so
 * they see the exact bytes. Each test makes its own prefix or store, so no state passes between
 * them.
 */
#include "installer/core/script_store.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/dos/tests/dos_test_prefix.h"

namespace installer {
namespace {

using platform::dos::testing::TempPrefix;

// XOR with one key byte undoes itself, so the same helper makes scrambled input and the expected
// scrambled output.
std::string Scramble(std::string text) {
  for (char& c : text) c = static_cast<char>(static_cast<unsigned char>(c) ^ kScriptKey);
  return text;
}

// Binary mode matters here: the save tests compare CR LF pairs and scrambled bytes exactly, and a
// text-mode read could alter them on some hosts.
std::string ReadHost(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

using Lines = std::vector<std::string>;

// Writes the content under drive_c, which the store then opens as C:. A failed load is reported
// with EXPECT because ASSERT cannot be used in a function that returns a value. The file is
// replaced on each call, so one prefix serves several cases.
ScriptStore LoadText(TempPrefix& p, const std::string& content, bool scrambled = false) {
  p.Write("drive_c/SCRIPT.INF", content);
  ScriptStore store;
  EXPECT_EQ(store.Load("C:\\SCRIPT.INF", scrambled), 0);
  return store;
}

// A line ends at CR LF; a lone CR or LF vanishes and joins its neighbours. Blanks at both ends go,
// and so do empty lines and lines whose first non-blank is a semicolon, while "a;b" stays whole. A
// tab turns into a space, other control bytes are dropped, and bytes from 0x7f up are kept.
TEST(ScriptStoreLoad, LineRules) {
  TempPrefix p;
  struct Case {
    std::string content;
    Lines lines;
  } cases[] = {
      {"[A]\r\nx=1\r\n", {"[A]", "x=1"}},
      {"[A]\r\nx=1", {"[A]", "x=1"}},
      {"  key = value  \r\n\r\n   \r\n; comment\r\n  ;indented comment\r\na;b\r\n", {"key = value", "a;b"}},
      {"one\rtwo\r\nthree\nfour\r\n", {"onetwo", "threefour"}},
      {"tab\there\r\n", {"tab here"}},
      {"\x01\x02x\x7f\xe4\r\n", {"x\x7f\xe4"}},
      {"; only a comment\r\n", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    ScriptStore store = LoadText(p, c.content);
    EXPECT_EQ(store.Lines(), c.lines) << c.content;
  }
}

// The lone LFs do not end a line, so the 590 kept bytes form one run that is split into 256, 256
// and 78. The 60th character being 'b' shows that the LF itself was dropped and not counted.
TEST(ScriptStoreLoad, LongLinesAreCutAt256) {
  TempPrefix p;
  std::string lfOnly;
  for (int i = 0; i < 10; ++i) lfOnly += std::string(59, 'a' + i) + "\n";  // 600 bytes, 590 kept
  ScriptStore store = LoadText(p, lfOnly);
  ASSERT_EQ(store.Lines().size(), 3u);
  EXPECT_EQ(store.Lines()[0].size(), 256u);
  EXPECT_EQ(store.Lines()[1].size(), 256u);
  EXPECT_EQ(store.Lines()[2].size(), 590u - 512u);
  EXPECT_EQ(store.Lines()[0].substr(0, 60), std::string(59, 'a') + "b");

  // The rest of an overlong line is not lost: 300 characters give one line of 256 and another of
  // 44.
  ScriptStore cut = LoadText(p, std::string(300, 'x') + "\r\n");
  EXPECT_EQ(cut.Lines(), (Lines{std::string(256, 'x'), std::string(44, 'x')}));
}

TEST(ScriptStoreLoad, ScrambledForm) {
  TempPrefix p;
  ScriptStore store = LoadText(p, Scramble("[APPLICATION]\r\nTITLE=Tabulon\r\nlast"), true);
  EXPECT_EQ(store.Lines(), (Lines{"[APPLICATION]", "TITLE=Tabulon", "last"}));
  // A raw TAB byte becomes a space before unscrambling.
  std::string raw = Scramble("a") + "\t" + Scramble("b\r\n");
  ScriptStore tab = LoadText(p, raw, true);
  // The space that replaced the tab goes through the XOR like its neighbours, so it comes out as
  // 32 ^ kScriptKey and not as a space.
  EXPECT_EQ(tab.Lines(), (Lines{std::string("a") + static_cast<char>(32 ^ kScriptKey) + "b"}));
}

// A second load adds to the lines already held, so loading two lines twice gives four. A missing
// file gives 2 and a missing directory 3, the DOS codes for them; a failed load leaves the lines
// alone, and no handle stays open after success or failure.
TEST(ScriptStoreLoad, AppendsAndReportsOpenErrors) {
  TempPrefix p;
  p.Write("drive_c/ONE.INF", "[A]\r\nx=1\r\n");
  ScriptStore store;
  EXPECT_EQ(store.Load("C:\\ONE.INF", false), 0);
  EXPECT_EQ(store.Load("C:\\ONE.INF", false), 0);
  EXPECT_EQ(store.Lines().size(), 4u);
  EXPECT_EQ(store.Load("C:\\MISSING.INF", false), 2);
  EXPECT_EQ(store.Load("C:\\NODIR\\MISSING.INF", false), 3);
  EXPECT_EQ(store.Lines().size(), 4u);
  EXPECT_EQ(p.machine().OpenHandleCount(), 0);
}

TEST(ScriptStoreQueries, SectionsKeysAndIndexes) {
  TempPrefix p;
  ScriptStore s = LoadText(p,
                           "[application]\r\n"
                           "Title=Tabulon\r\n"
                           "Path = C:\\TAB\r\n"
                           "title=second\r\n"
                           "[FILES]\r\n"
                           "1=a b c\r\n"
                           "=novalue\r\n"
                           "no equals here\r\n"
                           "2=after\r\n"
                           "[ FILES ]\r\n"
                           "[FILES] x\r\n"
                           "[EMPTY]\r\n");
  // FindSection gives the header's index among the kept lines, ignoring case, or -1 when there is
  // none.
  EXPECT_EQ(s.FindSection("APPLICATION"), 0);
  EXPECT_EQ(s.FindSection("Files"), 4);
  EXPECT_EQ(s.FindSection("NONE"), -1);
  // All four lines after [FILES] count as entries, including the one without a key and the one
  // without an equals sign. "[ FILES ]" ends the section, so nothing after it is added.
  EXPECT_EQ(s.EntryCount("FILES"), 4);
  EXPECT_EQ(s.EntryCount("EMPTY"), 0);
  EXPECT_EQ(s.EntryCount("NONE"), 0);

  struct ValueCase {
    const char* section;
    const char* key;
    const char* out;
  } values[] = {
      {"APPLICATION", "TITLE", "Tabulon"},  // the first of two wins
      {"APPLICATION", "tItLe", "Tabulon"},
      {"APPLICATION", "Path", "dflt"},      // the key is "Path "
      {"APPLICATION", "Path ", " C:\\TAB"},
      {"FILES", "1", "a b c"},
      {"FILES", "2", "dflt"},               // hidden behind "=novalue"
      {"NONE", "x", "dflt"},
  };
  // Nothing is trimmed around the equals sign, so "Path = C:\TAB" has the key "Path " and a value
  // that starts with a space. A lookup by key stops at the line with an empty key, which is why
  // "2" is not found there.
  for (const auto& c : values) EXPECT_EQ(s.GetValue(c.section, c.key, "dflt"), c.out) << c.section << "/" << c.key;

  struct IndexCase {
    int index;
    const char* key;
    const char* value;
  } indexes[] = {
      {0, "1", "a b c"}, {1, "", "dflt"}, {2, "", "dflt"}, {3, "2", "after"}, {4, "", "dflt"}, {-1, "", "dflt"},
  };
  // Access by index does not stop at the empty key, so entry 3 is still reached. Entries 1 and 2
  // keep their places but give an empty key and the default value, as do indexes below 0 or past
  // the end.
  for (const auto& c : indexes) {
    EXPECT_EQ(s.GetIndexedKey("files", c.index), c.key) << c.index;
    EXPECT_EQ(s.GetIndexedValue("files", c.index, "dflt"), c.value) << c.index;
  }
  EXPECT_EQ(s.GetIndexedValue("EMPTY", 0, "dflt"), "dflt");
  EXPECT_EQ(s.GetIndexedKey("EMPTY", 0), "");
}

// The parser over bytes keeps what Load keeps, and the file line each line came from.
TEST(ScriptLines, NumbersCountLineFeeds) {
  const std::string text =
      "; comment\r\n"           // 1
      "[APPLICATION]\r\n"       // 2
      "\r\n"                    // 3
      "  TITLE=Tabulon  \r\n"   // 4
      "one\rtwo\r\n"            // 5: a lone CR joins
      "lf\nalone\r\n"           // 6: a lone LF joins too, but counts as a file line
      + std::string(300, 'x') + "\r\n"  // 8: cut after 256
      "last";                    // 9
  auto bytes = std::vector<std::uint8_t>(text.begin(), text.end());
  std::vector<ScriptLine> lines = ParseScriptLines(bytes, false);
  struct Expected {
    std::string text;
    int number;
    bool cut;
  };
  // A joined line carries the number where it began: "lfalone" is 6, and the LF inside it uses up
  // a number, so the long line is 8. Both halves of that line keep number 8, but only the first is
  // marked as cut.
  const std::vector<Expected> expected = {{"[APPLICATION]", 2, false}, {"TITLE=Tabulon", 4, false},
                                          {"onetwo", 5, false},        {"lfalone", 6, false},
                                          {std::string(256, 'x'), 8, true}, {std::string(44, 'x'), 8, false},
                                          {"last", 9, false}};
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].text, expected[i].text) << i;
    EXPECT_EQ(lines[i].number, expected[i].number) << i;
    EXPECT_EQ(lines[i].cut, expected[i].cut) << i;
  }
  // A read that failed drops the line it was in, not the lines before it.
  EXPECT_EQ(ParseScriptLines(bytes, false, true).size(), expected.size() - 1);

  std::string scrambled = Scramble("[A]\r\nx=1\r\n");
  EXPECT_EQ(ParseScriptLines(std::vector<std::uint8_t>(scrambled.begin(), scrambled.end()), true)[1].text, "x=1");

  ScriptStore store(lines);
  EXPECT_EQ(store.Lines()[1], "TITLE=Tabulon");
  EXPECT_EQ(store.IndexedLineNumber("APPLICATION", 3), 8);
  EXPECT_EQ(store.IndexedLineNumber("APPLICATION", 99), 0);
  // An added entry came from no file line, so its number is 0, and the numbers of the entries
  // before it must stay as they were.
  store.AddEntry("APPLICATION", "NEW", "1");
  EXPECT_EQ(store.IndexedLineNumber("APPLICATION", 6), 0);
  EXPECT_EQ(store.IndexedLineNumber("APPLICATION", 5), 9);
  store.AddEntry("OTHER", "A", "1");
  EXPECT_EQ(store.IndexedLineNumber("OTHER", 0), 0);
}

// Scripts as editors save them: a byte-order mark first, or a CR alone at each line end.
TEST(ScriptLines, ByteOrderMarkAndCrOnlyFiles) {
  struct Case {
    std::string text;
    std::vector<std::pair<std::string, int>> expected;
  };
  const std::vector<Case> cases = {
      {"\xEF\xBB\xBF[APPLICATION]\r\nVERSION=2.0\r\n", {{"[APPLICATION]", 1}, {"VERSION=2.0", 2}}},
      {"; c\r[APPLICATION]\r\rVERSION=2.0\rlast", {{"[APPLICATION]", 2}, {"VERSION=2.0", 4}, {"last", 5}}},
      {"\xEF\xBB\xBF[A]\rk=1\r", {{"[A]", 1}, {"k=1", 2}}},
      // With any LF in the file a lone CR joins, as before.
      {"a\rb\nc\r\n", {{"abc", 1}}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes(c.text.begin(), c.text.end());
    std::vector<ScriptLine> lines = ParseScriptLines(bytes, false);
    ASSERT_EQ(lines.size(), c.expected.size()) << c.text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].text, c.expected[i].first) << c.text;
      EXPECT_EQ(lines[i].number, c.expected[i].second) << c.text;
    }
    // Recognising a file with CR-only line ends has to work on scrambled text as well. Only the
    // number of lines is compared here, not their text.
    std::string scrambled = Scramble(c.text);
    EXPECT_EQ(ParseScriptLines(std::vector<std::uint8_t>(scrambled.begin(), scrambled.end()), true).size(),
              c.expected.size());
  }
}

// A cut line's parts know the whole line's length; the rest after the cut is marked as such.
TEST(ScriptLines, CutLinesKnowTheirLength) {
  // The 300-character comment is cut after 256. The first part starts with a semicolon and is
  // dropped, but the remaining 44 characters do not, so they survive as a line; the continued flag
  // and the full length of 300 let a caller tell what they are.
  const std::string text = ";" + std::string(299, 'c') + "\r\n[A]\r\n";
  std::vector<ScriptLine> lines = ParseScriptLines(std::vector<std::uint8_t>(text.begin(), text.end()), false);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].continued);
  EXPECT_EQ(lines[0].fileLength, 300u);
  EXPECT_FALSE(lines[1].continued);
}

// Lines before the first header go into a leading section with number 0. An entry splits at its
// first equals sign, so "k=v=w" has the value "v=w", and hasEquals tells "bare" from "=x", whose
// key is empty. A header with text behind it still opens a section, but one marked as not well
// formed.
TEST(ScriptLines, SectionsKeepTheirEntriesAndNumbers) {
  const std::string text = "before\r\n[A]\r\nk=v=w\r\nbare\r\n=x\r\n[B] x\r\nk2=\r\n";
  std::vector<ScriptSection> sections =
      ScriptSections(ParseScriptLines(std::vector<std::uint8_t>(text.begin(), text.end()), false));
  ASSERT_EQ(sections.size(), 3u);
  EXPECT_EQ(sections[0].number, 0);
  ASSERT_EQ(sections[0].entries.size(), 1u);
  EXPECT_EQ(sections[1].name, "A");
  EXPECT_EQ(sections[1].number, 2);
  ASSERT_EQ(sections[1].entries.size(), 3u);
  EXPECT_EQ(sections[1].entries[0].key, "k");
  EXPECT_EQ(sections[1].entries[0].value, "v=w");
  EXPECT_FALSE(sections[1].entries[1].hasEquals);
  EXPECT_TRUE(sections[1].entries[2].hasEquals);
  EXPECT_EQ(sections[1].entries[2].key, "");
  EXPECT_EQ(sections[1].entries[2].number, 5);
  EXPECT_FALSE(sections[2].wellFormed);
  EXPECT_EQ(sections[2].header, "[B] x");
  EXPECT_EQ(sections[2].entries[0].number, 7);
}

// A new entry goes to the end of its section, not of the store, so APP.HLP lands before [Backed
// Up]. The section is matched without regard to case and keeps its first spelling. A repeated key
// is added again and does not replace the earlier one.
TEST(ScriptStoreEdit, AddEntryKeepsOrderAndAppendsMissingSections) {
  ScriptStore s;
  s.AddEntry("Copied Files", "APP.EXE", "C:\\TAB\\APP.EXE");
  s.AddEntry("Backed Up", "A", "1");
  s.AddEntry("COPIED FILES", "APP.HLP", "C:\\TAB\\APP.HLP");
  s.AddEntry("Copied Files", "APP.EXE", "again");
  EXPECT_EQ(s.Lines(), (Lines{"[Copied Files]", "APP.EXE=C:\\TAB\\APP.EXE", "APP.HLP=C:\\TAB\\APP.HLP",
                              "APP.EXE=again", "[Backed Up]", "A=1"}));
  s.AddEntry("X", std::string(200, 'k'), std::string(200, 'v'));
  // Key, equals sign and value would make 401 characters; the stored entry is limited to 255.
  EXPECT_EQ(s.Lines().back().size(), 255u);
}

// Saving puts an empty line before each section but the first, and loading drops it again, so the
// lines survive the round trip. The blank after "2" is gone from the file, while the one before it
// stays.
TEST(ScriptStoreSave, PlainAndScrambledForms) {
  TempPrefix p;
  ScriptStore s;
  s.AddEntry("FIRST", "a", "1");
  s.AddEntry("SECOND", "b", " 2 ");
  EXPECT_EQ(s.Save("C:\\INSTALL.LOG", false), 0);
  EXPECT_EQ(ReadHost(p.c() / "INSTALL.LOG"), "[FIRST]\r\na=1\r\n\r\n[SECOND]\r\nb= 2\r\n");
  EXPECT_EQ(s.Save("C:\\SCRIPT.INF", true), 0);
  EXPECT_EQ(ReadHost(p.c() / "SCRIPT.INF"), Scramble("[FIRST]\r\na=1\r\n\r\n[SECOND]\r\nb= 2\r\n"));
  // ScriptFileBytes must give the very bytes that Save puts on disk.
  const std::vector<std::uint8_t> written = ScriptFileBytes(s.Lines(), true);
  EXPECT_EQ(std::string(written.begin(), written.end()), ReadHost(p.c() / "SCRIPT.INF"));
  ScriptStore back;
  EXPECT_EQ(back.Load("C:\\SCRIPT.INF", true), 0);
  EXPECT_EQ(back.Lines(), (Lines{"[FIRST]", "a=1", "[SECOND]", "b= 2"}));

  // A store without lines still replaces the earlier log, leaving a file of 0 bytes.
  ScriptStore empty;
  EXPECT_EQ(empty.Save("C:\\INSTALL.LOG", false), 0);
  EXPECT_TRUE(std::filesystem::exists(p.c() / "INSTALL.LOG"));
  EXPECT_EQ(std::filesystem::file_size(p.c() / "INSTALL.LOG"), 0u);

  EXPECT_EQ(s.Save("C:\\NODIR\\X.LOG", false), 3);
  EXPECT_EQ(s.Save("R:\\X.LOG", false), 19);
}

TEST(ScriptStoreSave, FullDiskLeavesTheOldFile) {
  TempPrefix p;
  p.Write("ramdisk/INSTALL.LOG", "old");
  ScriptStore s;
  // Forty entries of a little over 200 bytes come to about 8.3 KB, more than this drive takes, so
  // the save fails partway.
  for (int i = 0; i < 40; ++i) s.AddEntry("LOG", "key" + std::to_string(i), std::string(200, 'v'));
  EXPECT_EQ(s.Save("E:\\INSTALL.LOG", false), 30);
  EXPECT_EQ(ReadHost(p.root() / "ramdisk" / "INSTALL.LOG"), "old");
  int files = 0;
  // The old log must be the one file left, so a failed save may not leave a partial or temporary
  // file beside it.
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(p.root() / "ramdisk")) ++files;
  EXPECT_EQ(files, 1);
}

}  // namespace
}  // namespace installer
