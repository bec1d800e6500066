/*
 * Measures intervals on a 32-bit millisecond count by comparing elapsed time with the duration, so
 * a timer works across the wrap if it is tested before the count has gone all the way round.
 */
#include "installer/support/timer.h"

#include <chrono>

namespace installer {

std::uint32_t TickCount() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
  return static_cast<std::uint32_t>(ms.count());
}

void StartTimer(Timer& timer, std::uint32_t durationMs) {
  timer.start = TickCount();
  timer.duration = durationMs;
}

bool TimerExpired(const Timer& timer) { return TimerExpiredAt(timer, TickCount()); }

bool TimerExpiredAt(const Timer& timer, std::uint32_t now) {
  // Unsigned subtraction is modulo 2^32: start 0xFFFFF000 and now 0x388 give 0x1388, which is
  // 5000.
  return static_cast<std::uint32_t>(now - timer.start) >= timer.duration;
}

}  // namespace installer
