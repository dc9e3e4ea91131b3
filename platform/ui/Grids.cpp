// The grids: geometry, scrolling, the current cell and selection, keys and mouse, and painting
// bounded by the clip.
#include "platform/ui/Grids.h"

#include "platform/rtl/CodePages.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/Published.h"

#include <algorithm>

namespace {

// Lines the wheel scrolls per notch, as the platform's default.
constexpr int WheelLines = 3;
// How near a line the mouse must be to size a column or row.
constexpr int SizingMargin = 2;
// Smallest width or height SetDefaultSize and SetSize accept; larger negative values are raised to
// it, so a column or row may be set to zero size.
constexpr int MinimumCellSize = 0;

// Does any part of rect (client coordinates) lie inside what this paint may change?
bool Shows(HDC dc, const TRect& rect) {
  // A context with no effective clip may change the whole client area, so every rectangle counts
  // as shown.
  const auto clip = dc->EffectiveClip();
  if (!clip) return true;
  // The rectangle is in client coordinates, while the clip is in device coordinates, so the
  // context's logical offset moves it into the clip's space before they are compared.
  const QRect device(QPoint(rect.Left, rect.Top) + dc->LogicalOffset(),
                     QSize(rect.Width(), rect.Height()));
  return clip->intersects(device);
}

// The shared guard for any column or row index outside the table; marked noreturn so callers can
// use it as a plain check with no code after it.
[[noreturn]] void IndexError() {
  throw EInvalidGridOperation(Utf8ToAnsi("Gitterindex außerhalb des Bereichs"));
}

// Both ranges are half-open, so ranges that only touch do not overlap: a cell at 10..20 against a
// clip at 20..30 gives 10 < 30 but not 20 > 20.
bool Overlaps(int start, int end, int clipStart, int clipEnd) {
  return start < clipEnd && end > clipStart;
}

// Moves one item to another place; those in between shift by one towards where it came from.
template <class T> void MoveElement(std::vector<T>& items, int from, int to) {
  // Both indexes must lie inside items. For {a,b,c,d}, moving from 1 to 3 rotates b to the end of
  // b..d, giving {a,c,d,b}; moving from 3 to 1 gives {a,d,b,c}.
  const auto f = items.begin() + from, t = items.begin() + to;
  if (from < to)
    std::rotate(f, f + 1, t + 1);
  else
    std::rotate(t, f, f + 1);
}

// Where a position ends up when the item at from moves to to.
int MovedPosition(int position, int from, int to) {
  // This mirrors MoveElement for one index. With from 1 and to 3, position 2 becomes 1, 3 becomes
  // 2 and 0 stays. With from 3 and to 1, position 1 becomes 2.
  if (position == from) return to;
  if (position < std::min(from, to) || position > std::max(from, to)) return position;
  return from > to ? position + 1 : position - 1;
}

// The corners may come in any order; the result puts the smaller column and row first, as Left,
// Top, Right, Bottom.
TGridRect Normalised(TGridCoord a, TGridCoord b) {
  return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

} // namespace

// Text is inset two pixels from the left and top edges. For a 64-pixel cell and text 20 wide,
// centring starts at 0 + (64 - 20) / 2 = 22, and right alignment starts at 64 - 2 - 20 = 42. Left
// alignment and empty text skip the measuring.
void DrawGridCellText(TCanvas* canvas, const TRect& rect, const AnsiString& text,
                      TAlignment alignment) {
  int x = rect.Left + 2;
  if (alignment != taLeftJustify && !text.empty()) {
    const int width = canvas->TextWidth(text);
    x = alignment == taRightJustify ? rect.Right - 2 - width
                                    : rect.Left + (rect.Width() - width) / 2;
  }
  // TextRect keeps the text inside rect, so long text is cut at the cell's edge.
  canvas->TextRect(rect, x, rect.Top + 2, text);
}

// ---------------------------------------------------------------------------------------------
// One direction of a grid

namespace grid_detail {

// An index outside the table gives the default size instead of failing, so callers may ask about
// items that are not there.
int Axis::Size(int index) const {
  if (index < 0 || index >= Count()) return Default;
  return Sizes[static_cast<std::size_t>(index)];
}

// Sums the pixels of the fixed band that never scrolls.
int Axis::FixedExtent() const {
  int extent = 0;
  for (int i = 0; i < Fixed; ++i)
    extent += Extent(i);
  return extent;
}

int Axis::TotalExtent() const {
  int extent = 0;
  for (int i = 0; i < Count(); ++i)
    extent += Extent(i);
  return extent;
}

// Counts the items from first that fit whole into room. With extents of 25 and room 60 it gives 2.
// The result is at least 1, even when the first item is larger than room or room is negative.
int Axis::WholeFrom(int first, int room) const {
  int count = 0;
  for (int i = first; i < Count() && room - Extent(i) >= 0; ++i) {
    room -= Extent(i);
    ++count;
  }
  return std::max(1, count);
}

// Walks back from index while each earlier item still fits, so index ends up as the last item
// fully shown. With extents of 25, room 60 and index 9: 35 is left after item 9, then 10 after
// item 8, and item 7 does not fit, so 8 is returned. The walk stops at the first scrolling item.
int Axis::FirstToShow(int index, int room) const {
  int first = index;
  room -= Extent(index);
  while (first > Fixed && room - Extent(first - 1) >= 0) {
    room -= Extent(first - 1);
    --first;
  }
  return std::max(Fixed, first);
}

// Lays out the fixed items first, then the scrolling items from max(first, Fixed). It stops once
// the running position reaches limit, so the last item laid may reach past limit and be partly
// shown. End is the pixel just after the last item laid.
Axis::Layout Axis::Lay(int first, int limit) const {
  Layout layout;
  int at = 0;
  auto add = [&](int i) {
    layout.Index.push_back(i);
    layout.Start.push_back(at);
    at += Extent(i);
  };
  for (int i = 0; i < Fixed && at < limit; ++i)
    add(i);
  for (int i = std::max(first, Fixed); i < Count() && at < limit; ++i)
    add(i);
  layout.End = at;
  return layout;
}

int Axis::StartOf(int index, int first, int limit) const {
  // -1 covers an index out of range and a scrolling item scrolled off before first. Fixed items
  // always have a position.
  if (index < 0 || index >= Count() || (index >= Fixed && index < first)) return -1;
  int at = 0;
  // Only fixed items before index count; for a fixed index the second loop adds nothing, because
  // first is never below Fixed there.
  for (int i = 0; i < std::min(index, Fixed); ++i)
    at += Extent(i);
  for (int i = first; i < index && at < limit; ++i)
    at += Extent(i);
  // An item that starts at or beyond limit is not on screen, so it gives -1 like a scrolled-off
  // one.
  return at < limit ? at : -1;
}

int Axis::At(int pixel, int first) const {
  // The layout only needs to reach the pixel. A pixel past the last item, or past the client,
  // gives -1.
  const Layout layout = Lay(first, pixel + 1);
  for (std::size_t i = 0; i < layout.Index.size(); ++i)
    if (pixel >= layout.Start[i] && pixel < layout.Start[i] + Extent(layout.Index[i]))
      return layout.Index[i];
  return -1;
}

int Axis::EdgeAt(int pixel, int first, int limit, int margin) const {
  const Layout layout = Lay(first, limit);
  for (std::size_t i = 0; i < layout.Index.size(); ++i) {
    const int edge = layout.Start[i] + Size(layout.Index[i]);
    if (pixel >= edge - margin && pixel <= edge + Line + margin) return layout.Index[i];
  }
  return -1;
}

} // namespace grid_detail

// ---------------------------------------------------------------------------------------------
// TCustomGrid

RP_IMPLEMENT_CLASS(TCustomGrid, TCustomControl) {}

// A new grid has 5 columns of 64 pixels and 5 rows of 24 pixels.
TCustomGrid::TCustomGrid(TComponent* owner) : TCustomControl(owner) {
  SetControlStyle({csCaptureMouse, csOpaque, csDoubleClicks});
  cols_.Default = 64;
  rows_.Default = 24;
  cols_.Sizes.assign(5, cols_.Default);
  rows_.Sizes.assign(5, rows_.Default);
  SetBounds(0, 0, 320, 120);
  SetTabStop(true);
  SetParentColor(false);
  SetColor(clWindow);
  SetBorderStyle(bsSingle);
}

TCustomGrid::~TCustomGrid() = default;

// --- size of the table

void TCustomGrid::SetColCount(int value) {
  // The old count is read before Resize changes it, so SizeChanged gets the old column count and
  // the current row count.
  const int old = ColCount();
  if (Resize(cols_, value)) SizeChanged(old, RowCount());
}
void TCustomGrid::SetRowCount(int value) {
  const int old = RowCount();
  if (Resize(rows_, value)) SizeChanged(ColCount(), old);
}

// A count below 1 becomes 1. It returns false when the count does not change, so the caller skips
// SizeChanged.
bool TCustomGrid::Resize(grid_detail::Axis& axis, int count) {
  count = std::max(1, count);
  if (count == axis.Count()) return false;
  // At least one item scrolls.
  axis.Fixed = std::min(axis.Fixed, count - 1);
  // New items take the axis default size; when shrinking, the trailing sizes are dropped.
  axis.Sizes.resize(static_cast<std::size_t>(count), axis.Default);
  ClampCurrent();
  InvalidateGrid();
  return true;
}
void TCustomGrid::SetFixedCols(int value) {
  SetFixed(cols_, value, "Ungültige Anzahl fester Spalten");
}
void TCustomGrid::SetFixedRows(int value) {
  SetFixed(rows_, value, "Ungültige Anzahl fester Zeilen");
}

// The value must leave at least one scrolling item, or it throws with the given message.
// ClampCurrent then pushes the current cell, anchor and top-left out of the new fixed band.
void TCustomGrid::SetFixed(grid_detail::Axis& axis, int value, const char* error) {
  if (value < 0 || value >= axis.Count()) throw EInvalidGridOperation(Utf8ToAnsi(error));
  axis.Fixed = value;
  ClampCurrent();
  InvalidateGrid();
}
// Keeps the current cell, the anchor and the top-left cell inside the scrolling part.
void TCustomGrid::ClampCurrent() {
  for (TGridCoord* c : {&current_, &anchor_, &topLeft_}) {
    c->X = std::clamp(c->X, cols_.Fixed, ColCount() - 1);
    c->Y = std::clamp(c->Y, rows_.Fixed, RowCount() - 1);
  }
  // Without a window there is no client size yet, so the top-left is only kept inside the table.
  if (!HandleAllocated()) return;
  // MaxFirst is the largest first item that still fills the client with the last item at its end.
  topLeft_.X = std::min(topLeft_.X, MaxFirst(cols_, ClientWidth()));
  topLeft_.Y = std::min(topLeft_.Y, MaxFirst(rows_, ClientHeight()));
}
// --- sizes

void TCustomGrid::SetDefaultColWidth(int value) {
  SetDefaultSize(cols_, value);
}
void TCustomGrid::SetDefaultRowHeight(int value) {
  SetDefaultSize(rows_, value);
}

// Every existing size is reset to the new default, so widths or heights set one at a time are
// lost.
void TCustomGrid::SetDefaultSize(grid_detail::Axis& axis, int value) {
  axis.Default = std::max(MinimumCellSize, value);
  std::fill(axis.Sizes.begin(), axis.Sizes.end(), axis.Default);
  InvalidateGrid();
}
void TCustomGrid::SetColWidths(int index, int value) {
  // Only column widths report ColWidthChanged; a row height change just repaints.
  if (SetSize(cols_, index, value)) ColWidthChanged(index);
}
void TCustomGrid::SetRowHeights(int index, int value) {
  SetSize(rows_, index, value);
}

// Throws for a bad index and returns whether the size actually changed.
bool TCustomGrid::SetSize(grid_detail::Axis& axis, int index, int value) {
  if (index < 0 || index >= axis.Count()) IndexError();
  value = std::max(MinimumCellSize, value);
  int& size = axis.Sizes[static_cast<std::size_t>(index)];
  if (size == value) return false;
  size = value;
  InvalidateGrid();
  return true;
}
void TCustomGrid::SetGridLineWidth(int value) {
  value = std::max(0, value);
  // Both axes share one line width, so checking the column axis is enough.
  if (value == cols_.Line) return;
  // A cell keeps the room of its line even where an option hides the line: the grid does not
  // jump when lines are switched.
  cols_.Line = rows_.Line = value;
  InvalidateGrid();
}
// --- look

void TCustomGrid::SetOptions(TGridOptions value) {
  if (value == options_) return;
  options_ = value;
  // In row select the anchor joins the current cell, so the selection is just the current row.
  if (options_.Contains(goRowSelect)) anchor_ = current_;
  InvalidateGrid();
}

void TCustomGrid::SetFixedColor(TColor value) {
  if (value == fixedColor_) return;
  fixedColor_ = value;
  InvalidateGrid();
}

void TCustomGrid::SetScrollBars(TScrollStyle value) {
  if (value == scrollBars_) return;
  // Bars change the client area, so they are worked out again before the repaint.
  scrollBars_ = value;
  UpdateBars();
  InvalidateGrid();
}

void TCustomGrid::SetDefaultDrawing(bool value) {
  if (value == defaultDrawing_) return;
  defaultDrawing_ = value;
  InvalidateGrid();
}

// --- geometry

TRect TCustomGrid::CellRect(int ACol, int ARow) {
  // Gives the empty rectangle for a cell that is scrolled off or lies beyond the client area. The
  // size comes from the cell's width and height, without its lines.
  const TRect client = ClientRect();
  const int x = cols_.StartOf(ACol, topLeft_.X, client.Right);
  const int y = rows_.StartOf(ARow, topLeft_.Y, client.Bottom);
  if (x < 0 || y < 0) return {};
  return Rect(x, y, x + ColWidths(ACol), y + RowHeights(ARow));
}
TGridCoord TCustomGrid::MouseCoord(int x, int y) {
  const TRect client = ClientRect();
  // Both coordinates are -1 or neither is; a point outside the client, or past the last column or
  // row, gives -1.
  if (x < 0 || y < 0 || x >= client.Right || y >= client.Bottom) return {-1, -1};
  const TGridCoord cell{cols_.At(x, topLeft_.X), rows_.At(y, topLeft_.Y)};
  if (cell.X < 0 || cell.Y < 0) return {-1, -1};
  return cell;
}
void TCustomGrid::MouseToCell(int x, int y, int& ACol, int& ARow) {
  const TGridCoord cell = MouseCoord(x, y);
  ACol = cell.X;
  ARow = cell.Y;
}

void TCustomGrid::InvalidateCell(int ACol, int ARow) {
  if (!HandleAllocated()) return;
  TRect r = CellRect(ACol, ARow);
  // CellRect gives the empty rectangle for a cell not on screen.
  if (r.Width() <= 0 && r.Height() <= 0) return;
  // The cell's own lines (right and bottom) go with it.
  r.Right += cols_.Line;
  r.Bottom += cols_.Line;
  InvalidateRect(Handle(), &r, false);
}

void TCustomGrid::InvalidateRow(int ARow) {
  if (!HandleAllocated()) return;
  // The column is only used to get the row's vertical position: column 0 if there are fixed
  // columns, otherwise the first shown. The rectangle is then widened to the whole client width.
  TRect r = CellRect(cols_.Fixed > 0 ? 0 : topLeft_.X, ARow);
  if (r.Height() <= 0) return;
  r.Left = 0;
  r.Right = ClientWidth();
  r.Bottom += cols_.Line;
  InvalidateRect(Handle(), &r, false);
}

void TCustomGrid::InvalidateCol(int ACol) {
  if (!HandleAllocated()) return;
  // The row is only used to get the column's horizontal position, in the same way as
  // InvalidateRow.
  TRect r = CellRect(ACol, rows_.Fixed > 0 ? 0 : topLeft_.Y);
  if (r.Width() <= 0) return;
  r.Top = 0;
  r.Bottom = ClientHeight();
  r.Right += cols_.Line;
  InvalidateRect(Handle(), &r, false);
}

void TCustomGrid::InvalidateGrid() {
  // Count or size changes may decide whether a bar is needed, so the bars are worked out before
  // the whole window is repainted.
  UpdateBars();
  if (HandleAllocated()) InvalidateRect(Handle(), nullptr, false);
}

void TCustomGrid::CreateWnd() {
  TCustomControl::CreateWnd();
  // The bars depend on the window's frame, which exists only once the handle does.
  UpdateBars();
}

// --- the current cell and the selection

TGridRect TCustomGrid::Selection() const {
  // In row select the selection covers every scrolling column, between the rows of the anchor and
  // the current cell.
  if (options_.Contains(goRowSelect))
    return {cols_.Fixed, std::min(anchor_.Y, current_.Y), ColCount() - 1,
            std::max(anchor_.Y, current_.Y)};
  return Normalised(anchor_, current_);
}

// Left and Top become the anchor and Right and Bottom the current cell, each clamped into the
// scrolling part; OnSelectCell is not asked. The old and new selections are both repainted.
void TCustomGrid::SetSelection(const TGridRect& value) {
  const TGridRect old = Selection();
  anchor_ = {std::clamp(value.Left, cols_.Fixed, ColCount() - 1),
             std::clamp(value.Top, rows_.Fixed, RowCount() - 1)};
  current_ = {std::clamp(value.Right, cols_.Fixed, ColCount() - 1),
              std::clamp(value.Bottom, rows_.Fixed, RowCount() - 1)};
  InvalidateSelection(old);
  InvalidateSelection(Selection());
}

bool TCustomGrid::InSelection(int ACol, int ARow) const {
  const TGridRect s = Selection();
  return ACol >= s.Left && ACol <= s.Right && ARow >= s.Top && ARow <= s.Bottom;
}

void TCustomGrid::InvalidateSelection(const TGridRect& s) {
  if (!HandleAllocated()) return;
  if (options_.Contains(goRowSelect)) {
    // Starts at the top shown scrolling row and stops at the first row that is not on screen.
    for (int row = std::max(s.Top, topLeft_.Y); row <= s.Bottom; ++row) {
      if (CellRect(cols_.Fixed, row).Height() <= 0) break;
      InvalidateRow(row);
    }
    return;
  }
  // A single cell is the common case, so it gets the cheaper path.
  if (s.Left == s.Right && s.Top == s.Bottom) {
    InvalidateCell(s.Left, s.Top);
    return;
  }
  // A block: the visible part of it in one rectangle.
  const TRect client = ClientRect();
  const grid_detail::Axis::Layout columns = cols_.Lay(topLeft_.X, client.Right);
  const grid_detail::Axis::Layout rows = rows_.Lay(topLeft_.Y, client.Bottom);
  // The box starts inside out, so the min and max below can grow it; if no column or row of the
  // block is shown, it stays empty and nothing is repainted.
  TRect box{client.Right, client.Bottom, 0, 0};
  for (std::size_t i = 0; i < columns.Index.size(); ++i) {
    const int c = columns.Index[i];
    if (c < s.Left || c > s.Right) continue;
    box.Left = std::min(box.Left, columns.Start[i]);
    box.Right = std::max(box.Right, columns.Start[i] + cols_.Extent(c));
  }
  for (std::size_t i = 0; i < rows.Index.size(); ++i) {
    const int r = rows.Index[i];
    if (r < s.Top || r > s.Bottom) continue;
    box.Top = std::min(box.Top, rows.Start[i]);
    box.Bottom = std::max(box.Bottom, rows.Start[i] + rows_.Extent(r));
  }
  if (box.Left < box.Right && box.Top < box.Bottom) InvalidateRect(Handle(), &box, false);
}

// --- moving columns and rows

bool TCustomGrid::MoveItem(grid_detail::Axis& axis, int TGridCoord::*coord, int from, int to) {
  // The member pointer picks X or Y, so one body serves both columns and rows. Any open editor is
  // closed, keeping its text, before the sizes are reordered; the top-left is not moved.
  if (from < 0 || from >= axis.Count() || to < 0 || to >= axis.Count()) IndexError();
  if (from == to) return false;
  HideEditor(true);
  MoveElement(axis.Sizes, from, to);
  // The current cell and the anchor follow the items they were on.
  current_.*coord = MovedPosition(current_.*coord, from, to);
  anchor_.*coord = MovedPosition(anchor_.*coord, from, to);
  ClampCurrent();
  return true;
}

void TCustomGrid::MoveColumn(int FromIndex, int ToIndex) {
  // ColumnMoved runs after the sizes have moved, so a subclass can reorder its own data to match.
  if (!MoveItem(cols_, &TGridCoord::X, FromIndex, ToIndex)) return;
  ColumnMoved(FromIndex, ToIndex);
  InvalidateGrid();
}

void TCustomGrid::MoveRow(int FromIndex, int ToIndex) {
  if (!MoveItem(rows_, &TGridCoord::Y, FromIndex, ToIndex)) return;
  RowMoved(FromIndex, ToIndex);
  InvalidateGrid();
}

// Gives a band two pixels wide around the insertion point. The result is empty when no column or
// row is being moved, or when the target is not on screen.
TRect TCustomGrid::MoveLineRect() {
  const bool columns = drag_ == Drag::ColMove;
  if (!columns && drag_ != Drag::RowMove) return {};
  const grid_detail::Axis& axis = columns ? cols_ : rows_;
  const int first = columns ? topLeft_.X : topLeft_.Y;
  const int start = axis.StartOf(movePos_, first, columns ? ClientWidth() : ClientHeight());
  if (start < 0) return {};
  // The line stands before the cell it lands on when it moves back, after it when it moves on.
  const int at = movePos_ > dragIndex_ ? start + axis.Extent(movePos_) : start;
  return columns ? Rect(std::max(0, at - 1), 0, at + 1, ClientHeight())
                 : Rect(0, std::max(0, at - 1), ClientWidth(), at + 1);
}

void TCustomGrid::InvalidateMoveLine() {
  const TRect line = MoveLineRect();
  if (HandleAllocated() && line.Width() > 0 && line.Height() > 0)
    InvalidateRect(Handle(), &line, false);
}

void TCustomGrid::TrackMove(int x, int y) {
  const bool columns = drag_ == Drag::ColMove;
  const grid_detail::Axis& axis = columns ? cols_ : rows_;
  const int along = columns ? x : y;
  const int room = columns ? ClientWidth() : ClientHeight();
  // Beyond either end of the scrolling part the grid scrolls on, a step per move.
  const int first = columns ? topLeft_.X : topLeft_.Y;
  // The line is erased at its old place before scrolling, because scrolling changes its pixel
  // position.
  if (along < axis.FixedExtent() || along >= room) {
    InvalidateMoveLine();
    const int step = along < axis.FixedExtent() ? -1 : 1;
    if (columns)
      SetLeftCol(first + step);
    else
      SetTopRow(first + step);
  }
  const int shownFirst = columns ? topLeft_.X : topLeft_.Y;
  // Over the fixed band the target is the first shown scrolling item; a point past the client end
  // is read at its last pixel.
  int target =
      along < axis.FixedExtent() ? shownFirst : axis.At(std::min(along, room - 1), shownFirst);
  // -1 means the point lies past the last item, so the last item is the target.
  if (target < 0) target = axis.Count() - 1;
  target = std::clamp(target, axis.Fixed, axis.Count() - 1);
  if (target == movePos_) return;
  InvalidateMoveLine();
  movePos_ = target;
  InvalidateMoveLine();
}

bool TCustomGrid::SelectCell(int ACol, int ARow) {
  bool canSelect = true;
  // The handler can refuse the cell by clearing canSelect.
  OnSelectCell(this, ACol, ARow, canSelect);
  return canSelect;
}

bool TCustomGrid::MoveCurrent(int ACol, int ARow, bool extend, bool show) {
  // The target is first clamped into the scrolling part.
  ACol = std::clamp(ACol, cols_.Fixed, ColCount() - 1);
  ARow = std::clamp(ARow, rows_.Fixed, RowCount() - 1);
  // If the cell does not change and there is no range to collapse, the grid only scrolls: no
  // OnSelectCell and no Click.
  if (ACol == current_.X && ARow == current_.Y && (extend || anchor_ == current_)) {
    if (show) ScrollIntoView(ACol, ARow);
    return true;
  }
  // A refused cell leaves the current cell and selection as they were and returns false.
  if (!SelectCell(ACol, ARow)) return false;
  FocusCell(ACol, ARow, extend);
  if (show) ScrollIntoView(ACol, ARow);
  Click();
  return true;
}

void TCustomGrid::FocusCell(int ACol, int ARow, bool extend) {
  HideEditor(true);
  const TGridRect old = Selection();
  const TGridCoord oldCurrent = current_;
  current_ = {ACol, ARow};
  // The anchor follows the current cell unless the move extends and goRangeSelect is set.
  if (!extend || !options_.Contains(goRangeSelect)) anchor_ = current_;
  // Only what changed is painted again: the old and the new selection (one cell each, usually).
  InvalidateSelection(old);
  if (!(oldCurrent == current_)) InvalidateCell(oldCurrent.X, oldCurrent.Y);
  InvalidateSelection(Selection());
  // CurrentCellMoved runs only when the cell really changed, not when only the range collapsed.
  if (!(oldCurrent == current_)) CurrentCellMoved();
}

void TCustomGrid::SetCol(int value) {
  // The same column does nothing; otherwise the move collapses any range and scrolls the cell into
  // view.
  if (value == current_.X) return;
  MoveCurrent(value, current_.Y, false, true);
}

void TCustomGrid::SetRow(int value) {
  if (value == current_.Y) return;
  MoveCurrent(current_.X, value, false, true);
}

// --- scrolling

int TCustomGrid::MaxFirst(const grid_detail::Axis& axis, int clientSize) const {
  // With 10 rows of extent 25, one fixed row and a client 120 high, room is 95; FirstToShow(9, 95)
  // keeps rows 9, 8 and 7, so the top row can go no further than 7.
  return axis.FirstToShow(axis.Count() - 1, clientSize - axis.FixedExtent());
}
int TCustomGrid::VisibleRowCount() {
  // Counts whole rows from the top row; never less than 1.
  return rows_.WholeFrom(topLeft_.Y, ClientHeight() - rows_.FixedExtent());
}
int TCustomGrid::VisibleColCount() {
  return cols_.WholeFrom(topLeft_.X, ClientWidth() - cols_.FixedExtent());
}
void TCustomGrid::SetTopRow(int value) {
  SetTopLeft(topLeft_.X, value);
}

void TCustomGrid::SetLeftCol(int value) {
  SetTopLeft(value, topLeft_.Y);
}

void TCustomGrid::SetTopLeft(int left, int top) {
  // The upper bound is at least Fixed, so a client too small for the last item still gives a valid
  // range.
  left = std::clamp(left, cols_.Fixed, std::max(cols_.Fixed, MaxFirst(cols_, ClientWidth())));
  top = std::clamp(top, rows_.Fixed, std::max(rows_.Fixed, MaxFirst(rows_, ClientHeight())));
  if (left == topLeft_.X && top == topLeft_.Y) return;
  // The editor sits over a cell's old position, so it is closed, keeping its text, before anything
  // moves.
  HideEditor(true);
  topLeft_ = {left, top};
  // Everything scrolls: the cells and the thumbs.
  if (HandleAllocated()) InvalidateRect(Handle(), nullptr, false);
  // TopLeftChanged, and so OnTopLeftChanged, runs only when the top-left really changed.
  TopLeftChanged();
}

void TCustomGrid::TopLeftChanged() {
  OnTopLeftChanged(this);
}

void TCustomGrid::ScrollIntoView(int ACol, int ARow) {
  // Before the first shown: it becomes the first; after the last: the last.
  auto firstFor = [](const grid_detail::Axis& axis, int index, int first, int clientSize) {
    // Fixed items are shown whatever the scroll, so they never scroll the grid.
    if (index < axis.Fixed) return first;
    if (index < first) return index;
    // The max means the grid scrolls forward only when the cell lies past the last shown item.
    return std::max(first, axis.FirstToShow(index, clientSize - axis.FixedExtent()));
  };
  // In row select a cell's column never scrolls the grid sideways.
  const int left = options_.Contains(goRowSelect)
                       ? topLeft_.X
                       : firstFor(cols_, ACol, topLeft_.X, ClientWidth());
  SetTopLeft(left, firstFor(rows_, ARow, topLeft_.Y, ClientHeight()));
}
// --- scroll bars

TRect TCustomGrid::FrameInner() {
  // The rectangle is in window coordinates.
  TRect r = Rect(0, 0, Width(), Height());
  TMessage calc{WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&r), 0};
  // This calls the base handler directly, past the grid's own WM_NCCALCSIZE, which takes the bars
  // off; the result is the area inside the border, with the bars still in it.
  TWinControl::DefaultHandler(calc);
  return r;
}

bool TCustomGrid::VertBarShown() {
  if (scrollBars_ != ssVertical && scrollBars_ != ssBoth) return false;
  const TRect inner = FrameInner();
  const int rows = rows_.TotalExtent();
  // The bar is needed when the rows are taller than the room inside the border.
  if (rows > inner.Height()) return true;
  // A horizontal bar takes room from the rows.
  return scrollBars_ == ssBoth && cols_.TotalExtent() > inner.Width() &&
         rows > inner.Height() - GetSystemMetrics(SM_CYHSCROLL);
}
bool TCustomGrid::HorzBarShown() {
  if (scrollBars_ != ssHorizontal && scrollBars_ != ssBoth) return false;
  const TRect inner = FrameInner();
  // Reuses VertBarShown, because a vertical bar takes width from the columns.
  const int width = inner.Width() - (VertBarShown() ? GetSystemMetrics(SM_CXVSCROLL) : 0);
  return cols_.TotalExtent() > width;
}
TRect TCustomGrid::VertBarRect() {
  const TRect inner = FrameInner();
  // Window coordinates. The bar is shortened by a horizontal bar's height so the corner stays
  // free; it relies on the flags from the last UpdateBars.
  const int bottom = inner.Bottom - (barsShown_[0] ? GetSystemMetrics(SM_CYHSCROLL) : 0);
  return Rect(inner.Right - GetSystemMetrics(SM_CXVSCROLL), inner.Top, inner.Right, bottom);
}

TRect TCustomGrid::HorzBarRect() {
  const TRect inner = FrameInner();
  // Shortened by a vertical bar's width, as in VertBarRect.
  const int right = inner.Right - (barsShown_[1] ? GetSystemMetrics(SM_CXVSCROLL) : 0);
  return Rect(inner.Left, inner.Bottom - GetSystemMetrics(SM_CYHSCROLL), right, inner.Bottom);
}

ui_scroll::ScrollState TCustomGrid::BarState(bool vertical) {
  // Position, page and range count only scrolling rows or columns. With 20 rows, one of them
  // fixed, and a top row of 5, position is 4 and range 19.
  if (vertical) return {topLeft_.Y - rows_.Fixed, VisibleRowCount(), RowCount() - rows_.Fixed};
  return {topLeft_.X - cols_.Fixed, VisibleColCount(), ColCount() - cols_.Fixed};
}
void TCustomGrid::UpdateBars() {
  const bool horz = HorzBarShown();
  const bool vert = VertBarShown();
  // Index 0 holds the horizontal bar and index 1 the vertical one; nothing is done when neither
  // changed.
  if (horz == barsShown_[0] && vert == barsShown_[1]) return;
  barsShown_[0] = horz;
  barsShown_[1] = vert;
  if (HandleAllocated()) {
    // The client area changes with the bars.
    InvalidateRect(Handle(), nullptr, false);
    // A WM_SIZE is sent so code that depends on the client size sees the new one.
    Perform(WM_SIZE, SIZE_RESTORED, MakeLParam(ClientWidth(), ClientHeight()));
  }
  // A changed client size can change how far the grid may scroll.
  ClampCurrent();
}

void TCustomGrid::DrawBars(HDC dc) {
  if (barsShown_[1]) ui_scroll::DrawScrollBar(dc, VertBarRect(), true, BarState(true));
  if (barsShown_[0]) ui_scroll::DrawScrollBar(dc, HorzBarRect(), false, BarState(false));
  if (barsShown_[0] && barsShown_[1]) {
    const TRect v = VertBarRect(), h = HorzBarRect();
    // Where both bars meet, the corner square is filled with the button face colour.
    FillRect(dc, Rect(v.Left, h.Top, v.Right, h.Bottom), clBtnFace);
  }
}

void TCustomGrid::Scroll(bool vertical, unsigned request, int thumbPosition) {
  const ui_scroll::ScrollState state = BarState(vertical);
  // Scroll positions count from the first scrolling item; adding first turns them back into item
  // indexes.
  const int first = vertical ? rows_.Fixed : cols_.Fixed;
  int position = state.Position;
  switch (request) {
  case SB_LINEUP:
    --position;
    break;
  case SB_LINEDOWN:
    ++position;
    break;
  case SB_PAGEUP:
    position -= state.Page;
    break;
  case SB_PAGEDOWN:
    position += state.Page;
    break;
  case SB_THUMBTRACK:
  case SB_THUMBPOSITION:
    position = thumbPosition;
    break;
  case SB_TOP:
    position = 0;
    break;
  case SB_BOTTOM:
    // SetTopLeft clamps, so going to the range ends at the last position that still fills the
    // client.
    position = state.Range;
    break;
  // Any other request, such as the end of a scroll, does nothing.
  default:
    return;
  }
  // PAGEDOWN at position 4 with a page of 4 gives 8, so with one fixed row the top row becomes 9,
  // then SetTopLeft clamps it.
  if (vertical)
    SetTopLeft(topLeft_.X, first + position);
  else
    SetTopLeft(first + position, topLeft_.Y);
}

// --- painting

void TCustomGrid::Paint() {
  TCanvas* canvas = Canvas();
  HDC dc = canvas->Handle();
  const TRect clip = canvas->ClipRect();
  // Only columns and rows up to the clip's far edges are laid out.
  const grid_detail::Axis::Layout columns = cols_.Lay(topLeft_.X, clip.Right);
  const grid_detail::Axis::Layout rows = rows_.Lay(topLeft_.Y, clip.Bottom);
  for (std::size_t r = 0; r < rows.Index.size(); ++r) {
    const int row = rows.Index[r];
    const int top = rows.Start[r];
    // Rows wholly above or below the clip are skipped without looking at their cells.
    if (!Overlaps(top, top + rows_.Extent(row), clip.Top, clip.Bottom)) continue;
    for (std::size_t c = 0; c < columns.Index.size(); ++c) {
      const int col = columns.Index[c];
      const int left = columns.Start[c];
      const TRect cell = Rect(left, top, left + ColWidths(col), top + RowHeights(row));
      const TRect withLines =
          Rect(cell.Left, cell.Top, cell.Right + cols_.Line, cell.Bottom + cols_.Line);
      if (!Overlaps(withLines.Left, withLines.Right, clip.Left, clip.Right)) continue;
      // The clip region can be finer than its bounding rectangle, so a cell inside the rectangle
      // may still lie outside what this paint changes.
      if (!Shows(dc, withLines)) continue;
      DrawOneCell(col, row, cell, dc);
    }
  }
  // What lies beyond the last column and row.
  if (columns.End < clip.Right)
    FillRect(dc, Rect(std::max(columns.End, clip.Left), clip.Top, clip.Right, clip.Bottom),
             Color());
  // The strip beyond the last column is already filled, so this fill stops at the columns' end.
  if (rows.End < clip.Bottom)
    FillRect(dc,
             Rect(clip.Left, std::max(rows.End, clip.Top), std::min(columns.End, clip.Right),
                  clip.Bottom),
             Color());
  // The insertion line of a column or row being dragged, inverted over the cells.
  if (const TRect line = MoveLineRect(); line.Width() > 0 && line.Height() > 0)
    InvertRect(dc, line);
}

void TCustomGrid::DrawOneCell(int ACol, int ARow, const TRect& cell, HDC dc) {
  TCanvas* canvas = Canvas();
  // A cell is fixed if its column or its row is fixed; fixed cells are never focused or selected.
  const bool fixed = ACol < cols_.Fixed || ARow < rows_.Fixed;
  TGridDrawState state;
  if (fixed) state.Include(gdFixed);
  const bool focusedCell = ACol == current_.X && ARow == current_.Y;
  if (!fixed && focusedCell && Focused()) state.Include(gdFocused);
  if (!fixed && InSelection(ACol, ARow)) state.Include(gdSelected);

  // The cell's lines: right and bottom belong to the cell.
  if (cols_.Line > 0) {
    // When an option turns a line off, its strip is filled with the cell's background instead of
    // left as it was, so old pixels are covered.
    const bool vert = options_.Contains(fixed ? goFixedVertLine : goVertLine);
    const bool horz = options_.Contains(fixed ? goFixedHorzLine : goHorzLine);
    const TColor lineColor = fixed ? clBlack : clSilver;
    const TColor background = fixed ? fixedColor_ : Color();
    // The vertical strip reaches one line further down, which also covers the corner where the
    // lines cross.
    FillRect(dc, Rect(cell.Right, cell.Top, cell.Right + cols_.Line, cell.Bottom + cols_.Line),
             vert ? lineColor : background);
    FillRect(dc, Rect(cell.Left, cell.Bottom, cell.Right, cell.Bottom + cols_.Line),
             horz ? lineColor : background);
  }

  canvas->Font()->Assign(Font());
  canvas->Brush()->SetStyle(bsSolid);
  // A selected cell is highlighted unless it is the focused cell, in which case
  // goDrawFocusSelected or goRowSelect is needed.
  const bool highlighted = state.Contains(gdSelected) &&
                           (!state.Contains(gdFocused) || options_.Contains(goDrawFocusSelected) ||
                            options_.Contains(goRowSelect));
  if (fixed) {
    canvas->Brush()->SetColor(fixedColor_);
  } else if (highlighted) {
    canvas->Brush()->SetColor(clHighlight);
    canvas->Font()->SetColor(clHighlightText);
  } else {
    canvas->Brush()->SetColor(Color());
  }
  // With DefaultDrawing off, the background is left to DrawCell and OnDrawCell.
  if (defaultDrawing_) canvas->FillRect(cell);
  DrawCell(ACol, ARow, cell, state);
  // The raised edge appears only on fixed cells, with Ctl3D on and both fixed line options set.
  if (defaultDrawing_ && fixed && Ctl3D() && options_.Contains(goFixedVertLine) &&
      options_.Contains(goFixedHorzLine)) {
    TRect edge = cell;
    DrawEdge(dc, edge, BDR_RAISEDINNER, BF_RECT);
  }
  // No focus rectangle in row select; the whole row is already highlighted.
  if (defaultDrawing_ && state.Contains(gdFocused) && !options_.Contains(goRowSelect))
    DrawFocusRect(dc, cell);
}

void TCustomGrid::DrawCell(int ACol, int ARow, TRect rect, TGridDrawState state) {
  // The hook for drawing a cell's content; TStringGrid overrides it to draw its text first.
  OnDrawCell(this, ACol, ARow, rect, state);
}

// --- input

void TCustomGrid::KeyDown(std::uint16_t& key, TShiftState shift) {
  // The base runs first, so an OnKeyDown handler can take the key by setting it to zero.
  TCustomControl::KeyDown(key, shift);
  if (key == 0) return;
  const bool ctrl = shift.Contains(ssCtrl);
  const bool rowSelect = options_.Contains(goRowSelect);
  TGridCoord target = current_;
  switch (key) {
  case VK_UP:
    --target.Y;
    break;
  case VK_DOWN:
    ++target.Y;
    break;
  case VK_LEFT:
    // In row select, left and right scroll the columns and leave the current cell alone.
    if (rowSelect) {
      SetLeftCol(topLeft_.X - 1);
      return;
    }
    --target.X;
    break;
  case VK_RIGHT:
    if (rowSelect) {
      SetLeftCol(topLeft_.X + 1);
      return;
    }
    ++target.X;
    break;
  case VK_PRIOR: {
    // A page up: the rows and the current cell move together.
    const int page = VisibleRowCount();
    // The top row moves before the current cell, so the ScrollIntoView in MoveCurrent finds the
    // target already shown.
    SetTopRow(topLeft_.Y - page);
    target.Y -= page;
    break;
  }
  case VK_NEXT: {
    const int page = VisibleRowCount();
    SetTopRow(topLeft_.Y + page);
    target.Y += page;
    break;
  }
  case VK_HOME:
    // Home goes to the first scrolling column; with Ctrl, or in row select, also to the first
    // scrolling row. End works the same way towards the last cell.
    if (rowSelect || ctrl) target.Y = rows_.Fixed;
    target.X = cols_.Fixed;
    break;
  case VK_END:
    if (rowSelect || ctrl) target.Y = RowCount() - 1;
    target.X = ColCount() - 1;
    break;
  case VK_F2:
  case VK_RETURN:
    // Enter and F2 open the editor on the current cell when editing is allowed; otherwise they are
    // left to others.
    if (CanEditShow()) {
      ShowEditor(nullptr);
      key = 0;
    }
    return;
  case VK_TAB:
    // Without goTabs, or with Ctrl, Tab is left for moving focus between controls.
    if (!options_.Contains(goTabs) || ctrl) return;
    if (shift.Contains(ssShift)) {
      // Shift-Tab steps back and wraps to the end of the row above; Tab steps on and wraps to the
      // first scrolling column of the row below. At the first or last cell the cell stays.
      if (target.X > cols_.Fixed) {
        --target.X;
      } else if (target.Y > rows_.Fixed) {
        target.X = ColCount() - 1;
        --target.Y;
      }
    } else {
      if (target.X < ColCount() - 1) {
        ++target.X;
      } else if (target.Y < RowCount() - 1) {
        target.X = cols_.Fixed;
        ++target.Y;
      }
    }
    MoveCurrent(target.X, target.Y, false, true);
    key = 0;
    return;
  default:
    return;
  }
  // Shift extends the selection only when goRangeSelect is set; Tab never extends it.
  const bool extend = shift.Contains(ssShift) && options_.Contains(goRangeSelect);
  MoveCurrent(target.X, target.Y, extend, true);
}

int TCustomGrid::ColumnEdgeAt(int x, int y) {
  // Columns can only be sized from the fixed rows; with no fixed rows the extent is 0 and nothing
  // is hit.
  if (y >= rows_.FixedExtent()) return -1;
  return cols_.EdgeAt(x, topLeft_.X, ClientWidth(), SizingMargin);
}
int TCustomGrid::RowEdgeAt(int x, int y) {
  if (x >= cols_.FixedExtent()) return -1;
  return rows_.EdgeAt(y, topLeft_.Y, ClientHeight(), SizingMargin);
}
// Checked in order: column sizing, row sizing, moving, then selecting. dragIndex_ is set inside
// the conditions.
void TCustomGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft) {
    if (CanFocus() && !Focused()) SetFocus();
    if (options_.Contains(goColSizing) && (dragIndex_ = ColumnEdgeAt(x, y)) >= 0) {
      drag_ = Drag::ColSize;
      // The start point and size are kept, so the new size is the old one plus how far the mouse
      // has gone.
      dragOrigin_ = x;
      dragSize_ = ColWidths(dragIndex_);
    } else if (options_.Contains(goRowSizing) && (dragIndex_ = RowEdgeAt(x, y)) >= 0) {
      drag_ = Drag::RowSize;
      dragOrigin_ = y;
      dragSize_ = RowHeights(dragIndex_);
    } else {
      const TGridCoord cell = MouseCoord(x, y);
      // A press on a title cell picks up its column (or row) for moving.
      if (options_.Contains(goColMoving) && cell.X >= cols_.Fixed && cell.Y >= 0 &&
          cell.Y < rows_.Fixed) {
        drag_ = Drag::ColMove;
        dragIndex_ = movePos_ = cell.X;
        InvalidateMoveLine();
      } else if (options_.Contains(goRowMoving) && cell.Y >= rows_.Fixed && cell.X >= 0 &&
                 cell.X < cols_.Fixed) {
        drag_ = Drag::RowMove;
        dragIndex_ = movePos_ = cell.Y;
        InvalidateMoveLine();
      } else if (cell.X >= cols_.Fixed && cell.Y >= rows_.Fixed) {
        const bool extend = shift.Contains(ssShift) && options_.Contains(goRangeSelect);
        MoveCurrent(cell.X, cell.Y, extend, true);
        // Only a press on a scrolling cell starts a selection drag; other presses start no drag.
        drag_ = Drag::Select;
      }
    }
  }
  TCustomControl::MouseDown(button, shift, x, y);
}

void TCustomGrid::MouseMove(TShiftState shift, int x, int y) {
  switch (drag_) {
  case Drag::Select: {
    const TGridCoord cell = MouseCoord(x, y);
    if (cell.X >= cols_.Fixed && cell.Y >= rows_.Fixed)
      MoveCurrent(cell.X, cell.Y, options_.Contains(goRangeSelect), true);
    break;
  }
  case Drag::ColSize:
    // Starting at 64 pixels with the press at x 100, a move to x 80 gives 44; the size never drops
    // below 1.
    SetColWidths(dragIndex_, std::max(1, dragSize_ + x - dragOrigin_));
    break;
  case Drag::RowSize:
    SetRowHeights(dragIndex_, std::max(1, dragSize_ + y - dragOrigin_));
    break;
  case Drag::ColMove:
  case Drag::RowMove:
    TrackMove(x, y);
    break;
  case Drag::VertThumb:
  case Drag::HorzThumb: {
    // The capture brings the moves in client coordinates; the bar lies in window coordinates.
    const bool vertical = drag_ == Drag::VertThumb;
    const TRect insets = NonClientInsets();
    const int along = vertical ? y + insets.Top : x + insets.Left;
    const ui_scroll::ScrollState state = BarState(vertical);
    const TRect bar = vertical ? VertBarRect() : HorzBarRect();
    // dragOrigin_ is where inside the thumb the press landed, so the thumb keeps that grip while
    // it moves.
    const int position = ui_scroll::PositionAtThumb(bar, vertical, along - dragOrigin_, state);
    // dragSize_ holds the last thumb position here, for MouseUp to scroll to.
    dragSize_ = position;
    // Without goThumbTracking the grid scrolls only when the button is released.
    if (options_.Contains(goThumbTracking)) Scroll(vertical, SB_THUMBTRACK, position);
    break;
  }
  case Drag::None:
    break;
  }
  TCustomControl::MouseMove(shift, x, y);
}

void TCustomGrid::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  // A thumb drag ends by scrolling to the last tracked position, and the capture taken in the
  // non-client press is released.
  if (drag_ == Drag::VertThumb || drag_ == Drag::HorzThumb) {
    Scroll(drag_ == Drag::VertThumb, SB_THUMBPOSITION, dragSize_);
    if (GetCapture() == Handle()) ReleaseCapture();
  }
  // The drag state is copied and reset before MoveColumn or MoveRow, which repaint and fire
  // events.
  const Drag ended = drag_;
  const int from = dragIndex_, to = movePos_;
  // The line is erased while drag_ still names the move, because MoveLineRect needs it.
  InvalidateMoveLine();
  drag_ = Drag::None;
  dragIndex_ = movePos_ = -1;
  if (ended == Drag::ColMove && from != to) MoveColumn(from, to);
  if (ended == Drag::RowMove && from != to) MoveRow(from, to);
  TCustomControl::MouseUp(button, shift, x, y);
}

bool TCustomGrid::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) {
  if (TCustomControl::DoMouseWheel(shift, wheelDelta, mousePos)) return true;
  // 120 is one wheel notch. A delta of 120 scrolls 3 rows up and -240 scrolls 6 rows down; the
  // wheel is always reported as handled.
  SetTopRow(topLeft_.Y - wheelDelta * WheelLines / 120);
  return true;
}

void TCustomGrid::Dispatch(TMessage& m) {
  switch (m.Msg) {
  case WM_ERASEBKGND:
    // Paint covers every pixel of the client area.
    m.Result = 1;
    return;
  case WM_SETFOCUS:
  case WM_KILLFOCUS:
    // Focus decides gdFocused and the focus rectangle, so the current cell, or its row in row
    // select, is painted again.
    TCustomControl::Dispatch(m);
    if (options_.Contains(goRowSelect))
      InvalidateRow(current_.Y);
    else
      InvalidateCell(current_.X, current_.Y);
    return;
  case WM_LBUTTONDBLCLK:
    TCustomControl::Dispatch(m);
    DblClick();
    return;
  case WM_SIZE:
    TCustomControl::Dispatch(m);
    // A new size can need or drop a bar and change how far the grid may scroll.
    UpdateBars();
    ClampCurrent();
    return;
  case CM_FONTCHANGED:
  case CM_COLORCHANGED:
    TCustomControl::Dispatch(m);
    // Font and colour changes reach every cell.
    InvalidateGrid();
    return;
  default:
    TCustomControl::Dispatch(m);
    return;
  }
}

void TCustomGrid::DefaultHandler(TMessage& m) {
  switch (m.Msg) {
  case WM_NCCALCSIZE: {
    // After the border is taken off by the base handler, the shown bars are taken from the client;
    // the max keeps the rectangle from turning inside out.
    TCustomControl::DefaultHandler(m);
    if (auto* r = reinterpret_cast<TRect*>(m.LParam)) {
      if (barsShown_[1]) r->Right = std::max(r->Left, r->Right - GetSystemMetrics(SM_CXVSCROLL));
      if (barsShown_[0]) r->Bottom = std::max(r->Top, r->Bottom - GetSystemMetrics(SM_CYHSCROLL));
    }
    return;
  }
  case WM_NCPAINT:
    TCustomControl::DefaultHandler(m);
    // The bars lie outside the client, so they are drawn through a window context after the base
    // has drawn the frame.
    if (HandleAllocated() && (barsShown_[0] || barsShown_[1])) {
      HDC dc = GetWindowDC(Handle());
      DrawBars(dc);
      ReleaseDC(Handle(), dc);
    }
    return;
  case WM_NCHITTEST: {
    TCustomControl::DefaultHandler(m);
    TRect window;
    GetWindowRect(Handle(), window);
    // The point comes in screen coordinates and is moved into window coordinates, where the bar
    // rectangles lie.
    const TPoint p{m.XPos() - window.Left, m.YPos() - window.Top};
    if (barsShown_[1] && PtInRect(VertBarRect(), p)) m.Result = HTVSCROLL;
    if (barsShown_[0] && PtInRect(HorzBarRect(), p)) m.Result = HTHSCROLL;
    return;
  }
  case WM_NCLBUTTONDOWN:
  case WM_NCLBUTTONDBLCLK: {
    const bool vertical = m.WParam == static_cast<WPARAM>(HTVSCROLL);
    // Any other non-client hit code ends here.
    if (!vertical && m.WParam != static_cast<WPARAM>(HTHSCROLL)) return;
    TRect window;
    GetWindowRect(Handle(), window);
    const TPoint at{m.XPos() - window.Left, m.YPos() - window.Top};
    const TRect bar = vertical ? VertBarRect() : HorzBarRect();
    const ui_scroll::ScrollState state = BarState(vertical);
    const TRect thumb = ui_scroll::ThumbRect(bar, vertical, state);
    // A press on the thumb starts a thumb drag with the mouse captured, so the moves come to
    // MouseMove.
    if (thumb.Width() > 0 && PtInRect(thumb, at)) {
      drag_ = vertical ? Drag::VertThumb : Drag::HorzThumb;
      dragOrigin_ = vertical ? at.Y - thumb.Top : at.X - thumb.Left;
      dragSize_ = state.Position;
      SetCapture(Handle());
      return;
    }
    // A press elsewhere on the bar becomes a scroll request and goes through WM_VSCROLL or
    // WM_HSCROLL to Scroll.
    Perform(vertical ? WM_VSCROLL : WM_HSCROLL, ui_scroll::ScrollBarHit(bar, vertical, at, state),
            0);
    return;
  }
  case WM_VSCROLL:
  case WM_HSCROLL:
    // The thumb position comes in the high word as a signed 16-bit value.
    Scroll(m.Msg == WM_VSCROLL, m.WParamLo(), static_cast<std::int16_t>(m.WParamHi()));
    return;
  case WM_GETDLGCODE:
    m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
    // Tab is asked for only with goTabs, matching KeyDown.
    if (options_.Contains(goTabs)) m.Result |= DLGC_WANTTAB;
    return;
  default:
    TCustomControl::DefaultHandler(m);
    return;
  }
}

// --- editing

bool TCustomGrid::CanEditShow() const {
  // Row select rules out editing, even with goEditing set.
  return options_.Contains(goEditing) && !options_.Contains(goRowSelect);
}

bool TCustomGrid::EditorMode() const {
  return editor_ != nullptr && editor_->Visible();
}

void TCustomGrid::SetEditorMode(bool value) {
  if (value)
    ShowEditor(nullptr);
  else
    HideEditor(true);
}

void TCustomGrid::ShowEditor(const AnsiString* typed) {
  // The editor is only placed once the current cell has been scrolled into view; a cell still not
  // on screen gets no editor.
  if (!CanEditShow() || !HandleAllocated()) return;
  ScrollIntoView(current_.X, current_.Y);
  const TRect cell = CellRect(current_.X, current_.Y);
  if (cell.Width() <= 0) return;
  // The editor is made on first use; the grid is its owner, which is how TInplaceEdit::Grid finds
  // the grid.
  if (editor_ == nullptr) {
    editor_ = new TInplaceEdit(this);
    editor_->SetParent(this);
  }
  editor_->SetBoundsRect(cell);
  // Editing started by typing begins with the typed text; otherwise it begins with the cell's text
  // from GetEditText.
  editor_->SetText(typed != nullptr ? *typed : GetEditText(current_.X, current_.Y));
  editor_->Show();
  editor_->SetFocus();
  if (typed != nullptr) {
    // Typing started the edit: the caret goes after what was typed.
    editor_->SetSelStart(static_cast<int>(typed->size()));
    editor_->SetSelLength(0);
  } else {
    editor_->SelectAll();
  }
}

void TCustomGrid::HideEditor(bool keep) {
  if (!EditorMode()) return;
  // The text is read before hiding. Focus returns to the grid only if the editor had it.
  const AnsiString text = editor_->Text();
  const bool hadFocus = editor_->Focused();
  editor_->Hide();
  if (hadFocus && CanFocus()) SetFocus();
  // With keep false, as for Escape, the text is thrown away.
  if (keep) SetEditText(current_.X, current_.Y, text);
  // The editor covered the cell, so the cell is painted again.
  InvalidateCell(current_.X, current_.Y);
}

void TCustomGrid::KeyPress(char& key) {
  TCustomControl::KeyPress(key);
  // A typed character starts editing with itself as the text.
  if (key != 0 && static_cast<unsigned char>(key) >= 32 && CanEditShow() && !EditorMode()) {
    const AnsiString typed(1, key);
    ShowEditor(&typed);
    key = 0;
  }
}

RP_IMPLEMENT_CLASS(TInplaceEdit, TEdit) {}

// The editor stays hidden until ShowEditor, and it has no tab stop, so moving focus skips it.
TInplaceEdit::TInplaceEdit(TComponent* owner) : TEdit(owner) {
  SetAutoSize(false);
  SetBorderStyle(bsNone);
  SetVisible(false);
  SetTabStop(false);
}

TCustomGrid* TInplaceEdit::Grid() const {
  // Null when the owner is not a grid; KeyDown then leaves the key alone.
  return dynamic_cast<TCustomGrid*>(Owner());
}

void TInplaceEdit::Dispatch(TMessage& m) {
  if (m.Msg == WM_GETDLGCODE) {
    // Enter, Escape, Tab and the arrows are the grid's keys while editing.
    m.Result = DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS;
    return;
  }
  TEdit::Dispatch(m);
}

void TInplaceEdit::KeyDown(std::uint16_t& key, TShiftState shift) {
  TEdit::KeyDown(key, shift);
  TCustomGrid* grid = Grid();
  if (key == 0 || grid == nullptr) return;
  switch (key) {
  // Enter keeps the text and Escape drops it; both are used up here.
  case VK_RETURN:
    grid->HideEditor(true);
    key = 0;
    return;
  case VK_ESCAPE:
    grid->HideEditor(false);
    key = 0;
    return;
  case VK_UP:
  case VK_DOWN:
  case VK_PRIOR:
  case VK_NEXT:
  case VK_TAB: {
    // The text is kept and the grid moves as it would without the editor.
    grid->HideEditor(true);
    // The grid works on a copy, so whatever it does to the key, the editor clears its own.
    std::uint16_t gridKey = key;
    grid->KeyDown(gridKey, shift);
    key = 0;
    return;
  }
  default:
    return;
  }
}

// ---------------------------------------------------------------------------------------------
// TDrawGrid, TStringGrid

namespace {

// Registers the grid's published properties and events on the class builder, with name tables for
// the enumerated ones.
template <class T> void PublishGrid(TClassBuilder<T>& c) {
  ui_published::Control(c);
  c.Property("BorderStyle", &T::BorderStyle, &T::SetBorderStyle, kBorderStyleNames);
  c.Property("ColCount", &T::ColCount, &T::SetColCount);
  c.Property("RowCount", &T::RowCount, &T::SetRowCount);
  c.Property("FixedCols", &T::FixedCols, &T::SetFixedCols);
  c.Property("FixedRows", &T::FixedRows, &T::SetFixedRows);
  c.Property("FixedColor", &T::FixedColor, &T::SetFixedColor, "TColor");
  c.Property("DefaultColWidth", &T::DefaultColWidth, &T::SetDefaultColWidth);
  c.Property("DefaultRowHeight", &T::DefaultRowHeight, &T::SetDefaultRowHeight);
  c.Property("DefaultDrawing", &T::DefaultDrawing, &T::SetDefaultDrawing);
  c.Property("GridLineWidth", &T::GridLineWidth, &T::SetGridLineWidth);
  c.Property("Options", &T::Options, &T::SetOptions, kGridOptionsNames);
  c.Property("ScrollBars", &T::ScrollBars, &T::SetScrollBars, kScrollStyleNames);
  c.template Event<void(TObject*, int, int, TRect, TGridDrawState)>("OnDrawCell", "TDrawCellEvent",
                                                                    &T::OnDrawCell);
  c.template Event<void(TObject*, int, int, bool&)>("OnSelectCell", "TSelectCellEvent",
                                                    &T::OnSelectCell);
  c.template Event<void(TObject*)>("OnTopLeftChanged", "TNotifyEvent", &T::OnTopLeftChanged);
  c.template Event<void(TObject*, int, int)>("OnColumnMoved", "TMovedEvent", &T::OnColumnMoved);
  c.template Event<void(TObject*, int, int)>("OnRowMoved", "TMovedEvent", &T::OnRowMoved);
}

} // namespace

RP_IMPLEMENT_CLASS(TDrawGrid, TCustomGrid) {
  PublishGrid(c);
}

TDrawGrid::TDrawGrid(TComponent* owner) : TCustomGrid(owner) {}

void TDrawGrid::ColumnMoved(int FromIndex, int ToIndex) {
  // Runs after the sizes and the current cell have moved.
  OnColumnMoved(this, FromIndex, ToIndex);
}

void TDrawGrid::RowMoved(int FromIndex, int ToIndex) {
  OnRowMoved(this, FromIndex, ToIndex);
}

RP_IMPLEMENT_CLASS(TStringGrid, TDrawGrid) {}

TStringGrid::TStringGrid(TComponent* owner) : TDrawGrid(owner) {
  // The cell store starts empty, so it is sized here to the counts the base constructor set; the
  // arguments are not used.
  SizeChanged(0, 0);
}

TStringGrid::~TStringGrid() = default;

const AnsiString& TStringGrid::Cells(int ACol, int ARow) const {
  static const AnsiString empty;
  // Any index outside the store gives the one shared empty string instead of throwing, and the
  // reference stays valid.
  if (ARow < 0 || static_cast<std::size_t>(ARow) >= cells_.size()) return empty;
  const auto& row = cells_[static_cast<std::size_t>(ARow)];
  if (ACol < 0 || static_cast<std::size_t>(ACol) >= row.size()) return empty;
  return row[static_cast<std::size_t>(ACol)];
}

void TStringGrid::SetCells(int ACol, int ARow, const AnsiString& value) {
  // Unlike Cells, writing out of range throws; the cell is repainted only when the text changes.
  if (ACol < 0 || ACol >= ColCount() || ARow < 0 || ARow >= RowCount()) IndexError();
  AnsiString& cell = cells_[static_cast<std::size_t>(ARow)][static_cast<std::size_t>(ACol)];
  if (cell == value) return;
  cell = value;
  InvalidateCell(ACol, ARow);
}

void TStringGrid::SizeChanged(int, int) {
  // Existing texts keep their rows and columns; new cells start empty.
  cells_.resize(static_cast<std::size_t>(RowCount()));
  for (auto& row : cells_)
    row.resize(static_cast<std::size_t>(ColCount()));
}

void TStringGrid::ColumnMoved(int FromIndex, int ToIndex) {
  // Each row's strings move with their column before the event fires, so cells_ stays in step with
  // the moved sizes.
  for (auto& row : cells_)
    MoveElement(row, FromIndex, ToIndex);
  TDrawGrid::ColumnMoved(FromIndex, ToIndex);
}

void TStringGrid::RowMoved(int FromIndex, int ToIndex) {
  MoveElement(cells_, FromIndex, ToIndex);
  TDrawGrid::RowMoved(FromIndex, ToIndex);
}

void TStringGrid::DrawCell(int ACol, int ARow, TRect rect, TGridDrawState state) {
  // The text is drawn left-justified first, so an OnDrawCell handler can draw over it.
  if (DefaultDrawing()) DrawGridCellText(Canvas(), rect, Cells(ACol, ARow), taLeftJustify);
  TDrawGrid::DrawCell(ACol, ARow, rect, state);
}
