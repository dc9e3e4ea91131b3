#pragma once
// The library's start-up and shut-down: the load-time work of every unit in the library's unit
// order, and their unload work in reverse.

// Runs the units' load-time work once (number formats, busy cursors, the field tables, ...),
// before the first export serves a call; the unload work runs when the library is unloaded.
void LoadLibraryUnits();
