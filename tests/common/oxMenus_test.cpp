// Owner-drawn popup menus: first-letter selection through real keys, caption tags, item look
// inheritance, the popup list's lifetime and the caption lines view.
#include "common/oxMenus.h"

#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "tests/support/TestPlatformServices.h"
#include "tests/platform/ui/support/UiInput.h"

#include <gtest/gtest.h>

namespace {

// Each test starts with a shown 300×200 form and an empty popup menu owned by it. Items come from
// Add, and the captions of items executed by key are collected in clicked.
class OxMenusTest : public ::testing::Test {
protected:
  // The menu receives the form as its owner, so the form frees whatever menu the pointer holds
  // when the fixture ends.
  OxMenusTest() {
    form.SetBounds(100, 100, 300, 200);
    form.Show();
    menu = new ToxPopupMenu(&form);
  }
  // Clears the open hook so that a callback capturing this fixture's locals cannot run for a menu
  // opened later.
  ~OxMenusTest() override {
    ui_hooks::MenuOpened = nullptr;
    form.Hide();
  }
  // Creates an item owned by the form, hangs it under parent and returns it so that callers can
  // nest further items under it.
  ToxMenuItem* Add(TMenuItem* parent, const char* caption) {
    auto* item = new ToxMenuItem(&form);
    item->SetCaption(caption);
    // The child count is read when the click fires, not when the item is added, because children
    // are added after their parent. Opening a submenu therefore never counts as an execution.
    item->OnClick = TNotifyEvent(nullptr, [this, item](TObject*) {
      if (item->Count() == 0) clicked.push_back(item->Caption());
    });
    parent->Add(item);
    return item;
  }
  // Pops the menu up and types the keys inside its loop; returns the highlighted position of
  // the innermost menu after each key.
  std::vector<int> Type(const std::vector<int>& keys) {
    // One entry per key; -1 means no menu window was open after that key, for example once an item
    // was executed and the menu closed.
    std::vector<int> highlights;
    bool first = true;
    // The hook also fires when a submenu opens. The first flag keeps the key list from being typed
    // a second time, nested inside the loop already running it.
    ui_hooks::MenuOpened = [&](HMENU, TWinControl*) {
      if (!first) return;
      first = false;
      for (int key : keys) {
        ui_input::Key(&form, key);
        int highlighted = -1;
        // The innermost window is the last one open. If it belongs to a top-level item's submenu,
        // that submenu's HMENU is read; otherwise the top-level menu is read. Only one level of
        // nesting is searched.
        if (!OpenMenuWindows().empty()) {
          TWinControl* window = OpenMenuWindows().back();
          HMENU shown = menu->Items();
          for (int i = 0; i < menu->Items()->Count(); ++i)
            if (FindMenuWindow(menu->Items()->Items(i)) == window) shown = menu->Items()->Items(i);
          // Probes positions 0 to 9, and the last highlighted one wins. After 'B', 'B' over
          // Bearbeiten, Bild, Kopieren, position 1 carries MF_HILITE, so 1 is recorded.
          for (unsigned p = 0; p < 10; ++p)
            if (GetMenuState(shown, p) & MF_HILITE) highlighted = static_cast<int>(p);
        }
        highlights.push_back(highlighted);
      }
      // Ends the menu loop so that Popup can return once the keys are typed.
      EndMenu();
    };
    menu->Popup(120, 120);
    ui_hooks::MenuOpened = nullptr;
    // Handles what is still queued after the loop, so that the chosen item's effects are in place
    // before the caller checks clicked.
    Application()->ProcessMessages();
    return highlights;
  }

  // Declared before the form, so the test platform exists when the form is made and is removed
  // only after the form is gone.
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TForm form{nullptr};
  ToxPopupMenu* menu;
  std::vector<AnsiString> clicked;
};

TEST_F(OxMenusTest, FirstLettersSelectAndExecute) {
  for (const char* caption : {"Bearbeiten", "Bild", "Kopieren"})
    Add(menu->Items(), caption);
  // Two captions start with B, so each B only moves the highlight (0, then 1, then back to 0). A
  // single match such as K executes the item at once.
  EXPECT_EQ(Type({'B', 'B', 'B'}), (std::vector<int>{0, 1, 0}));
  EXPECT_TRUE(clicked.empty()); // two matches: only selected
  Type({'K'});
  EXPECT_EQ(clicked, std::vector<AnsiString>{"Kopieren"});
  EXPECT_EQ(menu->CaptionList(), (std::vector<AnsiString>{"Bearbeiten", "Bild", "Kopieren"}));
  // Disabled items take no part.
  menu->Items()->Items(2)->SetEnabled(false);
  // Kopieren is now disabled, so K has no match and nothing runs.
  clicked.clear();
  Type({'K'});
  EXPECT_TRUE(clicked.empty());
}

TEST_F(OxMenusTest, SubmenusUseTheirOwnCaptionsAndSkipTheAcceleratorMarker) {
  // Ansicht has children, so its own click records nothing. Down highlights it, Right opens its
  // submenu, and the letter then picks within the submenu.
  TMenuItem* view = Add(menu->Items(), "Ansicht");
  Add(view, "Zoom");
  Add(view, "&Raster");
  Add(menu->Items(), "&Extras");
  Type({VK_DOWN, VK_RIGHT, 'Z'});
  Type({VK_DOWN, VK_RIGHT, 'R'});
  Type({'E'});
  // clicked keeps the raw captions, ampersands included, even though the letter matched the
  // character after the ampersand.
  EXPECT_EQ(clicked, (std::vector<AnsiString>{"Zoom", "&Raster", "&Extras"}));
}

TEST_F(OxMenusTest, CaptionTagsAreLeftOutOfFirstLetters) {
  struct Case {
    const char* Caption;
    const char* Plain;
  } cases[] = {
      {"<b>Neu</b>", "Neu"},
      {"<!-- a > b -->Alt", "Alt"},
      {"<font color=\"a>b\">Rot</font>", "Rot"},
      {"<a href='x\\'>y'>Link</a>", "Link"},
      {"&Datei", "&Datei"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RemoveCaptionTags(c.Caption), c.Plain) << c.Caption;
  // The first letters come from the text after the tags: N and A.
  Add(menu->Items(), "<b>Neu</b>");
  Add(menu->Items(), "<!-- a > b -->Alt");
  Type({'N'});
  Type({'A'});
  EXPECT_EQ(clicked, (std::vector<AnsiString>{"<b>Neu</b>", "<!-- a > b -->Alt"}));
}

TEST_F(OxMenusTest, ItemsInheritTheLookUntilTheySetTheirOwn) {
  ToxMenuItem* top = Add(menu->Items(), "Format");
  ToxMenuItem* sub = Add(top, "Fett");
  TFont big;
  big.SetName("Arial");
  big.SetSize(14);
  // Nothing has set its own font yet, so the menu's font reaches the item, the item's submenu font
  // and the child.
  menu->SetFont(&big);
  EXPECT_EQ(top->Font()->Size(), 14);
  EXPECT_EQ(top->SubMenuFont()->Size(), 14);
  EXPECT_EQ(sub->Font()->Size(), 14);
  TFont small;
  small.SetSize(7);
  // Setting an item's own font clears only ParentFont; the item's submenu font still follows the
  // menu.
  top->SetFont(&small);
  EXPECT_FALSE(top->ParentFont());
  EXPECT_TRUE(top->ParentSubMenuFont());
  TFont medium;
  medium.SetSize(10);
  top->SetSubMenuFont(&medium);
  EXPECT_EQ(sub->Font()->Size(), 10); // a submenu font reaches the children
  sub->SetFont(&small);
  EXPECT_EQ(sub->Font()->Size(), 7);
  sub->SetParentFont(true); // back to the parent item's submenu font
  EXPECT_EQ(sub->Font()->Size(), 10);
  top->SetParentFont(true); // a top-level item takes the menu's font
  EXPECT_EQ(top->Font()->Size(), 14);
  // Colours and effects follow the same rules.
  menu->SetColor(clYellow);
  EXPECT_EQ(top->SubMenuColor(), clYellow);
  // Once the item has its own submenu colour, later menu colour changes no longer reach it: it
  // stays clAqua after clRed.
  top->SetSubMenuColor(clAqua);
  menu->SetColor(clRed);
  EXPECT_EQ(top->SubMenuColor(), clAqua);
  // The effect reaches the grandchild through two inherited levels.
  menu->SetFont3D(ox3Shadow);
  EXPECT_EQ(sub->Font3D(), ox3Shadow);
  // The normal style gives the drawing back to the system.
  EXPECT_TRUE(menu->OwnerDraw());
  menu->SetStyle(oxmNormal);
  EXPECT_FALSE(menu->OwnerDraw());
}

TEST_F(OxMenusTest, ThePopupListLivesWithTheMenus) {
  // The popup list exists as long as at least one popup menu exists. It outlives the first
  // deletion and goes with the last one.
  EXPECT_NE(oxPopupListWindow(), nullptr);
  auto* second = new ToxPopupMenu(&form);
  delete menu;
  EXPECT_NE(oxPopupListWindow(), nullptr);
  delete second;
  EXPECT_EQ(oxPopupListWindow(), nullptr);
  // A new menu brings the list back, and the fixture gets a live menu again.
  menu = new ToxPopupMenu(&form);
  EXPECT_NE(oxPopupListWindow(), nullptr);
}

TEST_F(OxMenusTest, CaptionLinesAreJoinedByDoubleBars) {
  ToxMenuItem* item = Add(menu->Items(), "Erste||Zweite");
  // The lines view splits the caption at "||", and each edit writes the joined lines back to the
  // caption.
  TStrings* lines = item->Lines();
  EXPECT_EQ(lines->Count(), 2);
  EXPECT_EQ(lines->Strings(1), "Zweite");
  lines->Add("Dritte");
  EXPECT_EQ(item->Caption(), "Erste||Zweite||Dritte");
  lines->Delete(0);
  // Both CRLF breaks split the text, and the trailing break adds no empty line.
  lines->SetText("Eins\r\nZwei\r\n");
  EXPECT_EQ(item->Caption(), "Eins||Zwei");
  lines->Clear();
  EXPECT_EQ(item->Caption(), "");
}

TEST_F(OxMenusTest, ControlCaptionLinesTellTheControl) {
  // Works on any control's caption. The label sizes itself, so its width shows whether it noticed
  // the change.
  auto* label = new TLabel(&form);
  label->SetParent(&form);
  label->SetAutoSize(true);
  label->SetCaption("Eins");
  const int narrow = label->Width();
  TCaptionStrings lines(label);
  lines.Add("Zwei");
  lines.Insert(0, "Null");
  EXPECT_EQ(label->Caption(), "Null||Eins||Zwei");
  // The label sized itself to the new text: it was told of the change.
  EXPECT_GT(label->Width(), narrow);
  // CRLF and a lone LF both end a line.
  lines.SetText("A\r\nB\nC\r\n");
  EXPECT_EQ(label->Caption(), "A||B||C");
  EXPECT_EQ(lines.Count(), 3);
  EXPECT_EQ(lines.Strings(2), "C");
  lines.Clear();
  EXPECT_EQ(label->Caption(), "");
  EXPECT_EQ(lines.Count(), 0);
}

} // namespace
