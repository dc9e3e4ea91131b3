#pragma once
// The data-bound string grid: a data grid with one fixed title row and one fixed column whose
// cells read as texts (Cells[ACol][ARow]: column 0 and row 0 are the fixed ones, so cell [1, 1]
// is the first column's text of the first record), optionally rendered as HTML fragments by the
// HTML label's renderer, with per-cell borders asked through OnGetCellBorder and OnDrawCell
// fired after the default drawing so that its handler draws on top.
#include "platform/datacontrols/DBGrids.h"

// One side of a cell's border: drawn inside the cell, Width pixels thick.
struct TCellBorder {
  bool Show = false;
  TColor Color = clBlack;
  int Width = 1;
};

struct TCellBorders {
  TCellBorder Left, Top, Right, Bottom;
  // The same border on all four sides.
  void SetAll(TColor color, int width = 1) {
    for (TCellBorder* side : {&Left, &Top, &Right, &Bottom})
      *side = {true, color, width};
  }
};

using TGetCellBorderEvent =
    TEvent<void(TObject* Sender, int ACol, int ARow, TCellBorders& Borders)>;

class TDBStringGrid : public TCustomDBGrid {
  RP_DECLARE_CLASS(TDBStringGrid)
public:
  explicit TDBStringGrid(TComponent* owner);

  AnsiString Cells(int ACol, int ARow) const { return CellText(ACol, ARow); }
  // Cell texts are HTML fragments (bold, fonts and colours, ...), drawn by the HTML renderer.
  bool CellHTML() const { return cellHTML_; }
  void SetCellHTML(bool value);

  TGetCellBorderEvent OnGetCellBorder;

protected:
  void DrawCellText(const TRect& rect, const AnsiString& text, TAlignment alignment) override;
  void DrawCell(int ACol, int ARow, TRect rect, TGridDrawState state) override;

private:
  bool cellHTML_ = false;
};
