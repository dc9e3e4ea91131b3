#pragma once
// The millisecond clock and the wait that code below the GUI layer uses when it retries (the INI
// engine waiting for a file that another process holds). The runtime counts with the monotonic
// clock and sleeps the thread; a program with windows hands both to its platform services, so
// the GUI thread's waits keep processing events and a test's fake clock sees them.
#include <cstdint>
#include <functional>

struct TTickClock {
  std::function<std::uint32_t()> TickCount; // milliseconds, wrapping at 2^32
  std::function<void(unsigned milliseconds)> Sleep;
};

// Installs a clock and returns the one it replaces. A clock with an empty function restores the
// runtime's own for that function.
TTickClock SetTickClock(TTickClock clock);
std::uint32_t ClockTickCount();
void ClockSleep(unsigned milliseconds);
