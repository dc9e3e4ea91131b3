// A keystroke in a registered letter editor on a 50-page letter (2,000 paragraphs of two to three
// lines in an 800-pixel window): the key goes through the layer's key pipeline to the
// controller's key handling (auto-correction before delimiters, link detection and link ending
// on a blank) and the editor, and the window repaints what changed with the caret (target: under
// 5 ms). Each iteration is one keystroke: the key, then the Backspace that takes it away again;
// a letter, and a blank after a word (the key handling's full path).
#include "lettereditor/controller/uRVController.h"
#include "platform/richtext/RVEdit.h"
#include "platform/rtl/Files.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "tests/platform/ui/support/UiInput.h"

#include <QtCore/QCoreApplication>

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

constexpr int Paragraphs = 2000;

struct LetterForm {
  LetterForm() {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "controller-bench";
    std::filesystem::create_directories(folder);
    SetHostFolder(FromNativePath(folder.string()) + "\\");
    SetLibraryMode(true);
    form.SetBounds(0, 0, 800, 677);
    ProviderApplication = &form;
    panel = new TPanel(&form);
    panel->SetParent(&form);
    panel->SetAlign(alTop);
    panel->SetHeight(77);
    editor = new TRVEdit(&form);
    editor->SetParent(&form);
    editor->SetAlign(alClient);
    form.SetActiveControl(editor);
    ApplyEditorOptions(editor);
    TRulerPair rulers;
    RegisterEditors({editor}, {nullptr}, {DefaultToolbarOptions}, {}, rulers, panel, &form,
                    TTextBlockEvent(), nullptr);
    for (int i = 0; i < Paragraphs; ++i)
      editor->AddNL("Sehr geehrte Damen und Herren, wir danken Ihnen für Ihre Anfrage und bieten "
                    "Ihnen die Rollos nach Maß zu den Preisen der beiliegenden Liste an. Zeile " +
                        std::to_string(i) + ".",
                    0, 0);
    editor->Format();
    form.Show();
    editor->SetFocus();
    ui_input::Key(editor, VK_HOME, ui_input::Ctrl);
    for (int i = 0; i < 20; ++i)
      ui_input::Key(editor, VK_DOWN);
    editor->Update();
  }
  ~LetterForm() {
    form.Hide();
    ProviderApplication = nullptr;
  }
  TForm form{nullptr};
  TPanel* panel = nullptr;
  TRVEdit* editor = nullptr;
};

void BM_KeystrokeThroughTheController(benchmark::State& state) {
  LetterForm f;
  const int key = static_cast<int>(state.range(0));
  bool type = true;
  for (auto _ : state) {
    ui_input::Key(f.editor, type ? key : VK_BACK);
    f.editor->Update();
    type = !type;
  }
  state.counters["pages"] = f.editor->DocumentHeight() / 1123.0;
}
BENCHMARK(BM_KeystrokeThroughTheController)->Arg('X')->Arg(VK_SPACE)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
