// The list view: columns and items mirrored natively, selection, check boxes and column clicks
// through real mouse and keys.
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/support/TestPlatformServices.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTreeWidget>

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

namespace {

// Fixture: a report-style list view with three right- or left-aligned columns and three rows on a
// shown form. Every selection change is appended to log as "+caption;" or "-caption;", so tests
// can compare the exact order of deselect and select notifications.
class ListViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    form.SetBounds(100, 100, 400, 300);
    view = new TListView(&form);
    view->SetParent(&form);
    view->SetBounds(10, 10, 300, 200);
    view->SetViewStyle(vsReport);
    // Each entry pairs a caption with an alignment flag: "1" means right-justified and "0"
    // left-justified. Only the flag's first character is read below.
    const char* columns[][2] = {{"Artikel", "0"}, {"Breite", "1"}, {"Preis", "1"}};
    for (auto& c : columns) {
      TListColumn* column = view->Columns()->Add();
      column->SetCaption(c[0]);
      column->SetWidth(90);
      column->SetAlignment(c[1][0] == '1' ? taRightJustify : taLeftJustify);
    }
    // Each row is the caption, then the sub-items for the second and third columns, in that order.
    const char* rows[][3] = {
        {"Rollo", "1000", "120,00"}, {"Jalousie", "800", "95,50"}, {"Markise", "3000", "780,00"}};
    for (auto& r : rows) {
      TListItem* item = view->Items()->Add();
      item->SetCaption(r[0]);
      item->SubItems()->Add(r[1]);
      item->SubItems()->Add(r[2]);
    }
    // Installed before Show, so every notification caused by the tests is logged; the sender check
    // catches events raised on behalf of another control.
    view->OnSelectItem =
        TLVSelectItemEvent(nullptr, [this](TObject* sender, TListItem* item, bool selected) {
          EXPECT_EQ(sender, view);
          log += (selected ? "+" : "-") + item->Caption() + ";";
        });
    // Shown in SetUp, so the native item rectangles and header geometry used by the click helpers
    // already exist.
    form.Show();
  }
  void TearDown() override { form.Hide(); }
  // Null if the view's widget is not a QTreeWidget. The tests dereference it in every view style
  // they use.
  QTreeWidget* Native() { return dynamic_cast<QTreeWidget*>(view->Widget()); }
  // Mouse input where the window system delivers it: the rows' viewport or the header.
  static void Click(QWidget* target, QPoint at) {
    // A press with the left button in its button state, then a release with no buttons held. Both
    // are sent straight to the target, so no real pointer is needed.
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent e(type, at, target->mapToGlobal(at), Qt::LeftButton,
                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                    Qt::NoModifier);
      QCoreApplication::sendEvent(target, &e);
    }
  }
  // x picks the column within the row; the vertical position is the middle of the row's visual
  // rectangle, in viewport coordinates.
  void ClickRow(int index, int x = 40) {
    QRect r = Native()->visualItemRect(Native()->topLevelItem(index));
    Click(Native()->viewport(), QPoint(x, r.center().y()));
  }
  // Returns what was logged since the last call and empties the log, so each expectation sees only
  // the notifications of its own step.
  AnsiString TakeLog() { return std::exchange(log, AnsiString()); }

  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TForm form{nullptr};
  TListView* view = nullptr;
  AnsiString log;
};

TEST_F(ListViewTest, ReportShowsColumnsAndSubItems) {
  QTreeWidget* native = Native();
  ASSERT_EQ(native->columnCount(), 3);
  EXPECT_FALSE(native->isHeaderHidden());
  EXPECT_EQ(native->headerItem()->text(1), "Breite");
  EXPECT_EQ(native->columnWidth(2), 90);
  EXPECT_EQ(native->topLevelItem(2)->text(0), "Markise");
  EXPECT_EQ(native->topLevelItem(2)->text(2), "780,00");
  // Alignment is per column: "Breite" was set right-justified, so cell 1 of any row carries
  // Qt::AlignRight.
  EXPECT_TRUE(native->topLevelItem(0)->textAlignment(1) & Qt::AlignRight);
  // Later changes reach the rows.
  view->Items()->Item(1)->SubItems()->Put(0, "850");
  EXPECT_EQ(native->topLevelItem(1)->text(1), "850");
  view->Columns()->Items(0)->SetCaption("Produkt");
  EXPECT_EQ(native->headerItem()->text(0), "Produkt");
  // Inserting at 0 shifts the former rows down, so "Rollo" now sits at index 1, which the deletion
  // below expects.
  TListItem* first = view->Items()->Insert(0);
  first->SetCaption("Plissee");
  EXPECT_EQ(native->topLevelItem(0)->text(0), "Plissee");
  int deleted = 0;
  view->OnDeletion = TLVDeletedEvent(nullptr, [&](TObject*, TListItem* item) {
    EXPECT_EQ(item->Caption(), "Rollo");
    ++deleted;
  });
  view->Items()->Delete(1);
  EXPECT_EQ(deleted, 1);
  // Three of the four rows remain after the insert and the delete, so index 3 is out of range,
  // just as Insert(5) is past Count.
  EXPECT_EQ(native->topLevelItemCount(), 3);
  EXPECT_THROW(view->Items()->Item(3), EListError);
  EXPECT_THROW(view->Items()->Insert(5), EListError);
  // The list styles show the captions in one column without headers.
  view->SetViewStyle(vsList);
  // vsList shows one column and hides the header, although three columns stay defined.
  EXPECT_EQ(native->columnCount(), 1);
  EXPECT_TRUE(native->isHeaderHidden());
}

TEST_F(ListViewTest, SelectsByMouseAndKeys) {
  ClickRow(1);
  EXPECT_TRUE(view->Focused());
  EXPECT_EQ(view->Selected(), view->Items()->Item(1));
  EXPECT_EQ(TakeLog(), "+Jalousie;");
  ui_input::Key(view, VK_DOWN);
  EXPECT_EQ(view->ItemIndex(), 2);
  // Down moves focus and selection together: the old item's deselection is logged before the new
  // item's selection.
  EXPECT_EQ(TakeLog(), "-Jalousie;+Markise;");
  EXPECT_EQ(view->ItemFocused(), view->Items()->Item(2));
  // Selecting from code also deselects the previous item and logs both changes, as a click does.
  view->Items()->Item(0)->SetSelected(true);
  EXPECT_EQ(TakeLog(), "-Markise;+Rollo;");
  EXPECT_TRUE(Native()->topLevelItem(0)->isSelected());
  EXPECT_EQ(view->SelCount(), 1);
  const QRect r = Native()->visualItemRect(Native()->topLevelItem(2));
  const int headerHeight = Native()->header()->height();
  // GetItemAt takes control coordinates, where rows start below the header, while visualItemRect
  // gives viewport coordinates, so the header height is added.
  EXPECT_EQ(view->GetItemAt(20, r.center().y() + headerHeight), view->Items()->Item(2));
  view->SetSelected(nullptr);
  EXPECT_EQ(TakeLog(), "-Rollo;");
}

TEST_F(ListViewTest, ColumnClickReportsTheColumn) {
  TListColumn* clicked = nullptr;
  view->OnColumnClick = TLVColumnClickEvent(nullptr, [&](TObject* sender, TListColumn* column) {
    EXPECT_EQ(sender, view);
    clicked = column;
  });
  QHeaderView* header = Native()->header();
  // Twenty pixels into the third section, in the header viewport's coordinates, lands on column
  // index 2.
  Click(header->viewport(), QPoint(header->sectionViewportPosition(2) + 20, header->height() / 2));
  EXPECT_EQ(clicked, view->Columns()->Items(2));
  // No row was selected before, and the header click must not select one.
  EXPECT_EQ(view->SelCount(), 0); // the header selects nothing
}

TEST_F(ListViewTest, CheckBoxesByClickAndSpace) {
  view->SetCheckboxes(true);
  std::vector<TItemChange> changes;
  view->OnChange = TLVChangeEvent(nullptr, [&](TObject*, TListItem* item, TItemChange change) {
    if (item == view->Items()->Item(0)) changes.push_back(change);
  });
  // The check box stands at the start of the first column; space steps the focused item's.
  ClickRow(0, 60);
  const QRect box = Native()->visualItemRect(Native()->topLevelItem(0));
  // Aims at the check box's middle: the item rectangle's left edge, plus 3 pixels, plus half the
  // style's indicator width.
  ClickRow(0, box.left() + 3 + Native()->style()->pixelMetric(QStyle::PM_IndicatorWidth) / 2);
  EXPECT_TRUE(view->Items()->Item(0)->Checked());
  // Space toggles the focused item, which the clicks left on row 0.
  ui_input::Key(view, VK_SPACE);
  EXPECT_FALSE(view->Items()->Item(0)->Checked());
  // The click and the space each report a ctState change for row 0; the handler filters only by
  // item, so other changes may be counted too.
  EXPECT_GE(std::count(changes.begin(), changes.end(), ctState), 2);
  view->Items()->Item(1)->SetChecked(true);
  // Checking from code reaches the native check state of column 0.
  EXPECT_EQ(Native()->topLevelItem(1)->checkState(0), Qt::Checked);
}

} // namespace

namespace {

// The captions of the native rows, top to bottom, with the sub-item of the second column.
std::string NativeRows(QTreeWidget* native) {
  // Builds "caption/second column;" for each row, for example "Jalousie/800;", so whole orders
  // compare as one string. A row without sub-items gives "caption/;".
  std::string rows;
  for (int i = 0; i < native->topLevelItemCount(); ++i)
    rows += native->topLevelItem(i)->text(0).toStdString() + "/" +
            native->topLevelItem(i)->text(1).toStdString() + ";";
  return rows;
}

} // namespace

TEST_F(ListViewTest, SortsByCaptionOrByTheCompareEventAndKeepsTheSelection) {
  // Selected before sorting, so the test can check that the selection follows the item rather than
  // the row index. TakeLog drops the "+Markise;" this causes.
  view->Items()->Item(2)->SetSelected(true); // Markise
  TakeLog();
  // By text the captions order as Jalousie, Markise, Rollo, which moves Markise from index 2 to 1.
  view->SetSortType(stText);
  EXPECT_EQ(NativeRows(Native()), "Jalousie/800;Markise/3000;Rollo/1000;");
  EXPECT_EQ(view->Items()->Item(0)->Caption(), "Jalousie");
  // The selection moved with its item, silently; a click on the first row picks what shows there.
  EXPECT_EQ(view->Selected()->Caption(), "Markise");
  EXPECT_TRUE(Native()->topLevelItem(1)->isSelected());
  // Sorting moved the selection without any OnSelectItem notification.
  EXPECT_EQ(TakeLog(), "");
  ClickRow(0);
  EXPECT_EQ(TakeLog(), "-Markise;+Jalousie;");

  // With SortType by text a new caption finds its place at once.
  TListItem* added = view->Items()->Add();
  added->SetCaption("Amarkise");
  added->SubItems()->Add("1");
  // "Amarkise" sorts before "Jalousie", so Add places it at index 0 instead of at the end.
  EXPECT_EQ(view->Items()->Item(0), added);

  // The compare event decides (here: by the width, a number); Data passes through CustomSort.
  view->OnCompare =
      TLVCompareEvent(nullptr, [](TObject*, TListItem* a, TListItem* b, int data, int& compare) {
        // AlphaSort passes 0 as the data argument to OnCompare.
        EXPECT_EQ(data, 0);
        // Compares the second column as integers, giving 1 < 800 < 1000 < 3000; text order would
        // put "1000" before "800".
        compare = std::stoi(a->SubItems()->Get(0)) - std::stoi(b->SubItems()->Get(0));
      });
  view->AlphaSort();
  EXPECT_EQ(NativeRows(Native()), "Amarkise/1;Jalousie/800;Rollo/1000;Markise/3000;");
  // The data argument -1 reaches the callback and negates the caption comparison, giving
  // descending order.
  view->CustomSort([](TListItem* a, TListItem* b,
                      int data) { return data * AnsiCompareStr(a->Caption(), b->Caption()); },
                   -1);
  EXPECT_EQ(NativeRows(Native()), "Rollo/1000;Markise/3000;Jalousie/800;Amarkise/1;");
}

TEST_F(ListViewTest, SortsOnceAfterAnUpdateAndWrapsIconCaptionsByOption) {
  view->SetSortType(stBoth);
  // Inside the update the two new items stay in insertion order, at indexes 3 and 4 after the
  // three existing rows.
  view->Items()->BeginUpdate();
  for (const char* caption : {"Zelt", "Abdeckung"})
    view->Items()->Add()->SetCaption(caption);
  // Held back until the update ends.
  EXPECT_EQ(view->Items()->Item(4)->Caption(), "Abdeckung");
  // EndUpdate sorts once: Abdeckung, Jalousie, Markise, Rollo, Zelt, so index 4 becomes Zelt.
  // "Abdeckung/;" is 11 characters because the new item has no sub-item.
  view->Items()->EndUpdate();
  EXPECT_EQ(NativeRows(Native()).substr(0, 11), "Abdeckung/;");
  EXPECT_EQ(view->Items()->Item(4)->Caption(), "Zelt");

  TIconOptions* options = view->IconOptions();
  // WrapText is set before switching to vsIcon, so the option must be applied on the style change;
  // it is then toggled while already in icon style.
  options->SetWrapText(false);
  view->SetViewStyle(vsIcon);
  EXPECT_FALSE(Native()->wordWrap());
  options->SetWrapText(true);
  EXPECT_TRUE(Native()->wordWrap());
}

// Cells are 75 by 50 with a 2-pixel margin. The expected points fit (width - 4) / 75 cells across,
// at least one: 230 gives 226 / 75 = 3, 228 gives 224 / 75 = 2, and 30 gives 0, so 1.
TEST(ListLayoutTest, FlowSlotsFillRowsOrColumns) {
  struct Case {
    const char* Name;
    int Count;
    TSize Client;
    bool ByColumns;
    std::vector<TPoint> Places;
  } cases[] = {
      {"rows of three", 4, {230, 100}, false, {{2, 2}, {77, 2}, {152, 2}, {2, 52}}},
      {"one cell too little for three", 3, {228, 100}, false, {{2, 2}, {77, 2}, {2, 52}}},
      {"narrower than a cell: one per row", 2, {30, 100}, false, {{2, 2}, {2, 52}}},
      {"columns", 3, {230, 104}, true, {{2, 2}, {2, 52}, {77, 2}}},
      {"none", 0, {230, 100}, false, {}},
  };
  // With ByColumns the height decides instead: 104 leaves 100 / 50 = 2 cells down, so the third
  // item starts a second column at x = 77.
  for (const Case& c : cases) {
    const std::vector<TPoint> places =
        list_layout::FlowSlots(c.Count, {75, 50}, c.Client, c.ByColumns);
    ASSERT_EQ(places.size(), c.Places.size()) << c.Name;
    for (std::size_t i = 0; i < places.size(); ++i)
      EXPECT_EQ(places[i], c.Places[i]) << c.Name << " " << i;
  }
}

namespace {

// A list of 32 x 32 pictures of one colour each.
TImageList* ColourImages(TForm& form, int size, std::initializer_list<TColor> colours) {
  // Each colour becomes one size-by-size picture, and its index in the list is its position in
  // colours.
  auto* images = new TImageList(&form);
  images->SetWidth(size);
  images->SetHeight(size);
  for (TColor colour : colours) {
    TBitmap picture;
    picture.SetSize(size, size);
    picture.Canvas()->Brush()->SetColor(colour);
    picture.Canvas()->FillRect(Rect(0, 0, size, size));
    images->Add(&picture, nullptr);
  }
  return images;
}

TPoint Middle(const TRect& r) {
  // Integer halves round toward zero, so Left 98 and Right 130 give X = 114.
  return Point((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
}

// A shown form that goes with its views: the native views still lay out and paint while the
// controls' derived parts are already gone (the sanitizer catches any use of them).
TEST(ListAndTreeViews, AShownFormGoesWithItsViews) {
  auto services = TTestPlatformServices::Install();
  // Each style is checked in turn, since each lays out and paints its native view differently.
  for (TViewStyle style : {vsReport, vsIcon, vsSmallIcon, vsList}) {
    SCOPED_TRACE(style);
    // The windows of the form and its views, and their handles, once the form is gone.
    QPointer<QWidget> windows[3];
    HWND handles[3] = {};
    {
      TForm form(nullptr);
      auto* list = new TListView(&form);
      list->SetParent(&form);
      list->SetBounds(8, 8, 130, 60);
      list->SetViewStyle(style);
      list->Columns()->Add()->SetCaption("Artikel");
      list->Items()->Add()->SetCaption("Rollo");
      auto* tree = new TTreeView(&form);
      tree->SetParent(&form);
      tree->SetBounds(8, 80, 130, 60);
      tree->Items()->Add(nullptr, "Profile");
      form.Show();
      // Lets the views lay out and paint before the form is destroyed.
      Application()->ProcessMessages();
      TWinControl* controls[] = {&form, list, tree};
      for (int i = 0; i < 3; ++i) {
        windows[i] = controls[i]->Widget();
        handles[i] = controls[i]->Handle();
        ASSERT_FALSE(windows[i].isNull());
      }
    }
    // One more message pass after the destruction; only then are the widgets, the handles and the
    // handle-to-control lookup checked.
    Application()->ProcessMessages();
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(windows[i].isNull()) << i;
      EXPECT_FALSE(IsWindow(handles[i])) << i;
      EXPECT_EQ(FindControl(handles[i]), nullptr) << i;
    }
  }
}

} // namespace

TEST_F(ListViewTest, IconViewShowsAGridOfPicturesWithCaptionsChosenByMouseAndArrowKeys) {
  // Pictures alternate red and blue by i % 2, so items 0 and 4 show red and item 5 shows blue.
  view->SetLargeImages(ColourImages(form, 32, {clRed, clBlue}));
  for (const char* caption : {"Plissee", "Rollo aus Stoff mit Kette", "Vorhang", "Gitter"})
    view->Items()->Add()->SetCaption(caption);
  for (int i = 0; i < view->Items()->Count(); ++i)
    view->Items()->Item(i)->SetImageIndex(i % 2);
  view->Items()->Item(1)->SetSelected(false);
  view->SetViewStyle(vsIcon);
  // Rows of three cells 75 wide in the 296 pixels inside the border.
  TListItems* items = view->Items();
  // Item 3 starts the second row, so the difference in Y is the row height. It exceeds 32 because
  // the caption sits below the picture.
  const int rowHeight = items->Item(3)->Position().Y - items->Item(0)->Position().Y;
  ASSERT_GT(rowHeight, 32);
  for (int i = 0; i < items->Count(); ++i)
    EXPECT_EQ(items->Item(i)->Position(), Point(2 + (i % 3) * 75, 2 + (i / 3) * rowHeight)) << i;
  TListItem* long_ = items->Item(4);
  const TRect icon = long_->DisplayRect(drIcon), label = long_->DisplayRect(drLabel);
  // The 32-pixel picture is centred in the 75-pixel cell, (75 - 32) / 2 = 21 from its left, and 2
  // below the cell's top.
  EXPECT_EQ(icon, Rect(77 + 21, 2 + rowHeight + 2, 77 + 53, 2 + rowHeight + 34));
  EXPECT_EQ(label.Top, icon.Bottom + 2);
  // The long caption wraps, so its label is taller than two font lines.
  EXPECT_GT(label.Height(), 2 * Native()->fontMetrics().height()); // wrapped to two lines
  // Hit tests: picture and caption, not the cell's empty corners.
  EXPECT_EQ(view->GetItemAt(Middle(icon).X, Middle(icon).Y), long_);
  EXPECT_EQ(view->GetItemAt(Middle(label).X, label.Bottom - 2), long_);
  // Two pixels into the cell's top-left corner lies left of the picture and above the caption, so
  // nothing is hit.
  EXPECT_EQ(view->GetItemAt(77 + 2, icon.Top + 2), nullptr);
  // The pictures show where their items stand.
  TBitmap shot;
  GrabWindow(view, shot);
  // The grab includes the border, so item coordinates shift by the non-client insets; the mask
  // drops any bits above the 24-bit colour.
  const TRect inset = view->NonClientInsets();
  auto colourAt = [&](TListItem* item) {
    const TPoint m = Middle(item->DisplayRect(drIcon));
    return shot.Canvas()->Pixels(m.X + inset.Left, m.Y + inset.Top) & 0xFFFFFF;
  };
  EXPECT_EQ(colourAt(items->Item(0)), ColorToRGB(clRed));
  EXPECT_EQ(colourAt(long_), ColorToRGB(clRed));
  EXPECT_EQ(colourAt(items->Item(5)), ColorToRGB(clBlue));

  // A click chooses an item; arrow keys move in the grid.
  TakeLog();
  // Item coordinates are passed unchanged as viewport coordinates; the click lands on item 4's
  // picture.
  Click(Native()->viewport(), QPoint(Middle(icon).X, Middle(icon).Y));
  EXPECT_EQ(view->Selected(), long_);
  EXPECT_EQ(TakeLog(), "+Rollo aus Stoff mit Kette;");
  struct Step {
    int Key;
    int Index;
  } steps[] = {{VK_RIGHT, 5}, {VK_DOWN, 5},  {VK_LEFT, 4}, {VK_UP, 1},   {VK_END, 6},
               {VK_UP, 3},    {VK_RIGHT, 4}, {VK_HOME, 0}, {VK_LEFT, 0}, {VK_DOWN, 3}};
  // Seven items form rows 0-2, 3-5 and 6. From 4: Right 5, Down stays 5 with nothing below, Left
  // 4, Up 1, End 6, Up 3, Right 4, Home 0, Left stays 0, Down 3. Exactly one item stays selected
  // throughout.
  for (const Step& step : steps) {
    ui_input::Key(view, step.Key);
    EXPECT_EQ(view->ItemIndex(), step.Index) << step.Key;
    EXPECT_EQ(view->SelCount(), 1) << step.Key;
  }
  // F2 edits the caption where it stands.
  ui_input::Key(view, VK_F2);
  // F2 starts editing the focused item, index 3 after the last step.
  ASSERT_TRUE(view->IsEditing());
  QWidget* editor = Native()->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  const TRect caption = items->Item(3)->DisplayRect(drLabel);
  // The line editor's geometry, in viewport coordinates, must overlap item 3's caption rectangle.
  EXPECT_TRUE(QRect(caption.Left, caption.Top, caption.Width(), caption.Height())
                  .intersects(editor->geometry()));
  ui_input::Key(view, VK_ESCAPE);
  EXPECT_FALSE(view->IsEditing());
  // A click beside the items lets go of the chosen one.
  Click(Native()->viewport(), QPoint(290, 190));
  EXPECT_EQ(view->Selected(), nullptr);
}

TEST_F(ListViewTest, IconViewArrangesByOptionsAndOnRequest) {
  for (const char* caption : {"Plissee", "Vorhang", "Gitter"})
    view->Items()->Add()->SetCaption(caption);
  view->SetViewStyle(vsIcon);
  TListItems* items = view->Items();
  auto xs = [&] {
    std::vector<int> result;
    for (int i = 0; i < items->Count(); ++i)
      result.push_back(items->Item(i)->Position().X);
    return result;
  };
  // Six items in 296 pixels: three per row.
  EXPECT_EQ(xs(), (std::vector<int>{2, 77, 152, 2, 77, 152}));
  // Narrower without AutoArrange: the items keep their places until Arrange.
  view->SetBounds(10, 10, 170, 200);
  // Without AutoArrange the narrower view keeps every position, even those now past its width.
  EXPECT_EQ(xs(), (std::vector<int>{2, 77, 152, 2, 77, 152}));
  view->Arrange(arDefault);
  // Arrange reflows into (170 - 4 - 4) / 75 = 2 columns.
  EXPECT_EQ(xs(), (std::vector<int>{2, 77, 2, 77, 2, 77}));
  // A new item takes the first free place; with AutoArrange the others close a gap.
  items->Delete(1);
  view->Items()->Add()->SetCaption("Neu");
  // Deleting item 1 frees (77, 2), the first free place, and the new item takes it.
  EXPECT_EQ(items->Item(items->Count() - 1)->Position(), Point(77, 2));
  view->IconOptions()->SetAutoArrange(true);
  items->Delete(0);
  // With AutoArrange, deleting item 0 closes the gap: five items in two columns.
  EXPECT_EQ(xs(), (std::vector<int>{2, 77, 2, 77, 2}));
  view->SetBounds(10, 10, 300, 200);
  // Widening back to 300 reflows into three columns at once.
  EXPECT_EQ(xs(), (std::vector<int>{2, 77, 152, 2, 77}));
  // Columns: down first, then right.
  view->IconOptions()->SetArrangement(iaLeft);
  // iaLeft fills columns first, so item 1 goes below item 0.
  EXPECT_EQ(items->Item(1)->Position().X, 2);
  EXPECT_GT(items->Item(1)->Position().Y, items->Item(0)->Position().Y);
  view->Arrange(arAlignTop);
  // arAlignTop lines the items up along the top again, so item 1 takes the second cell.
  EXPECT_EQ(items->Item(1)->Position(), Point(77, 2));
  // One line of caption without WrapText.
  items->Item(0)->SetCaption("Rollo aus Stoff mit Kette");
  view->IconOptions()->SetWrapText(false);
  // Without wrapping the label is one font line plus 2 pixels, however long the caption.
  EXPECT_EQ(items->Item(0)->DisplayRect(drLabel).Height(), Native()->fontMetrics().height() + 2);
}

TEST_F(ListViewTest, SmallIconViewPutsCaptionsRightOfThePictures) {
  view->SetSmallImages(ColourImages(form, 16, {clRed}));
  for (int i = 0; i < view->Items()->Count(); ++i)
    view->Items()->Item(i)->SetImageIndex(0);
  view->SetViewStyle(vsSmallIcon);
  TListItem* first = view->Items()->Item(0);
  TListItem* second = view->Items()->Item(1);
  const TRect icon = first->DisplayRect(drIcon), label = first->DisplayRect(drLabel);
  EXPECT_EQ(icon.Width(), 16);
  // The caption starts 2 pixels right of the picture and spans its vertical middle.
  EXPECT_EQ(label.Left, icon.Right + 2);
  EXPECT_LT(label.Top, Middle(icon).Y);
  EXPECT_GT(label.Bottom, Middle(icon).Y);
  // Cells as wide as the longest caption, side by side.
  EXPECT_EQ(second->Position().Y, first->Position().Y);
  // The second item stays on the same line and starts no earlier than the end of the first item's
  // label.
  EXPECT_GE(second->Position().X, label.Right);
  // A point just inside the right end of the label still hits the first item.
  EXPECT_EQ(view->GetItemAt(label.Right - 2, Middle(label).Y), first);
  Click(Native()->viewport(),
        QPoint(Middle(second->DisplayRect(drLabel)).X, Middle(second->DisplayRect(drLabel)).Y));
  EXPECT_EQ(view->Selected(), second);
  // In the side-by-side layout, Left moves from the second item to the first.
  ui_input::Key(view, VK_LEFT);
  EXPECT_EQ(view->Selected(), first);
}
