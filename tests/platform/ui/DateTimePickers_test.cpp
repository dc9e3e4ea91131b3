// The date and time picker and the month calendar driven by real keys and mouse.
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/support/TestPlatformServices.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

namespace {

class DateTimePickerTest : public ::testing::Test {
protected:
  void SetUp() override { form.SetBounds(100, 100, 400, 300); }
  void TearDown() override { form.Hide(); }
  template <class T> T* Add(int left, int top, int width, int height) {
    auto* control = new T(&form);
    control->SetParent(&form);
    control->SetBounds(left, top, width, height);
    return control;
  }
  static void Click(QWidget* target, QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent e(type, at, target->mapToGlobal(at), Qt::LeftButton,
                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, mods);
      QCoreApplication::sendEvent(target, &e);
    }
  }
  void Type(TWinControl* control, const char* text) {
    for (const char* p = text; *p != 0; ++p)
      ui_input::Key(control, static_cast<unsigned char>(*p));
  }
  static AnsiString Text(TWinControl* picker) {
    return dynamic_cast<QDateTimeEdit*>(picker->Widget())->text().toLatin1().constData();
  }

  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TForm form{nullptr};
};

TEST_F(DateTimePickerTest, DateTypedAndSteppedByKeys) {
  auto* picker = Add<TDateTimePicker>(10, 10, 186, 24);
  int changes = 0;
  picker->OnChange = TNotifyEvent(nullptr, [&](TObject* sender) {
    EXPECT_EQ(sender, picker);
    ++changes;
  });
  picker->SetDateTime(EncodeDate(2026, 12, 24) + EncodeTime(10, 30, 0, 0));
  form.Show();
  EXPECT_EQ(Text(picker), "24.12.2026");
  EXPECT_EQ(changes, 0); // setting the value is no user change
  // A click on the field focuses the control; the day is typed over, then month and year.
  QLineEdit* field = picker->Widget()->findChild<QLineEdit*>();
  ASSERT_NE(field, nullptr);
  Click(field, QPoint(5, field->height() / 2));
  EXPECT_TRUE(picker->Focused());
  ui_input::Key(picker, VK_HOME);
  Type(picker, "05032027");
  EXPECT_EQ(Text(picker), "05.03.2027");
  EXPECT_EQ(picker->Date(), EncodeDate(2027, 3, 5));
  EXPECT_NEAR(picker->Time(), EncodeTime(10, 30, 0, 0), 1e-8); // the time of day is kept
  EXPECT_GT(changes, 0);
  // The arrow keys step the section under the caret.
  ui_input::Key(picker, VK_HOME);
  ui_input::Key(picker, VK_UP);
  EXPECT_EQ(picker->Date(), EncodeDate(2027, 3, 6));
  // Limits hold for typed and set values.
  picker->SetMaxDate(EncodeDate(2027, 3, 10));
  picker->SetDate(EncodeDate(2030, 1, 1));
  EXPECT_EQ(picker->Date(), EncodeDate(2027, 3, 10));
}

TEST_F(DateTimePickerTest, KindsFormatsAndTheCheckBox) {
  auto* picker = Add<TDateTimePicker>(10, 10, 220, 24);
  picker->SetDateTime(EncodeDate(2026, 12, 24) + EncodeTime(7, 5, 9, 0));
  form.Show();
  struct Case {
    TDateTimeKind kind;
    TDTDateFormat format;
    const char* text;
  };
  const Case cases[] = {{dtkDate, dfShort, "24.12.2026"},
                        {dtkDate, dfLong, "Donnerstag, 24. Dezember 2026"},
                        {dtkTime, dfShort, "07:05:09"}};
  for (const Case& c : cases) {
    picker->SetKind(c.kind);
    picker->SetDateFormat(c.format);
    EXPECT_EQ(Text(picker), c.text);
  }
  // Time typed in the time kind.
  picker->SetFocus();
  ui_input::Key(picker, VK_HOME);
  Type(picker, "1745");
  EXPECT_NEAR(picker->Time(), EncodeTime(17, 45, 9, 0), 1e-8);
  EXPECT_EQ(picker->Date(), EncodeDate(2026, 12, 24));
  // The check box: a click on it and space step it, and both report a change.
  picker->SetShowCheckbox(true);
  int changes = 0;
  picker->OnChange = TNotifyEvent(nullptr, [&](TObject*) { ++changes; });
  ui_input::Click(picker, 8, 12);
  EXPECT_FALSE(picker->Checked());
  EXPECT_TRUE(dynamic_cast<QDateTimeEdit*>(picker->Widget())->isReadOnly());
  ui_input::Key(picker, VK_SPACE);
  EXPECT_TRUE(picker->Checked());
  EXPECT_EQ(changes, 2);
}

TEST_F(DateTimePickerTest, CalendarClickAndKeys) {
  auto* calendar = Add<TMonthCalendar>(10, 10, 260, 190);
  calendar->SetDate(EncodeDate(2026, 12, 15));
  int clicks = 0;
  calendar->OnClick = TNotifyEvent(nullptr, [&](TObject* sender) {
    EXPECT_EQ(sender, calendar);
    ++clicks;
  });
  form.Show();
  auto* table = calendar->Widget()->findChild<QAbstractItemView*>();
  ASSERT_NE(table, nullptr);
  const QModelIndex today = table->currentIndex();
  ASSERT_TRUE(today.isValid());
  // The cell right of the 15th (a Tuesday) is the 16th.
  Click(table->viewport(),
        table->visualRect(today.sibling(today.row(), today.column() + 1)).center());
  EXPECT_TRUE(calendar->Focused());
  EXPECT_EQ(calendar->Date(), EncodeDate(2026, 12, 16));
  EXPECT_EQ(clicks, 1);
  ui_input::Key(calendar, VK_RIGHT);
  EXPECT_EQ(calendar->Date(), EncodeDate(2026, 12, 17));
  ui_input::Key(calendar, VK_DOWN);
  EXPECT_EQ(calendar->Date(), EncodeDate(2026, 12, 24));
  // With MultiSelect a Shift+click extends the choice.
  calendar->SetMultiSelect(true);
  calendar->SetDate(EncodeDate(2026, 12, 16));
  const QModelIndex start = table->currentIndex();
  Click(table->viewport(),
        table->visualRect(start.sibling(start.row(), start.column() + 2)).center(),
        Qt::ShiftModifier);
  EXPECT_EQ(calendar->Date(), EncodeDate(2026, 12, 16));
  EXPECT_EQ(calendar->EndDate(), EncodeDate(2026, 12, 18));
}

} // namespace
