// Syntax tree to program: sources of all four languages compiled into scripts and run.
#include "tests/script/InterpreterSupport.h"
#include "tests/script/ProgramShapes.h"

#include "platform/rtl/Handles.h"
#include "platform/rtl/StringLists.h"
#include "tests/script/ClassesUnit.h"
#include "script/fs_iilparser.h"
#include "script/fs_iolehelper.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>
#include <string>

namespace {

// Fixture with two scripts: global holds the base types and is the parent of script, so names in
// compiled programs can be resolved through global.
class Program : public ::testing::Test {
protected:
  void SetUp() override {
    interp_test::DeclareBaseTypes(global);
    script.ParentScript = &global;
  }
  // "" on success, else "message@line:col" (and "@unit" when a unit failed).
  std::string Compile(const std::string& source, const char* language = "PascalScript") {
    // Clearing first lets one test compile several sources into the same script in turn, each
    // starting from an empty program.
    script.ClearScriptProgram();
    script.SetSyntaxType(language);
    TStringList lines;
    lines.SetText(source);
    script.SetLines(&lines);
    if (script.CompileSource()) return "";
    std::string error = script.CompileErrorText + "@" + script.CompileErrorPos;
    if (!script.CompileErrorUnit.empty()) error += "@" + script.CompileErrorUnit;
    return error;
  }
  // Throws instead of returning null, so a missing item fails the test rather than crashing it.
  Variant Value(const char* name) {
    TfsCustomVariable* item = script.FindScriptItem(name);
    if (!item) throw std::runtime_error(std::string("no item ") + name);
    return item->ReadValue();
  }

  // Declared before script, so it is built first and destroyed last, outliving the script that
  // points to it as its parent.
  TfsScript global{nullptr};
  TfsScript script{nullptr};
};

// Programs that use the platform's classes through the product's own bindings.
class ClassProgram : public Program {
protected:
  void SetUp() override {
    Program::SetUp();
    // Puts the global script unit above global, so the lookup chain runs from script to global to
    // the global unit, which supplies the platform classes.
    global.ParentScript = GlobalScriptUnit();
  }
};

// Initial values are assigned only when the program runs: after compiling, i still reads 0 and s
// reads empty.
TEST_F(Program, InitialValuesAreAssignedWhereTheDeclarationStands) {
  ASSERT_EQ(Compile("var i: Integer = 5; s: String; begin s := 'x' end."), "");
  EXPECT_EQ(Value("i"), Variant(std::int32_t(0)));
  EXPECT_EQ(Value("s"), Variant(""));
  script.RunProgram();
  EXPECT_EQ(Value("i"), Variant(std::int32_t(5)));
  EXPECT_EQ(Value("s"), Variant("x"));
}

// Build errors carry the position of the element being built; a leaf's position is the one
// just after its token.
TEST_F(Program, ParametersDefaultsAndArgumentCounts) {
  const std::string declarations = "var r: Integer;\r\n"
                                   "procedure P(a: Integer; b: Integer = 2);\r\n"
                                   "begin r := a * 10 + b end;\r\n";
  // P(1) uses the default b = 2, so r = 1 * 10 + 2 = 12.
  ASSERT_EQ(Compile(declarations + "begin P(1) end."), "");
  script.RunProgram();
  EXPECT_EQ(Value("r"), Variant(std::int32_t(12)));
  EXPECT_EQ(Compile(declarations + "begin P() end."), "Not enough actual parameters@4:8");
  EXPECT_EQ(Compile(declarations + "begin P(1, 2, 3) end."), "Too many actual parameters@4:8");
  EXPECT_EQ(Compile(declarations + "begin P('a') end."),
            "Incompatible types: 'Integer', 'String'@4:8");
  // A var argument must be something that can be written back.
  EXPECT_EQ(Compile("procedure Q(var a: Integer); begin a := 1 end; begin Q(1 + 2) end."),
            "Variable required@1:55");
}

// Checks constant folding, array bounds and type errors: array[1..3] gets bounds 1..3, array[3]
// gets bounds 0..2, and array[2, 1..2] has two dimensions.
TEST_F(Program, ConstantsArraysAndTypeErrors) {
  ASSERT_EQ(Compile("const c = 2 * 3; var x: Integer; a: array[1..3] of Integer; "
                    "b: array[3] of Integer; m: array[2, 1..2] of String;\r\n"
                    "begin x := c; a[2] := 7; b[0] := a[2] + 1 end."),
            "");
  script.RunProgram();
  // c folds to 2 * 3 = 6; b[0] gets a[2] + 1 = 7 + 1 = 8, read below at index 0 because b starts
  // at 0.
  EXPECT_EQ(Value("x"), Variant(std::int32_t(6)));
  Variant a = Value("a");
  EXPECT_EQ(VarArrayLowBound(a, 1), 1);
  EXPECT_EQ(VarArrayHighBound(a, 1), 3);
  Variant b = Value("b");
  EXPECT_EQ(VarArrayLowBound(b, 1), 0);
  EXPECT_EQ(VarArrayHighBound(b, 1), 2);
  EXPECT_EQ(b.GetElement({0}), Variant(std::int32_t(8)));
  EXPECT_EQ(VarArrayDimCount(Value("m")), 2);

  struct Case {
    const char* source;
    const char* error;
  } cases[] = {
      {"const c = 1; begin c := 1 end.", "Left side cannot be assigned to@1:20"},
      {"var s: String; begin s.Length end.", "Strings doesn't have properties or methods@1:30"},
      {"var s: String; begin for s := 1 to 2 do end.",
       "For loop variable must be numeric variable@1:27"},
      {"var i: Integer; begin i := 'a' end.", "Incompatible types: 'Integer', 'String'@1:23"},
      {"var i: Integer; begin i := 1.5 end.", "Incompatible types: 'Integer', 'Extended'@1:23"},
      {"begin x := 1 end.", "Undeclared identifier: 'x'@1:8"},
      {"var a: TNoSuchClass; begin end.", "Unknown type: 'TNoSuchClass'@1:6"},
      {"var a, a: Integer; begin end.", "Identifier redeclared: 'a'@1:9"},
      {"var i: Integer; begin i := 1 + 'a' end.", "Incompatible types@1:31"},
      {"var i: Integer; begin i[1] := 0 end.", "Array type required@1:25"},
      {"const c = 1 div 0; begin end.", ""},
  };
  for (const Case& c : cases) {
    std::string error = Compile(c.source);
    // An empty expected error only requires that compiling fails, whatever the message.
    if (*c.error == 0) {
      // Errors of the platform while evaluating a constant become the compile error too.
      EXPECT_NE(error, "") << c.source;
      continue;
    }
    EXPECT_EQ(error, c.error) << c.source;
  }
}

// 100000 by 100000 is 10^10 elements; the declaration must be rejected with the platform's
// out-of-memory text at compile time.
TEST_F(Program, HugeArraysAreRefusedInsteadOfExhaustingTheMemory) {
  EXPECT_EQ(Compile("var a: array[100000, 100000] of Integer; begin end."),
            SOutOfMemory() + "@1:28");
}

TEST_F(Program, DeclarationOrder) {
  // Procedures are declared before any body is built, so a call may precede the text.
  ASSERT_EQ(Compile("var r: Integer;\r\n"
                    "procedure A; begin B end;\r\n"
                    "procedure B; begin r := 1 end;\r\n"
                    "begin A end."),
            "");
  script.RunProgram();
  EXPECT_EQ(Value("r"), Variant(std::int32_t(1)));
  // Bodies and variables are built in text order.
  EXPECT_EQ(Compile("procedure P; begin g := 1 end; var g: Integer; begin end."),
            "Undeclared identifier: 'g'@1:21");
}

// Selector 1 matches x = 1 even though its statement is empty, so the else branch is skipped and r
// keeps 0.
TEST_F(Program, CaseSelectorWithAnEmptyStatementMatches) {
  ASSERT_EQ(Compile("var x, r: Integer;\r\n"
                    "begin x := 1; r := 0; case x of 1: ; else r := 9 end end."),
            "");
  script.RunProgram();
  EXPECT_EQ(Value("r"), Variant(std::int32_t(0)));
}

// JScript and BasicScript programs may assign to names that were never declared; the assignment
// creates an item that Value can find, so y is 2 and x is 3 after the runs.
TEST_F(Program, UndeclaredNamesInLanguagesWithoutDeclarations) {
  ASSERT_EQ(Compile("x = 1; y = x + 1;", "JScript"), "");
  script.RunProgram();
  EXPECT_EQ(Value("y"), Variant(std::int32_t(2)));
  ASSERT_EQ(Compile("x = 3\r\n", "BasicScript"), "");
  script.RunProgram();
  EXPECT_EQ(Value("x"), Variant(std::int32_t(3)));
}

TEST_F(Program, UnitTreesFromTheHost) {
  // The unit's text is compiled by the walker; OnGetILUnit may hand over a ready tree instead.
  TfsILParser unitParser(nullptr);
  // The unit is parsed on its own into a tree and saved as text; it assigns to an undeclared name,
  // so building it must fail.
  unitParser.UseGrammar("PascalScript");
  ASSERT_TRUE(unitParser.SourceToIL("begin\r\n  undeclared := 1\r\nend."));
  const AnsiString unitTree = unitParser.SyntaxTree().SaveToString();
  // OnGetUnit answers nothing here, so the unit's content comes only from the tree OnGetILUnit
  // hands over.
  script.OnGetUnit = TfsGetUnitEvent(nullptr, [](TfsScript*, const AnsiString&, AnsiString&) {});
  script.OnGetILUnit =
      TfsGetUnitEvent(nullptr, [&](TfsScript*, const AnsiString& name, AnsiString& text) {
        if (name == "u.pas") text = unitTree;
      });
  EXPECT_EQ(Compile("uses 'u.pas'; begin end."), "Undeclared identifier: 'undeclared'@2:13@u.pas");
  // With OnGetILUnit cleared, the source text from OnGetUnit is compiled instead, and the unit
  // variable's initial value 4 is in place by the time the main block reads it.
  script.OnGetILUnit = nullptr;
  script.OnGetUnit = TfsGetUnitEvent(nullptr, [](TfsScript*, const AnsiString&, AnsiString& text) {
    text = "var fromUnit: Integer = 4; begin end.";
  });
  ASSERT_EQ(Compile("uses 'v.pas'; var x: Integer; begin x := fromUnit end."), "");
  script.RunProgram();
  EXPECT_EQ(Value("x"), Variant(std::int32_t(4)));
}

// Traced: Count is 3 after the first with, so n = 3; the double with adds 3 more for 6; after
// v.Add('d') the late-bound v.Count adds 4, giving 10. L[1] reads the default property, 'b'.
TEST_F(ClassProgram, ConstructionMembersWithAndLateBinding) {
  ASSERT_EQ(Compile("var L: TStringList; n: Integer; t, u: String; v: Variant;\r\n"
                    "begin\r\n"
                    "  L := TStringList.Create;\r\n"
                    "  L.Add('a'); L.Add('b');\r\n"
                    "  with L do begin Add('c'); n := Count end;\r\n"
                    "  with L, L do n := n + Count;\r\n"
                    "  t := L[1]; L.Strings[0] := 'z'; u := L.Strings[0];\r\n"
                    "  v := L;\r\n"
                    "  v.Add('d');\r\n"
                    "  n := n + v.Count;\r\n"
                    "  L.Free;\r\n"
                    "end."),
            "");
  // Nested with statements get hidden variables named by the smallest free numbers.
  EXPECT_NE(script.FindLocalScriptItem("0"), nullptr);
  EXPECT_NE(script.FindLocalScriptItem("1"), nullptr);
  EXPECT_NE(script.FindLocalScriptItem("2"), nullptr);
  script.RunProgram();
  EXPECT_EQ(Value("n"), Variant(std::int32_t(10)));
  EXPECT_EQ(Value("t"), Variant("b"));
  EXPECT_EQ(Value("u"), Variant("z"));
  // The program freed its list itself.
  EXPECT_FALSE(IsLiveHandle(Value("L").AsInteger()));

  // The C++Script form: new creates the list, delete frees it, and L[1] again reads the default
  // property, here "y".
  ASSERT_EQ(Compile("TStringList L = new TStringList; string t; int n;\r\n"
                    "{ L.Add(\"x\"); L.Add(\"y\"); t = L[1]; n = L.Count; delete L; }",
                    "C++Script"),
            "");
  script.RunProgram();
  EXPECT_EQ(Value("t"), Variant("y"));
  EXPECT_EQ(Value("n"), Variant(std::int32_t(2)));
  EXPECT_FALSE(IsLiveHandle(Value("L").AsInteger()));

  struct Case {
    const char* source;
    const char* error;
  } cases[] = {
      {"var L: TStringList; s: String; begin s := L.Strings end.", "Index required@1:52"},
      {"var L: TStringList; begin L.Nothing end.", "Undeclared identifier: 'Nothing'@1:36"},
      {"var n: Integer; begin with n do n := 1 end.", "Class type required@1:29"},
      {"var n: Integer; begin with n do ; end.", "Class type required@1:29"},
      {"var L: TStringList; p: String; begin p := @L.Add end.", "Variable required@1:44"},
      {"var o: TObject; s: String; begin s := o[0] end.",
       "Class TObject does not have a default property@1:41"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Compile(c.source), c.error) << c.source;
  // new on a name that is no class fails with the same message as with on a non-object.
  EXPECT_EQ(Compile("int n; { n = new Integer; }", "C++Script"), "Class type required@1:25");

  // @Name stands for the name itself (a procedure assigned to an event).
  ASSERT_EQ(Compile("var p: String; procedure Q; begin end; begin p := @Q end."), "");
  script.RunProgram();
  EXPECT_EQ(Value("p"), Variant("Q"));
}

TEST_F(ClassProgram, LateBindingRefusesValuesThatAreNoObjects) {
  // The variant is empty while the program is built, so the member is looked up when the
  // statement runs; a number that is no live object's handle is not taken as an object.
  ASSERT_EQ(Compile("var v: Variant = 987654321; n: Integer; begin n := v.Count end."), "");
  try {
    script.RunProgram();
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    // The message names the value that was tried as an object.
    EXPECT_EQ(e.Message(), "Class type required (987654321: no object)");
  }
}

namespace {
// An automation object that records the calls it receives.
class FakeAutomation : public IDispatchLike {
public:
  // Keeps only a reference to calls, so the vector must outlive this object.
  explicit FakeAutomation(std::vector<std::string>& calls) : calls_(calls) {}
  // Every lookup gets a new id equal to the count of names seen so far, so ids start at 1 and a
  // name looked up twice gets two ids.
  DispatchResult GetIDOfName(const WideString& name, std::int32_t& id) override {
    names_.push_back(WideToAnsi(name));
    id = static_cast<std::int32_t>(names_.size());
    return S_DISPATCH_OK;
  }
  DispatchResult Invoke(std::int32_t id, unsigned flags, std::vector<Variant>& args,
                        Variant* result, DispatchExceptionInfo*) override {
    // The id indexes names_ from 1, so it must come from an earlier GetIDOfName on this object;
    // each record is name/flags followed by every argument as text.
    std::string call = names_[static_cast<std::size_t>(id - 1)] + "/" + std::to_string(flags);
    for (const Variant& a : args)
      call += " " + VarToStr(a);
    calls_.push_back(call);
    // Every call that asks for a result receives 7.
    if (result) *result = Variant(std::int32_t(7));
    return S_DISPATCH_OK;
  }

private:
  std::vector<std::string>& calls_;
  std::vector<std::string> names_;
};
} // namespace

// App is a Variant in global holding the fake object, so each member is resolved only when its
// statement runs, and each access turns into one recorded call, in statement order.
TEST_F(Program, AutomationMembersAreBoundAtRunTime) {
  std::vector<std::string> calls;
  global.DeclareScriptVariable("App", "Variant",
                               Variant(static_cast<IDispatchLike*>(new FakeAutomation(calls))));
  ASSERT_EQ(
      Compile("var n: Integer; begin App.Visible := True; n := App.Item(2, 'x'); App.Quit end."),
      "");
  script.RunProgram();
  EXPECT_EQ(Value("n"), Variant(std::int32_t(7)));
  // Three statements give three calls: the property assignment with flags 4 and the value True,
  // the call with a result with flags 3 and both arguments, and the plain call with flags 1.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0], "Visible/4 True");
  EXPECT_EQ(calls[1], "Item/3 2 x");
  EXPECT_EQ(calls[2], "Quit/1");
}

// The same programs in the four languages give the same results.
TEST_F(Program, SameResultsInEveryLanguage) {
  struct Case {
    const char* language;
    const char* source;
  };
  // Each version sums the factorials of 1 to 5: 1 + 2 + 6 + 24 + 120 = 153.
  const Case recursion[] = {
      {"PascalScript", "var r, i: Integer;\r\n"
                       "function Fact(n: Integer): Integer;\r\n"
                       "begin\r\n"
                       "  if n <= 1 then Result := 1 else Result := n * Fact(n - 1)\r\n"
                       "end;\r\n"
                       "begin\r\n"
                       "  r := 0;\r\n"
                       "  for i := 1 to 5 do r := r + Fact(i);\r\n"
                       "end."},
      {"C++Script", "int r, i;\r\n"
                    "int Fact(int n) { if (n <= 1) return 1; else return n * Fact(n - 1); }\r\n"
                    "{ r = 0; for (i = 1; i <= 5; i++) r += Fact(i); }"},
      {"JScript", "function Fact(n) { if (n <= 1) return 1; else return n * Fact(n - 1); }\r\n"
                  "r = 0; for (i = 1; i <= 5; i++) r += Fact(i);"},
      {"BasicScript", "dim r, i\r\n"
                      "function Fact(n)\r\n"
                      "  if n <= 1 then\r\n"
                      "    return 1\r\n"
                      "  else\r\n"
                      "    return n * Fact(n - 1)\r\n"
                      "  end if\r\n"
                      "end function\r\n"
                      "r = 0\r\n"
                      "for i = 1 to 5\r\n"
                      "  r = r + Fact(i)\r\n"
                      "next\r\n"},
  };
  for (const Case& c : recursion) {
    ASSERT_EQ(Compile(c.source, c.language), "") << c.language;
    script.RunProgram();
    EXPECT_EQ(Value("r"), Variant(std::int32_t(153))) << c.language;
  }

  // Traced: the while loop adds the odd k up to 9, so s = 25 and k ends at 10. Subtracting 3 until
  // k < 0 gives 7, 4, 1, -2. The case for -2 doubles s to 50. The division by zero raises, and the
  // handler adds 1, giving 51. The C-like versions loop while k >= 0, which is the same test as
  // until k < 0.
  const Case control[] = {
      {"PascalScript", "var s, k: Integer;\r\n"
                       "begin\r\n"
                       "  s := 0; k := 0;\r\n"
                       "  while k < 10 do begin\r\n"
                       "    k := k + 1; if k mod 2 = 0 then continue; s := s + k\r\n"
                       "  end;\r\n"
                       "  repeat k := k - 3 until k < 0;\r\n"
                       "  case k of -2: s := s * 2; else s := 0 end;\r\n"
                       "  try s := s div 0 except s := s + 1 end;\r\n"
                       "end."},
      {"C++Script", "int s, k;\r\n"
                    "{\r\n"
                    "  s = 0; k = 0;\r\n"
                    "  while (k < 10) { k++; if (k % 2 == 0) continue; s += k; }\r\n"
                    "  do k -= 3; while (k >= 0);\r\n"
                    "  switch (k) { case -2: s = s * 2; break; default: s = 0; }\r\n"
                    "  try { s = s div 0; } except { s = s + 1; }\r\n"
                    "}"},
      {"JScript", "s = 0; k = 0;\r\n"
                  "while (k < 10) { k++; if (k % 2 == 0) continue; s += k; }\r\n"
                  "do k -= 3; while (k >= 0);\r\n"
                  "switch (k) { case -2: s = s * 2; break; default: s = 0; }\r\n"
                  "try { s = s div 0; } except { s = s + 1; }\r\n"},
      {"BasicScript", "dim s, k\r\n"
                      "s = 0 : k = 0\r\n"
                      "while k < 10\r\n"
                      "  k = k + 1\r\n"
                      "  if k mod 2 = 0 then continue\r\n"
                      "  s = s + k\r\n"
                      "wend\r\n"
                      "do\r\n"
                      "  k = k - 3\r\n"
                      "loop until k < 0\r\n"
                      "select case k\r\n"
                      "case -2\r\n"
                      "  s = s * 2\r\n"
                      "case else\r\n"
                      "  s = 0\r\n"
                      "end select\r\n"
                      "try\r\n"
                      "  s = s \\ 0\r\n"
                      "catch\r\n"
                      "  s = s + 1\r\n"
                      "end try\r\n"},
  };
  for (const Case& c : control) {
    ASSERT_EQ(Compile(c.source, c.language), "") << c.language;
    script.RunProgram();
    EXPECT_EQ(Value("s"), Variant(std::int32_t(51))) << c.language;
    EXPECT_EQ(Value("k"), Variant(std::int32_t(-2))) << c.language;
  }
}

TEST_F(Program, BuildingWorkGrowsLinearlyWithTheProgram) {
  // Four times the lines may cost four times the work, not sixteen: no declaration or statement
  // may search what was built before it.
  for (int shape = 0; shape < program_shapes::ShapeCount; ++shape) {
    std::uint64_t work[2];
    const int lines[2] = {1000, 4000};
    for (int i = 0; i < 2; ++i) {
      const std::string source = program_shapes::ProgramOf(shape, lines[i]);
      // ElementsExamined is a static counter, so the work of one compile is its difference across
      // that compile.
      const std::uint64_t before = TfsILParser::ElementsExamined();
      ASSERT_EQ(Compile(source), "") << program_shapes::ShapeName(shape);
      work[i] = TfsILParser::ElementsExamined() - before;
    }
    // The lower bound shows the counter measured the compile at all; the upper bound allows 5
    // times the work for 4 times the lines, leaving room for fixed overhead while rejecting
    // quadratic growth.
    EXPECT_GT(work[0], 1000u) << program_shapes::ShapeName(shape);
    EXPECT_LT(work[1], work[0] * 5) << program_shapes::ShapeName(shape);
  }
}

// Runs work on a thread with a 1 MB stack (a host's worker thread may have no more), and waits.
void OnSmallStack(const std::function<void()>& work) {
  // The stack size is set on the attributes before the thread is created; work is handed over as a
  // raw pointer, which stays valid because pthread_join waits before work goes out of scope.
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 1024 * 1024);
  pthread_t thread;
  // A lambda with no captures converts to the plain function pointer that pthread_create requires.
  auto run = [](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

// Joins count copies of term with op between them, e.g. ("1", "+", 3) gives "1+1+1"; a count of 0
// gives an empty string.
std::string Repeated(const std::string& term, const std::string& op, int count) {
  std::string text;
  text.reserve((term.size() + op.size()) * static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += op;
    text += term;
  }
  return text;
}

// A price request may hold an expression of many thousand terms; checking, running and freeing
// it must not take a stack frame per operator.
TEST(LongExpressions, ChainsOfOperatorsCompileAndRunOnASmallStack) {
  struct Case {
    const char* language;
    const char* before; // the program up to the expression assigned to x
    const char* after;
    std::string expression;
    Variant expected;
  };
  const int n = 20000;
  // Expected values: 200000 ones added give 200000; n copies of 'ab' give length 2n; 1 - 1 - ...
  // with n ones gives 1 - (n - 1) = 2 - n; the expected -1 for the C++Script product means the n
  // twos must multiply out to 0.
  const Case cases[] = {
      {"PascalScript", "var x: Variant;\r\nbegin x := ", "; end.", Repeated("1", "+", 200000),
       Variant(std::int32_t(200000))},
      {"PascalScript", "var x: Variant;\r\nbegin x := ", "; end.", Repeated("True", " and ", n),
       Variant(true)},
      {"PascalScript", "var x: Variant;\r\nbegin x := Length(", "); end.", Repeated("'ab'", "+", n),
       Variant(std::int32_t(2 * n))},
      {"C++Script", "Variant x;\r\n{ x = ", "; }", Repeated("2", "*", n) + "-1",
       Variant(std::int32_t(-1))},
      {"C++Script", "Variant x;\r\n{ x = ", "; }", Repeated("True", "&&", n), Variant(true)},
      {"JScript", "x = Length(", ");", Repeated("\"ab\"", "+", n), Variant(std::int32_t(2 * n))},
      {"JScript", "x = ", ";", Repeated("False", "||", n), Variant(false)},
      {"BasicScript", "dim x\r\nx = Length(", ")\r\n", Repeated("\"ab\"", "&", n),
       Variant(std::int32_t(2 * n))},
      {"BasicScript", "dim x\r\nx = ", "\r\n", Repeated("1", " - ", n), Variant(2 - n)},
  };
  // Each case gets its own script on a fresh small-stack thread; error and value are captured by
  // reference and checked only after the thread has ended.
  for (const Case& c : cases) {
    std::string error;
    Variant value;
    OnSmallStack([&] {
      TfsScript script(nullptr);
      script.ParentScript = GlobalScriptUnit();
      script.SetSyntaxType(c.language);
      TStringList lines;
      lines.SetText(c.before + c.expression + c.after);
      script.SetLines(&lines);
      if (!script.CompileSource()) {
        error = script.CompileErrorText + "@" + script.CompileErrorPos;
        return;
      }
      script.RunProgram();
      value = script.FindScriptItem("x")->ReadValue();
    });
    EXPECT_EQ(error, "") << c.language << " " << c.expression.substr(0, 20);
    EXPECT_EQ(value, c.expected) << c.language << " " << c.expression.substr(0, 20);
  }
}

// On a small stack, nesting ends with "Program too complex" before the stack does, and whatever
// still compiles also runs: parentheses, chains inside each level, calls inside each level.
TEST(LongExpressions, DeepNestingStopsBeforeASmallStackRunsOut) {
  // Forty ones joined by +, so each chains level adds 40 to the value.
  const std::string chain = Repeated("1", "+", 40);
  const struct {
    const char* shape;
    std::function<std::string(const std::string&)> level;
  } shapes[] = {
      {"parentheses", [](const std::string& inner) { return "(" + inner + ")"; }},
      {"chains", [&](const std::string& inner) { return "(" + inner + ")+" + chain; }},
      {"calls", [&](const std::string& inner) { return "f((" + inner + ")+" + chain + ")"; }},
  };
  for (const auto& shape : shapes) {
    std::string expression = "1";
    int depth = 0;
    std::string outcome;
    // Ten levels are added per round until a compile fails, the value is wrong, or depth reaches
    // 20000; in that last case outcome stays empty and the expectation below fails.
    while (outcome.empty() && depth < 20000) {
      for (int i = 0; i < 10; ++i, ++depth)
        expression = shape.level(expression);
      OnSmallStack([&] {
        TfsScript script(nullptr);
        script.ParentScript = GlobalScriptUnit();
        TStringList lines;
        lines.SetText("var x: Variant;\r\n"
                      "function f(a: Variant): Variant; begin Result := a - 40 end;\r\n"
                      "begin x := " +
                      expression + "; end.");
        script.SetLines(&lines);
        if (!script.CompileSource()) {
          outcome = script.CompileErrorText;
          return;
        }
        script.RunProgram();
        const Variant x = script.FindScriptItem("x")->ReadValue();
        // Parentheses keep the value at 1, and a calls level f((inner)+chain) gives inner + 40 -
        // 40, also unchanged; only chains grow, by 40 per level, so at depth 30 x must be 1201.
        if (x != Variant(std::int32_t(1 + (shape.shape == std::string("chains") ? 40 * depth : 0))))
          outcome = "wrong value " + VarToStr(x);
      });
    }
    EXPECT_EQ(outcome, "Program too complex") << shape.shape << " at depth " << depth;
  }
}

// Appending to a text variable grows its text where it is (with spare room), so that building a
// text in a loop takes linear time: the text moves only when its room runs out.
TEST(TextBuilding, AppendingGrowsTheTextInPlace) {
  struct Case {
    const char* language;
    const char* source; // appends 20000 times, calling Mark after each append
    std::size_t length;
  };
  // Expected lengths: Copy(t, 2, 1) appends one character 20000 times; the Variant case starts
  // with 'x' and appends a digit and ';' each time, so 1 + 2 * 20000 = 40001.
  const Case cases[] = {
      {"PascalScript",
       "var s, t: String; i: Integer;\r\nbegin t := 'abc'; s := '';\r\n"
       "for i := 1 to 20000 do begin s := s + Copy(t, 2, 1); Mark; end; end.",
       20000},
      {"PascalScript",
       "var s: Variant; i: Integer;\r\nbegin s := 'x';\r\n"
       "for i := 1 to 20000 do begin s := s + IntToStr(i mod 10) + ';'; Mark; end; end.",
       40001},
      {"C++Script",
       "string s; int i;\r\n{ s = \"\"; for (i = 0; i < 20000; i++) { s += \"ab\"; Mark(); } }",
       40000},
      {"JScript", "s = \"\"; for (i = 0; i < 20000; i++) { s = s + \"a\" + \"b\"; Mark(); }",
       40000},
      {"BasicScript",
       "dim s, i\r\ns = \"\"\r\nfor i = 1 to 20000\r\n  s = s & \"a\"\r\n  Mark\r\nnext\r\n",
       20000},
  };
  for (const Case& c : cases) {
    TfsScript script(nullptr);
    script.ParentScript = GlobalScriptUnit();
    script.SetSyntaxType(c.language);
    int moves = 0;
    const char* last = nullptr;
    // Mark compares the address of s's stored text with the address seen at the previous call; the
    // first call counts as a move because last starts null.
    script.DeclareScriptMethod(
        "procedure Mark", [&](TObject*, TClass, const AnsiString&, Variant&) {
          const char* text = script.FindScriptItem("s")->StoredValue.RawString().data();
          if (text != last) ++moves;
          last = text;
          return Variant();
        });
    TStringList lines;
    lines.SetText(c.source);
    script.SetLines(&lines);
    ASSERT_TRUE(script.CompileSource()) << c.language << ": " << script.CompileErrorText;
    script.RunProgram();
    EXPECT_EQ(script.FindScriptItem("s")->StoredValue.RawString().size(), c.length) << c.source;
    // At most 99 moves over 20000 appends, so the text must mostly grow where it is.
    EXPECT_LT(moves, 100) << c.source;
  }
}

// The in-place growth is invisible: a copy keeps its text, the target is read before the values,
// and whatever the values do to the target is overwritten as before.
TEST(TextBuilding, AppendingKeepsTheMeaningOfTheAssignment) {
  const struct {
    const char* source;
    const char* expected; // r after the run
  } cases[] = {
      {"var s, t, r: String;\r\nbegin s := 'ab'; t := s; s := s + 'c'; r := t + '/' + s; end.",
       "ab/abc"},
      {"var s, r: String;\r\nfunction F: String; begin s := 'changed'; Result := '!' end;\r\n"
       "begin s := 'ab'; s := s + 'c'; s := s + F; r := s; end.",
       "abc!"},
      {"var s, r: String;\r\nfunction F: String; begin s := 'changed'; Result := '!' end;\r\n"
       "begin s := 'ab'; s := s + 'c'; s := s + 'd' + F + 'e'; r := s; end.",
       "abcd!e"},
      {"var s: Variant; r: String;\r\nbegin s := '1'; s := s + '2' + 3; r := s; end.", "15"},
      {"var s: Variant; r: String;\r\nbegin s := 5; s := s + 1 + 2; r := s; end.", "8"},
      {"var s: Variant; r: String;\r\nbegin s := '5'; s := s + 2; r := s; end.", "7"},
      {"var s, r: String;\r\nbegin s := 'ab'; s := s + s; s := s + s + s; r := s; end.",
       "abababababab"},
  };
  // Case traces: t := s copies, so t keeps 'ab' while s becomes 'abc'. F sets s to 'changed', but
  // s was already read, so s + F gives 'abc!'. For the Variant s, '1' + '2' concatenates to '12',
  // then adding 3 gives 15, while '5' + 2 gives 7 and s + s three times over gives twelve
  // characters.
  for (const auto& c : cases) {
    TfsScript script(nullptr);
    script.ParentScript = GlobalScriptUnit();
    TStringList lines;
    lines.SetText(c.source);
    script.SetLines(&lines);
    ASSERT_TRUE(script.CompileSource()) << c.source << ": " << script.CompileErrorText;
    script.RunProgram();
    EXPECT_EQ(VarToStr(script.FindScriptItem("r")->ReadValue()), c.expected) << c.source;
  }
}

} // namespace
