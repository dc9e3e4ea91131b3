// Cost of the three letter-case rules on the texts string lists and the script engine compare
// in their inner loops (identifiers, request keys, German words).
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Strings.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// The list is built once, on the first call, and shared by every benchmark. Utf8ToAnsi turns the
// UTF-8 literals into single-byte Ansi text, so pairs such as "Höhe"/"HÖHE" and "Straße"/"Strasse"
// put non-ASCII letters through each case rule.
const std::vector<AnsiString>& Words() {
  static const std::vector<AnsiString> words = [] {
    std::vector<AnsiString> w;
    for (const char* s : {"RASTERFILE", "rasterfile", "Preis", "PREISGRUPPE", "Breite", "Höhe",
                          "HÖHE", "Straße", "Strasse", "Größe", "Artikelnummer", "ArtikelNummer",
                          "Menge", "Mueller", "Müller", "x", "ScriptInputTable", "i"})
      w.push_back(Utf8ToAnsi(s));
    return w;
  }();
  return words;
}

// Compare is a template argument, so each instantiation calls one fixed function. It is run on
// every ordered pair of the 18 words, each word with itself included, which makes 324 calls per
// iteration.
template <int (*Compare)(std::string_view, std::string_view)>
void BM_Compare(benchmark::State& state) {
  const auto& words = Words();
  for (auto _ : state)
    for (const AnsiString& a : words)
      for (const AnsiString& b : words)
        benchmark::DoNotOptimize(Compare(a, b));
  state.SetItemsProcessed(state.iterations() * words.size() * words.size());
}

// AnsiSameText returns bool, not int, so it cannot be a BM_Compare argument and gets its own
// benchmark below, built on the same pair loop.
bool SameTextBool(std::string_view a, std::string_view b) {
  return AnsiSameText(a, b);
}

void BM_AnsiSameText(benchmark::State& state) {
  const auto& words = Words();
  for (auto _ : state)
    for (const AnsiString& a : words)
      for (const AnsiString& b : words)
        benchmark::DoNotOptimize(SameTextBool(a, b));
  state.SetItemsProcessed(state.iterations() * words.size() * words.size());
}

// SetBytesProcessed counts the UTF-8 input bytes, not the length of the converted text.
void BM_Utf8ToAnsi(benchmark::State& state) {
  const std::string text = "Der Index der Liste überschreitet das Maximum; Größe, Höhe, Straße.";
  for (auto _ : state)
    benchmark::DoNotOptimize(Utf8ToAnsi(text));
  state.SetBytesProcessed(state.iterations() * text.size());
}

} // namespace

BENCHMARK(BM_Compare<AnsiCompareText>)->Name("AnsiCompareText");
BENCHMARK(BM_Compare<AnsiCompareStr>)->Name("AnsiCompareStr");
BENCHMARK(BM_Compare<CompareText>)->Name("CompareText");
BENCHMARK(BM_AnsiSameText);
BENCHMARK(BM_Utf8ToAnsi);
BENCHMARK_MAIN();
