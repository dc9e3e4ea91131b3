#pragma once
// The JScript grammar, compiled into the library from resources/grammars/JScript.xml and
// registered under its language name when the engine is first used.
#include "platform/rtl/Components.h"

#include <string_view>

std::string_view JScriptGrammar();

// Placed by a host to state that JScript is wanted; the grammar is registered whether or not
// such a component exists.
class TfsJScript : public TComponent {
  RP_DECLARE_CLASS(TfsJScript)
public:
  explicit TfsJScript(TComponent* owner) : TComponent(owner) {}
};
