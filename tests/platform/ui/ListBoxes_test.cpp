// The self-drawn list box: owner drawing through WM_MEASUREITEM / WM_DRAWITEM, selection by
// mouse and keys, the multiple selection, the wheel, the scroll bar and the LB_ messages.
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ListBoxes.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/support/TestPlatformServices.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QWheelEvent>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

class ListBoxTest : public ::testing::Test {
protected:
  void SetUp() override {
    form.SetBounds(100, 100, 300, 300);
    list = new TListBox(&form);
    list->SetParent(&form);
    list->SetBounds(10, 10, 150, 104); // 100 pixels of client area inside the 3-D frame
    for (int i = 0; i < 20; ++i)
      list->Items()->Add("Zeile " + std::to_string(i));
  }
  void TearDown() override { form.Hide(); }
  void Click(TPoint client, Qt::MouseButton button = Qt::LeftButton) {
    QWidget* w = list->Widget();
    QPoint at = w->mapTo(w->window(), QPoint(client.X + 2, client.Y + 2));
    QTest::mouseClick(w->window()->windowHandle(), button, Qt::NoModifier, at);
  }
  std::vector<int> Selection() const {
    std::vector<int> out;
    for (int i = 0; i < list->Count(); ++i)
      if (list->Selected(i)) out.push_back(i);
    return out;
  }
  // A click on the middle of a row, with the keys held.
  void ClickRow(int row, unsigned modifiers = ui_input::NoModifier) {
    ui_input::Click(list, 20, row * list->ItemHeight() + list->ItemHeight() / 2, modifiers);
  }
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TForm form{nullptr};
  TListBox* list = nullptr;
};

TEST_F(ListBoxTest, OwnerDrawVariableMeasuresAndDrawsThroughTheParent) {
  std::vector<int> measured;
  list->OnMeasureItem = TMeasureItemEvent(nullptr, [&](TWinControl* c, int index, int& height) {
    EXPECT_EQ(c, list);
    measured.push_back(index);
    height = 10 + index;
  });
  struct Drawn {
    int Index;
    TRect Rect;
    bool Selected;
  };
  std::vector<Drawn> drawn;
  list->OnDrawItem =
      TDrawItemEvent(nullptr, [&](TWinControl*, int index, TRect rect, TOwnerDrawState state) {
        drawn.push_back({index, rect, state.Contains(odSelected)});
        list->Canvas()->FillRect(rect);
      });
  std::vector<unsigned> parentSaw;
  TWndMethod previous = form.WindowProc;
  form.WindowProc = [&](TMessage& m) {
    if (m.Msg == WM_DRAWITEM || m.Msg == WM_MEASUREITEM) parentSaw.push_back(m.Msg);
    previous(m);
  };
  list->SetStyle(lbOwnerDrawVariable);
  list->SetItemIndex(2);
  form.Show();
  TBitmap picture;
  GrabWindow(list, picture);
  for (int i = 0; i < 20; ++i)
    EXPECT_NE(std::find(measured.begin(), measured.end(), i), measured.end()) << i;
  // Heights 10, 11, 12, 13, 14, 15, 16 fill 91 pixels; the eighth row (17) is cut at 100.
  ASSERT_GE(drawn.size(), 8u);
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(drawn[static_cast<std::size_t>(i)].Index, i);
  EXPECT_EQ(drawn[3].Rect.Top, 33);
  EXPECT_EQ(drawn[3].Rect.Bottom, 46);
  EXPECT_TRUE(drawn[2].Selected);
  EXPECT_FALSE(drawn[3].Selected);
  EXPECT_NE(std::count(parentSaw.begin(), parentSaw.end(), unsigned(WM_DRAWITEM)), 0);
  EXPECT_EQ(list->ItemAtPos(Point(5, 40), true), 3);
  form.WindowProc = previous;
}

TEST_F(ListBoxTest, MouseKeysWheelAndScrollBar) {
  int clicks = 0;
  list->OnClick = TNotifyEvent(nullptr, [&](TObject*) { ++clicks; });
  form.Show();
  const int row = list->ItemHeight();
  // Twenty rows do not fit: the scroll bar takes its column from the client area.
  EXPECT_EQ(list->ClientWidth(), 150 - 4 - GetSystemMetrics(SM_CXVSCROLL));
  Click(Point(5, row * 3 + 2));
  EXPECT_EQ(list->ItemIndex(), 3);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(list->Focused());
  QTest::keyClick(form.Widget()->windowHandle(), Qt::Key_Down);
  EXPECT_EQ(list->ItemIndex(), 4);
  EXPECT_EQ(clicks, 2);
  QTest::keyClick(form.Widget()->windowHandle(), Qt::Key_End);
  EXPECT_EQ(list->ItemIndex(), 19);
  EXPECT_EQ(list->TopIndex(), 20 - list->VisibleRows()); // scrolled into view
  QTest::keyClick(form.Widget()->windowHandle(), Qt::Key_Home);
  EXPECT_EQ(list->TopIndex(), 0);
  QWheelEvent down(QPointF(5, 5), list->Widget()->mapToGlobal(QPointF(5, 5)), QPoint(),
                   QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(list->Widget(), &down);
  EXPECT_EQ(list->TopIndex(), 3);
  // The scroll bar's down arrow at the bottom right of the window.
  QWidget* w = list->Widget();
  QPoint arrow = w->mapTo(w->window(), QPoint(150 - 2 - 8, 104 - 2 - 4));
  QTest::mouseClick(w->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, arrow);
  EXPECT_EQ(list->TopIndex(), 4);
  EXPECT_EQ(list->ItemIndex(), 0); // the scroll bar does not select
}

TEST_F(ListBoxTest, TheScrollBarThumbIsDraggedWithTheMouse) {
  form.Show();
  std::vector<int> codes;
  list->WindowProc = [&, inner = list->WindowProc](TMessage& m) {
    if (m.Msg == WM_VSCROLL) codes.push_back(m.WParamLo());
    inner(m);
  };
  const int lastTop = 20 - list->VisibleRows();
  // The bar's column right of the client area; its thumb starts below the up arrow.
  const int x = list->ClientWidth() + GetSystemMetrics(SM_CXVSCROLL) / 2;
  const int grab = GetSystemMetrics(SM_CYVSCROLL) + 3;
  ui_input::MouseDown(list, x, grab);
  EXPECT_EQ(GetCapture(), list->Handle());
  ui_input::MouseMove(list, x, grab + 500, true); // far below: the last page
  EXPECT_EQ(list->TopIndex(), lastTop);
  ui_input::MouseMove(list, x, grab - 500, true); // far above: the first
  EXPECT_EQ(list->TopIndex(), 0);
  // Half the thumb's travel: about half the positions.
  const int travel = list->ClientHeight() - 2 * GetSystemMetrics(SM_CYVSCROLL) -
                     std::max(8, (list->ClientHeight() - 2 * GetSystemMetrics(SM_CYVSCROLL)) *
                                     list->VisibleRows() / 20);
  ui_input::MouseMove(list, x, grab + travel / 2, true);
  EXPECT_NEAR(list->TopIndex(), lastTop / 2, 1);
  ui_input::MouseUp(list, x, grab + travel / 2);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_NEAR(list->TopIndex(), lastTop / 2, 1);
  EXPECT_EQ(codes.back(), SB_ENDSCROLL);
  EXPECT_NE(std::find(codes.begin(), codes.end(), SB_THUMBTRACK), codes.end());
  EXPECT_NE(std::find(codes.begin(), codes.end(), SB_THUMBPOSITION), codes.end());
  EXPECT_EQ(list->ItemIndex(), -1); // dragging the thumb selects nothing
  // A press on the track below the thumb still pages.
  const int top = list->TopIndex();
  ui_input::Click(list, x, list->ClientHeight() - GetSystemMetrics(SM_CYVSCROLL) - 2);
  EXPECT_EQ(list->TopIndex(), std::min(lastTop, top + list->VisibleRows()));
}

TEST_F(ListBoxTest, ListMessagesAndThePaintedSelection) {
  form.Show();
  HWND h = list->Handle();
  EXPECT_EQ(SendMessage(h, LB_GETCOUNT, 0, 0), 20);
  EXPECT_EQ(SendMessage(h, LB_SETCURSEL, 1, 0), 1);
  EXPECT_EQ(SendMessage(h, LB_GETCURSEL, 0, 0), 1);
  char text[32] = {};
  EXPECT_EQ(SendMessage(h, LB_GETTEXT, 12, reinterpret_cast<LPARAM>(text)), 8);
  EXPECT_STREQ(text, "Zeile 12");
  EXPECT_EQ(SendMessage(h, LB_GETTEXT, 20, reinterpret_cast<LPARAM>(text)), -1);
  const int row = list->ItemHeight();
  EXPECT_EQ(SendMessage(h, LB_ITEMFROMPOINT, 0, MakeLParam(3, row * 2 + 1)), MakeLParam(2, 0));
  TRect r;
  SendMessage(h, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.Top, row * 2);
  SendMessage(h, LB_SETTOPINDEX, 50, 0);
  EXPECT_EQ(list->TopIndex(), 20 - list->VisibleRows());
  SendMessage(h, LB_SETTOPINDEX, 0, 0);
  SendMessage(h, LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(list->ItemIndex(), -1);
  SendMessage(h, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("eins"));
  SendMessage(h, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("zwei"));
  SendMessage(h, LB_SETCURSEL, 1, 0);
  TBitmap picture;
  GrabWindow(list, picture);
  // Inside the frame: the selected second row on the highlight colour, the rest on the window's.
  EXPECT_EQ(picture.Canvas()->Pixels(60, 2 + row + row / 2), ColorToRGB(clHighlight));
  EXPECT_EQ(picture.Canvas()->Pixels(60, 2 + row * 3), ColorToRGB(clWindow));
  EXPECT_EQ(list->ClientWidth(), 150 - 4); // no scroll bar for two rows
}

// The extended selection, one step after another by real mouse and keys: each step's selection,
// caret and count.
TEST_F(ListBoxTest, ExtendedSelectionByMouseAndKeys) {
  int clicks = 0;
  list->OnClick = TNotifyEvent(nullptr, [&](TObject*) { ++clicks; });
  list->SetMultiSelect(true);
  EXPECT_TRUE(list->ExtendedSelect());
  form.Show();
  using namespace ui_input;
  struct Step {
    const char* what;
    int row; // -1: a key
    int key;
    unsigned modifiers;
    std::vector<int> selected;
    int caret;
  } steps[] = {
      {"click alone", 2, 0, NoModifier, {2}, 2},
      {"Ctrl+click adds", 5, 0, Ctrl, {2, 5}, 5},
      {"Ctrl+click takes away", 2, 0, Ctrl, {5}, 2},
      {"Shift+click extends from the anchor", 4, 0, Shift, {2, 3, 4}, 4},
      {"Shift+Down extends further", -1, VK_DOWN, Shift, {2, 3, 4, 5}, 5},
      {"Shift+Up shrinks towards the anchor", -1, VK_UP, Shift, {2, 3, 4}, 4},
      {"Shift+click above the anchor", 0, 0, Shift, {0, 1, 2}, 0},
      {"Ctrl+Shift+click adds a range", 4, 0, Ctrl | Shift, {0, 1, 2, 3, 4}, 4},
      {"a click selects it alone again", 3, 0, NoModifier, {3}, 3},
      {"Down without Shift moves the selection", -1, VK_DOWN, NoModifier, {4}, 4},
      {"Shift+Down from the new anchor", -1, VK_DOWN, Shift, {4, 5}, 5},
  };
  for (const Step& step : steps) {
    if (step.row >= 0)
      ClickRow(step.row, step.modifiers);
    else
      Key(list, step.key, step.modifiers);
    EXPECT_EQ(Selection(), step.selected) << step.what;
    EXPECT_EQ(list->ItemIndex(), step.caret) << step.what;
    EXPECT_EQ(list->SelCount(), static_cast<int>(step.selected.size())) << step.what;
  }
  EXPECT_EQ(clicks, static_cast<int>(std::size(steps))); // each change notifies
  // Sweeping with the button held selects the rows passed over from the pressed one.
  MouseDown(list, 20, list->ItemHeight() / 2);
  MouseMove(list, 20, list->ItemHeight() * 3 + 2, true);
  MouseUp(list, 20, list->ItemHeight() * 3 + 2);
  EXPECT_EQ(Selection(), (std::vector<int>{0, 1, 2, 3}));
}

// Without the extended selection a click or the space bar toggles one item and the arrows only
// move the caret.
TEST_F(ListBoxTest, PlainMultipleSelectionToggles) {
  list->SetMultiSelect(true);
  list->SetExtendedSelect(false);
  form.Show();
  using namespace ui_input;
  ClickRow(1);
  ClickRow(3);
  EXPECT_EQ(Selection(), (std::vector<int>{1, 3}));
  ClickRow(1);
  EXPECT_EQ(Selection(), (std::vector<int>{3}));
  Key(list, VK_DOWN);
  EXPECT_EQ(list->ItemIndex(), 2);
  EXPECT_EQ(Selection(), (std::vector<int>{3}));
  Key(list, VK_SPACE);
  EXPECT_EQ(Selection(), (std::vector<int>{2, 3}));
  Key(list, VK_SPACE);
  EXPECT_EQ(Selection(), (std::vector<int>{3}));
  // Shift does not extend in the plain selection.
  ClickRow(6, Shift);
  EXPECT_EQ(Selection(), (std::vector<int>{3, 6}));
}

// The states from code: Selected, SelCount, the owner drawing of each selected row, lines
// inserted, deleted and cleared, and indexes outside the list.
TEST_F(ListBoxTest, SelectedStatesFromCodeFollowTheLinesAndReachTheDrawing) {
  list->SetItemIndex(4);
  EXPECT_EQ(list->SelCount(), -1); // no multiple selection
  EXPECT_TRUE(list->Selected(4));
  list->SetMultiSelect(true);
  EXPECT_EQ(Selection(), (std::vector<int>{4})); // the single selection carries over
  list->SetSelected(1, true);
  list->SetSelected(5, true);
  list->SetSelected(4, false);
  EXPECT_EQ(Selection(), (std::vector<int>{1, 5}));
  EXPECT_EQ(list->SelCount(), 2);

  std::vector<int> drawnSelected;
  list->SetStyle(lbOwnerDrawFixed);
  list->OnDrawItem =
      TDrawItemEvent(nullptr, [&](TWinControl*, int index, TRect rect, TOwnerDrawState state) {
        if (state.Contains(odSelected)) drawnSelected.push_back(index);
        list->Canvas()->FillRect(rect);
      });
  form.Show();
  drawnSelected.clear();
  TBitmap picture;
  GrabWindow(list, picture);
  std::sort(drawnSelected.begin(), drawnSelected.end());
  drawnSelected.erase(std::unique(drawnSelected.begin(), drawnSelected.end()), drawnSelected.end());
  EXPECT_EQ(drawnSelected, (std::vector<int>{1, 5}));

  list->Items()->Insert(0, "neu");
  EXPECT_EQ(Selection(), (std::vector<int>{2, 6}));
  list->Items()->Delete(3);
  EXPECT_EQ(Selection(), (std::vector<int>{2, 5}));
  list->Items()->Delete(2);
  EXPECT_EQ(Selection(), (std::vector<int>{4}));
  list->Items()->Exchange(4, 0);
  EXPECT_EQ(Selection(), (std::vector<int>{0}));

  for (int bad : {-1, list->Count()}) {
    EXPECT_THROW(list->Selected(bad), EListError) << bad;
    EXPECT_THROW(list->SetSelected(bad, true), EListError) << bad;
  }
  list->Items()->Clear();
  EXPECT_EQ(list->SelCount(), 0);
  list->Items()->Add("eins");
  list->Items()->Add("zwei");
  EXPECT_EQ(Selection(), std::vector<int>{});
  list->SetMultiSelect(false);
  EXPECT_EQ(list->SelCount(), -1);
}

} // namespace
