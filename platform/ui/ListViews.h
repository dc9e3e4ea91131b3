#pragma once
// The list view over Qt's tree widget: items with sub-items in columns (report view) or one
// column of captions with pictures (icon, small icon and list views). The items are the
// control's own objects; the native rows mirror them while the window exists.
#include "platform/rtl/Collections.h"
#include "platform/rtl/StringLists.h"
#include "platform/ui/Controls.h"
#include "platform/ui/TreeViews.h"

#include <functional>
#include <memory>
#include <vector>

class TCustomImageList;
class TCustomListView;
class TListItems;
class QTreeWidgetItem;

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
inline constexpr TEnumNames<TViewStyle> kViewStyleNames{"TViewStyle",
                                                        "vsIcon, vsSmallIcon, vsList, vsReport"};
enum TItemChange { ctText, ctImage, ctState };
enum TIconArrangement { iaTop, iaLeft };
inline constexpr TEnumNames<TIconArrangement> kIconArrangementNames{"TIconArrangement",
                                                                    "iaTop, iaLeft"};
enum TListArrangement {
  arAlignBottom,
  arAlignLeft,
  arAlignRight,
  arAlignTop,
  arDefault,
  arSnapToGrid
};
inline constexpr TEnumNames<TListArrangement> kListArrangementNames{
    "TListArrangement",
    "arAlignBottom, arAlignLeft, arAlignRight, arAlignTop, arDefault, arSnapToGrid"};
enum TDisplayCode { drBounds, drIcon, drLabel, drSelectBounds };

namespace list_layout {

// The places (top-left corners) of count cells of one size in a client area, from a small margin
// on: row by row, wrapping at the right edge (byColumns false), or column by column, wrapping at
// the bottom edge. A row or column takes at least one cell.
std::vector<TPoint> FlowSlots(int count, TSize cell, TSize client, bool byColumns);

} // namespace list_layout

// How the icon views place their items: in rows (iaTop) or columns (iaLeft), arranged again
// whenever items come, go or the view's size changes (AutoArrange), captions wrapping under the
// pictures (WrapText).
class TIconOptions : public TPersistent {
  RP_DECLARE_CLASS(TIconOptions)
public:
  explicit TIconOptions(TCustomListView* owner = nullptr) : owner_(owner) {}
  TIconArrangement Arrangement() const { return arrangement_; }
  void SetArrangement(TIconArrangement value);
  bool AutoArrange() const { return autoArrange_; }
  void SetAutoArrange(bool value);
  bool WrapText() const { return wrapText_; }
  void SetWrapText(bool value);
  void Assign(TPersistent* source) override;

private:
  void Changed();
  TCustomListView* owner_;
  TIconArrangement arrangement_ = iaTop;
  bool autoArrange_ = false;
  bool wrapText_ = true;
};

class TListColumn : public TCollectionItem {
  RP_DECLARE_CLASS(TListColumn)
public:
  explicit TListColumn(TCollection* collection);
  AnsiString Caption() const { return caption_; }
  void SetCaption(const AnsiString& value);
  int Width() const { return width_; }
  void SetWidth(int value);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  AnsiString DisplayName() const override { return caption_; }
  void Assign(TPersistent* source) override;

private:
  AnsiString caption_;
  int width_ = 50;
  TAlignment alignment_ = taLeftJustify;
};

class TListColumns : public TCollection {
  RP_DECLARE_CLASS(TListColumns)
public:
  explicit TListColumns(TCustomListView* owner = nullptr);
  TListColumn* Add() { return AddItem<TListColumn>(); }
  TListColumn* Items(int index) const { return ItemAs<TListColumn>(index); }
  TListColumn* operator[](int index) const { return Items(index); }
  TCustomListView* Owner() const { return owner_; }

protected:
  void Update(TCollectionItem* item) override;

private:
  friend class TCustomListView;
  TCustomListView* owner_;
};

class TListItem : public TPersistent {
  RP_DECLARE_CLASS(TListItem)
public:
  explicit TListItem(TListItems* owner);
  ~TListItem() override;

  TListItems* Owner() const { return owner_; }
  TCustomListView* ListView() const;
  AnsiString Caption() const { return caption_; }
  void SetCaption(const AnsiString& value);
  // The texts of the further columns (report view).
  TStrings* SubItems() const;
  void SetSubItems(TStrings* value);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int value);
  int StateIndex() const { return stateIndex_; }
  void SetStateIndex(int value) { stateIndex_ = value; }
  void* Data() const { return data_; }
  void SetData(void* value);
  bool Selected() const { return selected_; }
  void SetSelected(bool value);
  // The check box of a view with Checkboxes.
  bool Checked() const { return checked_; }
  void SetChecked(bool value);
  bool Focused() const;
  int Index() const;
  void MakeVisible(bool partialOK = false);
  // The icon views: where the item's cell stands (client coordinates of the scrolled area).
  TPoint Position();
  // The item's rectangles in the icon views (client coordinates): picture, caption, both.
  TRect DisplayRect(TDisplayCode code);
  // Deletes the item; the object is freed.
  void Delete();
  // Starts editing the caption in place; false when the view is read-only or has no window.
  bool EditCaption();
  void Assign(TPersistent* source) override;

private:
  friend class TListItems;
  friend class TCustomListView;
  TListItems* owner_;
  AnsiString caption_;
  std::unique_ptr<TStringList> subItems_;
  int imageIndex_ = -1;
  int stateIndex_ = -1;
  void* data_ = nullptr;
  bool selected_ = false;
  bool checked_ = false;
  TPoint position_{};
  bool placed_ = false;            // position_ holds the item's cell in the icon views
  QTreeWidgetItem* row_ = nullptr; // the native mirror while the window exists
};

class TListItems : public TPersistent {
  RP_DECLARE_CLASS(TListItems)
public:
  explicit TListItems(TCustomListView* owner);
  ~TListItems() override;
  TCustomListView* Owner() const { return owner_; }
  int Count() const { return static_cast<int>(items_.size()); }
  // Raises EListError outside 0..Count-1.
  TListItem* Item(int index) const;
  TListItem* operator[](int index) const { return Item(index); }
  TListItem* Add();
  // A new item at index (0..Count); raises EListError for other indexes.
  TListItem* Insert(int index);
  void Delete(int index);
  void Clear();
  int IndexOf(const TListItem* item) const;
  void BeginUpdate();
  void EndUpdate();
  void Assign(TPersistent* source) override;

private:
  friend class TListItem;
  friend class TCustomListView;
  TCustomListView* owner_;
  std::vector<std::unique_ptr<TListItem>> items_;
  int updateCount_ = 0;
};

using TLVSelectItemEvent = TEvent<void(TObject* Sender, TListItem* Item, bool Selected)>;
using TLVColumnClickEvent = TEvent<void(TObject* Sender, TListColumn* Column)>;
using TLVChangeEvent = TEvent<void(TObject* Sender, TListItem* Item, TItemChange Change)>;
using TLVDeletedEvent = TEvent<void(TObject* Sender, TListItem* Item)>;
using TLVEditingEvent = TEvent<void(TObject* Sender, TListItem* Item, bool& AllowEdit)>;
using TLVEditedEvent = TEvent<void(TObject* Sender, TListItem* Item, AnsiString& S)>;
// Negative, zero or positive as Item1 sorts before, with or after Item2.
using TLVCompareEvent =
    TEvent<void(TObject* Sender, TListItem* Item1, TListItem* Item2, int Data, int& Compare)>;
using TLVCompare = std::function<int(TListItem* item1, TListItem* item2, int data)>;

class TCustomListView : public TWinControl {
  RP_DECLARE_CLASS(TCustomListView)
public:
  explicit TCustomListView(TComponent* owner);
  ~TCustomListView() override;

  TListColumns* Columns() const { return columns_.get(); }
  void SetColumns(TListColumns* value) { columns_->Assign(value); }
  TListItems* Items() const { return items_.get(); }
  void SetItems(TListItems* value) { items_->Assign(value); }
  TViewStyle ViewStyle() const { return viewStyle_; }
  void SetViewStyle(TViewStyle value);
  bool RowSelect() const { return rowSelect_; }
  void SetRowSelect(bool value);
  bool Checkboxes() const { return checkboxes_; }
  void SetCheckboxes(bool value);
  bool MultiSelect() const { return multiSelect_; }
  void SetMultiSelect(bool value);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value) { readOnly_ = value; }
  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool value);
  bool GridLines() const { return gridLines_; }
  void SetGridLines(bool value);
  bool ShowColumnHeaders() const { return showColumnHeaders_; }
  void SetShowColumnHeaders(bool value);
  TCustomImageList* LargeImages() const { return largeImages_; }
  void SetLargeImages(TCustomImageList* value);
  TCustomImageList* SmallImages() const { return smallImages_; }
  void SetSmallImages(TCustomImageList* value);
  // The first selected item (nullptr: none); setting selects only that item.
  TListItem* Selected() const;
  void SetSelected(TListItem* value);
  int ItemIndex() const;
  int SelCount() const;
  TListItem* ItemFocused() const;
  void SetItemFocused(TListItem* value);
  // The item at a client point, nullptr when none.
  TListItem* GetItemAt(int x, int y);
  // The item highlighted as the place a dragged item would go, nullptr when none.
  TListItem* DropTarget() const { return dropTarget_; }
  void SetDropTarget(TListItem* value);
  TDragMode DragMode() const { return dragMode_; }
  void SetDragMode(TDragMode value) { dragMode_ = value; }
  // A drag over the view: the item under the point becomes the drop target, then OnDragOver
  // decides (unassigned, nothing is accepted). Answers the acceptance.
  bool DragOver(TObject* source, int x, int y, TDragState state);
  void DragDrop(TObject* source, int x, int y);
  bool IsEditing() const;
  void Clear() { items_->Clear(); }
  // Places the icon views' items again in the order of Items: in rows (arAlignTop, arDefault,
  // arSnapToGrid and arAlignBottom) or columns (arAlignLeft, arAlignRight).
  void Arrange(TListArrangement code);
  TIconOptions* IconOptions() const { return iconOptions_.get(); }
  bool IconStyle() const { return viewStyle_ == vsIcon || viewStyle_ == vsSmallIcon; }
  void SetIconOptions(TIconOptions* value) { iconOptions_->Assign(value); }
  TSortType SortType() const { return sortType_; }
  // Any other value than stNone sorts the items at once.
  void SetSortType(TSortType value);
  // Sorts the items by OnCompare, or by their captions when it is unassigned (the locale's
  // order); equal items keep their order.
  bool AlphaSort();
  // Sorts the items by compare (OnCompare's rule when it is empty) with data passed through.
  bool CustomSort(const TLVCompare& compare, int data);

  TLVSelectItemEvent OnSelectItem;
  TLVColumnClickEvent OnColumnClick;
  TLVChangeEvent OnChange;
  TLVDeletedEvent OnDeletion;
  TLVEditingEvent OnEditing;
  TLVEditedEvent OnEdited;
  TLVCompareEvent OnCompare;
  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;

  void Notification(TComponent* component, TOperation operation) override;
  void Dispatch(TMessage& message) override;

protected:
  QWidget* CreateWindowWidget(QWidget* parentWidget) override;
  void CreateWnd() override;
  void DestroyWnd() override;

private:
  friend class TListItem;
  friend class TListItems;
  friend class TListColumns;
  friend class TIconOptions;
  friend class ListViewBridge;
  void ApplyOptions();
  void ApplyColumns();
  // The size of an item's cell in the icon views (measured again after a change).
  TSize IconCell();
  TSize MeasureIconCell();
  // Gives every item of the icon views its place: all of them again after a change that moves
  // them (AutoArrange, another style), else only those that have none.
  void PlaceItems();
  void FlowAll(bool byColumns);
  TSize IconClient() const;
  void Rearrange();
  // The icon views' scroll offset and content size.
  TPoint ScrollOffset() const;
  TSize IconContentSize();
  // The item next to the focused one in the grid (an arrow key), nullptr when none.
  TListItem* IconNeighbour(TListItem* from, int key);
  // An item's cell, picture and caption rectangles in the icon views (client coordinates).
  void IconParts(TListItem* item, TRect& cell, TRect& icon, TRect& label);
  // A click or key chose the item in the icon views (toggle: Ctrl with MultiSelect).
  void IconChoose(TListItem* item, bool toggle);
  const TListColumn* ColumnAt(int index) const;
  void BuildRow(TListItem* item, int position);
  void UpdateRow(TListItem* item);
  void ItemGone(TListItem* item);
  void SelectItem(TListItem* item, bool selected);
  void CheckItem(TListItem* item, bool checked);
  void ItemChanged(TListItem* item, TItemChange change) { OnChange(this, item, change); }
  TCustomImageList* ViewImages() const;
  // From the native view.
  void NativeSelectionChanged();
  void NativeChecked(TListItem* item, bool checked);
  void NativeEdited(TListItem* item, const AnsiString& text);
  bool StartEdit(TListItem* item);
  // Keeps the order SortType asks for after an item's caption (byText) or data changed.
  void Resort(bool byText);

  std::unique_ptr<TListColumns> columns_;
  std::unique_ptr<TListItems> items_;
  std::unique_ptr<TIconOptions> iconOptions_;
  TViewStyle viewStyle_ = vsIcon;
  TSortType sortType_ = stNone;
  bool sortPending_ = false; // items changed while updates were held back
  bool rowSelect_ = false;
  bool checkboxes_ = false;
  bool multiSelect_ = false;
  bool readOnly_ = false;
  bool hideSelection_ = true;
  bool gridLines_ = false;
  bool showColumnHeaders_ = true;
  TCustomImageList* largeImages_ = nullptr;
  TCustomImageList* smallImages_ = nullptr;
  TListItem* dropTarget_ = nullptr;
  TDragMode dragMode_ = dmManual;
  bool arranged_ = false; // the icon views' places fit the current style and options
  bool cellValid_ = false;
  TSize cell_{};
  int syncing_ = 0;
};

class TListView : public TCustomListView {
  RP_DECLARE_CLASS(TListView)
public:
  explicit TListView(TComponent* owner);
};
