/*
 * Shows one page of the print component at a time. The constructor builds a toolbar over a scroll
 * box that holds the paint box. Paging from the buttons, the keys or the page set-up goes through
 * SetPageNo. SetPageNo clamps the number and calls ShowPage, which updates the label and buttons
 * and then calls LayOutPage to size the paint box. PaintPage draws the page image at Scale(). The
 * fields print_, pageNo_ and zoom_ are shared by all of these, and each one tests print_ for null,
 * so ShowPage can run in the constructor before SetPrint.
 */
#include "platform/rvpack/RVPreviewForm.h"

#include "platform/richtext/RVPrint.h"
#include "platform/rtl/CodePages.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/ScrollingControls.h"
#include "platform/ui/PlaceControl.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/Windows.h"

#include <algorithm>
#include <cmath>

namespace {

// The position of each value is its item index in cmbZoom, and ZoomChange and SetZoom map between
// the two by that index. 0 is "Ganze Seite", the fit-to-window mode.
const int kZooms[] = {0, 50, 75, 100, 150, 200};
constexpr int kBorder = 12; // grey space around the sheet

TButton* ToolButton(TWinControl* parent, TComponent* owner, const char* name, int left, int width,
                    const char* caption) {
  auto* button = Place<TButton>(parent, owner, name, left, 6, width, 25);
  button->SetCaption(Utf8ToAnsi(caption));
  return button;
}

} // namespace

RP_IMPLEMENT_CLASS(TfrmRVPreview, TForm) {}

TfrmRVPreview::TfrmRVPreview(TComponent* owner, const AnsiString& dialogFontName) : TForm(owner) {
  SetName("frmRVPreview");
  SetCaption("Druckvorschau");
  SetPosition(poScreenCenter);
  Font()->SetName(dialogFontName);
  SetClientWidth(640);
  SetClientHeight(600);
  SetKeyPreview(true);
  pnlTools = Place<TPanel>(this, this, "pnlTools", 0, 0, 640, 37);
  pnlTools->SetAlign(alTop);
  pnlTools->SetCaption("");
  btnFirst = ToolButton(pnlTools, this, "btnFirst", 6, 28, "|<");
  btnPrior = ToolButton(pnlTools, this, "btnPrior", 36, 28, "<");
  btnNext = ToolButton(pnlTools, this, "btnNext", 66, 28, ">");
  btnLast = ToolButton(pnlTools, this, "btnLast", 96, 28, ">|");
  lblPage = Place<TLabel>(pnlTools, this, "lblPage", 132, 12, 110, 14);
  cmbZoom = Place<TComboBox>(pnlTools, this, "cmbZoom", 246, 8, 100, 21);
  cmbZoom->SetStyle(csDropDownList);
  for (int zoom : kZooms)
    cmbZoom->Items()->Add(zoom == 0 ? Utf8ToAnsi("Ganze Seite") : std::to_string(zoom) + " %");
  cmbZoom->SetItemIndex(0);
  cmbZoom->OnChange = TNotifyEvent(this, &TfrmRVPreview::ZoomChange);
  btnPageSetup = ToolButton(pnlTools, this, "btnPageSetup", 352, 110, "S&eite einrichten...");
  btnPrint = ToolButton(pnlTools, this, "btnPrint", 466, 80, "&Drucken...");
  btnClose = ToolButton(pnlTools, this, "btnClose", 550, 80, "&Schließen");
  btnClose->SetCancel(true);
  btnClose->SetModalResult(mrCancel);
  // btnClose is left out because it closes the form through its mrCancel modal result.
  for (TButton* b : {btnFirst, btnPrior, btnNext, btnLast, btnPageSetup, btnPrint})
    b->OnClick = TNotifyEvent(this, &TfrmRVPreview::ButtonClick);
  btnPageSetup->SetVisible(false);
  pnlPage = Place<TScrollBox>(this, this, "pnlPage", 0, 37, 640, 563);
  pnlPage->SetAlign(alClient);
  pnlPage->SetBorderStyle(bsNone);
  pnlPage->SetColor(clAppWorkSpace);
  pnlPage->VertScrollBar()->SetIncrement(40);
  pnlPage->HorzScrollBar()->SetIncrement(40);
  pbPage = Place<TPaintBox>(pnlPage, this, "pbPage", 0, 0, 640, 563);
  pbPage->OnPaint = TNotifyEvent(this, &TfrmRVPreview::PaintPage);
  OnKeyDown = TKeyEvent(this, &TfrmRVPreview::KeysDown);
  OnResize = TNotifyEvent(this, &TfrmRVPreview::Resized);
  // No print component is set yet, so this shows "Seite 0 von 0" with all four paging buttons
  // disabled (pageNo_ 1 is neither above 1 nor below 0).
  ShowPage();
  DoCreate();
}

void TfrmRVPreview::SetPrint(TRVPrint* print) {
  print_ = print;
  pageNo_ = 1;
  ShowPage();
}

void TfrmRVPreview::SetPageNo(int value) {
  const int count = print_ != nullptr ? print_->PagesCount() : 0;
  // The upper bound is at least 1, which keeps std::clamp's low <= high precondition when there
  // are no pages. With 5 pages, 7 becomes 5 and 0 becomes 1.
  pageNo_ = std::clamp(value, 1, std::max(1, count));
  pnlPage->VertScrollBar()->SetPosition(0); // a new page is shown from its head
  ShowPage();
}

void TfrmRVPreview::SetZoom(int value) {
  // A value not in kZooms, such as 120, is kept, but the combo box keeps its previous item.
  zoom_ = std::clamp(value, 0, 400);
  const auto* found = std::find(std::begin(kZooms), std::end(kZooms), zoom_);
  if (found != std::end(kZooms)) cmbZoom->SetItemIndex(static_cast<int>(found - kZooms));
  LayOutPage();
}

void TfrmRVPreview::SetPrintEnabled(bool value) {
  btnPrint->SetEnabled(value);
}

void TfrmRVPreview::SetPageSetup(std::function<bool()> value) {
  PageSetup = std::move(value);
  btnPageSetup->SetVisible(static_cast<bool>(PageSetup));
}

void TfrmRVPreview::ShowPage() {
  const int count = print_ != nullptr ? print_->PagesCount() : 0;
  lblPage->SetCaption("Seite " + std::to_string(count == 0 ? 0 : pageNo_) + " von " +
                      std::to_string(count));
  btnFirst->SetEnabled(pageNo_ > 1);
  btnPrior->SetEnabled(pageNo_ > 1);
  btnNext->SetEnabled(pageNo_ < count);
  btnLast->SetEnabled(pageNo_ < count);
  LayOutPage();
}

void TfrmRVPreview::LayOutPage() {
  // Twice: a scroll bar that comes or goes changes the visible area.
  for (int pass = 0; pass < 2; ++pass) {
    int width = pnlPage->ClientWidth(), height = pnlPage->ClientHeight();
    // At zoom 0 the paint box keeps the visible size, and Scale fits the sheet into it. At 150 %
    // an 800-pixel-wide page needs 1200 + 24 + 4 = 1228. The 4 pixels cover the frame's 1 pixel to
    // the left and the 3-pixel shadow to the right.
    if (zoom_ > 0 && print_ != nullptr && print_->PagesCount() > 0) {
      const TRect page = print_->PageRect();
      const double scale = zoom_ / 100.0;
      width = std::max(width, static_cast<int>(std::ceil(page.Width() * scale)) + 2 * kBorder + 4);
      height =
          std::max(height, static_cast<int>(std::ceil(page.Height() * scale)) + 2 * kBorder + 4);
    }
    // Resizing only on a change avoids needless layout passes.
    if (pbPage->Width() != width || pbPage->Height() != height)
      pbPage->SetBounds(pbPage->Left(), pbPage->Top(), width, height);
  }
  pbPage->Invalidate();
}

double TfrmRVPreview::Scale() const {
  // Returning 1 when there is no page width avoids a division by zero.
  if (print_ == nullptr || print_->PageRect().Width() <= 0) return 1;
  if (zoom_ > 0) return zoom_ / 100.0;
  const TRect page = print_->PageRect();
  const double w = std::max(1, pbPage->Width() - 2 * kBorder);
  const double h = std::max(1, pbPage->Height() - 2 * kBorder);
  // Example at zoom 0: a 640×563 paint box leaves 616×539. For an 800×1100 page the ratios are
  // 0.77 and 0.49, so the smaller one, 0.49, fits the whole sheet. The result never drops below
  // 0.05.
  return std::max(0.05, std::min(w / page.Width(), h / page.Height()));
}

void TfrmRVPreview::PaintPage(TObject*) {
  TCanvas* canvas = pbPage->Canvas();
  const TRect area{0, 0, pbPage->Width(), pbPage->Height()};
  canvas->Brush()->SetColor(clAppWorkSpace);
  canvas->FillRect(area);
  if (print_ == nullptr || print_->PagesCount() == 0) return;
  const QImage page = print_->PageImage(pageNo_, Scale());
  // The page is centred horizontally, but never closer than kBorder to the edge. A page wider than
  // the box starts at kBorder and scrolls.
  const int left = std::max(kBorder, (area.Width() - page.width()) / 2);
  const int top = kBorder;
  ui_graphics::DrawWithPainter(*canvas->Handle(), area, [&](QPainter& p) {
    // The shadow is filled before the image, so the image covers all of it except the 3-pixel
    // offset strip.
    p.fillRect(QRect(left + 3, top + 3, page.width(), page.height()), Qt::black);
    p.drawImage(left, top, page);
    p.setPen(Qt::black);
    p.drawRect(QRect(left - 1, top - 1, page.width() + 1, page.height() + 1));
  });
}

void TfrmRVPreview::ButtonClick(TObject* sender) {
  const int count = print_ != nullptr ? print_->PagesCount() : 0;
  if (sender == btnFirst)
    SetPageNo(1);
  else if (sender == btnPrior)
    SetPageNo(pageNo_ - 1);
  else if (sender == btnNext)
    SetPageNo(pageNo_ + 1);
  else if (sender == btnLast)
    SetPageNo(count);
  else if (sender == btnPrint)
    SetModalResult(mrOk);
  else if (sender == btnPageSetup && PageSetup && PageSetup()) {
    if (print_ != nullptr) print_->FormatPages();
    // Clamps the page number again, since the new format may have fewer pages, and refreshes the
    // view.
    SetPageNo(pageNo_);
  }
}

void TfrmRVPreview::ZoomChange(TObject*) {
  const int index = cmbZoom->ItemIndex();
  // ItemIndex is -1 when nothing is selected, which this check skips.
  if (index >= 0 && index < static_cast<int>(std::size(kZooms))) zoom_ = kZooms[index];
  LayOutPage();
}

void TfrmRVPreview::KeysDown(TObject*, std::uint16_t& key, TShiftState) {
  // While the zoom list has focus, Page Up/Down, Home and End stay with the list.
  if (ActiveControl() == cmbZoom) return;
  const int count = print_ != nullptr ? print_->PagesCount() : 0;
  switch (key) {
  case VK_NEXT:
    SetPageNo(pageNo_ + 1);
    break;
  case VK_PRIOR:
    SetPageNo(pageNo_ - 1);
    break;
  case VK_HOME:
    SetPageNo(1);
    break;
  case VK_END:
    SetPageNo(count);
    break;
  default:
    return;
  }
  // Only keys handled here are cleared; other keys return early and keep their normal effect.
  key = 0;
}

void TfrmRVPreview::Resized(TObject*) {
  LayOutPage();
}
