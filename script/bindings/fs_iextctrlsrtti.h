#pragma once
// Script bindings of the additional controls: shapes, images, panels, bit and speed buttons,
// timers, check list boxes, tab and page controls, status bars, tree and list views, track and
// progress bars, tool bars, date pickers, calendars and rich edits, with their enumerations.
#include "platform/rtl/Components.h"
#include "script/fs_iinterpreter.h"

namespace fs_iextctrlsrtti {

class TFunctions : public TfsRTTIModule {
public:
  explicit TFunctions(TfsScript* script);
};

} // namespace fs_iextctrlsrtti

// A component without behaviour: a host places one to state that it wants the extra controls'
// bindings, which also links this unit into the host.
class TfsExtCtrlsRTTI : public TComponent {
  RP_DECLARE_CLASS(TfsExtCtrlsRTTI)
public:
  explicit TfsExtCtrlsRTTI(TComponent* owner);
};
