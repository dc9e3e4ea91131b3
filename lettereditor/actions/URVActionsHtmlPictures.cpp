/*
 * Prepares pictures for the HTML import: choosing the address a web picture is fetched from,
 * building a placeholder graphic for one that cannot be had, and walking a GIF's block chain with
 * every read bounds-checked. TIPicture keeps the exact bytes it was loaded with and decodes them
 * through GraphicFromBytes into decoded_. For GIF data it first reads the current frame's image
 * descriptor into gif_, so a short or malformed GIF is rejected before the loader sees it, and
 * Draw later uses that descriptor's offsets. Every load path clears all state first and then
 * decodes. The frame count is computed only when asked and cached until the next load.
 */
#include "lettereditor/actions/URVActionsHtmlPictures.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/richtext/RVGraphics.h"

#include <algorithm>
#include <cctype>

namespace {

// Case-insensitive search that lowers only the text's bytes, so what must already be lower case to
// match; npos when it is not found at or after from.
size_t FindNoCase(const AnsiString& text, std::string_view what, size_t from = 0) {
  for (size_t i = from; i + what.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < what.size() && std::tolower(static_cast<unsigned char>(text[i + k])) ==
                                  static_cast<unsigned char>(what[k]))
      ++k;
    if (k == what.size()) return i;
  }
  return AnsiString::npos;
}

// Little-endian 16-bit value at offset, when the bytes reach that far.
bool Word16(const std::string& bytes, size_t offset, int& value) {
  if (offset + 2 > bytes.size()) return false;
  value = static_cast<unsigned char>(bytes[offset]) |
          (static_cast<unsigned char>(bytes[offset + 1]) << 8);
  return true;
}

bool Byte(const std::string& bytes, size_t offset, int& value) {
  if (offset >= bytes.size()) return false;
  value = static_cast<unsigned char>(bytes[offset]);
  return true;
}

// Skips data sub-blocks starting at offset; False when they run past the end.
bool SkipSubBlocks(const std::string& bytes, size_t& offset) {
  for (;;) {
    int length = 0;
    if (!Byte(bytes, offset, length)) return false;
    // The length byte itself plus its data; e.g. the blocks 03 a b c 00 move offset by 4 and then
    // by 1, ending just past the terminator.
    offset += 1 + static_cast<size_t>(length);
    if (length == 0) return true;
  }
}

const char kInvalidFormat[] = "Could not load image. Invalid format";

} // namespace

AnsiString HtmlPictureDownloadURL(const AnsiString& Location) {
  // Only text after the first '?' is searched, so a scheme at the start of Location never counts
  // as an inner address.
  const size_t query = Location.find('?');
  if (query == AnsiString::npos) return Location;
  size_t inner = AnsiString::npos;
  for (std::string_view scheme : {"http://", "https://"})
    inner = std::min(inner, FindNoCase(Location, scheme, query + 1));
  return inner == AnsiString::npos ? Location : Location.substr(inner);
}

std::unique_ptr<TGraphic> MissingHtmlPicture(TGraphic* InvalidPicture, int Width, int Height) {
  if (InvalidPicture == nullptr) return nullptr;
  // A declared size is only a claim of the HTML, and a page may have any number of missing
  // pictures: the stand-in's bitmap is at most kMaxStandInSide on its longer side (the document
  // shows it at the declared size), so forty of 5600 x 5600 cost kilobytes, not gigabytes.
  if (Width > 0 && Height > 0) {
    // Shrinks both sides by one factor, keeping the aspect; e.g. 1000 x 500 with a limit of 256
    // gives scale 0.256 and a 256 x 128 bitmap, while 10000 x 1 would truncate its height to 0 and
    // is lifted back to 1.
    if (std::max(Width, Height) > kMaxStandInSide) {
      const double scale = double(kMaxStandInSide) / std::max(Width, Height);
      Width = std::max(1, static_cast<int>(Width * scale));
      Height = std::max(1, static_cast<int>(Height * scale));
    }
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetSize(Width, Height);
    TCanvas* canvas = bitmap->Canvas();
    canvas->Brush()->SetColor(clWhite);
    canvas->FillRect(TRect{0, 0, Width, Height});
    canvas->Draw(1, 1, InvalidPicture);
    canvas->Brush()->SetColor(clWhite);
    // The white frame is sized from the invalid-picture graphic, not from the bitmap, so it hugs
    // the drawn icon at (1, 1).
    canvas->FrameRect(TRect{1, 1, InvalidPicture->Width() + 1, InvalidPicture->Height() + 1});
    canvas->Brush()->SetColor(static_cast<TColor>(0x808080));
    canvas->FrameRect(TRect{0, 0, Width, Height});
    return bitmap;
  }
  // Without a usable size the result has the same graphic class as InvalidPicture and a copy of
  // its contents.
  std::unique_ptr<TGraphic> copy = CreateGraphic(InvalidPicture->ClassName());
  copy->Assign(InvalidPicture);
  return copy;
}

bool ReadGifHeader(const std::string& bytes, int frame, TGifHeader& header) {
  // The four-byte signature check also rejects data shorter than four bytes; frames are counted
  // from 1, so 0 or less finds nothing.
  if (bytes.compare(0, 4, "GIF8") != 0 || frame < 1) return false;
  TGifHeader result;
  int flags = 0;
  if (!Word16(bytes, 6, result.ScreenWidth) || !Word16(bytes, 8, result.ScreenHeight) ||
      !Byte(bytes, 10, flags))
    return false;
  // 13 is the 6-byte signature plus the 7-byte logical screen descriptor; a global colour table
  // follows when bit 0x80 is set, sized 3 * 2^(n+1) bytes for n = flags & 7, e.g. 768 bytes for n
  // = 7.
  size_t offset = 13;
  if (flags & 0x80) offset += 3u * (1u << ((flags & 7) + 1));
  int seen = 0;
  for (;;) {
    int kind = 0;
    if (!Byte(bytes, offset, kind)) return false;
    if (kind == 0x3B) return false; // trailer: no such frame
    if (kind == 0x21) {             // extension: label, then sub-blocks
      // Skips the introducer byte and the label byte, leaving offset on the first sub-block
      // length.
      offset += 2;
      if (!SkipSubBlocks(bytes, offset)) return false;
      continue;
    }
    if (kind != 0x2C) return false;
    int localFlags = 0;
    if (!Word16(bytes, offset + 1, result.FrameLeft) ||
        !Word16(bytes, offset + 3, result.FrameTop) ||
        !Word16(bytes, offset + 5, result.FrameWidth) ||
        !Word16(bytes, offset + 7, result.FrameHeight) || !Byte(bytes, offset + 9, localFlags))
      return false;
    // The descriptor fields are read before the count is compared, so result carries the requested
    // frame's values when it returns.
    if (++seen == frame) {
      header = result;
      return true;
    }
    // 10 bytes of image descriptor, then an optional local colour table sized like the global one,
    // then one byte before the image data's sub-blocks.
    offset += 10;
    if (localFlags & 0x80) offset += 3u * (1u << ((localFlags & 7) + 1));
    offset += 1; // the LZW code size
    if (!SkipSubBlocks(bytes, offset)) return false;
  }
}

int GifFrameCount(const std::string& bytes) {
  int count = 0;
  // Stops 8 bytes short of the end so the bytes[i + 8] test stays inside the data.
  for (size_t i = 0; i + 8 < bytes.size(); ++i)
    if (static_cast<unsigned char>(bytes[i]) == 0x21 &&
        static_cast<unsigned char>(bytes[i + 1]) == 0xF9 && bytes[i + 2] == 0x04 &&
        bytes[i + 8] == 0x2C)
      ++count;
  return count;
}

// ---- TIPicture ----------------------------------------------------------------------------------

RP_IMPLEMENT_CLASS(TIPicture, TGraphic) {}

TIPicture::TIPicture() = default;
TIPicture::~TIPicture() = default;

void TIPicture::Clear() {
  bytes_.clear();
  decoded_.reset();
  empty_ = true;
  // frameCount_ of -1 marks the count as not yet computed, so FrameCount recounts after a reload.
  frame_ = 1;
  frameCount_ = -1;
  gif_ = TGifHeader();
}

void TIPicture::Decode() {
  decoded_.reset();
  gif_ = TGifHeader();
  frameCount_ = -1;
  // An empty stream still reaches Decode with empty_ already false, and is reported here.
  if (bytes_.empty()) throw Exception("Empty image stream created");
  if (bytes_.compare(0, 4, "GIF8") == 0 && !ReadGifHeader(bytes_, frame_, gif_))
    throw Exception(kInvalidFormat);
  try {
    // Loader failures are turned into Exception: out of memory gets its own text, any other
    // standard exception the invalid-format text.
    decoded_ = GraphicFromBytes(bytes_);
  } catch (const std::bad_alloc&) {
    throw Exception("Could not allocate memory for image");
  } catch (const std::exception&) {
    throw Exception(kInvalidFormat);
  }
  if (decoded_ == nullptr || decoded_->Empty()) throw Exception("Could not load image");
}

void TIPicture::LoadFromStream(TStream* stream) {
  Clear();
  if (stream != nullptr) {
    // Reads from the stream's current position to its end; the second resize shrinks the buffer to
    // what Read actually delivered.
    const std::int64_t size = stream->Size() - stream->Position();
    if (size > 0) {
      bytes_.resize(static_cast<size_t>(size));
      bytes_.resize(static_cast<size_t>(stream->Read(bytes_.data(), size)));
    }
  }
  empty_ = false;
  frame_ = 1;
  // If Decode throws, Changed is not reached and the exception passes to the caller.
  Decode();
  Changed();
}

void TIPicture::LoadFromFile(const AnsiString& fileName) {
  try {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&file);
  } catch (...) {
    Clear();
  }
}

void TIPicture::SaveToStream(TStream* stream) {
  // Writes nothing for a picture that holds no bytes.
  if (stream != nullptr && !bytes_.empty())
    stream->WriteBuffer(bytes_.data(), static_cast<std::int64_t>(bytes_.size()));
}

void TIPicture::Assign(TPersistent* source) {
  if (source == nullptr) {
    Clear();
    Changed();
    return;
  }
  if (auto* other = dynamic_cast<TIPicture*>(source)) {
    Clear();
    // The other picture's bytes are copied and decoded again rather than sharing its decoded
    // graphic; frame_ stays at 1 from Clear.
    bytes_ = other->bytes_;
    empty_ = other->empty_;
    if (!bytes_.empty()) Decode();
    Changed();
    return;
  }
  if (auto* graphic = dynamic_cast<TGraphic*>(source)) {
    // Any other graphic is converted through its own stream format, which must then be something
    // GraphicFromBytes accepts; a decode failure throws from LoadFromStream.
    TMemoryStream stream;
    graphic->SaveToStream(&stream);
    stream.SetPosition(0);
    LoadFromStream(&stream);
    return;
  }
  TGraphic::Assign(source);
}

int TIPicture::Width() const {
  return decoded_ != nullptr ? decoded_->Width() : 0;
}

int TIPicture::Height() const {
  return decoded_ != nullptr ? decoded_->Height() : 0;
}

void TIPicture::Draw(TCanvas* canvas, const TRect& r) {
  if (decoded_ == nullptr || canvas == nullptr) return;
  // The rectangle is shifted by the frame's left and top offsets; for non-GIF data gif_ is all
  // zero and the rectangle is used unchanged.
  decoded_->Draw(canvas, TRect{r.Left + gif_.FrameLeft, r.Top + gif_.FrameTop,
                               r.Right + gif_.FrameLeft, r.Bottom + gif_.FrameTop});
}

int TIPicture::FrameCount() {
  // Computed on first call after a load or clear and cached; non-GIF data counts as 0 frames.
  if (frameCount_ < 0) frameCount_ = bytes_.compare(0, 4, "GIF8") == 0 ? GifFrameCount(bytes_) : 0;
  return frameCount_;
}
