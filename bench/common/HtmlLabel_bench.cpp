// The HTML label's engine on a message text of about 2 KB, as the HTML message box shows it: a
// bold heading, escaped outside text, a few links, a list and paragraphs. The layout alone
// (measure only) and layout plus painting into a 480 pixel wide picture are timed, each on the
// message and on a text of plain words without tags.
#include "common/SB_htmlabel.h"

#include "platform/ui/Graphics.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

AnsiString MessageText() {
  AnsiString text = "<B>M\xF6glicher Fehler:</B><BR>";
  const char* sentences[] = {
      "Die Preisliste konnte nicht gelesen werden, weil die Datei fehlt oder gesperrt ist. ",
      "Pr\xFC"
      "fen Sie den Pfad und ob ein anderes Programm die Datei ge\xF6"
      "ffnet hat. ",
      "Weitere Hinweise finden Sie in der <A HREF=\"http://example.invalid/hilfe\">Hilfe</A>. ",
  };
  int i = 0;
  while (text.size() < 1400)
    text += sentences[i++ % 3];
  text += HTMLEscape("<C:\\Preise & Co\\Raster 2024.xls>");
  text += "<UL><LI>Breite: <I>1000</I><BR><LI>H\xF6he: <I>500</I><BR><LI>Preis: <B>12,50 "
          "&euro;</B></UL>";
  text += "<P ALIGN=\"CENTER\"><FONT COLOR=\"clred\" SIZE=\"3\">Bitte wenden Sie sich an den "
          "Administrator.</FONT></P>";
  while (text.size() < 2048)
    text += "Zeile mit <U>Hervorhebung</U> und <S>Streichung</S>. ";
  return text;
}

AnsiString PlainWords() {
  AnsiString text;
  while (text.size() < 2048)
    text += "Preisliste Raster Breite Hoehe Aufschlag ";
  return text;
}

void Render(benchmark::State& state, const AnsiString& text, bool measureOnly) {
  TBitmap picture;
  picture.SetSize(480, 1200);
  TCanvas* canvas = picture.Canvas();
  canvas->Font()->SetName("MS Sans Serif");
  canvas->Font()->SetSize(8);
  canvas->Brush()->SetColor(clBtnFace);
  const THTMLRenderSettings settings;
  THTMLRenderResult result;
  for (auto _ : state) {
    RenderHTML(canvas, text, Rect(0, 0, 480, 65535), -1, -1, measureOnly, settings, result);
    benchmark::DoNotOptimize(result.YSize);
  }
  state.counters["bytes"] = static_cast<double>(text.size());
  state.counters["height"] = result.YSize;
}

void BM_MessageLayout(benchmark::State& state) {
  Render(state, MessageText(), true);
}
void BM_MessageLayoutAndPaint(benchmark::State& state) {
  Render(state, MessageText(), false);
}
void BM_PlainWordsLayoutAndPaint(benchmark::State& state) {
  Render(state, PlainWords(), false);
}

BENCHMARK(BM_MessageLayout)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MessageLayoutAndPaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainWordsLayoutAndPaint)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
