// Helpers the picture dialogs share (PictureDialogLook_p.h).
#include "lettereditor/pictures/PictureDialogLook_p.h"

#include "platform/rtl/CodePages.h"

namespace picture_dialogs {

// Creates the button owned by form but shown on parent, always 25 pixels high; the caption is
// UTF-8, converted to the Ansi code page, and result becomes its modal result.
TFlatButton* FlatButton(TForm* form, TWinControl* parent, const char* name, const char* caption,
                        int left, int top, int width, int result) {
  auto* button = new TFlatButton(form);
  button->SetName(name);
  button->SetParent(parent);
  button->SetBounds(left, top, width, 25);
  button->SetCaption(Utf8ToAnsi(caption));
  button->SetModalResult(result);
  button->SetTabStop(true);
  return button;
}

// The grey font marks the label as a hint; its caption is converted from UTF-8 like the buttons'.
TLabel* HintLabel(TForm* form, TWinControl* parent, const char* name, const char* caption, int left,
                  int top) {
  auto* label = new TLabel(form);
  label->SetName(name);
  label->SetParent(parent);
  label->SetLeft(left);
  label->SetTop(top);
  label->SetCaption(Utf8ToAnsi(caption));
  label->Font()->SetColor(clGray);
  return label;
}

void DialogLook(TForm* form) {
  form->SetBorderStyle(bsDialog);
  // Key preview lets the form see keys before its focused control.
  form->SetKeyPreview(true);
  form->Font()->SetName("Tahoma");
  form->Font()->SetHeight(-11);
}

} // namespace picture_dialogs
