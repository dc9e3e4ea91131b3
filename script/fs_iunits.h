#pragma once
// The engine's library units (system functions, classes bindings) enter their binding modules
// from static registrations. A static library only links object files that something refers to,
// so GlobalScriptUnit refers to them through this call: whoever uses the engine gets its whole
// base vocabulary, as if the units had been loaded with it.
void UseScriptEngineUnits();
