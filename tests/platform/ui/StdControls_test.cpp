// The standard controls over native widgets, driven through real input events.
#include "platform/rtl/Variant.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "tests/support/PublishedRoundTrip.h"
#include "tests/support/TestPlatformServices.h"
#include "tests/platform/ui/support/ViewportEvents.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

namespace {

class StdControlsTest : public ::testing::Test {
protected:
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TForm form{nullptr};

  template <class T> T* Add(int left, int top, int width, int height) {
    auto* control = new T(&form);
    control->SetParent(&form);
    control->SetBounds(left, top, width, height);
    return control;
  }
  // A key goes to the window that has the focus, as the X server sends it.
  void Key(Qt::Key key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    TWinControl* focused = FindControl(GetFocus());
    QWidget* target = focused != nullptr ? focused->Widget() : form.Widget();
    QKeyEvent down(QEvent::KeyPress, key, mods, text);
    QCoreApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, mods, text);
    QCoreApplication::sendEvent(target, &up);
  }
  void Type(const char* text) {
    for (const char* p = text; *p != 0; ++p) {
      const char c = *p;
      const Qt::Key key = c == '\r'   ? Qt::Key_Return
                          : c == '\t' ? Qt::Key_Tab
                          : c == ' '  ? Qt::Key_Space
                                      : Qt::Key(Qt::Key_A + (QChar(c).toUpper().unicode() - 'A'));
      Key(key, QString(QChar(c)));
    }
  }
  static void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button) {
    QMouseEvent e(type, at, w->mapToGlobal(at), button,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
  }
  static void Click(QWidget* w, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    Mouse(w, QEvent::MouseButtonPress, at, button);
    Mouse(w, QEvent::MouseButtonRelease, at, button);
  }
};

TEST_F(StdControlsTest, OneKeyPressIsOneKeyDownToTheFocusedEdit) {
  // The line edit ignores Return and Escape; Qt then offers the same press to the windows
  // around it, which must not make a second key-down of it.
  auto* edit = Add<TEdit>(8, 8, 100, 21);
  Add<TEdit>(8, 40, 100, 21);
  std::vector<int> edits, previews;
  edit->OnKeyDown =
      TKeyEvent(nullptr, [&](TObject*, std::uint16_t& key, TShiftState) { edits.push_back(key); });
  form.SetKeyPreview(true);
  form.OnKeyDown = TKeyEvent(
      nullptr, [&](TObject*, std::uint16_t& key, TShiftState) { previews.push_back(key); });
  form.Show();
  edit->SetFocus();
  const struct {
    Qt::Key key;
    const char* text;
    int virtualKey;
  } cases[] = {{Qt::Key_Return, "\r", VK_RETURN},
               {Qt::Key_Escape, "\x1b", VK_ESCAPE},
               {Qt::Key_A, "a", 'A'},
               {Qt::Key_Left, "", VK_LEFT}};
  for (const auto& c : cases) {
    edits.clear();
    previews.clear();
    Key(c.key, QString::fromLatin1(c.text));
    EXPECT_EQ(edits, std::vector<int>{c.virtualKey}) << c.virtualKey;
    EXPECT_EQ(previews, std::vector<int>{c.virtualKey}) << c.virtualKey;
    EXPECT_EQ(FindControl(GetFocus()), edit);
  }
  form.Hide();
}

TEST_F(StdControlsTest, ClickIntoTheMemoViewportIsAMessageAndTakesTheFocus) {
  auto* edit = Add<TEdit>(8, 8, 100, 21);
  auto* memo = Add<TMemo>(8, 40, 200, 100);
  int popups = 0;
  memo->OnContextPopup = TContextPopupEvent(
      nullptr, [&](TObject*, TPoint, bool& handled) { ++popups, handled = true; });
  std::vector<unsigned> messages;
  const int filter = Application()->AddMessageFilter([&](TMsg& msg) {
    if (msg.hwnd == memo->Handle()) messages.push_back(msg.message);
  });
  form.Show();
  edit->SetFocus();
  QWidget* viewport = ViewportOf(memo);
  ASSERT_NE(viewport, nullptr);
  Click(viewport, QPoint(20, 10));
  EXPECT_EQ(FindControl(GetFocus()), memo);
  EXPECT_NE(std::find(messages.begin(), messages.end(), unsigned(WM_LBUTTONDOWN)), messages.end());
  EXPECT_NE(std::find(messages.begin(), messages.end(), unsigned(WM_LBUTTONUP)), messages.end());
  // The right button asks for the context menu through the layer, not Qt's own menu.
  Click(viewport, QPoint(20, 10), Qt::RightButton);
  EXPECT_EQ(popups, 1);
  Application()->RemoveMessageFilter(filter);
  form.Hide();
}

TEST_F(StdControlsTest, MemoTypesLinesAndAnswersInPlatformTerms) {
  auto* memo = Add<TMemo>(8, 8, 200, 100);
  int changes = 0;
  memo->OnChange = TNotifyEvent(nullptr, [&](TObject*) { ++changes; });
  form.Show();
  memo->SetFocus();
  Type("ab\rcd");
  EXPECT_EQ(memo->Text(), "ab\r\ncd");
  EXPECT_EQ(memo->Lines()->Count(), 2);
  EXPECT_EQ(memo->Lines()->Strings(1), "cd");
  EXPECT_EQ(changes, 5);
  EXPECT_EQ(memo->SelStart(), 6); // CR LF count as two
  EXPECT_EQ(memo->CaretPos().Y, 1);
  EXPECT_EQ(memo->CaretPos().X, 2);
  EXPECT_TRUE(memo->Modified());
  memo->SetSelStart(1);
  memo->SetSelLength(4); // "b", the line break and "c"
  EXPECT_EQ(memo->SelText(), "b\r\nc");
  Key(Qt::Key_Backspace, QStringLiteral("\b"));
  EXPECT_EQ(memo->Text(), "ad");
  // Lines edit the text; a final line break adds no line.
  memo->Lines()->Add("x");
  memo->Lines()->Insert(0, "top");
  EXPECT_EQ(memo->Text(), "top\r\nad\r\nx");
  memo->SetText("one\ntwo\r\n");
  EXPECT_EQ(memo->Lines()->Count(), 2);
  EXPECT_THROW(memo->Lines()->Strings(2), EStringListError);
  // Without WantReturns Return types nothing; with WantTabs Tab types a tab.
  memo->SetText("");
  memo->SetWantReturns(false);
  memo->SetWantTabs(true);
  Type("a\r\tb");
  EXPECT_EQ(memo->Text(), "a\tb");
  memo->SetMaxLength(4);
  Type("cd");
  EXPECT_EQ(memo->Text(), "a\tbc");
  form.Hide();
}

TEST_F(StdControlsTest, ComboBoxSelectsByKeysAndTypesInItsEdit) {
  auto* list = Add<TComboBox>(8, 8, 120, 21);
  list->SetStyle(csDropDownList);
  for (const char* item : {"Apfel", "Birne", "Banane"})
    list->Items()->Add(item);
  auto* edit = Add<TComboBox>(8, 40, 120, 21);
  edit->Items()->Add("Eins");
  std::vector<std::string> events;
  list->OnChange = TNotifyEvent(nullptr, [&](TObject*) { events.push_back("change"); });
  list->OnDropDown = TNotifyEvent(nullptr, [&](TObject*) { events.push_back("drop"); });
  list->OnCloseUp = TNotifyEvent(nullptr, [&](TObject*) { events.push_back("close"); });
  int editChanges = 0;
  edit->OnChange = TNotifyEvent(nullptr, [&](TObject*) { ++editChanges; });
  list->SetItemIndex(0);
  EXPECT_TRUE(events.empty()); // set in code: no OnChange
  form.Show();
  list->SetFocus();
  Key(Qt::Key_Down);
  EXPECT_EQ(list->ItemIndex(), 1);
  EXPECT_EQ(list->Text(), "Birne");
  Type("b"); // the next item starting with B
  EXPECT_EQ(list->ItemIndex(), 2);
  EXPECT_EQ(events, (std::vector<std::string>{"change", "change"}));
  list->SetDroppedDown(true);
  EXPECT_TRUE(list->DroppedDown());
  list->SetDroppedDown(false);
  EXPECT_FALSE(list->DroppedDown());
  EXPECT_EQ(events, (std::vector<std::string>{"change", "change", "drop", "close"}));
  // The edit part: typed text, Backspace, and the text set from an item.
  Click(edit->Widget(), QPoint(10, 10));
  EXPECT_EQ(FindControl(GetFocus()), edit);
  Type("zwei");
  Key(Qt::Key_Backspace, QStringLiteral("\b"));
  EXPECT_EQ(edit->Text(), "zwe");
  EXPECT_EQ(editChanges, 5);
  EXPECT_EQ(edit->ItemIndex(), -1);
  edit->SetText("Eins");
  EXPECT_EQ(edit->ItemIndex(), 0);
  form.Hide();
}

TEST_F(StdControlsTest, ComboBoxEditPartTakesTheClipboardAndUndoMessages) {
  auto* edit = Add<TComboBox>(8, 8, 120, 21);
  auto* list = Add<TComboBox>(8, 40, 120, 21);
  list->SetStyle(csDropDownList);
  list->Items()->Add("Apfel");
  // Before the window exists there is nothing to answer for.
  EXPECT_EQ(edit->SelLength(), 0);
  EXPECT_EQ(edit->Perform(EM_CANUNDO, 0, 0), 0);
  form.Show();
  list->SetItemIndex(0);
  Click(edit->Widget(), QPoint(10, 10));
  Type("zwei");
  EXPECT_EQ(edit->SelLength(), 0);
  EXPECT_EQ(edit->Perform(EM_CANUNDO, 0, 0), 1);
  static_cast<QComboBox*>(edit->Widget())->lineEdit()->setSelection(1, 2);
  EXPECT_EQ(edit->SelLength(), 2);
  edit->Perform(WM_COPY, 0, 0);
  EXPECT_EQ(GetClipboardText(), "we");
  edit->Perform(WM_CUT, 0, 0);
  EXPECT_EQ(edit->Text(), "zi");
  edit->Perform(WM_PASTE, 0, 0);
  edit->Perform(WM_PASTE, 0, 0);
  EXPECT_EQ(edit->Text(), "zwewei");
  edit->Perform(WM_UNDO, 0, 0);
  EXPECT_EQ(edit->Text(), "zwei");
  // A list without an edit part takes none of them.
  SetClipboardText("Birne");
  list->Perform(WM_PASTE, 0, 0);
  EXPECT_EQ(list->Text(), "Apfel");
  EXPECT_EQ(list->SelLength(), 0);
  EXPECT_EQ(list->Perform(EM_CANUNDO, 0, 0), 0);
  form.Hide();
}

TEST_F(StdControlsTest, RadioButtonsOfAGroupCheckOneAtATime) {
  auto* group = Add<TGroupBox>(8, 8, 200, 100);
  group->SetCaption("&Art");
  std::vector<TRadioButton*> radios;
  for (int i = 0; i < 3; ++i) {
    auto* radio = new TRadioButton(&form);
    radio->SetParent(group);
    radio->SetBounds(8, 4 + 20 * i, 120, 17);
    radio->SetCaption(AnsiString("Wahl ") + char('1' + i));
    radios.push_back(radio);
  }
  auto* outside = Add<TRadioButton>(8, 120, 120, 17);
  outside->SetChecked(true);
  int clicks = 0;
  radios[1]->OnClick = TNotifyEvent(nullptr, [&](TObject*) { ++clicks; });
  form.Show();
  // The caption sits inside the frame, the client area below it.
  EXPECT_GT(group->ClientRect().Height(), 0);
  Click(radios[0]->Widget(), QPoint(5, 8));
  EXPECT_TRUE(radios[0]->Checked());
  Click(radios[1]->Widget(), QPoint(5, 8));
  EXPECT_TRUE(radios[1]->Checked());
  EXPECT_FALSE(radios[0]->Checked());
  EXPECT_TRUE(outside->Checked()); // another parent, another group
  EXPECT_EQ(clicks, 1);
  // Space presses the focused button.
  radios[2]->SetFocus();
  Key(Qt::Key_Space, QStringLiteral(" "));
  EXPECT_TRUE(radios[2]->Checked());
  EXPECT_FALSE(radios[1]->Checked());
  // The group's accelerator focuses its first control.
  outside->SetFocus();
  Key(Qt::Key_A, QStringLiteral("a"), Qt::AltModifier);
  EXPECT_EQ(FindControl(GetFocus()), radios[2]); // the checked one is the group's tab stop
  form.Hide();
}

TEST_F(StdControlsTest, ShapesBevelsAndPaintBoxesDrawTheirPixels) {
  form.SetColor(clWhite);
  auto* square = Add<TShape>(10, 10, 40, 20);
  square->SetShape(stSquare);
  square->Brush()->SetColor(clRed);
  auto* bevel = Add<TBevel>(60, 10, 30, 20);
  bevel->SetShape(bsFrame);
  auto* line = Add<TBevel>(100, 10, 30, 20);
  line->SetShape(bsTopLine);
  line->SetStyle(bsRaised);
  // A paint box's handler starts with the box's colour in the brush, clipped to the box.
  auto* paintBox = Add<TPaintBox>(140, 10, 20, 20);
  paintBox->SetColor(clBlue);
  int paints = 0;
  paintBox->OnPaint = TNotifyEvent(nullptr, [&](TObject* sender) {
    EXPECT_EQ(sender, paintBox);
    ++paints;
    TCanvas* pc = paintBox->Canvas();
    pc->FillRect(Rect(0, 0, 40, 10));
    pc->Brush()->SetColor(clLime);
    pc->FillRect(Rect(0, 10, 40, 40));
  });
  form.Show();
  TBitmap shot;
  GrabWindow(&form, shot);
  TCanvas* c = shot.Canvas();
  // The square is centred in its bounds: x 20..40 with a black pen around red.
  EXPECT_EQ(c->Pixels(19, 20), clWhite);
  EXPECT_EQ(c->Pixels(20, 20), clBlack);
  EXPECT_EQ(c->Pixels(30, 20), clRed);
  EXPECT_EQ(c->Pixels(39, 20), clBlack);
  EXPECT_EQ(c->Pixels(40, 20), clWhite);
  // A lowered frame: a shadow rectangle with a highlight one a pixel further in.
  EXPECT_EQ(ColorToRGB(c->Pixels(60, 10)), ColorToRGB(clBtnShadow));
  EXPECT_EQ(ColorToRGB(c->Pixels(61, 11)), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(ColorToRGB(c->Pixels(89, 29)), ColorToRGB(clBtnHighlight));
  // A raised top line: light over dark.
  EXPECT_EQ(ColorToRGB(c->Pixels(110, 10)), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(ColorToRGB(c->Pixels(110, 11)), ColorToRGB(clBtnShadow));
  EXPECT_EQ(c->Pixels(110, 12), clWhite);
  EXPECT_GT(paints, 0);
  EXPECT_EQ(c->Pixels(145, 15), clBlue);
  EXPECT_EQ(c->Pixels(159, 29), clLime);
  EXPECT_EQ(c->Pixels(160, 25), clWhite); // nothing beyond the box
  form.Hide();
}

TEST_F(StdControlsTest, ScrollBoxScrollsItsChildrenByBarAndWheel) {
  auto* box = Add<TScrollBox>(10, 10, 200, 100);
  auto* far = new TButton(&form);
  far->SetParent(box);
  far->SetBounds(20, 300, 80, 25);
  form.Show();
  TControlScrollBar* vert = box->VertScrollBar();
  EXPECT_EQ(vert->Range(), 325);
  EXPECT_TRUE(vert->IsScrollBarVisible());
  EXPECT_FALSE(box->HorzScrollBar()->IsScrollBarVisible());
  const int clientWidth = box->ClientWidth();
  EXPECT_EQ(clientWidth, 200 - 4 - GetSystemMetrics(SM_CXVSCROLL));
  // A click on the bar's lower arrow scrolls one increment.
  QWidget* w = box->Widget();
  Click(w, QPoint(200 - 2 - 5, 100 - 2 - 5));
  EXPECT_EQ(vert->Position(), vert->Increment());
  EXPECT_EQ(far->Top(), 300 - vert->Increment());
  box->ScrollInView(far);
  EXPECT_EQ(far->Top() + far->Height(), box->ClientHeight());
  vert->SetPosition(1000); // clamped to the range
  EXPECT_EQ(vert->Position(), 325 - box->ClientHeight());
  vert->SetPosition(0);
  EXPECT_EQ(far->Top(), 300);
  // The wheel over the focused scroll box's child scrolls the box.
  far->SetFocus();
  QWheelEvent wheel(QPointF(10, 10), w->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(w, &wheel);
  EXPECT_EQ(vert->Position(), 3 * vert->Increment());
  form.Hide();
}

TEST_F(StdControlsTest, AlignedChildrenCountInTheScrollRange) {
  // A long text aligned to the top of a scroll box (as the setup dialog's output pane holds it)
  // scrolls; a child aligned to the bottom adds its height.
  auto* box = Add<TScrollBox>(10, 10, 200, 100);
  auto* text = new TPanel(&form);
  text->SetParent(box);
  text->SetAlign(alTop);
  text->SetHeight(400);
  auto* foot = new TPanel(&form);
  foot->SetParent(box);
  foot->SetAlign(alBottom);
  foot->SetHeight(20);
  form.Show();
  TControlScrollBar* vert = box->VertScrollBar();
  EXPECT_EQ(vert->Range(), 420);
  ASSERT_TRUE(vert->IsScrollBarVisible());
  EXPECT_EQ(text->Width(), box->ClientWidth()); // the top child still spans the width
  box->SetFocus();
  QWidget* w = box->Widget();
  QWheelEvent wheel(QPointF(10, 10), w->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(w, &wheel);
  EXPECT_EQ(vert->Position(), 3 * vert->Increment());
  EXPECT_EQ(text->Top(), -vert->Position());
  // Laying the box out again keeps the contents where they were scrolled to.
  box->Realign();
  EXPECT_EQ(text->Top(), -vert->Position());
  vert->SetPosition(1000);
  EXPECT_EQ(foot->Top() + foot->Height(), box->ClientHeight());
  form.Hide();
}

TEST_F(StdControlsTest, TrackBarMovesByKeysAndProgressBarSteps) {
  auto* track = Add<TTrackBar>(10, 10, 150, 45);
  track->SetMax(20);
  track->SetPageSize(5);
  auto* progress = Add<TProgressBar>(10, 60, 150, 16);
  progress->SetMax(25);
  auto* edit = Add<TEdit>(10, 90, 100, 21);
  std::vector<int> changes;
  track->OnChange = TNotifyEvent(nullptr, [&](TObject*) { changes.push_back(track->Position()); });
  form.Show();
  track->SetFocus();
  Key(Qt::Key_Right);
  Key(Qt::Key_PageUp);
  EXPECT_EQ(track->Position(), 6);
  track->SetPosition(99); // clamped, reported once
  EXPECT_EQ(changes, (std::vector<int>{1, 6, 20}));
  edit->SetFocus();
  Click(track->Widget(), QPoint(5, 22)); // a click focuses the track bar
  EXPECT_EQ(FindControl(GetFocus()), track);
  for (int i = 0; i < 2; ++i)
    progress->StepIt();
  EXPECT_EQ(progress->Position(), 20);
  progress->StepIt(); // past the end it starts again
  EXPECT_EQ(progress->Position(), 5);
  progress->SetPosition(-3);
  EXPECT_EQ(progress->Position(), 0);
  form.Hide();
}

TEST_F(StdControlsTest, PublishedPropertiesReadAndWriteByName) {
  const PublishedCase cases[] = {
      {TMemo::StaticClass(), "WordWrap", Variant(false)},
      {TMemo::StaticClass(), "WantTabs", Variant(true)},
      {TMemo::StaticClass(), "ReadOnly", Variant(true)},
      {TMemo::StaticClass(), "ScrollBars", Variant(int(ssBoth))},
      {TMemo::StaticClass(), "Alignment", Variant(int(taCenter))},
      {TMemo::StaticClass(), "MaxLength", Variant(12)},
      {TComboBox::StaticClass(), "Style", Variant(int(csDropDownList))},
      {TComboBox::StaticClass(), "DropDownCount", Variant(3)},
      {TComboBox::StaticClass(), "Text", Variant(AnsiString("frei"))},
      {TRadioButton::StaticClass(), "Checked", Variant(true)},
      {TRadioButton::StaticClass(), "Caption", Variant(AnsiString("R"))},
      {TGroupBox::StaticClass(), "Caption", Variant(AnsiString("G"))},
      {TShape::StaticClass(), "Shape", Variant(int(stCircle))},
      {TBevel::StaticClass(), "Shape", Variant(int(bsLeftLine))},
      {TBevel::StaticClass(), "Style", Variant(int(bsRaised))},
      {TScrollBox::StaticClass(), "AutoScroll", Variant(false)},
      {TTrackBar::StaticClass(), "Position", Variant(3)},
      {TTrackBar::StaticClass(), "TickStyle", Variant(int(tsNone))},
      {TProgressBar::StaticClass(), "Position", Variant(40)},
      {TProgressBar::StaticClass(), "Orientation", Variant(int(pbVertical))},
  };
  ExpectPublishedRoundTrips(form, cases);
  auto* memo = new TMemo(&form);
  memo->SetParent(&form);
  memo->Lines()->Add("Zeile");
  auto* lines = dynamic_cast<TStrings*>(GetObjectProp(memo, "Lines"));
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(lines->Strings(0), "Zeile");
}

} // namespace
