#pragma once
// The data-set family of the platform: the abstract data set with its states, navigation,
// editing, filtering, bookmarks and record search; fields and the field list; field definitions;
// data sources and the data links through which data-aware consumers follow a data set.
//
// A data set shows its records through one cursor. Fields read and write the value of the
// current record (in the edit and insert states: the record being edited). Descendants provide
// the records (see the "what a descendant provides" section of TDataSet); TMemTable
// (MemTable.h) is the in-memory one. The concrete field classes live in FieldTypes.h.
//
// Notifications follow the platform: every change of state, record, field or position goes to
// the data set's data sources as a TDataEvent and from there to each data link; while controls
// are disabled (DisableControls) nothing is sent, and EnableControls sends one catch-up event.
#include "platform/rtl/Collections.h"
#include "platform/rtl/Components.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Events.h"
#include "platform/rtl/Types.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Variant.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

class TStrings;
class TDataSet;
class TField;
class TFields;
class TFieldDef;
class TFieldDefs;
class TDataSource;
class TDataLink;

RP_EXCEPTION_CLASS(EDatabaseError, Exception)

// Raises EDatabaseError with message, prefixed by "Name: " when component has a name (the
// platform's DatabaseError).
[[noreturn]] void DatabaseError(const AnsiString& message, const TComponent* component = nullptr);

// The field types, in the platform's order (scripts see the ordinals).
enum TFieldType {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftWord,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftBytes,
  ftVarBytes,
  ftAutoInc,
  ftBlob,
  ftMemo,
  ftGraphic,
  ftFmtMemo,
  ftParadoxOle,
  ftDBaseOle,
  ftTypedBinary,
  ftCursor,
  ftFixedChar,
  ftWideString,
  ftLargeint,
  ftADT,
  ftArray,
  ftReference,
  ftDataSet,
  ftOraBlob,
  ftOraClob,
  ftVariant,
  ftInterface,
  ftIDispatch,
  ftGuid,
  ftTimeStamp,
  ftFMTBcd
};
inline constexpr TEnumNames<TFieldType> kFieldTypeNames{
    "TFieldType",
    "ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD, "
    "ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic, "
    "ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString, "
    "ftLargeint, ftADT, ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant, "
    "ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd"};
// The platform's type names ("String", "Integer", ...), by ordinal.
const AnsiString& FieldTypeName(TFieldType type);

enum TDataSetState {
  dsInactive,
  dsBrowse,
  dsEdit,
  dsInsert,
  dsSetKey,
  dsCalcFields,
  dsFilter,
  dsNewValue,
  dsOldValue,
  dsCurValue,
  dsBlockRead,
  dsInternalCalc,
  dsOpening
};
inline constexpr TEnumNames<TDataSetState> kDataSetStateNames{
    "TDataSetState", "dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter, "
                     "dsNewValue, dsOldValue, dsCurValue, dsBlockRead, dsInternalCalc, dsOpening"};

enum TLocateOption { loCaseInsensitive, loPartialKey };
inline constexpr TEnumNames<TLocateOption> kLocateOptionsNames{"TLocateOptions",
                                                               "loCaseInsensitive, loPartialKey"};
using TLocateOptions = TSet<TLocateOption>;
enum TFilterOption { foCaseInsensitive, foNoPartialCompare };
inline constexpr TEnumNames<TFilterOption> kFilterOptionsNames{
    "TFilterOptions", "foCaseInsensitive, foNoPartialCompare"};
using TFilterOptions = TSet<TFilterOption>;
enum TBlobStreamMode { bmRead, bmWrite, bmReadWrite };
inline constexpr TEnumNames<TBlobStreamMode> kBlobStreamModeNames{"TBlobStreamMode",
                                                                  "bmRead, bmWrite, bmReadWrite"};

enum TDataEvent {
  deFieldChange,
  deRecordChange,
  deDataSetChange,
  deDataSetScroll,
  deLayoutChange,
  deUpdateRecord,
  deUpdateState,
  deCheckBrowseMode,
  dePropertyChange,
  deFieldListChange,
  deFocusControl,
  deParentScroll
};

// A record's identity in its data set: stable while the record lives, 0 for none. Scripts carry
// bookmarks as integers; freeing one is not needed (FreeBookmark exists for the platform's
// callers).
using TBookmark = std::int32_t;

using TDataSetNotifyEvent = TEvent<void(TDataSet* DataSet)>;
using TFilterRecordEvent = TEvent<void(TDataSet* DataSet, bool& Accept)>;
using TFieldNotifyEvent = TEvent<void(TField* Sender)>;
using TFieldGetTextEvent = TEvent<void(TField* Sender, AnsiString& Text, bool DisplayText)>;
using TFieldSetTextEvent = TEvent<void(TField* Sender, const AnsiString& Text)>;
using TDataChangeEvent = TEvent<void(TObject* Sender, TField* Field)>;

namespace data_detail {
// How a data set stores a field's value, and what GetFieldData/SetFieldData move through their
// buffer: std::int32_t (Int16, UInt16, Int32), std::int64_t (Int64, and Currency as the amount
// times 10000), double, bool, AnsiString (Text, Bytes, Blob: the bytes), WideString (WideText).
enum class Storage : std::uint8_t {
  None,
  Int16,
  UInt16,
  Int32,
  Int64,
  Currency,
  Double,
  Bool,
  Text,
  WideText,
  Bytes,
  Blob
};
// None for the types no data set here can hold.
Storage StorageOf(TFieldType type);
// Variable-length storages (texts, bytes, blobs).
inline bool IsVariable(Storage storage) {
  return storage == Storage::Text || storage == Storage::WideText || storage == Storage::Bytes ||
         storage == Storage::Blob;
}

// Publishes a property read and written as a Variant of the given kind and type name (for the
// value kinds the builder does not derive from a C++ type: Currency, TDateTime).
template <class T>
void AddVariantProperty(TClassBuilder<T>& c, const char* name, TTypeKind kind, const char* typeName,
                        Variant (*get)(T&), void (*set)(T&, const Variant&) = nullptr) {
  TPropInfo info;
  info.Name = name;
  info.Kind = kind;
  info.TypeName = typeName;
  info.Get = [get](TObject* instance) { return get(rtl_detail::Cast<T>(instance)); };
  if (set != nullptr)
    info.Set = [set](TObject* instance, const Variant& value) {
      set(rtl_detail::Cast<T>(instance), value);
    };
  c.Add(std::move(info));
}
} // namespace data_detail

// ---------------------------------------------------------------------------------------------
// One column of a data set. The value accessors read and write the current record of the data
// set; a conversion a field class does not know raises EDatabaseError "Zugriff auf Feld '%s' als
// Typ %s nicht möglich".
class TField : public TComponent {
  RP_DECLARE_CLASS(TField)
public:
  explicit TField(TComponent* owner);
  ~TField() override;

  // ---- identity ----
  TDataSet* DataSet() const { return dataSet_; }
  // Moves the field into value's field list (value and the old data set must be closed).
  void SetDataSet(TDataSet* value);
  const AnsiString& FieldName() const { return fieldName_; }
  void SetFieldName(const AnsiString& value);
  TFieldType DataType() const { return dataType_; }
  // Characters of a string field, bytes of a bytes field, decimals of a BCD field; 0 otherwise.
  int Size() const { return size_; }
  void SetSize(int value);
  // 1-based number of the field definition the field reads; 0 while unbound.
  int FieldNo() const { return fieldNo_; }
  // Position in the data set's field list (-1 without data set); setting moves the field.
  int Index() const;
  void SetIndex(int value);
  bool IsBlob() const;

  // ---- presentation ----
  // The label, or the field name when no label was set.
  AnsiString DisplayLabel() const;
  void SetDisplayLabel(const AnsiString& value);
  AnsiString DisplayName() const { return DisplayLabel(); }
  int DisplayWidth() const;
  void SetDisplayWidth(int value) { displayWidth_ = value; }
  bool Visible() const { return visible_; }
  void SetVisible(bool value);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value) { readOnly_ = value; }
  bool Required() const { return required_; }
  void SetRequired(bool value) { required_ = value; }

  // ---- value ----
  bool IsNull() const;
  void Clear();
  AnsiString AsString() const { return GetAsString(); }
  void SetAsString(const AnsiString& value) { SetAsStringValue(value); }
  WideString AsWideString() const { return GetAsWideString(); }
  void SetAsWideString(const WideString& value) { SetAsWideStringValue(value); }
  std::int32_t AsInteger() const { return GetAsInteger(); }
  void SetAsInteger(std::int32_t value) { SetAsIntegerValue(value); }
  std::int64_t AsLargeInt() const { return GetAsLargeInt(); }
  void SetAsLargeInt(std::int64_t value) { SetAsLargeIntValue(value); }
  double AsFloat() const { return GetAsFloat(); }
  void SetAsFloat(double value) { SetAsFloatValue(value); }
  Currency AsCurrency() const { return GetAsCurrency(); }
  void SetAsCurrency(Currency value) { SetAsCurrencyValue(value); }
  bool AsBoolean() const { return GetAsBoolean(); }
  void SetAsBoolean(bool value) { SetAsBooleanValue(value); }
  TDateTime AsDateTime() const { return GetAsDateTime(); }
  void SetAsDateTime(TDateTime value) { SetAsDateTimeValue(value); }
  // Null for a null field; Null or Empty clears it.
  Variant AsVariant() const;
  void SetAsVariant(const Variant& value) {
    if (value.IsNull())
      Clear();
    else
      SetVarValue(value);
  }
  Variant Value() const { return AsVariant(); }
  void SetValue(const Variant& value) { SetAsVariant(value); }
  // The edit text (OnGetText with DisplayText False, else the class's edit format) and its
  // setter (OnSetText, else AsString).
  AnsiString Text() const;
  void SetText(const AnsiString& value);
  // The display text (OnGetText with DisplayText True, else the class's display format).
  AnsiString DisplayText() const;

  // Asks the data set's data links to focus the control showing this field.
  void FocusControl();

  // ---- events ----
  TFieldNotifyEvent OnChange;
  TFieldNotifyEvent OnValidate;
  TFieldGetTextEvent OnGetText;
  TFieldSetTextEvent OnSetText;

protected:
  void SetDataType(TFieldType value) { dataType_ = value; }
  // Range and kind of sizes a class accepts; raises "Ungültige Feldgröße" otherwise.
  virtual void CheckTypeSize(int value) const;
  virtual int DefaultWidth() const { return 10; }
  // The text of the value; display formats apply when displayText is set.
  virtual void GetText(AnsiString& text, bool displayText) const;

  // Conversions; the base raises the access error for every one but AsVariant.
  virtual AnsiString GetAsString() const;
  virtual void SetAsStringValue(const AnsiString& value);
  virtual WideString GetAsWideString() const;
  virtual void SetAsWideStringValue(const WideString& value);
  virtual std::int32_t GetAsInteger() const;
  virtual void SetAsIntegerValue(std::int32_t value);
  virtual std::int64_t GetAsLargeInt() const;
  virtual void SetAsLargeIntValue(std::int64_t value);
  virtual double GetAsFloat() const;
  virtual void SetAsFloatValue(double value);
  virtual Currency GetAsCurrency() const;
  virtual void SetAsCurrencyValue(Currency value);
  virtual bool GetAsBoolean() const;
  virtual void SetAsBooleanValue(bool value);
  virtual TDateTime GetAsDateTime() const;
  virtual void SetAsDateTimeValue(TDateTime value);
  virtual Variant GetAsVariant() const;
  virtual void SetVarValue(const Variant& value);

  [[noreturn]] void AccessError(const char* typeName) const;
  // Native value access through the data set (buffer types: see data_detail::Storage). GetData
  // answers false for a null value (buffer untouched; buffer may be nullptr); SetData with
  // nullptr makes the value null.
  bool GetData(void* buffer) const;
  void SetData(const void* buffer);
  // SetData for the value of a text, bytes or blob storage (inline: an import writes every cell
  // through here).
  inline void SetTextData(std::string_view text);
  // SetTextData for a UTF-16 text that narrows byte by byte (see NarrowLatinText), without a
  // narrow copy of its own; false, writing nothing, for another text or while an OnValidate
  // handler must see the value.
  inline bool SetLatinTextData(std::u16string_view text);

private:
  friend class TDataSet;
  friend class TFields;
  friend class TFieldDef;
  void Bind(int fieldNo) { fieldNo_ = fieldNo; }
  void Change() { OnChange(this); }

  TDataSet* dataSet_ = nullptr;
  AnsiString fieldName_;
  AnsiString displayLabel_;
  TFieldType dataType_ = ftUnknown;
  int size_ = 0;
  int fieldNo_ = 0;
  int displayWidth_ = 0;
  TAlignment alignment_ = taLeftJustify;
  bool visible_ = true;
  bool readOnly_ = false;
  bool required_ = false;
};

// The fields of a data set, in display order.
class TFields : public TObject {
  RP_DECLARE_CLASS(TFields)
public:
  explicit TFields(TDataSet* dataSet) : dataSet_(dataSet) {}
  ~TFields() override;

  TDataSet* DataSet() const { return dataSet_; }
  int Count() const { return static_cast<int>(list_.size()); }
  // Raises EListError "Der Index der Liste überschreitet das Maximum (%d)".
  TField* Fields(int index) const {
    if (index < 0 || index >= Count()) IndexError(index);
    return list_[static_cast<std::size_t>(index)];
  }
  TField* operator[](int index) const { return Fields(index); }
  // By name, without regard to letter case (the locale-aware rule); nullptr when absent.
  TField* FindField(std::string_view fieldName) const;
  // The same, raising EDatabaseError "Feld '%s' nicht gefunden".
  TField* FieldByName(std::string_view fieldName) const;
  int IndexOf(const TField* field) const;
  void GetFieldNames(TStrings* list) const;
  // Counts the changes of the list, so that a writer of many records can keep what it found out
  // about the fields until the list changes.
  std::uint64_t Changes() const { return changes_; }

private:
  friend class TField;
  friend class TDataSet;
  [[noreturn]] static void IndexError(int index);
  void Add(TField* field);
  void Remove(TField* field);
  void Move(int curIndex, int newIndex);

  TDataSet* dataSet_;
  std::vector<TField*> list_;
  std::uint64_t changes_ = 0;
};

// ---------------------------------------------------------------------------------------------
// The definition of one physical field: name, type, size, required flag.
class TFieldDef : public TCollectionItem {
  RP_DECLARE_CLASS(TFieldDef)
public:
  explicit TFieldDef(TCollection* collection);

  const AnsiString& Name() const { return name_; }
  void SetName(const AnsiString& value);
  TFieldType DataType() const { return dataType_; }
  void SetDataType(TFieldType value);
  int Size() const { return size_; }
  void SetSize(int value);
  int Precision() const { return precision_; }
  void SetPrecision(int value) { precision_ = value; }
  bool Required() const { return required_; }
  void SetRequired(bool value) { required_ = value; }
  // 1-based position among the definitions.
  int FieldNo() const { return Index() + 1; }
  AnsiString DisplayName() const override { return name_; }
  void Assign(TPersistent* source) override;

  // A field of the default class of the type, named and sized after the definition, owned by
  // owner and placed into the definitions' data set. Raises EDatabaseError for a type no field
  // class exists for.
  TField* CreateField(TComponent* owner);

private:
  AnsiString name_;
  TFieldType dataType_ = ftUnknown;
  int size_ = 0;
  int precision_ = 0;
  bool required_ = false;
};

class TFieldDefs : public TOwnedCollection {
  RP_DECLARE_CLASS(TFieldDefs)
public:
  explicit TFieldDefs(TDataSet* dataSet);

  TDataSet* DataSet() const { return dataSet_; }
  TFieldDef* Items(int index) const { return ItemAs<TFieldDef>(index); }
  TFieldDef* operator[](int index) const { return Items(index); }
  TFieldDef* AddFieldDef() { return AddItem<TFieldDef>(); }
  // Raises EDatabaseError "Feldname fehlt" for an empty name and "Doppelter Feldname '%s'" for a
  // name already defined (letter case aside).
  TFieldDef* Add(const AnsiString& name, TFieldType dataType, int size = 0, bool required = false);
  // -1 when absent.
  int IndexOf(std::string_view name) const;
  // Raises EDatabaseError "Feld '%s' nicht gefunden".
  TFieldDef* Find(std::string_view name) const;
  // Refreshes the definitions from the data set (a memory table's definitions are its own, so
  // there is nothing to fetch).
  void Update();

private:
  TDataSet* dataSet_;
};

// ---------------------------------------------------------------------------------------------
class TDataSet : public TComponent {
  RP_DECLARE_CLASS(TDataSet)
public:
  explicit TDataSet(TComponent* owner);
  ~TDataSet() override;

  // ---- opening ----
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  bool Active() const { return state_ != dsInactive; }
  void SetActive(bool value);
  TDataSetState State() const { return state_; }

  // ---- fields ----
  TFields* Fields() const { return fields_; }
  int FieldCount() const { return fields_->Count(); }
  TFieldDefs* FieldDefs() const { return fieldDefs_; }
  TField* FindField(std::string_view fieldName) const { return fields_->FindField(fieldName); }
  TField* FieldByName(std::string_view fieldName) const;
  // The field names, or the definitions' names when there are no fields.
  void GetFieldNames(TStrings* list) const;
  // True while the fields were made from the definitions when opening (they go on closing).
  bool DefaultFields() const { return defaultFields_; }

  // ---- navigation ----
  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  // Moves up to distance records; returns how many it moved (negative backwards).
  int MoveBy(int distance);
  bool Bof() const { return bof_; }
  bool Eof() const { return eof_; }
  // 1-based number of the current record among the visible ones; 0 when there is none, -1 while
  // inactive or inserting. Setting clamps to 1..RecordCount.
  int RecNo() const;
  void SetRecNo(int value);
  // The records the data set shows (filtered ones left out).
  int RecordCount() const;
  bool IsEmpty() const;
  // Search with the filter (OnFilterRecord) applied even when Filtered is off.
  bool FindFirst() { return FindRecord(true, true); }
  bool FindLast() { return FindRecord(true, false); }
  bool FindNext() { return FindRecord(false, true); }
  bool FindPrior() { return FindRecord(false, false); }
  bool Found() const { return found_; }

  // ---- editing ----
  void Append();
  void Insert();
  // On an empty data set this inserts.
  void Edit();
  void Post();
  void Cancel();
  void Delete();
  // Posts a modified record and cancels an unmodified one (the platform's rule before moving).
  void CheckBrowseMode();
  // Asks the data links to write their pending input into the fields.
  void UpdateRecord();
  bool Modified() const { return modified_; }
  // Whether the records may be changed; a read-only data set answers false (Edit, Insert,
  // Append and Delete then raise).
  virtual bool CanModify() const { return Active(); }
  // Raise "Operation bei geschlossener/geöffneter Datenmenge nicht ausführbar".
  void CheckActive() const;
  void CheckInactive() const;
  // Re-reads the records and re-applies the filter.
  void Refresh();

  // ---- search ----
  // keyFields: names separated by ";"; keyValues: one value, or a variant array with one value
  // per key field. loCaseInsensitive and loPartialKey apply to text fields. Moves to the first
  // matching record and answers True, or answers False and stays.
  bool Locate(std::string_view keyFields, const Variant& keyValues, TLocateOptions options);

  // ---- bookmarks ----
  TBookmark GetBookmark() const;
  // Raises EDatabaseError "Datensatz nicht gefunden" for a record that no longer exists or is
  // filtered out.
  void GotoBookmark(TBookmark bookmark);
  void FreeBookmark(TBookmark) {}
  bool BookmarkValid(TBookmark bookmark) const;
  // -1, 0 or 1 by the records' order; a nil bookmark sorts first.
  int CompareBookmarks(TBookmark a, TBookmark b) const;
  TBookmark Bookmark() const { return GetBookmark(); }

  // ---- filtering ----
  const AnsiString& Filter() const { return filter_; }
  // Filter expressions are not evaluated by the data sets here: a non-empty text with Filtered
  // on raises EDatabaseError when the filter would apply. OnFilterRecord is the filter.
  void SetFilter(const AnsiString& value);
  bool Filtered() const { return filtered_; }
  void SetFiltered(bool value);
  TFilterOptions FilterOptions() const { return filterOptions_; }
  void SetFilterOptions(TFilterOptions value) { filterOptions_ = value; }

  // ---- data-aware consumers ----
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disableCount_ != 0; }
  // A data-aware control reads every record into its own rows by walking the data set and goes
  // back; the user's record never moves, so the program's scroll events must not hear the walk.
  void BeginQuietScroll() { ++quietScroll_; }
  void EndQuietScroll() { --quietScroll_; }
  // Sends event to the data sources (and through them to the data links). field is the field
  // of deFieldChange and deFocusControl; info the distance of deDataSetScroll.
  void DataEvent(TDataEvent event, TField* field = nullptr, int info = 0) {
    // While controls are disabled the other events go nowhere (a state change matters only when
    // the data set closes); an import sends several for every record it writes.
    if (disableCount_ != 0 && event != deLayoutChange &&
        (event != deUpdateState || state_ != dsInactive)) {
      if (event == deFieldChange && field != nullptr) {
        modified_ = true;
        field->Change();
      }
      return;
    }
    SendDataEvent(event, field, info);
  }

  // ---- events ----
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TDataSetNotifyEvent OnCalcFields, OnNewRecord;
  TFilterRecordEvent OnFilterRecord;

  // ---- the current record's values (fields use these) ----
  // Reads field's value of the active record (the edited one in the edit and insert states,
  // the candidate while filtering); false when null or when there is no record.
  virtual bool GetFieldData(const TField* field, void* buffer) const = 0;
  // Writes field's value into the record being edited (nullptr: null). Callers checked the
  // state; use TField's setters.
  virtual void SetFieldData(TField* field, const void* buffer) = 0;
  // SetFieldData for a text value (the buffer of a text, bytes or blob storage) handed over
  // without an AnsiString of its own; the default makes one.
  virtual void SetFieldText(TField* field, std::string_view text);
  // SetFieldText for the 1252 form of a UTF-16 text that narrows byte by byte (see
  // NarrowLatinText); false, writing nothing, for any other text.
  virtual bool SetFieldLatinText(TField* field, std::u16string_view text);

protected:
  // ---- what a descendant provides ----
  // The fields exist and are bound (FieldNo) to FieldDefs when InternalOpen runs.
  virtual void InternalOpen() = 0;
  virtual void InternalClose() = 0;
  // Called before the fields are made: a descendant may fill FieldDefs.
  virtual void InternalInitFieldDefs() {}
  // The visible records and the position of the current one among them (-1: none).
  virtual int ViewCount() const = 0;
  virtual int ViewPosition() const = 0;
  virtual void SetViewPosition(int index) = 0;
  // Re-applies the filter; the current record stays current when it is still shown, else the
  // next shown one (else the previous) becomes current.
  virtual void InternalRefresh() = 0;
  // Editing: a blank record for insert (before the current record) or append (after the last),
  // a copy of the current record for edit. InternalPost stores it; the stored record becomes
  // current (when the filter hides it, its next shown neighbour, else the previous).
  virtual void InternalInitRecord() = 0;
  virtual void InternalEdit() = 0;
  virtual void InternalPost() = 0;
  virtual void InternalCancel() = 0;
  // Removes the current record; the next one (else the previous) becomes current.
  virtual void InternalDelete() = 0;
  // Bookmarks: the current record's, the view position of a bookmarked record (-1 when it does
  // not exist or is not shown), and the records' order.
  virtual TBookmark InternalGetBookmark() const = 0;
  virtual int BookmarkPosition(TBookmark bookmark) const = 0;
  virtual int InternalCompareBookmarks(TBookmark a, TBookmark b) const = 0;
  // Every stored record (shown or not), for FindFirst and friends: how many there are, and
  // making record i the candidate that fields read while the state is dsFilter; the view
  // position of record i (-1 when hidden).
  virtual int StoredCount() const = 0;
  virtual void SetFilterCandidate(int storedIndex) = 0;
  virtual int StoredToView(int storedIndex) const = 0;
  virtual int ViewToStored(int viewIndex) const = 0;

  // ---- for descendants ----
  // Whether the filter shows the candidate record (set with SetFilterCandidate): runs
  // OnFilterRecord in the dsFilter state. True when no filter applies.
  bool FilterAccepts(int storedIndex);
  bool FilterActive() const { return filtered_ && OnFilterRecord.Assigned(); }
  // True while Append (not Insert) is being edited.
  bool Appending() const { return appending_; }
  // Raises "Datenmenge ist nicht im Bearbeitungs- oder Einfügemodus" unless a field may be
  // written now.
  void CheckCanWrite(const TField* field) const {
    if ((state_ != dsEdit && state_ != dsInsert && state_ != dsSetKey) || field->ReadOnly())
      CannotWrite(field);
  }

private:
  friend class TField;
  friend class TFieldDefs;
  friend class TDataSource;
  void SetState(TDataSetState value);
  void SendDataEvent(TDataEvent event, TField* field, int info);
  void CreateFields();
  void DestroyFields();
  void BindFields();
  void InitFieldDefsFromFields();
  void CheckRequiredFields();
  [[noreturn]] void CannotWrite(const TField* field) const;
  void CheckFilterText() const;
  void CheckCanModify() const;
  bool FindRecord(bool restart, bool goForward);
  void SettleAfterChange();
  void BeginInsertAppend();
  void EndInsertAppend();
  void AddDataSource(TDataSource* source);
  void RemoveDataSource(TDataSource* source);

  TFields* fields_;
  TFieldDefs* fieldDefs_;
  std::vector<TDataSource*> dataSources_;
  TDataSetState state_ = dsInactive;
  TDataSetState disableState_ = dsInactive;
  TDataEvent enableEvent_ = deDataSetChange;
  int disableCount_ = 0;
  int quietScroll_ = 0;
  void DoBeforeScroll() {
    if (quietScroll_ == 0) BeforeScroll(this);
  }
  void DoAfterScroll() {
    if (quietScroll_ == 0) AfterScroll(this);
  }
  AnsiString filter_;
  TFilterOptions filterOptions_;
  bool filtered_ = false;
  bool bof_ = true;
  bool eof_ = true;
  bool found_ = false;
  bool modified_ = false;
  bool appending_ = false;
  bool defaultFields_ = false;
};

void TField::SetTextData(std::string_view text) {
  if (dataSet_ == nullptr || OnValidate.Assigned()) {
    const AnsiString copy(text);
    SetData(&copy);
    return;
  }
  dataSet_->CheckCanWrite(this);
  dataSet_->SetFieldText(this, text);
  dataSet_->DataEvent(deFieldChange, this);
}

bool TField::SetLatinTextData(std::u16string_view text) {
  if (dataSet_ == nullptr || OnValidate.Assigned()) return false;
  dataSet_->CheckCanWrite(this);
  if (!dataSet_->SetFieldLatinText(this, text)) return false;
  dataSet_->DataEvent(deFieldChange, this);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Joins a data set and the data links of data-aware consumers.
class TDataSource : public TComponent {
  RP_DECLARE_CLASS(TDataSource)
public:
  explicit TDataSource(TComponent* owner);
  ~TDataSource() override;

  TDataSet* DataSet() const { return dataSet_; }
  void SetDataSet(TDataSet* value);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  bool AutoEdit() const { return autoEdit_; }
  void SetAutoEdit(bool value) { autoEdit_ = value; }
  // The data set's state while enabled, else dsInactive.
  TDataSetState State() const { return state_; }
  // With AutoEdit, puts a browsing data set into the edit state.
  void Edit();

  TNotifyEvent OnStateChange;
  TDataChangeEvent OnDataChange;
  TNotifyEvent OnUpdateData;

private:
  friend class TDataSet;
  friend class TDataLink;
  void DataEvent(TDataEvent event, TField* field, int info);
  void UpdateState();
  void SetState(TDataSetState value);
  void AddDataLink(TDataLink* link);
  void RemoveDataLink(TDataLink* link);

  TDataSet* dataSet_ = nullptr;
  std::vector<TDataLink*> dataLinks_;
  TDataSetState state_ = dsInactive;
  bool enabled_ = true;
  bool autoEdit_ = true;
};

// The connection of a data-aware consumer to a data source. Consumers derive from it and
// override the notifications they care about.
class TDataLink : public TPersistent {
  RP_DECLARE_CLASS(TDataLink)
public:
  TDataLink() = default;
  ~TDataLink() override;

  TDataSource* DataSource() const { return dataSource_; }
  void SetDataSource(TDataSource* value);
  TDataSet* DataSet() const { return dataSource_ ? dataSource_->DataSet() : nullptr; }
  // True while the data source is enabled and its data set open.
  bool Active() const { return active_; }
  // True while the data set is in an edit mode (and the link is not read-only).
  bool Editing() const { return editing_; }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value);
  // Asks the data source to edit (AutoEdit); answers Editing.
  bool Edit();
  // Makes this link write its pending input (UpdateData) without a notification to itself.
  void UpdateRecord();

protected:
  virtual void ActiveChanged() {}
  virtual void CheckBrowseMode() {}
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  virtual void DataSetScrolled(int) { DataSetChanged(); }
  virtual void EditingChanged() {}
  virtual void FocusControl(TField*) {}
  virtual void LayoutChanged() { DataSetChanged(); }
  virtual void RecordChanged(TField*) {}
  virtual void UpdateData() {}

private:
  friend class TDataSource;
  void DataEvent(TDataEvent event, TField* field, int info);
  void UpdateState();
  void SetActive(bool value);
  void SetEditing(bool value);

  TDataSource* dataSource_ = nullptr;
  bool active_ = false;
  bool editing_ = false;
  bool readOnly_ = false;
  bool updating_ = false;
};

// A data link that follows one field of the data set (for controls that show one value).
class TFieldDataLink : public TDataLink {
  RP_DECLARE_CLASS(TFieldDataLink)
public:
  TFieldDataLink() = default;

  const AnsiString& FieldName() const { return fieldName_; }
  // With a consumer set, a name the active data set does not have raises EDatabaseError
  // "Consumer: Feld '%s' nicht gefunden" (the link then has no field).
  void SetFieldName(const AnsiString& value);
  // The field of that name while the link is active; nullptr otherwise.
  TField* Field() const { return field_; }
  // Asks for the edit state only when the field may be modified; answers Editing.
  bool Edit();
  // True while the data set is in an edit mode and the field may be modified.
  bool Editing() const { return fieldEditing_; }
  // The consumer (focus requests and the missing-field error name it).
  TComponent* Control() const { return control_; }
  void SetControl(TComponent* value) { control_ = value; }
  bool CanModify() const;
  // Marks the consumer's input as differing from the field (cleared on write-back).
  void Modified() { modified_ = true; }
  // Discards pending input: the consumer shows the field's value again.
  void Reset();

  TNotifyEvent OnDataChange;
  TNotifyEvent OnEditingChange;
  TNotifyEvent OnUpdateData;
  TNotifyEvent OnActiveChange;
  // Fired for a focus request on this link's field.
  TNotifyEvent OnFocusControl;

protected:
  void ActiveChanged() override;
  void EditingChanged() override;
  void FocusControl(TField* field) override;
  void LayoutChanged() override;
  void RecordChanged(TField* field) override;
  void UpdateData() override;

private:
  void UpdateField();

  AnsiString fieldName_;
  TField* field_ = nullptr;
  TComponent* control_ = nullptr;
  bool modified_ = false;
  bool fieldEditing_ = false;
};
