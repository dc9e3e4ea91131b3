#include "platform/richtext/RVEdit.h"

#include "platform/rtl/CodePages.h"
#include "platform/ui/QtBridge.h"

#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>

RP_IMPLEMENT_CLASS(TRVEdit, TRVView) {
  c.Property("ReadOnly", &TRVEdit::ReadOnly, &TRVEdit::SetReadOnly);
  c.Event("OnChange", "TNotifyEvent", &TRVEdit::OnChange);
  c.Event("OnCaretMove", "TNotifyEvent", &TRVEdit::OnCaretMove);
}

TRVEdit::TRVEdit(TComponent* owner) : TRVView(owner) {
  SetCursor(crIBeam);
}

TRVEdit::~TRVEdit() {
  if (caretCreated_) DestroyCaret();
}

// --- changes

bool TRVEdit::Edit(const std::function<void()>& change) {
  if (readOnly_) return false;
  QTextCursor& cursor = TextCursor();
  const int revision = TextDocument()->revision();
  cursor.beginEditBlock();
  change();
  cursor.endEditBlock();
  if (TextDocument()->revision() == revision) return false;
  AfterEdit();
  return true;
}

void TRVEdit::AfterEdit() {
  modified_ = true;
  DocumentChanged();
  ScrollToCaret();
  CaretMoved();
  OnChange(this);
}

void TRVEdit::InsertText(const AnsiString& text) {
  QString wide = ui_bridge::ToQString(text);
  wide.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  wide.replace(QChar('\r'), QChar('\n'));
  wide.replace(QChar('\n'), QChar::ParagraphSeparator);
  Edit([&] { TextCursor().insertText(wide); });
}

void TRVEdit::DeleteSelection() {
  Edit([&] { TextCursor().removeSelectedText(); });
}

void TRVEdit::Undo() {
  if (readOnly_ || !CanUndo()) return;
  TextDocument()->undo(&TextCursor());
  AfterEdit();
}

void TRVEdit::Redo() {
  if (readOnly_ || !CanRedo()) return;
  TextDocument()->redo(&TextCursor());
  AfterEdit();
}

bool TRVEdit::CanUndo() const {
  return TextDocument()->isUndoAvailable();
}
bool TRVEdit::CanRedo() const {
  return TextDocument()->isRedoAvailable();
}

void TRVEdit::CopyDef() {
  if (SelectionExists()) SetClipboardText(GetSelText());
}

void TRVEdit::CutDef() {
  if (!SelectionExists() || readOnly_) return;
  CopyDef();
  DeleteSelection();
}

void TRVEdit::PasteText() {
  const AnsiString text = GetClipboardText();
  if (!text.empty()) InsertText(text);
}

// --- caret

void TRVEdit::UpdateCaret() {
  if (!HandleAllocated() || !Focused()) return;
  const TRect r = PositionRect(TextCursor().position());
  if (!caretCreated_) {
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
  OnCaretMove(this);
}

void TRVEdit::MoveCaret(int operation, bool extend, int count) {
  QTextCursor& cursor = TextCursor();
  const int anchor = cursor.anchor(), position = cursor.position();
  auto mode = extend ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
  const auto move = static_cast<QTextCursor::MoveOperation>(operation);
  if (!extend && cursor.hasSelection() &&
      (move == QTextCursor::Left || move == QTextCursor::Right)) {
    // An arrow without Shift collapses the selection to its side.
    cursor.setPosition(move == QTextCursor::Left ? cursor.selectionStart() : cursor.selectionEnd());
  } else {
    cursor.movePosition(move, mode, count);
  }
  if (cursor.anchor() == anchor && cursor.position() == position) return;
  InvalidatePositions(std::min({anchor, position, cursor.anchor(), cursor.position()}),
                      std::max({anchor, position, cursor.anchor(), cursor.position()}));
  ScrollToCaret();
  CaretMoved();
  if (extend || anchor != position) OnSelect(this);
}

void TRVEdit::MovePage(bool down, bool extend) {
  QTextCursor& cursor = TextCursor();
  const int anchor = cursor.anchor(), position = cursor.position();
  const TRect caret = PositionRect(position);
  const int page = std::max(1, ClientHeight() - caret.Height());
  SetVScrollPos(VScrollPos() + (down ? page : -page));
  // The caret keeps its place in the window; where the document ends, it goes to the end.
  int target = PositionAt(caret.Left, caret.Top + caret.Height() / 2 + (down ? 1 : -1));
  const int before = PositionRect(position).Top;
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

// --- keys

void TRVEdit::KeyDown(std::uint16_t& key, TShiftState shift) {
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
    Edit([&] {
      QTextCursor& c = TextCursor();
      if (!c.hasSelection() && ctrl)
        c.movePosition(QTextCursor::PreviousWord, QTextCursor::KeepAnchor);
      if (c.hasSelection())
        c.removeSelectedText();
      else
        c.deletePreviousChar();
    });
    break;
  case VK_DELETE:
    if (extend) {
      CutDef();
      break;
    }
    Edit([&] {
      QTextCursor& c = TextCursor();
      if (!c.hasSelection() && ctrl) c.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor);
      if (c.hasSelection())
        c.removeSelectedText();
      else
        c.deleteChar();
    });
    break;
  case VK_RETURN:
    Edit([&] {
      QTextCursor& c = TextCursor();
      if (extend)
        c.insertText(QString(QChar::LineSeparator));
      else
        c.insertBlock();
    });
    break;
  case VK_INSERT:
    if (ctrl) CopyDef();
    if (extend) PasteText();
    break;
  default:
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
      PasteText();
      break;
    default:
      return;
    }
  }
  key = 0;
}

void TRVEdit::KeyPress(char& key) {
  TRVView::KeyPress(key);
  if (static_cast<unsigned char>(key) < 32) return;
  const QChar typed(static_cast<char16_t>(AnsiCharToWide(key)));
  Edit([&] { TextCursor().insertText(QString(typed)); });
  key = 0;
}

void TRVEdit::Dispatch(TMessage& m) {
  switch (m.Msg) {
  case WM_GETDLGCODE:
    m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTALLKEYS;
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
  default:
    TRVView::Dispatch(m);
    return;
  }
}
