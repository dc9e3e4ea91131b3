// libFuzzer target: the import's mapping language (fuzz/MappingExpressionFuzz.h).
#include "fuzz/MappingExpressionFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::MappingExpressionOne(data, size);
  return 0;
}
