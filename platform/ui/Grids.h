#pragma once
// The grids: a self-drawn control of the layer showing a table of cells with fixed (title) rows
// and columns at the top and left, a current cell moved by keys and mouse, and its own scroll
// bars in the non-client area. TCustomGrid holds the geometry, scrolling, selection, input and
// painting; TDrawGrid leaves the cells to OnDrawCell; TStringGrid keeps a text per cell.
//
// Painting is bounded by what changed: Paint draws only the cells inside the canvas's clip
// rectangle (and, of those, the ones inside the invalid region), and a move of the current cell
// invalidates only the old and the new cell (rows with goRowSelect), so a grid of thousands of
// rows and dozens of columns moves its current cell as fast as a small one.
#include "platform/ui/Controls.h"
#include "platform/ui/ScrollBars.h"
#include "platform/ui/StdCtrls.h"

#include "platform/rtl/Exceptions.h"

#include <cstdint>
#include <vector>

// A grid asked for an impossible layout (no scrolling row or column left, an index outside the
// table).
RP_EXCEPTION_CLASS(EInvalidGridOperation, Exception)

enum TGridOption {
  goFixedVertLine,
  goFixedHorzLine,
  goVertLine,
  goHorzLine,
  goRangeSelect,
  goDrawFocusSelected,
  goRowSizing,
  goColSizing,
  goRowMoving,
  goColMoving,
  goEditing,
  goTabs,
  goRowSelect,
  goAlwaysShowEditor,
  goThumbTracking
};
inline constexpr TEnumNames<TGridOption> kGridOptionsNames{
    "TGridOptions", "goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect, "
                    "goDrawFocusSelected, goRowSizing, goColSizing, goRowMoving, goColMoving, "
                    "goEditing, goTabs, goRowSelect, goAlwaysShowEditor, goThumbTracking"};
using TGridOptions = TSet<TGridOption>;

enum TGridDrawStateFlag { gdSelected, gdFocused, gdFixed };
using TGridDrawState = TSet<TGridDrawStateFlag>;

struct TGridCoord {
  int X = 0;
  int Y = 0;
  friend bool operator==(const TGridCoord&, const TGridCoord&) = default;
};

// A block of cells, corners included (Left/Top and Right/Bottom are column and row numbers).
struct TGridRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  friend bool operator==(const TGridRect&, const TGridRect&) = default;
};

namespace grid_detail {

// One direction of a grid: its columns (widths) or its rows (heights), the first Fixed of them
// fixed, each followed by a grid line of Line pixels. "first" is the first scrolling item shown
// (LeftCol or TopRow); "room" and "limit" are pixels of the client area.
struct Axis {
  std::vector<int> Sizes;
  int Fixed = 1;
  int Default = 64;
  int Line = 1;

  int Count() const { return static_cast<int>(Sizes.size()); }
  int Size(int index) const;
  int Extent(int index) const { return Size(index) + Line; }
  int FixedExtent() const;
  int TotalExtent() const;
  // Scrolling items shown whole in room pixels from first on (at least 1).
  int WholeFrom(int first, int room) const;
  // The first scrolling item with which index is the last one shown whole in room pixels.
  int FirstToShow(int index, int room) const;
  // The items shown within limit pixels (fixed ones first), with their start pixels; End is the
  // first pixel after the last.
  struct Layout {
    std::vector<int> Index;
    std::vector<int> Start;
    int End = 0;
  };
  Layout Lay(int first, int limit) const;
  // The start pixel of index; -1 when it does not show.
  int StartOf(int index, int first, int limit) const;
  // The item under a pixel; -1 when none.
  int At(int pixel, int first) const;
  // The item whose far edge (its line included) lies within margin of pixel; -1 when none.
  int EdgeAt(int pixel, int first, int limit, int margin) const;
};

} // namespace grid_detail

using TDrawCellEvent =
    TEvent<void(TObject* Sender, int ACol, int ARow, TRect Rect, TGridDrawState State)>;
using TSelectCellEvent = TEvent<void(TObject* Sender, int ACol, int ARow, bool& CanSelect)>;
using TMovedEvent = TEvent<void(TObject* Sender, int FromIndex, int ToIndex)>;

class TCustomGrid;

// The editor a grid shows over its current cell while editing (goEditing): Enter keeps the
// text, Escape drops it, and the keys that move the current cell keep the text and move.
class TInplaceEdit : public TEdit {
  RP_DECLARE_CLASS(TInplaceEdit)
public:
  explicit TInplaceEdit(TComponent* owner);
  TCustomGrid* Grid() const;
  void Dispatch(TMessage& message) override;

protected:
  void KeyDown(std::uint16_t& key, TShiftState shift) override;
};

class TCustomGrid : public TCustomControl {
  RP_DECLARE_CLASS(TCustomGrid)
public:
  explicit TCustomGrid(TComponent* owner);
  ~TCustomGrid() override;

  // --- size of the table
  int ColCount() const { return cols_.Count(); }
  void SetColCount(int value);
  int RowCount() const { return rows_.Count(); }
  void SetRowCount(int value);
  // Fixed rows and columns stay in place while the rest scrolls; at least one scrolling row and
  // column remain (EInvalidGridOperation otherwise).
  int FixedCols() const { return cols_.Fixed; }
  void SetFixedCols(int value);
  int FixedRows() const { return rows_.Fixed; }
  void SetFixedRows(int value);

  // --- sizes
  int DefaultColWidth() const { return cols_.Default; }
  void SetDefaultColWidth(int value);
  int DefaultRowHeight() const { return rows_.Default; }
  void SetDefaultRowHeight(int value);
  int ColWidths(int index) const { return cols_.Size(index); }
  void SetColWidths(int index, int value);
  int RowHeights(int index) const { return rows_.Size(index); }
  void SetRowHeights(int index, int value);
  int GridLineWidth() const { return cols_.Line; }
  void SetGridLineWidth(int value);

  // --- the current cell and the selection
  int Col() const { return current_.X; }
  void SetCol(int value);
  int Row() const { return current_.Y; }
  void SetRow(int value);
  // The selected block (the current cell alone unless goRangeSelect widened it).
  TGridRect Selection() const;
  void SetSelection(const TGridRect& value);

  // --- scrolling
  int TopRow() const { return topLeft_.Y; }
  void SetTopRow(int value);
  int LeftCol() const { return topLeft_.X; }
  void SetLeftCol(int value);
  // Scrolling rows and columns wholly visible from TopRow/LeftCol on (at least 1).
  int VisibleRowCount();
  int VisibleColCount();

  // --- look and behaviour
  TGridOptions Options() const { return options_; }
  void SetOptions(TGridOptions value);
  TColor FixedColor() const { return fixedColor_; }
  void SetFixedColor(TColor value);
  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle value);
  bool DefaultDrawing() const { return defaultDrawing_; }
  void SetDefaultDrawing(bool value);
  TCanvas* Canvas() const { return TCustomControl::Canvas(); }

  // --- geometry
  // The cell's rectangle in client coordinates without its grid lines; empty when the cell does
  // not show (scrolled out, or outside the table).
  TRect CellRect(int ACol, int ARow);
  // The cell under a client point; (-1, -1) outside the cells.
  TGridCoord MouseCoord(int x, int y);
  void MouseToCell(int x, int y, int& ACol, int& ARow);
  void InvalidateCell(int ACol, int ARow);
  void InvalidateRow(int ARow);
  void InvalidateCol(int ACol);
  void InvalidateGrid();

  // --- editing (goEditing)
  // True while the editor shows over the current cell.
  bool EditorMode() const;
  TInplaceEdit* InplaceEditor() const { return editor_; }

  TDrawCellEvent OnDrawCell;
  TSelectCellEvent OnSelectCell;
  TNotifyEvent OnTopLeftChanged;

  void Dispatch(TMessage& message) override;
  void DefaultHandler(TMessage& message) override;

protected:
  // Draws one cell inside rect (grid lines excluded) on Canvas; the background is already
  // filled when DefaultDrawing is on. The base fires OnDrawCell.
  virtual void DrawCell(int ACol, int ARow, TRect rect, TGridDrawState state);
  // May the cell become the current one? The base asks OnSelectCell.
  virtual bool SelectCell(int ACol, int ARow);
  virtual void TopLeftChanged();
  // The table's size changed (rows or columns added or removed).
  virtual void SizeChanged(int oldColCount, int oldRowCount) {}
  // Called after the current cell moved (Col/Row hold the new one).
  virtual void CurrentCellMoved() {}
  // A column's width changed (by the program or by the user's drag).
  virtual void ColWidthChanged(int ACol) {}
  // The text the editor starts with, and where its text goes when kept.
  virtual AnsiString GetEditText(int ACol, int ARow) { return {}; }
  virtual void SetEditText(int ACol, int ARow, const AnsiString& value) {}
  // May the editor show now? (goEditing without goRowSelect.)
  virtual bool CanEditShow() const;
  void KeyPress(char& key) override;
  void Paint() override;
  void KeyDown(std::uint16_t& key, TShiftState shift) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  bool DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) override;
  // Makes (ACol, ARow) the current cell as the user's move does: OnSelectCell may refuse it;
  // the cell is scrolled into view; with extend (Shift and goRangeSelect) the selection grows
  // from its anchor. Returns False when refused.
  bool MoveCurrent(int ACol, int ARow, bool extend, bool show);
  // The same without asking SelectCell (a program's own move).
  void FocusCell(int ACol, int ARow, bool extend);
  // The cell whose right edge or bottom edge lies under a point of the fixed row (column
  // sizing) or fixed column (row sizing); -1 when none.
  int ColumnEdgeAt(int x, int y);
  int RowEdgeAt(int x, int y);
  // Scrolls so that the cell shows whole (as far as the client area allows).
  void ScrollIntoView(int ACol, int ARow);
  void CreateWnd() override;
  // Moves a column or row to another place (its size, the current cell and the selection go
  // with it), then calls ColumnMoved/RowMoved. The user's drag of a fixed cell ends here.
  void MoveColumn(int FromIndex, int ToIndex);
  void MoveRow(int FromIndex, int ToIndex);
  virtual void ColumnMoved(int FromIndex, int ToIndex) {}
  virtual void RowMoved(int FromIndex, int ToIndex) {}

private:
  enum class Drag { None, Select, ColSize, RowSize, ColMove, RowMove, VertThumb, HorzThumb };
  bool Resize(grid_detail::Axis& axis, int count);
  void SetFixed(grid_detail::Axis& axis, int value, const char* error);
  void SetDefaultSize(grid_detail::Axis& axis, int value);
  bool SetSize(grid_detail::Axis& axis, int index, int value);
  // The largest TopRow / LeftCol at which the last row / column still shows whole.
  int MaxFirst(const grid_detail::Axis& axis, int clientSize) const;
  bool InSelection(int ACol, int ARow) const;
  void InvalidateSelection(const TGridRect& selection);
  void SetTopLeft(int left, int top);
  void ClampCurrent();
  void DrawOneCell(int ACol, int ARow, const TRect& rect, HDC dc);
  // Moves an item of axis and the current cell's and anchor's coordinate along that axis.
  bool MoveItem(grid_detail::Axis& axis, int TGridCoord::*coord, int from, int to);
  // Dragging a column or row: where it would land, and the insertion line that shows it.
  void TrackMove(int x, int y);
  TRect MoveLineRect();
  void InvalidateMoveLine();

  // Scroll bars in the non-client area.
  bool VertBarShown();
  bool HorzBarShown();
  TRect FrameInner();
  TRect VertBarRect();
  TRect HorzBarRect();
  ui_scroll::ScrollState BarState(bool vertical);
  void DrawBars(HDC dc);
  void Scroll(bool vertical, unsigned request, int thumbPosition);
  void UpdateBars();
  friend class TInplaceEdit;
  void ShowEditor(const AnsiString* typed);
  void HideEditor(bool keep);

  grid_detail::Axis cols_;
  grid_detail::Axis rows_;
  TGridCoord current_{1, 1};
  TGridCoord anchor_{1, 1};
  TGridCoord topLeft_{1, 1};
  TGridOptions options_{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect};
  TColor fixedColor_ = clBtnFace;
  TScrollStyle scrollBars_ = ssBoth;
  bool defaultDrawing_ = true;
  bool barsShown_[2] = {false, false};
  Drag drag_ = Drag::None;
  int dragIndex_ = -1; // the column or row being sized
  int dragOrigin_ = 0; // pixel where the drag began (sizing) or inside the thumb (thumb drag)
  int dragSize_ = 0;
  int movePos_ = -1;               // where the column or row being dragged would land
  TInplaceEdit* editor_ = nullptr; // owned by the grid (as its component)
};

// A grid whose cells the program draws in OnDrawCell.
class TDrawGrid : public TCustomGrid {
  RP_DECLARE_CLASS(TDrawGrid)
public:
  explicit TDrawGrid(TComponent* owner);

  TMovedEvent OnColumnMoved;
  TMovedEvent OnRowMoved;

protected:
  void ColumnMoved(int FromIndex, int ToIndex) override;
  void RowMoved(int FromIndex, int ToIndex) override;
};

// A grid that keeps a text per cell and draws it (then fires OnDrawCell, which may draw over
// it).
class TStringGrid : public TDrawGrid {
  RP_DECLARE_CLASS(TStringGrid)
public:
  explicit TStringGrid(TComponent* owner);
  ~TStringGrid() override;

  const AnsiString& Cells(int ACol, int ARow) const;
  void SetCells(int ACol, int ARow, const AnsiString& value);

protected:
  void DrawCell(int ACol, int ARow, TRect rect, TGridDrawState state) override;
  void SizeChanged(int oldColCount, int oldRowCount) override;
  void ColumnMoved(int FromIndex, int ToIndex) override;
  void RowMoved(int FromIndex, int ToIndex) override;
  AnsiString GetEditText(int ACol, int ARow) override { return Cells(ACol, ARow); }
  void SetEditText(int ACol, int ARow, const AnsiString& value) override {
    SetCells(ACol, ARow, value);
  }

private:
  // Row by row; resized with the table, keeping what still fits.
  std::vector<std::vector<AnsiString>> cells_;
};

// The common cell text drawing of the grids: the text inside rect, 2 pixels in, clipped to the
// cell, aligned as asked.
void DrawGridCellText(TCanvas* canvas, const TRect& rect, const AnsiString& text,
                      TAlignment alignment);
