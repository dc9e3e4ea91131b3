/*
 * Implements the windowless edit buttons and their collection. A TI_EditButton keeps its geometry
 * in owner window coordinates and turns mouse events into Up, Hot and Down states and clicks. It
 * paints straight onto the owner's window DC through PaintTo, which lays out glyph and caption and
 * then draws background, frame, glyph and caption in that order. TI_EditButtons owns its buttons
 * and gives each new one the collection's defaults. Once hooked into the owner's WindowProc, it
 * feeds them the owner's mouse, paint, focus and size messages and tracks which button is hovered
 * and which was last used. It also writes and reads the buttons as a stream of packed binary
 * records.
 */
#include "common/IEditButton.h"

#include "common/IEditTools.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

#include <algorithm>
#include <cstring>

RP_IMPLEMENT_CLASS(TI_EditButton, TPersistent) {}
RP_IMPLEMENT_CLASS(TI_EditButtons, TPersistent) {}

namespace {

// The dithered face of a disabled button: RGB(230, 230, 230) and the button face, alternating.
TBitmap* DisabledPattern() {
  // Built on the first call and kept for the life of the process; (x + y) & 1 alternates per
  // pixel, giving a checkerboard over the 8×8 tile.
  static const std::unique_ptr<TBitmap> pattern = [] {
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(pf24bit);
    b->SetSize(8, 8);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        b->Canvas()->SetPixel(x, y, ((x + y) & 1) ? RGB(230, 230, 230) : ColorToRGB(clBtnFace));
    return b;
  }();
  return pattern.get();
}

void Edge(TCanvas* canvas, TRect rect, unsigned edge, unsigned flags) {
  DrawEdge(canvas->Handle(), rect, edge, flags);
}

} // namespace

// ---------------------------------------------------------------------------------------------

TI_EditButton::TI_EditButton(TWinControl* owner)
    : owner_(owner), glyph_(std::make_unique<TBitmap>()), font_(std::make_unique<TFont>()) {
  // Every new button starts with the popup glyph resource; SetGlyph(nullptr) empties it so that an
  // image list image can be used instead.
  LoadGlyphResource("I_BTNPOPUP", glyph_.get());
  glyph_->SetTransparent(true);
  // The caption font starts as a copy of the owner's font.
  if (owner_) font_->Assign(owner_->Font());
}

TI_EditButton::~TI_EditButton() = default;

void TI_EditButton::SetWidth(int value) {
  // Width and hidden width are separate slots: a width set while hidden is parked and becomes the
  // real width on SetVisible(true).
  if (visible_)
    width_ = value;
  else
    hiddenWidth_ = value;
}

void TI_EditButton::SetVisible(bool value) {
  if (value == visible_) return;
  // Showing restores the parked width and hiding parks the current one; e.g. width 20, hide,
  // SetWidth(30), show gives width 30.
  if (value) {
    width_ = hiddenWidth_;
  } else {
    hiddenWidth_ = width_;
  }
  visible_ = value;
}

void TI_EditButton::SetDrawStyle(std::uint8_t value) {
  // Values above 6 fall back to style 1; 0 to 6 are kept as they are.
  drawStyle_ = value > 6 ? 1 : value;
}

void TI_EditButton::SetGlyph(TBitmap* value) {
  // A null glyph is replaced by a new empty bitmap rather than left null, since painting and
  // ImageGlyph dereference glyph_ without a check.
  if (value)
    glyph_->Assign(value);
  else
    glyph_ = std::make_unique<TBitmap>();
  // Set on both paths so the glyph is always drawn with its transparent colour.
  glyph_->SetTransparent(true);
  Paint();
}

void TI_EditButton::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  Paint();
}

void TI_EditButton::SetImages(TCustomImageList* value) {
  images_ = value;
  Paint();
}

void TI_EditButton::SetImageIndex(int value) {
  imageIndex_ = value;
  Paint();
}

void TI_EditButton::SetCaption(const AnsiString& value) {
  caption_ = value;
  // The caption's size is measured once here and cached in captionSize_ for layout, using the
  // button font as it is at this moment.
  captionSize_ = MeasureCaption();
}

bool TI_EditButton::HitTest(int x, int y) {
  // Hidden or disabled buttons never hit on their own; OnHitTest gets the computed answer by
  // reference and may overrule it.
  bool hit = visible_ && enabled_ && PtInRect(BoundsRect(), {x, y});
  OnHitTest(this, x, y, hit);
  return hit;
}

void TI_EditButton::SetState(std::uint8_t state) {
  // The handler gets the new state by reference before it is stored, so it can substitute another
  // state; an unchanged state fires nothing.
  if (state == state_) return;
  OnStateChange(this, state);
  state_ = state;
}

bool TI_EditButton::MouseEvent(int x, int y, bool isMove, bool buttonDown) {
  // The old state and down look are kept so the end of the method can decide whether to repaint.
  const std::uint8_t old = state_;
  const bool oldDownLook = IsDownLook();
  // HitTest rejects disabled buttons, so their bounds are checked separately to still show them
  // hot under the mouse.
  const bool over = HitTest(x, y) || (!enabled_ && visible_ && PtInRect(BoundsRect(), {x, y}));
  bool click = false;
  // A disabled button only goes hot or up and never clicks.
  if (!enabled_) {
    SetState(over ? EditButtonHot : EditButtonUp);
  } else if (buttonStyle_ == esNormal) {
    if (!over) {
      SetState(EditButtonUp);
    } else if (isMove) {
      // Dragging with the button held shows it down only if the press started on it; otherwise it
      // just shows hot.
      SetState(buttonDown && pressedInside_ ? EditButtonDown : EditButtonHot);
    } else if (buttonDown) {
      SetState(EditButtonDown);
      pressedInside_ = true;
    } else {
      SetState(EditButtonHot);
      // A release clicks only when it changed the state. E.g. after a press inside, Down becomes
      // Hot and pressedInside_ is true, so it clicks; a release on an already hot button does not.
      // CanClick lets a subclass accept a release without a press inside.
      click = state_ != old && (pressedInside_ || CanClick());
    }
    // Any release of a normal button ends the press, wherever it happened, so the next drag starts
    // clean.
    if (!isMove && !buttonDown) pressedInside_ = false;
  } else if (allowToggle_) {
    // Toggle buttons flip down_ and click on each press over them; moves and releases only change
    // the hot look.
    if (over && !isMove && buttonDown) {
      down_ = !down_;
      click = true;
    }
    SetState(down_ ? EditButtonDown : over ? EditButtonHot : EditButtonUp);
  } else {
    // This branch covers drop-down buttons without toggling. A button shown down stays down
    // through moves and releases until the next press or ResetState.
    if (!over) {
      if (state_ != EditButtonDown) SetState(EditButtonUp);
    } else if (isMove || !buttonDown) {
      if (state_ != EditButtonDown) SetState(EditButtonHot);
    } else {
      // Every press of a drop-down button clicks; it shows down until the next press.
      SetState(state_ == EditButtonDown ? EditButtonHot : EditButtonDown);
      click = true;
    }
  }
  // A change of the down look always repaints. A change of state repaints only for draw styles
  // other than 0, and not while OwnerHot is set.
  const bool repaint =
      oldDownLook != IsDownLook() || (drawStyle_ != 0 && !ownerHot_ && state_ != old);
  if (repaint) Paint();
  // The repaint happens before Click, so the click handler runs with the new look already on
  // screen.
  if (click) Click();
  return repaint;
}

bool TI_EditButton::MouseOver() {
  // The cursor is taken relative to the owner's outer window rectangle, not its client area.
  if (!owner_ || !owner_->HandleAllocated()) return false;
  TPoint cursor;
  GetCursorPos(cursor);
  TRect window;
  GetWindowRect(owner_->Handle(), window);
  return HitTest(cursor.X - window.Left, cursor.Y - window.Top);
}

void TI_EditButton::ResetState() {
  // A drop-down button with AutoReset off keeps its state. Any other button goes back to hot or up
  // by where the cursor is now and loses its press and toggle flags.
  if (!autoReset_ && buttonStyle_ == esDropDown) return;
  SetState(MouseOver() ? EditButtonHot : EditButtonUp);
  pressedInside_ = false;
  down_ = false;
  Paint();
}

void TI_EditButton::Click() {
  // The collection remembers the last clicked button as Current.
  if (collection_) collection_->current_ = this;
  OnClick(this);
}

TSize TI_EditButton::MeasureCaption() {
  if (caption_.empty()) return {0, 0};
  // Measures on a temporary canvas over the screen DC; the handle is detached before the DC is
  // released so the canvas does not keep a released DC.
  HDC dc = GetDC(nullptr);
  TCanvas canvas;
  canvas.SetHandle(dc);
  canvas.Font()->Assign(font_.get());
  TSize size;
  if (escapedCaption_) {
    size = DrawEscapedText(&canvas, caption_, {0, 0, 0, 0}, images_, DT_SINGLELINE, false);
  } else {
    size = canvas.TextExtent(caption_);
  }
  canvas.SetHandle(nullptr);
  ReleaseDC(nullptr, dc);
  return size;
}

void TI_EditButton::PaintBackgroundExtra(TCanvas* canvas, const TRect& rect) {
  // Only draw style 5 while down gets this extra background: highlight colours when the owner is
  // its form's active control, button face colours otherwise, with a focus rectangle one pixel
  // inside.
  if (drawStyle_ != 5 || state_ != EditButtonDown) return;
  TCustomForm* form = owner_ ? owner_->ParentForm() : nullptr;
  const bool active = form && form->ActiveControl() == owner_;
  canvas->Brush()->SetColor(active ? clHighlight : clBtnFace);
  canvas->Font()->SetColor(active ? clHighlightText : clBtnText);
  canvas->FillRect(rect);
  TRect focus = rect;
  InflateRect(focus, -1, -1);
  canvas->DrawFocusRect(focus);
}

void TI_EditButton::Paint(HRGN clipRegion) {
  const int width = Width();
  // Nothing is drawn for a hidden button, a negative or zero size, or an owner without a window
  // handle.
  if (!visible_ || width < 0 || height_ < 0 || !owner_ || !owner_->HandleAllocated()) return;
  if (width == 0 || height_ == 0) return;
  const HWND window = owner_->Handle();
  const HDC dc = GetWindowDC(window);
  // The window DC is released on every return path below.
  const TScopeGuard release([&] { ReleaseDC(window, dc); });
  if (clipRegion) SelectClipRgn(dc, clipRegion);
  TRect clip;
  TRect visible;
  // When the DC has a non-empty clip box that misses the button's bounds, painting is skipped.
  if (GetClipBox(dc, clip) != NULLREGION && !IntersectRect(visible, clip, BoundsRect())) return;
  if (buffered_) {
    // Buffered painting renders into the shared work bitmap at 0,0 and copies it to the button's
    // place in one blit.
    TBitmap* work = EditToolsWorkBitmap();
    work->SetPixelFormat(pf24bit);
    work->SetSize(width, height_);
    PaintTo(work->Canvas(), {0, 0, width, height_});
    BitBlt(dc, left_, top_, width, height_, work->Canvas()->Handle(), 0, 0, SRCCOPY);
  } else {
    TCanvas canvas;
    canvas.SetHandle(dc);
    TPoint old;
    // Unbuffered painting moves the DC's origin so PaintTo's 0,0 lands on the button's top-left,
    // then restores the origin before the canvas is detached.
    SetWindowOrgEx(dc, -left_, -top_, &old);
    PaintTo(&canvas, {0, 0, width, height_});
    SetWindowOrgEx(dc, old.X, old.Y, nullptr);
    canvas.SetHandle(nullptr);
  }
}

bool TI_EditButton::ImageGlyph() const {
  // The image list is used only when there is no glyph and the index lies within the list; a glyph
  // always wins.
  return glyph_->Empty() && images_ != nullptr && imageIndex_ >= 0 &&
         imageIndex_ < images_->Count();
}

TRect TI_EditButton::GlyphRect(const TRect& rect, TSize caption) {
  const int w = rect.Width(), h = rect.Height();
  const bool image = ImageGlyph();
  const int gw = image ? images_->Width() : glyph_->Empty() ? 0 : glyph_->Width();
  const int gh = image ? images_->Height() : glyph_->Empty() ? 0 : glyph_->Height();
  // Without any picture, an empty rectangle at the 3-pixel margin is returned.
  if (gw == 0) return Bounds(rect.Left + 3, rect.Top + 3, 0, 0);
  const int spacing = caption.cx > 0 ? 3 : 0;
  // s is the space taken by the 3-pixel margins on both sides plus the 3-pixel gap when there is a
  // caption.
  const int s = spacing + 6;
  int x = 3, y = (h - gh) / 2;
  switch (layout_) {
  case 0:
    x = 3;
    break;
  case 1:
    x = w - gw - 3;
    break;
  case 3:
  case 4:
    x = (w - gw) / 2;
    // Glyph and caption are centred as a column. E.g. height 40, glyph 16, caption 13 high: (40 -
    // 16 - 13 - 9) / 2 + 3 = 4 for layout 3, and 4 + 13 + 3 = 20 for layout 4, where the caption
    // sits above.
    y = (h - gh - caption.cy - s) / 2 + 3 + (layout_ == 4 ? caption.cy + spacing : 0);
    break;
  default: {
    // Glyph and caption are centred together, never closer than 3 to the left; e.g. width 40,
    // glyph 16, no caption: (40 - 16 - 0 - 6) / 2 + 3 = 12.
    const int centred = (w - gw - caption.cx - s) / 2 + 3;
    x = centred >= 3 ? centred : 3;
    break;
  }
  }
  return Bounds(rect.Left + x, rect.Top + y, gw, gh);
}

TPoint TI_EditButton::GetGlyphOffset() {
  // The pushed-in look moves the glyph one pixel down and right, except in draw styles 3, 5 and 6.
  const bool shifted = IsDownLook() && drawStyle_ != 3 && drawStyle_ != 5 && drawStyle_ != 6;
  return shifted ? TPoint{1, 1} : TPoint{0, 0};
}

TPoint TI_EditButton::GetCaptionOffset() {
  bool shifted = IsDownLook() && drawStyle_ != 3 && drawStyle_ != 5 && drawStyle_ != 6;
  // Draw style 4 also keeps the caption still unless the button is a drop-down.
  if (drawStyle_ == 4 && buttonStyle_ != esDropDown) shifted = false;
  return shifted ? TPoint{1, 1} : TPoint{0, 0};
}

void TI_EditButton::HoverChanged(bool hovered) {
  Paint();
  OnHover(this, hovered);
}

void TI_EditButton::PaintFrame(TCanvas* canvas, const TRect& rect) {
  // A disabled button is framed as up, but a toggled-down one still counts as down through down_.
  const std::uint8_t state = enabled_ ? state_ : std::uint8_t{EditButtonUp};
  const bool down = state == EditButtonDown || (allowToggle_ && down_);
  const bool hot = state == EditButtonHot;
  const TColor face = ColorToRGB(color_);
  switch (drawStyle_) {
  case 0:
    // Style 0 draws a one-pixel shadow frame when down and a two-ring edge when disabled;
    // otherwise it draws a raised edge.
    if (down) {
      canvas->Brush()->SetColor(clBtnShadow);
      canvas->FrameRect(rect);
    } else if (!enabled_) {
      Edge(canvas, rect, BDR_RAISEDOUTER, BF_TOPLEFT);
      Edge(canvas, rect, BDR_RAISEDINNER, BF_BOTTOMRIGHT);
      TRect inside = rect;
      InflateRect(inside, -1, -1);
      Edge(canvas, inside, BDR_RAISEDINNER, BF_TOPLEFT);
      Edge(canvas, inside, BDR_SUNKENINNER, BF_BOTTOMRIGHT);
    } else {
      Edge(canvas, rect, EDGE_RAISED, BF_RECT);
    }
    break;
  case 1:
  case 2:
    // Styles 1 and 2 draw edges only when down, hot or owner-hot; otherwise style 2 frames the
    // button in the owner's colour.
    if (down)
      Edge(canvas, rect, BDR_SUNKENOUTER, BF_RECT);
    else if (hot || ownerHot_)
      Edge(canvas, rect, BDR_RAISEDINNER, BF_RECT);
    else if (drawStyle_ == 2) {
      canvas->Brush()->SetColor(owner_ ? owner_->Color() : clBtnFace);
      canvas->FrameRect(rect);
    }
    break;
  case 3: {
    // Style 3 draws edges only when down or owner-hot, and uses a different edge on one side when
    // the face colour is clGray.
    const bool grey = face == ColorToRGB(clGray);
    if (down) {
      Edge(canvas, rect, BDR_SUNKENOUTER, BF_BOTTOMRIGHT);
      Edge(canvas, rect, grey ? BDR_SUNKENINNER : BDR_SUNKENOUTER, BF_TOPLEFT);
    } else if (ownerHot_) {
      Edge(canvas, rect, BDR_RAISEDINNER, BF_TOPLEFT);
      Edge(canvas, rect, grey ? BDR_RAISEDOUTER : BDR_RAISEDINNER, BF_BOTTOMRIGHT);
    }
    break;
  }
  case 4: {
    if (!hot && !down) break;
    // A hot style-4 button with a glyph gets no frame here; DrawGlyph frames the glyph itself in
    // style 4.
    if (hot && HasGlyph() && buttonStyle_ != esDropDown) break;
    const bool silver = face == ColorToRGB(clSilver);
    const unsigned inner = down ? BDR_SUNKENINNER : BDR_RAISEDINNER;
    const unsigned outer = down ? BDR_SUNKENOUTER : BDR_RAISEDOUTER;
    if (silver) {
      // A silver face gets one inner edge all round; other faces mix inner and outer edges.
      Edge(canvas, rect, inner, BF_RECT);
    } else {
      Edge(canvas, rect, inner, BF_TOPLEFT);
      Edge(canvas, rect, outer, BF_BOTTOMRIGHT);
    }
    break;
  }
  default:
    break;
  }
}

void TI_EditButton::DrawGlyph(TCanvas* canvas, const TRect& glyphRect) {
  // An image of the image list goes through the same looks as a glyph: it is put on a key
  // colour that becomes transparent.
  TBitmap image;
  TBitmap* glyph = glyph_.get();
  if (ImageGlyph()) {
    image.SetPixelFormat(pf24bit);
    image.SetSize(images_->Width(), images_->Height());
    image.Canvas()->Brush()->SetColor(clFuchsia);
    image.Canvas()->FillRect(Rect(0, 0, image.Width(), image.Height()));
    images_->Draw(image.Canvas(), 0, 0, imageIndex_);
    image.SetTransparentColor(clFuchsia);
    image.SetTransparent(true);
    glyph = &image;
  }
  if (glyph->Empty()) return;
  // Style 5 while down uses filter 5 of FilterBitmap. The disabled looks apply only to buttons not
  // drawn that way, and disabled style 2 leaves the glyph unchanged.
  const bool listDown = drawStyle_ == 5 && state_ == EditButtonDown;
  TBitmap look;
  TBitmap* picture = glyph;
  if (listDown) {
    FilterBitmap(glyph, &look, 5, glyph->TransparentColor());
    picture = &look;
  } else if (!enabled_ && disabledStyle_ != 2) {
    switch (disabledStyle_) {
    case 0: {
      // The glyph's shape in the shadow colour.
      look.Assign(glyph);
      look.SetPixelFormat(pf24bit);
      const TColor transparent = ColorToRGB(glyph->TransparentColor());
      // The transparent colour is packed as R<<16 | G<<8 | B to compare against PixelRGB; every
      // pixel not equal to it is painted in the shadow colour.
      const std::uint32_t key =
          (GetRValue(transparent) << 16) | (GetGValue(transparent) << 8) | GetBValue(transparent);
      for (int y = 0; y < look.Height(); ++y)
        for (int x = 0; x < look.Width(); ++x)
          if (glyph->PixelRGB(x, y) != key) look.Canvas()->SetPixel(x, y, clBtnShadow);
      break;
    }
    case 3:
      // Disabled style 3 blends the glyph towards white at 40; style 1 and any value other than 0,
      // 2 and 3 fall to the plain filter.
      BlendBitmap(glyph, nullptr, &look, clWhite, 40);
      break;
    default:
      FilterBitmap(glyph, &look, 0, clNone);
      break;
    }
    picture = &look;
  }
  if (picture != glyph) {
    // Derived pictures take over the source's transparent colour so the key stays see-through.
    picture->SetTransparentColor(glyph->TransparentColor());
    picture->SetTransparent(true);
  }
  if (drawStyle_ == 4) {
    TRect frame = glyphRect;
    // Style 4 frames the glyph with a raised edge two pixels outside it, in every state.
    InflateRect(frame, 2, 2);
    Edge(canvas, frame, BDR_RAISEDINNER, BF_RECT);
  }
  // StretchDraw scales the picture to the glyph rectangle, which GlyphRect sized to the glyph or
  // image list dimensions.
  canvas->StretchDraw(glyphRect, picture);
}

void TI_EditButton::DrawCaption(TCanvas* canvas, const TRect& captionRect) {
  unsigned format = DT_END_ELLIPSIS | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
  // Layouts 2, 3 and 4 centre the caption horizontally; the left and right layouts keep it
  // left-aligned in its tight rectangle.
  if (layout_ >= 2) format |= DT_CENTER;
  canvas->Font()->Assign(font_.get());
  SetBkMode(canvas->Handle(), TRANSPARENT);
  auto draw = [&](TRect r, TColor color) {
    canvas->Font()->SetColor(color);
    if (escapedCaption_)
      DrawEscapedText(canvas, caption_, r, images_, format, true);
    else {
      canvas->RequiredState({csHandleValid, csFontValid});
      DrawText(canvas->Handle(), caption_, r, format);
    }
  };
  // Disabled style 0 embosses: the caption goes in the window colour one pixel down-right, then in
  // the shadow colour on top. Other disabled styles except 2 draw only the shadow colour.
  if (!enabled_ && disabledStyle_ != 2) {
    if (disabledStyle_ == 0) {
      TRect shifted = captionRect;
      OffsetRect(shifted, 1, 1);
      draw(shifted, clWindow);
    }
    draw(captionRect, clBtnShadow);
  } else {
    draw(captionRect, font_->Color());
  }
}

void TI_EditButton::PaintTo(TCanvas* canvas, const TRect& rect) {
  // A hidden or empty caption takes no space in the layout.
  const TSize caption = showCaption_ && !caption_.empty() ? captionSize_ : TSize{};
  TRect glyphRect = GlyphRect(rect, caption);
  // The glyph-caption gap exists only when both are present.
  const int spacing = caption.cx > 0 && HasGlyph() ? 3 : 0;
  TRect captionRect;
  switch (layout_) {
  case 0:
    captionRect = Bounds(glyphRect.Right + spacing, rect.Top, caption.cx, rect.Height());
    break;
  case 1:
    captionRect =
        Bounds(glyphRect.Left - spacing - caption.cx, rect.Top, caption.cx, rect.Height());
    break;
  case 3:
    captionRect = Bounds(rect.Left + 3, glyphRect.Bottom + spacing, rect.Width() - 6, caption.cy);
    break;
  case 4:
    captionRect =
        Bounds(rect.Left + 3, glyphRect.Top - spacing - caption.cy, rect.Width() - 6, caption.cy);
    break;
  default:
    // In the centred layout without a picture, the caption gets the whole width less the 3-pixel
    // margins.
    captionRect = !HasGlyph()
                      ? TRect{rect.Left + 3, rect.Top, rect.Right - 3, rect.Bottom}
                      : Bounds(glyphRect.Right + spacing, rect.Top, caption.cx, rect.Height());
    break;
  }
  // The caption box is moved one pixel down-right and grown one pixel to the right and bottom.
  OffsetRect(captionRect, 1, 1);
  captionRect.Right += 1;
  captionRect.Bottom += 1;

  canvas->Brush()->SetBitmap(nullptr);
  canvas->Brush()->SetColor(color_);
  // Disabled style 1 fills with the dithered pattern, except in draw style 6.
  if (!enabled_ && disabledStyle_ == 1 && drawStyle_ != 6)
    canvas->Brush()->SetBitmap(DisabledPattern());
  // Transparent buttons copy their part of the collection's snapshot of the owner; without a
  // snapshot they fall back to a gradient or plain fill.
  if (transparent_ && collection_ && collection_->Snapshot()) {
    canvas->CopyRect(rect, collection_->Snapshot()->Canvas(), BoundsRect());
  } else if (gradient_) {
    GradientFill(canvas, DefaultGradientFrom, DefaultGradientTo, true, rect, 20);
  } else {
    canvas->FillRect(rect);
  }
  // The pattern brush is dropped again so that the frame and caption are not drawn with it.
  canvas->Brush()->SetBitmap(nullptr);
  // Each later step draws over the earlier ones: extra background, frame, glyph, then caption.
  PaintBackgroundExtra(canvas, rect);
  PaintFrame(canvas, rect);
  const TPoint glyphOffset = GetGlyphOffset();
  OffsetRect(glyphRect, glyphOffset.X, glyphOffset.Y);
  DrawGlyph(canvas, glyphRect);
  if (showCaption_ && !caption_.empty()) {
    const TPoint captionOffset = GetCaptionOffset();
    OffsetRect(captionRect, captionOffset.X, captionOffset.Y);
    DrawCaption(canvas, captionRect);
  }
}

// ---------------------------------------------------------------------------------------------

TI_EditButtons::TI_EditButtons(TWinControl* owner) : owner_(owner) {
  if (owner_) {
    // The owner's size is stored so WM_SIZE can move anchored buttons by the change.
    ownerSize_ = {owner_->Width(), owner_->Height()};
    HookOwner();
  }
}

TI_EditButtons::~TI_EditButtons() {
  // Restores the owner's window procedure if it is still hooked.
  UnhookOwner();
}

TI_EditButton* TI_EditButtons::Add() {
  // Each button shares the collection's owner and takes its anchor, coordinate mode, image list
  // and colour. The name gets the current count, e.g. Button0, Button1.
  auto button = std::make_unique<TI_EditButton>(owner_);
  button->collection_ = this;
  button->member_ = true;
  button->SetName(Format("%s%d", {button->Name(), Count()}));
  button->anchor_ = anchor_;
  button->screenCoords_ = screenCoords_;
  button->images_ = images_;
  button->color_ = color_;
  buttons_.push_back(std::move(button));
  return buttons_.back().get();
}

void TI_EditButtons::Clear() {
  // Both cached pointers are cleared before the buttons they point to are destroyed.
  current_ = hovered_ = nullptr;
  buttons_.clear();
}

TRect TI_EditButtons::GetBounds() {
  TRect bounds;
  for (auto& b : buttons_)
    if (b->Visible()) UnionRect(bounds, bounds, b->BoundsRect());
  return bounds;
}

TI_EditButton* TI_EditButtons::FindAccelerator(char key) {
  // The first visible, enabled button whose caption has the key as its accelerator wins.
  for (auto& b : buttons_)
    if (b->Visible() && b->Enabled() && IsAccel(key, b->Caption())) return b.get();
  return nullptr;
}

TI_EditButton* TI_EditButtons::ButtonAt(int x, int y) {
  // Buttons are tested in list order, so where buttons overlap the first one wins.
  for (auto& b : buttons_)
    if (b->HitTest(x, y)) return b.get();
  return nullptr;
}

bool TI_EditButtons::MouseEventAll(int x, int y, bool isMove, bool buttonDown) {
  // At design time the buttons do not react to the mouse.
  if (owner_ && owner_->ComponentState().Contains(csDesigning)) return false;
  bool changed = false;
  // Every button gets the event, so those the mouse has left go back up.
  for (auto& b : buttons_)
    changed |= b->MouseEvent(x, y, isMove, buttonDown);
  SetHovered(ButtonAt(x, y));
  return changed;
}

TPoint TI_EditButtons::ButtonPoint(const TI_EditButton& button, TPoint screen) {
  if (!button.ScreenCoords()) return owner_->ScreenToClient(screen);
  TRect window;
  GetWindowRect(owner_->Handle(), window);
  return {screen.X - window.Left, screen.Y - window.Top};
}

TI_EditButton* TI_EditButtons::ButtonAtScreen(TPoint screen) {
  for (auto& b : buttons_) {
    const TPoint p = ButtonPoint(*b, screen);
    if (b->HitTest(p.X, p.Y)) return b.get();
  }
  return nullptr;
}

bool TI_EditButtons::MouseEventAtScreen(TPoint screen, bool isMove, bool buttonDown) {
  if (owner_ && owner_->ComponentState().Contains(csDesigning)) return false;
  bool changed = false;
  for (auto& b : buttons_) {
    const TPoint p = ButtonPoint(*b, screen);
    changed |= b->MouseEvent(p.X, p.Y, isMove, buttonDown);
  }
  SetHovered(ButtonAtScreen(screen));
  return changed;
}

void TI_EditButtons::SetHovered(TI_EditButton* under) {
  // Current follows the button under the mouse even when the hover does not change. On a change,
  // the button left is told before the one entered.
  if (under) current_ = under;
  if (under == hovered_) return;
  TI_EditButton* left = hovered_;
  hovered_ = under;
  if (left) left->HoverChanged(false);
  if (under) under->HoverChanged(true);
}

void TI_EditButtons::ExcludeFromClip(HDC dc) {
  for (auto& b : buttons_)
    if (b->Visible()) {
      const TRect r = b->BoundsRect();
      // Visible buttons are cut out of the DC's clip region so later drawing through this DC
      // leaves them untouched.
      ExcludeClipRect(dc, r.Left, r.Top, r.Right, r.Bottom);
    }
}

void TI_EditButtons::PaintAll(HRGN clipRegion) {
  for (auto& b : buttons_)
    b->Paint(clipRegion);
}

void TI_EditButtons::HookOwner() {
  // The flag keeps a second hook from saving the collection's own procedure as previous_.
  if (hooked_ || !owner_) return;
  previous_ = owner_->WindowProc;
  // previous_ gets every message the collection does not consume. The lambda holds this, so the
  // collection has to unhook before it goes away, as the destructor and WM_DESTROY do.
  owner_->WindowProc = [this](TMessage& m) { OwnerWindowProc(m); };
  hooked_ = true;
}

void TI_EditButtons::UnhookOwner() {
  if (!hooked_) return;
  owner_->WindowProc = previous_;
  hooked_ = false;
}

TPoint TI_EditButtons::ScreenPoint(const TMessage& message, bool nonClient) {
  // Non-client mouse messages carry screen points, client ones client points.
  const TPoint p{message.XPos(), message.YPos()};
  return nonClient ? p : owner_->ClientToScreen(p);
}

void TI_EditButtons::OwnerWindowProc(TMessage& m) {
  switch (m.Msg) {
  case WM_NCHITTEST: {
    // The owner answers first; a point over any button is then reported as client area, so the
    // owner receives client mouse messages there.
    previous_(m);
    if (ButtonAtScreen({m.XPos(), m.YPos()})) m.Result = HTCLIENT;
    return;
  }
  case WM_MOUSEMOVE:
  case WM_NCMOUSEMOVE: {
    // Client moves carry the button flags in WParam; non-client ones carry a hit-test code, so the
    // key state is queried instead.
    const bool held =
        m.Msg == WM_MOUSEMOVE ? (m.WParam & MK_LBUTTON) != 0 : GetKeyState(VK_LBUTTON) < 0;
    MouseEventAtScreen(ScreenPoint(m, m.Msg == WM_NCMOUSEMOVE), true, held);
    break;
  }
  case WM_LBUTTONDOWN:
  case WM_LBUTTONDBLCLK:
  case WM_NCLBUTTONDOWN:
  case WM_NCLBUTTONDBLCLK:
  case WM_LBUTTONUP:
  case WM_NCLBUTTONUP: {
    // The non-client mouse messages form one range from WM_NCMOUSEMOVE to WM_NCLBUTTONDBLCLK;
    // double clicks count as presses.
    const bool nonClient = m.Msg >= WM_NCMOUSEMOVE && m.Msg <= WM_NCLBUTTONDBLCLK;
    const bool press = m.Msg != WM_LBUTTONUP && m.Msg != WM_NCLBUTTONUP;
    const TPoint p = ScreenPoint(m, nonClient);
    // Presses and releases over a button are handled here and not passed to the owner.
    if (ButtonAtScreen(p) && !owner_->ComponentState().Contains(csDesigning)) {
      MouseEventAtScreen(p, false, press);
      m.Result = 0;
      return;
    }
    // A release elsewhere still reaches the buttons so a pressed one goes back up; presses
    // elsewhere go only to the owner.
    if (!press) MouseEventAtScreen(p, false, false);
    break;
  }
  case WM_NCPAINT:
    previous_(m);
    // A WParam of 1 stands for the whole window, so only larger values are used as a clip region.
    PaintAll(m.WParam > 1 ? reinterpret_cast<HRGN>(m.WParam) : nullptr);
    return;
  case WM_ERASEBKGND:
    // The buttons are cut out of the erase clip, then the owner erases around them.
    ExcludeFromClip(reinterpret_cast<HDC>(m.WParam));
    break;
  case WM_SETFOCUS:
  case WM_KILLFOCUS:
    previous_(m);
    // Style-5 buttons repaint on focus changes because their down background depends on whether
    // the owner is the active control.
    for (auto& b : buttons_)
      if (b->DrawStyle() == 5) b->Paint();
    return;
  case WM_SIZE: {
    previous_(m);
    // dx and dy are the size change since the last WM_SIZE. E.g. a width change from 200 to 240
    // gives dx 40: anchor 1 moves by 40, anchor 9 by 20, and anchor 4 widens by 40 through
    // SetWidth, so a hidden button's parked width changes instead.
    const int dx = owner_->Width() - ownerSize_.cx, dy = owner_->Height() - ownerSize_.cy;
    ownerSize_ = {owner_->Width(), owner_->Height()};
    for (auto& b : buttons_) {
      switch (b->Anchor()) {
      case 1:
        b->left_ += dx;
        break;
      case 2:
        b->top_ += dy;
        break;
      case 3:
        b->left_ += dx, b->top_ += dy;
        break;
      case 4:
        b->SetWidth(b->Width() + dx);
        break;
      case 5:
        b->SetWidth(b->Width() + dx), b->top_ += dy;
        break;
      case 6:
        b->height_ += dy;
        break;
      case 7:
        b->height_ += dy, b->left_ += dx;
        break;
      case 8:
        b->SetWidth(b->Width() + dx), b->height_ += dy;
        break;
      case 9:
        b->left_ += dx / 2;
        break;
      case 10:
        b->left_ += dx / 2, b->top_ += dy / 2;
        break;
      default:
        break;
      }
    }
    return;
  }
  case CM_SHOWINGCHANGED:
    previous_(m);
    if (owner_->Showing()) PaintAll();
    return;
  case WM_DESTROY: {
    // The collection unhooks before passing WM_DESTROY on and calls a local copy of the saved
    // procedure, so it handles no more of the owner's messages.
    TWndMethod previous = previous_;
    UnhookOwner();
    previous(m);
    return;
  }
  default:
    break;
  }
  previous_(m);
}

namespace {
#pragma pack(push, 1)
// On-disk layout of one button, packed to 30 bytes with no padding; the assert keeps the written
// and read record the same size.
struct StoredButton {
  std::uint16_t Layout;
  std::int32_t UserValue;
  std::uint16_t DrawStyle;
  std::uint16_t ButtonStyle;
  std::int16_t Top, Left, Height, Width;
  std::int32_t ImageIndex;
  std::uint8_t Enabled;
  std::uint8_t Member;
  std::uint16_t Anchor;
  std::uint16_t DisabledStyle;
  std::uint8_t ScreenCoords;
  std::uint8_t AutoReset;
};
#pragma pack(pop)
static_assert(sizeof(StoredButton) == 30);
} // namespace

void TI_EditButtons::WriteData(TStream* stream) {
  const std::int32_t count = Count();
  // Layout: count (4 bytes), then per button the record size (4), the text lengths (4), the
  // record, the caption with its NUL, and the hint with its NUL when there is one.
  stream->WriteBuffer(&count, 4);
  for (auto& b : buttons_) {
    const std::int32_t size = sizeof(StoredButton);
    stream->WriteBuffer(&size, 4);
    // The low 16 bits hold the caption length plus its NUL, at least 1, so an empty caption still
    // writes one byte. The high 16 bits hold the hint length plus its NUL, or 0 with no hint
    // written. E.g. caption "OK" and no hint give 3.
    const std::uint32_t lengths =
        std::uint32_t(b->caption_.size() + 1) |
        (b->hint_.empty() ? 0u : std::uint32_t(b->hint_.size() + 1) << 16);
    stream->WriteBuffer(&lengths, 4);
    StoredButton r{};
    r.Layout = b->layout_;
    r.UserValue = b->userValue_;
    r.DrawStyle = b->drawStyle_;
    r.ButtonStyle = static_cast<std::uint16_t>(b->buttonStyle_);
    // Geometry is stored as 16-bit values.
    r.Top = static_cast<std::int16_t>(b->top_);
    r.Left = static_cast<std::int16_t>(b->left_);
    r.Height = static_cast<std::int16_t>(b->height_);
    r.Width = static_cast<std::int16_t>(b->Width());
    r.ImageIndex = b->imageIndex_;
    r.Enabled = b->enabled_;
    r.Member = b->member_;
    r.Anchor = b->anchor_;
    r.DisabledStyle = b->disabledStyle_;
    r.ScreenCoords = b->screenCoords_;
    r.AutoReset = b->autoReset_;
    stream->WriteBuffer(&r, sizeof r);
    stream->WriteBuffer(b->caption_.c_str(), std::int64_t(b->caption_.size()) + 1);
    if (!b->hint_.empty()) stream->WriteBuffer(b->hint_.c_str(), std::int64_t(b->hint_.size()) + 1);
  }
}

void TI_EditButtons::ReadData(TStream* stream) {
  // Reading replaces the whole collection.
  Clear();
  std::int32_t count = 0;
  stream->ReadBuffer(&count, 4);
  if (count < 0) throw EReadError("Stream-Lesefehler");
  // A length of 0 means no text was stored; otherwise the stored NUL is dropped and the text ends
  // at the first NUL it contains.
  auto readText = [&](std::uint32_t lengthWithNul) {
    if (lengthWithNul == 0) return AnsiString();
    AnsiString text = stream->ReadString(lengthWithNul);
    if (!text.empty() && text.back() == '\0') text.pop_back();
    return AnsiString(text.c_str());
  };
  for (std::int32_t i = 0; i < count; ++i) {
    std::int32_t size = 0;
    std::uint32_t lengths = 0;
    stream->ReadBuffer(&size, 4);
    stream->ReadBuffer(&lengths, 4);
    // Records shorter than this one are rejected; longer ones are read for their first 30 bytes
    // and the rest is skipped.
    if (size < std::int32_t(sizeof(StoredButton))) throw EReadError("Stream-Lesefehler");
    StoredButton r{};
    stream->ReadBuffer(&r, sizeof r);
    if (size > std::int32_t(sizeof r)) stream->Seek(size - std::int32_t(sizeof r), soCurrent);
    // Add supplies the collection's image list and colour, which the record does not hold; anchor
    // and coordinate mode are then overwritten from the record.
    TI_EditButton* b = Add();
    // Out-of-range values are clamped: layout to 4, anchor to 10 and disabled style to 3. The draw
    // style goes through SetDrawStyle, which turns anything above 6 into 1.
    b->layout_ = static_cast<std::uint8_t>(std::min<std::uint16_t>(r.Layout, 4));
    b->userValue_ = r.UserValue;
    b->SetDrawStyle(static_cast<std::uint8_t>(std::min<std::uint16_t>(r.DrawStyle, 255)));
    b->buttonStyle_ = r.ButtonStyle == 1 ? esDropDown : esNormal;
    b->top_ = r.Top;
    b->left_ = r.Left;
    b->height_ = r.Height;
    // width_ is set directly and visibility is not stored, so the width lands in the visible slot.
    b->width_ = r.Width;
    b->imageIndex_ = r.ImageIndex;
    b->enabled_ = r.Enabled != 0;
    b->member_ = r.Member != 0;
    b->anchor_ = static_cast<std::uint8_t>(std::min<std::uint16_t>(r.Anchor, 10));
    b->disabledStyle_ = static_cast<std::uint8_t>(std::min<std::uint16_t>(r.DisabledStyle, 3));
    b->screenCoords_ = r.ScreenCoords != 0;
    b->autoReset_ = r.AutoReset != 0;
    b->caption_ = readText(lengths & 0xFFFF);
    b->hint_ = readText(lengths >> 16);
  }
}

void InitEditButtons() {
  TFormatSettings& formats = FormatSettings();
  // E.g. a '.' separator gives "dd.mm.yyyy".
  const AnsiString separator(1, formats.DateSeparator);
  formats.ShortDateFormat = "dd" + separator + "mm" + separator + "yyyy";
}
