#pragma once
// Opening of libcups on the first printer query (Printers.cpp). Kept apart from the library's
// headers so that the tests can name the library and try a load.

namespace printers_cups {

// The runtime library, named by its major version (the ABI the headers describe).
extern const char* const kRuntimeLibrary;

// Opens the named library and resolves the entry points the printer queries call; raises
// Exception naming the library when it or one of them is missing. The queries do it once for
// the process, with kRuntimeLibrary.
void Load(const char* library);

} // namespace printers_cups
