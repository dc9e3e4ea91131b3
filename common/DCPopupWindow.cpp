/*
 * Places and runs windows that float over an owner control. PlacePopupPoint computes a screen
 * point below, below-right, beside or at a client point of the owner and fits it to the desktop,
 * and PlacePopup feeds it from live windows. TDCPopupWindow keeps its last rectangle and places
 * itself again when shown again. TDCMessageWindow lays itself out around wrapped text, an optional
 * icon and a button row, cuts its window to a rectangle, a rounded box or a rounded box with a
 * pointer, and can hide on a timer by posting DCM_ERRORHINT to its owner. TDCPopupListBox is a
 * painted list with measured rows, hot tracking, wheel scrolling and its own non-client frame.
 */
#include "common/DCPopupWindow.h"

#include "common/DCChoice.h"
#include "common/IEditTools.h"
#include "platform/ui/Forms.h"

#include <algorithm>

RP_IMPLEMENT_CLASS(TDCPopupWindow, TCustomControl) {}
RP_IMPLEMENT_CLASS(TDCMessageWindow, TDCPopupWindow) {}
RP_IMPLEMENT_CLASS(TDCPopupListBox, TCustomControl) {}

// Returns the top-left point and reports in side how it was chosen: -1 when there is no owner or
// the mode is none of the four, else 0 plus SideMovedUp/SideMovedLeft when clamping moved it.
// Example: owner bottom 740, list height 100, desktop bottom 768, PlaceBelow: 740+100 > 768, so
// the list goes to owner top - 100 and side gets SideMovedUp.
TPoint PlacePopupPoint(const TPopupPlacementInput& in, int& side) {
  const int width = in.PopupRect.Width(), height = in.PopupRect.Height();
  TPoint p = in.PopupRect.TopLeft();
  side = -1;
  // Without an owner the popup keeps its own point, clamped against 0,0 and the desktop's right
  // and bottom. Example: X 1000, width 200, desktop right 1024 gives min(1000, 824) = 824.
  if (!in.HasOwner) {
    if (in.Clamp) {
      p.X = std::max(0, std::min(p.X, in.Desktop.Right - width));
      p.Y = std::max(0, std::min(p.Y, in.Desktop.Bottom - height));
    }
    return p;
  }
  switch (in.Mode) {
  case PlaceBelow:
    p = {in.OwnerRect.Left, in.OwnerRect.Bottom};
    break;
  case PlaceBelowRight:
    p = {in.OwnerRect.Right - width, in.OwnerRect.Bottom};
    break;
  case PlaceAtClientPoint:
    // In this mode the popup rectangle's left and top are offsets inside the owner's client area.
    p = {in.OwnerClientOrigin.X + in.PopupRect.Left, in.OwnerClientOrigin.Y + in.PopupRect.Top};
    break;
  case PlaceBeside:
    p = {in.OwnerRect.Right, in.OwnerRect.Top};
    break;
  default:
    return p; // the rectangle's own place, never clamped
  }
  side = 0;
  if (!in.Clamp) return p;
  if (p.Y + height > in.Desktop.Bottom) {
    // Below the owner there is no room: the list opens above it.
    p.Y = in.Mode == PlaceBelow || in.Mode == PlaceBelowRight ? in.OwnerRect.Top - height
                                                              : in.Desktop.Bottom - height;
    side |= SideMovedUp;
  }
  // PlaceBeside flips to the owner's left side; the other modes slide left until the right edge
  // meets the desktop's.
  if (p.X + width > in.Desktop.Right) {
    p.X = in.Mode == PlaceBeside ? in.OwnerRect.Left - width : in.Desktop.Right - width;
    side |= SideMovedLeft;
  }
  // Applied last, so a popup larger than the desktop keeps its top-left corner on screen.
  p.X = std::max(p.X, in.Desktop.Left);
  p.Y = std::max(p.Y, in.Desktop.Top);
  return p;
}

// Builds the placement input from the window's current size and the owner's live geometry, moves
// the window and returns the side; any Exception on the way yields -1.
int PlacePopup(TWinControl* window, std::uint8_t mode, const TRect& rect, TControl* owner,
               bool clamp) {
  try {
    TPopupPlacementInput in;
    in.Mode = mode;
    // Only the rectangle's top-left is taken; the size is always the window's own.
    in.PopupRect = Bounds(rect.Left, rect.Top, window->Width(), window->Height());
    in.Clamp = clamp;
    in.Desktop = DesktopRect();
    in.HasOwner = owner != nullptr;
    if (owner) {
      const TPoint origin = owner->ClientToScreen({0, 0});
      in.OwnerClientOrigin = origin;
      TRect outer = Bounds(origin.X, origin.Y, owner->Width(), owner->Height());
      // A windowed owner with a handle uses its window rectangle, frame included, instead of
      // client origin plus size.
      if (auto* windowed = dynamic_cast<TWinControl*>(owner);
          windowed && windowed->HandleAllocated())
        GetWindowRect(windowed->Handle(), outer);
      in.OwnerRect = outer;
    }
    int side = -1;
    const TPoint p = PlacePopupPoint(in, side);
    window->SetBounds(p.X, p.Y, window->Width(), window->Height());
    return side;
  } catch (const Exception&) {
    return -1;
  }
}

// ---------------------------------------------------------------------------------------------

TDCPopupWindow::TDCPopupWindow(TComponent* owner) : TCustomControl(owner) {
  // An owner that is not a TControl leaves ownerControl_ null, so placement falls back to the
  // popup's own rectangle.
  ownerControl_ = dynamic_cast<TControl*>(owner);
  TControlStyle style = ControlStyle();
  style.Include(csAcceptsControls)
      .Include(csOpaque)
      .Include(csNoDesignVisible)
      .Include(csReplicatable);
  SetControlStyle(style);
  SetVisible(false);
}

TDCPopupWindow::~TDCPopupWindow() = default;

void TDCPopupWindow::SetBounds(int left, int top, int width, int height) {
  TCustomControl::SetBounds(left, top, width, height);
  // Whatever the base made of the bounds becomes the rectangle the next Popup or re-show places
  // from.
  popupRect_ = Bounds(Left(), Top(), Width(), Height());
}

void TDCPopupWindow::SetPlacement(std::uint8_t mode) {
  if (mode == placement_) return;
  placement_ = mode;
  // A visible popup is placed again at once under the new mode.
  if (Visible()) Popup();
}

void TDCPopupWindow::Popup() {
  const int side = PlacePopup(this, placement_, popupRect_, ownerControl_, clamp_);
  // On -1 the previous side stays, so a failed or ownerless placement does not reset the shape.
  if (side != -1) SetPopupSide(side);
  SetVisible(true);
  BringToFront();
  shown_ = true;
}

void TDCPopupWindow::ClosePopup() {
  SetVisible(false);
  shown_ = false;
}

void TDCPopupWindow::Dispatch(TMessage& m) {
  switch (m.Msg) {
  case WM_MOUSEACTIVATE:
    // A click on the popup does not activate it.
    m.Result = MA_NOACTIVATE;
    return;
  case WM_NCPAINT:
    return; // the popup has no frame of its own
  case CM_SHOWINGCHANGED:
    // Showing again (its form shown again, say): the owner may have moved meanwhile.
    TCustomControl::Dispatch(m);
    // shown_ limits this to popups opened through Popup, not ones merely made visible.
    if (shown_ && Showing()) {
      const int side = PlacePopup(this, placement_, popupRect_, ownerControl_, clamp_);
      if (side != -1) SetPopupSide(side);
    }
    return;
  default:
    break;
  }
  TCustomControl::Dispatch(m);
}

// ---------------------------------------------------------------------------------------------

TDCMessageWindow::TDCMessageWindow(TComponent* owner)
    : TDCPopupWindow(owner), icon_(std::make_unique<TBitmap>()),
      timer_(std::make_unique<TTimer>(nullptr)) {
  buttons_ = std::make_unique<TI_EditButtons>(this);
  buttons_->SetColor(clBtnFace);
  // The timer stays off until Popup starts it for an auto-hiding balloon without buttons.
  timer_->SetEnabled(false);
  timer_->OnTimer = TNotifyEvent(this, &TDCMessageWindow::HideTimerFired);
  SetColor(BalloonColor);
}

TDCMessageWindow::~TDCMessageWindow() {
  // The timer is stopped before the buttons and other members go, so no hide fires during
  // destruction.
  timer_->SetEnabled(false);
  buttons_.reset();
}

// Kind 0 is a plain balloon with an empty icon, kind 1 loads the invalid-value glyph; both reset
// the colour, while other kinds keep colour and icon. Layout runs here only when there is no
// maximum width.
void TDCMessageWindow::SetKind(int kind) {
  kind_ = kind;
  iconOn_ = true;
  if (kind == 0 || kind == 1) SetColor(BalloonColor);
  if (kind == 1)
    LoadGlyphResource("DC_MV_INVALIDVALUE", icon_.get());
  else if (kind == 0)
    icon_ = std::make_unique<TBitmap>();
  if (maxWidth_ == 0) Layout();
}

void TDCMessageWindow::SetShape(int shape) {
  // Hidden while the shape and size change, shown again only if it was visible before.
  const bool wasVisible = Visible();
  SetVisible(false);
  shape_ = shape;
  Layout();
  if (wasVisible) SetVisible(true);
}

void TDCMessageWindow::SetMaxWidth(int value) {
  maxWidth_ = value;
  Layout();
}

void TDCMessageWindow::SetPopupSide(int side) {
  const bool changed = side != Side();
  TDCPopupWindow::SetPopupSide(side);
  // The region is rebuilt only when the side changes, because the pointer's position follows
  // Side().
  if (changed && HandleAllocated()) SetWindowRgn(Handle(), CreateShapeRegion(), true);
}

// Measures the caption with the balloon's font on a screen DC (one line, or word-wrapped under a
// maximum width), then sizes the window from text, margins, icon, button row and shape. Example,
// shape 0, margins 4 each, text 100x15: width 102+8+2 = 112, height 15+8+2 = 25.
void TDCMessageWindow::Layout() {
  const bool icon = iconOn_ && !icon_->Empty();
  HDC dc = GetDC(nullptr);
  TCanvas canvas;
  canvas.SetHandle(dc);
  canvas.Font()->Assign(Font());
  TRect measureRect{0, 0, maxWidth_ > 0 ? maxWidth_ : 0, 0};
  textSize_ = DrawEscapedText(&canvas, Caption(), measureRect, nullptr,
                              maxWidth_ > 0 ? DT_WORDBREAK : DT_SINGLELINE, false);
  canvas.SetHandle(nullptr);
  ReleaseDC(nullptr, dc);
  if (maxWidth_ > 0 && textSize_.cx > maxWidth_) {
    // Measuring leaves the width unbounded and counts one line per line break: the wrapped
    // size is that of the text broken at words within the maximum width, as Paint draws it.
    TBitmap scratch;
    scratch.SetSize(1, 1);
    scratch.Canvas()->Font()->Assign(Font());
    TRect wrapped{0, 0, maxWidth_, 0};
    DrawText(scratch.Canvas()->Handle(), Caption(), wrapped,
             DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    textSize_ = {std::min(wrapped.Width(), maxWidth_), wrapped.Height()};
  }
  textSize_.cx += 2;
  int width = textSize_.cx + margins_.Left + margins_.Right;
  int height = textSize_.cy + margins_.Top + margins_.Bottom;
  // The icon sits left of the text, adding its width plus IconGap, and the height takes the taller
  // of text and icon.
  if (icon) {
    width += icon_->Width() + IconGap;
    height = std::max(textSize_.cy, icon_->Height()) + margins_.Top + margins_.Bottom;
  }
  // The button row goes 5 pixels under the content, and the balloon is at least as wide as the row
  // plus margins.
  if (buttons_->Count() > 0) {
    const TRect row = buttons_->GetBounds();
    height += row.Height() + 5;
    width = std::max(width, row.Width() + margins_.Left + margins_.Right);
    PlaceButtonRow(row, std::max(textSize_.cy, icon ? icon_->Height() : 0));
  }
  // Shape 0 adds a 2-pixel border; rounded shapes add 2*CornerRadius-6 for the corners; shapes
  // above 1 also reserve PointerHeight, which is left empty below the body when there is no
  // pointer.
  switch (shape_) {
  case 0:
    width += 2;
    height += 2;
    break;
  case 1:
    width += 2 * CornerRadius - 6;
    height += 2 * CornerRadius - 6;
    break;
  default:
    width += 2 * CornerRadius - 6;
    height += 2 * CornerRadius + PointerHeight - 6;
    break;
  }
  SetBounds(Left(), Top(), width, height);
  if (HandleAllocated()) SetWindowRgn(Handle(), CreateShapeRegion(), true);
  Invalidate();
}

void TDCMessageWindow::PlaceButtonRow(const TRect& row, int textHeight) {
  // The row stands 5 pixels below the text; under a maximum width the wrapped text starts at the
  // text origin, and so does the row, or its buttons would stand beside the narrowed balloon.
  const TPoint origin = TextOrigin();
  // Without a maximum width the row keeps its own horizontal place and only moves down.
  const int dx = maxWidth_ > 0 ? origin.X - row.Left : 0;
  const int dy = origin.Y + textHeight + 5 - row.Top;
  for (int i = 0; i < buttons_->Count(); ++i) {
    TI_EditButton* button = buttons_->Items(i);
    button->SetLeft(button->Left() + dx);
    button->SetTop(button->Top() + dy);
  }
}

// Shape 0 is a rectangle one pixel beyond each edge, shape 1 a rounded box, and other shapes a
// rounded box under a triangular pointer: near the left for side 0, near the right for side 2,
// centred otherwise.
HRGN TDCMessageWindow::CreateShapeRegion() const {
  const int w = Width(), h = Height();
  const int d = 2 * CornerRadius;
  if (shape_ == 0) return CreateRectRgn(-1, -1, w + 1, h + 1);
  if (shape_ == 1) return CreateRoundRectRgn(0, 0, w + 1, h + 1, d, d);
  if (!HasPointer()) return CreateRoundRectRgn(0, 0, w + 1, h + 1 - PointerHeight, d, d);
  HRGN region = CreateRoundRectRgn(0, PointerHeight, w + 1, h + 1, d, d);
  std::vector<TPoint> pointer;
  const int p = PointerHeight;
  if (Side() == 0)
    pointer = {{8, p}, {8, 0}, {16, p}};
  else if (Side() == 2)
    pointer = {{w - 8, p}, {w - 8, 0}, {w - 16, p}};
  else
    pointer = {{w / 2 - 4, p}, {w / 2, 0}, {w / 2 + 4, p}};
  HRGN spike = CreatePolygonRgn(pointer, WINDING);
  CombineRgn(region, region, spike, RGN_OR);
  DeleteObject(spike);
  return region;
}

// Rounded shapes inset the text by the corner radius plus half the margin less 3 (CornerRadius 6,
// margin 4: 6+2-3 = 5), and by PointerHeight more below a pointer.
TPoint TDCMessageWindow::TextOrigin() const {
  if (shape_ == 0) return {margins_.Left, margins_.Top};
  TPoint p{CornerRadius + margins_.Left / 2 - 3, CornerRadius + margins_.Top / 2 - 3};
  if (HasPointer()) p.Y += PointerHeight;
  return p;
}

void TDCMessageWindow::Paint() {
  const int w = Width(), h = Height();
  // Everything is drawn into a 24-bit bitmap and copied in one step.
  TBitmap offscreen;
  offscreen.SetPixelFormat(pf24bit);
  offscreen.SetSize(w, h);
  TCanvas* c = offscreen.Canvas();
  c->Brush()->SetColor(Color());
  c->FillRect({0, 0, w, h});
  if (shape_ == 0) {
    TRect r{0, 0, w, h};
    DrawEdge(c->Handle(), r, BDR_SUNKENOUTER, BF_TOPLEFT);
    DrawEdge(c->Handle(), r, BDR_RAISEDOUTER, BF_BOTTOMRIGHT);
  } else {
    c->Pen()->SetColor(clBtnShadow);
    const int d = 2 * CornerRadius;
    const int top = HasPointer() ? PointerHeight : 0;
    // Without a pointer, shape 2 draws its body above the reserved pointer strip, matching its
    // region.
    const int bottom = shape_ == 2 && !HasPointer() ? h - PointerHeight : h;
    c->RoundRect(0, top, w, bottom, d, d);
    if (HasPointer()) {
      const int p = PointerHeight;
      std::vector<TPoint> spike;
      if (Side() == 0)
        spike = {{8, p}, {8, 0}, {16, p}};
      else if (Side() == 2)
        spike = {{w - 9, p}, {w - 9, 0}, {w - 17, p}};
      else
        spike = {{w / 2 - 4, p}, {w / 2, 0}, {w / 2 + 4, p}};
      c->Polygon(spike);
      // The rounded rectangle's top line does not run under the pointer's foot.
      c->Pen()->SetColor(Color());
      c->MoveTo(spike[0].X + 1, p);
      c->LineTo(spike[2].X, p);
      c->Pen()->SetColor(clBtnShadow);
    }
  }
  TPoint origin = TextOrigin();
  if (iconOn_ && !icon_->Empty()) {
    c->Draw(origin.X, origin.Y, icon_.get());
    origin.X += icon_->Width() + IconGap;
  }
  c->Font()->Assign(Font());
  c->Font()->SetColor(clInfoText);
  c->Brush()->SetStyle(bsClear);
  // The text runs to the window's right and bottom edges and ends in an ellipsis if it still does
  // not fit.
  TRect textRect{origin.X, origin.Y, w, h};
  DrawEscapedText(c, Caption(), textRect, nullptr, DT_WORDBREAK | DT_END_ELLIPSIS | DT_NOPREFIX,
                  true);
  Canvas()->Draw(0, 0, &offscreen);
  // The body covers the button row: it paints again on top.
  buttons_->PaintAll();
}

void TDCMessageWindow::Popup() {
  // Without buttons the balloon only shows: clicks reach the window below it.
  SetInputTransparent(buttons_->Count() == 0);
  // Laid out first so placement uses the current size.
  Layout();
  TDCPopupWindow::Popup();
  // A balloon with buttons stays until closed; one without auto-hides after displayTime_.
  if (autoHide_ && buttons_->Count() == 0) StartHideTimer(displayTime_);
}

void TDCMessageWindow::ClosePopup() {
  StopHideTimer();
  TDCPopupWindow::ClosePopup();
}

void TDCMessageWindow::StartHideTimer(unsigned milliseconds) {
  timer_->SetEnabled(false);
  timer_->SetInterval(milliseconds);
  timer_->SetEnabled(true);
}

void TDCMessageWindow::StopHideTimer() {
  timer_->SetEnabled(false);
}

void TDCMessageWindow::HideTimerFired(TObject*) {
  StopHideTimer();
  // Posting DCM_ERRORHINT with wParam 0 lets the owning edit hide the balloon through its own
  // handling; without a windowed owner handle the balloon closes itself.
  auto* owner = dynamic_cast<TWinControl*>(OwnerControl());
  if (owner && owner->HandleAllocated())
    PostMessage(owner->Handle(), DCM_ERRORHINT, 0, 0);
  else
    ClosePopup();
}

void TDCMessageWindow::Dispatch(TMessage& m) {
  switch (m.Msg) {
  case WM_NCHITTEST:
    if (buttons_->Count() == 0) {
      // With no buttons the mouse passes through to the window below, as SetInputTransparent in
      // Popup also arranges.
      m.Result = HTTRANSPARENT;
      return;
    }
    break;
  case WM_ERASEBKGND:
    // Background erasing is skipped because Paint covers the whole window from the bitmap, which
    // avoids flicker.
    m.Result = 1;
    return;
  case CM_MOUSELEAVE:
    // Every button is given the off-window point -1,-1.
    buttons_->MouseEventAll(-1, -1, true, false);
    break;
  case CM_TEXTCHANGED:
  case CM_FONTCHANGED:
    // The base applies the new text or font first, then the balloon resizes to it.
    TDCPopupWindow::Dispatch(m);
    Layout();
    return;
  case CM_VISIBLECHANGED:
    // Hiding by any path stops the timer.
    if (!Visible()) StopHideTimer();
    break;
  default:
    break;
  }
  TDCPopupWindow::Dispatch(m);
}

// ---------------------------------------------------------------------------------------------

TDCPopupListBox::TDCPopupListBox(TComponent* owner)
    : TCustomControl(owner), items_(std::make_unique<TStringList>()) {
  SetVisible(false);
  SetColor(clWindow);
  SetParentColor(false);
}

TDCPopupListBox::~TDCPopupListBox() = default;

// Measured heights are dropped until ShowList measures again.
void TDCPopupListBox::SetItems(TStrings* value) {
  items_->Assign(value);
  heights_.clear();
  Invalidate();
}

// Each row starts at itemHeight_ and OnMeasureItem may change it; results below 1 become 1, so
// every row takes space.
void TDCPopupListBox::MeasureItems() {
  heights_.assign(size_t(items_->Count()), itemHeight_);
  if (!OnMeasureItem.Assigned()) return;
  for (int i = 0; i < items_->Count(); ++i) {
    int height = itemHeight_;
    OnMeasureItem(this, i, height);
    heights_[size_t(i)] = std::max(1, height);
  }
}

void TDCPopupListBox::SetItemHeight(int value) {
  // Non-positive heights are ignored; an accepted one also stops ShowList from deriving the height
  // from the font.
  if (value <= 0) return;
  itemHeight_ = value;
  itemHeightSet_ = true;
  Invalidate();
}

void TDCPopupListBox::SetFrameStyle(int style) {
  frameStyle_ = style;
  // Styles 0, 1 and others give frames of 0, 1 and 2 pixels; recreating the window makes
  // WM_NCCALCSIZE reserve the new width.
  frameWidth_ = style == 0 ? 0 : style == 1 ? 1 : 2;
  RecreateWnd();
}

void TDCPopupListBox::SetItemIndex(int value) {
  // Any out-of-range index means no selection, and OnSelectionChange fires only on a real change.
  if (value < -1 || value >= items_->Count()) value = -1;
  if (value == itemIndex_) return;
  itemIndex_ = value;
  if (shown_) ScrollIntoView();
  Invalidate();
  OnSelectionChange(this);
}

// Without measured heights the last top row is count minus visibleRows_; with them it is the
// highest row from which all remaining rows fit. Example: room 50, five rows of 20: row 4 uses 20,
// row 3 makes 40, row 2 would make 60, so the last top is 3.
void TDCPopupListBox::SetTopIndex(int value) {
  int last = std::max(0, items_->Count() - visibleRows_);
  if (!heights_.empty()) {
    // Measured rows: the last top row is the one from which the rest just fills the list.
    const int room = Height() - 2 * frameWidth_;
    last = items_->Count() - 1;
    int used = RowHeight(last);
    while (last > 0 && used + RowHeight(last - 1) <= room)
      used += RowHeight(--last);
  }
  value = std::clamp(value, 0, last);
  if (value == topIndex_) return;
  topIndex_ = value;
  Invalidate();
}

// A selection above the top becomes the top; one below moves the top down only as far as needed
// for the selected row to end inside the list.
void TDCPopupListBox::ScrollIntoView() {
  if (itemIndex_ < 0) return;
  if (itemIndex_ < topIndex_) {
    SetTopIndex(itemIndex_);
    return;
  }
  // The first row that lets the selected one end inside the list.
  const int room = Height() - 2 * frameWidth_;
  int top = itemIndex_, used = RowHeight(itemIndex_);
  while (top > topIndex_ && used + RowHeight(top - 1) <= room)
    used += RowHeight(--top);
  if (top > topIndex_) SetTopIndex(top);
}

void TDCPopupListBox::SetBounds(int left, int top, int width, int height) {
  TCustomControl::SetBounds(left, top, width, height);
}

void TDCPopupListBox::ShowList() {
  // Without a set height a row is the font's "Wg" height plus 3.
  if (!itemHeightSet_) {
    HDC dc = GetDC(nullptr);
    TCanvas canvas;
    canvas.SetHandle(dc);
    canvas.Font()->Assign(Font());
    itemHeight_ = canvas.TextHeight("Wg") + 3;
    canvas.SetHandle(nullptr);
    ReleaseDC(nullptr, dc);
  }
  MeasureItems();
  // At least one row of height even for an empty list, at most visibleRows_. Example: 20 rows of
  // 16, visibleRows_ 8, frame 1: 8*16+2 = 130, capped at half the desktop height.
  const int rows = std::max(1, std::min(items_->Count(), visibleRows_));
  int rowsHeight = 0;
  for (int i = 0; i < rows; ++i)
    rowsHeight += RowHeight(i);
  const int height = std::min(rowsHeight + 2 * frameWidth_, DesktopRect().Height() / 2);
  SetBounds(Left(), Top(), Width(), height);
  TControl* owner = dynamic_cast<TControl*>(Owner());
  // Placed against the owning control when the owner is one; side_ keeps the result, -1 included.
  side_ = PlacePopup(this, placement_, BoundsRect(), owner, clamp_);
  ScrollIntoView();
  SetVisible(true);
  BringToFront();
  shown_ = true;
}

void TDCPopupListBox::ClosePopup() {
  SetVisible(false);
  shown_ = false;
}

// Takes client coordinates and counts rows from topIndex_; a point left of or above the client
// area, right of its width, or past the last row gives -1.
int TDCPopupListBox::ItemAtPos(TPoint point) const {
  if (point.X < 0 || point.Y < 0 || point.X >= Width() - 2 * frameWidth_) return -1;
  int bottom = 0;
  for (int index = topIndex_; index < items_->Count(); ++index) {
    bottom += RowHeight(index);
    if (point.Y < bottom) return index;
  }
  return -1;
}

void TDCPopupListBox::Paint() {
  TCanvas* c = Canvas();
  const int w = Width() - 2 * frameWidth_, h = Height() - 2 * frameWidth_;
  c->Brush()->SetColor(Color());
  c->FillRect({0, 0, w, h});
  c->Font()->Assign(Font());
  // Rows are drawn from topIndex_ until the client height is filled or the items run out.
  for (int index = topIndex_, y = 0; y < h && index < items_->Count(); ++index) {
    const TRect r{0, y, w, y + RowHeight(index)};
    y = r.Bottom;
    const bool selected = index == itemIndex_;
    c->Brush()->SetColor(selected ? clHighlight : Color());
    c->Font()->SetColor(selected ? clHighlightText : Font()->Color());
    c->FillRect(r);
    if (OnDrawItem.Assigned()) {
      TOwnerDrawState state;
      if (selected) state.Include(odSelected);
      OnDrawItem(this, index, r, state);
    } else {
      TRect textRect = r;
      textRect.Left += 2;
      // DrawText writes to the raw handle, so the canvas must realize its handle, font and brush
      // first.
      c->RequiredState({csHandleValid, csFontValid, csBrushValid});
      DrawText(c->Handle(), items_->Strings(index), textRect,
               DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
  }
}

void TDCPopupListBox::Dispatch(TMessage& m) {
  switch (m.Msg) {
  case WM_NCCALCSIZE:
    TCustomControl::Dispatch(m);
    // Each side of the client rectangle shrinks by frameWidth_, leaving room for the frame painted
    // under WM_NCPAINT.
    if (m.LParam) {
      auto* r = reinterpret_cast<TRect*>(m.LParam);
      InflateRect(*r, -frameWidth_, -frameWidth_);
    }
    return;
  case WM_NCPAINT: {
    if (frameStyle_ == 0 || !HandleAllocated()) return;
    HDC dc = GetWindowDC(Handle());
    TRect r{0, 0, Width(), Height()};
    // Style 1 draws a black 1-pixel line; the other styles draw a raised double edge, matching
    // their 2-pixel frame.
    if (frameStyle_ == 1) {
      FrameRect(dc, r, clBlack);
    } else {
      DrawEdge(dc, r, BDR_RAISEDOUTER, BF_RECT | BF_ADJUST);
      DrawEdge(dc, r, BDR_RAISEDINNER, BF_RECT);
    }
    ReleaseDC(Handle(), dc);
    return;
  }
  case WM_MOUSEACTIVATE:
    m.Result = MA_NOACTIVATE;
    return;
  case WM_MOUSEMOVE: {
    // Hot tracking: the row under the mouse is the selection.
    const int index = ItemAtPos({m.XPos(), m.YPos()});
    if (index >= 0) SetItemIndex(index);
    // Falls through so the base also receives the move.
    break;
  }
  case WM_MOUSEWHEEL: {
    // One row per 120 units of wheel delta: +240 scrolls two rows up, -120 one row down. The move
    // is taken only if a full visibleRows_ page of items remains, and the message is always marked
    // handled.
    const int delta = static_cast<std::int16_t>(m.WParamHi());
    const int newTop = topIndex_ - delta / 120;
    if (newTop >= 0 && newTop + visibleRows_ <= items_->Count()) SetTopIndex(newTop);
    m.Result = 1;
    return;
  }
  default:
    break;
  }
  TCustomControl::Dispatch(m);
}
