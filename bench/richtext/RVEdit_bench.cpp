// The help document loaded from our format into the help pane and laid out (the setup dialog
// does this when it opens), and the editor on a 200-page document (8,000 paragraphs of two to three lines in an 800-pixel
// window; the "pages" counter is the height in A4 pages of 1,123 pixels): typing one character through the layer's key pipeline and repainting what changed
// (target: under 5 ms), and a full repaint of the window for comparison.
#include "bench/richtext/LetterContent.h"
#include "platform/richtext/RVEdit.h"
#include "platform/richtext/RVTable.h"
#include "platform/rtl/Streams.h"
#include "tools/support/HelpDocument.h"
#include "platform/ui/Forms.h"
#include "tests/platform/ui/support/UiInput.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QTextEdit>
#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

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

// A document of n tables of 2 x 2 cells next to each other loaded from our format into a newly
// shown editor and laid out (the letter editor opening a file): the layout is the larger part,
// so any layout beyond the two that the coming scroll bar asks for shows at once.
void BM_LoadAdjacentTablesIntoShownEditor(benchmark::State& state) {
  QByteArray bytes;
  {
    TRVDocument built;
    for (int i = 0; i < state.range(0); ++i) {
      TRVTableItemInfo* table = built.AddTable(2, 2, 0);
      for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
          table->Cells(r, c)->AddNL(
              "T" + std::to_string(i) + " Z" + std::to_string(r) + std::to_string(c), 0, 0);
    }
    bytes = built.SaveRVFToBytes();
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto form = std::make_unique<TForm>(nullptr);
    form->SetBounds(0, 0, 800, 600);
    auto* editor = new TRVEdit(form.get());
    editor->SetParent(form.get());
    editor->SetAlign(alClient);
    form->Show();
    TMemoryStream stream;
    stream.WriteBuffer(bytes.constData(), bytes.size());
    stream.SetPosition(0);
    state.ResumeTiming();
    if (!editor->LoadRVFFromStream(stream)) state.SkipWithError("the tables do not load");
    benchmark::DoNotOptimize(editor->DocumentHeight());
    state.PauseTiming();
    form->Hide();
    form.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadAdjacentTablesIntoShownEditor)
    ->Arg(250)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// One keystroke through the key pipeline and the repaint of what it changed; a function of its
// own so that a profiler can count a key's work alone (valgrind --toggle-collect).
[[gnu::noinline]] void TypeAndRepaint(TRVEdit* editor, int key) {
  ui_input::Key(editor, key);
  editor->Update();
}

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
    TypeAndRepaint(editor, type ? 'X' : VK_BACK);
    type = !type;
  }
  form.Hide();
}
BENCHMARK(BM_TypeInNestedCell)->DenseRange(2, 6, 2)->Unit(benchmark::kMillisecond);

// Typing in the first cell of a table of 10 columns and more and more rows (0 rows: a plain
// paragraph for comparison), and of a table of 30 columns and 40 rows: a keystroke should cost
// about the same however big the table around the caret is. The "growth" counter is the time per
// key over that of the size before (each four times the one before).
void BM_TypeInWideTable(benchmark::State& state) {
  static std::map<std::int64_t, double> perKeyOf; // by rows, for 10 columns
  const std::int64_t rows = state.range(0), cols = state.range(1);
  TForm form(nullptr);
  form.SetBounds(0, 0, 800, 600);
  auto* editor = new TRVEdit(&form);
  editor->SetParent(&form);
  editor->SetAlign(alClient);
  form.Show();
  editor->SetFocus();
  if (rows > 0) editor->InsertTable(static_cast<int>(rows), static_cast<int>(cols));
  editor->InsertText("Zelle");
  editor->Update();
  bool type = true;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    TypeAndRepaint(editor, type ? 'X' : VK_BACK);
    type = !type;
  }
  const double perKey =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
      std::max<double>(1, static_cast<double>(state.iterations()));
  state.counters["cells"] = static_cast<double>(rows * cols);
  form.Hide();
  if (cols != 10) return;
  perKeyOf[rows] = perKey;
  const auto smaller = perKeyOf.find(rows / 4);
  if (rows > 10 && smaller != perKeyOf.end()) state.counters["growth"] = perKey / smaller->second;
}
BENCHMARK(BM_TypeInWideTable)
    ->Args({0, 10})
    ->Args({10, 10})
    ->Args({40, 10})
    ->Args({160, 10})
    ->Args({640, 10})
    ->Args({40, 30})
    ->Unit(benchmark::kMillisecond);

// A keystroke on a 175-page letter (the benchmark letter's paragraphs, tables and pictures,
// 8,000 paragraphs) in an 800 x 600 window, side by side with a plain QTextEdit on the same
// content in the same run: the key, one item query at the caret (the toolbar asks for the
// caret's styles), the repaint of what changed. Each iteration times 100 keystrokes (a key, then
// Backspace) of each; the counters are the medians (target: the model under 2 ms).
constexpr int kLongLetterParagraphs = 8000;

double MedianMs(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times.empty() ? 0 : times[times.size() / 2];
}

void BM_KeystrokeOnLongLetter(benchmark::State& state) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 800, 600);
  auto* editor = new TRVEdit(&form);
  editor->SetParent(&form);
  editor->SetAlign(alClient);
  {
    // Built without a view (a shown document is laid out on every appended paragraph), moved in
    // through our format.
    TRVDocument built;
    letter_content::BuildThroughModel(built, kLongLetterParagraphs);
    editor->RVData().LoadRVFFromBytes(built.SaveRVFToBytes());
  }
  editor->ClearUndo();
  form.Show();
  editor->SetFocus();
  editor->Format();
  editor->TextCursor().setPosition(editor->TextDocument()->characterCount() / 2);
  editor->ScrollToCaret();
  QCoreApplication::processEvents();
  editor->Update();

  QTextEdit qt;
  qt.resize(800, 600);
  letter_content::BuildWithQt(*qt.document(), kLongLetterParagraphs);
  qt.document()->clearUndoRedoStacks();
  qt.show();
  QTextCursor middle(qt.document());
  middle.setPosition(qt.document()->characterCount() / 2);
  qt.setTextCursor(middle);
  qt.ensureCursorVisible();
  QCoreApplication::processEvents();

  using Clock = std::chrono::steady_clock;
  std::vector<double> model, plain;
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) {
      const int key = i % 2 == 0 ? int('X') : int(VK_BACK);
      auto t0 = Clock::now();
      ui_input::Key(editor, key);
      benchmark::DoNotOptimize(editor->GetCurrentItemNo());
      editor->Update();
      auto t1 = Clock::now();
      const Qt::Key qtKey = i % 2 == 0 ? Qt::Key_X : Qt::Key_Backspace;
      QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier,
                      i % 2 == 0 ? QStringLiteral("x") : QString());
      QCoreApplication::sendEvent(&qt, &press);
      QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier);
      QCoreApplication::sendEvent(&qt, &release);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
      auto t2 = Clock::now();
      model.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      plain.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
  }
  state.counters["modelMedianMs"] = MedianMs(model);
  state.counters["qtMedianMs"] = MedianMs(plain);
  state.counters["ratio"] = MedianMs(model) / MedianMs(plain);
  state.counters["pages"] = editor->DocumentHeight() / 1123.0;
  qt.hide();
  form.Hide();
}
BENCHMARK(BM_KeystrokeOnLongLetter)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
