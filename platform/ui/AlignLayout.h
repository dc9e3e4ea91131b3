#pragma once
// The platform's Align and Anchors layout as a pure function over rectangles, so that it can be
// checked without any window. TWinControl::AlignControls feeds it its children.
#include "platform/ui/Controls.h"

#include <vector>

namespace align_layout {

struct Item {
  TAlign Align = alNone;
  TAnchors Anchors{akLeft, akTop};
  TRect Bounds;        // in: current bounds in the parent's client coordinates; out: new bounds
  bool Visible = true; // invisible items are laid out only when alNone (anchors)
  // Anchor rules recorded when the item was last placed by hand (TControl::UpdateAnchorRules):
  // per axis the original width / left / centre, and the parent's client size then (0 = none).
  TPoint AnchorRules;
  TSize OriginalParentSize;
  // Size constraints (0 = none), applied like SetBounds applies them.
  int MinWidth = 0, MinHeight = 0, MaxWidth = 0, MaxHeight = 0;
};

// The anchors an alignment implies.
TAnchors AnchorAlign(TAlign align);

// Lays the items out in the client rectangle (already reduced by borders): alTop, alBottom,
// alLeft, alRight, alClient, then anchored alNone items against parentClientSize. preferred is
// the index of the control whose change caused the layout (it goes first among its alignment)
// or -1. Returns the rectangle left over.
TRect Layout(TRect clientRect, TSize parentClientSize, std::vector<Item>& items, int preferred);

// Constrains a size as SetBounds does (max first, then min).
void Constrain(const Item& item, int& width, int& height);

} // namespace align_layout
