/*
 * Implements the ARGB bitmap on a QImage. Pixels that come from outside or are newly sized pass
 * through AllocateImage or ToArgb, which check the size against kMaxBitmap32Pixels and turn a null
 * QImage into EOutOfMemory before image_ is replaced. Resampling goes either to this module's own
 * cubic enlarger or to libvips, and DrawTo composites the resampled copy into another bitmap with
 * QPainter. Whole-image operations end with Changed, which fires OnChange; writes through SetPixel
 * or ScanLine do not.
 */
#include "platform/bitmap32/Bitmap32.h"

#include "platform/bitmap32/Resample_p.h"
#include "platform/bitmap32/Vips_p.h"
#include "platform/ui/DeviceContext.h"

#include <QtCore/QBuffer>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>

#include <algorithm>
#include <cstring>

RP_IMPLEMENT_CLASS(TBitmap32, TPersistent) {}

namespace {

// Checks the size first, so a negative side has already thrown; a zero side then yields a null
// image, and a null result for a non-empty size means Qt could not get the memory. The new pixels
// are uninitialised.
QImage AllocateImage(int width, int height) {
  CheckBitmap32Size(width, height);
  if (width <= 0 || height <= 0) return QImage();
  QImage image(width, height, QImage::Format_ARGB32);
  if (image.isNull()) throw EOutOfMemory("Zu wenig Arbeitsspeicher");
  return image;
}

// Turns any format into ARGB32, after the same size check as AllocateImage; an image already in
// ARGB32 comes back sharing the caller's data.
QImage ToArgb(const QImage& image) {
  if (image.isNull()) return QImage();
  CheckBitmap32Size(image.width(), image.height());
  QImage argb = image;
  // RGB32 is ARGB32 with every alpha at 255: the same bytes, no pass over the pixels.
  if (argb.format() == QImage::Format_RGB32)
    argb.reinterpretAsFormat(QImage::Format_ARGB32);
  else if (argb.format() != QImage::Format_ARGB32)
    argb = argb.convertToFormat(QImage::Format_ARGB32);
  if (argb.isNull()) throw EOutOfMemory("Zu wenig Arbeitsspeicher");
  return argb;
}

// Any value not listed, including the unused filter numbers 1 and 3, falls through to Lanczos3.
VipsKernel KernelOf(TStretchFilter filter) {
  switch (filter) {
  case sfNearest:
    return VIPS_KERNEL_NEAREST;
  case sfLinear:
    return VIPS_KERNEL_LINEAR;
  case sfSpline:
    return VIPS_KERNEL_CUBIC;
  case sfMitchell:
    return VIPS_KERNEL_MITCHELL;
  case sfLanczos:
  default:
    return VIPS_KERNEL_LANCZOS3;
  }
}

// The reduction (1, 2, 4 or 8) at which a JPEG decoder still delivers one and a half times the
// hinted size: the decoder's reduction averages in the frequency domain, and the margin leaves
// the resampling filter enough pixels to shape the result.
int JpegReduction(QSize size, int hintWidth, int hintHeight) {
  // Without a usable hint there is no reduction. The loop does not stop early, so it keeps the
  // largest factor that still passes the test; 2 * w >= 3 * hint is the 1.5 margin in integers.
  // Example: 4000 x 3000 with hint 600 x 400 passes at 2 and at 4 (1000 x 750, since 2000 >= 1800
  // and 1500 >= 1200) but not at 8 (500 x 375), so the result is 4.
  if (hintWidth <= 0 || hintHeight <= 0) return 1;
  int reduction = 1;
  for (int k : {2, 4, 8}) {
    // Rounds up in the same way as the scaled size LoadFromBytes asks for, so the test sees the
    // size the decoder will be asked to produce.
    const int w = (size.width() + k - 1) / k, h = (size.height() + k - 1) / k;
    if (2 * w >= 3 * hintWidth && 2 * h >= 3 * hintHeight) reduction = k;
  }
  return reduction;
}

} // namespace

void CheckBitmap32Size(std::int64_t width, std::int64_t height) {
  // Dividing the limit by the width instead of multiplying the sides keeps the test free of
  // overflow, and a zero side always passes. Example: 16384 x 16384 is exactly 2^28 and passes,
  // while 20000 x 20000 fails because 2^28 / 20000 = 13421.
  if (width < 0 || height < 0 || (width > 0 && height > kMaxBitmap32Pixels / width))
    throw EOutOfMemory("Zu wenig Arbeitsspeicher");
}

QImage ResampleImage(const QImage& source, int width, int height, TStretchFilter filter) {
  // Allocating the target first makes an oversized target throw before any work is done, and a
  // zero side returns the empty image at once.
  QImage result = AllocateImage(width, height);
  if (result.isNull() || source.isNull()) return result;
  const QImage in = ToArgb(source);
  if (in.size() == result.size()) return in.copy();
  // The image library enlarges with its bicubic interpolator whatever the kernel: the two cubic
  // filters that are no interpolators of its own enlarge here.
  if ((filter == sfSpline || filter == sfMitchell) && width >= in.width() && height >= in.height())
    return bitmap32_resample::Enlarge(in, width, height, filter);
  // The two axes scale independently, so the aspect ratio follows the requested size and not the
  // source.
  const double hscale = static_cast<double>(width) / in.width();
  const double vscale = static_cast<double>(height) / in.height();
  bitmap32_vips::Image resized =
      bitmap32_vips::Resize(bitmap32_vips::Wrap(in), hscale, vscale, KernelOf(filter));
  bitmap32_vips::CopyInto(bitmap32_vips::FitExactly(std::move(resized), width, height), result);
  return result;
}

TBitmap32::TBitmap32() = default;

TBitmap32::TBitmap32(int width, int height) {
  SetSize(width, height);
}

TBitmap32::~TBitmap32() = default;

void TBitmap32::Assign(TPersistent* source) {
  // A null source empties the bitmap. Only another TBitmap32 also brings its stretch filter and
  // draw mode; a TBitmap or another graphic brings pixels only, and both settings stay as they
  // were.
  if (source == nullptr) {
    image_ = QImage();
    Changed();
    return;
  }
  if (auto* other = dynamic_cast<TBitmap32*>(source)) {
    // Assigning the bitmap to itself changes nothing and fires no OnChange.
    if (other == this) return;
    image_ = other->image_.copy();
    stretchFilter_ = other->stretchFilter_;
    drawMode_ = other->drawMode_;
    Changed();
    return;
  }
  if (auto* bitmap = dynamic_cast<TBitmap*>(source)) {
    SetImage(bitmap->Data().image);
    return;
  }
  if (auto* graphic = dynamic_cast<TGraphic*>(source)) {
    // A temporary TBitmap turns any graphic it can take into pixels first.
    TBitmap bitmap;
    bitmap.Assign(graphic);
    SetImage(bitmap.Data().image);
    return;
  }
  TPersistent::Assign(source);
}

void TBitmap32::AssignTo(TPersistent* dest) {
  if (auto* bitmap = dynamic_cast<TBitmap*>(dest)) {
    // The target is emptied and sized first, so an empty bitmap still leaves it at 32 bits per
    // pixel and 0 x 0.
    bitmap->Assign(nullptr);
    bitmap->SetPixelFormat(pf32bit);
    bitmap->SetSize(Width(), Height());
    if (!image_.isNull()) {
      bitmap->Data().image = image_.copy();
      bitmap->SetPixelFormat(pf32bit);
    }
    return;
  }
  TPersistent::AssignTo(dest);
}

void TBitmap32::SetImage(const QImage& image) {
  // Shared with the caller's image until either side writes (QImage copies on write).
  image_ = ToArgb(image);
  Changed();
}

void TBitmap32::SetSize(int width, int height) {
  // The same size returns early, keeping the pixels and firing no OnChange. Any other size drops
  // the old pixels, even when only one side changes.
  if (width == Width() && height == Height()) return;
  // AllocateImage throws before the assignment, so a refused size leaves image_ untouched.
  image_ = AllocateImage(width, height);
  Changed();
}

void TBitmap32::Clear(TColor32 color) {
  // An empty bitmap is left alone and fires no OnChange.
  if (image_.isNull()) return;
  for (int y = 0; y < Height(); ++y)
    std::fill_n(ScanLine(y), Width(), color);
  Changed();
}

void TBitmap32::FillRect(int left, int top, int right, int bottom, TColor32 color) {
  // Clips to the bitmap; a reversed rectangle or one wholly outside fills nothing, because
  // max(left, right) makes each span empty, yet OnChange still fires. Example: FillRect(-5, 2, 3,
  // 4) on a 10 x 10 bitmap fills columns 0 to 2 of rows 2 and 3.
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, Width());
  bottom = std::min(bottom, Height());
  for (int y = top; y < bottom; ++y)
    std::fill(ScanLine(y) + left, ScanLine(y) + std::max(left, right), color);
  Changed();
}

TColor32 TBitmap32::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return 0;
  return ScanLine(y)[x];
}

void TBitmap32::SetPixel(int x, int y, TColor32 color) {
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return;
  ScanLine(y)[x] = color;
}

void TBitmap32::DrawTo(TBitmap32& dest, const TRect& destRect) const {
  // The whole source is resampled to the rectangle's size and then drawn at its top-left; QPainter
  // clips whatever falls outside dest. Example: a 100 x 50 source drawn into {10, 10, 60, 35} is
  // resampled to 50 x 25.
  const int w = destRect.Right - destRect.Left, h = destRect.Bottom - destRect.Top;
  // An empty bitmap on either side, or a rectangle with no area, draws nothing and leaves dest's
  // OnChange unfired.
  if (Empty() || dest.Empty() || w <= 0 || h <= 0) return;
  const QImage stretched = ResampleImage(image_, w, h, stretchFilter_);
  QPainter painter(&dest.image_);
  // dmOpaque copies every source pixel, alpha included, over the target, while dmBlend weights the
  // source by its alpha.
  painter.setCompositionMode(drawMode_ == dmBlend ? QPainter::CompositionMode_SourceOver
                                                  : QPainter::CompositionMode_Source);
  painter.drawImage(destRect.Left, destRect.Top, stretched);
  painter.end();
  dest.Changed();
}

namespace {

QImage Rotated(const QImage& image, VipsAngle angle) {
  // libvips does the turn; the result's size (sides swapped for 90 and 270) is checked by
  // AllocateImage before the copy.
  if (image.isNull()) return image;
  bitmap32_vips::Image rotated = bitmap32_vips::Rotate(bitmap32_vips::Wrap(image), angle);
  QImage result = AllocateImage(rotated.Width(), rotated.Height());
  bitmap32_vips::CopyInto(std::move(rotated), result);
  return result;
}

} // namespace

void TBitmap32::Rotate90() {
  // image_ is replaced only after Rotated returns, so a failure leaves the bitmap as it was.
  image_ = Rotated(image_, VIPS_ANGLE_D90);
  Changed();
}
void TBitmap32::Rotate180() {
  image_ = Rotated(image_, VIPS_ANGLE_D180);
  Changed();
}
void TBitmap32::Rotate270() {
  image_ = Rotated(image_, VIPS_ANGLE_D270);
  Changed();
}

void TBitmap32::LoadFromBytes(const std::string& bytes, int hintWidth, int hintHeight) {
  // fromRawData wraps the caller's bytes without copying them; the buffer and the reader exist
  // only inside this call.
  QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // Reading the size from the header before decoding lets an oversized picture throw before any
  // memory for its pixels is taken.
  const QSize size = reader.size();
  if (!size.isValid()) throw EInvalidGraphic("Ungültiges Bild");
  CheckBitmap32Size(size.width(), size.height());
  if (reader.format() == "jpeg") {
    const int reduction = JpegReduction(size, hintWidth, hintHeight);
    if (reduction > 1) {
      // The decoder scales in the frequency domain only below its high-quality threshold and
      // only for the size it makes itself, so both are asked for exactly.
      reader.setQuality(49);
      // Example: a 4001 x 3000 JPEG with reduction 4 is asked for 1001 x 750.
      reader.setScaledSize(QSize((size.width() + reduction - 1) / reduction,
                                 (size.height() + reduction - 1) / reduction));
    }
  }
  QImage image;
  // A failed decode throws before SetImage, so the bitmap keeps its old pixels.
  if (!reader.read(&image)) throw EInvalidGraphic("Ungültiges Bild");
  SetImage(image);
}

void TBitmap32::DrawOnCanvas(TCanvas* canvas, const TRect& r) const {
  if (Empty()) return;
  // Ensures the canvas has a valid handle before drawing on it.
  canvas->RequiredState({csHandleValid});
  ui_graphics::DrawImage(*canvas->Handle(), r, image_, false, 0);
}

void TBitmap32::Flatten(TColor32 background) {
  // An image whose format has no alpha channel is left alone and fires no OnChange.
  if (!image_.hasAlphaChannel()) return;
  QImage flat(Width(), Height(), QImage::Format_ARGB32);
  if (flat.isNull()) throw EOutOfMemory("Zu wenig Arbeitsspeicher");
  // The background's alpha is forced to 255, so even a transparent colour gives opaque paper.
  // Example: 0x00FFFFFF becomes 0xFFFFFFFF.
  flat.fill(QColor::fromRgba(background | 0xFF000000u));
  QPainter painter(&flat);
  // QPainter blends with SourceOver by default, so each pixel mixes with the background by its own
  // alpha.
  painter.drawImage(0, 0, image_);
  painter.end();
  SetImage(flat);
}
