/*
 * Turns a grid of cells into worksheet bytes in BIFF version 2, 3, 4, 5 or 8, and builds the price
 * grid used to fill it. Versions 2 to 4 give a bare stream of BOF, cell records and EOF. Versions
 * 5 and 8 give a globals part that names one sheet, followed by the sheet's own BOF, cells and
 * EOF, packed as the single stream of a compound document. Cells writes number and text cells in
 * the layout of the chosen version.
 */
#include "tools/support/GridWorkbook.h"

#include "platform/rtl/CodePages.h"
#include "tools/support/BiffBuilder.h"

#include <cstdint>
#include <fstream>
#include <stdexcept>

namespace gridbook {
namespace {

using biff::Bytes;
using biff::Put16;

// BIFF2 cells: row, column and three attribute bytes.
Bytes Cell2(unsigned row, unsigned col) {
  Bytes d;
  Put16(d, row);
  Put16(d, col);
  d.insert(d.end(), {0, 0, 0});
  return d;
}

// BIFF3-8 cells: row, column and the format record's index.
Bytes Cell3(unsigned row, unsigned col) {
  Bytes d;
  Put16(d, row);
  Put16(d, col);
  Put16(d, 0); // no format: the reader shows the value as it is
  return d;
}

// The cells of the worksheet as records of the version.
void Cells(biff::Stream& s, const Rows& rows, int version) {
  // Empty cells write no record; row and column come from the cell's position in rows, counted
  // from 0.
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      const Cell& cell = rows[r][c];
      const auto row = unsigned(r), col = unsigned(c);
      if (cell.Kind == Cell::Number) {
        Bytes d = version == 2 ? Cell2(row, col) : Cell3(row, col);
        biff::PutDouble(d, cell.Value);
        s.Record(version == 2 ? 0x0003 : 0x0203, d);
      } else if (cell.Kind == Cell::Text) {
        // Texts are cut to 255 bytes so the length always fits BIFF2's one-byte field.
        const std::string text = cell.Chars.substr(0, 255);
        Bytes d = version == 2 ? Cell2(row, col) : Cell3(row, col);
        if (version == 2) {
          d.push_back(uint8_t(text.size()));
        } else {
          Put16(d, unsigned(text.size()));
        }
        if (version == 8) {
          // BIFF8 texts are Unicode: 16-bit characters, so the euro sign and its kin survive.
          d.push_back(1);
          for (char16_t w : AnsiToWide(text))
            Put16(d, unsigned(w));
        } else {
          d.insert(d.end(), text.begin(), text.end());
        }
        s.Record(version == 2 ? 0x0004 : 0x0204, d);
      }
    }
  }
}

// The BOF of a plain BIFF2-4 stream: a worksheet.
void PlainBof(biff::Stream& s, int version) {
  Bytes d;
  Put16(d, unsigned(version));
  Put16(d, 0x0010);
  // The BOF record type depends on the version: 2, 3 and 4 each get their own code.
  s.Record(version == 2 ? 0x0009 : version == 3 ? 0x0209 : 0x0409, d);
}

Bytes CompoundBook(const Rows& rows, int version) {
  biff::Stream s;
  const uint16_t bofVersion = version == 8 ? 0x0600 : 0x0500;
  s.Bof8(0x0005, bofVersion);
  std::size_t offsetField = 0;
  if (version == 8) {
    offsetField = s.BoundSheet8("Preise");
  } else {
    // The BIFF5 sheet record is built by hand: six zero bytes covering the offset placeholder and
    // options, then a one-byte length and the name.
    Bytes sheet(6, 0);
    const std::string name = "Preise";
    sheet.push_back(uint8_t(name.size()));
    sheet.insert(sheet.end(), name.begin(), name.end());
    offsetField = s.Record(0x0085, sheet) + 4;
  }
  s.Eof();
  // The sheet's BOF offset is known only after the globals' EOF, so the placeholder is patched
  // here, just before that BOF is written.
  s.Patch32(offsetField, uint32_t(s.Offset()));
  s.Bof8(0x0010, bofVersion);
  Cells(s, rows, version);
  s.Eof();
  return biff::CompoundDocument({{version == 8 ? "Workbook" : "Book", s.bytes}});
}

} // namespace

std::vector<unsigned char> Workbook(const Rows& rows, int biffVersion) {
  switch (biffVersion) {
  case 2:
  case 3:
  case 4: {
    biff::Stream s;
    PlainBof(s, biffVersion);
    Cells(s, rows, biffVersion);
    s.Eof();
    return s.bytes;
  }
  case 5:
  case 8:
    return CompoundBook(rows, biffVersion);
  default:
    throw std::invalid_argument("BIFF version must be 2, 3, 4, 5 or 8");
  }
}

// For 250 x 250 this gives 10 + 62500 / 20000 = 13.125.
double GridPrice(double width, double height) {
  return 10 + width * height / 20000;
}

Rows PriceGrid(int rows, int cols) {
  // Negative counts give an empty grid; A1 (r = 0, c = 0) gets Num(0).
  Rows grid(std::size_t(rows > 0 ? rows : 0));
  for (int r = 0; r < rows; ++r) {
    auto& row = grid[std::size_t(r)];
    row.resize(std::size_t(cols > 0 ? cols : 0));
    for (int c = 0; c < cols; ++c) {
      if (r == 0)
        row[std::size_t(c)] = Num(250.0 * c);
      else if (c == 0)
        row[std::size_t(c)] = Num(250.0 * r);
      else
        row[std::size_t(c)] = Num(GridPrice(250.0 * c, 250.0 * r));
    }
  }
  return grid;
}

bool WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  // If the file cannot be opened, the stream is already failed, the write does nothing and false
  // comes back.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

} // namespace gridbook
