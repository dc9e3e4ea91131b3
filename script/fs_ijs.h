#pragma once
// The JScript grammar, compiled into the library from resources/grammars/JScript.xml and
// registered under its language name when the engine is first used.
#include <string_view>

std::string_view JScriptGrammar();
