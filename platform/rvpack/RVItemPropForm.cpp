/*
 * Builds the item-property form in code and carries one document item's values through it. SetItem
 * reads a picture, a horizontal line or, through a registered page, another item kind into the
 * controls and remembers the item; Apply writes the controls back into that same item as one undo
 * group and then reformats the editor. The picture page keeps a copy of the item's picture record,
 * which a newly chosen file replaces, and the line page keeps colour and style in fields; both
 * previews paint from these fields and the current number boxes. The registered page factories are
 * asked once per form, in the constructor.
 */
#include "platform/rvpack/RVItemPropForm.h"

#include "platform/rvpack/RVFormParts.h"
#include "platform/richtext/RVEdit.h"
#include "platform/richtext/RVGraphics.h"
#include "platform/richtext/RVLimits.h"
#include "platform/richtext/RVObjects.h"
#include "platform/richtext/RVPaint.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/NumberText.h"
#include "platform/rvpack/RVNumberBox.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/Tabs.h"

#include <QtCore/QSize>

#include <algorithm>

namespace {

using rv_form::Place;

// Defaults the width to 150 so most labels of this form need none; the size labels pass a narrower
// one.
TLabel* PlaceItemLabel(TWinControl* parent, const char* name, int left, int top, const char* text,
                       TWinControl* focus = nullptr, int width = 150) {
  return rv_form::PlaceLabel(parent, name, left, top, width, text, focus);
}

// Indexed by the vertical-alignment value: SetItem selects entry GetItemVAlign and Apply casts the
// index back, so the order has to follow TRVVAlign up to rvvaAbsMiddle.
const char* const kVAligns[] = {"Grundlinie", "Mitte auf Grundlinie", "Oben an der Zeile",
                                "Unten an der Zeile", "Mitte der Zeile"};

// A function-local static, so the list exists before any registration, even one made during static
// initialisation.
std::vector<TRVItemPropPageFactory>& PageFactories() {
  static std::vector<TRVItemPropPageFactory> factories;
  return factories;
}

} // namespace

// Only forms constructed after this call offer the page, since each form reads the list once, in
// its constructor.
void RegisterItemPropPage(TRVItemPropPageFactory factory) {
  PageFactories().push_back(std::move(factory));
}

RP_IMPLEMENT_CLASS(TfrmRVItemProp, TForm) {}

TfrmRVItemProp::TfrmRVItemProp(TComponent* owner, const AnsiString& dialogFontName) : TForm(owner) {
  SetName("frmRVItemProp");
  SetCaption("Objekteigenschaften");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  Font()->SetName(dialogFontName);
  SetClientWidth(420);
  SetClientHeight(300);

  PageControl = Place<TPageControl>(this, "PageControl", 8, 8, 404, 252);
  tsImage = new TTabSheet(this);
  tsImage->SetName("tsImage");
  tsImage->SetPageControl(PageControl);
  tsImage->SetCaption("Bild");
  tsBreak = new TTabSheet(this);
  tsBreak->SetName("tsBreak");
  tsBreak->SetPageControl(PageControl);
  tsBreak->SetCaption("Linie");

  // --- picture page
  auto* sizeGroup = Place<TGroupBox>(tsImage, "gbSize", 8, 6, 180, 96);
  sizeGroup->SetCaption(Utf8ToAnsi("Größe (Pixel)"));
  seWidth = Place<TEdit>(sizeGroup, "seWidth", 70, 20, 70, 21);
  PlaceItemLabel(sizeGroup, "lblWidth", 10, 23, "&Breite:", seWidth, 58);
  seHeight = Place<TEdit>(sizeGroup, "seHeight", 70, 46, 70, 21);
  PlaceItemLabel(sizeGroup, "lblHeight", 10, 49, "&Höhe:", seHeight, 58);
  PlaceItemLabel(sizeGroup, "lblSizeHint", 10, 74, "0 = Originalgröße", nullptr, 160);
  // Width and height accept 0, which stands for the picture's own size.
  MakeNumberBox(seWidth, 0, RVItemPropMaxSize, 0);
  MakeNumberBox(seHeight, 0, RVItemPropMaxSize, 0);

  auto* placeGroup = Place<TGroupBox>(tsImage, "gbPlace", 8, 108, 180, 110);
  placeGroup->SetCaption("Position");
  cmbVAlign = Place<TComboBox>(placeGroup, "cmbVAlign", 10, 36, 160, 21);
  cmbVAlign->SetStyle(csDropDownList);
  PlaceItemLabel(placeGroup, "lblVAlign", 10, 18, "&Vertikale Ausrichtung:", cmbVAlign);
  for (const char* text : kVAligns)
    cmbVAlign->Items()->Add(Utf8ToAnsi(text));
  seSpacing = Place<TEdit>(placeGroup, "seSpacing", 10, 80, 70, 21);
  PlaceItemLabel(placeGroup, "lblSpacing", 10, 62, "&Abstand (Pixel):", seSpacing);
  MakeNumberBox(seSpacing, 0, RVItemPropMaxSpacing, 0);

  auto* previewGroup = Place<TGroupBox>(tsImage, "gbImage", 196, 6, 196, 184);
  previewGroup->SetCaption("Vorschau");
  pbImage = Place<TPaintBox>(previewGroup, "pbImage", 8, 18, 180, 140);
  pbImage->OnPaint = TNotifyEvent(this, &TfrmRVItemProp::ImagePaint);
  lblImageInfo = PlaceItemLabel(previewGroup, "lblImageInfo", 8, 162, "", nullptr, 180);
  btnChangeImage = Place<TButton>(tsImage, "btnChangeImage", 196, 194, 196, 24);
  btnChangeImage->SetCaption(Utf8ToAnsi("Bild &ändern..."));
  btnChangeImage->OnClick = TNotifyEvent(this, &TfrmRVItemProp::ChangeImageClick);

  // --- line page
  seLineWidth = Place<TEdit>(tsBreak, "seLineWidth", 90, 14, 70, 21);
  PlaceItemLabel(tsBreak, "lblLineWidth", 10, 17, "&Breite:", seLineWidth, 78);
  // A line is at least one pixel wide; the change handler repaints the preview as the user types.
  MakeNumberBox(seLineWidth, 1, RVItemPropMaxLineWidth, 1);
  seLineWidth->OnChange = TNotifyEvent(this, [this](TObject*) { pbLine->Invalidate(); });
  PlaceItemLabel(tsBreak, "lblLineColor", 10, 50, "Farbe:", nullptr, 78);
  pnlLineColor = Place<TPanel>(tsBreak, "pnlLineColor", 90, 46, 60, 22);
  pnlLineColor->SetBevelOuter(bvLowered);
  // With ParentColor off, the panel shows its own colour as a swatch of the line colour.
  pnlLineColor->SetParentColor(false);
  btnLineColor = Place<TButton>(tsBreak, "btnLineColor", 158, 45, 90, 24);
  btnLineColor->SetCaption("&Farbe...");
  btnLineColor->OnClick = TNotifyEvent(this, &TfrmRVItemProp::LineColorClick);
  auto* lineGroup = Place<TGroupBox>(tsBreak, "gbLine", 8, 84, 384, 80);
  lineGroup->SetCaption("Vorschau");
  pbLine = Place<TPaintBox>(lineGroup, "pbLine", 8, 18, 368, 54);
  pbLine->OnPaint = TNotifyEvent(this, &TfrmRVItemProp::LinePaint);

  rv_form::PlaceOkCancel(this, 412, 268, btnOk, btnCancel);

  // Empty factories and factories returning null are skipped; each form gets page objects of its
  // own.
  for (const TRVItemPropPageFactory& factory : PageFactories())
    if (factory)
      if (std::unique_ptr<TRVItemPropPage> page = factory()) pages_.push_back(std::move(page));
  DoCreate();
}

TfrmRVItemProp::~TfrmRVItemProp() = default;

bool TfrmRVItemProp::SetItem(TCustomRVData& data, int itemNo) {
  // An index out of range returns before anything is stored, so the form keeps its earlier item.
  if (itemNo < 0 || itemNo >= data.ItemCount()) return false;
  data_ = &data;
  itemNo_ = itemNo;
  kind_ = data.GetItemStyle(itemNo);
  // Cleared so that only a page which accepts this item can be applied.
  activePage_ = nullptr;
  // The change button shows only when a chooser is assigned.
  btnChangeImage->SetVisible(static_cast<bool>(OpenPicture));
  if (kind_ == rvsPicture || kind_ == rvsHotPicture) {
    picture_ = data.GetPictureInfo(itemNo);
    pictureChanged_ = false;
    const QSize natural = PictureNaturalSize(picture_.Bytes);
    // A stored size of 0 means the picture's own size, so the box shows the natural size instead:
    // a 640 x 480 picture stored as 0 x 0 shows 640 and 480.
    seWidth->SetText(IntToStr(
        std::clamp(picture_.Width > 0 ? picture_.Width : natural.width(), 0, RVItemPropMaxSize)));
    seHeight->SetText(IntToStr(std::clamp(picture_.Height > 0 ? picture_.Height : natural.height(),
                                          0, RVItemPropMaxSize)));
    // The list index is the alignment value itself.
    cmbVAlign->SetItemIndex(static_cast<int>(data.GetItemVAlign(itemNo)));
    seSpacing->SetText(IntToStr(std::clamp(data.GetItemSpacing(itemNo), 0, RVItemPropMaxSpacing)));
    ShowImageInfo();
    tsImage->SetTabVisible(true);
    tsBreak->SetTabVisible(false);
    PageControl->SetActivePage(tsImage);
    return true;
  }
  if (kind_ == rvsBreak) {
    const TRVBreakData line = data.GetBreakInfo(itemNo);
    seLineWidth->SetText(IntToStr(std::clamp(line.Width, 1, RVItemPropMaxLineWidth)));
    lineColor_ = line.Color;
    lineStyle_ = line.Style;
    pnlLineColor->SetColor(lineColor_ == clNone ? clWindowText : lineColor_);
    tsImage->SetTabVisible(false);
    tsBreak->SetTabVisible(true);
    PageControl->SetActivePage(tsBreak);
    return true;
  }
  // Pages are asked in registration order and the first that accepts wins; the form's own tabs are
  // hidden.
  for (const auto& page : pages_)
    if (page->Accepts(data, itemNo)) {
      tsImage->SetTabVisible(false);
      tsBreak->SetTabVisible(false);
      activePage_ = page.get();
      page->Load(*this, data, itemNo);
      return true;
    }
  // Apply after this writes nothing, as kind_ matches neither built-in page and no page is active,
  // but it still reformats.
  return false;
}

void TfrmRVItemProp::Apply(TRVEdit* editor) {
  // Nothing happens without an editor or an item, when the index is no longer in the data, or when
  // the editor is read-only.
  if (editor == nullptr || data_ == nullptr || itemNo_ < 0 || itemNo_ >= data_->ItemCount() ||
      editor->ReadOnly())
    return;
  {
    // Every write below joins one undo step of the format kind; the braces close the group before
    // Format runs.
    auto group = editor->UndoGroupScope(rvutFormat);
    if (kind_ == rvsPicture || kind_ == rvsHotPicture) {
      TRVPictureData picture = picture_;
      const QSize natural = PictureNaturalSize(picture.Bytes);
      const int width = NumberBoxValue(seWidth, 0, RVItemPropMaxSize, 0);
      const int height = NumberBoxValue(seHeight, 0, RVItemPropMaxSize, 0);
      // The picture's own size is kept as "own size", so a changed picture shows at its size.
      const bool own = width == natural.width() && height == natural.height();
      picture.Width = own ? 0 : width;
      picture.Height = own ? 0 : height;
      // Written after a new file was chosen, even when the record is equal, or when any field
      // differs, so an untouched picture adds nothing to the undo step.
      if (pictureChanged_ || !(picture == data_->GetPictureInfo(itemNo_)))
        data_->SetPictureInfo(itemNo_, picture);
      // With no selection (-1) the index becomes 0, the first alignment.
      const int valign = std::clamp(cmbVAlign->ItemIndex(), 0, static_cast<int>(rvvaAbsMiddle));
      if (data_->GetItemVAlign(itemNo_) != valign)
        data_->SetItemVAlign(itemNo_, static_cast<TRVVAlign>(valign));
      data_->SetItemSpacing(itemNo_, NumberBoxValue(seSpacing, 0, RVItemPropMaxSpacing, 0));
    } else if (kind_ == rvsBreak) {
      // The style comes from SetItem unchanged; the form edits only width and colour.
      const TRVBreakData line{NumberBoxValue(seLineWidth, 1, RVItemPropMaxLineWidth, 1), lineStyle_,
                              lineColor_};
      if (!(line == data_->GetBreakInfo(itemNo_))) data_->SetBreakInfo(itemNo_, line);
    } else if (activePage_ != nullptr) {
      activePage_->Apply(*this, editor, *data_, itemNo_);
    }
  }
  // Runs after the undo group is closed, even when nothing was written.
  editor->Format();
}

// The caller's dialog is used when set; otherwise one of the form's own, made on first use and
// kept for the form's life.
TColorDialog* TfrmRVItemProp::Colours() {
  if (ColorDialog != nullptr) return ColorDialog;
  if (!ownColorDialog_) ownColorDialog_ = std::make_unique<TColorDialog>(nullptr);
  return ownColorDialog_.get();
}

void TfrmRVItemProp::LineColorClick(TObject*) {
  TColorDialog* dialog = Colours();
  // clNone opens the dialog on the window text colour, the same colour the swatch shows for it.
  dialog->SetColor(lineColor_ == clNone ? clWindowText : lineColor_);
  if (!dialog->Execute()) return;
  // After a choice the colour is a real one, so the swatch and the preview use it directly.
  lineColor_ = dialog->Color();
  pnlLineColor->SetColor(lineColor_);
  pbLine->Invalidate();
}

void TfrmRVItemProp::ChangeImageClick(TObject*) {
  // The file is prepared as an inserted picture; on cancel or failure picture_ and the boxes stay
  // as they were.
  if (!rv_form::ReadChosenPicture(OpenPicture, true, picture_)) return;
  pictureChanged_ = true;
  const QSize natural = PictureNaturalSize(picture_.Bytes);
  // A new picture starts at its own size, which Apply stores as 0 x 0 unless the boxes are edited.
  seWidth->SetText(IntToStr(std::clamp(natural.width(), 0, RVItemPropMaxSize)));
  seHeight->SetText(IntToStr(std::clamp(natural.height(), 0, RVItemPropMaxSize)));
  ShowImageInfo();
}

void TfrmRVItemProp::ShowImageInfo() {
  const QSize natural = PictureNaturalSize(picture_.Bytes);
  AnsiString kind = picture_.ClassName;
  // Drops a leading 'T' of the class name, so "TBitmap" shows as "Bitmap"; a lone "T" is kept.
  if (kind.size() > 1 && kind[0] == 'T') kind = kind.substr(1);
  lblImageInfo->SetCaption(kind + " " + IntToStr(natural.width()) + " x " +
                           IntToStr(natural.height()));
  pbImage->Invalidate();
}

void TfrmRVItemProp::ImagePaint(TObject*) {
  TCanvas* canvas = pbImage->Canvas();
  const TRect area{0, 0, pbImage->Width(), pbImage->Height()};
  canvas->Brush()->SetColor(clWindow);
  canvas->FillRect(area);
  // Without bytes only the blank background is shown.
  if (picture_.Bytes.isEmpty()) return;
  std::unique_ptr<TGraphic> graphic;
  try {
    graphic = GraphicFromBytes(picture_.Bytes.toStdString());
  } catch (const Exception&) {
    return;
  }
  // At least 1, so an empty graphic can't divide by zero.
  const int w = std::max(1, graphic->Width()), h = std::max(1, graphic->Height());
  // Shrunk into the box, never enlarged.
  const double scale = std::min({1.0, double(area.Width()) / w, double(area.Height()) / h});
  // Example: 360 x 140 into the 180 x 140 box gives scale 0.5 and draws 180 x 70 at left 0, top
  // 35.
  const int sw = std::max(1, int(w * scale)), sh = std::max(1, int(h * scale));
  const int left = (area.Width() - sw) / 2, top = (area.Height() - sh) / 2;
  canvas->StretchDraw(TRect{left, top, left + sw, top + sh}, graphic.get());
}

void TfrmRVItemProp::LinePaint(TObject*) {
  TCanvas* canvas = pbLine->Canvas();
  const TRect area{0, 0, pbLine->Width(), pbLine->Height()};
  canvas->Brush()->SetColor(clWindow);
  canvas->FillRect(area);
  // Reads the box as it is now, so the preview follows typing through the OnChange repaint.
  const int width = NumberBoxValue(seLineWidth, 1, RVItemPropMaxLineWidth, 1);
  // Capped 8 pixels below the box height: in the 54-pixel box a width of 100 draws 46 pixels,
  // leaving 4 above and below.
  const int shown = std::min(width, area.Height() - 8);
  const int top = (area.Height() - shown) / 2;
  canvas->Brush()->SetColor(lineColor_ == clNone ? clWindowText : lineColor_);
  // At least one pixel tall, with 8 pixels left blank at each side.
  canvas->FillRect(TRect{8, top, area.Width() - 8, top + std::max(1, shown)});
}
