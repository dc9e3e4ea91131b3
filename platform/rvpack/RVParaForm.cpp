/*
 * A three-page paragraph dialog that edits a TParaInfo together with a bit mask of the properties
 * that are determined, so one form serves a single paragraph or a mixed selection. SetValues
 * copies the input into in_ and fills each control. It leaves a box empty, the alignment buttons
 * unchecked or a check box grayed wherever a mask bit is clear. Values starts from in_ and sets
 * mask bits only for controls that hold something. Border and background are written back only as
 * whole groups, after the user has touched them; borderChanged_ and backChanged_ track this, and
 * loading_ hides the changes that SetValues makes itself.
 */
#include "platform/rvpack/RVParaForm.h"

#include "platform/rvpack/RVFormParts.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/NumberText.h"
#include "platform/rvpack/RVFontForm.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/Tabs.h"

#include <algorithm>
#include <cmath>

namespace {

using rv_form::Place;

// A thin wrapper that gives labels a default width of 110 and no focus control.
TLabel* PlaceParaLabel(TWinControl* parent, const char* name, int left, int top, const char* text,
                       TWinControl* focus = nullptr, int width = 110) {
  return rv_form::PlaceLabel(parent, name, left, top, width, text, focus);
}

// An empty box is how the form shows an undetermined value. Values reads an empty box as leaving
// both the property and its mask bit alone.
AnsiString NumberOrEmpty(bool determined, int value) {
  return determined ? IntToStr(value) : AnsiString();
}

// Each entry's index is the TRVBorderStyle value: SetValues shows the style as the index, and
// Values casts the index back.
const char* const kParaBorderStyles[] = {"Kein",     "Einfach",    "Doppelt",
                                         "Dreifach", "Innen dick", "Außen dick"};

} // namespace

// Reads a decimal multiple of the line height and returns it as a percentage. It returns -1 for
// empty text, a second separator, any non-digit, or no digits. Whole digits are capped at 1000000
// so the sum cannot overflow, only three decimals count, and the result is rounded half up.
// Examples: "1,5" gives 150, "1.25" gives 125, "1,255" gives 126 ((25500 + 500) / 1000 adds 26),
// and "0" gives 1 after the clamp.
int ParseLineSpacingMultiple(const AnsiString& text) {
  AnsiString t = Trim(text);
  std::replace(t.begin(), t.end(), '.', ',');
  if (t.empty()) return -1;
  long long whole = 0, fraction = 0, scale = 1;
  bool comma = false, digits = false;
  for (char c : t) {
    // Only the first separator switches to the fraction. A second one falls through to the digit
    // check and fails.
    if (c == ',' && !comma) {
      comma = true;
      continue;
    }
    if (c < '0' || c > '9') return -1;
    digits = true;
    if (!comma) {
      whole = std::min<long long>(whole * 10 + (c - '0'), 1000000);
    } else if (scale < 1000) {
      fraction = fraction * 10 + (c - '0');
      scale *= 10;
    }
  }
  if (!digits) return -1;
  const long long percent = whole * 100 + (fraction * 100 + scale / 2) / scale;
  return static_cast<int>(std::clamp<long long>(percent, 1, RVParaMaxLength));
}

RP_IMPLEMENT_CLASS(TfrmRVPara, TForm) {}

TfrmRVPara::TfrmRVPara(TComponent* owner, const AnsiString& dialogFontName) : TForm(owner) {
  SetName("frmRVPara");
  SetCaption("Absatz");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  Font()->SetName(dialogFontName);
  SetClientWidth(440);
  SetClientHeight(382);

  PageControl = Place<TPageControl>(this, "PageControl", 8, 8, 424, 334);
  tsIndents = new TTabSheet(this);
  tsIndents->SetName("tsIndents");
  tsIndents->SetPageControl(PageControl);
  tsIndents->SetCaption(Utf8ToAnsi("Einzüge und Abstände"));
  tsBorder = new TTabSheet(this);
  tsBorder->SetName("tsBorder");
  tsBorder->SetPageControl(PageControl);
  tsBorder->SetCaption("Rahmen");
  tsBack = new TTabSheet(this);
  tsBack->SetName("tsBack");
  tsBack->SetPageControl(PageControl);
  tsBack->SetCaption("Hintergrund");
  PageControl->SetActivePage(tsIndents);

  // --- indents and spacing
  auto* alignGroup = Place<TGroupBox>(tsIndents, "gbAlignment", 8, 4, 400, 44);
  alignGroup->SetCaption("Ausrichtung");
  rbLeft = Place<TRadioButton>(alignGroup, "rbLeft", 10, 18, 90, 17);
  rbLeft->SetCaption("&Links");
  rbCenter = Place<TRadioButton>(alignGroup, "rbCenter", 104, 18, 90, 17);
  rbCenter->SetCaption("&Zentriert");
  rbRight = Place<TRadioButton>(alignGroup, "rbRight", 198, 18, 90, 17);
  rbRight->SetCaption("&Rechts");
  rbJustify = Place<TRadioButton>(alignGroup, "rbJustify", 292, 18, 100, 17);
  rbJustify->SetCaption("&Blocksatz");

  auto* indentGroup = Place<TGroupBox>(tsIndents, "gbIndents", 8, 52, 400, 72);
  indentGroup->SetCaption(Utf8ToAnsi("Einzüge (Pixel)"));
  seLeftIndent = Place<TEdit>(indentGroup, "seLeftIndent", 70, 18, 60, 21);
  PlaceParaLabel(indentGroup, "lblLeftIndent", 10, 21, "L&inks:", seLeftIndent, 58);
  seRightIndent = Place<TEdit>(indentGroup, "seRightIndent", 70, 44, 60, 21);
  PlaceParaLabel(indentGroup, "lblRightIndent", 10, 47, "R&echts:", seRightIndent, 58);
  cmbFirstIndent = Place<TComboBox>(indentGroup, "cmbFirstIndent", 236, 18, 100, 21);
  cmbFirstIndent->SetStyle(csDropDownList);
  cmbFirstIndent->Items()->Add("Erste Zeile");
  cmbFirstIndent->Items()->Add(Utf8ToAnsi("Hängend"));
  PlaceParaLabel(indentGroup, "lblFirstIndent", 150, 21, "&Sondereinzug:", cmbFirstIndent, 84);
  seFirstIndent = Place<TEdit>(indentGroup, "seFirstIndent", 236, 44, 60, 21);
  PlaceParaLabel(indentGroup, "lblFirstBy", 150, 47, "U&m:", seFirstIndent, 84);

  auto* spacingGroup = Place<TGroupBox>(tsIndents, "gbSpacing", 8, 128, 400, 72);
  spacingGroup->SetCaption(Utf8ToAnsi("Abstände (Pixel)"));
  seSpaceBefore = Place<TEdit>(spacingGroup, "seSpaceBefore", 70, 18, 60, 21);
  PlaceParaLabel(spacingGroup, "lblSpaceBefore", 10, 21, "&Vor:", seSpaceBefore, 58);
  seSpaceAfter = Place<TEdit>(spacingGroup, "seSpaceAfter", 70, 44, 60, 21);
  PlaceParaLabel(spacingGroup, "lblSpaceAfter", 10, 47, "&Nach:", seSpaceAfter, 58);
  cmbLineSpacing = Place<TComboBox>(spacingGroup, "cmbLineSpacing", 236, 18, 100, 21);
  cmbLineSpacing->SetStyle(csDropDownList);
  for (const char* entry : {"Einfach", "1,5 Zeilen", "Doppelt", "Mehrfach"})
    cmbLineSpacing->Items()->Add(entry);
  PlaceParaLabel(spacingGroup, "lblLineSpacing", 150, 21, "&Zeilenabstand:", cmbLineSpacing, 84);
  seLineSpacing = Place<TEdit>(spacingGroup, "seLineSpacing", 236, 44, 60, 21);
  PlaceParaLabel(spacingGroup, "lblLineSpacingBy", 150, 47, "&Maß:", seLineSpacing, 84);

  cbKeepLinesTogether = Place<TCheckBox>(tsIndents, "cbKeepLinesTogether", 16, 204, 190, 17);
  cbKeepLinesTogether->SetCaption("Diesen Absatz &zusammenhalten");
  cbKeepWithNext = Place<TCheckBox>(tsIndents, "cbKeepWithNext", 210, 204, 198, 17);
  cbKeepWithNext->SetCaption(Utf8ToAnsi("Nicht vom &nächsten trennen"));
  // The two keep check boxes allow the grayed state. SetValues uses it for an undetermined option,
  // and Values skips it.
  for (TCheckBox* box : {cbKeepLinesTogether, cbKeepWithNext})
    box->SetAllowGrayed(true);

  auto* previewGroup = Place<TGroupBox>(tsIndents, "gbPreview", 8, 224, 400, 78);
  previewGroup->SetCaption("Vorschau");
  pbPreview = Place<TPaintBox>(previewGroup, "pbPreview", 8, 16, 384, 56);
  pbPreview->OnPaint = TNotifyEvent(this, &TfrmRVPara::PreviewPaint);

  // --- border
  cmbBorderStyle = Place<TComboBox>(tsBorder, "cmbBorderStyle", 110, 10, 120, 21);
  cmbBorderStyle->SetStyle(csDropDownList);
  for (const char* entry : kParaBorderStyles)
    cmbBorderStyle->Items()->Add(Utf8ToAnsi(entry));
  PlaceParaLabel(tsBorder, "lblBorderStyle", 10, 13, "&Art:", cmbBorderStyle, 96);
  seBorderWidth = Place<TEdit>(tsBorder, "seBorderWidth", 110, 38, 60, 21);
  PlaceParaLabel(tsBorder, "lblBorderWidth", 10, 41, "&Breite:", seBorderWidth, 96);
  seBorderInternalWidth = Place<TEdit>(tsBorder, "seBorderInternalWidth", 110, 66, 60, 21);
  PlaceParaLabel(tsBorder, "lblBorderInternalWidth", 10, 69,
                 "Linien&abstand:", seBorderInternalWidth, 96);
  PlaceParaLabel(tsBorder, "lblBorderColor", 10, 98, "Farbe:", nullptr, 96);
  // ParentColor is turned off so the panel keeps the colour it is given instead of the page's
  // colour; the panel only displays the chosen colour.
  pnlBorderColor = Place<TPanel>(tsBorder, "pnlBorderColor", 110, 94, 60, 22);
  pnlBorderColor->SetBevelOuter(bvLowered);
  pnlBorderColor->SetParentColor(false);
  btnBorderColor = Place<TButton>(tsBorder, "btnBorderColor", 178, 93, 90, 24);
  btnBorderColor->SetCaption("&Farbe...");
  btnBorderColor->OnClick = TNotifyEvent(this, &TfrmRVPara::BorderColorClick);

  auto* sides = Place<TGroupBox>(tsBorder, "gbBorderSides", 8, 124, 196, 96);
  sides->SetCaption("Seiten");
  cbBorderLeft = Place<TCheckBox>(sides, "cbBorderLeft", 10, 20, 80, 17);
  cbBorderLeft->SetCaption("&Links");
  cbBorderTop = Place<TCheckBox>(sides, "cbBorderTop", 10, 44, 80, 17);
  cbBorderTop->SetCaption("&Oben");
  cbBorderRight = Place<TCheckBox>(sides, "cbBorderRight", 100, 20, 80, 17);
  cbBorderRight->SetCaption("&Rechts");
  cbBorderBottom = Place<TCheckBox>(sides, "cbBorderBottom", 100, 44, 80, 17);
  cbBorderBottom->SetCaption("&Unten");

  auto* offsets = Place<TGroupBox>(tsBorder, "gbBorderOffsets", 212, 124, 196, 96);
  offsets->SetCaption("Abstand zum Text (Pixel)");
  seBorderOffsetLeft = Place<TEdit>(offsets, "seBorderOffsetLeft", 52, 20, 40, 21);
  PlaceParaLabel(offsets, "lblBorderOffsetLeft", 8, 23, "Links:", seBorderOffsetLeft, 42);
  seBorderOffsetTop = Place<TEdit>(offsets, "seBorderOffsetTop", 148, 20, 40, 21);
  PlaceParaLabel(offsets, "lblBorderOffsetTop", 100, 23, "Oben:", seBorderOffsetTop, 46);
  seBorderOffsetRight = Place<TEdit>(offsets, "seBorderOffsetRight", 52, 50, 40, 21);
  PlaceParaLabel(offsets, "lblBorderOffsetRight", 8, 53, "Rechts:", seBorderOffsetRight, 42);
  seBorderOffsetBottom = Place<TEdit>(offsets, "seBorderOffsetBottom", 148, 50, 40, 21);
  PlaceParaLabel(offsets, "lblBorderOffsetBottom", 100, 53, "Unten:", seBorderOffsetBottom, 46);

  // --- background
  PlaceParaLabel(tsBack, "lblBackColor", 10, 14, "Farbe:", nullptr, 96);
  pnlBackColor = Place<TPanel>(tsBack, "pnlBackColor", 110, 10, 60, 22);
  pnlBackColor->SetBevelOuter(bvLowered);
  pnlBackColor->SetParentColor(false);
  btnBackColor = Place<TButton>(tsBack, "btnBackColor", 178, 9, 90, 24);
  btnBackColor->SetCaption("&Farbe...");
  btnBackColor->OnClick = TNotifyEvent(this, &TfrmRVPara::BackColorClick);
  cbNoBackColor = Place<TCheckBox>(tsBack, "cbNoBackColor", 110, 40, 160, 17);
  cbNoBackColor->SetCaption("&Keine Farbe");
  auto* padding = Place<TGroupBox>(tsBack, "gbPadding", 8, 66, 260, 86);
  padding->SetCaption("Innenabstand (Pixel)");
  sePaddingLeft = Place<TEdit>(padding, "sePaddingLeft", 60, 20, 50, 21);
  PlaceParaLabel(padding, "lblPaddingLeft", 8, 23, "L&inks:", sePaddingLeft, 50);
  sePaddingTop = Place<TEdit>(padding, "sePaddingTop", 190, 20, 50, 21);
  PlaceParaLabel(padding, "lblPaddingTop", 130, 23, "&Oben:", sePaddingTop, 58);
  sePaddingRight = Place<TEdit>(padding, "sePaddingRight", 60, 50, 50, 21);
  PlaceParaLabel(padding, "lblPaddingRight", 8, 53, "R&echts:", sePaddingRight, 50);
  sePaddingBottom = Place<TEdit>(padding, "sePaddingBottom", 190, 50, 50, 21);
  PlaceParaLabel(padding, "lblPaddingBottom", 130, 53, "&Unten:", sePaddingBottom, 58);

  // Number boxes: their keys, their range on leaving, and what a change means.
  for (TEdit* box : {seLeftIndent, seRightIndent})
    box->OnKeyPress = TKeyPressEvent(this, &TfrmRVPara::SignedKey);
  // The remaining integer boxes take digits only, since none of their ranges goes below zero.
  for (TEdit* box :
       {seFirstIndent, seSpaceBefore, seSpaceAfter, seBorderWidth, seBorderInternalWidth,
        seBorderOffsetLeft, seBorderOffsetTop, seBorderOffsetRight, seBorderOffsetBottom,
        sePaddingLeft, sePaddingTop, sePaddingRight, sePaddingBottom})
    box->OnKeyPress = TKeyPressEvent(this, &TfrmRVPara::UnsignedKey);
  seLineSpacing->OnKeyPress = TKeyPressEvent(this, &TfrmRVPara::DecimalKey);
  // Every number box, line spacing included, is bounded when the user leaves it.
  for (TEdit* box : {seLeftIndent, seRightIndent, seFirstIndent, seSpaceBefore, seSpaceAfter,
                     seLineSpacing, seBorderWidth, seBorderInternalWidth, seBorderOffsetLeft,
                     seBorderOffsetTop, seBorderOffsetRight, seBorderOffsetBottom, sePaddingLeft,
                     sePaddingTop, sePaddingRight, sePaddingBottom})
    box->OnExit = TNotifyEvent(this, &TfrmRVPara::BoundOnExit);
  // These changes repaint the preview. Border and padding boxes are not in the list, and the
  // preview draws neither.
  for (TEdit* box :
       {seLeftIndent, seRightIndent, seFirstIndent, seSpaceBefore, seSpaceAfter, seLineSpacing})
    box->OnChange = TNotifyEvent(this, &TfrmRVPara::Changed);
  for (TRadioButton* button : {rbLeft, rbCenter, rbRight, rbJustify})
    button->OnClick = TNotifyEvent(this, &TfrmRVPara::Changed);
  cmbFirstIndent->OnChange = TNotifyEvent(this, &TfrmRVPara::Changed);
  cmbLineSpacing->OnChange = TNotifyEvent(this, &TfrmRVPara::Changed);
  // Border and padding controls only raise their group's changed flag. Without such a change,
  // Values leaves the whole group out of the mask.
  for (TEdit* box : {seBorderWidth, seBorderInternalWidth, seBorderOffsetLeft, seBorderOffsetTop,
                     seBorderOffsetRight, seBorderOffsetBottom})
    box->OnChange = TNotifyEvent(this, &TfrmRVPara::BorderChanged);
  cmbBorderStyle->OnChange = TNotifyEvent(this, &TfrmRVPara::BorderChanged);
  for (TCheckBox* box : {cbBorderLeft, cbBorderTop, cbBorderRight, cbBorderBottom})
    box->OnClick = TNotifyEvent(this, &TfrmRVPara::BorderChanged);
  for (TEdit* box : {sePaddingLeft, sePaddingTop, sePaddingRight, sePaddingBottom})
    box->OnChange = TNotifyEvent(this, &TfrmRVPara::BackChanged);
  cbNoBackColor->OnClick = TNotifyEvent(this, &TfrmRVPara::BackChanged);

  rv_form::PlaceOkCancel(this, 432, 350, btnOk, btnCancel);
  SetActiveControl(seLeftIndent);
  // The handlers are already attached here, but loading_ keeps them from flagging border or
  // background, so a fresh form reports no group change.
  SetValues(TRVParaFormValues{});
  DoCreate();
}

TfrmRVPara::~TfrmRVPara() = default;

// Every box gets 0..RVParaMaxLength except three. The left and right indents may go negative by up
// to the matching page margin from in_, e.g. LeftMargin 30 allows -30. Border width starts at 1.
// Values and BoundOnExit both ask here, so the limits applied and the limits shown agree.
void TfrmRVPara::RangeOf(TObject* box, int& minimum, int& maximum) const {
  minimum = 0;
  maximum = RVParaMaxLength;
  if (box == seLeftIndent) minimum = -std::clamp(in_.LeftMargin, 0, RVParaMaxLength);
  if (box == seRightIndent) minimum = -std::clamp(in_.RightMargin, 0, RVParaMaxLength);
  if (box == seBorderWidth) minimum = 1;
}

void TfrmRVPara::SetValues(const TRVParaFormValues& values) {
  // loading_ is set before any control changes, so the change handlers do not flag groups as
  // edited.
  loading_ = true;
  in_ = values;
  // Fields are shown through WithinLimits, while in_ keeps the values as given, and Values starts
  // from in_.
  const TParaInfo p = WithinLimits(values.Para);
  // Bits: 0 first indent, 1 left, 2 right, 3 space before, 4 space after, 5 alignment, 6 line
  // spacing, 7 and 8 the keep options, 10 border, 11 background. Values sets the same bits.
  const auto has = [&](int bit) { return (values.Mask & (1u << bit)) != 0; };
  int minimum = 0, maximum = 0;
  RangeOf(seLeftIndent, minimum, maximum);
  // Indents are clamped into the box's range before they are shown, so the box holds what
  // BoundOnExit would leave.
  seLeftIndent->SetText(NumberOrEmpty(has(1), std::clamp(p.LeftIndent, minimum, maximum)));
  RangeOf(seRightIndent, minimum, maximum);
  seRightIndent->SetText(NumberOrEmpty(has(2), std::clamp(p.RightIndent, minimum, maximum)));
  // A negative first indent shows as "Hängend" with its magnitude, so -20 gives entry 1 and "20".
  // An undetermined one shows no entry and an empty box.
  cmbFirstIndent->SetItemIndex(has(0) ? (p.FirstIndent < 0 ? 1 : 0) : -1);
  seFirstIndent->SetText(NumberOrEmpty(has(0), std::abs(p.FirstIndent)));
  seSpaceBefore->SetText(NumberOrEmpty(has(3), std::max(0, p.SpaceBefore)));
  seSpaceAfter->SetText(NumberOrEmpty(has(4), std::max(0, p.SpaceAfter)));
  // All four are cleared first, so an undetermined alignment shows no button checked.
  for (TRadioButton* button : {rbLeft, rbCenter, rbRight, rbJustify})
    button->SetChecked(false);
  if (has(5)) {
    switch (p.Alignment) {
    case rvaLeft:
      rbLeft->SetChecked(true);
      break;
    case rvaRight:
      rbRight->SetChecked(true);
      break;
    case rvaCenter:
      rbCenter->SetChecked(true);
      break;
    case rvaJustify:
      rbJustify->SetChecked(true);
      break;
    }
  }
  cmbLineSpacing->SetItemIndex(-1);
  seLineSpacing->SetText("");
  if (has(6)) {
    const int spacing = std::clamp(p.LineSpacing, 1, RVParaMaxLength);
    // Only 100, 150 and 200 map to the preset entries. Any other value goes to entry 3 with the
    // multiple written out, e.g. 125 as "1,25", 130 as "1,3" and 300 as "3".
    const int index = spacing == 100 ? 0 : spacing == 150 ? 1 : spacing == 200 ? 2 : 3;
    cmbLineSpacing->SetItemIndex(index);
    if (index == 3) {
      // Two places after the comma, without trailing zeros.
      AnsiString text = IntToStr(spacing / 100);
      if (spacing % 100 != 0) {
        const int hundredths = spacing % 100;
        text += "," + AnsiString(1, static_cast<char>('0' + hundredths / 10));
        if (hundredths % 10 != 0) text += static_cast<char>('0' + hundredths % 10);
      }
      seLineSpacing->SetText(text);
    }
  }
  rv_form::ShowState(cbKeepLinesTogether, has(7), p.Options.Contains(rvpaoKeepLinesTogether));
  rv_form::ShowState(cbKeepWithNext, has(8), p.Options.Contains(rvpaoKeepWithNext));

  const bool border = has(10);
  // An undetermined border shows no style, empty boxes and a button-face panel. The colour is kept
  // in borderColor_ either way, so Values can write it.
  cmbBorderStyle->SetItemIndex(border ? static_cast<int>(p.Border.Style) : -1);
  seBorderWidth->SetText(NumberOrEmpty(border, std::clamp(p.Border.Width, 1, RVParaMaxLength)));
  seBorderInternalWidth->SetText(
      NumberOrEmpty(border, std::clamp(p.Border.InternalWidth, 0, RVParaMaxLength)));
  borderColor_ = p.Border.Color;
  pnlBorderColor->SetColor(border ? borderColor_ : clBtnFace);
  rv_form::ShowState(cbBorderLeft, border, p.Border.VisibleBorders[rvbsLeft]);
  rv_form::ShowState(cbBorderTop, border, p.Border.VisibleBorders[rvbsTop]);
  rv_form::ShowState(cbBorderRight, border, p.Border.VisibleBorders[rvbsRight]);
  rv_form::ShowState(cbBorderBottom, border, p.Border.VisibleBorders[rvbsBottom]);
  const auto offset = [&](TEdit* box, int value) {
    box->SetText(NumberOrEmpty(border, std::clamp(value, 0, RVParaMaxLength)));
  };
  offset(seBorderOffsetLeft, p.Border.BorderOffsets.Left);
  offset(seBorderOffsetTop, p.Border.BorderOffsets.Top);
  offset(seBorderOffsetRight, p.Border.BorderOffsets.Right);
  offset(seBorderOffsetBottom, p.Border.BorderOffsets.Bottom);

  const bool back = has(11);
  backColor_ = p.Background.Color;
  // clNone means no background: the panel falls back to button face and "Keine Farbe" reflects it.
  pnlBackColor->SetColor(back && backColor_ != clNone ? backColor_ : clBtnFace);
  rv_form::ShowState(cbNoBackColor, back, backColor_ == clNone);
  const auto pad = [&](TEdit* box, int value) {
    box->SetText(NumberOrEmpty(back, std::clamp(value, 0, RVParaMaxLength)));
  };
  pad(sePaddingLeft, p.Background.BorderOffsets.Left);
  pad(sePaddingTop, p.Background.BorderOffsets.Top);
  pad(sePaddingRight, p.Background.BorderOffsets.Right);
  pad(sePaddingBottom, p.Background.BorderOffsets.Bottom);
  // The flags are cleared after loading, so only user edits from here on count.
  borderChanged_ = backChanged_ = false;
  loading_ = false;
  pbPreview->Invalidate();
}

TRVParaFormValues TfrmRVPara::Values() {
  // Starts from in_ so that properties the form leaves out keep the caller's values; the mask is
  // rebuilt from the controls alone.
  TRVParaFormValues out = in_;
  out.Mask = 0;
  TParaInfo& p = out.Para;
  // number leaves the target and the mask bit alone for an empty box. Otherwise it bounds the text
  // to the box's range and uses the fallback when the text holds no number. Bit -1 marks group
  // members whose bit the group sets itself.
  const auto number = [&](TEdit* box, int bit, int& target, int fallback) {
    const AnsiString text = Trim(box->Text());
    if (text.empty()) return;
    int minimum = 0, maximum = 0;
    RangeOf(box, minimum, maximum);
    target = BoundedNumber(text, minimum, maximum, fallback);
    if (bit >= 0) out.Mask |= 1u << bit;
  };
  // A leading minus is handled apart from number: the digits after it are bounded to the margin
  // and negated, so "-50" with LeftMargin 30 gives -30.
  if (!Trim(seLeftIndent->Text()).empty() && Trim(seLeftIndent->Text()).front() == '-') {
    // A negative indent: the number after the sign, within the margin.
    const int margin = std::clamp(in_.LeftMargin, 0, RVParaMaxLength);
    p.LeftIndent = -BoundedNumber(Trim(seLeftIndent->Text()).substr(1), 0, margin, 0);
    out.Mask |= 1u << 1;
  } else {
    number(seLeftIndent, 1, p.LeftIndent, 0);
  }
  if (!Trim(seRightIndent->Text()).empty() && Trim(seRightIndent->Text()).front() == '-') {
    const int margin = std::clamp(in_.RightMargin, 0, RVParaMaxLength);
    p.RightIndent = -BoundedNumber(Trim(seRightIndent->Text()).substr(1), 0, margin, 0);
    out.Mask |= 1u << 2;
  } else {
    number(seRightIndent, 2, p.RightIndent, 0);
  }
  // The first indent needs both a chosen kind and a number. Entry 1 (hanging) negates it, so 20
  // with "Hängend" gives -20.
  if (cmbFirstIndent->ItemIndex() >= 0 && !Trim(seFirstIndent->Text()).empty()) {
    int value = 0;
    number(seFirstIndent, 0, value, 0);
    p.FirstIndent = cmbFirstIndent->ItemIndex() == 1 ? -value : value;
  }
  number(seSpaceBefore, 3, p.SpaceBefore, 0);
  number(seSpaceAfter, 4, p.SpaceAfter, 0);
  const std::pair<TRadioButton*, TRVAlignment> aligns[] = {
      {rbLeft, rvaLeft}, {rbCenter, rvaCenter}, {rbRight, rvaRight}, {rbJustify, rvaJustify}};
  // Only a checked button sets the alignment and bit 5. With none checked, in_'s alignment stays
  // and the bit stays clear.
  for (const auto& [button, alignment] : aligns)
    if (button->Checked()) {
      p.Alignment = alignment;
      out.Mask |= 1u << 5;
    }
  // The presets give 100, 150 or 200 percent from the index. Entry 3 takes the typed multiple, and
  // an unreadable one leaves line spacing out of the mask.
  switch (cmbLineSpacing->ItemIndex()) {
  case 0:
  case 1:
  case 2:
    p.LineSpacing = 100 + 50 * cmbLineSpacing->ItemIndex();
    p.LineSpacingType = rvlsPercent;
    out.Mask |= 1u << 6;
    break;
  case 3:
    if (const int percent = ParseLineSpacingMultiple(seLineSpacing->Text()); percent > 0) {
      p.LineSpacing = percent;
      p.LineSpacingType = rvlsPercent;
      out.Mask |= 1u << 6;
    }
    break;
  default:
    break;
  }
  // A grayed box means the option stays undetermined: no bit is set and nothing changes.
  const auto option = [&](TCheckBox* box, int bit, TRVParaOption value) {
    if (box->State() == cbGrayed) return;
    out.Mask |= 1u << bit;
    if (box->Checked())
      p.Options.Include(value);
    else
      p.Options.Exclude(value);
  };
  option(cbKeepLinesTogether, 7, rvpaoKeepLinesTogether);
  option(cbKeepWithNext, 8, rvpaoKeepWithNext);

  // The whole border goes out with bit 10 only after an edit on the border page. Fields whose box
  // is empty or grayed keep in_'s value.
  if (borderChanged_) {
    out.Mask |= 1u << 10;
    TRVBorder& b = p.Border;
    if (cmbBorderStyle->ItemIndex() >= 0)
      b.Style = static_cast<TRVBorderStyle>(cmbBorderStyle->ItemIndex());
    number(seBorderWidth, -1, b.Width, 1);
    number(seBorderInternalWidth, -1, b.InternalWidth, 1);
    b.Color = borderColor_;
    const std::pair<TCheckBox*, TRVBorderSide> sides[] = {{cbBorderLeft, rvbsLeft},
                                                          {cbBorderTop, rvbsTop},
                                                          {cbBorderRight, rvbsRight},
                                                          {cbBorderBottom, rvbsBottom}};
    for (const auto& [box, side] : sides)
      if (box->State() != cbGrayed) b.VisibleBorders[side] = box->Checked();
    number(seBorderOffsetLeft, -1, b.BorderOffsets.Left, 0);
    number(seBorderOffsetTop, -1, b.BorderOffsets.Top, 0);
    number(seBorderOffsetRight, -1, b.BorderOffsets.Right, 0);
    number(seBorderOffsetBottom, -1, b.BorderOffsets.Bottom, 0);
  }
  // Background works the same way, with bit 11, after any padding, colour or "Keine Farbe" edit.
  if (backChanged_) {
    out.Mask |= 1u << 11;
    TRVBackgroundRect& b = p.Background;
    // A checked "Keine Farbe" writes clNone; otherwise the colour last picked or loaded is
    // written.
    b.Color = cbNoBackColor->Checked() ? clNone : backColor_;
    number(sePaddingLeft, -1, b.BorderOffsets.Left, 0);
    number(sePaddingTop, -1, b.BorderOffsets.Top, 0);
    number(sePaddingRight, -1, b.BorderOffsets.Right, 0);
    number(sePaddingBottom, -1, b.BorderOffsets.Bottom, 0);
  }
  return out;
}

void TfrmRVPara::Changed(TObject* sender) {
  // Choosing a preset clears the typed multiple. While loading, the text that SetValues writes is
  // left in place.
  if (sender == cmbLineSpacing && !loading_ && cmbLineSpacing->ItemIndex() >= 0 &&
      cmbLineSpacing->ItemIndex() < 3)
    seLineSpacing->SetText("");
  if (pbPreview != nullptr) pbPreview->Invalidate();
}

void TfrmRVPara::BorderChanged(TObject*) {
  if (!loading_) borderChanged_ = true;
}

void TfrmRVPara::BackChanged(TObject*) {
  if (!loading_) backChanged_ = true;
}

bool TfrmRVPara::PickColour(TColor& colour) {
  // Uses the form's ColorDialog if one is set. Otherwise it creates a dialog on first use and
  // keeps it in ownColorDialog_ for later calls.
  TColorDialog* dialog = ColorDialog;
  if (dialog == nullptr) {
    if (!ownColorDialog_) ownColorDialog_ = std::make_unique<TColorDialog>(nullptr);
    dialog = ownColorDialog_.get();
  }
  // clNone opens the dialog on white. On cancel, colour is left untouched and false is returned.
  dialog->SetColor(colour == clNone ? clWhite : colour);
  if (!dialog->Execute()) return false;
  colour = dialog->Color();
  return true;
}

void TfrmRVPara::BorderColorClick(TObject*) {
  if (!PickColour(borderColor_)) return;
  pnlBorderColor->SetColor(borderColor_);
  // The flag is set directly rather than through BorderChanged, so a picked colour counts even
  // with no other border edit.
  borderChanged_ = true;
}

void TfrmRVPara::BackColorClick(TObject*) {
  if (!PickColour(backColor_)) return;
  pnlBackColor->SetColor(backColor_);
  // Picking a colour unchecks "Keine Farbe", so Values writes the picked colour instead of clNone.
  cbNoBackColor->SetState(cbUnchecked);
  backChanged_ = true;
}

void TfrmRVPara::SignedKey(TObject* sender, char& key) {
  auto* box = static_cast<TEdit*>(sender);
  // A minus sign only in front.
  if (key == '-' && box->SelStart() == 0) return;
  UnsignedKey(sender, key);
}

void TfrmRVPara::UnsignedKey(TObject*, char& key) {
  // Digits and the listed control codes pass through; any other key is swallowed by setting it to
  // 0.
  if ((key < '0' || key > '9') && key != 8 && key != 3 && key != 22 && key != 24 && key != 26)
    key = 0;
}

void TfrmRVPara::DecimalKey(TObject* sender, char& key) {
  // Both separators pass, since ParseLineSpacingMultiple reads either one.
  if (key == ',' || key == '.') return;
  UnsignedKey(sender, key);
}

void TfrmRVPara::BoundOnExit(TObject* sender) {
  auto* box = static_cast<TEdit*>(sender);
  // An empty box is left empty, which keeps the property undetermined.
  const AnsiString text = Trim(box->Text());
  if (text.empty()) return;
  AnsiString shown;
  if (box == seLineSpacing) {
    // An unreadable multiple is cleared. A readable one is rewritten in the form's own style, e.g.
    // "1.50" reads as 150 and shows as "1,5".
    const int percent = ParseLineSpacingMultiple(text);
    if (percent < 0) {
      shown = "";
    } else {
      // The text as the form writes it.
      shown = IntToStr(percent / 100);
      if (percent % 100 != 0) {
        shown += "," + AnsiString(1, static_cast<char>('0' + percent % 100 / 10));
        if (percent % 10 != 0) shown += static_cast<char>('0' + percent % 10);
      }
    }
  } else if (text.front() == '-') {
    // For negative text, the magnitude is bounded, negated and raised to the box's minimum. So
    // "-50" shows -30 on the left indent with margin 30, and 0 on a box whose minimum is 0.
    int minimum = 0, maximum = 0;
    RangeOf(box, minimum, maximum);
    shown = IntToStr(std::max(minimum, -BoundedNumber(text.substr(1), 0, RVParaMaxLength, 0)));
  } else {
    int minimum = 0, maximum = 0;
    RangeOf(box, minimum, maximum);
    // Positive text is bounded to the range, with the range's minimum or 0 as the fallback, e.g. 1
    // for border width.
    shown = IntToStr(BoundedNumber(text, minimum, maximum, std::max(minimum, 0)));
  }
  if (shown != box->Text()) box->SetText(shown);
}

void TfrmRVPara::PreviewPaint(TObject*) {
  TCanvas* canvas = pbPreview->Canvas();
  const int width = pbPreview->Width(), height = pbPreview->Height();
  canvas->Brush()->SetColor(clWindow);
  canvas->FillRect(TRect{0, 0, width, height});
  // The preview draws from Values, so it shows unapplied edits exactly as OK would return them.
  TRVParaFormValues values = Values();
  const TParaInfo& p = values.Para;
  // Half the editor's margins and a tenth of the indents: the preview is a small page.
  const int margin = std::clamp(in_.LeftMargin / 2, 0, 20);
  const auto scaled = [](int v) { return std::clamp(v / 4, -60, 120); };
  const int left = margin + scaled(p.LeftIndent), right = width - margin - scaled(p.RightIndent);
  // line draws a 3-pixel-high bar at least 4 pixels long, clipped to the box width.
  const auto line = [&](int y, int from, int to, TColor colour) {
    canvas->Brush()->SetColor(colour);
    canvas->FillRect(TRect{std::max(0, from), y, std::min(width, std::max(from + 4, to)), y + 3});
  };
  // Two grey bars at y 3 and 8 stand for the previous paragraph.
  for (int y = 3; y < 12; y += 5)
    line(y, margin, width - margin, clSilver);
  // Line spacing, clamped to 100..300 percent, becomes a step of 5 to 15 pixels; e.g. 150 gives 7.
  const int spacing = std::clamp(p.LineSpacing, 100, 300) * 5 / 100;
  // Space before adds a quarter of its value, at most 10 pixels.
  int y = 14 + std::clamp(p.SpaceBefore / 4, 0, 10);
  const int lengths[] = {90, 100, 100, 60};
  // Draws up to four lines and stops once y comes within 4 pixels of the bottom. Only the first
  // line takes the first indent.
  for (int i = 0; i < 4 && y < height - 4; ++i, y += spacing) {
    int from = left + (i == 0 ? scaled(p.FirstIndent) : 0);
    const int room = right - from;
    // Lines take 90, 100, 100 and 60 percent of the room. Justified text widens the first three to
    // the full room and leaves the last one short.
    int length = room * lengths[i] / 100;
    if (p.Alignment == rvaJustify && i < 3) length = room;
    int start = from;
    // Right alignment ends each line at the right indent; centring splits the spare room evenly on
    // both sides.
    if (p.Alignment == rvaRight) start = right - length;
    if (p.Alignment == rvaCenter) start = from + (room - length) / 2;
    line(y, start, start + length, clBlack);
  }
}
