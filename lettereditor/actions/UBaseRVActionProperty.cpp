/*
 * Implements the base property form and the path the link action takes through it. A form class is
 * looked up by name and must derive from the base. It is created without an owner, filled from the
 * dialog data and shown modally, and on OK its colours and control texts are copied back. The base
 * class is registered at most once per process.
 */
#include "lettereditor/actions/UBaseRVActionProperty.h"

#include "platform/ui/Controls.h"

#include <memory>

RP_IMPLEMENT_CLASS(TTBaseRVActionProperty, TForm) {}

TTBaseRVActionProperty::TTBaseRVActionProperty(TComponent* owner) : TForm(owner) {
  SetCaption("TBaseRVActionProperty");
  Font()->SetName("MS Sans Serif");
}

void RegisterBaseRVActionProperty() {
  // The static's initialiser runs the lambda only on the first call, so repeated calls register
  // the class once.
  static const bool registered = [] {
    RegisterClass(TTBaseRVActionProperty::StaticClass());
    return true;
  }();
  (void)registered;
}

bool FindActionPropertyFormClass(const AnsiString& className, TClass& formClass) {
  formClass = GetClass(className);
  // A name registered for an unrelated class is rejected, so RunActionPropertyForm only creates
  // descendants of the base form.
  return formClass != nullptr && formClass->InheritsFrom(TTBaseRVActionProperty::StaticClass());
}

void GetPropertyControlText(TForm*, TControl* control, AnsiString& text) {
  text = control != nullptr ? control->Text() : AnsiString();
}

void SetPropertyControlText(TForm*, TControl* control, const AnsiString& text) {
  if (control != nullptr) control->SetText(text);
}

bool RunActionPropertyForm(const AnsiString& className, TRVHyperlinkDialogData& data) {
  TClass formClass = nullptr;
  if (!FindActionPropertyFormClass(className, formClass) || !formClass->CanCreate()) return false;
  // The form has no owner, so the unique_ptr owns it and frees it on every return path.
  std::unique_ptr<TObject> object(formClass->Create(nullptr));
  auto* form = dynamic_cast<TTBaseRVActionProperty*>(object.get());
  if (form == nullptr) return false;
  form->SetFormStyle(fsStayOnTop);
  form->ReadOnlyMode = data.ReadOnlyMode;
  form->TextColor = data.TextColor;
  form->TextBackColor = data.TextBackColor;
  form->HoverTextColor = data.HoverTextColor;
  form->HoverTextBackColor = data.HoverTextBackColor;
  // When an existing link is edited, the caption control is greyed out and both controls show the
  // current text and target. In insert mode they keep whatever the form set up.
  if (!data.InsertMode) {
    if (form->TextControl != nullptr) {
      form->TextControl->SetEnabled(false);
      form->TextControl->SetColor(clBtnFace);
    }
    SetPropertyControlText(form, form->TextControl, data.Text);
    SetPropertyControlText(form, form->TargetControl, data.Target);
  }
  // A cancelled form returns false before anything is copied, so data is left as it came in.
  if (form->ShowModal() != mrOk) return false;
  data.TextColor = form->TextColor;
  data.TextBackColor = form->TextBackColor;
  data.HoverTextColor = form->HoverTextColor;
  data.HoverTextBackColor = form->HoverTextBackColor;
  GetPropertyControlText(form, form->TextControl, data.Text);
  GetPropertyControlText(form, form->TargetControl, data.Target);
  return true;
}
