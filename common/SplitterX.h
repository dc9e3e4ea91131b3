#pragma once
// The dialogs' splitter: the platform splitter that stops at MinSize instead of snapping the
// sized control shut, with a grip painted in its middle.
#include "platform/ui/ExtCtrls.h"

class TSplitterX : public TSplitter {
  RP_DECLARE_CLASS(TSplitterX)
public:
  explicit TSplitterX(TComponent* owner);
  TColor GripColor() const { return gripColor_; }

protected:
  bool DoCanResize(int& newSize) override;
  void Paint() override;

private:
  TColor gripColor_ = static_cast<TColor>(0x808080);
};
