// Window-less buttons: their mouse state machine, their looks and their stored form.
#include "common/IEditButton.h"

#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/support/TestPlatformServices.h"

#include <gtest/gtest.h>

namespace {

class EditButtonTest : public ::testing::Test {
protected:
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
};

TEST_F(EditButtonTest, NormalButtonClicksOnlyOnReleaseOverIt) {
  TForm form(nullptr);
  auto* panel = new TPanel(&form);
  panel->SetParent(&form);
  panel->SetBounds(0, 0, 120, 40);
  TI_EditButtons buttons(panel);
  TI_EditButton* button = buttons.Add();
  button->SetBounds(10, 10, 20, 20);
  int clicks = 0;
  button->OnClick = TI_EditButton::TClickEvent(nullptr, [&](TI_EditButton*) { ++clicks; });
  form.Show();
  ui_input::MouseMove(panel, 15, 15);
  EXPECT_EQ(button->State(), EditButtonHot);
  ui_input::MouseDown(panel, 15, 15);
  EXPECT_EQ(button->State(), EditButtonDown);
  // Dragged away and released outside: no click.
  ui_input::MouseMove(panel, 80, 15, true);
  EXPECT_EQ(button->State(), EditButtonUp);
  ui_input::MouseUp(panel, 80, 15);
  EXPECT_EQ(clicks, 0);
  // Pressed, moved out and back over it while held, released: a click.
  ui_input::MouseDown(panel, 15, 15);
  ui_input::MouseMove(panel, 80, 15, true);
  ui_input::MouseMove(panel, 16, 16, true);
  EXPECT_EQ(button->State(), EditButtonDown);
  ui_input::MouseUp(panel, 16, 16);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(button->State(), EditButtonHot);
  EXPECT_EQ(buttons.Current(), button);
  form.Hide();
}

// On an owner with a frame, a button with ScreenCoords lies in the owner's window coordinates and
// one without in its client coordinates; real mouse moves find each where it is, and the button
// the mouse comes onto or leaves is told so and repaints in its hot look.
TEST_F(EditButtonTest, MouseFindsButtonsByTheirCoordinatesAndTellsThemOfHovering) {
  TForm form(nullptr);
  auto* panel = new TPanel(&form);
  panel->SetParent(&form);
  panel->SetBevelOuter(bvNone);
  panel->SetBorderStyle(bsSingle);
  panel->SetBounds(0, 0, 120, 40);
  TI_EditButtons buttons(panel);
  TI_EditButton* inWindow = buttons.Add();
  inWindow->SetScreenCoords(true);
  inWindow->SetBounds(10, 10, 20, 20);
  TI_EditButton* inClient = buttons.Add();
  inClient->SetBounds(50, 10, 20, 20);
  inClient->SetDrawStyle(1); // its raised edge shows only while hot
  std::vector<std::pair<TI_EditButton*, bool>> hovers;
  for (TI_EditButton* b : {inWindow, inClient})
    b->OnHover = TI_EditButton::THoverEvent(nullptr, [&](TI_EditButton* button, bool hovered) {
      hovers.emplace_back(button, hovered);
    });
  form.Show();
  const TRect insets = panel->NonClientInsets();
  ASSERT_EQ(insets.Left, 2);
  struct Case {
    int X, Y; // client point
    TI_EditButton* Hot;
  } cases[] = {
      {8, 8, inWindow},   // window point (10, 10)
      {28, 8, nullptr},   // window point (30, 10): right of it
      {49, 15, nullptr},  // left of the client button, though inside it in window points
      {68, 15, inClient}, // inside it, though right of it in window points
      {100, 30, nullptr},
  };
  TBitmap shot;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.X);
    ui_input::MouseMove(panel, c.X, c.Y);
    EXPECT_EQ(inWindow->State(), c.Hot == inWindow ? EditButtonHot : EditButtonUp);
    EXPECT_EQ(inClient->State(), c.Hot == inClient ? EditButtonHot : EditButtonUp);
    GrabWindow(panel, shot);
    // The client button's top-left edge on the owner's window picture.
    EXPECT_EQ(shot.PixelRGB(inClient->Left(), inClient->Top()) == ui_input::Rgb(clBtnHighlight),
              c.Hot == inClient);
  }
  EXPECT_EQ(hovers, (std::vector<std::pair<TI_EditButton*, bool>>{
                        {inWindow, true}, {inWindow, false}, {inClient, true}, {inClient, false}}));
  form.Hide();
}

TEST_F(EditButtonTest, DropDownButtonClicksOnEveryPressAndStaysDown) {
  TI_EditButton button(nullptr);
  button.SetBounds(0, 0, 16, 16);
  button.SetButtonStyle(esDropDown);
  int clicks = 0;
  std::vector<int> states;
  button.OnClick = TI_EditButton::TClickEvent(nullptr, [&](TI_EditButton*) { ++clicks; });
  button.OnStateChange = TI_EditButton::TStateChangeEvent(
      nullptr, [&](TI_EditButton*, std::uint8_t& s) { states.push_back(s); });
  button.MouseEvent(5, 5, false, true);
  EXPECT_EQ(button.State(), EditButtonDown);
  button.MouseEvent(5, 5, false, false); // the release keeps it down
  button.MouseEvent(50, 5, true, false); // and so does leaving it
  EXPECT_EQ(button.State(), EditButtonDown);
  button.MouseEvent(5, 5, false, true); // the next press lifts it (and clicks again)
  EXPECT_EQ(button.State(), EditButtonHot);
  EXPECT_EQ(clicks, 2);
  button.MouseEvent(5, 5, false, true);
  button.ResetState(); // the cursor is not over it
  EXPECT_EQ(button.State(), EditButtonUp);
  EXPECT_EQ(clicks, 3);
  EXPECT_EQ(states,
            (std::vector<int>{EditButtonDown, EditButtonHot, EditButtonDown, EditButtonUp}));
  // A disabled button never clicks.
  button.SetEnabled(false);
  button.MouseEvent(5, 5, false, true);
  EXPECT_EQ(clicks, 3);
  EXPECT_EQ(button.State(), EditButtonHot);
}

TEST_F(EditButtonTest, DisabledGreyStyleShowsAGreyGlyphOnADitheredFace) {
  TI_EditButton button(nullptr);
  button.SetBounds(0, 0, 20, 20);
  TBitmap glyph;
  glyph.SetPixelFormat(pf24bit);
  glyph.SetSize(6, 6);
  glyph.Canvas()->Brush()->SetColor(clWhite);
  glyph.Canvas()->FillRect({0, 0, 6, 6});
  glyph.Canvas()->Brush()->SetColor(clBlack);
  glyph.Canvas()->FillRect({1, 1, 5, 5});
  glyph.SetTransparentColor(clWhite);
  button.SetGlyph(&glyph);
  TBitmap target;
  target.SetPixelFormat(pf24bit);
  target.SetSize(20, 20);
  button.PaintTo(target.Canvas(), {0, 0, 20, 20});
  const int gx = (20 - 6 - 6) / 2 + 3, gy = (20 - 6) / 2; // centred glyph
  EXPECT_EQ(target.PixelRGB(gx + 2, gy + 2), 0x000000u);  // enabled: black
  button.SetEnabled(false);
  button.PaintTo(target.Canvas(), {0, 0, 20, 20});
  EXPECT_EQ(target.PixelRGB(gx + 2, gy + 2), 0x787878u); // grey glyph
  // The face between frame and glyph alternates between the two dither colours.
  const std::uint32_t a = target.PixelRGB(3, 10), b = target.PixelRGB(4, 10);
  EXPECT_NE(a, b) << std::hex << a << " " << b;
  const TColor face = ColorToRGB(clBtnFace);
  const std::uint32_t faceRGB =
      std::uint32_t(GetRValue(face) << 16 | GetGValue(face) << 8 | GetBValue(face));
  for (std::uint32_t c : {a, b})
    EXPECT_TRUE(c == 0xE6E6E6u || c == faceRGB) << std::hex << c;
}

TEST_F(EditButtonTest, AnImageOfTheImageListStandsInForAnEmptyGlyph) {
  TImageList images(nullptr);
  images.SetWidth(8);
  images.SetHeight(8);
  TBitmap strip;
  strip.SetPixelFormat(pf24bit);
  strip.SetSize(16, 8);
  strip.Canvas()->Brush()->SetColor(clWhite);
  strip.Canvas()->FillRect({0, 0, 16, 8});
  strip.Canvas()->Brush()->SetColor(clRed);
  strip.Canvas()->FillRect({1, 1, 7, 7}); // image 0: a red square
  strip.Canvas()->Brush()->SetColor(clBlue);
  strip.Canvas()->FillRect({9, 1, 15, 7}); // image 1: a blue one
  images.AddMasked(&strip, clWhite);

  TI_EditButton button(nullptr);
  button.SetBounds(0, 0, 24, 20);
  TBitmap none; // the button's own popup arrow goes
  button.SetGlyph(&none);
  TBitmap target;
  target.SetPixelFormat(pf24bit);
  target.SetSize(24, 20);
  auto paint = [&] {
    target.Canvas()->Brush()->SetColor(clBtnFace);
    target.Canvas()->FillRect({0, 0, 24, 20});
    button.PaintTo(target.Canvas(), {0, 0, 24, 20});
  };
  const int gx = (24 - 8 - 6) / 2 + 3, gy = (20 - 8) / 2; // centred like a glyph of 8 x 8
  struct Case {
    TCustomImageList* list;
    int index;
    std::uint32_t centre;
  };
  const TColor face = ColorToRGB(clBtnFace);
  const std::uint32_t faceRGB =
      std::uint32_t(GetRValue(face) << 16 | GetGValue(face) << 8 | GetBValue(face));
  const Case cases[] = {{&images, 0, 0xFF0000u},
                        {&images, 1, 0x0000FFu},
                        {&images, 2, faceRGB}, // no such image: nothing
                        {nullptr, 0, faceRGB}};
  for (const Case& c : cases) {
    button.SetImages(c.list);
    button.SetImageIndex(c.index);
    paint();
    EXPECT_EQ(target.PixelRGB(gx + 4, gy + 4), c.centre) << c.index;
    // The image's own transparent corner shows the face.
    EXPECT_EQ(target.PixelRGB(gx, gy), faceRGB) << c.index;
  }
  // Disabled in the shadow style, the image shows its shape in the shadow colour.
  button.SetImages(&images);
  button.SetImageIndex(0);
  button.SetDisabledStyle(0);
  button.SetEnabled(false);
  paint();
  const TColor shadow = ColorToRGB(clBtnShadow);
  EXPECT_EQ(target.PixelRGB(gx + 4, gy + 4),
            std::uint32_t(GetRValue(shadow) << 16 | GetGValue(shadow) << 8 | GetBValue(shadow)));
  // A glyph of its own wins over the image.
  TBitmap glyph;
  glyph.SetPixelFormat(pf24bit);
  glyph.SetSize(8, 8);
  glyph.Canvas()->Brush()->SetColor(clWhite);
  glyph.Canvas()->FillRect({0, 0, 8, 8});
  glyph.Canvas()->Brush()->SetColor(clLime);
  glyph.Canvas()->FillRect({1, 1, 7, 7});
  glyph.SetTransparentColor(clWhite);
  button.SetEnabled(true);
  button.SetGlyph(&glyph);
  paint();
  EXPECT_EQ(target.PixelRGB(gx + 4, gy + 4), 0x00FF00u);
}

TEST_F(EditButtonTest, StoredFormReadsBackTheSameButtons) {
  TI_EditButtons stored(nullptr);
  TI_EditButton* first = stored.Add();
  first->SetBounds(1, 2, 30, 14);
  first->SetCaption("&Ja");
  first->SetHint("Übernehmen");
  first->SetDrawStyle(3);
  first->SetLayout(0);
  first->SetButtonStyle(esDropDown);
  TI_EditButton* second = stored.Add();
  second->SetBounds(40, 2, 30, 14);
  second->SetCaption("Nein");
  second->SetEnabled(false);
  second->SetAnchor(1);
  second->SetDisabledStyle(3);
  second->SetUserValue(77);
  TMemoryStream stream;
  stored.WriteData(&stream);
  EXPECT_EQ(stream.Size(), 4 + 2 * (4 + 4 + 30) + 4 + 12 + 5); // texts with their NULs
  stream.SetPosition(0);
  TI_EditButtons loaded(nullptr);
  loaded.ReadData(&stream);
  ASSERT_EQ(loaded.Count(), 2);
  for (int i = 0; i < 2; ++i) {
    TI_EditButton* a = stored.Items(i);
    TI_EditButton* b = loaded.Items(i);
    EXPECT_EQ(b->BoundsRect(), a->BoundsRect());
    EXPECT_EQ(b->Caption(), a->Caption());
    EXPECT_EQ(b->Hint(), a->Hint());
    EXPECT_EQ(b->DrawStyle(), a->DrawStyle());
    EXPECT_EQ(b->Layout(), a->Layout());
    EXPECT_EQ(b->ButtonStyle(), a->ButtonStyle());
    EXPECT_EQ(b->Enabled(), a->Enabled());
    EXPECT_EQ(b->Anchor(), a->Anchor());
    EXPECT_EQ(b->DisabledStyle(), a->DisabledStyle());
    EXPECT_EQ(b->UserValue(), a->UserValue());
  }
  EXPECT_EQ(loaded.FindAccelerator('j'), loaded.Items(0));
  // A cut-off stream is an error, not a crash.
  TMemoryStream cut;
  cut.WriteBuffer(stream.Memory(), 20);
  cut.SetPosition(0);
  EXPECT_THROW(loaded.ReadData(&cut), Exception);
}

TEST(EditButtonUnit, AHiddenButtonKeepsItsWidthForItsReturn) {
  TI_EditButton button(nullptr);
  button.SetWidth(20);
  button.SetVisible(false);
  EXPECT_FALSE(button.Visible());
  EXPECT_EQ(button.HiddenWidth(), 20);
  button.SetWidth(30); // while hidden the width is kept for later
  EXPECT_EQ(button.Width(), 30);
  button.SetVisible(true);
  EXPECT_EQ(button.Width(), 30);
  button.SetVisible(true); // no change
  EXPECT_EQ(button.Width(), 30);
}

TEST(EditButtonUnit, LoadTimeSetsTheShortDateFormat) {
  FormatSettingsGuard guard;
  FormatSettings().DateSeparator = '/';
  InitEditButtons();
  EXPECT_EQ(FormatSettings().ShortDateFormat, "dd/mm/yyyy");
}

} // namespace
