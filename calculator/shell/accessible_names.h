#pragma once

#include <string>
#include <string_view>

#include "calculator/tally/tally_roll.h"

// What screen readers call the calculator's controls. The captions are terse ("Sq.", "Tfr.");
// these names say what a control does. Controls whose caption says it already have none.
namespace calculator::shell {

// The name of a push button or label by control id; empty when the caption serves.
std::string_view ControlAccessibleName(int controlId);

// The register a read-out (401 to 408) shows, such as "Memory"; empty for other ids.
std::string_view ReadoutRegisterName(int controlId);

// A read-out as read aloud: "Memory: 12.5".
std::string ReadoutAccessibleName(int controlId, std::string_view shownText);

// A tally line as read aloud: the operator, then the number ("+ 30", "= 42"). The rules under
// figures are drawn for the eye; they are not read.
bool IsReadTallyLine(const TallyLine& line);
std::string TallyLineText(const TallyLine& line);

inline constexpr std::string_view kDisplayDescription = "Display";
inline constexpr std::string_view kTallyRollName = "Tally roll";
inline constexpr std::string_view kTallyScrollBarName = "Scroll the tally roll";

}  // namespace calculator::shell
