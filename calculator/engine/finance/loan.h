#pragma once

#include <optional>

#include "calculator/engine/finance/finance_types.h"

namespace calculator::finance {

// The number of payments k taken from a displayed value: rounded to the
// nearest whole number, halfway to the even one. Empty when the result does
// not fit a 16-bit signed number (or the value is not a number).
std::optional<int> PaymentCount(double value);

// One walk of the loan over k periods, from a balance of Pv.
struct LoanWalk {
  double balance = 0;        // B after period k
  double interestSum = 0;   // I, the interest of all k periods
  double lastInterest = 0;  // t, the interest of period k; 0 when k < 1
};

// Walks k periods (none when k < 1) with the registers' Pv, i, Pmt and
// timing. No preconditions: the searches call it with rates they choose.
LoanWalk WalkLoan(const Registers& registers, int k);

// Bal.: principal still owed and interest paid after k payments, k taken
// from `count` (the display). Fails when n, Pv or Pmt is 0, i is below the
// minimum rate, or k does not fit 16 bits.
BalanceResult LoanBalance(const Registers& registers, double count);

// Split: principal and interest parts of payment k, k taken from `count`.
// Fails as LoanBalance does. For k < 1 the interest part is 0.
SplitResult SplitPayment(const Registers& registers, double count);

}  // namespace calculator::finance
