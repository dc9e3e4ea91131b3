#pragma once
// The spell-check options dialog ("Einstellungen / Rechtschreibung"): the options the spell
// component offers as check boxes, its main dictionaries with check boxes, the active custom
// dictionary, the custom dictionary list and a reset to the defaults.
#include "platform/spell/RVSpellDialogCtrl.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ListViews.h"

class TButton;
class TDCComboBox;
class TGroupBox;
class TLabel;
class TSpeedButton;
class TsCheckBox;

class TFSpellCheckConfigDialog : public TForm {
  RP_DECLARE_CLASS(TFSpellCheckConfigDialog)
public:
  explicit TFSpellCheckConfigDialog(TComponent* owner);

  TConfigurationDialogCtrl* DialogCtrl = nullptr;
  TGroupBox* OptionsGroup = nullptr;
  TsCheckBox* Options[10] = {};
  TGroupBox* DictionariesGroup = nullptr;
  TListView* MainDictionaries = nullptr;
  TLabel* CustomLabel = nullptr;
  TDCComboBox* CustomCombo = nullptr;
  TSpeedButton* DictionariesButton = nullptr;
  TButton* CloseButton = nullptr;
  TButton* ResetButton = nullptr;
  // Set while the option boxes are being filled: their clicks change nothing then.
  bool LoadingOptions = false;

private:
  void ConfigurationAvailable(TObject* sender);
  void FillMainList();
  void FillCustomCombo();
  void FillOptions();
  void OptionClick(TObject* sender);
  void MainChange(TObject* sender, TListItem* item, TItemChange change);
  void CustomChange(TObject* sender);
  void ResetClick(TObject* sender);
  void DictionariesClick(TObject* sender);
  void FormShow(TObject* sender);
  std::vector<AnsiString> mainFiles_; // per row; "" for the "no main dictionary" row
  std::vector<bool> mainChecked_;
  bool filling_ = false;
};
