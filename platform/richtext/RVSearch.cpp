// The search over the paragraphs of a QTextDocument, and the editor's calls built on it.
#include "platform/richtext/RVSearch.h"

#include "platform/richtext/RVEdit.h"
#include "platform/ui/QtBridge.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace {

// Positions outside the paragraph text count as boundaries, so a paragraph's start and end close a
// word. Inside the text, any character that is no letter or digit, or that delimiters holds, is a
// boundary.
bool IsWordBoundary(const QString& blockText, int index, const QString& delimiters) {
  if (index < 0 || index >= blockText.size()) return true;
  const QChar c = blockText.at(index);
  return !c.isLetterOrNumber() || delimiters.contains(c);
}

// A match is a whole word when the character before its start and the one after its end are both
// boundaries.
bool IsWholeWord(const QString& blockText, int start, int length, const QString& delimiters) {
  return IsWordBoundary(blockText, start - 1, delimiters) &&
         IsWordBoundary(blockText, start + length, delimiters);
}

} // namespace

TRVSearchMatch FindTextInDocument(const QTextDocument& document, const QString& text, int from,
                                  TRVSearchOptions options, const QString& delimiters, int limit) {
  TRVSearchMatch match;
  const int length = static_cast<int>(text.size());
  // An empty search text returns the unfound match (Start -1) at once.
  if (length == 0) return match;
  const Qt::CaseSensitivity cs =
      options.Contains(rvsoMatchCase) ? Qt::CaseSensitive : Qt::CaseInsensitive;
  const bool wholeWord = options.Contains(rvsoWholeWord);
  // characterCount includes the closing paragraph separator, and `from` is clamped to [0, last].
  const int last = document.characterCount();
  from = std::clamp(from, 0, last);

  if (options.Contains(rvsoDown)) {
    const int end = limit < 0 ? last : std::min(limit, last);
    for (QTextBlock block = document.findBlock(from); block.isValid(); block = block.next()) {
      const int blockStart = block.position();
      // Blocks come in rising position, so once a match here could no longer end by `end`, no
      // later block can hold one either.
      if (blockStart + length > end) break;
      const QString blockText = block.text();
      // Only the first block is searched from `from`; later blocks are searched from their
      // beginning. For example, with `from` 9 and a block at position 5 reading "the cat sat",
      // "cat" is searched from offset 4 and found as [9, 12).
      int index = std::max(0, from - blockStart);
      while ((index = static_cast<int>(blockText.indexOf(text, index, cs))) >= 0) {
        // Later occurrences end even further on, so the first one past the limit ends the search.
        if (blockStart + index + length > end) return match;
        if (!wholeWord || IsWholeWord(blockText, index, length, delimiters)) {
          match.Start = blockStart + index;
          match.End = match.Start + length;
          return match;
        }
        // A hit that is no whole word is retried one character further on, so overlapping
        // occurrences are tried as well.
        ++index;
      }
    }
    return match;
  }

  // Any negative limit becomes the document start.
  const int begin = std::max(0, limit);
  for (QTextBlock block = document.findBlock(from); block.isValid(); block = block.previous()) {
    const int blockStart = block.position();
    // blockStart + length - 1 is the position of the block's separator. A block that ends before
    // `begin` ends the upward walk.
    if (blockStart + block.length() - 1 < begin) break;
    const QString blockText = block.text();
    // The last start whose match ends at or before `from`.
    int index = std::min(static_cast<int>(blockText.size()), from - blockStart) - length;
    // The index >= 0 test comes first because lastIndexOf counts a negative start from the end of
    // the text, which would search behind the match again.
    while (index >= 0 && (index = static_cast<int>(blockText.lastIndexOf(text, index, cs))) >= 0) {
      if (blockStart + index < begin) return match;
      if (!wholeWord || IsWholeWord(blockText, index, length, delimiters)) {
        match.Start = blockStart + index;
        match.End = match.Start + length;
        return match;
      }
      // Retries one start further back.
      --index;
    }
  }
  return match;
}

// ---------------------------------------------------------------------------------------------
// The editor's search calls

TRVSearchMatch TRVEdit::FindText(const WideString& text, TRVSearchOptions options,
                                 int limit) const {
  const QTextCursor& cursor = TextCursor();
  // Downwards the search begins after the selection and upwards before it, so a match that is
  // already selected is not found again.
  const int from = options.Contains(rvsoDown) ? cursor.selectionEnd() : cursor.selectionStart();
  return FindTextInDocument(*TextDocument(), QString::fromStdU16String(text), from, options,
                            ui_bridge::ToQString(Delimiters), limit);
}

bool TRVEdit::SearchText(const WideString& text, TRVSearchOptions options, int limit) {
  const TRVSearchMatch match = FindText(text, options, limit);
  if (!match.Found()) return false;
  // Selects the match with the anchor at its start and the caret at its end.
  SelectPositions(match.Start, match.End);
  return true;
}

void TRVEdit::SelectPositions(int anchor, int position) {
  QTextCursor& cursor = TextCursor();
  const int oldAnchor = cursor.anchor(), oldPosition = cursor.position();
  // The last valid cursor position is one before characterCount, that is, before the final
  // separator.
  const int last = TextDocument()->characterCount() - 1;
  cursor.setPosition(std::clamp(anchor, 0, last));
  cursor.setPosition(std::clamp(position, 0, last), QTextCursor::KeepAnchor);
  // An unchanged selection repaints nothing and fires no events.
  if (cursor.anchor() == oldAnchor && cursor.position() == oldPosition) return;
  // The repainted range spans both the old and the new selection, so the old highlight is cleared
  // as well.
  InvalidatePositions(std::min({oldAnchor, oldPosition, cursor.anchor(), cursor.position()}),
                      std::max({oldAnchor, oldPosition, cursor.anchor(), cursor.position()}));
  ScrollToCaret();
  CaretMoved();
  OnSelect(this);
}

// Both texts are compared as QStrings, with Qt's case folding, as in the search's indexOf.
bool SameSearchText(const WideString& a, const WideString& b, bool matchCase) {
  return QString::fromStdU16String(a).compare(QString::fromStdU16String(b),
                                              matchCase ? Qt::CaseSensitive
                                                        : Qt::CaseInsensitive) == 0;
}
