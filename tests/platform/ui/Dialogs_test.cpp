// The common dialogs, the message dialog and the input query, answered by driver rules and keys.
#include "platform/ui/Dialogs.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StringLists.h"
#include "platform/ui/BridgeWidget.h"
#include "platform/ui/FileListTexts.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ModalDriver.h"
#include "platform/ui/StdCtrls.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/support/TestFolder.h"
#include "tests/support/DriverFailures.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

namespace {

// The desktop services (the dialogs are real Qt dialogs), a driver from rules, a folder with two
// files.
class DialogsTest : public ::testing::Test {
protected:
  // Writes two one-byte files so the dialogs find existing names to choose, and other names stay
  // missing.
  DialogsTest() {
    for (const char* name : {"a.txt", "b.csv"})
      folder_.Write(name, "x");
  }

  // Each call replaces the previous driver (the unique_ptr destroys it), so in a loop every case
  // runs against its own rules; the returned reference stays valid until the next call.
  TModalDriver& Drive(const std::string& rules) {
    driver_ = TModalDriver::FromText(rules);
    // Lines written by "capture" rules are collected in order.
    driver_->CaptureSink = [this](const AnsiString& line) { Captured.push_back(line); };
    // Gives each driven dialog 10000 ms before the driver's watchdog steps in.
    driver_->WatchdogMilliseconds = 10000;
    driver_->Install();
    return *driver_;
  }
  std::string Folder() const { return folder_.Native(); }
  // Paths as the dialogs report them; file names are compared in this form through SystemFile.
  AnsiString SystemFolder() const { return FromNativePath(folder_.Native()); }
  AnsiString SystemFile(const char* name) const { return FromNativePath(Folder() + "/" + name); }
  std::vector<AnsiString> Captured;

private:
  TestFolder folder_;
  std::unique_ptr<TModalDriver> driver_;
};

TEST_F(DialogsTest, OpenDialogAnsweredByRules) {
  struct Case {
    const char* Rule;
    bool Accepted;
    // The name set before Execute is "alt.txt", so this is what remains after a cancel.
    const char* Chosen; // file name in the folder, or nullptr when the old name stays
  } cases[] = {
      {"TOpenDialog: set FileName=a.txt; click OK", true, "a.txt"},
      {"TOpenDialog: set FileName=b.csv; key Return", true, "b.csv"},
      {"TOpenDialog: set FileName=a.txt; click Cancel", false, nullptr},
      {"TOpenDialog: set FileName=a.txt; key Escape", false, nullptr},
      {"TOpenDialog: set FileName=a.txt; result 1", true, "a.txt"},
      {"TOpenDialog: result 2", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Rule);
    TModalDriver& driver = Drive(std::string(c.Rule) + "\n");
    TOpenDialog dialog(nullptr);
    dialog.SetInitialDir(SystemFolder());
    dialog.SetFileName("alt.txt");
    int shown = 0, closed = 0;
    // OnShow and OnClose fire once per Execute, whether it is accepted or cancelled.
    dialog.OnShow = TNotifyEvent(&dialog, [&](TObject*) { ++shown; });
    dialog.OnClose = TNotifyEvent(&dialog, [&](TObject*) { ++closed; });
    EXPECT_EQ(dialog.Execute(), c.Accepted);
    EXPECT_EQ(dialog.FileName(), c.Chosen ? SystemFile(c.Chosen) : AnsiString("alt.txt"));
    // Files holds one name after an accepted single choice and stays empty after a cancel.
    EXPECT_EQ(dialog.Files()->Count(), c.Accepted ? 1 : 0);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(driver.Succeeded()) << DriverFailures(driver);
  }
}

TEST_F(DialogsTest, OpenDialogFieldsFiltersAndCapture) {
  // The expect steps check the dialog opened in the folder with the second filter; switching to
  // filter 1 fires OnTypeChange; "capture" describes the dialog to CaptureSink; two quoted names
  // select two files, which ofAllowMultiSelect permits.
  TModalDriver& driver = Drive("TOpenDialog: expect Folder~" + std::string(SystemFolder()) +
                               "; expect FilterIndex~2; set FilterIndex=1; capture; "
                               "set FileName=\"a.txt\" \"b.csv\"; click OK\n");
  TOpenDialog dialog(nullptr);
  dialog.SetTitle("Raster laden");
  dialog.SetInitialDir(SystemFolder());
  dialog.SetFilter("Text|*.txt|Tabellen|*.csv;*.xls|Alle|*.*");
  dialog.SetFilterIndex(2);
  dialog.SetOptions({ofAllowMultiSelect, ofFileMustExist});
  int typeChanges = 0;
  dialog.OnTypeChange = TNotifyEvent(&dialog, [&](TObject*) { ++typeChanges; });
  ASSERT_TRUE(dialog.Execute()) << DriverFailures(driver);
  EXPECT_TRUE(driver.Succeeded()) << DriverFailures(driver);
  EXPECT_EQ(dialog.FilterIndex(), 1);
  EXPECT_GE(typeChanges, 1);
  ASSERT_EQ(dialog.Files()->Count(), 2);
  // Files lists the chosen names in the order they were given, each as a full path.
  EXPECT_EQ(dialog.Files()->Strings(0), SystemFile("a.txt"));
  EXPECT_EQ(dialog.Files()->Strings(1), SystemFile("b.csv"));
  ASSERT_FALSE(Captured.empty());
  // The first captured line names the dialog class and its title.
  EXPECT_EQ(Captured[0], "TOpenDialog \"Raster laden\"");
  // A captured field line shows FilterIndex after the rule changed it.
  EXPECT_NE(std::find(Captured.begin(), Captured.end(), "  FilterIndex: 1"), Captured.end());
}

TEST(FileListTexts, SizesTypesAndDatesInGerman) {
  using namespace file_list_texts;
  // Thousands take a dot and decimals a comma; kilobytes round up (1025 bytes give 2 KB), 10000 KB
  // switch to MB (10000/1024 = 9.77, shown 9,8), and GB is the largest unit, so 12 TB show as
  // 12.288,0 GB.
  const std::pair<qint64, const char*> sizes[] = {{0, "0 Bytes"},
                                                  {1, "1 Byte"},
                                                  {1023, "1.023 Bytes"},
                                                  {1024, "1 KB"},
                                                  {1025, "2 KB"},
                                                  {12 * 1024, "12 KB"},
                                                  {9999 * 1024, "9.999 KB"},
                                                  {10000 * 1024, "9,8 MB"},
                                                  {3LL << 30, "3,0 GB"},
                                                  {12LL << 40, "12.288,0 GB"}};
  for (const auto& [bytes, text] : sizes)
    EXPECT_EQ(SizeText(bytes).toStdString(), text) << bytes;
  // The extension is matched without regard to case; an unknown one becomes its upper-case form
  // before "-Datei"; a name with no extension, only a leading dot or a trailing dot is "Datei";
  // the folder flag wins over any extension.
  const std::tuple<const char*, bool, const char*> types[] = {
      {"Raster.XLS", false, "Excel-Arbeitsmappe"},
      {"a.txt", false, "Textdokument"},
      {"daten.abc", false, "ABC-Datei"},
      {"Makefile", false, "Datei"},
      {".profile", false, "Datei"},
      {"punkt.", false, "Datei"},
      {"ordner.xls", true, "Dateiordner"}};
  for (const auto& [name, folder, text] : types)
    EXPECT_EQ(TypeText(QString::fromUtf8(name), folder).toStdString(), text) << name;
  // Day, month, year, hours and minutes; the seconds are dropped.
  EXPECT_EQ(DateText(QDateTime(QDate(2024, 3, 5), QTime(7, 9, 59))).toStdString(),
            "05.03.2024 07:09");
  // An invalid date gives an empty text.
  EXPECT_EQ(DateText(QDateTime()), QString());
}

TEST_F(DialogsTest, FileChecksAskThroughTheMessageBox) {
  struct Case {
    const char* Rules;
    bool Save;
    TOpenOptions Options;
    bool Accepted;
    const char* Chosen;
  } cases[] = {
      // A missing file is refused with a message; the dialog stays open until cancelled.
      {"TOpenDialog: set FileName=fehlt.txt; click OK; click Cancel\n"
       "MessageBox: expect Text~nicht gefunden; result 1\n",
       false,
       {ofFileMustExist},
       false,
       nullptr},
      // Overwriting asks; No keeps the dialog open, Yes closes it.
      {"TSaveDialog: set FileName=a.txt; click OK; click OK\n"
       "MessageBox: expect Text~bereits vorhanden; result 7\n"
       "MessageBox: result 6\n",
       true,
       {ofOverwritePrompt},
       true,
       "a.txt"},
      {"TSaveDialog: set FileName=a.txt; click OK\n", true, {}, true, "a.txt"},
      {"TSaveDialog: set FileName=neu; click OK\n"
       "MessageBox: expect Text~nicht vorhanden; result 6\n",
       true,
       {ofCreatePrompt},
       true,
       "neu.txt"}, // with the default extension
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Rules);
    TModalDriver& driver = Drive(c.Rules);
    // TSaveDialog is held through a TOpenDialog pointer, so each case runs through the same calls
    // whichever kind it uses.
    std::unique_ptr<TOpenDialog> dialog(c.Save ? new TSaveDialog(nullptr)
                                               : new TOpenDialog(nullptr));
    dialog->SetInitialDir(SystemFolder());
    dialog->SetOptions(c.Options);
    dialog->SetDefaultExt("txt");
    EXPECT_EQ(dialog->Execute(), c.Accepted);
    // Only cases that end with a chosen file check the name.
    if (c.Chosen != nullptr) {
      EXPECT_EQ(dialog->FileName(), SystemFile(c.Chosen));
    }
    EXPECT_TRUE(driver.Succeeded()) << DriverFailures(driver);
  }
}

// A name typed without an extension gets the chosen type's extension, not always the default.
TEST_F(DialogsTest, ANameWithoutExtensionTakesTheChosenTypesExtension) {
  const struct {
    const char* Rules;
    const char* Chosen;
  } cases[] = {
      {"TSaveDialog: set FileName=out1; set FilterIndex=2; click OK\n", "out1.rtf"},
      {"TSaveDialog: set FileName=exp1; set FilterIndex=3; click OK\n", "exp1.htm"},
      {"TSaveDialog: set FileName=out1; set FilterIndex=1; click OK\n", "out1.rvf"},
      {"TSaveDialog: set FileName=alles; set FilterIndex=4; click OK\n", "alles.rvf"},
      {"TSaveDialog: set FilterIndex=2; set FileName=brief.txt; click OK\n", "brief.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Rules);
    TModalDriver& driver = Drive(c.Rules);
    TSaveDialog dialog(nullptr);
    dialog.SetInitialDir(SystemFolder());
    dialog.SetFilter("RVF (*.rvf)|*.rvf|RTF (*.rtf)|*.rtf|HTML (*.htm;*.html)|*.htm;*.html|"
                     "Alle Dateien|*.*");
    dialog.SetDefaultExt("rvf");
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName(), SystemFile(c.Chosen));
    EXPECT_TRUE(driver.Succeeded()) << DriverFailures(driver);
  }
}

TEST_F(DialogsTest, CanCloseKeepsTheFileDialogOpen) {
  TModalDriver& driver = Drive("TOpenDialog: set FileName=a.txt; click OK; set FileName=b.csv; "
                               "click OK\n");
  TOpenDialog dialog(nullptr);
  dialog.SetInitialDir(SystemFolder());
  std::vector<AnsiString> asked;
  // Refuses a.txt, so the first OK leaves the dialog open and only the second, with b.csv, closes
  // it; both choices are recorded.
  dialog.OnCanClose = TCloseQueryEvent(&dialog, [&](TObject*, bool& canClose) {
    asked.push_back(dialog.FileName());
    canClose = dialog.FileName() != SystemFile("a.txt");
  });
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName(), SystemFile("b.csv"));
  EXPECT_EQ(asked, (std::vector<AnsiString>{SystemFile("a.txt"), SystemFile("b.csv")}));
  EXPECT_TRUE(driver.Succeeded()) << DriverFailures(driver);
}

// A handler frees the form a common dialog was opened over while the dialog runs: the dialog
// goes with its parent and answers "cancelled"; nothing is freed twice (sanitizer build).
TEST_F(DialogsTest, ADialogWhoseFormIsFreedWhileItRunsEndsCancelled) {
  // Runs once each for an open, a colour and a font dialog.
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind);
    auto* form = new TForm(nullptr);
    form->SetBounds(50, 50, 300, 200);
    form->Show();
    // Lets the form's activation arrive, so activeWindow is the form's window.
    QApplication::processEvents();
    QWidget* formWindow = QApplication::activeWindow();
    ASSERT_NE(formWindow, nullptr);
    bool overTheForm = false;
    // Fires inside the dialog's event loop; it checks the running dialog's parent is the form's
    // window and then frees the form under it.
    QTimer::singleShot(100, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      overTheForm = modal != nullptr && modal->parentWidget() == formWindow;
      delete form;
    });
    bool accepted = true;
    if (kind == 0) {
      TOpenDialog dialog(nullptr);
      dialog.SetInitialDir(SystemFolder());
      accepted = dialog.Execute();
    } else if (kind == 1) {
      TColorDialog dialog(nullptr);
      accepted = dialog.Execute();
    } else {
      TFontDialog dialog(nullptr);
      accepted = dialog.Execute();
    }
    // Only the timer sets this, so true shows it ran while the dialog was open over the form.
    EXPECT_TRUE(overTheForm);
    EXPECT_FALSE(accepted);
  }
}

// A form freed before the window system's news of its activation arrives: Qt then calls its
// hidden window, which waits for deletion, the active one, and a dialog under it would go with it
// at the dialog's first event loop pass.
TEST_F(DialogsTest, ADialogOpenedAfterTheActiveFormWasFreedRunsToItsAnswer) {
  {
    // The form is shown, hidden and destroyed before the window system's news of its activation is
    // processed; processEvents then delivers that news.
    TForm form(nullptr);
    form.Show();
    form.Hide();
  }
  QApplication::processEvents();
  TModalDriver& driver = Drive("TOpenDialog: set FileName=a.txt; click OK\n");
  TOpenDialog dialog(nullptr);
  dialog.SetInitialDir(SystemFolder());
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName(), SystemFile("a.txt"));
  EXPECT_TRUE(driver.Succeeded()) << DriverFailures(driver);
}

TEST_F(DialogsTest, ColourAndFontDialogs) {
  // Rules for one dialog class are used in order, one per Execute.
  TModalDriver& driver =
      Drive("TColorDialog: expect Color~$00008000; set Color=$000000FF; click OK\n"
            "TColorDialog: set Color=clBlue; click Cancel\n"
            "TFontDialog: set Name=Liberation Sans; set Size=14; set Bold=1; set Underline=1; "
            "expect Size~14; click OK\n"
            "TFontDialog: set Size=30; key Escape\n"
            "TFontDialog: expect Name~Liberation Sans; set Italic=1; click OK\n");
  TColorDialog colour(nullptr);
  colour.SetColor(clGreen);
  EXPECT_TRUE(colour.Execute());
  // Color returns the value set by the rule as 0x0000FF.
  EXPECT_EQ(colour.Color(), 0x0000FF);
  EXPECT_FALSE(colour.Execute());
  // A cancelled run leaves the colour from the accepted one.
  EXPECT_EQ(colour.Color(), 0x0000FF);
  EXPECT_EQ(colour.CustomColors()->Count(), 16); // the dialog's custom colours, "ColorA=..."
  EXPECT_FALSE(colour.CustomColors()->Values("ColorA").empty());

  TFontDialog font(nullptr);
  font.Font()->SetName("Verdana");
  font.Font()->SetSize(10);
  EXPECT_TRUE(font.Execute());
  EXPECT_EQ(font.Font()->Name(), "Liberation Sans");
  EXPECT_EQ(font.Font()->Size(), 14);
  // Comparing the bits checks that exactly bold and underline are set and no other style.
  EXPECT_EQ(font.Font()->Style().Bits(), (TFontStyles{fsBold, fsUnderline}).Bits());
  EXPECT_FALSE(font.Execute());
  // Escape keeps the size 14 from the accepted run, not the 30 set before it.
  EXPECT_EQ(font.Font()->Size(), 14);
  // A platform name shows as the family it is drawn with and stays when that is kept.
  TFontDialog platformFont(nullptr);
  platformFont.Font()->SetName("Arial");
  EXPECT_TRUE(platformFont.Execute());
  EXPECT_EQ(platformFont.Font()->Name(), "Arial");
  EXPECT_TRUE(platformFont.Font()->Style().Contains(fsItalic));
  EXPECT_TRUE(driver.Succeeded()) << DriverFailures(driver);
}

TEST_F(DialogsTest, PrintAndPrinterSetupDialogs) {
  // Setting Pages selects a page range, read back as prPageNums with the from and to pages.
  TModalDriver& driver =
      Drive("TPrintDialog: expect Copies~1; set Copies=3; set Pages=1; set FromPage=2; "
            "set ToPage=4; set Collate=1; click OK\n"
            "TPrintDialog: set Copies=9; click Cancel\n"
            "TPrinterSetupDialog: set Landscape=1; set Paper=Letter; click OK\n"
            "TPrinterSetupDialog: set Portrait=1; set Paper=A5; key Escape\n");
  TPrintDialog print(nullptr);
  print.SetOptions({poPageNums});
  print.SetMinPage(1);
  print.SetMaxPage(10);
  EXPECT_TRUE(print.Execute());
  EXPECT_EQ(print.Copies(), 3);
  EXPECT_EQ(print.PrintRange(), prPageNums);
  EXPECT_EQ(print.FromPage(), 2);
  EXPECT_EQ(print.ToPage(), 4);
  EXPECT_TRUE(print.Collate());
  EXPECT_FALSE(print.Execute());
  EXPECT_EQ(print.Copies(), 3);

  TPrinterSetupDialog setup(nullptr);
  EXPECT_TRUE(setup.Execute());
  // The setup dialog's answer goes to the shared PrinterChoice.
  EXPECT_EQ(PrinterChoice().Orientation, poLandscape);
  EXPECT_EQ(PrinterChoice().PaperName, "Letter");
  EXPECT_FALSE(setup.Execute());
  // Escape leaves the earlier choice in place.
  EXPECT_EQ(PrinterChoice().Orientation, poLandscape);
  EXPECT_EQ(PrinterChoice().PaperName, "Letter");
  // Resets the shared choice so other tests start from its defaults.
  PrinterChoice() = TPrinterChoice();
  EXPECT_TRUE(driver.Succeeded()) << DriverFailures(driver);
}

TEST_F(DialogsTest, FindAndReplaceAreModeless) {
  TModalDriver& driver =
      Drive("TFindDialog: expect FindText~alt; set FindText=Preis; set MatchCase=1; "
            "click Up; click FindNext; key Return; click Cancel\n"
            "TReplaceDialog: set FindText=a; set ReplaceText=b; click Replace; "
            "click ReplaceAll; key Escape\n");
  TFindDialog find(nullptr);
  find.SetFindText("alt");
  std::vector<TFindOptions> finds;
  find.OnFind = TNotifyEvent(&find, [&](TObject*) { finds.push_back(find.Options()); });
  int closed = 0;
  find.OnClose = TNotifyEvent(&find, [&](TObject*) { ++closed; });
  // Execute returns at once with the dialog still showing; WaitFor keeps events flowing until the
  // driver's Cancel closes it.
  EXPECT_TRUE(find.Execute());
  EXPECT_TRUE(find.Showing());
  ASSERT_TRUE(WaitFor([&] { return closed == 1; })) << DriverFailures(driver);
  EXPECT_FALSE(find.Showing());
  EXPECT_EQ(find.FindText(), "Preis");
  ASSERT_EQ(finds.size(), 2u); // the button and Return
  EXPECT_TRUE(finds[0].Contains(frMatchCase));
  EXPECT_TRUE(finds[0].Contains(frFindNext));
  // "click Up" took frDown out of the options.
  EXPECT_FALSE(finds[0].Contains(frDown));

  TReplaceDialog replace(nullptr);
  std::vector<TFindOptions> replaces;
  replace.OnReplace =
      TNotifyEvent(&replace, [&](TObject*) { replaces.push_back(replace.Options()); });
  int replaceClosed = 0;
  replace.OnClose = TNotifyEvent(&replace, [&](TObject*) { ++replaceClosed; });
  replace.Execute();
  ASSERT_TRUE(WaitFor([&] { return replaceClosed == 1; }));
  ASSERT_EQ(replaces.size(), 2u);
  // Each button adds its own flag to the options passed with OnReplace.
  EXPECT_TRUE(replaces[0].Contains(frReplace));
  EXPECT_TRUE(replaces[1].Contains(frReplaceAll));
  EXPECT_EQ(replace.FindText(), "a");
  EXPECT_EQ(replace.ReplaceText(), "b");
  EXPECT_TRUE(driver.Succeeded()) << DriverFailures(driver);
}

TEST_F(DialogsTest, DialogsWithoutRuleAreCancelledAndReported) {
  // Shade is a field this dialog does not have, and Apply a button it does not have, so both steps
  // fail, and result 2 ends the dialog as cancelled.
  TModalDriver& driver = Drive("TColorDialog: set Shade=1; click Apply; result 2\n");
  TColorDialog colour(nullptr);
  EXPECT_FALSE(colour.Execute());
  TOpenDialog open(nullptr);
  EXPECT_FALSE(open.Execute());
  // The open dialog has no rule: it is cancelled and reported as unexpected.
  EXPECT_EQ(driver.UnexpectedForms().size(), 1u);
  ASSERT_EQ(driver.Failures().size(), 2u); // the unknown field and button
  // The failures list the unknown field first.
  EXPECT_NE(driver.Failures()[0].find("Shade"), AnsiString::npos);
}

// ---- message dialog and input query -----------------------------------------------------------

TEST_F(DialogsTest, MessageDlgAnsweredByRulesAndKeys) {
  struct Case {
    TMsgDlgType Type;
    TMsgDlgButtons Buttons;
    const char* Rule;
    int Result;
  } cases[] = {
      {mtConfirmation, {mbYes, mbNo}, "TMessageForm: expect Message~Sure?; click Yes", mrYes},
      {mtConfirmation, {mbYes, mbNo}, "TMessageForm: click No", mrNo},
      {mtConfirmation, {mbYes, mbNo}, "TMessageForm: key Return", mrYes}, // the default
      {mtConfirmation, {mbYes, mbNo}, "TMessageForm: key Escape", mrNo},  // no Cancel: No
      {mtWarning, {mbYes, mbNo, mbCancel}, "TMessageForm: key Escape", mrCancel},
      {mtError, {mbAbort, mbRetry, mbIgnore}, "TMessageForm: click Ignore", mrIgnore},
      {mtInformation, {mbOK}, "TMessageForm: key Escape", mrOk},
      {mtCustom, {mbYesToAll, mbNoToAll}, "TMessageForm: click NoToAll", mrNoToAll},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Rule);
    TModalDriver& driver = Drive(std::string(c.Rule) + "\n");
    // Each case runs the dialog with the same message, the case's type and buttons, and 0 as the
    // last argument; the rule answers it.
    EXPECT_EQ(MessageDlg("Sure?", c.Type, c.Buttons, 0), c.Result);
    EXPECT_TRUE(driver.Succeeded()) << DriverFailures(driver);
  }
}

TEST_F(DialogsTest, MessageDlgOverShownForms) {
  // The form that had the focus gets it back: a control on it, or the form itself when it has
  // none.
  for (bool withControl : {true, false}) {
    SCOPED_TRACE(withControl);
    TForm owner(nullptr);
    owner.SetClientSize(200, 100);
    TEdit* edit = nullptr;
    if (withControl) {
      edit = new TEdit(&owner);
      edit->SetParent(&owner);
    }
    owner.Show();
    // Without a control the form itself held the focus.
    if (edit != nullptr) edit->SetFocus();
    TModalDriver& driver = Drive("TMessageForm: click No\n");
    EXPECT_EQ(MessageDlg("Sure?", mtConfirmation, {mbYes, mbNo}, 0), mrNo);
    EXPECT_TRUE(driver.Succeeded()) << DriverFailures(driver);
    if (edit != nullptr) {
      // After the dialog closes, focus is back on the edit.
      EXPECT_TRUE(edit->Focused());
    }
  }
}

TEST_F(DialogsTest, MessageDialogHasTheButtonsAskedFor) {
  // CreateMessageDialog returns the form without showing it; the unique_ptr owns it here.
  std::unique_ptr<TForm> form(CreateMessageDialog("Sure?", mtConfirmation, {mbYes, mbNo}));
  EXPECT_EQ(form->ClassName(), "TMessageForm");
  // The caption follows the dialog type; for mtConfirmation it is "Bestätigen".
  EXPECT_EQ(form->Caption(), Utf8ToAnsi("Bestätigen"));
  // Each button is found by its name, and only the buttons asked for exist.
  EXPECT_NE(TModalDriver::FindByName(form.get(), "Yes"), nullptr);
  EXPECT_NE(TModalDriver::FindByName(form.get(), "No"), nullptr);
  EXPECT_EQ(TModalDriver::FindByName(form.get(), "OK"), nullptr);
  EXPECT_EQ(TModalDriver::FindByName(form.get(), "Cancel"), nullptr);
  EXPECT_NE(TModalDriver::FindByName(form.get(), "Image"), nullptr);
  EXPECT_EQ(TModalDriver::TextOf(TModalDriver::FindByName(form.get(), "Message")), "Sure?");
  // Real keys: Tab moves from Yes to No, Space presses it.
  ui_bridge::PostCall([&] {
    ui_input::Key(form.get(), VK_TAB);
    ui_input::Key(form.get(), VK_SPACE);
  });
  EXPECT_EQ(form->ShowModal(), mrNo);
}

TEST_F(DialogsTest, EscapeClosesAMessageBoxWithoutAButtonForIt) {
  // Real Escape, sent where the focus is: a box without buttons, and one whose buttons do not
  // cancel, close as cancelled; a Cancel button still answers for itself.
  const struct {
    TMsgDlgButtons Buttons;
    int Result;
  } cases[] = {{{}, mrCancel}, {{mbAbort, mbRetry}, mrCancel}, {{mbYes, mbNo}, mrNo}};
  for (const auto& c : cases) {
    std::unique_ptr<TForm> form(CreateMessageDialog("Hinweis", mtInformation, c.Buttons));
    ui_bridge::PostCall([&] { ui_input::Key(form.get(), VK_ESCAPE); });
    EXPECT_EQ(form->ShowModal(), c.Result);
  }
}

// A message of 160 KB (a long log, and one paragraph without line breaks) opens at once, stays
// on the screen with its text scrollable, and closes by a key sent where the focus is.
TEST_F(DialogsTest, HugeMessageStaysOnTheScreenAndClosesByKey) {
  AnsiString lines, paragraph;
  // Appends numbered CRLF lines until the text reaches 160 KB, then "Ende" as the last line
  // without a break.
  for (int i = 0; lines.size() < 160 * 1024; ++i)
    lines += "Zeile " + IntToStr(i) + ": Preis nicht gefunden in Spalte B der Tabelle\r\n";
  lines += "Ende";
  // Words with no line break, so the text cannot be split into lines.
  while (paragraph.size() < 160 * 1024)
    paragraph += "Wort ";
  for (const AnsiString* text : {&lines, &paragraph}) {
    std::unique_ptr<TForm> form(CreateMessageDialog(*text, mtWarning, {mbOK}));
    ui_bridge::PostCall([&] {
      // Paints the huge text before the key closes the dialog, so drawing it is part of the test.
      form->Repaint();
      // The key goes to whatever control holds focus, not to a named button.
      TWinControl* focused = FindControl(GetFocus());
      ASSERT_NE(focused, nullptr);
      ui_input::Key(focused, VK_RETURN);
    });
    EXPECT_EQ(form->ShowModal(), mrOk);
    // However long the text, the dialog stays within the screen.
    EXPECT_LE(form->Height(), Screen()->Height());
    EXPECT_LE(form->Width(), Screen()->Width());
    // The whole text is there to scroll to, its last line included.
    EXPECT_EQ(TModalDriver::TextOf(TModalDriver::FindByName(form.get(), "Message")), *text);
  }
}

TEST_F(DialogsTest, InputQueryAndInputBox) {
  // One rule per InputQuery or InputBox call, in call order.
  TModalDriver& driver =
      Drive("TInputQueryForm: expect Prompt~Preis:; expect Value~alt; set Value=Neu; "
            "key Return\n"
            "TInputQueryForm: set Value=Weg; click Cancel\n"
            "TInputQueryForm: set Value=\xC3\xBC\x62\x65r; click OK\n"
            "TInputQueryForm: key Escape\n");
  AnsiString value = "alt";
  EXPECT_TRUE(InputQuery("Titel", "Preis:", value));
  EXPECT_EQ(value, "Neu");
  // Cancel returns false and leaves the variable as it was.
  EXPECT_FALSE(InputQuery("Titel", "Preis:", value));
  EXPECT_EQ(value, "Neu");
  EXPECT_EQ(InputBox("Titel", "Text", "vorher"), Utf8ToAnsi("über"));
  // Escape makes InputBox return its default text.
  EXPECT_EQ(InputBox("Titel", "Text", "vorher"), "vorher");
  EXPECT_TRUE(driver.Succeeded()) << DriverFailures(driver);
}

TEST_F(DialogsTest, InputQueryByRealKeys) {
  // No driver: keys typed into the edit, then Return.
  AnsiString value;
  // No driver: the posted keys run once the query's loop has started, and go to the focused edit.
  ui_bridge::PostCall([] {
    TWinControl* focused = FindControl(GetFocus());
    ASSERT_NE(focused, nullptr);
    ui_input::Key(focused, 'A', ui_input::Shift);
    ui_input::Key(focused, 'B');
    ui_input::Key(focused, VK_RETURN);
  });
  EXPECT_TRUE(InputQuery("Titel", "Name:", value));
  // Shift+A gives "A", plain B gives "b", and Return accepts.
  EXPECT_EQ(value, "Ab");
}

} // namespace
