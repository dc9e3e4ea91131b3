#pragma once
// Collections: a TCollection owns items of one TCollectionItem class; each item knows its
// collection, its position (Index) and a unique ID given when it joined.
#include "platform/rtl/Objects.h"

#include <vector>

class TCollection;

enum TCollectionNotification { cnAdded, cnExtracting, cnDeleting };

class TCollectionItem : public TPersistent {
  RP_DECLARE_CLASS(TCollectionItem)
public:
  // Joins collection (when not nullptr), which then owns the item.
  explicit TCollectionItem(TCollection* collection);
  // Leaves the collection.
  ~TCollectionItem() override;

  TCollection* Collection() const { return collection_; }
  // Moves the item to another collection (nullptr: the item is no longer owned by any).
  void SetCollection(TCollection* value);
  int ID() const { return id_; }
  int Index() const;
  // Moves the item within its collection; raises EListError for an index outside 0..Count-1.
  virtual void SetIndex(int value);
  // The class name unless a descendant names its items.
  virtual AnsiString DisplayName() const;
  virtual void SetDisplayName(const AnsiString& value);

protected:
  // Tells the collection (outside BeginUpdate/EndUpdate): Update(this), or Update(nullptr) when
  // allItems.
  void Changed(bool allItems);

private:
  friend class TCollection;
  TCollection* collection_ = nullptr;
  int id_ = 0;
};

// The item class of a collection: a TCollectionItem descendant's class reference.
using TCollectionItemClass = TClass;

class TCollection : public TPersistent {
  RP_DECLARE_CLASS(TCollection)
public:
  // Raises EInvalidCast when itemClass is not a creatable TCollectionItem class.
  explicit TCollection(TCollectionItemClass itemClass);
  ~TCollection() override;

  TCollectionItem* Add();
  template <class T> T* AddItem() { return static_cast<T*>(Add()); }
  // Replaces the items by copies of source's items (each new item Assigns the source item).
  void Assign(TPersistent* source) override;
  virtual void BeginUpdate();
  virtual void EndUpdate();
  void Clear();
  // Raises EListError "Der Index der Liste überschreitet das Maximum (%d)".
  void Delete(int index);
  TCollectionItem* FindItemID(int id) const;
  // A new item at index (0..Count); raises EListError for other indexes without adding one.
  TCollectionItem* Insert(int index);

  int Count() const { return static_cast<int>(items_.size()); }
  TCollectionItem* Items(int index) const;
  template <class T> T* ItemAs(int index) const { return static_cast<T*>(Items(index)); }
  // Assigns value to the item at index.
  void SetItems(int index, TCollectionItem* value);
  int UpdateCount() const { return updateCount_; }
  virtual TPersistent* GetOwner() const { return nullptr; }

protected:
  // Called when the collection changed outside BeginUpdate/EndUpdate: item is the changed item,
  // nullptr when several or all changed.
  virtual void Update(TCollectionItem* item);
  virtual void Notify(TCollectionItem* item, TCollectionNotification action);
  void Changed();

private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* item);
  void RemoveItem(TCollectionItem* item);
  [[noreturn]] static void IndexError(int index);

  TCollectionItemClass itemClass_;
  std::vector<TCollectionItem*> items_;
  int updateCount_ = 0;
  int nextId_ = 0;
};

// A collection that knows its owner (a component or another persistent object).
class TOwnedCollection : public TCollection {
  RP_DECLARE_CLASS(TOwnedCollection)
public:
  TOwnedCollection(TPersistent* owner, TCollectionItemClass itemClass)
      : TCollection(itemClass), owner_(owner) {}
  TPersistent* GetOwner() const override { return owner_; }

private:
  TPersistent* owner_;
};
