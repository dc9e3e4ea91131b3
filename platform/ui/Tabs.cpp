// Tab control, page control and tab sheets over the native tab bar.
#include "platform/ui/Tabs.h"

#include "platform/ui/DeviceContext.h"
#include "platform/ui/Forms.h"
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
    bar->setAttribute(Qt::WA_TransparentForMouseEvents);
    bar->setFocusPolicy(Qt::NoFocus);
    bar->setDrawBase(false);
    bar->setExpanding(false);
    bar->setUsesScrollButtons(true);
  }
  QTabBar* bar;
  QRect frame;

  bool NativeMessage(TMessage& m) override { return m.Msg == WM_PAINT; }

protected:
  void PaintNative(QPaintEvent*) override {
    if (frame.isEmpty()) return;
    QPainter p(this);
    QStyleOptionTabWidgetFrame option;
    option.initFrom(this);
    option.rect = frame;
    option.shape = bar->shape();
    option.tabBarSize = bar->size();
    option.tabBarRect = bar->geometry();
    option.selectedTabRect = bar->currentIndex() >= 0
                                 ? bar->tabRect(bar->currentIndex()).translated(bar->pos())
                                 : QRect();
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &option, &p, this);
  }
};

TabBridge* BridgeOf(const TWinControl* control) {
  return static_cast<TabBridge*>(control->Widget());
}

// The thickness of the tab row for the font: a tab's height as the style sizes it.
int TabRowThickness(const TFont& font, TTabPosition position) {
  ui_bridge::EnsureApplication();
  QStyle* style = QApplication::style();
  QFontMetrics metrics(ui_graphics::ToQFont(font));
  QStyleOptionTab option;
  option.shape = ShapeOf(position);
  option.text = QStringLiteral("X");
  option.fontMetrics = metrics;
  const int vertical = style->pixelMetric(QStyle::PM_TabBarTabVSpace, &option, nullptr);
  const int horizontal = style->pixelMetric(QStyle::PM_TabBarTabHSpace, &option, nullptr);
  const QSize size = style->sizeFromContents(
      QStyle::CT_TabBarTab, &option,
      QSize(metrics.horizontalAdvance(option.text) + horizontal, metrics.height() + vertical),
      nullptr);
  return size.height();
}

} // namespace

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

void TCustomTabControl::CreateWnd() {
  TabBridge* bridge = BridgeOf(this);
  QTabBar* bar = bridge->bar;
  bridge->FillBackground(Color(), Font()->Color());
  const bool blocked = bar->blockSignals(true);
  bar->setFont(ui_graphics::ToQFont(*Font()));
  bar->setShape(ShapeOf(tabPosition_));
  while (bar->count() > static_cast<int>(captions_.size()))
    bar->removeTab(bar->count() - 1);
  for (std::size_t i = 0; i < captions_.size(); ++i) {
    const QString text = ui_bridge::ToQString(captions_[i]);
    if (static_cast<int>(i) < bar->count())
      bar->setTabText(static_cast<int>(i), text);
    else
      bar->addTab(text);
  }
  bar->setCurrentIndex(shownIndex_);
  bar->blockSignals(blocked);
  PlaceTabRow();
}

TRect TCustomTabControl::TabRowRect() {
  const int w = Width(), h = Height();
  const int thickness = TabRowThickness(*Font(), tabPosition_);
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
  InflateRect(frame, -kDisplayInset, -kDisplayInset);
  if (frame.Right < frame.Left) frame.Right = frame.Left;
  if (frame.Bottom < frame.Top) frame.Bottom = frame.Top;
  return frame;
}

void TCustomTabControl::PlaceTabRow() {
  TabBridge* bridge = BridgeOf(this);
  if (bridge == nullptr) return;
  const TRect row = TabRowRect();
  bridge->bar->setGeometry(ui_bridge::ToQRect(row));
  // The frame runs under the tab row's edge, so the chosen tab joins it.
  const int overlap = bridge->style()->pixelMetric(QStyle::PM_TabBarBaseOverlap, nullptr, bridge);
  TRect frame = DisplayRect();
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
  rect = DisplayRect();
}

void TCustomTabControl::SetTabPosition(TTabPosition value) {
  if (tabPosition_ == value) return;
  tabPosition_ = value;
  ReapplyWindow();
  Realign();
}

int TCustomTabControl::IndexOfTabAt(int x, int y) {
  TabBridge* bridge = BridgeOf(this);
  if (bridge == nullptr) return -1;
  return bridge->bar->tabAt(bridge->bar->mapFrom(bridge, QPoint(x, y)));
}

TRect TCustomTabControl::TabRect(int index) {
  TabBridge* bridge = BridgeOf(this);
  if (bridge == nullptr || index < 0 || index >= bridge->bar->count()) return Rect(0, 0, 0, 0);
  return ui_bridge::FromQRect(bridge->bar->tabRect(index).translated(bridge->bar->pos()));
}

void TCustomTabControl::SetTabs(const std::vector<AnsiString>& captions, int index) {
  captions_ = captions;
  shownIndex_ = index;
  ReapplyWindow();
}

bool TCustomTabControl::CanChange() {
  bool allow = true;
  OnChanging(this, allow);
  return allow;
}

void TCustomTabControl::SelectNextTab(bool goForward) {
  const int count = TabsCount();
  if (count == 0) return;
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
    m.Result = DLGC_WANTARROWS;
    return;
  case WM_SIZE:
    TWinControl::Dispatch(m);
    PlaceTabRow();
    return;
  case CM_FONTCHANGED:
    TWinControl::Dispatch(m);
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
  ui_published::Geometry(c);
  ui_published::Look(c);
  ui_published::MouseEvents(c);
  ui_published::FocusAndKeys(c);
  c.Property("HotTrack", &TTabControl::HotTrack, &TTabControl::SetHotTrack);
  c.Property("TabIndex", &TTabControl::TabIndex, &TTabControl::SetTabIndex);
  c.Property("TabPosition", &TTabControl::TabPosition, &TTabControl::SetTabPosition, "TTabPosition",
             {"tpTop", "tpBottom", "tpLeft", "tpRight"});
  c.Property("Tabs", &TTabControl::Tabs, &TTabControl::SetTabs);
  c.template Event<void(TObject*)>("OnChange", "TNotifyEvent", &TTabControl::OnChange);
  c.template Event<void(TObject*, bool&)>("OnChanging", "TTabChangingEvent",
                                          &TTabControl::OnChanging);
}

TTabControl::TTabControl(TComponent* owner)
    : TCustomTabControl(owner), tabs_(std::make_unique<TStringList>()) {
  tabs_->OnChange = TNotifyEvent(this, &TTabControl::TabsChanged);
}

TTabControl::~TTabControl() {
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
  if (value < -1 || value >= tabs_->Count()) return;
  tabIndex_ = value;
  TabsChanged(nullptr);
}

void TTabControl::UserSelects(int tabIndex) {
  if (tabIndex == tabIndex_ || tabIndex < 0 || tabIndex >= tabs_->Count()) return;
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
  SetAlign(alClient);
  SetVisible(false);
}

TTabSheet::~TTabSheet() {
  if (pageControl_ != nullptr) pageControl_->RemovePage(this);
}

void TTabSheet::SetParent(TWinControl* parent) {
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
  return static_cast<int>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TTabSheet::SetPageIndex(int value) {
  if (pageControl_ != nullptr) pageControl_->MovePage(this, value);
}

int TTabSheet::TabIndex() const {
  return pageControl_ != nullptr ? pageControl_->TabIndexOf(this) : -1;
}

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
  ui_published::Geometry(c);
  ui_published::Look(c);
  ui_published::MouseEvents(c);
  ui_published::FocusAndKeys(c);
  c.Property("ActivePage", &TPageControl::ActivePage, &TPageControl::SetActivePage);
  c.Property("ActivePageIndex", &TPageControl::ActivePageIndex, &TPageControl::SetActivePageIndex);
  c.Property("HotTrack", &TPageControl::HotTrack, &TPageControl::SetHotTrack);
  c.Property("PageCount", &TPageControl::PageCount);
  c.Property("TabPosition", &TPageControl::TabPosition, &TPageControl::SetTabPosition,
             "TTabPosition", {"tpTop", "tpBottom", "tpLeft", "tpRight"});
  c.template Event<void(TObject*)>("OnChange", "TNotifyEvent", &TPageControl::OnChange);
  c.template Event<void(TObject*, bool&)>("OnChanging", "TTabChangingEvent",
                                          &TPageControl::OnChanging);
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
  index = std::clamp(index, 0, PageCount());
  pages_.insert(pages_.begin() + index, page);
  UpdateTabs();
}

int TPageControl::TabIndexOf(const TTabSheet* page) const {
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
  SetTabs(captions, TabIndexOf(activePage_));
}

int TPageControl::ActivePageIndex() const {
  auto it = std::find(pages_.begin(), pages_.end(), activePage_);
  return it == pages_.end() ? -1 : static_cast<int>(it - pages_.begin());
}

void TPageControl::SetActivePageIndex(int value) {
  SetActivePage(value >= 0 && value < PageCount() ? pages_[static_cast<std::size_t>(value)]
                                                  : nullptr);
}

void TPageControl::SetActivePage(TTabSheet* page) {
  if (page != nullptr && page->PageControl() != this) return;
  ShowPage(page);
}

void TPageControl::ShowPage(TTabSheet* page) {
  if (page == activePage_) return;
  TTabSheet* old = activePage_;
  TCustomForm* form = GetParentForm(this);
  TWinControl* focused = form != nullptr ? form->ActiveControl() : nullptr;
  const bool focusInOld = old != nullptr && focused != nullptr && old->ContainsControl(focused);
  activePage_ = page;
  if (page != nullptr) {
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
  int start =
      it == pages_.end() ? (goForward ? count - 1 : 0) : static_cast<int>(it - pages_.begin());
  int i = start;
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

void TPageControl::UserSelects(int tabIndex) {
  for (TTabSheet* p : pages_)
    if (TabIndexOf(p) == tabIndex) {
      if (p == activePage_ || !CanChange()) return;
      ShowPage(p);
      Change();
      return;
    }
}
