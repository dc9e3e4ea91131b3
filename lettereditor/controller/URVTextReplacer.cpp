/*
 * Sets the letter editors' option preset, and shrinks pictures entering an editor through a class
 * registered by name.
 */
#include "lettereditor/controller/URVTextReplacer.h"

#include "lettereditor/pictures/UGR32.h"

// Assigns whole option sets, so any option set earlier on the editor and missing here is switched
// off.
void ApplyEditorOptions(TRVEdit* editor) {
  editor->RTFOptions = {rvrtfSaveEMFAsWMF, rvrtfSaveJpegAsJpeg};
  editor->RTFReadProperties = {rvruMixed, rvrsAddIfNeeded, rvrsAddIfNeeded};
  editor->AcceptDragDropFormats = {rvddRVF,    rvddRTF,      rvddText, rvddUnicodeText,
                                   rvddBitmap, rvddMetafile, rvddURL,  rvddFiles};
  editor->DoInPaletteMode = rvpaCreateCopies;
  editor->Options = {
      rvoAllowSelection,      rvoScrollToEnd,     rvoClientTextWidth, rvoShowCheckpoints,
      rvoShowPageBreaks,      rvoTagsArePChars,   rvoAutoCopyText,    rvoAutoCopyUnicodeText,
      rvoAutoCopyRVF,         rvoAutoCopyImage,   rvoAutoCopyRTF,     rvoFormatInvalidate,
      rvoDblClickSelectsWord, rvoRClickDeselects, rvoShowItemHints,   rvoFastFormatting};
  editor->RVData().RVFOptions = {rvfoSavePicturesBody,  rvfoSaveControlsBody, rvfoSaveBinary,
                                 rvfoSaveBack,          rvfoLoadBack,         rvfoSaveTextStyles,
                                 rvfoSaveParaStyles,    rvfoSaveLayout,       rvfoLoadLayout,
                                 rvfoSaveDocProperties, rvfoLoadDocProperties};
  editor->RVData().RVFTextStylesReadMode = rvf_sInsertMerge;
  editor->RVData().RVFParaStylesReadMode = rvf_sInsertMerge;
}

RP_IMPLEMENT_CLASS(TRVPictureResizer, TPersistent) {}

// Leaves the graphic alone when it is not a graphic, is empty, the configured box is not positive,
// or it is smaller than the box in both directions. Example: with a 300×300 box, a 200×400 picture
// is fitted and a 200×200 one is kept.
void TRVPictureResizer::Assign(TPersistent* source) {
  auto* graphic = dynamic_cast<TGraphic*>(source);
  if (graphic == nullptr || graphic->Empty()) return;
  TPictureDim box;
  ReadPictureDim("", 300, 300, box);
  if (box.X <= 0 || box.Y <= 0) return;
  if (graphic->Width() < box.X && graphic->Height() < box.Y) return;
  TPicture picture;
  picture.SetGraphic(graphic);
  FitPictureToBox(picture, box, ReadPicturesSharpen(""));
  // A metafile is redrawn as a metafile; any other graphic takes the fitted picture's graphic.
  if (dynamic_cast<TMetafile*>(graphic) != nullptr)
    RedrawAsMetafile(picture, graphic);
  else
    graphic->Assign(picture.Graphic());
}

namespace {

// Runs during static initialization, so the class is registered before any editor can look it up.
const bool pictureResizerRegistered = [] {
  RegisterClass(TRVPictureResizer::StaticClass());
  return true;
}();

} // namespace
