#pragma once
// Script bindings of fonts, pens, brushes, canvases, graphics, pictures and bitmaps, their
// enumerations and the named colours.
#include "platform/rtl/Components.h"
#include "script/fs_iinterpreter.h"

namespace fs_igraphicsrtti {

class TFunctions : public TfsRTTIModule {
public:
  explicit TFunctions(TfsScript* script);
};

} // namespace fs_igraphicsrtti

// A component without behaviour: a host places one to state that it wants the graphics bindings
// (the price runner creates "frGraphicsRTTI1"), which also links this unit into the host.
class TfsGraphicsRTTI : public TComponent {
  RP_DECLARE_CLASS(TfsGraphicsRTTI)
public:
  explicit TfsGraphicsRTTI(TComponent* owner);
};
