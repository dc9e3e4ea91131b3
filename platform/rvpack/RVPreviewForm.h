#pragma once
// The print preview: the pages of a print component one at a time, with paging, zoom, the page
// set-up and a print button. Closing with the print button gives mrOk (the caller prints).
#include "platform/ui/Forms.h"

#include <functional>

class TButton;
class TComboBox;
class TLabel;
class TPaintBox;
class TPanel;
class TScrollBox;
class TRVPrint;

class TfrmRVPreview : public TForm {
  RP_DECLARE_CLASS(TfrmRVPreview)
public:
  TfrmRVPreview(TComponent* owner, const AnsiString& dialogFontName);

  // The component whose pages are shown (already formatted), from page 1.
  void SetPrint(TRVPrint* print);
  TRVPrint* Print() const { return print_; }
  int PageNo() const { return pageNo_; }
  void SetPageNo(int value);
  // Zoom in per cent; 0 fits the whole page into the window.
  int Zoom() const { return zoom_; }
  void SetZoom(int value);
  // The print button's state (enabled only when someone prints).
  void SetPrintEnabled(bool value);
  // The page set-up of the caller: runs it and answers whether anything changed; the pages are
  // formatted again afterwards. Without it the button is hidden.
  std::function<bool()> PageSetup;
  void SetPageSetup(std::function<bool()> value);

  TPanel* pnlTools = nullptr;
  TButton* btnFirst = nullptr;
  TButton* btnPrior = nullptr;
  TButton* btnNext = nullptr;
  TButton* btnLast = nullptr;
  TLabel* lblPage = nullptr;
  TComboBox* cmbZoom = nullptr;
  TButton* btnPageSetup = nullptr;
  TButton* btnPrint = nullptr;
  TButton* btnClose = nullptr;
  // The sheet's area: it scrolls when a zoom makes the sheet larger than the window.
  TScrollBox* pnlPage = nullptr;
  TPaintBox* pbPage = nullptr;

private:
  void ShowPage();
  void PaintPage(TObject* sender);
  void ButtonClick(TObject* sender);
  void ZoomChange(TObject* sender);
  void KeysDown(TObject* sender, std::uint16_t& key, TShiftState shift);
  void Resized(TObject* sender);
  // Sizes the paint box to the sheet at the zoom (at least the visible area) and repaints.
  void LayOutPage();
  double Scale() const;

  TRVPrint* print_ = nullptr;
  int pageNo_ = 1;
  int zoom_ = 0;
};
