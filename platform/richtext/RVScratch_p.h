#pragma once
// Readers of other formats (RTF, HTML) build their content in a scratch document without a
// layout (Qt would lay out every appended paragraph of a shown document at once) and hand it over
// in our own format, whose reader checks the document limits and moves the content into the
// target in one step.
#include "platform/richtext/RVDocument.h"

#include <QTextCursor>

#include <memory>

// While it lives, everything a reader appends to a scratch document is one edit: Qt scans the
// frames of the whole document again at the end of an edit that added a table, which made each
// table cost as much as all the content before it.
class RVScratchEdit {
public:
  explicit RVScratchEdit(TRVDocument& scratch) : cursor_(scratch.TextDocument()) {
    cursor_.beginEditBlock();
  }
  ~RVScratchEdit() { cursor_.endEditBlock(); }
  RVScratchEdit(const RVScratchEdit&) = delete;
  RVScratchEdit& operator=(const RVScratchEdit&) = delete;

private:
  QTextCursor cursor_;
};

class RVScratchIO {
public:
  // A document without layout on `sheet` (made a copy of the target's sheet) that keeps what the
  // other format does not carry (properties, background, margins, widths) as the target has it.
  static std::unique_ptr<TRVDocument> Scratch(TRVStyle& sheet, const TRVDocument& target);
  // Replaces the target's content by `bytes` (our format, written from the scratch), the
  // scratch's styles merged into the target's sheet. False (LastError tells) as its reader says.
  static bool Handover(TRVDocument& target, const TRVDocument& scratch, const QByteArray& bytes);
  // Replaces the target's content by the scratch's, the target's sheet by the scratch's (kept
  // within the model's limits, as our format's reader keeps them). The scratch must have been
  // built within the document limits (the editing calls check them); no second reader runs.
  static void Move(TRVDocument& target, TRVDocument& scratch);
  // Replaces the target's content, properties and styles by those of a detached document built
  // on `sheet` (our format's reader and Move end here). No view shows a detached document, so
  // the target takes its QTextDocument and gives it its own, which dies with `loaded`.
  static void TakeContent(TRVDocument& target, TRVDocument& loaded, const TRVStyle& sheet);
  static void Adopt(TRVDocument& target, TRVDocument& loaded);
  // A reader that gave up: the target keeps its content and tells why.
  static void Refuse(TRVDocument& target, const AnsiString& message) {
    target.lastError_ = message;
  }
};
