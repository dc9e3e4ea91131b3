/*
 * Checks the spelling of the editor's paragraphs in the background and keeps the result on each
 * paragraph. Each block carries a TBlockMarks as Qt user data, holding the (offset, length) of its
 * misspelt words and the block revision they were computed for; a mismatching revision makes the
 * block stale, and a stale block shows no marks. Changes call Schedule, whose zero-interval
 * single-shot timer runs Tick, checking stale blocks for about 8 ms per event and rearming until
 * none is left. SplitWords breaks a block into words, OnSpellingCheck judges each, and Paint draws
 * the marks as wavy lines.
 */
#include "platform/richtext/RVLiveSpell_p.h"

#include "platform/richtext/RVEdit.h"
#include "platform/rtl/CodePages.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/QtBridge.h"

#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QPainter>
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>
#include <QtGui/QTextLayout>

#include <algorithm>

namespace {

// What a paragraph remembers of its last check: the revision it had and the misspelt words.
struct TBlockMarks : QTextBlockUserData {
  // CaretMoved writes -1 here to force the paragraph to be checked again.
  int Revision = -1;
  // Offsets and lengths in the paragraph's own character positions.
  std::vector<std::pair<int, int>> Marks;
};

TBlockMarks* MarksOf(const QTextBlock& block) {
  // The cast makes user data of any other type read as no marks.
  return dynamic_cast<TBlockMarks*>(block.userData());
}

bool Stale(const QTextBlock& block) {
  const TBlockMarks* marks = MarksOf(block);
  return marks == nullptr || marks->Revision != block.revision();
}

constexpr QChar kObject(0xFFFC);

} // namespace

namespace rv_spelling {

namespace {

// The text style of each of the paragraph's characters' fragments: (paragraph offset, style).
std::vector<std::pair<int, int>> FragmentStyles(const QTextBlock& block) {
  std::vector<std::pair<int, int>> styles;
  for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
    const QTextFragment fragment = it.fragment();
    if (!fragment.isValid()) continue;
    const QTextCharFormat format = fragment.charFormat();
    styles.emplace_back(fragment.position() - block.position(),
                        format.hasProperty(RVProp::StyleNo) ? format.intProperty(RVProp::StyleNo)
                                                            : 0);
  }
  return styles;
}

std::vector<TWord> WordsBetweenDelimiters(const QTextBlock& block, const QString& delimiters) {
  std::vector<TWord> words;
  for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
    const QTextFragment fragment = it.fragment();
    if (!fragment.isValid()) continue;
    const QTextCharFormat format = fragment.charFormat();
    // Images and other objects hold no words and are skipped whole.
    if (format.isImageFormat() || format.objectType() != QTextFormat::NoObject) continue;
    const int styleNo =
        format.hasProperty(RVProp::StyleNo) ? format.intProperty(RVProp::StyleNo) : 0;
    const QString text = fragment.text();
    const int base = fragment.position() - block.position();
    const auto isDelimiter = [&](QChar c) {
      return c.isSpace() || c == kObject || c == QChar::LineSeparator ||
             c.category() == QChar::Other_Control || delimiters.contains(c);
    };
    int i = 0;
    const int n = static_cast<int>(text.size());
    while (i < n) {
      while (i < n && isDelimiter(text[i]))
        ++i;
      int end = i;
      while (end < n && !isDelimiter(text[end]))
        ++end;
      int from = i, to = end;
      // Apostrophes at either end are dropped: 'tis' is judged as tis, while don't keeps its inner
      // one.
      while (from < to && (text[from] == u'\'' || text[from] == u'\u2019'))
        ++from;
      while (to > from && (text[to - 1] == u'\'' || text[to - 1] == u'\u2019'))
        --to;
      if (to > from) {
        // A word that runs on into the next fragment (a style change inside it) is judged whole.
        if (!words.empty() && words.back().Offset + words.back().Length == base + from && from == 0)
          words.back().Length += to - from;
        else
          words.push_back({base + from, to - from, styleNo, {}, false});
      }
      i = end;
    }
  }
  // Texts are taken from the whole paragraph afterwards, so a word joined across fragments gets
  // its full text.
  const QString text = block.text();
  for (TWord& word : words)
    word.Text = ui_bridge::FromQString(text.mid(word.Offset, word.Length));
  return words;
}

} // namespace

std::vector<TWord> SplitWords(TRVEdit& editor, const QTextBlock& block) {
  if (!editor.OnSpellingWords)
    return WordsBetweenDelimiters(block, ui_bridge::ToQString(editor.Delimiters));
  const QString text = block.text();
  std::vector<TRVEdit::TSpellingWord> found;
  editor.OnSpellingWords(&editor,
                         WideString(reinterpret_cast<const char16_t*>(text.utf16()),
                                    static_cast<std::size_t>(text.size())),
                         found);
  const std::vector<std::pair<int, int>> styles = FragmentStyles(block);
  std::vector<TWord> words;
  words.reserve(found.size());
  for (TRVEdit::TSpellingWord& word : found) {
    // Empty words, or words the handler places outside the paragraph's text, are dropped.
    if (word.Offset < 0 || word.Length <= 0 || word.Offset + word.Length > text.size()) continue;
    // The style of the fragment the word starts in.
    const auto style = std::upper_bound(
        styles.begin(), styles.end(), word.Offset,
        [](int offset, const std::pair<int, int>& fragment) { return offset < fragment.first; });
    // Styles are in ascending offset order, so upper_bound finds the first fragment starting after
    // the word and the one before it holds the word's start: with fragments at 0 (style 0) and 5
    // (style 3), a word at 7 gets style 3.
    words.push_back({word.Offset, word.Length,
                     style == styles.begin() ? 0 : std::prev(style)->second, std::move(word.Text),
                     word.Repeated});
  }
  return words;
}

} // namespace rv_spelling

TRVLiveSpelling::TRVLiveSpelling(TRVEdit* editor) : TComponent(editor), editor_(editor) {
  timer_.setSingleShot(true);
  timer_.setInterval(0);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
}

TRVLiveSpelling::~TRVLiveSpelling() = default;

bool TRVLiveSpelling::Active() const {
  return static_cast<bool>(editor_->OnSpellingCheck);
}

void TRVLiveSpelling::Schedule() {
  // Each schedule restarts the pass at the first block; only stale blocks are checked, so earlier
  // ones cost just the revision comparison.
  nextBlock_ = 0;
  if (Active() && !timer_.isActive()) timer_.start();
}

void TRVLiveSpelling::Changed(int caretPosition) {
  typingAt_ = caretPosition;
  typingBlock_ = editor_->TextDocument()->findBlock(caretPosition).blockNumber();
  Schedule();
}

void TRVLiveSpelling::CaretMoved() {
  // Nothing to do while no typing is pending or the caret still stands where typing left it.
  if (typingAt_ < 0 || editor_->TextCursor().position() == typingAt_) return;
  typingAt_ = -1;
  QTextBlock block = editor_->TextDocument()->findBlockByNumber(typingBlock_);
  // The paragraph that was typed in becomes stale, so the word held back at the caret is now
  // judged.
  if (TBlockMarks* marks = block.isValid() ? MarksOf(block) : nullptr) marks->Revision = -1;
  Schedule();
}

void TRVLiveSpelling::Clear() {
  QTextDocument* doc = editor_->TextDocument();
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
    b.setUserData(nullptr);
  editor_->Invalidate();
  Schedule();
}

void TRVLiveSpelling::ValidateWord(const AnsiString& word) {
  QTextDocument* doc = editor_->TextDocument();
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    TBlockMarks* marks = MarksOf(b);
    if (marks == nullptr) continue;
    const QString text = b.text();
    const auto before = marks->Marks.size();
    // Removes current marks whose text equals the word; the revision is kept, so the paragraph is
    // not rechecked and the word stays unmarked until the paragraph changes.
    std::erase_if(marks->Marks, [&](const std::pair<int, int>& m) {
      return ui_bridge::FromQString(text.mid(m.first, m.second)) == word;
    });
    if (marks->Marks.size() != before)
      editor_->InvalidatePositions(b.position(), b.position() + b.length());
  }
}

bool TRVLiveSpelling::Done() const {
  if (!Active()) return true;
  QTextDocument* doc = editor_->TextDocument();
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
    if (Stale(b)) return false;
  return true;
}

void TRVLiveSpelling::CheckBlock(QTextBlock& block) {
  auto* marks = MarksOf(block);
  std::vector<std::pair<int, int>> old;
  if (marks == nullptr) {
    marks = new TBlockMarks;
    block.setUserData(marks); // the block owns it
  } else {
    // The previous marks are kept aside so the paragraph is repainted only when its marks changed.
    old = std::move(marks->Marks);
  }
  marks->Marks.clear();
  marks->Revision = block.revision();
  // While there is no selection, the word ending exactly at the caret in the paragraph being typed
  // in is skipped until CaretMoved, so a half-typed word is not marked.
  const bool typingHere = typingAt_ >= 0 && block.blockNumber() == typingBlock_ &&
                          !editor_->TextCursor().hasSelection();
  for (const rv_spelling::TWord& word : rv_spelling::SplitWords(*editor_, block)) {
    if (typingHere && block.position() + word.Offset + word.Length == typingAt_) continue;
    // Repeated words are marked without asking the handler.
    bool misspelled = word.Repeated;
    if (!misspelled) editor_->OnSpellingCheck(editor_, word.Text, word.StyleNo, misspelled);
    if (misspelled) marks->Marks.emplace_back(word.Offset, word.Length);
  }
  if (old != marks->Marks)
    editor_->InvalidatePositions(block.position(), block.position() + block.length());
}

bool TRVLiveSpelling::Run(qint64 budgetMs) {
  if (!Active()) return true;
  QTextDocument* doc = editor_->TextDocument();
  // nextBlock_ counts blocks of the previous document, so a new one starts from the first block.
  if (doc != document_) {
    document_ = doc;
    nextBlock_ = 0;
  }
  QElapsedTimer clock;
  clock.start();
  bool restarted = false;
  for (;;) {
    QTextBlock b = doc->findBlockByNumber(nextBlock_);
    for (; b.isValid(); b = b.next()) {
      if (Stale(b)) {
        CheckBlock(b);
        // The budget is checked only after a block was checked, so each call gets at least one
        // stale block done and a long paragraph can overrun it; a negative budget runs to the end.
        if (budgetMs >= 0 && clock.elapsed() >= budgetMs) {
          nextBlock_ = b.blockNumber() + 1;
          return false;
        }
      }
    }
    // A pass that started in the middle looks at the beginning once more.
    if (nextBlock_ == 0 || restarted) break;
    nextBlock_ = 0;
    restarted = true;
  }
  nextBlock_ = 0;
  return true;
}

void TRVLiveSpelling::Tick() {
  // A few milliseconds at a time: typing and painting come in between. A check that fails
  // stops the background work instead of leaving the event loop through an exception; the next
  // change starts it again.
  try {
    if (!Run(8)) timer_.start();
  } catch (...) {
    timer_.stop();
  }
}

std::vector<std::pair<int, int>> TRVLiveSpelling::BlockMarks(const QTextBlock& block) const {
  const TBlockMarks* marks = MarksOf(block);
  // A stale block gives nothing, so marks of the old text are not drawn over edited text.
  if (marks == nullptr || marks->Revision != block.revision()) return {};
  return marks->Marks;
}

std::vector<std::pair<int, int>> TRVLiveSpelling::Marks() const {
  std::vector<std::pair<int, int>> all;
  if (!Active()) return all;
  QTextDocument* doc = editor_->TextDocument();
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
    for (const auto& [offset, length] : BlockMarks(b))
      all.emplace_back(b.position() + offset, length);
  return all;
}

// --- the editor's side

TRVLiveSpelling& TRVEdit::LiveSpelling() {
  // Nested editors share the top-level editor's checker, created on first use.
  TRVEdit* top = TopLevelEditor();
  if (top != this) return top->LiveSpelling();
  if (liveSpelling_ == nullptr) liveSpelling_ = new TRVLiveSpelling(this);
  return *liveSpelling_;
}

void TRVEdit::StartLiveSpelling() {
  LiveSpelling().Schedule();
}

void TRVEdit::ClearLiveSpellingResults() {
  LiveSpelling().Clear();
}

void TRVEdit::LiveSpellingValidateWord(const AnsiString& word) {
  LiveSpelling().ValidateWord(word);
}

void TRVEdit::CompleteLiveSpelling() {
  LiveSpelling().Run();
}

bool TRVEdit::LiveSpellingDone() {
  return LiveSpelling().Done();
}

std::vector<std::pair<int, int>> TRVEdit::LiveSpellingMarks() {
  return LiveSpelling().Marks();
}

bool TRVEdit::GetCurrentMisspelling(bool selectIt, AnsiString& word, int& styleNo) {
  TRVEdit* top = TopLevelEditor();
  if (!top->OnSpellingCheck) return false;
  QTextCursor& cursor = TextCursor();
  const QTextBlock block = TextDocument()->findBlock(cursor.position());
  if (!block.isValid()) return false;
  const int inBlock = cursor.position() - block.position();
  const QString text = block.text();
  for (const rv_spelling::TWord& found : rv_spelling::SplitWords(*top, block)) {
    // The caret is in a word from its first position to just after its last: offset 4, length 5
    // matches positions 4 to 9. The first such word decides; if it is spelt right the answer is
    // false.
    if (inBlock < found.Offset || inBlock > found.Offset + found.Length) continue;
    const AnsiString candidate = ui_bridge::FromQString(text.mid(found.Offset, found.Length));
    bool misspelled = found.Repeated;
    if (!misspelled) top->OnSpellingCheck(top, found.Text, found.StyleNo, misspelled);
    if (!misspelled) return false;
    word = candidate;
    styleNo = found.StyleNo;
    if (selectIt) {
      const int anchor = cursor.anchor(), position = cursor.position();
      cursor.setPosition(block.position() + found.Offset);
      cursor.setPosition(block.position() + found.Offset + found.Length, QTextCursor::KeepAnchor);
      // Repaints from the smaller anchor to the larger caret position, covering the old and the
      // new selection.
      top->InvalidatePositions(std::min(anchor, cursor.anchor()),
                               std::max(position, cursor.position()));
      // The selection moved the caret, so a word held back while typing is released for checking.
      CaretMoved();
      OnSelect(this);
    }
    return true;
  }
  return false;
}

bool TRVEdit::FindWordFrom(int from, int& position, int& length, AnsiString& word,
                           AnsiString& previous) {
  QTextDocument* doc = TextDocument();
  TRVEdit& top = *TopLevelEditor();
  // Returns the first word starting at or after from, in that block or a later one.
  for (QTextBlock b = doc->findBlock(std::max(0, from)); b.isValid(); b = b.next()) {
    const std::vector<rv_spelling::TWord> words = rv_spelling::SplitWords(top, b);
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (b.position() + words[i].Offset < from) continue;
      position = b.position() + words[i].Offset;
      length = words[i].Length;
      word = words[i].Text;
      // With its own rules the splitter has judged what repeats; the delimiters' words leave it
      // to the check.
      const bool asPrevious = i > 0 && (!top.OnSpellingWords || words[i].Repeated);
      // The previous word comes only from the same paragraph; a paragraph's first word has none.
      previous = asPrevious ? words[i - 1].Text : AnsiString();
      return true;
    }
  }
  return false;
}

void TRVEdit::Paint(TCanvas* canvas) {
  TRVView::Paint(canvas);
  // The checker is created on the first paint with a check handler; until then no marks exist to
  // draw.
  if (!OnSpellingCheck || liveSpelling_ == nullptr) {
    if (OnSpellingCheck) StartLiveSpelling(); // a document shown for the first time
    return;
  }
  // A paint while work remains rearms the timer.
  if (!liveSpelling_->Done()) liveSpelling_->Schedule();
  const TRect clip = canvas->ClipRect();
  const TPoint origin = ContentOrigin();
  QTextDocument& doc = *TextDocument();
  QAbstractTextDocumentLayout* layout = doc.documentLayout();
  ui_graphics::DrawWithPainter(*canvas->Handle(), clip, [&](QPainter& p) {
    p.setClipRect(QRect(clip.Left, clip.Top, clip.Width(), clip.Height()), Qt::IntersectClip);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor(255, 0, 0), 1));
    // The clip in document coordinates, widened by 2 pixels so underlines just outside it are
    // caught.
    const double top = clip.Top - origin.Y - 2, bottom = clip.Bottom - origin.Y + 2;
    const int first = layout->hitTest(QPointF(0, std::max(0.0, top)), Qt::FuzzyHit);
    for (QTextBlock b = doc.findBlock(std::max(0, first)); b.isValid(); b = b.next()) {
      const QRectF blockRect = layout->blockBoundingRect(b);
      if (blockRect.top() > bottom) break;
      const QTextLayout* lines = b.layout();
      for (const auto& [offset, length] : liveSpelling_->BlockMarks(b)) {
        // One wavy line per text line the word covers.
        for (int from = offset; from < offset + length;) {
          const QTextLine line = lines->lineForTextPosition(from);
          if (!line.isValid()) break;
          // Cut at the end of the current text line; the next round continues on the following
          // line.
          const int to = std::min(offset + length, line.textStart() + line.textLength());
          const int x1 = origin.X + static_cast<int>(blockRect.left() + line.cursorToX(from));
          const int x2 = origin.X + static_cast<int>(blockRect.left() + line.cursorToX(to));
          const int y = origin.Y + static_cast<int>(blockRect.top() + line.y() + line.ascent()) + 2;
          for (int x = x1; x < x2; x += 2) {
            // up alternates 0 and 1 every 2 pixels: (x1,y+1) to (x1+2,y), then (x1+2,y) to
            // (x1+4,y+1), a zigzag one pixel high.
            const int up = ((x - x1) / 2) % 2;
            p.drawLine(QPoint(x, y + 1 - up), QPoint(std::min(x + 2, x2), y + up));
          }
          // Stops where the position does not advance, so the loop cannot spin on one line.
          if (to <= from) break;
          from = to;
        }
      }
    }
  });
}
