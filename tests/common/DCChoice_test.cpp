// The choice edit driven through Qt's key and mouse events: cue text, button, moves between
// fields, validation on exit with its balloon, the edit mask and dragging text between fields.
#include "common/DCChoice.h"

#include "common/DCPopupWindow.h"
#include "common/IEditButton.h"
#include "platform/rtl/CodePages.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/support/TestPlatformServices.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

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
  // A key goes to the window that has the focus, as the X server sends it; the form's window
  // only when nothing in it has the focus.
  void Key(int qtKey, const QString& text = QString(), Qt::KeyboardModifiers mods = {}) {
    TWinControl* focused = FindControl(GetFocus());
    QWidget* target = focused != nullptr ? focused->Widget() : form.Widget();
    QKeyEvent down(QEvent::KeyPress, qtKey, mods, text);
    QCoreApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, qtKey, mods, text);
    QCoreApplication::sendEvent(target, &up);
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

// The field's background fills the text area only: the check glyph's column and the button's
// column keep their own pictures, also after the text changes and the field repaints.
TEST_F(ChoiceEditTest, BackgroundLeavesTheButtonAndCheckColumnsOut) {
  TDCChoiceEdit* edit = AddEdit(20);
  edit->SetButtonChoiceStyle(btsEllipsis);
  edit->SetColor(clYellow);
  TBitmap glyph;
  glyph.SetPixelFormat(pf24bit);
  glyph.SetSize(12, 12);
  glyph.Canvas()->Brush()->SetColor(clWhite); // the transparent colour (bottom-left pixel)
  glyph.Canvas()->FillRect({0, 0, 12, 12});
  glyph.Canvas()->Brush()->SetColor(clLime);
  glyph.Canvas()->FillRect({2, 2, 10, 10});
  edit->SetCheckGlyph(&glyph);
  form.Show();
  edit->SetFocus();
  Type("Rollo");
  TBitmap shot;
  GrabWindow(edit, shot);
  ASSERT_NE(edit->Button(), nullptr);
  const TRect button = edit->Button()->BoundsRect();
  ASSERT_GT(button.Width(), 0);
  const auto yellowIn = [&](int fromX, int toX) {
    int yellow = 0;
    for (int y = button.Top; y < button.Bottom; ++y)
      for (int x = fromX; x < toX; ++x)
        yellow += shot.PixelRGB(x, y) == 0xFFFF00u;
    return yellow;
  };
  EXPECT_EQ(yellowIn(button.Left, button.Right), 0);
  const TRect insets = edit->NonClientInsets();
  int lime = 0;
  for (int x = insets.Left; x < insets.Left + 14; ++x)
    lime += shot.PixelRGB(x, shot.Height() / 2) == 0x00FF00u;
  EXPECT_EQ(lime, 8);                                         // the check glyph in its column
  EXPECT_GT(yellowIn(insets.Left + 14, button.Left - 2), 20); // the text area's background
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

TEST_F(ChoiceEditTest, ButtonWidthStyleLinkAndChangeBatches) {
  TDCChoiceEdit* edit = AddEdit(20);
  form.Show();
  edit->SetButtonExist(true);
  edit->SetChoiceButtonWidth(30);
  EXPECT_EQ(edit->ButtonChoiceStyle(), btsCustom);
  edit->UpdateEditRect();
  EXPECT_EQ(edit->Width() - edit->EditRect().Right, 34);
  edit->SetButtonStyle(esDropDown);
  EXPECT_EQ(edit->ButtonStyle(), esDropDown);

  // The linked control is forgotten when it goes.
  auto link = std::make_unique<TEdit>(nullptr);
  edit->SetLinkControl(link.get());
  EXPECT_EQ(edit->LinkControl(), link.get());
  link.reset();
  EXPECT_EQ(edit->LinkControl(), nullptr);

  // Changes inside a batch report once at its end, and only when asked to.
  int changes = 0;
  edit->OnChange = TNotifyEvent(nullptr, [&](TObject*) { ++changes; });
  edit->BeginUpdate(true);
  edit->SetText("a");
  edit->SetText("ab");
  EXPECT_EQ(changes, 0);
  edit->EndUpdate();
  EXPECT_EQ(changes, 1);
  edit->BeginUpdate(false);
  edit->SetText("abc");
  edit->EndUpdate();
  edit->BeginUpdate(true);
  edit->EndUpdate(); // nothing changed
  EXPECT_EQ(changes, 1);
  edit->SetText("x");
  EXPECT_EQ(changes, 2);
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

TEST_F(ChoiceEditTest, AnyFieldsWindowGoingFreesTheBalloon) {
  TDCChoiceEdit* edit = AddEdit(10);
  TDCChoiceEdit* other = AddEdit(40);
  edit->SetCanEmpty(false);
  edit->SetButtonExist(false);
  form.Show();
  edit->SetFocus();
  Key(Qt::Key_Tab, "\t");
  ASSERT_NE(TDCCustomEdit::ErrorBalloon(), nullptr);
  // The other field's window goes (its parent changes): the balloon goes with it.
  other->SetParent(nullptr);
  EXPECT_EQ(TDCCustomEdit::ErrorBalloon(), nullptr);
  EXPECT_EQ(TDCCustomEdit::ErrorBalloonOwner(), nullptr);
  EXPECT_FALSE(edit->ErrorShown());
  other->SetParent(&form);
  // Leaving the field again shows it again, and the field's own window going frees it too.
  edit->SetFocus();
  Key(Qt::Key_Tab, "\t");
  ASSERT_NE(TDCCustomEdit::ErrorBalloon(), nullptr);
  edit->SetParent(nullptr);
  EXPECT_EQ(TDCCustomEdit::ErrorBalloon(), nullptr);
  edit->SetParent(&form);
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

TEST_F(ChoiceEditTest, AMaskedFieldSetEmptyKeepsItsLeadingLiterals) {
  TDCChoiceEdit* edit = AddEdit(10);
  edit->SetButtonExist(false);
  edit->SetEditMask("!#(-000");
  form.Show();
  edit->SetFocus();
  EXPECT_EQ(edit->Text(), "(-");
  Key(Qt::Key_End); // the field took the focus with its text selected
  Type("7");
  EXPECT_EQ(edit->Text(), "(-7");
  edit->SetText("");
  EXPECT_EQ(edit->Text(), "(-");
  Type("8");
  EXPECT_EQ(edit->Text(), "(-8");
  // A text of its own is taken as it is.
  edit->SetText("(-12");
  EXPECT_EQ(edit->Text(), "(-12");
}

TEST_F(ChoiceEditTest, TheTextStandsWhereTheAlignmentSays) {
  TDCChoiceEdit* edit = AddEdit(10);
  edit->SetButtonExist(false);
  form.Show();
  edit->SetFocus();
  Type("12");
  // The columns that hold the text's dark pixels.
  auto textColumns = [&] {
    Key(Qt::Key_End); // the caret out of the way, nothing selected
    TBitmap shot;
    GrabWindow(edit, shot);
    int first = shot.Width(), last = -1;
    for (int y = 3; y < shot.Height() - 3; ++y)
      for (int x = 3; x < shot.Width() - 3; ++x)
        if (shot.PixelRGB(x, y) == 0x000000u) {
          first = std::min(first, x);
          last = std::max(last, x);
        }
    return std::pair{first, last};
  };
  const auto [leftFirst, leftLast] = textColumns();
  ASSERT_GE(leftLast, 0);
  EXPECT_LT(leftLast, 40);
  edit->SetAlignment(taRightJustify);
  EXPECT_EQ(edit->Text(), "12"); // the window is made anew, the text stays
  const auto [rightFirst, rightLast] = textColumns();
  EXPECT_GT(rightFirst, 110);
  edit->SetAlignment(taCenter);
  const auto [centreFirst, centreLast] = textColumns();
  EXPECT_GT(centreFirst, 50);
  EXPECT_LT(centreLast, 100);
  // Typing goes on where the text stands.
  edit->SetAlignment(taRightJustify);
  Click(edit, QPoint(140, 10));
  Type("3");
  EXPECT_EQ(edit->Text(), "123");
  EXPECT_GT(textColumns().first, 100);
}

TEST_F(ChoiceEditTest, PastedTextGoesThroughTheMask) {
  TDCChoiceEdit* edit = AddEdit(10);
  edit->SetButtonExist(false);
  form.Show();
  edit->SetFocus();
  struct Case {
    const char* mask;
    const char* clipboard;
    bool shiftInsert; // else Ctrl+V
    const char* text;
  };
  const Case cases[] = {{"000", "12345", false, "123"},
                        {"0!(,.).0", "1,2", true, "1.2"},
                        {"00!.00", "x", false, ""},
                        {"", "frei <Text>", false, "frei <Text>"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    edit->SetEditMask(c.mask);
    edit->SetText("");
    SetClipboardText(c.clipboard);
    if (c.shiftInsert)
      Key(Qt::Key_Insert, QString(), Qt::ShiftModifier);
    else
      Key(Qt::Key_V, QString(), Qt::ControlModifier);
    EXPECT_EQ(edit->Text(), c.text);
  }
  // Cut takes the selection through the mask onto the clipboard; a read-only field takes no
  // paste.
  edit->SetEditMask("00!.00");
  edit->SetText("12.34");
  edit->SelectAll();
  Key(Qt::Key_X, QString(), Qt::ControlModifier);
  EXPECT_EQ(GetClipboardText(), "12.34");
  EXPECT_EQ(edit->Text(), "");
  edit->SetReadOnly(true);
  Key(Qt::Key_V, QString(), Qt::ControlModifier);
  EXPECT_EQ(edit->Text(), "");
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
  // The press waits in the layer's drag test for what the mouse does next, which comes from
  // the event loop meanwhile.
  auto press = [&](QEvent::Type next, QPoint at) {
    services->KeysHeld.insert(VK_LBUTTON);
    QTimer::singleShot(0, [&, next, at] {
      Mouse(source, next, at, next == QEvent::MouseMove ? Qt::LeftButton : Qt::NoButton);
    });
    Mouse(source, QEvent::MouseButtonPress, {10, 8}, Qt::LeftButton);
    services->KeysHeld.erase(VK_LBUTTON);
  };
  auto dragToTarget = [&] {
    const TPoint targetScreen = target->ClientToScreen({10, 8});
    const TPoint sourceScreen = source->ClientToScreen({0, 0});
    const QPoint there(targetScreen.X - sourceScreen.X, targetScreen.Y - sourceScreen.Y);
    services->ControlUnderCursor = target;
    press(QEvent::MouseMove, {30, 20}); // out of the drag zone: the drag starts
    EXPECT_EQ(GetCapture(), source->Handle());
    Mouse(source, QEvent::MouseMove, there, Qt::LeftButton);
    // The text's picture follows the mouse, beside the cursor.
    TRect image;
    ASSERT_TRUE(DragImageRect(image));
    EXPECT_EQ(image.Height(), 20);
    EXPECT_EQ(image.Left, source->Widget()->mapToGlobal(there).x() + 8);
    Mouse(source, QEvent::MouseButtonRelease, there, Qt::NoButton);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_FALSE(DragImageRect(image));
  };
  // Released inside the drag zone: an ordinary click, no drag.
  press(QEvent::MouseButtonRelease, {11, 8});
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(target->Text(), "alt");
  source->SelectAll();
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

namespace {

class ComboBoxTest : public ChoiceEditTest {
protected:
  TDCComboBox* AddCombo(TComboBoxStyle style, std::initializer_list<const char*> items) {
    auto* combo = new TDCComboBox(&form);
    combo->SetParent(&form);
    combo->SetBounds(20, 20, 150, 21);
    for (const char* item : items)
      combo->Items()->Add(Utf8ToAnsi(item));
    combo->SetStyle(style);
    return combo;
  }
  std::uint32_t Selection(TWinControl* edit) {
    std::uint32_t start = 0, end = 0;
    edit->Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return start << 16 | end;
  }
};

TEST_F(ComboBoxTest, TypingCompletesFromTheItems) {
  TDCComboBox* combo = AddCombo(csDropDown, {"Normal", "Grösser"});
  form.Show();
  combo->SetFocus();
  Type("No");
  EXPECT_EQ(combo->Text(), "No"); // two letters: nothing completed yet
  EXPECT_EQ(combo->ItemIndex(), -1);
  Type("r");
  EXPECT_EQ(combo->Text(), "Normal");
  EXPECT_EQ(combo->ItemIndex(), 0);
  EXPECT_EQ(Selection(combo), (3u << 16 | 6u)); // the completed part is selected
}

TEST_F(ComboBoxTest, DropDownListTypeAheadWrapsAndIgnoresLetterCase) {
  TDCComboBox* combo = AddCombo(csDropDownList, {"Kein", "Horizontal", "Vertikal"});
  int changes = 0;
  combo->OnChange = TNotifyEvent(nullptr, [&](TObject*) { ++changes; });
  combo->SetItemIndex(0);
  form.Show();
  combo->SetFocus();
  Type("V");
  EXPECT_EQ(combo->ItemIndex(), 2);
  EXPECT_EQ(combo->Text(), "Vertikal");
  Type("K");
  EXPECT_EQ(combo->ItemIndex(), 0); // wraps round
  // Lower-case letters find the items as the list's lookup does.
  Type("h");
  EXPECT_EQ(combo->ItemIndex(), 1);
  Type("v");
  EXPECT_EQ(combo->ItemIndex(), 2);
  EXPECT_EQ(changes, 4);
  // The field is painted selected while focused: highlight right of the text.
  TBitmap shot;
  GrabWindow(combo, shot);
  const TColor highlight = ColorToRGB(clHighlight);
  EXPECT_EQ(
      shot.PixelRGB(120, 10),
      std::uint32_t(GetRValue(highlight) << 16 | GetGValue(highlight) << 8 | GetBValue(highlight)));
}

TEST_F(ComboBoxTest, ArrowKeysStepThroughTheItems) {
  TDCComboBox* combo = AddCombo(csDropDown, {"Alpha", "Beta", "Gamma"});
  form.Show();
  combo->SetFocus();
  Type("Be"); // no completion with two letters, but Up starts from the item found by prefix
  Key(Qt::Key_Up);
  EXPECT_EQ(combo->ItemIndex(), 0);
  EXPECT_EQ(combo->Text(), "Alpha");
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  Key(Qt::Key_Down); // the last item stays
  EXPECT_EQ(combo->ItemIndex(), 2);
  EXPECT_EQ(combo->Text(), "Gamma");
  combo->Perform(WM_MOUSEWHEEL, MakeWParam(0, 120), 0);
  EXPECT_EQ(combo->ItemIndex(), 1);

  // Cleared, the list and the text are empty and the arrows find nothing to step to.
  combo->Clear();
  EXPECT_EQ(combo->Items()->Count(), 0);
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_EQ(combo->Text(), "");
  Key(Qt::Key_Down);
  EXPECT_EQ(combo->ItemIndex(), -1);
}

TEST_F(ComboBoxTest, DropDownOpensClosesAndAccepts) {
  TDCComboBox* combo = AddCombo(csDropDown, {});
  for (int i = 0; i < 20; ++i)
    combo->Items()->Add("Eintrag " + std::to_string(i));
  int dropDowns = 0;
  combo->OnDropDown = TNotifyEvent(nullptr, [&](TObject*) { ++dropDowns; });
  form.Show();
  combo->SetFocus();
  Key(Qt::Key_Down, QString(), Qt::AltModifier);
  ASSERT_TRUE(combo->IsDroppedDown());
  EXPECT_EQ(dropDowns, 1);
  TDCPopupListBox* list = combo->ListBox();
  EXPECT_EQ(list->Height(), 8 * list->ItemHeight() + 2); // DropDownCount rows, 1-pixel frame
  EXPECT_EQ(list->Width(), combo->Width());
  Key(Qt::Key_Down); // no selection yet: the first row
  Key(Qt::Key_Down);
  EXPECT_EQ(list->ItemIndex(), 1);
  EXPECT_EQ(combo->Text(), "Eintrag 1");
  Key(Qt::Key_Return, "\r");
  EXPECT_FALSE(combo->IsDroppedDown());
  EXPECT_EQ(combo->ItemIndex(), 1);
  // A click on the button opens it again; a click on a row takes that row.
  const TRect insets = combo->NonClientInsets();
  Click(combo, QPoint(150 - 10 - insets.Left, 8));
  ASSERT_TRUE(combo->IsDroppedDown());
  list = combo->ListBox();
  const int row = 4;
  Mouse(list, QEvent::MouseMove, QPoint(20, 1 + row * list->ItemHeight() + 3), Qt::NoButton);
  Mouse(list, QEvent::MouseButtonPress, QPoint(20, 1 + row * list->ItemHeight() + 3),
        Qt::LeftButton);
  Mouse(list, QEvent::MouseButtonRelease, QPoint(20, 1 + row * list->ItemHeight() + 3),
        Qt::NoButton);
  QCoreApplication::processEvents();
  EXPECT_FALSE(combo->IsDroppedDown());
  EXPECT_EQ(combo->ItemIndex(), row);
  EXPECT_EQ(combo->Text(), "Eintrag 4");
  // An owner-drawn list: the combo box's draw handler paints the rows of its list.
  std::vector<int> drawn;
  combo->OnDrawItem =
      TDrawItemEvent(nullptr, [&](TWinControl* control, int index, TRect rect, TOwnerDrawState) {
        EXPECT_EQ(control, combo->ListBox());
        drawn.push_back(index);
        combo->ListBox()->Canvas()->Brush()->SetColor(clRed);
        combo->ListBox()->Canvas()->FillRect(rect);
      });
  Key(Qt::Key_Down, QString(), Qt::AltModifier);
  ASSERT_TRUE(combo->IsDroppedDown());
  TBitmap rows;
  GrabWindow(combo->ListBox(), rows);
  EXPECT_EQ(rows.PixelRGB(30, 12), 0xFF0000u);
  EXPECT_FALSE(drawn.empty());
  Key(Qt::Key_Escape, "\x1b");
  combo->OnDrawItem = nullptr;
  // Very high rows: the list stays within half the screen.
  combo->SetItemHeight(100);
  Key(Qt::Key_Down, QString(), Qt::AltModifier);
  ASSERT_TRUE(combo->IsDroppedDown());
  EXPECT_EQ(combo->ListBox()->Height(), 768 / 2);
  Key(Qt::Key_Escape, "\x1b");
  EXPECT_FALSE(combo->IsDroppedDown());
}

TEST_F(ComboBoxTest, MeasuredRowsSizeTheListAndTakeTheClicks) {
  TDCComboBox* combo = AddCombo(csOwnerDrawVariable, {});
  for (int i = 0; i < 12; ++i)
    combo->Items()->Add("Eintrag " + std::to_string(i));
  std::vector<int> measured;
  // Row i is 10 + 2 i pixels high.
  combo->OnMeasureItem =
      TMeasureItemEvent(nullptr, [&](TWinControl* control, int index, int& height) {
        EXPECT_EQ(control, combo->ListBox());
        measured.push_back(index);
        height = 10 + 2 * index;
      });
  form.Show();
  combo->SetFocus();
  Key(Qt::Key_Down, QString(), Qt::AltModifier);
  ASSERT_TRUE(combo->IsDroppedDown());
  EXPECT_EQ(measured.size(), 12u);
  TDCPopupListBox* list = combo->ListBox();
  // Eight rows shown: 10 + 12 + ... + 24, and the frame.
  EXPECT_EQ(list->Height(), 8 * 10 + 2 * (0 + 1 + 2 + 3 + 4 + 5 + 6 + 7) + 2);
  // Row 3 begins after 10 + 12 + 14 pixels; a click into it takes it.
  const QPoint inRow3(20, 1 + 36 + 5);
  Mouse(list, QEvent::MouseMove, inRow3, Qt::NoButton);
  EXPECT_EQ(list->ItemIndex(), 3);
  Mouse(list, QEvent::MouseButtonPress, inRow3, Qt::LeftButton);
  Mouse(list, QEvent::MouseButtonRelease, inRow3, Qt::NoButton);
  QCoreApplication::processEvents();
  EXPECT_FALSE(combo->IsDroppedDown());
  EXPECT_EQ(combo->ItemIndex(), 3);
  // Stepping to the last row scrolls until it ends inside the list.
  Key(Qt::Key_Down, QString(), Qt::AltModifier);
  ASSERT_TRUE(combo->IsDroppedDown());
  list = combo->ListBox();
  for (int i = 0; i < 8; ++i)
    Key(Qt::Key_Down);
  EXPECT_EQ(list->ItemIndex(), 11);
  int shown = 0;
  for (int i = list->TopIndex(); i <= 11; ++i)
    shown += 10 + 2 * i;
  EXPECT_LE(shown, list->Height() - 2);
  EXPECT_GT(shown + 10 + 2 * (list->TopIndex() - 1), list->Height() - 2);
  Key(Qt::Key_Escape, "\x1b");
}

TEST_F(ComboBoxTest, EscapeRestoresTheTextFromFocusTimeAndSimpleHasNoButton) {
  TDCComboBox* combo = AddCombo(csDropDown, {"Eins", "Zwei"});
  AddEdit(60);
  combo->SetText("Zwei");
  form.Show();
  combo->SetFocus();
  Key(Qt::Key_End);
  Type("xy");
  EXPECT_EQ(combo->Text(), "Zweixy");
  Key(Qt::Key_Escape, "\x1b");
  EXPECT_EQ(combo->Text(), "Zwei");
  EXPECT_NE(combo->Button(), nullptr);
  combo->SetStyle(csSimple);
  EXPECT_EQ(combo->Button(), nullptr);
}

TEST_F(ComboBoxTest, AContextMenuElsewhereClosesTheOpenList) {
  // The layer tells the active control to cancel its modes before a popup menu opens, without
  // naming a sender.
  TDCComboBox* combo = AddCombo(csDropDown, {"Eins", "Zwei"});
  auto* panel = new TPanel(&form);
  panel->SetParent(&form);
  panel->SetBounds(20, 100, 150, 60);
  auto* menu = new TPopupMenu(&form);
  auto* item = new TMenuItem(menu);
  item->SetCaption("Kopieren");
  menu->Items()->Add(item);
  panel->SetPopupMenu(menu);
  form.Show();
  combo->SetFocus();
  Key(Qt::Key_Down, QString(), Qt::AltModifier);
  ASSERT_TRUE(combo->IsDroppedDown());
  bool opened = false;
  ui_hooks::MenuOpened = [&](HMENU, TWinControl*) { opened = true, EndMenu(); };
  ui_input::MouseDown(panel, 30, 20, true);
  ui_input::MouseUp(panel, 30, 20, true);
  ui_hooks::MenuOpened = nullptr;
  QCoreApplication::processEvents();
  EXPECT_TRUE(opened);
  EXPECT_FALSE(combo->IsDroppedDown());
  EXPECT_EQ(combo->Text(), "");
}

TEST_F(ComboBoxTest, EscapeInAClosedFieldReachesTheFormsCancelButton) {
  TDCComboBox* combo = AddCombo(csDropDown, {"Eins", "Zwei"});
  auto* cancel = new TButton(&form);
  cancel->SetParent(&form);
  cancel->SetBounds(200, 20, 75, 25);
  cancel->SetCancel(true);
  int cancels = 0;
  cancel->OnClick = TNotifyEvent(nullptr, [&](TObject*) { ++cancels; });
  combo->SetText("Eins");
  form.Show();
  combo->SetFocus();
  Key(Qt::Key_End);
  Type("x");
  // Open: Escape closes the list only.
  Key(Qt::Key_Down, QString(), Qt::AltModifier);
  ASSERT_TRUE(combo->IsDroppedDown());
  Key(Qt::Key_Escape, "\x1b");
  EXPECT_FALSE(combo->IsDroppedDown());
  EXPECT_EQ(cancels, 0);
  // Closed: the text from focus time comes back and the form hears the Escape.
  Key(Qt::Key_Escape, "\x1b");
  EXPECT_EQ(combo->Text(), "Eins");
  EXPECT_EQ(cancels, 1);
}

TEST_F(ComboBoxTest, TheOpenListKeepsItsOwnItems) {
  // The items change while the list is open (a handler refills them): the rows shown are what
  // is stepped through and taken.
  TDCComboBox* combo = AddCombo(csDropDown, {"Eins", "Zwei", "Drei", "Vier"});
  form.Show();
  combo->SetFocus();
  Key(Qt::Key_Down, QString(), Qt::AltModifier);
  ASSERT_TRUE(combo->IsDroppedDown());
  combo->Items()->Clear();
  combo->Items()->Add("Vier");
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  EXPECT_EQ(combo->ListBox()->ItemIndex(), 3);
  EXPECT_EQ(combo->Text(), "Vier");
  Key(Qt::Key_Return, "\r");
  EXPECT_FALSE(combo->IsDroppedDown());
  EXPECT_EQ(combo->Text(), "Vier");
  EXPECT_EQ(combo->ItemIndex(), 0); // where the text stands among the items now
  combo->Items()->Clear();
  Key(Qt::Key_Down, QString(), Qt::AltModifier);
  ASSERT_TRUE(combo->IsDroppedDown());
  combo->Items()->Add("Neu");
  Key(Qt::Key_Down);
  Key(Qt::Key_Return, "\r");
  EXPECT_FALSE(combo->IsDroppedDown());
  EXPECT_EQ(combo->Text(), "Vier");
}

TEST_F(ComboBoxTest, MouseShowsTheArrowOverAListFieldAndAFocusingClickSelectsTheText) {
  TDCComboBox* list = AddCombo(csDropDownList, {"Kein", "Horizontal"});
  TDCComboBox* edit = AddCombo(csDropDown, {"Alpha"});
  edit->SetTop(60);
  edit->SetText("Beta");
  TDCChoiceEdit* other = AddEdit(100);
  form.Show();
  other->SetFocus();
  for (auto [combo, cursor] : {std::pair{list, crArrow}, std::pair{edit, crIBeam}}) {
    Mouse(combo, QEvent::MouseMove, QPoint(20, 8), Qt::NoButton);
    EXPECT_EQ(combo->Cursor(), cursor);
  }
  Click(edit, QPoint(20, 8));
  ASSERT_TRUE(edit->Focused());
  EXPECT_EQ(Selection(edit), 4u); // from 0 to 4: all of "Beta"
  // A click into the focused field places the caret.
  Click(edit, QPoint(12, 8));
  EXPECT_NE(Selection(edit), 4u);
}

} // namespace
