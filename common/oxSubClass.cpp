// The window subclasser of the owner-drawn menus.
#include "common/oxSubClass.h"

#include "platform/ui/ExtCtrls.h"

namespace {
// How long a raw hook waits for the control's new window: 11 ticks of 250 ms.
constexpr unsigned kRehookInterval = 250;
constexpr int kRehookTicks = 11;
} // namespace

ToxBaseSubClass::ToxBaseSubClass(TComponent* owner) : TComponent(owner) {}

ToxBaseSubClass::~ToxBaseSubClass() {
  rehook_.reset();
  Unhook();
  if (control_ != nullptr) control_->RemoveFreeNotification(this);
}

void ToxBaseSubClass::SetWindowHandle(HWND window) {
  TWinControl* control = window != nullptr ? FindControl(window) : nullptr;
  if (window == nullptr || !IsWindow(window) || control == nullptr)
    throw ENotOwnerError("Not a valid Window");
  const bool wasActive = active_;
  SetActive(false);
  SetPartner(this, control_, control);
  handle_ = window;
  raw_ = true;
  SetActive(wasActive);
  AfterChange();
}

void ToxBaseSubClass::SetControl(TWinControl* control) {
  const bool wasActive = active_;
  SetActive(false);
  SetPartner(this, control_, control);
  handle_ = nullptr;
  raw_ = false;
  SetActive(wasActive);
  AfterChange();
}

void ToxBaseSubClass::SetActive(bool value) {
  active_ = value;
  if (value)
    Hook();
  else
    Unhook();
}

void ToxBaseSubClass::Hook() {
  if (hooked_ || control_ == nullptr) return;
  if (raw_ && (!control_->HandleAllocated() || control_->Handle() != handle_)) return;
  previous_ = control_->WindowProc;
  control_->WindowProc = [this](TMessage& m) { WndProc(m); };
  hooked_ = true;
}

// Deactivation puts the previous procedure back.
void ToxBaseSubClass::Unhook() {
  if (!hooked_) return;
  if (control_ != nullptr) control_->WindowProc = previous_;
  previous_ = nullptr;
  hooked_ = false;
}

void ToxBaseSubClass::WndProc(TMessage& message) {
  bool handled = false;
  if (OnMessage) OnMessage(message, handled);
  if (!handled) {
    // The previous procedure may free us with the window; keep what the hook still needs.
    const TWndMethod previous = previous_;
    if (previous) previous(message);
  }
  // A raw hook goes with its window: the control's next window is hooked again once it exists.
  if (message.Msg == WM_DESTROY && raw_ && hooked_) {
    const bool wasActive = active_;
    Unhook();
    active_ = wasActive;
    handle_ = nullptr;
    Rehook();
  }
}

void ToxBaseSubClass::Rehook() {
  rehookTicks_ = 0;
  rehook_ = std::make_unique<TTimer>(nullptr);
  rehook_->SetInterval(kRehookInterval);
  rehook_->OnTimer = TNotifyEvent(this, &ToxBaseSubClass::RehookTick);
  rehook_->SetEnabled(true);
}

void ToxBaseSubClass::RehookTick(TObject*) {
  if (control_ == nullptr || ++rehookTicks_ > kRehookTicks) {
    rehook_->SetEnabled(false);
    return;
  }
  // The window is being made anew (or not yet): wait.
  if (!control_->HandleAllocated() || control_->ComponentState().Contains(csDestroying)) return;
  rehook_->SetEnabled(false);
  handle_ = control_->Handle();
  SetActive(active_);
}

void ToxBaseSubClass::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == control_) {
    // The control's procedure goes with it: nothing to put back.
    hooked_ = false;
    previous_ = nullptr;
    control_ = nullptr;
    handle_ = nullptr;
    if (rehook_) rehook_->SetEnabled(false);
  }
}
