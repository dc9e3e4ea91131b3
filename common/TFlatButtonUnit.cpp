/*
 * Implements the flat push button declared in the header: it registers the published properties
 * and events, keeps one process-wide hover timer, toggles grouped buttons through a broadcast
 * message, handles keys and mouse in KeyDown, KeyUp and Dispatch, and paints through an off-screen
 * bitmap. Hover works like this: a mouse move calls UpdateHoverAt, and EnterHover makes this
 * button the single holder in g_hoverButton. It then starts the 100 ms timer, whose handler calls
 * LeaveHover once the cursor is over another control. The first constructor creates the timer and
 * the last destructor frees it. state_, down_, hover_ and capture_ decide how Paint draws the
 * background, border and glyph cell.
 */
#include "common/TFlatButtonUnit.h"

#include "common/sTrans.h"
#include "platform/rtl/CodePages.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Published.h"
#include "platform/ui/StdCtrls.h"

#include <algorithm>

namespace {

// Shared by all buttons of the process.
TTimer* g_timer = nullptr;
// The one button that holds the hover, or nullptr. The timer handler reads it on every tick, so it
// must be cleared before its button goes away.
TFlatButton* g_hoverButton = nullptr;
// Live TFlatButton instances. The timer is created when this goes from 0 to 1 and freed when it
// returns to 0.
int g_buttonCount = 0;

// The flat style's colour utility: a colour made lighter or darker by a percentage.
TColor Lighter(TColor colour, int percent) {
  // ColorToRGB first resolves system colours. Each channel then moves percent of the way toward
  // 255 with integer division, e.g. v=100 at 10% gives 100 + 155*10/100 = 115.
  const TColor c = ColorToRGB(colour);
  auto up = [&](int v) { return v + (255 - v) * percent / 100; };
  return RGB(up(GetRValue(c)), up(GetGValue(c)), up(GetBValue(c)));
}
TColor Darker(TColor colour, int percent) {
  const TColor c = ColorToRGB(colour);
  // Each channel loses percent of itself, e.g. v=200 at 50% gives 200 - 100 = 100, and 0% leaves
  // the colour unchanged.
  auto down = [&](int v) { return v - v * percent / 100; };
  return RGB(down(GetRValue(c)), down(GetGValue(c)), down(GetBValue(c)));
}

// "<br>" in any letter case becomes a line break.
AnsiString BreakLines(const AnsiString& caption) {
  AnsiString result;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    // The i + 3 < size test keeps caption[i + 3] in range. After a match, i += 3 plus the loop's
    // ++i skips all four characters, so "A<Br>B" becomes "A\r\nB".
    if (caption[i] == '<' && i + 3 < caption.size() && AnsiUpperChar(caption[i + 1]) == 'B' &&
        AnsiUpperChar(caption[i + 2]) == 'R' && caption[i + 3] == '>') {
      result += "\r\n";
      i += 3;
    } else {
      result += caption[i];
    }
  }
  return result;
}

// The platform's speed-button layout: where the glyph and the caption go in the client area.
void CalcButtonLayout(TCanvas* canvas, const TRect& client, TPoint offset,
                      const AnsiString& caption, TSize glyphSize, TButtonLayout layout, int margin,
                      int spacing, TPoint& glyphPos, TRect& textBounds) {
  // The caption is measured with DT_CALCRECT in the canvas's current font, so callers must assign
  // the font first, as Paint does. An empty caption measures 0x0.
  const TPoint clientSize{client.Width(), client.Height()};
  TPoint textSize{0, 0};
  if (!caption.empty()) {
    TRect r = Rect(0, 0, clientSize.X, 0);
    canvas->RequiredState({csHandleValid, csFontValid});
    DrawText(canvas->Handle(), caption, r, DT_CALCRECT);
    textSize = Point(r.Width(), r.Height());
  }
  TPoint textPos{0, 0};
  glyphPos = Point(0, 0);
  const bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;
  if (horizontal) {
    // On the cross axis glyph and text are centred separately, and +1 rounds an odd remainder
    // down-right, e.g. client height 25 with a 16-pixel glyph gives (25-16+1)/2 = 5.
    glyphPos.Y = (clientSize.Y - glyphSize.cy + 1) / 2;
    textPos.Y = (clientSize.Y - textSize.Y + 1) / 2;
  } else {
    glyphPos.X = (clientSize.X - glyphSize.cx + 1) / 2;
    textPos.X = (clientSize.X - textSize.X + 1) / 2;
  }
  // With no text or no glyph there is nothing to separate, so any spacing, including -1, becomes
  // 0.
  if (textSize.X == 0 || glyphSize.cx == 0) spacing = 0;
  // Margin -1 and spacing -1 split the free space into equal thirds, e.g. width 100, glyph 16,
  // text 40 gives margin = spacing = (100-56)/3 = 14.
  if (margin == -1) {
    if (spacing == -1) {
      const TPoint total{glyphSize.cx + textSize.X, glyphSize.cy + textSize.Y};
      margin = horizontal ? (clientSize.X - total.X) / 3 : (clientSize.Y - total.Y) / 3;
      spacing = margin;
    } else {
      const TPoint total{glyphSize.cx + spacing + textSize.X, glyphSize.cy + spacing + textSize.Y};
      margin = horizontal ? (clientSize.X - total.X + 1) / 2 : (clientSize.Y - total.Y + 1) / 2;
    }
  } else if (spacing == -1) {
    // A fixed margin with spacing -1 puts the text midway through what is left after the margin
    // and glyph, e.g. width 100, margin 10, glyph 16, text 40 gives spacing (74-40)/2 = 17.
    const TPoint total{clientSize.X - (margin + glyphSize.cx),
                       clientSize.Y - (margin + glyphSize.cy)};
    spacing = horizontal ? (total.X - textSize.X) / 2 : (total.Y - textSize.Y) / 2;
  }
  switch (layout) {
  case blGlyphLeft:
    glyphPos.X = margin;
    textPos.X = glyphPos.X + glyphSize.cx + spacing;
    break;
  case blGlyphRight:
    glyphPos.X = clientSize.X - margin - glyphSize.cx;
    textPos.X = glyphPos.X - spacing - textSize.X;
    break;
  case blGlyphTop:
    glyphPos.Y = margin;
    textPos.Y = glyphPos.Y + glyphSize.cy + spacing;
    break;
  case blGlyphBottom:
    glyphPos.Y = clientSize.Y - margin - glyphSize.cy;
    textPos.Y = glyphPos.Y - spacing - textSize.Y;
    break;
  }
  // Positions so far are relative to the client size. They are moved to the client origin and by
  // the press offset (1,1 when pressed) so the content appears to sink.
  glyphPos.X += client.Left + offset.X;
  glyphPos.Y += client.Top + offset.Y;
  textBounds = Bounds(textPos.X + client.Left + offset.X, textPos.Y + client.Top + offset.Y,
                      textSize.X, textSize.Y);
}

// Draws a bitmap with the pixels of its bottom-left colour left out.
void DrawMasked(TCanvas* canvas, TBitmap& cell, int x, int y) {
  // The bottom-left pixel gives the transparent colour, and every other pixel is set one at a
  // time. The packed 0xRRGGBB value from PixelRGB is unpacked into RGB for SetPixel.
  canvas->RequiredState({csHandleValid});
  HDC dc = canvas->Handle();
  const std::uint32_t transparent = cell.PixelRGB(0, cell.Height() - 1);
  for (int py = 0; py < cell.Height(); ++py)
    for (int px = 0; px < cell.Width(); ++px) {
      const std::uint32_t rgb = cell.PixelRGB(px, py);
      if (rgb != transparent)
        SetPixel(dc, x + px, y + py, RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
    }
}

} // namespace

// Registers each event and property under its published name. Enum and set properties pass their
// value-name lists, and a few pass an explicit published type name.
RP_IMPLEMENT_CLASS(TFlatButton, TCustomControl) {
  using T = TFlatButton;
  c.template Event<void(TObject*, bool)>("OnLeftRightKeyPressed", "TLeftRightKeyPressed",
                                         &T::OnLeftRightKeyPressed);
  c.template Event<void(TObject*, std::uint16_t)>("OnAlpha", "TAlphaKeyPressed", &T::OnAlpha);
  c.template Event<void(TObject*, bool&)>("OnUp", "TUpPressed", &T::OnUp);
  c.template Event<void(TObject*, bool&)>("OnDown", "TDownPressed", &T::OnDown);
  c.template Event<void(TWinControl*&, TWinControl*&, std::uint16_t, bool&)>(
      "OnSelectNext", "TSelectNext", &T::OnSelectNext);
  c.Property("TransparentMode", &T::TransparentMode, &T::SetTransparentMode,
             TFlatButtonUnit::kTransparentModeNames);
  c.Property("Default", &T::Default, &T::SetDefault);
  c.Property("AllowAllUp", &T::AllowAllUp, &T::SetAllowAllUp);
  c.Property("Color", &T::Color, &T::SetColor, "TColor");
  c.Property("ColorFocused", &T::ColorFocused, &T::SetColorFocused, "TColor");
  c.Property("ColorDown", &T::ColorDown, &T::SetColorDown, "TColor");
  c.Property("ColorBorder", &T::ColorBorder, &T::SetColorBorder, "TColor");
  c.Property("ColorHighLight", &T::ColorHighLight, &T::SetColorHighLight, "TColor");
  c.Property("ColorShadow", &T::ColorShadow, &T::SetColorShadow, "TColor");
  c.Property("AdvColorFocused", &T::AdvColorFocused, &T::SetAdvColorFocused);
  c.Property("AdvColorDown", &T::AdvColorDown, &T::SetAdvColorDown);
  c.Property("AdvColorBorder", &T::AdvColorBorder, &T::SetAdvColorBorder);
  c.Property("UseAdvColors", &T::UseAdvColors, &T::SetUseAdvColors);
  c.Property("GroupIndex", &T::GroupIndex, &T::SetGroupIndex);
  c.Property("Down", &T::Down, &T::SetDown);
  c.Property("Caption", &T::Caption, &T::SetCaption, "TCaption");
  c.Property("Enabled", &T::Enabled, &T::SetEnabled);
  c.Property("Font", &T::Font, &T::SetFont);
  c.Property("Glyph", &T::Glyph, &T::SetGlyph);
  c.Property("Layout", &T::Layout, &T::SetLayout, kButtonLayoutNames);
  c.Property("Margin", &T::Margin, &T::SetMargin);
  c.Property("NumGlyphs", &T::NumGlyphs, &T::SetNumGlyphs, "TNumGlyphs");
  c.Property("ParentFont", &T::ParentFont, &T::SetParentFont);
  c.Property("ParentColor", &T::ParentColor, &T::SetParentColor);
  c.Property("ParentShowHint", &T::ParentShowHint, &T::SetParentShowHint);
  c.Property("ShowHint", &T::ShowHint, &T::SetShowHint);
  c.Property("TabStop", &T::TabStop, &T::SetTabStop);
  c.Property("TabOrder", &T::TabOrder, &T::SetTabOrder, "TTabOrder");
  c.Property("Spacing", &T::Spacing, &T::SetSpacing);
  c.Property("ModalResult", &T::ModalResult, &T::SetModalResult, "TModalResult");
  c.Property("Visible", &T::Visible, &T::SetVisible);
  ui_published::MouseEvents(c);
  c.Property("Anchors", &T::Anchors, &T::SetAnchors, kAnchorsNames);
  c.Property("Constraints", &T::Constraints, &T::SetConstraints);
  c.Property("VKKey", &T::VKKey, &T::SetVKKey);
  c.template Event<void(TObject*, bool&)>("OnBeforeClick", "TBeforeClick", &T::OnBeforeClick);
  c.Property("Round", &T::Round, &T::SetRound);
}

TFlatButton::TFlatButton(TComponent* owner)
    : TCustomControl(owner), glyph_(std::make_unique<TBitmap>()) {
  // Only the first button creates the timer, unowned and disabled, ticking every 100 ms once
  // enabled. Later buttons reuse it.
  if (g_buttonCount++ == 0) {
    g_timer = new TTimer(nullptr);
    g_timer->SetEnabled(false);
    g_timer->SetInterval(100);
  }
  // Keeps the current position and sets the default 25x25 size.
  SetBounds(Left(), Top(), 25, 25);
  SetControlStyle(TControlStyle{csCaptureMouse, csOpaque, csDoubleClicks});
  SetParentFont(true);
  SetColor(static_cast<TColor>(0xE1EAEB));
  SetParentColor(true);
  // Any change to the glyph bitmap, including the Assign in SetGlyph, repaints the button.
  glyph_->OnChange = TNotifyEvent(this, [this](TObject*) { Invalidate(); });
}

TFlatButton::~TFlatButton() {
  // A button that holds the hover gives it up first, so the shared timer stops before it could
  // reach a destroyed button.
  if (g_hoverButton == this) {
    g_hoverButton = nullptr;
    if (g_timer != nullptr) g_timer->SetEnabled(false);
  }
  glyph_.reset();
  // The last button to go frees the shared timer and sets it back to nullptr.
  if (--g_buttonCount == 0) FreeAndNil(g_timer);
}

TTimer* TFlatButton::SharedTimer() {
  return g_timer;
}

TFlatButton* TFlatButton::HoverButton() {
  return g_hoverButton;
}

// --- properties

void TFlatButton::SetTransparentMode(TFlatButtonUnit::TTransparentMode value) {
  transparentMode_ = value;
  Invalidate();
}

void TFlatButton::SetDefault(bool value) {
  if (default_ == value) return;
  default_ = value;
  // The parent form receives CM_FOCUSCHANGED with its current active control, as if focus had just
  // moved, so it handles the new default setting at once.
  if (TCustomForm* form = GetParentForm(this))
    form->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(form->ActiveControl()));
  Invalidate();
}

void TFlatButton::SetAllowAllUp(bool value) {
  if (allowAllUp_ == value) return;
  allowAllUp_ = value;
  // TellGroup broadcasts to the siblings, and the CM_BUTTONPRESSED handler copies the sender's
  // allowAllUp_, so setting it on one button spreads to its whole group.
  TellGroup();
}

#define FLAT_COLOUR_SETTER(Name, field)                                                            \
  void TFlatButton::Set##Name(TColor value) {                                                      \
    if (field == value) return;                                                                    \
    field = value;                                                                                 \
    Invalidate();                                                                                  \
  }
FLAT_COLOUR_SETTER(ColorFocused, colorFocused_)
FLAT_COLOUR_SETTER(ColorDown, colorDown_)
FLAT_COLOUR_SETTER(ColorBorder, colorBorder_)
FLAT_COLOUR_SETTER(ColorHighLight, colorHighLight_)
FLAT_COLOUR_SETTER(ColorShadow, colorShadow_)
#undef FLAT_COLOUR_SETTER

void TFlatButton::SetAdvColorFocused(int value) {
  // Percentages are clamped to 0..100 and only take effect through DeriveColors when UseAdvColors
  // is on.
  advColorFocused_ = std::clamp(value, 0, 100);
  DeriveColors();
}
void TFlatButton::SetAdvColorDown(int value) {
  advColorDown_ = std::clamp(value, 0, 100);
  DeriveColors();
}
void TFlatButton::SetAdvColorBorder(int value) {
  advColorBorder_ = std::clamp(value, 0, 100);
  DeriveColors();
}

void TFlatButton::SetUseAdvColors(bool value) {
  if (useAdvColors_ == value) return;
  useAdvColors_ = value;
  // Turning derived colours on also makes the button follow its parent's colour, the base of the
  // derivation.
  SetParentColor(value);
  DeriveColors();
}

void TFlatButton::DeriveColors() {
  // The three colours are computed from Color() only while useAdvColors_ is set; otherwise the
  // values set by hand stay. Example: white with the defaults 10/10/50 gives focused white, down
  // 230 per channel and border 128 per channel.
  if (useAdvColors_) {
    colorFocused_ = Lighter(Color(), advColorFocused_);
    colorDown_ = Darker(Color(), advColorDown_);
    colorBorder_ = Darker(Color(), advColorBorder_);
  }
  Invalidate();
}

void TFlatButton::SetGroupIndex(int value) {
  if (groupIndex_ == value) return;
  groupIndex_ = value;
  TellGroup();
}

void TFlatButton::SetDown(bool value) {
  // A button outside any group can never stay down. A down button cannot be raised again unless
  // AllowAllUp is set, e.g. group 1, down, AllowAllUp false: SetDown(false) does nothing.
  if (groupIndex_ == 0) value = false;
  if (value == down_) return;
  if (down_ && !allowAllUp_) return;
  down_ = value;
  if (value) {
    if (state_ == bsUp) Invalidate();
    // Going down makes the state exclusive and broadcasts, so the other down button of the group
    // releases itself.
    state_ = bsExclusive;
    TellGroup();
  } else {
    state_ = bsUp;
    Repaint();
  }
}

void TFlatButton::TellGroup() {
  // Nothing is sent without a group or a parent. The message carries the group in WParam and the
  // sender in LParam, and the handler skips the sender's own copy.
  if (groupIndex_ == 0 || Parent() == nullptr) return;
  TMessage m{CM_BUTTONPRESSED, static_cast<WPARAM>(groupIndex_), reinterpret_cast<LPARAM>(this), 0};
  Parent()->Broadcast(m);
}

void TFlatButton::SetGlyph(TBitmap* value) {
  glyph_->Assign(value);
  // The cell count is guessed only when the width is an exact multiple of the height, e.g. 64x16
  // gives 4, 80x16 gives 5 and so 1, and 50x16 leaves numGlyphs_ unchanged.
  if (!glyph_->Empty() && glyph_->Height() > 0 && glyph_->Width() % glyph_->Height() == 0) {
    const int cells = glyph_->Width() / glyph_->Height();
    numGlyphs_ = cells > 4 ? 1 : cells;
  }
  Invalidate();
}

void TFlatButton::SetLayout(TButtonLayout value) {
  layout_ = value;
  Invalidate();
}

void TFlatButton::SetMargin(int value) {
  // -1 is the automatic margin of CalcButtonLayout, and anything below it is ignored.
  if (value < -1) return;
  margin_ = value;
  Invalidate();
}

void TFlatButton::SetNumGlyphs(int value) {
  // Clamped to 1..4 because Paint indexes its cell table with numGlyphs_ - 1.
  numGlyphs_ = std::clamp(value, 1, 4);
  Invalidate();
}

void TFlatButton::SetSpacing(int value) {
  spacing_ = value;
  Invalidate();
}

void TFlatButton::SetVKKey(const AnsiString& value) {
  vkKey_ = value;
  Repaint();
}

void TFlatButton::SetRound(int value) {
  if (value == round_) return;
  // The region is applied here and again at each Paint. ApplyRound does nothing until the window
  // handle exists.
  round_ = std::clamp(value, 0, 100);
  ApplyRound();
  Invalidate();
}

void TFlatButton::ApplyRound() {
  if (round_ > 0 && HandleAllocated())
    SetWindowRgn(Handle(), CreateRoundRectRgn(0, 0, Width(), Height(), round_, round_), false);
}

// --- hover

void TFlatButton::ReleaseTimer() {
  // Only the holder may release. OnTimer is cleared as well as disabled, so no handler still
  // refers to the old holder.
  if (g_hoverButton != this) return;
  g_hoverButton = nullptr;
  if (g_timer != nullptr) {
    g_timer->SetEnabled(false);
    g_timer->OnTimer = nullptr;
  }
}

void TFlatButton::EnterHover() {
  // The timer is stopped while its handler is replaced and then restarted. The captureless lambda
  // reads g_hoverButton on each tick and makes the holder leave once the control under the cursor
  // differs.
  if (g_timer == nullptr) return;
  g_timer->SetEnabled(false);
  g_hoverButton = this;
  g_timer->OnTimer = TNotifyEvent(this, [](TObject*) {
    TFlatButton* holder = g_hoverButton;
    if (holder == nullptr) return;
    if (PlatformServices().ControlAtPos(PlatformServices().CursorPos()) != holder)
      holder->LeaveHover();
  });
  g_timer->SetEnabled(true);
  if (!hover_) {
    hover_ = true;
    Invalidate();
  }
}

void TFlatButton::LeaveHover() {
  // Ignored while disabled or while a press is captured, so dragging off a pressed button keeps
  // its hover and timer. A focused button keeps hover_ set for the keyboard highlight, but the
  // timer is still released.
  if (!Enabled() || capture_) return;
  if (hover_ && !focused_) hover_ = false;
  ReleaseTimer();
  Invalidate();
}

void TFlatButton::UpdateHoverAt(TPoint screenPoint) {
  // Only acts when this button is really under the point. It takes the hover from any other
  // holder, but enters hover only while the application has an active form.
  if (PlatformServices().ControlAtPos(screenPoint) != this) return;
  if (g_hoverButton != nullptr && g_hoverButton != this) g_hoverButton->LeaveHover();
  if (Screen()->ActiveForm() != nullptr) EnterHover();
}

bool TFlatButton::Inside(int x, int y) {
  // Client-coordinate hit test used on mouse move and mouse up to decide between the pressed and
  // raised look and whether a release clicks.
  return x >= 0 && x < ClientWidth() && y >= 0 && y <= ClientHeight();
}

void TFlatButton::SetState(TButtonState value) {
  if (state_ == value) return;
  state_ = value;
  Invalidate();
}

// --- clicks, keys, focus

void TFlatButton::Click() {
  // OnBeforeClick can clear clicked to cancel everything. The modal result is set before the
  // inherited Click runs the OnClick handlers, and an attached popup menu opens at the button's
  // bottom-left corner.
  if (!Enabled() || !Visible()) return;
  bool clicked = true;
  OnBeforeClick(this, clicked);
  if (!clicked) return;
  if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(modalResult_);
  TCustomControl::Click();
  if (auto* menu = dynamic_cast<TPopupMenu*>(PopupMenu())) {
    const TPoint at = ClientToScreen(Point(0, Height()));
    menu->SetPopupComponent(this);
    menu->Popup(at.X, at.Y);
  }
}

void TFlatButton::MoveFocus(bool forward, std::uint16_t key) {
  // The tab-order list comes from the Owner, not the Parent. When this button is missing from it,
  // start is -1 or count, so the first step lands on index 0 or count-1.
  auto* owner = dynamic_cast<TWinControl*>(Owner());
  if (owner == nullptr) return;
  std::vector<TWinControl*> list;
  owner->GetTabOrderList(list);
  if (list.empty()) return;
  const int count = static_cast<int>(list.size());
  const auto self = std::find(list.begin(), list.end(), this);
  int start = self == list.end() ? (forward ? -1 : count) : static_cast<int>(self - list.begin());
  TWinControl* found = nullptr;
  for (int n = 1; n <= count && found == nullptr; ++n) {
    // The double modulo keeps the index non-negative when wrapping, e.g. start 0, backward, count
    // 5: ((0-1)%5+5)%5 = 4. At most count steps are tried, so the search can end back on this
    // button.
    const int i = ((start + (forward ? n : -n)) % count + count) % count;
    TWinControl* candidate = list[static_cast<std::size_t>(i)];
    if (candidate->CanFocus() && candidate->TabStop()) found = candidate;
  }
  if (found == nullptr) return;
  TWinControl* source = this;
  bool accept = true;
  // OnSelectNext may replace the target or clear accept to keep the focus where it is.
  OnSelectNext(source, found, key, accept);
  if (accept && found != nullptr) found->SetFocus();
}

void TFlatButton::KeyDown(std::uint16_t& key, TShiftState shift) {
  const std::uint16_t code = key;
  // Space only shows the press (or toggles a grouped button); the click itself fires in KeyUp.
  if (code == VK_SPACE) {
    if (groupIndex_ != 0)
      SetDown(!down_);
    else
      SetState(bsDown);
    Invalidate();
  }
  if (code == VK_RETURN) {
    // Shift is checked through both physical shift keys and the shift state. Enter then moves
    // focus backward with Shift and forward without it, and zeroing key keeps the inherited
    // handler from seeing it.
    const bool backward =
        GetKeyState(VK_LSHIFT) < 0 || GetKeyState(VK_RSHIFT) < 0 || shift.Contains(ssShift);
    MoveFocus(!backward, code);
    key = 0;
    return;
  }
  if (code == VK_BACK) MoveFocus(false, code);
  // Every other key except Escape is offered to OnSelectNext with no source and no destination,
  // and focus moves only if the handler supplies a focusable control.
  if (code != VK_ESCAPE) {
    TWinControl* source = nullptr;
    TWinControl* dest = nullptr;
    bool accept = true;
    OnSelectNext(source, dest, code, accept);
    if (accept && dest != nullptr && dest->CanFocus()) dest->SetFocus();
  }
  TCustomControl::KeyDown(key, shift);
}

void TFlatButton::KeyUp(std::uint16_t& key, TShiftState shift) {
  // On release of Space an ungrouped button returns to up before Click, which matches the press
  // shown in KeyDown.
  if (key == VK_SPACE) {
    if (groupIndex_ == 0) state_ = bsUp;
    Click();
    Invalidate();
  }
  TCustomControl::KeyUp(key, shift);
}

void TFlatButton::Dispatch(TMessage& m) {
  switch (m.Msg) {
  case CN_KEYDOWN: {
    // Left and right arrows are always consumed after raising their event. Up and down are
    // consumed only when a handler is assigned and clears accept; otherwise they fall through to
    // the inherited handling.
    const int key = m.CharCode();
    if (key == VK_LEFT || key == VK_RIGHT) {
      OnLeftRightKeyPressed(this, key == VK_RIGHT);
      m.Result = 1;
      return;
    }
    if ((key == VK_UP && OnUp.Assigned()) || (key == VK_DOWN && OnDown.Assigned())) {
      bool accept = true;
      if (key == VK_UP)
        OnUp(this, accept);
      else
        OnDown(this, accept);
      if (!accept) {
        m.Result = 1;
        return;
      }
    }
    // 48..90 spans the virtual-key codes of '0'..'9' and 'A'..'Z', including the few codes between
    // them.
    if (key >= 48 && key <= 90) OnAlpha(this, static_cast<std::uint16_t>(key));
    break;
  }
  case WM_LBUTTONDOWN:
    // The press look is skipped for a button already down. capture_ marks that the press began
    // here, which WM_MOUSEMOVE and WM_LBUTTONUP rely on.
    if (Enabled()) {
      if (!down_) SetState(bsDown);
      capture_ = true;
      if (CanFocus()) SetFocus();
    }
    break;
  case WM_LBUTTONDBLCLK:
    if (down_) OnDblClick(this);
    break;
  case WM_MOUSEMOVE: {
    // While captured, the look follows the pointer: a down group button stays exclusive, others
    // show pressed inside and raised outside.
    TCustomControl::Dispatch(m);
    UpdateHoverAt(ClientToScreen(Point(m.XPos(), m.YPos())));
    if (capture_) SetState(down_ ? bsExclusive : Inside(m.XPos(), m.YPos()) ? bsDown : bsUp);
    return;
  }
  case WM_LBUTTONUP: {
    // A release counts only for a press that began on this button. Clearing capture_ first lets
    // the LeaveHover calls below take effect.
    TCustomControl::Dispatch(m);
    if (!capture_) return;
    capture_ = false;
    const bool inside = Inside(m.XPos(), m.YPos());
    if (groupIndex_ == 0) {
      state_ = bsUp;
      if (inside) {
        hover_ = false;
        Invalidate();
      }
    } else if (inside) {
      SetDown(!down_);
      if (down_) Repaint();
    } else {
      if (down_) state_ = bsExclusive;
      Invalidate();
    }
    if (inside)
      Click();
    else
      LeaveHover();
    // Hover is recomputed from where the cursor actually is, since the release may end over
    // another control.
    const TPoint cursor = ClientToScreen(Point(m.XPos(), m.YPos()));
    if (PlatformServices().ControlAtPos(cursor) == this)
      UpdateHoverAt(cursor);
    else
      LeaveHover();
    return;
  }
  case CM_BUTTONPRESSED: {
    // Within the same group, a down receiver releases when the sender is down, and every member
    // adopts the sender's AllowAllUp. The message is not passed on.
    auto* sender = reinterpret_cast<TFlatButton*>(m.LParam);
    if (static_cast<int>(m.WParam) == groupIndex_ && sender != this && sender != nullptr) {
      if (sender->down_ && down_) {
        down_ = false;
        state_ = bsUp;
        Invalidate();
      }
      allowAllUp_ = sender->allowAllUp_;
    }
    return;
  }
  case CM_DIALOGCHAR:
    // Alt plus the caption's accelerator presses a grouped button down and clicks. Result 1 marks
    // the character handled. The inherited handler is never called for this message.
    if (CanFocus() &&
        (KeyDataToShiftState(m.KeyData()).Contains(ssAlt) || GetKeyState(VK_MENU) < 0) &&
        IsAccel(static_cast<char>(m.CharCode()), Caption()) && Enabled() && Visible()) {
      if (groupIndex_ != 0) SetDown(true);
      Click();
      m.Result = 1;
    }
    return;
  case CM_ENABLEDCHANGED:
    // Disabling drops the hover and the timer. Paint restores bsUp or bsExclusive once the control
    // is enabled again.
    if (!Enabled()) {
      hover_ = false;
      state_ = bsDisabled;
      ReleaseTimer();
    }
    Invalidate();
    break;
  case CM_FONTCHANGED:
  case CM_TEXTCHANGED:
    Invalidate();
    break;
  case CM_SYSCOLORCHANGE:
  case CM_PARENTCOLORCHANGED:
    // With derived colours, the inherited handler runs first to take the new parent colour, and
    // the three colours are then recomputed from it.
    if (useAdvColors_) {
      TCustomControl::Dispatch(m);
      SetParentColor(true);
      DeriveColors();
      return;
    }
    Invalidate();
    break;
  case CM_ENTER:
    // Keyboard focus shows the hover look. On exit focused_ is cleared before LeaveHover, so
    // LeaveHover can also clear hover_.
    focused_ = true;
    if (Enabled()) hover_ = true;
    Invalidate();
    break;
  case CM_EXIT:
    focused_ = false;
    TCustomControl::Dispatch(m);
    LeaveHover();
    return;
  case WM_MOVE:
  case WM_SIZE:
    // Transparent buttons show a copy of the parent behind them, so moving or resizing must
    // repaint it.
    if (transparentMode_ != tmNone) Invalidate();
    break;
  case WM_ERASEBKGND:
    // Paint covers the whole client area from its work bitmap, so skipping the erase avoids a
    // flash of background.
    m.Result = 1;
    return;
  default:
    break;
  }
  TCustomControl::Dispatch(m);
}

// --- painting

void TFlatButton::Paint() {
  const int w = ClientWidth(), h = ClientHeight();
  ApplyRound();
  // The state is first brought in line with Enabled, since enabling and disabling may happen
  // without a state change.
  if (Enabled() && state_ == bsDisabled)
    state_ = down_ && groupIndex_ != 0 ? bsExclusive : bsUp;
  else if (!Enabled()) {
    state_ = bsDisabled;
    capture_ = false;
  }
  TBitmap work;
  work.SetSize(w, h);
  TCanvas* canvas = work.Canvas();
  canvas->Font()->Assign(Font());
  const AnsiString caption = BreakLines(Caption());
  // The strip is cut into numGlyphs_ equal cells, e.g. a 64x16 strip with 4 cells gives 16x16
  // cells.
  const int cellWidth = glyph_->Empty() ? 0 : glyph_->Width() / numGlyphs_;
  const TSize glyphSize{cellWidth, glyph_->Empty() ? 0 : glyph_->Height()};
  const TPoint offset = state_ == bsDown || state_ == bsExclusive ? Point(1, 1) : Point(0, 0);
  TPoint glyphPos;
  TRect textBounds;
  CalcButtonLayout(canvas, Rect(0, 0, w, h), offset, caption, glyphSize, layout_, margin_, spacing_,
                   glyphPos, textBounds);

  // Background.
  auto fill = [&](TColor colour) {
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(colour);
    canvas->FillRect(Rect(0, 0, w, h));
  };
  // tmAlways always shows the parent image. tmNotFocused shows it only while the button is not
  // hovered and otherwise fills by state. tmNone fills by state alone.
  if (transparentMode_ == tmAlways || (transparentMode_ == tmNotFocused && !hover_)) {
    fill(Color());
    PaintParentImage(this, canvas);
  } else if (transparentMode_ == tmNotFocused) {
    fill(state_ == bsDisabled ? Color() : state_ == bsDown ? colorDown_ : colorFocused_);
  } else {
    switch (state_) {
    case bsUp:
      fill(hover_ ? colorFocused_ : Color());
      break;
    case bsDisabled:
      fill(Color());
      break;
    case bsDown:
      fill(colorDown_);
      break;
    case bsExclusive:
      fill(hover_ ? colorFocused_ : colorDown_);
      break;
    }
  }

  // Border.
  if (round_ == 0) {
    // Rounded buttons get no frame. Pressed states draw sunken (shadow top-left), hover raised,
    // and a raised default button a 2-pixel border.
    TRect frame = Rect(0, 0, w, h);
    if (state_ == bsDown || state_ == bsExclusive)
      Frame3D(canvas, frame, colorShadow_, colorHighLight_, 1);
    else if (state_ == bsUp && hover_)
      Frame3D(canvas, frame, colorHighLight_, colorShadow_, 1);
    else if (state_ == bsUp && default_)
      Frame3D(canvas, frame, colorBorder_, colorBorder_, 2);
    else
      Frame3D(canvas, frame, colorBorder_, colorBorder_, 1);
  }

  // Glyph: the cell of the state.
  if (!glyph_->Empty()) {
    static const int cells[4][4] = {
        // up, disabled, down, exclusive
        {0, 0, 0, 0},
        {0, 1, 0, 0},
        {0, 1, 2, 2},
        {0, 1, 2, 3},
    };
    // Row numGlyphs_-1, column by state, e.g. 2 cells disabled gives cell 1, 3 cells exclusive
    // gives cell 2, and 1 cell always gives cell 0.
    const int cell = cells[numGlyphs_ - 1][state_ == bsUp         ? 0
                                           : state_ == bsDisabled ? 1
                                           : state_ == bsDown     ? 2
                                                                  : 3];
    TBitmap image;
    image.SetSize(cellWidth, glyphSize.cy);
    image.Canvas()->CopyRect(Rect(0, 0, cellWidth, glyphSize.cy), glyph_->Canvas(),
                             Bounds(cell * cellWidth, 0, cellWidth, glyphSize.cy));
    if (numGlyphs_ == 1 && state_ == bsDisabled) {
      // Greyed: the picture's brightness in the upper half of the grey scale, so that a black
      // glyph shows in the button shadow's grey and never keeps its enabled look.
      for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
          const std::uint32_t rgb = image.PixelRGB(x, y);
          // Brightness uses 30/59/11 percent weights, mapped into 128..255, e.g. black becomes 128
          // and white stays 255. Equal source colours get equal greys, so the bottom-left
          // transparent colour still masks.
          const int brightness =
              (((rgb >> 16) & 0xFF) * 30 + ((rgb >> 8) & 0xFF) * 59 + (rgb & 0xFF) * 11) / 100;
          const int grey = 128 + brightness / 2;
          image.Canvas()->SetPixel(x, y, RGB(grey, grey, grey));
        }
    }
    DrawMasked(canvas, image, glyphPos.X, glyphPos.Y);
  }

  // Key label.
  if (!vkKey_.empty()) {
    static const int offsets[4][2] = {{0, 0}, {30, 20}, {14, -20}, {-20, 20}};
    // The rectangle is moved by a per-layout offset. For blGlyphLeft, dx = 10 - w/2 centres the
    // label around x = 10, e.g. w = 80 gives dx = -30.
    const int dx = layout_ == blGlyphLeft ? 10 - w / 2 : offsets[layout_][0];
    const int dy = offsets[layout_][1];
    TRect r = Rect(0, 0, w, h);
    OffsetRect(r, dx, dy);
    r.Top = 1;
    canvas->Brush()->SetStyle(bsClear);
    canvas->Font()->SetName("TAHOMA");
    canvas->Font()->SetHeight(-11);
    canvas->Font()->SetStyle(TFontStyles{});
    canvas->Font()->SetColor(Enabled() ? clBlack : static_cast<TColor>(0x808080));
    canvas->RequiredState({csHandleValid, csFontValid, csBrushValid});
    DrawText(canvas->Handle(), vkKey_, r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    // The button font is restored after the label so the caption draws in it.
    canvas->Font()->Assign(Font());
  }

  // Caption.
  if (!caption.empty()) {
    const unsigned format = DT_CENTER | DT_VCENTER | DT_WORDBREAK | DT_END_ELLIPSIS;
    canvas->Brush()->SetStyle(bsClear);
    // A disabled caption is embossed: a highlight copy one pixel down-right, then the text in the
    // shadow colour.
    if (state_ == bsDisabled) {
      TRect shifted = textBounds;
      OffsetRect(shifted, 1, 1);
      canvas->Font()->SetColor(clBtnHighlight);
      canvas->RequiredState({csHandleValid, csFontValid, csBrushValid});
      DrawText(canvas->Handle(), caption, shifted, format);
      canvas->Font()->SetColor(clBtnShadow);
    }
    canvas->RequiredState({csHandleValid, csFontValid, csBrushValid});
    DrawText(canvas->Handle(), caption, textBounds, format);
  }
  // The finished picture reaches the screen in one copy.
  Canvas()->CopyRect(Rect(0, 0, w, h), canvas, Rect(0, 0, w, h));
}
