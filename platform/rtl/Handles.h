#pragma once
// Object references inside values (script values, variants, list data) travel as 32-bit
// integers, as on the original 32-bit platform; nil is 0. On a 64-bit process a pointer does not
// fit, so objects get a handle from one process-wide table the first time they are exposed. A
// handle is stable for the object's life, is never handed out again while the process lives
// (handles are not reused, so a stale handle can never reach a newer object), and dies with the
// object: TObject's destructor releases it. Using a dead or unknown handle raises
// EInvalidPointer instead of touching memory. The table is safe to use from several threads.
#include "platform/rtl/Strings.h"

#include <cstddef>
#include <cstdint>

class TObject;

using TObjectHandle = std::int32_t;

// The object's handle, created on first call; 0 for nullptr.
TObjectHandle ObjectToHandle(const TObject* object);
// The object behind a handle; nullptr for 0. Raises EInvalidPointer "Ungültige Objektreferenz
// (%d)" for a handle that is unknown or whose object has been destroyed.
TObject* HandleToObject(TObjectHandle handle);
// True when handle is 0 or belongs to a live object.
bool IsLiveHandle(TObjectHandle handle);
// The object behind a live handle; nullptr for 0 and for an unknown or dead handle. One look at
// the table, where IsLiveHandle followed by HandleToObject takes two.
TObject* FindHandleObject(TObjectHandle handle);
// The object's handle if it has one, else 0 (does not create one).
TObjectHandle ExistingHandle(const TObject* object);

// Like HandleToObject, and raises EInvalidCast "Ungültige Typumwandlung" when the object is not
// a T. nullptr for 0.
template <class T> T* HandleToObjectAs(TObjectHandle handle);

// Number of live handles (for tests and benchmarks).
std::size_t LiveHandleCount();
// For a library that its host unloads: frees the table as the last step of the unload, so that
// nothing of it stays behind in the host. Objects that die later release nothing.
void ReleaseHandleTable();

namespace rtl_detail {
// Called by TObject's destructor with the handle it holds.
void ReleaseHandle(TObjectHandle handle) noexcept;
[[noreturn]] void RaiseInvalidHandleCast();
} // namespace rtl_detail

template <class T> T* HandleToObjectAs(TObjectHandle handle) {
  TObject* object = HandleToObject(handle);
  if (object == nullptr) return nullptr;
  T* result = dynamic_cast<T*>(object);
  if (result == nullptr) rtl_detail::RaiseInvalidHandleCast();
  return result;
}
