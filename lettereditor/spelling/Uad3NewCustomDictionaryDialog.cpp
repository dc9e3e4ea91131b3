/*
 * Builds the modal name prompt for a new custom dictionary entirely in code: a label tied to a
 * name edit, an OK button that closes the dialog with mrOk and a Cancel button that closes it with
 * mrCancel. OK starts disabled, and NameChange re-enables it on each edit change whenever the
 * trimmed text is not empty.
 */
#include "lettereditor/spelling/Uad3NewCustomDictionaryDialog.h"

#include "common/MonitorPlacement.h"
#include "platform/ui/StdCtrls.h"

RP_IMPLEMENT_CLASS(TFNewCustomDictionary, TForm) {}

TFNewCustomDictionary::TFNewCustomDictionary(TComponent* owner) : TForm(owner) {
  SetName("FNewCustomDictionary");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientSize(300, 96);
  SetCaption(TConfigurationDialogCtrl::Text(18));
  NameLabel = new TLabel(this);
  NameLabel->SetName("NameLabel");
  NameLabel->SetParent(this);
  NameLabel->SetBounds(8, 8, 284, 14);
  NameLabel->SetCaption(TConfigurationDialogCtrl::Text(47));
  NameEdit = new TEdit(this);
  NameEdit->SetName("NameEdit");
  NameEdit->SetParent(this);
  NameEdit->SetBounds(8, 26, 284, 21);
  NameEdit->OnChange = TNotifyEvent(this, &TFNewCustomDictionary::NameChange);
  // Hands the label's accelerator to the edit, so a hot key in the label's caption moves the focus
  // to the name field.
  NameLabel->SetFocusControl(NameEdit);
  OKButton = new TButton(this);
  OKButton->SetName("OKButton");
  OKButton->SetParent(this);
  OKButton->SetBounds(112, 62, 88, 25);
  OKButton->SetCaption("&Schliessen");
  OKButton->SetDefault(true);
  OKButton->SetModalResult(mrOk);
  // Disabled at the start because the edit begins empty and NameChange runs only when the text
  // changes.
  OKButton->SetEnabled(false);
  CancelButton = new TButton(this);
  CancelButton->SetName("CancelButton");
  CancelButton->SetParent(this);
  CancelButton->SetBounds(204, 62, 88, 25);
  CancelButton->SetCaption("Abbrechen");
  // Escape presses this button, so the dialog can always be left with mrCancel even while OK is
  // disabled.
  CancelButton->SetCancel(true);
  CancelButton->SetModalResult(mrCancel);
  SetActiveControl(NameEdit);
  DoCreate();
  DefaultFormSetup(this, true);
}

void TFNewCustomDictionary::NameChange(TObject*) {
  // Enter accepts a name with something in it; a blank one is no name.
  OKButton->SetEnabled(!Trim(NameEdit->Text()).empty());
}
