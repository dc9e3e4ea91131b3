#pragma once
// Colours, fonts, pens, brushes, the canvas and the graphic classes (bitmap, picture) with the
// original platform's drawing rules: rectangles exclude their right and bottom edges, lines
// exclude their end point, colours are $00BBGGRR with system colours taken from a fixed table.
// Drawing goes through device contexts (HDC, see Windows.h) that paint into images; no Qt type
// appears in this header.
#include "platform/rtl/Events.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Objects.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TStream;
class TCanvas;
class TBitmap;
struct TDeviceContext;
using HDC = TDeviceContext*;

// ---------------------------------------------------------------------------------------------
// Colours

using TColor = std::int32_t;

constexpr TColor TColorOf(std::uint32_t value) {
  return static_cast<TColor>(value);
}

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clLtGray = 0xC0C0C0;
constexpr TColor clDkGray = 0x808080;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;

// System colours: the high bit plus the platform's colour index.
enum : int {
  COLOR_SCROLLBAR = 0,
  COLOR_BACKGROUND = 1,
  COLOR_ACTIVECAPTION = 2,
  COLOR_INACTIVECAPTION = 3,
  COLOR_MENU = 4,
  COLOR_WINDOW = 5,
  COLOR_WINDOWFRAME = 6,
  COLOR_MENUTEXT = 7,
  COLOR_WINDOWTEXT = 8,
  COLOR_CAPTIONTEXT = 9,
  COLOR_ACTIVEBORDER = 10,
  COLOR_INACTIVEBORDER = 11,
  COLOR_APPWORKSPACE = 12,
  COLOR_HIGHLIGHT = 13,
  COLOR_HIGHLIGHTTEXT = 14,
  COLOR_BTNFACE = 15,
  COLOR_BTNSHADOW = 16,
  COLOR_GRAYTEXT = 17,
  COLOR_BTNTEXT = 18,
  COLOR_INACTIVECAPTIONTEXT = 19,
  COLOR_BTNHIGHLIGHT = 20,
  COLOR_3DDKSHADOW = 21,
  COLOR_3DLIGHT = 22,
  COLOR_INFOTEXT = 23,
  COLOR_INFOBK = 24,
  COLOR_HOTLIGHT = 26,
  COLOR_GRADIENTACTIVECAPTION = 27,
  COLOR_GRADIENTINACTIVECAPTION = 28,
  COLOR_MENUHILIGHT = 29,
  COLOR_MENUBAR = 30,
  COLOR_ENDCOLORS = 30,
};
constexpr TColor clSystemColor = TColorOf(0x80000000u);
constexpr TColor clScrollBar = clSystemColor | COLOR_SCROLLBAR;
constexpr TColor clBackground = clSystemColor | COLOR_BACKGROUND;
constexpr TColor clActiveCaption = clSystemColor | COLOR_ACTIVECAPTION;
constexpr TColor clInactiveCaption = clSystemColor | COLOR_INACTIVECAPTION;
constexpr TColor clMenu = clSystemColor | COLOR_MENU;
constexpr TColor clWindow = clSystemColor | COLOR_WINDOW;
constexpr TColor clWindowFrame = clSystemColor | COLOR_WINDOWFRAME;
constexpr TColor clMenuText = clSystemColor | COLOR_MENUTEXT;
constexpr TColor clWindowText = clSystemColor | COLOR_WINDOWTEXT;
constexpr TColor clCaptionText = clSystemColor | COLOR_CAPTIONTEXT;
constexpr TColor clActiveBorder = clSystemColor | COLOR_ACTIVEBORDER;
constexpr TColor clInactiveBorder = clSystemColor | COLOR_INACTIVEBORDER;
constexpr TColor clAppWorkSpace = clSystemColor | COLOR_APPWORKSPACE;
constexpr TColor clHighlight = clSystemColor | COLOR_HIGHLIGHT;
constexpr TColor clHighlightText = clSystemColor | COLOR_HIGHLIGHTTEXT;
constexpr TColor clBtnFace = clSystemColor | COLOR_BTNFACE;
constexpr TColor clBtnShadow = clSystemColor | COLOR_BTNSHADOW;
constexpr TColor clGrayText = clSystemColor | COLOR_GRAYTEXT;
constexpr TColor clBtnText = clSystemColor | COLOR_BTNTEXT;
constexpr TColor clInactiveCaptionText = clSystemColor | COLOR_INACTIVECAPTIONTEXT;
constexpr TColor clBtnHighlight = clSystemColor | COLOR_BTNHIGHLIGHT;
constexpr TColor cl3DDkShadow = clSystemColor | COLOR_3DDKSHADOW;
constexpr TColor cl3DLight = clSystemColor | COLOR_3DLIGHT;
constexpr TColor clInfoText = clSystemColor | COLOR_INFOTEXT;
constexpr TColor clInfoBk = clSystemColor | COLOR_INFOBK;
constexpr TColor clHotLight = clSystemColor | COLOR_HOTLIGHT;
constexpr TColor clGradientActiveCaption = clSystemColor | COLOR_GRADIENTACTIVECAPTION;
constexpr TColor clGradientInactiveCaption = clSystemColor | COLOR_GRADIENTINACTIVECAPTION;
constexpr TColor clMenuHighlight = clSystemColor | COLOR_MENUHILIGHT;
constexpr TColor clMenuBar = clSystemColor | COLOR_MENUBAR;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

constexpr TColor RGB(int r, int g, int b) {
  return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(TColor c) {
  return c & 0xFF;
}
constexpr int GetGValue(TColor c) {
  return (c >> 8) & 0xFF;
}
constexpr int GetBValue(TColor c) {
  return (c >> 16) & 0xFF;
}

// The RGB value of a system colour from the layer's fixed table ($00BBGGRR); 0 for an unknown
// index.
std::uint32_t GetSysColor(int index);
// System colours become their table value; every other value passes unchanged (clNone too).
TColor ColorToRGB(TColor color);
// "clRed" <-> clRed for the platform's 42 named colours (plus clNone and clDefault); other
// values as "$00BBGGRR" / any integer text. StringToColor raises EConvertError for bad text.
AnsiString ColorToString(TColor color);
TColor StringToColor(const AnsiString& text);
bool IdentToColor(const AnsiString& ident, TColor& color);
bool ColorToIdent(TColor color, AnsiString& ident);
// The platform's table of colour identifiers in its order (black ... white, the system
// colours, then clNone and clDefault's neighbours are not part of it): name and value.
struct TColorIdent {
  const char* Name;
  TColor Value;
};
const std::vector<TColorIdent>& ColorIdents();

// ---------------------------------------------------------------------------------------------
// Fonts, pens, brushes

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
inline constexpr TEnumNames<TFontStyle> kFontStylesNames{
    "TFontStyles", "fsBold, fsItalic, fsUnderline, fsStrikeOut"};
using TFontStyles = TSet<TFontStyle>;
enum TFontPitch { fpDefault, fpVariable, fpFixed };
inline constexpr TEnumNames<TFontPitch> kFontPitchNames{"TFontPitch",
                                                        "fpDefault, fpVariable, fpFixed"};
using TFontCharset = std::uint8_t;
constexpr TFontCharset ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SYMBOL_CHARSET = 2, OEM_CHARSET = 255;

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
inline constexpr TEnumNames<TPenStyle> kPenStyleNames{
    "TPenStyle", "psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame"};
enum TPenMode {
  pmBlack,
  pmWhite,
  pmNop,
  pmNot,
  pmCopy,
  pmNotCopy,
  pmMergePenNot,
  pmMaskPenNot,
  pmMergeNotPen,
  pmMaskNotPen,
  pmMerge,
  pmNotMerge,
  pmMask,
  pmNotMask,
  pmXor,
  pmNotXor
};
inline constexpr TEnumNames<TPenMode> kPenModeNames{
    "TPenMode",
    "pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot, "
    "pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor"};
enum TBrushStyle {
  bsSolid,
  bsClear,
  bsHorizontal,
  bsVertical,
  bsFDiagonal,
  bsBDiagonal,
  bsCross,
  bsDiagCross
};
inline constexpr TEnumNames<TBrushStyle> kBrushStyleNames{
    "TBrushStyle",
    "bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross"};

// Common base of font, pen and brush: a change notification for their owner.
class TGraphicsObject : public TPersistent {
  RP_DECLARE_CLASS(TGraphicsObject)
public:
  TNotifyEvent OnChange;

protected:
  void Changed();
};

class TFont : public TGraphicsObject {
  RP_DECLARE_CLASS(TFont)
public:
  TFont();
  void Assign(TPersistent* source) override;

  const AnsiString& Name() const { return name_; }
  void SetName(const AnsiString& value);
  // Points; Height is the pixel form (negative: character height without internal leading).
  int Size() const;
  void SetSize(int value);
  int Height() const { return height_; }
  void SetHeight(int value);
  TColor Color() const { return color_; }
  void SetColor(TColor value);
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles value);
  TFontCharset Charset() const { return charset_; }
  void SetCharset(TFontCharset value);
  TFontPitch Pitch() const { return pitch_; }
  void SetPitch(TFontPitch value);
  // Escapement in tenths of a degree (rotated text).
  int Orientation() const { return orientation_; }
  void SetOrientation(int value);
  int PixelsPerInch() const { return pixelsPerInch_; }
  void SetPixelsPerInch(int value) { pixelsPerInch_ = value; }

private:
  int MulDivHeight(const TFont* other) const;
  AnsiString name_;
  int height_;
  TColor color_ = clWindowText;
  TFontStyles style_;
  TFontCharset charset_ = DEFAULT_CHARSET;
  TFontPitch pitch_ = fpDefault;
  int orientation_ = 0;
  int pixelsPerInch_ = 96;
};

class TPen : public TGraphicsObject {
  RP_DECLARE_CLASS(TPen)
public:
  TPen() = default;
  void Assign(TPersistent* source) override;
  TColor Color() const { return color_; }
  void SetColor(TColor value);
  int Width() const { return width_; }
  void SetWidth(int value);
  TPenStyle Style() const { return style_; }
  void SetStyle(TPenStyle value);
  TPenMode Mode() const { return mode_; }
  void SetMode(TPenMode value);

private:
  TColor color_ = clBlack;
  int width_ = 1;
  TPenStyle style_ = psSolid;
  TPenMode mode_ = pmCopy;
};

class TBrush : public TGraphicsObject {
  RP_DECLARE_CLASS(TBrush)
public:
  TBrush();
  ~TBrush() override;
  void Assign(TPersistent* source) override;
  TColor Color() const { return color_; }
  void SetColor(TColor value);
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle value);
  // A pattern bitmap (8 x 8 or larger) that replaces colour and style while set; not owned.
  TBitmap* Bitmap() const { return bitmap_; }
  void SetBitmap(TBitmap* value);

private:
  TColor color_ = clWhite;
  TBrushStyle style_ = bsSolid;
  TBitmap* bitmap_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Text formatting flags of DrawText (the platform's values) and the text metrics.

enum : unsigned {
  DT_TOP = 0x0,
  DT_LEFT = 0x0,
  DT_CENTER = 0x1,
  DT_RIGHT = 0x2,
  DT_VCENTER = 0x4,
  DT_BOTTOM = 0x8,
  DT_WORDBREAK = 0x10,
  DT_SINGLELINE = 0x20,
  DT_EXPANDTABS = 0x40,
  DT_TABSTOP = 0x80,
  DT_NOCLIP = 0x100,
  DT_EXTERNALLEADING = 0x200,
  DT_CALCRECT = 0x400,
  DT_NOPREFIX = 0x800,
  DT_INTERNAL = 0x1000,
  DT_EDITCONTROL = 0x2000,
  DT_PATH_ELLIPSIS = 0x4000,
  DT_END_ELLIPSIS = 0x8000,
  DT_MODIFYSTRING = 0x10000,
  DT_RTLREADING = 0x20000,
  DT_WORD_ELLIPSIS = 0x40000,
  DT_NOFULLWIDTHCHARBREAK = 0x80000,
  DT_HIDEPREFIX = 0x100000,
  DT_PREFIXONLY = 0x200000,
};

struct TTextMetric {
  int tmHeight = 0;
  int tmAscent = 0;
  int tmDescent = 0;
  int tmInternalLeading = 0;
  int tmExternalLeading = 0;
  int tmAveCharWidth = 0;
  int tmMaxCharWidth = 0;
  int tmWeight = 400;
  bool tmItalic = false;
  bool tmUnderlined = false;
  bool tmStruckOut = false;
};

// ---------------------------------------------------------------------------------------------
// Canvas

enum TCanvasState { csHandleValid, csFontValid, csPenValid, csBrushValid };
using TCanvasStates = TSet<TCanvasState>;
enum TFillStyle { fsSurface, fsBorder };
enum TCopyMode : std::uint32_t {
  cmBlackness = 0x00000042,
  cmDstInvert = 0x00550009,
  cmMergeCopy = 0x00C000CA,
  cmMergePaint = 0x00BB0226,
  cmNotSrcCopy = 0x00330008,
  cmNotSrcErase = 0x001100A6,
  cmPatCopy = 0x00F00021,
  cmPatInvert = 0x005A0049,
  cmPatPaint = 0x00FB0A09,
  cmSrcAnd = 0x008800C6,
  cmSrcCopy = 0x00CC0020,
  cmSrcErase = 0x00440328,
  cmSrcInvert = 0x00660046,
  cmSrcPaint = 0x00EE0086,
  cmWhiteness = 0x00FF0062,
};
class TGraphic;

class TCanvas : public TPersistent {
  RP_DECLARE_CLASS(TCanvas)
public:
  TCanvas();
  ~TCanvas() override;

  // The device context the canvas draws on. A canvas without one asks CreateHandle (bitmap and
  // control canvases supply it); a plain canvas without a handle raises EInvalidOperation
  // "Leinwand/Bild erlaubt kein Zeichnen".
  HDC Handle();
  void SetHandle(HDC value);
  bool HandleAllocated() const { return handle_ != nullptr; }

  TFont* Font() const { return font_.get(); }
  void SetFont(TFont* value) { font_->Assign(value); }
  TPen* Pen() const { return pen_.get(); }
  void SetPen(TPen* value) { pen_->Assign(value); }
  TBrush* Brush() const { return brush_.get(); }
  void SetBrush(TBrush* value) { brush_->Assign(value); }
  TCopyMode CopyMode() const { return copyMode_; }
  void SetCopyMode(TCopyMode value) { copyMode_ = value; }
  TRect ClipRect();

  void MoveTo(int x, int y);
  // The end point itself is not drawn.
  void LineTo(int x, int y);
  void Polyline(const std::vector<TPoint>& points);
  void Polygon(const std::vector<TPoint>& points);
  void Rectangle(int x1, int y1, int x2, int y2);
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  void RoundRect(int x1, int y1, int x2, int y2, int x3, int y3);
  void Ellipse(int x1, int y1, int x2, int y2);
  void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
  void FillRect(const TRect& r);
  void FrameRect(const TRect& r);
  void DrawFocusRect(const TRect& r);

  TColor Pixels(int x, int y);
  void SetPixel(int x, int y, TColor color);

  void TextOut(int x, int y, const AnsiString& text);
  void TextRect(const TRect& r, int x, int y, const AnsiString& text);
  int TextWidth(const AnsiString& text);
  int TextHeight(const AnsiString& text);
  TSize TextExtent(const AnsiString& text);

  void Draw(int x, int y, TGraphic* graphic);
  void StretchDraw(const TRect& r, TGraphic* graphic);
  void CopyRect(const TRect& dest, TCanvas* source, const TRect& sourceRect);

  // Selects pen, brush and font into the device context (the platform's RequiredState).
  void RequiredState(TCanvasStates states);
  void Changing();
  void Changed();
  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

protected:
  virtual void CreateHandle();
  virtual void DestroyHandle();

private:
  HDC handle_ = nullptr;
  std::unique_ptr<TFont> font_;
  std::unique_ptr<TPen> pen_;
  std::unique_ptr<TBrush> brush_;
  TCopyMode copyMode_ = cmSrcCopy;
  TCanvasStates state_;
};

// ---------------------------------------------------------------------------------------------
// Graphics

class TGraphic : public TPersistent {
  RP_DECLARE_CLASS(TGraphic)
public:
  TGraphic() = default;
  // Draws the graphic stretched into r on the canvas.
  virtual void Draw(TCanvas* canvas, const TRect& r) = 0;
  virtual bool Empty() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void SetWidth(int value) = 0;
  virtual void SetHeight(int value) = 0;
  virtual void LoadFromStream(TStream* stream) = 0;
  virtual void SaveToStream(TStream* stream) = 0;
  virtual void LoadFromFile(const AnsiString& fileName);
  virtual void SaveToFile(const AnsiString& fileName);
  virtual bool Transparent() const { return transparent_; }
  virtual void SetTransparent(bool value);
  bool Modified() const { return modified_; }
  TNotifyEvent OnChange;

protected:
  virtual void Changed();

private:
  bool transparent_ = false;
  bool modified_ = false;
};

using TGraphicClass = TClass;

enum TPixelFormat {
  pfDevice,
  pf1bit,
  pf4bit,
  pf8bit,
  pf15bit,
  pf16bit,
  pf24bit,
  pf32bit,
  pfCustom
};
enum TTransparentMode { tmAuto, tmFixed };
enum TBitmapHandleType { bmDIB, bmDDB };

// A raster image. Pixel rows are reachable through ScanLine in the platform's layouts
// (pf24bit: B, G, R bytes; pf32bit: B, G, R, A; pf8bit: palette indices; pf1bit: MSB first).
class TBitmap : public TGraphic {
  RP_DECLARE_CLASS(TBitmap)
public:
  TBitmap();
  ~TBitmap() override;
  void Assign(TPersistent* source) override;

  void Draw(TCanvas* canvas, const TRect& r) override;
  bool Empty() const override;
  int Width() const override;
  int Height() const override;
  void SetWidth(int value) override;
  void SetHeight(int value) override;
  void SetSize(int width, int height);
  void LoadFromStream(TStream* stream) override;
  void SaveToStream(TStream* stream) override;

  TCanvas* Canvas();
  TPixelFormat PixelFormat() const { return pixelFormat_; }
  void SetPixelFormat(TPixelFormat value);
  // Row y (0 = top) in the pixel format's layout; raises EInvalidGraphicOperation "Bereichsüber-
  // schreitung" (the platform's scan line index error) out of range.
  std::uint8_t* ScanLine(int y);

  // The colour drawn transparent: with tmAuto the bottom-left pixel, with tmFixed the set one.
  TColor TransparentColor() const;
  void SetTransparentColor(TColor value);
  TTransparentMode TransparentMode() const { return transparentMode_; }
  void SetTransparentMode(TTransparentMode value);

  // Layer access (QImage, RGB32 or the pixel format's own layout) for the bridge and tests.
  struct Image;
  Image& Data() const { return *image_; }
  // A copy of the pixels as 0x00RRGGBB values, row by row (tests, comparisons).
  std::uint32_t PixelRGB(int x, int y) const;

protected:
  void Changed() override;

private:
  class BitmapCanvas;
  std::unique_ptr<Image> image_;
  std::unique_ptr<TCanvas> canvas_;
  TPixelFormat pixelFormat_ = pfDevice;
  TTransparentMode transparentMode_ = tmAuto;
  TColor transparentColor_ = clDefault;
  friend class TCanvas;
};

// A scalable picture recorded as drawing commands.
class TMetafile : public TGraphic {
  RP_DECLARE_CLASS(TMetafile)
public:
  TMetafile();
  ~TMetafile() override;
  void Assign(TPersistent* source) override;
  void Draw(TCanvas* canvas, const TRect& r) override;
  bool Empty() const override;
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void SetWidth(int value) override;
  void SetHeight(int value) override;
  void LoadFromStream(TStream* stream) override;
  void SaveToStream(TStream* stream) override;
  // A canvas that records into the metafile until it is destroyed.
  std::unique_ptr<TCanvas> CreateRecordingCanvas();

  struct Recording;

private:
  std::unique_ptr<Recording> recording_;
  int width_ = 0;
  int height_ = 0;
};

// A container for any graphic, choosing the class by file extension.
class TPicture : public TPersistent {
  RP_DECLARE_CLASS(TPicture)
public:
  TPicture();
  ~TPicture() override;
  void Assign(TPersistent* source) override;

  TGraphic* Graphic() const { return graphic_.get(); }
  void SetGraphic(TGraphic* value);
  // The graphic as a bitmap; a picture holding another kind is replaced by an empty bitmap.
  TBitmap* Bitmap();
  int Width() const { return graphic_ ? graphic_->Width() : 0; }
  int Height() const { return graphic_ ? graphic_->Height() : 0; }
  void LoadFromFile(const AnsiString& fileName);
  void SaveToFile(const AnsiString& fileName);
  TNotifyEvent OnChange;

  // File formats by extension (without dot, any letter case). The built-in ones: bmp, png, jpg,
  // jpeg, gif (as bitmaps) and emf/wmf are not readable.
  using TGraphicFactory = std::function<std::unique_ptr<TGraphic>()>;
  static void RegisterFileFormat(const AnsiString& extension, const AnsiString& description,
                                 TGraphicFactory factory);

private:
  void GraphicChanged(TObject* sender);
  std::unique_ptr<TGraphic> graphic_;
};

// Errors of graphic operations.
RP_EXCEPTION_CLASS(EInvalidGraphic, Exception)
RP_EXCEPTION_CLASS(EInvalidGraphicOperation, Exception)

// Helpers of the platform's Graphics unit.
void Frame3D(TCanvas* canvas, TRect& rect, TColor topColor, TColor bottomColor, int width);

// Text is drawn antialiased, as the desktop draws it. Pixel tests that compare text switch the
// smoothing off for the whole process (fonts selected afterwards draw without it).
void SetTextAntialiasing(bool on);
bool TextAntialiasing();

// Writes a bitmap as a PNG file (pictures for people to look at); False when it cannot be written.
bool SaveBitmapToPng(TBitmap& bitmap, const AnsiString& fileName);
