#include "platform/dos/dos_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace platform::dos {
namespace {

// Host times in the tests are UTC seconds; the local zone is UTC while this lives.
class UtcZone {
 public:
  UtcZone() {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  ~UtcZone() {
    if (saved_) {
      ::setenv("TZ", saved_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  UtcZone(const UtcZone&) = delete;
  UtcZone& operator=(const UtcZone&) = delete;

 private:
  std::optional<std::string> saved_;
};

// Values as a DOS directory entry stores them, worked out by hand.
TEST(DosTime, PackingMatchesTheDosLayout) {
  EXPECT_EQ(PackDate(1993, 3, 3), 0x1A63);
  EXPECT_EQ(PackTime(13, 15, 31), 0x69EF);  // odd seconds lose their last bit
  EXPECT_EQ(PackDate(1980, 1, 1), 0x0021);
  EXPECT_EQ(PackDate(2107, 12, 31), 0xFF9F);
  EXPECT_EQ(PackTime(23, 59, 58), 0xBF7D);

  const DateTime stamp{0x1A63, 0x69EF};
  EXPECT_EQ(stamp.Packed(), 0x1A6369EFu);  // the date in the high word
  EXPECT_EQ(DateTime::FromPacked(0x1A6369EFu), stamp);
  EXPECT_EQ(Unpack(stamp), (CivilTime{1993, 3, 3, 13, 15, 30}));
  EXPECT_EQ(Unpack(DateTime{0xFF9F, 0xBF7D}), (CivilTime{2107, 12, 31, 23, 59, 58}));
}

// The years a packed date can hold are 1980 to 2107; host times outside are clamped to the
// first or the last moment.
TEST(DosTime, HostTimesAreClampedToTheYearsADateCanHold) {
  const UtcZone utc;
  struct Case {
    const char* moment;
    std::time_t host;
    DateTime dos;
  };
  const Case cases[] = {
      {"epoch", 0, {0x0021, 0x0000}},
      {"last second of 1979", 315532799, {0x0021, 0x0000}},
      {"first second of 1980", 315532800, {0x0021, 0x0000}},
      {"1993-03-03 13:15:31", 731164531, {0x1A63, 0x69EF}},
      {"2107-06-15 10:20:30", 4337576430, {0xFECF, 0x528F}},
      {"last second of 2107", 4354819199, {0xFF9F, 0xBF7D}},
      {"first second of 2108", 4354819200, {0xFF9F, 0xBF7D}},
      {"2200-07-01", 7273756800, {0xFF9F, 0xBF7D}},
  };
  for (const Case& c : cases) EXPECT_EQ(FromHostTime(c.host), c.dos) << c.moment;
}

TEST(DosTime, HostTimeRoundTripsAtTwoSecondResolution) {
  const UtcZone utc;
  EXPECT_EQ(ToHostTime(DateTime{0x0021, 0x0000}), 315532800);
  EXPECT_EQ(ToHostTime(DateTime{0x30E9, 0xBF7D}), 1089417598);  // 2004-07-09 23:59:58
  EXPECT_EQ(ToHostTime(DateTime{0xFECF, 0x528F}), 4337576430);
  EXPECT_EQ(FromHostTime(1089417599), (DateTime{0x30E9, 0xBF7D}));
}

}  // namespace
}  // namespace platform::dos
