#pragma once
// Tab controls: a row of tabs over a display area. The tab control only reports which tab is
// chosen; the page control shows one of its tab sheets at a time.
#include "platform/ui/Controls.h"
#include "platform/rtl/StringLists.h"

#include <memory>
#include <vector>

class TCustomImageList;

enum TTabPosition { tpTop, tpBottom, tpLeft, tpRight };
inline constexpr TEnumNames<TTabPosition> kTabPositionNames{"TTabPosition",
                                                            "tpTop, tpBottom, tpLeft, tpRight"};
enum TTabStyle { tsTabs, tsButtons, tsFlatButtons };
inline constexpr TEnumNames<TTabStyle> kTabStyleNames{"TTabStyle",
                                                      "tsTabs, tsButtons, tsFlatButtons"};

using TTabChangingEvent = TEvent<void(TObject* Sender, bool& AllowChange)>;
using TTabGetImageEvent = TEvent<void(TObject* Sender, int TabIndex, int& ImageIndex)>;

namespace tab_layout {

// Where a tab stands in rows of tabs: its row (0 lies next to the display area) and its span
// along the row.
struct TTabPlace {
  int Row;
  int Start;
  int Extent;
};

// Fills rows of the given length with the tabs in their order (each row takes at least one tab)
// and stretches every row to the full length when there is more than one. The rows turn so that
// the selected tab's row lies next to the display area and the rows in front of it go behind,
// keeping their order.
std::vector<TTabPlace> Rows(const std::vector<int>& extents, int length, int selected,
                            int& rowCount);

} // namespace tab_layout

// The row of tabs and the frame of the display area over the native tab bar; what a tab stands
// for is the descendants' business.
class TCustomTabControl : public TWinControl {
  RP_DECLARE_CLASS(TCustomTabControl)
public:
  explicit TCustomTabControl(TComponent* owner);
  ~TCustomTabControl() override;

  TTabPosition TabPosition() const { return tabPosition_; }
  void SetTabPosition(TTabPosition value);
  bool HotTrack() const { return hotTrack_; }
  void SetHotTrack(bool value) { hotTrack_ = value; }
  // Tabs that do not fit one row go on in further rows.
  bool MultiLine() const { return multiLine_; }
  void SetMultiLine(bool value);
  // The pictures beside the tabs' captions (GetImageIndex chooses them).
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* value);
  // The number of rows of tabs.
  int RowCount();
  // The area inside the frame where the pages (or the tab control's children) go.
  TRect DisplayRect();
  // The tab under a client point, -1 when none.
  int IndexOfTabAt(int x, int y);
  TRect TabRect(int index);

  TNotifyEvent OnChange;
  TTabChangingEvent OnChanging;
  // May choose another picture for a tab than GetImageIndex's.
  TTabGetImageEvent OnGetImageIndex;

  void Dispatch(TMessage& message) override;
  void DefaultHandler(TMessage& message) override;
  void Notification(TComponent* component, TOperation operation) override;

protected:
  // The picture of a tab: the descendant's choice, then OnGetImageIndex's; -1 shows none.
  virtual int GetImageIndex(int tabIndex);
  virtual bool CanChange();
  virtual void Change() { OnChange(this); }
  // The tab row's texts and the chosen tab: descendants call it when either changes.
  void SetTabs(const std::vector<AnsiString>& captions, int index);
  // A tab chosen by the user (click, arrow keys, Ctrl+Tab): asks OnChanging, then moves.
  virtual void UserSelects(int tabIndex) = 0;
  // Ctrl+Tab: the next (or previous) tab after the chosen one, wrapping.
  virtual void SelectNextTab(bool goForward);
  int TabsCount() const { return static_cast<int>(captions_.size()); }
  QWidget* CreateWindowWidget(QWidget* parentWidget) override;
  void CreateWnd() override;
  void AdjustClientRect(TRect& rect) override;

private:
  // The tab row's rectangle (the frame of the display area lies around the rest).
  TRect TabRowRect();
  void PlaceTabRow();
  // The tabs' rectangles in several rows (MultiLine), in client coordinates.
  std::vector<TRect> MultiLineRects(int& rowCount);
  std::vector<AnsiString> captions_;
  int shownIndex_ = -1;
  TTabPosition tabPosition_ = tpTop;
  bool hotTrack_ = false;
  bool multiLine_ = false;
  TCustomImageList* images_ = nullptr;
};

class TTabControl : public TCustomTabControl {
  RP_DECLARE_CLASS(TTabControl)
public:
  explicit TTabControl(TComponent* owner);
  ~TTabControl() override;
  TStrings* Tabs() const { return tabs_.get(); }
  void SetTabs(TStrings* value) { tabs_->Assign(value); }
  int TabIndex() const { return tabIndex_; }
  // Set in code: no OnChanging or OnChange, as on the platform.
  void SetTabIndex(int value);

protected:
  void UserSelects(int tabIndex) override;

private:
  void TabsChanged(TObject*);
  std::unique_ptr<TStringList> tabs_;
  int tabIndex_ = -1;
};

class TPageControl;

class TTabSheet : public TWinControl {
  RP_DECLARE_CLASS(TTabSheet)
public:
  explicit TTabSheet(TComponent* owner);
  ~TTabSheet() override;
  TPageControl* PageControl() const { return pageControl_; }
  // Moves the sheet to another page control (its last page), nullptr takes it out.
  void SetPageControl(TPageControl* value);
  // The position among the page control's pages.
  int PageIndex() const;
  void SetPageIndex(int value);
  // The position of the sheet's tab in the tab row, -1 while it has none.
  int TabIndex() const;
  bool TabVisible() const { return tabVisible_; }
  void SetTabVisible(bool value);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int value);
  void SetParent(TWinControl* parent) override;

  TNotifyEvent OnShow;
  TNotifyEvent OnHide;

  void Dispatch(TMessage& message) override;

private:
  friend class TPageControl;
  TPageControl* pageControl_ = nullptr;
  bool tabVisible_ = true;
  int imageIndex_ = 0;
};

class TPageControl : public TCustomTabControl {
  RP_DECLARE_CLASS(TPageControl)
public:
  explicit TPageControl(TComponent* owner);
  ~TPageControl() override;

  int PageCount() const { return static_cast<int>(pages_.size()); }
  TTabSheet* Pages(int index) const;
  TTabSheet* ActivePage() const { return activePage_; }
  // Set in code: no OnChanging or OnChange, as on the platform.
  void SetActivePage(TTabSheet* page);
  int ActivePageIndex() const;
  void SetActivePageIndex(int value);
  // The next (or previous) page with a visible tab after CurrentPage, wrapping; nullptr when none.
  TTabSheet* FindNextPage(TTabSheet* currentPage, bool goForward, bool checkTabVisible) const;
  // As the user does it: OnChanging may refuse, OnChange follows.
  void SelectNextPage(bool goForward, bool checkTabVisible = true);

protected:
  void UserSelects(int tabIndex) override;
  void SelectNextTab(bool goForward) override { SelectNextPage(goForward); }
  int GetImageIndex(int tabIndex) override;

private:
  friend class TTabSheet;
  void InsertPage(TTabSheet* page);
  void RemovePage(TTabSheet* page);
  void MovePage(TTabSheet* page, int index);
  // The tab row from the pages whose tabs are visible.
  void UpdateTabs();
  int TabIndexOf(const TTabSheet* page) const;
  // Shows the page and hides the one shown before; the focus inside the old page moves along.
  void ShowPage(TTabSheet* page);
  std::vector<TTabSheet*> pages_;
  TTabSheet* activePage_ = nullptr;
};
