#pragma once
// Parameters of data-set commands: named values with a type and a direction.
#include "platform/data/DB.h"

enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };
inline constexpr TEnumNames<TParamType> kParamTypeNames{
    "TParamType", "ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult"};

class TParam : public TCollectionItem {
  RP_DECLARE_CLASS(TParam)
public:
  explicit TParam(TCollection* collection);

  const AnsiString& Name() const { return name_; }
  void SetName(const AnsiString& value) { name_ = value; }
  AnsiString DisplayName() const override { return name_; }
  TFieldType DataType() const { return dataType_; }
  void SetDataType(TFieldType value) { dataType_ = value; }
  TParamType ParamType() const { return paramType_; }
  void SetParamType(TParamType value) { paramType_ = value; }
  // Set once a value was assigned (an Empty value unbinds).
  bool Bound() const { return bound_; }
  void SetBound(bool value) { bound_ = value; }
  bool IsNull() const { return value_.IsNull() || value_.IsEmpty(); }
  void Clear() { value_ = Variant(); }

  // Setting a value of a parameter without a type gives it the value's type.
  const Variant& Value() const { return value_; }
  void SetValue(const Variant& value);

  // The typed setters also set DataType; the getters give 0, False or "" for a null value.
  AnsiString AsString() const;
  void SetAsString(const AnsiString& value);
  std::int32_t AsInteger() const;
  void SetAsInteger(std::int32_t value);
  double AsFloat() const;
  void SetAsFloat(double value);
  Currency AsCurrency() const;
  void SetAsCurrency(Currency value);
  bool AsBoolean() const;
  void SetAsBoolean(bool value);
  TDateTime AsDateTime() const;
  void SetAsDateTime(TDateTime value);
  TDateTime AsDate() const { return AsDateTime(); }
  void SetAsDate(TDateTime value);
  TDateTime AsTime() const { return AsDateTime(); }
  void SetAsTime(TDateTime value);
  // The value's text; setting keeps the type.
  AnsiString Text() const { return AsString(); }
  void SetText(const AnsiString& value) { SetValue(Variant(value)); }

  // Name, type and value of another parameter.
  void Assign(TPersistent* source) override;
  // Type and value of a field (its field name as the name when this one has none).
  void AssignField(TField* field);

private:
  void SetTyped(TFieldType type, Variant value);

  AnsiString name_;
  TFieldType dataType_ = ftUnknown;
  TParamType paramType_ = ptUnknown;
  Variant value_;
  bool bound_ = false;
};

class TParams : public TCollection {
  RP_DECLARE_CLASS(TParams)
public:
  TParams();

  TParam* Items(int index) const { return ItemAs<TParam>(index); }
  TParam* operator[](int index) const { return Items(index); }
  TParam* CreateParam(TFieldType dataType, const AnsiString& name, TParamType paramType);
  // By name, letter case aside; nullptr when absent.
  TParam* FindParam(std::string_view name) const;
  // The same, raising EDatabaseError "Parameter '%s' nicht gefunden".
  TParam* ParamByName(std::string_view name) const;
};
