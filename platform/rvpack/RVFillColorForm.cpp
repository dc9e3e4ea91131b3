/*
 * Builds the fill-colour dialog in code: the colour grid on the left, the "Anwenden auf" list and
 * the padding group on the right, and OK/Cancel at the bottom. The caller fills the list through
 * AddTarget, and each entry's code is kept in codes_ at the same index as the combo item, so
 * TargetCode maps the selection back to that code. The padding boxes are enabled only while the
 * selected entry's code is kPaddingCode. The colour comes from a grid cell or from the colour
 * dialog behind "Mehr Farben...". SetChosenColor records it and frames it in the grid.
 */
#include "platform/rvpack/RVFillColorForm.h"
#include "platform/rvpack/RVFormParts.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/NumberText.h"
#include "platform/rvpack/RVColorForm.h"
#include "platform/rvpack/RVFontForm.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/PlaceControl.h"
#include "platform/ui/StdCtrls.h"

namespace {

constexpr int kPaddingCode = 3;

} // namespace

RP_IMPLEMENT_CLASS(TfrmRVFillColor, TForm) {}

TfrmRVFillColor::TfrmRVFillColor(TComponent* owner, const AnsiString& dialogFontName)
    : TForm(owner) {
  SetName("frmRVFillColor");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  Font()->SetName(dialogFontName);
  SetCaption(Utf8ToAnsi("Füllfarbe"));
  const int gridWidth = TRVColorGrid::GridWidth();
  const int gridHeight = TRVColorGrid::GridHeight();
  // Left margin 8, the grid, a 12-pixel gap, the 180-pixel right column and a right margin of 8.
  SetClientWidth(8 + gridWidth + 12 + 180 + 8);
  // Margin, a 16-pixel label row, the grid, a gap, the 25-pixel button row and a bottom margin.
  SetClientHeight(8 + 16 + gridHeight + 12 + 25 + 8);

  lblColor = Place<TLabel>(this, this, "lblColor", 8, 8, gridWidth, 14);
  lblColor->SetCaption("&Farbe:");
  cgColor = Place<TRVColorGrid>(this, this, "cgColor", 8, 24, gridWidth, gridHeight);
  // With clNone as the default colour, the grid's top button chooses clNone.
  cgColor->SetDefaultColor(clNone);
  cgColor->OnChoose = TEvent<void(TObject*, int)>(this, &TfrmRVFillColor::ColorChoose);
  lblColor->SetFocusControl(cgColor);

  const int right = 8 + gridWidth + 12;
  lblApplyTo = Place<TLabel>(this, this, "lblApplyTo", right, 8, 180, 14);
  lblApplyTo->SetCaption("&Anwenden auf:");
  cmbApplyTo = Place<TComboBox>(this, this, "cmbApplyTo", right, 24, 180, 22);
  cmbApplyTo->SetStyle(csDropDownList);
  cmbApplyTo->OnChange = TNotifyEvent(this, &TfrmRVFillColor::TargetChange);
  lblApplyTo->SetFocusControl(cmbApplyTo);

  gbPadding = Place<TGroupBox>(this, this, "gbPadding", right, 56, 180, 120);
  gbPadding->SetCaption("Innenabstand");
  const char* const labels[4] = {"&Links:", "&Oben:", "&Rechts:", "&Unten:"};
  const char* const names[4] = {"seLeft", "seTop", "seRight", "seBottom"};
  const char* const labelNames[4] = {"lblLeft", "lblTop", "lblRight", "lblBottom"};
  TEdit** boxes[4] = {&seLeft, &seTop, &seRight, &seBottom};
  // Index i follows Side's order (0 left, 1 top, 2 right, 3 bottom), with rows 23 pixels apart
  // inside the group box.
  for (int i = 0; i < 4; ++i) {
    auto* label = Place<TLabel>(gbPadding, this, labelNames[i], 10, 22 + i * 23, 70, 14);
    label->SetCaption(labels[i]);
    *boxes[i] = Place<TEdit>(gbPadding, this, names[i], 90, 20 + i * 23, 70, 21);
    (*boxes[i])->OnKeyPress = TKeyPressEvent(this, &TfrmRVFillColor::NumberKey);
    label->SetFocusControl(*boxes[i]);
  }

  rv_form::PlaceOkCancel(this, ClientWidth() - 8, ClientHeight() - 8 - 25, btnOk, btnCancel);
  SetActiveControl(cgColor);
  // No target exists yet, so TargetCode is -1 and the padding stays disabled until a paragraph
  // entry is selected.
  UpdatePaddingState();
  DoCreate();
}

void TfrmRVFillColor::AddTarget(const AnsiString& text, int code) {
  cmbApplyTo->Items()->Add(text);
  codes_.push_back(code);
  // Only the first entry added becomes selected. Later entries leave the selection alone, and
  // SetTargetIndex also refreshes the padding state.
  if (cmbApplyTo->ItemIndex() < 0) SetTargetIndex(0);
}

void TfrmRVFillColor::SetTargetIndex(int index) {
  cmbApplyTo->SetItemIndex(index);
  UpdatePaddingState();
}

int TfrmRVFillColor::TargetIndex() const {
  return cmbApplyTo->ItemIndex();
}

// Returns -1 when nothing is selected or the index has no code.
int TfrmRVFillColor::TargetCode() const {
  const int index = TargetIndex();
  return index >= 0 && index < static_cast<int>(codes_.size())
             ? codes_[static_cast<std::size_t>(index)]
             : -1;
}

void TfrmRVFillColor::SetChosenColor(TColor color) {
  colorChosen_ = true;
  color_ = color;
  cgColor->SetSelectedColor(color);
}

// Any value other than 0, 1 or 2 gives the bottom box.
TEdit* TfrmRVFillColor::Side(int side) const {
  switch (side) {
  case 0:
    return seLeft;
  case 1:
    return seTop;
  case 2:
    return seRight;
  default:
    return seBottom;
  }
}

void TfrmRVFillColor::SetPadding(const int padding[4], const bool determined[4]) {
  for (int i = 0; i < 4; ++i)
    Side(i)->SetText(determined[i] ? IntToStr(padding[i]) : AnsiString());
}

// A box that is empty after trimming is undetermined and reports 0. Other text is clamped to
// 0..RVFillMaxPadding, so "20000" gives 10000, and text that is not digits gives 0.
void TfrmRVFillColor::GetPadding(int padding[4], bool determined[4]) const {
  for (int i = 0; i < 4; ++i) {
    const AnsiString text = Trim(Side(i)->Text());
    determined[i] = !text.empty();
    padding[i] = determined[i] ? BoundedNumber(text, 0, RVFillMaxPadding, 0) : 0;
  }
}

void TfrmRVFillColor::TargetChange(TObject*) {
  UpdatePaddingState();
}

void TfrmRVFillColor::UpdatePaddingState() {
  // The padding belongs to paragraphs only.
  const bool paragraph = TargetCode() == kPaddingCode;
  gbPadding->SetEnabled(paragraph);
  for (int i = 0; i < 4; ++i)
    Side(i)->SetEnabled(paragraph);
}

void TfrmRVFillColor::ColorChoose(TObject*, int index) {
  // Colour cells and the default button set the colour directly, and only the "more" item opens a
  // dialog.
  if (index != TRVColorGrid::kMoreIndex) {
    SetChosenColor(cgColor->ItemColor(index));
    return;
  }
  // A dialog created here is owned by own and freed when the method returns.
  std::unique_ptr<TColorDialog> own;
  TColorDialog* dialog = ColorDialog;
  if (dialog == nullptr) {
    own = std::make_unique<TColorDialog>(nullptr);
    dialog = own.get();
  }
  // The dialog starts at the current colour, or at white when no colour was chosen yet or the
  // colour is clNone.
  dialog->SetColor(colorChosen_ && color_ != clNone ? color_ : clWhite);
  // Cancelling the dialog leaves the chosen colour unchanged.
  if (dialog->Execute()) SetChosenColor(dialog->Color());
}

void TfrmRVFillColor::NumberKey(TObject*, char& key) {
  // Lets through digits, backspace (8) and the control characters of Ctrl+C, Ctrl+V, Ctrl+X and
  // Ctrl+Z. Any other key is dropped by setting it to 0.
  if ((key < '0' || key > '9') && key != 8 && key != 3 && key != 22 && key != 24 && key != 26)
    key = 0;
}
