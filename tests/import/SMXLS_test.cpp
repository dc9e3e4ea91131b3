// The workbook reader driven by record streams built in the test: BIFF2-4 plain streams and
// BIFF5/8 compound documents whose every record the test chooses.
#include "import/CompoundFile.h"
#include "import/SMXLS.h"
#include "tools/support/BiffBuilder.h"
#include "tests/support/TestFolder.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

using biff::Bytes;
using biff::Put16;
using biff::Put32;
using biff::PutDouble;

namespace {

// One sheet for Workbook8: its name, its BOF type (0x0010 worksheet, 0x0020 chart, which Workbook8
// lists in BOUNDSHEET as type 2) and the records written between its BOF and EOF.
struct SheetSpec {
  std::string name;
  uint16_t type = 0x0010; // worksheet
  std::function<void(biff::Stream&)> body;
};

// A BIFF8 workbook stream: globals (BOF, the given records, one BOUNDSHEET per sheet, EOF),
// then the sheets, each BOF .. EOF (the last EOF only with finalEof).
Bytes Workbook8(const std::function<void(biff::Stream&)>& globals,
                const std::vector<SheetSpec>& sheets, bool finalEof = true,
                std::vector<size_t>* sheetOffsets = nullptr) {
  biff::Stream s;
  s.Bof8(0x0005);
  if (globals) globals(s);
  // Positions of each BOUNDSHEET's offset field; the real offsets are known only once the globals'
  // EOF is written.
  std::vector<size_t> fields;
  for (const SheetSpec& sheet : sheets)
    fields.push_back(s.BoundSheet8(sheet.name, sheet.type == 0x0020 ? 2 : 0));
  s.Eof();
  for (size_t i = 0; i < sheets.size(); ++i) {
    // Patched before the sheet's BOF is written, so each BOUNDSHEET points at that BOF;
    // sheetOffsets gets the same numbers for tests that check stream positions.
    s.Patch32(fields[i], uint32_t(s.Offset()));
    if (sheetOffsets) sheetOffsets->push_back(s.Offset());
    s.Bof8(sheets[i].type);
    if (sheets[i].body) sheets[i].body(s);
    // With finalEof false, only the last sheet loses its EOF, as in a truncated file.
    if (finalEof || i + 1 < sheets.size()) s.Eof();
  }
  return s.bytes;
}

// SST data with 8-bit strings.
Bytes SstData(const std::vector<std::string>& strings, uint32_t uniqueCount = 0) {
  Bytes d;
  Put32(d, uint32_t(strings.size()));
  // A uniqueCount of 0 means the table's own size, so 0 itself cannot be written; a nonzero value
  // lets a test claim more strings than the table holds.
  Put32(d, uniqueCount ? uniqueCount : uint32_t(strings.size()));
  for (const std::string& s : strings) {
    Put16(d, unsigned(s.size()));
    // Option byte 0: 8-bit characters with no rich runs.
    d.push_back(0);
    d.insert(d.end(), s.begin(), s.end());
  }
  return d;
}

// The row, column and XF header that BIFF5/8 cell records share, followed by the record's own
// fields.
Bytes Cell(uint16_t row, uint16_t col, uint16_t xf, const Bytes& rest) {
  Bytes d;
  Put16(d, row);
  Put16(d, col);
  Put16(d, xf);
  d.insert(d.end(), rest.begin(), rest.end());
  return d;
}

std::unique_ptr<TMSExcel> LoadCompound(const Bytes& workbook,
                                       const std::string& streamName = "Workbook",
                                       const std::function<void(TMSExcel&)>& setup = {}) {
  auto reader = std::make_unique<TMSExcel>(nullptr);
  // setup runs before the load, so handlers and options such as WantedSheet are in place for the
  // first record.
  if (setup) setup(*reader);
  // The stream name decides which BIFF version the reader expects (see
  // TheStreamNameGivesTheVersion); the memory stream is rewound so the load starts at the
  // container's header.
  const Bytes doc = biff::CompoundDocument({{streamName, workbook}});
  TMemoryStream stream;
  stream.Write(doc.data(), int64_t(doc.size()));
  stream.SetPosition(0);
  reader->LoadFromStream(stream);
  return reader;
}

// SST and CONTINUE records holding the strings (16-bit characters where a string needs them),
// each record as full as BIFF8 allows without splitting a string.
void SharedStringRecords(biff::Stream& s, const std::vector<WideString>& strings) {
  Bytes data;
  Put32(data, uint32_t(strings.size()));
  Put32(data, uint32_t(strings.size()));
  uint16_t type = 0x00FC;
  for (const WideString& text : strings) {
    // A string takes 16-bit characters only if one of its characters is above 0xFF, so the table
    // mixes both widths.
    const bool wide = std::any_of(text.begin(), text.end(), [](char16_t c) { return c > 0xFF; });
    Bytes one;
    Put16(one, unsigned(text.size()));
    one.push_back(wide ? 1 : 0);
    for (char16_t c : text)
      wide ? Put16(one, c) : one.push_back(uint8_t(c));
    // 8224 is the most data a BIFF8 record may carry. When the next string would overflow it, the
    // data so far is written and the following record is a CONTINUE (0x003C). The first record
    // also holds the 8 bytes of counts.
    if (data.size() + one.size() > 8224) {
      s.Record(type, data);
      type = 0x003C;
      data.clear();
    }
    data.insert(data.end(), one.begin(), one.end());
  }
  // The last record is written even when it holds only the counts, so an empty list still gives an
  // SST.
  s.Record(type, data);
}

std::unique_ptr<TMSExcel> LoadPlain(const Bytes& bytes,
                                    const std::function<void(TMSExcel&)>& setup = {}) {
  auto reader = std::make_unique<TMSExcel>(nullptr);
  if (setup) setup(*reader);
  // PrepareLoad readies the reader, then ReadBiffStream reads the bytes as a plain BIFF stream
  // with no compound container around them.
  reader->PrepareLoad();
  TMemoryStream stream;
  stream.Write(bytes.data(), int64_t(bytes.size()));
  reader->ReadBiffStream(stream);
  return reader;
}

// Returns the message of an Exception thrown by action, or "(no error)"; exceptions of any other
// type reach the test.
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "(no error)";
}

// Takes the row before the column, while GetCellValue takes the column first.
Variant CellValue(TMSExcel& reader, int sheet, int row, int col) {
  Variant v;
  GetCellValue(reader.Sheets()->GetSheet(sheet)->Cells(), col, row, v);
  return v;
}

// Null when the sheet has no row at that index; tests that dereference the result expect the cell
// to exist.
const TSMICell* CellAt(TMSExcel& reader, int sheet, int row, int col) {
  const TSpreadSheetRow* r = reader.Sheets()->GetSheet(sheet)->Cells()->Row(row);
  return r ? r->Cols()->Cell(col) : nullptr;
}

WideString W(const char* utf8) {
  return Utf8ToWide(utf8);
}

// A FORMULA's result bytes: a number, or a typed result (kind in byte 0, value in byte 2).
Bytes NumberResult(double value) {
  Bytes b;
  PutDouble(b, value);
  return b;
}
// Bytes 6-7 are 0xFFFF, which marks a BIFF8 FORMULA result as not a number. In these tests kind 0
// is a text that a STRING record follows, 1 a boolean, 2 an error code and 3 an empty text.
Bytes TypedResult(uint8_t kind, uint8_t value) {
  return {kind, 0, value, 0, 0, 0, 0xFF, 0xFF};
}

// BIFF8 STRING data: a 16-bit length, option byte 0 and the 8-bit characters.
Bytes StringRecordData(const std::string& text) {
  Bytes d;
  Put16(d, unsigned(text.size()));
  d.push_back(0);
  d.insert(d.end(), text.begin(), text.end());
  return d;
}

} // namespace

// ---- values ------------------------------------------------------------------------------------
TEST(SMXLSValues, CellRecordsDeliverTypedValuesAndFormats) {
  const Bytes book = Workbook8(
      [](biff::Stream& s) {
        // Formats 164 to 166 belong to the workbook: 164 is a date, 165 has its mm inside quotes,
        // and 166 has no date letters.
        s.Format8(164, "dd.mm.yyyy");
        s.Format8(165, "0 \"mm\"");
        s.Format8(166, "0.00");
        s.Xf8(0);    // 0 General
        s.Xf8(164);  // 1 date
        s.Xf8(165);  // 2 millimetres: a number
        s.Xf8(166);  // 3 custom number
        // Built-in format 20 has no FORMAT record here, so the reader must know it by number; its
        // mm make it a date.
        s.Xf8(20);   // 4 h:mm, a date through "mm"
        // The second argument is the alignment: XFs 5, 6 and 7 come out right, centred and left.
        s.Xf8(0, 3); // 5 right
        s.Xf8(0, 2); // 6 centred
        s.Xf8(0, 1); // 7 left
        s.Record(0x00FC, SstData({"erste", "zweite"}));
      },
      {{"Preise", 0x0010, [](biff::Stream& s) {
          s.Number(0, 0, 0, 38000.5);
          s.Number(0, 1, 1, 38000.5);
          s.Number(0, 2, 2, 38000.5);
          s.Number(0, 3, 3, 38000.5);
          s.Number(0, 4, 4, 0.25);
          // RK: bit 1 marks a 30-bit integer in the upper bits, bit 0 a division by 100, otherwise
          // the upper 30 bits are a double's high bits. So 2 is integer 0, 10 is 2, 7 is 1/100,
          // 0x3FF00000 is 1.0 and 0x3FF00001 is 1.0/100.
          s.Rk(1, 0, 0, 2);
          s.Rk(1, 1, 0, 10);
          s.Rk(1, 2, 0, 7);
          s.Rk(1, 3, 0, 0x3FF00000);
          s.Rk(1, 4, 0, 0x3FF00001);
          // Index 1 is "zweite"; index 7 lies past the two-string table and gives an empty text,
          // not an error.
          s.LabelSst(2, 0, 5, 1);
          s.LabelSst(2, 1, 6, 7); // outside the table
          // BOOLERR: a value byte and a flag byte. Flag 0 means a boolean and flag 1 an error
          // code; an unknown code such as 99 gives a text that names it.
          s.Record(0x0205, Cell(3, 0, 7, {1, 0}));
          s.Record(0x0205, Cell(3, 1, 0, {42, 1}));
          s.Record(0x0205, Cell(3, 2, 0, {99, 1}));
          // MULRK for row 4: first column 2, three XF/RK pairs holding the integers 2, 3 and 4,
          // then the last column 4.
          Bytes mulrk;
          Put16(mulrk, 4);
          Put16(mulrk, 2);
          for (uint32_t rk : {2u << 2 | 2, 3u << 2 | 2, 4u << 2 | 2}) {
            Put16(mulrk, 0);
            Put32(mulrk, rk);
          }
          Put16(mulrk, 4);
          s.Record(0x00BD, mulrk);
          s.Formula(5, 0, 0, NumberResult(12.75));
          // A text result: the STRING record that follows carries "aus Formel".
          s.Formula(5, 1, 0, TypedResult(0, 0));
          s.Record(0x0207, StringRecordData("aus Formel"));
          s.Formula(5, 2, 0, TypedResult(2, 7));
          s.Formula(5, 3, 0, TypedResult(1, 1));
          s.Formula(5, 4, 0, TypedResult(3, 0));
          // A LABEL whose option byte 1 says its three characters are stored in 16 bits.
          Bytes label = Cell(6, 0, 0, {});
          Put16(label, 3);
          label.push_back(1); // 16-bit characters
          for (char16_t c : std::u16string(u"Ωm€"))
            Put16(label, c);
          s.Record(0x0204, label);
        }}});
  auto reader = LoadCompound(book);

  const struct {
    int row, col;
    uint16_t type;
    Variant value;
  } expected[] = {
      {0, 0, varDouble, Variant(38000.5)},
      {0, 1, varDate, Variant::FromDate(38000.5)},
      {0, 2, varDouble, Variant(38000.5)}, // 0 "mm" is millimetres, not a date
      {0, 3, varDouble, Variant(38000.5)},
      {0, 4, varDate, Variant::FromDate(0.25)},
      {1, 0, varDouble, Variant(0.0)},
      {1, 1, varDouble, Variant(2.0)},
      {1, 2, varDouble, Variant(0.01)},
      {1, 3, varDouble, Variant(1.0)},
      {1, 4, varDouble, Variant(0.01)},
      {2, 0, varOleStr, Variant(W("zweite"))},
      {2, 1, varOleStr, Variant(W(""))},
      {3, 0, varBoolean, Variant(true)},
      {3, 1, varString, Variant("#N/A")},
      {3, 2, varString, Variant("Unknown error code 99")},
      {4, 2, varDouble, Variant(2.0)},
      {4, 3, varDouble, Variant(3.0)},
      {4, 4, varDouble, Variant(4.0)},
      {5, 0, varDouble, Variant(12.75)},
      {5, 1, varOleStr, Variant(W("aus Formel"))},
      {5, 2, varString, Variant("#DIV/0!")},
      {5, 3, varBoolean, Variant(true)},
      {5, 4, varOleStr, Variant(W(""))},
      {6, 0, varOleStr, Variant(W("Ωm€"))},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(testing::Message() << "row " << e.row << " col " << e.col);
    const Variant v = CellValue(*reader, 0, e.row, e.col);
    EXPECT_EQ(v.Type(), e.type);
    // Values are compared only when the types agree, so a wrong type shows as one failure.
    if (v.Type() == e.type) {
      EXPECT_TRUE(v == e.value) << VarToStr(v);
    }
  }
  EXPECT_TRUE(CellValue(*reader, 0, 4, 1).IsNull()); // MULRK starts at column 2
  // Column 5 lies past the MULRK's last column 4.
  EXPECT_TRUE(CellValue(*reader, 0, 4, 5).IsNull());

  EXPECT_EQ(CellAt(*reader, 0, 2, 0)->Alignment, taRightJustify);
  EXPECT_EQ(CellAt(*reader, 0, 2, 1)->Alignment, taCenter);
  EXPECT_EQ(CellAt(*reader, 0, 3, 0)->Alignment, taLeftJustify);
  // FormatIndex holds the cell's XF index, here 5 from the LABELSST record.
  EXPECT_EQ(CellAt(*reader, 0, 2, 0)->FormatIndex, 5);
  EXPECT_EQ(reader->Sheets()->Sheet(0)->SheetCaption, W("Preise"));
  // The stream name "Workbook" gives BIFF8.
  EXPECT_EQ(reader->Version, evExcel8);
}

TEST(SMXLSValues, DateFormatsAreRecognisedByTheirUnquotedLetters) {
  const struct {
    const char* text;
    bool date;
  } cases[] = {
      {"dd.mm.yyyy", true},    {"d-mmm-yy", true}, {"h:mm", true},       {"[h]:mm:ss", true},
      {"mmm-yy", true},        {"general", false}, {"0.00", false},      {"0 \"mm\"", false},
      {"#,##0 \"yy\"", false}, {"0\\m\\m", false}, {"[red]0.00", false}, {"0_m", false},
      {"\"dd\" dd", true},     {"d.m.", false},
  };
  // Date letters count only when they are outside double quotes, not after a backslash or an
  // underscore, and not in a colour bracket such as [red]. The unquoted dd after a quoted one
  // still makes a date.
  for (const auto& c : cases)
    EXPECT_EQ(IsDateFormatText(c.text), c.date) << c.text;
}

TEST(SMXLSValues, DateXFsGoThroughTheirFormatIndex) {
  TMSExcel reader(nullptr);
  // AddFormat with true adds a number format under the last argument's index; with false it adds
  // an XF that refers to that format, numbered 0, 1, 2 in call order.
  reader.AddFormat(true, "0.00", 0, 0, 2);
  reader.AddFormat(true, "dd.mm.yyyy", 0, 0, 3);
  reader.AddFormat(false, "", 0, 0, 3); // XF 0: the date format
  reader.AddFormat(false, "", 0, 0, 2); // XF 1: a number format
  reader.AddFormat(false, "", 0, 0, 0); // XF 2: format 0 is never a date
  const struct {
    int xf;
    bool date;
  } cases[] = {{-1, false}, {0, true}, {1, false},
               {2, false},  {3, true}, // no such XF: the index itself names the format
               {9, false}};
  // -1 is no XF. 3 and 9 lie past the three XFs, so the index is looked up as a format, and only 3
  // names a date format. XF 2's format 0 never counts as a date.
  for (const auto& c : cases)
    EXPECT_EQ(reader.IsDateXF(c.xf), c.date) << c.xf;
}

TEST(SMXLSValues, RoutinesOfTheRecordHandlers) {
  const struct {
    uint32_t rk;
    double value;
  } rks[] = {{2, 0}, {10, 2}, {7, 0.01}, {0x3FF00000, 1.0}, {0x3FF00001, 0.01}, {0xFFFFFFFE, -1}};
  // 0xFFFFFFFE has the integer bit set, and its upper 30 bits read as a signed value are -1, so
  // negative integers keep their sign.
  for (const auto& c : rks)
    EXPECT_DOUBLE_EQ(DecodeRK(c.rk), c.value) << c.rk;
  EXPECT_EQ(TMSExcel::ErrorCodeText(0), "#NULL!");
  EXPECT_EQ(TMSExcel::ErrorCodeText(29), "#NAME?");
  // Only the low two bits of a BIFF2 alignment count: 7 acts as 3 and 6 as 2.
  EXPECT_EQ(Biff2Alignment(3), taRightJustify);
  EXPECT_EQ(Biff2Alignment(7), taRightJustify);
  EXPECT_EQ(Biff2Alignment(2), taCenter);
  EXPECT_EQ(Biff2Alignment(6), taCenter);
  EXPECT_EQ(Biff2Alignment(1), taLeftJustify);
  EXPECT_EQ(TMSExcel::PaletteColor(2), 0xFF0000);
  EXPECT_EQ(TMSExcel::PaletteColor(17), 0);
}

// The reader stores cells itself while the default cell handler is installed; a handler that
// another handler installs during the load gets the cells from then on, and cells go back to the
// model when the default one returns.
TEST(SMXLSValues, CellHandlersChangedDuringTheLoadAreFollowed) {
  const auto cells = [](biff::Stream& s) {
    for (int r = 0; r < 4; ++r)
      s.Number(uint16_t(r), 0, 0, r + 1);
  };
  const Bytes book = Workbook8(nullptr, {{"A", 0x0010, cells}, {"B", 0x0010, cells}});
  std::vector<double> taken;
  auto reader = LoadCompound(book, "Workbook", [&](TMSExcel& r) {
    r.OnSheet =
        TOnSheet(nullptr, [&](TObject* sender, const WideString& caption, int index, bool& skip) {
          r.DefaultSheet(sender, caption, index, skip);
          if (index != 1) return;
          r.OnCellValue = TOnCellValue(
              nullptr, [&](TObject*, int, int, int, int, const Variant& value, TAlignment) {
                taken.push_back(value.AsDouble());
                // After two values the handler puts the default back. From then on the reader
                // stores the cells again, so sheet B's rows 2 and 3 reach the model and rows 0 and
                // 1 do not.
                if (taken.size() == 2)
                  r.OnCellValue = TOnCellValue(&r, &TSpreadSheetFile::DefaultCellValue);
              });
        });
  });
  EXPECT_EQ(taken, (std::vector<double>{1, 2}));
  // Sheet A went through the default handler the whole time: all four values are stored.
  for (int row = 0; row < 4; ++row)
    EXPECT_EQ(CellValue(*reader, 0, row, 0).AsDouble(), row + 1);
  EXPECT_TRUE(CellValue(*reader, 1, 1, 0).IsNull());
  EXPECT_EQ(CellValue(*reader, 1, 2, 0).AsDouble(), 3);
  EXPECT_EQ(CellValue(*reader, 1, 3, 0).AsDouble(), 4);
}

TEST(SMXLSValues, DatesOfA1904WorkbookComeInThe1900System) {
  // Only values with a day part count from the date system's start; times of day and durations
  // are the same in both systems.
  const struct {
    uint16_t Format;
    const char* Text; // for a format of the workbook's own
    double Stored;
    double Read;
  } cases[] = {
      {164, "dd.mm.yyyy", 0, EncodeDate(1904, 1, 1)}, // day 0 of the 1904 system
      {165, "dd.mm.yyyy hh:mm", 1.5, 1463.5},
      {166, "mmm yy", 31, 1493},
      {167, "hh:mm", 0.25, 0.25},
      {168, "[h]:mm:ss", 1.5, 1.5},
      {169, "[Red]h:mm;@", 0.5, 0.5},
      {20, nullptr, 0.75, 0.75},  // h:mm
      {45, nullptr, 0.01, 0.01},  // mm:ss
      {46, nullptr, 2.25, 2.25},  // [h]:mm:ss
      {14, nullptr, 10, 1472},    // m/d/yy
      {22, nullptr, 10.5, 1472.5} // m/d/yy h:mm
  };
  const Bytes book = Workbook8(
      [&](biff::Stream& s) {
        // Record 0x0022 with value 1 puts the workbook in the 1904 date system.
        Bytes mode;
        Put16(mode, 1);
        s.Record(0x0022, mode);
        // Only the workbook's own formats get FORMAT records; the built-in ones, with Text null,
        // are known by number.
        for (const auto& c : cases)
          if (c.Text) s.Format8(c.Format, c.Text);
        // XF i uses cases[i].Format, and row i below uses XF i, so each row is read through its
        // own case.
        for (const auto& c : cases)
          s.Xf8(c.Format);
      },
      {{"S", 0x0010, [&](biff::Stream& s) {
          for (size_t i = 0; i < std::size(cases); ++i)
            s.Number(uint16_t(i), 0, uint16_t(i), cases[i].Stored);
        }}});
  auto reader = LoadCompound(book);
  // Values with a day part move by 1462 days: 1.5 under dd.mm.yyyy hh:mm becomes 1463.5, and 10
  // under format 14 becomes 1472. hh:mm, [h]:mm:ss and formats 20, 45 and 46 keep their values.
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_DOUBLE_EQ(CellValue(*reader, 0, int(i), 0).AsDouble(), cases[i].Read)
        << (cases[i].Text ? cases[i].Text : "built-in") << " " << cases[i].Format;
}

// A BIFF5 workbook ("Book" stream) whose texts are stored as the code page says: 1200 stores
// them in 16 bits with lengths in bytes, as some writers do.
Bytes Biff5Book(uint16_t codePage, const std::function<Bytes(const std::string& utf8)>& text) {
  biff::Stream s;
  // BOF with BIFF5's version 0x0500, then CODEPAGE (0x0042) holding the page under test.
  s.Bof8(0x0005, 0x0500);
  Bytes page;
  Put16(page, codePage);
  s.Record(0x0042, page);
  Bytes format;
  Put16(format, 164);
  const Bytes formatText = text("0.00");
  // BIFF5 FORMAT: a 16-bit index, then a one-byte length that counts encoded bytes, so "0.00" in
  // 16-bit form has length 8.
  format.push_back(uint8_t(formatText.size()));
  format.insert(format.end(), formatText.begin(), formatText.end());
  s.Record(0x041E, format);
  // BOUNDSHEET data: six bytes of offset and flags, with the offset patched below, then the name's
  // byte length and bytes.
  Bytes sheet(6, 0);
  const Bytes name = text("Maße");
  sheet.push_back(uint8_t(name.size()));
  sheet.insert(sheet.end(), name.begin(), name.end());
  // Record's result plus the 4-byte record header is where the sheet offset field begins.
  const size_t bofField = s.Record(0x0085, sheet) + 4;
  s.Eof();
  s.Patch32(bofField, uint32_t(s.Offset()));
  s.Bof8(0x0010, 0x0500);
  const Bytes label = text("Größe");
  Bytes length;
  Put16(length, unsigned(label.size()));
  // BIFF5 LABEL: the cell header, a 16-bit byte length and the text, with no option byte. The
  // STRING for the formula's text result uses the same length and text.
  s.Record(0x0204, biff::Concat({Cell(0, 0, 0, length), label}));
  s.Formula(1, 0, 0, TypedResult(0, 0));
  s.Record(0x0207, biff::Concat({length, label}));
  s.Eof();
  return s.bytes;
}

TEST(SMXLSValues, ABiff5WorkbookOfCodePage1200HasSixteenBitTexts) {
  const auto utf16 = [](const std::string& utf8) {
    Bytes b;
    for (char16_t c : W(utf8.c_str())) {
      b.push_back(uint8_t(c & 0xFF));
      b.push_back(uint8_t(c >> 8));
    }
    return b;
  };
  const auto ansi = [](const std::string& utf8) {
    const AnsiString text = Utf8ToAnsi(utf8);
    return Bytes(text.begin(), text.end());
  };
  for (const auto& [codePage, text] :
       {std::pair<uint16_t, std::function<Bytes(const std::string&)>>{1200, utf16},
        {1252, ansi},
        {1200, ansi}}) { // gnumeric declares 1200 and writes 8-bit texts all the same
    SCOPED_TRACE(codePage);
    // All three combinations must give the same caption, cells and format text: 16-bit texts under
    // 1200, ANSI texts under 1252, and 8-bit texts under a declared 1200.
    auto reader = LoadCompound(Biff5Book(codePage, text), "Book");
    // "Book" makes the reader treat the stream as BIFF5.
    EXPECT_EQ(reader->Version, evExcel7);
    EXPECT_EQ(reader->Sheets()->Sheet(0)->SheetCaption, W("Maße"));
    EXPECT_EQ(CellValue(*reader, 0, 0, 0).AsWideString(), W("Größe"));
    EXPECT_EQ(CellValue(*reader, 0, 1, 0).AsWideString(), W("Größe"));
    EXPECT_EQ(reader->FormatStrings()->Get(164), "0.00");
  }
}

TEST(SMXLSValues, OnlyDateFormatsWithACalendarPartHaveADayPart) {
  // A calendar letter counts only when it is neither quoted nor escaped. In mm \h the h is
  // literal, so mm is a month; "um" h:mm dd has its day outside the quotes.
  for (const char* text :
       {"dd.mm.yyyy", "d-mmm", "mmmm", "mm/yy", "yyyy", "m/d/yy h:mm", "mm \\h", "\"um\" h:mm dd"})
    EXPECT_TRUE(FormatHasDayPart(text)) << text;
  // mm joined to hours or seconds, a bracketed [mm], am/pm and a quoted dd give no day part.
  for (const char* text : {"h:mm", "hh:mm:ss", "mm:ss", "[mm]:ss", "[h]:mm:ss", "mm:ss.0",
                           "h:mm am/pm", "[red]hh:mm", "\"dd\" hh:mm"})
    EXPECT_FALSE(FormatHasDayPart(text)) << text;
}

TEST(SMXLSValues, SharedFormulaBetweenFormulaAndStringIsReadAgainByTheLoop) {
  const Bytes book = Workbook8(nullptr, {{"S", 0x0010, [](biff::Stream& s) {
                                            s.Formula(0, 0, 0, TypedResult(0, 0));
                                            Bytes shared(14, 0);
                                            shared[8] = 4;
                                            // A SHRFMLA record sits between the FORMULA with a
                                            // text result and its STRING. The reader must look
                                            // past it to find the text and still handle it in the
                                            // main loop.
                                            s.Record(0x04BC, shared);
                                            s.Record(0x0207, StringRecordData("Text"));
                                            // The NUMBER after the STRING shows that no record was
                                            // lost during that search.
                                            s.Number(1, 0, 0, 5);
                                            s.Formula(2, 0, 0, NumberResult(1.5), 0x0008);
                                            s.Record(0x04BC, shared);
                                            s.Number(3, 0, 0, 6);
                                          }}});
  auto reader = LoadCompound(book);
  EXPECT_EQ(CellValue(*reader, 0, 0, 0).AsWideString(), W("Text"));
  EXPECT_EQ(CellValue(*reader, 0, 1, 0).AsDouble(), 5);
  EXPECT_EQ(CellValue(*reader, 0, 2, 0).AsDouble(), 1.5);
  EXPECT_EQ(CellValue(*reader, 0, 3, 0).AsDouble(), 6);
  // Two SHRFMLA records are read, and one shared formula is kept.
  EXPECT_EQ(reader->SharedFormulas()->Count(), 1);
}

// ---- shared strings -----------------------------------------------------------------------------
TEST(SMXLSSharedStrings, StringSplitOverContinueSwitchesCharacterWidth) {
  // 3000 characters: 2000 16-bit ones in the SST record, the other 1000 as 8-bit characters
  // after a CONTINUE whose option byte is 0; then a rich string whose runs cross into the next
  // CONTINUE.
  Bytes sst;
  // Counts 3 and 3, then the first string: length 3000 with option 1, so the 2000 characters here
  // are 16-bit, and 0x0100 + i % 50 keeps each one above 0xFF.
  Put32(sst, 3);
  Put32(sst, 3);
  Put16(sst, 3000);
  sst.push_back(1);
  for (int i = 0; i < 2000; ++i)
    Put16(sst, 0x0100 + (i % 50));
  // The CONTINUE starts with option byte 0, so the remaining 1000 characters are 8-bit.
  Bytes more = {0};
  for (int i = 0; i < 1000; ++i)
    more.push_back(uint8_t('a' + i % 26));
  Put16(more, 4);
  // Option 0x08 is followed by the run count before the characters; each run takes 4 bytes after
  // them.
  more.push_back(0x08);
  Put16(more, 2); // two formatting runs
  for (char c : std::string("fett"))
    more.push_back(uint8_t(c));
  Put32(more, 0); // first run
  Bytes last;
  // Runs are not characters, so the CONTINUE holding the second run has no option byte; the third
  // string "ok" follows right after it.
  Put32(last, 0); // second run, in the next CONTINUE without an option byte
  Put16(last, 2);
  last.push_back(0);
  last.push_back('o');
  last.push_back('k');

  const Bytes book = Workbook8(
      [&](biff::Stream& s) {
        s.Record(0x00FC, sst);
        s.Record(0x003C, more);
        s.Record(0x003C, last);
      },
      {{"S", 0x0010, [](biff::Stream& s) {
          s.LabelSst(0, 0, 0, 0);
          s.LabelSst(0, 1, 0, 1);
          s.LabelSst(0, 2, 0, 2);
        }}});
  auto reader = LoadCompound(book);
  const WideString first = CellValue(*reader, 0, 0, 0).AsWideString();
  ASSERT_EQ(first.size(), 3000u);
  // Character 1999 is 0x0100 + 1999 % 50 = 0x0131, the last 16-bit one; character 2000 is the
  // first after the switch.
  EXPECT_EQ(first[1999], char16_t(0x0100 + 1999 % 50));
  EXPECT_EQ(first[2000], u'a');
  EXPECT_EQ(first[2999], char16_t('a' + 999 % 26));
  EXPECT_EQ(CellValue(*reader, 0, 0, 1).AsWideString(), W("fett"));
  EXPECT_EQ(CellValue(*reader, 0, 0, 2).AsWideString(), W("ok"));
}

TEST(SMXLSSharedStrings, UniqueCountLargerThanTheTableReadsWhatIsThere) {
  const Bytes book = Workbook8(
      [](biff::Stream& s) {
        // The SST claims 9 unique strings but holds 2; the reader keeps those 2 and goes on to the
        // sheet.
        s.Record(0x00FC, SstData({"a", "b"}, 9));
      },
      {{"S", 0x0010, [](biff::Stream& s) {
          s.LabelSst(0, 0, 0, 1);
          s.Number(1, 0, 0, 3);
        }}});
  auto reader = LoadCompound(book);
  EXPECT_EQ(reader->SharedStrings()->Count(), 2);
  EXPECT_EQ(CellValue(*reader, 0, 0, 0).AsWideString(), W("b"));
  EXPECT_EQ(CellValue(*reader, 0, 1, 0).AsDouble(), 3);
}

TEST(SMXLSSharedStrings, DamagedTablesFailWithTheirMessages) {
  Bytes badOption = SstData({"abc"});
  // Byte 10 is the first string's option byte, after the two 4-byte counts and the 2-byte length;
  // 0x02 is a value the reader refuses.
  badOption[10] = 0x02;
  Bytes cut = SstData({"abcdef"});
  // The length still says 6, so the reader looks for a CONTINUE that is not there.
  cut.resize(cut.size() - 3); // the rest "should" follow in a CONTINUE
  const struct {
    const char* what;
    Bytes sst;
    const char* message;
  } cases[] = {
      {"option byte", badOption, "String in SST (Options byte is 0x02) can not be processed."},
      {"continuation missing", cut, "CONTINUE record is not found in the stream"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes book = Workbook8([&](biff::Stream& s) { s.Record(0x00FC, c.sst); },
                                 {{"S", 0x0010, [](biff::Stream& s) { s.Number(0, 0, 0, 1); }}});
    // Without an error handler the load fails with the table's message.
    EXPECT_EQ(ErrorOf([&] { LoadCompound(book); }), c.message);

    // An error handler that lets the load go on: the cells after the table arrive.
    int errors = 0;
    auto reader = LoadCompound(book, "Workbook", [&](TMSExcel& r) {
      r.OnErrorProcess = TErrorParseRecord(nullptr, [&](TObject*, Exception&, bool& abort) {
        ++errors;
        // Setting abort to false carries the load past the bad table, and each case reports one
        // error.
        abort = false;
      });
    });
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(CellValue(*reader, 0, 0, 0).AsDouble(), 1);
  }
}

// The reader takes the workbook stream in windows of the container's bytes. Records and shared
// strings that straddle two windows, a table that goes on in CONTINUE records, sectors out of
// order (gathered by the container) and the road through HandleRecord that an OnRecord handler
// takes must all give every cell as written.
TEST(SMXLSStreams, LargeStreamsGiveEveryCellWhateverTheirLayout) {
  const int rows = 7000;
  std::vector<WideString> strings;
  for (int r = 0; r < rows; ++r)
    strings.push_back((r % 97 ? u"Text " : u"\u03a9mega ") + AnsiToWide(IntToStr(r * 7)));
  const Bytes book =
      Workbook8([&](biff::Stream& s) { SharedStringRecords(s, strings); },
                {{"Daten", 0x0010, [&](biff::Stream& s) {
                    // As spreadsheet programs write them: blocks of 32 rows,
                    // each ROW records, then the cells, then a DBCELL.
                    for (int block = 0; block < rows; block += 32) {
                      const int end = std::min(rows, block + 32);
                      for (int r = block; r < end; ++r) {
                        Bytes row;
                        // ROW record: the row, first column 0, last column 3, height 300 + r % 7
                        // and further fields; OnRowHeight checks that height.
                        for (unsigned v : {unsigned(r), 0u, 3u, 300u + r % 7, 0u, 0u, 0x100u, 15u})
                          Put16(row, v);
                        s.Record(0x0208, row);
                      }
                      for (int r = block; r < end; ++r) {
                        s.Number(uint16_t(r), 0, 0, r + 0.25);
                        s.LabelSst(uint16_t(r), 1, 0, uint32_t(r));
                        s.Rk(uint16_t(r), 2, 0, uint32_t(r) << 2 | 2);
                      }
                      // A DBCELL of zeros closes each block.
                      s.Record(0x00D7, Bytes(8, 0));
                    }
                  }}});
  // The stream must exceed 4 × 65536 bytes, so the layouts below are tried on a large stream of
  // many sectors.
  ASSERT_GT(book.size(), 4u * 65536);
  const struct {
    const char* what;
    bool scattered;
    bool recordHandler;
    bool rowHeights;
    int lastRow, lastCol; // the reader's range
  } cases[] = {{"contiguous", false, false, false, INT_MAX, INT_MAX},
               {"scattered sectors", true, false, false, INT_MAX, INT_MAX},
               {"with OnRecord", true, true, false, INT_MAX, INT_MAX},
               {"with row heights and a range", false, false, true, rows / 2, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TMSExcel reader(nullptr);
    int records = 0, heights = 0;
    if (c.recordHandler)
      reader.OnRecord = TOnRecord(
          nullptr, [&](TObject*, const TBIFFRecordHeader&, const TByteArray&) { ++records; });
    if (c.rowHeights)
      reader.OnRowHeight = TOnRowHeight(
          nullptr, [&](TObject*, int, int row, int height) { heights += height == 300 + row % 7; });
    // The range limits which cells are stored; INT_MAX keeps them all.
    reader.Range()->LastRow = c.lastRow;
    reader.Range()->LastCol = c.lastCol;
    // With scattered true the container's sectors are out of order, and the reader depends on the
    // container to gather them.
    const Bytes doc = biff::CompoundDocument({{"Workbook", book}}, c.scattered);
    TMemoryStream stream;
    stream.Write(doc.data(), int64_t(doc.size()));
    stream.SetPosition(0);
    reader.LoadFromStream(stream);
    // With lastRow 3500, rows 0..3500 are stored, 3501 rows; with lastCol 1, only columns 0 and 1
    // are stored, so ColCount is 2.
    const int storedRows = c.lastRow >= rows ? rows : c.lastRow + 1;
    const TSpreadSheetCells* cells = reader.Sheets()->GetSheet(0)->Cells();
    EXPECT_EQ(cells->RowCount, storedRows);
    EXPECT_EQ(cells->ColCount, c.lastCol >= 3 ? 3 : c.lastCol + 1);
    EXPECT_EQ(cells->Count(), storedRows);
    int wrong = 0;
    for (int r = 0; r < rows; ++r) {
      const Variant number = CellValue(reader, 0, r, 0), text = CellValue(reader, 0, r, 1),
                    integer = CellValue(reader, 0, r, 2);
      if (r >= storedRows) {
        wrong += !number.IsNull() || !text.IsNull() || !integer.IsNull();
        continue;
      }
      if (number.Type() != varDouble || number.RawDouble() != r + 0.25 ||
          text.Type() != varOleStr || text.RawWideString() != strings[size_t(r)] ||
          (c.lastCol >= 2 ? integer.AsDouble() != r : !integer.IsNull()))
        ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    // Each row gives a ROW record and three cell records, 4 × 7000 in all, so more than 3 × rows
    // are counted only when OnRecord saw every record.
    EXPECT_EQ(records > 3 * rows, c.recordHandler);
    // Every row's height is reported, even for rows past the range's last row.
    EXPECT_EQ(heights, c.rowHeights ? rows : 0);
  }
}

// ---- sheets -------------------------------------------------------------------------------------
TEST(SMXLSSheets, WantedSheetLoadsOneSheetAndSeeksPastTheOthers) {
  std::vector<size_t> offsets;
  const auto sheet = [](double value) {
    return [value](biff::Stream& s) {
      for (int r = 0; r < 20; ++r)
        s.Number(uint16_t(r), 0, 0, value);
    };
  };
  const Bytes book = Workbook8(
      nullptr, {{"Eins", 0x0010, sheet(1)}, {"Zwei", 0x0010, sheet(2)}, {"Drei", 0x0010, sheet(3)}},
      true, &offsets);
  std::vector<int> positions;
  auto reader = LoadCompound(book, "Workbook", [&](TMSExcel& r) {
    // WantedSheet 0 loads the cells of the first sheet only; every sheet's caption is still
    // listed.
    r.WantedSheet = 0;
    r.OnLoadProgress = TOnLoadProgress(
        nullptr, [&](TObject*, int position, int) { positions.push_back(position); });
  });
  ASSERT_EQ(reader->Sheets()->Count(), 3);
  EXPECT_EQ(reader->Sheets()->Sheet(0)->SheetCaption, W("Eins"));
  EXPECT_EQ(reader->Sheets()->Sheet(1)->SheetCaption, W("Zwei"));
  EXPECT_EQ(reader->Sheets()->Sheet(2)->SheetCaption, W("Drei"));
  EXPECT_EQ(reader->Sheets()->Sheet(0)->Cells()->RowCount, 20);
  EXPECT_EQ(reader->Sheets()->Sheet(1)->Cells()->RowCount, 0);
  EXPECT_EQ(reader->Sheets()->Sheet(2)->Cells()->RowCount, 0);
  // Nothing inside the second sheet was read, and the third sheet's BOF was the last record.
  const int bofSize = 4 + 16;
  // A BIFF8 BOF is a 4-byte header and 16 data bytes. Positions may reach the end of the second
  // sheet's BOF, but none falls inside its cells. None goes past the third sheet's BOF, the last
  // record read.
  for (int p : positions) {
    EXPECT_FALSE(p > int(offsets[1]) + bofSize && p < int(offsets[2])) << p;
    EXPECT_LE(p, int(offsets[2]) + bofSize);
  }
}

TEST(SMXLSSheets, ChartSheetBeforeAWorksheetShiftsNeitherCaptionNorSheet) {
  const Bytes book =
      Workbook8(nullptr, {{"Diagramm", 0x0020,
                           [](biff::Stream& s) {
                             s.Record(0x1001, {0, 0});
                           }},
                          {"Daten", 0x0010,
                           [](biff::Stream& s) {
                             s.Number(0, 0, 0, 10);
                             // An embedded chart inside the sheet; the cells after it belong to the
                             // sheet.
                             s.Bof8(0x0020);
                             s.Number(0, 5, 0, 99);
                             s.Eof();
                             s.Number(1, 0, 0, 11);
                           }},
                          {"Mehr", 0x0010, [](biff::Stream& s) { s.Number(0, 0, 0, 20); }}});
  // WantedSheet counts worksheets only; the chart sheet is not listed, so index 0 is "Daten".
  auto reader = LoadCompound(book, "Workbook", [](TMSExcel& r) { r.WantedSheet = 0; });
  ASSERT_EQ(reader->Sheets()->Count(), 2);
  EXPECT_EQ(reader->Sheets()->Sheet(0)->SheetCaption, W("Daten"));
  EXPECT_EQ(reader->Sheets()->Sheet(1)->SheetCaption, W("Mehr"));
  EXPECT_EQ(CellValue(*reader, 0, 0, 0).AsDouble(), 10);
  EXPECT_EQ(CellValue(*reader, 0, 1, 0).AsDouble(), 11);
  // Column 5 was written inside the embedded chart's BOF..EOF and is not stored, while row 1 after
  // the chart is.
  EXPECT_TRUE(CellValue(*reader, 0, 0, 5).IsNull());
  EXPECT_EQ(reader->Sheets()->Sheet(1)->Cells()->RowCount, 0);

  // Without WantedSheet the third sheet's cells load too, at index 1.
  auto all = LoadCompound(book);
  EXPECT_EQ(CellValue(*all, 1, 0, 0).AsDouble(), 20);
}

TEST(SMXLSSheets, DamagedStructureEndsTheLoopWithoutLosingCells) {
  const auto cells = [](biff::Stream& s) { s.Number(0, 0, 0, 7); };
  // The last sheet has no EOF.
  auto noEof = LoadCompound(Workbook8(nullptr, {{"A", 0x0010, cells}}, false));
  EXPECT_EQ(CellValue(*noEof, 0, 0, 0).AsDouble(), 7);

  // A record longer than BIFF8 allows is passed over; the next one is read.
  biff::Stream big;
  // A stream with a sheet BOF and no globals; the 9000-byte record exceeds the 8224 bytes BIFF8
  // allows.
  big.Bof8(0x0010);
  big.Record(0x0203, Bytes(9000, 0x41));
  big.Number(1, 0, 0, 8);
  big.Eof();
  auto oversized = LoadCompound(big.bytes);
  EXPECT_TRUE(CellValue(*oversized, 0, 0, 0).IsNull());
  EXPECT_EQ(CellValue(*oversized, 0, 1, 0).AsDouble(), 8);

  // A sheet offset that points back to the start cannot make the loop read the file again.
  std::vector<size_t> offsets;
  Bytes book = Workbook8(
      nullptr, {{"A", 0x0010, cells}, {"B", 0x0010, cells}, {"C", 0x0010, cells}}, true, &offsets);
  biff::Stream patched;
  patched.bytes = book;
  // The BOUNDSHEET records follow the globals BOF: the second one's offset field.
  const size_t secondField = 20 + (4 + 8 + 1) + 4;
  // 20 bytes of globals BOF, 13 of the first BOUNDSHEET (4 header, 8 fixed, one character "A") and
  // the second's 4-byte header put the field at 37; the check compares its low two bytes with the
  // real offset.
  ASSERT_EQ(uint32_t(book[secondField] | book[secondField + 1] << 8), offsets[1]);
  // Offset 0 points the second sheet back at the globals' BOF.
  patched.Patch32(secondField, 0);
  auto backwards = LoadCompound(patched.bytes, "Workbook", [](TMSExcel& r) { r.WantedSheet = 0; });
  // The wanted first sheet is still read once, with its cell.
  EXPECT_EQ(CellValue(*backwards, 0, 0, 0).AsDouble(), 7);
}

TEST(SMXLSSheets, TheStreamNameGivesTheVersion) {
  const struct {
    const char* name;
    TExcelVersion version;
  } cases[] = {
      {"Book", evExcel7}, {"Workbook", evExcel8}, {"WORKBOOK", evExcel8}, {"BOOK", evExcel8}};
  for (const auto& c : cases) {
    biff::Stream s;
    // The BOF carries version 0x0500 only for "Book"; the reader judges the version by the stream
    // name.
    s.Bof8(0x0010, c.version == evExcel7 ? 0x0500 : 0x0600);
    Bytes label = Cell(0, 0, 0, {});
    const AnsiString text = Utf8ToAnsi("Grüße");
    Put16(label, unsigned(text.size()));
    // A BIFF8 LABEL text has an option byte and a BIFF5 one does not, so a wrongly judged version
    // would misread the text.
    if (c.version == evExcel8) label.push_back(0);
    label.insert(label.end(), text.begin(), text.end());
    s.Record(0x0204, label);
    s.Eof();
    auto reader = LoadCompound(s.bytes, c.name);
    EXPECT_EQ(reader->Version, c.version) << c.name;
    EXPECT_EQ(CellValue(*reader, 0, 0, 0).AsWideString(), W("Grüße")) << c.name;
  }
  // A stream with any other name is refused.
  EXPECT_EQ(ErrorOf([] { LoadCompound(Workbook8(nullptr, {}), "Blatt"); }),
            "File is not valid Excel Workbook");
}

// ---- plain BIFF2-4 streams ----------------------------------------------------------------------
namespace {

// BIFF2-4 BOF: the record id carries the version (0x0009, 0x0209, 0x0409 in these tests), then
// data length 4, the version and the type 0x0010.
Bytes Bof(uint16_t type, uint16_t version) {
  Bytes b;
  Put16(b, type);
  Put16(b, 4);
  Put16(b, version);
  Put16(b, 0x0010);
  return b;
}

Bytes Rec(uint16_t type, const Bytes& data) {
  Bytes b;
  Put16(b, type);
  Put16(b, unsigned(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// BIFF2 cell: row, column, three attribute bytes (the third holds the alignment).
Bytes Cell2(uint16_t row, uint16_t col, uint8_t align, const Bytes& rest) {
  Bytes d;
  Put16(d, row);
  Put16(d, col);
  d.push_back(0);
  d.push_back(0);
  d.push_back(align);
  d.insert(d.end(), rest.begin(), rest.end());
  return d;
}

// EOF: id 0x000A, length 0.
const Bytes kEof = {0x0A, 0x00, 0x00, 0x00};

} // namespace

TEST(SMXLSPlain, Biff2RecordsDeliverTheirValues) {
  Bytes integer;
  Put16(integer, 1234);
  Bytes number;
  PutDouble(number, 2.5);
  const std::string text = "Hallo";
  Bytes label = {uint8_t(text.size())};
  label.insert(label.end(), text.begin(), text.end());
  Bytes formula;
  PutDouble(formula, 7.25);
  formula.push_back(0);
  formula.push_back(0);
  // INTEGER (0x0002), NUMBER (0x0003), LABEL (0x0004) with a one-byte length, BOOLERR (0x0005),
  // and FORMULA (0x0006) with an 8-byte result and two more bytes.
  const Bytes stream = biff::Concat(
      {Bof(0x0009, 2), Rec(0x0002, Cell2(0, 0, 3, integer)), Rec(0x0003, Cell2(0, 1, 2, number)),
       Rec(0x0004, Cell2(1, 0, 0, label)), Rec(0x0005, Cell2(1, 1, 0, {1, 0})),
       Rec(0x0005, Cell2(1, 2, 0, {23, 1})), Rec(0x0006, Cell2(2, 0, 0, formula)), kEof});
  auto reader = LoadPlain(stream);
  EXPECT_EQ(reader->Version, evExcel2);
  // A BIFF2 INTEGER stays varInteger; alignment 3 gives right and alignment 2 centre.
  EXPECT_EQ(CellValue(*reader, 0, 0, 0).Type(), varInteger);
  EXPECT_EQ(CellValue(*reader, 0, 0, 0).AsInteger(), 1234);
  EXPECT_EQ(CellAt(*reader, 0, 0, 0)->Alignment, taRightJustify);
  EXPECT_EQ(CellAt(*reader, 0, 0, 1)->Alignment, taCenter);
  EXPECT_EQ(CellValue(*reader, 0, 0, 1).AsDouble(), 2.5);
  EXPECT_EQ(CellValue(*reader, 0, 1, 0).Type(), varString);
  EXPECT_EQ(CellValue(*reader, 0, 1, 0).AsString(), "Hallo");
  EXPECT_EQ(CellValue(*reader, 0, 1, 1).AsBoolean(), true);
  // Error code 23 gives "#REF!".
  EXPECT_EQ(CellValue(*reader, 0, 1, 2).AsString(), "#REF!");
  EXPECT_EQ(CellValue(*reader, 0, 2, 0).AsDouble(), 7.25);
}

TEST(SMXLSPlain, DimensionsComeFromTheCellsWhenTheFileHasNone) {
  Bytes number;
  PutDouble(number, 1);
  auto cell = [&](uint16_t row, uint16_t col) { return Rec(0x0203, Cell(row, col, 0, number)); };
  std::vector<std::array<int, 4>> reported;
  const auto record = [&](TMSExcel& r) {
    r.OnDimensions = TOnDimensions(nullptr, [&](TObject*, int, int a, int b, int c, int d) {
      reported.push_back({a, b, c, d});
    });
  };
  // With no DIMENSIONS record, the single report is built from the cells: max row 9 and max column
  // 3 give the ends 10 and 4, and both starts are 0.
  auto reader = LoadPlain(biff::Concat({Bof(0x0409, 4), cell(9, 1), cell(2, 3), kEof}), record);
  EXPECT_EQ(reader->Version, evExcel4);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0], (std::array<int, 4>{0, 10, 0, 4}));

  // A DIMENSIONS record that covers the cells is the only report.
  reported.clear();
  Bytes dims;
  Put16(dims, 0);
  Put16(dims, 10);
  Put16(dims, 0);
  Put16(dims, 4);
  Put16(dims, 0);
  // DIMENSIONS (0x0200) with rows 0..10 and columns 0..4; its ends come out as 11 and 5, and the
  // cells add no second report.
  LoadPlain(biff::Concat({Bof(0x0409, 4), Rec(0x0200, dims), cell(9, 1), cell(2, 3), kEof}),
            record);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0], (std::array<int, 4>{0, 11, 0, 5}));
}

TEST(SMXLSPlain, FormulaStringResultIsReadFromThePlainStream) {
  // BIFF3 FORMULA: the cell header, a typed text result and a 16-bit field. The STRING after it
  // has a 16-bit length and no option byte.
  Bytes formula = Cell(0, 0, 0, TypedResult(0, 0));
  Put16(formula, 0);
  Bytes string;
  Put16(string, 4);
  for (char c : std::string("Wert"))
    string.push_back(uint8_t(c));
  auto reader =
      LoadPlain(biff::Concat({Bof(0x0209, 3), Rec(0x0206, formula), Rec(0x0207, string), kEof}));
  EXPECT_EQ(reader->Version, evExcel3);
  EXPECT_EQ(CellValue(*reader, 0, 0, 0).AsWideString(), W("Wert"));
}

TEST(SMXLSPlain, StreamsThatAreNoWorkbookFail) {
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"text", {'h', 'a', 'l', 'l', 'o', ' ', 'w', 'e', 'l', 't'}},
      {"zip (xlsx)", {'P', 'K', 3, 4, 20, 0, 0, 0}},
      {"BOF of an unknown version", Bof(0x0609, 6)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ErrorOf([&] { LoadPlain(c.bytes); }), "File is not a Excel file") << c.what;

  // A record cut off by the end of the file ends the load; what came before stays.
  Bytes number;
  PutDouble(number, 3);
  Bytes cut = biff::Concat(
      {Bof(0x0409, 4), Rec(0x0203, Cell(0, 0, 0, number)), Rec(0x0203, Cell(1, 0, 0, number))});
  // Removing 5 bytes cuts short the second NUMBER's double and leaves no EOF.
  cut.resize(cut.size() - 5);
  auto reader = LoadPlain(cut);
  EXPECT_EQ(CellValue(*reader, 0, 0, 0).AsDouble(), 3);
  EXPECT_TRUE(CellValue(*reader, 0, 1, 0).IsNull());

  // Records too short for their fields give nothing.
  auto shortRecords = LoadPlain(
      biff::Concat({Bof(0x0409, 4), Rec(0x0203, Cell(0, 0, 0, {1, 2})), Rec(0x00FD, {0, 0, 1, 0}),
                    Rec(0x00BD, {0, 0, 0}), Rec(0x0204, Cell(0, 1, 0, {50, 0})), kEof}));
  // NUMBER with 2 data bytes, LABELSST with 4 and MULRK with 3 are too short and store nothing.
  // The LABEL claims 50 characters but has none, and gives an empty text.
  EXPECT_TRUE(CellValue(*shortRecords, 0, 0, 0).IsNull());
  EXPECT_EQ(CellValue(*shortRecords, 0, 0, 1).AsWideString(), W(""));
}

// ---- files, protection and damage --------------------------------------------------------------
TEST(SMXLSFiles, FileNamesAndKindsOfFiles) {
  TMSExcel reader(nullptr);
  EXPECT_EQ(ErrorOf([&] { reader.LoadFromFile(AnsiString("  ")); }), "File is not defined.");
  EXPECT_EQ(ErrorOf([&] { reader.LoadFromFile(AnsiString("/nonexistent/x.xls")); }),
            "File is not exists.");

  const TestFolder dir;
  const auto write = [&](const char* name, const Bytes& bytes) {
    dir.Write(name, std::string(bytes.begin(), bytes.end()));
    return dir.System() + name;
  };
  Bytes number;
  PutDouble(number, 4.5);
  const AnsiString plain = write(
      "smxls_plain.xls", biff::Concat({Bof(0x0409, 4), Rec(0x0203, Cell(0, 0, 0, number)), kEof}));
  // LoadFromFile accepts a plain BIFF stream, which LoadFromStream refuses below.
  reader.LoadFromFile(plain);
  EXPECT_EQ(CellValue(reader, 0, 0, 0).AsDouble(), 4.5);
  EXPECT_EQ(reader.FileName, plain);

  const AnsiString xlsx = write("smxls_book.xlsx", {'P', 'K', 3, 4, 20, 0, 0, 0, 0, 0});
  // The zip bytes are refused by TMSExcel and load with no sheets in TMSExcelX.
  EXPECT_EQ(ErrorOf([&] { reader.LoadFromFile(xlsx); }), "File is not a Excel file");
  TMSExcelX x(nullptr);
  x.LoadFromFile(xlsx);
  EXPECT_EQ(x.Sheets()->Count(), 0);

  // Loading from a stream is for compound documents only.
  TMemoryStream stream;
  const Bytes bytes = biff::Concat({Bof(0x0409, 4), kEof});
  stream.Write(bytes.data(), int64_t(bytes.size()));
  stream.SetPosition(0);
  EXPECT_THROW(reader.LoadFromStream(stream), compound::ECompoundFileError);
}

TEST(SMXLSFiles, EncryptedWorkbookAsksForThePasswordAndFails) {
  const Bytes book = Workbook8(
      [](biff::Stream& s) {
        // Record 0x002F in the globals marks the workbook as password protected.
        s.Record(0x002F, {1, 0, 1, 0});
      },
      {{"S", 0x0010, [](biff::Stream& s) { s.Number(0, 0, 0, 1); }}});
  std::vector<AnsiString> asked;
  TMSExcel* seen = nullptr;
  EXPECT_EQ(ErrorOf([&] {
              LoadCompound(book, "Workbook", [&](TMSExcel& r) {
                seen = &r;
                r.Password = "geheim";
                // The handler gets the preset password. go stays true the first time, so the
                // reader asks again; false the second time ends the load with the error.
                r.OnPassword = TSMIOnPasswordEvent(nullptr, [&](TObject*, AnsiString& p, bool& go) {
                  asked.push_back(p);
                  go = asked.size() < 2;
                });
              });
            }),
            "Could not read the password protected file");
  // The password reaches the handler unchanged both times.
  EXPECT_EQ(asked, (std::vector<AnsiString>{"geheim", "geheim"}));
}

TEST(SMXLSFiles, ObjectOfType21OnlySkipsThatObject) {
  // A 26-byte OBJ record (0x005D) whose first subrecord, id 0x15 and 18 bytes long, gives object
  // type 21; the rest is zero.
  Bytes obj;
  Put16(obj, 0x15);
  Put16(obj, 18);
  Put16(obj, 21);
  obj.resize(26, 0);
  const Bytes book = Workbook8(nullptr, {{"S", 0x0010, [&](biff::Stream& s) {
                                            s.Number(0, 0, 0, 1);
                                            s.Record(0x005D, obj);
                                            s.Number(1, 0, 0, 2);
                                          }}});
  auto reader = LoadCompound(book);
  // The NUMBER after the object is still read.
  EXPECT_EQ(CellValue(*reader, 0, 1, 0).AsDouble(), 2);
}

TEST(SMXLSFiles, FarRowsCannotCostMoreMemoryThanTheFileHolds) {
  // Every sheet names row 65535, which makes the cell model create 65536 rows; a small file
  // with many such sheets is refused instead of allocating gigabytes.
  std::vector<SheetSpec> sheets;
  for (int i = 0; i < 40; ++i)
    sheets.push_back(
        {"S" + std::to_string(i), 0x0010, [](biff::Stream& s) { s.Number(65535, 0, 0, 1); }});
  // 40 sheets, each naming row 65535, would create 40 × 65536 rows.
  EXPECT_EQ(ErrorOf([&] { LoadCompound(Workbook8(nullptr, sheets)); }),
            "The workbook names more rows than its size can hold");
  // A few such sheets are fine.
  sheets.resize(2);
  auto reader = LoadCompound(Workbook8(nullptr, sheets));
  // Row 65535 gives 65536 rows, 0..65535.
  EXPECT_EQ(reader->Sheets()->Sheet(1)->Cells()->RowCount, 65536);
}

TEST(SMXLSFiles, SummaryPropertiesAreRead) {
  // A property set with Title (VT_LPSTR), PageCount (VT_I4) and an unknown type.
  Bytes section;
  // Section header: a size field left at 0 and the property count 3, then three id/offset pairs
  // whose offsets count from the section's start.
  Put32(section, 0);
  Put32(section, 3);
  const size_t pairs = section.size();
  section.resize(pairs + 3 * 8);
  Bytes values;
  auto property = [&](int index, uint32_t id, const Bytes& value) {
    // Values start after the 8-byte header and 24 bytes of pairs, so the first one is at 32.
    const size_t at = pairs + 3 * 8 + values.size();
    for (int i = 0; i < 4; ++i) {
      section[pairs + 8 * size_t(index) + size_t(i)] = uint8_t(id >> (8 * i));
      section[pairs + 8 * size_t(index) + 4 + size_t(i)] = uint8_t(at >> (8 * i));
    }
    values.insert(values.end(), value.begin(), value.end());
  };
  Bytes title;
  // Type 30 (VT_LPSTR) with byte length 6, which counts the closing NUL after "Preis".
  Put32(title, 30);
  Put32(title, 6);
  for (char c : std::string("Preis"))
    title.push_back(uint8_t(c));
  title.push_back(0);
  Bytes pages;
  Put32(pages, 3);
  Put32(pages, 12);
  Bytes odd;
  // Type 0x1F, which the reader does not take, under id 4, so Author must stay empty.
  Put32(odd, 0x1F);
  Put32(odd, 0);
  property(0, 2, title);
  property(1, 14, pages);
  property(2, 4, odd);
  section.insert(section.end(), values.begin(), values.end());
  // 44 zero header bytes, then the section offset 48, which is exactly where the section begins.
  Bytes set(44, 0);
  Put32(set, 48);
  set.insert(set.end(), section.begin(), section.end());

  biff::Stream s;
  s.Bof8(0x0010);
  s.Eof();
  const Bytes doc =
      biff::CompoundDocument({{"Workbook", s.bytes}, {"\005SummaryInformation", set}});
  TMSExcel reader(nullptr);
  TMemoryStream stream;
  stream.Write(doc.data(), int64_t(doc.size()));
  stream.SetPosition(0);
  reader.LoadFromStream(stream);
  EXPECT_EQ(reader.SummaryInformation()->Title, "Preis");
  EXPECT_EQ(reader.SummaryInformation()->PageCount, 12);
  EXPECT_EQ(reader.SummaryInformation()->Author, "");

  // A workbook without summary streams leaves everything empty.
  auto plain = LoadCompound(s.bytes);
  EXPECT_EQ(plain->SummaryInformation()->Title, "");
  EXPECT_EQ(plain->SummaryInformation()->PageCount, 0);
}
