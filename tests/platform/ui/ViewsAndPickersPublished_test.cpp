// The tree and list views, the date controls, the check list and the rich edit: published
// properties read and written by name, as the script bindings reach them.
#include "platform/rtl/Variant.h"
#include "platform/ui/CheckLst.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "tests/support/PublishedRoundTrip.h"
#include "tests/support/TestPlatformServices.h"

#include <gtest/gtest.h>

namespace {

TEST(ViewsAndPickersPublished, PropertiesReadAndWriteByName) {
  // Locals are destroyed in reverse order, so the form and the controls it owns go before the
  // installed test services they were built on.
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TForm form(nullptr);
  // Each case is a class, a published property name and a value; enumerations go in as their int
  // ordinals and dates as floating-point Variants, as a script passes them.
  const PublishedCase cases[] = {
      {TCheckListBox::StaticClass(), "AllowGrayed", Variant(true)},
      {TCheckListBox::StaticClass(), "Flat", Variant(false)},
      {TCheckListBox::StaticClass(), "ItemHeight", Variant(20)},
      {TTreeView::StaticClass(), "ShowLines", Variant(false)},
      {TTreeView::StaticClass(), "ShowRoot", Variant(false)},
      {TTreeView::StaticClass(), "ReadOnly", Variant(true)},
      {TTreeView::StaticClass(), "Indent", Variant(25)},
      {TTreeView::StaticClass(), "SortType", Variant(int(stText))},
      {TTreeView::StaticClass(), "DragMode", Variant(int(dmAutomatic))},
      {TListView::StaticClass(), "DragMode", Variant(int(dmAutomatic))},
      {TListView::StaticClass(), "SortType", Variant(int(stBoth))},
      {TListView::StaticClass(), "ViewStyle", Variant(int(vsReport))},
      {TListView::StaticClass(), "RowSelect", Variant(true)},
      {TListView::StaticClass(), "Checkboxes", Variant(true)},
      {TListView::StaticClass(), "MultiSelect", Variant(true)},
      {TDateTimePicker::StaticClass(), "Kind", Variant(int(dtkTime))},
      {TDateTimePicker::StaticClass(), "DateFormat", Variant(int(dfLong))},
      {TDateTimePicker::StaticClass(), "Date", Variant(46380.0)},
      {TDateTimePicker::StaticClass(), "ShowCheckbox", Variant(true)},
      {TDateTimePicker::StaticClass(), "Checked", Variant(false)},
      {TMonthCalendar::StaticClass(), "Date", Variant(46380.0)},
      {TMonthCalendar::StaticClass(), "MultiSelect", Variant(true)},
      {TMonthCalendar::StaticClass(), "WeekNumbers", Variant(true)},
      {TRichEdit::StaticClass(), "PlainText", Variant(true)},
      {TRichEdit::StaticClass(), "WordWrap", Variant(false)},
      {TRichEdit::StaticClass(), "ScrollBars", Variant(int(ssVertical))},
      {TRichEdit::StaticClass(), "ReadOnly", Variant(true)},
  };
  ExpectPublishedRoundTrips(form, cases);
  // Objects behind properties: the nodes, items, lines and attributes.
  auto* tree = new TTreeView(&form);
  // Created with the form as owner and never deleted here; SetParent puts it on the form.
  tree->SetParent(&form);
  // One root node is added so that Item(0) exists when it is reached through the property.
  tree->Items()->Add(nullptr, "Wurzel");
  // The object behind the Items property, checked to be the tree's node collection; ASSERT stops
  // the test before a null dereference.
  auto* nodes = dynamic_cast<TTreeNodes*>(GetObjectProp(tree, "Items"));
  ASSERT_NE(nodes, nullptr);
  EXPECT_EQ(VarToStr(GetPropValue(nodes->Item(0), "Text")), "Wurzel");
  // A write by name on the node reached through the property must show in the tree's own accessor,
  // so both paths reach the same node.
  SetPropValue(nodes->Item(0), "Text", Variant(AnsiString("Stamm")));
  EXPECT_EQ(tree->Items()->Item(0)->Text(), "Stamm");
  auto* list = new TListView(&form);
  list->SetParent(&form);
  // A column must exist before Items(0) can be written through the Columns property.
  list->Columns()->Add()->SetCaption("Spalte");
  auto* columns = dynamic_cast<TListColumns*>(GetObjectProp(list, "Columns"));
  ASSERT_NE(columns, nullptr);
  SetPropValue(columns->Items(0), "Width", Variant(120));
  EXPECT_EQ(list->Columns()->Items(0)->Width(), 120);
  // IconOptions is a nested object: its properties written by name must read back through the list
  // view's accessor.
  auto* icons = dynamic_cast<TIconOptions*>(GetObjectProp(list, "IconOptions"));
  ASSERT_NE(icons, nullptr);
  SetPropValue(icons, "Arrangement", Variant(int(iaLeft)));
  SetPropValue(icons, "WrapText", Variant(false));
  EXPECT_EQ(list->IconOptions()->Arrangement(), iaLeft);
  EXPECT_FALSE(list->IconOptions()->WrapText());
  auto* rich = new TRichEdit(&form);
  rich->SetParent(&form);
  rich->Lines()->Add("Text");
  auto* lines = dynamic_cast<TStrings*>(GetObjectProp(rich, "Lines"));
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(lines->Strings(0), "Text");
  // The selection covers the whole text, so SelAttributes apply to the added line.
  rich->SelectAll();
  // Style is a set, passed as a mask with the bit at fsBold's ordinal set.
  SetPropValue(rich->SelAttributes(), "Style", Variant(int(1 << fsBold)));
  EXPECT_TRUE(rich->SelAttributes()->Style().Contains(fsBold));
}

} // namespace
