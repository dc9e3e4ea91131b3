/*
 * Each clock call asks the installed TTickClock first and, when that function is empty, falls back
 * to the runtime: steady_clock milliseconds, a thread sleep, or CLOCK_REALTIME through
 * SystemRealTimeNs, which ignores any installed clock.
 */
#include "platform/rtl/TickClock.h"

#include <chrono>
#include <ctime>
#include <thread>
#include <utility>

namespace {

TTickClock& Installed() {
  // Default-constructed, so all three functions start empty and the fallbacks apply until
  // SetTickClock installs a clock.
  static TTickClock clock;
  return clock;
}

} // namespace

TTickClock SetTickClock(TTickClock clock) {
  return std::exchange(Installed(), std::move(clock));
}

std::uint32_t ClockTickCount() {
  if (Installed().TickCount) return Installed().TickCount();
  using namespace std::chrono;
  return static_cast<std::uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void ClockSleep(unsigned milliseconds) {
  if (Installed().Sleep) return Installed().Sleep(milliseconds);
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::int64_t ClockRealTimeNs() {
  if (Installed().RealTimeNs) return Installed().RealTimeNs();
  return SystemRealTimeNs();
}

std::int64_t SystemRealTimeNs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}
