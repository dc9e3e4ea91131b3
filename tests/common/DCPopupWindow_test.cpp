// Popup placement and clamping, the error balloon's shape and timer, the drop-down list.
#include "common/DCPopupWindow.h"

#include "common/DCChoice.h"
#include "common/IEditTools.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "tests/support/TestPlatformServices.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

namespace {

TEST(PlacePopupPoint, ModesAndClamping) {
  const TRect desktop{0, 0, 1024, 768};
  const TRect owner{100, 100, 300, 121}; // 200 x 21 on the screen
  struct Case {
    const char* what;
    bool hasOwner;
    std::uint8_t mode;
    TRect popup;
    bool clamp;
    TPoint expected;
    int side;
  } cases[] = {
      {"no owner", false, PlaceBelow, Bounds(-10, 900, 100, 50), true, {0, 718}, -1},
      {"no owner, unclamped", false, PlaceBelow, Bounds(-10, 900, 100, 50), false, {-10, 900}, -1},
      {"rect mode", true, PlaceAtRect, Bounds(2000, 5, 100, 50), true, {2000, 5}, -1},
      {"below", true, PlaceBelow, Bounds(0, 0, 150, 80), true, {100, 121}, 0},
      {"below right", true, PlaceBelowRight, Bounds(0, 0, 150, 80), true, {150, 121}, 0},
      {"client point", true, PlaceAtClientPoint, Bounds(5, 12, 60, 30), true, {107, 114}, 0},
      {"beside", true, PlaceBeside, Bounds(0, 0, 60, 30), true, {300, 100}, 0},
  };
  for (const Case& c : cases) {
    TPopupPlacementInput in{c.hasOwner, c.mode, c.popup, owner, {102, 102}, c.clamp, desktop};
    int side = 99;
    EXPECT_EQ(PlacePopupPoint(in, side), c.expected) << c.what;
    EXPECT_EQ(side, c.side) << c.what;
  }
  // Near the bottom right of the desktop.
  const TRect low{950, 700, 1020, 721};
  struct Edge {
    std::uint8_t mode;
    TPoint expected;
    int side;
  } edges[] = {
      {PlaceBelow, {1024 - 150, 700 - 80}, SideMovedUp | SideMovedLeft}, // opens above
      {PlaceAtClientPoint, {1024 - 150, 768 - 80}, SideMovedUp | SideMovedLeft},
      {PlaceBeside, {950 - 150, 768 - 80}, SideMovedUp | SideMovedLeft}, // flips to the left
  };
  for (const Edge& e : edges) {
    TPopupPlacementInput in{true, e.mode, Bounds(5, 12, 150, 80), low, {952, 702}, true, desktop};
    int side = 99;
    EXPECT_EQ(PlacePopupPoint(in, side), e.expected) << int(e.mode);
    EXPECT_EQ(side, e.side) << int(e.mode);
  }
}

class PopupTest : public ::testing::Test {
protected:
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TForm form{nullptr};
  TEdit* edit = nullptr;
  void SetUp() override {
    form.SetBounds(0, 0, 400, 300);
    edit = new TEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(20, 20, 150, 21);
    form.Show();
  }
  void TearDown() override { form.Hide(); }
};

TEST_F(PopupTest, BalloonShapeTextAndPointer) {
  auto* balloon = new TDCMessageWindow(edit);
  balloon->SetParent(edit);
  balloon->Font()->SetSize(8);
  balloon->SetCaption("Eingabe fehlt");
  balloon->SetKind(1);
  balloon->SetShape(2);
  balloon->SetPlacement(PlaceAtClientPoint);
  balloon->SetBounds(5, edit->Height() - 9, 0, 0);
  balloon->Popup();
  EXPECT_TRUE(balloon->Visible());
  EXPECT_EQ(balloon->Side(), 0);
  const TPoint origin = edit->ClientToScreen({5, edit->Height() - 9});
  EXPECT_EQ(balloon->Left(), origin.X);
  EXPECT_EQ(balloon->Top(), origin.Y);
  // The pointer stands at the left of the top edge; the rounded body starts below it.
  HRGN region = balloon->CreateShapeRegion();
  EXPECT_TRUE(PtInRegion(region, 9, 3));
  EXPECT_FALSE(PtInRegion(region, 40, 3));
  EXPECT_TRUE(PtInRegion(region, 40, 10));
  DeleteObject(region);
  // Painted: the pale yellow body, the warning icon, text in the info colour.
  TBitmap shot;
  GrabWindow(balloon, shot);
  // Below the text, right of the icon, clear of the rounded corner: the body's own colour.
  EXPECT_EQ(shot.PixelRGB(balloon->Width() - 10, balloon->Height() - 6), 0xFFFFEFu);
  int dark = 0;
  for (int y = 0; y < shot.Height(); ++y)
    for (int x = 30; x < shot.Width() - 4; ++x)
      dark += (shot.PixelRGB(x, y) & 0xFF) < 80;
  EXPECT_GT(dark, 10); // the text
  // Without buttons, clicks fall through to what lies below.
  EXPECT_TRUE(balloon->InputTransparent());
  EXPECT_EQ(balloon->Perform(WM_NCHITTEST, 0, MakeLParam(origin.X + 10, origin.Y + 12)),
            HTTRANSPARENT);
  delete balloon;
}

// The button row stands 5 pixels below the text; under a maximum width the text wraps and the
// row moves left to where the text starts, inside the narrowed balloon, and is painted there.
TEST_F(PopupTest, BalloonButtonsStandBelowTheTextAndInsideAMaximumWidth) {
  auto* balloon = new TDCMessageWindow(edit);
  balloon->SetParent(edit);
  balloon->Font()->SetSize(8);
  TI_EditButton* button = balloon->Buttons()->Add();
  button->SetBounds(300, 0, 40, 18);
  button->SetColor(clRed);
  button->SetDrawStyle(5); // no frame: the face alone
  button->SetShowCaption(false);
  balloon->SetMaxWidth(120);
  balloon->SetCaption("Diese Eingabe ist zu lang, um in eine Zeile zu passen");
  balloon->SetShape(0);
  balloon->Layout();
  const int lineHeight = balloon->Canvas()->TextHeight("Wg");
  EXPECT_EQ(button->Left(), 4);             // the text's left margin
  EXPECT_GT(button->Top(), 2 * lineHeight); // below wrapped lines
  EXPECT_LE(button->Left() + button->Width(), balloon->Width());
  EXPECT_LE(button->Top() + button->Height(), balloon->Height());
  balloon->Popup();
  TBitmap shot;
  GrabWindow(balloon, shot);
  EXPECT_EQ(shot.PixelRGB(button->Left() + 5, button->Top() + 9), 0xFF0000u); // beside its glyph
  // No text over the button row: the line above it is the body's colour.
  EXPECT_EQ(shot.PixelRGB(button->Left() + 5, button->Top() - 2), 0xFFFFEFu);
  delete balloon;
}

TEST_F(PopupTest, PopupFollowsItsOwnerWhenShowingAgain) {
  auto* popup = new TDCPopupWindow(edit);
  popup->SetParent(edit);
  popup->SetBounds(0, 0, 80, 40);
  popup->SetPlacement(PlaceBelow);
  popup->Popup();
  TRect field;
  GetWindowRect(edit->Handle(), field);
  EXPECT_EQ(popup->Top(), field.Bottom);
  // The form goes away, moves and comes back: the popup shows below the field's new place.
  form.Hide();
  form.SetBounds(150, 200, 400, 300);
  form.Show();
  ASSERT_TRUE(popup->Showing());
  GetWindowRect(edit->Handle(), field);
  EXPECT_EQ(popup->Left(), field.Left);
  EXPECT_EQ(popup->Top(), field.Bottom);
  delete popup;
}

TEST_F(PopupTest, BalloonNearTheDesktopBottomLosesItsPointer) {
  form.SetBounds(0, 740, 400, 28);
  auto* balloon = new TDCMessageWindow(edit);
  balloon->SetParent(edit);
  balloon->SetCaption("Text");
  balloon->SetKind(1);
  balloon->SetShape(2);
  balloon->SetPlacement(PlaceAtClientPoint);
  balloon->SetBounds(5, edit->Height() - 9, 0, 0);
  balloon->Popup();
  EXPECT_TRUE(balloon->Side() & SideMovedUp);
  EXPECT_EQ(balloon->Top() + balloon->Height(), 768);
  HRGN region = balloon->CreateShapeRegion();
  EXPECT_TRUE(PtInRegion(region, 40, 0)); // the body starts at the top: no pointer
  EXPECT_FALSE(PtInRegion(region, 40, balloon->Height() - 2)); // the body ends earlier
  EXPECT_TRUE(PtInRegion(region, 40, 3));
  DeleteObject(region);
  delete balloon;
}

TEST_F(PopupTest, BalloonHidesAfterItsDisplayTime) {
  auto* balloon = new TDCMessageWindow(nullptr);
  balloon->SetCaption("weg");
  balloon->SetAutoHide(true);
  balloon->SetDisplayTime(2500);
  balloon->Popup();
  EXPECT_TRUE(balloon->HideTimerRunning());
  services->Advance(2400);
  EXPECT_TRUE(balloon->Visible());
  services->Advance(200);
  EXPECT_FALSE(balloon->Visible()); // no windowed owner: it hides itself
  EXPECT_FALSE(balloon->HideTimerRunning());
  delete balloon;
}

TEST_F(PopupTest, DropDownListSizesPlacesAndTracksTheMouse) {
  auto* list = new TDCPopupListBox(edit);
  list->SetParent(edit);
  list->SetItemHeight(16);
  list->SetFrameStyle(1);
  list->SetBounds(0, 0, 150, 10);
  list->ShowList(); // empty: one row
  EXPECT_EQ(list->Height(), 16 + 2);
  list->ClosePopup();
  for (int i = 0; i < 20; ++i)
    list->Items()->Add("Zeile " + std::to_string(i));
  list->SetVisibleRows(8);
  list->ShowList();
  EXPECT_EQ(list->Height(), 8 * 16 + 2);
  const TPoint below = edit->ClientToScreen({0, 0});
  EXPECT_EQ(list->Top(), below.Y + edit->Height() - edit->NonClientInsets().Top);
  // Hot tracking: the mouse over the third row selects it.
  QWidget* w = list->Widget();
  QMouseEvent move(QEvent::MouseMove, QPointF(20, 1 + 2 * 16 + 5), w->mapToGlobal(QPointF(20, 40)),
                   Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &move);
  EXPECT_EQ(list->ItemIndex(), 2);
  // The wheel scrolls by one row per notch while a full page stays.
  list->Perform(WM_MOUSEWHEEL, MakeWParam(0, -120), 0);
  EXPECT_EQ(list->TopIndex(), 1);
  list->SetTopIndex(12);
  list->Perform(WM_MOUSEWHEEL, MakeWParam(0, -120), 0);
  EXPECT_EQ(list->TopIndex(), 12);
  // The selected row shows in the highlight colour.
  list->SetItemIndex(13);
  TBitmap shot;
  GrabWindow(list, shot);
  const TColor highlight = ColorToRGB(clHighlight);
  EXPECT_EQ(
      shot.PixelRGB(140, 1 + 16 + 8),
      std::uint32_t(GetRValue(highlight) << 16 | GetGValue(highlight) << 8 | GetBValue(highlight)));
  EXPECT_EQ(shot.PixelRGB(0, 0), 0x000000u); // the black frame
  delete list;
}

} // namespace
