/*
 * Tests TComponent ownership and notification. An owner frees its components last first, and
 * freeing an owned component takes it out of its owner and tells the siblings. FreeNotification
 * links components of different owners, and SetPartner moves such a link when a reference is
 * repointed. The tests also cover name validation, InsertComponent, FindComponent, the clamping of
 * ComponentIndex, the published Tag and Name properties, and construction through the class
 * record. TProbe writes its destruction and every notification about another component into a
 * shared log vector, so each test compares the exact order of events. Components made with new and
 * never deleted are freed by their owners, and the sanitizers would catch a double free.
 */
#include "platform/rtl/Components.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Logs its destruction and the notifications it receives.
class TProbe : public TComponent {
  RP_DECLARE_CLASS(TProbe)
public:
  // The tag prefixes every log entry. A null log turns logging off for this probe.
  TProbe(TComponent* owner, std::string tag, std::vector<std::string>* log)
      : TComponent(owner), tag_(std::move(tag)), log_(log) {}
  // Used when the class record constructs a probe. log_ stays null, so such a probe records
  // nothing.
  explicit TProbe(TComponent* owner) : TComponent(owner) {}
  ~TProbe() override {
    if (log_ != nullptr) log_->push_back("free " + tag_);
  }
  // The base Notification runs first so its own bookkeeping happens before the probe reacts. On
  // opRemove, watched and alsoWatched are reset if they point at the leaving component, so the
  // references never dangle. The SetPartner tests rely on this.
  void Notification(TComponent* component, TOperation operation) override {
    TComponent::Notification(component, operation);
    if (log_ != nullptr && component != this)
      log_->push_back(tag_ + (operation == opInsert ? " +" : " -") + NameOf(component));
    if (operation == opRemove && component == watched) watched = nullptr;
    if (operation == opRemove && component == alsoWatched) alsoWatched = nullptr;
  }
  TComponent* watched = nullptr;
  TComponent* alsoWatched = nullptr;

private:
  // Returns "?" for an unnamed component so that such log entries are still readable.
  static std::string NameOf(TComponent* c) { return c->Name().empty() ? "?" : c->Name(); }
  std::string tag_;
  std::vector<std::string>* log_ = nullptr;
};
RP_IMPLEMENT_CLASS(TProbe, TComponent) {}

TEST(TComponent, OwnerFreesItsComponentsLastFirst) {
  std::vector<std::string> log;
  {
    // The owner lives on the stack, so the end of the block frees it together with all its owned
    // probes.
    TComponent owner(nullptr);
    new TProbe(&owner, "a", &log);
    auto* b = new TProbe(&owner, "b", &log);
    new TProbe(b, "b1", &log);
    new TProbe(&owner, "c", &log);
    EXPECT_EQ(owner.ComponentCount(), 3);
    EXPECT_EQ(b->Owner(), &owner);
    EXPECT_EQ(b->ComponentIndex(), 1);
    // Each construction notified the probes already owned by this owner, and those entries would
    // otherwise come first in the log.
    log.clear(); // the insertions were announced to the probes; only the frees matter here
  }
  // "free b" comes before "free b1" because TProbe's destructor body logs first, and only then
  // does the TComponent base destructor free b's own component.
  EXPECT_EQ(log, (std::vector<std::string>{"free c", "free b", "free b1", "free a"}));
}

TEST(TComponent, FreeingAnOwnedComponentRemovesItAndTellsTheSiblings) {
  std::vector<std::string> log;
  TComponent owner(nullptr);
  auto* watcher = new TProbe(&owner, "w", &log);
  // The doomed probe gets a null log, so only the watcher's entries show up.
  auto* doomed = new TProbe(&owner, "d", nullptr);
  doomed->SetName("Doomed");
  // The insertion was announced inside the constructor, before SetName, so the name is still empty
  // and NameOf gives "?".
  EXPECT_EQ(log, (std::vector<std::string>{"w +?"})); // told about the insertion (still unnamed)
  log.clear();
  delete doomed;
  EXPECT_EQ(log, (std::vector<std::string>{"w -Doomed"}));
  EXPECT_EQ(owner.ComponentCount(), 1);
  EXPECT_EQ(owner.Components(0), watcher);
  try {
    // Only index 0 remains. The error message carries the bad index 1.
    owner.Components(1);
    FAIL();
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), Utf8ToAnsi("Der Index der Liste überschreitet das Maximum (1)"));
  }
}

TEST(TComponent, FreeNotificationReachesComponentsOfOtherOwners) {
  std::vector<std::string> log;
  TComponent formA(nullptr);
  // The second owner is on the heap so it can be deleted halfway through the test, taking `used`
  // with it.
  auto* formB = new TComponent(nullptr);
  auto* user = new TProbe(&formA, "user", &log);
  auto* used = new TProbe(formB, "used", &log);
  used->SetName("Used");
  user->watched = used;
  // Links two components with different owners. The flag on `user` shows that the link is set.
  user->FreeNotification(used);
  EXPECT_TRUE(user->ComponentState().Contains(csFreeNotification));
  log.clear();
  delete formB; // frees `used`, which tells `user`
  // The opRemove notification reached user->Notification, which reset the pointer.
  EXPECT_EQ(user->watched, nullptr);
  // The descendant's destructor runs first, then the component base sends the notification.
  EXPECT_EQ(log, (std::vector<std::string>{"free used", "user -Used"}));
  // Both sides forgot each other: freeing `user` now touches nothing that is gone (ASan).
  delete user;
}

TEST(TComponent, RemoveFreeNotificationStopsTheMessage) {
  std::vector<std::string> log;
  auto* a = new TProbe(nullptr, "a", &log);
  auto* b = new TProbe(nullptr, "b", &log);
  a->FreeNotification(b);
  // Removing the only link also clears csFreeNotification. As a result, deleting b logs only its
  // own free and nothing from a.
  a->RemoveFreeNotification(b);
  EXPECT_FALSE(a->ComponentState().Contains(csFreeNotification));
  delete b;
  delete a;
  EXPECT_EQ(log, (std::vector<std::string>{"free b", "free a"}));
}

// A reference set with SetPartner is cleared when its partner goes, and only its current partner
// still tells the component anything.
TEST(TComponent, SetPartnerMovesTheFreeNotificationToTheNewPartner) {
  std::vector<std::string> log;
  auto* user = new TProbe(nullptr, "user", &log);
  auto* first = new TProbe(nullptr, "first", &log);
  auto* second = new TProbe(nullptr, "second", &log);
  first->SetName("First");
  second->SetName("Second");
  // The result tells whether the reference changed: true for null to first, false for first to
  // first, and true for first to second.
  EXPECT_TRUE(SetPartner(user, user->watched, first));
  EXPECT_FALSE(SetPartner(user, user->watched, first));
  EXPECT_TRUE(SetPartner(user, user->watched, second));
  log.clear();
  delete first; // no longer a partner: the user hears nothing
  EXPECT_EQ(user->watched, second);
  delete second;
  EXPECT_EQ(user->watched, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"free first", "free second", "user -Second"}));
  // Null to null changes nothing, so the result is false.
  EXPECT_FALSE(SetPartner(user, user->watched, nullptr));
  delete user;
}

// Two references of one component on the same partner: moving one of them away leaves the other
// its notification, so it is still cleared when the partner goes.
TEST(TComponent, SetPartnerKeepsTheNotificationAnotherReferenceShares) {
  std::vector<std::string> log;
  auto* user = new TProbe(nullptr, "user", &log);
  auto* shared = new TProbe(nullptr, "shared", &log);
  auto* other = new TProbe(nullptr, "other", &log);
  shared->SetName("Shared");
  other->SetName("Other");
  // The fourth argument names the other reference that may point at the same partner. Both
  // references are set to `shared` here.
  SetPartner(user, user->watched, shared, user->alsoWatched);
  SetPartner(user, user->alsoWatched, shared, user->watched);
  // Because alsoWatched still points at `shared`, the link to `shared` stays. That is why
  // alsoWatched is cleared when `shared` is freed.
  EXPECT_TRUE(SetPartner(user, user->watched, other, user->alsoWatched));
  log.clear();
  delete shared;
  EXPECT_EQ(user->alsoWatched, nullptr);
  EXPECT_EQ(user->watched, other);
  delete other;
  EXPECT_EQ(user->watched, nullptr);
  EXPECT_EQ(log,
            (std::vector<std::string>{"free shared", "user -Shared", "free other", "user -Other"}));
  delete user;
}

// A valid name starts with a letter or an underscore and goes on with letters, digits or
// underscores. A non-ASCII letter such as ö is refused. Names are compared with the owner's other
// components without regard to letter case.
TEST(TComponent, NamesAreValidatedAsThePlatformDoes) {
  TComponent owner(nullptr);
  auto* first = new TComponent(&owner);
  auto* second = new TComponent(&owner);
  first->SetName("Button1");
  struct Case {
    const char* name;
    const char* error; // nullptr: accepted
  };
  const Case cases[] = {
      {"_Edit_2", nullptr},
      {"", nullptr}, // any number of components may be unnamed
      {"2Button", "'2Button' ist kein gültiger Komponentenname"},
      {"Btn 1", "'Btn 1' ist kein gültiger Komponentenname"},
      {"Knöpfchen", "'Knöpfchen' ist kein gültiger Komponentenname"},
      {"button1", "Eine Komponente mit der Bezeichnung button1 existiert bereits"},
  };
  for (const Case& c : cases) {
    // Converted to 1252 so that "ö" is a single byte, as the component stores it.
    AnsiString name = Utf8ToAnsi(c.name);
    if (c.error == nullptr) {
      // second is renamed in turn to "_Edit_2" and then to "". The refused names that follow leave
      // it unnamed.
      second->SetName(name);
      EXPECT_EQ(second->Name(), name);
      continue;
    }
    try {
      second->SetName(name);
      ADD_FAILURE() << c.name;
    } catch (const EComponentError& e) {
      EXPECT_EQ(e.Message(), Utf8ToAnsi(c.error));
    }
  }
  // A different letter case of its own name is a rename, not a clash.
  first->SetName("BUTTON1");
  EXPECT_EQ(first->Name(), "BUTTON1");
}

TEST(TComponent, InsertComponentMovesBetweenOwnersAndRefusesCycles) {
  std::vector<std::string> log;
  TComponent first(nullptr);
  TComponent second(nullptr);
  auto* moved = new TProbe(&first, "m", &log);
  auto* child = new TComponent(moved);
  // InsertComponent takes moved out of first before adding it to second, so exactly one owner
  // remains.
  second.InsertComponent(moved);
  EXPECT_EQ(first.ComponentCount(), 0);
  EXPECT_EQ(second.Components(0), moved);
  EXPECT_EQ(moved->Owner(), &second);
  // moved owns child, so making child the owner of moved would form a cycle. Owning itself is
  // refused as well. After both refusals the owner is unchanged.
  EXPECT_THROW(child->InsertComponent(moved), EComponentError);
  EXPECT_THROW(moved->InsertComponent(moved), EComponentError);
  EXPECT_EQ(moved->Owner(), &second);
  // Only the new owner frees it (a double free would show under the sanitizers).
}

TEST(TComponent, FindComponentIgnoresLetterCase) {
  TComponent owner(nullptr);
  auto* edit = new TComponent(&owner);
  edit->SetName("EditName");
  new TComponent(&owner); // unnamed
  // Matching is on the whole name and ignores case. An empty name finds nothing, even though an
  // unnamed component exists.
  EXPECT_EQ(owner.FindComponent("editNAME"), edit);
  EXPECT_EQ(owner.FindComponent("Edit"), nullptr);
  EXPECT_EQ(owner.FindComponent(""), nullptr);
  EXPECT_EQ(owner.FindComponent("EditName2"), nullptr);
}

TEST(TComponent, ComponentIndexIsClampedAndTagIsPublished) {
  TComponent owner(nullptr);
  auto* a = new TComponent(&owner);
  auto* b = new TComponent(&owner);
  auto* c = new TComponent(&owner);
  // Indexes are clamped to 0..Count-1: -5 moves c to the front and 99 moves it to the end.
  c->SetComponentIndex(-5);
  EXPECT_EQ(owner.Components(0), c);
  c->SetComponentIndex(99);
  EXPECT_EQ(owner.Components(2), c);
  EXPECT_EQ(a->ComponentIndex(), 0);
  EXPECT_EQ(b->ComponentIndex(), 1);
  // A component without an owner reports -1.
  EXPECT_EQ(owner.ComponentIndex(), -1);

  // Both properties are set by name. Name goes through the same validation as SetName, so "FIRST"
  // for b clashes with a's "First".
  SetPropValue(a, "Tag", Variant(-3));
  SetPropValue(a, "Name", Variant(AnsiString("First")));
  EXPECT_EQ(a->Tag(), -3);
  EXPECT_EQ(owner.FindComponent("first"), a);
  EXPECT_THROW(SetPropValue(b, "Name", Variant(AnsiString("FIRST"))), EComponentError);
}

TEST(TComponent, ConstructByNameCreatesTheDescendantWithItsOwner) {
  TComponent owner(nullptr);
  // Create(owner) on the class record runs TProbe's owner-only constructor, and the new probe is
  // inserted into owner as its first component.
  TObject* made = TProbe::StaticClass()->Create(&owner);
  EXPECT_EQ(made->ClassType(), TProbe::StaticClass());
  EXPECT_EQ(owner.Components(0), made);
  // Without an owner nothing frees the probe, so unique_ptr deletes it.
  std::unique_ptr<TObject> orphan(TProbe::StaticClass()->Create(nullptr));
  EXPECT_EQ(static_cast<TComponent*>(orphan.get())->Owner(), nullptr);
}

} // namespace
