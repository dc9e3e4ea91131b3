// The letter editor's actions on a real editor, driven by real keys: the shortcuts of the
// actions module reach the actions while the editor has the focus.
#include "lettereditor/URVActions.h"

#include "platform/richtext/RVTable.h"
#include "platform/ui/Forms.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/support/TestPlatformServices.h"

#include <gtest/gtest.h>

namespace {

using ui_input::Ctrl;
using ui_input::Shift;

class ActionsTest : public ::testing::Test {
protected:
  void SetUp() override {
    form.SetBounds(100, 100, 500, 360);
    style = new TRVStyle(&form);
    editor = new TRVEdit(&form);
    editor->SetParent(&form);
    editor->SetBounds(0, 0, 480, 320);
    editor->SetStyle(style);
    form.Show();
    editor->SetFocus();
  }
  void TearDown() override {
    form.Hide();
    RVAControlPanelValues() = TRVAControlPanelValues{};
  }

  // Selects the characters [from, to) of the document.
  void Select(int from, int to) {
    editor->TextCursor().setPosition(from);
    editor->TextCursor().setPosition(to, QTextCursor::KeepAnchor);
  }
  int StyleAt(int position) {
    int itemNo, offset;
    editor->RVData().PositionToItemOffset(position, itemNo, offset);
    return editor->GetItemStyle(itemNo);
  }

  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TForm form{nullptr};
  TRVStyle* style = nullptr;
  TRVEdit* editor = nullptr;
  TrvActionsResource* module = new TrvActionsResource(&form);
};

TEST_F(ActionsTest, CtrlBTogglesBoldOnTheSelectionWithoutDuplicateStyles) {
  editor->AddNL("Sehr geehrte Damen", 0, 0);
  editor->Format();
  Select(5, 12);
  ui_input::Key(editor, 'B', Ctrl);
  const int bold = StyleAt(6);
  ASSERT_GT(bold, 0);
  EXPECT_TRUE(style->TextStyles(bold).Style.Contains(fsBold));
  EXPECT_EQ(StyleAt(3), 0);
  const int styles = style->TextStyleCount();

  // The refresh shows bold; the next Ctrl+B removes it, the one after finds the bold style again.
  ui_input::Key(editor, 'B', Ctrl);
  EXPECT_EQ(StyleAt(6), 0);
  ui_input::Key(editor, 'B', Ctrl);
  EXPECT_EQ(StyleAt(6), bold);
  EXPECT_EQ(style->TextStyleCount(), styles);
}

} // namespace
