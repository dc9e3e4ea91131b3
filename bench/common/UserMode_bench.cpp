// The settings store as the plug-in uses it: every call opens "UserMode.INI", reads (and maybe
// writes) one value of section "MODE" and frees the file again. The section holds 300 keys; each
// benchmark run touches 1,000 keys, and the reported time is per operation.
#include "common/uUserMode.h"

#include "platform/rtl/Files.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int kKeysInSection = 300;
constexpr int kOperations = 1000;

class SettingsFolder {
public:
  SettingsFolder() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/usermodeXXXXXX";
    native_ = mkdtemp(pattern.data());
    std::ofstream out(native_ + "/UserMode.INI", std::ios::binary);
    out << "[OTHER]\r\nx=1\r\n\r\n[MODE]\r\n";
    for (int i = 0; i < kKeysInSection; ++i)
      out << "Form" << i << ".Width=" << (100 + i) << "\r\n";
    out << "\r\n[LAST]\r\ny=2\r\n";
    out.close();
    SetHostFolder(FromNativePath(native_));
  }
  ~SettingsFolder() {
    SetHostFolder("");
    std::filesystem::remove_all(native_);
  }

private:
  std::string native_;
};

AnsiString Key(int i) {
  return "Form" + std::to_string(i % kKeysInSection) + ".Width";
}

void BM_ReadUserInteger(benchmark::State& state) {
  SettingsFolder folder;
  std::int64_t sum = 0;
  for (auto _ : state)
    for (int i = 0; i < kOperations; ++i)
      sum += ReadUserInteger(Key(i), 0);
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kOperations);
  state.counters["per_op"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kOperations),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadUserInteger)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteUserInteger(benchmark::State& state) {
  SettingsFolder folder;
  int round = 0;
  for (auto _ : state) {
    // A new value every time, so every operation really rewrites the file.
    for (int i = 0; i < kOperations; ++i)
      WriteUserInteger(Key(i), round * kOperations + i);
    ++round;
  }
  state.SetItemsProcessed(state.iterations() * kOperations);
  state.counters["per_op"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kOperations),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WriteUserInteger)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadUserStringMissingKey(benchmark::State& state) {
  // Misses scan the whole section; with write-back off nothing is written.
  SettingsFolder folder;
  for (auto _ : state)
    for (int i = 0; i < kOperations; ++i)
      benchmark::DoNotOptimize(ReadUserString("Missing" + std::to_string(i), "x", "", false));
  state.SetItemsProcessed(state.iterations() * kOperations);
  state.counters["per_op"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kOperations),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadUserStringMissingKey)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
