// libFuzzer target: documents made through the model's public calls save and open again
// (fuzz/RvfEditFuzz.h).
#include "fuzz/RvfEditFuzz.h"

// The font configuration library keeps its caches for the whole process: not our leak.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\n"
         "leak:libglib\n"
         "leak:libgobject\n"
         "leak:libdbus\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::RvfEditOne(data, size);
  return 0;
}
