#pragma once
// Runs a clean-up when the scope ends, however it ends: what the original's try/finally pairs
// did, written once.
#include <utility>

template <class Cleanup> class TScopeGuard {
public:
  explicit TScopeGuard(Cleanup cleanup) : cleanup_(std::move(cleanup)) {}
  ~TScopeGuard() {
    if (active_) cleanup_();
  }
  TScopeGuard(const TScopeGuard&) = delete;
  TScopeGuard& operator=(const TScopeGuard&) = delete;

  // The clean-up is not wanted after all (the work it would undo succeeded and is kept).
  void release() { active_ = false; }

private:
  Cleanup cleanup_;
  bool active_ = true;
};

// Gives variable the value for the scope's time and its own value back when the scope ends.
template <class T, class V> [[nodiscard]] auto SetForScope(T& variable, V&& value) {
  return TScopeGuard([&variable, previous = std::exchange(variable, std::forward<V>(value))] {
    variable = previous;
  });
}
