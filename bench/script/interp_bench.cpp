// Speed of the script interpreter on small programs, each next to the same program in Lua 5.4
// (run by the lua5.4 program, timed inside Lua with os.clock, reported as manual time). The
// target is at most twice Lua's time. The programs are built straight through the interpreter's
// objects, as the compiler's back end builds them, so the figures are the run time alone; the
// price-script benchmark also compiles from source when the compiler can build programs.
#include "platform/rtl/Convert.h"
#include "platform/rtl/StringLists.h"
#include "script/fs_iclassesrtti.h"
#include "script/fs_isysrtti.h"
#include "tests/script/InterpreterSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

using namespace interp_test;

namespace {

// ---- the programs ------------------------------------------------------------------------------

struct Program {
  TfsScript global{nullptr};
  TfsScript script{nullptr};
  Program() {
    DeclareBaseTypes(global);
    script.ParentScript = &global;
  }
  TfsStatement& Main() { return *script.MainStatement(); }
  Variant Value(const char* name) { return script.FindScriptItem(name)->ReadValue(); }
};

// function fib(n: Integer): Integer;
// begin if n < 2 then Result := n else Result := fib(n - 1) + fib(n - 2) end;
// r := fib(N);
void BuildFib(Program& p, int n) {
  AddVariable(p.script, "r", "Integer");
  TfsProcVariable* fib = AddProc(p.script, "fib", "Integer", {"n:Integer"});
  TfsScript& frame = *fib->LocalScript();
  auto* test = Add(Body(fib), new TfsIfStmt(&frame, "", "2:1"));
  test->Test.reset(Expr(frame, "n < 2"));
  Assign(*test, "Result", "n");
  Assign(*test->ElseBranch, "Result", "$0 + $1", 2,
         {Dsg(frame, "fib", {Expr(frame, "n - 1")}), Dsg(frame, "fib", {Expr(frame, "n - 2")})});
  Assign(p.Main(), "r", "$0", 3, {Dsg(p.script, "fib", {Expr(p.script, std::to_string(n))})});
}

// s := 0; for i := 1 to N do if i mod 3 = 0 then s := s + i div 100000 else s := s + (i and 7) - 3;
// (the sum stays within 32 bits, where the script's integers live)
void BuildIntegerLoop(Program& p, int n) {
  AddVariable(p.script, "i", "Integer");
  AddVariable(p.script, "s", "Integer", Variant(0));
  Assign(p.Main(), "s", "0");
  auto* loop = Add(p.Main(), new TfsForStmt(&p.script, "", "1:1"));
  loop->Counter = p.script.FindScriptItem("i");
  loop->StartExpr.reset(Expr(p.script, "1"));
  loop->LimitExpr.reset(Expr(p.script, std::to_string(n)));
  auto* test = Add(*loop, new TfsIfStmt(&p.script, "", "2:1"));
  test->Test.reset(Expr(p.script, "i mod 3 = 0"));
  Assign(*test, "s", "s + i div 100000");
  Assign(*test->ElseBranch, "s", "s + ( i and 7 ) - 3");
}

// x := 0.0; y := 1.0; for i := 1 to N do begin x := x + i * 0.5; y := y * 1.0000001 end;
void BuildFloatLoop(Program& p, int n) {
  AddVariable(p.script, "i", "Integer");
  AddVariable(p.script, "x", "Double", Variant(0.0));
  AddVariable(p.script, "y", "Double", Variant(1.0));
  Assign(p.Main(), "x", "0.0");
  Assign(p.Main(), "y", "1.0");
  auto* loop = Add(p.Main(), new TfsForStmt(&p.script, "", "1:1"));
  loop->Counter = p.script.FindScriptItem("i");
  loop->StartExpr.reset(Expr(p.script, "1"));
  loop->LimitExpr.reset(Expr(p.script, std::to_string(n)));
  Assign(*loop, "x", "x + i * 0.5");
  Assign(*loop, "y", "y * 1.0000001");
}

void DeclareStringFunctions(TfsScript& script) {
  script.DeclareScriptMethod(
      "function Length(s: String): Integer",
      [](TObject*, TClass, const AnsiString&, Variant& args) {
        return Variant(static_cast<std::int32_t>(args.ArrayData().Items[0].AsString().size()));
      });
  script.DeclareScriptMethod("function IntToStr(i: Integer): String",
                             [](TObject*, TClass, const AnsiString&, Variant& args) {
                               return Variant(IntToStr(args.ArrayData().Items[0].AsInteger()));
                             });
}

// s := ''; for i := 1 to N do s := s + IntToStr(i mod 10) + 'a';
// c := 0; for i := 1 to Length(s) do if s[i] = 'a' then c := c + 1;
void BuildStrings(Program& p, int n) {
  DeclareStringFunctions(p.global);
  AddVariable(p.script, "i", "Integer");
  AddVariable(p.script, "c", "Integer", Variant(0));
  AddVariable(p.script, "s", "String");
  Assign(p.Main(), "s", "''");
  Assign(p.Main(), "c", "0");
  auto* build = Add(p.Main(), new TfsForStmt(&p.script, "", "1:1"));
  build->Counter = p.script.FindScriptItem("i");
  build->StartExpr.reset(Expr(p.script, "1"));
  build->LimitExpr.reset(Expr(p.script, std::to_string(n)));
  Assign(*build, "s", "s + $0 + 'a'", 2, {Dsg(p.script, "IntToStr", {Expr(p.script, "i mod 10")})});
  auto* count = Add(p.Main(), new TfsForStmt(&p.script, "", "3:1"));
  count->Counter = p.script.FindScriptItem("i");
  count->StartExpr.reset(Expr(p.script, "1"));
  count->LimitExpr.reset(Expr(p.script, "$0", {Dsg(p.script, "Length", {Expr(p.script, "s")})}));
  auto* test = Add(*count, new TfsIfStmt(&p.script, "", "4:1"));
  test->Test.reset(
      Expr(p.script, "$0 = 'a'", {Dsg(p.script, {{"s", {}}, {"[", {Expr(p.script, "i")}}})}));
  Assign(*test, "c", "c + 1");
}

// The string-list members as the classes binding declares them, on the platform's TStringList.
void DeclareStringList(TfsScript& global) {
  auto handler = [](TObject* obj, TClass, const AnsiString& name,
                    TfsMethodHelper* caller) -> Variant {
    if (name == "CREATE") return Variant(ObjectToHandle(caller->ConstructedClass->Create()));
    auto* target = static_cast<TStrings*>(obj);
    if (name == "ADD") return Variant(target->Add(caller->GetParam(0).AsString()));
    if (name == "STRINGS.GET") return Variant(target->Strings(caller->GetParam(0).AsInteger()));
    if (name == "STRINGS.SET") {
      target->SetStrings(caller->GetParam(0).AsInteger(), caller->GetParam(1).AsString());
      return Variant(0);
    }
    if (name == "SORT") {
      static_cast<TStringList*>(obj)->Sort();
      return Variant(0);
    }
    if (name == "FREE") {
      delete obj;
      return Variant(0);
    }
    return Variant(0);
  };
  TfsClassVariable* object = global.DeclareScriptClass(TObject::StaticClass(), "");
  object->DeclareClassConstructor("constructor Create", handler);
  object->DeclareClassMethod("procedure Free", handler);
  global.DeclareScriptClass(TPersistent::StaticClass(), "TObject");
  TfsClassVariable* strings = global.DeclareScriptClass(TStrings::StaticClass(), "TPersistent");
  strings->DeclareClassMethod("function Add(const S: string): Integer", handler);
  strings->DeclareDefaultProperty("Strings", "Integer", "String", handler, false);
  strings->DeclareClassProperty("Count", "Integer", [](TObject* obj, TClass, const AnsiString&) {
    return Variant(static_cast<TStrings*>(obj)->Count());
  });
  // Declared after its ancestor is complete, so that it inherits the default property.
  TfsClassVariable* list = global.DeclareScriptClass(TStringList::StaticClass(), "TStrings");
  list->DeclareClassMethod("procedure Sort", handler);
}

// L := TStringList.Create; for i := 1 to N do L.Add(IntToStr((i * 7919) mod N));
// for i := 0 to L.Count - 1 do if L[i] = '5' then c := c + 1; L.Sort; L.Free;
void BuildStringList(Program& p, int n) {
  DeclareStringFunctions(p.global);
  DeclareStringList(p.global);
  AddVariable(p.script, "i", "Integer");
  AddVariable(p.script, "c", "Integer", Variant(0));
  AddVariable(p.script, "L", "TStringList");
  Assign(p.Main(), "c", "0");
  Assign(p.Main(), "L", "$0", 1, {Dsg(p.script, {{"TStringList", {}}, {"Create", {}}})});
  auto* fill = Add(p.Main(), new TfsForStmt(&p.script, "", "2:1"));
  fill->Counter = p.script.FindScriptItem("i");
  fill->StartExpr.reset(Expr(p.script, "1"));
  fill->LimitExpr.reset(Expr(p.script, std::to_string(n)));
  Call(*fill,
       Dsg(p.script, {{"L", {}},
                      {"Add",
                       {Expr(p.script, "$0",
                             {Dsg(p.script, "IntToStr",
                                  {Expr(p.script, "( i * 7919 ) mod " + std::to_string(n))})})}}}));
  auto* scan = Add(p.Main(), new TfsForStmt(&p.script, "", "3:1"));
  scan->Counter = p.script.FindScriptItem("i");
  scan->StartExpr.reset(Expr(p.script, "0"));
  scan->LimitExpr.reset(Expr(p.script, "$0 - 1", {Dsg(p.script, {{"L", {}}, {"Count", {}}})}));
  auto* test = Add(*scan, new TfsIfStmt(&p.script, "", "4:1"));
  test->Test.reset(
      Expr(p.script, "$0 = '5'", {Dsg(p.script, {{"L", {}}, {"[", {Expr(p.script, "i")}}})}));
  Assign(*test, "c", "c + 1");
  Call(p.Main(), Dsg(p.script, {{"L", {}}, {"Sort", {}}}));
  Call(p.Main(), Dsg(p.script, {{"L", {}}, {"Free", {}}}));
}

// An insertion sort of N integers in an array: the array element paths and nested loops.
// for i := 0 to N - 1 do a[i] := (i * 7919) mod N;
// for i := 1 to N - 1 do begin v := a[i]; j := i - 1;
//   while (j >= 0) and (a[j] > v) do begin a[j + 1] := a[j]; j := j - 1 end; a[j + 1] := v end;
void BuildSort(Program& p, int n) {
  AddVariable(p.script, "i", "Integer");
  AddVariable(p.script, "j", "Integer");
  AddVariable(p.script, "v", "Integer");
  AddVariable(p.script, "ok", "Boolean");
  AddArray(p.script, "a", 0, n - 1, "Integer");
  const std::string last = std::to_string(n - 1);
  auto* fill = Add(p.Main(), new TfsForStmt(&p.script, "", "1:1"));
  fill->Counter = p.script.FindScriptItem("i");
  fill->StartExpr.reset(Expr(p.script, "0"));
  fill->LimitExpr.reset(Expr(p.script, last));
  Assign(*fill, Dsg(p.script, {{"a", {}}, {"[", {Expr(p.script, "i")}}}),
         Expr(p.script, "( i * 7919 ) mod " + std::to_string(n)));
  auto* outer = Add(p.Main(), new TfsForStmt(&p.script, "", "2:1"));
  outer->Counter = p.script.FindScriptItem("i");
  outer->StartExpr.reset(Expr(p.script, "1"));
  outer->LimitExpr.reset(Expr(p.script, last));
  Assign(*outer, "v", "$0", 3, {Dsg(p.script, {{"a", {}}, {"[", {Expr(p.script, "i")}}})});
  Assign(*outer, "j", "i - 1");
  auto* inner = Add(*outer, new TfsWhileStmt(&p.script, "", "4:1"));
  inner->Test.reset(Expr(p.script, "( j >= 0 ) and ( $0 > v )",
                         {Dsg(p.script, {{"a", {}}, {"[", {Expr(p.script, "j")}}})}));
  // The array's element at -1 does not exist; the Boolean "and" does not evaluate it.
  Assign(*inner, Dsg(p.script, {{"a", {}}, {"[", {Expr(p.script, "j + 1")}}}),
         Expr(p.script, "$0", {Dsg(p.script, {{"a", {}}, {"[", {Expr(p.script, "j")}}})}));
  Assign(*inner, "j", "j - 1");
  Assign(*outer, Dsg(p.script, {{"a", {}}, {"[", {Expr(p.script, "j + 1")}}}), Expr(p.script, "v"));
}

template <void (*Build)(Program&, int)> void BM_Script(benchmark::State& state) {
  Program program;
  Build(program, static_cast<int>(state.range(0)));
  for (auto _ : state)
    program.script.RunProgram();
}

// ---- Lua ---------------------------------------------------------------------------------------

const char* LuaProgram(const std::string& name) {
  if (name == "fib")
    return "local function fib(n) if n < 2 then return n end return fib(n-1) + fib(n-2) end "
           "local r = fib(N)";
  if (name == "integer")
    return "local s = 0 for i = 1, N do if i % 3 == 0 then s = s + i // 100000 else "
           "s = s + (i & 7) - 3 end end";
  if (name == "float")
    return "local x, y = 0.0, 1.0 for i = 1, N do x = x + i * 0.5 y = y * 1.0000001 end";
  if (name == "strings")
    return "local s = '' for i = 1, N do s = s .. tostring(i % 10) .. 'a' end "
           "local c = 0 for i = 1, #s do if s:sub(i, i) == 'a' then c = c + 1 end end";
  if (name == "stringlist")
    return "local l = {} for i = 1, N do l[#l + 1] = tostring((i * 7919) % N) end "
           "local c = 0 for i = 1, #l do if l[i] == '5' then c = c + 1 end end table.sort(l)";
  return "local a = {} for i = 0, N - 1 do a[i] = (i * 7919) % N end "
         "for i = 1, N - 1 do local v = a[i] local j = i - 1 "
         "while j >= 0 and a[j] > v do a[j + 1] = a[j] j = j - 1 end a[j + 1] = v end";
}

// Runs the program `iterations` times inside one lua5.4 process and returns the seconds of one run.
double RunLua(const std::string& name, long n, int iterations) {
  std::string body = LuaProgram(name);
  std::string script = "local N = " + std::to_string(n) + " local function run() " + body +
                       " end run() local t = os.clock() for k = 1, " + std::to_string(iterations) +
                       " do run() end print((os.clock() - t) / " + std::to_string(iterations) + ")";
  std::string command = "lua5.4 -e \"" + script + "\" 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char line[128] = {};
  bool read = fgets(line, sizeof line, pipe) != nullptr;
  int status = pclose(pipe);
  if (!read || status != 0) return -1;
  return std::strtod(line, nullptr);
}

void BM_Lua(benchmark::State& state, const std::string& name) {
  for (auto _ : state) {
    double seconds = RunLua(name, state.range(0), 5);
    if (seconds < 0) {
      state.SkipWithError("lua5.4 not available");
      break;
    }
    state.SetIterationTime(seconds);
  }
}

// ---- the default price script ------------------------------------------------------------------

AnsiString ReadFixture(const char* name) {
  TStringList lines;
  lines.LoadFromFile(AnsiString(RP_SOURCE_DIR) + "/tests/script/fixtures/" + name);
  return lines.Text();
}

Variant NoResult(TObject*, TClass, const AnsiString&, Variant&) {
  return Variant(0);
}

// One price request as the plug-in serves it: a fresh script under the global unit, the
// order-line variables, the output and cell-protection constants and the plug-in's functions
// declared, the default script compiled and run (the grid dialog answers at once).
void BM_PriceScriptCompileAndRun(benchmark::State& state) {
  // The system library and the classes binding install themselves into the global unit; naming
  // them keeps their units in the program (a static library drops units nobody refers to).
  SetScriptShowMessageHandler(nullptr);
  benchmark::DoNotOptimize(typeid(fs_iclassesrtti::TFunctions).name());
  TfsScript* global = GlobalScriptUnit();
  const AnsiString source = ReadFixture("DefaultPriceScript.pas");
  const char* outputs[] = {"a_stock", "a_price", "a_longtext", "a_partunit", "a_partuser",
                           "a_name1", "a_name2", "a_article",  "a_serial",   "a_order"};
  for (auto _ : state) {
    TfsScript script(nullptr);
    script.ParentScript = global;
    for (const char* name : {"PartStock", "PartPrice", "PartUnit", "PartName1", "PartName2",
                             "PartArticle", "PartSerial", "PartOrder", "PartUser", "UserName"})
      script.DeclareScriptVariable(name, "String", Variant("MB=1200\r\nMH=800"));
    int index = 0;
    for (const char* name : outputs)
      script.DeclareScriptConst(name, "Integer", Variant(index++));
    script.DeclareScriptConst("c_price", "Integer", Variant(0));
    script.DeclareScriptMethod("procedure OutPut(Value: Variant; Selector: Integer)", NoResult);
    script.DeclareScriptMethod(
        "function GetCellProtect(Selector: Integer): String",
        [](TObject*, TClass, const AnsiString&, Variant&) { return Variant("[protect]"); });
    script.DeclareScriptMethod("procedure Move2MultiMon(AForm: TObject)", NoResult);
    script.DeclareScriptMethod(
        "function XLS(b,h: String; const ShowSheet: boolean = false) : Boolean",
        [](TObject*, TClass, const AnsiString&, Variant&) { return Variant(true); });
    for (const char* result : {"XLSResultWidth", "XLSResultHeigth", "XLSResultStock"})
      script.DeclareScriptMethod(
          AnsiString("function ") + result + ": String",
          [](TObject*, TClass, const AnsiString&, Variant&) { return Variant("1200"); });
    script.DeclareScriptMethod(
        "function XLSResultPrice: Variant",
        [](TObject*, TClass, const AnsiString&, Variant&) { return Variant(99.5); });
    script.Lines()->SetText(source);
    if (!script.CompileSource()) {
      state.SkipWithError(
          ("compile: " + script.CompileErrorText + " @" + script.CompileErrorPos).c_str());
      break;
    }
    script.RunProgram();
  }
}

} // namespace

BENCHMARK_TEMPLATE(BM_Script, BuildFib)->Name("Script/fib")->Arg(25)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Lua, fib, std::string("fib"))
    ->Name("Lua/fib")
    ->Arg(25)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Script, BuildIntegerLoop)
    ->Name("Script/integer")
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Lua, integer, std::string("integer"))
    ->Name("Lua/integer")
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Script, BuildFloatLoop)
    ->Name("Script/float")
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Lua, float, std::string("float"))
    ->Name("Lua/float")
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Script, BuildStrings)
    ->Name("Script/strings")
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Lua, strings, std::string("strings"))
    ->Name("Lua/strings")
    ->Arg(20000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Script, BuildStringList)
    ->Name("Script/stringlist")
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Lua, stringlist, std::string("stringlist"))
    ->Name("Lua/stringlist")
    ->Arg(20000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Script, BuildSort)
    ->Name("Script/sort")
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Lua, sort, std::string("sort"))
    ->Name("Lua/sort")
    ->Arg(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PriceScriptCompileAndRun)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
