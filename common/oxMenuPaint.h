#pragma once
// Measuring and painting one item of an owner-drawn menu (oxMenus), as the measure-item and
// draw-item requests of its popup list ask for them: banner, background, selection styles,
// check marks and images, 3-D text effects and multi-line captions.
#include "common/oxMenus.h"

// The look one item is drawn with: font and effect from the item itself, colour, background and
// banner from its parent item's submenu settings, else from the menu.
struct ToxItemLook {
  ToxMenuData* Data = nullptr;
  TFont* Font = nullptr;
  T3DEffect Effect = ox3Normal;
  TColor Color = clMenu;
  ToxMenuBack* Background = nullptr;
  ToxBanner* Banner = nullptr;
  TCustomImageList* Images = nullptr;
};
ToxItemLook LookOfItem(TMenuItem* item, ToxMenuData& data, TCustomImageList* images);

// The WM_MEASUREITEM answer for an item.
void MeasureOxMenuItem(const ToxItemLook& look, TMenuItem* item, TCanvas* canvas, int& width,
                       int& height);
// Paints an item into its rectangle on the request's device context (state: ODS_ flags).
void DrawOxMenuItem(const ToxItemLook& look, TMenuItem* item, HDC dc, const TRect& rect,
                    unsigned state);

// Text with a 3-D effect at the rectangle's top-left (the format's DT_ flags, never clipped).
void Draw3DText(TCanvas* canvas, const AnsiString& text, TRect rect, unsigned format,
                T3DEffect effect);
// The text shortened to a width: last characters removed until it fits with "..." appended.
AnsiString ShortenText(TCanvas* canvas, const AnsiString& text, int width);
// A gradient over a rectangle (horizontal: start colour at the left, vertical: at the top).
void DrawGradient(TCanvas* canvas, TGradient* gradient, const TRect& rect, bool vertical);
// The system menu font (from the non-client metrics).
void AssignSystemMenuFont(TFont* font);
// Forgets the shared background and banner pictures (a look changed).
void ClearOxPaintCaches();
