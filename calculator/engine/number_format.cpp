/*
 * Converts numbers to display and read-out text and back, and computes powers in which a negative
 * exponent means a root. Formatting makes fixed-point text, cuts it to length, splits off the sign
 * and drops trailing zeros where the mode allows. Bad input is reported through the return value:
 * nothing, "Error", 0 or a failed flag.
 */
#include "calculator/engine/number_format.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>

#include "calculator/engine/engine_state.h"

namespace calculator {
namespace {

// Fixed-point text with exactly `places` decimals, independent of the locale.
std::string FixedText(double x, int places) {
  // A finite double has at most 309 integer digits; with a sign, a point and the 11 places used
  // here at most, 400 characters are enough.
  std::array<char, 400> buffer{};
  auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), x,
                              std::chars_format::fixed, places);
  if (result.ec != std::errc{}) return "0";
  return std::string(buffer.data(), result.ptr);
}

SignedText SplitSign(std::string text) {
  SignedText out;
  if (!text.empty() && text.front() == '-') {
    out.negative = true;
    text.erase(0, 1);
  }
  out.digits = std::move(text);
  return out;
}

void DropTrailingZeros(std::string& text) {
  // Without a point the zeros count, so 100 must stay 100.
  if (text.find('.') == std::string::npos) return;
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
}

bool IsPlainDecimal(std::string_view text) {
  bool digit = false;
  bool point = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  // Requiring a digit rejects "" and ".", so ParseDisplayText may call back() on the text.
  return digit;
}

}  // namespace

std::optional<SignedText> FormatDisplayValue(double x, int decimalMode) {
  if (!std::isfinite(x) || x > kDisplayLimit || x < -kDisplayLimit) return std::nullopt;
  if (decimalMode < 1 || decimalMode > 8) decimalMode = 1;
  const bool floating = decimalMode == 1;
  int places = floating ? 11 : decimalMode;
  if (floating) {
    const int integerDigits = static_cast<int>(FixedText(std::fabs(x), 0).size());
    // Twelve digits are shared out: 1125.507747 has 4 before the point and gets 8 places. Thirteen
    // would give -1, hence the floor of 0 below.
    if (12 - integerDigits < 11) places = 12 - integerDigits;
    if (places < 0) places = 0;
  }
  SignedText out = SplitSign(FixedText(x, places));
  if (out.digits.size() > kDisplayCapacity) out.digits.resize(kDisplayCapacity);
  if (floating) DropTrailingZeros(out.digits);
  return out;
}

SignedText FormatReadout(double value) {
  if (!std::isfinite(value)) return SignedText{"Error", false};
  std::string text = FixedText(value, 10);
  // Cut before the sign is split off, so a minus uses up one of the 14 characters. The text
  // 1125.5077473485 becomes 1125.507747348.
  if (text.size() > 14) text.resize(14);
  SignedText out = SplitSign(std::move(text));
  DropTrailingZeros(out.digits);
  return out;
}

double ParseDisplayText(std::string_view text, bool negative) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (!IsPlainDecimal(text)) return 0.0;
  double value = 0.0;
  // from_chars needs a digit before a trailing point to be dropped: "12." reads as 12.
  std::string_view number = text;
  if (number.back() == '.') number.remove_suffix(1);
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value,
                                      std::chars_format::fixed);
  if (result.ec != std::errc{}) return 0.0;
  return negative ? -value : value;
}

PowerResult Power(double base, double exponent) {
  if (base < 0) return {0.0, true};
  if (base == 0) return {exponent == 0 ? 1.0 : 0.0, false};
  double logarithm = std::log(base);
  if (exponent >= 0) {
    logarithm *= exponent;
  } else {
    // The root by logarithms: for 8 and -3, exp(ln 8 / 3) = 2.
    logarithm /= std::fabs(exponent);
  }
  return {std::exp(logarithm), false};
}

}  // namespace calculator
