// The letter editor's actions on a real editor, driven by real keys: the shortcuts of the
// actions module reach the actions while the editor has the focus, and the results are read
// from the document model.
#include "lettereditor/actions/URVActions.h"
#include "lettereditor/actions/URVFileActions.h"
#include "lettereditor/actions/URVEditActions.h"
#include "lettereditor/actions/URVParaActions.h"
#include "lettereditor/actions/URVSearchActions.h"
#include "lettereditor/actions/URVColorActions.h"
#include "lettereditor/actions/URVPrintActions.h"
#include "tests/lettereditor/support/EditorFixture.h"

#include "platform/richtext/RVTable.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Clipbrd.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/support/TestPlatformServices.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QTextDocument>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <type_traits>

#include <gtest/gtest.h>

namespace {

using ui_input::Ctrl;
using ui_input::Shift;

// Fixture with a 300-pixel editor and test services on, plus a plain edit box below it, so that
// actions can be aimed at a control that is not a rich-text editor; the editor, style sheet, form
// and action module come from LetterEditorFixture.
class ActionsTest : public LetterEditorFixture {
protected:
  // Room under the editor for a plain edit box.
  ActionsTest() : LetterEditorFixture({.EditorHeight = 300, .TestServices = true}) {}
  // Puts the edit box at y = 310, below the 300-pixel editor, so clicks and focus meant for one
  // never land on the other.
  void AddParts() override {
    plain = new TEdit(&form);
    plain->SetParent(&form);
    plain->SetBounds(0, 310, 100, 21);
  }

  // Selects the characters [from, to) of the document.
  void Select(int from, int to) {
    // The first setPosition moves anchor and cursor together; the second moves only the cursor, so
    // [from, to) becomes the selection, and Select(2, 2) leaves the cursor at 2 with nothing
    // selected.
    editor->TextCursor().setPosition(from);
    editor->TextCursor().setPosition(to, QTextCursor::KeepAnchor);
  }
  // Turns a character position into an item number and an offset inside it, then returns that
  // item's text style; 0 is the base style every AddNL here starts from, so 0 means "no formatting
  // applied".
  int StyleAt(int position) {
    int itemNo, offset;
    editor->RVData().PositionToItemOffset(position, itemNo, offset);
    return editor->GetItemStyle(itemNo);
  }
  // Recomputes Enabled and Checked of every action in the list against the fixture's editor, so a
  // test reads the state for the current selection and history and not the state of an earlier
  // step.
  void Refresh() {
    for (int i = 0; i < module->ActionList1->ActionCount(); ++i) {
      // The page set-up is the one action without a target editor.
      if (auto* action = dynamic_cast<TrvAction*>(module->ActionList1->Actions(i)))
        action->RefreshEnabled(editor);
      else
        module->ActionList1->Actions(i)->Update();
    }
  }

  // Created with the form as owner in AddParts and never deleted here.
  TEdit* plain = nullptr;
};

// "Sehr geehrte Damen": [5, 12) is "geehrte", so position 6 lies inside the bold part and position
// 3 ("Sehr") keeps style 0.
TEST_F(ActionsTest, CtrlBTogglesBoldOnTheSelectionWithoutDuplicateStyles) {
  editor->AddNL("Sehr geehrte Damen", 0, 0);
  editor->Format();
  Select(5, 12);
  ui_input::Key(editor, 'B', Ctrl);
  const int bold = StyleAt(6);
  ASSERT_GT(bold, 0);
  EXPECT_TRUE(style->TextStyles(bold).Style.Contains(fsBold));
  EXPECT_EQ(StyleAt(3), 0);
  // Counted after the first Ctrl+B, so that the two following toggles can be shown to reuse the
  // existing styles instead of adding equal copies.
  const int styles = style->TextStyleCount();

  // The refresh shows bold; the next Ctrl+B removes it, the one after finds the bold style again.
  ui_input::Key(editor, 'B', Ctrl);
  // Removing bold must lead back to the very base style 0, not to a new style that merely looks
  // like it.
  EXPECT_EQ(StyleAt(6), 0);
  ui_input::Key(editor, 'B', Ctrl);
  EXPECT_EQ(StyleAt(6), bold);
  EXPECT_EQ(style->TextStyleCount(), styles);
}

// [0, 5) is "Preis"; italic and underline pile up into one style, whose number `styled` the pasted
// copy must carry again.
TEST_F(ActionsTest, ItalicUnderlineAndTheClipboardKeysKeepTheStyles) {
  editor->AddNL("Preis je Meter", 0, 0);
  editor->Format();
  Select(0, 5);
  ui_input::Key(editor, 'I', Ctrl);
  ui_input::Key(editor, 'U', Ctrl);
  const int styled = StyleAt(1);
  EXPECT_TRUE(style->TextStyles(styled).Style.Contains(fsItalic));
  EXPECT_TRUE(style->TextStyles(styled).Style.Contains(fsUnderline));

  // Copy "Preis", jump to the document end with Ctrl+End and paste: "Preis je Meter" becomes
  // "Preis je MeterPreis", and position 16 lies inside the pasted word (14 to 18).
  ui_input::Key(editor, 'C', Ctrl);
  ui_input::Key(editor, VK_END, Ctrl);
  ui_input::Key(editor, 'V', Ctrl);
  EXPECT_EQ(Text(), QStringLiteral("Preis je MeterPreis"));
  EXPECT_EQ(StyleAt(16), styled);

  // [5, 9) of "Preis je MeterPreis" is " je ", the text the clipboard must then hold.
  Select(5, 9);
  ui_input::Key(editor, 'X', Ctrl);
  EXPECT_EQ(Text(), QStringLiteral("PreisMeterPreis"));
  EXPECT_EQ(Clipboard()->AsText(), " je ");
  // Nothing selected: cut and copy are disabled, paste is not.
  module->rvActionCut1->RefreshEnabled(editor);
  module->rvActionCopy1->RefreshEnabled(editor);
  module->rvActionPaste1->RefreshEnabled(editor);
  EXPECT_FALSE(module->rvActionCut1->Enabled());
  EXPECT_FALSE(module->rvActionCopy1->Enabled());
  EXPECT_TRUE(module->rvActionPaste1->Enabled());
}

// The clipboard gets the bold "FETT" ([3, 7) of "abcFETT"), the cursor goes to the document start,
// and the list dialog is replaced by a hook that picks the format named by `choice`.
TEST_F(ActionsTest, PasteSpecialOffersTheClipboardsFormatsAndPastesTheChosenOne) {
  TFontInfo bold = style->TextStyles(0);
  bold.Style.Include(fsBold);
  editor->AddNL("abc", 0, 0);
  editor->AddNL("FETT", style->AddTextStyle(bold), -1);
  editor->Format();
  Select(3, 7);
  ui_input::Key(editor, 'C', Ctrl);
  ui_input::Key(editor, VK_HOME, Ctrl);
  std::vector<AnsiString> offered;
  AnsiString choice = "Unformatierter Text";
  // Checks the dialog's title against message 430, records the offered formats and sets index to
  // the entry equal to `choice`; returning true lets the action go on and paste.
  RVAShowListForm = [&](const AnsiString& title, const AnsiString&,
                        const std::vector<AnsiString>& items, int& index) {
    EXPECT_EQ(title, RVAMessage(430));
    offered = items;
    index = static_cast<int>(std::find(items.begin(), items.end(), choice) - items.begin());
    return true;
  };
  module->rvActionPasteSpecial1->Execute();
  EXPECT_EQ(offered, (std::vector<AnsiString>{"RVF Format", "Unformatierter Text",
                                              "Unformatierter Unicode-Text"}));
  EXPECT_EQ(Text(), QStringLiteral("FETTabcFETT"));
  EXPECT_EQ(StyleAt(2), 0);
  // The second paste lands where the first one left the cursor, after the first "FETT", giving
  // "FETTFETTabcFETT"; position 6 lies in the new copy, which stays bold in the RVF format.
  choice = "RVF Format";
  module->rvActionPasteSpecial1->Execute();
  EXPECT_EQ(Text(), QStringLiteral("FETTFETTabcFETT"));
  EXPECT_NE(StyleAt(6), 0);
  // The hook is global, so it is reset to keep later tests on the normal dialog.
  RVAShowListForm = nullptr;
}

// The clipboard actions also serve a plain TEdit: "Bre" is selected by SelStart/SelLength, copied
// with Ctrl+C and then cut, leaving "ite".
TEST_F(ActionsTest, ClipboardActionsServeAPlainEditBox) {
  plain->SetFocus();
  ui_input::Type(plain, "Breite");
  plain->SetSelStart(0);
  plain->SetSelLength(3);
  ui_input::Key(plain, 'C', Ctrl);
  EXPECT_EQ(Clipboard()->AsText(), "Bre");
  EXPECT_TRUE(module->rvActionCopy1->AcceptsTarget(plain));
  // Typing "Breite" gave the edit box an undo step, so Undo is enabled for it.
  module->rvActionUndo1->RefreshEnabled(plain);
  EXPECT_TRUE(module->rvActionUndo1->Enabled());
  ui_input::Key(plain, 'X', Ctrl);
  EXPECT_EQ(plain->Text(), "ite");
}

// An editable combo box is an accepted target, a csDropDownList one is refused, since only the
// former has an edit part for the clipboard to work on.
TEST_F(ActionsTest, ClipboardActionsServeTheEditPartOfAComboBox) {
  auto* combo = new TComboBox(&form);
  combo->SetParent(&form);
  combo->SetBounds(110, 310, 100, 21);
  auto* list = new TComboBox(&form);
  list->SetParent(&form);
  list->SetBounds(220, 310, 100, 21);
  list->SetStyle(csDropDownList);
  EXPECT_TRUE(module->rvActionCopy1->AcceptsTarget(combo));
  EXPECT_FALSE(module->rvActionCopy1->AcceptsTarget(list));
  combo->SetFocus();
  ui_input::Type(combo, "Breite");
  // The selection is set on the Qt line edit inside the combo box, where the clipboard actions
  // read it.
  static_cast<QComboBox*>(combo->Widget())->lineEdit()->setSelection(0, 3);
  module->rvActionCopy1->RefreshEnabled(combo);
  EXPECT_TRUE(module->rvActionCopy1->Enabled());
  // PerformOnTarget runs the action on the given control directly, whichever control has the
  // focus.
  module->rvActionCopy1->PerformOnTarget(combo);
  EXPECT_EQ(Clipboard()->AsText(), "Bre");
  module->rvActionCut1->PerformOnTarget(combo);
  EXPECT_EQ(combo->Text(), "ite");
  // After the cut nothing is selected, so Copy turns disabled.
  module->rvActionCopy1->RefreshEnabled(combo);
  EXPECT_FALSE(module->rvActionCopy1->Enabled());
  // Paste puts "Bre" back at the cursor, in front of "ite".
  module->rvActionPaste1->PerformOnTarget(combo);
  EXPECT_EQ(combo->Text(), "Breite");
  module->rvActionUndo1->RefreshEnabled(combo);
  EXPECT_TRUE(module->rvActionUndo1->Enabled());
  // Undo takes back only the paste, leaving the text of after the cut.
  module->rvActionUndo1->PerformOnTarget(combo);
  EXPECT_EQ(combo->Text(), "ite");
}

// Each case calls a size step through a captureless lambda stored as a function pointer; negative
// sizes are pixel sizes. Shrinking 10 by 10 % gives 9, 5 gives 4.5 which ties to even 4, and 1
// stays at the minimum 1; growing 4 gives 4.4, which rounds back to 4, so the step adds one for 5;
// 120 is above the maximum 100 and stays, never lowered.
TEST_F(ActionsTest, SizeStepsFollowTheirRules) {
  struct Case {
    const char* What;
    int (*Step)(int);
    int Size, Expected;
  } cases[] = {
      {"shrink 10%", [](int s) { return ShrinkFontSize(s, 10, 1); }, 10, 9},
      {"shrink ties to even", [](int s) { return ShrinkFontSize(s, 10, 1); }, 5, 4},
      {"shrink stays at MinSize", [](int s) { return ShrinkFontSize(s, 10, 1); }, 1, 1},
      {"shrink pixel size", [](int s) { return ShrinkFontSize(s, 10, 1); }, -20, -18},
      {"grow 10%", [](int s) { return GrowFontSize(s, 10, 100); }, 10, 11},
      {"grow small by one", [](int s) { return GrowFontSize(s, 10, 100); }, 4, 5},
      {"grow stops at MaxSize", [](int s) { return GrowFontSize(s, 10, 100); }, 100, 100},
      {"grow never shrinks", [](int s) { return GrowFontSize(s, 10, 100); }, 120, 120},
      {"grow stays in the format", [](int s) { return GrowFontSize(s, 10, 5000); }, 1600, 1638},
      {"grow one point", [](int s) { return GrowFontSizeOnePoint(s, 100); }, 11, 12},
      {"grow one point never shrinks", [](int s) { return GrowFontSizeOnePoint(s, 100); }, 120,
       120},
      {"grow one point, pixels", [](int s) { return GrowFontSizeOnePoint(s, 100); }, -100, -100},
      {"shrink one point", [](int s) { return ShrinkFontSizeOnePoint(s, 1); }, 11, 10},
      {"shrink one point at MinSize", [](int s) { return ShrinkFontSizeOnePoint(s, 1); }, 1, 1},
      {"shrink one point, pixels", [](int s) { return ShrinkFontSizeOnePoint(s, 1); }, -1, -1},
  };
  // `What` names the failing case in the output.
  for (const Case& c : cases)
    EXPECT_EQ(c.Step(c.Size), c.Expected) << c.What;
}

TEST_F(ActionsTest, GrowAndShrinkChangeTheSelectedText) {
  // The base style itself is set to size 20, so the text starts in style 0 with size 20.
  style->TextStyles(0).Size = 20;
  editor->AddNL("Preis", 0, 0);
  editor->Format();
  Select(0, 5);
  module->rvActionFontGrow1->Execute();
  // 20 grown by 10 % is 22, a new style.
  EXPECT_EQ(style->TextStyles(StyleAt(1)).Size, 22);
  // round(22 * 0.9) = 20: the style it came from.
  module->rvActionFontShrink1->Execute();
  EXPECT_EQ(StyleAt(1), 0);
  // 20 minus one point is 19, another new style; one point up finds style 0 again, so the count is
  // three: base, 22 and 19.
  module->rvActionFontShrinkOnePoint1->Execute();
  EXPECT_EQ(style->TextStyles(StyleAt(1)).Size, 19);
  module->rvActionFontGrowOnePoint1->Execute();
  EXPECT_EQ(StyleAt(1), 0);
  EXPECT_EQ(style->TextStyleCount(), 3);

  // Above MaxSize growing leaves the size alone instead of lowering it to 100.
  style->TextStyles(0).Size = 120;
  // With the base style at 120, above the maximum, neither growing step may move the text off
  // style 0.
  module->rvActionFontGrow1->Execute();
  module->rvActionFontGrowOnePoint1->Execute();
  EXPECT_EQ(StyleAt(1), 0);
}

// "Hallo " is plain and "Welt" is typed after Ctrl+B at the end, so [0, 10) spans two items and
// position 8 lies in the bold one.
TEST_F(ActionsTest, LetterCaseCyclesAcrossItems) {
  editor->AddNL("Hallo ", 0, 0);
  editor->Format();
  ui_input::Key(editor, VK_END, Ctrl);
  ui_input::Key(editor, 'B', Ctrl);
  ui_input::Type(editor, "Welt");
  const int bold = StyleAt(8);
  Select(0, 10);
  const char* const expected[] = {"hallo welt", "HALLO WELT", "Hallo Welt", "hallo welt"};
  for (const char* e : expected) {
    // Each Shift+F3 moves one step through the cycle lower, upper, title, lower; the bold style
    // and the selection must outlive every step.
    ui_input::Key(editor, VK_F3, Shift);
    EXPECT_EQ(Text(), QString::fromLatin1(e));
    EXPECT_EQ(StyleAt(8), bold);
    EXPECT_EQ(editor->TextCursor().selectedText(), QString::fromLatin1(e));
  }
  // No letters at all: nothing to change.
  editor->Clear();
  // Text without letters has no case to change, so the action leaves it as it is.
  editor->AddNL("12 34", 0, 0);
  editor->Format();
  Select(0, 5);
  module->rvActionCharCase1->Execute();
  EXPECT_EQ(Text(), QStringLiteral("12 34"));
}

TEST_F(ActionsTest, UndoAndRedoFollowTheEditor) {
  Refresh();
  // Nothing typed yet, so there is nothing to undo.
  EXPECT_FALSE(module->rvActionUndo1->Enabled());
  ui_input::Type(editor, "ab");
  Refresh();
  EXPECT_TRUE(module->rvActionUndo1->Enabled());
  EXPECT_FALSE(module->rvActionRedo1->Enabled());
  ui_input::Key(editor, 'Z', Ctrl);
  // The check accepts an undo of either one or both typed characters; Ctrl+Y must then bring back
  // all of "ab".
  EXPECT_TRUE(Text().size() < 2);
  Refresh();
  EXPECT_TRUE(module->rvActionRedo1->Enabled());
  ui_input::Key(editor, 'Y', Ctrl);
  EXPECT_EQ(Text(), QStringLiteral("ab"));
  // Read-only turns Undo off although the editor still has history.
  editor->SetReadOnly(true);
  Refresh();
  EXPECT_FALSE(module->rvActionUndo1->Enabled());
}

TEST_F(ActionsTest, AnActionInATableCellWorksOnTheEditorThatHoldsTheTable) {
  editor->AddNL("vor", 0, 0);
  TRVTableItemInfo* table = editor->AddTable(2, 2);
  table->Cells(0, 0)->AddNL("Zelle", 0, -1);
  editor->AddNL("nach", 0, 0);
  editor->Format();
  // Index of "Zelle" in the editor's whole text; a click 1 pixel right of the left edge of
  // character at + 2 lands inside the word in cell (0, 0) and opens the in-place editor.
  const int at = Text().indexOf(QStringLiteral("Zelle"));
  const TRect r = editor->PositionRect(at + 2);
  ui_input::Click(editor, r.Left + 1, (r.Top + r.Bottom) / 2);
  TRVTableInplaceEdit* cell = editor->InplaceEditor();
  ASSERT_NE(cell, nullptr);
  // An action given the cell's in-place editor works on the editor that holds the table.
  EXPECT_EQ(module->rvActionFontBold1->GetControl(cell), editor);
  EXPECT_TRUE(module->rvActionFontBold1->AcceptsTarget(cell));

  // Bold must reach item 0 of the cell while item 0 of the outer document ("vor") keeps style 0;
  // Undo then takes it back in the cell.
  Select(at, at + 5);
  ui_input::Key(editor, 'B', Ctrl);
  const int bold = table->Cells(0, 0)->GetItemStyle(0);
  EXPECT_TRUE(style->TextStyles(bold).Style.Contains(fsBold));
  EXPECT_EQ(editor->GetItemStyle(0), 0);
  module->rvActionFontBold1->RefreshEnabled(cell);
  EXPECT_TRUE(module->rvActionFontBold1->Checked());
  ui_input::Key(editor, 'Z', Ctrl);
  EXPECT_EQ(table->Cells(0, 0)->GetItemStyle(0), 0);
}

// Cells a, b and d are bold, c is plain. The first selection covers a and b only, so Bold is
// checked; the second covers all four, including c, so it is not.
TEST_F(ActionsTest, BoldIsCheckedOverSelectedCellsOnlyWhenEveryCellIsBold) {
  TRVTableItemInfo* table = editor->AddTable(2, 2);
  const int boldNo = style->AddTextStyle([&] {
    TFontInfo f = style->TextStyles(0);
    f.Style.Include(fsBold);
    return f;
  }());
  table->Cells(0, 0)->AddNL("a", boldNo, -1);
  table->Cells(0, 1)->AddNL("b", boldNo, -1);
  table->Cells(1, 0)->AddNL("c", 0, -1);
  table->Cells(1, 1)->AddNL("d", boldNo, -1);
  editor->AddNL("ausserhalb", 0, 0);
  editor->Format();
  table->SelectCells(0, 0, 1, 2);
  module->rvActionFontBold1->RefreshEnabled(editor);
  EXPECT_TRUE(module->rvActionFontBold1->Checked());
  table->SelectCells(0, 0, 2, 2);
  module->rvActionFontBold1->RefreshEnabled(editor);
  EXPECT_FALSE(module->rvActionFontBold1->Checked());
}

// SetDisabled turns one action off while the others, such as Copy, stay enabled, and its shortcut
// then changes nothing.
TEST_F(ActionsTest, DisabledAndActionsEnabledTurnActionsOff) {
  editor->AddNL("Text", 0, 0);
  editor->Format();
  Select(0, 4);
  Refresh();
  EXPECT_TRUE(module->rvActionFontBold1->Enabled());
  module->rvActionFontBold1->SetDisabled(true);
  Refresh();
  EXPECT_FALSE(module->rvActionFontBold1->Enabled());
  EXPECT_TRUE(module->rvActionCopy1->Enabled());
  ui_input::Key(editor, 'B', Ctrl);
  EXPECT_EQ(StyleAt(2), 0);
  module->rvActionFontBold1->SetDisabled(false);

  // Two panels: a setting made through one is read back through the other, because the setting is
  // shared by all panels.
  TRVAControlPanel panel(nullptr), other(nullptr);
  panel.SetActionsEnabled(false);
  EXPECT_FALSE(other.ActionsEnabled());
  Refresh();
  // With actions disabled on the panel every TrvAction in the list must report disabled; the name
  // identifies a failing one.
  for (int i = 0; i < module->ActionList1->ActionCount(); ++i)
    if (auto* action = dynamic_cast<TrvAction*>(module->ActionList1->Actions(i))) {
      EXPECT_FALSE(action->Enabled()) << action->Name();
    }
  ui_input::Key(editor, 'B', Ctrl);
  EXPECT_EQ(StyleAt(2), 0);
}

TEST_F(ActionsTest, EveryPanelSeesOneSetOfSettingsAndForgetsFreedComponents) {
  // The table grid style is global, so it is saved here and restored at the end for later tests.
  const TPenStyle gridStyle = RVTableGridStyle();
  TRVAControlPanel panel(nullptr), other(nullptr);
  panel.SetDefaultColor(clRed);
  panel.SetSearchScope(rvssGlobal);
  panel.SetTableGridStyle(psDash);
  panel.SetDefaultFileFormat(ffeRTF);
  EXPECT_EQ(other.DefaultColor(), clRed);
  EXPECT_EQ(other.SearchScope(), rvssGlobal);
  EXPECT_EQ(other.TableGridStyle(), psDash);
  EXPECT_EQ(other.DefaultFileFormat(), ffeRTF);

  // The handlers do nothing; only their being assigned is read through the other panel, after
  // which all are cleared again because they are shared.
  panel.SetOnStyleNeeded(TRVAStyleNeededEvent(nullptr, [](auto&&...) {}));
  panel.SetOnAddStyle(TRVAAddStyleEvent(nullptr, [](auto&&...) {}));
  panel.SetOnMarginsChanged(TRVAEditEvent(nullptr, [](auto&&...) {}));
  panel.SetOnCustomFileOperation(TRVACustomFileOperationEvent(nullptr, [](auto&&...) {}));
  panel.SetOnDownload(TRVADownloadEvent(nullptr, [](auto&&...) {}));
  EXPECT_TRUE(other.OnStyleNeeded().Assigned());
  EXPECT_TRUE(other.OnAddStyle().Assigned());
  EXPECT_TRUE(other.OnMarginsChanged().Assigned());
  EXPECT_TRUE(other.OnCustomFileOperation().Assigned());
  EXPECT_TRUE(other.OnDownload().Assigned());
  panel.SetOnStyleNeeded({});
  panel.SetOnAddStyle({});
  panel.SetOnMarginsChanged({});
  panel.SetOnCustomFileOperation({});
  panel.SetOnDownload({});

  // A held component that is freed must not be handed out afterwards.
  using Getter = TComponent* (TRVAControlPanel::*)() const;
  using Setter = void (TRVAControlPanel::*)(TComponent*);
  // Getter and setter pairs of the components a panel holds; each one is set through one panel,
  // read through the other, deleted, and must then read as nullptr.
  const std::pair<Getter, Setter> held[] = {
      {&TRVAControlPanel::RVSpell3, &TRVAControlPanel::SetRVSpell3},
      {&TRVAControlPanel::RVThesaurus3, &TRVAControlPanel::SetRVThesaurus3},
      {&TRVAControlPanel::RVHTMLImporter, &TRVAControlPanel::SetRVHTMLImporter},
      {&TRVAControlPanel::RVPrint, &TRVAControlPanel::SetRVPrint},
  };
  for (const auto& [get, set] : held) {
    auto* component = new TComponent(nullptr);
    (panel.*set)(component);
    EXPECT_EQ((other.*get)(), component);
    delete component;
    EXPECT_EQ((other.*get)(), nullptr);
  }
  // The colour dialog follows the same rule: it is forgotten once it is freed.
  auto* dialog = new TColorDialog(nullptr);
  panel.SetColorDialog(dialog);
  EXPECT_EQ(other.ColorDialog(), dialog);
  delete dialog;
  EXPECT_EQ(other.ColorDialog(), nullptr);
  SetRVTableGridStyle(gridStyle);
}

// A partner reference follows its setter and is dropped when the partner is freed, so that no
// action reaches a freed partner.
template <class Made, class HolderMade = void, class Holder, class Partner>
void ExpectPartnerForgotten(Partner* (Holder::*get)() const, void (Holder::*set)(Partner*)) {
  // HolderMade, when given, is the concrete type built to hold the partner; the getter and setter
  // may belong to a base class of it, which is why Holder alone is not always the type to
  // construct.
  std::conditional_t<std::is_void_v<HolderMade>, Holder, HolderMade> holder(nullptr);
  // Made is the partner's concrete type, built without an owner so that deleting it is the only
  // thing that frees it.
  Partner* partner = new Made(nullptr);
  (holder.*set)(partner);
  EXPECT_EQ((holder.*get)(), partner) << holder.ClassName();
  delete partner;
  EXPECT_EQ((holder.*get)(), nullptr) << holder.ClassName();
}

TEST(ActionPartners, AFreedPartnerIsForgotten) {
  ExpectPartnerForgotten<TrvActionSave>(&TrvActionNew::ActionSave, &TrvActionNew::SetActionSave);
  ExpectPartnerForgotten<TrvActionSaveAs>(&TrvActionSave::ActionSaveAs,
                                          &TrvActionSave::SetActionSaveAs);
  ExpectPartnerForgotten<TrvActionSave>(&TrvActionSaveAs::ActionSave,
                                        &TrvActionSaveAs::SetActionSave);
  ExpectPartnerForgotten<TrvActionPrint>(&TrvActionPrintPreview::ActionPrint,
                                         &TrvActionPrintPreview::SetActionPrint);
  ExpectPartnerForgotten<TrvActionPageSetup>(&TrvActionPrintPreview::ActionPageSetup,
                                             &TrvActionPrintPreview::SetActionPageSetup);
  ExpectPartnerForgotten<TrvActionReplace>(&TrvActionFind::ActionReplace,
                                           &TrvActionFind::SetActionReplace);
  ExpectPartnerForgotten<TrvActionFind>(&TrvActionFindNext::ActionFind,
                                        &TrvActionFindNext::SetActionFind);
  ExpectPartnerForgotten<TrvActionFind>(&TrvActionReplace::ActionFind,
                                        &TrvActionReplace::SetActionFind);
  ExpectPartnerForgotten<TrvActionParaBullets>(&TrvActionParaList::BulletsSwitcher,
                                               &TrvActionParaList::SetBulletsSwitcher);
  ExpectPartnerForgotten<TrvActionParaNumbering>(&TrvActionParaList::NumberingSwitcher,
                                                 &TrvActionParaList::SetNumberingSwitcher);
  // TrvActionCustomColor's caller control is checked on a TrvActionFontColor, with a TButton as
  // the partner.
  ExpectPartnerForgotten<TButton, TrvActionFontColor>(&TrvActionCustomColor::CallerControl,
                                                      &TrvActionCustomColor::SetCallerControl);
}

TEST_F(ActionsTest, LocalisationTakesTheTableTextsAndLeavesIdZeroAlone) {
  // Localize replaces a caption set by hand with the table's text while the message ID is not 0;
  // the hint has the form "short|long".
  TrvActionFontBold own(nullptr);
  own.SetCaption("Eigen");
  own.Localize();
  EXPECT_EQ(own.Caption(), "&Fett");
  EXPECT_EQ(own.Hint().substr(0, 5), "Fett|");
  // With message ID 0 Localize keeps the caption and hint set by hand.
  own.SetMessageID(0);
  own.SetCaption("Eigen");
  own.SetHint("Eigener Hinweis");
  own.Localize();
  EXPECT_EQ(own.Caption(), "Eigen");
  EXPECT_EQ(own.Hint(), "Eigener Hinweis");
  LocalizeActions(module);
  EXPECT_EQ(module->rvActionNew1->Caption(), "&Neu");
  EXPECT_EQ(module->rvActionNew1->Hint(), "Neu|Erstellt ein leeres neues Dokument");
  // An empty caption makes CaptionToTitle take message 20 without its first character and its last
  // three; a caption that is given is used unchanged.
  EXPECT_EQ(CaptionToTitle("", 20), RVAMessage(20).substr(1, RVAMessage(20).size() - 4));
  EXPECT_EQ(CaptionToTitle("Eigen", 20), "Eigen");
}

TEST_F(ActionsTest, WithoutAnEditorAnActionDoesNothingAndOtherTargetsAreRefused) {
  TrvActionFontBold bold(nullptr);
  // Without an editor the action accepts no target, finds no control, and performing it does
  // nothing.
  EXPECT_FALSE(bold.AcceptsTarget(nullptr));
  EXPECT_EQ(bold.GetControl(nullptr), nullptr);
  bold.PerformOnTarget(nullptr);
  TrvActionSelectAll all(nullptr);
  all.PerformOnTarget(nullptr);
  EXPECT_FALSE(bold.AcceptsTarget(plain));
  // A plain edit box is refused as a target, and asking for its control raises EInvalidCast.
  EXPECT_THROW(bold.GetControl(plain), EInvalidCast);

  // The current editor wins over the target; a fixed Control over both.
  TRVAControlPanel panel(nullptr);
  // The current editor of the panel overrides the target; a Control set on the action overrides
  // both, and deleting that control resets it to nullptr.
  panel.SetDefaultControl(editor);
  EXPECT_EQ(bold.GetControl(plain), editor);
  auto* second = new TRVEdit(&form);
  bold.SetControl(second);
  EXPECT_EQ(bold.GetControl(plain), second);
  delete second;
  EXPECT_EQ(bold.Control(), nullptr);
  // The current editor's destruction leaves no dangling value.
  auto* third = new TRVEdit(&form);
  panel.SetDefaultControl(third);
  delete third;
  // Deleting the current editor clears the global default control, so no action reaches a freed
  // editor.
  EXPECT_EQ(RVADefaultControl(), nullptr);
}

// "fest" has a style that may not be changed at all; "klebt", in the next paragraph at [5, 10),
// has one that only the typing style may not leave.
TEST_F(ActionsTest, ProtectedStylesNeverChange) {
  TFontInfo fixed = style->TextStyles(0);
  fixed.Protection.Include(rvprStyleProtect);
  const int fixedNo = style->AddTextStyle(fixed);
  TFontInfo sticky = style->TextStyles(0);
  sticky.Protection.Include(rvprDoNotAutoSwitch);
  const int stickyNo = style->AddTextStyle(sticky);
  editor->AddNL("fest", fixedNo, 0);
  editor->AddNL("klebt", stickyNo, 0);
  editor->Format();
  Select(0, 4);
  ui_input::Key(editor, 'B', Ctrl);
  EXPECT_EQ(StyleAt(2), fixedNo);
  // Without a selection only the typing style would change: DoNotAutoSwitch refuses that.
  editor->TextCursor().setPosition(7);
  module->rvActionFontBold1->Execute();
  EXPECT_EQ(editor->CurTextStyleNo(), stickyNo);
  // With "klebt" selected, the text itself gets bold despite the protection.
  Select(5, 10);
  module->rvActionFontBold1->Execute();
  EXPECT_NE(StyleAt(7), stickyNo);
}

// "eins" is item 0 at [0, 4) and "zwei" item 1 at [4, 8) in the same paragraph; a selection that
// only borders an item at its edge does not count that item.
TEST_F(ActionsTest, SelectedItemRangeLeavesOutAnItemTheSelectionOnlyTouches) {
  editor->AddNL("eins", 0, 0);
  TFontInfo bold = style->TextStyles(0);
  bold.Style.Include(fsBold);
  editor->AddNL("zwei", style->AddTextStyle(bold), -1);
  editor->Format();
  int first, last;
  Select(4, 6);
  GetSelectedItemRange(editor, first, last);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 1);
  Select(1, 4);
  GetSelectedItemRange(editor, first, last);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 0);
  // With an empty selection the range is one item, the one holding the cursor.
  Select(2, 2);
  GetSelectedItemRange(editor, first, last);
  EXPECT_EQ(first, last);
  EXPECT_EQ(GetSingleSelectedItem(editor), 0);
}

TEST_F(ActionsTest, ConversionEventsChooseAndAnnounceStyles) {
  editor->AddNL("Wort", 0, 0);
  editor->Format();
  TRVAControlPanel panel(nullptr);
  int added = 0;
  // OnAddStyle is called each time a new style is added; italic adds one, and the handler sees it
  // as italic.
  panel.SetOnAddStyle(TRVAAddStyleEvent(nullptr, [&](TrvAction*, TFontInfo* f) {
    ++added;
    EXPECT_TRUE(f->Style.Contains(fsItalic));
  }));
  Select(0, 4);
  ui_input::Key(editor, 'I', Ctrl);
  EXPECT_EQ(added, 1);
  // A style chosen by OnStyleNeeded is taken as it is.
  panel.SetOnStyleNeeded(TRVAStyleNeededEvent(
      nullptr, [](TrvAction*, TRVStyle*, TFontInfo*, int& styleNo) { styleNo = 0; }));
  ui_input::Key(editor, 'U', Ctrl);
  EXPECT_EQ(StyleAt(2), 0);
  EXPECT_EQ(added, 1);
  // Both handlers are shared, so they are cleared to keep later tests free of them.
  panel.SetOnStyleNeeded({});
  panel.SetOnAddStyle({});
}

} // namespace

namespace {

TEST_F(ActionsTest, TheEditorReportsItsCurrentStyleAndHonoursItsMouseOptions) {
  TFontInfo bold = style->TextStyles(0);
  bold.Style.Include(fsBold);
  editor->AddNL("eins zwei ", 0, 0);
  editor->AddNL("drei", style->AddTextStyle(bold), -1);
  editor->Format();
  std::vector<int> seen;
  // Called each time the current text style changes; records the new style number.
  editor->OnCurTextStyleChanged =
      TNotifyEvent(nullptr, [&](TObject*) { seen.push_back(editor->CurTextStyleNo()); });
  ui_input::Key(editor, VK_HOME, Ctrl);
  ui_input::Key(editor, VK_END, Ctrl);
  ASSERT_FALSE(seen.empty());
  // Ctrl+End puts the cursor in "drei", whose bold style is number 1.
  EXPECT_EQ(seen.back(), 1);
  const std::size_t count = seen.size();
  ui_input::Key(editor, VK_HOME, Ctrl);
  EXPECT_EQ(seen.back(), 0);
  // Going back to the start reports the change exactly once.
  EXPECT_EQ(seen.size(), count + 1);
  // Choosing the style of the next typed text reports it too.
  ui_input::Key(editor, 'B', Ctrl);
  EXPECT_EQ(seen.back(), 1);

  // A double click selects the word only with its option.
  const TRect word = editor->PositionRect(6);
  const int x = word.Left, y = (word.Top + word.Bottom) / 2;
  auto doubleClick = [&] { ui_input::DoubleClick(editor, x, y); };
  editor->Options.Exclude(rvoDblClickSelectsWord);
  doubleClick();
  EXPECT_FALSE(editor->SelectionExists());
  editor->Options.Include(rvoDblClickSelectsWord);
  doubleClick();
  EXPECT_EQ(editor->TextCursor().selectedText(), QStringLiteral("zwei"));
  // A right click outside the selection removes it; inside it keeps it.
  ui_input::MouseDown(editor, x + 1, y, true);
  ui_input::MouseUp(editor, x + 1, y, true);
  EXPECT_TRUE(editor->SelectionExists());
  // Position 1 lies inside "eins", outside the selection, so the right click there removes it.
  const TRect start = editor->PositionRect(1);
  ui_input::MouseDown(editor, start.Left, (start.Top + start.Bottom) / 2, true);
  ui_input::MouseUp(editor, start.Left, (start.Top + start.Bottom) / 2, true);
  EXPECT_FALSE(editor->SelectionExists());
}

} // namespace

// The owner-drawn samples of the border dialogs, on pixels: a bitmap painted red first shows
// what the drawing covers and what it leaves alone.
TEST(OwnerDrawnSamples, LineWidthItemDrawsACentredLineClippedToItsRectangle) {
  // Both states are drawn on a fresh red bitmap, so any red pixel left afterwards was not touched.
  for (bool selected : {false, true}) {
    SCOPED_TRACE(selected ? "selected" : "plain");
    TBitmap bitmap;
    bitmap.SetSize(60, 30);
    bitmap.Canvas()->Brush()->SetColor(clRed);
    bitmap.Canvas()->FillRect(Rect(0, 0, 60, 30));
    // The item is [5, 45) by [5, 21); its vertical middle is (5 + 21) / 2 = 13.
    DrawLineWidthItem(bitmap.Canvas(), Rect(5, 5, 45, 21), 2, clBlue, selected);
    TCanvas& c = *bitmap.Canvas();
    // Pen width 3 at the integer middle 13: rows 12 to 14, across the whole item.
    for (int y : {12, 13, 14})
      for (int x : {8, 25, 42})
        EXPECT_EQ(c.Pixels(x, y), clBlue) << x << "," << y;
    // Rows 10 and 16 lie outside the line, so they show the item's window-coloured background.
    EXPECT_EQ(c.Pixels(25, 10), ColorToRGB(clWindow));
    EXPECT_EQ(c.Pixels(25, 16), ColorToRGB(clWindow));
    // The line runs 3 pixels past the item on both sides, but the clip keeps it inside.
    EXPECT_EQ(c.Pixels(4, 13), clRed);
    EXPECT_EQ(c.Pixels(45, 13), clRed);
    EXPECT_EQ(c.Pixels(25, 4), clRed);
    // The highlight frame: two pixels inside the item's edge.
    const TColor frame = selected ? ColorToRGB(clHighlight) : ColorToRGB(clWindow);
    // The frame is two pixels wide: columns 5 and 6 on the left, column 44 on the right and row 20
    // at the bottom (the last ones inside the item's right and bottom edges at 45 and 21), while
    // column 7 is already background.
    EXPECT_EQ(c.Pixels(5, 8), frame);
    EXPECT_EQ(c.Pixels(6, 8), frame);
    EXPECT_EQ(c.Pixels(44, 8), frame);
    EXPECT_EQ(c.Pixels(20, 20), frame);
    EXPECT_EQ(c.Pixels(7, 8), ColorToRGB(clWindow));
  }
}

// Counts 0, 1 and 2 must draw 1, 2 and 3 rings; only the last case is selected.
TEST(OwnerDrawnSamples, BorderWidthItemDrawsCountPlusOneRingsInTwoColours) {
  struct Case {
    int count;
    bool selected;
  };
  for (const Case& k : {Case{0, false}, Case{1, false}, Case{2, true}}) {
    SCOPED_TRACE(k.count);
    TBitmap bitmap;
    bitmap.SetSize(60, 40);
    bitmap.Canvas()->Brush()->SetColor(clRed);
    bitmap.Canvas()->FillRect(Rect(0, 0, 60, 40));
    // The item is [5, 45) by [5, 31); 4 pixels inside its edges gives column 9 and row 9 for the
    // left and top rings and column 41 and row 27 for the right and bottom ones.
    DrawBorderWidthItem(bitmap.Canvas(), Rect(5, 5, 45, 31), k.count, clBlue, clGreen, k.selected);
    TCanvas& c = *bitmap.Canvas();
    // Rings from 4 pixels inside the item: left and top blue, right and bottom green.
    for (int ring = 0; ring <= k.count; ++ring) {
      SCOPED_TRACE(ring);
      EXPECT_EQ(c.Pixels(9 + ring, 18), clBlue);
      EXPECT_EQ(c.Pixels(25, 9 + ring), clBlue);
      EXPECT_EQ(c.Pixels(41 - ring, 18), clGreen);
      EXPECT_EQ(c.Pixels(25, 27 - ring), clGreen);
    }
    EXPECT_EQ(c.Pixels(10 + k.count, 18), ColorToRGB(clWindow)); // inside the last ring
    // Column 8 lies between the frame and the first ring and stays background; column 5 is the
    // frame, highlighted only when selected, and column 4 is outside the item, so it stays red.
    EXPECT_EQ(c.Pixels(8, 18), ColorToRGB(clWindow));
    EXPECT_EQ(c.Pixels(5, 18), k.selected ? ColorToRGB(clHighlight) : ColorToRGB(clWindow));
    EXPECT_EQ(c.Pixels(4, 18), clRed);
  }
}
