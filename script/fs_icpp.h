#pragma once
// The C++Script grammar, compiled into the library from resources/grammars/CppScript.xml and
// registered under its language name when the engine is first used.
#include "platform/rtl/Components.h"

#include <string_view>

std::string_view CppScriptGrammar();

// Placed by a host to state that C++Script is wanted; the grammar is registered whether or not
// such a component exists.
class TfsCPP : public TComponent {
  RP_DECLARE_CLASS(TfsCPP)
public:
  explicit TfsCPP(TComponent* owner) : TComponent(owner) {}
};
