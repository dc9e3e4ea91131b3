#include "platform/richtext/RVScratch_p.h"

#include <QTextCursor>
#include <QTextDocument>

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

void RVScratchIO::Move(TRVDocument& target, TRVDocument& scratch) {
  TRVStyle& sheet = *scratch.Style();
  for (int i = 0; i < sheet.TextStyleCount(); ++i)
    sheet.TextStyles(i) = WithinLimits(sheet.TextStyles(i));
  for (int i = 0; i < sheet.ParaStyleCount(); ++i)
    sheet.ParaStyles(i) = WithinLimits(sheet.ParaStyles(i));
  for (int i = 0; i < sheet.ListStyleCount(); ++i)
    sheet.ListStyles(i) = WithinLimits(sheet.ListStyles(i));
  target.lastError_.clear();
  TakeContent(target, scratch, sheet);
}

void RVScratchIO::TakeContent(TRVDocument& target, TRVDocument& loaded, const TRVStyle& sheet) {
  while (target.groupDepth_ > 0)
    target.SetUndoGroupMode(false);
  target.style_->AssignStyles(sheet);
  Adopt(target, loaded);
  QTextDocument& doc = *target.doc_;
  ++target.generation_;
  target.heightEstimate_ = -1;
  target.typingStyle_ = -1;
  target.cursor_ = QTextCursor(&doc);
  target.docProperties_ = loaded.docProperties_;
  target.color_ = loaded.color_;
  target.background_ = loaded.background_;
  target.backgroundStyle_ = loaded.backgroundStyle_;
  target.LeftMargin = loaded.LeftMargin, target.TopMargin = loaded.TopMargin;
  target.RightMargin = loaded.RightMargin, target.BottomMargin = loaded.BottomMargin;
  target.MinTextWidth = loaded.MinTextWidth, target.MaxTextWidth = loaded.MaxTextWidth;
  target.BiDiMode = loaded.BiDiMode;
  doc.setUndoRedoEnabled(true);
  target.ForgetHistory();
  doc.setModified(false);
  target.OnChange(target.EventSender);
}

void RVScratchIO::Adopt(TRVDocument& target, TRVDocument& loaded) {
  // Table infos and their connections point at the QTextDocument they were made for, and at
  // the document that made them; both sides build theirs again on the next query.
  target.tables_.clear();
  loaded.tables_.clear();
  target.cursor_ = QTextCursor();
  target.groupCursor_ = QTextCursor();
  loaded.cursor_ = QTextCursor();
  // The settings a view gave the old QTextDocument go over while the new one keeps no undo
  // history: the document margin is a frame format, whose change would be an undoable edit
  // that marks the loaded document changed.
  const QTextDocument& from = *target.doc_;
  QTextDocument& to = *loaded.doc_;
  to.setDocumentMargin(from.documentMargin());
  to.setDefaultFont(from.defaultFont());
  to.setDefaultTextOption(from.defaultTextOption());
  to.setDefaultStyleSheet(from.defaultStyleSheet());
  to.setIndentWidth(from.indentWidth());
  to.setUseDesignMetrics(from.useDesignMetrics());
  std::swap(target.doc_, loaded.doc_);
  // The pictures the loaded text holds travel with it; the old text's go with the old document
  // and the undo steps that may still refer to them.
  std::swap(target.pictures_, loaded.pictures_);
  target.ConnectDocument();
  loaded.guard_ = std::make_unique<QObject>();
  loaded.cursor_ = QTextCursor(loaded.doc_.get());
  ++loaded.generation_;
  // The old QTextDocument dies with `loaded`: a view that showed it prepares the new one when
  // it next asks the target for it (TRVView::TextDocument).
}
