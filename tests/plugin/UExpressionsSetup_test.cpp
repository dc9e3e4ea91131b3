// The script setup dialog, driven as a user drives it: the modal driver types, clicks and answers
// the file dialogs and questions with real input; "capture" steps are the points where a test
// looks at the dialog in the middle of its work.
#include "plugin/UExpressionsSetup.h"

#include "common/SB_htmlabel.h"
#include "common/TFlatButtonUnit.h"
#include "common/TextRoutines.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StringLists.h"
#include "common/HTMListBox.h"
#include "tests/platform/ui/support/UiInput.h"
#include "platform/ui/ModalDriver.h"
#include "platform/ui/ScriptEdits.h"
#include "platform/ui/StdCtrls.h"
#include "plugin/Rasterpreise.h"
#include "plugin/UExpressionBase.h"
#include "plugin/UExpressionBaseXLS.h"
#include "plugin/UScriptTables.h"
#include "tests/plugin/support/PluginTestSupport.h"
#include "tests/support/TestPlatformServices.h"
#include "tests/support/DriverFailures.h"

#include "platform/ui/Menus.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A script of three statements on lines 2 to 4.
const char* const kThreeStatements = "begin\r\n"
                                     "  OutPut('1', a_stock);\r\n"
                                     "  OutPut('Zeile 1'#13#10'Zeile 2', a_longtext);\r\n"
                                     "  OutPut('12,50', a_price);\r\n"
                                     "end.\r\n";

// The line (1-based) of the editor's caret.
int CaretLine(TExpressionSetup& form) {
  const AnsiString before = form.Memo->Text().substr(0, form.Memo->SelStart());
  return 1 + static_cast<int>(std::count(before.begin(), before.end(), '\n'));
}

class SetupForm : public ::testing::Test {
protected:
  TestFolder folder;
  TStringList request;
  std::unique_ptr<TExpressionSetup> form;
  std::unique_ptr<TModalDriver> driver;

  void SetUp() override {
    request.SetValues("ConnectPath", folder.System());
    request.SetValues("Provider", "Rasterpreise");
    request.SetValues("PRICE", "99");
  }

  void Script(const AnsiString& text) {
    request.SetValues("EXPRESSION", LineBreaksToBr(text, "<br>"));
  }

  // Shows the dialog on the request with the rules (UTF-8; "TExpressionSetup:" rules act on the
  // form). Each "capture" of the form calls the next checkpoint. Returns the modal result.
  int Show(const std::string& rules, std::vector<std::function<void()>> checkpoints = {},
           unsigned watchdog = 30000) {
    driver = TModalDriver::FromText(rules);
    driver->WatchdogMilliseconds = watchdog;
    std::size_t next = 0;
    driver->CaptureSink = [&](const AnsiString& line) {
      if (line.rfind("form TExpressionSetup", 0) != 0) return;
      ASSERT_LT(next, checkpoints.size()) << "a capture without a checkpoint";
      checkpoints[next++]();
    };
    driver->Install();
    form = std::make_unique<TExpressionSetup>(nullptr);
    form->SetRequestList(&request);
    const int result = form->ShowModal();
    driver->Uninstall();
    EXPECT_EQ(next, checkpoints.size()) << "checkpoints not reached";
    return result;
  }

  std::string Failures() const { return DriverFailures(*driver); }

  std::string Read(const std::string& relative) const {
    std::ifstream in(folder.Native() + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

// With the test services: a fake clock and monitor, recorded beeps.
class SetupDialog : public SetupForm {
protected:
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
};

TEST_F(SetupDialog, AcceptWritesTheEditedScriptBackAndCancelLeavesTheRequest) {
  const struct {
    const char* Rules;
    int Result;
    const char* Expression; // after the dialog
  } cases[] = {
      {"TExpressionSetup: expect Memo~begin end.; click FlatButton1", mrOk, "begin end.<br>"},
      {"TExpressionSetup: set Memo=begin OutPut('2', a_stock)\\; end.; click FlatButton1", mrOk,
       "begin OutPut('2', a_stock); end.<br>"},
      {"TExpressionSetup: set Memo=begin end. { anders }; click FlatButton2", mrCancel,
       "begin end."},
  };
  for (const auto& c : cases) {
    Script("begin end.");
    EXPECT_EQ(Show(c.Rules), c.Result) << c.Rules;
    EXPECT_EQ(request.Values("EXPRESSION"), c.Expression) << c.Rules;
    EXPECT_EQ(Failures(), "") << c.Rules;
  }
}

TEST_F(SetupDialog, TheFormShrinksNoFurtherThanItsDesignedClientArea) {
  TExpressionSetup setup(nullptr);
  EXPECT_EQ(setup.ClientWidth(), 686);
  EXPECT_EQ(setup.ClientHeight(), 535);
  setup.SetBounds(setup.Left(), setup.Top(), 300, 300);
  EXPECT_EQ(setup.Width(), 694);
  EXPECT_EQ(setup.Height(), 562);
  EXPECT_EQ(setup.ClientWidth(), 686);
  EXPECT_EQ(setup.ClientHeight(), 535);
}

TEST_F(SetupDialog, ABlankScriptShowsTheTwelveLinesOfTheHeader) {
  request.SetValues("EXPRESSION", "   <br>  ");
  Show("TExpressionSetup: capture; result 2", {[&] {
         TStrings* lines = form->Memo->Lines();
         ASSERT_EQ(lines->Count(), 12);
         EXPECT_EQ(lines->Strings(0), "{ Ostrel Script-Generator");
         EXPECT_EQ(AnsiToUtf8(lines->Strings(11)),
                   "{Es genügt jetzt bei allen anderen Artikeln diese Verknüpfung einzufügen}");
         EXPECT_TRUE(form->RunBtn->Enabled());
       }});
}

TEST_F(SetupDialog, ATestRunListsTheOutputsOfEveryVariable) {
  Script(kThreeStatements);
  Show("TExpressionSetup: click RunBtn; capture; result 2", {[&] {
         const std::string shown = AnsiToUtf8(form->OutputText());
         EXPECT_EQ(shown.rfind("<b>Ausgabe:<br></b><BR><b>Stock:</b> 1<BR><b>Price:</b> "
                               "12,50<BR><b>Longtext:</b> Zeile 1<br>Zeile 2<BR><b>Partunit:</b> "
                               "<BR>",
                               0),
                   0u)
             << shown;
         // No error: the closing breaks and an open bold alone.
         EXPECT_EQ(shown.substr(shown.size() - 11), "<BR><BR><B>") << shown;
         EXPECT_FALSE(form->FBusy);
       }});
}

TEST_F(SetupDialog, RunsWithoutOutputOrWithARunErrorShowTheBreaksAndTheError) {
  const struct {
    const char* Script;
    const char* Shown; // the whole output pane
  } cases[] = {
      {"begin end.", "<BR><BR><B>"},
      {"begin OutPut('7', a_stock); OutPut(IntToStr(StrToInt('kaputt')), a_price); end.", ""},
  };
  for (const auto& c : cases) {
    Script(c.Script);
    Show("TExpressionSetup: click RunBtn; capture; result 2", {[&] {
           const std::string shown = AnsiToUtf8(form->OutputText());
           if (*c.Shown != '\0') {
             EXPECT_EQ(shown, c.Shown);
           } else {
             // The outputs made before the error stay listed, the error follows.
             EXPECT_NE(shown.find("<b>Stock:</b> 7"), std::string::npos) << shown;
             EXPECT_NE(shown.find("<BR><BR><B>'kaputt'"), std::string::npos) << shown;
           }
         }});
  }
  EXPECT_TRUE(services->Beeps.empty());
}

TEST_F(SetupDialog, ACompileErrorSelectsItsPositionShowsTheMessageAndBeeps) {
  Script("begin\r\n  OutPut('1', a_stock);\r\n  x := ;\r\nend.");
  Show("TExpressionSetup: click RunBtn; capture; result 2", {[&] {
         // Line 3, column 8: the ";" where an expression is missing.
         EXPECT_EQ(form->Memo->SelStart(), 7 + 25 + 7);
         EXPECT_EQ(form->Memo->SelLength(), 1);
         EXPECT_TRUE(form->Memo->Focused());
         const std::string shown = AnsiToUtf8(form->OutputText());
         EXPECT_EQ(shown.find("<BR><BR><B>"), 0u) << shown;
         EXPECT_GT(shown.size(), 11u) << "no error message";
       }});
  ASSERT_EQ(services->Beeps.size(), 1u);
  EXPECT_EQ(services->Beeps[0], MB_ICONEXCLAMATION);
}

TEST_F(SetupDialog, SingleStepsStopBeforeEachStatementAndTestFinishesTheRun) {
  Script(kThreeStatements);
  const auto stepAt = [&](int line) {
    return [&, line] {
      EXPECT_TRUE(form->FStepWait);
      EXPECT_TRUE(form->FBusy);
      EXPECT_EQ(CaretLine(*form), line);
      EXPECT_EQ(form->Memo->RunningLine(), line);
      EXPECT_EQ(form->Memo->SelLength(), 1);
      EXPECT_EQ(form->RunStep->Color(), static_cast<TColor>(0x00FFFF));
    };
  };
  Show("TExpressionSetup: click RunStep; capture; click RunStep; capture; click RunBtn; capture; "
       "result 2",
       {stepAt(2), stepAt(3), [&] {
          EXPECT_FALSE(form->FBusy);
          EXPECT_FALSE(form->FStepWait);
          EXPECT_EQ(form->Memo->RunningLine(), 0);
          const std::string shown = AnsiToUtf8(form->OutputText());
          EXPECT_NE(shown.find("<b>Price:</b> 12,50"), std::string::npos) << shown;
        }});
  EXPECT_EQ(Failures(), "");
  // Without a look in between, each click still comes when the dialog waits for the next one,
  // and the last look sees the finished run, as a person would.
  Show("TExpressionSetup: click RunStep; click RunStep; click RunBtn; capture; result 2", {[&] {
         EXPECT_FALSE(form->FBusy);
         const std::string shown = AnsiToUtf8(form->OutputText());
         EXPECT_NE(shown.find("<b>Price:</b> 12,50<BR><b>Longtext:</b> Zeile 1<br>Zeile 2"),
                   std::string::npos)
             << shown;
       }});
  EXPECT_EQ(Failures(), "");
}

TEST_F(SetupDialog, AWaitingStepIdlesRefusesPluginCallsAndEndsWhenTheFormCloses) {
  Script(kThreeStatements);
  // Each pass of the message loop ends in the application's idle call: a wait that keeps
  // processing passes thousands of times while nothing happens, a real wait only when an event
  // comes (a timer, a repaint).
  int passes = 0;
  bool counting = false;
  Application()->OnIdle = TIdleEvent(this, [&](TObject*, bool&) { passes += counting ? 1 : 0; });
  Show("TExpressionSetup: click RunStep; capture", {[&] {
         const ExportCall call =
             CallExport(ExternalPriceProvider,
                        "Verinfo=V5\r\nEXPRESSION=begin OutPut('1', a_stock); end.\r\n");
         EXPECT_FALSE(call.Result);
         EXPECT_TRUE(call.Untouched);
         counting = true;
       }},
       1500);
  Application()->OnIdle = TIdleEvent();
  // The watchdog closed the form after 1.5 s.
  EXPECT_TRUE(counting);
  EXPECT_LT(passes, 100) << passes;
  EXPECT_NE(Failures().find("watchdog"), std::string::npos);
  EXPECT_FALSE(form->FBusy);
  // The run went on to its end: the last output is there.
  EXPECT_EQ(AnsiToUtf8(ScriptInputTable()[PriceRow].OutputValue), "12,50");
  // And the plug-in answers again.
  EXPECT_TRUE(CallExport(ExternalPriceProvider,
                         "Verinfo=V5\r\nEXPRESSION=begin OutPut('1', a_stock); end.\r\n")
                  .Result);
}

// A test run that never ends: the dialog keeps painting and shows it is busy, a click on
// "Abbrechen" meanwhile is dropped (not replayed after the run), and Escape stops the run with
// an error in the output.
TEST_F(SetupDialog, EscapeStopsATestRunAndClicksMeanwhileAreDropped) {
  Script("begin\r\n  while True do ;\r\nend.");
  TCursor busyCursor = crDefault;
  Application()->ProcessMessages(); // the timer needs the GUI application
  // The person acts once the run is under way, however long the dialog took to come up: a tick
  // after the one that first saw the dialog busy (the run handles what waits once before it
  // starts, and that is no time to press a key yet).
  QTimer poll;
  bool acted = false, sawBusy = false;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (acted || form == nullptr || !form->FBusy) return;
    if (!sawBusy) {
      sawBusy = true;
      return;
    }
    acted = true;
    busyCursor = Screen()->Cursor();
    ui_input::Click(form->FlatButton2, 5, 5);
    ui_input::Key(form.get(), VK_ESCAPE);
  });
  poll.start(100);
  const int result =
      Show("TExpressionSetup: click RunBtn; capture; result 2", {[&] {
             EXPECT_FALSE(form->FBusy);
             EXPECT_EQ(form->ModalResult(), mrNone);
             const std::string shown = AnsiToUtf8(form->OutputText());
             EXPECT_NE(shown.find("Ausführung mit Escape abgebrochen"), std::string::npos) << shown;
           }});
  EXPECT_EQ(result, 2);
  EXPECT_EQ(busyCursor, crHourGlass);
  EXPECT_EQ(Screen()->Cursor(), crDefault);
  EXPECT_EQ(Failures(), "");
}

// The person's pause before the next single step is not script time: a one-second limit does
// not end a run that waits longer than that for its next step.
TEST_F(SetupDialog, WaitingForTheNextStepIsNoScriptTime) {
  folder.Write("UserMode.INI", "[MODE]\r\nScript.TimeLimit=1\r\n");
  SetHostFolder(folder.System());
  Script(kThreeStatements);
  // The person looks at the stopped run for a second and a half.
  Show("TExpressionSetup: click RunStep; capture; click RunBtn; capture; result 2",
       {[&] { services->Advance(1500); },
        [&] {
          const std::string shown = AnsiToUtf8(form->OutputText());
          EXPECT_NE(shown.find("<b>Price:</b> 12,50"), std::string::npos) << shown;
          EXPECT_EQ(shown.find("time limit"), std::string::npos) << shown;
        }});
  SetHostFolder("");
  EXPECT_EQ(Failures(), "");
}

TEST_F(SetupDialog, SearchGoesBothWaysFromTheCaretAndBeepsWhenNothingIsFound) {
  Script("alpha beta\r\nalpha gamma\r\n");
  Show("TExpressionSetup: set gsSearchText=ALPHA; capture; click FSearchNext; capture; "
       "click FSearchNext; capture; click FSearchBack; capture; "
       "set gsSearchText=delta; capture; result 2",
       {[&] { EXPECT_EQ(form->Memo->SelStart(), 0); },
        [&] { EXPECT_EQ(form->Memo->SelStart(), 12); },
        [&] {
          EXPECT_EQ(form->Memo->SelStart(), 17); // nothing further: the caret stays after it
          EXPECT_EQ(form->Memo->SelLength(), 0);
          EXPECT_EQ(services->Beeps, std::vector<unsigned>{MB_ICONASTERISK});
        },
        [&] {
          EXPECT_EQ(form->Memo->SelStart(), 12);
          EXPECT_EQ(form->Memo->SelLength(), 5);
        },
        [&] {
          EXPECT_EQ(form->Memo->SelLength(), 0);
          // Each typed letter searched again and found nothing.
          EXPECT_EQ(services->Beeps.size(), 6u);
        }});
  EXPECT_EQ(Failures(), "");
}

TEST_F(SetupDialog, UndoAndRedoTakeBackAndRepeatTheTyping) {
  Script("begin end.");
  // The editor keeps the replacing first letter and the typing after it as two steps.
  Show("TExpressionSetup: set Memo=neu; click FUndo; click FUndo; capture; click FRedo; "
       "click FRedo; capture; result 2",
       {[&] { EXPECT_EQ(form->MemoText(), "begin end.\r\n"); },
        [&] { EXPECT_EQ(form->MemoText(), "neu\r\n"); }});
  EXPECT_EQ(Failures(), "");
}

TEST_F(SetupDialog, AClickedHelpLinkIsInsertedByADoubleClick) {
  Script("begin end.");
  Show("TExpressionSetup: click Memo; capture; dblclick HTMListBox1; capture; result 2",
       {[&] {
          // A real click on the link of the item "Stock".
          THTMListBox* list = form->HTMListBox1;
          for (int y = 0; y < list->ClientHeight(); y += 2)
            for (int x = 0; x < list->ClientWidth(); x += 2) {
              int index = -1;
              if (!list->LinkAtPos(Point(x, y), index).empty() && index == 2) {
                ui_input::Click(list, x, y);
                return;
              }
            }
          ADD_FAILURE() << "no link of the item";
        },
        [&] {
          EXPECT_EQ(AnsiToUtf8(HelpItemText()), "Stock");
          EXPECT_EQ(form->MemoText(), "begin end.Stock\r\n");
          EXPECT_TRUE(form->Memo->Focused());
        }});
  EXPECT_EQ(Failures(), "");
}

TEST_F(SetupDialog, TheWheelScrollsWhatItPointsAtTheMenuOpensAndTheWindowKeepsItsMinimum) {
  Script("begin end.");
  // The wheel as the X server sends it: to the window under the mouse, the focus elsewhere.
  auto wheel = [](TWinControl* over) {
    QWidget* w = over->Widget();
    const QPointF at(20, 20);
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &e);
  };
  Show("TExpressionSetup: click Memo; capture; result 2", {[&] {
         ASSERT_TRUE(form->Memo->Focused());
         // The help list.
         EXPECT_EQ(form->HTMListBox1->TopIndex(), 0);
         wheel(form->HTMListBox1);
         EXPECT_GT(form->HTMListBox1->TopIndex(), 0);
         // A long output scrolls in its pane, down to the error text at its end.
         AnsiString output = "<b>Ausgabe:<br></b>";
         for (int i = 0; i < 60; ++i)
           output += "<BR><b>Zeile</b> " + std::to_string(i);
         form->HLRESULT->HTMLText()->SetTextStr(output + "<BR><BR><B>Fehler am Ende");
         Application()->ProcessMessages();
         TControlScrollBar* bar = form->ResultBox->VertScrollBar();
         ASSERT_TRUE(bar->IsScrollBarVisible());
         EXPECT_GE(bar->Range(), form->HLRESULT->Height());
         wheel(form->ResultBox);
         EXPECT_GT(bar->Position(), 0);
         EXPECT_EQ(form->HLRESULT->Top(), -bar->Position());
         // The editor's context menu: right click, Shift+F10, the menu key.
         int opened = 0;
         ui_hooks::MenuOpened = [&](HMENU, TWinControl*) { ++opened, EndMenu(); };
         auto* area = dynamic_cast<QAbstractScrollArea*>(form->Memo->Widget());
         ASSERT_NE(area, nullptr);
         const QPoint at(60, 40);
         for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
           QMouseEvent e(type, at, area->viewport()->mapToGlobal(at), Qt::RightButton,
                         type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton,
                         Qt::NoModifier);
           QCoreApplication::sendEvent(area->viewport(), &e);
         }
         ui_input::Key(form.get(), VK_F10, ui_input::Shift);
         ui_input::Key(form.get(), VK_APPS);
         ui_hooks::MenuOpened = nullptr;
         EXPECT_EQ(opened, 3);
         // The window manager keeps the form at its minimum size.
         const TRect frame = form->WindowFrame();
         EXPECT_EQ(form->Widget()->minimumSize(),
                   QSize(694 - frame.Left - frame.Right, 562 - frame.Top - frame.Bottom));
       }});
  EXPECT_EQ(Failures(), "");
}

TEST_F(SetupDialog, TheHelpListOffersTheVariablesOutputsProtectionsAndTheDirective) {
  Show("TExpressionSetup: capture; result 2", {[&] {
         TStrings* items = form->HTMListBox1->Items();
         // 2 + 10 variables + 7 extra inputs + 1 + 10 outputs + 1 + 8 protections + 2.
         ASSERT_EQ(items->Count(), 41);
         const struct {
           int Index;
           const char* Text;
         } cases[] = {
             {0, "<I><FONT color=\"#808080\">Doppelklick fügt Wert in Editor ein.</I></FONT>"},
             {2, "<A href=\"1\">Stock<A href=\"1\"></A>"},
             {15, "<A href=\"1\">PriceInfo<A href=\"1\"></A> Diese Variable wird >0, wenn die "
                  "Funktion nicht aus einem Auftrag aufgerufen wird."},
             {19, "<B>Die Ausgabe steuern folgende Methoden:</B>"},
             {21, "<A href=\"1\">OutPut('Value or Variable' , a_price);<A href=\"1\"></A>"},
             {31, "<A href=\"1\">GetCellProtect(c_stock)<A href=\"1\"></A>"},
             {40, "<A href=\"1\">{$DEFINE SETUPSTEPPRICEINDLL}<A href=\"1\"></A>"},
         };
         for (const auto& c : cases)
           EXPECT_EQ(AnsiToUtf8(items->Strings(c.Index)), c.Text) << c.Index;
       }});
}

TEST_F(SetupDialog, ProposalsOfferTheEngineDeclarationsAndTheOrderLineNames) {
  Script("begin end.");
  const auto has = [&](const char* name) {
    const std::vector<AnsiString> items = form->Memo->ProposalItems();
    return std::find(items.begin(), items.end(), AnsiString(name)) != items.end();
  };
  // Before any run: Ctrl+Space names the order-line variables and the global functions; a dot
  // after a class name lists its members.
  Show("TExpressionSetup: click Memo; key Return; key Ctrl+Space; capture; key Escape; "
       "set Memo=TStringList.; capture; key Escape; result 2",
       {[&] {
          EXPECT_TRUE(form->Memo->ProposalsShowing());
          EXPECT_TRUE(has("PartUser"));
          EXPECT_TRUE(has("a_price"));
          EXPECT_TRUE(has("IntToStr"));
        },
        [&] {
          EXPECT_TRUE(has("Create"));
          EXPECT_FALSE(has("PartUser"));
        }});
  EXPECT_EQ(Failures(), "");
}

// A form built on this one brings its own engine: here the one with the grid-price functions,
// whose dialog opens during a test run.
class GridScriptSetup : public TExpressionSetup {
public:
  GridScriptSetup() : TExpressionSetup(nullptr, false) { DoCreate(); }
  TExpressionBase* CreateScriptEngine() override { return new TExpressionBaseXLS(nullptr); }
};

TEST_F(SetupDialog, ADerivedFormsEngineRunsTheTests) {
  auto driver =
      TModalDriver::FromText("TExpressionSetup: click RunBtn; result 2\nTFXLS: result 2\n");
  driver->CaptureSink = [](const AnsiString&) {};
  driver->Install();
  Script("begin if not XLS('1000', '500', True) then OutPut('abgelehnt', a_longtext); end.");
  GridScriptSetup grid;
  grid.SetRequestList(&request);
  grid.ShowModal();
  EXPECT_EQ(driver->Handled(), (std::vector<AnsiString>{"TExpressionSetup", "TFXLS"}));
  EXPECT_NE(grid.OutputText().find("<b>Longtext:</b> abgelehnt"), AnsiString::npos)
      << grid.OutputText();
}

// ---- templates -------------------------------------------------------------------------------

// The desktop's own services, so that the file dialogs show and the driver answers them.
class SetupTemplates : public SetupForm {
protected:
  void SetUp() override {
    SetupForm::SetUp();
    SetLibraryFolder(folder.System() + "lib\\");
  }
  void TearDown() override { SetLibraryFolder(""); }
  static constexpr const char* kFolder = "Quorvel001_Templates/";
};

TEST_F(SetupTemplates, SavingAddsTheExtensionUnlessThereIsOneAndAsksBeforeReplacing) {
  const struct {
    const char* Rules;
    const char* File;
    const char* Script; // the file's EXPRESSION line; empty: no file
  } cases[] = {
      {"TExSaveDialog: set FileName=preis; click OK", "preis.TXT", "EXPRESSION=neu<br>"},
      {"TExSaveDialog: set FileName=rabatt.txt; click OK", "rabatt.txt", "EXPRESSION=neu<br>"},
      {"TExSaveDialog: click Cancel", "abbruch.TXT", ""},
  };
  for (const auto& c : cases) {
    Script("neu");
    Show(std::string("TExpressionSetup: click FSave; result 2\n") + c.Rules);
    EXPECT_EQ(Failures(), "") << c.Rules;
    const std::string saved = Read(std::string(kFolder) + c.File);
    if (*c.Script == '\0') {
      EXPECT_EQ(saved, "") << c.Rules;
      continue;
    }
    EXPECT_NE(saved.find(c.Script), std::string::npos) << c.File << ": " << saved;
    EXPECT_NE(saved.find("Provider=Rasterpreise"), std::string::npos) << saved;
    EXPECT_EQ(request.Values("EXPRESSION"), "neu") << "the request itself is not changed";
  }
  EXPECT_FALSE(folder.Exists(std::string(kFolder) + "rabatt.txt.TXT"));

  // "preis" again: the template that exists is replaced only when the user agrees.
  for (const char* answer : {"7", "6"}) {
    Script(std::string("zweite ") + answer);
    Show(std::string("TExpressionSetup: click FSave; result 2\n"
                     "TExSaveDialog: set FileName=preis; click OK\n"
                     "MessageBox: expect Text~preis.TXT ist bereits vorhanden; result ") +
         answer);
    EXPECT_EQ(Failures(), "");
    const bool replaced =
        Read(std::string(kFolder) + "preis.TXT").find("zweite") != std::string::npos;
    EXPECT_EQ(replaced, std::string(answer) == "6") << answer;
  }
}

// The write finds a template in any letter case, so the question about replacing it does too;
// without a data folder there is no template folder, and nothing is saved anywhere.
TEST_F(SetupTemplates, ReplacingAskedInAnyLetterCaseAndNoSavingWithoutADataFolder) {
  const std::string original = "EXPRESSION=alt\r\n";
  folder.Write(std::string(kFolder) + "Preis.TXT", original);
  for (const char* typed : {"PREIS.txt", "preis"}) {
    for (const char* answer : {"7", "6"}) {
      folder.Write(std::string(kFolder) + "Preis.TXT", original);
      Script(std::string("neu ") + typed);
      Show(std::string("TExpressionSetup: click FSave; result 2\n"
                       "TExSaveDialog: set FileName=") +
           typed + "; click OK\nMessageBox: expect Text~ist bereits vorhanden; result " + answer);
      EXPECT_EQ(Failures(), "") << typed << " " << answer;
      const std::string saved = Read(std::string(kFolder) + "Preis.TXT");
      EXPECT_EQ(saved.find(std::string("neu ") + typed) != std::string::npos,
                std::string(answer) == "6")
          << typed << " " << answer << ": " << saved;
    }
  }

  request.SetValues("ConnectPath", "");
  const std::string work = folder.Native() + "/arbeit";
  ASSERT_EQ(mkdir(work.c_str(), 0755), 0);
  char before[4096];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  ASSERT_EQ(chdir(work.c_str()), 0);
  Script("neu");
  // The refusal comes before any file dialog: a save dialog would be reported unexpected.
  Show("TExpressionSetup: click FSave; result 2\n"
       "MessageBox: expect Text~ConnectPath; result 1");
  EXPECT_EQ(chdir(before), 0);
  EXPECT_EQ(Failures(), "");
  EXPECT_TRUE(std::filesystem::is_empty(work));
}

TEST_F(SetupTemplates, LoadingReplacesTheRequestButItsProviderAndShowsTheScript) {
  folder.Write(std::string(kFolder) + "vorlage.TXT",
               "Provider=Fremd\r\nPRICE=5\r\nConnectPath=C:\\Anders\r\nNeu=1\r\n"
               "EXPRESSION=begin<br>  OutPut('3', a_stock);<br>end.\r\n");
  Script("{file://vorlage.TXT}");
  Show("TExpressionSetup: capture; click Fload; capture; click FlatButton1\n"
       "TExOpenDialog: set FileName=vorlage.TXT; click OK",
       {[&] {
          // A link shows read-only, without the test buttons and the right panel.
          EXPECT_FALSE(form->RunBtn->Enabled());
          EXPECT_FALSE(form->PR->Visible());
          EXPECT_TRUE(form->Memo->ReadOnly());
        },
        [&] {
          EXPECT_EQ(form->MemoText(), "begin\r\n  OutPut('3', a_stock);\r\nend.\r\n");
          EXPECT_TRUE(form->RunBtn->Enabled());
          EXPECT_TRUE(form->PR->Visible());
          EXPECT_FALSE(form->Memo->ReadOnly());
        }});
  EXPECT_EQ(Failures(), "");
  // The template's own provider line takes the request's value.
  EXPECT_EQ(request.Text(), "Provider=Rasterpreise\r\nPRICE=5\r\nConnectPath=C:\\Anders\r\n"
                            "Neu=1\r\nEXPRESSION=begin<br>  OutPut('3', a_stock);<br>end.<br>\r\n");
}

TEST_F(SetupTemplates, ALinkNamesTheTemplateAndCarriesItsDirective) {
  folder.Write(std::string(kFolder) + "staffel.TXT",
               "EXPRESSION={$DEFINE SETUPSTEPPRICEINDLL}<br>begin end.\r\n");
  folder.Write(std::string(kFolder) + "einfach.TXT", "EXPRESSION=begin end.\r\n");
  const std::string head = "{Es wird die im Link angegebene Datei ausgeführt.}<br>{Um diese Datei "
                           "zu ändern, muss diese direkt geladen werden.}<br>";
  const struct {
    const char* File;
    std::string Expression;
  } cases[] = {
      {"einfach.TXT", head + "{file://einfach.TXT}<br>"},
      {"staffel.TXT", head + "{file://staffel.TXT}<br>{$DEFINE SETUPSTEPPRICEINDLL}<br>"},
  };
  for (const auto& c : cases) {
    Script("begin end.");
    Show(std::string("TExpressionSetup: click FloadLink; capture; click FlatButton1\n"
                     "TExOpenDialog: set FileName=") +
             c.File + "; click OK",
         {[&] {
           EXPECT_FALSE(form->RunStep->Enabled());
           EXPECT_FALSE(form->FSave->Enabled());
           EXPECT_TRUE(form->Memo->ReadOnly());
           EXPECT_EQ(request.Values("EXPRESSION"), "begin end.");
         }});
    EXPECT_EQ(Failures(), "") << c.File;
    EXPECT_EQ(AnsiToUtf8(request.Values("EXPRESSION")), c.Expression);
  }
}

TEST_F(SetupTemplates, AnEmptyTemplateFolderReceivesTheDemonstrationTemplates) {
  folder.Write("lib/DEMOS/Demo Rollo.TXT", "EXPRESSION=begin end.\r\n");
  folder.Write("lib/DEMOS/liesmich.doc", "x");
  Show("TExpressionSetup: click Fload; result 2\nTExOpenDialog: click Cancel");
  EXPECT_EQ(Failures(), "");
  EXPECT_EQ(Read(std::string(kFolder) + "Demo Rollo.TXT"), "EXPRESSION=begin end.\r\n");
  EXPECT_FALSE(folder.Exists(std::string(kFolder) + "liesmich.doc"));
}

} // namespace
