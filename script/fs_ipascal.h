#pragma once
// The PascalScript grammar, compiled into the library from resources/grammars/PascalScript.xml and
// registered under its language name when the engine is first used.
#include "platform/rtl/Components.h"

#include <string_view>

std::string_view PascalScriptGrammar();

// Placed by a host to state that PascalScript is wanted; the grammar is registered whether or not
// such a component exists.
class TfsPascal : public TComponent {
  RP_DECLARE_CLASS(TfsPascal)
public:
  explicit TfsPascal(TComponent* owner) : TComponent(owner) {}
};
