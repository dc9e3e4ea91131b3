/*
 * Declares the progress bar and the track bar, which keep range, position and appearance in fields
 * and push them into a Qt progress bar or slider whenever a window is made; the setters clamp the
 * position and keep Min not above Max. Each enum comes with a names table used when its published
 * property is stored. Including this header also brings in the other common control headers.
 */
#pragma once
// The common controls: progress bar and track bar over the native Qt widgets.
#include "platform/ui/Controls.h"
#include "platform/ui/DateTimePickers.h"
#include "platform/ui/ListViews.h"
#include "platform/ui/RichEdits.h"
#include "platform/ui/TreeViews.h"

enum TProgressBarOrientation { pbHorizontal, pbVertical };
// The names are listed in the enum's order.
inline constexpr TEnumNames<TProgressBarOrientation> kProgressBarOrientationNames{
    "TProgressBarOrientation", "pbHorizontal, pbVertical"};
enum TTrackBarOrientation { trHorizontal, trVertical };
inline constexpr TEnumNames<TTrackBarOrientation> kTrackBarOrientationNames{
    "TTrackBarOrientation", "trHorizontal, trVertical"};
enum TTickMark { tmBottomRight, tmTopLeft, tmBoth };
inline constexpr TEnumNames<TTickMark> kTickMarkNames{"TTickMark",
                                                      "tmBottomRight, tmTopLeft, tmBoth"};
enum TTickStyle { tsNone, tsAuto, tsManual };
inline constexpr TEnumNames<TTickStyle> kTickStyleNames{"TTickStyle", "tsNone, tsAuto, tsManual"};

class TProgressBar : public TWinControl {
  RP_DECLARE_CLASS(TProgressBar)
public:
  explicit TProgressBar(TComponent* owner);
  int Min() const { return min_; }
  void SetMin(int value);
  int Max() const { return max_; }
  void SetMax(int value);
  int Position() const { return position_; }
  void SetPosition(int value);
  int Step() const { return step_; }
  void SetStep(int value) { step_ = value; }
  TProgressBarOrientation Orientation() const { return orientation_; }
  void SetOrientation(TProgressBarOrientation value);
  bool Smooth() const { return smooth_; }
  void SetSmooth(bool value) { smooth_ = value; }
  // Advances by Step (by delta); past Max the bar starts again at Min, as the platform's does.
  void StepIt();
  // Any delta is accepted; only overshooting Max wraps, while going below Min just clamps.
  void StepBy(int delta);

protected:
  QWidget* CreateWindowWidget(QWidget* parentWidget) override;
  void CreateWnd() override;

private:
  // The setters keep min_ <= max_ and position_ within them.
  int min_ = 0;
  int max_ = 100;
  int position_ = 0;
  int step_ = 10;
  TProgressBarOrientation orientation_ = pbHorizontal;
  bool smooth_ = false;
};

class TTrackBar : public TWinControl {
  RP_DECLARE_CLASS(TTrackBar)
public:
  explicit TTrackBar(TComponent* owner);
  int Min() const { return min_; }
  void SetMin(int value);
  int Max() const { return max_; }
  void SetMax(int value);
  // Not const: it refreshes position_ from the slider when a window exists.
  int Position();
  void SetPosition(int value);
  int Frequency() const { return frequency_; }
  void SetFrequency(int value);
  int LineSize() const { return lineSize_; }
  void SetLineSize(int value);
  int PageSize() const { return pageSize_; }
  void SetPageSize(int value);
  TTrackBarOrientation Orientation() const { return orientation_; }
  void SetOrientation(TTrackBarOrientation value);
  TTickMark TickMarks() const { return tickMarks_; }
  void SetTickMarks(TTickMark value);
  TTickStyle TickStyle() const { return tickStyle_; }
  void SetTickStyle(TTickStyle value);

  // Raised by Changed whenever the position moves, whether from code or from the slider.
  TNotifyEvent OnChange;
  void Dispatch(TMessage& message) override;

protected:
  // Virtual so a derived bar can react to a change before or instead of OnChange.
  virtual void Changed() { OnChange(this); }
  QWidget* CreateWindowWidget(QWidget* parentWidget) override;
  void CreateWnd() override;

private:
  int min_ = 0;
  // A track bar's range defaults to 0..10, unlike the progress bar's 0..100.
  int max_ = 10;
  int position_ = 0;
  int frequency_ = 1;
  int lineSize_ = 1;
  int pageSize_ = 2;
  TTrackBarOrientation orientation_ = trHorizontal;
  TTickMark tickMarks_ = tmBottomRight;
  TTickStyle tickStyle_ = tsAuto;
};

#include "platform/ui/StatusBars.h"
#include "platform/ui/Tabs.h"
#include "platform/ui/ToolBars.h"
