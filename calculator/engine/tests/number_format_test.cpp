/*
 * Checks how numbers become text and text becomes numbers, and how Power treats unusual operands,
 * by comparing results with fixed expectations. Formatting returns digits and sign apart, so the
 * expectations carry the sign as a flag. The display format returns nothing for a value it cannot
 * show, while the readout format returns the word Error. The tests call free functions with
 * literal input and share no state.
 */
#include "calculator/engine/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

namespace calculator {
// googletest finds this by argument-dependent lookup, so it must stay outside the unnamed
// namespace below; failures then read -12.5 instead of a byte dump.
void PrintTo(const SignedText& text, std::ostream* out) {
  *out << (text.negative ? "-" : "") << text.digits;
}

namespace {

struct DisplayCase {
  double value;
  // 1 floats and drops trailing zeros. The higher modes ask for that many decimals, cut so that
  // the text stays within 13 characters: 12345678.125 in mode 8 keeps four, as 12345678.1250.
  int mode;
  const char* digits;  // null: the value cannot be shown
  // Set even for -1e-12, whose digits round to 0; not compared when digits is null.
  bool negative;
};

TEST(FormatDisplayValueTest, FloatingAndFixedModes) {
  const DisplayCase cases[] = {
      {1.0 / 3, 1, "0.33333333333", false},
      {2.0 / 3, 1, "0.66666666667", false},
      {100, 1, "100", false},
      {123456.5, 1, "123456.5", false},
      {2.5, 1, "2.5", false},
      {1234567.123456789, 1, "1234567.12346", false},
      {123456789012.7, 1, "123456789013", false},
      {1000000000000, 1, "1000000000000", false},
      {9999999999999, 1, "9999999999999", false},
      {-9999999999999, 1, "9999999999999", true},
      {-1e-12, 1, "0", true},
      {0, 1, "0", false},
      {-12.5, 1, "12.5", true},
      {12345678.125, 8, "12345678.1250", false},
      {2, 2, "2.00", false},
      {0.675, 2, "0.68", false},
      {1.0 / 3, 5, "0.33333", false},
      {100, 3, "100.000", false},
      {9999999999.5, 4, "9999999999.50", false},
      {10000000000000, 1, nullptr, false},
      {-10000000000000, 1, nullptr, false},
      {9999999999999.5, 2, nullptr, false},
      {std::numeric_limits<double>::infinity(), 1, nullptr, false},
      {-std::numeric_limits<double>::infinity(), 3, nullptr, false},
      {std::numeric_limits<double>::quiet_NaN(), 1, nullptr, false},
  };
  for (const DisplayCase& c : cases) {
    const auto text = FormatDisplayValue(c.value, c.mode);
    if (c.digits == nullptr) {
      EXPECT_FALSE(text.has_value()) << c.value;
      continue;
    }
    // ASSERT ends the test here, because the next lines would dereference an empty optional.
    ASSERT_TRUE(text.has_value()) << c.value;
    EXPECT_EQ(text->digits, c.digits) << c.value << " mode " << c.mode;
    EXPECT_EQ(text->negative, c.negative) << c.value;
  }
}

TEST(FormatReadoutTest, TenDecimalsCutTo14WithoutTrailingZeros) {
  EXPECT_EQ(FormatReadout(1234567.5), (SignedText{"1234567.5", false}));
  EXPECT_EQ(FormatReadout(0.1), (SignedText{"0.1", false}));
  EXPECT_EQ(FormatReadout(-2), (SignedText{"2", true}));
  EXPECT_EQ(FormatReadout(0), (SignedText{"0", false}));
  EXPECT_EQ(FormatReadout(1.0 / 3), (SignedText{"0.3333333333", false}));
  EXPECT_EQ(FormatReadout(-1.0 / 3), (SignedText{"0.3333333333", true}));
  // The minus counts towards the 14 characters.
  EXPECT_EQ(FormatReadout(-1234.56789012345), (SignedText{"1234.56789012", true}));
  // Beyond 14 characters the integer part itself is cut.
  EXPECT_EQ(FormatReadout(1e15), (SignedText{"10000000000000", false}));
  EXPECT_EQ(FormatReadout(std::numeric_limits<double>::infinity()), (SignedText{"Error", false}));
  EXPECT_EQ(FormatReadout(std::numeric_limits<double>::quiet_NaN()), (SignedText{"Error", false}));
}

TEST(ParseDisplayTextTest, PlainDecimalsOnly) {
  EXPECT_EQ(ParseDisplayText("12.5", false), 12.5);
  EXPECT_EQ(ParseDisplayText("12.5", true), -12.5);
  EXPECT_EQ(ParseDisplayText("12.", false), 12);
  // Negating 0 gives -0.0, which compares equal to 0, so this passes with either sign.
  EXPECT_EQ(ParseDisplayText("0.", true), 0);
  EXPECT_EQ(ParseDisplayText(".5", false), 0.5);
  EXPECT_EQ(ParseDisplayText("  7", false), 7);
  EXPECT_EQ(ParseDisplayText("9999999999999", false), 9999999999999.0);
  EXPECT_EQ(ParseDisplayText("0.66666666667", false), 0.66666666667);
  EXPECT_EQ(ParseDisplayText("Error", false), 0);
  EXPECT_EQ(ParseDisplayText("", true), 0);
  EXPECT_EQ(ParseDisplayText(".", false), 0);
  EXPECT_EQ(ParseDisplayText("1.2.3", false), 0);
  EXPECT_EQ(ParseDisplayText("inf", false), 0);
  EXPECT_EQ(ParseDisplayText("1e5", false), 0);
  // A minus in the text is refused like a letter; the sign comes only from the flag.
  EXPECT_EQ(ParseDisplayText("-5", false), 0);
}

TEST(PowerTest, NegativeExponentTakesARoot) {
  // A negative exponent -n means the nth root: 8 to the power 1/3 is 2, not 1/512.
  EXPECT_DOUBLE_EQ(Power(8, -3).value, 2);
  EXPECT_DOUBLE_EQ(Power(2, 10).value, 1024);
  EXPECT_DOUBLE_EQ(Power(2, 0.5).value, std::sqrt(2.0));
  EXPECT_DOUBLE_EQ(Power(5, 0).value, 1);
  EXPECT_FALSE(Power(8, -3).failed);
}

TEST(PowerTest, NegativeBaseFailsAndZeroBaseIsDefined) {
  EXPECT_TRUE(Power(-8, 2).failed);
  EXPECT_EQ(Power(-8, 2).value, 0);
  EXPECT_EQ(Power(0, 0).value, 1);
  EXPECT_EQ(Power(0, 5).value, 0);
  EXPECT_EQ(Power(0, -2).value, 0);
  EXPECT_FALSE(Power(0, -2).failed);
}

}  // namespace
}  // namespace calculator
