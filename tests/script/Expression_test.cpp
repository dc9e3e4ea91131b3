// Expressions (tree building, precedence, typing, fast paths, variant rules, sets, in/is,
// compound-assignment folding) and designators (string characters, array elements, arguments).
#include "tests/script/InterpreterSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <typeinfo>

using namespace interp_test;

namespace {

class ExpressionTest : public ::testing::Test {
protected:
  // The class chain TObject, TPersistent, TStrings, TStringList gives the is tests a hierarchy to
  // check against.
  void SetUp() override {
    DeclareBaseTypes(global);
    global.DeclareScriptClass(TObject::StaticClass(), "");
    global.DeclareScriptClass(TPersistent::StaticClass(), "TObject");
    global.DeclareScriptClass(TStrings::StaticClass(), "TPersistent");
    global.DeclareScriptClass(TStringList::StaticClass(), "TStrings");
    script.ParentScript = &global;
    AddVariable(script, "i", "Integer", Variant(7));
    AddVariable(script, "d", "Double", Variant(0.5));
    AddVariable(script, "s", "String", Variant("ab"));
    AddVariable(script, "t", "String", Variant("x"));
    AddVariable(script, "c", "Char", Variant("y"));
    AddVariable(script, "b", "Boolean", Variant(true));
    // nul gets no value; the cases show it reads as Null.
    AddVariable(script, "nul", "Variant");
    AddVariable(script, "five", "Variant", Variant("5"));
    AddVariable(script, "letter", "Variant", Variant("a"));
    // The largest 32-bit integer, held untyped so that big + 1 can be shown overflowing to a
    // float.
    AddVariable(script, "big", "Variant", Variant(2147483647));
    AddVariable(script, "calls", "Integer", Variant(0));
    // An Integer variable can hold another kind at run time (a value stored by a host).
    AddVariable(script, "half", "Integer", Variant(2.5));
    // Builds a host method that adds 1 to calls and returns a fixed result, so a test can tell
    // whether an operand was evaluated.
    auto counted = [this](const Variant& result) {
      return [this, result](TObject*, TClass, const AnsiString&, Variant&) {
        TfsCustomVariable* calls = script.FindScriptItem("calls");
        calls->WriteValue(calls->ReadValue() + Variant(1));
        return result;
      };
    };
    // F returns True and N returns 6, each counting its calls.
    script.DeclareScriptMethod("function F: Boolean", counted(Variant(true)));
    script.DeclareScriptMethod("function N: Integer", counted(Variant(6)));
  }

  // Builds the expression from its text, reads it once, and frees it.
  Variant Eval(const std::string& text) {
    std::unique_ptr<TfsExpression> e(Expr(script, text));
    return e->ReadValue();
  }
  // Returns the exception message, or "" when the evaluation succeeds.
  std::string EvalError(const std::string& text) {
    try {
      Eval(text);
    } catch (const Exception& e) {
      return e.Message();
    }
    return "";
  }
  int Calls() { return script.FindScriptItem("calls")->ReadValue().AsInteger(); }

  TfsScript global{nullptr};
  TfsScript script{nullptr};
};

TEST_F(ExpressionTest, OperatorsPrecedenceAndTypedPaths) {
  struct Case {
    const char* text;
    Variant expected;
    std::uint16_t kind;
  };
  // Traced values: 7 xor 2 is 5, mod 4 gives 1; 7 xor 6 is 1, times 2 gives 2; (7 + 1) * (7 - 2) =
  // 40, div 3 gives 13, mod 4 gives 1; half holds 2.5, so half = 2 is False while half + 1 gives
  // the Integer 3.
  const Case cases[] = {
      {"1 + 2 * 3", Variant(7), varInteger},
      {"( 1 + 2 ) * 3", Variant(9), varInteger},
      {"10 - 4 - 3", Variant(3), varInteger},
      {"2 * ( 3 + ( 4 - 1 ) ) * 2", Variant(24), varInteger},
      {"7 / 2", Variant(3.5), varDouble},
      {"7 div 2", Variant(3), varInteger},
      {"unminus 7 div 2", Variant(-3), varInteger},
      {"7 mod 3", Variant(1), varInteger},
      {"i * d", Variant(3.5), varDouble},
      {"unminus 3 * 2", Variant(-6), varInteger},
      {"not True = False", Variant(true), varBoolean},
      {"not b or b", Variant(true), varBoolean},
      {"1 + 2 < 4", Variant(true), varBoolean},
      {"6 and 3", Variant(2), varInteger},
      {"6 or 3", Variant(7), varInteger},
      {"6 xor 3", Variant(5), varInteger},
      {"5 shl 2", Variant(20), varInteger},
      {"20 shr 2", Variant(5), varInteger},
      {"'ab' + 'c'", Variant("abc"), varString},
      {"s + c + t", Variant("abyx"), varString},
      {"'a' < 'B'", Variant(false), varBoolean},
      {"'ab' < 'abc'", Variant(true), varBoolean},
      // Integer operands compute on 32 bits and wrap; untyped values overflow to floats.
      {"2147483647 + 1", Variant(INT32_MIN), varInteger},
      {"65536 * 65536", Variant(0), varInteger},
      {"big + 1", Variant(2147483648.0), varDouble},
      {"nul + 1", Null(), varNull},
      {"five + 2", Variant(7.0), varDouble},
      {"nul < 0", Variant(true), varBoolean},
      {"nul = nul", Variant(true), varBoolean},
      // Nested integer operators hand their numbers on without building values; an Integer
      // operand of another kind is converted as the general operators convert it, and compared
      // as it is.
      {"( i + 1 ) * ( i - 2 ) div 3 mod 4", Variant(1), varInteger},
      {"half + 1", Variant(3), varInteger},
      {"half < 3", Variant(true), varBoolean},
      {"half = 2", Variant(false), varBoolean},
      {"( i xor 2 ) mod 4", Variant(1), varInteger},
      {"( i xor N ) * 2", Variant(2), varInteger},
      {"i - N", Variant(1), varInteger},
      {"N - i < i - N", Variant(true), varBoolean},
      {"d * 3 / 4", Variant(0.375), varDouble},
      {"i / 2 - d", Variant(3.0), varDouble},
      {"7 / 2 / 2", Variant(1.75), varDouble},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Variant value = Eval(c.text);
    // The kind is checked in every case, the value only when the expectation is not Null, so nul +
    // 1 is checked by kind alone.
    EXPECT_EQ(value.Type(), c.kind);
    if (!c.expected.IsNull()) {
      EXPECT_EQ(value, c.expected);
    }
  }
}

TEST_F(ExpressionTest, RunTimeErrorsOfTheOperators) {
  // "a" cannot be read as a number; i mod ( i - 7 ) divides by zero as well, since i is 7.
  EXPECT_EQ(EvalError("letter + 2"), AnsiString(SInvalidVarCast()));
  EXPECT_EQ(EvalError("i div 0"), AnsiString(SDivByZero()));
  EXPECT_EQ(EvalError("i mod ( i - 7 )"), AnsiString(SDivByZero()));
  // The smallest 32-bit integer divided by -1 has no 32-bit result and is reported as an overflow.
  EXPECT_EQ(EvalError("( 0 - 2147483647 - 1 ) div ( 0 - 1 )"), AnsiString(SIntOverflow()));
  EXPECT_EQ(EvalError("big is TStrings").rfind(AnsiString(SClassRequired) + " (", 0), 0u)
      << "a number that is no live object is no object";
}

TEST_F(ExpressionTest, BooleanOperandsShortCircuitIntegerOperandsDoNot) {
  // Neither call to F runs, because the left side already decides a Boolean and/or.
  EXPECT_EQ(Eval("False and F"), Variant(false));
  EXPECT_EQ(Eval("True or F"), Variant(true));
  EXPECT_EQ(Calls(), 0);
  // True and F must call F: Calls goes to 1.
  EXPECT_EQ(Eval("True and F"), Variant(true));
  EXPECT_EQ(Calls(), 1);
  // Integer and/or are bitwise and always evaluate both sides: 0 and 6 is 0, 6 or 1 is 7, and
  // Calls reaches 3.
  EXPECT_EQ(Eval("0 and N"), Variant(0));
  EXPECT_EQ(Eval("N or 1"), Variant(7));
  EXPECT_EQ(Calls(), 3);
}

TEST_F(ExpressionTest, TypeCheckFindsTheFirstMisfitAndTypesTheResult) {
  struct Case {
    const char* text;
    bool fits;
    TfsVarType type;
  };
  // Misfits fail while the tree is built: strings do not subtract, Booleans do not add, and in 1 +
  // ( s < t ) + 2 the Boolean comparison cannot be added to an Integer.
  const Case cases[] = {
      {"i + d", true, fvtFloat},     {"i / i", true, fvtFloat},
      {"i div i", true, fvtInt},     {"i < d", true, fvtBool},
      {"s + c", true, fvtString},    {"s = t", true, fvtBool},
      {"nul + s", true, fvtVariant}, {"b and ( i > 1 )", true, fvtBool},
      {"s - t", false, fvtString},   {"b + b", false, fvtBool},
      {"s * 2", false, fvtString},   {"i + s", false, fvtInt},
      {"b and i", false, fvtBool},   {"1 + ( s < t ) + 2", false, fvtInt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.fits) {
      std::unique_ptr<TfsExpression> e(Expr(script, c.text));
      EXPECT_EQ(e->TypeCode, c.type);
    } else {
      // The expected type of a misfit case is not used.
      EXPECT_THROW(delete Expr(script, c.text), std::runtime_error);
    }
  }
  // An operator left without an operand is refused instead of failing when it runs.
  for (const char* text : {"1 +", "unminus", "( 2 * )"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(delete Expr(script, text), std::runtime_error);
  }
  // The error position is that of the misfitting operator.
  try {
    delete Expr(script, "1 + i + ( s - t )");
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Incompatible types at 1:8");
  }
}

TEST_F(ExpressionTest, AssignabilityAndLoneOperands) {
  // A lone variable stays writable, and its lone operand is the variable itself.
  std::unique_ptr<TfsExpression> variable(Expr(script, "i"));
  EXPECT_FALSE(variable->WriteLocked);
  EXPECT_EQ(variable->LoneOperand(), script.FindScriptItem("i"));
  variable->WriteValue(Variant(9));
  EXPECT_EQ(script.FindScriptItem("i")->ReadValue(), Variant(9));

  // A constant is write-locked, yet its lone operand can still be read.
  std::unique_ptr<TfsExpression> constant(Expr(script, "3"));
  EXPECT_TRUE(constant->WriteLocked);
  EXPECT_EQ(constant->LoneOperand()->ReadValue(), Variant(3));
  std::unique_ptr<TfsExpression> sum(Expr(script, "i + 1"));
  EXPECT_TRUE(sum->WriteLocked);
  EXPECT_EQ(sum->LoneOperand(), nullptr);
}

TEST_F(ExpressionTest, FoldSelfAssignmentOnlyWhereTheResultStaysTheSame) {
  struct Case {
    const char* target;
    const char* text;
    const char* fold;
    Variant after; // value of target after target := text
  };
  // Folding applies only where operand order cannot change the result: s + t appends, 2 * i
  // multiplies either way, i + 2 * i becomes i += 14 (21); t + s, 1 - i, 'x' + c and 1 + nul stay
  // plain assignments.
  const Case cases[] = {
      {"s", "s + t", "+", Variant("abx")},
      {"s", "t + s", " ", Variant("xab")},
      {"i", "2 * i", "*", Variant(14)},
      {"i", "i - 1", "-", Variant(6)},
      {"i", "1 - i", " ", Variant(-6)},
      {"i", "i + 2 * i", "+", Variant(21)},
      {"d", "d / 2", "/", Variant(0.25)},
      // Regression: 'x' + c was turned into c + 'x'.
      {"c", "'x' + c", " ", Variant("xy")},
      {"nul", "1 + nul", " ", Null()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " := " + c.text);
    TfsScript& s = script;
    // Every case starts from the same values, because the previous case's run changed its target.
    s.FindScriptItem("i")->WriteValue(Variant(7));
    s.FindScriptItem("s")->WriteValue(Variant("ab"));
    s.FindScriptItem("c")->WriteValue(Variant("y"));
    s.FindScriptItem("d")->WriteValue(Variant(0.5));
    // Clears the previous case's statement so each run executes only one assignment.
    s.MainStatement()->FreeChildren();
    TfsAssignmentStmt* statement = Assign(*s.MainStatement(), c.target, c.text);
    // A folded assignment is built as another class than TfsAssignmentStmt.
    EXPECT_EQ(std::string(c.fold) == " ", typeid(*statement) == typeid(TfsAssignmentStmt));
    s.RunProgram();
    Variant after = s.FindScriptItem(c.target)->ReadValue();
    if (c.after.IsNull())
      EXPECT_TRUE(after.IsNull());
    else
      EXPECT_EQ(after, c.after);
  }
  std::unique_ptr<TfsDesignator> target(Dsg(script, "i"));
  std::unique_ptr<TfsExpression> e(Expr(script, "3 * i"));
  // Folding 3 * i against i returns the operator and removes i from the tree, so the expression
  // then reads as 3.
  EXPECT_EQ(e->FoldSelfAssignment(target.get()), "*");
  EXPECT_EQ(e->ReadValue(), Variant(3)) << "the tree keeps only the other operand";
}

TEST_F(ExpressionTest, SetMembershipWithRangesAndArrays) {
  // The range marker between 3 and 5 makes the literal [1, 3..5].
  auto makeSet = [this] {
    // [1, 3..5]
    auto* set = new TfsSetExpression();
    set->AddElement(Expr(script, "1"));
    set->AddElement(Expr(script, "3"));
    set->AddRangeMarker();
    set->AddElement(Expr(script, "5"));
    return set;
  };
  AddVariable(script, "x", "Integer");
  AddVariable(script, "a", "Variant");
  std::unique_ptr<TfsSetExpression> literal(makeSet());
  // Read as a value, the set becomes an array with the range expanded: 1, 3, 4, 5, high bound 3.
  script.FindScriptItem("a")->WriteValue(literal->ReadValue());
  EXPECT_EQ(VarArrayHighBound(script.FindScriptItem("a")->ReadValue(), 1), 3);

  // The set is pushed onto a hand-built tree; CloseTree returns "" when the tree is complete.
  auto inSet = std::make_unique<TfsExpression>(&script);
  inSet->PushDesignator(Dsg(script, "x"));
  inSet->PushOperator("in");
  inSet->PushSet(makeSet());
  ASSERT_EQ(inSet->CloseTree(), "");
  std::unique_ptr<TfsExpression> inArray(Expr(script, "x in a"));
  // For x from 0 to 6, only 1, 3, 4 and 5 are members, both of the set literal and of the array in
  // a.
  for (int x = 0; x <= 6; ++x) {
    SCOPED_TRACE(x);
    script.FindScriptItem("x")->WriteValue(Variant(x));
    const bool expected = x == 1 || (x >= 3 && x <= 5);
    EXPECT_EQ(inSet->ReadValue(), Variant(expected));
    EXPECT_EQ(inArray->ReadValue(), Variant(expected));
  }
}

TEST_F(ExpressionTest, IsTestsLiveObjectsAgainstAClass) {
  TStringList list;
  TPersistent plain;
  AddVariable(script, "o", "TObject", Variant(ObjectToHandle(&list)));
  std::unique_ptr<TfsExpression> isStrings(Expr(script, "o is TStrings"));
  EXPECT_EQ(isStrings->TypeCode, fvtBool);
  EXPECT_EQ(isStrings->ReadValue(), Variant(true));
  // A plain TPersistent is not a TStrings, and nil gives False instead of an error.
  script.FindScriptItem("o")->WriteValue(Variant(ObjectToHandle(&plain)));
  EXPECT_EQ(isStrings->ReadValue(), Variant(false));
  script.FindScriptItem("o")->WriteValue(Variant(0));
  EXPECT_EQ(isStrings->ReadValue(), Variant(false));
  {
    // The list is freed at the end of the block, leaving o with a handle to a freed object.
    auto doomed = std::make_unique<TStringList>();
    script.FindScriptItem("o")->WriteValue(Variant(ObjectToHandle(doomed.get())));
  }
  EXPECT_THROW(isStrings->ReadValue(), Exception) << "a freed object is no object";
}

// ---- designators -------------------------------------------------------------------------------

TEST_F(ExpressionTest, StringCharacters) {
  // Characters count from 1, so s[2] of "ab" is 'b'.
  std::unique_ptr<TfsDesignator> second(Dsg(script, {{"s", {}}, {"[", {Expr(script, "2")}}}));
  EXPECT_EQ(second->AccessKind, akCharacter);
  EXPECT_EQ(second->TypeCode, fvtChar);
  EXPECT_EQ(second->ReadValue(), Variant("b"));
  Variant before = script.FindScriptItem("s")->ReadValue();
  // Only the first character of "zq" is stored, turning "ab" into "az"; the length stays 2.
  second->WriteValue(Variant("zq"));
  EXPECT_EQ(script.FindScriptItem("s")->ReadValue(), Variant("az"));
  EXPECT_EQ(before, Variant("ab")) << "a copy taken before keeps its text";
  // Writing Null stores the character 0, and the string keeps its length of 2.
  second->WriteValue(Null());
  EXPECT_EQ(script.FindScriptItem("s")->ReadValue(), Variant(AnsiString("a\0", 2)));

  // For a string of length 2, indices 0, 3 and -1 are out of range on both read and write.
  for (const char* index : {"0", "3", "unminus 1"}) {
    SCOPED_TRACE(index);
    std::unique_ptr<TfsDesignator> outside(Dsg(script, {{"s", {}}, {"[", {Expr(script, index)}}}));
    EXPECT_THROW(outside->ReadValue(), ERangeError);
    EXPECT_THROW(outside->WriteValue(Variant("x")), ERangeError);
  }

  // A constant's characters are as read-only as the constant.
  auto* constant = new TfsStringVariable("K2", fvtString, "String");
  constant->WriteValue(Variant("abc"));
  constant->WriteLocked = true;
  script.AddScriptItem("K2", constant);
  std::unique_ptr<TfsDesignator> locked(Dsg(script, {{"K2", {}}, {"[", {Expr(script, "1")}}}));
  EXPECT_TRUE(locked->WriteLocked);
}

TEST_F(ExpressionTest, ArrayElementsAndCopySemantics) {
  // Bounds 1 to 3; the index i - 5 with i = 7 addresses element 2.
  AddArray(script, "a", 1, 3, "Integer");
  AddVariable(script, "copy", "Variant");
  std::unique_ptr<TfsDesignator> element(Dsg(script, {{"a", {}}, {"[", {Expr(script, "i - 5")}}}));
  EXPECT_EQ(element->AccessKind, akElement);
  element->WriteValue(Variant(42));
  EXPECT_EQ(script.FindScriptItem("a")->ReadValue().GetElement({2}), Variant(42));
  EXPECT_EQ(element->ReadValue(), Variant(42));

  // Assignment copies the array: a later element write leaves the copy alone.
  Assign(*script.MainStatement(), "copy", "a");
  script.RunProgram();
  element->WriteValue(Variant(43));
  EXPECT_EQ(script.FindScriptItem("copy")->ReadValue().GetElement({2}), Variant(42));

  // Indexing a variant that holds an array goes through the general helper.
  std::unique_ptr<TfsDesignator> general(Dsg(script, {{"copy", {}}, {"[", {Expr(script, "2")}}}));
  EXPECT_EQ(general->AccessKind, akGeneral);
  EXPECT_EQ(general->ReadValue(), Variant(42));
  general->WriteValue(Variant(7));
  EXPECT_EQ(script.FindScriptItem("copy")->ReadValue().GetElement({2}), Variant(7));

  // 4 lies above the upper bound of 3.
  std::unique_ptr<TfsDesignator> outside(Dsg(script, {{"a", {}}, {"[", {Expr(script, "4")}}}));
  EXPECT_THROW(outside->ReadValue(), EVariantBadIndexError);
  EXPECT_THROW(outside->WriteValue(Variant(1)), EVariantBadIndexError);
}

// The outer call's arguments are stored only after the inner call has run; storing 1 first would
// let Pair(2, 3) overwrite a and b before the outer body reads them. Result: 1 * 10 + 23 = 33.
TEST_F(ExpressionTest, ArgumentsAreAllEvaluatedBeforeAnyParameterChanges) {
  // function Pair(a, b: Integer): Integer; Result := a * 10 + b
  TfsProcVariable* pair = AddProc(script, "Pair", "Integer", {"a:Integer", "b:Integer"});
  Assign(Body(pair), "Result", "a * 10 + b");
  // Pair(1, Pair(2, 3)) evaluates the inner call before storing the outer arguments.
  std::unique_ptr<TfsDesignator> nested(
      Dsg(script, "Pair",
          {Expr(script, "1"),
           Expr(script, "$0", {Dsg(script, "Pair", {Expr(script, "2"), Expr(script, "3")})})}));
  EXPECT_EQ(nested->ReadValue(), Variant(1 * 10 + 23));
}

// A macrofunction receives its argument's source text instead of the argument's value.
TEST_F(ExpressionTest, MacroArgumentsArriveAsSourceText) {
  AnsiString received;
  TfsMethodHelper* macro =
      script.DeclareScriptMethod("macrofunction Show(e: String): String",
                                 [&](TObject*, TClass, const AnsiString&, Variant& args) {
                                   received = args.GetElement({0}).AsString();
                                   return Variant(received);
                                 });
  EXPECT_TRUE(macro->PassesSource);
  TfsExpression* argument = Expr(script, "i + 1");
  // The text the macro receives is ExprText, set here to the same text the expression was built
  // from.
  argument->ExprText = "i + 1";
  std::unique_ptr<TfsDesignator> call(Dsg(script, "Show", {argument}));
  call->ReadValue();
  // The macro got "i + 1" as text, not its value 8.
  EXPECT_EQ(received, "i + 1");
}

// Regression: the compiler read variant-typed functions and host methods while it built a
// designator, running them with stale arguments; only variables and constants answer now.
TEST_F(ExpressionTest, OnlyVariablesAndConstantsAreReadAtCompileTime) {
  Variant value;
  // A variable and a constant answer with their current values.
  EXPECT_TRUE(script.FindScriptItem("five")->ReadAtCompileTime(value));
  EXPECT_EQ(value, Variant("5"));
  EXPECT_TRUE(script.FindScriptItem("True")->ReadAtCompileTime(value));
  // Neither the host method N, nor the script function P, nor P's parameter is read at compile
  // time; Calls at 0 shows N never ran.
  EXPECT_FALSE(script.FindScriptItem("N")->ReadAtCompileTime(value));
  TfsProcVariable* proc = AddProc(script, "P", "Variant", {"x:Variant"});
  EXPECT_FALSE(proc->ReadAtCompileTime(value));
  EXPECT_FALSE(proc->ParamAt(0)->ReadAtCompileTime(value));
  EXPECT_EQ(Calls(), 0);
}

} // namespace
