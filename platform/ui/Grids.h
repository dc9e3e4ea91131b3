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

using TDrawCellEvent =
    TEvent<void(TObject* Sender, int ACol, int ARow, TRect Rect, TGridDrawState State)>;
using TSelectCellEvent = TEvent<void(TObject* Sender, int ACol, int ARow, bool& CanSelect)>;

class TCustomGrid : public TCustomControl {
  RP_DECLARE_CLASS(TCustomGrid)
public:
  explicit TCustomGrid(TComponent* owner);
  ~TCustomGrid() override;

  // --- size of the table
  int ColCount() const { return static_cast<int>(colWidths_.size()); }
  void SetColCount(int value);
  int RowCount() const { return static_cast<int>(rowHeights_.size()); }
  void SetRowCount(int value);
  // Fixed rows and columns stay in place while the rest scrolls; at least one scrolling row and
  // column remain (EInvalidGridOperation otherwise).
  int FixedCols() const { return fixedCols_; }
  void SetFixedCols(int value);
  int FixedRows() const { return fixedRows_; }
  void SetFixedRows(int value);

  // --- sizes
  int DefaultColWidth() const { return defaultColWidth_; }
  void SetDefaultColWidth(int value);
  int DefaultRowHeight() const { return defaultRowHeight_; }
  void SetDefaultRowHeight(int value);
  int ColWidths(int index) const;
  void SetColWidths(int index, int value);
  int RowHeights(int index) const;
  void SetRowHeights(int index, int value);
  int GridLineWidth() const { return gridLineWidth_; }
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

private:
  enum class Drag { None, Select, ColSize, RowSize, VertThumb, HorzThumb };
  // Pixel starts of the visible columns/rows (fixed first, then from LeftCol/TopRow), with the
  // line after each; end is the first pixel past the last visible one.
  struct Axis {
    std::vector<int> Index; // column or row numbers in display order
    std::vector<int> Start; // their left or top pixel
    int End = 0;
  };
  Axis Columns(int limit);
  Axis Rows(int limit);
  int ColumnExtent(int index) const { return ColWidths(index) + LineWidthAfter(index, true); }
  int RowExtent(int index) const { return RowHeights(index) + LineWidthAfter(index, false); }
  int LineWidthAfter(int index, bool column) const;
  int FixedWidth() const;
  int FixedHeight() const;
  // The largest TopRow / LeftCol at which the last row / column still shows whole.
  int MaxTopRow();
  int MaxLeftCol();
  bool InSelection(int ACol, int ARow) const;
  void InvalidateSelection(const TGridRect& selection);
  void SetTopLeft(int left, int top);
  void ClampCurrent();
  void DrawOneCell(int ACol, int ARow, const TRect& rect, HDC dc);
  void DrawLines(const Axis& columns, const Axis& rows, const TRect& clip);

  // Scroll bars in the non-client area.
  bool VertBarShown();
  bool HorzBarShown();
  TRect FrameInner();
  TRect VertBarRect();
  TRect HorzBarRect();
  ui_scroll::ScrollState VertState();
  ui_scroll::ScrollState HorzState();
  void DrawBars(HDC dc);
  void Scroll(bool vertical, unsigned request, int thumbPosition);
  void UpdateBars();

  std::vector<int> colWidths_;
  std::vector<int> rowHeights_;
  int fixedCols_ = 1;
  int fixedRows_ = 1;
  int defaultColWidth_ = 64;
  int defaultRowHeight_ = 24;
  int gridLineWidth_ = 1;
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
};

// A grid whose cells the program draws in OnDrawCell.
class TDrawGrid : public TCustomGrid {
  RP_DECLARE_CLASS(TDrawGrid)
public:
  explicit TDrawGrid(TComponent* owner);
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

private:
  // Row by row; resized with the table, keeping what still fits.
  std::vector<std::vector<AnsiString>> cells_;
};

// The common cell text drawing of the grids: the text inside rect, 2 pixels in, clipped to the
// cell, aligned as asked.
void DrawGridCellText(TCanvas* canvas, const TRect& rect, const AnsiString& text,
                      TAlignment alignment);
