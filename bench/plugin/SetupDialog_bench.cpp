// The script setup dialog as the person writing a price script meets it:
//  - RequestToShown: from the request to the dialog on screen and painted (form, editor and help
//    list built, the request's script shown and highlighted), on the default script;
//  - TestRun: one click on "&Test" until the output pane shows the result, repainted. The
//    default script ends at the compile error of its grid-price call in the base form (caret on
//    the error, message shown); a script that writes every field runs through.
// Targets: shown within 150 ms, a test within 10 ms. The dialog runs in-process (the plug-in's
// static library) with real mouse input.
#include "common/TFlatButtonUnit.h"
#include "common/TextRoutines.h"
#include "platform/ui/Forms.h"
#include "plugin/LibraryUnits.h"
#include "plugin/Rasterpreise.h"
#include "plugin/UExpressionsSetup.h"
#include "tests/platform/ui/support/UiInput.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

const char* const kEveryField =
    "begin\r\n"
    "  OutPut(Stock, a_stock);\r\n"
    "  OutPut('Maße: 1000mm * 500mm', a_longtext);\r\n"
    "  OutPut('Stück', a_partunit);\r\n"
    "  OutPut(PartText1 + ' weiß', a_parttext1);\r\n"
    "  OutPut('Zweite Zeile', a_parttext2);\r\n"
    "  OutPut('A-4711', a_partnumber);\r\n"
    "  OutPut('S-0815', a_partserial);\r\n"
    "  OutPut('B-42', a_partordernumber);\r\n"
    "  OutPut(GetCellProtect(c_price) + #13#10 + 'MB=1000', a_partuser);\r\n"
    "  OutPut(Price, a_price);\r\n"
    "end.\r\n";

// A request as the setup call hands it over: the default script when it brings none.
void FillRequest(TStringList& request, bool defaultScript) {
  request.Clear();
  request.SetValues("Verinfo", "V5");
  request.SetValues("PRICE", "100");
  request.SetValues("Stueck", "2");
  request.SetValues("Bezeichnung1", "Rahmen");
  if (!defaultScript) request.SetValues("EXPRESSION", LineBreaksToBr(kEveryField, "<br>"));
  ApplyDefaultExpression(&request);
}

// Shows the dialog modally on the request; onShown acts on it once it has painted, then it is
// cancelled.
void ShowDialog(TStringList& request, const std::function<void(TExpressionSetup&)>& onShown) {
  ui_hooks::FormShown = [&onShown](TCustomForm* form, bool) {
    Application()->ProcessMessages();
    if (auto* dialog = dynamic_cast<TExpressionSetup*>(form)) onShown(*dialog);
    form->SetModalResult(mrCancel);
  };
  TExpressionSetup dialog(nullptr);
  dialog.SetRequestList(&request);
  dialog.ShowModal();
  ui_hooks::FormShown = nullptr;
}

void BM_RequestToShown(benchmark::State& state) {
  LoadLibraryUnits();
  TStringList request;
  // The program's first window loads the fonts and the desktop's resources once; the host has
  // done that long before its first setup call.
  FillRequest(request, true);
  ShowDialog(request, [](TExpressionSetup&) {});
  for (auto _ : state) {
    FillRequest(request, state.range(0) == 0);
    Clock::time_point shown{};
    const Clock::time_point start = Clock::now();
    ShowDialog(request, [&](TExpressionSetup&) { shown = Clock::now(); });
    state.SetIterationTime(Seconds(start, shown));
  }
}

void BM_TestRun(benchmark::State& state) {
  LoadLibraryUnits();
  TStringList request;
  FillRequest(request, state.range(0) == 0);
  bool shownResult = true;
  ShowDialog(request, [&](TExpressionSetup& dialog) {
    for (auto _ : state) {
      const Clock::time_point start = Clock::now();
      ui_input::Click(dialog.RunBtn, 20, 12);
      Application()->ProcessMessages(); // the output pane repaints
      state.SetIterationTime(Seconds(start, Clock::now()));
      shownResult = shownResult && dialog.OutputText().size() > 11;
    }
  });
  if (!shownResult) state.SkipWithError("a test run showed nothing");
}

// 0: the default script; 1: a script that writes every field.
void Scripts(benchmark::internal::Benchmark* b) {
  b->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_RequestToShown)->Apply(Scripts);
BENCHMARK(BM_TestRun)->Apply(Scripts);

} // namespace

BENCHMARK_MAIN();
