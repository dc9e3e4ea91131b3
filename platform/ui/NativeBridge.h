#pragma once
// Bridges of controls backed by a native Qt widget. Layer-internal.
//
// The messages a native control does not consume reach its widget the way the platform's
// controls pass them to their window class: keys and mouse input are replayed to the widget's
// own handlers. Widgets that scroll paint and take their input in a viewport child: its mouse
// and wheel events become the control's messages as the bridge's own do, its context menu is
// left to WM_CONTEXTMENU, and the control's overlay is drawn over the viewport too.
#include "platform/ui/BridgeWidget.h"
#include "platform/rtl/CodePages.h"
#include "platform/ui/KeyPipeline.h"
#include "platform/ui/Windows.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <cstring>

namespace ui_bridge {

template <class Base> class NativeBridge : public BridgeWidget<Base> {
public:
  NativeBridge(TWinControl* control, QWidget* parent) : BridgeWidget<Base>(control, parent) {}
  bool IsNative() const override { return true; }

  // Widgets that leave their background to the window (bars, tab rows) fill it with the
  // control's colour, as the platform's window class erases it; their texts take the font's
  // colour.
  void FillBackground(TColor colour, TColor textColour) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ui_graphics::ToQColor(colour));
    palette.setColor(QPalette::WindowText, ui_graphics::ToQColor(textColour));
    this->setPalette(palette);
    this->setAttribute(Qt::WA_OpaquePaintEvent, false);
    this->setAttribute(Qt::WA_NoSystemBackground, false);
    this->setAutoFillBackground(true);
  }

protected:
  bool IsNativeClass() const override { return true; }
  // The widget whose coordinates the native mouse handlers expect.
  virtual QWidget* InputWidget() { return this; }

  // The clipboard keys of an edit (Ctrl+X/C/V, Shift+Delete, Ctrl+Insert, Shift+Insert) become
  // WM_CUT, WM_COPY and WM_PASTE to the control, as the platform's edit sends them to itself, so
  // that a control that subclasses the edit sees them (the masked edits filter a paste). True
  // when the key was one of them.
  bool ClipboardKey(const TMessage& m) {
    if (m.Msg != WM_KEYDOWN || this->Control() == nullptr) return false;
    const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
    unsigned command = 0;
    switch (m.CharCode()) {
    case 'X':
      if (ctrl && !shift) command = WM_CUT;
      break;
    case 'C':
      if (ctrl && !shift) command = WM_COPY;
      break;
    case 'V':
      if (ctrl && !shift) command = WM_PASTE;
      break;
    case VK_DELETE:
      if (shift && !ctrl) command = WM_CUT;
      break;
    case VK_INSERT:
      if (ctrl && !shift) command = WM_COPY;
      if (shift && !ctrl) command = WM_PASTE;
      break;
    default:
      break;
    }
    if (command == 0) return false;
    this->Control()->Perform(command, 0, 0);
    return true;
  }

  // WM_KEYDOWN/WM_KEYUP (and their WM_SYS forms): keys that type go through WM_CHAR, the
  // others reach the widget as keys.
  void KeyMessage(TMessage& m) {
    const int vk = m.CharCode();
    if (m.Msg == WM_KEYUP || m.Msg == WM_SYSKEYUP) {
      if (int qtKey = key_pipeline::QtKeyFromVirtualKey(vk)) Key(QEvent::KeyRelease, qtKey, {});
      return;
    }
    auto* native = dynamic_cast<QKeyEvent*>(CurrentNativeEvent());
    if (vk == VK_BACK) return; // Backspace works through its character
    if (native != nullptr && native->type() == QEvent::KeyPress &&
        key_pipeline::VirtualKeyFromQt(native->key()) == vk) {
      // A typing key types through WM_CHAR; with Alt it is an accelerator (WM_SYSCHAR) and
      // types nothing.
      const bool typing = !native->text().isEmpty() && native->text()[0].isPrint() &&
                          !(native->modifiers() & Qt::ControlModifier);
      const bool altLetter = (native->modifiers() & Qt::AltModifier) &&
                             !(native->modifiers() & Qt::ControlModifier) &&
                             ((native->key() >= Qt::Key_A && native->key() <= Qt::Key_Z) ||
                              (native->key() >= Qt::Key_0 && native->key() <= Qt::Key_9));
      if (!typing && !altLetter) this->keyPressEvent(native);
    } else if (int qtKey = key_pipeline::QtKeyFromVirtualKey(vk)) {
      Key(QEvent::KeyPress, qtKey, QString());
    }
  }

  // WM_GETTEXT's answer: the text into the caller's buffer, cut to its size.
  static void CopyText(TMessage& m, const AnsiString& value) {
    auto* buffer = reinterpret_cast<char*>(m.LParam);
    const std::size_t size = m.WParam;
    if (buffer == nullptr || size == 0) {
      m.Result = 0;
      return;
    }
    const std::size_t n = std::min(size - 1, value.size());
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    m.Result = static_cast<LRESULT>(n);
  }

  // Replays a key to the widget's handlers with the modifiers the layer holds down.
  void Key(QEvent::Type type, int qtKey, const QString& text) {
    Qt::KeyboardModifiers mods;
    if (GetKeyState(VK_SHIFT) < 0) mods |= Qt::ShiftModifier;
    if (GetKeyState(VK_CONTROL) < 0) mods |= Qt::ControlModifier;
    QKeyEvent event(type, qtKey, mods, text);
    if (type == QEvent::KeyPress)
      this->keyPressEvent(&event);
    else
      this->keyReleaseEvent(&event);
  }

  // Replays a mouse message to the widget: the Qt event it came from, or one made from the
  // message (posted and performed messages).
  void Mouse(TMessage& m) {
    auto* native = dynamic_cast<QMouseEvent*>(CurrentNativeEvent());
    QWidget* input = InputWidget();
    QEvent::Type type;
    Qt::MouseButton button;
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers mods;
    QPointF global;
    if (native != nullptr) {
      type = native->type();
      button = native->button();
      buttons = native->buttons();
      mods = native->modifiers();
      global = native->globalPosition();
    } else {
      type = m.Msg == WM_MOUSEMOVE                              ? QEvent::MouseMove
             : (m.Msg == WM_LBUTTONUP || m.Msg == WM_RBUTTONUP) ? QEvent::MouseButtonRelease
             : m.Msg == WM_LBUTTONDBLCLK                        ? QEvent::MouseButtonDblClick
                                                                : QEvent::MouseButtonPress;
      button = (m.Msg == WM_RBUTTONDOWN || m.Msg == WM_RBUTTONUP) ? Qt::RightButton
               : m.Msg == WM_MOUSEMOVE                            ? Qt::NoButton
                                                                  : Qt::LeftButton;
      buttons = (m.WParam & MK_LBUTTON) ? Qt::LeftButton : Qt::NoButton;
      global = this->mapToGlobal(QPointF(QPoint(m.XPos(), m.YPos()) + this->ClientOffset()));
    }
    QMouseEvent e(type, input->mapFromGlobal(global), global, button, buttons, mods);
    switch (type) {
    case QEvent::MouseButtonPress:
      this->mousePressEvent(&e);
      break;
    case QEvent::MouseButtonRelease:
      this->mouseReleaseEvent(&e);
      break;
    case QEvent::MouseButtonDblClick:
      this->mouseDoubleClickEvent(&e);
      break;
    default:
      this->mouseMoveEvent(&e);
      break;
    }
  }

  // The mouse messages of a native control: a press takes the focus first, then every button
  // and move reaches the widget. False for other messages.
  bool MouseMessage(TMessage& m) {
    switch (m.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      FocusOnPress(m);
      if (this->Control() != nullptr) Mouse(m);
      return true;
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      Mouse(m);
      return true;
    default:
      return false;
    }
  }

  // The text a typed character inserts.
  static QString CharText(unsigned char c) {
    return QString(QChar(static_cast<char16_t>(AnsiCharToWide(static_cast<char>(c)))));
  }

  // A press takes the focus first, as the platform's text controls do when clicked.
  void FocusOnPress(const TMessage& m) {
    if ((m.Msg == WM_LBUTTONDOWN || m.Msg == WM_LBUTTONDBLCLK) && this->Control() != nullptr &&
        GetFocus() != HandleOf(this))
      ::SetFocus(HandleOf(this));
  }
};

// A native widget that scrolls in a viewport (QAbstractScrollArea and its descendants).
template <class Base> class ScrollAreaBridge : public NativeBridge<Base> {
public:
  ScrollAreaBridge(TWinControl* control, QWidget* parent) : NativeBridge<Base>(control, parent) {
    this->viewport()->setMouseTracking(true);
    this->viewport()->setFocusPolicy(Qt::NoFocus);
  }

protected:
  QWidget* InputWidget() override { return this->viewport(); }

  bool viewportEvent(QEvent* e) override {
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
      return this->HandleEvent(e);
    case QEvent::ContextMenu:
      // The layer raises WM_CONTEXTMENU on the right button's release.
      e->accept();
      return true;
    case QEvent::Paint: {
      Base::viewportEvent(e);
      this->PaintOverlay(this->viewport(), static_cast<QPaintEvent*>(e));
      return true;
    }
    default:
      return Base::viewportEvent(e);
    }
  }

  // The keys of a multi-line text widget: the dialog code, keys replayed, characters typed
  // through insert (Return and Tab only when wanted). False for other messages.
  template <class Insert>
  bool TextKeyMessage(TMessage& m, bool wantReturns, bool wantTabs, Insert insert) {
    switch (m.Msg) {
    case WM_GETDLGCODE:
      m.Result = DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
      if (wantReturns) m.Result |= DLGC_WANTALLKEYS;
      if (wantTabs) m.Result |= DLGC_WANTTAB;
      return true;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
      // Return and Tab type through their characters, when wanted.
      if (m.CharCode() != VK_RETURN && m.CharCode() != VK_TAB && !this->ClipboardKey(m))
        this->KeyMessage(m);
      return true;
    case WM_CHAR: {
      const auto c = static_cast<unsigned char>(m.CharCode());
      if (c == 8)
        this->Key(QEvent::KeyPress, Qt::Key_Backspace, QString());
      else if (c == '\r' && wantReturns)
        insert(QStringLiteral("\n"));
      else if (c == '\t' && wantTabs)
        insert(QStringLiteral("\t"));
      else if (c >= 32)
        insert(this->CharText(c));
      return true;
    }
    default:
      return false;
    }
  }

  // The wheel's default handling: the Qt event scrolls as the widget does, a performed message
  // scrolls three lines a notch.
  void Wheel(TMessage& m) {
    if (auto* native = dynamic_cast<QWheelEvent*>(CurrentNativeEvent())) {
      this->wheelEvent(native);
      return;
    }
    const int notches = static_cast<short>(m.WParamHi()) / 120;
    QScrollBar* bar = this->verticalScrollBar();
    bar->setValue(bar->value() - notches * 3 * bar->singleStep());
  }
};

} // namespace ui_bridge
