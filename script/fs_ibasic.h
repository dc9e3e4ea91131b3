#pragma once
// The BasicScript grammar, compiled into the library from resources/grammars/BasicScript.xml and
// registered under its language name when the engine is first used.
#include <string_view>

std::string_view BasicScriptGrammar();
