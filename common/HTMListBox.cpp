#include "common/HTMListBox.h"

#include "common/SB_htmlabel.h"
#include "platform/ui/Published.h"

#include <algorithm>

namespace {

// Room around an item's text.
constexpr int kPadX = 2;
constexpr int kPadY = 1;

// Lays an item's text out without drawing, asking about the point (x, y): True when a link
// lies there.
bool MeasureText(TFont* font, const AnsiString& text, const TRect& rect, int x, int y,
                 THTMLRenderResult& result) {
  TBitmap scratch;
  scratch.SetSize(1, 1);
  scratch.Canvas()->Font()->Assign(font);
  return RenderHTML(scratch.Canvas(), text, rect, x, y, true, THTMLRenderSettings(), result);
}

} // namespace

RP_IMPLEMENT_CLASS(THTMListBox, TCustomListBox) {
  ui_published::Control(c);
  c.Property("Items", &THTMListBox::Items, &THTMListBox::SetItems);
  c.Property("ItemIndex", &THTMListBox::ItemIndex, &THTMListBox::SetItemIndex);
  c.template Event<void(TObject*, int, const AnsiString&)>("OnAnchorClick", "THTMLAnchorClickEvent",
                                                           &THTMListBox::OnAnchorClick);
}

THTMListBox::THTMListBox(TComponent* owner) : TCustomListBox(owner) {
  SetStyle(lbOwnerDrawVariable);
}

int THTMListBox::WrapWidth() {
  // Items wrap at the width the list shows them in with its scroll bar, whether the bar shows
  // yet or not: a shown bar has already left the client area (the frame alone is far narrower),
  // so its room counts once, and an item is drawn on the lines it was measured on.
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  const bool barShown = Width() - ClientWidth() >= bar;
  return std::max(1, ClientWidth() - (barShown ? 0 : bar) - 2 * kPadX);
}

TRect THTMListBox::TextRect(const TRect& itemRect) {
  const int right = std::min(itemRect.Right - kPadX, itemRect.Left + kPadX + WrapWidth());
  return Rect(itemRect.Left + kPadX, itemRect.Top + kPadY, right, itemRect.Bottom);
}

void THTMListBox::MeasureItem(int index, int& height) {
  if (index < 0 || index >= Count()) return;
  const int width = WrapWidth();
  measuredWidth_ = ClientWidth();
  THTMLRenderResult result;
  MeasureText(Font(), Items()->Get(index), Rect(0, 0, width, 65535), -1, -1, result);
  height = result.YSize + 2 * kPadY;
}

void THTMListBox::DrawItem(int index, TRect rect, TOwnerDrawState state) {
  TCanvas* canvas = Canvas();
  canvas->FillRect(rect);
  THTMLRenderSettings settings;
  // Links stay readable on the selection colour.
  if (state.Contains(odSelected)) settings.LinkColor = clHighlightText;
  THTMLRenderResult result;
  RenderHTML(canvas, Items()->Get(index), TextRect(rect), -1, -1, false, settings, result);
}

AnsiString THTMListBox::LinkAtPos(TPoint pos, int& index) {
  index = ItemAtPos(pos, true);
  if (index < 0) return {};
  const TRect rect = ItemRect(index);
  THTMLRenderResult result;
  TRect text = TextRect(rect);
  text.Bottom = text.Top + 65535;
  if (!MeasureText(Font(), Items()->Get(index), text, pos.X, pos.Y, result)) {
    index = -1;
    return {};
  }
  return result.LinkTarget;
}

void THTMListBox::Dispatch(TMessage& m) {
  switch (m.Msg) {
  case WM_LBUTTONDOWN: {
    TCustomListBox::Dispatch(m);
    int index = -1;
    const AnsiString target = LinkAtPos(Point(m.XPos(), m.YPos()), index);
    if (index >= 0) OnAnchorClick(this, index, target);
    return;
  }
  case WM_MOUSEMOVE: {
    TCustomListBox::Dispatch(m);
    int index = -1;
    LinkAtPos(Point(m.XPos(), m.YPos()), index);
    if (index >= 0)
      SetCursor(crHandPoint);
    else if (Cursor() == crHandPoint)
      SetCursor(crDefault);
    return;
  }
  case WM_SIZE:
    TCustomListBox::Dispatch(m);
    // The items wrap anew at another width.
    if (ClientWidth() != measuredWidth_) {
      MeasureItems();
      Invalidate();
    }
    return;
  case CM_FONTCHANGED:
    TCustomListBox::Dispatch(m);
    MeasureItems();
    Invalidate();
    return;
  default:
    TCustomListBox::Dispatch(m);
  }
}
