// The viewer as a user meets it: painting with margins and background, scrolling with the bars
// and the wheel, selecting with the mouse, links that answer hover and click.
#include "platform/richtext/RVView.h"
#include "platform/ui/Forms.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/support/PictureBytes.h"
#include "tests/support/TestPlatformServices.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtGui/QTextTable>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace {

class ViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    form.SetBounds(100, 100, 420, 320);
    view = new TRVView(&form);
    view->SetParent(&form);
    view->SetBounds(0, 0, 400, 300);
    form.Show();
  }
  void TearDown() override { form.Hide(); }

  void AddParagraphs(int count) {
    QTextCursor c(view->TextDocument());
    c.movePosition(QTextCursor::End);
    for (int i = 0; i < count; ++i) {
      if (i > 0 || !view->TextDocument()->isEmpty()) c.insertBlock();
      c.insertText(QStringLiteral("Zeile %1 mit etwas Text").arg(i));
    }
    view->Format();
  }
  void AddLink(const QString& text) {
    QTextCursor c(view->TextDocument());
    c.movePosition(QTextCursor::End);
    QTextCharFormat plain, link;
    link.setAnchor(true);
    link.setAnchorHref(text);
    c.insertText(QStringLiteral(" "), plain);
    c.insertText(text, link);
    c.insertText(QStringLiteral(" "), plain);
    view->Format();
  }
  void Wheel(int delta) {
    QWidget* w = view->Widget();
    QWheelEvent e(QPointF(20, 20), w->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, delta),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &e);
  }
  TPoint MiddleOf(int from, int to) {
    const TRect a = view->PositionRect(from), b = view->PositionRect(to);
    return Point((a.Left + b.Left) / 2, (a.Top + a.Bottom) / 2);
  }
  std::unique_ptr<TBitmap> Shot() {
    auto shot = std::make_unique<TBitmap>();
    GrabWindow(view, *shot);
    return shot;
  }

  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TForm form{nullptr};
  TRVView* view = nullptr;
};

bool Dark(std::uint32_t rgb) {
  return ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF) < 300;
}

bool AnyDark(TBitmap& shot, const TRect& r) {
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x)
      if (Dark(shot.PixelRGB(x, y))) return true;
  return false;
}

} // namespace

// The top of 5 is what the test expects the view's default top margin to give. Corner pixel (2,2)
// lies in the margins, so it shows the paper. The view has only 20 px of margin on the left, which
// explains the 20-wide strip checked for dark pixels.
TEST_F(ViewTest, PaintsTextInsideTheMarginsOverTheBackground) {
  AddParagraphs(3);
  view->Style()->SetColor(clYellow); // the paper is the style sheet's colour
  view->SetLeftMargin(20);
  // The shot is taken after the colour and margin changes, so it shows both.
  auto shot = Shot();
  const TRect line = view->PositionRect(0);
  EXPECT_EQ(line.Left, 20);
  EXPECT_EQ(line.Top, 5);
  EXPECT_EQ(shot->PixelRGB(2, 2), ui_input::Rgb(clYellow));
  EXPECT_FALSE(AnyDark(*shot, Rect(0, 0, 20, 100)));          // the margin stays empty
  EXPECT_TRUE(AnyDark(*shot, Rect(20, 5, 200, line.Bottom))); // the first line shows

  TBitmap tile;
  tile.SetSize(8, 8);
  tile.Canvas()->Brush()->SetColor(clLime);
  tile.Canvas()->FillRect(Rect(0, 0, 8, 8));
  // Handing the view a bitmap switches its background style to tiled. The 8x8 lime tile then fills
  // the paper, so even the far corner (390,290) of the 400x300 view is lime.
  view->SetBackgroundBitmap(&tile);
  EXPECT_EQ(view->BackgroundStyle(), bsTiled);
  shot = Shot();
  EXPECT_EQ(shot->PixelRGB(390, 290), ui_input::Rgb(clLime));
}

TEST_F(ViewTest, LongDocumentsScrollWithTheBarAndTheWheel) {
  // Two hundred 23-character paragraphs are taller than 300 px. The vertical bar takes its width
  // out of the client area, so ClientWidth drops below 400.
  AddParagraphs(200);
  EXPECT_GT(view->DocumentHeight(), view->ClientHeight());
  EXPECT_TRUE(view->VertScrollBar()->IsScrollBarVisible());
  EXPECT_FALSE(view->HorzScrollBar()->IsScrollBarVisible());
  EXPECT_LT(view->ClientWidth(), 400);

  // One notch downward (-120) scrolls the view. The first line then starts above the window.
  Wheel(-120);
  const int afterWheel = view->VScrollPos();
  EXPECT_GT(afterWheel, 0);
  EXPECT_LT(view->PositionRect(0).Top, 0);

  // A click into the bar's track below the thumb pages down.
  ui_input::Click(view, view->ClientWidth() + 8, 280);
  // The bar's scroll is delivered through the event loop, so events are processed before the
  // position is read.
  QCoreApplication::processEvents();
  EXPECT_GT(view->VScrollPos(), afterWheel);

  // A far too large position is clamped to DocumentHeight - ClientHeight, the last full window.
  view->SetVScrollPos(1 << 30);
  EXPECT_EQ(view->VScrollPos(), view->DocumentHeight() - view->ClientHeight());
  // The last line shows at the bottom.
  const int last = view->TextDocument()->characterCount() - 1;
  EXPECT_LE(view->PositionRect(last).Bottom, view->ClientHeight());
  EXPECT_GT(view->PositionRect(last).Top, view->ClientHeight() - 40);
}

TEST_F(ViewTest, MouseSelectsByDragShiftClickAndDoubleClick) {
  AddParagraphs(3);
  int selects = 0;
  // Counts OnSelect calls; the test only needs at least one during the drag.
  view->OnSelect = TNotifyEvent(nullptr, [&](TObject*) { ++selects; });
  // "Zeile 0 mit etwas Text": drag from inside "Zeile" to the end of "mit".
  const TRect from = view->PositionRect(2), to = view->PositionRect(11);
  ui_input::MouseDown(view, from.Left, from.Top + 3);
  ui_input::MouseMove(view, to.Left, to.Top + 3, true);
  ui_input::MouseUp(view, to.Left, to.Top + 3);
  EXPECT_EQ(view->GetSelText(), "ile 0 mit");
  EXPECT_GT(selects, 0);

  // Shift+click extends from the anchor into the next paragraph.
  const TRect next = view->PositionRect(23 + 5);
  ui_input::Click(view, next.Left, next.Top + 3, ui_input::Shift);
  EXPECT_EQ(view->GetSelText(), "ile 0 mit etwas Text\r\nZeile");

  // A double click selects the word under the mouse ("etwas").
  const TPoint word = MiddleOf(12, 17);
  ui_input::DoubleClick(view, word.X, word.Y);
  EXPECT_EQ(view->GetSelText(), "etwas");
}

TEST_F(ViewTest, LinksAnswerHoverAndClickInDocumentOrder) {
  AddParagraphs(1);
  // Links are numbered in document order from 0, so "erster" is 0 and "zweiter" is 1.
  AddLink(QStringLiteral("erster"));
  AddLink(QStringLiteral("zweiter"));
  std::vector<int> hovers, jumps;
  view->OnRVMouseMove = TRVMouseMoveEvent(nullptr, [&](TObject*, int id) { hovers.push_back(id); });
  view->OnJump = TJumpEvent(nullptr, [&](TObject*, int id) { jumps.push_back(id); });
  const int second = view->TextDocument()->toPlainText().indexOf(QStringLiteral("zweiter"));
  const TPoint on = MiddleOf(second + 1, second + 6);
  // Starting from (3,3), over no link, makes the next move the first change of hovered link. The
  // expected {1, -1} shows that no event is recorded for this first move.
  ui_input::MouseMove(view, 3, 3);
  ui_input::MouseMove(view, on.X, on.Y);
  EXPECT_EQ(view->HoveredLink(), 1);
  EXPECT_EQ(view->Cursor(), crHandPoint);
  ui_input::Click(view, on.X, on.Y);
  EXPECT_EQ(jumps, std::vector<int>{1});
  EXPECT_FALSE(view->SelectionExists()); // a link click does not move the caret
  ui_input::MouseMove(view, 3, 3);
  EXPECT_EQ(view->HoveredLink(), -1);
  EXPECT_EQ(hovers, (std::vector<int>{1, -1}));
}

TEST_F(ViewTest, ItemHintsShowTheLinkTargetAndThePictureHintUnderTheMouse) {
  // shown() advances these services by the application's hint pause and then reads the hint
  // window's caption. "(none)" stands for no hint window.
  auto services = TTestPlatformServices::Install();
  TFontInfo jump;
  jump.Jump = true;
  const int jumpNo = view->Style()->AddTextStyle(jump);
  const QByteArray png = PngBytes(24, 24, Qt::blue);
  view->AddNL("Vorher ", 0, 0);
  view->AddNL("Verweis", jumpNo, -1, "https://example.org/brief");
  view->AddNL(" dann ", 0, -1);
  // The picture is item 3 (0 "Vorher ", 1 the link, 2 " dann "), so the hint goes on item 3. Its
  // position in the text is right after " dann ", hence +6.
  view->RVData().AddPictureEx("bild", TRVPictureData{"TPngImage", png, 0, 0}, -1);
  view->RVData().SetItemExtraProperty(3, "hint", QStringLiteral("Ein blaues Bild"));
  view->Format();
  const QString text = view->TextDocument()->toPlainText();
  const int link = text.indexOf(QStringLiteral("Verweis"));
  const int picture = text.indexOf(QStringLiteral(" dann ")) + 6;
  auto shown = [&] {
    services->Advance(static_cast<unsigned>(Application()->HintPause()));
    THintWindow* hint = Application()->HintWindow();
    return hint != nullptr ? hint->Caption() : AnsiString("(none)");
  };

  // Positions 1 to 5 lie inside "Vorher", text with no hint. The link point sits inside "Verweis"
  // in the same way.
  const TPoint plain = MiddleOf(1, 5), onLink = MiddleOf(link + 1, link + 6);
  ui_input::MouseMove(view, plain.X, plain.Y);
  EXPECT_EQ(shown(), "(none)");
  ui_input::MouseMove(view, onLink.X, onLink.Y);
  EXPECT_EQ(shown(), "https://example.org/brief");
  const TRect pictureRect = view->PositionRect(picture);
  // 8 px in from the left and 6 px up from the bottom keeps the mouse on the 24x24 picture.
  ui_input::MouseMove(view, pictureRect.Left + 8, pictureRect.Bottom - 6);
  EXPECT_EQ(shown(), "Ein blaues Bild");
  ui_input::MouseMove(view, plain.X, plain.Y);
  EXPECT_EQ(shown(), "(none)");

  // With this option off, even the link shows no hint.
  view->Options.Exclude(rvoShowItemHints);
  ui_input::MouseMove(view, onLink.X, onLink.Y);
  EXPECT_EQ(shown(), "(none)");
}

// The paper is the style sheet's colour, whatever the parent's; a page break shows as a line
// in the sheet's page-break colour above the paragraph it stands before, while shown.
TEST_F(ViewTest, PaperTakesTheSheetsColourAndPageBreaksShow) {
  // The form's colour is set so the test can check that the paper does not follow it. The fresh
  // sheet's paper is expected to be clWindow.
  form.SetColor(clBtnFace);
  TRVStyle sheet;
  sheet.SetPageBreakColor(clRed);
  view->SetStyle(&sheet);
  AddParagraphs(6);
  view->RVData().SetPageBreaksBeforeItems(3, true);
  view->Format();
  // The break line is expected one pixel above block 3's top.
  const int y = view->PositionRect(view->TextDocument()->findBlockByNumber(3).position()).Top - 1;
  // Counts pure red pixels in one row of the client area. More than a third of the width counts as
  // a drawn line.
  auto redPixels = [&](TBitmap& shot, int row) {
    int red = 0;
    for (int x = 0; x < view->ClientWidth(); ++x)
      red += shot.PixelRGB(x, row) == ui_input::Rgb(clRed) ? 1 : 0;
    return red;
  };
  auto shot = Shot();
  EXPECT_EQ(shot->PixelRGB(390, 290), ui_input::Rgb(clWindow));
  EXPECT_GT(redPixels(*shot, y), view->ClientWidth() / 3);
  const int above = view->PositionRect(view->TextDocument()->findBlockByNumber(2).position()).Top;
  // The row above block 2 has no red, so only the one requested break is drawn.
  EXPECT_EQ(redPixels(*shot, above - 1), 0);

  sheet.SetColor(clCream);
  // The sheet's colour change is followed by Invalidate before the new shot, so the view repaints
  // with it.
  view->Invalidate();
  shot = Shot();
  EXPECT_EQ(shot->PixelRGB(390, 290), ui_input::Rgb(clCream));
  view->SetShowPageBreaks(false);
  shot = Shot();
  EXPECT_EQ(redPixels(*shot, y), 0);
}

// The breaks printing takes, around tables: above a table that carries one, above the paragraph
// after a table, and for an empty paragraph after a table (which Qt lays into the table's last
// row) below that row. Inside a cell neither a paragraph nor a nested table breaks a page, and
// none shows.
TEST_F(ViewTest, PageBreaksShowAroundTablesButNotInCells) {
  // The document is built with Qt cursors directly. The first table and the nested one carry a
  // break before them, and so do a cell paragraph, "Nachher" after the first table, and the empty
  // last paragraph after the last table.
  TRVStyle sheet;
  sheet.SetPageBreakColor(clRed);
  view->SetStyle(&sheet);
  QTextDocument& doc = *view->TextDocument();
  QTextCursor c(&doc);
  c.insertText(QStringLiteral("Vorher"));
  QTextTableFormat broken;
  broken.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
  broken.setCellPadding(4);
  QTextTable* table = c.insertTable(2, 2, broken);
  QTextBlockFormat breaks;
  breaks.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
  QTextCursor cell = table->cellAt(0, 1).firstCursorPosition();
  cell.insertText(QStringLiteral("Zelle"));
  cell.mergeBlockFormat(breaks);
  cell = table->cellAt(1, 1).firstCursorPosition();
  cell.insertText(QStringLiteral("Davor"));
  QTextTable* nested = cell.insertTable(1, 1, broken);
  nested->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("Innen"));
  // End leaves the first table for the paragraph that follows it, where "Nachher" goes.
  c.movePosition(QTextCursor::End);
  c.insertText(QStringLiteral("Nachher"));
  c.mergeBlockFormat(breaks);
  // The position is taken before the last table is inserted, which moves the cursor into that
  // table.
  const int after = c.block().position();
  QTextTable* last = c.insertTable(2, 1);
  last->cellAt(1, 0).firstCursorPosition().insertText(QStringLiteral("Unten"));
  // After the last table, End reaches the empty closing paragraph that receives the break.
  c.movePosition(QTextCursor::End);
  c.mergeBlockFormat(breaks);
  view->Format();

  std::vector<int> redRows;
  const auto shot = Shot();
  for (int y = 0; y < view->ClientHeight(); ++y) {
    int red = 0;
    for (int x = 0; x < view->ClientWidth(); ++x)
      red += shot->PixelRGB(x, y) == ui_input::Rgb(clRed) ? 1 : 0;
    if (red > view->ClientWidth() / 3) redRows.push_back(y);
  }
  auto top = [&](int position) { return view->PositionRect(position).Top; };
  // Exactly three rows: each line is one pixel tall, and the cell paragraph and the nested table
  // draw none.
  ASSERT_EQ(redRows.size(), 3u);
  // The first line lies between "Vorher" and the first table's top cells.
  EXPECT_GT(redRows[0], view->PositionRect(0).Bottom - 1);
  EXPECT_LT(redRows[0], top(table->cellAt(0, 0).firstPosition()));
  EXPECT_EQ(redRows[1], top(after) - 1);
  // The third line lies at or below the last table's bottom row, where the empty paragraph is
  // laid.
  EXPECT_GE(redRows[2], view->PositionRect(last->cellAt(1, 0).firstPosition()).Bottom);

  view->SetShowPageBreaks(false);
  const auto hidden = Shot();
  // With page breaks hidden, the middle pixel of each former line is no longer red.
  for (int y : redRows)
    EXPECT_NE(hidden->PixelRGB(view->ClientWidth() / 2, y), ui_input::Rgb(clRed));
}
