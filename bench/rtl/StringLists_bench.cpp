// String lists, the pointer list and the handle table under the loads the system puts on them:
// the script engine's sorted item table (many adds, many lookups by name), request lists
// searched by name, texts split into lines and joined again.
#include "platform/rtl/Handles.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/StringLists.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<AnsiString> Words(int count, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<AnsiString> words;
  words.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    AnsiString w;
    int length = 4 + static_cast<int>(random() % 12);
    for (int k = 0; k < length; ++k)
      w += static_cast<char>('a' + random() % 26);
    words.push_back(w);
  }
  return words;
}

// Random words into a sorted list: every add finds its place and moves the rest of the order
// index up by one. 100,000 adds took 15.6 s when the 40-byte lines themselves moved; with the
// 4-byte slot index they take about 0.25 s (Release build).
void SortedAdd(benchmark::State& state) {
  auto words = Words(static_cast<int>(state.range(0)), 1);
  for (auto _ : state) {
    TStringList list;
    list.SetSorted(true);
    list.SetDuplicates(dupAccept);
    for (const AnsiString& w : words)
      list.Add(w);
    benchmark::DoNotOptimize(list.Count());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(SortedAdd)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void SortedFind(benchmark::State& state) {
  auto words = Words(static_cast<int>(state.range(0)), 2);
  TStringList list;
  list.SetSorted(true);
  list.SetDuplicates(dupAccept);
  for (const AnsiString& w : words)
    list.Add(w);
  std::size_t i = 0;
  for (auto _ : state) {
    int index;
    benchmark::DoNotOptimize(list.Find(words[i++ % words.size()], index));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SortedFind)->Arg(2000)->Arg(100000);

void SortUnsorted(benchmark::State& state) {
  auto words = Words(static_cast<int>(state.range(0)), 3);
  for (auto _ : state) {
    state.PauseTiming();
    TStringList list;
    for (const AnsiString& w : words)
      list.Add(w);
    state.ResumeTiming();
    list.Sort();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(SortUnsorted)->Arg(100000)->Unit(benchmark::kMillisecond);

void ValuesLookup(benchmark::State& state) {
  // A request list of 200 name=value lines, looked up by names spread over it.
  TStringList list;
  for (int i = 0; i < 200; ++i)
    list.Add("Field" + std::to_string(i) + "=value " + std::to_string(i));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(list.Values("FIELD" + std::to_string(i++ % 200)));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ValuesLookup);

void TextRoundTrip(benchmark::State& state) {
  auto words = Words(static_cast<int>(state.range(0)), 4);
  AnsiString text;
  for (const AnsiString& w : words)
    text += w + "\r\n";
  TStringList list;
  for (auto _ : state) {
    list.SetText(text);
    benchmark::DoNotOptimize(list.Text().size());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(TextRoundTrip)->Arg(100000)->Unit(benchmark::kMillisecond);

void HandleExposeAndResolve(benchmark::State& state) {
  std::vector<std::unique_ptr<TList>> objects(1000);
  for (auto& o : objects)
    o = std::make_unique<TList>();
  std::size_t i = 0;
  for (auto _ : state) {
    TObject* object = objects[i++ % objects.size()].get();
    benchmark::DoNotOptimize(HandleToObject(ObjectToHandle(object)));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(HandleExposeAndResolve);

void HandleLifecycle(benchmark::State& state) {
  for (auto _ : state) {
    TList object;
    benchmark::DoNotOptimize(ObjectToHandle(&object));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(HandleLifecycle);

} // namespace

BENCHMARK_MAIN();
