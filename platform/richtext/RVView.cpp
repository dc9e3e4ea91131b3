#include "platform/richtext/RVView.h"

#include "platform/richtext/RVGraphics.h"
#include "platform/richtext/RVLimits.h"
#include "platform/richtext/RVObjects.h"
#include "platform/richtext/RVPageBreaks_p.h"
#include "platform/richtext/RVPaint.h"
#include "platform/richtext/RVParaBorders.h"
#include "platform/richtext/RVTable.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/QtBridge.h"

#include <QtCore/QPointer>
#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtGui/QTextLayout>
#include <QtGui/QTextTable>

#include <algorithm>

struct TRVView::Impl {
  Impl() {
    // Layout and painting measure fonts at the layer's 96 pixels per inch, whatever the
    // resolution of the surface painted on.
    reference.setDotsPerMeterX(3780);
    reference.setDotsPerMeterY(3780);
  }
  QImage reference{1, 1, QImage::Format_RGB32};
  // The QTextDocument prepared for the control, and its change connection. A load may give the
  // document a new QTextDocument and free the old one: a new one at the old one's address must
  // not pass for prepared.
  QPointer<QTextDocument> prepared;
  // The control that lays out a shared document (the cell editor's editor).
  TRVView* host = nullptr;
  QMetaObject::Connection changes;
  // The layout's reports of what it moved or resized, and of the document's new size.
  QMetaObject::Connection layoutUpdates;
  QMetaObject::Connection sizeChanges;
  // Whether the document is laid out at the control's width. It is not until the control shows,
  // paints or is measured: Qt lays out every change it is told of, and a control nobody looks
  // at (a file converted from the command line) needs no layout at all.
  bool laidOut = false;
  // The background picture decoded from the document's bytes (dropped when they change).
  QByteArray backgroundBytes;
  std::unique_ptr<TGraphic> background;
};

RP_IMPLEMENT_CLASS(TRVView, TScrollingWinControl) {
  c.Event("OnJump", "TJumpEvent", &TRVView::OnJump);
  c.Event("OnRVMouseMove", "TRVMouseMoveEvent", &TRVView::OnRVMouseMove);
  c.Event("OnSelect", "TNotifyEvent", &TRVView::OnSelect);
}

TRVView::TRVView(TComponent* owner) : TRVView(owner, nullptr) {}

TRVView::TRVView(TComponent* owner, TRVDocument* shared)
    : TScrollingWinControl(owner), canvas_(std::make_unique<TControlCanvas>()) {
  ui_bridge::EnsureApplication();
  impl_ = std::make_unique<Impl>();
  if (shared == nullptr) {
    ownDocument_ = std::make_unique<TRVDocument>();
    document_ = ownDocument_.get();
    document_->EventSender = this;
  } else {
    document_ = shared;
    auto* host = dynamic_cast<TRVView*>(owner);
    if (host != nullptr && host->document_ == shared) impl_->host = host;
  }
  canvas_->SetControl(this);
  SetAutoScroll(false);
  SetColor(clWindow);
  SetTabStop(true);
  SetBounds(Left(), Top(), 185, 89);
  VertScrollBar()->SetIncrement(16);
  HorzScrollBar()->SetIncrement(16);
  TextDocument();
}

TRVView::~TRVView() {
  QObject::disconnect(impl_->changes);
  QObject::disconnect(impl_->layoutUpdates);
  QObject::disconnect(impl_->sizeChanges);
}

QTextDocument* TRVView::TextDocument() const {
  if (impl_->host != nullptr) return impl_->host->TextDocument();
  QTextDocument* doc = document_->TextDocument();
  if (doc != impl_->prepared && ownDocument_) PrepareDocument(doc);
  return doc;
}

QAbstractTextDocumentLayout* TRVView::DocumentLayout() const {
  // A hidden control must not lay the shared document out at its own width.
  if (impl_->host != nullptr) return impl_->host->DocumentLayout();
  if (!impl_->laidOut) {
    impl_->laidOut = true;
    const_cast<TRVView*>(this)->UpdateRange();
  }
  return TextDocument()->documentLayout();
}

void TRVView::PrepareDocument(QTextDocument* doc) const {
  QObject::disconnect(impl_->changes);
  QObject::disconnect(impl_->layoutUpdates);
  QObject::disconnect(impl_->sizeChanges);
  impl_->prepared = doc;
  // A page of no size is one Qt does not lay out (until the control sets its width). Set before
  // the layout exists, whose making lays out the whole document (and loads the fonts to do so),
  // and before the settings below, which would each lay out a loaded document again.
  doc->setPageSize(QSizeF(0, 0));
  doc->documentLayout()->setPaintDevice(&impl_->reference);
  doc->setDocumentMargin(0);
  QFont font = doc->defaultFont();
  font.setKerning(false);
  doc->setDefaultFont(font);
  // A word wider than the line breaks anywhere: breaking only at word bounds makes Qt measure
  // the rest of a long word again for every line.
  QTextOption option = doc->defaultTextOption();
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  doc->setDefaultTextOption(option);
  InstallObjectPainter(doc);
  auto* self = const_cast<TRVView*>(this);
  self->softPageBreaks_.clear();
  impl_->changes = QObject::connect(doc, &QTextDocument::contentsChange,
                                    [self](int, int, int) { self->softPageBreaks_.clear(); });
  // What to repaint after a change is known only once the layout has taken it: the change's
  // own positions miss the lines that moved below it and the lines that a removal uncovered.
  // The layout reports both (to the end of the document when heights changed).
  QAbstractTextDocumentLayout* layout = doc->documentLayout();
  impl_->layoutUpdates =
      QObject::connect(layout, &QAbstractTextDocumentLayout::update,
                       [self](const QRectF& rect) { self->InvalidateLayoutRect(rect); });
  impl_->sizeChanges = QObject::connect(layout, &QAbstractTextDocumentLayout::documentSizeChanged,
                                        [self](const QSizeF&) {
                                          if (self->impl_->laidOut) self->UpdateRange();
                                        });
  // A document that came in while the control was laid out takes the control's width at once.
  if (impl_->laidOut) self->UpdateLayoutWidth();
}

void TRVView::SetStyle(TRVStyle* value) {
  document_->SetStyle(value);
  Format();
}

TRVPictureData TRVView::PictureOf(TGraphic* graphic, bool inserting) {
  if (graphic == nullptr) throw EInvalidGraphic("Kein Bild");
  if (inserting) PrepareGraphicForInsertion(graphic);
  return PictureDataOfGraphic(graphic);
}

void TRVView::AddPictureEx(const AnsiString& name, TGraphic* graphic, int paraNo, TRVVAlign vAlign,
                           const AnsiString& tag) {
  ItemData().AddPictureEx(name, PictureOf(graphic, false), paraNo, vAlign, tag);
}

void TRVView::AddHotPicture(const AnsiString& name, TGraphic* graphic, int paraNo, TRVVAlign vAlign,
                            const AnsiString& tag) {
  ItemData().AddHotPicture(name, PictureOf(graphic, false), paraNo, vAlign, tag);
}

void TRVView::SetSelectionBounds(int startItemNo, int startOffs, int endItemNo, int endOffs) {
  const int anchor = TextCursor().anchor(), position = TextCursor().position();
  ItemData().SetSelectionBounds(startItemNo, startOffs, endItemNo, endOffs);
  SelectionChanged(anchor, position);
}

// --- layout and scrolling

TPoint TRVView::ContentOrigin() const {
  return TPoint{LeftMargin() - HorzScrollBar()->Position(),
                TopMargin() - VertScrollBar()->Position()};
}

int TRVView::LayoutWidth() {
  // Never narrower than the documents' height limit assumes (RVLimits.h).
  return std::max(rv_limits::kMinLayoutWidth, ClientWidth() - LeftMargin() - RightMargin());
}

void TRVView::UpdateLayoutWidth() {
  // A document seen for the first time is prepared and laid out here, and its layout may bring
  // the scroll bar that narrows the client: the width is the one after that, or the document
  // would be laid out again at the width it had before and once more at its own.
  QTextDocument* doc = TextDocument();
  const int width = LayoutWidth();
  if (doc->textWidth() != width) doc->setTextWidth(width);
}

int TRVView::DocumentHeight() const {
  return static_cast<int>(std::ceil(DocumentLayout()->documentSize().height())) + TopMargin() +
         BottomMargin();
}

int TRVView::DocumentWidth() const {
  return static_cast<int>(std::ceil(DocumentLayout()->documentSize().width())) + LeftMargin() +
         RightMargin();
}

void TRVView::UpdateRange() {
  if (!impl_->laidOut) {
    if (!Showing()) return;
    impl_->laidOut = true;
  }
  // A bar that comes or goes changes the client width and so the layout: settle in rounds.
  for (int round = 0; round < 3; ++round) {
    UpdateLayoutWidth();
    VertScrollBar()->SetRange(DocumentHeight());
    // Only content wider than the window (wide tables, pictures) scrolls sideways.
    const int wide = DocumentWidth();
    HorzScrollBar()->SetRange(wide > ClientWidth() + 1 ? wide : 0);
    if (TextDocument()->textWidth() == LayoutWidth()) return;
  }
}

void TRVView::Format() {
  UpdateRange();
  Invalidate();
}

void TRVView::DocumentChanged() {
  UpdateRange();
}

void TRVView::Clear() {
  document_->Clear();
  hoveredLink_ = pressedLink_ = -1;
  Format();
}

int TRVView::VScrollPos() const {
  return VertScrollBar()->Position();
}
void TRVView::SetVScrollPos(int value) {
  VertScrollBar()->SetPosition(value);
}
int TRVView::HScrollPos() const {
  return HorzScrollBar()->Position();
}
void TRVView::SetHScrollPos(int value) {
  HorzScrollBar()->SetPosition(value);
}

void TRVView::ScrollToCaret() {
  const TRect caret = PositionRect(TextCursor().position());
  const int height = ClientHeight();
  if (caret.Top < 0)
    SetVScrollPos(VScrollPos() + caret.Top - TopMargin());
  else if (caret.Bottom > height)
    SetVScrollPos(VScrollPos() + caret.Bottom - height + BottomMargin());
  const int width = ClientWidth();
  if (caret.Left < 0)
    SetHScrollPos(HScrollPos() + caret.Left - LeftMargin());
  else if (caret.Right > width)
    SetHScrollPos(HScrollPos() + caret.Right - width + RightMargin());
}

void TRVView::SetLeftMargin(int value) {
  document_->LeftMargin = std::max(0, value);
  Format();
}
void TRVView::SetTopMargin(int value) {
  document_->TopMargin = std::max(0, value);
  Format();
}
void TRVView::SetRightMargin(int value) {
  document_->RightMargin = std::max(0, value);
  Format();
}
void TRVView::SetBottomMargin(int value) {
  document_->BottomMargin = std::max(0, value);
  Format();
}

void TRVView::SetBackgroundBitmap(TGraphic* value) {
  if (value == nullptr || value->Empty()) {
    document_->BackgroundPicture() = TRVPictureData{};
  } else {
    document_->BackgroundPicture() = PictureOf(value, false);
    if (BackgroundStyle() == bsNoBitmap) document_->SetBackgroundStyle(bsTiled);
  }
  Invalidate();
}

void TRVView::SetBackgroundStyle(TBackgroundStyle value) {
  document_->SetBackgroundStyle(value);
  Invalidate();
}

// --- positions

int TRVView::PositionAt(int x, int y, bool exact) const {
  const TPoint origin = ContentOrigin();
  return DocumentLayout()->hitTest(QPointF(x - origin.X, y - origin.Y),
                                   exact ? Qt::ExactHit : Qt::FuzzyHit);
}

TRect TRVView::PositionRect(int position) const {
  const TPoint origin = ContentOrigin();
  QAbstractTextDocumentLayout* documentLayout = DocumentLayout();
  const QTextBlock block = TextDocument()->findBlock(position);
  if (!block.isValid()) return Rect(origin.X, origin.Y, origin.X + 1, origin.Y + 16);
  const QRectF blockRect = documentLayout->blockBoundingRect(block);
  const QTextLayout* layout = block.layout();
  const int inBlock = position - block.position();
  const QTextLine line = layout->lineForTextPosition(inBlock);
  if (!line.isValid()) {
    const int top = origin.Y + static_cast<int>(blockRect.top());
    const int left = origin.X + static_cast<int>(blockRect.left());
    return Rect(left, top, left + 1, top + std::max(16, static_cast<int>(blockRect.height())));
  }
  const double x = line.cursorToX(inBlock);
  const int left = origin.X + static_cast<int>(blockRect.left() + x);
  const int top = origin.Y + static_cast<int>(blockRect.top() + line.y());
  return Rect(left, top, left + 1, top + static_cast<int>(std::ceil(line.height())));
}

namespace {

// Jump text and hot pictures are the document's links.
bool IsLink(const QTextCharFormat& format) {
  return format.isAnchor() || (format.objectType() == RVObject::Picture &&
                               format.intProperty(RVProp::ItemKind) == rvsHotPicture);
}

// Calls visit(id, fragment) for the links in document order until it returns true.
template <class Visit> void ForEachLink(const QTextDocument& doc, Visit visit) {
  int id = 0;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!IsLink(fragment.charFormat())) continue;
      if (visit(id, fragment)) return;
      ++id;
    }
}

} // namespace

int TRVView::LinkAt(int position) const {
  if (position < 0) return -1;
  int found = -1;
  ForEachLink(*TextDocument(), [&](int id, const QTextFragment& fragment) {
    if (fragment.position() > position) return true;
    if (position < fragment.position() + fragment.length()) found = id;
    return found >= 0;
  });
  return found;
}

bool TRVView::GetJumpTarget(int id, AnsiString& target) const {
  int position = -1;
  ForEachLink(*TextDocument(), [&](int linkId, const QTextFragment& fragment) {
    if (linkId != id) return false;
    position = fragment.position();
    return true;
  });
  if (position < 0) return false;
  TCustomRVData* data = document_->DataOfPosition(position);
  int itemNo = 0, offset = 0;
  // The item of the link's first character: the one before the position after it.
  if (data == nullptr || !data->PositionToItemOffset(position + 1, itemNo, offset)) return false;
  target = data->GetItemTag(itemNo);
  return true;
}

// --- selection

AnsiString TRVView::GetSelText() const {
  return document_->GetSelText();
}

void TRVView::SelectionChanged(int oldAnchor, int oldPosition) {
  const QTextCursor& c = TextCursor();
  if (c.anchor() == oldAnchor && c.position() == oldPosition) return;
  // Repaint what gained or lost the highlight.
  const int from = std::min({oldAnchor, oldPosition, c.anchor(), c.position()});
  const int to = std::max({oldAnchor, oldPosition, c.anchor(), c.position()});
  InvalidatePositions(from, to);
  CaretMoved();
  OnSelect(this);
}

void TRVView::SelectAll() {
  const int anchor = TextCursor().anchor(), position = TextCursor().position();
  document_->SelectAll();
  SelectionChanged(anchor, position);
}

void TRVView::Deselect() {
  const int anchor = TextCursor().anchor(), position = TextCursor().position();
  document_->Deselect();
  SelectionChanged(anchor, position);
}

void TRVView::CaretMoved() {}

// --- painting

void TRVView::InvalidatePositions(int from, int to) {
  // Nothing is painted before the document is laid out.
  if (!HandleAllocated() || !impl_->laidOut) return;
  QTextDocument& doc = (*TextDocument());
  const QTextBlock first = doc.findBlock(from);
  const QTextBlock last = doc.findBlock(std::max(from, to));
  if (!first.isValid()) {
    Invalidate();
    return;
  }
  QAbstractTextDocumentLayout* layout = doc.documentLayout();
  QRectF area = layout->blockBoundingRect(first);
  if (last.isValid()) area |= layout->blockBoundingRect(last);
  const TPoint origin = ContentOrigin();
  TRect r = Rect(0, origin.Y + static_cast<int>(std::floor(area.top())) - 1, ClientWidth(),
                 origin.Y + static_cast<int>(std::ceil(area.bottom())) + 1);
  InvalidateRect(Handle(), &r, false);
}

void TRVView::InvalidateLayoutRect(const QRectF& rect) {
  if (!HandleAllocated() || !impl_->laidOut || rect.isEmpty()) return;
  // Whole rows: list markers, borders and the selection reach beyond the text's own rectangle.
  const TPoint origin = ContentOrigin();
  const double top = std::max(-1.0, origin.Y + std::floor(rect.top()) - 1);
  const double bottom = std::min<double>(ClientHeight(), origin.Y + std::ceil(rect.bottom()) + 1);
  if (bottom <= top) return;
  TRect r = Rect(0, static_cast<int>(top), ClientWidth(), static_cast<int>(bottom));
  InvalidateRect(Handle(), &r, false);
}

void TRVView::DrawBackground(TCanvas* canvas, const TRect& clip) {
  // Paper: the document's colour when it has one, else the style sheet's (the window colour).
  canvas->Brush()->SetColor(document_->Color() != clNone ? document_->Color()
                            : Style() != nullptr         ? Style()->Color()
                                                         : clWindow);
  canvas->Brush()->SetStyle(bsSolid);
  canvas->FillRect(clip);
  const TRVPictureData& picture = document_->BackgroundPicture();
  if (picture.Bytes.isEmpty() || BackgroundStyle() == bsNoBitmap) return;
  if (impl_->backgroundBytes != picture.Bytes || !impl_->background) {
    impl_->background.reset();
    impl_->backgroundBytes = picture.Bytes;
    try {
      impl_->background = GraphicFromBytes(picture.Bytes.toStdString());
    } catch (const Exception&) {
      return; // a background that does not decode is not drawn
    }
  }
  TGraphic* background = impl_->background.get();
  const int w = std::max(1, background->Width()), h = std::max(1, background->Height());
  const int cw = ClientWidth(), ch = ClientHeight();
  switch (BackgroundStyle()) {
  case bsStretched:
    canvas->StretchDraw(Rect(0, 0, cw, ch), background);
    return;
  case bsTiled:
  case bsTiledAndScrolled: {
    const bool scrolled = BackgroundStyle() == bsTiledAndScrolled;
    const int dx = scrolled ? HScrollPos() % w : 0, dy = scrolled ? VScrollPos() % h : 0;
    for (int y = -dy + (clip.Top + dy) / h * h; y < clip.Bottom; y += h)
      for (int x = -dx + (clip.Left + dx) / w * w; x < clip.Right; x += w)
        canvas->Draw(x, y, background);
    return;
  }
  case bsCentered:
    canvas->Draw((cw - w) / 2, (ch - h) / 2, background);
    return;
  case bsTopLeft:
    canvas->Draw(0, 0, background);
    return;
  case bsTopRight:
    canvas->Draw(cw - w, 0, background);
    return;
  case bsBottomLeft:
    canvas->Draw(0, ch - h, background);
    return;
  case bsBottomRight:
    canvas->Draw(cw - w, ch - h, background);
    return;
  case bsNoBitmap:
    return;
  }
}

namespace {

// The hovered link drawn in its style's hover colours.
void AddHoverLook(const QTextDocument& document, const TRVStyle* style, int hovered,
                  QAbstractTextDocumentLayout::PaintContext& context) {
  ForEachLink(document, [&](int id, const QTextFragment& fragment) {
    if (id < hovered) return false;
    const QTextCharFormat format = fragment.charFormat();
    const int styleNo = format.intProperty(RVProp::StyleNo);
    if (!format.isAnchor() || style == nullptr || styleNo < 0 || styleNo >= style->TextStyleCount())
      return true;
    const TFontInfo& look = style->TextStyles(styleNo);
    QAbstractTextDocumentLayout::Selection hover;
    hover.cursor = QTextCursor(const_cast<QTextDocument*>(&document));
    hover.cursor.setPosition(fragment.position());
    hover.cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
    if (look.HoverColor != clNone)
      hover.format.setForeground(ui_graphics::ToQColor(look.HoverColor));
    if (look.HoverBackColor != clNone)
      hover.format.setBackground(ui_graphics::ToQColor(look.HoverBackColor));
    if (!hover.format.properties().isEmpty()) context.selections.push_back(hover);
    return true;
  });
}

} // namespace

void TRVView::PaintWindow(HDC dc) {
  canvas_->FreeHandle();
  canvas_->SetHandle(dc);
  Paint(canvas_.get());
  canvas_->SetHandle(nullptr);
}

void TRVView::Paint(TCanvas* canvas) {
  const TRect clip = canvas->ClipRect();
  DrawBackground(canvas, clip);
  DocumentLayout();
  UpdateLayoutWidth();
  QTextDocument& doc = (*TextDocument());
  const TPoint origin = ContentOrigin();
  const bool focused = Focused();
  ui_graphics::DrawWithPainter(*canvas->Handle(), clip, [&](QPainter& p) {
    p.setClipRect(QRect(clip.Left, clip.Top, clip.Width(), clip.Height()), Qt::IntersectClip);
    p.setRenderHint(QPainter::TextAntialiasing, TextAntialiasing());
    p.setRenderHint(QPainter::Antialiasing, false);
    p.translate(origin.X, origin.Y);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(clip.Left - origin.X, clip.Top - origin.Y, clip.Width(), clip.Height());
    context.palette.setColor(QPalette::Text, ui_graphics::ToQColor(Font()->Color()));
    if (hoveredLink_ >= 0) AddHoverLook(doc, Style(), hoveredLink_, context);
    if (TextCursor().hasSelection()) {
      QAbstractTextDocumentLayout::Selection selection;
      selection.cursor = TextCursor();
      selection.format.setBackground(ui_graphics::ToQColor(focused ? clHighlight : clBtnFace));
      selection.format.setForeground(ui_graphics::ToQColor(focused ? clHighlightText : clBtnText));
      context.selections.push_back(selection);
    }
    DrawParagraphBackgrounds(p, RVData(), context.clip);
    doc.documentLayout()->draw(&p, context);
    DrawParagraphBorders(p, RVData(), context.clip);
    DrawListMarkers(p, RVData(), context.clip, Font()->Color());
    if (Options.Contains(rvoShowSpecialCharacters))
      DrawSpecialCharacters(p, RVData(), context.clip, clGray);
    PaintTableGrids(p, RVData(), context.clip);
    PaintTableRules(p, doc, context.clip);
    if (showPageBreaks_) DrawPageBreaks(p, context.clip);
    if (!softPageBreaks_.empty()) DrawSoftPageBreaks(p, context.clip);
  });
}

void TRVView::SetShowPageBreaks(bool value) {
  if (value == showPageBreaks_) return;
  showPageBreaks_ = value;
  Invalidate();
}

void TRVView::DrawPageBreaks(QPainter& painter, const QRectF& clip) {
  QTextDocument& doc = *TextDocument();
  QAbstractTextDocumentLayout* layout = doc.documentLayout();
  QPen pen(ui_graphics::ToQColor(Style() != nullptr ? Style()->PageBreakColor() : clBtnShadow));
  pen.setStyle(Qt::DashLine);
  painter.setPen(pen);
  const double left = -ContentOrigin().X, right = left + ClientWidth();
  auto drawAt = [&](double y) {
    const double line = std::floor(y) - 1;
    painter.drawLine(QPointF(left, line), QPointF(right, line));
  };
  // Only the breaks printing takes: a table's stands on the table, drawn above it. Only what
  // lies in the clip: from the hit block on until one lies below. Paragraphs and tables inside
  // cells break no page, so a table is taken whole and the walk goes on past its end: a
  // keystroke in a wide table must not ask for the bounds of every cell.
  QTextFrame* root = doc.rootFrame();
  const int first = layout->hitTest(QPointF(0, std::max(0.0, clip.top() - 2)), Qt::FuzzyHit);
  for (QTextBlock b = doc.findBlock(std::max(0, first)); b.isValid();) {
    QTextTable* outer = nullptr;
    for (QTextFrame* f = QTextCursor(b).currentFrame(); f != nullptr && f != root;
         f = f->parentFrame())
      if (auto* table = qobject_cast<QTextTable*>(f)) outer = table;
    if (outer != nullptr) {
      const QRectF r = layout->frameBoundingRect(outer);
      if (r.top() > clip.bottom() + 2) break;
      if (outer->format().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) drawAt(r.top());
      b = doc.findBlock(outer->lastPosition() + 1);
      continue;
    }
    const QRectF r = layout->blockBoundingRect(b);
    if (r.top() > clip.bottom() + 2) break;
    if (BreaksPageBefore(b)) drawAt(PageTopOf(*layout, b));
    b = b.next();
  }
}

// --- mouse

void TRVView::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (CanFocus() && !Focused()) SetFocus();
  if (button == mbLeft) {
    const int position = PositionAt(x, y);
    const int link = LinkAt(PositionAt(x, y, true));
    pressedLink_ = link;
    if (position >= 0 && link < 0) {
      const int anchor = TextCursor().anchor(), old = TextCursor().position();
      TextCursor().setPosition(position, shift.Contains(ssShift) ? QTextCursor::KeepAnchor
                                                                 : QTextCursor::MoveAnchor);
      selecting_ = true;
      SetCapture(Handle());
      SelectionChanged(anchor, old);
    }
  } else if (button == mbRight && Options.Contains(rvoRClickDeselects)) {
    RightClickDeselect(x, y);
  }
  TScrollingWinControl::MouseDown(button, shift, x, y);
}

void TRVView::MouseMove(TShiftState shift, int x, int y) {
  if (selecting_) {
    const int position = PositionAt(x, y);
    if (position >= 0) {
      const int anchor = TextCursor().anchor(), old = TextCursor().position();
      TextCursor().setPosition(position, QTextCursor::KeepAnchor);
      SelectionChanged(anchor, old);
      ScrollToCaret();
    }
  } else {
    SetHoveredLink(LinkAt(PositionAt(x, y, true)));
    if (Options.Contains(rvoShowItemHints)) UpdateItemHint(x, y);
  }
  TScrollingWinControl::MouseMove(shift, x, y);
}

void TRVView::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft) {
    if (selecting_) {
      selecting_ = false;
      if (GetCapture() == Handle()) ReleaseCapture();
    }
    const int link = LinkAt(PositionAt(x, y, true));
    if (link >= 0 && link == pressedLink_) OnJump(this, link);
    pressedLink_ = -1;
  }
  TScrollingWinControl::MouseUp(button, shift, x, y);
}

void TRVView::DblClick() {
  if (Options.Contains(rvoDblClickSelectsWord)) {
    const int anchor = TextCursor().anchor(), old = TextCursor().position();
    TextCursor().clearSelection();
    TextCursor().select(QTextCursor::WordUnderCursor);
    SelectionChanged(anchor, old);
  }
  TScrollingWinControl::DblClick();
}

void TRVView::SetHoveredLink(int link) {
  if (link == hoveredLink_) return;
  hoveredLink_ = link;
  Invalidate(); // the hover colours
  SetCursor(link >= 0 ? crHandPoint : crDefault);
  OnRVMouseMove(this, link);
}

void TRVView::Dispatch(TMessage& m) {
  switch (m.Msg) {
  case WM_ERASEBKGND:
    // Paint covers every pixel of the client area.
    m.Result = 1;
    return;
  case WM_SIZE:
    TScrollingWinControl::Dispatch(m);
    UpdateRange();
    return;
  case WM_LBUTTONDBLCLK:
    TScrollingWinControl::Dispatch(m);
    DblClick();
    return;
  case WM_SETFOCUS:
  case WM_KILLFOCUS:
    TScrollingWinControl::Dispatch(m);
    // The selection's colour follows the focus.
    if (TextCursor().hasSelection())
      InvalidatePositions(TextCursor().selectionStart(), TextCursor().selectionEnd());
    return;
  case CM_MOUSELEAVE:
    TScrollingWinControl::Dispatch(m);
    SetHoveredLink(-1);
    return;
  default:
    TScrollingWinControl::Dispatch(m);
    return;
  }
}

// --- soft page breaks

void TRVView::SetSoftPageBreaks(const std::vector<int>& positions) {
  softPageBreaks_ = positions;
  Invalidate();
}

void TRVView::DrawSoftPageBreaks(QPainter& painter, const QRectF& clip) {
  QTextDocument& doc = *TextDocument();
  QAbstractTextDocumentLayout* layout = doc.documentLayout();
  QPen pen(ui_graphics::ToQColor(Style() != nullptr ? Style()->PageBreakColor() : clBtnShadow));
  pen.setStyle(Qt::DotLine);
  painter.setPen(pen);
  const double left = -ContentOrigin().X, right = left + ClientWidth();
  for (int position : softPageBreaks_) {
    const QTextBlock block = doc.findBlock(position);
    if (!block.isValid() || block.layout() == nullptr) continue;
    const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
    double y = PageTopOf(*layout, block);
    if (line.isValid() && !LaidIntoTable(block)) y = block.layout()->position().y() + line.y();
    if (y < clip.top() - 2 || y > clip.bottom() + 2) continue;
    const double at = std::floor(y) - 1;
    painter.drawLine(QPointF(left, at), QPointF(right, at));
  }
}

double TRVView::ParagraphWidth(int position) const {
  QAbstractTextDocumentLayout* layout = DocumentLayout();
  if (layout == nullptr) return 0;
  return layout->blockBoundingRect(TextDocument()->findBlock(position)).width();
}
