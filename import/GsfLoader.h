#pragma once
// Opening of libgsf on the first compound document (CompoundFile.cpp). Kept apart from the
// library's headers so that the tests can name the library and try a load.

namespace compound_gsf {

// The runtime library, named by its major version (the ABI the headers describe).
extern const char* const kRuntimeLibrary;

// Opens the named library and resolves the entry points the container calls (glib's among
// them); raises Exception naming the library when it or one of them is missing. The container
// does it once for the process, with kRuntimeLibrary.
void Load(const char* library);

} // namespace compound_gsf
