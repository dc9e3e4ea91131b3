/*
 * Builds an ownership tree: each component lists what it owns in components_ and points to its
 * owner in owner_. Names are checked by the owner and must be unique among its components,
 * ignoring case. Free notifications link components outside a shared owner in both directions
 * through freeNotifies_. Destruction runs Destroying over the subtree, tells free-notification
 * partners, deletes owned components from the back, and finally leaves the owner.
 */
#include "platform/rtl/Components.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>

// Registers Name and Tag as properties with their getters, setters and type names.
RP_IMPLEMENT_CLASS(TComponent, TPersistent) {
  c.Property("Name", &TComponent::Name, &TComponent::SetName, "TComponentName");
  c.Property("Tag", &TComponent::Tag, &TComponent::SetTag, "Longint");
}

namespace rtl_detail {
// A null owner passes as null; an owner that is not a TComponent raises EInvalidCast.
TComponent* OwnerAsComponent(TObject* owner) {
  if (owner == nullptr) return nullptr;
  auto* component = dynamic_cast<TComponent*>(owner);
  if (component == nullptr) throw EInvalidCast(SInvalidCast());
  return component;
}
} // namespace rtl_detail

TComponent::TComponent(TComponent* owner) {
  // Goes through InsertComponent, so the owner's checks and opInsert notifications apply during
  // construction.
  if (owner != nullptr) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  Destroying();
  // Each receiver normally removes itself from the list (Notification -> RemoveFreeNotification);
  // one that does not is dropped here, so the loop always ends.
  while (!freeNotifies_.empty()) {
    // The base Notification calls RemoveFreeNotification(this), which removes other from this
    // list. If the back is still other afterwards, the link is dropped in both directions here.
    TComponent* other = freeNotifies_.back();
    other->Notification(this, opRemove);
    if (!freeNotifies_.empty() && freeNotifies_.back() == other) {
      freeNotifies_.pop_back();
      other->RemoveNotification(this);
    }
  }
  DestroyComponents();
  // RemoveComponent tells the owner and its other components with opRemove before the pointer
  // leaves the owner's list.
  if (owner_ != nullptr) owner_->RemoveComponent(this);
}

TComponent* TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount())
    throw EListError(FormatErrorText(SListIndexError(), {index}));
  return components_[static_cast<std::size_t>(index)];
}

int TComponent::ComponentIndex() const {
  if (owner_ == nullptr) return -1;
  const auto& siblings = owner_->components_;
  auto found = std::find(siblings.begin(), siblings.end(), this);
  return found == siblings.end() ? -1 : static_cast<int>(found - siblings.begin());
}

// Unlike TCollectionItem::SetIndex, this never raises. With three siblings, 7 clamps to 2 and -1
// clamps to 0.
void TComponent::SetComponentIndex(int value) {
  if (owner_ == nullptr) return;
  int current = ComponentIndex();
  if (current < 0) return;
  auto& siblings = owner_->components_;
  int count = static_cast<int>(siblings.size());
  value = std::clamp(value, 0, count - 1);
  if (value != current) {
    siblings.erase(siblings.begin() + current);
    siblings.insert(siblings.begin() + value, this);
  }
}

void TComponent::SetName(const AnsiString& newName) {
  // The early return compares case-sensitively, so renaming only the case still passes through
  // validation.
  if (name_ == newName) return;
  if (!newName.empty() && !IsValidIdent(newName))
    throw EComponentError(FormatErrorText(SInvalidName(), {newName}));
  // The owner checks the new name against its components. Without an owner, ValidateRename
  // receives nullptr, which the base version accepts.
  if (owner_ != nullptr)
    owner_->ValidateRename(this, name_, newName);
  else
    ValidateRename(nullptr, name_, newName);
  ChangeName(newName);
}

void TComponent::ChangeName(const AnsiString& newName) {
  name_ = newName;
}

void TComponent::ValidateRename(TComponent* component, const AnsiString& curName,
                                const AnsiString& newName) {
  // Raises only when this owns component, the names differ ignoring case, and the new name is
  // taken; renaming Button1 to button1 therefore passes. An empty new name never conflicts,
  // because FindComponent ignores it.
  if (component != nullptr && !SameText(curName, newName) && component->owner_ == this &&
      FindComponent(newName) != nullptr)
    throw EComponentError(FormatErrorText(SDuplicateName(), {newName}));
}

void TComponent::ValidateContainer(TComponent* component) {
  // Called on the child with the prospective owner, so the owner's ValidateInsert can refuse the
  // child. The base version accepts every child.
  component->ValidateInsert(this);
}

void TComponent::ValidateInsert(TComponent*) {}

// Returns the first owned component whose name matches ignoring case; an empty name never matches.
TComponent* TComponent::FindComponent(std::string_view name) const {
  if (name.empty()) return nullptr;
  for (TComponent* component : components_)
    if (SameText(component->name_, name)) return component;
  return nullptr;
}

// Insert and Remove only edit the list and owner_, without validation or notification. Remove
// clears owner_ even when the component was not listed.
void TComponent::Insert(TComponent* component) {
  components_.push_back(component);
  component->owner_ = this;
}

void TComponent::Remove(TComponent* component) {
  auto found = std::find(components_.begin(), components_.end(), component);
  if (found != components_.end()) components_.erase(found);
  component->owner_ = nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
  // The platform trusted callers to remove the component from its old owner first and never to
  // make an ownership cycle; either mistake ends in a double free, so both are handled here.
  for (TComponent* c = this; c != nullptr; c = c->owner_)
    if (c == component) {
      static const AnsiString text =
          Utf8ToAnsi("Die Komponente %s kann weder sich selbst noch ihren Besitzer besitzen");
      throw EComponentError(FormatErrorText(text, {component->name_}));
    }
  // Comes after the cycle check, so a component already owned by this is accepted without further
  // effect.
  if (component->owner_ == this) return;
  component->ValidateContainer(this);
  // An empty current name never equals a non-empty new name ignoring case, so the duplicate check
  // runs for every named component.
  ValidateRename(component, AnsiString(), component->name_);
  // The old owner hears opRemove before this owner records the component and broadcasts opInsert.
  if (component->owner_ != nullptr) component->owner_->RemoveComponent(component);
  Insert(component);
  Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
  // The base check cannot fail with an empty new name. Notification runs before Remove, so
  // receivers still see the component owned.
  ValidateRename(component, component->name_, AnsiString());
  Notification(component, opRemove);
  Remove(component);
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    // Taking the last component each time destroys components in reverse order of insertion.
    TComponent* instance = components_.back();
    // Components that asked for free notifications get the full removal (their siblings hear
    // about it); the others leave quietly, as the platform does.
    if (instance->state_.Contains(csFreeNotification))
      RemoveComponent(instance);
    else
      Remove(instance);
    delete instance;
  }
}

void TComponent::Destroying() {
  // The flag guard makes repeated calls cheap and marks each owned subtree only once.
  if (state_.Contains(csDestroying)) return;
  state_.Include(csDestroying);
  for (TComponent* component : components_)
    component->Destroying();
}

void TComponent::Notification(TComponent* component, TOperation operation) {
  // Drops any mutual free-notification link with the removed component before forwarding the
  // operation to owned components.
  if (operation == opRemove && component != nullptr) RemoveFreeNotification(component);
  // Backwards, and robust against receivers that remove components meanwhile.
  int i = static_cast<int>(components_.size()) - 1;
  while (i >= 0) {
    components_[static_cast<std::size_t>(i)]->Notification(component, operation);
    --i;
    // With five components, if the receiver at index 4 removes two, i becomes 3; that is not below
    // the new size 3, so it is clamped to 2.
    if (i >= static_cast<int>(components_.size())) i = static_cast<int>(components_.size()) - 1;
  }
}

void TComponent::FreeNotification(TComponent* component) {
  if (component == nullptr || component == this) return;
  // Components sharing an owner are not listed; they hear of each other's removal through the
  // owner's Notification broadcast. Other components are linked both ways: the recursive call adds
  // the reverse entry, and the find check stops the recursion there.
  if (owner_ == nullptr || component->owner_ != owner_) {
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), component) == freeNotifies_.end()) {
      freeNotifies_.push_back(component);
      component->FreeNotification(this);
    }
  }
  // The flag is set even when no link was recorded, so DestroyComponents still gives this
  // component the full RemoveComponent path.
  state_.Include(csFreeNotification);
}

// Removes only this side of a link and clears csFreeNotification once no partner remains.
void TComponent::RemoveNotification(TComponent* component) {
  auto found = std::find(freeNotifies_.begin(), freeNotifies_.end(), component);
  if (found != freeNotifies_.end()) freeNotifies_.erase(found);
  if (freeNotifies_.empty()) state_.Exclude(csFreeNotification);
}

// Removes both sides of the link.
void TComponent::RemoveFreeNotification(TComponent* component) {
  RemoveNotification(component);
  component->RemoveNotification(this);
}

void TComponent::Loaded() {
  state_.Exclude(csLoading);
}
