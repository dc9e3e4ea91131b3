#pragma once
// The tool bar: a row of tool buttons (pictures from an image list, captions below them when
// asked), check buttons alone or in groups, separators and buttons with a drop-down menu.
#include "platform/ui/Controls.h"

#include <memory>
#include <vector>

class TCustomImageList;
class TPopupMenu;
class TBasicAction;
class TBasicActionLink;
class TToolBar;

enum TToolButtonStyle { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };
inline constexpr TEnumNames<TToolButtonStyle> kToolButtonStyleNames{
    "TToolButtonStyle", "tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider"};

class TToolButton : public TGraphicControl {
  RP_DECLARE_CLASS(TToolButton)
public:
  explicit TToolButton(TComponent* owner);
  ~TToolButton() override;

  TToolButtonStyle Style() const { return style_; }
  void SetStyle(TToolButtonStyle value);
  // A check button stays down; grouped check buttons side by side keep one down at a time.
  bool Down() const { return down_; }
  void SetDown(bool value);
  bool Grouped() const { return grouped_; }
  void SetGrouped(bool value) { grouped_ = value; }
  bool AllowAllUp() const { return allowAllUp_; }
  void SetAllowAllUp(bool value) { allowAllUp_ = value; }
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int value);
  TPopupMenu* DropdownMenu() const { return dropdownMenu_; }
  void SetDropdownMenu(TPopupMenu* value);
  // The button ends its row: the next one starts a new row below.
  bool Wrap() const { return wrap_; }
  void SetWrap(bool value);
  // The index among the tool bar's buttons, -1 without a tool bar.
  int Index() const;
  void SetParent(TWinControl* parent) override;
  // The action the button follows (caption, hint, enabled, checked as Down, visible, image)
  // and executes on a click; nullptr when none.
  TBasicAction* Action() const;
  void SetAction(TBasicAction* value);
  void Click() override;
  void Dispatch(TMessage& message) override;
  void Notification(TComponent* component, TOperation operation) override;

protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
  friend class TToolBar;
  TToolBar* ToolBar() const;
  // The drop-down arrow's part of the button.
  TRect ArrowRect();
  TToolButtonStyle style_ = tbsButton;
  bool down_ = false;
  bool grouped_ = false;
  bool allowAllUp_ = false;
  bool wrap_ = false;
  int imageIndex_ = -1;
  TPopupMenu* dropdownMenu_ = nullptr;
  std::unique_ptr<TBasicActionLink> actionLink_;
  bool pressed_ = false;  // the mouse holds the button down
  bool tracking_ = false; // a press is going on
  bool hot_ = false;
};

class TToolBar : public TWinControl {
  RP_DECLARE_CLASS(TToolBar)
public:
  explicit TToolBar(TComponent* owner);
  ~TToolBar() override;

  int ButtonCount() const { return static_cast<int>(buttons_.size()); }
  TToolButton* Buttons(int index) const;
  int ButtonWidth() const { return buttonWidth_; }
  void SetButtonWidth(int value);
  int ButtonHeight() const { return buttonHeight_; }
  void SetButtonHeight(int value);
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* value);
  // Captions below the pictures; the buttons grow to the widest caption.
  bool ShowCaptions() const { return showCaptions_; }
  void SetShowCaptions(bool value);
  // Flat buttons show their frame only under the mouse or while down.
  bool Flat() const { return flat_; }
  void SetFlat(bool value);
  int Indent() const { return indent_; }
  void SetIndent(int value);
  // Buttons that do not fit the bar's width go on to a new row.
  bool Wrapable() const { return wrapable_; }
  void SetWrapable(bool value);
  // The number of rows the buttons take.
  int RowCount() const { return rowCount_; }

  void Notification(TComponent* component, TOperation operation) override;
  void Dispatch(TMessage& message) override;

protected:
  QWidget* CreateWindowWidget(QWidget* parentWidget) override;
  void CreateWnd() override;
  // With AutoSize the bar is as high as its rows of buttons.
  void AdjustSize() override;

private:
  friend class TToolButton;
  void InsertButton(TToolButton* button);
  void RemoveButton(TToolButton* button);
  // Places the buttons side by side in their order, row after row.
  void ArrangeButtons();
  int RowsHeight();
  // The size of every button (separators aside).
  TSize ButtonSize();
  // The check button went down: the others of its group go up.
  void GroupChanged(TToolButton* button);
  std::vector<TToolButton*> buttons_;
  TCustomImageList* images_ = nullptr;
  int buttonWidth_ = 23;
  int buttonHeight_ = 22;
  int indent_ = 0;
  bool showCaptions_ = false;
  bool flat_ = false;
  bool wrapable_ = true;
  int rowCount_ = 1;
  bool arranging_ = false;
};
