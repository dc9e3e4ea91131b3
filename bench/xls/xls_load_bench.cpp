// Loading the grid price list path: a 65,536 x 8 workbook of numbers and strings, loaded the way
// xlsdump (and the grid-price dialog) loads it, then every cell of the sheet read. The workbook
// is written by python3-xlwt on first use (bench/xls/make_bench_book.py). compare.py runs this
// next to python3-xlrd and prints both figures. Freeing the workbook is not timed.
#include "import/SMXLS.h"
#include "platform/rtl/Files.h"

#include <benchmark/benchmark.h>

#include "bench/xls/BenchBook.h"

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

void BM_LoadGridWorkbook(benchmark::State& state) {
  const std::string path = BenchBook();
  if (path.empty()) {
    state.SkipWithError("cannot write the workbook (python3-xlwt)");
    return;
  }
  const AnsiString name = FromNativePath(std::filesystem::absolute(path).string());
  int64_t cells = 0;
  for (auto _ : state) {
    auto reader = std::make_unique<TMSExcel>(nullptr);
    reader->WantedSheet = 0;
    reader->LoadFromFile(name);
    const TSpreadSheetCells* sheet = reader->Sheets()->GetSheet(0)->Cells();
    double sum = 0;
    int64_t count = 0;
    for (int r = 0; r < sheet->Count(); ++r) {
      const TSpreadSheetCols* cols = sheet->Row(r)->Cols();
      for (int c = 0; c < cols->Count(); ++c) {
        const TSMICell* cell = cols->Cell(c);
        if (!cell) continue;
        ++count;
        if (cell->Value.Type() == varDouble) sum += cell->Value.RawDouble();
      }
    }
    benchmark::DoNotOptimize(sum);
    cells = count;
    // Freeing the workbook is not timed, as xlrd's is not. The allocator is left as it is after
    // a load, as it is between the loads of xlrd's best-of-three and between a script's reads.
    state.PauseTiming();
    reader.reset();
    state.ResumeTiming();
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["cells"] = double(cells);
  state.counters["peak_rss_kb"] = double(usage.ru_maxrss);
}
BENCHMARK(BM_LoadGridWorkbook)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
