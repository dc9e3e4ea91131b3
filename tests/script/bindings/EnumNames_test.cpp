// The published properties and the script vocabulary read their enumeration names from the same
// tables: every enumeration a bound class publishes round-trips between names and ordinals, and
// wherever a script declares the same type, its constants carry the same names and ordinals.
#include "platform/ui/Forms.h"
#include "script/bindings/fs_iextctrlsrtti.h"
#include "script/bindings/fs_iformsrtti.h"
#include "script/bindings/fs_igraphicsrtti.h"
#include "script/bindings/fs_iguiunits.h"
#include "script/fs_iclasses.h"
#include "script/fs_iclassesrtti.h"
#include "tests/script/ScriptRunSupport.h"
#include "tests/support/TestPlatformServices.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

class EnumNamesTest : public ::testing::Test {
protected:
  void SetUp() override { UseScriptGuiUnits(); }

  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TfsClassesRTTI classesRtti{nullptr};
  TfsGraphicsRTTI graphicsRtti{nullptr};
  TfsFormsRTTI formsRtti{nullptr};
  TfsExtCtrlsRTTI extCtrlsRtti{nullptr};
  TApplication* application = Application();
};

// Script enumerations by type name: constant name (upper case) -> value.
using ScriptEnums = std::map<std::string, std::map<std::string, int>>;

ScriptEnums ScriptEnumerations(const TfsScript& script) {
  ScriptEnums enums;
  const TfsItemTable& items = script.ItemTable();
  for (int i = 0; i < items.Count(); ++i) {
    const auto* item = dynamic_cast<const TfsVariable*>(items.At(i).Object);
    if (item == nullptr || item->TypeCode != fvtEnum || SameText(item->ItemName(), item->TypeText))
      continue;
    enums[UpperCase(item->TypeText)][UpperCase(item->ItemName())] = item->StoredValue.AsInteger();
  }
  return enums;
}

TEST_F(EnumNamesTest, PublishedEnumerationsRoundTripAndAgreeWithTheScriptConstants) {
  TfsScript* global = GlobalScriptUnit();
  const ScriptEnums scriptEnums = ScriptEnumerations(*global);
  ASSERT_FALSE(scriptEnums.empty());

  std::set<std::string> checkedTypes, sharedTypes;
  const TfsItemTable& items = global->ItemTable();
  for (int i = 0; i < items.Count(); ++i) {
    const auto* bound = dynamic_cast<const TfsClassVariable*>(items.At(i).Object);
    if (bound == nullptr || bound->PlatformClass == nullptr) continue;
    for (const TPropInfo* prop : bound->PlatformClass->PropertyList()) {
      if ((prop->Kind != tkEnumeration && prop->Kind != tkSet) || prop->IsBoolean()) continue;
      SCOPED_TRACE(bound->PlatformClass->ClassName() + "." + prop->Name + ": " + prop->TypeName);
      ASSERT_FALSE(prop->EnumNames.empty());
      checkedTypes.insert(prop->TypeName);
      for (int ordinal = 0; ordinal < static_cast<int>(prop->EnumNames.size()); ++ordinal)
        EXPECT_EQ(prop->EnumValue(UpperCase(prop->EnumName(ordinal))), ordinal);
      EXPECT_EQ(prop->EnumName(static_cast<int>(prop->EnumNames.size())), "");

      // A script may declare fewer values than the platform publishes, never others.
      auto script = scriptEnums.find(UpperCase(prop->TypeName));
      if (script == scriptEnums.end()) continue;
      sharedTypes.insert(prop->TypeName);
      for (const auto& [name, value] : script->second) {
        const int ordinal = prop->EnumValue(name);
        ASSERT_GE(ordinal, 0) << name;
        EXPECT_EQ(value, prop->Kind == tkSet ? 1 << ordinal : ordinal) << name;
      }
      for (std::size_t ordinal = 0; ordinal < script->second.size(); ++ordinal)
        EXPECT_TRUE(script->second.count(UpperCase(prop->EnumNames[ordinal]))) << ordinal;
    }
  }
  // The walk reached the controls, the graphics, the forms and the data controls.
  for (const char* type : {"TAlign", "TBorderStyle", "TFontStyles", "TDBGridOptions"})
    EXPECT_TRUE(checkedTypes.count(type)) << type;
  for (const char* type : {"TAlign", "TPosition", "TFontStyles", "TShapeType", "TOpenOptions"})
    EXPECT_TRUE(sharedTypes.count(type)) << type;
}

// The form's border style is an integer constant for scripts and an enumeration for the
// published property: a script writes it by constant and reads back what a store wrote by name.
TEST_F(EnumNamesTest, ScriptConstantsAndStoredNamesMeanTheSameValues) {
  TForm* form = nullptr;
  const auto outcome = script_test::RunScript(
      R"(
var E: TEdit;
begin
  Form.BorderStyle := bsDialog;
  Check(Form.BorderStyle);
  Check(Form.Position = poDesktopCenter);
  Check(Form.Font.Style = fsBold + fsStrikeOut);
  E := TEdit.Create(Form);
  E.Align := alClient;
  Check(E.Align = 5);
end.
)",
      [&form](TfsScript& script) {
        form = new TForm(nullptr);
        SetPropValue(form, "Position", Variant(AnsiString("poDesktopCenter")));
        SetPropValue(form->Font(), "Style", Variant(9)); // fsBold, fsStrikeOut
        script.DeclareScriptObject("Form", form);
      });
  std::unique_ptr<TForm> owned(form);
  ASSERT_EQ(outcome.error, "");
  ASSERT_EQ(outcome.values.size(), 4u);
  EXPECT_EQ(outcome.values[0].AsInteger(), bsDialog);
  EXPECT_EQ(
      GetPropInfo(form, "BorderStyle")->EnumName(GetPropValue(form, "BorderStyle").AsInteger()),
      "bsDialog");
  for (std::size_t i = 1; i < outcome.values.size(); ++i)
    EXPECT_TRUE(outcome.values[i].AsBoolean()) << i;
}

} // namespace
