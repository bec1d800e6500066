#pragma once

#include "calculator/engine/command_codes.h"

namespace calculator {

class Engine;

// The financial register keys of the full layout, called by Engine::FeedCommand.

// "no", "i%", "pv", "fv", "pt" (110, 105, 112, 102, 114): store the display.
void SetFinancialRegister(Engine& engine, CommandCode code);
// "No", "Pv", "Fv", "Pt", "I%" (78, 80, 70, 82, 73): compute the register.
void ComputeFinancialRegister(Engine& engine, CommandCode code);
// "Mode" (65): payments in advance or in arrears.
void TogglePaymentTiming(Engine& engine);
// "Zap" (90): clear the five registers.
void ZapRegisters(Engine& engine);
// "Split" (83): principal and interest of payment k, k from the display.
void SplitPaymentCommand(Engine& engine);
// "Bal." (66): balance after k payments, k from the display.
void LoanBalanceCommand(Engine& engine);
// "APR" (84): effective rate over the number of periods in the display.
void AprCommand(Engine& engine);

}  // namespace calculator
