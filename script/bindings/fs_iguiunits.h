#pragma once
// The binding units without a marker component (data sets, data controls, dialogs, INI files)
// and those whose marker the price runner does not place (extra controls) enter their modules
// from static registrations. A static library only links object files that
// something refers to, so a program that runs scripts calls this once where it places the
// engine's components: it then offers the whole vocabulary, as if the units had been loaded.
void UseScriptGuiUnits();
