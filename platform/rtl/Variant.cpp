/*
 * Gives the Variant value its conversions between kinds, the operators, variant arrays, late-bound
 * automation calls and a page arena for wide texts. Every binary operator funnels into BinaryOp,
 * which sorts both operands into operand classes and chooses a result kind from the pair, while
 * the As... members do the per-kind conversions and raise the variant error classes when a value
 * cannot convert. Texts reach numbers through TextToDouble and TextToBoolean, which read the
 * current FormatSettings. Array bodies are reference counted and UnshareArray copies a shared one
 * before a write; automation classes are found by upper-cased name in a registry guarded by a
 * mutex.
 */
#include "platform/rtl/Variant.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/LargeBlocks.h"
#include "platform/rtl/Maths.h"
#include "platform/rtl/VariantKinds.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <new>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>

using variant_detail::StringBlock;
using variant_detail::WideStringBlock;

namespace {

// ---- errors ----------------------------------------------------------------------------------
[[noreturn]] void RaiseCast() {
  throw EVariantTypeCastError(SInvalidVarCast());
}
[[noreturn]] void RaiseInvalidOp() {
  throw EVariantInvalidOpError(SInvalidVarOp());
}
[[noreturn]] void RaiseOverflow() {
  throw EVariantOverflowError(SVarOverflow());
}
[[noreturn]] void RaiseBadIndex() {
  throw EVariantBadIndexError(SVarArrayBounds());
}
[[noreturn]] void RaiseNotArray() {
  throw EVariantNotAnArrayError(SVarNotArray());
}
[[noreturn]] void RaiseArrayCreate() {
  throw EVariantArrayCreateError(SVarArrayCreate());
}

// ---- operand classes ---------------------------------------------------------------------------
enum class OperandClass { Invalid, Null, Integer, Float, Currency, String, Boolean, Date };

// Operators work on the class, not the kind, so a Smallint and an Int64 take the same Integer row;
// the kind tests run before the switch.
OperandClass ClassOf(std::uint16_t type) {
  // The platform's table names the byte, 16- and 32-bit kinds; the kinds it added later (a script
  // gets them from typed variant arrays) count as integers too, instead of failing every
  // operation. Values beyond 32 bits take the float path (see FitsInt32).
  if (IsIntegerKind(type)) return OperandClass::Integer;
  if (IsFloatKind(type)) return OperandClass::Float;
  if (IsStringKind(type)) return OperandClass::String;
  switch (type) {
  case varNull:
    return OperandClass::Null;
  case varCurrency:
    return OperandClass::Currency;
  case varBoolean:
    return OperandClass::Boolean;
  case varDate:
    return OperandClass::Date;
  default:
    return OperandClass::Invalid; // empty, dispatch, error, arrays and the other kinds
  }
}

// ---- text to number by the automation conversion rules ----------------------------------------
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Blanks around, a sign before or after (or parentheses), the currency text, thousands
// separators in the integer part, the decimal separator, an exponent, or "&H"/"&O" numbers.
bool TextToDouble(std::string_view text, double& value) {
  // Read once per call; the currency text and both separators below come from it, so the same text
  // can parse differently under other settings.
  const TFormatSettings& fs = FormatSettings();
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin]))
    ++begin;
  while (end > begin && IsBlank(text[end - 1]))
    --end;
  text = text.substr(begin, end - begin);
  if (text.empty()) return false;

  bool negative = false;
  bool signSeen = false;
  // Accounting negatives: "(12)" gives -12. signSeen is set so stripSign leaves a sign inside the
  // parentheses in the text, where the digit loop then fails it: "(-12)" is not a number.
  if (text.size() >= 2 && text.front() == '(' && text.back() == ')') {
    negative = true;
    signSeen = true;
    text = text.substr(1, text.size() - 2);
  }
  auto stripBlanks = [&]() {
    while (!text.empty() && IsBlank(text.front()))
      text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
      text.remove_suffix(1);
  };
  // Removes the currency text, trimmed of spaces, once: from the front, or else from the back. An
  // empty CurrencyString removes nothing.
  auto stripCurrency = [&]() {
    std::string_view c = fs.CurrencyString;
    while (!c.empty() && c.front() == ' ')
      c.remove_prefix(1);
    while (!c.empty() && c.back() == ' ')
      c.remove_suffix(1);
    if (c.empty()) return;
    if (text.size() >= c.size() && text.substr(0, c.size()) == c)
      text.remove_prefix(c.size());
    else if (text.size() >= c.size() && text.substr(text.size() - c.size()) == c)
      text.remove_suffix(c.size());
    stripBlanks();
  };
  auto stripSign = [&]() {
    if (signSeen || text.empty()) return;
    if (text.front() == '+' || text.front() == '-') {
      negative = text.front() == '-';
      signSeen = true;
      text.remove_prefix(1);
    } else if (text.back() == '+' || text.back() == '-') {
      negative = text.back() == '-';
      signSeen = true;
      text.remove_suffix(1);
    }
    stripBlanks();
  };
  // Blanks, currency, sign, currency again: with CurrencyString "EUR", the texts "EUR -5", "-EUR
  // 5" and "5- EUR" all leave "5" with negative set.
  stripBlanks();
  stripCurrency();
  stripSign();
  stripCurrency();
  if (text.empty()) return false;

  // "&H" or "&O" with at least one digit; from_chars fails on a value above 32 bits or on trailing
  // characters. "&HFFFFFFFF" is the pattern of -1 and gives -1; a sign stripped before applies
  // afterwards, so "-&H10" gives -16.
  if (text.size() > 2 && text[0] == '&' &&
      (text[1] == 'H' || text[1] == 'h' || text[1] == 'O' || text[1] == 'o')) {
    unsigned base = (text[1] == 'H' || text[1] == 'h') ? 16 : 8;
    std::uint32_t number = 0;
    auto result =
        std::from_chars(text.data() + 2, text.data() + text.size(), number, static_cast<int>(base));
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return false;
    // Hexadecimal and octal numbers are 32-bit patterns.
    double v = static_cast<double>(static_cast<std::int32_t>(number));
    value = negative ? -v : v;
    return true;
  }

  // neutral rebuilds the text in the form from_chars reads: '.' for the decimal separator, no
  // thousands separators, 'e' for the exponent letter. It is used only when the exact shortcut
  // below does not apply.
  std::string neutral;
  neutral.reserve(text.size() + 2);
  std::size_t i = 0;
  bool anyDigit = false;
  bool pastPoint = false;
  // The number as mantissa x 10^(exponent - fractionDigits), for the exact shortcut below.
  std::uint64_t mantissa = 0;
  int significant = 0; // digits from the first non-zero one on
  int fractionDigits = 0;
  long long exponent = 0;
  // A thousands separator is dropped only after a digit and before the decimal point, with no
  // check of group sizes: with ',' for thousands and '.' for decimals, "1,2,3" reads as 123 and
  // ",5" fails.
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      neutral.push_back(c);
      anyDigit = true;
      // Leading zeros are not significant. Digits after the 19th stay out of mantissa, which keeps
      // it below 2^64, but still count, so such a number skips the shortcut.
      if (c != '0' || significant > 0) {
        if (significant < 19) mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
        ++significant;
      }
      // Every fraction digit counts, zeros included: "0.00123" gives mantissa 123 and
      // fractionDigits 5.
      if (pastPoint) ++fractionDigits;
    } else if (!pastPoint && c == fs.DecimalSeparator) {
      neutral.push_back('.');
      pastPoint = true;
    } else if (!pastPoint && c == fs.ThousandSeparator && anyDigit) {
      continue;
    } else {
      break;
    }
  }
  if (!anyDigit) return false;
  // 'd' and 'D' are exponent letters too. exponent stops growing once it passes 100000, enough to
  // leave the shortcut's range; neutral keeps every digit for from_chars.
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
    neutral.push_back('e');
    ++i;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      negativeExponent = text[i] == '-';
      neutral.push_back(text[i++]);
    }
    bool exponentDigit = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
      neutral.push_back(text[i++]);
      exponentDigit = true;
    }
    // "1e" and "1e+" fail as a whole rather than reading as 1.
    if (!exponentDigit) return false;
    if (negativeExponent) exponent = -exponent;
  }
  // Anything left, such as a second decimal separator or a letter, fails the whole text.
  if (i != text.size()) return false;
  // Up to 15 digits and a power of ten up to 22 are exact doubles: one multiplication or division
  // rounds correctly, giving what from_chars gives.
  long long scale = exponent - fractionDigits;
  // For "0.00123": scale = 0 - 5 = -5, so 123 / 1e5. For "1.5e3": mantissa 15, fractionDigits 1,
  // exponent 3, scale 2, so 15 * 100 = 1500.
  if (significant <= 15 && scale >= -22 && scale <= 22) {
    static constexpr double kPowersOf10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    double exact = static_cast<double>(mantissa);
    double parsed = scale >= 0 ? exact * kPowersOf10[scale] : exact / kPowersOf10[-scale];
    value = negative ? -parsed : parsed;
    return true;
  }
  if (neutral.front() == '.') neutral.insert(neutral.begin(), '0');
  double parsed = 0;
  // Reached for more than 15 significant digits or a power of ten beyond 22 either way.
  auto result = std::from_chars(neutral.data(), neutral.data() + neutral.size(), parsed);
  if (result.ptr != neutral.data() + neutral.size()) return false;
  // The number's own sign was stripped earlier, so a '-' after the 'e' can only be the exponent's:
  // "1e-400" gives 0 and "1e400" fails.
  if (result.ec == std::errc::result_out_of_range) {
    // Underflow is zero; overflow is a failed conversion.
    std::size_t e = neutral.find('e');
    if (e == std::string::npos || neutral.find('-', e) == std::string::npos) return false;
    parsed = 0;
  } else if (result.ec != std::errc()) {
    return false;
  }
  if (!std::isfinite(parsed)) return false;
  value = negative ? -parsed : parsed;
  return true;
}

// Blanks are trimmed, then True/False or #TRUE#/#FALSE# match in any ASCII case; otherwise the
// text must be a number, nonzero meaning true: "-1" and "2" are true, "0" false, "yes" fails.
bool TextToBoolean(std::string_view text, bool& value) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin]))
    ++begin;
  while (end > begin && IsBlank(text[end - 1]))
    --end;
  std::string_view t = text.substr(begin, end - begin);
  if (SameText(t, "True") || SameText(t, "#TRUE#")) {
    value = true;
    return true;
  }
  if (SameText(t, "False") || SameText(t, "#FALSE#")) {
    value = false;
    return true;
  }
  double number = 0;
  if (TextToDouble(t, number)) {
    value = number != 0;
    return true;
  }
  return false;
}

// Wide texts are narrowed first, so one parser and one comparison serve both string kinds.
AnsiString TextOf(const Variant& v) {
  return v.Type() == varOleStr ? WideToAnsi(v.RawWideString()) : v.RawString();
}

double TextAsDouble(const Variant& v) {
  double value = 0;
  // A text that does not parse raises the cast error instead of giving 0.
  if (!TextToDouble(TextOf(v), value)) RaiseCast();
  return value;
}

// Halves to even; values outside the target range raise the overflow error.
template <typename Int> Int RoundToInteger(double value) {
  if (std::isnan(value)) RaiseOverflow();
  double floor = std::floor(value);
  double diff = value - floor;
  double rounded = floor;
  // 2.5: floor 2, diff 0.5, 2 is even, stays 2. 3.5 becomes 4. -2.5: floor -3, diff 0.5, -3 is
  // odd, becomes -2.
  if (diff > 0.5 || (diff == 0.5 && std::fmod(floor, 2.0) != 0.0)) rounded = floor + 1.0;
  constexpr double low = static_cast<double>(std::numeric_limits<Int>::min());
  constexpr double high = -low; // 2^31 or 2^63: the first value beyond the range
  // Written as a negated range test so infinities, whose rounded value stays infinite, raise too;
  // the upper bound is excluded since it is itself out of range.
  if (!(rounded >= low && rounded < high)) RaiseOverflow();
  return static_cast<Int>(rounded);
}

std::int64_t CurrencyToInt64(Currency c) {
  // Halves to even on the four implied decimals.
  std::int64_t quotient = c.Value / Currency::Scale;
  std::int64_t remainder = c.Value % Currency::Scale;
  // / and % truncate toward zero, so the remainder has the sign of Value and the step goes away
  // from zero. 2.5 (Value 25000): quotient 2, twice 10000 equals Scale, 2 is even, stays 2; for
  // -3.5 the quotient -3 is odd and becomes -4.
  std::int64_t twice = remainder < 0 ? -remainder * 2 : remainder * 2;
  if (twice > Currency::Scale || (twice == Currency::Scale && (quotient & 1) != 0))
    quotient += c.Value < 0 ? -1 : 1;
  return quotient;
}

Currency DoubleToCurrency(double value) {
  // NaN and infinities fail isfinite and raise the same overflow error as amounts too large.
  if (!std::isfinite(value) || std::fabs(value) >= 922337203685477.5807) RaiseOverflow();
  return Currency::FromDouble(value);
}

// ---- arithmetic --------------------------------------------------------------------------------
enum class Op { Add, Subtract, Multiply, Divide, IntDivide, Modulus, And, Or, Xor, Shl, Shr };

double CheckedFloat(double result) {
  // NaN raises the invalid operation error and an infinity the overflow error, so float results
  // pass through here before becoming variants.
  if (std::isnan(result)) throw EInvalidOp(SInvalidOp());
  if (std::isinf(result)) throw EOverflow(SOverflow());
  return result;
}

double FloatDivide(double a, double b) {
  // Checked before dividing: 0/0 is the invalid operation error and any other x/0 the division
  // error, where IEEE division would give NaN or an infinity.
  if (b == 0) {
    if (a == 0) throw EInvalidOp(SInvalidOp());
    throw EZeroDivide(SZeroDivide());
  }
  return CheckedFloat(a / b);
}

// The integer-only operators on int32 operands, each giving an int32 result; any other operator
// raises the invalid op error.
Variant IntegerOnly(Op op, std::int32_t x, std::int32_t y) {
  switch (op) {
  case Op::IntDivide:
    return Variant(DivInt32(x, y));
  case Op::Modulus:
    return Variant(ModInt32(x, y));
  case Op::And:
    return Variant(x & y);
  case Op::Or:
    return Variant(x | y);
  case Op::Xor:
    return Variant(x ^ y);
  case Op::Shl:
    return Variant(ShlInt32(x, y));
  case Op::Shr:
    return Variant(ShrInt32(x, y));
  default:
    RaiseInvalidOp();
  }
}

// Add, Subtract and Multiply give int32 when the result fits and a double when it overflows,
// rather than raising: 2147483647 + 1 gives 2147483648.0. Divide gives a double: 7 / 2 is 3.5.
Variant IntegerOp(Op op, std::int32_t x, std::int32_t y) {
  std::int32_t r;
  switch (op) {
  case Op::Add:
    if (!__builtin_add_overflow(x, y, &r)) return Variant(r);
    return Variant(static_cast<double>(x) + static_cast<double>(y));
  case Op::Subtract:
    if (!__builtin_sub_overflow(x, y, &r)) return Variant(r);
    return Variant(static_cast<double>(x) - static_cast<double>(y));
  case Op::Multiply:
    if (!__builtin_mul_overflow(x, y, &r)) return Variant(r);
    return Variant(static_cast<double>(x) * static_cast<double>(y));
  case Op::Divide:
    return Variant(FloatDivide(x, y));
  default:
    return IntegerOnly(op, x, y);
  }
}

// The integer-only operators round both operands to int32 through AsInteger, half to even and
// raising outside the range: 2.5 Mod 2 computes 2 Mod 2.
Variant FloatOp(Op op, const Variant& a, const Variant& b) {
  switch (op) {
  case Op::Add:
    return Variant(CheckedFloat(a.AsDouble() + b.AsDouble()));
  case Op::Subtract:
    return Variant(CheckedFloat(a.AsDouble() - b.AsDouble()));
  case Op::Multiply:
    return Variant(CheckedFloat(a.AsDouble() * b.AsDouble()));
  case Op::Divide:
    return Variant(FloatDivide(a.AsDouble(), b.AsDouble()));
  default:
    return IntegerOnly(op, a.AsInteger(), b.AsInteger());
  }
}

Variant CurrencyOp(Op op, const Variant& a, const Variant& b) {
  // EOverflow from the Currency routines is raised again as the variant overflow error.
  // Integer-only operators leave the switch and round both operands through AsInteger. A text
  // beside a currency parses through AsCurrency.
  try {
    switch (op) {
    case Op::Add:
      return Variant(CurrencyAdd(a.AsCurrency(), b.AsCurrency()));
    case Op::Subtract:
      return Variant(CurrencySubtract(a.AsCurrency(), b.AsCurrency()));
    case Op::Multiply:
      return Variant(CurrencyMultiply(a.AsCurrency(), b.AsCurrency()));
    case Op::Divide:
      return Variant(CurrencyDivide(a.AsCurrency(), b.AsCurrency()));
    default:
      break;
    }
  } catch (const EOverflow&) {
    RaiseOverflow();
  }
  return IntegerOnly(op, a.AsInteger(), b.AsInteger());
}

// Whether an integer or Boolean operand fits the 32-bit integer path.
bool FitsInt32(const Variant& v) {
  // Other kinds, Boolean among them (-1 or 0), count as fitting.
  if (!IsIntegerKind(v.Type())) return true;
  const std::int64_t x = v.AsInt64();
  return x >= std::numeric_limits<std::int32_t>::min() &&
         x <= std::numeric_limits<std::int32_t>::max();
}

bool IsIntegerOrDouble(std::uint16_t type) {
  return type == varInteger || type == varDouble;
}

double IntegerOrDouble(const Variant& v) {
  return v.Type() == varInteger ? static_cast<double>(v.RawInteger()) : v.RawDouble();
}

// Tests in order: Invalid raises, then Null yields Null, then Date, Currency, two texts, Booleans
// mixed with texts, integers, and floats last. So Null + "x" is Null while Null + an empty variant
// raises, as empty is Invalid.
Variant BinaryOp(Op op, const Variant& a, const Variant& b) {
  // An integer with a double, or two doubles: the float row of the table, without classifying.
  // (The inline operators handle two integers and two doubles; a script mixes them often.)
  if (IsIntegerOrDouble(a.Type()) && IsIntegerOrDouble(b.Type()) &&
      (a.Type() == varDouble || b.Type() == varDouble)) {
    double x = IntegerOrDouble(a);
    double y = IntegerOrDouble(b);
    switch (op) {
    case Op::Add:
      return Variant(CheckedFloat(x + y));
    case Op::Subtract:
      return Variant(CheckedFloat(x - y));
    case Op::Multiply:
      return Variant(CheckedFloat(x * y));
    case Op::Divide:
      return Variant(FloatDivide(x, y));
    default:
      return FloatOp(op, a, b);
    }
  }
  OperandClass ca = ClassOf(a.Type());
  OperandClass cb = ClassOf(b.Type());
  if (ca == OperandClass::Invalid || cb == OperandClass::Invalid) RaiseInvalidOp();
  if (ca == OperandClass::Null || cb == OperandClass::Null) return Null();
  // Any date operand: + gives a date; date - date a plain double; date - number or number - date a
  // date. Other operators take the float path.
  if (ca == OperandClass::Date || cb == OperandClass::Date) {
    if (op == Op::Add) return Variant::FromDate(CheckedFloat(a.AsDouble() + b.AsDouble()));
    if (op == Op::Subtract) {
      double d = CheckedFloat(a.AsDouble() - b.AsDouble());
      if (ca == OperandClass::Date && cb == OperandClass::Date) return Variant(d);
      return Variant::FromDate(d);
    }
    return FloatOp(op, a, b);
  }
  // Currency with anything that is not null or a date, texts included, is currency arithmetic.
  if (ca == OperandClass::Currency || cb == OperandClass::Currency) return CurrencyOp(op, a, b);
  // Two texts: + concatenates, staying 1252 only when both are varString and going wide otherwise;
  // any other operator parses both, so "6" * "7" is 42.0.
  if (ca == OperandClass::String && cb == OperandClass::String) {
    if (op != Op::Add) return FloatOp(op, a, b);
    if (a.Type() == varString && b.Type() == varString)
      return Variant(a.RawString() + b.RawString());
    return Variant(a.AsWideString() + b.AsWideString());
  }
  bool booleans = (ca == OperandClass::Boolean && cb == OperandClass::Boolean) ||
                  (ca == OperandClass::String && cb == OperandClass::Boolean) ||
                  (ca == OperandClass::Boolean && cb == OperandClass::String);
  // Between Booleans, or a Boolean and a text read as one, And/Or/Xor are logical and give a
  // Boolean; arithmetic takes the float path: True + True is -2.0.
  if (booleans) {
    switch (op) {
    case Op::And:
      return Variant(a.AsBoolean() && b.AsBoolean());
    case Op::Or:
      return Variant(a.AsBoolean() || b.AsBoolean());
    case Op::Xor:
      return Variant(a.AsBoolean() != b.AsBoolean());
    default:
      return FloatOp(op, a, b);
    }
  }
  // A Boolean with an integer is integer arithmetic: True + 1 is 0, and True And 6 is 6 bitwise.
  bool integers = (ca == OperandClass::Integer || ca == OperandClass::Boolean) &&
                  (cb == OperandClass::Integer || cb == OperandClass::Boolean);
  if (integers) {
    // An unsigned 32-bit or a 64-bit value beyond the signed 32-bit range does not fit; it takes
    // the float path (whose integer-only operators then raise the overflow error).
    if (FitsInt32(a) && FitsInt32(b)) return IntegerOp(op, a.AsInteger(), b.AsInteger());
  }
  // Everything else, such as a text with a number: "5" + 1 parses the text and gives 6.0.
  return FloatOp(op, a, b);
}

// Needs only operator<; results are -1, 0 or 1.
template <typename T> int Compare3(const T& x, const T& y) {
  return x < y ? -1 : (y < x ? 1 : 0);
}

// ---- arrays ------------------------------------------------------------------------------------
bool ArrayElementAllowed(std::uint16_t type) {
  // varString and varEmpty are not element kinds; varVariant lets each item hold any kind.
  if (IsIntegerKind(type) || IsFloatKind(type)) return true;
  switch (type) {
  case varCurrency:
  case varDate:
  case varOleStr:
  case varDispatch:
  case varError:
  case varBoolean:
  case varVariant:
    return true;
  default:
    return false;
  }
}

// Numeric kinds, dates, currency and Boolean start as 0 converted to the kind (False for Boolean);
// dispatch items start as a null pointer.
Variant DefaultElement(std::uint16_t type) {
  switch (type) {
  case varVariant:
    return Variant();
  case varOleStr:
    return Variant(WideString());
  case varDispatch:
    return Variant(static_cast<IDispatchLike*>(nullptr));
  default:
    return VarAsType(Variant(0), type);
  }
}

// 2^26 = 67108864 items per array; creation and redim divide against it before multiplying, so the
// size product cannot overflow.
constexpr std::size_t kMaxArrayElements = std::size_t{1} << 26;

// ---- automation class registry -----------------------------------------------------------------
struct OleRegistry {
  // Guards only the map; CreateOleObject calls the factory after releasing it.
  std::mutex lock;
  std::map<AnsiString, OleClassFactory> factories; // key: ASCII upper case
};
OleRegistry& Registry() {
  static OleRegistry registry;
  return registry;
}

// Builds the message from the code as 8 hex digits, the member name and the code's text, then the
// object's source, description and help file, each on its own CRLF line when not empty; info is
// null when the name lookup failed.
[[noreturn]] void RaiseDispatchError(DispatchResult code, const AnsiString& name,
                                     const DispatchExceptionInfo* info) {
  AnsiString message = "OLE error " + IntToHex(static_cast<std::int32_t>(code), 8) + ": " + name +
                       ": " + DispatchErrorMessage(code);
  if (info) {
    if (!info->Source.empty()) message += "\r\nSource        ::  " + WideToAnsi(info->Source);
    if (!info->Description.empty())
      message += "\r\nDescription ::  " + WideToAnsi(info->Description);
    if (!info->HelpFile.empty()) message += "\r\nHelp File     ::  " + WideToAnsi(info->HelpFile);
  }
  throw EOleError(message);
}

// The name goes to the object as UTF-16; an unknown member raises through RaiseDispatchError
// before any invoke.
std::int32_t LookUpMember(IDispatchLike& object, const AnsiString& name) {
  std::int32_t id = DISPID_UNKNOWN;
  DispatchResult code = object.GetIDOfName(AnsiToWide(name), id);
  if (code != S_DISPATCH_OK) RaiseDispatchError(code, name, nullptr);
  return id;
}

} // namespace

// ---- construction and reference counting -------------------------------------------------------
Variant::Variant(char value) : Variant(AnsiString(1, value)) {}
// A null pointer gives an empty text.
Variant::Variant(const char* value) : Variant(AnsiString(value ? value : "")) {}
// Each text gets its own StringBlock, released by FreeBody with the matching delete.
Variant::Variant(const AnsiString& value) : type_(varString) {
  payload_.body = new StringBlock{{}, value};
}
Variant::Variant(AnsiString&& value) : type_(varString) {
  payload_.body = new StringBlock{{}, std::move(value)};
}
Variant::Variant(std::string_view value) : Variant(AnsiString(value)) {}

// Appends only when this is a 1252 text and no other variant shares its block; otherwise it
// returns false and changes nothing, since appending to a shared block would change the other
// holders' text too.
bool Variant::AppendInPlace(std::string_view text) {
  if (type_ != varString || payload_.body->refs != 1) return false;
  static_cast<StringBlock*>(payload_.body)->text.append(text);
  return true;
}
namespace {
// A heap block for a text of Length characters (the terminating zero set, the rest not).
WideStringBlock* AllocateWideBlock(std::size_t Length) {
  // The length is stored in 32 bits, so longer texts fail as an allocation failure.
  if (Length >= UINT32_MAX) throw std::bad_alloc();
  // Header and characters in one allocation; placement new constructs the header and the
  // characters follow it, so FreeBody releases it with ::operator delete.
  void* memory = ::operator new(sizeof(WideStringBlock) + (Length + 1) * sizeof(char16_t));
  auto* block = new (memory) WideStringBlock;
  block->length = std::uint32_t(Length);
  block->chars()[Length] = u'\0';
  return block;
}
WideStringBlock* NewWideBlock(std::u16string_view text) {
  WideStringBlock* block = AllocateWideBlock(text.size());
  // memcpy is not called for an empty view, whose data() may be null.
  if (!text.empty()) std::memcpy(block->chars(), text.data(), text.size() * sizeof(char16_t));
  return block;
}
} // namespace

Variant::Variant(const WideString& value) : type_(varOleStr) {
  payload_.body = NewWideBlock(value);
}
Variant::Variant(WideString&& value) : type_(varOleStr) {
  payload_.body = NewWideBlock(value);
}
Variant::Variant(const char16_t* value) : Variant(WideString(value ? value : u"")) {}

// Releases the heap kinds this code allocates: a 1252 text, a wide text, and otherwise an array
// body.
void Variant::FreeBody() noexcept {
  if (type_ == varString)
    delete static_cast<StringBlock*>(payload_.body);
  else if (type_ == varOleStr)
    ::operator delete(static_cast<WideStringBlock*>(payload_.body)); // arena texts never get here
  else
    delete ArrayBody();
}

// A null dispatch pointer holds no reference and is skipped, here and in ReleaseDispatch.
void Variant::AddRefDispatch() const noexcept {
  if (payload_.disp) payload_.disp->AddRef();
}

void Variant::ReleaseDispatch() noexcept {
  if (payload_.disp) payload_.disp->Release();
}

// ---- conversions -------------------------------------------------------------------------------
std::int32_t Variant::AsInteger() const {
  // Integer kinds are read from i64, one range check for all of them; a value beyond int32 raises
  // the overflow error instead of wrapping.
  if (IsIntegerKind(type_)) {
    if (payload_.i64 < std::numeric_limits<std::int32_t>::min() ||
        payload_.i64 > std::numeric_limits<std::int32_t>::max())
      RaiseOverflow();
    return static_cast<std::int32_t>(payload_.i64);
  }
  switch (type_) {
  case varEmpty:
    return 0;
  case varSingle:
    // A single sits in f64 and is narrowed to float first, so it rounds as the single value.
    return RoundToInteger<std::int32_t>(static_cast<float>(payload_.f64));
  case varDouble:
  case varDate:
    return RoundToInteger<std::int32_t>(payload_.f64);
  case varCurrency: {
    std::int64_t v = CurrencyToInt64(Currency{payload_.i64});
    if (v < std::numeric_limits<std::int32_t>::min() ||
        v > std::numeric_limits<std::int32_t>::max())
      RaiseOverflow();
    return static_cast<std::int32_t>(v);
  }
  case varBoolean:
    // True is -1 and False 0.
    return RawBoolean() ? -1 : 0;
  case varString:
  case varOleStr:
    // Parsed, then rounded half to even: "2.5" gives 2 and "3.5" gives 4.
    return RoundToInteger<std::int32_t>(TextAsDouble(*this));
  default:
    RaiseCast();
  }
}

// No range check below 64 bits. Empty and Boolean reach AsInteger through the default branch, and
// the kinds AsInteger cannot convert raise the cast error there.
std::int64_t Variant::AsInt64() const {
  if (IsIntegerKind(type_)) return payload_.i64;
  switch (type_) {
  case varSingle:
    return RoundToInteger<std::int64_t>(static_cast<float>(payload_.f64));
  case varDouble:
  case varDate:
    return RoundToInteger<std::int64_t>(payload_.f64);
  case varCurrency:
    return CurrencyToInt64(Currency{payload_.i64});
  case varString:
  case varOleStr:
    return RoundToInteger<std::int64_t>(TextAsDouble(*this));
  default:
    return AsInteger();
  }
}

double Variant::AsDouble() const {
  // Integers beyond 2^53 lose low bits here.
  if (IsIntegerKind(type_)) return static_cast<double>(payload_.i64);
  switch (type_) {
  case varEmpty:
    return 0.0;
  case varSingle:
    return static_cast<float>(payload_.f64);
  case varDouble:
  case varDate:
    return payload_.f64;
  case varCurrency:
    return Currency{payload_.i64}.ToDouble();
  case varBoolean:
    return RawBoolean() ? -1.0 : 0.0;
  case varString:
  case varOleStr:
    return TextAsDouble(*this);
  default:
    RaiseCast();
  }
}

Currency Variant::AsCurrency() const {
  // Integers scale exactly by Currency::Scale after a check that the product fits in int64;
  // Boolean is -1 or 0; other kinds go through AsDouble and DoubleToCurrency.
  if (IsIntegerKind(type_)) {
    if (payload_.i64 > std::numeric_limits<std::int64_t>::max() / Currency::Scale ||
        payload_.i64 < std::numeric_limits<std::int64_t>::min() / Currency::Scale)
      RaiseOverflow();
    return Currency{payload_.i64 * Currency::Scale};
  }
  switch (type_) {
  case varEmpty:
    return Currency{};
  case varCurrency:
    return Currency{payload_.i64};
  case varBoolean:
    return Currency::FromInt(RawBoolean() ? -1 : 0);
  default:
    return DoubleToCurrency(AsDouble());
  }
}

TDateTime Variant::AsDate() const {
  // A text is tried first with TryStrToDateTime, then as a plain number, and raises only when both
  // fail; other kinds are their double value.
  if (IsStringKind(type_)) {
    AnsiString text = TextOf(*this);
    TDateTime value = 0;
    if (TryStrToDateTime(text, value)) return value;
    double number = 0;
    if (TextToDouble(text, number)) return number;
    RaiseCast();
  }
  return AsDouble();
}

bool Variant::AsBoolean() const {
  // Currency tests the raw scaled value, zero exactly when the amount is; other numeric kinds test
  // AsDouble against 0, which raises for kinds it cannot convert, Null among them.
  switch (type_) {
  case varEmpty:
    return false;
  case varBoolean:
    return RawBoolean();
  case varString:
  case varOleStr: {
    bool value = false;
    if (!TextToBoolean(TextOf(*this), value)) RaiseCast();
    return value;
  }
  case varCurrency:
    return payload_.i64 != 0;
  default:
    return AsDouble() != 0.0;
  }
}

AnsiString Variant::AsString() const {
  // Null is not handled and raises the cast error; VarToStr maps it to an empty text instead.
  // Numbers and dates format through the platform routines.
  if (IsIntegerKind(type_)) return IntToStr(payload_.i64);
  switch (type_) {
  case varEmpty:
    return AnsiString();
  case varSingle:
    return FloatToStr(static_cast<float>(payload_.f64));
  case varDouble:
    return FloatToStr(payload_.f64);
  case varDate:
    return DateTimeToStr(payload_.f64);
  case varCurrency:
    return CurrToStr(Currency{payload_.i64});
  case varBoolean:
    return RawBoolean() ? "True" : "False";
  case varString:
    return RawString();
  case varOleStr:
    return WideToAnsi(RawWideString());
  default:
    RaiseCast();
  }
}

WideString Variant::AsWideString() const {
  // A wide text is copied as it is; other kinds are formatted by AsString and then widened from
  // 1252.
  if (type_ == varOleStr) return WideString(RawWideString());
  return AnsiToWide(AsString());
}

IDispatchLike* Variant::AsDispatch() const {
  // Empty gives a null pointer, dispatch its stored pointer, and anything else raises; no
  // reference is added here.
  if (type_ == varEmpty) return nullptr;
  if (type_ == varDispatch) return payload_.disp;
  RaiseCast();
}

// ---- arrays ------------------------------------------------------------------------------------
std::size_t VariantArray::Offset(std::span<const std::int32_t> indices) const {
  if (indices.size() != Bounds.size()) RaiseBadIndex();
  std::size_t offset = 0;
  for (std::size_t d = 0; d < Bounds.size(); ++d) {
    std::int64_t relative = static_cast<std::int64_t>(indices[d]) - Bounds[d].LowBound;
    if (relative < 0 || relative >= Bounds[d].ElementCount) RaiseBadIndex();
    offset = offset * static_cast<std::size_t>(Bounds[d].ElementCount) +
             static_cast<std::size_t>(relative);
  }
  return offset;
}

void Variant::RaiseNotAnArray() {
  RaiseNotArray();
}

void Variant::UnshareArray() {
  // Copy-on-write: with other holders, this variant takes its own copy of bounds and items and
  // then drops its reference to the shared body, so the source is still alive while it is read; a
  // sole owner keeps its body.
  if (!IsArray()) RaiseNotArray();
  VariantArray* body = ArrayBody();
  if (body->refs != 1) {
    auto* copy = new VariantArray;
    copy->ElementType = body->ElementType;
    copy->Bounds = body->Bounds;
    copy->Items = body->Items;
    ReleasePayload();
    payload_.body = copy;
  }
}

Variant Variant::GetElement(std::span<const std::int32_t> indices) const {
  // Returns a copy of the element; a wrong index count or an index outside a dimension raises the
  // bad index error.
  const VariantArray& body = ArrayData();
  return body.Items[body.Offset(indices)];
}

void Variant::PutElement(std::span<const std::int32_t> indices, const Variant& value) {
  // The value is converted to the element kind before MutableArrayData is reached, so a failing
  // conversion leaves the array untouched: "abc" into an integer array raises the cast error.
  Variant stored =
      ArrayData().ElementType == varVariant ? value : VarAsType(value, ArrayData().ElementType);
  VariantArray& body = MutableArrayData();
  body.Items[body.Offset(indices)] = std::move(stored);
}

// ---- operators ---------------------------------------------------------------------------------
Variant VarAdd(const Variant& a, const Variant& b) {
  return BinaryOp(Op::Add, a, b);
}
Variant VarSubtract(const Variant& a, const Variant& b) {
  return BinaryOp(Op::Subtract, a, b);
}
Variant VarMultiply(const Variant& a, const Variant& b) {
  return BinaryOp(Op::Multiply, a, b);
}
Variant VarDivide(const Variant& a, const Variant& b) {
  return BinaryOp(Op::Divide, a, b);
}
Variant VarIntDivide(const Variant& a, const Variant& b) {
  return BinaryOp(Op::IntDivide, a, b);
}
Variant VarModulus(const Variant& a, const Variant& b) {
  return BinaryOp(Op::Modulus, a, b);
}
Variant VarAnd(const Variant& a, const Variant& b) {
  return BinaryOp(Op::And, a, b);
}
Variant VarOr(const Variant& a, const Variant& b) {
  return BinaryOp(Op::Or, a, b);
}
Variant VarXor(const Variant& a, const Variant& b) {
  return BinaryOp(Op::Xor, a, b);
}
Variant VarShl(const Variant& a, const Variant& b) {
  return BinaryOp(Op::Shl, a, b);
}
Variant VarShr(const Variant& a, const Variant& b) {
  return BinaryOp(Op::Shr, a, b);
}

Variant VarNot(const Variant& a) {
  // Booleans negate logically; everything else is the bitwise complement of its int32 value: Not 0
  // is -1, Not True is False, Not "5" is -6.
  switch (ClassOf(a.Type())) {
  case OperandClass::Invalid:
    RaiseInvalidOp();
  case OperandClass::Null:
    return Null();
  case OperandClass::Boolean:
    return Variant(!a.RawBoolean());
  default:
    return Variant(~a.AsInteger());
  }
}

Variant VarNegate(const Variant& a) {
  switch (ClassOf(a.Type())) {
  case OperandClass::Invalid:
    RaiseInvalidOp();
  case OperandClass::Null:
    return Null();
  case OperandClass::Integer: {
    // Negating int32 min or anything beyond int32 gives a double: -(-2147483648) is 2147483648.0,
    // which int32 cannot hold.
    std::int64_t v = a.AsInt64();
    if (v <= std::numeric_limits<std::int32_t>::min() ||
        v > std::numeric_limits<std::int32_t>::max())
      return Variant(-static_cast<double>(v));
    return Variant(static_cast<std::int32_t>(-v));
  }
  case OperandClass::Currency: {
    Currency c = a.AsCurrency();
    // int64 min has no positive counterpart in the scaled value.
    if (c.Value == std::numeric_limits<std::int64_t>::min()) RaiseOverflow();
    return Variant(Currency{-c.Value});
  }
  case OperandClass::Date:
    return Variant::FromDate(-a.AsDouble());
  default:
    // Booleans, texts and floats negate as doubles: -True is 1.0.
    return Variant(-a.AsDouble());
  }
}

int VarCompareValue(const Variant& a, const Variant& b) {
  // Same order of tests as BinaryOp, but Null sorts before every other value instead of
  // propagating, and two Nulls are equal.
  if (IsIntegerOrDouble(a.Type()) && IsIntegerOrDouble(b.Type()) &&
      (a.Type() == varDouble || b.Type() == varDouble))
    return Compare3(IntegerOrDouble(a), IntegerOrDouble(b));
  OperandClass ca = ClassOf(a.Type());
  OperandClass cb = ClassOf(b.Type());
  if (ca == OperandClass::Invalid || cb == OperandClass::Invalid) RaiseInvalidOp();
  if (ca == OperandClass::Null || cb == OperandClass::Null) {
    if (ca == cb) return 0;
    return ca == OperandClass::Null ? -1 : 1;
  }
  if (ca == OperandClass::Date || cb == OperandClass::Date)
    return Compare3(a.AsDouble(), b.AsDouble());
  if (ca == OperandClass::Currency || cb == OperandClass::Currency)
    return Compare3(a.AsCurrency(), b.AsCurrency());
  if (ca == OperandClass::String && cb == OperandClass::String) {
    // Byte-wise: the first differing byte decides, a proper prefix sorts first.
    if (a.Type() == varString && b.Type() == varString) {
      int c = a.RawString().compare(b.RawString());
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // A wide text on either side: both are narrowed to 1252 and compared by bytes as unsigned
    // values, with no case folding.
    int c = TextOf(a).compare(TextOf(b));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  bool booleans = (ca == OperandClass::Boolean && cb == OperandClass::Boolean) ||
                  (ca == OperandClass::String && cb == OperandClass::Boolean) ||
                  (ca == OperandClass::Boolean && cb == OperandClass::String);
  // Between Booleans False sorts first; a Boolean against an integer takes the integer row below,
  // where True is -1 and sorts before 0.
  if (booleans) return Compare3(a.AsBoolean(), b.AsBoolean());
  bool integers = (ca == OperandClass::Integer || ca == OperandClass::Boolean) &&
                  (cb == OperandClass::Integer || cb == OperandClass::Boolean);
  // In 64 bits, so large integers compare exactly.
  if (integers) return Compare3(a.AsInt64(), b.AsInt64());
  // Texts against numbers compare as parsed numbers, so "10" is above 9; a text that does not
  // parse raises.
  return Compare3(a.AsDouble(), b.AsDouble());
}

// ---- routines ----------------------------------------------------------------------------------
AnsiString VarToStr(const Variant& v) {
  // Null becomes an empty text instead of the cast error AsString raises for it.
  if (v.IsNull()) return AnsiString();
  return v.AsString();
}

WideString VarToWideStr(const Variant& v) {
  if (v.IsNull()) return WideString();
  return v.AsWideString();
}

TDateTime VarToDateTime(const Variant& v) {
  return v.AsDate();
}

Variant VarAsType(const Variant& v, std::uint16_t type) {
  // Arrays convert only to their own kind or to varVariant, unchanged; their elements are not
  // converted.
  if (v.IsArray()) {
    if (type == v.Type() || type == varVariant) return v;
    RaiseCast();
  }
  if (type == varVariant || type == v.Type()) return v;
  if (type == varEmpty) return Variant();
  if (type == varNull) return Null();
  // Null goes only to Null, Empty or Variant; any other target raises.
  if (v.IsNull()) RaiseCast();
  // Narrow kinds are checked after conversion: 300 to varByte and -1 to varWord raise the overflow
  // error. varLongWord reads 64 bits, so values up to 4294967295 pass.
  auto inRange = [](std::int64_t x, std::int64_t low, std::int64_t high) {
    if (x < low || x > high) RaiseOverflow();
    return x;
  };
  switch (type) {
  case varSmallint:
    return Variant::FromSmallint(static_cast<std::int16_t>(inRange(v.AsInteger(), -32768, 32767)));
  case varInteger:
    return Variant(v.AsInteger());
  case varShortInt:
    return Variant::FromShortInt(static_cast<std::int8_t>(inRange(v.AsInteger(), -128, 127)));
  case varByte:
    return Variant::FromByte(static_cast<std::uint8_t>(inRange(v.AsInteger(), 0, 255)));
  case varWord:
    return Variant::FromWord(static_cast<std::uint16_t>(inRange(v.AsInteger(), 0, 65535)));
  case varLongWord:
    return Variant::FromLongWord(static_cast<std::uint32_t>(inRange(v.AsInt64(), 0, 4294967295LL)));
  case varInt64:
    return Variant::FromInt64(v.AsInt64());
  case varSingle: {
    double d = v.AsDouble();
    // A double beyond float's largest finite value raises instead of becoming an infinite single.
    if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) RaiseOverflow();
    return Variant::FromSingle(static_cast<float>(d));
  }
  case varDouble:
    return Variant(v.AsDouble());
  case varCurrency:
    return Variant(v.AsCurrency());
  case varDate:
    return Variant::FromDate(v.AsDate());
  case varBoolean:
    return Variant(v.AsBoolean());
  case varString:
    return Variant(v.AsString());
  case varOleStr:
    return Variant(v.AsWideString());
  case varDispatch:
    return Variant(v.AsDispatch());
  default:
    RaiseCast();
  }
}

Variant VarArrayCreate(std::span<const std::int32_t> bounds, std::uint16_t elementType) {
  // bounds holds one low/high pair per dimension: {1, 3, 0, 4} gives two dimensions of 3 and 5
  // elements, 15 items.
  if (bounds.empty() || bounds.size() % 2 != 0 || !ArrayElementAllowed(elementType))
    RaiseArrayCreate();
  auto* body = new VariantArray;
  Variant result;
  // The kind is varArray combined with the element kind.
  result.type_ = static_cast<std::uint16_t>(varArray | elementType);
  result.payload_.body = body; // owned by result from here on
  body->ElementType = elementType;
  std::size_t total = 1;
  for (std::size_t i = 0; i < bounds.size(); i += 2) {
    // High = low - 1 makes an empty dimension; a lower high raises. Computed in 64 bits so the
    // difference cannot overflow.
    std::int64_t count = static_cast<std::int64_t>(bounds[i + 1]) - bounds[i] + 1;
    if (count < 0) RaiseArrayCreate();
    // Checked before multiplying so total stays within kMaxArrayElements; a zero count skips the
    // test and makes total 0.
    if (count > 0 && total > kMaxArrayElements / static_cast<std::size_t>(count))
      RaiseArrayCreate();
    total *= static_cast<std::size_t>(count);
    body->Bounds.push_back(VarArrayBound{bounds[i], static_cast<std::int32_t>(count)});
  }
  // Every item starts as the element kind's default.
  body->Items.assign(total, DefaultElement(elementType));
  return result;
}

Variant VarArrayOf(std::span<const Variant> values) {
  if (values.size() > kMaxArrayElements) RaiseArrayCreate();
  // 0 to n - 1; no values give {0, -1}, an empty array.
  std::int32_t bounds[2] = {0, static_cast<std::int32_t>(values.size()) - 1};
  Variant result = VarArrayCreate(bounds, varVariant);
  VariantArray& body = result.MutableArrayData();
  // Copied without conversion, as a Variant array holds any kind.
  std::copy(values.begin(), values.end(), body.Items.begin());
  return result;
}

int VarArrayDimCount(const Variant& v) {
  // Non-arrays give 0 rather than raising.
  if (!v.IsArray()) return 0;
  return static_cast<int>(v.ArrayData().Bounds.size());
}

std::int32_t VarArrayLowBound(const Variant& v, int dimension) {
  const VariantArray& body = v.ArrayData();
  // Dimensions count from 1.
  if (dimension < 1 || static_cast<std::size_t>(dimension) > body.Bounds.size()) RaiseBadIndex();
  return body.Bounds[static_cast<std::size_t>(dimension) - 1].LowBound;
}

std::int32_t VarArrayHighBound(const Variant& v, int dimension) {
  const VariantArray& body = v.ArrayData();
  if (dimension < 1 || static_cast<std::size_t>(dimension) > body.Bounds.size()) RaiseBadIndex();
  const VarArrayBound& b = body.Bounds[static_cast<std::size_t>(dimension) - 1];
  // In 64 bits; an empty dimension's high bound is its low bound minus 1.
  return static_cast<std::int32_t>(static_cast<std::int64_t>(b.LowBound) + b.ElementCount - 1);
}

void VarArrayRedim(Variant& v, std::int32_t highBound) {
  // Only the last dimension changes; its low bound stays. Row-major items mean each outer row is
  // copied on its own: 2 rows of 3 grown to 4 move old items 0..2 and 3..5 to 0..2 and 4..6, and 3
  // and 7 get the default. A high bound of low - 1 empties the dimension; a lower one raises.
  VariantArray& body = v.MutableArrayData();
  VarArrayBound& last = body.Bounds.back();
  std::int64_t newCount = static_cast<std::int64_t>(highBound) - last.LowBound + 1;
  if (newCount < 0) RaiseBadIndex();
  std::size_t outer = 1;
  for (std::size_t d = 0; d + 1 < body.Bounds.size(); ++d)
    outer *= static_cast<std::size_t>(body.Bounds[d].ElementCount);
  if (newCount > 0 && outer > kMaxArrayElements / static_cast<std::size_t>(newCount))
    RaiseArrayCreate();
  std::size_t oldCount = static_cast<std::size_t>(last.ElementCount);
  std::size_t count = static_cast<std::size_t>(newCount);
  // New items start as the default; kept ones are then moved over them.
  std::vector<Variant> items(outer * count, DefaultElement(body.ElementType));
  std::size_t keep = std::min(oldCount, count);
  for (std::size_t o = 0; o < outer; ++o)
    for (std::size_t k = 0; k < keep; ++k)
      items[o * count + k] = std::move(body.Items[o * oldCount + k]);
  body.Items = std::move(items);
  last.ElementCount = static_cast<std::int32_t>(count);
}

// ---- automation --------------------------------------------------------------------------------
AnsiString DispatchErrorMessage(DispatchResult code) {
  // The system's texts, converted to 1252 once.
  static const std::map<std::uint32_t, AnsiString> texts = {
      {0x80020001u, Utf8ToAnsi("Unbekannte Schnittstelle.")},
      {0x80020003u, Utf8ToAnsi("Mitglied nicht gefunden.")},
      {0x80020004u, Utf8ToAnsi("Parameter nicht gefunden.")},
      {0x80020005u, Utf8ToAnsi("Typenkonflikt.")},
      {0x80020006u, Utf8ToAnsi("Unbekannter Name.")},
      {0x80020009u, Utf8ToAnsi("Ausnahmefehler aufgetreten.")},
      {0x8002000Eu, Utf8ToAnsi("Unzulässige Parameteranzahl.")},
      {0x80004005u, Utf8ToAnsi("Unbekannter Fehler")},
      {0x800401F3u, Utf8ToAnsi("Ungültige Klassenzeichenfolge")},
  };
  auto it = texts.find(static_cast<std::uint32_t>(code));
  // Codes not in the table give an empty text.
  return it == texts.end() ? AnsiString() : it->second;
}

Variant DispatchGetProperty(IDispatchLike& object, const AnsiString& name) {
  // A property read is a call without arguments; DispatchCallMethod invokes with the method and
  // property-get flags together, so either kind of member answers.
  std::vector<Variant> args;
  return DispatchCallMethod(object, name, args);
}

void DispatchSetProperty(IDispatchLike& object, const AnsiString& name, const Variant& value) {
  // The value is the only argument, sent with the put flag and no result slot.
  std::int32_t id = LookUpMember(object, name);
  std::vector<Variant> args{value};
  DispatchExceptionInfo info;
  DispatchResult code = object.Invoke(id, DISPATCH_PROPERTYPUT, args, nullptr, &info);
  if (code != S_DISPATCH_OK) RaiseDispatchError(code, name, &info);
}

Variant DispatchCallMethod(IDispatchLike& object, const AnsiString& name,
                           std::vector<Variant>& args) {
  // The member id is looked up on every call. A failed call raises with the exception info the
  // object filled in.
  std::int32_t id = LookUpMember(object, name);
  Variant result;
  DispatchExceptionInfo info;
  DispatchResult code =
      object.Invoke(id, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, &result, &info);
  if (code != S_DISPATCH_OK) RaiseDispatchError(code, name, &info);
  return result;
}

void RegisterOleClass(const AnsiString& className, OleClassFactory factory) {
  OleRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.lock);
  // ASCII case-insensitive; registering a name again replaces its factory.
  registry.factories[UpperCase(className)] = factory;
}

void UnRegisterOleClass(const AnsiString& className) {
  OleRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.lock);
  // Erasing an unknown name changes nothing.
  registry.factories.erase(UpperCase(className));
}

Variant CreateOleObject(const AnsiString& className) {
  // The factory is copied out under the lock and called after it is released, so a factory can
  // itself register classes without locking the mutex twice.
  OleClassFactory factory = nullptr;
  {
    OleRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    auto it = registry.factories.find(UpperCase(className));
    if (it != registry.factories.end()) factory = it->second;
  }
  constexpr DispatchResult kClassString = static_cast<std::int32_t>(0x800401F3u);
  // An unknown name raises with the class-string code, a factory returning null with
  // E_DISPATCH_FAIL; each message comes from DispatchErrorMessage.
  if (!factory) throw EOleSysError(DispatchErrorMessage(kClassString), kClassString);
  IDispatchLike* object = factory();
  if (!object) throw EOleSysError(DispatchErrorMessage(E_DISPATCH_FAIL), E_DISPATCH_FAIL);
  return Variant(object);
}

// ---- wide-text arena ----------------------------------------------------------------------------
// A chunk is a run of pages; its head sits at the start of its first page, with the arena first as
// in every page.
struct WideTextArena::Chunk {
  WideTextArena* arena;
  Chunk* next;
  bool large; // a large block, else a heap block
};

WideTextArena::~WideTextArena() {
  // Each chunk goes back through the routine that gave it; the arena's texts live in these chunks
  // and are freed here with them, not by FreeBody.
  while (chunks_) {
    Chunk* next = chunks_->next;
    if (chunks_->large)
      FreeLargeBlock(chunks_);
    else
      std::free(chunks_);
    chunks_ = next;
  }
}

void WideTextArena::NewChunk() {
  // Heap chunks double from one page to 1 MB, so that a small table keeps little; then large
  // blocks, and a kept large block whenever there is one (it costs nothing to fill). Both are
  // aligned to the page size.
  static_assert(kLargeBlockSize % kPage == 0);
  Chunk* chunk;
  std::size_t bytes;
  // Under the address sanitizer only heap chunks, which it watches.
  void* kept = RP_ADDRESS_SANITIZER ? nullptr : TakeKeptLargeBlock();
  // nextChunkBytes_ doubles to a cap of 2 MB but the heap path is taken only up to 1 MB, so chunks
  // go one page, two pages and so on to 1 MB, then large blocks; under the sanitizer heap chunks
  // continue at 2 MB.
  if (kept || (!RP_ADDRESS_SANITIZER && nextChunkBytes_ > (std::size_t(1) << 20))) {
    bytes = kLargeBlockSize;
    chunk = static_cast<Chunk*>(kept ? kept : AllocateLargeBlock());
    chunk->large = true;
  } else {
    bytes = nextChunkBytes_;
    chunk = static_cast<Chunk*>(std::aligned_alloc(kPage, bytes));
    if (!chunk) throw std::bad_alloc();
    chunk->large = false;
    nextChunkBytes_ = std::min<std::size_t>(nextChunkBytes_ * 2, std::size_t(2) << 20);
  }
  chunk->arena = this;
  chunk->next = chunks_;
  chunks_ = chunk;
  // Texts start after the chunk head; pageEnd_ marks the end of the first page and chunkEnd_ the
  // end of the chunk.
  next_ = reinterpret_cast<char*>(chunk) + sizeof(Chunk);
  pageEnd_ = reinterpret_cast<char*>(chunk) + kPage;
  chunkEnd_ = reinterpret_cast<char*>(chunk) + bytes;
}

char16_t* WideTextArena::NewTextSlow(std::size_t Length, Variant& Value) {
  constexpr std::size_t kAlign = alignof(WideStringBlock);
  // Header, Length characters and the terminating zero, rounded up to the block alignment.
  const std::size_t bytes =
      (sizeof(WideStringBlock) + (Length + 1) * sizeof(char16_t) + kAlign - 1) & ~(kAlign - 1);
  // Too big for one page even without a chunk head: a heap block like the constructors', owned by
  // Value and freed by FreeBody.
  if (bytes > kPage - sizeof(Chunk)) {
    // Too long for a page: a text on its own.
    WideStringBlock* single = AllocateWideBlock(Length);
    Value = Variant();
    Value.type_ = varOleStr;
    Value.payload_.body = single;
    return single->chars();
  }
  // Moves to the next page of the chunk, heading it with the arena pointer; the rest of the
  // current page stays unused.
  if (pageEnd_ != chunkEnd_) {
    // The next page of the chunk, headed by the arena.
    *reinterpret_cast<WideTextArena**>(pageEnd_) = this;
    next_ = pageEnd_ + sizeof(WideTextArena*);
    pageEnd_ += kPage;
  }
  // A new chunk when the text does not fit; then NewText runs again on the fresh space.
  if (bytes > std::size_t(pageEnd_ - next_)) NewChunk();
  return NewText(Length, Value);
}
