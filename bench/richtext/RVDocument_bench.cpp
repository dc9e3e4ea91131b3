// The rich-text model on long documents: finding the item and offset of the caret once the item
// index is built (target under 10 us), on a plain 10,000-item document and on one with tables
// whose cells hold the caret; rebuilding the index after one typed character; loading a long
// document from our format.
#include "bench/richtext/LetterContent.h"
#include "platform/richtext/RVDocument.h"
#include "platform/richtext/RVPictures.h"
#include "platform/richtext/RVTable.h"

#include <QtCore/QBuffer>
#include <QtCore/QUrl>
#include <QtGui/QImage>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtGui/QTextTable>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <random>

namespace {

using namespace letter_content;

// Paragraphs of four items (plain, bold, plain text and a picture): 10,000 items in 2,500
// paragraphs, about 200 pages of letter text.
void FillPlain(TRVDocument& doc, int items) {
  TFontInfo bold;
  bold.Style.Include(fsBold);
  int b = doc.Style()->FindOrAddTextStyle(bold);
  for (int i = 0; i < items / 4; ++i) {
    doc.AddNL("Der Rasterpreis ergibt sich aus ", 0, 0);
    doc.AddNL("Breite und Höhe", b, -1);
    doc.AddNL(" des Artikels; Zeile " + std::to_string(i) + ".", 0, -1);
    doc.AddPictureEx("p", {"TPngImage", QByteArray(64, 'x'), 16, 16}, -1);
  }
}

// Text paragraphs and 3x3 tables in turn, each cell with two items.
void FillWithTables(TRVDocument& doc, int items) {
  TFontInfo bold;
  bold.Style.Include(fsBold);
  int b = doc.Style()->FindOrAddTextStyle(bold);
  int count = 0;
  while (count < items) {
    doc.AddNL("Absatz vor der Tabelle ", 0, 0);
    doc.AddNL("fett", b, -1);
    TRVTableItemInfo* t = doc.AddTable(3, 3);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        TRVTableCellData* cell = t->Cells(r, c);
        cell->Clear();
        cell->AddNL("Zelle ", 0, 0);
        cell->AddNL(std::to_string(r * 3 + c), b, -1);
      }
    count += 3 + 18;
  }
}

std::vector<int> RandomPositions(const TRVDocument& doc, int count) {
  std::mt19937 random(42);
  std::uniform_int_distribution<int> pick(0, doc.TextDocument()->characterCount() - 1);
  std::vector<int> positions;
  for (int i = 0; i < count; ++i)
    positions.push_back(pick(random));
  return positions;
}

void LookupAtCaret(benchmark::State& state, void (*fill)(TRVDocument&, int)) {
  TRVDocument doc;
  fill(doc, static_cast<int>(state.range(0)));
  std::vector<int> positions = RandomPositions(doc, 4096);
  benchmark::DoNotOptimize(doc.ItemCount()); // builds the index
  std::size_t i = 0;
  for (auto _ : state) {
    doc.Cursor().setPosition(positions[i++ & 4095]);
    TCustomRVData& data = doc.CaretData();
    int item, offset;
    data.PositionToItemOffset(doc.Cursor().position(), item, offset);
    benchmark::DoNotOptimize(item);
    benchmark::DoNotOptimize(doc.GetCurrentItemNo());
    benchmark::DoNotOptimize(doc.OffsetInCurItem());
  }
  state.counters["items"] = doc.ItemCount();
}

void BM_ItemLookupAtCaret(benchmark::State& state) {
  LookupAtCaret(state, FillPlain);
}
BENCHMARK(BM_ItemLookupAtCaret)->Arg(10000)->Arg(40000)->Unit(benchmark::kMicrosecond);

void BM_ItemLookupAtCaretWithTables(benchmark::State& state) {
  LookupAtCaret(state, FillWithTables);
}
BENCHMARK(BM_ItemLookupAtCaretWithTables)->Arg(10000)->Unit(benchmark::kMicrosecond);

// One typed character drops the index; the next query builds it again.
void BM_TypeAndRebuildIndex(benchmark::State& state) {
  TRVDocument doc;
  FillPlain(doc, static_cast<int>(state.range(0)));
  doc.Cursor().setPosition(doc.TextDocument()->characterCount() / 2);
  for (auto _ : state) {
    doc.InsertText("x");
    benchmark::DoNotOptimize(doc.GetCurrentItemNo());
  }
}
BENCHMARK(BM_TypeAndRebuildIndex)->Arg(10000)->Unit(benchmark::kMillisecond);

// The two halves of the above: the typed character alone, and the index built afresh.
void BM_TypeOnly(benchmark::State& state) {
  TRVDocument doc;
  FillPlain(doc, static_cast<int>(state.range(0)));
  doc.Cursor().setPosition(doc.TextDocument()->characterCount() / 2);
  for (auto _ : state)
    doc.InsertText("x");
}
BENCHMARK(BM_TypeOnly)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_BuildIndex(benchmark::State& state) {
  TRVDocument doc;
  FillPlain(doc, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    doc.ItemsChanged();
    benchmark::DoNotOptimize(doc.ItemCount());
  }
}
BENCHMARK(BM_BuildIndex)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_LoadLongDocument(benchmark::State& state) {
  TRVDocument source;
  FillWithTables(source, static_cast<int>(state.range(0)) / 2);
  FillPlain(source, static_cast<int>(state.range(0)) / 2);
  QByteArray bytes = source.SaveRVFToBytes();
  TRVDocument doc;
  for (auto _ : state) {
    if (!doc.LoadRVFFromBytes(bytes)) state.SkipWithError("load failed");
  }
  state.counters["items"] = source.ItemCount();
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_LoadLongDocument)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_SaveLongDocument(benchmark::State& state) {
  TRVDocument source;
  FillWithTables(source, static_cast<int>(state.range(0)) / 2);
  FillPlain(source, static_cast<int>(state.range(0)) / 2);
  for (auto _ : state)
    benchmark::DoNotOptimize(source.SaveRVFToBytes());
}
BENCHMARK(BM_SaveLongDocument)->Arg(10000)->Unit(benchmark::kMillisecond);

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Both roads in every iteration, so that the ratio compares like with like on a busy machine
// (target: the model within 2x of Qt).
void BM_BuildLetterRatio(benchmark::State& state) {
  double model = 0, qt = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    {
      QTextDocument doc;
      BuildWithQt(doc);
      benchmark::DoNotOptimize(doc.blockCount());
    }
    auto t1 = std::chrono::steady_clock::now();
    {
      TRVDocument doc;
      BuildThroughModel(doc);
      benchmark::DoNotOptimize(doc.ItemCount());
    }
    auto t2 = std::chrono::steady_clock::now();
    qt += Milliseconds(t1 - t0);
    model += Milliseconds(t2 - t1);
  }
  state.counters["qtMs"] = qt / state.iterations();
  state.counters["modelMs"] = model / state.iterations();
  state.counters["ratio"] = model / qt;
}
BENCHMARK(BM_BuildLetterRatio)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The heap a built letter holds, each road in a fresh process of its own (this program started
// again with --heap-road), measured as the growth of the allocator's bytes in use once the
// one-time set-up of both roads is done. Target: the model within 2x of Qt plus the bytes of
// its pictures.
constexpr const char* kHeapRoad = "--heap-road=";

std::size_t HeapInUse() {
  return mallinfo2().uordblks;
}

int RunHeapRoad(const std::string& road) {
  {
    // The first document of each kind sets up what every later one shares (fonts, formats,
    // image readers, the sheet's defaults).
    QTextDocument warmQt;
    BuildWithQt(warmQt, 21);
    TRVDocument warmModel;
    BuildThroughModel(warmModel, 21);
  }
  const std::size_t before = HeapInUse();
  long long pictureBytes = 0;
  std::size_t held = 0;
  if (road == "qt") {
    QTextDocument doc;
    BuildWithQt(doc);
    held = HeapInUse() - before;
  } else {
    const long long picturesBefore = rv_pictures::LiveBytes();
    TRVDocument doc;
    BuildThroughModel(doc);
    held = HeapInUse() - before;
    pictureBytes = rv_pictures::LiveBytes() - picturesBefore;
  }
  std::printf("%zu %lld\n", held, pictureBytes);
  return 0;
}

bool HeapOfRoad(const char* self, const char* road, double& heap, double& pictures) {
  const std::string command = std::string("'") + self + "' " + kHeapRoad + road;
  FILE* child = popen(command.c_str(), "r");
  if (child == nullptr) return false;
  unsigned long long h = 0;
  long long p = 0;
  const bool read = std::fscanf(child, "%llu %lld", &h, &p) == 2;
  const bool ok = pclose(child) == 0 && read;
  heap = static_cast<double>(h);
  pictures = static_cast<double>(p);
  return ok;
}

const char* g_self = nullptr;

void BM_LetterHeapRatio(benchmark::State& state) {
  double qt = 0, model = 0, pictures = 0, unused = 0;
  for (auto _ : state) {
    if (!HeapOfRoad(g_self, "qt", qt, unused) || !HeapOfRoad(g_self, "model", model, pictures))
      state.SkipWithError("a heap road failed");
  }
  state.counters["qtKB"] = qt / 1024;
  state.counters["modelKB"] = model / 1024;
  state.counters["pictureKB"] = pictures / 1024;
  state.counters["ratio"] = (model - pictures) / qt;
}
BENCHMARK(BM_LetterHeapRatio)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SaveLetterThroughModel(benchmark::State& state) {
  TRVDocument doc;
  BuildThroughModel(doc);
  for (auto _ : state)
    benchmark::DoNotOptimize(doc.SaveRVFToBytes());
}
BENCHMARK(BM_SaveLetterThroughModel)->Unit(benchmark::kMillisecond);

void BM_SaveLetterWithQt(benchmark::State& state) {
  QTextDocument doc;
  BuildWithQt(doc);
  for (auto _ : state)
    benchmark::DoNotOptimize(doc.toHtml());
}
BENCHMARK(BM_SaveLetterWithQt)->Unit(benchmark::kMillisecond);

// A document with 100,000 text styles inserted into another: every style is found or added in
// the sheet (target: under 1 s).
void BM_InsertDocumentWith100000Styles(benchmark::State& state) {
  QByteArray bytes;
  {
    TRVStyle sheet(nullptr);
    TRVDocument source(&sheet);
    for (int i = 1; i < 100000; ++i) {
      TFontInfo f;
      f.Color = i;
      sheet.AddTextStyle(f);
    }
    source.AddNL("bunt", 99999, 0);
    bytes = source.SaveRVFToBytes();
  }
  for (auto _ : state) {
    state.PauseTiming();
    TRVStyle sheet(nullptr);
    TRVDocument doc(&sheet);
    state.ResumeTiming();
    if (!doc.InsertRVFFromBytes(bytes)) state.SkipWithError("the insertion failed");
    benchmark::DoNotOptimize(sheet.TextStyleCount());
  }
}
BENCHMARK(BM_InsertDocumentWith100000Styles)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
  g_self = argv[0];
  if (argc == 2 && std::strncmp(argv[1], kHeapRoad, std::strlen(kHeapRoad)) == 0)
    return RunHeapRoad(argv[1] + std::strlen(kHeapRoad));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
