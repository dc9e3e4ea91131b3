#pragma once
// The field classes of the data-set family, one per kind of value, with the platform's
// conversions between the kinds and its text formats.
//
//   TStringField (ftString, ftFixedChar, ftGuid) -> TWideStringField (ftWideString)
//   TNumericField -> TIntegerField (ftInteger) -> TSmallintField, TWordField, TAutoIncField
//                 -> TLargeintField (ftLargeint)
//                 -> TFloatField (ftFloat) -> TCurrencyField (ftCurrency)
//                 -> TBCDField (ftBCD)
//   TBooleanField (ftBoolean)
//   TDateTimeField (ftDateTime) -> TDateField (ftDate), TTimeField (ftTime)
//   TBinaryField -> TBytesField (ftBytes), TVarBytesField (ftVarBytes)
//   TBlobField (ftBlob, ftFmtMemo and the other binary large objects) -> TMemoField (ftMemo,
//                 ftOraClob), TGraphicField (ftGraphic)
#include "platform/data/DB.h"

class TStream;

// The class a field definition of that type gets; nullptr for types without one.
TClass DefaultFieldClass(TFieldType type);

// ---------------------------------------------------------------------------------------------
// Text of at most Size characters; an empty text is stored as null, and a text stops at its
// first NUL character (the platform keeps string values in NUL-terminated buffers).
class TStringField : public TField {
  RP_DECLARE_CLASS(TStringField)
public:
  explicit TStringField(TComponent* owner);
  // ftFixedChar instead of ftString.
  bool FixedChar() const { return DataType() == ftFixedChar; }
  void SetFixedChar(bool value);
  // AsString's setter for a text the caller holds in any form (an import writes its cells' texts
  // without making a string of each).
  void SetTextValue(std::string_view value) { WriteText(value); }
  // The same for a UTF-16 text that narrows byte by byte (see NarrowLatinText); false, writing
  // nothing, for another text (SetAsWideString takes every text).
  // SetValue for a double or a 32-bit (or shorter) integer, as its text without a string of its
  // own; false, writing nothing, for another kind of value.
  bool SetNumberValue(const Variant& value);
  bool SetLatinText(std::u16string_view value) {
    return SetLatinTextData(value.substr(0, static_cast<std::size_t>(std::max(Size(), 0))));
  }

protected:
  void CheckTypeSize(int value) const override;
  int DefaultWidth() const override { return Size(); }
  AnsiString GetAsString() const override;
  void SetAsStringValue(const AnsiString& value) override;
  WideString GetAsWideString() const override;
  void SetAsWideStringValue(const WideString& value) override;
  std::int32_t GetAsInteger() const override;
  void SetAsIntegerValue(std::int32_t value) override;
  std::int64_t GetAsLargeInt() const override;
  void SetAsLargeIntValue(std::int64_t value) override;
  double GetAsFloat() const override;
  void SetAsFloatValue(double value) override;
  Currency GetAsCurrency() const override;
  void SetAsCurrencyValue(Currency value) override;
  // True when the text starts with T, t, Y or y.
  bool GetAsBoolean() const override;
  // "T" or "F".
  void SetAsBooleanValue(bool value) override;
  TDateTime GetAsDateTime() const override;
  void SetAsDateTimeValue(TDateTime value) override;
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& value) override;

private:
  // Writes value, cut to Size characters and at its first NUL.
  void WriteText(std::string_view value);
  // The last wide value narrowed by SetVarValue (kept for its capacity).
  AnsiString conversion_;
};

// UTF-16 text of at most Size characters.
class TWideStringField : public TStringField {
  RP_DECLARE_CLASS(TWideStringField)
public:
  explicit TWideStringField(TComponent* owner);

protected:
  AnsiString GetAsString() const override;
  void SetAsStringValue(const AnsiString& value) override;
  WideString GetAsWideString() const override;
  void SetAsWideStringValue(const WideString& value) override;
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& value) override;
};

// A GUID in its 38-character text form.
class TGuidField : public TStringField {
  RP_DECLARE_CLASS(TGuidField)
public:
  explicit TGuidField(TComponent* owner);

protected:
  void CheckTypeSize(int value) const override;
};

// ---------------------------------------------------------------------------------------------
// Numbers: right-aligned, with an optional FormatFloat pattern for display and for editing.
class TNumericField : public TField {
  RP_DECLARE_CLASS(TNumericField)
public:
  explicit TNumericField(TComponent* owner);
  const AnsiString& DisplayFormat() const { return displayFormat_; }
  void SetDisplayFormat(const AnsiString& value);
  const AnsiString& EditFormat() const { return editFormat_; }
  void SetEditFormat(const AnsiString& value);

protected:
  // The pattern for displayText (the edit pattern falls back to the display one).
  const AnsiString& FormatFor(bool displayText) const;

private:
  AnsiString displayFormat_;
  AnsiString editFormat_;
};

class TIntegerField : public TNumericField {
  RP_DECLARE_CLASS(TIntegerField)
public:
  explicit TIntegerField(TComponent* owner);
  // 0 and 0 mean the type's own range. A value outside raises EDatabaseError
  // "%s ist kein gültiger Wert für Feld '%s'. Der erlaubte Bereich ist %s bis %s".
  std::int32_t MinValue() const { return minValue_; }
  void SetMinValue(std::int32_t value) { minValue_ = value; }
  std::int32_t MaxValue() const { return maxValue_; }
  void SetMaxValue(std::int32_t value) { maxValue_ = value; }

protected:
  void SetRange(std::int64_t low, std::int64_t high);
  int DefaultWidth() const override { return 11; }
  void GetText(AnsiString& text, bool displayText) const override;
  AnsiString GetAsString() const override;
  void SetAsStringValue(const AnsiString& value) override;
  std::int32_t GetAsInteger() const override;
  void SetAsIntegerValue(std::int32_t value) override;
  std::int64_t GetAsLargeInt() const override;
  void SetAsLargeIntValue(std::int64_t value) override;
  double GetAsFloat() const override;
  void SetAsFloatValue(double value) override;
  Currency GetAsCurrency() const override;
  void SetAsCurrencyValue(Currency value) override;
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& value) override;

private:
  void CheckRange(std::int64_t value) const;
  std::int32_t minValue_ = 0;
  std::int32_t maxValue_ = 0;
  std::int64_t typeMin_ = INT32_MIN;
  std::int64_t typeMax_ = INT32_MAX;
};

class TSmallintField : public TIntegerField {
  RP_DECLARE_CLASS(TSmallintField)
public:
  explicit TSmallintField(TComponent* owner);

protected:
  int DefaultWidth() const override { return 6; }
};

class TWordField : public TIntegerField {
  RP_DECLARE_CLASS(TWordField)
public:
  explicit TWordField(TComponent* owner);

protected:
  int DefaultWidth() const override { return 5; }
};

// An integer the data set numbers itself: a new record left without a value gets the next
// number when it is posted.
class TAutoIncField : public TIntegerField {
  RP_DECLARE_CLASS(TAutoIncField)
public:
  explicit TAutoIncField(TComponent* owner);
};

class TLargeintField : public TNumericField {
  RP_DECLARE_CLASS(TLargeintField)
public:
  explicit TLargeintField(TComponent* owner);

protected:
  int DefaultWidth() const override { return 15; }
  void GetText(AnsiString& text, bool displayText) const override;
  AnsiString GetAsString() const override;
  void SetAsStringValue(const AnsiString& value) override;
  std::int32_t GetAsInteger() const override;
  void SetAsIntegerValue(std::int32_t value) override;
  std::int64_t GetAsLargeInt() const override;
  void SetAsLargeIntValue(std::int64_t value) override;
  double GetAsFloat() const override;
  void SetAsFloatValue(double value) override;
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& value) override;
};

class TFloatField : public TNumericField {
  RP_DECLARE_CLASS(TFloatField)
public:
  explicit TFloatField(TComponent* owner);
  // Shown as money (ffCurrency) when there is no display format.
  bool IsCurrency() const { return currency_; }
  void SetCurrency(bool value);
  // Significant digits of the general format (2..15, default 15).
  int Precision() const { return precision_; }
  void SetPrecision(int value);
  // Both 0: no range check.
  double MinValue() const { return minValue_; }
  void SetMinValue(double value) { minValue_ = value; }
  double MaxValue() const { return maxValue_; }
  void SetMaxValue(double value) { maxValue_ = value; }

protected:
  int DefaultWidth() const override { return precision_ + 2; }
  void GetText(AnsiString& text, bool displayText) const override;
  AnsiString GetAsString() const override;
  void SetAsStringValue(const AnsiString& value) override;
  std::int32_t GetAsInteger() const override;
  void SetAsIntegerValue(std::int32_t value) override;
  double GetAsFloat() const override;
  void SetAsFloatValue(double value) override;
  Currency GetAsCurrency() const override;
  void SetAsCurrencyValue(Currency value) override;
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& value) override;

private:
  bool currency_ = false;
  int precision_ = 15;
  double minValue_ = 0;
  double maxValue_ = 0;
};

class TCurrencyField : public TFloatField {
  RP_DECLARE_CLASS(TCurrencyField)
public:
  explicit TCurrencyField(TComponent* owner);
};

// A fixed-point number of four decimals at most (the platform's Currency); Size is the number
// of decimals.
class TBCDField : public TNumericField {
  RP_DECLARE_CLASS(TBCDField)
public:
  explicit TBCDField(TComponent* owner);
  bool IsCurrency() const { return currency_; }
  void SetCurrency(bool value);
  int Precision() const { return precision_; }
  void SetPrecision(int value) { precision_ = value; }

protected:
  void CheckTypeSize(int value) const override;
  int DefaultWidth() const override { return precision_ > 0 ? precision_ + 2 : 10; }
  void GetText(AnsiString& text, bool displayText) const override;
  AnsiString GetAsString() const override;
  void SetAsStringValue(const AnsiString& value) override;
  std::int32_t GetAsInteger() const override;
  void SetAsIntegerValue(std::int32_t value) override;
  double GetAsFloat() const override;
  void SetAsFloatValue(double value) override;
  Currency GetAsCurrency() const override;
  void SetAsCurrencyValue(Currency value) override;
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& value) override;

private:
  bool currency_ = false;
  int precision_ = 0;
};

// ---------------------------------------------------------------------------------------------
class TBooleanField : public TField {
  RP_DECLARE_CLASS(TBooleanField)
public:
  explicit TBooleanField(TComponent* owner);
  // "TrueText;FalseText" (default "True;False"); the texts AsString gives and accepts.
  const AnsiString& DisplayValues() const { return displayValues_; }
  void SetDisplayValues(const AnsiString& value);

protected:
  int DefaultWidth() const override;
  AnsiString GetAsString() const override;
  // Empty: false when the false text is empty, true when the true text is, else null; other
  // texts match a prefix of either text (letter case aside), else EDatabaseError
  // "'%s' ist kein gültiger boolescher Wert für Feld '%s'".
  void SetAsStringValue(const AnsiString& value) override;
  bool GetAsBoolean() const override;
  void SetAsBooleanValue(bool value) override;
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& value) override;

private:
  AnsiString displayValues_;
  AnsiString trueText_ = "True";
  AnsiString falseText_ = "False";
};

// ---------------------------------------------------------------------------------------------
class TDateTimeField : public TField {
  RP_DECLARE_CLASS(TDateTimeField)
public:
  explicit TDateTimeField(TComponent* owner);
  // A FormatDateTime pattern; empty: the class's default.
  const AnsiString& DisplayFormat() const { return displayFormat_; }
  void SetDisplayFormat(const AnsiString& value);

protected:
  int DefaultWidth() const override;
  // The default pattern (date and time "c", date "ddddd", time "tt").
  virtual const char* DefaultFormat() const { return "c"; }
  // The stored part of a value (the date part of a date field, the time of a time field).
  virtual TDateTime Normalize(TDateTime value) const { return value; }
  virtual TDateTime ParseText(const AnsiString& text) const;
  void GetText(AnsiString& text, bool displayText) const override;
  AnsiString GetAsString() const override;
  void SetAsStringValue(const AnsiString& value) override;
  double GetAsFloat() const override;
  void SetAsFloatValue(double value) override;
  TDateTime GetAsDateTime() const override;
  void SetAsDateTimeValue(TDateTime value) override;
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& value) override;

private:
  AnsiString displayFormat_;
};

class TDateField : public TDateTimeField {
  RP_DECLARE_CLASS(TDateField)
public:
  explicit TDateField(TComponent* owner);

protected:
  const char* DefaultFormat() const override { return "ddddd"; }
  TDateTime Normalize(TDateTime value) const override;
  TDateTime ParseText(const AnsiString& text) const override;
};

class TTimeField : public TDateTimeField {
  RP_DECLARE_CLASS(TTimeField)
public:
  explicit TTimeField(TComponent* owner);

protected:
  const char* DefaultFormat() const override { return "tt"; }
  TDateTime Normalize(TDateTime value) const override;
  TDateTime ParseText(const AnsiString& text) const override;
};

// ---------------------------------------------------------------------------------------------
// Bytes of at most Size (TBytesField: padded with zeros to exactly Size).
class TBinaryField : public TField {
  RP_DECLARE_CLASS(TBinaryField)
public:
  explicit TBinaryField(TComponent* owner);

protected:
  void CheckTypeSize(int value) const override;
  AnsiString GetAsString() const override;
  void SetAsStringValue(const AnsiString& value) override;
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& value) override;
};

class TBytesField : public TBinaryField {
  RP_DECLARE_CLASS(TBytesField)
public:
  explicit TBytesField(TComponent* owner);

protected:
  void SetAsStringValue(const AnsiString& value) override;
};

class TVarBytesField : public TBinaryField {
  RP_DECLARE_CLASS(TVarBytesField)
public:
  explicit TVarBytesField(TComponent* owner);
};

// A binary large object of any length; an empty one is null.
class TBlobField : public TField {
  RP_DECLARE_CLASS(TBlobField)
public:
  explicit TBlobField(TComponent* owner);
  int BlobSize() const;
  TFieldType BlobType() const { return DataType(); }
  void SetBlobType(TFieldType value);
  // Files by the system's path; errors of the stream layer pass on.
  void LoadFromFile(const AnsiString& fileName);
  void SaveToFile(const AnsiString& fileName) const;
  // From the stream's current position to its end / the whole value.
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream) const;

protected:
  void CheckTypeSize(int value) const override;
  // "(Blob)", "(Memo)", "(Graphic)" ... by type, upper-cased when there is a value.
  void GetText(AnsiString& text, bool displayText) const override;
  AnsiString GetAsString() const override;
  void SetAsStringValue(const AnsiString& value) override;
  WideString GetAsWideString() const override;
  void SetAsWideStringValue(const WideString& value) override;
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& value) override;
};

class TMemoField : public TBlobField {
  RP_DECLARE_CLASS(TMemoField)
public:
  explicit TMemoField(TComponent* owner);
};

class TGraphicField : public TBlobField {
  RP_DECLARE_CLASS(TGraphicField)
public:
  explicit TGraphicField(TComponent* owner);
};
