/*
 * Builds the spelling dialog in code and drives it from the spell component's prompts. The dialog
 * control's configuration event installs an OnPrompt handler on the component. Each prompt hands
 * the word to the dialog control, whose word event fills the fields, and the form is shown modally
 * until a button answers. ButtonClick sends the answer through the dialog control and ends the
 * modal loop. The destructor removes the handler, because it captures this form.
 */
#include "lettereditor/spelling/USpellForm.h"

#include "common/DCChoice.h"
#include "common/MonitorPlacement.h"
#include "platform/rtl/CodePages.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ListBoxes.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/Windows.h"

RP_IMPLEMENT_CLASS(TSpellingForm, TForm) {}

// Buttons form a column at x 300, each 150 wide; all share ButtonClick, which tells them apart by
// the sender.
TSpeedButton* TSpellingForm::MakeButton(const char* name, const char* caption, int top) {
  auto* button = new TSpeedButton(this);
  button->SetName(name);
  button->SetParent(this);
  button->SetFlat(true);
  button->SetBounds(300, top, 150, 23);
  button->SetCaption(Utf8ToAnsi(caption));
  button->OnClick = TNotifyEvent(this, &TSpellingForm::ButtonClick);
  return button;
}

TSpellingForm::TSpellingForm(TComponent* owner) : TForm(owner) {
  SetName("SpellingForm");
  SetBorderStyle(bsDialog);
  SetFormStyle(fsStayOnTop);
  SetCaption("Rechtschreibung");
  SetClientSize(460, 262);
  // Lets FormKeyDown see Escape before the focused control does.
  SetKeyPreview(true);
  const auto label = [this](const char* name, const char* caption, int top) {
    auto* l = new TLabel(this);
    l->SetName(name);
    l->SetParent(this);
    l->SetBounds(8, top, 280, 14);
    l->SetCaption(Utf8ToAnsi(caption));
    return l;
  };
  const auto edit = [this](const char* name, int top) {
    auto* e = new TDCChoiceEdit(this);
    e->SetName(name);
    e->SetParent(this);
    e->SetBounds(8, top, 280, 21);
    return e;
  };
  NotFoundLabel = label("NotFoundLabel", "Nicht im Wörterbuch:", 8);
  NotFoundEdit = edit("NotFoundEdit", 24);
  // Shows the word only; it is neither editable nor reachable by Tab.
  NotFoundEdit->SetReadOnly(true);
  NotFoundEdit->SetTabStop(false);
  ReplaceWithLabel = label("ReplaceWithLabel", "Ersetzen durch:", 52);
  ReplaceWithEdit = edit("ReplaceWithEdit", 68);
  ReplaceWithEdit->OnChange = TNotifyEvent(this, &TSpellingForm::ReplaceChange);
  SuggestionsLabel = label("SuggestionsLabel", "Vorschäge:", 96);
  SuggestionsListbox = new TListBox(this);
  SuggestionsListbox->SetName("SuggestionsListbox");
  SuggestionsListbox->SetParent(this);
  SuggestionsListbox->SetBounds(8, 112, 280, 142);
  SuggestionsListbox->OnClick = TNotifyEvent(this, &TSpellingForm::SuggestionClick);
  SuggestionsListbox->OnDblClick = TNotifyEvent(this, &TSpellingForm::SuggestionDblClick);
  IgnoreOnceButton = MakeButton("IgnoreOnceButton", "&Einmal ignorieren", 8);
  IgnoreAllButton = MakeButton("IgnoreAllButton", "Alle &ignorieren", 33);
  ChangeButton = MakeButton("ChangeButton", "Ä&ndern", 62);
  ChangeAllButton = MakeButton("ChangeAllButton", "A&lle ändern", 87);
  AddButton = MakeButton("AddButton", "&zum Wörterbuch hinzufügen", 116);
  AutoCorrectButton = MakeButton("AutoCorrectButton", "&Autokorrektur", 141);
  UndoButton = MakeButton("UndoButton", "&Rückgängig", 170);
  OptionsButton = MakeButton("OptionsButton", "Einstellungen", 199);
  CancelButton = MakeButton("CancelButton", "Abbrechen", 231);
  // Its events are wired here; the spell component is set later by whoever creates the form, which
  // is what raises the configuration event.
  DialogCtrl = new TConfigurationDialogCtrl(this);
  DialogCtrl->SetName("DialogCtrl");
  DialogCtrl->OnConfigurationAvailable = TNotifyEvent(this, &TSpellingForm::ConfigurationAvailable);
  DialogCtrl->OnPromptWord = TNotifyEvent(this, &TSpellingForm::PromptWord);
  OnKeyDown = TKeyEvent(this, &TSpellingForm::FormKeyDown);
  OnActivate = TNotifyEvent(this, &TSpellingForm::FormActivate);
  OnDeactivate = TNotifyEvent(this, &TSpellingForm::FormDeactivate);
  SetActiveControl(ReplaceWithEdit);
  DoCreate();
  DefaultFormSetup(this, true);
}

TSpellingForm::~TSpellingForm() {
  // Clears the handler that ConfigurationAvailable installed, but only when a component was set.
  if (TRVSpell3* spell = DialogCtrl->Spell()) spell->OnPrompt = nullptr;
}

void TSpellingForm::ConfigurationAvailable(TObject*) {
  TRVSpell3* spell = DialogCtrl->Spell();
  if (spell == nullptr) return;
  // Every word the check stops at comes here; the answer ends this showing.
  spell->OnPrompt = [this](TRVSpell3&, TRVSpell3::TPrompt& prompt) {
    DialogCtrl->Prompt(prompt);
    // The form is shown only when Prompt left the word unanswered.
    if (!DialogCtrl->Answered()) ShowModal();
    if (!DialogCtrl->Answered()) DialogCtrl->Cancel(); // closed without an answer
  };
}

void TSpellingForm::EnableCommands(bool enabled) {
  for (TSpeedButton* button : {IgnoreOnceButton, IgnoreAllButton, ChangeButton, ChangeAllButton,
                               AddButton, AutoCorrectButton, OptionsButton, CancelButton})
    button->SetEnabled(enabled);
  // Undo additionally needs the dialog control to have something to undo.
  UndoButton->SetEnabled(enabled && DialogCtrl->CanUndo());
}

void TSpellingForm::PromptWord(TObject*) {
  const AnsiString shown = DialogCtrl->Word();
  NotFoundEdit->SetText(shown);
  SuggestionsListbox->Items()->Clear();
  RepeatedWordShown = DialogCtrl->Repeated();
  if (RepeatedWordShown) {
    NotFoundLabel->SetCaption("Wortwiederholung:");
    // The shown text holds the word twice, so its first half is proposed; for example, "der der"
    // has 7 characters, 7/2 = 3, which gives "der".
    ReplaceWithEdit->SetText(shown.substr(0, shown.size() / 2));
    UpdateCommands();
    return;
  }
  NotFoundLabel->SetCaption("Nicht gefunden:");
  const std::vector<AnsiString> suggestions = DialogCtrl->Suggestions();
  for (const AnsiString& suggestion : suggestions)
    SuggestionsListbox->Items()->Add(suggestion);
  if (!suggestions.empty()) {
    SuggestionsListbox->SetEnabled(true);
    SuggestionsListbox->SetItemIndex(0);
    // The first suggestion is preselected and copied into the replacement field.
    ReplaceWithEdit->SetText(suggestions.front());
  } else {
    ReplaceWithEdit->SetText("");
    // A placeholder item; the list is disabled, so SuggestionClick ignores clicks on it.
    SuggestionsListbox->Items()->Add(Utf8ToAnsi("(keine Vorschläge)"));
    SuggestionsListbox->SetEnabled(false);
  }
  UpdateCommands();
}

void TSpellingForm::UpdateCommands() {
  // For a repeated word, all buttons are disabled first and four are enabled again; IgnoreAll,
  // ChangeAll, Add, AutoCorrect and Undo stay off.
  EnableCommands(!RepeatedWordShown);
  if (RepeatedWordShown) {
    // A repeated word can only be kept or reduced to one.
    for (TSpeedButton* button : {OptionsButton, IgnoreOnceButton, ChangeButton, CancelButton})
      button->SetEnabled(true);
    return;
  }
  // Change and ChangeAll need a non-empty replacement; Add and AutoCorrect need an active custom
  // dictionary.
  const bool text = !ReplaceWithEdit->Text().empty();
  const bool custom = DialogCtrl->ActiveCustomExists();
  AddButton->SetEnabled(custom);
  ChangeButton->SetEnabled(text);
  ChangeAllButton->SetEnabled(text);
  AutoCorrectButton->SetEnabled(text && custom);
}

void TSpellingForm::ReplaceChange(TObject*) {
  // While a repeated word is shown, editing the text keeps its fixed button set.
  if (!RepeatedWordShown) UpdateCommands();
}

void TSpellingForm::SuggestionClick(TObject*) {
  const int index = SuggestionsListbox->ItemIndex();
  // The Enabled check skips the "(keine Vorschläge)" placeholder.
  if (index >= 0 && SuggestionsListbox->Enabled())
    ReplaceWithEdit->SetText(SuggestionsListbox->Items()->Strings(index));
}

void TSpellingForm::SuggestionDblClick(TObject* sender) {
  SuggestionClick(sender);
  // A double-click acts as Change with the clicked suggestion.
  if (SuggestionsListbox->ItemIndex() >= 0 && SuggestionsListbox->Enabled())
    ButtonClick(ChangeButton);
}

void TSpellingForm::ButtonClick(TObject* sender) {
  const AnsiString replacement = ReplaceWithEdit->Text();
  const bool repeated = RepeatedWordShown;
  if (sender == OptionsButton) {
    // Opens the configuration dialog with this form as owner; no modal result is set, so the
    // dialog stays open on the same word.
    if (TRVSpell3* spell = DialogCtrl->Spell(); spell != nullptr && spell->OnShowConfigDialog)
      spell->OnShowConfigDialog(*spell, this);
    return;
  }
  // IgnoreOnce and Change use the repeated-word variants while a repeat is shown; any sender not
  // listed counts as Cancel.
  if (sender == UndoButton)
    DialogCtrl->Undo();
  else if (sender == IgnoreOnceButton)
    repeated ? DialogCtrl->RepeatedIgnore() : DialogCtrl->IgnoreOnce();
  else if (sender == IgnoreAllButton)
    DialogCtrl->IgnoreAll();
  else if (sender == ChangeButton)
    repeated ? DialogCtrl->RepeatedChange(replacement) : DialogCtrl->Change(replacement);
  else if (sender == ChangeAllButton)
    DialogCtrl->ChangeAll(replacement);
  else if (sender == AddButton)
    DialogCtrl->Add();
  else if (sender == AutoCorrectButton)
    DialogCtrl->AutoCorrect(replacement);
  else
    DialogCtrl->Cancel();
  // Setting any modal result ends ShowModal in the OnPrompt handler; only Cancel gives mrCancel.
  SetModalResult(sender == CancelButton ? mrCancel : mrOk);
}

void TSpellingForm::FormKeyDown(TObject*, std::uint16_t& key, TShiftState) {
  // Escape acts only while Cancel is enabled; the key is zeroed so the focused control does not
  // also get it.
  if (key == VK_ESCAPE && CancelButton->Enabled()) {
    key = 0;
    ButtonClick(CancelButton);
  }
}

void TSpellingForm::FormActivate(TObject*) {
  // Recomputes the buttons from the current word each time the dialog becomes active again.
  UpdateCommands();
}

void TSpellingForm::FormDeactivate(TObject*) {
  // Disables every button, Undo included, while another window is active.
  EnableCommands(false);
}
