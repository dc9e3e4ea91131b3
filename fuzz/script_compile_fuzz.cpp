// libFuzzer target: the script compiler, all four languages (fuzz/ScriptCompileFuzz.h).
#include "fuzz/ScriptCompileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ScriptCompileOne(data, size);
  return 0;
}
