// pricedemo FOLDER
//
// Prepares the data folder of the product's demonstration: a 10 x 10 grid-price workbook
// FOLDER/RASTERFILES/Raster.xls (BIFF8, made by the project's own workbook writer), the price
// request FOLDER/request.txt (the default price script behind an "{xlsfile://Raster.xls}"
// directive, the data folder as "ConnectPath", a saved width of 1000 and height of 500) and the
// modal-driver rules FOLDER/auto.rules that type a width and a height and accept, for a run
// without a person. The setup call's demonstration opens on the same request; its rules
// FOLDER/setup.rules choose the demo's workbook, run a test that answers the grid-price dialog,
// and accept. Exit code 0 when all is written, 2 otherwise.
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "plugin/Rasterpreise.h"
#include "common/TextRoutines.h"
#include "tools/support/GridWorkbook.h"
#include "tools/support/ToolUsage.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {
bool WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return bool(out);
}
} // namespace

int main(int argc, char** argv) {
  if (argc != 2 || AsksForHelp(argc, argv))
    return PrintUsage("usage: pricedemo FOLDER\n", AsksForHelp(argc, argv), 2);
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::absolute(argv[1], error);
  std::filesystem::create_directories(folder / "RASTERFILES", error);
  if (error) {
    std::fprintf(stderr, "pricedemo: cannot make %s: %s\n", argv[1], error.message().c_str());
    return 2;
  }
  const std::string script =
      AnsiToUtf8(LineBreaksToBr("{xlsfile://Raster.xls}\r\n" + DefaultExpression(), "<br>"));
  const std::string request = "Verinfo=V5\n"
                              "Screen=0\n"
                              "ConnectPath=" +
                              AnsiToUtf8(FromNativePath(folder.string())) +
                              "\n"
                              "PRICE=0\n"
                              "STOCK=2\n"
                              "benutzer=MB=1000<br>MH=500\n"
                              "EXPRESSION=" +
                              script + "\n";
  const std::string rules = "# Types a width and a height into the grid-price dialog, shows what\n"
                            "# it says and accepts the price found.\n"
                            "TFXLS: set DB=1200; set DH=700; capture; key Return\n"
                            "# The import's status window comes and goes by itself.\n"
                            "TSMIStatusForm:\n";
  const std::string setupRules =
      "# Chooses the demo's workbook (it lies in the workbook folder already, so nothing is\n"
      "# copied), runs a test whose grid-price dialog gets a width and a height, and accepts.\n"
      "TExpressionSetupXLS: click FRASTERFILE; expect Memo~{xlsfile://Raster.xls}; click RunBtn; "
      "expect HLRESULT~Ausgabe:; click FlatButton1\n"
      "TDDOpenDialog: set FileName=Raster.xls; click OK\n"
      "TFXLS: set DB=1200; set DH=700; key Return\n"
      "TSMIStatusForm:\n";
  if (!gridbook::WriteFile((folder / "RASTERFILES" / "Raster.xls").string(),
                           gridbook::Workbook(gridbook::PriceGrid(10, 10), 8)) ||
      !WriteText(folder / "request.txt", request) || !WriteText(folder / "auto.rules", rules) ||
      !WriteText(folder / "setup.rules", setupRules)) {
    std::fprintf(stderr, "pricedemo: cannot write into %s\n", folder.string().c_str());
    return 2;
  }
  return 0;
}
