/*
 * Keeps each collection's items in a vector. Items join and leave only through
 * TCollection::InsertItem and RemoveItem, which are reached from SetCollection and hence from item
 * construction and destruction. Every membership change calls Notify and then Changed. Changed
 * calls the virtual Update only while updateCount_ is zero, so BeginUpdate/EndUpdate batch changes
 * into one Update(nullptr). Deleting an item removes it from its collection, and destroying a
 * collection deletes its items.
 */
#include "platform/rtl/Collections.h"

#include "platform/rtl/Exceptions.h"

#include <algorithm>

namespace rtl_detail {
// A null owner passes as null; an owner that is not a TCollection raises EInvalidCast.
TCollection* OwnerAsCollection(TObject* owner) {
  if (owner == nullptr) return nullptr;
  auto* collection = dynamic_cast<TCollection*>(owner);
  if (collection == nullptr) throw EInvalidCast(SInvalidCast());
  return collection;
}
} // namespace rtl_detail

// ---------------------------------------------------------------------------------------------
// TCollectionItem

RP_IMPLEMENT_CLASS(TCollectionItem, TPersistent) {}

TCollectionItem::TCollectionItem(TCollection* collection) {
  SetCollection(collection);
}

TCollectionItem::~TCollectionItem() {
  SetCollection(nullptr);
}

// Does not set collection_ itself: RemoveItem clears it and InsertItem sets it, along with a fresh
// ID.
void TCollectionItem::SetCollection(TCollection* value) {
  if (collection_ == value) return;
  if (collection_ != nullptr) collection_->RemoveItem(this);
  if (value != nullptr) value->InsertItem(this);
}

// Linear search, so the cost grows with Count. The result is -1 when the item belongs to no
// collection.
int TCollectionItem::Index() const {
  if (collection_ == nullptr) return -1;
  const auto& items = collection_->items_;
  auto found = std::find(items.begin(), items.end(), this);
  return found == items.end() ? -1 : static_cast<int>(found - items.begin());
}

// For [A, B, C], B.SetIndex(2) erases index 1 to give [A, C] and inserts at 2 to give [A, C, B]. A
// value in 0..Count-1 stays valid after the erase.
void TCollectionItem::SetIndex(int value) {
  int current = Index();
  if (current < 0 || current == value) return;
  auto& items = collection_->items_;
  if (value < 0 || value >= static_cast<int>(items.size())) TCollection::IndexError(value);
  items.erase(items.begin() + current);
  items.insert(items.begin() + value, this);
  Changed(true);
}

AnsiString TCollectionItem::DisplayName() const {
  return ClassName();
}

// The value is ignored; the change is only reported through Update(this).
void TCollectionItem::SetDisplayName(const AnsiString&) {
  Changed(false);
}

// Inside BeginUpdate/EndUpdate nothing is reported here; the final EndUpdate reports
// Update(nullptr) instead.
void TCollectionItem::Changed(bool allItems) {
  if (collection_ != nullptr && collection_->updateCount_ == 0)
    collection_->Update(allItems ? nullptr : this);
}

// ---------------------------------------------------------------------------------------------
// TCollection

RP_IMPLEMENT_CLASS(TCollection, TPersistent) {}

TCollection::TCollection(TCollectionItemClass itemClass) : itemClass_(itemClass) {
  if (itemClass == nullptr || !itemClass->InheritsFrom(TCollectionItem::StaticClass()))
    throw EInvalidCast(SInvalidCast());
}

TCollection::~TCollection() {
  // No Update calls while the collection goes away.
  updateCount_ = 1;
  // updateCount_ stays above zero through Clear's own Begin/EndUpdate pair, so no Update runs
  // during teardown.
  Clear();
}

void TCollection::IndexError(int index) {
  throw EListError(FormatErrorText(SListIndexError(), {index}));
}

// An object that is not a TCollectionItem is deleted before EInvalidCast is raised.
TCollectionItem* TCollection::Add() {
  TObject* created = itemClass_->Create(this);
  auto* item = dynamic_cast<TCollectionItem*>(created);
  if (item == nullptr) {
    delete created;
    throw EInvalidCast(SInvalidCast());
  }
  // An item class whose constructor does not join the given collection is joined here.
  if (item->collection_ != this) item->SetCollection(this);
  return item;
}

// Assigning to itself returns early, because Clear would otherwise destroy the source items. The
// copies trigger a single Update(nullptr) from the final EndUpdate.
void TCollection::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TCollection*>(source)) {
    if (other == this) return;
    BeginUpdate();
    try {
      Clear();
      for (TCollectionItem* item : other->items_)
        Add()->Assign(item);
    } catch (...) {
      EndUpdate();
      throw;
    }
    EndUpdate();
    return;
  }
  TPersistent::Assign(source);
}

void TCollection::BeginUpdate() {
  ++updateCount_;
}

// The count never drops below zero. Changed runs on every call but reaches Update only once the
// count is back at zero.
void TCollection::EndUpdate() {
  if (updateCount_ > 0) --updateCount_;
  Changed();
}

void TCollection::Changed() {
  if (updateCount_ == 0) Update(nullptr);
}

// Deleting from the back makes each destructor's RemoveItem a pop_back.
void TCollection::Clear() {
  if (items_.empty()) return;
  BeginUpdate();
  while (!items_.empty())
    delete items_.back();
  EndUpdate();
}

// Items raises EListError for a bad index. The item then sees cnDeleting here and cnExtracting
// from its destructor, in that order.
void TCollection::Delete(int index) {
  TCollectionItem* item = Items(index);
  Notify(item, cnDeleting);
  delete item;
}

// IDs come from nextId_, which only grows: after items 0, 1 and 2, deleting 1 and adding again
// gives ID 3, so IDs are unique within the collection.
TCollectionItem* TCollection::FindItemID(int id) const {
  for (TCollectionItem* item : items_)
    if (item->id_ == id) return item;
  return nullptr;
}

TCollectionItem* TCollection::Insert(int index) {
  // Checked first: the platform added the item and only then failed to move it.
  if (index < 0 || index > Count()) IndexError(index);
  // Add appends at Count. When index equals Count, SetIndex returns early because the item is
  // already there.
  TCollectionItem* item = Add();
  item->SetIndex(index);
  return item;
}

TCollectionItem* TCollection::Items(int index) const {
  if (index < 0 || index >= Count()) IndexError(index);
  return items_[static_cast<std::size_t>(index)];
}

void TCollection::SetItems(int index, TCollectionItem* value) {
  Items(index)->Assign(value);
}

void TCollection::Update(TCollectionItem*) {}

void TCollection::Notify(TCollectionItem*, TCollectionNotification) {}

void TCollection::InsertItem(TCollectionItem* item) {
  items_.push_back(item);
  item->collection_ = this;
  item->id_ = nextId_++;
  Notify(item, cnAdded);
  Changed();
}

// Clear deletes items from the back, so the last-item check avoids a search in that case. An item
// not found is still detached.
void TCollection::RemoveItem(TCollectionItem* item) {
  Notify(item, cnExtracting);
  if (!items_.empty() && items_.back() == item)
    items_.pop_back();
  else if (auto found = std::find(items_.begin(), items_.end(), item); found != items_.end())
    items_.erase(found);
  item->collection_ = nullptr;
  Changed();
}

RP_IMPLEMENT_CLASS(TOwnedCollection, TCollection) {}
