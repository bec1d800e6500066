#pragma once

#include <cstdint>
#include <ctime>

// Packed DOS dates and times: date = (year - 1980) * 512 + month * 32 + day,
// time = hour * 2048 + minute * 32 + seconds / 2.
namespace platform::dos {

struct DateTime {
  std::uint16_t date = 0;
  std::uint16_t time = 0;

  // Time in the low word, date in the high word.
  std::uint32_t Packed() const { return (std::uint32_t{date} << 16) | time; }
  static DateTime FromPacked(std::uint32_t packed) {
    return DateTime{static_cast<std::uint16_t>(packed >> 16), static_cast<std::uint16_t>(packed & 0xFFFF)};
  }
  bool operator==(const DateTime&) const = default;
};

struct CivilTime {
  int year = 1980;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  bool operator==(const CivilTime&) const = default;
};

std::uint16_t PackDate(int year, int month, int day);
std::uint16_t PackTime(int hour, int minute, int second);
// Unpacked seconds are the stored value times two.
CivilTime Unpack(DateTime stamp);

// Host time (seconds since the epoch) to local DOS time; years outside 1980..2107 are clamped.
DateTime FromHostTime(std::time_t t);
// Local DOS time to host time.
std::time_t ToHostTime(DateTime stamp);

}  // namespace platform::dos
