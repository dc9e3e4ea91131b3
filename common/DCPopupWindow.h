#pragma once
// Floating windows of the choice edit family: a non-activating popup placed relative to its
// owner control and kept on the desktop, the error balloon built on it, and the combo box's
// drop-down list.
#include "common/IEditButton.h"
#include "platform/rtl/StringLists.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/ListBoxes.h"

#include <vector>

#include <memory>

// Placement modes.
enum : std::uint8_t {
  PlaceAtRect = 0,        // the popup rectangle's own top-left
  PlaceBelow = 1,         // below the owner, left-aligned
  PlaceBelowRight = 2,    // below the owner, right-aligned
  PlaceAtClientPoint = 3, // the rectangle's top-left as a client point of the owner
  PlaceBeside = 4         // right of the owner
};

// Where a popup goes: the owner's outer rectangle and client origin (screen), the popup's size.
struct TPopupPlacementInput {
  bool HasOwner = false;
  std::uint8_t Mode = PlaceBelow;
  TRect PopupRect; // screen coordinates (mode 3: client coordinates of the owner)
  TRect OwnerRect; // the owner's outer rectangle on the screen
  TPoint OwnerClientOrigin;
  bool Clamp = true;
  TRect Desktop;
};
// The popup's top-left; Side gets -1 (no owner, mode 0) or the clamping side bits 0..3.
TPoint PlacePopupPoint(const TPopupPlacementInput& input, int& side);
// Places a popup window at its point and returns the side code (-1 on failure).
int PlacePopup(TWinControl* window, std::uint8_t mode, const TRect& rect, TControl* owner,
               bool clamp);

class TDCPopupWindow : public TCustomControl {
  RP_DECLARE_CLASS(TDCPopupWindow)
public:
  explicit TDCPopupWindow(TComponent* owner);
  ~TDCPopupWindow() override;

  TControl* OwnerControl() const { return ownerControl_; }
  void SetOwnerControl(TControl* control) { ownerControl_ = control; }
  std::uint8_t Placement() const { return placement_; }
  void SetPlacement(std::uint8_t mode);
  bool Clamp() const { return clamp_; }
  void SetClamp(bool value) { clamp_ = value; }
  const TRect& PopupRect() const { return popupRect_; }
  bool Shown() const { return shown_; }
  int Side() const { return side_; }

  virtual void SetPopupSide(int side) { side_ = side; }
  virtual void Popup();
  virtual void ClosePopup();

  void SetBounds(int left, int top, int width, int height) override;
  void Dispatch(TMessage& message) override;

protected:
  bool DesktopWindow() const override { return true; }
  TControl* ownerControl_ = nullptr;

private:
  std::uint8_t placement_ = PlaceBelow;
  bool clamp_ = true;
  TRect popupRect_;
  bool shown_ = false;
  int side_ = -1;
};

// The error balloon of the choice edits.
class TDCMessageWindow : public TDCPopupWindow {
  RP_DECLARE_CLASS(TDCMessageWindow)
public:
  explicit TDCMessageWindow(TComponent* owner);
  ~TDCMessageWindow() override;

  // 0 plain, 1 error (warning icon), 2 keeps colour and icon.
  void SetKind(int kind);
  int Kind() const { return kind_; }
  void SetAutoHide(bool value) { autoHide_ = value; }
  bool AutoHide() const { return autoHide_; }
  void SetDisplayTime(unsigned milliseconds) { displayTime_ = milliseconds; }
  unsigned DisplayTime() const { return displayTime_; }
  // 0 rectangle, 1 rounded, 2 rounded with a pointer.
  void SetShape(int shape);
  int Shape() const { return shape_; }
  void SetMaxWidth(int value);
  TI_EditButtons* Buttons() const { return buttons_.get(); }
  void StartHideTimer(unsigned milliseconds);
  void StopHideTimer();
  bool HideTimerRunning() const { return timer_->Enabled(); }
  // The pointer's side as the last placement gave it (0 left, 2 right, 4 centre; 1 and 3 none).
  void SetPopupSide(int side) override;
  void Popup() override;
  void ClosePopup() override;
  // Lays the balloon out for its text, kind and shape.
  void Layout();
  // The balloon's outline (window coordinates), as its window region is built.
  HRGN CreateShapeRegion() const;
  void Dispatch(TMessage& message) override;

  static constexpr TColor BalloonColor = 0xEFFFFF;
  static constexpr int CornerRadius = 7, PointerHeight = 8, IconGap = 6;

protected:
  void Paint() override;

private:
  void HideTimerFired(TObject* sender);
  TPoint TextOrigin() const;
  // Moves the button row (its bounds given) below the text of the given height.
  void PlaceButtonRow(const TRect& row, int textHeight);
  bool HasPointer() const { return shape_ == 2 && (Side() == 0 || Side() == 2 || Side() == 4); }
  TSize textSize_;
  std::unique_ptr<TI_EditButtons> buttons_;
  std::unique_ptr<TBitmap> icon_;
  bool iconOn_ = false;
  int kind_ = 0;
  TRect margins_{4, 2, 2, 2};
  bool autoHide_ = false;
  unsigned displayTime_ = 2000;
  std::unique_ptr<TTimer> timer_;
  int shape_ = 0;
  int maxWidth_ = 0;
};

// The combo box's drop-down list: owner-drawn rows, hot tracking, a frame in the non-client
// area.
class TDCPopupListBox : public TCustomControl {
  RP_DECLARE_CLASS(TDCPopupListBox)
public:
  explicit TDCPopupListBox(TComponent* owner);
  ~TDCPopupListBox() override;

  TStrings* Items() const { return items_.get(); }
  void SetItems(TStrings* value);
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int value);
  int TopIndex() const { return topIndex_; }
  void SetTopIndex(int value);
  int ItemHeight() const { return itemHeight_; }
  void SetItemHeight(int value);
  int VisibleRows() const { return visibleRows_; }
  void SetVisibleRows(int value) { visibleRows_ = std::max(1, value); }
  // 0 none, 1 a black line, 2 raised edges.
  void SetFrameStyle(int style);
  int FrameStyle() const { return frameStyle_; }
  int FrameWidth() const { return frameWidth_; }
  std::uint8_t Placement() const { return placement_; }
  void SetPlacement(std::uint8_t mode) { placement_ = mode; }
  bool Shown() const { return shown_; }
  int Side() const { return side_; }
  // Sizes the list for its rows, places it below its owner and shows it.
  void ShowList();
  void ClosePopup();
  // The row at a client point (-1 outside the items).
  int ItemAtPos(TPoint point) const;
  // The height of each row (Control is the list), asked when the list shows; rows keep
  // ItemHeight while it is unassigned.
  TMeasureItemEvent OnMeasureItem;
  // Draws a row on Canvas (its colours already set for its state); the default draws the text.
  TDrawItemEvent OnDrawItem;
  TNotifyEvent OnSelectionChange;

  void SetBounds(int left, int top, int width, int height) override;
  void Dispatch(TMessage& message) override;

protected:
  bool DesktopWindow() const override { return true; }
  void Paint() override;

private:
  void ScrollIntoView();
  void MeasureItems();
  int RowHeight(int index) const {
    return index >= 0 && index < static_cast<int>(heights_.size()) ? heights_[size_t(index)]
                                                                   : itemHeight_;
  }
  std::unique_ptr<TStringList> items_;
  int itemIndex_ = -1;
  int topIndex_ = 0;
  int itemHeight_ = 16;
  bool itemHeightSet_ = false;
  std::vector<int> heights_; // by item, once measured
  int visibleRows_ = 8;
  int frameStyle_ = 1;
  int frameWidth_ = 1;
  std::uint8_t placement_ = PlaceBelow;
  bool clamp_ = true;
  bool shown_ = false;
  int side_ = -1;
};
