#pragma once
// Panel, image, splitter, timer and radio group.
#include "platform/ui/Controls.h"
#include "platform/ui/PlatformServices.h"
#include "platform/ui/StdCtrls.h"

#include <vector>

class TCustomPanel : public TCustomControl {
  RP_DECLARE_CLASS(TCustomPanel)
public:
  explicit TCustomPanel(TComponent* owner);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  TBevelCut BevelInner() const { return bevelInner_; }
  void SetBevelInner(TBevelCut value);
  TBevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut value);
  int BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(int value);
  void Dispatch(TMessage& message) override;

protected:
  void Paint() override;
  void AdjustClientRect(TRect& rect) override;

private:
  TAlignment alignment_ = taCenter;
  TBevelCut bevelInner_ = bvNone;
  TBevelCut bevelOuter_ = bvRaised;
  int bevelWidth_ = 1;
};

class TPanel : public TCustomPanel {
  RP_DECLARE_CLASS(TPanel)
public:
  explicit TPanel(TComponent* owner);
};

class TImage : public TGraphicControl {
  RP_DECLARE_CLASS(TImage)
public:
  explicit TImage(TComponent* owner);
  ~TImage() override;
  TPicture* Picture() const { return picture_.get(); }
  void SetPicture(TPicture* value) { picture_->Assign(value); }
  bool Stretch() const { return stretch_; }
  void SetStretch(bool value);
  bool Center() const { return center_; }
  void SetCenter(bool value);
  bool Proportional() const { return proportional_; }
  void SetProportional(bool value);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);
  void SetAutoSize(bool value) override;
  // Where the picture is drawn inside the control.
  TRect DestRect() const;

protected:
  void Paint() override;

private:
  void PictureChanged(TObject* sender);
  std::unique_ptr<TPicture> picture_;
  bool stretch_ = false;
  bool center_ = false;
  bool proportional_ = false;
  bool transparent_ = false;
};

// A surface the form paints itself in OnPaint, through the control's canvas.
class TPaintBox : public TGraphicControl {
  RP_DECLARE_CLASS(TPaintBox)
public:
  explicit TPaintBox(TComponent* owner);
  TNotifyEvent OnPaint;

protected:
  void Paint() override;
};

enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };
inline constexpr TEnumNames<TShapeType> kShapeTypeNames{
    "TShapeType", "stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle"};

// A geometric shape drawn with its own pen and brush.
class TShape : public TGraphicControl {
  RP_DECLARE_CLASS(TShape)
public:
  explicit TShape(TComponent* owner);
  ~TShape() override;
  TBrush* Brush() const { return brush_.get(); }
  void SetBrush(TBrush* value) { brush_->Assign(value); }
  TPen* Pen() const { return pen_.get(); }
  void SetPen(TPen* value) { pen_->Assign(value); }
  TShapeType Shape() const { return shape_; }
  void SetShape(TShapeType value);

protected:
  void Paint() override;

private:
  void StyleChanged(TObject* sender);
  std::unique_ptr<TBrush> brush_;
  std::unique_ptr<TPen> pen_;
  TShapeType shape_ = stRectangle;
};

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
inline constexpr TEnumNames<TBevelShape> kBevelShapeNames{
    "TBevelShape", "bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer"};
enum TBevelStyle { bsLowered, bsRaised };
inline constexpr TEnumNames<TBevelStyle> kBevelStyleNames{"TBevelStyle", "bsLowered, bsRaised"};

// A beveled box, frame or line.
class TBevel : public TGraphicControl {
  RP_DECLARE_CLASS(TBevel)
public:
  explicit TBevel(TComponent* owner);
  TBevelShape Shape() const { return shape_; }
  void SetShape(TBevelShape value);
  TBevelStyle Style() const { return style_; }
  void SetStyle(TBevelStyle value);

protected:
  void Paint() override;

private:
  TBevelShape shape_ = bsBox;
  TBevelStyle style_ = bsLowered;
};

// Calls OnTimer every Interval milliseconds while Enabled (through the platform services'
// timers, so tests drive it with their clock).
class TTimer : public TComponent {
  RP_DECLARE_CLASS(TTimer)
public:
  explicit TTimer(TComponent* owner);
  ~TTimer() override;
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  unsigned Interval() const { return interval_; }
  void SetInterval(unsigned value);
  TNotifyEvent OnTimer;
  void SetOnTimer(TNotifyEvent handler);

protected:
  virtual void Timer();

private:
  void UpdateTimer();
  bool enabled_ = true;
  unsigned interval_ = 1000;
  TTimerId timer_ = 0;
};

enum TResizeStyle { rsNone, rsLine, rsUpdate, rsPattern };
inline constexpr TEnumNames<TResizeStyle> kResizeStyleNames{"TResizeStyle",
                                                            "rsNone, rsLine, rsUpdate, rsPattern"};
using TCanResizeSizeEvent = TEvent<void(TObject* Sender, int& NewSize, bool& Accept)>;

// A bar between an aligned control and the rest of its parent: dragging it sizes that control
// (the neighbour on the bar's aligned side), between MinSize and what leaves the other aligned
// controls and MinSize for the rest. With AutoSnap a size at or below MinSize closes the control.
class TSplitter : public TGraphicControl {
  RP_DECLARE_CLASS(TSplitter)
public:
  explicit TSplitter(TComponent* owner);
  int MinSize() const { return minSize_; }
  void SetMinSize(int value) { minSize_ = value; }
  bool AutoSnap() const { return autoSnap_; }
  void SetAutoSnap(bool value) { autoSnap_ = value; }
  bool Beveled() const { return beveled_; }
  void SetBeveled(bool value);
  TResizeStyle ResizeStyle() const { return resizeStyle_; }
  void SetResizeStyle(TResizeStyle value) { resizeStyle_ = value; }
  TCanResizeSizeEvent OnCanResize;
  TNotifyEvent OnMoved;
  TNotifyEvent OnPaint;

protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void RequestAlign() override;
  virtual bool CanResize(int& newSize);
  virtual bool DoCanResize(int& newSize);
  // The control the bar sizes: the one that touches its aligned side.
  TControl* FindSizedControl();

private:
  void CalcSplitSize(int x, int y, int& newSize);
  void UpdateControlSize();
  TControl* control_ = nullptr;
  TPoint downPos_;
  int minSize_ = 30;
  int maxSize_ = 0;
  int newSize_ = 0;
  int oldSize_ = -1;
  bool autoSnap_ = true;
  bool beveled_ = false;
  TResizeStyle resizeStyle_ = rsPattern;
};

// A group box of radio buttons, one for each line of Items, laid out in Columns columns; the
// checked one is ItemIndex (-1: none). A button the user checks asks CanModify first.
class TCustomRadioGroup : public TCustomGroupBox {
  RP_DECLARE_CLASS(TCustomRadioGroup)
public:
  explicit TCustomRadioGroup(TComponent* owner);
  ~TCustomRadioGroup() override;

  TStrings* Items() const { return items_.get(); }
  void SetItems(TStrings* value) { items_->Assign(value); }
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int value);
  int Columns() const { return columns_; }
  void SetColumns(int value);
  // The button of an item (nullptr outside 0..Items->Count-1).
  TRadioButton* Buttons(int index) const;

  void SetBounds(int left, int top, int width, int height) override;
  void Dispatch(TMessage& message) override;

protected:
  // Whether a click may check another button (the data-aware group asks its data set).
  virtual bool CanModify() { return true; }
  // After the buttons followed a change of Items.
  virtual void ButtonsChanged() {}

private:
  void ItemsChanged(TObject* sender);
  void ArrangeButtons();
  void ButtonClick(TObject* sender);
  std::unique_ptr<TStringList> items_;
  std::vector<TRadioButton*> buttons_;
  int itemIndex_ = -1;
  int columns_ = 1;
  bool updating_ = false;
};
