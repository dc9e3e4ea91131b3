#pragma once
// Where a laid-out table's rows, columns and cells lie, measured from the text Qt laid out in
// them (Qt keeps its table geometry to itself). The grid overlay and the rules draw from it.
#include <QColor>
#include <QRectF>

#include <climits>
#include <vector>

class QPainter;
class QTextDocument;
class QTextTable;

struct TableGeometry {
  struct Cell {
    int Row, Col, Rows, Cols;
    QRectF Text; // the cell's laid-out content
    double TopBorder = 0;
    int VisibleBorders = 15; // the bits of RVProp::CellVisibleBorders
  };
  // Document coordinates of each column's left and right edge and each row's top and bottom
  // edge (the cells' padding and own borders included, the spacing between cells not). Only
  // the measured rows (First to Last) have theirs.
  std::vector<double> ColLeft, ColRight, RowTop, RowBottom;
  std::vector<Cell> Cells; // the main cells of the measured rows, row by row
  int First = 0, Last = -1;
  bool Empty() const { return Cells.empty(); }
};

// Empty without a layout. padding: the cells' padding; spacing: the room between cells; inner:
// the table's border plus the room between the border and the cells. Only the rows from first
// to last are measured, with the rows their merged cells span and the rows above them that
// give their top: a view measures what it paints, not the whole table, so that a keystroke in
// a large table costs what the window shows.
TableGeometry MeasureTable(const QTextTable& table, double padding, double spacing, double inner,
                           int first = 0, int last = INT_MAX);
// A cell's rectangle (its padding and own border included).
QRectF CellRect(const TableGeometry& geometry, const TableGeometry::Cell& cell);

// One table's rules: filled rectangles in two colours.
struct TableRuleLines {
  QRectF Frame; // the table's
  QColor VColour, HColour;
  std::vector<QRectF> Lines; // the vertical ones first
  std::size_t VLines = 0;
};

// The rules of every table of a laid-out document, gathered once: a printout draws its pages
// from them instead of finding and measuring every table again for each page. The document's
// layout must stay as it was.
class TTableRules {
public:
  explicit TTableRules(const QTextDocument& document);
  void Draw(QPainter& painter, const QRectF& clip) const;

private:
  std::vector<TableRuleLines> tables_; // in document order
};
