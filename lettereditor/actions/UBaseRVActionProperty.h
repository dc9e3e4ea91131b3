#pragma once
// The base of the actions' property forms: a form that only carries what the action and the
// form exchange. An action finds its form by class name, so a form can be replaced by
// registering another class under the name.
#include "lettereditor/actions/URVHyperlink.h"
#include "platform/ui/Forms.h"

class TTBaseRVActionProperty : public TForm {
  RP_DECLARE_CLASS(TTBaseRVActionProperty)
public:
  explicit TTBaseRVActionProperty(TComponent* owner);

  // The controls of the link's caption and target (set by the descendant when it is created).
  TControl* TextControl = nullptr;
  TControl* TargetControl = nullptr;
  TColor TextColor = 0;
  TColor HoverTextColor = 0;
  TColor TextBackColor = 0;
  TColor HoverTextBackColor = 0;
  // The target editor is read-only: the form only shows the link.
  bool ReadOnlyMode = false;
};

// The form class registered under the name; true only when it is one of the property forms.
bool FindActionPropertyFormClass(const AnsiString& className, TClass& formClass);
void GetPropertyControlText(TForm* form, TControl* control, AnsiString& text);
void SetPropertyControlText(TForm* form, TControl* control, const AnsiString& text);
// Shows the property form registered under the name as the link action does: created without
// owner, on top, filled from data, modal; on OK data takes the colours and texts back. False
// when no such form is registered or the form was cancelled.
bool RunActionPropertyForm(const AnsiString& className, TRVHyperlinkDialogData& data);
// Registers the base class (once).
void RegisterBaseRVActionProperty();
