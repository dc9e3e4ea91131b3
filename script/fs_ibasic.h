#pragma once
// The BasicScript grammar, compiled into the library from resources/grammars/BasicScript.xml and
// registered under its language name when the engine is first used.
#include "platform/rtl/Components.h"

#include <string_view>

std::string_view BasicScriptGrammar();

// Placed by a host to state that BasicScript is wanted; the grammar is registered whether or not
// such a component exists.
class TfsBasic : public TComponent {
  RP_DECLARE_CLASS(TfsBasic)
public:
  explicit TfsBasic(TComponent* owner) : TComponent(owner) {}
};
