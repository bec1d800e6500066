#include "platform/dos/dos_time.h"

#include <gtest/gtest.h>

namespace dos {
namespace {

TEST(DosTime, PackingMatchesTheDosLayout) {
  EXPECT_EQ(PackDate(1993, 3, 3), (13 << 9) | (3 << 5) | 3);
  EXPECT_EQ(PackTime(13, 15, 31), (13 << 11) | (15 << 5) | 15);
  DateTime stamp{PackDate(1993, 3, 3), PackTime(13, 15, 30)};
  EXPECT_EQ(stamp.Packed(), (std::uint32_t{stamp.date} << 16) | stamp.time);
  EXPECT_EQ(DateTime::FromPacked(stamp.Packed()), stamp);
  EXPECT_EQ(Unpack(stamp), (CivilTime{1993, 3, 3, 13, 15, 30}));
}

TEST(DosTime, HostTimeRoundTripsAtTwoSecondResolution) {
  DateTime stamp{PackDate(2004, 7, 9), PackTime(23, 59, 58)};
  EXPECT_EQ(FromHostTime(ToHostTime(stamp)), stamp);
}

TEST(DosTime, TimesBefore1980AreClamped) {
  EXPECT_EQ(FromHostTime(0), (DateTime{PackDate(1980, 1, 1), 0}));
}

}  // namespace
}  // namespace dos
