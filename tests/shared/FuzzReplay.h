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

// A target's seeds: the files of its folder (fuzz/seeds/TARGET) and the test fixtures that
// TARGET.list beside it names, as fuzz/seeds.sh gives them to the fuzzer. A listed file that is
// missing fails the test.
inline std::vector<StoredInput> Seeds(const std::filesystem::path& folder) {
  std::vector<StoredInput> inputs = StoredInputs(folder);
  std::ifstream list(folder.string() + ".list");
  const std::filesystem::path root = folder.parent_path().parent_path().parent_path();
  for (std::string line; std::getline(list, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::ifstream file(root / line, std::ios::binary);
    if (!file) ADD_FAILURE() << folder << ".list names " << line << ", which cannot be read";
    inputs.push_back({line, std::string(std::istreambuf_iterator<char>(file), {})});
  }
  return inputs;
}

inline const std::uint8_t* Bytes(const StoredInput& input) {
  return reinterpret_cast<const std::uint8_t*>(input.bytes.data());
}

// Every found input and every seed goes through harness without an exception; a harness raises
// when the code under test breaks one of its checks. The found folder may be missing or empty.
template <class Harness>
void ReplayStoredInputs(Harness harness, const std::filesystem::path& found,
                        const std::filesystem::path& seeds) {
  const std::vector<StoredInput> seedInputs = Seeds(seeds);
  EXPECT_FALSE(seedInputs.empty()) << seeds;
  for (const auto& inputs : {StoredInputs(found), seedInputs}) {
    for (const StoredInput& input : inputs) {
      SCOPED_TRACE(input.name);
      EXPECT_NO_THROW(harness(Bytes(input), input.bytes.size()));
    }
  }
}

} // namespace fuzz
