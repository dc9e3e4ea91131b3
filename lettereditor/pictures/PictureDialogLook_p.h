#pragma once
// What the picture dialogs share: their flat buttons, grey hint labels and German texts.
#include "common/TFlatButtonUnit.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

namespace picture_dialogs {

TFlatButton* FlatButton(TForm* form, TWinControl* parent, const char* name, const char* caption,
                        int left, int top, int width, int result);
TLabel* HintLabel(TForm* form, TWinControl* parent, const char* name, const char* caption, int left,
                  int top);
// The form's font ("Tahoma", height -11) and key preview.
void DialogLook(TForm* form);

} // namespace picture_dialogs
