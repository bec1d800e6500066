#include "calculator/shell/accessible_names.h"

namespace calculator::shell {
namespace {

struct ControlName {
  int id;
  std::string_view name;
};

constexpr ControlName kControlNames[] = {
    // Keypad
    {37, "Percent"},
    {47, "Divide"},
    {42, "Multiply"},
    {45, "Minus"},
    {43, "Plus"},
    {61, "Equals"},
    {46, "Decimal point"},
    // Column left of the keypad
    {121, "Fixed or floating decimal places"},
    {95, "Change sign"},
    {69, "Clear entry"},
    {67, "Clear the calculation"},
    {77, "Memory clear"},
    {90, "Clear the financial registers"},
    {85, "Undo the last tally line"},
    // Function rows
    {310, "Exchange X and Y"},
    {94, "X to the power of Y"},
    {314, "Square"},
    {315, "Square root"},
    {65, "Payments in advance or in arrears"},
    {83, "Split a payment into principal and interest"},
    {311, "Exchange memory and Y"},
    {120, "Constant"},
    {84, "Annual percentage rate"},
    {66, "Balance after a number of payments"},
    {1500, "About Tabulon"},
    // Memory keys
    {300, "Memory in"},
    {301, "Memory recall"},
    {302, "Memory plus"},
    {303, "Memory minus"},
    // Financial keys
    {78, "Compute the number of periods"},
    {73, "Compute the interest rate"},
    {80, "Compute the present value"},
    {70, "Compute the future value"},
    {82, "Compute the payment"},
    {110, "Set the number of periods"},
    {105, "Set the interest rate"},
    {112, "Set the present value"},
    {102, "Set the future value"},
    {114, "Set the payment"},
    // Bottom row and the compact layout
    {202, "Copy the display to the clipboard"},
    {214, "Transfer the tally roll to the clipboard"},
    {203, "Paste from the clipboard"},
    {900, "Small window"},
    {1, "Full window"},
    {899, "Define macros"},
    {209, "Run a macro"},
    {200, "Print the tally roll"},
    {206, "Save and clear the tally roll"},
    {207, "Load a listing"},
    // Labels of the read-outs and the financial rows
    {420, "Memory"},
    {421, "Number of periods"},
    {422, "Interest rate per period"},
    {423, "Payment mode"},
    {424, "Constant"},
    {425, "Present value"},
    {426, "Future value"},
    {427, "Payment"},
};

}  // namespace

std::string_view ControlAccessibleName(int controlId) {
  for (const ControlName& entry : kControlNames)
    if (entry.id == controlId) return entry.name;
  return {};
}

std::string_view ReadoutRegisterName(int controlId) {
  // Each read-out sits beside its label: 401 to 408 beside 420 to 427.
  if (controlId < 401 || controlId > 408) return {};
  return ControlAccessibleName(controlId - 401 + 420);
}

std::string ReadoutAccessibleName(int controlId, std::string_view shownText) {
  std::string name(ReadoutRegisterName(controlId));
  if (name.empty()) return std::string(shownText);
  name += ": ";
  name += shownText;
  return name;
}

bool IsReadTallyLine(const TallyLine& line) {
  return !IsSingleRule(line.NumberText) && !IsDoubleRule(line.NumberText);
}

std::string TallyLineText(const TallyLine& line) {
  std::string text;
  for (char c : line.OperatorText)
    if (c != ' ') text += c;
  const std::string_view number = line.NumberText;
  const std::size_t first = number.find_first_not_of(' ');
  if (first != std::string_view::npos) {
    if (!text.empty()) text += ' ';
    text += number.substr(first, number.find_last_not_of(' ') - first + 1);
  }
  return text;
}

}  // namespace calculator::shell
