#pragma once
// The bridge between a windowed control and its Qt widget. Layer-internal.
//
// A bridge widget covers the control's whole window (client and non-client area). It keeps the
// window's pixels in a surface image, as the platform's window keeps them on the screen: the
// paint messages draw into the surface (through device contexts) and paintEvent only shows it.
// Input events become messages that run through the application's queue rules (message
// filters, OnMessage, the key pipeline) and the control's WindowProc. Controls backed by a
// native Qt widget (edits) pass the messages they do not consume to that widget, as the
// platform's controls pass them to their window class.
#include "platform/rtl/DeferredFree.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/QtBridge.h"

#include <QtGui/QCursor>
#include <QtGui/QImage>
#include <QtGui/QPaintEvent>
#include <QtGui/QRegion>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QWidget>

#include <functional>

class QKeyEvent;
class QMouseEvent;
class QEvent;

namespace ui_bridge {

class Bridge {
public:
  virtual ~Bridge() = default;
  virtual QWidget* AsWidget() = 0;
  TWinControl* Control() const { return control_; }
  void Detach() { control_ = nullptr; }

  // --- painting
  // Marks a region (window coordinates) for the next paint; erase asks for WM_ERASEBKGND.
  void Invalidate(const QRegion& region, bool erase);
  // Runs the pending paint messages now (UpdateWindow).
  void UpdateNow();
  // DCs on the surface: the client area (GetDC) or the whole window (GetWindowDC).
  HDC CreateClientDC();
  HDC CreateWindowDC();
  // The paint DC of the running WM_PAINT (BeginPaint), nullptr outside one.
  HDC BeginPaint();
  void EndPaint(HDC dc);
  // A picture of the window as it would show now (pending paints are run first).
  QImage Grab();

  // --- native default handling (controls backed by a Qt widget)
  virtual bool IsNative() const { return false; }
  // Paints the native widget's own picture onto the widget (before the overlay).
  virtual void PaintNative(QPaintEvent* event) { (void)event; }
  // The platform's window-class procedure: what the native widget does with a message; false
  // leaves it to the layer's default handling.
  virtual bool NativeMessage(TMessage& message) {
    (void)message;
    return false;
  }
  virtual void NativePaint(HDC dc) { (void)dc; }

  // Client area offset inside the window (non-client insets).
  QPoint ClientOffset() const;

protected:
  explicit Bridge(TWinControl* control) : control_(control) {}
  // Shared event handling for every bridge; returns true when consumed.
  bool HandleEvent(QEvent* event);
  void PaintEvent(QPaintEvent* event);
  // Draws the control's overlay over a child widget that covers part of the window (a
  // scrolling widget's viewport), after the child painted its native picture.
  void PaintOverlay(QWidget* child, QPaintEvent* event);
  void ResizeSurface(const QSize& size);
  // The Qt event being translated (native handling replays it).
  QEvent* currentEvent_ = nullptr;

private:
  bool TranslateEvent(QEvent* event);
  void RunPaintMessages();
  // Runs the pending paint messages from a paint event: a failing handler is reported.
  void RunPendingPaint();
  bool MouseEvent(QMouseEvent* event);
  TWinControl* control_;
  QImage surface_;
  QRegion invalid_;
  QRegion eraseRegion_;
  QRegion paintRegion_; // of the running WM_PAINT
  int paintDepth_ = 0;
  friend struct BridgeAccess;
};

// The bridge of a widget (nullptr for a foreign widget).
Bridge* BridgeOf(const QWidget* widget);
Bridge* BridgeOf(HWND handle);
HWND HandleOf(QWidget* widget);
void RegisterBridge(QWidget* widget, Bridge* bridge);
void UnregisterBridge(QWidget* widget);

// The Qt event being processed for the current message (keys and mouse replayed to native
// widgets); nullptr when the message did not come from Qt.
QEvent* CurrentNativeEvent();

// Creates the plain bridge widget of a windowed control.
QWidget* CreatePlainBridge(TWinControl* control, QWidget* parent);

// Qt cursor of a platform cursor value.
int QtCursorShape(TCursor cursor);
// The cursor itself: an installed cursor image (TScreen::LoadCursorFromFile) or the shape.
QCursor QtCursor(TCursor cursor);

// Runs a call from the GUI thread's event queue (after the events already queued).
void PostCall(std::function<void()> call);

// A bridge over a Qt widget class: the plain bridge uses QWidget, native controls their own
// widget class (and override the native hooks).
template <class Base> class BridgeWidget : public Base, public Bridge {
public:
  BridgeWidget(TWinControl* control, QWidget* parent) : Base(parent), Bridge(control) {
    RegisterBridge(this, this);
    this->setMouseTracking(true);
    // The layer decides about focus; Qt never moves it by itself (Tab, clicks).
    this->setFocusPolicy(Qt::NoFocus);
    if (!IsNativeClass()) {
      this->setAttribute(Qt::WA_OpaquePaintEvent);
      this->setAttribute(Qt::WA_NoSystemBackground);
    }
  }
  ~BridgeWidget() override {
    UnregisterBridge(this);
    if (TWinControl* c = Control()) c->ReleaseWidget();
  }
  QWidget* AsWidget() override { return this; }

protected:
  virtual bool IsNativeClass() const { return false; }
  bool event(QEvent* e) override {
    // The control's own message handling: what its handlers free waits until it has returned.
    deferred_free::THandlingScope handling;
    if (HandleEvent(e)) return true;
    return Base::event(e);
  }
  void paintEvent(QPaintEvent* e) override { PaintEvent(e); }
  void PaintNative(QPaintEvent* e) override { Base::paintEvent(e); }
  void resizeEvent(QResizeEvent* e) override {
    ResizeSurface(e->size());
    Base::resizeEvent(e);
  }
  bool focusNextPrevChild(bool) override { return false; }
};

} // namespace ui_bridge
