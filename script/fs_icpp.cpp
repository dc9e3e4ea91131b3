#include "script/fs_icpp.h"

#include "script/fs_itools.h"

std::string_view CppScriptGrammar() { return EmbeddedResource("CppScript.xml"); }
