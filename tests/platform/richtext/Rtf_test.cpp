/*
 * Checks that the RTF writer and reader keep documents intact. Seeded random documents are saved,
 * loaded onto fresh style sheets and compared, then saved and loaded again, which must change
 * nothing. Describe renders a container, recursing into its tables' cells, as a string with every
 * style index resolved into properties, so documents on different sheets can be compared;
 * Difference reports where two such strings first part. RtfDocumentGenerator adds text, paragraph
 * and list styles to the sheet before any item, because items draw style indices from the counts
 * of what was added. The other tests feed hand-written word-processor RTF, damaged and oversized
 * input, Unicode modes, list numbering and pictures.
 */
#include "platform/richtext/RVRtf.h"

#include "platform/richtext/RVLimits.h"
#include "platform/richtext/RVTable.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Streams.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <random>

namespace {

// What RTF carries of a container, as text: styles resolved into their properties, so that two
// documents on different sheets compare. Adjacent runs that look the same count as one.
std::string DescribeFont(const TFontInfo& f) {
  // Every property listed here goes into the string but the style name does not, so two styles
  // that differ only in name describe alike.
  return f.FontName + "/" + std::to_string(f.Size) + "/" + std::to_string(f.Style.Bits()) + "/" +
         std::to_string(f.StyleEx.Bits()) + "/v" + std::to_string(f.VShift) + "/c" +
         std::to_string(f.Color) + "/b" + std::to_string(f.BackColor) + "/j" +
         std::to_string(f.Jump) + "/s" + std::to_string(f.CharSpacing) + "/x" +
         std::to_string(f.CharScale);
}

// at() throws if the marker names a level the list lacks, which fails the test instead of reading
// past the levels.
std::string DescribeList(const TRVListInfo& list, int level) {
  const TRVListLevel& l = list.Levels.at(static_cast<size_t>(level));
  return "list t" + std::to_string(l.ListType) + " '" + AnsiToUtf8(l.FormatString) + "' l" +
         std::to_string(l.LeftIndent) + " f" + std::to_string(l.FirstIndent) + " s" +
         std::to_string(l.StartFrom) + " lv" + std::to_string(level);
}

// Each paragraph start prints its style's properties and a page-break flag. A run prints its font
// only when it differs from the run before: "ab" then "cd" in one font give " {font}abcd", and in
// two fonts " {f1}ab {f2}cd". Tables recurse into each cell, printing its position and spans.
std::string Describe(const TCustomRVData& d) {
  // The sheet is taken through the owner, so cells, which reach here by recursion, resolve against
  // the document's sheet.
  const TRVStyle& sheet = *d.Owner().Style();
  std::string s, lastFont;
  for (int i = 0; i < d.ItemCount(); ++i) {
    const int kind = d.GetItemStyle(i);
    if (d.IsParaStart(i)) {
      const TParaInfo& p = sheet.ParaStyles(d.GetItemPara(i));
      s += "\n[para a" + std::to_string(p.Alignment) + " " + std::to_string(p.FirstIndent) + "," +
           std::to_string(p.LeftIndent) + "," + std::to_string(p.RightIndent) + "," +
           std::to_string(p.SpaceBefore) + "," + std::to_string(p.SpaceAfter) + "," +
           std::to_string(p.LineSpacing) + (d.PageBreaksBeforeItems(i) ? " pb" : "") + "]";
      // Each paragraph restates its first run's font, even when it matches the last run of the
      // previous paragraph.
      lastFont.clear();
    }
    if (kind >= 0) {
      const TFontInfo& f = sheet.TextStyles(kind);
      const std::string text =
          AnsiToUtf8(WideToAnsi(d.GetItemTextW(i))) + "|" + WideToUtf8(d.GetItemTextW(i));
      // The link target is part of the font string, so adjacent links to different targets stay
      // apart.
      const std::string font = DescribeFont(f) + (f.Jump ? " ->" + d.GetItemTag(i) : "");
      // The continue skips the update of lastFont, so an empty item between two alike runs does
      // not split them.
      if (d.GetItemTextW(i).empty()) continue; // an empty paragraph's font is not carried
      if (font != lastFont) s += " {" + font + "}";
      s += WideToUtf8(d.GetItemTextW(i));
      (void)text;
      lastFont = font;
      continue;
    }
    // Markers, pictures and tables end a run, so the text after them restates its font.
    lastFont.clear();
    if (kind == rvsListMarker) {
      int list, level, start;
      d.GetListMarkerInfo(i, list, level, start);
      s += " <" + DescribeList(sheet.ListStyles(list), level) + ">";
    } else if (kind == rvsPicture || kind == rvsHotPicture) {
      const TRVPictureData p = d.GetPictureInfo(i);
      // The bytes go in as hex, so any changed byte shows up in the difference.
      s += " <pic " + p.ClassName + " " + p.Bytes.toHex().toStdString() + " " +
           std::to_string(p.Width) + "x" + std::to_string(p.Height) + ">";
    } else if (kind == rvsTable) {
      TRVTableItemInfo* t = d.GetTable(i);
      // Cells for which Cells returns null are left out, so a merged block appears once, at its
      // first cell, with its spans.
      s += " <table " + std::to_string(t->RowCount()) + "x" + std::to_string(t->ColCount());
      for (int r = 0; r < t->RowCount(); ++r)
        for (int c = 0; c < t->ColCount(); ++c)
          if (TRVTableCellData* cell = t->Cells(r, c))
            s += " {" + std::to_string(r) + "," + std::to_string(c) + " span" +
                 std::to_string(cell->RowSpan()) + "x" + std::to_string(cell->ColSpan()) + ":" +
                 Describe(*cell) + "}";
      s += ">";
    }
  }
  return s;
}

// Returns an empty string when both strings are equal. Otherwise it gives the first differing
// position and up to 240 characters of each, starting 100 before it: a mismatch at 350 shows
// characters 250 to 489 of both. When one string is a prefix of the other, they differ at the
// shorter one's end.
std::string Difference(const std::string& a, const std::string& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i])
    ++i;
  if (i == a.size() && i == b.size()) return {};
  std::size_t from = i > 100 ? i - 100 : 0;
  return "at " + std::to_string(i) + ":\n  " + a.substr(from, 240) + "\n  " + b.substr(from, 240);
}

// A bitmap's file bytes as the model keeps them.
QByteArray BitmapBytes(int w, int h, TColor color) {
  // Fills a w x h bitmap with one colour and returns the bytes that SaveToStream writes into the
  // memory stream.
  TBitmap bitmap;
  bitmap.SetSize(w, h);
  bitmap.Canvas()->Brush()->SetColor(color);
  bitmap.Canvas()->FillRect(TRect{0, 0, w, h});
  TMemoryStream stream;
  bitmap.SaveToStream(&stream);
  return QByteArray(static_cast<const char*>(stream.Memory()),
                    static_cast<qsizetype>(stream.Size()));
}

// Documents with every item kind RTF carries, on sheets whose styles differ in what RTF carries.
class RtfDocumentGenerator {
public:
  // Everything drawn comes from random_, so with one standard library a seed always builds the
  // same document.
  explicit RtfDocumentGenerator(unsigned seed) : random_(seed) {}

  // Adds eight random text styles, then the link style last, then five paragraph styles and two
  // lists. The link style must stay the last text style, because plain runs draw from all the
  // others. The markers name lists 0 and 1, which are these two only on a sheet that had no lists.
  void Fill(TRVDocument& doc) {
    TRVStyle& sheet = *doc.Style();
    const char* names[] = {"Arial", "Times New Roman", "Courier New"};
    for (int i = 0; i < 8; ++i) {
      TFontInfo f;
      f.FontName = names[Range(0, 2)];
      f.Size = Range(6, 30);
      // Draws the four low bits of the style set, so every combination of them can occur.
      f.Style = TFontStyles::FromBits(static_cast<std::uint64_t>(Range(0, 15)));
      if (Chance(4)) f.StyleEx.Include(rvfsAllCaps);
      // One style in five is raised or lowered by 50, each direction equally likely.
      f.VShift = Chance(5) ? (Chance(2) ? 50 : -50) : 0;
      // Half the styles keep clWindowText; the others get any 24-bit colour.
      f.Color = Chance(2) ? clWindowText : Range(0, 0xFFFFFF);
      // Two styles in three get clNone and so no background.
      f.BackColor = Chance(3) ? Range(0, 0xFFFFFF) : clNone;
      f.CharSpacing = Chance(5) ? Range(1, 3) : 0;
      // One style in five gets a scale of 50 to 200; the rest keep 100.
      f.CharScale = Chance(5) ? Range(50, 200) : 100;
      f.StyleName = "S" + std::to_string(i);
      sheet.AddTextStyle(f);
    }
    TFontInfo link;
    link.Jump = true;
    link.Color = 0xFF0000;
    link.Style.Include(fsUnderline);
    // jumpStyle_ holds the index AddTextStyle returns, which every link run uses.
    jumpStyle_ = sheet.AddTextStyle(link);
    for (int i = 0; i < 5; ++i) {
      TParaInfo p;
      p.Alignment = static_cast<TRVAlignment>(Range(0, 3));
      p.FirstIndent = Range(-20, 40);
      p.LeftIndent = Range(0, 100);
      p.RightIndent = Range(0, 50);
      p.SpaceBefore = Range(0, 20);
      p.SpaceAfter = Range(0, 20);
      p.LineSpacing = Pick({100, 150, 200});
      sheet.AddParaStyle(p);
    }
    sheet.AddListStyle(TRVStyle::MakeList(true));
    sheet.AddListStyle(TRVStyle::MakeList(false));
    FillData(doc, doc, 0);
  }

private:
  // depth: 0 for the document, 1 for a cell of its tables, 2 for a cell of a nested table.
  void FillData(TRVDocument& doc, TCustomRVData& d, int depth) {
    const bool top = depth == 0;
    TRVStyle& sheet = *doc.Style();
    // The document gets 4 to 40 items; each cell gets 4 or 5.
    const int items = Range(4, top ? 40 : 5);
    for (int i = 0; i < items; ++i) {
      // A paragraph style is drawn for one item in three, and always for a container's first item;
      // the other items pass -1.
      const int para = Chance(3) || d.ItemCount() == 0 ? Range(0, sheet.ParaStyleCount() - 1) : -1;
      // At the top, kinds run 0 to 7, and 6 and 7 both make a table. Cells draw only 0 to 3 (text,
      // link, picture), and a first-level cell turns one item in six into a nested table. So cells
      // hold no lists or empty paragraphs, and nesting stops at depth 2.
      int kind = Range(0, top ? 7 : 3);
      if (depth == 1 && Chance(6)) kind = 6; // a table nested in a cell
      switch (kind) {
      case 0:
      case 1:
        // The upper bound leaves out the last text style, the link style, so only case 2 makes
        // links.
        d.AddNLW(Text(), Range(0, sheet.TextStyleCount() - 2), para);
        break;
      case 2:
        // The index i keeps the targets distinct within one container.
        d.AddNLW(Text(), jumpStyle_, para, "http://example.org/" + std::to_string(i));
        break;
      case 3: {
        static const char* const kinds[] = {"TPngImage", "TJPEGImage"};
        QByteArray bytes;
        // Draws 1 to 60 random bytes, which go under a PNG or JPEG class name.
        for (int n = Range(1, 60); n > 0; --n)
          bytes.append(static_cast<char>(Range(0, 255)));
        // One picture in three is a real bitmap of 1 to 5 pixels each way. The rest have width 0
        // in half the cases, otherwise 1 to 300, and height 0.
        if (Chance(3))
          d.AddPictureEx(
              "", {"TBitmap", BitmapBytes(Range(1, 5), Range(1, 5), Range(0, 0xFFFFFF)), 0, 0},
              para);
        else
          d.AddPictureEx("", {kinds[Range(0, 1)], bytes, Range(0, 1) * Range(1, 300), 0}, para);
        break;
      }
      case 4:
        // A list item always gets a paragraph style here, never -1.
        d.AddNLW(Text(), Range(0, sheet.TextStyleCount() - 2),
                 Range(0, sheet.ParaStyleCount() - 1));
        // The marker goes on the item just added, with list 0 or 1 and level 0 to 2.
        d.SetListMarker(d.ItemCount() - 1, Range(0, 1), Range(0, 2));
        break;
      case 5:
        d.AddNLW(WideString(), 0, Range(0, sheet.ParaStyleCount() - 1));
        break;
      default: {
        // Makes a table of 1 to 3 rows and 1 to 3 columns.
        TRVTableItemInfo* t = d.AddTable(Range(1, 3), Range(1, 3), 0);
        // In half the cases, merges a 2 x 2 block at the top left when the table is at least that
        // large.
        if (t->RowCount() > 1 && t->ColCount() > 1 && Chance(2)) t->MergeCells(0, 0, 2, 2);
        if (t->ColCount() > 2 && Chance(2)) t->MergeCells(t->RowCount() - 1, 1, 1, 2);
        for (int r = 0; r < t->RowCount(); ++r)
          for (int c = 0; c < t->ColCount(); ++c)
            if (TRVTableCellData* cell = t->Cells(r, c))
              if (Chance(2)) {
                // Clear empties the cell first, so its content is only what FillData adds.
                cell->Clear();
                FillData(doc, *cell, depth + 1);
              }
        // RTF has no mark between two tables (word processors join them as well).
        d.AddNLW(Text(), 0, 0);
        break;
      }
      }
      // Page breaks occur only at the top level, on one item in eight, and only on an item that
      // starts a paragraph and is not a table.
      if (top && Chance(8) && d.IsParaStart(d.ItemCount() - 1) &&
          d.GetItemStyle(d.ItemCount() - 1) != rvsTable)
        d.SetPageBreaksBeforeItems(d.ItemCount() - 1, true);
    }
  }

  // Draws 1 to 25 characters from a set that holds the tab, braces and backslash RTF must escape,
  // Latin-1 letters, characters beyond Latin-1 and one character outside 16 bits.
  WideString Text() {
    static const char16_t alphabet[] = u"abc XYZ äöüß€ \u4e2d\u00e9\t.,{}\\\u0151\U0001F600";
    WideString s;
    for (int n = Range(1, 25); n > 0; --n) {
      // The last character is a surrogate pair: it comes whole (a lone half reads as U+FFFD).
      const int at = Range(0, static_cast<int>(std::size(alphabet)) - 3);
      s += alphabet[at];
      if (at == static_cast<int>(std::size(alphabet)) - 3) s += alphabet[at + 1];
    }
    return s;
  }
  // Both bounds are inclusive.
  int Range(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }
  // True with a chance of 1 in oneIn; Chance(1) is always true.
  bool Chance(int oneIn) { return Range(1, oneIn) == 1; }
  int Pick(std::initializer_list<int> values) {
    return *(values.begin() + Range(0, static_cast<int>(values.size()) - 1));
  }
  std::mt19937 random_;
  int jumpStyle_ = 0;
};

TEST(Rtf, GeneratedDocumentsRoundTrip) {
  // Runs twelve seeds; SCOPED_TRACE names the seed that fails.
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Each document gets its own sheet, so style indices may differ and only Describe's resolved
    // properties can be compared.
    TRVStyle sheet(nullptr);
    TRVDocument doc(&sheet);
    RtfDocumentGenerator(seed).Fill(doc);
    const std::string rtf = SaveRTFToString(doc);
    TRVStyle loadedSheet(nullptr);
    TRVDocument loaded(&loadedSheet);
    ASSERT_TRUE(LoadRTFFromString(loaded, rtf));
    // The loaded document comes first, so a failure shows what was read above what was written.
    EXPECT_EQ(Difference(Describe(loaded), Describe(doc)), "");
    // What was read writes and reads again unchanged.
    TRVStyle againSheet(nullptr);
    TRVDocument again(&againSheet);
    // A second pass through the writer and reader must leave what was read unchanged.
    ASSERT_TRUE(LoadRTFFromString(again, SaveRTFToString(loaded)));
    EXPECT_EQ(Difference(Describe(again), Describe(loaded)), "");
  }
}

TEST(Rtf, ReadsWhatWordProcessorsWriteWithoutLosingText) {
  struct Case {
    const char* name;
    const char* rtf;
    const char* text; // the document's text, paragraphs separated by "|"
  };
  const Case cases[] = {
      {"tables of the header and ignorable groups",
       "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fprq2\\fcharset0{\\*\\panose "
       "02020603050405020304}Times New Roman;}{\\f1\\fswiss Arial;}}{\\colortbl;\\red255\\green0"
       "\\blue0;}{\\stylesheet{\\s0 Normal;}}{\\info{\\title Titel}}{\\*\\generator Writer;}"
       "\\pard\\plain\\f1\\fs24 Hallo {\\b Welt}\\par}",
       "Hallo Welt"},
      {"escapes and code pages",
       "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset238 Arial CE;}{\\f2\\fcharset204 "
       "Arial Cyr;}}\\f0 \\'e4\\'80 \\f1\\'f5\\f2 \\'c0\\f0 \\uc1\\u8364?\\uc2\\u8364\\'80\\'80"
       " \\uc1\\u-10179?\\u-8704?\\par}",
       "ä€ őА€€ 😀"},
      {"plain text around skipped characters, groups and escapes",
       "{\\rtf1\\uc2\\u8364xyz w{\\b fett}er {\\*\\gen hidden text}\\'e4\\'e4ab\\par}",
       "€z wfetter ääab"},
      {"unknown words and destinations",
       "{\\rtf1 a\\foo123 b{\\*\\bar hidden}c\\~d\\tab e\\line f{\\*\\bkmkstart x}g\\par}",
       "ab"
       "c\u00a0d\te|fg"},
      {"fields and pictures",
       "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"http://x.de/\"}{\\fldrslt Link}} "
       "{\\*\\shppict{\\pict\\pngblip\\picwgoal300 89504e47}}{\\nonshppict{\\pict\\wmetafile8 "
       "0102}}{\\pict\\wmetafile8\\bin3 xyz}!\\par}",
       "Link !"},
      {"tables and page breaks",
       "{\\rtf1 vor\\par\\trowd\\cellx1000\\cellx2000\\pard\\intbl A\\cell B1\\par B2\\cell\\row"
       "\\pard nach\\page neu\\par}",
       "vor|A|B1|B2|nach|neu"},
      {"unbalanced and cut off", "{\\rtf1 {\\b fett}} rest}} noch", "fett"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRVDocument doc;
    ASSERT_TRUE(LoadRTFFromString(doc, c.rtf));
    std::string text;
    // The walk goes through std::function because a lambda cannot name itself to recurse into
    // cells.
    std::function<void(const TCustomRVData&)> collect = [&](const TCustomRVData& d) {
      for (int i = 0; i < d.ItemCount(); ++i) {
        // Puts a "|" before every paragraph but the first, except before a table. Cell paragraphs
        // are collected in order, so "A", "B1" and "B2" each count as one.
        if (d.IsParaStart(i) && !text.empty() && d.GetItemStyle(i) != rvsTable) text += "|";
        if (d.GetItemStyle(i) >= 0) text += WideToUtf8(d.GetItemTextW(i));
        if (TRVTableItemInfo* t = d.GetTable(i))
          for (int r = 0; r < t->RowCount(); ++r)
            for (int col = 0; col < t->ColCount(); ++col)
              if (TRVTableCellData* cell = t->Cells(r, col)) collect(*cell);
      }
    };
    collect(doc);
    EXPECT_EQ(text, c.text);
  }
}

TEST(Rtf, LinksPicturesAndPageBreaksOfForeignFilesReachTheModel) {
  TRVDocument doc;
  ASSERT_TRUE(LoadRTFFromString(
      doc,
      "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"http://x.de/\\'e4\"}{\\fldrslt Link}} "
      "{\\*\\shppict{\\pict\\pngblip\\picwgoal300\\pichgoal150 89504e47}}\\par\\page zwei\\par}"));
  const TRVStyle& sheet = *doc.Style();
  // The items are the link, the space, the picture and, after \par\page, "zwei" as item 3.
  ASSERT_GE(doc.ItemCount(), 4);
  EXPECT_TRUE(sheet.TextStyles(doc.GetItemStyle(0)).Jump);
  // The \'e4 in the field instruction reaches the tag through the ANSI code page.
  EXPECT_EQ(AnsiToUtf8(doc.GetItemTag(0)), "http://x.de/ä");
  const TRVPictureData picture = doc.GetPictureInfo(2);
  EXPECT_EQ(picture.ClassName, "TPngImage");
  EXPECT_EQ(picture.Bytes, QByteArray("\x89PNG"));
  // \picwgoal300 and \pichgoal150 are in twips; at 15 twips per pixel they give 20 x 10.
  EXPECT_EQ(picture.Width, 20);
  EXPECT_EQ(picture.Height, 10);
  EXPECT_TRUE(doc.PageBreaksBeforeItems(3));
  EXPECT_EQ(WideToUtf8(doc.GetItemTextW(3)), "zwei");
}

TEST(Rtf, NoRtfLeavesTheDocumentAndDamagedRtfNeverCrashes) {
  TRVDocument doc;
  doc.AddNL("bleibt", 0, 0);
  // Input that does not start with an RTF group, or is empty, loads as false and leaves the
  // existing item in place.
  EXPECT_FALSE(LoadRTFFromString(doc, "Hallo {\\rtf1 x}"));
  EXPECT_FALSE(LoadRTFFromString(doc, ""));
  EXPECT_EQ(doc.GetItemText(0), "bleibt");
  // Every cut of a generated file still reads.
  TRVDocument source;
  RtfDocumentGenerator(5).Fill(source);
  const std::string rtf = SaveRTFToString(source);
  // The step is about a 97th of the file but at least 1: a 9700-byte file is cut at 5, 105, 205
  // and so on. Every prefix must still load as true.
  for (size_t length = 5; length < rtf.size(); length += std::max<size_t>(1, rtf.size() / 97)) {
    TRVDocument cut;
    EXPECT_TRUE(LoadRTFFromString(cut, rtf.substr(0, length)));
  }
  // Extreme numbers, rows and cells out of order, nesting far deeper than the tables present, and
  // a level text cut short; each must load.
  for (const char* nasty :
       {"{\\rtf1\\bin999999999 x}", "{\\rtf1\\u-99999999999?x}",
        "{\\rtf1\\fs-5 a\\fs99999999 b\\li-9999999999 c\\par}",
        "{\\rtf1\\trowd\\cellx1\\row\\row\\cell\\cell\\pard x}",
        "{\\rtf1\\intbl\\itap99 a\\nestcell\\nestrow\\itap3 b\\nestrow\\cell\\itap0 c\\par}",
        "{\\rtf1\\itap2\\intbl a\\nestcell{\\*\\nesttableprops\\trowd\\cellx9\\nestrow}}",
        "{\\rtf1{\\*\\listtable{\\list{\\listlevel\\leveltext\\'ff;}}}\\ls1 a\\par}"}) {
    TRVDocument d;
    EXPECT_TRUE(LoadRTFFromString(d, nasty)) << nasty;
  }
}

TEST(Rtf, TablesNestedInCellsKeepTheirPlace) {
  // As word processors write them: the inner rows' properties follow their cells, and a stand-in
  // paragraph for readers without nesting follows each inner row.
  const char* rtf = "{\\rtf1\\ansi\n\\trowd\\cellx3000\\cellx6000\n"
                    "\\pard\\intbl vor\\par\n"
                    "\\pard\\intbl\\itap2 A\\nestcell B\\nestcell{\\*\\nesttableprops\\trowd"
                    "\\cellx1000\\cellx2000\\nestrow}{\\nonesttables\\par}\n"
                    "\\pard\\intbl\\itap2 C\\nestcell D\\nestcell{\\*\\nesttableprops\\trowd"
                    "\\cellx1000\\cellx2000\\nestrow}{\\nonesttables\\par}\n"
                    "\\pard\\intbl\\itap1 nach\\cell zwei\\cell\\row\n\\pard Ende\\par}";
  TRVDocument doc;
  ASSERT_TRUE(LoadRTFFromString(doc, rtf));
  // Expects the outer table and "Ende". Rows and columns are encoded as rows*10+cols, so 12 means
  // 1 x 2 and 22 means 2 x 2, which holds while both stay under 10.
  ASSERT_EQ(doc.ItemCount(), 2);
  TRVTableItemInfo* outer = doc.GetTable(0);
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(outer->RowCount() * 10 + outer->ColCount(), 12);
  TRVTableCellData* first = outer->Cells(0, 0);
  // The first cell holds "vor", the inner table and "nach"; the \nonesttables paragraphs add no
  // items.
  ASSERT_EQ(first->ItemCount(), 3);
  EXPECT_EQ(first->GetItemText(0), "vor");
  EXPECT_EQ(first->GetItemText(2), "nach");
  TRVTableItemInfo* inner = first->GetTable(1);
  ASSERT_NE(inner, nullptr);
  ASSERT_EQ(inner->RowCount() * 10 + inner->ColCount(), 22);
  EXPECT_EQ(inner->Cells(0, 0)->GetItemText(0) + inner->Cells(0, 1)->GetItemText(0) +
                inner->Cells(1, 0)->GetItemText(0) + inner->Cells(1, 1)->GetItemText(0),
            "ABCD");
  EXPECT_EQ(outer->Cells(0, 1)->GetItemText(0), "zwei");
  EXPECT_EQ(doc.GetItemText(1), "Ende");

  // Written again with the nesting marks, and read back the same.
  const std::string written = SaveRTFToString(doc);
  for (const char* mark : {"\\itap2", "\\nestcell", "\\nesttableprops", "\\nestrow"})
    EXPECT_NE(written.find(mark), std::string::npos) << mark;
  TRVDocument again;
  ASSERT_TRUE(LoadRTFFromString(again, written));
  EXPECT_EQ(Difference(Describe(again), Describe(doc)), "");
}

TEST(Rtf, UnicodeModesOfWritingAndReading) {
  TRVDocument doc;
  doc.AddNLW(u"Grü\u65e5", 0, 0);
  const std::string plain = SaveRTFToString(doc);
  EXPECT_NE(plain.find("Gr\\'fc\\u26085?"), std::string::npos) << plain;
  const std::string both = SaveRTFToString(doc, TRVRTFOptions{rvrtfDuplicateUnicode});
  EXPECT_NE(both.find("Gr\\u252\\'fc\\u26085?"), std::string::npos) << both;
  struct Case {
    const std::string* rtf;
    TRVReaderUnicode mode;
    const char16_t* text;
  } cases[] = {
      {&plain, rvruMixed, u"Grü\u65e5"},      {&both, rvruMixed, u"Grü\u65e5"},
      {&both, rvruOnlyUnicode, u"Grü\u65e5"}, {&both, rvruNoUnicode, u"Grü?"},
      {&plain, rvruNoUnicode, u"Grü?"},
  };
  for (const Case& c : cases) {
    TRVDocument read;
    ASSERT_TRUE(LoadRTFFromString(read, *c.rtf, c.mode));
    EXPECT_EQ(read.GetItemTextW(0), c.text) << *c.rtf << " mode " << c.mode;
  }
}

TEST(Rtf, GifPicturesGoOutAsPng) {
  // A 1 x 1 GIF.
  const unsigned char gif[] = {'G', 'I',  'F',  '8',  '9', 'a', 1, 0,    1, 0, 0x80, 0,
                               0,   0xff, 0xff, 0xff, 0,   0,   0, ',',  0, 0, 0,    0,
                               1,   0,    1,    0,    0,   2,   2, 0x44, 1, 0, ';'};
  TRVDocument doc;
  doc.AddPictureEx(
      "", {"TGIFImage", QByteArray(reinterpret_cast<const char*>(gif), sizeof gif), 0, 0}, 0);
  TRVDocument read;
  // The GIF goes out as PNG, so it reads back with class TPngImage and the same 1 x 1 size.
  ASSERT_TRUE(LoadRTFFromString(read, SaveRTFToString(doc)));
  ASSERT_EQ(read.ItemCount(), 1);
  const TRVPictureData picture = read.GetPictureInfo(0);
  EXPECT_EQ(picture.ClassName, "TPngImage");
  EXPECT_EQ(QImage::fromData(picture.Bytes, "PNG").size(), QSize(1, 1));
}

TEST(Rtf, WideRowsKeepEveryCellAndTablesBeyondTheLimitAreRefusedAloud) {
  std::string rtf = "{\\rtf1\\ansi\\trowd";
  for (int c = 1; c <= 70; ++c)
    rtf += "\\cellx" + std::to_string(c * 100);
  rtf += "\\pard\\intbl ";
  for (int c = 1; c <= 70; ++c)
    rtf += "c" + std::to_string(c) + "\\cell ";
  rtf += "\\row\\pard Ende\\par}";
  TRVDocument doc;
  ASSERT_TRUE(LoadRTFFromString(doc, rtf)) << doc.LastError();
  TRVTableItemInfo* table = doc.GetTable(0);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->ColCount(), 70);
  EXPECT_EQ(table->Cells(0, 69)->GetItemText(0), "c70");

  // More cells than a table may have: the file is refused with the limit's message, the
  // document stays as it was.
  std::string huge = "{\\rtf1\\ansi";
  // Rows with nothing between them form one table, here 10001 rows of one cell each.
  for (int r = 0; r < 10001; ++r)
    huge += "\\trowd\\cellx100\\pard\\intbl x\\cell\\row";
  huge += "}";
  doc.Clear();
  doc.AddNL("bleibt", 0, 0);
  EXPECT_FALSE(LoadRTFFromString(doc, huge));
  EXPECT_EQ(doc.LastError(), rv_limits::TooManyTableCellsMessage());
  EXPECT_EQ(doc.GetItemText(0), "bleibt");
}

TEST(Rtf, NumbersAtTheIntegerLimitAreClamped) {
  // Under the sanitizer an overflow in the arithmetic of these words stops the test.
  TRVDocument doc;
  // Uses the integer maximum and minimum for line spacing and the raise and lower shifts.
  ASSERT_TRUE(LoadRTFFromString(doc, "{\\rtf1\\sl2147483647\\up2147483647 a\\dn2147483647 b\\par"
                                     "\\pard\\sl-2147483648\\dn-2147483648 c\\par}"));
  EXPECT_EQ(doc.GetItemText(0), "a");
  const TFontInfo& raised = doc.Style()->TextStyles(doc.GetItemStyle(0));
  const TFontInfo& lowered = doc.Style()->TextStyles(doc.GetItemStyle(1));
  // The shifts are clamped to 100 and -100, and the line spacing to 1000.
  EXPECT_EQ(raised.VShift, 100);
  EXPECT_EQ(lowered.VShift, -100);
  EXPECT_EQ(doc.Style()->ParaStyles(doc.GetItemPara(0)).LineSpacing, 1000);
}

TEST(Rtf, NoNulsOrBrokenCharactersComeIn) {
  struct Case {
    const char* rtf;
    const char16_t* text;
  } cases[] = {
      {"{\\rtf1 a\\u0?b\\par}", u"ab"},
      {"{\\rtf1 a\\'00b\\par}", u"ab"},
      {"{\\rtf1 a\\u1114112?b\\par}", u"a\uFFFDb"},
      {"{\\rtf1 a\\u128512?b\\par}", u"a\U0001F600b"},
      {"{\\rtf1 a\\u-10179?\\u-8704?b\\par}", u"a\U0001F600b"},
      {"{\\rtf1 a\\u55296?b\\par}", u"a\uFFFDb"},
  };
  for (const Case& c : cases) {
    TRVDocument doc;
    ASSERT_TRUE(LoadRTFFromString(doc, c.rtf)) << c.rtf;
    EXPECT_EQ(doc.GetItemTextW(0), c.text) << c.rtf;
  }
}

TEST(Rtf, NumberedListsTellWhereTheirNumbersStand) {
  TRVDocument doc;
  const int list = doc.Style()->AddListStyle(TRVStyle::MakeList(true));
  for (const char* text : {"eins", "zwei"}) {
    doc.AddNL(text, 0, 0);
    // Each item starts a paragraph and gets a marker of the new list at level 0.
    doc.SetListMarker(doc.ItemCount() - 1, list, 0, -1);
  }
  const std::string rtf = SaveRTFToString(doc);
  // "%0:s." is the level text \'02\'00. whose number stands at its first place.
  EXPECT_NE(rtf.find("{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}"), std::string::npos) << rtf;
  TRVDocument again;
  ASSERT_TRUE(LoadRTFFromString(again, rtf));
  // The round trip must keep the list type, level text, indents and start value.
  EXPECT_EQ(Difference(Describe(again), Describe(doc)), "");
}

TEST(Rtf, PicturesGoOutInTheFormatOfTheirBytes) {
  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(image.save(&buffer, "PNG"));
  TRVDocument doc;
  // PNG bytes carry the class name TJPEGImage. The writer picks the blip by the bytes, not the
  // name, so the reader reports TPngImage.
  doc.AddPictureEx("", {"TJPEGImage", png, 0, 0}, 0);
  const std::string rtf = SaveRTFToString(doc);
  EXPECT_NE(rtf.find("\\pngblip"), std::string::npos);
  EXPECT_EQ(rtf.find("\\jpegblip"), std::string::npos);
  TRVDocument read;
  ASSERT_TRUE(LoadRTFFromString(read, rtf));
  EXPECT_EQ(read.GetPictureInfo(0).ClassName, "TPngImage");
}

} // namespace
