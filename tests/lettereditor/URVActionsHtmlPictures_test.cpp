/*
 * Tests the HTML picture helpers: which address a picture is downloaded from, the placeholder made
 * for a picture that cannot be shown, reading sizes and frame offsets from GIF bytes, counting
 * frames, and how TIPicture loads short or whole GIF data. TinyGif builds a one-pixel GIF in
 * memory with the frame's offsets as parameters. PlaceholderFixture registers the rich-text
 * graphics and paints a red 16 x 16 bitmap that serves as the invalid-picture symbol. Several
 * tests cut the GIF at chosen lengths to check that each short input is refused rather than read
 * past its end.
 */
#include "lettereditor/actions/URVActionsHtmlPictures.h"

#include "platform/rtl/Files.h"
#include "platform/richtext/RVGraphics.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

namespace {

// A 1 x 1 GIF with one frame at (left, top) behind a graphic control extension.
std::string TinyGif(int left = 0, int top = 0) {
  std::string gif = "GIF89a";
  gif += std::string("\x01\x00\x01\x00\x80\x00\x00", 7);
  gif += std::string("\x00\x00\x00\xFF\xFF\xFF", 6);
  gif += std::string("\x21\xF9\x04\x00\x00\x00\x00\x00", 8);
  gif += '\x2C';
  // Each offset is written as one byte followed by a zero byte, so only values below 256 arrive
  // unchanged.
  gif += static_cast<char>(left);
  gif += '\0';
  gif += static_cast<char>(top);
  gif += std::string("\x00\x01\x00\x01\x00\x00", 6);
  gif += std::string("\x02\x02\x44\x01\x00\x3B", 6);
  return gif;
}

// A query replaces the location only when it holds a web address; with several parameters the
// address runs to the end, its own query included, while a value that merely begins with the same
// letters, as in name=httpd, leaves the location whole.
TEST(HtmlPictureDownloadURL, TakesTheQueryOnlyWhenItWrapsAWebAddress) {
  const std::pair<const char*, const char*> table[] = {
      {"http://h/logo.png?v=2", "http://h/logo.png?v=2"},
      {"http://h/logo.png", "http://h/logo.png"},
      {"http://h/go?url=http://o/p.gif", "http://o/p.gif"},
      {"https://h/go?HTTPS://o/q.png", "HTTPS://o/q.png"},
      {"http://h/x.png?name=httpd", "http://h/x.png?name=httpd"},
      {"http://h/go?a=1&img=https://o/r.jpg?s=2", "https://o/r.jpg?s=2"},
  };
  for (auto [location, url] : table)
    EXPECT_EQ(HtmlPictureDownloadURL(location), url) << location;
}

struct PlaceholderFixture : ::testing::Test {
  // Handed to MissingHtmlPicture as the symbol; it is red so its pixels stand apart from the white
  // and grey of the placeholder.
  TBitmap invalid;
  void SetUp() override {
    RegisterRichTextGraphics();
    invalid.SetSize(16, 16);
    invalid.Canvas()->Brush()->SetColor(clRed);
    invalid.Canvas()->FillRect(TRect{0, 0, 16, 16});
  }
};

TEST_F(PlaceholderFixture, ADeclaredSizeGetsAFramedWhiteBitmap) {
  std::unique_ptr<TGraphic> graphic = MissingHtmlPicture(&invalid, 120, 80);
  auto* bitmap = dynamic_cast<TBitmap*>(graphic.get());
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->Width(), 120);
  EXPECT_EQ(bitmap->Height(), 80);
  // Samples of the 120 x 80 placeholder as packed RGB values, read corner, edge, symbol and
  // interior.
  const struct {
    int x, y;
    std::uint32_t rgb;
  } pixels[] = {
      {0, 0, 0x808080},   {119, 79, 0x808080}, {60, 0, 0x808080}, // the grey outline
      {1, 1, 0xFFFFFF},   {16, 16, 0xFFFFFF},                     // the white frame
      {2, 2, 0xFF0000},   {15, 15, 0xFF0000},                     // the invalid-picture symbol
      {60, 40, 0xFFFFFF}, {18, 18, 0xFFFFFF},
  };
  for (const auto& p : pixels)
    EXPECT_EQ(bitmap->PixelRGB(p.x, p.y), p.rgb) << p.x << "," << p.y;
}

// The longer side is brought to 256 keeping the shape: 60000 x 30000 gives 256 x 128, and 100000 x
// 1000 gives 256 x 2.56, cut to 2.
TEST_F(PlaceholderFixture, ALargeDeclaredSizeGetsASmallBitmapOfItsShape) {
  const struct {
    int w, h, bitmapW, bitmapH;
  } sizes[] = {{5600, 5600, 256, 256}, {60000, 30000, 256, 128}, {100000, 1000, 256, 2}};
  for (const auto& s : sizes) {
    std::unique_ptr<TGraphic> graphic = MissingHtmlPicture(&invalid, s.w, s.h);
    ASSERT_NE(graphic, nullptr);
    EXPECT_EQ(graphic->Width(), s.bitmapW) << s.w << "x" << s.h;
    EXPECT_EQ(graphic->Height(), s.bitmapH) << s.w << "x" << s.h;
  }
}

TEST_F(PlaceholderFixture, AnUndeclaredSizeGetsTheInvalidPictureItself) {
  // A zero or negative side counts as undeclared, so the symbol's own 16 x 16 comes back; a null
  // symbol gives null.
  const std::pair<int, int> sizes[] = {{0, 80}, {120, 0}, {-5, 10}};
  for (auto [w, h] : sizes) {
    std::unique_ptr<TGraphic> graphic = MissingHtmlPicture(&invalid, w, h);
    ASSERT_NE(graphic, nullptr);
    EXPECT_EQ(graphic->Width(), 16) << w << "x" << h;
    EXPECT_EQ(graphic->Height(), 16);
  }
  EXPECT_EQ(MissingHtmlPicture(nullptr, 120, 80), nullptr);
}

TEST(ReadGifHeader, ReadsScreenAndFrameAndChecksEveryRead) {
  TGifHeader header;
  // Frames are counted from 1, so 1 names the only frame and 2 fails below.
  ASSERT_TRUE(ReadGifHeader(TinyGif(3, 4), 1, header));
  EXPECT_EQ(header.ScreenWidth, 1);
  EXPECT_EQ(header.ScreenHeight, 1);
  EXPECT_EQ(header.FrameLeft, 3);
  EXPECT_EQ(header.FrameTop, 4);
  EXPECT_EQ(header.FrameWidth, 1);
  EXPECT_FALSE(ReadGifHeader(TinyGif(), 2, header)); // there is no second frame
  // Cut anywhere before the end of the frame's descriptor, the header cannot be read.
  const std::string gif = TinyGif();
  // Ten bytes past the first '\x2C' byte; every prefix from the empty string up to that length
  // must fail.
  const size_t descriptorEnd = gif.find('\x2C') + 10;
  for (size_t length = 0; length < descriptorEnd; ++length)
    EXPECT_FALSE(ReadGifHeader(gif.substr(0, length), 1, header)) << length;
  // A colour table or extension that claims more than is there.
  std::string claims = gif.substr(0, 13);
  claims[10] = '\x87'; // 256 colours, none present
  EXPECT_FALSE(ReadGifHeader(claims, 1, header));
  EXPECT_FALSE(ReadGifHeader(gif.substr(0, 19) + "\x21\xF9\x7F", 1, header));
}

TEST(GifFrameCount, CountsControlExtensionsBeforeFrames) {
  const std::string one = TinyGif();
  // The eight-byte block starts at offset 19 (6 + 7 + 6 bytes precede it); appending from there
  // after dropping the last byte repeats that block and the frame with one closing byte.
  std::string two = one.substr(0, one.size() - 1) + one.substr(19, one.size() - 19);
  EXPECT_EQ(GifFrameCount(one), 1);
  EXPECT_EQ(GifFrameCount(two), 2);
  // Twenty-six bytes end inside the block that begins at 19 and runs to 27, so no frame is
  // counted.
  EXPECT_EQ(GifFrameCount(one.substr(0, 26)), 0);
  EXPECT_EQ(GifFrameCount(""), 0);
}

TEST(TIPicture, AShortGifIsAnInvalidFormat) {
  RegisterRichTextGraphics();
  const std::string gif = TinyGif();
  // Each length ends before the frame is complete, and each must raise the same invalid-format
  // message from a stream.
  for (size_t length : {size_t{4}, size_t{9}, size_t{13}, size_t{25}}) {
    TIPicture picture;
    TMemoryStream stream;
    stream.WriteBuffer(gif.data(), static_cast<std::int64_t>(length));
    stream.SetPosition(0);
    try {
      picture.LoadFromStream(&stream);
      ADD_FAILURE() << length << " bytes loaded";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.Message()), "Could not load image. Invalid format") << length;
    }
  }
  // From a file every error is swallowed: the picture is empty.
  const TestFolder folder;
  folder.Write("kurz.gif", gif.substr(0, 9));
  TIPicture fromFile;
  fromFile.LoadFromFile(folder.System() + "kurz.gif");
  EXPECT_TRUE(fromFile.Empty());
}

TEST(TIPicture, AWholeGifLoadsAndSavesItsOwnBytes) {
  RegisterRichTextGraphics();
  const std::string gif = TinyGif();
  TMemoryStream stream;
  stream.WriteBuffer(gif.data(), static_cast<std::int64_t>(gif.size()));
  stream.SetPosition(0);
  TIPicture picture;
  picture.LoadFromStream(&stream);
  EXPECT_FALSE(picture.Empty());
  EXPECT_EQ(picture.Width(), 1);
  EXPECT_EQ(picture.Height(), 1);
  EXPECT_EQ(picture.FrameCount(), 1);
  TMemoryStream saved;
  picture.SaveToStream(&saved);
  EXPECT_EQ(saved.Size(), static_cast<std::int64_t>(gif.size()));
}

} // namespace
