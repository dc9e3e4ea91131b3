// The grids: geometry, scrolling, the current cell and selection, keys and mouse, and painting
// bounded by the clip.
#include "platform/ui/Grids.h"

#include "platform/ui/DeviceContext.h"
#include "platform/ui/Published.h"

#include <algorithm>

namespace {

// Lines the wheel scrolls per notch, as the platform's default.
constexpr int WheelLines = 3;
// How near a line the mouse must be to size a column or row.
constexpr int SizingMargin = 2;
constexpr int MinimumCellSize = 0;

// Does any part of rect (client coordinates) lie inside what this paint may change?
bool Shows(HDC dc, const TRect& rect) {
  const auto clip = dc->EffectiveClip();
  if (!clip) return true;
  const QRect device(QPoint(rect.Left, rect.Top) + dc->LogicalOffset(),
                     QSize(rect.Width(), rect.Height()));
  return clip->intersects(device);
}

bool Overlaps(int start, int end, int clipStart, int clipEnd) {
  return start < clipEnd && end > clipStart;
}

TGridRect Normalised(TGridCoord a, TGridCoord b) {
  return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

} // namespace

void DrawGridCellText(TCanvas* canvas, const TRect& rect, const AnsiString& text,
                      TAlignment alignment) {
  int x = rect.Left + 2;
  if (alignment != taLeftJustify && !text.empty()) {
    const int width = canvas->TextWidth(text);
    x = alignment == taRightJustify ? rect.Right - 2 - width
                                    : rect.Left + (rect.Width() - width) / 2;
  }
  canvas->TextRect(rect, x, rect.Top + 2, text);
}

// ---------------------------------------------------------------------------------------------
// TCustomGrid

RP_IMPLEMENT_CLASS(TCustomGrid, TCustomControl) {}

TCustomGrid::TCustomGrid(TComponent* owner) : TCustomControl(owner) {
  SetControlStyle({csCaptureMouse, csOpaque, csDoubleClicks});
  colWidths_.assign(5, defaultColWidth_);
  rowHeights_.assign(5, defaultRowHeight_);
  SetBounds(0, 0, 320, 120);
  SetTabStop(true);
  SetParentColor(false);
  SetColor(clWindow);
  SetBorderStyle(bsSingle);
}

TCustomGrid::~TCustomGrid() = default;

// --- size of the table

void TCustomGrid::SetColCount(int value) {
  value = std::max(1, value);
  if (value == ColCount()) return;
  if (value <= fixedCols_) fixedCols_ = value - 1;
  const int oldCols = ColCount();
  colWidths_.resize(static_cast<std::size_t>(value), defaultColWidth_);
  ClampCurrent();
  SizeChanged(oldCols, RowCount());
  InvalidateGrid();
}

void TCustomGrid::SetRowCount(int value) {
  value = std::max(1, value);
  if (value == RowCount()) return;
  if (value <= fixedRows_) fixedRows_ = value - 1;
  const int oldRows = RowCount();
  rowHeights_.resize(static_cast<std::size_t>(value), defaultRowHeight_);
  ClampCurrent();
  SizeChanged(ColCount(), oldRows);
  InvalidateGrid();
}

void TCustomGrid::SetFixedCols(int value) {
  if (value < 0 || value >= ColCount())
    throw EInvalidGridOperation("Ungültige Anzahl fester Spalten");
  fixedCols_ = value;
  ClampCurrent();
  InvalidateGrid();
}

void TCustomGrid::SetFixedRows(int value) {
  if (value < 0 || value >= RowCount())
    throw EInvalidGridOperation("Ungültige Anzahl fester Zeilen");
  fixedRows_ = value;
  ClampCurrent();
  InvalidateGrid();
}

// Keeps the current cell, the anchor and the top-left cell inside the scrolling part.
void TCustomGrid::ClampCurrent() {
  auto clampCoord = [&](TGridCoord& c) {
    c.X = std::clamp(c.X, fixedCols_, ColCount() - 1);
    c.Y = std::clamp(c.Y, fixedRows_, RowCount() - 1);
  };
  clampCoord(current_);
  clampCoord(anchor_);
  clampCoord(topLeft_);
  if (!HandleAllocated()) return;
  topLeft_.X = std::min(topLeft_.X, MaxLeftCol());
  topLeft_.Y = std::min(topLeft_.Y, MaxTopRow());
}

// --- sizes

void TCustomGrid::SetDefaultColWidth(int value) {
  value = std::max(MinimumCellSize, value);
  defaultColWidth_ = value;
  std::fill(colWidths_.begin(), colWidths_.end(), value);
  InvalidateGrid();
}

void TCustomGrid::SetDefaultRowHeight(int value) {
  value = std::max(MinimumCellSize, value);
  defaultRowHeight_ = value;
  std::fill(rowHeights_.begin(), rowHeights_.end(), value);
  InvalidateGrid();
}

int TCustomGrid::ColWidths(int index) const {
  if (index < 0 || index >= ColCount()) return defaultColWidth_;
  return colWidths_[static_cast<std::size_t>(index)];
}

void TCustomGrid::SetColWidths(int index, int value) {
  if (index < 0 || index >= ColCount())
    throw EInvalidGridOperation("Gitterindex außerhalb des Bereichs");
  value = std::max(MinimumCellSize, value);
  if (colWidths_[static_cast<std::size_t>(index)] == value) return;
  colWidths_[static_cast<std::size_t>(index)] = value;
  InvalidateGrid();
}

int TCustomGrid::RowHeights(int index) const {
  if (index < 0 || index >= RowCount()) return defaultRowHeight_;
  return rowHeights_[static_cast<std::size_t>(index)];
}

void TCustomGrid::SetRowHeights(int index, int value) {
  if (index < 0 || index >= RowCount())
    throw EInvalidGridOperation("Gitterindex außerhalb des Bereichs");
  value = std::max(MinimumCellSize, value);
  if (rowHeights_[static_cast<std::size_t>(index)] == value) return;
  rowHeights_[static_cast<std::size_t>(index)] = value;
  InvalidateGrid();
}

void TCustomGrid::SetGridLineWidth(int value) {
  value = std::max(0, value);
  if (value == gridLineWidth_) return;
  gridLineWidth_ = value;
  InvalidateGrid();
}

int TCustomGrid::LineWidthAfter(int index, bool column) const {
  // A cell keeps the room of its line even when the option hides the line: the grid does not
  // jump when lines are switched.
  (void)index;
  (void)column;
  return gridLineWidth_;
}

int TCustomGrid::FixedWidth() const {
  int width = 0;
  for (int i = 0; i < fixedCols_; ++i)
    width += ColumnExtent(i);
  return width;
}

int TCustomGrid::FixedHeight() const {
  int height = 0;
  for (int i = 0; i < fixedRows_; ++i)
    height += RowExtent(i);
  return height;
}

// --- look

void TCustomGrid::SetOptions(TGridOptions value) {
  if (value == options_) return;
  options_ = value;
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

TCustomGrid::Axis TCustomGrid::Columns(int limit) {
  Axis axis;
  int x = 0;
  for (int i = 0; i < fixedCols_ && x < limit; ++i) {
    axis.Index.push_back(i);
    axis.Start.push_back(x);
    x += ColumnExtent(i);
  }
  for (int i = std::max(topLeft_.X, fixedCols_); i < ColCount() && x < limit; ++i) {
    axis.Index.push_back(i);
    axis.Start.push_back(x);
    x += ColumnExtent(i);
  }
  axis.End = x;
  return axis;
}

TCustomGrid::Axis TCustomGrid::Rows(int limit) {
  Axis axis;
  int y = 0;
  for (int i = 0; i < fixedRows_ && y < limit; ++i) {
    axis.Index.push_back(i);
    axis.Start.push_back(y);
    y += RowExtent(i);
  }
  for (int i = std::max(topLeft_.Y, fixedRows_); i < RowCount() && y < limit; ++i) {
    axis.Index.push_back(i);
    axis.Start.push_back(y);
    y += RowExtent(i);
  }
  axis.End = y;
  return axis;
}

TRect TCustomGrid::CellRect(int ACol, int ARow) {
  if (ACol < 0 || ACol >= ColCount() || ARow < 0 || ARow >= RowCount()) return {};
  if ((ACol >= fixedCols_ && ACol < topLeft_.X) || (ARow >= fixedRows_ && ARow < topLeft_.Y))
    return {};
  const TRect client = ClientRect();
  int x = 0;
  if (ACol < fixedCols_) {
    for (int i = 0; i < ACol; ++i)
      x += ColumnExtent(i);
  } else {
    x = FixedWidth();
    for (int i = topLeft_.X; i < ACol && x < client.Right; ++i)
      x += ColumnExtent(i);
  }
  int y = 0;
  if (ARow < fixedRows_) {
    for (int i = 0; i < ARow; ++i)
      y += RowExtent(i);
  } else {
    y = FixedHeight();
    for (int i = topLeft_.Y; i < ARow && y < client.Bottom; ++i)
      y += RowExtent(i);
  }
  if (x >= client.Right || y >= client.Bottom) return {};
  return Rect(x, y, x + ColWidths(ACol), y + RowHeights(ARow));
}

TGridCoord TCustomGrid::MouseCoord(int x, int y) {
  const TRect client = ClientRect();
  if (x < 0 || y < 0 || x >= client.Right || y >= client.Bottom) return {-1, -1};
  TGridCoord cell{-1, -1};
  const Axis columns = Columns(x + 1);
  for (std::size_t i = 0; i < columns.Index.size(); ++i)
    if (x >= columns.Start[i] && x < columns.Start[i] + ColumnExtent(columns.Index[i]))
      cell.X = columns.Index[i];
  const Axis rows = Rows(y + 1);
  for (std::size_t i = 0; i < rows.Index.size(); ++i)
    if (y >= rows.Start[i] && y < rows.Start[i] + RowExtent(rows.Index[i])) cell.Y = rows.Index[i];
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
  if (r.Width() <= 0 && r.Height() <= 0) return;
  // The cell's own lines (right and bottom) go with it.
  r.Right += gridLineWidth_;
  r.Bottom += gridLineWidth_;
  InvalidateRect(Handle(), &r, false);
}

void TCustomGrid::InvalidateRow(int ARow) {
  if (!HandleAllocated()) return;
  TRect r = CellRect(fixedCols_ > 0 ? 0 : topLeft_.X, ARow);
  if (r.Height() <= 0) return;
  r.Left = 0;
  r.Right = ClientWidth();
  r.Bottom += gridLineWidth_;
  InvalidateRect(Handle(), &r, false);
}

void TCustomGrid::InvalidateCol(int ACol) {
  if (!HandleAllocated()) return;
  TRect r = CellRect(ACol, fixedRows_ > 0 ? 0 : topLeft_.Y);
  if (r.Width() <= 0) return;
  r.Top = 0;
  r.Bottom = ClientHeight();
  r.Right += gridLineWidth_;
  InvalidateRect(Handle(), &r, false);
}

void TCustomGrid::InvalidateGrid() {
  UpdateBars();
  if (HandleAllocated()) InvalidateRect(Handle(), nullptr, false);
}

void TCustomGrid::CreateWnd() {
  TCustomControl::CreateWnd();
  UpdateBars();
}

// --- the current cell and the selection

TGridRect TCustomGrid::Selection() const {
  if (options_.Contains(goRowSelect))
    return {fixedCols_, std::min(anchor_.Y, current_.Y), ColCount() - 1,
            std::max(anchor_.Y, current_.Y)};
  return Normalised(anchor_, current_);
}

void TCustomGrid::SetSelection(const TGridRect& value) {
  const TGridRect old = Selection();
  anchor_ = {std::clamp(value.Left, fixedCols_, ColCount() - 1),
             std::clamp(value.Top, fixedRows_, RowCount() - 1)};
  current_ = {std::clamp(value.Right, fixedCols_, ColCount() - 1),
              std::clamp(value.Bottom, fixedRows_, RowCount() - 1)};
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
    for (int row = std::max(s.Top, topLeft_.Y); row <= s.Bottom; ++row) {
      if (CellRect(fixedCols_, row).Height() <= 0) break;
      InvalidateRow(row);
    }
    return;
  }
  if (s.Left == s.Right && s.Top == s.Bottom) {
    InvalidateCell(s.Left, s.Top);
    return;
  }
  // A block: the visible part of it in one rectangle.
  const TRect client = ClientRect();
  const Axis columns = Columns(client.Right);
  const Axis rows = Rows(client.Bottom);
  TRect box{client.Right, client.Bottom, 0, 0};
  for (std::size_t i = 0; i < columns.Index.size(); ++i) {
    const int c = columns.Index[i];
    if (c < s.Left || c > s.Right) continue;
    box.Left = std::min(box.Left, columns.Start[i]);
    box.Right = std::max(box.Right, columns.Start[i] + ColumnExtent(c));
  }
  for (std::size_t i = 0; i < rows.Index.size(); ++i) {
    const int r = rows.Index[i];
    if (r < s.Top || r > s.Bottom) continue;
    box.Top = std::min(box.Top, rows.Start[i]);
    box.Bottom = std::max(box.Bottom, rows.Start[i] + RowExtent(r));
  }
  if (box.Left < box.Right && box.Top < box.Bottom) InvalidateRect(Handle(), &box, false);
}

bool TCustomGrid::SelectCell(int ACol, int ARow) {
  bool canSelect = true;
  OnSelectCell(this, ACol, ARow, canSelect);
  return canSelect;
}

bool TCustomGrid::MoveCurrent(int ACol, int ARow, bool extend, bool show) {
  ACol = std::clamp(ACol, fixedCols_, ColCount() - 1);
  ARow = std::clamp(ARow, fixedRows_, RowCount() - 1);
  if (ACol == current_.X && ARow == current_.Y && (extend || anchor_ == current_)) {
    if (show) ScrollIntoView(ACol, ARow);
    return true;
  }
  if (!SelectCell(ACol, ARow)) return false;
  FocusCell(ACol, ARow, extend);
  if (show) ScrollIntoView(ACol, ARow);
  Click();
  return true;
}

void TCustomGrid::FocusCell(int ACol, int ARow, bool extend) {
  const TGridRect old = Selection();
  const TGridCoord oldCurrent = current_;
  current_ = {ACol, ARow};
  if (!extend || !options_.Contains(goRangeSelect)) anchor_ = current_;
  // Only what changed is painted again: the old and the new selection (one cell each, usually).
  InvalidateSelection(old);
  if (!(oldCurrent == current_)) InvalidateCell(oldCurrent.X, oldCurrent.Y);
  InvalidateSelection(Selection());
  if (!(oldCurrent == current_)) CurrentCellMoved();
}

void TCustomGrid::SetCol(int value) {
  if (value == current_.X) return;
  MoveCurrent(value, current_.Y, false, true);
}

void TCustomGrid::SetRow(int value) {
  if (value == current_.Y) return;
  MoveCurrent(current_.X, value, false, true);
}

// --- scrolling

int TCustomGrid::MaxTopRow() {
  int room = ClientHeight() - FixedHeight();
  int top = RowCount() - 1;
  room -= RowExtent(top);
  while (top > fixedRows_ && room - RowExtent(top - 1) >= 0) {
    room -= RowExtent(top - 1);
    --top;
  }
  return std::max(fixedRows_, top);
}

int TCustomGrid::MaxLeftCol() {
  int room = ClientWidth() - FixedWidth();
  int left = ColCount() - 1;
  room -= ColumnExtent(left);
  while (left > fixedCols_ && room - ColumnExtent(left - 1) >= 0) {
    room -= ColumnExtent(left - 1);
    --left;
  }
  return std::max(fixedCols_, left);
}

int TCustomGrid::VisibleRowCount() {
  int room = ClientHeight() - FixedHeight();
  int count = 0;
  for (int i = topLeft_.Y; i < RowCount() && room - RowExtent(i) >= 0; ++i) {
    room -= RowExtent(i);
    ++count;
  }
  return std::max(1, count);
}

int TCustomGrid::VisibleColCount() {
  int room = ClientWidth() - FixedWidth();
  int count = 0;
  for (int i = topLeft_.X; i < ColCount() && room - ColumnExtent(i) >= 0; ++i) {
    room -= ColumnExtent(i);
    ++count;
  }
  return std::max(1, count);
}

void TCustomGrid::SetTopRow(int value) {
  SetTopLeft(topLeft_.X, value);
}

void TCustomGrid::SetLeftCol(int value) {
  SetTopLeft(value, topLeft_.Y);
}

void TCustomGrid::SetTopLeft(int left, int top) {
  left = std::clamp(left, fixedCols_, std::max(fixedCols_, MaxLeftCol()));
  top = std::clamp(top, fixedRows_, std::max(fixedRows_, MaxTopRow()));
  if (left == topLeft_.X && top == topLeft_.Y) return;
  topLeft_ = {left, top};
  // Everything scrolls: the cells and the thumbs.
  if (HandleAllocated()) InvalidateRect(Handle(), nullptr, false);
  TopLeftChanged();
}

void TCustomGrid::TopLeftChanged() {
  OnTopLeftChanged(this);
}

void TCustomGrid::ScrollIntoView(int ACol, int ARow) {
  int top = topLeft_.Y;
  if (ARow >= fixedRows_) {
    if (ARow < top) {
      top = ARow;
    } else {
      // The row becomes the last whole one when it lies below.
      int room = ClientHeight() - FixedHeight();
      int bottomUp = ARow;
      room -= RowExtent(ARow);
      while (bottomUp > fixedRows_ && room - RowExtent(bottomUp - 1) >= 0) {
        room -= RowExtent(bottomUp - 1);
        --bottomUp;
      }
      top = std::max(top, bottomUp);
    }
  }
  int left = topLeft_.X;
  if (ACol >= fixedCols_ && !options_.Contains(goRowSelect)) {
    if (ACol < left) {
      left = ACol;
    } else {
      int room = ClientWidth() - FixedWidth();
      int rightBack = ACol;
      room -= ColumnExtent(ACol);
      while (rightBack > fixedCols_ && room - ColumnExtent(rightBack - 1) >= 0) {
        room -= ColumnExtent(rightBack - 1);
        --rightBack;
      }
      left = std::max(left, rightBack);
    }
  }
  SetTopLeft(left, top);
}

// --- scroll bars

TRect TCustomGrid::FrameInner() {
  TRect r = Rect(0, 0, Width(), Height());
  TMessage calc{WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&r), 0};
  TWinControl::DefaultHandler(calc);
  return r;
}

bool TCustomGrid::VertBarShown() {
  if (scrollBars_ != ssVertical && scrollBars_ != ssBoth) return false;
  const TRect inner = FrameInner();
  int rows = 0;
  for (int i = 0; i < RowCount(); ++i)
    rows += RowExtent(i);
  int columns = 0;
  for (int i = 0; i < ColCount(); ++i)
    columns += ColumnExtent(i);
  const bool horzAllowed = scrollBars_ == ssBoth;
  if (rows > inner.Height()) return true;
  // A horizontal bar takes room from the rows.
  return horzAllowed && columns > inner.Width() &&
         rows > inner.Height() - GetSystemMetrics(SM_CYHSCROLL);
}

bool TCustomGrid::HorzBarShown() {
  if (scrollBars_ != ssHorizontal && scrollBars_ != ssBoth) return false;
  const TRect inner = FrameInner();
  int columns = 0;
  for (int i = 0; i < ColCount(); ++i)
    columns += ColumnExtent(i);
  const int width = inner.Width() - (VertBarShown() ? GetSystemMetrics(SM_CXVSCROLL) : 0);
  return columns > width;
}

TRect TCustomGrid::VertBarRect() {
  const TRect inner = FrameInner();
  const int bottom = inner.Bottom - (barsShown_[0] ? GetSystemMetrics(SM_CYHSCROLL) : 0);
  return Rect(inner.Right - GetSystemMetrics(SM_CXVSCROLL), inner.Top, inner.Right, bottom);
}

TRect TCustomGrid::HorzBarRect() {
  const TRect inner = FrameInner();
  const int right = inner.Right - (barsShown_[1] ? GetSystemMetrics(SM_CXVSCROLL) : 0);
  return Rect(inner.Left, inner.Bottom - GetSystemMetrics(SM_CYHSCROLL), right, inner.Bottom);
}

ui_scroll::ScrollState TCustomGrid::VertState() {
  return {topLeft_.Y - fixedRows_, VisibleRowCount(), RowCount() - fixedRows_};
}

ui_scroll::ScrollState TCustomGrid::HorzState() {
  return {topLeft_.X - fixedCols_, VisibleColCount(), ColCount() - fixedCols_};
}

void TCustomGrid::UpdateBars() {
  const bool horz = HorzBarShown();
  const bool vert = VertBarShown();
  if (horz == barsShown_[0] && vert == barsShown_[1]) return;
  barsShown_[0] = horz;
  barsShown_[1] = vert;
  if (HandleAllocated()) {
    // The client area changes with the bars.
    InvalidateRect(Handle(), nullptr, false);
    Perform(WM_SIZE, SIZE_RESTORED, MakeLParam(ClientWidth(), ClientHeight()));
  }
  ClampCurrent();
}

void TCustomGrid::DrawBars(HDC dc) {
  if (barsShown_[1]) ui_scroll::DrawScrollBar(dc, VertBarRect(), true, VertState());
  if (barsShown_[0]) ui_scroll::DrawScrollBar(dc, HorzBarRect(), false, HorzState());
  if (barsShown_[0] && barsShown_[1]) {
    const TRect v = VertBarRect(), h = HorzBarRect();
    FillRect(dc, Rect(v.Left, h.Top, v.Right, h.Bottom), clBtnFace);
  }
}

void TCustomGrid::Scroll(bool vertical, unsigned request, int thumbPosition) {
  const ui_scroll::ScrollState state = vertical ? VertState() : HorzState();
  const int first = vertical ? fixedRows_ : fixedCols_;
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
    position = state.Range;
    break;
  default:
    return;
  }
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
  const Axis columns = Columns(clip.Right);
  const Axis rows = Rows(clip.Bottom);
  for (std::size_t r = 0; r < rows.Index.size(); ++r) {
    const int row = rows.Index[r];
    const int top = rows.Start[r];
    if (!Overlaps(top, top + RowExtent(row), clip.Top, clip.Bottom)) continue;
    for (std::size_t c = 0; c < columns.Index.size(); ++c) {
      const int col = columns.Index[c];
      const int left = columns.Start[c];
      const TRect cell = Rect(left, top, left + ColWidths(col), top + RowHeights(row));
      const TRect withLines =
          Rect(cell.Left, cell.Top, cell.Right + gridLineWidth_, cell.Bottom + gridLineWidth_);
      if (!Overlaps(withLines.Left, withLines.Right, clip.Left, clip.Right)) continue;
      if (!Shows(dc, withLines)) continue;
      DrawOneCell(col, row, cell, dc);
    }
  }
  // What lies beyond the last column and row.
  if (columns.End < clip.Right)
    FillRect(dc, Rect(std::max(columns.End, clip.Left), clip.Top, clip.Right, clip.Bottom),
             Color());
  if (rows.End < clip.Bottom)
    FillRect(dc,
             Rect(clip.Left, std::max(rows.End, clip.Top), std::min(columns.End, clip.Right),
                  clip.Bottom),
             Color());
}

void TCustomGrid::DrawOneCell(int ACol, int ARow, const TRect& cell, HDC dc) {
  TCanvas* canvas = Canvas();
  const bool fixed = ACol < fixedCols_ || ARow < fixedRows_;
  TGridDrawState state;
  if (fixed) state.Include(gdFixed);
  const bool focusedCell = ACol == current_.X && ARow == current_.Y;
  if (!fixed && focusedCell && Focused()) state.Include(gdFocused);
  if (!fixed && InSelection(ACol, ARow)) state.Include(gdSelected);

  // The cell's lines: right and bottom belong to the cell.
  if (gridLineWidth_ > 0) {
    const bool vert = options_.Contains(fixed ? goFixedVertLine : goVertLine);
    const bool horz = options_.Contains(fixed ? goFixedHorzLine : goHorzLine);
    const TColor lineColor = fixed ? clBlack : clSilver;
    const TColor background = fixed ? fixedColor_ : Color();
    FillRect(dc,
             Rect(cell.Right, cell.Top, cell.Right + gridLineWidth_, cell.Bottom + gridLineWidth_),
             vert ? lineColor : background);
    FillRect(dc, Rect(cell.Left, cell.Bottom, cell.Right, cell.Bottom + gridLineWidth_),
             horz ? lineColor : background);
  }

  canvas->Font()->Assign(Font());
  canvas->Brush()->SetStyle(bsSolid);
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
  if (defaultDrawing_) canvas->FillRect(cell);
  DrawCell(ACol, ARow, cell, state);
  if (defaultDrawing_ && fixed && Ctl3D() && options_.Contains(goFixedVertLine) &&
      options_.Contains(goFixedHorzLine)) {
    TRect edge = cell;
    DrawEdge(dc, edge, BDR_RAISEDINNER, BF_RECT);
  }
  if (defaultDrawing_ && state.Contains(gdFocused) && !options_.Contains(goRowSelect))
    DrawFocusRect(dc, cell);
}

void TCustomGrid::DrawCell(int ACol, int ARow, TRect rect, TGridDrawState state) {
  OnDrawCell(this, ACol, ARow, rect, state);
}

// --- input

void TCustomGrid::KeyDown(std::uint16_t& key, TShiftState shift) {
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
    if (rowSelect || ctrl) target.Y = fixedRows_;
    target.X = fixedCols_;
    break;
  case VK_END:
    if (rowSelect || ctrl) target.Y = RowCount() - 1;
    target.X = ColCount() - 1;
    break;
  case VK_TAB:
    if (!options_.Contains(goTabs) || ctrl) return;
    if (shift.Contains(ssShift)) {
      if (target.X > fixedCols_) {
        --target.X;
      } else if (target.Y > fixedRows_) {
        target.X = ColCount() - 1;
        --target.Y;
      }
    } else {
      if (target.X < ColCount() - 1) {
        ++target.X;
      } else if (target.Y < RowCount() - 1) {
        target.X = fixedCols_;
        ++target.Y;
      }
    }
    MoveCurrent(target.X, target.Y, false, true);
    key = 0;
    return;
  default:
    return;
  }
  const bool extend = shift.Contains(ssShift) && options_.Contains(goRangeSelect);
  MoveCurrent(target.X, target.Y, extend, true);
}

int TCustomGrid::ColumnEdgeAt(int x, int y) {
  if (y >= FixedHeight()) return -1;
  const Axis columns = Columns(ClientWidth());
  for (std::size_t i = 0; i < columns.Index.size(); ++i) {
    const int edge = columns.Start[i] + ColWidths(columns.Index[i]);
    if (x >= edge - SizingMargin && x <= edge + gridLineWidth_ + SizingMargin)
      return columns.Index[i];
  }
  return -1;
}

int TCustomGrid::RowEdgeAt(int x, int y) {
  if (x >= FixedWidth()) return -1;
  const Axis rows = Rows(ClientHeight());
  for (std::size_t i = 0; i < rows.Index.size(); ++i) {
    const int edge = rows.Start[i] + RowHeights(rows.Index[i]);
    if (y >= edge - SizingMargin && y <= edge + gridLineWidth_ + SizingMargin) return rows.Index[i];
  }
  return -1;
}

void TCustomGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft) {
    if (CanFocus() && !Focused()) SetFocus();
    if (options_.Contains(goColSizing) && (dragIndex_ = ColumnEdgeAt(x, y)) >= 0) {
      drag_ = Drag::ColSize;
      dragOrigin_ = x;
      dragSize_ = ColWidths(dragIndex_);
    } else if (options_.Contains(goRowSizing) && (dragIndex_ = RowEdgeAt(x, y)) >= 0) {
      drag_ = Drag::RowSize;
      dragOrigin_ = y;
      dragSize_ = RowHeights(dragIndex_);
    } else {
      const TGridCoord cell = MouseCoord(x, y);
      if (cell.X >= fixedCols_ && cell.Y >= fixedRows_) {
        const bool extend = shift.Contains(ssShift) && options_.Contains(goRangeSelect);
        MoveCurrent(cell.X, cell.Y, extend, true);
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
    if (cell.X >= fixedCols_ && cell.Y >= fixedRows_)
      MoveCurrent(cell.X, cell.Y, options_.Contains(goRangeSelect), true);
    break;
  }
  case Drag::ColSize:
    SetColWidths(dragIndex_, std::max(1, dragSize_ + x - dragOrigin_));
    break;
  case Drag::RowSize:
    SetRowHeights(dragIndex_, std::max(1, dragSize_ + y - dragOrigin_));
    break;
  case Drag::VertThumb:
  case Drag::HorzThumb: {
    // The capture brings the moves in client coordinates; the bar lies in window coordinates.
    const bool vertical = drag_ == Drag::VertThumb;
    const TRect insets = NonClientInsets();
    const int along = vertical ? y + insets.Top : x + insets.Left;
    const ui_scroll::ScrollState state = vertical ? VertState() : HorzState();
    const TRect bar = vertical ? VertBarRect() : HorzBarRect();
    const int position = ui_scroll::PositionAtThumb(bar, vertical, along - dragOrigin_, state);
    dragSize_ = position;
    if (options_.Contains(goThumbTracking)) Scroll(vertical, SB_THUMBTRACK, position);
    break;
  }
  case Drag::None:
    break;
  }
  TCustomControl::MouseMove(shift, x, y);
}

void TCustomGrid::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (drag_ == Drag::VertThumb || drag_ == Drag::HorzThumb) {
    Scroll(drag_ == Drag::VertThumb, SB_THUMBPOSITION, dragSize_);
    if (GetCapture() == Handle()) ReleaseCapture();
  }
  drag_ = Drag::None;
  dragIndex_ = -1;
  TCustomControl::MouseUp(button, shift, x, y);
}

bool TCustomGrid::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) {
  if (TCustomControl::DoMouseWheel(shift, wheelDelta, mousePos)) return true;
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
    UpdateBars();
    ClampCurrent();
    return;
  case CM_FONTCHANGED:
  case CM_COLORCHANGED:
    TCustomControl::Dispatch(m);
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
    TCustomControl::DefaultHandler(m);
    if (auto* r = reinterpret_cast<TRect*>(m.LParam)) {
      if (barsShown_[1]) r->Right = std::max(r->Left, r->Right - GetSystemMetrics(SM_CXVSCROLL));
      if (barsShown_[0]) r->Bottom = std::max(r->Top, r->Bottom - GetSystemMetrics(SM_CYHSCROLL));
    }
    return;
  }
  case WM_NCPAINT:
    TCustomControl::DefaultHandler(m);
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
    const TPoint p{m.XPos() - window.Left, m.YPos() - window.Top};
    if (barsShown_[1] && PtInRect(VertBarRect(), p)) m.Result = HTVSCROLL;
    if (barsShown_[0] && PtInRect(HorzBarRect(), p)) m.Result = HTHSCROLL;
    return;
  }
  case WM_NCLBUTTONDOWN:
  case WM_NCLBUTTONDBLCLK: {
    const bool vertical = m.WParam == static_cast<WPARAM>(HTVSCROLL);
    if (!vertical && m.WParam != static_cast<WPARAM>(HTHSCROLL)) return;
    TRect window;
    GetWindowRect(Handle(), window);
    const TPoint at{m.XPos() - window.Left, m.YPos() - window.Top};
    const TRect bar = vertical ? VertBarRect() : HorzBarRect();
    const ui_scroll::ScrollState state = vertical ? VertState() : HorzState();
    const TRect thumb = ui_scroll::ThumbRect(bar, vertical, state);
    if (thumb.Width() > 0 && PtInRect(thumb, at)) {
      drag_ = vertical ? Drag::VertThumb : Drag::HorzThumb;
      dragOrigin_ = vertical ? at.Y - thumb.Top : at.X - thumb.Left;
      dragSize_ = state.Position;
      SetCapture(Handle());
      return;
    }
    Perform(vertical ? WM_VSCROLL : WM_HSCROLL, ui_scroll::ScrollBarHit(bar, vertical, at, state),
            0);
    return;
  }
  case WM_VSCROLL:
  case WM_HSCROLL:
    Scroll(m.Msg == WM_VSCROLL, m.WParamLo(), static_cast<std::int16_t>(m.WParamHi()));
    return;
  case WM_GETDLGCODE:
    m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
    if (options_.Contains(goTabs)) m.Result |= DLGC_WANTTAB;
    return;
  default:
    TCustomControl::DefaultHandler(m);
    return;
  }
}

// ---------------------------------------------------------------------------------------------
// TDrawGrid, TStringGrid

namespace {

template <class T> void PublishGrid(TClassBuilder<T>& c) {
  ui_published::Geometry(c);
  ui_published::Look(c);
  ui_published::MouseEvents(c);
  ui_published::FocusAndKeys(c);
  c.Property("BorderStyle", &T::BorderStyle, &T::SetBorderStyle, "TBorderStyle",
             {"bsNone", "bsSingle"});
  c.Property("ColCount", &T::ColCount, &T::SetColCount);
  c.Property("RowCount", &T::RowCount, &T::SetRowCount);
  c.Property("FixedCols", &T::FixedCols, &T::SetFixedCols);
  c.Property("FixedRows", &T::FixedRows, &T::SetFixedRows);
  c.Property("FixedColor", &T::FixedColor, &T::SetFixedColor, "TColor");
  c.Property("DefaultColWidth", &T::DefaultColWidth, &T::SetDefaultColWidth);
  c.Property("DefaultRowHeight", &T::DefaultRowHeight, &T::SetDefaultRowHeight);
  c.Property("DefaultDrawing", &T::DefaultDrawing, &T::SetDefaultDrawing);
  c.Property("GridLineWidth", &T::GridLineWidth, &T::SetGridLineWidth);
  c.Property("Options", &T::Options, &T::SetOptions, "TGridOptions",
             {"goFixedVertLine", "goFixedHorzLine", "goVertLine", "goHorzLine", "goRangeSelect",
              "goDrawFocusSelected", "goRowSizing", "goColSizing", "goRowMoving", "goColMoving",
              "goEditing", "goTabs", "goRowSelect", "goAlwaysShowEditor", "goThumbTracking"});
  c.Property("ScrollBars", &T::ScrollBars, &T::SetScrollBars, "TScrollStyle",
             {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"});
  c.template Event<void(TObject*, int, int, TRect, TGridDrawState)>("OnDrawCell", "TDrawCellEvent",
                                                                    &T::OnDrawCell);
  c.template Event<void(TObject*, int, int, bool&)>("OnSelectCell", "TSelectCellEvent",
                                                    &T::OnSelectCell);
  c.template Event<void(TObject*)>("OnTopLeftChanged", "TNotifyEvent", &T::OnTopLeftChanged);
}

} // namespace

RP_IMPLEMENT_CLASS(TDrawGrid, TCustomGrid) {
  PublishGrid(c);
}

TDrawGrid::TDrawGrid(TComponent* owner) : TCustomGrid(owner) {}

RP_IMPLEMENT_CLASS(TStringGrid, TDrawGrid) {}

TStringGrid::TStringGrid(TComponent* owner) : TDrawGrid(owner) {
  SizeChanged(0, 0);
}

TStringGrid::~TStringGrid() = default;

const AnsiString& TStringGrid::Cells(int ACol, int ARow) const {
  static const AnsiString empty;
  if (ARow < 0 || static_cast<std::size_t>(ARow) >= cells_.size()) return empty;
  const auto& row = cells_[static_cast<std::size_t>(ARow)];
  if (ACol < 0 || static_cast<std::size_t>(ACol) >= row.size()) return empty;
  return row[static_cast<std::size_t>(ACol)];
}

void TStringGrid::SetCells(int ACol, int ARow, const AnsiString& value) {
  if (ACol < 0 || ACol >= ColCount() || ARow < 0 || ARow >= RowCount())
    throw EInvalidGridOperation("Gitterindex außerhalb des Bereichs");
  AnsiString& cell = cells_[static_cast<std::size_t>(ARow)][static_cast<std::size_t>(ACol)];
  if (cell == value) return;
  cell = value;
  InvalidateCell(ACol, ARow);
}

void TStringGrid::SizeChanged(int, int) {
  cells_.resize(static_cast<std::size_t>(RowCount()));
  for (auto& row : cells_)
    row.resize(static_cast<std::size_t>(ColCount()));
}

void TStringGrid::DrawCell(int ACol, int ARow, TRect rect, TGridDrawState state) {
  if (DefaultDrawing()) DrawGridCellText(Canvas(), rect, Cells(ACol, ARow), taLeftJustify);
  TDrawGrid::DrawCell(ACol, ARow, rect, state);
}
