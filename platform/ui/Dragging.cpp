// The platform's drag test and the drag image that follows the mouse while dragging.
#include "platform/rtl/ScopeGuard.h"
#include "platform/ui/BridgeWidget.h"
#include "platform/ui/Forms.h"

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtWidgets/QWidget>

#include <memory>

// Returns true only when the mouse leaves a small zone around screenPoint while the left button
// stays down. A release, a right press, a key press, a button found up by the timer or a vanished
// window all give false. It waits in a nested event loop and reads messages through an application
// filter.
bool DragDetect(HWND window, TPoint screenPoint) {
  if (!IsWindow(window)) return false;
  const int cx = GetSystemMetrics(SM_CXDRAG), cy = GetSystemMetrics(SM_CYDRAG);
  // The zone is centred on the point; for a drag size of 5 it spans X-2 to X+3, so the odd pixel
  // falls on the right and bottom.
  const TRect zone = Rect(screenPoint.X - cx / 2, screenPoint.Y - cy / 2,
                          screenPoint.X + (cx + 1) / 2, screenPoint.Y + (cy + 1) / 2);
  // -1 while undecided, 0 for no drag, 1 for a drag; the first decision wins and later messages
  // leave it alone.
  int result = -1;
  QEventLoop loop;
  const int filter = Application()->AddMessageFilter([&](TMsg& msg) {
    if (result != -1) return;
    switch (msg.message) {
    case WM_MOUSEMOVE:
      if (!PtInRect(zone, msg.pt)) result = 1;
      break;
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      result = 0;
      break;
    default:
      return;
    }
    if (result != -1) loop.quit();
  });
  TScopeGuard cleanup([filter] { Application()->RemoveMessageFilter(filter); });
  // Capture routes mouse moves outside the window here too; the previous holder is kept so capture
  // can be handed back afterwards.
  HWND previousCapture = SetCapture(window);
  // The wait also ends when the button is no longer held (its release went elsewhere) or the
  // window went away.
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    // GetKeyState is negative while the key is down, so a non-negative value means the left button
    // is already up.
    if (result == -1 && (GetKeyState(VK_LBUTTON) >= 0 || !IsWindow(window))) {
      result = 0;
      loop.quit();
    }
  });
  watch.start(50);
  while (result == -1)
    loop.exec();
  // Capture is handed back only if it is still ours; if another window took it meanwhile, it is
  // left alone.
  if (GetCapture() == window) {
    if (previousCapture != nullptr && IsWindow(previousCapture))
      SetCapture(previousCapture);
    else
      ReleaseCapture();
  }
  return result == 1;
}

namespace {

class DragImageWindow : public QWidget {
public:
  DragImageWindow()
      : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                             Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Dragged pictures show dimmed, as the platform blends them with what lies below.
    setWindowOpacity(0.7);
  }
  QImage Image;
  QPoint HotSpot;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.drawImage(0, 0, Image);
  }
};

std::unique_ptr<DragImageWindow>& DragImage() {
  static std::unique_ptr<DragImageWindow> window;
  return window;
}

} // namespace

bool BeginDragImage(const TBitmap& image, int hotSpotX, int hotSpotY) {
  ui_bridge::EnsureApplication();
  // Any earlier drag image is destroyed first, so a failed conversion below leaves no image at
  // all.
  EndDragImage();
  auto window = std::make_unique<DragImageWindow>();
  window->Image = image.Data().image.convertToFormat(QImage::Format_RGB32);
  if (window->Image.isNull()) return false;
  window->HotSpot = QPoint(hotSpotX, hotSpotY);
  window->resize(window->Image.size());
  DragImage() = std::move(window);
  return true;
}

bool DragImageMove(int x, int y) {
  DragImageWindow* window = DragImage().get();
  if (window == nullptr) return false;
  // The hot spot stays under the pointer: with hot spot (10, 5), a pointer at (100, 50) puts the
  // window's corner at (90, 45).
  window->move(QPoint(x, y) - window->HotSpot);
  return true;
}

bool DragImageEnter(HWND, int x, int y) {
  if (!DragImageMove(x, y)) return false;
  DragImage()->show();
  return true;
}

bool DragImageLeave(HWND) {
  if (DragImage() == nullptr) return false;
  DragImage()->hide();
  return true;
}

void EndDragImage() {
  DragImage().reset();
}

bool DragImageRect(TRect& rect) {
  DragImageWindow* window = DragImage().get();
  if (window == nullptr || !window->isVisible()) return false;
  rect = ui_bridge::FromQRect(window->geometry());
  return true;
}
