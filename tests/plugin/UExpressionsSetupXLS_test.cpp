// The grid-price setup dialog opened by the setup export as the host opens it: the modal driver
// edits, tests with the grid-price dialog answered, chooses workbooks and answers the questions
// with real input; "capture" steps are where a test looks at the dialog in the middle of its work.
#include "plugin/UExpressionsSetupXLS.h"

#include "common/HTMListBox.h"
#include "common/TFlatButtonUnit.h"
#include "lettereditor/controller/URVAPopupMenu.h"
#include "lettereditor/controller/uRVController.h"
#include "platform/richtext/RVEdit.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/ui/Clipbrd.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ModalDriver.h"
#include "platform/ui/QtBridge.h"
#include "platform/ui/ScriptEdits.h"
#include "plugin/Rasterpreise.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/plugin/support/PluginTestSupport.h"
#include "tests/shared/ChildProcess.h"
#include "tools/support/GridWorkbook.h"
#include "tests/support/TestPlatformServices.h"
#include "tests/support/DriverFailures.h"

#include <QtGui/QTextDocument>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// A workbook whose every size costs 777: width up to 5000, height up to 5000.
gridbook::Rows FlatGrid() {
  using gridbook::Num;
  return {{Num(0), Num(5000)}, {Num(5000), Num(777)}};
}

// The platform's own services: the file dialogs show, and the driver answers them.
class GridSetup : public ::testing::Test {
protected:
  TestFolder folder;
  std::unique_ptr<TModalDriver> driver;

  void SetUp() override {
    SetHostFolder(folder.System());
    SetLibraryFolder(folder.System() + "lib\\");
    fs::create_directories(Native("lib"));
    fs::create_directories(Native("RASTERFILES"));
  }
  void TearDown() override {
    SetLibraryFolder("");
    SetHostFolder("");
  }

  std::string Native(const std::string& relative) const { return folder.Native() + "/" + relative; }
  void Workbook(const std::string& relative, const gridbook::Rows& rows) const {
    fs::create_directories(fs::path(Native(relative)).parent_path());
    ASSERT_TRUE(gridbook::WriteFile(Native(relative), gridbook::Workbook(rows, 8)));
  }
  std::string Read(const std::string& relative) const {
    std::ifstream in(Native(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The request as the host passes it, with this test's data folder.
  AnsiString Request(const std::vector<const char*>& scriptLines) const {
    return RequestText({"Verinfo=V5", "PRICE=99"}) + "ConnectPath=" + folder.System() + "\r\n" +
           "EXPRESSION=" + BrJoined(scriptLines) + "\r\n";
  }

  // The setup call under the rules (UTF-8); each "capture" of the setup dialog calls the next
  // checkpoint with the dialog.
  ExportCall Setup(const AnsiString& request, const std::string& rules,
                   std::vector<std::function<void(TExpressionSetupXLS&)>> checkpoints = {}) {
    driver = TModalDriver::FromText(rules);
    std::size_t next = 0;
    driver->CaptureSink = [&](const AnsiString& line) {
      if (line.rfind("form TExpressionSetupXLS", 0) != 0) return;
      auto* form = dynamic_cast<TExpressionSetupXLS*>(Screen()->ActiveForm());
      ASSERT_NE(form, nullptr);
      ASSERT_LT(next, checkpoints.size()) << "a capture without a checkpoint";
      checkpoints[next++](*form);
    };
    driver->Install();
    const ExportCall call = CallExport(ExternalPriceProviderSetup, request);
    driver->Uninstall();
    EXPECT_EQ(next, checkpoints.size()) << "checkpoints not reached";
    return call;
  }

  std::string Failures() const { return DriverFailures(*driver); }
};

// The value of a response line.
AnsiString Value(const AnsiString& response, const char* name) {
  TStringList list;
  list.SetText(response);
  return list.Values(name);
}

const std::vector<const char*> kPriceScript = {
    "{xlsfile://A.xls}", "begin", "  if XLS('1000', '500') then OutPut(XLSResultPrice, a_price);",
    "end."};

TEST_F(GridSetup, TestRunsUseTheEditedDirectiveAndAcceptWritesTheScriptBack) {
  Workbook("RASTERFILES/A.xls", gridbook::PriceGrid(10, 10));
  Workbook("RASTERFILES/B.xls", FlatGrid());
  const AnsiString request = Request(kPriceScript);
  // The first test finds 35 in A.xls; the directive typed over it, before any "Übernehmen", makes
  // the second test find B.xls's 777.
  const ExportCall accepted =
      Setup(request, "TExpressionSetupXLS: click RunBtn; expect HLRESULT~<b>Price:</b> 35; "
                     "set Memo={xlsfile://B.xls} begin if XLS('1000', '500') then "
                     "OutPut(XLSResultPrice, a_price)\\; end.; click RunBtn; "
                     "expect HLRESULT~<b>Price:</b> 777; click FlatButton1\n"
                     "TFXLS: key Return\nTFXLS: key Return\nTSMIStatusForm:\nTSMIStatusForm:\n");
  EXPECT_EQ(Failures(), "");
  EXPECT_TRUE(accepted.Result);
  EXPECT_EQ(Value(accepted.Text, "EXPRESSION"),
            "{xlsfile://B.xls} begin if XLS('1000', '500') then OutPut(XLSResultPrice, "
            "a_price); end.<br>");
  // The whole request comes back, the price line as it came.
  EXPECT_EQ(Value(accepted.Text, "PRICE"), "99");
  EXPECT_EQ(Value(accepted.Text, "Verinfo"), "V5");

  const ExportCall cancelled =
      Setup(request, "TExpressionSetupXLS: set Memo=begin end.; click FlatButton2\n");
  EXPECT_EQ(Failures(), "");
  EXPECT_FALSE(cancelled.Result);
  EXPECT_TRUE(cancelled.Untouched);
}

TEST_F(GridSetup, ChoosingAWorkbookCopiesItWhereNeededAndRewritesTheFirstDirective) {
  Workbook("elsewhere/A.xls", FlatGrid());
  Workbook("elsewhere/B.xls", FlatGrid());
  Workbook("elsewhere/Preis}Liste.xls", FlatGrid());
  fs::create_directory_symlink(Native("RASTERFILES"), Native("linked"));
  const struct {
    const char* Situation;
    const char* Chosen;   // relative to the data folder
    const char* Question; // the rule answering the overwrite question, or none
    bool Replaced;        // RASTERFILES/A.xls holds the chosen workbook afterwards
    const char* Directive;
  } cases[] = {
      {"in the folder", "RASTERFILES/A.xls", nullptr, false, "A.xls"},
      {"in the folder through a linked folder", "linked/A.xls", nullptr, false, "A.xls"},
      {"in the folder through ..", "elsewhere/../RASTERFILES/A.xls", nullptr, false, "A.xls"},
      {"elsewhere, new", "elsewhere/B.xls", nullptr, false, "B.xls"},
      {"elsewhere, existing, Ja", "elsewhere/A.xls", "TFSB_BOX: click FB_OK", true, "A.xls"},
      {"elsewhere, existing, Nein", "elsewhere/A.xls", "TFSB_BOX: click FB_BREAK1", false, nullptr},
      // A "}" would end the directive's comment: refused, nothing copied, the script as it was.
      {"a name with a brace", "elsewhere/Preis}Liste.xls",
       "TFSB_BOX: expect MessageLabel~Preis}Liste.xls; key Escape", false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Situation);
    fs::remove(Native("RASTERFILES/B.xls"));
    Workbook("RASTERFILES/A.xls", gridbook::PriceGrid(10, 10));
    const std::string before = Read("RASTERFILES/A.xls");
    struct stat original {};
    ASSERT_EQ(stat(Native("RASTERFILES/A.xls").c_str(), &original), 0);
    // Two directive lines: only the first gives way.
    const ExportCall call = Setup(
        Request({"{ Fenster }", "{xlsfile://Alt.xls}", "begin end.", "{xlsfile://Zweit.xls}"}),
        "TExpressionSetupXLS: click FRASTERFILE; click FlatButton1\n"
        "TDDOpenDialog: set FileName=" +
            Native(c.Chosen) + "; click OK\n" + (c.Question ? c.Question : "") + "\n");
    EXPECT_EQ(Failures(), "");
    ASSERT_TRUE(call.Result);
    const AnsiString script = Value(call.Text, "EXPRESSION");
    if (c.Directive != nullptr)
      EXPECT_EQ(script, "{xlsfile://" + AnsiString(c.Directive) +
                            "}<br>{ Fenster }<br>begin end.<br>{xlsfile://Zweit.xls}<br>");
    else
      EXPECT_EQ(script, "{ Fenster }<br>{xlsfile://Alt.xls}<br>begin end.<br>"
                        "{xlsfile://Zweit.xls}<br>");
    EXPECT_EQ(Read("RASTERFILES/A.xls") != before, c.Replaced);
    if (!c.Replaced) {
      // Not even copied onto itself: the same file, unchanged.
      struct stat after {};
      ASSERT_EQ(stat(Native("RASTERFILES/A.xls").c_str(), &after), 0);
      EXPECT_EQ(after.st_ino, original.st_ino);
    }
    EXPECT_EQ(folder.Exists("RASTERFILES/B.xls"), std::string(c.Chosen) == "elsewhere/B.xls");
    EXPECT_FALSE(folder.Exists("RASTERFILES/Preis}Liste.xls"));
  }
}

TEST_F(GridSetup, TheWorkbookButtonGoesWithTheSaveButtonInLinkMode) {
  bool checked = false;
  const ExportCall call =
      Setup(Request({"{file://Vorlage.TXT}"}), "TExpressionSetupXLS: capture; click FlatButton2\n",
            {[&](TExpressionSetupXLS& form) {
              EXPECT_FALSE(form.FRASTERFILE->Enabled());
              EXPECT_FALSE(form.FSave->Enabled());
              form.SetEditState(true);
              EXPECT_TRUE(form.FRASTERFILE->Enabled());
              checked = true;
            }});
  EXPECT_TRUE(checked);
  EXPECT_FALSE(call.Result);
  EXPECT_EQ(Failures(), "");
}

TEST_F(GridSetup, TheHelpListNamesTheGridPriceFunctions) {
  std::vector<AnsiString> items;
  Setup(Request({"begin end."}), "TExpressionSetupXLS: capture; click FlatButton2\n",
        {[&](TExpressionSetupXLS& form) {
          TStrings* list = form.HTMListBox1->Items();
          for (int i = 0; i < list->Count(); ++i)
            items.push_back(list->Strings(i));
        }});
  ASSERT_GE(items.size(), 11u);
  const std::vector<AnsiString> tail(items.end() - 11, items.end());
  const std::vector<AnsiString> expected = {
      "",
      Utf8ToAnsi("<B>Diese Funktion gibt den Preis zurück, und oder zeigt die Excel-Tabelle "
                 "an:</B>"),
      "<A href=\"1\">XLS (b, h: String; const ShowSheet: Boolean = False ) ;<A href=\"1\"></A>",
      Utf8ToAnsi("<B>Diese Funktion gibt die Breite zurück:</B>"),
      "<A href=\"1\">XLSResultWidth : string;<A href=\"1\"></A>",
      Utf8ToAnsi("<B>Diese Funktion gibt die Höhe zurück:</B>"),
      "<A href=\"1\">XLSResultHeigth : string;<A href=\"1\"></A>",
      Utf8ToAnsi("<B>Diese Funktion gibt die Menge zurück:</B>"),
      "<A href=\"1\">XLSResultStock : string;<A href=\"1\"></A>",
      Utf8ToAnsi("<B>Diese Funktion gibt den Preis zurück:</B>"),
      "<A href=\"1\">XLSResultPrice : string;<A href=\"1\"></A>"};
  EXPECT_EQ(tail, expected);
}

// The real library through the command-line host: pricehost's setup call under rules.
TEST_F(GridSetup, PriceHostRunsTheSetupCallOfTheLibrary) {
  Workbook("RASTERFILES/A.xls", gridbook::PriceGrid(10, 10));
  Workbook("elsewhere/B.xls", FlatGrid());
  const std::string request = "Verinfo=V5\nPRICE=99\nConnectPath=" + AnsiToUtf8(folder.System()) +
                              "\nEXPRESSION={xlsfile://A.xls}<br>begin if XLS('1000', '500') then "
                              "OutPut(XLSResultPrice, a_price); end.\n";
  folder.Write("request.txt", request);
  const struct {
    const char* Rules;
    int ExitCode;
    std::string Expression; // the response's script; empty: the request comes back as it came
  } cases[] = {
      {"TExpressionSetupXLS: click RunBtn; expect HLRESULT~<b>Price:</b> 35; click FRASTERFILE; "
       "click RunBtn; expect HLRESULT~<b>Price:</b> 777; click FlatButton1",
       0,
       "{xlsfile://B.xls}<br>begin if XLS('1000', '500') then OutPut(XLSResultPrice, a_price); "
       "end.<br>"},
      {"TExpressionSetupXLS: click FRASTERFILE; set Memo=begin end.; click FlatButton2", 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Rules);
    fs::remove(Native("RASTERFILES/B.xls"));
    folder.Write("rules.txt", std::string(c.Rules) +
                                  "\nTDDOpenDialog: set FileName=" + Native("elsewhere/B.xls") +
                                  "; click OK\nTFXLS: key Return\nTFXLS: key Return\n"
                                  "TSMIStatusForm:\nTSMIStatusForm:\n");
    const ChildRun run = RunChild({std::string(RP_BIN_DIR) + "/pricehost", "--drive",
                                   Native("rules.txt"), "setup", Native("request.txt")},
                                  {.Environment = {"ASAN_OPTIONS=detect_leaks=0:exitcode=86"}});
    EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Err;
    EXPECT_EQ(run.Err.find("driver:"), std::string::npos) << run.Err;
    const std::string expected = c.Expression.empty()
                                     ? "False\n" + request
                                     : "True\n" + request.substr(0, request.find("EXPRESSION=")) +
                                           "EXPRESSION=" + c.Expression + "\n";
    EXPECT_EQ(run.Out, expected);
    // The workbook went into the data folder in both cases: the choice is made before the end.
    EXPECT_TRUE(folder.Exists("RASTERFILES/B.xls"));
  }
}

// ---- the help pane -------------------------------------------------------------------------------

class HelpPane : public GridSetup {
protected:
  // A fake clock drives the controller's refresh of the actions.
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  std::unique_ptr<TExpressionSetupXLS> form;
  TStringList request;

  void Open() {
    request.SetValues("ConnectPath", folder.System());
    request.SetValues("EXPRESSION", "begin end.");
    form = std::make_unique<TExpressionSetupXLS>(nullptr);
    form->SetRequestList(&request);
    form->Show();
    Application()->ProcessMessages();
  }
  void TearDown() override {
    form.reset();
    ProviderApplication = nullptr;
    GridSetup::TearDown();
  }
  AnsiString PaneText() const {
    return ui_bridge::FromQString(form->HelpPane->TextDocument()->toPlainText());
  }
  // Opens the pane's context menu with a right click and clicks the entry with that caption.
  void ContextMenuEntry(const char* caption) {
    bool chosen = false;
    ui_hooks::MenuOpened = [&](HMENU menu, TWinControl*) {
      if (chosen) return;
      chosen = true;
      TMenuItem* items = ExistingController()->RVAPopupMenu->Items();
      int index = -1;
      for (int i = 0; i < items->Count(); ++i)
        if (items->Items(i)->Caption() == caption) index = i;
      if (index < 0) {
        ADD_FAILURE() << "no entry " << caption;
        EndMenu();
        return;
      }
      TRect r;
      ASSERT_TRUE(GetMenuItemRect(menu, static_cast<unsigned>(index), r));
      TWinControl* window = FindMenuWindow(menu);
      const TPoint at = window->ScreenToClient(Point(r.Left + 5, r.Top + 3));
      ui_input::MouseMove(window, at.X, at.Y);
      ui_input::Click(window, at.X, at.Y);
    };
    ui_input::MouseDown(form->HelpPane, 30, 12, true);
    ui_input::MouseUp(form->HelpPane, 30, 12, true);
    ui_hooks::MenuOpened = nullptr;
    Application()->ProcessMessages();
    EXPECT_TRUE(chosen);
  }
};

TEST_F(HelpPane, ShowsTheHelpDocumentBesideTheLibraryOrSaysItIsMissing) {
  Open();
  EXPECT_EQ(PaneText(), "Hilfe nicht gefunden.");
  EXPECT_EQ(form->HelpPane->Height(), 205);
  EXPECT_EQ(form->HelpPane->Align(), alBottom);
  EXPECT_EQ(form->HelpPane->Parent(), form->PEditor);
  // Registered through the controller as the only editor of its call, without a toolbar.
  ASSERT_FALSE(EditorRegistry().empty());
  EXPECT_EQ(EditorRegistry().back()->Editor, form->HelpPane);
  EXPECT_EQ(EditorRegistry().back()->Toolbar, nullptr);
  EXPECT_EQ(ProviderApplication, form.get());
  form.reset();

  // The build's help document, beside the library.
  fs::copy_file(std::string(RP_LIB_DIR) + "/Rasterpreise.rvf", Native("lib/Rasterpreise.rvf"));
  Open();
  const AnsiString text = PaneText();
  for (const char* part : {"XLSResultPrice", "{xlsfile://", "Beispiel"})
    EXPECT_NE(text.find(part), AnsiString::npos) << part;
  form.reset();

  // A file that is no document reads as a missing one.
  std::ofstream(Native("lib/Rasterpreise.rvf"), std::ios::trunc) << "kein Dokument";
  Open();
  EXPECT_EQ(PaneText(), "Hilfe nicht gefunden.");
}

TEST_F(HelpPane, ItsContextMenuCopiesAndSelectsAll) {
  Open();
  ui_input::Click(form->HelpPane, 30, 12);
  EXPECT_EQ(CurrentEditor(), form->HelpPane);
  ContextMenuEntry("&Alles markieren");
  EXPECT_EQ(form->HelpPane->GetSelText(), "Hilfe nicht gefunden.");
  Clipboard()->SetAsText("vorher");
  services->Advance(100); // the library-mode refresh enables copying over the selection
  ContextMenuEntry("&Kopieren");
  EXPECT_EQ(Clipboard()->AsText(), "Hilfe nicht gefunden.");
}

// ---- the fault mended in the grid-folder test ----------------------------------------------------

TEST(IsInGridFolder, ExistingFilesCompareByIdentityOthersByText) {
  TestFolder folder;
  folder.Write("RASTERFILES/a.xls", "a");
  folder.Write("other/a.xls", "a");
  fs::create_directory_symlink(folder.Native() + "/RASTERFILES", folder.Native() + "/linked");
  const AnsiString base = folder.System();
  const struct {
    AnsiString Chosen;
    AnsiString Target;
    bool Same;
  } cases[] = {
      {base + "RASTERFILES\\a.xls", base + "RASTERFILES\\a.xls", true},
      {base + "linked\\a.xls", base + "RASTERFILES\\a.xls", true},
      {base + "other\\..\\RASTERFILES\\a.xls", base + "RASTERFILES\\a.xls", true},
      {base + "other\\a.xls", base + "RASTERFILES\\a.xls", false},
      // A name that does not exist compares as text, without regard to letter case.
      {base + "RASTERFILES\\neu.xls", base + "rasterfiles\\NEU.XLS", true},
      {base + "other\\neu.xls", base + "RASTERFILES\\neu.xls", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsInGridFolder(c.Chosen, c.Target), c.Same) << c.Chosen << " " << c.Target;
}

} // namespace
