/*
 * Implements a data-access layer of fields, field definitions, data sets, data sources and links.
 * A data set runs navigation, editing, search, bookmarks and record filtering on top of storage
 * hooks such as GetFieldData, SetFieldData and SetViewPosition. Opening binds each field to the
 * definition with its name, giving it field number index + 1. Field reads ask the data set for
 * data; writes store it and raise deFieldChange. SendDataEvent hands each event to the attached
 * data sources, which pass it to their links before firing their own handlers. Editing goes from
 * browse to edit or insert and back through Post or Cancel, and CheckBrowseMode settles any
 * pending edit before navigation.
 */
#include "platform/data/DB.h"

#include "platform/data/DBConsts.h"
#include "platform/data/FieldTypes.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Maths.h"
#include "platform/rtl/StringLists.h"

#include <algorithm>
#include <array>

// Both paths throw; the component's name is put in front of the message only when the component
// has one.
void DatabaseError(const AnsiString& message, const TComponent* component) {
  if (component != nullptr && !component->Name().empty())
    throw EDatabaseError(component->Name() + ": " + message);
  throw EDatabaseError(message);
}

// The table follows TFieldType from 0 to ftFMTBcd; any value outside that range is reported as
// "Unknown".
const AnsiString& FieldTypeName(TFieldType type) {
  static const std::array<AnsiString, ftFMTBcd + 1> names = {
      "Unknown",     "String",    "SmallInt",  "Integer",    "Word",     "Boolean",    "Float",
      "Currency",    "BCD",       "Date",      "Time",       "DateTime", "Bytes",      "VarBytes",
      "AutoInc",     "Blob",      "Memo",      "Graphic",    "FmtMemo",  "ParadoxOle", "dBaseOle",
      "TypedBinary", "Cursor",    "FixedChar", "WideString", "Largeint", "ADT",        "Array",
      "Reference",   "DataSet",   "OraBlob",   "OraClob",    "Variant",  "Interface",  "IDispatch",
      "Guid",        "TimeStamp", "FMTBcd"};
  int index = static_cast<int>(type);
  if (index < 0 || index > ftFMTBcd) index = 0;
  return names[static_cast<std::size_t>(index)];
}

namespace data_detail {
// Types that are not listed map to None, which BindFields refuses when a data set opens.
Storage StorageOf(TFieldType type) {
  switch (type) {
  case ftString:
  case ftFixedChar:
  case ftGuid:
    return Storage::Text;
  case ftWideString:
    return Storage::WideText;
  case ftSmallint:
    return Storage::Int16;
  case ftWord:
    return Storage::UInt16;
  case ftInteger:
  case ftAutoInc:
    return Storage::Int32;
  case ftLargeint:
    return Storage::Int64;
  // BCD is kept as Currency, which SavedValue holds in its 64-bit slot.
  case ftBCD:
    return Storage::Currency;
  case ftFloat:
  case ftCurrency:
  case ftDate:
  case ftTime:
  case ftDateTime:
    return Storage::Double;
  case ftBoolean:
    return Storage::Bool;
  case ftBytes:
  case ftVarBytes:
    return Storage::Bytes;
  case ftBlob:
  case ftMemo:
  case ftGraphic:
  case ftFmtMemo:
  case ftParadoxOle:
  case ftDBaseOle:
  case ftTypedBinary:
  case ftOraBlob:
  case ftOraClob:
    return Storage::Blob;
  default:
    return Storage::None;
  }
}

} // namespace data_detail

namespace {
using data_detail::Storage;

// dsSetKey counts as editing here, so UpdateRecord and a link's editing flag accept it, while Post
// and Cancel act only in dsEdit and dsInsert.
bool InEditModes(TDataSetState state) {
  return state == dsEdit || state == dsInsert || state == dsSetKey;
}

// One value of any storage kind, to put a field back when OnValidate refuses a new value.
struct SavedValue {
  bool isNull = true;
  std::int32_t int32 = 0;
  std::int64_t int64 = 0;
  double real = 0;
  bool boolean = false;
  AnsiString text;
  WideString wide;

  // Int16 and UInt16 share the 32-bit slot, and Currency shares the 64-bit slot. Every other kind,
  // text, bytes and blobs included, uses the AnsiString.
  void* BufferFor(Storage storage) {
    switch (storage) {
    case Storage::Int16:
    case Storage::UInt16:
    case Storage::Int32:
      return &int32;
    case Storage::Int64:
    case Storage::Currency:
      return &int64;
    case Storage::Double:
      return &real;
    case Storage::Bool:
      return &boolean;
    case Storage::WideText:
      return &wide;
    default:
      return &text;
    }
  }
};

// Splits "A;B; C" into trimmed names, leaving out empty ones.
std::vector<AnsiString> SplitFieldNames(std::string_view names) {
  std::vector<AnsiString> result;
  std::size_t start = 0;
  // Using <= also handles the text after the last ';'. Example: "A;;B " gives "A", skips the empty
  // middle name, then trims "B " to "B", and stops once start reaches 6.
  while (start <= names.size()) {
    std::size_t end = names.find(';', start);
    if (end == std::string_view::npos) end = names.size();
    AnsiString name = Trim(names.substr(start, end - start));
    if (!name.empty()) result.push_back(std::move(name));
    start = end + 1;
  }
  return result;
}

// One key of a Locate, converted once to the field's kind.
struct LocateKey {
  TField* field = nullptr;
  Storage storage = Storage::None;
  bool isNull = false;
  std::int64_t integer = 0;
  double real = 0;
  Currency money;
  bool boolean = false;
  AnsiString text;
};

// A null or empty value makes a key that only a null field matches.
LocateKey MakeLocateKey(TField* field, const Variant& value) {
  LocateKey key;
  key.field = field;
  key.storage = data_detail::StorageOf(field->DataType());
  if (value.IsNull() || value.IsEmpty()) {
    key.isNull = true;
    return key;
  }
  switch (key.storage) {
  case Storage::Int16:
  case Storage::UInt16:
  case Storage::Int32:
  case Storage::Int64:
    // All integer kinds compare as 64-bit values, so a Smallint field and an Int64 key compare
    // directly.
    key.integer = value.AsInt64();
    break;
  case Storage::Currency:
    key.money = value.AsCurrency();
    break;
  case Storage::Double: {
    // A date or time field holds only its part of a value, so the key is cut the same way.
    double real = field->DataType() == ftDate || field->DataType() == ftTime ||
                          field->DataType() == ftDateTime
                      ? VarToDateTime(value)
                      : value.AsDouble();
    // Cut to match what the field holds: 45000.75 gives 45000 for a date field and 0.75 for a time
    // field.
    if (field->DataType() == ftDate) real = Int(real);
    if (field->DataType() == ftTime) real = Abs(Frac(real));
    key.real = real;
    break;
  }
  case Storage::Bool:
    key.boolean = value.AsBoolean();
    break;
  default:
    key.text = VarToStr(value);
    // Empty texts are stored as null, so an empty key looks for null.
    key.isNull = key.text.empty();
    break;
  }
  return key;
}

bool KeyMatches(const LocateKey& key, TLocateOptions options) {
  TField* field = key.field;
  // A null key matches only a null field, and a non-null key never matches one.
  if (key.isNull) return field->IsNull();
  if (field->IsNull()) return false;
  switch (key.storage) {
  case Storage::Int16:
  case Storage::UInt16:
  case Storage::Int32:
  case Storage::Int64:
    return field->AsLargeInt() == key.integer;
  case Storage::Currency:
    return field->AsCurrency() == key.money;
  case Storage::Double:
    // Doubles are compared for exact equality.
    return field->AsFloat() == key.real;
  case Storage::Bool:
    return field->AsBoolean() == key.boolean;
  default: {
    AnsiString value = field->AsString();
    bool caseInsensitive = options.Contains(loCaseInsensitive);
    // With loPartialKey the key only has to start the value: "Ma" matches "Mayer".
    if (options.Contains(loPartialKey))
      return caseInsensitive ? AnsiStartsText(key.text, value) : AnsiStartsStr(key.text, value);
    return caseInsensitive ? AnsiSameText(value, key.text) : value == key.text;
  }
  }
}

// Adapters that let the Variant-typed script properties AsCurrency and AsDateTime reach the typed
// accessors.
Variant FieldAsCurrency(TField& field) {
  return Variant(field.AsCurrency());
}
void SetFieldAsCurrency(TField& field, const Variant& value) {
  field.SetAsCurrency(value.AsCurrency());
}
Variant FieldAsDateTime(TField& field) {
  return Variant::FromDate(field.AsDateTime());
}
void SetFieldAsDateTime(TField& field, const Variant& value) {
  field.SetAsDateTime(VarToDateTime(value));
}
} // namespace

// =============================================================================================
// TField

RP_IMPLEMENT_CLASS(TField, TComponent) {
  c.Property("Alignment", &TField::Alignment, &TField::SetAlignment, kAlignmentNames);
  c.Property("DisplayLabel", &TField::DisplayLabel, &TField::SetDisplayLabel);
  c.Property("DisplayWidth", &TField::DisplayWidth, &TField::SetDisplayWidth);
  c.Property("FieldName", &TField::FieldName, &TField::SetFieldName);
  c.Property("Index", &TField::Index, &TField::SetIndex);
  c.Property("ReadOnly", &TField::ReadOnly, &TField::SetReadOnly);
  c.Property("Required", &TField::Required, &TField::SetRequired);
  c.Property("Visible", &TField::Visible, &TField::SetVisible);
  c.Event("OnChange", "TFieldNotifyEvent", &TField::OnChange);
  c.Event("OnGetText", "TFieldGetTextEvent", &TField::OnGetText);
  c.Event("OnSetText", "TFieldSetTextEvent", &TField::OnSetText);
  c.Event("OnValidate", "TFieldNotifyEvent", &TField::OnValidate);
  // The run-time members scripts use.
  c.Property("AsBoolean", &TField::AsBoolean, &TField::SetAsBoolean);
  data_detail::AddVariantProperty<TField>(c, "AsCurrency", tkFloat, "Currency", &FieldAsCurrency,
                                          &SetFieldAsCurrency);
  data_detail::AddVariantProperty<TField>(c, "AsDateTime", tkFloat, "TDateTime", &FieldAsDateTime,
                                          &SetFieldAsDateTime);
  c.Property("AsFloat", &TField::AsFloat, &TField::SetAsFloat);
  c.Property("AsInteger", &TField::AsInteger, &TField::SetAsInteger);
  c.Property("AsString", &TField::AsString, &TField::SetAsString);
  c.Property("AsVariant", &TField::AsVariant, &TField::SetAsVariant);
  c.Property("Value", &TField::Value, &TField::SetValue);
  c.Property("Text", &TField::Text, &TField::SetText);
  c.Property("DataType", &TField::DataType, nullptr, kFieldTypeNames);
  c.Property("DisplayName", &TField::DisplayName);
  c.Property("DisplayText", &TField::DisplayText);
  c.Property("IsNull", &TField::IsNull);
  c.Property("Size", &TField::Size);
  c.Property("FieldNo", &TField::FieldNo);
  c.Property("DataSet", &TField::DataSet, &TField::SetDataSet);
}

TField::TField(TComponent* owner) : TComponent(owner) {}

// Removes the field from the list directly, not through SetDataSet, which would refuse an open
// data set. A layout change is sent only when the data set is active and is not itself being
// destroyed.
TField::~TField() {
  if (dataSet_ != nullptr) {
    TDataSet* dataSet = dataSet_;
    dataSet->fields_->Remove(this);
    dataSet_ = nullptr;
    if (dataSet->Active() && !dataSet->ComponentState().Contains(csDestroying))
      dataSet->DataEvent(deLayoutChange);
  }
}

// Both the old and the new data set must be closed before anything changes. fieldNo_ is reset, so
// the field reads as null until the next open binds it again.
void TField::SetDataSet(TDataSet* value) {
  if (value == dataSet_) return;
  if (dataSet_ != nullptr) dataSet_->CheckInactive();
  if (value != nullptr) value->CheckInactive();
  if (dataSet_ != nullptr) dataSet_->fields_->Remove(this);
  dataSet_ = nullptr;
  fieldNo_ = 0;
  if (value != nullptr) {
    value->fields_->Add(this);
    dataSet_ = value;
  }
}

void TField::SetFieldName(const AnsiString& value) {
  if (dataSet_ != nullptr) dataSet_->CheckInactive();
  fieldName_ = value;
}

void TField::SetSize(int value) {
  if (dataSet_ != nullptr) dataSet_->CheckInactive();
  CheckTypeSize(value);
  size_ = value;
}

// Only 0 passes here, so a field type that takes a size has to accept it in its own CheckTypeSize.
void TField::CheckTypeSize(int value) const {
  if (value != 0) DatabaseError(SInvalidFieldSize());
}

int TField::Index() const {
  return dataSet_ == nullptr ? -1 : dataSet_->fields_->IndexOf(this);
}

// A field without a data set ignores the call. The index is clamped, so 10 with three fields moves
// the field to 2.
void TField::SetIndex(int value) {
  if (dataSet_ == nullptr) return;
  TFields* fields = dataSet_->fields_;
  value = std::clamp(value, 0, fields->Count() - 1);
  int current = fields->IndexOf(this);
  if (current == value) return;
  fields->Move(current, value);
  if (dataSet_->Active()) dataSet_->DataEvent(deLayoutChange);
}

bool TField::IsBlob() const {
  return data_detail::StorageOf(dataType_) == Storage::Blob;
}

AnsiString TField::DisplayLabel() const {
  return displayLabel_.empty() ? fieldName_ : displayLabel_;
}

void TField::SetDisplayLabel(const AnsiString& value) {
  // The platform stores no label that equals the field name, so it follows later renames.
  displayLabel_ = value == fieldName_ ? AnsiString() : value;
  if (dataSet_ != nullptr && dataSet_->Active()) dataSet_->DataEvent(deLayoutChange);
}

// A width of 0 or less means the type's default width.
int TField::DisplayWidth() const {
  return displayWidth_ > 0 ? displayWidth_ : DefaultWidth();
}

void TField::SetVisible(bool value) {
  if (visible_ == value) return;
  visible_ = value;
  if (dataSet_ != nullptr && dataSet_->Active()) dataSet_->DataEvent(deLayoutChange);
}

void TField::SetAlignment(TAlignment value) {
  if (alignment_ == value) return;
  alignment_ = value;
  if (dataSet_ != nullptr && dataSet_->Active()) dataSet_->DataEvent(deLayoutChange);
}

// A null buffer only asks whether a value exists.
bool TField::IsNull() const {
  return !GetData(nullptr);
}

void TField::Clear() {
  SetData(nullptr);
}

// Null is answered here, so GetAsVariant overrides only see fields that hold a value.
Variant TField::AsVariant() const {
  if (IsNull()) return Null();
  return GetAsVariant();
}

// false asks for the editing text; DisplayText passes true for the display form.
AnsiString TField::Text() const {
  AnsiString text;
  if (OnGetText.Assigned())
    OnGetText(const_cast<TField*>(this), text, false);
  else
    GetText(text, false);
  return text;
}

// An assigned OnSetText replaces the string assignment entirely.
void TField::SetText(const AnsiString& value) {
  if (OnSetText.Assigned())
    OnSetText(this, value);
  else
    SetAsString(value);
}

AnsiString TField::DisplayText() const {
  AnsiString text;
  if (OnGetText.Assigned())
    OnGetText(const_cast<TField*>(this), text, true);
  else
    GetText(text, true);
  return text;
}

void TField::FocusControl() {
  if (dataSet_ != nullptr && dataSet_->Active()) dataSet_->DataEvent(deFocusControl, this);
}

void TField::GetText(AnsiString& text, bool) const {
  text = GetAsString();
}

// Example: a TMemoField gives "(Memo)" when null and "(MEMO)" otherwise. A leading 'T' is dropped,
// and a trailing "Field" in any case is dropped.
AnsiString TField::GetAsString() const {
  // The platform's class description: "(Memo)" for TMemoField, upper-cased when not null.
  AnsiString name = ClassName();
  std::size_t first = !name.empty() && name[0] == 'T' ? 1 : 0;
  std::size_t length = name.size() - first;
  if (length >= 5 && SameText(std::string_view(name).substr(name.size() - 5), "Field")) length -= 5;
  AnsiString text = "(" + name.substr(first, length) + ")";
  return IsNull() ? text : AnsiUpperCase(text);
}

// Always throws, because DatabaseError throws on every path; the failing accessors below need no
// return after it.
void TField::AccessError(const char* typeName) const {
  DatabaseError(FormatErrorText(SFieldAccessError(), {DisplayName(), typeName}));
}

void TField::SetAsStringValue(const AnsiString&) {
  AccessError("String");
}
WideString TField::GetAsWideString() const {
  return AnsiToWide(GetAsString());
}
void TField::SetAsWideStringValue(const WideString& value) {
  SetAsStringValue(WideToAnsi(value));
}
std::int32_t TField::GetAsInteger() const {
  AccessError("Integer");
}
void TField::SetAsIntegerValue(std::int32_t) {
  AccessError("Integer");
}
std::int64_t TField::GetAsLargeInt() const {
  AccessError("LargeInt");
}
void TField::SetAsLargeIntValue(std::int64_t) {
  AccessError("LargeInt");
}
double TField::GetAsFloat() const {
  AccessError("Float");
}
void TField::SetAsFloatValue(double) {
  AccessError("Float");
}
// Currency goes through Float and WideString through String, so a type that supports Float or
// String also supports these.
Currency TField::GetAsCurrency() const {
  return Currency::FromDouble(GetAsFloat());
}
void TField::SetAsCurrencyValue(Currency value) {
  SetAsFloatValue(value.ToDouble());
}
bool TField::GetAsBoolean() const {
  AccessError("Boolean");
}
void TField::SetAsBooleanValue(bool) {
  AccessError("Boolean");
}
TDateTime TField::GetAsDateTime() const {
  AccessError("DateTime");
}
void TField::SetAsDateTimeValue(TDateTime) {
  AccessError("DateTime");
}
Variant TField::GetAsVariant() const {
  AccessError("Variant");
}
void TField::SetVarValue(const Variant&) {
  AccessError("Variant");
}

// A missing data set is an error. A field that is not bound (fieldNo_ 0) or whose data set is
// closed reads as null.
bool TField::GetData(void* buffer) const {
  if (dataSet_ == nullptr) DatabaseError(FormatErrorText(SDataSetMissing(), {DisplayName()}));
  if (fieldNo_ <= 0 || !dataSet_->Active()) return false;
  return dataSet_->GetFieldData(this, buffer);
}

// With OnValidate, the old value is saved before the new one is written, so the handler sees the
// new value. If it throws, the old value or null is written back and deFieldChange is not sent.
// Without a handler, the value is simply written.
void TField::SetData(const void* buffer) {
  if (dataSet_ == nullptr) DatabaseError(FormatErrorText(SDataSetMissing(), {DisplayName()}));
  dataSet_->CheckCanWrite(this);
  if (OnValidate.Assigned()) {
    // The handler sees the new value; when it refuses it, the old one comes back.
    SavedValue old;
    Storage storage = data_detail::StorageOf(dataType_);
    old.isNull = !dataSet_->GetFieldData(this, old.BufferFor(storage));
    dataSet_->SetFieldData(this, buffer);
    try {
      OnValidate(this);
    } catch (...) {
      dataSet_->SetFieldData(this, old.isNull ? nullptr : old.BufferFor(storage));
      throw;
    }
  } else {
    dataSet_->SetFieldData(this, buffer);
  }
  dataSet_->DataEvent(deFieldChange, this);
}

// =============================================================================================
// TFields

RP_IMPLEMENT_CLASS(TFields, TObject) {
  c.Property("Count", &TFields::Count);
}

// Only clears each field's back pointer, so a field that outlives the list does not touch it; the
// fields are not deleted here.
TFields::~TFields() {
  for (TField* field : list_)
    field->dataSet_ = nullptr;
}

void TFields::IndexError(int index) {
  throw EListError(FormatErrorText(SListIndexError(), {index}));
}

// Names compare case-insensitively, and the first match wins.
TField* TFields::FindField(std::string_view fieldName) const {
  for (TField* field : list_)
    if (AnsiSameText(field->FieldName(), fieldName)) return field;
  return nullptr;
}

TField* TFields::FieldByName(std::string_view fieldName) const {
  TField* field = FindField(fieldName);
  if (field == nullptr) DatabaseError(FormatErrorText(SFieldNotFound(), {fieldName}), dataSet_);
  return field;
}

int TFields::IndexOf(const TField* field) const {
  auto found = std::find(list_.begin(), list_.end(), field);
  return found == list_.end() ? -1 : static_cast<int>(found - list_.begin());
}

// EndUpdate runs on both the normal path and the failing path, so the list is never left in update
// mode.
void TFields::GetFieldNames(TStrings* list) const {
  list->BeginUpdate();
  try {
    list->Clear();
    for (TField* field : list_)
      list->Add(field->FieldName());
  } catch (...) {
    list->EndUpdate();
    throw;
  }
  list->EndUpdate();
}

// Duplicate names are refused case-insensitively; empty names may repeat.
void TFields::Add(TField* field) {
  if (FindField(field->FieldName()) != nullptr && !field->FieldName().empty())
    DatabaseError(FormatErrorText(SDuplicateFieldName(), {field->FieldName()}), dataSet_);
  list_.push_back(field);
  ++changes_;
}

// changes_ goes up even when the field was not in the list.
void TFields::Remove(TField* field) {
  auto found = std::find(list_.begin(), list_.end(), field);
  if (found != list_.end()) list_.erase(found);
  ++changes_;
}

// newIndex counts positions after the removal: [A, B, C] with Move(0, 2) gives [B, C, A]. Both
// indexes must be valid.
void TFields::Move(int curIndex, int newIndex) {
  TField* field = list_[static_cast<std::size_t>(curIndex)];
  list_.erase(list_.begin() + curIndex);
  list_.insert(list_.begin() + newIndex, field);
  ++changes_;
}

// =============================================================================================
// TFieldDef, TFieldDefs

RP_IMPLEMENT_CLASS(TFieldDef, TCollectionItem) {
  c.Property("Name", &TFieldDef::Name, &TFieldDef::SetName);
  c.Property("DataType", &TFieldDef::DataType, &TFieldDef::SetDataType, kFieldTypeNames);
  c.Property("Precision", &TFieldDef::Precision, &TFieldDef::SetPrecision);
  c.Property("Required", &TFieldDef::Required, &TFieldDef::SetRequired);
  c.Property("Size", &TFieldDef::Size, &TFieldDef::SetSize);
  c.Property("FieldNo", &TFieldDef::FieldNo);
}

TFieldDef::TFieldDef(TCollection* collection) : TCollectionItem(collection) {}

void TFieldDef::SetName(const AnsiString& value) {
  if (value == name_) return;
  if (auto* defs = dynamic_cast<TFieldDefs*>(Collection())) {
    int other = defs->IndexOf(value);
    // Renaming to a case variant of the definition's own name passes, because the match found is
    // its own index.
    if (!value.empty() && other >= 0 && other != Index())
      DatabaseError(FormatErrorText(SDuplicateFieldName(), {value}), defs->DataSet());
  }
  name_ = value;
  Changed(false);
}

void TFieldDef::SetDataType(TFieldType value) {
  dataType_ = value;
  Changed(false);
}

void TFieldDef::SetSize(int value) {
  // Negative sizes are refused; 0 is accepted.
  if (value < 0) DatabaseError(SInvalidFieldSize());
  size_ = value;
  Changed(false);
}

// A source that is not a field definition goes to the base class.
void TFieldDef::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TFieldDef*>(source)) {
    name_ = other->name_;
    dataType_ = other->dataType_;
    size_ = other->size_;
    precision_ = other->precision_;
    required_ = other->required_;
    Changed(false);
    return;
  }
  TCollectionItem::Assign(source);
}

// Builds the type's default field class. Size is set only for string, binary and BCD fields, and
// for blob fields when it is not 0. Float precision is set only when positive; BCD precision is
// always set. Any failure deletes the new field and rethrows.
TField* TFieldDef::CreateField(TComponent* owner) {
  auto* defs = dynamic_cast<TFieldDefs*>(Collection());
  TDataSet* dataSet = defs != nullptr ? defs->DataSet() : nullptr;
  TClass fieldClass = DefaultFieldClass(dataType_);
  if (fieldClass == nullptr)
    DatabaseError(FormatErrorText(SUnsupportedFieldType(), {name_, FieldTypeName(dataType_)}),
                  dataSet);
  auto* field = static_cast<TField*>(fieldClass->Create(owner));
  try {
    // The default class of a type may serve several types (TStringField: ftFixedChar too).
    field->SetDataType(dataType_);
    if (field->InheritsFrom(TStringField::StaticClass()) ||
        field->InheritsFrom(TBinaryField::StaticClass()) ||
        field->InheritsFrom(TBCDField::StaticClass()) ||
        (field->InheritsFrom(TBlobField::StaticClass()) && size_ != 0))
      field->SetSize(size_);
    field->SetFieldName(name_);
    field->SetRequired(required_);
    if (auto* floatField = dynamic_cast<TFloatField*>(field); floatField && precision_ > 0)
      floatField->SetPrecision(precision_);
    if (auto* bcd = dynamic_cast<TBCDField*>(field)) bcd->SetPrecision(precision_);
    // Joining the data set comes last, so a field that fails setup never enters the list; a
    // duplicate name refused there also deletes it.
    field->SetDataSet(dataSet);
  } catch (...) {
    delete field;
    throw;
  }
  return field;
}

RP_IMPLEMENT_CLASS(TFieldDefs, TOwnedCollection) {
  c.Property("Count", &TFieldDefs::Count);
}

TFieldDefs::TFieldDefs(TDataSet* dataSet)
    : TOwnedCollection(dataSet, TFieldDef::StaticClass()), dataSet_(dataSet) {}

TFieldDef* TFieldDefs::Add(const AnsiString& name, TFieldType dataType, int size, bool required) {
  // Every check runs before BeginUpdate, so a refused add leaves the collection unchanged.
  if (name.empty()) DatabaseError(SFieldNameMissing(), dataSet_);
  if (IndexOf(name) >= 0) DatabaseError(FormatErrorText(SDuplicateFieldName(), {name}), dataSet_);
  if (size < 0) DatabaseError(SInvalidFieldSize(), dataSet_);
  BeginUpdate();
  TFieldDef* def = nullptr;
  try {
    def = AddFieldDef();
    def->SetName(name);
    def->SetDataType(dataType);
    def->SetSize(size);
    def->SetRequired(required);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  return def;
}

// Searches case-insensitively in order and returns -1 when nothing matches.
int TFieldDefs::IndexOf(std::string_view name) const {
  for (int i = 0; i < Count(); ++i)
    if (AnsiSameText(Items(i)->Name(), name)) return i;
  return -1;
}

TFieldDef* TFieldDefs::Find(std::string_view name) const {
  int index = IndexOf(name);
  if (index < 0) DatabaseError(FormatErrorText(SFieldNotFound(), {name}), dataSet_);
  return Items(index);
}

// Only a closed data set reloads its definitions.
void TFieldDefs::Update() {
  if (dataSet_ != nullptr && !dataSet_->Active()) dataSet_->InternalInitFieldDefs();
}

// =============================================================================================
// TDataSet

RP_IMPLEMENT_CLASS(TDataSet, TComponent) {
  c.Property("Active", &TDataSet::Active, &TDataSet::SetActive);
  c.Property("Filter", &TDataSet::Filter, &TDataSet::SetFilter);
  c.Property("Filtered", &TDataSet::Filtered, &TDataSet::SetFiltered);
  c.Property("FilterOptions", &TDataSet::FilterOptions, &TDataSet::SetFilterOptions,
             kFilterOptionsNames);
  c.Event("BeforeOpen", "TDataSetNotifyEvent", &TDataSet::BeforeOpen);
  c.Event("AfterOpen", "TDataSetNotifyEvent", &TDataSet::AfterOpen);
  c.Event("BeforeClose", "TDataSetNotifyEvent", &TDataSet::BeforeClose);
  c.Event("AfterClose", "TDataSetNotifyEvent", &TDataSet::AfterClose);
  c.Event("BeforeInsert", "TDataSetNotifyEvent", &TDataSet::BeforeInsert);
  c.Event("AfterInsert", "TDataSetNotifyEvent", &TDataSet::AfterInsert);
  c.Event("BeforeEdit", "TDataSetNotifyEvent", &TDataSet::BeforeEdit);
  c.Event("AfterEdit", "TDataSetNotifyEvent", &TDataSet::AfterEdit);
  c.Event("BeforePost", "TDataSetNotifyEvent", &TDataSet::BeforePost);
  c.Event("AfterPost", "TDataSetNotifyEvent", &TDataSet::AfterPost);
  c.Event("BeforeCancel", "TDataSetNotifyEvent", &TDataSet::BeforeCancel);
  c.Event("AfterCancel", "TDataSetNotifyEvent", &TDataSet::AfterCancel);
  c.Event("BeforeDelete", "TDataSetNotifyEvent", &TDataSet::BeforeDelete);
  c.Event("AfterDelete", "TDataSetNotifyEvent", &TDataSet::AfterDelete);
  c.Event("BeforeScroll", "TDataSetNotifyEvent", &TDataSet::BeforeScroll);
  c.Event("AfterScroll", "TDataSetNotifyEvent", &TDataSet::AfterScroll);
  c.Event("OnCalcFields", "TDataSetNotifyEvent", &TDataSet::OnCalcFields);
  c.Event("OnNewRecord", "TDataSetNotifyEvent", &TDataSet::OnNewRecord);
  c.Event("OnFilterRecord", "TFilterRecordEvent", &TDataSet::OnFilterRecord);
  // The run-time members scripts use.
  c.Property("Bof", &TDataSet::Bof);
  c.Property("Eof", &TDataSet::Eof);
  c.Property("FieldCount", &TDataSet::FieldCount);
  c.Property("FieldDefs", &TDataSet::FieldDefs);
  c.Property("Fields", &TDataSet::Fields);
  c.Property("Modified", &TDataSet::Modified);
  c.Property("RecNo", &TDataSet::RecNo, &TDataSet::SetRecNo);
  c.Property("RecordCount", &TDataSet::RecordCount);
  c.Property("State", &TDataSet::State, nullptr, kDataSetStateNames);
}

TDataSet::TDataSet(TComponent* owner)
    : TComponent(owner), fields_(new TFields(this)), fieldDefs_(new TFieldDefs(this)) {}

TDataSet::~TDataSet() {
  // Descendants close in their own destructor (closing needs their storage); what is left here
  // is unhooking the consumers and the fields.
  state_ = dsInactive;
  while (!dataSources_.empty())
    dataSources_.back()->SetDataSet(nullptr);
  if (defaultFields_) DestroyFields();
  delete fields_;
  delete fieldDefs_;
}

// Opening runs BeforeOpen, the filter-text check, field setup, binding and InternalOpen. Any
// failure destroys fields made here, unbinds all fields and rethrows, with the state still
// inactive. Closing sets the state to inactive before InternalClose, and skips BeforeClose and
// AfterClose while the component is being destroyed.
void TDataSet::SetActive(bool value) {
  if (value == Active()) return;
  if (value) {
    BeforeOpen(this);
    CheckFilterText();
    bool madeFields = false;
    try {
      InternalInitFieldDefs();
      if (fields_->Count() == 0) {
        // Set before CreateFields, so fields made before a failing definition are destroyed as
        // well.
        madeFields = true; // also when a later definition fails halfway
        CreateFields();
      } else {
        // With persistent fields, definitions are built from them, but only when none exist yet.
        InitFieldDefsFromFields();
      }
      defaultFields_ = madeFields;
      BindFields();
      InternalOpen();
    } catch (...) {
      if (madeFields) DestroyFields();
      defaultFields_ = false;
      for (TField* field : fields_->list_)
        field->Bind(0);
      throw;
    }
    found_ = false;
    modified_ = false;
    appending_ = false;
    bof_ = true;
    // An open data set starts at bof; it starts at eof only when no record is visible.
    eof_ = ViewCount() == 0;
    SetState(dsBrowse);
    AfterOpen(this);
    // AfterScroll fires only when there is a current record.
    if (!IsEmpty()) DoAfterScroll();
  } else {
    bool destroying = ComponentState().Contains(csDestroying);
    if (!destroying) BeforeClose(this);
    SetState(dsInactive);
    appending_ = false;
    InternalClose();
    if (defaultFields_) DestroyFields();
    defaultFields_ = false;
    for (TField* field : fields_->list_)
      field->Bind(0);
    bof_ = eof_ = true;
    if (!destroying) AfterClose(this);
  }
}

void TDataSet::CreateFields() {
  for (int i = 0; i < fieldDefs_->Count(); ++i)
    fieldDefs_->Items(i)->CreateField(this);
}

// Clears each field's back pointer before deleting it, so the field's destructor skips its own
// removal and its layout event.
void TDataSet::DestroyFields() {
  while (!fields_->list_.empty()) {
    TField* field = fields_->list_.back();
    fields_->list_.pop_back();
    ++fields_->changes_;
    field->dataSet_ = nullptr;
    delete field;
  }
}

void TDataSet::InitFieldDefsFromFields() {
  if (fieldDefs_->Count() != 0) return;
  for (TField* field : fields_->list_) {
    TFieldDef* def =
        fieldDefs_->Add(field->FieldName(), field->DataType(), field->Size(), field->Required());
    if (auto* floatField = dynamic_cast<TFloatField*>(field))
      def->SetPrecision(floatField->Precision());
  }
}

// Each field needs a definition with its name, a supported storage, the same type, and for text
// and byte kinds the same size. Bind(index + 1) gives 1-based field numbers, so 0 stays free for
// unbound: the third definition binds as FieldNo 3.
void TDataSet::BindFields() {
  for (TField* field : fields_->list_) {
    int index = fieldDefs_->IndexOf(field->FieldName());
    if (index < 0) DatabaseError(FormatErrorText(SFieldNotFound(), {field->FieldName()}), this);
    TFieldDef* def = fieldDefs_->Items(index);
    if (data_detail::StorageOf(def->DataType()) == Storage::None)
      DatabaseError(
          FormatErrorText(SUnsupportedFieldType(), {def->Name(), FieldTypeName(def->DataType())}),
          this);
    if (def->DataType() != field->DataType())
      DatabaseError(FormatErrorText(SFieldTypeMismatch(),
                                    {field->FieldName(), FieldTypeName(field->DataType()),
                                     FieldTypeName(def->DataType())}),
                    this);
    Storage storage = data_detail::StorageOf(def->DataType());
    if ((storage == Storage::Text || storage == Storage::WideText || storage == Storage::Bytes) &&
        def->Size() != field->Size())
      DatabaseError(
          FormatErrorText(SFieldSizeMismatch(), {field->FieldName(), field->Size(), def->Size()}),
          this);
    field->Bind(index + 1);
  }
}

TField* TDataSet::FieldByName(std::string_view fieldName) const {
  return fields_->FieldByName(fieldName);
}

// Falls back to the definitions' names when the data set has no fields.
void TDataSet::GetFieldNames(TStrings* list) const {
  if (fields_->Count() > 0) {
    fields_->GetFieldNames(list);
    return;
  }
  list->BeginUpdate();
  list->Clear();
  for (int i = 0; i < fieldDefs_->Count(); ++i)
    list->Add(fieldDefs_->Items(i)->Name());
  list->EndUpdate();
}

void TDataSet::SetState(TDataSetState value) {
  if (state_ == value) return;
  state_ = value;
  // Entering any new state clears modified_.
  modified_ = false;
  DataEvent(deUpdateState);
}

void TDataSet::CheckActive() const {
  if (!Active()) DatabaseError(SDataSetClosed(), this);
}

void TDataSet::CheckCanModify() const {
  if (!CanModify()) DatabaseError(SDataSetReadOnly(), this);
}

void TDataSet::CheckInactive() const {
  if (Active()) DatabaseError(SDataSetOpen(), this);
}

// Gives "not editing" outside the edit modes, and "read-only field" otherwise.
void TDataSet::CannotWrite(const TField* field) const {
  if (!InEditModes(state_)) DatabaseError(SNotEditing(), this);
  DatabaseError(FormatErrorText(SFieldReadOnly(), {field->DisplayName()}), this);
}

void TDataSet::CheckFilterText() const {
  // Only OnFilterRecord filters, so any non-blank filter text is refused while Filtered is on.
  if (filtered_ && !Trim(filter_).empty())
    DatabaseError(FormatErrorText(SFilterExpressionUnsupported(), {filter_}), this);
}

// ---- navigation -----------------------------------------------------------------------------

void TDataSet::First() {
  // Settles any pending edit before the move.
  CheckBrowseMode();
  DoBeforeScroll();
  int count = ViewCount();
  // An empty view has no current record, which is position -1.
  SetViewPosition(count > 0 ? 0 : -1);
  bof_ = true;
  eof_ = count == 0;
  DataEvent(deDataSetChange);
  DoAfterScroll();
}

void TDataSet::Last() {
  CheckBrowseMode();
  DoBeforeScroll();
  int count = ViewCount();
  SetViewPosition(count - 1);
  bof_ = count == 0;
  eof_ = true;
  DataEvent(deDataSetChange);
  DoAfterScroll();
}

int TDataSet::MoveBy(int distance) {
  CheckBrowseMode();
  DoBeforeScroll();
  // A distance of 0, or a move past an end already reached, returns 0 without moving;
  // DoBeforeScroll has fired by then.
  if (!((distance > 0 && !eof_) || (distance < 0 && !bof_))) return 0;
  int count = ViewCount();
  if (count == 0) {
    bof_ = eof_ = true;
    return 0;
  }
  bof_ = eof_ = false;
  int position = std::max(ViewPosition(), 0);
  // Computed in 64 bits, so a distance near INT_MAX cannot overflow. Example: count 5, position 3
  // and distance 4 give target 7, clamped to 4 with eof set, so 1 is returned.
  std::int64_t target = static_cast<std::int64_t>(position) + distance;
  if (target >= count) {
    target = count - 1;
    eof_ = true;
  } else if (target < 0) {
    target = 0;
    bof_ = true;
  }
  int moved = static_cast<int>(target) - position;
  SetViewPosition(static_cast<int>(target));
  DataEvent(deDataSetScroll, nullptr, moved);
  DoAfterScroll();
  return moved;
}

// Returns -1 when closed or inserting, 0 when there is no current record, and otherwise the
// 1-based position.
int TDataSet::RecNo() const {
  if (!Active() || state_ == dsInsert) return -1;
  int position = ViewPosition();
  return position < 0 ? 0 : position + 1;
}

void TDataSet::SetRecNo(int value) {
  CheckBrowseMode();
  int count = ViewCount();
  if (count == 0) return;
  // Clamped: 0 becomes 1, and 99 with 5 records becomes 5. Moving to the current record fires no
  // scroll events.
  value = std::clamp(value, 1, count);
  if (value - 1 == ViewPosition()) return;
  DoBeforeScroll();
  SetViewPosition(value - 1);
  bof_ = eof_ = false;
  DataEvent(deDataSetChange);
  DoAfterScroll();
}

int TDataSet::RecordCount() const {
  return Active() ? ViewCount() : 0;
}

bool TDataSet::IsEmpty() const {
  // An insert counts as not empty even when the view has no records.
  return !Active() || (state_ != dsInsert && ViewCount() == 0);
}

// Walks the stored records in order and skips those the view does not show or the filter rejects.
// DoBeforeScroll fires even when nothing is found; in that case no change or AfterScroll follows
// and the position stays.
bool TDataSet::FindRecord(bool restart, bool goForward) {
  CheckBrowseMode();
  DoBeforeScroll();
  found_ = false;
  int stored = StoredCount();
  int step = goForward ? 1 : -1;
  int start;
  int current = ViewPosition();
  // A restart or a missing current record starts at the first or last stored record; otherwise the
  // search starts one past the current record.
  if (restart || current < 0)
    start = goForward ? 0 : stored - 1;
  else
    start = ViewToStored(current) + step;
  for (int index = start; index >= 0 && index < stored; index += step) {
    int position = StoredToView(index);
    if (position < 0 || !FilterAccepts(index)) continue;
    SetViewPosition(position);
    bof_ = eof_ = false;
    found_ = true;
    break;
  }
  if (found_) {
    DataEvent(deDataSetChange);
    DoAfterScroll();
  }
  return found_;
}

// ---- editing --------------------------------------------------------------------------------

void TDataSet::BeginInsertAppend() {
  CheckBrowseMode();
  CheckCanModify();
  BeforeInsert(this);
  DoBeforeScroll();
}

// If OnNewRecord throws, the new record is dropped and the data set returns to browse before
// rethrowing; AfterInsert does not fire.
void TDataSet::EndInsertAppend() {
  SetState(dsInsert);
  try {
    OnNewRecord(this);
  } catch (...) {
    InternalCancel();
    appending_ = false;
    SetState(dsBrowse);
    SettleAfterChange();
    DataEvent(deDataSetChange);
    throw;
  }
  // Values set by OnNewRecord do not count as changes, so CheckBrowseMode cancels an untouched new
  // record instead of posting it.
  modified_ = false;
  DataEvent(deDataSetChange);
  AfterInsert(this);
  DoAfterScroll();
}

void TDataSet::Append() {
  BeginInsertAppend();
  appending_ = true;
  // Moves to the last record, or -1 when empty, and marks eof for the record appended after it.
  SetViewPosition(ViewCount() - 1);
  InternalInitRecord();
  bof_ = false;
  eof_ = true;
  EndInsertAppend();
}

void TDataSet::Insert() {
  BeginInsertAppend();
  appending_ = false;
  InternalInitRecord();
  EndInsertAppend();
}

void TDataSet::Edit() {
  // Does nothing while already editing or inserting; an empty data set inserts instead.
  if (state_ == dsEdit || state_ == dsInsert) return;
  CheckActive();
  if (ViewCount() == 0) {
    Insert();
    return;
  }
  CheckBrowseMode();
  CheckCanModify();
  BeforeEdit(this);
  InternalEdit();
  SetState(dsEdit);
  DataEvent(deRecordChange);
  AfterEdit(this);
}

void TDataSet::Post() {
  // UpdateRecord throws outside the edit modes, so the return below only triggers in dsSetKey.
  UpdateRecord();
  if (state_ != dsEdit && state_ != dsInsert) return;
  DataEvent(deCheckBrowseMode);
  BeforePost(this);
  // Checked before InternalPost, so a missing required value leaves the record still being edited.
  CheckRequiredFields();
  InternalPost();
  appending_ = false;
  SetState(dsBrowse);
  SettleAfterChange();
  DataEvent(deDataSetChange);
  AfterPost(this);
}

void TDataSet::Cancel() {
  // Does nothing outside dsEdit and dsInsert.
  if (state_ != dsEdit && state_ != dsInsert) return;
  DataEvent(deCheckBrowseMode);
  BeforeCancel(this);
  InternalCancel();
  appending_ = false;
  SetState(dsBrowse);
  SettleAfterChange();
  DataEvent(deDataSetChange);
  AfterCancel(this);
}

void TDataSet::Delete() {
  CheckActive();
  // Deleting a new record cancels it. In dsSetKey, Cancel does nothing, so nothing is deleted.
  if (state_ == dsInsert || state_ == dsSetKey) {
    Cancel();
    return;
  }
  if (ViewCount() == 0) DatabaseError(SDataSetEmpty(), this);
  CheckCanModify();
  DataEvent(deCheckBrowseMode);
  BeforeDelete(this);
  DoBeforeScroll();
  InternalDelete();
  SetState(dsBrowse);
  SettleAfterChange();
  DataEvent(deDataSetChange);
  AfterDelete(this);
  DoAfterScroll();
}

// After a post, cancel, delete or refresh, a view without a current record moves to its first
// record. bof and eof are both set only when the view is empty.
void TDataSet::SettleAfterChange() {
  int count = ViewCount();
  if (count > 0 && ViewPosition() < 0) SetViewPosition(0);
  bof_ = eof_ = count == 0;
}

void TDataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(deCheckBrowseMode);
  if (state_ == dsEdit || state_ == dsInsert) {
    // Values from controls are pulled in first; a modified record is posted, an untouched one
    // cancelled.
    UpdateRecord();
    if (modified_)
      Post();
    else
      Cancel();
  }
}

void TDataSet::UpdateRecord() {
  if (!InEditModes(state_)) DatabaseError(SNotEditing(), this);
  DataEvent(deUpdateRecord);
}

void TDataSet::CheckRequiredFields() {
  for (TField* field : fields_->list_) {
    // Read-only and AutoInc fields are exempt. The first null required field gets the focus, and
    // then the error is raised.
    if (field->Required() && !field->ReadOnly() && field->DataType() != ftAutoInc &&
        field->IsNull()) {
      field->FocusControl();
      DatabaseError(FormatErrorText(SFieldRequired(), {field->DisplayName()}), this);
    }
  }
}

void TDataSet::Refresh() {
  CheckBrowseMode();
  InternalRefresh();
  SettleAfterChange();
  DataEvent(deDataSetChange);
}

// ---- search ---------------------------------------------------------------------------------

bool TDataSet::Locate(std::string_view keyFields, const Variant& keyValues,
                      TLocateOptions options) {
  // Builds one key per field name, then scans the view from its first record until every key
  // matches. The position moves during the scan and goes back to where it was if nothing matches
  // or a key comparison throws. DoBeforeScroll fires either way, but AfterScroll fires only on a
  // match.
  CheckBrowseMode();
  std::vector<AnsiString> names = SplitFieldNames(keyFields);
  // Text such as " ; " leaves no names and is reported as a missing field.
  if (names.empty()) DatabaseError(FormatErrorText(SFieldNotFound(), {keyFields}), this);
  std::vector<LocateKey> keys;
  keys.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    TField* field = FieldByName(names[i]);
    Variant value;
    if (keyValues.IsArray()) {
      // One field may take its value from a one-element array as well.
      std::int32_t low = VarArrayLowBound(keyValues, 1);
      // Element low + i belongs to the i-th name: "A;B" with an array bounded 1..2 gives A element
      // 1 and B element 2.
      value = keyValues.GetElement({low + static_cast<std::int32_t>(i)});
    } else if (names.size() == 1) {
      value = keyValues;
    } else {
      VarArrayLowBound(keyValues, 1); // raises the platform's "not an array" error
    }
    keys.push_back(MakeLocateKey(field, value));
  }
  DoBeforeScroll();
  int count = ViewCount();
  int original = ViewPosition();
  int found = -1;
  try {
    for (int position = 0; position < count && found < 0; ++position) {
      SetViewPosition(position);
      bool all = true;
      for (const LocateKey& key : keys)
        if (!KeyMatches(key, options)) {
          all = false;
          break;
        }
      if (all) found = position;
    }
  } catch (...) {
    SetViewPosition(original);
    throw;
  }
  if (found < 0) {
    SetViewPosition(original);
    return false;
  }
  bof_ = eof_ = false;
  DataEvent(deDataSetChange);
  DoAfterScroll();
  return true;
}

// ---- bookmarks ------------------------------------------------------------------------------

TBookmark TDataSet::GetBookmark() const {
  // 0 means no bookmark: returned when closed, inserting, or without a current record.
  if (!Active() || state_ == dsInsert || ViewPosition() < 0) return 0;
  return InternalGetBookmark();
}

void TDataSet::GotoBookmark(TBookmark bookmark) {
  if (bookmark == 0) return;
  CheckBrowseMode();
  // An unknown bookmark raises an error before any scroll event.
  int position = BookmarkPosition(bookmark);
  if (position < 0) DatabaseError(SRecordNotFound(), this);
  DoBeforeScroll();
  SetViewPosition(position);
  bof_ = eof_ = false;
  DataEvent(deDataSetChange);
  DoAfterScroll();
}

bool TDataSet::BookmarkValid(TBookmark bookmark) const {
  return Active() && bookmark != 0 && BookmarkPosition(bookmark) >= 0;
}

int TDataSet::CompareBookmarks(TBookmark a, TBookmark b) const {
  // A null bookmark sorts before any other one, and two nulls are equal: (0, 5) gives -1.
  if (a == 0 || b == 0) return a == b ? 0 : (a == 0 ? -1 : 1);
  if (a == b) return 0;
  return InternalCompareBookmarks(a, b);
}

// ---- filtering ------------------------------------------------------------------------------

void TDataSet::SetFilter(const AnsiString& value) {
  if (value == filter_) return;
  // A closed data set takes any text; SetActive checks it when the data set opens.
  if (Active() && filtered_ && !Trim(value).empty())
    DatabaseError(FormatErrorText(SFilterExpressionUnsupported(), {value}), this);
  filter_ = value;
}

// When open, any pending edit is settled and non-blank filter text is refused. filtered_ changes
// before InternalRefresh, so the storage sees the new setting, and the position returns to the
// first record.
void TDataSet::SetFiltered(bool value) {
  if (value == filtered_) return;
  if (Active()) {
    CheckBrowseMode();
    if (value && !Trim(filter_).empty())
      DatabaseError(FormatErrorText(SFilterExpressionUnsupported(), {filter_}), this);
    filtered_ = value;
    InternalRefresh();
    First();
  } else {
    filtered_ = value;
  }
}

bool TDataSet::FilterAccepts(int storedIndex) {
  // Without a handler every record passes.
  if (!OnFilterRecord.Assigned()) return true;
  SetFilterCandidate(storedIndex);
  // A temporary state without notifications, as the platform switches to dsFilter.
  TDataSetState saved = state_;
  // The saved state comes back on both the normal and the throwing path.
  state_ = dsFilter;
  bool accept = true;
  try {
    OnFilterRecord(this, accept);
  } catch (...) {
    state_ = saved;
    throw;
  }
  state_ = saved;
  return accept;
}

// ---- notifications --------------------------------------------------------------------------

void TDataSet::DisableControls() {
  // Calls nest; only the first saves the state and resets the catch-up event to deDataSetChange.
  if (disableCount_ == 0) {
    disableState_ = state_;
    enableEvent_ = deDataSetChange;
  }
  ++disableCount_;
}

void TDataSet::EnableControls() {
  // An extra Enable is ignored. The last one announces a state change, then replays one catch-up
  // event, but only if the data set was active before and after.
  if (disableCount_ == 0) return;
  if (--disableCount_ != 0) return;
  if (disableState_ != state_) DataEvent(deUpdateState);
  if (disableState_ != dsInactive && state_ != dsInactive) DataEvent(enableEvent_);
}

void TDataSet::SetFieldText(TField* field, std::string_view text) {
  // Text storage takes an AnsiString through the buffer pointer, the same form as SavedValue's
  // text slot.
  const AnsiString copy(text);
  SetFieldData(field, &copy);
}

bool TDataSet::SetFieldLatinText(TField* field, std::u16string_view text) {
  AnsiString narrow(text.size(), '\0');
  // When NarrowLatinText refuses the text, the field is left unchanged and false is returned.
  if (!NarrowLatinText(text, narrow.data())) return false;
  SetFieldText(field, narrow);
  return true;
}

void TDataSet::SendDataEvent(TDataEvent event, TField* field, int info) {
  // Marks the record modified and calls the field's Change even while controls are disabled.
  if (event == deFieldChange && field != nullptr) {
    modified_ = true;
    field->Change();
  }
  if (disableCount_ == 0) {
    // Indexes, not iterators: a handler may detach a data source.
    for (std::size_t i = 0; i < dataSources_.size(); ++i)
      dataSources_[i]->DataEvent(event, field, info);
  } else if ((event == deUpdateState && state_ == dsInactive) || event == deLayoutChange) {
    enableEvent_ = deLayoutChange;
  }
}

void TDataSet::AddDataSource(TDataSource* source) {
  // Adds the source without checking whether it is already in the list.
  dataSources_.push_back(source);
}

void TDataSet::RemoveDataSource(TDataSource* source) {
  auto found = std::find(dataSources_.begin(), dataSources_.end(), source);
  if (found != dataSources_.end()) dataSources_.erase(found);
}

// =============================================================================================
// TDataSource

RP_IMPLEMENT_CLASS(TDataSource, TComponent) {
  c.Property("AutoEdit", &TDataSource::AutoEdit, &TDataSource::SetAutoEdit);
  c.Property("DataSet", &TDataSource::DataSet, &TDataSource::SetDataSet);
  c.Property("Enabled", &TDataSource::Enabled, &TDataSource::SetEnabled);
  c.Event("OnStateChange", "TNotifyEvent", &TDataSource::OnStateChange);
  c.Event("OnDataChange", "TDataChangeEvent", &TDataSource::OnDataChange);
  c.Event("OnUpdateData", "TNotifyEvent", &TDataSource::OnUpdateData);
  c.Property("State", &TDataSource::State, nullptr, kDataSetStateNames);
}

TDataSource::TDataSource(TComponent* owner) : TComponent(owner) {}

TDataSource::~TDataSource() {
  // Destroying comes first, so SetState below skips the handlers. Each link's
  // SetDataSource(nullptr) removes it from the list, which ends the loop.
  Destroying();
  OnStateChange = nullptr;
  SetDataSet(nullptr);
  while (!dataLinks_.empty())
    dataLinks_.back()->SetDataSource(nullptr);
}

void TDataSource::SetDataSet(TDataSet* value) {
  if (value == dataSet_) return;
  if (dataSet_ != nullptr) dataSet_->RemoveDataSource(this);
  dataSet_ = value;
  if (value != nullptr) value->AddDataSource(this);
  UpdateState();
}

void TDataSource::SetEnabled(bool value) {
  enabled_ = value;
  UpdateState();
}

void TDataSource::Edit() {
  // Only a browsing source with AutoEdit starts editing.
  if (autoEdit_ && state_ == dsBrowse && dataSet_ != nullptr) dataSet_->Edit();
}

void TDataSource::UpdateState() {
  // A disabled source, or one without a data set, counts as inactive.
  SetState(enabled_ && dataSet_ != nullptr ? dataSet_->State() : dsInactive);
}

void TDataSource::SetState(TDataSetState value) {
  if (state_ == value) return;
  TDataSetState prior = state_;
  state_ = value;
  // Links hear of the change first. Handlers then run only outside destruction, and leaving
  // dsInactive also fires OnDataChange with no field.
  for (std::size_t i = 0; i < dataLinks_.size(); ++i)
    dataLinks_[i]->DataEvent(deUpdateState, nullptr, 0);
  if (!ComponentState().Contains(csDestroying)) {
    OnStateChange(this);
    if (prior == dsInactive) OnDataChange(this, nullptr);
  }
}

void TDataSource::DataEvent(TDataEvent event, TField* field, int info) {
  // State events refresh the source's state even while it is inactive. Other events are dropped
  // while inactive and otherwise reach the links before the source's own handlers.
  if (event == deUpdateState) {
    UpdateState();
    return;
  }
  if (state_ == dsInactive) return;
  for (std::size_t i = 0; i < dataLinks_.size(); ++i)
    dataLinks_[i]->DataEvent(event, field, info);
  switch (event) {
  case deFieldChange:
  case deRecordChange:
  case deDataSetChange:
  case deDataSetScroll:
  case deLayoutChange:
    // Only a field change names its field; every other event passes null, meaning the whole
    // record.
    OnDataChange(this, event == deFieldChange ? field : nullptr);
    break;
  case deUpdateRecord:
    OnUpdateData(this);
    break;
  default:
    break;
  }
}

void TDataSource::AddDataLink(TDataLink* link) {
  dataLinks_.push_back(link);
}

void TDataSource::RemoveDataLink(TDataLink* link) {
  auto found = std::find(dataLinks_.begin(), dataLinks_.end(), link);
  if (found != dataLinks_.end()) dataLinks_.erase(found);
}

// =============================================================================================
// TDataLink, TFieldDataLink

RP_IMPLEMENT_CLASS(TDataLink, TPersistent) {}

TDataLink::~TDataLink() {
  // Unhooked without notifying the consumer: it is going away.
  if (dataSource_ != nullptr) dataSource_->RemoveDataLink(this);
  dataSource_ = nullptr;
}

void TDataLink::SetDataSource(TDataSource* value) {
  if (value == dataSource_) return;
  if (dataSource_ != nullptr) dataSource_->RemoveDataLink(this);
  dataSource_ = value;
  if (value != nullptr) value->AddDataLink(this);
  UpdateState();
}

void TDataLink::SetReadOnly(bool value) {
  if (readOnly_ == value) return;
  readOnly_ = value;
  UpdateState();
}

bool TDataLink::Edit() {
  // Returns editing_ after the attempt. Switching the data set to edit reaches this link as
  // deUpdateState and sets editing_ before the return.
  if (!readOnly_ && dataSource_ != nullptr) dataSource_->Edit();
  return editing_;
}

void TDataLink::UpdateRecord() {
  // While UpdateData writes fields, their change events come back here; updating_ keeps
  // RecordChanged from overwriting the control. It is reset on both paths.
  updating_ = true;
  try {
    UpdateData();
  } catch (...) {
    updating_ = false;
    throw;
  }
  updating_ = false;
}

void TDataLink::UpdateState() {
  TDataSetState state = dataSource_ != nullptr ? dataSource_->State() : dsInactive;
  SetActive(state != dsInactive);
  // A read-only link never counts as editing.
  SetEditing(InEditModes(state) && !readOnly_);
}

void TDataLink::SetActive(bool value) {
  if (active_ == value) return;
  active_ = value;
  ActiveChanged();
}

void TDataLink::SetEditing(bool value) {
  if (editing_ == value) return;
  editing_ = value;
  EditingChanged();
}

void TDataLink::DataEvent(TDataEvent event, TField* field, int info) {
  if (event == deUpdateState) {
    UpdateState();
    return;
  }
  if (!active_) return;
  switch (event) {
  case deFieldChange:
  case deRecordChange:
    if (!updating_) RecordChanged(field);
    break;
  case deDataSetChange:
    DataSetChanged();
    break;
  case deDataSetScroll:
    DataSetScrolled(info);
    break;
  case deLayoutChange:
    LayoutChanged();
    break;
  case deUpdateRecord:
    UpdateRecord();
    break;
  case deCheckBrowseMode:
    CheckBrowseMode();
    break;
  case deFocusControl:
    FocusControl(field);
    break;
  default:
    break;
  }
}

RP_IMPLEMENT_CLASS(TFieldDataLink, TDataLink) {}

void TFieldDataLink::SetFieldName(const AnsiString& value) {
  if (value == fieldName_) return;
  fieldName_ = value;
  UpdateField();
}

bool TFieldDataLink::CanModify() const {
  // Needs a writable link, a bound field that is not read-only, and a data set that allows
  // changes.
  return !ReadOnly() && field_ != nullptr && !field_->ReadOnly() && field_->DataSet() != nullptr &&
         field_->DataSet()->CanModify();
}

void TFieldDataLink::Reset() {
  RecordChanged(nullptr);
}

bool TFieldDataLink::Edit() {
  if (CanModify()) TDataLink::Edit();
  return fieldEditing_;
}

void TFieldDataLink::UpdateField() {
  TField* field = nullptr;
  // A field is looked up only when the link is active and has a name. A different field recomputes
  // editing and refreshes the control.
  if (Active() && !fieldName_.empty()) field = DataSet()->FindField(fieldName_);
  if (field != field_) {
    field_ = field;
    EditingChanged();
    RecordChanged(nullptr);
  }
  // A control bound to a name its data set lacks is an error of the form's author; the control
  // shows nothing. Without a control the link stays quietly empty.
  if (field == nullptr && control_ != nullptr && Active() && !fieldName_.empty())
    DatabaseError(FormatErrorText(SFieldNotFound(), {fieldName_}), control_);
}

void TFieldDataLink::ActiveChanged() {
  UpdateField();
  OnActiveChange(this);
}

void TFieldDataLink::EditingChanged() {
  // Field editing needs both link editing and a modifiable field; OnEditingChange fires only when
  // this changes.
  const bool editing = TDataLink::Editing() && CanModify();
  if (editing == fieldEditing_) return;
  fieldEditing_ = editing;
  OnEditingChange(this);
}

void TFieldDataLink::FocusControl(TField* field) {
  if (field != nullptr && field == field_) OnFocusControl(this);
}

void TFieldDataLink::LayoutChanged() {
  UpdateField();
}

void TFieldDataLink::RecordChanged(TField* field) {
  // A null field means the whole record. modified_ is cleared after the refresh, so the value just
  // shown counts as unchanged.
  if (field == nullptr || field == field_) {
    OnDataChange(this);
    modified_ = false;
  }
}

void TFieldDataLink::UpdateData() {
  // Writes back only a modified value, and only when a field is bound; the modified flag is
  // cleared either way.
  if (!modified_) return;
  if (field_ != nullptr) OnUpdateData(this);
  modified_ = false;
}
