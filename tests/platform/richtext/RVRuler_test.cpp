// The ruler above an editor: what it shows for the caret's paragraph and table, and indents set
// by dragging its markers with the mouse.
#include "platform/richtext/RVRuler.h"

#include "platform/richtext/RVEdit.h"
#include "platform/richtext/RVTable.h"
#include "platform/ui/Forms.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/support/TestPlatformServices.h"

#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

namespace {

// The ruler sits along the top, above an editor that fills the rest of the form. The editor holds
// a plain paragraph and then an indented one, with the caret at the start.
class RulerTest : public testing::Test {
protected:
  void SetUp() override {
    form.SetBounds(60, 60, 520, 320);
    ruler = new TRVRuler(&form);
    ruler->SetParent(&form);
    ruler->SetAlign(alTop);
    editor = new TRVEdit(&form);
    editor->SetParent(&form);
    editor->SetAlign(alClient);
    TParaInfo indented;
    indented.LeftIndent = 40;
    // FirstIndent counts from the left indent, so this paragraph's first line starts 40 - 20 = 20
    // pixels in.
    indented.FirstIndent = -20;
    indented.RightIndent = 30;
    const int para = editor->Style()->AddParaStyle(indented);
    editor->AddNL("Erster Absatz ohne Einzug", 0, 0);
    editor->AddNL("Zweiter Absatz mit Einzug", 0, para);
    editor->Format();
    form.Show();
    editor->SetFocus();
    // Ctrl+Home puts the caret in the first, unindented paragraph before the ruler is bound, so
    // the ruler's first state belongs to that paragraph.
    ui_input::Key(editor, VK_HOME, ui_input::Ctrl);
    ruler->SetEditor(editor);
  }
  // As the first member, the services are installed before the form below is constructed.
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TForm form{nullptr};
  TRVRuler* ruler = nullptr;
  TRVEdit* editor = nullptr;
};

} // namespace

// Whether a marker is hit depends on the row as well as the column: at x = 30 the low row hits the
// left indent, while the top row hits nothing, because the first indent's marker is at x = 50.
TEST(RulerGeometry, MarkersAreHitNearTheirPlace) {
  TRulerState state;
  state.FirstIndent = 50;
  state.LeftIndent = 30;
  state.RightIndent = 300;
  struct Case {
    int x, y;
    TRulerMarker expected;
  } const cases[] = {{50, 2, rmFirstIndent},   {53, 4, rmFirstIndent}, {30, 20, rmLeftIndent},
                     {300, 22, rmRightIndent}, {30, 2, rmNone},        {150, 20, rmNone}};
  for (const Case& c : cases)
    EXPECT_EQ(RulerMarkerAt(state, c.x, c.y, 26), c.expected) << c.x << "," << c.y;
}

TEST_F(RulerTest, ShowsTheMarginsAndTheCaretParagraphsIndents) {
  // The first paragraph has no indent, so the left and first-line indents both sit on the editor's
  // left margin.
  const TRulerState first = ruler->State();
  const int left = editor->LeftMargin();
  EXPECT_EQ(first.MarginStart, left);
  EXPECT_EQ(first.LeftIndent, left);
  EXPECT_EQ(first.FirstIndent, left);
  EXPECT_GT(first.MarginEnd, first.MarginStart + 300);
  EXPECT_EQ(first.RightIndent, first.MarginEnd);
  // The caret in the indented paragraph: the ruler follows it.
  ui_input::Key(editor, VK_DOWN);
  // Called explicitly so that the state read next reflects the caret's new paragraph.
  ruler->UpdateRuler();
  const TRulerState second = ruler->State();
  EXPECT_EQ(second.LeftIndent, left + 40);
  EXPECT_EQ(second.FirstIndent, left + 20);
  // The right indent counts inward from the end margin: MarginEnd - 30.
  EXPECT_EQ(second.RightIndent, second.MarginEnd - 30);
  EXPECT_FALSE(second.InTable);
}

TEST_F(RulerTest, DraggingTheLeftIndentIndentsTheCaretParagraph) {
  const TRulerState before = ruler->State();
  // A row near the ruler's bottom, where the left indent marker is hit rather than the first
  // indent marker.
  const int y = ruler->ClientHeight() - 3;
  ui_input::MouseDown(ruler, before.LeftIndent, y);
  ui_input::MouseMove(ruler, before.LeftIndent + 30, y, true);
  ui_input::MouseUp(ruler, before.LeftIndent + 30, y);
  const TParaInfo& para = editor->Style()->ParaStyles(editor->CurParaStyleNo());
  EXPECT_EQ(para.LeftIndent, 30);
  // The first-line indent stays 0 relative to the left indent, so the first line moves along with
  // the drag.
  EXPECT_EQ(para.FirstIndent, 0);
  EXPECT_EQ(ruler->State().LeftIndent, before.LeftIndent + 30);
  // One undo step takes it back.
  ui_input::Key(editor, 'Z', ui_input::Ctrl);
  // The paragraph is looked up again because undo may give it a different paragraph style number.
  EXPECT_EQ(editor->Style()->ParaStyles(editor->GetItemPara(0)).LeftIndent, 0);
}

TEST_F(RulerTest, ShowsTheColumnsOfTheCaretsTable) {
  editor->Clear();
  TRVTableItemInfo* table = editor->AddTable(2, 3);
  ASSERT_NE(table, nullptr);
  editor->Format();
  // A click near the top left of the text area lands in the first cell and moves the caret into
  // the table.
  ui_input::Click(editor, editor->LeftMargin() + 10, editor->TopMargin() + 8);
  ruler->UpdateRuler();
  const TRulerState state = ruler->State();
  ASSERT_TRUE(state.InTable);
  // Three columns are bounded by four edges, which must be listed from left to right.
  ASSERT_EQ(state.TableColumns.size(), 4u);
  EXPECT_LT(state.TableColumns[0], state.TableColumns[1]);
  EXPECT_LT(state.TableColumns[1], state.TableColumns[2]);
  EXPECT_LT(state.TableColumns[2], state.TableColumns[3]);
}

TEST_F(RulerTest, AnEditorThatGoesAwayUnbindsTheRuler) {
  // Only the editor is deleted. The ruler must let go of it, and must then update and repaint
  // without reaching the deleted editor.
  delete editor;
  EXPECT_EQ(ruler->Editor(), nullptr);
  ruler->UpdateRuler();
  ruler->Repaint();
  // Lets any queued paint of the ruler run.
  QCoreApplication::processEvents();
}

// A program that only converts files binds the ruler to an editor nobody sees: the documents
// loaded into it must stay without layout, and the ruler catches up once the editor shows.
TEST(RulerHiddenEditor, LeavesTheDocumentUnlaidOutUntilTheEditorShows) {
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TForm form{nullptr};
  form.SetBounds(60, 60, 520, 320);
  auto* ruler = new TRVRuler(&form);
  ruler->SetParent(&form);
  ruler->SetAlign(alTop);
  auto* editor = new TRVEdit(&form);
  editor->SetParent(&form);
  editor->SetAlign(alClient);
  // Bound while the form is still hidden, before any text is loaded.
  ruler->SetEditor(editor);
  ruler->UpdateRuler();
  editor->AddNL("Ein Absatz, den niemand sieht", 0, 0);
  editor->Format();
  // A text width of 0 or less means the document has not been laid out at any width yet.
  EXPECT_LE(editor->TextDocument()->textWidth(), 0);
  form.Show();
  // Showing the form gives the editor a width, and both the document and the ruler take it up.
  EXPECT_GT(editor->TextDocument()->textWidth(), 0);
  EXPECT_GT(ruler->State().MarginEnd, ruler->State().MarginStart + 300);
}
