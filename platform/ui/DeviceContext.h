#pragma once
// The device context behind HDC: a paint target (an image, or a picture being recorded), the
// mapping from logical to device coordinates, the clip, and the selected pen, brush, font and
// text attributes. Part of the layer's public face for the layers that paint their own controls
// through device contexts (the rich-text views): they reach the paint target and the Qt
// conversions of colours and fonts here. Units that merely use controls do not include it.
#include "platform/ui/Graphics.h"
#include "platform/ui/Windows.h"

#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPicture>
#include <QtGui/QRegion>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct TBitmap::Image {
  QImage image;
  // The size the bitmap keeps while one side is 0 (an image of that size cannot exist).
  int emptyWidth = 0;
  int emptyHeight = 0;
};

struct TRegionData {
  QRegion region;
};

struct TDeviceContext {
  struct LogPen {
    TColor Color = clBlack;
    int Width = 1;
    TPenStyle Style = psSolid;
  };
  struct LogBrush {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
    QImage Pattern; // a pattern bitmap, when set
  };
  struct State {
    QPoint WindowOrg{0, 0};
    std::optional<QRegion> Clip; // device coordinates, on top of BaseClip
    LogPen Pen;
    LogBrush Brush;
    QFont Font;
    bool SymbolFont = false;
    int Escapement = 0; // tenths of a degree
    COLORREF TextColor = 0x000000;
    COLORREF BkColor = 0xFFFFFF;
    int BkMode = OPAQUE;
    int Rop2 = R2_COPYPEN;
    QPoint Pos{0, 0};
  };

  // Exactly one of the two targets is set: an image, or a recording that collects one picture
  // per drawing call (a metafile canvas).
  QImage* Image = nullptr;
  std::vector<QPicture>* Recording = nullptr;
  // Device position of logical (0, 0) before the window origin (e.g. a client area's offset
  // inside its window's surface).
  QPoint DeviceOffset{0, 0};
  // Clip that the creator fixes (the update region of a paint, a client area); empty = none.
  std::optional<QRegion> BaseClip;
  State Current;
  std::vector<State> Saved;
  // Called with the device rectangle touched by each drawing (window DCs show their surface).
  std::function<void(const QRect&)> OnDrawn;
  // A memory DC owns its image.
  std::unique_ptr<QImage> OwnedImage;
  // Called by ReleaseDC / DeleteDC.
  std::function<void()> OnRelease;

  QPoint ToDevice(int x, int y) const {
    return QPoint(x - Current.WindowOrg.x() + DeviceOffset.x(),
                  y - Current.WindowOrg.y() + DeviceOffset.y());
  }
  QPoint LogicalOffset() const { return DeviceOffset - Current.WindowOrg; }
  bool HasTarget() const { return Image != nullptr || Recording != nullptr; }
  // The clip in device coordinates (BaseClip and the selected clip together); nullopt = none.
  std::optional<QRegion> EffectiveClip() const;
};

namespace ui_graphics {

// A DC over an image (which must outlive the DC). DeleteDC frees it.
HDC CreateImageDC(QImage* image);
// The QFont a TFont stands for (family substitution, pixel height, style).
QFont ToQFont(const TFont& font);
bool IsSymbolFont(const AnsiString& name);
// Text of a DC's font as Qt text (the symbol font maps its bytes to their real characters).
QString DeviceText(const TDeviceContext& dc, const AnsiString& text);
// $00BBGGRR (system colours resolved) <-> QColor.
QColor ToQColor(TColor color);
TColor FromQRgb(QRgb rgb);
// Draws a TGraphic into a DC's rectangle (used by TCanvas::StretchDraw and the bridge).
void DrawImage(TDeviceContext& dc, const TRect& dest, const QImage& image, bool transparent,
               QRgb transparentColor);
// Replays recorded pictures scaled from the source frame into the destination rectangle.
void DrawPictures(TDeviceContext& dc, const TRect& dest, const std::vector<QPicture>& pictures,
                  const QRect& frame);
// Fills a rectangle with the DC's selected brush (patterns and hatches included).
void FillWithBrush(TDeviceContext& dc, const TRect& rect);
// Runs a QPainter drawing (Qt's style primitives) on the DC within a logical rectangle, with
// the DC's origin and clip.
void DrawWithPainter(TDeviceContext& dc, const TRect& rect,
                     const std::function<void(QPainter&)>& draw);

} // namespace ui_graphics
