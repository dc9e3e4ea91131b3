#include "UiInput.h"

#include "platform/ui/KeyPipeline.h"
#include "platform/ui/Windows.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include <cctype>

namespace ui_input {
namespace {

Qt::KeyboardModifiers QtModifiers(unsigned modifiers) {
  Qt::KeyboardModifiers result;
  if (modifiers & Shift) result |= Qt::ShiftModifier;
  if (modifiers & Ctrl) result |= Qt::ControlModifier;
  if (modifiers & Alt) result |= Qt::AltModifier;
  return result;
}

QWidget* TargetWidget(TWinControl* control) {
  QWidget* w = control->Widget();
  if (w == nullptr) {
    control->HandleNeeded();
    w = control->Widget();
  }
  return w;
}

void SendMouse(TWinControl* control, QEvent::Type type, int x, int y, Qt::MouseButton button,
               Qt::MouseButtons held, unsigned modifiers) {
  // Client coordinates become the window's: the bridge covers the frame as well.
  const TRect insets = control->NonClientInsets();
  QWidget* w = TargetWidget(control);
  const QPoint at(x + insets.Left, y + insets.Top);
  QMouseEvent e(type, at, w->mapToGlobal(at), button, held, QtModifiers(modifiers));
  QCoreApplication::sendEvent(w, &e);
}

// A synthetic key press leaves its modifiers in Qt's keyboard state (which the layer's key state
// reads) until the next press; the key-up of a keyboard is followed by the modifier keys' own
// releases, and those must reach Qt as the window system's do, or a later key typed through the
// layer alone counts as Ctrl+key (Ctrl+Z undoing what was typed).
void ReleaseModifiers(QWidget* w, unsigned modifiers) {
  const struct {
    unsigned modifier;
    Qt::Key key;
  } keys[] = {{Ctrl, Qt::Key_Control}, {Shift, Qt::Key_Shift}, {Alt, Qt::Key_Alt}};
  for (const auto& k : keys) {
    if ((modifiers & k.modifier) == 0) continue;
    modifiers &= ~k.modifier;
    QTest::keyRelease(w, k.key, QtModifiers(modifiers));
  }
}

void SendKey(TWinControl* window, QEvent::Type type, int virtualKey, unsigned modifiers) {
  key_pipeline::KeyStroke stroke;
  stroke.VirtualKey = virtualKey;
  stroke.Shift = (modifiers & Shift) != 0;
  const char ch = (modifiers & (Ctrl | Alt)) != 0 ? 0 : key_pipeline::CharOfKey(stroke);
  TWinControl* focused = FindControl(GetFocus());
  QWidget* w = TargetWidget(focused != nullptr ? focused : window);
  QKeyEvent e(type, key_pipeline::QtKeyFromVirtualKey(virtualKey), QtModifiers(modifiers),
              ch != 0 ? QString(QChar(static_cast<unsigned char>(ch))) : QString());
  QCoreApplication::sendEvent(w, &e);
  if (type == QEvent::KeyRelease) ReleaseModifiers(w, modifiers);
}

} // namespace

void MouseDown(TWinControl* control, int x, int y, bool right, unsigned modifiers) {
  const Qt::MouseButton b = right ? Qt::RightButton : Qt::LeftButton;
  SendMouse(control, QEvent::MouseButtonPress, x, y, b, b, modifiers);
}

void MouseUp(TWinControl* control, int x, int y, bool right, unsigned modifiers) {
  SendMouse(control, QEvent::MouseButtonRelease, x, y, right ? Qt::RightButton : Qt::LeftButton,
            Qt::NoButton, modifiers);
}

void MouseMove(TWinControl* control, int x, int y, bool leftHeld, unsigned modifiers) {
  SendMouse(control, QEvent::MouseMove, x, y, Qt::NoButton,
            leftHeld ? Qt::LeftButton : Qt::NoButton, modifiers);
}

void Click(TWinControl* control, int x, int y, unsigned modifiers) {
  MouseDown(control, x, y, false, modifiers);
  MouseUp(control, x, y, false, modifiers);
}

void DoubleClick(TWinControl* control, int x, int y) {
  Click(control, x, y);
  SendMouse(control, QEvent::MouseButtonDblClick, x, y, Qt::LeftButton, Qt::LeftButton, NoModifier);
  MouseUp(control, x, y);
}

void KeyDown(TWinControl* window, int virtualKey, unsigned modifiers) {
  SendKey(window, QEvent::KeyPress, virtualKey, modifiers);
}

void KeyUp(TWinControl* window, int virtualKey, unsigned modifiers) {
  SendKey(window, QEvent::KeyRelease, virtualKey, modifiers);
}

void Key(TWinControl* window, int virtualKey, unsigned modifiers) {
  KeyDown(window, virtualKey, modifiers);
  KeyUp(window, virtualKey, modifiers);
}

void Type(TWinControl* window, const char* text) {
  for (const char* p = text; *p != 0; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c == '\n') {
      Key(window, VK_RETURN);
      continue;
    }
    // Qt's keys of letters are their upper-case codes, those of the other printable ASCII
    // characters their own codes.
    const int key = std::isalpha(c) ? std::toupper(c) : c;
    const Qt::KeyboardModifiers mods = std::isupper(c) ? Qt::ShiftModifier : Qt::NoModifier;
    TWinControl* focused = FindControl(GetFocus());
    QWidget* w = TargetWidget(focused != nullptr ? focused : window);
    const QString typed(QChar(static_cast<char16_t>(c)));
    QKeyEvent press(QEvent::KeyPress, key, mods, typed);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, typed);
    QCoreApplication::sendEvent(w, &release);
    if (mods != Qt::NoModifier) ReleaseModifiers(w, Shift);
  }
}

TColor ClientPixel(TBitmap& picture, TWinControl* control, int x, int y) {
  const TRect insets = control->NonClientInsets();
  return picture.Canvas()->Pixels(x + insets.Left, y + insets.Top);
}

} // namespace ui_input
