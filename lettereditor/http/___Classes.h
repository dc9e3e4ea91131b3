#pragma once
// The base classes of the network components: a component that remembers its owner, and one
// that carries a user name and password for servers that ask for them.
#include "platform/rtl/Components.h"

class TacComponent : public TComponent {
  RP_DECLARE_CLASS(TacComponent)
public:
  explicit TacComponent(TComponent* owner);
  // The owner given at creation (kept even while the component moves between owners).
  TComponent* CreationOwner() const { return creationOwner_; }

private:
  TComponent* creationOwner_ = nullptr;
};

class TacLoginComponent : public TacComponent {
  RP_DECLARE_CLASS(TacLoginComponent)
public:
  explicit TacLoginComponent(TComponent* owner);
  const AnsiString& Username() const { return username_; }
  void SetUsername(const AnsiString& value) { username_ = value; }
  const AnsiString& Password() const { return password_; }
  void SetPassword(const AnsiString& value) { password_ = value; }

private:
  AnsiString username_;
  AnsiString password_;
};
