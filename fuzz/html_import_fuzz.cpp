// libFuzzer target: importing HTML from a file or the clipboard (fuzz/HtmlImportFuzz.h).
#include "fuzz/HtmlImportFuzz.h"

// The font configuration library keeps its caches for the whole process: not our leak.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\n"
         "leak:libglib\n"
         "leak:libgobject\n"
         "leak:libdbus\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::HtmlImportOne(data, size);
  return 0;
}
