#include "calculator/engine/financial_commands.h"

#include "calculator/engine/engine.h"

namespace calculator {

// TODO(finance): the register keys, Split, Bal. and APR are not built yet; they do nothing.
void SetFinancialRegister(Engine&, CommandCode) {}
void ComputeFinancialRegister(Engine&, CommandCode) {}
void SplitPaymentCommand(Engine&) {}
void LoanBalanceCommand(Engine&) {}
void AprCommand(Engine&) {}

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
  engine.AppendTallyLine("Z", s.ReadoutText, s.ReadoutNegative);
}

}  // namespace calculator
