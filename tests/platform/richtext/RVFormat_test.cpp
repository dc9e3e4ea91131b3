/*
 * Tests the document's save format, its plain-text import and export, and the insertion of saved
 * documents into other documents. Describe turns every item of a container into a string,
 * recursing into table cells, and DescribeStyles does the same for a style sheet, so two documents
 * compare as equal strings and Difference shows where they part. DocumentGenerator builds a
 * reproducible random document for each seed, with every item kind and tables nested up to two
 * levels deep. The tests save documents, then load or insert the bytes and compare descriptions
 * and resaved bytes. Damaged inputs must fail with a message and leave the target's items, styles,
 * modified flag and undo stack as they were.
 */
#include "platform/richtext/RVDocument.h"
#include "platform/richtext/RVLimits.h"
#include "platform/richtext/RVTable.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <QMimeData>

#include <functional>
#include <random>

namespace {

// Everything the model holds about a container, as text, for comparing two documents.
std::string Describe(const TCustomRVData& d) {
  // Each item becomes a bracketed entry. A text item of style 0 that starts a paragraph of style
  // 0, with an empty tag and the text "Hello", gives "[0 p0 tag= 'Hello']". The paragraph style
  // and the page break appear only on paragraph starts, and negative kinds add the fields of their
  // item kind.
  std::string s;
  for (int i = 0; i < d.ItemCount(); ++i) {
    int kind = d.GetItemStyle(i);
    s += "[" + std::to_string(kind);
    if (d.IsParaStart(i))
      s += " p" + std::to_string(d.GetItemPara(i)) + (d.PageBreaksBeforeItems(i) ? " pb" : "");
    s += " tag=" + d.GetItemTag(i);
    for (auto [key, value] : d.GetItemExtraProperties(i).asKeyValueRange())
      s += " x:" + key.toStdString() + "=" + value.toString().toStdString();
    // Only non-negative kinds, which are text styles, carry text. The narrow text is what gets
    // compared, so a character it cannot hold shows as stored there, as the '?' in the plain-text
    // test.
    if (kind >= 0) s += " '" + AnsiToUtf8(d.GetItemText(i)) + "'";
    if (kind == rvsPicture || kind == rvsHotPicture) {
      TRVPictureData p = d.GetPictureInfo(i);
      s += " " + d.GetItemName(i) + " " + p.ClassName + " " + p.Bytes.toHex().toStdString() + " " +
           std::to_string(p.Width) + "x" + std::to_string(p.Height) + " va" +
           std::to_string(d.GetItemVAlign(i));
    }
    if (kind == rvsBreak) {
      TRVBreakData b = d.GetBreakInfo(i);
      s += " w" + std::to_string(b.Width) + " s" + std::to_string(b.Style) + " c" +
           std::to_string(b.Color);
    }
    if (kind == rvsComponent) {
      TRVControlData c = d.GetControlInfo(i);
      s += " " + d.GetItemName(i) + " " + c.ClassName + " " + c.Bytes.toHex().toStdString() + " " +
           std::to_string(c.Width) + "x" + std::to_string(c.Height);
    }
    if (kind == rvsListMarker) {
      int list, level, start;
      d.GetListMarkerInfo(i, list, level, start);
      s += " list" + std::to_string(list) + "." + std::to_string(level) + " from" +
           std::to_string(start);
    }
    if (kind == rvsTable) {
      TRVTableItemInfo* t = d.GetTable(i);
      s += " " + std::to_string(t->RowCount()) + "x" + std::to_string(t->ColCount()) + " bw" +
           std::to_string(t->BorderWidth()) + " cbw" + std::to_string(t->CellBorderWidth()) +
           " col" + std::to_string(t->Color()) + " sp" + std::to_string(t->CellHSpacing()) +
           " bws" + std::to_string(t->BestWidth()) + " opt" + std::to_string(t->Options().Bits());
      // Grid positions covered by a merged cell have no cell of their own and are skipped. Each
      // cell that is present is described recursively, and only the visibility of its top border
      // is recorded.
      for (int r = 0; r < t->RowCount(); ++r)
        for (int c = 0; c < t->ColCount(); ++c)
          if (TRVTableCellData* cell = t->Cells(r, c))
            s += " {" + std::to_string(r) + "," + std::to_string(c) + " span" +
                 std::to_string(cell->RowSpan()) + "x" + std::to_string(cell->ColSpan()) + " col" +
                 std::to_string(cell->Color()) + " va" + std::to_string(cell->VAlign()) + " vb" +
                 std::to_string(cell->VisibleBorders(rvbsTop)) + " " + Describe(*cell) + "}";
    }
    s += "]";
  }
  return s;
}

// A seeded document with every item kind, random styles and nesting.
class DocumentGenerator {
public:
  // The seed fixes the sequence of random numbers, so the same seed gives the same document within
  // one build.
  explicit DocumentGenerator(unsigned seed) : random_(seed) {}

  // Builds four text styles and four paragraph styles, each paragraph style with one left tab,
  // then two list styles, the document properties, a colour and a left margin, and finally the
  // items.
  void Fill(TRVDocument& doc) {
    TRVStyle& style = *doc.Style();
    for (int i = 0; i < 4; ++i) {
      TFontInfo f;
      f.FontName = Pick({"Arial", "Courier New", "Times New Roman"});
      f.Size = Range(6, 30);
      if (Chance(2)) f.Style.Include(fsBold);
      if (Chance(3)) f.Style.Include(fsItalic);
      f.Color = Range(0, 0xFFFFFF);
      f.Jump = Chance(4);
      f.StyleName = "Style " + std::to_string(i);
      style.AddTextStyle(f);
      TParaInfo p;
      p.Alignment = static_cast<TRVAlignment>(Range(0, 3));
      p.LeftIndent = Range(0, 40);
      p.SpaceAfter = Range(0, 10);
      p.Tabs.push_back({Range(10, 200), rvtaLeft, ""});
      style.AddParaStyle(p);
    }
    style.AddListStyle(TRVStyle::MakeList(true));
    style.AddListStyle(TRVStyle::MakeList(false));
    doc.DocProperties() = {"Title=Generated", "Author=Test"};
    doc.SetColor(Range(0, 0xFFFFFF));
    doc.LeftMargin = Range(0, 30);
    FillData(doc, doc, 0);
  }

private:
  void FillData(TRVDocument& doc, TCustomRVData& d, int depth) {
    TRVStyle& style = *doc.Style();
    // A top-level container gets 3 to 40 items, a cell 3 to 6.
    int items = Range(3, depth == 0 ? 40 : 6);
    for (int i = 0; i < items; ++i) {
      // The first item of a container always gets a paragraph style. A later item starts a new
      // paragraph one time in three and otherwise passes -1 to continue the current one.
      int para = Chance(3) || d.ItemCount() == 0 ? Range(0, style.ParaStyleCount() - 1) : -1;
      // The values 8 and 9 fall to the default case and make a table, which only depths 0 and 1
      // can reach. At depth 2 the range stops at 7, so tables nest at most two levels deep.
      switch (Range(0, depth < 2 ? 9 : 7)) {
      case 0:
      case 1:
      case 2:
        d.AddNLW(Text(), Range(0, style.TextStyleCount() - 1), para,
                 Chance(3) ? "http://example.org/" + std::to_string(i) : "");
        break;
      case 3:
        d.AddPictureEx("pic" + std::to_string(i), Picture(), para,
                       static_cast<TRVVAlign>(Range(0, 4)), Chance(2) ? "ptag" : "");
        break;
      case 4:
        d.AddHotPicture("hot", Picture(), para);
        break;
      case 5:
        d.AddBreakEx({Range(1, 5), static_cast<TRVBreakStyle>(Range(0, 2)), Range(0, 0xFFFFFF)},
                     Chance(2) ? "btag" : "");
        break;
      case 6:
        d.AddControlEx("ctl", {"TButton", QByteArray("Caption=OK"), 75, 25}, para);
        break;
      case 7: {
        // A list paragraph: marker first, then its text.
        d.AddNLW(Text(), 0, Range(0, style.ParaStyleCount() - 1));
        // The marker goes on the item just added: list 0 or 1, level 0 to 2, and one time in three
        // a start number of 5, otherwise -1.
        d.SetListMarker(d.ItemCount() - 1, Range(0, 1), Range(0, 2), Chance(3) ? 5 : -1);
        break;
      }
      default: {
        TRVTableItemInfo* t = d.AddTable(Range(1, 3), Range(1, 3), Range(0, 1));
        t->SetBorderWidth(Range(0, 3));
        t->SetColor(Chance(2) ? clNone : Range(0, 0xFFFFFF));
        t->SetBestWidth(Chance(2) ? -Range(10, 100) : Range(0, 400));
        // Tables of at least 2 by 2 get their top-left 2 by 2 block merged half of the time, which
        // leaves covered positions that the loop below skips because their cell is null.
        if (t->RowCount() > 1 && t->ColCount() > 1 && Chance(2)) t->MergeCells(0, 0, 2, 2);
        for (int r = 0; r < t->RowCount(); ++r)
          for (int c = 0; c < t->ColCount(); ++c)
            if (TRVTableCellData* cell = t->Cells(r, c)) {
              cell->SetColor(Chance(2) ? clNone : Range(0, 0xFFFFFF));
              cell->SetVAlign(static_cast<TRVCellVAlign>(Range(0, 3)));
              cell->SetVisibleBorders(rvbsTop, Chance(2));
              if (Chance(2)) {
                // The cell is emptied first, so it holds only generated items.
                cell->Clear();
                FillData(doc, *cell, depth + 1);
              }
            }
        break;
      }
      }
      // Page breaks are set only on items that start a paragraph, the only place where Describe
      // shows them.
      if (Chance(8) && d.IsParaStart(d.ItemCount() - 1))
        d.SetPageBreaksBeforeItems(d.ItemCount() - 1, true);
      if (Chance(10)) d.SetItemExtraProperty(d.ItemCount() - 1, "mark", Range(1, 9));
    }
  }

  WideString Text() {
    static const char16_t alphabet[] = u"abc XYZ äöüß€ \u4e2d\u00e9\t.,";
    WideString s;
    int n = Range(1, 25);
    for (int i = 0; i < n; ++i)
      s += alphabet[Range(0, static_cast<int>(std::size(alphabet)) - 2)];
    return s;
  }
  TRVPictureData Picture() {
    // Up to 40 random bytes that form no real image; the round trip must still keep them exactly.
    QByteArray bytes;
    int n = Range(0, 40);
    for (int i = 0; i < n; ++i)
      bytes.append(static_cast<char>(Range(0, 255)));
    return {Pick({"TPngImage", "TJPEGImage", "TGIFImage"}), bytes, Range(0, 300), Range(0, 300)};
  }
  // Both bounds are included, so Chance(n) is true with a probability of one in n.
  int Range(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }
  bool Chance(int oneIn) { return Range(1, oneIn) == 1; }
  AnsiString Pick(std::initializer_list<const char*> names) {
    return *(names.begin() + Range(0, static_cast<int>(names.size()) - 1));
  }
  std::mt19937 random_;
};

// Where two descriptions part, with some context (the whole text is long).
std::string Difference(const std::string& a, const std::string& b) {
  // i ends as the length of the common prefix. If one string is a prefix of the other, i is the
  // shorter length and substr returns what remains of the longer one.
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i])
    ++i;
  if (i == a.size() && i == b.size()) return {};
  // Up to 80 characters before the first difference and 200 from there: a difference at 500 prints
  // positions 420 to 619 of each string.
  std::size_t from = i > 80 ? i - 80 : 0;
  return "at " + std::to_string(i) + ":\n  " + a.substr(from, 200) + "\n  " + b.substr(from, 200);
}

// Compares only the listed font and paragraph fields, and list styles only by their count.
std::string DescribeStyles(const TRVStyle& s) {
  std::string out;
  for (int i = 0; i < s.TextStyleCount(); ++i) {
    const TFontInfo& f = s.TextStyles(i);
    out += f.FontName + "/" + std::to_string(f.Size) + "/" + std::to_string(f.Style.Bits()) + "/" +
           std::to_string(f.Color) + "/" + f.StyleName + ";";
  }
  for (int i = 0; i < s.ParaStyleCount(); ++i)
    out += std::to_string(s.ParaStyles(i).Alignment) + "/" +
           std::to_string(s.ParaStyles(i).LeftIndent) + ";";
  return out + std::to_string(s.ListStyleCount());
}

TEST(RVFormat, GeneratedDocumentsRoundTripUnchanged) {
  for (unsigned seed = 1; seed <= 10; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TRVStyle sheet(nullptr);
    TRVDocument doc(&sheet);
    DocumentGenerator(seed).Fill(doc);
    QByteArray bytes = doc.SaveRVFToBytes();

    TRVStyle loadedSheet(nullptr);
    TRVDocument loaded(&loadedSheet);
    ASSERT_TRUE(loaded.LoadRVFFromBytes(bytes)) << loaded.LastError();
    EXPECT_EQ(Difference(Describe(loaded), Describe(doc)), "");
    EXPECT_EQ(DescribeStyles(loadedSheet), DescribeStyles(sheet));
    EXPECT_EQ(loaded.DocProperties(), doc.DocProperties());
    EXPECT_EQ(loaded.Color(), doc.Color());
    EXPECT_EQ(loaded.LeftMargin, doc.LeftMargin);
    // A freshly loaded document is unmodified and has no undo history.
    EXPECT_FALSE(loaded.Modified());
    EXPECT_FALSE(loaded.CanUndo());
    // Saving the loaded document writes the same bytes.
    EXPECT_EQ(loaded.SaveRVFToBytes(), bytes);
  }
}

TEST(RVFormat, FilesAndStreamsCarryTheDocument) {
  TRVDocument doc;
  DocumentGenerator(77).Fill(doc);
  const TestFolder folder;
  const AnsiString file = folder.System() + "brief.rvf";
  ASSERT_TRUE(doc.SaveRVF(file));
  TRVDocument fromFile;
  ASSERT_TRUE(fromFile.LoadRVF(file)) << fromFile.LastError();
  EXPECT_EQ(Describe(fromFile), Describe(doc));

  TMemoryStream stream;
  // Two bytes before the document check that saving starts at the stream's current position and
  // that loading after a seek to 2 reads from there.
  stream.WriteBuffer("xx", 2); // the document starts at the stream's position
  ASSERT_TRUE(doc.SaveRVFToStream(stream));
  stream.Seek(2, soFromBeginning);
  TRVDocument fromStream;
  ASSERT_TRUE(fromStream.LoadRVFFromStream(stream)) << fromStream.LastError();
  EXPECT_EQ(Describe(fromStream), Describe(doc));

  TRVDocument missing;
  // A missing file is reported as a failure, not loaded as an empty document.
  EXPECT_FALSE(missing.LoadRVF(folder.System() + "fehlt.rvf"));
}

TEST(RVFormat, DamagedInputFailsAndKeepsTheDocument) {
  TRVDocument source;
  DocumentGenerator(5).Fill(source);
  // A valid saved document: its first half is one of the damaged inputs, and the bytes are also
  // the base for the byte flips at the end.
  QByteArray good = source.SaveRVFToBytes();
  const QByteArray damaged[] = {
      QByteArray(),
      QByteArray("not a document"),
      good.left(good.size() / 2),
      QByteArray(R"({"format":"something else","version":1,"items":[]})"),
      QByteArray(R"({"format":"rvf-document","version":99,"items":[]})"),
      QByteArray(R"({"format":"rvf-document","version":1,"items":[{"kind":-77}]})"),
      QByteArray(R"({"format":"rvf-document","version":1,"items":[{"kind":55,"text":"x"}]})"),
      QByteArray(R"({"format":"rvf-document","version":1,"items":[{"kind":0,"text":7}]})"),
      QByteArray(
          R"({"format":"rvf-document","version":1,"items":[{"kind":-3,"picture":{"class":"TPngImage","data":"***"}}]})"),
      QByteArray(
          R"({"format":"rvf-document","version":1,"items":[{"kind":-60,"table":{"rows":0,"cols":2}}]})"),
      QByteArray(
          R"({"format":"rvf-document","version":1,"items":[{"kind":-60,"table":{"rows":2,"cols":2,"cells":[{"row":5,"col":0}]}}]})"),
      QByteArray(
          R"({"format":"rvf-document","version":1,"items":[{"kind":-60,"table":{"rows":2,"cols":2,"cells":[{"row":0,"col":0,"rowSpan":2},{"row":1,"col":0}]}}]})"),
      QByteArray(R"({"format":"rvf-document","version":1,"textStyles":[],"items":[]})"),
      // A few bytes must not make millions of cells.
      QByteArray(
          R"({"format":"rvf-document","version":1,"items":[{"kind":-60,"table":{"rows":1000,"cols":1000}}]})"),
  };
  // Tables the fuzzer found, reduced: numbers outside their enumeration, and grids whose cells
  // the file does not pay for (unlisted, overlapping, or merged beyond a table's grid limit).
  const char* const damagedTables[] = {
      R"({"rows":1,"cols":1,"cells":[{"row":0,"col":0,"valign":4}]})",
      R"({"rows":1,"cols":1,"cells":[{"row":0,"col":0,"visibleBorders":16}]})",
      R"({"rows":1,"cols":1,"borderStyle":5,"cells":[{"row":0,"col":0}]})",
      R"({"rows":1,"cols":1,"cellBorderStyle":-1,"cells":[{"row":0,"col":0}]})",
      R"({"rows":1,"cols":1,"headingRows":2,"cells":[{"row":0,"col":0}]})",
      R"({"rows":30,"cols":30})",
      R"({"rows":1,"cols":2,"cells":[{"row":0,"col":0}]})",
      R"({"rows":1,"cols":2,"cells":[{"row":0,"col":0,"colSpan":2},{"row":0,"col":1}]})",
      R"({"rows":101,"cols":100,"cells":[{"row":0,"col":0,"rowSpan":101,"colSpan":100}]})",
      R"({"rows":1,"cols":1,"cells":[{"row":0,"col":0,"rowSpan":2147483647}]})",
      R"({"rows":1,"cols":1,"cellPadding":2147483647,"cells":[{"row":0,"col":0}]})",
      R"({"rows":1,"cols":1,"borderWidth":-2147483647,"cells":[{"row":0,"col":0}]})",
      R"({"rows":1,"cols":1,"vRuleWidth":-1,"cells":[{"row":0,"col":0}]})",
      R"({"rows":1,"cols":1,"hOutermostRule":1,"cells":[{"row":0,"col":0}]})",
  };
  // Lengths far beyond any page, which overflowed the layout's arithmetic or kept it busy for
  // minutes: the rest of a document around the item list.
  const char* const damagedLengths[] = {
      R"("items":[{"kind":-1,"para":0,"width":2147483647}])",
      R"("items":[{"kind":-3,"para":0,"picture":{"class":"TPngImage","width":10001,"data":""}}])",
      R"("items":[{"kind":-5,"para":0,"class":"TButton","height":2147483647}])",
      R"("textStyles":[{"size":2147483647}],"items":[])",
      R"("textStyles":[{"scale":-5}],"items":[])",
      R"("paraStyles":[{"left":2147483647}],"items":[])",
      R"("paraStyles":[{"border":{"offsets":[0,0,0,1e9]}}],"items":[])",
      R"("paraStyles":[{"tabs":[{"pos":-2147483647}]}],"items":[])",
      R"("textStyles":[{}],"listStyles":[{"levels":[{"left":99999}]}],"items":[])",
  };
  TRVStyle sheet(nullptr);
  TRVDocument doc(&sheet);
  DocumentGenerator(9).Fill(doc);
  // The edit leaves the document modified with an undo step, so the checks below show that a
  // failed load or insert resets neither.
  doc.InsertText("edited");
  std::string before = Describe(doc);
  std::string stylesBefore = DescribeStyles(sheet);
  std::vector<QByteArray> inputs(std::begin(damaged), std::end(damaged));
  // Each table fragment is wrapped as the only item of an otherwise valid document, and each
  // length fragment supplies the item list and any style lists between the header and the closing
  // brace.
  for (const char* table : damagedTables)
    inputs.push_back(QByteArray(R"({"format":"rvf-document","version":1,"items":[{"kind":-60,)") +
                     R"("table":)" + table + "}]}");
  for (const char* rest : damagedLengths)
    inputs.push_back(QByteArray(R"({"format":"rvf-document","version":1,)") + rest + "}");
  for (const QByteArray& bytes : inputs) {
    SCOPED_TRACE(bytes.left(120).toStdString());
    // Every input is tried both as a whole load and as an insertion at the caret; both must fail
    // and leave the items and styles exactly as described before.
    EXPECT_FALSE(doc.LoadRVFFromBytes(bytes));
    EXPECT_FALSE(doc.LastError().empty());
    EXPECT_FALSE(doc.InsertRVFFromBytes(bytes));
    EXPECT_EQ(Describe(doc), before);
    EXPECT_EQ(DescribeStyles(sheet), stylesBefore);
    EXPECT_TRUE(doc.Modified());
    EXPECT_TRUE(doc.CanUndo());
  }
  // The layout only counts when a file is opened; insertion keeps the document's own.
  for (const char* layout : {R"({"left":2147483647})", R"({"right":-1})"}) {
    // Only a whole load reads the layout, so these inputs are tried with LoadRVFFromBytes alone.
    EXPECT_FALSE(doc.LoadRVFFromBytes(QByteArray(R"({"format":"rvf-document","version":1,)") +
                                      R"("layout":)" + layout + R"(,"items":[]})"));
    EXPECT_EQ(Describe(doc), before);
  }
  // Flipping single bytes never crashes; what loads is a whole document.
  std::mt19937 random(3);
  // Two hundred copies of the good bytes, each with one byte set to a random value; the load
  // result is ignored, and only a crash fails the test.
  for (int i = 0; i < 200; ++i) {
    QByteArray bytes = good;
    bytes[std::uniform_int_distribution<int>(0, static_cast<int>(bytes.size()) - 1)(random)] =
        static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
    TRVDocument target;
    target.LoadRVFFromBytes(bytes);
  }
}

// Documents made through the public calls at and beyond the limits: each saves and opens again
// as the same document. What lies beyond a limit is clamped where a value is allowed, or refused
// with the user's message.
TEST(RVFormat, DocumentsMadeThroughPublicCallsOpenAgain) {
  using namespace rv_limits;
  // Each case builds a document through the public calls. The loop then saves it and loads it
  // back, and requires the same description, the same bytes when saved again, and a successful
  // insertion into an empty document.
  struct Case {
    const char* name;
    std::function<void(TRVDocument&)> build;
  };
  const Case cases[] = {
      {"a 40 x 30 table merged whole",
       [](TRVDocument& d) { d.AddTable(40, 30)->MergeCells(0, 0, 40, 30); }},
      {"200 tables with a merged header row",
       [](TRVDocument& d) {
         for (int i = 0; i < 200; ++i) {
           TRVTableItemInfo* t = d.AddTable(3, 8);
           t->MergeCells(0, 0, 1, 8);
           t->Cells(0, 0)->AddNL("Kopf " + std::to_string(i), 0, 0);
         }
       }},
      {"tables nested with InsertTable as deep as they go",
       [](TRVDocument& d) {
         // depth counts only the InsertTable calls that returned, so the call that throws leaves
         // it at kMaxTableDepth; TableNesting confirms that each table went into the cell of the
         // one before.
         int depth = 0;
         try {
           for (; depth < 17; ++depth)
             d.InsertTable(2, 2);
         } catch (const ERVLimitError& e) {
           EXPECT_EQ(std::string(e.what()), TooDeepMessage());
         }
         EXPECT_EQ(depth, kMaxTableDepth);
         EXPECT_EQ(d.TableNesting(), kMaxTableDepth);
         // A document that holds the deepest nesting takes no table more at its innermost cell
         // by any road.
         EXPECT_THROW(d.CaretData().AddTable(1, 1), ERVLimitError);
       }},
      {"lengths, sizes and numbers beyond the limits",
       [](TRVDocument& d) {
         d.Style()->ParaStyles(0).LeftIndent = 12000; // a style reached for writing
         TParaInfo wide;
         wide.FirstIndent = -12000;
         wide.SpaceBefore = 20000;
         int para = d.Style()->AddParaStyle(wide);
         TFontInfo huge;
         huge.Size = 2000;
         int font = d.Style()->AddTextStyle(huge);
         d.Style()->TextStyles(0).CharScale = 20000;
         d.AddNL("Einzug", 0, 0);
         d.AddNL("Riesig", font, para);
         d.AddNL("Unbekannt", 999, 999);
         TRVTableItemInfo* t = d.AddTable(3, 2);
         t->SetBestWidth(12000);
         t->SetCellPadding(-5);
         t->SetHeadingRowCount(5);
         t->Cells(0, 0)->SetBestHeight(-30000);
         t->DeleteRows(1, 2);
         d.AddPictureEx("p", {"TPngImage", QByteArray("x"), 20000, 30000}, 0);
         d.AddBreakEx({50000, rvbsLine, clRed});
         d.LeftMargin = 12000;
         d.SetListMarker(0, 7, 3); // no such list
         d.Cursor().movePosition(QTextCursor::End);
         d.ApplyTextStyle(4711);
       }},
      {"extra properties and page breaks on items of nested cells, before and after tables",
       [](TRVDocument& d) {
         // Fills a container with a paragraph, up to two 1 by 2 tables and a closing paragraph,
         // recursing into every cell until level 3. Each item is marked with its level, and only
         // the second table of each container gets a page break before it.
         std::function<void(TCustomRVData&, int)> fill = [&](TCustomRVData& data, int level) {
           const auto mark = [&](const char* name) {
             data.SetItemExtraProperty(data.ItemCount() - 1, name, level);
           };
           data.AddNL("vor " + std::to_string(level), 0, 0);
           mark("vor");
           for (int k = 0; level < 3 && k < 2; ++k) {
             TRVTableItemInfo* t = data.AddTable(1, 2);
             mark("tabelle");
             data.SetPageBreaksBeforeItems(data.ItemCount() - 1, k == 1);
             for (int c = 0; c < 2; ++c) {
               t->Cells(0, c)->Clear();
               fill(*t->Cells(0, c), level + 1);
             }
           }
           data.AddNL("nach", 1, 0);
           mark("nach");
         };
         // A second text style, so that "nach" can use style 1.
         d.Style()->AddTextStyle(TFontInfo{});
         fill(d, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRVStyle sheet(nullptr);
    TRVDocument doc(&sheet);
    c.build(doc);
    const QByteArray bytes = doc.SaveRVFToBytes();
    TRVStyle loadedSheet(nullptr);
    TRVDocument loaded(&loadedSheet);
    ASSERT_TRUE(loaded.LoadRVFFromBytes(bytes)) << loaded.LastError();
    EXPECT_EQ(Difference(Describe(loaded), Describe(doc)), "");
    EXPECT_EQ(loaded.SaveRVFToBytes(), bytes);
    // And it goes into another document as a whole.
    TRVDocument target;
    EXPECT_TRUE(target.InsertRVFFromBytes(bytes)) << target.LastError();
  }
}

// Every cell of a table we wrote is listed, so a large table loads, merged rows and all.
TEST(RVFormat, LargeTablesWeWroteLoadAgain) {
  TRVDocument source;
  // 1200 grid positions, more than the unlisted 30 by 30 table refused among the damaged inputs.
  // The writer lists every cell, so this table loads, with the positions covered by the two merges
  // left without cells.
  TRVTableItemInfo* t = source.AddTable(30, 40);
  t->MergeCells(0, 0, 1, 40);
  t->MergeCells(5, 3, 10, 10);
  t->Cells(29, 39)->AddNL("last", 0, 0);
  TRVDocument copy;
  ASSERT_TRUE(copy.LoadRVFFromBytes(source.SaveRVFToBytes())) << copy.LastError();
  EXPECT_EQ(Describe(copy), Describe(source));
}

TEST(RVFormat, InsertionMergesStylesIntoTheSheet) {
  // The inserted document's bold style exists in the target under another number; its red style
  // does not and is added.
  TRVStyle targetSheet(nullptr);
  TFontInfo bold;
  bold.Style.Include(fsBold);
  targetSheet.AddTextStyle(TFontInfo{}); // 1: a duplicate of style 0
  int targetBold = targetSheet.AddTextStyle(bold);
  TRVDocument target(&targetSheet);
  target.AddNL("Hello world", 0, 0);

  TRVStyle sourceSheet(nullptr);
  int sourceBold = sourceSheet.AddTextStyle(bold);
  TFontInfo red;
  red.Color = clRed;
  int sourceRed = sourceSheet.AddTextStyle(red);
  TRVDocument source(&sourceSheet);
  source.AddNL("B", sourceBold, 0);
  source.AddNL("R", sourceRed, -1);
  QByteArray bytes = source.SaveRVFToBytes();

  int count = targetSheet.TextStyleCount();
  // Offsets count from 1, so offset 6 is after the five letters of "Hello". Start and end are
  // equal, so nothing is selected and the insertion goes at that point.
  target.SetSelectionBounds(0, 6, 0, 6); // after "Hello"
  ASSERT_TRUE(target.InsertRVFFromBytes(bytes)) << target.LastError();
  // Bold matches the target's style 2 and is reused; only red is new, so it is appended under the
  // number count.
  EXPECT_EQ(targetSheet.TextStyleCount(), count + 1);
  EXPECT_EQ(Describe(target), "[0 p0 tag= 'Hello'][" + std::to_string(targetBold) + " tag= 'B'][" +
                                  std::to_string(count) + " tag= 'R'][0 tag= ' world']");
  EXPECT_EQ(targetSheet.TextStyles(count).Color, clRed);
  // One undo step takes the insertion back.
  target.Undo();
  EXPECT_EQ(Describe(target), "[0 p0 tag= 'Hello world']");
}

TEST(RVFormat, SelectionAndClipboardCarryOnlyTheSelection) {
  TRVDocument doc;
  int bold = doc.Style()->AddTextStyle([] {
    TFontInfo f;
    f.Style.Include(fsBold);
    return f;
  }());
  doc.AddNL("one ", 0, 0);
  doc.AddNL("two", bold, -1);
  doc.AddNL("three", 0, 0);
  // Offset 3 of "one " is after "on" and offset 3 of "two" is after "tw", so the selection is "e "
  // followed by "tw".
  doc.SetSelectionBounds(0, 3, 1, 3); // "e tw"
  std::unique_ptr<QMimeData> data = doc.SelectionToMimeData();
  EXPECT_EQ(data->text(), "e tw");
  ASSERT_TRUE(doc.CanPasteRVF(*data));

  TRVDocument other;
  // With the same styles in both sheets, the pasted bold item keeps the number bold without any
  // merging.
  other.Style()->AssignStyles(*doc.Style());
  ASSERT_TRUE(other.PasteRVF(*data)) << other.LastError();
  EXPECT_EQ(Describe(other), "[0 p0 tag= 'e '][" + std::to_string(bold) + " tag= 'tw']");
}

TEST(RVFormat, PlainTextLoadsAndSavesInBothEncodings) {
  const TestFolder folder;
  const AnsiString file = folder.System() + "brief.txt";
  TRVDocument doc;
  doc.AddNLW(u"Grüße €", 0, 0);
  doc.AddBreak();
  doc.AddNLW(u"\u4e2d", 0, 0);
  ASSERT_TRUE(doc.SaveText(file, 5));
  QByteArray ansi;
  {
    TFileStream f(file, fmOpenRead);
    ansi.resize(static_cast<qsizetype>(f.Size()));
    f.ReadBuffer(ansi.data(), ansi.size());
  }
  // Narrow save: the expected bytes show the break written as dashes, each line ended by CR LF,
  // and the CJK character, which the narrow encoding cannot hold, written as '?'.
  EXPECT_EQ(ansi, QByteArray("Gr\xFC\xDF"
                             "e \x80\r\n-----\r\n?\r\n"));

  ASSERT_TRUE(doc.SaveTextW(file, 5));
  TRVDocument wide;
  ASSERT_TRUE(wide.LoadTextW(file, 0, 0));
  // The trailing line break gives a fourth, empty paragraph. Item 2 shows '?' because Describe
  // compares the narrow text, while its wide text below still holds the CJK character.
  EXPECT_EQ(Describe(wide),
            "[0 p0 tag= 'Grüße €'][0 p0 tag= '-----'][0 p0 tag= '?'][0 p0 tag= '']");
  EXPECT_EQ(wide.GetItemTextW(2), u"\u4e2d");

  TRVDocument narrow;
  ASSERT_TRUE(narrow.LoadText(file + ".none", 0, 0) == false);
  {
    TFileStream f(file, fmCreate);
    // A lone CR, a lone LF and CR LF each end a line, so three lines come back plus a final empty
    // paragraph.
    f.WriteBuffer("a\rb\nc\r\n", 7);
  }
  ASSERT_TRUE(narrow.LoadText(file, 0, 0));
  EXPECT_EQ(Describe(narrow), "[0 p0 tag= 'a'][0 p0 tag= 'b'][0 p0 tag= 'c'][0 p0 tag= '']");
}

// The automatic text filter: a UTF-8 mark means UTF-8, valid UTF-8 with characters beyond ASCII
// is UTF-8, zero high bytes mean UTF-16 even without a mark, the rest is 1252; no NUL and no
// lone surrogate reaches the document.
TEST(RVFormat, TextEncodingIsFoundFromMarkAndBytes) {
  const std::string gruesse = "Gr\xC3\xBC\xC3\x9F"
                              "e";
  struct Case {
    std::string bytes;
    TRVTextEncoding encoding;
    const char16_t* text;
  } cases[] = {
      {"\xEF\xBB\xBF" + gruesse, TRVTextEncoding::Utf8, u"Grüße"},
      {gruesse, TRVTextEncoding::Utf8, u"Grüße"},
      {"\xEF\xBB\xBF"
       "abc",
       TRVTextEncoding::Utf8, u"abc"},
      {"Gr\xFC\xDF"
       "e",
       TRVTextEncoding::Ansi, u"Grüße"},
      {"Gr\xC3\xBC\xFC", TRVTextEncoding::Ansi, u"GrÃ¼ü"},
      {"abc", TRVTextEncoding::Ansi, u"abc"},
      {"\xC0\xAF", TRVTextEncoding::Ansi, u"À¯"}, // an overlong form is no UTF-8
      {std::string("G\0r\0\xFC\0", 6), TRVTextEncoding::Utf16, u"Grü"},
      {std::string("\xFF\xFEG\0\x00\xD8x\0", 8), TRVTextEncoding::Utf16, u"G\uFFFDx"},
      {std::string("a\0b", 3), TRVTextEncoding::Ansi, u"ab"},
  };
  const TestFolder folder;
  const AnsiString file = folder.System() + "brief.txt";
  for (const Case& c : cases) {
    // Detection runs on the raw bytes; then loading the same bytes from a file must report the
    // same encoding and decode the first item as expected.
    EXPECT_EQ(DetectTextEncoding(c.bytes), c.encoding) << c.bytes;
    {
      TFileStream f(file, fmCreate);
      f.WriteBuffer(c.bytes.data(), static_cast<std::int64_t>(c.bytes.size()));
    }
    TRVDocument doc;
    TRVTextEncoding found = TRVTextEncoding::Ansi;
    ASSERT_TRUE(doc.LoadTextAuto(file, 0, 0, &found)) << c.bytes;
    EXPECT_EQ(found, c.encoding) << c.bytes;
    EXPECT_EQ(doc.GetItemTextW(0), c.text) << c.bytes;
  }
}

// The text is taken from Qt once per paragraph: runs and pictures sharing a paragraph, cells with
// several paragraphs, a merged cell and a nested table must each come out in their place.
TEST(RVFormat, PlainTextWalksParagraphsAndTables) {
  TRVDocument doc;
  TFontInfo boldFont;
  boldFont.Style.Include(fsBold);
  const int bold = doc.Style()->FindOrAddTextStyle(boldFont);
  doc.AddNL("one ", 0, 0);
  // The picture in the middle of the first paragraph adds no text, and the tag on " three" does
  // not appear in the output.
  doc.AddPictureEx("", {"TPngImage", QByteArray("x"), 8, 8}, -1);
  doc.AddNL("two", bold, -1);
  doc.AddNL(" three", 0, -1, "tag");
  TRVTableItemInfo* t = doc.AddTable(2, 3);
  t->Cells(0, 0)->AddNL("a", 0, 0);
  t->Cells(0, 0)->AddNL("b", bold, 0);
  t->Cells(0, 1)->AddNL("c", 0, 0);
  TRVTableItemInfo* inner = t->Cells(0, 2)->AddTable(1, 2);
  inner->Cells(0, 0)->AddNL("i1", 0, 0);
  inner->Cells(0, 1)->AddNL("i2", 0, 0);
  t->Cells(1, 0)->AddNL("e", 0, 0);
  t->Cells(1, 2)->AddNL("f", 0, 0);
  t->MergeCells(1, 0, 1, 2);
  doc.AddNL("", 0, 0);
  doc.AddNL("end", bold, 0);
  // Cells of one row are separated by tabs, and each paragraph ends with CR LF, so the two
  // paragraphs of cell (0,0) give "a\r\nb". The nested table's cells follow in line with tabs, the
  // merged row gives "e\tf", and the empty paragraph gives a bare CR LF.
  EXPECT_EQ(doc.DocumentTextW(3), u"one two three\r\n"
                                  u"a\r\nb\tc\ti1\ti2\r\n"
                                  u"e\tf\r\n"
                                  u"\r\n"
                                  u"end\r\n");
  // An empty document gives an empty string, not a lone line break.
  EXPECT_EQ(TRVDocument().DocumentTextW(), u"");
}

} // namespace

// The rules came into the format after its first files: they travel with the table, and a file
// without them opens with none.
TEST(RVFormat, TableRulesTravelAndOlderFilesHaveNone) {
  TRVDocument source;
  TRVTableItemInfo* t = source.AddTable(2, 2);
  t->SetVRuleWidth(3);
  t->SetVRuleColor(clRed);
  t->SetHRuleWidth(2);
  t->SetHRuleColor(clBlue);
  t->SetVOutermostRule(true);
  const auto rules = [](const TRVTableItemInfo& table) {
    return std::to_string(table.VRuleWidth()) + " " + std::to_string(table.VRuleColor()) + " " +
           std::to_string(table.HRuleWidth()) + " " + std::to_string(table.HRuleColor()) + " " +
           std::to_string(table.VOutermostRule()) + std::to_string(table.HOutermostRule());
  };
  TRVDocument copy;
  ASSERT_TRUE(copy.LoadRVFFromBytes(source.SaveRVFToBytes()));
  ASSERT_EQ(copy.GetItemStyle(0), rvsTable);
  EXPECT_EQ(rules(*copy.GetTable(0)), rules(*t));
  // Colours appear as numbers, 255 for clRed and 16711680 for clBlue; the trailing "10" means the
  // vertical outermost rule is on and the horizontal one off.
  EXPECT_EQ(rules(*copy.GetTable(0)), "3 255 2 16711680 10");
  TRVDocument old;
  ASSERT_TRUE(old.LoadRVFFromBytes(
      R"({"format":"rvf-document","version":1,"items":[{"kind":-60,"table":{"rows":1,"cols":2,)"
      R"("cells":[{"row":0,"col":0},{"row":0,"col":1}]}}]})"));
  // A table saved without any rule keys loads with width 0, colour clWindowText and both outermost
  // flags off.
  EXPECT_EQ(rules(*old.GetTable(0)),
            "0 " + std::to_string(clWindowText) + " 0 " + std::to_string(clWindowText) + " 00");
}
