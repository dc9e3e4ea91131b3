#pragma once
// A size grip in the bottom corner of a windowed control: painted there, and the corner answers
// the hit test as the sizing corner of the form, so pressing it sizes the form.
#include "platform/ui/Controls.h"

enum TSizeGripStyle { sgsClassic, sgsWinXP };
inline constexpr TEnumNames<TSizeGripStyle> kSizeGripStyleNames{"TSizeGripStyle",
                                                                "sgsClassic, sgsWinXP"};

class TSizeGrip : public TComponent {
  RP_DECLARE_CLASS(TSizeGrip)
public:
  explicit TSizeGrip(TComponent* owner);
  ~TSizeGrip() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  TWinControl* TargetControl() const { return target_; }
  void SetTargetControl(TWinControl* value);
  TSizeGripStyle Style() const { return style_; }
  void SetStyle(TSizeGripStyle value);
  // In the target's client coordinates; empty while unhooked.
  TRect GripRect() const { return gripRect_; }

protected:
  void Notification(TComponent* component, TOperation operation) override;
  virtual TRect CalcGripRect();
  virtual void PaintGrip(HDC dc, const TRect& rect);
  virtual void GripWindowProc(TMessage& message);

private:
  void Hook();
  void Unhook();
  void InvalidateGrip();
  bool RightToLeftScrollBar() const;

  bool enabled_ = true;
  TWinControl* target_ = nullptr;
  TSizeGripStyle style_ = sgsClassic;
  TWndMethod previous_;
  bool hooked_ = false;
  TRect gripRect_;
};

class TSizeGripXP : public TSizeGrip {
  RP_DECLARE_CLASS(TSizeGripXP)
public:
  explicit TSizeGripXP(TComponent* owner);
};
