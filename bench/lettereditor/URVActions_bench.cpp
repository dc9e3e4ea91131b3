// One refresh of every action of the actions module (what the controller's timer does ten times
// a second) with the caret in the middle of a 50-page letter (2,000 paragraphs of two to three
// lines in an 800-pixel window, every other one with a bold phrase; the "pages" counter is the
// height in A4 pages of 1,123 pixels). Target: under 1 ms.
#include "lettereditor/actions/URVActions.h"

#include "platform/rtl/CodePages.h"
#include "platform/ui/Forms.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>

#include <benchmark/benchmark.h>

namespace {

constexpr int Paragraphs = 2000;

struct LetterForm {
  LetterForm() {
    form.SetBounds(0, 0, 800, 600);
    style = new TRVStyle(&form);
    TFontInfo bold = style->TextStyles(0);
    bold.Style.Include(fsBold);
    const int boldNo = style->AddTextStyle(bold);
    editor = new TRVEdit(&form);
    editor->SetParent(&form);
    editor->SetAlign(alClient);
    editor->SetStyle(style);
    for (int i = 0; i < Paragraphs; ++i) {
      editor->AddNL(Utf8ToAnsi("Absatz " + std::to_string(i) +
                               ": Der Rasterpreis ergibt sich aus Breite und Höhe; "),
                    0, 0);
      editor->AddNL(
          Utf8ToAnsi(i % 2 == 0 ? "die Tabelle liefert den Preis " : "der nächsten Zeile "),
          i % 2 == 0 ? boldNo : 0, -1);
      editor->AddNL(Utf8ToAnsi("und Spalte, multipliziert mit der Stückzahl des Auftrags."), 0, -1);
    }
    editor->Format();
    form.Show();
    editor->SetFocus();
    editor->TextCursor().setPosition(
        editor->TextDocument()->findBlockByNumber(Paragraphs / 2).position() + 40);
    editor->ScrollToCaret();
    QCoreApplication::processEvents();
    module = new TrvActionsResource(&form);
    panel = new TRVAControlPanel(&form);
    panel->SetDefaultControl(editor);
    for (int i = 0; i < module->ActionList1->ActionCount(); ++i)
      if (auto* action = dynamic_cast<TrvAction*>(module->ActionList1->Actions(i)))
        actions.push_back(action);
  }
  ~LetterForm() { form.Hide(); }
  TForm form{nullptr};
  TRVStyle* style = nullptr;
  TRVEdit* editor = nullptr;
  TrvActionsResource* module = nullptr;
  TRVAControlPanel* panel = nullptr;
  std::vector<TrvAction*> actions;
};

void BM_RefreshEveryAction(benchmark::State& state) {
  LetterForm f;
  for (auto _ : state)
    for (TrvAction* action : f.actions)
      action->RefreshEnabled(f.editor);
  state.counters["actions"] = static_cast<double>(f.actions.size());
  state.counters["pages"] = f.editor->DocumentHeight() / 1123.0;
}
BENCHMARK(BM_RefreshEveryAction)->Unit(benchmark::kMicrosecond);

// The same with a selection over ten paragraphs (the toggles look at the caret's style, the
// clipboard actions at the selection).
void BM_RefreshEveryActionWithSelection(benchmark::State& state) {
  LetterForm f;
  QTextCursor& c = f.editor->TextCursor();
  c.setPosition(c.position() + 2000, QTextCursor::KeepAnchor);
  for (auto _ : state)
    for (TrvAction* action : f.actions)
      action->RefreshEnabled(f.editor);
}
BENCHMARK(BM_RefreshEveryActionWithSelection)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
