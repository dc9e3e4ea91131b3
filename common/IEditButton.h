#pragma once
// Light-weight buttons without a window of their own: they paint on their owner control's
// window and follow the mouse events the owner passes them. The choice edit embeds one as its
// drop-down, ellipsis or custom button; a collection of them serves a windowed owner by
// subclassing its window procedure (the error balloon owns one).
#include "common/DCChoice.h"
#include "platform/ui/Controls.h"

#include <memory>
#include <vector>

class TCustomImageList;
class TStream;
class TI_EditButtons;

// Button states.
enum : std::uint8_t { EditButtonUp = 0, EditButtonDown = 1, EditButtonHot = 2 };

class TI_EditButton : public TPersistent {
  RP_DECLARE_CLASS(TI_EditButton)
public:
  using TClickEvent = TEvent<void(TI_EditButton* Sender)>;
  using THitTestEvent = TEvent<void(TI_EditButton* Button, int X, int Y, bool& Hit)>;
  using TStateChangeEvent = TEvent<void(TI_EditButton* Button, std::uint8_t& NewState)>;
  using THoverEvent = TEvent<void(TI_EditButton* Button, bool Hovered)>;

  explicit TI_EditButton(TWinControl* owner);
  ~TI_EditButton() override;

  // --- geometry (owner window coordinates)
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return visible_ ? width_ : hiddenWidth_; }
  int Height() const { return height_; }
  void SetLeft(int value) { left_ = value; }
  void SetTop(int value) { top_ = value; }
  // While invisible a width goes to HiddenWidth (and Width reads it).
  void SetWidth(int value);
  void SetHeight(int value) { height_ = value; }
  TRect BoundsRect() const { return Bounds(left_, top_, Width(), height_); }
  void SetBounds(int left, int top, int width, int height) {
    left_ = left;
    top_ = top;
    SetWidth(width);
    height_ = height;
  }

  // --- looks
  const AnsiString& Name() const { return name_; }
  void SetName(const AnsiString& value) { name_ = value; }
  bool Gradient() const { return gradient_; }
  void SetGradient(bool value) { gradient_ = value; }
  std::uint8_t DrawStyle() const { return drawStyle_; }
  void SetDrawStyle(std::uint8_t value);
  std::uint8_t State() const { return state_; }
  TBitmap* Glyph() const { return glyph_.get(); }
  void SetGlyph(TBitmap* value);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  TColor Color() const { return color_; }
  void SetColor(TColor value) { color_ = value; }
  bool Down() const { return down_; }
  bool PressedInside() const { return pressedInside_; }
  bool AllowToggle() const { return allowToggle_; }
  void SetAllowToggle(bool value) { allowToggle_ = value; }
  TEventStyle ButtonStyle() const { return buttonStyle_; }
  void SetButtonStyle(TEventStyle value) { buttonStyle_ = value; }
  const AnsiString& Caption() const { return caption_; }
  void SetCaption(const AnsiString& value);
  const AnsiString& Hint() const { return hint_; }
  void SetHint(const AnsiString& value) { hint_ = value; }
  // Glyph placement: 0 left, 1 right, 2 centre, 3 top, 4 bottom.
  std::uint8_t Layout() const { return layout_; }
  void SetLayout(std::uint8_t value) { layout_ = value; }
  TFont* Font() const { return font_.get(); }
  bool OwnerHot() const { return ownerHot_; }
  void SetOwnerHot(bool value) { ownerHot_ = value; }
  // 0 embossed, 1 grey, 2 unchanged, 3 faded.
  std::uint8_t DisabledStyle() const { return disabledStyle_; }
  void SetDisabledStyle(std::uint8_t value) { disabledStyle_ = value; }
  bool Visible() const { return visible_; }
  void SetVisible(bool value);
  int HiddenWidth() const { return hiddenWidth_; }
  std::uint8_t Anchor() const { return anchor_; }
  void SetAnchor(std::uint8_t value) { anchor_ = value; }
  bool ScreenCoords() const { return screenCoords_; }
  void SetScreenCoords(bool value) { screenCoords_ = value; }
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* value);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int value);
  bool AutoReset() const { return autoReset_; }
  void SetAutoReset(bool value) { autoReset_ = value; }
  bool ShowCaption() const { return showCaption_; }
  void SetShowCaption(bool value) { showCaption_ = value; }
  bool EscapedCaption() const { return escapedCaption_; }
  void SetEscapedCaption(bool value) { escapedCaption_ = value; }
  bool Buffered() const { return buffered_; }
  void SetBuffered(bool value) { buffered_ = value; }
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value) { transparent_ = value; }
  int UserValue() const { return userValue_; }
  void SetUserValue(int value) { userValue_ = value; }
  TWinControl* Owner() const { return owner_; }
  TI_EditButtons* Collection() const { return collection_; }

  TClickEvent OnClick;
  THitTestEvent OnHitTest;
  TStateChangeEvent OnStateChange;
  // The mouse came onto (True) or left (False) the button, told by its collection.
  THoverEvent OnHover;

  bool HitTest(int x, int y);
  // A mouse event at (x, y) in owner window coordinates; True when the look changed (the
  // button has then repainted). May click.
  bool MouseEvent(int x, int y, bool isMove, bool buttonDown);
  void ResetState();
  void Click();

  virtual bool CanClick() { return false; }
  virtual TSize MeasureCaption();
  virtual void PaintBackgroundExtra(TCanvas* canvas, const TRect& rect);
  // Paints on the owner's window (clipped to the region when given).
  virtual void Paint(HRGN clipRegion = nullptr);
  virtual void PaintTo(TCanvas* canvas, const TRect& rect);
  virtual void PaintFrame(TCanvas* canvas, const TRect& rect);
  virtual TPoint GetGlyphOffset();
  virtual TPoint GetCaptionOffset();
  // The hover notification: repaints the button in its new look and fires OnHover.
  virtual void HoverChanged(bool hovered);

private:
  friend class TI_EditButtons;
  void SetState(std::uint8_t state);
  bool MouseOver();
  bool IsDownLook() const { return state_ == EditButtonDown || (allowToggle_ && down_); }
  TRect GlyphRect(const TRect& rect, TSize caption);
  void DrawGlyph(TCanvas* canvas, const TRect& glyphRect);
  // The image list's image stands in for an empty glyph when Images and ImageIndex name one.
  bool ImageGlyph() const;
  bool HasGlyph() const { return !glyph_->Empty() || ImageGlyph(); }
  void DrawCaption(TCanvas* canvas, const TRect& captionRect);

  AnsiString name_ = "Button";
  bool gradient_ = false;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0, hiddenWidth_ = 0;
  std::uint8_t drawStyle_ = 0;
  TWinControl* owner_;
  TI_EditButtons* collection_ = nullptr;
  bool member_ = false;
  std::uint8_t state_ = EditButtonUp;
  std::unique_ptr<TBitmap> glyph_;
  bool enabled_ = true;
  TColor color_ = clBtnFace;
  bool pressedInside_ = false, down_ = false, allowToggle_ = false;
  TEventStyle buttonStyle_ = esNormal;
  AnsiString caption_, hint_;
  TSize captionSize_;
  std::uint8_t layout_ = 2;
  std::unique_ptr<TFont> font_;
  bool ownerHot_ = false;
  std::uint8_t disabledStyle_ = 1;
  bool visible_ = true;
  std::uint8_t anchor_ = 0;
  bool screenCoords_ = false;
  TCustomImageList* images_ = nullptr;
  int imageIndex_ = -1;
  bool autoReset_ = true, showCaption_ = true, escapedCaption_ = true, buffered_ = true;
  bool transparent_ = false;
  int userValue_ = 0;
};

class TI_EditButtons : public TPersistent {
  RP_DECLARE_CLASS(TI_EditButtons)
public:
  explicit TI_EditButtons(TWinControl* owner);
  ~TI_EditButtons() override;

  TI_EditButton* Add();
  void Clear();
  int Count() const { return static_cast<int>(buttons_.size()); }
  TI_EditButton* Items(int index) const { return buttons_.at(index).get(); }
  TI_EditButton* Current() const { return current_; }
  TColor Color() const { return color_; }
  void SetColor(TColor value) { color_ = value; }
  std::uint8_t Anchor() const { return anchor_; }
  void SetAnchor(std::uint8_t value) { anchor_ = value; }
  bool ScreenCoords() const { return screenCoords_; }
  void SetScreenCoords(bool value) { screenCoords_ = value; }
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* value) { images_ = value; }
  TWinControl* Owner() const { return owner_; }
  // A picture of the owner behind the buttons, for transparent buttons (nullptr: none).
  TBitmap* Snapshot() const { return snapshot_.get(); }

  TRect GetBounds();
  TI_EditButton* FindAccelerator(char key);
  // Sends a mouse event (owner window coordinates) to every button; True when any changed.
  bool MouseEventAll(int x, int y, bool isMove, bool buttonDown);
  // The same for a screen point, which each button sees in its own coordinates (ButtonPoint).
  bool MouseEventAtScreen(TPoint screen, bool isMove, bool buttonDown);
  // A screen point in the button's coordinates: relative to the owner's outer top-left when
  // the button has ScreenCoords, else to the owner's client area.
  TPoint ButtonPoint(const TI_EditButton& button, TPoint screen);
  // The button under a screen point (nullptr: none).
  TI_EditButton* ButtonAtScreen(TPoint screen);
  void ExcludeFromClip(HDC dc);
  void PaintAll(HRGN clipRegion = nullptr);

  // Subclasses the owner's window procedure (done when the collection is made).
  void HookOwner();
  void UnhookOwner();

  // The stored form (the "Data" property): count, then per button its record and texts.
  void WriteData(TStream* stream);
  void ReadData(TStream* stream);

private:
  friend class TI_EditButton;
  void OwnerWindowProc(TMessage& message);
  TI_EditButton* ButtonAt(int x, int y);
  TPoint ScreenPoint(const TMessage& message, bool nonClient);
  void SetHovered(TI_EditButton* under);

  TWinControl* owner_;
  std::vector<std::unique_ptr<TI_EditButton>> buttons_;
  TI_EditButton* current_ = nullptr;
  TI_EditButton* hovered_ = nullptr;
  TColor color_ = clBtnFace;
  std::uint8_t anchor_ = 0;
  bool screenCoords_ = false;
  TCustomImageList* images_ = nullptr;
  std::unique_ptr<TBitmap> snapshot_;
  TWndMethod previous_;
  bool hooked_ = false;
  TSize ownerSize_;
};

// The unit's load-time work: the process-wide short date format becomes day, month and
// four-digit year with the current date separator.
void InitEditButtons();
