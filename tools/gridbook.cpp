// gridbook [--biff N] ROWS COLS FILE
//
// Writes a grid-price workbook of ROWS x COLS cells (the first row and column included) in BIFF
// version N (2, 3, 4, 5 or 8; default 8): A1 holds 0, row 1 the width bounds 250, 500, ...,
// column A the height bounds 250, 500, ..., and each inner cell the price 10 + w * h / 20000.
// The demo's price list; exit code 0 when written, 2 on a usage or write error.
#include "tools/support/GridWorkbook.h"
#include "tools/support/ToolUsage.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {
int Usage(bool asked = false) {
  return PrintUsage("usage: gridbook [--biff 2|3|4|5|8] ROWS COLS FILE\n", asked, 2);
}

bool Count(const char* text, int& value) {
  char* end = nullptr;
  const long number = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || number < 1 || number > 65535) return false;
  value = int(number);
  return true;
}
} // namespace

int main(int argc, char** argv) {
  if (AsksForHelp(argc, argv)) return Usage(true);
  int version = 8, argument = 1;
  if (argc > 2 && std::string_view(argv[1]) == "--biff") {
    version = std::atoi(argv[2]);
    argument = 3;
  }
  if (argc - argument != 3) return Usage();
  int rows = 0, cols = 0;
  if (!Count(argv[argument], rows) || !Count(argv[argument + 1], cols) || cols > 256)
    return Usage();
  if (version != 2 && version != 3 && version != 4 && version != 5 && version != 8) return Usage();
  if (!gridbook::WriteFile(argv[argument + 2],
                           gridbook::Workbook(gridbook::PriceGrid(rows, cols), version))) {
    std::fprintf(stderr, "gridbook: cannot write %s\n", argv[argument + 2]);
    return 2;
  }
  return 0;
}
