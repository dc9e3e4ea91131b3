// Scripts build forms from the bound classes and react to real input sent by the modal driver.
#include "platform/ui/Forms.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/ModalDriver.h"
#include "script/bindings/fs_iformsrtti.h"
#include "script/bindings/fs_igraphicsrtti.h"
#include "tests/script/ScriptRunSupport.h"
#include "tests/support/TestPlatformServices.h"

#include <gtest/gtest.h>

namespace {

using script_test::RunScript;
using script_test::RunScriptIn;

class FormsRttiTest : public ::testing::Test {
protected:
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  // As the hosts do: placing the components states that the bindings are wanted.
  TfsGraphicsRTTI graphicsRtti{nullptr};
  TfsFormsRTTI formsRtti{nullptr};
  // A GUI program has its application object before it runs scripts.
  TApplication* application = Application();
};

std::string Describe(const script_test::ScriptOutcome& outcome) {
  return outcome.error;
}

// The form is built by the script; the driver types into the edit (key events fire), presses F2
// and clicks the button, whose handler closes the form; CloseQuery refuses until then.
TEST_F(FormsRttiTest, PascalScriptBuildsAndDrivesAModalForm) {
  auto driver = TModalDriver::FromText("TForm: set Ed=ab; key F2; click Btn\n");
  driver->Install();
  const auto outcome = RunScript(R"(
var F: TForm; B: TButton; E: TEdit; LastKey, Clicks, Queries, Presses: Integer;
procedure BtnClick(Sender: TObject);
begin
  Clicks := Clicks + 1;
  F.ModalResult := mrOk;
end;
procedure EdKeyDown(Sender: TObject; var Key: Word; Shift: TShiftState);
begin
  LastKey := Key;
end;
procedure EdKeyPress(Sender: TObject; var Key: Char);
begin
  Presses := Presses + 1;
  if Key = 'b' then Key := 'B';
end;
procedure FormCloseQuery(Sender: TObject; var CanClose: Boolean);
begin
  Queries := Queries + 1;
  CanClose := Clicks > 0;
end;
begin
  F := TForm.Create(nil);
  F.Caption := 'Preis';
  F.SetBounds(10, 10, 300, 200);
  E := TEdit.Create(F);
  E.Name := 'Ed';
  E.Parent := F;
  E.OnKeyDown := 'EdKeyDown';
  E.OnKeyPress := 'EdKeyPress';
  B := TButton.Create(F);
  B.Name := 'Btn';
  B.Parent := F;
  B.Caption := 'OK';
  B.SetBounds(10, 50, 80, 25);
  B.OnClick := 'BtnClick';
  F.OnCloseQuery := 'FormCloseQuery';
  Check(F.ShowModal);
  Check(F.ModalResult);
  Check(Clicks);
  Check(LastKey);
  Check(Presses);
  Check(E.Text);
  Check(TControl(E).Parent = F);
  Check(F.Caption);
  F.Free;
end.
)");
  ASSERT_EQ(outcome.error, "") << Describe(outcome);
  ASSERT_EQ(outcome.values.size(), 8u);
  EXPECT_EQ(outcome.values[0].AsInteger(), mrOk);
  EXPECT_EQ(outcome.values[1].AsInteger(), mrOk);
  EXPECT_EQ(outcome.values[2].AsInteger(), 1);
  EXPECT_EQ(outcome.values[3].AsInteger(), 113); // F2 was the last key down in the edit
  EXPECT_EQ(outcome.values[4].AsInteger(), 2);
  EXPECT_EQ(outcome.values[5].AsString(), "aB"); // the handler changed the typed character
  EXPECT_TRUE(outcome.values[6].AsBoolean());
  EXPECT_EQ(outcome.values[7].AsString(), "Preis");
  EXPECT_TRUE(driver->Succeeded()) << (driver->Failures().empty() ? "" : driver->Failures()[0]);
  driver->Uninstall();
}

// Constants, enumerations and sets of the graphics and forms bindings, and drawing on a bitmap.
TEST_F(FormsRttiTest, ConstantsSetsAndBitmapCanvas) {
  const auto outcome = RunScript(R"(
var B: TBitmap; L: TListBox;
begin
  Check(clRed); Check(clBtnFace); Check(clNone); Check(VK_F2); Check(VK_NUMPAD9);
  Check(crSizeAll); Check(mrYesToAll); Check(alClient); Check(ssDouble);
  Check(fsBold + fsItalic);
  B := TBitmap.Create;
  B.Canvas.Pixels[10, 20] := clBlue;
  Check(B.Width);
  Check(B.Canvas.TextWidth('WWW') > B.Canvas.TextWidth('i'));
  B.Free;
  L := TListBox.Create(nil);
  Check(L.SelCount);
  L.Free;
  Check(Application.ExeName <> '');
end.
)");
  ASSERT_EQ(outcome.error, "") << Describe(outcome);
  ASSERT_EQ(outcome.values.size(), 14u);
  // A bitmap keeps no size while one dimension is 0, so the pixel written above lands nowhere.
  const int expected[] = {
      255, static_cast<int>(0x8000000F), 0x1FFFFFFF, 113, 105, -22, 10, 5, 64, 3, 0};
  for (std::size_t i = 0; i < std::size(expected); ++i)
    EXPECT_EQ(outcome.values[i].AsInteger(), expected[i]) << i;
  EXPECT_TRUE(outcome.values[11].AsBoolean());
  EXPECT_EQ(outcome.values[12].AsInteger(), -1); // no MultiSelect
  EXPECT_TRUE(outcome.values[13].AsBoolean());
}

// A list box with MultiSelect keeps a selected state per item for scripts; an index outside the
// items is the list's index error.
TEST_F(FormsRttiTest, ListBoxMultipleSelection) {
  const auto outcome = RunScript(R"(
var L: TListBox;
begin
  L := TListBox.Create(nil);
  L.Items.Add('a'); L.Items.Add('b'); L.Items.Add('c'); L.Items.Add('d');
  Check(L.MultiSelect);
  Check(L.ExtendedSelect);
  L.MultiSelect := True;
  L.Selected[2] := True;
  L.Selected[0] := True;
  Check(L.SelCount);
  Check(L.Selected[2]);
  Check(L.Selected[1]);
  L.Selected[2] := False;
  Check(L.SelCount);
  L.Free;
end.
)");
  ASSERT_EQ(outcome.error, "") << Describe(outcome);
  ASSERT_EQ(outcome.values.size(), 6u);
  EXPECT_FALSE(outcome.values[0].AsBoolean());
  EXPECT_TRUE(outcome.values[1].AsBoolean());
  EXPECT_EQ(outcome.values[2].AsInteger(), 2);
  EXPECT_TRUE(outcome.values[3].AsBoolean());
  EXPECT_FALSE(outcome.values[4].AsBoolean());
  EXPECT_EQ(outcome.values[5].AsInteger(), 1);

  const auto outside = RunScript(R"(
var L: TListBox;
begin
  L := TListBox.Create(nil);
  try
    L.MultiSelect := True;
    L.Items.Add('a');
    L.Selected[1] := True;
  finally
    L.Free;
  end;
end.
)");
  EXPECT_NE(outside.error.find("Index der Liste"), std::string::npos) << outside.error;
}

// An event the instance's class does not publish is a run-time error, not a silent write.
TEST_F(FormsRttiTest, EventOfAnUnpublishedPropertyIsARunTimeError) {
  const auto outcome = RunScript(R"(
var L: TLabel;
procedure Handler(Sender: TObject); begin end;
begin
  L := TLabel.Create(nil);
  try
    TControl(L).OnCanResize := 'Handler';
    Check('written');
  finally
    L.Free;
  end;
end.
)");
  EXPECT_NE(outcome.error, "");
}

// The same form in the other three languages: create, set members, attach a handler, run modally.
TEST_F(FormsRttiTest, OtherLanguagesDriveAForm) {
  struct Case {
    const char* language;
    const char* source;
  } cases[] = {
      {"C++Script", R"(
TForm F; TButton B;
void BtnClick(TObject Sender) { F.ModalResult = mrCancel; }
{
  F = new TForm(nil);
  B = new TButton(F);
  B.Name = "Btn"; B.Parent = F; B.OnClick = "BtnClick";
  Check(F.ShowModal);
  F.Free;
}
)"},
      {"JScript", R"(
var F, B;
function BtnClick(Sender) { F.ModalResult = mrCancel; }
F = new TForm(nil);
B = new TButton(F);
B.Name = "Btn"; B.Parent = F; B.OnClick = "BtnClick";
Check(F.ShowModal);
F.Free;
)"},
      {"BasicScript", R"(
dim F, B
sub BtnClick(Sender)
  F.ModalResult = mrCancel
end sub
F = new TForm(nil)
B = new TButton(F)
B.Name = "Btn"
B.Parent = F
B.OnClick = "BtnClick"
Check(F.ShowModal)
F.Free
)"},
  };
  for (const Case& c : cases) {
    auto driver = TModalDriver::FromText("TForm: click Btn\n");
    driver->Install();
    const auto outcome = RunScriptIn(c.language, c.source);
    EXPECT_EQ(outcome.error, "") << c.language;
    ASSERT_EQ(outcome.values.size(), 1u) << c.language;
    EXPECT_EQ(outcome.values[0].AsInteger(), mrCancel) << c.language;
    EXPECT_TRUE(driver->Succeeded()) << c.language;
    driver->Uninstall();
  }
}

} // namespace
