// Replays through the fuzz harnesses of the RTF reader, the HTML import and the text reader the
// inputs the fuzzer found (fixtures/fuzz-*) and their seeds: none may crash, hang or break the
// harnesses' checks.
#include "fuzz/HtmlImportFuzz.h"
#include "fuzz/RtfLoadFuzz.h"
#include "fuzz/TextLoadFuzz.h"
#include "tests/shared/FuzzReplay.h"

#include <gtest/gtest.h>

namespace {

TEST(RichTextReadersFuzz, RtfInputsRunCleanly) {
  fuzz::ReplayStoredInputs(fuzz::RtfLoadOne, RP_TEST_DIR "/fixtures/fuzz-rtf",
                           RP_SOURCE_DIR "/fuzz/seeds/rtf_load");
}

TEST(RichTextReadersFuzz, HtmlInputsRunCleanly) {
  fuzz::ReplayStoredInputs(fuzz::HtmlImportOne, RP_TEST_DIR "/fixtures/fuzz-html",
                           RP_SOURCE_DIR "/fuzz/seeds/html_import");
}

TEST(RichTextReadersFuzz, TextInputsRunCleanly) {
  fuzz::ReplayStoredInputs(fuzz::TextLoadOne, RP_TEST_DIR "/fixtures/fuzz-text",
                           RP_SOURCE_DIR "/fuzz/seeds/text_load");
}

} // namespace
