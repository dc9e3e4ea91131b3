// The message box with a long text: 40 KB, 160 KB and 320 KB of log lines, and 160 KB of one
// paragraph, created, shown with its first paint and closed (target: 160 KB well under a second,
// and the cost growing with the text's length, not its square).
#include "platform/rtl/Convert.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

AnsiString LogText(std::size_t bytes) {
  AnsiString text;
  for (int i = 0; text.size() < bytes; ++i)
    text += "Zeile " + IntToStr(i) + ": Preis nicht gefunden in Spalte B der Tabelle\r\n";
  return text;
}

AnsiString Paragraph(std::size_t bytes) {
  AnsiString text;
  while (text.size() < bytes)
    text += "Wort ";
  return text;
}

void ShowAndClose(const AnsiString& text) {
  std::unique_ptr<TForm> form(CreateMessageDialog(text, mtWarning, {mbOK}));
  form->Show();
  form->Repaint();
  Application()->ProcessMessages();
  benchmark::DoNotOptimize(form->Height());
  form->Hide();
}

void BM_MessageDlgLog(benchmark::State& state) {
  const AnsiString text = LogText(static_cast<std::size_t>(state.range(0)) * 1024);
  for (auto _ : state)
    ShowAndClose(text);
}
BENCHMARK(BM_MessageDlgLog)->Arg(40)->Arg(160)->Arg(320)->Unit(benchmark::kMillisecond);

void BM_MessageDlgParagraph(benchmark::State& state) {
  const AnsiString text = Paragraph(static_cast<std::size_t>(state.range(0)) * 1024);
  for (auto _ : state)
    ShowAndClose(text);
}
BENCHMARK(BM_MessageDlgParagraph)->Arg(160)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  Application(); // the GUI application the box needs
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
