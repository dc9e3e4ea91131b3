// The caret, drag detection, drag images and measuring on controls that have no window yet.
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "tests/support/TestPlatformServices.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

namespace {

// A window filled with white, so an inverting caret shows as black pixels against it.
class TWhiteBox : public TCustomControl {
public:
  using TCustomControl::TCustomControl;

protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(clWhite);
    Canvas()->FillRect(ClientRect());
  }
};

// Each test gets the white box at (10, 10), 60 by 30, inside a form that is already shown. Having
// a real window is what makes the caret calls and the grabs work.
class CaretTest : public ::testing::Test {
protected:
  void SetUp() override {
    box = new TWhiteBox(&form);
    box->SetParent(&form);
    box->SetBounds(10, 10, 60, 30);
    form.Show();
  }
  void TearDown() override { form.Hide(); }
  // Grabs only the box's own window, so the coordinates are the box's client coordinates.
  TColor PixelAt(int x, int y) {
    TBitmap picture;
    GrabWindow(box, picture);
    return picture.Canvas()->Pixels(x, y);
  }
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TForm form{nullptr};
  TWhiteBox* box = nullptr;
};

// A caret 2 wide and 10 high at (5, 4) covers x 5 to 6 and y 4 to 13. (6, 13) is its last pixel,
// while (7, 4) and (5, 14) lie just outside it.
TEST_F(CaretTest, CaretShowsInvertedWhereItIsPlaced) {
  ASSERT_TRUE(CreateCaret(box->Handle(), nullptr, 2, 10));
  ASSERT_TRUE(SetCaretPos(5, 4));
  EXPECT_EQ(PixelAt(5, 4), clWhite); // created hidden
  ASSERT_TRUE(ShowCaret(box->Handle()));
  EXPECT_EQ(PixelAt(5, 4), clBlack);
  EXPECT_EQ(PixelAt(6, 13), clBlack);
  EXPECT_EQ(PixelAt(7, 4), clWhite);
  EXPECT_EQ(PixelAt(5, 14), clWhite);
  TPoint at;
  ASSERT_TRUE(GetCaretPos(at));
  EXPECT_EQ(at.X, 5);
  // Hiding nests; the box's own picture never contains the caret.
  HideCaret(box->Handle());
  HideCaret(nullptr);
  ShowCaret(nullptr);
  EXPECT_EQ(PixelAt(5, 4), clWhite);
  ShowCaret(nullptr);
  EXPECT_EQ(PixelAt(5, 4), clBlack);
  // Recreating the window destroys the caret with it. GetCaretPos then fails and the pixel is
  // white again.
  box->RecreateWnd(); // the caret goes with its window
  EXPECT_FALSE(GetCaretPos(at));
  EXPECT_EQ(PixelAt(5, 4), clWhite);
}

// The moves and the release are posted to the queue first, and then the press is sent directly.
// DragDetect, called inside OnMouseDown, consumes the queued events. Moving 5 pixels from (20, 10)
// counts as a drag; moving 1 pixel and then releasing does not.
TEST_F(CaretTest, DragDetectWaitsForTheMouseToLeaveTheDragZone) {
  struct Case {
    const char* Name;
    std::vector<QPoint> Moves;
    bool Release;
    bool Dragged;
  };
  const Case cases[] = {
      {"moved out", {QPoint(21, 11), QPoint(25, 11)}, false, true},
      {"released inside", {QPoint(21, 11)}, true, false},
  };
  for (const Case& c : cases) {
    // -1 means the OnMouseDown handler never ran. This keeps a missing call distinct from a "no
    // drag" answer of 0.
    int result = -1;
    box->OnMouseDown = TMouseEvent(nullptr, [&](TObject*, TMouseButton, TShiftState, int x, int y) {
      result = DragDetect(box->Handle(), box->ClientToScreen(Point(x, y))) ? 1 : 0;
    });
    // Marks the left button as held for queries that read the key state while DragDetect is
    // waiting.
    services->KeysHeld.insert(VK_LBUTTON);
    QWidget* w = box->Widget();
    for (QPoint p : c.Moves)
      QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseMove, p, w->mapToGlobal(p),
                                                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier));
    if (c.Release)
      QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonRelease, QPoint(21, 11),
                                                     w->mapToGlobal(QPoint(21, 11)), Qt::LeftButton,
                                                     Qt::NoButton, Qt::NoModifier));
    QMouseEvent press(QEvent::MouseButtonPress, QPoint(20, 10), w->mapToGlobal(QPoint(20, 10)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers the press synchronously, so result is already set when the next line
    // checks it.
    QCoreApplication::sendEvent(w, &press);
    EXPECT_EQ(result, c.Dragged ? 1 : 0) << c.Name;
    // Clears the held button, drains any leftover queued events and releases capture, so the next
    // case starts from a quiet state.
    services->KeysHeld.erase(VK_LBUTTON);
    QCoreApplication::processEvents();
    ReleaseCapture();
  }
}

// The hotspot is at (5, 4). Entering at (100, 100) puts the image's top-left corner at (95, 96),
// and its size of 20 by 10 takes it to (115, 106). After EndDragImage, moving the image reports
// failure.
TEST_F(CaretTest, DragImageFollowsTheMouse) {
  TBitmap image;
  image.SetSize(20, 10);
  ASSERT_TRUE(BeginDragImage(image, 5, 4));
  TRect r;
  EXPECT_FALSE(DragImageRect(r)); // not shown before it enters
  DragImageEnter(nullptr, 100, 100);
  ASSERT_TRUE(DragImageRect(r));
  EXPECT_EQ(r, Rect(95, 96, 115, 106));
  DragImageMove(200, 50);
  ASSERT_TRUE(DragImageRect(r));
  EXPECT_EQ(r.Left, 195);
  DragImageLeave(nullptr);
  EXPECT_FALSE(DragImageRect(r));
  EndDragImage();
  EXPECT_FALSE(DragImageMove(1, 1));
}

// The local form hides the fixture's form. The image's rectangle contains the mouse point, yet
// every hit test must still find the edit beneath it.
TEST_F(CaretTest, TheDragImageIsNotTheWindowUnderTheMouse) {
  TForm form(nullptr);
  form.SetBounds(60, 60, 300, 200);
  auto* edit = new TEdit(&form);
  edit->SetParent(&form);
  edit->SetBounds(10, 10, 150, 21);
  form.Show();
  const TPoint over = edit->ClientToScreen(Point(20, 5));
  ASSERT_EQ(FindControl(WindowFromPoint(over)), edit);
  TBitmap image;
  image.SetSize(40, 20);
  ASSERT_TRUE(BeginDragImage(image, 10, 10));
  DragImageEnter(nullptr, over.X, over.Y);
  TRect r;
  ASSERT_TRUE(DragImageRect(r));
  ASSERT_TRUE(PtInRect(r, over));
  // The picture follows the mouse over the edit: what lies under the mouse is still the edit.
  EXPECT_EQ(FindControl(WindowFromPoint(over)), edit);
  EXPECT_EQ(FindVCLWindow(over), edit);
  EXPECT_EQ(FindDragTarget(over, false), edit);
  // Moving the image to an empty spot of the form makes the window under that point the form
  // itself.
  const TPoint onForm = form.ClientToScreen(Point(200, 100));
  DragImageMove(onForm.X, onForm.Y);
  EXPECT_EQ(FindControl(WindowFromPoint(onForm)), &form);
  EndDragImage();
}

// Text is measured on controls that have no window: one has no parent at all, the other is on a
// form that has never been shown. HandleAllocated staying false shows the measuring created no
// window.
TEST_F(CaretTest, ControlsMeasureBeforeTheyHaveAWindow) {
  TLabel label(nullptr); // no parent, no window anywhere
  label.Canvas()->Font()->SetSize(10);
  EXPECT_GT(label.Canvas()->TextWidth("Breite"), 20);
  TForm hidden(nullptr);
  auto* other = new TLabel(&hidden);
  other->SetParent(&hidden);
  EXPECT_GT(other->Canvas()->TextHeight("Wg"), 8);
  EXPECT_FALSE(hidden.HandleAllocated()); // measuring made no window
}

} // namespace
