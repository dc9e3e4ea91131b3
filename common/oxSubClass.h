#pragma once
// The owner-drawn menus' window subclasser: a component that puts its own message procedure in
// front of a window's, either by the raw window handle or by chaining into a windowed control's
// message procedure.
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Controls.h"

#include <memory>

RP_EXCEPTION_CLASS(ENotOwnerError, Exception)
RP_EXCEPTION_CLASS(EOutOfResources, Exception)

class TTimer;

class ToxBaseSubClass : public TComponent {
public:
  explicit ToxBaseSubClass(TComponent* owner);
  ~ToxBaseSubClass() override;

  // Raw mode: the window of this handle. A handle that is no window raises ENotOwnerError
  // "Not a valid Window". Hooking while active.
  void SetWindowHandle(HWND window);
  HWND WindowHandle() const { return handle_; }
  // Chain mode: the control's message procedure, whatever window it has.
  void SetControl(TWinControl* control);
  TWinControl* Control() const { return control_; }

  bool Active() const { return active_; }
  virtual void SetActive(bool value);

  // Called for every message before the previous procedure; set Handled to keep it from the
  // previous procedure.
  std::function<void(TMessage& message, bool& handled)> OnMessage;

protected:
  // The hook's message procedure: the callback, then the previous procedure.
  virtual void WndProc(TMessage& message);
  virtual void AfterChange() {}
  // Raw mode after the window was destroyed: hooks the control's new window once it has one.
  virtual void Rehook();
  void Notification(TComponent* component, TOperation operation) override;

private:
  void Hook();
  void Unhook();
  void RehookTick(TObject*);

  HWND handle_ = nullptr;
  TWinControl* control_ = nullptr;
  bool raw_ = false;
  bool active_ = false;
  bool hooked_ = false;
  TWndMethod previous_;
  std::unique_ptr<TTimer> rehook_;
  int rehookTicks_ = 0;
};
