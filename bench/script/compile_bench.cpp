// Time to compile the default price script to a syntax tree: a fresh compiler front end per
// compile, as every price request makes one; the grammar is parsed once per process. Then the
// whole compile (syntax tree and program) of long programs of one shape each, at 10,000, 20,000
// and 50,000 lines: the time per line must stay flat as programs grow.
#include "tests/script/ProgramShapes.h"
#include "platform/rtl/StringLists.h"
#include "script/fs_iilparser.h"
#include "script/fs_iinterpreter.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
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

void BM_CompileLongProgram(benchmark::State& state) {
  const int shape = static_cast<int>(state.range(0));
  const int lines = static_cast<int>(state.range(1));
  TStringList source;
  source.SetText(program_shapes::ProgramOf(shape, lines));
  for (auto _ : state) {
    state.PauseTiming();
    auto script = std::make_unique<TfsScript>(nullptr);
    script->ParentScript = GlobalScriptUnit();
    script->SetLines(&source);
    state.ResumeTiming();
    if (!script->CompileSource()) {
      state.SkipWithError(("does not compile: " + script->CompileErrorText).c_str());
      break;
    }
    state.PauseTiming(); // freeing the program is not part of the compile
    script.reset();
    state.ResumeTiming();
  }
  state.SetLabel(program_shapes::ShapeName(shape));
  // Seconds per line of source: flat when compile time is linear in the program's length.
  state.counters["per_line"] = benchmark::Counter(
      lines, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CompileLongProgram)
    ->ArgsProduct({benchmark::CreateDenseRange(0, program_shapes::ShapeCount - 1, 1),
                   {10000, 20000, 50000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

BENCHMARK_MAIN();
