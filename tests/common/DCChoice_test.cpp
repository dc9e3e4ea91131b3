// The choice edit driven through Qt's key and mouse events: cue text, button, moves between
// fields, validation on exit with its balloon, the edit mask and dragging text between fields.
#include "common/DCChoice.h"

#include "common/DCPopupWindow.h"
#include "common/IEditButton.h"
#include "platform/rtl/CodePages.h"
#include "platform/ui/Forms.h"
#include "platform/ui/TestPlatformServices.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

namespace {

class ChoiceEditTest : public ::testing::Test {
protected:
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TForm form{nullptr};
  void SetUp() override { form.SetBounds(100, 100, 400, 200); }
  void TearDown() override {
    form.Hide();
    QCoreApplication::processEvents();
  }
  TDCChoiceEdit* AddEdit(int top, const char* name = "") {
    auto* edit = new TDCChoiceEdit(&form);
    edit->SetName(name);
    edit->SetParent(&form);
    edit->SetBounds(20, top, 150, 21);
    return edit;
  }
  void Key(int qtKey, const QString& text = QString(), Qt::KeyboardModifiers mods = {}) {
    QKeyEvent down(QEvent::KeyPress, qtKey, mods, text);
    QCoreApplication::sendEvent(form.Widget(), &down);
    QKeyEvent up(QEvent::KeyRelease, qtKey, mods, text);
    QCoreApplication::sendEvent(form.Widget(), &up);
    QCoreApplication::processEvents();
  }
  void Type(const char* text) {
    for (const char* p = text; *p; ++p) {
      const char c = *p;
      const int qtKey = c >= 'a' && c <= 'z'   ? Qt::Key_A + (c - 'a')
                        : c >= 'A' && c <= 'Z' ? Qt::Key_A + (c - 'A')
                        : c >= '0' && c <= '9' ? Qt::Key_0 + (c - '0')
                                               : Qt::Key_Space;
      Key(qtKey, QString(QChar(c)));
    }
  }
  void Mouse(TWinControl* control, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    QWidget* w = control->Widget();
    QMouseEvent e(type, at, w->mapToGlobal(at),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
    QCoreApplication::processEvents();
  }
  void Click(TWinControl* control, QPoint at) {
    Mouse(control, QEvent::MouseButtonPress, at, Qt::LeftButton);
    Mouse(control, QEvent::MouseButtonRelease, at, Qt::NoButton);
  }
  // Grey pixels inside the frame.
  static int GreyPixels(TBitmap& shot, int fromX, int toX) {
    int grey = 0;
    for (int y = 3; y < shot.Height() - 3; ++y)
      for (int x = fromX; x < toX; ++x)
        grey += shot.PixelRGB(x, y) == 0x808080u;
    return grey;
  }
};

TEST_F(ChoiceEditTest, CueTextShowsWhileEmpty) {
  TDCChoiceEdit* edit = AddEdit(20);
  edit->SetDrawStyle(fsFlat);
  edit->SetButtonExist(false);
  edit->SetEmptyText(Utf8ToAnsi("Breite (Höhe)"));
  form.Show();
  TBitmap shot;
  GrabWindow(edit, shot);
  EXPECT_GT(GreyPixels(shot, 4, 60), 20); // the cue, small and grey, from x 2
  EXPECT_EQ(GreyPixels(shot, 2, 4), 0);
  edit->SetFocus();
  Type("7");
  EXPECT_EQ(edit->Text(), "7");
  GrabWindow(edit, shot);
  EXPECT_EQ(GreyPixels(shot, 4, 146), 0);
}

TEST_F(ChoiceEditTest, ButtonSpaceAndStyles) {
  TDCChoiceEdit* edit = AddEdit(20);
  form.Show();
  struct Case {
    bool exist;
    TChoiceBtnStyle style;
    TAlignment alignment;
    int rightMargin;
  } cases[] = {
      {false, btsEllipsis, taLeftJustify, 4},
      {true, btsEllipsis, taLeftJustify, 20},
      {true, btsEllipsis, taRightJustify, 24},
      {true, btsCombo, taCenter, 24},
  };
  for (const Case& c : cases) {
    edit->SetButtonExist(c.exist);
    edit->SetButtonChoiceStyle(c.style);
    edit->SetAlignment(c.alignment);
    edit->UpdateEditRect();
    EXPECT_EQ(edit->Width() - edit->EditRect().Right, c.rightMargin) << c.exist << c.style;
  }
  // Setting a glyph makes the button a custom one as wide as the glyph + 6.
  TBitmap glyph;
  glyph.SetSize(12, 10);
  edit->SetGlyph(&glyph);
  EXPECT_EQ(edit->ButtonChoiceStyle(), btsCustom);
  EXPECT_EQ(edit->ChoiceButtonWidth(), 18);
  // A control narrower than its button has none.
  edit->SetWidth(12);
  edit->UpdateEditRect();
  EXPECT_EQ(edit->Button(), nullptr);
}

TEST_F(ChoiceEditTest, ButtonClickAndItsPixels) {
  TDCChoiceEdit* edit = AddEdit(20);
  edit->SetButtonChoiceStyle(btsEllipsis);
  int clicks = 0;
  edit->OnButtonClick = TNotifyEvent(nullptr, [&](TObject*) { ++clicks; });
  form.Show();
  TBitmap shot;
  GrabWindow(edit, shot);
  // The ellipsis dots are black on the button face, right of the text area.
  int black = 0;
  for (int y = 0; y < shot.Height(); ++y)
    for (int x = 150 - 18; x < 148; ++x)
      black += shot.PixelRGB(x, y) == 0u;
  EXPECT_GE(black, 12);
  const TRect insets = edit->NonClientInsets();
  const QPoint onButton(150 - 10 - insets.Left, 8);
  Click(edit, onButton);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(edit->Focused());
  Click(edit, QPoint(10, 8)); // on the text: no click
  EXPECT_EQ(clicks, 1);
}

TEST_F(ChoiceEditTest, EnterMovesToTheNextFieldSkippingReadOnlyOnes) {
  TDCChoiceEdit* a = AddEdit(10, "A");
  TDCChoiceEdit* b = AddEdit(40, "B");
  TDCChoiceEdit* c = AddEdit(70, "C");
  b->SetReadOnly(true);
  b->SetButtonExist(false);
  form.Show();
  a->SetFocus();
  Key(Qt::Key_Return, "\r");
  EXPECT_TRUE(c->Focused());
  Key(Qt::Key_Return, "\r", Qt::ShiftModifier);
  EXPECT_TRUE(a->Focused());
  // The handler may send the focus elsewhere.
  a->OnSelectNext = TSelectNext(
      nullptr, [&](TWinControl*&, TWinControl*& dest, std::uint16_t, bool&) { dest = b; });
  b->SetReadOnly(false);
  Key(Qt::Key_Return, "\r");
  EXPECT_TRUE(b->Focused());
}

TEST_F(ChoiceEditTest, EmptyFieldKeepsTheFocusWithAGermanMessage) {
  TDCChoiceEdit* edit = AddEdit(10);
  TDCChoiceEdit* other = AddEdit(40);
  edit->SetCanEmpty(false);
  edit->SetButtonExist(false);
  int exits = 0;
  edit->OnExit = TNotifyEvent(nullptr, [&](TObject*) { ++exits; });
  form.Show();
  edit->SetFocus();
  Type("  ");
  Key(Qt::Key_Tab, "\t");
  EXPECT_TRUE(edit->Focused());
  EXPECT_EQ(exits, 0);
  EXPECT_EQ(edit->ErrorCode(), DCERR_EMPTYNOTALLOWED);
  // The balloon tells why (its text was empty once, leaving the user without a word).
  ASSERT_NE(TDCCustomEdit::ErrorBalloon(), nullptr);
  EXPECT_TRUE(TDCCustomEdit::ErrorBalloon()->Visible());
  EXPECT_EQ(TDCCustomEdit::ErrorBalloon()->Caption(),
            Utf8ToAnsi("Bitte geben Sie einen Wert ein."));
  EXPECT_EQ(TDCCustomEdit::ErrorBalloonOwner(), edit);
  // Typing hides it.
  Type("x");
  EXPECT_EQ(TDCCustomEdit::ErrorBalloon(), nullptr);
  // A form that answers DCM_QUERYERROR lets the field go despite the error.
  edit->SetText("");
  TWndMethod previous = form.WindowProc;
  form.WindowProc = [&](TMessage& m) {
    if (m.Msg == DCM_QUERYERROR) {
      m.Result = 1;
      return;
    }
    previous(m);
  };
  Key(Qt::Key_Tab, "\t");
  EXPECT_TRUE(other->Focused());
  EXPECT_EQ(exits, 1);
  form.WindowProc = previous;
}

TEST_F(ChoiceEditTest, EveryErrorCodeHasAText) {
  for (int code : {DCERR_EMPTYNOTALLOWED, DCERR_NOTINLIST, DCERR_MASKMISMATCH})
    EXPECT_FALSE(Trim(DCErrorText(code, "00")).empty()) << code;
  EXPECT_NE(DCErrorText(DCERR_MASKMISMATCH, "00!.00").find("00!.00"), AnsiString::npos);
}

TEST_F(ChoiceEditTest, MaskedTypingAndExitCheck) {
  TDCChoiceEdit* edit = AddEdit(10);
  AddEdit(40);
  edit->SetButtonExist(false);
  edit->SetEditMask("00!.00");
  form.Show();
  edit->SetFocus();
  Type("1a2");
  EXPECT_EQ(edit->Text(), "12.");
  Type("3");
  Key(Qt::Key_Tab, "\t");
  EXPECT_TRUE(edit->Focused()); // 12.3 misses a required digit
  EXPECT_EQ(edit->ErrorCode(), DCERR_MASKMISMATCH);
  Key(Qt::Key_End); // the field took the focus back with all its text selected
  Type("4");
  EXPECT_EQ(edit->Text(), "12.34");
  Key(Qt::Key_Backspace);
  Key(Qt::Key_Backspace);
  EXPECT_EQ(edit->Text(), "12.");
  Key(Qt::Key_Backspace);
  EXPECT_EQ(edit->Text(), "1");
}

TEST_F(ChoiceEditTest, DroppedTextGoesInOnlyWhenAccepted) {
  TDCChoiceEdit* source = AddEdit(10);
  TDCChoiceEdit* target = AddEdit(60);
  for (auto* e : {source, target}) {
    e->SetDataDraggingEnabled(true);
    e->SetButtonExist(false);
  }
  source->SetText("Hallo");
  target->SetText("alt");
  form.Show();
  source->SetFocus();
  source->SelectAll();
  auto dragToTarget = [&] {
    const TPoint targetScreen = target->ClientToScreen({10, 8});
    const TPoint sourceScreen = source->ClientToScreen({0, 0});
    const QPoint there(targetScreen.X - sourceScreen.X, targetScreen.Y - sourceScreen.Y);
    services->ControlUnderCursor = target;
    Mouse(source, QEvent::MouseButtonPress, {10, 8}, Qt::LeftButton);
    Mouse(source, QEvent::MouseMove, {30, 20}, Qt::LeftButton);
    Mouse(source, QEvent::MouseMove, there, Qt::LeftButton);
    Mouse(source, QEvent::MouseButtonRelease, there, Qt::NoButton);
  };
  // The handler refuses: the target keeps its text.
  source->OnDragOverData = TDragOverDataEvent(
      nullptr, [](bool& accept, TControl*&, AnsiString&, const TPoint&) { accept = false; });
  dragToTarget();
  EXPECT_EQ(target->Text(), "alt");
  // Accepted: the target gets the data the drop handler hands back.
  source->OnDragOverData = nullptr;
  int drops = 0;
  source->OnDragDropData =
      TDragDropDataEvent(nullptr, [&](bool&, TControl*& control, AnsiString& data, const TPoint&) {
        ++drops;
        EXPECT_EQ(control, target);
        data = "[" + data + "]";
      });
  source->SelectAll();
  dragToTarget();
  EXPECT_EQ(drops, 1);
  EXPECT_EQ(target->Text(), "[Hallo]");
}

} // namespace
