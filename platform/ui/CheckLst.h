#pragma once
// The check list box: the layer's self-drawn list with a check box before every line. A click on
// the box or the space key steps the focused line's mark (unchecked, checked, and grey between
// them when AllowGrayed) and fires OnClickCheck; disabled lines are drawn grey and keep their mark.
#include "platform/ui/ListBoxes.h"
#include "platform/ui/StdCtrls.h"

#include <vector>

class TCheckListBox : public TCustomListBox {
  RP_DECLARE_CLASS(TCheckListBox)
public:
  explicit TCheckListBox(TComponent* owner);

  // Indexes outside the lines raise EListError.
  bool Checked(int index) const { return State(index) == cbChecked; }
  void SetChecked(int index, bool value);
  TCheckBoxState State(int index) const;
  void SetState(int index, TCheckBoxState value);
  bool ItemEnabled(int index) const;
  void SetItemEnabled(int index, bool value);
  bool AllowGrayed() const { return allowGrayed_; }
  void SetAllowGrayed(bool value) { allowGrayed_ = value; }
  bool Flat() const { return flat_; }
  void SetFlat(bool value);

  TNotifyEvent OnClickCheck;

  void Dispatch(TMessage& message) override;

protected:
  void DrawItem(int index, TRect rect, TOwnerDrawState state) override;
  virtual void ClickCheck() { OnClickCheck(this); }
  void KeyPress(char& key) override;
  void ItemInserted(int index) override;
  void ItemDeleted(int index) override;
  void ItemsExchanged(int index1, int index2) override;

private:
  struct ItemMark {
    TCheckBoxState State = cbUnchecked;
    bool Enabled = true;
  };
  const ItemMark& Mark(int index) const;
  ItemMark& Mark(int index);
  void InvalidateItem(int index);
  void ToggleClickCheck(int index);

  std::vector<ItemMark> marks_;
  bool allowGrayed_ = false;
  bool flat_ = true;
};
