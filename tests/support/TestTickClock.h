#pragma once
// A fake millisecond clock for the runtime's retries, installed for the object's lifetime: time
// moves only by the waits, and every wait is recorded. Needs no GUI layer.
#include "platform/rtl/TickClock.h"

#include <cstdint>
#include <utility>
#include <vector>

class TTestTickClock {
public:
  TTestTickClock() {
    previous_ = SetTickClock({[this] { return now_; },
                              [this](unsigned milliseconds) {
                                Sleeps.push_back(milliseconds);
                                now_ += milliseconds;
                              }});
  }
  ~TTestTickClock() { SetTickClock(std::move(previous_)); }
  TTestTickClock(const TTestTickClock&) = delete;
  TTestTickClock& operator=(const TTestTickClock&) = delete;

  std::vector<unsigned> Sleeps;

private:
  std::uint32_t now_ = 0;
  TTickClock previous_;
};
