/*
 * Gives a plain edit box a digit-only key filter and, on exit, rewrites its text to the bounded
 * value. NumberBoxValue reads the same bounded value, so what the caller gets matches what the box
 * shows.
 */
#include "platform/rvpack/RVNumberBox.h"

#include "platform/rtl/NumberText.h"
#include "platform/rvpack/RVFontForm.h"
#include "platform/ui/StdCtrls.h"

void MakeNumberBox(TEdit* box, int minimum, int maximum, int fallback) {
  box->OnKeyPress = TKeyPressEvent(box, [](TObject*, char& key) {
    if ((key < '0' || key > '9') && key != 8 && key != 3 && key != 22 && key != 24 && key != 26)
      key = 0;
  });
  // The range and fallback are copied into the handler, so later reads must pass the same values
  // to NumberBoxValue to match the shown text.
  box->OnExit = TNotifyEvent(box, [box, minimum, maximum, fallback](TObject*) {
    const AnsiString shown = IntToStr(NumberBoxValue(box, minimum, maximum, fallback));
    if (shown != box->Text()) box->SetText(shown);
  });
}

int NumberBoxValue(TEdit* box, int minimum, int maximum, int fallback) {
  return BoundedNumber(box->Text(), minimum, maximum, fallback);
}
