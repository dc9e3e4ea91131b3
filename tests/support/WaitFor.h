#pragma once
// Runs the GUI layer's event loop until a condition holds, for what ends after the call that
// started it: modeless dialogs, worker threads, timers.
#include "platform/ui/Forms.h"

#include <QtCore/QElapsedTimer>

#include <functional>

// False when the condition still does not hold after the time. Each turn waits at most 50 ms for
// a message, so that a condition a thread fulfils does not spin the processor.
inline bool WaitFor(const std::function<bool()>& condition, int milliseconds = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() >= milliseconds) return false;
    Application()->HandleMessage(50);
  }
  return true;
}
