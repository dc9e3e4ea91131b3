#pragma once
// Pictures of the rich-text documents: PNG, GIF and JPEG graphics that keep the bytes they were
// loaded from (a document saves a picture exactly as it came in, whatever the decoder makes of
// it), the graphic factory that documents use to recreate a picture from its class name, and
// the step every picture insertion takes before the picture enters a document.
#include "platform/ui/Graphics.h"

#include <memory>
#include <string>

// A raster picture held in its file format. The decoded pixels serve drawing only; the bytes
// are what is saved. Taking over another graphic (Assign) encodes its pixels in this class's
// format, so a shrunk picture stays a picture of its kind.
class TEncodedImage : public TGraphic {
  RP_DECLARE_CLASS(TEncodedImage)
public:
  TEncodedImage();
  ~TEncodedImage() override;
  void Assign(TPersistent* source) override;

  void Draw(TCanvas* canvas, const TRect& r) override;
  bool Empty() const override;
  int Width() const override;
  int Height() const override;
  // Resamples the picture to the new size and encodes it again.
  void SetWidth(int value) override;
  void SetHeight(int value) override;
  // Reads the rest of the stream as one file of the format; a file that does not decode raises
  // EInvalidGraphic and leaves the picture as it was.
  void LoadFromStream(TStream* stream) override;
  // Writes the bytes unchanged (nothing for an empty picture).
  void SaveToStream(TStream* stream) override;

  // The file bytes as loaded or last encoded.
  const std::string& Bytes() const { return bytes_; }
  // Takes file bytes (the same checks as LoadFromStream).
  void SetBytes(std::string bytes);
  // The format's short name as image readers know it ("png", "gif", "jpeg").
  virtual const char* FormatName() const = 0;

  struct Decoded;

protected:
  void AssignTo(TPersistent* dest) override;
  // Encodes decoded pixels in the format; raises EInvalidGraphic when that fails.
  virtual std::string Encode(const Decoded& pixels) const = 0;
  const Decoded& Pixels() const { return *decoded_; }

private:
  void TakePixels(const Decoded& pixels);
  std::string bytes_;
  std::unique_ptr<Decoded> decoded_;
};

class TPngImage : public TEncodedImage {
  RP_DECLARE_CLASS(TPngImage)
public:
  TPngImage() = default;
  const char* FormatName() const override { return "png"; }

protected:
  std::string Encode(const Decoded& pixels) const override;
};

class TGIFImage : public TEncodedImage {
  RP_DECLARE_CLASS(TGIFImage)
public:
  TGIFImage() = default;
  const char* FormatName() const override { return "gif"; }

protected:
  std::string Encode(const Decoded& pixels) const override;
};

class TJPEGImage : public TEncodedImage {
  RP_DECLARE_CLASS(TJPEGImage)
public:
  TJPEGImage() = default;
  const char* FormatName() const override { return "jpeg"; }
  // Quality used when pixels are encoded (1..100).
  void SetCompressionQuality(int value);

protected:
  std::string Encode(const Decoded& pixels) const override;

private:
  int quality_ = 90;
};

// The graphic factory: graphic classes by class name. TBitmap, TMetafile, TPngImage, TGIFImage
// and TJPEGImage are known; names compare without regard to letter case. nullptr when no graphic
// class of that name is known.
TGraphicClass FindGraphicClass(const AnsiString& className);
// A new empty graphic of the named class; EInvalidGraphic "Unbekannte Grafikklasse <name>"
// when the class is unknown.
std::unique_ptr<TGraphic> CreateGraphic(const AnsiString& className);
// The picture class whose file signature the bytes carry (PNG, GIF, JPEG, BMP); nullptr when
// none matches.
TGraphicClass GraphicClassOfBytes(const std::string& bytes);
// A graphic decoded from file bytes by their signature; EInvalidGraphic when they are none.
std::unique_ptr<TGraphic> GraphicFromBytes(const std::string& bytes);
// The file bytes of a graphic (an encoded picture's own; others saved through their stream).
std::string GraphicBytes(TGraphic* graphic);

// The sheet's stand-in for a picture that cannot be shown (a red cross in a grey frame, 16 x 16
// pixels); a document shows it at the size the missing picture was to have.
TGraphic* InvalidPictureGraphic();

// Every picture insertion calls this with the picture about to enter the document: when a class
// "TRVPictureResizer" is registered in the class registry, an instance of it takes the picture
// through Assign (which may change it in place) and is freed again. Its exceptions reach the
// caller, which then does not insert the picture.
void PrepareGraphicForInsertion(TGraphic* graphic);

// Picture bytes come from files and the clipboard, and a header of a few bytes may claim
// 60000 x 60000 pixels. Sets, once for the process, the largest image Qt's readers allocate
// (kPictureMemoryLimitMB); every decoding of pictures in this layer calls it first.
constexpr int kPictureMemoryLimitMB = 128;
void LimitPictureMemory();

// Registers the picture classes with the class registry and the picture file formats
// (png, gif, jpg, jpeg), so TPicture::LoadFromFile makes pictures of these classes.
void RegisterRichTextGraphics();
