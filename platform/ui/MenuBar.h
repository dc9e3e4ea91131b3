#pragma once
// The menu bar of a form: the top items of a main menu in a row along the form's top (a control
// aligned to the top). A click on an item, Alt with the item's mnemonic or F10 (OpenMenu from the
// form's key handling) opens the item's submenu below it in the layer's menu loop; while a menu
// is open, Left and Right (on a menu without an open submenu) and the mouse moving onto another
// item of the bar change to that item's menu. The bar owns the menu loop's messages: the chosen
// command clicks its item, a menu about to open updates its items' actions, highlighted items
// show their hints, and the items of a menu with images are drawn through the bar.
#include "platform/ui/Menus.h"

class TMenuBar : public TCustomControl {
  RP_DECLARE_CLASS(TMenuBar)
public:
  explicit TMenuBar(TComponent* owner);
  ~TMenuBar() override;

  TMainMenu* Menu() const { return menu_; }
  void SetMenu(TMainMenu* value);

  // The visible top items and where the bar shows them (client coordinates).
  int ItemCount() const;
  TMenuItem* Item(int index) const;
  TRect ItemRect(int index) const;
  // The item under a client point, -1 when none.
  int ItemAt(int x, int y) const;
  // The item whose menu is open, -1 when none.
  int OpenItem() const { return open_; }

  // Opens the item's menu and runs the menu loop (and those of the items the user moves to) until
  // it closes; the chosen item's click follows from the message queue.
  void OpenMenu(int index);
  // The same, once the message being handled is done (a key's or a click's own handling must end
  // before a nested loop starts).
  void OpenMenuLater(int index);
  // The height of a bar with the menu font.
  static int BarHeight();

  void Notification(TComponent* component, TOperation operation) override;
  void Dispatch(TMessage& message) override;

protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;

private:
  static constexpr unsigned kOpenMessage = WM_USER + 0x4D42;
  // A key of the running menu loop, seen before the loop does: Left and Right change menus.
  void LoopKey(TMsg& msg);
  bool DrawItemMessage(TMessage& message);
  TMainMenu* menu_ = nullptr;
  int open_ = -1;
  int hot_ = -1;
  // The item to change to when the running loop ends (-1: none).
  int switchTo_ = -1;
};
