#pragma once
// "Größe ändern": shows a picture at a chosen scale (25 % to 1000 %) and gives it back resampled
// to that scale with the chosen stretch filter. The caller assigns the picture to Image's bitmap.
#include "common/TFlatButtonUnit.h"
#include "platform/bitmap32/GaugeBar.h"
#include "platform/bitmap32/Image32.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"

#include <memory>

class TResizeDlg : public TForm {
  RP_DECLARE_CLASS(TResizeDlg)
public:
  explicit TResizeDlg(TComponent* owner);
  ~TResizeDlg() override;

  TImage32* Image;
  TGaugeBar* sbScale;
  TCustomRadioGroup* rgStretchFilter;
  TPanel* PRight;
  TLabel* LHint;
  TFlatButton* FBcancel;
  TFlatButton* FBok;

  // The resized picture after "Fertig".
  TBitmap32* Result() const { return result_.get(); }
  // The stretch filter of a radio item (0 Nearest .. 4 Mitchell).
  static TStretchFilter FilterOfItem(int index);
  void FertigClick(TObject* sender);

private:
  void FormCreate(TObject* sender);
  void FormShow(TObject* sender);
  void FormKeyDown(TObject* sender, std::uint16_t& key, TShiftState shift);
  void FilterClick(TObject* sender);
  void ScaleChange(TObject* sender);
  std::unique_ptr<TBitmap32> result_;
};
