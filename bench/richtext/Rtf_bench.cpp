// RTF on a 50-page letter (2,000 paragraphs of mixed styles with a link and a picture now and
// then, and a 3x3 table every 40 paragraphs): reading the file into the model and writing its
// text (what a conversion to text does), writing the model as RTF, and exporting it as HTML
// (both forms, pictures collected in memory).
#include "platform/richtext/RVHtmlExport.h"
#include "platform/richtext/RVRtf.h"
#include "platform/richtext/RVTable.h"

#include <benchmark/benchmark.h>

namespace {

void FillLetter(TRVDocument& doc, int paragraphs) {
  TRVStyle& sheet = *doc.Style();
  TFontInfo bold;
  bold.Style.Include(fsBold);
  const int b = sheet.FindOrAddTextStyle(bold);
  TFontInfo link;
  link.Jump = true;
  link.Color = 0xFF0000;
  const int l = sheet.FindOrAddTextStyle(link);
  TParaInfo indented;
  indented.LeftIndent = 24;
  const int p = sheet.FindOrAddParaStyle(indented);
  for (int i = 0; i < paragraphs; ++i) {
    doc.AddNL("Sehr geehrte Damen und Herren, der Rasterpreis für Breite und Höhe ergibt sich ", 0,
              i % 3 == 0 ? p : 0);
    doc.AddNL("aus der Tabelle", b, -1);
    doc.AddNL(" des Artikels " + std::to_string(i) + "; die Preise gelten ab sofort.", 0, -1);
    if (i % 10 == 0) doc.AddNL("Näheres", l, -1, "http://example.org/" + std::to_string(i));
    if (i % 25 == 0) doc.AddPictureEx("", {"TPngImage", QByteArray(256, 'x'), 32, 32}, -1);
    if (i % 40 == 39) {
      TRVTableItemInfo* t = doc.AddTable(3, 3);
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
          TRVTableCellData* cell = t->Cells(r, c);
          cell->Clear();
          cell->AddNL("Zelle " + std::to_string(r * 3 + c), 0, 0);
        }
    }
  }
}

void BM_ReadRtfWriteText(benchmark::State& state) {
  TRVDocument source;
  FillLetter(source, static_cast<int>(state.range(0)));
  const std::string rtf = SaveRTFToString(source);
  for (auto _ : state) {
    TRVDocument doc;
    if (!LoadRTFFromString(doc, rtf)) state.SkipWithError("not read");
    benchmark::DoNotOptimize(doc.DocumentTextW(80));
  }
  state.counters["bytes"] = static_cast<double>(rtf.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(rtf.size()));
}
BENCHMARK(BM_ReadRtfWriteText)->Arg(2000)->Unit(benchmark::kMillisecond);

// Writing the text alone, the second half of a conversion to text.
void BM_WriteText(benchmark::State& state) {
  TRVDocument source;
  FillLetter(source, static_cast<int>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(source.DocumentTextW(80));
}
BENCHMARK(BM_WriteText)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_WriteRtf(benchmark::State& state) {
  TRVDocument source;
  FillLetter(source, static_cast<int>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(SaveRTFToString(source));
}
BENCHMARK(BM_WriteRtf)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_WriteHtml(benchmark::State& state) {
  TRVDocument source;
  FillLetter(source, 2000);
  TRVHtmlSaveParams params;
  params.Css = state.range(0) != 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::vector<TRVHtmlPicture> pictures;
    const std::string page = SaveHTMLToString(source, params, &pictures);
    bytes = page.size();
    benchmark::DoNotOptimize(page.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WriteHtml)->ArgName("css")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
