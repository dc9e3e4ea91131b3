// The formatting toolbar registered with an editor: its rows and buttons per option word, checked
// on the toolbar's pixels; the font boxes driven with real keys.
#include "lettereditor/controller/utoolbarcontroller.h"
#include "tests/lettereditor/support/HostedEditorFixture.h"

#include "common/DCChoice.h"
#include "common/TFlatButtonUnit.h"
#include "lettereditor/actions/URVActions.h"
#include "lettereditor/actions/URVTableActions.h"
#include "lettereditor/controller/uRVController.h"
#include "platform/richtext/RVEdit.h"
#include "platform/richtext/RVTable.h"
#include "platform/rvpack/RVTableForms.h"
#include "platform/rtl/Files.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/ToolBars.h"
#include "tests/platform/ui/support/UiInput.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QWindow>
#include <QtWidgets/QWidget>

#include <map>
#include <set>

#include <gtest/gtest.h>

namespace {

class ToolbarTest : public HostedEditorFixture {
protected:
  ToolbarTest()
      : HostedEditorFixture(
            {.Left = 20, .Top = 20, .Width = 760, .Height = 420, .ToolbarHeight = 120}) {}
  void SetUp() override {
    HostedEditorFixture::SetUp();
    panel->SetBevelOuter(bvNone);
    panel->SetCaption("");
    panel->SetColor(clFuchsia); // what shows through where no row is
  }
  // Registers the editor with toolbars of the options and shows it; the toolbar.
  TFToolbar* Register(std::uint16_t options) {
    HostedEditorFixture::Register(options);
    form->Show();
    editor->SetFocus();
    ActivateEditor(editor);
    QCoreApplication::processEvents();
    return ActiveToolbar();
  }
  // The colour at a point of the toolbar, as the panel shows it.
  TColor PixelAt(TControl* control, int x, int y) {
    TBitmap shot;
    GrabWindow(panel, shot);
    const TPoint at = panel->ScreenToClient(control->ClientToScreen(Point(x, y)));
    return shot.Canvas()->Pixels(at.X, at.Y);
  }
};

} // namespace

TEST_F(ToolbarTest, RowsAndButtonsFollowTheOptionWord) {
  struct Case {
    std::uint16_t options;
    bool menuRow, fileButton, tableBar, formatRow;
    bool fontBoxesInFirstRow; // beside the edit tool bar instead of in the formatting row
    bool undo;
  };
  const Case cases[] = {
      {14, true, false, true, true, false, true},
      {6, true, false, false, true, true, true},
      {14 | 128, true, false, true, false, false, true},
      {1 | 8 | 16, true, true, true, true, false, false},
      {8, false, false, true, true, false, true},
  };
  TFToolbar* toolbar = Register(14);
  ASSERT_NE(toolbar, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    SetToolbarOptions(toolbar, c.options);
    QCoreApplication::processEvents();
    EXPECT_EQ(toolbar->PMainMenu->Visible(), c.menuRow);
    EXPECT_EQ(toolbar->Main_File->Visible(), c.fileButton);
    EXPECT_EQ(toolbar->TBToolbarTables->Visible(), c.tableBar);
    EXPECT_EQ(toolbar->PtopC->Visible(), c.formatRow);
    EXPECT_EQ(toolbar->ActionButton("f_rvActionUndo1")->Visible(), c.undo);
    EXPECT_EQ(toolbar->PFont->Parent(),
              c.fontBoxesInFirstRow ? toolbar->PUndo_Edit_Table : toolbar->PtopC);
    // "Datei", "Einfügen", "Spezial" in that order.
    EXPECT_EQ(toolbar->Main_Insert->Left(), c.fileButton ? 84 : 1);
    EXPECT_EQ(toolbar->Main_Extra->Left(), c.fileButton ? 168 : 84);
    if (c.formatRow || c.fontBoxesInFirstRow) {
      // The font-name box shows its white field where the row puts it.
      EXPECT_EQ(PixelAt(toolbar->FontName, toolbar->FontName->Width() / 2,
                        toolbar->FontName->Height() / 2),
                clWhite);
    }
    if (!c.formatRow && !c.fontBoxesInFirstRow) {
      EXPECT_FALSE(toolbar->FontName->Showing());
    }
    // The menu row's buttons draw their captions over the row.
    if (c.menuRow) {
      TBitmap shot;
      GrabWindow(panel, shot);
      const TPoint at = panel->ScreenToClient(toolbar->Main_Insert->ClientToScreen(Point(0, 0)));
      bool ink = false;
      for (int x = at.X + 10; x < at.X + 70 && !ink; ++x)
        for (int y = at.Y + 3; y < at.Y + 15 && !ink; ++y)
          ink = shot.Canvas()->Pixels(x, y) != shot.Canvas()->Pixels(at.X + 2, at.Y + 2);
      EXPECT_TRUE(ink);
    }
  }
}

TEST_F(ToolbarTest, Bit8SizesTheParentToTheVisibleRows) {
  TFToolbar* toolbar = Register(14 | 256);
  ASSERT_NE(toolbar, nullptr);
  const int sum =
      toolbar->PMainMenu->Height() + toolbar->TBToolbarTables->Height() + toolbar->PFont->Height();
  EXPECT_EQ(panel->Height(), sum);
  panel->SetHeight(200);
  toolbar->SetWidth(toolbar->Width() + 10); // a resize of the toolbar sets it again
  EXPECT_EQ(panel->Height(), sum);
  SetToolbarOptions(toolbar, 14);
  panel->SetHeight(150);
  toolbar->SetWidth(toolbar->Width() - 10);
  EXPECT_EQ(panel->Height(), 150);
}

TEST_F(ToolbarTest, FontBoxesApplyToTheCurrentEditor) {
  TFToolbar* toolbar = Register(14);
  editor->AddNL("Brieftext", 0, 0);
  editor->Format();
  struct Case {
    const char* text;
    int size;
  };
  const Case cases[] = {{"abc", 8}, {"1", 2}, {"200", 144}, {"12", 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    editor->SelectAll();
    // The box's text as the modal driver sets a box that does not take the focus: its change
    // notification runs.
    toolbar->FontSize->SetText(c.text);
    const int styleNo = editor->GetItemStyle(0);
    EXPECT_EQ(editor->Style()->TextStyles(styleNo).Size, c.size);
  }
  const int styles = editor->Style()->TextStyleCount();
  editor->SelectAll();
  toolbar->FontSize->SetText("8");
  toolbar->FontSize->SetText("12"); // sizes used before: their styles are found, none added
  EXPECT_EQ(editor->Style()->TextStyleCount(), styles);
  toolbar->FontName->SetText("Courier New");
  EXPECT_EQ(editor->Style()->TextStyles(editor->GetItemStyle(0)).FontName, "Courier New");
}

TEST_F(ToolbarTest, FamilyNamesAreListedWhole) {
  TFToolbar* toolbar = Register(14);
  const AnsiString longName = "Aaaaa Extraordinarily Long Family Name Regular";
  toolbar->FillFontList({"Zeta", "beta", "Alpha", longName, "Arial Narrow"});
  ASSERT_EQ(toolbar->FontName->Items()->Count(), 5);
  EXPECT_EQ(toolbar->FontName->Items()->Strings(0), longName); // whole, not cut to 32
  EXPECT_EQ(toolbar->FontName->Items()->Strings(3), "beta");
  // The caret's font shows, not the toolbar's default (the editor's text is in Arial).
  EXPECT_EQ(toolbar->FontName->Text(), "Arial");
}

TEST_F(ToolbarTest, TheFontBoxesShowTheFontOfTheTextClickedInto) {
  TFontInfo tahoma, courier;
  tahoma.FontName = "Tahoma";
  courier.FontName = "Courier New";
  courier.Size = 14;
  const int tahomaNo = editor->Style()->AddTextStyle(tahoma);
  const int courierNo = editor->Style()->AddTextStyle(courier);
  editor->AddNL("Courier am Anfang", courierNo, 0);
  editor->AddNL("Arial", 0, 0);
  editor->AddNL("Tahoma eingerichtet", tahomaNo, 0);
  editor->Format();
  editor->SetSelectionBounds(0, 1, 0, 1);
  TFToolbar* toolbar = Register(14);
  // First shown with the caret at the start: the caret's font, not the default one.
  EXPECT_EQ(toolbar->FontName->Text(), "Courier New");
  EXPECT_EQ(toolbar->FontSize->Text(), "14");
  struct Case {
    int item;
    const char* font;
  };
  for (const Case& c : {Case{2, "Tahoma"}, Case{1, "Arial"}, Case{2, "Tahoma"}}) {
    const TRect at = editor->PositionRect(editor->RVData().ItemOffsetToPosition(c.item, 3));
    ui_input::Click(editor, at.Left, (at.Top + at.Bottom) / 2);
    EXPECT_EQ(toolbar->FontName->Text(), c.font);
  }
}

TEST_F(ToolbarTest, TextButtonShowsOnlyWithItsEvent) {
  TRulerPair rulers;
  TPoint where{-1, -1};
  RegisterEditors({editor}, {nullptr}, {14}, {}, rulers, panel, form.get(),
                  TTextBlockEvent(nullptr,
                                  [&](TObject*, TPoint at, int extra) {
                                    where = at;
                                    EXPECT_EQ(extra, 0);
                                  }),
                  nullptr);
  form->Show();
  ActivateEditor(editor);
  TFToolbar* toolbar = ActiveToolbar();
  ASSERT_TRUE(toolbar->fsTextBlock->Visible());
  ui_input::Click(toolbar->PFont, toolbar->fsTextBlock->Left() + 5,
                  toolbar->fsTextBlock->Top() + 5);
  EXPECT_EQ(where, toolbar->fsTextBlock->ClientToScreen(Point(0, toolbar->fsTextBlock->Height())));
}

TEST_F(ToolbarTest, AClickPutsTheFocusIntoAFontBoxAndTypingThereApplies) {
  TFToolbar* toolbar = Register(14);
  editor->AddNL("Brieftext", 0, 0);
  editor->Format();
  editor->SelectAll();
  ui_input::Click(toolbar->FontName, 8, toolbar->FontName->Height() / 2);
  EXPECT_TRUE(toolbar->FontName->Focused());
  // Leaving a font box gives the editor the focus back; from there the size box takes it.
  ui_input::Click(editor, 5, 5);
  ASSERT_TRUE(editor->Focused());
  editor->SelectAll();
  TDCComboBox* size = toolbar->FontSize;
  ui_input::Click(size, 8, size->Height() / 2);
  ASSERT_TRUE(size->Focused());
  ui_input::Key(size, VK_HOME);
  ui_input::Key(size, VK_END, ui_input::Shift);
  ui_input::Type(size, "14");
  EXPECT_EQ(editor->Style()->TextStyles(editor->GetItemStyle(0)).Size, 14);
}

TEST_F(ToolbarTest, NarrowRowsPutTheFontBoxesBelowTheirToolBar) {
  form->SetWidth(600);
  TFToolbar* toolbar = Register(14);
  // Every control of the formatting row lies inside the toolbar, on the screen.
  const auto inside = [&](TControl* control) {
    const TPoint topLeft = toolbar->ScreenToClient(
        control->Parent()->ClientToScreen(Point(control->Left(), control->Top())));
    return topLeft.X >= 0 && topLeft.Y >= 0 &&
           topLeft.X + control->Width() <= toolbar->ClientWidth() &&
           topLeft.Y + control->Height() <= toolbar->ClientHeight();
  };
  EXPECT_TRUE(toolbar->RowStacked(1));
  EXPECT_TRUE(inside(toolbar->FontSize));
  EXPECT_TRUE(inside(toolbar->FontName));
  EXPECT_TRUE(inside(toolbar->TBToolbarFontA));
  EXPECT_NE(PixelAt(toolbar->FontSize, toolbar->FontSize->Width() / 2, 3), clFuchsia);
  const int narrowHeight = toolbar->Height();
  form->SetWidth(760);
  EXPECT_FALSE(toolbar->RowStacked(1));
  EXPECT_TRUE(inside(toolbar->FontSize));
  EXPECT_EQ(toolbar->Height(), narrowHeight - toolbar->PtopC->Height());
  EXPECT_EQ(toolbar->FontName->Parent(), toolbar->PFont);
}

// The table row (option bit 3) shows the table pictures, normal on enabled buttons and in
// shades of grey on disabled ones (its lines still darker than its cells), and its first button
// opens the quick-insert grid at the mouse.
TEST_F(ToolbarTest, TableRowShowsItsPicturesAndOpensTheQuickInsertGrid) {
  TFToolbar* bar = Register(14);
  ASSERT_NE(bar->TBXItemSmartTable, nullptr);
  TrvActionsResource* module = bar->Controller()->ActionsModule;
  for (TrvAction* action : std::initializer_list<TrvAction*>{module->rvActionInsertTable1,
                                                             module->rvActionTableMergeCells1})
    action->RefreshEnabled(editor);
  QCoreApplication::processEvents();
  const auto shows = [&](TControl* button, TToolbarImage image, bool enabled) {
    TBitmap icon;
    DrawToolbarImage(image, &icon);
    TBitmap shot;
    GrabWindow(panel, shot);
    const int left = (button->Width() - 16) / 2, top = (button->Height() - 16) / 2;
    int opaque = 0;
    std::map<int, std::set<int>> greysByBrightness;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const TColor colour = icon.Canvas()->Pixels(x, y);
        if (colour == clFuchsia) continue;
        const TPoint at = panel->ScreenToClient(button->ClientToScreen(Point(left + x, top + y)));
        const TColor shown = shot.Canvas()->Pixels(at.X, at.Y);
        if (enabled && shown != colour) return false;
        if (!enabled) {
          if (GetRValue(shown) != GetGValue(shown) || GetGValue(shown) != GetBValue(shown))
            return false;
          greysByBrightness[GetRValue(colour) * 30 + GetGValue(colour) * 59 +
                            GetBValue(colour) * 11]
              .insert(GetRValue(shown));
        }
        ++opaque;
      }
    if (!enabled) {
      // Brighter picture pixels show as lighter greys: the picture's shape, not a block.
      int previous = -1;
      for (const auto& [brightness, greys] : greysByBrightness) {
        if (greys.size() != 1 || *greys.begin() < previous) return false;
        previous = *greys.begin();
      }
      if (*greysByBrightness.begin()->second.begin() >= previous) return false;
    }
    return opaque > 20;
  };
  EXPECT_TRUE(shows(bar->TBXItemSmartTable, tiTableQuickInsert, true));
  EXPECT_TRUE(shows(bar->ActionButton("f_rvActionInsertTable1"), tiInsertTable, true));
  EXPECT_TRUE(shows(bar->ActionButton("f_rvActionTableMergeCells1"), tiTableMergeCells, false));
  EXPECT_FALSE(shows(bar->ActionButton("f_rvActionTableMergeCells1"), tiTableMergeCells, true));

  // A click on the first button: the grid opens where the mouse is, and a click in it inserts.
  TToolButton* smart = bar->TBXItemSmartTable;
  const TPoint centre = smart->ClientToScreen(Point(smart->Width() / 2, smart->Height() / 2));
  services->Cursor = centre;
  ui_input::Click(bar->TBToolbarTables, smart->Left() + smart->Width() / 2,
                  smart->Top() + smart->Height() / 2);
  TfrmRVTableSize* grid = module->rvActionInsertTable1->TableSizePopup();
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->Left(), centre.X);
  EXPECT_EQ(grid->Top(), centre.Y);
  // The grid stays above the editor's form on the desktop: that window owns it.
  ASSERT_NE(grid->Widget()->windowHandle(), nullptr);
  EXPECT_EQ(grid->Widget()->windowHandle()->transientParent(),
            GetParentForm(editor)->Widget()->windowHandle());
  // While the grid is open no editor is the target of an update; the table actions stay
  // disabled, the caret not being in a table.
  module->rvActionTableMergeCells1->Update();
  EXPECT_FALSE(module->rvActionTableMergeCells1->Enabled());
  EXPECT_FALSE(bar->ActionButton("f_rvActionTableMergeCells1")->Enabled());
  const int cell = TfrmRVTableSize::CellSize;
  const int x = grid->pb->Left() + cell + cell / 2, y = grid->pb->Top() + cell * 2 + cell / 2;
  ui_input::MouseMove(grid, x, y);
  ui_input::Click(grid, x, y);
  EXPECT_EQ(module->rvActionInsertTable1->TableSizePopup(), nullptr);
  ASSERT_EQ(editor->RVData().TableCount(), 1);
  EXPECT_EQ(editor->RVData().GetTable(0)->RowCount(), 3);
  EXPECT_EQ(editor->RVData().GetTable(0)->ColCount(), 2);
  QCoreApplication::processEvents();
}
