// Progress bar and track bar.
#include "platform/ui/ComCtrls.h"

#include "platform/ui/NativeBridge.h"
#include "platform/ui/Published.h"

#include <QtWidgets/QProgressBar>
#include <QtWidgets/QSlider>

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// Progress bar

namespace {

// Reports WM_PAINT as handled, so the control's default painting never runs and the Qt progress
// bar draws itself; every other message goes the default way.
class ProgressBridge final : public ui_bridge::NativeBridge<QProgressBar> {
public:
  using NativeBridge<QProgressBar>::NativeBridge;
  bool NativeMessage(TMessage& m) override { return m.Msg == WM_PAINT; }
};

} // namespace

// Publishes the progress bar's properties; Orientation is stored through its enum's names table.
RP_IMPLEMENT_CLASS(TProgressBar, TWinControl) {
  ui_published::Geometry(c);
  ui_published::Look(c);
  ui_published::MouseEvents(c);
  c.Property("Max", &TProgressBar::Max, &TProgressBar::SetMax);
  c.Property("Min", &TProgressBar::Min, &TProgressBar::SetMin);
  c.Property("Orientation", &TProgressBar::Orientation, &TProgressBar::SetOrientation,
             kProgressBarOrientationNames);
  c.Property("Position", &TProgressBar::Position, &TProgressBar::SetPosition);
  c.Property("Smooth", &TProgressBar::Smooth, &TProgressBar::SetSmooth);
  c.Property("Step", &TProgressBar::Step, &TProgressBar::SetStep);
}

// A new bar is 150 by 16 pixels.
TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 150, 16);
}

QWidget* TProgressBar::CreateWindowWidget(QWidget* parentWidget) {
  return new ProgressBridge(this, parentWidget);
}

// Runs on every new window: the widget takes the range, position and orientation kept in the
// fields, with its percentage text hidden.
void TProgressBar::CreateWnd() {
  auto* bar = static_cast<QProgressBar*>(Widget());
  bar->setTextVisible(false);
  bar->setOrientation(orientation_ == pbVertical ? Qt::Vertical : Qt::Horizontal);
  bar->setRange(min_, max_);
  bar->setValue(position_);
}

// Moving Min above Max drags Max along, and the position is clamped into the new range: min 0, max
// 100, position 30, then SetMin(50) leaves position 50.
void TProgressBar::SetMin(int value) {
  min_ = value;
  if (max_ < min_) max_ = min_;
  SetPosition(position_);
  ReapplyWindow();
}

// Moving Max below Min drags Min along; with max 100 and position 80, SetMax(60) leaves position
// 60.
void TProgressBar::SetMax(int value) {
  max_ = value;
  if (min_ > max_) min_ = max_;
  SetPosition(position_);
  ReapplyWindow();
}

// Clamps into [Min, Max] and shows the value at once when a window exists; no event is raised.
void TProgressBar::SetPosition(int value) {
  position_ = std::clamp(value, min_, max_);
  if (auto* bar = static_cast<QProgressBar*>(Widget())) bar->setValue(position_);
}

void TProgressBar::SetOrientation(TProgressBarOrientation value) {
  SetWindowProperty(orientation_, value);
}

void TProgressBar::StepBy(int delta) {
  int next = position_ + delta;
  // Past Max the overshoot restarts from Min: min 0, max 100, position 95 and delta 10 give 105,
  // then 0 + 5 % 100 = 5. The std::max keeps an empty range from dividing by zero. A step below
  // Min is only clamped, by SetPosition.
  if (next > max_) next = min_ + (next - max_) % std::max(1, max_ - min_);
  SetPosition(next);
}

void TProgressBar::StepIt() {
  StepBy(step_);
}

// ---------------------------------------------------------------------------------------------
// Track bar

namespace {

// Every value change of the slider, by the user or by code, is turned into CN_HSCROLL, which
// TTrackBar::Dispatch raises as a change; a vertical slider sends the same message.
class TrackBridge final : public ui_bridge::NativeBridge<QSlider> {
public:
  TrackBridge(TTrackBar* control, QWidget* parent) : NativeBridge<QSlider>(control, parent) {
    QObject::connect(this, &QSlider::valueChanged, [this](int) {
      if (TWinControl* c = Control()) c->Perform(CN_HSCROLL, 0, 0);
    });
  }
  bool NativeMessage(TMessage& m) override {
    switch (m.Msg) {
    // Asking for the arrow keys keeps them from moving the focus between controls, so they reach
    // the slider; the key messages themselves are handed on by KeyMessage.
    case WM_GETDLGCODE:
      m.Result = DLGC_WANTARROWS;
      return true;
    case WM_KEYDOWN:
    case WM_KEYUP:
      KeyMessage(m);
      return true;
    // Painting is left to Qt's slider; other messages go to MouseMessage, whose answer decides
    // whether the default handling also runs.
    case WM_PAINT:
      return true;
    default:
      return MouseMessage(m);
    }
  }
};

} // namespace

RP_IMPLEMENT_CLASS(TTrackBar, TWinControl) {
  ui_published::Control(c);
  c.Property("Frequency", &TTrackBar::Frequency, &TTrackBar::SetFrequency);
  c.Property("LineSize", &TTrackBar::LineSize, &TTrackBar::SetLineSize);
  c.Property("Max", &TTrackBar::Max, &TTrackBar::SetMax);
  c.Property("Min", &TTrackBar::Min, &TTrackBar::SetMin);
  c.Property("Orientation", &TTrackBar::Orientation, &TTrackBar::SetOrientation,
             kTrackBarOrientationNames);
  c.Property("PageSize", &TTrackBar::PageSize, &TTrackBar::SetPageSize);
  c.Property("Position", &TTrackBar::Position, &TTrackBar::SetPosition);
  c.Property("TickMarks", &TTrackBar::TickMarks, &TTrackBar::SetTickMarks, kTickMarkNames);
  c.Property("TickStyle", &TTrackBar::TickStyle, &TTrackBar::SetTickStyle, kTickStyleNames);
  c.template Event<void(TObject*)>("OnChange", "TNotifyEvent", &TTrackBar::OnChange);
}

// A new track bar is 150 by 45 pixels and takes part in Tab navigation.
TTrackBar::TTrackBar(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 150, 45);
  SetTabStop(true);
}

QWidget* TTrackBar::CreateWindowWidget(QWidget* parentWidget) {
  return new TrackBridge(this, parentWidget);
}

void TTrackBar::CreateWnd() {
  auto* slider = static_cast<QSlider*>(Widget());
  // Signals are blocked while the stored state is applied, so building the window raises no
  // OnChange; the earlier blocking state is restored afterwards.
  const bool blocked = slider->blockSignals(true);
  slider->setOrientation(orientation_ == trVertical ? Qt::Vertical : Qt::Horizontal);
  slider->setRange(min_, max_);
  slider->setValue(position_);
  slider->setSingleStep(lineSize_);
  slider->setPageStep(pageSize_);
  slider->setTickInterval(frequency_);
  // tsNone hides the ticks; otherwise tmBoth puts them on both sides, tmTopLeft above and anything
  // else below.
  slider->setTickPosition(tickStyle_ == tsNone      ? QSlider::NoTicks
                          : tickMarks_ == tmBoth    ? QSlider::TicksBothSides
                          : tickMarks_ == tmTopLeft ? QSlider::TicksAbove
                                                    : QSlider::TicksBelow);
  slider->blockSignals(blocked);
}

// The widget holds the live value while it exists, so a drag by the user is copied into the field
// here before it is returned.
int TTrackBar::Position() {
  if (auto* slider = static_cast<QSlider*>(Widget())) position_ = slider->value();
  return position_;
}

void TTrackBar::SetPosition(int value) {
  value = std::clamp(value, min_, max_);
  if (auto* slider = static_cast<QSlider*>(Widget())) {
    // With a window only a real change is set, and the slider's signal reports it; setting the
    // same value again raises nothing.
    if (slider->value() != value) slider->setValue(value); // the change reports itself
    return;
  }
  // Without a window the field is the value, and Changed fires here only when it moves.
  if (position_ == value) return;
  position_ = value;
  Changed();
}

// The window gets the new range first; reading Position and setting it again then clamps the value
// and reports it if it moved.
void TTrackBar::SetMin(int value) {
  min_ = value;
  if (max_ < min_) max_ = min_;
  ReapplyWindow();
  SetPosition(Position());
}

void TTrackBar::SetMax(int value) {
  max_ = value;
  if (min_ > max_) min_ = max_;
  ReapplyWindow();
  SetPosition(Position());
}

void TTrackBar::SetFrequency(int value) {
  SetWindowProperty(frequency_, value);
}
void TTrackBar::SetLineSize(int value) {
  SetWindowProperty(lineSize_, value);
}
void TTrackBar::SetPageSize(int value) {
  SetWindowProperty(pageSize_, value);
}
void TTrackBar::SetOrientation(TTrackBarOrientation value) {
  SetWindowProperty(orientation_, value);
}
void TTrackBar::SetTickMarks(TTickMark value) {
  SetWindowProperty(tickMarks_, value);
}
void TTrackBar::SetTickStyle(TTickStyle value) {
  SetWindowProperty(tickStyle_, value);
}

// Both scroll notifications count as a change of position; neither reaches the default dispatch.
void TTrackBar::Dispatch(TMessage& m) {
  if (m.Msg == CN_HSCROLL || m.Msg == CN_VSCROLL) {
    Changed();
    return;
  }
  TWinControl::Dispatch(m);
}
