// libFuzzer target: the INI engine (fuzz/IniFileFuzz.h).
#include "fuzz/IniFileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::IniFileOne(data, size);
  return 0;
}
