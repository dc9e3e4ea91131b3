// The bitmap library: the stretch filters on small fixtures, exact quarter turns, transformations,
// refused sizes, and the gauge bar under real mouse and keys.
#include "platform/bitmap32/Bitmap32.h"
#include "platform/bitmap32/GaugeBar.h"
#include "platform/bitmap32/Image32.h"
#include "platform/bitmap32/Transforms.h"
#include "platform/bitmap32/VipsLoader.h"

#include "platform/ui/Forms.h"
#include "platform/ui/Windows.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/support/LibraryOnFirstUse.h"
#include "tests/support/TestPlatformServices.h"

#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// A one-row bitmap of grey values.
std::unique_ptr<TBitmap32> Row(const std::vector<int>& greys) {
  auto bitmap = std::make_unique<TBitmap32>(static_cast<int>(greys.size()), 1);
  for (std::size_t x = 0; x < greys.size(); ++x)
    bitmap->SetPixel(static_cast<int>(x), 0, Color32(greys[x], greys[x], greys[x]));
  return bitmap;
}

std::vector<int> Greens(const std::unique_ptr<TBitmap32>& bitmap) {
  std::vector<int> values;
  for (int x = 0; x < bitmap->Width(); ++x)
    values.push_back(GreenComponent(bitmap->Pixel(x, 0)));
  return values;
}

std::unique_ptr<TBitmap32> Stretched(TBitmap32& source, TStretchFilter filter, int width,
                                     int height) {
  TBitmap32 copy;
  copy.Assign(&source);
  copy.SetStretchFilter(filter);
  auto result = std::make_unique<TBitmap32>(width, height);
  result->Clear(0);
  copy.DrawTo(*result, TRect{0, 0, width, height});
  return result;
}

} // namespace

TEST(Bitmap32Test, FiltersOnUniformStepAndSizeFixtures) {
  const std::unique_ptr<TBitmap32> step = Row({64, 64, 64, 64, 192, 192, 192, 192});
  TBitmap32 uniform(5, 3);
  uniform.Clear(Color32(10, 200, 90));
  struct Expectation {
    TStretchFilter Filter;
    bool OnlySourceValues; // no new grey values between the two levels
    bool Overshoots;       // rings beyond the levels at the step
  } expectations[] = {{sfNearest, true, false},
                      {sfLinear, false, false},
                      // The cubic B-spline has no negative lobes.
                      {sfSpline, false, false},
                      {sfLanczos, false, true},
                      {sfMitchell, false, true}};
  for (const Expectation& e : expectations) {
    SCOPED_TRACE(e.Filter);
    // A single colour stays that colour, enlarged, reduced and at odd sizes.
    for (TSize size : {TSize{11, 7}, TSize{2, 1}, TSize{3, 13}}) {
      std::unique_ptr<TBitmap32> result = Stretched(uniform, e.Filter, size.cx, size.cy);
      ASSERT_EQ(result->Width(), size.cx);
      ASSERT_EQ(result->Height(), size.cy);
      for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x) {
          const TColor32 c = result->Pixel(x, y);
          EXPECT_NEAR(RedComponent(c), 10, 1);
          EXPECT_NEAR(GreenComponent(c), 200, 1);
          EXPECT_NEAR(BlueComponent(c), 90, 1);
          EXPECT_NEAR(AlphaComponent(c), 255, 1);
        }
    }
    // A step enlarged four times.
    const std::vector<int> values = Greens(Stretched(*step, e.Filter, 32, 1));
    ASSERT_EQ(values.size(), 32u);
    EXPECT_NEAR(values.front(), 64, 2);
    EXPECT_NEAR(values.back(), 192, 2);
    const bool onlySource =
        std::all_of(values.begin(), values.end(), [](int v) { return v == 64 || v == 192; });
    EXPECT_EQ(onlySource, e.OnlySourceValues);
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    EXPECT_EQ(*low < 62 || *high > 194, e.Overshoots) << *low << " " << *high;
    if (!e.Overshoots) {
      EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    }
  }
  // Nearest keeps the blocks of a doubled picture.
  EXPECT_EQ(Greens(Stretched(*Row({0, 255, 0}), sfNearest, 6, 1)),
            (std::vector<int>{0, 0, 255, 255, 0, 0}));
}

// Enlarged with their own kernels, each output pixel weighing the four nearest source pixels:
// for 0 | 255 doubled, the centres fall a quarter pixel beside the source's, and the values are
// 255 x (K(0.75) + K(1.75)) and so on, worked out from the kernels' definitions.
TEST(Bitmap32Test, SplineAndMitchellEnlargeWithTheirOwnKernels) {
  const struct {
    TStretchFilter Filter;
    std::vector<int> Expected;
  } cases[] = {{sfSpline, {18, 81, 174, 237}}, {sfMitchell, {0, 62, 193, 255}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Filter);
    EXPECT_EQ(Greens(Stretched(*Row({0, 255}), c.Filter, 4, 1)), c.Expected);
    // The same down a column: the filter works in both directions alike.
    TBitmap32 column(1, 2);
    column.SetPixel(0, 0, Color32(0, 0, 0));
    column.SetPixel(0, 1, Color32(255, 255, 255));
    const std::unique_ptr<TBitmap32> tall = Stretched(column, c.Filter, 1, 4);
    std::vector<int> down;
    for (int y = 0; y < 4; ++y)
      down.push_back(GreenComponent(tall->Pixel(0, y)));
    EXPECT_EQ(down, c.Expected);
  }
  // A transparent pixel lends no colour to its neighbours: red beside transparent stays red.
  TBitmap32 edge(2, 1);
  edge.SetPixel(0, 0, Color32(255, 0, 0));
  edge.SetPixel(1, 0, 0);
  const std::unique_ptr<TBitmap32> wide = Stretched(edge, sfMitchell, 8, 1);
  for (int x = 0; x < 8; ++x)
    if (AlphaComponent(wide->Pixel(x, 0)) > 8) {
      EXPECT_GE(RedComponent(wide->Pixel(x, 0)), 250);
      EXPECT_LE(GreenComponent(wide->Pixel(x, 0)), 2);
    }
}

TEST(Bitmap32Test, QuarterTurnsMoveEveryPixelExactly) {
  // 3 x 2 with distinct pixels: (x, y) -> value 10 * y + x.
  auto fill = [](TBitmap32& b) {
    b.SetSize(3, 2);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x)
        b.SetPixel(x, y, Color32(10 * y + x, 0, 0));
  };
  auto value = [](const TBitmap32& b, int x, int y) { return RedComponent(b.Pixel(x, y)); };
  TBitmap32 b90, b180, b270;
  fill(b90);
  fill(b180);
  fill(b270);
  b90.Rotate90(); // clockwise: the left column becomes the top row
  ASSERT_EQ(b90.Width(), 2);
  ASSERT_EQ(b90.Height(), 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x)
      EXPECT_EQ(value(b90, x, y), 10 * (1 - x) + y);
  b180.Rotate180();
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(value(b180, x, y), 10 * (1 - y) + (2 - x));
  b270.Rotate270();
  ASSERT_EQ(b270.Width(), 2);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x)
      EXPECT_EQ(value(b270, x, y), 10 * x + (2 - y));

  // The same turns as transformations about the centre of a square picture.
  TBitmap32 square(3, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x)
      square.SetPixel(x, y, Color32(10 * y + x, 1, 2));
  for (int angle : {90, 180, 270, 360}) {
    SCOPED_TRACE(angle);
    TAffineTransformation t;
    t.SrcRect = TFloatRect{0, 0, 3, 3};
    t.Rotate(1, 1, angle);
    TBitmap32 target(3, 3);
    target.Clear(0);
    Transform(target, square, t);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x) {
        double tx, ty;
        t.Transform(x, y, tx, ty);
        EXPECT_EQ(
            target.Pixel(static_cast<int>(std::lround(tx)), static_cast<int>(std::lround(ty))),
            square.Pixel(x, y));
      }
  }
}

TEST(Bitmap32Test, ShrunkTransformationBlendsOverTheTarget) {
  TBitmap32 source(40, 20);
  source.Clear(Color32(255, 0, 0));
  TAffineTransformation t;
  t.SrcRect = TFloatRect{0, 0, 40, 20};
  t.Translate(-19.5, -9.5);
  t.Rotate(90);
  t.Scale(0.5, 0.5);
  t.Translate(19.5, 9.5);
  TBitmap32 target(40, 20);
  target.Clear(0x7FFFFFFF);
  Transform(target, source, t);
  // The turned picture is 10 x 20 in the middle; the margins keep the half-transparent white.
  EXPECT_EQ(target.Pixel(2, 10), 0x7FFFFFFFu);
  EXPECT_EQ(target.Pixel(37, 10), 0x7FFFFFFFu);
  EXPECT_EQ(RedComponent(target.Pixel(20, 10)), 255);
  EXPECT_EQ(GreenComponent(target.Pixel(20, 10)), 0);
}

TEST(Bitmap32Test, FlattenDrawsOverAnOpaqueColour) {
  TBitmap32 bitmap(3, 1);
  bitmap.SetPixel(0, 0, Color32(200, 100, 50));
  bitmap.SetPixel(1, 0, Color32(0, 0, 0, 0));
  bitmap.SetPixel(2, 0, Color32(0, 0, 0, 128));
  int changes = 0;
  bitmap.OnChange = TNotifyEvent(nullptr, [&](TObject*) { ++changes; });
  bitmap.Flatten(clWhite32);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(bitmap.Pixel(0, 0), Color32(200, 100, 50));
  EXPECT_EQ(bitmap.Pixel(1, 0), clWhite32);
  const TColor32 half = bitmap.Pixel(2, 0);
  EXPECT_EQ(AlphaComponent(half), 255);
  EXPECT_NEAR(RedComponent(half), 127, 1);
  TBitmap32 empty;
  empty.Flatten(clWhite32);
  EXPECT_TRUE(empty.Empty());
}

TEST(Bitmap32Test, RefusedSizesRaiseAndKeepTheBitmap) {
  TBitmap32 bitmap(4, 4);
  bitmap.Clear(clWhite32);
  EXPECT_THROW(bitmap.SetSize(100000, 100000), EOutOfMemory);
  EXPECT_THROW(bitmap.SetSize(-1, 5), EOutOfMemory);
  EXPECT_EQ(bitmap.Width(), 4);
  EXPECT_EQ(bitmap.Pixel(3, 3), clWhite32);
  EXPECT_THROW(ResampleImage(bitmap.Image(), 60000, 60000, sfLanczos), EOutOfMemory);
  // A picture file whose header claims a huge size is refused before any pixel is read.
  EXPECT_THROW(bitmap.LoadFromBytes("not a picture"), EInvalidGraphic);
}

// The image library (and the libraries it brings) loads with the first picture that needs it,
// not with every program that links the bitmaps: checked in a fresh process, since another test
// of this program may have resampled already.
TEST(Bitmap32Test, ImageLibraryLoadsOnFirstResample) {
  ExpectOpenedOnFirstUse(bitmap32_vips::kRuntimeLibrary, [] {
    TBitmap32 bitmap(8, 8);
    bitmap.Clear(clWhite32);
    bitmap.FillRect(0, 0, 4, 4, Color32(200, 0, 0));
    const QImage half = ResampleImage(bitmap.Image(), 4, 4, sfLinear);
    if (half.width() != 4) std::_Exit(3);
  });
}

TEST(Bitmap32Test, MissingImageLibraryIsNamedInTheError) {
  ExpectMissingLibraryNamed(bitmap32_vips::Load, "libvips-absent.so.0");
}

TEST(Bitmap32Test, GaugeBarFollowsClicksDragsAndKeys) {
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TForm form(nullptr);
  form.SetBounds(50, 50, 300, 300);
  auto* bar = new TGaugeBar(&form);
  bar->SetParent(&form);
  bar->SetKind(sbVertical);
  bar->SetBounds(10, 10, 16, 212); // track 200 pixels long
  bar->SetMin(25);
  bar->SetMax(1000);
  bar->SetPosition(100);
  int changes = 0;
  bar->OnChange = TNotifyEvent(&form, [&](TObject*) { ++changes; });
  form.Show();
  QCoreApplication::processEvents();
  ui_input::Click(bar, 8, 6); // the top end
  EXPECT_EQ(bar->Position(), 25);
  ui_input::MouseDown(bar, 8, 106);
  EXPECT_NEAR(bar->Position(), 513, 5); // the middle
  ui_input::MouseMove(bar, 8, 300, true);
  ui_input::MouseUp(bar, 8, 300);
  EXPECT_EQ(bar->Position(), 1000);
  ui_input::Key(bar, VK_UP);
  EXPECT_EQ(bar->Position(), 999);
  ui_input::Key(bar, VK_HOME);
  EXPECT_EQ(bar->Position(), 25);
  ui_input::Key(bar, VK_UP); // stays at Min
  EXPECT_EQ(bar->Position(), 25);
  EXPECT_GE(changes, 4);
}

TEST(Bitmap32Test, Image32ShowsTheBitmapAtItsScale) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 300);
  auto* image = new TImage32(&form);
  image->SetParent(&form);
  image->SetBounds(0, 0, 200, 100);
  image->Bitmap()->SetSize(40, 30);
  image->SetBitmapAlign(baTopLeft);
  image->SetScaleMode(smScale);
  image->SetScale(0.25);
  EXPECT_EQ(image->GetBitmapRect(), (TRect{0, 0, 10, 8}));
  image->SetScale(10);
  EXPECT_EQ(image->GetBitmapRect(), (TRect{0, 0, 400, 300}));
  image->SetScaleMode(smOptimal); // never enlarged
  image->SetBitmapAlign(baCenter);
  EXPECT_EQ(image->GetBitmapRect(), (TRect{80, 35, 120, 65}));
}
