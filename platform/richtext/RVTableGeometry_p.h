#pragma once
// Where a laid-out table's rows, columns and cells lie, measured from the text Qt laid out in
// them (Qt keeps its table geometry to itself). The grid overlay and the rules draw from it.
#include <QRectF>

#include <vector>

class QTextTable;

struct TableGeometry {
  struct Cell {
    int Row, Col, Rows, Cols;
    QRectF Text; // the cell's laid-out content
  };
  // Document coordinates of each column's left and right edge and each row's top and bottom
  // edge (the cells' padding included, the spacing between cells not).
  std::vector<double> ColLeft, ColRight, RowTop, RowBottom;
  std::vector<Cell> Cells; // the main cells, row by row
  bool Empty() const { return Cells.empty(); }
};

// Empty without a layout. padding: the cells' padding; spacing: the room between cells; inner:
// the table's border plus the room between the border and the cells.
TableGeometry MeasureTable(const QTextTable& table, double padding, double spacing, double inner);
