// libFuzzer target: reading RTF (fuzz/RtfLoadFuzz.h).
#include "fuzz/RtfLoadFuzz.h"

// The font configuration library keeps its caches for the whole process: not our leak.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\n"
         "leak:libglib\n"
         "leak:libgobject\n"
         "leak:libdbus\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::RtfLoadOne(data, size);
  return 0;
}
