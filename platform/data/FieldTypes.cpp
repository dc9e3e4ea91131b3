/*
 * Implements the concrete field classes of a data set: strings, wide strings, GUIDs, integers of
 * several widths, large integers, floats, currency, BCD, booleans, dates and times, byte fields
 * and blobs. Each class reads and writes one stored form through the base class's GetData, SetData
 * or SetTextData. It converts every other access type (string, integer, float, currency, boolean,
 * date, variant) to or from that form, mostly by routing all setters into one canonical setter so
 * that range checks and truncation happen in a single place. DefaultFieldClass picks the class for
 * a field type. Setters that only change how values look send deLayoutChange to an active data
 * set, while setters that change the stored type require an inactive one.
 */
#include "platform/data/FieldTypes.h"

#include "platform/data/DBConsts.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Maths.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/VariantKinds.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {
// The platform's longest string field.
constexpr int MaxStringSize = 8192;

// The length of a text as a string field stores it: up to the first NUL, at most size
// characters.
std::size_t CutLength(std::string_view value, int size) {
  // A negative size is clamped to zero, so the limit is zero and the result is empty. For example,
  // "abcdef" with size 4 gives a limit of 4.
  const std::size_t limit = std::min(value.size(), static_cast<std::size_t>(std::max(size, 0)));
  // Cell texts are short and rarely hold a NUL: eight bytes at a time (a word holds a zero byte
  // exactly when the expression below is not zero), which for short texts beats both a library
  // call and a vectorised loop.
  const char* data = value.data();
  std::size_t i = 0;
  // Only whole 8-byte words inside the limit are tested. A hit tells that the word holds a zero
  // byte, not where, so the loop just stops and leaves the exact search to the byte loop below.
  for (; i + 8 <= limit; i += 8) {
    std::uint64_t word;
    // Copying through memcpy reads eight bytes from any alignment without breaking the language's
    // aliasing rules.
    std::memcpy(&word, data + i, 8);
    if (((word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull) != 0) break;
  }
  // This loop covers both the last 0 to 7 bytes and the word that stopped the fast loop. For
  // example, "ab\0cdefghij" with limit 11 breaks at offset 0 and returns 2 here.
  for (; i < limit; ++i)
    if (data[i] == '\0') return i;
  return limit;
}

// Keeps the text up to its first NUL, at most size characters. If there is no NUL, find returns
// npos and the minimum falls back to the full length. For example, u"ab\0c" with size 5 gives
// "ab".
WideString CutWide(std::u16string_view value, int size) {
  std::size_t end = std::min(value.find(u'\0'), value.size());
  return WideString(value.substr(0, std::min<std::size_t>(end, static_cast<std::size_t>(size))));
}

// Fills the four placeholders of SFieldRangeError in order: the rejected value, the field's
// display name, the low bound and the high bound. It is marked noreturn, so callers need no code
// after it.
[[noreturn]] void RangeError(const TField& field, const AnsiString& value, const AnsiString& low,
                             const AnsiString& high) {
  DatabaseError(FormatErrorText(SFieldRangeError(), {value, field.DisplayName(), low, high}));
}

// Used where a 64-bit or rounded value must be returned as an int32. For example, 3000000000
// raises ERangeError instead of wrapping around.
std::int32_t CheckedInt32(std::int64_t value) {
  if (value < INT32_MIN || value > INT32_MAX) throw ERangeError(SRangeError());
  return static_cast<std::int32_t>(value);
}

// The bytes of a variant byte array, or the text of any other value.
AnsiString BytesOf(const Variant& value) {
  if (!value.IsArray()) return value.AsString();
  const VariantArray& array = value.ArrayData();
  AnsiString bytes;
  bytes.reserve(array.Items.size());
  for (const Variant& item : array.Items)
    bytes.push_back(static_cast<char>(item.AsInteger()));
  return bytes;
}

// The array bounds run from 0 to size-1, so empty bytes give an upper bound of -1. Each char goes
// through uint8_t, so bytes above 127 appear as 128 to 255, not as negative numbers.
Variant ByteArrayOf(const AnsiString& bytes) {
  Variant result = VarArrayCreate({0, static_cast<std::int32_t>(bytes.size()) - 1}, varByte);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    result.PutElement({static_cast<std::int32_t>(i)},
                      Variant::FromByte(static_cast<std::uint8_t>(bytes[i])));
  return result;
}
} // namespace

// Several types share a class: ftString and ftFixedChar both map to TStringField, and six binary
// kinds map to TBlobField. Any type not listed yields nullptr, which callers have to handle.
TClass DefaultFieldClass(TFieldType type) {
  switch (type) {
  case ftString:
  case ftFixedChar:
    return TStringField::StaticClass();
  case ftWideString:
    return TWideStringField::StaticClass();
  case ftGuid:
    return TGuidField::StaticClass();
  case ftSmallint:
    return TSmallintField::StaticClass();
  case ftInteger:
    return TIntegerField::StaticClass();
  case ftWord:
    return TWordField::StaticClass();
  case ftAutoInc:
    return TAutoIncField::StaticClass();
  case ftLargeint:
    return TLargeintField::StaticClass();
  case ftBoolean:
    return TBooleanField::StaticClass();
  case ftFloat:
    return TFloatField::StaticClass();
  case ftCurrency:
    return TCurrencyField::StaticClass();
  case ftBCD:
    return TBCDField::StaticClass();
  case ftDate:
    return TDateField::StaticClass();
  case ftTime:
    return TTimeField::StaticClass();
  case ftDateTime:
    return TDateTimeField::StaticClass();
  case ftBytes:
    return TBytesField::StaticClass();
  case ftVarBytes:
    return TVarBytesField::StaticClass();
  case ftBlob:
  case ftFmtMemo:
  case ftParadoxOle:
  case ftDBaseOle:
  case ftTypedBinary:
  case ftOraBlob:
    return TBlobField::StaticClass();
  case ftMemo:
  case ftOraClob:
    return TMemoField::StaticClass();
  case ftGraphic:
    return TGraphicField::StaticClass();
  default:
    return nullptr;
  }
}

// =============================================================================================
// Strings

RP_IMPLEMENT_CLASS(TStringField, TField) {
  // FixedChar is not a member of its own here: SetFixedChar turns it into the data type
  // ftFixedChar or ftString.
  c.Property("FixedChar", &TStringField::FixedChar, &TStringField::SetFixedChar);
  c.Property("Size", &TStringField::Size, &TStringField::SetSize);
}

// A new string field starts as ftString with 20 characters.
TStringField::TStringField(TComponent* owner) : TField(owner) {
  SetDataType(ftString);
  SetSize(20);
}

// The stored type may change only while the data set is closed. A field with no data set skips the
// check.
void TStringField::SetFixedChar(bool value) {
  if (DataSet() != nullptr) DataSet()->CheckInactive();
  SetDataType(value ? ftFixedChar : ftString);
}

// Sizes from 0 to MaxStringSize are accepted, so a string field may have size 0, unlike binary
// fields.
void TStringField::CheckTypeSize(int value) const {
  if (value < 0 || value > MaxStringSize) DatabaseError(SInvalidFieldSize());
}

AnsiString TStringField::GetAsString() const {
  AnsiString text;
  GetData(&text);
  return text;
}

void TStringField::SetAsStringValue(const AnsiString& value) {
  WriteText(value);
}

// Cuts at the first NUL and at Size before storing. For example, "Hello, world" with Size 5 stores
// "Hello", and "ab\0cd" stores "ab".
void TStringField::WriteText(std::string_view value) {
  SetTextData(value.substr(0, CutLength(value, Size())));
}

WideString TStringField::GetAsWideString() const {
  return AnsiToWide(GetAsString());
}

void TStringField::SetAsWideStringValue(const WideString& value) {
  SetAsString(WideToAnsi(value));
}

// The number is parsed from the stored text, so text that is not an integer fails inside StrToInt.
std::int32_t TStringField::GetAsInteger() const {
  return StrToInt(GetAsString());
}

void TStringField::SetAsIntegerValue(std::int32_t value) {
  SetAsString(IntToStr(value));
}

std::int64_t TStringField::GetAsLargeInt() const {
  return StrToInt64(GetAsString());
}

void TStringField::SetAsLargeIntValue(std::int64_t value) {
  SetAsString(IntToStr(value));
}

double TStringField::GetAsFloat() const {
  return StrToFloat(GetAsString());
}

void TStringField::SetAsFloatValue(double value) {
  SetAsString(FloatToStr(value));
}

Currency TStringField::GetAsCurrency() const {
  return StrToCurr(GetAsString());
}

void TStringField::SetAsCurrencyValue(Currency value) {
  SetAsString(CurrToStr(value));
}

// Only the first character decides: "yes" and "True" give true, while "1", "no" and empty text
// give false. SetAsBooleanValue writes "T" or "F", so its values read back unchanged.
bool TStringField::GetAsBoolean() const {
  AnsiString text = GetAsString();
  return !text.empty() && (text[0] == 'T' || text[0] == 't' || text[0] == 'Y' || text[0] == 'y');
}

void TStringField::SetAsBooleanValue(bool value) {
  SetAsString(value ? "T" : "F");
}

TDateTime TStringField::GetAsDateTime() const {
  return StrToDateTime(GetAsString());
}

void TStringField::SetAsDateTimeValue(TDateTime value) {
  SetAsString(DateTimeToStr(value));
}

Variant TStringField::GetAsVariant() const {
  return Variant(GetAsString());
}

// Only the numeric and default branches pay for a temporary string.
void TStringField::SetVarValue(const Variant& value) {
  // Texts go in without a copy of their own, wide ones through a buffer the field keeps, numbers
  // through a buffer on the stack: an import writes hundreds of thousands of cells through here.
  switch (value.Type()) {
  case varString:
    WriteText(value.RawString());
    break;
  case varOleStr:
    // conversion_ is a member buffer reused from call to call. When NarrowLatin reports failure,
    // the general WideToAnsi conversion refills the same buffer.
    if (!NarrowLatin(value.RawWideString(), conversion_))
      conversion_ = WideToAnsi(value.RawWideString());
    WriteText(conversion_);
    break;
  default:
    // Numbers are written straight from a stack buffer; any other kind is converted with AsString
    // first.
    if (!SetNumberValue(value)) SetAsString(value.AsString());
    break;
  }
}

// Returns false for anything but double and integer kinds, which leaves SetVarValue to fall back
// to AsString. The text goes to SetTextData directly, skipping WriteText's NUL scan.
bool TStringField::SetNumberValue(const Variant& value) {
  // A number's text holds no NUL: only the size cuts it.
  auto write = [this](const char* text, std::size_t length) {
    SetTextData(
        std::string_view(text, std::min(length, static_cast<std::size_t>(std::max(Size(), 0)))));
  };
  if (value.Type() == varDouble) {
    char text[FloatToStrCapacity];
    write(text, FloatToStrChars(value.RawDouble(), text));
    return true;
  }
  if (IsIntegerKind(value.Type())) {
    // The longest int64 text, "-9223372036854775808", has 20 characters, so 24 bytes always
    // suffice and to_chars cannot fail here.
    char text[24];
    const char* end = std::to_chars(text, text + sizeof text, value.AsInt64()).ptr;
    write(text, static_cast<std::size_t>(end - text));
    return true;
  }
  return false;
}

RP_IMPLEMENT_CLASS(TWideStringField, TStringField) {}

// Only the type changes, so a wide string field keeps the 20-character size set by TStringField.
TWideStringField::TWideStringField(TComponent* owner) : TStringField(owner) {
  SetDataType(ftWideString);
}

// Ansi access is a conversion of the stored wide text, in both directions.
AnsiString TWideStringField::GetAsString() const {
  return WideToAnsi(GetAsWideString());
}

void TWideStringField::SetAsStringValue(const AnsiString& value) {
  SetAsWideString(AnsiToWide(value));
}

WideString TWideStringField::GetAsWideString() const {
  WideString text;
  GetData(&text);
  return text;
}

// Cut at the first NUL and at Size, just as the Ansi path does.
void TWideStringField::SetAsWideStringValue(const WideString& value) {
  WideString text = CutWide(value, Size());
  SetData(&text);
}

Variant TWideStringField::GetAsVariant() const {
  return Variant(GetAsWideString());
}

// Every variant is converted to wide text, so numbers skip the stack-buffer path of the base
// class.
void TWideStringField::SetVarValue(const Variant& value) {
  SetAsWideString(value.AsWideString());
}

RP_IMPLEMENT_CLASS(TGuidField, TStringField) {}

// A GUID field starts at 38 characters, the smallest size its CheckTypeSize accepts.
TGuidField::TGuidField(TComponent* owner) : TStringField(owner) {
  SetDataType(ftGuid);
  SetSize(38);
}

void TGuidField::CheckTypeSize(int value) const {
  if (value < 38 || value > MaxStringSize) DatabaseError(SInvalidFieldSize());
}

// =============================================================================================
// Numbers

RP_IMPLEMENT_CLASS(TNumericField, TField) {
  c.Property("DisplayFormat", &TNumericField::DisplayFormat, &TNumericField::SetDisplayFormat);
  c.Property("EditFormat", &TNumericField::EditFormat, &TNumericField::SetEditFormat);
}

// Numbers are right-aligned by default.
TNumericField::TNumericField(TComponent* owner) : TField(owner) {
  SetAlignment(taRightJustify);
}

// Only the display text changes, so an active data set is told to redraw its layout.
void TNumericField::SetDisplayFormat(const AnsiString& value) {
  displayFormat_ = value;
  if (DataSet() != nullptr && DataSet()->Active()) DataSet()->DataEvent(deLayoutChange);
}

void TNumericField::SetEditFormat(const AnsiString& value) {
  editFormat_ = value;
}

// Display text always uses displayFormat_. Edit text uses editFormat_ and falls back to
// displayFormat_ when editFormat_ is empty; for example, display "#,##0" with no edit format
// formats both kinds of text with "#,##0".
const AnsiString& TNumericField::FormatFor(bool displayText) const {
  return displayText || editFormat_.empty() ? displayFormat_ : editFormat_;
}

RP_IMPLEMENT_CLASS(TIntegerField, TNumericField) {
  c.Property("MaxValue", &TIntegerField::MaxValue, &TIntegerField::SetMaxValue);
  c.Property("MinValue", &TIntegerField::MinValue, &TIntegerField::SetMinValue);
}

TIntegerField::TIntegerField(TComponent* owner) : TNumericField(owner) {
  SetDataType(ftInteger);
}

// Sets the bounds the type itself allows. Smallint and word fields call it from their
// constructors.
void TIntegerField::SetRange(std::int64_t low, std::int64_t high) {
  typeMin_ = low;
  typeMax_ = high;
}

// A user range applies when MinValue or MaxValue is non-zero; when both are zero, the type bounds
// apply. For example, MinValue 0 and MaxValue 100 reject 150 with "150 ist kein gültiger Wert für
// Feld … 0 bis 100".
void TIntegerField::CheckRange(std::int64_t value) const {
  bool own = minValue_ != 0 || maxValue_ != 0;
  std::int64_t low = own ? minValue_ : typeMin_;
  std::int64_t high = own ? maxValue_ : typeMax_;
  if (value < low || value > high)
    RangeError(*this, IntToStr(value), IntToStr(low), IntToStr(high));
}

// A null value gives empty text. A format pattern passes the integer to FormatFloat; with no
// pattern, plain IntToStr is used.
void TIntegerField::GetText(AnsiString& text, bool displayText) const {
  std::int32_t value = 0;
  if (!GetData(&value)) {
    text.clear();
    return;
  }
  const AnsiString& pattern = FormatFor(displayText);
  text = pattern.empty() ? IntToStr(value) : FormatFloat(pattern, value);
}

AnsiString TIntegerField::GetAsString() const {
  std::int32_t value = 0;
  return GetData(&value) ? IntToStr(value) : AnsiString();
}

// Empty text clears the field. Parsing as int64 means values too large for the type reach
// CheckRange and get a range message: a smallint given "40000" reports the range -32768 to 32767
// instead of a parse error.
void TIntegerField::SetAsStringValue(const AnsiString& value) {
  if (value.empty()) {
    Clear();
    return;
  }
  std::int64_t number = 0;
  if (!TryStrToInt64(value, number))
    DatabaseError(FormatErrorText(SInvalidIntegerValue(), {value, DisplayName()}));
  SetAsLargeInt(number);
}

std::int32_t TIntegerField::GetAsInteger() const {
  std::int32_t value = 0;
  GetData(&value);
  return value;
}

// The integer, float, currency and variant setters all end in SetAsLargeInt, so the range check
// runs in one place.
void TIntegerField::SetAsIntegerValue(std::int32_t value) {
  SetAsLargeInt(value);
}

std::int64_t TIntegerField::GetAsLargeInt() const {
  return GetAsInteger();
}

void TIntegerField::SetAsLargeIntValue(std::int64_t value) {
  CheckRange(value);
  // The narrowing cast comes after CheckRange, which must hold the value inside the field's
  // bounds.
  std::int32_t stored = static_cast<std::int32_t>(value);
  SetData(&stored);
}

double TIntegerField::GetAsFloat() const {
  return GetAsInteger();
}

// The value is rounded first, then range-checked.
void TIntegerField::SetAsFloatValue(double value) {
  SetAsLargeInt(Round(value));
}

Currency TIntegerField::GetAsCurrency() const {
  return Currency::FromInt(GetAsInteger());
}

// Currency goes through double, then rounding.
void TIntegerField::SetAsCurrencyValue(Currency value) {
  SetAsFloat(value.ToDouble());
}

Variant TIntegerField::GetAsVariant() const {
  return Variant(GetAsInteger());
}

void TIntegerField::SetVarValue(const Variant& value) {
  SetAsLargeInt(value.AsInt64());
}

RP_IMPLEMENT_CLASS(TSmallintField, TIntegerField) {}

TSmallintField::TSmallintField(TComponent* owner) : TIntegerField(owner) {
  SetDataType(ftSmallint);
  // Bounds of a signed 16-bit integer.
  SetRange(-32768, 32767);
}

RP_IMPLEMENT_CLASS(TWordField, TIntegerField) {}

TWordField::TWordField(TComponent* owner) : TIntegerField(owner) {
  SetDataType(ftWord);
  // Bounds of an unsigned 16-bit integer.
  SetRange(0, 65535);
}

RP_IMPLEMENT_CLASS(TAutoIncField, TIntegerField) {}

TAutoIncField::TAutoIncField(TComponent* owner) : TIntegerField(owner) {
  // No type bounds are set here.
  SetDataType(ftAutoInc);
}

RP_IMPLEMENT_CLASS(TLargeintField, TNumericField) {}

TLargeintField::TLargeintField(TComponent* owner) : TNumericField(owner) {
  SetDataType(ftLargeint);
}

void TLargeintField::GetText(AnsiString& text, bool displayText) const {
  std::int64_t value = 0;
  if (!GetData(&value)) {
    text.clear();
    return;
  }
  const AnsiString& pattern = FormatFor(displayText);
  // Conversion to double for FormatFloat keeps integers exactly only up to 2^53, so a larger value
  // can show altered trailing digits when a pattern is set.
  text = pattern.empty() ? IntToStr(value) : FormatFloat(pattern, static_cast<double>(value));
}

AnsiString TLargeintField::GetAsString() const {
  std::int64_t value = 0;
  return GetData(&value) ? IntToStr(value) : AnsiString();
}

void TLargeintField::SetAsStringValue(const AnsiString& value) {
  if (value.empty()) {
    Clear();
    return;
  }
  std::int64_t number = 0;
  if (!TryStrToInt64(value, number))
    DatabaseError(FormatErrorText(SInvalidIntegerValue(), {value, DisplayName()}));
  SetAsLargeInt(number);
}

std::int32_t TLargeintField::GetAsInteger() const {
  // Values outside the int32 range raise ERangeError.
  return CheckedInt32(GetAsLargeInt());
}

void TLargeintField::SetAsIntegerValue(std::int32_t value) {
  SetAsLargeInt(value);
}

std::int64_t TLargeintField::GetAsLargeInt() const {
  std::int64_t value = 0;
  GetData(&value);
  return value;
}

void TLargeintField::SetAsLargeIntValue(std::int64_t value) {
  // Large integer fields store any int64 without a range check.
  SetData(&value);
}

double TLargeintField::GetAsFloat() const {
  return static_cast<double>(GetAsLargeInt());
}

void TLargeintField::SetAsFloatValue(double value) {
  SetAsLargeInt(Round(value));
}

Variant TLargeintField::GetAsVariant() const {
  return Variant::FromInt64(GetAsLargeInt());
}

void TLargeintField::SetVarValue(const Variant& value) {
  SetAsLargeInt(value.AsInt64());
}

RP_IMPLEMENT_CLASS(TFloatField, TNumericField) {
  c.Property("Currency", &TFloatField::IsCurrency, &TFloatField::SetCurrency);
  c.Property("MaxValue", &TFloatField::MaxValue, &TFloatField::SetMaxValue);
  c.Property("MinValue", &TFloatField::MinValue, &TFloatField::SetMinValue);
  c.Property("Precision", &TFloatField::Precision, &TFloatField::SetPrecision);
}

TFloatField::TFloatField(TComponent* owner) : TNumericField(owner) {
  SetDataType(ftFloat);
}

void TFloatField::SetCurrency(bool value) {
  currency_ = value;
  if (DataSet() != nullptr && DataSet()->Active()) DataSet()->DataEvent(deLayoutChange);
}

// Precision is held between 2 and 15: 20 becomes 15, and 0 becomes 2.
void TFloatField::SetPrecision(int value) {
  precision_ = std::clamp(value, 2, 15);
}

void TFloatField::GetText(AnsiString& text, bool displayText) const {
  double value = 0;
  if (!GetData(&value)) {
    text.clear();
    return;
  }
  // Priority order: an explicit pattern wins; else a currency field shows currency style for
  // display and fixed style for editing, with the locale's currency decimals; else general format
  // with precision_ digits.
  const AnsiString& pattern = FormatFor(displayText);
  if (!pattern.empty()) {
    text = FormatFloat(pattern, value);
  } else if (currency_) {
    text = FloatToStrF(value, displayText ? ffCurrency : ffFixed, precision_,
                       FormatSettings().CurrencyDecimals);
  } else {
    text = FloatToStrF(value, ffGeneral, precision_, 0);
  }
}

AnsiString TFloatField::GetAsString() const {
  double value = 0;
  return GetData(&value) ? FloatToStr(value) : AnsiString();
}

// Empty text clears the field. Unparsable text is reported with SInvalidFloatValue.
void TFloatField::SetAsStringValue(const AnsiString& value) {
  if (value.empty()) {
    Clear();
    return;
  }
  double number = 0;
  if (!TryStrToFloat(value, number))
    DatabaseError(FormatErrorText(SInvalidFloatValue(), {value, DisplayName()}));
  SetAsFloat(number);
}

std::int32_t TFloatField::GetAsInteger() const {
  // The value is rounded, then checked against the int32 range.
  return CheckedInt32(Round(GetAsFloat()));
}

void TFloatField::SetAsIntegerValue(std::int32_t value) {
  SetAsFloat(value);
}

double TFloatField::GetAsFloat() const {
  double value = 0;
  GetData(&value);
  return value;
}

void TFloatField::SetAsFloatValue(double value) {
  // The range applies only when MinValue or MaxValue is non-zero. For example, MinValue 0 and
  // MaxValue 1 reject 1.5.
  if ((minValue_ != 0 || maxValue_ != 0) && (value < minValue_ || value > maxValue_))
    RangeError(*this, FloatToStr(value), FloatToStr(minValue_), FloatToStr(maxValue_));
  SetData(&value);
}

Currency TFloatField::GetAsCurrency() const {
  return Currency::FromDouble(GetAsFloat());
}

void TFloatField::SetAsCurrencyValue(Currency value) {
  SetAsFloat(value.ToDouble());
}

Variant TFloatField::GetAsVariant() const {
  return Variant(GetAsFloat());
}

void TFloatField::SetVarValue(const Variant& value) {
  SetAsFloat(value.AsDouble());
}

RP_IMPLEMENT_CLASS(TCurrencyField, TFloatField) {}

TCurrencyField::TCurrencyField(TComponent* owner) : TFloatField(owner) {
  SetDataType(ftCurrency);
  // A currency field is a float field with the currency flag set, which only changes GetText's
  // formatting.
  SetCurrency(true);
}

RP_IMPLEMENT_CLASS(TBCDField, TNumericField) {
  c.Property("Currency", &TBCDField::IsCurrency, &TBCDField::SetCurrency);
  c.Property("Precision", &TBCDField::Precision, &TBCDField::SetPrecision);
  c.Property("Size", &TBCDField::Size, &TBCDField::SetSize);
}

TBCDField::TBCDField(TComponent* owner) : TNumericField(owner) {
  SetDataType(ftBCD);
  // Size may only be 0 to 4 (CheckTypeSize), and 4 is the default.
  SetSize(4);
}

void TBCDField::SetCurrency(bool value) {
  currency_ = value;
  if (DataSet() != nullptr && DataSet()->Active()) DataSet()->DataEvent(deLayoutChange);
}

void TBCDField::CheckTypeSize(int value) const {
  if (value < 0 || value > 4) DatabaseError(SInvalidFieldSize());
}

// The value is stored as the raw int64 of a Currency, and FromRaw rebuilds it without scaling.
void TBCDField::GetText(AnsiString& text, bool displayText) const {
  std::int64_t raw = 0;
  if (!GetData(&raw)) {
    text.clear();
    return;
  }
  Currency value = Currency::FromRaw(raw);
  const AnsiString& pattern = FormatFor(displayText);
  if (!pattern.empty())
    text = FormatCurr(pattern, value);
  else if (currency_)
    text = CurrToStrF(value, displayText ? ffCurrency : ffFixed, FormatSettings().CurrencyDecimals);
  else
    text = CurrToStrF(value, ffGeneral, 0);
}

AnsiString TBCDField::GetAsString() const {
  std::int64_t raw = 0;
  return GetData(&raw) ? CurrToStr(Currency::FromRaw(raw)) : AnsiString();
}

// Unparsable text is reported with the float message, since there is no separate currency text.
void TBCDField::SetAsStringValue(const AnsiString& value) {
  if (value.empty()) {
    Clear();
    return;
  }
  Currency number;
  if (!TryStrToCurr(value, number))
    DatabaseError(FormatErrorText(SInvalidFloatValue(), {value, DisplayName()}));
  SetAsCurrency(number);
}

std::int32_t TBCDField::GetAsInteger() const {
  // Converts through double and rounding, then checks the int32 range.
  return CheckedInt32(Round(GetAsCurrency().ToDouble()));
}

void TBCDField::SetAsIntegerValue(std::int32_t value) {
  SetAsCurrency(Currency::FromInt(value));
}

double TBCDField::GetAsFloat() const {
  return GetAsCurrency().ToDouble();
}

void TBCDField::SetAsFloatValue(double value) {
  SetAsCurrency(Currency::FromDouble(value));
}

Currency TBCDField::GetAsCurrency() const {
  std::int64_t raw = 0;
  GetData(&raw);
  return Currency::FromRaw(raw);
}

void TBCDField::SetAsCurrencyValue(Currency value) {
  // Stores Currency's raw member, the counterpart of FromRaw in the getters.
  std::int64_t raw = value.Value;
  SetData(&raw);
}

Variant TBCDField::GetAsVariant() const {
  return Variant(GetAsCurrency());
}

void TBCDField::SetVarValue(const Variant& value) {
  SetAsCurrency(value.AsCurrency());
}

// =============================================================================================
// Booleans

RP_IMPLEMENT_CLASS(TBooleanField, TField) {
  c.Property("DisplayValues", &TBooleanField::DisplayValues, &TBooleanField::SetDisplayValues);
}

TBooleanField::TBooleanField(TComponent* owner) : TField(owner) {
  SetDataType(ftBoolean);
}

// The text before the first ';' is the true text and the rest is the false text. For example,
// "Ja;Nein" gives "Ja" and "Nein", "Ja" alone leaves the false text empty, and an empty value
// restores "True" and "False".
void TBooleanField::SetDisplayValues(const AnsiString& value) {
  displayValues_ = value;
  if (value.empty()) {
    trueText_ = "True";
    falseText_ = "False";
  } else {
    std::size_t separator = value.find(';');
    trueText_ = value.substr(0, separator);
    falseText_ = separator == AnsiString::npos ? AnsiString() : value.substr(separator + 1);
  }
  if (DataSet() != nullptr && DataSet()->Active()) DataSet()->DataEvent(deLayoutChange);
}

// The longer of the two texts; for "Ja;Nein" that is 4.
int TBooleanField::DefaultWidth() const {
  return static_cast<int>(std::max(trueText_.size(), falseText_.size()));
}

AnsiString TBooleanField::GetAsString() const {
  bool value = false;
  if (!GetData(&value)) return AnsiString();
  return value ? trueText_ : falseText_;
}

void TBooleanField::SetAsStringValue(const AnsiString& value) {
  // An empty input means whichever value has an empty text, checking the false text first. If both
  // texts are non-empty, the field is cleared.
  if (value.empty()) {
    if (falseText_.empty())
      SetAsBoolean(false);
    else if (trueText_.empty())
      SetAsBoolean(true);
    else
      Clear();
    return;
  }
  // The input must match, ignoring case, the leading characters of one text, and the false text is
  // tried first. With "Ja;Nein", "n" gives false and "j" or "JA" gives true. With "True;False",
  // "Truex" matches neither, since the copy of "True" stays 4 characters long.
  int length = static_cast<int>(value.size());
  if (AnsiSameText(value, Copy(falseText_, 1, length)))
    SetAsBoolean(false);
  else if (AnsiSameText(value, Copy(trueText_, 1, length)))
    SetAsBoolean(true);
  else
    DatabaseError(FormatErrorText(SInvalidBoolValue(), {value, DisplayName()}));
}

bool TBooleanField::GetAsBoolean() const {
  bool value = false;
  GetData(&value);
  return value;
}

void TBooleanField::SetAsBooleanValue(bool value) {
  SetData(&value);
}

Variant TBooleanField::GetAsVariant() const {
  return Variant(GetAsBoolean());
}

void TBooleanField::SetVarValue(const Variant& value) {
  SetAsBoolean(value.AsBoolean());
}

// =============================================================================================
// Dates and times

RP_IMPLEMENT_CLASS(TDateTimeField, TField) {
  c.Property("DisplayFormat", &TDateTimeField::DisplayFormat, &TDateTimeField::SetDisplayFormat);
}

TDateTimeField::TDateTimeField(TComponent* owner) : TField(owner) {
  SetDataType(ftDateTime);
}

void TDateTimeField::SetDisplayFormat(const AnsiString& value) {
  displayFormat_ = value;
  if (DataSet() != nullptr && DataSet()->Active()) DataSet()->DataEvent(deLayoutChange);
}

// Measures the default format applied to 2000-12-31 23:59:59, a sample whose day, month, hour,
// minute and second all have two digits. Normalize runs first, so date and time fields measure
// only their own part.
int TDateTimeField::DefaultWidth() const {
  TDateTime sample = EncodeDate(2000, 12, 31) + EncodeTime(23, 59, 59, 0);
  return static_cast<int>(FormatDateTime(DefaultFormat(), Normalize(sample)).size());
}

// Overridden by the date and time fields, which parse only a date or only a time.
TDateTime TDateTimeField::ParseText(const AnsiString& text) const {
  return StrToDateTime(text);
}

// A null value gives empty text.
void TDateTimeField::GetText(AnsiString& text, bool displayText) const {
  double value = 0;
  if (!GetData(&value)) {
    text.clear();
    return;
  }
  // The display format is for display only; edit texts keep the default form.
  const char* pattern =
      displayText && !displayFormat_.empty() ? displayFormat_.c_str() : DefaultFormat();
  text = FormatDateTime(pattern, value);
}

// Uses edit text, so DisplayFormat never affects the string value.
AnsiString TDateTimeField::GetAsString() const {
  AnsiString text;
  GetText(text, false);
  return text;
}

void TDateTimeField::SetAsStringValue(const AnsiString& value) {
  if (value.empty())
    Clear();
  else
    SetAsDateTime(ParseText(value));
}

double TDateTimeField::GetAsFloat() const {
  // The float value is the stored date number itself.
  return GetAsDateTime();
}

void TDateTimeField::SetAsFloatValue(double value) {
  SetAsDateTime(value);
}

TDateTime TDateTimeField::GetAsDateTime() const {
  double value = 0;
  GetData(&value);
  return value;
}

void TDateTimeField::SetAsDateTimeValue(TDateTime value) {
  // Normalize trims the value before it is stored, so the stored value already holds only the
  // field's own part.
  double stored = Normalize(value);
  SetData(&stored);
}

Variant TDateTimeField::GetAsVariant() const {
  return Variant::FromDate(GetAsDateTime());
}

void TDateTimeField::SetVarValue(const Variant& value) {
  SetAsDateTime(VarToDateTime(value));
}

RP_IMPLEMENT_CLASS(TDateField, TDateTimeField) {}

TDateField::TDateField(TComponent* owner) : TDateTimeField(owner) {
  SetDataType(ftDate);
}

// Keeps the whole days and drops the time. For example, 45000.75 becomes 45000.
TDateTime TDateField::Normalize(TDateTime value) const {
  return Int(value);
}

TDateTime TDateField::ParseText(const AnsiString& text) const {
  return StrToDate(text);
}

RP_IMPLEMENT_CLASS(TTimeField, TDateTimeField) {}

TTimeField::TTimeField(TComponent* owner) : TDateTimeField(owner) {
  SetDataType(ftTime);
}

// For example, 45000.75 stores 0.75, and -1.25 stores 0.25.
TDateTime TTimeField::Normalize(TDateTime value) const {
  // The time of day counts forward from midnight also before 1899-12-30.
  return Abs(Frac(value));
}

TDateTime TTimeField::ParseText(const AnsiString& text) const {
  return StrToTime(text);
}

// =============================================================================================
// Bytes and binary large objects

RP_IMPLEMENT_CLASS(TBinaryField, TField) {
  c.Property("Size", &TBinaryField::Size, &TBinaryField::SetSize);
}

TBinaryField::TBinaryField(TComponent* owner) : TField(owner) {
  // Binary fields default to 16 bytes. CheckTypeSize accepts 1 to MaxStringSize, so zero is
  // rejected here, unlike for strings.
  SetSize(16);
}

void TBinaryField::CheckTypeSize(int value) const {
  if (value <= 0 || value > MaxStringSize) DatabaseError(SInvalidFieldSize());
}

AnsiString TBinaryField::GetAsString() const {
  AnsiString bytes;
  GetData(&bytes);
  return bytes;
}

void TBinaryField::SetAsStringValue(const AnsiString& value) {
  // Cut at Size but not padded: a shorter value stays short.
  AnsiString bytes = value.substr(0, static_cast<std::size_t>(Size()));
  SetData(&bytes);
}

Variant TBinaryField::GetAsVariant() const {
  return ByteArrayOf(GetAsString());
}

void TBinaryField::SetVarValue(const Variant& value) {
  SetAsString(BytesOf(value));
}

RP_IMPLEMENT_CLASS(TBytesField, TBinaryField) {}

TBytesField::TBytesField(TComponent* owner) : TBinaryField(owner) {
  SetDataType(ftBytes);
}

// Empty input clears the field. Anything else is cut or padded with NUL bytes to exactly Size; for
// example, "ab" with Size 4 stores "ab\0\0".
void TBytesField::SetAsStringValue(const AnsiString& value) {
  if (value.empty()) {
    Clear();
    return;
  }
  AnsiString bytes = value.substr(0, static_cast<std::size_t>(Size()));
  bytes.resize(static_cast<std::size_t>(Size()), '\0');
  SetData(&bytes);
}

RP_IMPLEMENT_CLASS(TVarBytesField, TBinaryField) {}

// Uses the base setter, so values are cut to Size but keep their own length.
TVarBytesField::TVarBytesField(TComponent* owner) : TBinaryField(owner) {
  SetDataType(ftVarBytes);
}

RP_IMPLEMENT_CLASS(TBlobField, TField) {
  c.Property("BlobType", &TBlobField::BlobType, &TBlobField::SetBlobType,
             kFieldTypeNames.As("TBlobType"));
  c.Property("Size", &TBlobField::Size, &TBlobField::SetSize);
  c.Property("BlobSize", &TBlobField::BlobSize);
}

TBlobField::TBlobField(TComponent* owner) : TField(owner) {
  SetDataType(ftBlob);
}

void TBlobField::SetBlobType(TFieldType value) {
  // Returning early when the type is unchanged lets the same value be set on an open data set.
  if (value == DataType()) return;
  if (DataSet() != nullptr) DataSet()->CheckInactive();
  // Only types whose storage kind is Blob are accepted; any other type raises
  // SUnsupportedFieldType with the field name and type name.
  if (data_detail::StorageOf(value) != data_detail::Storage::Blob)
    DatabaseError(FormatErrorText(SUnsupportedFieldType(), {FieldName(), FieldTypeName(value)}));
  SetDataType(value);
}

// Any non-negative size is accepted.
void TBlobField::CheckTypeSize(int value) const {
  if (value < 0) DatabaseError(SInvalidFieldSize());
}

// Reads the whole content just to count its bytes.
int TBlobField::BlobSize() const {
  return static_cast<int>(GetAsString().size());
}

void TBlobField::LoadFromFile(const AnsiString& fileName) {
  // fmShareDenyWrite keeps other writers out while the content is read.
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

void TBlobField::SaveToFile(const AnsiString& fileName) const {
  TFileStream stream(fileName, fmCreate);
  SaveToStream(stream);
}

void TBlobField::LoadFromStream(TStream& stream) {
  // Reads from the current position to the end, not from the start. A position past the end gives
  // empty content.
  std::int64_t remaining = std::max<std::int64_t>(stream.Size() - stream.Position(), 0);
  AnsiString bytes(static_cast<std::size_t>(remaining), '\0');
  if (remaining > 0) stream.ReadBuffer(bytes.data(), remaining);
  SetData(&bytes);
}

void TBlobField::SaveToStream(TStream& stream) const {
  AnsiString bytes = GetAsString();
  // Empty content writes nothing. The stream is left at its current position plus the bytes
  // written.
  if (!bytes.empty()) stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

void TBlobField::GetText(AnsiString& text, bool) const {
  // The qualified call picks TField's GetAsString rather than this class's override, so display
  // and edit text come from the base class.
  text = TField::GetAsString();
}

AnsiString TBlobField::GetAsString() const {
  AnsiString bytes;
  GetData(&bytes);
  return bytes;
}

void TBlobField::SetAsStringValue(const AnsiString& value) {
  // The content is stored whole, with no cut by Size.
  SetData(&value);
}

WideString TBlobField::GetAsWideString() const {
  return AnsiToWide(GetAsString());
}

void TBlobField::SetAsWideStringValue(const WideString& value) {
  SetAsString(WideToAnsi(value));
}

Variant TBlobField::GetAsVariant() const {
  return Variant(GetAsString());
}

void TBlobField::SetVarValue(const Variant& value) {
  // A variant byte array becomes its raw bytes; any other value is stored as its text.
  SetAsString(BytesOf(value));
}

RP_IMPLEMENT_CLASS(TMemoField, TBlobField) {}

TMemoField::TMemoField(TComponent* owner) : TBlobField(owner) {
  SetDataType(ftMemo);
}

RP_IMPLEMENT_CLASS(TGraphicField, TBlobField) {}

TGraphicField::TGraphicField(TComponent* owner) : TBlobField(owner) {
  SetDataType(ftGraphic);
}
