// Replays through the fuzz harness of the document loader the inputs the fuzzer found
// (fixtures/fuzz) and its seeds: none may crash, hang or break the harness's checks.
#include "fuzz/RvfLoadFuzz.h"
#include "tests/shared/FuzzReplay.h"

#include <gtest/gtest.h>

namespace {

TEST(RvfLoadFuzz, FoundInputsAndSeedsRunCleanly) {
  fuzz::ReplayStoredInputs(fuzz::RvfLoadOne, RP_TEST_DIR "/fixtures/fuzz",
                           RP_SOURCE_DIR "/fuzz/seeds/rvf_load");
}

} // namespace
