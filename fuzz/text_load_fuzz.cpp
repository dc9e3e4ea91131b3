// libFuzzer target: opening a text file with the automatic text filter (fuzz/TextLoadFuzz.h).
#include "fuzz/TextLoadFuzz.h"

// The font configuration library keeps its caches for the whole process: not our leak.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\n"
         "leak:libglib\n"
         "leak:libgobject\n"
         "leak:libdbus\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::TextLoadOne(data, size);
  return 0;
}
