// The dialogs' splitter: dragging it keeps the minimum size, and its painted grip.
#include "common/SplitterX.h"

#include "platform/ui/Forms.h"
#include "tests/support/TestPlatformServices.h"
#include "tests/platform/ui/support/UiInput.h"

#include <gtest/gtest.h>

namespace {

// Builds a 400 by 300 client area with a 150-wide side panel and the splitter with MinSize 100.
// The first test checks that it stands at 150 once shown.
class SplitterTest : public ::testing::Test {
protected:
  template <class Splitter> Splitter* Build() {
    form.SetLeft(100);
    form.SetTop(100);
    form.SetClientSize(400, 300);
    side = new TPanel(&form);
    side->SetParent(&form);
    side->SetAlign(alLeft);
    side->SetWidth(150);
    auto* splitter = new Splitter(&form);
    splitter->SetParent(&form);
    splitter->SetLeft(200);
    splitter->SetMinSize(100);
    auto* rest = new TPanel(&form);
    rest->SetParent(&form);
    rest->SetAlign(alClient);
    form.Show();
    return splitter;
  }
  // Drags the bar by dx with the mouse (the form's window passes it to the bar).
  void Drag(TSplitter* splitter, int dx) {
    // x is 2 pixels inside the 5-wide bar. The move happens in two steps, so the drag passes
    // through a middle position.
    const int x = splitter->Left() + 2, y = 50;
    ui_input::MouseDown(&form, x, y);
    ui_input::MouseMove(&form, x + dx / 2, y, true);
    ui_input::MouseMove(&form, x + dx, y, true);
    ui_input::MouseUp(&form, x + dx, y);
  }
  ~SplitterTest() override { form.Hide(); }

  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TForm form{nullptr};
  TPanel* side = nullptr;
};

TEST_F(SplitterTest, DraggingBelowTheMinimumStopsThere) {
  auto* splitter = Build<TSplitterX>();
  EXPECT_EQ(splitter->Left(), 150);
  EXPECT_EQ(splitter->Width(), 5);
  EXPECT_EQ(splitter->ResizeStyle(), rsUpdate);
  int moved = 0;
  splitter->OnMoved = TNotifyEvent(nullptr, [&](TObject*) { ++moved; });
  // 150 + 30 = 180; with rsUpdate the panel follows the drag live.
  Drag(splitter, 30);
  EXPECT_EQ(side->Width(), 180);
  EXPECT_EQ(splitter->Left(), 180);
  EXPECT_GT(moved, 0);
  // 180 − 150 would leave 30, so it stops at MinSize 100.
  Drag(splitter, -150);
  EXPECT_EQ(side->Width(), 100);
  // At most what leaves MinSize for the rest: 400 - 100 - 5.
  Drag(splitter, 400);
  EXPECT_EQ(side->Width(), 295);
}

TEST_F(SplitterTest, ThePlatformSplitterSnapsShut) {
  auto* splitter = Build<TSplitter>();
  splitter->SetResizeStyle(rsUpdate);
  // 150 − 60 = 90 is under MinSize 100; the platform splitter closes the side to 0 instead of
  // stopping at the minimum.
  Drag(splitter, -60);
  EXPECT_EQ(side->Width(), 0);
}

TEST_F(SplitterTest, GripInTheMiddle) {
  auto* splitter = Build<TSplitterX>();
  // The grip is a 100-row band starting at (453 − 100) / 2 = 176, in integer division, so rows 176
  // to 275 differ from the bar around them.
  form.SetClientHeight(453);
  ASSERT_EQ(splitter->Height(), 453);
  TBitmap picture;
  GrabWindow(&form, picture);
  auto at = [&](int x, int y) { return picture.PixelRGB(splitter->Left() + x, y); };
  EXPECT_EQ(at(0, 10), 0xF8F8F8u);
  EXPECT_EQ(at(1, 10), 0xF0F0F0u);
  EXPECT_EQ(at(3, 10), ui_input::Rgb(static_cast<TColor>(0xBCF5FE)));
  EXPECT_EQ(at(3, 175), ui_input::Rgb(static_cast<TColor>(0xBCF5FE)));
  EXPECT_EQ(at(3, 176), 0xF0F0F0u);
  EXPECT_EQ(at(3, 200), 0x808080u);
  EXPECT_EQ(at(3, 275), 0xF0F0F0u);
  EXPECT_EQ(at(3, 276), ui_input::Rgb(static_cast<TColor>(0xBCF5FE)));
  // The cursor follows the alignment: horizontal split for a side bar, vertical split once the bar
  // is aligned to the bottom.
  EXPECT_EQ(splitter->Cursor(), crHSplit);
  splitter->SetAlign(alBottom);
  EXPECT_EQ(splitter->Cursor(), crVSplit);
}

} // namespace
