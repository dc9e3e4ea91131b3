#pragma once
// The seam between the layer and Qt. Part of the layer's public face for code that meets Qt
// directly (the rich-text layer over QTextDocument, tools and test doubles): the one text
// converter between the runtime's 1252 texts and QString, rectangles, and the application. Units
// that merely use controls do not include it, so Qt's headers stay out of them.
#include "platform/rtl/Strings.h"
#include "platform/ui/Types.h"

#include <QtCore/QRect>
#include <QtCore/QString>

class QWidget;
class QPainter;
class TControl;
struct HWND__;
using HWND = HWND__*;
class TWinControl;

namespace ui_bridge {

// Creates the QApplication on the calling thread the first time the layer needs one (the host is
// not a Qt program). It lives until the process ends. Without any display the offscreen platform
// is chosen, so a headless host never aborts inside Qt.
void EnsureApplication();

// The system's 1252 text <-> QString. Every byte maps to one UTF-16 unit and back.
QString ToQString(const AnsiString& text);
AnsiString FromQString(const QString& text);

inline QRect ToQRect(const TRect& r) {
  return QRect(r.Left, r.Top, r.Width(), r.Height());
}
inline TRect FromQRect(const QRect& r) {
  return Bounds(r.x(), r.y(), r.width(), r.height());
}

// The control a widget stands for (its bridge), or nullptr for a widget of no control.
TWinControl* ControlOfWidget(const QWidget* widget);

// Keys the layer saw go down and up, for GetKeyState on the desktop.
void NoteKeyState(int virtualKey, bool down);
bool KeyNotedDown(int virtualKey);

} // namespace ui_bridge

namespace ui_bridge {
// The innermost control (windowed or not) under a screen point, or nullptr.
TControl* ControlAtScreenPoint(TPoint screenPos);
// A control is being destroyed: every global reference to it goes (focus, capture, mouse
// tracking, hints, screen and application state).
void ControlGone(TControl* control);
// Frees the device contexts that control canvases fetched for themselves.
void FreeDeviceContexts();
// The focus left a control without a message (it is being destroyed).
void NoteFocusLost(TWinControl* control);
// Tells the controls when the program loses and regains the activation (the focused control
// hears WM_KILLFOCUS and later WM_SETFOCUS; CM_DEACTIVATE / CM_ACTIVATE go through the message
// filters as thread messages, and Application's OnDeactivate / OnActivate fire).
void WatchApplicationState();
// The window's timers end with it.
void KillWindowTimers(HWND window);
// The caret goes with its window; a bridge draws it over its picture.
void CaretWindowGone(HWND window);
void PaintCaret(QWidget* window, QPainter& painter, bool nativeWindow);
// Moves a top-level window to its control's bounds.
void PlaceTopLevel(TWinControl* control);
// Sets the window's mouse cursor from the control (or the screen's) cursor.
void RefreshCursor(TWinControl* control);
} // namespace ui_bridge
