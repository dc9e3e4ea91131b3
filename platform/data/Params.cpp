/*
 * Holds the parameters of data-set commands and publishes them to scripts. Each TParam carries a
 * name, a field type, a direction, a Variant value and a bound flag. The typed setters all go
 * through SetTyped, which overwrites the type and binds the parameter. SetValue only fills a
 * missing type and lets an Empty value unbind. The typed getters turn a Null or Empty value into
 * 0, False or an empty text. TParams is the owning collection, with creation and case-insensitive
 * lookup by name.
 */
#include "platform/data/Params.h"

#include "platform/data/DBConsts.h"
#include "platform/rtl/Maths.h"

namespace {
// These adapters convert between the typed accessors and Variant for the AddVariantProperty
// registrations below. AsDate and AsTime reuse the DateTime getter, since their getters return the
// same value.
Variant ParamAsCurrency(TParam& param) {
  return Variant(param.AsCurrency());
}
void SetParamAsCurrency(TParam& param, const Variant& value) {
  param.SetAsCurrency(value.AsCurrency());
}
Variant ParamAsDateTime(TParam& param) {
  return Variant::FromDate(param.AsDateTime());
}
void SetParamAsDateTime(TParam& param, const Variant& value) {
  param.SetAsDateTime(VarToDateTime(value));
}
void SetParamAsDate(TParam& param, const Variant& value) {
  param.SetAsDate(VarToDateTime(value));
}
void SetParamAsTime(TParam& param, const Variant& value) {
  param.SetAsTime(VarToDateTime(value));
}

// The field type a value brings to a parameter without one.
TFieldType TypeOfValue(const Variant& value) {
  // Narrow kinds fold into wider field types: shortint and byte become ftSmallint, longword
  // becomes ftInteger, and single becomes ftFloat. Every other kind, Empty and Null among them,
  // gives ftUnknown, so the type stays open for a later value.
  switch (value.Type()) {
  case varSmallint:
  case varShortInt:
  case varByte:
    return ftSmallint;
  case varWord:
    return ftWord;
  case varInteger:
  case varLongWord:
    return ftInteger;
  case varInt64:
    return ftLargeint;
  case varSingle:
  case varDouble:
    return ftFloat;
  case varCurrency:
    return ftCurrency;
  case varDate:
    return ftDateTime;
  case varBoolean:
    return ftBoolean;
  case varString:
    return ftString;
  case varOleStr:
    return ftWideString;
  default:
    return ftUnknown;
  }
}
} // namespace

RP_IMPLEMENT_CLASS(TParam, TCollectionItem) {
  c.Property("DataType", &TParam::DataType, &TParam::SetDataType, kFieldTypeNames);
  c.Property("Name", &TParam::Name, &TParam::SetName);
  c.Property("ParamType", &TParam::ParamType, &TParam::SetParamType, kParamTypeNames);
  c.Property("Value", &TParam::Value, &TParam::SetValue);
  // The run-time members scripts use.
  c.Property("AsBoolean", &TParam::AsBoolean, &TParam::SetAsBoolean);
  data_detail::AddVariantProperty<TParam>(c, "AsCurrency", tkFloat, "Currency", &ParamAsCurrency,
                                          &SetParamAsCurrency);
  data_detail::AddVariantProperty<TParam>(c, "AsDateTime", tkFloat, "TDateTime", &ParamAsDateTime,
                                          &SetParamAsDateTime);
  data_detail::AddVariantProperty<TParam>(c, "AsDate", tkFloat, "TDate", &ParamAsDateTime,
                                          &SetParamAsDate);
  data_detail::AddVariantProperty<TParam>(c, "AsTime", tkFloat, "TTime", &ParamAsDateTime,
                                          &SetParamAsTime);
  c.Property("AsFloat", &TParam::AsFloat, &TParam::SetAsFloat);
  c.Property("AsInteger", &TParam::AsInteger, &TParam::SetAsInteger);
  c.Property("AsString", &TParam::AsString, &TParam::SetAsString);
  c.Property("Bound", &TParam::Bound, &TParam::SetBound);
  c.Property("Text", &TParam::Text, &TParam::SetText);
  c.Property("IsNull", &TParam::IsNull);
}

TParam::TParam(TCollection* collection) : TCollectionItem(collection) {}

void TParam::SetValue(const Variant& value) {
  // Only an untyped parameter takes the value's type. A parameter already typed ftInteger keeps
  // ftInteger even when it is given a string.
  if (dataType_ == ftUnknown) dataType_ = TypeOfValue(value);
  // Only Empty unbinds; a Null value still counts as bound.
  bound_ = !value.IsEmpty();
  value_ = value;
}

// Unlike SetValue, this always overwrites the type, so SetAsString on an ftInteger parameter turns
// it into ftString.
void TParam::SetTyped(TFieldType type, Variant value) {
  dataType_ = type;
  bound_ = true;
  value_ = std::move(value);
}

AnsiString TParam::AsString() const {
  if (IsNull()) return AnsiString();
  // Booleans read as "True" or "False", not through the Variant's own text conversion.
  if (dataType_ == ftBoolean) return value_.AsBoolean() ? "True" : "False";
  return value_.AsString();
}

void TParam::SetAsString(const AnsiString& value) {
  SetTyped(ftString, Variant(value));
}

std::int32_t TParam::AsInteger() const {
  return IsNull() ? 0 : value_.AsInteger();
}

void TParam::SetAsInteger(std::int32_t value) {
  SetTyped(ftInteger, Variant(value));
}

double TParam::AsFloat() const {
  return IsNull() ? 0 : value_.AsDouble();
}

void TParam::SetAsFloat(double value) {
  SetTyped(ftFloat, Variant(value));
}

Currency TParam::AsCurrency() const {
  return IsNull() ? Currency() : value_.AsCurrency();
}

void TParam::SetAsCurrency(Currency value) {
  SetTyped(ftCurrency, Variant(value));
}

bool TParam::AsBoolean() const {
  return IsNull() ? false : value_.AsBoolean();
}

void TParam::SetAsBoolean(bool value) {
  SetTyped(ftBoolean, Variant(value));
}

TDateTime TParam::AsDateTime() const {
  // A null value gives 0, the zero TDateTime, and not an error.
  return IsNull() ? 0 : VarToDateTime(value_);
}

void TParam::SetAsDateTime(TDateTime value) {
  SetTyped(ftDateTime, Variant::FromDate(value));
}

void TParam::SetAsDate(TDateTime value) {
  // Int drops the time of day: 45000.75 is stored as 45000.
  SetTyped(ftDate, Variant::FromDate(Int(value)));
}

void TParam::SetAsTime(TDateTime value) {
  // Frac keeps only the time of day, and Abs makes it non-negative: -3.25 is stored as 0.25.
  SetTyped(ftTime, Variant::FromDate(Abs(Frac(value))));
}

void TParam::Assign(TPersistent* source) {
  // Every member is copied, including the bound flag, so an unbound source leaves this one unbound
  // too.
  if (auto* other = dynamic_cast<TParam*>(source)) {
    name_ = other->name_;
    dataType_ = other->dataType_;
    paramType_ = other->paramType_;
    value_ = other->value_;
    bound_ = other->bound_;
    return;
  }
  // A field as source goes through AssignField; any other kind goes to the base class's Assign.
  if (auto* field = dynamic_cast<TField*>(source)) {
    AssignField(field);
    return;
  }
  TCollectionItem::Assign(source);
}

void TParam::AssignField(TField* field) {
  if (field == nullptr) return;
  // An existing name is kept; only a nameless parameter takes the field's name.
  if (name_.empty()) name_ = field->FieldName();
  dataType_ = field->DataType();
  value_ = field->AsVariant();
  bound_ = true;
}

RP_IMPLEMENT_CLASS(TParams, TCollection) {
  c.Property("Count", &TParams::Count);
}

TParams::TParams() : TCollection(TParam::StaticClass()) {}

TParam* TParams::CreateParam(TFieldType dataType, const AnsiString& name, TParamType paramType) {
  // The item joins the collection first; name, type and direction are set on it afterwards.
  auto* param = AddItem<TParam>();
  param->SetName(name);
  param->SetDataType(dataType);
  param->SetParamType(paramType);
  return param;
}

// This is a linear search in collection order, so when names differ only in letter case the first
// one wins.
TParam* TParams::FindParam(std::string_view name) const {
  for (int i = 0; i < Count(); ++i)
    if (AnsiSameText(Items(i)->Name(), name)) return Items(i);
  return nullptr;
}

TParam* TParams::ParamByName(std::string_view name) const {
  TParam* param = FindParam(name);
  // DatabaseError raises, so the return below is reached only with a parameter found.
  if (param == nullptr) DatabaseError(FormatErrorText(SParameterNotFound(), {name}));
  return param;
}
