// Tab and page controls: tabs chosen by click, arrow keys and Ctrl+Tab, OnChanging refusing a
// change, pages shown one at a time.
#include "platform/ui/Tabs.h"

#include "platform/rtl/Variant.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "support/UiInput.h"
#include "tests/support/PublishedRoundTrip.h"
#include "tests/support/TestPlatformServices.h"

#include <gtest/gtest.h>

namespace {

class TabsTest : public ::testing::Test {
protected:
  TabsTest() {
    form.SetBounds(100, 100, 400, 300);
    pages = new TPageControl(&form);
    pages->SetParent(&form);
    pages->SetBounds(8, 8, 300, 200);
    for (const char* caption : {"&Allgemein", "Preise", "Extras"}) {
      auto* sheet = new TTabSheet(&form);
      sheet->SetPageControl(pages);
      sheet->SetCaption(caption);
      auto* edit = new TEdit(&form);
      edit->SetParent(sheet);
      edit->SetBounds(8, 8, 100, 21);
      edits.push_back(edit);
    }
    pages->OnChanging = TTabChangingEvent(nullptr, [this](TObject* sender, bool& allow) {
      log.push_back("changing " + std::to_string(pages->ActivePageIndex()));
      EXPECT_EQ(sender, pages);
      allow = allowChange;
    });
    pages->OnChange = TNotifyEvent(nullptr, [this](TObject*) {
      log.push_back("change " + std::to_string(pages->ActivePageIndex()));
    });
  }
  ~TabsTest() override { form.Hide(); }
  void ClickTab(TCustomTabControl* control, int index) {
    const TRect r = control->TabRect(index);
    ASSERT_FALSE(IsRectEmpty(r)) << index;
    ui_input::Click(control, r.Left + r.Width() / 2, r.Top + r.Height() / 2);
  }
  std::vector<bool> Shown() {
    std::vector<bool> shown;
    for (int i = 0; i < pages->PageCount(); ++i)
      shown.push_back(pages->Pages(i)->Visible());
    return shown;
  }
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TForm form{nullptr};
  TPageControl* pages;
  std::vector<TEdit*> edits;
  std::vector<std::string> log;
  bool allowChange = true;
};

TEST_F(TabsTest, PagesShowOneAtATimeInTheDisplayArea) {
  EXPECT_EQ(pages->PageCount(), 3);
  EXPECT_EQ(pages->ActivePageIndex(), 0); // the first page shows until another is chosen
  EXPECT_EQ(Shown(), (std::vector<bool>{true, false, false}));
  form.Show();
  const TRect display = pages->DisplayRect();
  EXPECT_EQ(pages->Pages(0)->BoundsRect(), display);
  EXPECT_GT(display.Top, 10); // below the tab row
  // Set in code: no events.
  pages->SetActivePage(pages->Pages(2));
  EXPECT_EQ(Shown(), (std::vector<bool>{false, false, true}));
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(pages->Pages(2)->BoundsRect(), display);
  // A sheet whose tab goes gives its place to the next one; its tab index is -1.
  pages->Pages(2)->SetTabVisible(false);
  EXPECT_EQ(pages->ActivePageIndex(), 0);
  EXPECT_EQ(pages->Pages(2)->TabIndex(), -1);
  EXPECT_EQ(pages->Pages(1)->TabIndex(), 1);
  // Page order moves with PageIndex.
  pages->Pages(0)->SetPageIndex(1);
  EXPECT_EQ(pages->Pages(0)->Caption(), "Preise");
  EXPECT_EQ(pages->Pages(1)->TabIndex(), 1);
  EXPECT_THROW(pages->Pages(3), EListError);
  // A sheet that goes leaves the page control.
  delete pages->Pages(2);
  EXPECT_EQ(pages->PageCount(), 2);
  // The page control takes its sheets and their controls with it.
  delete pages;
  EXPECT_EQ(form.ComponentCount(), 0);
}

TEST_F(TabsTest, ClickChoosesATabUnlessOnChangingRefuses) {
  form.Show();
  ClickTab(pages, 1);
  EXPECT_EQ(pages->ActivePageIndex(), 1);
  EXPECT_EQ(Shown(), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(log, (std::vector<std::string>{"changing 0", "change 1"}));
  EXPECT_EQ(FindControl(GetFocus()), pages); // a click on a tab focuses the control
  // A click on the chosen tab changes nothing.
  log.clear();
  ClickTab(pages, 1);
  EXPECT_TRUE(log.empty());
  allowChange = false;
  ClickTab(pages, 2);
  EXPECT_EQ(pages->ActivePageIndex(), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"changing 1"}));
  // Arrow keys on the focused control turn the tabs too.
  allowChange = true;
  log.clear();
  ui_input::Key(pages, VK_RIGHT);
  EXPECT_EQ(pages->ActivePageIndex(), 2);
  ui_input::Key(pages, VK_RIGHT); // the last tab stays
  EXPECT_EQ(log, (std::vector<std::string>{"changing 1", "change 2"}));
}

TEST_F(TabsTest, CtrlTabTurnsThePagesFromInsideAndTheFocusFollows) {
  form.Show();
  edits[0]->SetFocus();
  ui_input::Key(edits[0], VK_TAB, ui_input::Ctrl);
  EXPECT_EQ(pages->ActivePageIndex(), 1);
  // The focus was in the old page: it moves to the new page's first control.
  EXPECT_EQ(FindControl(GetFocus()), edits[1]);
  ui_input::Key(edits[1], VK_TAB, ui_input::Ctrl | ui_input::Shift);
  EXPECT_EQ(pages->ActivePageIndex(), 0);
  ui_input::Key(edits[0], VK_TAB, ui_input::Ctrl | ui_input::Shift); // wraps to the last
  EXPECT_EQ(pages->ActivePageIndex(), 2);
  EXPECT_EQ(log, (std::vector<std::string>{"changing 0", "change 1", "changing 1", "change 0",
                                           "changing 0", "change 2"}));
  // A plain Tab still walks the focus.
  ui_input::Key(edits[2], VK_TAB);
  EXPECT_EQ(pages->ActivePageIndex(), 2);
  EXPECT_NE(FindControl(GetFocus()), edits[2]);
}

TEST_F(TabsTest, TabControlReportsTheChosenTab) {
  auto* tabs = new TTabControl(&form);
  tabs->SetParent(&form);
  tabs->SetBounds(8, 8, 300, 100);
  EXPECT_EQ(tabs->TabIndex(), -1);
  tabs->Tabs()->SetTextStr("Eins\r\nZwei\r\nDrei");
  EXPECT_EQ(tabs->TabIndex(), 0);
  std::vector<int> changes;
  tabs->OnChange = TNotifyEvent(nullptr, [&](TObject*) { changes.push_back(tabs->TabIndex()); });
  bool allow = true;
  tabs->OnChanging = TTabChangingEvent(nullptr, [&](TObject*, bool& a) { a = allow; });
  form.Show();
  ClickTab(tabs, 2);
  EXPECT_EQ(tabs->TabIndex(), 2);
  allow = false;
  ClickTab(tabs, 1);
  EXPECT_EQ(tabs->TabIndex(), 2);
  allow = true;
  ui_input::Key(tabs, VK_TAB, ui_input::Ctrl); // wraps to the first
  EXPECT_EQ(tabs->TabIndex(), 0);
  EXPECT_EQ(changes, (std::vector<int>{2, 0}));
  // Fewer tabs keep a chosen one in range.
  tabs->Tabs()->Delete(2);
  tabs->Tabs()->Delete(1);
  tabs->SetTabIndex(5);
  EXPECT_EQ(tabs->TabIndex(), 0);
}

TEST_F(TabsTest, PublishedPropertiesReadAndWrite) {
  auto* tabs = new TTabControl(&form);
  tabs->SetParent(&form);
  tabs->Tabs()->SetTextStr("a\r\nb");
  struct Case {
    TObject* Object;
    const char* Property;
    Variant Value;
  } cases[] = {
      {pages, "ActivePageIndex", Variant(2)},
      {pages, "TabPosition", Variant(AnsiString("tpBottom"))},
      {pages->Pages(1), "TabVisible", Variant(false)},
      {pages->Pages(1), "Caption", Variant(AnsiString("Neu"))},
      {pages->Pages(0), "PageIndex", Variant(1)},
      {tabs, "TabIndex", Variant(1)},
      {tabs, "TabPosition", Variant(AnsiString("tpLeft"))},
      {tabs, "MultiLine", Variant(true)},
      {pages, "MultiLine", Variant(true)},
  };
  for (const Case& c : cases)
    ExpectPublishedRoundTrip(c.Object, c.Property, c.Value);
  EXPECT_EQ(GetPropValue(pages, "PageCount").AsInteger(), 3);
  EXPECT_THROW(SetPropValue(pages, "PageCount", Variant(1)), EPropertyError);
  EXPECT_EQ(GetObjectProp(pages, "ActivePage"), pages->Pages(2));
  EXPECT_EQ(GetObjectProp(pages->Pages(0), "PageControl"), pages);
  EXPECT_EQ(GetObjectProp(tabs, "Tabs"), tabs->Tabs());
}

TEST(TabLayoutTest, RowsFillInOrderStretchAndTurnTheSelectedRowToThePage) {
  using tab_layout::TTabPlace;
  struct Case {
    const char* Name;
    std::vector<int> Extents;
    int Length, Selected, Rows;
    std::vector<TTabPlace> Places;
  } cases[] = {
      {"one row is not stretched", {30, 40}, 100, 0, 1, {{0, 0, 30}, {0, 30, 40}}},
      {"two rows fill the length", {40, 40, 60}, 100, 0, 2, {{0, 0, 50}, {0, 50, 50}, {1, 0, 100}}},
      {"the selected row comes next to the page",
       {40, 40, 60},
       100,
       2,
       2,
       {{1, 0, 50}, {1, 50, 50}, {0, 0, 100}}},
      {"rows in front of the selected one go behind in order",
       {60, 60, 60},
       100,
       1,
       3,
       {{2, 0, 100}, {0, 0, 100}, {1, 0, 100}}},
      {"a tab wider than the row still gets a row",
       {150, 20},
       100,
       0,
       2,
       {{0, 0, 150}, {1, 0, 100}}},
      {"no tabs", {}, 100, -1, 1, {}},
  };
  for (const Case& c : cases) {
    int rows = 0;
    const std::vector<TTabPlace> places = tab_layout::Rows(c.Extents, c.Length, c.Selected, rows);
    EXPECT_EQ(rows, c.Rows) << c.Name;
    ASSERT_EQ(places.size(), c.Places.size()) << c.Name;
    for (std::size_t i = 0; i < places.size(); ++i) {
      EXPECT_EQ(places[i].Row, c.Places[i].Row) << c.Name << " " << i;
      EXPECT_EQ(places[i].Start, c.Places[i].Start) << c.Name << " " << i;
      EXPECT_EQ(places[i].Extent, c.Places[i].Extent) << c.Name << " " << i;
    }
  }
}

TEST_F(TabsTest, MultiLineTabsTakeRowsAndAClickedBackRowMovesToThePage) {
  for (const char* caption : {"Zuschläge", "Rabatte", "Staffeln", "Gruppen", "Notizen"}) {
    auto* sheet = new TTabSheet(&form);
    sheet->SetPageControl(pages);
    sheet->SetCaption(caption);
  }
  form.Show();
  const TRect oneRow = pages->DisplayRect();
  pages->SetMultiLine(true);
  ASSERT_GT(pages->RowCount(), 1);
  // The display area gives way to the rows; the pages follow it.
  const TRect display = pages->DisplayRect();
  EXPECT_GT(display.Top, oneRow.Top);
  EXPECT_EQ(pages->ActivePage()->BoundsRect(), display);
  // The chosen tab's row lies next to the page; a tab of a row further away is clicked.
  const int rowBottom = pages->TabRect(0).Bottom;
  int far = -1;
  for (int i = 0; i < pages->PageCount(); ++i)
    if (pages->TabRect(i).Bottom < rowBottom) far = i;
  ASSERT_GE(far, 0);
  // Every row reaches across the control; a click anywhere finds the tab drawn there.
  int right = 0;
  for (int i = 0; i < pages->PageCount(); ++i) {
    const TRect r = pages->TabRect(i);
    EXPECT_EQ(pages->IndexOfTabAt(r.Left + 1, r.Top + r.Height() / 2), i);
    right = std::max(right, r.Right);
  }
  EXPECT_EQ(right, pages->Width());
  ClickTab(pages, far);
  EXPECT_EQ(pages->ActivePageIndex(), far);
  EXPECT_EQ(pages->TabRect(far).Bottom, rowBottom);
  EXPECT_LT(pages->TabRect(0).Bottom, rowBottom);
  // Keys step through the tabs across the rows.
  ui_input::Key(pages, VK_HOME);
  EXPECT_EQ(pages->ActivePageIndex(), 0);
  EXPECT_EQ(pages->TabRect(0).Bottom, rowBottom);
  // Below the pages the rows stack downwards, the chosen one at the top.
  pages->SetTabPosition(tpBottom);
  EXPECT_EQ(pages->TabRect(0).Top, pages->DisplayRect().Bottom + 4);
  pages->SetMultiLine(false);
  EXPECT_EQ(pages->RowCount(), 1);
}

TEST_F(TabsTest, TabsShowPicturesChosenBySheetOrEvent) {
  auto* images = new TImageList(&form);
  images->SetWidth(16);
  images->SetHeight(16);
  for (TColor colour : {clRed, clBlue}) {
    TBitmap strip;
    strip.SetSize(16, 16);
    strip.Canvas()->Brush()->SetColor(colour);
    strip.Canvas()->FillRect(Rect(0, 0, 16, 16));
    images->Add(&strip, nullptr);
  }
  pages->Pages(0)->SetImageIndex(1);
  pages->Pages(1)->SetImageIndex(-1);
  pages->Pages(2)->SetImageIndex(0);
  std::vector<int> asked;
  pages->OnGetImageIndex = TTabGetImageEvent(nullptr, [&](TObject*, int tab, int& index) {
    asked.push_back(tab);
    if (tab == 2) index = 1;
  });
  form.Show();
  const int plainWidth = pages->TabRect(0).Width();
  pages->SetImages(images);
  EXPECT_EQ(asked, (std::vector<int>{0, 1, 2}));
  EXPECT_GT(pages->TabRect(0).Width(), plainWidth); // room for the picture
  // Each tab shows its picture: count the pure picture colours inside the tab.
  auto count = [&](int tab, TColor colour) {
    TBitmap shot;
    GrabWindow(pages, shot);
    const TRect r = pages->TabRect(tab);
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x)
        if ((shot.Canvas()->Pixels(x, y) & 0xFFFFFF) == ColorToRGB(colour)) ++n;
    return n;
  };
  EXPECT_GE(count(0, clBlue), 200);
  EXPECT_EQ(count(0, clRed), 0);
  EXPECT_EQ(count(1, clRed) + count(1, clBlue), 0);
  EXPECT_GE(count(2, clBlue), 200); // the event's choice over the sheet's
  // The pictures stay in multi-line rows, and go with their list.
  pages->SetMultiLine(true);
  EXPECT_GE(count(0, clBlue), 200);
  pages->SetMultiLine(false);
  delete images;
  EXPECT_EQ(pages->Images(), nullptr);
  EXPECT_LT(pages->TabRect(0).Width(), plainWidth + 4);
}

} // namespace
