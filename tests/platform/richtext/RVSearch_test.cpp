// The document search: direction, letter case, whole words, limits, paragraphs and table cells.
#include "platform/richtext/RVSearch.h"

#include "platform/richtext/RVDocument.h"
#include "platform/richtext/RVTable.h"
#include "platform/rtl/CodePages.h"

#include <gtest/gtest.h>

#include <QTextDocument>

namespace {

// Three paragraphs in which the same words appear in different cases, inside longer words, and
// with umlauts. The text passes through Utf8ToAnsi before it is added.
class RVSearchTest : public ::testing::Test {
protected:
  void SetUp() override {
    doc.AddNL(Utf8ToAnsi("Herr Müller bestellt Rollos; HERR Maier nicht."), 0, 0);
    doc.AddNL(Utf8ToAnsi("Fensterrollo und Herrenrad"), 0, 0);
    doc.AddNL(Utf8ToAnsi("GRÜN grün"), 0, 0);
  }
  // The matched text, or "-" for none.
  std::string Find(const char* text, int from, TRVSearchOptions options, int limit = -1) {
    // Returns "start:matched text", or "-" when nothing is found, so each case compares as a
    // single string.
    const TRVSearchMatch m = FindTextInDocument(*doc.TextDocument(), QString::fromUtf8(text), from,
                                                options, QString(), limit);
    if (!m.Found()) return "-";
    // The cursor selects from Start to End so the text actually matched can be read back.
    QTextCursor c(doc.TextDocument());
    c.setPosition(m.Start);
    c.setPosition(m.End, QTextCursor::KeepAnchor);
    return std::to_string(m.Start) + ":" + c.selectedText().toStdString();
  }
  TRVStyle style{nullptr};
  TRVDocument doc{&style};
};

TEST_F(RVSearchTest, DirectionCaseWholeWordAndLimits) {
  const TRVSearchOptions down{rvsoDown};
  // "Herr " is 5 characters, "Müller " 7, "bestellt " 9 and "Rollos; " 8, so HERR begins at 29 and
  // Rollos at 21.
  const int second = static_cast<int>(QString::fromUtf8("Herr Müller bestellt Rollos; ").size());
  // The first paragraph is 46 characters long, so with its separator the second begins at 47. Its
  // "Herr" in "Herrenrad" starts after "Fensterrollo und ", 17 characters in.
  const int para2 = doc.TextDocument()->findBlockByNumber(1).position();
  // characterCount counts the final paragraph separator, so end is the position just after the
  // last character.
  const int end = doc.TextDocument()->characterCount() - 1;
  struct Case {
    const char* Text;
    int From;
    TRVSearchOptions Options;
    int Limit;
    std::string Expected;
  };
  const Case cases[] = {
      {"herr", 0, down, -1, "0:Herr"},
      {"herr", 1, down, -1, std::to_string(second) + ":HERR"},
      {"Herr", 1, TRVSearchOptions{rvsoDown, rvsoMatchCase}, -1,
       std::to_string(para2 + 17) + ":Herr"},
      {"herr", second + 1, TRVSearchOptions{rvsoDown, rvsoWholeWord}, -1, "-"},
      {"rollo", 0, TRVSearchOptions{rvsoDown, rvsoWholeWord}, -1, "-"},
      {"rollos", 0, TRVSearchOptions{rvsoDown, rvsoWholeWord}, -1, "21:Rollos"},
      // Upwards: the last match that ends at or before the start.
      {"herr", end, {}, -1, std::to_string(para2 + 17) + ":Herr"},
      {"herr", second + 4, {}, -1, std::to_string(second) + ":HERR"},
      {"herr", second + 3, {}, -1, "0:Herr"},
      {"herr", 3, {}, -1, "-"},
      // Limits: downwards the match must end by the limit, upwards start at it or later.
      {"herr", 1, down, second + 4, std::to_string(second) + ":HERR"},
      {"herr", 1, down, second + 3, "-"},
      {"herr", end, {}, para2 + 17, std::to_string(para2 + 17) + ":Herr"},
      {"herr", end, {}, para2 + 18, "-"},
      // Umlauts fold without regard to case; an empty text is never found.
      {"grün", 0, TRVSearchOptions{rvsoDown, rvsoMatchCase}, -1, "-"},
      {"grün", 0, down, -1, "-"},
      {"", 0, down, -1, "-"},
      {"", end, {}, -1, "-"},
      // No match across a paragraph end.
      {"nicht.Fenster", 0, down, -1, "-"},
  };
  // The umlaut cases need the whole third paragraph: GRÜN matches grün without case.
  const int para3 = doc.TextDocument()->findBlockByNumber(2).position();
  for (const Case& c : cases) {
    std::string expected = c.Expected;
    // For "grün" the listed expectation is replaced: with case the match is "grün" at para3 + 5,
    // just after "GRÜN ", and without case it is "GRÜN" at para3.
    if (std::string(c.Text) == "grün")
      expected = c.Options.Contains(rvsoMatchCase) ? std::to_string(para3 + 5) + ":grün"
                                                   : std::to_string(para3) + ":GRÜN";
    EXPECT_EQ(Find(c.Text, c.From, c.Options, c.Limit), expected)
        << c.Text << " from " << c.From << " limit " << c.Limit;
  }
}

TEST_F(RVSearchTest, TableCellsAreSearchedInDocumentOrder) {
  TRVTableItemInfo* table = doc.AddTable(1, 2, 0);
  table->Cells(0, 0)->AddNL("Preis links", 0, 0);
  table->Cells(0, 1)->AddNL("Preis rechts", 0, 0);
  doc.AddNL("Preis danach", 0, 0);
  std::vector<std::string> found;
  const QString text = QStringLiteral("preis");
  int from = 0;
  // Each search starts at the previous match's End, so every match is counted once and the loop
  // stops at the first miss.
  for (;;) {
    const TRVSearchMatch m =
        FindTextInDocument(*doc.TextDocument(), text, from, TRVSearchOptions{rvsoDown});
    if (!m.Found()) break;
    QTextCursor c(doc.TextDocument());
    // The rest of the paragraph after the match shows which cell or paragraph it came from.
    c.setPosition(m.End);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    found.push_back(c.selectedText().toStdString());
    from = m.End;
  }
  EXPECT_EQ(found, (std::vector<std::string>{" links", " rechts", " danach"}));
}

TEST_F(RVSearchTest, TheEditorsDelimitersEndWordsToo) {
  doc.Clear();
  doc.AddNL("axPreisxb Preis_neu", 0, 0);
  const TRVSearchOptions options{rvsoDown, rvsoWholeWord};
  QTextDocument& text = *doc.TextDocument();
  // The fifth argument adds "x" as a word delimiter, so "Preis" between the two x's at position 2
  // counts as a whole word.
  EXPECT_EQ(FindTextInDocument(text, "Preis", 0, options, "x").Start, 2);
  // "_" is no letter or digit: it ends a word as well.
  EXPECT_EQ(FindTextInDocument(text, "Preis", 0, options).Start, 10);
}

// SameSearchText folds ü and Ü together only when case is ignored. It does not treat "ue" as ü or
// a prefix as the whole word, and two empty strings count as the same.
TEST(RVSameSearchText, ComparesAsTheSearchFinds) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    bool matchCase, same;
  } cases[] = {
      {u"Müller", u"mÜLLER", false, true}, {u"Müller", u"mÜLLER", true, false},
      {u"Müller", u"Müller", true, true},  {u"Müller", u"Mueller", false, false},
      {u"Rollo", u"Rollos", false, false}, {u"", u"", false, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SameSearchText(c.a, c.b, c.matchCase), c.same)
        << QString::fromStdU16String(c.a).toStdString() << " " << c.matchCase;
}

} // namespace
