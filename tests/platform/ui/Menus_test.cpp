// Popup menus: the menu loop driven by real keys and mouse, owner drawing, the standard look.
#include "platform/ui/Menus.h"

#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Help.h"
#include "platform/ui/StdCtrls.h"
#include "tests/support/TestPlatformServices.h"
#include "support/UiInput.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QAbstractScrollArea>

#include <gtest/gtest.h>

namespace {

class MenusTest : public ::testing::Test {
protected:
  MenusTest() {
    form.SetBounds(100, 100, 300, 200);
    form.Show();
    menu = new TPopupMenu(&form);
    for (const char* caption : {"&Neu", "&Speichern", "-", "E&xport", "&Drucken"}) {
      auto* item = new TMenuItem(&form);
      item->SetCaption(caption);
      item->OnClick = TNotifyEvent(nullptr, [this, item](TObject*) { clicked.push_back(item); });
      menu->Items()->Add(item);
    }
    for (const char* caption : {"&PDF", "&HTML"}) {
      auto* item = new TMenuItem(&form);
      item->SetCaption(caption);
      item->OnClick = TNotifyEvent(nullptr, [this, item](TObject*) { clicked.push_back(item); });
      Item(3)->Add(item);
    }
    Item(4)->SetShortCut(ShortCut('P', {ssCtrl}));
  }
  ~MenusTest() override {
    ui_hooks::MenuOpened = nullptr;
    form.Hide();
  }
  TMenuItem* Item(int i) { return menu->Items()->Items(i); }
  // Opens the menu; act runs once the first menu window shows, inside the loop.
  void Popup(std::function<void(TWinControl* window)> act) {
    bool first = true;
    ui_hooks::MenuOpened = [&](HMENU, TWinControl* window) {
      if (!first) return;
      first = false;
      act(window);
      // A case that leaves the menu open ends without a choice instead of waiting forever.
      EndMenu();
    };
    menu->Popup(150, 150);
    ui_hooks::MenuOpened = nullptr;
    EXPECT_FALSE(MenuLoopActive());
    Application()->ProcessMessages(); // the chosen item's command was posted
  }

  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TForm form{nullptr};
  TPopupMenu* menu;
  std::vector<TMenuItem*> clicked;
};

// The menu's windows are owned by a hidden window that only receives their commands: they must
// still show on the desktop, or a real display never sees the menu.
TEST_F(MenusTest, TheMenuWindowShowsOnTheDesktop) {
  bool shown = false;
  Popup(
      [&](TWinControl* window) { shown = window->Showing() && IsWindowVisible(window->Handle()); });
  EXPECT_TRUE(shown);
}

TEST_F(MenusTest, KeysWalkTheMenuAndSubmenus) {
  struct Case {
    std::vector<int> Keys;
    int Chosen; // index of the top-level item, 10 + n for the submenu's n-th item, -1 none
  } cases[] = {
      {{VK_DOWN, VK_RETURN}, 0},
      {{VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN, VK_RETURN}, 10}, // the separator is skipped
      {{VK_UP, VK_RETURN}, 4},                                 // up from nothing: the last
      {{VK_UP, VK_UP, VK_RIGHT, VK_DOWN, VK_RETURN}, 11},
      {{VK_UP, VK_UP, VK_RIGHT, VK_LEFT, VK_UP, VK_RETURN}, 1},
      {{VK_DOWN, VK_ESCAPE}, -1},
      {{'S'}, 1},
      {{'X', 'H'}, 11},
      {{'D'}, 4},
  };
  Item(3)->OnClick = nullptr; // opening its submenu clicks it (see the mouse test)
  for (const Case& c : cases) {
    clicked.clear();
    Popup([&](TWinControl*) {
      for (int key : c.Keys)
        ui_input::Key(&form, key);
    });
    const TMenuItem* expected = c.Chosen < 0     ? nullptr
                                : c.Chosen >= 10 ? Item(3)->Items(c.Chosen - 10)
                                                 : Item(c.Chosen);
    if (expected == nullptr)
      EXPECT_TRUE(clicked.empty());
    else
      EXPECT_EQ(clicked, std::vector<TMenuItem*>{const_cast<TMenuItem*>(expected)})
          << "case chosen " << c.Chosen;
  }
}

TEST_F(MenusTest, MouseOpensSubmenusChoosesAndCancels) {
  std::vector<unsigned> initialised;
  Item(3)->OnClick = TNotifyEvent(nullptr, [&](TObject*) { initialised.push_back(1); });
  Popup([&](TWinControl* window) {
    TRect r;
    ASSERT_TRUE(GetMenuItemRect(menu->Items(), 3, r));
    const TPoint p = window->ScreenToClient(Point(r.Left + 5, r.Top + 3));
    ui_input::MouseMove(window, p.X, p.Y);
    ASSERT_EQ(OpenMenuWindows().size(), 2u);
    TWinControl* sub = OpenMenuWindows().back();
    EXPECT_EQ(sub->Left(), window->Left() + window->Width() - 3);
    ASSERT_TRUE(GetMenuItemRect(Item(3), 0, r));
    const TPoint q = sub->ScreenToClient(Point(r.Left + 5, r.Top + 3));
    ui_input::MouseMove(sub, q.X, q.Y);
    ui_input::MouseDown(sub, q.X, q.Y, true);
    ui_input::MouseUp(sub, q.X, q.Y, true);
  });
  EXPECT_EQ(initialised.size(), 1u); // opening a submenu clicks its item
  EXPECT_EQ(clicked, std::vector<TMenuItem*>{Item(3)->Items(0)});
  // A press outside the menu closes it without a choice.
  clicked.clear();
  Popup([&](TWinControl*) { ui_input::MouseDown(&form, 10, 10); });
  EXPECT_TRUE(clicked.empty());
  // Disabled items and separators are not chosen.
  Item(0)->SetEnabled(false);
  Popup([&](TWinControl* window) {
    TRect r;
    GetMenuItemRect(menu->Items(), 0, r);
    const TPoint p = window->ScreenToClient(Point(r.Left + 5, r.Top + 3));
    ui_input::MouseUp(window, p.X, p.Y, true);
    ui_input::Key(&form, VK_ESCAPE);
  });
  EXPECT_TRUE(clicked.empty());
}

TEST_F(MenusTest, OwnerDrawnItemsAreMeasuredAndDrawnByTheirEvents) {
  menu->SetOwnerDraw(true);
  std::vector<std::pair<TMenuItem*, bool>> drawn;
  for (int i = 0; i < menu->Items()->Count(); ++i) {
    TMenuItem* item = Item(i);
    item->OnMeasureItem = TMenuMeasureItemEvent(nullptr, [](TObject*, TCanvas*, int& w, int& h) {
      w = 100;
      h = 20;
    });
    item->OnDrawItem =
        TMenuDrawItemEvent(nullptr, [&](TObject* s, TCanvas* canvas, TRect r, bool selected) {
          drawn.emplace_back(static_cast<TMenuItem*>(s), selected);
          canvas->Brush()->SetColor(selected ? clRed : clLime);
          canvas->FillRect(r);
        });
  }
  std::uint32_t selectedPixel = 0, otherPixel = 0;
  int height = 0, width = 0;
  Popup([&](TWinControl* window) {
    ui_input::Key(&form, VK_DOWN);
    TBitmap picture;
    GrabWindow(window, picture);
    selectedPixel = picture.PixelRGB(50, 3 + 10);
    otherPixel = picture.PixelRGB(50, 3 + 30);
    height = window->Height();
    width = window->Width();
    ui_input::Key(&form, VK_ESCAPE);
  });
  EXPECT_EQ(height, 5 * 20 + 6);
  EXPECT_EQ(width, 100 + GetSystemMetrics(SM_CXMENUCHECK) + 6);
  EXPECT_EQ(selectedPixel, ui_input::Rgb(clRed));
  EXPECT_EQ(otherPixel, ui_input::Rgb(clLime));
  EXPECT_TRUE(std::count(drawn.begin(), drawn.end(), std::pair{Item(0), true}) > 0);
}

TEST_F(MenusTest, StandardLookAndMarks) {
  Item(1)->SetChecked(true);
  std::uint32_t selected = 0, check = 0, plain = 0;
  Popup([&](TWinControl* window) {
    ui_input::Key(&form, VK_DOWN);
    TBitmap picture;
    GrabWindow(window, picture);
    TRect r0, r1;
    GetMenuItemRect(menu->Items(), 0, r0);
    GetMenuItemRect(menu->Items(), 1, r1);
    const TPoint origin = window->ClientToScreen(Point(0, 0));
    selected = picture.PixelRGB(r0.Right - origin.X - 4, r0.Top - origin.Y + 2);
    plain = picture.PixelRGB(r1.Right - origin.X - 4, r1.Top - origin.Y + 2);
    // The tick's middle column sits in the middle of the check column.
    const int column = GetSystemMetrics(SM_CXMENUCHECK) + 5;
    bool ink = false;
    for (int y = r1.Top; y < r1.Bottom; ++y)
      ink |= picture.PixelRGB(r1.Left - origin.X + column / 2, y - origin.Y) ==
             ui_input::Rgb(clMenuText);
    check = ink;
    ui_input::Key(&form, VK_ESCAPE);
  });
  EXPECT_EQ(selected, ui_input::Rgb(clHighlight));
  EXPECT_EQ(plain, ui_input::Rgb(clMenu));
  EXPECT_TRUE(check);
  EXPECT_EQ(ShortCutToText(Item(4)->ShortCut()), "Strg+P");
  EXPECT_EQ(StripHotkey("&Speichern && Schlie\xDF"
                        "en"),
            "Speichern & Schlie\xDF"
            "en");
  EXPECT_EQ(GetHotkey("E&xport"), 'x');
  EXPECT_TRUE(menu->IsShortCut('P', {ssCtrl}));
  EXPECT_EQ(clicked, std::vector<TMenuItem*>{Item(4)});
}

TEST_F(MenusTest, ImageListsCutStripsAndMask) {
  TImageList images(nullptr);
  TBitmap strip;
  strip.SetSize(32, 16);
  strip.Canvas()->Brush()->SetColor(clFuchsia);
  strip.Canvas()->FillRect(Rect(0, 0, 32, 16));
  strip.Canvas()->Brush()->SetColor(clBlue);
  strip.Canvas()->FillRect(Rect(4, 4, 12, 12));
  strip.Canvas()->Brush()->SetColor(clWhite);
  strip.Canvas()->FillRect(Rect(6, 6, 8, 8));
  strip.Canvas()->Brush()->SetColor(clRed);
  strip.Canvas()->FillRect(Rect(16, 0, 32, 16));
  EXPECT_EQ(images.AddMasked(&strip, clFuchsia), 0);
  EXPECT_EQ(images.Count(), 2);
  TBitmap target;
  target.SetSize(20, 20);
  target.Canvas()->Brush()->SetColor(clWhite);
  target.Canvas()->FillRect(Rect(0, 0, 20, 20));
  images.Draw(target.Canvas(), 2, 2, 0);
  EXPECT_EQ(target.PixelRGB(2, 2), 0xFFFFFFu); // transparent corner
  EXPECT_EQ(target.PixelRGB(12, 12), 0x0000FFu);
  // Disabled: the picture in greys by brightness, lightened toward the button face; the white
  // inside the blue square still shows, and the transparent corner stays as it was.
  target.Canvas()->FillRect(Rect(0, 0, 20, 20));
  images.Draw(target.Canvas(), 2, 2, 0, false);
  const TColor face = ColorToRGB(clBtnFace);
  const int faceGrey = (GetRValue(face) * 30 + GetGValue(face) * 59 + GetBValue(face) * 11) / 100;
  const auto grey = [](int g) { return std::uint32_t(g << 16 | g << 8 | g); };
  EXPECT_EQ(target.PixelRGB(12, 12), grey((255 * 11 / 100 + faceGrey) / 2)); // blue
  EXPECT_EQ(target.PixelRGB(8, 8), grey((255 + faceGrey) / 2));              // white
  EXPECT_EQ(target.PixelRGB(2, 2), 0xFFFFFFu);
}

TEST_F(MenusTest, DeferredImagesAreDrawnOnceAtFirstUseInTheirPlaceAndClearDropsThem) {
  int runs = 0;
  auto square = [](TCustomImageList& images, TColor colour) {
    TBitmap picture;
    picture.SetSize(16, 16);
    picture.Canvas()->Brush()->SetColor(colour);
    picture.Canvas()->FillRect(Rect(0, 0, 16, 16));
    images.AddMasked(&picture, clFuchsia);
  };
  auto reds = [&](TCustomImageList& images) {
    ++runs;
    square(images, clRed);
    square(images, clRed);
  };
  TImageList images(nullptr);
  EXPECT_EQ(images.AddDeferred(2, reds), 0);
  EXPECT_EQ(images.AddDeferred(1, [&](TCustomImageList& list) { square(list, clBlue); }), 2);
  EXPECT_EQ(runs, 0);
  TBitmap target;
  target.SetSize(16, 16);
  images.Draw(target.Canvas(), 0, 0, 2);
  EXPECT_EQ(target.PixelRGB(5, 5), 0x0000FFu);
  images.Draw(target.Canvas(), 0, 0, 1);
  EXPECT_EQ(target.PixelRGB(5, 5), 0xFF0000u);
  EXPECT_EQ(images.Count(), 3);
  EXPECT_EQ(runs, 1);
  TImageList cleared(nullptr);
  cleared.AddDeferred(2, reds);
  cleared.Clear();
  EXPECT_EQ(cleared.Count(), 0);
  EXPECT_EQ(runs, 1);
}

TEST_F(MenusTest, ControlsOpenTheirPopupMenuOnRightClickAndMenuKeys) {
  // A wrapped native control takes its clicks in a viewport child; a self-drawn one directly.
  auto* memo = new TMemo(&form);
  memo->SetParent(&form);
  memo->SetBounds(8, 8, 120, 80);
  auto* panel = new TPanel(&form);
  panel->SetParent(&form);
  panel->SetBounds(140, 8, 120, 80);
  memo->SetPopupMenu(menu);
  panel->SetPopupMenu(menu);
  int popups = 0;
  menu->OnPopup = TNotifyEvent(nullptr, [&](TObject*) { ++popups; });
  auto chooseFirst = [&](std::function<void()> open) {
    clicked.clear();
    bool shown = false;
    ui_hooks::MenuOpened = [&](HMENU, TWinControl*) {
      if (shown) return;
      shown = true;
      ui_input::Key(&form, 'N');
    };
    open();
    ui_hooks::MenuOpened = nullptr;
    Application()->ProcessMessages();
    EXPECT_TRUE(shown);
    EXPECT_EQ(clicked, std::vector<TMenuItem*>{Item(0)});
  };
  auto* area = dynamic_cast<QAbstractScrollArea*>(memo->Widget());
  ASSERT_NE(area, nullptr);
  chooseFirst([&] {
    const QPoint at(10, 10);
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent e(type, at, area->viewport()->mapToGlobal(at), Qt::RightButton,
                    type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton,
                    Qt::NoModifier);
      QCoreApplication::sendEvent(area->viewport(), &e);
    }
  });
  EXPECT_EQ(menu->PopupComponent(), memo);
  chooseFirst([&] {
    ui_input::MouseDown(panel, 30, 20, true);
    ui_input::MouseUp(panel, 30, 20, true);
  });
  EXPECT_EQ(menu->PopupComponent(), panel);
  // The menu opens where the click was.
  EXPECT_EQ(menu->PopupPoint(), panel->ClientToScreen(Point(30, 20)));
  // The keyboard opens it at the control's corner: Shift+F10 and the menu key.
  memo->SetFocus();
  chooseFirst([&] { ui_input::Key(memo, VK_F10, ui_input::Shift); });
  EXPECT_EQ(menu->PopupPoint(), memo->ClientToScreen(Point(0, 0)));
  chooseFirst([&] { ui_input::Key(memo, VK_APPS); });
  EXPECT_EQ(popups, 4);
  // Without AutoPopup the click leaves the menu closed.
  menu->SetAutoPopup(false);
  bool opened = false;
  ui_hooks::MenuOpened = [&](HMENU, TWinControl*) { opened = true, EndMenu(); };
  ui_input::MouseDown(panel, 30, 20, true);
  ui_input::MouseUp(panel, 30, 20, true);
  ui_hooks::MenuOpened = nullptr;
  EXPECT_FALSE(opened);
}

// F1 on the highlighted item asks the application's help for the item's help context: an item
// that opens a submenu is found by that submenu, and a form with the help button in its title
// asks for the popup kind of help.
TEST_F(MenusTest, F1OnAHighlightedItemAsksForItsHelp) {
  Item(0)->SetHelpContext(110);
  Item(3)->SetHelpContext(130);
  Item(3)->Items(1)->SetHelpContext(132);
  Item(3)->OnClick = nullptr; // opening its submenu clicks it (see the mouse test)
  struct Case {
    std::vector<int> Keys;
    bool HelpIcon;
    std::vector<std::pair<int, std::intptr_t>> Asked;
  } cases[] = {
      {{VK_DOWN, VK_F1}, false, {{HELP_CONTEXT, 110}}},
      {{VK_DOWN, VK_F1}, true, {{HELP_CONTEXTPOPUP, 110}}},
      {{VK_UP, VK_UP, VK_F1}, false, {{HELP_CONTEXT, 130}}},
      {{VK_UP, VK_UP, VK_RIGHT, VK_DOWN, VK_F1}, false, {{HELP_CONTEXT, 132}}},
      {{VK_F1}, false, {}}, // nothing highlighted: no item to ask about
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Keys.size());
    form.SetBorderIcons(c.HelpIcon ? TBorderIcons{biSystemMenu, biHelp}
                                   : TBorderIcons{biSystemMenu});
    ASSERT_EQ(Screen()->ActiveForm(), &form);
    std::vector<std::pair<int, std::intptr_t>> asked;
    clicked.clear();
    ApplicationOnHelp() =
        THelpEvent(nullptr, [&](unsigned short command, std::intptr_t data, bool&) {
          asked.emplace_back(command, data);
          return true;
        });
    Popup([&](TWinControl*) {
      for (int key : c.Keys)
        ui_input::Key(&form, key);
    });
    ApplicationOnHelp() = nullptr;
    EXPECT_EQ(asked, c.Asked);
    EXPECT_TRUE(clicked.empty()); // asking for help chooses nothing
  }
}

} // namespace
