// Editing commands over the selection that work across items: the letter case, the style of the
// next typed text and its notifications, and the right click that removes the selection.
#include "platform/richtext/RVEdit.h"

#include "platform/rtl/CodePages.h"

#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtGui/QTextTable>

#include <vector>

namespace {

// The selected ranges [from, to) of a cursor: one range, or one per selected table cell.
std::vector<std::pair<int, int>> SelectedRanges(const QTextCursor& cursor) {
  // Returns an empty list when nothing is selected, so GetSelectionCase reports neither case and
  // ChangeCase changes nothing.
  std::vector<std::pair<int, int>> ranges;
  if (!cursor.hasSelection()) return ranges;
  // A selection of table cells is a rectangle whose text is not contiguous in the document, so it
  // is split into one range per cell.
  if (cursor.hasComplexSelection() && cursor.currentTable() != nullptr) {
    int firstRow, rows, firstCol, cols;
    cursor.selectedTableCells(&firstRow, &rows, &firstCol, &cols);
    QTextTable* table = cursor.currentTable();
    for (int r = firstRow; r < firstRow + rows; ++r)
      for (int c = firstCol; c < firstCol + cols; ++c) {
        QTextTableCell cell = table->cellAt(r, c);
        // A merged cell answers cellAt for every grid place it covers but reports its own top-left
        // row and column. Only that place adds its range, so a 2x2 merged cell is listed once, not
        // four times.
        if (!cell.isValid() || cell.row() != r || cell.column() != c) continue;
        ranges.emplace_back(cell.firstPosition(), cell.lastPosition());
      }
    return ranges;
  }
  ranges.emplace_back(cursor.selectionStart(), cursor.selectionEnd());
  return ranges;
}

// Runs fn over each run of characters of one format inside the ranges.
template <class F>
void ForEachRun(QTextDocument* doc, const std::vector<std::pair<int, int>>& ranges, F&& fn) {
  // Each fragment is clipped to the range. With range [5, 12) and a fragment at 3 of length 6, fn
  // gets start 5 and the three characters at 5 to 7. Blocks are walked from the one holding from
  // until one starts at or past to.
  for (auto [from, to] : ranges)
    for (QTextBlock b = doc->findBlock(from); b.isValid() && b.position() < to; b = b.next())
      for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        const int start = std::max(from, f.position());
        const int end = std::min(to, f.position() + f.length());
        if (start >= end) continue;
        fn(start, f.text().mid(start - f.position(), end - start), f.charFormat());
      }
}

} // namespace

// Built on the first call and returned by every later call.
AnsiString TRVView::DefaultDelimiters() {
  static const AnsiString delimiters = Utf8ToAnsi(" .;,:(){}\"/\\<>!?[]‘’“”-+*=\u00A0„");
  return delimiters;
}

void TRVView::RightClickDeselect(int x, int y) {
  const int position = PositionAt(x, y);
  // A point outside the text (a negative position) changes nothing.
  if (position < 0) return;
  QTextCursor& c = TextCursor();
  // A right click inside the selection, its ends included, keeps the selection so that a context
  // menu acts on it. Elsewhere the caret moves to the click and the selection is dropped.
  if (c.hasSelection() && position >= c.selectionStart() && position <= c.selectionEnd()) return;
  const int anchor = c.anchor(), old = c.position();
  c.setPosition(position);
  // SelectionChanged receives the anchor and position from before the move.
  SelectionChanged(anchor, old);
}

void TRVEdit::SetCurTextStyleNo(int styleNo) {
  // With no sheet, or with a number outside its text styles, the typing style stays as it was.
  if (Style() == nullptr || styleNo < 0 || styleNo >= Style()->TextStyleCount()) return;
  RVData().SetTypingStyle(styleNo);
  CheckCurrentStyles();
}

void TRVEdit::CheckCurrentStyles() {
  // The last seen styles live on the top-level editor. A cell editor and the editor of its table
  // therefore compare against the same values, and each event is raised once, with the top-level
  // editor as sender.
  TRVEdit* top = TopLevelEditor();
  const int text = CurTextStyleNo(), para = CurParaStyleNo();
  if (text != top->lastTextStyle_) {
    top->lastTextStyle_ = text;
    top->OnCurTextStyleChanged(top);
  }
  if (para != top->lastParaStyle_) {
    top->lastParaStyle_ = para;
    top->OnCurParaStyleChanged(top);
  }
}

void TRVEdit::GetSelectionCase(bool& hasLower, bool& hasUpper) const {
  // Characters that are neither lower nor upper case, such as digits and punctuation, set neither
  // flag. With no selection both flags stay false.
  hasLower = hasUpper = false;
  ForEachRun(RVData().TextDocument(), SelectedRanges(RVData().Cursor()),
             [&](int, const QString& text, const QTextCharFormat&) {
               for (QChar ch : text) {
                 if (ch.isLower()) hasLower = true;
                 if (ch.isUpper()) hasUpper = true;
               }
             });
}

void TRVEdit::ChangeCase(int mode) {
  struct Change {
    int Start;
    QString Text;
    QTextCharFormat Format;
  };
  // The runs are all gathered first and changed afterwards, so the walk over Qt's fragments never
  // meets text it has just replaced.
  std::vector<Change> changes;
  // wordStart carries over from run to run and from range to range, so a word split across two
  // formats gets one capital in mode 2.
  bool wordStart = true;
  ForEachRun(RVData().TextDocument(), SelectedRanges(RVData().Cursor()),
             [&](int start, const QString& text, const QTextCharFormat& format) {
               QString changed = text;
               for (QChar& ch : changed) {
                 // Case mappings that change the length (ß to SS) would shift the items: a
                 // character keeps its length here.
                 const QChar lower = ch.toLower(), upper = ch.toUpper();
                 if (mode == 1 || (mode == 2 && wordStart))
                   ch = upper;
                 else
                   ch = lower;
                 // A letter or digit continues a word, and so does an apostrophe. In mode 2,
                 // "o'neil" becomes "O'neil" and "two words" becomes "Two Words".
                 wordStart = !ch.isLetterOrNumber() && ch != QChar(u'\'');
               }
               // A run whose text comes out unchanged is not rewritten.
               if (changed != text) changes.push_back({start, changed, format});
             });
  if (changes.empty()) return;
  // Each change keeps its run's length. The stored starts therefore stay valid through the whole
  // edit, and this same selection can be restored afterwards.
  const int anchor = TextCursor().anchor(), position = TextCursor().position();
  Edit([&] {
    QTextCursor c(RVData().TextDocument());
    for (const Change& change : changes) {
      c.setPosition(change.Start);
      c.setPosition(change.Start + static_cast<int>(change.Text.size()), QTextCursor::KeepAnchor);
      // The run is replaced with its own format, so its style is kept.
      c.insertText(change.Text, change.Format);
    }
    RVData().ItemsChanged();
    TextCursor().setPosition(anchor);
    TextCursor().setPosition(position, QTextCursor::KeepAnchor);
  });
}
