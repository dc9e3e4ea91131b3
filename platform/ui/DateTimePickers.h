/*
 * Declares a date-and-time picker control and a month calendar control, each holding its value in
 * TDateTime fields. The picker holds one TDateTime with its kind, mode, format, range and optional
 * check box. The calendar holds a chosen day and, with MultiSelect, an end day. Both own a
 * TMonthCalColors that callers can reach but never replace: SetCalColors copies into it through
 * Assign. Each declares CreateWindowWidget and CreateWnd for its widget, and names a friend bridge
 * class that reaches its private state. TDate and TTime are plain aliases of TDateTime, so a day
 * is a TDateTime whose fraction is dropped.
 */
#pragma once
// The date and time picker over Qt's date-time edit (typed sections, arrow keys, a drop-down
// calendar or up-down buttons) and the month calendar over Qt's calendar widget. Values are the
// runtime layer's TDateTime; the display follows the process-wide format settings.
#include "platform/rtl/DateTime.h"
#include "platform/ui/Controls.h"

#include <memory>

enum TDateTimeKind { dtkDate, dtkTime };
// The name table pairs the type's name with its enumerators as one comma-separated string in
// declaration order; a value added to the enum needs its name added here at the same position.
inline constexpr TEnumNames<TDateTimeKind> kDateTimeKindNames{"TDateTimeKind", "dtkDate, dtkTime"};
enum TDTDateMode { dmComboBox, dmUpDown };
inline constexpr TEnumNames<TDTDateMode> kDTDateModeNames{"TDTDateMode", "dmComboBox, dmUpDown"};
enum TDTDateFormat { dfShort, dfLong };
inline constexpr TEnumNames<TDTDateFormat> kDTDateFormatNames{"TDTDateFormat", "dfShort, dfLong"};
enum TDTCalAlignment { dtaLeft, dtaRight };
inline constexpr TEnumNames<TDTCalAlignment> kDTCalAlignmentNames{"TDTCalAlignment",
                                                                  "dtaLeft, dtaRight"};
enum TCalDayOfWeek {
  dowMonday,
  dowTuesday,
  dowWednesday,
  dowThursday,
  dowFriday,
  dowSaturday,
  dowSunday,
  // dowLocaleDefault comes after the seven days, so dowMonday to dowSunday keep the values 0 to 6;
  // it is the calendar's default first day.
  dowLocaleDefault
};
inline constexpr TEnumNames<TCalDayOfWeek> kCalDayOfWeekNames{
    "TCalDayOfWeek", "dowMonday, dowTuesday, dowWednesday, dowThursday, dowFriday, dowSaturday, "
                     "dowSunday, dowLocaleDefault"};
using TDate = TDateTime;
using TTime = TDateTime;

class TMonthCalColors;

// The colours of a month calendar (the picker's drop-down and the month calendar control).
class TMonthCalColors : public TPersistent {
  RP_DECLARE_CLASS(TMonthCalColors)
public:
  // owner_ is the control whose calendar shows these colours; the default null makes a
  // free-standing set, such as one passed to SetCalColors as a source.
  explicit TMonthCalColors(TWinControl* owner = nullptr) : owner_(owner) {}
  TColor BackColor() const { return backColor_; }
  void SetBackColor(TColor value) { Set(backColor_, value); }
  TColor TextColor() const { return textColor_; }
  void SetTextColor(TColor value) { Set(textColor_, value); }
  TColor TitleBackColor() const { return titleBackColor_; }
  void SetTitleBackColor(TColor value) { Set(titleBackColor_, value); }
  TColor TitleTextColor() const { return titleTextColor_; }
  void SetTitleTextColor(TColor value) { Set(titleTextColor_, value); }
  TColor MonthBackColor() const { return monthBackColor_; }
  void SetMonthBackColor(TColor value) { Set(monthBackColor_, value); }
  TColor TrailingTextColor() const { return trailingTextColor_; }
  void SetTrailingTextColor(TColor value) { Set(trailingTextColor_, value); }
  void Assign(TPersistent* source) override;

private:
  // Every colour setter stores through Set, so whatever Set does besides storing happens alike for
  // all six colours.
  void Set(TColor& field, TColor value);
  TWinControl* owner_;
  // The defaults are system colour constants for the background and text, and fixed white for the
  // title text and month background.
  TColor backColor_ = clWindow;
  TColor textColor_ = clWindowText;
  TColor titleBackColor_ = clActiveCaption;
  TColor titleTextColor_ = clWhite;
  TColor monthBackColor_ = clWhite;
  TColor trailingTextColor_ = clInactiveCaptionText;
};

class TDateTimePicker : public TWinControl {
  RP_DECLARE_CLASS(TDateTimePicker)
public:
  explicit TDateTimePicker(TComponent* owner);

  // The whole value; Date is its day (the time kept), Time its time of day (the day kept).
  TDateTime DateTime();
  void SetDateTime(TDateTime value);
  // Date truncates the whole value through the int cast, keeping only the day count: 45000.75 (a
  // day at 18:00) gives 45000. The cast rounds toward zero, also for negative values.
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
  // Unlike the other setters, SetCalAlignment only stores the value.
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
  // The colours of the drop-down calendar.
  TMonthCalColors* CalColors() const { return calColors_.get(); }
  // The owned colour object stays in place and only takes value's colours through Assign, so a
  // pointer from CalColors stays valid after the call.
  void SetCalColors(TMonthCalColors* value) { calColors_->Assign(value); }

  // Change raises OnChange with the picker as sender; a subclass that overrides Change decides
  // whether OnChange still runs.
  TNotifyEvent OnChange;

  void Dispatch(TMessage& message) override;

protected:
  virtual void Change() { OnChange(this); }
  QWidget* CreateWindowWidget(QWidget* parentWidget) override;
  void CreateWnd() override;

private:
  // PickerBridge reaches the private fields directly, so the fields below are shared state between
  // the picker and its bridge.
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
  // calColors_ is allocated outside this header; CalColors hands out the raw pointer and the
  // picker keeps ownership.
  std::unique_ptr<TMonthCalColors> calColors_;
};

class TMonthCalendar : public TWinControl {
  RP_DECLARE_CLASS(TMonthCalendar)
public:
  explicit TMonthCalendar(TComponent* owner);

  // The chosen day; with MultiSelect a Shift+click extends the choice to EndDate.
  TDate Date() const { return date_; }
  void SetDate(TDate value);
  // EndDate reports the later of endDate_ and date_, so it never lies before Date: with date_
  // 45010 and endDate_ still 0 it returns 45010.
  TDate EndDate() const { return endDate_ > date_ ? endDate_ : date_; }
  void SetEndDate(TDate value);
  bool MultiSelect() const { return multiSelect_; }
  void SetMultiSelect(bool value);
  int MaxSelectRange() const { return maxSelectRange_; }
  // SetMaxSelectRange only stores the day count; the default allows 31 days.
  void SetMaxSelectRange(int value) { maxSelectRange_ = value; }
  TDate MinDate() const { return minDate_; }
  void SetMinDate(TDate value);
  TDate MaxDate() const { return maxDate_; }
  void SetMaxDate(TDate value);
  bool WeekNumbers() const { return weekNumbers_; }
  void SetWeekNumbers(bool value);
  TCalDayOfWeek FirstDayOfWeek() const { return firstDayOfWeek_; }
  void SetFirstDayOfWeek(TCalDayOfWeek value);
  TMonthCalColors* CalColors() const { return calColors_.get(); }
  void SetCalColors(TMonthCalColors* value) { calColors_->Assign(value); }

  void Dispatch(TMessage& message) override;

protected:
  QWidget* CreateWindowWidget(QWidget* parentWidget) override;
  void CreateWnd() override;

private:
  // CalendarBridge is a friend and can reach the fields and the two private handlers below.
  friend class CalendarBridge;
  void NativeClicked(TDate day, bool extend);
  void NativeSelected(TDate day);
  TDate date_ = 0;
  TDate anchor_ = 0; // where a Shift+click range starts
  TDate endDate_ = 0;
  bool multiSelect_ = false;
  // maxSelectRange_ starts at 31 days.
  int maxSelectRange_ = 31;
  TDate minDate_ = 0;
  TDate maxDate_ = 0;
  bool weekNumbers_ = false;
  TCalDayOfWeek firstDayOfWeek_ = dowLocaleDefault;
  std::unique_ptr<TMonthCalColors> calColors_;
};
