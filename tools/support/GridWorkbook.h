#pragma once
// Grid-price workbooks made by the project itself, in any of the BIFF versions the reader takes
// (2, 3 and 4 as plain record streams, 5 and 8 as compound documents): the demo's price list, the
// tests' fixtures and the benchmarks' grids. Built on the record builder beside it (BiffBuilder.h).
#include <string>
#include <vector>

namespace gridbook {

// One cell: empty, a number, or a text (Windows-1252 bytes).
struct Cell {
  enum Kind { Empty, Number, Text } Kind = Empty;
  double Value = 0;
  std::string Chars;
};
inline Cell Num(double value) {
  return Cell{Cell::Number, value, {}};
}
inline Cell Txt(std::string text) {
  return Cell{Cell::Text, 0, std::move(text)};
}
// The first worksheet's cells, row by row from A1.
using Rows = std::vector<std::vector<Cell>>;

// The workbook's bytes in BIFF version 2, 3, 4, 5 or 8 (one worksheet named "Preise").
std::vector<unsigned char> Workbook(const Rows& rows, int biffVersion);

// A price grid of rows x cols cells: A1 holds 0, row 1 the width bounds 250, 500, ... (250 per
// column), column A the height bounds 250, 500, ... (250 per row), and the cell of width w and
// height h the price 10 + w * h / 20000 (1000 x 500 costs 35).
Rows PriceGrid(int rows, int cols);
double GridPrice(double width, double height);

// Writes the bytes to the file (UTF-8 path); False when it cannot.
bool WriteFile(const std::string& path, const std::vector<unsigned char>& bytes);

} // namespace gridbook
