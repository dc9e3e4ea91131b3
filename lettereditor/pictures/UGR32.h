#pragma once
// Shrinking a picture into a box and sharpening it afterwards: Lanczos resampling through the
// bitmap library, then a 3 x 3 sharpening convolution of our own. Everything happens in memory.
#include "lettereditor/EditorPreferences.h"
#include "platform/bitmap32/Bitmap32.h"
#include "platform/ui/Graphics.h"

#include <array>
#include <memory>

class TG32Sharper : public TObject {
public:
  TG32Sharper();
  ~TG32Sharper() override;

  static constexpr std::array<int, 9> SharpenKernel = {-1, -1, -1, -1, 16, -1, -1, -1, -1};
  static constexpr std::uint16_t SharpenDivisor = 8;

  // Sharpens the bitmap in place with the sharpening kernel.
  void Sharpen(TBitmap32& bitmap);
  // Convolves the result bitmap: every inner pixel from the unchanged pixels around it (row by
  // row from top left), each channel truncated towards zero and limited to 0..255, alpha 255.
  // The outermost rows and columns, and bitmaps under 3 pixels in either side, stay as they are.
  void Convolve(const std::array<int, 9>& kernel, std::uint16_t divisor);
  static int ClampChannel(int value) { return value <= 0 ? 0 : value > 254 ? 255 : value; }

  TBitmap32* Source() const { return source_.get(); }
  TBitmap32* Result() const { return result_.get(); }

private:
  std::unique_ptr<TBitmap32> source_;
  std::unique_ptr<TBitmap32> result_;
};

// The size a picture of width x height gets in the box: the side that overshoots more meets the
// box and the other keeps the aspect ratio, cut towards zero when the picture is larger than the
// box and rounded (halves to even) when it is not; never less than 1 pixel.
TSize FitPictureSize(int width, int height, const TPictureDim& box);

// Replaces the picture by the resampled bitmap of FitPictureSize (Lanczos), sharpened when asked;
// True when it was sharpened.
bool FitPictureToBox(TPicture& picture, TPictureDim& box, bool sharpen);

// Draws the picture onto a new metafile of its size and gives that to target.
void RedrawAsMetafile(TPicture& picture, TGraphic* target);
