/*
 * Scales a picture to fit a box while keeping its aspect ratio: its pixels are loaded into a
 * 32-bit bitmap flattened on white, resampled with a Lanczos filter to the size FitPictureSize
 * computes, optionally sharpened by TG32Sharper's 3x3 convolution, and stored back as a plain
 * bitmap. A picture can also be redrawn into a metafile of its own size.
 */
#include "lettereditor/pictures/UGR32.h"

#include "platform/richtext/RVGraphics.h"

#include <cmath>

TG32Sharper::TG32Sharper()
    : source_(std::make_unique<TBitmap32>()), result_(std::make_unique<TBitmap32>()) {}

TG32Sharper::~TG32Sharper() = default;

void TG32Sharper::Sharpen(TBitmap32& bitmap) {
  source_->Assign(&bitmap);
  result_->Assign(source_.get());
  Convolve(SharpenKernel, SharpenDivisor);
  bitmap.Assign(result_.get());
}

void TG32Sharper::Convolve(const std::array<int, 9>& kernel, std::uint16_t divisor) {
  const int width = result_->Width(), height = result_->Height();
  // Fewer than 3 pixels either way leave no inner pixel, and a zero divisor cannot divide: the
  // bitmap then stays unchanged.
  if (width < 3 || height < 3 || divisor == 0) return;
  // Reads come from this copy, so pixels already written never feed their neighbours; the outer
  // rows and columns keep their values.
  TBitmap32 copy;
  copy.Assign(result_.get());
  for (int y = 1; y < height - 1; ++y) {
    const TColor32* rows[3] = {copy.ScanLine(y - 1), copy.ScanLine(y), copy.ScanLine(y + 1)};
    TColor32* target = result_->ScanLine(y);
    for (int x = 1; x < width - 1; ++x) {
      int red = 0, green = 0, blue = 0;
      for (int ky = 0; ky < 3; ++ky)
        for (int kx = 0; kx < 3; ++kx) {
          const TColor32 c = rows[ky][x - 1 + kx];
          const int weight = kernel[static_cast<std::size_t>(ky * 3 + kx)];
          red += RedComponent(c) * weight;
          green += GreenComponent(c) * weight;
          blue += BlueComponent(c) * weight;
        }
      // The sums are divided, truncating, before clamping; alpha is always opaque.
      target[x] = Color32(ClampChannel(red / divisor), ClampChannel(green / divisor),
                          ClampChannel(blue / divisor), 255);
    }
  }
  result_->Changed();
}

TSize FitPictureSize(int width, int height, const TPictureDim& box) {
  const double ratioW = static_cast<double>(width) / box.X;
  const double ratioH = static_cast<double>(height) / box.Y;
  const bool larger = ratioW > 1 || ratioH > 1;
  // Rounding: nearbyint follows the default mode, to nearest with halves to even.
  auto side = [larger](double value) {
    const double v = larger ? std::trunc(value) : std::nearbyint(value);
    // An extreme aspect ratio would give 0 pixels, which no bitmap can have.
    return std::max(1, static_cast<int>(v));
  };
  // The side with the larger ratio takes the box's length: 300x200 in 200x200 gives ratios 1.5 and
  // 1, so 200 by trunc(133.3)=133; 100x50 gives 0.5 and 0.25, so an enlarged 200 by 100.
  if (ratioW > ratioH) return TSize{box.X, side(height / ratioW)};
  return TSize{side(width / ratioH), box.Y};
}

namespace {

// The picture's pixels, flattened on white (the sharpening makes every pixel opaque). An encoded
// picture decodes straight from its bytes, a JPEG at a reduced scale that still has twice the
// target size.
void LoadSource(TBitmap32& source, TPicture& picture, TSize target) {
  TGraphic* graphic = picture.Graphic();
  if (auto* encoded = dynamic_cast<TEncodedImage*>(graphic)) {
    source.LoadFromBytes(encoded->Bytes(), target.cx, target.cy);
  } else {
    source.Assign(graphic);
  }
  source.Flatten(clWhite32);
}

} // namespace

bool FitPictureToBox(TPicture& picture, TPictureDim& box, bool sharpen) {
  const TSize size = FitPictureSize(picture.Width(), picture.Height(), box);
  TBitmap32 source;
  LoadSource(source, picture, size);
  TBitmap32 result(size.cx, size.cy);
  source.SetStretchFilter(sfLanczos);
  source.SetDrawMode(dmOpaque);
  source.DrawTo(result, TRect{0, 0, size.cx, size.cy});
  bool sharpened = false;
  if (sharpen) {
    TG32Sharper sharper;
    sharper.Sharpen(result);
    sharpened = true;
  }
  TBitmap bitmap;
  bitmap.Assign(&result);
  picture.SetGraphic(&bitmap);
  return sharpened;
}

void RedrawAsMetafile(TPicture& picture, TGraphic* target) {
  TMetafile metafile;
  metafile.SetWidth(picture.Width());
  metafile.SetHeight(picture.Height());
  {
    // The canvas is released at the brace, before the metafile is handed to target.
    std::unique_ptr<TCanvas> canvas = metafile.CreateRecordingCanvas();
    canvas->Draw(0, 0, picture.Graphic());
  }
  target->Assign(&metafile);
}
