// Scripts reach the additional controls: every bound class, its own members and a sample of its
// published properties, and forms of those controls driven modally by real input.
#include "platform/ui/Forms.h"
#include "platform/ui/ModalDriver.h"
#include "script/bindings/fs_iextctrlsrtti.h"
#include "script/bindings/fs_iformsrtti.h"
#include "script/bindings/fs_igraphicsrtti.h"
#include "tests/script/ScriptRunSupport.h"
#include "tests/support/TestPlatformServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using script_test::RunScript;
using script_test::RunScriptIn;

// Members are initialized in declaration order: the test platform services are installed first,
// then the graphics, forms and additional-controls script modules are built with a nil argument,
// then the application is fetched.
class ExtCtrlsRttiTest : public ::testing::Test {
protected:
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TfsGraphicsRTTI graphicsRtti{nullptr};
  TfsFormsRTTI formsRtti{nullptr};
  TfsExtCtrlsRTTI extCtrlsRtti{nullptr};
  TApplication* application = Application();
};

// Turns every checked value into UTF-8 text, so a whole run compares with one vector of
// std::string literals and one EXPECT_EQ shows each differing position.
std::vector<std::string> Texts(const script_test::ScriptOutcome& outcome) {
  std::vector<std::string> texts;
  for (const Variant& value : outcome.values)
    texts.push_back(AnsiToUtf8(value.AsString()));
  return texts;
}

// The module's own members on every class that has some, published properties of the others,
// and enumeration values; each Check's expected text stands next to it.
TEST_F(ExtCtrlsRttiTest, PascalReachesTheClassesAndTheirMembers) {
  // Each Check records one value in order; the trailing script comments give the texts the
  // expected list below repeats.
  const auto outcome = RunScript(R"(
var F: TForm; PC, PC2: TPageControl; S0, S1, S2: TTabSheet; SB: TStatusBar; P: TStatusPanel;
    TV: TTreeView; N, C: TTreeNode; LV: TListView; LI: TListItem; Col: TListColumn;
    CL: TCheckListBox; L: TStringList;
begin
  F := TForm.Create(nil);
  PC := TPageControl.Create(F); PC.Parent := F;
  S0 := TTabSheet.Create(F); S0.PageControl := PC; S0.Caption := 'Eins';
  S1 := TTabSheet.Create(F); S1.PageControl := PC; S1.Caption := 'Zwei';
  S2 := TTabSheet.Create(F); S2.PageControl := PC; S2.Caption := 'Drei';
  Check(PC.PageCount);                       // 3
  Check(PC.Pages[0].Caption);                // Eins
  PC.ActivePage := S0;
  PC.SelectNextPage(False);                  // wraps to the last page
  Check(PC.ActivePage.Caption);              // Drei
  PC.SelectNextPage(True);
  Check(PC.ActivePageIndex);                 // 0
  PC2 := TPageControl.Create(F); PC2.Parent := F;
  S1.PageControl := PC2;                     // moves the sheet
  Check(IntToStr(PC.PageCount) + IntToStr(PC2.PageCount) + S1.PageControl.Name); // 21
  Check(S2.PageIndex);                       // 1

  SB := TStatusBar.Create(F); SB.Parent := F;
  P := SB.Panels.Add;
  P.Text := 'Bereit'; P.Width := 120; P.Bevel := pbRaised;
  Check(SB.Panels.Items[0].Text + IntToStr(SB.Panels.Items[0].Width)); // Bereit120
  Check(SB.Panels.Items[0].Bevel);           // 2

  TV := TTreeView.Create(F); TV.Parent := F;
  N := TV.Items.Add(nil, 'x');
  C := TV.Items.AddChild(N, 'Kind');
  TV.Items.AddChild(N, 'Kind2');
  TV.Items.Add(N, 'y');                      // a sibling of N: top level
  Check(TV.Items[0].Text);                   // x
  Check(TV.Items.Count);                     // 4
  Check(N.Count);                            // 2
  Check(TV.Items.Item[3].Text);              // y
  C.Data := 4711; C.ImageIndex := 3; C.SelectedIndex := 4; C.StateIndex := 5;
  Check(C.Data + C.ImageIndex + C.SelectedIndex + C.StateIndex); // 4723
  TV.Selected := C;
  Check(TV.Selected.Text);                   // Kind
  TV.FullExpand;
  Check(N.Expanded);                         // True
  TV.FullCollapse;
  Check(N.Expanded);                         // False
  TV.Items.Delete(C);
  TV.Items[1].Delete;
  Check(IntToStr(N.Count) + IntToStr(TV.Items.Count)); // 02
  TV.Items.BeginUpdate; TV.Items.Clear; TV.Items.EndUpdate;
  Check(TV.Items.Count);                     // 0

  LV := TListView.Create(F); LV.Parent := F;
  LV.ViewStyle := vsReport;
  Col := LV.Columns.Add; Col.Caption := 'Artikel';
  LV.Columns.Add.Caption := 'Preis';
  Check(LV.Columns[1].Caption);              // Preis
  LV.Items.BeginUpdate;
  LI := LV.Items.Add;
  LI.Caption := 'A1'; LI.SubItems.Add('12,50'); LI.Checked := True; LI.Data := 7;
  LI.ImageIndex := 2; LI.StateIndex := 1;
  LV.Items.Add.Caption := 'A2';
  LV.Items.EndUpdate;
  LV.Items[1].Selected := True;
  Check(LV.Items[1].Selected);               // True
  Check(LV.Items.Item[0].SubItems[0]);       // 12,50
  Check(LI.Data + LI.ImageIndex + LI.StateIndex); // 10
  L := TStringList.Create; L.Add('9,99'); L.Add('Stk');
  LI.SubItems := L; L.Free;
  Check(LI.SubItems.Count);                  // 2
  LV.Items.Delete(0);
  Check(LV.Items[0].Caption);                // A2
  LV.Items[0].Delete;
  LV.Items.Add; LV.Items.Clear;
  Check(LV.Items.Count);                     // 0

  CL := TCheckListBox.Create(F); CL.Parent := F;
  CL.Items.Add('a'); CL.Items.Add('b');
  CL.Checked[1] := True;
  Check(CL.Checked[1] and not CL.Checked[0]); // True
  CL.Items.Insert(0, 'neu');                  // the mark moves with its line
  Check(CL.Checked[2]);                       // True
  F.Free;
end.
)");
  ASSERT_EQ(outcome.error, "");
  // Worked examples: after S1 moves, PC keeps two pages and PC2 one, and S1's control has no name
  // set, giving 21; 4711 + 3 + 4 + 5 = 4723; deleting Kind and then the node at index 1, Kind2,
  // leaves N with no children and two nodes in all, giving 02; LI's 7 + 2 + 1 = 10.
  const std::vector<std::string> expected = {
      "3",     "Eins", "Drei",  "0",    "21",   "1",    "Bereit120", "2",    "x",
      "4",     "2",    "y",     "4723", "Kind", "True", "False",     "02",   "0",
      "Preis", "True", "12,50", "10",   "2",    "A2",   "0",         "True", "True"};
  // One comparison of the full lists also catches a missing or extra Check.
  EXPECT_EQ(Texts(outcome), expected);
}

// The enumerations in order, the integer type between them, and published properties of the
// classes that add no members of their own, each set and read back.
TEST_F(ExtCtrlsRttiTest, EnumerationsAndPublishedProperties) {
  // The first 26 Checks are enumeration constants, then the integer type TNumGlyphs takes 2, then
  // each published property is written and read back.
  const auto outcome = RunScript(R"(
var F: TForm; Sh: TShape; Im: TImage; Bv: TBevel; T: TTimer; Pn: TPanel; Sp: TSplitter;
    BB: TBitBtn; SpB: TSpeedButton; TC: TTabControl; TB: TTrackBar; PB: TProgressBar;
    TBar: TToolBar; TBtn: TToolButton; DP: TDateTimePicker; MC: TMonthCalendar;
    RE: TRichEdit; G: TNumGlyphs; LV: TListView; TV: TTreeView;
begin
  Check(stCircle); Check(bsRaised); Check(bsSpacer); Check(rsPattern); Check(blGlyphBottom);
  Check(bsExclusive); Check(bsNew); Check(bkAll); Check(tpRight); Check(tsFlatButtons);
  Check(psOwnerDraw); Check(pbRaised); Check(stBoth); Check(trVertical); Check(tmBoth);
  Check(tsManual); Check(pbVertical); Check(iaLeft); Check(arSnapToGrid); Check(vsReport);
  Check(tbsDivider); Check(dtkTime); Check(dmUpDown); Check(dfLong); Check(dtaRight);
  Check(dowLocaleDefault);
  G := 2; Check(G);
  F := TForm.Create(nil);
  Sh := TShape.Create(F); Sh.Parent := F; Sh.Shape := stEllipse; Sh.Brush.Color := clRed;
  Check(IntToStr(Sh.Shape) + '/' + IntToStr(Sh.Brush.Color));
  Im := TImage.Create(F); Im.Stretch := True; Check(Im.Stretch);
  Bv := TBevel.Create(F); Bv.Style := bsRaised; Check(Bv.Style);
  T := TTimer.Create(F); T.Interval := 250; T.Enabled := False; Check(T.Interval);
  Pn := TPanel.Create(F); Pn.Caption := 'Tafel'; Pn.BevelOuter := bvLowered;
  Check(Pn.Caption + IntToStr(Pn.BevelOuter));
  Sp := TSplitter.Create(F); Sp.MinSize := 40; Sp.ResizeStyle := rsUpdate;
  Check(Sp.MinSize + Sp.ResizeStyle);
  BB := TBitBtn.Create(F); BB.Kind := bkCancel; BB.Layout := blGlyphTop;
  Check(IntToStr(BB.Kind) + IntToStr(BB.Layout));
  SpB := TSpeedButton.Create(F); SpB.GroupIndex := 1; SpB.Down := True; SpB.Flat := True;
  Check(SpB.Down and SpB.Flat);
  TC := TTabControl.Create(F); TC.Parent := F; TC.Tabs.Add('A'); TC.Tabs.Add('B');
  TC.TabIndex := 1; Check(TC.TabIndex);
  TB := TTrackBar.Create(F); TB.Max := 20; TB.Position := 15; TB.Orientation := trVertical;
  Check(IntToStr(TB.Position) + '/' + IntToStr(TB.Orientation));
  PB := TProgressBar.Create(F); PB.Max := 50; PB.Position := 80; Check(PB.Position);
  TBar := TToolBar.Create(F); TBar.Parent := F; TBar.ShowCaptions := True;
  TBtn := TToolButton.Create(F); TBtn.Parent := TBar; TBtn.Style := tbsCheck;
  TBtn.Caption := 'Knopf'; Check(TBtn.Caption + IntToStr(TBtn.Style));
  DP := TDateTimePicker.Create(F); DP.Kind := dtkTime; DP.CalColors.TextColor := clBlue;
  Check(IntToStr(DP.Kind) + '/' + IntToStr(DP.CalColors.TextColor));
  MC := TMonthCalendar.Create(F); MC.FirstDayOfWeek := dowSunday; MC.WeekNumbers := True;
  Check(MC.FirstDayOfWeek);
  RE := TRichEdit.Create(F); RE.Parent := F; RE.Lines.Add('Zeile'); RE.ReadOnly := True;
  Check(RE.Lines[0]); Check(RE.ReadOnly); Check(TCustomRichEdit(RE).ClassName);
  LV := TListView.Create(F); LV.IconOptions.Arrangement := iaLeft;
  Check(LV.IconOptions.Arrangement);
  TV := TTreeView.Create(F); TV.Parent := F; TV.SortType := stText;
  TV.Items.Add(nil, 'b'); TV.Items.Add(nil, 'a');
  Check(TV.Items[0].Text);
  F.Free;
end.
)");
  ASSERT_EQ(outcome.error, "");
  // Traced: stEllipse reads 4 with clRed 255; Sp.MinSize 40 plus rsUpdate's 2 gives 42;
  // PB.Position written as 80 with Max 50 reads 50; clBlue reads 16711680; dowSunday reads 6; the
  // tree sorted by text lists a first though b was added first; the cast object still names
  // TRichEdit.
  const std::vector<std::string> expected = {
      "5",   "1",      "6",    "3",         "3",    "3", "2",    "10",    "3",      "2",
      "1",   "2",      "3",    "1",         "2",    "2", "1",    "1",     "5",      "3",
      "4",   "1",      "1",    "1",         "1",    "7", "2",    "4/255", "True",   "1",
      "250", "Tafel1", "42",   "22",        "True", "1", "15/1", "50",    "Knopf1", "1/16711680",
      "6",   "Zeile",  "True", "TRichEdit", "1",    "a"};
  EXPECT_EQ(Texts(outcome), expected);
}

// Read-only members cannot be written: the compiler refuses the script.
TEST_F(ExtCtrlsRttiTest, ReadOnlyMembersAreCompileErrors) {
  // Each statement writes a member the binding exposes only for reading; the whole script must
  // fail to compile.
  const char* statements[] = {
      "PC.PageCount := 2;",
      "PC.Pages[0] := nil;",
      "TV.Items.Count := 1;",
      "SB.Panels.Items[0] := nil;",
  };
  for (const char* statement : statements) {
    // The variables are never created; compilation fails before anything runs, so their nil values
    // never matter.
    const auto outcome = RunScript(std::string("var PC: TPageControl; TV: TTreeView; "
                                               "SB: TStatusBar;\nbegin\n  ") +
                                   statement + "\nend.\n");
    EXPECT_NE(outcome.error.find("Left side cannot be assigned to"), std::string::npos)
        << statement << ": " << outcome.error;
  }
}

// Bad references reach the script as run-time errors: an index beyond the pages, a node of
// another view as the selection, a dead node.
TEST_F(ExtCtrlsRttiTest, BadReferencesAreRunTimeErrors) {
  // Each body must fail at run time: a page index on a control without pages, a node of TV2 made
  // TV's selection, a read from a deleted node, an item index on an empty tree, and a node of TV2
  // as a parent in TV.
  const char* bodies[] = {
      "Check(PC.Pages[3].Caption);",
      "TV.Selected := TV2.Items.Add(nil, 'fremd');",
      "N := TV.Items.Add(nil, 'x'); N.Delete; Check(N.Text);",
      "Check(TV.Items[0].Text);",
      "TV.Items.Add(TV2.Items.Add(nil, 'fremd'), 'x');",
  };
  for (const char* body : bodies) {
    // The body sits inside try/finally, so the form and its controls are freed even when the body
    // raises.
    const auto outcome = RunScript(std::string(R"(
var F: TForm; PC: TPageControl; TV, TV2: TTreeView; N: TTreeNode;
begin
  F := TForm.Create(nil);
  try
    PC := TPageControl.Create(F); PC.Parent := F;
    TV := TTreeView.Create(F); TV.Parent := F;
    TV2 := TTreeView.Create(F); TV2.Parent := F;
    )") + body + R"(
  finally
    F.Free;
  end;
end.
)");
    EXPECT_NE(outcome.error, "") << body;
    // No value may be recorded: the error must come before the body's Check, as in reading N.Text
    // after N.Delete.
    EXPECT_TRUE(outcome.values.empty()) << body;
  }
}

// A form of extra controls shown modally: the driver clicks and types as a user would; the
// script's handlers see the platform's arguments (the button, the point, the key, the sender)
// and the timer, run by the test clock, closes the form on its second tick.
TEST_F(ExtCtrlsRttiTest, PascalFormOfExtraControlsDrivenByInput) {
  // One rule acts on the modal form in order: it clicks the named controls, sends keys after the
  // clicks, and waits twice 500, the timer's interval, so the second tick sets ModalResult and
  // closes the form.
  auto driver = TModalDriver::FromText(
      "TForm: click SpB; click TV; key Down; click TB; key Right; click CL; key Space; "
      "click TC; key Right; click PC; key Ctrl+Tab; wait 500; wait 500\n");
  // Installed before the script runs, so it is in place when ShowModal starts.
  driver->Install();
  // Handlers are attached by assigning the procedure's name as a string to the event property.
  const auto outcome = RunScript(R"(
var F: TForm; SpB: TSpeedButton; TV: TTreeView; TB: TTrackBar; CL: TCheckListBox;
    TC: TTabControl; PC: TPageControl; S: TTabSheet; T: TTimer; PB: TPaintBox;
    Clicks, DownButton, DownX, DownY, ClickedNode, TrackKey, Ticks, Paints: Integer;
    Ticker, Painter: TObject;
procedure SpeedClick(Sender: TObject);
begin
  Clicks := Clicks + 1;
end;
procedure TreeMouseDown(Sender: TObject; Button: TMouseButton; Shift: TShiftState; X, Y: Integer);
begin
  DownButton := Button; DownX := X; DownY := Y;
end;
procedure TreeMouseUp(Sender: TObject; Button: TMouseButton; Shift: TShiftState; X, Y: Integer);
begin
  ClickedNode := TV.Selected.AbsoluteIndex;
end;
procedure TrackKeyDown(Sender: TObject; var Key: Word; Shift: TShiftState);
begin
  TrackKey := Key;
end;
procedure TimerTick(Sender: TObject);
begin
  Ticks := Ticks + 1;
  Ticker := Sender;
  if Ticks = 2 then F.ModalResult := mrOk;
end;
procedure PaintBoxPaint(Sender: TObject);
begin
  Paints := Paints + 1;
  Painter := Sender;
end;
function Sheet(const Title: string): TTabSheet;
begin
  Result := TTabSheet.Create(F);
  Result.PageControl := PC;
  Result.Caption := Title;
end;
begin
  F := TForm.Create(nil);
  F.SetBounds(0, 0, 500, 300);
  SpB := TSpeedButton.Create(F); SpB.Name := 'SpB'; SpB.Parent := F;
  SpB.SetBounds(10, 10, 30, 30); SpB.OnClick := 'SpeedClick';
  TV := TTreeView.Create(F); TV.Name := 'TV'; TV.Parent := F;
  TV.SetBounds(10, 50, 150, 120); TV.OnMouseDown := 'TreeMouseDown';
  TV.OnMouseUp := 'TreeMouseUp';
  TV.Items.Add(nil, 'eins'); TV.Items.Add(nil, 'zwei'); TV.Items.Add(nil, 'drei');
  TV.Items.Add(nil, 'vier'); TV.Items.Add(nil, 'fuenf'); TV.Items.Add(nil, 'sechs');
  TB := TTrackBar.Create(F); TB.Name := 'TB'; TB.Parent := F;
  TB.SetBounds(200, 10, 200, 30); TB.Max := 10; TB.OnKeyDown := 'TrackKeyDown';
  CL := TCheckListBox.Create(F); CL.Name := 'CL'; CL.Parent := F;
  CL.SetBounds(200, 50, 100, 17); CL.Items.Add('a'); CL.Items.Add('b');
  TC := TTabControl.Create(F); TC.Name := 'TC'; TC.Parent := F;
  TC.SetBounds(200, 80, 100, 30); // its middle is on the first tab
  TC.Tabs.Add('Erste Seite'); TC.Tabs.Add('B'); TC.TabIndex := 0;
  PC := TPageControl.Create(F); PC.Name := 'PC'; PC.Parent := F;
  PC.SetBounds(200, 150, 100, 30);
  S := Sheet('Erste Seite'); Sheet('Zwei');
  PC.ActivePage := S;
  PB := TPaintBox.Create(F); PB.Parent := F;
  PB.SetBounds(10, 190, 50, 50); PB.OnPaint := 'PaintBoxPaint';
  T := TTimer.Create(F); T.Interval := 500; T.OnTimer := 'TimerTick';
  Check(F.ShowModal);
  Check(Clicks);
  Check(IntToStr(DownButton) + ' ' + IntToStr(DownX) + ',' + IntToStr(DownY));
  Check(TV.Selected.AbsoluteIndex - ClickedNode); // the key moved one node down
  Check(TrackKey);
  Check(TB.Position);
  Check(CL.Checked[0]);
  Check(TC.TabIndex);
  Check(PC.ActivePage.Caption);
  Check(Ticks);
  Check(Ticker = T);
  Check((Paints > 0) and (Painter = PB));
  F.Free;
end.
)");
  ASSERT_EQ(outcome.error, "");
  // Traced: ShowModal returns 1 from mrOk; the mouse-down point 75,60 is half of TV's 150 by 120
  // size, so the click lands at the control's middle; the Down key selects one node past the
  // clicked one; TrackKey holds 39, the Right key; the click and Space check CL's first item;
  // Ctrl+Tab moves PC to its second sheet.
  const std::vector<std::string> expected = {"1",    "1", "0 75,60", "1", "39",   "1",
                                             "True", "1", "Zwei",    "2", "True", "True"};
  EXPECT_EQ(Texts(outcome), expected);
  // Only the first driver failure goes into the message.
  EXPECT_TRUE(driver->Succeeded()) << (driver->Failures().empty() ? "" : driver->Failures()[0]);
  driver->Uninstall();
}

// Every control class of the module is created in each language, a tree is filled through the
// nodes' methods, and a speed button's click closes the modal form.
TEST_F(ExtCtrlsRttiTest, EveryLanguageCreatesTheControlsAndDrivesAForm) {
  // The ClassName checks record these names in this order, one creation per class.
  const std::vector<std::string> classes = {
      "TShape",          "TPaintBox",      "TImage",       "TBevel",       "TTimer",
      "TPanel",          "TSplitter",      "TBitBtn",      "TSpeedButton", "TCheckListBox",
      "TTabControl",     "TTabSheet",      "TPageControl", "TStatusBar",   "TTreeView",
      "TTrackBar",       "TProgressBar",   "TListView",    "TToolButton",  "TToolBar",
      "TDateTimePicker", "TMonthCalendar", "TRichEdit"};
  // Each language gives a line template for one creation and a program template; both are filled
  // below by plain text replacement.
  struct Language {
    const char* name;
    const char* create; // one class, "%" standing for its name
    const char* source; // "@" standing for the creations
  } languages[] = {
      {"PascalScript", "X := %.Create(F); Check(X.ClassName);\n", R"(
var F: TForm; B: TSpeedButton; TV: TTreeView; X: TObject;
procedure BClick(Sender: TObject); begin F.ModalResult := mrOk; end;
begin
  F := TForm.Create(nil);
  @
  TV := TTreeView.Create(F); TV.Parent := F;
  TV.Items.AddChild(TV.Items.Add(nil, 'x'), 'y');
  Check(TV.Items[1].Text);
  B := TSpeedButton.Create(F); B.Name := 'Btn'; B.Parent := F;
  B.SetBounds(10, 10, 40, 40); B.OnClick := 'BClick';
  Check(F.ShowModal);
  F.Free;
end.
)"},
      {"C++Script", "X = new %(F); Check(X.ClassName);\n", R"(
TForm F; TSpeedButton B; TTreeView TV; TObject X;
void BClick(TObject Sender) { F.ModalResult = mrOk; }
{
  F = new TForm(nil);
  @
  TV = new TTreeView(F); TV.Parent = F;
  TV.Items.AddChild(TV.Items.Add(nil, "x"), "y");
  Check(TV.Items[1].Text);
  B = new TSpeedButton(F); B.Name = "Btn"; B.Parent = F;
  B.SetBounds(10, 10, 40, 40); B.OnClick = "BClick";
  Check(F.ShowModal);
  F.Free;
}
)"},
      {"JScript", "X = new %(F); Check(X.ClassName);\n", R"(
var F, B, TV, X;
function BClick(Sender) { F.ModalResult = mrOk; }
F = new TForm(nil);
@
TV = new TTreeView(F); TV.Parent = F;
TV.Items.AddChild(TV.Items.Add(nil, "x"), "y");
Check(TV.Items[1].Text);
B = new TSpeedButton(F); B.Name = "Btn"; B.Parent = F;
B.SetBounds(10, 10, 40, 40); B.OnClick = "BClick";
Check(F.ShowModal);
F.Free;
)"},
      {"BasicScript", "X = new %(F)\nCheck(X.ClassName)\n", R"(
dim F, B, TV, X
sub BClick(Sender)
  F.ModalResult = mrOk
end sub
F = new TForm(nil)
@
TV = new TTreeView(F)
TV.Parent = F
TV.Items.AddChild(TV.Items.Add(nil, "x"), "y")
Check(TV.Items[1].Text)
B = new TSpeedButton(F)
B.Name = "Btn"
B.Parent = F
B.SetBounds(10, 10, 40, 40)
B.OnClick = "BClick"
Check(F.ShowModal)
F.Free
)"},
  };
  for (const Language& language : languages) {
    std::string creations;
    for (const std::string& name : classes) {
      std::string line = language.create;
      // Replaces every %; the search restarts from the beginning after each replacement, which
      // ends because class names contain no %.
      for (std::size_t at; (at = line.find('%')) != std::string::npos;)
        line.replace(at, 1, name);
      creations += line;
    }
    std::string source = language.source;
    // Only the first @ is replaced; each program template holds exactly one.
    source.replace(source.find('@'), 1, creations);
    // A fresh driver per language; its one rule clicks Btn, whose handler sets ModalResult and
    // closes the form.
    auto driver = TModalDriver::FromText("TForm: click Btn\n");
    driver->Install();
    const auto outcome = RunScriptIn(language.name, source);
    EXPECT_EQ(outcome.error, "") << language.name;
    std::vector<std::string> expected = classes;
    // After the class names come the tree's second item y, the child added under x, and
    // ShowModal's 1.
    expected.insert(expected.end(), {"y", "1"});
    EXPECT_EQ(Texts(outcome), expected) << language.name;
    EXPECT_TRUE(driver->Succeeded()) << language.name;
    // Uninstalled before the next language installs its own driver.
    driver->Uninstall();
  }
}

} // namespace
