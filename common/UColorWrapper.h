#pragma once
// Colour skins: one file beside the host executable (its full file name + ".SKM") recolours every
// form of the library and the components it owns, by component name or by class, through their
// published properties. The form set-up finds the class by name and calls its published method
// SetProperties with each new form. A first line "DEBUGOUTPUT" also writes the names of each
// form's components to the host folder's "DEBUGSKIN\", so that rules for single components can
// be written.
#include "platform/rtl/Components.h"

class TColorWrapper : public TPersistent {
  RP_DECLARE_CLASS(TColorWrapper)
public:
  // Applies the skin file to the form and everything it owns; never raises.
  void SetProperties(TComponent* component);
};

// The skin file for the current host.
AnsiString ColorSkinFileName();

// Registers TColorWrapper by name (load time) and removes it again (unload).
void InitColorWrapper();
void FreeColorWrapper();
