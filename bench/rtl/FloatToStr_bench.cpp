// Cost of FloatToStrChars (FloatToStr's text, 15 significant digits) on the kinds of numbers a
// workbook import formats: full-precision quotients (the general road), prices with two decimals
// and whole numbers (the short roads), and doubles from all over the range.
#include "platform/rtl/Convert.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// The benchmark workbook's float column: (r * 7919) % 100003 / 7.
std::vector<double> Quotients() {
  std::vector<double> values;
  for (std::uint64_t r = 0; r < 65536; ++r)
    values.push_back(static_cast<double>((r * 7919) % 100003) / 7.0);
  return values;
}

std::vector<double> Prices() {
  std::vector<double> values;
  for (int r = 0; r < 65536; ++r)
    values.push_back(static_cast<double>(1250 + r * 37) / 100.0);
  return values;
}

std::vector<double> Integers() {
  std::vector<double> values;
  for (int r = 0; r < 65536; ++r)
    values.push_back(static_cast<double>(r + 1));
  return values;
}

// The numeric cells of the benchmark workbook's rows in their order: a running number, a width,
// a price and a quotient, so that the roads alternate as in the import.
std::vector<double> WorkbookRows() {
  std::vector<double> values;
  for (std::uint64_t r = 0; r < 16384; ++r) {
    values.push_back(static_cast<double>(r + 1));
    values.push_back(static_cast<double>(400 + (r % 40) * 50));
    values.push_back(static_cast<double>(1250 + r * 37) / 100.0);
    values.push_back(static_cast<double>((r * 7919) % 100003) / 7.0);
  }
  return values;
}

// Full-precision values between 10^lowest and 10^(highest + 1), with alternate signs when asked.
std::vector<double> Magnitudes(std::uint64_t seed, int lowest, int highest, bool signs) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> exponent(lowest, highest);
  std::vector<double> values;
  for (int r = 0; r < 65536; ++r) {
    const double value = mantissa(random) * std::pow(10.0, exponent(random));
    values.push_back(signs && r % 2 ? -value : value);
  }
  return values;
}

// Full-precision values from 1e-300 to 1e300 and their negatives.
std::vector<double> WideRange() {
  return Magnitudes(42, -300, 300, true);
}

// Full-precision values of the sizes prices and measures have, 1e-4 to 1e15.
std::vector<double> WorkbookRange() {
  return Magnitudes(43, -4, 14, false);
}

// One set of values, made once per set.
void BM_FloatToStrChars(benchmark::State& state, std::vector<double> (*make)()) {
  const std::vector<double> values = make();
  char out[FloatToStrCapacity];
  for (auto _ : state)
    for (double value : values) {
      benchmark::DoNotOptimize(FloatToStrChars(value, out));
      benchmark::ClobberMemory();
    }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}

// With the string FloatToStr returns, as most callers use it.
void BM_FloatToStr_Quotients(benchmark::State& state) {
  static const auto values = Quotients();
  for (auto _ : state)
    for (double value : values)
      benchmark::DoNotOptimize(FloatToStr(value));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}

// FloatToStrF shares the 18-digit step with FloatToStrChars.
void BM_FloatToStrF_Fixed2_Quotients(benchmark::State& state) {
  static const auto values = Quotients();
  for (auto _ : state)
    for (double value : values)
      benchmark::DoNotOptimize(FloatToStrF(value, ffFixed, 15, 2));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}

} // namespace

BENCHMARK_CAPTURE(BM_FloatToStrChars, Quotients, &Quotients)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FloatToStrChars, WorkbookRows, &WorkbookRows)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FloatToStrChars, WorkbookRange, &WorkbookRange)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FloatToStrChars, WideRange, &WideRange)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FloatToStrChars, Prices, &Prices)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FloatToStrChars, Integers, &Integers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloatToStr_Quotients)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloatToStrF_Fixed2_Quotients)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
