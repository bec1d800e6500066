#pragma once

#include <optional>

namespace calculator::finance {

// Rates below this many percent per period count as no rate at all.
inline constexpr double kMinimumRate = 0.001;
// The searches step the rate by this many percentage points (and the
// number of periods by one) until the target is bracketed.
inline constexpr double kRateStep = 1.0;
// A bisection stops once its bracket is narrower than this ...
inline constexpr double kBracketTolerance = 9e-9;
// ... or once the searched value is this close to its target.
inline constexpr double kTargetTolerance = 9e-11;
inline constexpr int kIterationLimit = 10000;

enum class PaymentTiming { Advance, Arrears };

// The five financial registers and the payment timing, as the engine holds them.
struct Registers {
  double periods = 0;        // n
  double interestRate = 0;  // i, percent per period
  double presentValue = 0;  // Pv
  double futureValue = 0;   // Fv
  double payment = 0;        // Pmt
  PaymentTiming timing = PaymentTiming::Advance;
};

// How far a solver may search. The tolerances are parameters so that the
// worst case (every bisection step taken) can be measured.
struct SearchLimits {
  int iterationLimit = kIterationLimit;
  double bracketTolerance = kBracketTolerance;
  double targetTolerance = kTargetTolerance;
};

// What a register operation leaves behind. `value` is the register's new
// value on success and on failure alike (0, or the old value where the
// operation leaves the register alone). `failed` asks the caller to show the
// error. `bisectionSteps` is set when a bisection ran; the engine copies it
// into its iteration count.
struct Outcome {
  double value = 0;
  bool failed = false;
  std::optional<int> bisectionSteps;
};

// Result of a power with the root rule; `failed` for a negative base.
struct PowerResult {
  double value = 0;
  bool failed = false;
};

// Balance after k payments and the interest paid over them.
struct BalanceResult {
  double balance = 0;
  double interest = 0;
  bool failed = false;
};

// Principal and interest parts of payment k.
struct SplitResult {
  double principal = 0;
  double interest = 0;
  bool failed = false;
};

}  // namespace calculator::finance
