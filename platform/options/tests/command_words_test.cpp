/*
 * Checks ReadCommandWords with a table of argument lists, each run under one of three syntaxes.
 * Describe flattens the returned words into one line of text, so a mismatch shows kind, name and
 * value of the words together. The cases share one option table, in which only "--answers" takes a
 * value.
 */
#include "platform/options/command_words.h"

#include <gtest/gtest.h>

namespace platform::options {
namespace {

constexpr Option kOptions[] = {
    {"--help", false}, {"-h", false}, {"--answers", true}, {"--yes", false}};

// Each word in a compact form: P:text, K:name=value, U:name=value, M:name.
std::string Describe(const std::vector<Word>& words) {
  std::string out;
  for (const Word& w : words) {
    if (!out.empty()) out += ' ';
    switch (w.kind) {
      case Word::Kind::Plain: out += "P:" + w.text; break;
      case Word::Kind::Known:
        // Known implies a non-null option, so it can be dereferenced here. A value-taking option
        // prints "=" even for an empty value, while a flag prints it only for an inline one.
        out += "K:" + w.name + (w.inlineValue || w.option->takesValue ? "=" + w.value : "");
        break;
      case Word::Kind::Unknown:
        out += "U:" + w.name + (w.inlineValue || !w.value.empty() ? "=" + w.value : "");
        break;
      case Word::Kind::MissingValue: out += "M:" + w.name; break;
    }
  }
  return out;
}

TEST(CommandWordsTest, SplitsOptionsValuesAndPlainWords) {
  Syntax standard;
  Syntax replay;
  // With the terminator off, "--" is looked up like other option words and comes out as Unknown.
  replay.doubleDashEndsOptions = false;
  replay.loneDashIsPlain = true;
  Syntax longOnly;
  longOnly.singleDashOptions = false;
  longOnly.doubleDashEndsOptions = false;
  longOnly.unknownOptionsTakeValue = true;
  const struct {
    std::vector<std::string> arguments;
    Syntax syntax;
    std::string expected;
  } cases[] = {
      {{}, standard, ""},
      {{"a.inf", "--yes", "-h"}, standard, "P:a.inf K:--yes K:-h"},
      {{"--answers", "x.ini", "s.inf"}, standard, "K:--answers=x.ini P:s.inf"},
      {{"--answers=a=b"}, standard, "K:--answers=a=b"},
      {{"--answers", "--help"}, standard, "K:--answers=--help"},  // the next word whatever it is
      {{"--answers="}, standard, "K:--answers="},
      {{"--answers"}, standard, "M:--answers"},
      {{"--yes=1", "-h=2"}, standard, "K:--yes=1 K:-h=2"},
      {{"--bogus", "x", "-"}, standard, "U:--bogus P:x U:-"},
      {{"", "--", "--help", "-"}, standard, "P: P:--help P:-"},
      {{"--", "--"}, standard, "P:--"},
      {{"--", "-"}, replay, "U:-- P:-"},
      {{"-x", "-", "--", "--bogus", "v", "--yes", "--answers"},
       longOnly,
       "P:-x P:- P:-- U:--bogus=v K:--yes M:--answers"},
      {{"--bogus"}, longOnly, "M:--bogus"},
  };
  for (const auto& c : cases) {
    std::string joined;
    // The brackets keep empty arguments visible in the failure message.
    for (const auto& a : c.arguments) joined += "[" + a + "]";
    EXPECT_EQ(Describe(ReadCommandWords(c.arguments, kOptions, c.syntax)), c.expected) << joined;
  }
}

}  // namespace
}  // namespace platform::options
