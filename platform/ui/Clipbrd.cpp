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
#include <QtCore/QUrl>

#include <cctype>
#include <memory>

// Reports a picture only when Qt's current MIME data says it carries an image; a clipboard without
// MIME data holds none.
bool ClipboardHasPicture() {
  ui_bridge::EnsureApplication();
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data != nullptr && data->hasImage();
}

void SetClipboardPicture(TGraphic* graphic) {
  // A missing or empty graphic leaves the clipboard as it was.
  if (graphic == nullptr || graphic->Empty()) return;
  TBitmap bitmap;
  // A bitmap is copied as it is; any other graphic is drawn at the origin onto a bitmap of its own
  // width and height, so only bitmap pixels ever reach the clipboard.
  if (auto* source = dynamic_cast<TBitmap*>(graphic)) {
    bitmap.Assign(source);
  } else {
    bitmap.SetSize(graphic->Width(), graphic->Height());
    bitmap.Canvas()->Draw(0, 0, graphic);
  }
  // The bitmap's BMP file bytes carry the picture to Qt: the bitmap writes them and QImage parses
  // them; when Qt cannot read them the function returns before touching the clipboard.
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
  // ClipboardHasPicture has already made sure the Qt application exists, so the clipboard can be
  // used directly here.
  const QImage image = QGuiApplication::clipboard()->image();
  if (image.isNull()) return false;
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  // Converting to 32-bit RGB first means the bitmap always reads the same pixel layout, whatever
  // format the clipboard image had; a failed save returns false with the bitmap untouched.
  if (!image.convertToFormat(QImage::Format_RGB32).save(&buffer, "BMP")) return false;
  TStringStream stream(AnsiString(data.constData(), static_cast<std::size_t>(data.size())));
  bitmap.LoadFromStream(&stream);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Formats by number

namespace {

// One registered format: the name it is looked up by, the MIME type its data is written under, and
// further types it is read from.
struct NamedFormat {
  AnsiString Name;
  AnsiString MimeType;
  // Types other programs put the same data under; read, never written.
  std::vector<AnsiString> Aliases;
};

// A named format's number is kFirstNamedFormat plus its index here, so entries are only ever
// appended: the two preset ones get 0xC000 and 0xC001, the first name registered later gets
// 0xC002.
std::vector<NamedFormat>& NamedFormats() {
  static std::vector<NamedFormat> formats = {
      {"Rich Text Format", "text/rtf", {"text/richtext", "application/rtf"}},
      {"HTML Format", "text/html", {}},
  };
  return formats;
}

// A metafile travels as the recorded drawing commands of TMetafile's own stream: no other
// program on this system writes a scalable picture our metafile could replay.
const char* const kMetafileMimeType = "application/x-rasterpreise-metafile";

constexpr unsigned kFirstNamedFormat = 0xC000;

const QMimeData* ClipboardData() {
  ui_bridge::EnsureApplication();
  return QGuiApplication::clipboard()->mimeData();
}

// Makes a private MIME type from a name: spaces become hyphens and other characters are
// lower-cased, so "My Data" gives the fixed prefix followed by "my-data".
AnsiString MimeOfName(const AnsiString& name) {
  AnsiString mime = "application/x-rasterpreise-";
  for (char c : name)
    mime += (c == ' ') ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return mime;
}

// Keeps only the URLs that name local files; null data or data without URLs gives an empty list.
std::vector<QUrl> LocalFiles(const QMimeData* data) {
  std::vector<QUrl> files;
  if (data == nullptr || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) files.push_back(url);
  return files;
}

} // namespace

// Names are compared with SameText; an unknown name is appended with a MIME type made from it and
// no aliases, so a repeated registration returns the first number.
unsigned RegisterClipboardFormat(const AnsiString& name) {
  auto& formats = NamedFormats();
  for (std::size_t i = 0; i < formats.size(); ++i)
    if (SameText(formats[i].Name, name)) return kFirstNamedFormat + static_cast<unsigned>(i);
  formats.push_back({name, MimeOfName(name)});
  return kFirstNamedFormat + static_cast<unsigned>(formats.size() - 1);
}

// Registering first means the name need not be known yet; the returned number minus
// kFirstNamedFormat is the entry's index.
void SetClipboardFormatMimeType(const AnsiString& name, const AnsiString& mimeType) {
  const unsigned format = RegisterClipboardFormat(name);
  NamedFormats()[format - kFirstNamedFormat].MimeType = mimeType;
}

// The standard numbers map to fixed types, the two bitmap numbers and the two metafile numbers
// sharing one each; a number in the named range reads the table, e.g. 0xC000 gives "text/rtf", and
// anything else gives an empty string.
AnsiString ClipboardFormatMimeType(unsigned format) {
  switch (format) {
  case CF_TEXT:
  case CF_UNICODETEXT:
    return "text/plain";
  case CF_BITMAP:
  case CF_DIB:
    return "image/bmp";
  case CF_HDROP:
    return "text/uri-list";
  case CF_METAFILEPICT:
  case CF_ENHMETAFILE:
    return kMetafileMimeType;
  default:
    break;
  }
  const auto& formats = NamedFormats();
  if (format >= kFirstNamedFormat && format - kFirstNamedFormat < formats.size())
    return formats[format - kFirstNamedFormat].MimeType;
  return {};
}

namespace {
// The type under which the clipboard holds a format's data (its own type first, then the types
// other programs use for it), empty when it holds none or only an empty block.
QString PresentMimeType(const QMimeData* data, unsigned format) {
  if (data == nullptr) return {};
  // The format's own type comes first, so it wins over an alias when the clipboard holds both.
  std::vector<AnsiString> types{ClipboardFormatMimeType(format)};
  const auto& formats = NamedFormats();
  if (format >= kFirstNamedFormat && format - kFirstNamedFormat < formats.size())
    for (const AnsiString& alias : formats[format - kFirstNamedFormat].Aliases)
      types.push_back(alias);
  for (const AnsiString& type : types) {
    const QString mime = ui_bridge::ToQString(type);
    // An unknown format contributes an empty type, which is skipped rather than asked for; a type
    // present with an empty data block counts as absent.
    if (!type.empty() && data->hasFormat(mime) && !data->data(mime).isEmpty()) return mime;
  }
  return {};
}
} // namespace

// Text and pictures use Qt's own tests, so they match whatever type Qt recognises; a file list
// needs at least one local file; every other format, metafiles included, must be present under one
// of its types with data.
bool TClipboard::HasFormat(unsigned format) const {
  const QMimeData* data = ClipboardData();
  if (data == nullptr) return false;
  switch (format) {
  case CF_TEXT:
  case CF_UNICODETEXT:
    return data->hasText();
  case CF_BITMAP:
  case CF_DIB:
    return data->hasImage();
  case CF_HDROP:
    return !LocalFiles(data).empty();
  default:
    break;
  }
  return !PresentMimeType(data, format).isEmpty();
}

AnsiString TClipboard::AsText() const {
  const QMimeData* data = ClipboardData();
  return data != nullptr ? ui_bridge::FromQString(data->text()) : AnsiString();
}

// Converts Qt's text straight to UTF-16, so characters outside the 8-bit code page survive here
// though not in AsText.
WideString TClipboard::AsTextW() const {
  const QMimeData* data = ClipboardData();
  return data != nullptr ? data->text().toStdU16String() : WideString();
}

void TClipboard::SetAsText(const AnsiString& text) {
  ui_bridge::EnsureApplication();
  QGuiApplication::clipboard()->setText(ui_bridge::ToQString(text));
}

// Returns the data under whichever type PresentMimeType found, or an empty string when the format
// is absent or empty.
AnsiString TClipboard::GetBytes(unsigned format) const {
  const QMimeData* data = ClipboardData();
  const QString mime = PresentMimeType(data, format);
  if (mime.isEmpty()) return {};
  const QByteArray bytes = data->data(mime);
  return AnsiString(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// All entries go into one QMimeData, so they replace the clipboard together; CF_TEXT and
// CF_UNICODETEXT both set Qt's text, so the later of the two wins.
void TClipboard::SetFormats(const std::vector<std::pair<unsigned, AnsiString>>& formats) {
  auto data = std::make_unique<QMimeData>();
  for (const auto& [format, bytes] : formats) {
    switch (format) {
    case CF_TEXT:
      data->setText(ui_bridge::ToQString(bytes));
      break;
    case CF_UNICODETEXT:
      // The bytes are read as UTF-16 code units, two per unit: a trailing odd byte is dropped, so
      // 7 bytes give 3 units.
      data->setText(QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.data()),
                                       static_cast<qsizetype>(bytes.size() / 2)));
      break;
    case CF_BITMAP:
    case CF_DIB: {
      QImage image;
      // No format is named, so Qt judges the image type from the data; bytes it cannot read add no
      // image and raise no error.
      if (image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                             static_cast<int>(bytes.size())))
        data->setImageData(image);
      break;
    }
    default: {
      // Every other number, the file list and metafile numbers included, is stored as raw bytes
      // under its MIME type; a number without one is dropped.
      const AnsiString mime = ClipboardFormatMimeType(format);
      if (!mime.empty())
        data->setData(ui_bridge::ToQString(mime),
                      QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    }
    }
  }
  ui_bridge::EnsureApplication();
  // Qt's clipboard takes ownership of the released MIME data.
  QGuiApplication::clipboard()->setMimeData(data.release());
}

std::vector<AnsiString> TClipboard::Files() const {
  std::vector<AnsiString> files;
  for (const QUrl& url : LocalFiles(ClipboardData()))
    files.push_back(ui_bridge::FromQString(url.toLocalFile()));
  return files;
}

// An empty list still replaces the clipboard, with data carrying no URLs.
void TClipboard::SetFiles(const std::vector<AnsiString>& files) {
  auto data = std::make_unique<QMimeData>();
  QList<QUrl> urls;
  for (const AnsiString& file : files)
    urls.push_back(QUrl::fromLocalFile(ui_bridge::ToQString(file)));
  data->setUrls(urls);
  ui_bridge::EnsureApplication();
  QGuiApplication::clipboard()->setMimeData(data.release());
}

void TClipboard::Clear() {
  ui_bridge::EnsureApplication();
  QGuiApplication::clipboard()->clear();
}

// One clipboard object for the whole program, made on the first call; it keeps no state of its
// own, as each member reads or writes Qt's clipboard.
TClipboard* Clipboard() {
  static TClipboard clipboard;
  return &clipboard;
}
