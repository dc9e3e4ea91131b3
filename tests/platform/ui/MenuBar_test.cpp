// The menu bar: its menus opened by mouse and keys, moving between them, the chosen command.
#include "platform/ui/MenuBar.h"

#include "platform/ui/ActnList.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "support/UiInput.h"
#include "tests/support/TestPlatformServices.h"

#include <gtest/gtest.h>

namespace {

class MenuBarTest : public ::testing::Test {
protected:
  MenuBarTest() {
    form.SetBounds(100, 100, 400, 200);
    menu = new TMainMenu(&form);
    bar = new TMenuBar(&form);
    bar->SetParent(&form);
    bar->SetMenu(menu);
    edit = new TEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(10, 40, 100, 20);
    // Each inner list is one top-level menu: the first caption is the bar item and the rest are
    // its commands, so 'B' opens index 1 and 'X' opens index 2 through their mnemonics.
    const std::vector<std::vector<const char*>> menus = {
        {"&Datei", "&Neu", "&Speichern"}, {"&Bearbeiten", "&Kopieren"}, {"E&xtras", "&Suchen"}};
    for (const auto& captions : menus) {
      auto* top = new TMenuItem(&form);
      top->SetCaption(captions[0]);
      menu->Items()->Add(top);
      for (std::size_t i = 1; i < captions.size(); ++i) {
        auto* item = new TMenuItem(&form);
        item->SetCaption(captions[i]);
        item->OnClick =
            TNotifyEvent(nullptr, [this, item](TObject*) { clicked.push_back(item->Caption()); });
        top->Add(item);
      }
    }
    form.Show();
    // The edit holds focus so that keys sent to it, such as Alt with a mnemonic, reach the menu
    // bar the way real typing would.
    form.SetActiveControl(edit);
    edit->SetFocus();
  }
  ~MenuBarTest() override {
    // Run's hook captures this fixture and its arguments by reference, so it is cleared here to
    // keep a later menu loop from calling into a destroyed fixture.
    ui_hooks::MenuOpened = nullptr;
    form.Hide();
  }
  // Runs what opens a menu; act runs in every menu loop that opens (with the top item's index),
  // and a loop that act leaves open ends without a choice.
  void Run(const std::function<void()>& open, const std::function<void(int top)>& act) {
    // The hook finds which top-level item's menu opened by comparing its handle with each bar
    // item; a menu not found among them is recorded as -1.
    ui_hooks::MenuOpened = [&](HMENU menu, TWinControl*) {
      int top = -1;
      for (int i = 0; i < bar->ItemCount(); ++i)
        if (bar->Item(i) == menu) top = i;
      opened.push_back(top);
      // On the eleventh opening the loop ends at once, so a case that keeps reopening menus cannot
      // run forever.
      if (opened.size() > 10) return EndMenu();
      act(top);
    };
    open();
    Application()->ProcessMessages(); // the bar opens its menu once the input is handled
    ui_hooks::MenuOpened = nullptr;
    // Once the queued input has been handled, no menu loop may remain and the bar must show no
    // item as open.
    EXPECT_FALSE(MenuLoopActive());
    EXPECT_EQ(bar->OpenItem(), -1);
    Application()->ProcessMessages(); // the chosen command was posted
  }
  void Click(int top) {
    // The press lands 4 pixels inside the item's top-left corner, well within its rectangle.
    const TRect r = bar->ItemRect(top);
    ui_input::MouseDown(bar, r.Left + 4, r.Top + 4);
    ui_input::MouseUp(bar, r.Left + 4, r.Top + 4);
  }

  // Members are initialised in declaration order, so the test services are installed before the
  // form and everything built on it.
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TForm form{nullptr};
  TMainMenu* menu;
  TMenuBar* bar;
  TEdit* edit;
  std::vector<int> opened;
  std::vector<AnsiString> clicked;
};

TEST_F(MenuBarTest, AClickOpensTheMenuBelowItsItemAndAClickInItChoosesTheCommand) {
  ASSERT_EQ(bar->ItemCount(), 3);
  EXPECT_EQ(bar->Height(), TMenuBar::BarHeight());
  // The items stand side by side from the left.
  EXPECT_LT(bar->ItemRect(0).Right, bar->ItemRect(1).Right);
  // The right edge of one item is the left edge of the next, so there is no gap between items.
  EXPECT_EQ(bar->ItemRect(0).Right, bar->ItemRect(1).Left);
  Run([&] { Click(1); },
      [&](int top) {
        EXPECT_EQ(bar->OpenItem(), top);
        TRect item;
        // The rectangle of the menu's first command, Kopieren, is in screen coordinates, which is
        // why it is converted into the menu window's client coordinates below.
        ASSERT_TRUE(GetMenuItemRect(bar->Item(1), 0, item));
        // The menu window should open at the bottom-left corner of bar item 1, converted to screen
        // coordinates.
        const TPoint below = bar->ClientToScreen(Point(bar->ItemRect(1).Left, bar->Height()));
        EXPECT_EQ(OpenMenuWindows().front()->Left(), below.X);
        EXPECT_EQ(OpenMenuWindows().front()->Top(), below.Y);
        TWinControl* window = OpenMenuWindows().front();
        const TPoint p = window->ScreenToClient(Point(item.Left + 5, item.Top + 3));
        ui_input::MouseMove(window, p.X, p.Y);
        ui_input::MouseDown(window, p.X, p.Y);
        ui_input::MouseUp(window, p.X, p.Y);
      });
  EXPECT_EQ(opened, std::vector<int>{1});
  EXPECT_EQ(clicked, std::vector<AnsiString>{"&Kopieren"});
}

TEST_F(MenuBarTest, KeysAndTheMouseMoveBetweenTheMenus) {
  // Each case gives how the menu is opened, the keys sent inside the first menu, the bar indexes
  // in the order their menus opened, and the captions chosen; for example, Click(0) then VK_LEFT
  // records {0, 2}.
  struct Case {
    const char* Name;
    std::function<void()> Open;
    std::vector<int> Keys; // in the first menu that opens
    std::vector<int> Opened;
    std::vector<AnsiString> Clicked;
  } cases[] = {
      {"Alt with a mnemonic", [&] { ui_input::Key(edit, 'X', ui_input::Alt); }, {}, {2}, {}},
      {"Alt with a mnemonic, then Down and Return",
       [&] { ui_input::Key(edit, 'B', ui_input::Alt); },
       {VK_DOWN, VK_RETURN},
       {1},
       {"&Kopieren"}},
      {"Right goes to the next menu", [&] { Click(0); }, {VK_RIGHT}, {0, 1}, {}},
      {"Left from the first wraps to the last", [&] { Click(0); }, {VK_LEFT}, {0, 2}, {}},
      {"a plain letter opens nothing", [&] { ui_input::Key(edit, 'X'); }, {}, {}, {}},
  };
  // The fixture is shared by all cases, so what the previous case recorded is cleared first.
  for (const Case& c : cases) {
    opened.clear();
    clicked.clear();
    bool first = true;
    // Only the first loop gets the keys; a loop opened later, such as the menu that Right or Left
    // switched to, is still recorded in opened but ends at once.
    Run(c.Open, [&](int) {
      if (!first) return EndMenu();
      first = false;
      for (int key : c.Keys)
        ui_input::Key(edit, key);
      // If the keys did not already close the menu, this ends it without a choice; in the
      // Down-and-Return case, Return has already chosen Kopieren.
      EndMenu();
    });
    EXPECT_EQ(opened, c.Opened) << c.Name;
    EXPECT_EQ(clicked, c.Clicked) << c.Name;
  }
  // The mouse moving onto another item while a menu is open changes to its menu.
  opened.clear();
  // A fresh flag, because this run's act must again treat only its first loop as the one to act
  // in.
  bool first = true;
  Run([&] { Click(0); },
      [&](int) {
        if (!first) return EndMenu();
        first = false;
        const TRect r = bar->ItemRect(2);
        // Hovering over item 2 while menu 0 is open should switch the open menu to menu 2 without
        // a click.
        ui_input::MouseMove(bar, r.Left + 4, r.Top + 4);
      });
  EXPECT_EQ(opened, (std::vector<int>{0, 2}));
}

} // namespace
