#pragma once
// The option preset of the letter editors: selection, clipboard and drag-and-drop formats, link
// targets kept as item tags, and how documents are read and written.
#include "platform/richtext/RVEdit.h"

void ApplyEditorOptions(TRVEdit* editor);

// Shrinks every picture that enters a letter editor to the configured box (and sharpens it when
// so configured). Registered by class name when the layer loads: the rich-text editor's picture
// insertion looks it up, creates one and hands it the picture through Assign.
class TRVPictureResizer : public TPersistent {
  RP_DECLARE_CLASS(TRVPictureResizer)
public:
  TRVPictureResizer() = default;
  // Changes the graphic in place when it reaches the box in either direction.
  void Assign(TPersistent* source) override;
};
