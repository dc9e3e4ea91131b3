/*
 * Presents a Qt table in the rich-text document as a table item, with a lazily made data object
 * for each cell. Table and cell settings are kept as integer custom properties (RVProp ids) in
 * Qt's table and cell formats. Setters clamp a value to what the document format keeps and write
 * it inside the owner's Edit. Getters read it back, with a fallback when the property is absent.
 * ApplyLook then turns the stored numbers into what Qt draws: borders, spacing, padding, widths,
 * backgrounds and vertical alignment. An update counter can hold ApplyLook back until EndUpdate.
 */
#include "platform/richtext/RVTable.h"

#include "platform/richtext/RVLimits.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/DeviceContext.h"

#include <QTextDocument>

// =============================================================================================
// TRVTableCellData

TRVTableCellData::TRVTableCellData(TRVTableItemInfo* table, int row, int col)
    : TCustomRVData(&table->Owner()), table_(table), row_(row), col_(col) {}

// The cell is looked up again on every call from the stored row and column, so it is whichever Qt
// cell covers that grid place at the time of the call.
QTextTableCell TRVTableCellData::QtCell() const {
  return table_->QtTable()->cellAt(row_, col_);
}

QTextFrame::iterator TRVTableCellData::Begin() const {
  return QtCell().begin();
}
QTextFrame* TRVTableCellData::Frame() const {
  return table_->QtTable();
}

// Both are document positions of the cell's content as Qt reports them, so a caller can walk the
// cell's text between them.
void TRVTableCellData::Range(int& first, int& last) const {
  QTextTableCell cell = QtCell();
  first = cell.firstPosition();
  last = cell.lastPosition();
}

// A cell whose format lacks the property gives `fallback`, so each getter's default lives in the
// getter itself and is never written into the format.
int TRVTableCellData::Property(int id, int fallback) const {
  QTextTableCellFormat format = QtCell().format().toTableCellFormat();
  return format.hasProperty(id) ? format.intProperty(id) : fallback;
}

// Best sizes go through ClampLength, the alignment is held to 0..rvcVDefault, and the border mask
// keeps one bit per side, so 19 (binary 10011) is stored as 3, left and top.
void TRVTableCellData::SetProperty(int id, int value) {
  // Within what the document format keeps.
  switch (id) {
  case RVProp::CellBestWidth:
  case RVProp::CellBestHeight:
    value = rv_limits::ClampLength(value);
    break;
  case RVProp::CellVAlign:
    value = std::clamp(value, 0, static_cast<int>(rvcVDefault));
    break;
  case RVProp::CellVisibleBorders:
    value &= 15;
    break;
  default:
    break;
  }
  // The format write and ApplyLook run in the same Edit. ApplyLook rebuilds the column width
  // constraints, so a new best width shows at once.
  owner_->Edit([&] {
    QTextTableCell cell = QtCell();
    QTextTableCellFormat format = cell.format().toTableCellFormat();
    format.setProperty(id, value);
    cell.setFormat(format);
    table_->ApplyLook();
  });
}

TColor TRVTableCellData::Color() const {
  return Property(RVProp::CellColor, clNone);
}
void TRVTableCellData::SetColor(TColor value) {
  SetProperty(RVProp::CellColor, value);
}
TRVCellVAlign TRVTableCellData::VAlign() const {
  return static_cast<TRVCellVAlign>(Property(RVProp::CellVAlign, rvcVDefault));
}
void TRVTableCellData::SetVAlign(TRVCellVAlign value) {
  SetProperty(RVProp::CellVAlign, value);
}
bool TRVTableCellData::VisibleBorders(TRVBorderSide side) const {
  // Side n is bit n of the mask. An absent mask reads as 15, all four sides shown; with mask 5
  // (0101), side 2 gives 1.
  return (Property(RVProp::CellVisibleBorders, 15) >> side) & 1;
}
void TRVTableCellData::SetVisibleBorders(TRVBorderSide side, bool value) {
  int bits = Property(RVProp::CellVisibleBorders, 15);
  // The side's bit is set or cleared on the current mask and the whole mask is stored, so hiding
  // side 1 of the default 15 stores 13.
  bits = value ? bits | (1 << side) : bits & ~(1 << side);
  SetProperty(RVProp::CellVisibleBorders, bits);
}
TColor TRVTableCellData::BorderColor() const {
  return Property(RVProp::CellBorderColor, clNone);
}
TColor TRVTableCellData::BorderLightColor() const {
  return Property(RVProp::CellBorderLightColor, clNone);
}
// A positive value asks for pixels, a negative one for a percentage (-50 is 50%), and 0 lets the
// text decide; see ColumnWidths.
int TRVTableCellData::BestWidth() const {
  return Property(RVProp::CellBestWidth, 0);
}
void TRVTableCellData::SetBestWidth(int value) {
  SetProperty(RVProp::CellBestWidth, value);
}
int TRVTableCellData::BestHeight() const {
  return Property(RVProp::CellBestHeight, 0);
}
void TRVTableCellData::SetBestHeight(int value) {
  SetProperty(RVProp::CellBestHeight, value);
}
// Spans are read from Qt each time, so they follow merges and splits made through the table.
int TRVTableCellData::RowSpan() const {
  return QtCell().rowSpan();
}
int TRVTableCellData::ColSpan() const {
  return QtCell().columnSpan();
}

// =============================================================================================
// TRVTableItemInfo

TRVTableItemInfo::TRVTableItemInfo(TRVDocument* owner, QTextTable* table)
    : owner_(owner), table_(table) {}

TRVTableItemInfo::~TRVTableItemInfo() = default;

int TRVTableItemInfo::RowCount() const {
  return table_->rows();
}
int TRVTableItemInfo::ColCount() const {
  return table_->columns();
}

// The row is checked first, so when both are out of range the error names the row.
void TRVTableItemInfo::CheckCell(int row, int col) const {
  if (row < 0 || row >= RowCount()) throw EListError(FormatErrorText(SListIndexError(), {row}));
  if (col < 0 || col >= ColCount()) throw EListError(FormatErrorText(SListIndexError(), {col}));
}

// Only the top-left place of a cell has a data object; a place covered by a merged cell gives
// nullptr. Objects are made on first request, keyed by (row, column), and owned by cells_.
TRVTableCellData* TRVTableItemInfo::Cells(int row, int col) const {
  CheckCell(row, col);
  QTextTableCell cell = table_->cellAt(row, col);
  if (cell.row() != row || cell.column() != col) return nullptr;
  auto& slot = cells_[{row, col}];
  if (!slot)
    slot = std::make_unique<TRVTableCellData>(const_cast<TRVTableItemInfo*>(this), row, col);
  return slot.get();
}

// Maps any place to the cell that covers it. In a cell merged over (1,1)..(2,2), CellAt(2,2)
// returns Cells(1,1), so an in-range place always yields data.
TRVTableCellData* TRVTableItemInfo::CellAt(int row, int col) const {
  CheckCell(row, col);
  QTextTableCell cell = table_->cellAt(row, col);
  return Cells(cell.row(), cell.column());
}

// A count of 0 or less does nothing. CheckGrowth may throw before anything is edited. An
// out-of-range index is clamped, so index 99 in a 3-row table appends the rows. ApplyLook then
// gives the new cells their borders.
void TRVTableItemInfo::InsertRows(int index, int count) {
  if (count <= 0) return;
  CheckGrowth(count, 0);
  owner_->Edit([&] { table_->insertRows(std::clamp(index, 0, RowCount()), count); });
  ApplyLook();
}

void TRVTableItemInfo::InsertCols(int index, int count) {
  if (count <= 0) return;
  CheckGrowth(0, count);
  owner_->Edit([&] { table_->insertColumns(std::clamp(index, 0, ColCount()), count); });
  ApplyLook();
}

// `index` must be an existing row or EListError is thrown. `count` is cut to the rows that remain,
// so index 3 with count 10 in 5 rows deletes 2.
void TRVTableItemInfo::DeleteRows(int index, int count) {
  CheckCell(index, 0);
  count = std::min(count, RowCount() - index);
  if (count <= 0) return;
  owner_->Edit([&] {
    // Qt leaves holes in the grid when a deleted row starts a cell that spans below it: such a
    // cell is split first (it goes with its row; the places below become cells of their own).
    for (int r = index; r < index + count; ++r)
      for (int c = 0; c < ColCount(); ++c) {
        const QTextTableCell cell = table_->cellAt(r, c);
        // First case: a cell that starts here and reaches below the deleted rows is cut to one
        // row. Second: a cell starting above `index` is cut to index - row rows. A cell at row 1
        // spanning 4 rows, when deleting from row 3, keeps rows 1-2.
        if (cell.row() == r && cell.column() == c && r + cell.rowSpan() > index + count)
          table_->splitCell(r, c, 1, cell.columnSpan());
        else if (cell.column() == c && cell.row() < index)
          table_->splitCell(cell.row(), c, index - cell.row(), cell.columnSpan());
      }
    table_->removeRows(index, count);
  });
}

// Same checks and clamping as DeleteRows, with columns in place of rows.
void TRVTableItemInfo::DeleteCols(int index, int count) {
  CheckCell(0, index);
  count = std::min(count, ColCount() - index);
  if (count <= 0) return;
  owner_->Edit([&] {
    for (int c = index; c < index + count; ++c)
      for (int r = 0; r < RowCount(); ++r) {
        const QTextTableCell cell = table_->cellAt(r, c);
        // A cell that starts in a deleted column and reaches past the deleted ones is cut to one
        // column. With index 1, a cell at column 0 spanning 3 columns is cut to 1 column.
        if (cell.row() == r && cell.column() == c && c + cell.columnSpan() > index + count)
          table_->splitCell(r, c, cell.rowSpan(), 1);
        // A cell merged from the left over the removed columns ends before them: Qt would
        // shorten it without removing the places, and leave holes in the grid.
        else if (cell.row() == r && cell.column() < index)
          table_->splitCell(r, cell.column(), cell.rowSpan(), index - cell.column());
      }
    table_->removeColumns(index, count);
  });
}

// Both corners must lie in the grid, or EListError is thrown before anything is edited.
void TRVTableItemInfo::MergeCells(int topRow, int leftCol, int rowCount, int colCount) {
  CheckCell(topRow, leftCol);
  CheckCell(topRow + rowCount - 1, leftCol + colCount - 1);
  owner_->Edit([&] { table_->mergeCells(topRow, leftCol, rowCount, colCount); });
}

// Same lookup as the cell version, on the table's own format.
int TRVTableItemInfo::Property(int id, int fallback) const {
  QTextTableFormat format = table_->format();
  return format.hasProperty(id) ? format.intProperty(id) : fallback;
}

void TRVTableItemInfo::CheckGrowth(int rows, int cols) {
  using namespace rv_limits;
  // Computed in long long so that the product of large row and column counts cannot overflow int.
  // Adding 2 rows to a 3x4 table checks 20 cells, and the document grows by 20 - 12 = 8.
  const long long newRows = RowCount() + rows, newCols = ColCount() + cols;
  if (newRows * newCols > kMaxTableCells) throw ERVLimitError(TooManyTableCellsMessage());
  if (owner_->TableCellCount() + newRows * newCols - RowCount() * ColCount() > kMaxDocumentCells)
    throw ERVLimitError(TooManyDocumentCellsMessage());
  // The owner is given an estimate from the added rows and the new cells of added columns: 2 rows
  // on 3x4 gives 2*24 = 48, and 1 column gives 3*1*20 = 60.
  owner_->CheckGrowth(rows * 24.0 + static_cast<double>(newRows * cols) * 20);
}

// Widths and spacings go through ClampExtent and the best width through ClampLength. Border styles
// are held to the enum's range. The heading row count is held to the current rows, so 10 in a
// 4-row table stores 4. Outermost rules are stored as 0 or 1.
void TRVTableItemInfo::SetProperty(int id, int value) {
  // Within what the document format keeps.
  switch (id) {
  case RVProp::TableBorderWidth:
  case RVProp::TableBorderHSpacing:
  case RVProp::TableBorderVSpacing:
  case RVProp::TableCellBorderWidth:
  case RVProp::TableCellHSpacing:
  case RVProp::TableCellVSpacing:
  case RVProp::TableCellPadding:
  case RVProp::TableVRuleWidth:
  case RVProp::TableHRuleWidth:
    value = rv_limits::ClampExtent(value);
    break;
  case RVProp::TableBestWidth:
    value = rv_limits::ClampLength(value);
    break;
  case RVProp::TableBorderStyle:
  case RVProp::TableCellBorderStyle:
    value = std::clamp(value, 0, static_cast<int>(rvtbLoweredColor));
    break;
  case RVProp::TableHeadingRowCount:
    value = std::clamp(value, 0, RowCount());
    break;
  case RVProp::TableVOutermostRule:
  case RVProp::TableHOutermostRule:
    value = value != 0 ? 1 : 0;
    break;
  default:
    break;
  }
  owner_->Edit([&] {
    QTextTableFormat format = table_->format();
    format.setProperty(id, value);
    table_->setFormat(format);
  });
  ApplyLook();
}

// The defaults: a one-pixel grid with a little room around the text.
TColor TRVTableItemInfo::Color() const {
  return Property(RVProp::TableColor, clNone);
}
void TRVTableItemInfo::SetColor(TColor v) {
  SetProperty(RVProp::TableColor, v);
}
int TRVTableItemInfo::BorderWidth() const {
  return Property(RVProp::TableBorderWidth, 1);
}
void TRVTableItemInfo::SetBorderWidth(int v) {
  SetProperty(RVProp::TableBorderWidth, v);
}
TColor TRVTableItemInfo::BorderColor() const {
  return Property(RVProp::TableBorderColor, clWindowText);
}
void TRVTableItemInfo::SetBorderColor(TColor v) {
  SetProperty(RVProp::TableBorderColor, v);
}
TColor TRVTableItemInfo::BorderLightColor() const {
  return Property(RVProp::TableBorderLightColor, clBtnHighlight);
}
void TRVTableItemInfo::SetBorderLightColor(TColor v) {
  SetProperty(RVProp::TableBorderLightColor, v);
}
TRVTableBorderStyle TRVTableItemInfo::BorderStyle() const {
  return static_cast<TRVTableBorderStyle>(Property(RVProp::TableBorderStyle, rvtbColor));
}
void TRVTableItemInfo::SetBorderStyle(TRVTableBorderStyle v) {
  SetProperty(RVProp::TableBorderStyle, v);
}
int TRVTableItemInfo::BorderHSpacing() const {
  return Property(RVProp::TableBorderHSpacing, 2);
}
void TRVTableItemInfo::SetBorderHSpacing(int v) {
  SetProperty(RVProp::TableBorderHSpacing, v);
}
int TRVTableItemInfo::BorderVSpacing() const {
  return Property(RVProp::TableBorderVSpacing, 2);
}
void TRVTableItemInfo::SetBorderVSpacing(int v) {
  SetProperty(RVProp::TableBorderVSpacing, v);
}
int TRVTableItemInfo::CellBorderWidth() const {
  return Property(RVProp::TableCellBorderWidth, 1);
}
void TRVTableItemInfo::SetCellBorderWidth(int v) {
  SetProperty(RVProp::TableCellBorderWidth, v);
}
TColor TRVTableItemInfo::CellBorderColor() const {
  return Property(RVProp::TableCellBorderColor, clWindowText);
}
void TRVTableItemInfo::SetCellBorderColor(TColor v) {
  SetProperty(RVProp::TableCellBorderColor, v);
}
TColor TRVTableItemInfo::CellBorderLightColor() const {
  return Property(RVProp::TableCellBorderLightColor, clBtnHighlight);
}
void TRVTableItemInfo::SetCellBorderLightColor(TColor v) {
  SetProperty(RVProp::TableCellBorderLightColor, v);
}
TRVTableBorderStyle TRVTableItemInfo::CellBorderStyle() const {
  return static_cast<TRVTableBorderStyle>(Property(RVProp::TableCellBorderStyle, rvtbColor));
}
void TRVTableItemInfo::SetCellBorderStyle(TRVTableBorderStyle v) {
  SetProperty(RVProp::TableCellBorderStyle, v);
}
int TRVTableItemInfo::CellHSpacing() const {
  return Property(RVProp::TableCellHSpacing, 2);
}
void TRVTableItemInfo::SetCellHSpacing(int v) {
  SetProperty(RVProp::TableCellHSpacing, v);
}
int TRVTableItemInfo::CellVSpacing() const {
  return Property(RVProp::TableCellVSpacing, 2);
}
void TRVTableItemInfo::SetCellVSpacing(int v) {
  SetProperty(RVProp::TableCellVSpacing, v);
}
int TRVTableItemInfo::CellPadding() const {
  return Property(RVProp::TableCellPadding, 2);
}
void TRVTableItemInfo::SetCellPadding(int v) {
  SetProperty(RVProp::TableCellPadding, v);
}
int TRVTableItemInfo::BestWidth() const {
  return Property(RVProp::TableBestWidth, 0);
}
void TRVTableItemInfo::SetBestWidth(int v) {
  SetProperty(RVProp::TableBestWidth, v);
}
int TRVTableItemInfo::HeadingRowCount() const {
  return Property(RVProp::TableHeadingRowCount, 0);
}
void TRVTableItemInfo::SetHeadingRowCount(int v) {
  SetProperty(RVProp::TableHeadingRowCount, v);
}
TRVTableOptions TRVTableItemInfo::Options() const {
  return TRVTableOptions::FromBits(static_cast<std::uint64_t>(Property(RVProp::TableOptions, 31)));
}
void TRVTableItemInfo::SetOptions(TRVTableOptions v) {
  SetProperty(RVProp::TableOptions, static_cast<int>(v.Bits()));
}
TRVTablePrintOptions TRVTableItemInfo::PrintOptions() const {
  return TRVTablePrintOptions::FromBits(
      static_cast<std::uint64_t>(Property(RVProp::TablePrintOptions, 3)));
}
void TRVTableItemInfo::SetPrintOptions(TRVTablePrintOptions v) {
  SetProperty(RVProp::TablePrintOptions, static_cast<int>(v.Bits()));
}

int TRVTableItemInfo::VRuleWidth() const {
  return Property(RVProp::TableVRuleWidth, 0);
}
void TRVTableItemInfo::SetVRuleWidth(int v) {
  SetProperty(RVProp::TableVRuleWidth, v);
}
TColor TRVTableItemInfo::VRuleColor() const {
  return Property(RVProp::TableVRuleColor, clWindowText);
}
void TRVTableItemInfo::SetVRuleColor(TColor v) {
  SetProperty(RVProp::TableVRuleColor, v);
}
int TRVTableItemInfo::HRuleWidth() const {
  return Property(RVProp::TableHRuleWidth, 0);
}
void TRVTableItemInfo::SetHRuleWidth(int v) {
  SetProperty(RVProp::TableHRuleWidth, v);
}
TColor TRVTableItemInfo::HRuleColor() const {
  return Property(RVProp::TableHRuleColor, clWindowText);
}
void TRVTableItemInfo::SetHRuleColor(TColor v) {
  SetProperty(RVProp::TableHRuleColor, v);
}
bool TRVTableItemInfo::VOutermostRule() const {
  return Property(RVProp::TableVOutermostRule, 0) != 0;
}
void TRVTableItemInfo::SetVOutermostRule(bool v) {
  SetProperty(RVProp::TableVOutermostRule, v ? 1 : 0);
}
bool TRVTableItemInfo::HOutermostRule() const {
  return Property(RVProp::TableHOutermostRule, 0) != 0;
}
void TRVTableItemInfo::SetHOutermostRule(bool v) {
  SetProperty(RVProp::TableHOutermostRule, v ? 1 : 0);
}

namespace {
// Raised styles map to Outset and lowered ones to Inset; every other style, plain colour included,
// is Solid.
QTextFrameFormat::BorderStyle QtBorderStyle(TRVTableBorderStyle style) {
  switch (style) {
  case rvtbRaised:
  case rvtbRaisedColor:
    return QTextFrameFormat::BorderStyle_Outset;
  case rvtbLowered:
  case rvtbLoweredColor:
    return QTextFrameFormat::BorderStyle_Inset;
  default:
    return QTextFrameFormat::BorderStyle_Solid;
  }
}
} // namespace

// Only single-column cells with their top-left in the column count. Pixels win over percentages.
// Padding on both sides is added, so best 100 with padding 2 gives 104. A percentage is capped at
// 100, so -150 gives 100%.
QList<QTextLength> TRVTableItemInfo::ColumnWidths() const {
  // A column is as wide as the widest best width among its cells of one column; a percentage
  // applies when no cell asks for pixels; otherwise the text decides.
  QList<QTextLength> widths;
  for (int c = 0; c < ColCount(); ++c) {
    int pixels = 0, percent = 0;
    for (int r = 0; r < RowCount(); ++r) {
      const QTextTableCell cell = table_->cellAt(r, c);
      if (cell.row() != r || cell.column() != c || cell.columnSpan() != 1) continue;
      const QTextTableCellFormat cf = cell.format().toTableCellFormat();
      const int best =
          cf.hasProperty(RVProp::CellBestWidth) ? cf.intProperty(RVProp::CellBestWidth) : 0;
      if (best > 0) pixels = std::max(pixels, best);
      if (best < 0) percent = std::max(percent, -best);
    }
    if (pixels > 0)
      widths.push_back(QTextLength(QTextLength::FixedLength, pixels + 2.0 * CellPadding()));
    else if (percent > 0)
      widths.push_back(QTextLength(QTextLength::PercentageLength, std::min(percent, 100)));
    else
      widths.push_back(QTextLength());
  }
  return widths;
}

// The count is lowered only while positive, so extra calls do nothing. A look asked for during the
// update is applied once, when the count reaches 0.
void TRVTableItemInfo::EndUpdate() {
  if (updating_ > 0 && --updating_ == 0 && lookPending_) {
    lookPending_ = false;
    ApplyLook();
  }
}

// While an update is open, this only marks the look as pending for EndUpdate.
void TRVTableItemInfo::ApplyLook() {
  if (updating_ > 0) {
    lookPending_ = true;
    return;
  }
  // Shown look only: no undo step of its own, it follows the stored numbers.
  QTextTableFormat format = table_->format();
  format.setBorder(BorderWidth());
  format.setBorderBrush(ui_graphics::ToQColor(BorderColor()));
  // A zero width gets no border style at all, whatever style is stored.
  format.setBorderStyle(BorderWidth() > 0 ? QtBorderStyle(BorderStyle())
                                          : QTextFrameFormat::BorderStyle_None);
  format.setCellSpacing(CellHSpacing());
  format.setCellPadding(CellPadding());
  format.setPadding(BorderHSpacing());
  format.setHeaderRowCount(HeadingRowCount());
  if (Color() != clNone)
    format.setBackground(ui_graphics::ToQColor(Color()));
  else
    format.clearBackground();
  int best = BestWidth();
  if (best > 0)
    format.setWidth(QTextLength(QTextLength::FixedLength, best));
  else if (best < 0)
    format.setWidth(QTextLength(QTextLength::PercentageLength, -best));
  else
    format.setWidth(QTextLength());
  format.setColumnWidthConstraints(ColumnWidths());
  QTextCursor block(table_->document());
  // Joining the previous edit block folds these format changes into the edit that caused them.
  block.joinPreviousEditBlock();
  table_->setFormat(format);
  int cellBorder = CellBorderWidth();
  const QTextFrameFormat::BorderStyle cellStyle = QtBorderStyle(CellBorderStyle());
  for (int r = 0; r < RowCount(); ++r)
    for (int c = 0; c < ColCount(); ++c) {
      QTextTableCell cell = table_->cellAt(r, c);
      // Only the top-left place of each cell is styled; covered places belong to the cell that
      // spans them.
      if (cell.row() != r || cell.column() != c) continue;
      QTextTableCellFormat cf = cell.format().toTableCellFormat();
      int bits = cf.hasProperty(RVProp::CellVisibleBorders)
                     ? cf.intProperty(RVProp::CellVisibleBorders)
                     : 15;
      // A cell's own border colour overrides the table's cell border colour, and clNone in the
      // cell falls back to the table's.
      TColor borderColor = cf.hasProperty(RVProp::CellBorderColor)
                               ? cf.intProperty(RVProp::CellBorderColor)
                               : CellBorderColor();
      const QColor colour =
          ui_graphics::ToQColor(borderColor == clNone ? CellBorderColor() : borderColor);
      // Mask bits: 1 left, 2 top, 4 right, 8 bottom. A hidden side gets width 0, not a missing
      // border.
      cf.setLeftBorder(bits & 1 ? cellBorder : 0);
      cf.setTopBorder(bits & 2 ? cellBorder : 0);
      cf.setRightBorder(bits & 4 ? cellBorder : 0);
      cf.setBottomBorder(bits & 8 ? cellBorder : 0);
      // Qt draws a border without a brush in black. Every property of a cell's format is copied
      // each time Qt asks for the format, dozens of times per cell whenever the table is laid out
      // or painted, so the black borders (most of them) carry none.
      if (colour == QColor(Qt::black)) {
        for (const int side :
             {QTextFormat::TableCellLeftBorderBrush, QTextFormat::TableCellTopBorderBrush,
              QTextFormat::TableCellRightBorderBrush, QTextFormat::TableCellBottomBorderBrush})
          cf.clearProperty(side);
      } else {
        cf.setBorderBrush(colour);
      }
      cf.setBorderStyle(cellStyle);
      // An absent or clNone cell colour clears any background left from an earlier look.
      TColor color = cf.hasProperty(RVProp::CellColor) ? cf.intProperty(RVProp::CellColor) : clNone;
      if (color != clNone)
        cf.setBackground(ui_graphics::ToQColor(color));
      else
        cf.clearBackground();
      int valign =
          cf.hasProperty(RVProp::CellVAlign) ? cf.intProperty(RVProp::CellVAlign) : rvcVDefault;
      // Only middle and bottom are mapped; the default and any other stored value align to the
      // top.
      cf.setVerticalAlignment(valign == rvcMiddle   ? QTextCharFormat::AlignMiddle
                              : valign == rvcBottom ? QTextCharFormat::AlignBottom
                                                    : QTextCharFormat::AlignTop);
      cell.setFormat(cf);
    }
  block.endEditBlock();
}

// All outputs are zeroed first, so false comes with zeros when the cursor is not in this table.
// Qt's selectedTableCells takes row, row count, column, column count, in that order.
bool TRVTableItemInfo::GetSelectedCells(int& topRow, int& leftCol, int& rowCount,
                                        int& colCount) const {
  const QTextCursor& c = owner_->Cursor();
  topRow = leftCol = rowCount = colCount = 0;
  if (c.currentTable() != table_) return false;
  if (c.hasComplexSelection()) {
    c.selectedTableCells(&topRow, &rowCount, &leftCol, &colCount);
    return true;
  }
  // Without a cell selection, the cell under the cursor is reported as a 1x1 selection at its
  // top-left place.
  QTextTableCell cell = table_->cellAt(c.position());
  topRow = cell.row();
  leftCol = cell.column();
  rowCount = colCount = 1;
  return true;
}

void TRVTableItemInfo::SelectCells(int topRow, int leftCol, int rowCount, int colCount) {
  CheckCell(topRow, leftCol);
  CheckCell(topRow + rowCount - 1, leftCol + colCount - 1);
  QTextCursor& c = owner_->Cursor();
  // The anchor goes to the start of the top-left cell and the position to the end of the
  // bottom-right one, so the selection spans the whole rectangle of cells.
  c.setPosition(table_->cellAt(topRow, leftCol).firstPosition());
  c.setPosition(table_->cellAt(topRow + rowCount - 1, leftCol + colCount - 1).lastPosition(),
                QTextCursor::KeepAnchor);
}

// A table not inside another table belongs to the document. A nested one belongs to the outer
// cell's data, and falls back to the document when that place has no data object.
TCustomRVData& TRVTableItemInfo::Container() const {
  auto* outer = qobject_cast<QTextTable*>(table_->parentFrame());
  if (outer == nullptr) return *owner_;
  // The table's start marker is a character of the outer cell.
  const QTextTableCell cell = outer->cellAt(table_->firstPosition() - 1);
  if (TRVTableCellData* data = owner_->TableInfo(outer)->Cells(cell.row(), cell.column()))
    return *data;
  return *owner_;
}

// Returns -1 when the container cannot map the table's first position to an item.
int TRVTableItemInfo::ItemNo() const {
  int itemNo = -1, offset = 0;
  if (!Container().PositionToItemOffset(table_->firstPosition(), itemNo, offset)) return -1;
  return itemNo;
}
