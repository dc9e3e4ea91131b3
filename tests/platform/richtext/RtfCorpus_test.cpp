// RTF written by a word processor (fixtures/corpus, see its README): the reader keeps the text,
// the tables with their merged and nested cells, the lists and the picture.
#include "platform/richtext/RVRtf.h"

#include "platform/richtext/RVTable.h"
#include "platform/rtl/CodePages.h"

#include <QImage>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

std::string ReadFixture(const char* name) {
  std::ifstream in(std::string(RP_TEST_DIR "/fixtures/corpus/") + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The text of a container with tables inline ("[" cell "|" cell "]"), paragraphs joined by "/".
std::string Text(const TCustomRVData& d) {
  std::string s;
  for (int i = 0; i < d.ItemCount(); ++i) {
    if (d.IsParaStart(i) && !s.empty() && s.back() != '[' && s.back() != '|') s += "/";
    const int kind = d.GetItemStyle(i);
    if (kind >= 0) s += WideToUtf8(d.GetItemTextW(i));
    if (kind == rvsPicture || kind == rvsHotPicture) s += "<pic>";
    if (kind == rvsTable) {
      TRVTableItemInfo* t = d.GetTable(i);
      s += "[";
      for (int r = 0; r < t->RowCount(); ++r)
        for (int c = 0; c < t->ColCount(); ++c)
          if (TRVTableCellData* cell = t->Cells(r, c)) s += Text(*cell) + "|";
      s += "]";
    }
  }
  return s;
}

TEST(RtfCorpus, ALetterKeepsItsTextTableListsAndPicture) {
  TRVDocument doc;
  ASSERT_TRUE(LoadRTFFromString(doc, ReadFixture("brief.rtf")));
  const std::string text = Text(doc);
  for (const char* part :
       {"Müller & Söhne GmbH", "Hauptstraße 5, 80331 München", "Sehr geehrte Frau Weiß,",
        "folgende Rasterpreise an",
        "[Breite|Höhe|Preis (€)|1000|500|149,90|Aufpreis Übergröße|25,00|]",
        "Lieferung frei Haus/Montage inklusive/auch samstags/Auftrag bestätigen/Maße prüfen",
        "example.org/preise", "Mit freundlichen Grüßen"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  // The picture keeps its pixels; the merged cell spans two columns; the lists are lists with
  // the nested item one level deeper.
  int pictures = 0, markers = 0, deepest = 0;
  for (int i = 0; i < doc.ItemCount(); ++i) {
    const int kind = doc.GetItemStyle(i);
    if (kind == rvsPicture) {
      ++pictures;
      EXPECT_EQ(QImage::fromData(doc.GetPictureInfo(i).Bytes).size(), QSize(24, 16));
    }
    if (kind == rvsListMarker) {
      int list, level, start;
      doc.GetListMarkerInfo(i, list, level, start);
      ++markers;
      deepest = std::max(deepest, level);
    }
    if (kind == rvsTable) {
      EXPECT_EQ(doc.GetTable(i)->Cells(2, 0)->ColSpan(), 2);
    }
  }
  EXPECT_EQ(pictures, 1);
  EXPECT_EQ(markers, 6);
  EXPECT_EQ(deepest, 1);
  // The link is a link.
  bool link = false;
  for (int i = 0; i < doc.ItemCount(); ++i)
    if (doc.GetItemStyle(i) >= 0 && doc.Style()->TextStyles(doc.GetItemStyle(i)).Jump)
      link = link || doc.GetItemTag(i) == "https://example.org/preise";
  EXPECT_TRUE(link);
}

TEST(RtfCorpus, NestedAndMergedCellsAndForeignScriptsSurvive) {
  TRVDocument doc;
  ASSERT_TRUE(LoadRTFFromString(doc, ReadFixture("tabelle.rtf")));
  const std::string text = Text(doc);
  for (const char* part :
       {"Preisliste Rollläden",
        // The writer put the inner table after the first cell's text, in that cell (and so
        // shows it itself when it reads the file back).
        "[Modell Æsir/[klein|89 €|groß|129 €|]/|||Zubehör|Gurtwickler|", "Kurbel – 12,50 €",
        "Ελληνικά, русский, 日本語 und “Anführungszeichen”."})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  TRVTableItemInfo* table = nullptr;
  for (int i = 0; i < doc.ItemCount() && table == nullptr; ++i)
    table = doc.GetTable(i);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->Cells(1, 0)->RowSpan(), 2);
  // What was read writes and reads again with the same text.
  TRVDocument again;
  ASSERT_TRUE(LoadRTFFromString(again, SaveRTFToString(doc)));
  EXPECT_EQ(Text(again), text);
}

} // namespace
