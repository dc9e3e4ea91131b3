// The caret: one per program, owned by a window, blinking over the window's picture. It is not
// part of the window's pixels (the surface), so painting never has to hide it first.
#include "platform/ui/BridgeWidget.h"

#include <QtCore/QTimer>
#include <QtGui/QPainter>

namespace {

struct CaretState {
  HWND Window = nullptr;
  int Width = 0;
  int Height = 0;
  QPoint Position;
  int HideLevel = 1; // created hidden: ShowCaret makes it visible
  bool PhaseOn = true;
};

CaretState g_caret;

QRect CaretArea(ui_bridge::Bridge* bridge) {
  return QRect(bridge->ClientOffset() + g_caret.Position, QSize(g_caret.Width, g_caret.Height));
}

void RefreshCaretArea() {
  if (ui_bridge::Bridge* b = ui_bridge::BridgeOf(g_caret.Window))
    b->AsWidget()->update(CaretArea(b));
}

QTimer& BlinkTimer() {
  static QTimer* timer = [] {
    auto* t = new QTimer;
    QObject::connect(t, &QTimer::timeout, [] {
      g_caret.PhaseOn = !g_caret.PhaseOn;
      RefreshCaretArea();
    });
    return t;
  }();
  return *timer;
}

// A moved or newly shown caret starts in its visible phase, as the platform's does.
void RestartBlink() {
  g_caret.PhaseOn = true;
  if (g_caret.Window != nullptr && g_caret.HideLevel == 0)
    BlinkTimer().start(static_cast<int>(GetCaretBlinkTime()));
  else
    BlinkTimer().stop();
  RefreshCaretArea();
}

} // namespace

namespace ui_bridge {

void CaretWindowGone(HWND window) {
  if (window != nullptr && g_caret.Window == window) DestroyCaret();
}

void PaintCaret(QWidget* window, QPainter& painter, bool nativeWindow) {
  if (nativeWindow || g_caret.Window != HandleOf(window) || g_caret.HideLevel > 0 ||
      !g_caret.PhaseOn)
    return;
  painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  painter.fillRect(CaretArea(BridgeOf(window)), Qt::white);
}

} // namespace ui_bridge

bool CreateCaret(HWND window, std::nullptr_t, int width, int height) {
  if (!IsWindow(window)) return false;
  DestroyCaret();
  g_caret.Window = window;
  g_caret.Width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
  g_caret.Height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
  return true;
}

bool DestroyCaret() {
  if (g_caret.Window == nullptr) return false;
  RefreshCaretArea();
  g_caret = CaretState{};
  BlinkTimer().stop();
  return true;
}

bool ShowCaret(HWND window) {
  if (g_caret.Window == nullptr || (window != nullptr && window != g_caret.Window)) return false;
  if (g_caret.HideLevel > 0 && --g_caret.HideLevel == 0) RestartBlink();
  return true;
}

bool HideCaret(HWND window) {
  if (g_caret.Window == nullptr || (window != nullptr && window != g_caret.Window)) return false;
  if (g_caret.HideLevel++ == 0) {
    BlinkTimer().stop();
    RefreshCaretArea();
  }
  return true;
}

bool SetCaretPos(int x, int y) {
  if (g_caret.Window == nullptr) return false;
  RefreshCaretArea();
  g_caret.Position = QPoint(x, y);
  RestartBlink();
  return true;
}

bool GetCaretPos(TPoint& point) {
  if (g_caret.Window == nullptr) return false;
  point = {g_caret.Position.x(), g_caret.Position.y()};
  return true;
}

unsigned GetCaretBlinkTime() {
  return 530;
}
