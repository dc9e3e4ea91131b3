// The grid-price road as the person at the keyboard meets it, for a 30 x 30 and a 2,000 x 50
// grid workbook (BIFF8, made by the project's workbook writer): a price request whose default
// script opens the grid-price dialog,
//  - RequestToDialogShown: from the export call to the dialog on screen and painted (script
//    compiled and run, workbook imported, first lookup done);
//  - KeystrokeToStatus: one key typed into the width field until the status line shows the new
//    lookup's result, repainted (a digit and a backspace in turn);
//  - AcceptToResponse: from the Return key to the export's answer.
// Targets: shown within 50 ms (30 x 30) and 300 ms (2,000 x 50); a keystroke within 5 ms on the
// large grid. The export runs in-process (the plug-in's static library), so the benchmark can act
// the moment the dialog shows.
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Windows.h"
#include "plugin/Rasterpreise.h"
#include "plugin/UFXLS.h"
#include "common/DCChoice.h"
#include "common/TextRoutines.h"
#include "tools/support/GridWorkbook.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// A data folder with RASTERFILES\Raster.xls of rows x cols cells, and the request on it.
struct GridRequest {
  GridRequest(int rows, int cols) {
    folder = std::filesystem::temp_directory_path() /
             ("gridprice-bench-" + std::to_string(rows) + "x" + std::to_string(cols));
    std::filesystem::create_directories(folder / "RASTERFILES");
    gridbook::WriteFile((folder / "RASTERFILES" / "Raster.xls").string(),
                        gridbook::Workbook(gridbook::PriceGrid(rows, cols), 8));
    text = "Verinfo=V5\r\nConnectPath=" + FromNativePath(folder.string()) +
           "\r\nPRICE=0\r\nSTOCK=1\r\nbenutzer=MB=1000<br>MH=500\r\nEXPRESSION=" +
           LineBreaksToBr("{xlsfile://Raster.xls}\r\n" + DefaultExpression(), "<br>") + "\r\n";
  }
  ~GridRequest() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::filesystem::path folder;
  AnsiString text;
};

// Calls the price export with the request; onShown acts on the dialog the moment it shows
// (painted once) and leaves its modal result set.
bool PriceCall(const GridRequest& request, const std::function<void(TFXLS&)>& onShown) {
  ui_hooks::FormShown = [&onShown](TCustomForm* form, bool) {
    Application()->ProcessMessages();
    if (auto* dialog = dynamic_cast<TFXLS*>(form)) onShown(*dialog);
    if (form->ModalResult() == mrNone) form->SetModalResult(mrCancel);
  };
  std::vector<char> buffer(AgreedBufferSize);
  std::copy(request.text.begin(), request.text.end(), buffer.begin());
  const bool answered = ExternalPriceProvider(buffer.data());
  ui_hooks::FormShown = nullptr;
  return answered;
}

void Key(TWinControl* target, int virtualKey, const char* chars) {
  Application()->ProcessKey(target, virtualKey, chars, true, false);
  Application()->ProcessKey(target, virtualKey, AnsiString(), false, false);
}

void BM_RequestToDialogShown(benchmark::State& state) {
  const GridRequest request(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) {
    Clock::time_point shown{};
    const Clock::time_point start = Clock::now();
    PriceCall(request, [&](TFXLS&) { shown = Clock::now(); });
    state.SetIterationTime(Seconds(start, shown));
  }
}

void BM_KeystrokeToStatus(benchmark::State& state) {
  const GridRequest request(int(state.range(0)), int(state.range(1)));
  bool changed = true;
  PriceCall(request, [&](TFXLS& dialog) {
    TWinControl* field = dialog.DB;
    field->SetFocus();
    bool digit = true;
    for (auto _ : state) {
      const AnsiString before = dialog.StatusText();
      const Clock::time_point start = Clock::now();
      if (digit)
        Key(field, '5', "5");
      else
        Key(field, VK_BACK, "\b");
      Application()->ProcessMessages(); // the status line repaints
      state.SetIterationTime(Seconds(start, Clock::now()));
      changed = changed && dialog.StatusText() != before;
      digit = !digit;
    }
  });
  if (!changed) state.SkipWithError("a keystroke left the status line as it was");
}

void BM_AcceptToResponse(benchmark::State& state) {
  const GridRequest request(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) {
    Clock::time_point start{};
    const bool answered = PriceCall(request, [&](TFXLS& dialog) {
      start = Clock::now();
      Key(dialog.DB, VK_RETURN, "\r");
    });
    const Clock::time_point end = Clock::now();
    if (!answered) return state.SkipWithError("the price call gave no answer");
    state.SetIterationTime(Seconds(start, end));
  }
}

void Grids(benchmark::internal::Benchmark* b) {
  b->Args({30, 30})->Args({2000, 50})->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_RequestToDialogShown)->Apply(Grids);
BENCHMARK(BM_KeystrokeToStatus)->Apply(Grids);
BENCHMARK(BM_AcceptToResponse)->Apply(Grids);

} // namespace

BENCHMARK_MAIN();
