// The editor's side of the clipboard: which formats a copy carries (the Options' auto-copy
// switches), and a picture pasted from the clipboard.
#include "platform/richtext/RVEdit.h"

#include "platform/ui/Clipbrd.h"
#include "platform/ui/QtBridge.h"

#include <QtCore/QBuffer>
#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

namespace {

// The document format's place among the clipboard's named formats.
void NameDocumentFormat() {
  static const bool named = [] {
    SetClipboardFormatMimeType("RVF Format", TRVDocument::RVFMimeType);
    return true;
  }();
  (void)named;
}

// The picture when the selection is exactly one picture item.
bool SelectedPicture(TRVEdit& editor, QImage& image) {
  int startNo, startOffs, endNo, endOffs;
  editor.RVData().GetSelectionBounds(startNo, startOffs, endNo, endOffs, true);
  if (startNo < 0 || startNo != endNo || startOffs != 0 || endOffs != 1) return false;
  const int kind = editor.RVData().GetItemStyle(startNo);
  if (kind != rvsPicture && kind != rvsHotPicture) return false;
  const TRVPictureData picture = editor.RVData().GetPictureInfo(startNo);
  return image.loadFromData(picture.Bytes) && !image.isNull();
}

} // namespace

void CopySelectionToClipboard(TRVEdit& editor) {
  NameDocumentFormat();
  std::unique_ptr<QMimeData> all = editor.RVData().SelectionToMimeData();
  auto data = std::make_unique<QMimeData>();
  const TRVOptions options = editor.Options;
  const QString rvf = QString::fromLatin1(TRVDocument::RVFMimeType);
  if (options.Contains(rvoAutoCopyRVF) && all->hasFormat(rvf)) data->setData(rvf, all->data(rvf));
  if (options.Contains(rvoAutoCopyText) || options.Contains(rvoAutoCopyUnicodeText))
    data->setText(all->text());
  QImage image;
  if (options.Contains(rvoAutoCopyImage) && SelectedPicture(editor, image))
    data->setImageData(image);
  ui_bridge::EnsureApplication();
  QGuiApplication::clipboard()->setMimeData(data.release());
}

void TRVEdit::PastePicture() {
  TBitmap bitmap;
  if (!GetClipboardPicture(bitmap)) return;
  InsertPicture(AnsiString(), &bitmap);
}
