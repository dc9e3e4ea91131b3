/*
 * Applies one fixed preset to the given editor in place. It sets how RTF is written and read,
 * which formats drag and drop accepts, the display and clipboard options, and what RVF saves and
 * loads.
 */
#include "lettereditor/URVTextReplacer.h"

void ApplyEditorOptions(TRVEdit* editor) {
  editor->RTFOptions = {rvrtfSaveEMFAsWMF, rvrtfSaveJpegAsJpeg};
  // Styles met while reading RTF are added to the editor's sheets only as the rvrsAddIfNeeded mode
  // allows; the same mode is used for both kinds of style.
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
  // Text and paragraph styles of loaded RVF use the same read mode, so the two kinds are merged
  // into the existing sheets alike.
  editor->RVData().RVFTextStylesReadMode = rvf_sInsertMerge;
  editor->RVData().RVFParaStylesReadMode = rvf_sInsertMerge;
}
