// The tree view: the control's nodes mirrored into Qt's tree widget.
#include "platform/ui/TreeViews.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/ItemViews.h"
#include "platform/ui/NativeBridge.h"
#include "platform/ui/Published.h"
#include "platform/ui/QtBridge.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QPainter>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTreeWidget>

#include <algorithm>

namespace {

// A node given to the node list of another tree.
[[noreturn]] void ForeignNodeError() {
  throw EInvalidOperation(Utf8ToAnsi("Der Knoten gehört zu einer anderen Baumansicht"));
}

// Throws EListError built from the list-index message with the bad index filled in; being
// noreturn, callers such as TTreeNodes::Item need no return value after calling it.
[[noreturn]] void IndexError(int index) {
  throw EListError(FormatErrorText(SListIndexError(), {index}));
}

// Reads back the node pointer that BuildItem stored in column 0 under Qt::UserRole; a null item
// gives nullptr.
TTreeNode* NodeOf(const QTreeWidgetItem* item) {
  if (item == nullptr) return nullptr;
  return reinterpret_cast<TTreeNode*>(item->data(0, Qt::UserRole).value<quintptr>());
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The native view

class TreeBridge final : public ui_views::ItemViewBridge<QTreeWidget> {
public:
  // The view only opens an editor through StartEdit, since edit triggers are off. Each handler
  // forwards a native change only while syncing_ is zero. The view raises syncing_ around every
  // change it makes to the widget itself, so its own insertions, expansions and setText calls are
  // not echoed back as if the user had made them.
  TreeBridge(TCustomTreeView* control, QWidget* parent)
      : ItemViewBridge<QTreeWidget>(control, parent) {
    setFrameShape(QFrame::NoFrame);
    setColumnCount(1);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(true);
    QObject::connect(this, &QTreeWidget::currentItemChanged,
                     [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
                       if (View() != nullptr && View()->syncing_ == 0)
                         View()->NativeCurrentChanged(NodeOf(current), NodeOf(previous));
                     });
    QObject::connect(this, &QTreeWidget::itemExpanded, [this](QTreeWidgetItem* item) {
      if (View() != nullptr && View()->syncing_ == 0) View()->NativeExpansion(NodeOf(item), true);
    });
    QObject::connect(this, &QTreeWidget::itemCollapsed, [this](QTreeWidgetItem* item) {
      if (View() != nullptr && View()->syncing_ == 0) View()->NativeExpansion(NodeOf(item), false);
    });
    // itemChanged fires for any data change, including the setText in UpdateItem; those run under
    // syncing_, so only a committed in-place edit reaches NativeEdited.
    QObject::connect(this, &QTreeWidget::itemChanged, [this](QTreeWidgetItem* item, int) {
      if (View() != nullptr && View()->syncing_ == 0)
        View()->NativeEdited(NodeOf(item), ui_bridge::FromQString(item->text(0)));
    });
  }

protected:
  void EditCurrent() override;
  bool CharKey(unsigned char c) override;
  // The platform's branches: dotted lines to the parents' later siblings and a boxed + or -.
  void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
  // The node under a drag gets the drop-target look by painting its row with the option from
  // DropTargetOption; every other row paints normally.
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
    TTreeNode* node = NodeOf(itemFromIndex(index));
    if (node != nullptr && View() != nullptr && node == View()->DropTarget())
      QTreeWidget::drawRow(painter, ui_views::DropTargetOption(option), index);
    else
      QTreeWidget::drawRow(painter, option, index);
  }

private:
  // Null while the control is being destroyed: the native view still paints and lays out then,
  // but the control's derived part is gone.
  TCustomTreeView* View() const { return dynamic_cast<TCustomTreeView*>(Control()); }
};

// Columns are counted from the right edge of the branch area: column 1 is the node's own, column 2
// its parent's, and so on. columnX(k) is the middle of the k-th strip of width indent. For
// example, with rect.right() 59 and indent 19, columnX(1) is 60 - 19 + 9 = 50 and columnX(2) is
// 31.
void TreeBridge::drawBranches(QPainter* painter, const QRect& rect,
                              const QModelIndex& index) const {
  TTreeNode* node = NodeOf(itemFromIndex(index));
  TCustomTreeView* view = View();
  // Without a node or while the view is being destroyed, nothing is drawn, not even the
  // background.
  if (node == nullptr || view == nullptr) return;
  painter->fillRect(rect, palette().color(QPalette::Base));
  const int indent = indentation();
  const int middleY = rect.top() + rect.height() / 2;
  QPen dots(ui_graphics::ToQColor(clGray), 1, Qt::DotLine);
  auto columnX = [&](int column) { return rect.right() + 1 - indent * column + indent / 2; };
  const bool rootColumn = view->ShowRoot();
  // A root node has a column of its own only with ShowRoot; a child always has one.
  auto hasColumn = [&](const TTreeNode* n) { return n->Parent() != nullptr || rootColumn; };
  if (view->ShowLines()) {
    painter->setPen(dots);
    if (hasColumn(node)) {
      const int x = columnX(1);
      // Only the very first root starts its line at mid-height, since nothing above it connects. A
      // last sibling ends at mid-height, which gives the corner shape; the other siblings run the
      // full row height.
      const bool first = node->Parent() == nullptr && node->GetPrevSibling() == nullptr;
      const bool last = node->GetNextSibling() == nullptr;
      painter->drawLine(x, first ? middleY : rect.top(), x, last ? middleY : rect.bottom());
      painter->drawLine(x, middleY, rect.right(), middleY);
    }
    // Each ancestor that has a later sibling gets a full-height line in its column, so its branch
    // continues past this row. The walk stops at a root that has no column.
    int column = 2;
    for (TTreeNode* up = node->Parent(); up != nullptr && hasColumn(up); up = up->Parent()) {
      if (up->GetNextSibling() != nullptr)
        painter->drawLine(columnX(column), rect.top(), columnX(column), rect.bottom());
      ++column;
    }
  }
  // The 8 by 8 box sits on column 1 at mid-height. The horizontal stroke alone is the minus; a
  // collapsed node also gets the vertical stroke, making a plus.
  if (view->ShowButtons() && node->HasChildren() && hasColumn(node)) {
    const QRect box(columnX(1) - 4, middleY - 4, 8, 8);
    painter->setPen(ui_graphics::ToQColor(clGray));
    painter->setBrush(ui_graphics::ToQColor(clWindow));
    painter->drawRect(box);
    painter->setPen(ui_graphics::ToQColor(clWindowText));
    painter->drawLine(box.left() + 2, middleY, box.right() - 2, middleY);
    if (!isExpanded(index))
      painter->drawLine(columnX(1), box.top() + 2, columnX(1), box.bottom() - 2);
  }
}

// Only these three characters are turned into key presses for the native view; the result tells
// the caller whether the character was used.
bool TreeBridge::CharKey(unsigned char c) {
  // + and - open and close the node, * opens it all.
  const int key = c == '+'   ? Qt::Key_Plus
                  : c == '-' ? Qt::Key_Minus
                  : c == '*' ? Qt::Key_Asterisk
                             : 0;
  if (key != 0) Key(QEvent::KeyPress, key, QString());
  return key != 0;
}

// Goes through EditText, so a key-started edit meets the same ReadOnly and OnEditing checks as one
// started from code.
void TreeBridge::EditCurrent() {
  if (View() != nullptr && View()->Selected() != nullptr) View()->Selected()->EditText();
}

// ---------------------------------------------------------------------------------------------
// Nodes

RP_IMPLEMENT_CLASS(TTreeNode, TPersistent) {
  c.Property("Text", &TTreeNode::Text, &TTreeNode::SetText);
  c.Property("ImageIndex", &TTreeNode::ImageIndex, &TTreeNode::SetImageIndex);
  c.Property("SelectedIndex", &TTreeNode::SelectedIndex, &TTreeNode::SetSelectedIndex);
  c.Property("StateIndex", &TTreeNode::StateIndex, &TTreeNode::SetStateIndex);
  c.Property("Expanded", &TTreeNode::Expanded, &TTreeNode::SetExpanded);
  c.Property("HasChildren", &TTreeNode::HasChildren, &TTreeNode::SetHasChildren);
  c.Property("Selected", &TTreeNode::Selected, &TTreeNode::SetSelected);
  // Count, Level, Index, AbsoluteIndex and Parent are registered without setters and are
  // read-only.
  c.Property("Count", &TTreeNode::Count);
  c.Property("Level", &TTreeNode::Level);
  c.Property("Index", &TTreeNode::Index);
  c.Property("AbsoluteIndex", &TTreeNode::AbsoluteIndex);
  c.Property("Parent", &TTreeNode::Parent);
}

TTreeNode::TTreeNode(TTreeNodes* owner) : owner_(owner) {}
TTreeNode::~TTreeNode() = default;

// nullptr when the node has no list or the list has no view. The setters below test this, so a
// node outside a view only changes its fields.
TCustomTreeView* TTreeNode::TreeView() const {
  return owner_ != nullptr ? owner_->Owner() : nullptr;
}

// The item is refreshed first, then the siblings are re-sorted; Resort does nothing unless
// SortType asks for sorting by text.
void TTreeNode::SetText(const AnsiString& value) {
  text_ = value;
  if (TCustomTreeView* view = TreeView()) {
    view->UpdateItem(this);
    view->Resort(parent_, true);
  }
}

// Data is not shown, so there is no item refresh. Resort with byText false acts only for stData or
// stBoth, and it orders by OnCompare, or by text when OnCompare is not assigned.
void TTreeNode::SetData(void* value) {
  data_ = value;
  if (TCustomTreeView* view = TreeView()) view->Resort(parent_, false);
}

void TTreeNode::SetImageIndex(int value) {
  imageIndex_ = value;
  if (TreeView() != nullptr) TreeView()->UpdateItem(this);
}

void TTreeNode::SetSelectedIndex(int value) {
  selectedIndex_ = value;
  if (TreeView() != nullptr) TreeView()->UpdateItem(this);
}

void TTreeNode::SetHasChildren(bool value) {
  hasChildren_ = value;
  if (TreeView() != nullptr) TreeView()->UpdateItem(this);
}

void TTreeNode::SetExpanded(bool value) {
  if (value)
    Expand(false);
  else
    Collapse(false);
}

// The node opens only when it is closed, has children and OnExpanding does not refuse. OnExpanded
// fires after the native item shows the new state. With recurse, the children are visited even
// when this node was refused or already open.
void TTreeNode::Expand(bool recurse) {
  TCustomTreeView* view = TreeView();
  if (!expanded_ && HasChildren() && (view == nullptr || view->CanExpand(this))) {
    expanded_ = true;
    if (view != nullptr) {
      view->UpdateItem(this);
      view->OnExpanded(view, this);
    }
  }
  if (recurse)
    for (std::size_t i = 0; i < children_.size(); ++i)
      children_[i]->Expand(true);
}

// Unlike Expand there is no HasChildren test: any open node may close if OnCollapsing allows it.
void TTreeNode::Collapse(bool recurse) {
  TCustomTreeView* view = TreeView();
  if (expanded_ && (view == nullptr || view->CanCollapse(this))) {
    expanded_ = false;
    if (view != nullptr) {
      view->UpdateItem(this);
      view->OnCollapsed(view, this);
    }
  }
  if (recurse)
    for (std::size_t i = 0; i < children_.size(); ++i)
      children_[i]->Collapse(true);
}

// A node is selected only when it is its view's current selection; a node without a view is never
// selected.
bool TTreeNode::Selected() const {
  return TreeView() != nullptr && TreeView()->Selected() == this;
}

// Passing true asks the view, whose OnChanging may refuse. Passing false clears the view's
// selection only when this node holds it; for any other node it does nothing.
void TTreeNode::SetSelected(bool value) {
  TCustomTreeView* view = TreeView();
  if (view == nullptr) return;
  if (value)
    view->SetSelected(this);
  else if (Selected())
    view->SetSelected(nullptr);
}

// Counts the ancestors, so a root is level 0 and its children are level 1.
int TTreeNode::Level() const {
  int level = 0;
  for (TTreeNode* up = parent_; up != nullptr; up = up->parent_)
    ++level;
  return level;
}

// A linear search through the siblings that own this node; -1 when the node is not found among
// them.
int TTreeNode::Index() const {
  const auto& siblings = owner_->SiblingsOf(parent_);
  for (std::size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i].get() == this) return static_cast<int>(i);
  return -1;
}

// The number of nodes before this one in depth-first order, found by walking GetPrev back to the
// start. The first root is 0. Each call costs time in proportion to that index.
int TTreeNode::AbsoluteIndex() const {
  int index = 0;
  for (const TTreeNode* n = GetPrev(); n != nullptr; n = n->GetPrev())
    ++index;
  return index;
}

// Throws EListError for an index outside 0 to Count() - 1.
TTreeNode* TTreeNode::Item(int index) const {
  if (index < 0 || index >= Count()) IndexError(index);
  return children_[static_cast<std::size_t>(index)].get();
}

TTreeNode* TTreeNode::GetFirstChild() const {
  return children_.empty() ? nullptr : children_.front().get();
}

TTreeNode* TTreeNode::GetLastChild() const {
  return children_.empty() ? nullptr : children_.back().get();
}

// Finds its own slot with Index, so the cost grows with the number of siblings; the last sibling
// gets nullptr.
TTreeNode* TTreeNode::GetNextSibling() const {
  const auto& siblings = owner_->SiblingsOf(parent_);
  const int i = Index();
  return i + 1 < static_cast<int>(siblings.size()) ? siblings[static_cast<std::size_t>(i + 1)].get()
                                                   : nullptr;
}

TTreeNode* TTreeNode::GetPrevSibling() const {
  const int i = Index();
  return i > 0 ? owner_->SiblingsOf(parent_)[static_cast<std::size_t>(i - 1)].get() : nullptr;
}

// Steps through the tree in depth-first order: the first child if there is one, else the next
// sibling of this node or of its nearest ancestor that has one. For roots A with children B and C,
// then D: A, B, C, D.
TTreeNode* TTreeNode::GetNext() const {
  if (!children_.empty()) return children_.front().get();
  for (const TTreeNode* n = this; n != nullptr; n = n->parent_)
    if (TTreeNode* next = n->GetNextSibling()) return next;
  return nullptr;
}

// The reverse of GetNext: the deepest last descendant of the previous sibling, or the parent when
// there is no previous sibling.
TTreeNode* TTreeNode::GetPrev() const {
  TTreeNode* prev = GetPrevSibling();
  if (prev == nullptr) return parent_;
  while (prev->GetLastChild() != nullptr)
    prev = prev->GetLastChild();
  return prev;
}

// Tests strict ancestors only: a node is not its own parent.
bool TTreeNode::HasAsParent(TTreeNode* node) const {
  for (TTreeNode* up = parent_; up != nullptr; up = up->parent_)
    if (up == node) return true;
  return false;
}

// The list destroys this node, so it must not be used after this call.
void TTreeNode::Delete() {
  owner_->Delete(this);
}

// Fails when there is no view; otherwise the view decides, and the result is whether an editor
// actually opened.
bool TTreeNode::EditText() {
  return TreeView() != nullptr && TreeView()->StartEdit(this);
}

// Copies the node's own fields only: no children, expansion or selection. Text, images and the
// children flag go through the setters so a shown item refreshes and re-sorts; data and state
// index are stored directly.
void TTreeNode::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TTreeNode*>(source)) {
    SetText(other->text_);
    data_ = other->data_;
    SetImageIndex(other->imageIndex_);
    SetSelectedIndex(other->selectedIndex_);
    stateIndex_ = other->stateIndex_;
    SetHasChildren(other->hasChildren_);
    return;
  }
  TPersistent::Assign(source);
}

// ---------------------------------------------------------------------------------------------
// The node list

RP_IMPLEMENT_CLASS(TTreeNodes, TPersistent) {
  c.Property("Count", &TTreeNodes::Count);
}

TTreeNodes::TTreeNodes(TCustomTreeView* owner) : owner_(owner) {}
TTreeNodes::~TTreeNodes() = default;

// A null parent stands for the top level, so roots and children are handled by the same code.
std::vector<std::unique_ptr<TTreeNode>>& TTreeNodes::SiblingsOf(TTreeNode* parent) {
  return parent != nullptr ? parent->children_ : roots_;
}

// Counts every node at every level by a full depth-first walk.
int TTreeNodes::Count() const {
  int total = 0;
  for (TTreeNode* n = GetFirstNode(); n != nullptr; n = n->GetNext())
    ++total;
  return total;
}

// The index runs over all levels in depth-first order, the same order as AbsoluteIndex; a negative
// index or one past the end throws.
TTreeNode* TTreeNodes::Item(int index) const {
  if (index >= 0) {
    int i = 0;
    for (TTreeNode* n = GetFirstNode(); n != nullptr; n = n->GetNext(), ++i)
      if (i == index) return n;
  }
  IndexError(index);
}

TTreeNode* TTreeNodes::GetFirstNode() const {
  return roots_.empty() ? nullptr : roots_.front().get();
}

// The relative node must belong to this list. naAdd and naAddFirst make a sibling of relative at
// the end or the start. The child modes make a child of relative, and a null relative means the
// top level. naInsert goes just before relative: roots A, B, C with Insert(B) give position 1 and
// A, new, B, C. A null relative in any mode adds at the end of the top level.
TTreeNode* TTreeNodes::Attach(TTreeNode* relative, const AnsiString& s, void* data,
                              TNodeAttachMode mode) {
  if (relative != nullptr && relative->owner_ != this) ForeignNodeError();
  TTreeNode* parent = nullptr;
  std::size_t position = 0;
  switch (mode) {
  case naAdd:
  case naAddFirst:
    parent = relative != nullptr ? relative->parent_ : nullptr;
    position = mode == naAddFirst ? 0 : SiblingsOf(parent).size();
    break;
  case naAddChild:
  case naAddChildFirst:
    parent = relative;
    position = mode == naAddChildFirst ? 0 : SiblingsOf(parent).size();
    break;
  case naInsert:
    parent = relative != nullptr ? relative->parent_ : nullptr;
    position = relative != nullptr ? static_cast<std::size_t>(relative->Index())
                                   : SiblingsOf(parent).size();
    break;
  }
  // Text and data go straight into the fields rather than through the setters, since the node is
  // not linked yet; the view is told once it is in place.
  auto node = std::make_unique<TTreeNode>(this);
  node->text_ = s;
  node->data_ = data;
  node->parent_ = parent;
  TTreeNode* result = node.get();
  auto& siblings = SiblingsOf(parent);
  siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(position), std::move(node));
  if (owner_ != nullptr) {
    // The native item goes to the same position as in the node list, which keeps native children
    // in the list's order. The parent's item is refreshed so its expand button appears. Then the
    // siblings are re-sorted.
    owner_->BuildItem(result, static_cast<int>(position));
    if (parent != nullptr) owner_->UpdateItem(parent); // its button
    owner_->Resort(parent, true);
  }
  return result;
}

TTreeNode* TTreeNodes::Add(TTreeNode* node, const AnsiString& s) {
  return Attach(node, s, nullptr, naAdd);
}
TTreeNode* TTreeNodes::AddFirst(TTreeNode* node, const AnsiString& s) {
  return Attach(node, s, nullptr, naAddFirst);
}
TTreeNode* TTreeNodes::AddChild(TTreeNode* node, const AnsiString& s) {
  return Attach(node, s, nullptr, naAddChild);
}
TTreeNode* TTreeNodes::AddChildFirst(TTreeNode* node, const AnsiString& s) {
  return Attach(node, s, nullptr, naAddChildFirst);
}
TTreeNode* TTreeNodes::Insert(TTreeNode* node, const AnsiString& s) {
  return Attach(node, s, nullptr, naInsert);
}

// NodeGone runs first, while the node is still linked, so it can still find the siblings and
// descendants it needs; it fires OnDeletion and drops the native items. Next the node is unlinked,
// the parent closes if this was its last child, and the chosen successor is selected. The node and
// its subtree are destroyed when gone leaves scope.
void TTreeNodes::Delete(TTreeNode* node) {
  if (node == nullptr) return;
  if (node->owner_ != this) ForeignNodeError();
  TTreeNode* successor = owner_ != nullptr ? owner_->NodeGone(node) : nullptr;
  TTreeNode* parent = node->parent_;
  auto& siblings = SiblingsOf(parent);
  const int index = node->Index();
  std::unique_ptr<TTreeNode> gone = std::move(siblings[static_cast<std::size_t>(index)]);
  siblings.erase(siblings.begin() + index);
  if (parent != nullptr && owner_ != nullptr) {
    if (parent->children_.empty()) parent->expanded_ = false;
    owner_->UpdateItem(parent);
  }
  // The successor goes through OnChanging; if that refuses, nothing stays selected, since NodeGone
  // already cleared the selection.
  if (successor != nullptr) owner_->SetSelected(successor);
}

// Taking roots from the back makes each removal erase the last slot, so no siblings shift. With
// the selection already cleared, NodeGone picks no successor for any node.
void TTreeNodes::Clear() {
  // Everything goes: the selection does not wander from node to node on the way.
  if (owner_ != nullptr) owner_->selected_ = nullptr;
  BeginUpdate();
  while (!roots_.empty())
    Delete(roots_.back().get());
  EndUpdate();
}

// Calls nest, and only the outermost one stops the widget's painting.
void TTreeNodes::BeginUpdate() {
  if (updateCount_++ == 0 && owner_ != nullptr && owner_->Widget() != nullptr)
    owner_->Widget()->setUpdatesEnabled(false);
}

// An EndUpdate without a matching BeginUpdate is ignored. The outermost one runs any deferred sort
// as one full recursive AlphaSort, then turns painting back on.
void TTreeNodes::EndUpdate() {
  if (updateCount_ == 0 || --updateCount_ > 0 || owner_ == nullptr) return;
  if (owner_->sortPending_) {
    owner_->sortPending_ = false;
    owner_->AlphaSort(true);
  }
  if (owner_->Widget() != nullptr) owner_->Widget()->setUpdatesEnabled(true);
}

// Assigning a list to itself does nothing. Each source node is added with an empty caption and
// then gets its fields from TTreeNode::Assign, level by level. The whole copy runs inside
// BeginUpdate, so the sorts that SetText asks for wait for the single sort at EndUpdate.
void TTreeNodes::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TTreeNodes*>(source)) {
    if (other == this) return;
    BeginUpdate();
    Clear();
    std::function<void(TTreeNode*, TTreeNode*)> copy = [&](TTreeNode* from, TTreeNode* into) {
      for (int i = 0; i < from->Count(); ++i) {
        TTreeNode* child = AddChild(into, "");
        child->Assign(from->Item(i));
        copy(from->Item(i), child);
      }
    };
    for (const auto& root : other->roots_) {
      TTreeNode* node = Add(nullptr, "");
      node->Assign(root.get());
      copy(root.get(), node);
    }
    EndUpdate();
    return;
  }
  TPersistent::Assign(source);
}

// ---------------------------------------------------------------------------------------------
// The view

RP_IMPLEMENT_CLASS(TCustomTreeView, TWinControl) {}

TCustomTreeView::TCustomTreeView(TComponent* owner)
    : TWinControl(owner), items_(std::make_unique<TTreeNodes>(this)) {
  SetBounds(0, 0, 121, 97);
  SetTabStop(true);
  SetParentColor(false);
  SetColor(clWindow);
  SetBorderStyle(bsSingle);
}

// With the list's view pointer cleared, Delete computes no successor and touches neither the view
// nor the native items, so no OnDeletion fires. Clearing selected_ and dropTarget_ leaves no
// pointers to the freed nodes.
TCustomTreeView::~TCustomTreeView() {
  ui_views::drag::Forget(this);
  // The nodes go before the window: no notification reaches a half-destroyed view.
  items_->owner_ = nullptr;
  selected_ = nullptr;
  dropTarget_ = nullptr;
  items_.reset();
}

QWidget* TCustomTreeView::CreateWindowWidget(QWidget* parentWidget) {
  return new TreeBridge(this, parentWidget);
}

// Rebuilds every native item from the node list under syncing_, so the insertions and the restored
// current item do not fire the native handlers. The options are applied after the items exist.
void TCustomTreeView::CreateWnd() {
  auto* tree = static_cast<TreeBridge*>(Widget());
  ++syncing_;
  tree->clear();
  const auto& roots = items_->roots_;
  for (std::size_t i = 0; i < roots.size(); ++i)
    BuildItem(roots[i].get(), static_cast<int>(i));
  if (selected_ != nullptr && selected_->item_ != nullptr) tree->setCurrentItem(selected_->item_);
  --syncing_;
  ApplyOptions();
}

// Only the pointers are dropped: the native items go away with the widget, which owns them.
void TCustomTreeView::DestroyWnd() {
  for (TTreeNode* n = items_->GetFirstNode(); n != nullptr; n = n->GetNext())
    n->item_ = nullptr;
}

// Does nothing without a widget, so the setters may call it at any time. ShowLines and ShowButtons
// are not passed to Qt; drawBranches reads them, and the viewport repaint at the end shows the
// change.
void TCustomTreeView::ApplyOptions() {
  auto* tree = static_cast<TreeBridge*>(Widget());
  if (tree == nullptr) return;
  tree->setRootIsDecorated(showRoot_);
  tree->setIndentation(indent_);
  tree->setAllColumnsShowFocus(rowSelect_);
  const TRect insets = NonClientInsets();
  tree->setContentsMargins(insets.Left, insets.Top, insets.Right, insets.Bottom);
  if (images_ != nullptr) tree->setIconSize(QSize(images_->Width(), images_->Height()));
  ui_views::ApplyPalette(tree, this, hideSelection_);
  tree->viewport()->update();
}

// Skipped without a widget or when the parent has no native item yet; CreateWnd or the parent's
// own build covers the node later. The children are built at their list positions. UpdateItem runs
// last, once the children exist, so the stored expansion can take effect.
void TCustomTreeView::BuildItem(TTreeNode* node, int position) {
  auto* tree = static_cast<TreeBridge*>(Widget());
  if (tree == nullptr) return;
  if (node->parent_ != nullptr && node->parent_->item_ == nullptr) return;
  ++syncing_;
  auto* item = new QTreeWidgetItem();
  item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(node)));
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
  node->item_ = item;
  if (node->parent_ != nullptr)
    node->parent_->item_->insertChild(position, item);
  else
    tree->insertTopLevelItem(position, item);
  for (std::size_t i = 0; i < node->children_.size(); ++i)
    BuildItem(node->children_[i].get(), static_cast<int>(i));
  --syncing_;
  UpdateItem(node);
}

// Nodes without a native item are skipped. The HasChildren flag forces the expand indicator even
// when there are no children, for nodes filled on expansion; otherwise Qt shows it only when
// children exist.
void TCustomTreeView::UpdateItem(TTreeNode* node) {
  QTreeWidgetItem* item = node->item_;
  if (item == nullptr) return;
  ++syncing_;
  item->setText(0, ui_bridge::ToQString(node->text_));
  item->setIcon(0, ui_views::ImageIcon(images_, node->imageIndex_, node->selectedIndex_));
  item->setChildIndicatorPolicy(node->hasChildren_
                                    ? QTreeWidgetItem::ShowIndicator
                                    : QTreeWidgetItem::DontShowIndicatorWhenChildless);
  item->setExpanded(node->expanded_);
  --syncing_;
}

// Clears the pointers for the whole subtree, since deleting a native item also deletes its
// children.
void TCustomTreeView::ForgetItems(TTreeNode* node) {
  node->item_ = nullptr;
  for (auto& child : node->children_)
    ForgetItems(child.get());
}

// Called while the node is still linked. With siblings A, B, C and B selected, deleting B selects
// C and deleting C selects B; an only child hands over to its parent, and a lone root leaves
// nothing. A selection anywhere inside the deleted subtree counts as going. OnDeletion fires for
// the node and then each descendant in depth-first order; the walk stops at the first node outside
// the subtree.
TTreeNode* TCustomTreeView::NodeGone(TTreeNode* node) {
  // The selection moves on as the platform's does: next sibling, else the previous, else the
  // parent.
  TTreeNode* successor = nullptr;
  const bool selectionGoes =
      selected_ != nullptr && (selected_ == node || selected_->HasAsParent(node));
  if (selectionGoes) {
    successor = node->GetNextSibling();
    if (successor == nullptr) successor = node->GetPrevSibling();
    if (successor == nullptr) successor = node->parent_;
    selected_ = nullptr;
  }
  if (dropTarget_ != nullptr && (dropTarget_ == node || dropTarget_->HasAsParent(node)))
    dropTarget_ = nullptr;
  for (TTreeNode* n = node; n != nullptr && (n == node || n->HasAsParent(node)); n = n->GetNext())
    OnDeletion(this, n);
  if (QTreeWidgetItem* item = node->item_) {
    ++syncing_;
    auto* tree = static_cast<TreeBridge*>(Widget());
    // The native current item is cleared before deletion, while syncing_ is raised, so no native
    // selection change reaches the view.
    if (tree != nullptr && selectionGoes) tree->setCurrentItem(nullptr);
    delete item;
    --syncing_;
  }
  ForgetItems(node);
  return successor;
}

// Selecting the current node again does nothing. A non-null node needs OnChanging's consent;
// clearing the selection is never refused. The new current item is scrolled into view, then Change
// reports the new selection.
void TCustomTreeView::SetSelected(TTreeNode* value) {
  if (value == selected_) return;
  if (value != nullptr && !CanChange(value)) return;
  selected_ = value;
  if (auto* tree = static_cast<TreeBridge*>(Widget())) {
    ++syncing_;
    tree->setCurrentItem(value != nullptr ? value->item_ : nullptr);
    if (value != nullptr && value->item_ != nullptr) tree->scrollToItem(value->item_);
    --syncing_;
  }
  Change(value);
}

// Each of these Can methods starts from allow = true, so the action goes ahead unless the handler
// sets allow to false.
bool TCustomTreeView::CanChange(TTreeNode* node) {
  bool allow = true;
  OnChanging(this, node, allow);
  return allow;
}

bool TCustomTreeView::CanExpand(TTreeNode* node) {
  bool allow = true;
  OnExpanding(this, node, allow);
  return allow;
}

bool TCustomTreeView::CanCollapse(TTreeNode* node) {
  bool allow = true;
  OnCollapsing(this, node, allow);
  return allow;
}

// A user move of the native current item. If OnChanging refuses, the native current item goes back
// to previous only when previous is still the selection; otherwise nothing is current.
void TCustomTreeView::NativeCurrentChanged(TTreeNode* node, TTreeNode* previous) {
  if (node == selected_) return;
  if (node != nullptr && !CanChange(node)) {
    // Refused: the native selection goes back where it was.
    ++syncing_;
    static_cast<TreeBridge*>(Widget())->setCurrentItem(
        previous != nullptr && previous == selected_ ? previous->item_ : nullptr);
    --syncing_;
    return;
  }
  selected_ = node;
  Change(node);
}

// Nothing happens when the node already has that state. A refusal, or opening a node that reports
// no children, turns the native item back without the view's events.
void TCustomTreeView::NativeExpansion(TTreeNode* node, bool expanded) {
  if (node == nullptr || node->expanded_ == expanded) return;
  const bool allowed = expanded ? CanExpand(node) : CanCollapse(node);
  if (!allowed || (expanded && !node->HasChildren())) {
    ++syncing_;
    node->item_->setExpanded(!expanded);
    --syncing_;
    return;
  }
  node->expanded_ = expanded;
  UpdateItem(node); // children the handler added, a button that went
  if (expanded)
    OnExpanded(this, node);
  else
    OnCollapsed(this, node);
}

// OnEdited may change the text. The result is stored directly, the native item is set to it and
// the siblings are re-sorted by text.
void TCustomTreeView::NativeEdited(TTreeNode* node, const AnsiString& text) {
  if (node == nullptr) return;
  AnsiString s = text;
  OnEdited(this, node, s);
  node->text_ = s;
  UpdateItem(node);
  Resort(node->parent_, true);
}

// Refused for ReadOnly, without a widget or for a node without a native item; OnEditing may refuse
// too. Focus comes first so the editor can open. The result tells whether an editor is actually
// open.
bool TCustomTreeView::StartEdit(TTreeNode* node) {
  auto* tree = static_cast<TreeBridge*>(Widget());
  if (readOnly_ || tree == nullptr || node->item_ == nullptr) return false;
  bool allow = true;
  OnEditing(this, node, allow);
  if (!allow) return false;
  if (!Focused() && CanFocus()) SetFocus();
  tree->editItem(node->item_, 0);
  return IsEditing();
}

bool TCustomTreeView::IsEditing() const {
  auto* tree = static_cast<TreeBridge*>(Widget());
  return tree != nullptr && tree->Editor() != nullptr;
}

// nullptr without a widget or where no item is under the point.
TTreeNode* TCustomTreeView::GetNodeAt(int x, int y) {
  auto* tree = static_cast<TreeBridge*>(Widget());
  return tree != nullptr ? NodeOf(tree->itemAt(QPoint(x, y))) : nullptr;
}

// Repaints the viewport so drawRow adds or removes the drop-target look.
void TCustomTreeView::SetDropTarget(TTreeNode* value) {
  if (dropTarget_ == value) return;
  dropTarget_ = value;
  if (auto* tree = static_cast<TreeBridge*>(Widget())) tree->viewport()->update();
}

// Passes the node under the point, which may be nullptr, to the shared drag handling.
bool TCustomTreeView::DragOver(TObject* source, int x, int y, TDragState state) {
  return ui_views::drag::ViewDragOver(this, GetNodeAt(x, y), source, x, y, state);
}

void TCustomTreeView::DragDrop(TObject* source, int x, int y) {
  OnDragDrop(this, source, x, y);
}

// Without a widget this is the first node; otherwise it is the node whose row covers the top-left
// corner of the viewport.
TTreeNode* TCustomTreeView::TopItem() const {
  auto* tree = static_cast<TreeBridge*>(Widget());
  if (tree == nullptr) return items_->GetFirstNode();
  return NodeOf(tree->itemAt(QPoint(1, 1)));
}

void TCustomTreeView::SetTopItem(TTreeNode* value) {
  auto* tree = static_cast<TreeBridge*>(Widget());
  if (tree != nullptr && value != nullptr && value->item_ != nullptr)
    tree->scrollToItem(value->item_, QAbstractItemView::PositionAtTop);
}

// Walks only the roots; Expand(true) reaches the descendants. Each node still asks OnExpanding.
// FullCollapse below works the same way with OnCollapsing.
void TCustomTreeView::FullExpand() {
  for (TTreeNode* n = items_->GetFirstNode(); n != nullptr; n = n->GetNextSibling())
    n->Expand(true);
}

void TCustomTreeView::FullCollapse() {
  for (TTreeNode* n = items_->GetFirstNode(); n != nullptr; n = n->GetNextSibling())
    n->Collapse(true);
}

// Switching to stNone stops later sorts but keeps the current order.
void TCustomTreeView::SetSortType(TSortType value) {
  if (sortType_ == value) return;
  sortType_ = value;
  if (value != stNone) AlphaSort(true);
}

// An empty comparer makes SortChildren use its default order; the result is always true.
bool TCustomTreeView::AlphaSort(bool recurse) {
  return CustomSort({}, 0, recurse);
}

bool TCustomTreeView::CustomSort(const TTVCompare& compare, int data, bool recurse) {
  SortChildren(nullptr, compare, data, recurse);
  return true;
}

// Sorts only the given parent's children, not deeper, and only when SortType covers the kind of
// change.
void TCustomTreeView::Resort(TTreeNode* parent, bool byText) {
  const bool wanted = sortType_ == stBoth || sortType_ == (byText ? stText : stData);
  if (!wanted) return;
  // Many nodes added between BeginUpdate and EndUpdate are sorted once at the end.
  if (items_->updateCount_ > 0) {
    sortPending_ = true;
    return;
  }
  SortChildren(parent, {}, 0, false);
}

// The default order uses OnCompare when it is assigned, else AnsiCompareStr on the text. The sort
// is stable, so equal nodes keep their relative order. With recurse, each child's subtree is
// sorted and reorders its own native items. Children C, A, B become A, B, C, and their items are
// taken out and appended in that order.
void TCustomTreeView::SortChildren(TTreeNode* parent, const TTVCompare& compare, int data,
                                   bool recurse) {
  const TTVCompare order = compare ? compare : [this](TTreeNode* a, TTreeNode* b, int d) {
    if (!OnCompare) return AnsiCompareStr(a->text_, b->text_);
    int result = 0;
    OnCompare(this, a, b, d, result);
    return result;
  };
  auto& siblings = items_->SiblingsOf(parent);
  std::stable_sort(siblings.begin(), siblings.end(),
                   [&](const std::unique_ptr<TTreeNode>& a, const std::unique_ptr<TTreeNode>& b) {
                     return order(a.get(), b.get(), data) < 0;
                   });
  if (recurse)
    for (auto& child : siblings)
      SortChildren(child.get(), order, data, true);
  // The native items follow: taken out and put back in the new order, with their expansion
  // and the selection restored (Qt forgets both when items leave the tree).
  auto* tree = static_cast<TreeBridge*>(Widget());
  // Without a widget, or when the parent was never built, only the list order changes; a later
  // build follows it.
  if (tree == nullptr || (parent != nullptr && parent->item_ == nullptr)) return;
  ++syncing_;
  QList<QTreeWidgetItem*> ordered;
  for (auto& node : siblings) {
    if (node->item_ == nullptr) continue;
    // A child item is removed from its parent item, while a top-level item has no parent and is
    // taken out by its index in the tree.
    QTreeWidgetItem* owner = node->item_->parent();
    if (owner != nullptr)
      owner->removeChild(node->item_);
    else
      tree->takeTopLevelItem(tree->indexOfTopLevelItem(node->item_));
    ordered << node->item_;
  }
  if (parent != nullptr)
    parent->item_->addChildren(ordered);
  else
    tree->addTopLevelItems(ordered);
  // Restores the stored expansion through the whole subtree, down to the deepest built items.
  std::function<void(TTreeNode*)> restore = [&](TTreeNode* node) {
    node->item_->setExpanded(node->expanded_);
    for (auto& child : node->children_)
      if (child->item_ != nullptr) restore(child.get());
  };
  for (auto& node : siblings)
    if (node->item_ != nullptr) restore(node.get());
  if (selected_ != nullptr && selected_->item_ != nullptr) tree->setCurrentItem(selected_->item_);
  --syncing_;
}

void TCustomTreeView::SetShowLines(bool value) {
  showLines_ = value;
  ApplyOptions();
}
void TCustomTreeView::SetShowRoot(bool value) {
  showRoot_ = value;
  ApplyOptions();
}
void TCustomTreeView::SetShowButtons(bool value) {
  showButtons_ = value;
  ApplyOptions();
}
// ReadOnly is read only by StartEdit; it does not change the native view.
void TCustomTreeView::SetReadOnly(bool value) {
  readOnly_ = value;
}
void TCustomTreeView::SetHideSelection(bool value) {
  hideSelection_ = value;
  ApplyOptions();
}
void TCustomTreeView::SetRowSelect(bool value) {
  rowSelect_ = value;
  ApplyOptions();
}
// A negative indent is stored as 0.
void TCustomTreeView::SetIndent(int value) {
  indent_ = std::max(0, value);
  ApplyOptions();
}

// Every item's icon is refreshed for the new list, then ApplyOptions sets the icon size from it,
// or leaves it when the list is nullptr.
void TCustomTreeView::SetImages(TCustomImageList* value) {
  SetPartner(this, images_, value);
  for (TTreeNode* n = items_->GetFirstNode(); n != nullptr; n = n->GetNext())
    UpdateItem(n);
  ApplyOptions();
}

void TCustomTreeView::Notification(TComponent* component, TOperation operation) {
  TWinControl::Notification(component, operation);
  // When the image list is being removed, the view drops it so no item keeps an icon from it.
  if (operation == opRemove && component == images_) SetImages(nullptr);
}

// The drag handling may take the message first. After normal handling, a left press reports
// whether it landed on a node, and font or colour changes reapply the palette.
void TCustomTreeView::Dispatch(TMessage& m) {
  if (ui_views::drag::Message(this, m)) return;
  TWinControl::Dispatch(m);
  if (m.Msg == WM_LBUTTONDOWN)
    ui_views::drag::PressedOnItem(this, m, GetNodeAt(m.XPos(), m.YPos()) != nullptr);
  if (m.Msg == CM_FONTCHANGED || m.Msg == CM_COLORCHANGED) ApplyOptions();
}

// The published properties and events; the On events are bound to the same members that the view's
// code calls.
RP_IMPLEMENT_CLASS(TTreeView, TCustomTreeView) {
  ui_published::Control(c);
  c.Property("HideSelection", &TTreeView::HideSelection, &TTreeView::SetHideSelection);
  c.Property("Images", &TTreeView::Images, &TTreeView::SetImages);
  c.Property("DragMode", &TTreeView::DragMode, &TTreeView::SetDragMode, kDragModeNames);
  c.Property("Indent", &TTreeView::Indent, &TTreeView::SetIndent);
  c.Property("Items", &TTreeView::Items, &TTreeView::SetItems);
  c.Property("ReadOnly", &TTreeView::ReadOnly, &TTreeView::SetReadOnly);
  c.Property("RowSelect", &TTreeView::RowSelect, &TTreeView::SetRowSelect);
  c.Property("ShowButtons", &TTreeView::ShowButtons, &TTreeView::SetShowButtons);
  c.Property("ShowLines", &TTreeView::ShowLines, &TTreeView::SetShowLines);
  c.Property("ShowRoot", &TTreeView::ShowRoot, &TTreeView::SetShowRoot);
  c.Property("SortType", &TTreeView::SortType, &TTreeView::SetSortType, kSortTypeNames);
  c.template Event<void(TObject*, TTreeNode*)>("OnChange", "TTVChangedEvent", &TTreeView::OnChange);
  c.template Event<void(TObject*, TObject*, int, int, TDragState, bool&)>(
      "OnDragOver", "TDragOverEvent", &TTreeView::OnDragOver);
  c.template Event<void(TObject*, TObject*, int, int)>("OnDragDrop", "TDragDropEvent",
                                                       &TTreeView::OnDragDrop);
  c.template Event<void(TObject*, TTreeNode*, bool&)>("OnChanging", "TTVChangingEvent",
                                                      &TTreeView::OnChanging);
  c.template Event<void(TObject*, TTreeNode*, TTreeNode*, int, int&)>(
      "OnCompare", "TTVCompareEvent", &TTreeView::OnCompare);
  c.template Event<void(TObject*, TTreeNode*, bool&)>("OnCollapsing", "TTVCollapsingEvent",
                                                      &TTreeView::OnCollapsing);
  c.template Event<void(TObject*, TTreeNode*)>("OnCollapsed", "TTVExpandedEvent",
                                               &TTreeView::OnCollapsed);
  c.template Event<void(TObject*, TTreeNode*)>("OnDeletion", "TTVExpandedEvent",
                                               &TTreeView::OnDeletion);
  c.template Event<void(TObject*, TTreeNode*, AnsiString&)>("OnEdited", "TTVEditedEvent",
                                                            &TTreeView::OnEdited);
  c.template Event<void(TObject*, TTreeNode*, bool&)>("OnEditing", "TTVEditingEvent",
                                                      &TTreeView::OnEditing);
  c.template Event<void(TObject*, TTreeNode*, bool&)>("OnExpanding", "TTVExpandingEvent",
                                                      &TTreeView::OnExpanding);
  c.template Event<void(TObject*, TTreeNode*)>("OnExpanded", "TTVExpandedEvent",
                                               &TTreeView::OnExpanded);
}

TTreeView::TTreeView(TComponent* owner) : TCustomTreeView(owner) {}
