#pragma once
// Completion proposals from what the engine declares for a script: the names a script may use
// (its own items and those of its parent scripts, the global unit's functions, classes,
// constants and types) and the members of the class a dotted designator stands for.
#include "platform/rtl/StringLists.h"

class TfsScript;

// Adds the proposals to list. An empty designator gives the names the script knows; "a.b"
// gives the members (and those of the ancestors) of the class of a.b: a class name stands for
// the class itself, a variable, constant, property or method for the class of its type. A
// designator that resolves to no class adds nothing.
void ScriptProposals(TfsScript* script, const AnsiString& designator, TStrings* list);
