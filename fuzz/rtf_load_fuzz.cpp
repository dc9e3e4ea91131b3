// libFuzzer target: reading RTF (fuzz/RtfLoadFuzz.h).
#include "fuzz/RtfLoadFuzz.h"
#include "fuzz/RichTextLeakSuppressions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::RtfLoadOne(data, size);
  return 0;
}
