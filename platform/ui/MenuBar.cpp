#include "platform/ui/MenuBar.h"

#include "platform/rtl/CodePages.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Windows.h"

#include <algorithm>

namespace {

// Room left and right of an item's caption, and before the first item.
constexpr int kItemPadding = 7;
constexpr int kBarIndent = 2;

// The highlighted item among the shown items of an open menu (-1 when none) and its state.
int HighlightedPosition(TMenuItem* menu, unsigned& state) {
  int shown = 0;
  for (int i = 0; i < menu->Count(); ++i)
    if (menu->Items(i)->Visible()) ++shown;
  for (int p = 0; p < shown; ++p) {
    state = GetMenuState(menu, static_cast<unsigned>(p));
    if (state & MF_HILITE) return p;
  }
  return -1;
}

// The shown item at a position of an open menu.
TMenuItem* ShownItem(TMenuItem* menu, int position) {
  for (int i = 0; i < menu->Count(); ++i)
    if (menu->Items(i)->Visible() && position-- == 0) return menu->Items(i);
  return nullptr;
}

} // namespace

RP_IMPLEMENT_CLASS(TMenuBar, TCustomControl) {}

TMenuBar::TMenuBar(TComponent* owner) : TCustomControl(owner) {
  SetAlign(alTop);
  SetHeight(BarHeight());
  SetColor(clMenu);
}

TMenuBar::~TMenuBar() {
  SetMenu(nullptr);
}

int TMenuBar::BarHeight() {
  return GetSystemMetrics(SM_CYMENU);
}

void TMenuBar::SetMenu(TMainMenu* value) {
  if (menu_ == value) return;
  if (menu_ != nullptr) menu_->RemoveFreeNotification(this);
  menu_ = value;
  if (menu_ != nullptr) menu_->FreeNotification(this);
  Invalidate();
}

void TMenuBar::Notification(TComponent* component, TOperation operation) {
  TCustomControl::Notification(component, operation);
  if (operation == opRemove && component == menu_) menu_ = nullptr;
}

int TMenuBar::ItemCount() const {
  if (menu_ == nullptr) return 0;
  int count = 0;
  for (int i = 0; i < menu_->Items()->Count(); ++i)
    if (menu_->Items()->Items(i)->Visible()) ++count;
  return count;
}

TMenuItem* TMenuBar::Item(int index) const {
  return menu_ != nullptr && index >= 0 ? ShownItem(menu_->Items(), index) : nullptr;
}

TRect TMenuBar::ItemRect(int index) const {
  TRect rect = Rect(0, 0, 0, 0);
  if (index < 0 || index >= ItemCount()) return rect;
  HDC dc = GetDC(nullptr);
  TCanvas canvas;
  canvas.SetHandle(dc);
  AssignLogFont(canvas.Font(), MenuFontMetric());
  canvas.RequiredState({csHandleValid, csFontValid});
  int x = kBarIndent;
  for (int i = 0; i <= index; ++i) {
    TRect text = Rect(0, 0, 0, 0);
    DrawText(canvas.Handle(), Item(i)->Caption(), text, DT_CALCRECT | DT_SINGLELINE);
    rect = Rect(x, 0, x + text.Width() + 2 * kItemPadding, Height());
    x = rect.Right;
  }
  canvas.SetHandle(nullptr);
  ReleaseDC(nullptr, dc);
  return rect;
}

int TMenuBar::ItemAt(int x, int y) const {
  for (int i = 0; i < ItemCount(); ++i)
    if (PtInRect(ItemRect(i), Point(x, y))) return i;
  return -1;
}

void TMenuBar::Paint() {
  TCanvas* canvas = Canvas();
  canvas->RequiredState({csHandleValid});
  HDC dc = canvas->Handle();
  FillRect(dc, ClientRect(), clMenu);
  AssignLogFont(canvas->Font(), MenuFontMetric());
  canvas->Brush()->SetStyle(bsClear);
  for (int i = 0; i < ItemCount(); ++i) {
    TMenuItem* item = Item(i);
    TRect rect = ItemRect(i);
    // The open menu's item lies sunken, the one under the mouse raised (the classic flat bar).
    if (i == open_)
      DrawEdge(dc, rect, BDR_SUNKENOUTER, BF_RECT);
    else if (i == hot_ && open_ < 0 && item->Enabled())
      DrawEdge(dc, rect, BDR_RAISEDINNER, BF_RECT);
    TRect text = rect;
    if (i == open_) OffsetRect(text, 1, 1);
    const auto draw = [&](TColor colour, int offset) {
      canvas->Font()->SetColor(colour);
      canvas->RequiredState({csHandleValid, csFontValid, csBrushValid});
      TRect r = text;
      OffsetRect(r, offset, offset);
      DrawText(dc, item->Caption(), r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    };
    if (item->Enabled()) {
      draw(clMenuText, 0);
    } else {
      draw(clBtnHighlight, 1);
      draw(clBtnShadow, 0);
    }
  }
}

void TMenuBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseDown(button, shift, x, y);
  if (button != mbLeft) return;
  const int index = ItemAt(x, y);
  if (index >= 0) OpenMenuLater(index);
}

void TMenuBar::MouseMove(TShiftState shift, int x, int y) {
  TCustomControl::MouseMove(shift, x, y);
  const int index = ItemAt(x, y);
  // Moving onto another item while a menu of this bar is open changes to that item's menu.
  if (open_ >= 0 && MenuLoopActive()) {
    if (index >= 0 && index != open_) {
      switchTo_ = index;
      EndMenu();
    }
    return;
  }
  if (index != hot_) {
    hot_ = index;
    Invalidate();
  }
}

void TMenuBar::OpenMenuLater(int index) {
  if (HandleAllocated()) PostMessage(Handle(), kOpenMessage, static_cast<WPARAM>(index), 0);
}

void TMenuBar::OpenMenu(int index) {
  if (menu_ == nullptr || MenuLoopActive() || !HandleAllocated()) return;
  hot_ = -1;
  int next = index;
  while (next >= 0 && next < ItemCount()) {
    TMenuItem* item = Item(next);
    switchTo_ = -1;
    if (!item->Enabled()) break;
    if (item->Count() == 0) {
      // A top item without a menu is a command of its own.
      item->Click();
      break;
    }
    open_ = next;
    Repaint();
    const TRect rect = ItemRect(next);
    const TPoint at = ClientToScreen(Point(rect.Left, rect.Bottom));
    const int filter = Application()->AddMessageFilter([this](TMsg& msg) { LoopKey(msg); });
    struct Remove {
      int Filter;
      ~Remove() { Application()->RemoveMessageFilter(Filter); }
    } remove{filter};
    TrackPopupMenu(item, TPM_LEFTALIGN | TPM_LEFTBUTTON, at.X, at.Y, Handle());
    next = switchTo_;
  }
  open_ = -1;
  switchTo_ = -1;
  Invalidate();
}

void TMenuBar::LoopKey(TMsg& msg) {
  const int count = ItemCount();
  if (open_ < 0 || count == 0) return;
  if (msg.message == WM_LBUTTONDOWN || msg.message == WM_MOUSEMOVE) {
    // The menu loop holds the capture, so the mouse over the bar is told to a menu window: the
    // screen point decides whether it is over another item of the bar.
    TWinControl* target = FindControl(msg.hwnd);
    if (target == nullptr) return;
    const TPoint at = Point(static_cast<std::int16_t>(msg.lParam & 0xFFFF),
                            static_cast<std::int16_t>((msg.lParam >> 16) & 0xFFFF));
    const TPoint here = target == this ? at : ScreenToClient(target->ClientToScreen(at));
    const int index = ItemAt(here.X, here.Y);
    if (index < 0 || index == open_) return;
    // A press on another item changes menus (the loop ends on any press outside its windows);
    // moving onto one changes at once.
    switchTo_ = index;
    if (msg.message == WM_MOUSEMOVE) {
      EndMenu();
      msg.message = WM_NULL;
    }
    return;
  }
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return;
  const auto key = static_cast<int>(msg.wParam);
  if (key != VK_LEFT && key != VK_RIGHT) return;
  // The deepest open menu and its highlighted item.
  TMenuItem* menu = Item(open_);
  int depth = 1;
  unsigned state = 0;
  for (;;) {
    const int position = HighlightedPosition(menu, state);
    TMenuItem* highlighted = position >= 0 ? ShownItem(menu, position) : nullptr;
    if (highlighted == nullptr || !(state & MF_POPUP) || FindMenuWindow(highlighted) == nullptr)
      break;
    menu = highlighted;
    ++depth;
    state = 0;
  }
  // Left closes a submenu and Right opens one, as the loop does; at the ends they change menus.
  if (key == VK_LEFT && depth > 1) return;
  if (key == VK_RIGHT && (state & MF_HILITE) && (state & MF_POPUP)) return;
  switchTo_ = (open_ + (key == VK_RIGHT ? 1 : count - 1)) % count;
  EndMenu();
  msg.message = WM_NULL;
}

bool TMenuBar::DrawItemMessage(TMessage& m) {
  TMenuItem* item =
      menu_ != nullptr ? menu_->FindItem(OwnerDrawnMenuCommand(m), fkCommand) : nullptr;
  if (item == nullptr) return false;
  AnswerOwnerDrawnMenuItem(item, m);
  return true;
}

void TMenuBar::Dispatch(TMessage& m) {
  switch (m.Msg) {
  case kOpenMessage:
    OpenMenu(static_cast<int>(m.WParam));
    return;
  case WM_COMMAND:
    if (menu_ != nullptr) menu_->DispatchCommand(static_cast<unsigned>(m.WParamLo()));
    return;
  case WM_INITMENUPOPUP:
    // The items follow their actions' state of this moment, not of the last idle update.
    if (menu_ != nullptr && menu_->DispatchPopup(reinterpret_cast<HMENU>(m.WParam))) {
      auto* submenu = reinterpret_cast<HMENU>(m.WParam);
      for (int i = 0; i < submenu->Count(); ++i)
        submenu->Items(i)->InitiateActions();
    }
    return;
  case WM_MENUSELECT: {
    TMenuItem* item = nullptr;
    if (menu_ != nullptr) {
      const bool popup = (m.WParamHi() & MF_POPUP) != 0;
      item = popup ? menu_->FindItem(static_cast<std::uintptr_t>(m.LParam), fkHandle)
                   : menu_->FindItem(m.WParamLo(), fkCommand);
      if (popup && item != nullptr && m.WParamLo() < item->Count())
        item = item->Items(m.WParamLo());
    }
    Application()->SetHint(item != nullptr ? item->Hint() : AnsiString());
    return;
  }
  case WM_MEASUREITEM:
  case WM_DRAWITEM:
    m.Result = DrawItemMessage(m) ? 1 : 0;
    return;
  case CM_DIALOGCHAR: {
    // Alt with a top item's mnemonic opens its menu.
    const bool alt = (m.LParam & AltMask) != 0 || GetKeyState(VK_MENU) < 0;
    if (!alt) break;
    const auto c = static_cast<char>(m.WParam);
    for (int i = 0; i < ItemCount(); ++i) {
      const char hotkey = GetHotkey(Item(i)->Caption());
      if (hotkey != 0 && AnsiUpperChar(hotkey) == AnsiUpperChar(c) && Item(i)->Enabled()) {
        OpenMenuLater(i);
        m.Result = 1;
        return;
      }
    }
    break;
  }
  case CM_MOUSELEAVE:
    if (hot_ >= 0) {
      hot_ = -1;
      Invalidate();
    }
    break;
  default:
    break;
  }
  TCustomControl::Dispatch(m);
}
