// Random sequences of the model's public editing calls and commands (fuzz/RvfEditFuzz.h) from
// fixed seeds: every document they make saves, opens again and saves the same.
#include "fuzz/RvfEditFuzz.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

TEST(RvfEditProperty, DocumentsMadeByRandomEditsOpenAgainEqual) {
  for (unsigned seed = 1; seed <= 120; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::vector<std::uint8_t> input(600);
    for (std::uint8_t& byte : input)
      byte = static_cast<std::uint8_t>(random());
    try {
      fuzz::RvfEditOne(input.data(), input.size());
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

} // namespace
