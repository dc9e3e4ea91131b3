#pragma once
// A host states that it wants the class bindings by placing the unit's component, which also
// links the unit (and with it the module registration) into the program.
#include "script/fs_iclassesrtti.h"

inline const TClass placedClassesUnit = TfsClassesRTTI::StaticClass();
