#pragma once
// The limits of rich-text documents, set once from what Qt's text layout handles. The setters,
// the editing commands and the document reader all take them from here, so that whatever the
// model can make, the reader accepts, and nothing that comes in can make the layout hang.
#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <string>

namespace rv_limits {

// Lengths in pixels (and the percentages and offsets among the style, item, table and layout
// numbers) lie within -kMaxLength and kMaxLength, sizes, margins and spacings within 0 and
// kMaxLength: Qt lays out in 26.6 fixed point, and sums of larger lengths over a line or a table
// row leave its range.
constexpr int kMaxLength = 10000;
// Font sizes in points, as far as word processors go; larger glyphs cost megabytes each.
constexpr int kMaxFontSize = 1638;
// Qt lays out every cell of a table more than once to find the column widths, so each level of
// nesting multiplies the cost of a keystroke in the innermost cell (measured: 0.3 ms at 2 levels,
// 10 ms at 6, 51 ms at 8, over 250 ms at 12). Six levels keep typing responsive.
constexpr int kMaxTableDepth = 6;
// Grid places of one table, merged ones included (each is a laid-out cell that a file need not
// pay for in bytes), and the cells of all tables of a document.
constexpr long long kMaxTableCells = 10000;
constexpr long long kMaxDocumentCells = 200000;
// Tables of a document: Qt's cost of inserting and laying out a table grows with the tables
// before it (2,000 tables open in about a second, 10,000 take minutes).
constexpr long long kMaxTables = 2000;
// Qt's layout does not finish a document taller than about 8.4 million pixels. The document's
// height is estimated without a layout (EstimateHeight) for a text width of kMinLayoutWidth,
// which the views never go below, and kept under this bound with room to spare for the
// estimate's error.
constexpr double kMaxDocumentHeight = 5.0e6;
constexpr int kMinLayoutWidth = 200;

// Characters of one paragraph: Qt lays a paragraph out whole on every change of it, and a word
// wider than the line breaks anywhere, so a paragraph's cost grows with its length.
constexpr long long kMaxParagraphLength = 500000;

inline int ClampLength(int value) {
  return std::clamp(value, -kMaxLength, kMaxLength);
}
inline int ClampExtent(int value) {
  return std::clamp(value, 0, kMaxLength);
}
inline int ClampFontSize(int value) {
  return std::clamp(value, -kMaxFontSize, kMaxFontSize);
}

// Text from a file as a document keeps it: NUL characters are left out, and a surrogate without
// its partner (which no encoding can write) and U+FFFE (no character) become U+FFFD.
std::u16string KeepableText(std::u16string text);

// Raised when content would exceed a limit; the message is the user's.
RP_EXCEPTION_CLASS(ERVLimitError, Exception)

// The messages ("Tabellen lassen sich höchstens 6 Ebenen tief verschachteln.", ...).
AnsiString TooDeepMessage();
AnsiString TooManyTableCellsMessage();
AnsiString TooManyDocumentCellsMessage();
AnsiString TooManyTablesMessage();
AnsiString TooLongMessage();
AnsiString TooLongParagraphMessage();
// Whether a reader's error is one of these (the content is too large, the file is not at fault).
bool IsLimitMessage(const AnsiString& error);

} // namespace rv_limits
