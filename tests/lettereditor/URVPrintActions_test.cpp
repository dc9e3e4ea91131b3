// The print actions on a real editor: the header and footer on the pages, the preview and the
// page set-up driven through the modal driver, printing through the print dialog and quick print
// to a print service of the test's own, and the printer list the library builds at load.
#include "lettereditor/URVPrintActions.h"
#include "lettereditor/XPrinters.h"
#include "lettereditor/ppPrinterList.h"

#include "platform/rtl/CodePages.h"
#include "platform/rvpack/RVPageSetupForm.h"
#include "platform/rvpack/RVPreviewForm.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/ModalDriver.h"
#include "platform/ui/Printers.h"
#include "platform/ui/StdCtrls.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/support/CupsScheduler.h"
#include "tests/support/TestPlatformServices.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class PrintActionsTest : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/printactions-XXXXXX";
    folder_ = mkdtemp(pattern);
    form.SetBounds(100, 100, 500, 360);
    style = new TRVStyle(&form);
    editor = new TRVEdit(&form);
    editor->SetParent(&form);
    editor->SetBounds(0, 0, 480, 320);
    editor->SetStyle(style);
    print = new TRVPrint(&form);
    print->SetName("RVPrint1");
    panel = new TRVAControlPanel(&form);
    panel->SetRVPrint(print);
    panel->SetDefaultControl(editor);
    form.Show();
    editor->SetFocus();
    Printer().SetPaperName("A4");
    Printer().SetOrientation(poPortrait);
    ResetHeaderFooter();
  }
  void TearDown() override {
    form.Hide();
    if (driver_) driver_->Uninstall();
    fs::remove_all(folder_);
    RVAControlPanelValues() = TRVAControlPanelValues{};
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

  TModalDriver& Drive(const std::string& rules) {
    if (driver_) driver_->Uninstall();
    driver_ = TModalDriver::FromText(rules);
    driver_->CaptureSink = [this](const AnsiString& line) { Captured.push_back(line); };
    driver_->WatchdogMilliseconds = 15000;
    driver_->Install();
    return *driver_;
  }
  void AddLines(int count) {
    for (int i = 0; i < count; ++i)
      editor->AddNL("Zeile " + std::to_string(i + 1), 0, 0);
    editor->Format();
  }
  std::string Path(const char* name) const { return folder_ + "/" + name; }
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

  std::vector<AnsiString> Captured;
  std::string folder_;
  std::unique_ptr<TModalDriver> driver_;
  TForm form{nullptr};
  TRVStyle* style = nullptr;
  TRVEdit* editor = nullptr;
  TRVPrint* print = nullptr;
  TRVAControlPanel* panel = nullptr;
  TrvActionsResource* module = new TrvActionsResource(&form);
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
  char pattern[] = "/tmp/silent-XXXXXX";
  const std::string folder = mkdtemp(pattern);
  const std::string path = folder + "/s.sock";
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
  fs::remove_all(folder);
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
