// The pieces every form of the pack is laid out with.
#pragma once

#include "platform/richtext/RVDocument.h"
#include "platform/rtl/CodePages.h"
#include "platform/ui/Forms.h"
#include "platform/ui/PlaceControl.h"
#include "platform/ui/StdCtrls.h"

#include <functional>

namespace rv_form {

// A control named and placed on parent; the form (parent's owner) owns it, so that it is found
// by name and freed with the form.
template <class T>
T* Place(TWinControl* parent, const char* name, int left, int top, int width, int height) {
  return ::Place<T>(parent, parent->Owner() != nullptr ? parent->Owner() : parent, name, left, top,
                    width, height);
}

// A label (text in UTF-8) whose accelerator moves the focus to focus, when given.
inline TLabel* PlaceLabel(TWinControl* parent, const char* name, int left, int top, int width,
                          const char* text, TWinControl* focus = nullptr) {
  auto* label = Place<TLabel>(parent, name, left, top, width, 14);
  label->SetCaption(Utf8ToAnsi(text));
  if (focus != nullptr) label->SetFocusControl(focus);
  return label;
}

// A check box of a property that the selection may hold in several values: grey when undecided.
inline void ShowState(TCheckBox* box, bool determined, bool value) {
  box->SetState(!determined ? cbGrayed : value ? cbChecked : cbUnchecked);
}

// The form's "OK" (default) and "Abbrechen" (cancel) buttons side by side, the cancel button's
// right edge at right; the form owns them.
inline void PlaceOkCancel(TWinControl* form, int right, int top, TButton*& ok, TButton*& cancel) {
  ok = ::Place<TButton>(form, form, "btnOk", right - 156, top, 75, 25);
  ok->SetCaption("OK");
  ok->SetDefault(true);
  ok->SetModalResult(mrOk);
  cancel = ::Place<TButton>(form, form, "btnCancel", right - 75, top, 75, 25);
  cancel->SetCaption("Abbrechen");
  cancel->SetCancel(true);
  cancel->SetModalResult(mrCancel);
}

// Asks openPicture for a picture file and reads it into picture: its class and bytes, without a
// size of its own. With asInserted the picture is first prepared as the editor prepares an
// inserted one. False when no file was chosen, or (after saying so) when the file holds no
// readable picture; picture is then as it was.
bool ReadChosenPicture(const std::function<bool(AnsiString& fileName)>& openPicture,
                       bool asInserted, TRVPictureData& picture);

} // namespace rv_form
