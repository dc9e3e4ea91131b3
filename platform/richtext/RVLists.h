#pragma once
// Lists of the document: where a list paragraph's text stands (from its list level), the marker
// each list paragraph shows (the level's marker text with the counters of the levels above it),
// and the list styles no paragraph uses.
//
// Numbering runs through the whole document in reading order, per list style: a paragraph of a
// list continues that list's count at its level, however many other paragraphs stand between;
// a paragraph with a start value restarts its level there; a paragraph of a higher level makes
// the deeper levels start again.
#include "platform/richtext/RVStyle.h"
#include "platform/rtl/Strings.h"

#include <QTextBlock>
#include <QTextBlockFormat>

#include <map>
#include <vector>

class TRVDocument;
class QFont;
class QTextDocument;

// Puts the indents of a list paragraph's level into its format (nothing for other paragraphs).
void ApplyListIndents(QTextBlockFormat& format, const TRVStyle& style);

// A counter written the way a level's list type writes it (decimal, letters, Roman numerals).
WideString ListCounterText(int value, TRVListType type);
// The marker text of a level with the counters of levels 0..8 ("%0:s".."%8:s" stand for them).
WideString ListMarkerText(const TRVListInfo& list, int level, const int (&counters)[9]);

// The markers of every list paragraph of the document, by block number.
std::map<int, WideString> DocumentListMarkers(const TRVDocument& document);
// The same for a copy of a document's text with the document's sheet.
std::map<int, WideString> DocumentListMarkers(const QTextDocument& text, const TRVStyle& style);
// The marker of one list paragraph (empty for any other block).
WideString ListMarkerOf(const TRVDocument& document, const QTextBlock& block);
// The font a level's marker is drawn in (symbol fonts are drawn with their Unicode characters in
// a text font, see MarkerDisplayText).
QFont ListMarkerFont(const TFontInfo& font);
// The characters of a symbol-font bullet as Unicode (the 1252 text of other fonts as it is).
WideString MarkerDisplayText(const TRVListLevel& level, const WideString& text);

// List styles that no paragraph of the document uses, in sheet order.
std::vector<int> UnusedListStyles(const TRVDocument& document);
bool IsListStyleUsed(const TRVDocument& document, int listNo);
