/*
 * Evaluates mapping expressions: text is cut into tokens, the tokens become a tree by splitting at
 * the lowest-ranked top-level operator or at a function call's commas, and the tree is evaluated
 * from its leaves up. Built-in functions are run directly. Every other word is handed, with its
 * evaluated arguments, to the node's owner through DoEvaluate; that owner is either the TSMIParser
 * component or a user-defined TSMIParserFunction. User functions live in one process-wide list,
 * with a counter that changes on every edit. The file also holds the parameter collection and the
 * number, token, replace and date-text routines that the evaluator and importer share.
 */
#include "import/SMIPars.h"

#include "import/ImpCnst.h"

#include "platform/rtl/Convert.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Maths.h"
#include "platform/rtl/ScopeGuard.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace {

// Deeper trees would exhaust the stack while compiling or evaluating; no mapping comes close.
constexpr int kMaxNesting = 400;

// Raised both by the node constructor, when a node lies more than kMaxNesting levels below the
// root, and by StripOuterParens, when it has stripped more than kMaxNesting pairs.
[[noreturn]] void RaiseTooDeep() {
  throw Exception("Compile error: expression too deeply nested.");
}

// ---- operators ----------------------------------------------------------------------------------

enum class Op {
  Add,
  Subtract,
  Multiply,
  Divide,
  Power,
  // A postfix unary operator: SplitAt gives it only the operand on its left.
  Factorial,
  Equal,
  Less,
  Greater,
  LessEqual,
  GreaterEqual,
  NotEqual,
  // The "!=" spelling; EvaluateOperator treats it exactly like "<>".
  NotEqual2,
  And,
  Or,
  Not
};

// One row of kOperators; Operands is the exact child count that EvaluateOperator requires of a
// node with this operator.
struct OperatorInfo {
  std::string_view Text;
  Op Code;
  int Operands;
  // Split priority: the tree splits first at the lowest rank. Comparisons rank below
  // arithmetic so that A+1=B compares A+1 with B; "+" and "-", "*" and "/" share a rank so
  // that a chain of them groups to the left.
  int Rank;
};

// The two-character texts "<=", ">=", "<>" and "!=" exist as tokens only because Tokenize gathers
// consecutive operator characters into one token; a gathered text not found here, such as "*-",
// yields a null from FindOperator.
constexpr OperatorInfo kOperators[] = {
    {"+", Op::Add, 2, 8},        {"-", Op::Subtract, 2, 8},      {"*", Op::Multiply, 2, 9},
    {"/", Op::Divide, 2, 9},     {"^", Op::Power, 2, 10},        {"!", Op::Factorial, 1, 11},
    {"=", Op::Equal, 2, 1},      {"<", Op::Less, 2, 2},          {">", Op::Greater, 2, 3},
    {"<=", Op::LessEqual, 2, 4}, {">=", Op::GreaterEqual, 2, 5}, {"<>", Op::NotEqual, 2, 6},
    {"!=", Op::NotEqual2, 2, 7}, {"AND", Op::And, 2, 12},        {"OR", Op::Or, 2, 13},
    {"NOT", Op::Not, 1, 14},
};
// Must equal the rank that kOperators gives "+" and "-"; FindSplitOperator handles leading signs
// only at this rank.
constexpr int kAdditiveRank = 8;
// The highest rank in kOperators; it sizes the presence array in FindSplitOperator, so a higher
// rank added to the table needs this raised too.
constexpr int kMaxRank = 14;

// Operator texts are compared case-sensitively: only upper-case AND, OR, NOT are operators.
const OperatorInfo* FindOperator(std::string_view text) {
  for (const OperatorInfo& info : kOperators)
    if (info.Text == text) return &info;
  // Unknown texts give null, which FindSplitOperator ranks as 0 and EvaluateOperator rejects.
  return nullptr;
}

// ---- characters ---------------------------------------------------------------------------------

constexpr std::string_view kOperatorChars = "+-*/^!=<>";

// ASCII digits only, whatever the locale says.
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The class of a character, decided on the character alone.
TExpTokenKind CharKind(char c) {
  // The order of the tests matters: brackets and the comma are caught before the operator and
  // number tests, so a "," never reaches IsNumberText even where it is the decimal separator.
  if (c == '(' || c == ')') return ekBracket;
  if (c == ',') return ekSeparator;
  if (c != '\0' && kOperatorChars.find(c) != std::string_view::npos) return ekOperator;
  // A single digit or a lone "." passes IsNumberText, so "1.5" gathers as one number token; a
  // blank fails it and falls through to ekWord, which is why Tokenize can drop blanks inside
  // words.
  if (IsNumberText(std::string_view(&c, 1))) return ekNumber;
  if (c == '\0') return ekInvalid;
  return ekWord;
}

// Any of these ends a quoted token, whichever one opened it; "[" opens a token but does not close
// one, so inside quotes it is kept as text.
bool IsQuoteChar(char c) {
  return c == '"' || c == '\'' || c == ']';
}

// Bracket tokens are always one character long, because Tokenize emits each bracket on its own.
bool IsBracket(const TExpToken* token, char bracket) {
  return token->Kind == ekBracket && token->Text.size() == 1 && token->Text[0] == bracket;
}

// ---- values -------------------------------------------------------------------------------------

Variant IntegerValue(std::int64_t value) {
  // For example, 3000000000 lies above the int32 range and is returned as a double, while -5 stays
  // an int32.
  if (value >= std::numeric_limits<std::int32_t>::min() &&
      value <= std::numeric_limits<std::int32_t>::max())
    return Variant(static_cast<std::int32_t>(value));
  return Variant(static_cast<double>(value));
}

// A number token is read with "." whatever the locale says.
double NumberTokenValue(const AnsiString& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  // fixed format accepts no exponent, and the stop test demands that the whole token be consumed;
  // a token such as "1.2.3", which Tokenize gathers because "." is in the number class, raises
  // EConvertError.
  auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
  if (error != std::errc() || stop != end)
    throw EConvertError(FormatErrorText(SInvalidFloat(), {text}));
  return value;
}

// The operand of "-", "*", "/", "^" and "!": the cleaned text form when it is a number, else 0.
Variant NumericOperand(const Variant& value) {
  // Null and empty become 0. Otherwise the stripped text is kept as a string Variant and left for
  // the Variant arithmetic to convert: "$1,234" becomes "1234" (with "," as the thousands
  // separator), while "abc" becomes 0.
  if (value.IsEmpty() || value.IsNull()) return Variant(std::int32_t{0});
  AnsiString text = StripNumberText(VarToStr(value));
  if (IsNumberText(text)) return Variant(std::move(text));
  return Variant(std::int32_t{0});
}

// NaN maps to EInvalidOp and either infinity to EOverflow, so no non-finite double leaves PowerOf
// or SQR.
void CheckFloat(double value) {
  if (std::isnan(value)) throw EInvalidOp(SInvalidOp());
  if (std::isinf(value)) throw EOverflow(SOverflow());
}

// Integral exponents multiply by repeated squaring (a negative one takes the reciprocal), so
// that results match the language's own arithmetic to the last bit.
double SquaringPower(double base, std::int64_t exponent) {
  // PowerOf calls this only when |exponent| is at most 2147483647, so the negation fits. As an
  // example, 2^5: remaining is 101b, so result becomes 2 and factor 4; remaining 10b gives factor
  // 16; remaining 1 gives result 32.
  std::uint64_t remaining = static_cast<std::uint64_t>(exponent < 0 ? -exponent : exponent);
  double result = 1, factor = base;
  while (remaining > 0) {
    if (remaining & 1) result *= factor;
    remaining >>= 1;
    if (remaining > 0) factor *= factor;
  }
  return exponent < 0 ? 1 / result : result;
}

// The order of the tests decides the edge cases: 0^0 gives 1 because the exponent test comes
// first, 0^2 gives 0, and 0^-1 raises EZeroDivide before Ln could see 0.
double PowerOf(double base, double exponent) {
  if (exponent == 0) return 1;
  if (base == 0 && exponent > 0) return 0;
  if (base == 0 && exponent < 0) throw EZeroDivide(SZeroDivide());
  double result;
  // Integral exponents take the squaring path. Any other exponent, or an integral one beyond the
  // int32 range, goes through Exp and Ln, and CheckFloat then turns an overflow such as 10^400
  // into EOverflow.
  if (exponent == std::trunc(exponent) && std::fabs(exponent) <= 2147483647.0)
    result = SquaringPower(base, static_cast<std::int64_t>(exponent));
  else
    result = Exp(exponent * Ln(base));
  CheckFloat(result);
  return result;
}

Variant Factorial(const Variant& operand) {
  // The operand is rounded first, so 4.6! is 5! = 120.
  std::int64_t n = Round(operand.AsDouble());
  // Below 0 the value stays itself; 0! and 1! are 1.
  if (n < 0) return IntegerValue(n);
  // 171! no longer fits a double; refusing also keeps a huge operand from looping for ages.
  if (n > 170) throw EOverflow(SOverflow());
  double result = 1;
  for (std::int64_t i = 2; i <= n; ++i)
    result *= static_cast<double>(i);
  // Up to 12! (479001600) the result fits an int32 and is returned as one; 13! = 6227020800 stays
  // a double.
  if (result <= std::numeric_limits<std::int32_t>::max())
    return Variant(static_cast<std::int32_t>(result));
  return Variant(result);
}

// A mapping expression fills one field of one record; a text function asked for more than this
// comes from a typing slip or a hostile file and would otherwise take the whole memory.
constexpr std::size_t kMaxTextLength = 1 << 20;

// The limit is 1 << 20, that is 1048576 characters, and it is checked before each growth, not
// after.
void CheckTextLength(std::size_t length) {
  if (length > kMaxTextLength)
    throw Exception(FormatErrorText("Calculate error: text longer than %d characters.",
                                    {static_cast<std::int32_t>(kMaxTextLength)}));
}

// Replace with ASCII-only case folding, the language's one letter-case rule.
AnsiString ReplaceText(const AnsiString& text, const AnsiString& oldText, const AnsiString& newText,
                       bool replaceAll, bool ignoreCase) {
  // An empty needle would be found at every position, so the text comes back unchanged.
  if (oldText.empty()) return text;
  // The search runs on the upper-cased copy, but pieces are copied from the original text, so
  // unmatched parts keep their case. This works because ASCII-only folding keeps every index the
  // same.
  const AnsiString haystack = ignoreCase ? UpperCase(text) : text;
  const AnsiString needle = ignoreCase ? UpperCase(oldText) : oldText;
  AnsiString result;
  std::size_t from = 0;
  while (true) {
    std::size_t found = haystack.find(needle, from);
    if (found == AnsiString::npos) break;
    result.append(text, from, found - from);
    // Checked before each appended replacement, so a replace-all that would grow the text past
    // kMaxTextLength raises an error instead of building it.
    CheckTextLength(result.size() + newText.size());
    result += newText;
    from = found + needle.size();
    if (!replaceAll) break;
  }
  result.append(text, from, AnsiString::npos);
  return result;
}

// Copy (1-based) truncates long text and only the first pad character is used: "abc" padded to 5
// with "*" on the left gives "**abc", while "abcdef" to 3 gives "abc".
AnsiString PadText(const AnsiString& text, std::int32_t length, const AnsiString& pad, bool left) {
  if (length <= 0) return AnsiString();
  CheckTextLength(static_cast<std::size_t>(length));
  AnsiString result = Copy(text, 1, length);
  char padChar = pad.empty() ? ' ' : pad[0];
  AnsiString filling(static_cast<std::size_t>(length) - result.size(), padChar);
  return left ? filling + result : result + filling;
}

// A non-string or empty argument means a blank; only the first character of a longer string
// counts.
AnsiChar SeparatorArgument(const Variant& value) {
  if (!value.IsString()) return ' ';
  AnsiString text = VarToStr(value);
  return text.empty() ? ' ' : text[0];
}

// ---- built-in functions -------------------------------------------------------------------------

enum class Fn {
  SubStr,
  ReplaceStr,
  PadL,
  PadR,
  Chr,
  Upper,
  Lower,
  Trim,
  TrimLeft,
  TrimRight,
  Pos,
  StrToFloat,
  StrToInt,
  StrToDate,
  DateTimeFromString,
  Length,
  Ord,
  IntToStr,
  FloatToStr,
  Max,
  Min,
  Sum,
  Avg,
  Count,
  Frac,
  Int,
  Round,
  Div,
  Mod,
  Random,
  Abs,
  Power,
  Exp,
  Ln,
  Log,
  Sqr,
  Sqrt,
  Percent,
  Iif,
  IsNull,
  DateToStr,
  DatePart,
  TimePart,
  Year,
  Month,
  Day,
  Hour,
  Minute,
  Second
};

// Several names may map to one code, as SUBSTR, SUBSTRING and COPY do.
struct FunctionInfo {
  std::string_view Name;
  Fn Code;
};

// GETDATE is matched before these, with or without arguments.
constexpr FunctionInfo kFunctions[] = {
    {"SUBSTR", Fn::SubStr},
    {"SUBSTRING", Fn::SubStr},
    {"COPY", Fn::SubStr},
    {"REPLACESTR", Fn::ReplaceStr},
    {"PADL", Fn::PadL},
    {"PADR", Fn::PadR},
    {"CHR", Fn::Chr},
    {"UPPER", Fn::Upper},
    {"LOWER", Fn::Lower},
    {"TRIM", Fn::Trim},
    {"TRIMLEFT", Fn::TrimLeft},
    {"TRIMRIGHT", Fn::TrimRight},
    {"POS", Fn::Pos},
    {"STRTOFLOAT", Fn::StrToFloat},
    {"STRTOINT", Fn::StrToInt},
    {"STRTODATE", Fn::StrToDate},
    {"DATETIMEFROMSTRING", Fn::DateTimeFromString},
    {"LENGTH", Fn::Length},
    {"ORD", Fn::Ord},
    {"INTTOSTR", Fn::IntToStr},
    {"FLOATTOSTR", Fn::FloatToStr},
    {"MAX", Fn::Max},
    {"MIN", Fn::Min},
    {"SUM", Fn::Sum},
    {"AVG", Fn::Avg},
    {"COUNT", Fn::Count},
    {"FRAC", Fn::Frac},
    {"INT", Fn::Int},
    {"ROUND", Fn::Round},
    {"DIV", Fn::Div},
    {"MOD", Fn::Mod},
    {"RANDOM", Fn::Random},
    {"ABS", Fn::Abs},
    {"POWER", Fn::Power},
    {"EXP", Fn::Exp},
    {"LN", Fn::Ln},
    {"LOG", Fn::Log},
    {"SQR", Fn::Sqr},
    {"SQRT", Fn::Sqrt},
    {"PERCENT", Fn::Percent},
    {"IIF", Fn::Iif},
    {"ISNULL", Fn::IsNull},
    {"DATETOSTR", Fn::DateToStr},
    {"DATEPART", Fn::DatePart},
    {"TIMEPART", Fn::TimePart},
    {"YEAR", Fn::Year},
    {"MONTH", Fn::Month},
    {"DAY", Fn::Day},
    {"HOUR", Fn::Hour},
    {"MINUTE", Fn::Minute},
    {"SECOND", Fn::Second},
};

// Names match with SameText, so "upper" finds UPPER.
const FunctionInfo* FindFunction(std::string_view name) {
  for (const FunctionInfo& info : kFunctions)
    if (SameText(info.Name, name)) return &info;
  return nullptr;
}

// The arguments of a built-in call, each evaluated when the function reads it.
class Arguments {
public:
  // Holds a reference to the node's children, so it must not outlive the node; CallFunction uses
  // it only during one call.
  explicit Arguments(const std::vector<std::unique_ptr<TExpNode>>& children)
      : children_(children) {}

  int Count() const { return static_cast<int>(children_.size()); }
  // Each call evaluates the child again. IIF therefore runs only the branch it returns, and an
  // index past the last argument raises EListError.
  Variant Value(int index) const {
    if (index >= Count()) throw EListError(FormatErrorText(SListIndexError(), {index}));
    return children_[static_cast<std::size_t>(index)]->Evaluate();
  }
  AnsiString Text(int index) const { return VarToStr(Value(index)); }
  double Float(int index) const { return Value(index).AsDouble(); }
  std::int32_t Integer(int index) const { return Value(index).AsInteger(); }
  TDateTime Date(int index) const { return Value(index).AsDate(); }

private:
  const std::vector<std::unique_ptr<TExpNode>>& children_;
};

// Accumulates with Variant "+", starting from int32 0, so with no arguments the sum is 0.
Variant Sum(const Arguments& args) {
  Variant sum(std::int32_t{0});
  for (int i = 0; i < args.Count(); ++i)
    sum = sum + args.Value(i);
  return sum;
}

// part 0 to 2 picks year, month or day, and 3 to 5 picks hour, minute or second; the milliseconds
// are decoded and dropped.
Variant DatePortion(TDateTime value, int part) {
  std::uint16_t a, b, c, d;
  if (part < 3) {
    DecodeDate(value, a, b, c);
    return Variant(static_cast<std::int32_t>(part == 0 ? a : part == 1 ? b : c));
  }
  DecodeTime(value, a, b, c, d);
  return Variant(static_cast<std::int32_t>(part == 3 ? a : part == 4 ? b : c));
}

// Where two arguments are read, the first goes into a named local before the second is read.
// Evaluation order inside one call expression is unspecified in C++, and this keeps the arguments
// evaluated left to right.
Variant CallFunction(Fn code, const Arguments& args) {
  switch (code) {
  case Fn::SubStr: {
    AnsiString text = args.Text(0);
    std::int32_t from = args.Integer(1);
    return Variant(Copy(text, from, args.Integer(2)));
  }
  case Fn::ReplaceStr: {
    AnsiString text = args.Text(0), oldText = args.Text(1), newText = args.Text(2);
    bool ignoreCase = args.Value(3).AsBoolean();
    bool replaceAll = args.Value(4).AsBoolean();
    return Variant(ReplaceText(text, oldText, newText, replaceAll, ignoreCase));
  }
  case Fn::PadL:
  case Fn::PadR: {
    AnsiString text = args.Text(0);
    std::int32_t length = args.Integer(1);
    AnsiString pad = args.Count() > 2 ? args.Text(2) : AnsiString();
    return Variant(PadText(text, length, pad, code == Fn::PadL));
  }
  case Fn::Chr:
    // Only the low 8 bits are kept: 321 & 0xFF = 65.
    return Variant(AnsiString(1, static_cast<char>(args.Integer(0) & 0xFF)));
  case Fn::Upper:
    return Variant(UpperCase(args.Text(0)));
  case Fn::Lower:
    return Variant(LowerCase(args.Text(0)));
  case Fn::Trim:
    return Variant(::Trim(args.Text(0)));
  case Fn::TrimLeft:
    return Variant(::TrimLeft(args.Text(0)));
  case Fn::TrimRight:
    return Variant(::TrimRight(args.Text(0)));
  case Fn::Pos: {
    AnsiString needle = args.Text(0);
    return Variant(static_cast<std::int32_t>(::Pos(needle, args.Text(1))));
  }
  case Fn::StrToFloat:
    return Variant(::StrToFloat(args.Text(0)));
  case Fn::StrToInt:
    return Variant(::StrToInt(args.Text(0)));
  case Fn::StrToDate:
    return Variant::FromDate(::StrToDate(args.Text(0)));
  case Fn::DateTimeFromString: {
    AnsiString text = args.Text(0), mask = args.Text(1);
    AnsiChar separator1 = SeparatorArgument(args.Value(2));
    AnsiChar separator2 = SeparatorArgument(args.Value(3));
    return Variant::FromDate(ParseDateTimeText(text, mask, separator1, separator2));
  }
  case Fn::Length:
    // Counts bytes of the text form, so a number such as 12.5 has the length of its formatted
    // text.
    return Variant(static_cast<std::int32_t>(args.Text(0).size()));
  case Fn::Ord: {
    AnsiString text = args.Text(0);
    return Variant(
        static_cast<std::int32_t>(text.empty() ? 0 : static_cast<unsigned char>(text[0])));
  }
  case Fn::IntToStr:
    return Variant(::IntToStr(args.Integer(0)));
  case Fn::FloatToStr:
    return Variant(::FloatToStr(args.Float(0)));
  case Fn::Max:
  case Fn::Min: {
    // The first argument is the starting value, so that negative values have a maximum; on
    // equality the earlier value stays.
    Variant best = Null();
    for (int i = 0; i < args.Count(); ++i) {
      Variant value = args.Value(i);
      // With no arguments the loop never runs and Null is returned.
      if (i == 0 || (code == Fn::Max ? value > best : value < best)) best = std::move(value);
    }
    return best;
  }
  case Fn::Sum:
    return Sum(args);
  case Fn::Avg:
    return VarDivide(Sum(args), Variant(static_cast<std::int32_t>(args.Count())));
  case Fn::Count:
    return Variant(static_cast<std::int32_t>(args.Count()));
  case Fn::Frac:
    return Variant(::Frac(args.Float(0)));
  case Fn::Int:
    return Variant(::Int(args.Float(0)));
  case Fn::Round:
    // Rounded through IntegerValue, so results outside the int32 range come back as doubles.
    return IntegerValue(::Round(args.Float(0)));
  case Fn::Div: {
    Variant a = args.Value(0);
    return VarIntDivide(a, args.Value(1));
  }
  case Fn::Mod: {
    Variant a = args.Value(0);
    return VarModulus(a, args.Value(1));
  }
  case Fn::Random:
    return Variant(::Random(args.Integer(0)));
  case Fn::Abs:
    return Variant(::Abs(args.Float(0)));
  case Fn::Power: {
    double base = args.Float(0);
    return Variant(PowerOf(base, args.Float(1)));
  }
  case Fn::Exp:
    return Variant(::Exp(args.Float(0)));
  case Fn::Ln:
    return Variant(::Ln(args.Float(0)));
  case Fn::Log:
    return Variant(::Log10(args.Float(0)));
  case Fn::Sqr: {
    double value = args.Float(0);
    double square = value * value;
    CheckFloat(square);
    return Variant(square);
  }
  case Fn::Sqrt:
    return Variant(::Sqrt(args.Float(0)));
  case Fn::Percent: {
    Variant a = args.Value(0);
    // a * b / 100; PERCENT(200, 15) gives 30.
    return VarDivide(a * args.Value(1), Variant(std::int32_t{100}));
  }
  case Fn::Iif:
    return args.Value(0).AsBoolean() ? args.Value(1) : args.Value(2);
  case Fn::IsNull: {
    Variant value = args.Value(0);
    // Only one argument is read; a missing one raises EListError through Arguments::Value.
    return Variant(value.IsNull() || value.IsEmpty());
  }
  case Fn::DateToStr:
    return Variant(::DateToStr(args.Date(0)));
  case Fn::DatePart:
    // Int keeps the day count and Frac keeps the time of day, as TDateTime holds days in the
    // integral part.
    return Variant(::Int(args.Date(0)));
  case Fn::TimePart:
    return Variant(::Frac(args.Date(0)));
  case Fn::Year:
    return DatePortion(args.Date(0), 0);
  case Fn::Month:
    return DatePortion(args.Date(0), 1);
  case Fn::Day:
    return DatePortion(args.Date(0), 2);
  case Fn::Hour:
    return DatePortion(args.Date(0), 3);
  case Fn::Minute:
    return DatePortion(args.Date(0), 4);
  case Fn::Second:
    return DatePortion(args.Date(0), 5);
  }
  // Reached only for a code outside the enumerators above.
  return Null();
}

// The identifier's value before resolution: its text without one leading double quote or "["
// and one trailing double quote or "]".
AnsiString DefaultIdentifierValue(const AnsiString& text) {
  // "[Name]" gives Name, and "Name]" gives Name as well; the leading and trailing marks are
  // stripped independently, so they need not pair.
  std::size_t begin = 0, end = text.size();
  if (end > begin && (text[begin] == '"' || text[begin] == '[')) ++begin;
  if (end > begin && (text[end - 1] == '"' || text[end - 1] == ']')) --end;
  return text.substr(begin, end - begin);
}

// ---- date parsing -------------------------------------------------------------------------------

constexpr std::string_view kEnglishShortMonths[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                      "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
constexpr std::string_view kEnglishLongMonths[12] = {
    "JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
    "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};

// English short or long names, or the locale's own, in any letter case: "Mar" gives 3. Unknown
// names give 0, which the range test in ParseDateTimeText rejects.
int MonthOfName(const AnsiString& name) {
  const AnsiString upper = UpperCase(name);
  const TFormatSettings& settings = FormatSettings();
  for (int m = 0; m < 12; ++m) {
    if (upper == kEnglishShortMonths[m] || upper == kEnglishLongMonths[m] ||
        upper == UpperCase(settings.ShortMonthNames[static_cast<std::size_t>(m)]) ||
        upper == UpperCase(settings.LongMonthNames[static_cast<std::size_t>(m)]))
      return m + 1;
  }
  return 0;
}

} // namespace

// ===== TExpParser ===============================================================================

TExpParser::TExpParser(std::string_view text) : text_(Trim(text)) {}

// Restarts from the first character (positions are 1-based) and drops the earlier tokens, so
// pointers from a previous pass no longer point to live tokens.
TExpToken* TExpParser::FirstToken() {
  tokens_.clear();
  position_ = 1;
  return Tokenize();
}

// Emits one token per call and appends it to tokens_, returning null once the text is used up;
// callers pull tokens until null and then read them all through Tokens().
TExpToken* TExpParser::Tokenize() {
  const int length = static_cast<int>(text_.size());
  auto at = [this](int position) { return text_[static_cast<std::size_t>(position - 1)]; };

  while (position_ <= length && at(position_) == ' ')
    ++position_;
  if (position_ > length) return nullptr;

  const char first = at(position_);
  const TExpTokenKind firstKind = CharKind(first);
  // '\0' is the only character CharKind calls invalid.
  if (firstKind == ekInvalid)
    throw Exception(FormatErrorText("Parse error: illegal character \"%s\" at position %d.",
                                    {std::string_view(&first, 1), position_}));

  auto token = std::make_unique<TExpToken>();
  // Each bracket is a token of its own, so "((" gives two tokens.
  if (firstKind == ekBracket) {
    token->Text.assign(1, first);
    token->Kind = ekBracket;
    ++position_;
    tokens_.push_back(std::move(token));
    return tokens_.back().get();
  }

  bool quoted = false;
  TExpTokenKind tokenClass = firstKind;
  // The quote characters themselves never enter the token text; only their content does.
  if (first == '"' || first == '\'' || first == '[') {
    quoted = true;
    tokenClass = ekWord;
    ++position_;
    while (position_ <= length) {
      const char c = at(position_);
      if (IsQuoteChar(c)) {
        // A pair of quote characters keeps its first one and looks at the second afresh.
        if (position_ < length && IsQuoteChar(at(position_ + 1))) {
          token->Text += c;
          ++position_;
          continue;
        }
        ++position_;
        break;
      }
      token->Text += c;
      ++position_;
    }
  } else {
    token->Text += first;
    ++position_;
  }

  // A quoted token is a word and goes on gathering letters, digits and blanks, so "[A] B" gives
  // "AB". Number and operator tokens continue only while the character class stays the same.
  while (position_ <= length) {
    const char c = at(position_);
    const TExpTokenKind kind = CharKind(c);
    // Blanks are of the word class, so a word runs on through them: "Field 1" becomes "Field1".
    if (tokenClass == ekWord) {
      if (kind != ekWord && kind != ekNumber) break;
      // Blanks inside a word are dropped without ending it.
      if (c != ' ') token->Text += c;
    } else {
      if (kind != tokenClass) break;
      token->Text += c;
    }
    ++position_;
  }

  // Word text equal to AND, OR or NOT becomes an operator only when more text follows, so a
  // trailing "NOT" stays a word. Quoted words never become operators.
  if (quoted)
    token->Kind = ekWord;
  else if (position_ <= length && FindOperator(token->Text) != nullptr)
    token->Kind = ekOperator;
  else
    token->Kind = tokenClass;
  tokens_.push_back(std::move(token));
  return tokens_.back().get();
}

// ===== TExpNode =================================================================================

TExpNode::TExpNode(TExpOwner* owner, TExpNode* parent)
    : owner_(owner), parent_(parent), level_(parent ? parent->level_ + 1 : 0) {
  // The depth is checked as each node is built, before any of its children exist, so a deep tree
  // stops growing at the first node past the limit.
  if (level_ > kMaxNesting) RaiseTooDeep();
}

// The child gets its own copy of the token pointers, so the caller's span may point into a vector
// that dies soon after. The returned reference lets the caller compile the child at once.
TExpNode& TExpNode::AddChild(std::span<const TExpToken* const> tokens) {
  auto child = std::make_unique<TExpNode>(owner_, this);
  child->Tokens.assign(tokens.begin(), tokens.end());
  Children.push_back(std::move(child));
  return *Children.back();
}

// Children from an earlier compile are dropped first. A single token makes a leaf, and no tokens
// leave NodeToken null, which Evaluate turns into Null.
void TExpNode::Compile() {
  Children.clear();
  NodeToken = nullptr;
  if (Tokens.size() < 2) {
    if (!Tokens.empty()) NodeToken = Tokens.front();
    return;
  }
  StripOuterParens();
  // Stripping can shrink the list again: "(5)" becomes the leaf 5 and "()" becomes an empty node.
  if (Tokens.size() < 2) {
    if (!Tokens.empty()) NodeToken = Tokens.front();
    return;
  }
  int split = FindSplitOperator();
  if (split >= 0)
    SplitAt(split);
  else
    ParseFunctionCall();
}

// Strips only when the first "(" closes at the last token: for "(a)+(b)" the first bracket closes
// at index 2 of 7 and nothing is removed. For "((x))" both pairs go.
void TExpNode::StripOuterParens() {
  int stripped = 0;
  while (Tokens.size() >= 2 && IsBracket(Tokens.front(), '(') && IsBracket(Tokens.back(), ')')) {
    int depth = 0;
    std::size_t closing = 0;
    for (std::size_t i = 0; i < Tokens.size(); ++i) {
      if (IsBracket(Tokens[i], '('))
        ++depth;
      else if (IsBracket(Tokens[i], ')'))
        --depth;
      if (depth == 0) {
        closing = i;
        break;
      }
    }
    if (closing != Tokens.size() - 1) return;
    if (++stripped > kMaxNesting) RaiseTooDeep();
    Tokens.pop_back();
    Tokens.erase(Tokens.begin());
  }
}

// Returns the index of the token to split at, or -1 when no operator stands outside brackets, in
// which case Compile reads the tokens as a function call.
int TExpNode::FindSplitOperator() const {
  struct Candidate {
    int Index;
    const OperatorInfo* Info; // nullptr: an operator text outside the table
    bool Prefix;              // a sign with no operand before it
  };
  std::vector<Candidate> candidates;
  int depth = 0;
  const TExpToken* previous = nullptr;
  for (std::size_t i = 0; i < Tokens.size(); ++i) {
    const TExpToken* token = Tokens[i];
    if (IsBracket(token, '('))
      ++depth;
    else if (IsBracket(token, ')'))
      --depth;
    // Only a ")" without a matching "(" is caught here.
    if (depth < 0) throw Exception("Compile error: parenthesis mismatch.");
    if (depth == 0 && token->Kind == ekOperator) {
      const OperatorInfo* info = FindOperator(token->Text);
      // A "+" or "-" that opens the list or follows an operator is a sign; "!" is the exception,
      // since "5!-3" subtracts.
      bool prefix = previous == nullptr || (previous->Kind == ekOperator && previous->Text != "!");
      candidates.push_back({static_cast<int>(i), info, prefix});
    }
    previous = token;
  }
  if (candidates.empty()) return -1;

  // Unknown operator texts rank below all, so that they are split at and rejected.
  auto rankOf = [](const Candidate& c) { return c.Info ? c.Info->Rank : 0; };
  // Ranks index this array directly, so it runs from 0, the rank of unknown texts, up to kMaxRank.
  std::array<bool, kMaxRank + 1> present{};
  for (const Candidate& c : candidates)
    present[static_cast<std::size_t>(rankOf(c))] = true;

  // Going upwards, the lowest rank present wins. Unknown texts (rank 0) are thus split at first,
  // and "=" (rank 1) before any arithmetic.
  for (int rank = 0; rank <= kMaxRank; ++rank) {
    if (!present[static_cast<std::size_t>(rank)]) continue;
    if (rank == kAdditiveRank) {
      // Rightmost binary "+"/"-" (left grouping); a sign after another operator belongs to the
      // operand on its right and is split at only when its own subexpression is compiled.
      int chosen = -1;
      for (const Candidate& c : candidates)
        if (rankOf(c) == rank && !c.Prefix) chosen = c.Index;
      if (chosen >= 0) return chosen;
      // With only signs at this rank, a sign at index 0 takes the whole rest: "-x*y" splits at 0
      // into an empty left child and x*y, which evaluates as 0-(x*y). A sign further in, as in "2*
      // -3", is skipped, so "*" is split at and "-3" is handled in the right child.
      if (candidates.front().Index == 0 && rankOf(candidates.front()) == rank) return 0;
      continue;
    }
    // NOT is a prefix operator and takes what follows the leftmost one; every other operator
    // groups to the left, so the rightmost one is split at.
    const bool prefixNot = rank > 0 && FindOperator("NOT")->Rank == rank;
    int chosen = -1;
    for (const Candidate& c : candidates) {
      if (rankOf(c) != rank) continue;
      chosen = c.Index;
      if (prefixNot) break;
    }
    return chosen;
  }
  return -1;
}

void TExpNode::SplitAt(int index) {
  const TExpToken* op = Tokens[static_cast<std::size_t>(index)];
  // The tokens move into a local whose spans stay valid until both AddChild calls have copied
  // them, so the node's own list can hold just the operator.
  std::vector<const TExpToken*> tokens = std::move(Tokens);
  std::span<const TExpToken* const> all(tokens);
  auto left = all.first(static_cast<std::size_t>(index));
  auto right = all.subspan(static_cast<std::size_t>(index) + 1);
  Tokens = {op};
  NodeToken = op;

  // "!" takes the operand on its left and NOT the one on its right; an operand on the other side
  // leaves two children, which the evaluation rejects.
  const OperatorInfo* info = FindOperator(op->Text);
  if (info && info->Code == Op::Factorial && right.empty()) {
    AddChild(left).Compile();
  } else if (info && info->Code == Op::Not && left.empty()) {
    AddChild(right).Compile();
  } else {
    AddChild(left).Compile();
    AddChild(right).Compile();
  }
}

// Expects Name ( ... ) with at least four tokens, so a call with empty brackets such as "F()" is a
// syntax fault.
void TExpNode::ParseFunctionCall() {
  const std::size_t count = Tokens.size();
  if (count < 4 || Tokens[0]->Kind != ekWord || Tokens[1]->Kind != ekBracket ||
      Tokens[count - 1]->Kind != ekBracket)
    throw Exception("Compile error: syntax fault.");
  std::vector<const TExpToken*> tokens = std::move(Tokens);
  NodeToken = tokens[0];
  Tokens = {tokens[0]};

  // Drops the name, the opening bracket and the final bracket: for F ( a , b ) the six tokens
  // leave the three a , b.
  std::span<const TExpToken* const> inner(tokens.data() + 2, count - 3);
  int depth = 0;
  std::size_t start = 0;
  std::vector<std::span<const TExpToken* const>> arguments;
  for (std::size_t i = 0; i < inner.size(); ++i) {
    if (IsBracket(inner[i], '('))
      ++depth;
    else if (IsBracket(inner[i], ')'))
      --depth;
    if (depth < 0) throw Exception("Function parse error.");
    // Only commas outside inner brackets split, so F(G(a,b),c) has two arguments.
    if (depth == 0 && inner[i]->Kind == ekSeparator) {
      arguments.push_back(inner.subspan(start, i - start));
      start = i + 1;
    }
  }
  // The last argument is always added, so "F(a,)" gets an empty second argument, which evaluates
  // to Null.
  arguments.push_back(inner.subspan(start));
  for (auto argument : arguments)
    AddChild(argument).Compile();
}

Variant TExpNode::Evaluate() const {
  // An empty or never-compiled node yields Null; NumericOperand turns that into 0, as in the
  // leading-sign case.
  if (Tokens.empty() || NodeToken == nullptr) return Null();
  switch (NodeToken->Kind) {
  case ekNumber:
    return Variant(NumberTokenValue(NodeToken->Text));
  case ekOperator:
    return EvaluateOperator();
  case ekWord:
    return EvaluateWord();
  default:
    // Reached by bracket and separator leaves, which evaluate to their own text.
    return Variant(NodeToken->Text);
  }
}

Variant TExpNode::EvaluateOperator() const {
  const OperatorInfo* info = FindOperator(NodeToken->Text);
  // Besides unknown texts, this rejects a "!" or NOT that SplitAt gave two children.
  if (info == nullptr || static_cast<std::size_t>(info->Operands) != Children.size())
    throw Exception("Calculate error: syntax tree fault.");

  if (info->Operands == 1) {
    Variant operand = Children[0]->Evaluate();
    if (info->Code == Op::Factorial) return Factorial(NumericOperand(operand));
    return VarNot(operand);
  }

  // Both operands are always evaluated, left first, so AND and OR do not short-circuit.
  Variant a = Children[0]->Evaluate();
  Variant b = Children[1]->Evaluate();
  switch (info->Code) {
  case Op::Add:
    // Exactly one string operand makes "+" concatenate text forms: 'A'+1 gives "A1". When neither
    // or both are strings, the Variant addition decides.
    if (a.IsString() != b.IsString()) return Variant(VarToStr(a) + VarToStr(b));
    return a + b;
  case Op::Subtract:
    // Non-numeric text counts as 0 here, so 'abc'-1 gives -1. Comparisons below use the raw values
    // instead.
    return NumericOperand(a) - NumericOperand(b);
  case Op::Multiply:
    return NumericOperand(a) * NumericOperand(b);
  case Op::Divide:
    return NumericOperand(a) / NumericOperand(b);
  case Op::Power:
    return Variant(PowerOf(NumericOperand(a).AsDouble(), NumericOperand(b).AsDouble()));
  case Op::Equal:
    return Variant(a == b);
  case Op::Less:
    return Variant(a < b);
  case Op::Greater:
    return Variant(a > b);
  case Op::LessEqual:
    return Variant(a <= b);
  case Op::GreaterEqual:
    return Variant(a >= b);
  case Op::NotEqual:
  case Op::NotEqual2:
    return Variant(a != b);
  case Op::And:
    return VarAnd(a, b);
  case Op::Or:
    return VarOr(a, b);
  default:
    throw Exception("Calculate error: syntax tree fault.");
  }
}

Variant TExpNode::EvaluateWord() const {
  // GETDATE wins whatever arguments it was given.
  if (SameText(NodeToken->Text, "GETDATE")) return Variant::FromDate(Now());
  // A bare word, with no brackets, always goes to identifier resolution, even when it names a
  // built-in function.
  if (Children.empty()) return EvaluateIdentifier();
  // A call whose name is not built in, such as SQR1(3), is resolved as an identifier together with
  // its arguments.
  if (const FunctionInfo* function = FindFunction(NodeToken->Text))
    return CallFunction(function->Code, Arguments(Children));
  return EvaluateIdentifier();
}

Variant TExpNode::EvaluateIdentifier() const {
  // The stripped text is the value the owner receives and keeps when it resolves nothing.
  Variant value(DefaultIdentifierValue(NodeToken->Text));
  TSMIArgArray args;
  // Only the first SMIParserArgCount children are evaluated; any further ones never run.
  const std::size_t count = std::min<std::size_t>(Children.size(), SMIParserArgCount);
  for (std::size_t i = 0; i < count; ++i)
    args[i] = Children[i]->Evaluate();
  // The last argument tells the owner whether this word is nested in a larger expression or is the
  // whole expression.
  if (owner_ != nullptr) owner_->DoEvaluate(NodeToken->Text, args, value, parent_ != nullptr);
  return value;
}

// ===== user functions ===========================================================================

namespace {
// Incremented by every definition parse, Add and Delete; a caller that keeps the last value read
// can tell whether the function list has changed since.
std::uint64_t functionsGeneration = 0;
} // namespace

std::uint64_t ParserFunctionsGeneration() noexcept {
  return functionsGeneration;
}

// A definition reads NAME(p1, p2)=body. Only the first "=" splits, so the body may hold
// comparisons, and "PI=3.14" gives a function without parameters.
void TSMIParserFunction::ParseDefinition(const AnsiString& definition) {
  ++functionsGeneration;
  Definition = definition;
  FunctionName.clear();
  Body.clear();
  Params.clear();
  const int equals = Pos("=", definition);
  // Without "=", the definition text is kept while name, body and parameters stay empty.
  if (equals == 0) return;
  const AnsiString header = Copy(definition, 1, equals - 1);
  const AnsiString body = Copy(definition, equals + 1, static_cast<int>(definition.size()));

  auto headerError = [&header]() {
    return Exception(FormatErrorText("Function header \"%s\" is not valid.", {header}));
  };
  TExpParser parser(header);
  const TExpToken* token = parser.FirstToken();
  // The fields were cleared above and are set only at the end, so a header that raises an error
  // leaves this function without a name, body or parameters.
  if (token == nullptr || token->Kind != ekWord)
    throw Exception(FormatErrorText("Function \"%s\" is not valid.", {definition}));
  AnsiString name = token->Text;
  std::vector<AnsiString> params;

  bool open = false;
  token = parser.Tokenize();
  if (token != nullptr && token->Kind == ekBracket) {
    if (token->Text != "(") throw headerError();
    open = true;
    token = parser.Tokenize();
  }
  while (token != nullptr) {
    if (token->Kind == ekWord) {
      params.push_back(token->Text);
      token = parser.Tokenize();
      if (token == nullptr) break;
      if (token->Kind == ekSeparator) {
        token = parser.Tokenize();
        continue;
      }
      // A bracket falls through to the bracket branch on the next pass, where only a closing one
      // is accepted.
      if (token->Kind != ekBracket)
        throw Exception("Function parse error: delimitor \",\" expected between arguments.");
      continue;
    }
    if (token->Kind == ekBracket) {
      if (token->Text == ")" && open) {
        open = false;
        break;
      }
      throw headerError();
    }
    token = parser.Tokenize(); // anything else where a name is expected is skipped
  }
  // Anything after the closing bracket is ignored, but an opening bracket never closed is an
  // error.
  if (open) throw headerError();

  FunctionName = std::move(name);
  Body = body;
  Params = std::move(params);
}

// CallArgs has a fixed size: surplus arguments are dropped and missing ones become empty Variants.
// The body is tokenized and compiled again on every call.
Variant TSMIParserFunction::Evaluate(std::span<const Variant> args) {
  for (std::size_t i = 0; i < CallArgs.size(); ++i)
    CallArgs[i] = i < args.size() ? args[i] : Variant();
  TExpParser parser(Body);
  // The empty loop only drives the tokenizer to the end, so that Tokens() holds every token; the
  // tree points into them, so it must die before the parser does, as it does here.
  for (const TExpToken* token = parser.FirstToken(); token != nullptr; token = parser.Tokenize()) {
  }
  // The root's owner is this function, so the body's identifiers come back to DoEvaluate below.
  TExpNode root(this, nullptr);
  for (const auto& token : parser.Tokens())
    root.Tokens.push_back(token.get());
  root.Compile();
  return root.Evaluate();
}

void TSMIParserFunction::DoEvaluate(const AnsiString& Identifier, std::span<const Variant>,
                                    Variant& Value, bool) {
  // Only parameters are resolved, case-insensitively, and the first match wins. Other words keep
  // the default text that EvaluateIdentifier gave them.
  for (std::size_t i = 0; i < Params.size(); ++i) {
    if (SameText(Params[i], Identifier)) {
      // A twelfth parameter and beyond has no argument slot.
      Value = i < CallArgs.size() ? CallArgs[i] : Variant();
      return;
    }
  }
}

// If ParseDefinition raises an error, the new function is freed and the list is unchanged.
TSMIParserFunction* TSMIParserFunctions::Add(const AnsiString& definition) {
  auto function = std::make_unique<TSMIParserFunction>();
  function->ParseDefinition(definition);
  ++functionsGeneration;
  items_.push_back(std::move(function));
  return items_.back().get();
}

// Out-of-range indexes raise EListError here, while Items answers them with null.
void TSMIParserFunctions::Delete(int index) {
  if (index < 0 || index >= Count()) throw EListError(FormatErrorText(SListIndexError(), {index}));
  ++functionsGeneration;
  items_.erase(items_.begin() + index);
}

TSMIParserFunction* TSMIParserFunctions::Items(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return items_[static_cast<std::size_t>(index)].get();
}

// Case-insensitive; with duplicate names the earliest added wins.
TSMIParserFunction* TSMIParserFunctions::FindByName(std::string_view name) const {
  for (const auto& function : items_)
    if (SameText(function->FunctionName, name)) return function.get();
  return nullptr;
}

// Built on the first call and kept for the rest of the process. The three built-in definitions go
// through Add, so they change the generation counter like any user edit.
TSMIParserFunctions& SMIParserFunctions() {
  static const std::unique_ptr<TSMIParserFunctions> functions = [] {
    auto list = std::make_unique<TSMIParserFunctions>();
    TSMIParserFunction* f = list->Add("SQR1(x)=x*x");
    f->Kind = SCategoryFunction();
    f->Category = SCategoryMathematical();
    f = list->Add("SQRT1(x)=x^(1/2)");
    f->Kind = SCategoryFunction();
    f->Category = SCategoryMathematical();
    f = list->Add("PI=3.14");
    f->Kind = SCategoryConstants();
    f->Category = SCategoryAll();
    return list;
  }();
  return *functions;
}

// ===== TSMIParser ===============================================================================

RP_IMPLEMENT_CLASS(TSMIParser, TComponent) {
  // Registers the published properties and the OnEvaluate event with the class system, by name.
  c.Property("ProcessBeforeEvent", &TSMIParser::ProcessBeforeEvent,
             &TSMIParser::SetProcessBeforeEvent);
  c.Property("Text", &TSMIParser::Text, &TSMIParser::SetText);
  c.Event("OnEvaluate", "TOnEvaluate", &TSMIParser::OnEvaluate);
}

TSMIParser::TSMIParser(TComponent* owner) : TComponent(owner) {}

// With evaluate false, the text is only tokenized and compiled, so syntax errors surface as
// exceptions while result_ keeps its old value.
void TSMIParser::Compile(bool evaluate) {
  // The tree is declared after the tokenizer, so it goes first, also when an error is raised.
  TExpParser parser(text_);
  for (const TExpToken* token = parser.FirstToken(); token != nullptr; token = parser.Tokenize()) {
  }
  TExpNode root(this, nullptr);
  for (const auto& token : parser.Tokens())
    root.Tokens.push_back(token.get());
  root.Compile();
  if (evaluate) result_ = root.Evaluate();
}

// Tokenizes and compiles again on every call; nothing is cached between calls.
Variant TSMIParser::Calculate() {
  Compile(true);
  return result_;
}

void TSMIParser::DoEvaluate(const AnsiString& Identifier, std::span<const Variant> Args,
                            Variant& Value, bool IsChild) {
  auto callHandler = [&](Variant& value) {
    bool done = false;
    OnEvaluate(this, Identifier, Args, SMIParserArgCount, IsChild, value, done);
    return done;
  };
  // Handler-first mode: the handler sees the stripped default text and may claim the word by
  // setting done. Only an unclaimed word is then looked up among user functions, and with no match
  // the value stays as the handler left it.
  if (OnEvaluate.Assigned() && !processBeforeEvent_) {
    if (callHandler(Value)) return;
    if (TSMIParserFunction* function = SMIParserFunctions().FindByName(Identifier))
      Value = function->Evaluate(Args);
    return;
  }
  // In the other mode the value becomes the identifier's full token text, replacing the stripped
  // default, before the user functions are searched.
  Value = Variant(Identifier);
  if (TSMIParserFunction* function = SMIParserFunctions().FindByName(Identifier)) {
    Value = function->Evaluate(Args);
    return;
  }
  // Reached only when no user function matched; the handler may change the value, and its done
  // flag is not read.
  if (OnEvaluate.Assigned()) callHandler(Value);
}

// ===== parameters ===============================================================================

RP_IMPLEMENT_CLASS(TSMIParameter, TCollectionItem) {
  // Published so the component streamer can read and write these members by name; the editor and
  // mode properties carry their name tables for the enumerated values.
  c.Property("Caption", &TSMIParameter::Caption, &TSMIParameter::SetCaption);
  c.Property("Name", &TSMIParameter::Name, &TSMIParameter::SetName);
  c.Property("Expression", &TSMIParameter::Expression, &TSMIParameter::SetExpression);
  c.Property("Description", &TSMIParameter::Description, &TSMIParameter::SetDescription);
  c.Property("ParamPromptValues", &TSMIParameter::ParamPromptValues,
             &TSMIParameter::SetParamPromptValues);
  c.Property("ParameterEditor", &TSMIParameter::ParameterEditor, &TSMIParameter::SetParameterEditor,
             kSMIParameterEditorNames);
  c.Property("ParameterMode", &TSMIParameter::ParameterMode, &TSMIParameter::SetParameterMode,
             kSMIParameterModeNames);
  c.Property("Required", &TSMIParameter::Required, &TSMIParameter::SetRequired);
}

TSMIParameter::TSMIParameter(TCollection* collection)
    : TCollectionItem(collection), paramPromptValues_(std::make_unique<TStringList>()) {
  // The default name counts the collection's items at construction, and the caption starts equal
  // to it.
  name_ = "Parameter" + IntToStr(static_cast<std::int32_t>(collection ? collection->Count() : 1));
  caption_ = name_;
}

TSMIParameter::~TSMIParameter() = default;

// The caption follows the name only while the two are equal: renaming "Parameter1" to "Total"
// renames an untouched caption too, but a caption changed by hand stays.
void TSMIParameter::SetName(const AnsiString& value) {
  if (value == name_) return;
  if (caption_ == name_) caption_ = value;
  name_ = value;
}

void TSMIParameter::SetParamPromptValues(TStrings* value) {
  // The contents are copied into the parameter's own list; the caller keeps its list.
  paramPromptValues_->Assign(value);
}

void TSMIParameter::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TSMIParameter*>(source);
  if (other == nullptr) {
    TCollectionItem::Assign(source);
    return;
  }
  TCollection* owner = Collection();
  if (owner) owner->BeginUpdate();
  // The guard ends the update even when a copy step raises an error, so the collection is never
  // left inside BeginUpdate.
  TScopeGuard endUpdate([owner] {
    if (owner) owner->EndUpdate();
  });
  // SetName runs first for its caption rule, but the caption is then overwritten from the source
  // in any case.
  SetName(other->name_);
  caption_ = other->caption_;
  expression_ = other->expression_;
  description_ = other->description_;
  paramPromptValues_->Assign(other->paramPromptValues_.get());
  parameterEditor_ = other->parameterEditor_;
  parameterMode_ = other->parameterMode_;
  required_ = other->required_;
}

// No properties of its own are registered; items are created as TSMIParameter through StaticClass.
RP_IMPLEMENT_CLASS(TSMIParameters, TOwnedCollection) {}

TSMIParameters::TSMIParameters(TPersistent* owner)
    : TOwnedCollection(owner, TSMIParameter::StaticClass()) {}

// Matches names exactly, letter case included, unlike the case-insensitive FindByName; the first
// match wins.
TSMIParameter* TSMIParameters::ParamByName(std::string_view name) const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->Name() == name) return Items(i);
  return nullptr;
}

// ===== text routines ============================================================================

bool IsNumberText(std::string_view text) {
  // Only the first occurrence of the locale's decimal separator becomes ".". Leading blanks and
  // one sign are allowed, but no trailing blanks: " -.5" and "5." pass, while "3 ", "1e" and "e5"
  // fail.
  AnsiString s(text);
  const char decimal = FormatSettings().DecimalSeparator;
  if (decimal != '.') {
    std::size_t at = s.find(decimal);
    if (at != AnsiString::npos) s[at] = '.';
  }
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n && s[i] == ' ')
    ++i;
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  const std::size_t digits = i;
  while (i < n && IsDigit(s[i]))
    ++i;
  // The mantissa needs a digit or a ".", so "-" alone fails while "." alone passes.
  bool mantissa = i > digits;
  if (i < n && s[i] == '.') {
    mantissa = true;
    ++i;
    while (i < n && IsDigit(s[i]))
      ++i;
  }
  if (!mantissa) return false;
  if (i < n && (s[i] == 'E' || s[i] == 'e')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t exponent = i;
    while (i < n && IsDigit(s[i]))
      ++i;
    if (i == exponent) return false;
  }
  return i == n;
}

// Drops every "," that is not the decimal separator, every thousands separator, and the first
// currency string (or, failing that, the first "$"): "$1,234.50" with "." as the decimal separator
// gives "1234.50".
AnsiString StripNumberText(std::string_view text) {
  const TFormatSettings& settings = FormatSettings();
  AnsiString result;
  result.reserve(text.size());
  for (char c : text) {
    // A "," that is the decimal separator stays: 3,5 is three and a half, not 35.
    if (c == ',' && settings.DecimalSeparator != ',') continue;
    if (c == settings.ThousandSeparator) continue;
    result += c;
  }
  std::size_t at =
      settings.CurrencyString.empty() ? AnsiString::npos : result.find(settings.CurrencyString);
  if (at != AnsiString::npos) {
    result.erase(at, settings.CurrencyString.size());
  } else {
    at = result.find('$');
    if (at != AnsiString::npos) result.erase(at, 1);
  }
  return result;
}

// Returns the text before the first delimiter, right-trimmed, and removes it and the delimiter
// from text: with "," as the delimiter, "a ,b" returns "a" and leaves "b". A ";", when asked for,
// also ends the token but empties the rest of text.
AnsiString ExtractToken(std::string_view delimiters, AnsiString& text, bool stopAtSemicolon) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (stopAtSemicolon && c == ';') {
      AnsiString token = TrimRight(std::string_view(text).substr(0, i));
      text.clear();
      return token;
    }
    if (delimiters.find(c) != std::string_view::npos) {
      AnsiString token = TrimRight(std::string_view(text).substr(0, i));
      text.erase(0, i + 1);
      return token;
    }
  }
  AnsiString token = TrimRight(text);
  text.clear();
  return token;
}

// Works like ReplaceText on UTF-16 text: matches are found in the upper-cased copy and the pieces
// between them are taken from the original.
WideString WideReplaceText(std::u16string_view text, std::u16string_view oldText,
                           std::u16string_view newText, bool replaceAll, bool ignoreCase) {
  if (oldText.empty()) return WideString(text);
  const WideString haystack = ignoreCase ? WideUpperCase(text) : WideString(text);
  const WideString needle = ignoreCase ? WideUpperCase(oldText) : WideString(oldText);
  WideString result;
  std::size_t from = 0;
  while (true) {
    std::size_t found = haystack.find(needle, from);
    if (found == WideString::npos) break;
    result.append(text.substr(from, found - from));
    result.append(newText);
    from = found + needle.size();
    if (!replaceAll) break;
  }
  result.append(text.substr(from));
  return result;
}

// Mask letters D, M, Y, H, N and S pick the text characters at the same positions; blanks, "/",
// ":" and the two separators count as delimiters in both text and mask.
TDateTime ParseDateTimeText(const AnsiString& text, const AnsiString& mask, AnsiChar separator1,
                            AnsiChar separator2) {
  auto isDelimiter = [separator1, separator2](char c) {
    return c == ' ' || c == '/' || c == ':' || c == separator1 || c == separator2;
  };
  AnsiString value = text;
  AnsiString pattern = UpperCase(mask);

  // Align the delimiters of text and mask: a mask letter where the text has a delimiter goes,
  // then a text character where the mask has a delimiter goes.
  const std::size_t textLength = value.size();
  // The loop bound is fixed while pattern shrinks, so each index is rechecked. For text "9:05" and
  // mask "HH:NN", index 1 pairs ":" with "H", so one "H" goes and the mask becomes "H:NN"; "9"
  // then fills the hour and "05" the minute.
  for (std::size_t i = 0; i < textLength; ++i)
    if (i < value.size() && i < pattern.size() && isDelimiter(value[i]) && !isDelimiter(pattern[i]))
      pattern.erase(i, 1);
  const std::size_t maskLength = pattern.size();
  for (std::size_t i = 0; i < maskLength; ++i)
    if (i < value.size() && i < pattern.size() && isDelimiter(pattern[i]) && !isDelimiter(value[i]))
      value.erase(i, 1);

  AnsiString day, hour, month, minute, second, year;
  const std::size_t shorter = std::min(value.size(), pattern.size());
  for (std::size_t i = 0; i < shorter; ++i) {
    const char c = value[i];
    if (isDelimiter(c)) continue;
    switch (pattern[i]) {
    case 'D':
      day += c;
      break;
    case 'H':
      hour += c;
      break;
    case 'M':
      month += c;
      break;
    case 'N':
      minute += c;
      break;
    case 'S':
      second += c;
      break;
    case 'Y':
      year += c;
      break;
    default:
      break;
    }
  }

  TDateTime result = 0;
  const TFormatSettings& settings = FormatSettings();
  if (!day.empty() && !month.empty() && !year.empty()) {
    const int d = StrToInt(day);
    int y = StrToInt(year);
    // Fewer than three characters are read as a month number, longer ones as a month name.
    const int m = month.size() < 3 ? StrToInt(month) : MonthOfName(month);
    if (d >= 1 && d <= 31 && m >= 1 && m <= 12) {
      // Two-digit years take the century of the pivot, the current year minus the locale window,
      // and move on a century if they fall below it. With a pivot of 1975, 80 gives 1980, while 10
      // gives 1910 and then 2010.
      if (y < 100) {
        std::uint16_t currentYear, unusedMonth, unusedDay;
        DecodeDate(Now(), currentYear, unusedMonth, unusedDay);
        const int window = settings.TwoDigitYearCenturyWindow;
        const int pivot = currentYear - window;
        y += (pivot / 100) * 100;
        if (window > 0 && y < pivot) y += 100;
      }
      result = EncodeDate(y, m, d);
    }
  }
  // The time part adds to the date found above, or to 0 when there was none, so a time alone gives
  // a fraction of a day.
  if (!hour.empty() && !minute.empty()) {
    int h = StrToInt(hour);
    const int n = StrToInt(minute);
    const int s = second.empty() ? 0 : StrToInt(second);
    const AnsiString& pm = settings.TimePMString;
    // The PM marker is searched for in the whole original text, so "3:15 PM" with mask "H:NN"
    // gives 15:15; hours of 12 and above are left alone.
    if (h < 12 && Pos(pm.empty() ? AnsiString("PM") : pm, text) > 0) h += 12;
    if (h >= 0 && h <= 24 && n >= 0 && n <= 59 && s >= 0 && s <= 59)
      result += EncodeTime(h, n, s, 0);
  }
  return result;
}
