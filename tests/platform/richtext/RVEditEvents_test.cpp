// The editor's letter-editor surface driven by real input: every character (Return included)
// reaches OnKeyPress before it goes in, the current text style reports its changes, a link's
// target is found by its number, and the selection options take effect.
#include "platform/richtext/RVEdit.h"
#include "platform/ui/Forms.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/support/TestPlatformServices.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QTextDocument>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace {

class EditEventsTest : public ::testing::Test {
protected:
  void SetUp() override {
    form.SetBounds(100, 100, 420, 320);
    editor = new TRVEdit(&form);
    editor->SetParent(&form);
    editor->SetBounds(0, 0, 400, 280);
    form.Show();
    editor->SetFocus();
  }
  void TearDown() override { form.Hide(); }

  // A double click as the window system delivers it: a click, then the double-click press.
  void DoubleClick(int x, int y) {
    ui_input::Click(editor, x, y);
    const TRect insets = editor->NonClientInsets();
    QWidget* w = editor->Widget();
    const QPoint p(x + insets.Left, y + insets.Top);
    for (auto [type, held] : {std::pair{QEvent::MouseButtonDblClick, Qt::LeftButton},
                              std::pair{QEvent::MouseButtonRelease, Qt::NoButton}}) {
      QMouseEvent e(type, p, w->mapToGlobal(p), Qt::LeftButton, held, Qt::NoModifier);
      QCoreApplication::sendEvent(w, &e);
    }
  }

  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TForm form{nullptr};
  TRVEdit* editor = nullptr;
};

} // namespace

TEST_F(EditEventsTest, KeyPressSeesEachCharacterBeforeItGoesIn) {
  std::vector<std::pair<char, QString>> seen;
  editor->OnKeyPress = TKeyPressEvent(nullptr, [&](TObject*, char& key) {
    seen.emplace_back(key, editor->TextDocument()->toPlainText());
    if (key == 'x') key = 0; // swallowed: not typed
  });
  ui_input::Type(editor, "ax b\n");
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0], std::make_pair('a', QString()));
  EXPECT_EQ(seen[2], std::make_pair(' ', QString("a")));
  EXPECT_EQ(seen[4], std::make_pair('\r', QString("a b"))); // Return before the paragraph
  EXPECT_EQ(editor->TextDocument()->toPlainText(), QString("a b\n"));
}

TEST_F(EditEventsTest, CurrentTextStyleChangesAreReported) {
  TFontInfo bold;
  bold.Style.Include(fsBold);
  TRVStyle style(nullptr);
  const int b = style.AddTextStyle(bold);
  editor->SetStyle(&style);
  editor->AddNL("normal", 0, 0);
  editor->AddNL("fett", b, -1);
  editor->Format();
  int changes = 0;
  editor->OnCurTextStyleChanged = TNotifyEvent(nullptr, [&](TObject*) { ++changes; });
  ui_input::Key(editor, VK_HOME, ui_input::Ctrl);
  const int atStart = changes;
  ui_input::Key(editor, VK_RIGHT);
  EXPECT_EQ(changes, atStart); // still in "normal"
  ui_input::Key(editor, VK_END);
  EXPECT_EQ(changes, atStart + 1);
  EXPECT_EQ(editor->CurTextStyleNo(), b);
  // A typing style chosen without moving the caret counts as well.
  editor->ApplyTextStyle(0);
  EXPECT_EQ(changes, atStart + 2);
  editor->SetStyle(nullptr);
}

TEST_F(EditEventsTest, JumpTargetsAreFoundByTheirNumber) {
  TRVStyle style(nullptr);
  TFontInfo link;
  link.Jump = true;
  const int l = style.AddTextStyle(link);
  editor->SetStyle(&style);
  editor->AddNL("Siehe ", 0, 0);
  editor->AddNL("Preise", l, -1, "https://example.com/preise");
  editor->AddNL(" und ", 0, -1);
  editor->AddNL("Kontakt", l, -1, "mailto:info@example.com");
  editor->Format();
  AnsiString target;
  ASSERT_TRUE(editor->GetJumpTarget(1, target));
  EXPECT_EQ(target, "mailto:info@example.com");
  ASSERT_TRUE(editor->GetJumpTarget(0, target));
  EXPECT_EQ(target, "https://example.com/preise");
  EXPECT_FALSE(editor->GetJumpTarget(2, target));
  editor->SetStyle(nullptr);
}

TEST_F(EditEventsTest, SelectionOptionsTakeEffect) {
  editor->AddNL("Sehr geehrte Damen", 0, 0);
  editor->Format();
  const TRect word = editor->PositionRect(7); // inside "geehrte"
  const int y = word.Top + 3;
  struct Case {
    TRVOptions options;
    bool wordSelected;
  };
  const Case cases[] = {{{rvoAllowSelection, rvoDblClickSelectsWord}, true},
                        {{rvoAllowSelection}, false},
                        {{rvoDblClickSelectsWord}, false}};
  for (const Case& c : cases) {
    editor->Options = c.options;
    editor->Deselect();
    DoubleClick(word.Left, y);
    EXPECT_EQ(editor->GetSelText() == "geehrte", c.wordSelected);
  }
  // A right click outside the selection drops it; inside it keeps it for the context menu.
  editor->Options = {rvoAllowSelection, rvoDblClickSelectsWord, rvoRClickDeselects};
  editor->SelectAll();
  ui_input::MouseDown(editor, word.Left, y, true);
  ui_input::MouseUp(editor, word.Left, y, true);
  EXPECT_TRUE(editor->SelectionExists());
  editor->SetSelectionBounds(0, 1, 0, 5);
  ui_input::MouseDown(editor, word.Left, y, true);
  ui_input::MouseUp(editor, word.Left, y, true);
  EXPECT_FALSE(editor->SelectionExists());
}
