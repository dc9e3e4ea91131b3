// The editing commands of tables: rows and columns around the selection, merging and splitting,
// selections of rows and columns, and the grid drawn over tables whose cells show no border.
#include "platform/richtext/RVTable.h"

#include "platform/richtext/RVLimits.h"
#include "platform/richtext/RVTableGeometry_p.h"
#include "platform/ui/DeviceContext.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <set>

namespace {

struct Span {
  int Row, Col, Rows, Cols;
};

Span SpanOf(const QTextTableCell& cell) {
  return {cell.row(), cell.column(), cell.rowSpan(), cell.columnSpan()};
}

TPenStyle g_gridStyle = psDot;

} // namespace

TPenStyle TableGridStyle() {
  return g_gridStyle;
}
void SetTableGridStyle(TPenStyle value) {
  g_gridStyle = value;
}

// --- selection

bool TRVTableItemInfo::HasSelectedCells() const {
  const QTextCursor& c = owner_->Cursor();
  return c.hasComplexSelection() && c.currentTable() == table_;
}

bool TRVTableItemInfo::GetNormalizedSelectionBounds(bool includeEdited, int& topRow, int& leftCol,
                                                    int& colSpan, int& rowSpan) const {
  topRow = leftCol = colSpan = rowSpan = 0;
  const QTextCursor& c = owner_->Cursor();
  if (c.currentTable() != table_) return false;
  int top, left, rows, cols;
  if (c.hasComplexSelection()) {
    c.selectedTableCells(&top, &rows, &left, &cols);
  } else {
    if (!includeEdited) return false;
    const Span s = SpanOf(table_->cellAt(c.position()));
    top = s.Row, left = s.Col, rows = s.Rows, cols = s.Cols;
  }
  // Grown until no merged cell sticks out of the rectangle.
  for (bool grown = true; grown;) {
    grown = false;
    for (int r = top; r < top + rows; ++r)
      for (int col = left; col < left + cols; ++col) {
        const Span s = SpanOf(table_->cellAt(r, col));
        const int bottom = std::max(top + rows, s.Row + s.Rows);
        const int right = std::max(left + cols, s.Col + s.Cols);
        const int newTop = std::min(top, s.Row), newLeft = std::min(left, s.Col);
        if (newTop != top || newLeft != left || bottom != top + rows || right != left + cols) {
          top = newTop, left = newLeft, rows = bottom - newTop, cols = right - newLeft;
          grown = true;
        }
      }
  }
  topRow = top, leftCol = left, rowSpan = rows, colSpan = cols;
  return true;
}

bool TRVTableItemInfo::IsCellSelected(int row, int col) const {
  int top, left, cols, rows;
  if (!HasSelectedCells() || !GetNormalizedSelectionBounds(false, top, left, cols, rows))
    return false;
  return row >= top && row < top + rows && col >= left && col < left + cols;
}

TRVTableCellData* TRVTableItemInfo::GetEditedCell(int& row, int& col) const {
  row = col = -1;
  const QTextCursor& c = owner_->Cursor();
  if (c.currentTable() != table_ || c.hasComplexSelection()) return nullptr;
  const QTextTableCell cell = table_->cellAt(c.position());
  if (!cell.isValid()) return nullptr;
  row = cell.row();
  col = cell.column();
  return Cells(row, col);
}

bool TRVTableItemInfo::SelectionHasRowSpan() const {
  int top, left, cols, rows;
  if (!GetNormalizedSelectionBounds(true, top, left, cols, rows)) return false;
  for (int r = top; r < top + rows; ++r)
    for (int c = left; c < left + cols; ++c)
      if (table_->cellAt(r, c).rowSpan() > 1) return true;
  return false;
}

bool TRVTableItemInfo::SelectionHasColSpan() const {
  int top, left, cols, rows;
  if (!GetNormalizedSelectionBounds(true, top, left, cols, rows)) return false;
  for (int r = top; r < top + rows; ++r)
    for (int c = left; c < left + cols; ++c)
      if (table_->cellAt(r, c).columnSpan() > 1) return true;
  return false;
}

void TRVTableItemInfo::SelectRows(int firstRow, int count) {
  SelectCells(firstRow, 0, count, ColCount());
}

void TRVTableItemInfo::SelectCols(int firstCol, int count) {
  SelectCells(0, firstCol, RowCount(), count);
}

void TRVTableItemInfo::EditCell(int row, int col) {
  CheckCell(row, col);
  owner_->Cursor().setPosition(table_->cellAt(row, col).firstPosition());
}

// --- rows and columns

void TRVTableItemInfo::InsertRowsAbove(int count) {
  int top, left, cols, rows;
  if (GetNormalizedSelectionBounds(true, top, left, cols, rows)) InsertRows(top, count);
}

void TRVTableItemInfo::InsertRowsBelow(int count) {
  int top, left, cols, rows;
  if (GetNormalizedSelectionBounds(true, top, left, cols, rows)) InsertRows(top + rows, count);
}

void TRVTableItemInfo::InsertColsLeft(int count) {
  int top, left, cols, rows;
  if (GetNormalizedSelectionBounds(true, top, left, cols, rows)) InsertCols(left, count);
}

void TRVTableItemInfo::InsertColsRight(int count) {
  int top, left, cols, rows;
  if (GetNormalizedSelectionBounds(true, top, left, cols, rows)) InsertCols(left + cols, count);
}

void TRVTableItemInfo::DeleteSelectedRows() {
  int top, left, cols, rows;
  if (GetNormalizedSelectionBounds(true, top, left, cols, rows)) DeleteRows(top, rows);
}

void TRVTableItemInfo::DeleteSelectedCols() {
  int top, left, cols, rows;
  if (GetNormalizedSelectionBounds(true, top, left, cols, rows)) DeleteCols(left, cols);
}

// Qt's grid goes wrong when a row (column) is removed that only spanning cells cover: the cells
// report the smaller span while the grid still gives them the removed places. The cells are
// cut at the row first, so the row has cells of its own, and joined again after it went.
void TRVTableItemInfo::DeleteEmptyRows() {
  owner_->Edit([&] {
    for (int r = RowCount() - 1; r >= 0 && RowCount() > 1; --r) {
      std::vector<Span> covering;
      bool starts = false;
      for (int c = 0; c < ColCount() && !starts; ++c) {
        const Span s = SpanOf(table_->cellAt(r, c));
        starts = s.Row == r;
        if (s.Col == c) covering.push_back(s);
      }
      if (starts) continue;
      for (const Span& s : covering)
        table_->splitCell(s.Row, s.Col, r - s.Row, s.Cols);
      table_->removeRows(r, 1);
      for (const Span& s : covering)
        if (s.Row + s.Rows - 1 > r) table_->mergeCells(s.Row, s.Col, s.Rows - 1, s.Cols);
    }
  });
  ApplyLook();
}

void TRVTableItemInfo::DeleteEmptyCols() {
  owner_->Edit([&] {
    for (int c = ColCount() - 1; c >= 0 && ColCount() > 1; --c) {
      std::vector<Span> covering;
      bool starts = false;
      for (int r = 0; r < RowCount() && !starts; ++r) {
        const Span s = SpanOf(table_->cellAt(r, c));
        starts = s.Col == c;
        if (s.Row == r) covering.push_back(s);
      }
      if (starts) continue;
      for (const Span& s : covering)
        table_->splitCell(s.Row, s.Col, s.Rows, c - s.Col);
      table_->removeColumns(c, 1);
      for (const Span& s : covering)
        if (s.Col + s.Cols - 1 > c) table_->mergeCells(s.Row, s.Col, s.Rows, s.Cols - 1);
    }
  });
  ApplyLook();
}

// --- merging and splitting

bool TRVTableItemInfo::CanMergeSelectedCells(bool allowMergeRC) const {
  if (!HasSelectedCells()) return false;
  int top, left, rows, cols;
  owner_->Cursor().selectedTableCells(&top, &rows, &left, &cols);
  if (rows <= 0 || cols <= 0) return false;
  std::set<std::pair<int, int>> cells;
  for (int r = top; r < top + rows; ++r)
    for (int c = left; c < left + cols; ++c) {
      const Span s = SpanOf(table_->cellAt(r, c));
      if (s.Row < top || s.Col < left || s.Row + s.Rows > top + rows ||
          s.Col + s.Cols > left + cols)
        return false;
      cells.insert({s.Row, s.Col});
    }
  if (cells.size() < 2) return false;
  if (!allowMergeRC && ((cols == ColCount() && rows > 1) || (rows == RowCount() && cols > 1)))
    return false;
  return true;
}

void TRVTableItemInfo::MergeSelectedCells(bool allowMergeRC) {
  if (!CanMergeSelectedCells(allowMergeRC)) return;
  int top, left, rows, cols;
  owner_->Cursor().selectedTableCells(&top, &rows, &left, &cols);
  owner_->Edit([&] {
    table_->mergeCells(top, left, rows, cols);
    owner_->Cursor().setPosition(table_->cellAt(top, left).firstPosition());
  });
}

namespace {

// The main cells of a rectangle, each once.
std::vector<Span> MainCells(QTextTable* table, int top, int left, int rows, int cols) {
  std::vector<Span> cells;
  for (int r = top; r < top + rows; ++r)
    for (int c = left; c < left + cols; ++c) {
      const Span s = SpanOf(table->cellAt(r, c));
      if (s.Row == r && s.Col == c) cells.push_back(s);
    }
  return cells;
}

} // namespace

void TRVTableItemInfo::SplitSelectedCellsVertically(int count) {
  int top, left, cols, rows;
  if (count <= 1 || !GetNormalizedSelectionBounds(true, top, left, cols, rows)) return;
  std::vector<Span> cells = MainCells(table_, top, left, rows, cols);
  // Right to left: columns inserted for a cell leave the cells before it where they are.
  std::stable_sort(cells.begin(), cells.end(),
                   [](const Span& a, const Span& b) { return a.Col > b.Col; });
  // Every column that has to come in, counted before anything changes.
  int extra = 0;
  std::set<int> ends;
  for (const Span& s : cells)
    if (s.Cols < count && ends.insert(s.Col + s.Cols).second) extra += count - s.Cols;
  CheckGrowth(0, extra);
  owner_->Edit([&] {
    for (const Span& start : cells) {
      const Span s = SpanOf(table_->cellAt(start.Row, start.Col));
      if (s.Cols < count) {
        const int add = count - s.Cols, at = s.Col + s.Cols;
        table_->insertColumns(at, add);
        // The cells beside the new columns in the other rows take them in.
        for (int r = 0; r < RowCount(); ++r) {
          if (r >= s.Row && r < s.Row + s.Rows) continue;
          const QTextTableCell beside = table_->cellAt(r, at - 1);
          if (table_->cellAt(r, at).column() < at || beside.row() != r) continue;
          table_->mergeCells(beside.row(), beside.column(), beside.rowSpan(),
                             beside.columnSpan() + add);
        }
        table_->splitCell(s.Row, s.Col, s.Rows, 1);
        if (s.Rows > 1)
          for (int c = s.Col + 1; c < s.Col + count; ++c)
            table_->mergeCells(s.Row, c, s.Rows, 1);
      } else {
        const int base = s.Cols / count, rest = s.Cols % count;
        table_->splitCell(s.Row, s.Col, s.Rows, base + (rest > 0 ? 1 : 0));
        int at = s.Col + base + (rest > 0 ? 1 : 0);
        for (int i = 1; i < count; ++i) {
          const int width = base + (i < rest ? 1 : 0);
          if (s.Rows > 1 || width > 1) table_->mergeCells(s.Row, at, s.Rows, width);
          at += width;
        }
      }
    }
  });
  ApplyLook();
}

void TRVTableItemInfo::SplitSelectedCellsHorizontally(int count) {
  int top, left, cols, rows;
  if (count <= 1 || !GetNormalizedSelectionBounds(true, top, left, cols, rows)) return;
  std::vector<Span> cells = MainCells(table_, top, left, rows, cols);
  std::stable_sort(cells.begin(), cells.end(),
                   [](const Span& a, const Span& b) { return a.Row > b.Row; });
  int extra = 0;
  std::set<int> ends;
  for (const Span& s : cells)
    if (s.Rows < count && ends.insert(s.Row + s.Rows).second) extra += count - s.Rows;
  CheckGrowth(extra, 0);
  owner_->Edit([&] {
    for (const Span& start : cells) {
      const Span s = SpanOf(table_->cellAt(start.Row, start.Col));
      if (s.Rows < count) {
        const int add = count - s.Rows, at = s.Row + s.Rows;
        table_->insertRows(at, add);
        for (int c = 0; c < ColCount(); ++c) {
          if (c >= s.Col && c < s.Col + s.Cols) continue;
          const QTextTableCell above = table_->cellAt(at - 1, c);
          if (table_->cellAt(at, c).row() < at || above.column() != c) continue;
          table_->mergeCells(above.row(), above.column(), above.rowSpan() + add,
                             above.columnSpan());
        }
        table_->splitCell(s.Row, s.Col, 1, s.Cols);
        if (s.Cols > 1)
          for (int r = s.Row + 1; r < s.Row + count; ++r)
            table_->mergeCells(r, s.Col, 1, s.Cols);
      } else {
        const int base = s.Rows / count, rest = s.Rows % count;
        table_->splitCell(s.Row, s.Col, base + (rest > 0 ? 1 : 0), s.Cols);
        int at = s.Row + base + (rest > 0 ? 1 : 0);
        for (int i = 1; i < count; ++i) {
          const int height = base + (i < rest ? 1 : 0);
          if (s.Cols > 1 || height > 1) table_->mergeCells(at, s.Col, height, s.Cols);
          at += height;
        }
      }
    }
  });
  ApplyLook();
}

void TRVTableItemInfo::UnmergeSelectedCells(bool unmergeRows, bool unmergeCols) {
  int top, left, cols, rows;
  if ((!unmergeRows && !unmergeCols) || !GetNormalizedSelectionBounds(true, top, left, cols, rows))
    return;
  const std::vector<Span> cells = MainCells(table_, top, left, rows, cols);
  owner_->Edit([&] {
    for (const Span& s : cells) {
      if (unmergeRows && unmergeCols) {
        table_->splitCell(s.Row, s.Col, 1, 1);
      } else if (unmergeRows && s.Rows > 1) {
        table_->splitCell(s.Row, s.Col, 1, s.Cols);
        if (s.Cols > 1)
          for (int r = s.Row + 1; r < s.Row + s.Rows; ++r)
            table_->mergeCells(r, s.Col, 1, s.Cols);
      } else if (unmergeCols && s.Cols > 1) {
        table_->splitCell(s.Row, s.Col, s.Rows, 1);
        if (s.Rows > 1)
          for (int c = s.Col + 1; c < s.Col + s.Cols; ++c)
            table_->mergeCells(s.Row, c, s.Rows, 1);
      }
    }
  });
  ApplyLook();
}

// --- the grid of borderless tables

TableGeometry MeasureTable(const QTextTable& table, double padding, double spacing, double inner,
                           int first, int last) {
  TableGeometry g;
  QAbstractTextDocumentLayout* layout = table.document()->documentLayout();
  if (layout == nullptr) return g;
  auto* qt = const_cast<QTextTable*>(&table);
  const QRectF frame = layout->frameBoundingRect(qt);
  if (frame.isEmpty()) return g;
  const int rows = table.rows(), cols = table.columns();
  first = std::clamp(first, 0, rows - 1);
  last = std::clamp(last, first, rows - 1);
  // The rows measured: those asked for and one more on each side (the rules between them), and
  // all that their merged cells span. The row above them gives the first one's top, as it does
  // for the whole table: a row with a cell of its own (one that neither starts above it nor
  // ends below) ends where the cells that end in it do; without one, it joins the rows measured.
  int from = std::max(0, first - 1), to = std::min(rows - 1, last + 1);
  int scannedTop = from, scannedBottom = from - 1;
  const auto scan = [&](int r) {
    for (int c = 0; c < cols; ++c) {
      const QTextTableCell cell = table.cellAt(r, c);
      from = std::min(from, cell.row());
      to = std::max(to, cell.row() + cell.rowSpan() - 1);
    }
  };
  const auto hasOwnCell = [&](int r) {
    for (int c = 0; c < cols; ++c) {
      const QTextTableCell cell = table.cellAt(r, c);
      if (cell.row() == r && cell.rowSpan() == 1) return true;
    }
    return false;
  };
  for (;;) {
    while (scannedBottom < to)
      scan(++scannedBottom);
    while (scannedTop > from)
      scan(--scannedTop);
    if (scannedBottom < to) continue;
    if (from > 0 && !hasOwnCell(from - 1)) {
      --from;
      continue;
    }
    break;
  }
  g.First = from;
  g.Last = to;
  const auto textOf = [&](const QTextTableCell& cell) {
    QRectF text;
    for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
      const QRectF part = it.currentFrame() != nullptr
                              ? layout->frameBoundingRect(it.currentFrame())
                              : layout->blockBoundingRect(it.currentBlock());
      text = text.isNull() ? part : text.united(part);
    }
    return text;
  };
  // A cell's text spans the width of its cell (less the padding); the rows end below the
  // tallest text of the cells that end in them.
  std::vector<double> colLeft(cols + 1, -1), colRight(cols, -1), rowBottom(rows, -1);
  std::vector<double> rowTop(rows + 1);
  for (int r = from; r <= to; ++r)
    for (int c = 0; c < cols; ++c) {
      const QTextTableCell cell = table.cellAt(r, c);
      if (cell.row() != r || cell.column() != c) continue;
      const QRectF text = textOf(cell);
      const Span s = SpanOf(cell);
      g.Cells.push_back({s.Row, s.Col, s.Rows, s.Cols, text});
      // A cell's own border lies outside its padding: the cell ends there, not at the padding.
      const QTextTableCellFormat own = cell.format().toTableCellFormat();
      g.Cells.back().TopBorder = own.topBorder();
      if (own.hasProperty(RVProp::CellVisibleBorders))
        g.Cells.back().VisibleBorders = own.intProperty(RVProp::CellVisibleBorders);
      const double left = text.left() - padding - own.leftBorder();
      if (colLeft[c] < 0 || left < colLeft[c]) colLeft[c] = left;
      const int lastCol = s.Col + s.Cols - 1, lastRow = s.Row + s.Rows - 1;
      colRight[lastCol] = std::max(colRight[lastCol], text.right() + padding + own.rightBorder());
      rowBottom[lastRow] =
          std::max(rowBottom[lastRow], text.bottom() + padding + own.bottomBorder());
    }
  if (from == 0) {
    rowTop[0] = frame.top() + inner + spacing;
    // The first row starts where its highest text does, less the padding and the border.
    for (const TableGeometry::Cell& f : g.Cells)
      if (f.Row == 0 && f.Text.top() - padding - f.TopBorder < rowTop[0])
        rowTop[0] = f.Text.top() - padding - f.TopBorder;
  } else {
    // The cell of its own reaches below the row's top, so the row ends with the lowest cell.
    double above = -std::numeric_limits<double>::max();
    for (int c = 0; c < cols; ++c) {
      const QTextTableCell cell = table.cellAt(from - 1, c);
      if (cell.column() != c || cell.row() + cell.rowSpan() != from) continue;
      const QTextTableCellFormat own = cell.format().toTableCellFormat();
      above = std::max(above, textOf(cell).bottom() + padding + own.bottomBorder());
    }
    rowTop[from] = above + spacing;
  }
  for (int r = from; r <= to; ++r) {
    if (rowBottom[r] < rowTop[r]) rowBottom[r] = rowTop[r];
    rowTop[r + 1] = rowBottom[r] + spacing;
  }
  // Rows whose cells all come from above end where the next row starts.
  for (int c = 0; c < cols; ++c)
    if (colLeft[c] < 0) colLeft[c] = c > 0 ? colRight[c - 1] + spacing : frame.left() + inner;
  // Columns in which no cell ends (merged cells span over them) end where the next one starts.
  for (int c = cols - 1; c >= 0; --c)
    if (colRight[c] < colLeft[c])
      colRight[c] = c + 1 < cols ? std::max(colLeft[c], colLeft[c + 1] - spacing) : colLeft[c];
  rowTop.pop_back();
  colLeft.pop_back();
  g.ColLeft = std::move(colLeft);
  g.ColRight = std::move(colRight);
  g.RowTop = std::move(rowTop);
  g.RowBottom = std::move(rowBottom);
  return g;
}

QRectF CellRect(const TableGeometry& g, const TableGeometry::Cell& f) {
  const double right = g.ColRight[f.Col + f.Cols - 1];
  return QRectF(QPointF(g.ColLeft[f.Col], g.RowTop[f.Row]),
                QPointF(std::max(right, f.Text.right()),
                        std::max(g.RowBottom[f.Row + f.Rows - 1], f.Text.bottom())));
}

std::vector<QRectF> TRVTableItemInfo::CellRects() const {
  const TableGeometry g =
      MeasureTable(*table_, CellPadding(), CellHSpacing(), BorderWidth() + BorderHSpacing());
  std::vector<QRectF> rects;
  for (const TableGeometry::Cell& f : g.Cells)
    rects.push_back(CellRect(g, f));
  return rects;
}

namespace {

Qt::PenStyle QtPenStyle(TPenStyle style) {
  switch (style) {
  case psDash:
    return Qt::DashLine;
  case psDot:
    return Qt::DotLine;
  case psDashDot:
    return Qt::DashDotLine;
  case psDashDotDot:
    return Qt::DashDotDotLine;
  case psClear:
    return Qt::NoPen;
  default:
    return Qt::SolidLine;
  }
}

// Every table of a frame and the frames nested in it.
void CollectTables(QTextFrame* frame, std::vector<QTextTable*>& tables) {
  for (QTextFrame* child : frame->childFrames()) {
    if (auto* table = qobject_cast<QTextTable*>(child)) tables.push_back(table);
    CollectTables(child, tables);
  }
}

// The tables that reach into the positions shown in clip, in document order: asking the layout
// for every table's rectangle costs more than painting on long documents.
std::vector<QTextTable*> TablesWithin(const QTextDocument& doc, const QRectF& clip) {
  std::vector<QTextTable*> tables, within;
  CollectTables(doc.rootFrame(), tables);
  if (tables.empty()) return within;
  QAbstractTextDocumentLayout* layout = doc.documentLayout();
  const int first = layout->hitTest(QPointF(0, std::max(0.0, clip.top() - 2)), Qt::FuzzyHit);
  const int last = layout->hitTest(QPointF(0, clip.bottom() + 2), Qt::FuzzyHit);
  for (QTextTable* table : tables) {
    if (first >= 0 && last >= 0 && (table->lastPosition() < first || table->firstPosition() > last))
      continue;
    if (layout->frameBoundingRect(table).intersects(clip)) within.push_back(table);
  }
  return within;
}

// The rows of a laid-out table that reach into clip, and one more on each side (a line drawn on
// a row's edge may fall on the pixel beside it): the layout finds the cells at the clip's top
// and bottom inside the table.
void RowsWithin(const QTextTable& table, const QRectF& clip, int& first, int& last) {
  first = 0;
  last = table.rows() - 1;
  QAbstractTextDocumentLayout* layout = table.document()->documentLayout();
  const QRectF frame = layout->frameBoundingRect(const_cast<QTextTable*>(&table));
  const auto cellAt = [&](double y) {
    const double inside =
        std::clamp(y, frame.top() + 1, std::max(frame.top() + 1, frame.bottom() - 1));
    return table.cellAt(layout->hitTest(QPointF(frame.center().x(), inside), Qt::FuzzyHit));
  };
  if (clip.top() > frame.top()) {
    const QTextTableCell top = cellAt(clip.top());
    if (top.isValid()) first = std::max(0, top.row() - 1);
  }
  if (clip.bottom() < frame.bottom()) {
    const QTextTableCell bottom = cellAt(clip.bottom());
    if (bottom.isValid()) last = std::max(first, bottom.row() + bottom.rowSpan());
  }
}

// Whether a cell of the rows first to last (or one that spans into them) shows the grid: one
// with some of its borders hidden. Reading the cells' formats costs far less than measuring the
// rows, which a table whose cells all show their borders need not pay on every repaint.
bool HasHiddenCellBorders(const QTextTable& table, int first, int last) {
  for (int r = std::max(first, 0); r <= std::min(last, table.rows() - 1); ++r)
    for (int c = 0; c < table.columns(); ++c) {
      const QTextCharFormat format = table.cellAt(r, c).format();
      if (format.hasProperty(RVProp::CellVisibleBorders) &&
          (format.intProperty(RVProp::CellVisibleBorders) & 15) != 15)
        return true;
    }
  return false;
}

} // namespace

void PaintTableGrids(QPainter& painter, const TRVDocument& document, const QRectF& clip) {
  if (g_gridStyle == psClear) return;
  const std::vector<QTextTable*> tables = TablesWithin(*document.TextDocument(), clip);
  if (tables.empty()) return;
  QPen pen(ui_graphics::ToQColor(clBtnShadow));
  pen.setStyle(QtPenStyle(g_gridStyle));
  pen.setWidth(0);
  painter.save();
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  for (QTextTable* qt : tables) {
    TRVTableItemInfo* table = document.TableInfo(qt);
    if (table == nullptr) continue;
    int first = 0, last = 0;
    RowsWithin(*qt, clip, first, last);
    const bool noBorders = table->CellBorderWidth() == 0;
    if (!noBorders && !HasHiddenCellBorders(*qt, first, last)) continue;
    const TableGeometry g =
        MeasureTable(*qt, table->CellPadding(), table->CellHSpacing(),
                     table->BorderWidth() + table->BorderHSpacing(), first, last);
    for (const TableGeometry::Cell& f : g.Cells)
      if ((noBorders || (f.VisibleBorders & 15) != 15) && f.Row <= last && f.Row + f.Rows > first)
        painter.drawRect(CellRect(g, f).adjusted(0, 0, -1, -1));
  }
  painter.restore();
}

// --- rules

namespace {

int FormatInt(const QTextTableFormat& format, int id, int fallback) {
  return format.hasProperty(id) ? format.intProperty(id) : fallback;
}

bool HasRules(const QTextTable& table) {
  const QTextTableFormat format = table.format();
  return FormatInt(format, RVProp::TableVRuleWidth, 0) > 0 ||
         FormatInt(format, RVProp::TableHRuleWidth, 0) > 0;
}

// One table's rules along the rows first to last; the lines stand in the middle of the spacing,
// so the outermost ones lie halfway between the outer cells and the table's border. False
// without rules.
bool RulesOf(const QTextTable& table, int first, int last, TableRuleLines& out) {
  const QTextTableFormat format = table.format();
  const int vWidth = FormatInt(format, RVProp::TableVRuleWidth, 0);
  const int hWidth = FormatInt(format, RVProp::TableHRuleWidth, 0);
  if (vWidth <= 0 && hWidth <= 0) return false;
  const double spacing = format.cellSpacing();
  const TableGeometry g = MeasureTable(table, format.cellPadding(), spacing,
                                       format.border() + format.padding(), first, last);
  if (g.Empty()) return false;
  const bool vOuter = FormatInt(format, RVProp::TableVOutermostRule, 0) != 0;
  const bool hOuter = FormatInt(format, RVProp::TableHOutermostRule, 0) != 0;
  const int rows = table.rows(), cols = table.columns();
  first = std::clamp(first, 0, rows - 1);
  last = std::clamp(last, first, rows - 1);
  // The lines between neighbours, and the outer ones only where asked for.
  const auto xBetween = [&](int c) { // the line left of column c (c = cols: right of the last)
    if (c == 0) return g.ColLeft[0] - spacing / 2;
    if (c == cols) return g.ColRight[cols - 1] + spacing / 2;
    return (g.ColRight[c - 1] + g.ColLeft[c]) / 2;
  };
  const auto yBetween = [&](int r) {
    if (r == 0) return g.RowTop[0] - spacing / 2;
    if (r == rows) return g.RowBottom[rows - 1] + spacing / 2;
    return (g.RowBottom[r - 1] + g.RowTop[r]) / 2;
  };
  const double top = hOuter ? yBetween(0) : g.RowTop[0];
  const double bottom = hOuter ? yBetween(rows) : g.RowBottom[rows - 1];
  const double left = vOuter ? xBetween(0) : g.ColLeft[0];
  const double right = vOuter ? xBetween(cols) : g.ColRight[cols - 1];
  const auto same = [&](int r1, int c1, int r2, int c2) {
    const QTextTableCell a = table.cellAt(r1, c1), b = table.cellAt(r2, c2);
    return a.row() == b.row() && a.column() == b.column();
  };
  if (vWidth > 0) {
    out.VColour = ui_graphics::ToQColor(
        static_cast<TColor>(FormatInt(format, RVProp::TableVRuleColor, clWindowText)));
    for (int c = vOuter ? 0 : 1; c <= (vOuter ? cols : cols - 1); ++c) {
      const double x = std::floor(xBetween(c) - vWidth / 2.0);
      for (int r = first; r <= last; ++r) {
        // A merged cell spanning over the line breaks it.
        if (c > 0 && c < cols && same(r, c - 1, r, c)) continue;
        const double y0 = r == 0 ? top : yBetween(r), y1 = r == rows - 1 ? bottom : yBetween(r + 1);
        out.Lines.emplace_back(x, std::floor(y0), vWidth, std::ceil(y1) - std::floor(y0));
      }
    }
  }
  out.VLines = out.Lines.size();
  if (hWidth > 0) {
    out.HColour = ui_graphics::ToQColor(
        static_cast<TColor>(FormatInt(format, RVProp::TableHRuleColor, clWindowText)));
    for (int r = std::max(first, hOuter ? 0 : 1); r <= std::min(last + 1, hOuter ? rows : rows - 1);
         ++r) {
      const double y = std::floor(yBetween(r) - hWidth / 2.0);
      for (int c = 0; c < cols; ++c) {
        if (r > 0 && r < rows && same(r - 1, c, r, c)) continue;
        const double x0 = c == 0 ? left : xBetween(c), x1 = c == cols - 1 ? right : xBetween(c + 1);
        out.Lines.emplace_back(std::floor(x0), y, std::ceil(x1) - std::floor(x0), hWidth);
      }
    }
  }
  return true;
}

void PaintRules(QPainter& painter, const TableRuleLines& rules) {
  painter.save();
  painter.setPen(Qt::NoPen);
  for (std::size_t i = 0; i < rules.Lines.size(); ++i)
    painter.fillRect(rules.Lines[i], i < rules.VLines ? rules.VColour : rules.HColour);
  painter.restore();
}

} // namespace

void PaintTableRules(QPainter& painter, const QTextDocument& document, const QRectF& clip) {
  std::vector<QTextTable*> tables;
  CollectTables(document.rootFrame(), tables);
  for (QTextTable* table : tables) {
    if (!HasRules(*table) || !document.documentLayout()->frameBoundingRect(table).intersects(clip))
      continue;
    int first = 0, last = 0;
    RowsWithin(*table, clip, first, last);
    TableRuleLines rules;
    if (RulesOf(*table, first, last, rules)) PaintRules(painter, rules);
  }
}

TTableRules::TTableRules(const QTextDocument& document) {
  std::vector<QTextTable*> tables;
  CollectTables(document.rootFrame(), tables);
  for (QTextTable* table : tables) {
    TableRuleLines rules;
    if (!HasRules(*table) || !RulesOf(*table, 0, INT_MAX, rules)) continue;
    rules.Frame = document.documentLayout()->frameBoundingRect(table);
    tables_.push_back(std::move(rules));
  }
}

void TTableRules::Draw(QPainter& painter, const QRectF& clip) const {
  for (const TableRuleLines& table : tables_)
    if (table.Frame.intersects(clip)) PaintRules(painter, table);
}
