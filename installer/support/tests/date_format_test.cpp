/*
 * Checks time and date formatting against tables of expected texts, then checks how the formats
 * are read from the [intl] section of WIN.INI. The formatting tests build their formats in memory
 * and need no emulated disk. The reading test gives each block its own TempPrefix, whose WIN.INI
 * must be written before ReadIntlFormats is called.
 */
#include "installer/support/date_format.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "installer/support/intl_settings.h"
#include "platform/dos/tests/dos_test_prefix.h"

namespace installer {
namespace {

IntlFormats TwentyFourHour(bool twoDigits) {
  IntlFormats intl;
  intl.twentyFourHour = true;
  intl.hourWithTwoDigits = twoDigits;
  return intl;
}

IntlFormats TwelveHour(std::string morning, std::string afternoon, char separator, bool twoDigits) {
  IntlFormats intl;
  intl.morning = std::move(morning);
  intl.afternoon = std::move(afternoon);
  intl.timeSeparator = separator;
  intl.hourWithTwoDigits = twoDigits;
  return intl;
}

TEST(FormatTime, Cases) {
  // A default IntlFormats is the 12-hour clock without a leading zero: hour 0 shows as 12 AM, 12
  // as 12 PM and 13 as 1 PM. In the 12-hour form the morning or afternoon text follows after a
  // space, with or without seconds.
  struct Case {
    IntlFormats intl;
    int h, m, s;
    bool withSeconds;
    const char* out;
  } cases[] = {
      {TwentyFourHour(true), 9, 5, 7, true, "09:05:07"},
      {TwentyFourHour(true), 9, 5, 7, false, "09:05"},
      {TwentyFourHour(false), 9, 5, 7, true, "9:05:07"},
      {IntlFormats{}, 0, 30, 0, false, "12:30 AM"},
      {IntlFormats{}, 12, 0, 0, false, "12:00 PM"},
      {IntlFormats{}, 13, 15, 0, false, "1:15 PM"},
      {IntlFormats{}, 13, 15, 9, true, "1:15:09 PM"},
      {TwelveHour("vorm", "nach", '.', true), 23, 59, 0, false, "11.59 nach"},
      {TwelveHour("a", "PM", '-', false), 11, 1, 2, true, "11-01-02 a"},
      {TwentyFourHour(false), 0, 0, 0, false, "0:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatTime(c.intl, c.h, c.m, c.s, c.withSeconds), c.out) << c.out;
  }
}

TEST(FormatDate, Cases) {
  // The picture sets order, separators and digits: "yy" keeps the last two digits, so 2005 gives
  // "05". A single "y" is no year field and comes out as the letter itself.
  struct Case {
    const char* picture;  // nullptr: the default
    int y, m, d;
    const char* out;
  } cases[] = {
      {nullptr, 1993, 3, 3, "03-03-93"},         {"dd.MM.yyyy", 1993, 3, 3, "03.03.1993"},
      {"M/d/yy", 1993, 3, 3, "3/3/93"},          {"M/d/yy", 1993, 12, 25, "12/25/93"},
      {"dd.MM.yy", 2005, 1, 9, "09.01.05"},      {"MM/yyyy", 1993, 3, 3, "03/1993"},
      {"yyyy-MM-dd", 2001, 10, 2, "2001-10-02"}, {"d M y", 1999, 4, 5, "5 4 y"},
  };
  for (const auto& c : cases) {
    IntlFormats intl;
    if (c.picture != nullptr) intl.shortDate = c.picture;
    EXPECT_EQ(FormatDate(intl, c.y, c.m, c.d), c.out) << (c.picture ? c.picture : "default");
  }
}

TEST(ReadIntlFormats, TakesWinIniValuesCutToTheirBuffers) {
  {
    platform::dos::testing::TempPrefix p;
    // An empty section leaves every field at its default.
    p.Write("drive_c/WINDOWS/WIN.INI", "[intl]\r\n");
    const IntlFormats intl = ReadIntlFormats();
    EXPECT_FALSE(intl.twentyFourHour);
    EXPECT_FALSE(intl.hourWithTwoDigits);
    EXPECT_EQ(intl.morning, "AM");
    EXPECT_EQ(intl.afternoon, "PM");
    EXPECT_EQ(intl.timeSeparator, ':');
    EXPECT_EQ(intl.shortDate, "MM-dd-yy");
  }
  {
    platform::dos::testing::TempPrefix p;
    // Values longer than their fields are cut, not refused: the morning and afternoon texts to 4
    // characters, the separator to its first, the date picture to 10, which drops " (long)".
    p.Write("drive_c/WINDOWS/WIN.INI",
            "[intl]\r\niTime=1\r\niTLZero=1\r\ns1159=vormittag\r\ns2359=nachmittag\r\nsTime=-x\r\n"
            "sShortDate=dd.MM.yyyy (long)\r\n");
    const IntlFormats intl = ReadIntlFormats();
    EXPECT_TRUE(intl.twentyFourHour);
    EXPECT_TRUE(intl.hourWithTwoDigits);
    EXPECT_EQ(intl.morning, "vorm");
    EXPECT_EQ(intl.afternoon, "nach");
    EXPECT_EQ(intl.timeSeparator, '-');
    EXPECT_EQ(intl.shortDate, "dd.MM.yyyy");
  }
  {
    platform::dos::testing::TempPrefix p;
    // A key that is present but empty still gives the colon, as a missing key does.
    p.Write("drive_c/WINDOWS/WIN.INI", "[intl]\r\nsTime=\r\n");
    EXPECT_EQ(ReadIntlFormats().timeSeparator, ':');
  }
}

}  // namespace
}  // namespace installer
