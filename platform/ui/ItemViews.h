#pragma once
// What the tree and list views over Qt's item views share: the control's colours on the view and
// image-list pictures as icons. Layer-internal.
#include "platform/ui/DeviceContext.h"
#include "platform/ui/Menus.h"
#include "platform/ui/NativeBridge.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QLineEdit>

#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

namespace ui_views {

inline void ApplyPalette(QWidget* view, TWinControl* control) {
  QPalette palette = view->palette();
  palette.setColor(QPalette::Base, ui_graphics::ToQColor(control->Color()));
  palette.setColor(QPalette::Window, ui_graphics::ToQColor(control->Color()));
  palette.setColor(QPalette::Text, ui_graphics::ToQColor(control->Font()->Color()));
  palette.setColor(QPalette::Disabled, QPalette::Text, ui_graphics::ToQColor(clGrayText));
  palette.setColor(QPalette::Highlight, ui_graphics::ToQColor(clHighlight));
  palette.setColor(QPalette::HighlightedText, ui_graphics::ToQColor(clHighlightText));
  // An unfocused view keeps its selection visible in the button colour, as the platform's.
  palette.setColor(QPalette::Inactive, QPalette::Highlight, ui_graphics::ToQColor(clBtnFace));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   ui_graphics::ToQColor(clWindowText));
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
