#pragma once
// The C++Script grammar, compiled into the library from resources/grammars/CppScript.xml and
// registered under its language name when the engine is first used.
#include <string_view>

std::string_view CppScriptGrammar();
