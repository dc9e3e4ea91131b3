// Grids of 2,000 rows x 50 columns, shown: moving the current cell by one (a key through the
// layer and the repaint; target well under a millisecond), scrolling a page, a full paint, and
// the data-bound string grid reading and showing a memory table of that size (target: a few tens
// of milliseconds, the grid-price preview must show within 300 ms).
#include "common/DBStringGrid.h"
#include "platform/data/MemTable.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"
#include "tests/platform/ui/support/UiInput.h"

#include <QtCore/QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int Rows = 2000;
constexpr int Cols = 50;

// A shown form with a focused string grid of Rows x Cols texts such as a price table holds.
struct StringGridForm {
  StringGridForm() {
    form.SetBounds(0, 0, 800, 600);
    grid = new TStringGrid(&form);
    grid->SetParent(&form);
    grid->SetAlign(alClient);
    grid->SetColCount(Cols + 1);
    grid->SetRowCount(Rows + 1);
    for (int r = 0; r <= Rows; ++r)
      for (int c = 0; c <= Cols; ++c)
        grid->SetCells(c, r, std::to_string(r * 7 + c) + ",0000");
    form.Show();
    grid->SetFocus();
    QCoreApplication::processEvents();
    grid->Update();
  }
  ~StringGridForm() { form.Hide(); }
  TForm form{nullptr};
  TStringGrid* grid = nullptr;
};

void BM_MoveCurrentCellByOne(benchmark::State& state) {
  StringGridForm f;
  f.grid->SetRow(Rows / 2);
  f.grid->Update();
  bool down = true;
  for (auto _ : state) {
    ui_input::Key(f.grid, down ? VK_DOWN : VK_UP);
    f.grid->Update();
    down = !down;
  }
}
BENCHMARK(BM_MoveCurrentCellByOne)->Unit(benchmark::kMicrosecond);

void BM_ScrollOnePage(benchmark::State& state) {
  StringGridForm f;
  f.grid->SetRow(Rows / 2);
  f.grid->Update();
  bool down = true;
  for (auto _ : state) {
    ui_input::Key(f.grid, down ? VK_NEXT : VK_PRIOR);
    f.grid->Update();
    down = !down;
  }
}
BENCHMARK(BM_ScrollOnePage)->Unit(benchmark::kMicrosecond);

void BM_FullPaint(benchmark::State& state) {
  StringGridForm f;
  for (auto _ : state) {
    f.grid->Invalidate();
    f.grid->Update();
  }
}
BENCHMARK(BM_FullPaint)->Unit(benchmark::kMicrosecond);

// The grid-price preview's work: a memory table of Rows x Cols string fields is bound to a new
// data-bound string grid column by column, and the grid shows.
void BM_DBStringGridShowsMemoryTable(benchmark::State& state) {
  TForm owner(nullptr);
  auto* table = new TMemTable(&owner);
  for (int c = 1; c <= Cols; ++c)
    table->FieldDefs()->Add(std::to_string(c), ftString, 100);
  table->Open();
  table->DisableControls();
  for (int r = 0; r < Rows; ++r) {
    table->Append();
    for (int c = 0; c < Cols; ++c)
      table->Fields()->Fields(c)->SetAsString(std::to_string(r * 7 + c) + ",0000");
    table->Post();
  }
  table->EnableControls();
  table->First();
  auto* source = new TDataSource(&owner);
  source->SetDataSet(table);
  for (auto _ : state) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 450, 340);
    auto* grid = new TDBStringGrid(&form);
    grid->SetParent(&form);
    grid->SetAlign(alClient);
    grid->SetCellHTML(true);
    grid->SetDataSource(source);
    for (int c = 0; c < Cols; ++c) {
      TColumn* column = grid->Columns()->Add();
      column->SetFieldName(std::to_string(c + 1));
      column->Title()->SetCaption(AnsiString(1, static_cast<char>('A' + c % 26)));
      column->SetAlignment(taLeftJustify);
    }
    benchmark::DoNotOptimize(grid->Cells(1, 1));
    form.Show();
    grid->Update();
    form.Hide();
  }
}
BENCHMARK(BM_DBStringGridShowsMemoryTable)->Unit(benchmark::kMillisecond);

// Moving the data-bound grid's current cell by one moves the table's record as well.
void BM_DBStringGridMoveByOne(benchmark::State& state) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 800, 600);
  auto* table = new TMemTable(&form);
  for (int c = 1; c <= Cols; ++c)
    table->FieldDefs()->Add(std::to_string(c), ftString, 100);
  table->Open();
  table->DisableControls();
  for (int r = 0; r < Rows; ++r) {
    table->Append();
    for (int c = 0; c < Cols; ++c)
      table->Fields()->Fields(c)->SetAsString(std::to_string(r * 7 + c) + ",0000");
    table->Post();
  }
  table->EnableControls();
  auto* source = new TDataSource(&form);
  source->SetDataSet(table);
  auto* grid = new TDBStringGrid(&form);
  grid->SetParent(&form);
  grid->SetAlign(alClient);
  grid->SetDataSource(source);
  form.Show();
  grid->SetFocus();
  grid->SetRow(Rows / 2);
  grid->Update();
  bool down = true;
  for (auto _ : state) {
    ui_input::Key(grid, down ? VK_DOWN : VK_UP);
    grid->Update();
    down = !down;
  }
  form.Hide();
}
BENCHMARK(BM_DBStringGridMoveByOne)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
  Application(); // the GUI application the controls need
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
