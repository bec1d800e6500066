#include "installer/support/date_format.h"

#include <cstdio>
#include <vector>

#include "installer/support/messages.h"
#include "installer/support/path_ops.h"
#include "platform/profile/profile.h"

namespace installer {

namespace {

constexpr const char* kIntl = "INTL";

std::string TwoDigits(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

}  // namespace

std::string FormatTime(int hour, int minute, int second, bool withSeconds) {
  bool twentyFour = profile::GetProfileInt(kIntl, "iTime", 0) != 0;
  std::string picture = "%02d%c%02d%c%02d";
  std::string ampm;
  if (!twentyFour) {
    picture += " %s";
    ampm = hour < 12 ? profile::GetProfileString(kIntl, "s1159", "AM", 5)
                     : profile::GetProfileString(kIntl, "s2359", "PM", 5);
    if (hour > 12) hour -= 12;
    if (hour == 0) hour = 12;
  }
  if (!withSeconds) DeleteChars(picture, 9, 6);
  if (profile::GetProfileInt(kIntl, "iTLZero", 0) == 0) DeleteChars(picture, 1, 2);
  std::string separatorText = profile::GetProfileString(kIntl, "sTime", ":", 2);
  char separator = separatorText.empty() ? ':' : separatorText[0];
  if (withSeconds) return FormatText(picture, {hour, separator, minute, separator, second, ampm});
  return FormatText(picture, {hour, separator, minute, ampm});
}

std::string FormatDate(int year, int month, int day) {
  std::string picture = profile::GetProfileString(kIntl, "sShortDate", "MM-dd-yy", 11);
  auto replaceToken = [&picture](const char* twoLetter, const char* oneLetter, int value) {
    if (picture.find(twoLetter) != std::string::npos) {
      ReplaceFirst(picture, twoLetter, TwoDigits(value));
    } else {
      ReplaceFirst(picture, oneLetter, std::to_string(value));
    }
  };
  replaceToken("dd", "d", day);
  replaceToken("MM", "M", month);
  if (picture.find("yyyy") != std::string::npos) {
    ReplaceFirst(picture, "yyyy", std::to_string(year));
  } else {
    ReplaceFirst(picture, "yy", TwoDigits(((year % 100) + 100) % 100));
  }
  return picture;
}

}  // namespace installer
