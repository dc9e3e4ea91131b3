#pragma once
// The transparent check box: an owner-drawn check box with a 12 x 12 box in a raised or sunken
// 3-D frame, a line-drawn tick in a chosen colour and a caption that can size the control; it can
// show its parent's background through itself (TsTransControl).
#include "common/sTrans.h"
#include "platform/ui/StdCtrls.h"

// The unit's own enumerations; their type names would clash with the platform's bitmap
// TTransparentMode, so the types live in the unit's namespace and only the values are global.
namespace sCtrls {
enum TTransparentMode { tmOpaque, tmSemiTransparent, tmTransparent };
inline constexpr TEnumNames<TTransparentMode> kTransparentModeNames{
    "TTransparentMode", "tmOpaque, tmSemiTransparent, tmTransparent"};
enum TVerticalAlignment { vaTop, vaBottom, vaCenter };
inline constexpr TEnumNames<TVerticalAlignment> kVerticalAlignmentNames{
    "TVerticalAlignment", "vaTop, vaBottom, vaCenter"};
enum TsBWCCBoxStyle { bwsRaised, bwsSunken };
inline constexpr TEnumNames<TsBWCCBoxStyle> kSBWCCBoxStyleNames{"TsBWCCBoxStyle",
                                                                "bwsRaised, bwsSunken"};
} // namespace sCtrls
using enum sCtrls::TTransparentMode;
using enum sCtrls::TVerticalAlignment;
using enum sCtrls::TsBWCCBoxStyle;
using sCtrls::TsBWCCBoxStyle;

// Mouse, keys, focus, caption and auto-size of the check box family.
class TsBWCCControl : public TsTransControl {
  RP_DECLARE_CLASS(TsBWCCControl)
public:
  explicit TsBWCCControl(TComponent* owner);

  TLeftRight Alignment() const { return alignment_; }
  void SetAlignment(TLeftRight value);
  TAlignment TextAlignment() const { return textAlignment_; }
  void SetTextAlignment(TAlignment value);
  sCtrls::TVerticalAlignment VerticalAlignment() const { return verticalAlignment_; }
  void SetVerticalAlignment(sCtrls::TVerticalAlignment value);
  // The form writer's stored test: the constructor's vaCenter is the value that goes unwritten,
  // so a vaTop survives storing and reading the form.
  bool IsVerticalAlignmentStored() const { return verticalAlignment_ != vaCenter; }
  TsBWCCBoxStyle Style() const { return style_; }
  void SetStyle(TsBWCCBoxStyle value);
  TColor CheckColor() const { return checkColor_; }
  void SetCheckColor(TColor value);
  bool FocusFrame() const { return focusFrame_; }
  void SetFocusFrame(bool value);
  void SetAutoSize(bool value) override;
  bool ButtonLike() const { return buttonLike_; }
  void SetButtonLike(bool value);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool value);
  sCtrls::TTransparentMode TransparentMode() const { return transparentMode_; }
  void SetTransparentMode(sCtrls::TTransparentMode value);
  AnsiString GetText() override;

  void Dispatch(TMessage& message) override;

  // The box's place in the client area.
  TRect BoxRect();
  bool Pressed() const { return pressed_; }

protected:
  virtual void Toggle() {}
  virtual void SetChecked(bool value) {}
  virtual void DoMouseEnter() { OnMouseEnter(this); }
  virtual void DoMouseLeave() { OnMouseLeave(this); }
  virtual bool CanModify() { return true; }
  virtual void DrawBox(TCanvas* canvas, TRect rect) {}

  void Paint() override;
  void KeyDown(std::uint16_t& key, TShiftState shift) override;
  void KeyUp(std::uint16_t& key, TShiftState shift) override;
  // Repaints the box column only (unless the caption moves with the press), or everything.
  void RepaintBox();
  void RepaintCaption();
  void AdjustBounds();

private:
  unsigned CaptionFormat() const;
  void DrawCaption(TCanvas* canvas);
  void SetPressed(bool value);
  void InvalidatePart(const TRect& rect);

  bool hover_ = false;
  bool focused_ = false;
  bool textOnly_ = false;
  bool boxOnly_ = false;
  bool pressed_ = false;
  bool mouseDown_ = false;
  TLeftRight alignment_ = taLeftJustify;
  TAlignment textAlignment_ = taLeftJustify;
  sCtrls::TVerticalAlignment verticalAlignment_ = vaTop;
  TsBWCCBoxStyle style_ = bwsRaised;
  TColor checkColor_ = clBlack;
  bool focusFrame_ = false;
  bool buttonLike_ = false;
  bool wordWrap_ = false;
  sCtrls::TTransparentMode transparentMode_ = tmOpaque;
};

class TsCustomCheckBox : public TsBWCCControl {
  RP_DECLARE_CLASS(TsCustomCheckBox)
public:
  explicit TsCustomCheckBox(TComponent* owner);
  TCheckBoxState State() const { return state_; }
  void SetState(TCheckBoxState value);
  bool Checked() const { return state_ == cbChecked; }
  void SetChecked(bool value) override;
  bool AllowGrayed() const { return allowGrayed_; }
  void SetAllowGrayed(bool value) { allowGrayed_ = value; }
  void Toggle() override;

protected:
  void DrawBox(TCanvas* canvas, TRect rect) override;

private:
  TCheckBoxState state_ = cbUnchecked;
  bool allowGrayed_ = false;
};

class TsCheckBox : public TsCustomCheckBox {
  RP_DECLARE_CLASS(TsCheckBox)
public:
  explicit TsCheckBox(TComponent* owner);
};
