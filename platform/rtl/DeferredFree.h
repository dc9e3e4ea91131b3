#pragma once
// Freeing an object while a handling that still uses it is under way (its own event, a handler of
// a control inside it, a modal loop on it) would leave that handling working on freed memory.
// Such frees wait: the object is put aside and freed once every handling started after the
// freeing code began has returned (the platform's Release idea, for every kind of object).
//
// Handlings mark themselves with THandlingScope. Code that frees objects on someone's request (a
// script run) marks where it began with TFreeingBase; a free at a deeper handling depth waits.
// FreeDeferred is called at points where nothing of the handlings can be on the stack any more
// (a message loop's turn, the end of a modal form the script showed, the end of a run).
#include "platform/rtl/Handles.h"

#include <functional>

class TObject;

namespace deferred_free {

class THandlingScope {
public:
  THandlingScope() noexcept;
  ~THandlingScope();
  THandlingScope(const THandlingScope&) = delete;
  THandlingScope& operator=(const THandlingScope&) = delete;
};

// Sets the depth at which the freeing code runs; restores the previous one when it goes.
class TFreeingBase {
public:
  TFreeingBase() noexcept;
  ~TFreeingBase();
  TFreeingBase(const TFreeingBase&) = delete;
  TFreeingBase& operator=(const TFreeingBase&) = delete;

private:
  int previous_;
};

int HandlingDepth() noexcept;
// True while a handling started after the freeing code began is still running.
bool MustDefer() noexcept;
// Puts the object aside (by its handle: an owner that frees it meanwhile is fine) and tells the
// deferred hook, so that a window disappears and a modal loop ends at once.
void Defer(TObject* object);
// True when the object waits to be freed.
bool IsDeferred(const TObject* object) noexcept;
// Frees the objects put aside, when no handling deeper than the freeing code's is running.
void FreeDeferred() noexcept;
// Told of every object put aside (the GUI layer hides a control and ends its modal loop).
void SetDeferredHook(std::function<void(TObject*)> hook);
// Runs before an object is freed by a caller that can take an exception (a script's Free): what
// may fail at destruction (a form's OnDestroy) happens there, not in a destructor.
void BeforeDestruction(TObject* object);
void SetBeforeDestructionHook(std::function<void(TObject*)> hook);
// Ends the modal loops that run deeper than the freeing code began (the GUI layer's hook): a run
// that failed inside a handler of a form it shows goes back to its own code at once.
void EndInnerModalLoops();
void SetEndModalLoopsHook(std::function<void(int base)> hook);

} // namespace deferred_free
