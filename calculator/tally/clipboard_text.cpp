/*
 * Turns the display and the roll's lines into plain text and hands pasted text on one character at
 * a time; the functions share no state and leave opening the clipboard to their caller.
 */
#include "calculator/tally/clipboard_text.h"

namespace calculator {

std::string DisplayCopyText(bool negative, std::string_view displayText) {
  std::string text = negative ? "-" : "";
  text += displayText;
  return text;
}

// Shorter marks than IsSingleRule and IsDoubleRule ask for, so "___" is left out here although the
// panel draws it as text.
bool IsTransferRuleLine(std::string_view numberText) {
  return numberText.find("___") != std::string_view::npos ||
         numberText.find("===") != std::string_view::npos;
}

std::string TallyTransferText(const std::vector<TallyLine>& lines) {
  std::string text;
  for (const TallyLine& line : lines) {
    if (IsTransferRuleLine(line.NumberText)) continue;
    std::string operatorText = line.OperatorText;
    if (operatorText.size() < 4) operatorText.resize(4, ' ');
    std::string_view number = line.NumberText;
    const std::size_t last = number.find_last_not_of(' ');
    // A number of blanks only becomes empty, but its line is still written. "+" with "12.50  "
    // gives "+   12.50".
    number = last == std::string_view::npos ? std::string_view() : number.substr(0, last + 1);
    text += operatorText;
    text += number;
    text += "\r\n";
  }
  return text;
}

void ReplayPastedText(std::string_view text, const std::function<void(char)>& feed) {
  for (char ch : text) {
    if (ch == '\0') break;
    feed(ch);
  }
}

}  // namespace calculator
