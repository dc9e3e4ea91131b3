// The editor driven by real keys through the layer's key pipeline: typing, paragraph keys,
// caret movement and Shift selection, undo and redo, read-only, the change notifications.
#include "platform/richtext/RVEdit.h"
#include "platform/richtext/RVTable.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/support/TestPlatformServices.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>

#include <gtest/gtest.h>

namespace {

using ui_input::Ctrl;
using ui_input::Shift;

// Fixture for these tests: a form holding the rich-text editor and, below it, a plain edit that
// gives Tab another control to move focus to; the editor holds the focus when each test starts.
class EditTest : public ::testing::Test {
protected:
  void SetUp() override {
    form.SetBounds(100, 100, 420, 320);
    // The plain edit sits at y 290, just below the editor's 280-pixel height, so the two never
    // overlap; the Tab test expects focus to arrive here, and the last cell-editor test parks
    // focus here before clicking.
    other = new TEdit(&form);
    other->SetParent(&form);
    other->SetBounds(0, 290, 60, 21);
    editor = new TRVEdit(&form);
    editor->SetParent(&form);
    editor->SetBounds(0, 0, 400, 280);
    form.Show();
    editor->SetFocus();
  }
  void TearDown() override { form.Hide(); }

  // Types a string as key presses. A lowercase letter is sent as its uppercase virtual-key code
  // without modifiers ('b' becomes 'B', 66), and an uppercase letter as the same code with Shift.
  // Space, digits and '\n' (Return) have their own keys. Any other character, punctuation
  // included, is silently dropped, so texts passed here must stay within these classes.
  void Type(const char* text) {
    for (const char* p = text; *p != 0; ++p) {
      const char c = *p;
      if (c >= 'a' && c <= 'z')
        ui_input::Key(editor, c - 'a' + 'A');
      else if (c >= 'A' && c <= 'Z')
        ui_input::Key(editor, c, Shift);
      else if (c == ' ')
        ui_input::Key(editor, VK_SPACE);
      else if (c >= '0' && c <= '9')
        ui_input::Key(editor, c);
      else if (c == '\n')
        ui_input::Key(editor, VK_RETURN);
    }
  }
  QString Text() const { return editor->TextDocument()->toPlainText(); }
  // The position counts characters from the document start, with one position for each paragraph
  // break, so the end of "abc\ndef" is 7.
  int Caret() const { return editor->TextCursor().position(); }

  // Declared first, so the test services are built before the form and the editor and destroyed
  // after them; members are constructed in declaration order and destroyed in reverse order.
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TForm form{nullptr};
  TEdit* other = nullptr;
  TRVEdit* editor = nullptr;
};

} // namespace

TEST_F(EditTest, KeysTypeAndEditText) {
  struct Step {
    int Key;
    unsigned Modifiers;
    const char* Text; // the document afterwards ("\n" between paragraphs)
    int Caret;
  };
  // Starting from "abc\ndef" with the caret at the end.
  const Step steps[] = {
      {VK_BACK, 0, "abc\nde", 6},  {VK_LEFT, 0, "abc\nde", 5},   {VK_HOME, 0, "abc\nde", 4},
      {VK_BACK, 0, "abcde", 3},    {VK_RETURN, 0, "abc\nde", 4}, {VK_UP, 0, "abc\nde", 0},
      {VK_END, 0, "abc\nde", 3},   {VK_DELETE, 0, "abcde", 3},   {VK_HOME, Ctrl, "abcde", 0},
      {VK_DELETE, 0, "bcde", 0},   {VK_END, Ctrl, "bcde", 4},    {VK_RIGHT, 0, "bcde", 4},
      {VK_HOME, Shift, "bcde", 0}, {VK_DELETE, 0, "", 0},        {VK_BACK, 0, "", 0},
      {VK_DELETE, 0, "", 0},
  };
  Type("abc\ndef");
  ASSERT_EQ(Text(), QStringLiteral("abc\ndef"));
  ASSERT_EQ(Caret(), 7);
  // Tracing the first rows: Backspace at 7 removes 'f' (caret 6), Left goes to 5, and Home goes to
  // 4, the start of the second paragraph. Backspace there joins the paragraphs into "abcde" with
  // the caret at 3, and Return splits them again. The last rows check that Shift+Home followed by
  // Delete empties the text, and that Backspace and Delete on an empty document change nothing.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.Text);
    ui_input::Key(editor, step.Key, step.Modifiers);
    EXPECT_EQ(Text(), QString::fromUtf8(step.Text));
    EXPECT_EQ(Caret(), step.Caret);
  }
}

TEST_F(EditTest, ShiftSelectionIsReplacedByTypingAndCtrlASelectsAll) {
  // "Preis Breite" has 12 characters, so six Shift+Left presses from the end select positions 6 to
  // 12, the word "Breite".
  Type("Preis Breite");
  for (int i = 0; i < 6; ++i)
    ui_input::Key(editor, VK_LEFT, Shift);
  EXPECT_EQ(editor->GetSelText(), "Breite");
  ui_input::Key(editor, VK_LEFT); // collapses to the selection's start
  EXPECT_FALSE(editor->SelectionExists());
  EXPECT_EQ(Caret(), 6);
  // Shift+End selects the same word again from 6, and the first typed letter replaces the whole
  // selection.
  ui_input::Key(editor, VK_END, Shift);
  Type("Hoehe");
  EXPECT_EQ(Text(), QStringLiteral("Preis Hoehe"));
  ui_input::Key(editor, 'A', Ctrl);
  EXPECT_EQ(editor->GetSelText(), "Preis Hoehe");
  ui_input::Key(editor, VK_DELETE);
  EXPECT_TRUE(editor->TextDocument()->isEmpty());
}

TEST_F(EditTest, UndoAndRedoStepThroughEdits) {
  Type("ab");
  ui_input::Key(editor, VK_RETURN);
  ui_input::Key(editor, VK_BACK);
  EXPECT_EQ(Text(), QStringLiteral("ab"));
  // Undo goes back in reverse order: first the Backspace that removed the paragraph break, then
  // the Return that made it.
  ui_input::Key(editor, 'Z', Ctrl);
  EXPECT_EQ(Text(), QStringLiteral("ab\n"));
  ui_input::Key(editor, 'Z', Ctrl);
  EXPECT_EQ(Text(), QStringLiteral("ab"));
  ui_input::Key(editor, 'Z', Ctrl); // the typed word goes back at once
  EXPECT_EQ(Text(), QString());
  ui_input::Key(editor, 'Y', Ctrl);
  EXPECT_EQ(Text(), QStringLiteral("ab"));
  // Redo replays in forward order. The Return brings back "ab\n" and the Backspace removes the
  // break again, so the text ends as "ab", and the fourth redo finds nothing left to replay.
  ui_input::Key(editor, 'Y', Ctrl);
  ui_input::Key(editor, 'Y', Ctrl);
  ui_input::Key(editor, 'Y', Ctrl); // nothing more to redo
  EXPECT_EQ(Text(), QStringLiteral("ab"));
}

// Typing goes back a word at a time (with the blanks after it); typing elsewhere, or after any
// other change, is a step of its own.
TEST_F(EditTest, UndoTakesTypingBackAWordAtATime) {
  Type("Hallo liebe Welt");
  ui_input::Key(editor, 'Z', Ctrl);
  EXPECT_EQ(Text(), QStringLiteral("Hallo liebe "));
  ui_input::Key(editor, 'Z', Ctrl);
  EXPECT_EQ(Text(), QStringLiteral("Hallo "));
  ui_input::Key(editor, VK_END);
  Type("a");
  // Two Left presses from the end of "Hallo a" put the caret at 5, between "Hallo" and the blank,
  // so the next letter is typed away from the last one.
  ui_input::Key(editor, VK_LEFT);
  ui_input::Key(editor, VK_LEFT);
  Type("x"); // typed elsewhere
  EXPECT_EQ(Text(), QStringLiteral("Hallox a"));
  // Because "x" was typed elsewhere, it is a step of its own: the first undo removes it and the
  // second removes the "a".
  ui_input::Key(editor, 'Z', Ctrl);
  ui_input::Key(editor, 'Z', Ctrl);
  EXPECT_EQ(Text(), QStringLiteral("Hallo "));
  ui_input::Key(editor, VK_END);
  Type("ab");
  ui_input::Key(editor, VK_BACK);
  Type("c");
  // "ab", the Backspace and "c" make three steps. Undoing "c" gives "Hallo a", the next undo
  // restores the deleted 'b', and the one after that removes "ab" as one typed word.
  ui_input::Key(editor, 'Z', Ctrl);
  EXPECT_EQ(Text(), QStringLiteral("Hallo a"));
  ui_input::Key(editor, 'Z', Ctrl);
  ui_input::Key(editor, 'Z', Ctrl);
  EXPECT_EQ(Text(), QStringLiteral("Hallo "));
  // "Hallo " with its blank is still a single step, so this undo empties the document.
  ui_input::Key(editor, 'Z', Ctrl);
  EXPECT_EQ(Text(), QString());
}

TEST_F(EditTest, ReadOnlyRefusesChangesButMovesTheCaret) {
  Type("fest");
  // Starting unmodified lets the check below show that no key pressed in read-only mode sets the
  // flag.
  editor->SetModified(false);
  int changes = 0, moves = 0;
  editor->OnChange = TNotifyEvent(nullptr, [&](TObject*) { ++changes; });
  editor->OnCaretMove = TNotifyEvent(nullptr, [&](TObject*) { ++moves; });
  editor->SetReadOnly(true);
  for (int key : {int('X'), int(VK_BACK), int(VK_DELETE), int(VK_RETURN)})
    ui_input::Key(editor, key);
  // Undo is refused as well, even though the typing of "fest" is still on the undo stack.
  ui_input::Key(editor, 'Z', Ctrl);
  EXPECT_EQ(Text(), QStringLiteral("fest"));
  EXPECT_FALSE(editor->Modified());
  EXPECT_EQ(changes, 0);
  // The caret still moves in read-only mode, and the jump from 4 to 0 reports exactly one move.
  ui_input::Key(editor, VK_HOME);
  EXPECT_EQ(Caret(), 0);
  EXPECT_EQ(moves, 1);

  editor->SetReadOnly(false);
  // The unshifted 'X' key types a lowercase "x" at the caret, still at 0 after Home, which gives
  // "xfest" and one change.
  ui_input::Key(editor, 'X');
  EXPECT_TRUE(editor->Modified());
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(Text(), QStringLiteral("xfest"));
}

TEST_F(EditTest, PageKeysMoveByAWindowAndKeepTheCaretVisible) {
  // Sixty lines of "zeile", each ended by Return, leave 61 paragraphs with the last one empty.
  for (int i = 0; i < 60; ++i) {
    Type("zeile");
    ui_input::Key(editor, VK_RETURN);
  }
  ui_input::Key(editor, VK_HOME, Ctrl);
  EXPECT_EQ(editor->VScrollPos(), 0);
  ui_input::Key(editor, VK_NEXT);
  const int afterOnePage = editor->TextCursor().blockNumber();
  EXPECT_GT(afterOnePage, 5);
  EXPECT_GT(editor->VScrollPos(), 0);
  // PositionRect is in client coordinates, so a caret rectangle within 0..ClientHeight means the
  // view scrolled to keep the caret visible.
  const TRect caret = editor->PositionRect(Caret());
  EXPECT_GE(caret.Top, 0);
  EXPECT_LE(caret.Bottom, editor->ClientHeight());
  ui_input::Key(editor, VK_NEXT, Shift);
  EXPECT_GT(editor->TextCursor().blockNumber(), afterOnePage);
  EXPECT_TRUE(editor->SelectionExists());
  for (int i = 0; i < 10; ++i)
    ui_input::Key(editor, VK_NEXT);
  // Ten more pages run past the end, and the caret rests on the last position, characterCount() -
  // 1, because Qt counts the final paragraph separator as a character.
  EXPECT_EQ(Caret(), editor->TextDocument()->characterCount() - 1);
  for (int i = 0; i < 10; ++i)
    ui_input::Key(editor, VK_PRIOR);
  EXPECT_EQ(Caret(), 0);
  EXPECT_EQ(editor->VScrollPos(), 0);
}

TEST_F(EditTest, EnterStaysInTheEditorAndTabLeavesIt) {
  Type("a\n");
  EXPECT_TRUE(editor->Focused());
  // Tab moves focus to the next control without typing a tab character, so the text stays "a\n".
  ui_input::Key(editor, VK_TAB);
  EXPECT_TRUE(other->Focused());
  EXPECT_EQ(Text(), QStringLiteral("a\n"));
}

TEST_F(EditTest, TabGoesFromCellToCellAndAddsARowAfterTheLast) {
  editor->AddNL("vor", 0, 0);
  TRVTableItemInfo* table = editor->AddTable(2, 2);
  // Row 1 is merged across both columns, so the grid holds three cells: (0,0), (0,1) and the
  // merged (1,0).
  table->MergeCells(1, 0, 1, 2);
  editor->Format();
  editor->TextCursor().setPosition(table->Cells(0, 0)->FirstPosition());
  // Row and column of the cell that holds the caret, or (-1, -1) when the caret's container is not
  // a table cell.
  auto caretCell = [&] {
    auto* cell = dynamic_cast<TRVTableCellData*>(&editor->RVData().CaretData());
    return cell != nullptr ? std::make_pair(cell->Row(), cell->Col()) : std::make_pair(-1, -1);
  };
  struct Step {
    unsigned Modifiers;
    std::pair<int, int> Cell; // where the caret is afterwards
    int Rows;
  };
  // The merged second row is one cell; Shift+Tab in the first cell stays there.
  const Step steps[] = {{0, {0, 1}, 2},     {0, {1, 0}, 2},     {Shift, {0, 1}, 2},
                        {Shift, {0, 0}, 2}, {Shift, {0, 0}, 2}, {0, {0, 1}, 2},
                        {0, {1, 0}, 2},     {0, {2, 0}, 3},     {0, {2, 1}, 3}};
  // Tab walks (0,0), (0,1) and then the merged (1,0). Shift+Tab walks back and stops at (0,0). Tab
  // from the merged last cell appends row 2, whose two cells are unmerged, so the caret goes to
  // (2,0) and then to (2,1) with three rows.
  for (const Step& step : steps) {
    ui_input::Key(editor, VK_TAB, step.Modifiers);
    EXPECT_TRUE(editor->Focused());
    EXPECT_EQ(caretCell(), step.Cell);
    EXPECT_EQ(table->RowCount(), step.Rows);
  }
  EXPECT_EQ(Text().count(QChar(u'\t')), 0);
  // The added row is one undo step.
  ui_input::Key(editor, 'Z', Ctrl);
  EXPECT_EQ(table->RowCount(), 2);
}

namespace {

// An item as the tests compare it: style number, text, paragraph start.
struct ItemView {
  int Style;
  AnsiString Text;
  bool ParaStart;
  // The defaulted equality compares the three fields in order, which EXPECT_EQ on vectors of items
  // relies on.
  bool operator==(const ItemView&) const = default;
};
// googletest picks up PrintTo for the type, so a failed comparison shows each item as {style,
// "text", paraStart}.
void PrintTo(const ItemView& item, std::ostream* os) {
  *os << "{" << item.Style << ", \"" << item.Text << "\", " << item.ParaStart << "}";
}

// A sheet with a plain style, a heading followed by plain text, and a link.
class StyledEditTest : public EditTest {
protected:
  // Adds two text styles to the fixture's sheet and then hands the sheet to the editor. The first
  // is a 14-point bold heading whose NextStyleNo 0 makes the paragraph after a Return plain. The
  // second is a jump style drawn in blue that turns red under the mouse.
  void SetUp() override {
    EditTest::SetUp();
    TFontInfo heading;
    heading.Size = 14;
    heading.Style = TFontStyles{fsBold};
    heading.NextStyleNo = 0;
    headingNo = style.AddTextStyle(heading);
    TFontInfo link;
    link.Jump = true;
    link.Color = clBlue;
    link.HoverColor = clRed;
    linkNo = style.AddTextStyle(link);
    editor->SetStyle(&style);
  }
  // Only the top-level items; items inside table cells are read through the cell or through the
  // cell editor.
  std::vector<ItemView> Items() const {
    std::vector<ItemView> items;
    for (int i = 0; i < editor->ItemCount(); ++i)
      items.push_back({editor->GetItemStyle(i), editor->GetItemText(i), editor->IsParaStart(i)});
    return items;
  }

  TRVStyle style;
  int headingNo = -1;
  int linkNo = -1;
};

} // namespace

TEST_F(StyledEditTest, TypingKeepsTheStyleAndEnterFollowsNextStyleNo) {
  editor->AddNL("Titel", headingNo, 0);
  editor->Format();
  ui_input::Key(editor, VK_END, Ctrl);
  Type("X");
  EXPECT_EQ(editor->CurTextStyleNo(), headingNo);
  ui_input::Key(editor, VK_RETURN);
  Type("ab");
  using I = ItemView;
  EXPECT_EQ(Items(), (std::vector<I>{{headingNo, "TitelX", true}, {0, "ab", true}}));
  // Offsets in an item count from 1: after "ab" the caret is at offset 3, the number of characters
  // before it plus one.
  EXPECT_EQ(editor->GetCurrentItemNo(), 1);
  EXPECT_EQ(editor->OffsetInCurItem(), 3);

  // Backspace at a paragraph start joins the paragraphs: two items in one paragraph.
  ui_input::Key(editor, VK_HOME);
  ui_input::Key(editor, VK_BACK);
  EXPECT_EQ(Items(), (std::vector<I>{{headingNo, "TitelX", true}, {0, "ab", false}}));
  // The caret at the boundary belongs to the item before (offset after its last character).
  EXPECT_EQ(editor->GetCurrentItemNo(), 0);
  EXPECT_EQ(editor->OffsetInCurItem(), 7);
  ui_input::Key(editor, VK_RIGHT, Shift);
  ui_input::Key(editor, VK_RIGHT, Shift);
  int startItem, startOffs, endItem, endOffs;
  // The two Shift+Right presses pass 'a' and 'b', so the selection runs from (0,7) to the end of
  // item 1 at offset 3.
  editor->GetSelectionBounds(startItem, startOffs, endItem, endOffs, true);
  EXPECT_EQ(std::vector<int>({startItem, startOffs, endItem, endOffs}),
            std::vector<int>({0, 7, 1, 3}));

  // The undo takes back the joining Backspace, and "ab" starts its own paragraph again; the
  // selection moves made after it were not undo steps.
  ui_input::Key(editor, 'Z', Ctrl);
  EXPECT_EQ(Items(), (std::vector<I>{{headingNo, "TitelX", true}, {0, "ab", true}}));
}

TEST_F(StyledEditTest, AnUndoGroupUndoesAsOneStep) {
  Type("vor");
  // Every edit between BeginUndoGroup with group mode switched on and switching the mode off is
  // collected into one undo step.
  editor->BeginUndoGroup(rvutInsert);
  editor->SetUndoGroupMode(true);
  editor->InsertText(" eins");
  editor->InsertParagraph();
  editor->ApplyTextStyle(headingNo);
  editor->InsertText("zwei");
  editor->SetUndoGroupMode(false);
  ASSERT_EQ(Text(), QStringLiteral("vor eins\nzwei"));
  EXPECT_EQ(editor->GetItemStyle(editor->ItemCount() - 1), headingNo);
  ui_input::Key(editor, 'Z', Ctrl);
  EXPECT_EQ(Text(), QStringLiteral("vor"));
  // Redo restores the whole group, the style change included, not only the text.
  ui_input::Key(editor, 'Y', Ctrl);
  EXPECT_EQ(Text(), QStringLiteral("vor eins\nzwei"));
  EXPECT_EQ(editor->GetItemStyle(editor->ItemCount() - 1), headingNo);
  ui_input::Key(editor, 'Z', Ctrl);
  // Fewer than three characters only requires the typing of "vor" to be undone at least in part.
  ui_input::Key(editor, 'Z', Ctrl); // then the typing before the group
  EXPECT_LT(Text().size(), 3);
}

TEST_F(StyledEditTest, PicturesEnterThroughTheResizerAndLinksUseHoverColours) {
  TBitmap bitmap;
  bitmap.SetSize(40, 20);
  bitmap.Canvas()->Brush()->SetColor(clGreen);
  bitmap.Canvas()->FillRect(Rect(0, 0, 40, 20));
  editor->AddNL("Siehe ", 0, 0);
  editor->AddNL("Verweis", linkNo, -1);
  editor->Format();
  ui_input::Key(editor, VK_END, Ctrl);
  editor->InsertPicture("Bild", &bitmap);
  const int picture = editor->ItemCount() - 1;
  ASSERT_EQ(editor->GetItemStyle(picture), rvsPicture);
  EXPECT_EQ(editor->RVData().GetPictureInfo(picture).ClassName, "TBitmap");

  // The picture shows in green at the end of the line.
  TBitmap shot;
  GrabWindow(editor, shot);
  // The point 5 pixels left of the caret rectangle's left edge and 5 above its bottom lies inside
  // the 40 by 20 picture just inserted, so it must be green.
  const TRect after = editor->PositionRect(editor->TextCursor().position());
  EXPECT_EQ(shot.PixelRGB(after.Left - 5, after.Bottom - 5), ui_input::Rgb(clGreen));

  // The link turns red under the mouse.
  const int start = Text().indexOf(QStringLiteral("Verweis"));
  // Rectangles at the second and seventh characters of "Verweis"; the strip between their left
  // edges, across their height, lies on the link's glyphs.
  const TRect a = editor->PositionRect(start + 1), b = editor->PositionRect(start + 6);
  // Counts only pixels that are exactly red, so anti-aliased edges do not count; that is why more
  // than five are enough after hovering.
  auto redPixels = [&] {
    TBitmap s;
    GrabWindow(editor, s);
    int red = 0;
    for (int y = a.Top; y < a.Bottom; ++y)
      for (int x = a.Left; x < b.Left; ++x)
        red += s.PixelRGB(x, y) == 0xFF0000 ? 1 : 0;
    return red;
  };
  EXPECT_EQ(redPixels(), 0);
  ui_input::MouseMove(editor, (a.Left + b.Left) / 2, (a.Top + a.Bottom) / 2);
  EXPECT_EQ(editor->HoveredLink(), 0);
  EXPECT_GT(redPixels(), 5);
}

TEST_F(StyledEditTest, InsideATableCellTheCellEditorWorksForTheEditorThatHoldsTheTable) {
  editor->AddNL("vor", 0, 0);
  TRVTableItemInfo* table = editor->AddTable(2, 2);
  table->Cells(1, 1)->AddNL("Zelle", 0, -1);
  editor->AddNL("nach", 0, 0);
  editor->Format();
  EXPECT_EQ(editor->InplaceEditor(), nullptr);

  int changes = 0;
  editor->OnChange = TNotifyEvent(nullptr, [&](TObject*) { ++changes; });
  const int at = Text().indexOf(QStringLiteral("Zelle"));
  // The rectangle after the last letter of "Zelle"; a click one pixel right of its left edge puts
  // the caret at the end of the cell text.
  const TRect r = editor->PositionRect(at + 5);
  ui_input::Click(editor, r.Left + 1, (r.Top + r.Bottom) / 2);
  TRVTableInplaceEdit* cell = editor->InplaceEditor();
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->Parent(), editor);
  EXPECT_EQ(cell->TopLevelEditor(), editor);
  // The cell editor exists but is not shown as a window of its own; the outer editor draws the
  // cell and takes the keys.
  EXPECT_FALSE(cell->Visible());
  EXPECT_EQ(editor->GetItemStyle(editor->GetCurrentItemNo()), rvsTable);

  // A letter typed through the outer editor and one inserted through the cell editor both land in
  // the cell, and each raises OnChange on the outer editor, which gives two changes.
  Type("X");
  cell->InsertText("Y");
  EXPECT_EQ(cell->Cell().GetItemText(0), "ZelleXY");
  EXPECT_EQ(changes, 2);
  // Cell edits go onto the outer editor's undo stack, so its Ctrl+Z takes back the last cell
  // change, the "Y".
  EXPECT_TRUE(editor->CanUndo());
  ui_input::Key(editor, 'Z', Ctrl);
  EXPECT_EQ(table->Cells(1, 1)->GetItemText(0), "ZelleX");

  ui_input::Key(editor, VK_HOME, Ctrl);
  EXPECT_EQ(editor->InplaceEditor(), nullptr);
  EXPECT_EQ(editor->GetItemText(editor->GetCurrentItemNo()), "vor");
}

// The letter editor works through the innermost editor: inside a cell its items, caret,
// selection, styles and editing calls are the cell's own.
TEST_F(StyledEditTest, TheCellEditorAnswersForItsCell) {
  editor->AddNL("vor", 0, 0);
  TRVTableItemInfo* table = editor->AddTable(2, 2);
  table->Cells(1, 1)->AddNL("Zelle ", 0, 0);
  table->Cells(1, 1)->AddNL("Titel", headingNo, -1);
  editor->AddNL("nach", 0, 0);
  editor->Format();
  const int topItems = editor->ItemCount();

  const int at = Text().indexOf(QStringLiteral("Titel"));
  // A click at the third character's left edge puts the caret between "Ti" and "tel", which is
  // offset 3 of item 1.
  const TRect r = editor->PositionRect(at + 2);
  ui_input::Click(editor, r.Left, (r.Top + r.Bottom) / 2);
  TRVTableInplaceEdit* cell = editor->InplaceEditor();
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->ItemCount(), 2);
  EXPECT_EQ(cell->GetCurrentItemNo(), 1);
  EXPECT_EQ(cell->OffsetInCurItem(), 3);
  EXPECT_EQ(cell->GetItemStyle(cell->GetCurrentItemNo()), headingNo);
  EXPECT_EQ(cell->GetItemText(0), "Zelle ");
  EXPECT_TRUE(cell->IsParaStart(0));
  EXPECT_FALSE(cell->IsParaStart(1));
  EXPECT_EQ(cell->CurTextStyleNo(), headingNo);

  Type("X");
  EXPECT_EQ(cell->GetItemText(1), "TiXtel");
  EXPECT_EQ(cell->OffsetInCurItem(), 4);
  ui_input::Key(editor, VK_RIGHT, Shift);
  int startItem, startOffset, endItem, endOffset;
  cell->GetSelectionBounds(startItem, startOffset, endItem, endOffset, true);
  EXPECT_EQ(std::vector<int>({startItem, startOffset, endItem, endOffset}),
            std::vector<int>({1, 4, 1, 5}));
  // Selecting the first item through the cell editor and deleting it with the key.
  cell->SetSelectionBounds(0, 1, 0, 7);
  ui_input::Key(editor, VK_DELETE);
  EXPECT_EQ(cell->ItemCount(), 1);
  EXPECT_EQ(cell->GetItemText(0), "TiXtel");
  cell->InsertText("!");
  EXPECT_EQ(cell->GetItemText(0), "!TiXtel");
  // The editor that holds the table still answers for the document.
  EXPECT_EQ(editor->ItemCount(), topItems);
  EXPECT_EQ(editor->GetItemStyle(editor->GetCurrentItemNo()), rvsTable);
}

TEST_F(EditTest, PastingPlainTextKeepsEveryUnicodeCharacter) {
  const QString text = QString::fromUtf8("Łódź – 5 € – Ω – 東京");
  // The clipboard holds only plain text, mixing letters beyond Latin-1, the euro sign, Greek and
  // CJK; each character must arrive in the empty editor unchanged.
  QGuiApplication::clipboard()->setText(text);
  ui_input::Key(editor, 'V', Ctrl);
  EXPECT_EQ(Text(), text);
}

// The cell editor takes the keys through the editor that holds the table; once the caret leaves
// the table, or the table goes, no cell editor answers and the one handed out earlier answers
// for the document.
TEST_F(StyledEditTest, TheCellEditorFollowsTheCaretAndOutlivesItsTable) {
  editor->AddNL("vor", 0, 0);
  TRVTableItemInfo* table = editor->AddTable(1, 2);
  table->Cells(0, 1)->AddNL("Zelle", 0, -1);
  editor->AddNL("nach", 0, 0);
  editor->Format();
  // Focus is moved away first, so the click below must bring the focus to the editor by itself.
  other->SetFocus();

  const int at = Text().indexOf(QStringLiteral("Zelle"));
  const TRect r = editor->PositionRect(at + 5);
  ui_input::Click(editor, r.Left + 1, (r.Top + r.Bottom) / 2);
  EXPECT_TRUE(editor->Focused());
  TRVTableInplaceEdit* cell = editor->InplaceEditor();
  ASSERT_NE(cell, nullptr);
  // Focusing the innermost editor (as the letter editor does after a dialog) keeps the keys
  // in the cell.
  other->SetFocus();
  ASSERT_TRUE(cell->CanFocus());
  // The cell editor passes the focus to the outer editor, which becomes the form's active control,
  // so typing still reaches the cell.
  cell->SetFocus();
  EXPECT_TRUE(editor->Focused());
  EXPECT_EQ(form.ActiveControl(), editor);
  ui_input::Type(editor, "ab");
  EXPECT_EQ(cell->GetItemText(cell->GetCurrentItemNo()), "Zelleab");
  // A key sent to the cell editor's own window works on the same caret.
  ui_input::Key(cell, VK_LEFT);
  ui_input::Key(editor, VK_BACK);
  EXPECT_EQ(cell->GetItemText(0), "Zelleb");

  // Out of the table with the keys, and back.
  ui_input::Key(editor, VK_END, Ctrl);
  EXPECT_EQ(editor->InplaceEditor(), nullptr);
  ui_input::Click(editor, r.Left + 1, (r.Top + r.Bottom) / 2);
  // Entering the same table again hands back the same cell editor object.
  ASSERT_EQ(editor->InplaceEditor(), cell);

  // The table deleted while the caret is in it: undo its making, with the keys.
  editor->ClearUndo();
  ui_input::Key(editor, VK_HOME, Ctrl);
  editor->InsertTable(2, 2);
  ASSERT_NE(editor->InplaceEditor(), nullptr);
  ui_input::Type(editor, "x");
  ui_input::Key(editor, 'Z', Ctrl);
  ui_input::Key(editor, 'Z', Ctrl);
  EXPECT_EQ(Text().count(QChar(u'x')), 0);
  EXPECT_EQ(editor->InplaceEditor(), nullptr);
  // The cell editor handed out earlier now answers for the top-level document, with the same item
  // count and current item as the outer editor.
  EXPECT_EQ(cell->ItemCount(), editor->ItemCount());
  EXPECT_EQ(cell->GetCurrentItemNo(), editor->GetCurrentItemNo());
  ui_input::Type(editor, "y");
  EXPECT_EQ(editor->GetItemText(editor->GetCurrentItemNo()).find('y') != std::string::npos, true);
}
