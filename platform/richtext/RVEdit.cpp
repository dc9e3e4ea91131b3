/*
 * Wraps every document change in Edit, which compares the text document's revision before and
 * after the change to decide whether to report a change (DocumentChanged, live spelling, OnChange)
 * and whether to scroll and report a caret move. A hidden in-place editor shares the top editor's
 * document for table cells; insertions made while the caret is in a cell are routed through it,
 * and its item edits are reported by the top-level editor. The system caret is destroyed and
 * recreated on each caret move so its height follows the current line. Keys become QTextCursor
 * moves or edit commands, and typed characters go in through KeyPress.
 */
#include "platform/richtext/RVEdit.h"

#include "platform/richtext/RVLiveSpell_p.h"
#include "platform/richtext/RVTable.h"
#include "platform/rtl/CodePages.h"
#include "platform/ui/QtBridge.h"

#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>

#include <algorithm>

// Publishes ReadOnly with its getter and setter, and the OnChange and OnCaretMove events by name.
RP_IMPLEMENT_CLASS(TRVEdit, TRVView) {
  c.Property("ReadOnly", &TRVEdit::ReadOnly, &TRVEdit::SetReadOnly);
  c.Event("OnChange", "TNotifyEvent", &TRVEdit::OnChange);
  c.Event("OnCaretMove", "TNotifyEvent", &TRVEdit::OnCaretMove);
}

RP_IMPLEMENT_CLASS(TRVTableInplaceEdit, TRVEdit) {}

TRVEdit::TRVEdit(TComponent* owner) : TRVEdit(owner, nullptr) {}

TRVEdit::TRVEdit(TComponent* owner, TRVDocument* shared) : TRVView(owner, shared) {
  SetCursor(crIBeam);
  // The conversions ask the editor that holds the document.
  if (shared != nullptr) return;
  // The lambdas pass the document's conversion requests to this editor's events, so a handler set
  // on the editor chooses the new style or paragraph number through newNo.
  RVData().OnStyleConversion = TEvent<void(TObject*, int, int, bool, int&)>(
      this, [this](TObject* sender, int styleNo, int userData, bool appliedToText, int& newNo) {
        OnStyleConversion(sender, styleNo, userData, appliedToText, newNo);
      });
  RVData().OnParaStyleConversion = TEvent<void(TObject*, int, int, int&)>(
      this, [this](TObject* sender, int paraNo, int userData, int& newNo) {
        OnParaStyleConversion(sender, paraNo, userData, newNo);
      });
}

TRVEdit::~TRVEdit() {
  // The system caret exists only while caretCreated_ is set.
  if (caretCreated_) DestroyCaret();
}

// Works on the given editor's document, stays hidden and out of the tab order, and is a child of
// that editor.
TRVTableInplaceEdit::TRVTableInplaceEdit(TRVEdit* editor)
    : TRVEdit(editor, &editor->RVData()), editor_(editor) {
  SetVisible(false);
  SetTabStop(false);
  SetParent(editor);
}

TRVTableInplaceEdit* TRVEdit::InplaceEditor() const {
  // A cell editor never has its own cell editor, which also stops InsertPicture from forwarding
  // again.
  if (dynamic_cast<const TRVTableInplaceEdit*>(this) != nullptr) return nullptr;
  // The caret is in the main document, not in a cell.
  if (&RVData().CaretData() == &RVData()) return nullptr;
  // Created on first need and reused afterwards; the const_cast allows this lazy creation from a
  // const method.
  if (inplace_ == nullptr)
    const_cast<TRVEdit*>(this)->inplace_ = new TRVTableInplaceEdit(const_cast<TRVEdit*>(this));
  return inplace_;
}

// --- changes

bool TRVEdit::Edit(const std::function<void()>& change) {
  // Read-only: the change is never run and false is returned.
  if (ReadOnly()) return false;
  const int revision = TextDocument()->revision();
  const int anchor = TextCursor().anchor(), position = TextCursor().position();
  change();
  const bool changed = TextDocument()->revision() != revision;
  if (changed) {
    DocumentChanged();
    // Live spelling runs if either this editor or the top-level editor has a spelling handler.
    if (OnSpellingCheck || TopLevelEditor()->OnSpellingCheck)
      LiveSpelling().Changed(TextCursor().position());
    OnChange(this);
  }
  // A caret that moved without a text change still scrolls into view and reports the move; when
  // nothing moved, only the current styles are rechecked.
  if (changed || anchor != TextCursor().anchor() || position != TextCursor().position()) {
    ScrollToCaret();
    CaretMoved();
  } else {
    CheckCurrentStyles();
  }
  return changed;
}

void TRVEdit::BeginItemModify(int, int& data) {
  // The revision saved here is what ChangedSince and EndItemModify compare against.
  data = TextDocument()->revision();
}

bool TRVEdit::ChangedSince(int data) const {
  return TextDocument()->revision() != data;
}

void TRVEdit::EndItemModify(int, int data) {
  // A cell editor hands the end of the modification to the top-level editor, so change events and
  // repainting come from that editor.
  if (TRVTableInplaceEdit* self = dynamic_cast<TRVTableInplaceEdit*>(this))
    return self->TopLevelEditor()->EndItemModify(0, data);
  if (TextDocument()->revision() != data) {
    DocumentChanged();
    OnChange(this);
  }
  // Repaints, scrolls and reports the caret even when the revision is unchanged.
  Invalidate();
  ScrollToCaret();
  CaretMoved();
}

void TRVEdit::InsertText(const AnsiString& text) {
  Edit([&] { RVData().InsertText(text); });
}
void TRVEdit::InsertTextW(const WideString& text) {
  // With the sheet's spaces-in-tab above 0, a tab comes in as that many spaces.
  const int spaces = Style() != nullptr ? Style()->SpacesInTab() : 0;
  // Example: with 4 spaces per tab, "a\tb" goes in as "a    b"; text without a tab is inserted as
  // given.
  if (spaces > 0 && text.find(u'\t') != WideString::npos) {
    WideString spaced;
    for (char16_t c : text)
      if (c == u'\t')
        spaced.append(static_cast<std::size_t>(spaces), u' ');
      else
        spaced += c;
    Edit([&] { RVData().InsertTextW(spaced); });
    return;
  }
  Edit([&] { RVData().InsertTextW(text); });
}
void TRVEdit::InsertParagraph() {
  Edit([&] { RVData().InsertParagraph(); });
}
void TRVEdit::InsertPicture(const AnsiString& name, TGraphic* graphic, TRVVAlign vAlign) {
  if (ReadOnly()) return;
  // With the caret in a table cell, the picture goes in through the cell editor.
  if (TRVTableInplaceEdit* cell = InplaceEditor())
    return cell->InsertPicture(name, graphic, vAlign);
  const TRVPictureData picture = PictureOf(graphic, true);
  Edit([&] { RVData().InsertPicture(name, picture, vAlign); });
}
void TRVEdit::InsertBreak(const TRVBreakData& breakData) {
  Edit([&] { RVData().InsertBreak(breakData); });
}
void TRVEdit::InsertPageBreak() {
  Edit([&] { RVData().InsertPageBreak(); });
}
void TRVEdit::RemoveCurrentPageBreak() {
  Edit([&] { RVData().RemoveCurrentPageBreak(); });
}
TRVTableItemInfo* TRVEdit::InsertTable(int rows, int cols) {
  // Stays null when the editor is read-only, because Edit then never runs the lambda.
  TRVTableItemInfo* table = nullptr;
  Edit([&] { table = RVData().InsertTable(rows, cols); });
  return table;
}
void TRVEdit::DeleteSelection() {
  Edit([&] { RVData().DeleteSelection(); });
}
void TRVEdit::ApplyTextStyle(int styleNo) {
  Edit([&] { RVData().ApplyTextStyle(styleNo); });
}
void TRVEdit::ApplyParaStyle(int paraNo) {
  Edit([&] { RVData().ApplyParaStyle(paraNo); });
}
void TRVEdit::ApplyStyleConversion(int userData) {
  Edit([&] { RVData().ApplyStyleConversion(userData); });
}
void TRVEdit::ApplyParaStyleConversion(int userData) {
  Edit([&] { RVData().ApplyParaStyleConversion(userData); });
}

void TRVEdit::Undo() {
  Edit([&] { RVData().Undo(); });
}
void TRVEdit::Redo() {
  Edit([&] { RVData().Redo(); });
}

void TRVEdit::CopyDef() {
  if (!SelectionExists()) return;
  CopySelectionToClipboard(*this);
}

void TRVEdit::CutDef() {
  // Nothing is copied from a read-only editor either, so Cut never acts as Copy there.
  if (!SelectionExists() || ReadOnly()) return;
  CopyDef();
  DeleteSelection();
}

void TRVEdit::PasteText() {
  // The document is Unicode: the clipboard's Unicode text, not its 1252 form.
  const QString text = QGuiApplication::clipboard()->text();
  if (!text.isEmpty()) InsertTextW(text.toStdU16String());
}

// --- caret

void TRVEdit::UpdateCaret() {
  // The caret is shown only for a focused window that already has a handle.
  if (!HandleAllocated() || !Focused()) return;
  const TRect r = PositionRect(TextCursor().position());
  if (!caretCreated_) {
    // One pixel wide and as tall as the line at the caret's position.
    CreateCaret(Handle(), nullptr, 1, r.Height());
    caretCreated_ = true;
    ShowCaret(Handle());
  }
  SetCaretPos(r.Left, r.Top);
}

void TRVEdit::CaretMoved() {
  if (caretCreated_) {
    // The caret's height follows the line it stands in.
    DestroyCaret();
    caretCreated_ = false;
  }
  UpdateCaret();
  // Live spelling is told only when the top-level editor has one, so none is created here.
  if (TopLevelEditor()->liveSpelling_ != nullptr) LiveSpelling().CaretMoved();
  OnCaretMove(this);
  CheckCurrentStyles();
}

void TRVEdit::MoveCaret(int operation, bool extend, int count) {
  QTextCursor& cursor = TextCursor();
  const int anchor = cursor.anchor(), position = cursor.position();
  auto mode = extend ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
  // The caller passes a QTextCursor::MoveOperation as an int.
  const auto move = static_cast<QTextCursor::MoveOperation>(operation);
  if (!extend && cursor.hasSelection() &&
      (move == QTextCursor::Left || move == QTextCursor::Right)) {
    // An arrow without Shift collapses the selection to its side.
    cursor.setPosition(move == QTextCursor::Left ? cursor.selectionStart() : cursor.selectionEnd());
  } else {
    cursor.movePosition(move, mode, count);
  }
  // Nothing moved: no repaint, scroll or events.
  if (cursor.anchor() == anchor && cursor.position() == position) return;
  // Repaints the span covering the old and new ends. Example: anchor 5, position 8, Left without
  // Shift collapses to 5 and repaints 5 to 8.
  InvalidatePositions(std::min({anchor, position, cursor.anchor(), cursor.position()}),
                      std::max({anchor, position, cursor.anchor(), cursor.position()}));
  ScrollToCaret();
  CaretMoved();
  // OnSelect also fires when a selection was collapsed.
  if (extend || anchor != position) OnSelect(this);
}

void TRVEdit::MovePage(bool down, bool extend) {
  QTextCursor& cursor = TextCursor();
  const int anchor = cursor.anchor(), position = cursor.position();
  const TRect caret = PositionRect(position);
  // One page is the window height less a caret line, at least 1. Example: window 400, caret 16
  // high, scrolls by 384.
  const int page = std::max(1, ClientHeight() - caret.Height());
  SetVScrollPos(VScrollPos() + (down ? page : -page));
  // The caret keeps its place in the window; where the document ends, it goes to the end.
  int target = PositionAt(caret.Left, caret.Top + caret.Height() / 2 + (down ? 1 : -1));
  const int before = PositionRect(position).Top;
  // If the caret's line top did not change, the view did not scroll, so the caret jumps to the
  // document's start or end instead.
  if (before == caret.Top || target == position) target = -1;
  const auto mode = extend ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
  if (target >= 0)
    cursor.setPosition(target, mode);
  else
    cursor.movePosition(down ? QTextCursor::End : QTextCursor::Start, mode);
  InvalidatePositions(std::min({anchor, position, cursor.anchor(), cursor.position()}),
                      std::max({anchor, position, cursor.anchor(), cursor.position()}));
  ScrollToCaret();
  CaretMoved();
}

bool TRVEdit::MoveToNextCell(bool back) {
  auto* cell = dynamic_cast<TRVTableCellData*>(&RVData().CaretData());
  if (cell == nullptr) return false;
  TRVTableItemInfo& table = cell->Table();
  // Reading order, row by row; places a merged cell covers are no cells of their own.
  TRVTableCellData* target = nullptr;
  const int cols = table.ColCount();
  // Cells are numbered row by row. Example: with 3 columns, cell (1,2) is 5, and the next place is
  // 6, cell (2,0); covered places return null and are skipped.
  for (int at = cell->Row() * cols + cell->Col() + (back ? -1 : 1);
       target == nullptr && at >= 0 && at < table.RowCount() * cols; at += back ? -1 : 1)
    target = table.Cells(at / cols, at % cols);
  // Tab past the last cell adds a row and moves to its first cell, if the row was really added.
  if (target == nullptr && !back) {
    const int rows = table.RowCount();
    Edit([&] { table.InsertRows(rows, 1); });
    if (table.RowCount() > rows) target = table.Cells(rows, 0);
  }
  // Shift+Tab in the first cell stays put but still counts as handled.
  if (target == nullptr) return true;
  QTextCursor& cursor = TextCursor();
  const int anchor = cursor.anchor(), position = cursor.position();
  cursor.setPosition(target->FirstPosition());
  InvalidatePositions(std::min({anchor, position, cursor.position()}),
                      std::max({anchor, position, cursor.position()}));
  ScrollToCaret();
  CaretMoved();
  return true;
}

// --- keys

void TRVEdit::KeyDown(std::uint16_t& key, TShiftState shift) {
  // The base handler runs first; each key handled below is cleared to 0 at the end, and early
  // returns leave the key for others.
  TRVView::KeyDown(key, shift);
  const bool extend = shift.Contains(ssShift);
  const bool ctrl = shift.Contains(ssCtrl);
  switch (key) {
  case VK_LEFT:
    MoveCaret(ctrl ? QTextCursor::PreviousWord : QTextCursor::Left, extend);
    break;
  case VK_RIGHT:
    MoveCaret(ctrl ? QTextCursor::NextWord : QTextCursor::Right, extend);
    break;
  case VK_UP:
    MoveCaret(ctrl ? QTextCursor::PreviousBlock : QTextCursor::Up, extend);
    break;
  case VK_DOWN:
    MoveCaret(ctrl ? QTextCursor::NextBlock : QTextCursor::Down, extend);
    break;
  case VK_HOME:
    MoveCaret(ctrl ? QTextCursor::Start : QTextCursor::StartOfLine, extend);
    break;
  case VK_END:
    MoveCaret(ctrl ? QTextCursor::End : QTextCursor::EndOfLine, extend);
    break;
  case VK_PRIOR:
  case VK_NEXT:
    MovePage(key == VK_NEXT, extend);
    break;
  case VK_BACK:
  case VK_DELETE:
    // Shift+Delete cuts.
    if (key == VK_DELETE && extend) {
      CutDef();
      break;
    }
    // One Edit covers both the word selection and its deletion, so change and caret events fire
    // once.
    Edit([&] {
      // Ctrl takes the word before (after) the caret.
      if (ctrl && !SelectionExists())
        TextCursor().movePosition(key == VK_BACK ? QTextCursor::PreviousWord
                                                 : QTextCursor::NextWord,
                                  QTextCursor::KeepAnchor);
      if (SelectionExists())
        RVData().DeleteSelection();
      else
        RVData().DeleteChar(key == VK_DELETE);
    });
    break;
  case VK_TAB:
    // Ctrl+Tab, or Tab outside a table, is left unhandled.
    if (ctrl || !MoveToNextCell(extend)) return;
    break;
  case VK_INSERT:
    // Ctrl+Insert copies and Shift+Insert pastes.
    if (ctrl) CopyDef();
    if (extend) Paste();
    break;
  default:
    // Shortcuts need Ctrl without Alt.
    if (!ctrl || shift.Contains(ssAlt)) return;
    switch (key) {
    case 'A':
      SelectAll();
      break;
    case 'Z':
      Undo();
      break;
    case 'Y':
      Redo();
      break;
    case 'C':
      CopyDef();
      break;
    case 'X':
      CutDef();
      break;
    case 'V':
      Paste();
      break;
    default:
      return;
    }
  }
  key = 0;
}

void TRVEdit::KeyPress(char& key) {
  // OnKeyPress sees every character before it goes in (Return included: the letter editor
  // turns a typed address into a link before the paragraph ends).
  TRVView::KeyPress(key);
  if (key == '\r') {
    InsertParagraph();
    key = 0;
    return;
  }
  // Other control characters are left to others.
  if (static_cast<unsigned char>(key) < 32) return;
  // The Ansi character is converted to one UTF-16 character and typed at the caret.
  Edit([&] { RVData().TypeText(WideString(1, AnsiCharToWide(key))); });
  key = 0;
}

void TRVEdit::Dispatch(TMessage& m) {
  switch (m.Msg) {
  case WM_GETDLGCODE:
    // The editor takes arrows, characters and all keys itself.
    m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTALLKEYS;
    // In a table cell Tab goes from cell to cell instead of to the next control.
    if (&RVData().CaretData() != &RVData()) m.Result |= DLGC_WANTTAB;
    return;
  case WM_SETFOCUS:
    TRVView::Dispatch(m);
    UpdateCaret();
    return;
  case WM_KILLFOCUS:
    TRVView::Dispatch(m);
    if (caretCreated_) {
      DestroyCaret();
      caretCreated_ = false;
    }
    return;
  case WM_CONTEXTMENU:
    // Asked by the keyboard (-1, -1): the menu stands below the caret, where the user works,
    // rather than at the window's corner.
    if (m.XPos() == -1 && m.YPos() == -1) {
      TRVEdit* top = TopLevelEditor();
      const TRect caret = top->PositionRect(top->TextCursor().position());
      // Clamped into the client area. Example: caret bottom 500 in a window 300 high gives y 299.
      const TPoint at = top->ClientToScreen(
          Point(std::clamp(caret.Left, 0, std::max(0, top->ClientWidth() - 1)),
                std::clamp(caret.Bottom, 0, std::max(0, top->ClientHeight() - 1))));
      // The screen point is stored back into the message for the base handler.
      m.LParam = MakeLParam(at.X, at.Y);
    }
    TRVView::Dispatch(m);
    return;
  default:
    TRVView::Dispatch(m);
    return;
  }
}
