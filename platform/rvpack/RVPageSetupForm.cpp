/*
 * A page set-up dialog that copies settings from a print component, the global printer and the
 * header and footer records into its controls, and writes them back. SetUp must run first: it
 * stores the print component and fills the lists, and Apply writes only while that component is
 * set. Margins are kept in margins_ in millimetres, in left, top, right, bottom order. The boxes
 * show them in millimetres or inches according to inches_, and both directions convert at 25.4 mm
 * per inch.
 */
#include "platform/rvpack/RVPageSetupForm.h"
#include "platform/rvpack/RVFormParts.h"

#include "platform/richtext/RVPrint.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/PictureFormat.h"
#include "platform/rvpack/RVHeaderFooter.h"
#include "platform/ui/Printers.h"
#include "platform/ui/PlaceControl.h"
#include "platform/ui/StdCtrls.h"

#include <cmath>

namespace {

// Labels are owned by owner but placed in parent. They are 90 pixels wide unless the caller widens
// them, and they focus the given control for their accelerator key.
TLabel* Label(TWinControl* parent, TComponent* owner, int left, int top, const char* text,
              TWinControl* focus) {
  auto* label = new TLabel(owner);
  label->SetParent(parent);
  label->SetBounds(left, top, 90, 14);
  label->SetCaption(Utf8ToAnsi(text));
  label->SetFocusControl(focus);
  return label;
}

// The entry order is the alignment value: SetUp shows Alignment as the index, and Apply stores the
// index back.
TComboBox* AlignmentBox(TWinControl* parent, TComponent* owner, const char* name, int left,
                        int top) {
  auto* box = Place<TComboBox>(parent, owner, name, left, top, 100, 21);
  box->SetStyle(csDropDownList);
  for (const char* text : {"Links", "Rechts", "Zentriert"})
    box->Items()->Add(Utf8ToAnsi(text));
  return box;
}

// A number typed with a decimal comma (or point); false when the text is none.
bool ReadNumber(const AnsiString& text, double& value) {
  // A point is turned into a comma before parsing, so "12.5" and "12,5" read alike. Infinite and
  // NaN results also give false, and value is left untouched whenever false is returned.
  AnsiString t = Trim(text);
  for (char& c : t)
    if (c == '.') c = ',';
  double v = 0;
  if (t.empty() || !TryStrToFloat(t, v) || !std::isfinite(v)) return false;
  value = v;
  return true;
}

} // namespace

RP_IMPLEMENT_CLASS(TfrmRVPageSetup, TForm) {}

TfrmRVPageSetup::TfrmRVPageSetup(TComponent* owner, const AnsiString& dialogFontName)
    : TForm(owner) {
  SetName("frmRVPageSetup");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption("Seite einrichten");
  Font()->SetName(dialogFontName);
  SetClientWidth(430);
  SetClientHeight(392);

  auto* gbPaper = Place<TGroupBox>(this, this, "gbPaper", 8, 6, 414, 78);
  gbPaper->SetCaption("Papier");
  cmbPaper = Place<TComboBox>(gbPaper, this, "cmbPaper", 110, 18, 150, 21);
  cmbPaper->SetStyle(csDropDownList);
  Label(gbPaper, this, 10, 21, "&Größe:", cmbPaper);
  cmbBin = Place<TComboBox>(gbPaper, this, "cmbBin", 110, 46, 150, 21);
  cmbBin->SetStyle(csDropDownList);
  Label(gbPaper, this, 10, 49, "&Papierzufuhr:", cmbBin);
  rbPortrait = Place<TRadioButton>(gbPaper, this, "rbPortrait", 284, 20, 120, 17);
  rbPortrait->SetCaption("&Hochformat");
  rbLandscape = Place<TRadioButton>(gbPaper, this, "rbLandscape", 284, 46, 120, 17);
  rbLandscape->SetCaption("&Querformat");

  gbMargins = Place<TGroupBox>(this, this, "gbMargins", 8, 90, 414, 76);
  edLeft = Place<TEdit>(gbMargins, this, "edLeft", 90, 18, 70, 21);
  Label(gbMargins, this, 10, 21, "&Links:", edLeft);
  edRight = Place<TEdit>(gbMargins, this, "edRight", 290, 18, 70, 21);
  Label(gbMargins, this, 210, 21, "&Rechts:", edRight);
  edTop = Place<TEdit>(gbMargins, this, "edTop", 90, 46, 70, 21);
  Label(gbMargins, this, 10, 49, "&Oben:", edTop);
  edBottom = Place<TEdit>(gbMargins, this, "edBottom", 290, 46, 70, 21);
  Label(gbMargins, this, 210, 49, "&Unten:", edBottom);

  auto* gbHeader = Place<TGroupBox>(this, this, "gbHeader", 8, 172, 414, 76);
  gbHeader->SetCaption("Kopfzeile");
  edHeader = Place<TEdit>(gbHeader, this, "edHeader", 90, 18, 314, 21);
  Label(gbHeader, this, 10, 21, "&Text:", edHeader);
  cmbHeaderAlign = AlignmentBox(gbHeader, this, "cmbHeaderAlign", 90, 46);
  Label(gbHeader, this, 10, 49, "&Ausrichtung:", cmbHeaderAlign);
  cbHeaderFirstPage = Place<TCheckBox>(gbHeader, this, "cbHeaderFirstPage", 210, 48, 194, 17);
  cbHeaderFirstPage->SetCaption(Utf8ToAnsi("Auf der ersten Seite drucken"));

  auto* gbFooter = Place<TGroupBox>(this, this, "gbFooter", 8, 254, 414, 76);
  gbFooter->SetCaption(Utf8ToAnsi("Fußzeile"));
  edFooter = Place<TEdit>(gbFooter, this, "edFooter", 90, 18, 314, 21);
  Label(gbFooter, this, 10, 21, "Te&xt:", edFooter);
  cmbFooterAlign = AlignmentBox(gbFooter, this, "cmbFooterAlign", 90, 46);
  Label(gbFooter, this, 10, 49, "Aus&richtung:", cmbFooterAlign);
  cbFooterFirstPage = Place<TCheckBox>(gbFooter, this, "cbFooterFirstPage", 210, 48, 194, 17);
  cbFooterFirstPage->SetCaption(Utf8ToAnsi("Auf der ersten Seite drucken"));

  edStartPage = Place<TEdit>(this, this, "edStartPage", 130, 340, 60, 21);
  Label(this, this, 10, 343, "&Erste Seitennummer:", edStartPage)->SetWidth(118);

  rv_form::PlaceOkCancel(this, 422, 360, btnOk, btnCancel);
  // This runs after the margin boxes exist because it writes the group caption and the boxes. It
  // shows the default 20 mm margins until SetUp loads the real ones.
  SetUseInches(false);
  SetActiveControl(cmbPaper);
  DoCreate();
}

void TfrmRVPageSetup::SetUseInches(bool value) {
  inches_ = value;
  gbMargins->SetCaption(Utf8ToAnsi(value ? "Ränder (Zoll)" : "Ränder (mm)"));
  // Text is re-rendered from margins_, so a margin typed but not yet applied is replaced.
  ShowMargins();
}

void TfrmRVPageSetup::ShowMargins() {
  TEdit* boxes[4] = {edLeft, edTop, edRight, edBottom};
  for (int i = 0; i < 4; ++i) {
    // Example: 20 mm shows as "20" in millimetres and as "0.79" in inches (20 / 25.4 = 0.787).
    const double value = inches_ ? margins_[i] / 25.4 : margins_[i];
    boxes[i]->SetText(FormatFloat(inches_ ? "0.00" : "0.#", value));
  }
}

bool TfrmRVPageSetup::SetUp(TRVPrint* print) {
  // print_ is stored before the null check, so an Apply after a failed SetUp does nothing.
  print_ = print;
  if (print == nullptr) return false;
  margins_[0] = print->LeftMarginMM();
  margins_[1] = print->TopMarginMM();
  margins_[2] = print->RightMarginMM();
  margins_[3] = print->BottomMarginMM();
  ShowMargins();
  cmbPaper->Items()->Clear();
  for (const TPaper& paper : Printer().Papers())
    cmbPaper->Items()->Add(paper.Name);
  // IndexOf gives -1 for a paper name missing from the list; max turns that into the first entry.
  cmbPaper->SetItemIndex(std::max(0, cmbPaper->Items()->IndexOf(Printer().PaperName())));
  cmbBin->Items()->Clear();
  // Entry 0 stands for no particular bin, and Apply writes an empty BinName for it. The list is
  // disabled when the printer reports no bins.
  cmbBin->Items()->Add("Automatisch");
  for (const AnsiString& bin : Printer().Bins())
    cmbBin->Items()->Add(bin);
  cmbBin->SetItemIndex(std::max(0, cmbBin->Items()->IndexOf(Printer().BinName)));
  cmbBin->SetEnabled(cmbBin->Items()->Count() > 1);
  rbPortrait->SetChecked(Printer().Orientation() == poPortrait);
  rbLandscape->SetChecked(Printer().Orientation() == poLandscape);
  edHeader->SetText(HeaderInfo()->Text);
  // Alignment values above 2 show as the last entry.
  cmbHeaderAlign->SetItemIndex(std::min<int>(HeaderInfo()->Alignment, 2));
  cbHeaderFirstPage->SetChecked(HeaderInfo()->PrintOnFirstPage);
  edFooter->SetText(FooterInfo()->Text);
  cmbFooterAlign->SetItemIndex(std::min<int>(FooterInfo()->Alignment, 2));
  cbFooterFirstPage->SetChecked(FooterInfo()->PrintOnFirstPage);
  edStartPage->SetText(std::to_string(RVStartPageNo()));
  return true;
}

void TfrmRVPageSetup::Apply() {
  if (print_ == nullptr) return;
  TEdit* boxes[4] = {edLeft, edTop, edRight, edBottom};
  for (int i = 0; i < 4; ++i) {
    // A margin box that does not parse keeps its stored millimetres. Inches are converted back, so
    // 1 typed in inches becomes 25.4 mm.
    double value = 0;
    if (ReadNumber(boxes[i]->Text(), value)) margins_[i] = inches_ ? value * 25.4 : value;
  }
  // margins_ is updated before it is written, so a later ShowMargins shows the applied values.
  print_->SetMargins(margins_[0], margins_[1], margins_[2], margins_[3]);
  // With no paper entry chosen, the printer keeps its current paper.
  if (cmbPaper->ItemIndex() >= 0)
    Printer().SetPaperName(cmbPaper->Items()->Strings(cmbPaper->ItemIndex()));
  Printer().BinName =
      cmbBin->ItemIndex() > 0 ? cmbBin->Items()->Strings(cmbBin->ItemIndex()) : AnsiString();
  Printer().SetOrientation(rbLandscape->Checked() ? poLandscape : poPortrait);
  HeaderInfo()->Text = edHeader->Text();
  // max maps the -1 for no entry to 0 before the narrowing cast.
  HeaderInfo()->Alignment = static_cast<std::uint8_t>(std::max(0, cmbHeaderAlign->ItemIndex()));
  HeaderInfo()->PrintOnFirstPage = cbHeaderFirstPage->Checked();
  FooterInfo()->Text = edFooter->Text();
  FooterInfo()->Alignment = static_cast<std::uint8_t>(std::max(0, cmbFooterAlign->ItemIndex()));
  FooterInfo()->PrintOnFirstPage = cbFooterFirstPage->Checked();
  double start = 0;
  // Only values from 1 to 9999 are accepted, and the fraction is cut off, so 3.7 sets page 3.
  // Text, 0 or 10000 leave the start page unchanged.
  if (ReadNumber(edStartPage->Text(), start) && start >= 1 && start <= 9999)
    SetRVStartPageNo(static_cast<int>(start));
}
