/*
 * Lays a viewer's document out for printing, cuts it into pages and draws them for the preview, a
 * PDF file or the printer. FormatPages clones the shown document into layout_, sets it to the
 * print area's width at 96 pixels per inch, and hands it to PaginateLayout. PaginateLayout walks
 * the top-level paragraphs and tables that PiecesOf collects, together with the heights where each
 * may be cut. DrawPage needs a FormatPages first: it replays the pre-paint event's recordings,
 * then paints one page's slice of layout_, with the decorations and table rules built from that
 * same layout. layout_, pages_, decorations_ and tableRules_ are dropped together whenever the
 * source changes.
 */
#include "platform/richtext/RVPrint.h"

#include "platform/richtext/RVPageBreaks_p.h"
#include "platform/richtext/RVPaint.h"
#include "platform/richtext/RVParaBorders.h"
#include "platform/richtext/RVTable.h"
#include "platform/richtext/RVTableGeometry_p.h"
#include "platform/rtl/CodePages.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/Printers.h"
#include "platform/ui/QtBridge.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryFile>
#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QPainter>
#include <QtGui/QPicture>
#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtGui/QTextFrame>
#include <QtGui/QTextLayout>
#include <QtGui/QTextTable>
#include <QtPrintSupport/QPrinter>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Process-wide and clamped to 1..9999 by its setter; pagination here never reads it.
int startPageNo = 1;

// About 3.78 pixels per millimetre, so an A4 width of 210 mm becomes 794 pixels.
constexpr double kPixelsPerMM = 96.0 / 25.4;
// Positions within half a pixel count as the same height.
constexpr double kSame = 0.5;

// Rounds to the nearest pixel: a 20 mm margin gives 75.59, so 76.
int Pixels(double mm) {
  return static_cast<int>(std::lround(mm * kPixelsPerMM));
}

// A canvas whose drawings are kept as pictures, replayed onto the page afterwards: the pre-paint
// handler draws with the layer's device-context rules on any page surface (a PDF, the preview).
class PageCanvas final : public TCanvas {
public:
  // The device context records into the caller's vector, so the pictures outlive the canvas.
  explicit PageCanvas(std::vector<QPicture>& target) {
    auto* dc = new TDeviceContext;
    dc->Recording = &target;
    SetHandle(dc);
  }
  // The canvas is unhooked from its device context before DeleteDC releases it.
  ~PageCanvas() override {
    HDC dc = Handle();
    SetHandle(nullptr);
    DeleteDC(dc);
  }
};

// One piece of the document on the way down the pages: a paragraph or a table, with the heights
// where a page may end inside it.
struct Piece {
  // Top and Bottom are heights in the print layout; Position is the first document position of the
  // piece.
  double Top = 0, Bottom = 0;
  int Position = 0;
  bool BreakBefore = false, KeepTogether = false, KeepWithNext = false;
  std::vector<TRVPageStart> Cuts; // ascending
};

// Without a style, or with a ParaNo outside the sheet's paragraph styles, the paragraph has no
// options (a missing ParaNo counts as 0).
TRVParaOptions ParaOptions(const QTextBlock& block, const TRVStyle* style) {
  if (style == nullptr) return {};
  const QTextBlockFormat format = block.blockFormat();
  const int paraNo = format.hasProperty(RVProp::ParaNo) ? format.intProperty(RVProp::ParaNo) : 0;
  if (paraNo < 0 || paraNo >= style->ParaStyleCount()) return {};
  return style->ParaStyles(paraNo).Options;
}

// Only the root frame's direct children become pieces, so a whole top-level table is one piece and
// its inner blocks are not. Tables take only the page-break flag from their frame format and never
// keep together or with the next piece.
std::vector<Piece> PiecesOf(QTextDocument& document, const TRVStyle* style) {
  std::vector<Piece> pieces;
  QAbstractTextDocumentLayout* layout = document.documentLayout();
  QTextFrame* root = document.rootFrame();
  for (QTextFrame::iterator it = root->begin(); !it.atEnd(); ++it) {
    Piece piece;
    if (QTextFrame* frame = it.currentFrame()) {
      const QRectF r = layout->frameBoundingRect(frame);
      piece.Top = r.top();
      piece.Bottom = r.bottom();
      piece.Position = frame->firstPosition();
      piece.BreakBefore =
          frame->frameFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
      if (auto* table = qobject_cast<QTextTable*>(frame)) {
        // A table ends a page between two rows: at the top of the next row's highest cell.
        const double padding = table->format().cellPadding() + table->format().border();
        // Row 0 gives no cut, because a page never begins at the table's own top this way.
        for (int row = 1; row < table->rows(); ++row) {
          double top = piece.Bottom;
          for (int col = 0; col < table->columns(); ++col) {
            const QTextTableCell cell = table->cellAt(row, col);
            // Cells spanning down from an earlier row report that row and are skipped, so they do
            // not pull the cut upward.
            if (!cell.isValid() || cell.row() != row) continue;
            top =
                std::min(top, layout->blockBoundingRect(cell.firstCursorPosition().block()).top());
          }
          // The cut is raised past the padding and border, so a page begins with the row's frame.
          // For example, a block top of 300 with padding 4 and border 1 gives a cut at 295.
          top -= padding;
          // Cuts within half a pixel of the table's top, or at or past its bottom, would make an
          // empty page, so they are dropped.
          if (top > piece.Top + kSame && top < piece.Bottom)
            piece.Cuts.push_back({top, table->cellAt(row, 0).firstPosition()});
        }
      }
    } else {
      const QTextBlock block = it.currentBlock();
      const QRectF r = layout->blockBoundingRect(block);
      // An empty block right after a table is measured from its bottom (see PageTopOf). Bottom is
      // never above Top, so a piece's height is never negative.
      piece.Top = PageTopOf(*layout, block);
      piece.Bottom = std::max(piece.Top, r.bottom());
      piece.Position = block.position();
      piece.BreakBefore = BreaksPageBefore(block);
      const TRVParaOptions options = ParaOptions(block, style);
      piece.KeepTogether = options.Contains(rvpaoKeepLinesTogether);
      piece.KeepWithNext = options.Contains(rvpaoKeepWithNext);
      if (const QTextLayout* lines = block.layout()) {
        const double origin = lines->position().y();
        // Every line after the first gives a cut at its top, and the cuts come out ascending.
        for (int i = 1; i < lines->lineCount(); ++i) {
          const QTextLine line = lines->lineAt(i);
          piece.Cuts.push_back({origin + line.y(), block.position() + line.textStart()});
        }
      }
    }
    pieces.push_back(std::move(piece));
  }
  return pieces;
}

// Where the first line of a piece ends (all of it when it has no lines to cut at).
double FirstLineBottom(const Piece& piece) {
  return piece.Cuts.empty() ? piece.Bottom : piece.Cuts.front().Top;
}

} // namespace

// A length of 1 or less means only the block separator. An empty placeholder paragraph keeps its
// break flag but starts no page.
bool BreaksPageBefore(const QTextBlock& block) {
  const QTextBlockFormat format = block.blockFormat();
  return (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) &&
         !(block.length() <= 1 && format.boolProperty(RVProp::Placeholder));
}

bool LaidIntoTable(const QTextBlock& block) {
  // Position 0 has nothing before it to belong to a table.
  if (block.length() > 1 || block.position() == 0) return false;
  QTextCursor before(block);
  before.setPosition(block.position() - 1);
  const QTextTable* table = before.currentTable();
  // The block counts as laid into the table only when the character just before it is the table's
  // last position.
  return table != nullptr && table->lastPosition() == block.position() - 1;
}

// For such a block, the top is taken at its bottom, which gives it no height of its own on the
// page.
double PageTopOf(const QAbstractTextDocumentLayout& layout, const QTextBlock& block) {
  const QRectF r = layout.blockBoundingRect(block);
  return LaidIntoTable(block) ? r.bottom() : r.top();
}

int RVStartPageNo() {
  return startPageNo;
}
void SetRVStartPageNo(int value) {
  // Out-of-range values are pulled in: 0 becomes 1 and 12000 becomes 9999.
  startPageNo = std::clamp(value, 1, 9999);
}

std::vector<TRVPageStart> PaginateLayout(QTextDocument& document, const TRVStyle* style,
                                         double pageHeight) {
  const std::vector<Piece> pieces = PiecesOf(document, style);
  std::vector<TRVPageStart> pages;
  if (pieces.empty()) return pages;
  // A height of at least 1 makes the fallback below always move down, so the loop ends.
  const double height = std::max(1.0, pageHeight);
  pages.push_back({0, pieces.front().Position});
  auto top = [&] { return pages.back().Top; };
  // A piece within half a pixel of the current page's top already begins that page.
  auto startsPage = [&](const Piece& p) { return p.Top <= top() + kSame; };
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const Piece& piece = pieces[i];
    // A hard break is skipped when the piece already starts a page, so no empty page appears.
    if (piece.BreakBefore && !startsPage(piece)) pages.push_back({piece.Top, piece.Position});
    // What has to stay on one page with the start of this piece.
    double together = piece.KeepTogether ? piece.Bottom : piece.Top;
    // The next piece's first line is only pulled along when that piece does not break before
    // itself.
    if (piece.KeepWithNext && i + 1 < pieces.size() && !pieces[i + 1].BreakBefore)
      together = std::max(together, FirstLineBottom(pieces[i + 1]));
    // The piece moves to a new page only when the group overflows this page and fits on a fresh
    // one. With a height of 1000, a page top of 0 and a keep-together piece from 900 to 1050: 1050
    // exceeds 1000 and 150 fits, so a page starts at 900.
    if (together - top() > height && together - piece.Top <= height && !startsPage(piece))
      pages.push_back({piece.Top, piece.Position});
    // Each new page start lies more than half a pixel below the last one, so this loop always
    // ends.
    while (piece.Bottom - top() > height) {
      const TRVPageStart* cut = nullptr;
      for (const TRVPageStart& c : piece.Cuts)
        if (c.Top > top() + kSame && c.Top - top() <= height) cut = &c;
      if (cut != nullptr) {
        pages.push_back(*cut);
      } else if (!startsPage(piece)) {
        pages.push_back({piece.Top, piece.Position});
      } else {
        // A line (or row) taller than a page: it is cut where the page ends.
        const auto next =
            std::find_if(piece.Cuts.begin(), piece.Cuts.end(),
                         [&](const TRVPageStart& c) { return c.Top > top() + kSame; });
        if (next != piece.Cuts.end() && next->Top - top() <= height)
          pages.push_back(*next);
        else
          pages.push_back({top() + height, pages.back().Position});
      }
    }
  }
  return pages;
}

RP_IMPLEMENT_CLASS(TRVPrint, TComponent) {}

TRVPrint::TRVPrint(TComponent* owner) : TComponent(owner) {
  ui_bridge::EnsureApplication();
}

TRVPrint::~TRVPrint() {
  // AssignSource also drops the layout and pages, through the same path as any source change.
  AssignSource(nullptr);
}

void TRVPrint::SetMargins(double left, double top, double right, double bottom) {
  const double values[4] = {left, top, right, bottom};
  for (int i = 0; i < 4; ++i)
    margins_[i] = std::isfinite(values[i]) ? std::clamp(values[i], 0.0, 100.0) : 0.0;
}

void TRVPrint::AssignSource(TRVView* view) {
  // When SetPartner reports no change, the existing layout and pages stay.
  if (!SetPartner(this, source_, view)) return;
  decorations_.reset();
  tableRules_.reset();
  layout_.reset();
  pages_.clear();
}

void TRVPrint::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // The layout was cloned from the removed viewer's document, so it goes with it, and PagesCount
  // drops to 0.
  if (operation == opRemove && component == source_) {
    source_ = nullptr;
    decorations_.reset();
    tableRules_.reset();
    layout_.reset();
    pages_.clear();
  }
}

TRect TRVPrint::PageRect() const {
  return TRect{0, 0, pageWidth_, pageHeight_};
}
TRect TRVPrint::PrintAreaRect() const {
  return printArea_;
}

int TRVPrint::FormatPages() {
  pages_.clear();
  decorations_.reset();
  tableRules_.reset();
  layout_.reset();
  // The page geometry is updated even when the method then returns 0.
  const TPaperSize paper = Printer().PageSizeMM();
  pageWidth_ = Pixels(paper.WidthMM);
  pageHeight_ = Pixels(paper.HeightMM);
  printArea_ = TRect{Pixels(margins_[0]), Pixels(margins_[1]), pageWidth_ - Pixels(margins_[2]),
                     pageHeight_ - Pixels(margins_[3])};
  // Margins that leave no room keep a strip of one inch.
  if (printArea_.Width() < 96) printArea_.Right = std::min(pageWidth_, printArea_.Left + 96);
  if (printArea_.Height() < 96) printArea_.Bottom = std::min(pageHeight_, printArea_.Top + 96);
  if (source_ == nullptr || source_->RVData().ItemCount() == 0) return 0;
  // The print layout is a copy laid out for the print area, so the editor keeps its own.
  QTextDocument* shown = source_->TextDocument();
  layout_.reset(shown->clone());
  // 3780 dots per metre is 96 dots per inch, so the layout measures the same whatever screen the
  // program runs on.
  static QImage reference = [] {
    QImage image(1, 1, QImage::Format_RGB32);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    return image;
  }();
  layout_->documentLayout()->setPaintDevice(&reference);
  // With no document margin, layout coordinates start at the print area's corner.
  layout_->setDocumentMargin(0);
  layout_->setDefaultFont(shown->defaultFont());
  layout_->setDefaultTextOption(shown->defaultTextOption());
  InstallObjectPainter(layout_.get());
  layout_->setTextWidth(printArea_.Width());
  // This is kept as the bottom of the last page.
  layoutHeight_ = layout_->documentLayout()->documentSize().height();
  pages_ = PaginateLayout(*layout_, source_->Style(), printArea_.Height());
  return PagesCount();
}

void TRVPrint::MakeSoftPageBreaks() {
  if (source_ == nullptr) return;
  std::vector<int> positions;
  // Page 1 starts at the document's beginning and gives no break, so only the later page starts
  // are passed on.
  for (std::size_t i = 1; i < pages_.size(); ++i)
    positions.push_back(pages_[i].Position);
  source_->SetSoftPageBreaks(positions);
}

void TRVPrint::DrawPage(int pageNo, QPainter& painter, bool preview) {
  // An out-of-range page, or one drawn without a FormatPages, draws nothing.
  if (pageNo < 1 || pageNo > PagesCount() || !layout_) return;
  if (OnPagePrepaint.Assigned()) {
    std::vector<QPicture> pictures;
    {
      // The canvas is destroyed before the pictures are replayed, which releases its device
      // context first.
      PageCanvas canvas(pictures);
      OnPagePrepaint(this, pageNo, &canvas, preview, PageRect(), PrintAreaRect());
    }
    // A picture played on a device scales itself by the device's resolution; the painter is in
    // page pixels already.
    for (QPicture& picture : pictures) {
      painter.save();
      // For example, a 96-dpi recording played on a 1200-dpi PDF device is scaled by 96/1200,
      // undoing the picture's own scaling.
      painter.scale(double(picture.logicalDpiX()) / painter.device()->logicalDpiX(),
                    double(picture.logicalDpiY()) / painter.device()->logicalDpiY());
      picture.play(&painter);
      painter.restore();
    }
  }
  const auto index = static_cast<std::size_t>(pageNo - 1);
  const double top = pages_[index].Top;
  // The last page runs to the bottom of the whole layout.
  const double bottom = index + 1 < pages_.size() ? pages_[index + 1].Top : layoutHeight_;
  painter.save();
  // Layout height `top` lands on the top edge of the print area.
  painter.translate(printArea_.Left, printArea_.Top - top);
  // Without ClipMargins, the clip spans the full sheet width, starting at its left edge.
  const double width = ClipMargins ? printArea_.Width() : pageWidth_;
  const double left = ClipMargins ? 0 : -printArea_.Left;
  const QRectF area(left, top, width, bottom - top);
  // The descenders of the last line of the page before reach down to this page's first pixel row.
  painter.setClipRect(area.adjusted(0, index > 0 ? 1 : 0, 0, 0), Qt::IntersectClip);
  QAbstractTextDocumentLayout::PaintContext context;
  // The layout draws every block that touches its clip; the neighbours that only touch a page's
  // edge stay out, or their text would sit (clipped, but readable to a PDF reader) on two pages.
  context.clip = area.adjusted(0, 1.5, 0, -1.5);
  context.palette.setColor(QPalette::Text, Qt::black);
  // The copy carries the text only: backgrounds, borders and list markers are drawn from the
  // sheet, as the editor draws them.
  const TRVStyle* style = source_ != nullptr ? source_->Style() : nullptr;
  // Built once per layout, on the first page drawn; FormatPages drops it. Backgrounds go under the
  // text, and borders and markers go over it.
  if (style != nullptr && !decorations_)
    decorations_ = std::make_unique<TParagraphDecorations>(*layout_, *style);
  if (style != nullptr) decorations_->DrawBackgrounds(painter, context.clip);
  layout_->documentLayout()->draw(&painter, context);
  if (style != nullptr) {
    decorations_->DrawBorders(painter, context.clip);
    decorations_->DrawListMarkers(painter, context.clip, source_->Font()->Color());
  }
  // Table rules are drawn even without a style sheet.
  if (!tableRules_) tableRules_ = std::make_unique<TTableRules>(*layout_);
  tableRules_->Draw(painter, context.clip);
  painter.restore();
}

QImage TRVPrint::PageImage(int pageNo, double zoom) {
  zoom = std::clamp(zoom, 0.05, 8.0);
  // At zoom 0.5, a 794-pixel page gives 397 pixels; the image is never smaller than 1×1.
  QImage image(std::max(1, static_cast<int>(std::lround(pageWidth_ * zoom))),
               std::max(1, static_cast<int>(std::lround(pageHeight_ * zoom))),
               QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setRenderHint(QPainter::TextAntialiasing, TextAntialiasing());
  painter.scale(zoom, zoom);
  DrawPage(pageNo, painter, true);
  return image;
}

bool TRVPrint::Print(const AnsiString& title, int copies, bool collate) {
  return PrintPages(1, PagesCount(), title, copies, collate);
}

bool TRVPrint::PrintPages(int firstPageNo, int lastPageNo, const AnsiString& title, int copies,
                          bool collate) {
  LastError.clear();
  firstPageNo = std::max(1, firstPageNo);
  // The range is clamped to the existing pages: 0..5 on a 3-page document prints 1..3.
  lastPageNo = std::min(PagesCount(), lastPageNo);
  if (firstPageNo > lastPageNo) {
    LastError = Utf8ToAnsi("Keine Seiten zu drucken");
    return false;
  }
  copies = std::clamp(copies, 1, 999);
  if (!OutputFileName.empty())
    return WritePdf(OutputFileName, firstPageNo, lastPageNo, title, copies, collate);
  // For a printer, the pages go once into a spool file; the service makes the copies.
  QTemporaryFile spool(QDir::tempPath() + "/rvprint-XXXXXX.pdf");
  if (!spool.open()) {
    LastError = Utf8ToAnsi("Die Druckdatei kann nicht angelegt werden");
    return false;
  }
  // The file is closed so that WritePdf can write it by name; QTemporaryFile removes it when spool
  // goes out of scope.
  spool.close();
  const std::string path = spool.fileName().toStdString();
  // The spool holds a single copy, because SubmitPdf is given the copy count and collation.
  if (!WritePdf(path, firstPageNo, lastPageNo, title, 1, false)) return false;
  // A result of 0 means the submission failed, and the printer's own error is passed on.
  if (Printer().SubmitPdf(path, title, copies, collate) == 0) {
    LastError = Printer().LastError;
    return false;
  }
  return true;
}

bool TRVPrint::WritePdf(const std::string& path, int firstPageNo, int lastPageNo,
                        const AnsiString& title, int copies, bool collate) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(path));
  printer.setDocName(ui_bridge::ToQString(title));
  printer.setCreator(QStringLiteral("letter editor"));
  printer.setFullPage(true);
  // The pixel size is turned back into millimetres: 794 / 3.7795 gives about 210.08 mm.
  printer.setPageSize(QPageSize(QSizeF(pageWidth_ / kPixelsPerMM, pageHeight_ / kPixelsPerMM),
                                QPageSize::Millimeter));
  printer.setPageOrientation(QPageLayout::Portrait);
  // Full page with zero margins puts the painter's origin at the sheet's corner, which is what
  // DrawPage assumes.
  printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
  // Copies go into the file itself: collated as whole sets, else each page repeated.
  std::vector<int> order;
  // For pages 1..2 and 2 copies, collated gives 1,2,1,2 and uncollated gives 1,1,2,2.
  const int sets = collate ? copies : 1, repeats = collate ? 1 : copies;
  for (int set = 0; set < sets; ++set)
    for (int page = firstPageNo; page <= lastPageNo; ++page)
      for (int r = 0; r < repeats; ++r)
        order.push_back(page);
  QPainter painter;
  if (!painter.begin(&printer)) {
    LastError = Utf8ToAnsi("Die Datei kann nicht geschrieben werden: ") + Utf8ToAnsi(path);
    return false;
  }
  // This maps page pixels to device units, for example 1200 / 96 = 12.5.
  const double scale = printer.resolution() / 96.0;
  bool first = true;
  for (int page : order) {
    // Every page but the first needs a newPage before it, because begin already opened the first
    // one.
    if (!first && !printer.newPage()) {
      painter.end();
      LastError = Utf8ToAnsi("Die Datei kann nicht geschrieben werden: ") + Utf8ToAnsi(path);
      return false;
    }
    first = false;
    painter.save();
    painter.scale(scale, scale);
    DrawPage(page, painter, false);
    painter.restore();
  }
  if (!painter.end()) {
    LastError = Utf8ToAnsi("Die Datei kann nicht geschrieben werden: ") + Utf8ToAnsi(path);
    return false;
  }
  return true;
}
