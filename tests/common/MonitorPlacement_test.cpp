// Monitor placement: the geometry over monitor layouts, the choice of the target monitor, and
// real forms placed on several virtual screens, stored and loaded through the user settings.
#include "common/MonitorPlacement.h"

#include "common/uUserMode.h"
#include "platform/ui/Forms.h"
#include "tests/support/TestFolder.h"
#include "tests/support/TestPlatformServices.h"

#include <gtest/gtest.h>

namespace {

// Rect takes left, top, right and bottom, as kRightOf shows, so the primary is 1024 x 768 and its
// work area ends 30 pixels higher, at 738.
const TRect kPrimary = Rect(0, 0, 1024, 768);
const TRect kWorkArea = Rect(0, 0, 1024, 738);
const TRect kRightOf = Rect(1024, 0, 2048, 768);
const TRect kBelow = Rect(0, 768, 1024, 1536);
// A monitor left of the primary, from x = -1280 to 0 and 1024 high, for coordinates below zero.
const TRect kLeftOfNegative = Rect(-1280, 0, 0, 1024);

// Each row gives a window, a target monitor, whether that monitor is the primary, whether to
// centre, and the expected outer rectangle. Bounds takes left, top, width and height. A window
// past the primary's right edge moves back, 1200 becomes 1024 - 300 = 724. One past the work
// area's bottom moves up, 700 becomes 738 - 200 = 538. On a monitor that is not the primary, the
// monitor's own rectangle bounds the window, so 1400 on kBelow becomes 1536 - 300 = 1236.
TEST(PlaceRectOnMonitor, KeepsWindowsInsideTheirMonitor) {
  struct Case {
    const char* what;
    TRect window, monitor;
    bool primary, centre;
    TRect expected;
  } cases[] = {
      {"inside the primary stays", Bounds(100, 50, 300, 200), kPrimary, true, false,
       Bounds(100, 50, 300, 200)},
      {"beyond the primary's right edge moves back", Bounds(1200, 100, 300, 200), kPrimary, true,
       false, Bounds(724, 100, 300, 200)},
      {"above the screen goes to zero, below the work area comes up", Bounds(10, 700, 300, 200),
       kPrimary, true, false, Bounds(10, 538, 300, 200)},
      {"taller than the primary keeps its size at the top left", Bounds(50, 50, 1500, 900),
       kPrimary, true, false, Bounds(0, 0, 1500, 900)},
      {"primary position on a monitor to the right is taken relative to it",
       Bounds(100, 100, 400, 300), kRightOf, false, false, Bounds(1124, 100, 400, 300)},
      {"beyond a second monitor's right edge stays on it", Bounds(1900, 100, 400, 300), kRightOf,
       false, false, Bounds(1648, 100, 400, 300)},
      {"larger than a second monitor starts at its corner", Bounds(1100, 0, 1500, 900), kRightOf,
       false, false, Bounds(1024, 0, 1500, 900)},
      {"stacked monitor: the top comes down onto it", Bounds(100, 100, 400, 300), kBelow, false,
       false, Bounds(100, 768, 400, 300)},
      {"stacked monitor: below its bottom comes up", Bounds(100, 1400, 400, 300), kBelow, false,
       false, Bounds(100, 1236, 400, 300)},
      {"negative origin: relative left", Bounds(100, 100, 400, 300), kLeftOfNegative, false, false,
       Bounds(-1180, 100, 400, 300)},
      {"negative origin: a left edge past it is taken relative", Bounds(-100, 100, 400, 300),
       kLeftOfNegative, false, false, Bounds(-1280, 100, 400, 300)},
      {"centred on the primary's work area", Bounds(0, 0, 400, 300), kPrimary, true, true,
       Bounds(312, 219, 400, 300)},
      {"centred and taller than the work area shrinks to it", Bounds(0, 0, 400, 900), kPrimary,
       true, true, Bounds(312, 0, 400, 738)},
      {"centred on a second monitor", Bounds(0, 0, 400, 300), kRightOf, false, true,
       Bounds(1336, 234, 400, 300)},
      {"centred and wider than a second monitor", Bounds(0, 0, 1300, 300), kRightOf, false, true,
       Bounds(1024, 234, 1024, 300)},
  };
  // The work area is the same for every row, but only the rows on the primary are bounded by it.
  // Centring on kRightOf gives a top of (768 - 300) / 2 = 234, not 219.
  for (const Case& c : cases) {
    TPlacementInput input;
    input.Window = c.window;
    input.Monitor = c.monitor;
    input.IsPrimary = c.primary;
    input.WorkArea = kWorkArea;
    input.Centre = c.centre;
    EXPECT_EQ(PlaceRectOnMonitor(input), c.expected) << c.what;
  }
}

// The window must lie more than half inside the monitor on each axis. At 900 the window has 124 of
// 200 pixels inside, so it counts. At 924 it has 100, which is exactly half and does not count.
// From 700, 137 high, it has 68 of 137 rows inside, which is less than half.
TEST(PlaceRectOnMonitor, MostlyOnMeansMoreThanHalfInBothDirections) {
  EXPECT_TRUE(IsMostlyOnMonitor(kPrimary, Bounds(900, 0, 200, 100)));
  EXPECT_FALSE(IsMostlyOnMonitor(kPrimary, Bounds(924, 0, 200, 100))); // exactly half
  EXPECT_FALSE(IsMostlyOnMonitor(kPrimary, Bounds(0, 700, 200, 137)));
  EXPECT_TRUE(IsMostlyOnMonitor(kLeftOfNegative, Bounds(-300, 10, 400, 100)));
}

// A preferred index that names an existing monitor wins. Otherwise the active form's rectangle
// picks the monitor it is mostly on. No form, or a form mostly on none, yields no monitor.
TEST(ChooseTargetMonitor, PreferredIndexElseTheActiveWindowsMonitor) {
  const std::vector<TRect> one{kPrimary};
  const std::vector<TRect> two{kPrimary, kRightOf};
  // 301 entries make index 300 exist, so its rejection comes from the 255 limit and not from the
  // list's size.
  const std::vector<TRect> many(301, kPrimary);
  const TRect onSecond = Bounds(1500, 100, 300, 200);
  struct Case {
    const char* what;
    int preferred;
    const std::vector<TRect>* monitors;
    std::optional<TRect> active;
    std::optional<int> expected;
  } cases[] = {
      {"preferred second monitor", 1, &two, std::nullopt, 1},
      {"preferred index beyond the monitors: the active form decides", 1, &one,
       Bounds(10, 10, 100, 100), 0},
      {"preferred index above 255 is ignored", 300, &many, std::nullopt, std::nullopt},
      {"no preference: the active form's monitor", -1, &two, onSecond, 1},
      {"no preference and no form", -1, &two, std::nullopt, std::nullopt},
      {"a form between monitors has none", -1, &two, Bounds(900, 0, 248, 100), std::nullopt},
  };
  // The form between the monitors spans 900 to 1148, which puts 124 of its 248 pixels on each
  // side: exactly half on both, so neither monitor claims it.
  for (const Case& c : cases)
    EXPECT_EQ(ChooseTargetMonitor(c.preferred, *c.monitors, c.active), c.expected) << c.what;
}

// Three monitors are given through the test services: the primary with its smaller work area, and
// one to the right and one below, each using its full rectangle as work area. The user settings go
// to a temporary host folder. The form starts as FTest at 100, 100, 400 x 300.
class MonitorFormTest : public testing::Test {
protected:
  MonitorFormTest() {
    services->MonitorList = {
        {0, kPrimary, kWorkArea, true, 96},
        {1, kRightOf, kRightOf, false, 96},
        {2, kBelow, kBelow, false, 96},
    };
    SetHostFolder(dir.System());
    form.SetName("FTest");
    form.SetBounds(100, 100, 400, 300);
  }
  // The preferred monitor and the host folder are process-wide. Resetting them here keeps one
  // test's choice from reaching the next.
  ~MonitorFormTest() override {
    SetPreferredMonitor(-1);
    SetHostFolder("");
  }
  // Members are built in declaration order, so the services exist before the folder and the form
  // and are destroyed after them.
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TestFolder dir;
  TForm form{nullptr};
};

// Monitor 2 starts at y = 768, so centring there gives left (1024 - 400) / 2 = 312 and top 768 +
// (768 - 300) / 2 = 1002. The setup also sets the help context to 1. It switches the position to
// poDesigned so that showing the form keeps it where it was placed.
TEST_F(MonitorFormTest, PreferredScreenPlacesAndCentresAForm) {
  SetPreferredMonitor(2);
  form.SetPosition(poScreenCenter);
  DefaultFormSetup(&form, true);
  EXPECT_EQ(form.HelpContext(), 1);
  EXPECT_EQ(form.BoundsRect(), Bounds(312, 768 + 234, 400, 300));
  EXPECT_EQ(form.Position(), poDesigned); // not centred again on the primary when shown
  form.Show();
  EXPECT_EQ(form.Left(), 312);
  EXPECT_EQ(form.Top(), 1002);
  form.Hide();

  // On monitor 1 the right edge at 2300 passes 2048, so the left becomes 2048 - 400 = 1648.
  SetPreferredMonitor(1);
  form.SetBounds(1900, 50, 400, 300);
  PlaceFormOnMonitor(&form, false);
  EXPECT_EQ(form.BoundsRect(), Bounds(1648, 50, 400, 300));
}

// Placement works on the outer rectangle. A 400 x 300 client area becomes 408 x 327 outside, so at
// 900, 600 it moves to 1024 - 408 = 616 and 738 - 327 = 411. The client size stays 400.
TEST_F(MonitorFormTest, PlacementKeepsTheOuterRectangleWithItsFrameInside) {
  form.SetClientSize(400, 300); // a sizeable frame and caption around it: 408 x 327
  form.SetBounds(900, 600, form.Width(), form.Height());
  PlaceFormOnMonitor(&form, false);
  EXPECT_EQ(form.BoundsRect(), Bounds(1024 - 408, 738 - 327, 408, 327));
  EXPECT_EQ(form.ClientWidth(), 400);

  // Centring on monitor 1 gives 1024 + (1024 - 408) / 2 = 1332 and (768 - 327) / 2 = 220, after
  // truncation. The client origin adds the frame width of 4 and the caption height of 23.
  SetPreferredMonitor(1);
  form.SetPosition(poScreenCenter);
  PlaceFormOnMonitor(&form, false);
  EXPECT_EQ(form.BoundsRect(), Bounds(1024 + 308, 220, 408, 327));
  form.Show();
  EXPECT_EQ(form.ClientOrigin(), Point(1024 + 308 + 4, 220 + 23));
  form.Hide();
}

// A form without a border stays put in both an unforced placement and the default setup. Only
// force = true moves it, from left 100 to 1024 + 100 = 1124.
TEST_F(MonitorFormTest, BorderlessFormsMoveOnlyWhenForced) {
  SetPreferredMonitor(1);
  form.SetBorderStyle(bsNone);
  PlaceFormOnMonitor(&form, false);
  EXPECT_EQ(form.Left(), 100);
  DefaultFormSetup(&form, true);
  EXPECT_EQ(form.Left(), 100);
  PlaceFormOnMonitor(&form, true);
  EXPECT_EQ(form.Left(), 1124);
}

// Saving stores the left relative to the form's monitor, so 1124 on the monitor starting at 1024
// is stored as 100. The passed number goes to Add0. An empty name falls back to the form's name,
// and a given name replaces it.
TEST_F(MonitorFormTest, PlacementIsStoredRelativeToItsMonitorAndLoadedBack) {
  form.SetBounds(1124, 60, 400, 300);
  SaveFormPlacement(&form, "", "", 7, 0);
  EXPECT_EQ(ReadUserInteger("FTest.Left", -1, "", false), 100);
  EXPECT_EQ(ReadUserInteger("FTest.Top", -1, "", false), 60);
  EXPECT_EQ(ReadUserInteger("FTest.Add0", -1, "", false), 7);
  SaveFormPlacement(&form, "", "Other", -1, 1);
  EXPECT_EQ(ReadUserInteger("Other.Left", -1, "", false), 150);
  EXPECT_EQ(ReadUserInteger("Other.Add0", -1, "", false), -1);

  // Loaded on the second monitor, the relative left is taken relative to it again.
  SetPreferredMonitor(1);
  // Loading returns the stored Add0 value 7 rather than the default 3. The stored width is capped
  // by the 350 maximum, and the relative left 100 becomes 1124 on monitor 1.
  TForm second{nullptr};
  second.SetName("FTest");
  second.SetBounds(0, 0, 200, 100);
  second.Constraints()->SetMaxWidth(350);
  EXPECT_EQ(LoadFormPlacement(&second, "", "", 3, 0), 7);
  EXPECT_EQ(second.BoundsRect(), Bounds(1124, 60, 350, 300));

  // A stored left beyond a single monitor comes back inside.
  SetPreferredMonitor(-1);
  // With only the primary left, a stored left of 1200 for a 300-wide form is pulled back to 1024 -
  // 300 = 724. In mode 4 the left stays 0. With no stored Add0 the default -5 comes back.
  services->MonitorList.resize(1);
  WriteUserInteger("Wide.Left", 1200);
  TForm third{nullptr};
  third.SetBounds(0, 0, 300, 200);
  EXPECT_EQ(LoadFormPlacement(&third, "", "Wide", -5, 4), -5);
  EXPECT_EQ(third.Left(), 0); // mode 4: size only
  LoadFormPlacement(&third, "", "Wide", 0, 1);
  EXPECT_EQ(third.Left(), 1024 - 300);
}

// Stored sizes the form never had (nothing, negative, below its minimum) leave its size alone.
TEST_F(MonitorFormTest, StoredSizesBelowTheMinimumAreIgnored) {
  // Each case writes the width and height strings, with fixed left and top, into the settings
  // file. A stored zero leaves both sizes alone. A negative width is dropped while a height of 1
  // is taken. A width of 150 is refused under a minimum of 200, while 250 is taken.
  const struct {
    const char* Width;
    const char* Height;
    int MinWidth;
    TRect Expected;
  } cases[] = {
      {"0", "0", 0, Bounds(100, 100, 400, 300)},
      {"-20", "1", 0, Bounds(100, 100, 400, 1)},
      {"150", "250", 200, Bounds(100, 100, 400, 250)},
      {"250", "250", 200, Bounds(100, 100, 250, 250)},
  };
  for (const auto& c : cases) {
    // The file is rewritten in every iteration, so each form reads only its own case.
    dir.Write("UserMode.INI", std::string("[MODE]\r\nSized.Width=") + c.Width +
                                  "\r\nSized.Height=" + c.Height + "\r\nSized.Left=100\r\n" +
                                  "Sized.Top=100\r\n");
    TForm sized{nullptr};
    sized.SetBounds(0, 0, 400, 300);
    sized.Constraints()->SetMinWidth(c.MinWidth);
    LoadFormPlacement(&sized, "", "Sized", 0, 0);
    EXPECT_EQ(sized.BoundsRect(), c.Expected) << c.Width << " x " << c.Height;
  }
}

// The library's replaceable set-up holds its own set-up from load until it is cleared.
TEST_F(MonitorFormTest, TheFormSetupProcHoldsTheDefaultSetupFromLoad) {
  TForm first{nullptr};
  // Right after load the stored set-up is DefaultFormSetup, which sets the help context to 1. Once
  // cleared, nothing sets it and it stays 0.
  CallFormSetupProc(&first, false);
  EXPECT_EQ(first.HelpContext(), 1);
  ClearFormSetupProc();
  TForm second{nullptr};
  CallFormSetupProc(&second, false);
  EXPECT_EQ(second.HelpContext(), 0);
  // Putting the default set-up back keeps later tests from running without it.
  SetFormSetupProc(&DefaultFormSetup);
}

} // namespace
