// The script object (item table, declarations, clearing, run flags, run-line notification,
// procedures) and the statements.
#include "tests/script/InterpreterSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace interp_test;

namespace {

class ScriptTest : public ::testing::Test {
protected:
  void SetUp() override {
    DeclareBaseTypes(global);
    script.ParentScript = &global;
  }
  Variant Value(const std::string& name) { return script.FindScriptItem(name)->ReadValue(); }
  TfsStatement& Main() { return *script.MainStatement(); }

  TfsScript global{nullptr};
  TfsScript script{nullptr};
};

// ---- item table and declarations ---------------------------------------------------------------

TEST_F(ScriptTest, ItemTableFindsNewestOfANameUnderTheLocaleAwareCaseRule) {
  const AnsiString name = Utf8ToAnsi("Größe");
  script.DeclareScriptVariable(name, "Integer", Variant(1));
  EXPECT_EQ(script.FindScriptItem(Utf8ToAnsi("gRÖßE"))->ReadValue(), Variant(1));
  EXPECT_EQ(script.FindScriptItem(Utf8ToAnsi("Grösse")), nullptr) << "ß equals ss only in order";

  auto* newer = new TfsVariable(Utf8ToAnsi("GRÖßE"), fvtInt, "Integer");
  script.AddScriptItem(newer->ItemName(), newer);
  EXPECT_EQ(script.FindLocalScriptItem(name), newer);
  for (int i = 0; i < 200; ++i) // many other names do not disturb the lookup
    script.AddScriptItem("v" + std::to_string(i), new TfsVariable("v", fvtInt, ""));
  EXPECT_EQ(script.FindLocalScriptItem(name), newer);

  // Removing the newest uncovers the older one.
  script.RemoveScriptItem(newer);
  delete newer;
  EXPECT_EQ(script.FindLocalScriptItem(name)->ReadValue(), Variant(1));
  EXPECT_EQ(script.FindLocalScriptItem(""), nullptr);
}

TEST_F(ScriptTest, DeclarationsSkipKnownNamesButMethodsStack) {
  global.DeclareScriptVariable("Shared", "Integer", Variant(1));
  script.DeclareScriptVariable("shared", "String", Variant("x"));
  EXPECT_EQ(script.FindLocalScriptItem("Shared"), nullptr);
  EXPECT_EQ(Value("SHARED"), Variant(1));

  script.DeclareScriptConst("Limit", "Integer", Variant(10));
  TfsCustomVariable* limit = script.FindScriptItem("Limit");
  limit->WriteValue(Variant(99));
  EXPECT_EQ(limit->ReadValue(), Variant(10));
  EXPECT_EQ(limit->TypeCode, fvtInt);

  int firstCalls = 0, secondCalls = 0;
  script.DeclareScriptMethod("function Pick: Integer",
                             [&](TObject*, TClass, const AnsiString&, Variant&) {
                               ++firstCalls;
                               return Variant(1);
                             });
  script.DeclareScriptMethod("function Pick: Integer",
                             [&](TObject*, TClass, const AnsiString&, Variant&) {
                               ++secondCalls;
                               return Variant(2);
                             });
  std::unique_ptr<TfsDesignator> pick(Dsg(script, "Pick"));
  EXPECT_EQ(pick->ReadValue(), Variant(2));
  EXPECT_EQ(firstCalls, 0);
  EXPECT_EQ(secondCalls, 1);
}

TEST_F(ScriptTest, EnumerationsAndObjects) {
  script.DeclareScriptEnum("TAlign", "alNone, alTop ,alBottom");
  script.DeclareScriptEnumSet("TStyle", "fsBold,fsItalic,fsUnderline");
  EXPECT_EQ(Value("alBottom"), Variant(2));
  EXPECT_EQ(Value("fsUnderline"), Variant(4));
  EXPECT_EQ(script.FindScriptItem("TAlign")->TypeCode, fvtEnum);
  EXPECT_TRUE(script.FindScriptItem("alTop")->WriteLocked);

  TStringList list;
  script.DeclareScriptObject("List", &list);
  EXPECT_EQ(HandleToObject(Value("List").AsInteger()), &list);
}

TEST_F(ScriptTest, TypeNamesNeedAParentThatDeclaresThem) {
  TfsScript orphan(nullptr);
  EXPECT_EQ(TypeCodeOfName("Integer", &orphan), fvtClass);
  EXPECT_EQ(TypeCodeOfName("Integer", &script), fvtInt);
  EXPECT_EQ(TypeCodeOfName("", &script), fvtClass);
  orphan.DeclareScriptVariable("v", "Integer", Variant(3));
  EXPECT_EQ(orphan.FindScriptItem("v")->TypeCode, fvtClass);
}

TEST_F(ScriptTest, DeclarationTexts) {
  struct Param {
    const char* name;
    TfsVarType type;
    bool byReference;
    bool mayOmit;
    Variant defaultArg;
  };
  struct Case {
    const char* text;
    const char* name;
    TfsVarType result;
    bool macro;
    std::vector<Param> params;
  };
  const Case cases[] = {
      {"function XLS(b,h: String; const ShowSheet: boolean = false) : Boolean",
       "XLS",
       fvtBool,
       false,
       {{"b", fvtString, false, false, Null()},
        {"h", fvtString, false, false, Null()},
        {"ShowSheet", fvtBool, false, true, Variant(false)}}},
      {"procedure Inc(var i: Integer; incr: Integer = 1)",
       "Inc",
       fvtClass,
       false,
       {{"i", fvtInt, true, false, Null()}, {"incr", fvtInt, false, true, Variant(1)}}},
      {"Procedure  Move2MultiMon(AForm: TForm)",
       "Move2MultiMon",
       fvtClass,
       false,
       {{"AForm", fvtClass, false, false, Null()}}},
      {"function Pi: Extended", "Pi", fvtFloat, false, {}},
      {"macrofunction Show(e: String): String",
       "Show",
       fvtString,
       true,
       {{"e", fvtString, false, false, Null()}}},
      {"FUNCTION F(a: Integer = -5; s: String = 'x'; v: Variant = Unknown): Integer",
       "F",
       fvtInt,
       false,
       {{"a", fvtInt, false, true, Variant(-5)},
        {"s", fvtString, false, true, Variant("x")},
        {"v", fvtVariant, false, false, Null()}}},
      // Malformed texts end without hanging; a group without a type adds nothing.
      {"procedure X(a: Integer; b c; ; d",
       "X",
       fvtClass,
       false,
       {{"a", fvtInt, false, false, Null()}}},
      {"procedure Y(", "Y", fvtClass, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::unique_ptr<TfsCustomVariable> parsed = ParseDeclaration(c.text, &script);
    EXPECT_EQ(parsed->ItemName(), c.name);
    EXPECT_EQ(parsed->TypeCode, c.result);
    EXPECT_EQ(parsed->PassesSource, c.macro);
    ASSERT_EQ(parsed->ParamCount(), static_cast<int>(c.params.size()));
    for (std::size_t i = 0; i < c.params.size(); ++i) {
      TfsParamItem* param = parsed->ParamAt(static_cast<int>(i));
      EXPECT_EQ(param->ItemName(), c.params[i].name);
      EXPECT_EQ(param->TypeCode, c.params[i].type);
      EXPECT_EQ(param->ByReference, c.params[i].byReference);
      EXPECT_EQ(param->MayOmit, c.params[i].mayOmit);
      if (c.params[i].defaultArg.IsNull())
        EXPECT_TRUE(param->DefaultArg.IsNull());
      else
        EXPECT_EQ(param->DefaultArg, c.params[i].defaultArg);
    }
  }
}

TEST_F(ScriptTest, TypeCompatibility) {
  struct Case {
    TfsVarType target;
    const char* targetName;
    TfsVarType source;
    const char* sourceName;
    bool accepted;
  };
  global.DeclareScriptClass(TObject::StaticClass(), "");
  global.DeclareScriptClass(TPersistent::StaticClass(), "TObject");
  global.DeclareScriptClass(TStrings::StaticClass(), "TPersistent");
  global.DeclareScriptClass(TStringList::StaticClass(), "TStrings");
  global.DeclareScriptClass(TComponent::StaticClass(), "TPersistent");
  const Case cases[] = {
      {fvtInt, "", fvtFloat, "", true},
      {fvtFloat, "", fvtInt, "", true},
      {fvtString, "", fvtChar, "", true},
      {fvtBool, "", fvtInt, "", false},
      {fvtConstructor, "", fvtVariant, "", false},
      {fvtVariant, "", fvtClass, "X", true},
      {fvtClass, "TStrings", fvtClass, "TStringList", true},
      {fvtClass, "TStringList", fvtClass, "TStrings", false},
      {fvtClass, "TStrings", fvtClass, "TComponent", false},
      {fvtEnum, "TAlign", fvtEnum, "talign", true},
      {fvtEnum, "TAlign", fvtEnum, "TStyle", false},
      {fvtEnum, "TAlign", fvtInt, "", true},
      {fvtArray, "", fvtString, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.target) + c.targetName + "<-" + std::to_string(c.source) +
                 c.sourceName);
    EXPECT_EQ(TypeCodesCompatible(c.target, c.targetName, c.source, c.sourceName, &script),
              c.accepted);
  }
  TfsVariable integer("i", fvtInt, "Integer");
  TfsVariable real("d", fvtFloat, "Double");
  EXPECT_FALSE(VariableAcceptsExpression(integer, real, &script));
  EXPECT_TRUE(VariableAcceptsExpression(real, integer, &script));
}

// A binding module that counts its instances and declares one function and one variable.
int liveModules = 0;
class TCountingModule : public TfsRTTIModule {
public:
  explicit TCountingModule(TfsScript* script) : TfsRTTIModule(script) {
    ++liveModules;
    script->DeclareModuleMethod(
        "function Answer: Integer",
        [](TObject*, TClass, const AnsiString&, TfsMethodHelper*) { return Variant(42); });
    script->DeclareScriptVariable("ModuleState", "Integer", Variant(7));
  }
  ~TCountingModule() override { --liveModules; }
};

TEST_F(ScriptTest, ClearKeepsBindingModulesAndTheirItems) {
  TfsBindingModuleRegistration<TCountingModule> registration("CountingTest", fmoExtraControls + 1);
  {
    TfsScript unit(nullptr);
    unit.ParentScript = &global;
    unit.InstallBindingModules();
    unit.InstallBindingModules();
    EXPECT_EQ(liveModules, 1);
    unit.DeclareScriptVariable("Mine", "Integer", Variant(1));
    unit.CompileErrorText = "stale";
    unit.CompileErrorPos = "1:2";
    unit.CompileErrorUnit = "u";
    unit.ClearScriptProgram();
    EXPECT_EQ(unit.FindLocalScriptItem("Mine"), nullptr);
    EXPECT_NE(unit.FindLocalScriptItem("Answer"), nullptr);
    EXPECT_NE(unit.FindLocalScriptItem("ModuleState"), nullptr);
    EXPECT_EQ(unit.CompileErrorText + unit.CompileErrorPos + unit.CompileErrorUnit, "");
    EXPECT_EQ(liveModules, 1);
    unit.RemoveBindingModules();
    EXPECT_EQ(liveModules, 0);
    EXPECT_EQ(unit.FindLocalScriptItem("Answer"), nullptr);
    unit.InstallBindingModules();
  }
  EXPECT_EQ(liveModules, 0) << "destroying the script frees its modules";

  bool found = false;
  for (const TfsBindingModuleClass& c : BindingModuleClasses())
    found = found || c.Name == "CountingTest";
  EXPECT_TRUE(found);
}

TEST_F(ScriptTest, UnknownLanguageRaisesOutOfCompile) {
  script.SetSyntaxType("NoSuchLanguage");
  script.Lines()->Add("begin end.");
  try {
    script.CompileSource();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Language 'NoSuchLanguage' not found");
  }
}

// ---- statements --------------------------------------------------------------------------------

TEST_F(ScriptTest, IfCaseAndLoops) {
  AddVariable(script, "i", "Integer", Variant(0));
  AddVariable(script, "n", "Integer", Variant(0));
  AddVariable(script, "s", "String");

  struct Case {
    const char* name;
    std::function<void(TfsStatement&)> build;
    const char* variable;
    Variant expected;
  };
  auto loopBody = [&](TfsStatement& body) { Assign(body, "n", "n + i"); };
  std::vector<Case> cases = {
      {"for to sums and leaves the last value",
       [&](TfsStatement& list) {
         auto* loop = Add(list, new TfsForStmt(&script, "", "1:1"));
         loop->Counter = script.FindScriptItem("i");
         loop->StartExpr.reset(Expr(script, "1"));
         loop->LimitExpr.reset(Expr(script, "4"));
         loopBody(*loop);
         Assign(list, "s", "'last'");
       },
       "n", Variant(10)},
      {"for downto",
       [&](TfsStatement& list) {
         auto* loop = Add(list, new TfsForStmt(&script, "", "1:1"));
         loop->Counter = script.FindScriptItem("i");
         loop->Downward = true;
         loop->StartExpr.reset(Expr(script, "3"));
         loop->LimitExpr.reset(Expr(script, "1"));
         Assign(*loop, "s", "s + 'x'");
         loopBody(*loop);
       },
       "n", Variant(6)},
      {"empty for range leaves the counter",
       [&](TfsStatement& list) {
         Assign(list, "i", "77");
         auto* loop = Add(list, new TfsForStmt(&script, "", "1:1"));
         loop->Counter = script.FindScriptItem("i");
         loop->StartExpr.reset(Expr(script, "5"));
         loop->LimitExpr.reset(Expr(script, "4"));
         loopBody(*loop);
       },
       "i", Variant(77)},
      {"changing the counter and the bound inside does not change the count",
       [&](TfsStatement& list) {
         Assign(list, "n", "3");
         auto* loop = Add(list, new TfsForStmt(&script, "", "1:1"));
         loop->Counter = script.FindScriptItem("i");
         loop->StartExpr.reset(Expr(script, "1"));
         loop->LimitExpr.reset(Expr(script, "n"));
         Assign(*loop, "i", "i + 10");
         Assign(*loop, "n", "n + 1");
       },
       "n", Variant(6)},
      {"while with break and continue",
       [&](TfsStatement& list) {
         auto* loop = Add(list, new TfsWhileStmt(&script, "", "1:1"));
         loop->Test.reset(Expr(script, "i < 10"));
         Assign(*loop, "i", "i + 1");
         auto* skip = Add(*loop, new TfsIfStmt(&script, "", "1:1"));
         skip->Test.reset(Expr(script, "i mod 2 = 0"));
         Add(*skip, new TfsContinueStmt(&script, "", "1:1"));
         auto* stop = Add(*loop, new TfsIfStmt(&script, "", "1:1"));
         stop->Test.reset(Expr(script, "i > 6"));
         Add(*stop, new TfsBreakStmt(&script, "", "1:1"));
         loopBody(*loop);
       },
       "n", Variant(1 + 3 + 5)},
      {"repeat until runs at least once",
       [&](TfsStatement& list) {
         auto* loop = Add(list, new TfsRepeatStmt(&script, "", "1:1"));
         loop->Test.reset(Expr(script, "True"));
         Assign(*loop, "n", "n + 5");
       },
       "n", Variant(5)},
      {"do while form",
       [&](TfsStatement& list) {
         auto* loop = Add(list, new TfsRepeatStmt(&script, "", "1:1"));
         loop->WhileForm = true;
         loop->Test.reset(Expr(script, "i < 3"));
         Assign(*loop, "i", "i + 1");
       },
       "i", Variant(3)},
      {"basic for with step 0 is ascending and ends by break",
       [&](TfsStatement& list) {
         auto* loop = Add(list, new TfsVbForStmt(&script, "", "1:1"));
         loop->Counter = script.FindScriptItem("i");
         loop->StartExpr.reset(Expr(script, "1"));
         loop->LimitExpr.reset(Expr(script, "2"));
         loop->StepExpr.reset(Expr(script, "0"));
         Assign(*loop, "n", "n + 1");
         auto* stop = Add(*loop, new TfsIfStmt(&script, "", "1:1"));
         stop->Test.reset(Expr(script, "n = 5"));
         Add(*stop, new TfsBreakStmt(&script, "", "1:1"));
       },
       "n", Variant(5)},
      {"basic for with a negative step runs while i >= end",
       [&](TfsStatement& list) {
         auto* loop = Add(list, new TfsVbForStmt(&script, "", "1:1"));
         loop->Counter = script.FindScriptItem("i");
         loop->StartExpr.reset(Expr(script, "10"));
         loop->LimitExpr.reset(Expr(script, "4"));
         loop->StepExpr.reset(Expr(script, "unminus 3"));
         loopBody(*loop);
       },
       "n", Variant(10 + 7 + 4)},
      {"c-like for",
       [&](TfsStatement& list) {
         auto* loop = Add(list, new TfsCppForStmt(&script, "", "1:1"));
         Assign(*loop->InitPart, "i", "2");
         loop->Test.reset(Expr(script, "i <= 4"));
         Assign(*loop->StepPart, "i", "i + 1");
         loopBody(*loop);
       },
       "n", Variant(9)},
      {"case takes the first matching selector, ranges included",
       [&](TfsStatement& list) {
         Assign(list, "i", "4");
         auto* select = Add(list, new TfsCaseStmt(&script, "", "1:1"));
         select->Test.reset(Expr(script, "i"));
         for (auto [low, high, value] : {std::tuple{1, 2, 100}, {3, 5, 200}, {4, 4, 300}}) {
           auto* selector = Add(*select, new TfsCaseSelector(&script, "", "1:1"));
           selector->Labels = std::make_unique<TfsSetExpression>();
           selector->Labels->AddElement(Expr(script, std::to_string(low)));
           selector->Labels->AddRangeMarker();
           selector->Labels->AddElement(Expr(script, std::to_string(high)));
           Assign(*selector, "n", std::to_string(value));
         }
         Assign(*select->ElseBranch, "n", "999");
       },
       "n", Variant(200)},
      {"case else",
       [&](TfsStatement& list) {
         auto* select = Add(list, new TfsCaseStmt(&script, "", "1:1"));
         select->Test.reset(Expr(script, "'b'"));
         auto* selector = Add(*select, new TfsCaseSelector(&script, "", "1:1"));
         selector->Labels = std::make_unique<TfsSetExpression>();
         selector->Labels->AddElement(Expr(script, "'a'"));
         Assign(*selector, "n", "1");
         Assign(*select->ElseBranch, "n", "2");
       },
       "n", Variant(2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    script.MainStatement()->FreeChildren();
    script.FindScriptItem("i")->WriteValue(Variant(0));
    script.FindScriptItem("n")->WriteValue(Variant(0));
    c.build(Main());
    script.RunProgram();
    EXPECT_EQ(Value(c.variable), c.expected);
  }
}

TEST_F(ScriptTest, ForLoopLastValueAndBoundsEvaluatedOnce) {
  AddVariable(script, "i", "Integer", Variant(0));
  AddVariable(script, "calls", "Integer", Variant(0));
  script.DeclareScriptMethod("function Limit: Integer",
                             [&](TObject*, TClass, const AnsiString&, Variant&) {
                               TfsCustomVariable* calls = script.FindScriptItem("calls");
                               calls->WriteValue(calls->ReadValue() + Variant(1));
                               return Variant(3);
                             });
  auto* loop = Add(Main(), new TfsForStmt(&script, "", "1:1"));
  loop->Counter = script.FindScriptItem("i");
  loop->StartExpr.reset(Expr(script, "1"));
  loop->LimitExpr.reset(Expr(script, "Limit"));
  script.RunProgram();
  EXPECT_EQ(Value("i"), Variant(3)) << "the last value assigned, not one past it";
  EXPECT_EQ(Value("calls"), Variant(1));
}

TEST_F(ScriptTest, TryExceptCatchesHandlerErrorsAndFinallyRunsDespiteExit) {
  AddVariable(script, "log", "String");
  script.DeclareScriptMethod("procedure Fail", [](TObject*, TClass, const AnsiString&, Variant&) {
    throw EConvertError("bad");
    return Variant();
  });
  auto* guarded = Add(Main(), new TfsTryStmt(&script, "", "1:1"));
  guarded->IsTryExcept = true;
  Assign(*guarded, "log", "log + 'a'");
  Call(*guarded, Dsg(script, "Fail"));
  Assign(*guarded, "log", "log + 'never'");
  Assign(*guarded->RecoveryPart, "log", "log + 'b'");

  TfsProcVariable* proc = AddProc(script, "Leave", "", {}, false);
  auto* fin = Add(Body(proc), new TfsTryStmt(proc->LocalScript(), "", "1:1"));
  Add(*fin, new TfsExitStmt(proc->LocalScript(), "", "1:1"));
  Assign(*fin, "log", "log + 'skipped'");
  Assign(*fin->RecoveryPart, "log", "log + 'c'");
  Assign(*fin->RecoveryPart, "log", "log + 'd'");
  Assign(Body(proc), "log", "log + 'after'");

  Call(Main(), Dsg(script, "Leave"));
  Assign(Main(), "log", "log + 'e'");
  EXPECT_EQ(RunError(script), "");
  EXPECT_EQ(Value("log"), Variant("abcde"));
}

TEST_F(ScriptTest, FinallyRunsAndTheErrorTravelsOnWithoutPosition) {
  AddVariable(script, "log", "String");
  AddVariable(script, "zero", "Variant", Variant(0));
  auto* fin = Add(Main(), new TfsTryStmt(&script, "", "1:1"));
  Assign(*fin, "zero", "1 div zero");
  Assign(*fin->RecoveryPart, "log", "log + 'finally'");
  Assign(Main(), "log", "'unreached'");
  EXPECT_EQ(RunError(script), AnsiString(SDivByZero()));
  EXPECT_EQ(Value("log"), Variant("finally"));
  EXPECT_FALSE(script.ExitPending);
  EXPECT_EQ(RunError(script), AnsiString(SDivByZero())) << "the script runs again";
}

// Regression: a break or continue outside any loop left its flag set, so the caller's next
// statements (and the next run) were skipped.
TEST_F(ScriptTest, StrayBreakDoesNotLeakIntoCallerOrNextRun) {
  AddVariable(script, "n", "Integer", Variant(0));
  TfsProcVariable* proc = AddProc(script, "Stray", "", {}, false);
  Add(Body(proc), new TfsBreakStmt(proc->LocalScript(), "", "1:1"));
  Assign(Body(proc), "n", "n + 100"); // skipped: the rest of the body stops
  Call(Main(), Dsg(script, "Stray"));
  Assign(Main(), "n", "n + 1");
  Add(Main(), new TfsContinueStmt(&script, "", "1:1"));
  script.RunProgram();
  EXPECT_EQ(Value("n"), Variant(1));
  EXPECT_FALSE(script.ContinuePending);
  script.RunProgram();
  EXPECT_EQ(Value("n"), Variant(2));
}

TEST_F(ScriptTest, FunctionResultPersistsBetweenCallsWhenUnassigned) {
  AddVariable(script, "first", "Variant");
  AddVariable(script, "second", "Variant");
  AddVariable(script, "set", "Boolean", Variant(true));
  TfsProcVariable* f = AddProc(script, "F", "Integer", {});
  auto* guard = Add(Body(f), new TfsIfStmt(f->LocalScript(), "", "1:1"));
  guard->Test.reset(Expr(*f->LocalScript(), "set"));
  Assign(*guard, "Result", "5");
  Assign(Main(), "set", "False");
  Assign(Main(), "first", "F");
  Assign(Main(), "set", "True");
  Call(Main(), Dsg(script, "F"));
  Assign(Main(), "set", "False");
  Assign(Main(), "second", "F");
  script.RunProgram();
  EXPECT_TRUE(Value("first").IsNull());
  EXPECT_EQ(Value("second"), Variant(5));
}

TEST_F(ScriptTest, RecursionRestoresTheCallersFrame) {
  AddVariable(script, "r", "Integer");
  // function Fact(n: Integer): Integer; var local: Integer;
  // begin local := n; if n <= 1 then Result := 1 else Result := n * Fact(n - 1);
  //       Result := Result + local - n end;
  TfsProcVariable* fact = AddProc(script, "Fact", "Integer", {"n:Integer"});
  TfsScript& frame = *fact->LocalScript();
  AddVariable(frame, "local", "Integer");
  Assign(Body(fact), "local", "n");
  auto* test = Add(Body(fact), new TfsIfStmt(&frame, "", "1:1"));
  test->Test.reset(Expr(frame, "n <= 1"));
  Assign(*test, "Result", "1");
  Assign(*test->ElseBranch, "Result", "n * $0", 1, {Dsg(frame, "Fact", {Expr(frame, "n - 1")})});
  Assign(Body(fact), "Result", "Result + local - n");
  Assign(Main(), "r", "$0", 1, {Dsg(script, "Fact", {Expr(script, "6")})});
  script.RunProgram();
  EXPECT_EQ(Value("r"), Variant(720));
}

// Regression: the callee's change to a var argument that is a local of the same procedure was
// overwritten when the saved frame came back.
TEST_F(ScriptTest, RecursiveVarArgumentKeepsTheCalleesChange) {
  AddVariable(script, "r", "Integer");
  // procedure Count(depth: Integer; var total: Integer);
  // var mine: Integer;
  // begin total := total + 1; if depth > 0 then begin mine := 0; Count(depth - 1, mine);
  //       total := total + mine end end;
  TfsProcVariable* count =
      AddProc(script, "Count", "", {"depth:Integer", "var total:Integer"}, false);
  TfsScript& frame = *count->LocalScript();
  AddVariable(frame, "mine", "Integer");
  Assign(Body(count), "total", "total + 1");
  auto* deeper = Add(Body(count), new TfsIfStmt(&frame, "", "1:1"));
  deeper->Test.reset(Expr(frame, "depth > 0"));
  Assign(*deeper, "mine", "0");
  Call(*deeper, Dsg(frame, "Count", {Expr(frame, "depth - 1"), Expr(frame, "mine")}));
  Assign(*deeper, "total", "total + mine");
  Assign(Main(), "r", "0");
  Call(Main(), Dsg(script, "Count", {Expr(script, "3"), Expr(script, "r")}));
  script.RunProgram();
  EXPECT_EQ(Value("r"), Variant(4));
}

TEST_F(ScriptTest, EndlessRecursionEndsWithAnError) {
  AddVariable(script, "r", "Integer");
  TfsProcVariable* down = AddProc(script, "Down", "Integer", {"n:Integer"});
  Assign(Body(down), "Result", "$0", 1,
         {Dsg(*down->LocalScript(), "Down", {Expr(*down->LocalScript(), "n + 1")})});
  Assign(Main(), "r", "$0", 1, {Dsg(script, "Down", {Expr(script, "0")})});
  EXPECT_EQ(RunError(script), Utf8ToAnsi("Stack-Überlauf"));
  EXPECT_FALSE(down->Running);
  EXPECT_EQ(RunError(script), Utf8ToAnsi("Stack-Überlauf")) << "and the script runs again";
}

TEST_F(ScriptTest, DefaultAndVarParametersAndHostVarArguments) {
  AddVariable(script, "a", "Integer", Variant(1));
  AddVariable(script, "b", "Integer", Variant(0));
  TfsProcVariable* bump = AddProc(script, "Bump", "", {"var x:Integer", "by:Integer=10"}, false);
  Assign(Body(bump), "x", "x + by");
  Call(Main(), Dsg(script, "Bump", {Expr(script, "a")}));
  Call(Main(), Dsg(script, "Bump", {Expr(script, "a"), Expr(script, "5")}));
  // A var argument given as a computed value is passed in and the change is dropped.
  Call(Main(), Dsg(script, "Bump", {Expr(script, "a + 0")}));

  script.DeclareScriptMethod("procedure Swap(var x, y: Integer)",
                             [](TObject*, TClass, const AnsiString& name, Variant& args) {
                               EXPECT_EQ(name, "SWAP");
                               Variant x = args.GetElement({0});
                               args.PutElement({0}, args.GetElement({1}));
                               args.PutElement({1}, x);
                               return Variant();
                             });
  Call(Main(), Dsg(script, "Swap", {Expr(script, "a"), Expr(script, "b")}));
  script.RunProgram();
  EXPECT_EQ(Value("a"), Variant(0));
  EXPECT_EQ(Value("b"), Variant(16));
}

TEST_F(ScriptTest, ExitEndsOnlyTheProcedure) {
  AddVariable(script, "n", "Integer", Variant(0));
  TfsProcVariable* proc = AddProc(script, "P", "", {}, false);
  auto* loop = Add(Body(proc), new TfsWhileStmt(proc->LocalScript(), "", "1:1"));
  loop->Test.reset(Expr(*proc->LocalScript(), "True"));
  Assign(*loop, "n", "n + 1");
  Add(*loop, new TfsExitStmt(proc->LocalScript(), "", "1:1"));
  Call(Main(), Dsg(script, "P"));
  Call(Main(), Dsg(script, "P"));
  script.RunProgram();
  EXPECT_EQ(Value("n"), Variant(2));
}

// ---- run-line notification ---------------------------------------------------------------------

TEST_F(ScriptTest, RunLineReportsEachStatementOnceWithItsFrame) {
  AddVariable(script, "i", "Integer");
  AddVariable(script, "n", "Integer", Variant(0));
  TfsProcVariable* proc = AddProc(script, "P", "", {}, false);
  Assign(Body(proc), "n", "n + 100", 20);
  Assign(Main(), "n", "1", 1);
  auto* loop = Add(Main(), new TfsForStmt(&script, "", Pos(2)));
  loop->Counter = script.FindScriptItem("i");
  loop->StartExpr.reset(Expr(script, "1"));
  loop->LimitExpr.reset(Expr(script, "2"));
  Assign(*loop, "n", "n + 1", 3);
  auto* test = Add(Main(), new TfsIfStmt(&script, "", Pos(4)));
  test->Test.reset(Expr(script, "n > 0"));
  Call(*test, Dsg(script, "P"), 5);
  Add(Main(), new TfsBreakStmt(&script, "", Pos(6))); // reports nothing

  std::vector<std::string> seen;
  // Only the global unit has a handler: statements of the script and of the procedure frame
  // still report, each with its own frame as sender.
  global.OnRunLine = TfsRunLineEvent(
      nullptr, [&](TfsScript* sender, const AnsiString& unit, const AnsiString& pos) {
        std::string who = sender == &script ? "main" : sender == proc->LocalScript() ? "P" : "?";
        seen.push_back(who + "@" + pos + unit);
      });
  script.RunProgram();
  EXPECT_EQ(seen, (std::vector<std::string>{"main@1:1", "main@2:1", "main@3:1", "main@3:1",
                                            "main@4:1", "main@5:1", "P@20:1"}));

  seen.clear();
  script.OnRunLine = TfsRunLineEvent(
      nullptr, [&](TfsScript*, const AnsiString&, const AnsiString&) { seen.push_back("own"); });
  script.RunProgram();
  EXPECT_EQ(seen.size(), 7u);
  EXPECT_EQ(seen.front(), "own");
}

TEST_F(ScriptTest, RunErrorLeavesVariablesAsAssignedAndFlagsClear) {
  AddVariable(script, "n", "Integer", Variant(0));
  AddVariable(script, "s", "String");
  AddVariable(script, "v", "Variant", Variant("x"));
  TfsProcVariable* proc = AddProc(script, "P", "", {}, false);
  Assign(Body(proc), "s", "v + 1"); // conversion error inside a procedure
  Assign(Main(), "n", "5");
  Call(Main(), Dsg(script, "P"));
  Assign(Main(), "n", "6");
  EXPECT_EQ(RunError(script), AnsiString(SInvalidVarCast()));
  EXPECT_EQ(Value("n"), Variant(5));
  EXPECT_FALSE(proc->Running);
  EXPECT_FALSE(proc->LocalScript()->ExitPending);
}

} // namespace

// ---- compiled from source -----------------------------------------------------------------------

namespace {

class SourceTest : public ScriptTest {
protected:
  void SetUp() override {
    ScriptTest::SetUp();
    global.DeclareScriptMethod("procedure Fail(const Msg: String)",
                               [](TObject*, TClass, const AnsiString&, Variant& args) {
                                 throw Exception(args.GetElement({0}).AsString());
                                 return Variant();
                               });
  }
  // Compiles and runs; "" or the compile error / run error text.
  std::string Run(const std::string& source) {
    script.ClearScriptProgram();
    TStringList lines;
    lines.SetText(source);
    script.SetLines(&lines);
    if (!script.CompileSource())
      return "compile: " + script.CompileErrorText + "@" + script.CompileErrorPos;
    return RunError(script);
  }
};

TEST_F(SourceTest, MendedFaultsThroughCompiledPrograms) {
  // A break outside any loop ends the procedure body only.
  EXPECT_EQ(Run("var n: Integer;\r\n"
                "procedure Stray; begin break; n := n + 100 end;\r\n"
                "begin n := 0; Stray; n := n + 1 end."),
            "");
  EXPECT_EQ(Value("n"), Variant(1));

  // A recursive call passing its own local by var keeps the callee's change.
  EXPECT_EQ(Run("var r: Integer;\r\n"
                "procedure Count(depth: Integer; var total: Integer);\r\n"
                "var mine: Integer;\r\n"
                "begin\r\n"
                "  total := total + 1;\r\n"
                "  if depth > 0 then begin mine := 0; Count(depth - 1, mine); total := total + "
                "mine end\r\n"
                "end;\r\n"
                "begin r := 0; Count(3, r) end."),
            "");
  EXPECT_EQ(Value("r"), Variant(4));

  // A compound assignment takes the target's value before the value is computed, also on the
  // path that computes doubles in place; an overflow still leaves through the general operator.
  EXPECT_EQ(Run("var x: Double;\r\n"
                "function Bump: Double; begin x := 100.0; Result := 1.5 end;\r\n"
                "begin x := 2.0; x := x + Bump * 1.0 end."),
            "");
  EXPECT_EQ(Value("x"), Variant(3.5));
  EXPECT_EQ(Run("var x: Double; begin x := 1e308; x := x * (x - 0.5) end."),
            AnsiString(SOverflow()));
  EXPECT_EQ(Value("x"), Variant(1e308));

  // 'x' + c is not folded into c + 'x'.
  EXPECT_EQ(Run("var c: Char; begin c := 'y'; c := 'x' + c end."), "");
  EXPECT_EQ(Value("c"), Variant("xy"));
}

TEST_F(SourceTest, ErrorsTryAndExitInCompiledPrograms) {
  EXPECT_EQ(Run("var log: String;\r\n"
                "procedure P;\r\n"
                "begin\r\n"
                "  try log := log + 'a'; exit; log := log + '-' finally log := log + 'b' end;\r\n"
                "  log := log + '-'\r\n"
                "end;\r\n"
                "begin\r\n"
                "  log := '';\r\n"
                "  try Fail('x'); log := log + '-' except log := log + 'c' end;\r\n"
                "  P;\r\n"
                "  Fail('stopped ' + log);\r\n"
                "  log := '-'\r\n"
                "end."),
            "stopped cab");
  EXPECT_EQ(Value("log"), Variant("cab"));
  // The statement that was running when the error left the program, kept without a handler.
  EXPECT_EQ(script.LastRunPos(), "11:3");
  EXPECT_EQ(script.LastRunUnit(), "");
  EXPECT_EQ(Run("procedure Q;\r\nbegin\r\n  Fail('in Q')\r\nend;\r\nbegin Q end."), "in Q");
  EXPECT_EQ(script.LastRunPos(), "3:3");
}

TEST_F(SourceTest, RunLinePositionsComeFromTheSource) {
  std::vector<std::string> positions;
  script.OnRunLine =
      TfsRunLineEvent(nullptr, [&](TfsScript*, const AnsiString&, const AnsiString& pos) {
        positions.push_back(pos);
      });
  EXPECT_EQ(Run("var i, n: Integer;\r\n"
                "begin\r\n"
                "  n := 0;\r\n"
                "  for i := 1 to 3 do\r\n"
                "    n := n + i;\r\n"
                "end."),
            "");
  EXPECT_EQ(Value("n"), Variant(6));
  EXPECT_EQ(positions, (std::vector<std::string>{"3:3", "4:3", "5:5", "5:5", "5:5"}));
}

} // namespace
