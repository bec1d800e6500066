/*
 * Table-driven checks that run short texts through the field splitter, the yes/no reader and the
 * number reader and compare what comes back with the expected values.
 */
#include "installer/core/script_fields.h"

#include <gtest/gtest.h>

namespace installer {
namespace {

// Blanks and control bytes separate fields, and quotes hold a field together even when they open
// in its middle: a"b c"d gives "ab cd". A doubled quote stands for one literal quote, inside
// quotes or outside.
TEST(SplitFields, Cases) {
  struct Case {
    const char* text;
    FieldList fields;
  } cases[] = {
      {"one  two", {"one", "two"}},
      {"\"one two\" three", {"one two", "three"}},
      {" one  two", {"one", "two"}},
      {"one\ttwo\x01three", {"one", "two", "three"}},
      {"a\"b c\"d e", {"ab cd", "e"}},
      {"say \"\"hi\"\"", {"say", "\"hi\""}},
      {"\"\"", {"\""}},
      {"\"in \"\"quotes\"\" here\"", {"in \"quotes\" here"}},
      {"trailing   ", {"trailing"}},
      {"\xe4\xf6\xfc x", {"\xe4\xf6\xfc", "x"}},
      {"0 C:\\APP\\APP.INI Options Colour Blue", {"0", "C:\\APP\\APP.INI", "Options", "Colour", "Blue"}},
  };
  for (const auto& c : cases) {
    auto fields = SplitFields(c.text);
    ASSERT_TRUE(fields.has_value()) << c.text;
    EXPECT_EQ(*fields, c.fields) << c.text;
    EXPECT_EQ(CountFields(c.text), c.fields.size()) << c.text;
  }
  // Text without a field gives no value rather than an empty list, and a lone opening quote counts
  // as such text.
  for (const char* empty : {"", "   ", "\t \r\n", "\""}) {
    EXPECT_FALSE(SplitFields(empty).has_value()) << empty;
    EXPECT_EQ(CountFields(empty), 0) << empty;
  }
}

// Rows for recognised words pass the opposite default, so a fallback cannot pass for a match. A
// blank around the word makes it unrecognised.
TEST(ParseBool, Cases) {
  struct Case {
    const char* text;
    bool def;
    bool out;
  } cases[] = {
      {"1", false, true},    {"TRUE", false, true}, {"true", false, true}, {"yes", false, true},
      {"YeS", false, true},  {"0", true, false},    {"FALSE", true, false}, {"no", true, false},
      {"YES ", false, false}, {" YES", false, false}, {"2", true, true},    {"2", false, false},
      {"", true, true},      {"", false, false},    {"01", true, true},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseBool(c.text, c.def), c.out) << "'" << c.text << "'";
}

// Malformed or out-of-range text gives 0. Decimals must fit a signed 32-bit number, but hex after
// $ may fill all 32 bits, so $FFFFFFFF reads as -1.
TEST(TextToLong, Cases) {
  struct Case {
    const char* text;
    std::int32_t out;
  } cases[] = {
      {"12", 12},
      {" 12", 12},
      {"-3", -3},
      {"+7", 7},
      {"$1F", 31},
      {"$1f", 31},
      {"-$10", -16},
      {"12a", 0},
      {"", 0},
      {"   ", 0},
      {"-", 0},
      {"$", 0},
      {"12 ", 0},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", 0},
      {"$FFFFFFFF", -1},
      {"$100000000", 0},
      {"99999999999999999999", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(TextToLong(c.text), c.out) << "'" << c.text << "'";
}

}  // namespace
}  // namespace installer
