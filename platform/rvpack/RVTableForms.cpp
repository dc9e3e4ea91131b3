/*
 * Builds the table dialogs in code and keeps every number the user types inside a range. Each
 * number box filters keys through NumberKey, is read through Read and BoundedNumberText, and is
 * rewritten to its bounded value by Rebound when focus leaves it, so afterwards its text matches
 * what the getter returns. TfrmInsTable and TfrmRVSplit hold rows and columns to a cell limit,
 * TfrmRVTableSize reports a grid choice through OnCloseTableSize once, and TRVTablePropPage copies
 * a table's values into controls with Load and back with Apply. TfrmRVTableProp hosts one such
 * page over two tab sheets and deletes it on destruction.
 */
#include "platform/rvpack/RVTableForms.h"

#include "platform/rvpack/RVFormParts.h"
#include "platform/richtext/RVLimits.h"
#include "platform/richtext/RVTable.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/PictureFormat.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/WindowOwner.h"
#include "platform/ui/Tabs.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

using rv_form::Place;
using rv_form::PlaceLabel;

// Clears any key that is neither a digit nor one of the listed control codes, so typing puts only
// digits into a box; text that arrives by other means is still bounded when it is read.
void NumberKey(TObject*, char& key) {
  // Digits and the editing keys only.
  if ((key < '0' || key > '9') && key != 8 && key != 3 && key != 22 && key != 24 && key != 26)
    key = 0;
}

// Creates an edit box 21 pixels high with the digit filter attached; the filter is a free
// function, so the event carries no object.
TEdit* NumberBox(TWinControl* parent, const char* name, int left, int top, int width = 60) {
  auto* box = Place<TEdit>(parent, name, left, top, width, 21);
  box->OnKeyPress = TKeyPressEvent(nullptr, &NumberKey);
  return box;
}

// Every getter goes through here, so the range and fallback given at each call decide the value;
// the box text itself is not changed.
int Read(TEdit* box, int minimum, int maximum, int fallback) {
  return BoundedNumberText(box->Text(), minimum, maximum, fallback);
}

// Shows a box's number within its range once the box is left.
void Rebound(TEdit* box, int minimum, int maximum, int fallback) {
  // Writes only when the text differs: "0012" in 1..100 reads 12 and becomes "12", while "12" is
  // left as it is.
  const AnsiString shown = IntToStr(Read(box, minimum, maximum, fallback));
  if (shown != box->Text()) box->SetText(shown);
}

// Applies the shared dialog frame: dialog border, centred on the screen, the given font and client
// size, with the caption converted from UTF-8.
void DialogLook(TForm* form, const char* name, const char* caption, const AnsiString& font,
                int width, int height) {
  form->SetName(name);
  form->SetCaption(Utf8ToAnsi(caption));
  form->SetBorderStyle(bsDialog);
  form->SetPosition(poScreenCenter);
  form->Font()->SetName(font);
  form->SetClientWidth(width);
  form->SetClientHeight(height);
}

} // namespace

// Trims, then parses as a 64-bit number so that values beyond int still clamp to the range. With
// range 1..10 and fallback 5: " 42 " gives 10, "-3" gives 1, "abc" and "" give 5, and a digit run
// too long even for 64 bits gives 10, while such a run with a letter in it falls back to 5.
int BoundedNumberText(const AnsiString& text, int minimum, int maximum, int fallback) {
  const AnsiString trimmed = Trim(text);
  std::int64_t value = 0;
  if (!TryStrToInt64(trimmed, value)) {
    const bool digits = !trimmed.empty() && std::all_of(trimmed.begin(), trimmed.end(), [](char c) {
      return c >= '0' && c <= '9';
    });
    // The fallback is clamped as well, so a fallback outside the range cannot escape it.
    return digits ? maximum : std::clamp(fallback, minimum, maximum);
  }
  return static_cast<int>(std::clamp<std::int64_t>(value, minimum, maximum));
}

// =============================================================================================
// TfrmInteger

RP_IMPLEMENT_CLASS(TfrmInteger, TForm) {}

// Builds a 240 by 96 form with one number box and its label; the range stays 1..1 from the member
// defaults until SetRange is called.
TfrmInteger::TfrmInteger(TComponent* owner, const AnsiString& dialogFontName) : TForm(owner) {
  DialogLook(this, "frmInteger", "", dialogFontName, 240, 96);
  seValue = NumberBox(this, "seValue", 8, 26, 100);
  lbl = PlaceLabel(this, "lbl", 8, 8, 224, "", seValue);
  seValue->OnExit = TNotifyEvent(this, &TfrmInteger::BoundOnExit);
  rv_form::PlaceOkCancel(this, 232, 62, btnOk, btnCancel);
  SetActiveControl(seValue);
  DoCreate();
}

void TfrmInteger::SetTexts(const AnsiString& caption, const AnsiString& label) {
  SetCaption(caption);
  lbl->SetCaption(label);
}

// A maximum below the minimum is raised to it, so SetRange(5, 3) gives 5..5. The current text is
// rebounded at once. Call this before SetValue, which clamps to the range in force: SetValue(7)
// under the default 1..1 shows 1.
void TfrmInteger::SetRange(int minimum, int maximum) {
  minimum_ = minimum;
  maximum_ = std::max(minimum, maximum);
  Rebound(seValue, minimum_, maximum_, minimum_);
}

void TfrmInteger::SetValue(int value) {
  seValue->SetText(IntToStr(std::clamp(value, minimum_, maximum_)));
}

// Text that is no number reads as the minimum.
int TfrmInteger::Value() const {
  return Read(seValue, minimum_, maximum_, minimum_);
}

void TfrmInteger::BoundOnExit(TObject*) {
  Rebound(seValue, minimum_, maximum_, minimum_);
}

// =============================================================================================
// TfrmInsTable

RP_IMPLEMENT_CLASS(TfrmInsTable, TForm) {}

namespace {
// The format's cell limit as an int, so it can go into std::clamp with int counts and be divided
// by a column count.
constexpr int kMaxCells = static_cast<int>(rv_limits::kMaxTableCells);
}

// Builds the size group, the three width choices and the remember box; SetValues(2, 2, -100) then
// fills in two by two at 100 percent, the same values the getters fall back to.
TfrmInsTable::TfrmInsTable(TComponent* owner, const AnsiString& dialogFontName) : TForm(owner) {
  DialogLook(this, "frmInsTable", "Tabelle einfügen", dialogFontName, 300, 258);
  gbSize = Place<TGroupBox>(this, "gbSize", 8, 8, 284, 76);
  gbSize->SetCaption(Utf8ToAnsi("Tabellengröße"));
  seColumns = NumberBox(gbSize, "seColumns", 200, 18);
  PlaceLabel(gbSize, "lblColumns", 10, 22, 180, "Anzahl der &Spalten:", seColumns);
  seRows = NumberBox(gbSize, "seRows", 200, 46);
  PlaceLabel(gbSize, "lblRows", 10, 50, 180, "Anzahl der &Zeilen:", seRows);

  gbWidth = Place<TGroupBox>(this, "gbWidth", 8, 92, 284, 98);
  gbWidth->SetCaption("Tabellenbreite");
  rbAuto = Place<TRadioButton>(gbWidth, "rbAuto", 10, 20, 180, 17);
  rbAuto->SetCaption("&Automatisch");
  rbPercent = Place<TRadioButton>(gbWidth, "rbPercent", 10, 44, 180, 17);
  rbPercent->SetCaption("&Prozent der Seitenbreite:");
  sePercent = NumberBox(gbWidth, "sePercent", 200, 42);
  rbFixed = Place<TRadioButton>(gbWidth, "rbFixed", 10, 68, 180, 17);
  rbFixed->SetCaption("&Feste Breite (Pixel):");
  seFixed = NumberBox(gbWidth, "seFixed", 200, 66);

  cbRemember = Place<TCheckBox>(this, "cbRemember", 8, 198, 284, 17);
  cbRemember->SetCaption(Utf8ToAnsi("&Werte für neue Tabellen merken"));
  for (TEdit* box : {seColumns, seRows, sePercent, seFixed})
    box->OnExit = TNotifyEvent(this, &TfrmInsTable::BoundOnExit);
  rv_form::PlaceOkCancel(this, 292, 226, btnOk, btnCancel);
  SetValues(2, 2, -100);
  SetActiveControl(seColumns);
  DoCreate();
}

// Columns are clamped first because the row limit depends on them: rows may be at most kMaxCells /
// cols in integer division, so rows times cols never exceeds kMaxCells. The sign of bestWidth
// picks the radio button; the box not in use shows its default (100 percent or 400 pixels), and a
// magnitude above the box's range is cut to it.
void TfrmInsTable::SetValues(int rows, int cols, int bestWidth) {
  cols = std::clamp(cols, 1, kMaxCells);
  seColumns->SetText(IntToStr(cols));
  seRows->SetText(IntToStr(std::clamp(rows, 1, kMaxCells / cols)));
  rbAuto->SetChecked(bestWidth == 0);
  rbPercent->SetChecked(bestWidth < 0);
  rbFixed->SetChecked(bestWidth > 0);
  sePercent->SetText(IntToStr(bestWidth < 0 ? std::min(-bestWidth, 100) : 100));
  seFixed->SetText(IntToStr(bestWidth > 0 ? std::min(bestWidth, rv_limits::kMaxLength) : 400));
}

int TfrmInsTable::ColCount() const {
  return Read(seColumns, 1, kMaxCells, 2);
}

// Calls ColCount first, so the row bound follows the columns as currently typed; with 3 columns
// the rows can be at most kMaxCells / 3.
int TfrmInsTable::RowCount() const {
  // Rows and columns together within the grid places of one table.
  return Read(seRows, 1, kMaxCells / ColCount(), 2);
}

// Encodes the choice as the header describes: 25 percent returns -25 and 400 pixels returns 400;
// with neither percent nor fixed checked it returns 0 for automatic.
int TfrmInsTable::BestWidth() const {
  if (rbPercent->Checked()) return -Read(sePercent, 1, 100, 100);
  if (rbFixed->Checked()) return Read(seFixed, 1, rv_limits::kMaxLength, 400);
  return 0;
}

bool TfrmInsTable::Remember() const {
  return cbRemember->Checked();
}

// Compares each typed count, read against INT_MAX, with the count the getters would return; a
// difference means the limit cut it. Both boxes are then rewritten to their bounded values,
// columns first because the row bound uses cols. With columns false only a row cut can be
// reported, and when both were cut the column message is shown.
bool TfrmInsTable::HoldToCellLimit(bool columns) {
  // What was typed, before any limit: a number too long to read counts as too many.
  const int typedCols = Read(seColumns, 1, INT_MAX, 2);
  const int cols = ColCount();
  const int typedRows = Read(seRows, 1, INT_MAX, 2);
  const int rows = RowCount();
  const bool colsCut = columns && typedCols > cols;
  const bool rowsCut = typedRows > rows;
  Rebound(seColumns, 1, kMaxCells, 2);
  Rebound(seRows, 1, kMaxCells / cols, 2);
  if (!colsCut && !rowsCut) return false;
  // Formats with thousands grouping; the row message uses the singular noun when only one row
  // fits.
  const auto number = [](int n) { return FormatFloat("#,##0", n); };
  AnsiString text = rv_limits::TooManyTableCellsMessage();
  if (colsCut)
    text += Utf8ToAnsi(" Es sind höchstens ") + number(kMaxCells) + Utf8ToAnsi(" Spalten möglich.");
  else
    text += Utf8ToAnsi(" Bei ") + number(cols) + Utf8ToAnsi(" Spalten sind höchstens ") +
            number(kMaxCells / cols) + (kMaxCells / cols == 1 ? " Zeile" : " Zeilen") +
            Utf8ToAnsi(" möglich.");
  // Shows the warning over the form, then reports true so that CloseQuery keeps the form open.
  Application()->MessageBox(text, Caption(), MB_OK | MB_ICONWARNING);
  return true;
}

// Only OK is checked: Cancel or closing the window never runs the limit check, and a refused OK
// leaves the corrected numbers showing.
bool TfrmInsTable::CloseQuery() {
  if (ModalResult() == mrOk && HoldToCellLimit(true)) return false;
  return TForm::CloseQuery();
}

// Leaving a count box checks the limit at once and may warn; leaving a width box only rebounds it.
void TfrmInsTable::BoundOnExit(TObject* sender) {
  if (sender == seColumns) HoldToCellLimit(true);
  if (sender == seRows) HoldToCellLimit(false);
  if (sender == sePercent) Rebound(sePercent, 1, 100, 100);
  if (sender == seFixed) Rebound(seFixed, 1, rv_limits::kMaxLength, 400);
}

// =============================================================================================
// TfrmRVSplit

RP_IMPLEMENT_CLASS(TfrmRVSplit, TForm) {}

// Starts as split by numbers at 2 columns by 1 row, with limits of kMaxCells each and the
// original-cells and merge choices disabled until SetChoices is called.
TfrmRVSplit::TfrmRVSplit(TComponent* owner, const AnsiString& dialogFontName) : TForm(owner) {
  DialogLook(this, "frmRVSplit", "Zellen teilen", dialogFontName, 300, 250);
  rbNumbers = Place<TRadioButton>(this, "rbNumbers", 8, 8, 284, 17);
  rbNumbers->SetCaption("&Teilen in:");
  seColumns = NumberBox(this, "seColumns", 200, 32);
  PlaceLabel(this, "lblColumns", 26, 36, 170, "Anzahl der &Spalten:", seColumns);
  seRows = NumberBox(this, "seRows", 200, 60);
  PlaceLabel(this, "lblRows", 26, 64, 170, "Anzahl der &Zeilen:", seRows);
  cbMerge = Place<TCheckBox>(this, "cbMerge", 26, 90, 266, 17);
  cbMerge->SetCaption("&Vor dem Teilen verbinden");
  rbOriginal = Place<TRadioButton>(this, "rbOriginal", 8, 124, 284, 17);
  rbOriginal->SetCaption(Utf8ToAnsi("&Ursprüngliche Zellen wiederherstellen:"));
  cbOrigRows = Place<TCheckBox>(this, "cbOrigRows", 26, 148, 266, 17);
  cbOrigRows->SetCaption(Utf8ToAnsi("Ursprüngliche Z&eilen"));
  cbOrigCols = Place<TCheckBox>(this, "cbOrigCols", 26, 172, 266, 17);
  cbOrigCols->SetCaption(Utf8ToAnsi("Ursprüngliche S&palten"));
  cbOrigRows->OnClick = TNotifyEvent(this, &TfrmRVSplit::OriginalClick);
  cbOrigCols->OnClick = TNotifyEvent(this, &TfrmRVSplit::OriginalClick);
  seColumns->SetText("2");
  seRows->SetText("1");
  for (TEdit* box : {seColumns, seRows})
    box->OnExit = TNotifyEvent(this, &TfrmRVSplit::BoundOnExit);
  rbNumbers->SetChecked(true);
  rv_form::PlaceOkCancel(this, 292, 216, btnOk, btnCancel);
  SetLimits(kMaxCells, kMaxCells);
  SetChoices(false, false, false);
  SetActiveControl(seColumns);
  DoCreate();
}

// Limits below 1 become 1. Both boxes are rebounded against the new limits, so text set earlier is
// cut, and a box that holds no number shows 1.
void TfrmRVSplit::SetLimits(int maxCols, int maxRows) {
  maxCols_ = std::max(1, maxCols);
  maxRows_ = std::max(1, maxRows);
  Rebound(seColumns, 1, maxCols_, 1);
  Rebound(seRows, 1, maxRows_, 1);
}

// Each original-cells box is checked exactly when it is enabled. OriginalClick then disables the
// restore choice if neither is checked and falls back to splitting by numbers; a table that cannot
// merge also loses any earlier merge tick.
void TfrmRVSplit::SetChoices(bool rowSpan, bool colSpan, bool canMerge) {
  cbOrigRows->SetEnabled(rowSpan);
  cbOrigRows->SetChecked(rowSpan);
  cbOrigCols->SetEnabled(colSpan);
  cbOrigCols->SetChecked(colSpan);
  OriginalClick(nullptr);
  cbMerge->SetEnabled(canMerge);
  if (!canMerge) cbMerge->SetChecked(false);
}

// Also the click handler of both boxes, so unticking the last one disables the restore choice and
// moves the selection back to splitting by numbers. The sender is not used, which lets SetChoices
// call it with nullptr.
void TfrmRVSplit::OriginalClick(TObject*) {
  const bool any = cbOrigRows->Checked() || cbOrigCols->Checked();
  rbOriginal->SetEnabled(any);
  if (!any && rbOriginal->Checked()) rbNumbers->SetChecked(true);
}

// True whenever the restore choice is not selected, including while it is disabled.
bool TfrmRVSplit::SplitByNumbers() const {
  return !rbOriginal->Checked();
}
int TfrmRVSplit::ColCount() const {
  return Read(seColumns, 1, maxCols_, 1);
}
int TfrmRVSplit::RowCount() const {
  return Read(seRows, 1, maxRows_, 1);
}
// A disabled box counts as unchecked here and in the two getters below, whatever its stored state.
bool TfrmRVSplit::MergeFirst() const {
  return cbMerge->Enabled() && cbMerge->Checked();
}
bool TfrmRVSplit::OriginalRows() const {
  return cbOrigRows->Enabled() && cbOrigRows->Checked();
}
bool TfrmRVSplit::OriginalCols() const {
  return cbOrigCols->Enabled() && cbOrigCols->Checked();
}

// Uses the same bounds and fallback as the getters, so the shown text is what ColCount and
// RowCount return.
void TfrmRVSplit::BoundOnExit(TObject* sender) {
  if (sender == seColumns) Rebound(seColumns, 1, maxCols_, 1);
  if (sender == seRows) Rebound(seRows, 1, maxRows_, 1);
}

// =============================================================================================
// TfrmRVTableSize

RP_IMPLEMENT_CLASS(TfrmRVTableSize, TForm) {}

// Builds a borderless popup whose paint box, size label and cancel button are all placed by
// Resize. row_ and col_ start at -1, so no cell is highlighted and a release that never lands on a
// cell counts as cancelled. The grid starts at the member default of 5 by 5.
TfrmRVTableSize::TfrmRVTableSize(TComponent* owner, const AnsiString& dialogFontName,
                                 const AnsiString& cancelText)
    : TForm(owner) {
  SetName("frmRVTableSize");
  SetBorderStyle(bsNone);
  Font()->SetName(dialogFontName);
  SetKeyPreview(true);
  OnKeyDown = TKeyEvent(this, &TfrmRVTableSize::Key);
  pb = Place<TPaintBox>(this, "pb", 4, 4, 10, 10);
  pb->OnPaint = TNotifyEvent(this, &TfrmRVTableSize::GridPaint);
  pb->OnMouseMove = TMouseMoveEvent(this, &TfrmRVTableSize::GridMove);
  pb->OnMouseUp = TMouseEvent(this, &TfrmRVTableSize::GridUp);
  lblSize = Place<TLabel>(this, "lblSize", 4, 10, 100, 14);
  btnCancel = Place<TButton>(this, "btnCancel", 4, 10, 100, 22);
  btnCancel->SetCaption(cancelText);
  btnCancel->OnClick = TNotifyEvent(this, &TfrmRVTableSize::CancelClick);
  row_ = col_ = -1;
  Resize(shownRows_, shownCols_);
  DoCreate();
}

// Sizes everything from the cell counts, each clamped to 1..20. The paint box is one pixel larger
// than its cells so the last grid line shows, and the label and button are at least 120 wide. For
// 5 by 5: grid 91 by 91, width 120, label at 99, client 128 by 143.
void TfrmRVTableSize::Resize(int rows, int cols) {
  shownRows_ = std::clamp(rows, 1, MaxRows);
  shownCols_ = std::clamp(cols, 1, MaxCols);
  const int width = std::max(shownCols_ * CellSize + 1, 120);
  pb->SetBounds(4, 4, shownCols_ * CellSize + 1, shownRows_ * CellSize + 1);
  const int below = 4 + shownRows_ * CellSize + 5;
  lblSize->SetBounds(4, below, width, 14);
  btnCancel->SetBounds(4, below + 18, width, 22);
  SetClientWidth(width + 8);
  SetClientHeight(below + 18 + 22 + 4);
  pb->Invalidate();
}

// Keeps the current size and moves only the origin.
void TfrmRVTableSize::Popup(int x, int y) {
  SetBounds(x, y, Width(), Height());
  // The grid opens above the form it was asked from, even where the window system would put a
  // window that did not take the focus below the active one.
  if (TCustomForm* active = Screen()->ActiveCustomForm(); active != nullptr && active != this)
    SetWindowOwner(this, active);
  // Shown without a modal loop: the caller learns the result only through OnCloseTableSize.
  Show();
}

// Clears the box, then draws every shown cell. Cells in rows 0..row_ and columns 0..col_ get the
// highlight colour, so with -1 none do. Each rectangle ends one pixel past its cell, so
// neighbouring outlines overlap into single lines.
void TfrmRVTableSize::GridPaint(TObject*) {
  TCanvas* canvas = pb->Canvas();
  canvas->Brush()->SetColor(clWindow);
  canvas->FillRect(TRect{0, 0, pb->Width(), pb->Height()});
  canvas->Pen()->SetColor(clBtnShadow);
  for (int r = 0; r < shownRows_; ++r)
    for (int c = 0; c < shownCols_; ++c) {
      const bool chosen = r <= row_ && c <= col_;
      canvas->Brush()->SetColor(chosen ? clHighlight : clWindow);
      canvas->Rectangle(c * CellSize, r * CellSize, (c + 1) * CellSize + 1, (r + 1) * CellSize + 1);
    }
}

// Maps the pointer to a cell by integer division: x = 40, y = 10 gives column 2, row 0. Points
// left of or above the grid are ignored, and an unchanged cell causes no repaint.
void TfrmRVTableSize::GridMove(TObject*, TShiftState, int x, int y) {
  const int row = std::clamp(y / CellSize, 0, MaxRows - 1);
  const int col = std::clamp(x / CellSize, 0, MaxCols - 1);
  if (x < 0 || y < 0) return;
  if (row == row_ && col == col_) return;
  // Hovering row 4 of a 5-row grid gives 4 + 2 > 5, so the grid grows to 6 rows; Resize stops the
  // growth at 20.
  row_ = row;
  col_ = col;
  // The grid grows by one beyond the mouse, up to its largest size.
  if (row + 2 > shownRows_ || col + 2 > shownCols_)
    Resize(std::max(shownRows_, row + 2), std::max(shownCols_, col + 2));
  // Counts are shown from 1 as rows x columns, so row_ 2 and col_ 4 read "3 x 5".
  lblSize->SetCaption(IntToStr(row_ + 1) + " x " + IntToStr(col_ + 1));
  pb->Invalidate();
}

// Only the left button chooses. The move is replayed first, so the cell under the release point is
// the one reported even if no move event arrived for it.
void TfrmRVTableSize::GridUp(TObject* sender, TMouseButton button, TShiftState shift, int x,
                             int y) {
  if (button != mbLeft) return;
  GridMove(sender, shift, x, y);
  Finish(row_ < 0 || col_ < 0);
}

void TfrmRVTableSize::CancelClick(TObject*) {
  Finish(true);
}

// Setting key to 0 consumes Escape so it is passed no further.
void TfrmRVTableSize::Key(TObject*, std::uint16_t& key, TShiftState) {
  if (key == VK_ESCAPE) {
    key = 0;
    Finish(true);
  }
}

// finished_ makes this run once, so a click after Escape or a second release cannot raise
// OnCloseTableSize again. The form is hidden and its state set before the event, and nothing here
// touches the form after it, since the handler may release it.
void TfrmRVTableSize::Finish(bool cancelled) {
  if (finished_) return;
  finished_ = true;
  cancelled_ = cancelled;
  Hide();
  OnCloseTableSize(this);
}

// =============================================================================================
// TRVTablePropPage

namespace {
// An entry's position is the border style value: Load sets the item index from the table's style
// and Apply casts the index back.
const char* const kCellBorderStyles[] = {"Erhaben", "Vertieft", "Einfarbig", "Erhaben, farbig",
                                         "Vertieft, farbig"};
} // namespace

// Places the width, border and spacing controls and the colour button on sheet. Without rulesSheet
// it returns before the rules controls exist, leaving them null; Load and Apply test seVRuleWidth
// for that. The events use lambdas that capture this and have no object pointer.
TRVTablePropPage::TRVTablePropPage(TTabSheet* sheet, TTabSheet* rulesSheet) {
  auto* gbWidth = Place<TGroupBox>(sheet, "gbTableWidth", 8, 8, 360, 92);
  gbWidth->SetCaption("Breite");
  rbWidthAuto = Place<TRadioButton>(gbWidth, "rbWidthAuto", 10, 18, 200, 17);
  rbWidthAuto->SetCaption("&Automatisch");
  rbWidthPercent = Place<TRadioButton>(gbWidth, "rbWidthPercent", 10, 42, 200, 17);
  rbWidthPercent->SetCaption("&Prozent der Seitenbreite:");
  seWidthPercent = NumberBox(gbWidth, "seWidthPercent", 220, 40);
  rbWidthFixed = Place<TRadioButton>(gbWidth, "rbWidthFixed", 10, 66, 200, 17);
  rbWidthFixed->SetCaption("&Feste Breite (Pixel):");
  seWidthFixed = NumberBox(gbWidth, "seWidthFixed", 220, 64);

  auto* gbLook = Place<TGroupBox>(sheet, "gbTableLook", 8, 106, 360, 196);
  gbLook->SetCaption(Utf8ToAnsi("Rahmen und Abstände"));
  seBorderWidth = NumberBox(gbLook, "seBorderWidth", 150, 18, 50);
  PlaceLabel(gbLook, "lblBorderWidth", 10, 22, 136, "&Tabellenrahmen:", seBorderWidth);
  cmbBorderStyle = Place<TComboBox>(gbLook, "cmbBorderStyle", 210, 18, 140, 21);
  seCellBorderWidth = NumberBox(gbLook, "seCellBorderWidth", 150, 46, 50);
  PlaceLabel(gbLook, "lblCellBorderWidth", 10, 50, 136, "&Zellrahmen:", seCellBorderWidth);
  cmbCellBorderStyle = Place<TComboBox>(gbLook, "cmbCellBorderStyle", 210, 46, 140, 21);
  for (TComboBox* box : {cmbBorderStyle, cmbCellBorderStyle}) {
    box->SetStyle(csDropDownList);
    for (const char* text : kCellBorderStyles)
      box->Items()->Add(Utf8ToAnsi(text));
  }
  seCellPadding = NumberBox(gbLook, "seCellPadding", 150, 74, 50);
  PlaceLabel(gbLook, "lblCellPadding", 10, 78, 136, "&Innenabstand der Zellen:", seCellPadding);
  seCellSpacing = NumberBox(gbLook, "seCellSpacing", 150, 102, 50);
  PlaceLabel(gbLook, "lblCellSpacing", 10, 106, 136, "Abstand &zwischen Zellen:", seCellSpacing);
  seBorderSpacing = NumberBox(gbLook, "seBorderSpacing", 150, 130, 50);
  PlaceLabel(gbLook, "lblBorderSpacing", 10, 134, 136, "Abstand zum &Rahmen:", seBorderSpacing);
  seHeadingRows = NumberBox(gbLook, "seHeadingRows", 150, 158, 50);
  PlaceLabel(gbLook, "lblHeadingRows", 10, 162, 136, "&Kopfzeilen:", seHeadingRows);

  shColor = Place<TShape>(sheet, "shColor", 8, 312, 40, 21);
  btnColor = Place<TButton>(sheet, "btnColor", 56, 310, 120, 25);
  btnColor->SetCaption("&Farbe...");
  btnColor->OnClick = TNotifyEvent(nullptr, [this](TObject* s) { ColorClick(s); });
  cbTransparent = Place<TCheckBox>(sheet, "cbTransparent", 190, 314, 170, 17);
  cbTransparent->SetCaption("&Transparent");
  for (TEdit* box : {seWidthPercent, seWidthFixed, seBorderWidth, seCellBorderWidth, seCellPadding,
                     seCellSpacing, seBorderSpacing, seHeadingRows})
    box->OnExit = TNotifyEvent(nullptr, [this](TObject* s) { Bound(s); });
  if (rulesSheet == nullptr) return;
  // Describes one rules group, with pointers to the members the loop fills, so both groups are
  // built by the same code.
  struct RuleGroup {
    const char *group, *caption, *width, *shape, *button, *outer;
    int top;
    TEdit** box;
    TShape** colourShape;
    TButton** colourButton;
    TCheckBox** outermost;
    TColor* colour;
  };
  const RuleGroup groups[] = {
      {"gbVRules", "Senkrechte Linien zwischen den Spalten", "seVRuleWidth", "shVRuleColor",
       "btnVRuleColor", "cbVOutermostRule", 8, &seVRuleWidth, &shVRuleColor, &btnVRuleColor,
       &cbVOutermostRule, &vRuleColor_},
      {"gbHRules", "Waagerechte Linien zwischen den Zeilen", "seHRuleWidth", "shHRuleColor",
       "btnHRuleColor", "cbHOutermostRule", 120, &seHRuleWidth, &shHRuleColor, &btnHRuleColor,
       &cbHOutermostRule, &hRuleColor_}};
  for (const RuleGroup& g : groups) {
    auto* box = Place<TGroupBox>(rulesSheet, g.group, 8, g.top, 360, 104);
    box->SetCaption(Utf8ToAnsi(g.caption));
    *g.box = NumberBox(box, g.width, 150, 20, 50);
    // Label names drop the first two letters of the box or shape name: seVRuleWidth gives
    // lblVRuleWidth.
    PlaceLabel(box, (std::string("lbl") + (g.width + 2)).c_str(), 10, 24, 136,
               "&Breite (Pixel, 0 = keine):", *g.box);
    (*g.box)->OnExit = TNotifyEvent(nullptr, [this](TObject* s) { Bound(s); });
    *g.colourShape = Place<TShape>(box, g.shape, 150, 48, 50, 21);
    *g.colourButton = Place<TButton>(box, g.button, 210, 46, 120, 25);
    (*g.colourButton)->SetCaption("F&arbe...");
    // Copied out so each button's lambda captures its own group's shape and colour member rather
    // than the loop variable.
    TShape* shape = *g.colourShape;
    TColor* colour = g.colour;
    (*g.colourButton)->OnClick =
        TNotifyEvent(nullptr, [this, shape, colour](TObject*) { RuleColorClick(shape, *colour); });
    PlaceLabel(box, (std::string("lbl") + (g.shape + 2)).c_str(), 10, 52, 136, "Farbe:");
    *g.outermost = Place<TCheckBox>(box, g.outer, 10, 78, 330, 17);
    (*g.outermost)->SetCaption(Utf8ToAnsi("Auch am äußeren &Rand der Tabelle"));
  }
}

// Uses the shared ColorDialog when one is set, otherwise a local dialog for this call. A rule with
// no colour opens at the window text colour; cancelling leaves the colour and the swatch
// unchanged.
void TRVTablePropPage::RuleColorClick(TShape* shape, TColor& colour) {
  TColorDialog own(nullptr);
  TColorDialog* dialog = ColorDialog != nullptr ? ColorDialog : &own;
  dialog->SetColor(colour == clNone ? clWindowText : colour);
  if (!dialog->Execute()) return;
  colour = dialog->Color();
  shape->Brush()->SetColor(colour);
}

// Copies each value into its control. The fixed box shows 400 and the percent box 100 when not in
// use, and heading rows are held to 0..RowCount, a row count kept for Bound. A table colour of
// clNone ticks Transparent and shows the window colour in the swatch; rule colours of clNone show
// as window text.
void TRVTablePropPage::Load(const TRVTableItemInfo& t) {
  const int best = t.BestWidth();
  rbWidthAuto->SetChecked(best == 0);
  rbWidthPercent->SetChecked(best < 0);
  rbWidthFixed->SetChecked(best > 0);
  seWidthPercent->SetText(IntToStr(best < 0 ? std::min(-best, 100) : 100));
  seWidthFixed->SetText(IntToStr(best > 0 ? best : 400));
  seBorderWidth->SetText(IntToStr(t.BorderWidth()));
  cmbBorderStyle->SetItemIndex(t.BorderStyle());
  seCellBorderWidth->SetText(IntToStr(t.CellBorderWidth()));
  cmbCellBorderStyle->SetItemIndex(t.CellBorderStyle());
  seCellPadding->SetText(IntToStr(t.CellPadding()));
  seCellSpacing->SetText(IntToStr(t.CellHSpacing()));
  seBorderSpacing->SetText(IntToStr(t.BorderHSpacing()));
  rows_ = t.RowCount();
  seHeadingRows->SetText(IntToStr(std::clamp(t.HeadingRowCount(), 0, rows_)));
  color_ = t.Color();
  cbTransparent->SetChecked(color_ == clNone);
  shColor->Brush()->SetColor(color_ == clNone ? clWindow : color_);
  if (seVRuleWidth == nullptr) return;
  seVRuleWidth->SetText(IntToStr(std::clamp(t.VRuleWidth(), 0, 100)));
  seHRuleWidth->SetText(IntToStr(std::clamp(t.HRuleWidth(), 0, 100)));
  vRuleColor_ = t.VRuleColor();
  hRuleColor_ = t.HRuleColor();
  shVRuleColor->Brush()->SetColor(vRuleColor_ == clNone ? clWindowText : vRuleColor_);
  shHRuleColor->Brush()->SetColor(hRuleColor_ == clNone ? clWindowText : hRuleColor_);
  cbVOutermostRule->SetChecked(t.VOutermostRule());
  cbHOutermostRule->SetChecked(t.HOutermostRule());
}

// Reads every box within the ranges Bound uses, with heading rows held to the table's current row
// count. Text that is no number gives 1 for cell border width, padding and spacing and 2 for
// border spacing. One spacing value is written to both directions, and a style list with no
// selection leaves the table's style as it was.
void TRVTablePropPage::Apply(TRVTableItemInfo& t) const {
  using rv_limits::kMaxLength;
  if (rbWidthPercent->Checked())
    t.SetBestWidth(-Read(seWidthPercent, 1, 100, 100));
  else if (rbWidthFixed->Checked())
    t.SetBestWidth(Read(seWidthFixed, 1, kMaxLength, 400));
  else
    t.SetBestWidth(0);
  t.SetBorderWidth(Read(seBorderWidth, 0, 100, 0));
  if (cmbBorderStyle->ItemIndex() >= 0)
    t.SetBorderStyle(static_cast<TRVTableBorderStyle>(cmbBorderStyle->ItemIndex()));
  t.SetCellBorderWidth(Read(seCellBorderWidth, 0, 100, 1));
  if (cmbCellBorderStyle->ItemIndex() >= 0)
    t.SetCellBorderStyle(static_cast<TRVTableBorderStyle>(cmbCellBorderStyle->ItemIndex()));
  t.SetCellPadding(Read(seCellPadding, 0, 1000, 1));
  const int spacing = Read(seCellSpacing, 0, 1000, 1);
  t.SetCellHSpacing(spacing);
  t.SetCellVSpacing(spacing);
  const int borderSpacing = Read(seBorderSpacing, 0, 1000, 2);
  t.SetBorderHSpacing(borderSpacing);
  t.SetBorderVSpacing(borderSpacing);
  t.SetHeadingRowCount(Read(seHeadingRows, 0, t.RowCount(), 0));
  // Transparent wins over a chosen colour; color_ itself is kept either way, so unticking
  // Transparent before the next Apply restores it.
  t.SetColor(cbTransparent->Checked() ? clNone : color_);
  if (seVRuleWidth == nullptr) return;
  t.SetVRuleWidth(Read(seVRuleWidth, 0, 100, 0));
  t.SetVRuleColor(vRuleColor_);
  t.SetVOutermostRule(cbVOutermostRule->Checked());
  t.SetHRuleWidth(Read(seHRuleWidth, 0, 100, 0));
  t.SetHRuleColor(hRuleColor_);
  t.SetHOutermostRule(cbHOutermostRule->Checked());
}

// A transparent table opens the dialog at white. Choosing a colour unticks Transparent, since
// otherwise Apply would write clNone.
void TRVTablePropPage::ColorClick(TObject*) {
  TColorDialog own(nullptr);
  TColorDialog* dialog = ColorDialog != nullptr ? ColorDialog : &own;
  dialog->SetColor(color_ == clNone ? clWhite : color_);
  if (!dialog->Execute()) return;
  color_ = dialog->Color();
  cbTransparent->SetChecked(false);
  shColor->Brush()->SetColor(color_);
}

void TRVTablePropPage::Bound(TObject* sender) {
  auto* box = dynamic_cast<TEdit*>(sender);
  if (box == nullptr) return;
  if (box == seWidthPercent)
    Rebound(box, 1, 100, 100);
  else if (box == seWidthFixed)
    Rebound(box, 1, rv_limits::kMaxLength, 400);
  else if (box == seHeadingRows)
    Rebound(box, 0, rows_, 0);
  else if (box == seBorderWidth || box == seCellBorderWidth || box == seVRuleWidth ||
           box == seHRuleWidth)
    Rebound(box, 0, 100, 0);
  else
    Rebound(box, 0, 1000, 0);
}

RP_IMPLEMENT_CLASS(TfrmRVTableProp, TForm) {}

// Builds two tab sheets owned by the form and hands both to one TRVTablePropPage, which places its
// controls on them.
TfrmRVTableProp::TfrmRVTableProp(TComponent* owner, const AnsiString& dialogFontName)
    : TForm(owner) {
  DialogLook(this, "frmRVTableProp", "Tabelleneigenschaften", dialogFontName, 400, 420);
  PageControl = Place<TPageControl>(this, "PageControl", 8, 8, 384, 370);
  tsTable = new TTabSheet(this);
  tsTable->SetName("tsTable");
  tsTable->SetPageControl(PageControl);
  tsTable->SetCaption("Tabelle");
  tsRules = new TTabSheet(this);
  tsRules->SetName("tsRules");
  tsRules->SetPageControl(PageControl);
  tsRules->SetCaption("Linien");
  PageControl->SetActivePage(tsTable);
  Table = new TRVTablePropPage(tsTable, tsRules);
  rv_form::PlaceOkCancel(this, 392, 386, btnOk, btnCancel);
  DoCreate();
}

// The page is a plain object the form created with new, so the form deletes it here; the controls
// on its sheets are not deleted by this.
TfrmRVTableProp::~TfrmRVTableProp() {
  delete Table;
}
