// The tree view: its nodes, and expanding, selecting and editing through real mouse and keys.
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/support/TestPlatformServices.h"
#include "tests/platform/ui/support/ViewportEvents.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QPixmap>
#include <QtWidgets/QTreeWidget>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Each test gets a shown form with a 200 by 200 tree at 10,10 holding Obst(Apfel, Birne),
// Gemuese(Lauch) and Nachgeladen. The expand, collapse and change events append to log, and refuse
// makes both expanding and collapsing be refused.
class TreeViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    form.SetBounds(100, 100, 300, 300);
    tree = new TTreeView(&form);
    tree->SetParent(&form);
    tree->SetBounds(10, 10, 200, 200);
    TTreeNodes* nodes = tree->Items();
    fruit = nodes->Add(nullptr, "Obst");
    nodes->AddChild(fruit, "Apfel");
    nodes->AddChild(fruit, "Birne");
    veg = nodes->Add(nullptr, "Gemuese");
    nodes->AddChild(veg, "Lauch");
    lazy = nodes->Add(nullptr, "Nachgeladen");
    // Nachgeladen claims children while having none, so it gets an expand button, and OnExpanding
    // fills it on demand.
    lazy->SetHasChildren(true);
    tree->OnChange = TTVChangedEvent(nullptr, [this](TObject* sender, TTreeNode* node) {
      EXPECT_EQ(sender, tree);
      log += "change " + (node != nullptr ? node->Text() : AnsiString("-")) + ";";
    });
    tree->OnExpanding =
        TTVExpandingEvent(nullptr, [this](TObject* sender, TTreeNode* node, bool& allow) {
          EXPECT_EQ(sender, tree);
          log += "expanding " + node->Text() + ";";
          allow = !refuse;
          // A child is added only when expanding lazy is allowed and lazy is still empty, so a
          // second expansion adds no duplicate "spaet".
          if (node == lazy && allow && node->Count() == 0) tree->Items()->AddChild(node, "spaet");
        });
    tree->OnCollapsing =
        TTVCollapsingEvent(nullptr, [this](TObject*, TTreeNode* node, bool& allow) {
          log += "collapsing " + node->Text() + ";";
          allow = !refuse;
        });
    form.Show();
  }
  void TearDown() override { form.Hide(); }
  QTreeWidget* Native() { return dynamic_cast<QTreeWidget*>(tree->Widget()); }
  // Maps a node to its native item through the top-level index and, for a child, the child index
  // under its parent's item; it covers top-level nodes and their direct children. The rect is in
  // viewport coordinates.
  QRect RectOf(TTreeNode* node) {
    QTreeWidget* native = Native();
    QTreeWidgetItem* item =
        node->Parent() == nullptr
            ? native->topLevelItem(node->Index())
            : native->topLevelItem(node->Parent()->Index())->child(node->Index());
    return native->visualItemRect(item);
  }
  // A click at a point of the tree's viewport, where the window system delivers it.
  void ClickViewport(QPoint at, bool twice = false) {
    QWidget* viewport = Native()->viewport();
    auto send = [&](QEvent::Type type, Qt::MouseButtons held) {
      // The global position comes from mapToGlobal, so handlers that read either position see the
      // same point.
      QMouseEvent e(type, at, viewport->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
      QCoreApplication::sendEvent(viewport, &e);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    if (!twice) return;
    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
  }
  // Clicks half an indent to the left of the item's rect, at its vertical centre, where the expand
  // button sits. With a rect starting at x 40 and Indent 19 the click lands at x 31.
  void ClickButton(TTreeNode* node) {
    QRect r = RectOf(node);
    ClickViewport(QPoint(r.left() - tree->Indent() / 2, r.center().y()));
  }
  // Returns the log and empties it, so each check sees only the events since the previous call.
  AnsiString TakeLog() { return std::exchange(log, AnsiString()); }

  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TForm form{nullptr};
  TTreeView* tree = nullptr;
  TTreeNode* fruit = nullptr;
  TTreeNode* veg = nullptr;
  TTreeNode* lazy = nullptr;
  AnsiString log;
  bool refuse = false;
};

TEST_F(TreeViewTest, NodesKnowTheirPlace) {
  TTreeNodes* nodes = tree->Items();
  // AddFirst puts Brot first among veg's siblings, Insert puts Kaese just before veg, and
  // AddChildFirst makes Aprikose Obst's first child.
  TTreeNode* first = nodes->AddFirst(veg, "Brot");
  TTreeNode* before = nodes->Insert(veg, "Kaese");
  TTreeNode* child = nodes->AddChildFirst(fruit, "Aprikose");
  const char* order[] = {"Brot",  "Obst",    "Aprikose", "Apfel",      "Birne",
                         "Kaese", "Gemuese", "Lauch",    "Nachgeladen"};
  // Absolute indexes follow depth-first order, so children come right after their parent: 9 nodes
  // in the order listed.
  ASSERT_EQ(nodes->Count(), 9);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(nodes->Item(i)->Text(), order[i]) << i;
    EXPECT_EQ(nodes->Item(i)->AbsoluteIndex(), i);
  }
  EXPECT_EQ(first->Index(), 0);
  EXPECT_EQ(before->GetNextSibling(), veg);
  EXPECT_EQ(veg->GetPrevSibling(), before);
  EXPECT_EQ(child->Parent(), fruit);
  EXPECT_EQ(child->Level(), 1);
  EXPECT_EQ(fruit->getFirstChild(), child);
  EXPECT_EQ(fruit->Item(2)->Text(), "Birne");
  EXPECT_TRUE(fruit->HasChildren());
  EXPECT_TRUE(lazy->HasChildren());
  EXPECT_FALSE(child->HasChildren());
  // The native view mirrors the order.
  EXPECT_EQ(Native()->topLevelItemCount(), 5);
  EXPECT_EQ(Native()->topLevelItem(2)->text(0), "Kaese");
  EXPECT_EQ(Native()->topLevelItem(1)->child(0)->text(0), "Aprikose");
  // Indexes past the end, on the tree's nodes or on a node's children, throw EListError.
  EXPECT_THROW(nodes->Item(9), EListError);
  EXPECT_THROW(fruit->Item(3), EListError);
  // A node of another tree is no place to add at.
  TTreeView other(&form);
  TTreeNode* stranger = other.Items()->Add(nullptr, "fremd");
  // Adding under a node of another tree throws and leaves the count at 9.
  EXPECT_THROW(nodes->AddChild(stranger, "x"), EInvalidOperation);
  EXPECT_EQ(nodes->Count(), 9);
  // Pictures from the image list: the node's, and another while it is selected.
  TImageList images(&form);
  images.SetWidth(8);
  images.SetHeight(8);
  TBitmap strip;
  strip.SetSize(16, 8);
  strip.Canvas()->Brush()->SetColor(clRed);
  strip.Canvas()->FillRect(Rect(0, 0, 8, 8));
  strip.Canvas()->Brush()->SetColor(clBlue);
  strip.Canvas()->FillRect(Rect(8, 0, 16, 8));
  // The 16 by 8 strip becomes two 8 by 8 images, red at index 0 and blue at index 1. White is the
  // mask colour, so neither colour turns transparent.
  images.AddMasked(&strip, clWhite);
  tree->SetImages(&images);
  child->SetImageIndex(0);
  child->SetSelectedIndex(1);
  QIcon icon = Native()->topLevelItem(1)->child(0)->icon(0);
  ASSERT_FALSE(icon.isNull());
  // The Normal mode of the icon shows ImageIndex (red), and the Selected mode shows SelectedIndex
  // (blue).
  EXPECT_EQ(icon.pixmap(8, 8, QIcon::Normal).toImage().pixel(4, 4) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(icon.pixmap(8, 8, QIcon::Selected).toImage().pixel(4, 4) & 0xFFFFFF, 0x0000FFu);
  // The tree's images are detached while the local image list still exists.
  tree->SetImages(nullptr);
  int deletions = 0;
  tree->OnDeletion = TTVExpandedEvent(nullptr, [&](TObject*, TTreeNode*) { ++deletions; });
  fruit->Delete();
  // Deleting Obst reports it and its three children, four deletions in all, leaving 9 - 4 = 5
  // nodes.
  EXPECT_EQ(deletions, 4);
  EXPECT_EQ(nodes->Count(), 5);
  EXPECT_EQ(Native()->topLevelItemCount(), 4);
  nodes->Clear();
  EXPECT_EQ(nodes->Count(), 0);
  EXPECT_EQ(Native()->topLevelItemCount(), 0);
}

TEST_F(TreeViewTest, ExpandsByClickAndByKey) {
  struct Step {
    const char* what;
    std::function<void()> act;
    TTreeNode** node;
    bool expanded;
    const char* log;
  };
  // Selecting lazy first and clearing the log keeps that change event out of the first step's log.
  tree->SetSelected(lazy);
  TakeLog();
  const Step steps[] = {
      {"click on the button", [&] { ClickButton(fruit); }, &fruit, true, "expanding Obst;"},
      {"click on the button again", [&] { ClickButton(fruit); }, &fruit, false, "collapsing Obst;"},
      {"refused",
       [&] {
         refuse = true;
         ClickButton(veg);
       },
       &veg, false, "expanding Gemuese;"},
      {"right arrow on the selected node",
       [&] {
         refuse = false;
         tree->SetSelected(veg);
         // Selecting veg logs a change; it is discarded so the step checks only the expansion.
         TakeLog();
         ui_input::Key(tree, VK_RIGHT);
       },
       &veg, true, "expanding Gemuese;"},
      {"left arrow", [&] { ui_input::Key(tree, VK_LEFT); }, &veg, false, "collapsing Gemuese;"},
      {"plus key", [&] { ui_input::Key(tree, VK_ADD); }, &veg, true, "expanding Gemuese;"},
      {"double click on the text", [&] { ClickViewport(RectOf(veg).center(), true); }, &veg, false,
       "collapsing Gemuese;"},
      {"a node that loads its children", [&] { ClickButton(lazy); }, &lazy, true,
       "expanding Nachgeladen;"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    EXPECT_EQ((*s.node)->Expanded(), s.expanded);
    EXPECT_EQ(TakeLog(), s.log);
  }
  // Expanding lazy ran OnExpanding, which added "spaet", and native top-level row 2 shows that one
  // child.
  ASSERT_EQ(lazy->Count(), 1);
  EXPECT_EQ(Native()->topLevelItem(2)->childCount(), 1);
  EXPECT_TRUE(tree->Focused());
}

TEST_F(TreeViewTest, SelectsByClickAndKeysAndAsksFirst) {
  // A click on the row's centre focuses the tree and selects the node, firing OnChange once.
  ClickViewport(RectOf(veg).center());
  EXPECT_TRUE(tree->Focused());
  EXPECT_EQ(tree->Selected(), veg);
  EXPECT_EQ(TakeLog(), "change Gemuese;");
  ui_input::Key(tree, VK_UP);
  EXPECT_EQ(tree->Selected(), fruit);
  EXPECT_TRUE(fruit->Selected());
  EXPECT_EQ(TakeLog(), "change Obst;");
  // OnChanging is asked before each change and refuses only lazy.
  tree->OnChanging = TTVChangingEvent(nullptr, [&](TObject*, TTreeNode* node, bool& allow) {
    log += "changing " + node->Text() + ";";
    allow = node != lazy;
  });
  // The refused click leaves the selection and the native current item on Obst, and only
  // "changing" is logged.
  ClickViewport(RectOf(lazy).center());
  EXPECT_EQ(tree->Selected(), fruit);
  EXPECT_EQ(Native()->currentItem()->text(0), "Obst");
  EXPECT_EQ(TakeLog(), "changing Nachgeladen;");
  // Deleting the selected node selects its next sibling.
  fruit->Delete();
  EXPECT_EQ(tree->Selected(), veg);
  EXPECT_EQ(TakeLog(), "changing Gemuese;change Gemuese;");
  // GetNodeAt takes the same viewport coordinates that RectOf returns.
  EXPECT_EQ(tree->GetNodeAt(RectOf(lazy).center().x(), RectOf(lazy).center().y()), lazy);
}

TEST_F(TreeViewTest, EditsTheTextInPlace) {
  AnsiString edited;
  // The new text arrives by reference; the node keeps whatever the handler leaves in it, so the
  // appended "!" is stored.
  tree->OnEdited = TTVEditedEvent(nullptr, [&](TObject*, TTreeNode* node, AnsiString& s) {
    edited = node->Text() + ">" + s;
    s += "!";
  });
  ClickViewport(RectOf(veg).center());
  ui_input::Key(tree, VK_F2);
  ASSERT_TRUE(tree->IsEditing());
  // End, Backspace and X turn "Gemuese" into "Gemuesx", which OnEdited receives.
  ui_input::Key(tree, VK_END);
  for (int key : {int(VK_BACK), int('X')})
    ui_input::Key(tree, key);
  ui_input::Key(tree, VK_RETURN);
  Application()->ProcessMessages(); // the editor commits from the queue
  EXPECT_FALSE(tree->IsEditing());
  EXPECT_EQ(edited, "Gemuese>Gemuesx");
  EXPECT_EQ(veg->Text(), "Gemuesx!");
  // When the tree is read-only, EditText returns false and F2 opens no editor.
  tree->SetReadOnly(true);
  EXPECT_FALSE(veg->EditText());
  ui_input::Key(tree, VK_F2);
  EXPECT_FALSE(tree->IsEditing());
}

} // namespace

namespace {

// The native items' texts depth first, children in brackets.
std::string NativeTree(QTreeWidgetItem* item) {
  // Example: an item Obst with children Apfel and Birne gives "Obst(Apfel,Birne)".
  std::string text = item->text(0).toStdString();
  if (item->childCount() > 0) {
    text += "(";
    for (int i = 0; i < item->childCount(); ++i)
      text += (i > 0 ? "," : "") + NativeTree(item->child(i));
    text += ")";
  }
  return text;
}

std::string NativeTree(QTreeWidget* tree) {
  // Top-level items are joined by single spaces.
  std::string text;
  for (int i = 0; i < tree->topLevelItemCount(); ++i)
    text += (i > 0 ? " " : "") + NativeTree(tree->topLevelItem(i));
  return text;
}

} // namespace

TEST_F(TreeViewTest, SortsSiblingsAndKeepsExpansionAndSelection) {
  fruit->Expand(false);
  // Obst is expanded and Birne selected, so the test can check that sorting keeps both.
  tree->SetSelected(fruit->Item(1)); // Birne
  TakeLog();
  tree->OnCompare =
      TTVCompareEvent(nullptr, [](TObject*, TTreeNode* a, TTreeNode* b, int data, int& compare) {
        // data scales the text comparison: with 1 the sign flips, so texts sort in descending
        // order, both among the top-level nodes and among the children.
        compare = -data * AnsiCompareStr(a->Text(), b->Text());
      });
  tree->CustomSort({}, 1); // OnCompare's rule, reversed by the data it gets
  EXPECT_EQ(NativeTree(Native()), "Obst(Birne,Apfel) Nachgeladen Gemuese(Lauch)");
  EXPECT_EQ(tree->Items()->Item(0)->Item(0)->Text(), "Birne");
  EXPECT_TRUE(fruit->Expanded());
  EXPECT_TRUE(Native()->topLevelItem(0)->isExpanded());
  EXPECT_EQ(TakeLog(), ""); // the selection stays, silently
  EXPECT_EQ(Native()->currentItem()->text(0), "Birne");

  // Without OnCompare: by the texts; SortType by text keeps new and renamed nodes in place.
  tree->OnCompare = TTVCompareEvent();
  // Without OnCompare, stText sorts by text, which gives Gemuese, Nachgeladen, Obst.
  tree->SetSortType(stText);
  EXPECT_EQ(NativeTree(Native()), "Gemuese(Lauch) Nachgeladen Obst(Apfel,Birne)");
  // With stText set, a new child is sorted in (Aprikose between Apfel and Birne) and the renamed
  // Zucchini moves to the end.
  tree->Items()->AddChild(fruit, "Aprikose");
  veg->SetText("Zucchini");
  EXPECT_EQ(NativeTree(Native()), "Nachgeladen Obst(Apfel,Aprikose,Birne) Zucchini(Lauch)");
  // A click on the first native row selects the node that sorts first.
  ClickViewport(Native()->visualItemRect(Native()->topLevelItem(0)).center());
  EXPECT_EQ(tree->Selected(), lazy);

  // Sorting by data leaves texts alone: only a new Data moves a node.
  tree->SetSortType(stData);
  // Nodes are ordered by the difference of their Data values.
  tree->OnCompare = TTVCompareEvent(nullptr, [](TObject*, TTreeNode* a, TTreeNode* b, int, int& c) {
    c = static_cast<int>(reinterpret_cast<std::intptr_t>(a->Data()) -
                         reinterpret_cast<std::intptr_t>(b->Data()));
  });
  // Renaming Obst to A-Obst does not move it under stData, so Nachgeladen stays first.
  fruit->SetText("A-Obst");
  EXPECT_EQ(tree->Items()->GetFirstNode()->Text(), "Nachgeladen");
  // Giving lazy a Data of 5 moves it behind the other top-level nodes, which keep their relative
  // order.
  lazy->SetData(reinterpret_cast<void*>(std::intptr_t{5}));
  EXPECT_EQ(NativeTree(Native()), "A-Obst(Apfel,Aprikose,Birne) Zucchini(Lauch) Nachgeladen");
}

namespace {

// Mouse input at a point of a view's viewport, where the window system delivers it.
QRect RowRect(TListView* list, int index) {
  // A report-style list view is a QTreeWidget natively, so the row rect comes in viewport
  // coordinates.
  auto* native = dynamic_cast<QTreeWidget*>(list->Widget());
  return native->visualItemRect(native->topLevelItem(index));
}

TListView* ListBeside(TForm& form, std::initializer_list<const char*> captions) {
  // The form is widened to 460 so that the 200-wide list fits at x 230, to the right of the tree,
  // which ends at x 210.
  form.SetBounds(100, 100, 460, 300);
  auto* list = new TListView(&form);
  list->SetParent(&form);
  list->SetBounds(230, 10, 200, 200);
  list->SetViewStyle(vsReport);
  list->Columns()->Add()->SetWidth(150);
  for (const char* caption : captions)
    list->Items()->Add()->SetCaption(caption);
  return list;
}

} // namespace

TEST_F(TreeViewTest, TakesListItemsDraggedOntoItsNodes) {
  TListView* list = ListBeside(form, {"Rollo", "Jalousie", "Markise"});
  list->SetDragMode(dmAutomatic);
  tree->OnDragOver = TDragOverEvent(nullptr, [&](TObject* sender, TObject* source, int x, int y,
                                                 TDragState state, bool& accept) {
    EXPECT_EQ(sender, tree);
    EXPECT_EQ(source, list);
    TTreeNode* node = tree->GetNodeAt(x, y);
    // The drop target is the node under the mouse on enter and move; on leave it has already been
    // cleared.
    EXPECT_EQ(tree->DropTarget(), state == dsDragLeave ? nullptr : node);
    const char* states[] = {"enter", "leave", "move"};
    log +=
        AnsiString(states[state]) + " " + (node != nullptr ? node->Text() : AnsiString("-")) + ";";
    accept = node != nullptr && node != veg; // no articles under the vegetables
  });
  tree->OnDragDrop = TDragDropEvent(nullptr, [&](TObject*, TObject* source, int x, int y) {
    log += "drop " + list->Selected()->Caption() + " on " + tree->GetNodeAt(x, y)->Text() +
           " target " + tree->DropTarget()->Text() + ";";
    EXPECT_EQ(source, list);
  });
  // A cancel button on the form; cancelled must stay 0, which shows that Escape during a drag
  // cancels only the drag.
  auto* cancel = new TButton(&form);
  cancel->SetParent(&form);
  cancel->SetBounds(10, 220, 75, 25);
  cancel->SetCancel(true);
  int cancelled = 0;
  cancel->OnClick = TNotifyEvent(nullptr, [&](TObject*) { ++cancelled; });
  QWidget* from = ViewportOf(list);
  QWidget* to = ViewportOf(tree);
  // The press lands on row 1, Jalousie, which becomes the list's selection.
  const QPoint press = RowRect(list, 1).center();
  const QPoint onFruit = RectOf(fruit).center(), onVeg = RectOf(veg).center();
  auto pressRow = [&] {
    SendMouse(from, QEvent::MouseButtonPress, press, Qt::LeftButton);
    SendMouse(from, QEvent::MouseMove, press + QPoint(1, 1), Qt::LeftButton); // inside the zone
  };

  // Pressed, moved over the tree: enter and move over each node, the drop target follows the
  // mouse, the cursor tells whether the node takes the item.
  pressRow();
  EXPECT_EQ(list->Selected(), list->Items()->Item(1));
  EXPECT_EQ(TakeLog(), "");
  // The first move over the tree reports enter and then move for the node under the mouse.
  SendMouse(to, QEvent::MouseMove, onFruit, Qt::LeftButton);
  EXPECT_EQ(TakeLog(), "enter Obst;move Obst;");
  EXPECT_EQ(tree->DropTarget(), fruit);
  EXPECT_EQ(Screen()->Cursor(), crDrag);
  TBitmap shot;
  GrabWindow(tree, shot);
  const QRect row = RectOf(fruit);
  // While Obst is the drop target, its row is drawn in clHighlight, checked 2 pixels in from the
  // row's left.
  EXPECT_EQ(shot.Canvas()->Pixels(row.left() + 2, row.center().y()) & 0xFFFFFF,
            ColorToRGB(clHighlight));
  SendMouse(to, QEvent::MouseMove, onVeg, Qt::LeftButton);
  EXPECT_EQ(TakeLog(), "move Gemuese;");
  EXPECT_EQ(tree->DropTarget(), veg);
  EXPECT_EQ(Screen()->Cursor(), crNoDrop);
  SendMouse(to, QEvent::MouseMove, onFruit, Qt::LeftButton);
  // The release over an accepting node drops there, then clears the drop target and the cursor
  // without selecting the node.
  SendMouse(to, QEvent::MouseButtonRelease, onFruit, Qt::NoButton);
  EXPECT_EQ(TakeLog(), "move Obst;drop Jalousie on Obst target Obst;");
  EXPECT_EQ(tree->DropTarget(), nullptr);
  EXPECT_EQ(Screen()->Cursor(), crDefault);
  EXPECT_EQ(tree->Selected(), nullptr); // the drop did not select

  // Each ending starts a fresh drag onto Obst. It must log a leave and reset the drop target and
  // the cursor, with no drop.
  struct Case {
    const char* Name;
    std::function<void()> End;
    const char* Log;
  } endings[] = {
      {"Escape cancels (not the dialog)", [&] { ui_input::Key(list, VK_ESCAPE); },
       "enter Obst;move Obst;leave Obst;"},
      {"released where refused",
       [&] {
         SendMouse(to, QEvent::MouseMove, onVeg, Qt::LeftButton);
         SendMouse(to, QEvent::MouseButtonRelease, onVeg, Qt::NoButton);
       },
       "enter Obst;move Obst;move Gemuese;leave Gemuese;"},
      {"back out of the tree",
       [&] {
         // Going back into the list gives a leave with no node under the mouse.
         SendMouse(from, QEvent::MouseMove, press, Qt::LeftButton);
         SendMouse(from, QEvent::MouseButtonRelease, press, Qt::NoButton);
       },
       "enter Obst;move Obst;leave -;"},
  };
  for (const Case& c : endings) {
    pressRow();
    SendMouse(to, QEvent::MouseMove, onFruit, Qt::LeftButton);
    c.End();
    EXPECT_EQ(TakeLog(), c.Log) << c.Name;
    EXPECT_EQ(tree->DropTarget(), nullptr) << c.Name;
    EXPECT_EQ(Screen()->Cursor(), crDefault) << c.Name;
  }
  EXPECT_EQ(cancelled, 0);
  // A press released inside the drag zone is a click: the row is chosen, nothing is dragged.
  SendMouse(from, QEvent::MouseButtonPress, RowRect(list, 2).center(), Qt::LeftButton);
  SendMouse(from, QEvent::MouseButtonRelease, RowRect(list, 2).center(), Qt::NoButton);
  EXPECT_EQ(list->Selected(), list->Items()->Item(2));
  SendMouse(to, QEvent::MouseMove, onFruit, Qt::NoButton);
  EXPECT_EQ(TakeLog(), "");
  // Without dmAutomatic a press drags nothing.
  list->SetDragMode(dmManual);
  pressRow();
  SendMouse(to, QEvent::MouseMove, onFruit, Qt::LeftButton);
  SendMouse(to, QEvent::MouseButtonRelease, onFruit, Qt::NoButton);
  EXPECT_EQ(TakeLog(), "");
}

TEST_F(TreeViewTest, DraggedNodesReachAListViewThatAccepts) {
  TListView* list = ListBeside(form, {"Rollo", "Jalousie"});
  tree->SetDragMode(dmAutomatic);
  std::vector<std::string> drops;
  list->OnDragDrop = TDragDropEvent(nullptr, [&](TObject*, TObject* source, int x, int y) {
    TListItem* item = list->GetItemAt(x, y);
    EXPECT_EQ(list->DropTarget(), item);
    drops.push_back(static_cast<TTreeView*>(source)->Selected()->Text() + " > " +
                    (item != nullptr ? item->Caption() : AnsiString("-")));
  });
  QWidget* from = ViewportOf(tree);
  QWidget* to = ViewportOf(list);
  auto dragOnto = [&](int row) {
    const QPoint at = RectOf(veg).center();
    SendMouse(from, QEvent::MouseButtonPress, at, Qt::LeftButton);
    // The 20-pixel move leaves the drag zone, so the drag starts before the mouse reaches the
    // list.
    SendMouse(from, QEvent::MouseMove, at + QPoint(0, 20), Qt::LeftButton);
    const QPoint target = RowRect(list, row).center();
    SendMouse(to, QEvent::MouseMove, target, Qt::LeftButton);
    SendMouse(to, QEvent::MouseButtonRelease, target, Qt::NoButton);
  };
  // Without OnDragOver the list takes nothing.
  dragOnto(1);
  EXPECT_TRUE(drops.empty());
  list->OnDragOver = TDragOverEvent(
      nullptr, [&](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; });
  dragOnto(1);
  EXPECT_EQ(drops, (std::vector<std::string>{"Gemuese > Jalousie"}));
  // After the drop the list's drop target is cleared.
  EXPECT_EQ(list->DropTarget(), nullptr);
  // A view freed during a drag leaves no dangling drag behind.
  const QPoint at = RectOf(fruit).center();
  SendMouse(from, QEvent::MouseButtonPress, at, Qt::LeftButton);
  SendMouse(from, QEvent::MouseMove, at + QPoint(0, 20), Qt::LeftButton);
  SendMouse(to, QEvent::MouseMove, RowRect(list, 0).center(), Qt::LeftButton);
  // The list is freed while it is the drag's current target; the later release drops nothing and
  // resets the cursor to default.
  delete list;
  SendMouse(from, QEvent::MouseButtonRelease, at, Qt::NoButton);
  EXPECT_EQ(drops.size(), 1u);
  EXPECT_EQ(Screen()->Cursor(), crDefault);
}
