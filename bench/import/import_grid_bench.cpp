// The grid-price road: the 65,536 x 8 benchmark workbook (bench/xls/make_bench_book.py) imported
// into the memory table the way the grid-price dialog configures it (string fields "1".."8" of
// size 100, generated mappings "1=A" ... "8=H", first row 1), next to the workbook reader alone
// (loading and reading every cell). Target: the whole road takes less than twice the reader.
// BM_ImportRowLoopOnly times the import's own share (the loop over the rows) inside each run, free
// of the noise that subtracting two benchmarks adds.
//
// Peak memory is measured per road in a fresh process (this program started again with
// --peak-run=NAME), so that one road's allocations do not hide in another's peak.
#include "import/SMI2XLS.h"
#include "import/SMXLS.h"
#include "platform/data/MemTable.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/Files.h"

#include <benchmark/benchmark.h>

#include "bench/xls/BenchBook.h"
#include "tools/support/GridWorkbook.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

AnsiString SystemPath(const std::string& path) {
  return FromNativePath(std::filesystem::absolute(path).string());
}

// The reader as the import uses it: first sheet, then every cell read once.
int64_t ReadWorkbook(const AnsiString& path) {
  TMSExcel reader(nullptr);
  reader.WantedSheet = 0;
  reader.LoadFromFile(path);
  const TSpreadSheetCells* sheet = reader.Sheets()->GetSheet(0)->Cells();
  int64_t count = 0;
  double sum = 0;
  for (int r = 0; r < sheet->Count(); ++r) {
    const TSpreadSheetCols* cols = sheet->Row(r)->Cols();
    for (int c = 0; c < cols->Count(); ++c) {
      const TSMICell* cell = cols->Cell(c);
      if (cell == nullptr) continue;
      ++count;
      if (cell->Value.Type() == varDouble) sum += cell->Value.RawDouble();
    }
  }
  benchmark::DoNotOptimize(sum);
  return count;
}

// The grid-price dialog's form: memory table, import, and its structure handler.
class GridImport {
public:
  explicit GridImport(bool formatNumbers) {
    table_ = new TMemTable(&form_);
    import_ = new TDataImportFromXLS(&form_);
    import_->SetDataSet(table_);
    import_->AbortOnProblem = true;
    import_->DataFormats()->UseRegionalSettings = true;
    import_->OnCreateStructure = TSMIOnCreateStructure(this, &GridImport::CreateStructure);
    import_->OnErrorEvent =
        TErrorEvent(this, [](TObject*, Exception&, bool& abort) { abort = false; });
    if (formatNumbers)
      import_->OnParsedValue = TSMIParsedValue(this, [](TObject*, TField*, Variant& value) {
        double number = 0;
        if (!TryStrToFloat(VarToStr(value), number)) number = 0;
        if (number != 0) value = Variant(FormatFloat("0.0000", number));
      });
  }

  // Makes Run measure the loop over the rows alone (RowLoopSeconds): from the first transaction
  // (at row CommitCount) to the last one's end, scaled to all rows. The load of the workbook and
  // the reader's end stay outside.
  void TimeRowLoop() {
    import_->OnStartTransaction = TNotifyEvent(this, [this](TObject*) {
      if (loopStarted_) return;
      loopStarted_ = true;
      loopStart_ = std::chrono::steady_clock::now();
    });
    import_->OnFinishTransaction =
        TNotifyEvent(this, [this](TObject*) { loopEnd_ = std::chrono::steady_clock::now(); });
  }
  double RowLoopSeconds() const {
    const int rows = table_->RecordCount(), skipped = import_->CommitCount - 1;
    if (!loopStarted_ || rows <= skipped) return 0;
    return std::chrono::duration<double>(loopEnd_ - loopStart_).count() * rows / (rows - skipped);
  }

  // Returns the number of records, or -1 when the run did not succeed.
  int Run(const AnsiString& path) {
    loopStarted_ = false;
    if (table_->Active()) table_->EmptyTable();
    import_->Mappings()->Clear();
    import_->SetRowFirst(1);
    import_->SetSourceFileName(path);
    import_->Options = TSMIOptions{soWaitCursor, soAutoCloseStatistic};
    import_->Execute();
    if (import_->Statistic()->Result != irExecuted) return -1;
    return table_->RecordCount();
  }

private:
  void CreateStructure(TObject*, TSMIColumns* columns) {
    table_->Close();
    table_->FieldDefs()->Clear();
    for (int i = 0; i < columns->Count(); ++i) {
      columns->GetItem(i)->FieldName = IntToStr(static_cast<std::int32_t>(i + 1));
      table_->FieldDefs()->Add(columns->GetItem(i)->FieldName, ftString, 100);
    }
    if (columns->Count() == 0) table_->FieldDefs()->Add("1", ftString, 1000);
    table_->Open();
    import_->Mappings()->Clear();
    import_->GenerateMappings();
  }

  TComponent form_{nullptr};
  TMemTable* table_;
  TDataImportFromXLS* import_;
  bool loopStarted_ = false;
  std::chrono::steady_clock::time_point loopStart_, loopEnd_;
};

// One run of a road, in this process (the child of PeakRssKb).
int PeakRun(const char* road, const std::string& book) {
  const AnsiString path = SystemPath(book);
  if (std::strcmp(road, "reader") == 0) return ReadWorkbook(path) > 0 ? 0 : 1;
  GridImport grid(std::strcmp(road, "dialog") == 0);
  return grid.Run(path) > 0 ? 0 : 1;
}

// The peak resident size of one run of a road in a fresh process; -1 when it failed.
long PeakRssKb(const char* road, const std::string& book) {
  const pid_t child = fork();
  if (child == 0) {
    const std::string argument = std::string("--peak-run=") + road;
    execl("/proc/self/exe", "import_grid_bench", argument.c_str(), book.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return usage.ru_maxrss;
}

void BM_ReaderAlone(benchmark::State& state) {
  const std::string book = BenchBook();
  if (book.empty()) return state.SkipWithError("cannot write the workbook (python3-xlwt)");
  const AnsiString path = SystemPath(book);
  int64_t cells = 0;
  for (auto _ : state)
    cells = ReadWorkbook(path);
  state.counters["cells"] = double(cells);
  state.counters["peak_rss_kb"] = double(PeakRssKb("reader", book));
}

void ImportRoad(benchmark::State& state, const char* road) {
  const std::string book = BenchBook();
  if (book.empty()) return state.SkipWithError("cannot write the workbook (python3-xlwt)");
  const AnsiString path = SystemPath(book);
  GridImport grid(std::strcmp(road, "dialog") == 0);
  int records = 0;
  for (auto _ : state) {
    records = grid.Run(path);
    if (records < 0) return state.SkipWithError("the import failed");
  }
  state.counters["records"] = double(records);
  state.counters["peak_rss_kb"] = double(PeakRssKb(road, book));
}

// The memory table's share of the road: the sheet's cells (loaded once) written into the same
// table by hand, as the import writes them (empty cells cleared, other values through Value).
void BM_TableWritesOnly(benchmark::State& state) {
  const std::string book = BenchBook();
  if (book.empty()) return state.SkipWithError("cannot write the workbook (python3-xlwt)");
  TMSExcel reader(nullptr);
  reader.WantedSheet = 0;
  reader.LoadFromFile(SystemPath(book));
  const TSpreadSheetCells* sheet = reader.Sheets()->GetSheet(0)->Cells();
  TComponent form(nullptr);
  auto* table = new TMemTable(&form);
  for (int i = 1; i <= sheet->ColCount; ++i)
    table->FieldDefs()->Add(IntToStr(static_cast<std::int32_t>(i)), ftString, 100);
  table->Open();
  std::vector<TField*> fields;
  for (int i = 0; i < table->FieldCount(); ++i)
    fields.push_back(table->Fields()->Fields(i));
  for (auto _ : state) {
    table->EmptyTable();
    table->DisableControls();
    for (int r = 0; r < sheet->Count(); ++r) {
      table->Append();
      for (int c = 0; c < int(fields.size()); ++c) {
        Variant value;
        GetCellValue(sheet, c, r, value);
        if (value.IsNull())
          fields[size_t(c)]->Clear();
        else
          fields[size_t(c)]->SetValue(value);
      }
      table->Post();
    }
    table->EnableControls();
  }
  state.counters["records"] = double(table->RecordCount());
}

void BM_ImportIntoMemoryTable(benchmark::State& state) {
  ImportRoad(state, "import");
}

void BM_ImportAsGridDialog(benchmark::State& state) {
  ImportRoad(state, "dialog");
}

// The import's own share of BM_ImportIntoMemoryTable without the reader: the loop over the rows
// (evaluation, conversion, field writes, Post) timed inside each run.
void BM_ImportRowLoopOnly(benchmark::State& state) {
  const std::string book = BenchBook();
  if (book.empty()) return state.SkipWithError("cannot write the workbook (python3-xlwt)");
  const AnsiString path = SystemPath(book);
  GridImport grid(false);
  grid.TimeRowLoop();
  int records = 0;
  for (auto _ : state) {
    records = grid.Run(path);
    if (records < 0) return state.SkipWithError("the import failed");
    state.SetIterationTime(grid.RowLoopSeconds());
  }
  state.counters["records"] = double(records);
}

// The peak of a road's own address space (VmHWM of a fresh process, which reports it): a child's
// rusage peak starts at its parent's size.
long OwnPeakOfRoadKb(const char* road, const std::string& book) {
  // popen runs a shell, whose /proc/self/exe is the shell: the program's own path goes in.
  const std::string command = std::filesystem::read_symlink("/proc/self/exe").string() +
                              " --own-peak=" + std::string(road) + " '" + book + "'";
  FILE* child = popen(command.c_str(), "r");
  if (child == nullptr) return -1;
  long peak = -1;
  if (std::fscanf(child, "%ld", &peak) != 1) peak = -1;
  return pclose(child) == 0 ? peak : -1;
}

long OwnPeakKb() {
  std::ifstream status("/proc/self/status");
  std::string word;
  long value = -1;
  while (status >> word)
    if (word == "VmHWM:" && status >> value) break;
  return value;
}

// A workbook of wide rows (250 x 250 numbers, about 1.1 MB): the reader's cells and the
// dialog's table side by side, peak memory in a fresh process each. Target: the import does not
// multiply the reader's memory.
std::string WideBook() {
  static const std::string path = [] {
    const std::string name = std::filesystem::temp_directory_path().string() + "/wide_bench.xls";
    return gridbook::WriteFile(name, gridbook::Workbook(gridbook::PriceGrid(250, 250), 8))
               ? name
               : std::string();
  }();
  return path;
}

void WideRoad(benchmark::State& state, const char* road) {
  const std::string book = WideBook();
  if (book.empty()) return state.SkipWithError("cannot write the wide workbook");
  const AnsiString path = SystemPath(book);
  std::int64_t done = 0;
  for (auto _ : state) {
    if (std::strcmp(road, "reader") == 0) {
      done += ReadWorkbook(path);
    } else {
      GridImport grid(true);
      done += grid.Run(path);
    }
  }
  benchmark::DoNotOptimize(done);
  state.counters["file_kb"] = double(std::filesystem::file_size(book)) / 1024;
  state.counters["own_peak_kb"] = double(OwnPeakOfRoadKb(road, book));
}
void BM_WideReaderAlone(benchmark::State& state) {
  WideRoad(state, "reader");
}
void BM_WideImportAsGridDialog(benchmark::State& state) {
  WideRoad(state, "dialog");
}
BENCHMARK(BM_WideReaderAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WideImportAsGridDialog)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ReaderAlone)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TableWritesOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ImportIntoMemoryTable)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ImportAsGridDialog)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ImportRowLoopOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseManualTime();

} // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strncmp(argv[1], "--peak-run=", 11) == 0)
    return PeakRun(argv[1] + 11, argv[2]);
  if (argc == 3 && std::strncmp(argv[1], "--own-peak=", 11) == 0) {
    if (PeakRun(argv[1] + 11, argv[2]) != 0) return 1;
    std::printf("%ld\n", OwnPeakKb());
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
