#pragma once
// Script bindings of the common dialogs and of the message dialog, input box and input query.
#include "script/fs_iinterpreter.h"

namespace fs_idialogsrtti {

class TFunctions : public TfsRTTIModule {
public:
  explicit TFunctions(TfsScript* script);
};

// Referred to by UseScriptGuiUnits, so that a program that runs scripts keeps this unit.
void UseUnit();

} // namespace fs_idialogsrtti
