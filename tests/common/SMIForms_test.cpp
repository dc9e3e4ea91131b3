// What the import shows, on a real workbook import: the parameter dialog answered and cancelled
// through the modal driver, the status window during a run (closing by itself, or waiting for
// its button pressed with the mouse), the result and error boxes, the wait cursor, LOOKUP into a
// form of the application and the application title in a saved specification.
#include "common/SMIForms.h"

#include "import/SMI2XLS.h"
#include "platform/data/MemTable.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/ListBoxes.h"
#include "platform/ui/ModalDriver.h"
#include "platform/ui/StdCtrls.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/support/MessageBoxAnswers.h"
#include "tests/support/TestPlatformServices.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

// Builds the path under the source tree's import fixtures and passes it through FromNativePath, so
// the import gets the file name in the platform's form.
AnsiString Workbook(const char* name) {
  const auto path =
      std::filesystem::path(RP_SOURCE_DIR) / "tests" / "import" / "fixtures" / "import" / name;
  return FromNativePath(path.string());
}

// Returns the first open form that is a TSMIStatusForm, or nullptr; the tests use nullptr after a
// run to show that the status window has closed.
TSMIStatusForm* OpenStatusForm() {
  for (int i = 0; i < Screen()->FormCount(); ++i)
    if (auto* form = dynamic_cast<TSMIStatusForm*>(Screen()->Forms(i))) return form;
  return nullptr;
}

// Each test starts with a new in-memory table of four text fields named "1" to "4", an import
// bound to it that reads grid.xls, no animated status and only soAutoCloseStatistic, so no status
// window waits for a button.
class ImportFormsTest : public ::testing::Test {
protected:
  ImportFormsTest() {
    // Paired with UninstallImportForms in the destructor, so the import's dialogs and windows come
    // from the forms under test only while a test runs.
    InstallImportForms();
    for (const char* name : {"1", "2", "3", "4"})
      table->FieldDefs()->Add(name, ftString, 100);
    // The field definitions are added first because opening the table builds its fields from them.
    table->Open();
    import->SetDataSet(table);
    // The tests of the status window switch it on.
    import->AnimatedStatus = false;
    import->Options = TSMIOptions{soAutoCloseStatistic};
    import->SetSourceFileName(Workbook("grid.xls"));
  }
  // The forms are uninstalled and queued events are run in the destructor body, before the members
  // are destroyed; the owner, and with it the table and the import, goes only after that.
  ~ImportFormsTest() override {
    UninstallImportForms();
    QCoreApplication::processEvents();
  }

  // Rules for the modal driver; its failures fail the test.
  void Drive(const char* rules) {
    // Each call replaces the driver held before it, since assigning to the unique_ptr destroys the
    // old one.
    driver = TModalDriver::FromText(rules);
    // Text the driver captures is dropped.
    driver->CaptureSink = [](const AnsiString&) {};
    driver->WatchdogMilliseconds = 20000;
    driver->Install();
  }
  // ASSERT_NE only leaves this helper, not the test. The streamed element [0] is evaluated only
  // when the expectation fails, so an empty list is never indexed.
  void ExpectDriverSucceeded() {
    ASSERT_NE(driver, nullptr);
    EXPECT_TRUE(driver->Failures().empty()) << driver->Failures()[0];
    EXPECT_TRUE(driver->UnexpectedForms().empty()) << driver->UnexpectedForms()[0];
  }
  // Called after every imported row.
  void AfterEachRow(std::function<void()> check) {
    import->OnAfterRecordEvent =
        TAfterRecordEvent(this, [check](TObject*, bool&) { check();
  });
} TSMIParameter* AddParameter(const char* name, TSMIParameterEditor editor, TSMIParameterMode mode,
                              const char* expression) {
  // The expression goes through Utf8ToAnsi, so source text such as "groß" reaches the parameter in
  // the ANSI code page.
  TSMIParameter* parameter = import->Parameters()->Add();
  parameter->SetName(name);
  parameter->SetParameterEditor(editor);
  parameter->SetParameterMode(mode);
  parameter->SetExpression(Utf8ToAnsi(expression));
  return parameter;
}
// Moves to the first row and reads field 0, the one named "1".
AnsiString FirstField() {
  table->First();
  return table->Fields()->Fields(0)->AsString();
}

// The members are built in declaration order: the services first, then the owner before the table
// and the import that take its address. The owner frees both of them when it is destroyed.
TTestPlatformServices::Installed services = TTestPlatformServices::Install();
std::unique_ptr<TModalDriver> driver;
TComponent owner{nullptr};
TMemTable* table = new TMemTable(&owner);
TDataImportFromXLS* import = new TDataImportFromXLS(&owner);
}; // namespace

// ---- the parameter dialog ---------------------------------------------------------------------

TEST_F(ImportFormsTest, ParameterDialogIsLaidOutAndAnsweredWithTheKeysAndTheMouse) {
  // Five parameters are asked and become Editor1 to Editor5 in this order. RECHNUNG uses
  // ipmCalculate, so it gets no editor.
  TSMIParameter* name = AddParameter("NAME", ipeEdit, ipmAsk, "vorher");
  name->SetCaption("Name");
  name->SetDescription("Wer bestellt");
  TSMIParameter* urgent = AddParameter("EILIG", ipeCheckBox, ipmCalculateAndAsk, "1>2");
  TSMIParameter* size = AddParameter("GROESSE", ipeCombobox, ipmAsk, "mittel");
  size->ParamPromptValues()->SetText(Utf8ToAnsi("klein\r\nmittel\r\ngroß"));
  TSMIParameter* colour = AddParameter("FARBE", ipeListBox, ipmAsk, "");
  colour->ParamPromptValues()->SetText("rot\r\ngelb\r\nblau");
  TSMIParameter* note = AddParameter("NOTIZ", ipeMemo, ipmAsk, "");
  AddParameter("RECHNUNG", ipeEdit, ipmCalculate, "6*7"); // calculated only: not asked
  import->Mappings()->SetText("1=NAME\r\n2=EILIG\r\n3=GROESSE\r\n4=FARBE+RECHNUNG");

  // Worked through: the check box starts false (1>2) and the click makes it true. Down on the
  // combo box goes from index 1 ("mittel") to 2 ("groß"). Down on the list box goes from index 0
  // ("rot") to 1 ("gelb"). The memo is set directly.
  Drive("TSMIParameterDialog: expect Label1~Name; expect Editor1~vorher; set Editor1=Meier; "
        "click Editor2; key Tab; key Down; key Tab; key Down; key Tab; set Editor5=kurz; "
        "click OKButton\n");
  // The dialog as it shows, before the driver acts on it.
  bool checked = false;
  // The lambda saves the hook that Drive has just installed and calls it at the end, so the driver
  // still acts on the dialog. This is why Drive must come before this assignment.
  ui_hooks::FormShown = [&, driverHook = ui_hooks::FormShown](TCustomForm* form, bool modal) {
    if (auto* shown = dynamic_cast<TSMIParameterDialog*>(form)) {
      checked = true;
      EXPECT_EQ(shown->Caption(), "Parameter-Einstellungen");
      EXPECT_EQ(shown->ClientWidth(), 250);
      EXPECT_EQ(shown->BorderStyle(), bsDialog);
      EXPECT_FALSE(shown->BorderIcons().Contains(biMinimize));
      EXPECT_EQ(shown->Position(), poScreenCenter);
      EXPECT_TRUE(shown->ShowHint());
      // Five rows from top 8, each 10 pixels below the editor before it as it was made (edit
      // 21, check box 17, combo box 21, list box 97, memo 89 high; the edit then fits its
      // height to its font).
      const int tops[5] = {8, 39, 66, 97, 204};
      // Tops worked out: 8+21+10=39, 39+17+10=66, 66+21+10=97, 97+97+10=204. The editors end at
      // 135+100=235, 15 pixels inside the 250-wide client area.
      for (size_t i = 0; i < 5; ++i) {
        TControl* editor = shown->Editor(i);
        EXPECT_EQ(editor->Left(), 135);
        EXPECT_EQ(editor->Width(), 100);
        EXPECT_EQ(editor->Top(), tops[i]);
      }
      EXPECT_EQ(shown->Editor(0)->Hint(), "Wer bestellt");
      // The memo ends at 204+89=293, and the buttons sit 20 pixels below it.
      EXPECT_EQ(shown->OKButton->Top(), 313);
      EXPECT_EQ(shown->OKButton->Left(), 65);
      EXPECT_EQ(shown->CancelButton->Left(), 145);
      EXPECT_EQ(shown->ClientHeight(), 348);
      // The values as computed before the dialog.
      EXPECT_FALSE(dynamic_cast<TCheckBox*>(shown->Editor(1))->Checked());
      // The combo box shows the expression's item "mittel" (index 1). With an empty expression the
      // list box stands on its first item.
      EXPECT_EQ(dynamic_cast<TComboBox*>(shown->Editor(2))->ItemIndex(), 1);
      EXPECT_EQ(dynamic_cast<TListBox*>(shown->Editor(3))->ItemIndex(), 0);
    }
    driverHook(form, modal);
  };
  import->Execute();
  ExpectDriverSucceeded();
  EXPECT_TRUE(checked);
  EXPECT_EQ(import->Statistic()->Result, irExecuted);
  EXPECT_EQ(VarToStr(name->Value), "Meier");
  // The true Boolean from the check box turns into this text when it is read as a string.
  EXPECT_EQ(VarToStr(urgent->Value), "Wahr (True)");
  EXPECT_EQ(VarToStr(size->Value), Utf8ToAnsi("groß"));
  EXPECT_EQ(VarToStr(colour->Value), "gelb");
  EXPECT_EQ(VarToStr(note->Value), "kurz");
  table->First();
  EXPECT_EQ(table->FieldByName("1")->AsString(), "Meier");
  EXPECT_EQ(table->FieldByName("2")->AsString(), "Wahr (True)");
  // Field "4" maps FARBE+RECHNUNG, so the chosen "gelb" is joined with 6*7, giving "gelb42".
  EXPECT_EQ(table->FieldByName("4")->AsString(), "gelb42");
}

TEST_F(ImportFormsTest, ParameterDialogCancelledOrRequiredLeftEmptyRunsNothing) {
  struct Case {
    const char* rules;
    bool required;
  };
  // Three ways to get no run: Escape after typing, the Cancel button, and Return with a required
  // parameter left empty.
  const Case cases[] = {{"TSMIParameterDialog: set Editor1=x; key Escape\n", false},
                        {"TSMIParameterDialog: click CancelButton\n", false},
                        {"TSMIParameterDialog: key Return\n", true}};
  // One flag is shared by all cases, so it must still be false after every case.
  bool after = false;
  import->OnAfterExecute = TNotifyEvent(this, [&](TObject*) { after = true;
});
for (const Case& c : cases) {
  SCOPED_TRACE(c.rules);
  import->Parameters()->Clear();
  // Clear comes first so each case has exactly one parameter, P. The last case leaves P required
  // for the run after the loop.
  AddParameter("P", ipeEdit, ipmAsk, "")->SetRequired(c.required);
  import->Mappings()->SetText("1=P");
  Drive(c.rules);
  import->Execute();
  ExpectDriverSucceeded();
  EXPECT_FALSE(after);
  // irUnknown and zero rows mean the import never started reading.
  EXPECT_EQ(import->Statistic()->Result, irUnknown);
  EXPECT_EQ(table->RecordCount(), 0);
}
// A required parameter that is answered lets the run go.
Drive("TSMIParameterDialog: set Editor1=da; key Return\n");
import->Execute();
ExpectDriverSucceeded();
// This run answers the required P that the last loop case left, so the import goes ahead and field
// "1" gets "da".
EXPECT_TRUE(after);
EXPECT_EQ(import->Statistic()->Result, irExecuted);
EXPECT_EQ(FirstField(), "da");
}

// An edit left empty answers an empty text, not Null (which a mapping joins as Null).
TEST_F(ImportFormsTest, AParameterLeftEmptyIsAnEmptyText) {
  // The expression "vorher" is shown first and then wiped by the driver's empty set.
  TSMIParameter* empty = AddParameter("P", ipeEdit, ipmAsk, "vorher");
  import->Mappings()->SetText("1=P");
  Drive("TSMIParameterDialog: set Editor1=; key Return\n");
  import->Execute();
  ExpectDriverSucceeded();
  EXPECT_EQ(import->Statistic()->Result, irExecuted);
  EXPECT_TRUE(empty->Value.IsString());
  EXPECT_EQ(VarToStr(empty->Value), "");
}

TEST_F(ImportFormsTest, ParameterDialogErrorsReachTheCaller) {
  // No Boolean for a check box: the conversion error, before a dialog shows.
  AddParameter("B", ipeCheckBox, ipmAsk, "ja");
  // The driver is installed, but the conversion fails before any dialog opens, so it handles
  // nothing.
  Drive("TSMIParameterDialog: key Return\n");
  EXPECT_THROW(import->Execute(), EVariantError);
  EXPECT_TRUE(driver->Handled().empty());
  // A list box whose value names no item has nothing chosen: the list's index error on OK.
  import->Parameters()->Clear();
  // "lila" is not among the two items, so the list keeps index -1, which the message quotes.
  TSMIParameter* list = AddParameter("L", ipeListBox, ipmAsk, "lila");
  list->ParamPromptValues()->SetText("rot\r\ngelb");
  Drive("TSMIParameterDialog: key Return\n");
  try {
    import->Execute();
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), Utf8ToAnsi("Der Index der Liste überschreitet das Maximum (-1)"));
  }
  // Here the dialog did show and the driver's Return was consumed, even though Execute threw.
  ExpectDriverSucceeded();
}

// ---- the status window ------------------------------------------------------------------------

TEST_F(ImportFormsTest, StatusWindowFollowsTheRunAndClosesByItself) {
  struct Case {
    TSMIOptions options;
    int clientHeight;
    int buttonTop;
    bool panel;
  };
  // Worked from the table: extended statistics add 72 pixels (160−88, 144−72) and the animation
  // adds 16 (160−144, 88−72). The button always sits 33 pixels above the bottom.
  const Case cases[] = {
      {{soExtendedStatistic, soUseAnimatedControl, soAutoCloseStatistic}, 160, 127, true},
      {{soUseAnimatedControl, soAutoCloseStatistic}, 88, 55, false},
      {{soExtendedStatistic, soAutoCloseStatistic}, 144, 111, true},
      {{soAutoCloseStatistic}, 72, 39, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clientHeight);
    // Each run appends the workbook's four rows, so the table is emptied first.
    table->EmptyTable();
    import->AnimatedStatus = true;
    import->Options = c.options;
    import->TitleStatus = "Schritt 1, Einlesen der Daten ..";
    import->Mappings()->SetText("1=A\r\n2=B");
    std::vector<AnsiString> processed;
    // Runs after each imported row. The rows-processed counter read here trails by one, giving 0
    // to 3 across the four rows.
    AfterEachRow([&] {
      TSMIStatusForm* form = OpenStatusForm();
      ASSERT_NE(form, nullptr);
      EXPECT_TRUE(form->Visible());
      EXPECT_EQ(form->Caption(), "Importiere...");
      EXPECT_EQ(form->StatusLabel->Caption(), "Schritt 1, Einlesen der Daten ..");
      EXPECT_EQ(form->Button->Caption(), "&Abbrechen");
      EXPECT_EQ(form->ClientHeight(), c.clientHeight);
      EXPECT_EQ(form->Button->Top(), c.buttonTop);
      EXPECT_EQ(form->CounterPanel->Visible(), c.panel);
      EXPECT_EQ(form->Animation->Visible(), c.options.Contains(soUseAnimatedControl));
      EXPECT_EQ(form->Animation->Active(), c.options.Contains(soUseAnimatedControl));
      EXPECT_TRUE(form->ProgressBar->Visible());
      EXPECT_EQ(form->ProgressBar->Max(), 4);
      EXPECT_EQ(form->CounterCaptions[2]->Caption(), Utf8ToAnsi("Hinzugefügt:"));
      EXPECT_EQ(form->CounterCaptions[5]->Caption(), Utf8ToAnsi("Überspringen"));
      processed.push_back(form->CounterValues[0]->Caption());
    });
    import->Execute();
    EXPECT_EQ(import->Statistic()->Result, irExecuted);
    // Each refresh (before a row) shows the rows done so far.
    EXPECT_EQ(processed, (std::vector<AnsiString>{"0", "1", "2", "3"}));
    // soAutoCloseStatistic is in every case, so the window is gone when Execute returns.
    EXPECT_EQ(OpenStatusForm(), nullptr);
  }
}

// Without soAutoCloseStatistic the window stays open after the run until its button is pressed, so
// a timer has to press it.
TEST_F(ImportFormsTest, StatusWindowCancelsAndWaitsForItsButton) {
  import->AnimatedStatus = true;
  import->Options = TSMIOptions{soExtendedStatistic};
  import->Mappings()->SetText("1=A");
  // The first refresh's messages carry the click on "&Abbrechen"; at the end the window waits
  // until "&OK" is pressed.
  Drive("TSMIStatusForm: click Button\n");
  AnsiString endText, endButton, endAdded;
  // A real timer, since the window waits in the application's loop; Qt's timers need the
  // application object, which the first form creates.
  {
    // The form exists only inside this block, long enough to create the application object.
    TForm first(nullptr);
    first.Handle();
  }
  ASSERT_NE(QCoreApplication::instance(), nullptr);
  // Polls every 5 ms from inside the window's own event loop, which Execute is running.
  QTimer presser;
  int ticks = 0;
  QObject::connect(&presser, &QTimer::timeout, [&] {
    TSMIStatusForm* form = OpenStatusForm();
    // Ticks count only while a status form exists. After 2000 ticks (about 10 s at 5 ms) the test
    // fails and the window is hidden, so Execute can return.
    if (form != nullptr && ++ticks > 2000) {
      ADD_FAILURE() << "the window never offered its OK button";
      form->Hide();
    }
    // Only the first sighting of "&OK" is recorded and clicked; once endText is set, later ticks
    // do nothing.
    if (form == nullptr || form->Button->Caption() != "&OK" || !endText.empty()) return;
    endText = form->StatusLabel->Caption();
    endButton = form->Button->Caption();
    endAdded = form->CounterValues[2]->Caption();
    ui_input::Click(form->Button, 10, 10);
  });
  presser.start(5);
  import->Execute();
  presser.stop();
  ExpectDriverSucceeded();
  EXPECT_EQ(import->Statistic()->Result, irCanceled);
  EXPECT_EQ(endText, "Datenimport wurde vom Benutzer abgebrochen.");
  EXPECT_EQ(endButton, "&OK");
  // One row was added before the cancel, shown in counter 2 and in the table.
  EXPECT_EQ(endAdded, "1");
  EXPECT_EQ(table->RecordCount(), 1);
  EXPECT_EQ(OpenStatusForm(), nullptr);
}

// ---- messages, cursor, lookup, title ----------------------------------------------------------

TEST_F(ImportFormsTest, ResultAndErrorMessagesShowInBoxes) {
  // Two Return answers are prepared, one for each run's box.
  TMessageBoxAnswers boxes({"key Return", "key Return"});
  import->Options = TSMIOptions{soShowMessage};
  import->Mappings()->SetText("1=A");
  // The application title becomes the box caption. It is reset at the end so later tests see an
  // empty title.
  Application()->SetTitle("Rasterpreise");
  import->Execute();
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].Text, "Der Datenimport wurde erfolgreich beendet.");
  EXPECT_EQ(boxes.Boxes()[0].Caption, "Rasterpreise");

  // A failed run's message shows as written, its line break and angle brackets included.
  import->OnBeforeUpdate =
      TNotifyEvent(this, [](TObject*) { throw Exception("Wert <leer> & falsch");
});
import->OnErrorEvent = TErrorEvent(this, [](TObject*, Exception&, bool&){});
import->Execute();
// OnBeforeUpdate throws, so the run ends as irFailed and its message goes to the second box.
EXPECT_EQ(import->Statistic()->Result, irFailed);
ASSERT_EQ(boxes.Boxes().size(), 2u);
// The two parts are joined by "<br>", and the thrown text is escaped: "<leer>" becomes
// "&lt;leer&gt;" and "&" becomes "&amp;".
EXPECT_EQ(boxes.Boxes()[1].Text, "Fehler beim Datenimport.<br>Wert &lt;leer&gt; &amp; falsch");
EXPECT_TRUE(boxes.Succeeded());
Application()->SetTitle("");
}

TEST_F(ImportFormsTest, AStatusWindowThatCannotBeMadeIsReportedInAnErrorBox) {
  class NoWindow : public TSMIFormsUserInterface {
    // Throws in place of returning a window, so opening the status window fails during the run.
    std::unique_ptr<TSMIStatusWindow> OpenStatusWindow(TDataImportBaseComponent&) override {
      throw Exception("kein Fenster");
    }
  } ui;
  TSMIUserInterface* previous = SetImportUserInterface(&ui);
  import->AnimatedStatus = true;
  import->Mappings()->SetText("1=A");
  import->Execute();
  // The previous interface is put back so later tests get the normal forms.
  SetImportUserInterface(previous);
  // The failed window does not fail the run. Its error is reported once, in a box with the error
  // icon bit set.
  EXPECT_EQ(import->Statistic()->Result, irExecuted);
  ASSERT_EQ(services->MessageBoxes.size(), 1u);
  EXPECT_EQ(services->MessageBoxes[0].Text, "Kann den Prozess-Dialog nicht erzeugen");
  EXPECT_NE(services->MessageBoxes[0].Flags & MB_ICONERROR, 0u);
}

TEST_F(ImportFormsTest, TheCursorWaitsWhileTheRunGoes) {
  import->Mappings()->SetText("1=A");
  // Only soWaitCursor decides the cursor: four rows give four samples of crHourGlass, or four of
  // crDefault without the option, and it is crDefault again after the run.
  for (bool wait : {true, false}) {
    import->Options = wait ? TSMIOptions{soWaitCursor} : TSMIOptions{};
    std::vector<TCursor> during;
    AfterEachRow([&] { during.push_back(Screen()->Cursor()); });
    import->Execute();
    EXPECT_EQ(during, std::vector<TCursor>(4, wait ? crHourGlass : crDefault));
    EXPECT_EQ(Screen()->Cursor(), crDefault);
  }
}

// The form is named "Kunden" but the mapping writes "kunden", so the form name is matched without
// regard to case.
TEST_F(ImportFormsTest, LookupReadsADataSetOnAFormOfTheApplication) {
  TForm customers(nullptr);
  customers.SetName("Kunden");
  auto* names = new TMemTable(&customers);
  names->SetName("Tabelle");
  names->FieldDefs()->Add("ID", ftInteger);
  names->FieldDefs()->Add("NAME", ftString, 20);
  names->Open();
  for (auto [id, text] : {std::pair{500, "fünfhundert"}, std::pair{1000, "tausend"}}) {
    names->Append();
    names->FieldByName("ID")->SetAsInteger(id);
    names->FieldByName("NAME")->SetAsString(Utf8ToAnsi(text));
    names->Post();
  }
  auto* search = new TEdit(&customers);
  search->SetName("Suche");
  search->SetParent(&customers);
  search->SetText("500");
  // The form is shown so it is among the application's open forms while the import runs.
  customers.Show();

  import->Mappings()->SetText("1=LOOKUP('kunden.Tabelle', 'ID', A, '~NAME~')\r\n"
                              "2=LOOKUP('Niemand.Tabelle', 'ID', A, 'NAME')");
  import->Execute();
  std::vector<AnsiString> found, missing;
  for (table->First(); !table->Eof(); table->Next()) {
    found.push_back(table->FieldByName("1")->AsString());
    missing.push_back(table->FieldByName("2")->AsString());
  }
  // Only rows whose column A equals an ID (500 or 1000) get a name; the other two rows stay empty.
  EXPECT_EQ(found, (std::vector<AnsiString>{"", Utf8ToAnsi("fünfhundert"), "tausend", ""}));
  // A form name that matches no form gives empty values, not errors.
  EXPECT_EQ(missing, std::vector<AnsiString>(4, ""));

  // A component that is no data set is the invalid-cast error of the row.
  std::vector<AnsiString> errors;
  import->OnErrorEvent = TErrorEvent(this, [&](TObject*, Exception& e, bool& abort) {
    // abort is set to false so every row is tried, giving one error for each of the four rows.
    errors.push_back(e.Message());
  abort = false;
});
import->Mappings()->SetText("1=LOOKUP('Kunden.Suche', 'ID', A, 'NAME')");
import->Execute();
EXPECT_EQ(errors, std::vector<AnsiString>(4, Utf8ToAnsi("Ungültige Typumwandlung")));
customers.Hide();
}

// The title is set only while the specification is saved.
TEST_F(ImportFormsTest, SavedSpecificationNamesTheApplication) {
  Application()->SetTitle("Rasterpreise");
  TStringStream stream;
  import->SaveSpecification(stream, "Raster");
  Application()->SetTitle("");
  // rfind with position 0 is a starts-with check, so the [Common] section with App= must open the
  // stream.
  EXPECT_EQ(stream.DataString().rfind("[Common]\r\nApp=Rasterpreise\r\n", 0), 0u)
      << stream.DataString();
}

} // namespace
