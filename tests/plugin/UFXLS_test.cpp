// The grid-price functions and dialog: the width and height rule, the band lookup in grid
// workbooks made here, the price kept on acceptance, and the five script functions run by the
// price export, every dialog driven through the modal driver with real key and mouse input.
#include "plugin/UFXLS.h"

#include "common/DBStringGrid.h"

#include "common/DCChoice.h"
#include "common/TFlatButtonUnit.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StringLists.h"
#include "platform/ui/BridgeWidget.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ModalDriver.h"
#include "plugin/Rasterpreise.h"
#include "plugin/UExpressionBaseXLS.h"
#include "common/TextRoutines.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/plugin/support/PluginTestSupport.h"
#include "tests/support/TestPlatformServices.h"
#include "tools/support/GridWorkbook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

namespace {

// The import's status window comes and goes by itself, once per import.
const std::string kStatusWindows = "TSMIStatusForm:\nTSMIStatusForm:\nTSMIStatusForm:\n";

using gridbook::Num;
using gridbook::Txt;

// ---- the free routines -------------------------------------------------------------------------

TEST(SplitDimensions, ABlankInTheWidthSplitsItAndTheHeightFieldIsIgnored) {
  const struct {
    const char *B, *H, *Width, *Height;
  } cases[] = {
      {"1000 500", "", "1000", "500"},
      {"  1000 500  ", "700", "1000", "500"},
      {"1000", " 500 ", "1000", "500"},
      {"1000", "", "1000", ""},
      {"", "", "", ""},
      // 20 characters from the blank on (the blank counted), then trimmed.
      {"1 123456789012345678901234", "", "1", "1234567890123456789"},
      {"1000  500 x", "", "1000", "500 x"},
  };
  for (const auto& c : cases) {
    AnsiString b = c.B, h = c.H;
    SplitDimensions(b, h);
    EXPECT_EQ(b, c.Width) << c.B << "|" << c.H;
    EXPECT_EQ(h, c.Height) << c.B << "|" << c.H;
  }
}

TEST(KeepNumberChars, KeepsDigitsTheDecimalSeparatorAndALeadingMinus) {
  const struct {
    const char *Text, *Kept;
  } cases[] = {
      {"1.234,50 €", "1234,50"},
      {"35,0000", "35,0000"},
      {"-12,5000", "-12,5000"},
      {"EUR -7,25", "-7,25"},
      {"5-3", "53"}, // a minus inside the number is no sign
      {"--4", "-4"},
      {"-", ""}, // a dash, no sign
      {"- \u20ac", ""},
      {"abc", ""},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(KeepNumberChars(Utf8ToAnsi(c.Text)), Utf8ToAnsi(c.Kept)) << c.Text;
}

TEST(XlsFileDirective, TheFirstDirectiveNamesTheWorkbook) {
  const struct {
    const char *Script, *Name;
  } cases[] = {
      {"{xlsfile://Raster.xls}\r\nbegin end.", "Raster.xls"},
      {"begin { {xlsfile://a.xls} } end. {xlsfile://b.xls}", "a.xls"},
      {"{xlsfile://offen.xls", "offen.xls"},
      {"{XLSFILE://gross.xls}", ""},
      {"begin end.", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TExpressionBaseXLS::XlsFileDirective(c.Script), c.Name) << c.Script;
  TStringList list;
  list.SetValues("ConnectPath", "C:\\Daten");
  EXPECT_EQ(TExpressionBaseXLS::RasterFilesFolder(&list), "C:\\Daten\\RASTERFILES\\");
  list.SetValues("ConnectPath", "C:\\Daten\\");
  EXPECT_EQ(TExpressionBaseXLS::RasterFilesFolder(&list), "C:\\Daten\\RASTERFILES\\");
}

// ---- the dialog on its own ---------------------------------------------------------------------

// A small grid: widths 0 | 500 1000 1500, heights 0 | 400 800, and prices that name their cell.
gridbook::Rows SmallGrid() {
  return {{Num(0), Num(500), Num(1000), Num(1500)},
          {Num(400), Num(11), Num(12), Txt("1.234,50 \x80")},
          {Num(800), Num(21), Num(-22.5), Txt("auf Anfrage")}};
}

class GridDialog : public ::testing::Test {
protected:
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TestFolder folder;

  // The preview keeps its placement in the user settings beside the host.
  void SetUp() override { SetHostFolder(folder.System()); }
  void TearDown() override { SetHostFolder(""); }
  std::string Settings() const {
    std::ifstream in(folder.Native() + "/UserMode.INI", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  AnsiString Book(const gridbook::Rows& rows, int version = 8, const char* name = "grid.xls") {
    const auto bytes = gridbook::Workbook(rows, version);
    folder.Write(name, std::string(bytes.begin(), bytes.end()));
    return folder.System() + name;
  }

  // Shows the dialog with the rules of one showing; the dialog stays for a look afterwards.
  std::unique_ptr<TFXLS> Show(const AnsiString& path, const std::string& actions,
                              const AnsiString& price = "99", int* result = nullptr) {
    auto driver = TModalDriver::FromText(kStatusWindows + "TFXLS: " + actions + "\n");
    driver->Install();
    auto dialog = std::make_unique<TFXLS>(nullptr);
    dialog->FWorkbookPath = path;
    dialog->FPrice = price;
    const int modalResult = dialog->ShowModal();
    if (result != nullptr) *result = modalResult;
    EXPECT_TRUE(driver->Succeeded()) << (driver->Failures().empty() ? "" : driver->Failures()[0]);
    return dialog;
  }
};

TEST_F(GridDialog, LooksThePriceUpInTheBandsOfTheTypedWidthAndHeight) {
  const AnsiString path = Book(SmallGrid());
  const struct {
    const char *Width, *Height, *Status, *Price;
    bool Ok;
  } cases[] = {
      {"700", "300", "Preis gefunden:<B> 12,0000</B>", "12,0000", true},
      // A value on the bound between two bands belongs to the lower one.
      {"500", "400", "Preis gefunden:<B> 11,0000</B>", "11,0000", true},
      {"500,5", "400,5", "Preis gefunden:<B> -22,5000</B>", "-22,5000", true},
      {"0", "0", "Preis gefunden:<B> 11,0000</B>", "11,0000", true},
      {"1500", "1", "Preis gefunden:<B> 1.234,50 \x80</B>", "1234,50", true},
      {"1000 800", "", "Preis gefunden:<B> -22,5000</B>", "-22,5000", true},
      // Outside the bounds: nothing, or only the half that was found.
      {"1501", "400", "Zeile gefunden.", "99", false},
      {"600", "801", "Spalte gefunden.", "99", false},
      {"-1", "-1", "Kein Preis gefunden.", "99", false},
      {"", "", "Kein Preis gefunden.", "99", false},
      // A typed text that is no number finds no band (the system read it as 0).
      {"abc", "400", "Die Breite ist keine Zahl.", "99", false},
      {"700", "x1", "Die H\xF6he ist keine Zahl.", "99", false},
      {"1.000", "x", "Breite und H\xF6he sind keine Zahlen.", "99", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Width) + " x " + c.Height);
    auto dialog =
        Show(path, std::string("set DB=") + c.Width + "; set DH=" + c.Height + "; result 2");
    EXPECT_NE(dialog->StatusText().find(Utf8ToAnsi(AnsiToUtf8(c.Status))), AnsiString::npos)
        << dialog->StatusText();
    EXPECT_EQ(dialog->FPrice, c.Price);
    EXPECT_EQ(dialog->FOK->Enabled(), c.Ok);
  }
}

TEST_F(GridDialog, AFailedLookupAfterAFoundPriceGivesTheRequestPriceBack) {
  int result = 0;
  auto dialog =
      Show(Book(SmallGrid()), "set DB=700; set DH=300; expect HLR~12,0000; set DB=5000; key Return",
           "99", &result);
  EXPECT_EQ(result, mrOk);
  EXPECT_EQ(dialog->FPrice, "99");
  EXPECT_FALSE(dialog->FOK->Enabled());
}

TEST_F(GridDialog, AWorkbookOfOneRowOrOneColumnFindsNoBand) {
  const struct {
    gridbook::Rows Rows;
    const char* Status;
  } cases[] = {
      {{{Num(0), Num(500), Num(1000)}}, "Spalte gefunden."},
      {{{Num(0)}, {Num(400)}, {Num(800)}}, "Zeile gefunden."},
  };
  for (const auto& c : cases) {
    auto dialog = Show(Book(c.Rows), "set DB=400; set DH=300; result 2");
    EXPECT_NE(dialog->StatusText().find(c.Status), AnsiString::npos) << dialog->StatusText();
    EXPECT_FALSE(dialog->FOK->Enabled());
  }
}

TEST_F(GridDialog, AMissingWorkbookLeavesOnlyCancelAndEnter) {
  int result = 0;
  auto dialog =
      Show(folder.System() + "fehlt.xls", "set DB=700; set DH=300; key Escape", "99", &result);
  EXPECT_EQ(result, mrCancel);
  EXPECT_EQ(dialog->StatusText(),
            "<b><FONT color=\"#FF0000\">Keine Rasterpreisliste gefunden!</Font>");
  EXPECT_FALSE(dialog->FOK->Enabled());
  // The title shows the path as the desktop writes it.
  EXPECT_EQ(dialog->Caption(), Utf8ToAnsi(folder.Native() + "/fehlt.xls"));
  dialog = Show(folder.System() + "fehlt.xls", "key Return", "99", &result);
  EXPECT_EQ(result, mrOk);
  EXPECT_EQ(dialog->FPrice, "99");
}

TEST_F(GridDialog, EveryBiffVersionGivesTheSameGrid) {
  for (int version : {2, 3, 4, 5, 8}) {
    SCOPED_TRACE(version);
    auto dialog =
        Show(Book(SmallGrid(), version), "set DB=1500; set DH=400; expect HLR~1.234,50; result 2");
    EXPECT_EQ(dialog->DBGRID->ColCount(), 5);
    EXPECT_EQ(dialog->DBGRID->RowCount(), 4);
    EXPECT_EQ(dialog->DBGRID->Cells(1, 1), "0");
    EXPECT_EQ(dialog->DBGRID->Cells(2, 1), "500,0000");
    EXPECT_EQ(dialog->DBGRID->Cells(4, 2), "1.234,50 \x80");
    EXPECT_EQ(dialog->DBGRID->Col(), 4);
    EXPECT_EQ(dialog->DBGRID->Row(), 2);
  }
}

TEST_F(GridDialog, GridColumnsAreTitledAToZAndAgain) {
  gridbook::Rows rows(1);
  for (int c = 0; c < 28; ++c)
    rows[0].push_back(Num(c));
  auto dialog = Show(Book(rows), "result 2");
  ASSERT_EQ(dialog->DBGRID->ColCount(), 29);
  EXPECT_EQ(dialog->DBGRID->Cells(1, 0), "A");
  EXPECT_EQ(dialog->DBGRID->Cells(26, 0), "Z");
  EXPECT_EQ(dialog->DBGRID->Cells(27, 0), "A");
  EXPECT_EQ(dialog->DBGRID->Cells(28, 0), "B");
  EXPECT_FALSE(dialog->DBGRID->Visible());
}

TEST_F(GridDialog, APreviewPickLooksUpThePickedCellAndLeavesTheFields) {
  const AnsiString path = Book(gridbook::PriceGrid(40, 12));
  PickedWidth().clear();
  PickedHeight().clear();
  auto driver = TModalDriver::FromText(kStatusWindows +
                                       "TFXLS: set DB=700; set DH=300; click FPREV; result 2\n"
                                       "TFXLSPreview: dblclick DBGRID\n");
  driver->Install();
  TFXLS dialog(nullptr);
  dialog.FWorkbookPath = path;
  dialog.FPrice = "99";
  dialog.ShowModal();
  EXPECT_TRUE(driver->Succeeded());
  TDBStringGrid& grid = *dialog.DBGRID;
  // The grid is back on the dialog, hidden, its current cell the one picked.
  EXPECT_EQ(grid.Parent(), &dialog);
  EXPECT_FALSE(grid.Visible());
  EXPECT_FALSE(grid.OnDblClick.Assigned());
  EXPECT_EQ(PickedWidth(), grid.Cells(grid.Col(), 1));
  EXPECT_EQ(PickedHeight(), grid.Cells(1, grid.Row()));
  EXPECT_FALSE(grid.Col() == 4 && grid.Row() == 3) << "the pick found the typed cell again";
  const AnsiString cell = grid.Cells(grid.Col(), grid.Row());
  EXPECT_EQ(dialog.StatusText(),
            "<FONT color=\"#0000FF\">Preis gefunden:<B> " + cell + "</B></Font>");
  EXPECT_EQ(dialog.FPrice, KeepNumberChars(cell));
  EXPECT_EQ(dialog.DB->Text(), "700");
  EXPECT_EQ(dialog.DH->Text(), "300");
}

TEST_F(GridDialog, ClosingThePreviewPicksNothing) {
  const AnsiString path = Book(gridbook::PriceGrid(40, 12));
  for (const char* close : {"key Escape", "key Return", "click FOK"}) {
    auto driver = TModalDriver::FromText(
        kStatusWindows + "TFXLS: set DB=700; set DH=300; click FPREV; result 2\nTFXLSPreview: " +
        std::string(close) + "\n");
    driver->Install();
    TFXLS dialog(nullptr);
    dialog.FWorkbookPath = path;
    dialog.ShowModal();
    EXPECT_TRUE(driver->Succeeded()) << close;
    EXPECT_EQ(dialog.DBGRID->Col(), 4) << close;
    EXPECT_EQ(dialog.DBGRID->Row(), 3) << close;
    EXPECT_NE(dialog.StatusText().find("28,7500"), AnsiString::npos) << close;
    // The close still remembers the current cell.
    EXPECT_EQ(PickedWidth(), "750,0000") << close;
    EXPECT_EQ(PickedHeight(), "500,0000") << close;
  }
}

TEST_F(GridDialog, TabLeadsFromTheFieldsToTheButtonsAndSpaceOpensThePreview) {
  const AnsiString path = Book(gridbook::PriceGrid(40, 12));
  PickedWidth().clear();
  auto dialog = Show(path, "set DB=700; set DH=300; key Tab; key Space; result 2\n"
                           "TFXLSPreview: key Escape");
  // Closing the preview remembered its current cell: it was open.
  EXPECT_EQ(PickedWidth(), "750,0000");
  // Round the tab order: the fields, then the buttons that are enabled, then the first field.
  auto order = Show(path, "set DB=700; set DH=300; key Tab; key Tab; key Tab; key Tab; result 2");
  EXPECT_EQ(order->ActiveControl(), order->DB);
}

TEST_F(GridDialog, EnterPressesTheFocusedButtonAndElsewhereAccepts) {
  // Real keys, sent where the focus is.
  const AnsiString path = Book(SmallGrid());
  enum Target { Field, Cross, Preview, Accept };
  const struct {
    Target Focus;
    int Result;
    bool PreviewShown;
  } cases[] = {{Field, mrOk, false},
               {Cross, mrCancel, false},
               {Preview, mrCancel, true},
               {Accept, mrOk, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Focus);
    // The driver only lets the import's windows and the forms pass.
    auto driver = TModalDriver::FromText(kStatusWindows + "TFXLS:\nTFXLSPreview:\n");
    driver->Install();
    TFXLS dialog(nullptr);
    dialog.FWorkbookPath = path;
    dialog.FPrice = "99";
    bool previewShown = false;
    // The keys come once the dialog stands and its workbook is read (the import's windows
    // have come and gone).
    std::function<void()> act = [&] {
      if (!dialog.Showing() || Screen()->ActiveCustomForm() != &dialog) {
        ui_bridge::PostCall(act);
        return;
      }
      ui_input::Type(dialog.DB, "700 300");
      TWinControl* targets[] = {dialog.DH, dialog.FCANCEL, dialog.FPREV, dialog.FOK};
      targets[c.Focus]->SetFocus();
      // The preview closes with Escape; the dialog stays open after it.
      ui_bridge::PostCall([&] {
        if (auto* preview = dynamic_cast<TFXLSPreview*>(Screen()->ActiveCustomForm())) {
          previewShown = true;
          ui_input::Key(preview, VK_ESCAPE);
        }
      });
      ui_input::Key(&dialog, VK_RETURN);
      if (c.Focus == Preview) ui_input::Key(&dialog, VK_ESCAPE);
    };
    ui_bridge::PostCall(act);
    EXPECT_EQ(dialog.ShowModal(), c.Result);
    EXPECT_EQ(previewShown, c.PreviewShown);
  }
}

TEST_F(GridDialog, ThePreviewKeepsItsSizeInTheUserSettings) {
  folder.Write("UserMode.INI", "[MODE]\r\nTFXLSPreview.Width=600\r\nTFXLSPreview.Height=420\r\n");
  auto dialog = Show(Book(SmallGrid()), "click FPREV; result 2\nTFXLSPreview: key Escape");
  const std::string settings = Settings();
  for (const char* line : {"TFXLSPreview.Width=600", "TFXLSPreview.Height=420",
                           "TFXLSPreview.Left=", "TFXLSPreview.Top="})
    EXPECT_NE(settings.find(line), std::string::npos) << line << " in " << settings;
}

// A stored size of nothing opened an invisible modal preview (and stored it again): it is
// ignored, and the preview opens and is stored at its own size.
TEST_F(GridDialog, AStoredPreviewSizeOfNothingIsIgnored) {
  folder.Write("UserMode.INI", "[MODE]\r\nTFXLSPreview.Width=0\r\nTFXLSPreview.Height=0\r\n");
  int shownWidth = 0, shownHeight = 0;
  auto driver = TModalDriver::FromText(kStatusWindows +
                                       "TFXLS: click FPREV; result 2\nTFXLSPreview: capture; "
                                       "key Escape\n");
  driver->CaptureSink = [&](const AnsiString&) {
    TCustomForm* preview = nullptr;
    for (int i = 0; i < Screen()->FormCount(); ++i)
      if (Screen()->Forms(i)->ClassName() == "TFXLSPreview") preview = Screen()->Forms(i);
    ASSERT_NE(preview, nullptr);
    shownWidth = preview->ClientWidth();
    shownHeight = preview->ClientHeight();
  };
  driver->Install();
  TFXLS dialog(nullptr);
  dialog.FWorkbookPath = Book(SmallGrid());
  dialog.FPrice = "99";
  dialog.ShowModal();
  EXPECT_TRUE(driver->Succeeded());
  EXPECT_EQ(shownWidth, 450);
  EXPECT_EQ(shownHeight, 340);
  const std::string settings = Settings();
  EXPECT_EQ(settings.find("Width=0\r\n"), std::string::npos) << settings;
  EXPECT_EQ(settings.find("Height=0\r\n"), std::string::npos) << settings;
}

TEST_F(GridDialog, AFileThatIsNoWorkbookGivesAnEmptyGrid) {
  folder.Write("kaputt.xls", "Das ist keine Arbeitsmappe.");
  auto dialog = Show(folder.System() + "kaputt.xls", "set DB=700; set DH=300; result 2");
  EXPECT_EQ(dialog->StatusText(), "<FONT color=\"#FF0000\"><B>Kein Preis gefunden.</B></Font>");
  EXPECT_EQ(dialog->DBGRID->RowCount(), 2); // the title row and one empty row
  EXPECT_TRUE(services->MessageBoxes.empty());
}

// ---- the script functions through the price export ---------------------------------------------

class GridPriceCall : public ::testing::Test {
protected:
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TestFolder folder;

  void TearDown() override { SetHostFolder(""); }
  void SetUp() override {
    SetHostFolder(folder.System());
    const auto bytes = gridbook::Workbook(gridbook::PriceGrid(10, 10), 8);
    folder.Write("RASTERFILES/Raster.xls", std::string(bytes.begin(), bytes.end()));
  }

  AnsiString Request(const AnsiString& script, const char* extra = "benutzer=MB=1000<br>MH=500") {
    return "Verinfo=V5\r\nConnectPath=" + folder.System() + "\r\nPRICE=99\r\nSTOCK=3\r\n" + extra +
           "\r\nEXPRESSION=" + LineBreaksToBr(script, "<br>") + "\r\n";
  }
  AnsiString DefaultScript(const char* workbook = "Raster.xls") {
    return AnsiString("{xlsfile://") + workbook + "}\r\n" + DefaultExpression();
  }

  ExportCall Call(const std::string& rules, const AnsiString& request,
                  std::vector<AnsiString>* handled = nullptr) {
    auto driver = TModalDriver::FromText(kStatusWindows + rules);
    driver->CaptureSink = [](const AnsiString&) {};
    driver->Install();
    const ExportCall call = CallExport(ExternalPriceProvider, request);
    EXPECT_TRUE(driver->Succeeded())
        << (driver->Failures().empty() ? AnsiString("unexpected form") : driver->Failures()[0]);
    if (handled != nullptr) *handled = driver->Handled();
    return call;
  }
};

TEST_F(GridPriceCall, TheDefaultScriptAnswersWithThePriceAndTheDimensions) {
  // The saved dimensions come back into the fields; the user changes the height and accepts.
  const char* const accepts[] = {"expect DB~1000; expect DH~500; set DH=600; click FOK",
                                 "set DH=600; key Return"};
  for (const char* accept : accepts) {
    const ExportCall call = Call(std::string("TFXLS: ") + accept + "\n", Request(DefaultScript()));
    EXPECT_TRUE(call.Result) << accept;
    EXPECT_EQ(AnsiToUtf8(call.Text), "PRICE=47,5000\r\n"
                                     "Stueck=3\r\n"
                                     "SecondLineCol=Maße: 1000mm * 600mm\r\n"
                                     "Einheit=Stück\r\n"
                                     "benutzer=READONLYCOL-Einzelbetrag=1 <br>MB=1000<br>MH=600\r\n"
                                     "Einzelbetrag=47,5000\r\n")
        << accept;
  }
}

TEST_F(GridPriceCall, CancelMissingWorkbookAndEnterWithoutPrice) {
  // Cancelled: no output, no answer.
  ExportCall call = Call("TFXLS: key Escape\n", Request(DefaultScript()));
  EXPECT_FALSE(call.Result);
  EXPECT_TRUE(call.Untouched);
  call = Call("TFXLS: click FCANCEL\n", Request(DefaultScript()));
  EXPECT_FALSE(call.Result);
  // Enter without a price found accepts the request's price, with the typed dimensions.
  const char* const response = "PRICE=99\r\n"
                               "Stueck=3\r\n"
                               "SecondLineCol=Maße: 9000mm * 500mm\r\n"
                               "Einheit=Stück\r\n"
                               "benutzer=READONLYCOL-Einzelbetrag=1 <br>MB=9000<br>MH=500\r\n"
                               "Einzelbetrag=99\r\n";
  call =
      Call("TFXLS: set DB=9000; expect HLR~Zeile gefunden; key Return\n", Request(DefaultScript()));
  EXPECT_TRUE(call.Result);
  EXPECT_EQ(AnsiToUtf8(call.Text), response);
  // A workbook that is not there, and a script without a directive: the same.
  for (const AnsiString& script : {DefaultScript("fehlt.xls"), DefaultExpression()}) {
    call = Call("TFXLS: expect HLR~Keine Rasterpreisliste; set DB=9000; key Return\n",
                Request(script));
    EXPECT_TRUE(call.Result);
    EXPECT_EQ(AnsiToUtf8(call.Text), response);
  }
}

TEST_F(GridPriceCall, APickedPriceIsAcceptedWithTheTypedDimensions) {
  // The double click in the middle of the preview picks the cell under it (53,7500 with the
  // pinned fonts and the remembered preview size).
  // The focus stays on "Vorschau" after the click, where Enter would open the preview again:
  // the price is accepted with "Übernehmen".
  const ExportCall call = Call("TFXLS: set DB=250; set DH=250; click FPREV; expect HLR~53,7500; "
                               "expect DB~250; click FOK\n"
                               "TFXLSPreview: dblclick DBGRID\n",
                               Request(DefaultScript()));
  EXPECT_TRUE(call.Result);
  EXPECT_EQ(AnsiToUtf8(call.Text), "PRICE=53,7500\r\n"
                                   "Stueck=3\r\n"
                                   "SecondLineCol=Maße: 250mm * 250mm\r\n"
                                   "Einheit=Stück\r\n"
                                   "benutzer=READONLYCOL-Einzelbetrag=1 <br>MB=250<br>MH=250\r\n"
                                   "Einzelbetrag=53,7500\r\n");
}

// The looked-up cell's number through the whole call: a number that is not finite, or too large
// for the price's digits, is no price (the dialog says so and Enter keeps the request's price);
// nor is a cell without a digit.
TEST_F(GridPriceCall, ACellWhoseNumberNoPriceCanShowIsNoPrice) {
  const struct {
    gridbook::Cell Cell;
    const char* Status; // the status line after the lookup
    const char* Price;  // the PRICE line of the answer after Enter ("" when there is none)
  } cases[] = {
      {Num(std::nan("")), "Kein Preis gefunden", "PRICE=99"},
      {Num(HUGE_VAL), "Kein Preis gefunden", "PRICE=99"},
      {Num(-HUGE_VAL), "Kein Preis gefunden", "PRICE=99"},
      {Num(1e300), "Kein Preis gefunden", "PRICE=99"},
      {Txt("1E300"), "Kein Preis gefunden", "PRICE=99"},
      {Txt("2,5E3"), "Preis gefunden:", "PRICE=2500,0000"},
      {Num(1e17), "Preis gefunden:", "PRICE=100000000000000000,0000"},
      {Num(-22.5), "Preis gefunden:", "PRICE=-22,5000"},
      {Txt("-"), "Kein Preis gefunden", "PRICE=99"},
      {Txt(","), "Kein Preis gefunden", "PRICE=99"},
      {Txt(""), "Kein Preis gefunden", "PRICE=99"},
      {Txt("auf Anfrage"), "Kein Preis gefunden", "PRICE=99"},
  };
  for (const auto& c : cases) {
    const auto bytes = gridbook::Workbook(
        {{Num(0), Num(500), Num(1000)}, {Num(400), Num(1), Num(2)}, {Num(800), Num(3), c.Cell}}, 8);
    folder.Write("RASTERFILES/Raster.xls", std::string(bytes.begin(), bytes.end()));
    const ExportCall call = Call(std::string("TFXLS: set DB=700; set DH=700; expect HLR~") +
                                     c.Status + "; key Return\n",
                                 Request(DefaultScript()));
    EXPECT_TRUE(call.Result) << c.Status << " " << c.Price;
    const std::string text = AnsiToUtf8(call.Text);
    const std::size_t line = text.find("PRICE=");
    const std::string price =
        line == std::string::npos ? "" : text.substr(line, text.find("\r\n", line) - line);
    EXPECT_EQ(price, c.Price) << text;
  }
}

TEST_F(GridPriceCall, ResultFunctionsKeepTheLastAcceptedCall) {
  const AnsiString script =
      "{xlsfile://Raster.xls}\r\n"
      "begin\r\n"
      "  OutPut(XLSResultWidth + '|' + XLSResultHeigth + '|' + XLSResultPrice, a_parttext1);\r\n"
      "  if XLS('1000 500', '', True) then OutPut('ja', a_parttext2);\r\n"
      "  if XLS('2000', '2000') then OutPut('nein', a_parttext2);\r\n"
      "  OutPut(XLSResultWidth + '|' + XLSResultHeigth + '|' + XLSResultStock + '|' + "
      "XLSResultPrice, a_partnumber);\r\n"
      "end.";
  std::vector<AnsiString> handled;
  const ExportCall call =
      Call("TFXLS: expect HLR~35,0000; click FOK\nTFXLS: expect HLR~210,0000; key Escape\n",
           Request(script, "STOCK=3"), &handled);
  EXPECT_EQ(std::count(handled.begin(), handled.end(), AnsiString("TFXLS")), 2);
  EXPECT_TRUE(call.Result);
  EXPECT_EQ(AnsiToUtf8(call.Text), "PRICE=99\r\n"
                                   "Bezeichnung1=||\r\n"
                                   "Bezeichnung2=ja\r\n"
                                   "Artikelnummer=1000|500|3|35,0000\r\n");
}

} // namespace
