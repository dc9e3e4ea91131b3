// Canvas pixels on bitmaps: the platform's edge and end-point rules, DrawText, DrawEdge, colours.
#include "platform/ui/Graphics.h"

#include "platform/rtl/Streams.h"
#include "platform/ui/Windows.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

namespace {

std::unique_ptr<TBitmap> WhiteBitmap(int w, int h) {
  auto b = std::make_unique<TBitmap>();
  b->SetSize(w, h);
  b->Canvas()->Brush()->SetColor(clWhite);
  b->Canvas()->FillRect(Rect(0, 0, w, h));
  return b;
}

// 0x00RRGGBB of a colour value, for comparisons with PixelRGB.
std::uint32_t Rgb(TColor c) {
  TColor v = ColorToRGB(c);
  return (GetRValue(v) << 16) | (GetGValue(v) << 8) | GetBValue(v);
}

TEST(Colors, SystemColoursComeFromTheFixedTable) {
  EXPECT_EQ(clRed, 255);
  EXPECT_EQ(static_cast<std::uint32_t>(clBtnFace), 0x8000000Fu);
  EXPECT_EQ(ColorToRGB(clBtnFace), static_cast<TColor>(GetSysColor(COLOR_BTNFACE)));
  EXPECT_EQ(ColorToRGB(clWindow), clWhite);
  EXPECT_EQ(ColorToRGB(clNone), clNone);
  EXPECT_EQ(ColorIdents().size(), 42u);
  EXPECT_EQ(StringToColor("clRed"), clRed);
  EXPECT_EQ(StringToColor("$00FF0000"), clBlue);
  EXPECT_EQ(ColorToString(clInfoBk), "clInfoBk");
  EXPECT_THROW(StringToColor("notacolour"), EConvertError);
}

TEST(Canvas, LinesExcludeTheirEndPointAndRectanglesTheirRightAndBottom) {
  auto b = WhiteBitmap(20, 20);
  TCanvas* c = b->Canvas();
  c->Pen()->SetColor(clBlack);
  c->MoveTo(2, 2);
  c->LineTo(10, 2);
  EXPECT_EQ(b->PixelRGB(2, 2), 0u);
  EXPECT_EQ(b->PixelRGB(9, 2), 0u);
  EXPECT_EQ(b->PixelRGB(10, 2), 0xFFFFFFu);
  // A diagonal line ends one pixel short too.
  c->MoveTo(0, 5);
  c->LineTo(5, 10);
  EXPECT_EQ(b->PixelRGB(4, 9), 0u);
  EXPECT_EQ(b->PixelRGB(5, 10), 0xFFFFFFu);

  c->Brush()->SetColor(clRed);
  c->FillRect(Rect(12, 12, 15, 15));
  EXPECT_EQ(b->PixelRGB(14, 14), 0xFF0000u);
  EXPECT_EQ(b->PixelRGB(15, 14), 0xFFFFFFu);
  EXPECT_EQ(b->PixelRGB(14, 15), 0xFFFFFFu);

  // Rectangle: outline in the pen colour on x1..x2-1, inside in the brush colour.
  auto r = WhiteBitmap(10, 10);
  r->Canvas()->Pen()->SetColor(clBlue);
  r->Canvas()->Brush()->SetColor(clLime);
  r->Canvas()->Rectangle(1, 1, 6, 6);
  EXPECT_EQ(r->PixelRGB(1, 1), 0x0000FFu);
  EXPECT_EQ(r->PixelRGB(5, 5), 0x0000FFu);
  EXPECT_EQ(r->PixelRGB(6, 6), 0xFFFFFFu);
  EXPECT_EQ(r->PixelRGB(3, 3), 0x00FF00u);
}

TEST(Canvas, PixelsAndXorModes) {
  auto b = WhiteBitmap(30, 30);
  TCanvas* c = b->Canvas();
  c->SetPixel(10, 20, clBlue);
  EXPECT_EQ(c->Pixels(10, 20), clBlue);
  EXPECT_EQ(c->Pixels(100, 100), clNone);
  // A focus rectangle drawn twice leaves no trace.
  c->DrawFocusRect(Rect(2, 2, 12, 12));
  bool changed = false;
  for (int x = 2; x < 12; ++x)
    changed |= b->PixelRGB(x, 2) != 0xFFFFFFu;
  EXPECT_TRUE(changed);
  c->DrawFocusRect(Rect(2, 2, 12, 12));
  for (int x = 2; x < 12; ++x)
    EXPECT_EQ(b->PixelRGB(x, 2), 0xFFFFFFu);
  // pmXor with a black pen inverts nothing; with white it inverts.
  c->Pen()->SetMode(pmXor);
  c->Pen()->SetColor(clWhite);
  c->MoveTo(0, 25);
  c->LineTo(5, 25);
  EXPECT_EQ(b->PixelRGB(0, 25), 0u);
}

TEST(Canvas, ShapesNearTheIntegerLimitsCoverTheSurface) {
  // Coordinates a script may pass: the shapes reach over the whole bitmap, nothing overflows
  // and no line is walked beyond what can be seen.
  const int lo = INT_MIN, hi = INT_MAX;
  struct Case {
    const char* name;
    std::function<void(TCanvas*)> draw;
    int x, y; // a pixel the shape must cover
  } cases[] = {
      {"Ellipse", [&](TCanvas* c) { c->Ellipse(lo, lo, hi, hi); }, 10, 10},
      {"Rectangle", [&](TCanvas* c) { c->Rectangle(lo, lo, hi, hi); }, 10, 10},
      {"RoundRect", [&](TCanvas* c) { c->RoundRect(lo, lo, hi, hi, hi, hi); }, 10, 10},
      {"FillRect", [&](TCanvas* c) { c->FillRect(Rect(lo, lo, hi, hi)); }, 19, 19},
      {"Polygon",
       [&](TCanvas* c) {
         c->Polygon({{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}});
       },
       3, 3},
      {"LineTo",
       [&](TCanvas* c) {
         c->MoveTo(lo, 7);
         c->LineTo(hi, 7);
       },
       15, 7},
      {"Polyline",
       [&](TCanvas* c) {
         c->Polyline({{4, lo}, {4, hi}});
       },
       4, 12},
  };
  for (const Case& k : cases) {
    auto b = WhiteBitmap(20, 20);
    TCanvas* c = b->Canvas();
    c->Pen()->SetColor(clBlue);
    c->Pen()->SetWidth(hi);
    c->Pen()->SetWidth(1);
    c->Brush()->SetColor(clBlue);
    k.draw(c);
    EXPECT_EQ(b->PixelRGB(k.x, k.y), 0x0000FFu) << k.name;
  }
  // The rest of the canvas calls take the limits too.
  auto b = WhiteBitmap(20, 20);
  TCanvas* c = b->Canvas();
  c->Pen()->SetWidth(hi);
  c->Rectangle(lo, lo, hi, hi);
  c->Ellipse(hi, hi, lo, lo);
  c->DrawFocusRect(Rect(lo, lo, hi, hi));
  c->FrameRect(Rect(lo, lo, hi, hi));
  c->TextOut(hi, hi, "x");
  c->TextOut(lo, lo, "x");
  c->TextRect(Rect(lo, lo, hi, hi), lo, lo, "x");
  c->SetPixel(hi, lo, clRed);
  EXPECT_EQ(c->Pixels(lo, hi), clNone);
  TBitmap small;
  small.SetSize(2, 2);
  c->Draw(hi, hi, &small);
  c->StretchDraw(Rect(lo, lo, hi, hi), &small);
}

TEST(Canvas, DrawEdgeAndFrame3D) {
  auto b = WhiteBitmap(10, 10);
  HDC dc = b->Canvas()->Handle();
  TRect r = Rect(0, 0, 10, 10);
  DrawEdge(dc, r, EDGE_RAISED, BF_RECT | BF_ADJUST | BF_MIDDLE);
  EXPECT_EQ(r, Rect(2, 2, 8, 8));
  // Raised: outer light/dark-shadow, inner highlight/shadow; the far corners go to the dark side.
  EXPECT_EQ(b->PixelRGB(0, 0), Rgb(cl3DLight));
  EXPECT_EQ(b->PixelRGB(9, 0), Rgb(cl3DDkShadow));
  EXPECT_EQ(b->PixelRGB(0, 9), Rgb(cl3DDkShadow));
  EXPECT_EQ(b->PixelRGB(1, 1), Rgb(clBtnHighlight));
  EXPECT_EQ(b->PixelRGB(8, 8), Rgb(clBtnShadow));
  EXPECT_EQ(b->PixelRGB(5, 5), Rgb(clBtnFace));
  // An inner edge alone takes the outer ring.
  auto s = WhiteBitmap(6, 6);
  TRect r2 = Rect(0, 0, 6, 6);
  DrawEdge(s->Canvas()->Handle(), r2, BDR_SUNKENINNER, BF_RECT);
  EXPECT_EQ(s->PixelRGB(0, 0), Rgb(cl3DDkShadow));
  EXPECT_EQ(s->PixelRGB(5, 5), Rgb(cl3DLight));

  auto f = WhiteBitmap(8, 8);
  TRect r3 = Rect(0, 0, 8, 8);
  Frame3D(f->Canvas(), r3, clRed, clBlue, 1);
  EXPECT_EQ(r3, Rect(1, 1, 7, 7));
  EXPECT_EQ(f->PixelRGB(0, 0), 0xFF0000u);
  EXPECT_EQ(f->PixelRGB(0, 6), 0xFF0000u);
  EXPECT_EQ(f->PixelRGB(0, 7), 0x0000FFu); // the bottom line runs through the bottom-left corner
  EXPECT_EQ(f->PixelRGB(7, 0), 0x0000FFu);
  EXPECT_EQ(f->PixelRGB(7, 7), 0x0000FFu);
}

// Leftmost / rightmost / lowest column or row holding a non-white pixel inside a rectangle.
struct Ink {
  int Left = 1 << 30, Right = -1, Top = 1 << 30, Bottom = -1;
  bool Any() const { return Right >= 0; }
};
Ink InkIn(const TBitmap& b, TRect r) {
  Ink ink;
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x)
      if (b.PixelRGB(x, y) != 0xFFFFFFu) {
        ink.Left = std::min(ink.Left, x);
        ink.Right = std::max(ink.Right, x);
        ink.Top = std::min(ink.Top, y);
        ink.Bottom = std::max(ink.Bottom, y);
      }
  return ink;
}

TEST(Canvas, DrawTextWrapsClipsAndShortens) {
  auto b = WhiteBitmap(200, 100);
  TCanvas* c = b->Canvas();
  c->Font()->SetName("Arial");
  c->Font()->SetSize(10);
  c->Brush()->SetStyle(bsClear);
  const int lineHeight = c->TextHeight("Wg");
  const int wordWidth = c->TextWidth("Wort");
  ASSERT_GT(lineHeight, 8);

  // Three words in a box two words wide: two lines.
  TRect box = Rect(0, 0, c->TextWidth("Wort Wort") + 2, 100);
  TRect calc = box;
  DrawText(c->Handle(), "Wort Wort Wort", calc, DT_WORDBREAK | DT_CALCRECT);
  EXPECT_EQ(calc.Height(), 2 * lineHeight);
  DrawText(c->Handle(), "Wort Wort Wort", box, DT_WORDBREAK);
  Ink ink = InkIn(*b, Rect(0, 0, 200, 100));
  ASSERT_TRUE(ink.Any());
  EXPECT_GE(ink.Bottom, lineHeight);     // something on the second line
  EXPECT_LT(ink.Bottom, 2 * lineHeight); // nothing on a third

  // Single line with end ellipsis stays inside its rectangle.
  auto e = WhiteBitmap(200, 30);
  e->Canvas()->Font()->Assign(c->Font());
  TRect narrow = Rect(10, 0, 10 + wordWidth, 30);
  DrawText(e->Canvas()->Handle(), "Wort Wort Wort Wort", narrow, DT_SINGLELINE | DT_END_ELLIPSIS);
  Ink shortened = InkIn(*e, Rect(0, 0, 200, 30));
  ASSERT_TRUE(shortened.Any());
  EXPECT_GE(shortened.Left, 10);
  EXPECT_LT(shortened.Right, 10 + wordWidth);
  AnsiString modified;
  TRect again = narrow;
  DrawText(e->Canvas()->Handle(), "Wort Wort Wort Wort", again,
           DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING, &modified);
  EXPECT_EQ(modified.substr(modified.size() - 3), "...");

  // Centred both ways: the ink is balanced inside the rectangle.
  auto m = WhiteBitmap(100, 40);
  m->Canvas()->Font()->Assign(c->Font());
  TRect whole = Rect(0, 0, 100, 40);
  DrawText(m->Canvas()->Handle(), "I", whole, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  Ink mid = InkIn(*m, whole);
  EXPECT_NEAR((mid.Left + mid.Right) / 2.0, 50, 3);
  EXPECT_NEAR((mid.Top + mid.Bottom) / 2.0, 20, 4);
}

TEST(Bitmap, ScanLinesFollowThePixelFormat) {
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(4, 2);
  b.Canvas()->SetPixel(1, 0, RGB(10, 20, 30));
  const std::uint8_t* row = b.ScanLine(0);
  EXPECT_EQ(row[3], 30); // B, G, R
  EXPECT_EQ(row[4], 20);
  EXPECT_EQ(row[5], 10);
  EXPECT_THROW(b.ScanLine(2), EInvalidGraphicOperation);
  // tmAuto: the bottom-left pixel is the transparent colour.
  b.Canvas()->SetPixel(0, 1, clFuchsia);
  EXPECT_EQ(b.TransparentColor(), clFuchsia);

  // Saved and loaded through a stream, the pixels survive.
  TMemoryStream stream;
  b.SaveToStream(&stream);
  stream.SetPosition(0);
  TBitmap loaded;
  loaded.LoadFromStream(&stream);
  EXPECT_EQ(loaded.Width(), 4);
  EXPECT_EQ(loaded.PixelRGB(1, 0), 0x0A141Eu);
  TStringStream junk("not a bitmap");
  EXPECT_THROW(loaded.LoadFromStream(&junk), EInvalidGraphic);
}

TEST(Bitmap, TransparentDrawSkipsTheKeyColour) {
  TBitmap glyph;
  glyph.SetSize(2, 2);
  glyph.Canvas()->Brush()->SetColor(clFuchsia);
  glyph.Canvas()->FillRect(Rect(0, 0, 2, 2));
  glyph.Canvas()->SetPixel(1, 0, clBlack);
  glyph.SetTransparent(true);
  auto target = WhiteBitmap(4, 4);
  target->Canvas()->Draw(1, 1, &glyph);
  EXPECT_EQ(target->PixelRGB(1, 1), 0xFFFFFFu);
  EXPECT_EQ(target->PixelRGB(2, 1), 0u);
}

TEST(Picture, ChoosesTheGraphicByExtension) {
  TPicture picture;
  EXPECT_THROW(picture.LoadFromFile("bild.xyz"), EInvalidGraphic);
  TMetafile meta;
  meta.SetWidth(10);
  meta.SetHeight(10);
  {
    auto canvas = meta.CreateRecordingCanvas();
    canvas->Brush()->SetColor(clRed);
    canvas->FillRect(Rect(0, 0, 10, 10));
  }
  auto b = WhiteBitmap(20, 20);
  b->Canvas()->StretchDraw(Rect(0, 0, 20, 20), &meta);
  EXPECT_EQ(b->PixelRGB(15, 15), 0xFF0000u);
  picture.SetGraphic(&meta);
  EXPECT_EQ(picture.Width(), 10);
  ASSERT_NE(picture.Bitmap(), nullptr); // replaces the metafile by a bitmap
  EXPECT_EQ(picture.Width(), 0);
}

} // namespace

namespace {

TEST(Regions, ShapesAndCombinations) {
  HRGN round = CreateRoundRectRgn(0, 0, 20, 20, 10, 10);
  EXPECT_FALSE(PtInRegion(round, 0, 0)); // the corner is cut
  EXPECT_TRUE(PtInRegion(round, 10, 10));
  EXPECT_TRUE(PtInRegion(round, 10, 0));
  HRGN rect = CreateRectRgn(0, 0, 10, 10);
  HRGN both = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(CombineRgn(both, round, rect, RGN_OR), COMPLEXREGION);
  EXPECT_TRUE(PtInRegion(both, 0, 0));
  CombineRgn(both, round, rect, RGN_DIFF);
  EXPECT_FALSE(PtInRegion(both, 5, 5));
  EXPECT_TRUE(PtInRegion(both, 15, 15));
  TRect box;
  GetRgnBox(rect, box);
  EXPECT_EQ(box, Rect(0, 0, 10, 10));
  HRGN empty = CreateRectRgn(5, 5, 5, 10);
  EXPECT_EQ(GetRgnBox(empty, box), NULLREGION);
  // A clip region limits drawing; a triangle region keeps its slanted edge.
  auto b = std::make_unique<TBitmap>();
  b->SetSize(10, 10);
  HRGN triangle = CreatePolygonRgn({{0, 0}, {10, 0}, {0, 10}}, ALTERNATE);
  SelectClipRgn(b->Canvas()->Handle(), triangle);
  b->Canvas()->Brush()->SetColor(clRed);
  b->Canvas()->FillRect(Rect(0, 0, 10, 10));
  EXPECT_EQ(b->PixelRGB(1, 1), 0xFF0000u);
  EXPECT_EQ(b->PixelRGB(8, 8), 0xFFFFFFu);
  for (HRGN r : {round, rect, both, empty, triangle})
    DeleteObject(r);
}

// On screen (smoothed text) a capital umlaut keeps a blank row between its dots and the letter at
// the dialogs' font sizes; merged, "Übernehmen" reads "Obernehmen".
TEST(Canvas, CapitalUmlautDotsStandApartFromTheLetter) {
  for (int height : {-11, -12, -13}) {
    SCOPED_TRACE(height);
    auto b = WhiteBitmap(20, 24);
    b->Canvas()->Font()->SetName("MS Sans Serif");
    b->Canvas()->Font()->SetHeight(height);
    b->Canvas()->TextOut(4, 4, "\xDC"); // capital U with diaeresis in code page 1252
    std::vector<bool> inked;
    for (int y = 0; y < 24; ++y) {
      bool ink = false;
      for (int x = 0; x < 20; ++x) {
        const std::uint32_t rgb = b->PixelRGB(x, y);
        ink = ink || ((rgb >> 8) & 0xFF) < 200;
      }
      inked.push_back(ink);
    }
    // Rows with ink: the dots, then a gap, then the letter.
    int runs = 0;
    for (std::size_t y = 0; y < inked.size(); ++y)
      if (inked[y] && (y == 0 || !inked[y - 1])) ++runs;
    EXPECT_EQ(runs, 2);
  }
}

TEST(Canvas, PrefixUnderlineAndMulDiv) {
  auto b = WhiteBitmap(60, 20);
  b->Canvas()->Font()->SetName("Arial");
  b->Canvas()->Font()->SetSize(10);
  b->Canvas()->Brush()->SetStyle(bsClear);
  TRect r = Rect(0, 0, 60, 20);
  DrawText(b->Canvas()->Handle(), "&W", r, DT_SINGLELINE);
  TRect plain = Rect(0, 0, 60, 20);
  auto p = WhiteBitmap(60, 20);
  p->Canvas()->Font()->Assign(b->Canvas()->Font());
  p->Canvas()->Brush()->SetStyle(bsClear);
  DrawText(p->Canvas()->Handle(), "W", plain, DT_SINGLELINE);
  // The prefixed text is the plain text plus an underline below it.
  int extra = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 60; ++x)
      extra += b->PixelRGB(x, y) != p->PixelRGB(x, y);
  EXPECT_GT(extra, 3);
  EXPECT_EQ(MulDiv(7, 3, 2), 11); // 10.5 rounds away from zero
  EXPECT_EQ(MulDiv(-7, 3, 2), -11);
  EXPECT_EQ(MulDiv(1, 1, 0), -1);
}

} // namespace

TEST(Bitmap, KeepsItsSizeWhileOneSideIsZeroAndItsPixelsWhateverTheOrderOfSetUp) {
  // Width first, then Height, from an empty bitmap; and the other way round.
  for (bool widthFirst : {true, false}) {
    SCOPED_TRACE(widthFirst ? "width first" : "height first");
    TBitmap b;
    if (widthFirst) {
      b.SetWidth(12);
      EXPECT_EQ(b.Width(), 12);
      EXPECT_EQ(b.Height(), 0);
      EXPECT_TRUE(b.Empty());
      b.SetHeight(5);
    } else {
      b.SetHeight(5);
      EXPECT_EQ(b.Height(), 5);
      b.SetWidth(12);
    }
    EXPECT_EQ(b.Width(), 12);
    EXPECT_EQ(b.Height(), 5);
    EXPECT_FALSE(b.Empty());
  }
  // Dropping one side to 0 and back keeps the other; a copy keeps the pending side too.
  TBitmap b;
  b.SetSize(8, 6);
  b.SetHeight(0);
  EXPECT_EQ(b.Width(), 8);
  TBitmap copy;
  copy.Assign(&b);
  EXPECT_EQ(copy.Width(), 8);
  b.SetHeight(3);
  EXPECT_EQ(b.Width(), 8);
  EXPECT_EQ(b.Height(), 3);

  // A canvas fetched while the bitmap was empty draws on the pixels it has later, and a pixel
  // set reads back as set, in every pixel format.
  for (TPixelFormat format : {pfDevice, pf1bit, pf8bit, pf24bit, pf32bit}) {
    SCOPED_TRACE(static_cast<int>(format));
    TBitmap p;
    TCanvas* canvas = p.Canvas();
    p.SetPixelFormat(format);
    p.SetWidth(4);
    p.SetHeight(3);
    canvas->SetPixel(2, 1, clBlack);
    canvas->SetPixel(3, 2, clWhite);
    EXPECT_EQ(canvas->Pixels(2, 1), clBlack);
    EXPECT_EQ(canvas->Pixels(3, 2), clWhite);
    EXPECT_EQ(p.PixelRGB(2, 1), 0u);
    EXPECT_EQ(canvas->Pixels(4, 0), clNone); // outside
  }
}
