// Replays through the fuzz harness of the mapping language the inputs the fuzzer found
// (fixtures/mapping-fuzz) and its seeds: none may crash, hang or break the harness's checks.
#include "fuzz/MappingExpressionFuzz.h"
#include "tests/shared/FuzzReplay.h"

#include <gtest/gtest.h>

namespace {

TEST(MappingExpressionFuzz, FoundInputsAndSeedsRunCleanly) {
  fuzz::ReplayStoredInputs(fuzz::MappingExpressionOne, RP_TEST_DIR "/fixtures/mapping-fuzz",
                           RP_SOURCE_DIR "/fuzz/seeds/mapping_expression");
}

} // namespace
