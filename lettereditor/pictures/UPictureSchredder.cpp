/*
 * Builds the split dialog in code. LoadSplitPicture copies the picture and sets a base count of
 * one strip per full 1200 pixels of height. It also draws a reduced preview with red cut lines.
 * The count buttons multiply that base by 1, 2 or 3 and redraw. FertigClick writes strips of the
 * full-size source as JPEG files at quality 100 into the temp folder, recording each name and
 * strip size. It closes with mrOk only when every strip was written. The preview bitmap stays
 * unchanged; ClearPreview repaints the shown bitmap from it before new lines are drawn.
 */
#include "lettereditor/pictures/UPictureSchredder.h"

#include "common/FileRoutines.h"
#include "common/MonitorPlacement.h"
#include "common/sb.h"
#include "lettereditor/pictures/UPercenter.h"
#include "lettereditor/pictures/PictureDialogLook_p.h"
#include "platform/richtext/RVGraphics.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/ui/Windows.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

RP_IMPLEMENT_CLASS(TPictureSchredderDlg, TForm) {}

int CreateStripFile(const AnsiString& folder, const AnsiString& prefix, int number,
                    AnsiString& fileName) {
  const AnsiString base =
      IncludeTrailingPathDelimiter(folder) + prefix + "_" + std::to_string(number);
  // With folder /tmp, prefix tmp and number 2 the first try is /tmp/tmp_2.jpg; the fallback name
  // starts with tmp_2_.
  const std::string native = ToNativePath(base + ".jpg");
  // O_EXCL with O_NOFOLLOW: a file or link someone placed under that name is never written.
  const int fd = open(native.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  // Any failure of open, whether the name is taken or is a link, falls back to a generated name.
  if (fd >= 0) {
    fileName = base + ".jpg";
    return fd;
  }
  return CreateTempFileHandle(fileName, folder, prefix + "_" + std::to_string(number) + "_",
                              ".jpg");
}

TPictureSchredderDlg::TPictureSchredderDlg(TComponent* owner)
    : TForm(owner), files_(std::make_unique<TStringList>()), source_(std::make_unique<TBitmap>()),
      preview_(std::make_unique<TBitmap>()) {
  using namespace picture_dialogs;
  SetName("PictureSchredderDlg");
  SetCaption("Bild vertikal aufteilen");
  DialogLook(this);
  SetColor(clWhite);
  SetPosition(poScreenCenter);
  SetClientSize(508, 471);

  HTMLabel1 = new TSBHTM(this);
  HTMLabel1->SetName("HTMLabel1");
  HTMLabel1->SetParent(this);
  HTMLabel1->SetBounds(8, 8, 492, 36);
  HTMLabel1->HTMLText()->SetText(
      Utf8ToAnsi("Sehr <B>hohe Bilder</B> können mit dieser Funktion<br>in mehrere kleinere Bilder "
                 "aufgeteilt werden. "));
  ImgPic = new TImage(this);
  ImgPic->SetName("ImgPic");
  ImgPic->SetParent(this);
  ImgPic->SetBounds(8, 48, 368, 385);
  HTMLabel2 = new TSBHTM(this);
  HTMLabel2->SetName("HTMLabel2");
  HTMLabel2->SetParent(this);
  HTMLabel2->SetBounds(388, 48, 112, 16);
  HTMLabel2->HTMLText()->SetText("Anzahl der Bilder:");
  Forg = FlatButton(this, this, "Forg", "Mindestens", 388, 72, 112, 0);
  Fhalf = FlatButton(this, this, "Fhalf", "Mehr Bilder", 388, 102, 112, 0);
  Fthree = FlatButton(this, this, "Fthree", "Viele Bilder", 388, 132, 112, 0);
  for (TFlatButton* button : {Forg, Fhalf, Fthree}) {
    button->SetGroupIndex(1);
    button->OnClick = TNotifyEvent(this, &TPictureSchredderDlg::FthreeClick);
  }
  Forg->SetDown(true);
  FBcancel = FlatButton(this, this, "FBcancel", "Abbruch", 306, 440, 95, mrCancel);
  FBok = FlatButton(this, this, "FBok", "Fertig", 405, 440, 95, 0);
  FBok->OnClick = TNotifyEvent(this, &TPictureSchredderDlg::FertigClick);
  OnKeyDown = TKeyEvent(this, &TPictureSchredderDlg::FormKeyDown);
  OnCreate = TNotifyEvent(this, [this](TObject*) { DefaultFormSetup(this, true); });
  DoCreate();
}

TPictureSchredderDlg::~TPictureSchredderDlg() = default;

void TPictureSchredderDlg::ClearPreview() {
  // Sizes the shown bitmap to the control and fills it with the window colour, with the pen in the
  // same colour so no border is drawn. It then draws the preview at top left. This wipes the cut
  // lines drawn before.
  TBitmap* shown = ImgPic->Picture()->Bitmap();
  shown->SetPixelFormat(pf24bit);
  shown->SetSize(ImgPic->Width(), ImgPic->Height());
  TCanvas* canvas = shown->Canvas();
  canvas->Brush()->SetColor(clWindow);
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Pen()->SetColor(clWindow);
  canvas->Rectangle(0, 0, shown->Width(), shown->Height());
  canvas->Draw(0, 0, preview_.get());
}

void TPictureSchredderDlg::DrawCutLines() {
  TCanvas* canvas = ImgPic->Picture()->Bitmap()->Canvas();
  canvas->Pen()->SetColor(clRed);
  const int w = preview_->Width(), h = preview_->Height();
  for (int i = 1; i <= stripCount_; ++i) {
    // Line i lies at round(h / count * i). With h = 385 and 3 strips that gives 128, 257 and 385.
    // The loop includes i = count, so the bottom edge gets a line too.
    const int y = static_cast<int>(std::nearbyint(static_cast<double>(h) / stripCount_ * i));
    canvas->MoveTo(1, y);
    canvas->LineTo(w, y);
  }
  ImgPic->Invalidate();
}

void TPictureSchredderDlg::LoadSplitPicture(TGraphic* graphic) {
  source_->Assign(graphic);
  // Integer division: a height of 3000 gives 2, and any height under 1200 gives 1.
  baseCount_ = std::max(1, source_->Height() / 1200);
  stripCount_ = baseCount_;
  const int sw = source_->Width(), sh = source_->Height();
  const double rx = static_cast<double>(sw) / ImgPic->Width();
  const double ry = static_cast<double>(sh) / ImgPic->Height();
  int pw = sw, ph = sh;
  // Shrinks only when a side exceeds the control. The side with the larger ratio fills the control
  // and the other is truncated. Example: 800 x 4000 in 368 x 385 gives ry ≈ 10.39, so the size
  // becomes 77 x 385. Smaller pictures keep their size.
  if (rx > 1 || ry > 1) {
    if (rx > ry) {
      pw = ImgPic->Width();
      ph = static_cast<int>(sh / rx);
    } else {
      ph = ImgPic->Height();
      pw = static_cast<int>(sw / ry);
    }
  }
  preview_->SetPixelFormat(pf24bit);
  // A truncated side of 0 is raised to 1.
  preview_->SetSize(std::max(1, pw), std::max(1, ph));
  preview_->Canvas()->StretchDraw(TRect{0, 0, preview_->Width(), preview_->Height()},
                                  source_.get());
  ClearPreview();
  DrawCutLines();
}

void TPictureSchredderDlg::FthreeClick(TObject* sender) {
  ClearPreview();
  // Any sender other than Fhalf or Fthree, such as Forg, counts as 1.
  const int k = sender == Fthree ? 3 : sender == Fhalf ? 2 : 1;
  stripCount_ = k * baseCount_;
  DrawCutLines();
}

bool TPictureSchredderDlg::SplitToJpegFiles(TBitmap* source, int count, int quality,
                                            const AnsiString& folder, const AnsiString& prefix) {
  const AnsiString text = "<b>Bilder aufteilen..";
  count = std::max(1, count);
  // One entry per strip, left at its default until that strip is encoded.
  stripSizes_.assign(static_cast<std::size_t>(count), TSize{});
  ShowProgress(text, 1, count, 1);
  bool ok = true;
  try {
    const int sw = source->Width(), sh = source->Height();
    int top = 0;
    for (int i = 1; i <= count; ++i) {
      // Uses the same rounding as the cut lines and subtracts the running top, so the strips add
      // up to exactly sh. Example: sh = 1000 and count 3 give 333, 334 and 333.
      const int stripH =
          static_cast<int>(std::nearbyint(static_cast<double>(sh) / count * i)) - top;
      TBitmap strip;
      strip.SetPixelFormat(pf24bit);
      strip.SetSize(sw, stripH);
      strip.Canvas()->CopyRect(TRect{0, 0, sw, stripH}, source->Canvas(),
                               TRect{0, top, sw, top + stripH});
      TJPEGImage jpeg;
      jpeg.SetCompressionQuality(quality);
      jpeg.Assign(&strip);
      stripSizes_[static_cast<std::size_t>(i - 1)] = TSize{jpeg.Width(), jpeg.Height()};
      AnsiString fileName;
      const int fd = CreateStripFile(folder, prefix, i, fileName);
      // The name is listed before writing, so even a partly written file is in Files() and is
      // deleted by the split command afterwards. A retry after a failure appends more names.
      files_->Add(fileName);
      const std::string& bytes = jpeg.Bytes();
      const bool written = FileWrite(fd, bytes.data(), static_cast<std::int64_t>(bytes.size())) ==
                           static_cast<std::int64_t>(bytes.size());
      // The handle is closed before the size check, on success and failure alike.
      FileClose(fd);
      if (!written) throw EWriteError("Schreibfehler: " + fileName);
      StepProgress(text, i + 1);
      DispatchPaintMessages();
      top += stripH;
    }
  } catch (const std::exception&) {
    // Any std::exception stops the remaining strips. Files already created stay listed.
    ShowHtmlMessage(Utf8ToAnsi("<b>Dieses Bild ist zu groß zum konvertieren.</b><br>"
                               "Ändern besser zuerst die Größe."));
    ok = false;
  }
  CloseProgress();
  return ok;
}

void TPictureSchredderDlg::FertigClick(TObject*) {
  // On failure the dialog stays open, so the user can pick another count or cancel.
  if (SplitToJpegFiles(source_.get(), stripCount_, 100, WindowsTempFolder(), "tmp"))
    SetModalResult(mrOk);
}

void TPictureSchredderDlg::FormKeyDown(TObject*, std::uint16_t& key, TShiftState) {
  switch (key) {
  case VK_RETURN:
  case VK_F3:
    FertigClick(FBok);
    break;
  case VK_ESCAPE:
    SetModalResult(mrCancel);
    break;
  default:
    return;
  }
  // Handled keys are zeroed so they go no further; other keys return untouched.
  key = 0;
}
