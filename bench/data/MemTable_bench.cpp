// Filling the in-memory table the way the grid-price import does: 65,536 records of eight
// string fields of size 100, each holding a short cell text. Reports the time per run and the
// heap bytes each record costs (blocks, record list and allocator overhead together).
#include "platform/data/MemTable.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <array>

namespace {

constexpr int RecordCount = 65536;
constexpr int FieldCount = 8;

// Cell texts as a price grid holds them: bounds and prices with four decimals.
const std::array<AnsiString, 16>& CellTexts() {
  static const std::array<AnsiString, 16> texts = {
      "100",     "250",      "1000",    "12,5000", "13,7500", "149,9000", "1234,5000", "7,0000",
      "88,1200", "315,0000", "42,4200", "5",       "2500",    "99,9900",  "0,5000",    "Text"};
  return texts;
}

void Fill(TMemTable& table) {
  std::array<TField*, FieldCount> fields{};
  for (int f = 0; f < FieldCount; ++f)
    fields[f] = table.Fields()->Fields(f);
  const auto& texts = CellTexts();
  table.DisableControls();
  for (int r = 0; r < RecordCount; ++r) {
    table.Append();
    for (int f = 0; f < FieldCount; ++f)
      fields[f]->SetAsString(texts[(r + f * 3) % texts.size()]);
    table.Post();
  }
  table.EnableControls();
}

void OpenGridTable(TMemTable& table) {
  for (int f = 0; f < FieldCount; ++f)
    table.FieldDefs()->Add(IntToStr(f + 1), ftString, 100);
  table.Open();
}

// Bytes in use from the heap and in blocks the allocator maps on their own (large blocks, such as
// the table's record chunks, do not come from the heap).
std::size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

void BM_AppendGridRecords(benchmark::State& state) {
  double bytesPerRecord = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto table = std::make_unique<TMemTable>(nullptr);
    OpenGridTable(*table);
    std::size_t before = HeapInUse();
    state.ResumeTiming();

    Fill(*table);

    state.PauseTiming();
    bytesPerRecord = static_cast<double>(HeapInUse() - before) / RecordCount;
    if (table->RecordCount() != RecordCount) state.SkipWithError("records missing");
    table.reset();
    state.ResumeTiming();
  }
  state.counters["bytes_per_record"] = bytesPerRecord;
  state.SetItemsProcessed(state.iterations() * RecordCount);
}
BENCHMARK(BM_AppendGridRecords)->Unit(benchmark::kMillisecond);

// Reading every cell back in record order, as the grid does when it shows the table.
void BM_ReadGridRecords(benchmark::State& state) {
  TMemTable table(nullptr);
  OpenGridTable(table);
  Fill(table);
  std::size_t characters = 0;
  for (auto _ : state) {
    table.DisableControls();
    for (table.First(); !table.Eof(); table.Next())
      for (int f = 0; f < FieldCount; ++f)
        characters += table.Fields()->Fields(f)->AsString().size();
    table.EnableControls();
  }
  benchmark::DoNotOptimize(characters);
  state.SetItemsProcessed(state.iterations() * RecordCount);
}
BENCHMARK(BM_ReadGridRecords)->Unit(benchmark::kMillisecond);

// Locate on two key fields that match no record: a scan of the whole table (the import's key
// modes search this way, one search per imported row).
void BM_LocateTwoKeysMiss(benchmark::State& state) {
  TMemTable table(nullptr);
  OpenGridTable(table);
  Fill(table);
  Variant keys = VarArrayOf({Variant("12,5000"), Variant("absent")});
  for (auto _ : state)
    benchmark::DoNotOptimize(table.Locate("1;2", keys, {}));
  state.SetItemsProcessed(state.iterations() * RecordCount);
}
BENCHMARK(BM_LocateTwoKeysMiss)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
