// Qt's input events reach the controls as the platform's messages.
#include "platform/rtl/CodePages.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/QtBridge.h"
#include "platform/ui/StdCtrls.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/support/TestPlatformServices.h"
#include "tests/platform/ui/support/ViewportEvents.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QWidget>

#include <functional>

#include <gtest/gtest.h>

namespace {

class QtBridgeTest : public ::testing::Test {
protected:
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
};

TEST(QtText, ConvertsTheSystemTextByCharacter) {
  // Every 1252 byte, the five unassigned ones included, goes to Qt and comes back unchanged.
  AnsiString bytes;
  for (int b = 1; b < 256; ++b)
    bytes += static_cast<char>(b);
  EXPECT_EQ(ui_bridge::FromQString(ui_bridge::ToQString(bytes)), bytes);
  EXPECT_EQ(ui_bridge::ToQString(Utf8ToAnsi("Maß €")), QString::fromUtf8("Maß €"));
  struct Case {
    QString qt;
    const char* expected; // UTF-8 of the 1252 text
  } cases[] = {
      {QString::fromUtf16(u"Größe"), "Größe"},
      {QString::fromUtf16(u"€ Ω"), "€ ?"},          // Omega is no 1252 character
      {QString::fromUtf16(u"a\U0001F600b"), "a?b"}, // one "?" for a surrogate pair
      {QString(QChar(0xD800)) + QChar('x'), "?x"},  // a lone surrogate
      {QString(), ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ui_bridge::FromQString(c.qt), Utf8ToAnsi(c.expected)) << c.qt.toStdString();
}

TEST(QtText, LettersAndDigitsOfEveryScript) {
  struct Case {
    char16_t ch;
    bool alphaNumeric;
  } cases[] = {
      {u'a', true},  {u'Z', true},    {u'7', true},  {u'ß', true},  {u'Ж', true},
      {u'٣', true},  {u'-', false},   {u'@', false}, {u' ', false}, {u'€', false},
      {u'_', false}, {0xD83D, false}, // half of a surrogate pair is no letter
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsCharAlphaNumericW(c.ch), c.alphaNumeric) << int(c.ch);
}

TEST_F(QtBridgeTest, MouseEventsBecomeMessagesAndClicks) {
  TForm form(nullptr);
  auto* button = new TButton(&form);
  button->SetParent(&form);
  button->SetBounds(10, 10, 80, 25);
  int clicks = 0;
  std::vector<unsigned> messages;
  button->OnClick = TNotifyEvent(nullptr, [&](TObject*) { ++clicks; });
  int filter = Application()->AddMessageFilter([&](TMsg& msg) { messages.push_back(msg.message); });
  form.Show();
  QWidget* w = button->Widget();
  SendMouse(w, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
  EXPECT_EQ(FindControl(GetFocus()), button); // a pressed button takes the focus
  SendMouse(w, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::NoButton);
  EXPECT_EQ(clicks, 1);
  // Released outside the button: no click.
  SendMouse(w, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
  SendMouse(w, QEvent::MouseButtonRelease, QPoint(200, 5), Qt::NoButton);
  EXPECT_EQ(clicks, 1);
  Application()->RemoveMessageFilter(filter);
  EXPECT_EQ(std::count(messages.begin(), messages.end(), unsigned(WM_LBUTTONDOWN)), 2);
  EXPECT_EQ(std::count(messages.begin(), messages.end(), unsigned(WM_LBUTTONUP)), 2);
  form.Hide();
}

TEST_F(QtBridgeTest, KeyEventsRunThePipelineOfTheFocusedControl) {
  TForm form(nullptr);
  auto* edit = new TEdit(&form);
  edit->SetParent(&form);
  auto* other = new TEdit(&form);
  other->SetParent(&form);
  other->SetTop(40);
  form.Show();
  edit->SetFocus();
  std::string pressed;
  edit->OnKeyPress = TKeyPressEvent(nullptr, [&](TObject*, char& key) {
    pressed += key;
    if (key == 'x') key = 0; // swallowed: never typed
  });
  // Qt delivers to some widget of the window; the key goes to the focused control.
  for (auto [key, text] : {std::pair{Qt::Key_H, "h"}, {Qt::Key_X, "x"}, {Qt::Key_I, "i"}}) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, QString::fromLatin1(text));
    QCoreApplication::sendEvent(form.Widget(), &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, QString::fromLatin1(text));
    QCoreApplication::sendEvent(form.Widget(), &up);
  }
  EXPECT_EQ(pressed, "hxi");
  EXPECT_EQ(edit->Text(), "hi");
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
  QCoreApplication::sendEvent(edit->Widget(), &tab);
  EXPECT_EQ(FindControl(GetFocus()), other);
  QKeyEvent back(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier, QString());
  QCoreApplication::sendEvent(other->Widget(), &back);
  EXPECT_EQ(FindControl(GetFocus()), edit); // Shift+Tab walks back
  form.Hide();
}

// The key state the layer reads comes from Qt's keyboard state; a key sent with modifiers must
// leave them released with its key-up, or every later key and click of the process counts as held
// with them.
TEST(QtBridgeKeyState, ModifiersOfAKeyAreReleasedWithItsKeyUp) {
  TForm form(nullptr);
  auto* edit = new TEdit(&form);
  edit->SetParent(&form);
  form.Show();
  edit->SetFocus();
  const struct {
    int key;
    unsigned modifiers;
  } cases[] = {{VK_LEFT, ui_input::Ctrl},
               {VK_END, ui_input::Shift},
               {VK_HOME, ui_input::Ctrl | ui_input::Shift},
               {'X', ui_input::Alt}};
  const int modifierKeys[] = {VK_CONTROL, VK_SHIFT, VK_MENU};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    ui_input::KeyDown(edit, c.key, c.modifiers);
    if (c.modifiers & ui_input::Ctrl) {
      EXPECT_LT(GetKeyState(VK_CONTROL), 0) << "held while the key is down";
    }
    ui_input::KeyUp(edit, c.key, c.modifiers);
    for (int vk : modifierKeys)
      EXPECT_GE(GetKeyState(vk), 0) << vk;
  }
  ui_input::Type(edit, "Ab");
  ui_input::Type(edit, "C");
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
  EXPECT_EQ(edit->Text(), "AbC");
  form.Hide();
}

} // namespace

TEST_F(QtBridgeTest, AControlWithAWindowOfItsOwnTakesAParentLater) {
  TForm form(nullptr);
  form.SetBounds(50, 50, 300, 200);
  struct Case {
    const char* name;
    std::function<TWinControl*()> make;
  };
  const Case cases[] = {
      {"edit", [&] { return new TEdit(&form); }},
      {"panel with a child",
       [&] {
         auto* panel = new TPanel(&form);
         auto* inner = new TButton(&form);
         inner->SetParent(panel);
         return panel;
       }},
  };
  form.Show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TWinControl* control = c.make();
    control->SetBounds(10, 10, 100, 40);
    control->HandleNeeded(); // its window exists while it has no parent
    ASSERT_TRUE(control->HandleAllocated());
    control->SetParent(&form);
    EXPECT_EQ(control->Parent(), &form);
    EXPECT_TRUE(control->Showing());
    // The window now stands in the form's: its position is the form's client point.
    const TPoint origin = control->ClientToScreen(Point(0, 0));
    const TPoint formOrigin = form.ClientToScreen(Point(0, 0));
    EXPECT_EQ(origin.X - formOrigin.X, 10 + control->NonClientInsets().Left);
    EXPECT_EQ(origin.Y - formOrigin.Y, 10 + control->NonClientInsets().Top);
    const TPoint inside = Point(control->ClientWidth() - 4, control->ClientHeight() - 3);
    EXPECT_EQ(FindVCLWindow(control->ClientToScreen(inside)), control);
    delete control;
  }
}
