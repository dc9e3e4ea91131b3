// The default price script as a price request runs it: a fresh script object whose parent is
// GlobalScriptUnit gets the order-line variables, the selector constants and the runner's and the
// grid-price functions (with XLS and OutPut as host functions that do nothing), compiles the
// script and runs it. The first call also builds GlobalScriptUnit and reads the grammar; the
// steady call is what every later price request costs. Targets: first call under 30 ms, steady
// call under 1 ms.
#include "platform/rtl/StringLists.h"
#include "platform/rtl/Variant.h"
#include "script/fs_iclassesrtti.h"
#include "script/fs_iinterpreter.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace {

AnsiString DefaultPriceScript() {
  std::ifstream file(RP_SOURCE_DIR "/tests/script/fixtures/DefaultPriceScript.pas",
                     std::ios::binary);
  AnsiString text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (text.empty()) throw std::runtime_error("default price script not found");
  return text;
}

// What one price request declares (the order-line tables and the runner's functions).
const char* const InputVariables[] = {
    "Stock",      "Price",      "Longtext",        "Partunit", "PartText1",    "PartText2",
    "PartNumber", "PartSerial", "PartOrderNumber", "PartUser", "AdressNummer", "AdressName",
    "Stepprices", "PriceInfo",  "OrgPrice",        "BookDate", "OrderDate"};
const struct {
  const char* Name;
  std::int32_t Value;
} SelectorConstants[] = {{"a_stock", 0},      {"a_price", 1},      {"a_longtext", 3},
                         {"a_partunit", 4},   {"a_parttext1", 5},  {"a_parttext2", 6},
                         {"a_partnumber", 7}, {"a_partserial", 8}, {"a_partordernumber", 9},
                         {"a_partuser", 10},  {"c_stock", 0},      {"c_price", 1},
                         {"c_partunit", 2},   {"c_parttext1", 3},  {"c_parttext2", 4},
                         {"c_partnumber", 5}, {"c_partserial", 6}, {"c_partordernumber", 7}};

struct Request {
  int outputs = 0;
};

Variant Text(const char* text) {
  return Variant(AnsiString(text));
}

// One price request: prepare, compile, run. Returns the number of OutPut calls.
int RunPriceRequest(const AnsiString& source) {
  Request request;
  TfsScript script(nullptr);
  script.ParentScript = GlobalScriptUnit();
  for (const char* name : InputVariables)
    script.DeclareScriptVariable(
        name, "String", Text(std::string_view(name) == "PartUser" ? "MB=1000\r\nMH=500" : ""));
  for (const auto& constant : SelectorConstants)
    script.DeclareScriptConst(constant.Name, "Integer", Variant(constant.Value));
  script.DeclareScriptMethod("procedure OutPut(s: String ; OutType : Integer)",
                             [&request](TObject*, TClass, const AnsiString&, Variant&) {
                               ++request.outputs;
                               return Variant(0);
                             });
  script.DeclareScriptMethod("function GetCellProtect( OutType : Integer) : string",
                             [](TObject*, TClass, const AnsiString&, Variant&) {
                               return Text("READONLYCOL-Einzelbetrag=1 ");
                             });
  script.DeclareScriptMethod(
      "Procedure  Move2MultiMon(AForm: TForm)",
      [](TObject*, TClass, const AnsiString&, Variant&) { return Variant(0); });
  script.DeclareScriptMethod(
      "function XLS(b,h: String; const ShowSheet: boolean = false) : Boolean ",
      [](TObject*, TClass, const AnsiString&, Variant&) { return Variant(true); });
  script.DeclareScriptMethod(
      "function XLSResultWidth : string",
      [](TObject*, TClass, const AnsiString&, Variant&) { return Text("1000"); });
  script.DeclareScriptMethod(
      "function XLSResultHeigth : string",
      [](TObject*, TClass, const AnsiString&, Variant&) { return Text("500"); });
  script.DeclareScriptMethod(
      "function XLSResultStock : string",
      [](TObject*, TClass, const AnsiString&, Variant&) { return Text("1"); });
  script.DeclareScriptMethod(
      "function XLSResultPrice : string",
      [](TObject*, TClass, const AnsiString&, Variant&) { return Text("123,45"); });
  TStringList lines;
  lines.SetText(source);
  script.SetLines(&lines);
  if (!script.CompileSource())
    throw std::runtime_error("the default price script does not compile: " +
                             script.CompileErrorText + " at " + script.CompileErrorPos);
  script.RunProgram();
  return request.outputs;
}

// The process's first request (registered first, run once): GlobalScriptUnit and the grammar
// are built on the way.
void BM_PriceScriptFirstCall(benchmark::State& state) {
  const AnsiString source = DefaultPriceScript();
  TfsClassesRTTI classesRtti(nullptr); // the price runner's way to ask for the class bindings
  for (auto _ : state) {
    try {
      if (RunPriceRequest(source) != 5) state.SkipWithError("the script did not write 5 outputs");
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
    }
  }
}
BENCHMARK(BM_PriceScriptFirstCall)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PriceScriptSteadyCall(benchmark::State& state) {
  const AnsiString source = DefaultPriceScript();
  TfsClassesRTTI classesRtti(nullptr);
  try {
    RunPriceRequest(source);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(RunPriceRequest(source));
}
BENCHMARK(BM_PriceScriptSteadyCall)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
