#pragma once
// Components: objects with an owner that frees them, a name unique among the owner's components,
// a tag, and free notifications.
//
// A component created with an owner belongs to that owner: the owner's destruction frees it (the
// components in reverse order of insertion, the last one first). Freeing an owned component
// yourself (delete) is allowed and removes it from its owner first; never hold an owned
// component in a std::unique_ptr.
#include "platform/rtl/Objects.h"

#include <type_traits>
#include <vector>

enum TOperation { opInsert, opRemove };

enum TComponentStateFlag {
  csLoading,
  csReading,
  csWriting,
  csDestroying,
  csDesigning,
  csAncestor,
  csUpdating,
  csFixups,
  csFreeNotification,
  csInline,
  csDesignInstance
};
using TComponentState = TSet<TComponentStateFlag>;

class TComponent : public TPersistent {
  RP_DECLARE_CLASS(TComponent)
public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;

  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  // Raises EListError "Der Index der Liste überschreitet das Maximum (%d)".
  TComponent* Components(int index) const;
  // Position among the owner's components; -1 without owner. Setting clamps to the valid range.
  int ComponentIndex() const;
  void SetComponentIndex(int value);
  TComponentState ComponentState() const { return state_; }

  const AnsiString& Name() const { return name_; }
  // Raises EComponentError "'%s' ist kein gültiger Komponentenname" for a non-empty name that
  // is not an identifier, and "Eine Komponente mit der Bezeichnung %s existiert bereits" when
  // the owner has another component of that name (ASCII case-insensitive).
  virtual void SetName(const AnsiString& newName);
  std::int32_t Tag() const { return tag_; }
  void SetTag(std::int32_t value) { tag_ = value; }

  // The owned component of that name (ASCII case-insensitive); nullptr when none or name empty.
  TComponent* FindComponent(std::string_view name) const;

  // Asks for a Notification(component, opRemove) when component is destroyed (and tells
  // component the same about this one). Components with the same owner are told anyway.
  void FreeNotification(TComponent* component);
  void RemoveFreeNotification(TComponent* component);

  // Ownership changes (the constructor and the destructor use them). Inserting a component that
  // has another owner moves it; making a component own itself or one of its owners raises
  // EComponentError.
  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);
  // Frees all owned components, the last first.
  void DestroyComponents();
  // Marks the component as being destroyed (csDestroying) and tells its components.
  void Destroying();

  // Called on this component when component is inserted into or removed from its owner (and on
  // every component that owner owns), and when a component this one asked about is destroyed.
  // Overrides call the inherited version.
  virtual void Notification(TComponent* component, TOperation operation);
  // The owner's check for a rename of one of its components (from curName to newName).
  virtual void ValidateRename(TComponent* component, const AnsiString& curName,
                              const AnsiString& newName);
  virtual void Loaded();
  virtual bool HasParent() const { return false; }
  virtual TComponent* GetParentComponent() const { return nullptr; }

protected:
  virtual void ValidateContainer(TComponent* component);
  virtual void ValidateInsert(TComponent* component);
  virtual void ChangeName(const AnsiString& newName);

private:
  void Insert(TComponent* component);
  void Remove(TComponent* component);
  void RemoveNotification(TComponent* component);

  TComponent* owner_ = nullptr;
  AnsiString name_;
  std::int32_t tag_ = 0;
  TComponentState state_;
  std::vector<TComponent*> components_;
  std::vector<TComponent*> freeNotifies_;
};

// The platform's setter of a reference to another component: the free notification moves from
// the old partner to the new one, so that the owner of the reference hears Notification(opRemove)
// and clears it when the partner goes. False when the reference already held value (nothing
// changed). A component whose other reference may hold the same partner names it as sharedWith:
// the old partner keeps its notification while that reference still needs it.
template <class T>
bool SetPartner(TComponent* self, T*& reference, std::type_identity_t<T>* value,
                const TComponent* sharedWith = nullptr) {
  if (reference == value) return false;
  if (reference != nullptr && static_cast<TComponent*>(reference) != sharedWith)
    static_cast<TComponent*>(reference)->RemoveFreeNotification(self);
  reference = value;
  if (value != nullptr) static_cast<TComponent*>(value)->FreeNotification(self);
  return true;
}
