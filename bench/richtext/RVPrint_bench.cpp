// Printing a long letter: laying a 50-page letter out on A4 pages (20 mm margins) and writing all
// pages with header and footer into a PDF file, as letteredit --print does.
#include "platform/richtext/RVPrint.h"
#include "platform/rvpack/RVHeaderFooter.h"
#include "platform/ui/Printers.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>

namespace {

// A letter of paragraphs of three to four lines each, with a bold heading now and then.
void FillLetter(TRVView& view, int paragraphs) {
  TFontInfo heading;
  heading.Size = 12;
  heading.Style.Include(fsBold);
  const int bold = view.Style()->AddTextStyle(heading);
  for (int i = 0; i < paragraphs; ++i) {
    if (i % 10 == 0) view.AddNL("Abschnitt " + std::to_string(i / 10 + 1), bold, 0);
    view.AddNL("Sehr geehrte Damen und Herren, wir bieten Ihnen die Rollos in den gewuenschten "
               "Massen an. Lieferung und Montage sind im Preis enthalten; die Preise verstehen "
               "sich zuzueglich der gesetzlichen Mehrwertsteuer. Position " +
                   std::to_string(i + 1) + " des Angebots gilt vier Wochen.",
               0, 0);
  }
}

struct Letter {
  Letter() {
    Printer().SetPaperName("A4");
    view.SetStyle(&style);
    // About 50 pages.
    FillLetter(view, 1030);
    print.AssignSource(&view);
    print.SetMargins(20, 20, 20, 20);
    HeaderInfo()->Text = "- &p -";
    FooterInfo()->Text = "Seite &p von &P";
    print.OnPagePrepaint =
        TRVPagePrepaintEvent(&print, [this](TObject*, int pageNo, TCanvas* canvas, bool,
                                            const TRect&, const TRect& area) {
          DrawHeaderFooter(canvas, pageNo, print.PagesCount(), area);
        });
  }
  TRVStyle style{nullptr};
  TRVView view{nullptr};
  TRVPrint print{nullptr};
};

void BM_FormatPages(benchmark::State& state) {
  Letter letter;
  int pages = 0;
  for (auto _ : state)
    pages = letter.print.FormatPages();
  state.counters["pages"] = pages;
}
BENCHMARK(BM_FormatPages)->Unit(benchmark::kMillisecond);

void BM_FormatAndWritePdf(benchmark::State& state) {
  Letter letter;
  char path[] = "/tmp/rvprint-bench-XXXXXX.pdf";
  const int fd = mkstemps(path, 4);
  close(fd);
  letter.print.OutputFileName = path;
  int pages = 0;
  for (auto _ : state) {
    pages = letter.print.FormatPages();
    if (!letter.print.Print("Brief", 1, false)) state.SkipWithError("the PDF was not written");
  }
  state.counters["pages"] = pages;
  std::remove(path);
}
BENCHMARK(BM_FormatAndWritePdf)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
