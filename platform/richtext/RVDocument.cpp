/*
 * Keeps a rich-text document in a QTextDocument and shows it to the rest of the editor as numbered
 * items: text runs, pictures, breaks, controls, list markers and tables. TCustomRVData rebuilds
 * that item list lazily whenever the owner's generation counter has moved, and TRVDocument owns
 * the Qt document, the caret cursor, the cache of formats made from the style sheet, and undo.
 * Most changes run inside Edit, which makes them one Qt edit block, bumps the generation so item
 * indexes are rebuilt, and raises OnChange. Before content grows or is restyled, an overestimating
 * height and the table and paragraph limits of rv_limits are checked, so a refused change throws
 * ERVLimitError before anything is written. Style and paragraph numbers travel as properties on Qt
 * formats and become fonts and spacing through CharFormatOfStyle and BlockFormatOfPara.
 */
#include "platform/richtext/RVDocument.h"
#include "platform/richtext/RVObjects.h"

#include "platform/richtext/RVLimits.h"
#include "platform/richtext/RVLists.h"
#include "platform/richtext/RVPaint.h"
#include "platform/richtext/RVPictures.h"
#include "platform/richtext/RVTable.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/QtBridge.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

using ui_bridge::FromQString;
using ui_bridge::ToQString;

namespace {

// Each picture, break or control is one of these characters carrying an object format. Text
// written by the program has it replaced by a space, so plain text never turns into an object.
constexpr QChar kObjectChar = QChar::ObjectReplacementCharacter;

// Splits text at CR, LF and CR LF.
std::vector<QString> SplitLines(const QString& text) {
  // A trailing break yields a last empty line and empty text yields one empty line, so the count
  // is always breaks plus one: "a\r\nb\n" gives "a", "b" and "".
  std::vector<QString> lines;
  QString line;
  for (qsizetype i = 0; i < text.size(); ++i) {
    QChar c = text[i];
    if (c == u'\r' || c == u'\n') {
      lines.push_back(line);
      line.clear();
      // CR LF is one break: skipping the LF keeps it from making an extra empty line.
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else {
      line += c;
    }
  }
  // Pushed even when empty, so callers always get at least one line.
  lines.push_back(line);
  return lines;
}

// A placeholder is an empty block marked as standing for no paragraph (an empty document's block,
// the block around a table); as soon as it holds text this test fails. A Qt block's length counts
// its closing separator, hence the test for at most 1.
bool IsPlaceholder(const QTextBlock& block) {
  return block.length() <= 1 && block.blockFormat().boolProperty(RVProp::Placeholder);
}

// The empty first block of a table cell that nothing has been written to yet; appending takes it
// over instead of adding a paragraph after it.
bool IsCellStart(const QTextBlock& block) {
  return block.length() <= 1 && block.blockFormat().boolProperty(RVProp::CellStart);
}

// Text whose format carries no style number counts as style 0.
int StyleOf(const QTextFormat& format) {
  return format.hasProperty(RVProp::StyleNo) ? format.intProperty(RVProp::StyleNo) : 0;
}

// Properties of an item that a restyling keeps.
const int kItemProperties[] = {RVProp::Tag, RVProp::ItemName, RVProp::ExtraProps};

// Only the item properties listed above cross over, so a restyled fragment keeps its tag, name and
// extra properties while every font property comes from the new style.
void CopyItemProperties(const QTextCharFormat& from, QTextCharFormat& to) {
  for (int id : kItemProperties)
    if (from.hasProperty(id)) to.setProperty(id, from.property(id));
}

// Sets the character format of a block's end (the style of an empty paragraph). The first block of
// a table cell keeps the cell's own format in the same place, so only the text's part is replaced.
void SetBlockStyleFormat(QTextCursor& c, const QTextCharFormat& format) {
  // Everything a text style can set, plus the item properties: clearing them before the merge
  // leaves nothing of the old style behind, while properties outside the list survive.
  static const int kTextProperties[] = {QTextFormat::FontFamilies,
                                        QTextFormat::FontFamily,
                                        QTextFormat::FontPointSize,
                                        QTextFormat::FontWeight,
                                        QTextFormat::FontItalic,
                                        QTextFormat::FontUnderline,
                                        QTextFormat::TextUnderlineStyle,
                                        QTextFormat::FontStrikeOut,
                                        QTextFormat::FontOverline,
                                        QTextFormat::FontCapitalization,
                                        QTextFormat::ForegroundBrush,
                                        QTextFormat::TextBaselineOffset,
                                        QTextFormat::FontStretch,
                                        QTextFormat::FontLetterSpacingType,
                                        QTextFormat::FontLetterSpacing,
                                        QTextFormat::IsAnchor,
                                        RVProp::StyleNo,
                                        RVProp::Tag,
                                        RVProp::ItemName,
                                        RVProp::ExtraProps};
  QTextCharFormat merged = c.blockCharFormat();
  for (int id : kTextProperties)
    merged.clearProperty(id);
  // At a cell's first block the background brush in the block's char format belongs to the cell
  // and is kept; elsewhere it is cleared so that a style without background removes the old one.
  QTextTable* table = c.currentTable();
  bool cellStart =
      table && table->cellAt(c.block().position()).firstPosition() == c.block().position();
  if (!cellStart) merged.clearProperty(QTextFormat::BackgroundBrush);
  merged.merge(format);
  c.setBlockCharFormat(merged);
}

// --- Limits ----------------------------------------------------------------------------------
// The height estimate counts every line a text would need at the narrowest layout width with
// generous glyph widths and line heights, every picture, break and control at its size and the
// room of table rows; cells count as if they stood one below the other. It overestimates.

double PixelsOf(const QTextCharFormat& format) {
  // Points to pixels at 96 per inch; a format with no size counts as 10 points, the same default
  // MakeCharFormat uses. A 12-point font gives 16 pixels.
  const double points = format.fontPointSize() > 0 ? format.fontPointSize() : 10;
  return points * 96 / 72;
}

double LineHeightOf(const QTextCharFormat& format, const QTextBlockFormat& block) {
  // A line is 1.4 times the pixel size, a generous figure; the spacing rules below only ever raise
  // it. For 10 points: 13.33 px gives 18.67 px, and 150 percent makes that 28 px.
  double height = PixelsOf(format) * 1.4;
  switch (block.lineHeightType()) {
  case QTextBlockFormat::ProportionalHeight:
    // Proportional spacing below 100 percent counts as 100, so tight spacing never lowers the
    // estimate.
    return height * std::max(100.0, block.lineHeight()) / 100;
  case QTextBlockFormat::LineDistanceHeight:
    return height + std::max(0.0, block.lineHeight());
  case QTextBlockFormat::FixedHeight:
  case QTextBlockFormat::MinimumHeight:
    // Fixed and minimum heights both take the larger of the two, since a fixed height smaller than
    // the font can still need the room when measured loosely.
    return std::max(height, block.lineHeight());
  default:
    return height;
  }
}

double CharWidthOf(const QTextCharFormat& format) {
  // Only absolute letter spacing adds width, counted positive even when negative; percentage
  // spacing is ignored.
  const double spacing = format.fontLetterSpacingType() == QFont::AbsoluteSpacing
                             ? std::abs(format.fontLetterSpacing())
                             : 0;
  // Three quarters of the pixel size per character: for 10 points, 13.33 px gives 10 px per
  // character.
  return PixelsOf(format) * 0.75 + spacing;
}

double SpacingOf(const QTextBlockFormat& block) {
  // Negative margins count as none, so a paragraph never makes the estimate smaller.
  return std::max(0.0, block.topMargin()) + std::max(0.0, block.bottomMargin());
}

double ObjectHeightOf(const QTextCharFormat& format) {
  switch (format.objectType()) {
  case RVObject::Picture: {
    // A picture's own height wins; else its natural height, scaled to its own width when one is
    // set: natural 200x100 shown 50 wide counts 25. Pictures whose bytes give no size count 20.
    const int w = format.intProperty(RVProp::PictureWidth);
    const int h = format.intProperty(RVProp::PictureHeight);
    if (h > 0) return h;
    const QSize natural =
        PictureNaturalSize(rv_pictures::BytesOf(format.property(RVProp::PictureId).toLongLong()));
    if (natural.isEmpty()) return 20;
    return w > 0 ? double(natural.height()) * w / natural.width() : natural.height();
  }
  case RVObject::Break:
    // A break counts its width (at least 1) plus 10 of room.
    return std::max(1, format.intProperty(RVProp::BreakWidth)) + 10;
  case RVObject::Control:
    // A control counts at least 22, however small its height.
    return std::max(22, format.intProperty(RVProp::ControlHeight));
  default:
    return 0;
  }
}

// A text fragment (by its position) about to take another format, whole or in part.
struct Restyle {
  // The format the fragment will take; whole says whether all of the fragment takes it or only
  // part.
  QTextCharFormat format;
  bool whole;
};
using Restyles = std::map<int, Restyle>;

// The estimate of a block shown with the paragraph format bf, its empty text in blockChars and
// the restyled fragments in their new format; a fragment restyled in part counts with the
// larger of both, so that the estimate stays above the truth.
double EstimateBlockAs(const QTextBlock& block, const QTextBlockFormat& bf,
                       const QTextCharFormat& blockChars, const Restyles& restyled) {
  // The block's own char format sets the first line height, so an empty paragraph still counts one
  // line of its style; the tallest fragment then sets the height of every line of the block.
  double lineHeight = LineHeightOf(blockChars, bf);
  double width = 0, objects = 0;
  for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
    const QTextFragment f = it.fragment();
    if (!f.isValid()) continue;
    const QTextCharFormat cf = f.charFormat();
    if (cf.objectType() != QTextFormat::NoObject) {
      // Every object character adds its whole height on top of the text lines, as if each stood on
      // a line of its own.
      objects += f.length() * ObjectHeightOf(cf);
      continue;
    }
    double height = LineHeightOf(cf, bf), charWidth = CharWidthOf(cf);
    // Restyles are keyed by fragment start position, the same position later used to apply them.
    if (auto r = restyled.find(f.position()); r != restyled.end()) {
      const double newHeight = LineHeightOf(r->second.format, bf);
      const double newWidth = CharWidthOf(r->second.format);
      // A fragment restyled in part keeps the larger of old and new measures, since some of its
      // text stays in the old format.
      height = r->second.whole ? newHeight : std::max(height, newHeight);
      charWidth = r->second.whole ? newWidth : std::max(charWidth, newWidth);
    }
    lineHeight = std::max(lineHeight, height);
    width += f.length() * charWidth;
  }
  // Lines are the total text width over the narrowest layout width, rounded up, at least one; with
  // kMinLayoutWidth taken as 500 for the example, 1200 px of text makes 3 lines.
  const double lines = std::max(1.0, std::ceil(width / rv_limits::kMinLayoutWidth));
  return SpacingOf(bf) + lines * lineHeight + objects;
}

double EstimateBlock(const QTextBlock& block) {
  // The block as it stands, nothing restyled; callers subtract this from EstimateBlockAs to get
  // the growth a restyle would cause.
  return EstimateBlockAs(block, block.blockFormat(), block.charFormat(), {});
}

// The room of table rows beyond their cells' content, in all tables below `frame`.
double EstimateTableRows(QTextFrame* frame) {
  // Each row counts cell padding on both sides, one spacing, both borders and 2 more; each table
  // adds its own padding and margin twice. The recursion reaches tables nested in cells as well;
  // the cells' text is counted by the blocks.
  double height = 0;
  for (QTextFrame* child : frame->childFrames()) {
    if (auto* table = qobject_cast<QTextTable*>(child)) {
      const QTextTableFormat tf = table->format();
      height += table->rows() * (2 * tf.cellPadding() + tf.cellSpacing() + 2 * tf.border() + 2) +
                2 * tf.padding() + 2 * tf.margin();
    }
    height += EstimateTableRows(child);
  }
  return height;
}

double EstimateDocument(const QTextDocument& doc) {
  // Every block, including those inside cells, is visited once in document order, so cells add up
  // as if stacked.
  double height = EstimateTableRows(doc.rootFrame());
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
    height += EstimateBlock(b);
  return height;
}

bool HasLineBreak(const QString& text) {
  return text.contains(u'\r') || text.contains(u'\n');
}

// Text about to be written in a paragraph of these formats; every line break starts a new one.
double EstimateText(const QString& text, const QTextCharFormat& format,
                    const QTextBlockFormat& block) {
  // A run without breaks counts a fraction of a line (no rounding up), so the many short runs
  // readers append to one paragraph add up to about its true line count instead of one line each.
  const double lineHeight = LineHeightOf(format, block);
  const double charWidth = CharWidthOf(format);
  const qsizetype size = text.size();
  // Readers call this for every run, which is one line nearly always.
  if (!HasLineBreak(text)) return size * charWidth / rv_limits::kMinLayoutWidth * lineHeight;
  const char16_t* s = reinterpret_cast<const char16_t*>(text.utf16());
  double height = 0;
  qsizetype lineStart = 0;
  for (qsizetype i = 0; i <= size; ++i) {
    // The loop runs to i == size so the last line is counted too; each break adds the new
    // paragraph's spacing and one whole line.
    if (i < size && s[i] != u'\r' && s[i] != u'\n') continue;
    height += (i - lineStart) * charWidth / rv_limits::kMinLayoutWidth * lineHeight;
    if (i < size) {
      height += SpacingOf(block) + lineHeight;
      if (s[i] == u'\r' && i + 1 < size && s[i + 1] == u'\n') ++i;
    }
    lineStart = i + 1;
  }
  return height;
}

// The longest paragraph that text makes when its first line joins a paragraph of `joined`
// characters.
long long LongestLine(const QString& text, long long joined) {
  // Measures the paragraphs the text would make, in characters, against kMaxParagraphLength before
  // anything is written.
  const qsizetype size = text.size();
  // Without a break the text only lengthens the paragraph it joins.
  if (!HasLineBreak(text)) return std::max(0LL, joined + size);
  const char16_t* s = reinterpret_cast<const char16_t*>(text.utf16());
  // The first line continues the joined paragraph, later lines start at zero: joined 10 with
  // "abc\r\nde" gives 13 and 2, so 13.
  long long longest = 0, line = joined;
  for (qsizetype i = 0; i < size; ++i) {
    if (s[i] == u'\r' || s[i] == u'\n') {
      longest = std::max(longest, line);
      line = 0;
      if (s[i] == u'\r' && i + 1 < size && s[i + 1] == u'\n') ++i;
    } else {
      ++line;
    }
  }
  return std::max(longest, line);
}

void CheckParagraph(long long length) {
  // Throws ERVLimitError, so callers check before they change anything.
  if (length > rv_limits::kMaxParagraphLength)
    throw rv_limits::ERVLimitError(rv_limits::TooLongParagraphMessage());
}

int TableDepthAt(const QTextCursor& c) {
  // Counts the tables around the cursor's frame, from the innermost outward: a caret in a table
  // inside a table gives 2.
  int depth = 0;
  for (QTextFrame* f = c.currentFrame(); f; f = f->parentFrame())
    if (qobject_cast<QTextTable*>(f)) ++depth;
  return depth;
}

int NestingBelow(QTextFrame* frame) {
  // The deepest chain of tables below frame, the frame itself not counted: a table with a table in
  // one cell gives 2.
  int deepest = 0;
  for (QTextFrame* child : frame->childFrames())
    deepest = std::max(deepest, NestingBelow(child) + (qobject_cast<QTextTable*>(child) ? 1 : 0));
  return deepest;
}

long long CellsBelow(QTextFrame* frame) {
  // Each table counts its full grid, rows times columns, whatever cells are merged.
  long long cells = 0;
  for (QTextFrame* child : frame->childFrames()) {
    if (auto* table = qobject_cast<QTextTable*>(child))
      cells += static_cast<long long>(table->rows()) * table->columns();
    cells += CellsBelow(child);
  }
  return cells;
}

} // namespace

double TRVDocument::EstimatedHeight() const {
  return EstimateDocument(*doc_);
}

int TRVDocument::TableNesting() const {
  return NestingBelow(doc_->rootFrame());
}

long long TRVDocument::TableCellCount() const {
  return CellsBelow(doc_->rootFrame());
}

long long TRVDocument::TableCount() const {
  long long tables = 0;
  // A std::function because the lambda calls itself; every frame is visited, so tables in cells
  // count.
  std::function<void(QTextFrame*)> count = [&](QTextFrame* frame) {
    for (QTextFrame* child : frame->childFrames()) {
      if (qobject_cast<QTextTable*>(child)) ++tables;
      count(child);
    }
  };
  count(doc_->rootFrame());
  return tables;
}

int TRVDocument::LongestParagraph() const {
  int longest = 0;
  for (QTextBlock b = doc_->begin(); b.isValid(); b = b.next())
    longest = std::max(longest, b.length() - 1);
  return longest;
}

// Checks text against the limits without changing the document and without throwing: a refusal
// leaves its message in lastError_. The height is tested alone against the maximum, one new
// paragraph plus the text, not added to the document's current height.
bool TRVDocument::TextFits(const WideString& text, int styleNo, int paraNo) {
  const QTextBlockFormat block = BlockFormatOfPara(paraNo);
  const QTextCharFormat format = CharFormatOfStyle(styleNo);
  if (LongestLine(QString::fromStdU16String(text), 0) > rv_limits::kMaxParagraphLength) {
    lastError_ = rv_limits::TooLongParagraphMessage();
    return false;
  }
  if (SpacingOf(block) + LineHeightOf(format, block) +
          EstimateText(QString::fromStdU16String(text), format, block) <=
      rv_limits::kMaxDocumentHeight)
    return true;
  lastError_ = rv_limits::TooLongMessage();
  return false;
}

void TRVDocument::CheckGrowth(double height) {
  using rv_limits::kMaxDocumentHeight;
  // A negative estimate means unknown. The running sum only ever grows, so after deletions it can
  // be above the truth; before refusing, it is made again from the document.
  if (heightEstimate_ < 0 || heightEstimate_ + height > kMaxDocumentHeight)
    heightEstimate_ = EstimatedHeight(); // deletions since the last estimate leave room
  // The refusal leaves heightEstimate_ at the fresh value; only an accepted growth is added.
  if (heightEstimate_ + height > kMaxDocumentHeight)
    throw rv_limits::ERVLimitError(rv_limits::TooLongMessage());
  heightEstimate_ += height;
}

void TRVDocument::CheckRestyle(double growth) {
  // A bigger font or more space can make the document too tall as well as new content can;
  // the estimate is made again, since the restyled parts were counted at their old size.
  heightEstimate_ = -1;
  // A restyle that shrinks or keeps the height is never refused.
  if (growth > 0) CheckGrowth(growth);
}

void TRVDocument::CheckNewTable(const QTextCursor& at, long long rows, long long cols, int nesting,
                                long long cells, long long tables) const {
  using namespace rv_limits;
  // A negative cells means the new table's own rows times cols; otherwise cells and tables give
  // what the inserted content brings in.
  if (rows * cols > kMaxTableCells) throw ERVLimitError(TooManyTableCellsMessage());
  if (TableDepthAt(at) + nesting > kMaxTableDepth) throw ERVLimitError(TooDeepMessage());
  if (CellsBelow(doc_->rootFrame()) + (cells < 0 ? rows * cols : cells) > kMaxDocumentCells)
    throw ERVLimitError(TooManyDocumentCellsMessage());
  if (TableCount() + tables > kMaxTables) throw ERVLimitError(TooManyTablesMessage());
}

void TRVDocument::Edit(const std::function<void()>& f) {
  QTextCursor block(doc_.get());
  // joinEdit_ adds this change to the previous undo step (TypeText uses it to keep a word
  // together).
  if (joinEdit_)
    block.joinPreviousEditBlock();
  else
    block.beginEditBlock();
  // The generation moves before and after the change, so item indexes read during or after it are
  // rebuilt rather than served stale.
  ++generation_;
  try {
    f();
  } catch (...) {
    // On failure the edit block is still closed, keeping Qt's edit blocks balanced, and the
    // exception goes on; OnChange is not raised.
    block.endEditBlock();
    ++generation_;
    throw;
  }
  block.endEditBlock();
  ++generation_;
  // Undo steps that a new step cut off may have left pictures nothing shows.
  pictures_->CheckPostponed();
  OnChange(EventSender);
}

// =============================================================================================
// TCustomRVData

TCustomRVData::TCustomRVData(TRVDocument* owner) : owner_(owner) {}
// Defaulted here, where the types it destroys are complete.
TCustomRVData::~TCustomRVData() = default;

QTextDocument* TCustomRVData::Document() const {
  return owner_->TextDocument();
}

const std::vector<TCustomRVData::Item>& TCustomRVData::Items() const {
  // The index is rebuilt only when the owner's generation differs from the one it was built at;
  // every Edit and Qt contents change moves it.
  if (indexGeneration_ != owner_->Generation()) {
    items_.clear();
    BuildIndex(items_);
    indexGeneration_ = owner_->Generation();
  }
  return items_;
}

// A document uses few distinct formats: what an item needs of one is read once per build.
struct TCustomRVData::IndexCaches {
  // What the index needs of a char format: whether it is an object, its item kind or style number,
  // and its tag.
  struct CharInfo {
    bool object;
    int kind;
    QString tag;
  };
  // Whether a block format marks a placeholder, and whether it carries a list number of 0 or more.
  struct BlockInfo {
    bool placeholder, list;
  };
  std::unordered_map<int, CharInfo> chars;
  std::unordered_map<int, BlockInfo> blocks;
};

void TCustomRVData::BuildIndex(std::vector<Item>& items) const {
  IndexCaches caches;
  // Only the container's direct children are walked: a table becomes a single item and its cells'
  // content belongs to the cells' own data.
  for (QTextFrame::iterator it = Begin(); !it.atEnd(); ++it) {
    if (QTextFrame* frame = it.currentFrame()) {
      if (auto* table = qobject_cast<QTextTable*>(frame))
        items.push_back({rvsTable, frame->firstPosition(),
                         frame->lastPosition() - frame->firstPosition() + 1, true, table});
      continue;
    }
    QTextBlock block = it.currentBlock();
    if (block.isValid()) IndexBlock(block, items, &caches);
  }
}

void TCustomRVData::IndexBlock(const QTextBlock& block, std::vector<Item>& items,
                               IndexCaches* shared) const {
  IndexCaches local;
  // Called alone, the block uses caches of its own; BuildIndex shares one set across all blocks.
  IndexCaches& caches = shared != nullptr ? *shared : local;
  auto charInfo = [&](const QTextFragment& fragment) -> const IndexCaches::CharInfo& {
    int index = fragment.charFormatIndex();
    auto it = caches.chars.find(index);
    if (it != caches.chars.end()) return it->second;
    QTextCharFormat format = fragment.charFormat();
    bool object = format.objectType() != QTextFormat::NoObject;
    // Object kinds come from the ItemKind property and text kinds are style numbers; the code here
    // tells text from other items by a kind of 0 or more.
    int kind = object ? format.intProperty(RVProp::ItemKind) : StyleOf(format);
    // An object made without an item kind counts as a picture.
    if (object && kind == 0) kind = rvsPicture;
    return caches.chars
        .emplace(index, IndexCaches::CharInfo{object, kind, format.stringProperty(RVProp::Tag)})
        .first->second;
  };
  auto found = caches.blocks.find(block.blockFormatIndex());
  if (found == caches.blocks.end()) {
    QTextBlockFormat format = block.blockFormat();
    found = caches.blocks
                .emplace(block.blockFormatIndex(),
                         IndexCaches::BlockInfo{format.boolProperty(RVProp::Placeholder),
                                                format.hasProperty(RVProp::ListNo) &&
                                                    format.intProperty(RVProp::ListNo) >= 0})
                .first;
  }
  // An empty placeholder makes no item at all.
  if (found->second.placeholder && block.length() <= 1) return;
  std::size_t first = items.size();
  int blockPosition = block.position();
  // A list paragraph starts with a zero-length marker item at the block's position.
  if (found->second.list) items.push_back({rvsListMarker, blockPosition, 0, true, nullptr});
  bool lastIsText = false;
  const QString* lastTag = nullptr;
  // Fragments of a block follow each other without gaps.
  int position = blockPosition;
  for (QTextBlock::iterator f = block.begin(); !f.atEnd(); ++f) {
    QTextFragment fragment = f.fragment();
    if (!fragment.isValid()) continue;
    const IndexCaches::CharInfo& info = charInfo(fragment);
    int length = fragment.length();
    int next = position + length;
    if (info.object) {
      // Every object character is an item of its own, even where Qt keeps several in one fragment.
      for (int i = 0; i < length; ++i)
        items.push_back({info.kind, position + i, 1, false, nullptr});
      lastIsText = false;
      position = next;
      continue;
    }
    // Qt splits text into fragments for any format difference; neighbouring fragments of the same
    // style and tag are one item. lastTag points into the map, whose element references survive
    // later insertions.
    if (lastIsText && items.back().Kind == info.kind && info.tag == *lastTag &&
        items.back().Start + items.back().Length == position) {
      items.back().Length += length;
    } else {
      items.push_back({info.kind, position, length, false, nullptr});
    }
    lastIsText = true;
    lastTag = &info.tag;
    position = next;
  }
  bool onlyMarker = items.size() == first + 1 && items.back().Kind == rvsListMarker;
  // A paragraph without text items, or with only its marker, gets an empty text item of the
  // block's style, so every paragraph has an item for the caret.
  if (items.size() == first || onlyMarker)
    items.push_back({StyleOf(block.charFormat()), blockPosition, 0, false, nullptr});
  // The first item made for the block marks the paragraph's start.
  items[first].ParaStart = true;
}

int TCustomRVData::ItemCount() const {
  return static_cast<int>(Items().size());
}

const TCustomRVData::Item& TCustomRVData::ItemAt(int itemNo) const {
  const auto& items = Items();
  // Throws EListError for a number outside the index.
  if (itemNo < 0 || itemNo >= static_cast<int>(items.size()))
    throw EListError(FormatErrorText(SListIndexError(), {itemNo}));
  return items[static_cast<std::size_t>(itemNo)];
}

int TCustomRVData::GetItemStyle(int itemNo) const {
  return ItemAt(itemNo).Kind;
}

WideString TCustomRVData::GetItemTextW(int itemNo) const {
  const Item& item = ItemAt(itemNo);
  // Only text items have text; an item never crosses a block, so the text comes from its own
  // block.
  if (item.Kind < 0 || item.Length == 0) return {};
  QTextBlock block = Document()->findBlock(item.Start);
  return block.text().mid(item.Start - block.position(), item.Length).toStdU16String();
}

AnsiString TCustomRVData::GetItemText(int itemNo) const {
  return WideToAnsi(GetItemTextW(itemNo));
}

QTextCharFormat TCustomRVData::TextFormatOf(int itemNo) const {
  return TextFormatOf(ItemAt(itemNo));
}

QTextCharFormat TCustomRVData::TextFormatOf(const Item& item) const {
  // An empty item has no characters: its style lives in the block's char format.
  if (item.Length == 0) return Document()->findBlock(item.Start).charFormat();
  QTextCursor c(Document());
  // A cursor reports the format of the character before it, so Start + 1 gives the item's first
  // character.
  c.setPosition(item.Start + 1);
  return c.charFormat();
}

void TCustomRVData::MergeItemFormat(int itemNo, const QTextCharFormat& format) {
  MergeItemFormat(ItemAt(itemNo), format);
}

void TCustomRVData::MergeItemFormat(const Item& item, const QTextCharFormat& format) {
  owner_->Edit([&] {
    QTextCursor c(Document());
    c.setPosition(item.Start);
    // An empty item's style is in the block's char format, which is merged into; otherwise the
    // item's range is merged.
    if (item.Length == 0) {
      QTextCharFormat blockChar = c.blockCharFormat();
      blockChar.merge(format);
      c.setBlockCharFormat(blockChar);
    } else {
      c.setPosition(item.Start + item.Length, QTextCursor::KeepAnchor);
      c.mergeCharFormat(format);
    }
  });
}

AnsiString TCustomRVData::GetItemTag(int itemNo) const {
  const Item& item = ItemAt(itemNo);
  if (item.Kind == rvsTable) return FromQString(item.Table->format().stringProperty(RVProp::Tag));
  if (item.Kind == rvsListMarker) return {};
  return FromQString(TextFormatOf(itemNo).stringProperty(RVProp::Tag));
}

void TCustomRVData::SetItemTag(int itemNo, const AnsiString& tag) {
  const Item& item = ItemAt(itemNo);
  // Markers have no tag; a table keeps its tag in the table format.
  if (item.Kind == rvsListMarker) return;
  if (item.Kind == rvsTable) {
    QTextTable* table = item.Table;
    owner_->Edit([&] {
      QTextTableFormat format = table->format();
      format.setProperty(RVProp::Tag, ToQString(tag));
      table->setFormat(format);
    });
    return;
  }
  QTextCharFormat format;
  format.setProperty(RVProp::Tag, ToQString(tag));
  MergeItemFormat(itemNo, format);
}

AnsiString TCustomRVData::GetItemName(int itemNo) const {
  const Item& item = ItemAt(itemNo);
  // Only object items have names; text, tables and markers give an empty one.
  if (item.Kind >= 0 || item.Kind == rvsTable || item.Kind == rvsListMarker) return {};
  return FromQString(TextFormatOf(itemNo).stringProperty(RVProp::ItemName));
}

int TCustomRVData::GetItemPara(int itemNo) const {
  const Item& item = ItemAt(itemNo);
  // A table keeps its paragraph number in its table format; other items take their block's, 0 if
  // none is set.
  QTextFormat format = item.Kind == rvsTable
                           ? QTextFormat(item.Table->format())
                           : QTextFormat(Document()->findBlock(item.Start).blockFormat());
  return format.hasProperty(RVProp::ParaNo) ? format.intProperty(RVProp::ParaNo) : 0;
}

bool TCustomRVData::IsParaStart(int itemNo) const {
  return ItemAt(itemNo).ParaStart;
}

bool TCustomRVData::PageBreaksBeforeItems(int itemNo) const {
  const Item& item = ItemAt(itemNo);
  // Page breaks belong to paragraphs: items inside a paragraph always answer false.
  if (!item.ParaStart) return false;
  if (item.Kind == rvsTable)
    return item.Table->format().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
  return Document()->findBlock(item.Start).blockFormat().pageBreakPolicy() &
         QTextFormat::PageBreak_AlwaysBefore;
}

void TCustomRVData::SetPageBreaksBeforeItems(int itemNo, bool value) {
  const Item item = ItemAt(itemNo);
  // Items inside a paragraph are ignored.
  if (!item.ParaStart) return;
  if (item.Kind == rvsTable) {
    owner_->Edit([&] {
      QTextTableFormat format = item.Table->format();
      format.setPageBreakPolicy(value ? QTextFormat::PageBreak_AlwaysBefore
                                      : QTextFormat::PageBreak_Auto);
      item.Table->setFormat(format);
    });
    return;
  }
  SetParagraphPageBreak(item.Start, value);
}

void TCustomRVData::SetParagraphPageBreak(int position, bool value) {
  owner_->Edit([&] {
    QTextCursor c(Document());
    c.setPosition(position);
    QTextBlockFormat format;
    format.setPageBreakPolicy(value ? QTextFormat::PageBreak_AlwaysBefore
                                    : QTextFormat::PageBreak_Auto);
    // Merged, so the block keeps every other property.
    c.mergeBlockFormat(format);
  });
}

int TCustomRVData::LastParagraphPosition() const {
  return EndCursor().block().position();
}

QTextCharFormat TCustomRVData::ObjectFormat(int itemNo) const {
  const Item& item = ItemAt(itemNo);
  // Throws EConvertError for text items, tables and markers.
  if (item.Kind >= 0 || item.Kind == rvsTable || item.Kind == rvsListMarker)
    throw EConvertError("The item is no picture, break or control");
  return TextFormatOf(itemNo);
}

void TCustomRVData::SetObjectFormat(int itemNo, const QTextCharFormat& format) {
  SetObjectFormat(ItemAt(itemNo), format);
}

void TCustomRVData::SetObjectFormat(const Item& item, const QTextCharFormat& format) {
  owner_->Edit([&] {
    QTextCursor c(Document());
    c.setPosition(item.Start);
    c.setPosition(item.Start + 1, QTextCursor::KeepAnchor);
    // Set, not merged: format replaces the object's whole format.
    c.setCharFormat(format);
  });
}

TRVVAlign TCustomRVData::GetItemVAlign(int itemNo) const {
  return static_cast<TRVVAlign>(ObjectFormat(itemNo).intProperty(RVProp::VAlign));
}

void TCustomRVData::SetItemVAlign(int itemNo, TRVVAlign value) {
  // The whole format is read, changed and written back.
  QTextCharFormat format = ObjectFormat(itemNo);
  SetObjectVAlign(format, value);
  SetObjectFormat(itemNo, format);
}

QVariantMap TCustomRVData::GetItemExtraProperties(int itemNo) const {
  const Item& item = ItemAt(itemNo);
  if (item.Kind == rvsListMarker) return {};
  if (item.Kind == rvsTable) return item.Table->format().property(RVProp::ExtraProps).toMap();
  return TextFormatOf(itemNo).property(RVProp::ExtraProps).toMap();
}

bool TCustomRVData::GetItemExtraProperty(int itemNo, const AnsiString& name,
                                         QVariant& value) const {
  // A missing name gives false and leaves value untouched.
  QVariantMap map = GetItemExtraProperties(itemNo);
  auto it = map.find(ToQString(name));
  if (it == map.end()) return false;
  value = *it;
  return true;
}

void TCustomRVData::SetItemExtraProperty(int itemNo, const AnsiString& name,
                                         const QVariant& value) {
  AddExtraProperties(ItemAt(itemNo), QVariantMap{{ToQString(name), value}});
}

void TCustomRVData::SetItemExtraIntProperty(int itemNo, const AnsiString& name, int value) {
  SetItemExtraProperty(itemNo, name, QVariant(value));
}

void TCustomRVData::AddExtraProperties(const Item& item, const QVariantMap& properties) {
  if (item.Kind == rvsListMarker) return;
  QVariantMap map = item.Kind == rvsTable
                        ? item.Table->format().property(RVProp::ExtraProps).toMap()
                        : TextFormatOf(item).property(RVProp::ExtraProps).toMap();
  // The given names overwrite the same names already there; others stay.
  map.insert(properties);
  if (item.Kind == rvsTable) {
    QTextTable* table = item.Table;
    owner_->Edit([&] {
      QTextTableFormat format = table->format();
      format.setProperty(RVProp::ExtraProps, map);
      table->setFormat(format);
    });
    return;
  }
  QTextCharFormat format;
  format.setProperty(RVProp::ExtraProps, map);
  MergeItemFormat(item, format);
}

TRVPictureData TCustomRVData::GetPictureInfo(int itemNo) const {
  QTextCharFormat format = ObjectFormat(itemNo);
  if (format.objectType() != RVObject::Picture) throw EConvertError("The item is no picture");
  TRVPictureData picture;
  picture.ClassName = FromQString(format.stringProperty(RVProp::PictureClass));
  picture.Bytes = rv_pictures::BytesOf(format.property(RVProp::PictureId).toLongLong());
  picture.Width = format.intProperty(RVProp::PictureWidth);
  picture.Height = format.intProperty(RVProp::PictureHeight);
  return picture;
}

void TCustomRVData::SetPictureInfo(int itemNo, const TRVPictureData& picture) {
  QTextCharFormat format = ObjectFormat(itemNo);
  if (format.objectType() != RVObject::Picture) throw EConvertError("The item is no picture");
  format.setProperty(RVProp::PictureClass, ToQString(picture.ClassName));
  // Extents are clamped and the picture bytes go through ReplacePicture, which holds the new
  // picture and releases the old.
  format.setProperty(RVProp::PictureWidth, rv_limits::ClampExtent(picture.Width));
  format.setProperty(RVProp::PictureHeight, rv_limits::ClampExtent(picture.Height));
  owner_->ReplacePicture(itemNo, *this, format, picture.Bytes);
}

TRVBreakData TCustomRVData::GetBreakInfo(int itemNo) const {
  QTextCharFormat format = ObjectFormat(itemNo);
  if (format.objectType() != RVObject::Break) throw EConvertError("The item is no break");
  TRVBreakData data;
  data.Width = format.intProperty(RVProp::BreakWidth);
  data.Style = static_cast<TRVBreakStyle>(format.intProperty(RVProp::BreakStyle));
  data.Color = format.intProperty(RVProp::BreakColor);
  return data;
}

TRVControlData TCustomRVData::GetControlInfo(int itemNo) const {
  QTextCharFormat format = ObjectFormat(itemNo);
  if (format.objectType() != RVObject::Control) throw EConvertError("The item is no control");
  TRVControlData data;
  data.ClassName = FromQString(format.stringProperty(RVProp::ControlClass));
  data.Bytes = format.property(RVProp::ControlBytes).toByteArray();
  data.Width = format.intProperty(RVProp::ControlWidth);
  data.Height = format.intProperty(RVProp::ControlHeight);
  return data;
}

TRVTableItemInfo* TCustomRVData::GetTable(int itemNo) const {
  const Item& item = ItemAt(itemNo);
  // Only table items give an info, made on first request and kept by the owner; others give
  // nullptr.
  return item.Kind == rvsTable ? owner_->TableInfo(item.Table) : nullptr;
}

void TCustomRVData::GetListMarkerInfo(int itemNo, int& listNo, int& level, int& startFrom) const {
  const Item& item = ItemAt(itemNo);
  // A non-marker item gets listNo -1, level 0 and startFrom -1.
  listNo = -1;
  level = 0;
  startFrom = -1;
  if (item.Kind != rvsListMarker) return;
  QTextBlockFormat format = Document()->findBlock(item.Start).blockFormat();
  listNo = format.intProperty(RVProp::ListNo);
  level = format.intProperty(RVProp::ListLevel);
  startFrom =
      format.hasProperty(RVProp::ListStartFrom) ? format.intProperty(RVProp::ListStartFrom) : -1;
}

// ---------------------------------------------------------------------------------------------
// Appending

QTextCursor TCustomRVData::EndCursor() const {
  // A cursor at the container's last position, where appending writes.
  int first, last;
  Range(first, last);
  QTextCursor c(Document());
  c.setPosition(last);
  return c;
}

QTextCursor TCustomRVData::ParagraphForAppend(int paraNo) {
  // A negative paraNo continues the last paragraph; otherwise a new one starts, unless the last
  // block is a placeholder or an unwritten cell start, which becomes that paragraph instead.
  QTextCursor c = EndCursor();
  QTextBlock block = c.block();
  // The last block of a container can be a nested table's trailing placeholder; blocks of the
  // container itself are those whose frame is ours.
  bool lastIsPlaceholder = IsPlaceholder(block);
  const bool cellStart = IsCellStart(block);
  if (paraNo < 0) {
    if (cellStart) {
      // Continued, the cell's first paragraph is an ordinary one from now on.
      QTextBlockFormat format = block.blockFormat();
      format.clearProperty(RVProp::CellStart);
      c.setBlockFormat(format);
    }
    if (!lastIsPlaceholder) return c;
    // Continuing a placeholder has nothing to continue, so it becomes the first paragraph with
    // paragraph style 0.
    paraNo = 0; // nothing to continue: the first paragraph
  }
  QTextBlockFormat format = owner_->BlockFormatOfPara(paraNo);
  if (lastIsPlaceholder || cellStart) {
    c.setBlockFormat(format);
  } else {
    // The new block ends in the style of the block before it, so it shows that style until text is
    // written.
    c.insertBlock(format, owner_->CharFormatOfStyle(StyleOf(block.charFormat())));
  }
  return c;
}

void TCustomRVData::AddNLW(const WideString& text, int styleNo, int paraNo, const AnsiString& tag) {
  // Readers append thousands of runs: the text is converted once and the format made once.
  QString plain = QString::fromStdU16String(text);
  QTextCharFormat format = owner_->CharFormatOfStyle(styleNo);
  {
    // The estimate uses paraNo's format, or style 0 when continuing, whatever the continued
    // paragraph's format is.
    const QTextBlockFormat block = owner_->BlockFormatOfPara(std::max(paraNo, 0));
    int first, last;
    Range(first, last);
    // Continuing counts the last paragraph's present length; a new paragraph starts at zero.
    CheckParagraph(LongestLine(plain, paraNo >= 0 ? 0 : Document()->findBlock(last).length() - 1));
    // A new paragraph also adds its spacing and one line; both limits are checked before the edit.
    owner_->CheckGrowth(EstimateText(plain, format, block) +
                        (paraNo >= 0 ? SpacingOf(block) + LineHeightOf(format, block) : 0));
  }
  if (!tag.empty()) format.setProperty(RVProp::Tag, ToQString(tag));
  // Breaks and object characters become spaces, so one call never makes more than one paragraph
  // nor an object.
  for (QChar& ch : plain)
    if (ch == u'\r' || ch == u'\n' || ch == kObjectChar) ch = u' ';
  owner_->Edit([&] {
    QTextCursor c = ParagraphForAppend(paraNo);
    if (plain.isEmpty()) {
      // An empty paragraph is an empty item of this style.
      if (c.block().length() <= 1) SetBlockStyleFormat(c, format);
    } else {
      c.insertText(plain, format);
    }
  });
}

void TCustomRVData::AddNL(const AnsiString& text, int styleNo, int paraNo, const AnsiString& tag) {
  AddNLW(AnsiToWide(text), styleNo, paraNo, tag);
}

void TCustomRVData::AddTextNLW(const WideString& text, int styleNo, int firstParaNo,
                               int otherParaNo) {
  std::vector<QString> lines = SplitLines(QString::fromStdU16String(text));
  // All lines go into one undo step; a line the limits refuse throws after the lines before it are
  // written.
  owner_->Edit([&] {
    for (std::size_t i = 0; i < lines.size(); ++i)
      AddNLW(lines[i].toStdU16String(), styleNo, i == 0 ? firstParaNo : otherParaNo);
  });
}

void TCustomRVData::AddTextNL(const AnsiString& text, int styleNo, int firstParaNo,
                              int otherParaNo) {
  AddTextNLW(AnsiToWide(text), styleNo, firstParaNo, otherParaNo);
}

void TCustomRVData::AppendObject(const QTextCharFormat& format, int paraNo) {
  // Checked before the edit, so a refused object leaves the document unchanged.
  owner_->CheckGrowth(ObjectHeightOf(format));
  owner_->Edit([&] {
    QTextCursor c = ParagraphForAppend(paraNo);
    c.insertText(QString(kObjectChar), format);
  });
}

namespace rv_detail {

QTextCharFormat PictureFormat(const AnsiString& name, const TRVPictureData& picture,
                              long long pictureId, TRVVAlign vAlign, const AnsiString& tag,
                              bool hot) {
  // HoldPicture's id links the format to the held bytes; hot chooses the kind, rvsHotPicture or
  // rvsPicture.
  QTextCharFormat format;
  format.setObjectType(RVObject::Picture);
  format.setProperty(RVProp::ItemKind, hot ? rvsHotPicture : rvsPicture);
  format.setProperty(RVProp::ItemName, ToQString(name));
  format.setProperty(RVProp::PictureClass, ToQString(picture.ClassName));
  format.setProperty(RVProp::PictureId, rv_pictures::IdProperty(pictureId));
  format.setProperty(RVProp::PictureWidth, rv_limits::ClampExtent(picture.Width));
  format.setProperty(RVProp::PictureHeight, rv_limits::ClampExtent(picture.Height));
  SetObjectVAlign(format, vAlign);
  if (!tag.empty()) format.setProperty(RVProp::Tag, ToQString(tag));
  return format;
}

QTextCharFormat BreakFormat(const TRVBreakData& data, const AnsiString& tag) {
  QTextCharFormat format;
  format.setObjectType(RVObject::Break);
  format.setProperty(RVProp::ItemKind, rvsBreak);
  // Extents are clamped like pictures' and controls'.
  format.setProperty(RVProp::BreakWidth, rv_limits::ClampExtent(data.Width));
  format.setProperty(RVProp::BreakStyle, static_cast<int>(data.Style));
  format.setProperty(RVProp::BreakColor, data.Color);
  if (!tag.empty()) format.setProperty(RVProp::Tag, ToQString(tag));
  return format;
}

QTextCharFormat ControlFormat(const AnsiString& name, const TRVControlData& control,
                              TRVVAlign vAlign, const AnsiString& tag) {
  QTextCharFormat format;
  format.setObjectType(RVObject::Control);
  format.setProperty(RVProp::ItemKind, rvsComponent);
  format.setProperty(RVProp::ItemName, ToQString(name));
  format.setProperty(RVProp::ControlClass, ToQString(control.ClassName));
  // The control's bytes travel in its format, read back by GetControlInfo.
  format.setProperty(RVProp::ControlBytes, control.Bytes);
  format.setProperty(RVProp::ControlWidth, rv_limits::ClampExtent(control.Width));
  format.setProperty(RVProp::ControlHeight, rv_limits::ClampExtent(control.Height));
  SetObjectVAlign(format, vAlign);
  if (!tag.empty()) format.setProperty(RVProp::Tag, ToQString(tag));
  return format;
}

} // namespace rv_detail

void TCustomRVData::AddPictureEx(const AnsiString& name, const TRVPictureData& picture, int paraNo,
                                 TRVVAlign vAlign, const AnsiString& tag) {
  AppendObject(rv_detail::PictureFormat(name, picture, owner_->HoldPicture(picture.Bytes), vAlign,
                                        tag, false),
               paraNo);
}

void TCustomRVData::AddHotPicture(const AnsiString& name, const TRVPictureData& picture, int paraNo,
                                  TRVVAlign vAlign, const AnsiString& tag) {
  AppendObject(rv_detail::PictureFormat(name, picture, owner_->HoldPicture(picture.Bytes), vAlign,
                                        tag, true),
               paraNo);
}

void TCustomRVData::AddBreakEx(const TRVBreakData& breakData, const AnsiString& tag) {
  // A break is a paragraph of its own.
  owner_->Edit([&] { AppendObject(rv_detail::BreakFormat(breakData, tag), 0); });
}

void TCustomRVData::AppendBreak(const TRVBreakData& breakData, const AnsiString& tag, int paraNo) {
  AppendObject(rv_detail::BreakFormat(breakData, tag), paraNo);
}

void TCustomRVData::AddControlEx(const AnsiString& name, const TRVControlData& control, int paraNo,
                                 TRVVAlign vAlign, const AnsiString& tag) {
  AppendObject(rv_detail::ControlFormat(name, control, vAlign, tag), paraNo);
}

TRVTableItemInfo* TCustomRVData::AddTable(int rows, int cols, int paraNo) {
  // Sizes below one become one before the limits are checked.
  rows = std::max(rows, 1);
  cols = std::max(cols, 1);
  owner_->CheckNewTable(EndCursor(), rows, cols);
  return AppendTable(rows, cols, paraNo);
}

TRVTableItemInfo* TCustomRVData::AppendTable(int rows, int cols, int paraNo) {
  // Each cell counts one line of style 0 and each row 10 more: 3 rows by 4 columns at 10 points
  // count 12 x 18.67 + 30, about 254.
  owner_->CheckGrowth(double(rows) * cols * LineHeightOf(owner_->CharFormatOfStyle(0), {}) +
                      rows * 10.0);
  TRVTableItemInfo* info = nullptr;
  owner_->Edit([&] {
    QTextCursor c = EndCursor();
    QTextBlockFormat placeholder;
    placeholder.setProperty(RVProp::Placeholder, true);
    // The table goes in at an empty placeholder block: an unwritten cell start is turned into one,
    // a real paragraph gets one after it, so no paragraph of the container is split.
    if (IsCellStart(c.block()))
      c.setBlockFormat(placeholder);
    else if (!IsPlaceholder(c.block()))
      c.insertBlock(placeholder);
    info = owner_->InsertTableAt(c, rows, cols, paraNo);
  });
  return info;
}

void TCustomRVData::SetListMarker(int paraItemNo, int listNo, int level, int startFrom) {
  const Item item = ItemAt(paraItemNo);
  if (item.Kind == rvsTable) return;
  SetParagraphListMarker(item.Start, listNo, level, startFrom);
}

void TCustomRVData::SetParagraphListMarker(int position, int listNo, int level, int startFrom) {
  // A list outside the sheet would make a document that does not load again.
  if (listNo < 0 || listNo >= owner_->Style()->ListStyleCount()) return;
  // Levels run from 0 to 8; others are clamped.
  level = std::clamp(level, 0, 8);
  owner_->Edit([&] {
    QTextCursor c(Document());
    c.setPosition(position);
    QTextBlockFormat format;
    format.setProperty(RVProp::ListNo, listNo);
    format.setProperty(RVProp::ListLevel, level);
    format.setProperty(RVProp::ListStartFrom, startFrom);
    c.mergeBlockFormat(format);
    // Resets the indents from the paragraph style and applies the list's.
    owner_->ApplyListLook(c);
  });
}

void TCustomRVData::RemoveListMarker(int paraItemNo) {
  const Item item = ItemAt(paraItemNo);
  if (item.Kind == rvsTable) return;
  owner_->Edit([&] {
    QTextCursor c(Document());
    c.setPosition(item.Start);
    QTextBlockFormat format = c.blockFormat();
    format.clearProperty(RVProp::ListNo);
    format.clearProperty(RVProp::ListLevel);
    format.clearProperty(RVProp::ListStartFrom);
    c.setBlockFormat(format);
    owner_->ApplyListLook(c);
  });
}

// ---------------------------------------------------------------------------------------------
// Positions

int TCustomRVData::ItemOffsetToPosition(int itemNo, int offset) const {
  const Item& item = ItemAt(itemNo);
  // Text offsets count from 1 (1 before the first character, Length + 1 after); objects and tables
  // use 0 before, 1 after. Text at 50, length 5: offset 3 is 52, offset 9 clamps to 55.
  if (item.Kind == rvsTable) return offset <= 0 ? item.Start - 1 : item.Start + item.Length;
  if (item.Kind == rvsListMarker) return item.Start;
  if (item.Kind < 0) return item.Start + (offset > 0 ? 1 : 0);
  return item.Start + std::clamp(offset - 1, 0, item.Length);
}

int TCustomRVData::GetOffsBeforeItem(int itemNo) const {
  // The offset before an item: 1 for text, 0 for anything else.
  return ItemAt(itemNo).Kind >= 0 ? 1 : 0;
}

int TCustomRVData::GetOffsAfterItem(int itemNo) const {
  const Item& item = ItemAt(itemNo);
  // After a text item its length plus 1; after anything else 1.
  return item.Kind >= 0 ? item.Length + 1 : 1;
}

bool TCustomRVData::PositionToItemOffset(int position, int& itemNo, int& offset) const {
  itemNo = -1;
  offset = 0;
  const auto& items = Items();
  // Positions outside the container, or an empty index, give false with itemNo -1.
  if (items.empty()) return false;
  int first, last;
  Range(first, last);
  if (position < first || position > last) return false;
  // A table item covers its frame's positions: a position inside a nested table needs no lookup
  // of frames.
  auto table = std::upper_bound(items.begin(), items.end(), position,
                                [](int p, const Item& a) { return p < a.Start; });
  if (table != items.begin()) {
    --table;
    // Items are in position order: the last item starting at or before the position is a table
    // covering it when the position lies within its span.
    if (table->Kind == rvsTable && position < table->Start + table->Length) {
      itemNo = static_cast<int>(table - items.begin());
      return true;
    }
  }
  QTextBlock block = Document()->findBlock(position);
  // At a block's start the position is before the paragraph's first item; lower_bound takes the
  // first of items sharing that start, the marker in a list paragraph.
  if (position <= block.position()) {
    auto it = std::lower_bound(items.begin(), items.end(), block.position(),
                               [](const Item& a, int p) { return a.Start < p; });
    // A table starting at the block's position has no offset here, so false.
    if (it == items.end() || it->Start != block.position() || it->Kind == rvsTable) return false;
    itemNo = static_cast<int>(it - items.begin());
    offset = GetOffsBeforeItem(itemNo);
    return true;
  }
  auto it = std::upper_bound(items.begin(), items.end(), position - 1,
                             [](int p, const Item& a) { return p < a.Start; });
  if (it == items.begin()) return false;
  --it;
  itemNo = static_cast<int>(it - items.begin());
  // Otherwise the item holding the character before the position: in text at 50, position 53 gives
  // offset 4; after an object, 1.
  offset = it->Kind >= 0 ? position - it->Start + 1 : 1;
  return true;
}

int TCustomRVData::GetFirstParaItem(int itemNo) const {
  // Called only to throw for a bad number.
  ItemAt(itemNo);
  const auto& items = Items();
  while (itemNo > 0 && !items[static_cast<std::size_t>(itemNo)].ParaStart)
    --itemNo;
  return itemNo;
}

int TCustomRVData::GetLastParaItem(int itemNo) const {
  ItemAt(itemNo);
  const auto& items = Items();
  while (itemNo + 1 < static_cast<int>(items.size()) &&
         !items[static_cast<std::size_t>(itemNo) + 1].ParaStart)
    ++itemNo;
  return itemNo;
}

int TCustomRVData::FirstPosition() const {
  int first, last;
  Range(first, last);
  return first;
}

int TCustomRVData::LastPosition() const {
  int first, last;
  Range(first, last);
  return last;
}

void TCustomRVData::Clear() {
  owner_->Edit([&] {
    int first, last;
    Range(first, last);
    QTextCursor c(Document());
    c.setPosition(first);
    c.setPosition(last, QTextCursor::KeepAnchor);
    // Everything in the container goes in one step.
    c.removeSelectedText();
    // Qt keeps one block; it is no paragraph until something is written to it.
    QTextBlockFormat placeholder;
    placeholder.setProperty(RVProp::Placeholder, true);
    c.setBlockFormat(placeholder);
    SetBlockStyleFormat(c, owner_->CharFormatOfStyle(0));
  });
}

// =============================================================================================
// TRVDocument

const char* const TRVDocument::RVFMimeType = "application/x-rasterpreise-rvf";

// Each slot keeps the style info it was made from beside the format, so a style changed in the
// same sheet is noticed and made again.
struct TRVDocument::FormatCache {
  const TRVStyle* sheet = nullptr;
  std::vector<std::optional<std::pair<TFontInfo, QTextCharFormat>>> text;
  std::vector<std::optional<std::pair<TParaInfo, QTextBlockFormat>>> para;
};

namespace {

// Format changes gathered over the whole document before any is made, so that the gathering reads
// the formats as they were: paragraph formats, the characters of the blocks themselves (what an
// empty block shows), and ranges of text.
struct FormatChanges {
  struct Range {
    int from, to;
    QTextCharFormat format;
  };
  // Positions, not blocks: format changes do not move text, so the positions gathered stay right
  // while the changes are made.
  std::vector<std::pair<int, QTextBlockFormat>> blocks;
  std::vector<std::pair<int, QTextCharFormat>> blockChars;
  std::vector<Range> ranges;

  // Block formats first, then block ends, then text ranges, each at positions gathered beforehand.
  void ApplyTo(QTextCursor& c) const {
    for (const auto& [pos, format] : blocks) {
      c.setPosition(pos);
      c.setBlockFormat(format);
    }
    for (const auto& [pos, format] : blockChars) {
      c.setPosition(pos);
      SetBlockStyleFormat(c, format);
    }
    for (const Range& r : ranges) {
      c.setPosition(r.from);
      c.setPosition(r.to, QTextCursor::KeepAnchor);
      c.setCharFormat(r.format);
    }
  }
};

// The cached format of a style while the sheet still has the style it was made from; else
// made again by make. Only the first styles are kept: letters use a few, and a sheet of
// thousands would hold as many formats for good.
constexpr int kCachedStyles = 256;

template <class Info, class Format, class Same, class Make>
Format CachedFormat(std::vector<std::optional<std::pair<Info, Format>>>& cache, int number,
                    const Info& info, Same same, Make make) {
  // Styles from 256 on are made afresh at every request.
  if (number >= kCachedStyles) return make();
  if (cache.size() <= static_cast<std::size_t>(number))
    cache.resize(static_cast<std::size_t>(number) + 1);
  auto& slot = cache[static_cast<std::size_t>(number)];
  // Made again when the slot is empty or the sheet's style no longer matches what it was made
  // from.
  if (!slot || !same(slot->first, info)) slot.emplace(info, make());
  return slot->second;
}

} // namespace

// The comma expression makes sure the application exists before the QTextDocument is made; without
// a sheet the document makes and owns one.
TRVDocument::TRVDocument(TRVStyle* style)
    : TCustomRVData(this),
      doc_((ui_bridge::EnsureApplication(), std::make_unique<QTextDocument>())), style_(style) {
  if (!style_) {
    ownStyle_ = std::make_unique<TRVStyle>(nullptr);
    style_ = ownStyle_.get();
  }
  pictures_ = std::make_shared<rv_pictures::TAnchors>(doc_.get());
  // Undo is on and contents changes bump the generation; Clear then leaves one placeholder block
  // and an empty history.
  doc_->setUndoRedoEnabled(true);
  ConnectDocument();
  cursor_ = QTextCursor(doc_.get());
  Clear();
}

// A detached document has no undo and no contentsChanged connection; guard_ still exists to carry
// TableInfo's destroyed connections.
TRVDocument::TRVDocument(TRVStyle* style, Detached)
    : TCustomRVData(this),
      doc_((ui_bridge::EnsureApplication(), std::make_unique<QTextDocument>())), style_(style) {
  guard_ = std::make_unique<QObject>();
  pictures_ = std::make_shared<rv_pictures::TAnchors>(doc_.get());
  doc_->setUndoRedoEnabled(false);
  cursor_ = QTextCursor(doc_.get());
  Clear();
}

void TRVDocument::ConnectDocument() {
  // Connections use guard_ as context, so they end when guard_ is reset.
  guard_ = std::make_unique<QObject>();
  // contentsChanged, unlike contentsChange, needs no layout: a document that no view shows is
  // built without Qt laying out every change.
  QObject::connect(doc_.get(), &QTextDocument::contentsChanged, guard_.get(),
                   [this] { ++generation_; });
}

void TRVDocument::RenumberStyles(const std::vector<int>& textMap, const std::vector<int>& paraMap,
                                 const std::vector<int>& listMap) {
  // Numbers outside a map become 0.
  auto mapped = [](const std::vector<int>& map, int n) {
    return n >= 0 && n < static_cast<int>(map.size()) ? map[static_cast<std::size_t>(n)] : 0;
  };
  FormatChanges changes;
  std::vector<QTextTable*> tables;
  for (QTextBlock b = doc_->begin(); b.isValid(); b = b.next()) {
    QTextBlockFormat bf = b.blockFormat();
    // Every block is rewritten, so blocks without a paragraph number get 0 written.
    bf.setProperty(RVProp::ParaNo, mapped(paraMap, bf.intProperty(RVProp::ParaNo)));
    if (bf.hasProperty(RVProp::ListNo) && bf.intProperty(RVProp::ListNo) >= 0)
      bf.setProperty(RVProp::ListNo, mapped(listMap, bf.intProperty(RVProp::ListNo)));
    changes.blocks.push_back({b.position(), bf});
    QTextCharFormat bc = b.charFormat();
    bc.setProperty(RVProp::StyleNo, mapped(textMap, StyleOf(bc)));
    changes.blockChars.push_back({b.position(), bc});
    for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
      QTextFragment f = it.fragment();
      if (!f.isValid() || f.charFormat().objectType() != QTextFormat::NoObject) continue;
      QTextCharFormat nf = f.charFormat();
      nf.setProperty(RVProp::StyleNo, mapped(textMap, StyleOf(nf)));
      changes.ranges.push_back({f.position(), f.position() + f.length(), nf});
    }
    // A cursor made on the block, unlike one moved there, does not lay the block out.
    if (QTextTable* t = QTextCursor(b).currentTable())
      if (std::find(tables.begin(), tables.end(), t) == tables.end()) tables.push_back(t);
  }
  QTextCursor c(doc_.get());
  // One edit block, not Edit: OnChange is not raised and the history is not forgotten.
  c.beginEditBlock();
  changes.ApplyTo(c);
  // Each table collected once, so its paragraph number is mapped once.
  for (QTextTable* t : tables) {
    QTextTableFormat tf = t->format();
    tf.setProperty(RVProp::ParaNo, mapped(paraMap, tf.intProperty(RVProp::ParaNo)));
    t->setFormat(tf);
  }
  c.endEditBlock();
  ++generation_;
}

TRVDocument::~TRVDocument() {
  // guard_ goes first so no destroyed signal during the teardown reaches tables_; cursors are
  // dropped and pictures detached before the document they refer to.
  guard_.reset();
  cursor_ = QTextCursor();
  groupCursor_ = QTextCursor();
  tables_.clear();
  pictures_->Detach();
  doc_.reset();
}

QTextFrame::iterator TRVDocument::Begin() const {
  return doc_->rootFrame()->begin();
}
QTextFrame* TRVDocument::Frame() const {
  return doc_->rootFrame();
}
void TRVDocument::Range(int& first, int& last) const {
  first = doc_->rootFrame()->firstPosition();
  last = doc_->rootFrame()->lastPosition();
}

void TRVDocument::ItemsChanged() {
  ++generation_;
}

void TRVDocument::SetStyle(TRVStyle* style) {
  TRVStyle* const previous = style_;
  // A null sheet falls back to the document's own sheet, which is made when there is none.
  style_ = style ? style : ownStyle_ ? ownStyle_.get() : nullptr;
  if (!style_) {
    ownStyle_ = std::make_unique<TRVStyle>(nullptr);
    style_ = ownStyle_.get();
  }
  try {
    RefreshFormats();
  } catch (const rv_limits::ERVLimitError&) {
    // A sheet whose formats would exceed the limits is refused and the previous sheet stays in
    // use; an own sheet made above stays.
    style_ = previous; // the document stays as it is shown
    throw;
  }
}

TRVDocument::FormatCache& TRVDocument::Formats() const {
  if (!formats_) formats_ = std::make_unique<FormatCache>();
  // Another sheet empties the whole cache.
  if (formats_->sheet != style_) *formats_ = FormatCache{style_, {}, {}};
  return *formats_;
}

QTextCharFormat TRVDocument::CharFormatOfStyle(int styleNo) const {
  // A number outside the sheet is style 0, also in what the document keeps and saves.
  if (styleNo < 0 || styleNo >= style_->TextStyleCount()) styleNo = 0;
  const TFontInfo& info = std::as_const(*style_).TextStyles(styleNo);
  return CachedFormat(
      Formats().text, styleNo, info,
      [](const TFontInfo& a, const TFontInfo& b) {
        // Both the font name and IsEqual must agree for a cached format to be used.
        return a.FontName == b.FontName && a.IsEqual(b);
      },
      [&] { return MakeCharFormat(styleNo); });
}

QTextCharFormat TRVDocument::MakeCharFormat(int styleNo) const {
  const TFontInfo fi = WithinLimits(std::as_const(*style_).TextStyles(styleNo));
  QTextCharFormat f;
  f.setFontFamilies(QStringList{ToQString(fi.FontName)});
  // Sizes of 0 or less become 10 points, matching PixelsOf's default.
  f.setFontPointSize(fi.Size > 0 ? fi.Size : 10);
  f.setFontWeight(fi.Style.Contains(fsBold) ? QFont::Bold : QFont::Normal);
  f.setFontItalic(fi.Style.Contains(fsItalic));
  f.setFontUnderline(fi.Style.Contains(fsUnderline));
  f.setFontStrikeOut(fi.Style.Contains(fsStrikeOut));
  f.setFontOverline(fi.StyleEx.Contains(rvfsOverline));
  f.setFontCapitalization(fi.StyleEx.Contains(rvfsAllCaps) ? QFont::AllUppercase
                                                           : QFont::MixedCase);
  f.setForeground(ui_graphics::ToQColor(fi.Color));
  // clNone gives no background property at all.
  if (fi.BackColor != clNone) f.setBackground(ui_graphics::ToQColor(fi.BackColor));
  if (fi.VShift != 0) f.setBaselineOffset(fi.VShift);
  // 100 percent and non-positive scales leave the stretch unset.
  if (fi.CharScale != 100 && fi.CharScale > 0) f.setFontStretch(fi.CharScale);
  if (fi.CharSpacing != 0) {
    f.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    f.setFontLetterSpacing(fi.CharSpacing);
  }
  if (fi.Jump) f.setAnchor(true);
  // The style number travels with the format; StyleOf reads it back.
  f.setProperty(RVProp::StyleNo, styleNo);
  return f;
}

QTextBlockFormat TRVDocument::BlockFormatOfPara(int paraNo) const {
  if (paraNo < 0 || paraNo >= style_->ParaStyleCount()) paraNo = 0;
  const TParaInfo& info = std::as_const(*style_).ParaStyles(paraNo);
  return CachedFormat(
      Formats().para, paraNo, info,
      [](const TParaInfo& a, const TParaInfo& b) { return a.IsEqual(b); },
      [&] { return MakeBlockFormat(paraNo); });
}

QTextBlockFormat TRVDocument::MakeBlockFormat(int paraNo) const {
  const TParaInfo pi = WithinLimits(std::as_const(*style_).ParaStyles(paraNo));
  QTextBlockFormat b;
  switch (pi.Alignment) {
  case rvaLeft:
    b.setAlignment(Qt::AlignLeft);
    break;
  case rvaRight:
    b.setAlignment(Qt::AlignRight);
    break;
  case rvaCenter:
    b.setAlignment(Qt::AlignHCenter);
    break;
  case rvaJustify:
    b.setAlignment(Qt::AlignJustify);
    break;
  }
  b.setLeftMargin(pi.LeftIndent);
  b.setRightMargin(pi.RightIndent);
  b.setTextIndent(pi.FirstIndent);
  b.setTopMargin(pi.SpaceBefore);
  b.setBottomMargin(pi.SpaceAfter);
  switch (pi.LineSpacingType) {
  case rvlsPercent:
    b.setLineHeight(pi.LineSpacing, QTextBlockFormat::ProportionalHeight);
    break;
  case rvlsSpaceBetween:
    b.setLineHeight(pi.LineSpacing, QTextBlockFormat::LineDistanceHeight);
    break;
  case rvlsLineHeightAtLeast:
    b.setLineHeight(pi.LineSpacing, QTextBlockFormat::MinimumHeight);
    break;
  case rvlsLineHeightExact:
    b.setLineHeight(pi.LineSpacing, QTextBlockFormat::FixedHeight);
    break;
  }
  // The paragraph's background is drawn by the view with its offsets (RVParaBorders.h).
  b.setNonBreakableLines(pi.Options.Contains(rvpaoNoWrap));
  if (!pi.Tabs.empty()) {
    QList<QTextOption::Tab> tabs;
    for (const TRVTabInfo& t : pi.Tabs)
      tabs.append(QTextOption::Tab(t.Position, t.Align == rvtaRight    ? QTextOption::RightTab
                                               : t.Align == rvtaCenter ? QTextOption::CenterTab
                                                                       : QTextOption::LeftTab));
    b.setTabPositions(tabs);
  }
  if (pi.BiDiMode == rvbdRightToLeft) b.setLayoutDirection(Qt::RightToLeft);
  if (pi.BiDiMode == rvbdLeftToRight) b.setLayoutDirection(Qt::LeftToRight);
  // The paragraph number travels with the format, read back by GetItemPara and CurParaStyleNo.
  b.setProperty(RVProp::ParaNo, paraNo);
  return b;
}

QTextBlockFormat TRVDocument::ComposeBlockFormat(const QTextBlockFormat& old, int paraNo) const {
  // A paragraph style is put on while page break, list properties, placeholder mark and object
  // index of the old format stay; list indents then go on top of the style's.
  QTextBlockFormat b = BlockFormatOfPara(paraNo);
  b.setPageBreakPolicy(old.pageBreakPolicy());
  for (int id : {RVProp::ListNo, RVProp::ListLevel, RVProp::ListStartFrom, RVProp::Placeholder})
    if (old.hasProperty(id)) b.setProperty(id, old.property(id));
  if (old.objectIndex() >= 0) b.setObjectIndex(old.objectIndex());
  ApplyListIndents(b, *style_);
  return b;
}

void TRVDocument::ApplyListLook(QTextCursor& c) {
  QTextBlock block = c.block();
  // List markers are drawn by the view from the list level (RVLists.h), not by Qt's lists.
  if (QTextList* list = block.textList()) list->remove(block);
  QTextBlockFormat bf = block.blockFormat();
  const QTextBlockFormat base = BlockFormatOfPara(bf.intProperty(RVProp::ParaNo));
  bf.setLeftMargin(base.leftMargin());
  bf.setRightMargin(base.rightMargin());
  bf.setTextIndent(base.textIndent());
  ApplyListIndents(bf, *style_);
  // Written only when it differs, so an unchanged paragraph makes no change.
  if (bf != block.blockFormat()) c.setBlockFormat(bf);
}

void TRVDocument::RefreshFormats() {
  // Every block's format, block end and text fragment is made again from the current sheet and
  // gathered before any change.
  heightEstimate_ = -1;
  FormatChanges changes;
  double growth = 0;
  for (QTextBlock b = doc_->begin(); b.isValid(); b = b.next()) {
    changes.blocks.push_back(
        {b.position(),
         ComposeBlockFormat(b.blockFormat(), b.blockFormat().intProperty(RVProp::ParaNo))});
    QTextCharFormat bc = CharFormatOfStyle(StyleOf(b.charFormat()));
    CopyItemProperties(b.charFormat(), bc);
    changes.blockChars.push_back({b.position(), bc});
    Restyles restyled;
    for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
      QTextFragment f = it.fragment();
      if (!f.isValid() || f.charFormat().objectType() != QTextFormat::NoObject) continue;
      QTextCharFormat nf = CharFormatOfStyle(StyleOf(f.charFormat()));
      CopyItemProperties(f.charFormat(), nf);
      // Fragments already in their style's format are skipped and add no growth.
      if (nf == f.charFormat()) continue;
      changes.ranges.push_back({f.position(), f.position() + f.length(), nf});
      restyled.emplace(f.position(), Restyle{nf, true});
    }
    growth += EstimateBlockAs(b, changes.blocks.back().second, bc, restyled) - EstimateBlock(b);
  }
  // A sheet whose styles grew is refused before the document shows it.
  CheckRestyle(growth);
  Edit([&] {
    QTextCursor c(doc_.get());
    changes.ApplyTo(c);
  });
  // The new look is the sheet's, not an edit: it cannot be undone.
  ForgetHistory();
}

// ---------------------------------------------------------------------------------------------
// Caret and selection

TRVTableItemInfo* TRVDocument::TableInfo(QTextTable* table) const {
  // Infos are made on first request and kept; the table's destroyed signal erases its entry, with
  // guard_ as context.
  if (!table) return nullptr;
  auto it = tables_.find(table);
  if (it != tables_.end()) return it->second.get();
  auto info = std::make_unique<TRVTableItemInfo>(const_cast<TRVDocument*>(this), table);
  QObject::connect(table, &QObject::destroyed, guard_.get(),
                   [this, table] { tables_.erase(table); });
  return tables_.emplace(table, std::move(info)).first->second.get();
}

TCustomRVData* TRVDocument::DataOfPosition(int position) const {
  QTextCursor c(doc_.get());
  // Clamped to the document's positions; inside tables the innermost table's cell is returned.
  c.setPosition(std::clamp(position, 0, doc_->characterCount() - 1));
  QTextTable* table = c.currentTable();
  if (!table) return const_cast<TRVDocument*>(this);
  QTextTableCell cell = table->cellAt(c.position());
  return TableInfo(table)->Cells(cell.row(), cell.column());
}

TCustomRVData& TRVDocument::CaretData() const {
  return *DataOfPosition(cursor_.position());
}

int TCustomRVData::GetCurrentItemNo() const {
  int item, offset;
  PositionToItemOffset(owner_->cursor_.position(), item, offset);
  return item;
}

int TCustomRVData::OffsetInCurItem() const {
  int item, offset;
  PositionToItemOffset(owner_->cursor_.position(), item, offset);
  return offset;
}

int TRVDocument::StyleForTyping() const {
  // A style set by SetTypingStyle holds only while nothing has changed and the caret has not
  // moved.
  if (typingStyle_ >= 0 && typingStyleGen_ == generation_ && typingStylePos_ == cursor_.position())
    return typingStyle_;
  // Qt's rule is the item rule: the character before the caret, at a paragraph start the one
  // after it. Typing thus needs no item index.
  QTextCharFormat format = cursor_.charFormat();
  if (format.objectType() == QTextFormat::NoObject) return StyleOf(format);
  TCustomRVData& data = CaretData();
  int item, offset;
  if (!data.PositionToItemOffset(cursor_.position(), item, offset))
    return StyleOf(cursor_.block().charFormat());
  // Next to a picture or marker: the paragraph's nearest text.
  int first = data.GetFirstParaItem(item), last = data.GetLastParaItem(item);
  for (int i = item; i >= first; --i)
    if (data.GetItemStyle(i) >= 0) return data.GetItemStyle(i);
  for (int i = item; i <= last; ++i)
    if (data.GetItemStyle(i) >= 0) return data.GetItemStyle(i);
  return 0;
}

int TRVDocument::CurTextStyleNo() const {
  return StyleForTyping();
}

int TRVDocument::CurParaStyleNo() const {
  QTextBlockFormat format = cursor_.block().blockFormat();
  return format.hasProperty(RVProp::ParaNo) ? format.intProperty(RVProp::ParaNo) : 0;
}

bool TRVDocument::SelectionExists() const {
  return cursor_.hasSelection();
}

void TCustomRVData::GetSelectionBounds(int& startItemNo, int& startOffs, int& endItemNo,
                                       int& endOffs, bool normalize) const {
  if (!owner_->cursor_.hasSelection()) {
    PositionToItemOffset(owner_->cursor_.position(), startItemNo, startOffs);
    endItemNo = startItemNo;
    endOffs = startOffs;
    return;
  }
  int from = owner_->cursor_.selectionStart(), to = owner_->cursor_.selectionEnd();
  PositionToItemOffset(from, startItemNo, startOffs);
  // Both ends map independently; a bound that falls in a table is moved before it (start) or after
  // it (end).
  PositionToItemOffset(to, endItemNo, endOffs);
  // A bound inside a table stands before it (start) or after it (end).
  if (endItemNo >= 0 && GetItemStyle(endItemNo) == rvsTable) endOffs = 1;
  if (startItemNo >= 0 && GetItemStyle(startItemNo) == rvsTable) startOffs = 0;
  // Without normalize the bounds come in selection order: anchor first, so a backward selection
  // swaps them.
  if (!normalize && owner_->cursor_.anchor() > owner_->cursor_.position()) {
    std::swap(startItemNo, endItemNo);
    std::swap(startOffs, endOffs);
  }
}

void TCustomRVData::SetSelectionBounds(int startItemNo, int startOffs, int endItemNo, int endOffs) {
  int from = ItemOffsetToPosition(startItemNo, startOffs);
  int to = ItemOffsetToPosition(endItemNo, endOffs);
  owner_->cursor_.setPosition(from);
  owner_->cursor_.setPosition(to, QTextCursor::KeepAnchor);
}

void TRVDocument::SelectAll() {
  cursor_.movePosition(QTextCursor::Start);
  cursor_.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
}

void TRVDocument::Deselect() {
  cursor_.clearSelection();
}

WideString TRVDocument::GetSelTextW() const {
  QString text = cursor_.selectedText();
  QString out;
  for (QChar c : text) {
    // Paragraph and line separators become CR LF; object characters and the two other code points
    // tested are dropped.
    if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
      out += u"\r\n";
    else if (c != kObjectChar && c != QChar(0xFDD0) && c != QChar(0xFDD1))
      out += c;
  }
  return out.toStdU16String();
}

AnsiString TRVDocument::GetSelText() const {
  return WideToAnsi(GetSelTextW());
}

TRVTableItemInfo* TRVDocument::GetPartiallySelectedTable() const {
  // Only a selection of table cells counts as partial.
  if (!cursor_.hasComplexSelection()) return nullptr;
  return TableInfo(cursor_.currentTable());
}

std::vector<std::pair<int, int>> TRVDocument::SelectionRanges() const {
  std::vector<std::pair<int, int>> ranges;
  if (!cursor_.hasSelection()) return ranges;
  // A cell selection gives each selected cell's own range, a merged cell once.
  if (cursor_.hasComplexSelection()) {
    int row, rows, col, cols;
    cursor_.selectedTableCells(&row, &rows, &col, &cols);
    QTextTable* table = cursor_.currentTable();
    for (int r = row; r < row + rows; ++r)
      for (int c = col; c < col + cols; ++c) {
        QTextTableCell cell = table->cellAt(r, c);
        if (cell.row() != r || cell.column() != c) continue; // covered by a merged cell
        ranges.push_back({cell.firstPosition(), cell.lastPosition()});
      }
    return ranges;
  }
  ranges.push_back({cursor_.selectionStart(), cursor_.selectionEnd()});
  return ranges;
}

// ---------------------------------------------------------------------------------------------
// Editing at the caret

void TRVDocument::MakeRealParagraph(QTextCursor& c) {
  // A placeholder written into becomes a paragraph; one without a paragraph number takes paragraph
  // style 0.
  QTextBlockFormat format = c.blockFormat();
  if (!format.hasProperty(RVProp::Placeholder)) return;
  format.clearProperty(RVProp::Placeholder);
  if (!format.hasProperty(RVProp::ParaNo)) format = ComposeBlockFormat(format, 0);
  c.setBlockFormat(format);
}

void TRVDocument::InsertTextW(const WideString& text) {
  // A read-only document ignores the call silently, like the other caret edits.
  if (readOnly_) return;
  int style = StyleForTyping();
  QTextCharFormat format = CharFormatOfStyle(style);
  // A tag is kept only when the caret stands strictly inside text with the same style and tag on
  // both sides.
  if (!cursor_.hasSelection() && !cursor_.atBlockStart() && !cursor_.atBlockEnd()) {
    // Typing inside a text item keeps its tag (a link stays one link).
    QTextCursor after(cursor_);
    after.movePosition(QTextCursor::NextCharacter);
    QTextCharFormat before = cursor_.charFormat(), next = after.charFormat();
    if (before.objectType() == QTextFormat::NoObject && StyleOf(before) == style &&
        StyleOf(next) == style &&
        before.stringProperty(RVProp::Tag) == next.stringProperty(RVProp::Tag))
      CopyItemProperties(before, format);
  }
  // The selection goes first: a paragraph is measured with it, which only errs on the safe side.
  CheckParagraph(LongestLine(QString::fromStdU16String(text), cursor_.block().length() - 1));
  CheckGrowth(EstimateText(QString::fromStdU16String(text), format, cursor_.blockFormat()));
  std::vector<QString> lines = SplitLines(QString::fromStdU16String(text));
  // Only a single line records a spot for FollowEdit.
  const EditSpot spot = lines.size() == 1 ? SpotBeforeEdit() : EditSpot{};
  Edit([&] {
    if (cursor_.hasSelection()) cursor_.removeSelectedText();
    MakeRealParagraph(cursor_);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) {
        QTextBlockFormat bf = cursor_.blockFormat();
        bf.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
        // Every new paragraph copies the current paragraph's format without its page break.
        cursor_.insertBlock(bf, format);
      }
      QString line = lines[i];
      line.replace(kObjectChar, u' ');
      if (!line.isEmpty()) cursor_.insertText(line, format);
    }
  });
  FollowEdit(spot);
}

void TRVDocument::TypeText(const WideString& text) {
  if (readOnly_ || text.empty()) return;
  // Typing "ab" then "c" joins one step; after "word " typing "next" starts a new step, since the
  // last typing ended in a blank.
  const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
  // A word goes on where the last typing ended, with nothing else changed in between; a word
  // that begins after blanks begins a step of its own.
  const bool join = typedEnd_ >= 0 && typedGeneration_ == generation_ && !cursor_.hasSelection() &&
                    cursor_.position() == typedEnd_ && groupDepth_ == 0 &&
                    doc_->isUndoAvailable() && !(typedBlank_ && !blank(text.front()));
  joinEdit_ = join;
  // joinEdit_ is reset even when InsertTextW throws.
  TScopeGuard reset([this] { joinEdit_ = false; });
  InsertTextW(text);
  // Recorded after the edit, so the next call sees this call's position and generation.
  typedEnd_ = cursor_.position();
  typedGeneration_ = generation_;
  typedBlank_ = blank(text.back());
}

void TRVDocument::InsertText(const AnsiString& text) {
  InsertTextW(AnsiToWide(text));
}

void TRVDocument::InsertParagraph() {
  if (readOnly_) return;
  int style = StyleForTyping();
  int para = CurParaStyleNo();
  // One new paragraph's spacing and line, checked before anything changes.
  CheckGrowth(SpacingOf(cursor_.blockFormat()) +
              LineHeightOf(CharFormatOfStyle(style), cursor_.blockFormat()));
  Edit([&] {
    if (cursor_.hasSelection()) cursor_.removeSelectedText();
    MakeRealParagraph(cursor_);
    bool atEnd = cursor_.atBlockEnd();
    int nextStyle = style, nextPara = para;
    // A style's next style applies only when Enter is pressed at the paragraph's end and the
    // number lies in the sheet.
    if (atEnd && style < style_->TextStyleCount() &&
        std::as_const(*style_).TextStyles(style).NextStyleNo >= 0 &&
        std::as_const(*style_).TextStyles(style).NextStyleNo < style_->TextStyleCount())
      nextStyle = std::as_const(*style_).TextStyles(style).NextStyleNo;
    if (atEnd && para < style_->ParaStyleCount() &&
        std::as_const(*style_).ParaStyles(para).NextParaNo >= 0 &&
        std::as_const(*style_).ParaStyles(para).NextParaNo < style_->ParaStyleCount())
      nextPara = std::as_const(*style_).ParaStyles(para).NextParaNo;
    QTextBlockFormat bf = cursor_.blockFormat();
    bf.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
    // The format is composed again only when the paragraph style changes.
    if (nextPara != para) bf = ComposeBlockFormat(bf, nextPara);
    cursor_.insertBlock(bf, CharFormatOfStyle(nextStyle));
  });
}

void TRVDocument::InsertObjectAtCaret(const QTextCharFormat& format) {
  if (readOnly_) return;
  CheckGrowth(ObjectHeightOf(format));
  Edit([&] {
    if (cursor_.hasSelection()) cursor_.removeSelectedText();
    MakeRealParagraph(cursor_);
    cursor_.insertText(QString(kObjectChar), format);
  });
}

void TRVDocument::InsertPicture(const AnsiString& name, const TRVPictureData& picture,
                                TRVVAlign vAlign) {
  InsertObjectAtCaret(
      rv_detail::PictureFormat(name, picture, HoldPicture(picture.Bytes), vAlign, {}, false));
}

void TRVDocument::InsertBreak(const TRVBreakData& breakData) {
  if (readOnly_) return;
  // Room for the break plus two lines for the paragraphs that may be split around it.
  CheckGrowth(ObjectHeightOf(rv_detail::BreakFormat(breakData, {})) +
              2 * LineHeightOf(cursor_.charFormat(), cursor_.blockFormat()));
  Edit([&] {
    if (cursor_.hasSelection()) cursor_.removeSelectedText();
    MakeRealParagraph(cursor_);
    // A break is a paragraph of its own.
    QTextBlockFormat bf = cursor_.blockFormat();
    bf.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
    // Inside a paragraph the break starts a new block; after the break, text that was behind the
    // caret moves into a block of its own.
    if (!cursor_.atBlockStart()) cursor_.insertBlock(bf);
    cursor_.insertText(QString(kObjectChar), rv_detail::BreakFormat(breakData, {}));
    if (!cursor_.atBlockEnd()) {
      cursor_.insertBlock(bf);
    }
  });
}

TRVTableItemInfo* TRVDocument::InsertTableAt(QTextCursor& c, int rows, int cols, int paraNo) {
  QTextTableFormat tf;
  // A paragraph number outside the sheet becomes 0.
  tf.setProperty(RVProp::ParaNo, paraNo >= 0 && paraNo < style_->ParaStyleCount() ? paraNo : 0);
  tf.setBorderCollapse(false);
  QTextTable* table = c.insertTable(std::max(rows, 1), std::max(cols, 1), tf);
  QTextCursor after(doc_.get());
  after.setPosition(table->lastPosition() + 1);
  // The empty block Qt leaves after the table is marked a placeholder, so it makes no item.
  if (after.block().length() <= 1) {
    QTextBlockFormat placeholder;
    placeholder.setProperty(RVProp::Placeholder, true);
    after.mergeBlockFormat(placeholder);
  }
  // Cells begin with one empty paragraph of the first styles.
  for (int r = 0; r < table->rows(); ++r)
    for (int col = 0; col < table->columns(); ++col) {
      QTextCursor cell = table->cellAt(r, col).firstCursorPosition();
      QTextBlockFormat start = BlockFormatOfPara(0);
      start.setProperty(RVProp::CellStart, true);
      cell.setBlockFormat(start);
      SetBlockStyleFormat(cell, CharFormatOfStyle(0));
    }
  // The info is made and kept before ApplyLook shapes the table.
  TRVTableItemInfo* info = TableInfo(table);
  info->ApplyLook();
  return info;
}

TRVTableItemInfo* TRVDocument::InsertTable(int rows, int cols) {
  if (readOnly_) return nullptr;
  rows = std::max(rows, 1);
  cols = std::max(cols, 1);
  CheckNewTable(cursor_, rows, cols);
  CheckGrowth(double(rows) * cols * LineHeightOf(CharFormatOfStyle(0), {}) + rows * 10.0);
  TRVTableItemInfo* info = nullptr;
  Edit([&] {
    if (cursor_.hasSelection()) cursor_.removeSelectedText();
    // A page break before the paragraph stays before whatever now comes first: the table when
    // it goes in at the paragraph's start, else the paragraph's first part; the part behind the
    // table gets none.
    const bool pageBreak = cursor_.atBlockStart() && (cursor_.blockFormat().pageBreakPolicy() &
                                                      QTextFormat::PageBreak_AlwaysBefore);
    QTextBlockFormat placeholder, rest = cursor_.blockFormat();
    placeholder.setProperty(RVProp::Placeholder, true);
    placeholder.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
    rest.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
    // A paragraph with text is split so the table gets an empty placeholder block: "abc|def" gives
    // "abc", placeholder, "def"; "|abc" gives placeholder, "abc"; "abc|" gives "abc", placeholder.
    if (cursor_.block().length() > 1) {
      if (cursor_.atBlockEnd()) {
        cursor_.insertBlock(placeholder);
      } else {
        if (!cursor_.atBlockStart()) cursor_.insertBlock(rest);
        cursor_.insertBlock(rest);
        cursor_.movePosition(QTextCursor::PreviousBlock);
        cursor_.setBlockFormat(placeholder);
      }
    } else {
      // An empty paragraph becomes the placeholder itself.
      cursor_.mergeBlockFormat(placeholder);
    }
    info = InsertTableAt(cursor_, rows, cols, CurParaStyleNo());
    if (pageBreak) {
      QTextTableFormat format = info->QtTable()->format();
      format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
      info->QtTable()->setFormat(format);
    }
    // The caret goes into the first cell.
    cursor_ = info->QtTable()->cellAt(0, 0).firstCursorPosition();
  });
  return info;
}

void TRVDocument::InsertPageBreak() {
  if (readOnly_) return;
  Edit([&] {
    // Beside a table the caret may stand in Qt's empty block, which is no paragraph: the break
    // makes it the paragraph the break stands before, or the document would not hold the break
    // the user sees (nor save it) until something is typed there.
    MakeRealParagraph(cursor_);
    QTextBlockFormat format;
    format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    cursor_.mergeBlockFormat(format);
  });
}

void TRVDocument::RemoveCurrentPageBreak() {
  if (readOnly_) return;
  Edit([&] {
    QTextBlockFormat format;
    format.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
    // Merged, so the paragraph keeps its format.
    cursor_.mergeBlockFormat(format);
  });
}

void TRVDocument::DeleteSelection() {
  if (readOnly_ || !cursor_.hasSelection()) return;
  Edit([&] { cursor_.removeSelectedText(); });
}

void TRVDocument::DeleteChar(bool forward) {
  if (readOnly_) return;
  // With a selection, only the selection goes.
  if (cursor_.hasSelection()) {
    DeleteSelection();
    return;
  }
  const EditSpot spot = SpotBeforeEdit();
  Edit([&] {
    QTextBlockFormat bf = cursor_.blockFormat();
    // Backspace at a list paragraph's start removes its marker and keeps the text.
    if (!forward && cursor_.atBlockStart() && bf.hasProperty(RVProp::ListNo)) {
      // Backspace before a list paragraph's text removes its marker first.
      bf.clearProperty(RVProp::ListNo);
      bf.clearProperty(RVProp::ListLevel);
      bf.clearProperty(RVProp::ListStartFrom);
      cursor_.setBlockFormat(bf);
      ApplyListLook(cursor_);
      return;
    }
    if (forward)
      cursor_.deleteChar();
    else
      cursor_.deletePreviousChar();
  });
  FollowEdit(spot);
}

void TRVDocument::ConvertTextStyles(const std::function<int(int, bool)>& convert) {
  heightEstimate_ = -1;
  auto ranges = SelectionRanges();
  if (ranges.empty()) {
    // Without a selection the conversion is applied to text only in an empty paragraph (its
    // empty item takes the style); elsewhere it only chooses the style of the next typed text.
    const bool emptyParagraph = cursor_.block().length() <= 1;
    int style = convert(StyleForTyping(), emptyParagraph);
    if (emptyParagraph) {
      QTextCharFormat bc = CharFormatOfStyle(style);
      CopyItemProperties(cursor_.blockCharFormat(), bc);
      const QTextBlock b = cursor_.block();
      CheckRestyle(EstimateBlockAs(b, b.blockFormat(), bc, {}) - EstimateBlock(b));
      Edit([&] { SetBlockStyleFormat(cursor_, bc); });
    }
    SetTypingStyle(style);
    return;
  }
  FormatChanges changes;
  double growth = 0;
  for (auto [from, to] : ranges) {
    for (QTextBlock b = doc_->findBlock(from); b.isValid() && b.position() <= to; b = b.next()) {
      if (b.length() <= 1) {
        // An empty block counts when it starts within the range (not at its end) and is no
        // placeholder.
        if (b.position() >= from && b.position() < to && !IsPlaceholder(b)) {
          QTextCharFormat nf = CharFormatOfStyle(convert(StyleOf(b.charFormat()), true));
          CopyItemProperties(b.charFormat(), nf);
          changes.blockChars.push_back({b.position(), nf});
          growth += EstimateBlockAs(b, b.blockFormat(), nf, {}) - EstimateBlock(b);
        }
        continue;
      }
      Restyles restyled;
      for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
        QTextFragment f = it.fragment();
        if (!f.isValid() || f.charFormat().objectType() != QTextFormat::NoObject) continue;
        // Fragments are clipped to the range; one clipped counts as restyled in part.
        int a = std::max(from, f.position()), e = std::min(to, f.position() + f.length());
        if (a >= e) continue;
        int old = StyleOf(f.charFormat());
        int now = convert(old, true);
        // Unchanged styles add no change.
        if (now == old) continue;
        QTextCharFormat nf = CharFormatOfStyle(now);
        CopyItemProperties(f.charFormat(), nf);
        changes.ranges.push_back({a, e, nf});
        restyled.emplace(f.position(),
                         Restyle{nf, a == f.position() && e == f.position() + f.length()});
      }
      // Only blocks with restyled text add growth.
      if (!restyled.empty())
        growth += EstimateBlockAs(b, b.blockFormat(), b.charFormat(), restyled) - EstimateBlock(b);
    }
  }
  CheckRestyle(growth);
  Edit([&] {
    QTextCursor c(doc_.get());
    changes.ApplyTo(c);
  });
}

void TRVDocument::SetTypingStyle(int styleNo) {
  // Valid only at this position and generation; see StyleForTyping.
  typingStyle_ = styleNo;
  typingStylePos_ = cursor_.position();
  typingStyleGen_ = generation_;
}

void TRVDocument::ApplyTextStyle(int styleNo) {
  if (readOnly_) return;
  ConvertTextStyles([styleNo](int, bool) { return styleNo; });
}

void TRVDocument::ApplyStyleConversion(int userData) {
  if (readOnly_) return;
  ConvertTextStyles([&](int old, bool appliedToText) {
    int now = old;
    OnStyleConversion(EventSender, old, userData, appliedToText, now);
    return now;
  });
}

void TRVDocument::ConvertParaStyles(const std::function<int(int)>& convert) {
  heightEstimate_ = -1;
  auto ranges = SelectionRanges();
  // Without a selection the caret's paragraph is converted.
  if (ranges.empty()) ranges.push_back({cursor_.position(), cursor_.position()});
  std::vector<std::pair<int, QTextBlockFormat>> changes;
  double growth = 0;
  for (auto [from, to] : ranges)
    for (QTextBlock b = doc_->findBlock(from); b.isValid() && b.position() <= to; b = b.next()) {
      QTextBlockFormat old = b.blockFormat();
      int oldNo = old.hasProperty(RVProp::ParaNo) ? old.intProperty(RVProp::ParaNo) : 0;
      int now = convert(oldNo);
      // A block without a paragraph number is always rewritten, even when the number stays 0.
      if (now != oldNo || !old.hasProperty(RVProp::ParaNo)) {
        changes.push_back({b.position(), ComposeBlockFormat(old, now)});
        growth += EstimateBlockAs(b, changes.back().second, b.charFormat(), {}) - EstimateBlock(b);
      }
    }
  CheckRestyle(growth);
  Edit([&] {
    QTextCursor c(doc_.get());
    for (auto& [pos, format] : changes) {
      c.setPosition(pos);
      c.setBlockFormat(format);
    }
  });
}

void TRVDocument::ApplyParaStyle(int paraNo) {
  if (readOnly_) return;
  ConvertParaStyles([paraNo](int) { return paraNo; });
}

void TRVDocument::ApplyParaStyleConversion(int userData) {
  if (readOnly_) return;
  ConvertParaStyles([&](int old) {
    int now = old;
    OnParaStyleConversion(EventSender, old, userData, now);
    return now;
  });
}

void TRVDocument::ForSelectedParagraphs(
    const std::function<void(QTextCursor&, bool first)>& change) {
  auto ranges = SelectionRanges();
  // Positions gathered first; placeholders are skipped; first is true only for the first
  // paragraph, where list numbering may start.
  if (ranges.empty()) ranges.push_back({cursor_.position(), cursor_.position()});
  std::vector<int> blocks;
  for (auto [from, to] : ranges)
    for (QTextBlock b = doc_->findBlock(from); b.isValid() && b.position() <= to; b = b.next())
      if (!IsPlaceholder(b)) blocks.push_back(b.position());
  Edit([&] {
    QTextCursor c(doc_.get());
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      c.setPosition(blocks[i]);
      change(c, i == 0);
    }
  });
}

void TRVDocument::ApplyListStyle(int listNo, int level, int startFrom, bool useStart) {
  // Lists outside the sheet are ignored.
  if (readOnly_ || listNo < 0 || listNo >= style_->ListStyleCount()) return;
  ForSelectedParagraphs([&](QTextCursor& c, bool first) {
    QTextBlockFormat bf = c.blockFormat();
    int keep = bf.hasProperty(RVProp::ListLevel) ? bf.intProperty(RVProp::ListLevel) : 0;
    bf.setProperty(RVProp::ListNo, listNo);
    // A negative level keeps each paragraph's own level; the result is clamped to 0 to 8.
    bf.setProperty(RVProp::ListLevel, std::clamp(level < 0 ? keep : level, 0, 8));
    // Only the first paragraph gets startFrom, and only with useStart; the others get -1.
    bf.setProperty(RVProp::ListStartFrom, first && useStart ? startFrom : -1);
    c.setBlockFormat(bf);
    ApplyListLook(c);
  });
}

void TRVDocument::RemoveLists() {
  if (readOnly_) return;
  ForSelectedParagraphs([&](QTextCursor& c, bool) {
    QTextBlockFormat bf = c.blockFormat();
    if (!bf.hasProperty(RVProp::ListNo)) return;
    bf.clearProperty(RVProp::ListNo);
    bf.clearProperty(RVProp::ListLevel);
    bf.clearProperty(RVProp::ListStartFrom);
    c.setBlockFormat(bf);
    ApplyListLook(c);
  });
}

void TRVDocument::ChangeListLevels(int delta) {
  if (readOnly_) return;
  ForSelectedParagraphs([&](QTextCursor& c, bool) {
    QTextBlockFormat bf = c.blockFormat();
    // Only paragraphs in a list change level.
    if (!bf.hasProperty(RVProp::ListNo) || bf.intProperty(RVProp::ListNo) < 0) return;
    bf.setProperty(RVProp::ListLevel, std::clamp(bf.intProperty(RVProp::ListLevel) + delta, 0, 8));
    c.setBlockFormat(bf);
    ApplyListLook(c);
  });
}

void TRVDocument::SetCurrentItemTag(const AnsiString& tag) {
  TCustomRVData& data = CaretData();
  int item, offset;
  // Nothing happens when the caret maps to no item.
  if (data.PositionToItemOffset(cursor_.position(), item, offset)) data.SetItemTag(item, tag);
}

// ---------------------------------------------------------------------------------------------
// Undo

void TRVDocument::Undo() {
  heightEstimate_ = -1;
  // An open undo group is closed first, so undo takes whole steps.
  while (groupDepth_ > 0)
    SetUndoGroupMode(false);
  doc_->undo(&cursor_);
  ++generation_;
  OnChange(EventSender);
}

void TRVDocument::Redo() {
  heightEstimate_ = -1;
  while (groupDepth_ > 0)
    SetUndoGroupMode(false);
  doc_->redo(&cursor_);
  ++generation_;
  OnChange(EventSender);
}

bool TRVDocument::CanUndo() const {
  return doc_->isUndoAvailable();
}
bool TRVDocument::CanRedo() const {
  return doc_->isRedoAvailable();
}
void TRVDocument::ClearUndo() {
  ForgetHistory();
}

void TRVDocument::ForgetHistory() {
  // Pictures only the cleared history held are released.
  doc_->clearUndoRedoStacks();
  pictures_->Sweep();
}

long long TRVDocument::HoldPicture(const QByteArray& bytes) {
  // Empty bytes hold nothing and give id 0.
  if (bytes.isEmpty()) return 0;
  const rv_pictures::TPictureRef picture = rv_pictures::Make(bytes);
  pictures_->Hold(picture);
  return picture->Id();
}

void TRVDocument::ReplacePicture(int itemNo, TCustomRVData& data, QTextCharFormat format,
                                 const QByteArray& bytes) {
  const long long oldId = format.property(RVProp::PictureId).toLongLong();
  const rv_pictures::TPictureRef before = rv_pictures::Find(oldId);
  // Same bytes (or none before and none now): only the format changes, within its own edit.
  if (before ? before->Bytes() == bytes : bytes.isEmpty()) {
    CheckGrowth(ObjectHeightOf(format));
    data.SetObjectFormat(itemNo, format);
    return;
  }
  const rv_pictures::TPictureRef after = bytes.isEmpty() ? nullptr : rv_pictures::Make(bytes);
  format.setProperty(RVProp::PictureId, rv_pictures::IdProperty(after ? after->Id() : 0));
  CheckGrowth(ObjectHeightOf(format));
  // The new picture is held before the edit and the replacement is recorded for undo; the old id
  // is released afterwards if nothing uses it.
  pictures_->Hold(after);
  Edit([&] {
    data.SetObjectFormat(itemNo, format);
    rv_pictures::RecordReplacement(doc_.get(), pictures_, before, after);
  });
  pictures_->ReleaseUnused({oldId});
}

void TRVDocument::BeginUndoGroup(TRVUndoType type) {
  // Only the type is stored; groups open through SetUndoGroupMode.
  groupType_ = type;
}

void TRVDocument::SetUndoGroupMode(bool on) {
  if (on) {
    // Groups nest by count: only the outermost opens and closes the edit block; an extra off is
    // ignored.
    if (groupDepth_++ == 0) {
      groupCursor_ = QTextCursor(doc_.get());
      groupCursor_.beginEditBlock();
    }
  } else if (groupDepth_ > 0 && --groupDepth_ == 0) {
    groupCursor_.endEditBlock();
    groupType_ = rvutNone;
    ++generation_;
  }
}

bool TRVDocument::Modified() const {
  return doc_->isModified();
}
void TRVDocument::SetModified(bool value) {
  doc_->setModified(value);
}

void TRVDocument::Clear() {
  // An open group is closed before the document is emptied.
  while (groupDepth_ > 0)
    SetUndoGroupMode(false);
  doc_->clear();
  tables_.clear();
  QTextCursor c(doc_.get());
  QTextBlockFormat placeholder;
  placeholder.setProperty(RVProp::Placeholder, true);
  c.setBlockFormat(placeholder);
  SetBlockStyleFormat(c, CharFormatOfStyle(0));
  cursor_ = QTextCursor(doc_.get());
  typingStyle_ = -1;
  ++generation_;
  // The empty document's estimate starts at 0 rather than unknown.
  heightEstimate_ = 0;
  ForgetHistory();
  doc_->setModified(false);
}

void TRVDocument::SetSelectionPositions(int anchor, int position) {
  cursor_.setPosition(anchor);
  cursor_.setPosition(position, QTextCursor::KeepAnchor);
}

TRVPositionMark::TRVPositionMark(const TRVDocument& document, int position, bool keepOnInsert)
    : cursor_(document.TextDocument()) {
  // The cursor follows edits; with keepOnInsert it stays before text inserted at its position.
  cursor_.setPosition(position);
  cursor_.setKeepPositionOnInsert(keepOnInsert);
}
