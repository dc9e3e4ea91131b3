// Spelling in a registered letter editor: the live marks, the context menu's suggestions, "ignore"
// and "add", the spelling dialog walking the document, and the configuration dialogs.
#include "common/sCtrls.h"
#include "tests/lettereditor/support/HostedEditorFixture.h"
#include "lettereditor/spelling/Uad3CustomDictionariesDialog.h"
#include "lettereditor/spelling/Uad3ConfigurationDialog.h"
#include "lettereditor/spelling/USpellConfig.h"
#include "lettereditor/controller/URVAPopupMenu.h"
#include "lettereditor/actions/URVSpellActions.h"
#include "lettereditor/controller/uRVController.h"
#include "platform/richtext/RVEdit.h"
#include "platform/richtext/RVRuler.h"
#include "platform/richtext/RVTable.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/IniFiles.h"
#include "platform/spell/RVSpell3.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ModalDriver.h"
#include "platform/ui/QtBridge.h"
#include "platform/ui/Windows.h"
#include "tests/platform/ui/support/UiInput.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtGui/QTextDocument>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// The letter fed to the editor in SetUp, one paragraph per entry; "Anfrrage" and "habben" are the
// only words the tests expect to be marked, so every expected list below is built from them.
// Entries are UTF-8 and go through Utf8ToAnsi because of the umlauts.
const char* const kLetter[] = {"Sehr geehrte Damen und Herren,",
                               "vielen Dank für Ihre Anfrrage vom Montag.",
                               "Wir habben Ihr Angebot geprüft und bestellen gern."};

class SpellingTest : public HostedEditorFixture {
protected:
  SpellingTest() : HostedEditorFixture({.Width = 620, .Height = 300}) {}
  // Register has to run before ExistingController is asked for the speller, and the text is added
  // only after registering. The click at (5, 5) puts the caret at the start and makes this editor
  // the current one for the controller.
  void SetUp() override {
    HostedEditorFixture::SetUp();
    Register();
    for (const char* line : kLetter)
      editor->AddNL(Utf8ToAnsi(line), 0, 0);
    editor->Format();
    form->Show();
    ui_input::Click(editor, 5, 5);
    // The controller's own speller, not a copy, so configuration changes made through the dialogs
    // are visible here.
    spell = ExistingController()->RVSpell31;
  }
  // Lets the background check finish as it does between key strokes.
  void SettleSpelling() {
    // At most 200 event rounds while the background check is unfinished; if it never reports done,
    // the loop still ends and the assertions that follow report the missing marks.
    for (int i = 0; i < 200 && !editor->LiveSpellingDone(); ++i)
      QCoreApplication::processEvents();
    // One more round after the check reports done, so the repaint that draws the waves has run
    // before a test grabs pixels.
    QCoreApplication::processEvents();
  }
  // Marks come back as (position, length) pairs in the order LiveSpellingMarks gives them, and the
  // tests compare them against lists in document order.
  std::vector<AnsiString> MarkedWords() {
    std::vector<AnsiString> words;
    for (const auto& [position, length] : editor->LiveSpellingMarks())
      words.push_back(TextAt(position, length));
    return words;
  }
  // Positions are character offsets in the editor's QTextDocument, so paragraph separators count
  // as one character each, just as in the indexOf used by Find.
  AnsiString TextAt(int position, int length) {
    QString text;
    for (int i = position; i < position + length; ++i)
      text += editor->TextDocument()->characterAt(i);
    return ui_bridge::FromQString(text);
  }
  int Find(const char* word) {
    // Gives the first occurrence only, or -1 when the word is absent; callers pass words that
    // occur once.
    return static_cast<int>(editor->TextDocument()->toPlainText().indexOf(QString::fromUtf8(word)));
  }
  // Red pixels of the editor's picture in the strip under a word (where its wave is drawn).
  int RedBelow(const char* word) {
    TBitmap shot;
    GrabWindow(editor, shot);
    const int length = static_cast<int>(std::strlen(word));
    const TRect from = editor->PositionRect(Find(word));
    const TRect to = editor->PositionRect(Find(word) + length);
    int red = 0;
    for (int x = from.Left; x < to.Left; ++x)
      for (int y = from.Bottom - 6; y < from.Bottom + 2; ++y)
        if (ui_input::ClientPixel(shot, editor, x, y) == static_cast<TColor>(0x0000FF)) ++red;
    return red;
  }
  AnsiString DocumentText() {
    return ui_bridge::FromQString(editor->TextDocument()->toPlainText());
  }
  // Right-clicks into a word; reads the menu's entries and, when choose is given, picks the first
  // entry starting with it by the keyboard.
  std::vector<AnsiString> RightClickOn(const char* word, const AnsiString& choose = {}) {
    // Two characters into the word, so the click lands inside it rather than on a boundary with
    // the previous word.
    const TRect at = editor->PositionRect(Find(word) + 2);
    std::vector<AnsiString> entries;
    ui_hooks::MenuOpened = [&](HMENU, TWinControl* window) {
      if (!entries.empty()) return;
      TMenuItem* items = ExistingController()->RVAPopupMenu->Items();
      int target = -1;
      for (int i = 0; i < items->Count(); ++i) {
        entries.push_back(items->Items(i)->Caption());
        if (target < 0 && !choose.empty() && items->Items(i)->Caption().rfind(choose, 0) == 0)
          target = i;
      }
      if (target < 0) {
        EndMenu();
        return;
      }
      // Down walks the entries (separators are skipped), Return chooses.
      int steps = 0;
      // Counts the non-separator entries up to and including the target, one Down press each. With
      // entries "Anfrage", "-", "&Alle ignorieren" and target 2, steps is 2: the first press
      // reaches "Anfrage", the second the target.
      for (int i = 0; i <= target; ++i)
        steps += items->Items(i)->Caption() == "-" ? 0 : 1;
      for (int i = 0; i < steps; ++i)
        ui_input::Key(window, VK_DOWN);
      ui_input::Key(window, VK_RETURN);
    };
    // The click is placed 3 pixels below the top of the character's rectangle, so it falls inside
    // the line.
    ui_input::MouseDown(editor, at.Left, at.Top + 3, true);
    ui_input::MouseUp(editor, at.Left, at.Top + 3, true);
    // Cleared straight after the click, so the menu has opened and closed within the mouse calls.
    // A later menu cannot reach this lambda, whose captured references would then be stale.
    ui_hooks::MenuOpened = nullptr;
    // Lets the work started by the chosen entry finish before the caller inspects the document.
    QCoreApplication::processEvents();
    return entries;
  }
  TRVSpell3* spell = nullptr;
};

const AnsiString kAnfrrage = "Anfrrage";

} // namespace

// Modified and undo are reset first, so the checks below show that marking alone changes neither.
TEST_F(SpellingTest, MisspeltWordsAreMarkedAndDrawnUnderlined) {
  editor->SetModified(false);
  editor->ClearUndo();
  SettleSpelling();
  EXPECT_EQ(MarkedWords(), (std::vector<AnsiString>{"Anfrrage", "habben"}));
  // Marks are no change of the document.
  EXPECT_FALSE(editor->Modified());
  EXPECT_FALSE(editor->CanUndo());
  // A red wave under the misspelt word, none under a correct one.
  EXPECT_GT(RedBelow("Anfrrage"), 10);
  EXPECT_EQ(RedBelow("Angebot"), 0);
}

TEST_F(SpellingTest, TypedWordsAreJudgedOnceTheCaretLeavesThemAndEditsAreCheckedAgain) {
  SettleSpelling();
  // Ctrl+End puts the caret at the very end, so the new word follows "gern.".
  ui_input::Key(editor, VK_END, ui_input::Ctrl);
  ui_input::Type(editor, " Fehlerr");
  SettleSpelling();
  // Still being typed: not marked yet.
  EXPECT_EQ(MarkedWords().size(), 2u);
  // The blank moves the caret out of "Fehlerr", and only then is it judged.
  ui_input::Type(editor, " ");
  SettleSpelling();
  EXPECT_EQ(MarkedWords(), (std::vector<AnsiString>{"Anfrrage", "habben", "Fehlerr"}));
  // Mending "habben" by deleting one letter takes its mark away.
  const TRect at = editor->PositionRect(Find("habben") + 2);
  ui_input::Click(editor, at.Left, at.Top + 3);
  // The click places the caret before the first 'b' of "habben", and Delete removes it, leaving
  // "haben".
  ui_input::Key(editor, VK_DELETE);
  ui_input::Key(editor, VK_RIGHT);
  SettleSpelling();
  EXPECT_NE(DocumentText().find("Wir haben Ihr"), AnsiString::npos);
  EXPECT_EQ(MarkedWords(), (std::vector<AnsiString>{"Anfrrage", "Fehlerr"}));
}

TEST_F(SpellingTest, AChosenSuggestionReplacesTheWordAndIsLearned) {
  SettleSpelling();
  // The prefix "Anfrage" matches the suggestion itself, which the menu lists first.
  const std::vector<AnsiString> entries = RightClickOn("Anfrrage", "Anfrage");
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.front(), "Anfrage");
  // After the suggestions: separator, ignore all, add, the spelling action, separator, cut...
  const auto at = [&](const AnsiString& caption) {
    return std::find(entries.begin(), entries.end(), caption) - entries.begin();
  };
  ASSERT_LT(at("&Alle ignorieren"), static_cast<long>(entries.size()));
  EXPECT_EQ(entries[std::size_t(at("&Alle ignorieren") - 1)], "-");
  EXPECT_EQ(at(Utf8ToAnsi("&Zum Wörterbuch hinzufügen")), at("&Alle ignorieren") + 1);
  EXPECT_EQ(entries[std::size_t(at("&Alle ignorieren") + 2)], Utf8ToAnsi("Recht&schreibprüfung"));
  EXPECT_NE(DocumentText().find("Ihre Anfrage vom"), AnsiString::npos);
  EXPECT_EQ(DocumentText().find(kAnfrrage), AnsiString::npos);
  SettleSpelling();
  EXPECT_EQ(MarkedWords(), (std::vector<AnsiString>{"habben"}));
  // The learning dictionary keeps the choice; its setting keeps its two leading blanks.
  EXPECT_EQ(spell->SuggestionsLearningDict.substr(0, 2), "  ");
  EXPECT_EQ(spell->LearningDictionaryPath(), dir.System() + "Korvex_sp.adl");
  // The learned pair is stored as "wrong=right" in the file beside the system directory, and the
  // next lookup ranks it first.
  EXPECT_NE(dir.Read("Korvex_sp.adl").find("Anfrrage=Anfrage"), std::string::npos);
  EXPECT_EQ(spell->Suggestions(kAnfrrage).front(), "Anfrage");
  // Undo brings the word back in one step.
  ui_input::Key(editor, 'Z', ui_input::Ctrl);
  EXPECT_NE(DocumentText().find(kAnfrrage), AnsiString::npos);
}

TEST_F(SpellingTest, IgnoreAllAndAddToDictionaryTakeEffect) {
  SettleSpelling();
  RightClickOn("Anfrrage", "&Alle ignorieren");
  EXPECT_EQ(MarkedWords(), (std::vector<AnsiString>{"habben"}));
  RightClickOn("habben", Utf8ToAnsi("&Zum Wörterbuch hinzufügen"));
  EXPECT_TRUE(MarkedWords().empty());
  // Added for good (into the active custom dictionary beside the program); ignored only for the
  // session.
  EXPECT_NE(dir.Read("DIC/Korvex.adu").find("habben\r\n"), std::string::npos);
  // A fresh speller set up the way an editor's is reads the custom dictionary from disk. The added
  // word is valid for it, while the ignored one is not, because ignoring lived only in the first
  // speller.
  TRVSpell3 later(nullptr);
  ConfigureEditorSpeller(later);
  EXPECT_TRUE(later.IsWordValid("habben"));
  EXPECT_FALSE(later.IsWordValid(kAnfrrage));
  // The context menu over a correct word has no spelling entries.
  const std::vector<AnsiString> entries = RightClickOn("Angebot");
  EXPECT_EQ(std::find(entries.begin(), entries.end(), "&Alle ignorieren"), entries.end());
}

TEST_F(SpellingTest, TheSpellingDialogWalksTheDocument) {
  SettleSpelling();
  std::vector<AnsiString> captured;
  // Each script line answers the next modal form of the named class in turn: two rounds of the
  // spelling dialog, one per misspelling in document order, then the message box, whose text is
  // captured before Return closes it.
  auto driver = TModalDriver::FromText(
      "TSpellingForm: expect NotFoundEdit~Anfrrage; expect ReplaceWithEdit~Anfrage; click "
      "ChangeButton\n"
      "TSpellingForm: expect NotFoundEdit~habben; set ReplaceWithEdit=haben; click ChangeButton\n"
      "TFSB_BOX: capture; key Return\n");
  driver->CaptureSink = [&](const AnsiString& line) { captured.push_back(line); };
  driver->Install();
  // Started from the context menu's spelling entry.
  RightClickOn("Anfrrage", Utf8ToAnsi("Recht&schreibprüfung"));
  driver->Uninstall();
  EXPECT_TRUE(driver->Succeeded());
  for (const AnsiString& failure : driver->Failures())
    ADD_FAILURE() << failure;
  // The expected text spans two paragraphs, joined by the "\n" that toPlainText puts between them.
  EXPECT_NE(DocumentText().find("Ihre Anfrage vom Montag.\nWir haben Ihr"), AnsiString::npos)
      << DocumentText();
  bool ended = false;
  // At least one captured line of the closing message must contain "beendet".
  for (const AnsiString& line : captured)
    ended = ended || line.find("beendet") != AnsiString::npos;
  EXPECT_TRUE(ended);
  SettleSpelling();
  EXPECT_TRUE(MarkedWords().empty());
}

TEST_F(SpellingTest, CancellingTheDialogStopsWithoutTheEndMessage) {
  auto driver = TModalDriver::FromText("TSpellingForm: key Escape\n");
  driver->Install();
  // Started through the action rather than the context menu, with no settling first; the dialog
  // checks the document itself.
  ExistingController()->ActionsModule->rvActionSpell31->Execute();
  driver->Uninstall();
  // Escape answered the first word; nothing else showed (an end message would be unexpected).
  EXPECT_TRUE(driver->Succeeded());
  EXPECT_NE(DocumentText().find(kAnfrrage), AnsiString::npos);
}

TEST_F(SpellingTest, OptionsDialogOffersTenOptionsAndClicksChangeTheConfiguration) {
  std::vector<AnsiString> captured;
  // Option3 is clicked while soUpcase is on (asserted below), so the click turns it off. The
  // capture records the dialog's texts for the check on "Vor Abschluss".
  auto driver = TModalDriver::FromText(
      "TFSpellCheckConfigDialog: expect Option1~Rechtschreibung; expect Option10~Zwei "
      "Gro; click Option3; capture; click CloseButton\n");
  driver->CaptureSink = [&](const AnsiString& line) { captured.push_back(line); };
  driver->Install();
  ASSERT_TRUE(spell->Configuration().Options.Contains(soUpcase));
  ExistingController()->RVSpell31ShowConfigDialog(*spell, form.get());
  driver->Uninstall();
  for (const AnsiString& failure : driver->Failures())
    ADD_FAILURE() << failure;
  EXPECT_FALSE(spell->Configuration().Options.Contains(soUpcase));
  // The user options never show in the dialog.
  for (const AnsiString& line : captured)
    EXPECT_EQ(line.find("Vor Abschluss"), AnsiString::npos) << line;
  // The new options are written at once to Spell.cfg under section "Korvex", key "Options", as the
  // raw bit word.
  TIniFile config(dir.System() + "Spell.cfg");
  EXPECT_EQ(config.ReadInteger("Korvex", "Options", 0),
            static_cast<int>(spell->Configuration().Options.Bits()));
  // Words in capitals are checked now.
  EXPECT_FALSE(spell->IsWordValid("ABCDEFQ"));
}

TEST_F(SpellingTest, TheLiveSpellingOptionSwitchesTheMarksOffAndOnAtOnce) {
  SettleSpelling();
  ASSERT_EQ(MarkedWords().size(), 2u);
  ASSERT_GT(RedBelow("Anfrrage"), 10);
  // The options dialog, where the user clicks the first box ("Rechtschreibung während der
  // Eingabe prüfen"); then() looks at the letter behind it before the dialog closes.
  const auto clickLiveSpelling = [&](const std::function<void()>& then) {
    bool acted = false;
    ui_hooks::FormShown = [&](TCustomForm* shown, bool) {
      auto* dialog = dynamic_cast<TFSpellCheckConfigDialog*>(shown);
      // acted stops a second shown event, or any other form, from scheduling the clicks again.
      if (dialog == nullptr || acted) return;
      acted = true;
      // Deferred by a zero timer so the clicks run inside the dialog's modal loop. Capturing the
      // rest by reference holds because RVSpell31ShowConfigDialog returns only after CloseButton
      // has closed the dialog.
      QTimer::singleShot(0, [&, dialog] {
        TsCheckBox* live = dialog->Options[0];
        EXPECT_NE(live->Caption().find("Eingabe"), AnsiString::npos) << live->Caption();
        ui_input::Click(live, 6, live->Height() / 2);
        // Settling inside the dialog shows that the switch takes effect without closing it.
        SettleSpelling();
        then();
        ui_input::Click(dialog->CloseButton, 5, 5);
      });
    };
    ExistingController()->RVSpell31ShowConfigDialog(*spell, form.get());
    ui_hooks::FormShown = nullptr;
    EXPECT_TRUE(acted);
  };
  clickLiveSpelling([&] {
    EXPECT_FALSE(spell->Configuration().Options.Contains(soLiveSpelling));
    EXPECT_TRUE(MarkedWords().empty());
    EXPECT_EQ(RedBelow("Anfrrage"), 0);
  });
  // Nothing is checked in the background any more: a new misspelling stays unmarked.
  ui_input::Click(editor, 5, 5);
  ui_input::Key(editor, VK_END, ui_input::Ctrl);
  ui_input::Type(editor, " Fehlerr ");
  SettleSpelling();
  ASSERT_NE(Find("Fehlerr"), -1);
  EXPECT_TRUE(MarkedWords().empty());
  EXPECT_EQ(RedBelow("Fehlerr"), 0);
  clickLiveSpelling([&] {
    EXPECT_TRUE(spell->Configuration().Options.Contains(soLiveSpelling));
    // Switching back on checks the whole document again, including the word typed while the option
    // was off.
    EXPECT_EQ(MarkedWords(), (std::vector<AnsiString>{"Anfrrage", "habben", "Fehlerr"}));
    EXPECT_GT(RedBelow("Anfrrage"), 10);
    EXPECT_GT(RedBelow("Fehlerr"), 10);
  });

  // Off in the saved configuration: an editor registered afterwards starts without live marks.
  spell->Configuration().Options.Exclude(soLiveSpelling);
  ExistingController()->ApplyLiveSpellingOption();
  // Owned by the form, so it is freed with the form.
  TRVEdit* second = new TRVEdit(form.get());
  second->SetParent(form.get());
  TRulerPair rulers;
  RegisterEditors({second}, {}, {}, {}, rulers, nullptr, form.get(), TTextBlockEvent(), nullptr);
  EXPECT_FALSE(second->OnSpellingCheck.Assigned());
  EXPECT_FALSE(editor->OnSpellingCheck.Assigned());
  // The option is included again at the end, so the shared speller's configuration object is left
  // as the test found it.
  spell->Configuration().Options.Include(soLiveSpelling);
}

TEST_F(SpellingTest, DictionaryListShowsTheWordListAndEditOpensItWithTheDesktop) {
  // The DIC folder has to exist before the word list can be written into it.
  ForceDirectories(dir.System() + "DIC");
  dir.Write("DIC/German.txt", "Korvexwort\r\n");
  const AnsiString list = GermanWordListPath();
  // Edit of a word-list row: the desktop opens the file, given as one target with its folder.
  TFCustomDictionariesDialog dialog(form.get());
  dialog.DialogCtrl->SetSpell(spell);
  const auto& rows = dialog.Rows();
  ASSERT_FALSE(rows.empty());
  // The word list is expected as the last row, and the list view shows its full path as the
  // caption.
  ASSERT_TRUE(rows.back().IsWordList);
  EXPECT_EQ(rows.back().FileName, list);
  EXPECT_EQ(dialog.CustomDictionaries->Items()->Item(static_cast<int>(rows.size()) - 1)->Caption(),
            list);
  dialog.Show();
  TListItem* item = dialog.CustomDictionaries->Items()->Item(static_cast<int>(rows.size()) - 1);
  dialog.CustomDictionaries->SetSelected(item);
  ASSERT_TRUE(dialog.EditButton->Enabled());
  // The Edit button hands the file to the desktop through the fixture's services, which record
  // each shell call instead of opening anything.
  ui_input::Click(dialog.EditButton, 10, 10);
  ASSERT_EQ(services->ShellCalls.size(), 1u);
  EXPECT_EQ(services->ShellCalls[0].Operation, "open");
  EXPECT_EQ(services->ShellCalls[0].Target, list);
  EXPECT_EQ(services->ShellCalls[0].Parameters, "");
  EXPECT_EQ(services->ShellCalls[0].Folder, ExtractFilePath(list));
  // The selected word-list row cannot be deleted from the dialog.
  EXPECT_FALSE(dialog.DeleteButton->Enabled());
}

TEST_F(SpellingTest, ANewDictionaryTakesTheExtensionAdu) {
  auto driver =
      TModalDriver::FromText("TFCustomDictionariesDialog: click NewButton; click CloseButton\n"
                             "TFNewCustomDictionary: set NameEdit=Kunden.txt; key Return\n");
  driver->Install();
  ExistingController()->RVSpell31ShowCustomDictionariesDialog(*spell, form.get());
  driver->Uninstall();
  for (const AnsiString& failure : driver->Failures())
    ADD_FAILURE() << failure;
  // The typed ".txt" is replaced by ".adu" in the file created under DIC, and the speller lists it
  // by the new name.
  EXPECT_TRUE(dir.Exists("DIC/Kunden.adu"));
  EXPECT_FALSE(dir.Exists("DIC/Kunden.txt"));
  const std::vector<AnsiString> names = spell->CustomDictionaries();
  EXPECT_NE(std::find(names.begin(), names.end(), "Kunden.adu"), names.end());
}

TEST_F(SpellingTest, TheDictionaryEditorAddsWordsAndPairs) {
  // Creates the dictionary first, so there is one named "Korvex.adu" for the editor dialog to
  // open.
  spell->CreateCustomDictionary("Korvex.adu");
  auto driver = TModalDriver::FromText(
      "TFCustomDictionaryEditDialog: set AddedEdit=Quxblorf; key Return; click CloseButton\n");
  driver->Install();
  ExistingController()->RVSpell31ShowEditCustomDictionaryDialog(*spell, form.get(), "Korvex.adu");
  driver->Uninstall();
  for (const AnsiString& failure : driver->Failures())
    ADD_FAILURE() << failure;
  // Words are written one per line with CRLF endings, and the speller accepts the word without
  // reloading.
  EXPECT_NE(dir.Read("DIC/Korvex.adu").find("Quxblorf\r\n"), std::string::npos);
  EXPECT_TRUE(spell->IsWordValid("Quxblorf"));
}

TEST_F(SpellingTest, TheControllerBindsTheRulerToTheEditorThatBecomesCurrent) {
  auto* ruler = new TRVRuler(form.get());
  ruler->SetParent(form.get());
  ruler->SetAlign(alTop);
  auto* second = new TRVEdit(form.get());
  second->SetParent(form.get());
  second->SetAlign(alBottom);
  TRulerPair rulers;
  // Builds the ruler pair with this ruler and no second one; the pair is passed along when the
  // second editor is registered.
  RulerPair(ruler, nullptr, rulers);
  RegisterEditors({second}, {}, {}, {}, rulers, nullptr, form.get(), TTextBlockEvent(), nullptr);
  // Registering alone binds nothing; the binding waits for the editor to become current.
  EXPECT_EQ(ruler->Editor(), nullptr);
  ui_input::Click(second, 5, 5);
  QCoreApplication::processEvents();
  EXPECT_EQ(ruler->Editor(), second);
  EXPECT_TRUE(ruler->Enabled());
  EXPECT_EQ(ruler->MarkerHint(rmLeftIndent), "Linker Einzug");
  // The first editor has no ruler: the ruler stays with the second.
  ui_input::Click(editor, 5, 5);
  QCoreApplication::processEvents();
  EXPECT_EQ(ruler->Editor(), second);
}

TEST_F(SpellingTest, ResetBringsTheDefaultsBackAfterTheQuestion) {
  // Option1 and Option9 move away from the defaults. The first Reset asks and is refused, and the
  // second asks and is accepted; the second box line has no expect, so only the first question's
  // text is checked.
  auto driver = TModalDriver::FromText(
      "TFSpellCheckConfigDialog: click Option1; click Option9; click ResetButton; "
      "click ResetButton; click CloseButton\n"
      "TFSB_BOX: expect MessageLabel~zurücksetzen; click FB_BREAK1\n"
      "TFSB_BOX: click FB_OK\n");
  driver->Install();
  ExistingController()->RVSpell31ShowConfigDialog(*spell, form.get());
  driver->Uninstall();
  for (const AnsiString& failure : driver->Failures())
    ADD_FAILURE() << failure;
  // The first answer was No, the second Yes: the defaults again, also in the file.
  EXPECT_EQ(spell->Configuration().Options.Bits(), spell->ConfigDefaultOptions.Bits());
  // The accepted reset is written to Spell.cfg as well, not only kept in memory.
  TIniFile config(dir.System() + "Spell.cfg");
  EXPECT_EQ(config.ReadInteger("Korvex", "Options", 0),
            static_cast<int>(spell->ConfigDefaultOptions.Bits()));
}

TEST_F(SpellingTest, WordsInTableCellsAreMarkedAndChangedByTheDialog) {
  // Clears the letter from SetUp, so the table's two cells are the only text.
  editor->Clear();
  TRVTableItemInfo* table = editor->AddTable(1, 2);
  ASSERT_NE(table, nullptr);
  table->Cells(0, 0)->AddNL("Menge", 0, 0);
  table->Cells(0, 1)->AddNL("Fehlerr", 0, 0);
  editor->Format();
  // Old marks point at text that no longer exists, so they are dropped and the check runs again
  // over the cells.
  editor->ClearLiveSpellingResults();
  SettleSpelling();
  EXPECT_EQ(MarkedWords(), (std::vector<AnsiString>{"Fehlerr"}));
  auto driver = TModalDriver::FromText(
      "TSpellingForm: expect NotFoundEdit~Fehlerr; set ReplaceWithEdit=Fehler; click "
      "ChangeButton\n"
      "TFSB_BOX: key Return\n");
  driver->Install();
  ExistingController()->ActionsModule->rvActionSpell31->Execute();
  driver->Uninstall();
  for (const AnsiString& failure : driver->Failures())
    ADD_FAILURE() << failure;
  // The change stays a single text item in the cell, replaced in place.
  ASSERT_EQ(table->Cells(0, 1)->ItemCount(), 1);
  EXPECT_EQ(table->Cells(0, 1)->GetItemText(0), "Fehler");
  SettleSpelling();
  EXPECT_TRUE(MarkedWords().empty());
}
