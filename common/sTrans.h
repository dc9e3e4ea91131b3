#pragma once
// A windowed control that can show its parent's painting through itself: it keeps a copy of what
// the parent paints under it and draws that instead of filling with its colour.
#include "platform/ui/Controls.h"

#include <memory>

// Paints what the control's parent shows under the control (its background and graphic
// children, not the windowed ones) into a canvas at (0, 0).
void PaintParentImage(TControl* control, TCanvas* target);

class TsTransControl : public TCustomControl {
  RP_DECLARE_CLASS(TsTransControl)
public:
  explicit TsTransControl(TComponent* owner);
  ~TsTransControl() override;

  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);
  void SetBounds(int left, int top, int width, int height) override;
  void Dispatch(TMessage& message) override;

protected:
  // The cached parent picture for a transparent control, the control's colour otherwise.
  void PaintBackground(TCanvas* canvas, const TRect& rect);
  bool BackgroundStale() const { return backgroundStale_; }
  void MarkBackgroundStale();

private:
  void CaptureBackground();
  bool transparent_ = false;
  bool backgroundStale_ = true;
  std::unique_ptr<TBitmap> background_;
};
