// Item hints: the text a viewer shows in the application's hint window while the mouse rests on
// an item (a link's target, a picture's hint).
#include "platform/richtext/RVView.h"
#include "platform/ui/QtBridge.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Messages.h"

AnsiString TRVView::ItemHintAt(int position) const {
  if (position < 0) return {};
  TCustomRVData* data = RVData().DataOfPosition(position);
  int itemNo = 0, offset = 0;
  // The item of the character at the position: the one before the position after it.
  if (data == nullptr || !data->PositionToItemOffset(position + 1, itemNo, offset)) return {};
  QVariant hint;
  if (data->GetItemExtraProperty(itemNo, "hint", hint) && !hint.toString().isEmpty())
    return ui_bridge::FromQString(hint.toString());
  if (LinkAt(position) >= 0) return data->GetItemTag(itemNo);
  return {};
}

void TRVView::UpdateItemHint(int x, int y) {
  const AnsiString hint = ItemHintAt(PositionAt(x, y, true));
  if (hint == itemHint_) return;
  itemHint_ = hint;
  SetHint(hint);
  // The application shows a control's hint once per visit; a new item starts the wait again.
  Application()->CancelHint();
  if (hint.empty()) return;
  // The option is what asks for item hints: the control's own switch follows it.
  if (!ShowHint()) SetShowHint(true);
  TMessage move{WM_MOUSEMOVE, 0, 0, 0};
  Application()->HintMouseMessage(this, move);
}
