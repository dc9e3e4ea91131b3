/*
 * Tests TCollection: items made through the collection know their index and keep an ID that is not
 * handed out again, moves and deletes renumber the rest, bad indexes raise EListError and leave
 * the collection as it was, changes are reported through Update and held back inside
 * BeginUpdate/EndUpdate, and Assign copies contents item by item. Every collection here is built
 * on TNamedItem. TWatchedCollection records each Update call so the order of reports can be
 * compared. Texts reads the items' texts in index order for those comparisons.
 */
#include "platform/rtl/Collections.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class TNamedItem : public TCollectionItem {
  RP_DECLARE_CLASS(TNamedItem)
public:
  explicit TNamedItem(TCollection* collection) : TCollectionItem(collection) {}
  AnsiString Text;
  // Copies only Text from another TNamedItem; any other source goes to the base Assign.
  // TCollection::Assign and SetItems copy through this method.
  void Assign(TPersistent* source) override {
    if (auto* other = dynamic_cast<TNamedItem*>(source)) {
      Text = other->Text;
      return;
    }
    TCollectionItem::Assign(source);
  }
};
// Gives TNamedItem the class record that the collections below are built with and that ClassType
// is compared against.
RP_IMPLEMENT_CLASS(TNamedItem, TCollectionItem) {}

// Records the Update calls.
class TWatchedCollection : public TCollection {
public:
  TWatchedCollection() : TCollection(TNamedItem::StaticClass()) {}
  std::vector<std::string> updates;

protected:
  // A null item means the whole collection changed and is logged as "all". Otherwise the item's
  // own Text is logged. The static_cast holds because this collection only makes TNamedItem items.
  void Update(TCollectionItem* item) override {
    updates.push_back(item == nullptr ? "all" : static_cast<TNamedItem*>(item)->Text);
  }
};

std::vector<std::string> Texts(const TCollection& c) {
  std::vector<std::string> result;
  for (int i = 0; i < c.Count(); ++i)
    result.push_back(c.ItemAs<TNamedItem>(i)->Text);
  return result;
}

TEST(TCollection, ItemsKnowTheirIndexAndKeepTheirIds) {
  TCollection items(TNamedItem::StaticClass());
  for (const char* t : {"a", "b", "c"})
    items.AddItem<TNamedItem>()->Text = t;
  EXPECT_EQ(items.Items(1)->ClassType(), TNamedItem::StaticClass());
  EXPECT_EQ(items.Items(2)->Index(), 2);
  // Moving "a" (ID 0) from index 0 to 2 shifts "b" and "c" down one place, while "a" keeps its ID.
  items.Items(0)->SetIndex(2);
  EXPECT_EQ(Texts(items), (std::vector<std::string>{"b", "c", "a"}));
  EXPECT_EQ(items.Items(2)->ID(), 0);

  // IDs 0 to 2 are taken, so the inserted item gets 3. It lands at index 1 and pushes "c" and "a"
  // up.
  static_cast<TNamedItem*>(items.Insert(1))->Text = "new";
  EXPECT_EQ(Texts(items), (std::vector<std::string>{"b", "new", "c", "a"}));
  EXPECT_EQ(items.Items(1)->ID(), 3);

  // This removes "b". After that, "c" (ID 2) sits at index 1 behind "new".
  items.Delete(0);
  EXPECT_EQ(items.FindItemID(1), nullptr); // "b" had ID 1
  EXPECT_EQ(items.FindItemID(2), items.Items(1));
  delete items.Items(0); // an item freed directly leaves its collection
  EXPECT_EQ(Texts(items), (std::vector<std::string>{"c", "a"}));
  items.Clear();
  EXPECT_EQ(items.Count(), 0);
  // Clear does not reset the ID counter: after 0 to 3 the next ID is 4.
  EXPECT_EQ(items.AddItem<TNamedItem>()->ID(), 4); // IDs are never given twice
}

TEST(TCollection, BadIndexesRaiseWithoutChangingTheCollection) {
  TCollection items(TNamedItem::StaticClass());
  items.Add();
  // With one item, index 1 (equal to Count) is still a valid insert position, so 2 is the first
  // bad index above it and -1 the first below.
  const int bad[] = {-1, 2};
  for (int index : bad) {
    try {
      items.Insert(index);
      ADD_FAILURE() << index;
    } catch (const EListError& e) {
      EXPECT_EQ(e.Message(), Utf8ToAnsi("Der Index der Liste überschreitet das Maximum (" +
                                        std::to_string(index) + ")"));
    }
  }
  EXPECT_EQ(items.Count(), 1);
  EXPECT_THROW(items.Items(1), EListError);
  EXPECT_THROW(items.Delete(-1), EListError);
  // With a single item, 1 is outside 0..Count-1 for a move as well.
  EXPECT_THROW(items.Items(0)->SetIndex(1), EListError);
  // The collection's constructor checks that the class is an item class, and TCollection itself is
  // not one.
  EXPECT_THROW({ TCollection bad(TCollection::StaticClass()); }, EInvalidCast); // not an item class
}

TEST(TCollection, UpdatesAreHeldBackInsideBeginUpdate) {
  TWatchedCollection items;
  auto* first = items.AddItem<TNamedItem>(); // the collection changed: "all"
  first->Text = "first";
  items.BeginUpdate();
  items.Add();
  items.Add();
  items.Delete(2);
  items.EndUpdate();          // one "all" for the whole block
  first->SetIndex(1);         // a move changes all items
  first->SetDisplayName("x"); // an item's own change names it
  items.Clear();
  // Add gives "all", the update block gives one "all", the move gives "all", the display name
  // change names its item ("first") and Clear gives "all".
  EXPECT_EQ(items.updates, (std::vector<std::string>{"all", "all", "all", "first", "all"}));
}

TEST(TCollection, AssignCopiesItemsThroughTheirAssign) {
  TCollection source(TNamedItem::StaticClass());
  for (const char* t : {"x", "y"})
    source.AddItem<TNamedItem>()->Text = t;
  TCollection target(TNamedItem::StaticClass());
  target.AddItem<TNamedItem>()->Text = "old";
  // Assign drops "old" and rebuilds target from source, copying each item through
  // TNamedItem::Assign.
  target.Assign(&source);
  EXPECT_EQ(Texts(target), (std::vector<std::string>{"x", "y"}));
  auto* replacement = target.AddItem<TNamedItem>();
  replacement->Text = "z";
  // SetItems copies replacement's contents into item 0 and does not move the pointer, so "z"
  // appears at both index 0 and index 2.
  target.SetItems(0, replacement);
  EXPECT_EQ(Texts(target), (std::vector<std::string>{"z", "y", "z"}));
  // Items move between collections.
  replacement->SetCollection(&source);
  EXPECT_EQ(Texts(source), (std::vector<std::string>{"x", "y", "z"}));
  EXPECT_EQ(target.Count(), 2);
}

} // namespace
