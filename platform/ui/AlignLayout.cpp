// Align and Anchors layout.
#include "platform/ui/AlignLayout.h"

#include "platform/ui/Windows.h"

namespace align_layout {

// The anchors each alignment implies; alNone and alCustom get the default left and top pair.
// Position compares an item's anchors with this set to decide whether an aligned item also needs
// its anchor rules applied.
TAnchors AnchorAlign(TAlign align) {
  switch (align) {
  case alTop:
    return {akLeft, akTop, akRight};
  case alBottom:
    return {akLeft, akRight, akBottom};
  case alLeft:
    return {akLeft, akTop, akBottom};
  case alRight:
    return {akRight, akTop, akBottom};
  case alClient:
    return {akLeft, akTop, akRight, akBottom};
  default:
    return {akLeft, akTop};
  }
}

// Zero means no limit on that side. Max is applied before min, so a minimum above the maximum
// wins: MaxWidth 50, MinWidth 80 and width 100 gives 50, then 80.
void Constrain(const Item& item, int& width, int& height) {
  if (item.MaxWidth > 0 && width > item.MaxWidth) width = item.MaxWidth;
  if (item.MinWidth > 0 && width < item.MinWidth) width = item.MinWidth;
  if (item.MaxHeight > 0 && height > item.MaxHeight) height = item.MaxHeight;
  if (item.MinHeight > 0 && height < item.MinHeight) height = item.MinHeight;
}

namespace {

// Order within one alignment: by position, as the platform sorts (ties keep list order for top
// and left, reverse for bottom and right).
bool InsertBefore(const Item& c1, const Item& c2, TAlign align) {
  // True puts c1 in front of c2 in the insertion walk. Strict < for top and left lets an equal
  // item fall behind those already placed; >= for bottom and right puts it in front, so ties come
  // out in reverse list order.
  switch (align) {
  case alTop:
    return c1.Bounds.Top < c2.Bounds.Top;
  case alBottom:
    return c1.Bounds.Bottom >= c2.Bounds.Bottom;
  case alLeft:
    return c1.Bounds.Left < c2.Bounds.Left;
  case alRight:
    return c1.Bounds.Right >= c2.Bounds.Right;
  default:
    return false;
  }
}

// The constraints may change the requested size; Position reads the result back to see whether the
// item took it.
void SetBounds(Item& item, int left, int top, int width, int height) {
  Constrain(item, width, height);
  item.Bounds = Bounds(left, top, width, height);
}

void Position(Item& item, TAlign align, TRect& rect, TSize parentSize) {
  // The anchor step runs for alNone items and for aligned items whose anchors differ from the
  // implied set. It needs a recorded parent size on both axes; without one the item keeps its
  // bounds.
  if (align == alNone || !(item.Anchors == AnchorAlign(align))) {
    if (item.OriginalParentSize.cx != 0 && item.OriginalParentSize.cy != 0) {
      int left = item.Bounds.Left, top = item.Bounds.Top;
      int width = item.Bounds.Width(), height = item.Bounds.Height();
      if (item.Anchors.Contains(akRight)) {
        if (item.Anchors.Contains(akLeft))
          width = parentSize.cx - (item.OriginalParentSize.cx - item.AnchorRules.X);
        else
          left = parentSize.cx - (item.OriginalParentSize.cx - item.AnchorRules.X);
      } else if (!item.Anchors.Contains(akLeft)) {
        // With neither horizontal anchor, the recorded centre scales with the parent: X 100,
        // original 200, now 300 puts the centre at 150 and left at 150 - width / 2.
        left = MulDiv(item.AnchorRules.X, parentSize.cx, item.OriginalParentSize.cx) - width / 2;
      }
      if (item.Anchors.Contains(akBottom)) {
        if (item.Anchors.Contains(akTop))
          height = parentSize.cy - (item.OriginalParentSize.cy - item.AnchorRules.Y);
        else
          top = parentSize.cy - (item.OriginalParentSize.cy - item.AnchorRules.Y);
      } else if (!item.Anchors.Contains(akTop)) {
        top = MulDiv(item.AnchorRules.Y, parentSize.cy, item.OriginalParentSize.cy) - height / 2;
      }
      SetBounds(item, left, top, width, height);
      // An alNone item is finished once its anchors are applied.
      if (align == alNone) return;
    }
  }
  if (align == alNone) return;
  // Left, right and custom alignments keep the item's own width; the others take the remaining
  // width, unless the rectangle has collapsed below zero.
  int width = rect.Right - rect.Left;
  if (width < 0 || align == alLeft || align == alRight || align == alCustom)
    width = item.Bounds.Width();
  int height = rect.Bottom - rect.Top;
  if (height < 0 || align == alTop || align == alBottom || align == alCustom)
    height = item.Bounds.Height();
  int left = rect.Left, top = rect.Top;
  switch (align) {
  case alTop:
    rect.Top += height;
    break;
  // The bottom item sits just above the new bottom edge of the remaining rectangle.
  case alBottom:
    rect.Bottom -= height;
    top = rect.Bottom;
    break;
  case alLeft:
    rect.Left += width;
    break;
  case alRight:
    rect.Right -= width;
    left = rect.Right;
    break;
  default:
    break;
  }
  SetBounds(item, left, top, width, height);
  // A control that did not take the size it was given moves the rest of the rectangle.
  const int dw = width - item.Bounds.Width(), dh = height - item.Bounds.Height();
  // Example for alTop: a requested height of 30, clamped to 20, first advances rect.Top by 30; dh
  // is 10, so rect.Top moves back to a net 20.
  if (dw != 0 || dh != 0) {
    switch (align) {
    case alTop:
      rect.Top -= dh;
      break;
    case alBottom:
      rect.Bottom += dh;
      break;
    case alLeft:
      rect.Left -= dw;
      break;
    case alRight:
      rect.Right += dw;
      break;
    case alClient:
      rect.Right += dw;
      rect.Bottom += dh;
      break;
    default:
      break;
    }
  }
}

} // namespace

// Each alignment is a separate pass over the items, in a fixed order that consumes the shrinking
// rectangle. alNone items come last and are placed against parentClientSize, not the rectangle.
TRect Layout(TRect clientRect, TSize parentClientSize, std::vector<Item>& items, int preferred) {
  TRect rect = clientRect;
  for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient, alCustom, alNone}) {
    std::vector<int> order;
    // The preferred item goes first only if it has this alignment and is visible, or the pass is
    // alNone.
    if (preferred >= 0 && preferred < static_cast<int>(items.size()) &&
        items[preferred].Align == align && (align == alNone || items[preferred].Visible))
      order.push_back(preferred);
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
      const Item& item = items[i];
      if (item.Align != align || (align != alNone && !item.Visible) || i == preferred) continue;
      std::size_t j = 0;
      // Insertion sort with InsertBefore; items that compare equal keep the order described there.
      while (j < order.size() && !InsertBefore(item, items[order[j]], align))
        ++j;
      order.insert(order.begin() + static_cast<std::ptrdiff_t>(j), i);
    }
    for (int index : order)
      Position(items[index], align, rect, parentClientSize);
  }
  return rect;
}

} // namespace align_layout
