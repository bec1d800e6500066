/*
 * Solves for one financial register from the others. Present value, future value and payment come
 * straight from annuity or compound growth formulas; periods and rate use a closed form where one
 * applies and otherwise a numeric search. The searches feed trial values into the payment formula
 * or the loan walk, working on copies so the caller's registers stay unchanged. Every growth
 * factor goes through the root rule, so the sign of an exponent selects between a power and a
 * root.
 */
#include "calculator/engine/finance/time_value.h"

#include <cmath>

#include "calculator/engine/finance/loan.h"
#include "calculator/engine/finance/root_power.h"

namespace calculator::finance {
namespace {

// (1 + r)^x with the root rule for a negative x.
double Growth(double r, double x) { return RootRulePower(1 + r, x).value; }

bool HasRate(double interestRate) { return interestRate >= kMinimumRate; }

// Turns infinity and NaN into a failure with value 0, so the formulas need no overflow or
// zero-divisor checks of their own.
Outcome Success(double value) {
  if (!std::isfinite(value)) return {0, true, std::nullopt};
  return {value, false, std::nullopt};
}

// The argument is what the register will hold afterwards: 0 to clear it, or its old value to leave
// it alone.
Outcome Failure(double register_value) { return {register_value, true, std::nullopt}; }

// The payment formula without its preconditions; the period and rate
// searches call it with values they choose.
double PaymentFormula(const Registers& g) {
  const double r = g.interestRate / 100;
  const bool arrears = g.timing == PaymentTiming::Arrears;
  // Pv wins when both amounts are set, and Fv is then ignored. For Pv 1000, i 1 and n 12 in
  // arrears the payment is about 88.85.
  if (g.presentValue != 0) {
    if (arrears) return g.presentValue * r / (1 - 1 / Growth(r, g.periods));
    // The first payment in advance falls due at once and is not discounted, hence n - 1 periods
    // plus 1. For n = 1 the payment is Pv itself, whatever the rate.
    return g.presentValue / ((1 - 1 / Growth(r, g.periods - 1)) / r + 1);
  }
  if (arrears) return g.futureValue * g.interestRate / 100 / (Growth(r, g.periods) - 1);
  // In advance each payment earns one period more. For i 1 and n 1 the divisor is (1.0201 - 1) /
  // 0.01 - 1 = 1.01.
  return g.futureValue / ((Growth(r, g.periods + 1) - 1) / r - 1);
}

// Steps x from `start` by `step` until f(x) crosses `target` (rises above it,
// or falls below it), then bisects the last step. Fails when f has crossed
// already at `start`, or when the stepping has not crossed after the
// iteration limit: some register combinations never cross (a payment equal
// to the interest it must cover, a single period whose payment does not
// depend on the rate), and those must end.
template <typename Function>
Outcome BracketAndBisect(Function f, double start, double step, double target, bool rising,
                         const SearchLimits& limits) {
  const auto crossed = [&](double value) { return rising ? value > target : value < target; };
  double x = start;
  double value = f(x);
  if (crossed(value)) return Failure(0);
  double lo = x;
  for (int steps = 0;; ++steps) {
    if (steps >= limits.iterationLimit) return Failure(0);
    // Keeps lo on the last point that has not crossed, so when the loop ends the target lies
    // between lo and hi.
    lo = x;
    x = x + step;
    value = f(x);
    if (crossed(value)) break;
  }
  double hi = x;
  int count = 0;
  do {
    ++count;
    x = (lo + hi) / 2;
    value = f(x);
    // An exact hit is not short of the target; it moves hi, and the target tolerance then ends the
    // loop.
    const bool short_of_target = rising ? value < target : value > target;
    if (short_of_target) {
      lo = x;
    } else {
      hi = x;
    }
  } while (!(std::fabs(hi - lo) < limits.bracketTolerance ||
             std::fabs(value - target) < limits.targetTolerance ||
             count > limits.iterationLimit));
  // With a step of 1 and the default tolerance, 27 halvings at most are needed, as 2^-27 is about
  // 7.5e-9.
  Outcome outcome = Success(x);
  outcome.bisectionSteps = count;
  return outcome;
}

Outcome SolvePeriodsByPayment(const Registers& registers, const SearchLimits& limits) {
  const double pv = registers.presentValue;
  const double fv = registers.futureValue;
  const double pmt = registers.payment;
  // The payment does not cover the interest, or the goal is reached in less
  // than one period.
  if (pv * registers.interestRate / 100 > pmt || (pv == 0 && fv < pmt)) return Failure(0);
  const auto payment_for = [g = registers](double n) mutable {
    g.periods = n;
    return PaymentFormula(g);
  };
  // The payment falls as n grows. For Pv 1000, i 1 and Pmt 100 in arrears it is about 105.6 at n =
  // 10 and 96.5 at 11, so that step is bisected, ending near 10.59.
  return BracketAndBisect(payment_for, 1, 1, pmt, false, limits);
}

Outcome SolvePeriodsClosedForm(const Registers& registers) {
  const double pv = registers.presentValue;
  const double fv = registers.futureValue;
  const double i = registers.interestRate;
  const double unchanged = registers.periods;
  if (fv == 0 || pv == 0 || i == 0) return Failure(unchanged);
  const double ratio = fv / pv;
  if (ratio < 0) return Failure(unchanged);
  const double n = std::log(ratio) / std::log(1 + i / 100);
  // Checked here because Success would replace the old n with 0.
  if (!std::isfinite(n)) return Failure(unchanged);
  return Success(n);
}

Outcome SolveRateByBalance(const Registers& registers, const SearchLimits& limits) {
  const std::optional<int> k = PaymentCount(registers.periods);
  if (!k) return Failure(0);
  const auto balance_at = [g = registers, k = *k](double i) mutable {
    g.interestRate = i;
    return WalkLoan(g, k).balance;
  };
  // A larger rate leaves a larger balance. Pv 1000, Pmt 100, n 2 and Fv 819.1 in arrears cross
  // between 0.001 and 1.001 and settle at 1 percent.
  return BracketAndBisect(balance_at, kMinimumRate, kRateStep, registers.futureValue, true,
                          limits);
}

Outcome SolveRateByPayment(const Registers& registers, bool rising, const SearchLimits& limits) {
  const auto payment_at = [g = registers](double i) mutable {
    g.interestRate = i;
    return PaymentFormula(g);
  };
  // The search starts at the minimum rate because the payment formula divides by the rate, which
  // rules out 0.
  return BracketAndBisect(payment_at, kMinimumRate, kRateStep, registers.payment, rising, limits);
}

Outcome SolveRateByRoot(const Registers& registers) {
  // A negative ratio makes the power fail with 0, which gives -100.
  const PowerResult root =
      RootRulePower(registers.futureValue / registers.presentValue, -registers.periods);
  return Success((root.value - 1) * 100);
}

}  // namespace

Outcome ComputePresentValue(const Registers& g) {
  const double r = g.interestRate / 100;
  if (g.payment != 0) {
    if (g.periods == 0 || !HasRate(g.interestRate)) return Failure(0);
    if (g.timing == PaymentTiming::Arrears) {
      return Success(g.payment * (1 - 1 / Growth(r, g.periods)) / r);
    }
    return Success(g.payment * (1 + (1 - 1 / Growth(r, g.periods - 1)) / r));
  }
  if (g.futureValue == 0 || !HasRate(g.interestRate) || g.periods == 0) return Failure(0);
  // Discounts by raising 1 / (1 + r) to n; Growth with -n would take the n-th root instead.
  return Success(g.futureValue * RootRulePower(1 / (1 + r), g.periods).value);
}

Outcome ComputeFutureValue(const Registers& g) {
  const double r = g.interestRate / 100;
  if (g.payment != 0) {
    if (g.periods == 0 || !HasRate(g.interestRate)) return Failure(0);
    if (g.timing == PaymentTiming::Arrears) {
      return Success(g.payment * (Growth(r, g.periods) - 1) / r);
    }
    // Two payments of 100 at 1 percent grow to 203.01 in advance, against 201 in arrears.
    return Success(g.payment * ((Growth(r, g.periods + 1) - 1) / r - 1));
  }
  if (g.presentValue == 0 || !HasRate(g.interestRate) || g.periods == 0) return Failure(0);
  return Success(g.presentValue * Growth(r, g.periods));
}

Outcome ComputePayment(const Registers& g) {
  if (g.presentValue == 0 && g.futureValue == 0) return Failure(0);
  // Guards the formula's divisions, which have no finite result at a rate of 0.
  if (g.periods == 0 || !HasRate(g.interestRate)) return Failure(0);
  return Success(PaymentFormula(g));
}

Outcome SolvePeriods(const Registers& g, const SearchLimits& limits) {
  if ((g.presentValue != 0 || g.futureValue != 0) && g.payment != 0 &&
      g.interestRate > kMinimumRate) {
    return SolvePeriodsByPayment(g, limits);
  }
  return SolvePeriodsClosedForm(g);
}

Outcome SolveRate(const Registers& g, const SearchLimits& limits) {
  const bool pv = g.presentValue != 0;
  const bool fv = g.futureValue != 0;
  const bool pmt = g.payment != 0;
  const bool n = g.periods != 0;
  // The order matters: with all four registers set the next two cases would match as well, and
  // each would ignore one amount.
  if (pv && pmt && n && fv) return SolveRateByBalance(g, limits);
  if (pv && pmt && n) return SolveRateByPayment(g, true, limits);
  if (fv && pmt && n) return SolveRateByPayment(g, false, limits);
  if (fv && pv && n) return SolveRateByRoot(g);
  return Failure(g.interestRate);
}

Outcome AnnualPercentageRate(double interestRate, double periods_per_year) {
  if (periods_per_year < 0) return Failure(0);
  const double rate = (Growth(interestRate / 100, periods_per_year) - 1) * 100;
  // Built without Success so that an infinite rate reaches the caller unfailed. For 1 percent and
  // 12 periods the result is about 12.68.
  return {rate, false, std::nullopt};
}

}  // namespace calculator::finance
