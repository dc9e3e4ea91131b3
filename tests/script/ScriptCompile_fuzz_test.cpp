// Replays through the fuzz harness of the script compiler the inputs the fuzzer found
// (fixtures/fuzz) and its seeds: none may crash, hang or break the harness's checks.
#include "fuzz/ScriptCompileFuzz.h"
#include "tests/shared/FuzzReplay.h"

#include <gtest/gtest.h>

namespace {

TEST(ScriptCompileFuzz, FoundInputsAndSeedsRunCleanly) {
  fuzz::ReplayStoredInputs(fuzz::ScriptCompileOne, RP_TEST_DIR "/fixtures/fuzz",
                           RP_SOURCE_DIR "/fuzz/seeds/script_compile");
}

} // namespace
