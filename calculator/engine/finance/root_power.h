#pragma once

#include "calculator/engine/finance/finance_types.h"

namespace calculator::finance {

// base raised to exponent, computed as e^(ln base * exponent). A negative
// exponent -x gives the x-th root of base, not its reciprocal power: the
// financial formulas are written for that rule. A negative base fails with
// the value 0; a base of 0 gives 0 (and 1 for the exponent 0).
PowerResult RootRulePower(double base, double exponent);

}  // namespace calculator::finance
