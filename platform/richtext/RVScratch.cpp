#include "platform/richtext/RVScratch_p.h"

std::unique_ptr<TRVDocument> RVScratchIO::Scratch(TRVStyle& sheet, const TRVDocument& target) {
  sheet.AssignStyles(*target.Style());
  std::unique_ptr<TRVDocument> scratch(new TRVDocument(&sheet, TRVDocument::Detached{}));
  scratch->DocProperties() = target.DocProperties();
  scratch->SetColor(target.Color());
  scratch->BackgroundPicture() = target.BackgroundPicture();
  scratch->SetBackgroundStyle(target.BackgroundStyle());
  scratch->LeftMargin = target.LeftMargin, scratch->TopMargin = target.TopMargin;
  scratch->RightMargin = target.RightMargin, scratch->BottomMargin = target.BottomMargin;
  scratch->MinTextWidth = target.MinTextWidth, scratch->MaxTextWidth = target.MaxTextWidth;
  scratch->BiDiMode = target.BiDiMode;
  return scratch;
}

bool RVScratchIO::Handover(TRVDocument& target, const TRVDocument& scratch,
                           const QByteArray& bytes) {
  const TRVFReaderStyleMode mode = target.RVFTextStylesReadMode;
  const TRVFOptions options = target.RVFOptions;
  target.RVFTextStylesReadMode = rvf_sInsertMerge;
  target.RVFOptions = scratch.RVFOptions;
  const bool loaded = target.LoadRVFFromBytes(bytes);
  target.RVFTextStylesReadMode = mode;
  target.RVFOptions = options;
  return loaded;
}
