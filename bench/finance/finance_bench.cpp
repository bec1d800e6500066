#include <benchmark/benchmark.h>

#include "calculator/engine/finance/loan.h"
#include "calculator/engine/finance/time_value.h"

namespace {

using calculator::finance::LoanBalance;
using calculator::finance::Outcome;
using calculator::finance::PaymentTiming;
using calculator::finance::Registers;
using calculator::finance::SearchLimits;
using calculator::finance::SolveRate;

// A 30-year monthly loan with a remaining balance: the rate search walks all
// 360 payments for every rate it tries.
Registers RemainingBalanceLoan() {
  Registers loan;
  loan.periods = 360;
  loan.presentValue = 100000;
  loan.payment = 500;
  loan.timing = PaymentTiming::Arrears;
  Registers at_rate = loan;
  at_rate.interestRate = 0.4;
  loan.futureValue = LoanBalance(at_rate, loan.periods).balance;
  return loan;
}

void RunRateSearch(benchmark::State& state, const SearchLimits& limits) {
  const Registers loan = RemainingBalanceLoan();
  int steps = 0;
  for (auto _ : state) {
    const Outcome outcome = SolveRate(loan, limits);
    benchmark::DoNotOptimize(outcome.value);
    steps = outcome.bisectionSteps.value_or(0);
  }
  state.counters["bisection_steps"] = steps;
}

// The slowest case: every one of the 10001 bisection steps is taken.
void BM_SolveRateBalance360FullBisection(benchmark::State& state) {
  SearchLimits exhaustive;
  exhaustive.bracketTolerance = 0;
  exhaustive.targetTolerance = 0;
  RunRateSearch(state, exhaustive);
}
BENCHMARK(BM_SolveRateBalance360FullBisection)->Unit(benchmark::kMillisecond);

void BM_SolveRateBalance360(benchmark::State& state) { RunRateSearch(state, SearchLimits{}); }
BENCHMARK(BM_SolveRateBalance360)->Unit(benchmark::kMicrosecond);

// The longest failing search: a negative loan whose balance never rises to
// Fv, walked over the most payments a count can give, for every rate step.
void BM_SolveRateBalanceNeverCrossing(benchmark::State& state) {
  Registers loan;
  loan.periods = 32767;
  loan.presentValue = -1000;
  loan.payment = 100;
  loan.futureValue = 1;
  loan.timing = PaymentTiming::Arrears;
  for (auto _ : state) {
    const Outcome outcome = SolveRate(loan);
    benchmark::DoNotOptimize(outcome.value);
  }
}
BENCHMARK(BM_SolveRateBalanceNeverCrossing)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
