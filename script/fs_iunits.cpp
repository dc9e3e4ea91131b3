#include "script/fs_iunits.h"

#include "script/fs_iclassesrtti.h"
#include "script/fs_isysrtti.h"

// An object with external linkage that holds the units' addresses: its relocations make the
// linker keep both units, and with them their registrations.
extern const void* const scriptEngineUnitAnchors[];
const void* const scriptEngineUnitAnchors[] = {reinterpret_cast<const void*>(&FormatMaskText),
                                               reinterpret_cast<const void*>(&AdoptScriptObject)};

void UseScriptEngineUnits() {}
