/*
 * Declares the name prompt form: callers reach the name edit and both buttons through public
 * fields, and one private handler keeps OK in step with the edit.
 */
#pragma once
// The name prompt for a new custom dictionary.
#include "platform/spell/RVSpellDialogCtrl.h"
#include "platform/ui/Forms.h"

class TButton;
class TEdit;
class TLabel;

class TFNewCustomDictionary : public TForm {
  RP_DECLARE_CLASS(TFNewCustomDictionary)
public:
  explicit TFNewCustomDictionary(TComponent* owner);
  TLabel* NameLabel = nullptr;
  TEdit* NameEdit = nullptr;
  TButton* OKButton = nullptr;
  TButton* CancelButton = nullptr;

private:
  void NameChange(TObject* sender);
};
