// The setup call as the person setting up an article meets it: from the export call to the
// grid-price setup dialog on screen and painted (request read, form, editor, help list, engine
// and the help pane with the help document loaded and laid out), on the default script.
// Target: shown within 100 ms. The export runs in-process (the plug-in's static library), with
// the help document the build writes beside the library.
#include "lettereditor/controller/uRVController.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/ui/Forms.h"
#include "plugin/Rasterpreise.h"
#include "plugin/UExpressionsSetupXLS.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void BM_SetupCallToDialogShown(benchmark::State& state) {
  SetLibraryMode(true); // the controller lives and goes with the dialog, as inside the host
  SetLibraryFolder(IncludeTrailingPathDelimiter(FromNativePath(RP_LIB_DIR)));
  if (!FileExists(TExpressionSetupXLS::DllFolder() + "Rasterpreise.rvf"))
    return state.SkipWithError("no help document beside the library");
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "setupcall-bench";
  std::filesystem::create_directories(folder);
  const AnsiString request =
      "Verinfo=V5\r\nConnectPath=" + FromNativePath(folder.string()) + "\r\nPRICE=0\r\n";
  std::vector<char> buffer(AgreedBufferSize);
  for (auto _ : state) {
    Clock::time_point shown{};
    ui_hooks::FormShown = [&shown](TCustomForm* form, bool) {
      Application()->ProcessMessages(); // painted
      if (dynamic_cast<TExpressionSetupXLS*>(form) != nullptr) shown = Clock::now();
      form->SetModalResult(mrCancel);
    };
    std::copy(request.begin(), request.end(), buffer.begin());
    buffer[request.size()] = '\0';
    const Clock::time_point start = Clock::now();
    ExternalPriceProviderSetup(buffer.data());
    ui_hooks::FormShown = nullptr;
    if (shown == Clock::time_point{}) return state.SkipWithError("the dialog did not show");
    state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

BENCHMARK(BM_SetupCallToDialogShown)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
