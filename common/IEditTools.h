#pragma once
// Drawing and measuring routines shared by the choice edits, their popups and balloon and their
// embedded buttons: gradient fill, font metrics, clamping a popup to the desktop, glyph filters
// and the escaped caption text renderer.
#include "platform/ui/Controls.h"

class TCustomImageList;

void GradientFill(TCanvas* canvas, TColor fromColor, TColor toColor, bool horizontal,
                  const TRect& rect, int steps);
inline int MinInt(int a, int b) {
  return a < b ? a : b;
}
inline int MaxInt(int a, int b) {
  return a > b ? a : b;
}

// True when a control owned (directly or through owned components) by the application is
// being dragged.
bool IsAnyControlDragging();

// Side bits of a clamped popup: moved up from the bottom, moved left from the right.
enum : int { SideMovedUp = 1, SideMovedLeft = 2 };
// Keeps a window of the given size inside the desktop rectangle; returns the side bits.
int ClampToRect(TPoint& point, int width, int height, TPoint adjust, const TRect& desktop);
// The same against the desktop (the screen).
int ClampToDesktop(TPoint& point, int width, int height, TPoint adjust);
// The whole screen, as popups are kept on it.
TRect DesktopRect();

int GetMaxCharWidth(HWND window, TFont* font);
int GetFontHeight(HWND window, TFont* font);
int GetTextHeight(TFont* font, const AnsiString& text, TCanvas* canvas = nullptr);

void DrawBitmapAt(TCanvas* canvas, TBitmap* bitmap, const TRect& rect, bool transparent,
                  bool stretch);
// Kinds: 0 disabled look, 1 blue tint, 2 copy, 3 inverted, 4 posterised, 5 hatched, 6 softened.
void FilterBitmap(TBitmap* source, TBitmap* dest, int kind, TColor matchColor);
void BlendBitmap(TBitmap* source, TBitmap* second, TBitmap* dest, TColor matchColor, int percent);
bool IsIntegerText(const AnsiString& text);

// Renders (Draw) or measures a caption with the escapes /b /i /u /s /# /c{} /f{} /s{} /l{}
// /o?{} /i?{} and /{ ... /}; returns (widest line + rect.Left, total height).
TSize DrawEscapedText(TCanvas* canvas, const AnsiString& text, const TRect& rect,
                      TCustomImageList* images, unsigned format, bool draw);

// The controls' glyph pictures by resource name ("DC_BTNCOMBO", "DC_BTNELLIPSIS",
// "DC_FLATCHOICE", "I_BTNPOPUP", "DC_MV_INVALIDVALUE"); False for an unknown name. The picture
// is transparent (its bottom-left pixel is the background).
bool LoadGlyphResource(const AnsiString& name, TBitmap* into);

// The shared 24-bit work bitmap (made at first use) and the default gradient colours.
TBitmap* EditToolsWorkBitmap();
constexpr TColor DefaultGradientFrom = clWhite;
constexpr TColor DefaultGradientTo = clSilver;
