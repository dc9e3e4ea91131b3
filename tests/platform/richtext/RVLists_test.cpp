// Lists and paragraph looks of the document: marker texts numbered through the document, the
// unused list styles, and what the view paints for markers, borders, backgrounds and the
// non-printing characters (read back from the view's pixels).
#include "platform/richtext/RVLists.h"

#include "platform/richtext/RVDocument.h"
#include "platform/richtext/RVParaBorders.h"
#include "platform/richtext/RVView.h"
#include "platform/rtl/CodePages.h"
#include "platform/ui/Forms.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/support/TestPlatformServices.h"

#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>

#include <gtest/gtest.h>

namespace {

// Converts the narrow literals of the tests, so they compare with the WideString texts that the
// list functions return.
WideString W(const char* text) {
  return AnsiToWide(text);
}

// A numbered list whose level i writes "%0:s.%1:s. ..%i:s." in the given kinds.
TRVListInfo Outline(TRVListType top, TRVListType second) {
  // With rvlstUpperRoman and rvlstLowerAlpha, as in the numbering test, the second item under the
  // second top item reads "II.a".
  TRVListInfo list = TRVStyle::MakeList(true);
  list.Levels[0].ListType = top;
  list.Levels[1].ListType = second;
  list.Levels[1].FormatString = "%0:s.%1:s";
  return list;
}

// Keeps only the texts, in the order DocumentListMarkers gives them. A paragraph without a marker
// adds nothing, so nine paragraphs below give eight markers.
std::vector<WideString> Markers(const TRVDocument& doc) {
  std::vector<WideString> out;
  for (const auto& [block, text] : DocumentListMarkers(doc))
    out.push_back(text);
  return out;
}

} // namespace

TEST(RVListsTest, CountersAreWrittenInTheirLevelsKind) {
  struct Case {
    int value;
    TRVListType type;
    const char* text;
  };
  // After "z" come two letters, so 27 is "aa". 1994 is M + CM + XC + IV. 0, 4000 and -3 fall
  // outside the letter and Roman ranges and come back as plain digits.
  const Case cases[] = {{1, rvlstDecimal, "1"},          {27, rvlstLowerAlpha, "aa"},
                        {26, rvlstUpperAlpha, "Z"},      {1994, rvlstUpperRoman, "MCMXCIV"},
                        {4, rvlstLowerRoman, "iv"},      {0, rvlstLowerRoman, "0"},
                        {4000, rvlstUpperRoman, "4000"}, {-3, rvlstUpperAlpha, "-3"}};
  for (const Case& c : cases)
    EXPECT_EQ(ListCounterText(c.value, c.type), W(c.text)) << c.value;
}

TEST(RVListsTest, NumberingRunsThroughTheDocumentRestartsAndNestsLevels) {
  TRVDocument doc;
  const int outline = doc.Style()->AddListStyle(Outline(rvlstUpperRoman, rvlstLowerAlpha));
  const int other = doc.Style()->AddListStyle(TRVStyle::MakeList(true));
  const auto add = [&](const char* text, int list, int level, int start = -1) {
    doc.AddNL(text, 0, 0);
    if (list >= 0) doc.SetListMarker(doc.ItemCount() - 1, list, level, start);
  };
  add("eins", outline, 0);
  add("eins-a", outline, 1);
  add("eins-b", outline, 1);
  add("dazwischen", -1, 0);
  add("andere", other, 0);
  add("zwei", outline, 0);   // goes on past the other paragraphs
  add("zwei-a", outline, 1); // a new upper item starts its sub-level again
  add("neu", outline, 0, 7); // a start value restarts the level
  add("weiter", outline, 0);
  // "andere" counts in its own list and gets "1." while the outline goes on to "II." after it. The
  // start value 7 makes "neu" "VII.", and "weiter" follows with "VIII.".
  const std::vector<WideString> expected = {W("I."),  W("I.a"),  W("I.b"),  W("1."),
                                            W("II."), W("II.a"), W("VII."), W("VIII.")};
  EXPECT_EQ(Markers(doc), expected);
  // Block 3 is "dazwischen", the one paragraph given no list.
  EXPECT_TRUE(ListMarkerOf(doc, doc.TextDocument()->findBlockByNumber(3)).empty());
}

TEST(RVListsTest, UnusedListStylesAreThoseNoParagraphUses) {
  TRVDocument doc;
  for (int i = 0; i < 3; ++i)
    doc.Style()->AddListStyle(TRVStyle::MakeList(i != 1));
  doc.AddNL("a", 0, 0);
  // Only style 1 is used now. Removing the marker below leaves all three unused again.
  doc.SetListMarker(0, 1, 0);
  EXPECT_EQ(UnusedListStyles(doc), (std::vector<int>{0, 2}));
  EXPECT_TRUE(IsListStyleUsed(doc, 1));
  EXPECT_FALSE(IsListStyleUsed(doc, 2));
  doc.RemoveListMarker(0);
  EXPECT_EQ(UnusedListStyles(doc), (std::vector<int>{0, 1, 2}));
}

TEST(RVListsTest, ABorderIsAsWideAsItsLinesAndGaps) {
  TRVBorder border;
  border.Width = 2;
  border.InternalWidth = 3;
  const std::pair<TRVBorderStyle, int> cases[] = {{rvbNone, 0},        {rvbSingle, 2},
                                                  {rvbDouble, 7},      {rvbTriple, 12},
                                                  {rvbThickInside, 9}, {rvbThickOutside, 9}};
  for (const auto& [style, width] : cases) {
    border.Style = style;
    EXPECT_EQ(RVBorderTotalWidth(border), width) << style;
  }
}

namespace {

class ParaLookTest : public ::testing::Test {
protected:
  void SetUp() override {
    form.SetBounds(100, 100, 420, 320);
    view = new TRVView(&form);
    view->SetParent(&form);
    view->SetBounds(0, 0, 400, 300);
    view->SetStyle(&sheet);
    // Without antialiasing, glyphs are painted in their exact colour, so Count can find the
    // marker's red and the gray of the non-printing characters.
    SetTextAntialiasing(false);
    form.Show();
  }
  void TearDown() override {
    form.Hide();
    // Antialiasing is turned back on so later tests in the same process paint as usual.
    SetTextAntialiasing(true);
  }
  std::unique_ptr<TBitmap> Shot() {
    auto shot = std::make_unique<TBitmap>();
    GrabWindow(view, *shot);
    return shot;
  }
  // Counts the pixels of r, right and bottom edges excluded, whose RGB equals colour.
  int Count(TBitmap& shot, const TRect& r, TColor colour) {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x)
        if (shot.PixelRGB(x, y) == ui_input::Rgb(colour)) ++n;
    return n;
  }
  // Declared first, so the services are installed before the style sheet and the form are made.
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TRVStyle sheet{nullptr}; // outlives the view on the form
  TForm form{nullptr};
  TRVView* view = nullptr;
};

} // namespace

TEST_F(ParaLookTest, BackgroundAndBorderStandAtTheirOffsetsAroundTheText) {
  TParaInfo look;
  look.LeftIndent = 30;
  look.SpaceBefore = 20;
  look.Background.Color = clYellow;
  look.Background.BorderOffsets = {10, 10, 10, 10};
  look.Border.Style = rvbSingle;
  look.Border.Width = 2;
  look.Border.Color = clRed;
  look.Border.BorderOffsets = {14, 14, 14, 14};
  view->AddNL("Umrandet", 0, sheet.AddParaStyle(look));
  view->Format();
  const QRectF text = ParagraphTextRect(view->TextDocument()->firstBlock());
  ASSERT_TRUE(text.isValid());
  // ParagraphTextRect is in document coordinates; adding the view's margins gives the pixel where
  // the text starts in the shot.
  const TPoint origin{static_cast<int>(text.left()) + view->LeftMargin(),
                      static_cast<int>(text.top()) + view->TopMargin()};
  auto shot = Shot();
  // Yellow 10 pixels left of the text, not 12; the red border 14 to 16 pixels out.
  EXPECT_EQ(shot->PixelRGB(origin.X - 9, origin.Y + 2), ui_input::Rgb(clYellow));
  EXPECT_NE(shot->PixelRGB(origin.X - 12, origin.Y + 2), ui_input::Rgb(clYellow));
  // Border offset 14 and width 2 put red from 14 to 16 pixels left of the text, so 15 pixels out
  // is red and 17 is not.
  EXPECT_EQ(shot->PixelRGB(origin.X - 15, origin.Y + 2), ui_input::Rgb(clRed));
  EXPECT_NE(shot->PixelRGB(origin.X - 17, origin.Y + 2), ui_input::Rgb(clRed));
  // No background or border without them.
  TParaInfo plain;
  // Gives the paragraph a default TParaInfo, which has neither a background colour nor a border
  // style.
  view->RVData().ApplyParaStyle(sheet.AddParaStyle(plain));
  view->Format();
  shot = Shot();
  EXPECT_EQ(Count(*shot, Rect(0, 0, 400, 100), clYellow), 0);
  EXPECT_EQ(Count(*shot, Rect(0, 0, 400, 100), clRed), 0);
}

TEST_F(ParaLookTest, MarkersAndNonPrintingCharactersAreDrawnBesideTheText) {
  TRVListInfo list = TRVStyle::MakeList(true);
  list.Levels[0].Font.Color = clRed;
  list.Levels[0].LeftIndent = 40;
  list.Levels[0].FirstIndent = 0;
  list.Levels[0].MarkerIndent = 4;
  const int listNo = sheet.AddListStyle(list);
  view->AddNL("Punkt eins", 0, 0);
  view->SetListMarker(0, listNo, 0);
  view->AddNL("Zweiter Absatz", 0, 0);
  view->Format();
  const TRect first = view->PositionRect(view->TextDocument()->firstBlock().position());
  // With LeftIndent 40 and FirstIndent 0, the first line starts 40 pixels in. The marker must fit
  // in the strip from the margin to first.Left that the count below checks.
  EXPECT_EQ(first.Left, view->LeftMargin() + 40) << "the text stands at the level's indent";
  auto shot = Shot();
  EXPECT_GT(Count(*shot, Rect(view->LeftMargin(), first.Top, first.Left, first.Bottom), clRed), 0)
      << "the marker in its level's colour";
  const TRect second = view->PositionRect(view->TextDocument()->lastBlock().position());
  // The second paragraph has no marker, so its row has no gray until rvoShowSpecialCharacters is
  // on. Invalidate() makes the view paint again with that option before the next shot.
  const int gray = Count(*shot, Rect(0, second.Top, 400, second.Bottom), clGray);
  EXPECT_EQ(gray, 0);
  view->Options.Include(rvoShowSpecialCharacters);
  view->Invalidate();
  shot = Shot();
  EXPECT_GT(Count(*shot, Rect(0, second.Top, 400, second.Bottom), clGray), 0);
}
