#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "calculator/tally/tally_roll.h"

// The plain texts that Copy, Tfr. and Paste exchange with the clipboard.
namespace calculator {

inline constexpr std::string_view kClipboardBusyMessage = "Unable to open clipboard";
inline constexpr std::string_view kClipboardNoSpaceMessage = "Unable to allocate space on clipboard";

// The display as shown: "-" when negative, then the display text; no line end.
std::string DisplayCopyText(bool negative, std::string_view displayText);

// A rule line of the roll, left out of the transfer text.
bool IsTransferRuleLine(std::string_view numberText);

// One line per roll line that is not a rule line, oldest first: the operator
// text filled with blanks to 4 characters, the number text without trailing
// blanks, CR LF.
std::string TallyTransferText(const std::vector<TallyLine>& lines);

// Hands each character of pasted text to feed, up to a terminating null.
void ReplayPastedText(std::string_view text, const std::function<void(char)>& feed);

}  // namespace calculator
