/*
 * Builds time and date text by editing a picture string. FormatTime cuts a printf-like picture
 * down to the user's settings and has FormatText fill it; FormatDate replaces letter tokens with
 * digits. Neither checks that its numbers are in range, and neither keeps state between calls.
 */
#include "installer/support/date_format.h"

#include <cstdio>

#include "installer/support/messages.h"
#include "installer/support/path_ops.h"

namespace installer {

namespace {

std::string TwoDigits(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

}  // namespace

std::string FormatTime(const IntlFormats& intl, int hour, int minute, int second,
                       bool withSeconds) {
  std::string picture = "%02d%c%02d%c%02d";
  std::string ampm;
  if (!intl.twentyFourHour) {
    picture += " %s";
    // The text is chosen before the hour is changed: 0 becomes 12 with the morning text, 12 stays
    // 12 and 13 becomes 1 with the afternoon text.
    ampm = hour < 12 ? intl.morning : intl.afternoon;
    if (hour > 12) hour -= 12;
    if (hour == 0) hour = 12;
  }
  // Leaves "%02d%c%02d", the last d coming from the seconds field. This cut comes before the
  // hour's, which would shift index 9.
  if (!withSeconds) DeleteChars(picture, 9, 6);
  if (!intl.hourWithTwoDigits) DeleteChars(picture, 1, 2);
  const char separator = intl.timeSeparator;
  if (withSeconds) return FormatText(picture, {hour, separator, minute, separator, second, ampm});
  return FormatText(picture, {hour, separator, minute, ampm});
}

std::string FormatDate(const IntlFormats& intl, int year, int month, int day) {
  std::string picture = intl.shortDate;
  auto replaceToken = [&picture](const char* twoLetter, const char* oneLetter, int value) {
    if (picture.find(twoLetter) != std::string::npos) {
      ReplaceFirst(picture, twoLetter, TwoDigits(value));
    } else {
      ReplaceFirst(picture, oneLetter, std::to_string(value));
    }
  };
  // The two-letter form is tried first, since "d" would also match half of "dd".
  replaceToken("dd", "d", day);
  replaceToken("MM", "M", month);
  if (picture.find("yyyy") != std::string::npos) {
    ReplaceFirst(picture, "yyyy", std::to_string(year));
  } else {
    // Adding 100 keeps the remainder from going negative: 1994 gives 94, -1 gives 99.
    ReplaceFirst(picture, "yy", TwoDigits(((year % 100) + 100) % 100));
  }
  return picture;
}

}  // namespace installer
