// Time to compile the default price script to a syntax tree: a fresh compiler front end per
// compile, as every price request makes one; the grammar is parsed once per process.
#include "script/fs_iilparser.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace {

std::string DefaultPriceScript() {
  std::ifstream file(RP_SOURCE_DIR "/tests/script/fixtures/DefaultPriceScript.pas",
                     std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (text.empty()) throw std::runtime_error("default price script not found");
  return text;
}

void BM_CompileDefaultPriceScriptToSyntaxTree(benchmark::State& state) {
  const std::string source = DefaultPriceScript();
  {
    TfsILParser warmUp(nullptr);
    warmUp.UseGrammar("PascalScript");
    if (!warmUp.SourceToIL(source)) state.SkipWithError("the default script does not compile");
  }
  for (auto _ : state) {
    TfsILParser parser(nullptr);
    parser.UseGrammar("PascalScript");
    bool ok = parser.SourceToIL(source);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(parser.SyntaxTree().Root()->Count());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}
BENCHMARK(BM_CompileDefaultPriceScriptToSyntaxTree)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
