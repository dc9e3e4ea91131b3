/*
 * Builds the font dialog in code, with a font page and an advanced page, and also holds two shared
 * helpers: the screen font list and BoundedNumber, which the fill-colour form uses too. SetValues
 * loads a TRVFontFormValues whose Mask marks the properties that are determined. An undetermined
 * property shows as empty text, no charset, or a "?" colour panel. Values reads the controls back
 * and puts a property in the mask only when its control has content or its check box is not
 * grayed. The numeric boxes are clamped on exit, and every change repaints the preview, which
 * draws from Values each time.
 */
#include "platform/rvpack/RVFontForm.h"

#include "platform/rvpack/RVFormParts.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/NumberText.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/QtBridge.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/Tabs.h"

#include <QFontDatabase>
#include <QStringList>

#include <algorithm>

namespace {

// A charset number with its German display name. The charset combo's item index equals the index
// into kCharsets.
struct CharsetName {
  int Charset;
  const char* Name; // UTF-8
};
const CharsetName kCharsets[] = {
    {0, "Westlich"},     {1, "Standard"},     {2, "Symbol"},          {238, "Mitteleuropäisch"},
    {204, "Kyrillisch"}, {161, "Griechisch"}, {162, "Türkisch"},      {186, "Baltisch"},
    {177, "Hebräisch"},  {178, "Arabisch"},   {163, "Vietnamesisch"},
};

// The sizes offered in the size list. The combo stays editable, so other numbers can be typed.
const char* const kSizes[] = {"8",  "9",  "10", "11", "12", "14", "16", "18",
                              "20", "22", "24", "26", "28", "36", "48", "72"};

using rv_form::Place;

TLabel* PlaceFontLabel(TWinControl* parent, const char* name, int left, int top, const char* text,
                       TWinControl* focus = nullptr) {
  return rv_form::PlaceLabel(parent, name, left, top, 120, text, focus);
}

// A grayed check box stands for an undetermined property.
bool Determined(TCheckBox* box) {
  return box->State() != cbGrayed;
}

} // namespace

std::vector<AnsiString> ScreenFontFamilies() {
  ui_bridge::EnsureApplication(); // the font database needs Qt's application object
  // removeDuplicates drops only exact duplicates; names that differ just in case are removed after
  // sorting.
  QStringList families = QFontDatabase::families();
  families.removeDuplicates();
  std::vector<AnsiString> names;
  names.reserve(static_cast<std::size_t>(families.size()));
  for (const QString& family : families)
    names.push_back(ui_bridge::FromQString(family));
  // The stable sort keeps Qt's order among names that compare equal ignoring case, so the unique
  // pass keeps the first of them, e.g. "Arial" before "arial".
  std::stable_sort(names.begin(), names.end(), [](const AnsiString& a, const AnsiString& b) {
    return AnsiCompareText(a, b) < 0;
  });
  names.erase(std::unique(names.begin(), names.end(),
                          [](const AnsiString& a, const AnsiString& b) {
                            return AnsiCompareText(a, b) == 0;
                          }),
              names.end());
  return names;
}

// Parses trimmed text and clamps it to minimum..maximum, so "300" with 1..100 gives 100 and " 12 "
// gives 12.
int BoundedNumber(const AnsiString& text, int minimum, int maximum, int fallback) {
  std::int64_t value = 0;
  AnsiString trimmed = Trim(text);
  if (!TryStrToInt64(trimmed, value)) {
    // Only digits can be typed; a number too long for 64 bits is still a large number.
    const bool digits = !trimmed.empty() && std::all_of(trimmed.begin(), trimmed.end(), [](char c) {
      return c >= '0' && c <= '9';
    });
    // Empty or non-digit text gives the fallback, which is also clamped into the range.
    if (!digits) return std::clamp(fallback, minimum, maximum);
    // An all-digit number that does not fit 64 bits, e.g. twenty nines, gives the maximum.
    return maximum;
  }
  return static_cast<int>(std::clamp<std::int64_t>(value, minimum, maximum));
}

RP_IMPLEMENT_CLASS(TfrmRVFont, TForm) {}

TfrmRVFont::TfrmRVFont(TComponent* owner, const AnsiString& dialogFontName) : TForm(owner) {
  SetName("frmRVFont");
  SetCaption("Schriftart");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  Font()->SetName(dialogFontName);
  SetClientWidth(420);
  SetClientHeight(330);

  PageControl = Place<TPageControl>(this, "PageControl", 8, 8, 404, 282);
  tsFont = new TTabSheet(this);
  tsFont->SetName("tsFont");
  tsFont->SetPageControl(PageControl);
  tsFont->SetCaption("Schriftart");
  tsAdvanced = new TTabSheet(this);
  tsAdvanced->SetName("tsAdvanced");
  tsAdvanced->SetPageControl(PageControl);
  tsAdvanced->SetCaption("Erweitert");
  // The font page is shown first, and ShowAdvancedPage switches to the other page.
  PageControl->SetActivePage(tsFont);

  // --- font page
  cmbFont = Place<TComboBox>(tsFont, "cmbFont", 8, 24, 200, 21);
  // The label is placed after its combo so it can take the combo as its focus control.
  PlaceFontLabel(tsFont, "lblFont", 8, 6, "&Schriftart:", cmbFont);
  // The family list is read once, when the form is built.
  for (const AnsiString& family : ScreenFontFamilies())
    cmbFont->Items()->Add(family);
  cmbSize = Place<TComboBox>(tsFont, "cmbSize", 216, 24, 64, 21);
  PlaceFontLabel(tsFont, "lblSize", 216, 6, "&Größe:", cmbSize);
  for (const char* size : kSizes)
    cmbSize->Items()->Add(size);
  cmbCharset = Place<TComboBox>(tsFont, "cmbCharset", 288, 24, 104, 21);
  // The charset list accepts no typed text, so ItemIndex is always -1 or an index into kCharsets.
  cmbCharset->SetStyle(csDropDownList);
  PlaceFontLabel(tsFont, "lblCharset", 288, 6, "&Zeichensatz:", cmbCharset);
  for (const CharsetName& charset : kCharsets)
    cmbCharset->Items()->Add(Utf8ToAnsi(charset.Name));

  auto* styleGroup = Place<TGroupBox>(tsFont, "gbStyle", 8, 54, 110, 76);
  styleGroup->SetCaption("Schriftschnitt");
  cbBold = Place<TCheckBox>(styleGroup, "cbBold", 10, 20, 92, 17);
  cbBold->SetCaption("&Fett");
  cbItalic = Place<TCheckBox>(styleGroup, "cbItalic", 10, 44, 92, 17);
  cbItalic->SetCaption("&Kursiv");

  auto* effectsGroup = Place<TGroupBox>(tsFont, "gbEffects", 126, 54, 266, 76);
  effectsGroup->SetCaption("Effekte");
  cbUnderline = Place<TCheckBox>(effectsGroup, "cbUnderline", 10, 20, 114, 17);
  cbUnderline->SetCaption("&Unterstrichen");
  cbStrikeOut = Place<TCheckBox>(effectsGroup, "cbStrikeOut", 10, 44, 114, 17);
  cbStrikeOut->SetCaption("&Durchgestrichen");
  cbOverline = Place<TCheckBox>(effectsGroup, "cbOverline", 128, 20, 134, 17);
  cbOverline->SetCaption(Utf8ToAnsi("&Linie über Text"));
  cbAllCaps = Place<TCheckBox>(effectsGroup, "cbAllCaps", 128, 44, 134, 17);
  cbAllCaps->SetCaption(Utf8ToAnsi("&Alles Großbuchstaben"));
  // Each style box allows a third, grayed state for "undetermined", and every click repaints the
  // preview.
  for (TCheckBox* box : {cbBold, cbItalic, cbUnderline, cbStrikeOut, cbOverline, cbAllCaps}) {
    box->SetAllowGrayed(true);
    box->OnClick = TNotifyEvent(this, &TfrmRVFont::Changed);
  }

  PlaceFontLabel(tsFont, "lblColor", 8, 142, "Farbe:");
  pnlColor = Place<TPanel>(tsFont, "pnlColor", 60, 138, 60, 22);
  pnlColor->SetBevelOuter(bvLowered);
  // The panel keeps its own colour instead of taking the page's.
  pnlColor->SetParentColor(false);
  btnColor = Place<TButton>(tsFont, "btnColor", 128, 137, 90, 24);
  btnColor->SetCaption("F&arbe...");
  btnColor->OnClick = TNotifyEvent(this, &TfrmRVFont::ColorClick);

  auto* previewGroup = Place<TGroupBox>(tsFont, "gbPreview", 8, 170, 384, 76);
  previewGroup->SetCaption("Vorschau");
  pbPreview = Place<TPaintBox>(previewGroup, "pbPreview", 8, 16, 368, 52);
  pbPreview->OnPaint = TNotifyEvent(this, &TfrmRVFont::PreviewPaint);

  // --- advanced page
  auto* spacingGroup = Place<TGroupBox>(tsAdvanced, "gbSpacing", 8, 8, 384, 64);
  spacingGroup->SetCaption("Zeichenabstand");
  seSpacing = Place<TEdit>(spacingGroup, "seSpacing", 10, 26, 70, 21);
  rbExp = Place<TRadioButton>(spacingGroup, "rbExp", 96, 20, 120, 17);
  rbExp->SetCaption("&Erweitert");
  rbCond = Place<TRadioButton>(spacingGroup, "rbCond", 96, 40, 120, 17);
  rbCond->SetCaption("&Schmal");
  rbExp->SetChecked(true);

  auto* scaleGroup = Place<TGroupBox>(tsAdvanced, "gbScale", 8, 80, 384, 56);
  scaleGroup->SetCaption("Skalierung (%)");
  seScale = Place<TEdit>(scaleGroup, "seScale", 10, 22, 70, 21);

  auto* shiftGroup = Place<TGroupBox>(tsAdvanced, "gbVShift", 8, 144, 384, 64);
  shiftGroup->SetCaption(Utf8ToAnsi("Position (% der Schrifthöhe)"));
  seVShift = Place<TEdit>(shiftGroup, "seVShift", 10, 26, 70, 21);
  rbUp = Place<TRadioButton>(shiftGroup, "rbUp", 96, 20, 140, 17);
  rbUp->SetCaption(Utf8ToAnsi("&Höhergestellt"));
  rbDown = Place<TRadioButton>(shiftGroup, "rbDown", 96, 40, 140, 17);
  rbDown->SetCaption("&Tiefergestellt");
  rbUp->SetChecked(true);

  // The three numeric boxes accept digits only, are clamped when they lose focus and repaint the
  // preview when they change.
  for (TEdit* box : {seSpacing, seScale, seVShift}) {
    box->OnKeyPress = TKeyPressEvent(this, &TfrmRVFont::NumberKey);
    box->OnExit = TNotifyEvent(this, &TfrmRVFont::BoundOnExit);
    box->OnChange = TNotifyEvent(this, &TfrmRVFont::Changed);
  }
  cmbSize->OnKeyPress = TKeyPressEvent(this, &TfrmRVFont::NumberKey);
  cmbSize->OnExit = TNotifyEvent(this, &TfrmRVFont::BoundOnExit);
  cmbSize->OnChange = TNotifyEvent(this, &TfrmRVFont::Changed);
  cmbFont->OnChange = TNotifyEvent(this, &TfrmRVFont::Changed);

  // The buttons' right edge is at 412 and their top at 298, leaving a 32-pixel row at the bottom
  // of the 330-pixel client area.
  rv_form::PlaceOkCancel(this, 412, 298, btnOk, btnCancel);
  DoCreate();
}

TfrmRVFont::~TfrmRVFont() = default;

void TfrmRVFont::ShowAdvancedPage() {
  PageControl->SetActivePage(tsAdvanced);
}

void TfrmRVFont::SetPreviewText(const AnsiString& text) {
  // Only the first line is kept. When the text has no line break, find_first_of returns npos and
  // the whole text is used.
  preview_ = text.substr(0, text.find_first_of("\r\n"));
  pbPreview->Invalidate();
}

void TfrmRVFont::SetValues(const TRVFontFormValues& values) {
  const TFontInfo& font = values.Font;
  const auto has = [&](TRVFontFormProperty p) { return values.Mask.Contains(p); };
  cmbFont->SetText(has(rvffFontName) ? font.FontName : AnsiString());
  cmbSize->SetText(has(rvffSize) ? IntToStr(std::clamp(font.Size, RVFontMinSize, RVFontMaxSize))
                                 : AnsiString());
  // The charset is cleared first, so a charset missing from kCharsets stays unselected and reads
  // back as undetermined.
  cmbCharset->SetItemIndex(-1);
  if (has(rvffCharset))
    for (std::size_t i = 0; i < std::size(kCharsets); ++i)
      if (kCharsets[i].Charset == font.Charset) cmbCharset->SetItemIndex(static_cast<int>(i));
  rv_form::ShowState(cbBold, has(rvffBold), font.Style.Contains(fsBold));
  rv_form::ShowState(cbItalic, has(rvffItalic), font.Style.Contains(fsItalic));
  rv_form::ShowState(cbUnderline, has(rvffUnderline), font.Style.Contains(fsUnderline));
  rv_form::ShowState(cbStrikeOut, has(rvffStrikeOut), font.Style.Contains(fsStrikeOut));
  rv_form::ShowState(cbOverline, has(rvffOverline), font.StyleEx.Contains(rvfsOverline));
  rv_form::ShowState(cbAllCaps, has(rvffAllCaps), font.StyleEx.Contains(rvfsAllCaps));
  colorSet_ = has(rvffColor);
  color_ = font.Color;
  // An undetermined colour shows as button face with a "?".
  pnlColor->SetColor(colorSet_ ? color_ : clBtnFace);
  pnlColor->SetCaption(colorSet_ ? AnsiString() : AnsiString("?"));
  // The spacing box holds the magnitude and the option buttons hold the sign. A spacing of -3
  // shows "3" with "Schmal" checked, and the magnitude is capped at RVFontMaxSpacing.
  seSpacing->SetText(has(rvffCharSpacing)
                         ? IntToStr(std::min(std::abs(font.CharSpacing), RVFontMaxSpacing))
                         : AnsiString());
  rbCond->SetChecked(has(rvffCharSpacing) && font.CharSpacing < 0);
  rbExp->SetChecked(!rbCond->Checked());
  // A scale below 1 shows as 1.
  seScale->SetText(has(rvffCharScale) ? IntToStr(std::clamp(font.CharScale, 1, RVFontMaxScale))
                                      : AnsiString());
  // The shift works like the spacing: -30 shows "30" with "Tiefergestellt" checked.
  seVShift->SetText(has(rvffVShift) ? IntToStr(std::min(std::abs(font.VShift), RVFontMaxVShift))
                                    : AnsiString());
  rbDown->SetChecked(has(rvffVShift) && font.VShift < 0);
  rbUp->SetChecked(!rbDown->Checked());
  pbPreview->Invalidate();
}

TRVFontFormValues TfrmRVFont::Values() {
  TRVFontFormValues values;
  TFontInfo& font = values.Font;
  auto& mask = values.Mask;
  // A grayed box adds nothing. A determined box adds its mask bit, and its style flag only when it
  // is checked, so an unchecked box means "determined and off".
  const auto style = [&](TCheckBox* box, TRVFontFormProperty bit, auto&& apply) {
    if (!Determined(box)) return;
    mask.Include(bit);
    apply(box->Checked());
  };
  style(cbBold, rvffBold, [&](bool on) {
    if (on) font.Style.Include(fsBold);
  });
  style(cbItalic, rvffItalic, [&](bool on) {
    if (on) font.Style.Include(fsItalic);
  });
  style(cbUnderline, rvffUnderline, [&](bool on) {
    if (on) font.Style.Include(fsUnderline);
  });
  style(cbStrikeOut, rvffStrikeOut, [&](bool on) {
    if (on) font.Style.Include(fsStrikeOut);
  });
  style(cbOverline, rvffOverline, [&](bool on) {
    if (on) font.StyleEx.Include(rvfsOverline);
  });
  style(cbAllCaps, rvffAllCaps, [&](bool on) {
    if (on) font.StyleEx.Include(rvfsAllCaps);
  });
  if (const AnsiString name = Trim(cmbFont->Text()); !name.empty()) {
    mask.Include(rvffFontName);
    font.FontName = name;
  }
  if (const AnsiString size = Trim(cmbSize->Text()); !size.empty()) {
    mask.Include(rvffSize);
    // Text that is not a number, e.g. pasted "abc", gives size 10.
    font.Size = BoundedNumber(size, RVFontMinSize, RVFontMaxSize, 10);
  }
  if (const int index = cmbCharset->ItemIndex();
      index >= 0 && index < static_cast<int>(std::size(kCharsets))) {
    mask.Include(rvffCharset);
    font.Charset = kCharsets[index].Charset;
  }
  if (const AnsiString spacing = Trim(seSpacing->Text()); !spacing.empty()) {
    mask.Include(rvffCharSpacing);
    font.CharSpacing = BoundedNumber(spacing, 0, RVFontMaxSpacing, 0);
    // The magnitude becomes negative when "Schmal" is checked.
    if (rbCond->Checked()) font.CharSpacing = -font.CharSpacing;
  }
  if (const AnsiString scale = Trim(seScale->Text()); !scale.empty()) {
    mask.Include(rvffCharScale);
    font.CharScale = BoundedNumber(scale, 1, RVFontMaxScale, 100);
  }
  if (const AnsiString shift = Trim(seVShift->Text()); !shift.empty()) {
    mask.Include(rvffVShift);
    font.VShift = BoundedNumber(shift, 0, RVFontMaxVShift, 0);
    // The shift is negative unless "Höhergestellt" is checked.
    if (!rbUp->Checked()) font.VShift = -font.VShift;
  }
  // The colour counts as determined only if SetValues supplied it or the user picked one.
  if (colorSet_) {
    mask.Include(rvffColor);
    font.Color = color_;
  }
  return values;
}

void TfrmRVFont::ColorClick(TObject*) {
  TColorDialog* dialog = ColorDialog;
  if (dialog == nullptr) {
    // The form's own dialog is created on first use and kept for the form's lifetime, so it is
    // reused on later clicks.
    if (!ownColorDialog_) ownColorDialog_ = std::make_unique<TColorDialog>(nullptr);
    dialog = ownColorDialog_.get();
  }
  // The dialog starts at the current colour, or at black when the colour is undetermined.
  // Cancelling changes nothing.
  dialog->SetColor(colorSet_ ? color_ : clBlack);
  if (!dialog->Execute()) return;
  colorSet_ = true;
  color_ = dialog->Color();
  pnlColor->SetColor(color_);
  pnlColor->SetCaption("");
  pbPreview->Invalidate();
}

void TfrmRVFont::Changed(TObject*) {
  // The check boxes are wired before the preview box is placed, so this handler checks pbPreview
  // before using it.
  if (pbPreview != nullptr) pbPreview->Invalidate();
}

void TfrmRVFont::NumberKey(TObject*, char& key) {
  // Digits and the editing keys only: the sign is chosen with the option buttons.
  if ((key < '0' || key > '9') && key != 8 && key != 3 && key != 22 && key != 24 && key != 26)
    key = 0;
}

// Rewrites a non-empty box with its clamped number, e.g. a scale of "0" becomes "1". An empty box
// stays empty so it remains undetermined.
void TfrmRVFont::BoundOnExit(TObject* sender) {
  const auto bound = [](TWinControl* box, int minimum, int maximum, int fallback) {
    const AnsiString text = Trim(box->Text());
    if (text.empty()) return;
    const AnsiString shown = IntToStr(BoundedNumber(text, minimum, maximum, fallback));
    // The text is set only when it differs, which avoids a needless change event.
    if (shown != box->Text()) box->SetText(shown);
  };
  if (sender == cmbSize) bound(cmbSize, RVFontMinSize, RVFontMaxSize, 10);
  if (sender == seSpacing) bound(seSpacing, 0, RVFontMaxSpacing, 0);
  if (sender == seScale) bound(seScale, 1, RVFontMaxScale, 100);
  if (sender == seVShift) bound(seVShift, 0, RVFontMaxVShift, 0);
}

void TfrmRVFont::PreviewPaint(TObject*) {
  TCanvas* canvas = pbPreview->Canvas();
  const TRect area{0, 0, pbPreview->Width(), pbPreview->Height()};
  canvas->Brush()->SetColor(clWindow);
  canvas->FillRect(area);
  // Each paint rebuilds the values from the controls, so the preview always matches what the
  // dialog would return.
  const TRVFontFormValues values = Values();
  const TFontInfo& font = values.Font;
  // An undetermined font name falls back to the form's font, and an undetermined size to 10.
  canvas->Font()->SetName(values.Mask.Contains(rvffFontName) ? font.FontName : Font()->Name());
  // The preview box is small: a huge size is shown at the box's height.
  canvas->Font()->SetSize(values.Mask.Contains(rvffSize) ? std::min(font.Size, 28) : 10);
  canvas->Font()->SetStyle(font.Style);
  canvas->Font()->SetColor(colorSet_ ? color_ : clWindowText);
  canvas->Brush()->SetStyle(bsClear);
  AnsiString text = preview_.empty() ? AnsiString("AaBbYyZz") : preview_;
  // Of the extra styles only all-caps is drawn. Spacing, scale, shift and overline are not shown
  // in the preview.
  if (font.StyleEx.Contains(rvfsAllCaps)) text = AnsiUpperCase(text);
  const int width = canvas->TextWidth(text);
  const int height = canvas->TextHeight(text);
  // The text is centred, but the left edge never goes below 2, so text wider than the box starts
  // at the left and is clipped to the box.
  canvas->TextRect(area, std::max(2, (area.Width() - width) / 2),
                   std::max(0, (area.Height() - height) / 2), text);
}
