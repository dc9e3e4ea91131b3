// libFuzzer target: opening a text file with the automatic text filter (fuzz/TextLoadFuzz.h).
#include "fuzz/TextLoadFuzz.h"
#include "fuzz/RichTextLeakSuppressions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::TextLoadOne(data, size);
  return 0;
}
