// Replays through the fuzz harness of the price call's request list the inputs the fuzzer found
// (fixtures/fuzz) and its seeds: none may crash, hang or break the harness's checks.
#include "fuzz/RequestListFuzz.h"
#include "tests/shared/FuzzReplay.h"

#include <gtest/gtest.h>

namespace {

TEST(RequestListFuzz, FoundInputsAndSeedsRunCleanly) {
  fuzz::ReplayStoredInputs(fuzz::RequestListOne, RP_TEST_DIR "/fixtures/fuzz",
                           RP_SOURCE_DIR "/fuzz/seeds/request_list");
}

} // namespace
