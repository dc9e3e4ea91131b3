/*
 * Expands a format string with typed arguments. FormatImpl has FormatReader copy the literal text
 * and parse each specifier into a FormatDirective. FormatArgument then turns the argument the
 * reader hands out into text, and FormatImpl pads that text to the width. The reader holds both
 * the cursor into the format and the index of the next argument. "*" and an "index:" prefix move
 * that index while a directive is read, so the directive must be parsed before its argument is
 * taken. A malformed specifier, a missing argument or an argument of the wrong kind raises a
 * conversion error.
 */
#include "platform/rtl/FormatString.h"
#include "platform/rtl/NumberDigits.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Variant.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>
using namespace number_digits;

namespace {

// ---- Format -----------------------------------------------------------------------------------
[[noreturn]] void RaiseInvalidFormat(const AnsiString& format) {
  RaiseConvert(SInvalidFormat(), format);
}

// Precision counts digits only, and the zeros go after the sign: -42 with precision 5 gives
// "00042" and then "-00042". With precision -1, or a precision no longer than the digits, the text
// is left unchanged.
AnsiString DecimalWithPrecision(std::int64_t value, bool isUnsigned, std::uint64_t unsignedValue,
                                int precision) {
  bool negative = !isUnsigned && value < 0;
  // The negation is done in unsigned arithmetic so that the smallest int64 works: its magnitude
  // 9223372036854775808 fits in uint64 but not in int64.
  std::uint64_t magnitude = isUnsigned ? unsignedValue
                                       : (negative ? 0 - static_cast<std::uint64_t>(value)
                                                   : static_cast<std::uint64_t>(value));
  AnsiString digits = DecimalText(magnitude);
  if (precision >= 0 && static_cast<int>(digits.size()) < precision)
    digits.insert(0, static_cast<std::size_t>(precision) - digits.size(), '0');
  return negative ? "-" + digits : digits;
}

// One "%" specifier: [index ":"] ["-"] [width] ["." precision] type.
struct FormatDirective {
  bool leftJustify = false;
  // -1 means no width was given, so FormatImpl does not pad.
  int width = -1;
  // -1 means no precision was given; "." with no digits after it gives 0.
  int precision = -1;
  char type = 0; // upper case
};

// Walks the format text and hands out the arguments in the order the specifiers take them.
class FormatReader {
public:
  FormatReader(const AnsiString& format, const TVarRec* args, std::size_t count)
      : format_(format), args_(args), count_(count) {}

  bool AtEnd() const { return i_ >= format_.size(); }
  // The literal text up to the next specifier ("%%" included) goes to out; false at the end.
  bool CopyLiteral(AnsiString& out);
  FormatDirective ReadDirective();
  const TVarRec& NextArgument() { return Argument(next_++); }

private:
  const TVarRec& Argument(std::size_t index) const {
    if (index >= count_) RaiseConvert(SArgumentMissing(), format_);
    return args_[index];
  }
  bool ReadNumber(int& number);

  // The reader keeps a reference, so it must not outlive the format string it was built on.
  const AnsiString& format_;
  const TVarRec* args_;
  std::size_t count_;
  std::size_t i_ = 0;
  // The index of the argument that the next "*" or NextArgument takes. An "index:" prefix sets it,
  // and counting goes on from there.
  std::size_t next_ = 0;
};

// Stops just after a lone "%" and returns true, leaving the cursor at the specifier. For "a%%b%d"
// it appends "a%b" and returns true with the cursor on "d". A "%" that ends the format raises.
bool FormatReader::CopyLiteral(AnsiString& out) {
  const std::size_t n = format_.size();
  while (i_ < n) {
    char c = format_[i_++];
    if (c != '%') {
      out.push_back(c);
      continue;
    }
    if (i_ >= n) RaiseInvalidFormat(format_);
    if (format_[i_] != '%') return true;
    out.push_back('%');
    ++i_;
  }
  return false;
}

// Consumes nothing and returns false when there is neither a "*" nor a digit, so the caller can
// tell an absent number from 0. A "*" value comes from a vtInteger argument and may be negative.
bool FormatReader::ReadNumber(int& number) {
  const std::size_t n = format_.size();
  // '*' takes the number from the argument list.
  if (i_ < n && format_[i_] == '*') {
    ++i_;
    const TVarRec& arg = Argument(next_++);
    if (arg.VType != vtInteger) RaiseInvalidFormat(format_);
    number = arg.VInteger;
    return true;
  }
  if (i_ >= n || format_[i_] < '0' || format_[i_] > '9') return false;
  long long accumulated = 0;
  while (i_ < n && format_[i_] >= '0' && format_[i_] <= '9') {
    // Accumulating stops once the value reaches 100000000, so a long run of digits cannot
    // overflow. Any result above 1000000 raises.
    if (accumulated < 100000000) accumulated = accumulated * 10 + (format_[i_] - '0');
    ++i_;
  }
  if (accumulated > 1000000) RaiseInvalidFormat(format_);
  number = static_cast<int>(accumulated);
  return true;
}

// The leading number is ambiguous until the next character is seen. In "%2:-10s" the ":" makes 2
// an argument index, and 10 becomes the width. In "%5d" the same number is the width.
FormatDirective FormatReader::ReadDirective() {
  const std::size_t n = format_.size();
  FormatDirective directive;
  int first = -1;
  bool haveFirst = ReadNumber(first);
  if (haveFirst && i_ < n && format_[i_] == ':') {
    ++i_;
    // Only a "*" can yield a negative index. It raises here instead of being cast to a huge
    // size_t.
    if (first < 0) RaiseInvalidFormat(format_);
    next_ = static_cast<std::size_t>(first);
    haveFirst = false;
  }
  if (i_ < n && format_[i_] == '-') {
    directive.leftJustify = true;
    ++i_;
  }
  if (haveFirst)
    directive.width = first;
  else
    ReadNumber(directive.width);
  if (i_ < n && format_[i_] == '.') {
    ++i_;
    if (!ReadNumber(directive.precision)) directive.precision = 0;
  }
  if (i_ >= n) RaiseInvalidFormat(format_);
  directive.type = format_[i_++];
  // Lower case is folded, so "%d" and "%D" behave the same.
  if (directive.type >= 'a' && directive.type <= 'z')
    directive.type = static_cast<char>(directive.type - 'a' + 'A');
  if (std::string_view("DUXEFGNMSP").find(directive.type) == std::string_view::npos)
    RaiseInvalidFormat(format_);
  return directive;
}

// The integer of a "%d", "%u" or "%x" argument; isInt64 tells whether it has 64 bits.
std::int64_t IntegerArgument(const AnsiString& format, const TVarRec& arg, bool& isInt64) {
  // isInt64 is also true for a Variant, because AsInt64 reads it as a 64-bit value.
  isInt64 = arg.VType != vtInteger;
  switch (arg.VType) {
  case vtInteger:
    return arg.VInteger;
  case vtInt64:
    return arg.VInt64;
  case vtVariant:
    return arg.VVariant->AsInt64();
  default:
    RaiseInvalidFormat(format);
  }
}

// A 32-bit argument reads as unsigned 32 bits, so -1 gives FFFFFFFF.
std::uint64_t UnsignedArgument(const AnsiString& format, const TVarRec& arg) {
  bool isInt64;
  std::int64_t value = IntegerArgument(format, arg, isInt64);
  // As a vtInteger, -1 becomes 4294967295. As a vtInt64 it becomes 18446744073709551615.
  return isInt64 ? static_cast<std::uint64_t>(value)
                 : static_cast<std::uint64_t>(static_cast<std::uint32_t>(value));
}

double FloatArgument(const AnsiString& format, const TVarRec& arg) {
  switch (arg.VType) {
  case vtExtended:
    return arg.VExtended;
  case vtCurrency:
    return arg.VCurrency.ToDouble();
  case vtVariant:
    return arg.VVariant->AsDouble();
  default:
    RaiseInvalidFormat(format);
  }
}

AnsiString StringArgument(const AnsiString& format, const TVarRec& arg) {
  switch (arg.VType) {
  case vtChar:
    return AnsiString(1, arg.VChar);
  case vtWideChar:
    return WideToAnsi(std::u16string_view(&arg.VWideChar, 1));
  case vtString:
  case vtPChar:
  case vtAnsiString:
    return arg.VString;
  case vtWideString:
  case vtPWideChar:
    return WideToAnsi(arg.VWideString);
  case vtVariant:
    return VarToStr(*arg.VVariant);
  default:
    RaiseInvalidFormat(format);
  }
}

// The text of one argument under its specifier, before the width pads it.
AnsiString FormatArgument(const AnsiString& format, const FormatDirective& directive,
                          const TVarRec& arg) {
  const int precision = directive.precision;
  switch (directive.type) {
  case 'D': {
    bool isInt64;
    return DecimalWithPrecision(IntegerArgument(format, arg, isInt64), false, 0, precision);
  }
  case 'U':
    return DecimalWithPrecision(0, true, UnsignedArgument(format, arg), precision);
  case 'X':
    return HexText(UnsignedArgument(format, arg), precision);
  case 'E':
  case 'G': {
    // A precision outside 0..18, including an absent one, falls back to 15 digits.
    int digitsPrecision = (precision >= 0 && precision <= 18) ? precision : 15;
    return FloatToStrF(FloatArgument(format, arg), directive.type == 'E' ? ffExponent : ffGeneral,
                       digitsPrecision, 3);
  }
  case 'F':
  case 'N':
  case 'M': {
    // An explicit precision is capped at 18. Without one, "%m" uses the CurrencyDecimals setting
    // (2 by default) and "%f" and "%n" use 2.
    int decimals = precision >= 0 ? std::min(precision, 18)
                                  : (directive.type == 'M' ? FormatSettings().CurrencyDecimals : 2);
    TFloatFormat ff =
        directive.type == 'F' ? ffFixed : (directive.type == 'N' ? ffNumber : ffCurrency);
    // A Currency argument is formatted directly and never goes through double.
    if (arg.VType == vtCurrency) return CurrToStrF(arg.VCurrency, ff, decimals);
    return FloatToStrF(FloatArgument(format, arg), ff, 18, decimals);
  }
  case 'S': {
    AnsiString piece = StringArgument(format, arg);
    // For strings, precision cuts the text: "%.3s" of "abcdef" gives "abc".
    if (precision >= 0 && static_cast<std::size_t>(precision) < piece.size())
      piece.resize(static_cast<std::size_t>(precision));
    return piece;
  }
  default: // 'P'
    if (arg.VType != vtPointer) RaiseInvalidFormat(format);
    return HexText(reinterpret_cast<std::uintptr_t>(arg.VPointer), 8);
  }
}

AnsiString FormatImpl(const AnsiString& format, const TVarRec* args, std::size_t count) {
  AnsiString out;
  // The 16 extra bytes are only a guess at the room the arguments will need.
  out.reserve(format.size() + 16);
  FormatReader reader(format, args, count);
  while (reader.CopyLiteral(out)) {
    FormatDirective directive = reader.ReadDirective();
    AnsiString piece = FormatArgument(format, directive, reader.NextArgument());
    // The width only pads and never truncates: 42 under "%5d" gives "   42", and under "%-5d"
    // gives "42   ".
    if (directive.width > 0 && static_cast<std::size_t>(directive.width) > piece.size()) {
      std::size_t pad = static_cast<std::size_t>(directive.width) - piece.size();
      if (directive.leftJustify)
        piece.append(pad, ' ');
      else
        piece.insert(0, pad, ' ');
    }
    out += piece;
  }
  return out;
}

} // namespace

// ---- Format -------------------------------------------------------------------------------------
TVarRec::TVarRec(const Variant& value)
    : VType(vtVariant), VVariant(std::make_shared<const Variant>(value)) {}

// Both overloads hand the same contiguous argument array to FormatImpl.
AnsiString Format(const AnsiString& format, std::initializer_list<TVarRec> args) {
  return FormatImpl(format, args.begin(), args.size());
}

AnsiString Format(const AnsiString& format, const std::vector<TVarRec>& args) {
  return FormatImpl(format, args.data(), args.size());
}
