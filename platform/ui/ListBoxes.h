#pragma once
// The list box: a self-drawn list control of the layer with the platform's owner drawing. Each
// visible item is drawn through WM_DRAWITEM to the parent window, which hands it back to the
// list as CN_DRAWITEM (the platform's reflection); owner-draw-variable lists ask each item's
// height through WM_MEASUREITEM the same way. The list answers the LB_ messages, scrolls with
// its own vertical scroll bar in the non-client area and notifies its parent with LBN_.
#include "platform/rtl/StringLists.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ScrollBars.h"

#include <memory>
#include <vector>

enum TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };
inline constexpr TEnumNames<TListBoxStyle> kListBoxStyleNames{
    "TListBoxStyle", "lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable"};
enum TOwnerDrawStateFlag {
  odSelected,
  odGrayed,
  odDisabled,
  odChecked,
  odFocused,
  odDefault,
  odHotLight,
  odInactive,
  odNoAccel,
  odNoFocusRect,
  odReserved1,
  odReserved2,
  odComboBoxEdit
};
using TOwnerDrawState = TSet<TOwnerDrawStateFlag>;

using TDrawItemEvent =
    TEvent<void(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State)>;
using TMeasureItemEvent = TEvent<void(TWinControl* Control, int Index, int& Height)>;

class TListBoxStrings;

class TCustomListBox : public TWinControl {
  RP_DECLARE_CLASS(TCustomListBox)
public:
  explicit TCustomListBox(TComponent* owner);
  ~TCustomListBox() override;

  TStrings* Items() const;
  void SetItems(TStrings* value);
  int Count() const;
  // With MultiSelect the item with the focus rectangle (the caret), else the selected item.
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int value);
  // With MultiSelect each item carries its own selected state; ExtendedSelect chooses how the
  // mouse and keys change it (click alone, Ctrl toggles, Shift extends from the anchor) against
  // the plain toggling of a click or the space bar.
  bool MultiSelect() const { return multiSelect_; }
  void SetMultiSelect(bool value);
  bool ExtendedSelect() const { return extendedSelect_; }
  void SetExtendedSelect(bool value) { extendedSelect_ = value; }
  // An index outside the items raises the list's index error.
  bool Selected(int index) const;
  void SetSelected(int index, bool value);
  // The number of selected items; -1 for a list without MultiSelect.
  int SelCount() const;
  int TopIndex() const { return topIndex_; }
  void SetTopIndex(int value);
  // The fixed item height (owner-draw-variable lists measure each item, this is the default).
  int ItemHeight() const { return itemHeight_; }
  void SetItemHeight(int value);
  TListBoxStyle Style() const { return style_; }
  void SetStyle(TListBoxStyle value);
  TCanvas* Canvas() const { return canvas_.get(); }
  // The item at a client point; -1 when none (with existing False, the position after the last
  // item counts as Count).
  int ItemAtPos(TPoint pos, bool existing);
  // The item's rectangle in client coordinates (also for items scrolled out of view).
  TRect ItemRect(int index);
  // Items that fit into the client area from TopIndex on.
  int VisibleRows();

  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;

  void Dispatch(TMessage& message) override;
  // The list's window class: the LB_ messages, keys, mouse selection, wheel and scroll bar.
  void DefaultHandler(TMessage& message) override;

protected:
  // Draws one item on Canvas: OnDrawItem, or the text on the selection colours.
  virtual void DrawItem(int index, TRect rect, TOwnerDrawState state);
  virtual void MeasureItem(int index, int& height);
  void PaintWindow(HDC dc) override;
  void CreateWnd() override;
  // Per-item state of descendants (the check list's marks) follows the lines: called after a
  // line was inserted at index or deleted from it (-1: all lines cleared), or two exchanged.
  virtual void ItemInserted(int) {}
  virtual void ItemDeleted(int) {}
  virtual void ItemsExchanged(int, int) {}
  // Asks every item's height again (owner-draw-variable lists whose heights follow the width).
  void MeasureItems();

private:
  friend class TListBoxStrings;
  // The selected states follow their lines, then descendants hear of the change.
  void LineInserted(int index);
  void LineDeleted(int index);
  void LinesExchanged(int index1, int index2);
  void ItemsChanged(TObject* sender);
  int HeightOf(int index) const;
  int ContentHeight() const;
  bool ScrollBarShown();
  TRect ScrollBarRect();
  void ScrollTo(int top);
  void Select(int index, bool notify);
  void Notify(unsigned code);
  ui_scroll::ScrollState ScrollBarState();
  void DrawScrollBar(HDC dc);
  void ScrollBarClick(TPoint windowPoint);
  // A scroll bar request (SB_...; position for the thumb codes).
  void ScrollByCode(int code, int position);
  // The default handling by kind of message: the list's own scroll bar in the non-client area,
  // keys and mouse, the LB_ messages; each returns false for a message of another kind.
  bool ScrollBarMessage(TMessage& m);
  bool InputMessage(TMessage& m);
  bool ListMessage(TMessage& m);
  // The thumb follows the captured mouse (client point) from where it was grabbed.
  void DragThumb(TPoint clientPoint, unsigned code);
  bool KeyMove(std::uint16_t key);
  // Mouse and key selection of a MultiSelect list: the caret moves to index; extend selects
  // from the anchor to it, toggle flips it, neither selects it alone.
  void MultiChoose(int index, bool extend, bool toggle, bool keepOthers);
  void SelectRange(int from, int to, bool keepOthers);
  bool IsSelectedRow(int index) const;

  std::unique_ptr<TListBoxStrings> items_;
  std::unique_ptr<TControlCanvas> canvas_;
  std::vector<int> heights_; // owner-draw-variable only
  int itemIndex_ = -1;
  std::vector<bool> selected_; // per item, MultiSelect only
  int anchor_ = -1;
  bool multiSelect_ = false;
  bool extendedSelect_ = true;
  int topIndex_ = 0;
  // Where the thumb was grabbed, from its top (-1: no thumb drag).
  int thumbGrab_ = -1;
  int itemHeight_ = 16;
  TListBoxStyle style_ = lbStandard;
};

class TListBox : public TCustomListBox {
  RP_DECLARE_CLASS(TListBox)
public:
  explicit TListBox(TComponent* owner);
};
