/*
 * Draws a size grip in the bottom corner of a windowed target and makes that corner answer the hit
 * test as the form's sizing corner. It replaces the target's WindowProc with GripWindowProc and
 * passes messages on to the saved previous procedure. Hook and Unhook install and restore that
 * procedure, and the setters unhook, change their state and hook again. Hooking needs a target,
 * Enabled, and neither side designing nor being destroyed. gripRect_ holds the grip's client
 * rectangle while hooked and is empty otherwise.
 */
#include "common/SizeGrip.h"

#include "platform/ui/Forms.h"

#include <QtWidgets/QWidget>

namespace {
constexpr int GripSize = 15;

// Averages each RGB channel after resolving system colours; for example, (200, 100, 0) and (100,
// 50, 0) give (150, 75, 0).
TColor Average(TColor a, TColor b) {
  a = ColorToRGB(a);
  b = ColorToRGB(b);
  return RGB((GetRValue(a) + GetRValue(b)) / 2, (GetGValue(a) + GetGValue(b)) / 2,
             (GetBValue(a) + GetBValue(b)) / 2);
}

// The first owner up the chain that is a form.
TCustomForm* OwningForm(TComponent* component) {
  // Walks owners, not parents.
  for (TComponent* c = component; c != nullptr; c = c->Owner())
    if (auto* form = dynamic_cast<TCustomForm*>(c)) return form;
  return nullptr;
}
} // namespace

RP_IMPLEMENT_CLASS(TSizeGrip, TComponent) {
  c.Property("Enabled", &TSizeGrip::Enabled, &TSizeGrip::SetEnabled);
  c.Property("TargetControl", &TSizeGrip::TargetControl, &TSizeGrip::SetTargetControl);
  c.Property("Style", &TSizeGrip::Style, &TSizeGrip::SetStyle, kSizeGripStyleNames);
}

TSizeGrip::TSizeGrip(TComponent* owner) : TComponent(owner) {
  // While streaming, no target is chosen here. Otherwise a windowed owner becomes the target, and
  // for any other control its parent does.
  if (owner == nullptr || owner->ComponentState().Contains(csLoading)) return;
  if (auto* windowed = dynamic_cast<TWinControl*>(owner))
    SetTargetControl(windowed);
  else if (auto* control = dynamic_cast<TControl*>(owner))
    SetTargetControl(control->Parent());
}

TSizeGrip::~TSizeGrip() {
  // Restores the target's procedure before the grip goes away.
  SetTargetControl(nullptr);
}

void TSizeGrip::SetEnabled(bool value) {
  Unhook();
  enabled_ = value;
  Hook();
}

void TSizeGrip::SetTargetControl(TWinControl* value) {
  // The same target again does nothing, so there is no needless unhook and rehook.
  if (value == target_) return;
  Unhook();
  SetPartner(this, target_, value);
  Hook();
}

void TSizeGrip::SetStyle(TSizeGripStyle value) {
  style_ = value;
  InvalidateGrip();
}

void TSizeGrip::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == target_) {
    // The target is going: its message procedure goes with it, nothing to put back.
    hooked_ = false;
    previous_ = nullptr;
    target_ = nullptr;
    gripRect_ = TRect();
  }
}

void TSizeGrip::Hook() {
  if (hooked_ || target_ == nullptr || !enabled_) return;
  if (ComponentState().Contains(csDestroying) || ComponentState().Contains(csDesigning) ||
      target_->ComponentState().Contains(csDestroying) ||
      target_->ComponentState().Contains(csDesigning))
    return;
  // The old procedure is kept so every unhandled message can be chained to it and Unhook can
  // restore it.
  previous_ = target_->WindowProc;
  target_->WindowProc = [this](TMessage& m) { GripWindowProc(m); };
  hooked_ = true;
  gripRect_ = CalcGripRect();
  InvalidateGrip();
}

void TSizeGrip::Unhook() {
  if (!hooked_) return;
  target_->WindowProc = previous_;
  previous_ = nullptr;
  hooked_ = false;
  // Invalidated while gripRect_ still holds the old area, so that area repaints without the grip.
  InvalidateGrip();
  gripRect_ = TRect();
}

void TSizeGrip::InvalidateGrip() {
  if (target_ != nullptr && target_->HandleAllocated() && !IsRectEmpty(gripRect_))
    InvalidateRect(target_->Handle(), &gripRect_, true);
}

// The vertical scroll bar goes on the left for right-to-left reading, which the layer takes from
// the window's layout direction (Qt places its scroll bars by it too).
bool TSizeGrip::RightToLeftScrollBar() const {
  QWidget* widget = target_ != nullptr ? target_->Widget() : nullptr;
  return widget != nullptr && widget->layoutDirection() == Qt::RightToLeft;
}

TRect TSizeGrip::CalcGripRect() {
  // For example, a 200×100 client gives (185, 85, 200, 100), or (0, 85, 15, 100) for
  // right-to-left.
  TRect r = target_->ClientRect();
  r.Top = r.Bottom - GripSize;
  if (RightToLeftScrollBar())
    r.Right = r.Left + GripSize;
  else
    r.Left = r.Right - GripSize;
  return r;
}

void TSizeGrip::PaintGrip(HDC dc, const TRect& rect) {
  const TColor light = clBtnHighlight, dark = clBtnShadow;
  const TColor mid = Average(target_->Color(), dark);
  const int R = rect.Right, B = rect.Bottom;
  // The grip in the bottom-left corner is the bottom-right one mirrored.
  const bool mirrored = RightToLeftScrollBar();
  // Mirrors x within the rectangle: in (0, 85, 15, 100), x = 14 maps to 0 and x = 12 maps to 2.
  const auto X = [&](int x) { return mirrored ? rect.Left + rect.Right - 1 - x : x; };
  if (style_ == sgsClassic) {
    TCanvas canvas;
    canvas.SetHandle(dc);
    canvas.Pen()->SetWidth(1);
    // Each colour draws three diagonal strokes at 4-pixel steps from the corner: dark at offsets
    // 2, 6 and 10, mid one pixel further in, light one more.
    const std::pair<int, TColor> lines[] = {{2, dark}, {3, mid}, {4, light}};
    for (auto [a, colour] : lines) {
      canvas.Pen()->SetColor(colour);
      for (int step = 0; step <= 8; step += 4) {
        canvas.MoveTo(X(R - a - step), B - 1);
        canvas.LineTo(X(R), B - a - step - 1);
      }
    }
    // The DC belongs to the caller, which releases it, so the canvas lets go of it first.
    canvas.SetHandle(nullptr);
    return;
  }
  // Six dots form a triangle with 4-pixel spacing. Each dot is dark on its top-left, mid in its
  // middle and light on its lower-right edge.
  const TPoint dots[] = {{R - 4, B - 12}, {R - 8, B - 8}, {R - 4, B - 8},
                         {R - 12, B - 4}, {R - 8, B - 4}, {R - 4, B - 4}};
  const COLORREF d = ColorToRGB(dark), m = ColorToRGB(mid), l = ColorToRGB(light);
  for (TPoint p : dots) {
    SetPixel(dc, X(p.X), p.Y, d);
    SetPixel(dc, X(p.X + 1), p.Y, d);
    SetPixel(dc, X(p.X), p.Y + 1, d);
    SetPixel(dc, X(p.X + 1), p.Y + 1, m);
    SetPixel(dc, X(p.X + 2), p.Y + 1, l);
    SetPixel(dc, X(p.X + 1), p.Y + 2, l);
    SetPixel(dc, X(p.X + 2), p.Y + 2, l);
  }
}

void TSizeGrip::GripWindowProc(TMessage& m) {
  // The previous procedure may unhook us (or free the target); keep what we need.
  TWndMethod previous = previous_;
  switch (m.Msg) {
  case WM_SIZE:
    // The old grip area is invalidated before the size changes, and the recomputed one after.
    InvalidateGrip();
    previous(m);
    if (hooked_) {
      gripRect_ = CalcGripRect();
      InvalidateGrip();
    }
    return;
  case WM_PAINT:
    previous(m);
    // The grip is drawn through its own DC over what the previous procedure painted, and only when
    // the message carries no DC in WParam.
    if (hooked_ && m.WParam == 0) {
      HDC dc = GetDC(target_->Handle());
      PaintGrip(dc, gripRect_);
      ReleaseDC(target_->Handle(), dc);
    }
    return;
  case WM_NCHITTEST: {
    const TPoint client = target_->ScreenToClient(Point(m.XPos(), m.YPos()));
    TCustomForm* form = OwningForm(target_);
    // A maximized owning form gets no sizing corner. Otherwise the grip area answers as the
    // bottom-right corner, or bottom-left for right-to-left.
    if (PtInRect(gripRect_, client) && !(form != nullptr && form->WindowState() == wsMaximized)) {
      m.Result = RightToLeftScrollBar() ? HTBOTTOMLEFT : HTBOTTOMRIGHT;
      return;
    }
    previous(m);
    return;
  }
  default:
    previous(m);
    return;
  }
}

RP_IMPLEMENT_CLASS(TSizeGripXP, TSizeGrip) {}

TSizeGripXP::TSizeGripXP(TComponent* owner) : TSizeGrip(owner) {
  // The XP variant differs only in starting with the dotted style.
  SetStyle(sgsWinXP);
}
