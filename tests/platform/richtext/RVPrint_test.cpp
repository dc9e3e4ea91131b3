// Pages as the print component cuts them (breaks, kept paragraphs, margins), what the page
// canvas draws, and the PDF files it writes (read back with poppler's tools when installed).
#include "platform/richtext/RVPrint.h"
#include "platform/richtext/RVTable.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Printers.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/support/TestPlatformServices.h"
#include "tests/support/TestFolder.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRectF>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>
#include <QtGui/QTextLayout>
#include <QtGui/QTextTable>

#include <gtest/gtest.h>

#include <map>

namespace {

constexpr double kA4Height = 297 * 96 / 25.4;

class PrintTest : public ::testing::Test {
protected:
  void SetUp() override {
    Printer().SetPaperName("A4");
    Printer().SetOrientation(poPortrait);
    view.SetStyle(&style);
    print.AssignSource(&view);
  }
  // count paragraphs of one line each in paragraph style paraNo.
  void AddLines(int count, int paraNo = 0, const AnsiString& text = "Zeile") {
    for (int i = 0; i < count; ++i)
      view.AddNL(text + " " + std::to_string(i + 1), 0, paraNo);
  }
  // A paragraph of about `lines` lines at the print width.
  void AddLongParagraph(int lines, int paraNo) {
    AnsiString text;
    for (int i = 0; i < lines * 14; ++i)
      text += "Wortlaut ";
    view.AddNL(text, 0, paraNo);
  }
  int ParaWith(TRVParaOption option) {
    TParaInfo info;
    info.Options.Include(option);
    return style.AddParaStyle(info);
  }
  // Every line lies whole on one page: no page starts inside a line.
  // The page number (from 1) that holds a document position.
  int PageOf(int position) const {
    int page = 0;
    for (const TRVPageStart& start : print.Pages())
      if (start.Position <= position) ++page;
    return page;
  }
  int PositionOfParagraph(int index) {
    return view.TextDocument()->findBlockByNumber(index).position();
  }
  static bool HasTool(const char* name) {
    return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty();
  }
  static QString Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
  }

  TRVStyle style{nullptr};
  TRVView view{nullptr};
  TRVPrint print{nullptr};
};

TEST_F(PrintTest, ADocumentWithoutItemsHasNoPagesAndPrintsNothing) {
  EXPECT_EQ(print.FormatPages(), 0);
  TestFolder folder;
  print.OutputFileName = folder.Native() + "/empty.pdf";
  EXPECT_FALSE(print.Print("leer", 1, false));
  EXPECT_FALSE(print.LastError.empty());
  EXPECT_FALSE(QFile::exists(QString::fromStdString(print.OutputFileName)));
  TRVPrint lonely(nullptr);
  EXPECT_EQ(lonely.FormatPages(), 0);
}

TEST_F(PrintTest, PagesAreTheSheetMinusTheMarginsAndCutBetweenLines) {
  print.SetMargins(25, 10, 15, 30);
  AddLines(300);
  const int pages = print.FormatPages();
  EXPECT_EQ(print.PageRect().Height(), static_cast<int>(std::lround(kA4Height)));
  const TRect area = print.PrintAreaRect();
  EXPECT_EQ(area.Left, static_cast<int>(std::lround(25 * 96 / 25.4)));
  EXPECT_EQ(area.Top, static_cast<int>(std::lround(10 * 96 / 25.4)));
  EXPECT_EQ(print.PageRect().Width() - area.Right, static_cast<int>(std::lround(15 * 96 / 25.4)));
  EXPECT_EQ(print.PageRect().Height() - area.Bottom, static_cast<int>(std::lround(30 * 96 / 25.4)));
  ASSERT_GT(pages, 3);
  // Each page starts at a paragraph (one line each) and holds as much as fits.
  for (int i = 1; i < pages; ++i) {
    const TRVPageStart& start = print.Pages()[static_cast<std::size_t>(i)];
    const double used = start.Top - print.Pages()[static_cast<std::size_t>(i - 1)].Top;
    EXPECT_LE(used, area.Height());
    EXPECT_GT(used, area.Height() - 40) << "page " << i << " left room for more lines";
    EXPECT_EQ(view.TextDocument()->findBlock(start.Position).position(), start.Position);
  }
  // Larger margins give more pages.
  print.SetMargins(25, 60, 15, 60);
  EXPECT_GT(print.FormatPages(), pages);
  // Landscape paper is wider and lower.
  Printer().SetOrientation(poLandscape);
  print.FormatPages();
  EXPECT_GT(print.PageRect().Width(), print.PageRect().Height());
  Printer().SetOrientation(poPortrait);
}

TEST_F(PrintTest, HardBreaksKeptParagraphsAndKeepWithNext) {
  const int together = ParaWith(rvpaoKeepLinesTogether);
  const int withNext = ParaWith(rvpaoKeepWithNext);
  struct Case {
    const char* Name;
    int Filler; // one-line paragraphs before the one looked at
    int ParaNo; // the style of the paragraph looked at
    bool Long;  // a paragraph of many lines
    bool Moves; // it begins the next page
  };
  const Case cases[] = {
      {"plain long paragraph is cut", 55, 0, true, false},
      {"kept-together paragraph moves", 55, together, true, true},
      {"kept-with-next paragraph moves with the next", 59, withNext, false, true},
      {"plain last line stays", 59, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    view.Clear();
    AddLines(c.Filler);
    // Fill the page up to a few lines before its end.
    print.FormatPages();
    const double lineHeight = view.DocumentLayout()
                                  ->blockBoundingRect(view.TextDocument()->findBlockByNumber(0))
                                  .height();
    const int perPage = static_cast<int>(print.PrintAreaRect().Height() / lineHeight);
    view.Clear();
    AddLines(perPage - (c.Long ? 3 : 1));
    const int looked = view.TextDocument()->blockCount();
    if (c.Long)
      AddLongParagraph(8, c.ParaNo);
    else
      view.AddNL("Überschrift", 0, c.ParaNo);
    view.AddNL("Text nach der Überschrift", 0, 0);
    view.AddNL("Noch ein Absatz", 0, 0);
    print.FormatPages();
    ASSERT_GE(print.PagesCount(), 2);
    const int at = PositionOfParagraph(looked);
    EXPECT_EQ(print.Pages()[1].Position == at, c.Moves);
    EXPECT_EQ(PageOf(at), c.Moves ? 2 : 1);
  }
  // A hard page break begins a page even when there is room.
  view.Clear();
  AddLines(5);
  view.RVData().SetPageBreaksBeforeItems(3, true);
  EXPECT_EQ(print.FormatPages(), 2);
  EXPECT_EQ(print.Pages()[1].Position, PositionOfParagraph(3));
}

TEST_F(PrintTest, TablesBreakBetweenRows) {
  AddLines(10);
  TRVTableItemInfo* table = view.AddTable(80, 2, 0);
  for (int r = 0; r < 80; ++r)
    for (int c = 0; c < 2; ++c)
      table->Cells(r, c)->AddNL("Zelle " + std::to_string(r) + "/" + std::to_string(c), 0, 0);
  view.Format();
  ASSERT_GE(print.FormatPages(), 2);
  QTextTable* qt = table->QtTable();
  for (std::size_t i = 1; i < print.Pages().size(); ++i) {
    const int position = print.Pages()[i].Position;
    bool rowStart = false;
    for (int r = 1; r < qt->rows(); ++r)
      rowStart = rowStart || qt->cellAt(r, 0).firstPosition() == position;
    EXPECT_TRUE(rowStart) << "page " << i + 1 << " does not begin with a row";
  }
}

// Only the document's own paragraphs and tables begin pages: a break stored inside a cell (on
// its paragraph or its nested table) begins none. An empty paragraph after a table, which Qt
// lays into the table's last row, begins its page below the whole table.
TEST_F(PrintTest, BreaksInsideCellsBeginNoPageAndAnEmptyParagraphAfterATableBreaksBelowIt) {
  AddLines(3);
  TRVTableItemInfo* table = view.AddTable(3, 2, 0);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 2; ++c)
      table->Cells(r, c)->AddNL("Zelle " + std::to_string(r) + "/" + std::to_string(c), 0, 0);
  TRVTableCellData* cell = table->Cells(1, 1);
  cell->AddTable(1, 1, 0)->Cells(0, 0)->AddNL("Innen", 0, 0);
  cell->SetPageBreaksBeforeItems(cell->ItemCount() - 1, true);
  table->Cells(2, 0)->SetPageBreaksBeforeItems(0, true);
  view.Format();
  EXPECT_EQ(print.FormatPages(), 1);

  view.AddNL("", 0, 0);
  view.RVData().SetPageBreaksBeforeItems(view.ItemCount() - 1, true);
  view.Format();
  ASSERT_EQ(print.FormatPages(), 2);
  const int empty = view.TextDocument()->lastBlock().position();
  EXPECT_EQ(print.Pages()[1].Position, empty);
  // On the view's own layout: the page begins below the table's last row.
  const QAbstractTextDocumentLayout* layout = view.DocumentLayout();
  QTextDocument& doc = *view.TextDocument();
  const auto pages = PaginateLayout(doc, &style, kA4Height);
  ASSERT_EQ(pages.size(), 2u);
  const QTextBlock lastRow = doc.findBlock(table->QtTable()->cellAt(2, 0).firstPosition());
  EXPECT_GE(pages[1].Top, layout->blockBoundingRect(lastRow).bottom());
  EXPECT_EQ(pages[1].Position, empty);
}

TEST_F(PrintTest, SoftPageBreaksShowInTheViewerUntilTheDocumentChanges) {
  AddLines(150);
  const int pages = print.FormatPages();
  print.MakeSoftPageBreaks();
  ASSERT_EQ(static_cast<int>(view.SoftPageBreaks().size()), pages - 1);
  EXPECT_EQ(view.SoftPageBreaks().front(), print.Pages()[1].Position);
  view.AddNL("mehr", 0, 0);
  EXPECT_TRUE(view.SoftPageBreaks().empty());
}

TEST_F(PrintTest, ThePagePrepaintCanvasDrawsOnThePage) {
  AddLines(3);
  std::vector<int> seen;
  TRect area;
  print.OnPagePrepaint =
      TRVPagePrepaintEvent(this, [&](TObject* sender, int pageNo, TCanvas* canvas, bool preview,
                                     const TRect& page, const TRect& printArea) {
        EXPECT_EQ(sender, &print);
        EXPECT_TRUE(preview);
        EXPECT_EQ(page.Width(), print.PageRect().Width());
        seen.push_back(pageNo);
        area = printArea;
        canvas->Brush()->SetColor(clRed);
        canvas->FillRect(TRect{0, 0, 40, 30});
      });
  ASSERT_EQ(print.FormatPages(), 1);
  const QImage page = print.PageImage(1, 1.0);
  EXPECT_EQ(seen, std::vector<int>{1});
  EXPECT_EQ(area.Left, print.PrintAreaRect().Left);
  EXPECT_EQ(QColor(page.pixel(10, 10)), QColor(Qt::red));
  EXPECT_EQ(QColor(page.pixel(60, 10)), QColor(Qt::white));
  // Text lies inside the print area only.
  bool inked = false;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 45; x < page.width(); ++x)
      if (qGray(page.pixel(x, y)) < 128) {
        inked = true;
        EXPECT_GE(x, print.PrintAreaRect().Left - 1);
        EXPECT_GE(y, print.PrintAreaRect().Top - 1);
      }
  EXPECT_TRUE(inked);
}

TEST_F(PrintTest, PdfFilesHoldThePagesCopiesAndRanges) {
  if (!HasTool("pdfinfo") || !HasTool("pdftotext"))
    GTEST_SKIP() << "poppler-utils (pdfinfo, pdftotext) are not installed";
  AddLines(150);
  print.OnPagePrepaint = TRVPagePrepaintEvent(
      this, [](TObject*, int pageNo, TCanvas* canvas, bool, const TRect&, const TRect& area) {
        canvas->TextOut(area.Left, area.Top - 20, "Kopf " + std::to_string(pageNo));
      });
  const int pages = print.FormatPages();
  ASSERT_EQ(pages, 3);
  TestFolder folder;
  struct Case {
    int First, Last, Copies;
    bool Collate;
    const char* Heads;
  };
  const Case cases[] = {{1, 3, 1, false, "123"},
                        {2, 3, 2, true, "2323"},
                        {2, 3, 2, false, "2233"},
                        {3, 9, 1, false, "3"}};
  for (const Case& c : cases) {
    const std::string file = folder.Native() + "/out.pdf";
    print.OutputFileName = file;
    ASSERT_TRUE(print.PrintPages(c.First, c.Last, "Brief", c.Copies, c.Collate)) << print.LastError;
    const QString info = Run("pdfinfo", {QString::fromStdString(file)});
    EXPECT_TRUE(info.contains(QStringLiteral("Brief")));
    EXPECT_TRUE(info.contains(QStringLiteral("A4")));
    const QString text = Run("pdftotext", {QString::fromStdString(file), "-"});
    QString heads;
    // pdftotext ends each page with a form feed.
    for (QString line : text.split('\n'))
      if (line.remove('\f').startsWith(QStringLiteral("Kopf "))) heads += line.mid(5).trimmed();
    EXPECT_EQ(heads.toStdString(), c.Heads);
  }
  print.OutputFileName = folder.Native() + "/kein/Ordner/out.pdf";
  EXPECT_FALSE(print.Print("Brief", 1, false));
  EXPECT_FALSE(print.LastError.empty());
}

// The printed copy carries only the text: the list markers come from the sheet, as in the editor.
TEST_F(PrintTest, PrintedListsShowTheirMarkers) {
  if (!HasTool("pdftotext")) GTEST_SKIP() << "poppler-utils (pdftotext) is not installed";
  const int list = style.AddListStyle(TRVStyle::MakeList(true));
  for (const char* text : {"Erstens", "Zweitens"}) {
    view.AddNL(text, 0, 0);
    view.RVData().SetListMarker(view.ItemCount() - 1, list, 0, -1);
  }
  view.Format();
  ASSERT_EQ(print.FormatPages(), 1);
  TestFolder folder;
  print.OutputFileName = folder.Native() + "/liste.pdf";
  ASSERT_TRUE(print.Print("Liste", 1, false)) << print.LastError;
  const QString text = Run("pdftotext", {QString::fromStdString(print.OutputFileName), "-"});
  EXPECT_TRUE(text.contains(QStringLiteral("1.")) && text.contains(QStringLiteral("2.")))
      << text.toStdString();
  // The PDF's device has far more dots per inch than the layout: the markers still print at the
  // size of their text, in front of it.
  const QString boxes =
      Run("pdftotext", {"-bbox", QString::fromStdString(print.OutputFileName), "-"});
  const QRegularExpression word(QStringLiteral(
      R"re(xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<)re"));
  std::map<QString, QRectF> found;
  for (auto it = word.globalMatch(boxes); it.hasNext();) {
    const auto m = it.next();
    found[m.captured(5)] = QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                  QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
  }
  ASSERT_TRUE(found.count("1.") && found.count("Erstens")) << boxes.toStdString();
  const QRectF marker = found["1."], line = found["Erstens"];
  EXPECT_NEAR(marker.height(), line.height(), line.height() * 0.3) << boxes.toStdString();
  EXPECT_LT(marker.right(), line.left());
}

// The editor draws the soft page breaks as dotted lines in the page-break colour above the line
// that begins a page, and drops them when the document changes.
TEST(SoftPageBreakTest, DrawnDottedAboveTheLineThatBeginsAPage) {
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TForm form(nullptr);
  form.SetBounds(100, 100, 420, 320);
  TRVStyle sheet;
  sheet.SetPageBreakColor(clRed);
  auto* view = new TRVView(&form);
  view->SetParent(&form);
  view->SetBounds(0, 0, 400, 300);
  view->SetStyle(&sheet);
  form.Show();
  for (int i = 0; i < 6; ++i)
    view->AddNL("Zeile " + std::to_string(i), 0, 0);
  view->Format();
  const int position = view->TextDocument()->findBlockByNumber(3).position();
  view->SetSoftPageBreaks({position});
  const int y = view->PositionRect(position).Top - 1;
  auto redPixels = [&](int row) {
    TBitmap shot;
    GrabWindow(view, shot);
    int red = 0;
    for (int x = 0; x < view->ClientWidth(); ++x)
      red += shot.PixelRGB(x, row) == ui_input::Rgb(clRed) ? 1 : 0;
    return red;
  };
  const int dotted = redPixels(y);
  EXPECT_GT(dotted, view->ClientWidth() / 5);
  EXPECT_LT(dotted, view->ClientWidth() * 4 / 5); // dotted, not solid as a hard break
  EXPECT_EQ(redPixels(y - 3), 0);
  view->AddNL("mehr", 0, 0);
  view->Format();
  EXPECT_EQ(redPixels(y), 0);

  // A page that the empty paragraph behind a table begins starts below the table's last row.
  TRVTableItemInfo* table = view->AddTable(2, 1, 0);
  table->Cells(1, 0)->AddNL("Unten", 0, 0);
  view->AddNL("", 0, 0);
  view->Format();
  view->SetSoftPageBreaks({view->TextDocument()->lastBlock().position()});
  TBitmap shot;
  GrabWindow(view, shot);
  std::vector<int> rows;
  for (int row = 0; row < view->ClientHeight(); ++row) {
    int red = 0;
    for (int x = 0; x < view->ClientWidth(); ++x)
      red += shot.PixelRGB(x, row) == ui_input::Rgb(clRed) ? 1 : 0;
    if (red > view->ClientWidth() / 5) rows.push_back(row);
  }
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_GE(rows[0], view->PositionRect(table->QtTable()->cellAt(1, 0).firstPosition()).Bottom);
  form.Hide();
}

} // namespace
