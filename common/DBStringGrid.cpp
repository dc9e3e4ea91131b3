/*
 * Draws the data-bound string grid's cells and publishes its properties by name. DrawCell runs the
 * inherited default drawing, then the borders an OnGetCellBorder handler fills in, then
 * TCustomGrid::DrawCell, so the handlers of that call draw over both. When CellHTML is on, the
 * grid's text drawing sends texts with markup to the HTML label's renderer and all others down the
 * plain path.
 */
#include "common/DBStringGrid.h"

#include "common/SB_htmlabel.h"
#include "platform/ui/Published.h"

namespace {

// Fills each shown side as a solid strip inside the cell, Width pixels thick from its own edge.
// For example, a cell (10,20)-(110,40) with a Right border of width 2 gets the strip
// (108,20)-(110,40). Sides overlap at the corners, where the later side paints over the earlier
// one.
void DrawBorders(TCanvas* canvas, const TRect& cell, const TCellBorders& borders) {
  auto side = [&](const TCellBorder& border, TRect r) {
    // A hidden side or a width of zero or less draws nothing, so a default TCellBorder (Show
    // false) leaves that edge untouched.
    if (!border.Show || border.Width <= 0) return;
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(border.Color);
    canvas->FillRect(r);
  };
  side(borders.Left, Rect(cell.Left, cell.Top, cell.Left + borders.Left.Width, cell.Bottom));
  side(borders.Top, Rect(cell.Left, cell.Top, cell.Right, cell.Top + borders.Top.Width));
  side(borders.Right, Rect(cell.Right - borders.Right.Width, cell.Top, cell.Right, cell.Bottom));
  side(borders.Bottom,
       Rect(cell.Left, cell.Bottom - borders.Bottom.Width, cell.Right, cell.Bottom));
}

} // namespace

// Registers each published property with its getter and setter; BorderStyle takes its value names
// from kBorderStyleNames, and FixedColor is typed as TColor.
RP_IMPLEMENT_CLASS(TDBStringGrid, TCustomDBGrid) {
  ui_published::Control(c);
  c.Property("BorderStyle", &TDBStringGrid::BorderStyle, &TDBStringGrid::SetBorderStyle,
             kBorderStyleNames);
  c.Property("CellHTML", &TDBStringGrid::CellHTML, &TDBStringGrid::SetCellHTML);
  c.Property("Columns", &TDBStringGrid::Columns, &TDBStringGrid::SetColumns);
  c.Property("DataSource", &TDBStringGrid::DataSource, &TDBStringGrid::SetDataSource);
  c.Property("DefaultDrawing", &TDBStringGrid::DefaultDrawing, &TDBStringGrid::SetDefaultDrawing);
  c.Property("FixedColor", &TDBStringGrid::FixedColor, &TDBStringGrid::SetFixedColor, "TColor");
  c.template Event<void(TObject*, int, int, TRect, TGridDrawState)>("OnDrawCell", "TDrawCellEvent",
                                                                    &TDBStringGrid::OnDrawCell);
}

TDBStringGrid::TDBStringGrid(TComponent* owner) : TCustomDBGrid(owner) {
  // Titles and a fixed column always; the fixed column is the program's to draw on.
  indicatorMarks_ = false;
  // dgIndicator gives the fixed column 0 and dgTitles the fixed row 0, which is why data cells
  // start at Cells(1, 1).
  SetOptions({dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs});
  // Column 0 gets the default column width, the same as a data column.
  SetColWidths(0, DefaultColWidth());
}

// Only a real change repaints, and then the whole grid, since every cell's text path depends on
// the flag.
void TDBStringGrid::SetCellHTML(bool value) {
  if (value == cellHTML_) return;
  cellHTML_ = value;
  InvalidateGrid();
}

void TDBStringGrid::DrawCellText(const TRect& rect, const AnsiString& text, TAlignment alignment) {
  // Text without markup draws the plain way: the same picture for a fraction of the work.
  if (!cellHTML_ || text.find_first_of("<&") == AnsiString::npos) {
    TCustomDBGrid::DrawCellText(rect, text, alignment);
    return;
  }
  TCanvas* canvas = Canvas();
  // The device context is saved and its clip narrowed to the cell, so the renderer cannot paint
  // into the neighbours; RestoreDC at the end undoes the clip.
  const int saved = SaveDC(canvas->Handle());
  IntersectClipRect(canvas->Handle(), rect.Left, rect.Top, rect.Right, rect.Bottom);
  THTMLRenderSettings settings;
  // One line per cell: with wrapping off, a long fragment is cut at the cell's edge by the clip.
  settings.WordWrap = false;
  THTMLRenderResult result;
  // A clear brush lets the rendered text lie on the background that the default drawing painted;
  // the brush is set back to solid for the drawing that follows.
  canvas->Brush()->SetStyle(bsClear);
  // The text box is inset 2 pixels from the cell's left, top and right, and keeps the cell's
  // bottom.
  RenderHTML(canvas, text, Rect(rect.Left + 2, rect.Top + 2, rect.Right - 2, rect.Bottom), -1, -1,
             false, settings, result);
  canvas->Brush()->SetStyle(bsSolid);
  RestoreDC(canvas->Handle(), saved);
}

// Default drawing, then borders, then the base call, in that order, so each layer paints over the
// one before.
void TDBStringGrid::DrawCell(int ACol, int ARow, TRect rect, TGridDrawState state) {
  if (DefaultDrawing()) DefaultDrawCell(ACol, ARow, rect, state);
  // Borders are asked for only when a handler is assigned; each side starts hidden, and the
  // handler turns on the ones it wants.
  if (OnGetCellBorder.Assigned()) {
    TCellBorders borders;
    OnGetCellBorder(this, ACol, ARow, borders);
    DrawBorders(Canvas(), rect, borders);
    // A framed focused cell: the grid's dotted focus rectangle (an XOR) would break the frame.
    // Inverting the same dots here first makes the two cancel, and the frame stays whole.
    const bool framed = borders.Left.Show && borders.Top.Show && borders.Right.Show &&
                        borders.Bottom.Show && borders.Left.Width > 0 && borders.Top.Width > 0 &&
                        borders.Right.Width > 0 && borders.Bottom.Width > 0;
    if (framed && DefaultDrawing() && state.Contains(gdFocused))
      ::DrawFocusRect(Canvas()->Handle(), rect);
  }
  // Runs last in every case, whether or not default drawing or borders ran.
  TCustomGrid::DrawCell(ACol, ARow, rect, state);
}
