#pragma once

#include <cstdint>

// Millisecond timers over the wrapping 32-bit tick count.
namespace installer {

struct Timer {
  std::uint32_t start = 0;
  std::uint32_t duration = 0;
};

// Milliseconds from a monotonic clock, wrapping at 2^32.
std::uint32_t TickCount();

void StartTimer(Timer& timer, std::uint32_t durationMs);
bool TimerExpired(const Timer& timer);
// The same test at a given tick count; correct across the wrap-around.
bool TimerExpiredAt(const Timer& timer, std::uint32_t now);

}  // namespace installer
