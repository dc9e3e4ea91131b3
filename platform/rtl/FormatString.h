#pragma once
#include "platform/rtl/NumberText.h"

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

class Variant;

// ---- Format ---------------------------------------------------------------------------------
// One formatted-argument record (the platform's open-array element). It owns its text, so an
// array built from script values stays valid on its own; texts are never cut to 255 characters.
enum TVarRecKind : unsigned char {
  vtInteger = 0,
  vtBoolean = 1,
  vtChar = 2,
  vtExtended = 3,
  vtString = 4,
  vtPointer = 5,
  vtPChar = 6,
  vtObject = 7,
  vtClass = 8,
  vtWideChar = 9,
  vtPWideChar = 10,
  vtAnsiString = 11,
  vtCurrency = 12,
  vtVariant = 13,
  vtInterface = 14,
  vtWideString = 15,
  vtInt64 = 16
};

struct TVarRec {
  TVarRecKind VType = vtInteger;
  std::int32_t VInteger = 0;
  bool VBoolean = false;
  char VChar = 0;
  char16_t VWideChar = 0;
  double VExtended = 0;
  std::int64_t VInt64 = 0;
  Currency VCurrency;
  const void* VPointer = nullptr;
  AnsiString VString;                      // vtString, vtAnsiString, vtPChar
  WideString VWideString;                  // vtWideString, vtPWideChar
  std::shared_ptr<const Variant> VVariant; // vtVariant (an owned copy)

  TVarRec() = default;
  TVarRec(bool value) : VType(vtBoolean), VBoolean(value) {}
  TVarRec(char value) : VType(vtChar), VChar(value) {}
  TVarRec(char16_t value) : VType(vtWideChar), VWideChar(value) {}
  template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char16_t>)
      TVarRec(T value) {
    if constexpr (std::is_signed_v<T> && sizeof(T) <= 4) {
      VType = vtInteger;
      VInteger = static_cast<std::int32_t>(value);
    } else {
      VType = vtInt64;
      VInt64 = static_cast<std::int64_t>(value);
    }
  }
  TVarRec(double value) : VType(vtExtended), VExtended(value) {}
  TVarRec(float value) : VType(vtExtended), VExtended(value) {}
  TVarRec(long double value) : VType(vtExtended), VExtended(static_cast<double>(value)) {}
  TVarRec(Currency value) : VType(vtCurrency), VCurrency(value) {}
  TVarRec(const char* value) : VType(vtPChar), VString(value ? value : "") {}
  TVarRec(AnsiString value) : VType(vtAnsiString), VString(std::move(value)) {}
  TVarRec(WideString value) : VType(vtWideString), VWideString(std::move(value)) {}
  TVarRec(const void* value) : VType(vtPointer), VPointer(value) {}
  TVarRec(const Variant& value); // defined in FormatString.cpp (keeps a copy)
};

// The platform's Format: "%" ["index" ":"] ["-"] [width] ["." precision] type, with "*" for
// width/precision taken from the arguments; types d u x e f g n m s p; "%%" is a percent sign.
// A missing argument or a mismatch raises EConvertError.
AnsiString Format(const AnsiString& format, std::initializer_list<TVarRec> args);
AnsiString Format(const AnsiString& format, const std::vector<TVarRec>& args);
