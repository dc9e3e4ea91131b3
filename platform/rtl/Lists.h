#pragma once
// Pointer lists: TList and TObjectList, with the platform's index errors
// (EListError "Der Index der Liste überschreitet das Maximum (%d)") and notification protocol.
#include "platform/rtl/Objects.h"

#include <functional>
#include <vector>

enum TListNotification { lnAdded, lnExtracted, lnDeleted };

// Negative when item1 sorts before item2, 0 when equal, positive after.
using TListSortCompare = std::function<int(void* item1, void* item2)>;

class TList : public TObject {
  RP_DECLARE_CLASS(TList)
public:
  TList() = default;
  ~TList() override;

  int Add(void* item);
  virtual void Clear();
  void Delete(int index);
  void Exchange(int index1, int index2);
  // Removes item (its first occurrence) without the deletion notification; returns it, or nullptr
  // when absent.
  void* Extract(void* item);
  void* First() const;
  void* Last() const;
  int IndexOf(void* item) const;
  void Insert(int index, void* item);
  void Move(int curIndex, int newIndex);
  // Removes the nil entries.
  void Pack();
  // Removes the first occurrence; returns its former index, -1 when absent.
  int Remove(void* item);
  // The platform's quicksort (not stable).
  void Sort(const TListSortCompare& compare);

  int Capacity() const { return capacity_; }
  // Raises EListError "Die Kapazität der Liste ist erschöpft (%d)" below Count.
  void SetCapacity(int newCapacity);
  int Count() const { return static_cast<int>(items_.size()); }
  // Growing appends nils; shrinking deletes from the end.
  void SetCount(int newCount);
  void* Items(int index) const { return Get(index); }
  void SetItems(int index, void* item) { Put(index, item); }
  void* Get(int index) const;
  void Put(int index, void* item);
  // The items, valid until the list changes.
  void* const* List() const { return items_.data(); }

  [[noreturn]] static void Error(const AnsiString& message, int data);

protected:
  // Told about every non-nil item that enters or leaves the list.
  virtual void Notify(void* item, TListNotification action);
  virtual void Grow();
  // Appends inside the room already made (Count() < Capacity()) without telling Notify: for
  // lists of a class that does not listen to it and that are filled by the hundred thousand.
  void AppendUnnotified(void* item) { items_.push_back(item); }
  // Empties the list without telling Notify (the room stays), for the same lists when their
  // owner has already freed the items.
  void ClearUnnotified() noexcept { items_.clear(); }

private:
  void CheckIndex(int index) const;

  std::vector<void*> items_;
  int capacity_ = 0;
};

// A list of objects that frees them when they leave it by deletion (Delete, Remove, Clear,
// Items := other, destruction) while OwnsObjects is set; Extract hands them back without freeing.
class TObjectList : public TList {
  RP_DECLARE_CLASS(TObjectList)
public:
  TObjectList() = default;
  explicit TObjectList(bool ownsObjects) : ownsObjects_(ownsObjects) {}
  ~TObjectList() override;

  int Add(TObject* object) { return TList::Add(object); }
  int Remove(TObject* object) { return TList::Remove(object); }
  int IndexOf(TObject* object) const { return TList::IndexOf(object); }
  TObject* Extract(TObject* object) { return static_cast<TObject*>(TList::Extract(object)); }
  void Insert(int index, TObject* object) { TList::Insert(index, object); }
  TObject* First() const { return static_cast<TObject*>(TList::First()); }
  TObject* Last() const { return static_cast<TObject*>(TList::Last()); }
  TObject* Items(int index) const { return static_cast<TObject*>(Get(index)); }
  void SetItems(int index, TObject* object) { Put(index, object); }
  // Index of the first object from startAt on whose class is aClass (exact) or inherits from it;
  // -1 when none.
  int FindInstanceOf(TClass aClass, bool exact = true, int startAt = 0) const;

  bool OwnsObjects() const { return ownsObjects_; }

protected:
  void Notify(void* item, TListNotification action) override;

private:
  bool ownsObjects_ = true;
};
