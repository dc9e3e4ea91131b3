#pragma once
// What the view draws around and beside the text that Qt lays out: paragraph backgrounds and
// borders with their offsets from the text, the list markers, and the non-printing characters
// (spaces, tabs and paragraph ends) when the view shows them.
#include "platform/richtext/RVStyle.h"

#include <QRectF>
#include <QTextBlock>

#include <map>
#include <vector>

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

// The paragraphs of a laid-out document that have a background, a border or a list marker,
// gathered once with where they lie, and drawn from there clip by clip: a printout draws its
// pages from one gathering instead of walking the whole document for each page. The document's
// layout and the sheet must stay as they were.
class TParagraphDecorations {
public:
  TParagraphDecorations(const QTextDocument& text, const TRVStyle& style);
  ~TParagraphDecorations();
  TParagraphDecorations(const TParagraphDecorations&) = delete;
  TParagraphDecorations& operator=(const TParagraphDecorations&) = delete;

  void DrawBackgrounds(QPainter& painter, const QRectF& clip) const;
  void DrawBorders(QPainter& painter, const QRectF& clip) const;
  void DrawListMarkers(QPainter& painter, const QRectF& clip, TColor defaultColor) const;

private:
  struct Decoration {
    QTextBlock Block;
    QRectF Text;  // the paragraph's text
    QRectF Reach; // everything drawn for it
    TParaInfo Para;
    bool Background = false, Border = false;
    const TRVListInfo* List = nullptr;
    WideString Marker;
  };
  std::vector<const Decoration*> Within(const QRectF& clip) const;

  std::map<int, TRVListInfo> lists_;    // the sheet's lists the markers use
  std::vector<Decoration> decorations_; // in document order
  std::vector<std::size_t> byTop_;      // their numbers by the top of their reach
  std::vector<double> lowestBottom_;    // the lowest bottom among byTop_[0..i]
};
