#pragma once
// The push button of the system's own dialogs: drawn flat with a hover highlight and a pressed
// look, optionally a toggle button in a group, with a glyph strip, a caption that may break
// lines at "<br>", a small key label and rounded corners. Enter and Backspace move the focus
// (through OnSelectNext), arrows and letters raise their own events, OnBeforeClick can veto a
// click, and a click sets the parent form's modal result.
#include "common/DCChoice.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"

// The unit's transparency modes; the type name would clash with the platform's bitmap
// TTransparentMode, so the type lives in the unit's namespace and only the values are global.
namespace TFlatButtonUnit {
enum TTransparentMode { tmAlways, tmNotFocused, tmNone };
inline constexpr TEnumNames<TTransparentMode> kTransparentModeNames{
    "TTransparentMode", "tmAlways, tmNotFocused, tmNone"};
} // namespace TFlatButtonUnit
using enum TFlatButtonUnit::TTransparentMode;

using TBeforeClick = TEvent<void(TObject* Sender, bool& Clicked)>;
using TUpPressed = TEvent<void(TObject* Sender, bool& Accept)>;
using TDownPressed = TEvent<void(TObject* Sender, bool& Accept)>;
using TAlphaKeyPressed = TEvent<void(TObject* Sender, std::uint16_t Key)>;
using TLeftRightKeyPressed = TEvent<void(TObject* Sender, bool Right)>;

class TFlatButton : public TCustomControl {
  RP_DECLARE_CLASS(TFlatButton)
public:
  explicit TFlatButton(TComponent* owner);
  ~TFlatButton() override;

  TFlatButtonUnit::TTransparentMode TransparentMode() const { return transparentMode_; }
  void SetTransparentMode(TFlatButtonUnit::TTransparentMode value);
  bool Default() const { return default_; }
  void SetDefault(bool value);
  bool AllowAllUp() const { return allowAllUp_; }
  void SetAllowAllUp(bool value);
  TColor ColorFocused() const { return colorFocused_; }
  void SetColorFocused(TColor value);
  TColor ColorDown() const { return colorDown_; }
  void SetColorDown(TColor value);
  TColor ColorBorder() const { return colorBorder_; }
  void SetColorBorder(TColor value);
  TColor ColorHighLight() const { return colorHighLight_; }
  void SetColorHighLight(TColor value);
  TColor ColorShadow() const { return colorShadow_; }
  void SetColorShadow(TColor value);
  int AdvColorFocused() const { return advColorFocused_; }
  void SetAdvColorFocused(int value);
  int AdvColorDown() const { return advColorDown_; }
  void SetAdvColorDown(int value);
  int AdvColorBorder() const { return advColorBorder_; }
  void SetAdvColorBorder(int value);
  bool UseAdvColors() const { return useAdvColors_; }
  void SetUseAdvColors(bool value);
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int value);
  bool Down() const { return down_; }
  void SetDown(bool value);
  TBitmap* Glyph() const { return glyph_.get(); }
  void SetGlyph(TBitmap* value);
  TButtonLayout Layout() const { return layout_; }
  void SetLayout(TButtonLayout value);
  int Margin() const { return margin_; }
  void SetMargin(int value);
  int NumGlyphs() const { return numGlyphs_; }
  void SetNumGlyphs(int value);
  int Spacing() const { return spacing_; }
  void SetSpacing(int value);
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int value) { modalResult_ = value; }
  const AnsiString& VKKey() const { return vkKey_; }
  void SetVKKey(const AnsiString& value);
  int Round() const { return round_; }
  void SetRound(int value);

  TButtonState State() const { return state_; }
  bool Hovered() const { return hover_; }
  // The timer all buttons share (nullptr while no button exists) and the button that holds
  // the hover.
  static TTimer* SharedTimer();
  static TFlatButton* HoverButton();

  void Click() override;
  void Dispatch(TMessage& message) override;

  TLeftRightKeyPressed OnLeftRightKeyPressed;
  TAlphaKeyPressed OnAlpha;
  TUpPressed OnUp;
  TDownPressed OnDown;
  TSelectNext OnSelectNext;
  TBeforeClick OnBeforeClick;

protected:
  void Paint() override;
  void KeyDown(std::uint16_t& key, TShiftState shift) override;
  void KeyUp(std::uint16_t& key, TShiftState shift) override;

private:
  void DeriveColors();
  void ApplyRound();
  void TellGroup();
  void EnterHover();
  void LeaveHover();
  void ReleaseTimer();
  void UpdateHoverAt(TPoint screenPoint);
  void MoveFocus(bool forward, std::uint16_t key);
  void SetState(TButtonState value);
  bool Inside(int x, int y);

  TFlatButtonUnit::TTransparentMode transparentMode_ = tmNone;
  bool default_ = false;
  bool allowAllUp_ = false;
  TColor colorFocused_ = static_cast<TColor>(0xE1EAEB);
  TColor colorDown_ = static_cast<TColor>(0xC5D6D9);
  TColor colorBorder_ = static_cast<TColor>(0x8396A0);
  TColor colorHighLight_ = static_cast<TColor>(0xFFFFFF);
  TColor colorShadow_ = static_cast<TColor>(0x000000);
  int advColorFocused_ = 10, advColorDown_ = 10, advColorBorder_ = 50;
  bool useAdvColors_ = false;
  int groupIndex_ = 0;
  bool down_ = false;
  std::unique_ptr<TBitmap> glyph_;
  TButtonLayout layout_ = blGlyphTop;
  int margin_ = -1;
  int numGlyphs_ = 1;
  int spacing_ = 4;
  int modalResult_ = 0;
  AnsiString vkKey_;
  int round_ = 0;

  TButtonState state_ = bsUp;
  bool hover_ = false;
  bool focused_ = false;
  bool capture_ = false;
};
