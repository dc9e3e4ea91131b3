#pragma once
// A control that shows a 32-bit bitmap: at its own size, scaled by a factor, or fitted to the
// control, aligned top-left or centred.
#include "platform/bitmap32/Bitmap32.h"
#include "platform/ui/Controls.h"

#include <memory>

// smNormal: own size; smStretch: the whole control; smScale: Scale times the own size;
// smOptimal: shrunk to fit (never enlarged), keeping the aspect ratio.
enum TScaleMode { smNormal, smStretch, smScale, smResize, smOptimal, smOptimalScaled };
enum TBitmapAlign { baTopLeft, baCenter, baTile, baCustom };

class TImage32 : public TCustomControl {
  RP_DECLARE_CLASS(TImage32)
public:
  explicit TImage32(TComponent* owner);
  ~TImage32() override;

  TBitmap32* Bitmap() const { return bitmap_.get(); }
  void SetBitmap(TBitmap32* value) { bitmap_->Assign(value); }
  double Scale() const { return scale_; }
  void SetScale(double value);
  void SetScaleMode(TScaleMode value);
  void SetBitmapAlign(TBitmapAlign value);
  // Where the bitmap shows inside the client area (its scaled size; may reach past the edges).
  TRect GetBitmapRect();

protected:
  void Paint() override;

private:
  void BitmapChanged(TObject*);
  std::unique_ptr<TBitmap32> bitmap_;
  double scale_ = 1.0;
  TScaleMode scaleMode_ = smNormal;
  TBitmapAlign bitmapAlign_ = baCenter;
};
