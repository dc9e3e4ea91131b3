/*
 * Before main, declares String, Integer, Boolean and Variant as types of the global script unit.
 */
#include "script/fs_iinterpreter.h"
#include <gtest/gtest.h>
namespace {
struct Types {
  Types() {
    TfsScript* g = GlobalScriptUnit();
    g->DeclareScriptType("String", fvtString);
    g->DeclareScriptType("Integer", fvtInt);
    g->DeclareScriptType("Boolean", fvtBool);
    g->DeclareScriptType("Variant", fvtVariant);
  }
} types;
}
