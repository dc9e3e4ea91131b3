#pragma once
// Windows whose contents scroll: the scroll bars of a scrolling window, the scrolling base of
// forms and scroll boxes, and the scroll box.
#include "platform/ui/Controls.h"
#include "platform/ui/ScrollBars.h"

enum TScrollBarKind { sbHorizontal, sbVertical };

class TScrollingWinControl;

// One scroll bar of a scrolling window, in client pixels: Range is the extent of the contents,
// Position the first visible pixel. The bar shows while it is Visible and the range exceeds the
// client area.
class TControlScrollBar : public TPersistent {
  RP_DECLARE_CLASS(TControlScrollBar)
public:
  TControlScrollBar(TScrollingWinControl* control, TScrollBarKind kind);
  TScrollBarKind Kind() const { return kind_; }
  int Increment() const { return increment_; }
  void SetIncrement(int value) { increment_ = std::max(1, value); }
  int Margin() const { return margin_; }
  void SetMargin(int value);
  int Position() const { return position_; }
  void SetPosition(int value);
  int Range() const { return range_; }
  void SetRange(int value);
  bool Tracking() const { return tracking_; }
  void SetTracking(bool value) { tracking_ = value; }
  bool Visible() const { return visible_; }
  void SetVisible(bool value);
  // Shown now (visible and needed).
  bool IsScrollBarVisible();
  // The client extent along the bar.
  int ControlSize();
  void Assign(TPersistent* source) override;

private:
  friend class TScrollingWinControl;
  int MaxPosition();
  void ScrollMessage(unsigned code);
  TScrollingWinControl* control_;
  TScrollBarKind kind_;
  int increment_ = 8;
  int margin_ = 0;
  int position_ = 0;
  int range_ = 0;
  bool tracking_ = false;
  bool visible_ = true;
  bool shown_ = false;
};

class TScrollingWinControl : public TWinControl {
  RP_DECLARE_CLASS(TScrollingWinControl)
public:
  explicit TScrollingWinControl(TComponent* owner);
  ~TScrollingWinControl() override;

  // With AutoScroll the ranges follow the children's extent.
  bool AutoScroll() const { return autoScroll_; }
  void SetAutoScroll(bool value);
  TControlScrollBar* HorzScrollBar() const { return horz_.get(); }
  void SetHorzScrollBar(TControlScrollBar* value) { horz_->Assign(value); }
  TControlScrollBar* VertScrollBar() const { return vert_.get(); }
  void SetVertScrollBar(TControlScrollBar* value) { vert_->Assign(value); }
  // Scrolls so that a child (or a child's child) is fully visible.
  void ScrollInView(TControl* control);
  // Moves the children by the given pixels (the contents scroll).
  void ScrollBy(int deltaX, int deltaY);
  void RequestAlignOf(TControl* control) override;
  void Dispatch(TMessage& message) override;
  void DefaultHandler(TMessage& message) override;

protected:
  bool DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) override;
  // Aligned children are laid out over the whole scrolled contents, moved by the position.
  void AdjustClientRect(TRect& rect) override;

private:
  friend class TControlScrollBar;
  void UpdateScrollBars();
  TRect BarRect(TScrollBarKind kind);
  std::unique_ptr<TControlScrollBar> horz_;
  std::unique_ptr<TControlScrollBar> vert_;
  bool autoScroll_ = true;
  bool updating_ = false;
};

class TScrollBox : public TScrollingWinControl {
  RP_DECLARE_CLASS(TScrollBox)
public:
  explicit TScrollBox(TComponent* owner);
};
