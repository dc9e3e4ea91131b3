// The list view: the control's items mirrored into the rows of Qt's tree widget.
#include "platform/ui/ListViews.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/ItemViews.h"
#include "platform/ui/Published.h"
#include "platform/ui/QtBridge.h"

#include <QtGui/QPainter>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyleOptionFocusRect>
#include <QtWidgets/QTreeWidget>

#include <algorithm>
#include <set>

namespace {

// Marked noreturn so that callers can use it in place of a return on a bad index; the message
// carries the offending index, formatted into the list index error text.
[[noreturn]] void IndexError(int index) {
  throw EListError(FormatErrorText(SListIndexError(), {index}));
}

// Maps a native row back to its item. BuildRow and CustomSort store the item's address as a
// quintptr under Qt::UserRole in column 0; a null row, such as an empty currentItem, gives null.
TListItem* ItemOf(const QTreeWidgetItem* row) {
  if (row == nullptr) return nullptr;
  return reinterpret_cast<TListItem*>(row->data(0, Qt::UserRole).value<quintptr>());
}

// The icon views' cells: at least the platform's icon spacing wide, the picture at the top
// (large icons) or the left (small icons); the margin around the grid.
constexpr int kIconSpacing = 75;
// FlowSlots subtracts this margin on both sides of the client area, and IconContentSize adds it
// beyond the farthest cell.
constexpr int kIconMargin = 2;

// The metrics the view paints with (its window's), else the font's.
QFontMetrics MetricsOf(TWinControl* control) {
  // Measuring with the widget's own metrics keeps the cell sizes equal to what paintEvent draws;
  // before the window exists, the control's font is converted instead.
  if (QWidget* widget = control->Widget()) return widget->fontMetrics();
  return QFontMetrics(ui_graphics::ToQFont(*control->Font()));
}

// Right and centre map to their Qt flags and every other value to left; all three are also centred
// vertically, so taCenter gives AlignHCenter | AlignVCenter.
Qt::Alignment QtAlignment(TAlignment alignment) {
  return (alignment == taRightJustify ? Qt::AlignRight
          : alignment == taCenter     ? Qt::AlignHCenter
                                      : Qt::AlignLeft) |
         Qt::AlignVCenter;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The native view

class ListViewBridge final : public ui_views::ItemViewBridge<QTreeWidget> {
public:
  // Sets the tree widget up as a flat list: no root decoration or expansion, and rows of one
  // height. With no edit triggers, editing starts only through StartEdit, so OnEditing and
  // ReadOnly are always consulted.
  ListViewBridge(TCustomListView* control, QWidget* parent)
      : ItemViewBridge<QTreeWidget>(control, parent) {
    setFrameShape(QFrame::NoFrame);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setSectionsClickable(true);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    header()->setFocusPolicy(Qt::NoFocus);
    // ApplyColumns keeps at least one native column even when Columns is empty, so a click on such
    // a placeholder section has no column to report and is dropped.
    QObject::connect(header(), &QHeaderView::sectionClicked, [this](int section) {
      TCustomListView* view = View();
      if (view != nullptr && section >= 0 && section < view->Columns()->Count())
        view->OnColumnClick(view, view->Columns()->Items(section));
    });
    // The control raises syncing_ around its own changes to the rows, so only selection changes
    // made by the user reach NativeSelectionChanged; the control's own changes are not echoed
    // back.
    QObject::connect(this, &QTreeWidget::itemSelectionChanged, [this] {
      if (View() != nullptr && View()->syncing_ == 0) View()->NativeSelectionChanged();
    });
    // Qt reports a toggled check box and a committed caption edit through this one signal.
    // Comparing the row against the item tells which of the two happened, and only column 0
    // carries either.
    QObject::connect(this, &QTreeWidget::itemChanged, [this](QTreeWidgetItem* row, int column) {
      TCustomListView* view = View();
      TListItem* item = ItemOf(row);
      if (view == nullptr || view->syncing_ != 0 || item == nullptr || column != 0) return;
      const bool checked = row->checkState(0) == Qt::Checked;
      if (view->Checkboxes() && checked != item->Checked()) view->NativeChecked(item, checked);
      const AnsiString text = ui_bridge::FromQString(row->text(0));
      if (text != item->Caption()) view->NativeEdited(item, text);
    });
  }

protected:
  void EditCurrent() override;
  bool CharKey(unsigned char c) override;
  // Grid lines of the report view: under each row and right of each column.
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
    // The drop target is drawn with the highlighted option from ui_views, whatever its selection
    // state.
    TCustomListView* view = View();
    TListItem* item = ItemOf(itemFromIndex(index));
    if (view != nullptr && item != nullptr && item == view->DropTarget())
      QTreeWidget::drawRow(painter, ui_views::DropTargetOption(option), index);
    else
      QTreeWidget::drawRow(painter, option, index);
    // Grid lines are drawn only in the report view with GridLines set, over the row that the base
    // class has already painted.
    if (view == nullptr || !view->GridLines() || view->ViewStyle() != vsReport) return;
    painter->save();
    painter->setPen(ui_graphics::ToQColor(clBtnFace));
    const QRect r = option.rect;
    painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    for (int i = 0; i < columnCount(); ++i) {
      // The column's last pixel in viewport coordinates: a column at position 0 that is 100 wide
      // gets its line at x = 99.
      const int x = columnViewportPosition(i) + columnWidth(i) - 1;
      painter->drawLine(x, r.top(), x, r.bottom());
    }
    painter->restore();
  }

public:
  // The icon views' places changed: new scroll ranges, a new picture.
  void IconsChanged() {
    // The updateGeometries override recomputes the icon views' scroll ranges from the content size
    // before the viewport repaints.
    updateGeometries();
    viewport()->update();
  }

  bool NativeMessage(TMessage& m) override {
    TCustomListView* view = View();
    // Icon handling is skipped while the in-place editor is open, so that the editor gets its
    // clicks and keys through the base bridge.
    if (view != nullptr && view->IconStyle() && Editor() == nullptr && IconMessage(m)) return true;
    return ItemViewBridge<QTreeWidget>::NativeMessage(m);
  }

protected:
  // The icon views are drawn here: the native rows stay the model of selection and focus.
  void paintEvent(QPaintEvent* e) override;
  // In the icon views the scroll bars follow the laid-out content rather than the hidden rows.
  // With content 400 high and a viewport 300 high, the range is 0 to 100, a page is 300, and a
  // step is half a cell.
  void updateGeometries() override {
    QTreeWidget::updateGeometries();
    TCustomListView* view = View();
    if (view == nullptr || !view->IconStyle()) return;
    const TSize content = view->IconContentSize();
    const QSize port = viewport()->size();
    verticalScrollBar()->setRange(0, std::max(0, content.cy - port.height()));
    verticalScrollBar()->setPageStep(port.height());
    verticalScrollBar()->setSingleStep(view->IconCell().cy / 2);
    horizontalScrollBar()->setRange(0, std::max(0, content.cx - port.width()));
    horizontalScrollBar()->setPageStep(port.width());
    horizontalScrollBar()->setSingleStep(view->IconCell().cx / 2);
  }
  // In the icon views an item is where its caption stands: the in-place editor opens there.
  QRect visualRect(const QModelIndex& index) const override {
    TCustomListView* view = View();
    TListItem* item = ItemOf(itemFromIndex(index));
    if (view == nullptr || !view->IconStyle() || item == nullptr)
      return QTreeWidget::visualRect(index);
    TRect cell, icon, label;
    view->IconParts(item, cell, icon, label);
    // IconParts already subtracts the scroll offset, so the label rectangle is in viewport
    // coordinates, as Qt expects.
    return ui_bridge::ToQRect(label);
  }
  // The icon views compute every cell from the scroll bar values at paint time, so a full repaint
  // is enough. Scrolling the viewport's pixels, as the base class does, would move the hidden
  // rows' picture instead.
  void scrollContentsBy(int dx, int dy) override {
    if (View() != nullptr && View()->IconStyle())
      viewport()->update();
    else
      QTreeWidget::scrollContentsBy(dx, dy);
  }

private:
  // Null while the control is being destroyed: the native view still paints and lays out then,
  // but the control's derived part is gone.
  TCustomListView* View() const { return dynamic_cast<TCustomListView*>(Control()); }
  // Clicks and grid keys of the icon views; true when taken.
  bool IconMessage(TMessage& m);
};

// Handles clicks and navigation keys itself, because the native rows are hidden in the icon views.
// Selection still goes through the native rows, via IconChoose.
bool ListViewBridge::IconMessage(TMessage& m) {
  TCustomListView* view = View();
  switch (m.Msg) {
  case WM_LBUTTONDOWN:
  case WM_LBUTTONDBLCLK:
  case WM_RBUTTONDOWN: {
    TListItem* item = view->GetItemAt(m.XPos(), m.YPos());
    // Ctrl toggles only in a MultiSelect view; otherwise a click chooses the item alone.
    const bool toggle = (m.WParam & MK_CONTROL) != 0 && view->MultiSelect();
    if (item != nullptr)
      view->IconChoose(item, toggle);
    else if (!toggle)
      clearSelection(); // a click beside the items lets go of them
    // The click is taken even on empty space, so the base view never hit-tests the rows that are
    // not shown.
    return true;
  }
  case WM_MOUSEMOVE:
  case WM_LBUTTONUP:
  case WM_RBUTTONUP:
    return true; // no rubber band over rows that do not show
  // Only arrows, Home and End are handled here; other keys, such as space for the check box, go on
  // to the base bridge.
  case WM_KEYDOWN: {
    const int key = m.CharCode();
    if (key != VK_LEFT && key != VK_RIGHT && key != VK_UP && key != VK_DOWN && key != VK_HOME &&
        key != VK_END)
      return false;
    const int count = view->Items()->Count();
    if (count == 0) return true;
    TListItem* from = view->ItemFocused();
    TListItem* to = nullptr;
    // With no focused item, any navigation key starts at the first item.
    if (key == VK_HOME || from == nullptr)
      to = view->Items()->Item(0);
    else if (key == VK_END)
      to = view->Items()->Item(count - 1);
    else
      to = view->IconNeighbour(from, key);
    // IconNeighbour gives null when nothing lies in that direction. The key is still taken, and
    // the selection stays as it is.
    if (to != nullptr) view->IconChoose(to, false);
    return true;
  }
  default:
    return false;
  }
}

void ListViewBridge::paintEvent(QPaintEvent* e) {
  TCustomListView* view = View();
  if (view == nullptr || !view->IconStyle()) {
    QTreeWidget::paintEvent(e);
    return;
  }
  QPainter p(viewport());
  p.fillRect(e->rect(), palette().color(QPalette::Base));
  p.setFont(font());
  const bool focused = view->Focused();
  // The selection colours of a view without the focus come from the inactive palette group.
  const QPalette::ColorGroup group = focused ? QPalette::Active : QPalette::Inactive;
  TCustomImageList* images = view->ViewImages();
  const bool large = view->ViewStyle() == vsIcon;
  // Large icons centre the caption under the picture and wrap it when WrapText is set; small icons
  // place it left-aligned and vertically centred beside the picture.
  const int flags = large ? (Qt::AlignHCenter | Qt::AlignTop |
                             (view->IconOptions()->WrapText() ? Qt::TextWordWrap : 0))
                          : (Qt::AlignLeft | Qt::AlignVCenter);
  TListItem* current = view->ItemFocused();
  const TSize cellSize = view->IconCell();
  for (int i = 0; i < view->Items()->Count(); ++i) {
    TListItem* item = view->Items()->Item(i);
    // Only the cells inside the repainted area are measured and drawn.
    const TPoint offset = view->ScrollOffset(), place = item->Position();
    // Position() runs PlaceItems first, so items added since the last layout get their slots
    // before being drawn.
    const TPoint at = Point(place.X - offset.X, place.Y - offset.Y);
    // Uses the cell size alone, before IconParts does the costlier label measuring, so only cells
    // touching the repainted area are measured and drawn.
    if (!e->rect().intersects(QRect(at.X, at.Y, cellSize.cx, cellSize.cy))) continue;
    TRect cell, icon, label;
    view->IconParts(item, cell, icon, label);
    const QPixmap picture = ui_views::ImagePixmap(images, item->ImageIndex());
    if (!picture.isNull()) p.drawPixmap(icon.Left, icon.Top, picture);
    const QRect text = ui_bridge::ToQRect(label);
    // The drop target shows as chosen even while another view has the focus.
    const bool dropTarget = item == view->DropTarget();
    if (item->Selected() || dropTarget) {
      const QPalette::ColorGroup g = dropTarget ? QPalette::Active : group;
      p.fillRect(text, palette().color(g, QPalette::Highlight));
      p.setPen(palette().color(g, QPalette::HighlightedText));
    } else {
      p.setPen(palette().color(QPalette::Text));
    }
    // IconParts makes the label 4 pixels wider than the text and 2 taller, so these insets bring
    // the text back onto its measured width.
    const QRect inner = text.adjusted(2, 1, -2, -1);
    const QString caption = ui_bridge::ToQString(item->Caption());
    // Cut with an ellipsis only what the layout found too long (the advance is rounded).
    const bool cut =
        !(flags & Qt::TextWordWrap) && fontMetrics().horizontalAdvance(caption) > inner.width();
    p.drawText(inner, flags,
               cut ? fontMetrics().elidedText(caption, Qt::ElideRight, inner.width()) : caption);
    // The focus rectangle marks the current item only while the view has the focus.
    if (focused && item == current) {
      QStyleOptionFocusRect option;
      option.initFrom(this);
      option.rect = text;
      style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
    }
  }
}

// Space is turned into a native key press so that Qt toggles the current row's check box;
// itemChanged then reports it through NativeChecked. Only space is claimed, and every other
// character goes on.
bool ListViewBridge::CharKey(unsigned char c) {
  // Space steps the focused item's check box.
  if (c == ' ') Key(QEvent::KeyPress, Qt::Key_Space, QStringLiteral(" "));
  return c == ' ';
}

// Goes through EditCaption and StartEdit, so ReadOnly and OnEditing decide whether the editor
// opens.
void ListViewBridge::EditCurrent() {
  if (View() != nullptr && View()->ItemFocused() != nullptr) View()->ItemFocused()->EditCaption();
}

namespace list_layout {

std::vector<TPoint> FlowSlots(int count, TSize cell, TSize client, bool byColumns) {
  std::vector<TPoint> places;
  if (cell.cx <= 0 || cell.cy <= 0) return places;
  const int along = (byColumns ? client.cy : client.cx) - 2 * kIconMargin;
  const int per = std::max(1, along / (byColumns ? cell.cy : cell.cx));
  for (int i = 0; i < count; ++i) {
    const int line = i / per, place = i % per;
    places.push_back(byColumns
                         ? Point(kIconMargin + line * cell.cx, kIconMargin + place * cell.cy)
                         : Point(kIconMargin + place * cell.cx, kIconMargin + line * cell.cy));
  }
  return places;
}

} // namespace list_layout

// ---------------------------------------------------------------------------------------------
// Columns

RP_IMPLEMENT_CLASS(TListColumn, TCollectionItem) {
  c.Property("Alignment", &TListColumn::Alignment, &TListColumn::SetAlignment, kAlignmentNames);
  c.Property("Caption", &TListColumn::Caption, &TListColumn::SetCaption);
  c.Property("Width", &TListColumn::Width, &TListColumn::SetWidth);
}

TListColumn::TListColumn(TCollection* collection) : TCollectionItem(collection) {}

// Changed(false) notifies the collection, whose Update reapplies all columns to the native view.
void TListColumn::SetCaption(const AnsiString& value) {
  caption_ = value;
  Changed(false);
}

void TListColumn::SetWidth(int value) {
  // Negative widths are clamped to 0.
  width_ = std::max(0, value);
  Changed(false);
}

void TListColumn::SetAlignment(TAlignment value) {
  alignment_ = value;
  Changed(false);
}

// Copies all three fields and sends one change notification; sources of another type go to the
// base Assign.
void TListColumn::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TListColumn*>(source)) {
    caption_ = other->caption_;
    width_ = other->width_;
    alignment_ = other->alignment_;
    Changed(false);
    return;
  }
  TCollectionItem::Assign(source);
}

RP_IMPLEMENT_CLASS(TListColumns, TCollection) {}

TListColumns::TListColumns(TCustomListView* owner)
    : TCollection(TListColumn::StaticClass()), owner_(owner) {}

// Any column change, whichever item it came from, rebuilds every column. owner_ is cleared in the
// view's destructor, which stops this call.
void TListColumns::Update(TCollectionItem*) {
  if (owner_ != nullptr) owner_->ApplyColumns();
}

// ---------------------------------------------------------------------------------------------
// Items

RP_IMPLEMENT_CLASS(TListItem, TPersistent) {
  c.Property("Caption", &TListItem::Caption, &TListItem::SetCaption);
  c.Property("Checked", &TListItem::Checked, &TListItem::SetChecked);
  c.Property("ImageIndex", &TListItem::ImageIndex, &TListItem::SetImageIndex);
  c.Property("Index", &TListItem::Index);
  c.Property("Selected", &TListItem::Selected, &TListItem::SetSelected);
  c.Property("StateIndex", &TListItem::StateIndex, &TListItem::SetStateIndex);
  c.Property("SubItems", &TListItem::SubItems, &TListItem::SetSubItems);
}

// A change to the sub-items refreshes the row's other column texts and reports ctText; unlike a
// caption change, it does not resort.
TListItem::TListItem(TListItems* owner)
    : owner_(owner), subItems_(std::make_unique<TStringList>()) {
  subItems_->OnChange = TNotifyEvent(nullptr, [this](TObject*) {
    if (TCustomListView* view = ListView()) {
      view->UpdateRow(this);
      view->ItemChanged(this, ctText);
    }
  });
}

// The handler captures this, so it is cleared before the string list is destroyed with the item.
TListItem::~TListItem() {
  subItems_->OnChange = TNotifyEvent();
}

TCustomListView* TListItem::ListView() const {
  return owner_ != nullptr ? owner_->Owner() : nullptr;
}

TStrings* TListItem::SubItems() const {
  return subItems_.get();
}

void TListItem::SetSubItems(TStrings* value) {
  subItems_->Assign(value);
}

// An equal caption does nothing. Otherwise the row is rewritten, OnChange is raised, and the list
// resorts if it is sorted by text.
void TListItem::SetCaption(const AnsiString& value) {
  if (caption_ == value) return;
  caption_ = value;
  if (TCustomListView* view = ListView()) {
    view->UpdateRow(this);
    view->ItemChanged(this, ctText);
    view->Resort(true);
  }
}

// Resort(false) sorts again only for stData or stBoth.
void TListItem::SetData(void* value) {
  data_ = value;
  if (TCustomListView* view = ListView()) view->Resort(false);
}

void TListItem::SetImageIndex(int value) {
  if (imageIndex_ == value) return;
  imageIndex_ = value;
  if (TCustomListView* view = ListView()) {
    view->UpdateRow(this);
    view->ItemChanged(this, ctImage);
  }
}

// Through the view, so that the single-selection rule, the native row and OnSelectItem all apply;
// an item without a view only stores the state.
void TListItem::SetSelected(bool value) {
  if (TCustomListView* view = ListView())
    view->SelectItem(this, value);
  else
    selected_ = value;
}

void TListItem::SetChecked(bool value) {
  if (TCustomListView* view = ListView())
    view->CheckItem(this, value);
  else
    checked_ = value;
}

bool TListItem::Focused() const {
  return ListView() != nullptr && ListView()->ItemFocused() == this;
}

// A linear search of the owner's items.
int TListItem::Index() const {
  return owner_->IndexOf(this);
}

// The report and list views let Qt scroll the row into view; the icon views scroll by the cell's
// overhang.
void TListItem::MakeVisible(bool) {
  TCustomListView* view = ListView();
  if (view == nullptr || row_ == nullptr) return;
  if (!view->IconStyle()) {
    row_->treeWidget()->scrollToItem(row_);
    return;
  }
  // The scroll bars move just enough to show the whole cell.
  QTreeWidget* native = row_->treeWidget();
  const TRect cell = DisplayRect(drBounds);
  const QSize port = native->viewport()->size();
  QScrollBar* v = native->verticalScrollBar();
  QScrollBar* h = native->horizontalScrollBar();
  // For example, a cell bottom of 320 in a 300-high viewport scrolls down by 20. The top is
  // checked after the bottom, so a cell taller than the viewport ends with its top showing.
  if (cell.Bottom > port.height()) v->setValue(v->value() + cell.Bottom - port.height());
  if (cell.Top < 0) v->setValue(v->value() + cell.Top);
  if (cell.Right > port.width()) h->setValue(h->value() + cell.Right - port.width());
  if (cell.Left < 0) h->setValue(h->value() + cell.Left);
}

// Placing first gives a newly added item its flow slot before its position is read.
TPoint TListItem::Position() {
  if (TCustomListView* view = ListView()) view->PlaceItems();
  return position_;
}

// The code only selects among the icon views' parts; a report or list row always returns its whole
// row rectangle.
TRect TListItem::DisplayRect(TDisplayCode code) {
  TCustomListView* view = ListView();
  if (view == nullptr) return Rect(0, 0, 0, 0);
  if (!view->IconStyle()) {
    // A row of the report and list views.
    auto* native = static_cast<ListViewBridge*>(view->Widget());
    if (native == nullptr || row_ == nullptr) return Rect(0, 0, 0, 0);
    const int header = native->isHeaderHidden() ? 0 : native->header()->height();
    // visualItemRect is in viewport coordinates, which start under the header; adding the header
    // height gives client coordinates.
    return ui_bridge::FromQRect(native->visualItemRect(row_).translated(0, header));
  }
  TRect cell, icon, label;
  view->IconParts(this, cell, icon, label);
  switch (code) {
  case drIcon:
    return icon;
  case drLabel:
    return label;
  case drSelectBounds: {
    TRect both;
    // The select bounds are the smallest rectangle holding both the picture and the caption.
    UnionRect(both, icon, label);
    return both;
  }
  default:
    return cell;
  }
}

void TListItem::Delete() {
  owner_->Delete(Index());
}

bool TListItem::EditCaption() {
  return ListView() != nullptr && ListView()->StartEdit(this);
}

void TListItem::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TListItem*>(source)) {
    SetCaption(other->caption_);
    SetSubItems(other->subItems_.get());
    SetImageIndex(other->imageIndex_);
    stateIndex_ = other->stateIndex_;
    data_ = other->data_;
    SetChecked(other->checked_);
    return;
  }
  TPersistent::Assign(source);
}

RP_IMPLEMENT_CLASS(TListItems, TPersistent) {
  c.Property("Count", &TListItems::Count);
}

TListItems::TListItems(TCustomListView* owner) : owner_(owner) {}
TListItems::~TListItems() = default;

TListItem* TListItems::Item(int index) const {
  if (index < 0 || index >= Count()) IndexError(index);
  return items_[static_cast<std::size_t>(index)].get();
}

TListItem* TListItems::Add() {
  return Insert(Count());
}

// An index equal to Count appends. BuildRow inserts the native row at the same index, so the rows
// stay in the items' order.
TListItem* TListItems::Insert(int index) {
  if (index < 0 || index > Count()) IndexError(index);
  auto item = std::make_unique<TListItem>(this);
  TListItem* result = item.get();
  items_.insert(items_.begin() + index, std::move(item));
  if (owner_ != nullptr) owner_->BuildRow(result, index);
  return result;
}

// ItemGone runs while the item is still in the list, so OnDeletion sees it whole; erasing then
// destroys the item through its unique_ptr.
void TListItems::Delete(int index) {
  TListItem* item = Item(index);
  if (owner_ != nullptr) owner_->ItemGone(item);
  items_.erase(items_.begin() + index);
}

// Deleting from the end leaves the remaining indexes unchanged. The update bracket defers
// repainting and any pending sort to the end.
void TListItems::Clear() {
  BeginUpdate();
  while (!items_.empty())
    Delete(Count() - 1);
  EndUpdate();
}

int TListItems::IndexOf(const TListItem* item) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == item) return static_cast<int>(i);
  return -1;
}

// Calls nest, and only the outermost one stops the widget from painting.
void TListItems::BeginUpdate() {
  if (updateCount_++ == 0 && owner_ != nullptr && owner_->Widget() != nullptr)
    owner_->Widget()->setUpdatesEnabled(false);
}

// An unmatched EndUpdate is ignored. The outermost one runs a sort that Resort deferred during the
// update, then lets the widget paint again.
void TListItems::EndUpdate() {
  if (updateCount_ == 0 || --updateCount_ > 0 || owner_ == nullptr) return;
  if (owner_->sortPending_) {
    owner_->sortPending_ = false;
    owner_->AlphaSort();
  }
  if (owner_->Widget() != nullptr) owner_->Widget()->setUpdatesEnabled(true);
}

void TListItems::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TListItems*>(source)) {
    // Without this check, Clear would empty the source before it is copied.
    if (other == this) return;
    BeginUpdate();
    Clear();
    for (const auto& item : other->items_)
      Add()->Assign(item.get());
    EndUpdate();
    return;
  }
  TPersistent::Assign(source);
}

// ---------------------------------------------------------------------------------------------
// The view

RP_IMPLEMENT_CLASS(TIconOptions, TPersistent) {
  c.Property("Arrangement", &TIconOptions::Arrangement, &TIconOptions::SetArrangement,
             kIconArrangementNames);
  c.Property("AutoArrange", &TIconOptions::AutoArrange, &TIconOptions::SetAutoArrange);
  c.Property("WrapText", &TIconOptions::WrapText, &TIconOptions::SetWrapText);
}

// Every option setter goes through Changed, and so through ApplyOptions, which also forces a fresh
// icon layout.
void TIconOptions::SetArrangement(TIconArrangement value) {
  arrangement_ = value;
  Changed();
}

void TIconOptions::SetAutoArrange(bool value) {
  autoArrange_ = value;
  Changed();
}

void TIconOptions::SetWrapText(bool value) {
  wrapText_ = value;
  Changed();
}

void TIconOptions::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TIconOptions*>(source)) {
    arrangement_ = other->arrangement_;
    autoArrange_ = other->autoArrange_;
    wrapText_ = other->wrapText_;
    Changed();
    return;
  }
  TPersistent::Assign(source);
}

void TIconOptions::Changed() {
  if (owner_ != nullptr) owner_->ApplyOptions();
}

RP_IMPLEMENT_CLASS(TCustomListView, TWinControl) {}

// The item and column collections and the icon options keep a pointer back to this view, which
// their changes reach.
TCustomListView::TCustomListView(TComponent* owner)
    : TWinControl(owner), columns_(std::make_unique<TListColumns>(this)),
      items_(std::make_unique<TListItems>(this)),
      iconOptions_(std::make_unique<TIconOptions>(this)) {
  SetBounds(0, 0, 250, 150);
  SetTabStop(true);
  SetParentColor(false);
  SetColor(clWindow);
  SetBorderStyle(bsSingle);
}

TCustomListView::~TCustomListView() {
  ui_views::drag::Forget(this);
  dropTarget_ = nullptr;
  // The items go before the window: no notification reaches a half-destroyed view.
  items_->owner_ = nullptr;
  items_.reset();
  // With owner_ cleared, the columns' Update no longer calls ApplyColumns on this view.
  columns_->owner_ = nullptr;
  columns_.reset();
}

QWidget* TCustomListView::CreateWindowWidget(QWidget* parentWidget) {
  return new ListViewBridge(this, parentWidget);
}

// Rebuilds every native row from the items. syncing_ is raised so that signals from the rebuild
// are not taken as user actions; ApplyOptions then sets the selection mode, palette and layout.
void TCustomListView::CreateWnd() {
  auto* view = static_cast<ListViewBridge*>(Widget());
  ++syncing_;
  view->clear();
  ApplyColumns();
  for (int i = 0; i < items_->Count(); ++i)
    BuildRow(items_->Item(i), i);
  --syncing_;
  ApplyOptions();
}

// The native rows are destroyed with the widget, so the items drop their pointers; the items
// themselves stay for the next CreateWnd.
void TCustomListView::DestroyWnd() {
  for (int i = 0; i < items_->Count(); ++i)
    items_->Item(i)->row_ = nullptr;
}

// vsIcon uses the large images, and every other style uses the small ones.
TCustomImageList* TCustomListView::ViewImages() const {
  return viewStyle_ == vsIcon ? largeImages_ : smallImages_;
}

void TCustomListView::ApplyOptions() {
  auto* view = static_cast<ListViewBridge*>(Widget());
  if (view == nullptr) return;
  view->setSelectionMode(multiSelect_ ? QAbstractItemView::ExtendedSelection
                                      : QAbstractItemView::SingleSelection);
  view->setAllColumnsShowFocus(rowSelect_);
  // The native view's contents margins keep its scrolled area inside the control's border.
  const TRect insets = NonClientInsets();
  view->setContentsMargins(insets.Left, insets.Top, insets.Right, insets.Bottom);
  if (TCustomImageList* images = ViewImages())
    view->setIconSize(QSize(images->Width(), images->Height()));
  // Long captions of the icon view wrap; the other views cut them.
  view->setWordWrap(viewStyle_ == vsIcon && iconOptions_->WrapText());
  view->setVerticalScrollMode(IconStyle() ? QAbstractItemView::ScrollPerPixel
                                          : QAbstractItemView::ScrollPerItem);
  ui_views::ApplyPalette(view, this, hideSelection_);
  view->viewport()->update();
  Rearrange();
}

// The report view gets one native column per TListColumn, with at least one, so a report with no
// columns shows one unlabelled column; every other style has a single column.
void TCustomListView::ApplyColumns() {
  auto* view = static_cast<ListViewBridge*>(Widget());
  if (view == nullptr) return;
  ++syncing_;
  const bool report = viewStyle_ == vsReport;
  const int count = report ? std::max(1, columns_->Count()) : 1;
  view->setColumnCount(count);
  view->setHeaderHidden(!report || !showColumnHeaders_);
  QStringList labels;
  for (int i = 0; i < count; ++i) {
    const TListColumn* column = ColumnAt(i);
    labels << (column != nullptr ? ui_bridge::ToQString(column->Caption()) : QString());
  }
  view->setHeaderLabels(labels);
  // Widths and alignments apply only to the report view's real columns.
  for (int i = 0; i < columns_->Count() && report; ++i)
    if (const TListColumn* column = ColumnAt(i)) {
      view->setColumnWidth(i, column->Width());
      view->headerItem()->setTextAlignment(i, QtAlignment(column->Alignment()));
    }
  --syncing_;
  // Run after syncing_ is lowered, because UpdateRow raises it itself; each row refills its
  // sub-item texts for the new column count.
  for (int i = 0; i < items_->Count(); ++i)
    UpdateRow(items_->Item(i));
}

const TListColumn* TCustomListView::ColumnAt(int index) const {
  // A column joins the collection from its base constructor: until its own has run, it is none.
  if (index < 0 || index >= columns_->Count()) return nullptr;
  // The dynamic_cast gives null for a column whose own constructor has not yet run.
  return dynamic_cast<const TListColumn*>(columns_->TCollection::Items(index));
}

// The row holds the item's address for ItemOf, and it is inserted at the item's own index. In the
// icon views AutoArrange reflows everything; otherwise PlaceItems later gives the unplaced item a
// free slot.
void TCustomListView::BuildRow(TListItem* item, int position) {
  auto* view = static_cast<ListViewBridge*>(Widget());
  if (view == nullptr) return;
  ++syncing_;
  auto* row = new QTreeWidgetItem();
  row->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(item)));
  item->row_ = row;
  view->insertTopLevelItem(position, row);
  --syncing_;
  UpdateRow(item);
  if (!IconStyle()) return;
  if (iconOptions_->AutoArrange()) arranged_ = false;
  view->IconsChanged();
}

// Rewrites the whole row from the item: flags, caption, icon, check state, sub-item texts and
// selection.
void TCustomListView::UpdateRow(TListItem* item) {
  cellValid_ = false; // the small icons' cells follow the longest caption
  QTreeWidgetItem* row = item->row_;
  if (row == nullptr) return;
  ++syncing_;
  Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
  if (checkboxes_) flags |= Qt::ItemIsUserCheckable;
  row->setFlags(flags);
  row->setText(0, ui_bridge::ToQString(item->caption_));
  row->setIcon(0, ui_views::ImageIcon(ViewImages(), item->imageIndex_));
  if (checkboxes_)
    row->setCheckState(0, item->checked_ ? Qt::Checked : Qt::Unchecked);
  else
    row->setData(0, Qt::CheckStateRole, QVariant());
  // A row with no columns yet fills only column 0. Otherwise every column of the tree is written:
  // with 3 columns and one sub-item, column 1 shows sub-item 0 and column 2 is emptied.
  const int columns = row->columnCount() > 0 ? row->treeWidget()->columnCount() : 1;
  for (int i = 0; i < columns; ++i) {
    if (i > 0)
      row->setText(i, i - 1 < item->subItems_->Count()
                          ? ui_bridge::ToQString(item->subItems_->Strings(i - 1))
                          : QString());
    if (const TListColumn* column = viewStyle_ == vsReport ? ColumnAt(i) : nullptr)
      row->setTextAlignment(i, QtAlignment(column->Alignment()));
  }
  row->setSelected(item->selected_);
  --syncing_;
}

// The drop target and the cached layout must not outlive the item. The row is deleted under
// syncing_, so its leaving the selection is not reported as a user change.
void TCustomListView::ItemGone(TListItem* item) {
  if (dropTarget_ == item) dropTarget_ = nullptr;
  // The item leaves the list after this: the others flow over its place once asked.
  if (iconOptions_->AutoArrange()) arranged_ = false;
  cellValid_ = false;
  OnDeletion(this, item);
  if (QTreeWidgetItem* row = item->row_) {
    ++syncing_;
    delete row;
    --syncing_;
    item->row_ = nullptr;
  }
}

// Setting a state the item already has does nothing. In a single-select view every other item is
// deselected first, each with its own events. The current row moves to the chosen item without
// touching the selection.
void TCustomListView::SelectItem(TListItem* item, bool selected) {
  if (item->selected_ == selected) return;
  if (selected && !multiSelect_)
    for (int i = 0; i < items_->Count(); ++i)
      if (items_->Item(i) != item) SelectItem(items_->Item(i), false);
  item->selected_ = selected;
  if (QTreeWidgetItem* row = item->row_) {
    ++syncing_;
    row->setSelected(selected);
    if (selected) row->treeWidget()->setCurrentItem(row, 0, QItemSelectionModel::NoUpdate);
    --syncing_;
  }
  ItemChanged(item, ctState);
  OnSelectItem(this, item, selected);
}

// UpdateRow writes the new check state into the native row before OnChange is raised.
void TCustomListView::CheckItem(TListItem* item, bool checked) {
  if (item->checked_ == checked) return;
  item->checked_ = checked;
  UpdateRow(item);
  ItemChanged(item, ctState);
}

// Compares each row's native selection with the item's stored state. An item without a row counts
// as unselected.
void TCustomListView::NativeSelectionChanged() {
  // Items leaving the selection are reported before those joining it, as the platform does.
  std::vector<TListItem*> gone, came;
  for (int i = 0; i < items_->Count(); ++i) {
    TListItem* item = items_->Item(i);
    const bool now = item->row_ != nullptr && item->row_->isSelected();
    if (now != item->selected_) (now ? came : gone).push_back(item);
  }
  for (TListItem* item : gone) {
    item->selected_ = false;
    ItemChanged(item, ctState);
    OnSelectItem(this, item, false);
  }
  for (TListItem* item : came) {
    item->selected_ = true;
    ItemChanged(item, ctState);
    OnSelectItem(this, item, true);
  }
}

// The row already shows the new state, so only the item and OnChange follow.
void TCustomListView::NativeChecked(TListItem* item, bool checked) {
  item->checked_ = checked;
  ItemChanged(item, ctState);
}

// OnEdited may change the text. The row is rewritten with the final caption, replacing what the
// editor left in it.
void TCustomListView::NativeEdited(TListItem* item, const AnsiString& text) {
  AnsiString s = text;
  OnEdited(this, item, s);
  item->caption_ = s;
  UpdateRow(item);
  ItemChanged(item, ctText);
  Resort(true);
}

void TCustomListView::SetSortType(TSortType value) {
  if (sortType_ == value) return;
  sortType_ = value;
  // Setting stNone leaves the current order; any other type sorts at once.
  if (value != stNone) AlphaSort();
}

bool TCustomListView::AlphaSort() {
  // An empty compare makes CustomSort use OnCompare, or else a string comparison of the captions.
  return CustomSort({}, 0);
}

void TCustomListView::Resort(bool byText) {
  // A caption change resorts for stText or stBoth, and a data change for stData or stBoth. During
  // an update the sort waits for EndUpdate.
  const bool wanted = sortType_ == stBoth || sortType_ == (byText ? stText : stData);
  if (!wanted) return;
  if (items_->updateCount_ > 0) {
    sortPending_ = true;
    return;
  }
  AlphaSort();
}

bool TCustomListView::CustomSort(const TLVCompare& compare, int data) {
  // The comparison returns a signed result like strcmp; only a negative result orders a before b.
  const TLVCompare order = compare ? compare : [this](TListItem* a, TListItem* b, int d) {
    if (!OnCompare) return AnsiCompareStr(a->caption_, b->caption_);
    int result = 0;
    OnCompare(this, a, b, d, result);
    return result;
  };
  TListItem* focused = ItemFocused();
  auto& items = items_->items_;
  // A stable sort keeps the relative order of items that compare equal.
  std::stable_sort(items.begin(), items.end(),
                   [&](const std::unique_ptr<TListItem>& a, const std::unique_ptr<TListItem>& b) {
                     return order(a.get(), b.get(), data) < 0;
                   });
  if (iconOptions_->AutoArrange()) arranged_ = false;
  // The native rows stay where they are and take the items in their new order.
  auto* view = static_cast<ListViewBridge*>(Widget());
  if (view == nullptr) return true;
  ++syncing_;
  // Instead of moving rows, each native row takes over the item now at its index, and UpdateRow
  // repaints it with that item's data and selection.
  for (int i = 0; i < view->topLevelItemCount() && i < items_->Count(); ++i) {
    QTreeWidgetItem* row = view->topLevelItem(i);
    TListItem* item = items_->Item(i);
    row->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(item)));
    item->row_ = row;
  }
  for (int i = 0; i < items_->Count(); ++i) {
    TListItem* item = items_->Item(i);
    if (item->row_ == nullptr) continue;
    UpdateRow(item);
    item->row_->setSelected(item->selected_);
  }
  --syncing_;
  // Sorting moves the current row to another item, so the item that was focused before is made
  // current again.
  SetItemFocused(focused);
  return true;
}

bool TCustomListView::StartEdit(TListItem* item) {
  auto* view = static_cast<ListViewBridge*>(Widget());
  // Editing is refused for a read-only view, without a window or row, or when OnEditing clears
  // allow; the result tells whether an editor actually opened.
  if (readOnly_ || view == nullptr || item->row_ == nullptr) return false;
  bool allow = true;
  OnEditing(this, item, allow);
  if (!allow) return false;
  if (!Focused() && CanFocus()) SetFocus();
  view->editItem(item->row_, 0);
  return IsEditing();
}

bool TCustomListView::IsEditing() const {
  auto* view = static_cast<ListViewBridge*>(Widget());
  return view != nullptr && view->Editor() != nullptr;
}

// In a MultiSelect view this is the first selected item in list order.
TListItem* TCustomListView::Selected() const {
  for (int i = 0; i < items_->Count(); ++i)
    if (items_->Item(i)->selected_) return items_->Item(i);
  return nullptr;
}

void TCustomListView::SetSelected(TListItem* value) {
  for (int i = 0; i < items_->Count(); ++i)
    if (items_->Item(i) != value) SelectItem(items_->Item(i), false);
  if (value != nullptr) SelectItem(value, true);
}

int TCustomListView::ItemIndex() const {
  TListItem* item = Selected();
  return item != nullptr ? item->Index() : -1;
}

int TCustomListView::SelCount() const {
  int count = 0;
  for (int i = 0; i < items_->Count(); ++i)
    if (items_->Item(i)->selected_) ++count;
  return count;
}

TListItem* TCustomListView::ItemFocused() const {
  auto* view = static_cast<ListViewBridge*>(Widget());
  return view != nullptr ? ItemOf(view->currentItem()) : nullptr;
}

void TCustomListView::SetItemFocused(TListItem* value) {
  auto* view = static_cast<ListViewBridge*>(Widget());
  if (view == nullptr) return;
  ++syncing_;
  // NoUpdate moves the focus without changing the selection.
  view->setCurrentItem(value != nullptr ? value->row_ : nullptr, 0, QItemSelectionModel::NoUpdate);
  --syncing_;
}

TListItem* TCustomListView::GetItemAt(int x, int y) {
  auto* view = static_cast<ListViewBridge*>(Widget());
  if (view == nullptr) return nullptr;
  // Items are searched from the last, so when cells overlap, the one painted last wins.
  if (IconStyle()) {
    // The picture or the caption; the last drawn lies on top.
    for (int i = items_->Count() - 1; i >= 0; --i) {
      TListItem* item = items_->Item(i);
      TRect cell, icon, label;
      IconParts(item, cell, icon, label);
      if (PtInRect(icon, Point(x, y)) || PtInRect(label, Point(x, y))) return item;
    }
    return nullptr;
  }
  // Client coordinates stand below the column headers; the rows' own coordinates start under them.
  const int headerHeight = view->isHeaderHidden() ? 0 : view->header()->height();
  return ItemOf(view->itemAt(QPoint(x, y - headerHeight)));
}

// Cached; UpdateRow, ItemGone and Rearrange clear cellValid_, because the small icons' cell width
// follows the longest caption.
TSize TCustomListView::IconCell() {
  if (!cellValid_) {
    cell_ = MeasureIconCell();
    cellValid_ = true;
  }
  return cell_;
}

TSize TCustomListView::MeasureIconCell() {
  const QFontMetrics metrics = MetricsOf(this);
  TCustomImageList* images = ViewImages();
  // For example, 32×32 images, a 13-pixel font and WrapText give a cell of max(75, 48) = 75 by 32
  // + 8 + 26 = 66.
  if (viewStyle_ == vsIcon) {
    const int w = images != nullptr ? images->Width() : 32;
    const int h = images != nullptr ? images->Height() : 32;
    const int lines = iconOptions_->WrapText() ? 2 : 1;
    return {std::max(kIconSpacing, w + 16), h + 8 + lines * metrics.height()};
  }
  const int w = images != nullptr ? images->Width() : 16;
  const int h = images != nullptr ? images->Height() : 16;
  int text = 0;
  for (int i = 0; i < items_->Count(); ++i)
    text =
        std::max(text, metrics.horizontalAdvance(ui_bridge::ToQString(items_->Item(i)->caption_)));
  // For example, 16-pixel images and a longest caption of 200 pixels, capped at 150, give a width
  // of 16 + 150 + 12 = 178; a 13-pixel font gives a height of max(16, 15) + 2 = 18.
  return {w + std::min(text, 2 * kIconSpacing) + 12, std::max(h, metrics.height() + 2) + 2};
}

void TCustomListView::IconParts(TListItem* item, TRect& cell, TRect& icon, TRect& label) {
  // Placing first ensures position_ is set for an item added since the last layout.
  PlaceItems();
  const QFontMetrics metrics = MetricsOf(this);
  const TSize size = IconCell();
  const TPoint offset = ScrollOffset();
  const int x = item->position_.X - offset.X, y = item->position_.Y - offset.Y;
  cell = Rect(x, y, x + size.cx, y + size.cy);
  TCustomImageList* images = ViewImages();
  const QString text = ui_bridge::ToQString(item->caption_);
  if (viewStyle_ == vsIcon) {
    const int w = images != nullptr ? images->Width() : 32;
    const int h = images != nullptr ? images->Height() : 32;
    // The picture is centred in the cell 2 pixels below its top: in a 75-wide cell a 32-wide
    // picture starts at x + 21.
    icon = Rect(x + (size.cx - w) / 2, y + 2, x + (size.cx - w) / 2 + w, y + 2 + h);
    // The caption under the picture: up to two lines when WrapText, else one cut short.
    const int room = size.cx - 4;
    int width = std::min(metrics.horizontalAdvance(text), room), height = metrics.height();
    if (iconOptions_->WrapText()) {
      const QRect wrapped =
          metrics.boundingRect(QRect(0, 0, room, 2 * metrics.height()),
                               Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
      width = std::min(wrapped.width(), room);
      height = std::min(wrapped.height(), 2 * metrics.height());
    }
    // The label is centred under the picture, 2 pixels wider on each side than its text, so
    // paintEvent's 2-pixel inset gets back to the text.
    const int left = x + (size.cx - width) / 2 - 2;
    label = Rect(left, icon.Bottom + 2, left + width + 4, icon.Bottom + 4 + height);
    return;
  }
  const int w = images != nullptr ? images->Width() : 16;
  const int h = images != nullptr ? images->Height() : 16;
  // The small picture sits 2 pixels from the cell's left and is centred vertically; the caption
  // follows 2 pixels to its right, with its width limited to what remains of the cell.
  icon = Rect(x + 2, y + (size.cy - h) / 2, x + 2 + w, y + (size.cy - h) / 2 + h);
  const int width = std::min(metrics.horizontalAdvance(text), size.cx - w - 12);
  const int top = y + (size.cy - metrics.height() - 2) / 2;
  label = Rect(icon.Right + 2, top, icon.Right + 6 + width, top + metrics.height() + 2);
}

TPoint TCustomListView::ScrollOffset() const {
  auto* view = static_cast<ListViewBridge*>(Widget());
  // Outside the icon views, items are not laid out by position, so there is no offset.
  if (view == nullptr || !IconStyle()) return Point(0, 0);
  return Point(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value());
}

TSize TCustomListView::IconContentSize() {
  PlaceItems();
  const TSize cell = IconCell();
  TSize size{0, 0};
  for (int i = 0; i < items_->Count(); ++i) {
    const TPoint p = items_->Item(i)->position_;
    // The content reaches the farthest cell edge plus the margin; an empty list has size 0 by 0.
    size.cx = std::max(size.cx, p.X + cell.cx + kIconMargin);
    size.cy = std::max(size.cy, p.Y + cell.cy + kIconMargin);
  }
  return size;
}

TSize TCustomListView::IconClient() const {
  auto* view = static_cast<ListViewBridge*>(Widget());
  // Before the window exists, the client size stands in for the viewport.
  if (view != nullptr) return {view->viewport()->width(), view->viewport()->height()};
  return {const_cast<TCustomListView*>(this)->ClientWidth(),
          const_cast<TCustomListView*>(this)->ClientHeight()};
}

void TCustomListView::FlowAll(bool byColumns) {
  const int count = items_->Count();
  const std::vector<TPoint> places =
      list_layout::FlowSlots(count, IconCell(), IconClient(), byColumns);
  for (int i = 0; i < count; ++i) {
    // FlowSlots returns one slot per item, so the indexes match.
    items_->Item(i)->position_ = places[static_cast<std::size_t>(i)];
    items_->Item(i)->placed_ = true;
  }
  arranged_ = true;
}

void TCustomListView::PlaceItems() {
  // iaLeft fills columns top to bottom; every other arrangement fills rows.
  const bool byColumns = iconOptions_->Arrangement() == iaLeft;
  const int count = items_->Count();
  // A full flow replaces every position; otherwise only the items not yet placed are given slots.
  if (!arranged_) {
    FlowAll(byColumns);
    return;
  }
  // Items that came since: the first free places in the flow, the others stay.
  std::set<std::pair<int, int>> used;
  bool fresh = false;
  for (int i = 0; i < count; ++i) {
    const TListItem* item = items_->Item(i);
    if (item->placed_)
      used.insert({item->position_.X, item->position_.Y});
    else
      fresh = true;
  }
  if (!fresh) return;
  const std::vector<TPoint> places =
      list_layout::FlowSlots(count, IconCell(), IconClient(), byColumns);
  std::size_t next = 0;
  for (int i = 0; i < count; ++i) {
    TListItem* item = items_->Item(i);
    if (item->placed_) continue;
    // Skips slots held by placed items, so a newcomer takes the first free slot in flow order.
    while (next < places.size() && used.count({places[next].X, places[next].Y}) != 0)
      ++next;
    // When no slot is left, the item lands at the top-left margin.
    item->position_ = next < places.size() ? places[next++] : Point(kIconMargin, kIconMargin);
    item->placed_ = true;
  }
}

void TCustomListView::Rearrange() {
  // Only marks the layout stale; PlaceItems reflows at the next paint, hit test or size query.
  arranged_ = false;
  cellValid_ = false;
  if (!IconStyle()) return;
  if (auto* view = static_cast<ListViewBridge*>(Widget())) view->IconsChanged();
}

void TCustomListView::Arrange(TListArrangement code) {
  // Unlike Rearrange, this flows the items at once, by columns for left and right alignment and by
  // rows otherwise.
  FlowAll(code == arAlignLeft || code == arAlignRight);
  if (auto* view = static_cast<ListViewBridge*>(Widget())) view->IconsChanged();
}

// Left and right look only at items with the same Y, and up and down only at items with the same
// X; the nearest one ahead wins. From (77, 2), Right picks (152, 2) over (227, 2).
TListItem* TCustomListView::IconNeighbour(TListItem* from, int key) {
  PlaceItems();
  const TPoint p = from->position_;
  TListItem* best = nullptr;
  int bestDistance = 0;
  for (int i = 0; i < items_->Count(); ++i) {
    TListItem* item = items_->Item(i);
    const TPoint q = item->position_;
    int distance = -1;
    if ((key == VK_LEFT || key == VK_RIGHT) && q.Y == p.Y)
      distance = key == VK_RIGHT ? q.X - p.X : p.X - q.X;
    if ((key == VK_UP || key == VK_DOWN) && q.X == p.X)
      distance = key == VK_DOWN ? q.Y - p.Y : p.Y - q.Y;
    if (item == from || distance <= 0) continue;
    if (best == nullptr || distance < bestDistance) {
      best = item;
      bestDistance = distance;
    }
  }
  return best;
}

void TCustomListView::IconChoose(TListItem* item, bool toggle) {
  auto* view = static_cast<ListViewBridge*>(Widget());
  if (view == nullptr || item->row_ == nullptr) return;
  // Selecting through the native rows with syncing_ at 0 lets itemSelectionChanged carry the
  // change into the items and OnSelectItem.
  view->setCurrentItem(item->row_, 0,
                       toggle ? QItemSelectionModel::Toggle : QItemSelectionModel::ClearAndSelect);
  item->MakeVisible(false);
  view->viewport()->update();
}

void TCustomListView::SetDropTarget(TListItem* value) {
  if (dropTarget_ == value) return;
  // Only the viewport repaints; the drop target's look comes from drawRow and paintEvent.
  dropTarget_ = value;
  if (auto* view = static_cast<ListViewBridge*>(Widget())) view->viewport()->update();
}

bool TCustomListView::DragOver(TObject* source, int x, int y, TDragState state) {
  // The item under the point, or null, is passed with the drag so that ui_views can decide
  // acceptance and the target.
  return ui_views::drag::ViewDragOver(this, GetItemAt(x, y), source, x, y, state);
}

void TCustomListView::DragDrop(TObject* source, int x, int y) {
  OnDragDrop(this, source, x, y);
}

void TCustomListView::SetViewStyle(TViewStyle value) {
  // The columns are applied first, because the native column count depends on the style; the
  // options then set icon sizes and the layout.
  viewStyle_ = value;
  ApplyColumns();
  ApplyOptions();
}

void TCustomListView::SetRowSelect(bool value) {
  rowSelect_ = value;
  ApplyOptions();
}

void TCustomListView::SetCheckboxes(bool value) {
  checkboxes_ = value;
  // UpdateRow sets or clears the checkable flag and the check state of every row.
  for (int i = 0; i < items_->Count(); ++i)
    UpdateRow(items_->Item(i));
}

void TCustomListView::SetMultiSelect(bool value) {
  multiSelect_ = value;
  ApplyOptions();
}

void TCustomListView::SetHideSelection(bool value) {
  hideSelection_ = value;
  ApplyOptions();
}

void TCustomListView::SetGridLines(bool value) {
  gridLines_ = value;
  if (Widget() != nullptr) static_cast<ListViewBridge*>(Widget())->viewport()->update();
}

void TCustomListView::SetShowColumnHeaders(bool value) {
  showColumnHeaders_ = value;
  ApplyColumns();
}

void TCustomListView::SetLargeImages(TCustomImageList* value) {
  SetPartner(this, largeImages_, value);
  // ApplyColumns rewrites every row, so the icons are taken from the new list.
  ApplyColumns();
  ApplyOptions();
}

void TCustomListView::SetSmallImages(TCustomImageList* value) {
  SetPartner(this, smallImages_, value);
  ApplyColumns();
  ApplyOptions();
}

void TCustomListView::Notification(TComponent* component, TOperation operation) {
  TWinControl::Notification(component, operation);
  if (operation != opRemove) return;
  // An image list being destroyed is let go of, so that no pointer to it remains.
  if (component == largeImages_) SetLargeImages(nullptr);
  if (component == smallImages_) SetSmallImages(nullptr);
}

void TCustomListView::Dispatch(TMessage& m) {
  // The drag handling gets each message first and can take it whole.
  if (ui_views::drag::Message(this, m)) return;
  TWinControl::Dispatch(m);
  // With AutoArrange, a resized icon view flows again to fit its new width.
  if (m.Msg == WM_SIZE && IconStyle() && iconOptions_->AutoArrange()) Rearrange();
  if (m.Msg == WM_LBUTTONDOWN)
    ui_views::drag::PressedOnItem(this, m, GetItemAt(m.XPos(), m.YPos()) != nullptr);
  // New fonts and colours change the metrics and the palette, which ApplyOptions passes to the
  // native view.
  if (m.Msg == CM_FONTCHANGED || m.Msg == CM_COLORCHANGED) ApplyOptions();
}

// Publishes the common control properties plus the view's own, and its events with their type
// names.
RP_IMPLEMENT_CLASS(TListView, TCustomListView) {
  ui_published::Control(c);
  c.Property("Checkboxes", &TListView::Checkboxes, &TListView::SetCheckboxes);
  c.Property("Columns", &TListView::Columns, &TListView::SetColumns);
  c.Property("DragMode", &TListView::DragMode, &TListView::SetDragMode, kDragModeNames);
  c.Property("GridLines", &TListView::GridLines, &TListView::SetGridLines);
  c.Property("HideSelection", &TListView::HideSelection, &TListView::SetHideSelection);
  c.Property("Items", &TListView::Items, &TListView::SetItems);
  c.Property("LargeImages", &TListView::LargeImages, &TListView::SetLargeImages);
  c.Property("MultiSelect", &TListView::MultiSelect, &TListView::SetMultiSelect);
  c.Property("ReadOnly", &TListView::ReadOnly, &TListView::SetReadOnly);
  c.Property("RowSelect", &TListView::RowSelect, &TListView::SetRowSelect);
  c.Property("ShowColumnHeaders", &TListView::ShowColumnHeaders, &TListView::SetShowColumnHeaders);
  c.Property("SmallImages", &TListView::SmallImages, &TListView::SetSmallImages);
  c.Property("IconOptions", &TListView::IconOptions, &TListView::SetIconOptions);
  c.Property("SortType", &TListView::SortType, &TListView::SetSortType, kSortTypeNames);
  c.Property("ViewStyle", &TListView::ViewStyle, &TListView::SetViewStyle, kViewStyleNames);
  c.template Event<void(TObject*, TListItem*, TItemChange)>("OnChange", "TLVChangeEvent",
                                                            &TListView::OnChange);
  c.template Event<void(TObject*, TObject*, int, int, TDragState, bool&)>(
      "OnDragOver", "TDragOverEvent", &TListView::OnDragOver);
  c.template Event<void(TObject*, TObject*, int, int)>("OnDragDrop", "TDragDropEvent",
                                                       &TListView::OnDragDrop);
  c.template Event<void(TObject*, TListColumn*)>("OnColumnClick", "TLVColumnClickEvent",
                                                 &TListView::OnColumnClick);
  c.template Event<void(TObject*, TListItem*, TListItem*, int, int&)>(
      "OnCompare", "TLVCompareEvent", &TListView::OnCompare);
  c.template Event<void(TObject*, TListItem*)>("OnDeletion", "TLVDeletedEvent",
                                               &TListView::OnDeletion);
  c.template Event<void(TObject*, TListItem*, AnsiString&)>("OnEdited", "TLVEditedEvent",
                                                            &TListView::OnEdited);
  c.template Event<void(TObject*, TListItem*, bool&)>("OnEditing", "TLVEditingEvent",
                                                      &TListView::OnEditing);
  c.template Event<void(TObject*, TListItem*, bool)>("OnSelectItem", "TLVSelectItemEvent",
                                                     &TListView::OnSelectItem);
}

TListView::TListView(TComponent* owner) : TCustomListView(owner) {}
