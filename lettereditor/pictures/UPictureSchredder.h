#pragma once
// "Bild vertikal aufteilen": cuts a tall picture into horizontal strips (1, 2 or 3 times one
// strip per 1200 pixels of height), shown as red cut lines on a preview, and writes the strips
// as JPEG files into the temp folder. Each file is created new and exclusively; the list holds
// exactly the files this dialog created, top to bottom.
#include "common/SB_htmlabel.h"
#include "common/TFlatButtonUnit.h"
#include "platform/rtl/StringLists.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"

#include <memory>
#include <vector>

class TPictureSchredderDlg : public TForm {
  RP_DECLARE_CLASS(TPictureSchredderDlg)
public:
  explicit TPictureSchredderDlg(TComponent* owner);
  ~TPictureSchredderDlg() override;

  TImage* ImgPic;
  TSBHTM* HTMLabel1;
  TSBHTM* HTMLabel2;
  TFlatButton* Forg;
  TFlatButton* Fhalf;
  TFlatButton* Fthree;
  TFlatButton* FBcancel;
  TFlatButton* FBok;

  // Takes the picture and draws the preview with the cut lines of the smallest strip count.
  void LoadSplitPicture(TGraphic* graphic);
  void FthreeClick(TObject* sender);
  void FertigClick(TObject* sender);
  // Writes the strips; True when all were written. Every file written is in Files().
  bool SplitToJpegFiles(TBitmap* source, int count, int quality, const AnsiString& folder,
                        const AnsiString& prefix);

  TStringList* Files() const { return files_.get(); }
  const std::vector<TSize>& StripSizes() const { return stripSizes_; }

private:
  void FormKeyDown(TObject* sender, std::uint16_t& key, TShiftState shift);
  void ClearPreview();
  void DrawCutLines();
  std::unique_ptr<TStringList> files_;
  int stripCount_ = 1;
  int baseCount_ = 1;
  std::unique_ptr<TBitmap> source_;
  std::unique_ptr<TBitmap> preview_;
  std::vector<TSize> stripSizes_;
};

// Creates a new file for a strip, exclusively and without following a link: the name
// folder + prefix + "_" + number + ".jpg" when it is free, otherwise a new unpredictable name that
// starts the same way. Returns the open handle and the name; EFCreateError when none can be made.
int CreateStripFile(const AnsiString& folder, const AnsiString& prefix, int number,
                    AnsiString& fileName);
