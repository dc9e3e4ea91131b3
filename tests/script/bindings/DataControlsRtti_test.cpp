// A script puts data controls on a form over the host's table; the driver scrolls, types, ticks
// and posts through them with real key and mouse input.
#include "platform/data/MemTable.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ModalDriver.h"
#include "script/bindings/fs_iguiunits.h"
#include "tests/support/DriverFailures.h"
#include "tests/script/ScriptRunSupport.h"
#include "tests/support/TestPlatformServices.h"

#include <gtest/gtest.h>

namespace {

using script_test::RunScript;
using script_test::RunScriptIn;

// Each test gets a fresh fixture: a closed, empty table is filled with four records and left on
// the first one, a platform-services instance, the application object and one scripted-input
// driver at a time.
class DataControlsRttiTest : public ::testing::Test {
protected:
  // The fields must be defined before Open, and every record is appended and posted one by one.
  // The records are ID 1..4, NAME "Satz 1".."Satz 4" and OK false.
  DataControlsRttiTest() {
    UseScriptGuiUnits();
    table.FieldDefs()->Add("ID", ftInteger);
    table.FieldDefs()->Add("NAME", ftString, 20);
    table.FieldDefs()->Add("OK", ftBoolean);
    table.Open();
    for (int id = 1; id <= 4; ++id) {
      table.Append();
      table.FieldByName("ID")->SetAsInteger(id);
      // The "Satz n" names are what the list box and radio-group items are matched against, so
      // renaming them changes the expected indexes.
      table.FieldByName("NAME")->SetAsString("Satz " + IntToStr(id));
      table.FieldByName("OK")->SetAsBoolean(false);
      table.Post();
    }
    // The tests start on ID 1, so two Down keys land on ID 3 and one lands on ID 2.
    table.First();
  }
  // Storing the new driver in driver_ destroys any earlier one. The returned reference is only
  // valid until the next Drive call or the end of the test, which is why the loops call Uninstall
  // before driving again.
  TModalDriver& Drive(const std::string& rules) {
    driver_ = TModalDriver::FromText(rules);
    driver_->Install();
    return *driver_;
  }
  // The lambda binds the fixture's table as the script variable T of class TDataSet. It captures
  // this, so it must only run while the fixture is alive.
  std::function<void(TfsScript&)> Declare() {
    return [this](TfsScript& script) {
      script.DeclareScriptVariable("T", "TDataSet", Variant(ObjectToHandle(&table)));
    };
  }

  // Members are built in declaration order and destroyed in reverse. So the test services exist
  // before Application() is called and the table is built, and they outlive both.
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TApplication* application = Application();
  TMemTable table{nullptr};
  // This holds the driver for the current modal form; it is empty until a test calls Drive.
  std::unique_ptr<TModalDriver> driver_;
};

// The grid has the focus: two Down keys scroll (the script's key and scroll handlers see them),
// the edit takes a new name, a click in its middle ticks the check box (its mouse handler sees
// where), a click on the navigator (only its Post button shows) posts, and the button closes the
// form. The other data controls show the record.
TEST_F(DataControlsRttiTest, PascalScriptScrollsAndPostsThroughDataControls) {
  // The steps run in order against the modal form. Ed, Chk, Nav and Btn are the Name values that
  // Place gives the controls in the script.
  TModalDriver& driver =
      Drive("TForm: key Down; key Down; set Ed=Neu; click Chk; click Nav; click Btn\n");
  const auto outcome = RunScript(R"(
var F: TForm; S: TDataSource; G: TDBGrid; E: TDBEdit; C: TDBCheckBox; N: TDBNavigator;
  B: TButton; L: TDBText; CB: TDBComboBox; LB: TDBListBox; M: TDBMemo; I: TDBImage;
  Keys, Scrolls, ScrolledTo, Posts, MouseX: Integer; MouseLeft: Boolean;
procedure GridKeyDown(Sender: TObject; var Key: Word; Shift: TShiftState);
begin
  if Key = VK_DOWN then Keys := Keys + 1;
end;
procedure Scrolled(DataSet: TDataSet);
begin
  Scrolls := Scrolls + 1;
  ScrolledTo := DataSet.FieldByName('ID').AsInteger;
end;
procedure Posted(DataSet: TDataSet);
begin
  Posts := Posts + 1;
end;
procedure ChkMouseUp(Sender: TObject; Button: TMouseButton; Shift: TShiftState; X, Y: Integer);
begin
  MouseLeft := Button = mbLeft;
  MouseX := X;
end;
procedure BtnClick(Sender: TObject);
begin
  F.ModalResult := mrOk;
end;
function Place(Control: TControl; Name: String; Top: Integer): TControl;
begin
  Control.Name := Name;
  Control.Parent := F;
  Control.SetBounds(8, Top, 300, 24);
  Result := Control;
end;
begin
  F := TForm.Create(nil);
  F.SetBounds(0, 0, 420, 520);
  S := TDataSource.Create(F);
  S.DataSet := T;
  G := TDBGrid(Place(TDBGrid.Create(F), 'Grid', 8));
  G.Height := 120;
  G.DataSource := S;
  G.OnKeyDown := 'GridKeyDown';
  G.Columns.RebuildColumns;
  G.Columns[1].Title.Caption := 'Bezeichnung';
  E := TDBEdit(Place(TDBEdit.Create(F), 'Ed', 136));
  E.DataSource := S;
  E.DataField := 'NAME';
  C := TDBCheckBox(Place(TDBCheckBox.Create(F), 'Chk', 168));
  C.DataSource := S;
  C.DataField := 'OK';
  C.OnMouseUp := 'ChkMouseUp';
  N := TDBNavigator(Place(TDBNavigator.Create(F), 'Nav', 200));
  N.DataSource := S;
  N.VisibleButtons := nbPost;
  L := TDBText(Place(TDBText.Create(F), 'Txt', 232));
  L.DataSource := S;
  L.DataField := 'NAME';
  CB := TDBComboBox(Place(TDBComboBox.Create(F), 'Combo', 264));
  CB.DataSource := S;
  CB.DataField := 'NAME';
  LB := TDBListBox(Place(TDBListBox.Create(F), 'List', 296));
  LB.Items.Add('Satz 1');
  LB.DataSource := S;
  LB.DataField := 'NAME';
  M := TDBMemo(Place(TDBMemo.Create(F), 'Memo', 328));
  M.DataSource := S;
  M.DataField := 'NAME';
  I := TDBImage(Place(TDBImage.Create(F), 'Image', 360));
  B := TButton(Place(TButton.Create(F), 'Btn', 400));
  B.OnClick := 'BtnClick';
  T.AfterScroll := 'Scrolled';
  T.AfterPost := 'Posted';
  F.ActiveControl := G;
  Check(LB.ItemIndex);
  Check(F.ShowModal);
  Check(Keys);
  Check(Scrolls >= 2);
  Check(ScrolledTo);
  Check(Posts);
  Check(T.FieldByName('ID').AsInteger);
  Check(T.FieldByName('NAME').AsString);
  Check(T.FieldByName('OK').AsBoolean);
  Check(C.Checked);
  Check(MouseLeft and (MouseX > 100) and (MouseX < 200));
  Check(L.Caption);
  Check(CB.Text);
  Check(G.Columns.Count);
  Check(G.Columns[1].Title.Caption);
  G.Columns.RestoreDefaults;
  Check(G.Columns[1].Title.Caption);
  F.Free;
end.
)",
                                 Declare());
  // The error is checked first, because a failed run also cuts the list of reported values short.
  ASSERT_EQ(outcome.error, "");
  // Each value follows a Check in order. The list box is on item 0 ('Satz 1'). ShowModal returns 1
  // (mrOk, from BtnClick). There were 2 Down keys, at least two scrolls, and the cursor ends on ID
  // 3 after one post with NAME Neu and OK ticked. The click was a left click inside 100..200. The
  // text and combo show Neu. There are 3 grid columns, and the title reverts from Bezeichnung to
  // NAME after RestoreDefaults.
  const std::vector<std::string> expected = {"0",   "1",   "2",           "True", "3",    "1",
                                             "3",   "Neu", "True",        "True", "True", "Neu",
                                             "Neu", "3",   "Bezeichnung", "NAME"};
  // Asserting the count first keeps the loop below from indexing past the reported values.
  ASSERT_EQ(outcome.values.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(outcome.values[i].AsString(), expected[i]) << i;
  // DriverFailures turns the driver's record of unmet steps into the failure message.
  EXPECT_TRUE(driver.Succeeded()) << DriverFailures(driver);
}

// The radio group shows the record's value; the lookup controls show the list row of their key.
// A handler of the grid's scrolling (AfterScroll) frees the grid, or the whole form, while the
// grid still works on its key: the free waits until the grid's handling has returned.
TEST_F(DataControlsRttiTest, AfterScrollMayFreeTheScrollingGrid) {
  // The same script runs twice: once freeing only the grid, once freeing the form that owns it.
  for (const char* freed : {"G", "F"}) {
    SCOPED_TRACE(freed);
    // The fixture is built once for both passes, and the first pass leaves the cursor on ID 2.
    // Going back to First makes the second pass also scroll from ID 1 to ID 2.
    table.First();
    TModalDriver& driver = Drive("TForm: key Down; result 1\n");
    // The freed name is spliced in, giving "if Scrolls = 1 then G.Free;" or "F.Free;". Clearing
    // AfterScroll after ShowModal keeps later moves from calling the handler again.
    const auto outcome = RunScript(std::string(R"(
var F: TForm; S: TDataSource; G: TDBGrid; Scrolls: Integer;
procedure Scrolled(DataSet: TDataSet);
begin
  Scrolls := Scrolls + 1;
  if Scrolls = 1 then )") + freed + R"(.Free;
end;
begin
  F := TForm.Create(nil);
  S := TDataSource.Create(F);
  S.DataSet := T;
  G := TDBGrid.Create(F);
  G.Name := 'Grid';
  G.Parent := F;
  G.DataSource := S;
  T.AfterScroll := 'Scrolled';
  F.ActiveControl := G;
  F.ShowModal;
  T.AfterScroll := nil;
  Check(Scrolls);
  Check(T.FieldByName('ID').AsInteger);
end.
)",
                                   Declare());
    EXPECT_EQ(outcome.error, "");
    ASSERT_EQ(outcome.values.size(), 2u);
    // One scroll in total: freeing the grid during its Down key does not cause a second scroll or
    // crash the run.
    EXPECT_EQ(outcome.values[0].AsString(), "1");
    // ID 2 shows that the single Down moved the table one record from ID 1.
    EXPECT_EQ(outcome.values[1].AsString(), "2");
    // The driver is uninstalled before the next pass's Drive replaces it.
    driver.Uninstall();
  }
}

TEST_F(DataControlsRttiTest, RadioGroupAndLookupControlsFollowTheirData) {
  // A second, local table supplies the lookup list. Its two rows map code A to Apfel and code B to
  // Birne.
  TMemTable list(nullptr);
  list.FieldDefs()->Add("CODE", ftString, 1);
  list.FieldDefs()->Add("TEXT", ftString, 10);
  list.Open();
  for (const char* row : {"AApfel", "BBirne"}) {
    list.Append();
    // The first character of each row string becomes CODE, and row + 1 skips it to give TEXT.
    list.FieldByName("CODE")->SetAsString(AnsiString(row, 1));
    list.FieldByName("TEXT")->SetAsString(row + 1);
    list.Post();
  }
  // The fixture leaves the table on ID 1, so the radio group gives 0/'Satz 1', then 1/'Satz 2'
  // after Next. KeyValue B selects Birne. Setting A through the TDBLookupControl variable still
  // moves the combo, which shows Apfel and reports key A.
  const auto outcome =
      RunScript(R"(
var F: TForm; S, LS: TDataSource; R: TDBRadioGroup; LB: TDBLookupListBox;
  CB: TDBLookupComboBox; C: TDBLookupControl;
begin
  F := TForm.Create(nil);
  S := TDataSource.Create(F);
  S.DataSet := T;
  LS := TDataSource.Create(F);
  LS.DataSet := L;
  R := TDBRadioGroup.Create(F);
  R.Parent := F;
  R.Items.CommaText := '"Satz 1","Satz 2","Satz 3"';
  R.DataSource := S;
  R.DataField := 'NAME';
  Check(R.ItemIndex);
  Check(R.Value);
  T.Next;
  Check(R.ItemIndex);
  Check(R.Value);
  LB := TDBLookupListBox.Create(F);
  LB.Parent := F;
  LB.ListSource := LS;
  LB.KeyField := 'CODE';
  LB.ListField := 'TEXT';
  LB.KeyValue := 'B';
  Check(LB.SelectedItem);
  CB := TDBLookupComboBox.Create(F);
  CB.Parent := F;
  CB.ListSource := LS;
  CB.KeyField := 'CODE';
  CB.ListField := 'TEXT';
  C := CB;
  C.KeyValue := 'A';
  Check(CB.Text);
  Check(C.KeyValue);
  F.Free;
end.
)",
                [this, &list](TfsScript& script) {
                  // Declare binds T as usual, then L is added for the lookup list. The lambda
                  // holds list by reference, so it relies on the run ending before list goes out
                  // of scope.
                  Declare()(script);
                  script.DeclareScriptVariable("L", "TDataSet", Variant(ObjectToHandle(&list)));
                });
  ASSERT_EQ(outcome.error, "");
  const std::vector<std::string> expected = {"0", "Satz 1", "1", "Satz 2", "Birne", "Apfel", "A"};
  ASSERT_EQ(outcome.values.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(outcome.values[i].AsString(), expected[i]) << i;
}

// What a data control shows is the field's: a script may read it but not write it.
TEST_F(DataControlsRttiTest, ShownValuesAreReadOnly) {
  // Each statement assigns a property that only mirrors the field's value.
  for (const char* statement : {"var C: TDBCheckBox; begin C.Checked := True; end.",
                                "var R: TDBRadioGroup; begin R.Value := 'x'; end.",
                                "var L: TDBLookupListBox; begin L.SelectedItem := 'x'; end.",
                                "var L: TDBLookupComboBox; begin L.Text := 'x'; end."}) {
    const auto outcome = RunScript(statement);
    // rfind with position 0 only matches at the start, so the error must be this compile-time
    // message, not a run-time failure.
    EXPECT_EQ(outcome.error.rfind("compile: Left side cannot be assigned to", 0), 0u)
        << statement << ": " << outcome.error;
  }
}

// The other languages put an edit and a navigator on a form and post a typed value.
TEST_F(DataControlsRttiTest, OtherLanguagesPostThroughAnEdit) {
  // Each case pairs a language name accepted by RunScriptIn with a program in that language.
  struct Case {
    const char* language;
    const char* source;
  } cases[] = {
      {"C++Script", R"(
TForm F; TDataSource S; TDBEdit E; TDBNavigator N;
{
  F = new TForm(nil);
  S = new TDataSource(F); S.DataSet = T;
  E = new TDBEdit(F); E.Name = "Ed"; E.Parent = F; E.DataSource = S; E.DataField = "NAME";
  N = new TDBNavigator(F); N.Name = "Nav"; N.Parent = F; N.Top = 40; N.DataSource = S;
  N.VisibleButtons = nbPost;
  Check(F.ShowModal);
  F.Free;
}
)"},
      {"JScript", R"(
var F = new TForm(nil);
var S = new TDataSource(F); S.DataSet = T;
var E = new TDBEdit(F); E.Name = "Ed"; E.Parent = F; E.DataSource = S; E.DataField = "NAME";
var N = new TDBNavigator(F); N.Name = "Nav"; N.Parent = F; N.Top = 40; N.DataSource = S;
N.VisibleButtons = nbPost;
Check(F.ShowModal);
F.Free;
)"},
      {"BasicScript", R"(
dim F, S, E, N
F = new TForm(nil)
S = new TDataSource(F)
S.DataSet = T
E = new TDBEdit(F)
E.Name = "Ed"
E.Parent = F
E.DataSource = S
E.DataField = "NAME"
N = new TDBNavigator(F)
N.Name = "Nav"
N.Parent = F
N.Top = 40
N.DataSource = S
N.VisibleButtons = nbPost
Check(F.ShowModal)
F.Free
)"},
  };
  for (const Case& c : cases) {
    // Typing the language's own name into Ed makes each pass post a different value. The result
    // step then closes the form with 2.
    TModalDriver& driver =
        Drive("TForm: set Ed=" + std::string(c.language) + "; click Nav; result 2\n");
    const auto outcome = RunScriptIn(c.language, c.source, Declare());
    EXPECT_EQ(outcome.error, "") << c.language;
    // All three passes edit the same current record, so the field holds the last posted name,
    // which is this language's.
    EXPECT_EQ(table.FieldByName("NAME")->AsString(), c.language);
    // dsBrowse shows that the navigator's Post finished the edit instead of leaving the table in
    // edit mode.
    EXPECT_EQ(table.State(), dsBrowse) << c.language;
    ASSERT_EQ(outcome.values.size(), 1u) << c.language;
    // The driver's result 2 must come back from ShowModal as mrCancel.
    EXPECT_EQ(outcome.values[0].AsInteger(), mrCancel) << c.language;
    EXPECT_TRUE(driver.Failures().empty()) << DriverFailures(driver);
    // Uninstall before the next pass, whose Drive destroys this driver.
    driver.Uninstall();
  }
}

} // namespace
