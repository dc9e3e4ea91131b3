#pragma once
// Shared helpers of the plug-in tests: request texts, and calling an
// export the way the host does (one big buffer, checked for untouched bytes afterwards).
#include "platform/rtl/Strings.h"
#include "tests/support/TestFolder.h"

#include <initializer_list>
#include <string>
#include <vector>

// The lines, each followed by CR LF, as the host writes a request list.
AnsiString RequestText(const std::vector<const char*>& utf8Lines);
// The lines joined by "<br>", as a script travels in a request value.
AnsiString BrJoined(const std::vector<const char*>& utf8Lines);

using ExportFunction = bool (*)(char*);

// One export call on a host buffer of the agreed size that holds request, a NUL and a marker
// pattern behind it.
struct ExportCall {
  bool Result = false;
  AnsiString Text;        // the buffer's text up to its first NUL after the call
  bool Untouched = false; // every byte of the buffer as before the call
};
ExportCall CallExport(ExportFunction function, const AnsiString& request);
