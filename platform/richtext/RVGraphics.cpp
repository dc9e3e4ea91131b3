/*
 * Wraps PNG, GIF and JPEG pictures as graphics that hold both their file bytes and a decoded
 * QImage, and adds the graphic factory and byte-signature helpers around them. Loading, Assign and
 * resizing all end in SetBytes, or in TakePixels clearing both members at once. SetBytes decodes
 * first and only then replaces the bytes and pixels, so the two stay in step. Pixels taken from
 * elsewhere go through the subclass's Encode and are then decoded again through SetBytes. The
 * factory maps upper-cased class names to classes, and GraphicFromBytes picks a class by file
 * signature before loading through a memory stream.
 */
#include "platform/richtext/RVGraphics.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/QtBridge.h"

#include <QtCore/QBuffer>
#include <QtCore/QByteArray>
#include <QtGui/QImage>
#include <QtGui/QImageReader>

#include <gif_lib.h>

#include <algorithm>
#include <map>
#include <vector>

// The decoded pixels. The struct is defined only in this file, so users of the header see it as an
// incomplete type.
struct TEncodedImage::Decoded {
  QImage image;
};

namespace {

QByteArray AsByteArray(const std::string& bytes) {
  // fromRawData borrows the string's buffer without copying it, so the string must outlive the
  // returned array. SetBytes moves its bytes only after decoding has finished.
  return QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string ReadRest(TStream* stream) {
  std::string bytes;
  // Reads from the current position to the end. A stream at or past its size yields an empty
  // string. Reading stops at the first call that returns zero or less, and the result is cut to
  // what arrived.
  const std::int64_t left = stream->Size() - stream->Position();
  if (left > 0) bytes.resize(static_cast<std::size_t>(left));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::int64_t got =
        stream->Read(bytes.data() + done, static_cast<std::int64_t>(bytes.size() - done));
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  bytes.resize(done);
  return bytes;
}

[[noreturn]] void RaiseInvalidPicture(const char* format) {
  // The message names the format and is converted from UTF-8 to the Ansi code page.
  throw EInvalidGraphic(Utf8ToAnsi("Ungültiges Bild (") + format + ")");
}

std::string SaveWithQt(const QImage& image, const char* format, int quality) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  // A null image or a failed save raises instead of returning empty bytes. A quality of -1 lets Qt
  // choose its default.
  if (image.isNull() || !image.save(&buffer, format, quality)) RaiseInvalidPicture(format);
  return std::string(data.constData(), static_cast<std::size_t>(data.size()));
}

// Transparent parts become white, as they show on paper.
QImage OnWhite(const QImage& image) {
  // The result has no alpha channel: an RGB32 image is filled white and the source is painted over
  // it.
  QImage flat(image.size(), QImage::Format_RGB32);
  flat.fill(Qt::white);
  QPainter painter(&flat);
  painter.drawImage(0, 0, image);
  painter.end();
  return flat;
}

// The pixels of any graphic: bitmaps and encoded pictures directly, others drawn onto a white
// bitmap of their size.
QImage PixelsOf(TGraphic* graphic) {
  if (auto* bitmap = dynamic_cast<TBitmap*>(graphic)) return bitmap->Data().image;
  TBitmap canvas;
  canvas.SetPixelFormat(pf32bit);
  canvas.SetSize(graphic->Width(), graphic->Height());
  // A zero-sized graphic is not drawn, which yields an empty image that TakePixels then treats as
  // an empty picture.
  if (graphic->Width() > 0 && graphic->Height() > 0) {
    canvas.Canvas()->Brush()->SetColor(clWhite);
    canvas.Canvas()->FillRect(Rect(0, 0, graphic->Width(), graphic->Height()));
    canvas.Canvas()->StretchDraw(Rect(0, 0, graphic->Width(), graphic->Height()), graphic);
  }
  return canvas.Data().image;
}

int GifWrite(GifFileType* gif, const GifByteType* data, int length) {
  // giflib's output callback appends each block to the std::string passed as UserData to EGifOpen,
  // and reports the full length as written.
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
  return length;
}

} // namespace

// ---------------------------------------------------------------------------------------------

RP_IMPLEMENT_CLASS(TEncodedImage, TGraphic) {}
RP_IMPLEMENT_CLASS(TPngImage, TEncodedImage) {}
RP_IMPLEMENT_CLASS(TGIFImage, TEncodedImage) {}
RP_IMPLEMENT_CLASS(TJPEGImage, TEncodedImage) {}

// decoded_ is set only here and never reset, so every member may dereference it.
TEncodedImage::TEncodedImage() : decoded_(std::make_unique<Decoded>()) {}
TEncodedImage::~TEncodedImage() = default;

void LimitPictureMemory() {
  // Without a limit of our own the reader's depends on the Qt version. A 24-megapixel photo
  // (96 MB) still decodes. QT_IMAGEIO_MAXALLOC, when set, wins.
  static const bool once = [] {
    QImageReader::setAllocationLimit(kPictureMemoryLimitMB);
    return true;
  }();
  (void)once;
}

void TEncodedImage::SetBytes(std::string bytes) {
  // The application object is ensured and the memory limit is set before any decoding takes place.
  ui_bridge::EnsureApplication();
  LimitPictureMemory();
  QImage image;
  // Decoding happens before any member changes, so on failure both bytes_ and the image keep the
  // previous picture. Only after success are the bytes moved in and Changed fires.
  if (!image.loadFromData(AsByteArray(bytes), FormatName())) RaiseInvalidPicture(FormatName());
  bytes_ = std::move(bytes);
  decoded_->image = std::move(image);
  Changed();
}

void TEncodedImage::LoadFromStream(TStream* stream) {
  SetBytes(ReadRest(stream));
}

void TEncodedImage::SaveToStream(TStream* stream) {
  // Nothing is written for an empty picture, and reading such an empty stream back raises
  // EInvalidGraphic.
  if (!bytes_.empty()) stream->WriteBuffer(bytes_.data(), static_cast<std::int64_t>(bytes_.size()));
}

void TEncodedImage::TakePixels(const Decoded& pixels) {
  // A null or zero-sized image empties the picture without encoding. Bytes and pixels are both
  // cleared, then Changed fires.
  if (pixels.image.isNull() || pixels.image.width() == 0 || pixels.image.height() == 0) {
    bytes_.clear();
    decoded_->image = QImage();
    Changed();
    return;
  }
  std::string encoded = Encode(pixels);
  // Decoding what was written keeps the drawn pixels equal to what a reload would show
  // (JPEG loses detail, GIF colours).
  SetBytes(std::move(encoded));
}

void TEncodedImage::Assign(TPersistent* source) {
  if (source == nullptr) {
    TakePixels(Decoded{});
    return;
  }
  // Assigning a picture to itself does nothing.
  if (source == this) return;
  // Same concrete class, such as PNG to PNG: bytes and pixels are copied unchanged without
  // re-encoding, and the Transparent setting is taken over.
  if (auto* same = dynamic_cast<TEncodedImage*>(source);
      same != nullptr && same->ClassType() == ClassType()) {
    bytes_ = same->bytes_;
    decoded_->image = same->decoded_->image;
    SetTransparent(same->Transparent());
    Changed();
    return;
  }
  // A different encoded class has its decoded pixels re-encoded in this class's format. For
  // example, a GIF assigned to a TJPEGImage becomes JPEG bytes flattened on white.
  if (auto* encoded = dynamic_cast<TEncodedImage*>(source)) {
    TakePixels(*encoded->decoded_);
    return;
  }
  // Any other graphic is rendered to pixels by PixelsOf and encoded the same way. Objects that are
  // not graphics go to the base class.
  if (auto* graphic = dynamic_cast<TGraphic*>(source)) {
    TakePixels(Decoded{PixelsOf(graphic)});
    return;
  }
  TGraphic::Assign(source);
}

void TEncodedImage::AssignTo(TPersistent* dest) {
  // Only bitmap destinations are handled here; an empty picture empties the bitmap.
  if (auto* bitmap = dynamic_cast<TBitmap*>(dest)) {
    if (Empty()) {
      bitmap->Assign(nullptr);
      return;
    }
    // Through the bitmap's own reader, so its pixel format rules apply.
    const std::string bmp = SaveWithQt(OnWhite(decoded_->image), "BMP", -1);
    TMemoryStream stream;
    stream.WriteBuffer(bmp.data(), static_cast<std::int64_t>(bmp.size()));
    // The write leaves the position at the end, so the stream is rewound before the bitmap reads
    // it.
    stream.SetPosition(0);
    bitmap->LoadFromStream(&stream);
    return;
  }
  TGraphic::AssignTo(dest);
}

void TEncodedImage::Draw(TCanvas* canvas, const TRect& r) {
  if (Empty()) return;
  canvas->RequiredState({csHandleValid});
  // Alpha and GIF transparency come with the pixels; no colour key.
  ui_graphics::DrawImage(*canvas->Handle(), r, decoded_->image, false, 0);
}

bool TEncodedImage::Empty() const {
  // Emptiness is judged by width alone, and Width and Height both report 0 for an empty picture.
  return decoded_->image.isNull() || decoded_->image.width() == 0;
}
int TEncodedImage::Width() const {
  return Empty() ? 0 : decoded_->image.width();
}
int TEncodedImage::Height() const {
  return Empty() ? 0 : decoded_->image.height();
}

void TEncodedImage::SetWidth(int value) {
  // An equal width returns early, so no re-encoding happens. A non-positive width, or a missing
  // height, empties the picture. Otherwise the image is stretched without keeping its aspect
  // ratio: 200x100 set to width 50 becomes 50x100 and is re-encoded through TakePixels.
  if (value == Width()) return;
  if (value <= 0 || Height() <= 0) {
    TakePixels(Decoded{});
    return;
  }
  TakePixels(Decoded{
      decoded_->image.scaled(value, Height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)});
}

void TEncodedImage::SetHeight(int value) {
  // Works like SetWidth, with the roles of width and height swapped.
  if (value == Height()) return;
  if (value <= 0 || Width() <= 0) {
    TakePixels(Decoded{});
    return;
  }
  TakePixels(Decoded{
      decoded_->image.scaled(Width(), value, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)});
}

std::string TPngImage::Encode(const Decoded& pixels) const {
  return SaveWithQt(pixels.image, "PNG", -1);
}

void TJPEGImage::SetCompressionQuality(int value) {
  // Out-of-range values are clamped, so 0 becomes 1 and 150 becomes 100. The setting affects only
  // later encodings; the bytes already held are not changed.
  quality_ = std::clamp(value, 1, 100);
}

std::string TJPEGImage::Encode(const Decoded& pixels) const {
  // JPEG has no transparency.
  return SaveWithQt(OnWhite(pixels.image), "JPEG", quality_);
}

std::string TGIFImage::Encode(const Decoded& pixels) const {
  // Qt reads GIF but does not write it: quantise with Qt, write with giflib.
  const QImage indexed = pixels.image.convertToFormat(QImage::Format_ARGB32)
                             .convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither);
  // Pixels are first brought to ARGB32, then reduced to an 8-bit palette with diffuse dithering. A
  // null image or an empty palette raises.
  QList<QRgb> table = indexed.colorTable();
  if (indexed.isNull() || table.isEmpty()) RaiseInvalidPicture("gif");
  int transparent = NO_TRANSPARENT_COLOR;
  // The first palette entry whose alpha is under 128 becomes the single transparent index. All
  // other entries are written as opaque colours.
  for (int i = 0; i < table.size(); ++i)
    if (qAlpha(table[i]) < 128) {
      transparent = i;
      break;
    }
  // bits is the smallest exponent, at least 1, whose power of two holds the palette: 2 entries
  // give 1, 5 give 3 (8 slots), 256 give 8. Unused slots stay black.
  int bits = 1;
  while ((1 << bits) < table.size())
    ++bits;
  std::vector<GifColorType> colours(static_cast<std::size_t>(1) << bits, GifColorType{0, 0, 0});
  for (int i = 0; i < table.size(); ++i)
    colours[static_cast<std::size_t>(i)] = GifColorType{static_cast<GifByteType>(qRed(table[i])),
                                                        static_cast<GifByteType>(qGreen(table[i])),
                                                        static_cast<GifByteType>(qBlue(table[i]))};

  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, GifWrite, &error);
  if (gif == nullptr) RaiseInvalidPicture("gif");
  ColorMapObject* map = GifMakeMapObject(1 << bits, colours.data());
  bool ok = map != nullptr;
  // Marks the file as GIF89a, the version that carries the graphics control extension used for
  // transparency.
  EGifSetGifVersion(gif, true);
  // ok chains the steps: after the first failure the later writes are skipped, but the file is
  // still closed and the map freed before raising.
  ok = ok && EGifPutScreenDesc(gif, indexed.width(), indexed.height(), bits, 0, map) == GIF_OK;
  if (ok && transparent != NO_TRANSPARENT_COLOR) {
    // Only the transparent index is set, with no delay and no disposal.
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, transparent};
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK;
  }
  ok = ok &&
       EGifPutImageDesc(gif, 0, 0, indexed.width(), indexed.height(), false, nullptr) == GIF_OK;
  for (int y = 0; ok && y < indexed.height(); ++y)
    ok = EGifPutLine(gif, const_cast<GifPixelType*>(indexed.constScanLine(y)), indexed.width()) ==
         GIF_OK;
  if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  if (map != nullptr) GifFreeMapObject(map);
  if (!ok) RaiseInvalidPicture("gif");
  return out;
}

// ---------------------------------------------------------------------------------------------
// The graphic factory

namespace {

std::map<AnsiString, TGraphicClass>& GraphicClasses() {
  // Built once on first use: the five known classes, keyed by upper-cased class name.
  static std::map<AnsiString, TGraphicClass> classes = [] {
    std::map<AnsiString, TGraphicClass> known;
    for (TGraphicClass c :
         {TBitmap::StaticClass(), TMetafile::StaticClass(), TPngImage::StaticClass(),
          TGIFImage::StaticClass(), TJPEGImage::StaticClass()})
      known[UpperCase(c->ClassName())] = c;
    return known;
  }();
  return classes;
}

} // namespace

TGraphicClass FindGraphicClass(const AnsiString& className) {
  // The lookup ignores case, so "tpngimage" finds TPngImage.
  auto it = GraphicClasses().find(UpperCase(className));
  return it == GraphicClasses().end() ? nullptr : it->second;
}

std::unique_ptr<TGraphic> CreateGraphic(const AnsiString& className) {
  TGraphicClass graphicClass = FindGraphicClass(className);
  // Unknown names and classes that cannot be created raise the same error.
  if (graphicClass == nullptr || !graphicClass->CanCreate())
    throw EInvalidGraphic("Unbekannte Grafikklasse " + className);
  TObject* created = graphicClass->Create(nullptr);
  // The created object is owned here. If it is not a TGraphic, it is deleted before raising.
  std::unique_ptr<TGraphic> graphic(dynamic_cast<TGraphic*>(created));
  if (!graphic) {
    delete created;
    throw EInvalidGraphic("Unbekannte Grafikklasse " + className);
  }
  return graphic;
}

TGraphicClass GraphicClassOfBytes(const std::string& bytes) {
  auto starts = [&](std::string_view signature) {
    return bytes.compare(0, signature.size(), signature) == 0;
  };
  // Signatures are checked in order. Bytes shorter than a signature do not match it, and empty
  // bytes match none.
  if (starts("\x89PNG\r\n\x1a\n")) return TPngImage::StaticClass();
  if (starts("GIF87a") || starts("GIF89a")) return TGIFImage::StaticClass();
  if (starts("\xFF\xD8\xFF")) return TJPEGImage::StaticClass();
  if (starts("BM")) return TBitmap::StaticClass();
  return nullptr;
}

TGraphic* InvalidPictureGraphic() {
  // Drawn once into a bitmap that lives for the whole process. Callers share the returned pointer
  // and must not free it.
  static std::unique_ptr<TBitmap> picture = [] {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetSize(16, 16);
    TCanvas* canvas = bitmap->Canvas();
    canvas->Brush()->SetColor(clWhite);
    canvas->FillRect(TRect{0, 0, 16, 16});
    canvas->Brush()->SetColor(static_cast<TColor>(0x808080));
    canvas->FrameRect(TRect{0, 0, 16, 16});
    canvas->Pen()->SetColor(clRed);
    canvas->Pen()->SetWidth(2);
    canvas->MoveTo(4, 4);
    canvas->LineTo(12, 12);
    canvas->MoveTo(11, 4);
    canvas->LineTo(3, 12);
    return bitmap;
  }();
  return picture.get();
}

std::unique_ptr<TGraphic> GraphicFromBytes(const std::string& bytes) {
  TGraphicClass graphicClass = GraphicClassOfBytes(bytes);
  if (graphicClass == nullptr) throw EInvalidGraphic(Utf8ToAnsi("Unbekanntes Bildformat"));
  // The class is looked up again by name, so creation passes the factory's checks. LoadFromStream
  // then reads the whole buffer from position 0.
  std::unique_ptr<TGraphic> graphic = CreateGraphic(graphicClass->ClassName());
  TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  stream.SetPosition(0);
  graphic->LoadFromStream(&stream);
  return graphic;
}

std::string GraphicBytes(TGraphic* graphic) {
  // Encoded pictures return their stored bytes without re-encoding. Other graphics are saved to
  // memory and read back whole.
  if (auto* encoded = dynamic_cast<TEncodedImage*>(graphic)) return encoded->Bytes();
  TMemoryStream stream;
  graphic->SaveToStream(&stream);
  std::string bytes(static_cast<std::size_t>(stream.Size()), '\0');
  stream.SetPosition(0);
  if (!bytes.empty()) stream.ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  return bytes;
}

void PrepareGraphicForInsertion(TGraphic* graphic) {
  if (graphic == nullptr) return;
  // The class is looked up by name on every call. When it is absent or cannot be created, the
  // picture passes unchanged.
  TClass resizerClass = GetClass("TRVPictureResizer");
  if (resizerClass == nullptr || !resizerClass->CanCreate()) return;
  std::unique_ptr<TObject> resizer(resizerClass->Create(nullptr));
  auto* persistent = dynamic_cast<TPersistent*>(resizer.get());
  // An object that is not a TPersistent is created and freed without touching the picture.
  if (persistent != nullptr) persistent->Assign(graphic);
}

void RegisterRichTextGraphics() {
  RegisterClasses({TPngImage::StaticClass(), TGIFImage::StaticClass(), TJPEGImage::StaticClass()});
  // Returns, for one class, a creator that builds its graphic through CreateGraphic. jpg and jpeg
  // share the JPEG class.
  auto factory = [](TGraphicClass graphicClass) {
    return [graphicClass] { return CreateGraphic(graphicClass->ClassName()); };
  };
  TPicture::RegisterFileFormat("png", "PNG", factory(TPngImage::StaticClass()));
  TPicture::RegisterFileFormat("gif", "GIF", factory(TGIFImage::StaticClass()));
  TPicture::RegisterFileFormat("jpg", "JPEG", factory(TJPEGImage::StaticClass()));
  TPicture::RegisterFileFormat("jpeg", "JPEG", factory(TJPEGImage::StaticClass()));
}
