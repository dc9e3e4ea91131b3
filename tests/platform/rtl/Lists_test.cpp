/*
 * Tests TList, a list of untyped pointers, and the owning TObjectList. It covers the indexes the
 * editing calls return, the EListError messages for bad indexes and capacities, the capacity
 * growth sequence, the Notify calls a subclass receives and the order Sort leaves equal keys in.
 * It also checks that an owning TObjectList deletes the objects it drops but not those it
 * extracts.
 */
#include "platform/rtl/Lists.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// Turns a small integer into a pointer value, so list contents can be written and compared as
// plain numbers.
void* P(std::intptr_t n) {
  return reinterpret_cast<void*>(n);
}

std::vector<std::intptr_t> Values(const TList& list) {
  std::vector<std::intptr_t> result;
  for (int i = 0; i < list.Count(); ++i)
    result.push_back(reinterpret_cast<std::intptr_t>(list.Get(i)));
  return result;
}

// Expected EListError text for an out-of-range index, converted with Utf8ToAnsi so it compares
// with the message bytes.
AnsiString IndexText(int index) {
  return Utf8ToAnsi("Der Index der Liste überschreitet das Maximum (" + std::to_string(index) +
                    ")");
}

// Records the notifications a list sends.
class TRecordingList : public TList {
public:
  // Each Notify call in the order received, as item and action.
  std::vector<std::pair<std::intptr_t, TListNotification>> seen;

protected:
  void Notify(void* item, TListNotification action) override {
    seen.emplace_back(reinterpret_cast<std::intptr_t>(item), action);
  }
};

TEST(TList, EditingOperationsKeepOrderAndReturnIndexes) {
  TList list;
  EXPECT_EQ(list.Add(P(1)), 0);
  EXPECT_EQ(list.Add(P(2)), 1);
  list.Insert(0, P(3));
  // Inserting at index Count appends, so 4 ends up last.
  list.Insert(3, P(4));
  EXPECT_EQ(Values(list), (std::vector<std::intptr_t>{3, 1, 2, 4}));
  EXPECT_EQ(list.IndexOf(P(2)), 2);
  EXPECT_EQ(list.IndexOf(P(9)), -1);
  // Remove returns the index the item had, or -1 when it is absent.
  EXPECT_EQ(list.Remove(P(1)), 1);
  EXPECT_EQ(list.Remove(P(1)), -1);
  list.Move(0, 2); // 1 2 4 -> ... 3 to the end
  EXPECT_EQ(Values(list), (std::vector<std::intptr_t>{2, 4, 3}));
  list.Move(2, 0);
  EXPECT_EQ(Values(list), (std::vector<std::intptr_t>{3, 2, 4}));
  list.Exchange(0, 2);
  EXPECT_EQ(Values(list), (std::vector<std::intptr_t>{4, 2, 3}));
  EXPECT_EQ(list.First(), P(4));
  EXPECT_EQ(list.Last(), P(3));
  // Growing the count fills the new slots with nullptr; Pack then drops them along with the nil
  // inserted at 1.
  list.SetCount(5);
  EXPECT_EQ(Values(list), (std::vector<std::intptr_t>{4, 2, 3, 0, 0}));
  list.Insert(1, nullptr);
  list.Pack();
  EXPECT_EQ(Values(list), (std::vector<std::intptr_t>{4, 2, 3}));
  list.SetCount(1);
  EXPECT_EQ(Values(list), (std::vector<std::intptr_t>{4}));
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  // Clear releases the storage as well, so the capacity drops to 0.
  EXPECT_EQ(list.Capacity(), 0);
}

TEST(TList, BadIndexesRaiseTheListErrors) {
  TList list;
  list.Add(P(1));
  list.Add(P(2));
  struct Case {
    const char* what;
    std::function<void()> action;
    int reported;
  };
  // Each case gives the index the message must report, which is the first bad one: with two items,
  // Exchange(0, 2) reports 2.
  const Case cases[] = {
      {"Get(-1)", [&] { list.Get(-1); }, -1},
      {"Get(Count)", [&] { list.Get(2); }, 2},
      {"Put", [&] { list.Put(2, P(3)); }, 2},
      {"Delete", [&] { list.Delete(5); }, 5},
      {"Insert past end", [&] { list.Insert(3, P(3)); }, 3},
      {"Exchange", [&] { list.Exchange(0, 2); }, 2},
      {"Move target", [&] { list.Move(0, 2); }, 2},
  };
  for (const Case& c : cases) {
    try {
      c.action();
      ADD_FAILURE() << c.what;
    } catch (const EListError& e) {
      EXPECT_EQ(e.Message(), IndexText(c.reported)) << c.what;
    }
  }
  EXPECT_EQ(Values(list), (std::vector<std::intptr_t>{1, 2})); // nothing changed on the way
  TList empty;
  EXPECT_THROW(empty.First(), EListError);
  EXPECT_THROW(empty.Last(), EListError);
  try {
    // A capacity below the current Count of 2 is refused, and the message carries the requested
    // capacity.
    list.SetCapacity(1);
    FAIL();
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), Utf8ToAnsi("Die Kapazität der Liste ist erschöpft (1)"));
  }
  EXPECT_THROW(list.SetCount(-1), EListError);
}

TEST(TList, CapacityGrowsInThePlatformsSteps) {
  TList list;
  std::vector<int> capacities;
  for (int i = 0; i < 100; ++i) {
    list.Add(P(i + 1));
    if (capacities.empty() || capacities.back() != list.Capacity())
      capacities.push_back(list.Capacity());
  }
  // Expected steps: +4 up to 12, then +16 up to 76, then a quarter of the capacity: 76 + 76/4 = 95
  // and 95 + 95/4 = 118.
  EXPECT_EQ(capacities, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
  // SetCapacity above Count enlarges the storage and leaves Count unchanged.
  list.SetCapacity(500);
  EXPECT_EQ(list.Capacity(), 500);
  EXPECT_EQ(list.Count(), 100);
}

TEST(TList, NotificationsTellAddedDeletedAndExtracted) {
  TRecordingList list;
  list.Add(P(1));
  list.Add(nullptr); // nil entries are never announced
  list.Add(P(2));
  list.Put(1, P(3));
  // Replacing announces the old item's deletion before the new item's addition; replacing the nil
  // at 1 only announced the addition of 3.
  list.Put(0, P(4));
  list.Delete(1);
  EXPECT_EQ(list.Extract(P(2)), P(2));
  // Extracting an item that is not in the list returns nullptr and sends no notification.
  EXPECT_EQ(list.Extract(P(99)), nullptr);
  using V = std::vector<std::pair<std::intptr_t, TListNotification>>;
  EXPECT_EQ(list.seen, (V{{1, lnAdded},
                          {2, lnAdded},
                          {3, lnAdded},
                          {1, lnDeleted},
                          {4, lnAdded},
                          {3, lnDeleted},
                          {2, lnExtracted}}));
  EXPECT_EQ(Values(list), (std::vector<std::intptr_t>{4}));
}

TEST(TList, SortOrdersByTheComparisonWithThePlatformsQuicksort) {
  // Items compare by value / 10 only, so the order among equal keys shows the algorithm: this is
  // where the platform's quicksort leaves them (a stable sort would give 11 12 13 ...).
  TList list;
  for (std::intptr_t v : {12, 11, 21, 22, 13, 23, 14})
    list.Add(P(v));
  auto byTens = [](void* a, void* b) {
    auto x = reinterpret_cast<std::intptr_t>(a) / 10;
    auto y = reinterpret_cast<std::intptr_t>(b) / 10;
    return x < y ? -1 : x > y ? 1 : 0;
  };
  list.Sort(byTens);
  EXPECT_EQ(Values(list), (std::vector<std::intptr_t>{14, 13, 12, 11, 23, 21, 22}));

  // Larger inputs, including ones with many equal keys, come out ordered.
  std::mt19937 random(7);
  // Two keys give 5000 items in long runs of equal keys, while 1000 keys give mostly distinct
  // ones; only the ascending order is checked, not where equal items land.
  for (int keys : {2, 1000}) {
    TList big;
    for (int i = 0; i < 5000; ++i)
      big.Add(P(10 * (1 + static_cast<int>(random() % keys))));
    big.Sort(byTens);
    for (int i = 1; i < big.Count(); ++i)
      ASSERT_LE(byTens(big.Get(i - 1), big.Get(i)), 0);
  }
}

// Counts its live instances through a referenced int, so tests can see when a list deletes an
// object.
class TCounted : public TObject {
public:
  explicit TCounted(int& live) : live_(live) { ++live_; }
  ~TCounted() override { --live_; }

private:
  int& live_;
};

class TCountedChild : public TCounted {
  RP_DECLARE_CLASS(TCountedChild)
public:
  using TCounted::TCounted;
};
RP_IMPLEMENT_CLASS(TCountedChild, TObject) {}

TEST(TObjectList, OwnedObjectsAreFreedWhenDeletedButNotWhenExtracted) {
  int live = 0;
  TCounted* extracted = nullptr;
  {
    TObjectList list;
    for (int i = 0; i < 5; ++i)
      list.Add(new TCounted(live));
    EXPECT_EQ(live, 5);
    list.Delete(0);
    // Items(0) is now the object that was second; Remove frees it and returns index 0.
    EXPECT_EQ(list.Remove(list.Items(0)), 0);
    // From 5, Delete and Remove freed two, leaving 3; SetItems adds one and frees the one it
    // replaces, so the count stays 3.
    list.SetItems(0, new TCounted(live)); // the replaced object goes
    EXPECT_EQ(live, 3);
    // Extract takes the last object out without freeing it, so live stays 3 and the pointer is
    // deleted by hand below.
    extracted = static_cast<TCounted*>(list.Extract(list.Last()));
    EXPECT_EQ(live, 3);
    EXPECT_EQ(list.Count(), 2);
  } // the destructor frees the rest
  // The list's destructor freed the two objects it still held, leaving only the extracted one
  // alive.
  EXPECT_EQ(live, 1);
  delete extracted;

  // Built with false, the list does not own its items, so Clear leaves the stack object kept
  // alive.
  TObjectList borrowing(false);
  TCounted kept(live);
  borrowing.Add(&kept);
  borrowing.Clear();
  EXPECT_EQ(live, 1);
}

TEST(TObjectList, FindInstanceOfMatchesExactOrInheritedClasses) {
  int live = 0;
  TObjectList list;
  list.Add(new TObjectList());
  list.Add(new TCountedChild(live));
  list.Add(new TList());
  // By default only the exact class counts, which finds the plain TList at 2. With false, the
  // TObjectList at 0 matches as well. The third argument is the index the search starts from.
  EXPECT_EQ(list.FindInstanceOf(TList::StaticClass()), 2);
  EXPECT_EQ(list.FindInstanceOf(TList::StaticClass(), false), 0);
  EXPECT_EQ(list.FindInstanceOf(TList::StaticClass(), false, 1), 2);
  EXPECT_EQ(list.FindInstanceOf(TCountedChild::StaticClass()), 1);
  // Starting at 2 skips the child at 1, so the search returns -1.
  EXPECT_EQ(list.FindInstanceOf(TCountedChild::StaticClass(), true, 2), -1);
}

} // namespace
