/*
 * Checks the mapping language's expression parser against expected values and error messages. Each
 * expression gets a fresh TSMIParser, optionally with TestHandler as identifier handler, and
 * SameValue compares the result. Tests using the SMIParsTest fixture start from reset format
 * settings and a pinned clock, and TearDown restores both. User functions live in one process-wide
 * list, so tests that add to it remove their entries again by name or index. Further tests cover
 * the tokenizer, the parsing of function definitions, the date and number text helpers, token
 * extraction, wide-text replacement and the parameter collection.
 */
#include "import/SMIPars.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace {

// ---- helpers -------------------------------------------------------------------------

AnsiString Ansi(const char* utf8) {
  // Test sources are UTF-8, so literals with characters such as "ä" are converted to the Ansi code
  // page the parser works in before they are compared.
  return Utf8ToAnsi(utf8);
}

AnsiString Describe(const Variant& v) {
  AnsiString text;
  // VarToStr can throw for a variant it cannot turn into text; "?" keeps the failure message
  // printable in that case.
  try {
    text = VarToStr(v);
  } catch (const Exception&) {
    text = "?";
  }
  return "type " + std::to_string(VarType(v)) + " value \"" + text + "\"";
}

// Same kind and value; floating-point values within a relative 1e-12.
::testing::AssertionResult SameValue(const Variant& actual, const Variant& expected) {
  // The kinds are compared first, so an int32 6 never matches a double 6.0. This is why the tables
  // write std::int32_t{6} for "3!" but 6.0 for "2*3"-style arithmetic.
  if (VarType(actual) != VarType(expected))
    return ::testing::AssertionFailure()
           << "got " << Describe(actual) << ", expected " << Describe(expected);
  bool equal;
  switch (VarType(expected)) {
  case varEmpty:
  case varNull:
    equal = true;
    break;
  // Date values are doubles too, so they share the tolerant comparison with varDouble.
  case varDouble:
  case varDate: {
    double a = actual.RawDouble(), b = expected.RawDouble();
    // The tolerance is absolute near zero and relative above 1. For an expected 0.75 it is 1e-12;
    // for 6227020800 it is about 0.0062.
    equal = std::fabs(a - b) <= 1e-12 * std::max(1.0, std::fabs(b));
    break;
  }
  default:
    // Any other kind, such as strings, Booleans and integers, goes to VarCompareValue, where 0
    // means equal.
    equal = VarCompareValue(actual, expected) == 0;
  }
  if (equal) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "got " << Describe(actual) << ", expected " << Describe(expected);
}

// The expected outcome of an evaluation: a value, or an exception with this message.
struct Outcome {
  // The constructors are implicit so table rows can write a plain value. A const char* becomes the
  // text unconverted, so expected texts with non-ASCII characters are written as
  // Variant(Ansi(...)) instead.
  Outcome(Variant value) : value(std::move(value)) {}
  Outcome(std::int32_t value) : value(value) {}
  Outcome(double value) : value(value) {}
  Outcome(bool value) : value(value) {}
  Outcome(const char* text) : value(AnsiString(text)) {}
  // An error outcome carries an empty Variant. Only the presence of error decides which branch the
  // test loops take.
  static Outcome Error(AnsiString message) {
    Outcome o{Variant()};
    o.error = std::move(message);
    return o;
  }
  Variant value;
  std::optional<AnsiString> error;
};

// Fails converts a UTF-8 message, such as the German system texts with umlauts. Outcome::Error
// takes one that is already Ansi, such as syntaxFault or SDateEncodeError().
Outcome Fails(const char* message) {
  return Outcome::Error(Ansi(message));
}
// Adds the day serial and the time fraction, so Date(2003, 3, 12, 22, 15) is that day plus 22:15,
// typed as varDate.
Outcome Date(int y, int m, int d, int h = 0, int n = 0, int s = 0) {
  return Outcome(Variant::FromDate(EncodeDate(y, m, d) + EncodeTime(h, n, s, 0)));
}

// None installs no handler. Set installs TestHandler with SetProcessBeforeEvent(false), where the
// handler wins over a user function of the same name: "PI" gives 3. SetFirstFunctions passes true,
// and the user function wins: "PI" gives 3.14.
enum class Handler { None, Set, SetFirstFunctions };

// The identifier handler of the tests: a few names with fixed values and some that report what
// the handler was given.
void TestHandler(TObject* sender, const AnsiString& eval, std::span<const Variant> args,
                 int argCount, bool isChild, Variant& value, bool& done) {
  // Names the handler does not know leave value and done alone, so the parser's own result stands,
  // as "UNKNOWN" shows.
  if (eval == "A") {
    value = Variant(std::int32_t{5});
    done = true;
  } else if (eval == "TXT") {
    value = Variant("abc");
    done = true;
  } else if (eval == "NUL") {
    value = Null();
    done = true;
  } else if (eval == "PI") {
    value = Variant(std::int32_t{3});
    done = true;
  } else if (eval == "LEAVE") {
    value = Variant("left");
  } else if (eval.rfind("ECHO", 0) == 0) {
    value = Variant(eval + "|" + VarToStr(value));
    done = true;
  } else if (eval == "CHILD") {
    value = Variant(isChild);
    done = true;
  } else if (eval == "SENDER") {
    value = Variant(dynamic_cast<TSMIParser*>(sender) != nullptr);
    done = true;
  } else if (eval == "ARGS") {
    std::int32_t filled = 0;
    for (const Variant& arg : args)
      filled += arg.IsEmpty() ? 0 : 1;
    // Packs three counts into one number. For "ARGS(1, 2, 3)" the table expects 11*1000 + 11*100 +
    // 3 = 12103: argCount and the span size are both 11, and 3 slots are filled. With twelve
    // arguments only 11 are filled.
    value = Variant(argCount * 1000 + static_cast<std::int32_t>(args.size()) * 100 + filled);
    done = true;
  }
}

// A new parser per call means cases share only the process-wide function list and the format
// settings.
Variant Evaluate(const AnsiString& expression, Handler handler = Handler::None) {
  TSMIParser parser(nullptr);
  parser.SetText(expression);
  if (handler != Handler::None) {
    // TestHandler is a free function, so the event is bound with a null object.
    parser.OnEvaluate = TOnEvaluate(nullptr, &TestHandler);
    parser.SetProcessBeforeEvent(handler == Handler::SetFirstFunctions);
  }
  return parser.Calculate();
}

// Adds user functions to the process-wide list for one test and removes them afterwards.
class ScopedFunctions {
public:
  // Add appends and returns the parsed entry, so the names kept here are the ones parsed from the
  // definitions: "USEA(x)=x+A" is kept as USEA.
  ScopedFunctions(std::initializer_list<const char*> definitions) {
    for (const char* d : definitions)
      names_.push_back(SMIParserFunctions().Add(d)->FunctionName);
  }
  ~ScopedFunctions() {
    for (const AnsiString& name : names_) {
      TSMIParserFunctions& list = SMIParserFunctions();
      // Searching from the end removes the entry added last under that name, and only one per
      // recorded name. A seeded function of the same name earlier in the list stays.
      for (int i = list.Count() - 1; i >= 0; --i)
        if (list.Items(i)->FunctionName == name) {
          list.Delete(i);
          break;
        }
    }
  }

private:
  std::vector<AnsiString> names_;
};

class SMIParsTest : public ::testing::Test {
protected:
  // The format settings are reset because tests such as PointLocaleRemovesCommasFromOperands
  // change separators. The clock is pinned so the GETDATE rows expect a fixed moment; TearDown
  // passes nullptr to give the clock back.
  void SetUp() override {
    ResetFormatSettings();
    SetDateTimeClock([] { return EncodeDate(2024, 6, 1) + EncodeTime(9, 30, 0, 0); });
  }
  void TearDown() override {
    SetDateTimeClock(nullptr);
    ResetFormatSettings();
  }
};

// ---- the expression table ------------------------------------------------------------

struct ExpressionCase {
  const char* expression;
  // Implicit Outcome conversions let a row write 3.0, true, "abc" or an error here.
  Outcome expected;
  Handler handler = Handler::None;
};

TEST_F(SMIParsTest, EvaluatesExpressions) {
  // The three user functions exist only while this test runs. USEA shows that a body does not see
  // the handler's names, TWICE that bodies call built-ins, and SWAP that parameters are bound by
  // position.
  ScopedFunctions functions{"USEA(x)=x+A", "TWICE(s)=UPPER(s)+s", "SWAP(a, b)=b+a"};
  // Both messages are already Ansi text, so rows pass them to Outcome::Error rather than to Fails.
  const AnsiString syntaxFault = "Compile error: syntax fault.";
  // Some rows worth tracing: "2^3^2" is 64, so "^" groups from the left, (2^3)^2. "13!" gives
  // 6227020800, which no longer fits int32 and comes back as a double. "5*'1,000'" gives 5 because
  // the comma is the decimal separator here.
  const AnsiString treeFault = "Calculate error: syntax tree fault.";

  // German forced formats: decimal ",", thousands ".", currency "€".
  const ExpressionCase cases[] = {
      // Priorities: arithmetic before comparison, equal priorities from the left.
      {"1+2", 3.0},
      {"3+4*2", 11.0},
      {"10-5-2", 3.0},
      {"100/10/2", 5.0},
      {"2-3+4", 3.0},
      {"2+3-4-5", -4.0},
      {"8/2*4", 16.0},
      {"2^3^2", 64.0},
      {"(1+2)*3", 9.0},
      {"((7))", 7.0},
      {"7/2", 3.5},
      {"1+2=3", true},
      {"2*3>5", true},
      {"1<2=2<3", true},
      {"1<>2", true},
      {"1!=1", false},
      {"2<=2", true},
      {"3>=4", false},
      // Signs: an empty left operand counts as 0; a sign after an operator needs a blank.
      {"-5", -5.0},
      {"-5-3", -8.0},
      {"5 - -3", 8.0},
      {"2 * -3", -6.0},
      {"2^ -1", 0.5},
      {"-2^2", -4.0},
      {"2*-3", Outcome::Error(treeFault)},
      // Unary operators.
      {"3!", std::int32_t{6}},
      {"0!", std::int32_t{1}},
      {"(2+1)!", std::int32_t{6}},
      {"3! !", std::int32_t{720}},
      {"2^3!", 64.0},
      {"3! - 1", 5.0},
      {"13!", 6227020800.0},
      {"171!", Fails("Gleitkommaüberlauf")},
      {"3!2", Outcome::Error(treeFault)},
      {"NOT(1=2)", true},
      {"NOT(1=1)AND(2=2)", false},
      {"(1=1) AND (2=2)", true},
      {"(1=1) AND (1=2)", false},
      {"(1=2)OR(2=2)", true},
      {"(1)NOT(2)", Outcome::Error(treeFault)},
      {"+", Outcome::Error(treeFault)},
      // Numeric operands: cleaned text forms; the decimal comma stays.
      {"3.5*2", 7.0},
      {"'3,5'*2", 7.0},
      {"(1/2)*3", 1.5},
      {"5*'1.000'", 5000.0},
      {"5*'1,000'", 5.0},
      {"5*'x'", 0.0},
      {"'$7'*2", 14.0},
      // "+" concatenates when exactly one side is text.
      {"'Abc'+1", "Abc1"},
      {"'1'+'2'", "12"},
      {"1.5+'x'", "1,5x"},
      // Quoting and words.
      {"A B", "AB"},
      {"FIRST NAME", "FIRSTNAME"},
      {"[A B]", "A B"},
      {"'it''s'", "it's'"},
      {"\"say \"\"hi\"\"\"", "say \"hi\"\"\""},
      {"a AND b", "aANDb"},
      {"1+(", "1("},
      {"", Variant(Null())},
      // Tree errors.
      {"F()", Outcome::Error(syntaxFault)},
      {"(1+2", Outcome::Error(syntaxFault)},
      {"1 2", Outcome::Error(syntaxFault)},
      {"(1))", Fails("Compile error: parenthesis mismatch.")},
      {"F(a)(b)", Fails("Function parse error.")},
      {"1.2.3", Fails("'1.2.3' ist kein gültiger Gleitkommawert")},
      // Built-in functions.
      {"SUBSTR('abcdef', 2, 3)", "bcd"},
      {"SUBSTRING('abc', 0, 2)", "ab"},
      {"copy('abc', 3, 5)", "c"},
      {"SUBSTR('abc')", Fails("Der Index der Liste überschreitet das Maximum (1)")},
      {"REPLACESTR('aXbxc', 'x', '-', 1, 1)", "a-b-c"},
      {"REPLACESTR('aXbxc', 'x', '-', 0, 1)", "aXb-c"},
      {"REPLACESTR('xax', 'x', 'y', 0, 0)", "yax"},
      {"REPLACESTR('abc', 'b', 'x')", Fails("Der Index der Liste überschreitet das Maximum (3)")},
      {"PADL('7', 3, '0')", "007"},
      {"PADR('ab', 4)", "ab  "},
      {"PADL('abcdef', 3)", "abc"},
      {"PADR('x', 3, '')", "x  "},
      {"PADL('a', 1375490565)", Fails("Calculate error: text longer than 1048576 characters.")},
      {"REPLACESTR(PADR('', 1048576, 'a'), 'a', 'bb', 0, 1)",
       Fails("Calculate error: text longer than 1048576 characters.")},
      {"CHR(65)", "A"},
      {"ORD('A')", std::int32_t{65}},
      {"ORD('')", std::int32_t{0}},
      {"UPPER('abcä')", Outcome(Variant(Ansi("ABCä")))},
      {"LOWER('ABCÄ')", Outcome(Variant(Ansi("abcÄ")))},
      {"TRIM('  a  ')", "a"},
      {"TRIMLEFT('  a  ')", "a  "},
      {"TRIMRIGHT('  a  ')", "  a"},
      {"POS('c', 'abcd')", std::int32_t{3}},
      {"POS('z', 'abcd')", std::int32_t{0}},
      {"STRTOFLOAT('2,5')", 2.5},
      {"STRTOFLOAT('2.5')", Fails("'2.5' ist kein gültiger Gleitkommawert")},
      {"STRTOINT('42')", std::int32_t{42}},
      {"STRTOINT('4x')", Fails("'4x' ist kein gültiger Integerwert")},
      {"STRTODATE('24.12.2003')", Date(2003, 12, 24)},
      {"DATETIMEFROMSTRING('12 MAR 2003 10:15PM', 'DD MMM YYYY HH:NN', ' ', ' ')",
       Date(2003, 3, 12, 22, 15)},
      {"DATETIMEFROMSTRING('24.12.2003 08:05:09', 'dd.mm.yyyy hh:nn:ss', '.', 1)",
       Date(2003, 12, 24, 8, 5, 9)},
      {"LENGTH('abc')", std::int32_t{3}},
      {"INTTOSTR(2.5)", "2"},
      {"FLOATTOSTR(2.5)", "2,5"},
      {"MAX(-3, -1)", -1.0},
      {"MAX(1, 5, 3)", 5.0},
      {"MIN(4, 2, 9)", 2.0},
      {"SUM(1, 2, 3)", 6.0},
      {"AVG(1, 2, 3, 4)", 2.5},
      {"COUNT(1, 2, 3)", std::int32_t{3}},
      {"FRAC(2.75)", 0.75},
      {"INT(-2.5)", -2.0},
      {"ROUND(2.5)", std::int32_t{2}},
      {"ROUND(3.5)", std::int32_t{4}},
      {"DIV(7, 2)", std::int32_t{3}},
      {"MOD(7, 3)", std::int32_t{1}},
      {"RANDOM(1)", std::int32_t{0}},
      {"ABS(0-3)", 3.0},
      {"POWER(2, 10)", 1024.0},
      {"POWER(2, 0-2)", 0.25},
      {"POWER(0, 0)", 1.0},
      {"POWER(0, 0.5)", 0.0},
      {"POWER(0, 0-1)", Fails("Gleitkommadivision durch Null")},
      {"POWER(0-8, 1/3)", Fails("Ungültige Gleitkommaoperation")},
      {"POWER(10, 400)", Fails("Gleitkommaüberlauf")},
      {"1.1^10", 2.5937424601000023},
      {"EXP(0)", 1.0},
      {"LN(1)", 0.0},
      {"LN(0)", Fails("Gleitkommadivision durch Null")},
      {"LOG(1000)", 3.0},
      {"SQR(3)", 9.0},
      {"SQRT(16)", 4.0},
      {"SQRT(0-1)", Fails("Ungültige Gleitkommaoperation")},
      {"PERCENT(200, 15)", 30.0},
      {"IIF(1<2, 'yes', STRTOINT('x'))", "yes"},
      {"IIF(1>2, 'yes', 'no')", "no"},
      {"ISNULL(1)", false},
      {"ISNULL(,)", true},
      {"DATETOSTR(38384)", "01.02.2005"},
      {"DATEPART(38384.75)", 38384.0},
      {"TIMEPART(38384.75)", 0.75},
      {"YEAR(38384.75)", std::int32_t{2005}},
      {"MONTH(38384.75)", std::int32_t{2}},
      {"DAY(38384.75)", std::int32_t{1}},
      {"HOUR(DATETIMEFROMSTRING('12:30:15', 'HH:NN:SS', ' ', ' '))", std::int32_t{12}},
      {"MINUTE(DATETIMEFROMSTRING('12:30:15', 'HH:NN:SS', ' ', ' '))", std::int32_t{30}},
      {"SECOND(DATETIMEFROMSTRING('12:30:15', 'HH:NN:SS', ' ', ' '))", std::int32_t{15}},
      {"GETDATE", Date(2024, 6, 1, 9, 30)},
      {"getdate(1)", Date(2024, 6, 1, 9, 30)},
      // Identifiers without a handler keep their text; user functions.
      {"FOO(1)", "FOO"},
      {"'GETDATE'", Date(2024, 6, 1, 9, 30)},
      {"SQR1(3)", 9.0},
      {"SQR1(1+2)", 9.0},
      {"SQRT1(16)", 4.0},
      {"PI", 3.14},
      {"pi*2", 6.28},
      {"TWICE('ab')", "ABab"},
      {"SWAP('a', 'b')", "ba"},
      // With a handler: handled names, then user functions, else what the handler left.
      {"A+1", 6.0, Handler::Set},
      {"'A'+1", 6.0, Handler::Set},
      {"TXT+1", "abc1", Handler::Set},
      {"ISNULL(NUL)", true, Handler::Set},
      {"PI", std::int32_t{3}, Handler::Set},
      {"PI", 3.14, Handler::SetFirstFunctions},
      {"SQR1(4)", 16.0, Handler::Set},
      {"LEAVE", "left", Handler::Set},
      {"LEAVE", "left", Handler::SetFirstFunctions},
      {"UNKNOWN", "UNKNOWN", Handler::Set},
      {"ECHO\"", "ECHO\"|ECHO", Handler::Set},
      {"[ECHO]x", "ECHOx|ECHOx", Handler::Set},
      {"ECHO\"", "ECHO\"|ECHO\"", Handler::SetFirstFunctions},
      {"ECHO\"", "ECHO\""},
      {"CHILD", false, Handler::Set},
      {"IIF(CHILD, 1, 2)", 1.0, Handler::Set},
      {"SENDER", true, Handler::Set},
      {"ARGS", std::int32_t{11000 + 1100}, Handler::Set},
      {"ARGS(1, 2, 3)", std::int32_t{11000 + 1100 + 3}, Handler::Set},
      {"ARGS(1,2,3,4,5,6,7,8,9,10,11,12)", std::int32_t{11000 + 1100 + 11}, Handler::Set},
      // A user function's body sees its parameters only: A stays the text "A".
      {"USEA(1)", "1A", Handler::Set},
  };

  // Each expression is converted to Ansi first, so rows such as "UPPER('abcä')" reach the parser
  // in its code page.
  for (const ExpressionCase& c : cases) {
    const AnsiString expression = Ansi(c.expression);
    SCOPED_TRACE(testing::Message() << "expression: " << c.expression);
    try {
      // An exception escaping Evaluate lands in the catch below. A row expecting an error that
      // instead yields a value is reported together with that value.
      Variant result = Evaluate(expression, c.handler);
      if (c.expected.error)
        ADD_FAILURE() << "expected the error \"" << AnsiToUtf8(*c.expected.error) << "\", got "
                      << Describe(result);
      else
        EXPECT_TRUE(SameValue(result, c.expected.value));
    } catch (const Exception& e) {
      // Both messages are converted back to UTF-8, so a mismatch prints readable German text.
      if (!c.expected.error)
        ADD_FAILURE() << "unexpected error \"" << AnsiToUtf8(e.Message()) << "\"";
      else
        EXPECT_EQ(AnsiToUtf8(e.Message()), AnsiToUtf8(*c.expected.error));
    }
  }
}

// Contrasts with the table under German settings. With "." as decimal and "," as thousands
// separator, the comma in '1,000' is dropped and 5*'1,000' gives 5000, not 5.
TEST_F(SMIParsTest, PointLocaleRemovesCommasFromOperands) {
  FormatSettings().DecimalSeparator = '.';
  FormatSettings().ThousandSeparator = ',';
  EXPECT_TRUE(SameValue(Evaluate("5*'1,000'"), Variant(5000.0)));
  EXPECT_TRUE(SameValue(Evaluate("3.5*2"), Variant(7.0)));
  EXPECT_TRUE(SameValue(Evaluate("'1.5'*2"), Variant(3.0)));
}

TEST_F(SMIParsTest, IllegalCharacterNamesItsPosition) {
  TSMIParser parser(nullptr);
  // The length argument keeps the embedded NUL and the trailing " 2". A plain literal would end at
  // the NUL.
  parser.SetText(AnsiString("1+\0 2", 5));
  try {
    parser.Calculate();
    FAIL() << "no error";
  } catch (const Exception& e) {
    // The NUL is appended separately for the same reason. Position 3 counts from one: "1", "+",
    // then the NUL.
    AnsiString expected = "Parse error: illegal character \"";
    expected += '\0';
    expected += "\" at position 3.";
    EXPECT_EQ(e.Message(), expected);
  }
}

// 300 nested ABS calls and a 300-term sum must still evaluate. At 5000 levels of parentheses or
// calls, and for a chain of 5001 ones, the parser must report the nesting error instead of
// overflowing the stack.
TEST_F(SMIParsTest, DeepNestingIsRefusedWithoutExhaustingTheStack) {
  const int fine = 300;
  AnsiString nested, sum = "1";
  for (int i = 0; i < fine; ++i)
    nested += "ABS(";
  nested += "0-2";
  for (int i = 0; i < fine; ++i)
    nested += ")";
  for (int i = 1; i < fine; ++i)
    sum += "+1";
  EXPECT_TRUE(SameValue(Evaluate(nested), Variant(2.0)));
  EXPECT_TRUE(SameValue(Evaluate(sum), Variant(static_cast<double>(fine))));

  AnsiString calls, parens = AnsiString(5000, '(') + "1" + AnsiString(5000, ')'), longSum = "1";
  for (int i = 0; i < 5000; ++i) {
    calls = "ABS(" + calls + ")";
    longSum += "+1";
  }
  calls.insert(calls.size() / 2, "1");
  for (const AnsiString& deep : {parens, calls, longSum}) {
    try {
      Evaluate(deep);
      // Only the first 20 characters are printed, to keep messages short.
      ADD_FAILURE() << "no error for " << deep.substr(0, 20);
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Compile error: expression too deeply nested.") << deep.substr(0, 20);
    }
  }
}

// ---- tokenizer -----------------------------------------------------------------------

AnsiString Tokens(const AnsiString& text) {
  // Walks FirstToken and then Tokenize until it returns null, printing each token as its numeric
  // kind, a colon and its text.
  TExpParser parser(text);
  AnsiString out;
  for (const TExpToken* t = parser.FirstToken(); t; t = parser.Tokenize()) {
    if (!out.empty()) out += " ";
    out += std::to_string(t->Kind) + ":" + t->Text;
  }
  return out;
}

// Blanks join neighbouring words ("A B" becomes "AB"), while brackets keep them. "AND" between ")"
// and "(" is an operator, but "and" or a bare "AND" between words stays text. "2*-3" yields the
// single operator "*-", which is why the table gets a tree error for it.
TEST(SMIParsTokenizer, SplitsTextIntoTokens) {
  struct Case {
    const char* text;
    const char* tokens;
  } cases[] = {
      {"A + B", "1:A 5:+ 1:B"},
      {"A B", "1:AB"},
      {"[A B]", "1:A B"},
      {"'it''s'", "1:it's'"},
      {"'a' b c+1", "1:abc 5:+ 2:1"},
      {"'open", "1:open"},
      {"2*-3", "2:2 5:*- 2:3"},
      {"< = <=", "5:< 5:= 5:<="},
      {"a AND b", "1:aANDb"},
      {"(a>1) AND (b<2)", "4:( 1:a 5:> 2:1 4:) 5:AND 4:( 1:b 5:< 2:2 4:)"},
      {"(a)and(b)", "4:( 1:a 4:) 1:and 4:( 1:b 4:)"},
      {"(a) NOT", "4:( 1:a 4:) 1:NOT"},
      {"1.5+X.5+A1", "2:1.5 5:+ 1:X.5 5:+ 1:A1"},
      {"1 2", "2:1 2:2"},
      {"F(a,,b)", "1:F 4:( 1:a 6:,, 1:b 4:)"},
      {"((", "4:( 4:("},
      {"  x  ", "1:x"},
      {"$#@", "1:$#@"},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
}

// ---- user functions ------------------------------------------------------------------

TEST(SMIParsFunctions, ParsesDefinitions) {
  // Each definition is parsed into a fresh TSMIParserFunction and printed as name|params|body.
  // Rows show the first "=" splitting header from body ("F(x)=a=b"), a numeric parameter being
  // dropped ("F(1, a)"), and a text without "=" leaving all three parts empty.
  struct Case {
    const char* definition;
    const char* nameParamsBody; // "NAME|p1,p2|body" or the error message
  } cases[] = {
      {"SQR1(x)=x*x", "SQR1|x|x*x"},
      {"PI=3.14", "PI||3.14"},
      {"F(a, b)=a+b", "F|a,b|a+b"},
      {"F(a b)=1", "F|ab|1"},
      {"F(1, a)=a", "F|a|a"},
      {"F(x)=a=b", "F|x|a=b"},
      {"NOEQUALS", "||"},
      {"1(x)=x", "Function \"1(x)=x\" is not valid."},
      {"=5", "Function \"=5\" is not valid."},
      {"F)x(=1", "Function header \"F)x(\" is not valid."},
      {"F(x=1", "Function header \"F(x\" is not valid."},
      {"F(x(=1", "Function header \"F(x(\" is not valid."},
      {"F(a+b)=1", "Function parse error: delimitor \",\" expected between arguments."},
  };
  // A thrown Exception replaces the printout with its message, so error rows compare the text
  // alone.
  for (const Case& c : cases) {
    TSMIParserFunction f;
    AnsiString got;
    try {
      f.ParseDefinition(c.definition);
      got = f.FunctionName + "|";
      for (std::size_t i = 0; i < f.Params.size(); ++i)
        got += (i ? "," : "") + f.Params[i];
      got += "|" + f.Body;
    } catch (const Exception& e) {
      got = e.Message();
    }
    EXPECT_EQ(got, c.nameParamsBody) << c.definition;
  }
}

TEST(SMIParsFunctions, ProcessWideListIsSeededAndSearchable) {
  // The list is shared by the whole process, so this test removes the entry it adds before it
  // ends.
  TSMIParserFunctions& list = SMIParserFunctions();
  ASSERT_GE(list.Count(), 3);
  // FindByName ignores case: "sqrt1" finds SQRT1. ParamByName, by contrast, is case-sensitive.
  TSMIParserFunction* sqrt1 = list.FindByName("sqrt1");
  ASSERT_NE(sqrt1, nullptr);
  EXPECT_EQ(sqrt1->Definition, "SQRT1(x)=x^(1/2)");
  EXPECT_EQ(sqrt1->Kind, "Funktion");
  EXPECT_EQ(sqrt1->Category, "Mathematisch");
  EXPECT_EQ(list.FindByName("PI")->Kind, "Konstanten");
  EXPECT_EQ(list.FindByName("PI")->Category, "<Alle>");
  EXPECT_EQ(list.Items(list.Count()), nullptr);
  EXPECT_EQ(list.Items(-1), nullptr);

  const int before = list.Count();
  // A definition that fails to parse is not added: the count stays the same.
  EXPECT_THROW(list.Add("F(x=1"), Exception);
  EXPECT_EQ(list.Count(), before);
  list.Add("TEMPFN=1");
  ASSERT_EQ(list.Count(), before + 1);
  EXPECT_EQ(list.Items(before)->FunctionName, "TEMPFN");
  list.Delete(before);
  EXPECT_EQ(list.FindByName("TEMPFN"), nullptr);
  EXPECT_THROW(list.Delete(before), EListError);
}

// ---- text routines -------------------------------------------------------------------

TEST_F(SMIParsTest, ParsesDateTimeTexts) {
  // Two-digit years 05 and 80 become 2005 and 1980. A PM suffix adds 12 hours, and month names are
  // matched in full or in German, as in "März", under the reset format settings.
  struct Case {
    const char* text;
    const char* mask;
    char separator1, separator2;
    Outcome expected;
  } cases[] = {
      {"01/02/05", "DD/MM/YY", ' ', ' ', Date(2005, 2, 1)},
      {"01/02/80", "DD/MM/YY", ' ', ' ', Date(1980, 2, 1)},
      {"1.2.2005", "dd.mm.yyyy", '.', ' ', Date(2005, 2, 1)},
      {"12 MAR 2003 10:15PM", "DD MMM YYYY HH:NN", ' ', ' ', Date(2003, 3, 12, 22, 15)},
      {"12 MAR 2003 10:15", "DD MMM YYYY HH:NN", ' ', ' ', Date(2003, 3, 12, 10, 15)},
      {"5 September 2010", "D MMMMMMMMM YYYY", ' ', ' ', Date(2010, 9, 5)},
      {"5 März 2010", "D MMMM YYYY", ' ', ' ', Date(2010, 3, 5)},
      {"2003-12-24", "YYYY-MM-DD", '-', ' ', Date(2003, 12, 24)},
      {"20031224", "YYYYMMDD", ' ', ' ', Date(2003, 12, 24)},
      {"10:15:30", "HH:NN:SS", ' ', ' ', Outcome(Variant::FromDate(EncodeTime(10, 15, 30, 0)))},
      // Missing or out-of-range parts count as 0.
      {"5 Foo 2010 10:15", "D MMM YYYY HH:NN", ' ', ' ',
       Outcome(Variant::FromDate(EncodeTime(10, 15, 0, 0)))},
      {"13.13.2010", "DD.MM.YYYY", '.', ' ', Outcome(Variant::FromDate(0))},
      {"10:61", "HH:NN", ' ', ' ', Outcome(Variant::FromDate(0))},
      {"", "DD.MM.YYYY", '.', ' ', Outcome(Variant::FromDate(0))},
      // Unreadable numbers and impossible days are conversion errors.
      {"1x.02.2005", "DD.MM.YYYY", '.', ' ', Fails("'1x' ist kein gültiger Integerwert")},
      {"31.02.2005", "DD.MM.YYYY", '.', ' ', Outcome::Error(SDateEncodeError())},
  };
  // Unlike the expression loop, an unexpected exception here stops the test through ASSERT_TRUE.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      Variant result = Variant::FromDate(
          ParseDateTimeText(Ansi(c.text), Ansi(c.mask), c.separator1, c.separator2));
      if (c.expected.error)
        ADD_FAILURE() << "no error, got " << Describe(result);
      else
        EXPECT_TRUE(SameValue(result, c.expected.value));
    } catch (const Exception& e) {
      ASSERT_TRUE(c.expected.error.has_value()) << AnsiToUtf8(e.Message());
      EXPECT_EQ(AnsiToUtf8(e.Message()), AnsiToUtf8(*c.expected.error));
    }
  }
}

TEST_F(SMIParsTest, PmTextOfTheLocaleWins) {
  // Once the locale's PM text is "nachm.", a literal "PM" no longer adds 12 hours: "10:15 PM"
  // stays 10:15, while "10:15 nachm." gives 22:15.
  FormatSettings().TimePMString = "nachm.";
  EXPECT_DOUBLE_EQ(ParseDateTimeText("10:15 PM", "HH:NN", ' ', ' '), EncodeTime(10, 15, 0, 0));
  EXPECT_DOUBLE_EQ(ParseDateTimeText("10:15 nachm.", "HH:NN", ' ', ' '), EncodeTime(22, 15, 0, 0));
}

TEST_F(SMIParsTest, RecognisesNumberTexts) {
  // Per the rows, a sign, one separator of either kind and an exponent with digits are accepted,
  // and a lone "." counts as a number. A trailing blank, a second separator, or an exponent
  // without digits or mantissa makes the text no number.
  struct Case {
    const char* text;
    bool number;
  } cases[] = {
      {"12", true},    {" -1.5e+3", true}, {".", true},      {"1,5", true}, {"1.5", true},
      {"+.5E2", true}, {"", false},        {"1e", false},    {"-", false},  {"1,5,0", false},
      {"12 ", false},  {"abc", false},     {"1.2.3", false}, {"E5", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsNumberText(c.text), c.number) << c.text;

  // The thousands dot and the "€" go, while the decimal comma and the blank before the sign stay.
  // In "$1.000$" only the leading dollar goes.
  EXPECT_EQ(StripNumberText(Ansi("1.234,50 €")), "1234,50 ");
  EXPECT_EQ(StripNumberText("$1.000$"), "1000$");
}

TEST(SMIParsText, ExtractsTokens) {
  // Each call returns the text before the next ";" and drops it and the delimiter from list,
  // without trimming, so " b" keeps its blank. An empty list yields "".
  AnsiString list = "a ; b;c";
  EXPECT_EQ(ExtractToken(";", list, false), "a");
  EXPECT_EQ(list, " b;c");
  EXPECT_EQ(ExtractToken(";", list, false), " b");
  EXPECT_EQ(ExtractToken(";", list, false), "c");
  EXPECT_EQ(list, "");
  EXPECT_EQ(ExtractToken(";", list, false), "");

  AnsiString mixed = "x,y;z,w";
  // With the last argument true, the delimiters are given as ",|", and the second call empties the
  // list instead of leaving "z,w".
  EXPECT_EQ(ExtractToken(",|", mixed, true), "x");
  EXPECT_EQ(mixed, "y;z,w");
  EXPECT_EQ(ExtractToken(",", mixed, true), "y");
  EXPECT_EQ(mixed, "");
}

TEST(SMIParsText, ReplacesWideText) {
  // The fourth argument selects replacing all matches rather than the first, and the fifth ignores
  // case. Matching is from the left without overlap ("aaa" with "aa" gives "ba"), and an empty
  // pattern leaves the text unchanged.
  EXPECT_EQ(WideReplaceText(u"aXbxcx", u"x", u"-", true, true), u"a-b-c-");
  EXPECT_EQ(WideReplaceText(u"aXbxcx", u"x", u"-", false, true), u"a-bxcx");
  EXPECT_EQ(WideReplaceText(u"aXbxcx", u"x", u"-", true, false), u"aXb-c-");
  EXPECT_EQ(WideReplaceText(u"\u00e4\u00c4", u"\u00e4", u"ae", true, true), u"aeae");
  EXPECT_EQ(WideReplaceText(u"aaa", u"aa", u"b", true, false), u"ba");
  EXPECT_EQ(WideReplaceText(u"abc", u"", u"x", true, false), u"abc");
}

// ---- parameters ----------------------------------------------------------------------

TEST(SMIParsParameters, NamesCaptionsAndAssignment) {
  // New parameters are named ParameterN by their position. The caption follows the name until it
  // is set explicitly; after that, renaming keeps the caption.
  TSMIParameters parameters(nullptr);
  TSMIParameter* first = parameters.Add();
  TSMIParameter* second = parameters.Add();
  EXPECT_EQ(first->Name(), "Parameter1");
  EXPECT_EQ(second->Name(), "Parameter2");
  EXPECT_EQ(second->Caption(), "Parameter2");
  EXPECT_EQ(second->ParameterEditor(), ipeEdit);
  EXPECT_EQ(second->ParameterMode(), ipmCalculateAndAsk);
  EXPECT_FALSE(second->Required());

  first->SetName("Price");
  EXPECT_EQ(first->Caption(), "Price");
  first->SetCaption("Unit price");
  first->SetName("Cost");
  EXPECT_EQ(first->Caption(), "Unit price");

  first->SetExpression("A*2");
  first->SetDescription("d");
  first->ParamPromptValues()->Add("one");
  first->SetParameterEditor(ipeListBox);
  first->SetParameterMode(ipmAsk);
  first->SetRequired(true);
  first->Value = Variant(std::int32_t{7});
  // Assign copies every setting checked below, gives second its own prompt list rather than
  // sharing first's, and leaves Value empty.
  second->Assign(first);
  EXPECT_EQ(second->Name(), "Cost");
  EXPECT_EQ(second->Caption(), "Unit price");
  EXPECT_EQ(second->Expression(), "A*2");
  EXPECT_EQ(second->Description(), "d");
  EXPECT_EQ(second->ParamPromptValues()->Text(), "one\r\n");
  EXPECT_NE(second->ParamPromptValues(), first->ParamPromptValues());
  EXPECT_EQ(second->ParameterEditor(), ipeListBox);
  EXPECT_EQ(second->ParameterMode(), ipmAsk);
  EXPECT_TRUE(second->Required());
  EXPECT_TRUE(second->Value.IsEmpty());

  EXPECT_EQ(parameters.ParamByName("Cost"), first);
  EXPECT_EQ(parameters.ParamByName("cost"), nullptr);

  std::vector<AnsiString> names;
  // GetPropList lists the published properties in declaration order, so the comparison also fixes
  // their order.
  for (const TPropInfo* p : GetPropList(TSMIParameter::StaticClass()))
    names.push_back(p->Name);
  EXPECT_EQ(names, (std::vector<AnsiString>{"Caption", "Name", "Expression", "Description",
                                            "ParamPromptValues", "ParameterEditor", "ParameterMode",
                                            "Required"}));
}

} // namespace
