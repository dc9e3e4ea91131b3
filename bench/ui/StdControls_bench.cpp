// A form of 200 standard controls created, laid out and shown (target: under 50 ms).
#include "platform/ui/Forms.h"
#include "platform/ui/ListBoxes.h"
#include "platform/ui/StdCtrls.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

TWinControl* AddControl(TForm& form, TWinControl* parent, int i) {
  TControl* control = nullptr;
  switch (i % 8) {
  case 0:
    control = new TEdit(&form);
    break;
  case 1:
    control = new TMemo(&form);
    break;
  case 2: {
    auto* combo = new TComboBox(&form);
    combo->Items()->SetTextStr("eins\r\nzwei\r\ndrei");
    control = combo;
    break;
  }
  case 3:
    control = new TRadioButton(&form);
    break;
  case 4:
    control = new TCheckBox(&form);
    break;
  case 5:
    control = new TButton(&form);
    break;
  case 6: {
    auto* list = new TListBox(&form);
    list->Items()->SetTextStr("a\r\nb\r\nc");
    control = list;
    break;
  }
  default:
    control = new TLabel(&form);
    break;
  }
  control->SetParent(parent);
  control->SetBounds(8 + (i % 10) * 96, 8 + (i / 10) * 30, 90, 24);
  control->SetCaption("Feld");
  return dynamic_cast<TWinControl*>(control);
}

// A form of `count` controls (a group box holding the others) created, shown and freed.
void ShowFormWithControls(int count) {
  TForm form(nullptr);
  const int height = std::max(640, 16 + (count / 10) * 30);
  form.SetBounds(0, 0, 1000, height);
  auto* group = new TGroupBox(&form);
  group->SetParent(&form);
  group->SetBounds(0, 0, 1000, height);
  for (int i = 0; i < count - 1; ++i)
    AddControl(form, group, i);
  form.Show();
  // The layer's message loop, as the product pumps it (it also frees the windows of the
  // forms destroyed before).
  Application()->ProcessMessages();
  benchmark::DoNotOptimize(form.Widget());
  form.Hide();
}

void BM_FormWith200Controls(benchmark::State& state) {
  for (auto _ : state)
    ShowFormWithControls(200);
}
BENCHMARK(BM_FormWith200Controls)->Unit(benchmark::kMillisecond);

// Other sizes, so that the cost per control shows and a fix holds beyond the one form.
void BM_FormWithControls(benchmark::State& state) {
  for (auto _ : state)
    ShowFormWithControls(static_cast<int>(state.range(0)));
}
BENCHMARK(BM_FormWithControls)->Arg(50)->Arg(400)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  Application(); // the GUI application the controls need
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
