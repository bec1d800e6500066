/*
 * Checks the time value solvers, the annual rate and the root rule power against fixed numbers.
 * Table rows pair a finance function, wrapped as an Operation, with a full set of registers, and a
 * loop runs the rows and compares the Outcome. Successful rows allow a tolerance of their own,
 * while failing rows compare the returned register value exactly. The other tests feed the result
 * of one function into another, or read the count of bisection steps, which tells a search from a
 * closed form.
 */
#include "calculator/engine/finance/time_value.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "calculator/engine/finance/loan.h"
#include "calculator/engine/finance/root_power.h"

namespace calculator::finance {
namespace {

constexpr PaymentTiming kArrears = PaymentTiming::Arrears;
constexpr PaymentTiming kAdvance = PaymentTiming::Advance;

// The amounts come in the order n, i, Pv, Fv, Pmt, with the rate in percent: Make(kArrears, 10, 5,
// 1000, 0, 0) is ten periods at 5 percent with a present value of 1000. An amount of 0 counts as
// not given, which is how a row steers a solver to one of its cases.
Registers Make(PaymentTiming timing, double n, double i, double pv, double fv, double pmt) {
  Registers registers;
  registers.periods = n;
  registers.interestRate = i;
  registers.presentValue = pv;
  registers.futureValue = fv;
  registers.payment = pmt;
  registers.timing = timing;
  return registers;
}

using Operation = std::function<Outcome(const Registers&)>;

// SolvePeriods and SolveRate can also take search limits, as the iteration test further down does,
// so the lambdas fix the call to the registers alone and give the five functions one signature.
const Operation kPresentValue = [](const Registers& g) { return ComputePresentValue(g); };
const Operation kFutureValue = [](const Registers& g) { return ComputeFutureValue(g); };
const Operation kPayment = [](const Registers& g) { return ComputePayment(g); };
const Operation kPeriods = [](const Registers& g) { return SolvePeriods(g); };
const Operation kRate = [](const Registers& g) { return SolveRate(g); };

// The tolerance belongs to the row because a closed form is good to rounding, while a search stops
// at a bracket or target of finite width and so lands a little beside the exact answer.
struct SuccessCase {
  std::string what;
  Operation operation;
  Registers registers;
  double expected;
  double tolerance;
};

TEST(TimeValue, ComputesTheRegisterFromTheOthers) {
  // The advance rows differ from the arrears rows by one period of interest: 1125.5077 * 1.01 =
  // 1136.7628 for Pv, and 129.50457 / 1.05 = 123.33769 for Pmt. The closed form for n is ln(200 /
  // 100) / ln(1.05) = 14.2067, and the one for i is the tenth root of 2 less 1, or 7.177 percent.
  // The last row has the ratio -200 / 100 and still counts as a success: -100 is what (0 - 1) *
  // 100 gives, a power of 0, and the tolerance of 0 demands it exactly.
  const SuccessCase cases[] = {
      {"Pv of payments, arrears", kPresentValue, Make(kArrears, 12, 1, 0, 0, 100),
       1125.507747348463, 1e-9},
      {"Pv of payments, advance", kPresentValue, Make(kAdvance, 12, 1, 0, 0, 100),
       1136.7628248219473, 1e-9},
      {"Pv ignores Fv when Pmt is given", kPresentValue, Make(kArrears, 12, 1, 0, 5000, 100),
       1125.507747348463, 1e-9},
      {"Pv of Fv", kPresentValue, Make(kArrears, 10, 5, 0, 1000, 0), 613.9132535407591, 1e-9},
      {"Fv of payments, arrears", kFutureValue, Make(kArrears, 12, 1, 0, 0, 100),
       1268.2503013196979, 1e-9},
      {"Fv of payments, advance", kFutureValue, Make(kAdvance, 12, 1, 0, 0, 100),
       1280.932804332895, 1e-9},
      {"Fv of Pv", kFutureValue, Make(kAdvance, 10, 5, 1000, 0, 0), 1628.8946267774422, 1e-9},
      {"Pmt repaying Pv, arrears", kPayment, Make(kArrears, 10, 5, 1000, 0, 0),
       129.5045749654566, 1e-10},
      {"Pmt repaying Pv, advance", kPayment, Make(kAdvance, 10, 5, 1000, 0, 0),
       123.33769044329202, 1e-10},
      {"Pmt ignores Fv when Pv is given", kPayment, Make(kArrears, 10, 5, 1000, 99, 0),
       129.5045749654566, 1e-10},
      {"Pmt building up Fv, arrears", kPayment, Make(kArrears, 10, 5, 0, 1000, 0),
       79.50457496545658, 1e-10},
      {"Pmt building up Fv, advance", kPayment, Make(kAdvance, 10, 5, 0, 1000, 0),
       75.71864282424437, 1e-10},
      {"Pmt at the minimum rate", kPayment, Make(kArrears, 10, 0.001, 1000, 0, 0),
       100.00550008180203, 1e-8},
      {"n by the closed form", kPeriods, Make(kArrears, 0, 5, 100, 200, 0), 14.206699082890461,
       1e-12},
      {"n by the closed form, rate below the search minimum", kPeriods,
       Make(kArrears, 0, 0.001, 100, 200, 100), 69315.0646285531, 1e-6},
      {"n by the payment search", kPeriods, Make(kArrears, 0, 1, 1000, 0, 100),
       10.58864445942323, 1e-7},
      {"n by the payment search, Fv", kPeriods, Make(kArrears, 0, 5, 0, 1000, 79.50457496545658),
       10, 1e-7},
      {"n between one and two periods", kPeriods, Make(kArrears, 0, 1, 1000, 0, 600),
       1.6891014544536536, 1e-7},
      {"i from Pv, Pmt and n", kRate, Make(kArrears, 10, 0, 1000, 0, 129.5045), 5, 1e-4},
      {"i from Pv, Pmt and n, advance", kRate,
       Make(kAdvance, 10, 0, 1000, 0, 123.33769044329202), 5, 1e-7},
      {"i from Fv, Pmt and n", kRate, Make(kArrears, 10, 0, 0, 1000, 79.50457496545658), 5,
       1e-7},
      {"i from Pv, Fv and n", kRate, Make(kArrears, 10, 0, 100, 200, 0), 7.177346253629313,
       1e-10},
      {"i from a negative ratio", kRate, Make(kArrears, 10, 3, 100, -200, 0), -100, 0},
  };
  for (const SuccessCase& c : cases) {
    const Outcome outcome = c.operation(c.registers);
    EXPECT_FALSE(outcome.failed) << c.what;
    EXPECT_NEAR(outcome.value, c.expected, c.tolerance) << c.what;
  }
}

// A round trip between two functions: LoanBalance walks twelve payments of 50 on a loan of 1000 at
// 1.5 percent, and SolveRate has to find that rate again from the balance left over. It is done
// for both timings, so the two functions must agree on when a payment falls.
TEST(TimeValue, RateFromARemainingBalanceFindsTheRateOfTheWalk) {
  for (PaymentTiming timing : {kArrears, kAdvance}) {
    Registers loan = Make(timing, 12, 1.5, 1000, 0, 50);
    const double balance = LoanBalance(loan, 12).balance;
    // The balance has to be taken while the rate is still 1.5. The rate is then cleared, so the
    // answer cannot simply be read back from the register.
    loan.futureValue = balance;
    loan.interestRate = 0;
    const Outcome outcome = SolveRate(loan);
    ASSERT_FALSE(outcome.failed);
    EXPECT_NEAR(outcome.value, 1.5, 1e-7);
    // A present count shows that the rate came from a search. The ASSERT also guards the next
    // line, which dereferences the optional.
    ASSERT_TRUE(outcome.bisectionSteps.has_value());
    EXPECT_GT(*outcome.bisectionSteps, 0);
  }
}

// registerAfter is the value that goes into the solved register in spite of the failure. It is
// either 0 or the former content, so rows for n start from 7 and most rows for i from 3 to tell a
// kept register from a cleared one.
struct FailureCase {
  std::string what;
  Operation operation;
  Registers registers;
  double registerAfter;
};

TEST(TimeValue, FailsAndSetsTheRegisterAsTheOperationDefines) {
  // The rows sit just past the edge of a solvable case. Interest on 1000 at 1 percent is 10, so a
  // payment of 5 never repays it, and 2000 repays it within the first period. For i, ten payments
  // of 50 return 500 of 1000 even without interest, so no positive rate fits. A count of 0.4
  // rounds to no payment at all, and 40000 exceeds 32767, the largest signed 16-bit number. For n
  // and i the former value survives where a closed form cannot be evaluated or no case applies.
  const FailureCase cases[] = {
      {"Pv without n", kPresentValue, Make(kArrears, 0, 1, 0, 0, 100), 0},
      {"Pv without a rate", kPresentValue, Make(kArrears, 12, 0.0009, 0, 0, 100), 0},
      {"Pv without Pmt or Fv", kPresentValue, Make(kArrears, 12, 1, 7, 0, 0), 0},
      {"Fv without n", kFutureValue, Make(kArrears, 0, 1, 0, 0, 100), 0},
      {"Fv without Pmt or Pv", kFutureValue, Make(kArrears, 12, 1, 0, 7, 0), 0},
      {"Fv beyond a real number", kFutureValue, Make(kArrears, 1e6, 5, 0, 0, 1), 0},
      {"Pmt without Pv or Fv", kPayment, Make(kArrears, 12, 1, 0, 0, 7), 0},
      {"Pmt without a rate", kPayment, Make(kArrears, 12, 0, 1000, 0, 0), 0},
      {"Pmt without n", kPayment, Make(kArrears, 0, 1, 1000, 0, 0), 0},
      {"n: payment below the interest", kPeriods, Make(kArrears, 7, 1, 1000, 0, 5), 0},
      {"n: goal reached within one period", kPeriods, Make(kArrears, 7, 1, 1000, 0, 2000), 0},
      {"n: payment above Fv", kPeriods, Make(kArrears, 7, 1, 0, 100, 200), 0},
      // The stepping never crosses: the payment for n periods tends to the
      // interest from above and never falls below it.
      {"n: payment exactly the interest", kPeriods, Make(kArrears, 7, 1, 1000, 0, 10), 0},
      // Negative amounts: the payment for Fv rises towards 0 and never falls
      // below a larger negative payment.
      {"n: negative Fv and payment", kPeriods, Make(kArrears, 7, 1, 0, -100, -1000), 0},
      {"n: closed form without Pv", kPeriods, Make(kArrears, 7, 5, 0, 200, 0), 7},
      {"n: closed form without a rate", kPeriods, Make(kArrears, 7, 0, 100, 200, 0), 7},
      {"n: closed form of a negative ratio", kPeriods, Make(kArrears, 7, 5, 100, -200, 0), 7},
      {"i: balance above Fv at the minimum rate", kRate, Make(kArrears, 12, 3, 1000, 1, 10), 0},
      {"i: payment above Pmt at the minimum rate", kRate, Make(kArrears, 10, 3, 1000, 0, 50),
       0},
      {"i: payment below Pmt at the minimum rate", kRate, Make(kArrears, 10, 3, 0, 1000, 200),
       0},
      // The balance of no payment at all does not depend on the rate.
      {"i: balance of no payment", kRate, Make(kArrears, 0.4, 3, 100, 200, 10), 0},
      {"i: balance count beyond 16 bits", kRate, Make(kArrears, 40000, 3, 100, 200, 10), 0},
      // A negative loan only falls further below the target as the rate rises.
      {"i: negative loan", kRate, Make(kArrears, 12, 3, -1000, 1, 100), 0},
      // One payment in arrears builds up exactly Fv at any rate.
      {"i: one period, payment below Fv", kRate, Make(kArrears, 1, 3, 0, 1000, 900), 0},
      {"i: one period, payment equal to Fv", kRate, Make(kArrears, 1, 3, 0, 1000, 1000), 0},
      // One payment in advance repays exactly Pv at any rate.
      // The payment for a negative Pv only falls as the rate rises.
      {"i: negative Pv with a positive payment", kRate, Make(kArrears, 10, 3, -1000, 0, 100), 0},
      {"i: one period in advance, payment equal to Pv", kRate,
       Make(kAdvance, 1, 3, 1000, 0, 1000), 0},
      {"i: no complete case", kRate, Make(kArrears, 10, 3, 100, 0, 0), 3},
  };
  for (const FailureCase& c : cases) {
    const Outcome outcome = c.operation(c.registers);
    EXPECT_TRUE(outcome.failed) << c.what;
    // Exact comparison is right here, because the value is a plain 0 or an unchanged register and
    // not the result of arithmetic.
    EXPECT_EQ(outcome.value, c.registerAfter) << c.what;
  }
}

TEST(TimeValue, BisectionStopsAfterTheIterationLimit) {
  SearchLimits exhaustive;
  // With both tolerances at 0 the search cannot end early by being close enough, so the iteration
  // limit is what ends it.
  exhaustive.bracketTolerance = 0;
  exhaustive.targetTolerance = 0;
  const Outcome rate = SolveRate(Make(kArrears, 10, 0, 1000, 0, 129.5045), exhaustive);
  ASSERT_TRUE(rate.bisectionSteps.has_value());
  // The count is expected one above the limit, so changing the loop to stop on reaching the limit
  // would break this test and the bound of 10001 in the scenario tests.
  EXPECT_EQ(*rate.bisectionSteps, kIterationLimit + 1);
  // The payment for exactly 5 percent is 129.50457, slightly more than the 129.5045 given, so the
  // rate comes out a little under 5.
  EXPECT_NEAR(rate.value, 4.99998, 1e-4);

  const Outcome periods = SolvePeriods(Make(kArrears, 0, 1, 1000, 0, 100), exhaustive);
  ASSERT_TRUE(periods.bisectionSteps.has_value());
  EXPECT_EQ(*periods.bisectionSteps, kIterationLimit + 1);
}

TEST(TimeValue, OnlySearchesReportBisectionSteps) {
  EXPECT_FALSE(SolvePeriods(Make(kArrears, 0, 5, 100, 200, 0)).bisectionSteps);
  // This call fails, as 5 is less than the interest of 10, and it does so before any bisection. A
  // missing count therefore means that no search ran, not that the result is good.
  EXPECT_FALSE(SolvePeriods(Make(kArrears, 7, 1, 1000, 0, 5)).bisectionSteps);
  EXPECT_FALSE(SolveRate(Make(kArrears, 10, 0, 100, 200, 0)).bisectionSteps);
  EXPECT_TRUE(SolvePeriods(Make(kArrears, 0, 1, 1000, 0, 100)).bisectionSteps);
}

TEST(AnnualPercentageRate, CompoundsThePeriodicRate) {
  struct Case {
    double rate;
    double periods;
    double expected;
  };
  // The first row is (1.01^12 - 1) * 100 = 12.6825. No periods give 1.01^0 - 1 = 0, and half a
  // period takes the square root of 1.01.
  const Case cases[] = {
      {1, 12, 12.682503013196978},
      {1, 0, 0},
      {1, 0.5, 0.498756211208895},
      {-150, 12, -100},  // a negative base fails its power with 0
  };
  for (const Case& c : cases) {
    const Outcome outcome = AnnualPercentageRate(c.rate, c.periods);
    EXPECT_FALSE(outcome.failed) << c.rate << " " << c.periods;
    EXPECT_NEAR(outcome.value, c.expected, 1e-9) << c.rate << " " << c.periods;
  }
  // Under the root rule an exponent of -12 means a twelfth root, so a negative count has to be
  // reported as a failure and not as a small rate.
  EXPECT_TRUE(AnnualPercentageRate(1, -12).failed);
}

TEST(RootRulePower, NegativeExponentTakesTheRoot) {
  struct Case {
    double base;
    double exponent;
    double value;
    bool failed;
  };
  // The exponent -3 gives the cube root of 8, not 1/512. For the same reason 0 with exponent -2 is
  // 0 and no division by zero, while 0 with exponent 0 is 1.
  const Case cases[] = {
      {8, -3, 2, false}, {2, 3, 8, false}, {2, 0, 1, false}, {-8, 3, 0, true},
      {0, 2, 0, false},  {0, -2, 0, false}, {0, 0, 1, false},
  };
  for (const Case& c : cases) {
    const PowerResult result = RootRulePower(c.base, c.exponent);
    EXPECT_EQ(result.failed, c.failed) << c.base << "^" << c.exponent;
    EXPECT_NEAR(result.value, c.value, 1e-12) << c.base << "^" << c.exponent;
  }
}

}  // namespace
}  // namespace calculator::finance
