#include "calculator/engine/finance/time_value.h"

#include <cmath>

#include "calculator/engine/finance/loan.h"
#include "calculator/engine/finance/root_power.h"

namespace calculator::finance {
namespace {

// (1 + r)^x with the root rule for a negative x.
double Growth(double r, double x) { return RootRulePower(1 + r, x).value; }

bool HasRate(double interest_rate) { return interest_rate >= kMinimumRate; }

Outcome Success(double value) {
  if (!std::isfinite(value)) return {0, true, std::nullopt};
  return {value, false, std::nullopt};
}

Outcome Failure(double register_value) { return {register_value, true, std::nullopt}; }

// The payment formula without its preconditions; the period and rate
// searches call it with values they choose.
double PaymentFormula(const Registers& g) {
  const double r = g.interest_rate / 100;
  const bool arrears = g.timing == PaymentTiming::Arrears;
  if (g.present_value != 0) {
    if (arrears) return g.present_value * r / (1 - 1 / Growth(r, g.periods));
    return g.present_value / ((1 - 1 / Growth(r, g.periods - 1)) / r + 1);
  }
  if (arrears) return g.future_value * g.interest_rate / 100 / (Growth(r, g.periods) - 1);
  return g.future_value / ((Growth(r, g.periods + 1) - 1) / r - 1);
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
    if (steps >= limits.iteration_limit) return Failure(0);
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
    const bool short_of_target = rising ? value < target : value > target;
    if (short_of_target) {
      lo = x;
    } else {
      hi = x;
    }
  } while (!(std::fabs(hi - lo) < limits.bracket_tolerance ||
             std::fabs(value - target) < limits.target_tolerance ||
             count > limits.iteration_limit));
  Outcome outcome = Success(x);
  outcome.bisection_steps = count;
  return outcome;
}

Outcome SolvePeriodsByPayment(const Registers& registers, const SearchLimits& limits) {
  const double pv = registers.present_value;
  const double fv = registers.future_value;
  const double pmt = registers.payment;
  // The payment does not cover the interest, or the goal is reached in less
  // than one period.
  if (pv * registers.interest_rate / 100 > pmt || (pv == 0 && fv < pmt)) return Failure(0);
  const auto payment_for = [g = registers](double n) mutable {
    g.periods = n;
    return PaymentFormula(g);
  };
  return BracketAndBisect(payment_for, 1, 1, pmt, false, limits);
}

Outcome SolvePeriodsClosedForm(const Registers& registers) {
  const double pv = registers.present_value;
  const double fv = registers.future_value;
  const double i = registers.interest_rate;
  const double unchanged = registers.periods;
  if (fv == 0 || pv == 0 || i == 0) return Failure(unchanged);
  const double ratio = fv / pv;
  if (ratio < 0) return Failure(unchanged);
  const double n = std::log(ratio) / std::log(1 + i / 100);
  if (!std::isfinite(n)) return Failure(unchanged);
  return Success(n);
}

Outcome SolveRateByBalance(const Registers& registers, const SearchLimits& limits) {
  const std::optional<int> k = PaymentCount(registers.periods);
  if (!k) return Failure(0);
  const auto balance_at = [g = registers, k = *k](double i) mutable {
    g.interest_rate = i;
    return WalkLoan(g, k).balance;
  };
  return BracketAndBisect(balance_at, kMinimumRate, kRateStep, registers.future_value, true,
                          limits);
}

Outcome SolveRateByPayment(const Registers& registers, bool rising, const SearchLimits& limits) {
  const auto payment_at = [g = registers](double i) mutable {
    g.interest_rate = i;
    return PaymentFormula(g);
  };
  return BracketAndBisect(payment_at, kMinimumRate, kRateStep, registers.payment, rising, limits);
}

Outcome SolveRateByRoot(const Registers& registers) {
  // A negative ratio makes the power fail with 0, which gives -100.
  const PowerResult root =
      RootRulePower(registers.future_value / registers.present_value, -registers.periods);
  return Success((root.value - 1) * 100);
}

}  // namespace

Outcome ComputePresentValue(const Registers& g) {
  const double r = g.interest_rate / 100;
  if (g.payment != 0) {
    if (g.periods == 0 || !HasRate(g.interest_rate)) return Failure(0);
    if (g.timing == PaymentTiming::Arrears) {
      return Success(g.payment * (1 - 1 / Growth(r, g.periods)) / r);
    }
    return Success(g.payment * (1 + (1 - 1 / Growth(r, g.periods - 1)) / r));
  }
  if (g.future_value == 0 || !HasRate(g.interest_rate) || g.periods == 0) return Failure(0);
  return Success(g.future_value * RootRulePower(1 / (1 + r), g.periods).value);
}

Outcome ComputeFutureValue(const Registers& g) {
  const double r = g.interest_rate / 100;
  if (g.payment != 0) {
    if (g.periods == 0 || !HasRate(g.interest_rate)) return Failure(0);
    if (g.timing == PaymentTiming::Arrears) {
      return Success(g.payment * (Growth(r, g.periods) - 1) / r);
    }
    return Success(g.payment * ((Growth(r, g.periods + 1) - 1) / r - 1));
  }
  if (g.present_value == 0 || !HasRate(g.interest_rate) || g.periods == 0) return Failure(0);
  return Success(g.present_value * Growth(r, g.periods));
}

Outcome ComputePayment(const Registers& g) {
  if (g.present_value == 0 && g.future_value == 0) return Failure(0);
  if (g.periods == 0 || !HasRate(g.interest_rate)) return Failure(0);
  return Success(PaymentFormula(g));
}

Outcome SolvePeriods(const Registers& g, const SearchLimits& limits) {
  if ((g.present_value != 0 || g.future_value != 0) && g.payment != 0 &&
      g.interest_rate > kMinimumRate) {
    return SolvePeriodsByPayment(g, limits);
  }
  return SolvePeriodsClosedForm(g);
}

Outcome SolveRate(const Registers& g, const SearchLimits& limits) {
  const bool pv = g.present_value != 0;
  const bool fv = g.future_value != 0;
  const bool pmt = g.payment != 0;
  const bool n = g.periods != 0;
  if (pv && pmt && n && fv) return SolveRateByBalance(g, limits);
  if (pv && pmt && n) return SolveRateByPayment(g, true, limits);
  if (fv && pmt && n) return SolveRateByPayment(g, false, limits);
  if (fv && pv && n) return SolveRateByRoot(g);
  return Failure(g.interest_rate);
}

Outcome AnnualPercentageRate(double interest_rate, double periods_per_year) {
  if (periods_per_year < 0) return Failure(0);
  const double rate = (Growth(interest_rate / 100, periods_per_year) - 1) * 100;
  return {rate, false, std::nullopt};
}

}  // namespace calculator::finance
