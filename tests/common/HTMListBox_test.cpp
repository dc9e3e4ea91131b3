// The HTML list box through real mouse input: item heights from the rendered markup (wrapping
// at the list's width), link clicks with the item and the target, double clicks, the selection
// colours and scrolling.
#include "common/HTMListBox.h"

#include "platform/ui/Forms.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/support/TestPlatformServices.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

namespace {

class HTMListBoxTest : public ::testing::Test {
protected:
  // The list is 200 by 180 inside a 300 by 300 form; link clicks are recorded as "index:target"
  // and double clicks are counted, so the tests compare what the handlers saw.
  void SetUp() override {
    form.SetBounds(100, 100, 300, 300);
    list = new THTMListBox(&form);
    list->SetParent(&form);
    list->SetBounds(10, 10, 200, 180);
    list->OnAnchorClick =
        THTMLAnchorClickEvent(this, [this](TObject*, int index, const AnsiString& target) {
          anchors.push_back(std::to_string(index) + ":" + target);
        });
    list->OnDblClick = TNotifyEvent(this, [this](TObject*) { ++doubleClicks; });
    form.Show();
  }
  void TearDown() override { form.Hide(); }
  int Height(int index) { return list->ItemRect(index).Height(); }
  // The grabbed picture includes the list's frame, so a client-area rectangle is shifted by the
  // non-client insets before pixels are compared.
  int Pixels(TColor colour, const TRect& area) {
    TBitmap picture;
    GrabWindow(list, picture);
    const TRect insets = list->NonClientInsets();
    int n = 0;
    for (int y = area.Top; y < area.Bottom; ++y)
      for (int x = area.Left; x < area.Right; ++x)
        if (picture.Canvas()->Pixels(x + insets.Left, y + insets.Top) == colour) ++n;
    return n;
  }

  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TForm form{nullptr};
  THTMListBox* list = nullptr;
  std::vector<std::string> anchors;
  int doubleClicks = 0;
};

TEST_F(HTMListBoxTest, ItemsAreAsHighAsTheirRenderedText) {
  list->Items()->Add("eins");
  list->Items()->Add("<B>zwei</B><br>Zeilen");
  list->Items()->Add("ein langer Text, der in dieser schmalen Liste umbrechen muss, weil er "
                     "breiter ist als sie");
  // A plain one-line item gives the height of one text line.
  const int line = Height(0);
  EXPECT_GT(line, 8);
  EXPECT_EQ(Height(1), 2 * line - 2); // two text lines plus the item's room once
  const int wrapped = Height(2);
  EXPECT_GT(wrapped, 2 * line - 2);
  // A wider list wraps the long item less.
  list->SetBounds(10, 10, 600, 180);
  EXPECT_LT(Height(2), wrapped);
  // Items follow each other without a gap.
  EXPECT_EQ(list->ItemRect(1).Top, list->ItemRect(0).Bottom);
}

TEST_F(HTMListBoxTest, ALineThatFitsBesideTheScrollBarStaysOneLineHigh) {
  // Thirty items overflow 180 pixels, so a vertical scroll bar takes width from the client area.
  for (int i = 0; i < 30; ++i)
    list->Items()->Add("kurz");
  Application()->ProcessMessages();
  ASSERT_LT(list->ClientWidth(), 200 - 10) << "the scroll bar shows";
  // Words up to just inside the room the list draws an item's text in.
  TBitmap scratch;
  scratch.Canvas()->Font()->Assign(list->Font());
  // The room is the client width less 6; " Wort" and then " i" are added while the text still
  // fits, so it ends just inside the room.
  const int room = list->ClientWidth() - 6;
  AnsiString text = "Wort";
  for (const char* word : {" Wort", " i"})
    while (scratch.Canvas()->TextWidth(text + word) <= room)
      text += word;
  list->Items()->Add(text);
  Application()->ProcessMessages();
  // The item stays as high as a one-line item, so wrapping uses the width beside the scroll bar.
  EXPECT_EQ(Height(30), Height(0)) << text;
}

TEST_F(HTMListBoxTest, ALinkClickReportsTheItemAndTheTarget) {
  list->Items()->Add("<B>Kopf</B>");
  // The empty anchor inside the first link must not cause a second report.
  list->Items()->Add("<A href=\"1\">Preis<A href=\"1\"></A> und Text dahinter");
  list->Items()->Add("<A href=\"zwei\">Menge</A>");
  const TRect item1 = list->ItemRect(1);
  const TRect item2 = list->ItemRect(2);
  // Points lie at the vertical middle of an item; x = 8 is on the link text and x = 150 on plain
  // text.
  struct Case {
    int X, Y;
    int Selected;
    const char* Anchor; // nullptr: no link
  } cases[] = {
      {8, item1.Top + item1.Height() / 2, 1, "1:1"},
      {150, item1.Top + item1.Height() / 2, 1, nullptr}, // the plain text after the link
      {8, item2.Top + item2.Height() / 2, 2, "2:zwei"},
      {8, list->ItemRect(0).Top + 3, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.X) + "," + std::to_string(c.Y));
    anchors.clear();
    ui_input::Click(list, c.X, c.Y);
    EXPECT_EQ(list->ItemIndex(), c.Selected);
    if (c.Anchor != nullptr)
      EXPECT_EQ(anchors, std::vector<std::string>{c.Anchor});
    else
      EXPECT_TRUE(anchors.empty());
  }
  // The cursor shows a hand over a link only.
  ui_input::MouseMove(list, 8, item2.Top + item2.Height() / 2);
  EXPECT_EQ(list->Cursor(), crHandPoint);
  ui_input::MouseMove(list, 150, item2.Top + item2.Height() / 2);
  EXPECT_EQ(list->Cursor(), crDefault);
  // A double click fires OnDblClick once and selects the item under it.
  ui_input::DoubleClick(list, 8, item1.Top + item1.Height() / 2);
  EXPECT_EQ(doubleClicks, 1);
  EXPECT_EQ(list->ItemIndex(), 1);
}

TEST_F(HTMListBoxTest, SelectionColoursAndLinkColour) {
  list->Items()->Add("<A href=\"1\">Verweis</A>");
  list->Items()->Add("Text");
  const TRect first = list->ItemRect(0);
  // An unselected link is drawn in clBlue, and no pixel has the highlight colour.
  EXPECT_GT(Pixels(clBlue, first), 0);
  EXPECT_EQ(Pixels(ColorToRGB(clHighlight), first), 0);
  list->SetItemIndex(0);
  // Once selected, more than half of the item's pixels carry the highlight colour.
  EXPECT_GT(Pixels(ColorToRGB(clHighlight), first), first.Width() * first.Height() / 2);
  EXPECT_EQ(Pixels(clBlue, first), 0); // the link takes the selection's text colour
  // The other item stays unselected.
  EXPECT_EQ(Pixels(ColorToRGB(clHighlight), list->ItemRect(1)), 0);
}

TEST_F(HTMListBoxTest, ScrollsWithTheWheel) {
  for (int i = 0; i < 40; ++i)
    list->Items()->Add("Eintrag <B>" + std::to_string(i) + "</B>");
  EXPECT_EQ(list->TopIndex(), 0);
  QWidget* w = list->Widget();
  // A wheel delta of -120, one notch downward, moves the top item by three.
  QWheelEvent down(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(w, &down);
  EXPECT_EQ(list->TopIndex(), 3);
  // A click after scrolling selects the item shown there.
  ui_input::Click(list, 20, 3);
  EXPECT_EQ(list->ItemIndex(), 3);
}

} // namespace
