// Removing unused styles: what stays, how the items follow their renumbered styles, and that
// the document still saves and reads back as it looked.
#include "platform/richtext/RVDocument.h"
#include "platform/richtext/RVStyle.h"
#include "platform/richtext/RVTable.h"
#include "platform/rtl/CodePages.h"

#include <gtest/gtest.h>

namespace {

TFontInfo Font(TFontStyle style, int size = 10) {
  TFontInfo f;
  f.Style.Include(style);
  f.Size = size;
  f.StyleName = "Stil";
  return f;
}

TParaInfo Para(TRVAlignment align) {
  TParaInfo p;
  p.Alignment = align;
  return p;
}

// Per item: the font's bold/italic/underline/strike-out letters and size, and the paragraph's
// alignment; the look that renumbering must keep.
std::string Look(const TCustomRVData& d, const TRVStyle& sheet) {
  std::string out;
  for (int i = 0; i < d.ItemCount(); ++i) {
    const int kind = d.GetItemStyle(i);
    if (kind == rvsTable) {
      out += "[table]";
      continue;
    }
    if (kind < 0) continue;
    const TFontInfo& f = sheet.TextStyles(kind);
    out += WideToUtf8(d.GetItemTextW(i)) + ":" + (f.Style.Contains(fsBold) ? "b" : "") +
           (f.Style.Contains(fsItalic) ? "i" : "") + (f.Style.Contains(fsUnderline) ? "u" : "") +
           (f.Style.Contains(fsStrikeOut) ? "s" : "") + std::to_string(f.Size) + "/a" +
           std::to_string(static_cast<int>(sheet.ParaStyles(d.GetItemPara(i)).Alignment)) + " ";
  }
  return out;
}

} // namespace

TEST(RVStyleCleanup, UnusedStylesGoAndTheItemsKeepTheirLook) {
  TRVStyle sheet;
  const int bold = sheet.AddTextStyle(Font(fsBold));           // 1: unused
  const int italic = sheet.AddTextStyle(Font(fsItalic, 14));   // 2: only the next of 3
  const int under = sheet.AddTextStyle(Font(fsUnderline, 12)); // 3: used
  const int strike = sheet.AddTextStyle(Font(fsStrikeOut));    // 4: used in a cell only
  sheet.TextStyles(under).NextStyleNo = italic;
  sheet.TextStyles(bold).NextStyleNo = strike;
  const int centre = sheet.AddParaStyle(Para(rvaCenter)); // 1: unused
  const int right = sheet.AddParaStyle(Para(rvaRight));   // 2: used
  sheet.AddListStyle(TRVStyle::MakeList(false));          // 0: unused
  const int numbered = sheet.AddListStyle(TRVStyle::MakeList(true));
  (void)bold;
  (void)centre;

  TRVDocument doc(&sheet);
  doc.AddNL("Anfang", under, right);
  doc.AddNL("Punkt", 0, 0);
  doc.SetListMarker(doc.ItemCount() - 1, numbered, 0);
  TRVTableItemInfo* table = doc.AddTable(1, 1, 0);
  table->Cells(0, 0)->Clear();
  table->Cells(0, 0)->AddNL("Zelle", strike, right);
  doc.AddNL("Ende", 0, 0);
  doc.SetModified(false);
  const std::string before = Look(doc, sheet);
  const std::string cellBefore = Look(*table->Cells(0, 0), sheet);

  doc.DeleteUnusedStyles(true, true, true);

  // Kept: 0, italic (next of underline), underline, strike-out; paragraphs 0 and right; the
  // numbered list.
  ASSERT_EQ(sheet.TextStyleCount(), 4);
  ASSERT_EQ(sheet.ParaStyleCount(), 2);
  ASSERT_EQ(sheet.ListStyleCount(), 1);
  EXPECT_EQ(sheet.TextStyles(2).NextStyleNo, 1); // underline now names italic by its new number
  EXPECT_TRUE(sheet.ListStyles(0).IsEqual(TRVStyle::MakeList(true)));
  EXPECT_EQ(Look(doc, sheet), before);
  table = doc.GetTable(3);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(Look(*table->Cells(0, 0), sheet), cellBefore);
  int listNo = -1, level = -1, start = 0;
  doc.GetListMarkerInfo(1, listNo, level, start);
  EXPECT_EQ(listNo, 0);
  EXPECT_FALSE(doc.CanUndo());
  EXPECT_FALSE(doc.Modified());

  // What was kept reads back into a fresh sheet as it looks now.
  const QByteArray bytes = doc.SaveRVFToBytes();
  TRVStyle other;
  TRVDocument again(&other);
  ASSERT_TRUE(again.LoadRVFFromBytes(bytes));
  EXPECT_EQ(Look(again, other), before);
}

TEST(RVStyleCleanup, OnlyTheAskedKindsGoAndAFullSheetStaysAsItIs) {
  TRVStyle sheet;
  sheet.AddTextStyle(Font(fsBold));
  sheet.AddParaStyle(Para(rvaCenter));
  TRVDocument doc(&sheet);
  doc.AddNL("Text", 1, 1);
  doc.InsertText("x"); // an undo step that a no-op cleanup leaves alone
  ASSERT_TRUE(doc.CanUndo());
  doc.DeleteUnusedStyles(true, true, true);
  EXPECT_EQ(sheet.TextStyleCount(), 2);
  EXPECT_EQ(sheet.ParaStyleCount(), 2);
  EXPECT_TRUE(doc.CanUndo());

  sheet.AddTextStyle(Font(fsItalic));
  sheet.AddParaStyle(Para(rvaRight));
  doc.DeleteUnusedStyles(false, true, false);
  EXPECT_EQ(sheet.TextStyleCount(), 3);
  EXPECT_EQ(sheet.ParaStyleCount(), 2);
  EXPECT_EQ(doc.GetItemStyle(0), 1);
}
