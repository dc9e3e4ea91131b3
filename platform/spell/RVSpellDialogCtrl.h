#pragma once
// The spell component's dialog control: what the spelling dialog and the configuration dialogs
// work through. It supplies the dialogs' texts by number, the options the component offers, the
// dictionaries and the commands, and carries a running check's prompt to the spelling dialog and
// the dialog's answer back.
#include "platform/spell/RVSpell3.h"

#include <functional>

// The dialogs' commands, for the visible and enabled command sets.
enum TSpellDialogCommand {
  sdcIgnoreOnce,
  sdcIgnoreAll,
  sdcChange,
  sdcChangeAll,
  sdcAdd,
  sdcAutoCorrect,
  sdcUndo,
  sdcOptions,
  sdcCancel,
  sdcDictionaries,
  sdcCustomCombo,
  sdcReset,
  sdcClose,
  sdcNoMainDictionary,
  sdcEditInternal,
  sdcAddedWords,
  sdcAutoCorrectPairs,
  sdcExcludedWords
};
using TSpellDialogCommands = TSet<TSpellDialogCommand>;

class TConfigurationDialogCtrl : public TComponent {
  RP_DECLARE_CLASS(TConfigurationDialogCtrl)
public:
  explicit TConfigurationDialogCtrl(TComponent* owner);
  ~TConfigurationDialogCtrl() override;

  // The dialogs' texts by number (German); "" for a number the table does not hold.
  static AnsiString Text(int id);

  TRVSpell3* Spell() const { return spell_; }
  // Setting the component fires OnConfigurationAvailable.
  void SetSpell(TRVSpell3* value);
  // The dictionary a dictionary editor works on: its file, "" with Internal for the component's
  // internal dictionary. Setting it fires OnDictionaryAvailable.
  void SetCustomDictionary(const AnsiString& fileName, bool internal);
  const AnsiString& CustomDictionary() const { return dictionary_; }
  bool CustomDictionaryIsInternal() const { return internal_; }
  TNotifyEvent OnConfigurationAvailable;
  TNotifyEvent OnDictionaryAvailable;

  // Every command is visible and enabled with this configuration.
  TSpellDialogCommands VisibleCommands;
  TSpellDialogCommands EnabledCommands;
  bool SupportsExclusion() const { return true; }

  // Options 0 .. 14 in TSpellOption order; the user options are never offered in a dialog.
  bool OptionAvailable(int option) const;
  AnsiString OptionText(int option) const;
  bool OptionChecked(int option) const;
  void SetOption(int option, bool checked);
  // The configuration back at its defaults (and saved).
  void ResetConfiguration();
  // Saves the configuration and makes the component use it.
  void ApplyConfiguration();

  // --- the running check's prompt, for the spelling dialog
  // The word shown, whether it is a repeated word, whether a custom dictionary is active.
  const AnsiString& Word() const { return prompt_ != nullptr ? prompt_->Word : empty_; }
  bool Repeated() const { return prompt_ != nullptr && prompt_->Repeated; }
  bool ActiveCustomExists() const;
  bool CanUndo() const { return spell_ != nullptr && spell_->CanUndoCheck(); }
  std::vector<AnsiString> Suggestions() const;
  // Answers to the prompt; each one ends the wait of the check for this word.
  void IgnoreOnce();
  void IgnoreAll();
  void Change(const AnsiString& replacement);
  void ChangeAll(const AnsiString& replacement);
  void RepeatedIgnore();
  void RepeatedChange(const AnsiString& replacement);
  void Add();
  void AutoCorrect(const AnsiString& replacement);
  void Cancel();
  void Undo();
  bool Answered() const { return prompt_ == nullptr; }
  // Hands a prompt of the check to the dialog (OnPromptWord tells it).
  void Prompt(TRVSpell3::TPrompt& prompt);
  TNotifyEvent OnPromptWord;

  void Notification(TComponent* component, TOperation operation) override;

private:
  void Answer(TRVSpell3::TPromptAnswer answer, const AnsiString& replacement = {});
  TRVSpell3* spell_ = nullptr;
  AnsiString dictionary_;
  bool internal_ = false;
  TRVSpell3::TPrompt* prompt_ = nullptr;
  AnsiString empty_;
};
