// The rich-text model on long documents: finding the item and offset of the caret once the item
// index is built (target under 10 us), on a plain 10,000-item document and on one with tables
// whose cells hold the caret; rebuilding the index after one typed character; loading a long
// document from our format.
#include "platform/richtext/RVDocument.h"
#include "platform/richtext/RVTable.h"

#include <QtCore/QBuffer>
#include <QtCore/QUrl>
#include <QtGui/QImage>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtGui/QTextTable>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <random>

namespace {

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

// The same letter content built two ways, side by side: through the model's public calls (as the
// importers build documents) and straight into a plain QTextDocument. 45 pages: 600 paragraphs
// of two styles, 30 tables of 4 x 3 cells with two items each, 30 pictures.
QByteArray BenchPicture() {
  static const QByteArray bytes = [] {
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
  }();
  return bytes;
}

constexpr const char* kSentence = "Der Rasterpreis ergibt sich aus Breite und Hoehe des Artikels; ";

void BuildThroughModel(TRVDocument& doc) {
  TFontInfo bold;
  bold.Style.Include(fsBold);
  const int b = doc.Style()->FindOrAddTextStyle(bold);
  const TRVPictureData picture{"TPngImage", BenchPicture(), 0, 0};
  for (int i = 0; i < 600; ++i) {
    doc.AddNL(kSentence, 0, 0);
    doc.AddNL("fett gesetzt", b, -1);
    doc.AddNL(" und weiter im Text der Zeile.", 0, -1);
    if (i % 20 == 0) {
      TRVTableItemInfo* t = doc.AddTable(4, 3);
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) {
          TRVTableCellData* cell = t->Cells(r, c);
          cell->AddNL("Zelle ", 0, 0);
          cell->AddNL(std::to_string(r * 3 + c), b, -1);
        }
      doc.AddPictureEx("bild", picture, 0);
    }
  }
}

void BuildWithQt(QTextDocument& doc) {
  QTextCursor c(&doc);
  QTextCharFormat plain, bold;
  bold.setFontWeight(QFont::Bold);
  QTextImageFormat image;
  doc.addResource(QTextDocument::ImageResource, QUrl("bild"), QImage::fromData(BenchPicture()));
  image.setName("bild");
  for (int i = 0; i < 600; ++i) {
    if (i > 0) c.insertBlock();
    c.insertText(kSentence, plain);
    c.insertText("fett gesetzt", bold);
    c.insertText(" und weiter im Text der Zeile.", plain);
    if (i % 20 == 0) {
      QTextTable* t = c.insertTable(4, 3);
      for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 3; ++col) {
          QTextCursor cell = t->cellAt(r, col).firstCursorPosition();
          cell.insertText("Zelle ", plain);
          cell.insertText(QString::number(r * 3 + col), bold);
        }
      c.movePosition(QTextCursor::End);
      c.insertBlock();
      c.insertImage(image);
    }
  }
}

std::size_t HeapInUse() {
  return mallinfo2().uordblks;
}

void BM_BuildLetterThroughModel(benchmark::State& state) {
  std::size_t heap = 0;
  for (auto _ : state) {
    const std::size_t before = HeapInUse();
    TRVDocument doc;
    BuildThroughModel(doc);
    benchmark::DoNotOptimize(doc.ItemCount());
    heap = HeapInUse() - before;
  }
  state.counters["heapKB"] = static_cast<double>(heap) / 1024;
}
BENCHMARK(BM_BuildLetterThroughModel)->Unit(benchmark::kMillisecond);

void BM_BuildLetterWithQt(benchmark::State& state) {
  std::size_t heap = 0;
  for (auto _ : state) {
    const std::size_t before = HeapInUse();
    QTextDocument doc;
    BuildWithQt(doc);
    benchmark::DoNotOptimize(doc.blockCount());
    heap = HeapInUse() - before;
  }
  state.counters["heapKB"] = static_cast<double>(heap) / 1024;
}
BENCHMARK(BM_BuildLetterWithQt)->Unit(benchmark::kMillisecond);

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

BENCHMARK_MAIN();
