/*
 * Counts nested handling scopes and lets a TFreeingBase set the depth down to which freeing is
 * allowed. While the depth exceeds that base, objects passed to Defer wait as handles in a list,
 * and FreeDeferred deletes them once the depth is back at or below the base. Handles rather than
 * pointers let an object that is destroyed meanwhile be skipped. Three hook slots let other code
 * observe each deferral, run before a destruction, and end modal loops given the current base.
 */
#include "platform/rtl/DeferredFree.h"

#include "platform/rtl/Objects.h"

#include <algorithm>
#include <vector>

namespace deferred_free {
namespace {
// Script logic and the GUI run on one thread; these belong to it.
int depth = 0;
int base = 0;
// Plain statics: they go with a library that is unloaded.
std::vector<TObjectHandle>& Waiting() {
  static std::vector<TObjectHandle> waiting;
  return waiting;
}
std::function<void(TObject*)>& Hook() {
  static std::function<void(TObject*)> hook;
  return hook;
}
} // namespace

THandlingScope::THandlingScope() noexcept {
  ++depth;
}
THandlingScope::~THandlingScope() {
  --depth;
}

// Saving and restoring the previous base lets bases nest in LIFO order. Only scopes opened after
// this one make MustDefer true.
TFreeingBase::TFreeingBase() noexcept : previous_(base) {
  base = depth;
}
TFreeingBase::~TFreeingBase() {
  base = previous_;
}

int HandlingDepth() noexcept {
  return depth;
}

bool MustDefer() noexcept {
  return depth > base;
}

void Defer(TObject* object) {
  if (object == nullptr) return;
  const TObjectHandle handle = ObjectToHandle(object);
  std::vector<TObjectHandle>& waiting = Waiting();
  // A second Defer of the same object is ignored, and the hook runs only for the first one.
  if (std::find(waiting.begin(), waiting.end(), handle) != waiting.end()) return;
  waiting.push_back(handle);
  if (Hook()) Hook()(object);
}

// An object with no existing handle, reported as 0, cannot have been deferred.
bool IsDeferred(const TObject* object) noexcept {
  const TObjectHandle handle = ExistingHandle(object);
  if (handle == 0) return false;
  const std::vector<TObjectHandle>& waiting = Waiting();
  return std::find(waiting.begin(), waiting.end(), handle) != waiting.end();
}

void FreeDeferred() noexcept {
  if (depth > base) return;
  std::vector<TObjectHandle>& waiting = Waiting();
  // Freeing one may free others (its components) or put new ones aside.
  while (!waiting.empty()) {
    const TObjectHandle handle = waiting.front();
    // Each entry is removed before its deletion, and the list is read again every round, because a
    // destructor may defer new objects or free others.
    waiting.erase(waiting.begin());
    delete FindHandleObject(handle); // nothing when it died meanwhile
  }
}

void SetDeferredHook(std::function<void(TObject*)> hook) {
  Hook() = std::move(hook);
}

namespace {
std::function<void(TObject*)>& BeforeHook() {
  static std::function<void(TObject*)> hook;
  return hook;
}
} // namespace

void BeforeDestruction(TObject* object) {
  if (object != nullptr && BeforeHook()) BeforeHook()(object);
}

void SetBeforeDestructionHook(std::function<void(TObject*)> hook) {
  BeforeHook() = std::move(hook);
}

namespace {
std::function<void(int)>& EndModalHook() {
  static std::function<void(int)> hook;
  return hook;
}
} // namespace

void EndInnerModalLoops() {
  // Passes the current base to the installed hook, if any.
  if (EndModalHook()) EndModalHook()(base);
}

void SetEndModalLoopsHook(std::function<void(int base)> hook) {
  EndModalHook() = std::move(hook);
}

} // namespace deferred_free
