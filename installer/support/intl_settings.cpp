/*
 * Gathers the time and date formats of WIN.INI into one IntlFormats, with a default for each key;
 * a number other than 0 switches its flag on.
 */
#include "installer/support/intl_settings.h"

#include <string>

#include "installer/support/dos_file.h"
#include "platform/profile/profile.h"

namespace installer {

IntlFormats ReadIntlFormats(const platform::dos::Machine& machine) {
  constexpr const char* kIntl = "INTL";
  constexpr const char* kWinIni = "WIN.INI";
  // The size counts the closing zero, so 5 leaves 4 characters.
  auto text = [&](const char* key, const char* fallback, std::size_t size) {
    return platform::profile::GetPrivateProfileString(machine, kIntl, key, fallback, kWinIni, size);
  };
  IntlFormats intl;
  intl.twentyFourHour = platform::profile::GetPrivateProfileInt(machine, kIntl, "iTime", 0, kWinIni) != 0;
  intl.hourWithTwoDigits = platform::profile::GetPrivateProfileInt(machine, kIntl, "iTLZero", 0, kWinIni) != 0;
  intl.morning = text("s1159", "AM", 5);
  intl.afternoon = text("s2359", "PM", 5);
  const std::string separator = text("sTime", ":", 2);
  // A key can be present but empty; without this test the separator would become a zero character.
  intl.timeSeparator = separator.empty() ? ':' : separator[0];
  intl.shortDate = text("sShortDate", "MM-dd-yy", 11);
  return intl;
}

IntlFormats ReadIntlFormats() { return ReadIntlFormats(PublishedMachine()); }

}  // namespace installer
