// The clipboard's pictures pass as bitmap files through Qt's clipboard, so the bitmap's own
// reading and writing decide the pixels on both sides.
#include "platform/ui/Clipbrd.h"

#include "platform/rtl/Streams.h"
#include "platform/ui/QtBridge.h"

#include <QtCore/QBuffer>
#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

bool ClipboardHasPicture() {
  ui_bridge::EnsureApplication();
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data != nullptr && data->hasImage();
}

void SetClipboardPicture(TGraphic* graphic) {
  if (graphic == nullptr || graphic->Empty()) return;
  TBitmap bitmap;
  if (auto* source = dynamic_cast<TBitmap*>(graphic)) {
    bitmap.Assign(source);
  } else {
    bitmap.SetSize(graphic->Width(), graphic->Height());
    bitmap.Canvas()->Draw(0, 0, graphic);
  }
  TStringStream stream;
  bitmap.SaveToStream(&stream);
  const AnsiString& bytes = stream.DataString();
  QImage image;
  if (!image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                          static_cast<int>(bytes.size()), "BMP"))
    return;
  ui_bridge::EnsureApplication();
  QGuiApplication::clipboard()->setImage(image);
}

bool GetClipboardPicture(TBitmap& bitmap) {
  if (!ClipboardHasPicture()) return false;
  const QImage image = QGuiApplication::clipboard()->image();
  if (image.isNull()) return false;
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  if (!image.convertToFormat(QImage::Format_RGB32).save(&buffer, "BMP")) return false;
  TStringStream stream(AnsiString(data.constData(), static_cast<std::size_t>(data.size())));
  bitmap.LoadFromStream(&stream);
  return true;
}
