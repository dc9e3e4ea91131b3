#pragma once
// Text search in a rich-text document: the search the editor's find and replace commands run.
// A match lies inside one paragraph (it never spans a paragraph end, a table cell's end or an
// object); tables are searched cell by cell in document order.
#include "platform/richtext/RVTypes.h"

#include <QString>

class QTextDocument;

enum TRVSearchOption { rvsoDown, rvsoMatchCase, rvsoWholeWord };
using TRVSearchOptions = TSet<TRVSearchOption>;

// A match as document positions [Start, End); Start is -1 when nothing was found.
struct TRVSearchMatch {
  int Start = -1;
  int End = -1;
  bool Found() const { return Start >= 0; }
};

// Downwards: the first match that starts at or after `from` and ends at or before `limit`.
// Upwards: the last match that ends at or before `from` and starts at or after `limit`. A limit
// of -1 is the document's end (start). A whole word is bounded by the paragraph's ends, objects
// and every character that is no letter or digit or that `delimiters` holds. An empty text is
// never found. The cost is linear in the text between `from` and the match.
TRVSearchMatch FindTextInDocument(const QTextDocument& document, const QString& text, int from,
                                  TRVSearchOptions options, const QString& delimiters = {},
                                  int limit = -1);

// Whether two texts are equal as the search compares them (without regard to letter case unless
// matchCase): a selection that is the text searched for.
bool SameSearchText(const WideString& a, const WideString& b, bool matchCase);
