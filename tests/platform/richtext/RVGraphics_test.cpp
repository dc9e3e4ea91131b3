/*
 * Tests the encoded picture classes, the graphic factory, resizing on insertion and the refusal of
 * oversized picture headers. Most tests encode one small red and blue bitmap into a picture
 * through Assign. They then check its size, its leading bytes, the pixels it draws and a round
 * trip through GraphicFromBytes. Colours are compared with Near, so lossy encoding still passes.
 * The insertion test depends on call order: PrepareGraphicForInsertion changes a picture only
 * between RegisterClass and UnRegisterClass of TRVPictureResizer.
 */
#include "platform/richtext/RVGraphics.h"
#include "platform/richtext/RVDocument.h"
#include "platform/richtext/RVPaint.h"
#include "fuzz/RvfLoadFuzz.h"

#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <functional>

#include <QImage>
#include <QImageReader>

namespace {

// A 6 x 4 bitmap: left half red, right half blue.
std::unique_ptr<TBitmap> TwoColourBitmap() {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf24bit);
  bitmap->SetSize(6, 4);
  bitmap->Canvas()->Brush()->SetColor(clRed);
  // Right and bottom edges are exclusive, so columns 0 to 2 are red and columns 3 to 5 are blue.
  bitmap->Canvas()->FillRect(Rect(0, 0, 3, 4));
  bitmap->Canvas()->Brush()->SetColor(clBlue);
  bitmap->Canvas()->FillRect(Rect(3, 0, 6, 4));
  return bitmap;
}

// Paints the graphic over a white fill of its own size, so any pixel the graphic leaves untouched
// reads back as white.
std::unique_ptr<TBitmap> DrawnOnWhite(TGraphic* graphic) {
  auto target = std::make_unique<TBitmap>();
  target->SetPixelFormat(pf24bit);
  target->SetSize(graphic->Width(), graphic->Height());
  target->Canvas()->Brush()->SetColor(clWhite);
  target->Canvas()->FillRect(Rect(0, 0, graphic->Width(), graphic->Height()));
  target->Canvas()->Draw(0, 0, graphic);
  return target;
}

// Compares the three 8-bit channels separately, allowing 40 per channel; for example 0xF00A0A
// against 0xFF0000 differs by 15, 10 and 10 and counts as near.
bool Near(std::uint32_t rgb, std::uint32_t expected) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((rgb >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > 40) return false;
  return true;
}

// Pairs a picture class with the bytes its encoded output must begin with.
struct PictureKind {
  const char* ClassName;
  const char* Signature;
};
const PictureKind kKinds[] = {
    {"TPngImage", "\x89PNG"},
    {"TGIFImage", "GIF89a"},
    {"TJPEGImage", "\xFF\xD8\xFF"},
};

} // namespace

TEST(EncodedImages, TakeOverABitmapInTheirOwnFormatAndSaveTheBytesUnchanged) {
  auto source = TwoColourBitmap();
  for (const PictureKind& kind : kKinds) {
    SCOPED_TRACE(kind.ClassName);
    std::unique_ptr<TGraphic> picture = CreateGraphic(kind.ClassName);
    picture->Assign(source.get());
    EXPECT_EQ(picture->ClassName(), kind.ClassName);
    EXPECT_EQ(picture->Width(), 6);
    EXPECT_EQ(picture->Height(), 4);
    const std::string bytes = GraphicBytes(picture.get());
    // rfind with position 0 matches only at the start, so this passes only when the bytes begin
    // with the signature.
    EXPECT_EQ(bytes.rfind(kind.Signature, 0), 0u);

    // Drawn, the picture shows its pixels.
    auto shown = DrawnOnWhite(picture.get());
    EXPECT_TRUE(Near(shown->PixelRGB(0, 0), 0xFF0000)) << std::hex << shown->PixelRGB(0, 0);
    EXPECT_TRUE(Near(shown->PixelRGB(5, 3), 0x0000FF)) << std::hex << shown->PixelRGB(5, 3);

    // Loaded again, the same bytes come out: the picture is kept as it came in.
    std::unique_ptr<TGraphic> reloaded = GraphicFromBytes(bytes);
    EXPECT_EQ(reloaded->ClassName(), kind.ClassName);
    // Reloading must not re-encode: the bytes come back identical, and SaveToStream writes exactly
    // that many bytes.
    EXPECT_EQ(GraphicBytes(reloaded.get()), bytes);
    TMemoryStream saved;
    reloaded->SaveToStream(&saved);
    EXPECT_EQ(saved.Size(), static_cast<std::int64_t>(bytes.size()));

    // A bitmap takes the pixels back.
    TBitmap back;
    back.Assign(reloaded.get());
    EXPECT_EQ(back.Width(), 6);
    EXPECT_TRUE(Near(back.PixelRGB(1, 1), 0xFF0000));
  }
}

TEST(EncodedImages, ConvertBetweenFormatsAndResample) {
  auto source = TwoColourBitmap();
  TPngImage png;
  png.Assign(source.get());
  TGIFImage gif;
  gif.Assign(&png);
  // The GIF was built from a PNG, not from a bitmap, so this checks that a conversion between two
  // encoded formats yields real GIF bytes.
  EXPECT_EQ(GraphicClassOfBytes(gif.Bytes()), TGIFImage::StaticClass());
  EXPECT_TRUE(Near(DrawnOnWhite(&gif)->PixelRGB(4, 2), 0x0000FF));

  // Widening resamples the pixels and re-encodes them; the height stays 4, and the far right
  // column still reads blue after reloading.
  png.SetWidth(12);
  EXPECT_EQ(png.Width(), 12);
  EXPECT_EQ(png.Height(), 4);
  std::unique_ptr<TGraphic> reloaded = GraphicFromBytes(png.Bytes());
  EXPECT_EQ(reloaded->Width(), 12);
  EXPECT_TRUE(Near(DrawnOnWhite(reloaded.get())->PixelRGB(11, 0), 0x0000FF));
}

TEST(EncodedImages, BadBytesRaiseAndKeepThePicture) {
  auto source = TwoColourBitmap();
  TJPEGImage jpeg;
  jpeg.Assign(source.get());
  const std::string before = jpeg.Bytes();
  // The four inputs are empty, plain text, a truncated JPEG (its first 20 bytes) and a bare PNG
  // signature; each must throw and leave the earlier bytes and width untouched.
  for (const std::string& bad : {std::string(), std::string("not a picture"), before.substr(0, 20),
                                 std::string("\x89PNG\r\n\x1a\n", 8)}) {
    EXPECT_THROW(jpeg.SetBytes(bad), EInvalidGraphic);
    EXPECT_EQ(jpeg.Bytes(), before);
    EXPECT_EQ(jpeg.Width(), 6);
  }
  EXPECT_THROW(GraphicFromBytes("plain text"), EInvalidGraphic);
}

TEST(GraphicFactory, FindsClassesByNameWithoutRegardToCase) {
  // Lookup ignores case. A class that is not a graphic gives nullptr, while CreateGraphic throws
  // for an unknown name and reports the class's own spelling.
  EXPECT_EQ(FindGraphicClass("tpngimage"), TPngImage::StaticClass());
  EXPECT_EQ(FindGraphicClass("TBitmap"), TBitmap::StaticClass());
  EXPECT_EQ(FindGraphicClass("TButton"), nullptr);
  EXPECT_THROW(CreateGraphic("TNoSuchPicture"), EInvalidGraphic);
  EXPECT_EQ(CreateGraphic("TJPEGIMAGE")->ClassName(), "TJPEGImage");
  EXPECT_EQ(GraphicClassOfBytes("BM...."), TBitmap::StaticClass());
}

TEST(GraphicFactory, PictureFilesBecomeEncodedPictures) {
  // Registering a second time must not fail or change what a file loads as.
  RegisterRichTextGraphics();
  RegisterRichTextGraphics(); // twice is harmless
  auto source = TwoColourBitmap();
  TGIFImage gif;
  gif.Assign(source.get());
  const TestFolder folder;
  const AnsiString file = folder.System() + "bild.gif";
  gif.SaveToFile(file);
  TPicture picture;
  picture.LoadFromFile(file);
  ASSERT_NE(picture.Graphic(), nullptr);
  EXPECT_EQ(picture.Graphic()->ClassName(), "TGIFImage");
  // Loading through TPicture keeps the GIF's file bytes as they were written.
  EXPECT_EQ(GraphicBytes(picture.Graphic()), gif.Bytes());
}

// A stand-in for the letter editor's resizer: halves what it is given, refuses empty pictures.
class TRVPictureResizer : public TPersistent {
  RP_DECLARE_CLASS(TRVPictureResizer)
public:
  TRVPictureResizer() = default;
  // Decodes the picture into a bitmap, draws it at half size with integer division (6 x 4 becomes
  // 3 x 2), and assigns the result back, so the graphic keeps its own class. An empty picture
  // throws instead.
  void Assign(TPersistent* source) override {
    auto* graphic = dynamic_cast<TGraphic*>(source);
    if (graphic->Empty()) throw EInvalidGraphic("leer");
    TBitmap half;
    half.Assign(graphic);
    TBitmap smaller;
    smaller.SetSize(graphic->Width() / 2, graphic->Height() / 2);
    smaller.Canvas()->StretchDraw(Rect(0, 0, smaller.Width(), smaller.Height()), &half);
    graphic->Assign(&smaller);
  }
};
RP_IMPLEMENT_CLASS(TRVPictureResizer, TPersistent) {}

TEST(PictureInsertion, AsksTheRegisteredResizerOnlyWhileItIsRegistered) {
  auto source = TwoColourBitmap();
  TPngImage png;
  png.Assign(source.get());
  // With no resizer registered, the picture is left as it is.
  PrepareGraphicForInsertion(&png); // not registered: unchanged
  EXPECT_EQ(png.Width(), 6);

  RegisterClass(TRVPictureResizer::StaticClass());
  PrepareGraphicForInsertion(&png);
  EXPECT_EQ(png.Width(), 3);
  EXPECT_EQ(png.Height(), 2);
  // The resized result is re-encoded in the picture's own format, not turned into a bitmap.
  EXPECT_EQ(png.ClassName(), "TPngImage"); // still a PNG, in its own format
  EXPECT_EQ(GraphicClassOfBytes(png.Bytes()), TPngImage::StaticClass());
  TPngImage empty;
  // The resizer's exception reaches the caller of PrepareGraphicForInsertion.
  EXPECT_THROW(PrepareGraphicForInsertion(&empty), EInvalidGraphic);

  UnRegisterClass(TRVPictureResizer::StaticClass());
  PrepareGraphicForInsertion(&png);
  // After unregistering, the width stays 3 instead of halving again to 1.
  EXPECT_EQ(png.Width(), 3);
}

// Headers of a few bytes that claim 60000 x 60000 pixels (14 GB as ARGB): every reader refuses
// them before allocating, and a document holding one still loads, shows and saves.
TEST(PictureMemory, HugeDimensionsInAHeaderAreRefusedBeforeAllocating) {
  struct Huge {
    const char* ClassName;
    const char* Hex;
  };
  const Huge cases[] = {
      {"TPngImage", "89504e470d0a1a0a0000000d494844520000ea600000ea60080600000080d27542"
                    "0000000c49444154789c6360a00c000000400001b7347cef0000000049454e44ae426082"},
      {"TGIFImage", "47494638396160ea60ea800000000000ffffff2c0000000060ea60ea0002024401003b"},
      {"TJPEGImage", "ffd8ffc0000b08ea60ea6001011100ffda0008010100003f00ffd9"},
  };
  for (const Huge& huge : cases) {
    SCOPED_TRACE(huge.ClassName);
    const QByteArray bytes = QByteArray::fromHex(huge.Hex);
    // Each header must be refused by the decoder, by SetBytes, and inside a document that is saved
    // and then loaded again without throwing.
    EXPECT_TRUE(DecodedPicture(bytes).isNull());
    std::unique_ptr<TGraphic> graphic = CreateGraphic(huge.ClassName);
    EXPECT_THROW(dynamic_cast<TEncodedImage&>(*graphic).SetBytes(bytes.toStdString()),
                 EInvalidGraphic);

    TRVDocument doc;
    doc.AddPictureEx("huge", TRVPictureData{huge.ClassName, bytes}, 0);
    const QByteArray file = doc.SaveRVFToBytes();
    EXPECT_NO_THROW(
        fuzz::RvfLoadOne(reinterpret_cast<const std::uint8_t*>(file.constData()), file.size()));
  }
  // Qt's allocation limit is only checked when the environment variable does not override it.
  if (qEnvironmentVariableIsEmpty("QT_IMAGEIO_MAXALLOC")) {
    EXPECT_EQ(QImageReader::allocationLimit(), kPictureMemoryLimitMB);
  }
}
