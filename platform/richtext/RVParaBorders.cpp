/*
 * Draws what sits around and beside Qt's laid-out text, in document coordinates and clipped by
 * height only: paragraph backgrounds and borders from the style sheet, list markers, and marks for
 * non-printing characters. ParaOf and ListOfBlock pick each block's paragraph style and list, and
 * DrawBackground, DrawBorder and DrawMarker do the painting. Two paths share them: the free
 * functions walk every block on each call, while TParagraphDecorations gathers the decorated
 * paragraphs once, indexes them by height and answers each clip from that index. Marker texts come
 * from DocumentListMarkers, computed only once a list paragraph is found within reach.
 */
#include "platform/richtext/RVParaBorders.h"

#include "platform/richtext/RVDocument.h"
#include "platform/richtext/RVLists.h"
#include "platform/ui/DeviceContext.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <vector>

namespace {

// The paragraph style of a block that is a paragraph (placeholders are none), or nullptr.
const TParaInfo* ParaOf(const QTextBlock& block, const TRVStyle& style, TParaInfo& storage) {
  const QTextBlockFormat format = block.blockFormat();
  // An empty placeholder block is no paragraph and gets nothing drawn.
  if (block.length() <= 1 && format.boolProperty(RVProp::Placeholder)) return nullptr;
  int paraNo = format.intProperty(RVProp::ParaNo);
  // An unknown style number falls back to style 0. An empty sheet then returns nullptr on the next
  // line.
  if (paraNo < 0 || paraNo >= style.ParaStyleCount()) paraNo = 0;
  if (style.ParaStyleCount() == 0) return nullptr;
  const TParaInfo& raw = style.ParaStyles(paraNo);
  // Most paragraphs have neither: no copy for them on every paint.
  if (raw.Background.Color == clNone && raw.Border.Style == rvbNone) return nullptr;
  // The result points into storage and holds only until the next call with the same storage.
  // Callers therefore draw with it at once or copy it.
  storage = WithinLimits(raw);
  return &storage;
}

// The line bands of a border from its outer edge inwards: drawn, gap, drawn, ...
std::vector<int> BorderBands(const TRVBorder& border) {
  // A width below 1 still draws one pixel, and a negative gap counts as none. For example, a
  // double border of width 2 with gap 1 gives {2, 1, 2}.
  const int w = std::max(1, border.Width), gap = std::max(0, border.InternalWidth);
  switch (border.Style) {
  case rvbSingle:
    return {w};
  case rvbDouble:
    return {w, gap, w};
  case rvbTriple:
    return {w, gap, w, gap, w};
  case rvbThickInside:
    // The doubled line is the last band, the one nearest the text. ThickOutside puts it first, at
    // the outer edge.
    return {w, gap, 2 * w};
  case rvbThickOutside:
    return {2 * w, gap, w};
  default:
    return {};
  }
}

QRectF Expanded(const QRectF& r, const TRect& offsets) {
  // Each side grows outward by its own offset.
  return r.adjusted(-offsets.Left, -offsets.Top, offsets.Right, offsets.Bottom);
}

bool Touches(const QRectF& r, const QRectF& clip) {
  // Only heights are compared, with one pixel to spare each way. An invalid rectangle, from a
  // paragraph without a layout, never touches.
  return r.isValid() && r.bottom() >= clip.top() - 1 && r.top() <= clip.bottom() + 1;
}

QPointF LayoutOrigin(const QTextBlock& block) {
  // Line positions in a QTextLayout are relative to this corner of the block.
  return block.document()->documentLayout()->blockBoundingRect(block).topLeft();
}

// The pieces drawn for one paragraph, shared by the drawing over a whole document and the
// drawing from a gathering (TParagraphDecorations).
bool HasBackground(const TParaInfo* para) {
  return para != nullptr && para->Background.Color != clNone;
}

bool HasBorder(const TParaInfo* para) {
  return para != nullptr && para->Border.Style != rvbNone && para->Border.Color != clNone;
}

QRectF BackgroundRect(const TParaInfo& para, const QRectF& text) {
  return Expanded(text, para.Background.BorderOffsets);
}

// The offsets are the distance from the text to the border's inner edge.
QRectF BorderRect(const TParaInfo& para, const QRectF& text) {
  const int total = RVBorderTotalWidth(para.Border);
  // With offsets of 4 on every side and a border totalling 5, the outer edge lies 9 pixels beyond
  // the text.
  return Expanded(text, para.Border.BorderOffsets).adjusted(-total, -total, total, total);
}

void DrawBackground(QPainter& painter, const TParaInfo& para, const QRectF& text,
                    const QRectF& clip) {
  // The background fills the text grown by its own offsets, not by the border's.
  const QRectF r = BackgroundRect(para, text);
  if (!Touches(r, clip)) return;
  painter.fillRect(r, ui_graphics::ToQColor(para.Background.Color));
}

void DrawBorder(QPainter& painter, const TParaInfo& para, const QRectF& text, const QRectF& clip) {
  const TRVBorder& border = para.Border;
  QRectF outer = BorderRect(para, text);
  if (!Touches(outer, clip)) return;
  const QColor colour = ui_graphics::ToQColor(border.Color);
  bool drawn = true;
  // The bands alternate from the outer edge, starting with a drawn one. After each band the
  // rectangle shrinks by that band on every side. For {2, 1, 2} this fills strips 0..2 and 3..5
  // from the outer edge and leaves 2..3 empty.
  for (int band : BorderBands(border)) {
    if (drawn) {
      const double t = band;
      // Each drawn band is a strip of its thickness along every visible side. Strips meet and
      // overlap at the corners.
      if (border.VisibleBorders[rvbsLeft])
        painter.fillRect(QRectF(outer.left(), outer.top(), t, outer.height()), colour);
      if (border.VisibleBorders[rvbsRight])
        painter.fillRect(QRectF(outer.right() - t, outer.top(), t, outer.height()), colour);
      if (border.VisibleBorders[rvbsTop])
        painter.fillRect(QRectF(outer.left(), outer.top(), outer.width(), t), colour);
      if (border.VisibleBorders[rvbsBottom])
        painter.fillRect(QRectF(outer.left(), outer.bottom() - t, outer.width(), t), colour);
    }
    outer.adjust(band, band, -band, -band);
    drawn = !drawn;
  }
}

// The list of a list paragraph, or nullptr.
const TRVListInfo* ListOfBlock(const QTextBlockFormat& format, const TRVStyle& style) {
  if (!format.hasProperty(RVProp::ListNo)) return nullptr;
  const int listNo = format.intProperty(RVProp::ListNo);
  if (listNo < 0 || listNo >= style.ListStyleCount()) return nullptr;
  const TRVListInfo& list = style.ListStyles(listNo);
  // A list with no levels can give no marker.
  return list.Levels.empty() ? nullptr : &list;
}

void DrawMarker(QPainter& painter, const QTextBlock& b, const TRVListInfo& list,
                const WideString& text, const QRectF& textRect, TColor defaultColor) {
  const QTextBlockFormat format = b.blockFormat();
  // The level is clamped into the list's levels, so a stored level out of range uses the nearest
  // one.
  const int level = std::clamp(format.intProperty(RVProp::ListLevel), 0,
                               static_cast<int>(list.Levels.size()) - 1);
  const TRVListLevel l = WithinLimits(list).Levels[static_cast<std::size_t>(level)];
  const QString marker = QString::fromStdU16String(text);
  QFont font = ListMarkerFont(l.Font);
  if (!painter.testRenderHint(QPainter::TextAntialiasing))
    font.setStyleStrategy(QFont::NoAntialias);
  const QAbstractTextDocumentLayout* layout =
      b.document() != nullptr ? b.document()->documentLayout() : nullptr;
  const QPaintDevice* layoutDevice = layout != nullptr ? layout->paintDevice() : nullptr;
  // The marker is measured for the layout's device, so that its width matches the laid-out text it
  // must sit against.
  const QFontMetricsF metrics =
      layoutDevice != nullptr ? QFontMetricsF(font, layoutDevice) : QFontMetricsF(font);
  // The painter resolves a point size for its own device, but the text beside the marker was
  // laid out for the layout's device: a printer of 600 dpi and more, painted through a scale
  // down to the layout's pixels, would draw the marker that many times too large.
  if (layoutDevice != nullptr && painter.device() != nullptr &&
      painter.device()->logicalDpiY() != layoutDevice->logicalDpiY())
    font.setPointSizeF(font.pointSizeF() * layoutDevice->logicalDpiY() /
                       painter.device()->logicalDpiY());
  const QTextLine first = b.layout()->lineAt(0);
  const QPointF origin = LayoutOrigin(b);
  // The marker sits on the baseline of the paragraph's first line.
  const double baseline = origin.y() + first.y() + first.ascent();
  double x = origin.x() + l.MarkerIndent;
  // Left to right, the marker starts MarkerIndent from the block's left edge. Right to left, it
  // ends MarkerIndent before the frame's right edge, which is the text's right edge plus the
  // paragraph's right margin.
  if (format.layoutDirection() == Qt::RightToLeft) {
    const double frameRight = textRect.right() + format.rightMargin();
    x = frameRight - l.MarkerIndent - metrics.horizontalAdvance(marker);
  }
  // Saving and restoring keeps the marker's font and pen from leaking into later drawing with this
  // painter.
  painter.save();
  painter.setFont(font);
  // clWindowText in the level's font means the caller's default colour.
  const TColor colour = l.Font.Color == clWindowText ? defaultColor : l.Font.Color;
  painter.setPen(ui_graphics::ToQColor(colour));
  painter.drawText(QPointF(x, baseline), marker);
  painter.restore();
}

} // namespace

int RVBorderTotalWidth(const TRVBorder& border) {
  int total = 0;
  // Gaps count too: {2, 1, 2} totals 5, and no border totals 0.
  for (int band : BorderBands(border))
    total += band;
  return total;
}

QRectF ParagraphTextRect(const QTextBlock& block) {
  const QTextLayout* layout = block.layout();
  // A hidden block or one without lines gives an empty rectangle, which Touches and the gathering
  // both skip.
  if (layout == nullptr || layout->lineCount() == 0 || !block.isVisible()) return {};
  const QPointF origin = LayoutOrigin(block);
  // Lines of one paragraph can start and end at different x, for example under right alignment.
  // The rectangle spans the leftmost start to the rightmost end.
  double left = 1e9, right = -1e9;
  for (int i = 0; i < layout->lineCount(); ++i) {
    const QTextLine line = layout->lineAt(i);
    left = std::min(left, line.x());
    right = std::max(right, line.x() + line.width());
  }
  const QTextLine first = layout->lineAt(0), last = layout->lineAt(layout->lineCount() - 1);
  // Vertically it runs from the first line's top to the last line's bottom, moved into document
  // coordinates by the block's origin.
  return QRectF(QPointF(origin.x() + left, origin.y() + first.y()),
                QPointF(origin.x() + right, origin.y() + last.y() + last.height()));
}

void DrawParagraphBackgrounds(QPainter& painter, const QTextDocument& doc, const TRVStyle& style,
                              const QRectF& clip) {
  // One storage serves the whole walk because each paragraph style is used before the next ParaOf
  // call overwrites it.
  TParaInfo storage;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    const TParaInfo* para = ParaOf(b, style, storage);
    if (HasBackground(para)) DrawBackground(painter, *para, ParagraphTextRect(b), clip);
  }
}

void DrawParagraphBorders(QPainter& painter, const QTextDocument& doc, const TRVStyle& style,
                          const QRectF& clip) {
  TParaInfo storage;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    const TParaInfo* para = ParaOf(b, style, storage);
    if (HasBorder(para)) DrawBorder(painter, *para, ParagraphTextRect(b), clip);
  }
}

void DrawListMarkers(QPainter& painter, const QTextDocument& doc, const TRVStyle& style,
                     const QRectF& clip, TColor defaultColor) {
  // Marker texts are keyed by block number. They are counted for the whole document only once a
  // list paragraph is found within the clip, so a clip without lists never pays for the count.
  std::map<int, WideString> markers;
  bool counted = false;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    const TRVListInfo* list = ListOfBlock(b.blockFormat(), style);
    if (list == nullptr) continue;
    const QRectF text = ParagraphTextRect(b);
    if (!Touches(text, clip)) continue;
    if (!counted) {
      markers = DocumentListMarkers(doc, style);
      counted = true;
    }
    const auto found = markers.find(b.blockNumber());
    // A list paragraph without a marker text, or with an empty one, draws nothing.
    if (found == markers.end() || found->second.empty()) continue;
    DrawMarker(painter, b, *list, found->second, text, defaultColor);
  }
}

void DrawSpecialCharacters(QPainter& painter, const QTextDocument& doc, const TRVStyle& style,
                           const QRectF& clip, TColor colour) {
  const QColor pen = ui_graphics::ToQColor(colour);
  painter.save();
  painter.setPen(pen);
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    const QTextLayout* layout = b.layout();
    // Blocks without lines cannot place any mark.
    if (layout == nullptr || layout->lineCount() == 0) continue;
    if (b.length() <= 1 && b.blockFormat().boolProperty(RVProp::Placeholder)) continue;
    const QRectF text = ParagraphTextRect(b);
    if (!Touches(text, clip)) continue;
    const QPointF origin = LayoutOrigin(b);
    const QString chars = b.text();
    QFont font = b.charFormat().font();
    if (!painter.testRenderHint(QPainter::TextAntialiasing))
      font.setStyleStrategy(QFont::NoAntialias);
    for (int i = 0; i < chars.size(); ++i) {
      const QChar c = chars[i];
      // Only spaces, tabs and no-break spaces get a mark. Other characters are skipped.
      if (c != u' ' && c != u'\t' && c != QChar(0xA0)) continue;
      const QTextLine line = layout->lineForTextPosition(i);
      if (!line.isValid()) continue;
      // The character's two edges come from cursor positions. In right-to-left text x2 lies left
      // of x1, hence the min and max below.
      const double x1 = line.cursorToX(i), x2 = line.cursorToX(i + 1);
      // The marks sit a little above the middle of the letters, at 0.65 of the ascent below the
      // line's top.
      const double y = origin.y() + line.y() + line.ascent() * 0.65;
      if (c == u'\t') {
        // The tab's arrow runs between the tab's edges, one pixel in from each. Its 3-pixel head
        // points to the right.
        const double left = origin.x() + std::min(x1, x2) + 1,
                     right = origin.x() + std::max(x1, x2) - 1;
        painter.drawLine(QPointF(left, y), QPointF(right, y));
        painter.drawLine(QPointF(right, y), QPointF(right - 3, y - 3));
        painter.drawLine(QPointF(right, y), QPointF(right - 3, y + 3));
      } else {
        const double mid = origin.x() + (x1 + x2) / 2;
        // A space is a 2×2 dot centred between its edges.
        painter.fillRect(QRectF(mid - 1, y - 1, 2, 2), pen);
      }
    }
    // The paragraph's end after its last character.
    const int end = b.length() - 1;
    const QTextLine last = layout->lineForTextPosition(end);
    if (!last.isValid()) continue;
    painter.setFont(font);
    const double x = origin.x() + last.cursorToX(end) + 1;
    const QString pilcrow(QChar(0x00B6));
    // Right to left, the pilcrow is drawn its own width plus 2 pixels to the left of the end, so
    // that it lies past the text on that side.
    if (b.blockFormat().layoutDirection() == Qt::RightToLeft)
      painter.drawText(QPointF(x - QFontMetricsF(font).horizontalAdvance(pilcrow) - 2,
                               origin.y() + last.y() + last.ascent()),
                       pilcrow);
    else
      painter.drawText(QPointF(x, origin.y() + last.y() + last.ascent()), pilcrow);
  }
  painter.restore();
}

void DrawParagraphBackgrounds(QPainter& painter, const TRVDocument& document, const QRectF& clip) {
  // Each overload hands the document's own text and sheet to the form that takes them apart.
  DrawParagraphBackgrounds(painter, *document.TextDocument(), *document.Style(), clip);
}
void DrawParagraphBorders(QPainter& painter, const TRVDocument& document, const QRectF& clip) {
  DrawParagraphBorders(painter, *document.TextDocument(), *document.Style(), clip);
}
void DrawListMarkers(QPainter& painter, const TRVDocument& document, const QRectF& clip,
                     TColor defaultColor) {
  DrawListMarkers(painter, *document.TextDocument(), *document.Style(), clip, defaultColor);
}
void DrawSpecialCharacters(QPainter& painter, const TRVDocument& document, const QRectF& clip,
                           TColor colour) {
  DrawSpecialCharacters(painter, *document.TextDocument(), *document.Style(), clip, colour);
}

TParagraphDecorations::TParagraphDecorations(const QTextDocument& text, const TRVStyle& style) {
  std::map<int, WideString> markers;
  bool counted = false;
  TParaInfo storage;
  for (QTextBlock b = text.begin(); b.isValid(); b = b.next()) {
    const TParaInfo* para = ParaOf(b, style, storage);
    const TRVListInfo* list = ListOfBlock(b.blockFormat(), style);
    // Only paragraphs with a background, a border or a list are gathered.
    if (!HasBackground(para) && !HasBorder(para) && list == nullptr) continue;
    Decoration d;
    d.Block = b;
    d.Text = ParagraphTextRect(b);
    // A paragraph with no laid-out text is left out, so every Decoration has a valid Text.
    if (!d.Text.isValid()) continue;
    // Reach starts as the text and grows to take in the background and border rectangles, which
    // can stand beyond the text on any side.
    d.Reach = d.Text;
    if (para != nullptr) {
      d.Para = *para;
      d.Background = HasBackground(para);
      d.Border = HasBorder(para);
      if (d.Background) d.Reach |= BackgroundRect(*para, d.Text);
      if (d.Border) d.Reach |= BorderRect(*para, d.Text);
    }
    if (list != nullptr) {
      if (!counted) {
        markers = DocumentListMarkers(text, style);
        counted = true;
      }
      const auto found = markers.find(b.blockNumber());
      if (found != markers.end() && !found->second.empty()) {
        const int listNo = b.blockFormat().intProperty(RVProp::ListNo);
        // The list is copied into lists_, one copy per list number. Map nodes stay put as entries
        // are added, so d.List keeps pointing at its copy.
        d.List = &lists_.try_emplace(listNo, *list).first->second;
        d.Marker = found->second;
      }
    }
    // A list paragraph whose marker text is missing or empty, with no background or border, is
    // dropped here.
    if (d.Background || d.Border || d.List != nullptr) decorations_.push_back(std::move(d));
  }
  byTop_.resize(decorations_.size());
  for (std::size_t i = 0; i < byTop_.size(); ++i)
    byTop_[i] = i;
  // The sort is stable, so paragraphs with equal tops keep their document order.
  std::stable_sort(byTop_.begin(), byTop_.end(), [&](std::size_t a, std::size_t b) {
    return decorations_[a].Reach.top() < decorations_[b].Reach.top();
  });
  lowestBottom_.resize(byTop_.size());
  // lowestBottom_[i] is the running maximum of the bottoms in top order. Bottoms 50, 15 and 30,
  // sorted by top, give 50, 50 and 50. It lets Within stop walking back once nothing earlier
  // reaches the clip.
  double lowest = -1e300;
  for (std::size_t i = 0; i < byTop_.size(); ++i) {
    lowest = std::max(lowest, decorations_[byTop_[i]].Reach.bottom());
    lowestBottom_[i] = lowest;
  }
}

TParagraphDecorations::~TParagraphDecorations() = default;

std::vector<const TParagraphDecorations::Decoration*>
TParagraphDecorations::Within(const QRectF& clip) const {
  // Those whose top lies above the clip's bottom, back to the last one reaching into the clip
  // from above; drawn in document order, as a walk over the whole document draws them.
  std::size_t end = static_cast<std::size_t>(
      std::upper_bound(byTop_.begin(), byTop_.end(), clip.bottom() + 1,
                       [&](double y, std::size_t i) { return y < decorations_[i].Reach.top(); }) -
      byTop_.begin());
  // Walking back from end, a prefix whose lowest bottom is above the clip holds nothing reaching
  // it, so the walk stops there. Each candidate is still tested on its own bottom. For tops 0, 10
  // and 20 with bottoms 50, 15 and 30 and a clip of 40..60, only the first is found.
  std::vector<std::size_t> found;
  for (std::size_t k = end; k > 0 && lowestBottom_[k - 1] >= clip.top() - 1; --k)
    if (decorations_[byTop_[k - 1]].Reach.bottom() >= clip.top() - 1)
      found.push_back(byTop_[k - 1]);
  // Indices into decorations_ are in document order, so sorting them restores the order a walk
  // over the whole document draws in.
  std::sort(found.begin(), found.end());
  std::vector<const Decoration*> result;
  result.reserve(found.size());
  for (std::size_t i : found)
    result.push_back(&decorations_[i]);
  return result;
}

void TParagraphDecorations::DrawBackgrounds(QPainter& painter, const QRectF& clip) const {
  for (const Decoration* d : Within(clip))
    if (d->Background) DrawBackground(painter, d->Para, d->Text, clip);
}

void TParagraphDecorations::DrawBorders(QPainter& painter, const QRectF& clip) const {
  for (const Decoration* d : Within(clip))
    if (d->Border) DrawBorder(painter, d->Para, d->Text, clip);
}

void TParagraphDecorations::DrawListMarkers(QPainter& painter, const QRectF& clip,
                                            TColor defaultColor) const {
  for (const Decoration* d : Within(clip))
    if (d->List != nullptr && Touches(d->Text, clip))
      DrawMarker(painter, d->Block, *d->List, d->Marker, d->Text, defaultColor);
}
