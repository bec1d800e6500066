#include "calculator/engine/finance/loan.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace calculator::finance {
namespace {

bool LoanRegistersPresent(const Registers& registers) {
  return registers.periods != 0 && registers.interest_rate >= kMinimumRate &&
         registers.present_value != 0 && registers.payment != 0;
}

}  // namespace

std::optional<int> PaymentCount(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  double whole = std::floor(value);
  const double fraction = value - whole;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0)) whole += 1;
  if (whole < std::numeric_limits<std::int16_t>::min() ||
      whole > std::numeric_limits<std::int16_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int>(whole);
}

LoanWalk WalkLoan(const Registers& registers, int k) {
  const double rate = registers.interest_rate;
  const double payment = registers.payment;
  LoanWalk walk;
  walk.balance = registers.present_value;
  for (int period = 0; period < k; ++period) {
    double interest = 0;
    if (registers.timing == PaymentTiming::Arrears) {
      interest = walk.balance * rate / 100;
      walk.balance = walk.balance + interest - payment;
    } else {
      walk.balance = walk.balance - payment;
      interest = walk.balance * rate / 100;
      walk.balance = walk.balance + interest;
    }
    walk.interest_sum += interest;
    walk.last_interest = interest;
    if (!std::isfinite(walk.balance) && period + 1 < k) {
      // An overflowed balance keeps its value for the rest of the walk, and
      // every further period adds the same infinite interest; stopping here
      // keeps a search over many periods and large rates short.
      walk.last_interest = walk.balance * rate / 100;
      walk.interest_sum += walk.last_interest;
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
  return {walk.balance, walk.interest_sum, false};
}

SplitResult SplitPayment(const Registers& registers, double count) {
  if (!LoanRegistersPresent(registers)) return {0, 0, true};
  const std::optional<int> k = PaymentCount(count);
  if (!k) return {0, 0, true};
  const LoanWalk walk = WalkLoan(registers, *k);
  return {registers.payment - walk.last_interest, walk.last_interest, false};
}

}  // namespace calculator::finance
