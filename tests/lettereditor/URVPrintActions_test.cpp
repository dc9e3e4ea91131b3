// The print actions on a real editor: the header and footer on the pages, the preview and the
// page set-up driven through the modal driver, printing through the print dialog and quick print
// to a print service of the test's own, and the printer list the library builds at load.
#include "lettereditor/actions/URVPrintActions.h"
#include "tests/lettereditor/support/EditorFixture.h"
#include "lettereditor/printing/XPrinters.h"
#include "lettereditor/printing/ppPrinterList.h"

#include "platform/rtl/CodePages.h"
#include "platform/rvpack/RVPageSetupForm.h"
#include "platform/rvpack/RVPreviewForm.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/ModalDriver.h"
#include "platform/ui/ScrollingControls.h"
#include "platform/ui/Printers.h"
#include "platform/ui/StdCtrls.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/support/CupsScheduler.h"
#include "tests/support/TestPlatformServices.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>

namespace fs = std::filesystem;

namespace {

class PrintActionsTest : public LetterEditorFixture {
protected:
  PrintActionsTest() { WatchdogMilliseconds = 15000; }
  void AddParts() override {
    print = new TRVPrint(&form);
    print->SetName("RVPrint1");
    panel = new TRVAControlPanel(&form);
    panel->SetRVPrint(print);
    panel->SetDefaultControl(editor);
  }
  void SetUp() override {
    LetterEditorFixture::SetUp();
    Printer().SetPaperName("A4");
    Printer().SetOrientation(poPortrait);
    ResetHeaderFooter();
  }
  void TearDown() override {
    ui_hooks::FormShown = nullptr;
    LetterEditorFixture::TearDown();
    ResetHeaderFooter();
    Printer().BinName.clear();
    PrinterChoice().PrinterName.clear();
    Printer().Refresh();
  }
  static void ResetHeaderFooter() {
    for (THFInfo* info : {HeaderInfo(), FooterInfo()}) {
      info->Text = info == HeaderInfo() ? "- &p -" : "";
      info->Alignment = 2;
      info->PrintOnFirstPage = true;
    }
    SetRVStartPageNo(1);
  }

  void AddLines(int count) {
    for (int i = 0; i < count; ++i)
      editor->AddNL("Zeile " + std::to_string(i + 1), 0, 0);
    editor->Format();
  }
  static bool HasPoppler() {
    return !QStandardPaths::findExecutable("pdftotext").isEmpty() &&
           !QStandardPaths::findExecutable("pdfinfo").isEmpty();
  }
  static QString Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
  }
  // The lines of each page of a PDF file.
  static std::vector<QStringList> PageLines(const std::string& file) {
    std::vector<QStringList> pages;
    for (const QString& page :
         Run("pdftotext", {QString::fromStdString(file), "-"}).split('\f', Qt::SkipEmptyParts)) {
      QStringList lines;
      for (const QString& line : page.split('\n'))
        // The tool guesses the blanks between glyphs; compare without them.
        if (!line.trimmed().isEmpty()) lines << QString(line).remove(' ');
      if (!lines.isEmpty()) pages.push_back(lines);
    }
    return pages;
  }

  // The text in the top (bottom) margin of a page, without blanks and line ends.
  static QString Band(const std::string& file, int page, bool top) {
    const QString n = QString::number(page);
    QString text = Run("pdftotext", {"-f", n, "-l", n, "-x", "0", "-y", top ? "0" : "786", "-W",
                                     "595", "-H", "56", QString::fromStdString(file), "-"});
    return text.remove(' ').remove('\n').remove('\f');
  }

  // Acts on the first form of class Form that shows, from inside its modal loop, as a user at
  // the keyboard and mouse would.
  template <class Form> void WhenShown(std::function<void(Form&)> act) {
    ui_hooks::FormShown = [act, done = false](TCustomForm* shown, bool) mutable {
      auto* form = dynamic_cast<Form*>(shown);
      if (form == nullptr || std::exchange(done, true)) return;
      QTimer::singleShot(0, [form, act] { act(*form); });
    };
  }
  // Clicks into a box, selects its text and types a new one.
  static void Retype(TWinControl* box, const char* text) {
    ui_input::Click(box, 5, box->Height() / 2);
    ui_input::Key(box, 'A', ui_input::Ctrl);
    ui_input::Type(box, text);
  }
  static void ClickMiddle(TWinControl* control) {
    ui_input::Click(control, control->Width() / 2, control->Height() / 2);
  }
  // Page 1 of a PDF file as poppler reads it: the page's size and the top left corner of its
  // first word, in points.
  struct FirstWord {
    double PageWidth = 0, PageHeight = 0, Left = -1, Top = -1;
  };
  static FirstWord FirstWordOf(const std::string& file) {
    const QString html =
        Run("pdftotext", {"-bbox", "-f", "1", "-l", "1", QString::fromStdString(file), "-"});
    FirstWord first;
    const QRegularExpressionMatch page =
        QRegularExpression(R"re(<page width="([\d.]+)" height="([\d.]+)")re").match(html);
    const QRegularExpressionMatch word =
        QRegularExpression(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)")re").match(html);
    if (page.hasMatch()) {
      first.PageWidth = page.captured(1).toDouble();
      first.PageHeight = page.captured(2).toDouble();
    }
    if (word.hasMatch()) {
      first.Left = word.captured(1).toDouble();
      first.Top = word.captured(2).toDouble();
    }
    return first;
  }
  static double Points(double mm) { return mm * 72 / 25.4; }

  TRVPrint* print = nullptr;
  TRVAControlPanel* panel = nullptr;
};

TEST(HeaderFooterTextTest, PlaceholdersExpand) {
  struct Case {
    const char* Text;
    int PageNo, Pages, Start;
    const char* Expected;
  } cases[] = {{"- &p -", 3, 5, 1, "- 3 -"}, {"&p/&P", 2, 7, 10, "11/7"},
               {"A && B", 1, 1, 1, "A & B"}, {"x", 1, 1, 1, "x"},
               {"&x&", 1, 1, 1, "&x&"},      {"Ende&", 1, 1, 1, "Ende&"},
               {"&p&p", 12, 20, 1, "1212"}};
  for (const Case& c : cases)
    EXPECT_EQ(ExpandHeaderFooterText(c.Text, c.PageNo, c.Pages, c.Start), c.Expected) << c.Text;
  const AnsiString date = ExpandHeaderFooterText("&d &t", 1, 1, 1);
  EXPECT_EQ(date.size(), 16u) << date; // dd.mm.yyyy hh:nn
  EXPECT_EQ(date[2], '.');
  EXPECT_EQ(date[13], ':');
}

TEST_F(PrintActionsTest, HeaderAndFooterOnEveryPageOfThePdf) {
  if (!HasPoppler()) GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo) are not installed";
  AddLines(150);
  FooterInfo()->Text = "Seite &p von &P";
  FooterInfo()->Alignment = 0;
  HeaderInfo()->PrintOnFirstPage = false;
  AnsiString error;
  const std::string pdf = Path("brief.pdf");
  ASSERT_EQ(module->rvActionQuickPrint1->PrintEditor(editor, "Brief", 1, false, pdf, error), 3)
      << error;
  const std::vector<QStringList> pages = PageLines(pdf);
  ASSERT_EQ(pages.size(), 3u);
  // Page 1 has no header (not on the first page), pages 2 and 3 have it; all have the footer.
  EXPECT_TRUE(pages[0].contains(QStringLiteral("Zeile1")));
  EXPECT_EQ(Band(pdf, 1, true), QString());
  EXPECT_EQ(Band(pdf, 2, true), QStringLiteral("-2-"));
  EXPECT_EQ(Band(pdf, 3, true), QStringLiteral("-3-"));
  for (int i = 1; i <= 3; ++i)
    EXPECT_EQ(Band(pdf, i, false), QStringLiteral("Seite%1von3").arg(i));
  // The installed page handler is the print component's own again afterwards.
  EXPECT_FALSE(print->OnPagePrepaint.Assigned());
  // The editor shows where the pages end.
  EXPECT_EQ(editor->SoftPageBreaks().size(), 2u);
}

TEST_F(PrintActionsTest, ADocumentWithoutPagesOnlyBeeps) {
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  AnsiString error;
  const std::string pdf = Path("leer.pdf");
  EXPECT_EQ(module->rvActionQuickPrint1->PrintEditor(editor, "Leer", 1, false, pdf, error), 0);
  EXPECT_FALSE(fs::exists(pdf));
  EXPECT_EQ(services->Beeps.size(), 1u);
  Drive(""); // no form may show
  module->rvActionPrintPreview1->ExecuteTarget(editor);
  module->rvActionPrint1->ExecuteTarget(editor);
  EXPECT_TRUE(driver_->Succeeded());
  EXPECT_EQ(services->Beeps.size(), 3u);
}

TEST_F(PrintActionsTest, PreviewPagesThroughTheDocumentAndPrintsThroughItsPartner) {
  AddLines(150);
  HeaderInfo()->Text = "Kopf &p";
  Drive("TfrmRVPreview: expect lblPage~Seite 1 von 3; click btnNext; click btnNext; "
        "expect lblPage~Seite 3 von 3; key Prior; expect lblPage~Seite 2 von 3; "
        "click btnLast; expect lblPage~Seite 3 von 3; click btnFirst; "
        "expect lblPage~Seite 1 von 3; result 2\n");
  module->rvActionPrintPreview1->ExecuteTarget(editor);
  EXPECT_TRUE(driver_->Succeeded()) << (driver_->Failures().empty() ? "" : driver_->Failures()[0]);
  ASSERT_EQ(driver_->Handled().size(), 1u);
  EXPECT_FALSE(print->OnPagePrepaint.Assigned());

  // The print button closes the preview with OK and the print action carries on (its dialog).
  Drive("TfrmRVPreview: click btnPrint\nTPrintDialog: result 2\n");
  module->rvActionPrintPreview1->ExecuteTarget(editor);
  EXPECT_TRUE(driver_->Succeeded());
  ASSERT_EQ(driver_->Handled().size(), 2u);
  EXPECT_EQ(driver_->Handled()[1], "TPrintDialog");
}

TEST_F(PrintActionsTest, ThePreviewShowsHeaderAndFooterOnItsPage) {
  AddLines(20);
  TfrmRVPreview preview(nullptr, "Tahoma");
  print->AssignSource(editor);
  print->OnPagePrepaint = TRVPagePrepaintEvent(
      this, [this](TObject*, int pageNo, TCanvas* canvas, bool, const TRect&, const TRect& area) {
        DrawHeaderFooter(canvas, pageNo, print->PagesCount(), area);
      });
  ASSERT_EQ(print->FormatPages(), 1);
  preview.SetPrint(print);
  const QImage page = print->PageImage(1, 1.0);
  const TRect area = print->PrintAreaRect();
  auto inkBetween = [&](int top, int bottom) {
    int ink = 0;
    for (int y = std::max(0, top); y < std::min(page.height(), bottom); ++y)
      for (int x = area.Left; x < area.Right; ++x)
        if (qGray(page.pixel(x, y)) < 128) ++ink;
    return ink;
  };
  EXPECT_GT(inkBetween(area.Top - 30, area.Top), 0);       // the header "- 1 -"
  EXPECT_EQ(inkBetween(area.Bottom, area.Bottom + 30), 0); // no footer text
  FooterInfo()->Text = "Fuß";
  const QImage withFooter = print->PageImage(1, 1.0);
  int ink = 0;
  for (int y = area.Bottom; y < area.Bottom + 30; ++y)
    for (int x = area.Left; x < area.Right; ++x)
      if (qGray(withFooter.pixel(x, y)) < 128) ++ink;
  EXPECT_GT(ink, 0);
  print->OnPagePrepaint = nullptr;
}

TEST_F(PrintActionsTest, PageSetupAppliesMarginsPaperHeaderAndStartPage) {
  bool changed = false;
  module->rvActionPageSetup1->OnChange = TNotifyEvent(this, [&](TObject*) { changed = true; });
  Drive("TfrmRVPageSetup: set edLeft=30; set edTop=12,5; set edRight=Unsinn; "
        "set edHeader=Seite &p; set edFooter=Fußzeile; set edStartPage=5; click rbLandscape; "
        "click btnOk\n");
  EXPECT_TRUE(module->rvActionPageSetup1->RunDialog());
  EXPECT_TRUE(driver_->Succeeded()) << (driver_->Failures().empty() ? "" : driver_->Failures()[0]);
  EXPECT_TRUE(changed);
  EXPECT_DOUBLE_EQ(print->LeftMarginMM(), 30);
  EXPECT_DOUBLE_EQ(print->TopMarginMM(), 12.5);
  EXPECT_DOUBLE_EQ(print->RightMarginMM(), 20); // not a number: the old value stays
  EXPECT_EQ(HeaderInfo()->Text, "Seite &p");
  EXPECT_EQ(FooterInfo()->Text, Utf8ToAnsi("Fußzeile"));
  EXPECT_EQ(RVStartPageNo(), 5);
  EXPECT_EQ(Printer().Orientation(), poLandscape);
  Printer().SetOrientation(poPortrait);

  // Inches show and read the margins in inches; Cancel changes nothing.
  module->rvActionPageSetup1->MarginsUnits = rvpmuInches;
  changed = false;
  Drive("TfrmRVPageSetup: expect edLeft~1,18; expect gbMargins~Zoll; set edLeft=2; "
        "click btnCancel\n");
  EXPECT_FALSE(module->rvActionPageSetup1->RunDialog());
  EXPECT_TRUE(driver_->Succeeded()) << (driver_->Failures().empty() ? "" : driver_->Failures()[0]);
  EXPECT_FALSE(changed);
  EXPECT_DOUBLE_EQ(print->LeftMarginMM(), 30);
  Drive("TfrmRVPageSetup: set edLeft=1; click btnOk\n");
  EXPECT_TRUE(module->rvActionPageSetup1->RunDialog());
  EXPECT_NEAR(print->LeftMarginMM(), 25.4, 1e-9);
}

TEST_F(PrintActionsTest, PageSetupByKeysAndClicksReachesThePrintout) {
  if (!HasPoppler()) GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo) are not installed";
  AddLines(5);
  HeaderInfo()->Text = "";
  WhenShown<TfrmRVPageSetup>([](TfrmRVPageSetup& setup) {
    Retype(setup.edLeft, "35");
    Retype(setup.edTop, "30");
    ClickMiddle(setup.rbLandscape);
    // Return presses the default button (OK).
    ui_input::Key(&setup, VK_RETURN);
  });
  ASSERT_TRUE(module->rvActionPageSetup1->RunDialog());
  EXPECT_DOUBLE_EQ(print->LeftMarginMM(), 35);
  EXPECT_DOUBLE_EQ(print->TopMarginMM(), 30);
  EXPECT_EQ(Printer().Orientation(), poLandscape);

  // The print routine of letteredit --print: a landscape sheet, the text at the new margins.
  AnsiString error;
  const std::string pdf = Path("quer.pdf");
  ASSERT_EQ(module->rvActionQuickPrint1->PrintEditor(editor, "Quer", 1, false, pdf, error), 1)
      << error;
  const FirstWord first = FirstWordOf(pdf);
  EXPECT_NEAR(first.PageWidth, Points(297), 1);
  EXPECT_NEAR(first.PageHeight, Points(210), 1);
  EXPECT_NEAR(first.Left, Points(35), 2);
  EXPECT_GE(first.Top, Points(30) - 1);
  EXPECT_LE(first.Top, Points(30) + 6);
  Printer().SetOrientation(poPortrait);
}

TEST_F(PrintActionsTest, ThePreviewPageShowsHeaderFooterAndBodyWithinTheMargins) {
  AddLines(150);
  HeaderInfo()->Text = "Brief an Kunden"; // the same on every page, centred
  FooterInfo()->Text = "Seite &p von &P"; // the page number, at the left
  FooterInfo()->Alignment = 0;
  std::vector<QImage> shots; // the preview's page area showing pages 2 and 3
  bool scrolls = false;
  WhenShown<TfrmRVPreview>([&shots, &scrolls, this](TfrmRVPreview& preview) {
    // The user makes the window large enough for a whole page at 100 %.
    preview.SetClientWidth(840);
    preview.SetClientHeight(1210);
    QCoreApplication::processEvents();
    preview.cmbZoom->SetFocus();
    for (int i = 0; i < 3; ++i) // "Ganze Seite", 50, 75, 100 %
      ui_input::Key(preview.cmbZoom, VK_DOWN);
    EXPECT_EQ(preview.Zoom(), 100);
    for (int page = 2; page <= 3; ++page) {
      ClickMiddle(preview.btnNext);
      EXPECT_EQ(preview.PageNo(), page);
      TBitmap shot;
      GrabWindow(preview.pnlPage, shot);
      QImage image(shot.Width(), shot.Height(), QImage::Format_RGB32);
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
          image.setPixel(x, y, 0xFF000000u | shot.PixelRGB(x, y));
      shots.push_back(image);
    }
    // At 200 % the sheet is larger than the window: the area scrolls down to its foot.
    preview.cmbZoom->SetFocus();
    ui_input::Key(preview.cmbZoom, VK_DOWN);
    ui_input::Key(preview.cmbZoom, VK_DOWN);
    EXPECT_EQ(preview.Zoom(), 200);
    TControlScrollBar* bar = preview.pnlPage->VertScrollBar();
    scrolls = bar->IsScrollBarVisible() && bar->Range() >= 2 * print->PageRect().Height();
    ClickMiddle(preview.btnClose);
  });
  module->rvActionPrintPreview1->ExecuteTarget(editor);
  EXPECT_TRUE(scrolls);
  ASSERT_EQ(shots.size(), 2u);
  // The sheet is the white rectangle on the grey workspace; at 100 % it has the page's size.
  const QImage& third = shots[1];
  int left = -1, top = -1;
  for (int y = 0; y < third.height() && top < 0; ++y)
    for (int x = 0; x < third.width(); ++x)
      if ((third.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF) {
        left = x;
        top = y;
        break;
      }
  ASSERT_GE(left, 0);
  const TRect page = print->PageRect(), area = print->PrintAreaRect();
  ASSERT_LE(top + page.Height(), third.height());
  // Dark pixels of a band of the sheet (page pixels): count and extent.
  struct Ink {
    int Count = 0, Left = 1 << 20, Right = -1, Top = 1 << 20;
  };
  const auto inkIn = [&](const QImage& shot, int x1, int y1, int x2, int y2) {
    Ink ink;
    for (int y = std::max(0, y1); y < std::min(page.Height(), y2); ++y)
      for (int x = std::max(0, x1); x < std::min(page.Width(), x2); ++x)
        if (qGray(shot.pixel(left + x, top + y)) < 128) {
          ++ink.Count;
          ink.Left = std::min(ink.Left, x);
          ink.Right = std::max(ink.Right, x);
          ink.Top = std::min(ink.Top, y);
        }
    return ink;
  };
  const int gap = 96 / 20 + 30; // the header's gap plus a line
  const Ink header = inkIn(third, 0, area.Top - gap, page.Width(), area.Top);
  const Ink footer = inkIn(third, 0, area.Bottom, page.Width(), area.Bottom + gap);
  const Ink body = inkIn(third, 0, area.Top, page.Width(), area.Bottom);
  ASSERT_GT(header.Count, 0);
  ASSERT_GT(footer.Count, 0);
  ASSERT_GT(body.Count, 0);
  // The header centred over the print area, the footer at its left, the body's lines starting at
  // the left margin with the first line at the top margin.
  EXPECT_NEAR((header.Left + header.Right) / 2.0, (area.Left + area.Right) / 2.0, 3);
  EXPECT_NEAR(footer.Left, area.Left, 2);
  EXPECT_NEAR(body.Left, area.Left, 2);
  EXPECT_GE(body.Top, area.Top);
  EXPECT_LE(body.Top, area.Top + 8);
  // Nothing in the margins beside the print area, nor above the header or below the footer.
  EXPECT_EQ(inkIn(third, 0, 0, area.Left - 1, page.Height()).Count, 0);
  EXPECT_EQ(inkIn(third, area.Right + 1, 0, page.Width(), page.Height()).Count, 0);
  EXPECT_EQ(inkIn(third, 0, 0, page.Width(), area.Top - gap).Count, 0);
  EXPECT_EQ(inkIn(third, 0, area.Bottom + gap, page.Width(), page.Height()).Count, 0);
  // Page 2 shows the same header but another page number in its footer.
  const QImage& second = shots[0];
  const auto band = [&](const QImage& shot, int y1, int y2) {
    return shot.copy(left + area.Left, top + y1, area.Width(), y2 - y1);
  };
  EXPECT_EQ(band(second, area.Top - gap, area.Top), band(third, area.Top - gap, area.Top));
  EXPECT_NE(band(second, area.Bottom, area.Bottom + gap),
            band(third, area.Bottom, area.Bottom + gap));
}

TEST_F(PrintActionsTest, PageSetupOffersThePapersAndBinsOfTheChosenPrinter) {
  CupsScheduler cups({{"Buero", true, true}, {"Ohne", false, false}});
  if (!cups.Running()) GTEST_SKIP() << cups.Why();
  Printer().Refresh();
  const auto items = [](TComboBox* box) {
    std::vector<AnsiString> texts;
    for (int i = 0; i < box->Items()->Count(); ++i)
      texts.push_back(box->Items()->Strings(i));
    std::sort(texts.begin(), texts.end());
    return texts;
  };
  PrinterChoice().PrinterName = "Ohne";
  {
    TfrmRVPageSetup setup(nullptr, "Tahoma");
    ASSERT_TRUE(setup.SetUp(print));
    EXPECT_EQ(items(setup.cmbPaper), (std::vector<AnsiString>{"A4", "Letter"}));
    EXPECT_FALSE(setup.cmbBin->Enabled()); // only "Automatisch"
  }
  PrinterChoice().PrinterName = "Buero";
  WhenShown<TfrmRVPageSetup>([&](TfrmRVPageSetup& setup) {
    EXPECT_EQ(items(setup.cmbPaper), (std::vector<AnsiString>{"A4", "A5", "Letter"}));
    EXPECT_EQ(setup.cmbBin->Items()->Count(), 4);
    // The keyboard walks the papers to A5 and the bins to the last one.
    setup.cmbPaper->SetFocus();
    ui_input::Key(setup.cmbPaper, VK_HOME);
    while (setup.cmbPaper->Text() != "A5" &&
           setup.cmbPaper->ItemIndex() + 1 < setup.cmbPaper->Items()->Count())
      ui_input::Key(setup.cmbPaper, VK_DOWN);
    ui_input::Key(setup.cmbPaper, VK_TAB);
    ui_input::Key(setup.cmbBin, VK_END);
    ClickMiddle(setup.btnOk);
  });
  ASSERT_TRUE(module->rvActionPageSetup1->RunDialog());
  EXPECT_EQ(Printer().PaperName(), "A5");
  EXPECT_EQ(Printer().BinName, Printer().Bins().back());
  EXPECT_DOUBLE_EQ(Printer().PageSizeMM().WidthMM, 148);
  EXPECT_DOUBLE_EQ(Printer().PageSizeMM().HeightMM, 210);
  if (HasPoppler()) {
    AddLines(3);
    AnsiString error;
    const std::string pdf = Path("a5.pdf");
    ASSERT_EQ(module->rvActionQuickPrint1->PrintEditor(editor, "A5", 1, false, pdf, error), 1);
    const FirstWord first = FirstWordOf(pdf);
    EXPECT_NEAR(first.PageWidth, Points(148), 1);
    EXPECT_NEAR(first.PageHeight, Points(210), 1);
  }
  Printer().SetPaperName("A4");
}

TEST_F(PrintActionsTest, PrintingReachesTheQueueWithCopiesAndThePrintersList) {
  CupsScheduler cups({{"Buero", true, true}, {"Ohne", false, false}});
  if (!cups.Running()) GTEST_SKIP() << cups.Why();
  Printer().Refresh();
  AddLines(150);
  // With a printer the actions are enabled; without items they are not.
  module->rvActionPrint1->UpdateTarget(editor);
  EXPECT_TRUE(module->rvActionPrint1->Enabled());
  module->rvActionPageSetup1->Update();
  EXPECT_TRUE(module->rvActionPageSetup1->Enabled());

  module->rvActionPrint1->Title = "Auftrag 17";
  Drive("TPrintDialog: expect Printer~Buero; set Pages=1; set FromPage=2; set ToPage=3; "
        "set Copies=2; click OK\n");
  module->rvActionPrint1->ExecuteTarget(editor);
  EXPECT_TRUE(driver_->Succeeded()) << (driver_->Failures().empty() ? "" : driver_->Failures()[0]);
  const std::string job = cups.WaitForOutput("Buero", 100);
  ASSERT_EQ(job.substr(0, 5), "%PDF-");
  const std::string arguments = cups.JobArguments("Buero");
  EXPECT_EQ(arguments.substr(0, arguments.find('\n')), "Auftrag 17");
  EXPECT_NE(arguments.find("\n2\n"), std::string::npos) << arguments;
  if (HasPoppler()) {
    const std::string copy = Path("job.pdf");
    std::ofstream(copy, std::ios::binary) << job;
    const std::vector<QStringList> pages = PageLines(copy);
    ASSERT_EQ(pages.size(), 2u); // pages 2 and 3, once: the service makes the copies
    EXPECT_EQ(Band(copy, 1, true), QStringLiteral("-2-"));
    EXPECT_EQ(Band(copy, 2, true), QStringLiteral("-3-"));
  }

  // The library's printer list: "Default" and each queue with its bins.
  ppFreePrinterList();
  const TXPrinters printers = BuildXPrinters();
  ASSERT_EQ(printers.size(), 3u);
  EXPECT_EQ(printers[0].PrinterName, "Default");
  EXPECT_EQ(printers[0].BinNames.size(), 4u); // the default printer's: "Default" and three bins
  EXPECT_EQ(printers[0].BinNames.front(), "Default");
  const TXPrinter& buero = printers[1].PrinterName == "Buero" ? printers[1] : printers[2];
  const TXPrinter& ohne = printers[1].PrinterName == "Buero" ? printers[2] : printers[1];
  EXPECT_EQ(buero.BinNames.size(), 4u);
  EXPECT_EQ(ohne.BinNames, std::vector<AnsiString>{"Default"});
  EXPECT_EQ(ppPrinterList().DefaultPrinterName(), "Buero");
  ppFreePrinterList();
}

TEST_F(PrintActionsTest, WithoutAPrintServiceTheListHasOnlyDefault) {
  setenv("CUPS_SERVER", (folder_ + "/kein.sock").c_str(), 1);
  ppFreePrinterList();
  Printer().Refresh();
  const TXPrinters printers = BuildXPrinters();
  ASSERT_EQ(printers.size(), 1u);
  EXPECT_EQ(printers[0].PrinterName, "Default");
  EXPECT_EQ(printers[0].BinNames, std::vector<AnsiString>{"Default"});
  AddLines(3);
  module->rvActionPrintPreview1->UpdateTarget(editor);
  EXPECT_FALSE(module->rvActionPrintPreview1->Enabled());
  module->rvActionPageSetup1->Update();
  EXPECT_FALSE(module->rvActionPageSetup1->Enabled());
  // Printing to a printer fails with a message, not silently.
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  Drive("MessageBox: capture; result 1\n");
  module->rvActionQuickPrint1->ExecuteTarget(editor);
  EXPECT_EQ(driver_->Handled(), std::vector<AnsiString>{"MessageBox"});
  unsetenv("CUPS_SERVER");
  ppFreePrinterList();
}

// A print service that takes connections but never answers must not hold the library's load.
TEST(PrinterListTest, AServiceThatDoesNotAnswerLeavesOnlyDefault) {
  const TestFolder folder;
  const std::string path = folder.Native() + "/s.sock";
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  listen(fd, 8);
  setenv("CUPS_SERVER", path.c_str(), 1);
  ppFreePrinterList();
  const auto start = std::chrono::steady_clock::now();
  const TXPrinters printers = BuildXPrinters();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
  ASSERT_EQ(printers.size(), 1u);
  EXPECT_EQ(printers[0].BinNames, std::vector<AnsiString>{"Default"});
  unsetenv("CUPS_SERVER");
  ppFreePrinterList();
  Printer().Refresh();
  close(fd);
}

TEST(PrinterListTest, FindingPrintersByName) {
  TppPrinterList list;
  list.AddPrinter(std::make_unique<TppPrinterInfo>("Laser", AnsiString("LaserDev"), AnsiString(),
                                                   AnsiString(), true));
  list.AddPrinter(std::make_unique<TppPrinterInfo>("Canon Farbe", AnsiString("Canon"), AnsiString(),
                                                   AnsiString(), true));
  list.SetDefaultDevice("LaserDev");
  struct Case {
    const char* Name;
    const char* Found;
  } cases[] = {{"Default", "Laser"},
               {"Canon Farbe", "Canon Farbe"},
               {"LaserDev on LPT1:", "Laser"},
               {"Canon", "Canon Farbe"},
               {"Unbekannt", "Laser"}};
  for (const Case& c : cases) {
    TppPrinterInfo* found = list.FindPrinter(c.Name);
    ASSERT_NE(found, nullptr) << c.Name;
    EXPECT_EQ(found->PrinterName(), c.Found) << c.Name;
  }
  TppPrinterSetup setup(list);
  setup.SetPrinterName("Current");
  EXPECT_EQ(setup.PrinterName(), "Default");
  setup.SetPrinterName("Canon");
  EXPECT_EQ(setup.PrinterName(), "Canon Farbe");
  EXPECT_EQ(setup.BinName(), "Default");
}

} // namespace
