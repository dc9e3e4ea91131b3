#pragma once
// The dialogs of the plug-in are built in code: each control is made, named, put on its parent
// and placed in one call.
#include "platform/ui/Controls.h"

template <class T>
T* Place(TWinControl* parent, TComponent* owner, const char* name, int left, int top, int width,
         int height) {
  auto* control = new T(owner);
  control->SetName(name);
  control->SetParent(parent);
  control->SetBounds(left, top, width, height);
  return control;
}
