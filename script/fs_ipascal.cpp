/*
 * Supplies the PascalScript grammar text from an embedded resource, beside TfsPascal's class
 * implementation.
 */
#include "script/fs_ipascal.h"

#include "script/fs_itools.h"

RP_IMPLEMENT_CLASS(TfsPascal, TComponent) {}

std::string_view PascalScriptGrammar() {
  return EmbeddedResource("PascalScript.xml");
}
