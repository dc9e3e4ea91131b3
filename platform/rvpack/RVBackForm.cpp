/*
 * Builds and runs the background dialog, which edits a document's colour, background picture,
 * picture placing and four margins, with a preview. SetValues loads a TRVBackground into the
 * controls and into the form's own colour_ and picture_ fields, and Values reads them back. Every
 * change (colour dialog, default-colour box, picture load or removal) ends in ShowColor, which
 * brings the swatch, the check box and the enabled states into step and repaints the preview.
 * PreviewPaint draws from the same state and from Values(), so the preview always shows what
 * Values would return. SetValues should run before the form is shown, since it also decides
 * whether the picture button is visible.
 */
#include "platform/rvpack/RVBackForm.h"

#include "platform/rvpack/RVFormParts.h"
#include "platform/richtext/RVGraphics.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/NumberText.h"
#include "platform/rvpack/RVNumberBox.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <algorithm>

namespace {

using rv_form::Place;

// Passes width ahead of text because rv_form::PlaceLabel takes its arguments in that order; focus
// is the control the label's accelerator moves to.
TLabel* PlaceBackLabel(TWinControl* parent, const char* name, int left, int top, const char* text,
                       TWinControl* focus, int width) {
  return rv_form::PlaceLabel(parent, name, left, top, width, text, focus);
}

// In the order of the document's background styles.
const char* const kStyles[] = {
    "Kein Bild",   "Gestreckt",  "Gekachelt",   "Gekachelt und mitlaufend",
    "Zentriert",   "Oben links", "Oben rechts", "Unten links",
    "Unten rechts"};

} // namespace

// Registers the class with its TForm base; the body is empty.
RP_IMPLEMENT_CLASS(TfrmRVBack, TForm) {}

// Lays out the whole form in code at fixed pixel positions: colour group, picture group, margin
// group on the left, preview on the right, OK and Cancel at the bottom. Only the dialog font is
// taken from the caller.
TfrmRVBack::TfrmRVBack(TComponent* owner, const AnsiString& dialogFontName) : TForm(owner) {
  SetName("frmRVBack");
  SetCaption("Hintergrund");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  Font()->SetName(dialogFontName);
  SetClientWidth(440);
  SetClientHeight(292);

  auto* colorGroup = Place<TGroupBox>(this, "gbColor", 8, 8, 210, 76);
  colorGroup->SetCaption("Farbe");
  pnlColor = Place<TPanel>(colorGroup, "pnlColor", 10, 20, 60, 22);
  pnlColor->SetBevelOuter(bvLowered);
  pnlColor->SetParentColor(false);
  btnColor = Place<TButton>(colorGroup, "btnColor", 80, 19, 120, 24);
  btnColor->SetCaption("&Farbe...");
  btnColor->OnClick = TNotifyEvent(this, &TfrmRVBack::ColorClick);
  cbNoColor = Place<TCheckBox>(colorGroup, "cbNoColor", 10, 50, 190, 17);
  cbNoColor->SetCaption("&Standardfarbe");
  // Ticking the box drops the colour to clNone. Unticking it while color_ is still clNone has no
  // lasting effect, because ShowColor ticks it again, so only the colour dialog leaves the default
  // colour.
  cbNoColor->OnClick = TNotifyEvent(this, [this](TObject*) {
    if (cbNoColor->Checked()) color_ = clNone;
    ShowColor();
  });

  auto* pictureGroup = Place<TGroupBox>(this, "gbPicture", 8, 90, 210, 108);
  pictureGroup->SetCaption("Bild");
  btnOpen = Place<TButton>(pictureGroup, "btnOpen", 10, 20, 92, 24);
  btnOpen->SetCaption("Bild &laden...");
  btnOpen->OnClick = TNotifyEvent(this, &TfrmRVBack::OpenClick);
  btnClear = Place<TButton>(pictureGroup, "btnClear", 108, 20, 92, 24);
  btnClear->SetCaption("Bild &entfernen");
  btnClear->OnClick = TNotifyEvent(this, &TfrmRVBack::ClearClick);
  cmbStyle = Place<TComboBox>(pictureGroup, "cmbStyle", 10, 74, 190, 21);
  cmbStyle->SetStyle(csDropDownList);
  // The captions are stored in UTF-8 and converted, like every non-ASCII text on the form.
  for (const char* text : kStyles)
    cmbStyle->Items()->Add(Utf8ToAnsi(text));
  // Changing the placing only repaints, since PreviewPaint reads the combo's index directly.
  cmbStyle->OnChange = TNotifyEvent(this, [this](TObject*) { pbPreview->Invalidate(); });
  PlaceBackLabel(pictureGroup, "lblStyle", 10, 56, "&Anordnung:", cmbStyle, 180);

  auto* marginGroup = Place<TGroupBox>(this, "gbMargins", 8, 204, 210, 76);
  marginGroup->SetCaption(Utf8ToAnsi("Ränder (Pixel)"));
  seLeft = Place<TEdit>(marginGroup, "seLeft", 50, 18, 50, 21);
  PlaceBackLabel(marginGroup, "lblLeft", 10, 21, "&Links:", seLeft, 40);
  seRight = Place<TEdit>(marginGroup, "seRight", 150, 18, 50, 21);
  PlaceBackLabel(marginGroup, "lblRight", 106, 21, "&Rechts:", seRight, 44);
  seTop = Place<TEdit>(marginGroup, "seTop", 50, 46, 50, 21);
  PlaceBackLabel(marginGroup, "lblTop", 10, 49, "&Oben:", seTop, 40);
  seBottom = Place<TEdit>(marginGroup, "seBottom", 150, 46, 50, 21);
  PlaceBackLabel(marginGroup, "lblBottom", 106, 49, "&Unten:", seBottom, 44);
  // All four boxes get the same 0 to RVBackMaxMargin range that Values later reads them with.
  for (TEdit* box : {seLeft, seTop, seRight, seBottom})
    MakeNumberBox(box, 0, RVBackMaxMargin, 5);

  auto* previewGroup = Place<TGroupBox>(this, "gbPreview", 226, 8, 206, 240);
  previewGroup->SetCaption("Vorschau");
  pbPreview = Place<TPaintBox>(previewGroup, "pbPreview", 8, 18, 190, 212);
  pbPreview->OnPaint = TNotifyEvent(this, &TfrmRVBack::PreviewPaint);

  rv_form::PlaceOkCancel(this, 432, 258, btnOk, btnCancel);
  // Fires the form's create event only after every control exists and its events are wired.
  DoCreate();
}

TfrmRVBack::~TfrmRVBack() = default;

// Out-of-range values are clamped and not rejected. A style of 12 selects index 8 (bottom right),
// and a margin of -3 shows as 0.
void TfrmRVBack::SetValues(const TRVBackground& values) {
  color_ = values.Color;
  picture_ = values.Picture;
  cmbStyle->SetItemIndex(std::clamp(values.Style, 0, static_cast<int>(std::size(kStyles)) - 1));
  seLeft->SetText(IntToStr(std::clamp(values.LeftMargin, 0, RVBackMaxMargin)));
  seTop->SetText(IntToStr(std::clamp(values.TopMargin, 0, RVBackMaxMargin)));
  seRight->SetText(IntToStr(std::clamp(values.RightMargin, 0, RVBackMaxMargin)));
  seBottom->SetText(IntToStr(std::clamp(values.BottomMargin, 0, RVBackMaxMargin)));
  // The open button stays hidden when no OpenPicture callback is assigned.
  btnOpen->SetVisible(static_cast<bool>(OpenPicture));
  ShowColor();
}

// Style is forced to 0 without picture bytes, so an empty picture never carries a placing. An
// unselected combo (-1) also gives 0.
TRVBackground TfrmRVBack::Values() {
  TRVBackground values;
  values.Color = color_;
  values.Picture = picture_;
  values.Style = picture_.Bytes.isEmpty() ? 0 : std::max(0, cmbStyle->ItemIndex());
  values.LeftMargin = NumberBoxValue(seLeft, 0, RVBackMaxMargin, 5);
  values.TopMargin = NumberBoxValue(seTop, 0, RVBackMaxMargin, 5);
  values.RightMargin = NumberBoxValue(seRight, 0, RVBackMaxMargin, 5);
  values.BottomMargin = NumberBoxValue(seBottom, 0, RVBackMaxMargin, 5);
  return values;
}

// clNone shows as the window colour with a "-" caption. The check box is written only when it
// disagrees with color_.
void TfrmRVBack::ShowColor() {
  pnlColor->SetColor(color_ == clNone ? clWindow : color_);
  pnlColor->SetCaption(color_ == clNone ? AnsiString("-") : AnsiString());
  if (cbNoColor->Checked() != (color_ == clNone)) cbNoColor->SetChecked(color_ == clNone);
  // Removing the picture and choosing its placing only make sense when picture bytes exist.
  btnClear->SetEnabled(!picture_.Bytes.isEmpty());
  cmbStyle->SetEnabled(!picture_.Bytes.isEmpty());
  pbPreview->Invalidate();
}

// Uses the caller's dialog when one is given. Otherwise it creates a dialog of its own on the
// first click and keeps it in ownColorDialog_ for the form's lifetime. Cancelling leaves the
// colour as it was.
void TfrmRVBack::ColorClick(TObject*) {
  TColorDialog* dialog = ColorDialog;
  if (dialog == nullptr) {
    if (!ownColorDialog_) ownColorDialog_ = std::make_unique<TColorDialog>(nullptr);
    dialog = ownColorDialog_.get();
  }
  dialog->SetColor(color_ == clNone ? clWindow : color_);
  if (!dialog->Execute()) return;
  color_ = dialog->Color();
  ShowColor();
}

void TfrmRVBack::OpenClick(TObject*) {
  // If reading fails or the user cancels, picture_ and the placing stay unchanged.
  if (!rv_form::ReadChosenPicture(OpenPicture, false, picture_)) return;
  // A picture without a placing would not show: it is tiled, as the editor does.
  if (cmbStyle->ItemIndex() <= 0) cmbStyle->SetItemIndex(2);
  ShowColor();
}

// Resetting the placing to 0 keeps Values and the preview consistent with the empty picture.
void TfrmRVBack::ClearClick(TObject*) {
  picture_ = TRVPictureData{};
  cmbStyle->SetItemIndex(0);
  ShowColor();
}

void TfrmRVBack::PreviewPaint(TObject*) {
  TCanvas* canvas = pbPreview->Canvas();
  const TRect area{0, 0, pbPreview->Width(), pbPreview->Height()};
  canvas->Brush()->SetColor(color_ == clNone ? clWindow : color_);
  canvas->FillRect(area);
  // Decoding can throw. The exception is swallowed, so an unreadable picture leaves only the
  // colour in the preview.
  if (!picture_.Bytes.isEmpty() && cmbStyle->ItemIndex() > 0) {
    std::unique_ptr<TGraphic> graphic;
    try {
      graphic = GraphicFromBytes(picture_.Bytes.toStdString());
    } catch (const Exception&) {
    }
    if (graphic) {
      // The size is held at 1 or more so that the tiling loops always advance.
      const int w = std::max(1, graphic->Width()), h = std::max(1, graphic->Height());
      const int cw = area.Width(), ch = area.Height();
      switch (cmbStyle->ItemIndex()) {
      case 1:
        canvas->StretchDraw(area, graphic.get());
        break;
      case 2:
      // Both tiled styles look the same in a still preview.
      case 3:
        for (int y = 0; y < ch; y += h)
          for (int x = 0; x < cw; x += w)
            canvas->Draw(x, y, graphic.get());
        break;
      case 4:
        // The picture is centred. A 50x40 picture in a 190x212 box is drawn at (70,86); a larger
        // picture gets negative offsets and is clipped.
        canvas->Draw((cw - w) / 2, (ch - h) / 2, graphic.get());
        break;
      case 5:
        canvas->Draw(0, 0, graphic.get());
        break;
      case 6:
        canvas->Draw(cw - w, 0, graphic.get());
        break;
      case 7:
        canvas->Draw(0, ch - h, graphic.get());
        break;
      // Index 8, bottom right, is the only remaining case.
      default:
        canvas->Draw(cw - w, ch - h, graphic.get());
        break;
      }
    }
  }
  // The text area inside the margins, scaled down four times.
  const TRVBackground values = Values();
  // Each edge is limited to the middle of the preview, so huge margins still leave a visible box.
  // With a width of 190, a left margin of 40 gives x=10, while a left margin of 1000 gives
  // min(250,95)=95.
  const TRect text{std::min(values.LeftMargin / 4, area.Width() / 2),
                   std::min(values.TopMargin / 4, area.Height() / 2),
                   std::max(area.Width() / 2, area.Width() - values.RightMargin / 4),
                   std::max(area.Height() / 2, area.Height() - values.BottomMargin / 4)};
  // A clear brush keeps the rectangle from painting over the picture.
  canvas->Brush()->SetStyle(bsClear);
  canvas->Pen()->SetColor(clGray);
  canvas->Pen()->SetStyle(psDot);
  canvas->Rectangle(text);
  canvas->Pen()->SetStyle(psSolid);
  canvas->Font()->SetColor(clWindowText);
  canvas->TextOut(text.Left + 4, text.Top + 4, "Text");
}
