// libFuzzer target: the price call's request list and "<br>" coding (fuzz/RequestListFuzz.h).
#include "fuzz/RequestListFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::RequestListOne(data, size);
  return 0;
}
