// Tab control, page control and tab sheets over the native tab bar.
#include "platform/ui/Tabs.h"

#include "platform/ui/DeviceContext.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ItemViews.h"
#include "platform/ui/NativeBridge.h"
#include "platform/ui/Published.h"

#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOption>
#include <QtWidgets/QTabBar>

#include <algorithm>

namespace {

// The display area's frame keeps this distance to the pages, as the platform's does.
constexpr int kDisplayInset = 4;

QTabBar::Shape ShapeOf(TTabPosition position) {
  // tpTop and any other value map to the north shape.
  switch (position) {
  case tpBottom:
    return QTabBar::RoundedSouth;
  case tpLeft:
    return QTabBar::RoundedWest;
  case tpRight:
    return QTabBar::RoundedEast;
  default:
    return QTabBar::RoundedNorth;
  }
}

// The tab row is a native tab bar lying in the control's window. The control takes the clicks
// and keys itself (OnChanging may refuse a change), so the bar takes no input of its own; the
// window paints the display area's frame under it.
class TabBridge final : public ui_bridge::NativeBridge<QWidget> {
public:
  TabBridge(TWinControl* control, QWidget* parent)
      : NativeBridge<QWidget>(control, parent), bar(new QTabBar(this)) {
    // With drawBase off, the bar draws no base line of its own, and PaintNative draws the frame
    // instead; scroll buttons let a single row hold more tabs than fit.
    bar->setAttribute(Qt::WA_TransparentForMouseEvents);
    bar->setFocusPolicy(Qt::NoFocus);
    bar->setDrawBase(false);
    bar->setExpanding(false);
    bar->setUsesScrollButtons(true);
  }
  // Geometry comes from PlaceTabRow; the bar is hidden in multi-line mode but keeps the tab texts,
  // font, shape and current index that the painting reads.
  QTabBar* bar;
  // The display area's frame in this widget's coordinates, extended under the tab row; when empty,
  // nothing is painted.
  QRect frame;
  // In several rows the window draws the tabs itself (the native bar has one row only).
  bool multiLine = false;
  // Tab rectangles in this widget's coordinates, filled by PlaceTabRow only in multi-line mode;
  // icons holds one entry per caption, filled by CreateWnd.
  std::vector<QRect> rects;
  std::vector<QIcon> icons;

  bool NativeMessage(TMessage& m) override { return m.Msg == WM_PAINT; }

protected:
  void PaintNative(QPaintEvent*) override {
    if (frame.isEmpty()) return;
    QPainter p(this);
    QStyleOptionTabWidgetFrame option;
    option.initFrom(this);
    option.rect = frame;
    option.shape = bar->shape();
    // The selected tab rectangle lets the style open the frame's edge where the chosen tab meets
    // it; with no current tab (-1) an empty rectangle is passed.
    const int current = bar->currentIndex();
    if (multiLine) {
      QRect all;
      // In several rows, the tab bar area is the union of all tab rectangles.
      for (const QRect& r : rects)
        all |= r;
      option.tabBarSize = all.size();
      option.tabBarRect = all;
      option.selectedTabRect =
          current >= 0 && current < static_cast<int>(rects.size()) ? rects[current] : QRect();
    } else {
      option.tabBarSize = bar->size();
      option.tabBarRect = bar->geometry();
      option.selectedTabRect =
          current >= 0 ? bar->tabRect(current).translated(bar->pos()) : QRect();
    }
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &option, &p, this);
    if (!multiLine) return;
    // The chosen tab last: it overlaps its neighbours and the frame.
    for (int pass = 0; pass < 2; ++pass)
      for (int i = 0; i < static_cast<int>(rects.size()) && i < bar->count(); ++i) {
        // Pass 0 draws every tab except the current one, and pass 1 draws only the current one;
        // for example, with tabs 0..3 and tab 2 current, the order is 0, 1, 3, 2.
        if ((i == current) != (pass == 1)) continue;
        QStyleOptionTab tab;
        tab.initFrom(this);
        tab.fontMetrics = bar->fontMetrics();
        tab.shape = bar->shape();
        // The style draws the shapes below and beside the page mirrored about the tab's own
        // origin, as the native bar paints them: each tab is drawn at its place by the painter.
        tab.rect = QRect(QPoint(0, 0), rects[i].size());
        tab.text = bar->tabText(i);
        if (i < static_cast<int>(icons.size())) tab.icon = icons[i];
        tab.iconSize = bar->iconSize();
        // Every tab is drawn as a middle tab with the focus state cleared, so no tab gets end-cap
        // shapes or a focus rectangle.
        tab.position = QStyleOptionTab::Middle;
        if (i == current) tab.state |= QStyle::State_Selected;
        tab.state &= ~QStyle::State_HasFocus;
        p.save();
        p.setFont(bar->font());
        p.translate(rects[i].topLeft());
        style()->drawControl(QStyle::CE_TabBarTab, &tab, &p, this);
        p.restore();
      }
  }
};

TabBridge* BridgeOf(const TWinControl* control) {
  // The widget is the TabBridge made by CreateWindowWidget; callers that may run before the window
  // exists check the result for nullptr.
  return static_cast<TabBridge*>(control->Widget());
}

// A tab's size as the style makes it for a caption and a picture of the given size.
QSize TabSize(const TFont& font, TTabPosition position, const QString& text, QSize icon) {
  // QApplication::style() needs an application object, so one is ensured before the style is asked
  // for metrics.
  ui_bridge::EnsureApplication();
  QStyle* style = QApplication::style();
  QFontMetrics metrics(ui_graphics::ToQFont(font));
  QStyleOptionTab option;
  option.shape = ShapeOf(position);
  option.text = text;
  option.fontMetrics = metrics;
  option.iconSize = icon;
  const int vertical = style->pixelMetric(QStyle::PM_TabBarTabVSpace, &option, nullptr);
  const int horizontal = style->pixelMetric(QStyle::PM_TabBarTabHSpace, &option, nullptr);
  // Width is the text advance plus the style's horizontal tab space, and height is the font height
  // plus the vertical space; a picture adds its width plus 4 and can raise the height. For
  // example, text of 40 px, a space of 24 and a 16x16 icon give a width of 84 before the style's
  // own sizing.
  int width = metrics.horizontalAdvance(text) + horizontal;
  int height = metrics.height();
  if (!icon.isEmpty()) {
    width += icon.width() + 4;
    height = std::max(height, icon.height());
  }
  return style->sizeFromContents(QStyle::CT_TabBarTab, &option, QSize(width, height + vertical),
                                 nullptr);
}

QSize IconSize(TCustomImageList* images) {
  return images != nullptr ? QSize(images->Width(), images->Height()) : QSize();
}

// The thickness of the tab row for the font: a tab's height as the style sizes it.
int TabRowThickness(const TFont& font, TTabPosition position, TCustomImageList* images) {
  // Only the height matters, so a one-letter caption stands for every tab.
  return TabSize(font, position, QStringLiteral("X"), IconSize(images)).height();
}

} // namespace

namespace tab_layout {

std::vector<TTabPlace> Rows(const std::vector<int>& extents, int length, int selected,
                            int& rowCount) {
  // Wraps the tabs greedily into rows of at most length; each place holds the tab's row, its start
  // along the row and its extent.
  std::vector<TTabPlace> places(extents.size());
  std::vector<std::pair<std::size_t, std::size_t>> rows; // first, end
  std::size_t first = 0;
  int used = 0;
  for (std::size_t i = 0; i < extents.size(); ++i) {
    // A tab opens a new row when adding it would overflow, but every row keeps at least one tab.
    // So a tab longer than length sits alone; for example, extents {50, 60, 70} with length 120
    // give rows [0,2) and [2,3).
    if (i > first && used + extents[i] > length) {
      rows.emplace_back(first, i);
      first = i;
      used = 0;
    }
    used += extents[i];
  }
  if (first < extents.size()) rows.emplace_back(first, extents.size());
  // No extents leave no rows, yet the row count reported is still 1.
  rowCount = std::max(1, static_cast<int>(rows.size()));
  const int count = static_cast<int>(rows.size());
  // The selected tab's row becomes row 0; a selection outside every row (such as -1) leaves row 0
  // as it is.
  int selectedRow = 0;
  for (int r = 0; r < count; ++r)
    if (selected >= static_cast<int>(rows[r].first) && selected < static_cast<int>(rows[r].second))
      selectedRow = r;
  for (int r = 0; r < count; ++r) {
    const auto [from, to] = rows[static_cast<std::size_t>(r)];
    int total = 0;
    for (std::size_t i = from; i < to; ++i)
      total += extents[i];
    // The spare length goes to the row's tabs in proportion to their size, the rest of the
    // division to the last one, so the row ends exactly at the far edge.
    const int spare = count > 1 ? std::max(0, length - total) : 0;
    int start = 0, given = 0;
    for (std::size_t i = from; i < to; ++i) {
      int extra =
          total > 0 ? static_cast<int>(static_cast<long long>(spare) * extents[i] / total) : 0;
      if (i + 1 == to) extra = spare - given;
      given += extra;
      // The rows are rotated so the selected row is 0: with 3 rows and the selection in row 2,
      // rows 2, 0 and 1 become 0, 1 and 2.
      places[i] = {(r - selectedRow + count) % count, start, extents[i] + extra};
      start += extents[i] + extra;
    }
  }
  return places;
}

} // namespace tab_layout

// ---------------------------------------------------------------------------------------------
// TCustomTabControl

RP_IMPLEMENT_CLASS(TCustomTabControl, TWinControl) {}

TCustomTabControl::TCustomTabControl(TComponent* owner) : TWinControl(owner) {
  SetControlStyle({csAcceptsControls, csDoubleClicks});
  SetBounds(0, 0, 289, 193);
  SetTabStop(true);
}

TCustomTabControl::~TCustomTabControl() = default;

QWidget* TCustomTabControl::CreateWindowWidget(QWidget* parentWidget) {
  return new TabBridge(this, parentWidget);
}

// Rebuilds the native bar from captions_, shownIndex_, the font, the position and the images;
// existing tabs are reused, and extra tabs are removed from the end.
void TCustomTabControl::CreateWnd() {
  TabBridge* bridge = BridgeOf(this);
  QTabBar* bar = bridge->bar;
  bridge->FillBackground(Color(), Font()->Color());
  // Signals stay blocked while the tabs are rebuilt, so the bar's own change notifications do not
  // fire; the earlier blocking state is restored afterwards.
  const bool blocked = bar->blockSignals(true);
  bar->setFont(ui_graphics::ToQFont(*Font()));
  bar->setShape(ShapeOf(tabPosition_));
  bar->setIconSize(IconSize(images_));
  while (bar->count() > static_cast<int>(captions_.size()))
    bar->removeTab(bar->count() - 1);
  bridge->icons.clear();
  for (std::size_t i = 0; i < captions_.size(); ++i) {
    const int index = static_cast<int>(i);
    const QString text = ui_bridge::ToQString(captions_[i]);
    if (index < bar->count())
      bar->setTabText(index, text);
    else
      bar->addTab(text);
    // Each tab's picture index goes through GetImageIndex, so OnGetImageIndex is asked once per
    // tab on every rebuild.
    bridge->icons.push_back(images_ != nullptr ? ui_views::ImageIcon(images_, GetImageIndex(index))
                                               : QIcon());
    bar->setTabIcon(index, bridge->icons.back());
  }
  bar->setCurrentIndex(shownIndex_);
  bar->blockSignals(blocked);
  bridge->multiLine = multiLine_;
  // In multi-line mode the native bar is hidden, and PaintNative draws the tabs from the
  // rectangles PlaceTabRow computes.
  bar->setVisible(!multiLine_);
  PlaceTabRow();
}

std::vector<TRect> TCustomTabControl::MultiLineRects(int& rowCount) {
  // For left and right tabs, rows run along the height, so the height is the length a row may
  // fill.
  const bool across = tabPosition_ == tpLeft || tabPosition_ == tpRight;
  const QSize icon = IconSize(images_);
  std::vector<int> extents;
  for (const AnsiString& caption : captions_)
    extents.push_back(TabSize(*Font(), tabPosition_, ui_bridge::ToQString(caption), icon).width());
  const std::vector<tab_layout::TTabPlace> places =
      tab_layout::Rows(extents, across ? Height() : Width(), shownIndex_, rowCount);
  // Row 0 (the selected row) always lies next to the display area, and higher rows lie farther
  // out. With top tabs, 2 rows and a thickness of 20, row 0 spans y 20..40 and row 1 spans y
  // 0..20; bottom, left and right mirror this from their own edge.
  const int t = TabRowThickness(*Font(), tabPosition_, images_);
  const int w = Width(), h = Height(), rows = rowCount;
  std::vector<TRect> rects;
  for (const tab_layout::TTabPlace& p : places) {
    const int a = p.Start, b = p.Start + p.Extent;
    switch (tabPosition_) {
    case tpBottom:
      rects.push_back(Rect(a, h - (rows - p.Row) * t, b, h - (rows - p.Row - 1) * t));
      break;
    case tpLeft:
      rects.push_back(Rect((rows - 1 - p.Row) * t, a, (rows - p.Row) * t, b));
      break;
    case tpRight:
      rects.push_back(Rect(w - (rows - p.Row) * t, a, w - (rows - p.Row - 1) * t, b));
      break;
    default:
      rects.push_back(Rect(a, (rows - 1 - p.Row) * t, b, (rows - p.Row) * t));
      break;
    }
  }
  return rects;
}

int TCustomTabControl::RowCount() {
  // Without multi-line mode or without tabs there is one row; otherwise the whole layout is
  // computed just to count the rows.
  if (!multiLine_ || captions_.empty()) return 1;
  int rows = 1;
  MultiLineRects(rows);
  return rows;
}

void TCustomTabControl::SetMultiLine(bool value) {
  if (multiLine_ == value) return;
  multiLine_ = value;
  // Realign follows because the number of rows, and so the display area the children fill, can
  // change.
  ReapplyWindow();
  Realign();
}

void TCustomTabControl::SetImages(TCustomImageList* value) {
  if (!SetPartner(this, images_, value)) return;
  ReapplyWindow();
  Realign();
}

void TCustomTabControl::Notification(TComponent* component, TOperation operation) {
  TWinControl::Notification(component, operation);
  // The pointer is dropped when the image list goes away, and the tabs are rebuilt without
  // pictures so nothing reads the removed list.
  if (operation == opRemove && component == images_) {
    images_ = nullptr;
    ReapplyWindow();
    Realign();
  }
}

int TCustomTabControl::GetImageIndex(int tabIndex) {
  // By default a tab's picture index is its tab index; OnGetImageIndex may replace it through the
  // reference.
  int index = tabIndex;
  OnGetImageIndex(this, tabIndex, index);
  return index;
}

TRect TCustomTabControl::TabRowRect() {
  const int w = Width(), h = Height();
  // The row is one tab height per row, clamped so it never exceeds the control's size.
  const int thickness = TabRowThickness(*Font(), tabPosition_, images_) * RowCount();
  switch (tabPosition_) {
  case tpBottom:
    return Rect(0, std::max(0, h - thickness), w, h);
  case tpLeft:
    return Rect(0, 0, std::min(w, thickness), h);
  case tpRight:
    return Rect(std::max(0, w - thickness), 0, w, h);
  default:
    return Rect(0, 0, w, std::min(h, thickness));
  }
}

TRect TCustomTabControl::DisplayRect() {
  const TRect row = TabRowRect();
  TRect frame = Rect(0, 0, Width(), Height());
  switch (tabPosition_) {
  case tpBottom:
    frame.Bottom = row.Top;
    break;
  case tpLeft:
    frame.Left = row.Right;
    break;
  case tpRight:
    frame.Right = row.Left;
    break;
  default:
    frame.Top = row.Bottom;
    break;
  }
  // The area left beside the tab row is inset on every side and collapsed rather than inverted
  // when too small. For example, a 289x193 control with a 24-pixel top row gives (4, 28, 285,
  // 189).
  InflateRect(frame, -kDisplayInset, -kDisplayInset);
  if (frame.Right < frame.Left) frame.Right = frame.Left;
  if (frame.Bottom < frame.Top) frame.Bottom = frame.Top;
  return frame;
}

void TCustomTabControl::PlaceTabRow() {
  TabBridge* bridge = BridgeOf(this);
  // Before the window exists there is nothing to place.
  if (bridge == nullptr) return;
  const TRect row = TabRowRect();
  bridge->bar->setGeometry(ui_bridge::ToQRect(row));
  bridge->rects.clear();
  if (multiLine_) {
    int rows = 1;
    for (const TRect& r : MultiLineRects(rows))
      bridge->rects.push_back(ui_bridge::ToQRect(r));
  }
  // The frame runs under the tab row's edge, so the chosen tab joins it.
  const int overlap = bridge->style()->pixelMetric(QStyle::PM_TabBarBaseOverlap, nullptr, bridge);
  TRect frame = DisplayRect();
  // The inset is undone so the frame reaches the control's edges, then the frame is pushed under
  // the tab row by the style's overlap.
  InflateRect(frame, kDisplayInset, kDisplayInset);
  switch (tabPosition_) {
  case tpBottom:
    frame.Bottom += overlap;
    break;
  case tpLeft:
    frame.Left -= overlap;
    break;
  case tpRight:
    frame.Right += overlap;
    break;
  default:
    frame.Top -= overlap;
    break;
  }
  bridge->frame = ui_bridge::ToQRect(frame);
  bridge->update();
}

void TCustomTabControl::AdjustClientRect(TRect& rect) {
  // Children are aligned inside the display area, so an alClient tab sheet fills exactly the
  // frame's interior.
  rect = DisplayRect();
}

void TCustomTabControl::SetTabPosition(TTabPosition value) {
  if (tabPosition_ == value) return;
  tabPosition_ = value;
  ReapplyWindow();
  Realign();
}

int TCustomTabControl::IndexOfTabAt(int x, int y) {
  if (multiLine_) {
    int rows = 1;
    const std::vector<TRect> rects = MultiLineRects(rows);
    for (std::size_t i = 0; i < rects.size(); ++i)
      if (PtInRect(rects[i], Point(x, y))) return static_cast<int>(i);
    return -1;
  }
  TabBridge* bridge = BridgeOf(this);
  if (bridge == nullptr) return -1;
  // The point is mapped from the window into the bar's coordinates; QTabBar::tabAt answers -1
  // outside every tab.
  return bridge->bar->tabAt(bridge->bar->mapFrom(bridge, QPoint(x, y)));
}

TRect TCustomTabControl::TabRect(int index) {
  if (multiLine_) {
    int rows = 1;
    const std::vector<TRect> rects = MultiLineRects(rows);
    return index >= 0 && index < static_cast<int>(rects.size())
               ? rects[static_cast<std::size_t>(index)]
               : Rect(0, 0, 0, 0);
  }
  TabBridge* bridge = BridgeOf(this);
  if (bridge == nullptr || index < 0 || index >= bridge->bar->count()) return Rect(0, 0, 0, 0);
  return ui_bridge::FromQRect(bridge->bar->tabRect(index).translated(bridge->bar->pos()));
}

void TCustomTabControl::SetTabs(const std::vector<AnsiString>& captions, int index) {
  // The row count is taken before the captions change, so a change in rows can be detected
  // afterwards.
  const int rows = RowCount();
  captions_ = captions;
  shownIndex_ = index;
  ReapplyWindow();
  // More or fewer rows move the display area.
  if (RowCount() != rows) Realign();
}

bool TCustomTabControl::CanChange() {
  bool allow = true;
  OnChanging(this, allow);
  return allow;
}

void TCustomTabControl::SelectNextTab(bool goForward) {
  const int count = TabsCount();
  if (count == 0) return;
  // Stepping back adds count-1 so the modulo never goes negative: with 3 tabs, going back from tab
  // 0 gives 2; with no tab shown, the first tab is chosen.
  const int next = shownIndex_ < 0 ? 0 : (shownIndex_ + (goForward ? 1 : count - 1)) % count;
  UserSelects(next);
}

void TCustomTabControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
  case CM_DIALOGKEY:
    // Ctrl+Tab and Ctrl+Shift+Tab turn the tabs while the focus is on or inside the control.
    if (m.CharCode() == VK_TAB && GetKeyState(VK_CONTROL) < 0) {
      TCustomForm* form = GetParentForm(this);
      TWinControl* focused = form != nullptr ? form->ActiveControl() : nullptr;
      if (focused != nullptr && ContainsControl(focused)) {
        SelectNextTab(GetKeyState(VK_SHIFT) >= 0);
        m.Result = 1;
        return;
      }
    }
    TWinControl::Dispatch(m);
    return;
  case WM_GETDLGCODE:
    // Asking for arrow keys keeps them from moving the dialog's focus, so they reach WM_KEYDOWN in
    // DefaultHandler.
    m.Result = DLGC_WANTARROWS;
    return;
  case WM_SIZE:
    TWinControl::Dispatch(m);
    // The tab row and frame are placed after the inherited handling has applied the new size.
    PlaceTabRow();
    return;
  case CM_FONTCHANGED:
    TWinControl::Dispatch(m);
    // A font change alters the tab sizes, so the tabs are rebuilt and the display area realigned.
    ReapplyWindow();
    Realign();
    return;
  case CM_COLORCHANGED:
    TWinControl::Dispatch(m);
    ReapplyWindow();
    return;
  default:
    TWinControl::Dispatch(m);
    return;
  }
}

void TCustomTabControl::DefaultHandler(TMessage& m) {
  switch (m.Msg) {
  case WM_LBUTTONDOWN:
  case WM_LBUTTONDBLCLK: {
    // Clicks outside every tab do nothing; a click on a tab takes the focus first, and a click on
    // the shown tab only focuses.
    const int index = IndexOfTabAt(m.XPos(), m.YPos());
    if (index >= 0) {
      if (CanFocus() && !Focused()) SetFocus();
      if (index != shownIndex_) UserSelects(index);
    }
    return;
  }
  case WM_KEYDOWN: {
    const int key = m.CharCode();
    const int count = TabsCount();
    int next = shownIndex_;
    // The arrows stop at the ends rather than wrapping; with no tab shown, Right or Down picks tab
    // 0, and with no tabs at all, End's -1 is rejected by the next >= 0 test.
    if (key == VK_LEFT || key == VK_UP) next = std::max(0, shownIndex_ - 1);
    if (key == VK_RIGHT || key == VK_DOWN) next = std::min(count - 1, shownIndex_ + 1);
    if (key == VK_HOME) next = 0;
    if (key == VK_END) next = count - 1;
    if (next != shownIndex_ && next >= 0) UserSelects(next);
    return;
  }
  default:
    TWinControl::DefaultHandler(m);
    return;
  }
}

// ---------------------------------------------------------------------------------------------
// TTabControl

RP_IMPLEMENT_CLASS(TTabControl, TCustomTabControl) {
  ui_published::Control(c);
  c.Property("HotTrack", &TTabControl::HotTrack, &TTabControl::SetHotTrack);
  c.Property("Images", &TTabControl::Images, &TTabControl::SetImages);
  c.Property("MultiLine", &TTabControl::MultiLine, &TTabControl::SetMultiLine);
  c.Property("TabIndex", &TTabControl::TabIndex, &TTabControl::SetTabIndex);
  c.Property("TabPosition", &TTabControl::TabPosition, &TTabControl::SetTabPosition,
             kTabPositionNames);
  c.Property("Tabs", &TTabControl::Tabs, &TTabControl::SetTabs);
  c.template Event<void(TObject*)>("OnChange", "TNotifyEvent", &TTabControl::OnChange);
  c.template Event<void(TObject*, bool&)>("OnChanging", "TTabChangingEvent",
                                          &TTabControl::OnChanging);
  c.template Event<void(TObject*, int, int&)>("OnGetImageIndex", "TTabGetImageEvent",
                                              &TTabControl::OnGetImageIndex);
}

TTabControl::TTabControl(TComponent* owner)
    : TCustomTabControl(owner), tabs_(std::make_unique<TStringList>()) {
  // Every edit of the Tabs list rebuilds the captions through TabsChanged.
  tabs_->OnChange = TNotifyEvent(this, &TTabControl::TabsChanged);
}

TTabControl::~TTabControl() {
  // The string list is destroyed after this body, so its change event is cut first to keep it from
  // calling into this control.
  tabs_->OnChange = nullptr;
}

void TTabControl::TabsChanged(TObject*) {
  const int count = tabs_->Count();
  // The native control keeps a chosen tab while there are any.
  if (tabIndex_ >= count) tabIndex_ = count - 1;
  if (tabIndex_ < 0 && count > 0) tabIndex_ = 0;
  std::vector<AnsiString> captions;
  for (int i = 0; i < count; ++i)
    captions.push_back(tabs_->Strings(i));
  TCustomTabControl::SetTabs(captions, tabIndex_);
}

void TTabControl::SetTabIndex(int value) {
  // Out-of-range values are ignored; -1 is accepted but becomes 0 again while there are tabs.
  if (value < -1 || value >= tabs_->Count()) return;
  tabIndex_ = value;
  TabsChanged(nullptr);
}

void TTabControl::UserSelects(int tabIndex) {
  if (tabIndex == tabIndex_ || tabIndex < 0 || tabIndex >= tabs_->Count()) return;
  // Only user selections ask OnChanging and then call Change; setting TabIndex directly does
  // neither.
  if (!CanChange()) return;
  SetTabIndex(tabIndex);
  Change();
}

// ---------------------------------------------------------------------------------------------
// TTabSheet

RP_IMPLEMENT_CLASS(TTabSheet, TWinControl) {
  c.Property("Caption", &TTabSheet::Caption, &TTabSheet::SetCaption, "TCaption");
  c.Property("Color", &TTabSheet::Color, &TTabSheet::SetColor, "TColor");
  c.Property("Enabled", &TTabSheet::Enabled, &TTabSheet::SetEnabled);
  c.Property("Font", &TTabSheet::Font, &TTabSheet::SetFont);
  c.Property("ImageIndex", &TTabSheet::ImageIndex, &TTabSheet::SetImageIndex);
  c.Property("PageControl", &TTabSheet::PageControl, &TTabSheet::SetPageControl);
  c.Property("PageIndex", &TTabSheet::PageIndex, &TTabSheet::SetPageIndex);
  c.Property("ParentFont", &TTabSheet::ParentFont, &TTabSheet::SetParentFont);
  c.Property("TabIndex", &TTabSheet::TabIndex);
  c.Property("TabVisible", &TTabSheet::TabVisible, &TTabSheet::SetTabVisible);
  c.template Event<void(TObject*)>("OnEnter", "TNotifyEvent", &TTabSheet::OnEnter);
  c.template Event<void(TObject*)>("OnExit", "TNotifyEvent", &TTabSheet::OnExit);
  c.template Event<void(TObject*)>("OnHide", "TNotifyEvent", &TTabSheet::OnHide);
  c.template Event<void(TObject*)>("OnShow", "TNotifyEvent", &TTabSheet::OnShow);
  ui_published::MouseEvents(c);
}

TTabSheet::TTabSheet(TComponent* owner) : TWinControl(owner) {
  SetControlStyle({csAcceptsControls, csClickEvents, csDoubleClicks});
  // A sheet starts hidden, and its page control makes it visible when it becomes the shown page.
  SetAlign(alClient);
  SetVisible(false);
}

TTabSheet::~TTabSheet() {
  // Leaving the page control lets it pick another page to show and rebuild its tabs.
  if (pageControl_ != nullptr) pageControl_->RemovePage(this);
}

void TTabSheet::SetParent(TWinControl* parent) {
  // The sheet leaves its old page control before being reparented, and joins a new one only when
  // the parent is a page control that does not already hold it.
  if (pageControl_ != nullptr && parent != pageControl_) pageControl_->RemovePage(this);
  TWinControl::SetParent(parent);
  auto* pageControl = dynamic_cast<TPageControl*>(parent);
  if (pageControl != nullptr && pageControl_ != pageControl) pageControl->InsertPage(this);
}

void TTabSheet::SetPageControl(TPageControl* value) {
  SetParent(value);
}

int TTabSheet::PageIndex() const {
  if (pageControl_ == nullptr) return -1;
  const auto& pages = pageControl_->pages_;
  // pageControl_ is set only while the sheet is in that control's list, so the result is always in
  // range.
  return static_cast<int>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TTabSheet::SetPageIndex(int value) {
  if (pageControl_ != nullptr) pageControl_->MovePage(this, value);
}

void TTabSheet::SetImageIndex(int value) {
  if (imageIndex_ == value) return;
  imageIndex_ = value;
  // The page control rebuilds its tabs, which asks for every tab's picture again.
  if (pageControl_ != nullptr) pageControl_->UpdateTabs();
}

int TTabSheet::TabIndex() const {
  return pageControl_ != nullptr ? pageControl_->TabIndexOf(this) : -1;
}

// Hiding a page's tab also moves the display to the next page whose tab is visible, or to none.
void TTabSheet::SetTabVisible(bool value) {
  if (tabVisible_ == value) return;
  tabVisible_ = value;
  if (pageControl_ == nullptr) return;
  // A page whose tab goes cannot stay the shown one.
  if (!value && pageControl_->ActivePage() == this)
    pageControl_->ShowPage(pageControl_->FindNextPage(this, true, true));
  pageControl_->UpdateTabs();
}

void TTabSheet::Dispatch(TMessage& m) {
  switch (m.Msg) {
  case CM_TEXTCHANGED:
    TWinControl::Dispatch(m);
    if (pageControl_ != nullptr) pageControl_->UpdateTabs();
    return;
  case CM_SHOWINGCHANGED:
    TWinControl::Dispatch(m);
    if (Showing())
      OnShow(this);
    else
      OnHide(this);
    return;
  default:
    TWinControl::Dispatch(m);
    return;
  }
}

// ---------------------------------------------------------------------------------------------
// TPageControl

RP_IMPLEMENT_CLASS(TPageControl, TCustomTabControl) {
  ui_published::Control(c);
  c.Property("ActivePage", &TPageControl::ActivePage, &TPageControl::SetActivePage);
  c.Property("ActivePageIndex", &TPageControl::ActivePageIndex, &TPageControl::SetActivePageIndex);
  c.Property("HotTrack", &TPageControl::HotTrack, &TPageControl::SetHotTrack);
  c.Property("Images", &TPageControl::Images, &TPageControl::SetImages);
  c.Property("MultiLine", &TPageControl::MultiLine, &TPageControl::SetMultiLine);
  c.Property("PageCount", &TPageControl::PageCount);
  c.Property("TabPosition", &TPageControl::TabPosition, &TPageControl::SetTabPosition,
             kTabPositionNames);
  c.template Event<void(TObject*)>("OnChange", "TNotifyEvent", &TPageControl::OnChange);
  c.template Event<void(TObject*, bool&)>("OnChanging", "TTabChangingEvent",
                                          &TPageControl::OnChanging);
  c.template Event<void(TObject*, int, int&)>("OnGetImageIndex", "TTabGetImageEvent",
                                              &TPageControl::OnGetImageIndex);
}

TPageControl::TPageControl(TComponent* owner) : TCustomTabControl(owner) {}

TPageControl::~TPageControl() {
  // The sheets may outlive the page control for a moment (their owner frees them).
  for (TTabSheet* page : pages_)
    page->pageControl_ = nullptr;
  pages_.clear();
  activePage_ = nullptr;
}

TTabSheet* TPageControl::Pages(int index) const {
  // A bad index raises EListError instead of reading outside pages_.
  if (index < 0 || index >= PageCount())
    throw EListError(FormatErrorText(SListIndexError(), {index}));
  return pages_[static_cast<std::size_t>(index)];
}

void TPageControl::InsertPage(TTabSheet* page) {
  pages_.push_back(page);
  page->pageControl_ = this;
  UpdateTabs();
  // The first page shows until the program chooses another.
  if (activePage_ == nullptr && page->TabVisible()) ShowPage(page);
}

void TPageControl::RemovePage(TTabSheet* page) {
  auto it = std::find(pages_.begin(), pages_.end(), page);
  if (it == pages_.end()) return;
  if (page == activePage_) {
    // The next page with a visible tab is shown; FindNextPage returns this page itself when it is
    // the only one, and then no page is shown.
    TTabSheet* next = FindNextPage(page, true, true);
    ShowPage(next != page ? next : nullptr);
  }
  pages_.erase(std::find(pages_.begin(), pages_.end(), page));
  page->pageControl_ = nullptr;
  UpdateTabs();
}

void TPageControl::MovePage(TTabSheet* page, int index) {
  auto it = std::find(pages_.begin(), pages_.end(), page);
  if (it == pages_.end()) return;
  pages_.erase(it);
  // The clamp runs after the erase, so the largest index puts the page last: with 3 pages, moving
  // one to 10 clamps to 2.
  index = std::clamp(index, 0, PageCount());
  pages_.insert(pages_.begin() + index, page);
  UpdateTabs();
}

int TPageControl::TabIndexOf(const TTabSheet* page) const {
  // Only pages with a visible tab are counted: for pages A, B (tab hidden) and C, C is tab 1 and B
  // gives -1.
  int tab = 0;
  for (const TTabSheet* p : pages_) {
    if (!p->TabVisible()) continue;
    if (p == page) return tab;
    ++tab;
  }
  return -1;
}

void TPageControl::UpdateTabs() {
  std::vector<AnsiString> captions;
  for (TTabSheet* p : pages_)
    if (p->TabVisible()) captions.push_back(p->Caption());
  // The tab index is that of the active page, or -1 when there is none or its tab is hidden.
  SetTabs(captions, TabIndexOf(activePage_));
}

int TPageControl::ActivePageIndex() const {
  auto it = std::find(pages_.begin(), pages_.end(), activePage_);
  // This index counts every page, hidden tabs included, unlike TabIndexOf.
  return it == pages_.end() ? -1 : static_cast<int>(it - pages_.begin());
}

void TPageControl::SetActivePageIndex(int value) {
  SetActivePage(value >= 0 && value < PageCount() ? pages_[static_cast<std::size_t>(value)]
                                                  : nullptr);
}

void TPageControl::SetActivePage(TTabSheet* page) {
  // Pages of another page control are ignored; unlike the user's selections, this asks neither
  // OnChanging nor Change.
  if (page != nullptr && page->PageControl() != this) return;
  ShowPage(page);
}

void TPageControl::ShowPage(TTabSheet* page) {
  if (page == activePage_) return;
  TTabSheet* old = activePage_;
  TCustomForm* form = GetParentForm(this);
  TWinControl* focused = form != nullptr ? form->ActiveControl() : nullptr;
  // Whether the focus sits inside the old page is decided before the switch, while that page is
  // still shown.
  const bool focusInOld = old != nullptr && focused != nullptr && old->ContainsControl(focused);
  activePage_ = page;
  if (page != nullptr) {
    // The new page is shown before the old one is hidden, so the display area is never left
    // without a page.
    page->BringToFront();
    page->SetVisible(true);
  }
  if (focusInOld) {
    // The focus goes to the new page's first control, else to the tabs.
    TWinControl* next =
        page != nullptr ? page->FindNextControl(nullptr, true, true, false) : nullptr;
    if (next != nullptr && next->CanFocus())
      next->SetFocus();
    else if (CanFocus())
      SetFocus();
  }
  if (old != nullptr) old->SetVisible(false);
  UpdateTabs();
}

TTabSheet* TPageControl::FindNextPage(TTabSheet* currentPage, bool goForward,
                                      bool checkTabVisible) const {
  const int count = PageCount();
  if (count == 0) return nullptr;
  auto it = std::find(pages_.begin(), pages_.end(), currentPage);
  // A page not in the list starts the search one step before the first page in the chosen
  // direction: forward starts at count-1 and lands on 0, backward starts at 0 and lands on
  // count-1.
  int start =
      it == pages_.end() ? (goForward ? count - 1 : 0) : static_cast<int>(it - pages_.begin());
  int i = start;
  // count steps visit every page once, the starting page last, so the page itself is returned when
  // no other qualifies.
  for (int n = 0; n < count; ++n) {
    i = (i + (goForward ? 1 : count - 1)) % count;
    TTabSheet* p = pages_[static_cast<std::size_t>(i)];
    if (!checkTabVisible || p->TabVisible()) return p;
  }
  return nullptr;
}

void TPageControl::SelectNextPage(bool goForward, bool checkTabVisible) {
  TTabSheet* page = FindNextPage(activePage_, goForward, checkTabVisible);
  if (page == nullptr || page == activePage_ || !CanChange()) return;
  ShowPage(page);
  Change();
}

int TPageControl::GetImageIndex(int tabIndex) {
  int index = -1;
  // The page whose visible tab has this index gives its ImageIndex; with no such page the index is
  // -1 before OnGetImageIndex.
  for (TTabSheet* p : pages_)
    if (TabIndexOf(p) == tabIndex) index = p->ImageIndex();
  OnGetImageIndex(this, tabIndex, index);
  return index;
}

void TPageControl::UserSelects(int tabIndex) {
  // The tab index is mapped back to its page through TabIndexOf, so pages with hidden tabs are
  // skipped; an index with no page does nothing.
  for (TTabSheet* p : pages_)
    if (TabIndexOf(p) == tabIndex) {
      if (p == activePage_ || !CanChange()) return;
      ShowPage(p);
      Change();
      return;
    }
}
