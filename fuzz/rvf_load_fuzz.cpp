// libFuzzer target: loading a document of our format (fuzz/RvfLoadFuzz.h).
#include "fuzz/RvfLoadFuzz.h"
#include "fuzz/RichTextLeakSuppressions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::RvfLoadOne(data, size);
  return 0;
}
