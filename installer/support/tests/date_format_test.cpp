#include "installer/support/date_format.h"

#include <gtest/gtest.h>

#include "platform/dos/tests/dos_test_prefix.h"

namespace installer {
namespace {

TEST(FormatTime, Cases) {
  struct Case {
    const char* intl;
    int h, m, s;
    bool withSeconds;
    const char* out;
  } cases[] = {
      {"iTime=1\r\niTLZero=1\r\nsTime=:\r\n", 9, 5, 7, true, "09:05:07"},
      {"iTime=1\r\niTLZero=1\r\n", 9, 5, 7, false, "09:05"},
      {"iTime=1\r\n", 9, 5, 7, true, "9:05:07"},
      {"", 0, 30, 0, false, "12:30 AM"},
      {"", 12, 0, 0, false, "12:00 PM"},
      {"", 13, 15, 0, false, "1:15 PM"},
      {"", 13, 15, 9, true, "1:15:09 PM"},
      {"s1159=vorm\r\ns2359=nachmittag\r\nsTime=.\r\niTLZero=1\r\n", 23, 59, 0, false, "11.59 nach"},
      {"s1159=a\r\nsTime=-x\r\n", 11, 1, 2, true, "11-01-02 a"},
      {"iTime=1\r\n", 0, 0, 0, false, "0:00"},
  };
  for (const auto& c : cases) {
    dos::testing::TempPrefix p;
    p.Write("drive_c/WINDOWS/WIN.INI", std::string("[intl]\r\n") + c.intl);
    EXPECT_EQ(FormatTime(c.h, c.m, c.s, c.withSeconds), c.out) << c.intl;
  }
}

TEST(FormatDate, Cases) {
  struct Case {
    const char* picture;  // nullptr: no sShortDate key
    int y, m, d;
    const char* out;
  } cases[] = {
      {nullptr, 1993, 3, 3, "03-03-93"},
      {"dd.MM.yyyy", 1993, 3, 3, "03.03.1993"},
      {"M/d/yy", 1993, 3, 3, "3/3/93"},
      {"M/d/yy", 1993, 12, 25, "12/25/93"},
      {"dd.MM.yy", 2005, 1, 9, "09.01.05"},
      {"MM/yyyy", 1993, 3, 3, "03/1993"},
      {"yyyy-MM-dd", 2001, 10, 2, "2001-10-02"},
      {"d M y", 1999, 4, 5, "5 4 y"},
  };
  for (const auto& c : cases) {
    dos::testing::TempPrefix p;
    std::string ini = "[intl]\r\n";
    if (c.picture != nullptr) ini += std::string("sShortDate=") + c.picture + "\r\n";
    p.Write("drive_c/WINDOWS/WIN.INI", ini);
    EXPECT_EQ(FormatDate(c.y, c.m, c.d), c.out) << (c.picture ? c.picture : "default");
  }
}

}  // namespace
}  // namespace installer
