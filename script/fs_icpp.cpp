/*
 * Implements the TfsCPP component class and returns the C++Script grammar from the embedded
 * resource CppScript.xml.
 */
#include "script/fs_icpp.h"

#include "script/fs_itools.h"

RP_IMPLEMENT_CLASS(TfsCPP, TComponent) {}

std::string_view CppScriptGrammar() {
  return EmbeddedResource("CppScript.xml");
}
