#pragma once
// The variant kind codes, and which of them count as integers, floats and texts, said once: every
// switch over variant kinds asks these rather than listing the kinds again.
#include <cstdint>

// Kind codes as the platform numbers them (scripts see these numbers as varXxx constants).
enum : std::uint16_t {
  varEmpty = 0,
  varNull = 1,
  varSmallint = 2,
  varInteger = 3,
  varSingle = 4,
  varDouble = 5,
  varCurrency = 6,
  varDate = 7,
  varOleStr = 8,
  varDispatch = 9,
  varError = 10,
  varBoolean = 11,
  varVariant = 12,
  varUnknown = 13,
  varShortInt = 16,
  varByte = 17,
  varWord = 18,
  varLongWord = 19,
  varInt64 = 20,
  varStrArg = 72,
  varString = 256,
  varAny = 257,
  varTypeMask = 0x0FFF,
  varArray = 0x2000,
  varByRef = 0x4000
};

// The integer kinds, 8 to 64 bits, signed and unsigned. Each keeps its value sign-extended in the
// 64-bit payload, so all of them read alike.
constexpr bool IsIntegerKind(std::uint16_t type) noexcept {
  switch (type) {
  case varShortInt:
  case varSmallint:
  case varInteger:
  case varByte:
  case varWord:
  case varLongWord:
  case varInt64:
    return true;
  default:
    return false;
  }
}
// Single and double precision floating point (currency and date are kinds of their own).
constexpr bool IsFloatKind(std::uint16_t type) noexcept {
  return type == varSingle || type == varDouble;
}
// The native 1252 text and the wide text.
constexpr bool IsStringKind(std::uint16_t type) noexcept {
  return type == varString || type == varOleStr;
}
