#pragma once
// Tables of the document model: a QTextTable in the document, whose cells are item containers
// of their own. The table item object lives as long as its QTextTable.
#include "platform/richtext/RVDocument.h"

#include "platform/ui/Graphics.h"

#include <QRectF>
#include <QTextTable>

#include <vector>

class TRVTableItemInfo;

// One cell: its items (a container like the document) and its look.
class TRVTableCellData : public TCustomRVData {
public:
  TRVTableCellData(TRVTableItemInfo* table, int row, int col);
  int Row() const { return row_; }
  int Col() const { return col_; }
  TRVTableItemInfo& Table() const { return *table_; }

  TColor Color() const;
  void SetColor(TColor value);
  TRVCellVAlign VAlign() const;
  void SetVAlign(TRVCellVAlign value);
  bool VisibleBorders(TRVBorderSide side) const;
  void SetVisibleBorders(TRVBorderSide side, bool value);
  TColor BorderColor() const;
  TColor BorderLightColor() const;
  int BestWidth() const;
  void SetBestWidth(int value);
  int BestHeight() const;
  void SetBestHeight(int value);
  int RowSpan() const;
  int ColSpan() const;

protected:
  QTextFrame::iterator Begin() const override;
  QTextFrame* Frame() const override;
  void Range(int& first, int& last) const override;

private:
  friend class TRVTableItemInfo;
  friend class RVFormatIO;
  QTextTableCell QtCell() const;
  int Property(int id, int fallback) const;
  void SetProperty(int id, int value);
  TRVTableItemInfo* table_;
  int row_, col_;
};

class QPainter;

class TRVTableItemInfo {
public:
  TRVTableItemInfo(TRVDocument* owner, QTextTable* table);
  ~TRVTableItemInfo();
  TRVTableItemInfo(const TRVTableItemInfo&) = delete;
  TRVTableItemInfo& operator=(const TRVTableItemInfo&) = delete;

  QTextTable* QtTable() const { return table_; }
  TRVDocument& Owner() const { return *owner_; }

  int RowCount() const;
  int ColCount() const;
  // The cell at (row, col); a cell covered by a merged one gives nullptr. Raises EListError
  // outside the table.
  TRVTableCellData* Cells(int row, int col) const;
  // The cell whose merged area covers (row, col).
  TRVTableCellData* CellAt(int row, int col) const;

  // Raise ERVLimitError (RVLimits.h) when the table would grow beyond the limits.
  void InsertRows(int index, int count);
  void InsertCols(int index, int count);
  void DeleteRows(int index, int count);
  void DeleteCols(int index, int count);
  // Merges the rectangle into its top-left cell (its content gathers there).
  void MergeCells(int topRow, int leftCol, int rowCount, int colCount);

  // The look of the table.
  TColor Color() const;
  void SetColor(TColor value);
  int BorderWidth() const;
  void SetBorderWidth(int value);
  TColor BorderColor() const;
  void SetBorderColor(TColor value);
  TColor BorderLightColor() const;
  void SetBorderLightColor(TColor value);
  TRVTableBorderStyle BorderStyle() const;
  void SetBorderStyle(TRVTableBorderStyle value);
  int BorderHSpacing() const;
  void SetBorderHSpacing(int value);
  int BorderVSpacing() const;
  void SetBorderVSpacing(int value);
  int CellBorderWidth() const;
  void SetCellBorderWidth(int value);
  TColor CellBorderColor() const;
  void SetCellBorderColor(TColor value);
  TColor CellBorderLightColor() const;
  void SetCellBorderLightColor(TColor value);
  TRVTableBorderStyle CellBorderStyle() const;
  void SetCellBorderStyle(TRVTableBorderStyle value);
  int CellHSpacing() const;
  void SetCellHSpacing(int value);
  int CellVSpacing() const;
  void SetCellVSpacing(int value);
  int CellPadding() const;
  void SetCellPadding(int value);
  // > 0 pixels, < 0 percent of the text width, 0 automatic.
  int BestWidth() const;
  void SetBestWidth(int value);
  int HeadingRowCount() const;
  void SetHeadingRowCount(int value);
  TRVTableOptions Options() const;
  void SetOptions(TRVTableOptions value);
  TRVTablePrintOptions PrintOptions() const;
  void SetPrintOptions(TRVTablePrintOptions value);
  // Rules: lines in the middle of the spacing between columns (V) and rows (H), broken where a
  // merged cell spans over them; the outermost ones run along the outer cells as well.
  int VRuleWidth() const;
  void SetVRuleWidth(int value);
  TColor VRuleColor() const;
  void SetVRuleColor(TColor value);
  int HRuleWidth() const;
  void SetHRuleWidth(int value);
  TColor HRuleColor() const;
  void SetHRuleColor(TColor value);
  bool VOutermostRule() const;
  void SetVOutermostRule(bool value);
  bool HOutermostRule() const;
  void SetHOutermostRule(bool value);

  // Selected cells when the document's selection lies inside this table.
  bool GetSelectedCells(int& topRow, int& leftCol, int& rowCount, int& colCount) const;
  void SelectCells(int topRow, int leftCol, int rowCount, int colCount);

  // Between the two, setters keep the numbers and the shown look follows once at the end (many
  // setters on a large table).
  void BeginUpdate() { ++updating_; }
  void EndUpdate();

  // --- the editing commands of the table (RVTableOps.cpp). Each is one change of the document:
  // one undo step of its own, or part of the open undo group. Those that add grid places raise
  // ERVLimitError (RVLimits.h) beyond the table limits and then change nothing.

  // The selected rectangle; with includeEdited the cell that holds the caret counts as a
  // selection of itself. False when neither applies.
  bool GetNormalizedSelectionBounds(bool includeEdited, int& topRow, int& leftCol, int& colSpan,
                                    int& rowSpan) const;
  // Cells are selected (a selection that spans more than the text of one cell).
  bool HasSelectedCells() const;
  bool IsCellSelected(int row, int col) const;
  // The cell whose text holds the caret while no cells are selected (nullptr otherwise).
  TRVTableCellData* GetEditedCell(int& row, int& col) const;
  // Rows (columns) next to the selection or the edited cell.
  void InsertRowsAbove(int count);
  void InsertRowsBelow(int count);
  void InsertColsLeft(int count);
  void InsertColsRight(int count);
  // The rows (columns) the selection touches.
  void DeleteSelectedRows();
  void DeleteSelectedCols();
  // Rows (columns) in which no cell starts: cells spanning over them shrink.
  void DeleteEmptyRows();
  void DeleteEmptyCols();
  // The selected cells form a rectangle of more than one cell that cuts no merged cell; without
  // allowMergeRC it may not take in whole rows or whole columns (the merge would leave rows or
  // columns without a cell of their own).
  bool CanMergeSelectedCells(bool allowMergeRC) const;
  void MergeSelectedCells(bool allowMergeRC);
  // Every selected cell (or the edited one) into count columns (rows); missing columns (rows)
  // are inserted and the other cells in them widened (heightened).
  void SplitSelectedCellsVertically(int count);
  void SplitSelectedCellsHorizontally(int count);
  // The selected merged cells back into the rows and/or columns they span.
  void UnmergeSelectedCells(bool unmergeRows, bool unmergeCols);
  // Whether the main cell of some selected place spans more than one row (column).
  bool SelectionHasRowSpan() const;
  bool SelectionHasColSpan() const;
  void SelectRows(int firstRow, int count);
  void SelectCols(int firstCol, int count);
  // Puts the caret at the start of a cell's text.
  void EditCell(int row, int col);
  // Rectangles of the main cells in document coordinates (empty without a layout).
  std::vector<QRectF> CellRects() const;

  // Where the table's item is: the container that holds it (the document, or the cell of the
  // table around it) and the item's number there (-1 when its items do not show the table).
  TCustomRVData& Container() const;
  int ItemNo() const;

private:
  friend class TRVTableCellData;
  friend class TRVDocument;
  friend class RVFormatIO;
  int Property(int id, int fallback) const;
  void SetProperty(int id, int value);
  // Brings the shown table format in line with the stored numbers.
  void ApplyLook();
  // The widths Qt lays the columns out with, from the cells' best widths.
  QList<QTextLength> ColumnWidths() const;
  void CheckCell(int row, int col) const;
  // Raises ERVLimitError when rows and columns more would break the table limits.
  void CheckGrowth(int rows, int cols);
  TRVDocument* owner_;
  QTextTable* table_;
  mutable std::map<std::pair<int, int>, std::unique_ptr<TRVTableCellData>> cells_;
  int updating_ = 0;
  bool lookPending_ = false;
};

// How the views draw the cell grid of tables whose cells show no border: one pen style for all
// tables (psClear: no grid).
TPenStyle TableGridStyle();
void SetTableGridStyle(TPenStyle value);
// Draws the grid of every such table of document within clip (document coordinates).
void PaintTableGrids(QPainter& painter, const TRVDocument& document, const QRectF& clip);
// Draws the rules of every table of a laid-out document within clip (document coordinates); the
// views and the printed pages alike.
void PaintTableRules(QPainter& painter, const QTextDocument& document, const QRectF& clip);
