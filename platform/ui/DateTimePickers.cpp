// The date and time picker and the month calendar over Qt's widgets.
#include "platform/ui/DateTimePickers.h"

#include "platform/ui/DeviceContext.h"
#include "platform/ui/NativeBridge.h"
#include "platform/ui/Published.h"
#include "platform/ui/QtBridge.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStyleOptionButton>
#include <QtWidgets/QStylePainter>

#include <cctype>
#include <cmath>

namespace {

// Notification codes of the two controls (WM_NOTIFY's code, reflected as CN_NOTIFY).
constexpr unsigned DTN_DATETIMECHANGE = static_cast<unsigned>(-759);
constexpr unsigned MCN_SELECT = static_cast<unsigned>(-746);

// Splits the value into date and time parts and builds a Qt date-time from them. A decoded year of
// 0 gives 1899-12-30 at midnight, the day a value of 0 stands for.
QDateTime ToQDateTime(TDateTime value) {
  std::uint16_t y, m, d, h, n, s, ms;
  DecodeDate(value, y, m, d);
  DecodeTime(value, h, n, s, ms);
  if (y == 0) return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
  return QDateTime(QDate(y, m, d), QTime(h, n, s, ms));
}

// The day number comes from TryEncodeDate. The value starts at 0 before the encode.
TDateTime FromQDate(const QDate& date) {
  TDateTime value = 0;
  TryEncodeDate(date.year(), date.month(), date.day(), value);
  return value;
}

// The time of day is encoded separately as a fraction and combined with the day number below.
TDateTime FromQDateTime(const QDateTime& dt) {
  const TDateTime date = FromQDate(dt.date());
  TDateTime time = 0;
  const QTime t = dt.time();
  TryEncodeTime(t.hour(), t.minute(), t.second(), t.msec(), time);
  // Before 1899-12-30 the fraction still counts forward from midnight.
  return date >= 0 ? date + time : date - time;
}

// The platform's date and time pattern as Qt's display format.
QString QtDisplayFormat(const AnsiString& pattern) {
  // Walks the pattern from left to right. Each step consumes one of three things: a quoted
  // literal, an am/pm marker, or a run of one letter (in either case). It appends the Qt form of
  // what it consumed. 'ddddd', 'dddddd' and 't' runs recurse into the whole date or time patterns
  // from the format settings.
  const TFormatSettings& fs = FormatSettings();
  QString out;
  // Set by an hour token, so a following 'm' or 'mm' means minutes, as in "h:mm". It is cleared by
  // 'd' and 'm' tokens, but not by separators, 'y', 'n', 's' or 'z'.
  bool afterHour = false;
  std::size_t i = 0;
  // Counts how many characters from i on match letter, ignoring case. For example, "DDdd" at i
  // gives 4.
  auto run = [&](char letter) {
    std::size_t n = 0;
    while (i + n < pattern.size() &&
           std::tolower(static_cast<unsigned char>(pattern[i + n])) == letter)
      ++n;
    return n;
  };
  while (i < pattern.size()) {
    const char c = pattern[i];
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Quoted text is copied unchanged inside single quotes, so Qt shows it literally. A quote with
    // no closing partner takes the rest of the pattern.
    if (c == '\'' || c == '"') {
      const std::size_t end = pattern.find(c, i + 1);
      const AnsiString text =
          pattern.substr(i + 1, end == AnsiString::npos ? AnsiString::npos : end - i - 1);
      out += '\'' + ui_bridge::ToQString(text) + '\'';
      i = end == AnsiString::npos ? pattern.size() : end + 1;
      continue;
    }
    // "am/pm", "ampm" and "a/p" all become Qt's "AP". They are tested longest first, so i skips
    // exactly the marker that matched.
    if (SameText(pattern.substr(i, 5), "am/pm") || SameText(pattern.substr(i, 4), "ampm") ||
        SameText(pattern.substr(i, 3), "a/p")) {
      out += QStringLiteral("AP");
      i += SameText(pattern.substr(i, 5), "am/pm")  ? 5
           : SameText(pattern.substr(i, 4), "ampm") ? 4
                                                    : 3;
      continue;
    }
    // A letter consumes its whole run. Any other character is handled one at a time, so n is 1.
    std::size_t n = std::isalpha(static_cast<unsigned char>(c)) ? run(lower) : 1;
    switch (lower) {
    case 'd':
      // 'ddddd' expands to the short date pattern and six or more 'd' to the long one. Runs of 1
      // to 4 map directly to Qt's d to dddd.
      if (n >= 5) {
        out += QtDisplayFormat(n == 5 ? fs.ShortDateFormat : fs.LongDateFormat);
      } else {
        out += QString(static_cast<int>(n), QChar('d'));
      }
      afterHour = false;
      break;
    case 'm':
      // Right after an hour, 'm' or 'mm' are minutes. Any other run is a month, capped at four
      // letters, so "mmmmm" gives "MMMM".
      if (afterHour && n <= 2)
        out += QString(static_cast<int>(n), QChar('m'));
      else
        out += QString(static_cast<int>(std::min<std::size_t>(n, 4)), QChar('M'));
      afterHour = false;
      break;
    case 'y':
      // A run of 1 or 2 'y' gives a two-digit year; 3 or more gives four digits.
      out += n <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
      break;
    case 'h':
      // Hours always take Qt's 24-hour form H or HH, and the hour sets afterHour.
      out += n >= 2 ? QStringLiteral("HH") : QStringLiteral("H");
      afterHour = true;
      break;
    case 'n':
      // 'n' is the minute letter in these patterns and maps to Qt's m.
      out += n >= 2 ? QStringLiteral("mm") : QStringLiteral("m");
      break;
    case 's':
      out += n >= 2 ? QStringLiteral("ss") : QStringLiteral("s");
      break;
    case 'z':
      // Three or more 'z' give Qt's three-digit milliseconds; fewer give the short form.
      out += n >= 3 ? QStringLiteral("zzz") : QStringLiteral("z");
      break;
    case 't':
      // 't' expands to the short time pattern and 'tt' or longer to the long one.
      out += QtDisplayFormat(n == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat);
      break;
    case '/':
      // The '/' and ':' placeholders become the separators from the current format settings.
      out += QChar(fs.DateSeparator);
      break;
    case ':':
      out += QChar(fs.TimeSeparator);
      break;
    default:
      // Letters without a meaning here are quoted so that Qt doesn't read them as fields. Other
      // characters pass through as their byte value.
      if (std::isalpha(static_cast<unsigned char>(c)))
        out += '\'' + QString(static_cast<int>(n), QChar(c)) + '\'';
      else
        out += QChar(static_cast<char16_t>(static_cast<unsigned char>(c)));
      break;
    }
    // Moves past everything this step consumed. For quotes and am/pm markers, i was already moved
    // above.
    i += n;
  }
  return out;
}

// The calendar's colours on Qt's calendar widget: the day table, the days of the months before
// and after (Qt draws them in the disabled text colour) and the navigation bar as the title.
void ApplyCalColors(QCalendarWidget* calendar, const TMonthCalColors& colors) {
  // The palette is copied from the calendar, changed and set back. Selection colours always come
  // from the system highlight colours, not from colors.
  QPalette palette = calendar->palette();
  palette.setColor(QPalette::Window, ui_graphics::ToQColor(colors.BackColor()));
  palette.setColor(QPalette::Base, ui_graphics::ToQColor(colors.MonthBackColor()));
  palette.setColor(QPalette::AlternateBase, ui_graphics::ToQColor(colors.MonthBackColor()));
  palette.setColor(QPalette::Text, ui_graphics::ToQColor(colors.TextColor()));
  palette.setColor(QPalette::Disabled, QPalette::Text,
                   ui_graphics::ToQColor(colors.TrailingTextColor()));
  palette.setColor(QPalette::Highlight, ui_graphics::ToQColor(clHighlight));
  palette.setColor(QPalette::HighlightedText, ui_graphics::ToQColor(clHighlightText));
  calendar->setPalette(palette);
  // The navigation bar is looked up by Qt's internal object name. If it is not found, the title
  // colours are left unapplied.
  if (auto* title = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"))) {
    QPalette bar = title->palette();
    bar.setColor(QPalette::Highlight, ui_graphics::ToQColor(colors.TitleBackColor()));
    bar.setColor(QPalette::Window, ui_graphics::ToQColor(colors.TitleBackColor()));
    for (auto role :
         {QPalette::HighlightedText, QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
      bar.setColor(role, ui_graphics::ToQColor(colors.TitleTextColor()));
    title->setPalette(bar);
    // Each child of the bar, such as the month and year buttons, also gets the bar palette
    // directly.
    for (QWidget* child : title->findChildren<QWidget*>())
      child->setPalette(bar);
  }
}

// A native widget made of child widgets (the edit field of the picker, the day table and the
// buttons of the calendar): their mouse input becomes the control's messages as the bridge's
// own does, and is then replayed to the child it was meant for.
template <class Base> class CompoundBridge : public ui_bridge::NativeBridge<Base> {
public:
  using ui_bridge::NativeBridge<Base>::NativeBridge;

protected:
  // Only children that exist when this runs are watched. The bridges call it in their
  // constructors, after the Qt base has built its children. Children lose focus and context menus,
  // so focus stays on the control itself.
  void WatchChildren() {
    for (QWidget* child : this->template findChildren<QWidget*>()) {
      child->installEventFilter(this);
      child->setMouseTracking(true);
      child->setFocusPolicy(Qt::NoFocus);
      child->setContextMenuPolicy(Qt::NoContextMenu);
    }
  }
  // A mouse event on a watched child runs through HandleEvent with target_ naming that child, and
  // is then swallowed. During a replay the filter returns false, so the rebuilt event reaches the
  // child. Other event types always pass.
  bool eventFilter(QObject* watched, QEvent* e) override {
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
      if (replaying_ || !watched->isWidgetType()) return false;
      target_ = static_cast<QWidget*>(watched);
      this->HandleEvent(e);
      target_ = nullptr;
      return true;
    default:
      return false;
    }
  }
  // A press focuses the control, then the input reaches the child under the mouse (or the
  // widget itself).
  bool ChildMouseMessage(TMessage& m) {
    // Without a watched child as the source, or without a Qt mouse event, the message gets the
    // bridge's usual mouse handling.
    auto* native = dynamic_cast<QMouseEvent*>(ui_bridge::CurrentNativeEvent());
    if (target_ == nullptr || native == nullptr) return this->MouseMessage(m);
    // Only the left and right button messages and mouse moves are replayed. Anything else is
    // reported as unhandled.
    switch (m.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      break;
    default:
      return false;
    }
    QWidget* target = target_;
    this->FocusOnPress(m);
    // The event is rebuilt with the global position mapped into the target's coordinates. The
    // type, buttons and modifiers are kept.
    QMouseEvent e(native->type(), target->mapFromGlobal(native->globalPosition()),
                  native->globalPosition(), native->button(), native->buttons(),
                  native->modifiers());
    // replaying_ makes eventFilter let this event through to the child instead of routing it back
    // into HandleEvent.
    replaying_ = true;
    QCoreApplication::sendEvent(target, &e);
    replaying_ = false;
    return true;
  }

  // A key for a child; what the child leaves goes up to the parents and must not come back as
  // input.
  void SendKey(QWidget* child, QKeyEvent* key) {
    // replaying_ stays set while the child handles the key, so event() drops any key event that
    // bubbles back up to this widget.
    replaying_ = true;
    QCoreApplication::sendEvent(child, key);
    replaying_ = false;
  }
  bool event(QEvent* e) override {
    // Key events that reach the bridge during a replay are marked handled and go no further.
    if (replaying_ && (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease))
      return true;
    return ui_bridge::NativeBridge<Base>::event(e);
  }

private:
  // Points at a child only while eventFilter is running HandleEvent for it; otherwise it is null.
  QWidget* target_ = nullptr;
  // True only while a mouse event or key is being sent on to a child.
  bool replaying_ = false;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// The picker

class PickerBridge final : public CompoundBridge<QDateTimeEdit> {
public:
  // The locale is fixed to German (Germany). Keyboard tracking makes dateTimeChanged fire on each
  // keystroke, not only when editing finishes.
  PickerBridge(TDateTimePicker* control, QWidget* parent)
      : CompoundBridge<QDateTimeEdit>(control, parent) {
    setLocale(QLocale(QLocale::German, QLocale::Germany));
    setKeyboardTracking(true);
    WatchChildren();
    // Each change Qt reports becomes a CN_NOTIFY with DTN_DATETIMECHANGE to the control. This is
    // skipped while syncing is nonzero, that is, while the control itself is writing the widget.
    QObject::connect(this, &QDateTimeEdit::dateTimeChanged, [this](const QDateTime&) {
      if (Control() != nullptr && syncing == 0)
        Control()->Perform(CN_NOTIFY, 0, static_cast<LPARAM>(DTN_DATETIMECHANGE));
    });
  }
  bool NativeMessage(TMessage& m) override;
  // The section under the caret is highlighted, so that typed digits replace it.
  void SelectSection() {
    // If the caret is in no section, the section at position 0 is chosen.
    setSelectedSection(currentSection() == QDateTimeEdit::NoSection ? sectionAt(0)
                                                                    : currentSection());
  }
  // The check box before the value, in client coordinates: at the start of the edit field,
  // whose text moves right to make room.
  QRect CheckRect() const { return QRect(lineEdit()->x() + 2, (height() - 13) / 2, 13, 13); }
  QLineEdit* Field() const { return lineEdit(); }
  // A counter, not a flag, so updates that overlap keep notifications off until the last one ends.
  int syncing = 0;

protected:
  // The field paints itself, then the check box goes over its start.
  bool eventFilter(QObject* watched, QEvent* e) override {
    // Paint events of the edit field are handled here only while the check box is shown. All other
    // events go through CompoundBridge's mouse routing.
    auto* picker = static_cast<TDateTimePicker*>(Control());
    if (e->type() != QEvent::Paint || watched != lineEdit() || picker == nullptr ||
        !picker->ShowCheckbox())
      return CompoundBridge<QDateTimeEdit>::eventFilter(watched, e);
    // The field paints its text first. The indicator is then drawn on top, and returning true
    // keeps the paint from being delivered a second time.
    static_cast<QObject*>(lineEdit())->event(e);
    QStylePainter painter(lineEdit());
    QStyleOptionButton option;
    option.initFrom(this);
    // The box always carries the enabled state, also when the field is read only.
    option.state |= QStyle::State_Enabled;
    // CheckRect is in the bridge's coordinates, so it is moved into the field's. For a height of
    // 21 the box is 13 pixels square with its top at (21 - 13) / 2 = 4.
    option.rect = CheckRect().translated(-lineEdit()->pos());
    option.state |= picker->Checked() ? QStyle::State_On : QStyle::State_Off;
    painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, option);
    return true;
  }
};

bool PickerBridge::NativeMessage(TMessage& m) {
  auto* picker = static_cast<TDateTimePicker*>(Control());
  switch (m.Msg) {
  case WM_GETDLGCODE:
    // Asks the dialog to leave arrow keys and characters to this control.
    m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
    return true;
  case WM_KEYDOWN:
  case WM_SYSKEYDOWN:
  case WM_KEYUP:
  case WM_SYSKEYUP:
    KeyMessage(m);
    // After moving with Home, End, Left or Right, the section at the caret is selected, so the
    // next digit replaces it.
    if (m.Msg == WM_KEYDOWN && (m.CharCode() == VK_HOME || m.CharCode() == VK_END ||
                                m.CharCode() == VK_LEFT || m.CharCode() == VK_RIGHT))
      SelectSection();
    return true;
  case WM_CHAR: {
    // Typed digits fill the section; space steps the check box.
    const auto c = static_cast<unsigned char>(m.CharCode());
    // Space toggles the box only when the box is shown; otherwise space is dropped, as are control
    // characters other than backspace. Digits go to Qt as Key_0 to Key_9, and other printable
    // characters as Key_unknown carrying their text.
    if (c == ' ' && picker != nullptr && picker->ShowCheckbox())
      picker->SetChecked(!picker->Checked());
    else if (c == 8)
      Key(QEvent::KeyPress, Qt::Key_Backspace, QString());
    else if (c > 32)
      Key(QEvent::KeyPress, c >= '0' && c <= '9' ? Qt::Key_0 + (c - '0') : Qt::Key_unknown,
          CharText(c));
    return true;
  }
  case WM_LBUTTONDOWN:
    // A press inside the box focuses the control and toggles Checked. It is not passed on to the
    // field.
    if (picker != nullptr && picker->ShowCheckbox() &&
        CheckRect().contains(QPoint(m.XPos(), m.YPos()))) {
      FocusOnPress(m);
      picker->SetChecked(!picker->Checked());
      return true;
    }
    return ChildMouseMessage(m);
  case WM_LBUTTONUP:
    // The release is replayed first, then the section where the caret landed is selected.
    ChildMouseMessage(m);
    SelectSection();
    return true;
  case WM_MOUSEWHEEL:
    // The wheel goes straight to QDateTimeEdit's wheel handling, which steps the current section.
    if (auto* native = dynamic_cast<QWheelEvent*>(ui_bridge::CurrentNativeEvent()))
      wheelEvent(native);
    return true;
  case WM_PAINT:
    // Painting is left entirely to Qt.
    return true;
  default:
    return ChildMouseMessage(m);
  }
}

RP_IMPLEMENT_CLASS(TMonthCalColors, TPersistent) {
  // Publishes the six colours as "TColor" properties, each with its getter and setter.
  c.Property("BackColor", &TMonthCalColors::BackColor, &TMonthCalColors::SetBackColor, "TColor");
  c.Property("MonthBackColor", &TMonthCalColors::MonthBackColor,
             &TMonthCalColors::SetMonthBackColor, "TColor");
  c.Property("TextColor", &TMonthCalColors::TextColor, &TMonthCalColors::SetTextColor, "TColor");
  c.Property("TitleBackColor", &TMonthCalColors::TitleBackColor,
             &TMonthCalColors::SetTitleBackColor, "TColor");
  c.Property("TitleTextColor", &TMonthCalColors::TitleTextColor,
             &TMonthCalColors::SetTitleTextColor, "TColor");
  c.Property("TrailingTextColor", &TMonthCalColors::TrailingTextColor,
             &TMonthCalColors::SetTrailingTextColor, "TColor");
}

void TMonthCalColors::Set(TColor& field, TColor value) {
  // After the store, the owner is told only if it has a widget. Its Dispatch then rebuilds the
  // widget with the new colours.
  field = value;
  // The owner shows the new colours at once.
  if (owner_ != nullptr && owner_->Widget() != nullptr) owner_->Perform(CM_COLORCHANGED, 0, 0);
}

void TMonthCalColors::Assign(TPersistent* source) {
  // Five fields are copied directly and the last through Set. That sends a single CM_COLORCHANGED
  // once all six are in place. Any other source goes to TPersistent::Assign.
  if (auto* other = dynamic_cast<TMonthCalColors*>(source)) {
    backColor_ = other->backColor_;
    textColor_ = other->textColor_;
    titleBackColor_ = other->titleBackColor_;
    titleTextColor_ = other->titleTextColor_;
    monthBackColor_ = other->monthBackColor_;
    Set(trailingTextColor_, other->trailingTextColor_);
    return;
  }
  TPersistent::Assign(source);
}

RP_IMPLEMENT_CLASS(TDateTimePicker, TWinControl) {
  ui_published::Control(c);
  c.Property("CalAlignment", &TDateTimePicker::CalAlignment, &TDateTimePicker::SetCalAlignment,
             kDTCalAlignmentNames);
  c.Property("CalColors", &TDateTimePicker::CalColors, &TDateTimePicker::SetCalColors);
  c.Property("Checked", &TDateTimePicker::Checked, &TDateTimePicker::SetChecked);
  c.Property("Date", &TDateTimePicker::Date, &TDateTimePicker::SetDate, "TDate");
  c.Property("DateTime", &TDateTimePicker::DateTime, &TDateTimePicker::SetDateTime, "TDateTime");
  c.Property("DateFormat", &TDateTimePicker::DateFormat, &TDateTimePicker::SetDateFormat,
             kDTDateFormatNames);
  c.Property("DateMode", &TDateTimePicker::DateMode, &TDateTimePicker::SetDateMode,
             kDTDateModeNames);
  c.Property("Kind", &TDateTimePicker::Kind, &TDateTimePicker::SetKind, kDateTimeKindNames);
  c.Property("MaxDate", &TDateTimePicker::MaxDate, &TDateTimePicker::SetMaxDate, "TDate");
  c.Property("MinDate", &TDateTimePicker::MinDate, &TDateTimePicker::SetMinDate, "TDate");
  c.Property("ShowCheckbox", &TDateTimePicker::ShowCheckbox, &TDateTimePicker::SetShowCheckbox);
  c.Property("Time", &TDateTimePicker::Time, &TDateTimePicker::SetTime, "TTime");
  // OnChange is raised through Change, both by native edits and by the Checked setter.
  c.template Event<void(TObject*)>("OnChange", "TNotifyEvent", &TDateTimePicker::OnChange);
}

TDateTimePicker::TDateTimePicker(TComponent* owner)
    : TWinControl(owner), calColors_(std::make_unique<TMonthCalColors>(this)) {
  // Default size is 186 by 21, and the starting value is the current date and time.
  SetBounds(0, 0, 186, 21);
  SetTabStop(true);
  SetParentColor(false);
  SetColor(clWindow);
  value_ = Now();
}

QWidget* TDateTimePicker::CreateWindowWidget(QWidget* parentWidget) {
  return new PickerBridge(this, parentWidget);
}

void TDateTimePicker::CreateWnd() {
  auto* edit = static_cast<PickerBridge*>(Widget());
  // syncing is held for the whole update, so none of the widget setters below raise a change
  // notification.
  ++edit->syncing;
  const TFormatSettings& fs = FormatSettings();
  // Time kind uses the long time pattern. Date kind uses the long or the short date pattern,
  // depending on dateFormat_.
  edit->setDisplayFormat(kind_ == dtkTime        ? QtDisplayFormat(fs.LongTimeFormat)
                         : dateFormat_ == dfLong ? QtDisplayFormat(fs.LongDateFormat)
                                                 : QtDisplayFormat(fs.ShortDateFormat));
  // The drop-down calendar exists only for date kind in combo box mode.
  edit->setCalendarPopup(kind_ == dtkDate && dateMode_ == dmComboBox);
  // A MinDate of 0 means no lower limit, so Qt's range starts at 100-01-01.
  edit->setMinimumDateTime(minDate_ != 0 ? ToQDateTime(minDate_)
                                         : QDateTime(QDate(100, 1, 1), QTime(0, 0)));
  // The whole last day is allowed. For example, MaxDate 45000 becomes 45000.99999999, which is
  // about 23:59:59.999 of that day.
  edit->setMaximumDateTime(maxDate_ != 0 ? ToQDateTime(static_cast<int>(maxDate_) + 0.99999999)
                                         : QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)));
  edit->setDateTime(ToQDateTime(value_));
  // Without a value (check box cleared) the field stays clickable for its box but takes no
  // input and shows grey.
  const bool hasValue = !showCheckbox_ || checked_;
  edit->setEnabled(Enabled());
  edit->setReadOnly(!hasValue);
  // The 18-pixel margin keeps text clear of the 13-pixel box that CheckRect places 2 pixels into
  // the field.
  edit->Field()->setTextMargins(showCheckbox_ ? 18 : 0, 0, 0, 0);
  edit->setFont(ui_graphics::ToQFont(*Font()));
  QPalette palette = edit->palette();
  palette.setColor(QPalette::Base, ui_graphics::ToQColor(Color()));
  palette.setColor(QPalette::Text, ui_graphics::ToQColor(hasValue ? Font()->Color() : clGrayText));
  edit->setPalette(palette);
  // The field gets the palette as well as the picker.
  edit->Field()->setPalette(palette);
  edit->Field()->update();
  // The colours are applied only when Qt has created a popup calendar.
  if (QCalendarWidget* popup = edit->calendarWidget()) ApplyCalColors(popup, *calColors_);
  --edit->syncing;
}

TDateTime TDateTimePicker::DateTime() {
  // With a widget, its current value is read back and cached in value_. Without one, the cached
  // value is returned.
  if (auto* edit = static_cast<PickerBridge*>(Widget())) value_ = FromQDateTime(edit->dateTime());
  return value_;
}

void TDateTimePicker::SetDateTime(TDateTime value) {
  // A value before MinDate becomes MinDate. A value on or after the start of the day after MaxDate
  // becomes MaxDate at midnight. For example, MaxDate 45000 turns 45001.2 into 45000.
  if (minDate_ != 0 && value < minDate_) value = minDate_;
  if (maxDate_ != 0 && value >= static_cast<int>(maxDate_) + 1.0) value = maxDate_;
  value_ = value;
  if (auto* edit = static_cast<PickerBridge*>(Widget())) {
    // syncing keeps this write from coming back as a DTN_DATETIMECHANGE notification.
    ++edit->syncing;
    edit->setDateTime(ToQDateTime(value));
    --edit->syncing;
  }
}

void TDateTimePicker::SetDate(TDate value) {
  const TDateTime current = DateTime();
  // Keeps the current time of day as a positive fraction. For -1.25 this is |-1.25 - (-1)| = 0.25.
  const double time = std::fabs(current - static_cast<int>(current));
  const double day = std::trunc(value);
  // The time counts away from zero on negative days. For example, current 45000.75 and value
  // 44990.3 give 44990.75.
  SetDateTime(day >= 0 ? day + time : day - time);
}

TTime TDateTimePicker::Time() {
  const TDateTime current = DateTime();
  // The fraction is always positive, so -1.25 gives 0.25.
  return std::fabs(current - std::trunc(current));
}

void TDateTimePicker::SetTime(TTime value) {
  const double day = std::trunc(DateTime());
  // Only the fraction of value is used: day 45000 with value 1.5 gives 45000.5.
  const double time = std::fabs(value - std::trunc(value));
  SetDateTime(day >= 0 ? day + time : day - time);
}

void TDateTimePicker::SetKind(TDateTimeKind value) {
  SetWindowProperty(kind_, value);
}

void TDateTimePicker::SetDateMode(TDTDateMode value) {
  SetWindowProperty(dateMode_, value);
}

void TDateTimePicker::SetDateFormat(TDTDateFormat value) {
  SetWindowProperty(dateFormat_, value);
}

void TDateTimePicker::SetMinDate(TDate value) {
  // Only the day counts. The current value is then checked through DateTime(), which reads the
  // widget after ReapplyWindow.
  minDate_ = std::trunc(value);
  ReapplyWindow();
  if (minDate_ != 0 && DateTime() < minDate_) SetDateTime(minDate_);
}

void TDateTimePicker::SetMaxDate(TDate value) {
  maxDate_ = std::trunc(value);
  ReapplyWindow();
  // Any value from the start of the day after MaxDate on is pulled back to MaxDate.
  if (maxDate_ != 0 && DateTime() >= maxDate_ + 1.0) SetDateTime(maxDate_);
}

void TDateTimePicker::SetShowCheckbox(bool value) {
  SetWindowProperty(showCheckbox_, value);
}

void TDateTimePicker::SetChecked(bool value) {
  // Setting the same state does nothing and raises no OnChange.
  if (checked_ == value) return;
  checked_ = value;
  if (Widget() != nullptr) {
    // The widget is rebuilt so that read-only state, grey text and the box drawing follow the new
    // state. Change is raised even when there is no widget.
    CreateWnd();
    Widget()->update();
  }
  Change();
}

void TDateTimePicker::Dispatch(TMessage& m) {
  // A native edit refreshes value_ and raises OnChange. The notification is consumed here and
  // never reaches TWinControl.
  if (m.Msg == CN_NOTIFY && static_cast<unsigned>(m.LParam) == DTN_DATETIMECHANGE) {
    value_ = FromQDateTime(static_cast<PickerBridge*>(Widget())->dateTime());
    Change();
    return;
  }
  // Enabled, font and colour changes rebuild the widget before the base class handles the message.
  if ((m.Msg == CM_ENABLEDCHANGED || m.Msg == CM_FONTCHANGED || m.Msg == CM_COLORCHANGED) &&
      Widget() != nullptr)
    CreateWnd();
  TWinControl::Dispatch(m);
  // When focus arrives, the section at the caret is selected, ready for typing.
  if (m.Msg == WM_SETFOCUS && Widget() != nullptr)
    static_cast<PickerBridge*>(Widget())->SelectSection();
}

// ---------------------------------------------------------------------------------------------
// The month calendar

class CalendarBridge final : public CompoundBridge<QCalendarWidget> {
public:
  CalendarBridge(TMonthCalendar* control, QWidget* parent)
      : CompoundBridge<QCalendarWidget>(control, parent) {
    // The calendar also uses the fixed German (Germany) locale.
    setLocale(QLocale(QLocale::German, QLocale::Germany));
    WatchChildren();
    QObject::connect(this, &QCalendarWidget::clicked, [this](QDate day) {
      if (Control() == nullptr || syncing != 0) return;
      // One click per release, whatever the view emits on the way.
      auto* native = dynamic_cast<QMouseEvent*>(ui_bridge::CurrentNativeEvent());
      // Only a mouse release passes. Without a native mouse event, the click passes too.
      if (native != nullptr && native->type() != QEvent::MouseButtonRelease) return;
      // Shift during the click asks the control to extend the range from its anchor.
      const bool extend = native != nullptr && (native->modifiers() & Qt::ShiftModifier);
      static_cast<TMonthCalendar*>(Control())->NativeClicked(FromQDate(day), extend);
    });
    // Keys move the chosen day without a click.
    QObject::connect(this, &QCalendarWidget::selectionChanged, [this] {
      // Runs for every selection change not caused by the control itself, keys included.
      if (Control() != nullptr && syncing == 0)
        static_cast<TMonthCalendar*>(Control())->NativeSelected(FromQDate(selectedDate()));
    });
  }
  bool NativeMessage(TMessage& m) override {
    switch (m.Msg) {
    case WM_GETDLGCODE:
      // Only the arrow keys are kept from the dialog.
      m.Result = DLGC_WANTARROWS;
      return true;
    case WM_KEYDOWN:
    case WM_KEYUP:
      // The day table moves the day with the arrows and pages the months.
      if (QWidget* table = findChild<QAbstractItemView*>())
        if (auto* native = dynamic_cast<QKeyEvent*>(ui_bridge::CurrentNativeEvent()))
          SendKey(table, native);
      return true;
    case WM_PAINT:
      // Painting is left to Qt, as in the picker.
      return true;
    default:
      return ChildMouseMessage(m);
    }
  }
  // Nonzero while the control is writing the widget; both signal handlers then do nothing.
  int syncing = 0;
};

RP_IMPLEMENT_CLASS(TMonthCalendar, TWinControl) {
  // Date and EndDate together form the selected range.
  ui_published::Control(c);
  c.Property("CalColors", &TMonthCalendar::CalColors, &TMonthCalendar::SetCalColors);
  c.Property("Date", &TMonthCalendar::Date, &TMonthCalendar::SetDate, "TDate");
  c.Property("EndDate", &TMonthCalendar::EndDate, &TMonthCalendar::SetEndDate, "TDate");
  c.Property("FirstDayOfWeek", &TMonthCalendar::FirstDayOfWeek, &TMonthCalendar::SetFirstDayOfWeek,
             kCalDayOfWeekNames);
  c.Property("MaxDate", &TMonthCalendar::MaxDate, &TMonthCalendar::SetMaxDate, "TDate");
  c.Property("MaxSelectRange", &TMonthCalendar::MaxSelectRange, &TMonthCalendar::SetMaxSelectRange);
  c.Property("MinDate", &TMonthCalendar::MinDate, &TMonthCalendar::SetMinDate, "TDate");
  c.Property("MultiSelect", &TMonthCalendar::MultiSelect, &TMonthCalendar::SetMultiSelect);
  c.Property("WeekNumbers", &TMonthCalendar::WeekNumbers, &TMonthCalendar::SetWeekNumbers);
}

TMonthCalendar::TMonthCalendar(TComponent* owner)
    : TWinControl(owner), calColors_(std::make_unique<TMonthCalColors>(this)) {
  // A click is a day chosen (the notification), not any press and release on the control.
  SetControlStyle(ControlStyle() - TControlStyle{csClickEvents});
  // Default size is 250 by 180.
  SetBounds(0, 0, 250, 180);
  SetTabStop(true);
  SetParentColor(false);
  SetColor(clWindow);
  // The starting day is today without its time. The range end and the anchor start on the same
  // day.
  date_ = std::trunc(::Date());
  endDate_ = anchor_ = date_;
}

QWidget* TMonthCalendar::CreateWindowWidget(QWidget* parentWidget) {
  return new CalendarBridge(this, parentWidget);
}

void TMonthCalendar::CreateWnd() {
  auto* calendar = static_cast<CalendarBridge*>(Widget());
  // syncing keeps these setters from reaching NativeSelected or NativeClicked.
  ++calendar->syncing;
  // A limit of 0 means open, so Qt's range runs from 100-01-01 to 9999-12-31.
  calendar->setMinimumDate(minDate_ != 0 ? ToQDateTime(minDate_).date() : QDate(100, 1, 1));
  calendar->setMaximumDate(maxDate_ != 0 ? ToQDateTime(maxDate_).date() : QDate(9999, 12, 31));
  calendar->setSelectedDate(ToQDateTime(date_).date());
  calendar->setVerticalHeaderFormat(weekNumbers_ ? QCalendarWidget::ISOWeekNumbers
                                                 : QCalendarWidget::NoVerticalHeader);
  // The locale default shows Monday first. Any other value v becomes Qt day v + 1, so 0 maps to
  // Qt::Monday.
  calendar->setFirstDayOfWeek(firstDayOfWeek_ == dowLocaleDefault
                                  ? Qt::Monday
                                  : static_cast<Qt::DayOfWeek>(firstDayOfWeek_ + 1));
  calendar->setFont(ui_graphics::ToQFont(*Font()));
  ApplyCalColors(calendar, *calColors_);
  --calendar->syncing;
}

void TMonthCalendar::SetDate(TDate value) {
  // Truncates, then clamps to the limits. For example, MinDate 45000 turns 44990.7 into 45000. The
  // range collapses to the one day, which also becomes the anchor.
  date_ = std::trunc(value);
  if (minDate_ != 0 && date_ < minDate_) date_ = minDate_;
  if (maxDate_ != 0 && date_ > maxDate_) date_ = maxDate_;
  endDate_ = anchor_ = date_;
  ReapplyWindow();
}

void TMonthCalendar::SetEndDate(TDate value) {
  // EndDate is ignored unless MultiSelect is on. It is kept between Date and Date + MaxSelectRange
  // - 1. For example, Date 45000, range 7 and value 45010 give 45006. A day before Date gives
  // Date, and a range of 0 or 1 pins EndDate to Date.
  if (!multiSelect_) return;
  const double day = std::trunc(value);
  endDate_ = std::clamp(day, date_, date_ + std::max(0, maxSelectRange_ - 1));
}

void TMonthCalendar::SetMultiSelect(bool value) {
  multiSelect_ = value;
  // Turning multi-select off collapses the range to the single day.
  if (!value) endDate_ = date_;
}

void TMonthCalendar::SetMinDate(TDate value) {
  minDate_ = std::trunc(value);
  // Re-clamps the current day against the new limit. This also collapses the range.
  SetDate(date_);
}

void TMonthCalendar::SetMaxDate(TDate value) {
  maxDate_ = std::trunc(value);
  SetDate(date_);
}

void TMonthCalendar::SetWeekNumbers(bool value) {
  SetWindowProperty(weekNumbers_, value);
}

void TMonthCalendar::SetFirstDayOfWeek(TCalDayOfWeek value) {
  SetWindowProperty(firstDayOfWeek_, value);
}

void TMonthCalendar::NativeSelected(TDate day) {
  // The range collapses to the new day, but anchor_ stays where it was for a later shift-click.
  date_ = day;
  endDate_ = day;
}

void TMonthCalendar::NativeClicked(TDate day, bool extend) {
  // Shift-click: the widget has already moved to the clicked day, so Date goes back to the anchor
  // and EndDate follows SetEndDate's limits. For example, anchor 45000, range 31 and a click on
  // 45003 give 45000 to 45003. The widget's selection is moved back to the anchor under syncing.
  if (extend && multiSelect_) {
    // The native selection followed the click; the range starts where it was.
    date_ = anchor_;
    SetEndDate(day);
    CalendarBridge* calendar = static_cast<CalendarBridge*>(Widget());
    ++calendar->syncing;
    calendar->setSelectedDate(ToQDateTime(date_).date());
    --calendar->syncing;
  } else {
    // A plain click starts a new one-day range anchored on the clicked day.
    date_ = day;
    endDate_ = day;
    anchor_ = day;
  }
  // Every click, extended or not, ends in one MCN_SELECT notification to the control.
  Perform(CN_NOTIFY, 0, static_cast<LPARAM>(MCN_SELECT));
}

void TMonthCalendar::Dispatch(TMessage& m) {
  // The select notification becomes the OnClick event and is consumed here. Because csClickEvents
  // was removed, this is the only source of clicks.
  if (m.Msg == CN_NOTIFY && static_cast<unsigned>(m.LParam) == MCN_SELECT) {
    Click();
    return;
  }
  // Font and colour changes rebuild the widget before the base class sees the message.
  if ((m.Msg == CM_FONTCHANGED || m.Msg == CM_COLORCHANGED) && Widget() != nullptr) CreateWnd();
  TWinControl::Dispatch(m);
}
