#pragma once

#include "calculator/engine/finance/finance_types.h"

namespace calculator::finance {

// Amounts carry no sign convention: a present value and the future value it
// grows to have the same sign, and payments share the sign of the value they
// repay or build up. Rates are percent per period. Every operation fails
// rather than return a value that is not a finite number.

// Pv of the payments (when Pmt is not 0) or of Fv. Fails with Pv 0.
Outcome ComputePresentValue(const Registers& registers);

// Fv of the payments (when Pmt is not 0) or of Pv. Fails with Fv 0.
Outcome ComputeFutureValue(const Registers& registers);

// The payment that repays Pv (when Pv is not 0) or builds up Fv. Fails with
// the value 0, which the caller stores in Pmt whether or not it stores a
// successful result.
Outcome ComputePayment(const Registers& registers);

// The number of periods: a search on the payment when one is given, else
// the closed form ln(Fv / Pv) / ln(1 + r). A failed search gives n 0; a
// failed closed form leaves n as it was.
Outcome SolvePeriods(const Registers& registers, const SearchLimits& limits = {});

// The rate per period, from the first complete case of: Pv, Pmt, n and Fv
// (a balance search); Pv, Pmt and n (a payment search, payment rising with
// the rate); Fv, Pmt and n (payment falling with the rate); Fv, Pv and n
// (the n-th root of Fv / Pv). A failed search gives i 0; no complete case
// leaves i as it was.
Outcome SolveRate(const Registers& registers, const SearchLimits& limits = {});

// The annual rate in percent for `interestRate` per period and
// `periods_per_year` periods; fails for a negative number of periods. The
// value may be infinite when the rate overflows.
Outcome AnnualPercentageRate(double interestRate, double periods_per_year);

}  // namespace calculator::finance
