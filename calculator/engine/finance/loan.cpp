/*
 * Steps a loan forward one payment period at a time and reads balance, interest and principal from
 * the result. The two register operations first check that the loan is complete, then turn the
 * displayed value into a whole count, and only then walk. The walk checks nothing itself, and the
 * count is never compared with n, so a walk may run past the term.
 */
#include "calculator/engine/finance/loan.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace calculator::finance {
namespace {

bool LoanRegistersPresent(const Registers& registers) {
  return registers.periods != 0 && registers.interestRate >= kMinimumRate &&
         registers.presentValue != 0 && registers.payment != 0;
}

}  // namespace

std::optional<int> PaymentCount(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  double whole = std::floor(value);
  const double fraction = value - whole;
  // Flooring leaves a fraction from 0 up to 1 for negative values too: -2.5 gives -3 and 0.5, and
  // since -3 is odd it moves to -2.
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0)) whole += 1;
  // The range is tested after rounding, so 32767.5 becomes 32768 and is refused, while -32768.5
  // becomes -32768 and passes.
  if (whole < std::numeric_limits<std::int16_t>::min() ||
      whole > std::numeric_limits<std::int16_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int>(whole);
}

LoanWalk WalkLoan(const Registers& registers, int k) {
  const double rate = registers.interestRate;
  const double payment = registers.payment;
  LoanWalk walk;
  walk.balance = registers.presentValue;
  for (int period = 0; period < k; ++period) {
    double interest = 0;
    // The timing decides what earns interest. For 1000 at 1 percent with payments of 100, arrears
    // charges 10 and leaves 910; advance pays first, charges 9 on 900 and leaves 909.
    if (registers.timing == PaymentTiming::Arrears) {
      interest = walk.balance * rate / 100;
      walk.balance = walk.balance + interest - payment;
    } else {
      walk.balance = walk.balance - payment;
      interest = walk.balance * rate / 100;
      walk.balance = walk.balance + interest;
    }
    walk.interestSum += interest;
    walk.lastInterest = interest;
    if (!std::isfinite(walk.balance) && period + 1 < k) {
      // An overflowed balance keeps its value for the rest of the walk, and
      // every further period adds the same infinite interest; stopping here
      // keeps a search over many periods and large rates short.
      walk.lastInterest = walk.balance * rate / 100;
      walk.interestSum += walk.lastInterest;
      break;
    }
  }
  return walk;
}

BalanceResult LoanBalance(const Registers& registers, double count) {
  if (!LoanRegistersPresent(registers)) return {0, 0, true};
  const std::optional<int> k = PaymentCount(count);
  if (!k) return {0, 0, true};
  const LoanWalk walk = WalkLoan(registers, *k);
  return {walk.balance, walk.interestSum, false};
}

SplitResult SplitPayment(const Registers& registers, double count) {
  if (!LoanRegistersPresent(registers)) return {0, 0, true};
  const std::optional<int> k = PaymentCount(count);
  if (!k) return {0, 0, true};
  const LoanWalk walk = WalkLoan(registers, *k);
  // With no period walked the last interest is 0, so the whole payment counts as principal.
  return {registers.payment - walk.lastInterest, walk.lastInterest, false};
}

}  // namespace calculator::finance
