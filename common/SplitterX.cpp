/*
 * A splitter with a fixed 5-pixel width, live resizing and its own drawing: two light lines along
 * its leading edge and a grip block at its centre. DoCanResize raises any accepted size below
 * MinSize to MinSize.
 */
#include "common/SplitterX.h"

RP_IMPLEMENT_CLASS(TSplitterX, TSplitter) {}

TSplitterX::TSplitterX(TComponent* owner) : TSplitter(owner) {
  SetColor(static_cast<TColor>(0xBCF5FE));
  SetWidth(5);
  SetResizeStyle(rsUpdate);
  SetCursor(crHSplit);
}

bool TSplitterX::DoCanResize(int& newSize) {
  const bool result = TSplitter::DoCanResize(newSize);
  // With MinSize 30, for example, a drag to 12 gives 30; a refused resize is left as it is.
  if (result && newSize < MinSize()) newSize = MinSize();
  return result;
}

void TSplitterX::Paint() {
  TSplitter::Paint();
  TCanvas* canvas = Canvas();
  const int w = Width(), h = Height();
  const bool across = Align() == alTop || Align() == alBottom;
  if (!across && Align() != alLeft && Align() != alRight) return;
  canvas->Pen()->SetWidth(1);
  canvas->Pen()->SetColor(RGB(248, 248, 248));
  canvas->MoveTo(0, 0);
  canvas->LineTo(across ? w : 0, across ? 0 : h);
  canvas->Pen()->SetColor(RGB(240, 240, 240));
  canvas->MoveTo(across ? 0 : 1, across ? 1 : 0);
  canvas->LineTo(across ? w : 1, across ? 1 : h);
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(gripColor_);
  if (across) {
    // The block reaches up to 50 pixels on each side of the centre, or a fifth of the length if
    // that is smaller. A 200-pixel splitter, for example, gets 60..140.
    const int m = std::min(50, w / 5);
    canvas->Rectangle(w / 2 - m, 0, w / 2 + m, h);
  } else {
    const int m = std::min(50, h / 5);
    canvas->Rectangle(0, h / 2 - m, w, h / 2 + m);
  }
}
