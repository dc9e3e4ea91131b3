#include "script/bindings/fs_iguiunits.h"

#include "script/bindings/fs_idbctrlsrtti.h"
#include "script/bindings/fs_idbrtti.h"
#include "script/bindings/fs_idialogsrtti.h"
#include "script/bindings/fs_iextctrlsrtti.h"
#include "script/bindings/fs_iinirtti.h"

void UseScriptGuiUnits() {
  fs_iinirtti::UseUnit();
  fs_idialogsrtti::UseUnit();
  fs_idbrtti::UseUnit();
  fs_idbctrlsrtti::UseUnit();
  TfsExtCtrlsRTTI::StaticClass(); // the price runner places no marker of the extra controls
}
