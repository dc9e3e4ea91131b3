#include "script/fs_ijs.h"

#include "script/fs_itools.h"

std::string_view JScriptGrammar() { return EmbeddedResource("JScript.xml"); }
