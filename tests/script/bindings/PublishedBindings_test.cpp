// A property that a class publishes reaches scripts through its published information alone; the
// binding modules add by hand only what is not published. Scripts read and write such properties
// of forms, page controls, trees, list views, fields, data sets and parameters.
#include "platform/data/MemTable.h"
#include "platform/data/Params.h"
#include "platform/ui/Forms.h"
#include "script/bindings/fs_iextctrlsrtti.h"
#include "script/bindings/fs_iformsrtti.h"
#include "script/bindings/fs_igraphicsrtti.h"
#include "script/bindings/fs_iguiunits.h"
#include "tests/script/ScriptRunSupport.h"
#include "tests/support/TestPlatformServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using script_test::RunScript;

class PublishedBindingsTest : public ::testing::Test {
protected:
  void SetUp() override { UseScriptGuiUnits(); }
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TfsGraphicsRTTI graphicsRtti{nullptr};
  TfsFormsRTTI formsRtti{nullptr};
  TfsExtCtrlsRTTI extCtrlsRtti{nullptr};
  TApplication* application = Application();
};

// A member registered by hand under the name of a published property of its own class is never
// found (the published one comes first), so it would only mislead a reader about what runs.
TEST_F(PublishedBindingsTest, NoClassBindsAPublishedPropertyByHand) {
  const TfsItemTable& items = GlobalScriptUnit()->ItemTable();
  int classes = 0;
  for (int i = 0; i < items.Count(); ++i) {
    const auto* cls = dynamic_cast<const TfsClassVariable*>(items.At(i).Object);
    if (cls == nullptr || cls->PlatformClass == nullptr) continue;
    ++classes;
    for (const auto& member : cls->MemberList()) {
      const auto* property = dynamic_cast<const TfsPropertyHelper*>(member.get());
      const auto* indexed = dynamic_cast<const TfsMethodHelper*>(member.get());
      const bool byHand = property != nullptr ? !property->ViaTypeInfo
                                              : indexed != nullptr && indexed->IsIndexedProperty;
      if (!byHand) continue;
      EXPECT_EQ(cls->PlatformClass->FindProperty(member->ItemName()), nullptr)
          << cls->PlatformClass->ClassName() << "." << member->ItemName();
    }
  }
  // The data, form and control modules are all in.
  EXPECT_GT(classes, 100);
}

// Each case runs on fresh objects: a form with a page control, a sheet, a tree with one node and
// a list view with one item; the host's table (ID, NAME) in insert state, and its parameter list
// with one parameter. The write runs, then the read is reported.
TEST_F(PublishedBindingsTest, ScriptsReadAndWriteThePublishedProperties) {
  struct Case {
    const char* Write;
    const char* Read;
    const char* Expected;
  } cases[] = {
      {"F.ModalResult := mrCancel", "F.ModalResult", "2"},
      {"S.PageControl := PC", "IntToStr(PC.PageCount) + PC.Pages[0].Name", "1Blatt"},
      {"S.PageControl := PC; S.PageControl := nil", "PC.PageCount", "0"},
      {"N.Text := 'Stamm'", "TV.Items[0].Text", "Stamm"},
      {"N.ImageIndex := 3; N.SelectedIndex := 4; N.StateIndex := 5",
       "IntToStr(N.ImageIndex) + IntToStr(N.SelectedIndex) + IntToStr(N.StateIndex)", "345"},
      {"TV.Items.AddChild(N, 'Ast')", "IntToStr(TV.Items.Count) + IntToStr(N.Count)", "21"},
      {"LI.Caption := 'Zeile'; LI.Checked := True",
       "LV.Items[0].Caption + ' ' + VarToStr(LI.Checked)", "Zeile True"},
      {"LI.ImageIndex := 6; LI.StateIndex := 7",
       "IntToStr(LI.ImageIndex) + IntToStr(LI.StateIndex)", "67"},
      {"LI.SubItems.Add('Spalte')", "LI.SubItems[0]", "Spalte"},
      {"LV.Items.Add", "LV.Items.Count", "2"},
      {"T.FieldByName('ID').AsInteger := 42", "T.FieldByName('ID').AsString", "42"},
      {"T.FieldByName('ID').AsFloat := 7", "T.FieldByName('ID').DisplayText", "7"},
      {"T.FieldByName('NAME').AsString := 'Anna'", "T.FieldByName('NAME').Value", "Anna"},
      {"T.FieldByName('NAME').AsVariant := 'Bert'", "T.FieldByName('NAME').AsVariant", "Bert"},
      {"", "VarToStr(T.FieldByName('ID').IsNull) + IntToStr(T.FieldByName('NAME').Size)", "True20"},
      {"", "T.FieldByName('NAME').DataType = ftString", "True"},
      {"", "IntToStr(T.FieldCount) + T.Fields[1].FieldName + IntToStr(T.FieldDefs.Count)",
       "2NAME2"},
      {"T.Filter := 'ID=1'", "T.Filter", "ID=1"},
      {"T.OnFilterRecord := 'Accept'; T.Filtered := True", "T.Filtered", "True"},
      {"T.FilterOptions := foCaseInsensitive + foNoPartialCompare", "T.FilterOptions", "3"},
      {"T.Cancel", "VarToStr(T.Bof) + VarToStr(T.Eof)", "TrueTrue"},
      {"T.Active := False", "T.Active", "False"},
      {"P[0].AsInteger := 12", "P[0].AsString", "12"},
      {"P[0].Text := '3,5'", "P[0].AsFloat", "3,5"},
      {"P[0].AsCurrency := 2.25", "P[0].AsCurrency", "2,25"},
      {"P[0].AsDate := EncodeDate(2025, 1, 31)", "FormatDateTime('yyyy-mm-dd', P[0].AsDateTime)",
       "2025-01-31"},
      {"P[0].AsString := 'x'; P[0].Bound := False", "P[0].Bound", "False"},
      {"", "P[0].IsNull", "True"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Write + std::string(" / ") + c.Read);
    TMemTable table(nullptr);
    table.FieldDefs()->Add("ID", ftInteger, 0, false);
    table.FieldDefs()->Add("NAME", ftString, 20, false);
    table.Open();
    table.Append();
    TParams params;
    params.CreateParam(ftUnknown, "Menge", ptInput);
    const auto outcome =
        RunScript(std::string(R"(
var F: TForm; PC: TPageControl; S: TTabSheet; TV: TTreeView; N: TTreeNode; LV: TListView;
    LI: TListItem;
procedure Accept(DataSet: TDataSet; var Accept: Boolean);
begin
  Accept := True;
end;
begin
  F := TForm.Create(nil);
  try
    PC := TPageControl.Create(F); PC.Parent := F;
    S := TTabSheet.Create(F); S.Name := 'Blatt';
    TV := TTreeView.Create(F); TV.Parent := F; N := TV.Items.Add(nil, 'Wurzel');
    LV := TListView.Create(F); LV.Parent := F; LI := LV.Items.Add;
    )") + c.Write + ";\n    Check(" +
                      c.Read + R"();
  finally
    F.Free;
  end;
end.
)",
                  [&](TfsScript& script) {
                    script.DeclareScriptVariable("T", "TDataSet", Variant(ObjectToHandle(&table)));
                    script.DeclareScriptVariable("P", "TParams", Variant(ObjectToHandle(&params)));
                  });
    ASSERT_EQ(outcome.error, "");
    ASSERT_EQ(outcome.values.size(), 1u);
    EXPECT_EQ(AnsiToUtf8(outcome.values[0].AsString()), c.Expected);
  }
}

// What the classes publish without a writer stays read-only to scripts.
TEST_F(PublishedBindingsTest, PublishedPropertiesWithoutAWriterAreReadOnly) {
  for (const char* statement :
       {"DB.Checked := True;", "N.Count := 1;", "LV.Items.Count := 1;", "TV.Items := nil;",
        "T.Fields[0].DisplayText := 'x';", "T.Fields[0].DataType := ftString;", "T.Bof := True;",
        "P[0].IsNull := True;", "PC.PageCount := 1;"}) {
    const auto outcome =
        RunScript(std::string("var DB: TDBCheckBox; N: TTreeNode; LV: TListView; TV: TTreeView; "
                              "PC: TPageControl; T: TDataSet; P: TParams;\nbegin\n  ") +
                  statement + "\nend.\n");
    EXPECT_EQ(outcome.error.rfind("compile: Left side cannot be assigned to", 0), 0u)
        << statement << ": " << outcome.error;
  }
}

// The binding modules' members are declared when a script first looks at its class. Each case
// runs on a unit of its own, so that no earlier program has looked: a member of the class itself,
// one inherited, a result whose type names the next step, and the read-only mark, first used from
// a script.
TEST_F(PublishedBindingsTest, MembersFirstUsedFromAScriptAreAllThere) {
  struct Case {
    const char* Language;
    const char* Source;
    const char* Expected; // the checked values, joined by '|'; or the start of the error
  } cases[] = {
      {"PascalScript", R"(
var F: TForm; TV: TTreeView; N: TTreeNode;
begin
  F := TForm.Create(nil);
  TV := TTreeView.Create(F); TV.Parent := F;
  N := TV.Items.Add(nil, 'a');
  Check(TV.Items.AddChild(N, 'b').Text);
  TV.FullExpand;
  Check(TV.Items.Count);
  F.Hide;
  F.Free;
end.
)",
       "b|2"},
      {"C++Script", R"(
TForm F; TTreeView TV; TTreeNode N;
{
  F = new TForm(nil);
  TV = new TTreeView(F); TV.Parent = F;
  N = TV.Items.Add(nil, "a");
  Check(TV.Items.AddChild(N, "b").Text);
  TV.FullExpand;
  Check(TV.Items.Count);
  F.Hide;
  F.Free;
}
)",
       "b|2"},
      {"PascalScript", "var TV: TTreeView;\nbegin\n  TV.Items := nil;\nend.\n",
       "compile: Left side cannot be assigned to"},
      {"C++Script", "TTreeView TV;\n{\n  TV.Items = nil;\n}\n",
       "compile: Left side cannot be assigned to"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Language) + c.Source);
    auto unit = std::make_unique<TfsScript>(nullptr);
    unit->InstallBindingModules();
    const auto outcome = script_test::RunScriptIn(
        c.Language, c.Source, [&unit](TfsScript& script) { script.ParentScript = unit.get(); });
    std::string seen = outcome.error;
    for (const Variant& value : outcome.values)
      seen += (seen.empty() ? "" : "|") + AnsiToUtf8(value.AsString());
    EXPECT_EQ(seen.rfind(c.Expected, 0), 0u) << seen;
  }
}

} // namespace
