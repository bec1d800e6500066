#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace calculator {

// A number as the display or a read-out holds it: digits and at most one point, sign apart.
struct SignedText {
  std::string digits;
  bool negative = false;
  friend bool operator==(const SignedText&, const SignedText&) = default;
};

// The display text of x in the given decimal mode (1 floating, 2 to 8 fixed
// places); nothing when x is not finite or beyond the thirteen-nines limit.
std::optional<SignedText> FormatDisplayValue(double x, int decimalMode);

// The text of a read-out: ten decimals, at most 14 characters, trailing zeros
// dropped. A value that is not finite reads "Error".
SignedText FormatReadout(double value);

// The value of a display text; a text that is not a plain decimal number reads as 0.
double ParseDisplayText(std::string_view text, bool negative);

struct PowerResult {
  double value = 0.0;
  bool failed = false;
};

// base raised to exponent, where a negative exponent -n takes the n-th root.
// A negative base fails with the value 0; a zero base gives 1 for exponent 0, else 0.
PowerResult Power(double base, double exponent);

}  // namespace calculator
