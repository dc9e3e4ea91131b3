// Variant arithmetic, comparison and assignment, and the number formatting routines, per
// operation. Every benchmark also reports heap allocations per operation ("allocs/op"):
// copying or assigning a Variant that holds a short text must stay at 0.
#include "platform/rtl/Convert.h"
#include "platform/rtl/Variant.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

namespace {
// Counts every call to the replacement operator new below, including any made by the benchmark
// library. Only differences are read, so relaxed ordering is enough.
std::atomic<long long> allocations{0};
}

// Replaces the global operator new for the whole binary. A zero-size request becomes 1 so that
// malloc still returns a distinct block, and failure throws bad_alloc as operator new must.
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Blocks come from malloc in operator new, so both delete forms must release them with free.
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

// Counts the allocations made inside the timed loop.
class AllocationCounter {
public:
  // The start count is taken when the counter is built, after each benchmark's setup, so Variants
  // and vectors made before it are not counted. The destructor reads the total before it writes
  // the counter, so the map insertion is not counted either. kAvgIterations divides by the
  // iteration count: 2,000 allocations over 1,000 iterations show as 2.
  explicit AllocationCounter(benchmark::State& state) : state_(state), start_(allocations.load()) {}
  ~AllocationCounter() {
    double made = static_cast<double>(allocations.load() - start_);
    state_.counters["allocs/op"] = benchmark::Counter(made, benchmark::Counter::kAvgIterations);
  }

private:
  benchmark::State& state_;
  long long start_;
};

void BM_VariantAddInteger(benchmark::State& state) {
  // The sum is assigned back every time, so the cost includes the assignment as well as the
  // addition.
  Variant sum(0);
  const Variant one(1);
  AllocationCounter count(state);
  for (auto _ : state) {
    sum = sum + one;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_VariantAddInteger);

void BM_VariantAddDouble(benchmark::State& state) {
  Variant sum(0.0);
  const Variant step(0.5);
  AllocationCounter count(state);
  for (auto _ : state) {
    sum = sum + step;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_VariantAddDouble);

// Integer with double: the general path through the operand-class table.
void BM_VariantAddMixed(benchmark::State& state) {
  const Variant a(3);
  const Variant b(0.5);
  Variant r;
  AllocationCounter count(state);
  for (auto _ : state) {
    r = a + b;
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_VariantAddMixed);

// A script-style counting loop: i := i + 1; s := s + i; while i < n.
void BM_VariantLoopSum(benchmark::State& state) {
  // limit stays an integer Variant, so each round does two integer additions and one integer
  // comparison.
  const Variant one(1);
  const Variant limit(1000);
  AllocationCounter count(state);
  for (auto _ : state) {
    Variant i(0);
    Variant s(0);
    while (i < limit) {
      i = i + one;
      s = s + i;
    }
    benchmark::DoNotOptimize(s);
  }
  // Items are the 1,000 rounds of the while loop, not the outer iterations.
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_VariantLoopSum);

void BM_VariantCompareInteger(benchmark::State& state) {
  const Variant a(5);
  const Variant b(7);
  AllocationCounter count(state);
  for (auto _ : state) {
    bool less = a < b;
    benchmark::DoNotOptimize(less);
  }
}
BENCHMARK(BM_VariantCompareInteger);

void BM_VariantCompareDouble(benchmark::State& state) {
  const Variant a(5.5);
  const Variant b(7.25);
  AllocationCounter count(state);
  for (auto _ : state) {
    bool equal = a == b;
    benchmark::DoNotOptimize(equal);
  }
}
BENCHMARK(BM_VariantCompareDouble);

void BM_VariantCompareString(benchmark::State& state) {
  const Variant a("Breite");
  const Variant b("Breiten");
  AllocationCounter count(state);
  for (auto _ : state) {
    bool less = a < b;
    benchmark::DoNotOptimize(less);
  }
}
BENCHMARK(BM_VariantCompareString);

void BM_VariantCompareStringWithNumber(benchmark::State& state) {
  // A text is compared with an integer, so this times the conversion between the two kinds as well
  // as the comparison.
  const Variant a("12,5");
  const Variant b(12);
  AllocationCounter count(state);
  for (auto _ : state) {
    bool greater = a > b;
    benchmark::DoNotOptimize(greater);
  }
}
BENCHMARK(BM_VariantCompareStringWithNumber);

void BM_VariantAssignInteger(benchmark::State& state) {
  const Variant source(42);
  Variant target;
  AllocationCounter count(state);
  for (auto _ : state) {
    target = source;
    benchmark::DoNotOptimize(target);
  }
}
BENCHMARK(BM_VariantAssignInteger);

void BM_VariantCopyShortString(benchmark::State& state) {
  // Its allocs/op, set beside BM_VariantMakeShortString, shows whether a copy allocates or a new
  // value does.
  const Variant source("Preis");
  AllocationCounter count(state);
  for (auto _ : state) {
    Variant copy(source);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_VariantCopyShortString);

void BM_VariantAssignShortString(benchmark::State& state) {
  const Variant first("Breite");
  const Variant second("Hoehe");
  Variant target;
  AllocationCounter count(state);
  for (auto _ : state) {
    // Two different texts alternate, so each assignment replaces the target's contents instead of
    // assigning the value it already holds.
    target = first;
    benchmark::DoNotOptimize(target);
    target = second;
    benchmark::DoNotOptimize(target);
  }
}
BENCHMARK(BM_VariantAssignShortString);

// Making a new text value (one block per value) for comparison with the copies.
void BM_VariantMakeShortString(benchmark::State& state) {
  AllocationCounter count(state);
  for (auto _ : state) {
    Variant made("Preis");
    benchmark::DoNotOptimize(made);
  }
}
BENCHMARK(BM_VariantMakeShortString);

void BM_VariantConcatenate(benchmark::State& state) {
  const Variant a("Breite ");
  const Variant b("1200");
  AllocationCounter count(state);
  for (auto _ : state) {
    // Both operands are texts, so the result is the joined text "Breite 1200", a new value in each
    // iteration.
    Variant joined = a + b;
    benchmark::DoNotOptimize(joined);
  }
}
BENCHMARK(BM_VariantConcatenate);

void BM_VariantToString(benchmark::State& state) {
  const Variant value(1234.5);
  AllocationCounter count(state);
  for (auto _ : state) {
    AnsiString text = VarToStr(value);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_VariantToString);

void BM_FormatFloatFixed(benchmark::State& state) {
  double value = 95.12345;
  AllocationCounter count(state);
  for (auto _ : state) {
    // The format fixes four decimals, so 95.12345 must be rounded to "95.1235" or "95.1234"
    // depending on how FormatFloat rounds.
    AnsiString text = FormatFloat("0.0000", value);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_FormatFloatFixed);

void BM_FormatFloatThousands(benchmark::State& state) {
  double value = 1234567.891;
  AllocationCounter count(state);
  for (auto _ : state) {
    // The semicolons split the format into sections for positive, negative and zero values.
    // 1234567.891 is positive, so only the first section, with thousands separators and two
    // decimals, applies.
    AnsiString text = FormatFloat("#,##0.00;-#,##0.00;\"null\"", value);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_FormatFloatThousands);

void BM_FloatToStr(benchmark::State& state) {
  // One third has no short decimal form, so all 15 significant digits are written.
  double value = 1.0 / 3.0;
  AllocationCounter count(state);
  for (auto _ : state) {
    AnsiString text = FloatToStr(value);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_FloatToStr);

// The numbers of the grid benchmark workbook (bench/xls/make_bench_book.py): row numbers, widths,
// prices with two decimals and full-precision quotients, in turn.
void BM_FloatToStrGridValues(benchmark::State& state) {
  // The values are built before the AllocationCounter, so the vector's growth is not counted.
  std::vector<double> values;
  for (int r = 0; r < 4096; ++r) {
    values.push_back(r + 1);
    values.push_back(400 + (r % 40) * 50);
    // Rounds to two decimals, as a price has. For r = 1, (12.5 + 0.37) * 100 = 1287, which gives
    // 12.87.
    values.push_back(std::round((12.5 + r * 0.37) * 100) / 100);
    // For r = 1 this is 7919 / 7 = 1131.285714..., a quotient that needs full precision.
    values.push_back(static_cast<double>((r * 7919) % 100003) / 7.0);
  }
  std::size_t next = 0;
  AllocationCounter count(state);
  for (auto _ : state) {
    AnsiString text = FloatToStr(values[next]);
    benchmark::DoNotOptimize(text);
    // Steps through all 16,384 values in turn, so successive calls alternate between the four
    // kinds in row order.
    next = (next + 1) % values.size();
  }
}
BENCHMARK(BM_FloatToStrGridValues);

void BM_StrToFloat(benchmark::State& state) {
  // The text uses a comma as its decimal separator.
  const AnsiString text = "1234,5678";
  AllocationCounter count(state);
  for (auto _ : state) {
    double value = StrToFloat(text);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_StrToFloat);

void BM_Format(benchmark::State& state) {
  AllocationCounter count(state);
  for (auto _ : state) {
    // The arguments are passed as an initializer list that mixes integers and a double, and each
    // one is matched to its format specifier.
    AnsiString text = Format("%d x %d: %.2f", {1200, 800, 95.5});
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_Format);

} // namespace

BENCHMARK_MAIN();
