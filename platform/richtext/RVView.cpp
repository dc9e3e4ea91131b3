#include "platform/richtext/RVView.h"

#include "platform/ui/DeviceContext.h"
#include "platform/ui/QtBridge.h"

#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtGui/QTextLayout>

#include <algorithm>

struct TRVView::Impl {
  Impl() {
    // Layout and painting measure fonts at the layer's 96 pixels per inch, whatever the
    // resolution of the surface painted on.
    reference.setDotsPerMeterX(3780);
    reference.setDotsPerMeterY(3780);
    document.documentLayout()->setPaintDevice(&reference);
  }
  QImage reference{1, 1, QImage::Format_RGB32};
  QTextDocument document;
  QTextCursor cursor{&document};
};

RP_IMPLEMENT_CLASS(TRVView, TScrollingWinControl) {
  c.Event("OnJump", "TJumpEvent", &TRVView::OnJump);
  c.Event("OnRVMouseMove", "TRVMouseMoveEvent", &TRVView::OnRVMouseMove);
  c.Event("OnSelect", "TNotifyEvent", &TRVView::OnSelect);
}

TRVView::TRVView(TComponent* owner)
    : TScrollingWinControl(owner), canvas_(std::make_unique<TControlCanvas>()) {
  ui_bridge::EnsureApplication();
  impl_ = std::make_unique<Impl>();
  canvas_->SetControl(this);
  SetAutoScroll(false);
  SetColor(clWindow);
  SetTabStop(true);
  SetBounds(Left(), Top(), 185, 89);
  VertScrollBar()->SetIncrement(16);
  HorzScrollBar()->SetIncrement(16);
  QTextDocument& doc = impl_->document;
  doc.setDocumentMargin(0);
  QFont font = doc.defaultFont();
  font.setKerning(false);
  doc.setDefaultFont(font);
  QObject::connect(&doc, &QTextDocument::contentsChange,
                   [this](int from, int, int added) { InvalidatePositions(from, from + added); });
}

TRVView::~TRVView() = default;

QTextDocument* TRVView::TextDocument() const {
  return &impl_->document;
}

QTextCursor& TRVView::TextCursor() const {
  return impl_->cursor;
}

// --- layout and scrolling

TPoint TRVView::ContentOrigin() const {
  return TPoint{margins_.Left - HorzScrollBar()->Position(),
                margins_.Top - VertScrollBar()->Position()};
}

void TRVView::UpdateLayoutWidth() {
  const int width = std::max(1, ClientWidth() - margins_.Left - margins_.Right);
  if (impl_->document.textWidth() != width) impl_->document.setTextWidth(width);
}

int TRVView::DocumentHeight() const {
  return static_cast<int>(std::ceil(impl_->document.documentLayout()->documentSize().height())) +
         margins_.Top + margins_.Bottom;
}

int TRVView::DocumentWidth() const {
  return static_cast<int>(std::ceil(impl_->document.documentLayout()->documentSize().width())) +
         margins_.Left + margins_.Right;
}

void TRVView::UpdateRange() {
  // A bar that comes or goes changes the client width and so the layout: settle in rounds.
  for (int round = 0; round < 3; ++round) {
    UpdateLayoutWidth();
    VertScrollBar()->SetRange(DocumentHeight());
    // Only content wider than the window (wide tables, pictures) scrolls sideways.
    const int wide = DocumentWidth();
    HorzScrollBar()->SetRange(wide > ClientWidth() + 1 ? wide : 0);
    if (impl_->document.textWidth() == std::max(1, ClientWidth() - margins_.Left - margins_.Right))
      return;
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
  impl_->document.clear();
  impl_->cursor = QTextCursor(&impl_->document);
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
  const TRect caret = PositionRect(impl_->cursor.position());
  const int height = ClientHeight();
  if (caret.Top < 0)
    SetVScrollPos(VScrollPos() + caret.Top - margins_.Top);
  else if (caret.Bottom > height)
    SetVScrollPos(VScrollPos() + caret.Bottom - height + margins_.Bottom);
  const int width = ClientWidth();
  if (caret.Left < 0)
    SetHScrollPos(HScrollPos() + caret.Left - margins_.Left);
  else if (caret.Right > width)
    SetHScrollPos(HScrollPos() + caret.Right - width + margins_.Right);
}

void TRVView::SetLeftMargin(int value) {
  margins_.Left = std::max(0, value);
  Format();
}
void TRVView::SetTopMargin(int value) {
  margins_.Top = std::max(0, value);
  Format();
}
void TRVView::SetRightMargin(int value) {
  margins_.Right = std::max(0, value);
  Format();
}
void TRVView::SetBottomMargin(int value) {
  margins_.Bottom = std::max(0, value);
  Format();
}

void TRVView::SetBackgroundBitmap(TBitmap* value) {
  if (value == nullptr || value->Empty()) {
    background_.reset();
  } else {
    background_ = std::make_unique<TBitmap>();
    background_->Assign(value);
    if (backgroundStyle_ == bsNoBitmap) backgroundStyle_ = bsTiled;
  }
  Invalidate();
}

void TRVView::SetBackgroundStyle(TBackgroundStyle value) {
  backgroundStyle_ = value;
  Invalidate();
}

// --- positions

int TRVView::PositionAt(int x, int y, bool exact) const {
  const TPoint origin = ContentOrigin();
  return impl_->document.documentLayout()->hitTest(QPointF(x - origin.X, y - origin.Y),
                                                   exact ? Qt::ExactHit : Qt::FuzzyHit);
}

TRect TRVView::PositionRect(int position) const {
  const TPoint origin = ContentOrigin();
  const QTextBlock block = impl_->document.findBlock(position);
  if (!block.isValid()) return Rect(origin.X, origin.Y, origin.X + 1, origin.Y + 16);
  const QRectF blockRect = impl_->document.documentLayout()->blockBoundingRect(block);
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

int TRVView::LinkAt(int position) const {
  if (position < 0) return -1;
  const QTextBlock block = impl_->document.findBlock(position);
  if (!block.isValid()) return -1;
  // Count the links before the one under the position: document order numbers them.
  int id = 0;
  for (QTextBlock b = impl_->document.begin(); b.isValid(); b = b.next()) {
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.charFormat().isAnchor()) continue;
      if (position >= fragment.position() && position < fragment.position() + fragment.length())
        return id;
      ++id;
    }
    if (b == block) break;
  }
  return -1;
}

// --- selection

bool TRVView::SelectionExists() const {
  return impl_->cursor.hasSelection();
}

AnsiString TRVView::GetSelText() const {
  QString text = impl_->cursor.selectedText();
  text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
  return ui_bridge::FromQString(text);
}

void TRVView::SelectionChanged(int oldAnchor, int oldPosition) {
  const QTextCursor& c = impl_->cursor;
  if (c.anchor() == oldAnchor && c.position() == oldPosition) return;
  // Repaint what gained or lost the highlight.
  const int from = std::min({oldAnchor, oldPosition, c.anchor(), c.position()});
  const int to = std::max({oldAnchor, oldPosition, c.anchor(), c.position()});
  InvalidatePositions(from, to);
  CaretMoved();
  OnSelect(this);
}

void TRVView::SelectAll() {
  const int anchor = impl_->cursor.anchor(), position = impl_->cursor.position();
  impl_->cursor.select(QTextCursor::Document);
  SelectionChanged(anchor, position);
}

void TRVView::Deselect() {
  const int anchor = impl_->cursor.anchor(), position = impl_->cursor.position();
  impl_->cursor.clearSelection();
  SelectionChanged(anchor, position);
}

void TRVView::CaretMoved() {}

// --- painting

void TRVView::InvalidatePositions(int from, int to) {
  if (!HandleAllocated()) return;
  QTextDocument& doc = impl_->document;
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

void TRVView::DrawBackground(TCanvas* canvas, const TRect& clip) {
  canvas->Brush()->SetColor(Color());
  canvas->Brush()->SetStyle(bsSolid);
  canvas->FillRect(clip);
  if (!background_ || backgroundStyle_ == bsNoBitmap) return;
  const int w = background_->Width(), h = background_->Height();
  const int cw = ClientWidth(), ch = ClientHeight();
  switch (backgroundStyle_) {
  case bsStretched:
    canvas->StretchDraw(Rect(0, 0, cw, ch), background_.get());
    return;
  case bsTiled:
  case bsTiledAndScrolled: {
    const bool scrolled = backgroundStyle_ == bsTiledAndScrolled;
    const int dx = scrolled ? HScrollPos() % w : 0, dy = scrolled ? VScrollPos() % h : 0;
    for (int y = -dy + (clip.Top + dy) / h * h; y < clip.Bottom; y += h)
      for (int x = -dx + (clip.Left + dx) / w * w; x < clip.Right; x += w)
        canvas->Draw(x, y, background_.get());
    return;
  }
  case bsCentered:
    canvas->Draw((cw - w) / 2, (ch - h) / 2, background_.get());
    return;
  case bsTopLeft:
    canvas->Draw(0, 0, background_.get());
    return;
  case bsTopRight:
    canvas->Draw(cw - w, 0, background_.get());
    return;
  case bsBottomLeft:
    canvas->Draw(0, ch - h, background_.get());
    return;
  case bsBottomRight:
    canvas->Draw(cw - w, ch - h, background_.get());
    return;
  case bsNoBitmap:
    return;
  }
}

void TRVView::PaintWindow(HDC dc) {
  canvas_->FreeHandle();
  canvas_->SetHandle(dc);
  Paint(canvas_.get());
  canvas_->SetHandle(nullptr);
}

void TRVView::Paint(TCanvas* canvas) {
  const TRect clip = canvas->ClipRect();
  DrawBackground(canvas, clip);
  UpdateLayoutWidth();
  QTextDocument& doc = impl_->document;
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
    if (impl_->cursor.hasSelection()) {
      QAbstractTextDocumentLayout::Selection selection;
      selection.cursor = impl_->cursor;
      selection.format.setBackground(ui_graphics::ToQColor(focused ? clHighlight : clBtnFace));
      selection.format.setForeground(ui_graphics::ToQColor(focused ? clHighlightText : clBtnText));
      context.selections.push_back(selection);
    }
    doc.documentLayout()->draw(&p, context);
  });
}

// --- mouse

void TRVView::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (CanFocus() && !Focused()) SetFocus();
  if (button == mbLeft) {
    const int position = PositionAt(x, y);
    const int link = LinkAt(PositionAt(x, y, true));
    pressedLink_ = link;
    if (position >= 0 && link < 0) {
      const int anchor = impl_->cursor.anchor(), old = impl_->cursor.position();
      impl_->cursor.setPosition(position, shift.Contains(ssShift) ? QTextCursor::KeepAnchor
                                                                  : QTextCursor::MoveAnchor);
      selecting_ = true;
      SetCapture(Handle());
      SelectionChanged(anchor, old);
    }
  }
  TScrollingWinControl::MouseDown(button, shift, x, y);
}

void TRVView::MouseMove(TShiftState shift, int x, int y) {
  if (selecting_) {
    const int position = PositionAt(x, y);
    if (position >= 0) {
      const int anchor = impl_->cursor.anchor(), old = impl_->cursor.position();
      impl_->cursor.setPosition(position, QTextCursor::KeepAnchor);
      SelectionChanged(anchor, old);
      ScrollToCaret();
    }
  } else {
    SetHoveredLink(LinkAt(PositionAt(x, y, true)));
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
  const int anchor = impl_->cursor.anchor(), old = impl_->cursor.position();
  impl_->cursor.clearSelection();
  impl_->cursor.select(QTextCursor::WordUnderCursor);
  SelectionChanged(anchor, old);
  TScrollingWinControl::DblClick();
}

void TRVView::SetHoveredLink(int link) {
  if (link == hoveredLink_) return;
  hoveredLink_ = link;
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
    if (impl_->cursor.hasSelection())
      InvalidatePositions(impl_->cursor.selectionStart(), impl_->cursor.selectionEnd());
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
