// The list view: columns and items mirrored natively, selection, check boxes and column clicks
// through real mouse and keys.
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/support/TestPlatformServices.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

namespace {

class ListViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    form.SetBounds(100, 100, 400, 300);
    view = new TListView(&form);
    view->SetParent(&form);
    view->SetBounds(10, 10, 300, 200);
    view->SetViewStyle(vsReport);
    const char* columns[][2] = {{"Artikel", "0"}, {"Breite", "1"}, {"Preis", "1"}};
    for (auto& c : columns) {
      TListColumn* column = view->Columns()->Add();
      column->SetCaption(c[0]);
      column->SetWidth(90);
      column->SetAlignment(c[1][0] == '1' ? taRightJustify : taLeftJustify);
    }
    const char* rows[][3] = {
        {"Rollo", "1000", "120,00"}, {"Jalousie", "800", "95,50"}, {"Markise", "3000", "780,00"}};
    for (auto& r : rows) {
      TListItem* item = view->Items()->Add();
      item->SetCaption(r[0]);
      item->SubItems()->Add(r[1]);
      item->SubItems()->Add(r[2]);
    }
    view->OnSelectItem =
        TLVSelectItemEvent(nullptr, [this](TObject* sender, TListItem* item, bool selected) {
          EXPECT_EQ(sender, view);
          log += (selected ? "+" : "-") + item->Caption() + ";";
        });
    form.Show();
  }
  void TearDown() override { form.Hide(); }
  QTreeWidget* Native() { return dynamic_cast<QTreeWidget*>(view->Widget()); }
  // Mouse input where the window system delivers it: the rows' viewport or the header.
  static void Click(QWidget* target, QPoint at) {
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent e(type, at, target->mapToGlobal(at), Qt::LeftButton,
                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                    Qt::NoModifier);
      QCoreApplication::sendEvent(target, &e);
    }
  }
  void ClickRow(int index, int x = 40) {
    QRect r = Native()->visualItemRect(Native()->topLevelItem(index));
    Click(Native()->viewport(), QPoint(x, r.center().y()));
  }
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
  EXPECT_TRUE(native->topLevelItem(0)->textAlignment(1) & Qt::AlignRight);
  // Later changes reach the rows.
  view->Items()->Item(1)->SubItems()->Put(0, "850");
  EXPECT_EQ(native->topLevelItem(1)->text(1), "850");
  view->Columns()->Items(0)->SetCaption("Produkt");
  EXPECT_EQ(native->headerItem()->text(0), "Produkt");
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
  EXPECT_EQ(native->topLevelItemCount(), 3);
  EXPECT_THROW(view->Items()->Item(3), EListError);
  EXPECT_THROW(view->Items()->Insert(5), EListError);
  // The list styles show the captions in one column without headers.
  view->SetViewStyle(vsList);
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
  EXPECT_EQ(TakeLog(), "-Jalousie;+Markise;");
  EXPECT_EQ(view->ItemFocused(), view->Items()->Item(2));
  view->Items()->Item(0)->SetSelected(true);
  EXPECT_EQ(TakeLog(), "-Markise;+Rollo;");
  EXPECT_TRUE(Native()->topLevelItem(0)->isSelected());
  EXPECT_EQ(view->SelCount(), 1);
  const QRect r = Native()->visualItemRect(Native()->topLevelItem(2));
  const int headerHeight = Native()->header()->height();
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
  Click(header->viewport(), QPoint(header->sectionViewportPosition(2) + 20, header->height() / 2));
  EXPECT_EQ(clicked, view->Columns()->Items(2));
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
  ClickRow(0, box.left() + 3 + Native()->style()->pixelMetric(QStyle::PM_IndicatorWidth) / 2);
  EXPECT_TRUE(view->Items()->Item(0)->Checked());
  ui_input::Key(view, VK_SPACE);
  EXPECT_FALSE(view->Items()->Item(0)->Checked());
  EXPECT_GE(std::count(changes.begin(), changes.end(), ctState), 2);
  view->Items()->Item(1)->SetChecked(true);
  EXPECT_EQ(Native()->topLevelItem(1)->checkState(0), Qt::Checked);
}

} // namespace

namespace {

// The captions of the native rows, top to bottom, with the sub-item of the second column.
std::string NativeRows(QTreeWidget* native) {
  std::string rows;
  for (int i = 0; i < native->topLevelItemCount(); ++i)
    rows += native->topLevelItem(i)->text(0).toStdString() + "/" +
            native->topLevelItem(i)->text(1).toStdString() + ";";
  return rows;
}

} // namespace

TEST_F(ListViewTest, SortsByCaptionOrByTheCompareEventAndKeepsTheSelection) {
  view->Items()->Item(2)->SetSelected(true); // Markise
  TakeLog();
  view->SetSortType(stText);
  EXPECT_EQ(NativeRows(Native()), "Jalousie/800;Markise/3000;Rollo/1000;");
  EXPECT_EQ(view->Items()->Item(0)->Caption(), "Jalousie");
  // The selection moved with its item, silently; a click on the first row picks what shows there.
  EXPECT_EQ(view->Selected()->Caption(), "Markise");
  EXPECT_TRUE(Native()->topLevelItem(1)->isSelected());
  EXPECT_EQ(TakeLog(), "");
  ClickRow(0);
  EXPECT_EQ(TakeLog(), "-Markise;+Jalousie;");

  // With SortType by text a new caption finds its place at once.
  TListItem* added = view->Items()->Add();
  added->SetCaption("Amarkise");
  added->SubItems()->Add("1");
  EXPECT_EQ(view->Items()->Item(0), added);

  // The compare event decides (here: by the width, a number); Data passes through CustomSort.
  view->OnCompare =
      TLVCompareEvent(nullptr, [](TObject*, TListItem* a, TListItem* b, int data, int& compare) {
        EXPECT_EQ(data, 0);
        compare = std::stoi(a->SubItems()->Get(0)) - std::stoi(b->SubItems()->Get(0));
      });
  view->AlphaSort();
  EXPECT_EQ(NativeRows(Native()), "Amarkise/1;Jalousie/800;Rollo/1000;Markise/3000;");
  view->CustomSort([](TListItem* a, TListItem* b,
                      int data) { return data * AnsiCompareStr(a->Caption(), b->Caption()); },
                   -1);
  EXPECT_EQ(NativeRows(Native()), "Rollo/1000;Markise/3000;Jalousie/800;Amarkise/1;");
}

TEST_F(ListViewTest, SortsOnceAfterAnUpdateAndWrapsIconCaptionsByOption) {
  view->SetSortType(stBoth);
  view->Items()->BeginUpdate();
  for (const char* caption : {"Zelt", "Abdeckung"})
    view->Items()->Add()->SetCaption(caption);
  // Held back until the update ends.
  EXPECT_EQ(view->Items()->Item(4)->Caption(), "Abdeckung");
  view->Items()->EndUpdate();
  EXPECT_EQ(NativeRows(Native()).substr(0, 11), "Abdeckung/;");
  EXPECT_EQ(view->Items()->Item(4)->Caption(), "Zelt");

  TIconOptions* options = view->IconOptions();
  options->SetWrapText(false);
  view->SetViewStyle(vsIcon);
  EXPECT_FALSE(Native()->wordWrap());
  options->SetWrapText(true);
  EXPECT_TRUE(Native()->wordWrap());
}
