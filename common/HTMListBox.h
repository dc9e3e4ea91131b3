#pragma once
// The HTML list box: a self-drawn list whose items are texts in the HTML label's dialect, each
// laid out and drawn by the label's renderer (wrapped to the list's width, so an item is as high
// as its text). A click on a link reports the link's target and the item; the list scrolls with
// the layer's scroll bar and shows the selection in the selection colours.
#include "platform/ui/ListBoxes.h"

// Sender, the item whose link was clicked, the link's target (HREF).
using THTMLAnchorClickEvent = TEvent<void(TObject* Sender, int Index, const AnsiString& HRef)>;

class THTMListBox : public TCustomListBox {
  RP_DECLARE_CLASS(THTMListBox)
public:
  explicit THTMListBox(TComponent* owner);

  // The link target under a client point and the item it belongs to (-1 and empty when the
  // point is on no link).
  AnsiString LinkAtPos(TPoint pos, int& index);

  THTMLAnchorClickEvent OnAnchorClick;

  void Dispatch(TMessage& message) override;

protected:
  void DrawItem(int index, TRect rect, TOwnerDrawState state) override;
  void MeasureItem(int index, int& height) override;

private:
  // Where an item's text lies inside its rectangle, and the width its lines wrap at.
  TRect TextRect(const TRect& itemRect);
  int WrapWidth();
  int measuredWidth_ = -1;
};
