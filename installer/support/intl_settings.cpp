#include "installer/support/intl_settings.h"

#include <string>

#include "platform/profile/profile.h"

namespace installer {

IntlFormats ReadIntlFormats() {
  constexpr const char* kIntl = "INTL";
  IntlFormats intl;
  intl.twentyFourHour = platform::profile::GetProfileInt(kIntl, "iTime", 0) != 0;
  intl.hourWithTwoDigits = platform::profile::GetProfileInt(kIntl, "iTLZero", 0) != 0;
  intl.morning = platform::profile::GetProfileString(kIntl, "s1159", "AM", 5);
  intl.afternoon = platform::profile::GetProfileString(kIntl, "s2359", "PM", 5);
  const std::string separator = platform::profile::GetProfileString(kIntl, "sTime", ":", 2);
  intl.timeSeparator = separator.empty() ? ':' : separator[0];
  intl.shortDate = platform::profile::GetProfileString(kIntl, "sShortDate", "MM-dd-yy", 11);
  return intl;
}

}  // namespace installer
