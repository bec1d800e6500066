/*
 * Carries out the financial keys on the engine's state: storing and computing registers, loan
 * balance and split, annual rate, payment timing and clearing. For the register keys, a command
 * code is looked up in a table that ties it to a state field, tally labels and a read-out.
 * Computations work on a copy of the registers and return a value with a failure flag, which the
 * handlers turn into display, read-out and tally output. The order of these calls matters, since a
 * tally line takes its number from what the display shows at that moment.
 */
#include "calculator/engine/financial_commands.h"

#include <cstdint>

#include "calculator/engine/engine.h"
#include "calculator/engine/finance/loan.h"
#include "calculator/engine/finance/time_value.h"

namespace calculator {
namespace {

// One financial register with its keys, tally labels and read-out.
struct RegisterKey {
  CommandCode setCode;
  CommandCode computeCode;
  // A pointer to member lets the two register handlers write whichever register the key names
  // through s.*key->field, without a switch.
  double EngineState::*field;
  const char* setLabel;
  const char* computeLabel;
  int readoutId;
};

constexpr RegisterKey kRegisterKeys[] = {
    {cmd::kSetPeriods, cmd::kComputePeriods, &EngineState::Periods, "n", "#N", readout::kPeriods},
    {cmd::kSetInterestRate, cmd::kComputeInterestRate, &EngineState::InterestRate, "i", "#I",
     readout::kInterestRate},
    {cmd::kSetPresentValue, cmd::kComputePresentValue, &EngineState::PresentValue, "p", "#P",
     readout::kPresentValue},
    {cmd::kSetFutureValue, cmd::kComputeFutureValue, &EngineState::FutureValue, "f", "#F",
     readout::kFutureValue},
    {cmd::kSetPayment, cmd::kComputePayment, &EngineState::Payment, "r", "#R",
     readout::kPayment},
};

// Set and compute codes share one lookup. The returned pointer stays valid, as the table has
// static storage; null means the code is no register key, and the handlers then do nothing.
const RegisterKey* FindKey(CommandCode code) {
  for (const RegisterKey& key : kRegisterKeys) {
    if (key.setCode == code || key.computeCode == code) return &key;
  }
  return nullptr;
}

finance::Registers RegistersOf(const EngineState& s) {
  finance::Registers registers;
  registers.periods = s.Periods;
  registers.interestRate = s.InterestRate;
  registers.presentValue = s.PresentValue;
  registers.futureValue = s.FutureValue;
  registers.payment = s.Payment;
  // Any character other than 'B' counts as payments in advance.
  registers.timing =
      s.PaymentTiming == 'B' ? finance::PaymentTiming::Arrears : finance::PaymentTiming::Advance;
  return registers;
}

finance::SearchLimits LimitsOf(const EngineState& s) {
  finance::SearchLimits limits;
  // The tolerances keep the defaults of SearchLimits; the state supplies just the iteration limit.
  limits.iterationLimit = s.IterationLimit;
  return limits;
}

finance::Outcome RunComputation(const EngineState& s, CommandCode code) {
  const finance::Registers registers = RegistersOf(s);
  switch (code) {
    case cmd::kComputePeriods: return finance::SolvePeriods(registers, LimitsOf(s));
    case cmd::kComputeInterestRate: return finance::SolveRate(registers, LimitsOf(s));
    case cmd::kComputePresentValue: return finance::ComputePresentValue(registers);
    case cmd::kComputeFutureValue: return finance::ComputeFutureValue(registers);
    // Callers must pass a compute code. A set code also gets through FindKey, would end up here
    // and have a payment stored in its register.
    default: return finance::ComputePayment(registers);
  }
}

// Shows a result and records it with its label.
void ShowAndRecord(Engine& engine, double value, const char* label) {
  engine.State().WorkValue = value;
  // The value must be on the display before the line is appended, or the label would be recorded
  // with the previous number.
  engine.ShowValue(value);
  engine.AppendDisplayLine(label);
}

}  // namespace

void SetFinancialRegister(Engine& engine, CommandCode code) {
  const RegisterKey* key = FindKey(code);
  if (key == nullptr) return;
  EngineState& s = engine.State();
  s.WorkValue = engine.ReadDisplay();
  // The line records the display as it stands, while the register gets the parsed number: over an
  // error the roll shows "n|Error" and n becomes 0.
  engine.AppendDisplayLine(key->setLabel);
  s.*key->field = s.WorkValue;
  engine.ShowReadout(key->readoutId, s.*key->field);
  s.EntryState = EntryState::ResultShown;
}

void ComputeFinancialRegister(Engine& engine, CommandCode code) {
  const RegisterKey* key = FindKey(code);
  if (key == nullptr) return;
  EngineState& s = engine.State();
  const finance::Outcome outcome = RunComputation(s, code);
  if (outcome.failed) engine.ShowError();
  // A closed form reports no steps, so the count of the last search stays in the state. With the
  // limit of 10000 the count is at most 10001, which fits 16 bits.
  if (outcome.bisectionSteps) {
    s.IterationCount = static_cast<std::int16_t>(*outcome.bisectionSteps);
  }
  // Assigned after a failure too, since the outcome then carries the value to hold: 0, or the
  // former register, such as an n of 4 that stays 4.
  s.*key->field = outcome.value;
  // The register is shown and recorded after a failure too: the roll then
  // holds the "Error" line followed by the labelled line with 0.
  s.WorkValue = s.*key->field;
  engine.ShowValue(s.WorkValue);
  engine.ShowReadout(key->readoutId, s.*key->field);
  engine.AppendDisplayLine(key->computeLabel);
  s.EntryState = EntryState::ResultShown;
}

void TogglePaymentTiming(Engine& engine) {
  EngineState& s = engine.State();
  s.PaymentTiming = s.PaymentTiming == 'B' ? 'A' : 'B';
  engine.Host().SetReadoutText(readout::kPaymentTiming,
                               s.PaymentTiming == 'A' ? "Advance" : "Arrears");
}

void ZapRegisters(Engine& engine) {
  EngineState& s = engine.State();
  s.Periods = 0;
  s.InterestRate = 0;
  s.PresentValue = 0;
  s.FutureValue = 0;
  s.Payment = 0;
  engine.ShowReadout(readout::kInterestRate, 0);
  engine.ShowReadout(readout::kPeriods, 0);
  engine.ShowReadout(readout::kPresentValue, 0);
  engine.ShowReadout(readout::kFutureValue, 0);
  engine.ShowReadout(readout::kPayment, 0);
  // Takes the read-out text and not the display, so it has to follow the ShowReadout calls: with
  // -7 on the display the roll still gets "Z|0".
  engine.AppendTallyLine("Z", s.ReadoutText, s.ReadoutNegative);
}

void SplitPaymentCommand(Engine& engine) {
  EngineState& s = engine.State();
  s.WorkValue = engine.ReadDisplay();
  const finance::SplitResult split = finance::SplitPayment(RegistersOf(s), s.WorkValue);
  if (split.failed) {
    engine.ShowError();
  } else {
    ShowAndRecord(engine, split.principal, "Pr");
    // The interest comes last and so stays on the display and in WorkValue, where the next key
    // finds it.
    ShowAndRecord(engine, split.interest, "I");
  }
  s.EntryState = EntryState::ResultShown;
}

void LoanBalanceCommand(Engine& engine) {
  EngineState& s = engine.State();
  s.WorkValue = engine.ReadDisplay();
  const finance::BalanceResult balance = finance::LoanBalance(RegistersOf(s), s.WorkValue);
  if (balance.failed) {
    engine.ShowError();
  } else {
    ShowAndRecord(engine, balance.balance, "Pr");
    ShowAndRecord(engine, balance.interest, "I");
  }
  s.EntryState = EntryState::ResultShown;
}

void AprCommand(Engine& engine) {
  EngineState& s = engine.State();
  s.WorkValue = engine.ReadDisplay();
  const finance::Outcome apr = finance::AnnualPercentageRate(s.InterestRate, s.WorkValue);
  if (apr.failed) {
    engine.ShowError();
    // Leaves before the count is recorded, so a failure adds no "N" line and the display keeps
    // showing the error.
    return;
  }
  // The display still holds the count here; it must be recorded before the result replaces it.
  engine.AppendDisplayLine("N");
  ShowAndRecord(engine, apr.value, "#T");
}

}  // namespace calculator
