/*
 * Computes powers through logarithms, settling negative and zero bases first because they have no
 * finite real logarithm.
 */
#include "calculator/engine/finance/root_power.h"

#include <cmath>

namespace calculator::finance {

PowerResult RootRulePower(double base, double exponent) {
  if (base < 0) return {0.0, true};
  if (base == 0) return {exponent == 0 ? 1.0 : 0.0, false};
  double log = std::log(base);
  // Dividing gives the root: base 8 with exponent -3 yields e^(ln 8 / 3) = 2.
  log = exponent >= 0 ? log * exponent : log / std::fabs(exponent);
  return {std::exp(log), false};
}

}  // namespace calculator::finance
