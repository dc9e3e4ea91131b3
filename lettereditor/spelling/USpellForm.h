#pragma once
// The spelling dialog ("Rechtschreibung"): shows the word the check stopped at, proposes a
// replacement from the suggestions and sends the user's answer to the check through its dialog
// control. The dialog stays on top; each word it is asked about shows it until the answer.
#include "platform/spell/RVSpellDialogCtrl.h"
#include "platform/ui/Forms.h"

class TDCChoiceEdit;
class TLabel;
class TListBox;
class TSpeedButton;

class TSpellingForm : public TForm {
  RP_DECLARE_CLASS(TSpellingForm)
public:
  explicit TSpellingForm(TComponent* owner);
  ~TSpellingForm() override;

  TConfigurationDialogCtrl* DialogCtrl = nullptr;
  TLabel* NotFoundLabel = nullptr;
  TLabel* ReplaceWithLabel = nullptr;
  TLabel* SuggestionsLabel = nullptr;
  TDCChoiceEdit* NotFoundEdit = nullptr;
  TDCChoiceEdit* ReplaceWithEdit = nullptr;
  TListBox* SuggestionsListbox = nullptr;
  TSpeedButton* IgnoreOnceButton = nullptr;
  TSpeedButton* IgnoreAllButton = nullptr;
  TSpeedButton* ChangeButton = nullptr;
  TSpeedButton* ChangeAllButton = nullptr;
  TSpeedButton* AddButton = nullptr;
  TSpeedButton* AutoCorrectButton = nullptr;
  TSpeedButton* UndoButton = nullptr;
  TSpeedButton* OptionsButton = nullptr;
  TSpeedButton* CancelButton = nullptr;
  // The word shown is a repeated word.
  bool RepeatedWordShown = false;

private:
  void ConfigurationAvailable(TObject* sender);
  void PromptWord(TObject* sender);
  void EnableCommands(bool enabled);
  // The commands as the word shown and the proposal allow.
  void UpdateCommands();
  void ButtonClick(TObject* sender);
  void SuggestionClick(TObject* sender);
  void SuggestionDblClick(TObject* sender);
  void ReplaceChange(TObject* sender);
  void FormKeyDown(TObject* sender, std::uint16_t& key, TShiftState shift);
  void FormActivate(TObject* sender);
  void FormDeactivate(TObject* sender);
  TSpeedButton* MakeButton(const char* name, const char* caption, int top);
};
