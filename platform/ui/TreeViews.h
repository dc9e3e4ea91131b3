#pragma once
// The tree view over Qt's tree widget. The nodes are the control's own objects (TTreeNodes owns
// them, in the platform's order); the native items mirror them while the window exists, so nodes
// can be built before the control is shown and keep their data when the window is recreated.
#include "platform/ui/Controls.h"

#include <functional>
#include <memory>
#include <vector>

class TCustomImageList;
class TTreeNodes;
class TCustomTreeView;
class QTreeWidgetItem;

// When a tree or list view keeps its items sorted by itself: by text (stText) when texts change
// or items come, by data (stData) when an item's Data changes, or both.
enum TSortType { stNone, stData, stText, stBoth };
inline constexpr TEnumNames<TSortType> kSortTypeNames{"TSortType",
                                                      "stNone, stData, stText, stBoth"};

class TTreeNode : public TPersistent {
  RP_DECLARE_CLASS(TTreeNode)
public:
  explicit TTreeNode(TTreeNodes* owner);
  ~TTreeNode() override;

  TTreeNodes* Owner() const { return owner_; }
  TCustomTreeView* TreeView() const;
  AnsiString Text() const { return text_; }
  void SetText(const AnsiString& value);
  void* Data() const { return data_; }
  void SetData(void* value);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int value);
  int SelectedIndex() const { return selectedIndex_; }
  void SetSelectedIndex(int value);
  int StateIndex() const { return stateIndex_; }
  void SetStateIndex(int value) { stateIndex_ = value; }
  // Expanding a node asks OnExpanding first (and OnCollapsing before collapsing).
  bool Expanded() const { return expanded_; }
  void SetExpanded(bool value);
  // A node without children may still show the button (children added when it expands).
  bool HasChildren() const { return hasChildren_ || !children_.empty(); }
  void SetHasChildren(bool value);
  bool Selected() const;
  void SetSelected(bool value);
  bool Focused() const { return Selected(); }

  TTreeNode* Parent() const { return parent_; }
  int Level() const;
  // The position among its siblings.
  int Index() const;
  // The position in the whole tree (depth first).
  int AbsoluteIndex() const;
  int Count() const { return static_cast<int>(children_.size()); }
  // Raises EListError for an index outside 0..Count-1.
  TTreeNode* Item(int index) const;
  TTreeNode* GetFirstChild() const;
  TTreeNode* getFirstChild() const { return GetFirstChild(); }
  TTreeNode* GetLastChild() const;
  TTreeNode* GetNextSibling() const;
  TTreeNode* GetPrevSibling() const;
  // The next node depth first (children first), nullptr after the last.
  TTreeNode* GetNext() const;
  TTreeNode* GetPrev() const;
  bool HasAsParent(TTreeNode* node) const;

  void Expand(bool recurse);
  void Collapse(bool recurse);
  // Deletes the node (and its children); the object is freed.
  void Delete();
  // Starts editing the text in place; false when the view is read-only or has no window.
  bool EditText();
  void Assign(TPersistent* source) override;

private:
  friend class TTreeNodes;
  friend class TCustomTreeView;
  TTreeNodes* owner_;
  TTreeNode* parent_ = nullptr;
  std::vector<std::unique_ptr<TTreeNode>> children_;
  AnsiString text_;
  void* data_ = nullptr;
  int imageIndex_ = -1;
  int selectedIndex_ = -1;
  int stateIndex_ = -1;
  bool expanded_ = false;
  bool hasChildren_ = false;
  QTreeWidgetItem* item_ = nullptr; // the native mirror while the window exists
};

enum TNodeAttachMode { naAdd, naAddFirst, naAddChild, naAddChildFirst, naInsert };

class TTreeNodes : public TPersistent {
  RP_DECLARE_CLASS(TTreeNodes)
public:
  explicit TTreeNodes(TCustomTreeView* owner);
  ~TTreeNodes() override;

  TCustomTreeView* Owner() const { return owner_; }
  // Every node of the tree.
  int Count() const;
  // The node at an absolute (depth-first) index; raises EListError outside 0..Count-1.
  TTreeNode* Item(int index) const;
  TTreeNode* operator[](int index) const { return Item(index); }
  TTreeNode* GetFirstNode() const;

  // As the last sibling of node (nullptr: a top-level node).
  TTreeNode* Add(TTreeNode* node, const AnsiString& s);
  TTreeNode* AddFirst(TTreeNode* node, const AnsiString& s);
  // As the last (first) child of node (nullptr: a top-level node).
  TTreeNode* AddChild(TTreeNode* node, const AnsiString& s);
  TTreeNode* AddChildFirst(TTreeNode* node, const AnsiString& s);
  // Before node (nullptr: the last top-level node).
  TTreeNode* Insert(TTreeNode* node, const AnsiString& s);
  void Delete(TTreeNode* node);
  void Clear();
  void BeginUpdate();
  void EndUpdate();
  void Assign(TPersistent* source) override;

private:
  friend class TTreeNode;
  friend class TCustomTreeView;
  TTreeNode* Attach(TTreeNode* relative, const AnsiString& s, void* data, TNodeAttachMode mode);
  std::vector<std::unique_ptr<TTreeNode>>& SiblingsOf(TTreeNode* parent);
  TCustomTreeView* owner_;
  std::vector<std::unique_ptr<TTreeNode>> roots_;
  int updateCount_ = 0;
};

using TTVChangedEvent = TEvent<void(TObject* Sender, TTreeNode* Node)>;
using TTVChangingEvent = TEvent<void(TObject* Sender, TTreeNode* Node, bool& AllowChange)>;
using TTVExpandingEvent = TEvent<void(TObject* Sender, TTreeNode* Node, bool& AllowExpansion)>;
using TTVCollapsingEvent = TEvent<void(TObject* Sender, TTreeNode* Node, bool& AllowCollapse)>;
using TTVExpandedEvent = TEvent<void(TObject* Sender, TTreeNode* Node)>;
using TTVEditingEvent = TEvent<void(TObject* Sender, TTreeNode* Node, bool& AllowEdit)>;
using TTVEditedEvent = TEvent<void(TObject* Sender, TTreeNode* Node, AnsiString& S)>;
// Negative, zero or positive as Node1 sorts before, with or after Node2.
using TTVCompareEvent =
    TEvent<void(TObject* Sender, TTreeNode* Node1, TTreeNode* Node2, int Data, int& Compare)>;
using TTVCompare = std::function<int(TTreeNode* node1, TTreeNode* node2, int data)>;

// Dragging items between the tree and list views (and within one): a view with dmAutomatic
// starts a drag when the mouse pressed on an item leaves the drag zone; the view under the mouse
// hears OnDragOver and, when it accepted, OnDragDrop.
enum TDragMode { dmManual, dmAutomatic };
inline constexpr TEnumNames<TDragMode> kDragModeNames{"TDragMode", "dmManual, dmAutomatic"};
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };
using TDragOverEvent =
    TEvent<void(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept)>;
using TDragDropEvent = TEvent<void(TObject* Sender, TObject* Source, int X, int Y)>;

class TCustomTreeView : public TWinControl {
  RP_DECLARE_CLASS(TCustomTreeView)
public:
  explicit TCustomTreeView(TComponent* owner);
  ~TCustomTreeView() override;

  TTreeNodes* Items() const { return items_.get(); }
  void SetItems(TTreeNodes* value) { items_->Assign(value); }
  TTreeNode* Selected() const { return selected_; }
  // Selecting asks OnChanging and reports OnChange, as a click does.
  void SetSelected(TTreeNode* value);
  TTreeNode* TopItem() const;
  void SetTopItem(TTreeNode* value);
  bool ShowLines() const { return showLines_; }
  void SetShowLines(bool value);
  bool ShowRoot() const { return showRoot_; }
  void SetShowRoot(bool value);
  bool ShowButtons() const { return showButtons_; }
  void SetShowButtons(bool value);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value);
  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool value);
  bool RowSelect() const { return rowSelect_; }
  void SetRowSelect(bool value);
  int Indent() const { return indent_; }
  void SetIndent(int value);
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* value);
  bool IsEditing() const;
  // The node at a client point, nullptr when none.
  TTreeNode* GetNodeAt(int x, int y);
  // The node highlighted as the place a dragged item would go, nullptr when none.
  TTreeNode* DropTarget() const { return dropTarget_; }
  void SetDropTarget(TTreeNode* value);
  TDragMode DragMode() const { return dragMode_; }
  void SetDragMode(TDragMode value) { dragMode_ = value; }
  // A drag over the view: the node under the point becomes the drop target, then OnDragOver
  // decides (unassigned, nothing is accepted). Answers the acceptance.
  bool DragOver(TObject* source, int x, int y, TDragState state);
  void DragDrop(TObject* source, int x, int y);
  void FullExpand();
  void FullCollapse();
  TSortType SortType() const { return sortType_; }
  // Any other value than stNone sorts the nodes at once.
  void SetSortType(TSortType value);
  // Sorts siblings by OnCompare, or by their texts when it is unassigned (the locale's order);
  // equal nodes keep their order.
  bool AlphaSort(bool recurse = true);
  // Sorts siblings by compare (OnCompare's rule when it is empty) with data passed through.
  bool CustomSort(const TTVCompare& compare, int data, bool recurse = true);

  TTVChangedEvent OnChange;
  TTVChangingEvent OnChanging;
  TTVExpandingEvent OnExpanding;
  TTVExpandedEvent OnExpanded;
  TTVCollapsingEvent OnCollapsing;
  TTVExpandedEvent OnCollapsed;
  TTVEditingEvent OnEditing;
  TTVEditedEvent OnEdited;
  TTVExpandedEvent OnDeletion;
  TTVCompareEvent OnCompare;
  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;

  void Notification(TComponent* component, TOperation operation) override;
  void Dispatch(TMessage& message) override;

protected:
  virtual bool CanChange(TTreeNode* node);
  virtual void Change(TTreeNode* node) { OnChange(this, node); }
  virtual bool CanExpand(TTreeNode* node);
  virtual bool CanCollapse(TTreeNode* node);
  QWidget* CreateWindowWidget(QWidget* parentWidget) override;
  void CreateWnd() override;
  void DestroyWnd() override;

private:
  friend class TTreeNode;
  friend class TTreeNodes;
  friend class TreeBridge;
  void ApplyOptions();
  void BuildItem(TTreeNode* node, int position);
  void UpdateItem(TTreeNode* node);
  void ForgetItems(TTreeNode* node);
  // The node leaves: OnDeletion, the native items go; answers the node to select instead.
  TTreeNode* NodeGone(TTreeNode* node);
  // From the native view: the user moved the selection, expanded, collapsed or edited.
  void NativeCurrentChanged(TTreeNode* node, TTreeNode* previous);
  void NativeExpansion(TTreeNode* node, bool expanded);
  void NativeEdited(TTreeNode* node, const AnsiString& text);
  bool StartEdit(TTreeNode* node);
  // Sorts the children of parent (nullptr: the top-level nodes) and their native items.
  void SortChildren(TTreeNode* parent, const TTVCompare& compare, int data, bool recurse);
  // Keeps the order SortType asks for after a node's text (byText) or data changed.
  void Resort(TTreeNode* parent, bool byText);

  std::unique_ptr<TTreeNodes> items_;
  TTreeNode* selected_ = nullptr;
  TTreeNode* dropTarget_ = nullptr;
  TDragMode dragMode_ = dmManual;
  TCustomImageList* images_ = nullptr;
  bool showLines_ = true;
  bool showRoot_ = true;
  bool showButtons_ = true;
  bool readOnly_ = false;
  bool hideSelection_ = true;
  bool rowSelect_ = false;
  int indent_ = 19;
  TSortType sortType_ = stNone;
  bool sortPending_ = false; // nodes changed while updates were held back
  int syncing_ = 0;          // the control itself changes the native items
};

class TTreeView : public TCustomTreeView {
  RP_DECLARE_CLASS(TTreeView)
public:
  explicit TTreeView(TComponent* owner);
};
