#pragma once
// What the tree and list views over Qt's item views share: the control's colours on the view and
// image-list pictures as icons. Layer-internal.
#include "platform/ui/DeviceContext.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ListViews.h"
#include "platform/ui/Menus.h"
#include "platform/ui/NativeBridge.h"
#include "platform/ui/TreeViews.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QLineEdit>

#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtWidgets/QStyleOptionViewItem>
#include <QtWidgets/QWidget>

namespace ui_views {

// A row drawn as the drop target shows the selection's colours, focused or not.
inline QStyleOptionViewItem DropTargetOption(const QStyleOptionViewItem& option) {
  QStyleOptionViewItem marked = option;
  marked.state |= QStyle::State_Selected | QStyle::State_Active;
  for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
    marked.palette.setColor(QPalette::Inactive, role, marked.palette.color(QPalette::Active, role));
  return marked;
}

// The drag of items between the tree and list views. The source holds the mouse captured while
// the drag runs, so its mouse messages drive it wherever the mouse is; the view under the mouse
// (FindDragTarget) is the target.
namespace drag {

struct Session {
  TWinControl* Source = nullptr;
  TPoint Start{};
  TPoint Last{};       // where the mouse was last seen
  bool Active = false; // the mouse left the drag zone (or the drag began at once)
  TWinControl* Target = nullptr;
  bool Accepted = false;
  TCursor SavedCursor = crDefault;
};

inline Session& Current() {
  static Session session;
  return session;
}

inline bool TargetOver(TWinControl* view, TObject* source, TPoint p, TDragState state) {
  if (auto* tree = dynamic_cast<TCustomTreeView*>(view))
    return tree->DragOver(source, p.X, p.Y, state);
  if (auto* list = dynamic_cast<TCustomListView*>(view))
    return list->DragOver(source, p.X, p.Y, state);
  return false;
}

inline void TargetDrop(TWinControl* view, TObject* source, TPoint p) {
  if (auto* tree = dynamic_cast<TCustomTreeView*>(view)) tree->DragDrop(source, p.X, p.Y);
  if (auto* list = dynamic_cast<TCustomListView*>(view)) list->DragDrop(source, p.X, p.Y);
}

inline void ClearTarget(TWinControl* view) {
  if (auto* tree = dynamic_cast<TCustomTreeView*>(view)) tree->SetDropTarget(nullptr);
  if (auto* list = dynamic_cast<TCustomListView*>(view)) list->SetDropTarget(nullptr);
}

// The tree or list view at a screen point (or holding the control there), nullptr for others.
inline TWinControl* ViewAt(TPoint screen) {
  for (TControl* c = FindDragTarget(screen, false); c != nullptr; c = c->Parent())
    if (dynamic_cast<TCustomTreeView*>(c) != nullptr ||
        dynamic_cast<TCustomListView*>(c) != nullptr)
      return static_cast<TWinControl*>(c);
  return nullptr;
}

inline void Move(TPoint screen) {
  Session& s = Current();
  s.Last = screen;
  TWinControl* view = ViewAt(screen);
  if (view != s.Target) {
    if (TWinControl* old = s.Target) {
      TargetOver(old, s.Source, old->ScreenToClient(screen), dsDragLeave);
      ClearTarget(old);
    }
    s.Target = view;
    s.Accepted = false;
    if (view != nullptr) TargetOver(view, s.Source, view->ScreenToClient(screen), dsDragEnter);
  }
  if (s.Target != nullptr)
    s.Accepted = TargetOver(s.Target, s.Source, s.Target->ScreenToClient(screen), dsDragMove);
  Screen()->SetCursor(s.Accepted ? crDrag : crNoDrop);
}

// Ends the drag: a drop on a target that accepted reaches OnDragDrop, else the target hears
// that the drag left.
inline void End(TPoint screen, bool drop) {
  const Session s = Current();
  Current() = Session{};
  if (s.Source == nullptr) return;
  if (GetCaptureControl() == s.Source) SetCaptureControl(nullptr);
  if (!s.Active) return;
  Screen()->SetCursor(s.SavedCursor);
  if (s.Target == nullptr) return;
  const TPoint p = s.Target->ScreenToClient(screen);
  if (drop && s.Accepted)
    TargetDrop(s.Target, s.Source, p);
  else
    TargetOver(s.Target, s.Source, p, dsDragLeave);
  ClearTarget(s.Target);
}

inline void Begin(TWinControl* source, TPoint screen, bool immediate) {
  if (Current().Source != nullptr) End(screen, false);
  Session& s = Current();
  s.Source = source;
  s.Start = screen;
  s.Last = screen;
  SetCaptureControl(source);
  if (immediate) {
    s.Active = true;
    s.SavedCursor = Screen()->Cursor();
    Move(screen);
  }
}

// A view going away leaves the drag.
inline void Forget(TWinControl* view) {
  Session& s = Current();
  if (s.Source == view) {
    if (s.Active) Screen()->SetCursor(s.SavedCursor);
    if (GetCaptureControl() == view) SetCaptureControl(nullptr);
    s = Session{};
  } else if (s.Target == view) {
    s.Target = nullptr;
    s.Accepted = false;
  }
}

// The source view's mouse and key input while a drag waits or runs; true when the drag took it
// (the native view does not see it then).
inline bool Message(TWinControl* view, TMessage& m) {
  Session& s = Current();
  if (s.Source != view) return false;
  switch (m.Msg) {
  case WM_MOUSEMOVE: {
    const TPoint screen = view->ClientToScreen(Point(m.XPos(), m.YPos()));
    if ((m.WParam & MK_LBUTTON) == 0) {
      End(screen, false); // the release went elsewhere
      return false;
    }
    if (!s.Active) {
      const int cx = GetSystemMetrics(SM_CXDRAG), cy = GetSystemMetrics(SM_CYDRAG);
      const TRect zone = Rect(s.Start.X - cx / 2, s.Start.Y - cy / 2, s.Start.X + (cx + 1) / 2,
                              s.Start.Y + (cy + 1) / 2);
      if (PtInRect(zone, screen)) return true;
      s.Active = true;
      s.SavedCursor = Screen()->Cursor();
    }
    Move(screen);
    return true;
  }
  case WM_LBUTTONUP: {
    const bool active = s.Active;
    End(view->ClientToScreen(Point(m.XPos(), m.YPos())), true);
    return active;
  }
  case CM_WANTSPECIALKEY:
    // Escape ends the drag, not the dialog.
    if (m.CharCode() == VK_ESCAPE && s.Active) {
      m.Result = 1;
      return true;
    }
    return false;
  case WM_KEYDOWN:
    if (m.CharCode() == VK_ESCAPE && s.Active) {
      End(s.Last, false);
      return true;
    }
    return false;
  default:
    return false;
  }
}

// A view's side of a drag over it: the item under the point becomes the drop target (none once
// the drag leaves), then OnDragOver decides; unassigned, nothing is accepted.
template <class View, class Item>
bool ViewDragOver(View* view, Item* item, TObject* source, int x, int y, TDragState state) {
  view->SetDropTarget(state == dsDragLeave ? nullptr : item);
  bool accept = false;
  if (view->OnDragOver) {
    accept = true;
    view->OnDragOver(view, source, x, y, state, accept);
  }
  return accept;
}

// A press on an item of a view with dmAutomatic makes ready to drag it (after the view's own
// handling of the press, which selects the item).
template <class View> void PressedOnItem(View* view, const TMessage& m, bool onItem) {
  if (m.Msg == WM_LBUTTONDOWN && onItem && view->DragMode() == dmAutomatic)
    Begin(view, view->ClientToScreen(Point(m.XPos(), m.YPos())), false);
}

} // namespace drag

// With hideSelection the selection shows only while the view has the focus.
inline void ApplyPalette(QWidget* view, TWinControl* control, bool hideSelection) {
  QPalette palette = view->palette();
  palette.setColor(QPalette::Base, ui_graphics::ToQColor(control->Color()));
  palette.setColor(QPalette::Window, ui_graphics::ToQColor(control->Color()));
  palette.setColor(QPalette::Text, ui_graphics::ToQColor(control->Font()->Color()));
  palette.setColor(QPalette::Disabled, QPalette::Text, ui_graphics::ToQColor(clGrayText));
  palette.setColor(QPalette::Highlight, ui_graphics::ToQColor(clHighlight));
  palette.setColor(QPalette::HighlightedText, ui_graphics::ToQColor(clHighlightText));
  // An unfocused view shows its selection in the button colour, as the platform's, or not at all.
  palette.setColor(QPalette::Inactive, QPalette::Highlight,
                   ui_graphics::ToQColor(hideSelection ? control->Color() : clBtnFace));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   ui_graphics::ToQColor(hideSelection ? control->Font()->Color() : clWindowText));
  view->setPalette(palette);
  view->setFont(ui_graphics::ToQFont(*control->Font()));
}

// The picture at index of the list with its mask as transparency; a null pixmap without one.
inline QPixmap ImagePixmap(TCustomImageList* images, int index) {
  if (images == nullptr || index < 0 || index >= images->Count()) return {};
  TBitmap picture, mask;
  images->GetBitmap(index, &picture);
  images->GetMask(index, &mask);
  QImage image = picture.Data().image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((mask.Canvas()->Pixels(x, y) & 0xFFFFFF) != 0) image.setPixel(x, y, 0);
  return QPixmap::fromImage(image);
}

// The icon of an item: its picture, and another one while it is selected (-1: the same).
inline QIcon ImageIcon(TCustomImageList* images, int index, int selectedIndex = -1) {
  QPixmap normal = ImagePixmap(images, index);
  if (normal.isNull()) return {};
  QIcon icon(normal);
  if (selectedIndex >= 0 && selectedIndex != index) {
    QPixmap selected = ImagePixmap(images, selectedIndex);
    if (!selected.isNull()) icon.addPixmap(selected, QIcon::Selected);
  }
  return icon;
}

// The bridge of an item view whose texts can be edited in place: while the editor is open, keys
// and characters go to it (Return and Escape end it through the view's delegate).
template <class Base> class ItemViewBridge : public ui_bridge::ScrollAreaBridge<Base> {
public:
  using ui_bridge::ScrollAreaBridge<Base>::ScrollAreaBridge;
  QWidget* Editor() const {
    return this->state() == QAbstractItemView::EditingState
               ? this->viewport()->template findChild<QLineEdit*>()
               : nullptr;
  }

  // The view's window class: the open editor first, then keys (F2 edits), characters, wheel and
  // mouse.
  bool NativeMessage(TMessage& m) override {
    if (EditorMessage(m)) return true;
    switch (m.Msg) {
    case WM_GETDLGCODE:
      m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
      return true;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
      if (m.Msg == WM_KEYDOWN && m.CharCode() == VK_F2)
        EditCurrent();
      else
        this->KeyMessage(m);
      return true;
    case WM_CHAR: {
      // Characters the view does not take itself find an item by its text.
      const auto c = static_cast<unsigned char>(m.CharCode());
      if (!CharKey(c) && c > 32) this->keyboardSearch(this->CharText(c));
      return true;
    }
    case WM_MOUSEWHEEL:
      this->Wheel(m);
      return true;
    case WM_PAINT:
      return true;
    default:
      return this->MouseMessage(m);
    }
  }

protected:
  // F2: edit the focused item's text.
  virtual void EditCurrent() = 0;
  // A character with a meaning of its own in the view; false for the others.
  virtual bool CharKey(unsigned char c) = 0;

  // Handles the message for the open editor; false when none is open.
  bool EditorMessage(TMessage& m) {
    QWidget* editor = Editor();
    if (editor == nullptr) return false;
    switch (m.Msg) {
    case WM_GETDLGCODE:
      m.Result = DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS;
      return true;
    case WM_CHAR: {
      const auto c = static_cast<unsigned char>(m.CharCode());
      QKeyEvent e(QEvent::KeyPress, c == 8 ? Qt::Key_Backspace : Qt::Key_unknown, Qt::NoModifier,
                  c == 8 ? QString() : this->CharText(c));
      if (c == 8 || c >= 32) Send(editor, e);
      return true;
    }
    case WM_KEYDOWN: {
      // Typing keys and Backspace arrive as characters.
      const int vk = m.CharCode();
      auto* native = dynamic_cast<QKeyEvent*>(ui_bridge::CurrentNativeEvent());
      const bool typing =
          native != nullptr && !native->text().isEmpty() && native->text()[0].isPrint();
      if (vk == VK_BACK || typing) return true;
      if (int qtKey = key_pipeline::QtKeyFromVirtualKey(vk)) {
        QKeyEvent e(QEvent::KeyPress, qtKey, Qt::NoModifier);
        Send(editor, e);
      }
      return true;
    }
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      return true;
    default:
      return false;
    }
  }
  // A key the open editor leaves goes up to its parents: it must not come back as input.
  bool event(QEvent* e) override {
    if (forwarding_ && (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease))
      return true;
    return ui_bridge::ScrollAreaBridge<Base>::event(e);
  }
  bool viewportEvent(QEvent* e) override {
    if (forwarding_ && (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease))
      return true;
    return ui_bridge::ScrollAreaBridge<Base>::viewportEvent(e);
  }

private:
  void Send(QWidget* editor, QKeyEvent& e) {
    forwarding_ = true;
    QCoreApplication::sendEvent(editor, &e);
    forwarding_ = false;
  }
  bool forwarding_ = false;
};

} // namespace ui_views
