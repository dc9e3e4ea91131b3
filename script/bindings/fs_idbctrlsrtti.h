#pragma once
// Script bindings of the data-aware controls and of the data grid's column collection.
#include "script/fs_iinterpreter.h"

namespace fs_idbctrlsrtti {

class TFunctions : public TfsRTTIModule {
public:
  explicit TFunctions(TfsScript* script);
};

// Referred to by UseScriptGuiUnits, so that a program that runs scripts keeps this unit.
void UseUnit();

} // namespace fs_idbctrlsrtti
