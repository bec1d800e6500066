/*
 * Builds the texts read aloud for controls, read-outs and tally lines. Names come from the control
 * table, and a read-out borrows the name of the label beside it and adds the text it shows. An id
 * without a name gives an empty text, not an error.
 */
#include "calculator/shell/accessible_names.h"

#include "calculator/engine/control_table.h"

namespace calculator::shell {

std::string_view ControlAccessibleName(int controlId) {
  const ControlEntry* entry = FindControlEntry(controlId);
  return entry != nullptr ? entry->name : std::string_view{};
}

std::string_view ReadoutRegisterName(int controlId) {
  // Each read-out sits beside its label: 401 to 408 beside 420 to 427.
  if (controlId < readout::kMemory || controlId > readout::kPayment) return {};
  // The distance from the first read-out picks the label: 403 gives 403 - 401 + 420 = 422.
  return ControlAccessibleName(controlId - readout::kMemory + readout_label::kMemory);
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

// Blanks are dropped throughout the operator but only at the ends of the number, so " +" and "
// 30 " give "+ 30". If one part is blank, the other stands alone without a separating space.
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
