// The workbook reader's run of cell records and its shared-string table, on workbooks built
// record by record: what the shortcuts for the common records store must be what the cell model
// stores when it gets the same cells one by one.
#include "import/SMXLS.h"
#include "platform/rtl/Streams.h"
#include "tools/support/BiffBuilder.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using biff::Bytes;
using biff::Put16;
using biff::Put32;

// A BIFF8 workbook stream with the shared strings in its globals and one worksheet.
Bytes Workbook(const std::vector<WideString>& strings,
               const std::function<void(biff::Stream&)>& sheet) {
  biff::Stream s;
  s.Bof8(0x0005);
  Bytes sst;
  Put32(sst, uint32_t(strings.size()));
  Put32(sst, uint32_t(strings.size()));
  for (const WideString& text : strings) {
    Put16(sst, unsigned(text.size()));
    sst.push_back(0);
    for (char16_t c : text)
      sst.push_back(uint8_t(c));
  }
  s.Record(0x00FC, sst);
  const size_t field = s.BoundSheet8("S");
  s.Eof();
  s.Patch32(field, uint32_t(s.Offset()));
  s.Bof8(0x0010);
  if (sheet) sheet(s);
  s.Eof();
  return s.bytes;
}

std::unique_ptr<TMSExcel> Load(const Bytes& workbook) {
  auto reader = std::make_unique<TMSExcel>(nullptr);
  const Bytes doc = biff::CompoundDocument({{"Workbook", workbook}});
  TMemoryStream stream;
  stream.Write(doc.data(), int64_t(doc.size()));
  stream.SetPosition(0);
  reader->LoadFromStream(stream);
  return reader;
}

} // namespace

TEST(SMXLSCellRun, EightBitTextsOfEveryShortLengthKeepEachCharacter) {
  // Lengths 0..40 cover every way a text is widened in groups; each character differs from its
  // neighbours and from the same position of the other texts, and many lie above 0x7F.
  std::vector<WideString> strings;
  for (int length = 0; length <= 40; ++length) {
    WideString text;
    for (int i = 0; i < length; ++i)
      text.push_back(char16_t(0x21 + (length * 41 + i * 7) % 0xDE));
    strings.push_back(text);
  }
  auto reader = Load(Workbook(strings, {}));
  ASSERT_EQ(reader->SharedStrings()->Count(), int(strings.size()));
  for (size_t i = 0; i < strings.size(); ++i)
    EXPECT_EQ(reader->SharedStrings()->Get(int(i)), strings[i]) << "length " << i;
}

TEST(SMXLSCellRun, RowsAreMadeAsTheirCellsComeInAnyOrder) {
  // Rows in order, a row beginning right of column 0, a row wider than the rows before it, cells
  // going back in a row, a cell stored again, rows skipped, texts and numbers mixed.
  struct Put {
    uint16_t row, col;
    double number; // below 0: shared string -number - 1
  };
  const Put puts[] = {{0, 0, 1},  {0, 1, -1}, {0, 2, 3},  {1, 2, 4},  {1, 0, -2}, {1, 1, 6},
                      {2, 5, 7},  {2, 0, 8},  {2, 6, -1}, {2, 5, 9},  {3, 0, 10}, {6, 1, 11},
                      {6, 0, -2}, {7, 0, 12}, {7, 7, 13}, {9, 0, 14}, {9, 1, -1}};
  const std::vector<WideString> strings = {u"eins", u"zwei"};
  auto reader = Load(Workbook(strings, [&](biff::Stream& s) {
    for (const Put& p : puts)
      if (p.number < 0)
        s.LabelSst(p.row, p.col, 0, uint32_t(-p.number - 1));
      else
        s.Number(p.row, p.col, 0, p.number);
  }));
  std::map<std::pair<int, int>, Variant> expected;
  for (const Put& p : puts)
    expected[{p.row, p.col}] =
        p.number < 0 ? Variant(strings[size_t(-p.number - 1)]) : Variant(p.number);
  const TSpreadSheetCells* cells = reader->Sheets()->GetSheet(0)->Cells();
  EXPECT_EQ(cells->Count(), 10);
  EXPECT_EQ(cells->RowCount, 10);
  EXPECT_EQ(cells->ColCount, 8);
  for (int row = 0; row < 10; ++row)
    for (int col = 0; col < 9; ++col) {
      Variant v;
      GetCellValue(cells, col, row, v);
      const auto it = expected.find({row, col});
      if (it == expected.end())
        EXPECT_TRUE(v.IsNull()) << row << "," << col;
      else
        EXPECT_TRUE(v.Type() == it->second.Type() && v == it->second) << row << "," << col;
    }
  EXPECT_EQ(cells->Row(4)->Cols()->Count(), 0);
  EXPECT_EQ(cells->Row(8)->Cols()->Count(), 0);
  EXPECT_EQ(cells->Row(2)->Cols()->Count(), 7);
}
