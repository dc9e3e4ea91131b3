// The self-drawn list box with owner drawing and its own vertical scroll bar.
#include "platform/ui/ListBoxes.h"

#include "platform/rtl/Exceptions.h"
#include "platform/ui/Published.h"

#include <algorithm>
#include <cstring>

namespace {

// The all-ones itemID that CN_DRAWITEM treats as "no item".
constexpr unsigned NoItem = 0xFFFFFFFFu;

// Measured on a throwaway 1x1 bitmap so no window handle is needed. "Wg" covers both ascenders and
// descenders.
int FontTextHeight(TFont* font) {
  TBitmap measure;
  measure.SetSize(1, 1);
  measure.Canvas()->Font()->Assign(font);
  return measure.Canvas()->TextHeight("Wg");
}

} // namespace

// The list's lines: inserts, deletes and exchanges reach the list, so that per-item state of
// descendants moves with its line.
class TListBoxStrings final : public TStringList {
public:
  explicit TListBoxStrings(TCustomListBox* list) : list_(list) {}
  // Clear reports -1, meaning every line went. Clearing an already empty list reports nothing.
  void Clear() override {
    const bool had = GetCount() > 0;
    TStringList::Clear();
    if (had) list_->LineDeleted(-1);
  }
  // Each hook runs after the base operation, so the list sees the new line count when it adjusts
  // selected_.
  void Delete(int index) override {
    TStringList::Delete(index);
    list_->LineDeleted(index);
  }
  void Exchange(int index1, int index2) override {
    TStringList::Exchange(index1, index2);
    list_->LinesExchanged(index1, index2);
  }

protected:
  void InsertItem(int index, const AnsiString& s, TObject* object) override {
    TStringList::InsertItem(index, s, object);
    list_->LineInserted(index);
  }

private:
  TCustomListBox* list_;
};

RP_IMPLEMENT_CLASS(TCustomListBox, TWinControl) {}

TCustomListBox::TCustomListBox(TComponent* owner)
    : TWinControl(owner), items_(std::make_unique<TListBoxStrings>(this)),
      canvas_(std::make_unique<TControlCanvas>()) {
  canvas_->SetControl(this);
  // Every change of the strings comes back through ItemsChanged, which measures again and clamps
  // the indices.
  items_->OnChange = TNotifyEvent(this, &TCustomListBox::ItemsChanged);
  // The list reports clicks through its notifications, not through the mouse messages.
  SetControlStyle({csSetCaption, csDoubleClicks, csOpaque});
  SetBounds(0, 0, 121, 97);
  SetTabStop(true);
  SetParentColor(false);
  SetColor(clWindow);
  SetBorderStyle(bsSingle);
  // In the standard style the row height follows the font. It is read again on CM_FONTCHANGED and
  // when the style returns to lbStandard.
  itemHeight_ = FontTextHeight(Font());
}

TCustomListBox::~TCustomListBox() {
  // items_ is a member and is destroyed after this body, so the event is detached first to keep
  // any change from reaching ItemsChanged then.
  items_->OnChange = TNotifyEvent();
}

TStrings* TCustomListBox::Items() const {
  return items_.get();
}

void TCustomListBox::SetItems(TStrings* value) {
  items_->Assign(value);
}

int TCustomListBox::Count() const {
  return items_->GetCount();
}

void TCustomListBox::LineInserted(int index) {
  // selected_ is kept only in multiple selection, and index == size appends. In single selection
  // selected_ stays empty.
  if (multiSelect_ && index >= 0 && static_cast<std::size_t>(index) <= selected_.size())
    selected_.insert(selected_.begin() + index, false);
  ItemInserted(index);
}

void TCustomListBox::LineDeleted(int index) {
  // -1 comes from Clear and drops every per-line state and the anchor. A single delete shifts the
  // later states up by one.
  if (index < 0) {
    selected_.clear();
    anchor_ = -1;
  } else if (static_cast<std::size_t>(index) < selected_.size()) {
    selected_.erase(selected_.begin() + index);
  }
  ItemDeleted(index);
}

void TCustomListBox::LinesExchanged(int index1, int index2) {
  const auto size = static_cast<int>(selected_.size());
  // The two states are swapped so a selection moves with its line. If an index is out of range,
  // selected_ is left alone, but descendants are still told.
  if (index1 >= 0 && index2 >= 0 && index1 < size && index2 < size) {
    const bool first = selected_[static_cast<std::size_t>(index1)];
    selected_[static_cast<std::size_t>(index1)] = selected_[static_cast<std::size_t>(index2)];
    selected_[static_cast<std::size_t>(index2)] = first;
  }
  ItemsExchanged(index1, index2);
}

void TCustomListBox::ItemsChanged(TObject*) {
  MeasureItems();
  // A caret or anchor past the end falls back to -1. Indices still in range are kept even when
  // their lines moved.
  if (itemIndex_ >= Count()) itemIndex_ = -1;
  if (anchor_ >= Count()) anchor_ = -1;
  // Changes that bypass the line hooks (a sort, an assignment) must not leave states behind.
  if (multiSelect_) selected_.resize(static_cast<std::size_t>(Count()), false);
  // Applying topIndex_ again clamps it to the new count.
  SetTopIndex(topIndex_);
  if (HandleAllocated()) {
    // The scroll bar may come or go with the items.
    InvalidateRect(Handle(), nullptr, true);
    // WM_SIZE is sent with the current client size so that size-dependent handling runs again for
    // the new items.
    Perform(WM_SIZE, SIZE_RESTORED, MakeLParam(ClientWidth(), ClientHeight()));
  }
}

void TCustomListBox::SetItemIndex(int value) {
  // Any value outside -1..Count()-1 clears the selection to -1.
  if (value < -1 || value >= Count()) value = -1;
  if (multiSelect_) {
    // As on the platform, the item set from code becomes the caret and the only selection.
    selected_.assign(static_cast<std::size_t>(Count()), false);
    if (value >= 0) selected_[static_cast<std::size_t>(value)] = true;
    anchor_ = value;
    // Select returns early when value equals itemIndex_, so the repaint for the reset states is
    // requested here.
    if (value == itemIndex_) Invalidate();
  }
  // Setting from code raises no LBN_SELCHANGE.
  Select(value, false);
}

void TCustomListBox::SetMultiSelect(bool value) {
  // Switching mode discards every multiple state. When the mode is turned off, itemIndex_ alone
  // becomes the selection again.
  if (value == multiSelect_) return;
  multiSelect_ = value;
  selected_.clear();
  anchor_ = -1;
  if (value) {
    // The single selection becomes the first selected item of the multiple one.
    selected_.resize(static_cast<std::size_t>(Count()), false);
    if (itemIndex_ >= 0) {
      selected_[static_cast<std::size_t>(itemIndex_)] = true;
      anchor_ = itemIndex_;
    }
  }
  Invalidate();
}

bool TCustomListBox::IsSelectedRow(int index) const {
  // In single selection only the caret row counts as selected.
  if (!multiSelect_) return index == itemIndex_;
  return index >= 0 && static_cast<std::size_t>(index) < selected_.size() &&
         selected_[static_cast<std::size_t>(index)];
}

bool TCustomListBox::Selected(int index) const {
  if (index < 0 || index >= Count()) throw EListError(FormatErrorText(SListIndexError(), {index}));
  return IsSelectedRow(index);
}

void TCustomListBox::SetSelected(int index, bool value) {
  if (index < 0 || index >= Count()) throw EListError(FormatErrorText(SListIndexError(), {index}));
  // In single selection, clearing an index other than the caret does nothing.
  if (!multiSelect_) {
    if (value)
      SetItemIndex(index);
    else if (itemIndex_ == index)
      SetItemIndex(-1);
    return;
  }
  // An unchanged state returns without a repaint.
  if (selected_[static_cast<std::size_t>(index)] == value) return;
  selected_[static_cast<std::size_t>(index)] = value;
  Invalidate();
  if (HandleAllocated()) InvalidateRect(Handle(), nullptr, false);
}

int TCustomListBox::SelCount() const {
  // Gives -1 in single selection and the number of set states otherwise.
  if (!multiSelect_) return -1;
  return static_cast<int>(std::count(selected_.begin(), selected_.end(), true));
}

// Without keepOthers every state is cleared first. With no anchor (from < 0) only to is selected.
// From 5 to 2 selects 2..5. Both ends must lie inside selected_.
void TCustomListBox::SelectRange(int from, int to, bool keepOthers) {
  if (!keepOthers) selected_.assign(selected_.size(), false);
  if (from < 0) from = to;
  for (int i = std::min(from, to); i <= std::max(from, to); ++i)
    selected_[static_cast<std::size_t>(i)] = true;
}

// Extend selects anchor..index and keeps the anchor unless there was none. Toggle flips one item.
// Otherwise the index alone is selected. Toggle and plain choice move the anchor to index.
void TCustomListBox::MultiChoose(int index, bool extend, bool toggle, bool keepOthers) {
  if (index < 0 || index >= Count()) return;
  // selected_ is brought to the line count before any indexing.
  selected_.resize(static_cast<std::size_t>(Count()), false);
  if (extend) {
    SelectRange(anchor_, index, keepOthers);
    if (anchor_ < 0) anchor_ = index;
  } else if (toggle) {
    selected_[static_cast<std::size_t>(index)] = !selected_[static_cast<std::size_t>(index)];
    anchor_ = index;
  } else {
    SelectRange(index, index, false);
    anchor_ = index;
  }
  // The caret moves (and scrolls into view) even onto the item it stands on.
  itemIndex_ = -1;
  Select(index, false);
  // Notifies on every choice, even when the set of selected items is unchanged.
  Notify(LBN_SELCHANGE);
}

void TCustomListBox::SetTopIndex(int value) {
  // Clamps to 0..Count()-1, so an empty list has top 0. Unlike ScrollTo, this does not keep the
  // last page full.
  int last = std::max(0, Count() - 1);
  value = std::clamp(value, 0, last);
  if (value == topIndex_) return;
  topIndex_ = value;
  Invalidate();
}

void TCustomListBox::SetItemHeight(int value) {
  // Zero and negative heights are ignored.
  if (value <= 0 || value == itemHeight_) return;
  itemHeight_ = value;
  MeasureItems();
  Invalidate();
}

void TCustomListBox::SetStyle(TListBoxStyle value) {
  if (style_ == value) return;
  style_ = value;
  if (value == lbStandard) itemHeight_ = FontTextHeight(Font());
  MeasureItems();
  Invalidate();
}

void TCustomListBox::CreateWnd() {
  // Once a window exists, WM_MEASUREITEM can go to the parent with the list's handle, so heights
  // are measured again here.
  MeasureItems();
}

void TCustomListBox::MeasureItems() {
  heights_.clear();
  // Only lbOwnerDrawVariable keeps per-line heights. Other styles leave heights_ empty, and
  // HeightOf falls back to itemHeight_.
  if (style_ != lbOwnerDrawVariable) return;
  const int count = Count();
  heights_.resize(static_cast<std::size_t>(count), itemHeight_);
  for (int i = 0; i < count; ++i) {
    TMeasureItemStruct s;
    s.CtlType = ODT_LISTBOX;
    s.itemID = static_cast<unsigned>(i);
    s.itemWidth = static_cast<unsigned>(std::max(0, Width()));
    s.itemHeight = static_cast<unsigned>(itemHeight_);
    // The parent is asked through WM_MEASUREITEM when there are both a parent and a window.
    // Otherwise the list answers itself through CN_MEASUREITEM.
    if (Parent() != nullptr && HandleAllocated()) {
      s.hwndItem = Handle();
      Parent()->Perform(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&s));
    } else {
      Perform(CN_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&s));
    }
    // A line of height 0 could never be hit by ItemAtPos, so the minimum is 1.
    heights_[static_cast<std::size_t>(i)] = std::max(1, static_cast<int>(s.itemHeight));
  }
}

void TCustomListBox::MeasureItem(int index, int& height) {
  // Only OnMeasureItem decides, and height arrives preset to itemHeight_.
  OnMeasureItem(this, index, height);
}

int TCustomListBox::HeightOf(int index) const {
  if (style_ == lbOwnerDrawVariable && index >= 0 &&
      static_cast<std::size_t>(index) < heights_.size())
    return heights_[static_cast<std::size_t>(index)];
  return itemHeight_;
}

int TCustomListBox::ContentHeight() const {
  int total = 0;
  for (int i = 0; i < Count(); ++i)
    total += HeightOf(i);
  return total;
}

TRect TCustomListBox::ItemRect(int index) {
  int y = 0;
  // y is relative to topIndex_, so rows above the top get a negative y. With rows 10 high,
  // topIndex_ 2 and index 0, y is -20 and the rectangle spans -20..-10.
  if (index >= topIndex_)
    for (int i = topIndex_; i < index; ++i)
      y += HeightOf(i);
  else
    for (int i = index; i < topIndex_; ++i)
      y -= HeightOf(i);
  return Rect(0, y, ClientWidth(), y + HeightOf(index));
}

// Sums heights from topIndex_ down. Points left or right of the client area, or above it, give -1.
// A point below the last line gives -1 when existing is set and Count() otherwise.
int TCustomListBox::ItemAtPos(TPoint pos, bool existing) {
  TRect client = ClientRect();
  if (pos.X < 0 || pos.X >= client.Right || pos.Y < 0) return -1;
  int y = 0;
  for (int i = topIndex_; i < Count(); ++i) {
    y += HeightOf(i);
    if (pos.Y < y) return i;
  }
  return existing ? -1 : Count();
}

// Counts only rows that fit fully, and never fewer than 1 so paging always moves. With a client
// height of 50 and rows of 15, the rows end at 15, 30 and 45, giving 3.
int TCustomListBox::VisibleRows() {
  const int height = ClientHeight();
  int y = 0, rows = 0;
  for (int i = topIndex_; i < Count(); ++i) {
    y += HeightOf(i);
    if (y > height) break;
    ++rows;
  }
  return std::max(1, rows);
}

void TCustomListBox::ScrollTo(int top) {
  // The last page stays full: the top row goes no further than what fills the list.
  int lastTop = Count() - 1;
  int room = ClientHeight();
  while (lastTop > 0 && room - HeightOf(lastTop) >= HeightOf(lastTop - 1)) {
    room -= HeightOf(lastTop);
    --lastTop;
  }
  // An empty list gives a lastTop of -1, which becomes 0.
  SetTopIndex(std::clamp(top, 0, std::max(0, lastTop)));
  if (HandleAllocated()) InvalidateRect(Handle(), nullptr, false);
}

void TCustomListBox::Select(int index, bool notify) {
  // The same index does nothing, not even a notification. MultiChoose and KeyMove reset itemIndex_
  // to -1 when they need the move anyway.
  if (index == itemIndex_) return;
  itemIndex_ = index;
  // The selection is scrolled into view.
  if (index >= 0) {
    if (index < topIndex_) {
      ScrollTo(index);
    } else {
      // Moves down one row at a time until the item's bottom fits. The loop stops once the item is
      // the top, so an item taller than the client shows from its top.
      while (topIndex_ < index && ItemRect(index).Bottom > ClientHeight())
        ScrollTo(topIndex_ + 1);
    }
  }
  Invalidate();
  if (HandleAllocated()) InvalidateRect(Handle(), nullptr, false);
  if (notify) Notify(LBN_SELCHANGE);
}

void TCustomListBox::Notify(unsigned code) {
  // The parent gets WM_COMMAND with the code in the high word and the list's handle in lParam.
  // Without a parent or a window, the code comes back as CN_COMMAND, which Dispatch turns into
  // Click or DblClick.
  if (Parent() != nullptr && HandleAllocated())
    Parent()->Perform(WM_COMMAND, MakeWParam(0, static_cast<int>(code)),
                      reinterpret_cast<LPARAM>(Handle()));
  else
    Perform(CN_COMMAND, MakeWParam(0, static_cast<int>(code)), 0);
}

bool TCustomListBox::ScrollBarShown() {
  TRect r = Rect(0, 0, Width(), Height());
  TMessage calc{WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&r), 0};
  // The base handler is called directly because this list's own WM_NCCALCSIZE handling calls
  // ScrollBarShown. The bar shows when all rows together are taller than the base client area.
  TWinControl::DefaultHandler(calc);
  return ContentHeight() > r.Height();
}

TRect TCustomListBox::ScrollBarRect() {
  // In window coordinates, just inside the frame at the right.
  TRect r = Rect(0, 0, Width(), Height());
  TMessage calc{WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&r), 0};
  TWinControl::DefaultHandler(calc);
  // The bar has the system width SM_CXVSCROLL and sits at the right edge of the base client area.
  return Rect(r.Right - GetSystemMetrics(SM_CXVSCROLL), r.Top, r.Right, r.Bottom);
}

ui_scroll::ScrollState TCustomListBox::ScrollBarState() {
  // The bar works in rows: position topIndex_, page VisibleRows(), range Count().
  return {topIndex_, VisibleRows(), Count()};
}

void TCustomListBox::DrawScrollBar(HDC dc) {
  ui_scroll::DrawScrollBar(dc, ScrollBarRect(), true, ScrollBarState());
}

void TCustomListBox::ScrollBarClick(TPoint at) {
  const TRect thumb = ui_scroll::ThumbRect(ScrollBarRect(), true, ScrollBarState());
  if (!IsRectEmpty(thumb) && PtInRect(thumb, at)) {
    // The thumb is dragged as long as the button stays down.
    thumbGrab_ = at.Y - thumb.Top;
    SetCapture(Handle());
    return;
  }
  // Any other part of the bar becomes a WM_VSCROLL code through ui_scroll::ScrollBarHit.
  Perform(WM_VSCROLL, ui_scroll::ScrollBarHit(ScrollBarRect(), true, at, ScrollBarState()), 0);
}

void TCustomListBox::DragThumb(TPoint clientPoint, unsigned code) {
  TRect window;
  GetWindowRect(Handle(), window);
  // ScrollBarRect is in window coordinates, so the client point goes through screen coordinates
  // minus the window origin. Subtracting thumbGrab_ gives the thumb's top.
  const TPoint screen = ClientToScreen(clientPoint);
  const int position = ui_scroll::PositionAtThumb(
      ScrollBarRect(), true, screen.Y - window.Top - thumbGrab_, ScrollBarState());
  Perform(WM_VSCROLL, MakeWParam(static_cast<int>(code), position), 0);
}

bool TCustomListBox::KeyMove(std::uint16_t key) {
  const int count = Count();
  // Returns false for an empty list or a key that is not a navigation key. Without a caret, Up and
  // Down both land on 0.
  if (count == 0) return false;
  int target = itemIndex_;
  switch (key) {
  case VK_UP:
    target = std::max(0, itemIndex_ - 1);
    break;
  case VK_DOWN:
    target = std::min(count - 1, itemIndex_ + 1);
    break;
  case VK_PRIOR:
    // A page moves one row less than the visible rows, at least 1, so one row stays in view. With
    // 5 rows visible, it moves 4.
    target = std::max(0, itemIndex_ - std::max(1, VisibleRows() - 1));
    break;
  case VK_NEXT:
    target = std::min(count - 1, std::max(0, itemIndex_) + std::max(1, VisibleRows() - 1));
    break;
  case VK_HOME:
    target = 0;
    break;
  case VK_END:
    target = count - 1;
    break;
  default:
    return false;
  }
  if (multiSelect_) {
    if (target < 0) target = 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
    // In extended selection without Ctrl, Shift extends from the anchor and a plain key selects
    // the target alone.
    if (extendedSelect_ && !ctrl) {
      MultiChoose(target, shift, false, false);
    } else {
      // Plain multiple selection, and Ctrl in the extended one, move the caret alone.
      itemIndex_ = -1;
      Select(target, false);
    }
    return true;
  }
  // In single selection a key move notifies the parent.
  Select(target, true);
  return true;
}

void TCustomListBox::PaintWindow(HDC dc) {
  TRect client = ClientRect();
  int y = 0;
  // Each visible row goes through owner drawing, the same path an application draws through.
  for (int i = topIndex_; i < Count() && y < client.Bottom; ++i) {
    const int h = HeightOf(i);
    TDrawItemStruct s;
    s.CtlType = ODT_LISTBOX;
    s.itemID = static_cast<unsigned>(i);
    s.itemAction = ODA_DRAWENTIRE;
    if (IsSelectedRow(i)) s.itemState |= ODS_SELECTED;
    // The focus rectangle marks the caret row only while the list has the focus.
    if (i == itemIndex_ && Focused()) s.itemState |= ODS_FOCUS;
    if (!Enabled()) s.itemState |= ODS_DISABLED;
    s.hwndItem = Handle();
    s.hDC = dc;
    s.rcItem = Rect(0, y, client.Right, y + h);
    if (Parent() != nullptr)
      Parent()->Perform(WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&s));
    else
      Perform(CN_DRAWITEM, 0, reinterpret_cast<LPARAM>(&s));
    y += h;
  }
  // The strip below the last row is filled with the list's color.
  if (y < client.Bottom) FillRect(dc, Rect(0, y, client.Right, client.Bottom), Color());
}

void TCustomListBox::DrawItem(int index, TRect rect, TOwnerDrawState state) {
  // OnDrawItem replaces the default drawing completely. The default fills the row, then writes the
  // text 2 pixels in with a clear brush so the fill stays behind it.
  if (OnDrawItem.Assigned()) {
    OnDrawItem(this, index, rect, state);
    return;
  }
  canvas_->FillRect(rect);
  if (index >= 0 && index < Count()) {
    canvas_->Brush()->SetStyle(bsClear);
    canvas_->TextOut(rect.Left + 2, rect.Top, items_->Get(index));
  }
}

void TCustomListBox::Dispatch(TMessage& m) {
  switch (m.Msg) {
  case CN_DRAWITEM: {
    auto* s = reinterpret_cast<TDrawItemStruct*>(m.LParam);
    TOwnerDrawState state;
    if (s->itemState & ODS_SELECTED) state.Include(odSelected);
    if (s->itemState & ODS_FOCUS) state.Include(odFocused);
    if (s->itemState & ODS_DISABLED) state.Include(odDisabled);
    // The canvas borrows the caller's DC for this one item. Its font and colors are set before
    // DrawItem, and the handle is cleared afterwards so the canvas keeps no DC.
    canvas_->FreeHandle();
    canvas_->SetHandle(s->hDC);
    canvas_->Font()->Assign(Font());
    if (state.Contains(odSelected)) {
      canvas_->Brush()->SetColor(clHighlight);
      canvas_->Font()->SetColor(clHighlightText);
    } else {
      canvas_->Brush()->SetColor(Color());
    }
    canvas_->Brush()->SetStyle(bsSolid);
    // NoItem and indices past the end get only the background.
    if (s->itemID != NoItem && static_cast<int>(s->itemID) < Count())
      DrawItem(static_cast<int>(s->itemID), s->rcItem, state);
    else
      canvas_->FillRect(s->rcItem);
    if (state.Contains(odFocused)) DrawFocusRect(s->hDC, s->rcItem);
    canvas_->SetHandle(nullptr);
    m.Result = 1;
    return;
  }
  case CN_MEASUREITEM: {
    auto* s = reinterpret_cast<TMeasureItemStruct*>(m.LParam);
    int height = itemHeight_;
    // Other styles answer itemHeight_ without asking OnMeasureItem.
    if (style_ == lbOwnerDrawVariable) MeasureItem(static_cast<int>(s->itemID), height);
    s->itemHeight = static_cast<unsigned>(std::max(0, height));
    m.Result = 1;
    return;
  }
  case CN_COMMAND:
    // The notifications become Click and DblClick, and the base handler is not called.
    if (m.WParamHi() == LBN_SELCHANGE)
      Click();
    else if (m.WParamHi() == LBN_DBLCLK)
      DblClick();
    return;
  case CM_FONTCHANGED:
    // The height is read again before the base handler handles the font change.
    if (style_ == lbStandard) itemHeight_ = FontTextHeight(Font());
    TWinControl::Dispatch(m);
    return;
  case WM_SETFOCUS:
  case WM_KILLFOCUS:
    TWinControl::Dispatch(m);
    // The focus rectangle depends on Focused(), so the list is repainted.
    if (HandleAllocated()) InvalidateRect(Handle(), nullptr, false);
    return;
  default:
    TWinControl::Dispatch(m);
    return;
  }
}

void TCustomListBox::ScrollByCode(int code, int position) {
  switch (code) {
  case SB_LINEUP:
    ScrollTo(topIndex_ - 1);
    break;
  case SB_LINEDOWN:
    ScrollTo(topIndex_ + 1);
    break;
  case SB_PAGEUP:
    ScrollTo(topIndex_ - VisibleRows());
    break;
  case SB_PAGEDOWN:
    ScrollTo(topIndex_ + VisibleRows());
    break;
  case SB_TOP:
    ScrollTo(0);
    break;
  case SB_BOTTOM:
    // Count() is past every valid top, and ScrollTo clamps it to the last full page.
    ScrollTo(Count());
    break;
  case SB_THUMBTRACK:
  case SB_THUMBPOSITION:
    // Thumb positions are rows, the same as topIndex_.
    ScrollTo(position);
    break;
  default:
    break;
  }
}

bool TCustomListBox::ScrollBarMessage(TMessage& m) {
  switch (m.Msg) {
  case WM_NCCALCSIZE: {
    // Whether the bar shows is decided before the base handler changes the rectangle.
    const bool bar = ScrollBarShown();
    TWinControl::DefaultHandler(m);
    if (bar)
      if (auto* r = reinterpret_cast<TRect*>(m.LParam))
        r->Right = std::max(r->Left, r->Right - GetSystemMetrics(SM_CXVSCROLL));
    return true;
  }
  case WM_NCPAINT:
    TWinControl::DefaultHandler(m);
    if (HandleAllocated() && ScrollBarShown()) {
      HDC dc = GetWindowDC(Handle());
      DrawScrollBar(dc);
      ReleaseDC(Handle(), dc);
    }
    return true;
  case WM_NCHITTEST: {
    TWinControl::DefaultHandler(m);
    if (ScrollBarShown()) {
      TRect window;
      GetWindowRect(Handle(), window);
      // Screen coordinates from the message become window coordinates to compare with
      // ScrollBarRect.
      TPoint p{m.XPos() - window.Left, m.YPos() - window.Top};
      if (PtInRect(ScrollBarRect(), p)) m.Result = HTVSCROLL;
    }
    return true;
  }
  case WM_NCLBUTTONDOWN:
  case WM_NCLBUTTONDBLCLK:
    // Only presses on the HTVSCROLL area reported by WM_NCHITTEST above reach the bar.
    if (m.WParam == static_cast<WPARAM>(HTVSCROLL)) {
      TRect window;
      GetWindowRect(Handle(), window);
      ScrollBarClick(Point(m.XPos() - window.Left, m.YPos() - window.Top));
    }
    return true;
  case WM_VSCROLL:
    ScrollByCode(m.WParamLo(), m.WParamHi());
    if (HandleAllocated()) InvalidateRect(Handle(), nullptr, false);
    return true;
  default:
    return false;
  }
}

bool TCustomListBox::InputMessage(TMessage& m) {
  switch (m.Msg) {
  case WM_GETDLGCODE:
    // The list asks for arrows and characters, so Tab, Return and Escape stay with the dialog.
    m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
    return true;
  case WM_KEYDOWN:
    // In extended selection without Ctrl, Space does nothing, but it is still taken as handled.
    if (m.CharCode() == VK_SPACE && multiSelect_ && itemIndex_ >= 0) {
      // The space bar toggles the caret item (Ctrl+Space in the extended selection).
      if (!extendedSelect_ || GetKeyState(VK_CONTROL) < 0)
        MultiChoose(itemIndex_, false, true, true);
      return true;
    }
    // Other keys go to KeyMove. Its result is ignored, and the message counts as handled either
    // way.
    KeyMove(m.CharCode());
    return true;
  case WM_LBUTTONDOWN:
  case WM_LBUTTONDBLCLK: {
    if (CanFocus() && !Focused()) SetFocus();
    int index = ItemAtPos(Point(m.XPos(), m.YPos()), true);
    if (index >= 0 && multiSelect_) {
      // In extended selection, Shift extends, Ctrl without Shift toggles, and Ctrl keeps the other
      // selections. In plain multiple selection every click toggles.
      const bool shift = (m.WParam & MK_SHIFT) != 0, ctrl = (m.WParam & MK_CONTROL) != 0;
      if (extendedSelect_)
        MultiChoose(index, shift, ctrl && !shift, ctrl);
      else
        MultiChoose(index, false, true, true);
    } else if (index >= 0) {
      Select(index, true);
    }
    // Capture keeps mouse moves coming while the button is down, even outside the list.
    SetCapture(Handle());
    // The double click is reported after the selection has been made.
    if (m.Msg == WM_LBUTTONDBLCLK && index >= 0) Notify(LBN_DBLCLK);
    return true;
  }
  case WM_CAPTURECHANGED:
    // Losing the mouse ends a thumb drag where it stands.
    thumbGrab_ = -1;
    TWinControl::DefaultHandler(m);
    return true;
  case WM_MOUSEMOVE:
    // thumbGrab_ >= 0 means a thumb drag is running.
    if (thumbGrab_ >= 0) {
      DragThumb(Point(m.XPos(), m.YPos()), SB_THUMBTRACK);
      return true;
    }
    // Dragging with the button held moves the selection.
    if ((m.WParam & MK_LBUTTON) && GetCapture() == Handle()) {
      int index = ItemAtPos(Point(m.XPos(), m.YPos()), true);
      if (index >= 0 && multiSelect_) {
        // Only the extended selection sweeps a range; the plain one toggled on the press.
        if (extendedSelect_ && index != itemIndex_)
          MultiChoose(index, true, false, (m.WParam & MK_CONTROL) != 0);
      } else if (index >= 0) {
        Select(index, true);
      }
    }
    return true;
  case WM_LBUTTONUP:
    // Ending a drag sends the final position, then SB_ENDSCROLL.
    if (thumbGrab_ >= 0) {
      DragThumb(Point(m.XPos(), m.YPos()), SB_THUMBPOSITION);
      thumbGrab_ = -1;
      Perform(WM_VSCROLL, SB_ENDSCROLL, 0);
    }
    if (GetCapture() == Handle()) ReleaseCapture();
    return true;
  case WM_MOUSEWHEEL: {
    // The delta is signed and counts 120 per notch, and a positive delta scrolls up. A delta of
    // 240 moves the top up by twice ui_scroll::kWheelLines rows.
    const int delta = static_cast<std::int16_t>(m.WParamHi());
    ScrollTo(topIndex_ - delta * ui_scroll::kWheelLines / 120);
    m.Result = 1;
    return true;
  }
  default:
    return false;
  }
}

bool TCustomListBox::ListMessage(TMessage& m) {
  switch (m.Msg) {
  case LB_ADDSTRING:
    m.Result = items_->Add(reinterpret_cast<const char*>(m.LParam));
    return true;
  case LB_INSERTSTRING: {
    int at = static_cast<int>(m.WParam);
    // Any insert position out of range, including -1, appends.
    if (at < 0 || at > Count()) at = Count();
    items_->Insert(at, reinterpret_cast<const char*>(m.LParam));
    m.Result = at;
    return true;
  }
  case LB_DELETESTRING:
    if (static_cast<int>(m.WParam) >= Count()) {
      m.Result = -1;
      return true;
    }
    items_->Delete(static_cast<int>(m.WParam));
    // The result is the number of lines left.
    m.Result = Count();
    return true;
  case LB_RESETCONTENT:
    items_->Clear();
    return true;
  case LB_SETCURSEL:
    // Going through intptr_t keeps a WPARAM of -1 as -1, which clears the selection.
    SetItemIndex(static_cast<int>(static_cast<std::intptr_t>(m.WParam)));
    m.Result = itemIndex_;
    return true;
  case LB_GETCURSEL:
    m.Result = itemIndex_;
    return true;
  case LB_GETCOUNT:
    m.Result = Count();
    return true;
  case LB_GETTEXTLEN:
  case LB_GETTEXT: {
    int index = static_cast<int>(m.WParam);
    if (index < 0 || index >= Count()) {
      m.Result = -1;
      return true;
    }
    AnsiString text = items_->Get(index);
    // LB_GETTEXT copies the terminator too, so the caller's buffer needs size+1 bytes. Both
    // messages return the length without it.
    if (m.Msg == LB_GETTEXT && m.LParam != 0)
      std::memcpy(reinterpret_cast<char*>(m.LParam), text.c_str(), text.size() + 1);
    m.Result = static_cast<LRESULT>(text.size());
    return true;
  }
  case LB_GETTOPINDEX:
    m.Result = topIndex_;
    return true;
  case LB_SETTOPINDEX:
    ScrollTo(static_cast<int>(m.WParam));
    return true;
  case LB_GETITEMHEIGHT:
    m.Result = HeightOf(static_cast<int>(m.WParam));
    return true;
  case LB_SETITEMHEIGHT: {
    int height = m.LParamLo();
    int index = static_cast<int>(m.WParam);
    // The variable style sets one row, at least 1 high. Every other case sets the common height
    // through SetItemHeight, which ignores heights of 0 or less.
    if (style_ == lbOwnerDrawVariable && index >= 0 && index < Count()) {
      heights_[static_cast<std::size_t>(index)] = std::max(1, height);
      Invalidate();
    } else {
      SetItemHeight(height);
    }
    return true;
  }
  case LB_GETITEMRECT: {
    int index = static_cast<int>(m.WParam);
    if (index < 0 || index >= Count()) {
      m.Result = -1;
      return true;
    }
    if (m.LParam != 0) *reinterpret_cast<TRect*>(m.LParam) = ItemRect(index);
    m.Result = 1;
    return true;
  }
  case LB_ITEMFROMPOINT: {
    // The low word of the result is the index and the high word is 1 when the point is outside the
    // items. With 3 items, a point below them gives 3, which is clamped to 2 with high word 1. A
    // point beside the list gives -1, which becomes 0.
    int index = ItemAtPos(Point(m.LParamLo(), static_cast<std::int16_t>(m.LParamHi())), false);
    const bool outside = index < 0 || index >= Count();
    if (outside) index = std::max(0, std::min(index, Count() - 1));
    m.Result = MakeLParam(index, outside ? 1 : 0);
    return true;
  }
  default:
    return false;
  }
}

void TCustomListBox::DefaultHandler(TMessage& m) {
  // The groups are tried in order: scroll bar, input, list messages. The first that claims the
  // message ends the search.
  if (!ScrollBarMessage(m) && !InputMessage(m) && !ListMessage(m)) TWinControl::DefaultHandler(m);
}

RP_IMPLEMENT_CLASS(TListBox, TCustomListBox) {
  ui_published::Look(c);
  ui_published::MouseEvents(c);
  ui_published::FocusAndKeys(c);
  c.Property("Items", &TListBox::Items, &TListBox::SetItems);
  // Style takes its value names from kListBoxStyleNames.
  c.Property("Style", &TListBox::Style, &TListBox::SetStyle, kListBoxStyleNames);
  c.Property("ItemIndex", &TListBox::ItemIndex, &TListBox::SetItemIndex);
  c.Property("MultiSelect", &TListBox::MultiSelect, &TListBox::SetMultiSelect);
  c.Property("ExtendedSelect", &TListBox::ExtendedSelect, &TListBox::SetExtendedSelect);
  c.Property("ItemHeight", &TListBox::ItemHeight, &TListBox::SetItemHeight);
  c.Property("TopIndex", &TListBox::TopIndex, &TListBox::SetTopIndex);
}

TListBox::TListBox(TComponent* owner) : TCustomListBox(owner) {}
