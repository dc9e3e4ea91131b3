#pragma once
// Opening of libcurl on the first transfer (___HTTP.cpp). Kept apart from the library's headers
// so that the tests can name the library and try a load.

namespace http_curl {

// The runtime library, named by its major version (the ABI the headers describe).
extern const char* const kRuntimeLibrary;

// Opens the named library and resolves the entry points the HTTP client calls; raises Exception
// naming the library when it or one of them is missing. The client does it once for the process
// (with kRuntimeLibrary) on its first transfer, from whichever thread runs it.
void Load(const char* library);

} // namespace http_curl
