/*
 * Implements the TfsBasic component class and returns the BasicScript grammar embedded as a
 * resource.
 */
#include "script/fs_ibasic.h"

#include "script/fs_itools.h"

RP_IMPLEMENT_CLASS(TfsBasic, TComponent) {}

std::string_view BasicScriptGrammar() {
  return EmbeddedResource("BasicScript.xml");
}
