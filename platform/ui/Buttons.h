#pragma once
// Buttons with glyphs: the bit button (a push button with a picture and stock kinds) and the
// speed button (a windowless button that can stay down, alone or as one of a group).
#include "platform/ui/Graphics.h"
#include "platform/ui/StdCtrls.h"

#include <memory>

enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
inline constexpr TEnumNames<TButtonLayout> kButtonLayoutNames{
    "TButtonLayout", "blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom"};
enum TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };
inline constexpr TEnumNames<TButtonState> kButtonStateNames{
    "TButtonState", "bsUp, bsDisabled, bsDown, bsExclusive"};
enum TButtonStyle { bsAutoDetect, bsWin31, bsNew };
inline constexpr TEnumNames<TButtonStyle> kButtonStyleNames{"TButtonStyle",
                                                            "bsAutoDetect, bsWin31, bsNew"};
enum TBitBtnKind {
  bkCustom,
  bkOK,
  bkCancel,
  bkHelp,
  bkYes,
  bkNo,
  bkClose,
  bkAbort,
  bkRetry,
  bkIgnore,
  bkAll
};
inline constexpr TEnumNames<TBitBtnKind> kBitBtnKindNames{
    "TBitBtnKind",
    "bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll"};
using TNumGlyphs = int; // 1..4

// Where a glyph and a caption go inside a button's client rectangle (the platform's layout
// rules: Margin -1 centres the pair, Spacing -1 spreads the free room evenly).
struct TButtonContentPlace {
  TPoint Glyph;
  TRect Text;
};
TButtonContentPlace PlaceButtonContent(const TRect& client, TSize glyph, TSize text,
                                       TButtonLayout layout, int margin, int spacing);

// The glyph, the caption and their arrangement, shared by the bit and speed buttons. The glyph
// bitmap holds NumGlyphs pictures side by side: up, disabled, down, exclusive (stays down); its
// bottom-left pixel is the transparent colour.
class TButtonGlyph {
public:
  TButtonGlyph();
  TBitmap* Glyph() const { return glyph_.get(); }
  void SetGlyph(TBitmap* value);
  TNumGlyphs NumGlyphs() const { return numGlyphs_; }
  void SetNumGlyphs(TNumGlyphs value);
  TButtonLayout Layout = blGlyphLeft;
  int Margin = -1;
  int Spacing = 4;
  // Draws the picture for the state and the caption (embossed when disabled), the pair moved
  // one pixel down and right when pressed.
  void Draw(TCanvas* canvas, const TRect& client, const AnsiString& caption, TButtonState state,
            bool pressed, const TBitmap* stock = nullptr);
  TNotifyEvent OnChange;

private:
  std::unique_ptr<TBitmap> glyph_;
  TNumGlyphs numGlyphs_ = 1;
};

// Layer use: the face of a button in the desktop's look into a device context: raised, sunken
// (down) or, for a flat button, a frame only while the mouse is over it or it is down.
void DrawButtonFace(HDC dc, const TRect& rect, bool down, bool hot, bool flat, bool enabled);

class TBitBtn : public TButton {
  RP_DECLARE_CLASS(TBitBtn)
public:
  explicit TBitBtn(TComponent* owner);
  ~TBitBtn() override;

  TBitBtnKind Kind() const { return kind_; }
  // A stock kind sets the caption, the modal result, Default/Cancel and the stock picture.
  void SetKind(TBitBtnKind value);
  TBitmap* Glyph() const { return glyph_.Glyph(); }
  void SetGlyph(TBitmap* value);
  TNumGlyphs NumGlyphs() const { return glyph_.NumGlyphs(); }
  void SetNumGlyphs(TNumGlyphs value) { glyph_.SetNumGlyphs(value); }
  TButtonLayout Layout() const { return glyph_.Layout; }
  void SetLayout(TButtonLayout value);
  int Margin() const { return glyph_.Margin; }
  void SetMargin(int value);
  int Spacing() const { return glyph_.Spacing; }
  void SetSpacing(int value);
  TButtonStyle Style() const { return style_; }
  void SetStyle(TButtonStyle value) { style_ = value; }

  void Click() override;
  void Dispatch(TMessage& message) override;

protected:
  QWidget* CreateWindowWidget(QWidget* parentWidget) override;
  void CreateWnd() override;
  void PaintWindow(HDC dc) override;

private:
  void GlyphChanged(TObject*);
  TButtonGlyph glyph_;
  std::unique_ptr<TBitmap> stock_; // the kind's picture while no glyph is set
  std::unique_ptr<TCanvas> canvas_;
  TBitBtnKind kind_ = bkCustom;
  TButtonStyle style_ = bsAutoDetect;
};

class TSpeedButton : public TGraphicControl {
  RP_DECLARE_CLASS(TSpeedButton)
public:
  explicit TSpeedButton(TComponent* owner);

  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int value);
  // Only a button of a group stays down; in a group without AllowAllUp one is always down.
  bool Down() const { return down_; }
  void SetDown(bool value);
  bool AllowAllUp() const { return allowAllUp_; }
  void SetAllowAllUp(bool value);
  bool Flat() const { return flat_; }
  void SetFlat(bool value);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);
  TBitmap* Glyph() const { return glyph_.Glyph(); }
  void SetGlyph(TBitmap* value) { glyph_.SetGlyph(value); }
  TNumGlyphs NumGlyphs() const { return glyph_.NumGlyphs(); }
  void SetNumGlyphs(TNumGlyphs value) { glyph_.SetNumGlyphs(value); }
  TButtonLayout Layout() const { return glyph_.Layout; }
  void SetLayout(TButtonLayout value);
  int Margin() const { return glyph_.Margin; }
  void SetMargin(int value);
  int Spacing() const { return glyph_.Spacing; }
  void SetSpacing(int value);
  TButtonState State() const { return state_; }

  void Dispatch(TMessage& message) override;

protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
  void UpdateExclusive();
  void GlyphChanged(TObject*) { Invalidate(); }
  TButtonGlyph glyph_;
  int groupIndex_ = 0;
  bool down_ = false;
  bool allowAllUp_ = false;
  bool flat_ = false;
  bool transparent_ = true;
  bool dragging_ = false;
  bool mouseInControl_ = false;
  TButtonState state_ = bsUp;
};
