// Replace all and find next in a 50-page letter (2,000 paragraphs of two to three lines in an
// 800-pixel window; the word "Rasterpreis" 5 times in each, 10,000 times in all), through the
// replace action's dialog step on a shown editor, beside the same work on a plain QTextDocument
// (QTextDocument::find and QTextCursor::insertText) measured in the same run.
#include "lettereditor/actions/URVActions.h"
#include "lettereditor/actions/URVSearchActions.h"

#include "platform/rtl/CodePages.h"
#include "platform/ui/Forms.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Each paragraph below holds five matches, so the editor and the plain document both carry 2,000 ×
// 5 = 10,000 of them.
constexpr int Paragraphs = 2000;

// The numbered opening makes every paragraph's text different.
std::string Paragraph(int i) {
  return "Absatz " + std::to_string(i) +
         ": Der Rasterpreis folgt aus Breite und Höhe; der Rasterpreis der Tabelle ist der "
         "Rasterpreis je Stück, und ein Rasterpreis mal Stückzahl ergibt den Rasterpreis.";
}

struct LetterForm {
  LetterForm() {
    form.SetBounds(0, 0, 800, 600);
    style = new TRVStyle(&form);
    editor = new TRVEdit(&form);
    editor->SetParent(&form);
    editor->SetAlign(alClient);
    editor->SetStyle(style);
    for (int i = 0; i < Paragraphs; ++i)
      editor->AddNL(Utf8ToAnsi(Paragraph(i)), 0, 0);
    // This word occurs nowhere else, so a search for it has to pass every paragraph before it.
    editor->AddNL("Schlusswort", 0, 0);
    editor->Format();
    form.Show();
    editor->SetFocus();
    // Pending events from showing and focusing the form are handled here, before any timed step.
    QCoreApplication::processEvents();
    module = new TrvActionsResource(&form);
    module->rvActionReplace1->SetControl(editor);
    // Replace-all is run from the benchmarks' loops, so its end-of-run summary is turned off.
    module->rvActionReplace1->ShowReplaceAllSummary = false;
    // Executing opens the replace dialog; closing it at once keeps the dialog object, whose find
    // text and options the benchmarks then set directly.
    module->rvActionReplace1->Execute();
    dialog = module->rvActionReplace1->Dialog();
    dialog->CloseDialog();
    // These control-panel values are shared by every benchmark, so the destructor puts back the
    // defaults and a scope set by one benchmark does not leak into the next.
    RVAControlPanelValues().SearchScope = rvssGlobal;
  }
  ~LetterForm() {
    form.Hide();
    RVAControlPanelValues() = TRVAControlPanelValues{};
  }
  TForm form{nullptr};
  TRVStyle* style = nullptr;
  TRVEdit* editor = nullptr;
  TrvActionsResource* module = nullptr;
  TrvaReplaceDialog* dialog = nullptr;
};

// The same paragraphs and closing word as the editor; a block is inserted before every paragraph
// but the first, so both documents have 2,001 paragraphs.
std::unique_ptr<QTextDocument> PlainDocument() {
  auto doc = std::make_unique<QTextDocument>();
  QTextCursor c(doc.get());
  for (int i = 0; i < Paragraphs; ++i) {
    if (i > 0) c.insertBlock();
    c.insertText(QString::fromStdString(Paragraph(i)));
  }
  c.insertBlock();
  c.insertText(QStringLiteral("Schlusswort"));
  return doc;
}

void BM_ReplaceAllInEditor(benchmark::State& state) {
  LetterForm f;
  f.dialog->SetFindText("Rasterpreis");
  f.dialog->SetReplaceText("Gitterpreis");
  f.dialog->SetOptions(TFindOptions{frDown, frReplaceAll, frMatchCase});
  int replaced = 0;
  for (auto _ : state) {
    // Only the replace step is timed; counting and undoing are paused, and the undo gives the next
    // iteration the original text again.
    f.module->rvActionReplace1->ReplaceStep();
    state.PauseTiming();
    replaced = static_cast<int>(f.editor->TextDocument()->toPlainText().count("Gitterpreis"));
    f.editor->Undo();
    state.ResumeTiming();
  }
  state.counters["replaced"] = replaced;
  state.counters["pages"] = f.editor->DocumentHeight() / 1123.0;
}
BENCHMARK(BM_ReplaceAllInEditor)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReplaceAllPlainQTextDocument(benchmark::State& state) {
  int replaced = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A fresh document each iteration, since the previous one was changed; building it is not
    // timed.
    std::unique_ptr<QTextDocument> doc = PlainDocument();
    state.ResumeTiming();
    replaced = 0;
    QTextCursor c(doc.get());
    for (;;) {
      // The search starts at the cursor's position. After insertText that position is just past
      // the new word, which does not contain the search word, so nothing is found twice. A null
      // cursor means no match is left.
      c = doc->find(QStringLiteral("Rasterpreis"), c, QTextDocument::FindCaseSensitively);
      if (c.isNull()) break;
      c.insertText(QStringLiteral("Gitterpreis"));
      ++replaced;
    }
  }
  state.counters["replaced"] = replaced;
}
BENCHMARK(BM_ReplaceAllPlainQTextDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

// One "find next" from the document's start to its last paragraph.
void BM_FindNextAcrossTheDocumentInEditor(benchmark::State& state) {
  LetterForm f;
  f.dialog->SetFindText("Schlusswort");
  f.dialog->SetOptions(TFindOptions{frDown, frFindNext});
  for (auto _ : state) {
    // The caret goes back to the start each time, so every search runs down to the last paragraph.
    f.editor->SelectPositions(0, 0);
    f.module->rvActionReplace1->SearchAgain();
  }
  // Checked once, on the selection the last iteration left.
  state.counters["found"] = f.editor->GetSelText() == "Schlusswort" ? 1 : 0;
}
BENCHMARK(BM_FindNextAcrossTheDocumentInEditor)->Unit(benchmark::kMicrosecond);

void BM_FindNextAcrossThePlainQTextDocument(benchmark::State& state) {
  std::unique_ptr<QTextDocument> doc = PlainDocument();
  QTextCursor found;
  for (auto _ : state) {
    found = doc->find(QStringLiteral("Schlusswort"), 0);
    benchmark::DoNotOptimize(found.position());
  }
  state.counters["found"] = found.isNull() ? 0 : 1;
}
BENCHMARK(BM_FindNextAcrossThePlainQTextDocument)->Unit(benchmark::kMicrosecond);

// Find next stepping through all 10,000 occurrences, one after the other.
void BM_FindNextThroughEveryOccurrenceInEditor(benchmark::State& state) {
  LetterForm f;
  f.dialog->SetFindText("Rasterpreis");
  f.dialog->SetOptions(TFindOptions{frDown, frFindNext, frMatchCase});
  // Each search starts from the previous match's selection, and the loop ends on the first search
  // that returns false.
  RVAControlPanelValues().SearchScope = rvssFromCursor;
  int found = 0;
  for (auto _ : state) {
    f.editor->SelectPositions(0, 0);
    found = 0;
    while (f.editor->SearchText(u"Rasterpreis", TRVSearchOptions{rvsoDown, rvsoMatchCase}))
      ++found;
  }
  state.counters["found"] = found;
}
BENCHMARK(BM_FindNextThroughEveryOccurrenceInEditor)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FindNextThroughEveryOccurrencePlainQTextDocument(benchmark::State& state) {
  std::unique_ptr<QTextDocument> doc = PlainDocument();
  int found = 0;
  for (auto _ : state) {
    found = 0;
    // A new cursor at the document's start; each find continues after the previous match's end.
    QTextCursor c(doc.get());
    for (;;) {
      c = doc->find(QStringLiteral("Rasterpreis"), c, QTextDocument::FindCaseSensitively);
      if (c.isNull()) break;
      ++found;
    }
  }
  state.counters["found"] = found;
}
BENCHMARK(BM_FindNextThroughEveryOccurrencePlainQTextDocument)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

BENCHMARK_MAIN();
