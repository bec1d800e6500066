#include "platform/dos/dos_names.h"

#include <gtest/gtest.h>

namespace platform::dos {
namespace {

TEST(DosNames, CutTo83KeepsEightAndThree) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"readme.txt", "readme.txt"},       {"longfilename.text", "longfile.tex"},
      {"noextension_long", "noextens"},   {"a.b.c", "a.b.c"},
      {".", "."},                         {"..", ".."},
      {".bashrc", ".bas"},                {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CutTo83(c.in), c.out) << c.in;
}

TEST(DosNames, AnsiUpperFoldsAccentedLettersButNotDivision) {
  EXPECT_EQ(AnsiUpper("abc\xe9\xf7\xff"), "ABC\xc9\xf7\xff");
  EXPECT_EQ(AnsiUpper("\xfe"), "\xde");
}

TEST(DosNames, PatternMatchingFollowsElevenCharacterFields) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "README.TXT", true},  {"*.*", "README", true},      {"*", "README", true},
      {"*", "README.TXT", false},   {"*.TXT", "readme.txt", true}, {"R?ADME.*", "README.DOC", true},
      {"READ?.*", "READ.X", true},  {"READ?.*", "READXY.X", false}, {"A*B.C", "AXXXX.C", true},
      {"FILE", "FILE", true},       {"FILE", "FILE.TXT", false},  {"*.T?T", "A.TXT", true},
      {"*.T?T", "A.TX", false},
      {"*.TX?", "A.TX", true},      {"*.*", ".", true},           {"*.*", "..", true},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchesPattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

}  // namespace
}  // namespace platform::dos
