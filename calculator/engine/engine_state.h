#pragma once

#include <cstdint>
#include <string>

namespace calculator {

enum class EntryState : std::uint8_t { ResultShown = 0, Entering = 1, ErrorShown = 2 };

// Every register of the calculator, shared by both window layouts.
struct EngineState {
  std::string DisplayText = "0";  // digits and at most one point, no sign
  bool DisplayNegative = false;
  calculator::EntryState EntryState = calculator::EntryState::ResultShown;
  double Accumulator = 0.0;
  char PendingOperator = ' ';
  double WorkValue = 0.0;
  double MemoryRegister = 0.0;
  std::int16_t ConstantCode = 0;  // 0 none, 1 divide, 2 multiply, 3 subtract, 4 add
  char ConstantChar = '\0';
  double ConstantValue = 0.0;
  double Periods = 0.0;
  double InterestRate = 0.0;  // percent per period
  double PresentValue = 0.0;
  double FutureValue = 0.0;
  double Payment = 0.0;
  char PaymentTiming = 'A';  // 'A' in advance, 'B' in arrears
  std::int16_t IterationCount = 0;
  std::int16_t IterationLimit = 10000;
  std::int16_t DecimalMode = 1;  // 1 floating, 2 to 8 fixed decimal places
  std::string ReadoutText;
  bool ReadoutNegative = false;
};

inline constexpr std::size_t kDisplayCapacity = 13;
inline constexpr double kDisplayLimit = 9999999999999.0;

}  // namespace calculator
