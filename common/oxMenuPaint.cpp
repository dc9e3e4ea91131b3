/*
 * Measures and paints owner-drawn menu items. LookOfItem resolves each item's look from the menu
 * data, the item's own font and effect, and its parent item's submenu colour, background and
 * banner; MeasureOxMenuItem and DrawOxMenuItem work from that look. Two shared pictures, the
 * banner strip and the whole menu background, are drawn once per menu window and size, and each
 * item copies its own slice, so gradients and pictures run on across items. Measuring a menu's
 * item at index 0 resets both cache keys and, with a banner on, the column flag, so items must be
 * measured in order from the first.
 */
#include "common/oxMenuPaint.h"

#include <algorithm>

namespace {

// One picture shared by all menus, valid for the menu window (and size) it was drawn for.
struct PaintCache {
  TBitmap Picture;
  const void* Key = nullptr;
  // Reused only when window and size both agree, so a menu resized or shown in another window is
  // redrawn.
  bool Matches(const void* key, int width, int height) const {
    return Key == key && Picture.Width() == width && Picture.Height() == height;
  }
};
PaintCache g_backgroundCache;
PaintCache g_bannerCache;
// Items are measured one menu at a time: set once a vertical banner's first column ended.
bool g_pastFirstColumn = false;

int CheckWidth() {
  return GetSystemMetrics(SM_CXMENUCHECK);
}

bool AnyChecked(const TMenuItem* menu) {
  for (int i = 0; i < menu->Count(); ++i)
    if (menu->Items(i)->Checked()) return true;
  return false;
}

// True with an image list for every item; without one, true when any sibling has its own bitmap,
// so every item of that menu leaves the same image room.
bool HasImages(const ToxItemLook& look, const TMenuItem* item) {
  if (look.Images != nullptr) return true;
  const TMenuItem* menu = item->Parent();
  if (menu == nullptr) return false;
  for (int i = 0; i < menu->Count(); ++i)
    if (menu->Items(i)->HasBitmap()) return true;
  return false;
}

TSize ImageSize(const ToxItemLook& look) {
  return look.Images != nullptr ? TSize{look.Images->Width(), look.Images->Height()}
                                : TSize{16, 16};
}

int ImageIndexOf(const ToxItemLook& look, const TMenuItem* item) {
  return look.Data->Options.Contains(oxmUseTagAsImageIndex) ? item->Tag() : item->ImageIndex();
}

bool HasSubItems(const TMenuItem* item) {
  return item->Count() > 0;
}

AnsiString ItemCaption(const ToxItemLook& look, TMenuItem* item, bool withShortcut) {
  AnsiString text = item->Caption();
  // With oxmMultiLine each "||" becomes a line break and a single "|" stays: "Save||as" gives two
  // lines, "a|||b" gives "a", a break, then "|b".
  if (look.Data->Options.Contains(oxmMultiLine)) {
    AnsiString joined;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '|' && i + 1 < text.size() && text[i + 1] == '|') {
        joined += "\r\n";
        ++i;
      } else {
        joined += text[i];
      }
    }
    text = joined;
  }
  // The shortcut follows a tab, which DT_EXPANDTABS widens when measuring; items that open a
  // submenu show none.
  if (withShortcut && !HasSubItems(item) && item->ShortCut() != 0)
    text += "\t" + ShortCutToText(item->ShortCut());
  return text;
}

void SelectItemFont(const ToxItemLook& look, TMenuItem* item, TCanvas* canvas) {
  if (look.Data->Options.Contains(oxmCustomFont) && look.Font != nullptr)
    canvas->Font()->Assign(look.Font);
  else
    AssignSystemMenuFont(canvas->Font());
  if (item->Default()) canvas->Font()->SetStyle(canvas->Font()->Style() + TFontStyles{fsBold});
  canvas->RequiredState({csHandleValid, csFontValid});
}

int FontLineHeight(TCanvas* canvas) {
  TTextMetric metrics;
  GetTextMetrics(canvas->Handle(), metrics);
  // Font Height is negative for a character height, hence abs; adding the internal leading gives
  // the cell height, e.g. -11 with leading 2 gives 13.
  return std::abs(canvas->Font()->Height()) + metrics.tmInternalLeading;
}

bool BannerOn(const ToxItemLook& look) {
  return look.Data->Options.Contains(oxmBanner) && look.Banner != nullptr && look.Banner->Enabled();
}

// Paints a background style over a rectangle of a canvas.
void PaintBack(TCanvas* canvas, const TRect& r, ToxmBackStyle style, TColor colour,
               TPicture* picture, TGradient* gradient) {
  // Gradient styles take colour as the end colour and draw nothing else; all other styles fill
  // with the colour first and then draw the picture, if any, over it.
  if (style == oxmHorzGradient || style == oxmVertGradient) {
    gradient->SetEndColor(colour);
    DrawGradient(canvas, gradient, r, style == oxmVertGradient);
    return;
  }
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(colour);
  canvas->FillRect(r);
  TGraphic* graphic = picture != nullptr ? picture->Graphic() : nullptr;
  if (graphic == nullptr || graphic->Empty()) return;
  switch (style) {
  case oxmPictureClip:
    canvas->Draw(r.Left + (r.Width() - graphic->Width()) / 2,
                 r.Top + (r.Height() - graphic->Height()) / 2, graphic);
    break;
  case oxmPictureStretch:
    canvas->StretchDraw(r, graphic);
    break;
  case oxmPicturePattern:
    // Tiles from the top-left corner; the last row and column of tiles may run past the
    // rectangle's right and bottom edges.
    for (int y = r.Top; y < r.Bottom; y += graphic->Height())
      for (int x = r.Left; x < r.Right; x += graphic->Width())
        canvas->Draw(x, y, graphic);
    break;
  default:
    break;
  }
}

// The union of the item rectangles of the window showing the menu, in its client coordinates.
TRect MenuRect(TMenuItem* menu, const TRect& fallback) {
  TWinControl* window = FindMenuWindow(menu);
  if (window == nullptr) return fallback;
  TRect all;
  TRect r;
  // Asks for item rectangles until the call fails, moves each from screen into the window's client
  // coordinates and unions them; without a window or any rectangle the item's own rectangle is
  // returned.
  for (unsigned i = 0; GetMenuItemRect(menu, i, r); ++i) {
    const TPoint origin = window->ClientToScreen(Point(0, 0));
    OffsetRect(r, -origin.X, -origin.Y);
    UnionRect(all, all, r);
  }
  return IsRectEmpty(all) ? fallback : all;
}

void DrawCheckMark(HDC dc, TMenuItem* item, const TRect& rect, TColor textColour, bool selected,
                   bool win95) {
  const unsigned mark = item->RadioItem() ? DFCS_MENUBULLET : DFCS_MENUCHECK;
  if (item->Enabled()) {
    DrawMenuMark(dc, rect, mark, textColour);
    return;
  }
  // A disabled mark is etched: a highlight copy one pixel down and right under a shadow copy; a
  // selected item in oxmWin95 style gets the shadow copy alone.
  if (!(selected && win95)) {
    TRect shifted = rect;
    OffsetRect(shifted, 1, 1);
    DrawMenuMark(dc, shifted, mark, clBtnHighlight);
  }
  DrawMenuMark(dc, rect, mark, clBtnShadow);
}

// The image of an item: its image-list image, or its own bitmap stretched to the image size;
// disabled ones as an embossed outline of the mask.
void DrawItemImage(const ToxItemLook& look, TMenuItem* item, TCanvas* canvas, int x, int y,
                   bool selected) {
  const TSize size = ImageSize(look);
  const int index = ImageIndexOf(look, item);
  TBitmap image, mask;
  // A valid image-list index wins over the item's own bitmap; an enabled item is drawn as it is
  // and returns, a disabled one only yields a mask for the embossing below.
  if (look.Images != nullptr && index >= 0 && index < look.Images->Count()) {
    if (item->Enabled()) {
      look.Images->Draw(canvas, x, y, index, true);
      return;
    }
    look.Images->GetMask(index, &mask);
  } else if (item->HasBitmap()) {
    if (item->Enabled()) {
      canvas->StretchDraw(Bounds(x, y, size.cx, size.cy), item->Bitmap());
      return;
    }
    image.SetSize(size.cx, size.cy);
    image.Canvas()->StretchDraw(Rect(0, 0, size.cx, size.cy), item->Bitmap());
    // The bottom-left pixel's colour counts as transparent: pixels of that colour become white in
    // the mask, all others black, which is the shape.
    const std::uint32_t transparent = image.PixelRGB(0, size.cy - 1);
    mask.SetSize(size.cx, size.cy);
    for (int py = 0; py < size.cy; ++py)
      for (int px = 0; px < size.cx; ++px)
        mask.Canvas()->SetPixel(px, py, image.PixelRGB(px, py) == transparent ? clWhite : clBlack);
  } else {
    return;
  }
  // True for mask pixels inside the bitmap whose RGB value is 0; anything outside the mask counts
  // as background.
  auto in = [&](int px, int py) {
    return px >= 0 && py >= 0 && px < mask.Width() && py < mask.Height() &&
           mask.PixelRGB(px, py) == 0;
  };
  canvas->RequiredState({csHandleValid});
  HDC dc = canvas->Handle();
  const COLORREF dark = ColorToRGB(clBtnShadow), light = ColorToRGB(clBtnHighlight);
  const bool shadowOnly = selected && look.Data->Style == oxmWin95;
  for (int py = 0; py <= mask.Height(); ++py)
    for (int px = 0; px <= mask.Width(); ++px) {
      // Dark on shape pixels whose upper-left neighbour is background, light on background pixels
      // whose upper-left neighbour is shape; the loops run one past the mask for that: a lone
      // shape pixel at (3,3) gets dark there and light at (4,4).
      if (in(px, py) && !in(px - 1, py - 1)) SetPixel(dc, x + px, y + py, dark);
      if (!shadowOnly && in(px - 1, py - 1) && !in(px, py)) SetPixel(dc, x + px, y + py, light);
    }
}

// The banner's text: its own caption, else the menu's, else the caption of the item that opens
// the submenu.
AnsiString BannerCaption(const ToxItemLook& look, TMenuItem* parentMenu) {
  AnsiString text = look.Banner->Caption();
  if (text.empty()) text = look.Data->Caption;
  // Only a submenu falls back to the caption of its opening item; the root menu's item has no
  // parent.
  if (text.empty() && parentMenu != nullptr && parentMenu->Parent() != nullptr)
    text = parentMenu->Caption();
  return text;
}

// An item's height without banner space, and the width of its text (the item's font selected).
struct PlainExtent {
  int Height = 0;
  int TextWidth = 0;
};
PlainExtent MeasurePlain(const ToxItemLook& look, TMenuItem* item, TCanvas* canvas) {
  SelectItemFont(look, item, canvas);
  if (item->IsLine()) return {8, 0};
  const AnsiString text = ItemCaption(look, item, true);
  TRect calc = Rect(0, 0, 0, 0);
  DrawText(canvas->Handle(), text, calc, DT_CALCRECT | DT_EXPANDTABS);
  // At least one font line high, even for an empty caption; with images at least the image height,
  // then 4 pixels of padding: text 13 and images 16 give 20.
  const int textHeight = std::max(calc.Height(), FontLineHeight(canvas));
  if (HasImages(look, item)) return {std::max(textHeight, ImageSize(look).cy) + 4, calc.Width()};
  return {textHeight + 4, calc.Width()};
}

// What an item of a vertical banner's column adds to its height so that the banner's text is
// never shortened: a column of few items is shorter than the text, and "Text bearbeit..." says
// less than the menu's name. The difference is shared by the column's items (separators keep
// their height), so the items stay alike.
int BannerShare(const ToxItemLook& look, TMenuItem* item, TCanvas* canvas) {
  TMenuItem* menu = item->Parent();
  if (menu == nullptr) return 0;
  const AnsiString text = BannerCaption(look, menu);
  if (text.empty()) return 0;
  TFont saved;
  saved.Assign(canvas->Font());
  canvas->Font()->Assign(look.Banner->Font());
  // The text's length along the strip, with the 5 pixels it keeps from each end.
  const int needed = canvas->TextWidth(text) + 10;
  // column sums each visible item's plain height up to the first column break; sharers counts the
  // column's non-separator items, and position is this item's place among them, or -1 when it is
  // none of them.
  int column = 0, sharers = 0, position = -1;
  for (int i = 0; i < menu->Count(); ++i) {
    TMenuItem* sibling = menu->Items(i);
    if (!sibling->Visible()) continue;
    if (sibling->Break() != mbNone && column > 0) break;
    // Each sibling is measured with its own look, which reselects the canvas font; hence the
    // banner text is measured before the loop and the font restored after it.
    column += MeasurePlain(LookOfItem(sibling, *look.Data, look.Images), sibling, canvas).Height;
    if (sibling->IsLine()) continue;
    if (sibling == item) position = sharers;
    ++sharers;
  }
  canvas->Font()->Assign(&saved);
  const int missing = needed - column;
  // Nothing is added when the column is already long enough, or this item is a separator or
  // outside the first column; position >= 0 also means sharers > 0.
  if (missing <= 0 || position < 0) return 0;
  // The remainder goes one pixel each to the first items: 31 missing over 3 items gives 11, 10 and
  // 10.
  return missing / sharers + (position < missing % sharers ? 1 : 0);
}

void DrawBanner(const ToxItemLook& look, TCanvas* target, const TRect& menu, TRect& item,
                const void* key, TMenuItem* parentMenu) {
  ToxBanner* banner = look.Banner;
  const int w = banner->Width();
  const bool vertical = banner->Vertical();
  // The strip runs down the menu's left side when vertical and across its top otherwise, w pixels
  // thick.
  const TRect strip = vertical ? Rect(0, 0, w, menu.Height()) : Rect(0, 0, menu.Width(), w);
  // Painted only when the cached strip belongs to another window or size; later items of the same
  // menu just copy from it.
  if (!g_bannerCache.Matches(key, strip.Width(), strip.Height())) {
    g_bannerCache.Key = key;
    g_bannerCache.Picture.SetSize(strip.Width(), strip.Height());
    TCanvas* canvas = g_bannerCache.Picture.Canvas();
    PaintBack(canvas, strip, banner->Style(), banner->Color(), banner->Picture(),
              banner->GradientObject());
    AnsiString text = BannerCaption(look, parentMenu);
    canvas->Font()->Assign(banner->Font());
    canvas->Brush()->SetStyle(bsClear);
    // Orientation is in tenths of a degree: 900 turns the text to run bottom to top.
    if (vertical) canvas->Font()->SetOrientation(900);
    canvas->RequiredState({csHandleValid, csFontValid, csBrushValid});
    const int textHeight = canvas->TextHeight("Wg");
    if (vertical) {
      // The text is shortened to the strip length less 5 and starts 5 pixels from the bottom
      // (vertical) or left end, centred across the strip's thickness.
      text = ShortenText(canvas, text, strip.Height() - 5);
      Draw3DText(canvas, text,
                 Rect((w - textHeight) / 2, strip.Height() - 5, strip.Width(), strip.Height()),
                 DT_SINGLELINE | DT_NOPREFIX, banner->Font3D());
    } else {
      text = ShortenText(canvas, text, strip.Width() - 5);
      Draw3DText(canvas, text, Rect(5, (w - textHeight) / 2, strip.Width(), strip.Height()),
                 DT_SINGLELINE | DT_NOPREFIX, banner->Font3D());
    }
  }
  if (vertical) {
    // Only items of the first column touch a vertical strip; each copies the slice beside its own
    // rows and is moved right by w, so the caller draws the rest beside the banner.
    if (item.Left - menu.Left == 0) {
      target->CopyRect(Rect(menu.Left, item.Top, menu.Left + w, item.Bottom),
                       g_bannerCache.Picture.Canvas(),
                       Rect(0, item.Top - menu.Top, w, item.Bottom - menu.Top));
      item.Left += w;
    }
  } else if (item.Top - menu.Top == 0) {
    // Items of the top row copy the slice above their columns and are moved down by w.
    target->CopyRect(Rect(item.Left, menu.Top, item.Right, menu.Top + w),
                     g_bannerCache.Picture.Canvas(),
                     Rect(item.Left - menu.Left, 0, item.Right - menu.Left, w));
    item.Top += w;
  }
}

} // namespace

// ---------------------------------------------------------------------------------------------

void AssignSystemMenuFont(TFont* font) {
  AssignLogFont(font, MenuFontMetric());
}

// Resetting the keys makes the next Matches against a found menu window fail, so both pictures are
// drawn again.
void ClearOxPaintCaches() {
  g_backgroundCache.Key = nullptr;
  g_bannerCache.Key = nullptr;
}

ToxItemLook LookOfItem(TMenuItem* item, ToxMenuData& data, TCustomImageList* images) {
  ToxItemLook look;
  look.Data = &data;
  look.Images = images;
  look.Font = data.Font.get();
  look.Effect = data.Font3D;
  look.Color = data.Color;
  look.Background = data.Background.get();
  look.Banner = data.Banner.get();
  if (auto* own = dynamic_cast<ToxMenuItem*>(item)) {
    look.Font = own->Font();
    look.Effect = own->Font3D();
  }
  // Colour, background and banner come from the item that opens the submenu when it is a
  // ToxMenuItem; items of the root menu keep the menu data's.
  if (auto* parent = dynamic_cast<ToxMenuItem*>(item->Parent())) {
    look.Color = parent->SubMenuColor();
    look.Background = parent->SubMenuBackground();
    look.Banner = parent->SubMenuBanner();
  }
  return look;
}

AnsiString ShortenText(TCanvas* canvas, const AnsiString& text, int width) {
  if (canvas->TextWidth(text) <= width) return text;
  AnsiString shortened = text;
  // Drops characters from the end until the text plus "..." fits; when nothing fits the result is
  // "..." alone, which may still be wider than width.
  while (!shortened.empty() && canvas->TextWidth(shortened + "...") > width)
    shortened.pop_back();
  return shortened + "...";
}

void DrawGradient(TCanvas* canvas, TGradient* gradient, const TRect& rect, bool vertical) {
  const int extent = vertical ? rect.Height() : rect.Width();
  const int bands = gradient->BandCount();
  canvas->Brush()->SetStyle(bsSolid);
  canvas->RequiredState({csHandleValid});
  HDC dc = canvas->Handle();
  const int saved = SaveDC(dc);
  // Clipping keeps the bands' one-pixel overlap inside rect; SaveDC and RestoreDC put the DC's
  // previous clip back.
  IntersectClipRect(dc, rect.Left, rect.Top, rect.Right, rect.Bottom);
  for (int i = 0; i < bands; ++i) {
    const int from = i * extent / bands;
    // Each band is one pixel longer than extent / bands so rounding leaves no gaps: extent 100 in
    // 3 bands gives bands at 0, 33 and 66, each 34 long; with no bands nothing is drawn.
    const int size = extent / bands + 1;
    const TRect band = vertical
                           ? Rect(rect.Left, rect.Top + from, rect.Right, rect.Top + from + size)
                           : Rect(rect.Left + from, rect.Top, rect.Left + from + size, rect.Bottom);
    FillRect(dc, band, gradient->Band(i));
  }
  RestoreDC(dc, saved);
}

void Draw3DText(TCanvas* canvas, const AnsiString& text, TRect rect, unsigned format,
                T3DEffect effect) {
  // ox3None draws nothing at all, not even the plain text.
  if (effect == ox3None) return;
  // A clear brush lets the offset copies overlap without erasing each other; later copies lie on
  // top, and DT_NOCLIP lets them reach past rect.
  canvas->Brush()->SetStyle(bsClear);
  const TColor colour = canvas->Font()->Color();
  const TColor light = clBtnHighlight, dark = clBtnShadow;
  auto copy = [&](TColor c, int offset) {
    canvas->Font()->SetColor(c);
    canvas->RequiredState({csHandleValid, csFontValid, csBrushValid});
    TRect r = rect;
    OffsetRect(r, offset, offset);
    DrawText(canvas->Handle(), text, r, format | DT_NOCLIP);
  };
  // When the text itself has the highlight colour, raised and inset use a dark copy on the
  // opposite side instead of a light one.
  const bool lightText = ColorToRGB(colour) == ColorToRGB(light);
  switch (effect) {
  case ox3Flat:
    copy(dark, 0);
    break;
  case ox3Raised:
    if (lightText)
      copy(dark, 1);
    else
      copy(light, -1);
    copy(colour, 0);
    break;
  case ox3Inset:
    if (lightText)
      copy(dark, -1);
    else
      copy(light, 1);
    copy(colour, 0);
    break;
  case ox3Ridged:
    copy(dark, 1);
    copy(light, -1);
    copy(colour, 0);
    break;
  case ox3Grooved:
    copy(light, 1);
    copy(dark, -1);
    copy(colour, 0);
    break;
  case ox3Shadow:
    copy(dark, 2);
    copy(colour, 0);
    break;
  // Disabled text is etched: a light copy one pixel down-right under a dark copy in place, with no
  // copy in the font colour.
  case ox3Disabled:
    copy(light, 1);
    copy(dark, 0);
    break;
  default:
    copy(colour, 0);
    break;
  }
  canvas->Font()->SetColor(colour);
}

void MeasureOxMenuItem(const ToxItemLook& look, TMenuItem* item, TCanvas* canvas, int& width,
                       int& height) {
  int bannerWidth = 0, bannerHeight = 0;
  // A menu is measured from its first item each time its window is built. The cached pictures
  // are keyed by the window they were drawn for, and a new window can take a freed one's
  // address: forget them, so a menu never shows the previous window's banner or background.
  if (item->MenuIndex() == 0) ClearOxPaintCaches();
  if (BannerOn(look)) {
    if (item->MenuIndex() == 0) g_pastFirstColumn = false;
    if (look.Banner->Vertical()) {
      // A vertical strip fills the first column only: the flag is set at the first column break,
      // and later items of the menu get no banner width.
      if (item->Break() != mbNone) g_pastFirstColumn = true;
      if (!g_pastFirstColumn) bannerWidth = look.Banner->Width();
    } else if (item->MenuIndex() == 0 || item->Break() != mbNone) {
      bannerHeight = look.Banner->Width();
    }
  }
  const PlainExtent plain = MeasurePlain(look, item, canvas);
  if (item->IsLine()) {
    height = plain.Height + bannerHeight;
    width = CheckWidth();
    return;
  }
  const int fontHeight = std::abs(canvas->Font()->Height());
  height = plain.Height + bannerHeight;
  if (HasImages(look, item)) {
    width = ImageSize(look).cx + plain.TextWidth + bannerWidth + 4;
  } else {
    width = plain.TextWidth + 4 + bannerWidth;
    // oxmWin97 style adds a square box as wide as the item is high, left of the text.
    if (look.Data->Style == oxmWin97) width += height;
  }
  // The check width is taken off unless some sibling is checked in a style other than oxmWin97;
  // that style draws marks inside the image box.
  if (item->Parent() == nullptr || !AnyChecked(item->Parent()) || look.Data->Style == oxmWin97)
    width -= CheckWidth();
  // A caption adds two font heights of gap, then 5 more pixels: text 60, no images, oxmWin95, a
  // checked sibling and font height 11 give 60 + 4 + 22 + 5 = 91.
  if (!ItemCaption(look, item, true).empty()) width += 2 * fontHeight;
  width += 5;
  if (bannerWidth > 0) height += BannerShare(look, item, canvas);
}

void DrawOxMenuItem(const ToxItemLook& look, TMenuItem* item, HDC dc, const TRect& itemRect,
                    unsigned state) {
  TCanvas canvas;
  canvas.SetHandle(dc);
  TMenuItem* menu = item->Parent();
  TWinControl* window = menu != nullptr ? FindMenuWindow(menu) : nullptr;
  const void* key = window;
  const TRect menuRect = menu != nullptr ? MenuRect(menu, itemRect) : itemRect;
  TRect r = itemRect;
  const bool selected = (state & ODS_SELECTED) != 0;
  const ToxmStyle style = look.Data->Style;
  const bool background = look.Data->Options.Contains(oxmBackground) && look.Background != nullptr;

  // The banner goes first because it moves r off the strip; the background then fills only the
  // rest.
  if (BannerOn(look)) DrawBanner(look, &canvas, menuRect, r, key, menu);
  auto paintBackground = [&] {
    const TRect local = Rect(0, 0, menuRect.Width(), menuRect.Height());
    // The whole menu area is painted once per window and size; each item copies the part under its
    // own rectangle.
    if (!g_backgroundCache.Matches(key, local.Width(), local.Height())) {
      g_backgroundCache.Key = key;
      g_backgroundCache.Picture.SetSize(local.Width(), local.Height());
      PaintBack(g_backgroundCache.Picture.Canvas(), local, look.Background->Style(), look.Color,
                look.Background->Picture(), look.Background->GradientObject());
    }
    TRect source = r;
    OffsetRect(source, -menuRect.Left, -menuRect.Top);
    canvas.CopyRect(r, g_backgroundCache.Picture.Canvas(), source);
  };
  if (background) paintBackground();

  if (item->IsLine()) {
    // An etched line: a shadow row just above the middle and a highlight row on it; height 8 puts
    // them at Top + 3 and Top + 4.
    const int middle = r.Top + r.Height() / 2;
    FillRect(dc, Rect(r.Left, middle - 1, r.Right, middle), clBtnShadow);
    FillRect(dc, Rect(r.Left, middle, r.Right, middle + 1), clBtnHighlight);
    canvas.SetHandle(nullptr);
    return;
  }

  SelectItemFont(look, item, &canvas);
  const bool customFont = look.Data->Options.Contains(oxmCustomFont);
  const bool images = HasImages(look, item);
  const TSize imageSize = ImageSize(look);
  // The image box is a square one font line plus 4 high at the item's top-left, enlarged to the
  // image size plus 4 when the menu has images.
  const int side = FontLineHeight(&canvas) + 4;
  TRect box = Bounds(r.Left, r.Top, side, side);
  if (images) {
    box.Right = box.Left + std::max(side, imageSize.cx + 4);
    box.Bottom = box.Top + std::max(side, imageSize.cy + 4);
  }
  // An item made taller for its banner keeps its image beside the caption, in the middle.
  if (BannerOn(look) && look.Banner->Vertical() && r.Left != itemRect.Left)
    OffsetRect(box, 0, BannerShare(look, item, &canvas) / 2);

  // Selection and the normal background.
  auto normalBackground = [&] {
    if (!background) FillRect(dc, r, clMenu);
    if (!customFont) canvas.Font()->SetColor(clMenuText);
  };
  // Normal selection fills the item with the highlight colour; raised and inset selection keep the
  // normal background and add an edge.
  if (selected) {
    if (look.Data->SelectionStyle != oxmNormSel) normalBackground();
    TRect frame = r;
    switch (look.Data->SelectionStyle) {
    case oxmNormSel:
      FillRect(dc, r, clHighlight);
      canvas.Font()->SetColor(clHighlightText);
      break;
    case oxmRaisedSel:
      DrawEdge(dc, frame, BDR_RAISEDINNER, BF_RECT);
      break;
    case oxmInsetSel:
      DrawEdge(dc, frame, BDR_SUNKENOUTER, BF_RECT);
      break;
    default:
      break;
    }
  } else {
    normalBackground();
  }
  const TColor textColour = canvas.Font()->Color();

  int textLeft = r.Left;
  const bool anyChecked = menu != nullptr && AnyChecked(menu);
  const int check = CheckWidth();
  // In oxmWin95 style a check column appears only when some item of the menu is checked, and it
  // shifts every caption by the check width.
  if (style == oxmWin95 && anyChecked) {
    if (item->Checked())
      DrawCheckMark(dc, item, Bounds(r.Left, r.Top + (r.Height() - check) / 2, check, check),
                    textColour, selected, true);
    textLeft += check;
  }
  // Captions start after the image box in oxmWin97 style, and in oxmWin95 style when the menu has
  // images.
  if ((style == oxmWin95 && images) || style == oxmWin97) textLeft = box.Right + 1;

  // Caption and shortcut.
  T3DEffect effect = look.Effect;
  if (!item->Enabled()) effect = selected ? ox3Flat : ox3Disabled;
  const AnsiString caption = ItemCaption(look, item, false);
  TRect calc = Rect(0, 0, 0, 0);
  canvas.RequiredState({csHandleValid, csFontValid});
  DrawText(dc, caption, calc, DT_CALCRECT | DT_EXPANDTABS);
  // Centred on the caption's measured height, which covers multi-line captions; the shortcut is
  // drawn apart, right-aligned check width plus 4 pixels from the right edge.
  const int top = r.Top + (r.Height() - calc.Height()) / 2;
  Draw3DText(&canvas, caption, Rect(textLeft + 4, top, r.Right, top + calc.Height()),
             DT_EXPANDTABS | DT_LEFT, effect);
  if (!HasSubItems(item) && item->ShortCut() != 0) {
    const AnsiString shortcut = ShortCutToText(item->ShortCut());
    const int right = r.Right - 4 - check;
    const int width = canvas.TextWidth(shortcut);
    const int height = canvas.TextHeight(shortcut);
    const int y = r.Top + (r.Height() - height) / 2;
    Draw3DText(&canvas, shortcut, Rect(right - width, y, right, y + height),
               DT_SINGLELINE | DT_LEFT, effect);
  }

  // Image box and image.
  const int index = ImageIndexOf(look, item);
  // True for a valid image-list index or an own bitmap, the same cases in which DrawItemImage
  // draws.
  const bool hasImage =
      (look.Images != nullptr && index >= 0 && index < look.Images->Count()) || item->HasBitmap();
  const int imageX = box.Left + (box.Width() - imageSize.cx) / 2;
  const int imageY = box.Top + (box.Height() - imageSize.cy) / 2;
  const TRect markRect = Bounds(box.Left + (box.Width() - check) / 2,
                                box.Top + (box.Height() - check) / 2, check, check);
  // oxmWin97 draws image and check in the box; without a background picture the box is filled with
  // the menu colour first.
  if (style == oxmWin97 && (hasImage || item->Checked())) {
    if (!background) FillRect(dc, box, clMenu);
    TRect frame = box;
    if (selected) {
      if (hasImage) {
        DrawItemImage(look, item, &canvas, imageX, imageY, selected);
        // A selected item with an image gets a sunken frame when checked and a raised one
        // otherwise; without an image, a sunken frame and the mark.
        DrawEdge(dc, frame, item->Checked() ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
      } else {
        DrawEdge(dc, frame, BDR_SUNKENOUTER, BF_RECT);
        DrawCheckMark(dc, item, markRect, textColour, selected, false);
      }
    } else if (item->Checked()) {
      DrawEdge(dc, frame, BDR_SUNKENOUTER, BF_RECT);
      TRect inner = box;
      InflateRect(inner, -1, -1);
      // A checked, unselected box gets a checkerboard of white and button face inside its frame:
      // the inner top-left pixel is white, its right neighbour button face.
      for (int y = inner.Top; y < inner.Bottom; ++y)
        for (int x = inner.Left; x < inner.Right; ++x)
          SetPixel(
              dc, x, y,
              ColorToRGB(((x - inner.Left) % 2) == ((y - inner.Top) % 2) ? clWhite : clBtnFace));
      if (hasImage)
        DrawItemImage(look, item, &canvas, imageX, imageY, selected);
      else
        DrawCheckMark(dc, item, markRect, textColour, selected, false);
    } else {
      if (!background) DrawEdge(dc, frame, BDR_RAISEDINNER, BF_RECT);
      DrawItemImage(look, item, &canvas, imageX, imageY, selected);
    }
  } else if (style == oxmWin95 && hasImage) {
    DrawItemImage(look, item, &canvas, box.Left + 1, box.Top + (box.Height() - imageSize.cy) / 2,
                  selected);
  }
  canvas.SetHandle(nullptr);
}
