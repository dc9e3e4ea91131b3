// The pieces every form of the pack is laid out with.
#pragma once

#include "platform/rtl/CodePages.h"
#include "platform/ui/StdCtrls.h"

namespace rv_form {

// A control named and placed on parent; the form (parent's owner) owns it, so that it is found
// by name and freed with the form.
template <class T>
T* Place(TWinControl* parent, const char* name, int left, int top, int width, int height) {
  auto* control = new T(parent->Owner() != nullptr ? parent->Owner() : parent);
  control->SetName(name);
  control->SetParent(parent);
  control->SetBounds(left, top, width, height);
  return control;
}

// A label (text in UTF-8) whose accelerator moves the focus to focus, when given.
inline TLabel* PlaceLabel(TWinControl* parent, const char* name, int left, int top, int width,
                          const char* text, TWinControl* focus = nullptr) {
  auto* label = Place<TLabel>(parent, name, left, top, width, 14);
  label->SetCaption(Utf8ToAnsi(text));
  if (focus != nullptr) label->SetFocusControl(focus);
  return label;
}

} // namespace rv_form
