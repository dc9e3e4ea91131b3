// The check list box: check boxes drawn before the lines of the self-drawn list.
#include "platform/ui/CheckLst.h"

#include "platform/rtl/Exceptions.h"
#include "platform/ui/Published.h"

namespace {

// The box and the column it stands in, as the platform's check list measures them.
constexpr int CheckSize = 13;
// The column is the 13-pixel box plus one pixel on each side. The box is drawn from the line's
// left edge plus one, so it ends at pixel 14 and leaves one blank pixel before the text starts at
// 15.
constexpr int CheckColumn = CheckSize + 2;

void DrawCheck(HDC dc, const TRect& item, TCheckBoxState state, bool enabled, bool flat) {
  // The box is centred vertically in the line. For a 17-pixel line, the top is (17 - 13) / 2 = 2
  // pixels down. Width and height are set on the next lines from the corner.
  TRect box = Rect(item.Left + 1, item.Top + (item.Height() - CheckSize) / 2, 0, 0);
  box.Right = box.Left + CheckSize;
  box.Bottom = box.Top + CheckSize;
  // Both branches shrink the box to its inside. The flat frame is one pixel wide, and the sunken
  // edge with BF_ADJUST is two.
  if (flat) {
    FrameRect(dc, box, clBtnShadow);
    InflateRect(box, -1, -1);
  } else {
    DrawEdge(dc, box, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  }
  // Grey lines and disabled lines share the face colour for the fill and the shadow colour for the
  // mark.
  const bool grey = state == cbGrayed || !enabled;
  FillRect(dc, box, grey ? clBtnFace : clWindow);
  if (state == cbUnchecked) return;
  // The classic mark: a V of seven columns three pixels high.
  const COLORREF mark = static_cast<COLORREF>(ColorToRGB(grey ? clBtnShadow : clWindowText));
  // The flat inside starts one pixel further out than the sunken inside. The extra pixel puts the
  // mark three pixels from the outer box in both looks.
  const int left = box.Left + 1 + (flat ? 1 : 0), top = box.Top + 1 + (flat ? 1 : 0);
  // Column x is painted at rows Drop[x] to Drop[x] + 2. The lowest column is x = 2 (rows 4 to 6),
  // and the tip on the right is x = 6 (rows 0 to 2).
  static constexpr int Drop[7] = {2, 3, 4, 3, 2, 1, 0};
  for (int x = 0; x < 7; ++x)
    for (int y = 0; y < 3; ++y)
      SetPixel(dc, left + x, top + Drop[x] + y, mark);
}

} // namespace

RP_IMPLEMENT_CLASS(TCheckListBox, TCustomListBox) {
  ui_published::Control(c);
  c.Property("AllowGrayed", &TCheckListBox::AllowGrayed, &TCheckListBox::SetAllowGrayed);
  c.Property("Flat", &TCheckListBox::Flat, &TCheckListBox::SetFlat);
  c.Property("ItemHeight", &TCheckListBox::ItemHeight, &TCheckListBox::SetItemHeight);
  c.Property("ItemIndex", &TCheckListBox::ItemIndex, &TCheckListBox::SetItemIndex);
  c.Property("Items", &TCheckListBox::Items, &TCheckListBox::SetItems);
  c.Property("Style", &TCheckListBox::Style, &TCheckListBox::SetStyle, kListBoxStyleNames);
  c.Property("TopIndex", &TCheckListBox::TopIndex, &TCheckListBox::SetTopIndex);
  c.template Event<void(TObject*)>("OnClickCheck", "TNotifyEvent", &TCheckListBox::OnClickCheck);
}

TCheckListBox::TCheckListBox(TComponent* owner) : TCustomListBox(owner) {
  // The box needs its height: a line is at least as high as the box and its margin.
  if (ItemHeight() < CheckSize + 2) SetItemHeight(CheckSize + 2);
}

// This never grows marks_. A line beyond the stored marks reads as the shared default: unchecked
// and enabled.
const TCheckListBox::ItemMark& TCheckListBox::Mark(int index) const {
  if (index < 0 || index >= Count()) throw EListError(FormatErrorText(SListIndexError(), {index}));
  // The lines' change notice comes before the list hears of the new line: a line without its
  // mark yet is unchecked.
  static const ItemMark none;
  return static_cast<std::size_t>(index) < marks_.size() ? marks_[static_cast<std::size_t>(index)]
                                                         : none;
}

// The vector is grown to Count() first, so the returned reference is in range. New marks start
// unchecked and enabled.
TCheckListBox::ItemMark& TCheckListBox::Mark(int index) {
  if (index < 0 || index >= Count()) throw EListError(FormatErrorText(SListIndexError(), {index}));
  if (marks_.size() < static_cast<std::size_t>(Count()))
    marks_.resize(static_cast<std::size_t>(Count()));
  return marks_[static_cast<std::size_t>(index)];
}

TCheckBoxState TCheckListBox::State(int index) const {
  return Mark(index).State;
}

bool TCheckListBox::ItemEnabled(int index) const {
  return Mark(index).Enabled;
}

void TCheckListBox::SetState(int index, TCheckBoxState value) {
  ItemMark& mark = Mark(index);
  // An unchanged state returns early and causes no repaint.
  if (mark.State == value) return;
  mark.State = value;
  InvalidateItem(index);
}

void TCheckListBox::SetChecked(int index, bool value) {
  SetState(index, value ? cbChecked : cbUnchecked);
}

void TCheckListBox::SetItemEnabled(int index, bool value) {
  ItemMark& mark = Mark(index);
  if (mark.Enabled == value) return;
  mark.Enabled = value;
  InvalidateItem(index);
}

void TCheckListBox::SetFlat(bool value) {
  if (flat_ == value) return;
  flat_ = value;
  Invalidate();
}

void TCheckListBox::InvalidateItem(int index) {
  // Without a window handle the mark is only stored; the next full paint draws it.
  if (!HandleAllocated()) return;
  const TRect r = ItemRect(index);
  InvalidateRect(Handle(), &r, false);
}

void TCheckListBox::ItemInserted(int index) {
  // An insertion past the stored marks adds nothing. With 2 marks, inserting at 5 is skipped, and
  // Mark(5) later resizes the vector to cover it.
  if (static_cast<std::size_t>(index) <= marks_.size())
    marks_.insert(marks_.begin() + index, ItemMark{});
}

void TCheckListBox::ItemDeleted(int index) {
  // A negative index clears every mark. An index beyond the stored marks has nothing to erase.
  if (index < 0)
    marks_.clear();
  else if (static_cast<std::size_t>(index) < marks_.size())
    marks_.erase(marks_.begin() + index);
}

void TCheckListBox::ItemsExchanged(int index1, int index2) {
  const std::size_t needed = static_cast<std::size_t>(std::max(index1, index2)) + 1;
  if (marks_.size() < needed) marks_.resize(needed);
  std::swap(marks_[static_cast<std::size_t>(index1)], marks_[static_cast<std::size_t>(index2)]);
}

void TCheckListBox::ToggleClickCheck(int index) {
  if (index < 0 || index >= Count() || !ItemEnabled(index)) return;
  // Without AllowGrayed the mark alternates between unchecked and checked. With it, the mark goes
  // unchecked, grey, checked, then back to unchecked.
  switch (State(index)) {
  case cbUnchecked:
    SetState(index, allowGrayed_ ? cbGrayed : cbChecked);
    break;
  case cbChecked:
    SetState(index, cbUnchecked);
    break;
  case cbGrayed:
    SetState(index, cbChecked);
    break;
  }
  ClickCheck();
}

void TCheckListBox::KeyPress(char& key) {
  // An ItemIndex of -1 (no focused line) is dropped by the range check in ToggleClickCheck.
  if (key == ' ') ToggleClickCheck(ItemIndex());
  TCustomListBox::KeyPress(key);
}

void TCheckListBox::DrawItem(int index, TRect rect, TOwnerDrawState state) {
  // Selected lines are left alone, so the base drawing keeps its selection colours.
  if (!ItemEnabled(index) && !state.Contains(odSelected)) Canvas()->Font()->SetColor(clGrayText);
  TCustomListBox::DrawItem(index, rect, state);
}

void TCheckListBox::Dispatch(TMessage& m) {
  switch (m.Msg) {
  case CN_DRAWITEM: {
    // The box column keeps the list's colour; the line is drawn (and focused) right of it.
    auto* s = reinterpret_cast<TDrawItemStruct*>(m.LParam);
    const int index = static_cast<int>(s->itemID);
    if (index >= 0 && index < Count()) {
      TRect column = s->rcItem;
      column.Right = column.Left + CheckColumn;
      FillRect(s->hDC, column, Color());
      DrawCheck(s->hDC, column, State(index), ItemEnabled(index) && Enabled(), flat_);
      // Shifting rcItem makes the base class draw the text and focus rectangle after the box
      // column. Out-of-range IDs pass unchanged.
      s->rcItem.Left += CheckColumn;
    }
    TCustomListBox::Dispatch(m);
    return;
  }
  case WM_LBUTTONDOWN:
  case WM_LBUTTONDBLCLK: {
    // The base runs first so selection moves to the clicked line. Each down or double-click
    // message on the box steps the mark once.
    TCustomListBox::Dispatch(m);
    const int index = ItemAtPos(Point(m.XPos(), m.YPos()), true);
    if (index >= 0 && m.XPos() - ItemRect(index).Left < CheckColumn) ToggleClickCheck(index);
    return;
  }
  default:
    TCustomListBox::Dispatch(m);
    return;
  }
}
