#pragma once
// The gauge bar: a slim scroll bar without arrows whose handle picks a whole number between Min
// and Max (Min at the left or top). A click in the track moves the handle there, dragging
// follows the mouse, arrow keys step by 1 and Page Up/Down by LargeChange.
#include "platform/ui/Controls.h"
#include "platform/ui/ScrollingControls.h"

class TGaugeBar : public TCustomControl {
  RP_DECLARE_CLASS(TGaugeBar)
public:
  explicit TGaugeBar(TComponent* owner);

  TScrollBarKind Kind() const { return kind_; }
  void SetKind(TScrollBarKind value);
  int Min() const { return min_; }
  void SetMin(int value);
  int Max() const { return max_; }
  void SetMax(int value);
  int Position() const { return position_; }
  // Limited to Min..Max; OnChange runs when the position changes.
  void SetPosition(int value);
  int LargeChange() const { return largeChange_; }

  // The handle's rectangle in client coordinates.
  TRect HandleRect();
  TNotifyEvent OnChange;
  void Dispatch(TMessage& message) override;

protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void KeyDown(std::uint16_t& key, TShiftState shift) override;

private:
  int TrackLength();
  int PositionAt(int x, int y);
  TScrollBarKind kind_ = sbHorizontal;
  int min_ = 0;
  int max_ = 100;
  int position_ = 0;
  int largeChange_ = 10;
  int handleSize_ = 12;
  bool dragging_ = false;
};
