// Scrolling windows: their scroll bars are drawn in the non-client area by the layer.
#include "platform/ui/ScrollingControls.h"

#include "platform/ui/Published.h"

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// Scroll bar

RP_IMPLEMENT_CLASS(TControlScrollBar, TPersistent) {
  c.Property("Increment", &TControlScrollBar::Increment, &TControlScrollBar::SetIncrement);
  c.Property("Margin", &TControlScrollBar::Margin, &TControlScrollBar::SetMargin);
  c.Property("Position", &TControlScrollBar::Position, &TControlScrollBar::SetPosition);
  c.Property("Range", &TControlScrollBar::Range, &TControlScrollBar::SetRange);
  c.Property("Tracking", &TControlScrollBar::Tracking, &TControlScrollBar::SetTracking);
  c.Property("Visible", &TControlScrollBar::Visible, &TControlScrollBar::SetVisible);
}

TControlScrollBar::TControlScrollBar(TScrollingWinControl* control, TScrollBarKind kind)
    : control_(control), kind_(kind) {}

// Range and position go through their setters, so the position is clamped against the new range
// and the window scrolls its children and updates its bars.
void TControlScrollBar::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TControlScrollBar*>(source);
  if (other == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  increment_ = other->increment_;
  margin_ = other->margin_;
  tracking_ = other->tracking_;
  visible_ = other->visible_;
  SetRange(other->range_);
  SetPosition(other->position_);
}

int TControlScrollBar::ControlSize() {
  TRect client = control_->ClientRect();
  return kind_ == sbHorizontal ? client.Width() : client.Height();
}

// The contents beyond the client area, 0 when they fit: range 500 over a client of 300 gives 200.
int TControlScrollBar::MaxPosition() {
  return std::max(0, range_ - ControlSize());
}

bool TControlScrollBar::IsScrollBarVisible() {
  return visible_ && range_ > ControlSize();
}

void TControlScrollBar::SetMargin(int value) {
  margin_ = std::max(0, value);
  control_->UpdateScrollBars();
}

void TControlScrollBar::SetRange(int value) {
  range_ = std::max(0, value);
  control_->UpdateScrollBars();
}

void TControlScrollBar::SetVisible(bool value) {
  visible_ = value;
  control_->UpdateScrollBars();
}

// The children move by the difference: going from 0 to 40 gives delta -40, moving them 40 px up or
// left. The frame is repainted only while a window exists, so the thumb follows.
void TControlScrollBar::SetPosition(int value) {
  value = std::clamp(value, 0, MaxPosition());
  if (value == position_) return;
  const int delta = position_ - value;
  position_ = value;
  if (kind_ == sbHorizontal)
    control_->ScrollBy(delta, 0);
  else
    control_->ScrollBy(0, delta);
  if (control_->Widget() != nullptr) control_->Perform(WM_NCPAINT, 1, 0);
}

void TControlScrollBar::ScrollMessage(unsigned code) {
  // A page is nine tenths of the client extent, at least 1: a client of 300 pages by 270.
  const int page = std::max(1, ControlSize() * 9 / 10);
  switch (code) {
  case SB_LINEUP:
    SetPosition(position_ - increment_);
    break;
  case SB_LINEDOWN:
    SetPosition(position_ + increment_);
    break;
  case SB_PAGEUP:
    SetPosition(position_ - page);
    break;
  case SB_PAGEDOWN:
    SetPosition(position_ + page);
    break;
  case SB_TOP:
    SetPosition(0);
    break;
  case SB_BOTTOM:
    SetPosition(MaxPosition());
    break;
  // Other codes, such as those of the thumb, change nothing here.
  default:
    break;
  }
}

// ---------------------------------------------------------------------------------------------
// Scrolling window

RP_IMPLEMENT_CLASS(TScrollingWinControl, TWinControl) {}

TScrollingWinControl::TScrollingWinControl(TComponent* owner)
    : TWinControl(owner), horz_(std::make_unique<TControlScrollBar>(this, sbHorizontal)),
      vert_(std::make_unique<TControlScrollBar>(this, sbVertical)) {}

TScrollingWinControl::~TScrollingWinControl() = default;

void TScrollingWinControl::SetAutoScroll(bool value) {
  autoScroll_ = value;
  UpdateScrollBars();
}

// Alignment is held off and updating_ set while the children move, so their SetBounds calls do not
// re-enter UpdateScrollBars; the earlier flag is restored rather than cleared, so a nested call
// keeps it set.
void TScrollingWinControl::ScrollBy(int deltaX, int deltaY) {
  if (deltaX == 0 && deltaY == 0) return;
  DisableAlign();
  const bool updating = updating_;
  updating_ = true;
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    c->SetBounds(c->Left() + deltaX, c->Top() + deltaY, c->Width(), c->Height());
  }
  updating_ = updating;
  EnableAlign();
  Invalidate();
}

// The bounds are moved into this window's contents coordinates by adding the offset of each parent
// between the child and this window.
void TScrollingWinControl::ScrollInView(TControl* control) {
  if (control == nullptr) return;
  TRect r = control->BoundsRect();
  for (TWinControl* p = control->Parent(); p != nullptr && p != this; p = p->Parent())
    OffsetRect(r, p->Left(), p->Top());
  const TRect client = ClientRect();
  // Before the view, it scrolls back by the overshoot plus the margin; past its end, forward by
  // the overflow plus the margin, but never beyond start, so a child larger than the view keeps
  // its leading edge visible. Example: start 250, end 350, extent 300, margin 0 scroll forward
  // min(50, 250) = 50.
  auto bring = [](TControlScrollBar* bar, int start, int end, int extent) {
    if (start < 0)
      bar->SetPosition(bar->Position() + start - bar->Margin());
    else if (end > extent)
      bar->SetPosition(bar->Position() + std::min(end - extent + bar->Margin(), start));
  };
  bring(horz_.get(), r.Left, r.Right, client.Width());
  bring(vert_.get(), r.Top, r.Bottom, client.Height());
}

void TScrollingWinControl::RequestAlignOf(TControl* control) {
  TWinControl::RequestAlignOf(control);
  UpdateScrollBars();
}

void TScrollingWinControl::UpdateScrollBars() {
  // The flag stops recursion through SetPosition, ScrollBy, SetBounds and RequestAlignOf back into
  // this method; a window being destroyed is left alone.
  if (updating_ || ComponentState().Contains(csDestroying)) return;
  updating_ = true;
  if (autoScroll_) {
    // The extent of the visible children in contents coordinates.
    // Children aligned to the top or left reach as far as they end; those aligned to the
    // bottom or right add their size, as the platform counts them.
    int right = 0, bottom = 0, alignRight = 0, alignBottom = 0;
    for (int i = 0; i < ControlCount(); ++i) {
      TControl* c = Controls(i);
      if (!c->Visible()) continue;
      const TAlign align = c->Align();
      // Children sit shifted by the position, so it is added back: a child at Left 100, Width 50
      // with position 40 and margin 0 reaches 190.
      if (align == alNone || align == alLeft)
        right = std::max(right, c->Left() + c->Width() + horz_->position_ + horz_->margin_);
      if (align == alNone || align == alTop)
        bottom = std::max(bottom, c->Top() + c->Height() + vert_->position_ + vert_->margin_);
      if (align == alRight) alignRight += c->Width();
      if (align == alBottom) alignBottom += c->Height();
    }
    horz_->range_ = right + alignRight;
    vert_->range_ = bottom + alignBottom;
  }
  // One bar takes room from the other: settle in two rounds.
  bool changed = false;
  // changed notes whether either bar appeared or vanished in either round; it decides below
  // whether the window lays itself out again.
  for (int round = 0; round < 2; ++round)
    for (TControlScrollBar* bar : {horz_.get(), vert_.get()}) {
      const bool shown = bar->IsScrollBarVisible();
      if (shown != bar->shown_) {
        bar->shown_ = shown;
        changed = true;
      }
    }
  updating_ = false;
  // Runs with updating_ cleared: a position beyond the new maximum is pulled back to it, and a
  // hidden bar returns to 0, which scrolls the children back.
  for (TControlScrollBar* bar : {horz_.get(), vert_.get()})
    if (bar->position_ > bar->MaxPosition() || !bar->shown_)
      bar->SetPosition(bar->shown_ ? bar->MaxPosition() : 0);
  if (changed && Widget() != nullptr) {
    // The client area changed: the window lays itself out again and repaints its frame.
    SetBounds(Left(), Top(), Width(), Height());
    Realign();
    Perform(WM_NCPAINT, 1, 0);
    Invalidate();
  } else if (Widget() != nullptr) {
    Perform(WM_NCPAINT, 1, 0);
  }
}

// The base class computes the client inside the frame without the room of the bars; the vertical
// bar stops above the horizontal one, and the horizontal one left of the vertical one, leaving the
// corner between them.
TRect TScrollingWinControl::BarRect(TScrollBarKind kind) {
  // In window coordinates, inside the frame, as the window class places its bars.
  const TRect frame = WindowFrame();
  TRect r = Rect(0, 0, Width() - frame.Left - frame.Right, Height() - frame.Top - frame.Bottom);
  TMessage calc{WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&r), 0};
  TWinControl::DefaultHandler(calc);
  const int v = GetSystemMetrics(SM_CXVSCROLL), h = GetSystemMetrics(SM_CYHSCROLL);
  const int right = r.Right - (vert_->shown_ ? v : 0);
  const int bottom = r.Bottom - (horz_->shown_ ? h : 0);
  return kind == sbVertical ? Rect(r.Right - v, r.Top, r.Right, bottom)
                            : Rect(r.Left, r.Bottom - h, right, r.Bottom);
}

// Aligned children get the whole contents, at least the client, moved by the position: client 300
// wide, range 500 and position 40 give left -40 and width 500.
void TScrollingWinControl::AdjustClientRect(TRect& rect) {
  TWinControl::AdjustClientRect(rect);
  rect = Bounds(rect.Left - horz_->position_, rect.Top - vert_->position_,
                std::max(horz_->range_, rect.Width()), std::max(vert_->range_, rect.Height()));
}

// The base handlers come first; the vertical bar is preferred. Each 120 of delta scrolls three
// increments, positive toward the top: 120 with increment 8 scrolls up 24 px, and a delta below
// 120 scrolls nothing.
bool TScrollingWinControl::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) {
  if (TWinControl::DoMouseWheel(shift, wheelDelta, mousePos)) return true;
  TControlScrollBar* bar = vert_->shown_ ? vert_.get() : horz_->shown_ ? horz_.get() : nullptr;
  if (bar == nullptr) return false;
  bar->SetPosition(bar->Position() - wheelDelta / 120 * 3 * bar->Increment());
  return true;
}

void TScrollingWinControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
  case WM_HSCROLL:
    horz_->ScrollMessage(m.WParamLo());
    return;
  case WM_VSCROLL:
    vert_->ScrollMessage(m.WParamLo());
    return;
  // The base handles the size first, so the bars are judged against the new client area.
  case WM_SIZE:
    TWinControl::Dispatch(m);
    UpdateScrollBars();
    return;
  default:
    TWinControl::Dispatch(m);
    return;
  }
}

void TScrollingWinControl::DefaultHandler(TMessage& m) {
  switch (m.Msg) {
  // The bars take their room from the client area, at the right and bottom.
  case WM_NCCALCSIZE: {
    TWinControl::DefaultHandler(m);
    if (auto* r = reinterpret_cast<TRect*>(m.LParam)) {
      if (vert_->shown_) r->Right -= GetSystemMetrics(SM_CXVSCROLL);
      if (horz_->shown_) r->Bottom -= GetSystemMetrics(SM_CYHSCROLL);
    }
    return;
  }
  case WM_NCPAINT: {
    TWinControl::DefaultHandler(m);
    if (Widget() == nullptr || !(vert_->shown_ || horz_->shown_)) return;
    // The window DC covers the non-client area, where the bars are drawn.
    HDC dc = GetWindowDC(Handle());
    if (vert_->shown_)
      ui_scroll::DrawScrollBar(dc, BarRect(sbVertical), true,
                               {vert_->position_, vert_->ControlSize(), vert_->range_});
    if (horz_->shown_)
      ui_scroll::DrawScrollBar(dc, BarRect(sbHorizontal), false,
                               {horz_->position_, horz_->ControlSize(), horz_->range_});
    if (vert_->shown_ && horz_->shown_) {
      // The size box corner between the bars.
      TRect v = BarRect(sbVertical);
      FillRect(dc, Rect(v.Left, v.Bottom, v.Right, BarRect(sbHorizontal).Bottom), clBtnFace);
    }
    ReleaseDC(Handle(), dc);
    return;
  }
  // The base result stands unless the point, turned from screen into window coordinates, falls on
  // a shown bar.
  case WM_NCHITTEST: {
    TWinControl::DefaultHandler(m);
    TRect window;
    GetWindowRect(Handle(), window);
    const TPoint p{m.XPos() - window.Left, m.YPos() - window.Top};
    if (vert_->shown_ && PtInRect(BarRect(sbVertical), p)) m.Result = HTVSCROLL;
    if (horz_->shown_ && PtInRect(BarRect(sbHorizontal), p)) m.Result = HTHSCROLL;
    return;
  }
  case WM_NCLBUTTONDOWN:
  case WM_NCLBUTTONDBLCLK: {
    // Only presses on a bar, as marked by the hit test, are handled here; a double click counts as
    // a press, and other presses go to the base.
    const bool vertical = m.WParam == static_cast<WPARAM>(HTVSCROLL);
    if (!vertical && m.WParam != static_cast<WPARAM>(HTHSCROLL)) break;
    TRect window;
    GetWindowRect(Handle(), window);
    const TPoint p{m.XPos() - window.Left, m.YPos() - window.Top};
    TControlScrollBar* bar = vertical ? vert_.get() : horz_.get();
    const unsigned code = ui_scroll::ScrollBarHit(
        BarRect(bar->Kind()), vertical, p, {bar->position_, bar->ControlSize(), bar->range_});
    // Sent as a scroll message, so Dispatch routes the code to the bar's ScrollMessage.
    Perform(vertical ? WM_VSCROLL : WM_HSCROLL, code, 0);
    return;
  }
  default:
    break;
  }
  TWinControl::DefaultHandler(m);
}

// ---------------------------------------------------------------------------------------------
// Scroll box

RP_IMPLEMENT_CLASS(TScrollBox, TScrollingWinControl) {
  c.template Event<void(TObject*, int&, int&, bool&)>("OnCanResize", "TCanResizeEvent",
                                                      &TScrollBox::OnCanResize);
  c.template Event<void(TObject*)>("OnResize", "TNotifyEvent", &TScrollBox::OnResize);
  ui_published::Control(c);
  c.Property("AutoScroll", &TScrollBox::AutoScroll, &TScrollBox::SetAutoScroll);
  c.Property("BorderStyle", &TScrollBox::BorderStyle, &TScrollBox::SetBorderStyle,
             kBorderStyleNames);
  c.Property("HorzScrollBar", &TScrollBox::HorzScrollBar, &TScrollBox::SetHorzScrollBar);
  c.Property("VertScrollBar", &TScrollBox::VertScrollBar, &TScrollBox::SetVertScrollBar);
}

// A scroll box accepts child controls and starts 185 by 41 with a single border.
TScrollBox::TScrollBox(TComponent* owner) : TScrollingWinControl(owner) {
  SetControlStyle({csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks});
  SetBounds(0, 0, 185, 41);
  SetBorderStyle(bsSingle);
}
