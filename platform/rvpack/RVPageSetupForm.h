#pragma once
// The page set-up form: paper, bin and orientation of the current printer, the print
// component's margins (in millimetres or inches), the header and the footer, and the number of
// the first page.
#include "platform/ui/Forms.h"

class TButton;
class TCheckBox;
class TComboBox;
class TEdit;
class TGroupBox;
class TLabel;
class TRadioButton;
class TRVPrint;

class TfrmRVPageSetup : public TForm {
  RP_DECLARE_CLASS(TfrmRVPageSetup)
public:
  TfrmRVPageSetup(TComponent* owner, const AnsiString& dialogFontName);

  // Margins shown in inches instead of millimetres.
  void SetUseInches(bool value);
  // Shows the current settings of the print component, the printer and the header and footer;
  // False when there is nothing to set up (no print component).
  bool SetUp(TRVPrint* print);
  // Writes the values into the print component, the printer and the header and footer. A box
  // that holds no number keeps the value it had.
  void Apply();

  TComboBox* cmbPaper = nullptr;
  TComboBox* cmbBin = nullptr;
  TRadioButton* rbPortrait = nullptr;
  TRadioButton* rbLandscape = nullptr;
  TGroupBox* gbMargins = nullptr;
  TEdit* edLeft = nullptr;
  TEdit* edRight = nullptr;
  TEdit* edTop = nullptr;
  TEdit* edBottom = nullptr;
  TEdit* edHeader = nullptr;
  TComboBox* cmbHeaderAlign = nullptr;
  TCheckBox* cbHeaderFirstPage = nullptr;
  TEdit* edFooter = nullptr;
  TComboBox* cmbFooterAlign = nullptr;
  TCheckBox* cbFooterFirstPage = nullptr;
  TEdit* edStartPage = nullptr;
  TButton* btnOk = nullptr;
  TButton* btnCancel = nullptr;

private:
  void ShowMargins();
  TRVPrint* print_ = nullptr;
  bool inches_ = false;
  double margins_[4] = {20, 20, 20, 20};
};
