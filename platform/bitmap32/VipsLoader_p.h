#pragma once
// Loading of libvips on first use (Vips.cpp). Kept apart from Vips_p.h so that code without the
// library's headers (the tests) can name the library and try a load.

namespace bitmap32_vips {

// The runtime library, named by its major version (the ABI the headers describe).
extern const char* const kRuntimeLibrary;

// Loads the named library and resolves the entry points the bridge uses; raises Exception
// naming the library when it or one of them is missing. Start (Vips_p.h) does it once for the
// process, with kRuntimeLibrary.
void Load(const char* library);

} // namespace bitmap32_vips
