// The HTML label: the layout engine by tables of markup, the control through real mouse input.
#include "common/SB_htmlabel.h"

#include "platform/ui/Forms.h"
#include "tests/support/TestPlatformServices.h"

#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

namespace {

class HtmlLabelTest : public ::testing::Test {
protected:
  void SetUp() override {
    bitmap.SetSize(400, 300);
    canvas = bitmap.Canvas();
    canvas->Font()->SetName("MS Sans Serif");
    canvas->Font()->SetSize(8);
    gh = canvas->TextHeight("gh");
  }
  THTMLRenderResult Measure(const AnsiString& text, int width = 300, TPoint at = {-1, -1}) {
    THTMLRenderResult r;
    RenderHTML(canvas, text, Rect(0, 0, width, 65535), at.X, at.Y, true, THTMLRenderSettings{}, r);
    return r;
  }
  int Width(const AnsiString& text, bool bold = false) {
    TFontStyles saved = canvas->Font()->Style();
    if (bold) canvas->Font()->SetStyle(TFontStyles{fsBold});
    int w = canvas->TextWidth(text);
    canvas->Font()->SetStyle(saved);
    return w;
  }
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TBitmap bitmap;
  TCanvas* canvas = nullptr;
  int gh = 0;
};

TEST_F(HtmlLabelTest, TextWithoutTagsEntitiesAndStrayBrackets) {
  struct Case {
    const char* Markup;
    const char* Plain;
  };
  const Case cases[] = {
      {"eins<BR>zwei", "eins\rzwei"},
      {"<B>fett</B> und <I>schr&auml;g</I>", "fett und schr&auml;g"},
      {"A &amp; B", "A & B"},
      {"&lt;B&gt;x", "<B>x"},
      // Decoded once: what an entity produced is never decoded again.
      {"&amp;lt;", "&lt;"},
      {"&amp;amp;", "&amp;"},
      {"3 &euro; &copy;&nbsp;X", "3 \x80 \xA9 X"},
      // A "<" that opens no tag is text, and the text after it stays.
      {"a < b und 3<4", "a < b und 3<4"},
      {"Wert <5> ok", "Wert <5> ok"},
      {"Rest<", "Rest<"},
      // An unterminated tag ends the text.
      {"vorher<B ohne Ende", "vorher"},
      {"Feld <#Name> hier", "Feld #Name hier"},
      {"<Z>versteckt</Z>sichtbar", "versteckt"
                                   "sichtbar"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Measure(c.Markup).PlainText, c.Plain) << c.Markup;
  // "&lt;B&gt;" shows its characters and does not switch bold on.
  EXPECT_EQ(Measure("&lt;B&gt;x").XSize, Width("<B>x"));
  EXPECT_EQ(Measure("<B>x</B>").XSize, Width("x", true));
}

TEST_F(HtmlLabelTest, EscapedOutsideTextShowsAsItIs) {
  const AnsiString outside = "Datei <C:\\a&b>.xls fehlt & \"kaputt\"";
  const AnsiString markup = "<B>M\xF6glicher Fehler:</B><BR>" + HTMLEscape(outside);
  EXPECT_EQ(Measure(markup).PlainText, "M\xF6glicher Fehler:\r" + outside);
  EXPECT_EQ(HTMLEscape("a<b>&c"), "a&lt;b&gt;&amp;c");
}

TEST_F(HtmlLabelTest, LinesWrapAndSize) {
  // Two lines from a break tag.
  EXPECT_EQ(Measure("eins<BR>zwei").YSize, 2 * gh);
  EXPECT_EQ(Measure("eins zwei").YSize, gh);
  // A word wider than the line stays alone on its line.
  const int lineWidth = Width("kurz") + 20;
  THTMLRenderResult r = Measure("kurz Donaudampfschifffahrt kurz", lineWidth + 1);
  EXPECT_EQ(r.YSize, 3 * gh);
  EXPECT_EQ(r.XSize, Width("Donaudampfschifffahrt"));
  // A word split by a tag is never broken at the tag.
  r = Measure("ab<B>cdefgh</B>ij", Width("ab") + 4);
  EXPECT_EQ(r.YSize, gh);
  // Font sizes: 3 is 12 points, 20 is 20 points.
  TFont twelve;
  twelve.SetName("MS Sans Serif");
  twelve.SetSize(12);
  canvas->Font()->Assign(&twelve);
  const int gh12 = canvas->TextHeight("gh");
  canvas->Font()->SetSize(20);
  const int gh20 = canvas->TextHeight("gh");
  canvas->Font()->SetSize(8);
  EXPECT_EQ(Measure("<FONT SIZE=\"3\">x</FONT>").YSize, gh12);
  EXPECT_EQ(Measure("<FONT SIZE=20>x</FONT>").YSize, gh20);
  // Nested lists: the text starts 24 pixels right of the line start.
  EXPECT_EQ(Measure("<UL><UL><LI>x").XSize, 24 + Width("x"));
}

TEST_F(HtmlLabelTest, Colours) {
  struct Case {
    const char* Name;
    TColor Color;
  };
  const Case names[] = {{"clred", clRed},
                        {"clbtnface", clBtnFace},
                        {"clinfobk", clInfoBk},
                        {"red", clBlack},
                        {"cl3ddkshadow", cl3DDkShadow}};
  for (const Case& c : names)
    EXPECT_EQ(HTMLColorByName(c.Name), c.Color) << c.Name;
  EXPECT_EQ(HTMLColorByHex("#FF0000"), clRed);
  EXPECT_EQ(HTMLColorByHex("#0080FF"), TColor(0xFF8000));
  // Drawn: red by number and by name, black for a plain word.
  const struct {
    const char* Markup;
    std::uint32_t Rgb;
  } drawn[] = {
      {"<FONT color=\"#FF0000\">WWWW</FONT>", 0xFF0000},
      {"<FONT color=\"clred\">WWWW</FONT>", 0xFF0000},
      {"<FONT color=\"red\">WWWW</FONT>", 0x000000},
  };
  for (const auto& d : drawn) {
    canvas->Brush()->SetColor(clWhite);
    canvas->FillRect(Rect(0, 0, 400, 300));
    THTMLRenderResult r;
    RenderHTML(canvas, d.Markup, Rect(0, 0, 300, 100), -1, -1, false, THTMLRenderSettings{}, r);
    bool found = false;
    for (int y = 0; y < gh && !found; ++y)
      for (int x = 0; x < r.XSize + 2 && !found; ++x)
        found = bitmap.PixelRGB(x, y) == d.Rgb;
    EXPECT_TRUE(found) << d.Markup;
  }
}

TEST_F(HtmlLabelTest, LinksAndParagraphs) {
  const AnsiString text = "Mehr unter <A HREF=\"http://Example.invalid/Hilfe\">Hilfe</A> dort";
  const int linkX = 1 + Width("Mehr unter ") + 3;
  THTMLRenderResult r = Measure(text, 300, Point(linkX, gh / 2));
  EXPECT_EQ(r.LinkTarget, "http://Example.invalid/Hilfe");
  EXPECT_EQ(r.LinkIndex, 0);
  EXPECT_EQ(r.LinkCount, 1);
  EXPECT_TRUE(Measure(text, 300, Point(linkX, gh / 2)).LinkTarget.size() > 0);
  EXPECT_TRUE(Measure(text, 300, Point(2, gh / 2)).LinkTarget.empty());
  // A centred paragraph centres its lines and the following ones, also after its end.
  canvas->Brush()->SetColor(clWhite);
  canvas->FillRect(Rect(0, 0, 400, 300));
  THTMLRenderResult drawn;
  RenderHTML(canvas, "<P ALIGN=\"CENTER\">ii</P>ii", Rect(0, 0, 301, 100), -1, -1, false,
             THTMLRenderSettings{}, drawn);
  auto leftmostInk = [&](int top) {
    for (int x = 0; x < 300; ++x)
      for (int y = top; y < top + gh; ++y)
        if (bitmap.PixelRGB(x, y) != 0xFFFFFF) return x;
    return -1;
  };
  const int first = leftmostInk(0), second = leftmostInk(gh);

  EXPECT_GT(first, 140);
  EXPECT_EQ(first, second);
}

class HtmlLabelControlTest : public HtmlLabelTest {
protected:
  void SetUp() override {
    HtmlLabelTest::SetUp();
    form.SetBounds(100, 100, 320, 200);
    label = new TSBHTM(&form);
    label->SetParent(&form);
    label->SetAlign(alTop);
    label->SetAutoSizeType(asVertical);
    label->SetAutoSizing(true);
  }
  void TearDown() override { form.Hide(); }
  void Click(TPoint at) {
    QWidget* w = form.Widget();
    QTest::mouseClick(w->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(label->Left() + at.X, label->Top() + at.Y));
  }
  TForm form{nullptr};
  TSBHTM* label = nullptr;
};

TEST_F(HtmlLabelControlTest, SizesItselfToItsTextAndGluesSourceLines) {
  TStringList lines;
  lines.Add("eins");
  lines.Add("zwei<BR>drei");
  label->SetHTMLText(&lines);
  EXPECT_EQ(label->GetHTMLString(), "einszwei<BR>drei");
  EXPECT_EQ(label->Height(), 6); // until the first paint
  form.Show();
  TBitmap picture;
  GrabWindow(&form, picture);
  EXPECT_EQ(label->Height(), 2 * gh + 6);
  EXPECT_EQ(label->Width(), form.ClientWidth());
}

TEST_F(HtmlLabelControlTest, ClickedLinksOpenOrBeep) {
  label->HTMLText()->SetTextStr("Siehe <A HREF=\"http://example.invalid/a\">hier</A> oder "
                                "<A HREF=\"C:\\lokal.txt\">dort</A>");
  int opened = 0;
  label->OnLinkOpened = TNotifyEvent(nullptr, [&](TObject* sender) {
    EXPECT_EQ(sender, nullptr);
    ++opened;
  });
  form.Show();
  TBitmap picture;
  GrabWindow(&form, picture);
  const int y = 3 + gh / 2;
  const int hier = 4 + Width("Siehe ") + 2;
  Click(Point(hier, y));
  ASSERT_EQ(services->ShellCalls.size(), 1u);
  EXPECT_NE(services->ShellCalls[0].Target.find("http://example.invalid/a"), AnsiString::npos);
  EXPECT_EQ(opened, 1);
  // The mouse over a link shows the hand. It comes from off the link: Qt reports no move to where
  // the pointer already is (the click left it there in an earlier run of the process).
  QTest::mouseMove(form.Widget()->windowHandle(), QPoint(label->Left() + 2, label->Top() + y));
  QTest::mouseMove(form.Widget()->windowHandle(), QPoint(label->Left() + hier, label->Top() + y));
  EXPECT_EQ(label->Cursor(), crHandPoint);
  QTest::mouseMove(form.Widget()->windowHandle(), QPoint(label->Left() + 2, label->Top() + y));
  EXPECT_EQ(label->Cursor(), crDefault);
  // A bare local path is no link to open.
  Click(Point(4 + Width("Siehe hier oder ") + 2, y));
  EXPECT_EQ(services->ShellCalls.size(), 1u);
  // A failed open beeps and fires nothing.
  services->ShellExecuteResult = 2;
  Click(Point(hier, y));
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(services->Beeps, (std::vector<unsigned>{MB_ICONEXCLAMATION}));
}

} // namespace
