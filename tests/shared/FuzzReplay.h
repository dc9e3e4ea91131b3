#pragma once
// Replays stored fuzz inputs (what the fuzzer found, and its seeds) through a harness of fuzz/
// in the normal sanitizer build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace fuzz {

struct StoredInput {
  std::string name;
  std::string bytes;
};

inline std::vector<StoredInput> StoredInputs(const std::filesystem::path& folder) {
  std::vector<StoredInput> inputs;
  if (!std::filesystem::is_directory(folder)) return inputs;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream file(entry.path(), std::ios::binary);
    inputs.push_back(
        {entry.path().filename().string(), std::string(std::istreambuf_iterator<char>(file), {})});
  }
  std::sort(inputs.begin(), inputs.end(),
            [](const StoredInput& a, const StoredInput& b) { return a.name < b.name; });
  return inputs;
}

inline const std::uint8_t* Bytes(const StoredInput& input) {
  return reinterpret_cast<const std::uint8_t*>(input.bytes.data());
}

// Every input of both folders goes through harness without an exception; a harness raises when
// the code under test breaks one of its checks. The found folder may be missing or empty.
template <class Harness>
void ReplayStoredInputs(Harness harness, const std::filesystem::path& found,
                        const std::filesystem::path& seeds) {
  EXPECT_FALSE(StoredInputs(seeds).empty()) << seeds;
  for (const auto& folder : {found, seeds}) {
    for (const StoredInput& input : StoredInputs(folder)) {
      SCOPED_TRACE(input.name);
      EXPECT_NO_THROW(harness(Bytes(input), input.bytes.size()));
    }
  }
}

} // namespace fuzz
