#pragma once
// Script bindings of controls, standard controls, forms and the application object, their
// constants and enumerations; control events reach script procedures through fs_ievents.
#include "platform/rtl/Components.h"
#include "script/fs_iinterpreter.h"

namespace fs_iformsrtti {

class TFunctions : public TfsRTTIModule {
public:
  explicit TFunctions(TfsScript* script);
};

} // namespace fs_iformsrtti

// A component without behaviour: a host places one to state that it wants the forms bindings
// (the price runner creates "frFormsRTTI1"), which also links this unit into the host.
class TfsFormsRTTI : public TComponent {
  RP_DECLARE_CLASS(TfsFormsRTTI)
public:
  explicit TfsFormsRTTI(TComponent* owner);
};
