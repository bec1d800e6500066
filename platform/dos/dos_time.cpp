#include "platform/dos/dos_time.h"

namespace platform::dos {

std::uint16_t PackDate(int year, int month, int day) {
  return static_cast<std::uint16_t>(((year - 1980) << 9) | ((month & 0x0F) << 5) | (day & 0x1F));
}

std::uint16_t PackTime(int hour, int minute, int second) {
  return static_cast<std::uint16_t>(((hour & 0x1F) << 11) | ((minute & 0x3F) << 5) | ((second / 2) & 0x1F));
}

CivilTime Unpack(DateTime stamp) {
  CivilTime c;
  c.year = 1980 + (stamp.date >> 9);
  c.month = (stamp.date >> 5) & 0x0F;
  c.day = stamp.date & 0x1F;
  c.hour = stamp.time >> 11;
  c.minute = (stamp.time >> 5) & 0x3F;
  c.second = (stamp.time & 0x1F) * 2;
  return c;
}

DateTime FromHostTime(std::time_t t) {
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) return DateTime{PackDate(1980, 1, 1), 0};
  int year = local.tm_year + 1900;
  if (year < 1980) return DateTime{PackDate(1980, 1, 1), 0};
  if (year > 2107) return DateTime{PackDate(2107, 12, 31), PackTime(23, 59, 58)};
  return DateTime{PackDate(year, local.tm_mon + 1, local.tm_mday),
                  PackTime(local.tm_hour, local.tm_min, local.tm_sec)};
}

std::time_t ToHostTime(DateTime stamp) {
  // mktime reads the zone file again on every call; the files of one disk share a few hours.
  // Minutes and seconds within an hour go straight on, so one conversion per hour is enough
  // (as long as the stamp names a valid clock time).
  struct HourSeen {
    std::uint32_t key = 0;
    std::time_t start = -1;
  };
  static thread_local HourSeen last;
  CivilTime c = Unpack(stamp);
  const bool plain = c.minute < 60 && c.second < 60;
  const std::uint32_t key = (static_cast<std::uint32_t>(stamp.date) << 8) | static_cast<std::uint32_t>(c.hour) | 0x80u;
  if (plain && last.start != -1 && last.key == key) return last.start + c.minute * 60 + c.second;
  std::tm local{};
  local.tm_year = c.year - 1900;
  local.tm_mon = c.month - 1;
  local.tm_mday = c.day;
  local.tm_hour = c.hour;
  local.tm_min = plain ? 0 : c.minute;
  local.tm_sec = plain ? 0 : c.second;
  local.tm_isdst = -1;
  const std::time_t start = mktime(&local);
  if (!plain) return start;
  last = {key, start};
  return start == -1 ? -1 : start + c.minute * 60 + c.second;
}

}  // namespace platform::dos
