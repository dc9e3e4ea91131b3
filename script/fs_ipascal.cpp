#include "script/fs_ipascal.h"

#include "script/fs_itools.h"

std::string_view PascalScriptGrammar() { return EmbeddedResource("PascalScript.xml"); }
