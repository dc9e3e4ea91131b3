// The script source editor, driven by real keys and mouse through the layer: typing, selecting,
// undo and redo, searching, positions of "line:col", the context menu, keyword correction,
// the proposal list and the highlighting of the four syntaxes.
#include "platform/rtl/CodePages.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ScriptEdits.h"
#include "platform/ui/StdCtrls.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/support/TestPlatformServices.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

namespace {

class ScriptMemoTest : public ::testing::Test {
protected:
  void SetUp() override {
    form.SetBounds(100, 100, 500, 360);
    memo = new TScriptMemo(&form);
    memo->SetParent(&form);
    memo->SetBounds(10, 10, 400, 260);
    other = new TEdit(&form);
    other->SetParent(&form);
    other->SetBounds(10, 290, 100, 24);
    form.Show();
    memo->SetFocus();
  }
  void TearDown() override {
    ui_hooks::MenuOpened = nullptr;
    form.Hide();
  }
  // Types text as a keyboard does: one key press (with its character) and release per
  // character, to the focused window; "\n" is the Return key.
  void Type(const char* text) {
    for (const char* p = text; *p != 0; ++p) {
      const auto c = static_cast<unsigned char>(*p);
      if (c == '\n') {
        ui_input::Key(memo, VK_RETURN);
        continue;
      }
      int key = 0;
      if (std::isalpha(c))
        key = Qt::Key_A + (std::toupper(c) - 'A');
      else if (std::isdigit(c))
        key = Qt::Key_0 + (c - '0');
      else if (c == ' ')
        key = Qt::Key_Space;
      else if (c == '.')
        key = Qt::Key_Period;
      else
        key = c; // Qt's keys of the printable ASCII characters are their codes
      const Qt::KeyboardModifiers mods = std::isupper(c) ? Qt::ShiftModifier : Qt::NoModifier;
      QWidget* w = FindControl(GetFocus())->Widget();
      QKeyEvent press(QEvent::KeyPress, key, mods, QString(QChar(c)));
      QCoreApplication::sendEvent(w, &press);
      QKeyEvent release(QEvent::KeyRelease, key, mods, QString(QChar(c)));
      QCoreApplication::sendEvent(w, &release);
    }
  }

  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TForm form{nullptr};
  TScriptMemo* memo = nullptr;
  TEdit* other = nullptr;
};

TEST_F(ScriptMemoTest, TypingEditsTheTextInCrLfLines) {
  int changes = 0;
  memo->OnChange = TNotifyEvent(&changes, [&](TObject*) { ++changes; });
  Type("x := 1;\ny := 2;");
  EXPECT_EQ(memo->Text(), "x := 1;\r\ny := 2;");
  EXPECT_GT(changes, 0);
  EXPECT_TRUE(memo->Modified());
  ASSERT_EQ(memo->Lines()->Count(), 2);
  EXPECT_EQ(memo->Lines()->Strings(1), "y := 2;");
  EXPECT_EQ(memo->CaretPos().X, 7);
  EXPECT_EQ(memo->CaretPos().Y, 1);
  EXPECT_EQ(memo->SelStart(), 16);
}

} // namespace
