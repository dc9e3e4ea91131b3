// The colour actions on a real editor: hints that name the colour, the drop-down picker worked
// by mouse and keys (also after its editor went away), the colour dialog's road, and the
// fill-colour form answered by the modal driver.
#include "lettereditor/actions/URVActions.h"
#include "lettereditor/actions/URVColorActions.h"
#include "tests/lettereditor/support/EditorFixture.h"
#include "platform/richtext/RVTable.h"
#include "lettereditor/actions/URVPackForms.h"

#include "platform/rtl/CodePages.h"
#include "platform/rvpack/RVColorForm.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ModalDriver.h"
#include "tests/platform/ui/support/UiInput.h"

#include <gtest/gtest.h>

namespace {

class ColorActionsTest : public LetterEditorFixture {
protected:
  void SetUp() override {
    InstallPackForms();
    LetterEditorFixture::SetUp();
    // The current editor, as the controller sets it: the actions work on it wherever the focus is.
    panel = new TRVAControlPanel(&form);
    panel->SetDefaultControl(editor);
  }
  // Moves onto and clicks colour cell index of the action's open picker; returns its hint.
  AnsiString PickCell(TrvActionCustomColor* action, int index) {
    TfrmColor* picker = action->Picker();
    if (picker == nullptr) return "no picker";
    Application()->ProcessMessages();
    TRVColorGrid* grid = picker->Grid;
    const TRect r = grid->ItemRect(index);
    const int x = (r.Left + r.Right) / 2, y = (r.Top + r.Bottom) / 2;
    ui_input::MouseMove(grid, x, y);
    const AnsiString hint = grid->Hint();
    ui_input::Click(grid, x, y);
    WaitFor([&] { return action->Picker() == nullptr; });
    return hint;
  }
  // Executes an action on the editor as the controller's execute handler does (a modal form that
  // just closed can leave the offscreen desktop without an active form to offer the action to).
  void Execute(TrvAction* action) { action->ExecuteTarget(editor); }
  int StyleOf(int itemNo) const { return editor->GetItemStyle(itemNo); }

  TRVAControlPanel* panel = nullptr;
};

TEST_F(ColorActionsTest, HintsOfFixedColourButtonsNameTheColour) {
  TrvActionFontColor* action = module->rvActionFontColor1;
  const AnsiString longPart = Utf8ToAnsi("|Ändert die Farbe des markierten Textes");
  struct Case {
    TColor Color;
    const char* Name;
  };
  const Case cases[] = {{static_cast<TColor>(0x0000FF), "Rot"},
                        {static_cast<TColor>(0x123456), "RGB(86,52,18)"},
                        {static_cast<TColor>(0x996666), "Blaugrau"},
                        {static_cast<TColor>(0xFFFFFF), "Weiss"},
                        {clNone, "Transparent"},
                        {clWindowText, "Auto"},
                        {clBtnFace, "Auto"}};
  action->UserInterface = rvacNone;
  for (const Case& c : cases) {
    action->SetColor(c.Color);
    EXPECT_EQ(action->Hint(), "Textfarbe (" + Utf8ToAnsi(c.Name) + ")" + longPart) << c.Name;
    EXPECT_EQ(GetColorName(c.Color), Utf8ToAnsi(c.Name));
  }
  // A picker button shows no colour in its hint, nor does any button when the panel says so.
  action->UserInterface = rvacAdvanced;
  action->SetColor(static_cast<TColor>(0x0000FF));
  EXPECT_EQ(action->Hint(), "Textfarbe" + longPart);
  action->UserInterface = rvacNone;
  RVAControlPanelValues().AddColorNameToHints = false;
  action->Localize();
  EXPECT_EQ(action->Hint(), "Textfarbe" + longPart);
  EXPECT_EQ(action->Caption(), "Text &Farbe...");
}

TEST_F(ColorActionsTest, PickerCellsNameTheirColourAndAClickColoursTheSelection) {
  editor->AddNL("Angebot heute", 0, 0);
  editor->Format();
  editor->SetSelectionBounds(0, 1, 0, 8);
  TrvActionFontColor* action = module->rvActionFontColor1;
  int shown = 0, hidden = 0;
  action->OnShowColorPicker = TNotifyEvent(nullptr, [&](TObject*) { ++shown; });
  action->OnHideColorPicker = TNotifyEvent(nullptr, [&](TObject*) { ++hidden; });
  const int styles = style->TextStyleCount();
  for (int round = 0; round < 2; ++round) {
    editor->SetSelectionBounds(0, 1, 0, 8);
    action->Execute();
    ASSERT_NE(action->Picker(), nullptr);
    EXPECT_EQ(action->PickerEditor(), editor);
    // Cell 17 is red; the grid's hint names it.
    EXPECT_EQ(PickCell(action, 17), "Rot");
    EXPECT_EQ(action->Picker(), nullptr);
    EXPECT_EQ(action->Color(), static_cast<TColor>(0x0000FF));
    EXPECT_EQ(style->TextStyles(StyleOf(0)).Color, static_cast<TColor>(0x0000FF));
    // Repeating the same colour adds no second style.
    EXPECT_EQ(style->TextStyleCount(), styles + 1);
  }
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(hidden, 2);
  // The unselected rest keeps its colour.
  EXPECT_EQ(style->TextStyles(StyleOf(1)).Color, clWindowText);
}

TEST_F(ColorActionsTest, PickerKeysAndASecondExecutionCloseItWithoutAColour) {
  editor->AddNL("Angebot", 0, 0);
  editor->Format();
  editor->SelectAll();
  TrvActionFontBackColor* action = module->rvActionFontBackColor1;
  int hidden = 0;
  action->OnHideColorPicker = TNotifyEvent(nullptr, [&](TObject*) { ++hidden; });
  action->Execute();
  ASSERT_NE(action->Picker(), nullptr);
  action->Execute();
  EXPECT_TRUE(WaitFor([&] { return action->Picker() == nullptr; }));
  EXPECT_EQ(hidden, 1);
  EXPECT_EQ(style->TextStyles(StyleOf(0)).BackColor, clNone);

  // Escape closes without a colour; arrows and Return choose one.
  action->Execute();
  ASSERT_NE(action->Picker(), nullptr);
  Application()->ProcessMessages();
  TRVColorGrid* grid = action->Picker()->Grid;
  grid->SetFocus();
  ui_input::Key(grid, VK_ESCAPE);
  EXPECT_TRUE(WaitFor([&] { return action->Picker() == nullptr; }));
  EXPECT_EQ(hidden, 2);
  EXPECT_EQ(style->TextStyles(StyleOf(0)).BackColor, clNone);
  action->Execute();
  ASSERT_NE(action->Picker(), nullptr);
  Application()->ProcessMessages();
  grid = action->Picker()->Grid;
  grid->SetFocus();
  ui_input::Key(grid, VK_DOWN);  // the first colour cell (Schwarz)
  ui_input::Key(grid, VK_RIGHT); // Braun
  EXPECT_EQ(grid->Hint(), "Braun");
  ui_input::Key(grid, VK_RETURN);
  EXPECT_TRUE(WaitFor([&] { return action->Picker() == nullptr; }));
  EXPECT_EQ(style->TextStyles(StyleOf(0)).BackColor, static_cast<TColor>(0x003399));
}

TEST_F(ColorActionsTest, APickerWhoseEditorWentAwayStoresTheColourAndAppliesNothing) {
  TForm other(nullptr);
  other.SetBounds(150, 150, 300, 200);
  auto* gone = new TRVEdit(&other);
  gone->SetParent(&other);
  gone->SetBounds(0, 0, 280, 180);
  gone->AddNL("weg", 0, 0);
  gone->Format();
  TrvActionParaColor* action = module->rvActionParaColor1;
  action->SetControl(gone);
  int hidden = 0;
  action->OnHideColorPicker = TNotifyEvent(nullptr, [&](TObject*) { ++hidden; });
  action->Execute();
  ASSERT_NE(action->Picker(), nullptr);
  delete gone;
  EXPECT_EQ(action->Control(), nullptr);
  EXPECT_EQ(action->PickerEditor(), nullptr);
  const int paraStyles = style->ParaStyleCount();
  EXPECT_EQ(PickCell(action, 27), "Gelb");
  EXPECT_EQ(action->Color(), static_cast<TColor>(0x00FFFF));
  EXPECT_EQ(hidden, 1);
  EXPECT_EQ(style->ParaStyleCount(), paraStyles);
}

TEST_F(ColorActionsTest, ColourDialogRoadAndDocumentBackground) {
  editor->AddNL("Angebot", 0, 0);
  editor->Format();
  TrvActionColor* action = module->rvActionColor1;
  // No colour of its own: the style sheet's shows as the current one.
  EXPECT_EQ(action->GetCurrentColor(editor), style->Color());
  action->UserInterface = rvacColorDialog;
  int hidden = 0;
  action->OnHideColorPicker = TNotifyEvent(nullptr, [&](TObject*) { ++hidden; });
  Drive("TColorDialog: result 2\nTColorDialog: set Color=$00FF8000; click OK\n");
  editor->SetModified(false);
  action->Execute();
  EXPECT_EQ(editor->RVData().Color(), clNone);
  EXPECT_FALSE(editor->Modified());
  EXPECT_EQ(hidden, 1); // also after Cancel
  action->Execute();
  EXPECT_EQ(editor->RVData().Color(), static_cast<TColor>(0xFF8000));
  EXPECT_TRUE(editor->Modified()); // the document saves its background
  EXPECT_EQ(hidden, 2);
  ExpectDriven();
  // Without the background in the document format it is no change of the document.
  editor->RVFOptions().Exclude(rvfoSaveBack);
  editor->SetModified(false);
  action->UserInterface = rvacNone;
  action->SetColor(clYellow);
  action->Execute();
  EXPECT_EQ(editor->RVData().Color(), clYellow);
  EXPECT_FALSE(editor->Modified());
}

TEST_F(ColorActionsTest, TextBackgroundOfALinkMovesItsHoverBackgroundAlong) {
  TFontInfo link;
  link.Jump = true;
  const int same = style->AddTextStyle(link);
  link.HoverBackColor = clAqua;
  const int differs = style->AddTextStyle(link);
  editor->AddNL("eins", same, 0);
  editor->AddNL("zwei", differs, 0);
  editor->Format();
  editor->SelectAll();
  TrvActionFontBackColor* action = module->rvActionFontBackColor1;
  action->UserInterface = rvacNone;
  action->SetColor(clYellow);
  action->Execute();
  const TFontInfo& first = style->TextStyles(StyleOf(0));
  const TFontInfo& second = style->TextStyles(StyleOf(1));
  EXPECT_EQ(first.BackColor, clYellow);
  EXPECT_EQ(first.HoverBackColor, clYellow);
  EXPECT_EQ(second.BackColor, clYellow);
  EXPECT_EQ(second.HoverBackColor, clAqua);
}

TEST_F(ColorActionsTest, FillColourPresetsAndAppliesToTextOrParagraph) {
  TFontInfo marked;
  marked.BackColor = clYellow;
  const int yellow = style->AddTextStyle(marked);
  editor->AddNL("gelb", yellow, 0);
  editor->AddNL(" normal", 0, -1);
  editor->AddNL("zweiter Absatz", 0, 0);
  editor->Format();
  TrvActionFillColor* action = module->rvActionFillColor1;

  // A selection of two backgrounds: "Text" is chosen, no colour is pre-set, OK changes nothing.
  editor->SetSelectionBounds(0, 1, 1, 4);
  Drive("TfrmRVFillColor: expect cmbApplyTo~Text; click btnOk\n");
  Execute(action);
  ExpectDriven();
  EXPECT_EQ(style->TextStyles(StyleOf(0)).BackColor, clYellow);
  EXPECT_EQ(style->TextStyles(StyleOf(1)).BackColor, clNone);

  // Within the yellow text the colour is pre-set; the grid's keys choose another.
  editor->SetSelectionBounds(0, 1, 0, 5);
  Drive("TfrmRVFillColor: expect cmbApplyTo~Text; key Down; key Right; key Space; click btnOk\n");
  Execute(action);
  ExpectDriven();
  EXPECT_EQ(style->TextStyles(StyleOf(0)).BackColor, static_cast<TColor>(0x003399));

  // No selection: the paragraph, with its padding on the left.
  editor->SetSelectionBounds(2, 3, 2, 3);
  Drive("TfrmRVFillColor: expect cmbApplyTo~Absatz; key Down; key Space; set seLeft=12; "
        "click btnOk\n");
  Execute(action);
  ExpectDriven();
  const TParaInfo& para = style->ParaStyles(editor->GetItemPara(2));
  EXPECT_EQ(para.Background.Color, clBlack);
  EXPECT_EQ(para.Background.BorderOffsets.Left, 12);
  EXPECT_GE(para.LeftIndent, 12);
  EXPECT_EQ(style->ParaStyles(editor->GetItemPara(0)).Background.Color, clNone);

  // Cancel leaves everything as it was.
  const int paraStyles = style->ParaStyleCount();
  Drive("TfrmRVFillColor: key Down; key Space; click btnCancel\n");
  Execute(action);
  EXPECT_EQ(style->ParaStyleCount(), paraStyles);
  ExpectDriven();
}

// In a table the entries "Zelle" and "Tabelle" join: without selected cells the table's own
// colour is pre-set and chosen; with selected cells those cells take the colour.
TEST_F(ColorActionsTest, FillColourAppliesToTheTableOrItsSelectedCells) {
  TRVTableItemInfo* table = editor->AddTable(2, 2, 0);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c)
      table->Cells(r, c)->AddNL("Zelle", 0, 0);
  editor->AddNL("Ende", 0, 0);
  editor->Format();
  table->EditCell(0, 0);
  TrvActionFillColor* action = module->rvActionFillColor1;

  Drive("TfrmRVFillColor: expect cmbApplyTo~Tabelle; key Down; key Space; click btnOk\n");
  Execute(action);
  ExpectDriven();
  EXPECT_EQ(table->Color(), clBlack);

  table->SelectCells(0, 0, 1, 2);
  Drive("TfrmRVFillColor: expect cmbApplyTo~Zelle; key Down; key Right; key Space; click btnOk\n");
  Execute(action);
  ExpectDriven();
  EXPECT_EQ(table->Cells(0, 0)->Color(), static_cast<TColor>(0x003399));
  EXPECT_EQ(table->Cells(0, 1)->Color(), static_cast<TColor>(0x003399));
  EXPECT_NE(table->Cells(1, 0)->Color(), static_cast<TColor>(0x003399));
}

TEST_F(ColorActionsTest, ThePickerButtonChoosesThroughTheDropDownGrid) {
  auto* button = new TRVColorPickerButton(&form);
  button->SetParent(&form);
  button->SetBounds(10, 330, 60, 22);
  int changes = 0;
  button->OnColorChange = TNotifyEvent(nullptr, [&](TObject*) { ++changes; });
  EXPECT_EQ(button->Hint(), "Transparent");
  ui_input::Click(button, 20, 10);
  ASSERT_NE(button->Picker(), nullptr);
  Application()->ProcessMessages();
  TRVColorGrid* grid = button->Picker()->Grid;
  const TRect r = grid->ItemRect(14); // Blau
  ui_input::Click(grid, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  ASSERT_TRUE(WaitFor([&] { return button->Picker() == nullptr; }));
  EXPECT_EQ(button->ChosenColor(), static_cast<TColor>(0xFF0000));
  EXPECT_EQ(button->Hint(), "Blau");
  EXPECT_EQ(changes, 1);
}

} // namespace
