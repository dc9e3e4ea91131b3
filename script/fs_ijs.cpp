/*
 * Supplies the JScript grammar text from an embedded resource, beside TfsJScript's class
 * implementation.
 */
#include "script/fs_ijs.h"

#include "script/fs_itools.h"

RP_IMPLEMENT_CLASS(TfsJScript, TComponent) {}

std::string_view JScriptGrammar() {
  return EmbeddedResource("JScript.xml");
}
