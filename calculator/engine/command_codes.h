/*
 * Fixes the numbers that tie buttons, accelerators and typed characters to the engine's behaviour.
 * The values matter, not just their being distinct: the engine cuts a command word to its low byte
 * when it types a key, and accelerators carry only codes below 256. The read-out numbers are
 * control ids that the engine passes to its host along with the text to show.
 */
#pragma once

#include <cstdint>

namespace calculator {

// The 16-bit code of a calculator key: the control id of its push button and
// the command of its accelerator. Codes below 256 double as the key character.
using CommandCode = std::uint16_t;

namespace cmd {
inline constexpr CommandCode kFull = 1;
inline constexpr CommandCode kBackspace = 8;
// Has no row in the control table, so it is dispatched as a typed key, and the engine turns it
// into '='.
inline constexpr CommandCode kEnter = 13;
// The keypad's buttons are the characters they type.
inline constexpr CommandCode kPercent = '%';
inline constexpr CommandCode kMultiply = '*';
inline constexpr CommandCode kPlus = '+';
inline constexpr CommandCode kMinus = '-';
inline constexpr CommandCode kDecimalPoint = '.';
inline constexpr CommandCode kDivide = '/';
inline constexpr CommandCode kDigit0 = '0';
inline constexpr CommandCode kDigit1 = '1';
inline constexpr CommandCode kDigit2 = '2';
inline constexpr CommandCode kDigit3 = '3';
inline constexpr CommandCode kDigit4 = '4';
inline constexpr CommandCode kDigit5 = '5';
inline constexpr CommandCode kDigit6 = '6';
inline constexpr CommandCode kDigit7 = '7';
inline constexpr CommandCode kDigit8 = '8';
inline constexpr CommandCode kDigit9 = '9';
inline constexpr CommandCode kEquals = '=';
inline constexpr CommandCode kPower = '^';
// Flips the sign of the display, whereas '-' is always the subtraction operator.
inline constexpr CommandCode kChangeSign = '_';
inline constexpr CommandCode kMode = 65;
inline constexpr CommandCode kBalance = 66;
// This is 'C', which the engine takes as a typed key, upper or lower case. It is the one typed key
// that still works while an error is shown.
inline constexpr CommandCode kClear = 67;
inline constexpr CommandCode kClearEntry = 69;
// Compute codes are capital letters and the matching set codes the small ones, 32 higher: 70 is
// 'F' and 102 is 'f'. Dispatch has to see the code before any change of case, or the two would
// merge.
inline constexpr CommandCode kComputeFutureValue = 70;
inline constexpr CommandCode kComputeInterestRate = 73;
inline constexpr CommandCode kMemoryClear = 77;
inline constexpr CommandCode kComputePeriods = 78;
inline constexpr CommandCode kComputePresentValue = 80;
inline constexpr CommandCode kComputePayment = 82;
inline constexpr CommandCode kSplit = 83;
// The code need not be the letter in the button's tip: this is 'T', while the tip names A.
inline constexpr CommandCode kApr = 84;
inline constexpr CommandCode kUndo = 85;
inline constexpr CommandCode kZap = 90;
inline constexpr CommandCode kSetFutureValue = 102;
inline constexpr CommandCode kSetInterestRate = 105;
inline constexpr CommandCode kSetPeriods = 110;
inline constexpr CommandCode kSetPresentValue = 112;
inline constexpr CommandCode kSetPayment = 114;
inline constexpr CommandCode kConstant = 120;
inline constexpr CommandCode kCalculationMode = 121;
inline constexpr CommandCode kPrint = 200;
inline constexpr CommandCode kSetPrinter = 201;
inline constexpr CommandCode kCopy = 202;
inline constexpr CommandCode kPaste = 203;
inline constexpr CommandCode kSetup = 204;
inline constexpr CommandCode kExit = 205;
inline constexpr CommandCode kClearAndSave = 206;
inline constexpr CommandCode kLoad = 207;
inline constexpr CommandCode kRunMacro = 209;
inline constexpr CommandCode kTransfer = 214;
// From 256 up a code no longer fits an accelerator, and its low byte is a different character: 300
// - 256 = 44, a comma.
inline constexpr CommandCode kMemoryIn = 300;
inline constexpr CommandCode kMemoryRecall = 301;
inline constexpr CommandCode kMemoryAdd = 302;
inline constexpr CommandCode kMemorySubtract = 303;
inline constexpr CommandCode kExchangeAccumulator = 310;
inline constexpr CommandCode kExchangeMemory = 311;
// A second power key: the engine types '^' for it whatever its command word.
inline constexpr CommandCode kPowerKey = 312;
inline constexpr CommandCode kSquare = 314;
inline constexpr CommandCode kSquareRoot = 315;
inline constexpr CommandCode kFullScrollBar = 410;
inline constexpr CommandCode kCompactScrollBar = 411;
inline constexpr CommandCode kMacro = 899;
inline constexpr CommandCode kSmall = 900;
inline constexpr CommandCode kAbout = 1500;
inline constexpr CommandCode kHelp = 1501;
}  // namespace cmd

// Read-outs of the full layout.
namespace readout {
// These ids run from 401 to 408, and each label below is its read-out plus 19, so a new read-out
// should keep both runs in step.
inline constexpr int kMemory = 401;
inline constexpr int kPeriods = 402;
inline constexpr int kInterestRate = 403;
inline constexpr int kPaymentTiming = 404;
inline constexpr int kConstant = 405;
inline constexpr int kPresentValue = 406;
inline constexpr int kFutureValue = 407;
inline constexpr int kPayment = 408;
}  // namespace readout

// The labels beside the read-outs, in the same order (420 beside 401).
namespace readout_label {
inline constexpr int kMemory = 420;
inline constexpr int kPeriods = 421;
inline constexpr int kInterestRate = 422;
inline constexpr int kPaymentTiming = 423;
inline constexpr int kConstant = 424;
inline constexpr int kPresentValue = 425;
inline constexpr int kFutureValue = 426;
inline constexpr int kPayment = 427;
}  // namespace readout_label

}  // namespace calculator
