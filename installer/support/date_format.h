#pragma once

#include <string>

// Dates and times in the form of the user's [intl] settings in WIN.INI, read on every call.
namespace installer {

// iTime (0: 12-hour clock with s1159/s2359), iTLZero (hours with two digits), sTime (separator).
std::string FormatTime(int hour, int minute, int second, bool withSeconds);
// sShortDate picture (default "MM-dd-yy"): dd/d, MM/M, yyyy/yy replaced once each.
std::string FormatDate(int year, int month, int day);

}  // namespace installer
