#pragma once
// What the view draws around and beside the text that Qt lays out: paragraph backgrounds and
// borders with their offsets from the text, the list markers, and the non-printing characters
// (spaces, tabs and paragraph ends) when the view shows them.
#include "platform/richtext/RVStyle.h"

#include <QRectF>

class QPainter;
class QTextBlock;
class QTextDocument;
class TRVDocument;

// The width of a border from its outer edge to its inner edge: its lines and the gaps between.
int RVBorderTotalWidth(const TRVBorder& border);

// The rectangle the text of a laid-out paragraph covers, in document coordinates (empty when
// the block has no layout).
QRectF ParagraphTextRect(const QTextBlock& block);

// Backgrounds go under the text, borders and markers over it; only paragraphs within clip (in
// document coordinates) are drawn.
void DrawParagraphBackgrounds(QPainter& painter, const TRVDocument& document, const QRectF& clip);
void DrawParagraphBorders(QPainter& painter, const TRVDocument& document, const QRectF& clip);
void DrawListMarkers(QPainter& painter, const TRVDocument& document, const QRectF& clip,
                     TColor defaultColor);
// Spaces as middle dots, tabs as arrows and paragraph ends as pilcrows, in colour.
void DrawSpecialCharacters(QPainter& painter, const TRVDocument& document, const QRectF& clip,
                           TColor colour);
// The same for a laid-out copy of a document's text (printing) with the document's sheet.
void DrawParagraphBackgrounds(QPainter& painter, const QTextDocument& text, const TRVStyle& style,
                              const QRectF& clip);
void DrawParagraphBorders(QPainter& painter, const QTextDocument& text, const TRVStyle& style,
                          const QRectF& clip);
void DrawListMarkers(QPainter& painter, const QTextDocument& text, const TRVStyle& style,
                     const QRectF& clip, TColor defaultColor);
void DrawSpecialCharacters(QPainter& painter, const QTextDocument& text, const TRVStyle& style,
                           const QRectF& clip, TColor colour);
