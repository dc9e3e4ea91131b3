// libFuzzer target: importing HTML from a file or the clipboard (fuzz/HtmlImportFuzz.h).
#include "fuzz/HtmlImportFuzz.h"
#include "fuzz/RichTextLeakSuppressions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::HtmlImportOne(data, size);
  return 0;
}
