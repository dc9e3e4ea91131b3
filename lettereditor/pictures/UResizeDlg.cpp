/*
 * Builds the resize dialog in code: a filter radio group on a right panel, a vertical gauge for
 * the scale in percent, and a TImage32 showing the caller's bitmap at that scale. The filter index
 * is read from the user settings at creation and written back on every close. FilterClick sets it
 * as the stretch filter of the image's bitmap, and ScaleChange turns the gauge position into the
 * image scale. FertigClick renders the bitmap at its shown size into result_ and closes with mrOk.
 * If memory runs out, it reports this and the dialog stays open.
 */
#include "lettereditor/pictures/UResizeDlg.h"

#include "common/MonitorPlacement.h"
#include "common/sb.h"
#include "common/uUserMode.h"
#include "lettereditor/pictures/PictureDialogLook_p.h"
#include "platform/rtl/CodePages.h"
#include "platform/ui/Windows.h"

#include <algorithm>

RP_IMPLEMENT_CLASS(TResizeDlg, TForm) {}

namespace {

const char* const kFilterKey = "ResizeDlg.StretchFilter";
// The order must match the filters table in FilterOfItem; item 3, Lanczos, is the default.
const char* const kFilterNames[] = {"Nearest", "Linear", "Spline", "Lanczos", "Mitchell"};

} // namespace

TStretchFilter TResizeDlg::FilterOfItem(int index) {
  static const TStretchFilter filters[] = {sfNearest, sfLinear, sfSpline, sfLanczos, sfMitchell};
  // The clamp maps -1 (no selection) to Nearest and anything above 4 to Mitchell.
  return filters[std::clamp(index, 0, 4)];
}

TResizeDlg::TResizeDlg(TComponent* owner) : TForm(owner), result_(std::make_unique<TBitmap32>()) {
  using namespace picture_dialogs;
  SetName("ResizeDlg");
  SetCaption(Utf8ToAnsi("Größe ändern"));
  DialogLook(this);
  SetFormStyle(fsStayOnTop);
  SetClientSize(622, 383);

  PRight = new TPanel(this);
  PRight->SetName("PRight");
  PRight->SetParent(this);
  PRight->SetBounds(492, 0, 130, 383);
  PRight->SetAlign(alRight);
  PRight->SetBevelOuter(bvNone);
  PRight->SetCaption("");

  rgStretchFilter = new TCustomRadioGroup(this);
  rgStretchFilter->SetName("rgStretchFilter");
  rgStretchFilter->SetParent(PRight);
  rgStretchFilter->SetBounds(8, 8, 114, 130);
  rgStretchFilter->SetCaption("Filter");
  for (const char* name : kFilterNames)
    rgStretchFilter->Items()->Add(name);
  rgStretchFilter->OnClick = TNotifyEvent(this, &TResizeDlg::FilterClick);

  LHint = HintLabel(this, PRight, "LHint", "+ . -.. Enter", 10, 146);
  FBok = FlatButton(this, PRight, "FBok", "Fertig", 8, 316, 114, 0);
  FBok->OnClick = TNotifyEvent(this, &TResizeDlg::FertigClick);
  FBcancel = FlatButton(this, PRight, "FBcancel", "Abbruch", 8, 348, 114, mrCancel);

  sbScale = new TGaugeBar(this);
  sbScale->SetName("sbScale");
  sbScale->SetParent(this);
  sbScale->SetKind(sbVertical);
  sbScale->SetBounds(474, 0, 18, 383);
  sbScale->SetAlign(alRight);
  // Percent: 25 to 1000, starting at 100, the picture's own size.
  sbScale->SetMin(25);
  sbScale->SetMax(1000);
  sbScale->SetPosition(100);
  sbScale->SetCursor(crHandPoint);
  sbScale->OnChange = TNotifyEvent(this, &TResizeDlg::ScaleChange);

  Image = new TImage32(this);
  Image->SetName("Image");
  Image->SetParent(this);
  Image->SetAlign(alClient);
  Image->SetBitmapAlign(baTopLeft);
  Image->SetScale(1.0);

  OnCreate = TNotifyEvent(this, &TResizeDlg::FormCreate);
  OnShow = TNotifyEvent(this, &TResizeDlg::FormShow);
  OnKeyDown = TKeyEvent(this, &TResizeDlg::FormKeyDown);
  OnClose = TCloseEvent(this, [this](TObject*, TCloseAction&) {
    // Saved on every close, cancel included.
    WriteUserInteger(kFilterKey, rgStretchFilter->ItemIndex());
  });
  DoCreate();
}

TResizeDlg::~TResizeDlg() = default;

void TResizeDlg::FormCreate(TObject*) {
  DefaultFormSetup(this, true);
  // Scale mode, so the scale set from the gauge decides the drawn size.
  Image->SetScaleMode(smScale);
  // A value from the settings file outside the list selects the default.
  int index = ReadUserInteger(kFilterKey, 3, "", false);
  if (index < 0 || index > 4) index = 3;
  rgStretchFilter->SetItemIndex(index);
  FilterClick(rgStretchFilter);
}

void TResizeDlg::FormShow(TObject*) {
  CenterFormInWorkArea(this);
  PlaceFormOnMonitor(this, false);
  // Applied again on show, after the caller has assigned the picture to Image's bitmap.
  FilterClick(rgStretchFilter);
}

void TResizeDlg::FilterClick(TObject*) {
  Image->Bitmap()->SetStretchFilter(FilterOfItem(rgStretchFilter->ItemIndex()));
}

void TResizeDlg::ScaleChange(TObject*) {
  // Position 250 gives scale 2.5.
  Image->SetScale(sbScale->Position() / 100.0);
}

void TResizeDlg::FertigClick(TObject*) {
  // The rectangle the bitmap fills on screen sets the result size: a 400 x 300 picture at 250 %
  // gives 1000 x 750.
  const TRect r = Image->GetBitmapRect();
  try {
    result_->SetSize(r.Right - r.Left, r.Bottom - r.Top);
    TBitmap32* source = Image->Bitmap();
    // Opaque mode makes the source pixels replace the result's instead of being blended onto them.
    source->SetDrawMode(dmOpaque);
    source->DrawTo(*result_, TRect{0, 0, result_->Width(), result_->Height()});
  } catch (const EOutOfMemory&) {
    // Ten times a large picture asks for gigabytes: say so and let the user pick a smaller scale.
    result_->SetSize(0, 0);
    ShowHtmlMessage(Utf8ToAnsi("<b>Das Bild ist in dieser Größe zu groß.</b><br>"
                               "Bitte einen kleineren Maßstab wählen."));
    return;
  }
  SetModalResult(mrOk);
}

void TResizeDlg::FormKeyDown(TObject*, std::uint16_t& key, TShiftState) {
  switch (key) {
  case VK_RETURN:
  case VK_F3:
    FertigClick(FBok);
    break;
  case VK_ESCAPE:
    SetModalResult(mrCancel);
    break;
  case VK_ADD:
    // Keypad + and - step one percent, kept within the gauge's 25..1000.
    sbScale->SetPosition(std::min(1000, sbScale->Position() + 1));
    break;
  case VK_SUBTRACT:
    sbScale->SetPosition(std::max(25, sbScale->Position() - 1));
    break;
  default:
    return;
  }
  key = 0;
}
