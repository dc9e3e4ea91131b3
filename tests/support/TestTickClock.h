#pragma once
// A fake millisecond clock for the runtime's retries, installed for the object's lifetime: time
// moves only by the waits, and every wait is recorded. The real-time clock runs on, ahead of the
// system's by what the waits added, so that files written before look that much older. Needs no
// GUI layer.
#include "platform/rtl/TickClock.h"

#include <cstdint>
#include <utility>
#include <vector>

class TTestTickClock {
public:
  TTestTickClock() {
    previous_ =
        SetTickClock({[this] { return now_; },
                      [this](unsigned milliseconds) {
                        Sleeps.push_back(milliseconds);
                        now_ += milliseconds;
                      },
                      [this] { return SystemRealTimeNs() + std::int64_t{now_} * 1000000; }});
  }
  ~TTestTickClock() { SetTickClock(std::move(previous_)); }
  TTestTickClock(const TTestTickClock&) = delete;
  TTestTickClock& operator=(const TTestTickClock&) = delete;

  std::vector<unsigned> Sleeps;

private:
  std::uint32_t now_ = 0;
  TTickClock previous_;
};
