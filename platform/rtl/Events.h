#pragma once
// Event values: the platform's "procedure ... of object" method pointers. An event is a closure
// plus the identity of what it is bound to (the object and, for member functions, the member),
// so that two events compare equal exactly when the platform's method pointers would (same code,
// same data). Events are assignable, copyable and testable for "unassigned"; by convention the
// sender comes first.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>

class TObject;

template <class Signature> class TEvent;

template <class R, class... Args> class TEvent<R(Args...)> {
public:
  using Signature = R(Args...);

  TEvent() = default;
  TEvent(std::nullptr_t) {}

  // Bound to a member function of object; identity is (object, member).
  template <class C, class Base>
  requires std::is_base_of_v<Base, C> TEvent(C* object, R (Base::*method)(Args...))
      : function_([object, method](Args... args) -> R {
          return (static_cast<Base*>(object)->*method)(std::forward<Args>(args)...);
        }),
        data_(static_cast<const void*>(object)) {
    static_assert(sizeof(method) <= sizeof(code_), "member pointer too large for an event");
    std::memcpy(code_, &method, sizeof(method));
  }

  // Bound to any callable on behalf of object (the data part of the identity, may be null). Each
  // such construction gets its own code identity; copies of it compare equal to it.
  template <class F>
  requires std::is_invocable_r_v<R, F&, Args...> TEvent(const void* object, F&& function)
      : function_(std::forward<F>(function)), data_(object) {
    std::uint64_t token = NextToken();
    std::memcpy(code_, &token, sizeof(token));
    code_[sizeof(code_) - 1] = 1; // never collides with a member pointer's bytes pattern
  }

  bool Assigned() const noexcept { return static_cast<bool>(function_); }
  explicit operator bool() const noexcept { return Assigned(); }

  // Calling an unassigned event does nothing (and yields a default value).
  R operator()(Args... args) const {
    if (!function_) {
      if constexpr (std::is_void_v<R>)
        return;
      else
        return R{};
    }
    return function_(std::forward<Args>(args)...);
  }

  // The object the event is bound to (the method pointer's data part).
  const void* Data() const noexcept { return data_; }

  friend bool operator==(const TEvent& a, const TEvent& b) noexcept {
    if (!a.Assigned() || !b.Assigned()) return a.Assigned() == b.Assigned();
    return a.data_ == b.data_ && std::memcmp(a.code_, b.code_, sizeof(a.code_)) == 0;
  }
  friend bool operator==(const TEvent& a, std::nullptr_t) noexcept { return !a.Assigned(); }

private:
  static std::uint64_t NextToken() {
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
  }

  std::function<R(Args...)> function_;
  const void* data_ = nullptr;
  unsigned char code_[24] = {};
};

// procedure(Sender: TObject) of object
using TNotifyEvent = TEvent<void(TObject* Sender)>;
