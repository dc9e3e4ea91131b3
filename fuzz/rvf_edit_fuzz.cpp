// libFuzzer target: documents made through the model's public calls save and open again
// (fuzz/RvfEditFuzz.h).
#include "fuzz/RvfEditFuzz.h"
#include "fuzz/RichTextLeakSuppressions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::RvfEditOne(data, size);
  return 0;
}
