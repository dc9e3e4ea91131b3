// The help document loaded from our format into the help pane and laid out (the setup dialog
// does this when it opens), and the editor on a 200-page document (8,000 paragraphs of two to three lines in an 800-pixel
// window; the "pages" counter is the height in A4 pages of 1,123 pixels): typing one character through the layer's key pipeline and repainting what changed
// (target: under 5 ms), and a full repaint of the window for comparison.
#include "platform/richtext/RVEdit.h"
#include "platform/rtl/Streams.h"
#include "tools/support/HelpDocument.h"
#include "platform/ui/Forms.h"
#include "tests/platform/ui/support/UiInput.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>

#include <benchmark/benchmark.h>

namespace {

constexpr int Paragraphs = 8000;

struct LongDocumentForm {
  LongDocumentForm() {
    form.SetBounds(0, 0, 800, 600);
    editor = new TRVEdit(&form);
    editor->SetParent(&form);
    editor->SetAlign(alClient);
    QTextCursor c(editor->TextDocument());
    for (int i = 0; i < Paragraphs; ++i) {
      if (i > 0) c.insertBlock();
      c.insertText(QStringLiteral("Absatz %1: Der Rasterpreis ergibt sich aus Breite und Höhe; "
                                  "die Tabelle liefert den Preis der nächstgrößeren Zeile und "
                                  "Spalte, multipliziert mit der Stückzahl des Auftrags.")
                       .arg(i));
    }
    editor->Format();
    form.Show();
    editor->SetFocus();
    editor->TextCursor().setPosition(
        editor->TextDocument()->findBlockByNumber(Paragraphs / 2).position());
    editor->ScrollToCaret();
    QCoreApplication::processEvents();
    editor->Update();
  }
  ~LongDocumentForm() { form.Hide(); }
  TForm form{nullptr};
  TRVEdit* editor = nullptr;
};

void BM_LoadAndFormatHelpDocument(benchmark::State& state) {
  QByteArray bytes;
  {
    TRVDocument help;
    BuildHelpDocument(help);
    bytes = help.SaveRVFToBytes();
  }
  TForm form(nullptr);
  form.SetBounds(0, 0, 720, 205); // the setup dialog's help pane
  auto* pane = new TRVEdit(&form);
  pane->SetParent(&form);
  pane->SetAlign(alClient);
  form.Show();
  for (auto _ : state) {
    TMemoryStream stream;
    stream.WriteBuffer(bytes.constData(), bytes.size());
    stream.SetPosition(0);
    if (!pane->LoadRVFFromStream(stream)) state.SkipWithError("the help document does not load");
    benchmark::DoNotOptimize(pane->DocumentHeight());
  }
  state.counters["bytes"] = bytes.size();
  form.Hide();
}
BENCHMARK(BM_LoadAndFormatHelpDocument)->Unit(benchmark::kMillisecond);

void BM_TypeOneCharacterAndRepaint(benchmark::State& state) {
  LongDocumentForm f;
  bool type = true;
  for (auto _ : state) {
    ui_input::Key(f.editor, type ? 'X' : VK_BACK);
    f.editor->Update();
    type = !type;
  }
  state.counters["pages"] = f.editor->DocumentHeight() / 1123.0;
}
BENCHMARK(BM_TypeOneCharacterAndRepaint)->Unit(benchmark::kMicrosecond);

void BM_FullRepaint(benchmark::State& state) {
  LongDocumentForm f;
  for (auto _ : state) {
    f.editor->Invalidate();
    f.editor->Update();
  }
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMicrosecond);

// Typing in the innermost cell of tables nested depth deep: Qt lays each level out more than
// once, so the cost grows by a factor per level, up to the nesting limit (RVLimits.h).
void BM_TypeInNestedCell(benchmark::State& state) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 800, 600);
  auto* editor = new TRVEdit(&form);
  editor->SetParent(&form);
  editor->SetAlign(alClient);
  form.Show();
  editor->SetFocus();
  for (int level = 0; level < state.range(0); ++level)
    editor->InsertTable(2, 2);
  editor->InsertText("innen");
  editor->Update();
  bool type = true;
  for (auto _ : state) {
    ui_input::Key(editor, type ? 'X' : VK_BACK);
    editor->Update();
    type = !type;
  }
  form.Hide();
}
BENCHMARK(BM_TypeInNestedCell)->DenseRange(2, 6, 2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
