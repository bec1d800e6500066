#include "platform/text/code_page.h"

#include <gtest/gtest.h>

namespace {

using platform::text::AnsiToUtf8;
using platform::text::Utf8ToAnsi;

TEST(CodePage, AnsiBytesBecomeTheirUtf8Characters) {
  struct Case {
    std::string ansi;
    std::string utf8;
  };
  const Case cases[] = {
      {"Kettle 1.0", "Kettle 1.0"},
      {"Gr\xFCner Tee", "Gr\xC3\xBCner Tee"},         // Latin-1 half: the byte is the code point
      {"\x80 5", "\xE2\x82\xAC 5"},                     // the euro sign of 0x80
      {"\x93quoted\x94", "\xE2\x80\x9Cquoted\xE2\x80\x9D"},
      {"\x9F", "\xC5\xB8"},                             // last of the 0x80-0x9F block
      {"\x81", "\xC2\x81"},                             // undefined in the page: kept as a control
      {"\xA0\xFF", "\xC2\xA0\xC3\xBF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AnsiToUtf8(c.ansi), c.utf8) << c.ansi;
    EXPECT_EQ(Utf8ToAnsi(c.utf8), c.ansi) << c.ansi;
  }
}

TEST(CodePage, Utf8ThePageCannotHoldBecomesQuestionMarks) {
  EXPECT_EQ(Utf8ToAnsi("\xE6\x97\xA5 x"), "? x");           // a character outside the page
  EXPECT_EQ(Utf8ToAnsi("a\xC3"), "a?");                       // cut short
  EXPECT_EQ(Utf8ToAnsi("\xC0\xAF"), "??");                    // overlong form of '/'
  EXPECT_EQ(Utf8ToAnsi("\xED\xA0\x80"), "???");               // a surrogate
  EXPECT_EQ(Utf8ToAnsi("\xF0\x9F\x98\x80!"), "?!");           // beyond the basic plane
}

}  // namespace
