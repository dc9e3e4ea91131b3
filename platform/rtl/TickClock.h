#pragma once
// The millisecond clock and the wait that code below the GUI layer uses when it retries (the INI
// engine waiting for a file that another process holds). The runtime counts with the monotonic
// clock and sleeps the thread; a program with windows hands both to its platform services, so
// the GUI thread's waits keep processing events and a test's fake clock sees them.
#include <cstdint>
#include <functional>

//
// The real-time clock beside it is the one file times are stamped with; code that compares a
// file's times with the present reads it here, so that a test can move the present instead of
// sleeping.
struct TTickClock {
  std::function<std::uint32_t()> TickCount; // milliseconds, wrapping at 2^32
  std::function<void(unsigned milliseconds)> Sleep;
  std::function<std::int64_t()> RealTimeNs; // nanoseconds since 1970-01-01 UTC
};

// Installs a clock and returns the one it replaces. A clock with an empty function restores the
// runtime's own for that function.
TTickClock SetTickClock(TTickClock clock);
std::uint32_t ClockTickCount();
void ClockSleep(unsigned milliseconds);
std::int64_t ClockRealTimeNs();
// The system's own real-time clock, whatever is installed (what a fake clock moves from).
std::int64_t SystemRealTimeNs();
