#include "platform/rtl/Handles.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Objects.h"

#include <limits>
#include <mutex>
#include <unordered_map>

namespace {

// Handles start well above small numbers so that a stray small integer in a value (a count, an
// index) is not mistaken for a live object.
constexpr TObjectHandle kFirstHandle = 0x10000;

struct HandleTable {
  std::mutex mutex;
  std::unordered_map<TObjectHandle, TObject*> objects;
  TObjectHandle next = kFirstHandle;
};

// Never destroyed while the program runs: objects that die during process exit still release
// their handles. A library that its host unloads frees it at the very end (ReleaseHandleTable).
HandleTable*& TableSlot() {
  static HandleTable* table = new HandleTable;
  return table;
}

HandleTable& Table() {
  HandleTable*& slot = TableSlot();
  if (slot == nullptr) slot = new HandleTable; // used again after its release, while unloading
  return *slot;
}

[[noreturn]] void RaiseDeadHandle(TObjectHandle handle) {
  static const AnsiString text = Utf8ToAnsi("Ungültige Objektreferenz (%d)");
  throw EInvalidPointer(FormatErrorText(text, {handle}));
}

} // namespace

TObjectHandle ObjectToHandle(const TObject* object) {
  if (object == nullptr) return 0;
  TObjectHandle handle = object->handle_.load(std::memory_order_acquire);
  if (handle != 0) return handle;
  HandleTable& table = Table();
  std::lock_guard lock(table.mutex);
  handle = object->handle_.load(std::memory_order_relaxed);
  if (handle != 0) return handle;
  // After 2^31 exposures the numbers start again, skipping those still alive.
  do {
    handle = table.next;
    table.next = handle == std::numeric_limits<TObjectHandle>::max() ? kFirstHandle : handle + 1;
  } while (table.objects.count(handle) != 0);
  table.objects.emplace(handle, const_cast<TObject*>(object));
  object->handle_.store(handle, std::memory_order_release);
  return handle;
}

TObjectHandle ExistingHandle(const TObject* object) {
  return object == nullptr ? 0 : object->handle_.load(std::memory_order_acquire);
}

TObject* FindHandleObject(TObjectHandle handle) {
  if (handle == 0) return nullptr;
  HandleTable& table = Table();
  std::lock_guard lock(table.mutex);
  auto found = table.objects.find(handle);
  return found != table.objects.end() ? found->second : nullptr;
}

TObject* HandleToObject(TObjectHandle handle) {
  if (handle == 0) return nullptr;
  if (TObject* object = FindHandleObject(handle)) return object;
  RaiseDeadHandle(handle);
}

bool IsLiveHandle(TObjectHandle handle) {
  if (handle == 0) return true;
  HandleTable& table = Table();
  std::lock_guard lock(table.mutex);
  return table.objects.count(handle) != 0;
}

void ReleaseHandleTable() {
  HandleTable*& slot = TableSlot();
  delete slot;
  slot = nullptr;
}

std::size_t LiveHandleCount() {
  HandleTable& table = Table();
  std::lock_guard lock(table.mutex);
  return table.objects.size();
}

namespace rtl_detail {

void ReleaseHandle(TObjectHandle handle) noexcept {
  if (TableSlot() == nullptr) return; // released: nothing to forget
  HandleTable& table = Table();
  std::lock_guard lock(table.mutex);
  table.objects.erase(handle);
}

void RaiseInvalidHandleCast() {
  throw EInvalidCast(SInvalidCast());
}

} // namespace rtl_detail
