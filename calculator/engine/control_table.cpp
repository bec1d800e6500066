/*
 * Holds one constant row per control and answers questions about it by searching for the id. For
 * each command the engine asks DispatchOf, which picks the column of the active layout and decides
 * between an engine command, a call to the host and a typed key. A control without a row counts as
 * a typed key and not as a dialog command. The table is built at compile time and never changes,
 * so the views and pointers handed out stay valid for the whole run.
 */
#include "calculator/engine/control_table.h"

namespace calculator {
namespace {

// A row marked this way needs a case in Engine::RunEngineCommand. Without one the switch answers
// false and the engine types the command's low byte as a key instead.
constexpr Dispatch kEngine = Dispatch::Engine;
// The engine counts such a command as handled as soon as the host has been called, so no character
// is typed in addition.
constexpr Dispatch kShell = Dispatch::Shell;

// Designated initializers must follow the order of the fields in ControlEntry: id, name, tip,
// full, compact, dialogCommand. A column left out means Key, which is a real choice and not a
// blank: kZap names only the full layout, so in the compact one its code 90 is typed as 'Z', which
// the keyboard road ignores. A code above 255 left at Key is typed by the low byte of its command
// word, and that can be a live key: 301 - 256 = 45 is '-'. Set the column for each layout that
// shows such a button.
constexpr ControlEntry kControls[] = {
    // Keypad: the digits and operators are typed keys, and their captions say what they are.
    {.id = cmd::kDigit0},
    {.id = cmd::kDigit1},
    {.id = cmd::kDigit2},
    {.id = cmd::kDigit3},
    {.id = cmd::kDigit4},
    {.id = cmd::kDigit5},
    {.id = cmd::kDigit6},
    {.id = cmd::kDigit7},
    {.id = cmd::kDigit8},
    {.id = cmd::kDigit9},
    {.id = cmd::kPercent, .name = "Percent"},
    {.id = cmd::kDivide, .name = "Divide"},
    {.id = cmd::kMultiply, .name = "Multiply"},
    {.id = cmd::kDecimalPoint, .name = "Decimal point"},
    {.id = cmd::kEquals, .name = "Equals"},
    {.id = cmd::kPlus, .name = "Plus"},
    {.id = cmd::kMinus, .name = "Minus"},

    // Column left of the keypad
    {.id = cmd::kCalculationMode,
     .name = "Fixed or floating decimal places",
     .tip = "Fix: floating or fixed decimal places (D)",
     .full = kShell,
     .compact = kShell,
     .dialogCommand = true},
    {.id = cmd::kChangeSign, .name = "Change sign", .tip = "Change sign (_)"},
    {.id = cmd::kClearEntry,
     .name = "Clear entry",
     .tip = "Clear entry: clear the display (E)",
     .full = kEngine,
     .compact = kEngine},
    {.id = cmd::kClear, .name = "Clear the calculation", .tip = "Clear the calculation (C)"},
    {.id = cmd::kMemoryClear, .name = "Memory clear", .tip = "Memory clear (M)", .full = kEngine},
    {.id = cmd::kZap,
     .name = "Clear the financial registers",
     .tip = "Zap: clear the financial registers (Z)",
     .full = kEngine},
    {.id = cmd::kUndo,
     .name = "Undo the last tally line",
     .tip = "Undo: remove the last tally line (U)",
     .full = kEngine,
     .compact = kEngine},

    // Function rows
    {.id = cmd::kExchangeAccumulator,
     .name = "Exchange X and Y",
     .tip = "Exchange the display and the running total",
     .full = kEngine},
    {.id = cmd::kPower, .name = "X to the power of Y", .tip = "Power: X to the power of Y (^)"},
    {.id = cmd::kSquare, .name = "Square", .tip = "Square", .full = kEngine},
    {.id = cmd::kSquareRoot, .name = "Square root", .tip = "Square root", .full = kEngine},
    {.id = cmd::kMode,
     .name = "Payments in advance or in arrears",
     .tip = "Mode: payments in advance or in arrears",
     .full = kEngine},
    {.id = cmd::kSplit,
     .name = "Split a payment into principal and interest",
     .tip = "Split payment number k (in the display) into principal and interest (S)",
     .full = kEngine},
    {.id = cmd::kExchangeMemory,
     .name = "Exchange memory and Y",
     .tip = "Exchange the display and memory",
     .full = kEngine},
    {.id = cmd::kConstant,
     .name = "Constant",
     .tip = "Constant: repeat this operation and number at each = (K)",
     .full = kEngine},
    {.id = cmd::kApr, .name = "Annual percentage rate", .tip = "Annual percentage rate (A)", .full = kEngine},
    {.id = cmd::kBalance,
     .name = "Balance after a number of payments",
     .tip = "Balance: principal owed after the number of payments in the display (B)",
     .full = kEngine},
    {.id = cmd::kAbout, .name = "About Tabulon", .dialogCommand = true},
    {.id = cmd::kHelp, .tip = "Help (F1)", .dialogCommand = true},

    // Memory keys
    {.id = cmd::kMemoryIn,
     .name = "Memory in",
     .tip = "Memory in: total, then store the total in memory",
     .full = kEngine},
    {.id = cmd::kMemoryRecall, .name = "Memory recall", .tip = "Memory recall", .full = kEngine},
    {.id = cmd::kMemoryAdd,
     .name = "Memory plus",
     .tip = "Memory plus: total, then add the total to memory",
     .full = kEngine},
    {.id = cmd::kMemorySubtract,
     .name = "Memory minus",
     .tip = "Memory minus: total, then subtract the total from memory",
     .full = kEngine},

    // Financial keys: compute row, then set row
    {.id = cmd::kComputePeriods,
     .name = "Compute the number of periods",
     .tip = "Compute the number of periods (N)",
     .full = kEngine},
    {.id = cmd::kComputeInterestRate,
     .name = "Compute the interest rate",
     .tip = "Compute the interest rate per period (I)",
     .full = kEngine},
    {.id = cmd::kComputePresentValue,
     .name = "Compute the present value",
     .tip = "Compute the present value (P)",
     .full = kEngine},
    {.id = cmd::kComputeFutureValue,
     .name = "Compute the future value",
     .tip = "Compute the future value (F)",
     .full = kEngine},
    {.id = cmd::kComputePayment,
     .name = "Compute the payment",
     .tip = "Compute the payment per period (R)",
     .full = kEngine},
    {.id = cmd::kSetPeriods,
     .name = "Set the number of periods",
     .tip = "Set the number of periods from the display (n)",
     .full = kEngine},
    {.id = cmd::kSetInterestRate,
     .name = "Set the interest rate",
     .tip = "Set the interest rate per period from the display (i)",
     .full = kEngine},
    {.id = cmd::kSetPresentValue,
     .name = "Set the present value",
     .tip = "Set the present value from the display (p)",
     .full = kEngine},
    {.id = cmd::kSetFutureValue,
     .name = "Set the future value",
     .tip = "Set the future value from the display (f)",
     .full = kEngine},
    {.id = cmd::kSetPayment,
     .name = "Set the payment",
     .tip = "Set the payment per period from the display (r)",
     .full = kEngine},

    // Labels of the read-outs
    {.id = readout_label::kMemory, .name = "Memory"},
    {.id = readout_label::kPeriods, .name = "Number of periods"},
    {.id = readout_label::kInterestRate, .name = "Interest rate per period"},
    {.id = readout_label::kPaymentTiming, .name = "Payment mode"},
    {.id = readout_label::kConstant, .name = "Constant"},
    {.id = readout_label::kPresentValue, .name = "Present value"},
    {.id = readout_label::kFutureValue, .name = "Future value"},
    {.id = readout_label::kPayment, .name = "Payment"},

    // Bottom row
    {.id = cmd::kSetPrinter, .full = kShell, .dialogCommand = true},
    {.id = cmd::kSetup, .full = kShell, .dialogCommand = true},
    {.id = cmd::kCopy,
     .name = "Copy the display to the clipboard",
     .tip = "Copy the display to the clipboard (Ctrl+C)",
     .full = kShell,
     .compact = kShell,
     .dialogCommand = true},
    {.id = cmd::kTransfer,
     .name = "Transfer the tally roll to the clipboard",
     .tip = "Transfer the whole tally roll to the clipboard",
     .full = kShell,
     .compact = kShell,
     .dialogCommand = true},
    {.id = cmd::kPaste,
     .name = "Paste from the clipboard",
     .tip = "Paste numbers and operators from the clipboard (Ctrl+V)",
     .full = kShell,
     .compact = kShell,
     .dialogCommand = true},
    // The compact window ends the program through its own button handler.
    {.id = cmd::kExit, .full = kShell},
    // The windows switch layouts themselves; the engine never sees these.
    {.id = cmd::kSmall, .name = "Small window", .tip = "Switch to the small window"},
    {.id = cmd::kMacro, .name = "Define macros", .tip = "Define the macros", .dialogCommand = true},
    {.id = cmd::kRunMacro,
     .name = "Run a macro",
     .tip = "Run a macro",
     .full = kShell,
     .compact = kShell,
     .dialogCommand = true},
    {.id = cmd::kPrint,
     .name = "Print the tally roll",
     .tip = "Print the tally roll (Ctrl+P)",
     .full = kShell,
     .compact = kShell,
     .dialogCommand = true},
    {.id = cmd::kClearAndSave,
     .name = "Save and clear the tally roll",
     .tip = "Save the tally roll as a listing and clear it (T)",
     .full = kShell,
     .compact = kShell,
     .dialogCommand = true},
    {.id = cmd::kLoad,
     .name = "Load a listing",
     .tip = "Load a saved listing (L)",
     .full = kShell,
     .dialogCommand = true},

    // The compact layout's own
    {.id = cmd::kFull, .name = "Full window", .tip = "Switch to the full window"},
};

}  // namespace

// Gives a view of the rows themselves, not a copy. Callers that walk it also meet the read-out
// labels, which have a name but no command, and rows whose name or tip is empty.
std::span<const ControlEntry> ControlTable() { return kControls; }

// Takes an int, so that any control id can be asked for. The 16-bit row id is widened for the
// comparison, so a negative or larger number finds nothing instead of wrapping onto a row.
const ControlEntry* FindControlEntry(int controlId) {
  // A plain search from the top: if two rows had the same id, the first would win and the second
  // would never be read. Ids must therefore stay unique across commands and read-out labels.
  for (const ControlEntry& entry : kControls)
    if (entry.id == controlId) return &entry;
  return nullptr;
}

// Enter, code 13, has no row, so it comes out as Key and reaches the keyboard road, where it
// becomes '='. The same happens to code 0, which the engine uses for its second power key.
Dispatch DispatchOf(CommandCode code, Layout layout) {
  const ControlEntry* entry = FindControlEntry(code);
  if (entry == nullptr) return Dispatch::Key;
  // The two columns are independent: kLoad goes to the shell in the full layout but is Key in the
  // compact one.
  return layout == Layout::Full ? entry->full : entry->compact;
}

// Independent of the dispatch columns. kMacro, kAbout and kHelp are dialog commands although both
// their columns say Key, and kExit goes to the shell in the full layout without being a dialog
// command. Neither property can be worked out from the other.
bool IsDialogCommand(CommandCode code) {
  const ControlEntry* entry = FindControlEntry(code);
  // The null test has to come first, since a code without a row is a valid question and answers
  // false.
  return entry != nullptr && entry->dialogCommand;
}

}  // namespace calculator
