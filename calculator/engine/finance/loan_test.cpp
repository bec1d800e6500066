/*
 * Checks the rounding of payment counts, then the loan walk both directly and through the balance
 * and split operations. Most cases start from one small loan whose first periods can be worked out
 * by hand, and change a single register, the timing or the count. The remaining cases push the
 * walk far past its term, into overflow, and up to the limits of its preconditions.
 */
#include "calculator/engine/finance/loan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace calculator::finance {
namespace {

// At 1 percent the first interest on 1000 is 10, well below the payment of 100, so the balance
// falls from the first period on.
Registers Loan(PaymentTiming timing) {
  Registers registers;
  registers.periods = 12;
  registers.interestRate = 1;
  registers.presentValue = 1000;
  registers.payment = 100;
  registers.timing = timing;
  return registers;
}

TEST(PaymentCount, RoundsHalfwayToEvenWithinSixteenBits) {
  struct Case {
    double value;
    std::optional<int> count;
  };
  // The halves come in even and odd pairs and in both signs, because plain rounding up or away
  // from zero would pass some of them. The values around 32767 and -32768 pin the range test to
  // the rounded number.
  const Case cases[] = {
      {2.5, 2},           {3.5, 4},           {2.4999, 2},      {2.5001, 3},
      {-2.5, -2},         {-3.5, -4},         {0.5, 0},         {-0.4, 0},
      {32767, 32767},     {32767.4, 32767},   {32767.5, std::nullopt},
      {-32768.5, -32768}, {-32769, std::nullopt}, {1e6, std::nullopt},
      {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
      {std::numeric_limits<double>::infinity(), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PaymentCount(c.value), c.count) << c.value;
  }
}

TEST(LoanWalk, BalanceAndSplitInBothTimings) {
  struct Case {
    PaymentTiming timing;
    double count;
    double balance;
    double interestSum;
    double principalPart;
    double interestPart;
  };
  // Second period in arrears: 910 earns 9.1 and becomes 819.1, with 10 + 9.1 = 19.1 interest in
  // all. In advance: 909 - 100 = 809 earns 8.09 and becomes 817.09. The count 2.5 must give the
  // same row as 2.
  const Case cases[] = {
      {PaymentTiming::Arrears, 2, 819.1, 19.1, 90.9, 9.1},
      {PaymentTiming::Arrears, 2.5, 819.1, 19.1, 90.9, 9.1},
      {PaymentTiming::Arrears, 1, 910, 10, 90, 10},
      {PaymentTiming::Advance, 1, 909, 9, 91, 9},
      {PaymentTiming::Advance, 2, 817.09, 17.09, 91.91, 8.09},
      // No period walked: nothing owed beyond Pv, no interest part.
      {PaymentTiming::Arrears, 0.4, 1000, 0, 100, 0},
      {PaymentTiming::Advance, -5, 1000, 0, 100, 0},
  };
  for (const Case& c : cases) {
    const Registers registers = Loan(c.timing);
    const BalanceResult balance = LoanBalance(registers, c.count);
    // A failed result carries zeros, so the test stops here rather than compare them.
    ASSERT_FALSE(balance.failed) << c.count;
    EXPECT_NEAR(balance.balance, c.balance, 1e-9) << c.count;
    EXPECT_NEAR(balance.interest, c.interestSum, 1e-9) << c.count;
    const SplitResult split = SplitPayment(registers, c.count);
    ASSERT_FALSE(split.failed) << c.count;
    EXPECT_NEAR(split.principal, c.principalPart, 1e-9) << c.count;
    EXPECT_NEAR(split.interest, c.interestPart, 1e-9) << c.count;
  }
}

TEST(LoanWalk, BalanceRunsPastTheTermWithoutComparingWithN) {
  const Registers registers = Loan(PaymentTiming::Arrears);
  const BalanceResult balance = LoanBalance(registers, 32767);
  ASSERT_FALSE(balance.failed);
  // The balance drops below zero in the 11th period, and from then on interest makes the negative
  // amount grow.
  EXPECT_LT(balance.balance, -1e6);
}

TEST(LoanWalk, OverflowingBalanceStaysInfinite) {
  for (PaymentTiming timing : {PaymentTiming::Arrears, PaymentTiming::Advance}) {
    Registers registers = Loan(timing);
    // Each period multiplies the balance by about 51, so it overflows within a few hundred periods
    // and the walk takes its early exit.
    registers.interestRate = 5000;
    const LoanWalk walk = WalkLoan(registers, 32767);
    EXPECT_EQ(walk.balance, std::numeric_limits<double>::infinity());
    EXPECT_EQ(walk.interestSum, std::numeric_limits<double>::infinity());
    EXPECT_EQ(walk.lastInterest, std::numeric_limits<double>::infinity());
    // A negative Pv grows the other way, so the overflow must keep its sign.
    registers.presentValue = -1000;
    EXPECT_EQ(WalkLoan(registers, 32767).balance, -std::numeric_limits<double>::infinity());
  }
}

TEST(LoanWalk, MissingRegistersAndHugeCountsFail) {
  struct Case {
    const char* what;
    Registers registers;
    double count;
  };
  Registers no_payment = Loan(PaymentTiming::Arrears);
  no_payment.payment = 0;
  Registers no_periods = Loan(PaymentTiming::Arrears);
  no_periods.periods = 0;
  Registers tiny_rate = Loan(PaymentTiming::Arrears);
  tiny_rate.interestRate = 0.0009;
  Registers no_loan = Loan(PaymentTiming::Arrears);
  no_loan.presentValue = 0;
  // Each row breaks one condition and leaves the others valid, so no other check can hide a
  // missing one. The last two have complete registers and fail on the count alone.
  const Case cases[] = {
      {"Pmt 0", no_payment, 2},
      {"n 0", no_periods, 2},
      {"i below the minimum", tiny_rate, 2},
      {"Pv 0", no_loan, 2},
      {"k beyond 16 bits", Loan(PaymentTiming::Arrears), 40000},
      {"k below 16 bits", Loan(PaymentTiming::Arrears), -40000},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(LoanBalance(c.registers, c.count).failed) << c.what;
    EXPECT_TRUE(SplitPayment(c.registers, c.count).failed) << c.what;
  }
}

TEST(LoanWalk, MinimumRateIsAccepted) {
  Registers registers = Loan(PaymentTiming::Arrears);
  // The minimum itself counts as a rate; 0.0009 in the test above does not.
  registers.interestRate = 0.001;
  EXPECT_FALSE(LoanBalance(registers, 1).failed);
}

}  // namespace
}  // namespace calculator::finance
