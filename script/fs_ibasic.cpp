#include "script/fs_ibasic.h"

#include "script/fs_itools.h"

std::string_view BasicScriptGrammar() { return EmbeddedResource("BasicScript.xml"); }
