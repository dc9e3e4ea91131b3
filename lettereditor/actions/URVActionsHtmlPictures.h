#pragma once
// The pieces of the actions unit's picture import for HTML (ImportHtmlPicture) that stand on
// their own: which address a web picture is fetched from, the placeholder of a picture that
// cannot be had, and TIPicture, the picture loaded through the system's picture loader (with
// the GIF header read for the frame offsets).
#include "platform/rtl/Streams.h"
#include "platform/ui/Graphics.h"

#include <memory>
#include <string>

// The address downloaded for a web picture's Location. A link that wraps the real picture
// address ("http://host/redirect?http://other/pic.gif") is fetched from that inner address;
// any other query belongs to the location ("logo.png?v=2" is fetched as it stands).
AnsiString HtmlPictureDownloadURL(const AnsiString& Location);

// The stand-in for a picture that cannot be had. With Width and Height both positive, a white
// bitmap of that size (scaled down to at most kMaxStandInSide on its longer side: the document
// shows it at the size the page declares) with the invalid-picture graphic at (1, 1), a white
// frame around it and a grey frame around the whole; otherwise a copy of the invalid-picture
// graphic. nullptr without an invalid-picture graphic.
std::unique_ptr<TGraphic> MissingHtmlPicture(TGraphic* InvalidPicture, int Width, int Height);
constexpr int kMaxStandInSide = 256;

// What a GIF's header and a frame's image descriptor say.
struct TGifHeader {
  int ScreenWidth = 0, ScreenHeight = 0;
  int FrameLeft = 0, FrameTop = 0, FrameWidth = 0, FrameHeight = 0;
};
// Reads the logical screen and the image descriptor of frame (1-based). Every read is checked:
// False for bytes that end early, are no GIF or have no such frame.
bool ReadGifHeader(const std::string& bytes, int frame, TGifHeader& header);
// The frames counted as the picture loader counts them: graphic control extensions of length 4
// (21 F9 04) followed, 8 bytes after the 21, by an image separator (2C).
int GifFrameCount(const std::string& bytes);

class TIPicture : public TGraphic {
  RP_DECLARE_CLASS(TIPicture)
public:
  TIPicture();
  ~TIPicture() override;

  void Assign(TPersistent* source) override;
  void Draw(TCanvas* canvas, const TRect& r) override;
  bool Empty() const override { return empty_; }
  int Width() const override;
  int Height() const override;
  void SetWidth(int) override {}
  void SetHeight(int) override {}
  // Raises Exception "Could not load image. Invalid format" (or the other decoding texts) for
  // bytes the loader cannot read; a short GIF is such.
  void LoadFromStream(TStream* stream) override;
  // Swallows every error: the picture is then empty.
  void LoadFromFile(const AnsiString& fileName) override;
  // The kept bytes, unchanged.
  void SaveToStream(TStream* stream) override;

  int Frame() const { return frame_; }
  int FrameCount();
  const std::string& Bytes() const { return bytes_; }

private:
  void Decode();
  void Clear();

  std::string bytes_;
  std::unique_ptr<TGraphic> decoded_;
  bool empty_ = true;
  int frame_ = 1;
  int frameCount_ = -1;
  TGifHeader gif_;
};
