/*
 * Connects the spelling dialog and the configuration dialogs to a TRVSpell3 component. The dialogs
 * get numbered German texts from a static table. Through the control they read and toggle the
 * component's options and save or reset its configuration. During a check, the component hands a
 * prompt to Prompt, which records it, presets a cancel answer and fires OnPromptWord. The dialog
 * then calls one of the answer methods, which writes the answer into that prompt and clears the
 * pointer, so Answered turns true. The component pointer is set through SetPartner and cleared in
 * Notification when the component is removed.
 */
#include "platform/spell/RVSpellDialogCtrl.h"

#include "platform/rtl/CodePages.h"

#include <map>

namespace {

// Built once on first use as a function-local static and returned by reference. The keys are
// sparse, so numbers such as 5 or 14 find no entry.
const std::map<int, const char*>& TextTable() {
  static const std::map<int, const char*> table{
      {1, "Rechtschreibung"},
      {2, "Nicht im Wörterbuch:"},
      {3, "Ersetzen durch:"},
      {4, "Vorschläge:"},
      {11, "Wörterbuch löschen"},
      {12, "Soll das ausgewählte Wörterbuch gelöscht werden?"},
      {13, "Internes Wörterbuch"},
      {15, "Einstellungen / Rechtschreibung"},
      {16, "Benutzerwörterbücher"},
      {17, "Internes Wörterbuch bearbeiten"},
      {18, "Neues Wörterbuch"},
      {20, "Groß geschriebene Wörter ignorieren"},
      {21, "Wörter mit Zahlen ignorieren"},
      {22, "HTML- und XML-Tags ignorieren"},
      {23, "Internet- und E-Mail-Adressen ignorieren"},
      {24, "Zitierten Text ignorieren"},
      {25, "Hinzugefügte Wörter"},
      {26, "Abkürzungen ignorieren"},
      {27, "Autokorrektur"},
      {28, "Wortwiederholungen melden"},
      {29, "&Hinzufügen"},
      {30, "Rechtschreibung während der Eingabe prüfen"},
      {31, "Während der Eingabe automatisch korrigieren"},
      {32, "Zwei Großbuchstaben am Wortanfang melden"},
      {34, "Optionen"},
      {35, "Wörterbücher"},
      {36, "Wörterbuch"},
      {37, "Datei"},
      {38, "Benutzerwörterbuch:"},
      {39, "&Wörterbücher..."},
      {40, "(kein Hauptwörterbuch)"},
      {42, "Benutzerwörterbücher"},
      {43, "&Bearbeiten"},
      {44, "&Löschen"},
      {45, "&Neu..."},
      {47, "Name des neuen Wörterbuchs:"},
      {48, "Hinzugefügte Wörter"},
      {49, "Diese Wörter gelten als richtig geschrieben."},
      {50, "Wort:"},
      {51, "Autokorrektur"},
      {52, "Diese Wörter werden während der Eingabe automatisch ersetzt."},
      {53, "Ersetzen:"},
      {54, "Durch:"},
      {55, "Ausgeschlossene Wörter"},
      {56, "Diese Wörter gelten als falsch geschrieben, auch wenn ein Hauptwörterbuch sie "
           "kennt."},
      {57, "Wort:"},
  };
  return table;
}

// The text number of each option's check box (live spelling, live correction, upper case,
// numbers, HTML, internet, quoted, abbreviations, repeated words, double capitals).
const int kOptionText[] = {30, 31, 20, 21, 22, 23, 24, 26, 28, 32};

} // namespace

RP_IMPLEMENT_CLASS(TConfigurationDialogCtrl, TComponent) {}

TConfigurationDialogCtrl::TConfigurationDialogCtrl(TComponent* owner) : TComponent(owner) {
  // Walks the enum by integer from its first to its last value, so every command in between lands
  // in both sets; this holds only while the enum's values stay consecutive.
  for (int c = sdcIgnoreOnce; c <= sdcExcludedWords; ++c) {
    VisibleCommands.Include(static_cast<TSpellDialogCommand>(c));
    EnabledCommands.Include(static_cast<TSpellDialogCommand>(c));
  }
}

TConfigurationDialogCtrl::~TConfigurationDialogCtrl() = default;

AnsiString TConfigurationDialogCtrl::Text(int id) {
  const auto found = TextTable().find(id);
  // The table holds UTF-8 literals; Utf8ToAnsi converts the found one into the ANSI string the
  // dialogs show.
  return found == TextTable().end() ? AnsiString() : Utf8ToAnsi(found->second);
}

void TConfigurationDialogCtrl::SetSpell(TRVSpell3* value) {
  // The event fires on every call, even when the same component or null is set again, so handlers
  // must cope with no component being set.
  SetPartner(this, spell_, value);
  OnConfigurationAvailable(this);
}

void TConfigurationDialogCtrl::SetCustomDictionary(const AnsiString& fileName, bool internal) {
  dictionary_ = fileName;
  internal_ = internal;
  // Fires on every call, whether or not the file or the internal flag changed.
  OnDictionaryAvailable(this);
}

void TConfigurationDialogCtrl::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // Without this the control would keep a dangling pointer once the component is freed; this is
  // why the methods below test spell_ for null.
  if (operation == opRemove && component == spell_) spell_ = nullptr;
}

bool TConfigurationDialogCtrl::OptionAvailable(int option) const {
  // Option numbers are TSpellOption values cast to int. Anything below 0 or beyond soDUalCaps is
  // unavailable, and so is every option while no component is set.
  if (spell_ == nullptr || option < 0 || option > static_cast<int>(soDUalCaps)) return false;
  return spell_->ConfigAvailableOptions.Contains(static_cast<TSpellOption>(option));
}

AnsiString TConfigurationDialogCtrl::OptionText(int option) const {
  // Indexes kOptionText directly with the option number, e.g. option 2 gives text 20. It needs no
  // component.
  if (option < 0 || option > static_cast<int>(soDUalCaps)) return {};
  return Text(kOptionText[option]);
}

bool TConfigurationDialogCtrl::OptionChecked(int option) const {
  // The accepted range ends at soUser4, not at soDUalCaps as in OptionAvailable and OptionText.
  return spell_ != nullptr && option >= 0 && option <= static_cast<int>(soUser4) &&
         spell_->Configuration().Options.Contains(static_cast<TSpellOption>(option));
}

void TConfigurationDialogCtrl::SetOption(int option, bool checked) {
  if (spell_ == nullptr || option < 0 || option > static_cast<int>(soUser4)) return;
  // The options are changed in place through the reference Configuration() returns, then saved
  // below.
  TSpellOptions& options = spell_->Configuration().Options;
  if (checked)
    options.Include(static_cast<TSpellOption>(option));
  else
    options.Exclude(static_cast<TSpellOption>(option));
  // The options change what is read and accepted, not the dictionaries: nothing to load again,
  // and the editors follow at once.
  spell_->SaveConfiguration();
  // Listeners hear of the change only when a handler is assigned, and the handler receives the
  // component rather than this control.
  if (spell_->OnConfigurationChanged) spell_->OnConfigurationChanged(*spell_);
}

void TConfigurationDialogCtrl::ResetConfiguration() {
  if (spell_ == nullptr) return;
  TSpellConfiguration& config = spell_->Configuration();
  // The folders are copied out first because the value reset on the next line would otherwise
  // clear them.
  const std::vector<AnsiString> folders = config.AdditionalFolders;
  // Every field goes back to its default-constructed value; the component's configured defaults
  // then refill the main dictionaries, the active custom dictionary and the options.
  config = {};
  config.MainDictionaries = {spell_->ConfigDefaultMain};
  config.ActiveCustom = spell_->ConfigDefaultActiveCustom;
  config.Options = spell_->ConfigDefaultOptions;
  // The folders are where the dictionaries live, not a preference.
  config.AdditionalFolders = folders;
  // Unlike SetOption, a reset changes the dictionaries, so it goes through ApplyConfiguration,
  // which reloads them.
  ApplyConfiguration();
}

void TConfigurationDialogCtrl::ApplyConfiguration() {
  if (spell_ == nullptr) return;
  // Save, reload, then notify: handlers see dictionaries already loaded for the new configuration.
  spell_->SaveConfiguration();
  spell_->ReloadDictionaries();
  if (spell_->OnConfigurationChanged) spell_->OnConfigurationChanged(*spell_);
}

bool TConfigurationDialogCtrl::ActiveCustomExists() const {
  return spell_ != nullptr && !spell_->ActiveCustomDictionary().empty();
}

std::vector<AnsiString> TConfigurationDialogCtrl::Suggestions() const {
  // There are no suggestions without a component, nor once the current prompt has been answered.
  if (spell_ == nullptr || prompt_ == nullptr) return {};
  return spell_->Suggestions(prompt_->Word);
}

void TConfigurationDialogCtrl::Prompt(TRVSpell3::TPrompt& prompt) {
  prompt_ = &prompt;
  // Cancel is preset, so a dialog closed without calling any answer method leaves the check with a
  // cancel answer.
  prompt.Answer = TRVSpell3::paCancel;
  // prompt_ stays set until an answer method runs, so Word, Repeated and Suggestions read this
  // prompt in the meantime.
  OnPromptWord(this);
}

void TConfigurationDialogCtrl::Answer(TRVSpell3::TPromptAnswer answer,
                                      const AnsiString& replacement) {
  // A second answer to the same prompt, or an answer with no prompt pending, does nothing.
  if (prompt_ == nullptr) return;
  prompt_->Answer = answer;
  prompt_->Replacement = replacement;
  // Clearing the pointer makes Answered true and turns later answers into no-ops.
  prompt_ = nullptr;
}

void TConfigurationDialogCtrl::IgnoreOnce() {
  Answer(TRVSpell3::paIgnoreOnce);
}
void TConfigurationDialogCtrl::IgnoreAll() {
  Answer(TRVSpell3::paIgnoreAll);
}
void TConfigurationDialogCtrl::Change(const AnsiString& replacement) {
  Answer(TRVSpell3::paChange, replacement);
}
void TConfigurationDialogCtrl::ChangeAll(const AnsiString& replacement) {
  Answer(TRVSpell3::paChangeAll, replacement);
}
void TConfigurationDialogCtrl::RepeatedIgnore() {
  // Sends the same answer as IgnoreOnce.
  Answer(TRVSpell3::paIgnoreOnce);
}
void TConfigurationDialogCtrl::RepeatedChange(const AnsiString& replacement) {
  // A repeated word is changed to its first half: the doubled word goes.
  Answer(TRVSpell3::paChange, replacement);
}
void TConfigurationDialogCtrl::Add() {
  Answer(TRVSpell3::paAdd);
}
void TConfigurationDialogCtrl::AutoCorrect(const AnsiString& replacement) {
  // The pair of prompted word and replacement is stored as an autocorrection only with a component
  // and a non-empty replacement.
  if (spell_ != nullptr && prompt_ != nullptr && !replacement.empty())
    spell_->AddAutoCorrection(prompt_->Word, replacement);
  // The change answer is sent in every case, even when nothing was stored above.
  Answer(TRVSpell3::paChange, replacement);
}
void TConfigurationDialogCtrl::Cancel() {
  Answer(TRVSpell3::paCancel);
}
void TConfigurationDialogCtrl::Undo() {
  Answer(TRVSpell3::paUndo);
}
