/*
 * Tests the mapping between objects and integer handles. 0 stands for nullptr. Each object gets
 * one positive handle on its first ObjectToHandle call and keeps it. Destroying the object retires
 * the handle for good. Looking up a dead or unknown handle raises EInvalidPointer, except in
 * FindHandleObject, which returns nullptr.
 */
#include "platform/rtl/Handles.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/StringLists.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

TEST(Handles, NilIsZeroAndHandlesAreStablePerObject) {
  EXPECT_EQ(ObjectToHandle(nullptr), 0);
  EXPECT_EQ(HandleToObject(0), nullptr);
  // Handle 0 counts as live, so nil passes the liveness check.
  EXPECT_TRUE(IsLiveHandle(0));

  TStringList a;
  TList b;
  EXPECT_EQ(ExistingHandle(&a), 0); // none before the first exposure
  TObjectHandle ha = ObjectToHandle(&a);
  TObjectHandle hb = ObjectToHandle(&b);
  EXPECT_GT(ha, 0);
  EXPECT_NE(ha, hb);
  EXPECT_EQ(ObjectToHandle(&a), ha);
  EXPECT_EQ(ExistingHandle(&a), ha);
  EXPECT_EQ(HandleToObject(ha), &a);
  EXPECT_EQ(FindHandleObject(ha), &a);
  EXPECT_EQ(FindHandleObject(0), nullptr);
  EXPECT_EQ(HandleToObjectAs<TStringList>(ha), &a);
  EXPECT_EQ(HandleToObjectAs<TStrings>(ha), &a);
  // HandleToObjectAs checks the class: both TStringList and TStrings are accepted for this object,
  // while the unrelated TList raises EInvalidCast.
  EXPECT_THROW(HandleToObjectAs<TList>(ha), EInvalidCast);
}

TEST(Handles, DeadAndUnknownHandlesRaise) {
  std::size_t before = LiveHandleCount();
  auto list = std::make_unique<TStringList>();
  TObjectHandle handle = ObjectToHandle(list.get());
  EXPECT_EQ(LiveHandleCount(), before + 1);
  list.reset();
  // Only the object was destroyed here, with no handle call, yet the live count drops; a handle's
  // entry follows its object's lifetime.
  EXPECT_EQ(LiveHandleCount(), before);
  EXPECT_FALSE(IsLiveHandle(handle));
  // The looking form answers nullptr where the others raise.
  EXPECT_EQ(FindHandleObject(handle), nullptr);
  EXPECT_EQ(FindHandleObject(5), nullptr);
  EXPECT_EQ(FindHandleObject(-1), nullptr);
  try {
    HandleToObject(handle);
    FAIL();
  } catch (const EInvalidPointer& e) {
    EXPECT_EQ(e.Message(), Utf8ToAnsi("Ungültige Objektreferenz (" + std::to_string(handle) + ")"));
  }
  EXPECT_THROW(HandleToObject(5), EInvalidPointer);
  EXPECT_THROW(HandleToObject(-1), EInvalidPointer);

  // A new object never inherits the dead one's handle.
  TStringList next;
  EXPECT_NE(ObjectToHandle(&next), handle);
  EXPECT_THROW(HandleToObject(handle), EInvalidPointer);
}

TEST(Handles, ConcurrentExposureGivesOneHandlePerObject) {
  TStringList shared;
  TObjectHandle seen[4] = {};
  std::vector<std::thread> threads;
  for (auto& slot : seen)
    threads.emplace_back([&shared, &slot] {
      // Each iteration also exposes a fresh TList on the stack, so handles are created and retired
      // while four threads race to expose the same shared list; all four must read back one
      // handle.
      for (int i = 0; i < 1000; ++i) {
        TList temporary;
        ObjectToHandle(&temporary);
        slot = ObjectToHandle(&shared);
      }
    });
  for (auto& t : threads)
    t.join();
  for (TObjectHandle h : seen)
    EXPECT_EQ(h, seen[0]);
  EXPECT_EQ(HandleToObject(seen[0]), &shared);
}

} // namespace
