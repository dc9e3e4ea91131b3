#pragma once
// Forms built in code make each control, name it, put it on its parent and place it in one call.
#include "platform/ui/Controls.h"

// owner finds the control by its name and frees it; parent shows it.
template <class T>
T* Place(TWinControl* parent, TComponent* owner, const char* name, int left, int top, int width,
         int height) {
  auto* control = new T(owner);
  control->SetName(name);
  control->SetParent(parent);
  control->SetBounds(left, top, width, height);
  return control;
}
