/*
 * Builds the rotate dialog: source preview on the left, turned result on the right, each half the
 * width, with a button and the D key turning by 90 degrees. On show it sizes the window to the
 * picture within the screen. It also clears the top byte of the source's border pixels and draws
 * the first preview. Each turn redraws the result by an affine transform about the picture centre,
 * scaled so the turned picture fits the original width and height. Enter, F3 or Fertig close with
 * mrOk and the result as last drawn.
 */
#include "lettereditor/pictures/URotateDlg.h"

#include "common/MonitorPlacement.h"
#include "lettereditor/pictures/PictureDialogLook_p.h"
#include "platform/bitmap32/Transforms.h"
#include "platform/rtl/CodePages.h"
#include "platform/ui/Windows.h"

#include <algorithm>
#include <cmath>
#include <numbers>

RP_IMPLEMENT_CLASS(TRotateDlg, TForm) {}

namespace {

TImage32* PreviewImage(TForm* form, TPanel* parent, const char* name) {
  auto* image = new TImage32(form);
  image->SetName(name);
  image->SetParent(parent);
  image->SetAlign(alClient);
  image->SetScaleMode(smOptimal);
  image->SetBitmapAlign(baCenter);
  return image;
}

TPanel* Panel(TForm* form, const char* name, TAlign align) {
  auto* panel = new TPanel(form);
  panel->SetName(name);
  panel->SetParent(form);
  panel->SetAlign(align);
  panel->SetBevelOuter(bvNone);
  panel->SetCaption("");
  return panel;
}

} // namespace

TRotateDlg::TRotateDlg(TComponent* owner) : TForm(owner) {
  using namespace picture_dialogs;
  SetName("RotateDlg");
  SetCaption("Drehen");
  DialogLook(this);
  SetFormStyle(fsStayOnTop);
  SetClientSize(305, 100);
  PBottom = Panel(this, "PBottom", alBottom);
  PBottom->SetHeight(41);
  Angel = FlatButton(this, PBottom, "Angel", "Drehen", 8, 8, 75, 0);
  Angel->OnClick = TNotifyEvent(this, &TRotateDlg::AngelClick);
  LHint = HintLabel(this, PBottom, "LHint", "D . D.. Enter", 92, 14);
  FBok = FlatButton(this, PBottom, "FBok", "Fertig", 222, 8, 75, mrOk);
  FBok->SetAnchors({akTop, akRight});
  FBcancel = FlatButton(this, PBottom, "FBcancel", "Abbruch", 142, 8, 75, mrCancel);
  FBcancel->SetAnchors({akTop, akRight});
  PL = Panel(this, "PL", alLeft);
  PL->SetWidth(152);
  PR = Panel(this, "PR", alClient);
  ImgSource = PreviewImage(this, PL, "ImgSource");
  ImgResult = PreviewImage(this, PR, "ImgResult");
  OnShow = TNotifyEvent(this, &TRotateDlg::FormShow);
  OnResize = TNotifyEvent(this, &TRotateDlg::FormResize);
  OnKeyDown = TKeyEvent(this, &TRotateDlg::FormKeyDown);
  OnCreate = TNotifyEvent(this, [this](TObject*) { DefaultFormSetup(this, true); });
  DoCreate();
}

void TRotateDlg::FormShow(TObject*) {
  TBitmap32* source = Source();
  const int w = source->Width(), h = source->Height();
  Result()->SetSize(w, h);
  // Width is twice the larger side, at least 300 and at most the screen width less 100. A 400 x
  // 250 picture on a 1920 wide screen gives 800. Height is the bottom panel plus the picture plus
  // 5, at least 200.
  SetClientWidth(std::min(Screen()->Width() - 100, std::max(300, 2 * std::max(w, h))));
  SetClientHeight(
      std::min(Screen()->Height() - 100, std::max(200, PBottom->ClientHeight() + h + 5)));
  CenterFormInWorkArea(this);
  PlaceFormOnMonitor(this, false);
  // A transparent frame lets the turned edges blend into the margins.
  for (int x = 0; x < w; ++x) {
    // Runs on every show and changes the source bitmap in place.
    source->SetPixel(x, 0, source->Pixel(x, 0) & 0x00FFFFFF);
    source->SetPixel(x, h - 1, source->Pixel(x, h - 1) & 0x00FFFFFF);
  }
  for (int y = 0; y < h; ++y) {
    source->SetPixel(0, y, source->Pixel(0, y) & 0x00FFFFFF);
    source->SetPixel(w - 1, y, source->Pixel(w - 1, y) & 0x00FFFFFF);
  }
  source->Changed();
  DrawPreview(angle_);
}

void TRotateDlg::FormResize(TObject*) {
  // Keeps the two previews at half the width each.
  PL->SetWidth(ClientWidth() / 2);
}

void TRotateDlg::AngelClick(TObject*) {
  angle_ += 90;
  // Cycles 90, 180, 270, 360, then back to 90.
  if (angle_ > 360) angle_ = 90;
  DrawPreview(angle_);
}

void TRotateDlg::DrawPreview(int angle) {
  TBitmap32* source = Source();
  TBitmap32* result = Result();
  const int w = source->Width(), h = source->Height();
  // An empty source leaves the result as it is, with no transform.
  if (w == 0 || h == 0) return;
  result->SetSize(w, h);
  TAffineTransformation t;
  t.SrcRect = TFloatRect{0, 0, static_cast<double>(w), static_cast<double>(h)};
  t.Translate(-(w - 1) / 2.0, -(h - 1) / 2.0);
  t.Rotate(angle);
  const double r = angle * std::numbers::pi / 180.0;
  const double boxW = std::abs(std::cos(r)) * (w - 1) + std::abs(std::sin(r)) * (h - 1);
  const double boxH = std::abs(std::sin(r)) * (w - 1) + std::abs(std::cos(r)) * (h - 1);
  // A picture one pixel wide or high has no extent to fit: it keeps its scale.
  double s = std::min(boxW > 0 ? w / boxW : 1.0, boxH > 0 ? h / boxH : 1.0);
  // Guards against a scale that is not finite or not positive, which would break the transform.
  if (!std::isfinite(s) || s <= 0) s = 1.0;
  t.Scale(s, s);
  t.Translate((w - 1) / 2.0, (h - 1) / 2.0);
  // Cleared before each transform, so the corners the turned picture leaves uncovered show the
  // clear colour and not pixels from an earlier angle.
  result->Clear(0x7FFFFFFF);
  Transform(*result, *source, t);
}

void TRotateDlg::FormKeyDown(TObject*, std::uint16_t& key, TShiftState) {
  switch (key) {
  case VK_RETURN:
  case VK_F3:
    SetModalResult(mrOk);
    break;
  case VK_ESCAPE:
    SetModalResult(mrCancel);
    break;
  // Letter key codes are the uppercase letters, so this matches the D key with or without Shift.
  case 'D':
    AngelClick(Angel);
    break;
  default:
    return;
  }
  key = 0;
}
