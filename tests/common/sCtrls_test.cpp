// The transparent check box driven by real mouse and key events, its stored properties and its
// pixels.
#include "common/sCtrls.h"

#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StoredProps.h"
#include "tests/support/PublishedRoundTrip.h"
#include "tests/support/TestPlatformServices.h"
#include "tests/platform/ui/support/UiInput.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Each test has a shown form with a 98×20 box at (10, 10), captioned "&Fett" with F as its
// accelerator. A button below it takes the focus away, and clicks counts OnClick calls.
class CheckBoxTest : public ::testing::Test {
protected:
  CheckBoxTest() {
    form.SetBounds(100, 100, 200, 120);
    // The form's colour is clBtnFace, so pixels the box leaves undrawn compare equal to clBtnFace.
    form.SetColor(clBtnFace);
    box = new TsCheckBox(&form);
    box->SetParent(&form);
    box->SetBounds(10, 10, 98, 20);
    box->SetCaption("&Fett");
    box->SetTabStop(true);
    other = new TButton(&form);
    other->SetParent(&form);
    other->SetBounds(10, 60, 75, 25);
    box->OnClick = TNotifyEvent(nullptr, [this](TObject*) { ++clicks; });
    form.Show();
  }
  ~CheckBoxTest() override { form.Hide(); }
  // Grabs the whole form afresh and adds the box's position, so callers pass coordinates relative
  // to the box.
  std::uint32_t Pixel(int x, int y) {
    TBitmap picture;
    GrabWindow(&form, picture);
    return picture.PixelRGB(box->Left() + x, box->Top() + y);
  }

  // Declared first so that the test platform exists before the form is made.
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TForm form{nullptr};
  TsCheckBox* box;
  TButton* other;
  int clicks = 0;
};

TEST_F(CheckBoxTest, ClicksCycleThroughTheStatesAndSettersStayQuiet) {
  // With AllowGrayed set, a click goes from unchecked to grayed, from grayed to checked and from
  // checked to unchecked.
  box->SetAllowGrayed(true);
  const TCheckBoxState expected[] = {cbGrayed, cbChecked, cbUnchecked};
  for (TCheckBoxState state : expected) {
    ui_input::Click(box, 40, 10);
    EXPECT_EQ(box->State(), state);
  }
  EXPECT_EQ(clicks, 3);
  EXPECT_EQ(FindControl(GetFocus()), box); // a press takes the focus
  // The setters change the state without calling OnClick, so the count stays at 3.
  box->SetChecked(true);
  box->SetState(cbGrayed);
  EXPECT_EQ(clicks, 3);
  // Pressed, dragged out and released outside: no toggle; pressed follows the pointer.
  box->SetState(cbUnchecked);
  ui_input::MouseDown(box, 40, 10);
  EXPECT_TRUE(box->Pressed());
  ui_input::MouseMove(box, 150, 10, true);
  EXPECT_FALSE(box->Pressed());
  // (98, 20) equals the box's width and height, so the bottom-right corner still counts as inside.
  ui_input::MouseMove(box, 98, 20, true); // the borders count as inside
  EXPECT_TRUE(box->Pressed());
  ui_input::MouseUp(box, 150, 10);
  EXPECT_FALSE(box->Pressed());
  EXPECT_EQ(box->State(), cbUnchecked);
  EXPECT_EQ(clicks, 3);
}

TEST_F(CheckBoxTest, SpaceTogglesAndEveryKeyUpReachesOnKeyUp) {
  box->SetFocus();
  std::vector<int> ups;
  box->OnKeyUp =
      TKeyEvent(nullptr, [&](TObject*, std::uint16_t& key, TShiftState) { ups.push_back(key); });
  // Key-down only presses the box; the toggle and OnClick come on key-up.
  ui_input::KeyDown(box, VK_SPACE);
  EXPECT_TRUE(box->Pressed());
  EXPECT_FALSE(box->Checked());
  ui_input::KeyUp(box, VK_SPACE);
  EXPECT_TRUE(box->Checked());
  EXPECT_EQ(clicks, 1);
  // OnKeyUp gets every released key, not only Space.
  ui_input::Key(box, 'A');
  EXPECT_EQ(ups, (std::vector<int>{VK_SPACE, 'A'}));
  // The caption's accelerator toggles while the focus is on a control that types nothing.
  other->SetFocus();
  // Space left the box checked; F toggles it off. Once the box is disabled, F leaves it unchecked.
  ui_input::Key(other, 'F');
  EXPECT_FALSE(box->Checked());
  box->SetEnabled(false);
  ui_input::Key(other, 'F');
  EXPECT_FALSE(box->Checked());
}

TEST_F(CheckBoxTest, VerticalAlignmentSurvivesStoringTheForm) {
  EXPECT_EQ(box->VerticalAlignment(), vaCenter);
  for (auto value : {vaTop, vaBottom, vaCenter}) {
    box->SetVerticalAlignment(value);
    // Stores the box's published properties as name/value pairs and reads them into a fresh box.
    const auto stored = StorePublished(box);
    TsCheckBox read(nullptr);
    ReadPublished(&read, stored);
    EXPECT_EQ(read.VerticalAlignment(), value);
    // The constructor's value is the one left out.
    const bool written = std::any_of(stored.begin(), stored.end(),
                                     [](const auto& p) { return p.first == "VerticalAlignment"; });
    // vaCenter is the constructor's value, so it is the only one left out of the stored pairs.
    EXPECT_EQ(written, value != vaCenter);
  }
}

TEST_F(CheckBoxTest, BoxFrameTickAndGreySquarePixels) {
  box->SetCheckColor(clRed);
  // 20 pixels high, centred: the box spans (1, 4) to (13, 16).
  EXPECT_EQ(box->BoxRect(), Rect(1, 4, 13, 16));
  // System colours are resolved once so that they can be compared with grabbed pixels.
  const TColor light = ColorToRGB(clBtnHighlight), dark = ColorToRGB(clBtnShadow);
  struct Case {
    TsBWCCBoxStyle Style;
    TCheckBoxState State;
    TPoint At;
    TColor Colour;
  } cases[] = {
      {bwsRaised, cbUnchecked, {1, 10}, light}, {bwsRaised, cbUnchecked, {6, 4}, light},
      {bwsRaised, cbUnchecked, {12, 10}, dark}, {bwsRaised, cbUnchecked, {6, 15}, dark},
      {bwsSunken, cbUnchecked, {1, 10}, dark},  {bwsSunken, cbUnchecked, {12, 10}, light},
      {bwsRaised, cbChecked, {3, 11}, clRed},   {bwsRaised, cbChecked, {4, 11}, clRed},
      {bwsRaised, cbChecked, {9, 8}, clRed},    {bwsRaised, cbChecked, {3, 9}, clBtnFace},
      {bwsSunken, cbChecked, {3, 10}, clRed},   {bwsRaised, cbGrayed, {6, 10}, clRed},
      {bwsRaised, cbGrayed, {3, 6}, light},     {bwsRaised, cbUnchecked, {6, 10}, clBtnFace},
  };
  // Each row sets its own style and state before grabbing, so a row's result does not depend on
  // the row before it.
  for (const Case& c : cases) {
    box->SetStyle(c.Style);
    box->SetState(c.State);
    EXPECT_EQ(Pixel(c.At.X, c.At.Y), ui_input::Rgb(c.Colour))
        << c.Style << " " << c.State << " at " << c.At.X << "," << c.At.Y;
  }
}

TEST_F(CheckBoxTest, CaptionPlacementAndAutoSize) {
  box->SetCaption("Fett");
  box->Font()->SetColor(clBlue);
  // Scans the box area for pixels exactly in ink and returns the first and last column holding
  // one. Both are -1 when the colour is absent.
  auto inkColumns = [&](TColor ink) {
    TBitmap picture;
    GrabWindow(&form, picture);
    int first = -1, last = -1;
    for (int x = 0; x < box->Width(); ++x)
      for (int y = 0; y < box->Height(); ++y)
        if (picture.PixelRGB(box->Left() + x, box->Top() + y) == ui_input::Rgb(ink)) {
          if (first < 0) first = x;
          last = x;
        }
    return std::pair{first, last};
  };
  auto [left, right] = inkColumns(clBlue);
  // Left-aligned: the frame takes the left and the caption starts at column 19 or later.
  EXPECT_GE(left, 19);
  box->SetAlignment(taRightJustify);
  std::tie(left, right) = inkColumns(clBlue);
  EXPECT_GE(left, 1);
  EXPECT_LT(left, 5);
  // Right-justified: the frame moves to the right edge. With a width of 98 it starts at 85.
  EXPECT_EQ(box->BoxRect().Left, box->Width() - 13);
  // Auto-size: caption + 22 wide, + 2 high, each one more when button-like; the right edge
  // stays with the box at the right.
  const int rightEdge = box->Left() + box->Width();
  box->SetAutoSize(true);
  TCanvas* canvas = form.Canvas();
  canvas->Font()->Assign(box->Font());
  // If "Fett" measured 20 pixels, the box would be 43 wide.
  EXPECT_EQ(box->Width(), canvas->TextWidth("Fett") + 23);
  EXPECT_EQ(box->Height(), canvas->TextHeight("Fett") + 3);
  // Auto-size keeps the right edge fixed because the frame sits at the right.
  EXPECT_EQ(box->Left() + box->Width(), rightEdge);
  box->SetEnabled(false);
  // A disabled caption is drawn in clGrayText.
  EXPECT_GE(inkColumns(clGrayText).first, 0);
}

TEST_F(CheckBoxTest, TransparentBoxShowsTheParentsPicture) {
  auto* image = new TImage(&form);
  image->SetParent(&form);
  // Yellow covers form x 0 to 99 and green covers 100 to 199. The box at Left 10 reads (50, 2) at
  // form x 60, which is yellow.
  image->SetBounds(0, 0, 200, 50);
  image->Picture()->Bitmap()->SetSize(200, 50);
  TCanvas* paint = image->Picture()->Bitmap()->Canvas();
  paint->Brush()->SetColor(clYellow);
  paint->FillRect(Rect(0, 0, 200, 50));
  paint->Brush()->SetColor(clGreen);
  paint->FillRect(Rect(100, 0, 200, 50));
  // An empty caption keeps the sample points free of text.
  box->SetCaption("");
  EXPECT_EQ(Pixel(50, 2), ui_input::Rgb(clBtnFace));
  box->SetTransparentMode(tmTransparent);
  EXPECT_EQ(Pixel(50, 2), ui_input::Rgb(clYellow));
  EXPECT_EQ(Pixel(6, 10), ui_input::Rgb(clYellow)); // inside the box frame too
  // At Left 110, (50, 2) falls at form x 160, in the green half.
  box->SetLeft(110);                                // moved: the cache follows
  EXPECT_EQ(Pixel(50, 2), ui_input::Rgb(clGreen));
  // Semi-transparent mode fills the frame with the face colour but still shows the parent's
  // picture around it.
  box->SetTransparentMode(tmSemiTransparent);
  EXPECT_EQ(Pixel(6, 10), ui_input::Rgb(clBtnFace));
  EXPECT_EQ(Pixel(50, 2), ui_input::Rgb(clGreen));
}

} // namespace
