#pragma once
// Which variant kinds count as integers, floats and texts, said once: every switch over variant
// kinds asks these rather than listing the kinds again.
#include "platform/rtl/Variant.h"

#include <cstdint>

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
