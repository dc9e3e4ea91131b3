/*
 * Declares the data-aware controls and the grid's column collection to a script. The registration
 * object ties TFunctions to its module name and fmoDataControls. The constructor declares the
 * enumeration and set types, then each class under the script name of its parent, attaching the
 * properties and methods served by the small functions above. Each of those functions casts self
 * with As to its class and forwards to the platform member, wrapping the result as a Variant or an
 * object handle.
 */
#include "script/bindings/fs_idbctrlsrtti.h"

#include "platform/datacontrols/DBCtrls.h"
#include "platform/datacontrols/DBGrids.h"
#include "script/fs_ibinding.h"

using namespace fs_binding;

namespace {

Variant ComboBoxText(TObject* self) {
  return Variant(As<TDBComboBox>(self).Text());
}

Variant RadioGroupItemIndex(TObject* self) {
  return Variant(As<TDBRadioGroup>(self).ItemIndex());
}
Variant RadioGroupValue(TObject* self) {
  return Variant(As<TDBRadioGroup>(self).Value());
}
// KeyValue is a Variant already, so it passes through unconverted in both directions.
Variant LookupKeyValue(TObject* self) {
  return As<TDBLookupControl>(self).KeyValue();
}
void LookupSetKeyValue(TObject* self, const Variant& value) {
  As<TDBLookupControl>(self).SetKeyValue(value);
}
Variant LookupListSelectedItem(TObject* self) {
  return Variant(As<TDBLookupListBox>(self).SelectedItem());
}
Variant LookupComboText(TObject* self) {
  return Variant(As<TDBLookupComboBox>(self).Text());
}

// Method wrappers take the call helper even when they read no arguments; procedures return Done()
// because they have no result.
Variant GridColumnsAdd(TObject* self, TfsMethodHelper&) {
  return Handle(As<TDBGridColumns>(self).Add());
}
Variant GridColumnsRebuildColumns(TObject* self, TfsMethodHelper&) {
  As<TDBGridColumns>(self).RebuildColumns();
  return Done();
}
Variant GridColumnsRestoreDefaults(TObject* self, TfsMethodHelper&) {
  As<TDBGridColumns>(self).RestoreDefaults();
  return Done();
}
// Argument 0 is the column index; this backs the collection's Default property, so a script can
// index the collection directly.
Variant ColumnsItem(TObject* self, TfsMethodHelper& call) {
  return Handle(As<TDBGridColumns>(self).Items(Integer(Arg(call, 0))));
}

TfsBindingModuleRegistration<fs_idbctrlsrtti::TFunctions> dbCtrlsRegistration("fs_idbctrlsrtti",
                                                                              fmoDataControls);

} // namespace

namespace fs_idbctrlsrtti {

void UseUnit() {}

TFunctions::TFunctions(TfsScript* script) : TfsRTTIModule(script) {
  TfsScript& s = *script;
  s.DeclareScriptEnumSet(kButtonSetNames);
  s.DeclareScriptEnum(kColumnButtonStyleNames);
  s.DeclareScriptEnumSet(kDBGridOptionsNames);

  DeclareClass(s, TDBEdit::StaticClass(), "TWinControl");
  DeclareClass(s, TDBText::StaticClass(), "TGraphicControl");
  DeclareClass(s, TDBCheckBox::StaticClass(), "TWinControl");
  DeclareClass(s, TDBComboBox::StaticClass(), "TCustomComboBox")
      .Property("Text", "String", ComboBoxText);
  DeclareClass(s, TDBListBox::StaticClass(), "TCustomListBox");
  DeclareClass(s, TDBRadioGroup::StaticClass(), "TWinControl")
      .Property("ItemIndex", "Integer", RadioGroupItemIndex)
      .Property("Value", "String", RadioGroupValue);
  DeclareClass(s, TDBMemo::StaticClass(), "TWinControl");
  DeclareClass(s, TDBImage::StaticClass(), "TCustomControl");
  DeclareClass(s, TDBNavigator::StaticClass(), "TWinControl");
  // KeyValue is the only property in this file with a setter; the others are declared with a
  // getter alone.
  DeclareClass(s, TDBLookupControl::StaticClass(), "TCustomControl")
      .Property("KeyValue", "Variant", LookupKeyValue, LookupSetKeyValue);
  DeclareClass(s, TDBLookupListBox::StaticClass(), "TDBLookupControl")
      .Property("SelectedItem", "String", LookupListSelectedItem);
  DeclareClass(s, TDBLookupComboBox::StaticClass(), "TDBLookupControl")
      .Property("Text", "String", LookupComboText);
  DeclareClass(s, TColumnTitle::StaticClass(), "TPersistent");
  DeclareClass(s, TColumn::StaticClass(), "TPersistent");
  // Items becomes the collection's default indexed property, with an Integer index and TColumn
  // items.
  DeclareClass(s, TDBGridColumns::StaticClass(), "TCollection")
      .Method("function Add: TColumn", GridColumnsAdd)
      .Method("procedure RebuildColumns", GridColumnsRebuildColumns)
      .Method("procedure RestoreDefaults", GridColumnsRestoreDefaults)
      .Default("Items", "Integer", "TColumn", ColumnsItem);
  DeclareClass(s, TDBGrid::StaticClass(), "TWinControl");
}

} // namespace fs_idbctrlsrtti
