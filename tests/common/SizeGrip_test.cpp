// The size grip: hit test, sizing the form with the mouse, painting and unhooking.
#include "common/SizeGrip.h"

#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "tests/support/TestPlatformServices.h"
#include "tests/platform/ui/support/UiInput.h"

#include <gtest/gtest.h>

#include <QtWidgets/QWidget>

namespace {

// A 300 by 200 form with a 30-pixel panel at the bottom, no bevel and button-face colour, so an
// unpainted corner reads as clBtnFace.
class SizeGripTest : public ::testing::Test {
protected:
  SizeGripTest() {
    form.SetBounds(100, 100, 300, 200);
    panel = new TPanel(&form);
    panel->SetParent(&form);
    panel->SetAlign(alBottom);
    panel->SetHeight(30);
    panel->SetBevelOuter(bvNone);
    panel->SetColor(clBtnFace);
    form.Show();
  }
  ~SizeGripTest() override { form.Hide(); }
  // Converts the panel point to screen coordinates and packs them into lParam, as a real
  // WM_NCHITTEST carries them.
  LRESULT HitTest(int x, int y) {
    const TPoint screen = panel->ClientToScreen(Point(x, y));
    return panel->Perform(WM_NCHITTEST, 0, MakeLParam(screen.X, screen.Y));
  }
  // Grabs the whole form and offsets by the panel's position, so x and y are panel coordinates.
  std::uint32_t Pixel(int x, int y) {
    TBitmap picture;
    GrabWindow(&form, picture);
    return picture.PixelRGB(panel->Left() + x, panel->Top() + y);
  }

  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TForm form{nullptr};
  TPanel* panel;
};

TEST_F(SizeGripTest, CornerAnswersTheSizingHitTestUnlessMaximized) {
  auto* grip = new TSizeGrip(panel);
  EXPECT_EQ(grip->TargetControl(), panel);
  const int w = panel->ClientWidth(), h = panel->ClientHeight();
  // A 15 by 15 square in the bottom-right corner; with h = 30 it covers rows 15 to 29.
  EXPECT_EQ(grip->GripRect(), Rect(w - 15, h - 15, w, h));
  EXPECT_EQ(HitTest(w - 4, h - 1), HTBOTTOMRIGHT);
  // w−16 lies one column left of the square, so the panel answers as usual.
  EXPECT_EQ(HitTest(w - 16, h - 1), HTCLIENT);
  form.SetWindowState(wsMaximized);
  // A maximized form cannot be sized, so the corner answers HTCLIENT.
  EXPECT_EQ(HitTest(w - 4, h - 1), HTCLIENT);
  form.SetWindowState(wsNormal);
  // Switched off: the panel's own procedure answers again and the grip leaves the screen.
  EXPECT_NE(Pixel(w - 2, h - 3), ui_input::Rgb(clBtnFace));
  grip->SetEnabled(false);
  EXPECT_EQ(HitTest(w - 4, h - 1), HTCLIENT);
  EXPECT_EQ(Pixel(w - 2, h - 3), ui_input::Rgb(clBtnFace));
  grip->SetEnabled(true);
  EXPECT_EQ(HitTest(w - 4, h - 1), HTBOTTOMRIGHT);
  // A freed target is let go.
  delete grip;
  EXPECT_EQ(HitTest(w - 4, h - 1), HTCLIENT);
  auto* grip2 = new TSizeGrip(&form);
  EXPECT_EQ(grip2->TargetControl(), &form);
  grip2->SetTargetControl(panel);
  EXPECT_EQ(HitTest(w - 4, h - 1), HTBOTTOMRIGHT);
  // Deleting the target clears the grip's TargetControl, so the grip holds no dangling pointer.
  delete panel;
  EXPECT_EQ(grip2->TargetControl(), nullptr);
}

TEST_F(SizeGripTest, DraggingTheGripSizesTheForm) {
  new TSizeGripXP(panel);
  const int w = form.Width(), h = form.Height();
  const int x = panel->ClientWidth() - 5, y = panel->ClientHeight() - 5;
  ui_input::MouseDown(panel, x, y);
  // The form grows by exactly the drag, 40 by 25, while the button is held.
  ui_input::MouseMove(panel, x + 40, y + 25, true);
  EXPECT_EQ(form.Width(), w + 40);
  EXPECT_EQ(form.Height(), h + 25);
  ui_input::MouseUp(panel, x + 40, y + 25);
  // After the release, moves no longer size the form.
  ui_input::MouseMove(panel, x + 90, y + 90);
  EXPECT_EQ(form.Width(), w + 40);
  // The grip follows the new corner.
  EXPECT_EQ(HitTest(panel->ClientWidth() - 4, panel->ClientHeight() - 1), HTBOTTOMRIGHT);
}

TEST_F(SizeGripTest, ClassicLinesAndDottedLook) {
  auto* grip = new TSizeGrip(panel);
  const int R = panel->ClientWidth(), B = panel->ClientHeight();
  const std::uint32_t dark = ui_input::Rgb(clBtnShadow), light = ui_input::Rgb(clBtnHighlight);
  const TColor face = ColorToRGB(clBtnFace), shadow = ColorToRGB(clBtnShadow);
  // The middle shade is the per-channel average of face and shadow.
  const std::uint32_t mid = ui_input::Rgb(RGB((GetRValue(face) + GetRValue(shadow)) / 2,
                                              (GetGValue(face) + GetGValue(shadow)) / 2,
                                              (GetBValue(face) + GetBValue(shadow)) / 2));
  struct Case {
    TSizeGripStyle Style;
    int Dx, Dy;
    std::uint32_t Colour;
  } cases[] = {
      {sgsClassic, 2, 1, dark},
      {sgsClassic, 1, 2, dark},
      {sgsClassic, 2, 2, mid},
      {sgsClassic, 1, 4, light},
      {sgsClassic, 6, 1, dark},
      {sgsClassic, 10, 1, dark},
      {sgsClassic, 1, 1, ui_input::Rgb(clBtnFace)},
      {sgsWinXP, 4, 4, dark},
      {sgsWinXP, 3, 3, mid},
      {sgsWinXP, 2, 2, light},
      {sgsWinXP, 12, 4, dark},
      {sgsWinXP, 4, 12, dark},
      {sgsWinXP, 12, 12, ui_input::Rgb(clBtnFace)},
  };
  for (const Case& c : cases) {
    grip->SetStyle(c.Style);
    EXPECT_EQ(Pixel(R - c.Dx, B - c.Dy), c.Colour) << c.Style << " " << c.Dx << "," << c.Dy;
  }
}

// Right-to-left reading puts the scroll bar, and so the grip, in the bottom-left corner: the
// corner answers the bottom-left sizing hit test and shows the mirrored grip.
TEST_F(SizeGripTest, RightToLeftGripSitsBottomLeft) {
  // Right-to-left is set on the widget before the grip is made, so the grip starts out mirrored.
  panel->Widget()->setLayoutDirection(Qt::RightToLeft);
  auto* grip = new TSizeGrip(panel);
  const int R = panel->ClientWidth(), B = panel->ClientHeight();
  EXPECT_EQ(HitTest(3, B - 1), HTBOTTOMLEFT);
  EXPECT_EQ(HitTest(R - 4, B - 1), HTCLIENT);
  const std::uint32_t dark = ui_input::Rgb(clBtnShadow), light = ui_input::Rgb(clBtnHighlight);
  const std::uint32_t face = ui_input::Rgb(clBtnFace);
  // A pixel at distance d from the right edge in the normal grip lies at d - 1 from the left.
  struct Case {
    TSizeGripStyle Style;
    int Dx, Dy;
    std::uint32_t Colour;
  } cases[] = {
      {sgsClassic, 2, 1, dark}, {sgsClassic, 1, 4, light}, {sgsClassic, 1, 1, face},
      {sgsWinXP, 4, 4, dark},   {sgsWinXP, 2, 2, light},   {sgsWinXP, 12, 12, face},
  };
  for (const Case& c : cases) {
    grip->SetStyle(c.Style);
    // A pixel at Dx from the right in the normal grip is read at Dx − 1 from the left edge.
    EXPECT_EQ(Pixel(c.Dx - 1, B - c.Dy), c.Colour) << c.Style << " " << c.Dx << "," << c.Dy;
    EXPECT_EQ(Pixel(R - c.Dx, B - c.Dy), face) << "nothing at the right";
  }
}

} // namespace
