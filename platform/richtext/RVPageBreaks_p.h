#pragma once
// The hard page breaks of a laid-out document as printing takes them, for the printout and for
// the lines the view draws: only the document's own paragraphs and tables break pages (not
// those inside cells), and a break stands where the page it begins would start.
class QAbstractTextDocumentLayout;
class QTextBlock;

// The paragraph carries a page break before it; Qt's empty block beside a table, which is no
// paragraph of the document, carries none.
bool BreaksPageBefore(const QTextBlock& block);

// Qt lays an empty block that directly follows a table into the table's last row, where it
// takes no room: what follows begins at its bottom, and so does a page that it begins.
bool LaidIntoTable(const QTextBlock& block);

// Where a page begun by the paragraph starts.
double PageTopOf(const QAbstractTextDocumentLayout& layout, const QTextBlock& block);
