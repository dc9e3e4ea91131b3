#pragma once
// The date and time picker over Qt's date-time edit (typed sections, arrow keys, a drop-down
// calendar or up-down buttons) and the month calendar over Qt's calendar widget. Values are the
// runtime layer's TDateTime; the display follows the process-wide format settings.
#include "platform/rtl/DateTime.h"
#include "platform/ui/Controls.h"

enum TDateTimeKind { dtkDate, dtkTime };
enum TDTDateMode { dmComboBox, dmUpDown };
enum TDTDateFormat { dfShort, dfLong };
enum TDTCalAlignment { dtaLeft, dtaRight };
enum TCalDayOfWeek {
  dowMonday,
  dowTuesday,
  dowWednesday,
  dowThursday,
  dowFriday,
  dowSaturday,
  dowSunday,
  dowLocaleDefault
};
using TDate = TDateTime;
using TTime = TDateTime;

class TDateTimePicker : public TWinControl {
  RP_DECLARE_CLASS(TDateTimePicker)
public:
  explicit TDateTimePicker(TComponent* owner);

  // The whole value; Date is its day (the time kept), Time its time of day (the day kept).
  TDateTime DateTime();
  void SetDateTime(TDateTime value);
  TDate Date() { return static_cast<int>(DateTime()); }
  void SetDate(TDate value);
  TTime Time();
  void SetTime(TTime value);
  TDateTimeKind Kind() const { return kind_; }
  void SetKind(TDateTimeKind value);
  TDTDateMode DateMode() const { return dateMode_; }
  void SetDateMode(TDTDateMode value);
  TDTDateFormat DateFormat() const { return dateFormat_; }
  void SetDateFormat(TDTDateFormat value);
  TDTCalAlignment CalAlignment() const { return calAlignment_; }
  void SetCalAlignment(TDTCalAlignment value) { calAlignment_ = value; }
  TDate MinDate() const { return minDate_; }
  void SetMinDate(TDate value);
  TDate MaxDate() const { return maxDate_; }
  void SetMaxDate(TDate value);
  // With ShowCheckbox a check box before the value says whether there is one (Checked).
  bool ShowCheckbox() const { return showCheckbox_; }
  void SetShowCheckbox(bool value);
  bool Checked() const { return checked_; }
  void SetChecked(bool value);

  TNotifyEvent OnChange;

  void Dispatch(TMessage& message) override;

protected:
  virtual void Change() { OnChange(this); }
  QWidget* CreateWindowWidget(QWidget* parentWidget) override;
  void CreateWnd() override;

private:
  friend class PickerBridge;
  TDateTime value_ = 0;
  TDateTimeKind kind_ = dtkDate;
  TDTDateMode dateMode_ = dmComboBox;
  TDTDateFormat dateFormat_ = dfShort;
  TDTCalAlignment calAlignment_ = dtaLeft;
  TDate minDate_ = 0; // 0: no limit
  TDate maxDate_ = 0;
  bool showCheckbox_ = false;
  bool checked_ = true;
};

class TMonthCalendar : public TWinControl {
  RP_DECLARE_CLASS(TMonthCalendar)
public:
  explicit TMonthCalendar(TComponent* owner);

  // The chosen day; with MultiSelect a Shift+click extends the choice to EndDate.
  TDate Date() const { return date_; }
  void SetDate(TDate value);
  TDate EndDate() const { return endDate_ > date_ ? endDate_ : date_; }
  void SetEndDate(TDate value);
  bool MultiSelect() const { return multiSelect_; }
  void SetMultiSelect(bool value);
  int MaxSelectRange() const { return maxSelectRange_; }
  void SetMaxSelectRange(int value) { maxSelectRange_ = value; }
  TDate MinDate() const { return minDate_; }
  void SetMinDate(TDate value);
  TDate MaxDate() const { return maxDate_; }
  void SetMaxDate(TDate value);
  bool WeekNumbers() const { return weekNumbers_; }
  void SetWeekNumbers(bool value);
  TCalDayOfWeek FirstDayOfWeek() const { return firstDayOfWeek_; }
  void SetFirstDayOfWeek(TCalDayOfWeek value);

  void Dispatch(TMessage& message) override;

protected:
  QWidget* CreateWindowWidget(QWidget* parentWidget) override;
  void CreateWnd() override;

private:
  friend class CalendarBridge;
  void NativeClicked(TDate day, bool extend);
  void NativeSelected(TDate day);
  TDate date_ = 0;
  TDate anchor_ = 0; // where a Shift+click range starts
  TDate endDate_ = 0;
  bool multiSelect_ = false;
  int maxSelectRange_ = 31;
  TDate minDate_ = 0;
  TDate maxDate_ = 0;
  bool weekNumbers_ = false;
  TCalDayOfWeek firstDayOfWeek_ = dowLocaleDefault;
};
