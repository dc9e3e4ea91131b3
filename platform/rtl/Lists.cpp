/*
 * TList keeps its pointers in a std::vector but tracks its own capacity_ apart from the vector's
 * room, so Capacity() follows the platform's growth steps rather than the vector's. Every path
 * that puts a non-nil item in or takes one out calls the virtual Notify, after the list already
 * shows the change. TObjectList overrides Notify to delete owned objects on lnDeleted, while
 * Extract sends lnExtracted so the caller gets the object back alive. Bad indexes, counts and
 * capacities go through Error, which formats the message with the offending number and throws
 * EListError.
 */
#include "platform/rtl/Lists.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/QuickSort.h"

#include <algorithm>
#include <limits>

namespace {
// The platform's largest list (its 32-bit address space allowed no more).
constexpr int kMaxListSize = std::numeric_limits<int>::max() / 16;
} // namespace

RP_IMPLEMENT_CLASS(TList, TObject) {}

TList::~TList() {
  // A descendant's Notify is gone by now; TObjectList clears itself in its own destructor.
  Clear();
}

void TList::Error(const AnsiString& message, int data) {
  throw EListError(FormatErrorText(message, {data}));
}

void TList::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) Error(SListIndexError(), index);
}

void* TList::Get(int index) const {
  CheckIndex(index);
  return items_[static_cast<std::size_t>(index)];
}

void TList::Put(int index, void* item) {
  CheckIndex(index);
  void*& slot = items_[static_cast<std::size_t>(index)];
  // Storing the pointer a slot already holds does nothing, so an owning TObjectList does not free
  // an object put back in its own slot; otherwise the old item is reported deleted only after the
  // slot holds the new one.
  if (item != slot) {
    void* old = slot;
    slot = item;
    if (old != nullptr) Notify(old, lnDeleted);
    if (item != nullptr) Notify(item, lnAdded);
  }
}

void TList::Grow() {
  // Growth steps from zero: 0→4→8→12, then +16 up to 76, then a quarter each time; 64 grows by 16
  // to 80 and 80 by 20 to 100.
  int delta = capacity_ > 64 ? capacity_ / 4 : capacity_ > 8 ? 16 : 4;
  SetCapacity(capacity_ + delta);
}

void TList::SetCapacity(int newCapacity) {
  if (newCapacity < Count() || newCapacity > kMaxListSize) Error(SListCapacityError(), newCapacity);
  if (newCapacity != capacity_) {
    // The vector reserves only when it must; lowering capacity_ to anything but zero leaves the
    // vector's room as it is, so Capacity() may be smaller than the room actually held.
    if (newCapacity > static_cast<int>(items_.capacity()))
      items_.reserve(static_cast<std::size_t>(newCapacity));
    else if (newCapacity == 0)
      items_.shrink_to_fit();
    capacity_ = newCapacity;
  }
}

void TList::SetCount(int newCount) {
  if (newCount < 0 || newCount > kMaxListSize) Error(SListCountError(), newCount);
  // Growing first raises the capacity to the new count so the new nils fit; shrinking deletes one
  // by one from the end, so each non-nil item gets its lnDeleted and no element has to shift.
  if (newCount > capacity_) SetCapacity(newCount);
  if (newCount > Count())
    items_.resize(static_cast<std::size_t>(newCount), nullptr);
  else
    for (int i = Count() - 1; i >= newCount; --i)
      Delete(i);
}

int TList::Add(void* item) {
  int result = Count();
  if (result == capacity_) Grow();
  items_.push_back(item);
  if (item != nullptr) Notify(item, lnAdded);
  return result;
}

void TList::Insert(int index, void* item) {
  // Index equal to Count is allowed and appends.
  if (index < 0 || index > Count()) Error(SListIndexError(), index);
  if (Count() == capacity_) Grow();
  items_.insert(items_.begin() + index, item);
  if (item != nullptr) Notify(item, lnAdded);
}

void TList::Clear() {
  // SetCount(0) deletes every item with notification, then SetCapacity(0) hands the vector's
  // storage back.
  SetCount(0);
  SetCapacity(0);
}

void TList::Delete(int index) {
  CheckIndex(index);
  void* item = items_[static_cast<std::size_t>(index)];
  items_.erase(items_.begin() + index);
  if (item != nullptr) Notify(item, lnDeleted);
}

void TList::Exchange(int index1, int index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  // Membership is unchanged, so Notify is not called.
  std::swap(items_[static_cast<std::size_t>(index1)], items_[static_cast<std::size_t>(index2)]);
}

void* TList::Extract(void* item) {
  int index = IndexOf(item);
  if (index < 0) return nullptr;
  items_.erase(items_.begin() + index);
  Notify(item, lnExtracted);
  return item;
}

void* TList::First() const {
  return Get(0);
}

void* TList::Last() const {
  return Get(Count() - 1);
}

int TList::IndexOf(void* item) const {
  auto found = std::find(items_.begin(), items_.end(), item);
  return found == items_.end() ? -1 : static_cast<int>(found - items_.begin());
}

void TList::Move(int curIndex, int newIndex) {
  // Equal indexes return before any check, so Move(-1, -1) raises nothing. Example on [a,b,c,d]:
  // Move(1,3) rotates b past c,d to [a,c,d,b]; Move(3,1) rotates d in front of b to [a,d,b,c].
  if (curIndex == newIndex) return;
  CheckIndex(newIndex);
  CheckIndex(curIndex);
  auto cur = items_.begin() + curIndex;
  auto target = items_.begin() + newIndex;
  if (curIndex < newIndex)
    std::rotate(cur, cur + 1, target + 1);
  else
    std::rotate(target, cur, cur + 1);
}

void TList::Pack() {
  // Only nils leave, so nobody is notified; one pass keeps the order of the others.
  items_.erase(std::remove(items_.begin(), items_.end(), nullptr), items_.end());
}

int TList::Remove(void* item) {
  int index = IndexOf(item);
  if (index >= 0) Delete(index);
  return index;
}

void TList::Sort(const TListSortCompare& compare) {
  if (Count() < 2 || !compare) return;
  rtl_detail::PlatformQuickSort(
      0, Count() - 1,
      [&](int a, int b) {
        return compare(items_[static_cast<std::size_t>(a)], items_[static_cast<std::size_t>(b)]);
      },
      [&](int a, int b) {
        std::swap(items_[static_cast<std::size_t>(a)], items_[static_cast<std::size_t>(b)]);
      });
}

void TList::Notify(void*, TListNotification) {}

// ---------------------------------------------------------------------------------------------

RP_IMPLEMENT_CLASS(TObjectList, TList) {}

TObjectList::~TObjectList() {
  Clear();
}

int TObjectList::FindInstanceOf(TClass aClass, bool exact, int startAt) const {
  // A negative startAt searches from the start; nil entries are skipped.
  for (int i = std::max(startAt, 0); i < Count(); ++i) {
    auto* object = static_cast<TObject*>(Get(i));
    if (object == nullptr) continue;
    if (exact ? object->ClassType() == aClass : object->InheritsFrom(aClass)) return i;
  }
  return -1;
}

void TObjectList::Notify(void* item, TListNotification action) {
  // Only deletion of an owned object frees it; lnAdded and lnExtracted pass straight through.
  if (ownsObjects_ && action == lnDeleted) delete static_cast<TObject*>(item);
  TList::Notify(item, action);
}
