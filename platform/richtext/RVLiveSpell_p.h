#pragma once
// The editor's live spelling: the background check of the document's paragraphs and the marks it
// keeps on each paragraph (internal to the editor).
#include "platform/rtl/Components.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>

#include <utility>
#include <vector>

class QString;
class QTextBlock;
class QTextDocument;
class TRVEdit;

namespace rv_spelling {

// A word of a paragraph: its position in the paragraph and length (in the QTextDocument's
// characters), its text style, the text the check is asked about and whether it is marked
// without asking (a repeated word).
struct TWord {
  int Offset = 0;
  int Length = 0;
  int StyleNo = 0;
  AnsiString Text;
  bool Repeated = false;
};

// The words of a paragraph as the editor's OnSpellingWords gives them; unassigned, runs of text
// between delimiters (the editor's Delimiters, blanks, line breaks and objects), apostrophes at
// either end of a run not part of the word.
std::vector<TWord> SplitWords(TRVEdit& editor, const QTextBlock& block);

} // namespace rv_spelling

class TRVLiveSpelling : public TComponent {
public:
  explicit TRVLiveSpelling(TRVEdit* editor);
  ~TRVLiveSpelling() override;

  // Something changed: the paragraphs that changed are checked again soon.
  void Schedule();
  // The caret left the word that was being typed: that paragraph is checked again.
  void CaretMoved();
  void Changed(int caretPosition);
  void Clear();
  void ValidateWord(const AnsiString& word);
  // Checks until done (or, with a budget, until the budget in milliseconds is spent); true when
  // nothing is left.
  bool Run(qint64 budgetMs = -1);
  bool Done() const;
  std::vector<std::pair<int, int>> Marks() const;
  // The marks of a paragraph in its own positions (empty while it waits for its check).
  std::vector<std::pair<int, int>> BlockMarks(const QTextBlock& block) const;

private:
  bool Active() const;
  void Tick();
  void CheckBlock(QTextBlock& block);
  TRVEdit* editor_;
  QTimer timer_;
  int nextBlock_ = 0;
  // The document position where typing last left the caret; the word ending there is not judged
  // until the caret moves on (-1: none).
  int typingAt_ = -1;
  int typingBlock_ = -1;
  QTextDocument* document_ = nullptr;
};
