#pragma once
// The 32-bit bitmap of the picture dialogs and the picture shrink: ARGB pixels in a QImage
// (memory order B, G, R, A; a pixel read as a 32-bit value is $AARRGGBB, the colour type
// TColor32), resampled through libvips with the stretch filter the bitmap carries.
//
// Sizes come from outside (a picture file's header, a zoom of up to ten times): a bitmap larger
// than kMaxBitmap32Pixels, or one whose memory the system refuses, raises EOutOfMemory and
// leaves the bitmap as it was, so the caller can say so instead of dying.
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Graphics.h"

#include <QtGui/QImage>

#include <cstdint>
#include <string>

using TColor32 = std::uint32_t;

constexpr TColor32 Color32(int r, int g, int b, int a = 255) {
  return (static_cast<TColor32>(a & 255) << 24) | (static_cast<TColor32>(r & 255) << 16) |
         (static_cast<TColor32>(g & 255) << 8) | static_cast<TColor32>(b & 255);
}
constexpr int RedComponent(TColor32 c) {
  return static_cast<int>((c >> 16) & 255);
}
constexpr int GreenComponent(TColor32 c) {
  return static_cast<int>((c >> 8) & 255);
}
constexpr int BlueComponent(TColor32 c) {
  return static_cast<int>(c & 255);
}
constexpr int AlphaComponent(TColor32 c) {
  return static_cast<int>(c >> 24);
}

constexpr TColor32 clBlack32 = 0xFF000000;
constexpr TColor32 clWhite32 = 0xFFFFFFFF;

// 256 megapixels (1 GiB of pixels): far beyond any picture a letter shows.
constexpr std::int64_t kMaxBitmap32Pixels = std::int64_t(1) << 28;

// The stretch filters; the numbers are the library's filter numbers (the picture dialogs store
// them), 1 and 3 are filters this layer does not offer.
enum TStretchFilter {
  sfNearest = 0,
  sfLinear = 2,
  sfSpline = 4,
  sfLanczos = 5,
  sfMitchell = 6,
};

// dmOpaque replaces the target's pixels; dmBlend draws over them by the source's alpha.
enum TDrawMode { dmOpaque, dmBlend };

class TBitmap32 : public TPersistent {
  RP_DECLARE_CLASS(TBitmap32)
public:
  TBitmap32();
  TBitmap32(int width, int height);
  ~TBitmap32() override;
  TBitmap32(const TBitmap32&) = delete;
  TBitmap32& operator=(const TBitmap32&) = delete;

  // Takes another TBitmap32, a TBitmap, or any graphic that can become a TBitmap.
  void Assign(TPersistent* source) override;

  int Width() const { return image_.width(); }
  int Height() const { return image_.height(); }
  bool Empty() const { return image_.isNull(); }
  // New, uninitialised pixels; 0 in either side empties the bitmap.
  void SetSize(int width, int height);
  void Clear(TColor32 color);
  void FillRect(int left, int top, int right, int bottom, TColor32 color);

  // Out of range reads give 0 and writes do nothing.
  TColor32 Pixel(int x, int y) const;
  void SetPixel(int x, int y, TColor32 color);
  TColor32* ScanLine(int y) { return reinterpret_cast<TColor32*>(image_.scanLine(y)); }
  const TColor32* ScanLine(int y) const {
    return reinterpret_cast<const TColor32*>(image_.constScanLine(y));
  }

  TStretchFilter StretchFilter() const { return stretchFilter_; }
  void SetStretchFilter(TStretchFilter value) { stretchFilter_ = value; }
  void SetDrawMode(TDrawMode value) { drawMode_ = value; }

  // Draws the whole of this bitmap stretched into dest's rectangle (clipped to dest) with this
  // bitmap's stretch filter and draw mode.
  void DrawTo(TBitmap32& dest, const TRect& destRect) const;
  // Quarter turns (clockwise), exact on every pixel.
  void Rotate90();
  void Rotate180();
  void Rotate270();

  // Picture file bytes in the formats Qt reads (BMP, PNG, JPEG, GIF); EInvalidGraphic when they do
  // not decode. With a hint (the smallest size still needed), a JPEG is decoded at a reduced
  // scale that keeps at least one and a half times the hinted size, which is all a down-sizing can use.
  void LoadFromBytes(const std::string& bytes, int hintWidth = 0, int hintHeight = 0);

  // Draws the pixels stretched into r of a canvas (blended by alpha).
  void DrawOnCanvas(TCanvas* canvas, const TRect& r) const;

  const QImage& Image() const { return image_; }
  // Takes an image of any format (converted to ARGB); the checks of SetSize apply.
  void SetImage(const QImage& image);
  // Draws the pixels over an opaque background colour, as a picture with transparent parts shows
  // on paper of that colour: every pixel becomes opaque.
  void Flatten(TColor32 background);

  TNotifyEvent OnChange;
  void Changed() { OnChange(this); }

protected:
  void AssignTo(TPersistent* dest) override;

private:
  QImage image_;
  TStretchFilter stretchFilter_ = sfNearest;
  TDrawMode drawMode_ = dmOpaque;
};

// Raises EOutOfMemory unless a width x height bitmap is allowed (0 is).
void CheckBitmap32Size(std::int64_t width, std::int64_t height);

// Resamples an ARGB image to exactly width x height with the filter (libvips).
QImage ResampleImage(const QImage& source, int width, int height, TStretchFilter filter);
