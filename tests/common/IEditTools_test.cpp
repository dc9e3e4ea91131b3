// Drawing and measuring routines of the choice edits: clamping, escaped captions, glyph filters.
#include "common/IEditTools.h"

#include "platform/ui/Menus.h"
#include "tests/support/TestPlatformServices.h"

#include <gtest/gtest.h>

namespace {

TEST(IEditTools, ClampToRectMovesWindowsOntoTheDesktop) {
  const TRect desktop{0, 0, 1024, 768};
  struct Case {
    TPoint at;
    int width, height;
    TPoint adjust;
    TPoint expected;
    int side;
  } cases[] = {
      {{10, 10}, 100, 50, {0, 0}, {10, 10}, 0},
      {{-5, -7}, 100, 50, {0, 0}, {0, 0}, 0},
      {{10, 740}, 100, 50, {0, 0}, {10, 718}, SideMovedUp},
      {{10, 740}, 100, 50, {0, 20}, {10, 698}, SideMovedUp},
      {{1000, 10}, 100, 50, {0, 0}, {924, 10}, SideMovedLeft},
      {{1000, 760}, 100, 50, {3, 4}, {921, 714}, SideMovedUp | SideMovedLeft},
      {{924, 718}, 100, 50, {0, 0}, {924, 718}, 0}, // exactly touching is inside
  };
  for (const Case& c : cases) {
    TPoint p = c.at;
    EXPECT_EQ(ClampToRect(p, c.width, c.height, c.adjust, desktop), c.side) << c.at.X;
    EXPECT_EQ(p, c.expected) << c.at.X << "," << c.at.Y;
  }
}

class EscapedTextTest : public ::testing::Test {
protected:
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TBitmap bitmap;
  TCanvas* canvas = nullptr;
  void SetUp() override {
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(200, 60);
    canvas = bitmap.Canvas();
    canvas->Font()->SetName("Arial");
    canvas->Font()->SetSize(10);
  }
  int Width(const AnsiString& text, TFontStyles style = {}, int size = 10) {
    TFontStyles old = canvas->Font()->Style();
    const int oldSize = canvas->Font()->Size();
    canvas->Font()->SetStyle(style);
    canvas->Font()->SetSize(size);
    const int w = canvas->TextWidth(text);
    canvas->Font()->SetStyle(old);
    canvas->Font()->SetSize(oldSize);
    return w;
  }
  int LineHeight(int size = 10) {
    const int old = canvas->Font()->Size();
    canvas->Font()->SetSize(size);
    const int h = canvas->TextHeight("Wg");
    canvas->Font()->SetSize(old);
    return h;
  }
};

TEST_F(EscapedTextTest, MeasuresFragmentsLinesAndEscapes) {
  struct Case {
    const char* text;
    int width;
    int height;
  } cases[] = {
      {"", 0, 0},
      {"Abc", Width("Abc"), LineHeight()},
      {"A/bB/b0C", Width("A") + Width("B", {fsBold}) + Width("C"), LineHeight()},
      {"/{/b/}", Width("/b"), LineHeight()},
      {"x/", Width("x/"), LineHeight()},
      {"/qz", Width("/qz"), LineHeight()},
      {"ab/#cdef", std::max(Width("ab"), Width("cdef")), 2 * LineHeight()},
      {"ab\r\ncdef", std::max(Width("ab"), Width("cdef")), 2 * LineHeight()},
      {"\rab", Width("ab"), LineHeight()}, // CR at a line's start is ignored
      {"/s{16}W", Width("W", {}, 16), LineHeight(16)},
      {"/s{+6}W/s{0}W", Width("W", {}, 16) + Width("W"), LineHeight(16)},
      // Moves shift the pen, not the measured line width.
      {"a/ow{7}b", Width("a") + Width("b"), LineHeight()},
      {"a/oW{mm}b", Width("a") + Width("b"), LineHeight()},
      {"/c{clRed}a/c{nonsense}b", Width("a") + Width("b"), LineHeight()},
      // A /ip picture raises the line; the line's first text then adds its own height.
      {"/ip{DC_MV_INVALIDVALUE}a", 14 + Width("a"), 14 + LineHeight()},
      {"a/im{DC_MV_INVALIDVALUE}", Width("a") + 14, LineHeight()},
      {"/im{}a", Width("a", {fsItalic}), LineHeight()}, // empty picture source: italic
  };
  for (const Case& c : cases) {
    const TSize size =
        DrawEscapedText(canvas, c.text, {0, 0, 200, 60}, nullptr, DT_SINGLELINE, false);
    EXPECT_EQ(size, (TSize{c.width, c.height})) << c.text;
  }
  // The size counts from the rectangle's left; the canvas font comes back unchanged.
  EXPECT_EQ(DrawEscapedText(canvas, "/bAbc", {5, 0, 200, 60}, nullptr, 0, false).cx,
            5 + Width("Abc", {fsBold}));
  EXPECT_FALSE(canvas->Font()->Style().Contains(fsBold));
}

TEST_F(EscapedTextTest, DrawsBoldFragmentsBolder) {
  // The middle letter drawn through /b covers more pixels than the same letter drawn plainly.
  auto inkIn = [&](const AnsiString& text, int from, int to) {
    canvas->Brush()->SetColor(clWhite);
    canvas->FillRect({0, 0, 200, 60});
    canvas->Font()->SetColor(clBlack);
    DrawEscapedText(canvas, text, {0, 0, 200, 60}, nullptr, DT_SINGLELINE | DT_NOPREFIX, true);
    int ink = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = from; x < to; ++x)
        ink += (bitmap.PixelRGB(x, y) & 0xFF) < 128;
    return ink;
  };
  const int a = Width("H");
  const int plain = inkIn("HHH", a, a + Width("H"));
  const int bold = inkIn("H/bH/b0H", a, a + Width("H", {fsBold}));
  EXPECT_GT(plain, 0);
  EXPECT_GT(bold, plain);
  // The third letter is plain again: same ink as the first.
  const int third = a + Width("H", {fsBold});
  EXPECT_EQ(inkIn("H/bH/b0H", third, third + a), inkIn("H/bH/b0H", 0, a));
}

TEST_F(EscapedTextTest, PicturesFromAnImageList) {
  TImageList images(nullptr);
  images.SetWidth(10);
  images.SetHeight(12);
  TBitmap red;
  red.SetPixelFormat(pf24bit);
  red.SetSize(10, 12);
  red.Canvas()->Brush()->SetColor(clRed);
  red.Canvas()->FillRect({0, 0, 10, 12});
  images.AddMasked(&red, clFuchsia);
  // The index's picture takes its place in the line (and raises it with /ip); an index the
  // list does not have, or no list, draws nothing.
  EXPECT_EQ(DrawEscapedText(canvas, "a/im{0}b", {0, 0, 200, 60}, &images, DT_SINGLELINE, false),
            (TSize{Width("a") + 10 + Width("b"), LineHeight()}));
  EXPECT_EQ(DrawEscapedText(canvas, "/ip{0}", {0, 0, 200, 60}, &images, DT_SINGLELINE, false),
            (TSize{10, 12}));
  EXPECT_EQ(DrawEscapedText(canvas, "a/im{3}", {0, 0, 200, 60}, &images, DT_SINGLELINE, false).cx,
            Width("a"));
  EXPECT_EQ(DrawEscapedText(canvas, "a/im{0}", {0, 0, 200, 60}, nullptr, DT_SINGLELINE, false).cx,
            Width("a"));
  canvas->Brush()->SetColor(clWhite);
  canvas->FillRect({0, 0, 200, 60});
  DrawEscapedText(canvas, "a/im{0}", {0, 0, 200, 60}, &images, DT_SINGLELINE | DT_NOPREFIX, true);
  const int x = Width("a");
  EXPECT_EQ(bitmap.PixelRGB(x + 5, 6), 0xFF0000u);
  EXPECT_EQ(bitmap.PixelRGB(x + 12, 6), 0xFFFFFFu);
}

TEST_F(EscapedTextTest, DesktopClampFontAndTextHeightsAndBitmapPlacement) {
  // The test screen is 1024 x 768.
  TPoint p{1000, 760};
  EXPECT_EQ(ClampToDesktop(p, 100, 50, {3, 4}), SideMovedUp | SideMovedLeft);
  EXPECT_EQ(p, (TPoint{921, 714}));

  // Heights on the canvas and on a screen device context agree; a larger font is taller.
  TFont font;
  font.SetName("Arial");
  font.SetSize(10);
  const int onCanvas = GetTextHeight(&font, "Wg", canvas);
  EXPECT_EQ(onCanvas, LineHeight(10));
  EXPECT_EQ(GetTextHeight(&font, "Wg"), onCanvas);
  const int small = GetFontHeight(nullptr, &font);
  font.SetSize(20);
  EXPECT_GT(GetTextHeight(&font, "Wg"), onCanvas);
  EXPECT_GT(GetFontHeight(nullptr, &font), small);

  // A 2 x 2 red bitmap: stretched into the rectangle, or at its own size at its top-left.
  TBitmap red;
  red.SetPixelFormat(pf24bit);
  red.SetSize(2, 2);
  red.Canvas()->Brush()->SetColor(clRed);
  red.Canvas()->FillRect({0, 0, 2, 2});
  for (bool stretch : {true, false}) {
    canvas->Brush()->SetColor(clWhite);
    canvas->FillRect({0, 0, 200, 60});
    DrawBitmapAt(canvas, &red, {10, 10, 18, 18}, false, stretch);
    EXPECT_EQ(bitmap.PixelRGB(10, 10), 0xFF0000u) << stretch;
    EXPECT_EQ(bitmap.PixelRGB(16, 16), stretch ? 0xFF0000u : 0xFFFFFFu) << stretch;
    EXPECT_EQ(bitmap.PixelRGB(18, 18), 0xFFFFFFu) << stretch;
  }
  TBitmap empty;
  DrawBitmapAt(canvas, &empty, {0, 0, 8, 8}, false, true); // nothing to draw
  DrawBitmapAt(canvas, nullptr, {0, 0, 8, 8}, false, true);
  EXPECT_EQ(bitmap.PixelRGB(0, 0), 0xFFFFFFu);
}

TEST(IEditTools, FilterKindsOnPixels) {
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TBitmap source;
  source.SetPixelFormat(pf24bit);
  source.SetSize(2, 1);
  source.Canvas()->SetPixel(0, 0, clBlack);
  source.Canvas()->SetPixel(1, 0, clWhite);
  TBitmap dest;
  struct Case {
    int kind;
    std::uint32_t first, second; // 0xRRGGBB
  } cases[] = {
      {0, 0x787878, 0xFFFFFF}, // black glyph on white: grey glyph on white
      {1, 0x000042, 0x7F7FBD}, {2, 0x000000, 0xFFFFFF}, {3, 0xFFFFFF, 0x000000},
      {4, 0x000000, 0xFFFFFF}, {5, 0x08246B, 0xFFFFFF}, // (0,0) even and no channel matches grey;
                                                        // (1,0) odd: copied
  };
  for (const Case& c : cases) {
    FilterBitmap(&source, &dest, c.kind, clGray);
    EXPECT_EQ(dest.PixelRGB(0, 0), c.first) << c.kind;
    EXPECT_EQ(dest.PixelRGB(1, 0), c.second) << c.kind;
  }
  // Blending halfway toward a colour, and with a second bitmap whose match colour keeps source.
  BlendBitmap(&source, nullptr, &dest, RGB(200, 100, 0), 50);
  EXPECT_EQ(dest.PixelRGB(0, 0), 0x643200u);
  TBitmap second;
  second.SetPixelFormat(pf24bit);
  second.SetSize(2, 1);
  second.Canvas()->SetPixel(0, 0, clRed);
  second.Canvas()->SetPixel(1, 0, clBlue);
  BlendBitmap(&source, &second, &dest, clWhite, 40); // white: second's top-left pixel
  EXPECT_EQ(dest.PixelRGB(0, 0), 0x000000u);
  EXPECT_EQ(dest.PixelRGB(1, 0), 0x9999FFu);
}

TEST(IEditTools, IntegerTextAndGlyphs) {
  for (auto [text, ok] : {std::pair{"12", true},
                          {"-3", true},
                          {"+4", true},
                          {"1.5", false},
                          {"", false},
                          {"x", false}})
    EXPECT_EQ(IsIntegerText(text), ok) << text;
  TBitmap glyph;
  EXPECT_TRUE(LoadGlyphResource("DC_BTNCOMBO", &glyph));
  EXPECT_EQ(glyph.Width(), 9);
  EXPECT_EQ(glyph.Height(), 12);
  EXPECT_TRUE(LoadGlyphResource("DC_MV_INVALIDVALUE", &glyph));
  EXPECT_EQ(glyph.Width(), 14);
  EXPECT_EQ(glyph.Height(), 14);
  EXPECT_FALSE(LoadGlyphResource("NO_SUCH", &glyph));
}

} // namespace
