#pragma once
// "Drehen": turns a picture in steps of 90 degrees; the turned picture is shrunk to fit the
// source's frame, the margins half-transparent white. The caller assigns the picture to the
// source bitmap (PL's image) and takes the result (PR's image) on OK.
#include "common/TFlatButtonUnit.h"
#include "platform/bitmap32/Image32.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"

class TRotateDlg : public TForm {
  RP_DECLARE_CLASS(TRotateDlg)
public:
  explicit TRotateDlg(TComponent* owner);

  TPanel* PL;
  TPanel* PR;
  TPanel* PBottom;
  TImage32* ImgSource;
  TImage32* ImgResult;
  TFlatButton* Angel;
  TFlatButton* FBcancel;
  TFlatButton* FBok;
  TLabel* LHint;

  TBitmap32* Source() const { return ImgSource->Bitmap(); }
  TBitmap32* Result() const { return ImgResult->Bitmap(); }
  int Angle() const { return angle_; }
  void AngelClick(TObject* sender);
  // Draws the result for an angle (degrees).
  void DrawPreview(int angle);

private:
  void FormShow(TObject* sender);
  void FormResize(TObject* sender);
  void FormKeyDown(TObject* sender, std::uint16_t& key, TShiftState shift);
  int angle_ = 0;
};
