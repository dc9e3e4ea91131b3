// Bit buttons and speed buttons: layout of glyph and caption, stock kinds, groups, driven by
// real mouse input.
#include "platform/ui/Buttons.h"

#include "platform/rtl/Variant.h"
#include "platform/ui/Forms.h"
#include "support/UiInput.h"
#include "tests/support/PublishedRoundTrip.h"
#include "tests/support/TestPlatformServices.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>

#include <gtest/gtest.h>

namespace {

// Member order matters: services is declared before form, so the test platform services are
// installed before the form is constructed and are still installed while the form is destroyed.
class ButtonsTest : public ::testing::Test {
protected:
  // Every test starts with the form at screen position 100,100, with a client area large enough
  // for the buttons placed below.
  ButtonsTest() { form.SetBounds(100, 100, 320, 200); }
  // The form is hidden before the members are destroyed, so no test leaves a visible window behind
  // for the next one.
  ~ButtonsTest() override { form.Hide(); }
  // Creates a control with the form as its owner argument and as its parent. The bounds are in the
  // form's client coordinates.
  template <class T> T* Add(int left, int top, int width, int height) {
    auto* control = new T(&form);
    control->SetParent(&form);
    control->SetBounds(left, top, width, height);
    return control;
  }
  // A click at a point of a windowless control goes to its parent's window, as on screen.
  void ClickOn(TControl* control, int x = 5, int y = 5) {
    // The offset is converted into the parent's coordinates by adding the control's Left and Top.
    // For a control at (100, 8), the default 5,5 offset clicks the parent at (105, 13).
    ui_input::Click(control->Parent(), control->Left() + x, control->Top() + y);
  }
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TForm form{nullptr};
};

// Checks the pure placement function with no window involved. In the first case the content is 16
// + 4 + 20 = 40 wide, which leaves 35 in 75. The glyph's side gets the rounded-up half, 18, so the
// glyph is at 18 and the caption at 18 + 16 + 4 = 38. Vertically the glyph is at (25 - 16) / 2
// rounded up = 5 and the caption at (25 - 13) / 2 = 6.
TEST(ButtonContent, PlacesGlyphAndCaptionByLayoutMarginAndSpacing) {
  // For blGlyphRight the 18 is kept at the glyph's side: the glyph ends at 75 - 18 = 57, so it
  // starts at 41, and the caption starts at 41 - 4 - 20 = 17. With spacing -1 and margin 2, the
  // room after the glyph runs from 18 to 75, which is 57; (57 - 20) / 2 = 18 puts the caption at
  // 36. With both -1, 75 - 36 = 39 is split into three gaps of 13, giving the glyph 13 and the
  // caption 13 + 16 + 13 = 42.
  struct Case {
    TRect Client;
    TSize Glyph, Text;
    TButtonLayout Layout;
    int Margin, Spacing;
    TPoint GlyphAt;
    TPoint TextAt;
  } cases[] = {
      // Margin -1 centres glyph, spacing and caption together.
      {Rect(0, 0, 75, 25), {16, 16}, {20, 13}, blGlyphLeft, -1, 4, {18, 5}, {38, 6}},
      {Rect(0, 0, 75, 25), {16, 16}, {20, 13}, blGlyphRight, -1, 4, {41, 5}, {17, 6}},
      {Rect(0, 0, 75, 60), {16, 16}, {20, 13}, blGlyphTop, -1, 4, {30, 14}, {28, 34}},
      {Rect(0, 0, 75, 60), {16, 16}, {20, 13}, blGlyphBottom, -1, 4, {30, 30}, {28, 13}},
      // Spacing -1 puts the caption in the middle of the room the margin leaves.
      {Rect(0, 0, 75, 25), {16, 16}, {20, 13}, blGlyphLeft, 2, -1, {2, 5}, {36, 6}},
      // Both -1: three equal gaps.
      {Rect(0, 0, 75, 25), {16, 16}, {20, 13}, blGlyphLeft, -1, -1, {13, 5}, {42, 6}},
      // Without a glyph the caption is centred and no spacing is left.
      {Rect(0, 0, 75, 25), {0, 0}, {20, 13}, blGlyphLeft, -1, 4, {28, 13}, {28, 6}},
      // The client rectangle's origin moves everything.
      {Rect(2, 3, 77, 28), {16, 16}, {20, 13}, blGlyphLeft, 0, 4, {2, 8}, {22, 9}},
  };
  // Each failure message prints layout, margin and spacing, because these three values are what
  // tell the cases apart.
  for (const Case& c : cases) {
    const TButtonContentPlace place =
        PlaceButtonContent(c.Client, c.Glyph, c.Text, c.Layout, c.Margin, c.Spacing);
    EXPECT_EQ(place.Glyph.X, c.GlyphAt.X) << c.Layout << " " << c.Margin << " " << c.Spacing;
    EXPECT_EQ(place.Glyph.Y, c.GlyphAt.Y) << c.Layout << " " << c.Margin << " " << c.Spacing;
    EXPECT_EQ(place.Text.Left, c.TextAt.X) << c.Layout << " " << c.Margin << " " << c.Spacing;
    EXPECT_EQ(place.Text.Top, c.TextAt.Y) << c.Layout << " " << c.Margin << " " << c.Spacing;
  }
}

// The kind is set through the published property as its integer value. This checks that a stock
// kind fills in the caption, the modal result and the Default and Cancel flags. Help and Close set
// no modal result.
TEST_F(ButtonsTest, KindsGiveCaptionModalResultAndDefaultOrCancel) {
  struct Case {
    TBitBtnKind Kind;
    const char* Caption;
    int Result;
    bool Default, Cancel;
  } cases[] = {
      {bkOK, "OK", mrOk, true, false},
      {bkCancel, "Cancel", mrCancel, false, true},
      {bkYes, "&Yes", mrYes, true, false},
      {bkNo, "&No", mrNo, false, true},
      {bkAbort, "Abort", mrAbort, false, false},
      {bkRetry, "&Retry", mrRetry, false, false},
      {bkIgnore, "&Ignore", mrIgnore, false, false},
      {bkAll, "&All", mrAll, false, false},
      {bkHelp, "&Help", mrNone, false, false},
      {bkClose, "&Close", mrNone, false, false},
  };
  for (const Case& c : cases) {
    // A fresh button is made for each case and deleted at the end of the iteration, so nothing
    // left by an earlier kind can hide a value the current kind fails to set.
    auto* button = Add<TBitBtn>(8, 8, 75, 25);
    SetPropValue(button, "Kind", Variant(static_cast<int>(c.Kind)));
    EXPECT_EQ(button->Caption(), c.Caption);
    EXPECT_EQ(GetPropValue(button, "ModalResult").AsInteger(), c.Result) << c.Caption;
    EXPECT_EQ(button->Default(), c.Default) << c.Caption;
    EXPECT_EQ(button->Cancel(), c.Cancel) << c.Caption;
    delete button;
  }
}

// Each property is written and read back through the published-property helper. Enumerated
// properties are given as their identifier strings, not as numbers.
TEST_F(ButtonsTest, PublishedPropertiesReadAndWrite) {
  auto* bit = Add<TBitBtn>(8, 8, 75, 25);
  auto* speed = Add<TSpeedButton>(100, 8, 23, 22);
  struct Case {
    TControl* Control;
    const char* Property;
    Variant Value;
  } cases[] = {
      {bit, "Layout", Variant(AnsiString("blGlyphTop"))},
      {bit, "Margin", Variant(3)},
      {bit, "Spacing", Variant(-1)},
      {bit, "NumGlyphs", Variant(2)},
      {bit, "Caption", Variant(AnsiString("&Speichern"))},
      {speed, "GroupIndex", Variant(4)},
      {speed, "Down", Variant(true)},
      {speed, "AllowAllUp", Variant(true)},
      {speed, "Flat", Variant(true)},
      {speed, "Layout", Variant(AnsiString("blGlyphRight"))},
  };
  for (const Case& c : cases)
    ExpectPublishedRoundTrip(c.Control, c.Property, c.Value);
  // Glyph is an object property. Both button types must report a bitmap object even though no
  // glyph was ever assigned.
  EXPECT_NE(GetObjectProp(bit, "Glyph"), nullptr);
  EXPECT_NE(GetObjectProp(speed, "Glyph"), nullptr);
}

// ShowModal runs its own message loop and does not return until the form closes. The click
// therefore has to be queued from OnShow, so that it runs inside that loop.
TEST_F(ButtonsTest, OkBitButtonClosesTheModalFormWithItsResult) {
  auto* ok = Add<TBitBtn>(8, 8, 75, 25);
  ok->SetKind(bkOK);
  int clicks = 0;
  ok->OnClick = TNotifyEvent(nullptr, [&](TObject*) { ++clicks; });
  form.OnShow = TNotifyEvent(nullptr, [&](TObject*) {
    // The queued connection delays the click until the modal loop is processing events. Clicking
    // directly inside OnShow would happen before the loop has started.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { ui_input::Click(ok, 30, 12); }, Qt::QueuedConnection);
  });
  // The OK kind's modal result comes back from ShowModal. OnClick still fires exactly once, and
  // the form is left hidden.
  EXPECT_EQ(form.ShowModal(), mrOk);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(form.Visible());
}

// Return pressed in an edit triggers the form's default button. Here that is the Yes button, which
// bkYes makes Default, so the first run ends with mrYes. In the second run the Close button, whose
// modal result is mrNone, still closes the form.
TEST_F(ButtonsTest, CloseKindClosesTheFormAndReturnKeyPressesTheDefault) {
  auto* edit = Add<TEdit>(8, 40, 100, 21);
  auto* yes = Add<TBitBtn>(8, 8, 75, 25);
  yes->SetKind(bkYes);
  auto* close = Add<TBitBtn>(100, 8, 75, 25);
  close->SetKind(bkClose);
  int closes = 0;
  form.OnClose = TCloseEvent(nullptr, [&](TObject*, TCloseAction&) { ++closes; });
  form.OnShow = TNotifyEvent(nullptr, [&](TObject*) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
          // Focus is put on the edit first so that the Return key goes to a control other than the
          // button itself.
          edit->SetFocus();
          ui_input::Key(edit, VK_RETURN);
        },
        Qt::QueuedConnection);
  });
  EXPECT_EQ(form.ShowModal(), mrYes);
  form.OnShow = TNotifyEvent(nullptr, [&](TObject*) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { ui_input::Click(close, 30, 12); },
        Qt::QueuedConnection);
  });
  // The counter is reset so that the check below counts only the closes from the second modal run.
  closes = 0;
  EXPECT_EQ(form.ShowModal(), mrCancel); // a closed modal form answers Cancel
  EXPECT_EQ(closes, 1);
}

// The three grouped buttons sit 25 pixels apart, at x = 8, 33 and 58. Each click lambda captures
// its own index by value, so each button counts into its own slot.
TEST_F(ButtonsTest, SpeedButtonsOfAGroupKeepOneDown) {
  std::vector<TSpeedButton*> group;
  std::vector<int> clicks(3);
  for (int i = 0; i < 3; ++i) {
    auto* button = Add<TSpeedButton>(8 + i * 25, 8, 23, 22);
    button->SetGroupIndex(1);
    button->OnClick = TNotifyEvent(nullptr, [&clicks, i](TObject*) { ++clicks[i]; });
    group.push_back(button);
  }
  auto* single = Add<TSpeedButton>(100, 8, 23, 22);
  int singleClicks = 0;
  single->OnClick = TNotifyEvent(nullptr, [&](TObject*) { ++singleClicks; });
  // The form must be shown for the simulated mouse input to reach the buttons.
  form.Show();
  auto downs = [&] {
    return std::vector<bool>{group[0]->Down(), group[1]->Down(), group[2]->Down()};
  };
  ClickOn(group[1]);
  EXPECT_EQ(downs(), (std::vector<bool>{false, true, false}));
  ClickOn(group[2]);
  EXPECT_EQ(downs(), (std::vector<bool>{false, false, true}));
  // Without AllowAllUp a click on the down button leaves it down.
  ClickOn(group[2]);
  EXPECT_EQ(downs(), (std::vector<bool>{false, false, true}));
  // group[2] was clicked twice. Its second click left it down but still fired OnClick, which gives
  // the counts 0, 1 and 2.
  EXPECT_EQ(clicks, (std::vector<int>{0, 1, 2}));
  // AllowAllUp spreads over the group; then the down one comes up.
  group[0]->SetAllowAllUp(true);
  EXPECT_TRUE(group[2]->AllowAllUp());
  ClickOn(group[2]);
  EXPECT_EQ(downs(), (std::vector<bool>{false, false, false}));
  // A press released outside is no click and changes nothing.
  ui_input::MouseDown(&form, group[0]->Left() + 5, group[0]->Top() + 5);
  EXPECT_EQ(group[0]->State(), bsDown);
  ui_input::MouseMove(&form, 300, 150, true);
  EXPECT_EQ(group[0]->State(), bsUp);
  ui_input::MouseUp(&form, 300, 150);
  EXPECT_FALSE(group[0]->Down());
  EXPECT_EQ(clicks[0], 0);
  // A button without a group never stays down.
  single->SetDown(true);
  EXPECT_FALSE(single->Down());
  ClickOn(single);
  EXPECT_FALSE(single->Down());
  EXPECT_EQ(singleClicks, 1);
}

// The strip is 32 by 16, twice as wide as it is high. After it is assigned, NumGlyphs reads 2, and
// each picture is a 16-pixel cell with a coloured 8 by 8 square in its middle.
TEST_F(ButtonsTest, GlyphStripPicksThePictureOfTheState) {
  // Two pictures side by side: red for up, blue for disabled; white is the transparent colour
  // (the bottom-left pixel).
  TBitmap strip;
  strip.SetSize(32, 16);
  strip.Canvas()->Brush()->SetColor(clWhite);
  strip.Canvas()->FillRect(Rect(0, 0, 32, 16));
  strip.Canvas()->Brush()->SetColor(clRed);
  strip.Canvas()->FillRect(Rect(4, 4, 12, 12));
  strip.Canvas()->Brush()->SetColor(clBlue);
  strip.Canvas()->FillRect(Rect(20, 4, 28, 12));
  auto* button = Add<TSpeedButton>(8, 8, 40, 30);
  button->SetGlyph(&strip);
  EXPECT_EQ(button->NumGlyphs(), 2);
  form.Show();
  // The button is 40 by 30, so offset (20, 15) is its centre, read from a grab of the whole form
  // in form coordinates. The test expects this point to fall inside the coloured square of
  // whichever picture is drawn.
  auto centre = [&] {
    TBitmap shot;
    GrabWindow(&form, shot);
    return shot.PixelRGB(button->Left() + 20, button->Top() + 15);
  };
  EXPECT_EQ(centre(), ui_input::Rgb(clRed));
  // Disabling the button switches the drawing from the first picture, red, to the second picture,
  // blue.
  button->SetEnabled(false);
  EXPECT_EQ(centre(), ui_input::Rgb(clBlue));
}

} // namespace
