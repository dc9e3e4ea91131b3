#pragma once
// Script binding of the INI-file class.
#include "script/fs_iinterpreter.h"

namespace fs_iinirtti {

class TFunctions : public TfsRTTIModule {
public:
  explicit TFunctions(TfsScript* script);
};

// Referred to by UseScriptGuiUnits, so that a program that runs scripts keeps this unit.
void UseUnit();

} // namespace fs_iinirtti
