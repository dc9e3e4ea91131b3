// Measuring and painting of owner-drawn menu items, checked against pixels of the real menu
// window.
#include "common/oxMenuPaint.h"

#include "platform/ui/Forms.h"
#include "tests/support/TestPlatformServices.h"
#include "tests/platform/ui/support/UiInput.h"

#include <gtest/gtest.h>

namespace {

using ui_input::Rgb;

class OxMenuPaintTest : public ::testing::Test {
protected:
  OxMenuPaintTest() {
    form.SetBounds(100, 100, 300, 200);
    form.Show();
    menu = new ToxPopupMenu(&form);
  }
  ~OxMenuPaintTest() override {
    ui_hooks::MenuOpened = nullptr;
    form.Hide();
  }
  ToxMenuItem* Add(const char* caption) {
    auto* item = new ToxMenuItem(&form);
    item->SetCaption(caption);
    menu->Items()->Add(item);
    return item;
  }
  // Shows the menu, presses the keys, and keeps its picture and item rectangles (client
  // coordinates of the menu window).
  void Show(const std::vector<int>& keys = {}) {
    rects.clear();
    ui_hooks::MenuOpened = [&](HMENU, TWinControl* window) {
      for (int key : keys)
        ui_input::Key(&form, key);
      GrabWindow(window, picture);
      const TPoint origin = window->ClientToScreen(Point(0, 0));
      TRect r;
      for (unsigned i = 0; GetMenuItemRect(menu->Items(), i, r); ++i) {
        OffsetRect(r, -origin.X, -origin.Y);
        rects.push_back(r);
      }
      EndMenu();
    };
    menu->Popup(120, 120);
    ui_hooks::MenuOpened = nullptr;
  }
  std::uint32_t At(int x, int y) { return picture.PixelRGB(x, y); }
  bool Contains(const TRect& r, std::uint32_t colour) {
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x)
        if (At(x, y) == colour) return true;
    return false;
  }
  // Text metrics of the system menu font.
  TSize Measure(const AnsiString& text) {
    TBitmap scratch;
    scratch.SetSize(1, 1);
    TCanvas* canvas = scratch.Canvas();
    AssignSystemMenuFont(canvas->Font());
    canvas->RequiredState({csHandleValid, csFontValid});
    TRect r = Rect(0, 0, 0, 0);
    DrawText(canvas->Handle(), text, r, DT_CALCRECT | DT_EXPANDTABS);
    TTextMetric metrics;
    GetTextMetrics(canvas->Handle(), metrics);
    return TSize{r.Width(), std::max(r.Height(), 11 + metrics.tmInternalLeading)};
  }

  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TForm form{nullptr};
  ToxPopupMenu* menu;
  TBitmap picture;
  std::vector<TRect> rects;
};

TEST_F(OxMenuPaintTest, MeasuresTextShortcutsSeparatorsAndBanners) {
  ToxMenuItem* copy = Add("Kopieren");
  copy->SetShortCut(ShortCut('C', {ssCtrl}));
  Show();
  ASSERT_EQ(rects.size(), 1u);
  const TSize text = Measure("Kopieren\tStrg+C");
  const int check = GetSystemMetrics(SM_CXMENUCHECK);
  EXPECT_EQ(rects[0].Height(), text.cy + 4);
  // What the item asks for; the system adds its check-mark width to it.
  EXPECT_EQ(rects[0].Width() - check, text.cx + 4 + 22 + 5 - check);
  // Multi-line captions grow by their lines.
  copy->SetCaption("Zeile eins||Zeile zwei");
  Show();
  EXPECT_EQ(rects[0].Height(), Measure("Zeile eins\r\nZeile zwei").cy + 4);
  // A separator that comes first under a horizontal banner: 8 plus the banner's width.
  auto* line = new ToxMenuItem(&form);
  line->SetCaption("-");
  menu->Items()->Insert(0, line);
  menu->SetOptions(menu->Options() + ToxmOptions{oxmBanner});
  menu->Banner()->SetWidth(20);
  Show();
  EXPECT_EQ(rects[0].Height(), 8 + 20);
  // Win97 adds the height to the width and always leaves out the check-mark column.
  menu->SetOptions(ToxmOptions{});
  menu->Items()->Remove(line);
  delete line;
  copy->SetCaption("Kopieren");
  Show();
  const int win95 = rects[0].Width();
  menu->SetStyle(oxmWin97);
  Show();
  EXPECT_EQ(rects[0].Width(), win95 + rects[0].Height());
}

TEST_F(OxMenuPaintTest, SelectionStyles) {
  Add("Eins");
  Add("Zwei");
  const std::uint32_t light = Rgb(clBtnHighlight), dark = Rgb(clBtnShadow),
                      highlight = Rgb(clHighlight), face = Rgb(clMenu);
  struct Case {
    ToxmSelectionStyle Style;
    std::uint32_t TopLeft, BottomRight, Middle;
  } cases[] = {
      {oxmNormSel, highlight, highlight, highlight},
      {oxmRaisedSel, light, dark, face},
      {oxmInsetSel, dark, light, face},
      {oxmNoSel, face, face, face},
  };
  for (const Case& c : cases) {
    menu->SetSelectionStyle(c.Style);
    Show({VK_DOWN});
    const TRect r = rects[0];
    EXPECT_EQ(At(r.Left, r.Top), c.TopLeft) << c.Style;
    EXPECT_EQ(At(r.Right - 1, r.Bottom - 1), c.BottomRight) << c.Style;
    EXPECT_EQ(At(r.Right - 3, r.Top + 2), c.Middle) << c.Style;
    EXPECT_EQ(At(rects[1].Right - 3, rects[1].Top + 2), face); // unselected
  }
}

TEST_F(OxMenuPaintTest, GradientBackgroundRunsAcrossEveryItem) {
  // At least 128 pixels wide, so that no later band covers the first column.
  Add("Inhalte einf\xFCgen ohne Formatierung");
  Add("Zwei");
  Add("Drei");
  menu->SetOptions(ToxmOptions{oxmBackground, oxmMultiLine});
  menu->Background()->SetStyle(oxmHorzGradient);
  menu->Background()->SetGradient(clWhite);
  menu->SetColor(static_cast<TColor>(0x0080FF));
  Show();
  ASSERT_GE(rects[0].Width(), 128);
  for (const TRect& r : rects) {
    EXPECT_EQ(At(r.Left, r.Bottom - 1), 0xFFFFFFu);
    const std::uint32_t right = At(r.Right - 1, r.Bottom - 1);
    // The last band stops one step short of the end colour: $FF8000 as 0xRRGGBB.
    EXPECT_EQ(right >> 16, 0xFFu);
    EXPECT_NEAR(static_cast<int>((right >> 8) & 0xFF), 0x80, 2);
    EXPECT_LE(static_cast<int>(right & 0xFF), 2);
  }
  TGradient gradient;
  gradient.SetStartColor(clWhite);
  gradient.SetEndColor(clBlack);
  EXPECT_EQ(gradient.Band(0), clWhite);
  EXPECT_EQ(gradient.Band(64), RGB(128, 128, 128));
  EXPECT_EQ(gradient.Band(127), RGB(2, 2, 2));
}

TEST_F(OxMenuPaintTest, VerticalBannerShowsTheMenuCaption) {
  Add("Ausschneiden");
  Add("Kopieren");
  Add(" Einf\xFCgen");
  menu->SetOptions(ToxmOptions{oxmBanner, oxmMultiLine});
  menu->Banner()->SetVertical(true);
  menu->Banner()->SetWidth(20);
  Show();
  const TRect strip = Rect(rects[0].Left, rects[0].Top, rects[0].Left + 20, rects.back().Bottom);
  EXPECT_EQ(At(strip.Left, strip.Top), 0x808080u);
  EXPECT_FALSE(Contains(strip, 0xFFFFFFu)); // no caption anywhere yet
  menu->SetCaption("Text bearbeiten");
  Show();
  EXPECT_TRUE(Contains(strip, 0xFFFFFFu));
  // The items start after the strip.
  EXPECT_FALSE(
      Contains(Rect(rects[0].Left + 20, rects[0].Top, rects[0].Right, rects[0].Bottom), 0x808080u));
}

// A vertical banner's text is never shortened: a column of few items grows until the whole
// caption fits the strip, its items sharing the height alike; a separator keeps its 8 pixels.
TEST_F(OxMenuPaintTest, AShortMenuGrowsToShowItsWholeBannerCaption) {
  const AnsiString caption = "Text bearbeiten und gestalten";
  TBitmap scratch;
  scratch.SetSize(1, 1);
  scratch.Canvas()->Font()->Assign(menu->Banner()->Font());
  const int length = scratch.Canvas()->TextWidth(caption);
  Add("Kopieren");
  Add("-");
  Add("Einf\xFCgen");
  menu->SetOptions(ToxmOptions{oxmBanner, oxmMultiLine});
  menu->Banner()->SetVertical(true);
  menu->Banner()->SetWidth(20);
  menu->SetCaption(caption);
  Show();
  ASSERT_EQ(rects.size(), 3u);
  const int plain = Measure("Kopieren").cy + 4;
  EXPECT_GE(rects.back().Bottom - rects[0].Top, length + 10);
  EXPECT_GT(rects[0].Height(), plain);
  EXPECT_LE(std::abs(rects[0].Height() - rects[2].Height()), 1);
  EXPECT_EQ(rects[1].Height(), 8);
  // The white text runs the caption's whole length up the strip (a shortened one ends in dots
  // well before).
  int top = rects.back().Bottom, bottom = rects[0].Top;
  for (int y = rects[0].Top; y < rects.back().Bottom; ++y)
    for (int x = rects[0].Left; x < rects[0].Left + 20; ++x)
      if (At(x, y) == 0xFFFFFFu) top = std::min(top, y), bottom = std::max(bottom, y);
  EXPECT_GE(bottom - top + 1, length - 3);
  // A column already as long as the caption keeps its items' own height.
  for (int i = 0; i < 9; ++i)
    Add("Eintrag");
  Show();
  EXPECT_EQ(rects[0].Height(), plain);
  EXPECT_EQ(rects[3].Height(), plain);
}

TEST_F(OxMenuPaintTest, TextEffects) {
  // One "I" on the button face in black: its bar runs from (x0, y0) to (x1, y1).
  auto paint = [](T3DEffect effect) {
    auto picture = std::make_unique<TBitmap>();
    picture->SetSize(40, 40);
    TCanvas* canvas = picture->Canvas();
    canvas->Brush()->SetColor(clBtnFace);
    canvas->FillRect(Rect(0, 0, 40, 40));
    canvas->Font()->SetName("Arial");
    canvas->Font()->SetHeight(-20);
    canvas->Font()->SetColor(clBlack);
    Draw3DText(canvas, "I", Rect(10, 5, 40, 40), DT_SINGLELINE, effect);
    return picture;
  };
  auto plain = paint(ox3Normal);
  int x0 = 99, y0 = 99, x1 = -1, y1 = -1;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      if (plain->PixelRGB(x, y) == 0) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
  ASSERT_LT(x0, x1);
  const std::uint32_t light = Rgb(clBtnHighlight), dark = Rgb(clBtnShadow), face = Rgb(clBtnFace);
  struct Case {
    T3DEffect Effect;
    int X, Y; // relative to the bar: -1 before it, +1 / +2 after it
    std::uint32_t Colour;
  } cases[] = {
      {ox3Normal, 0, 0, 0},       {ox3Flat, 0, 0, dark},      {ox3Raised, -1, -1, light},
      {ox3Raised, 0, 0, 0},       {ox3Inset, 1, 1, light},    {ox3Ridged, 1, 1, dark},
      {ox3Ridged, -1, -1, light}, {ox3Grooved, 1, 1, light},  {ox3Grooved, -1, -1, dark},
      {ox3Shadow, 2, 2, dark},    {ox3Disabled, 1, 1, light}, {ox3Disabled, 0, 0, dark},
      {ox3None, 0, 0, face},
  };
  for (const Case& c : cases) {
    auto picture = paint(c.Effect);
    const int x = c.X < 0 ? x0 + c.X : c.X > 0 ? x1 + c.X : x0;
    const int y = c.Y < 0 ? y0 + c.Y : c.Y > 0 ? y1 + c.Y : y0;
    EXPECT_EQ(picture->PixelRGB(x, y), c.Colour) << c.Effect << " at " << c.X << "," << c.Y;
  }
  // ox3None leaves a menu caption invisible.
  Add("Unsichtbar");
  menu->SetFont3D(ox3None);
  Show();
  EXPECT_FALSE(Contains(rects[0], Rgb(clMenuText)));
}

TEST_F(OxMenuPaintTest, ChecksAndImages) {
  ToxMenuItem* bold = Add("Fett");
  ToxMenuItem* picture = Add("Bild");
  bold->SetChecked(true);
  Show();
  // Win95: the check mark at the item's left, the text moved right by its width.
  const int check = GetSystemMetrics(SM_CXMENUCHECK);
  EXPECT_TRUE(
      Contains(Bounds(rects[0].Left, rects[0].Top, check, rects[0].Height()), Rgb(clMenuText)));
  EXPECT_FALSE(
      Contains(Bounds(rects[1].Left, rects[1].Top, check, rects[1].Height()), Rgb(clMenuText)));
  // An image list image at the box's left + 1, greyed when disabled.
  TImageList images(nullptr);
  TBitmap red;
  red.SetSize(16, 16);
  red.Canvas()->Brush()->SetColor(clRed);
  red.Canvas()->FillRect(Rect(0, 0, 16, 16));
  images.Add(&red, nullptr);
  menu->SetImages(&images);
  picture->SetImageIndex(0);
  Show();
  const TRect r = rects[1];
  const int boxHeight = std::max(Measure("Bild").cy + 4, 20);
  EXPECT_EQ(At(r.Left, r.Top + boxHeight / 2), Rgb(clMenu));
  EXPECT_EQ(At(r.Left + 1, r.Top + boxHeight / 2), 0xFF0000u);
  EXPECT_EQ(At(r.Left + 16, r.Top + boxHeight / 2), 0xFF0000u);
  picture->SetEnabled(false);
  Show();
  EXPECT_FALSE(Contains(rects[1], 0xFF0000u));
  EXPECT_TRUE(Contains(rects[1], Rgb(clBtnShadow)));
  // Win97: a checked item without image gets a sunken box.
  menu->SetImages(nullptr);
  menu->SetStyle(oxmWin97);
  Show();
  const int side = Measure("Fett").cy + 4;
  EXPECT_EQ(At(rects[0].Left, rects[0].Top), Rgb(clBtnShadow));
  EXPECT_EQ(At(rects[0].Left + side - 1, rects[0].Top + side - 1), Rgb(clBtnHighlight));
}

} // namespace
