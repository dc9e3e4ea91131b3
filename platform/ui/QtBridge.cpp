// The bridge widgets and the platform's window functions (Windows.h) over Qt.
#include "platform/ui/BridgeWidget.h"

#include "platform/rtl/ScopeGuard.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/Forms.h"
#include "platform/ui/KeyPipeline.h"
#include "platform/ui/WindowBudget.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtGui/QCursor>
#include <QtGui/QKeyEvent>
#include <QtGui/QPixmap>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>

#include <map>
#include <set>
#include <unordered_map>

namespace ui_bridge {

namespace {

std::unordered_map<const QWidget*, Bridge*>& Registry() {
  static std::unordered_map<const QWidget*, Bridge*> registry;
  return registry;
}

TWinControl* g_focus = nullptr;
HWND g_capture = nullptr;
class ApplicationStateWatcher;
ApplicationStateWatcher* g_stateWatcher = nullptr;
void ForgetForActivation(TControl* control);
// A sizing request that no window manager took (tests, bare X servers): the layer sizes the form
// itself while the button stays down.
struct SizingTrack {
  TCustomForm* Form = nullptr;
  Qt::Edges Edges;
  QPoint Start;
  TRect Bounds;
};
SizingTrack g_sizing;
QEvent* g_currentEvent = nullptr;
// Modifier keys a synthetic or translated key holds down while it is processed.
std::set<int> g_heldKeys;

// Posted messages and calls travel as Qt events to one dispatcher object.
class PostedEvent : public QEvent {
public:
  static QEvent::Type EventType() {
    static const int type = QEvent::registerEventType();
    return static_cast<QEvent::Type>(type);
  }
  explicit PostedEvent(std::function<void()> call) : QEvent(EventType()), Call(std::move(call)) {}
  std::function<void()> Call;
};

class Dispatcher : public QObject {
public:
  bool event(QEvent* e) override {
    if (e->type() == PostedEvent::EventType()) {
      auto call = std::move(static_cast<PostedEvent*>(e)->Call);
      // Nothing may unwind into Qt's event loop.
      deferred_free::THandlingScope handling;
      try {
        if (call) call();
      } catch (...) {
        Application()->HandleException(nullptr);
      }
      return true;
    }
    return QObject::event(e);
  }
};

Dispatcher& TheDispatcher() {
  static Dispatcher* dispatcher = [] {
    EnsureApplication();
    return new Dispatcher;
  }();
  return *dispatcher;
}

TCustomForm* FormOf(TWinControl* control) {
  return dynamic_cast<TCustomForm*>(control);
}

} // namespace

void PostCall(std::function<void()> call) {
  QCoreApplication::postEvent(&TheDispatcher(), new PostedEvent(std::move(call)));
}

Bridge* BridgeOf(const QWidget* widget) {
  auto& registry = Registry();
  auto it = registry.find(widget);
  return it == registry.end() ? nullptr : it->second;
}

Bridge* BridgeOf(HWND handle) {
  return BridgeOf(reinterpret_cast<const QWidget*>(handle));
}
HWND HandleOf(QWidget* widget) {
  return reinterpret_cast<HWND>(widget);
}
void RegisterBridge(QWidget* widget, Bridge* bridge) {
  Registry()[widget] = bridge;
}
void UnregisterBridge(QWidget* widget) {
  Registry().erase(widget);
}
QEvent* CurrentNativeEvent() {
  return g_currentEvent;
}

TWinControl* ControlOfWidget(const QWidget* widget) {
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget())
    if (Bridge* b = BridgeOf(w))
      if (b->Control() != nullptr) return b->Control();
  return nullptr;
}

TControl* ControlAtScreenPoint(TPoint screenPos) {
  return FindDragTarget(screenPos, false);
}

void ControlGone(TControl* control) {
  if (g_focus == control) g_focus = nullptr;
  ForgetForActivation(control);
  if (g_sizing.Form == control) g_sizing = {};
  if (auto* win = dynamic_cast<TWinControl*>(control))
    if (win->HandleAllocated() && g_capture == HandleOf(win->Widget())) g_capture = nullptr;
  if (TApplication* app = ExistingApplication()) app->ControlDestroyed(control);
  if (TScreen* screen = ExistingScreen()) screen->ControlDestroyed(control);
}

void NoteFocusLost(TWinControl* control) {
  if (g_focus == control) g_focus = nullptr;
}

void PlaceTopLevel(TWinControl* control) {
  QWidget* w = control->Widget();
  if (w == nullptr) return;
  // Left/Top/Width/Height are the outer rectangle with the frame of the form's border style;
  // the widget is what lies inside that frame. A window manager draws its own frame around the
  // widget where ours would be; without one (offscreen, a bare X server) the frame is only
  // counted, so the client area still sits where it would on the platform.
  const TRect frame = control->WindowFrame();
  const QSize size(std::max(1, control->Width() - frame.Left - frame.Right),
                   std::max(1, control->Height() - frame.Top - frame.Bottom));
  // What the window manager lets the user do with the frame: a form whose border style does not
  // size keeps its size; a sizeable one stays within its constraints. The limits are set first,
  // so that they never hold the new size back.
  if (auto* form = dynamic_cast<TCustomForm*>(control)) {
    const TFormBorderStyle style = form->BorderStyle();
    if (style == bsDialog || style == bsSingle || style == bsToolWindow || style == bsNone) {
      w->setMinimumSize(size);
      w->setMaximumSize(size);
    } else {
      // The limits the layer keeps itself: a minimum larger than the work area would let the
      // window manager push the window off a small (or scaled) screen.
      const TSizeConstraints* c = form->Constraints();
      int minWidth = c->MinWidth(), minHeight = c->MinHeight();
      const int maxWidth = c->MaxWidth(), maxHeight = c->MaxHeight();
      CapMinimumToWorkArea(minWidth, minHeight);
      const int frameWidth = frame.Left + frame.Right, frameHeight = frame.Top + frame.Bottom;
      w->setMinimumSize(minWidth > 0 ? std::max(1, minWidth - frameWidth) : 0,
                        minHeight > 0 ? std::max(1, minHeight - frameHeight) : 0);
      w->setMaximumSize(maxWidth > 0 ? std::max(1, maxWidth - frameWidth) : QWIDGETSIZE_MAX,
                        maxHeight > 0 ? std::max(1, maxHeight - frameHeight) : QWIDGETSIZE_MAX);
    }
  }
  w->setGeometry(control->Left() + frame.Left, control->Top() + frame.Top, size.width(),
                 size.height());
}

int QtCursorShape(TCursor cursor) {
  switch (cursor) {
  case crNone:
    return Qt::BlankCursor;
  case crCross:
    return Qt::CrossCursor;
  case crIBeam:
    return Qt::IBeamCursor;
  case crSizeNESW:
    return Qt::SizeBDiagCursor;
  case crSizeNS:
    return Qt::SizeVerCursor;
  case crSizeNWSE:
    return Qt::SizeFDiagCursor;
  case crSizeWE:
    return Qt::SizeHorCursor;
  case crUpArrow:
    return Qt::UpArrowCursor;
  case crHourGlass:
  case crSQLWait:
    return Qt::WaitCursor;
  case crDrag:
  case crMultiDrag:
    return Qt::DragCopyCursor;
  case crNoDrop:
  case crNo:
    return Qt::ForbiddenCursor;
  case crHSplit:
    return Qt::SplitHCursor;
  case crVSplit:
    return Qt::SplitVCursor;
  case crAppStart:
    return Qt::BusyCursor;
  case crHelp:
    return Qt::WhatsThisCursor;
  case crHandPoint:
    return Qt::PointingHandCursor;
  case crSizeAll:
    return Qt::SizeAllCursor;
  default:
    // The busy cursors of the library (-4997 .. -4994) show as the platform's wait shape.
    if (cursor <= -4994 && cursor >= -4997) return Qt::WaitCursor;
    return Qt::ArrowCursor;
  }
}

QCursor QtCursor(TCursor cursor) {
  if (TScreen* screen = ExistingScreen())
    if (const TScreen::TCursorImage* image = screen->CursorImage(cursor))
      return QCursor(QPixmap::fromImage(image->Image->Data().image), image->HotSpot.X,
                     image->HotSpot.Y);
  return QCursor(static_cast<Qt::CursorShape>(QtCursorShape(cursor)));
}

void RefreshCursor(TWinControl* control) {
  QWidget* w = control->Widget();
  if (w == nullptr) return;
  TCursor cursor = ExistingScreen() != nullptr ? ExistingScreen()->Cursor() : crDefault;
  if (cursor == crDefault) {
    cursor = control->Cursor();
    // A graphic child under the mouse shows its own cursor.
    QPoint local = w->mapFromGlobal(QCursor::pos());
    QPoint client = local - BridgeOf(w)->ClientOffset();
    if (TControl* child = control->ControlAtPos(Point(client.x(), client.y()), false))
      cursor = child->Cursor();
  }
  if (cursor == crDefault && BridgeOf(w)->IsNative()) {
    w->unsetCursor();
    return;
  }
  w->setCursor(QtCursor(cursor));
}

// ---------------------------------------------------------------------------------------------
// Bridge

QPoint Bridge::ClientOffset() const {
  if (control_ == nullptr) return QPoint();
  TRect insets = control_->NonClientInsets();
  return QPoint(insets.Left, insets.Top);
}

void Bridge::Invalidate(const QRegion& region, bool erase) {
  QWidget* w = AsWidget();
  QRegion r = region.intersected(w->rect());
  if (r.isEmpty()) return;
  invalid_ += r;
  if (erase) eraseRegion_ += r;
  w->update(r);
}

void Bridge::UpdateNow() {
  if (!invalid_.isEmpty() && !IsNative()) RunPaintMessages();
}

void Bridge::ResizeSurface(const QSize& size) {
  if (surface_.size() == size) return;
  QImage next(size.expandedTo(QSize(1, 1)),
              IsNative() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  next.fill(IsNative() ? QColor(Qt::transparent)
                       : ui_graphics::ToQColor(control_ ? control_->Color() : clBtnFace));
  if (!surface_.isNull()) {
    QPainter p(&next);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, surface_);
  }
  surface_ = next;
  Invalidate(QRegion(AsWidget()->rect()), true);
}

HDC Bridge::CreateClientDC() {
  HDC dc = ui_graphics::CreateImageDC(&surface_);
  QPoint offset = ClientOffset();
  dc->DeviceOffset = offset;
  TRect client = control_ != nullptr ? control_->ClientRect() : TRect{};
  dc->BaseClip = QRegion(QRect(offset, QSize(client.Width(), client.Height())));
  QPointer<QWidget> widget(AsWidget());
  dc->OnDrawn = [this, widget](const QRect& r) {
    if (paintDepth_ == 0 && widget) widget->update(r);
  };
  return dc;
}

HDC Bridge::CreateWindowDC() {
  HDC dc = ui_graphics::CreateImageDC(&surface_);
  dc->BaseClip = QRegion(surface_.rect());
  QPointer<QWidget> widget(AsWidget());
  dc->OnDrawn = [this, widget](const QRect& r) {
    if (paintDepth_ == 0 && widget) widget->update(r);
  };
  return dc;
}

HDC Bridge::BeginPaint() {
  if (control_ == nullptr) return nullptr;
  QRect window = AsWidget()->rect();
  QPoint offset = ClientOffset();
  TRect clientRect = control_->ClientRect();
  QRect client(offset, QSize(clientRect.Width(), clientRect.Height()));
  QRegion frame = QRegion(window).subtracted(client);
  if (!frame.isEmpty() && paintRegion_.intersects(frame)) control_->Perform(WM_NCPAINT, 1, 0);
  if (control_ == nullptr) return nullptr;
  HDC dc = CreateClientDC();
  dc->BaseClip = paintRegion_.intersected(client);
  dc->OnDrawn = nullptr;
  if (!IsNative() && eraseRegion_.intersects(paintRegion_)) {
    eraseRegion_ -= paintRegion_;
    control_->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  }
  return dc;
}

void Bridge::EndPaint(HDC dc) {
  DeleteDC(dc);
}

void Bridge::RunPaintMessages() {
  if (control_ == nullptr) return;
  ++paintDepth_;
  paintRegion_ = invalid_;
  invalid_ = QRegion();
  if (IsNative()) {
    // The overlay starts clear over the native picture every time.
    QPainter p(&surface_);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : paintRegion_)
      p.fillRect(r, Qt::transparent);
  }
  TWinControl* control = control_;
  control->Perform(WM_PAINT, 0, 0);
  paintRegion_ = QRegion();
  --paintDepth_;
}

void Bridge::RunPendingPaint() {
  try {
    if (!invalid_.isEmpty()) RunPaintMessages();
  } catch (...) {
    paintDepth_ = 0;
    paintRegion_ = QRegion();
    Application()->HandleException(control_);
  }
}

void Bridge::PaintEvent(QPaintEvent* event) {
  if (!AsWidget()->testAttribute(Qt::WA_WState_InPaintEvent)) {
    // A scroll area hands its viewport's paint event to the widget's own handler: the native
    // picture goes to the viewport, whose overlay PaintOverlay draws; the widget itself is not
    // being painted, so drawing on it here would draw outside a paint event.
    PaintNative(event);
    return;
  }
  if (IsNative()) {
    PaintNative(event);
    // Everything Qt repaints, the control's paint messages draw over again.
    invalid_ += event->region();
  }
  RunPendingPaint();
  QPainter p(AsWidget());
  p.setClipRegion(event->region());
  if (IsNative()) p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.drawImage(0, 0, surface_);
  PaintCaret(AsWidget(), p, IsNative());
}

void Bridge::PaintOverlay(QWidget* child, QPaintEvent* event) {
  const QPoint at = child->mapTo(AsWidget(), QPoint(0, 0));
  invalid_ += event->region().translated(at);
  RunPendingPaint();
  QPainter p(child);
  p.setClipRegion(event->region());
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.drawImage(-at, surface_);
}

QImage Bridge::Grab() {
  QWidget* w = AsWidget();
  UpdateNow();
  return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// --- input

namespace {

unsigned MouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
  unsigned keys = 0;
  if (buttons & Qt::LeftButton) keys |= MK_LBUTTON;
  if (buttons & Qt::RightButton) keys |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) keys |= MK_MBUTTON;
  if (mods & Qt::ShiftModifier) keys |= MK_SHIFT;
  if (mods & Qt::ControlModifier) keys |= MK_CONTROL;
  return keys;
}

bool TrackSizing(QMouseEvent* e) {
  if (e->type() == QEvent::MouseButtonRelease) {
    g_sizing = {};
    return true;
  }
  if (e->type() != QEvent::MouseMove) return false;
  const QPoint delta = e->globalPosition().toPoint() - g_sizing.Start;
  TRect r = g_sizing.Bounds;
  if (g_sizing.Edges & Qt::LeftEdge) r.Left += delta.x();
  if (g_sizing.Edges & Qt::RightEdge) r.Right += delta.x();
  if (g_sizing.Edges & Qt::TopEdge) r.Top += delta.y();
  if (g_sizing.Edges & Qt::BottomEdge) r.Bottom += delta.y();
  g_sizing.Form->SetBoundsRect(r);
  return true;
}

Qt::Edges EdgesOf(LRESULT hit) {
  switch (hit) {
  case HTLEFT:
    return Qt::LeftEdge;
  case HTRIGHT:
    return Qt::RightEdge;
  case HTTOP:
    return Qt::TopEdge;
  case HTBOTTOM:
    return Qt::BottomEdge;
  case HTTOPLEFT:
    return Qt::TopEdge | Qt::LeftEdge;
  case HTTOPRIGHT:
    return Qt::TopEdge | Qt::RightEdge;
  case HTBOTTOMLEFT:
    return Qt::BottomEdge | Qt::LeftEdge;
  case HTBOTTOMRIGHT:
    return Qt::BottomEdge | Qt::RightEdge;
  default:
    return {};
  }
}

// The deepest visible child of w at a point (w's coordinates) that takes mouse input.
QWidget* DeepestWidgetAt(QWidget* w, QPoint local) {
  const QObjectList& children = w->children();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    auto* child = qobject_cast<QWidget*>(*it);
    if (child == nullptr || child->isWindow() || !child->isVisible() ||
        child->testAttribute(Qt::WA_TransparentForMouseEvents))
      continue;
    if (child->geometry().contains(local)) return DeepestWidgetAt(child, local - child->pos());
  }
  return w;
}

// The widget under a screen point in a shown window other than window (which may be null) that
// takes input: the window's owner window first, then any other.
QWidget* WidgetBelow(QPoint global, QWidget* window) {
  auto under = [&](QWidget* top) -> QWidget* {
    if (top == nullptr || top == window || !top->isVisible() ||
        top->windowFlags().testFlag(Qt::WindowTransparentForInput) ||
        !top->geometry().contains(global))
      return nullptr;
    return DeepestWidgetAt(top, top->mapFromGlobal(global));
  };
  QWidget* owner = window != nullptr && window->parentWidget() != nullptr
                       ? window->parentWidget()->window()
                       : nullptr;
  QWidget* below = under(owner);
  // The others from the top down, in the order Qt itself finds windows at a point.
  const QWindowList windows = QGuiApplication::topLevelWindows();
  const QWidgetList widgets = QApplication::topLevelWidgets();
  for (auto it = windows.crbegin(); it != windows.crend() && below == nullptr; ++it)
    for (QWidget* top : widgets)
      if (top->windowHandle() == *it) {
        if (top != owner) below = under(top);
        break;
      }
  return below;
}

// Gives a mouse event to the window under the point other than the one it came to.
void ForwardToWindowBelow(QMouseEvent* e, QWidget* window) {
  QWidget* below = WidgetBelow(e->globalPosition().toPoint(), window);
  if (below == nullptr) return;
  QMouseEvent forwarded(e->type(), below->mapFromGlobal(e->globalPosition()), e->globalPosition(),
                        e->button(), e->buttons(), e->modifiers());
  QCoreApplication::sendEvent(below, &forwarded);
}

class HeldModifiers {
public:
  explicit HeldModifiers(Qt::KeyboardModifiers mods) : saved_(g_heldKeys) {
    if (mods & Qt::ShiftModifier) g_heldKeys.insert(VK_SHIFT);
    if (mods & Qt::ControlModifier) g_heldKeys.insert(VK_CONTROL);
    if (mods & Qt::AltModifier) g_heldKeys.insert(VK_MENU);
  }
  ~HeldModifiers() { g_heldKeys = saved_; }

private:
  std::set<int> saved_;
};

} // namespace

bool Bridge::MouseEvent(QMouseEvent* e) {
  TWinControl* control = control_;
  if (control == nullptr) return false;
  if (g_sizing.Form != nullptr && TrackSizing(e)) return true;
  Bridge* target = this;
  QPoint global = e->globalPosition().toPoint();
  if (g_capture != nullptr && g_capture != HandleOf(AsWidget())) {
    if (Bridge* captured = BridgeOf(g_capture);
        captured != nullptr && captured->control_ != nullptr)
      target = captured;
  }
  TWinControl* targetControl = target->control_;
  QPoint windowPos = target->AsWidget()->mapFromGlobal(global);
  HeldModifiers held(e->modifiers());
  if (e->type() == QEvent::MouseMove) Application()->MouseMoved(Point(global.x(), global.y()));
  if (target->control_ == nullptr) return true;

  LRESULT hit = HTCLIENT;
  if (g_capture == nullptr)
    hit = targetControl->InputTransparent()
              ? LRESULT(HTTRANSPARENT)
              : targetControl->Perform(WM_NCHITTEST, 0, MakeLParam(global.x(), global.y()));
  if (target->control_ == nullptr) return true;
  if (hit == HTTRANSPARENT) {
    // A child window's parent gets what Qt propagates; a window passes the input to the window
    // below it, as a click-through window does.
    if (target->AsWidget()->isWindow()) ForwardToWindowBelow(e, target->AsWidget());
    e->ignore();
    return true;
  }
  const bool client = hit == HTCLIENT || g_capture != nullptr;
  unsigned msg = 0;
  const Qt::MouseButton button = e->button();
  auto pick = [&](unsigned l, unsigned r, unsigned m) {
    return button == Qt::RightButton ? r : button == Qt::MiddleButton ? m : l;
  };
  switch (e->type()) {
  case QEvent::MouseButtonPress:
    msg = client ? pick(WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN) : WM_NCLBUTTONDOWN;
    break;
  case QEvent::MouseButtonDblClick:
    msg = client ? pick(WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK) : WM_NCLBUTTONDBLCLK;
    break;
  case QEvent::MouseButtonRelease:
    msg = client ? pick(WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP) : WM_NCLBUTTONUP;
    break;
  default:
    msg = client ? WM_MOUSEMOVE : WM_NCMOUSEMOVE;
    break;
  }
  const HWND window = HandleOf(target->AsWidget());
  if (g_capture == nullptr &&
      (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick)) {
    // The window (and through its default handling its parents) decides whether the click
    // activates and whether it is eaten.
    LRESULT answer = targetControl->Perform(
        WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(HandleOf(target->AsWidget()->window())),
        MakeLParam(static_cast<int>(hit), static_cast<int>(msg)));
    if (answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT) {
      e->accept();
      return true;
    }
    if (target->control_ == nullptr) return true;
  }
  bool cursorSet = false;
  if (g_capture == nullptr && e->type() == QEvent::MouseMove) {
    cursorSet =
        targetControl->Perform(WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
                               MakeLParam(static_cast<int>(hit), static_cast<int>(msg))) != 0;
    if (target->control_ == nullptr) return true;
  }
  TMsg queued;
  queued.hwnd = window;
  queued.message = msg;
  queued.time = PlatformServices().TickCount();
  queued.pt = Point(global.x(), global.y());
  if (client) {
    QPoint p = windowPos - target->ClientOffset();
    queued.wParam = MouseKeys(e->buttons(), e->modifiers());
    queued.lParam = MakeLParam(p.x(), p.y());
  } else {
    queued.wParam = static_cast<WPARAM>(hit);
    queued.lParam = MakeLParam(global.x(), global.y());
    // Sizing corners and captions move or size the top-level window, as the platform does.
    if (msg == WM_NCLBUTTONDOWN) {
      QWindow* window = target->AsWidget()->window()->windowHandle();
      TCustomForm* form = GetParentForm(targetControl);
      if (window != nullptr && form != nullptr && form->WindowState() != wsMaximized) {
        if (hit == HTCAPTION)
          window->startSystemMove();
        else if (Qt::Edges edges = EdgesOf(hit); edges && !window->startSystemResize(edges))
          g_sizing = {form, edges, global, form->BoundsRect()};
      }
    }
  }
  {
    const auto scope = SetForScope(g_currentEvent, e);
    Application()->ProcessQueuedMessage(queued);
  }
  if (e->type() == QEvent::MouseMove && target->control_ != nullptr && !cursorSet)
    RefreshCursor(target->control_);
  // The window class turns a right button release into the context menu request.
  if (msg == WM_RBUTTONUP && IsWindow(window))
    SendMessage(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window),
                MakeLParam(global.x(), global.y()));
  e->accept();
  return true;
}

bool Bridge::HandleEvent(QEvent* e) {
  // Nothing may unwind into Qt's event loop: a failing handler is reported like the platform's
  // window procedure reports it.
  try {
    return TranslateEvent(e);
  } catch (...) {
    Application()->HandleException(control_);
    return true;
  }
}

bool Bridge::TranslateEvent(QEvent* e) {
  TWinControl* control = control_;
  if (control == nullptr) return false;
  switch (e->type()) {
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonRelease:
  case QEvent::MouseButtonDblClick:
  case QEvent::MouseMove:
    return MouseEvent(static_cast<QMouseEvent*>(e));
  case QEvent::Wheel: {
    auto* we = static_cast<QWheelEvent*>(e);
    HeldModifiers held(we->modifiers());
    TWinControl* target = g_focus != nullptr ? g_focus : control;
    TMsg queued;
    queued.hwnd = target->Handle();
    queued.message = WM_MOUSEWHEEL;
    int delta = we->angleDelta().y();
    queued.wParam = MakeWParam(static_cast<int>(MouseKeys(we->buttons(), we->modifiers())), delta);
    QPoint global = we->globalPosition().toPoint();
    queued.lParam = MakeLParam(global.x(), global.y());
    queued.pt = Point(global.x(), global.y());
    const auto scope = SetForScope(g_currentEvent, e);
    Application()->ProcessQueuedMessage(queued);
    return true;
  }
  case QEvent::KeyPress:
  case QEvent::KeyRelease: {
    auto* ke = static_cast<QKeyEvent*>(e);
    int vk = key_pipeline::VirtualKeyFromQt(ke->key());
    AnsiString chars;
    if (e->type() == QEvent::KeyPress && !(ke->modifiers() & Qt::ControlModifier)) {
      QString text = ke->text();
      // With Alt the key types its character as WM_SYSCHAR (the accelerators); Qt may give
      // such a key no text, so letters and digits are taken from the key itself.
      if ((ke->modifiers() & Qt::AltModifier) && (text.isEmpty() || !text[0].isPrint())) {
        const int k = ke->key();
        if (k >= Qt::Key_A && k <= Qt::Key_Z)
          text = QChar((ke->modifiers() & Qt::ShiftModifier) ? k : k - Qt::Key_A + 'a');
        else if (k >= Qt::Key_0 && k <= Qt::Key_9)
          text = QChar(k);
      }
      chars = FromQString(text);
    }
    // Qt gives Return, Escape, Back and Tab their control characters as text; the platform's
    // translation does the same, so they pass as they are.
    TWinControl* target = g_focus != nullptr ? g_focus : control;
    HeldModifiers held(ke->modifiers());
    NoteKeyState(vk, e->type() == QEvent::KeyPress);
    const auto scope = SetForScope(g_currentEvent, e);
    Application()->ProcessKey(target, vk, chars, e->type() == QEvent::KeyPress,
                              (ke->modifiers() & Qt::AltModifier) != 0, ke->isAutoRepeat());
    // A native widget that was handed the key may have ignored it (the line edit ignores Return
    // and Escape); Qt would then pass the same press on to the parent windows, and the layer
    // would translate it once more. One key press is one key-down, to the focused control.
    e->accept();
    return true;
  }
  case QEvent::ShortcutOverride:
    e->accept();
    return true;
  case QEvent::Enter:
  case QEvent::Leave:
    Application()->MouseMoved(Point(QCursor::pos().x(), QCursor::pos().y()));
    return false;
  case QEvent::Resize:
  case QEvent::Move: {
    // The user or the window manager moved or resized a top-level window. The widget is the
    // client area: the outer rectangle reaches one frame beyond it. Place and size are taken
    // together, so that a move reported before its resize does not size the window back.
    QWidget* w = AsWidget();
    if (!w->isWindow() || !w->isVisible()) return false;
    const TRect frame = control->WindowFrame();
    const QRect g = w->geometry();
    const TRect outer =
        Bounds(g.x() - frame.Left, g.y() - frame.Top, g.width() + frame.Left + frame.Right,
               g.height() + frame.Top + frame.Bottom);
    if (outer != control->BoundsRect())
      control->SetBounds(outer.Left, outer.Top, outer.Width(), outer.Height());
    return false;
  }
  case QEvent::Close: {
    control->Perform(WM_CLOSE, 0, 0);
    // A form that is still meant to be visible refused to close.
    if (control_ != nullptr && control_->Visible()) e->ignore();
    return true;
  }
  case QEvent::WindowActivate:
    if (TCustomForm* form = FormOf(control); form != nullptr && !form->Active())
      form->Perform(WM_ACTIVATE, WA_ACTIVE, 0);
    return false;
  case QEvent::WindowDeactivate:
    if (TCustomForm* form = FormOf(control); form != nullptr && form->Active()) {
      // The form's own desktop-level windows (drop-down lists, popups, balloons) never take the
      // activation on the platform; a window system that hands it to one of them leaves the
      // form active.
      if (QWidget* now = QApplication::activeWindow();
          now != nullptr && (now->windowFlags() & Qt::WindowDoesNotAcceptFocus))
        for (QWidget* up = now->parentWidget(); up != nullptr; up = up->parentWidget())
          if (up == AsWidget()->window()) return false;
      form->Perform(WM_ACTIVATE, WA_INACTIVE, 0);
    }
    return false;
  default:
    return false;
  }
}

// ---------------------------------------------------------------------------------------------

namespace {
class PlainBridge final : public BridgeWidget<QWidget> {
public:
  using BridgeWidget<QWidget>::BridgeWidget;
};
} // namespace

QWidget* CreatePlainBridge(TWinControl* control, QWidget* parent) {
  return new PlainBridge(control, parent);
}

namespace {

class ApplicationStateWatcher : public QObject {
public:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == QCoreApplication::instance() && e->type() == QEvent::ApplicationStateChange) {
      const bool active = static_cast<QApplicationStateChangeEvent*>(e)->applicationState() ==
                          Qt::ApplicationActive;
      try {
        Changed(active);
      } catch (...) {
        Application()->HandleException(nullptr);
      }
    }
    return false;
  }

private:
  void Changed(bool active) {
    if (active == active_) return;
    active_ = active;
    TApplication* app = Application();
    TMsg note;
    note.message = active ? CM_ACTIVATE : CM_DEACTIVATE;
    note.time = PlatformServices().TickCount();
    app->ProcessQueuedMessage(note);
    if (!active) {
      // The focused control loses the keyboard while another program has it.
      unfocused_ = g_focus;
      if (g_focus != nullptr) g_focus->Perform(WM_KILLFOCUS, 0, 0);
      app->OnDeactivate(app);
    } else {
      app->OnActivate(app);
      TWinControl* back = unfocused_;
      unfocused_ = nullptr;
      if (back != nullptr && back == g_focus && back->HandleAllocated())
        back->Perform(WM_SETFOCUS, 0, 0);
    }
  }
  bool active_ = true;
  TWinControl* unfocused_ = nullptr;

public:
  void Forget(TControl* control) {
    if (unfocused_ == control) unfocused_ = nullptr;
  }
};

struct WindowTimer {
  HWND Window;
  std::uintptr_t Id;
  TTimerId Timer;
};
std::vector<WindowTimer>& WindowTimers() {
  static std::vector<WindowTimer> timers;
  return timers;
}

void ForgetForActivation(TControl* control) {
  if (g_stateWatcher != nullptr) g_stateWatcher->Forget(control);
}

} // namespace

void WatchApplicationState() {
  if (g_stateWatcher != nullptr || QCoreApplication::instance() == nullptr) return;
  g_stateWatcher = new ApplicationStateWatcher;
  QCoreApplication::instance()->installEventFilter(g_stateWatcher);
}

void KillWindowTimers(HWND window) {
  auto& timers = WindowTimers();
  for (auto it = timers.begin(); it != timers.end();) {
    if (it->Window == window) {
      PlatformServices().StopTimer(it->Timer);
      it = timers.erase(it);
    } else {
      ++it;
    }
  }
}

HWND CurrentFocus() {
  return g_focus != nullptr && g_focus->HandleAllocated() ? HandleOf(g_focus->Widget()) : nullptr;
}

bool KeyHeldBySyntheticInput(int vk) {
  return g_heldKeys.count(vk) != 0;
}

void HoldKeys(const std::set<int>& keys) {
  g_heldKeys = keys;
}
std::set<int> HeldKeys() {
  return g_heldKeys;
}

} // namespace ui_bridge

void GrabWindow(TWinControl* control, TBitmap& into) {
  ui_bridge::Bridge* bridge = ui_bridge::BridgeOf(control->Handle());
  into.SetPixelFormat(pf32bit);
  into.Data().image = bridge->Grab().convertToFormat(QImage::Format_RGB32);
}

// ---------------------------------------------------------------------------------------------
// The platform's window functions

using ui_bridge::Bridge;
using ui_bridge::BridgeOf;
using ui_bridge::HandleOf;

std::int16_t GetKeyState(int vk) {
  auto down = [](int key) {
    return ui_bridge::KeyHeldBySyntheticInput(key) || PlatformServices().KeyDown(key);
  };
  bool pressed = down(vk);
  if (!pressed) {
    switch (vk) {
    case VK_SHIFT:
      pressed = down(VK_LSHIFT) || down(VK_RSHIFT);
      break;
    case VK_CONTROL:
      pressed = down(VK_LCONTROL) || down(VK_RCONTROL);
      break;
    case VK_MENU:
      pressed = down(VK_LMENU) || down(VK_RMENU);
      break;
    default:
      break;
    }
  }
  return pressed ? static_cast<std::int16_t>(-128) : 0;
}

int GetSystemMetrics(int index) {
  switch (index) {
  case SM_CXSCREEN:
    return PlatformServices().Monitors().front().BoundsRect.Width();
  case SM_CYSCREEN:
    return PlatformServices().Monitors().front().BoundsRect.Height();
  case SM_CXFULLSCREEN:
    return PlatformServices().WorkArea().Width();
  case SM_CYFULLSCREEN:
    return PlatformServices().WorkArea().Height() - 18;
  case SM_CMONITORS:
    return static_cast<int>(PlatformServices().Monitors().size());
  case SM_CXVSCROLL:
  case SM_CYHSCROLL:
  case SM_CYVSCROLL:
  case SM_CXHSCROLL:
    return 16;
  case SM_CYCAPTION:
    return 19;
  case SM_CYSMCAPTION:
    return 16;
  case SM_CXBORDER:
  case SM_CYBORDER:
    return 1;
  case SM_CXDLGFRAME:
  case SM_CYDLGFRAME:
    return 3;
  case SM_CXICON:
  case SM_CYICON:
  case SM_CXCURSOR:
  case SM_CYCURSOR:
    return 32;
  case SM_CYMENU:
    return 19;
  case SM_CXFRAME:
  case SM_CYFRAME:
    return 4;
  case SM_CXDOUBLECLK:
  case SM_CYDOUBLECLK:
  case SM_CXDRAG:
  case SM_CYDRAG:
    return 4;
  case SM_CXEDGE:
  case SM_CYEDGE:
    return 2;
  case SM_CXSMICON:
  case SM_CYSMICON:
    return 16;
  case SM_CXMENUCHECK:
  case SM_CYMENUCHECK:
    return 13;
  default:
    return 0;
  }
}

bool SystemParametersInfo(unsigned action, unsigned, void* param, unsigned) {
  if (action != SPI_GETWORKAREA || param == nullptr) return false;
  *static_cast<TRect*>(param) = PlatformServices().WorkArea();
  return true;
}

LRESULT SendMessage(HWND window, unsigned msg, WPARAM wParam, LPARAM lParam) {
  TWinControl* control = FindControl(window);
  return control != nullptr ? control->Perform(msg, wParam, lParam) : 0;
}

bool PostMessage(HWND window, unsigned msg, WPARAM wParam, LPARAM lParam) {
  if (window != nullptr && FindControl(window) == nullptr) return false;
  TMsg queued;
  queued.hwnd = window;
  queued.message = msg;
  queued.wParam = wParam;
  queued.lParam = lParam;
  queued.time = PlatformServices().TickCount();
  ui_bridge::PostCall([queued]() mutable {
    // The window may have gone meanwhile; thread messages (no window) still reach the filters.
    if (queued.hwnd != nullptr && FindControl(queued.hwnd) == nullptr) return;
    Application()->ProcessQueuedMessage(queued);
  });
  return true;
}

bool IsWindow(HWND window) {
  return FindControl(window) != nullptr;
}

bool IsWindowVisible(HWND window) {
  Bridge* b = BridgeOf(window);
  return b != nullptr && b->AsWidget()->isVisible();
}

bool EnableWindow(HWND window, bool enable) {
  TWinControl* c = FindControl(window);
  if (c == nullptr) return false;
  bool was = !c->Enabled();
  c->SetEnabled(enable);
  return was;
}

HWND GetParent(HWND window) {
  Bridge* b = BridgeOf(window);
  if (b == nullptr) return nullptr;
  for (QWidget* p = b->AsWidget()->parentWidget(); p != nullptr; p = p->parentWidget())
    if (BridgeOf(p) != nullptr) return HandleOf(p);
  return nullptr;
}

bool GetWindowRect(HWND window, TRect& rect) {
  TWinControl* c = FindControl(window);
  if (c == nullptr) return false;
  QWidget* w = c->Widget();
  const TRect frame = c->WindowFrame();
  if (w != nullptr && w->isVisible()) {
    QPoint p = w->mapToGlobal(QPoint(0, 0));
    rect = Bounds(p.x() - frame.Left, p.y() - frame.Top, w->width() + frame.Left + frame.Right,
                  w->height() + frame.Top + frame.Bottom);
  } else {
    TRect insets = c->NonClientInsets();
    TPoint origin = c->ClientOrigin();
    rect = Bounds(origin.X - insets.Left - frame.Left, origin.Y - insets.Top - frame.Top,
                  c->Width(), c->Height());
  }
  return true;
}

bool GetClientRect(HWND window, TRect& rect) {
  TWinControl* c = FindControl(window);
  if (c == nullptr) return false;
  rect = c->ClientRect();
  return true;
}

bool InvalidateRect(HWND window, const TRect* rect, bool erase) {
  Bridge* b = BridgeOf(window);
  if (b == nullptr) return false;
  if (rect == nullptr) {
    b->Invalidate(QRegion(b->AsWidget()->rect()), erase);
  } else {
    QRect r = ui_bridge::ToQRect(*rect).translated(b->ClientOffset());
    b->Invalidate(QRegion(r), erase);
  }
  return true;
}

bool UpdateWindow(HWND window) {
  Bridge* b = BridgeOf(window);
  if (b == nullptr) return false;
  b->UpdateNow();
  return true;
}

void DispatchPaintMessages() {
  if (!QCoreApplication::instance()) return;
  // Repaints are posted update requests in Qt; sending only those keeps input and timers queued.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
}

HDC GetDC(HWND window) {
  // The screen's DC (window 0) serves measuring; what is drawn on it is not shown.
  if (window == nullptr) {
    ui_bridge::EnsureApplication();
    return CreateMemoryDC(1, 1);
  }
  Bridge* b = BridgeOf(window);
  return b != nullptr ? b->CreateClientDC() : nullptr;
}

HDC GetWindowDC(HWND window) {
  if (window == nullptr) return GetDC(nullptr);
  Bridge* b = BridgeOf(window);
  return b != nullptr ? b->CreateWindowDC() : nullptr;
}

int ReleaseDC(HWND, HDC dc) {
  return DeleteDC(dc) ? 1 : 0;
}

int SetWindowRgn(HWND window, HRGN region, bool redraw) {
  Bridge* b = BridgeOf(window);
  if (b == nullptr) {
    DeleteObject(region);
    return 0;
  }
  QWidget* w = b->AsWidget();
  if (region == nullptr)
    w->clearMask();
  else
    w->setMask(region->region);
  DeleteObject(region);
  if (redraw) w->update();
  return 1;
}

HWND GetFocus() {
  return ui_bridge::CurrentFocus();
}

HWND SetFocus(HWND window) {
  HWND previous = GetFocus();
  TWinControl* target = FindControl(window);
  if (window != nullptr && target == nullptr) return nullptr;
  if (window == previous) return previous;
  TWinControl* old = ui_bridge::g_focus;
  // The window losing the focus hears about it first (GetFocus still answers it).
  if (old != nullptr) {
    old->Perform(WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    // A handler that moved the focus itself has the last word.
    if (ui_bridge::g_focus != old) return previous;
  }
  ui_bridge::g_focus = target;
  if (target != nullptr) {
    if (QWidget* w = target->Widget()) w->setFocus(Qt::OtherFocusReason);
    target->Perform(WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
  } else if (old != nullptr && old->Widget() != nullptr) {
    old->Widget()->clearFocus();
  }
  return previous;
}

HWND GetCapture() {
  return ui_bridge::g_capture;
}

namespace {
// A desktop window (popup, drop-down list) that captures the mouse grabs the pointer, so that
// clicks outside every window of the program still reach it and it can close.
void GrabPointer(HWND window, bool grab) {
  Bridge* b = BridgeOf(window);
  if (b == nullptr || b->Control() == nullptr || !b->Control()->IsDesktopWindow()) return;
  QWidget* w = b->AsWidget();
  if (grab && w->isVisible())
    w->grabMouse();
  else if (!grab && QWidget::mouseGrabber() == w)
    w->releaseMouse();
}
} // namespace

HWND SetCapture(HWND window) {
  HWND previous = ui_bridge::g_capture;
  if (previous == window) return previous;
  ui_bridge::g_capture = window;
  GrabPointer(previous, false);
  GrabPointer(window, true);
  if (previous != nullptr)
    SendMessage(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
  return previous;
}

bool ReleaseCapture() {
  HWND previous = ui_bridge::g_capture;
  ui_bridge::g_capture = nullptr;
  GrabPointer(previous, false);
  if (previous != nullptr) SendMessage(previous, WM_CAPTURECHANGED, 0, 0);
  return true;
}

HCURSOR LoadCursor(std::nullptr_t, int id) {
  switch (id) {
  case IDC_IBEAM:
    return crIBeam;
  case IDC_WAIT:
    return crHourGlass;
  case IDC_CROSS:
    return crCross;
  case IDC_UPARROW:
    return crUpArrow;
  case IDC_SIZENWSE:
    return crSizeNWSE;
  case IDC_SIZENESW:
    return crSizeNESW;
  case IDC_SIZEWE:
    return crSizeWE;
  case IDC_SIZENS:
    return crSizeNS;
  case IDC_SIZEALL:
    return crSizeAll;
  case IDC_NO:
    return crNo;
  case IDC_HAND:
    return crHandPoint;
  case IDC_APPSTARTING:
    return crAppStart;
  case IDC_HELP:
    return crHelp;
  default:
    return crArrow;
  }
}

std::uintptr_t SetTimer(HWND window, std::uintptr_t id, unsigned milliseconds, std::nullptr_t) {
  if (FindControl(window) == nullptr) return 0;
  KillTimer(window, id);
  TTimerId timer = PlatformServices().StartTimer(std::max(1u, milliseconds), [window, id] {
    if (FindControl(window) == nullptr) return;
    TMsg tick;
    tick.hwnd = window;
    tick.message = WM_TIMER;
    tick.wParam = id;
    tick.time = PlatformServices().TickCount();
    Application()->ProcessQueuedMessage(tick);
  });
  ui_bridge::WindowTimers().push_back({window, id, timer});
  return id;
}

bool KillTimer(HWND window, std::uintptr_t id) {
  auto& timers = ui_bridge::WindowTimers();
  for (auto it = timers.begin(); it != timers.end(); ++it)
    if (it->Window == window && it->Id == id) {
      PlatformServices().StopTimer(it->Timer);
      timers.erase(it);
      return true;
    }
  return false;
}

HWND WindowFromPoint(TPoint screenPoint) {
  ui_bridge::EnsureApplication();
  QWidget* w = QApplication::widgetAt(screenPoint.X, screenPoint.Y);
  // A window that takes no input (the drag image over the mouse) is not the window there: Qt
  // answers it, or nothing, where it lies over others.
  if (w == nullptr || w->window()->windowFlags().testFlag(Qt::WindowTransparentForInput))
    w = ui_bridge::WidgetBelow(QPoint(screenPoint.X, screenPoint.Y),
                               w != nullptr ? w->window() : nullptr);
  for (; w != nullptr; w = w->parentWidget())
    if (Bridge* b = BridgeOf(w); b != nullptr && b->Control() != nullptr && b->Control()->Enabled())
      return HandleOf(w);
  return nullptr;
}

bool SetForegroundWindow(HWND window) {
  Bridge* b = BridgeOf(window);
  if (b == nullptr) return false;
  QWidget* top = b->AsWidget()->window();
  top->raise();
  top->activateWindow();
  if (auto* form = dynamic_cast<TCustomForm*>(ui_bridge::ControlOfWidget(top));
      form != nullptr && !form->Active())
    form->Perform(WM_ACTIVATE, WA_ACTIVE, 0);
  return true;
}

bool GetCursorPos(TPoint& point) {
  point = PlatformServices().CursorPos();
  return true;
}

int MessageBox(HWND, const AnsiString& text, const AnsiString& caption, unsigned flags) {
  return Application()->MessageBox(text, caption, flags);
}
