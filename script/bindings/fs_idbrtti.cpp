/*
 * Declares fields, field definitions, data sets, data sources and parameters to a script, along
 * with the events a script procedure can handle. The registration object ties TFunctions to its
 * module name and fmoDataSets. The constructor declares the enumeration, set and bookmark types,
 * then each class under its parent's script name with its methods, default indexed properties and
 * event adapters. Each wrapper casts self with As, reads its arguments from the call helper by
 * position and returns a Variant, an object handle, or Done() for a procedure. DefsAdd and
 * DataSetLocate check or narrow their numeric arguments before they reach the platform.
 */
#include "script/bindings/fs_idbrtti.h"

#include "platform/data/DB.h"
#include "platform/data/DBConsts.h"
#include "platform/data/FieldTypes.h"
#include "platform/data/Params.h"
#include "platform/rtl/StringLists.h"
#include "platform/rtl/Streams.h"
#include "script/fs_ibinding.h"

using namespace fs_binding;

namespace {

// ---- TFields -----------------------------------------------------------------------------------
Variant FieldsItem(TObject* self, TfsMethodHelper& call) {
  // Argument 0 is the field's position in the list, converted with Integer.
  return Handle(As<TFields>(self).Fields(Integer(Arg(call, 0))));
}

// ---- TBlobField --------------------------------------------------------------------------------
Variant BlobLoadFromFile(TObject* self, TfsMethodHelper& call) {
  As<TBlobField>(self).LoadFromFile(Text(Arg(call, 0)));
  return Done();
}
Variant BlobLoadFromStream(TObject* self, TfsMethodHelper& call) {
  // The stream argument is taken as a live TStream object and handed on by reference.
  As<TBlobField>(self).LoadFromStream(LiveObjectArg<TStream>(Arg(call, 0)));
  return Done();
}
Variant BlobSaveToFile(TObject* self, TfsMethodHelper& call) {
  As<TBlobField>(self).SaveToFile(Text(Arg(call, 0)));
  return Done();
}
Variant BlobSaveToStream(TObject* self, TfsMethodHelper& call) {
  As<TBlobField>(self).SaveToStream(LiveObjectArg<TStream>(Arg(call, 0)));
  return Done();
}

// ---- TFieldDefs --------------------------------------------------------------------------------
Variant DefsAddFieldDef(TObject* self, TfsMethodHelper&) {
  return Handle(As<TFieldDefs>(self).AddFieldDef());
}
Variant DefsFind(TObject* self, TfsMethodHelper& call) {
  return Handle(As<TFieldDefs>(self).Find(Text(Arg(call, 0))));
}
// Arguments by position: 0 name, 1 field type, 2 size, 3 required. The type is checked first, so a
// call with both a bad type and a bad size reports the invalid cast.
Variant DefsAdd(TObject* self, TfsMethodHelper& call) {
  const std::int32_t type = Integer(Arg(call, 1));
  // Any ordinal outside ftUnknown..ftFMTBcd is refused before the cast to TFieldType, so no
  // out-of-range enumeration value is ever made.
  if (type < ftUnknown || type > ftFMTBcd) throw EInvalidCast(SInvalidCast());
  // The size is a 16-bit number to the platform: a larger one is refused, not cut to its low
  // bits (70000 would become 4464).
  const std::int32_t size = Integer(Arg(call, 2));
  // Negative sizes are refused too; 0 and 65535 both pass.
  if (size < 0 || size > 0xFFFF) DatabaseError(SInvalidFieldSize());
  As<TFieldDefs>(self).Add(Text(Arg(call, 0)), static_cast<TFieldType>(type), size,
                           fs_runtime::ToBoolean(Arg(call, 3)));
  return Done();
}
Variant DefsClear(TObject* self, TfsMethodHelper&) {
  As<TFieldDefs>(self).Clear();
  return Done();
}
Variant DefsUpdate(TObject* self, TfsMethodHelper&) {
  As<TFieldDefs>(self).Update();
  return Done();
}
Variant DefsItem(TObject* self, TfsMethodHelper& call) {
  return Handle(As<TFieldDefs>(self).Items(Integer(Arg(call, 0))));
}

// ---- TDataSet ----------------------------------------------------------------------------------
template <void (TDataSet::*Step)()> Variant DataSetStep(TObject* self, TfsMethodHelper&) {
  (As<TDataSet>(self).*Step)();
  return Done();
}
// Like DataSetStep, which serves every parameterless procedure, this template makes one plain
// wrapper per Boolean member, e.g. DataSetFind<&TDataSet::FindNext>, and returns its result as a
// Variant.
template <bool (TDataSet::*Find)()> Variant DataSetFind(TObject* self, TfsMethodHelper&) {
  return Variant((As<TDataSet>(self).*Find)());
}
Variant DataSetFieldByName(TObject* self, TfsMethodHelper& call) {
  return Handle(As<TDataSet>(self).FieldByName(Text(Arg(call, 0))));
}
// GetFieldNames wants a pointer, so the address of the live TStrings argument is passed; the names
// are written into the script's own list.
Variant DataSetGetFieldNames(TObject* self, TfsMethodHelper& call) {
  As<TDataSet>(self).GetFieldNames(&LiveObjectArg<TStrings>(Arg(call, 0)));
  return Done();
}
// Bookmarks travel as integers, while TBookmark is declared to the script as a Variant type below.
Variant DataSetFreeBookmark(TObject* self, TfsMethodHelper& call) {
  As<TDataSet>(self).FreeBookmark(Integer(Arg(call, 0)));
  return Done();
}
Variant DataSetGetBookmark(TObject* self, TfsMethodHelper&) {
  return Variant(As<TDataSet>(self).GetBookmark());
}
Variant DataSetGotoBookmark(TObject* self, TfsMethodHelper& call) {
  As<TDataSet>(self).GotoBookmark(Integer(Arg(call, 0)));
  return Done();
}
Variant DataSetLocate(TObject* self, TfsMethodHelper& call) {
  // Only the two options the platform knows count.
  const auto options =
      TLocateOptions::FromBits(static_cast<std::uint32_t>(Integer(Arg(call, 2))) & 3u);
  // Arguments: 0 is the key field names, 1 the key values passed as the raw Variant, 2 the option
  // bits; e.g. 7 keeps 3 and 4 becomes no options.
  return Variant(As<TDataSet>(self).Locate(Text(Arg(call, 0)), Arg(call, 1), options));
}
Variant DataSetIsEmpty(TObject* self, TfsMethodHelper&) {
  return Variant(As<TDataSet>(self).IsEmpty());
}

// ---- TParam and TParams ------------------------------------------------------------------------
Variant ParamClear(TObject* self, TfsMethodHelper&) {
  As<TParam>(self).Clear();
  return Done();
}
Variant ParamsParamByName(TObject* self, TfsMethodHelper& call) {
  return Handle(As<TParams>(self).ParamByName(Text(Arg(call, 0))));
}
Variant ParamsFindParam(TObject* self, TfsMethodHelper& call) {
  return Handle(As<TParams>(self).FindParam(Text(Arg(call, 0))));
}
Variant ParamsItem(TObject* self, TfsMethodHelper& call) {
  return Handle(As<TParams>(self).Items(Integer(Arg(call, 0))));
}

// Constructed during this unit's static initialisation, it ties the module name and fmoDataSets to
// TFunctions.
TfsBindingModuleRegistration<fs_idbrtti::TFunctions> dbRegistration("fs_idbrtti", fmoDataSets);

} // namespace

namespace fs_idbrtti {

void UseUnit() {}

TFunctions::TFunctions(TfsScript* script) : TfsRTTIModule(script) {
  TfsScript& s = *script;
  // The enumeration and set types come before the classes whose members use them, such as
  // TFieldType in FieldDefs.Add and TLocateOptions in Locate.
  s.DeclareScriptEnum(kFieldTypeNames);
  s.DeclareScriptEnum(kBlobStreamModeNames);
  s.DeclareScriptEnumSet(kLocateOptionsNames);
  s.DeclareScriptEnumSet(kFilterOptionsNames);
  s.DeclareScriptEnum(kParamTypeNames);
  // The script sees TBookmark as a Variant type, while the wrappers read and return it as an
  // integer.
  s.DeclareScriptType("TBookmark", fvtVariant);

  // OnGetText passes the field, its text as a var argument and the DisplayText flag to the script
  // procedure.
  DeclareClass(s, TField::StaticClass(), "TComponent")
      .Event("OnGetText", TfsFieldGetTextEvent::Create);
  // Fields is the default indexed property, so a script can index the list directly.
  DeclareClass(s, TFields::StaticClass(), "TObject")
      .Default("Fields", "Integer", "TField", FieldsItem);
  DeclareClass(s, TStringField::StaticClass(), "TField");
  DeclareClass(s, TNumericField::StaticClass(), "TField");
  DeclareClass(s, TBooleanField::StaticClass(), "TField");
  DeclareClass(s, TDateTimeField::StaticClass(), "TField");
  DeclareClass(s, TBinaryField::StaticClass(), "TField");
  // Blob fields add file and stream loading and saving; the memo and graphic fields below are
  // declared under TBlobField.
  DeclareClass(s, TBlobField::StaticClass(), "TField")
      .Method("procedure LoadFromFile(const FileName: String)", BlobLoadFromFile)
      .Method("procedure LoadFromStream(Stream: TStream)", BlobLoadFromStream)
      .Method("procedure SaveToFile(const FileName: String)", BlobSaveToFile)
      .Method("procedure SaveToStream(Stream: TStream)", BlobSaveToStream);
  DeclareClass(s, TIntegerField::StaticClass(), "TNumericField");
  DeclareClass(s, TFloatField::StaticClass(), "TNumericField");
  DeclareClass(s, TBCDField::StaticClass(), "TNumericField");
  DeclareClass(s, TSmallintField::StaticClass(), "TIntegerField");
  DeclareClass(s, TWordField::StaticClass(), "TIntegerField");
  DeclareClass(s, TAutoIncField::StaticClass(), "TIntegerField");
  DeclareClass(s, TCurrencyField::StaticClass(), "TFloatField");
  DeclareClass(s, TDateField::StaticClass(), "TDateTimeField");
  DeclareClass(s, TTimeField::StaticClass(), "TDateTimeField");
  DeclareClass(s, TBytesField::StaticClass(), "TBinaryField");
  DeclareClass(s, TVarBytesField::StaticClass(), "TBinaryField");
  DeclareClass(s, TMemoField::StaticClass(), "TBlobField");
  DeclareClass(s, TGraphicField::StaticClass(), "TBlobField");
  DeclareClass(s, TFieldDef::StaticClass(), "TPersistent");
  // The script signature types Size as Word, while DefsAdd reads it as a 32-bit integer and
  // enforces the 0..65535 range itself.
  DeclareClass(s, TFieldDefs::StaticClass(), "TObject")
      .Method("function AddFieldDef: TFieldDef", DefsAddFieldDef)
      .Method("function Find(const Name: string): TFieldDef", DefsFind)
      .Method("procedure Add(const Name: string; DataType: TFieldType; Size: Word; "
              "Required: Boolean)",
              DefsAdd)
      .Method("procedure Clear", DefsClear)
      .Method("procedure Update", DefsUpdate)
      .Default("Items", "Integer", "TFieldDef", DefsItem);
  DeclareClass(s, TDataSource::StaticClass(), "TComponent");

  // Kept in a variable so that the event loop below adds to the same class declaration.
  auto dataSet = DeclareClass(s, TDataSet::StaticClass(), "TComponent");
  // Each parameterless procedure uses the DataSetStep wrapper instantiated for its own member.
  dataSet.Method("procedure Open", DataSetStep<&TDataSet::Open>)
      .Method("procedure Close", DataSetStep<&TDataSet::Close>)
      .Method("procedure First", DataSetStep<&TDataSet::First>)
      .Method("procedure Last", DataSetStep<&TDataSet::Last>)
      .Method("procedure Next", DataSetStep<&TDataSet::Next>)
      .Method("procedure Prior", DataSetStep<&TDataSet::Prior>)
      .Method("procedure Cancel", DataSetStep<&TDataSet::Cancel>)
      .Method("procedure Delete", DataSetStep<&TDataSet::Delete>)
      .Method("procedure Post", DataSetStep<&TDataSet::Post>)
      .Method("procedure Append", DataSetStep<&TDataSet::Append>)
      .Method("procedure Insert", DataSetStep<&TDataSet::Insert>)
      .Method("procedure Edit", DataSetStep<&TDataSet::Edit>)
      .Method("function FieldByName(const FieldName: string): TField", DataSetFieldByName)
      .Method("procedure GetFieldNames(List: TStrings)", DataSetGetFieldNames)
      .Method("function FindFirst: Boolean", DataSetFind<&TDataSet::FindFirst>)
      .Method("function FindLast: Boolean", DataSetFind<&TDataSet::FindLast>)
      .Method("function FindNext: Boolean", DataSetFind<&TDataSet::FindNext>)
      .Method("function FindPrior: Boolean", DataSetFind<&TDataSet::FindPrior>)
      .Method("procedure FreeBookmark(Bookmark: TBookmark)", DataSetFreeBookmark)
      .Method("function GetBookmark: TBookmark", DataSetGetBookmark)
      .Method("procedure GotoBookmark(Bookmark: TBookmark)", DataSetGotoBookmark)
      .Method("function Locate(const KeyFields: string; const KeyValues: Variant;"
              "Options: TLocateOptions): Boolean",
              DataSetLocate)
      .Method("function IsEmpty: Boolean", DataSetIsEmpty)
      .Method("procedure EnableControls", DataSetStep<&TDataSet::EnableControls>)
      .Method("procedure DisableControls", DataSetStep<&TDataSet::DisableControls>);
  // These 18 events all take the data set as their only argument and so share one adapter.
  for (const char* name : {"BeforeOpen", "AfterOpen", "BeforeClose", "AfterClose", "BeforeInsert",
                           "AfterInsert", "BeforeEdit", "AfterEdit", "BeforePost", "AfterPost",
                           "BeforeCancel", "AfterCancel", "BeforeDelete", "AfterDelete",
                           "BeforeScroll", "AfterScroll", "OnCalcFields", "OnNewRecord"})
    dataSet.Event(name, TfsDatasetNotifyEvent::Create);
  // OnFilterRecord also carries the var Accept flag, so it needs its own adapter.
  dataSet.Event("OnFilterRecord", TfsFilterRecordEvent::Create);

  DeclareClass(s, TParam::StaticClass(), "TPersistent").Method("procedure Clear", ParamClear);
  // Items is the default indexed property; ParamByName and FindParam take the parameter name as
  // argument 0.
  DeclareClass(s, TParams::StaticClass(), "TPersistent")
      .Method("function ParamByName(const Value: string): TParam", ParamsParamByName)
      .Method("function FindParam(const Value: string): TParam", ParamsFindParam)
      .Default("Items", "Integer", "TParam", ParamsItem);
}

} // namespace fs_idbrtti
