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

AnsiString DecimalWithPrecision(std::int64_t value, bool isUnsigned, std::uint64_t unsignedValue,
                                int precision) {
  bool negative = !isUnsigned && value < 0;
  std::uint64_t magnitude = isUnsigned ? unsignedValue
                                       : (negative ? 0 - static_cast<std::uint64_t>(value)
                                                   : static_cast<std::uint64_t>(value));
  AnsiString digits = DecimalText(magnitude);
  if (precision >= 0 && static_cast<int>(digits.size()) < precision)
    digits.insert(0, static_cast<std::size_t>(precision) - digits.size(), '0');
  return negative ? "-" + digits : digits;
}

AnsiString FormatImpl(const AnsiString& format, const TVarRec* args, std::size_t count) {
  AnsiString out;
  out.reserve(format.size() + 16);
  std::size_t next = 0;
  std::size_t i = 0;
  const std::size_t n = format.size();
  auto argument = [&](std::size_t index) -> const TVarRec& {
    if (index >= count) RaiseConvert(SArgumentMissing(), format);
    return args[index];
  };
  auto readNumber = [&](int& number) -> bool {
    // '*' takes the number from the argument list.
    if (i < n && format[i] == '*') {
      ++i;
      const TVarRec& arg = argument(next++);
      if (arg.VType != vtInteger) RaiseInvalidFormat(format);
      number = arg.VInteger;
      return true;
    }
    if (i >= n || format[i] < '0' || format[i] > '9') return false;
    long long accumulated = 0;
    while (i < n && format[i] >= '0' && format[i] <= '9') {
      if (accumulated < 100000000) accumulated = accumulated * 10 + (format[i] - '0');
      ++i;
    }
    if (accumulated > 1000000) RaiseInvalidFormat(format);
    number = static_cast<int>(accumulated);
    return true;
  };

  while (i < n) {
    char c = format[i];
    if (c != '%') {
      out.push_back(c);
      ++i;
      continue;
    }
    ++i;
    if (i >= n) RaiseInvalidFormat(format);
    if (format[i] == '%') {
      out.push_back('%');
      ++i;
      continue;
    }
    // [index ":"] ["-"] [width] ["." precision] type
    int first = -1;
    bool haveFirst = readNumber(first);
    if (haveFirst && i < n && format[i] == ':') {
      ++i;
      if (first < 0) RaiseInvalidFormat(format);
      next = static_cast<std::size_t>(first);
      haveFirst = false;
    }
    bool leftJustify = false;
    if (i < n && format[i] == '-') {
      leftJustify = true;
      ++i;
    }
    int width = -1;
    if (haveFirst)
      width = first;
    else
      readNumber(width);
    int precision = -1;
    if (i < n && format[i] == '.') {
      ++i;
      if (!readNumber(precision)) precision = 0;
    }
    if (i >= n) RaiseInvalidFormat(format);
    char type = format[i];
    if (type >= 'a' && type <= 'z') type = static_cast<char>(type - 'a' + 'A');
    ++i;
    if (std::string_view("DUXEFGNMSP").find(type) == std::string_view::npos)
      RaiseInvalidFormat(format);
    const TVarRec& arg = argument(next++);

    AnsiString piece;
    auto integerOf = [&](std::int64_t& value, bool& isInt64) {
      isInt64 = false;
      switch (arg.VType) {
      case vtInteger:
        value = arg.VInteger;
        return;
      case vtInt64:
        value = arg.VInt64;
        isInt64 = true;
        return;
      case vtVariant:
        value = arg.VVariant->AsInt64();
        isInt64 = true;
        return;
      default:
        RaiseInvalidFormat(format);
      }
    };
    auto floatOf = [&]() -> double {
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
    };
    switch (type) {
    case 'D': {
      std::int64_t value;
      bool isInt64;
      integerOf(value, isInt64);
      piece = DecimalWithPrecision(value, false, 0, precision);
      break;
    }
    case 'U': {
      std::int64_t value;
      bool isInt64;
      integerOf(value, isInt64);
      std::uint64_t u = isInt64 ? static_cast<std::uint64_t>(value)
                                : static_cast<std::uint64_t>(static_cast<std::uint32_t>(value));
      piece = DecimalWithPrecision(0, true, u, precision);
      break;
    }
    case 'X': {
      std::int64_t value;
      bool isInt64;
      integerOf(value, isInt64);
      std::uint64_t u = isInt64 ? static_cast<std::uint64_t>(value)
                                : static_cast<std::uint64_t>(static_cast<std::uint32_t>(value));
      piece = HexText(u, precision);
      break;
    }
    case 'E':
    case 'G': {
      double value = floatOf();
      int digitsPrecision = (precision >= 0 && precision <= 18) ? precision : 15;
      piece = FloatToStrF(value, type == 'E' ? ffExponent : ffGeneral, digitsPrecision, 3);
      break;
    }
    case 'F':
    case 'N':
    case 'M': {
      int decimals = precision >= 0 ? std::min(precision, 18)
                                    : (type == 'M' ? FormatSettings().CurrencyDecimals : 2);
      TFloatFormat ff = type == 'F' ? ffFixed : (type == 'N' ? ffNumber : ffCurrency);
      if (arg.VType == vtCurrency)
        piece = CurrToStrF(arg.VCurrency, ff, decimals);
      else
        piece = FloatToStrF(floatOf(), ff, 18, decimals);
      break;
    }
    case 'S': {
      switch (arg.VType) {
      case vtChar:
        piece = AnsiString(1, arg.VChar);
        break;
      case vtWideChar:
        piece = WideToAnsi(std::u16string_view(&arg.VWideChar, 1));
        break;
      case vtString:
      case vtPChar:
      case vtAnsiString:
        piece = arg.VString;
        break;
      case vtWideString:
      case vtPWideChar:
        piece = WideToAnsi(arg.VWideString);
        break;
      case vtVariant:
        piece = VarToStr(*arg.VVariant);
        break;
      default:
        RaiseInvalidFormat(format);
      }
      if (precision >= 0 && static_cast<std::size_t>(precision) < piece.size())
        piece.resize(static_cast<std::size_t>(precision));
      break;
    }
    case 'P': {
      if (arg.VType != vtPointer) RaiseInvalidFormat(format);
      piece = HexText(reinterpret_cast<std::uintptr_t>(arg.VPointer), 8);
      break;
    }
    }
    if (width > 0 && static_cast<std::size_t>(width) > piece.size()) {
      std::size_t pad = static_cast<std::size_t>(width) - piece.size();
      if (leftJustify)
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

AnsiString Format(const AnsiString& format, std::initializer_list<TVarRec> args) {
  return FormatImpl(format, args.begin(), args.size());
}

AnsiString Format(const AnsiString& format, const std::vector<TVarRec>& args) {
  return FormatImpl(format, args.data(), args.size());
}
