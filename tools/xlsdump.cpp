// xlsdump FILE: loads FILE with the workbook reader as the grid-price dialog does (first
// worksheet) and prints one line per cell that holds a value, in row order then column order:
// ROW<TAB>COL<TAB>VALUE, both counted from 1. Numbers and dates print as their numeric value in
// the shortest round-trip form with "." (dates as their serial day number), texts as UTF-8 with
// \t \n \r and \\ escaped, Booleans as TRUE/FALSE, error values as the spreadsheet's error text.
// Exit code 0 after a load; 1 with a message on standard error when the load fails.
#include "import/SMXLS.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/VariantKinds.h"
#include "tools/support/ToolUsage.h"

#include <charconv>
#include <cstdio>
#include <string>

namespace {

void AppendEscaped(std::string& out, const std::string& utf8) {
  for (char c : utf8) {
    switch (c) {
    case '\t':
      out += "\\t";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\\':
      out += "\\\\";
      break;
    default:
      out += c;
    }
  }
}

void AppendNumber(std::string& out, double value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

void AppendValue(std::string& out, const Variant& value) {
  if (IsIntegerKind(value.Type())) {
    out += std::to_string(value.AsInt64());
    return;
  }
  switch (value.Type()) {
  case varDouble:
  case varDate:
    AppendNumber(out, value.RawDouble());
    break;
  case varBoolean:
    out += value.RawBoolean() ? "TRUE" : "FALSE";
    break;
  case varOleStr:
    AppendEscaped(out, WideToUtf8(value.RawWideString()));
    break;
  case varString:
    AppendEscaped(out, AnsiToUtf8(value.RawString()));
    break;
  default:
    AppendEscaped(out, AnsiToUtf8(VarToStr(value)));
    break;
  }
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2 || AsksForHelp(argc, argv))
    return PrintUsage("usage: xlsdump FILE\n", AsksForHelp(argc, argv), 2);
  try {
    TMSExcel reader(nullptr);
    reader.WantedSheet = 0;
    reader.LoadFromFile(FromNativePath(argv[1]));
    const TSpreadSheetCells* cells = reader.Sheets()->GetSheet(0)->Cells();
    std::string out;
    for (int r = 0; r < cells->Count(); ++r) {
      const TSpreadSheetCols* cols = cells->Row(r)->Cols();
      for (int c = 0; c < cols->Count(); ++c) {
        const TSMICell* cell = cols->Cell(c);
        if (!cell) continue;
        out += std::to_string(r + 1);
        out += '\t';
        out += std::to_string(c + 1);
        out += '\t';
        AppendValue(out, cell->Value);
        out += '\n';
        if (out.size() > (1 << 16)) {
          std::fwrite(out.data(), 1, out.size(), stdout);
          out.clear();
        }
      }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  } catch (const Exception& error) {
    std::fprintf(stderr, "xlsdump: %s\n", AnsiToUtf8(error.Message()).c_str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "xlsdump: %s\n", error.what());
  }
  return 1;
}
