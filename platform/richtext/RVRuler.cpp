/*
 * Draws a ruler beside a bound editor and lets the user drag the caret paragraph's indents on it.
 * A 100 ms timer calls Poll, and Poll calls UpdateRuler, which measures the editor's layout into
 * state_ as ruler pixels: margins, indents, tab stops and table column bounds. Paint draws from
 * state_ alone. While a marker is dragged, dragging_ pauses the polling, and MouseMove moves the
 * marker in state_. On release, ApplyIndents turns the pixels back into a paragraph style, using
 * the Base, RightBase and ParaNo that UpdateRulerIndents last stored in impl_.
 */
#include "platform/richtext/RVRuler.h"

#include "platform/richtext/RVEdit.h"
#include "platform/rtl/CodePages.h"

#include <QtCore/QTimer>
#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>
#include <QtGui/QTextTable>

#include <algorithm>
#include <cmath>

namespace {

// The layer paints at 96 pixels per inch.
constexpr double kPixelsPerCm = 96.0 / 2.54;
// How near (in pixels) a press must come to a marker to take it.
constexpr int kGrip = 4;

} // namespace

// Tests the top half for the first-line marker and the bottom half for the left marker, then the
// right marker. When left and right lie within the grip of the same point, the left marker wins.
TRulerMarker RulerMarkerAt(const TRulerState& state, int x, int y, int height) {
  // The first-line marker hangs from the top, the left and right markers stand on the bottom.
  const bool upper = y < height / 2;
  if (upper && std::abs(x - state.FirstIndent) <= kGrip) return rmFirstIndent;
  if (!upper && std::abs(x - state.LeftIndent) <= kGrip) return rmLeftIndent;
  if (!upper && std::abs(x - state.RightIndent) <= kGrip) return rmRightIndent;
  // Fallback: a press in the bottom half that is near only the first-line marker still takes that
  // marker. A press in the top half that is near only the left marker takes none.
  if (std::abs(x - state.FirstIndent) <= kGrip) return rmFirstIndent;
  return rmNone;
}

struct TRVRuler::Impl {
  QTimer poll;
  // Ruler pixels of the caret paragraph's container start and end (the cell in a table).
  int Base = 0;
  int RightBase = 0;
  // The paragraph style number measured at the last indent update, or -1 before one. ApplyIndents
  // builds the new style from it.
  int ParaNo = -1;
  int DragX = 0;
};

RP_IMPLEMENT_CLASS(TRVRuler, TCustomControl) {}

TRVRuler::TRVRuler(TComponent* owner) : TCustomControl(owner), impl_(std::make_unique<Impl>()) {
  SetBounds(0, 0, 400, 26);
  SetColor(clBtnFace);
  SetShowHint(true);
  LocalizeHints();
  // The ruler follows the bound editor's caret without taking an event from it: the program
  // keeps the editor's events for itself.
  impl_->poll.setInterval(100);
  // The timer belongs to impl_, so it stops firing when the ruler is destroyed.
  QObject::connect(&impl_->poll, &QTimer::timeout, [this] { Poll(); });
}

TRVRuler::~TRVRuler() = default;

void TRVRuler::SetEditor(TRVEdit* value) {
  // Nothing more is done when SetPartner reports false.
  if (!SetPartner(this, editor_, value)) return;
  if (editor_ != nullptr)
    impl_->poll.start();
  else
    impl_->poll.stop();
  UpdateRuler();
}

void TRVRuler::Notification(TComponent* component, TOperation operation) {
  TCustomControl::Notification(component, operation);
  // Clearing the pointer and stopping the poll keeps Poll from reaching an editor that is being
  // removed.
  if (operation == opRemove && component == editor_) {
    editor_ = nullptr;
    impl_->poll.stop();
  }
}

// The hints are indexed by TRulerMarker; the rmNone hint is the ruler's default hint.
void TRVRuler::LocalizeHints() {
  hints_[rmNone] = Utf8ToAnsi("Lineal");
  hints_[rmFirstIndent] = Utf8ToAnsi("Erstzeileneinzug");
  hints_[rmLeftIndent] = Utf8ToAnsi("Linker Einzug");
  hints_[rmRightIndent] = Utf8ToAnsi("Rechter Einzug");
  SetHint(hints_[rmNone]);
}

const AnsiString& TRVRuler::MarkerHint(TRulerMarker marker) const {
  return hints_[marker];
}

// Gives the ruler coordinate of the document's zero point: the screen offset between the two
// client origins, plus the editor's margin, minus its scroll. Example: editor 10 px right of the
// ruler, margin 5, scrolled 30 gives -15.
int TRVRuler::DocumentOrigin() {
  if (editor_ == nullptr || !editor_->HandleAllocated() || !HandleAllocated()) return 0;
  const TPoint editorAt = editor_->ClientToScreen(TPoint{0, 0});
  const TPoint rulerAt = ClientToScreen(TPoint{0, 0});
  if (orientation_ == roHorizontal)
    return editorAt.X - rulerAt.X + editor_->LeftMargin() - editor_->HScrollPos();
  return editorAt.Y - rulerAt.Y + editor_->TopMargin() - editor_->VScrollPos();
}

void TRVRuler::UpdateRulerMargins() {
  if (editor_ == nullptr) return;
  const int origin = DocumentOrigin();
  // The text width and height below are the layout's.
  editor_->DocumentLayout();
  QTextDocument* doc = editor_->TextDocument();
  if (orientation_ == roHorizontal) {
    state_.MarginStart = origin;
    // The width is rounded up, so a partial pixel still counts toward the text area.
    state_.MarginEnd = origin + static_cast<int>(std::ceil(doc->textWidth()));
  } else {
    state_.MarginStart = origin;
    state_.MarginEnd = origin + static_cast<int>(std::ceil(doc->size().height()));
  }
  Invalidate();
}

void TRVRuler::UpdateRulerIndents() {
  if (editor_ == nullptr || orientation_ != roHorizontal) return;
  const int origin = DocumentOrigin();
  QTextDocument* doc = editor_->TextDocument();
  QAbstractTextDocumentLayout* layout = editor_->DocumentLayout();
  const QTextCursor& cursor = editor_->TextCursor();
  const QTextBlock block = cursor.block();
  impl_->Base = origin;
  impl_->RightBase = origin + static_cast<int>(std::ceil(doc->textWidth()));
  if (block.isValid()) {
    // The block's layout rectangle starts where its container starts, which is the cell's content
    // inside a table.
    impl_->Base = origin + static_cast<int>(layout->blockBoundingRect(block).left());
    if (QTextTable* table = cursor.currentTable()) {
      // The cell's right bound: the next cell's start, or the table's right edge.
      const QTextTableCell cell = table->cellAt(cursor);
      // The column just after this cell's span. A cell at column 1 spanning 2 columns of a
      // 4-column table gives 3, so the right bound is column 3's start.
      const int next = cell.column() + cell.columnSpan();
      if (next < table->columns()) {
        const QTextTableCell right = table->cellAt(cell.row(), next);
        impl_->RightBase =
            origin +
            static_cast<int>(layout->blockBoundingRect(right.firstCursorPosition().block()).left());
      } else {
        impl_->RightBase = origin + static_cast<int>(layout->frameBoundingRect(table).right());
      }
    }
  }
  impl_->ParaNo = editor_->CurParaStyleNo();
  const TRVStyle* style = editor_->Style();
  TParaInfo para;
  // An out-of-range style number leaves a default TParaInfo, which gives zero indents.
  if (style != nullptr && impl_->ParaNo >= 0 && impl_->ParaNo < style->ParaStyleCount())
    para = style->ParaStyles(impl_->ParaNo);
  // Example: Base 50, LeftIndent 20, FirstIndent -10 and RightBase 500, RightIndent 15 give
  // markers at 70, 60 and 485.
  state_.LeftIndent = impl_->Base + para.LeftIndent;
  state_.FirstIndent = state_.LeftIndent + para.FirstIndent;
  state_.RightIndent = impl_->RightBase - para.RightIndent;
  Invalidate();
}

void TRVRuler::UpdateRulerTabs() {
  state_.Tabs.clear();
  if (editor_ == nullptr || orientation_ != roHorizontal) return;
  const TRVStyle* style = editor_->Style();
  const int paraNo = editor_->CurParaStyleNo();
  if (style != nullptr && paraNo >= 0 && paraNo < style->ParaStyleCount())
    for (const TRVTabInfo& tab : style->ParaStyles(paraNo).Tabs)
      state_.Tabs.push_back(impl_->Base + tab.Position);
  Invalidate();
}

void TRVRuler::UpdateTableColumns() {
  state_.TableColumns.clear();
  state_.InTable = false;
  if (editor_ == nullptr || orientation_ != roHorizontal) return;
  const QTextCursor& cursor = editor_->TextCursor();
  QTextTable* table = cursor.currentTable();
  if (table == nullptr) return;
  state_.InTable = true;
  QAbstractTextDocumentLayout* layout = editor_->DocumentLayout();
  const int origin = DocumentOrigin();
  const int row = table->cellAt(cursor).row();
  // Steps by each cell's span, at least 1 so the loop always advances. A 3-column row whose first
  // cell spans 2 yields bounds at columns 0 and 2.
  for (int c = 0; c < table->columns();) {
    const QTextTableCell cell = table->cellAt(row, c);
    state_.TableColumns.push_back(
        origin +
        static_cast<int>(layout->blockBoundingRect(cell.firstCursorPosition().block()).left()));
    c += std::max(1, cell.columnSpan());
  }
  // The table's right edge closes the last column, so a row always has one more bound than it has
  // cells.
  state_.TableColumns.push_back(origin +
                                static_cast<int>(layout->frameBoundingRect(table).right()));
  Invalidate();
}

void TRVRuler::UpdateRuler() {
  // An editor nobody sees has no width of its own yet: measuring it would lay its document out
  // for nothing, and from then on every document loaded into it (a conversion that never shows
  // a window). The poll catches up once it is shown.
  if (editor_ == nullptr || !editor_->Showing()) {
    // Clearing to defaults drops margins, indents, tabs and columns left over from an earlier
    // measurement.
    state_ = {};
    Invalidate();
    return;
  }
  // The order matters: tabs use the Base that the indent update stores, so UpdateRulerTabs must
  // follow UpdateRulerIndents.
  UpdateRulerMargins();
  UpdateRulerIndents();
  UpdateRulerTabs();
  UpdateTableColumns();
}

void TRVRuler::Dispatch(TMessage& message) {
  TCustomControl::Dispatch(message);
  // What was left out while the editor was hidden is measured as the window shows.
  if (message.Msg == CM_SHOWINGCHANGED && Showing()) UpdateRuler();
}

void TRVRuler::Poll() {
  // Measuring during a drag would overwrite the marker positions the user is moving.
  if (editor_ == nullptr || dragging_ != rmNone || !Enabled()) return;
  const TRulerState before = state_;
  UpdateRuler();
  if (state_ == before) return;
  Invalidate();
}

void TRVRuler::Paint() {
  TCanvas* canvas = Canvas();
  const TRect client = ClientRect();
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(clBtnFace);
  canvas->FillRect(client);
  const bool horizontal = orientation_ == roHorizontal;
  const int length = horizontal ? client.Right : client.Bottom;
  const int thickness = horizontal ? client.Bottom : client.Right;
  // Swaps the axes so one drawing routine serves both orientations.
  const auto rect = [&](int from, int to, int top, int bottom) {
    return horizontal ? Rect(from, top, to, bottom) : Rect(top, from, bottom, to);
  };
  // The text area white, the margins grey.
  const int band0 = thickness / 4, band1 = thickness - thickness / 4;
  canvas->Brush()->SetColor(clBtnShadow);
  canvas->FillRect(rect(0, length, band0, band1));
  if (editor_ != nullptr) {
    canvas->Brush()->SetColor(clWindow);
    // Clamped to the client so a scrolled text area does not paint outside the ruler.
    canvas->FillRect(
        rect(std::max(0, state_.MarginStart), std::min(length, state_.MarginEnd), band0, band1));
  }
  // The centimetre scale from the text area's start: a number every centimetre, ticks between.
  canvas->Pen()->SetColor(clWindowText);
  canvas->Font()->SetName("Tahoma");
  canvas->Font()->SetHeight(-9);
  canvas->Brush()->SetStyle(bsClear);
  const int start = editor_ != nullptr ? state_.MarginStart : 0;
  const int mid = thickness / 2;
  // Starts one centimetre before the quarter that falls at pixel 0. Example: start 100 px gives 10
  // quarters, so the loop begins at -14, at pixel -32, which is skipped. Numbers are absolute, so
  // the scale counts outward from the text start both ways.
  for (int quarter = -static_cast<int>(start / kPixelsPerCm * 4) - 4;; ++quarter) {
    const int at = start + static_cast<int>(std::lround(quarter * kPixelsPerCm / 4));
    if (at > length) break;
    if (at < 0) continue;
    // The text start itself gets a long tick, not a "0".
    if (quarter % 4 == 0 && quarter != 0) {
      const AnsiString number = std::to_string(std::abs(quarter / 4));
      const int w = canvas->TextWidth(number), h = canvas->TextHeight(number);
      if (horizontal)
        canvas->TextOut(at - w / 2, mid - h / 2, number);
      else
        canvas->TextOut(mid - w / 2, at - h / 2, number);
    } else {
      // Half-centimetre ticks span 7 pixels and quarter ticks span 3.
      const int half = quarter % 2 == 0 ? 3 : 1;
      if (horizontal) {
        canvas->MoveTo(at, mid - half);
        canvas->LineTo(at, mid + half + 1);
      } else {
        canvas->MoveTo(mid - half, at);
        canvas->LineTo(mid + half + 1, at);
      }
    }
  }
  // A vertical ruler, or one with no editor, shows only the scale.
  if (editor_ == nullptr || !horizontal) return;
  // Table columns: a dark block on each column bound.
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(clBtnShadow);
  for (int column : state_.TableColumns)
    canvas->FillRect(Rect(column - 2, band0, column + 3, band1));
  // Tab stops: the left-tab angle.
  canvas->Pen()->SetColor(clWindowText);
  for (int tab : state_.Tabs) {
    // A corner mark: a short upright line at the stop, then a foot pointing right.
    canvas->MoveTo(tab, band1 - 6);
    canvas->LineTo(tab, band1 - 1);
    canvas->LineTo(tab + 5, band1 - 1);
  }
  // The indent markers: first line hanging from the top, left and right standing at the bottom.
  canvas->Brush()->SetColor(clBtnFace);
  canvas->Pen()->SetColor(clBtnText);
  const auto triangle = [&](int x, bool down) {
    // Downward triangles hang from the top edge with their tip inside the band; upward ones stand
    // on the bottom edge.
    const int tip = down ? band0 + 3 : band1 - 3;
    const int base = down ? 0 : thickness - 1;
    const std::vector<TPoint> points{{x - 4, base}, {x + 4, base}, {x, tip}};
    canvas->Polygon(points);
  };
  triangle(state_.FirstIndent, true);
  triangle(state_.LeftIndent, false);
  triangle(state_.RightIndent, false);
}

void TRVRuler::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseDown(button, shift, x, y);
  if (button != mbLeft || editor_ == nullptr || orientation_ != roHorizontal || editor_->ReadOnly())
    return;
  // Records which marker the press took; rmNone means the moves that follow only update the hint.
  dragging_ = RulerMarkerAt(state_, x, y, ClientHeight());
  impl_->DragX = x;
}

void TRVRuler::MouseMove(TShiftState shift, int x, int y) {
  TCustomControl::MouseMove(shift, x, y);
  SetHint(hints_[dragging_ != rmNone ? dragging_ : RulerMarkerAt(state_, x, y, ClientHeight())]);
  if (dragging_ == rmNone) return;
  // The marker stays within its container. The max keeps the upper bound from falling below the
  // lower one, which std::clamp requires.
  x = std::clamp(x, impl_->Base, std::max(impl_->Base, impl_->RightBase));
  switch (dragging_) {
  case rmFirstIndent:
    state_.FirstIndent = x;
    break;
  case rmLeftIndent:
    // The first line keeps its place relative to the others.
    state_.FirstIndent += x - state_.LeftIndent;
    state_.LeftIndent = x;
    break;
  case rmRightIndent:
    state_.RightIndent = x;
    break;
  case rmNone:
    break;
  }
  Invalidate();
}

void TRVRuler::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseUp(button, shift, x, y);
  if (dragging_ == rmNone) return;
  // Applies the release position first, then clears dragging_ before applying, so polling resumes
  // after ApplyIndents.
  MouseMove(shift, x, y);
  dragging_ = rmNone;
  ApplyIndents();
}

// Turns marker pixels back into indents relative to the container. Example: Base 50, left 80,
// first 70, RightBase 500, right 480 give LeftIndent 30, FirstIndent -10, RightIndent 20.
void TRVRuler::ApplyIndents() {
  TRVStyle* style = editor_ != nullptr ? editor_->Style() : nullptr;
  if (style == nullptr || impl_->ParaNo < 0 || impl_->ParaNo >= style->ParaStyleCount()) return;
  TParaInfo para = style->ParaStyles(impl_->ParaNo);
  para.LeftIndent = state_.LeftIndent - impl_->Base;
  para.FirstIndent = state_.FirstIndent - state_.LeftIndent;
  para.RightIndent = std::max(0, impl_->RightBase - state_.RightIndent);
  // When the indents are unchanged, no style is added and nothing is applied.
  if (para.IsEqual(style->ParaStyles(impl_->ParaNo), true)) return;
  // Reuses an equal style or adds a new one, then applies its number to the editor.
  const int paraNo = style->FindOrAddParaStyle(para);
  editor_->ApplyParaStyle(paraNo);
  // Re-measuring shows the indents as the editor now holds them.
  UpdateRuler();
}
