// libFuzzer target: loading a document of our format (fuzz/RvfLoadFuzz.h).
#include "fuzz/RvfLoadFuzz.h"

// The font configuration library keeps its caches for the whole process: not our leak.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\n"
         "leak:libglib\n"
         "leak:libgobject\n"
         "leak:libdbus\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::RvfLoadOne(data, size);
  return 0;
}
