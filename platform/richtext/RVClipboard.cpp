// The editor's side of the clipboard: which formats a copy carries (the Options' auto-copy
// switches), and what a paste takes from it.
#include "platform/richtext/RVEdit.h"

#include "platform/rtl/Streams.h"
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

unsigned RichTextFormat() {
  static const unsigned format = RegisterClipboardFormat("Rich Text Format");
  return format;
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

bool TRVEdit::CanPaste() const {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (data == nullptr) return false;
  const TClipboard* clipboard = Clipboard();
  return RVData().CanPasteRVF(*data) || clipboard->HasFormat(RichTextFormat()) || data->hasText() ||
         data->hasImage() || clipboard->HasFormat(CF_ENHMETAFILE);
}

// The richest format first: our own, then RTF as word processors copy it, then the plain text
// beside it, then a picture.
void TRVEdit::Paste() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (data == nullptr) return;
  const TClipboard* clipboard = Clipboard();
  if (RVData().CanPasteRVF(*data)) {
    Edit([&] { RVData().PasteRVF(*data); });
  } else if (clipboard->HasFormat(RichTextFormat())) {
    // A document the reader cannot make sense of still has its text beside it.
    if (!InsertRTF(clipboard->GetBytes(RichTextFormat())) && data->hasText()) PasteText();
  } else if (data->hasText()) {
    PasteText();
  } else if (data->hasImage()) {
    PastePicture();
  } else if (clipboard->HasFormat(CF_ENHMETAFILE)) {
    PasteMetafile();
  }
}

void TRVEdit::PasteMetafile() {
  TMetafile metafile;
  try {
    TStringStream stream(Clipboard()->GetBytes(CF_ENHMETAFILE));
    metafile.LoadFromStream(&stream);
  } catch (const Exception&) {
    return; // data no metafile can be made of pastes nothing
  }
  if (!metafile.Empty()) InsertPicture(AnsiString(), &metafile);
}
