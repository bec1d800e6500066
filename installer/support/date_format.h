#pragma once

#include <string>

// Dates and times in the forms of the user's [intl] settings, which the caller reads from WIN.INI
// (intl_settings.h) and hands in.
namespace installer {

// The defaults are the forms of a WIN.INI without an [intl] section.
struct IntlFormats {
  bool twentyFourHour = false;         // iTime=1
  bool hourWithTwoDigits = false;      // iTLZero=1
  std::string morning = "AM";          // s1159, shown after hours 0 to 11 on the 12-hour clock
  std::string afternoon = "PM";        // s2359
  char timeSeparator = ':';            // sTime
  std::string shortDate = "MM-dd-yy";  // sShortDate
};

std::string FormatTime(const IntlFormats& intl, int hour, int minute, int second, bool withSeconds);
// The short date picture: dd/d, MM/M, yyyy/yy replaced once each.
std::string FormatDate(const IntlFormats& intl, int year, int month, int day);

}  // namespace installer
