#pragma once
// Tables of the document model: a QTextTable in the document, whose cells are item containers
// of their own. The table item object lives as long as its QTextTable.
#include "platform/richtext/RVDocument.h"

#include <QTextTable>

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
  void SetBorderColor(TColor value);
  TColor BorderLightColor() const;
  void SetBorderLightColor(TColor value);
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
  void UnmergeCell(int row, int col);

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

  // Selected cells when the document's selection lies inside this table.
  bool GetSelectedCells(int& topRow, int& leftCol, int& rowCount, int& colCount) const;
  void SelectCells(int topRow, int leftCol, int rowCount, int colCount);

  // Drops the cell containers (the table's shape changed).
  void ResetCells();

private:
  friend class TRVTableCellData;
  friend class TRVDocument;
  friend class RVFormatIO;
  int Property(int id, int fallback) const;
  void SetProperty(int id, int value);
  // Brings the shown table format in line with the stored numbers.
  void ApplyLook();
  void CheckCell(int row, int col) const;
  // Raises ERVLimitError when rows and columns more would break the table limits.
  void CheckGrowth(int rows, int cols);
  TRVDocument* owner_;
  QTextTable* table_;
  mutable std::map<std::pair<int, int>, std::unique_ptr<TRVTableCellData>> cells_;
};
