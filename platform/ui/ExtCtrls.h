#pragma once
// Panel, image and timer.
#include "platform/ui/Controls.h"
#include "platform/ui/PlatformServices.h"

class TCustomPanel : public TCustomControl {
  RP_DECLARE_CLASS(TCustomPanel)
public:
  explicit TCustomPanel(TComponent* owner);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  TBevelCut BevelInner() const { return bevelInner_; }
  void SetBevelInner(TBevelCut value);
  TBevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut value);
  int BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(int value);
  void Dispatch(TMessage& message) override;

protected:
  void Paint() override;
  void AdjustClientRect(TRect& rect) override;

private:
  TAlignment alignment_ = taCenter;
  TBevelCut bevelInner_ = bvNone;
  TBevelCut bevelOuter_ = bvRaised;
  int bevelWidth_ = 1;
};

class TPanel : public TCustomPanel {
  RP_DECLARE_CLASS(TPanel)
public:
  explicit TPanel(TComponent* owner);
};

class TImage : public TGraphicControl {
  RP_DECLARE_CLASS(TImage)
public:
  explicit TImage(TComponent* owner);
  ~TImage() override;
  TPicture* Picture() const { return picture_.get(); }
  void SetPicture(TPicture* value) { picture_->Assign(value); }
  // The picture's bitmap canvas (a picture holding another graphic becomes a bitmap).
  TCanvas* Canvas();
  bool Stretch() const { return stretch_; }
  void SetStretch(bool value);
  bool Center() const { return center_; }
  void SetCenter(bool value);
  bool Proportional() const { return proportional_; }
  void SetProportional(bool value);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);
  void SetAutoSize(bool value) override;
  // Where the picture is drawn inside the control.
  TRect DestRect() const;

protected:
  void Paint() override;

private:
  void PictureChanged(TObject* sender);
  std::unique_ptr<TPicture> picture_;
  bool stretch_ = false;
  bool center_ = false;
  bool proportional_ = false;
  bool transparent_ = false;
};

// Calls OnTimer every Interval milliseconds while Enabled (through the platform services'
// timers, so tests drive it with their clock).
class TTimer : public TComponent {
  RP_DECLARE_CLASS(TTimer)
public:
  explicit TTimer(TComponent* owner);
  ~TTimer() override;
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  unsigned Interval() const { return interval_; }
  void SetInterval(unsigned value);
  TNotifyEvent OnTimer;
  void SetOnTimer(TNotifyEvent handler);

protected:
  virtual void Timer();

private:
  void UpdateTimer();
  bool enabled_ = true;
  unsigned interval_ = 1000;
  TTimerId timer_ = 0;
};
