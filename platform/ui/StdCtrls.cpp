// Label, edit, push button and check box.
#include "platform/ui/StdCtrls.h"

#include "platform/ui/ActnList.h"

#include "platform/rtl/CodePages.h"
#include "platform/ui/NativeBridge.h"
#include "platform/ui/Forms.h"
#include "platform/ui/KeyPipeline.h"
#include "platform/ui/Published.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPalette>
#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>

#include <algorithm>
#include <cstring>
#include <vector>

// Scans the caption for its first '&' that is not part of a doubled "&&" (a doubled pair is a
// literal ampersand and is skipped whole). It compares the character after that '&' with key,
// ignoring case. Only the first single '&' counts. For example, "Save && &Exit" skips "&&", stops
// at "&E", and matches 'e'. A '&' in the last position is never examined, because the loop stops
// one character short of the end.
bool IsAccel(char key, const AnsiString& caption) {
  for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') {
      ++i;
      continue;
    }
    return AnsiUpperChar(caption[i + 1]) == AnsiUpperChar(key);
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Label

RP_IMPLEMENT_CLASS(TCustomLabel, TGraphicControl) {}

// Calls TControl::SetAutoSize by its qualified name, so TCustomLabel::SetAutoSize and its
// AdjustBounds do not run while the label is still being constructed.
TCustomLabel::TCustomLabel(TComponent* owner) : TGraphicControl(owner) {
  SetControlStyle(ControlStyle() + TControlStyle{csReplicatable});
  SetBounds(0, 0, 65, 17);
  TControl::SetAutoSize(true);
}

void TCustomLabel::SetAlignment(TAlignment value) {
  if (alignment_ == value) return;
  alignment_ = value;
  Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout value) {
  if (layout_ == value) return;
  layout_ = value;
  Invalidate();
}

// Wrapping changes the measured size, so the bounds are recomputed before the repaint.
void TCustomLabel::SetWordWrap(bool value) {
  if (wordWrap_ == value) return;
  wordWrap_ = value;
  AdjustBounds();
  Invalidate();
}

// A transparent label drops csOpaque so whatever lies behind it shows through; Paint then skips
// filling the background.
void TCustomLabel::SetTransparent(bool value) {
  if (transparent_ == value) return;
  transparent_ = value;
  SetControlStyle(value ? ControlStyle() - TControlStyle{csOpaque}
                        : ControlStyle() + TControlStyle{csOpaque});
  Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool value) {
  if (showAccelChar_ == value) return;
  showAccelChar_ = value;
  Invalidate();
}

void TCustomLabel::SetFocusControl(TWinControl* value) {
  SetPartner(this, focusControl_, value);
}

// Clears focusControl_ when that control is removed, so a later CM_DIALOGCHAR never calls a
// destroyed control.
void TCustomLabel::Notification(TComponent* component, TOperation operation) {
  TGraphicControl::Notification(component, operation);
  if (operation == opRemove && component == focusControl_) focusControl_ = nullptr;
}

// Turning auto size on re-measures at once instead of waiting for the next text or font change.
void TCustomLabel::SetAutoSize(bool value) {
  TControl::SetAutoSize(value);
  AdjustBounds();
}

// Paint uses this for both its measuring pass (DT_CALCRECT) and its drawing pass. While measuring,
// an empty caption or a lone "&" (which draws nothing when prefixes are shown) gets a space
// appended, so the measurement yields one line's height instead of zero.
void TCustomLabel::DoDrawText(TRect& rect, unsigned flags) {
  AnsiString text = GetLabelText();
  if ((flags & DT_CALCRECT) && (text.empty() || (showAccelChar_ && text == "&"))) text += ' ';
  if (!showAccelChar_) flags |= DT_NOPREFIX;
  TCanvas* canvas = Canvas();
  canvas->Font()->Assign(Font());
  // A disabled label is drawn twice. The first pass is offset by (1,1) in the highlight colour,
  // and the second is at the original place in the shadow colour, giving an embossed look. The
  // offset is undone between the two passes.
  if (!Enabled()) {
    OffsetRect(rect, 1, 1);
    canvas->Font()->SetColor(clBtnHighlight);
    canvas->RequiredState({csHandleValid, csFontValid, csBrushValid});
    DrawText(canvas->Handle(), text, rect, flags);
    OffsetRect(rect, -1, -1);
    canvas->Font()->SetColor(clBtnShadow);
  }
  canvas->RequiredState({csHandleValid, csFontValid, csBrushValid});
  DrawText(canvas->Handle(), text, rect, flags);
}

void TCustomLabel::Paint() {
  // Indexed by alignment_'s value: 0 is DT_LEFT, 1 is DT_RIGHT and 2 is DT_CENTER, so the table
  // must match the TAlignment order.
  static const unsigned alignments[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
  TCanvas* canvas = Canvas();
  if (!transparent_) {
    canvas->Brush()->SetColor(Color());
    canvas->Brush()->SetStyle(bsSolid);
    canvas->FillRect(ClientRect());
  }
  canvas->Brush()->SetStyle(bsClear);
  TRect rect = ClientRect();
  unsigned style =
      DT_EXPANDTABS | (wordWrap_ ? unsigned(DT_WORDBREAK) : 0u) | alignments[alignment_];
  // For bottom or centre layout, the text is first measured on a copy of the rect and the draw
  // rect is then shifted down. For example, with Height 40 and a measured bottom of 16, tlBottom
  // shifts by 24 and centre layout shifts by 12.
  if (layout_ != tlTop) {
    TRect calc = rect;
    DoDrawText(calc, style | DT_CALCRECT);
    if (layout_ == tlBottom)
      OffsetRect(rect, 0, Height() - calc.Bottom);
    else
      OffsetRect(rect, 0, (Height() - calc.Bottom) / 2);
  }
  DoDrawText(rect, style);
}

// Does nothing unless auto size is on, and does nothing while the component is reading or loading,
// when the stored bounds apply as they are. The text is measured with DT_CALCRECT against the
// current client rect, and the measured right and bottom become the new width and height.
void TCustomLabel::AdjustBounds() {
  if (!AutoSize() || ComponentState().Contains(csReading) || ComponentState().Contains(csLoading))
    return;
  TRect rect = ClientRect();
  // Measured on a scratch device, as the platform measures on the screen.
  TBitmap scratch;
  scratch.SetSize(1, 1);
  TCanvas* canvas = scratch.Canvas();
  canvas->Font()->Assign(Font());
  AnsiString text = GetLabelText();
  // Same empty-caption rule as DoDrawText, so the auto size never collapses to zero height.
  if (text.empty() || (showAccelChar_ && text == "&")) text += ' ';
  unsigned flags = DT_EXPANDTABS | DT_CALCRECT | (wordWrap_ ? unsigned(DT_WORDBREAK) : 0u) |
                   (showAccelChar_ ? 0u : unsigned(DT_NOPREFIX));
  canvas->RequiredState({csHandleValid, csFontValid});
  DrawText(canvas->Handle(), text, rect, flags);
  int x = Left();
  // A right-justified label keeps its right edge. For example, with Left 100, Width 80 and a
  // measured width of 50, x becomes 130 and the right edge stays at 180.
  if (alignment_ == taRightJustify) x += Width() - rect.Right;
  SetBounds(x, Top(), rect.Right, rect.Bottom);
}

// Text and font changes repaint and re-measure, and are not passed on to the base class. Messages
// not handled here go to TGraphicControl.
void TCustomLabel::Dispatch(TMessage& m) {
  switch (m.Msg) {
  case CM_TEXTCHANGED:
  case CM_FONTCHANGED:
    Invalidate();
    AdjustBounds();
    return;
  // The caption's accelerator moves focus to FocusControl, but only when the label is enabled,
  // prefixes are shown and the target can take focus. Result 1 tells the sender the character was
  // consumed.
  case CM_DIALOGCHAR:
    if (focusControl_ != nullptr && Enabled() && showAccelChar_ &&
        IsAccel(static_cast<char>(m.CharCode()), Caption()) && focusControl_->CanFocus()) {
      focusControl_->SetFocus();
      m.Result = 1;
    }
    return;
  default:
    TGraphicControl::Dispatch(m);
    return;
  }
}

// Registers the published properties by name; the enum names tables let Alignment and Layout be
// read and written as text.
RP_IMPLEMENT_CLASS(TLabel, TCustomLabel) {
  ui_published::Geometry(c);
  ui_published::Look(c);
  ui_published::MouseEvents(c);
  c.Property("Alignment", &TLabel::Alignment, &TLabel::SetAlignment, kAlignmentNames);
  c.Property("AutoSize", &TLabel::AutoSize, &TLabel::SetAutoSize);
  c.Property("FocusControl", &TLabel::FocusControl, &TLabel::SetFocusControl);
  c.Property("Layout", &TLabel::Layout, &TLabel::SetLayout, kTextLayoutNames);
  c.Property("ShowAccelChar", &TLabel::ShowAccelChar, &TLabel::SetShowAccelChar);
  c.Property("Transparent", &TLabel::Transparent, &TLabel::SetTransparent);
  c.Property("WordWrap", &TLabel::WordWrap, &TLabel::SetWordWrap);
}

TLabel::TLabel(TComponent* owner) : TCustomLabel(owner) {}

// ---------------------------------------------------------------------------------------------
// Edit

class EditBridge final : public ui_bridge::NativeBridge<QLineEdit> {
public:
  // The Qt frame is turned off; CreateWnd reserves the control's non-client insets as contents
  // margins instead.
  EditBridge(TCustomEdit* control, QWidget* parent) : NativeBridge<QLineEdit>(control, parent) {
    setFrame(false);
    // Every text change, including setText from WM_SETTEXT, becomes CN_COMMAND with EN_CHANGE,
    // which TCustomEdit::Dispatch turns into Change and OnChange. Code that must not fire it
    // blocks signals, as CreateWnd does.
    QObject::connect(this, &QLineEdit::textChanged, [this](const QString&) {
      if (TWinControl* c = Control()) c->Perform(CN_COMMAND, MakeWParam(0, EN_CHANGE), 0);
    });
  }
  bool NativeMessage(TMessage& m) override;
};

// Translates messages into QLineEdit calls and returns true when a message is handled; anything
// not listed is left to MouseMessage.
bool EditBridge::NativeMessage(TMessage& m) {
  switch (m.Msg) {
  case WM_GETTEXT:
    CopyText(m, ui_bridge::FromQString(text()));
    return true;
  // The length is the QString's size, counted in UTF-16 units.
  case WM_GETTEXTLENGTH:
    m.Result = static_cast<LRESULT>(text().size());
    return true;
  // A null LParam sets empty text. The modified flag is cleared afterwards, so text set by code
  // does not count as a user edit.
  case WM_SETTEXT: {
    const char* value = reinterpret_cast<const char*>(m.LParam);
    setText(ui_bridge::ToQString(value != nullptr ? AnsiString(value) : AnsiString()));
    setModified(false);
    m.Result = 1;
    return true;
  }
  // Claiming characters and arrows keeps dialog navigation from taking those keys away from the
  // edit.
  case WM_GETDLGCODE:
    m.Result = DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
    return true;
  case WM_KEYDOWN:
  case WM_SYSKEYDOWN:
  case WM_KEYUP:
  case WM_SYSKEYUP:
    // Clipboard shortcuts are tried first; any other key goes to the widget through KeyMessage.
    if (!ClipboardKey(m)) KeyMessage(m);
    return true;
  // Code 8 becomes a synthesized Backspace press. Other control characters below 32 are dropped,
  // and printable characters are inserted unless the edit is read-only. Insertion goes through
  // QLineEdit, so its max length still applies.
  case WM_CHAR: {
    const auto c = static_cast<unsigned char>(m.CharCode());
    if (c == 8)
      Key(QEvent::KeyPress, Qt::Key_Backspace, QString());
    else if (c >= 32 && !isReadOnly())
      insert(CharText(c));
    return true;
  }
  // With no selection, both ends are the caret; a caret at 5 reports (5,5). Each end is written
  // through its pointer only when that pointer is non-zero, and both ends are also packed into
  // Result.
  case EM_GETSEL: {
    int start = hasSelectedText() ? selectionStart() : cursorPosition();
    int end = hasSelectedText() ? selectionEnd() : start;
    if (m.WParam != 0)
      *reinterpret_cast<std::uint32_t*>(m.WParam) = static_cast<std::uint32_t>(start);
    if (m.LParam != 0)
      *reinterpret_cast<std::uint32_t*>(m.LParam) = static_cast<std::uint32_t>(end);
    m.Result = MakeLParam(start, end);
    return true;
  }
  // Both values are sign-extended from 32 bits, so the -1 that SelectAll sends stays negative. A
  // negative start only removes the selection. A negative or too-large end becomes the text
  // length, and start is capped at that length. For example, (0,-1) on 7 characters selects 0 to
  // 7, and (3,3) just puts the caret at 3.
  case EM_SETSEL: {
    auto start = static_cast<std::intptr_t>(static_cast<std::int32_t>(m.WParam));
    auto end = static_cast<std::intptr_t>(static_cast<std::int32_t>(m.LParam));
    const int length = static_cast<int>(text().size());
    if (start < 0) {
      deselect();
      return true;
    }
    if (end < 0 || end > length) end = length;
    if (start > length) start = length;
    if (start == end) {
      deselect();
      setCursorPosition(static_cast<int>(start));
    } else {
      // The caret sits at the end the selection was given.
      setSelection(static_cast<int>(start), static_cast<int>(end - start));
    }
    return true;
  }
  // Inserts over the current selection, replacing it; a null pointer inserts nothing.
  case EM_REPLACESEL: {
    const char* value = reinterpret_cast<const char*>(m.LParam);
    insert(ui_bridge::ToQString(value != nullptr ? AnsiString(value) : AnsiString()));
    return true;
  }
  // Result reports whether an undo was available before undo() runs.
  case EM_UNDO:
  case WM_UNDO:
    m.Result = isUndoAvailable() ? 1 : 0;
    undo();
    return true;
  case EM_CANUNDO:
    m.Result = isUndoAvailable() ? 1 : 0;
    return true;
  case EM_GETMODIFY:
    m.Result = isModified() ? 1 : 0;
    return true;
  case EM_SETMODIFY:
    setModified(m.WParam != 0);
    return true;
  case EM_SETREADONLY:
    setReadOnly(m.WParam != 0);
    m.Result = 1;
    return true;
  case EM_LIMITTEXT:
    // Zero means the largest limit, 32767, matching what CreateWnd applies.
    setMaxLength(m.WParam == 0 ? 32767 : static_cast<int>(m.WParam));
    return true;
  // The low word of LParam is the left margin and the high word is the right; each is applied only
  // when its EC_ flag is set in WParam.
  case EM_SETMARGINS: {
    QMargins margins = textMargins();
    if (m.WParam & EC_LEFTMARGIN) margins.setLeft(m.LParamLo());
    if (m.WParam & EC_RIGHTMARGIN) margins.setRight(m.LParamHi());
    setTextMargins(margins);
    return true;
  }
  // Packs the left margin into the low word and the right margin into the high word.
  case EM_GETMARGINS:
    m.Result = MakeLParam(textMargins().left(), textMargins().right());
    return true;
  case EM_SETRECT:
  case EM_SETRECTNP: {
    // The formatting rectangle becomes margins around the text area.
    auto* r = reinterpret_cast<const TRect*>(m.LParam);
    // The margins are the distances from the client edges, clamped at 0. For example, client
    // (0,0,121,21) and rect (2,1,119,20) give margins of left 2, top 1, right 2 and bottom 1.
    if (r != nullptr && Control() != nullptr) {
      TRect client = Control()->ClientRect();
      setTextMargins(std::max(0, r->Left), std::max(0, r->Top),
                     std::max(0, client.Right - r->Right), std::max(0, client.Bottom - r->Bottom));
    }
    return true;
  }
  // The inverse of EM_SETRECT: the client rect shrunk by the current text margins.
  case EM_GETRECT: {
    auto* r = reinterpret_cast<TRect*>(m.LParam);
    if (r != nullptr && Control() != nullptr) {
      TRect client = Control()->ClientRect();
      QMargins mm = textMargins();
      *r = Rect(mm.left(), mm.top(), client.Right - mm.right(), client.Bottom - mm.bottom());
    }
    return true;
  }
  // Acknowledged without any action.
  case EM_SCROLLCARET:
    return true;
  // A read-only edit copies, but neither cuts nor takes a paste.
  case WM_CUT:
    if (!isReadOnly()) cut();
    return true;
  case WM_COPY:
    copy();
    return true;
  case WM_PASTE:
    if (!isReadOnly()) paste();
    return true;
  // QLineEdit::del deletes the selection, or the character right of the caret when nothing is
  // selected.
  case WM_CLEAR:
    if (!isReadOnly()) del();
    return true;
  case WM_PAINT:
    return true; // the native picture is already there
  default:
    // Messages not listed here are handled only if MouseMessage takes them.
    return MouseMessage(m);
  }
}

RP_IMPLEMENT_CLASS(TCustomEdit, TWinControl) {}

// csFixedHeight and AutoSize let AdjustHeight own the height; the colour is set after
// SetParentColor(false) so it is not replaced by the parent's.
TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner) {
  SetControlStyle({csClickEvents, csSetCaption, csDoubleClicks, csFixedHeight});
  SetBounds(0, 0, 121, 21);
  SetTabStop(true);
  SetBorderStyle(bsSingle);
  SetParentColor(false);
  TControl::SetColor(clWindow);
  TControl::SetAutoSize(true);
}

TCustomEdit::~TCustomEdit() = default;

QWidget* TCustomEdit::CreateWindowWidget(QWidget* parentWidget) {
  return new EditBridge(this, parentWidget);
}

// Pushes the stored state into a freshly created widget. The text is set with signals blocked, so
// creating the window fires no OnChange. A max length of 0 becomes 32767. Any non-zero password
// character switches on Qt's password echo mode. The non-client insets become contents margins.
void TCustomEdit::CreateWnd() {
  auto* edit = static_cast<EditBridge*>(Widget());
  const TAlignment alignment = TextAlignment();
  edit->setAlignment(Qt::AlignVCenter | (alignment == taRightJustify ? Qt::AlignRight
                                         : alignment == taCenter     ? Qt::AlignHCenter
                                                                     : Qt::AlignLeft));
  edit->blockSignals(true);
  edit->setText(ui_bridge::ToQString(textValue_));
  edit->blockSignals(false);
  edit->setMaxLength(maxLength_ == 0 ? 32767 : maxLength_);
  edit->setReadOnly(readOnly_);
  edit->setEchoMode(passwordChar_ != 0 ? QLineEdit::Password : QLineEdit::Normal);
  TRect insets = NonClientInsets();
  edit->setContentsMargins(insets.Left, insets.Top, insets.Right, insets.Bottom);
  edit->setFont(ui_graphics::ToQFont(*Font()));
  ApplyPalette(edit);
  AdjustHeight();
}

// Base and Window both take the control colour, so the whole widget background matches.
// TCustomMemo::CreateWnd uses this too.
void TCustomEdit::ApplyPalette(QWidget* widget) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Base, ui_graphics::ToQColor(Color()));
  palette.setColor(QPalette::Window, ui_graphics::ToQColor(Color()));
  palette.setColor(QPalette::Text, ui_graphics::ToQColor(Font()->Color()));
  // A disabled edit writes its text in the grey text colour whatever its font says.
  palette.setColor(QPalette::Disabled, QPalette::Text, ui_graphics::ToQColor(clGrayText));
  palette.setColor(QPalette::Highlight, ui_graphics::ToQColor(clHighlight));
  palette.setColor(QPalette::HighlightedText, ui_graphics::ToQColor(clHighlightText));
  widget->setPalette(palette);
}

// Measures "Wg" to cover both ascent and descent, then adds the frame: 8 for a single 3D border, 6
// for a flat one, 2 for none. For example, a text height of 13 with bsSingle and Ctl3D gives 21,
// the default height.
void TCustomEdit::AdjustHeight() {
  if (!AutoSize()) return;
  TBitmap scratch;
  scratch.SetSize(1, 1);
  scratch.Canvas()->Font()->Assign(Font());
  int textHeight = scratch.Canvas()->TextHeight("Wg");
  int frame = BorderStyle() == bsSingle ? (Ctl3D() ? 8 : 6) : 2;
  SetHeight(textHeight + frame);
}

// OnChange is suppressed while the component is loading.
void TCustomEdit::Change() {
  if (ComponentState().Contains(csLoading)) return;
  OnChange(this);
}

// Select-all on entry is skipped when the left button is down, so a mouse click can place the
// caret.
void TCustomEdit::DoEnter() {
  if (autoSelect_ && !ControlState().Contains(csLButtonDown)) SelectAll();
  TWinControl::DoEnter();
}

// Of the CN_COMMAND notifications only EN_CHANGE is acted on, and none of them reach the base
// class. Font and colour changes are pushed to the widget before ReapplyWindow.
void TCustomEdit::Dispatch(TMessage& m) {
  switch (m.Msg) {
  case CN_COMMAND:
    if (m.WParamHi() == EN_CHANGE) Change();
    return;
  case CM_FONTCHANGED:
    if (QWidget* w = Widget()) w->setFont(ui_graphics::ToQFont(*Font()));
    ReapplyWindow();
    TWinControl::Dispatch(m);
    return;
  case CM_COLORCHANGED:
    ReapplyWindow();
    TWinControl::Dispatch(m);
    return;
  case CM_ENTER:
    TWinControl::Dispatch(m);
    return;
  default:
    TWinControl::Dispatch(m);
    return;
  }
}

// Without a widget only the field changes, and CreateWnd applies it later. With a widget,
// EM_LIMITTEXT applies at once, and 0 again means 32767.
void TCustomEdit::SetMaxLength(int value) {
  maxLength_ = value;
  if (Widget() != nullptr) Perform(EM_LIMITTEXT, static_cast<WPARAM>(value), 0);
}

void TCustomEdit::SetReadOnly(bool value) {
  readOnly_ = value;
  if (Widget() != nullptr) Perform(EM_SETREADONLY, value ? 1 : 0, 0);
}

void TCustomEdit::SetPasswordChar(char value) {
  SetWindowProperty(passwordChar_, value);
}

// Converts the text that is already there once; ecNormal leaves it unchanged.
void TCustomEdit::SetCharCase(TEditCharCase value) {
  charCase_ = value;
  if (value == ecUpperCase) SetText(AnsiUpperCase(Text()));
  if (value == ecLowerCase) SetText(AnsiLowerCase(Text()));
}

// Reports false when no widget exists yet.
bool TCustomEdit::Modified() {
  return Widget() != nullptr && Perform(EM_GETMODIFY, 0, 0) != 0;
}

// HandleNeeded creates the widget first, so EM_GETSEL reaches the bridge rather than returning
// nothing.
int TCustomEdit::SelStart() {
  HandleNeeded();
  std::uint32_t start = 0, end = 0;
  Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return static_cast<int>(start);
}

// Passing the same value as both start and end puts the caret there with no selection.
void TCustomEdit::SetSelStart(int value) {
  HandleNeeded();
  Perform(EM_SETSEL, static_cast<WPARAM>(value), value);
}

// The difference between end and start. Since EM_GETSEL always reports start no greater than end,
// it is never negative.
int TCustomEdit::SelLength() {
  HandleNeeded();
  std::uint32_t start = 0, end = 0;
  Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return static_cast<int>(end - start);
}

// Keeps the start and moves the end. For example, start 3 and value 4 send (3,7); the bridge
// clamps an end past the text to the text length.
void TCustomEdit::SetSelLength(int value) {
  int start = SelStart();
  Perform(EM_SETSEL, static_cast<WPARAM>(start), start + value);
}

// A start outside the text yields an empty string; substr also stops at the end of the text if the
// length runs past it.
AnsiString TCustomEdit::SelText() {
  AnsiString text = Text();
  int start = SelStart(), length = SelLength();
  if (start < 0 || start > static_cast<int>(text.size())) return {};
  return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
}

void TCustomEdit::SelectAll() {
  HandleNeeded();
  // An end of -1 makes the bridge select through to the text length.
  Perform(EM_SETSEL, 0, -1);
}

void TCustomEdit::CopyToClipboard() {
  Perform(WM_COPY, 0, 0);
}
void TCustomEdit::CutToClipboard() {
  Perform(WM_CUT, 0, 0);
}
void TCustomEdit::PasteFromClipboard() {
  Perform(WM_PASTE, 0, 0);
}
void TCustomEdit::Undo() {
  Perform(WM_UNDO, 0, 0);
}
// Asks the widget directly whether it has an undo step.
bool TCustomEdit::CanUndo() {
  return Perform(EM_CANUNDO, 0, 0) != 0;
}

// Registers the edit's published properties and its OnChange event.
RP_IMPLEMENT_CLASS(TEdit, TCustomEdit) {
  ui_published::Control(c);
  c.Property("AutoSelect", &TEdit::AutoSelect, &TEdit::SetAutoSelect);
  c.Property("AutoSize", &TEdit::AutoSize, &TEdit::SetAutoSize);
  c.Property("CharCase", &TEdit::CharCase, &TEdit::SetCharCase, kEditCharCaseNames);
  c.Property("MaxLength", &TEdit::MaxLength, &TEdit::SetMaxLength);
  c.Property("PasswordChar", &TEdit::PasswordChar, &TEdit::SetPasswordChar);
  c.Property("ReadOnly", &TEdit::ReadOnly, &TEdit::SetReadOnly);
  c.Property("Text", &TEdit::Text, &TEdit::SetText, "TCaption");
  c.template Event<void(TObject*)>("OnChange", "TNotifyEvent", &TEdit::OnChange);
}

TEdit::TEdit(TComponent* owner) : TCustomEdit(owner) {}

// ---------------------------------------------------------------------------------------------
// Buttons

RP_IMPLEMENT_CLASS(TButtonControl, TWinControl) {}

TButtonControl::TButtonControl(TComponent* owner) : TWinControl(owner) {}

// Press tracking shared by buttons, check boxes and radio buttons. mouseDown_ records that the
// left button went down on the control, and pressed_ drives the sunken look. Returns false for
// messages it does not handle, so the caller's own switch runs.
bool TButtonControl::TrackPress(TMessage& m) {
  switch (m.Msg) {
  case WM_LBUTTONDOWN:
  case WM_LBUTTONDBLCLK:
    if (CanFocus() && !Focused()) SetFocus();
    mouseDown_ = true;
    pressed_ = true;
    Invalidate();
    TWinControl::Dispatch(m);
    return true;
  // While the button is held, leaving the client rect draws the control raised and coming back
  // draws it sunken again.
  case WM_MOUSEMOVE:
    if (mouseDown_) {
      bool inside = PtInRect(ClientRect(), Point(m.XPos(), m.YPos()));
      if (inside != pressed_) {
        pressed_ = inside;
        Invalidate();
      }
    }
    TWinControl::Dispatch(m);
    return true;
  // The press completes only if the button is released inside the control. PressCompleted runs
  // after the base dispatch, so the mouse-up handlers run first.
  case WM_LBUTTONUP: {
    bool completed = mouseDown_ && PtInRect(ClientRect(), Point(m.XPos(), m.YPos()));
    mouseDown_ = false;
    pressed_ = false;
    Invalidate();
    TWinControl::Dispatch(m);
    if (completed) PressCompleted();
    return true;
  }
  // Space presses the control down; releasing Space completes the press only if the control is
  // still pressed.
  case WM_KEYDOWN:
    if (m.CharCode() == VK_SPACE) {
      pressed_ = true;
      Invalidate();
    }
    TWinControl::Dispatch(m);
    return true;
  case WM_KEYUP:
    if (m.CharCode() == VK_SPACE && pressed_) {
      pressed_ = false;
      Invalidate();
      TWinControl::Dispatch(m);
      PressCompleted();
      return true;
    }
    TWinControl::Dispatch(m);
    return true;
  // These changes alter the focus rect, caption or colours, so the control is repainted.
  case CM_TEXTCHANGED:
  case CM_ENABLEDCHANGED:
  case WM_SETFOCUS:
  case WM_KILLFOCUS:
    Invalidate();
    TWinControl::Dispatch(m);
    return true;
  default:
    return false;
  }
}

RP_IMPLEMENT_CLASS(TButton, TButtonControl) {
  ui_published::Control(c);
  c.Property("Cancel", &TButton::Cancel, &TButton::SetCancel);
  c.Property("Default", &TButton::Default, &TButton::SetDefault);
  c.Property("ModalResult", &TButton::ModalResult, &TButton::SetModalResult, "TModalResult");
}

// csOpaque is set because PaintWindow fills the whole client rect.
TButton::TButton(TComponent* owner) : TButtonControl(owner) {
  SetControlStyle({csSetCaption, csDoubleClicks, csCaptureMouse, csOpaque});
  SetBounds(0, 0, 75, 25);
  SetTabStop(true);
  SetParentColor(false);
  TControl::SetColor(clBtnFace);
}

void TButton::SetDefault(bool value) {
  if (default_ == value) return;
  default_ = value;
  // The form re-evaluates which button Return presses.
  if (TCustomForm* form = GetParentForm(this))
    form->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(form->ActiveControl()));
  else
    active_ = value;
  Invalidate();
}

TButton::~TButton() = default;

// Returns null when no action link exists.
TBasicAction* TButton::Action() const {
  return actionLink_ != nullptr ? actionLink_->Action() : nullptr;
}

// A null action removes the link; the link is created only when an action is first set.
void TButton::SetAction(TBasicAction* value) {
  if (value == nullptr) {
    actionLink_.reset();
    return;
  }
  if (actionLink_ == nullptr) actionLink_ = std::make_unique<TControlActionLink>(this);
  actionLink_->SetAction(value);
}

// The parent form's ModalResult is set before the action or OnClick runs, so a handler can still
// change it. When ClickThroughAction reports the click as handled, the base Click is skipped.
void TButton::Click() {
  if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(modalResult_);
  if (ClickThroughAction(actionLink_.get(), OnClick, this)) return;
  TButtonControl::Click();
}

void TButton::Dispatch(TMessage& m) {
  // Press tracking takes mouse, Space, focus and text messages first.
  if (TrackPress(m)) return;
  switch (m.Msg) {
  // Return clicks the active button and Escape clicks a cancel button, but only when no Shift,
  // Ctrl or Alt is held and the button can take focus. Otherwise the key passes on.
  case CM_DIALOGKEY:
    if (((m.CharCode() == VK_RETURN && active_) || (m.CharCode() == VK_ESCAPE && cancel_)) &&
        KeyDataToShiftState(m.KeyData()).Empty() && CanFocus()) {
      Click();
      m.Result = 1;
      return;
    }
    TButtonControl::Dispatch(m);
    return;
  case CM_DIALOGCHAR:
    // The accelerator clicks the button without moving focus to it.
    if (IsAccel(static_cast<char>(m.CharCode()), Caption()) && CanFocus()) {
      Click();
      m.Result = 1;
    }
    return;
  // When focus moves to a button, only that button is active; otherwise default buttons are. For
  // example, focusing a Cancel button makes it active and takes the mark from the default OK
  // button, and focusing an edit makes OK active again.
  case CM_FOCUSCHANGED: {
    auto* sender = reinterpret_cast<TWinControl*>(m.LParam);
    active_ = dynamic_cast<TButton*>(sender) != nullptr ? sender == this : default_;
    Invalidate();
    TButtonControl::Dispatch(m);
    return;
  }
  // The dialog code tells callers whether this button currently answers Return.
  case WM_GETDLGCODE:
    m.Result = DLGC_BUTTON | (active_ ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    return;
  case BM_CLICK:
    Click();
    return;
  default:
    TButtonControl::Dispatch(m);
    return;
  }
}

// The active, enabled button gets an outer window-frame line and the rest shrinks by 1. A pressed
// button gets a flat shadow frame instead of the raised edge, and its caption moves down and right
// by 1. A disabled caption is embossed, highlight under shadow.
void TButton::PaintWindow(HDC dc) {
  TRect r = ClientRect();
  FillRect(dc, r, Color());
  if (active_ && Enabled()) {
    FrameRect(dc, r, clWindowFrame);
    InflateRect(r, -1, -1);
  }
  if (Pressed()) {
    FrameRect(dc, r, clBtnShadow);
  } else {
    TRect edge = r;
    DrawEdge(dc, edge, EDGE_RAISED, BF_RECT);
  }
  TFont font;
  font.Assign(Font());
  TCanvas canvas;
  // The canvas only wraps dc to select the font and a clear brush. Its handle is detached at the
  // end, so the canvas no longer refers to dc when it is destroyed.
  canvas.SetHandle(dc);
  canvas.Font()->Assign(&font);
  canvas.Brush()->SetStyle(bsClear);
  canvas.RequiredState({csHandleValid, csFontValid, csBrushValid});
  TRect text = r;
  if (Pressed()) OffsetRect(text, 1, 1);
  AnsiString caption = Caption();
  if (!Enabled()) {
    TRect shadow = text;
    OffsetRect(shadow, 1, 1);
    SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(clBtnHighlight)));
    DrawText(dc, caption, shadow, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(clBtnShadow)));
  }
  DrawText(dc, caption, text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  // The focus rect sits 4 pixels inside the frame.
  if (Focused()) {
    TRect focus = r;
    InflateRect(focus, -4, -4);
    DrawFocusRect(dc, focus);
  }
  canvas.SetHandle(nullptr);
}

RP_IMPLEMENT_CLASS(TCustomCheckBox, TButtonControl) {}

// Default size 97 x 17, with a tab stop.
TCustomCheckBox::TCustomCheckBox(TComponent* owner) : TButtonControl(owner) {
  SetControlStyle({csSetCaption, csDoubleClicks, csCaptureMouse});
  SetBounds(0, 0, 97, 17);
  SetTabStop(true);
}

// Toggle and BM_SETCHECK both go through here, so they click as well; setting the same state again
// does not click.
void TCustomCheckBox::SetState(TCheckBoxState value) {
  if (state_ == value) return;
  state_ = value;
  Invalidate();
  // The platform clicks a check box whose state changes, even in code.
  Click();
}

void TCustomCheckBox::SetAlignment(TLeftRight value) {
  if (alignment_ == value) return;
  alignment_ = value;
  Invalidate();
}

// Cycles the states. With AllowGrayed it goes unchecked, grayed, checked, unchecked; without it,
// it goes between unchecked and checked.
void TCustomCheckBox::Toggle() {
  switch (state_) {
  case cbUnchecked:
    SetState(allowGrayed_ ? cbGrayed : cbChecked);
    break;
  case cbChecked:
    SetState(cbUnchecked);
    break;
  case cbGrayed:
    SetState(cbChecked);
    break;
  }
}

void TCustomCheckBox::Dispatch(TMessage& m) {
  if (TrackPress(m)) return;
  switch (m.Msg) {
  case WM_GETDLGCODE:
    m.Result = DLGC_BUTTON;
    return;
  // The accelerator focuses the box and toggles only if the focus took hold. Result is 1 once the
  // accelerator matched, even if nothing toggled.
  case CM_DIALOGCHAR:
    if (IsAccel(static_cast<char>(m.CharCode()), Caption()) && CanFocus()) {
      SetFocus();
      if (Focused()) Toggle();
      m.Result = 1;
    }
    return;
  case BM_GETCHECK:
    m.Result = state_ == cbChecked  ? BST_CHECKED
               : state_ == cbGrayed ? BST_INDETERMINATE
                                    : BST_UNCHECKED;
    return;
  // Any value other than BST_CHECKED or BST_INDETERMINATE unchecks the box.
  case BM_SETCHECK:
    SetState(m.WParam == BST_CHECKED         ? cbChecked
             : m.WParam == BST_INDETERMINATE ? cbGrayed
                                             : cbUnchecked);
    return;
  // BM_CLICK advances the state just as Toggle does.
  case BM_CLICK:
    Toggle();
    return;
  default:
    TButtonControl::Dispatch(m);
    return;
  }
}

// A 13-pixel box is centred vertically, so a client height of 17 puts its top at 2. With
// taRightJustify the box is at the left and the caption to its right; otherwise the box sits at
// the right edge.
void TCustomCheckBox::PaintWindow(HDC dc) {
  TRect client = ClientRect();
  FillRect(dc, client, Color());
  const int box = 13;
  const bool boxLeft = alignment_ == taRightJustify;
  int top = (client.Height() - box) / 2;
  TRect boxRect = boxLeft ? Bounds(0, top, box, box) : Bounds(client.Right - box, top, box, box);
  TRect edge = boxRect;
  // BF_ADJUST shrinks edge to the interior inside the sunken border, and that interior is then
  // filled.
  DrawEdge(dc, edge, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  FillRect(dc, edge, Pressed() || !Enabled() ? clBtnFace : clWindow);
  if (state_ != cbUnchecked) {
    // The grayed state and a disabled box both draw the mark in the shadow colour.
    TColor mark = state_ == cbGrayed || !Enabled() ? clBtnShadow : clWindowText;
    // The platform's tick: a 7 x 7 hook of three-pixel-high strokes.
    int x = edge.Left + 1, y = edge.Top + 3;
    for (int i = 0; i < 7; ++i) {
      int dy = i < 3 ? i : 4 - i;
      FillRect(dc, Bounds(x + i, y + dy + (i < 3 ? 0 : 0), 1, 3), mark);
    }
  }
  PaintCaptionBeside(dc, box, boxLeft);
}

// Draws the caption beside a box or circle of width box, for both check and radio buttons, leaving
// a 4-pixel gap. The text is drawn left-aligned when the box is at the left and right-aligned
// otherwise. A separate DT_CALCRECT pass measures the text for the focus rect.
void TButtonControl::PaintCaptionBeside(HDC dc, int box, bool boxLeft) {
  TRect client = ClientRect();
  TCanvas canvas;
  canvas.SetHandle(dc);
  canvas.Font()->Assign(Font());
  canvas.Brush()->SetStyle(bsClear);
  canvas.RequiredState({csHandleValid, csFontValid, csBrushValid});
  TRect text = boxLeft ? Rect(box + 4, 0, client.Right, client.Bottom)
                       : Rect(0, 0, client.Right - box - 4, client.Bottom);
  AnsiString caption = Caption();
  // The grey is set on dc after RequiredState has selected the font, so the disabled colour is the
  // one the text is drawn in.
  if (!Enabled()) SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(clGrayText)));
  TRect measured = text;
  DrawText(dc, caption, measured, DT_SINGLELINE | DT_CALCRECT);
  DrawText(dc, caption, text, DT_SINGLELINE | DT_VCENTER | (boxLeft ? DT_LEFT : DT_RIGHT));
  // The focus rect is 1 pixel around the measured text and centred vertically; an empty caption
  // gets none. For example, client 97 x 17, box 13 and text measured at 40 x 13 give a focus rect
  // at (16,1) sized 42 x 15.
  if (Focused() && !caption.empty()) {
    int h = measured.Height();
    int y0 = (client.Height() - h) / 2;
    TRect focus =
        boxLeft ? Bounds(text.Left - 1, y0 - 1, measured.Width() + 2, h + 2)
                : Bounds(text.Right - measured.Width() - 1, y0 - 1, measured.Width() + 2, h + 2);
    DrawFocusRect(dc, focus);
  }
  canvas.SetHandle(nullptr);
}

// Registers Checked, State and AllowGrayed as separate properties; State uses the check box state
// names table.
RP_IMPLEMENT_CLASS(TCheckBox, TCustomCheckBox) {
  ui_published::Control(c);
  c.Property("AllowGrayed", &TCheckBox::AllowGrayed, &TCheckBox::SetAllowGrayed);
  c.Property("Checked", &TCheckBox::Checked, &TCheckBox::SetChecked);
  c.Property("State", &TCheckBox::State, &TCheckBox::SetState, kCheckBoxStateNames);
  c.Property("Alignment", &TCheckBox::Alignment, &TCheckBox::SetAlignment, kLeftRightNames);
}

TCheckBox::TCheckBox(TComponent* owner) : TCustomCheckBox(owner) {}

// ---------------------------------------------------------------------------------------------
// Memo

namespace {

// The platform's memo text: CR LF between lines; any of CR, LF or CR LF breaks a line.
QString ToDocumentText(const AnsiString& value) {
  // The CR LF pair is replaced first so it becomes one line break, not two; any lone CR is
  // replaced after. For example, "a\r\nb\rc" becomes "a\nb\nc".
  QString text = ui_bridge::ToQString(value);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QChar('\r'), QChar('\n'));
  return text;
}

// Any of CR, LF or CR LF ends a line, and CR LF counts once. A break at the very end adds no empty
// last line, and empty text gives no lines. For example, "a\r\n\r\nb" gives "a", "" and "b", while
// "a\r\n" gives just "a".
std::vector<AnsiString> SplitLines(const AnsiString& text) {
  std::vector<AnsiString> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == AnsiString::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  return lines;
}

// CR LF goes between lines and none after the last. A list whose last line is empty therefore
// joins to text ending in CR LF, which splits back without that line.
AnsiString JoinLines(const std::vector<AnsiString>& lines) {
  AnsiString text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += lines[i];
  }
  return text;
}

// The memo's lines: read from and written to the memo's text, so they are what the user typed.
class TMemoStrings final : public TStrings {
public:
  // Keeps no copy of the lines: each call splits the memo's current text again, and each edit
  // rewrites the whole text through SetText.
  explicit TMemoStrings(TCustomMemo* memo) : memo_(memo) {}
  AnsiString Get(int index) const override {
    std::vector<AnsiString> lines = SplitLines(memo_->Text());
    // Valid indexes run from 0 to the line count minus 1.
    Check(index, static_cast<int>(lines.size()) - 1);
    return lines[static_cast<std::size_t>(index)];
  }
  int GetCount() const override { return static_cast<int>(SplitLines(memo_->Text()).size()); }
  void Clear() override { memo_->SetText(""); }
  void Delete(int index) override {
    std::vector<AnsiString> lines = SplitLines(memo_->Text());
    Check(index, static_cast<int>(lines.size()) - 1);
    lines.erase(lines.begin() + index);
    memo_->SetText(JoinLines(lines));
  }
  // Insert also accepts the line count as its index, which appends a line.
  void Insert(int index, const AnsiString& s) override {
    std::vector<AnsiString> lines = SplitLines(memo_->Text());
    Check(index, static_cast<int>(lines.size()));
    lines.insert(lines.begin() + index, s);
    memo_->SetText(JoinLines(lines));
  }
  void Put(int index, const AnsiString& s) override {
    std::vector<AnsiString> lines = SplitLines(memo_->Text());
    Check(index, static_cast<int>(lines.size()) - 1);
    lines[static_cast<std::size_t>(index)] = s;
    memo_->SetText(JoinLines(lines));
  }
  // The whole text goes to the memo unchanged; line breaks are normalised when the bridge takes
  // the text.
  void SetTextStr(const AnsiString& value) override { memo_->SetText(value); }

private:
  // Raises the list index error, carrying the bad index, for any index outside 0..last.
  static void Check(int index, int last) {
    if (index < 0 || index > last) Error(SListIndexError(), index);
  }
  TCustomMemo* memo_;
};

} // namespace

class MemoBridge final : public ui_bridge::ScrollAreaBridge<QPlainTextEdit> {
public:
  MemoBridge(TCustomMemo* control, QWidget* parent)
      : ScrollAreaBridge<QPlainTextEdit>(control, parent) {
    setFrameShape(QFrame::NoFrame);
    // Every document change, including one from WM_SETTEXT, becomes EN_CHANGE and so reaches
    // Change and OnChange.
    QObject::connect(this, &QPlainTextEdit::textChanged, [this] {
      if (TWinControl* c = Control()) c->Perform(CN_COMMAND, MakeWParam(0, EN_CHANGE), 0);
    });
  }
  bool NativeMessage(TMessage& m) override;
  // The text limit counted in CR LF characters; 0 means no limit. Only Insert checks it.
  int maxLength = 0;
  // The platform's read-only memo still moves its caret and selects by keys; Qt's would not.
  void SetReadOnlyKeepingCaret(bool value) {
    setReadOnly(value);
    if (value) setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  }

private:
  // Null while the memo is being destroyed: its focus leaves after its memo part has gone.
  TCustomMemo* Memo() const { return dynamic_cast<TCustomMemo*>(Control()); }
  // The document holds a bare newline between lines; this form turns each into CR LF and is what
  // WM_GETTEXT returns.
  AnsiString CrLfText() const {
    QString text = toPlainText();
    text.replace(QChar('\n'), QStringLiteral("\r\n"));
    return ui_bridge::FromQString(text);
  }
  // Document position <-> position in the CR LF text.
  int ToCrLf(int position) const {
    // Each line before the position's own line adds one character, its CR. For example, in
    // "ab\ncd" document position 4 (the 'd') becomes 5 in "ab\r\ncd".
    return position + document()->findBlock(position).blockNumber();
  }
  // Walks the lines, where start is a line's offset in the CR LF text. A position inside the line
  // or on its break, up to length + 1, maps into that line, clamped to its end; a position past
  // the text lands at the end of the last line. For example, in "ab\r\ncd", 5 maps to document
  // position 4, and 3 (between CR and LF) maps to 2.
  int FromCrLf(int position) const {
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
      const int start = block.position() + block.blockNumber();
      const int length = static_cast<int>(block.text().size());
      if (position <= start + length + 1 || !block.next().isValid())
        return block.position() + std::clamp(position - start, 0, length);
    }
    return 0;
  }
  // Typing is ignored when read-only. With a limit set, an insertion that would push the CR LF
  // length past maxLength is refused unless a selection exists for it to replace.
  void Insert(const QString& text) {
    if (isReadOnly()) return;
    if (maxLength > 0 &&
        CrLfText().size() + static_cast<std::size_t>(text.size()) >
            static_cast<std::size_t>(maxLength) &&
        !textCursor().hasSelection())
      return;
    insertPlainText(text);
  }
};

// Key messages go first to TextKeyMessage. wants decides whether Return and Tab belong to the memo
// (WantReturns, WantTabs), and typed text goes through Insert so the read-only and limit rules
// apply. While the memo is being destroyed Memo() is null, so neither key is wanted.
bool MemoBridge::NativeMessage(TMessage& m) {
  auto wants = [this](int key) {
    return Memo() != nullptr && (key == VK_RETURN ? Memo()->WantReturns() : Memo()->WantTabs());
  };
  if (TextKeyMessage(m, wants, [this](const QString& text) { Insert(text); })) return true;
  switch (m.Msg) {
  case WM_GETTEXT:
    CopyText(m, CrLfText());
    return true;
  case WM_GETTEXTLENGTH:
    m.Result = static_cast<LRESULT>(CrLfText().size());
    return true;
  // A null pointer sets empty text; line breaks are normalised and the modified flag is cleared,
  // so text set by code is not a user edit.
  case WM_SETTEXT: {
    const char* value = reinterpret_cast<const char*>(m.LParam);
    setPlainText(ToDocumentText(value != nullptr ? AnsiString(value) : AnsiString()));
    document()->setModified(false);
    m.Result = 1;
    return true;
  }
  case WM_MOUSEWHEEL:
    Wheel(m);
    return true;
  // Reports the selection as offsets in the CR LF text, so callers count each line break as two
  // characters.
  case EM_GETSEL: {
    QTextCursor cursor = textCursor();
    const int start = ToCrLf(cursor.selectionStart()), end = ToCrLf(cursor.selectionEnd());
    if (m.WParam != 0)
      *reinterpret_cast<std::uint32_t*>(m.WParam) = static_cast<std::uint32_t>(start);
    if (m.LParam != 0)
      *reinterpret_cast<std::uint32_t*>(m.LParam) = static_cast<std::uint32_t>(end);
    m.Result = MakeLParam(start, end);
    return true;
  }
  // A negative start only removes the selection and leaves the caret where it is. Otherwise the
  // end is clamped to the CR LF length and the start capped at it. The anchor goes at start and
  // the caret at end, so (5,2) selects backwards with the caret at 2.
  case EM_SETSEL: {
    const auto start = static_cast<std::int32_t>(m.WParam);
    auto end = static_cast<std::int32_t>(m.LParam);
    QTextCursor cursor = textCursor();
    if (start < 0) {
      cursor.clearSelection();
    } else {
      const int length = static_cast<int>(CrLfText().size());
      if (end < 0 || end > length) end = length;
      cursor.setPosition(FromCrLf(std::min(start, length)));
      cursor.setPosition(FromCrLf(end), QTextCursor::KeepAnchor);
    }
    setTextCursor(cursor);
    return true;
  }
  // Inserts over the selection, with the line breaks normalised first.
  case EM_REPLACESEL: {
    const char* value = reinterpret_cast<const char*>(m.LParam);
    insertPlainText(ToDocumentText(value != nullptr ? AnsiString(value) : AnsiString()));
    return true;
  }
  // QTextDocument always has at least one block, so empty text reports 1 line here while Lines
  // gives a count of 0.
  case EM_GETLINECOUNT:
    m.Result = document()->blockCount();
    return true;
  // A negative position means the line holding the caret; otherwise the CR LF offset is converted
  // back before the line lookup.
  case EM_LINEFROMCHAR: {
    const auto position = static_cast<std::int32_t>(m.WParam);
    const int at = position < 0 ? textCursor().position() : FromCrLf(position);
    m.Result = document()->findBlock(at).blockNumber();
    return true;
  }
  // A negative line means the caret's line. Result is that line's start as a CR LF offset, or -1
  // when no such line exists.
  case EM_LINEINDEX: {
    const auto line = static_cast<std::int32_t>(m.WParam);
    QTextBlock block =
        line < 0 ? textCursor().block() : document()->findBlockByNumber(static_cast<int>(line));
    m.Result = block.isValid() ? ToCrLf(block.position()) : -1;
    return true;
  }
  // Result reports whether an undo was available before undo() runs.
  case EM_UNDO:
  case WM_UNDO:
    m.Result = document()->isUndoAvailable() ? 1 : 0;
    undo();
    return true;
  case EM_CANUNDO:
    m.Result = document()->isUndoAvailable() ? 1 : 0;
    return true;
  case EM_GETMODIFY:
    m.Result = document()->isModified() ? 1 : 0;
    return true;
  case EM_SETMODIFY:
    document()->setModified(m.WParam != 0);
    return true;
  case EM_SETREADONLY:
    SetReadOnlyKeepingCaret(m.WParam != 0);
    m.Result = 1;
    return true;
  // The limit is stored as given; 0 leaves the memo unlimited rather than becoming 32767 as in the
  // edit.
  case EM_LIMITTEXT:
    maxLength = static_cast<int>(m.WParam);
    return true;
  case EM_SCROLLCARET:
    ensureCursorVisible();
    return true;
  case WM_CUT:
    cut();
    return true;
  case WM_COPY:
    copy();
    return true;
  case WM_PASTE:
    paste();
    return true;
  // textCursor returns a copy, but the copy edits the same document, so the selected text is
  // removed.
  case WM_CLEAR:
    textCursor().removeSelectedText();
    return true;
  case WM_PAINT:
    return true; // the native picture is already there
  default:
    return MouseMessage(m);
  }
}

RP_IMPLEMENT_CLASS(TCustomMemo, TCustomEdit) {}

// The memo drops csFixedHeight and auto size, since its height is free; the default size is 185 x
// 89.
TCustomMemo::TCustomMemo(TComponent* owner)
    : TCustomEdit(owner), lines_(std::make_unique<TMemoStrings>(this)) {
  SetControlStyle(ControlStyle() - TControlStyle{csFixedHeight});
  TControl::SetAutoSize(false);
  // A multi-line edit keeps its caret and selection when it gets the focus.
  SetAutoSelect(false);
  SetBounds(Left(), Top(), 185, 89);
}

TCustomMemo::~TCustomMemo() = default;

QWidget* TCustomMemo::CreateWindowWidget(QWidget* parentWidget) {
  return new MemoBridge(this, parentWidget);
}

// Sets up the multi-line widget itself and does not run TCustomEdit::CreateWnd. The text loads
// with signals blocked and the modified flag cleared, so creation fires no OnChange. Each scroll
// bar is either always shown or always hidden, per ScrollBars, and alignment is set through the
// document's default text option.
void TCustomMemo::CreateWnd() {
  auto* memo = static_cast<MemoBridge*>(Widget());
  memo->blockSignals(true);
  memo->setPlainText(ToDocumentText(textValue_));
  memo->document()->setModified(false);
  memo->blockSignals(false);
  memo->maxLength = MaxLength();
  memo->SetReadOnlyKeepingCaret(ReadOnly());
  memo->setLineWrapMode(wordWrap_ ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  const bool vertical = scrollBars_ == ssVertical || scrollBars_ == ssBoth;
  const bool horizontal = scrollBars_ == ssHorizontal || scrollBars_ == ssBoth;
  memo->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  memo->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  QTextOption option = memo->document()->defaultTextOption();
  option.setAlignment(alignment_ == taRightJustify ? Qt::AlignRight
                      : alignment_ == taCenter     ? Qt::AlignHCenter
                                                   : Qt::AlignLeft);
  memo->document()->setDefaultTextOption(option);
  TRect insets = NonClientInsets();
  memo->setContentsMargins(insets.Left, insets.Top, insets.Right, insets.Bottom);
  memo->setFont(ui_graphics::ToQFont(*Font()));
  ApplyPalette(memo);
}

// Assigning goes line by line through TMemoStrings, so the memo's text is rewritten.
void TCustomMemo::SetLines(TStrings* value) {
  lines_->Assign(value);
}

void TCustomMemo::SetAlignment(TAlignment value) {
  SetWindowProperty(alignment_, value);
}

void TCustomMemo::SetScrollBars(TScrollStyle value) {
  SetWindowProperty(scrollBars_, value);
}

void TCustomMemo::SetWordWrap(bool value) {
  SetWindowProperty(wordWrap_, value);
}

// Column and line are both 0-based. The column is the end of the selection, which is the caret
// when nothing is selected, minus the caret line's start. For example, in "ab\r\ncd" with the
// caret after 'c', the line is 1, its start is 4 and the caret is 5, giving (1,1).
TPoint TCustomMemo::CaretPos() {
  HandleNeeded();
  const int line = static_cast<int>(Perform(EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0));
  const int start = static_cast<int>(Perform(EM_LINEINDEX, static_cast<WPARAM>(-1), 0));
  std::uint32_t caret = 0;
  Perform(EM_GETSEL, 0, reinterpret_cast<LPARAM>(&caret));
  return Point(static_cast<int>(caret) - start, line);
}

RP_IMPLEMENT_CLASS(TMemo, TCustomMemo) {
  ui_published::Control(c);
  c.Property("Alignment", &TMemo::Alignment, &TMemo::SetAlignment, kAlignmentNames);
  c.Property("Lines", &TMemo::Lines, &TMemo::SetLines);
  c.Property("MaxLength", &TMemo::MaxLength, &TMemo::SetMaxLength);
  c.Property("ReadOnly", &TMemo::ReadOnly, &TMemo::SetReadOnly);
  c.Property("ScrollBars", &TMemo::ScrollBars, &TMemo::SetScrollBars, kScrollStyleNames);
  c.Property("WantReturns", &TMemo::WantReturns, &TMemo::SetWantReturns);
  c.Property("WantTabs", &TMemo::WantTabs, &TMemo::SetWantTabs);
  c.Property("WordWrap", &TMemo::WordWrap, &TMemo::SetWordWrap);
  c.template Event<void(TObject*)>("OnChange", "TNotifyEvent", &TMemo::OnChange);
}

TMemo::TMemo(TComponent* owner) : TCustomMemo(owner) {}

// ---------------------------------------------------------------------------------------------
// Radio button

RP_IMPLEMENT_CLASS(TRadioButton, TButtonControl) {
  ui_published::Control(c);
  c.Property("Alignment", &TRadioButton::Alignment, &TRadioButton::SetAlignment, kLeftRightNames);
  c.Property("Checked", &TRadioButton::Checked, &TRadioButton::SetChecked);
}

// No tab stop is set here; SetChecked gives the tab stop to the checked button.
TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner) {
  SetControlStyle({csSetCaption, csDoubleClicks, csCaptureMouse});
  SetBounds(0, 0, 113, 17);
}

// Checking the button unchecks every other radio button with the same parent and then clicks it.
// Unchecking neither clicks nor touches siblings, so the recursive calls below stop after one
// level.
void TRadioButton::SetChecked(bool value) {
  if (checked_ == value) return;
  checked_ = value;
  // A checked button is the one tab stop of its group.
  SetTabStop(value);
  Invalidate();
  if (!value) return;
  // The siblings of the same parent form the group: one of them is checked.
  if (TWinControl* parent = Parent())
    for (int i = 0; i < parent->ControlCount(); ++i)
      if (auto* sibling = dynamic_cast<TRadioButton*>(parent->Controls(i));
          sibling != nullptr && sibling != this)
        sibling->SetChecked(false);
  Click();
}

void TRadioButton::SetAlignment(TLeftRight value) {
  if (alignment_ == value) return;
  alignment_ = value;
  Invalidate();
}

void TRadioButton::Dispatch(TMessage& m) {
  if (TrackPress(m)) return;
  switch (m.Msg) {
  case WM_GETDLGCODE:
    m.Result = DLGC_BUTTON | DLGC_RADIOBUTTON;
    return;
  // The accelerator focuses the button and checks it only if the focus took hold.
  case CM_DIALOGCHAR:
    if (IsAccel(static_cast<char>(m.CharCode()), Caption()) && CanFocus()) {
      SetFocus();
      if (Focused()) SetChecked(true);
      m.Result = 1;
    }
    return;
  case CM_ENTER:
    // Arrow keys move through the group and check the button they reach.
    TButtonControl::Dispatch(m);
    // GetKeyState is negative while a key is down. Entering by Tab or with the left button held
    // leaves the state alone.
    if (GetKeyState(VK_LBUTTON) >= 0 && !checked_ &&
        (GetKeyState(VK_UP) < 0 || GetKeyState(VK_DOWN) < 0 || GetKeyState(VK_LEFT) < 0 ||
         GetKeyState(VK_RIGHT) < 0))
      SetChecked(true);
    return;
  case BM_GETCHECK:
    m.Result = checked_ ? BST_CHECKED : BST_UNCHECKED;
    return;
  // Any value other than BST_CHECKED unchecks the button.
  case BM_SETCHECK:
    SetChecked(m.WParam == BST_CHECKED);
    return;
  // A click only ever checks a radio button, never unchecks it.
  case BM_CLICK:
    SetChecked(true);
    return;
  default:
    TButtonControl::Dispatch(m);
    return;
  }
}

// A 12-pixel circle is placed like the check box's box. When checked, a filled 4 x 4 dot is drawn
// 4 pixels in from its top-left corner, in the shadow colour when the button is disabled.
void TRadioButton::PaintWindow(HDC dc) {
  TRect client = ClientRect();
  FillRect(dc, client, Color());
  const int box = 12;
  const bool boxLeft = alignment_ == taRightJustify;
  const int top = (client.Height() - box) / 2;
  TRect r = boxLeft ? Bounds(0, top, box, box) : Bounds(client.Right - box, top, box, box);
  TCanvas canvas;
  canvas.SetHandle(dc);
  canvas.Pen()->SetColor(clBtnShadow);
  canvas.Brush()->SetColor(Pressed() || !Enabled() ? clBtnFace : clWindow);
  canvas.Ellipse(r);
  if (checked_) {
    const TColor mark = Enabled() ? clWindowText : clBtnShadow;
    canvas.Pen()->SetColor(mark);
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(mark);
    canvas.Ellipse(r.Left + 4, r.Top + 4, r.Left + 8, r.Top + 8);
  }
  canvas.SetHandle(nullptr);
  PaintCaptionBeside(dc, box, boxLeft);
}

// ---------------------------------------------------------------------------------------------
// Group box

RP_IMPLEMENT_CLASS(TCustomGroupBox, TCustomControl) {}

// csAcceptsControls lets the group box hold child controls.
TCustomGroupBox::TCustomGroupBox(TComponent* owner) : TCustomControl(owner) {
  SetControlStyle({csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks,
                   csReplicatable});
  SetBounds(0, 0, 185, 105);
}

// Measures the height of "0" in the box's font on a one-pixel scratch bitmap, so no window handle
// is needed.
int TCustomGroupBox::CaptionHeight() {
  TBitmap scratch;
  scratch.SetSize(1, 1);
  scratch.Canvas()->Font()->Assign(Font());
  return scratch.Canvas()->TextHeight("0");
}

// Children are laid out below the caption and inside the frame: 1 pixel in, or 2 with Ctl3D. For
// example, (0,0,185,105) with a caption height of 13 becomes (1,14,184,104), or (2,15,183,103)
// with Ctl3D.
void TCustomGroupBox::AdjustClientRect(TRect& rect) {
  TCustomControl::AdjustClientRect(rect);
  rect.Top += CaptionHeight();
  InflateRect(rect, -1, -1);
  if (Ctl3D()) InflateRect(rect, -1, -1);
}

void TCustomGroupBox::Paint() {
  TCanvas* canvas = Canvas();
  canvas->Font()->Assign(Font());
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(ClientRect());
  const int h = canvas->TextHeight("0");
  // The frame's top is placed at half the caption height, so the top line runs through the middle
  // of the caption; a height of 13 puts it at 5.
  TRect r = Rect(0, h / 2 - 1, Width(), Height());
  // The etched frame: a shadow line with a highlight line inside it.
  canvas->Brush()->SetColor(clBtnHighlight);
  canvas->FrameRect(Rect(r.Left + 1, r.Top + 1, r.Right, r.Bottom));
  canvas->Brush()->SetColor(clBtnShadow);
  canvas->FrameRect(Rect(r.Left, r.Top, r.Right - 1, r.Bottom - 1));
  AnsiString caption = Caption();
  if (caption.empty()) return;
  // The caption starts 8 pixels from the left. A DT_CALCRECT pass sizes its rect, and it is then
  // drawn with an opaque background over the frame line.
  TRect text = Rect(8, 0, 0, h);
  canvas->Brush()->SetColor(Color());
  canvas->RequiredState({csHandleValid, csFontValid, csBrushValid});
  DrawText(canvas->Handle(), caption, text, DT_SINGLELINE | DT_CALCRECT);
  if (!Enabled()) SetTextColor(canvas->Handle(), static_cast<COLORREF>(ColorToRGB(clGrayText)));
  SetBkMode(canvas->Handle(), OPAQUE);
  DrawText(canvas->Handle(), caption, text, DT_SINGLELINE);
}

void TCustomGroupBox::Dispatch(TMessage& m) {
  switch (m.Msg) {
  case CM_DIALOGCHAR:
    // The accelerator of the caption focuses the first control of the group.
    if (IsAccel(static_cast<char>(m.CharCode()), Caption()) && CanFocus()) {
      // The group box itself takes no focus; the control FindNextControl returns from the start
      // gets it instead.
      if (TWinControl* first = FindNextControl(nullptr, true, true, true)) first->SetFocus();
      m.Result = 1;
    }
    return;
  // The caption's text and font set the caption height, which AdjustClientRect uses, so the
  // children are realigned.
  case CM_TEXTCHANGED:
  case CM_FONTCHANGED:
    Realign();
    Invalidate();
    TCustomControl::Dispatch(m);
    return;
  default:
    TCustomControl::Dispatch(m);
    return;
  }
}

RP_IMPLEMENT_CLASS(TGroupBox, TCustomGroupBox) {
  ui_published::Control(c);
}

TGroupBox::TGroupBox(TComponent* owner) : TCustomGroupBox(owner) {}

// ---------------------------------------------------------------------------------------------
// Combo box

class ComboBridge final : public ui_bridge::NativeBridge<QComboBox> {
public:
  ComboBridge(TCustomComboBox* control, QWidget* parent)
      : NativeBridge<QComboBox>(control, parent) {
    // activated fires only for a choice the user makes, so code that sets the index sends no
    // CBN_SELCHANGE through this path.
    QObject::connect(this, &QComboBox::activated, [this](int) { Notify(CBN_SELCHANGE); });
  }
  bool NativeMessage(TMessage& m) override;
  // CBN_DROPDOWN is sent before the list opens, so OnDropDown runs before the list appears and
  // dropped_ is already true.
  void showPopup() override {
    Notify(CBN_DROPDOWN);
    QComboBox::showPopup();
  }
  // CBN_CLOSEUP is sent only if the list was open, and after dropped_ is cleared, so DroppedDown
  // reads false inside OnCloseUp.
  void hidePopup() override {
    const bool shown = dropped_;
    QComboBox::hidePopup();
    dropped_ = false;
    if (shown) Notify(CBN_CLOSEUP);
  }
  bool Dropped() const { return dropped_; }
  // Editable combos type into a line edit that the layer drives like its edit: its mouse input
  // reaches the combo's window, and Qt never gives it the focus by itself.
  void SetEditable(bool editable) {
    setEditable(editable);
    if (QLineEdit* edit = lineEdit()) {
      edit->setFocusPolicy(Qt::NoFocus);
      edit->setAttribute(Qt::WA_TransparentForMouseEvents);
      edit->setFrame(false);
      QObject::connect(edit, &QLineEdit::textEdited,
                       [this](const QString&) { Notify(CBN_EDITCHANGE); });
    }
  }

private:
  // Sets dropped_ for CBN_DROPDOWN, then forwards the code as CN_COMMAND to the control's
  // Dispatch.
  void Notify(unsigned code) {
    if (code == CBN_DROPDOWN) dropped_ = true;
    if (TWinControl* c = Control()) c->Perform(CN_COMMAND, MakeWParam(0, code), 0);
  }
  bool dropped_ = false;
};

bool ComboBridge::NativeMessage(TMessage& m) {
  switch (m.Msg) {
  case WM_GETTEXT:
    CopyText(m, ui_bridge::FromQString(currentText()));
    return true;
  case WM_GETTEXTLENGTH:
    m.Result = static_cast<LRESULT>(currentText().size());
    return true;
  // An editable box selects the item matching exactly, case included, or none, and then shows the
  // given text as it is. A non-editable box matches ignoring case, and no match leaves index -1.
  case WM_SETTEXT: {
    const char* value = reinterpret_cast<const char*>(m.LParam);
    const QString text = ui_bridge::ToQString(value != nullptr ? AnsiString(value) : AnsiString());
    if (isEditable()) {
      setCurrentIndex(findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive));
      setEditText(text);
    } else {
      setCurrentIndex(findText(text, Qt::MatchFixedString));
    }
    m.Result = 1;
    return true;
  }
  case WM_GETDLGCODE:
    m.Result = DLGC_WANTARROWS | (isEditable() ? unsigned(DLGC_WANTCHARS) : 0u);
    return true;
  case WM_KEYDOWN:
  case WM_SYSKEYDOWN:
  case WM_KEYUP:
  case WM_SYSKEYUP:
    // In an editable box, Up, Down, F4, Page Up and Page Down still go to the list; the other keys
    // move the caret or delete in the edit part. Shift extends the selection, and key-ups of
    // editing keys are swallowed.
    if (isEditable() && m.CharCode() != VK_UP && m.CharCode() != VK_DOWN && m.CharCode() != VK_F4 &&
        m.CharCode() != VK_PRIOR && m.CharCode() != VK_NEXT) {
      // Editing keys belong to the edit part.
      if (m.Msg == WM_KEYDOWN) {
        QLineEdit* edit = lineEdit();
        const bool shift = GetKeyState(VK_SHIFT) < 0;
        switch (m.CharCode()) {
        case VK_LEFT:
          edit->cursorBackward(shift);
          break;
        case VK_RIGHT:
          edit->cursorForward(shift);
          break;
        case VK_HOME:
          edit->home(shift);
          break;
        case VK_END:
          edit->end(shift);
          break;
        case VK_DELETE:
          edit->del();
          break;
        default:
          break;
        }
      }
      return true;
    }
    KeyMessage(m);
    return true;
  case WM_CHAR: {
    const auto c = static_cast<unsigned char>(m.CharCode());
    // Searches from the item after the current one and wraps around. With items Apple, Banana and
    // Avocado and Apple current, 'a' selects Avocado and a second 'a' wraps back to Apple. An
    // empty list skips the loop, so the modulo never divides by zero.
    if (!isEditable()) {
      // A character selects the next item that starts with it.
      if (c < 32) return true;
      const QString start = CharText(c);
      for (int i = 1; i <= count(); ++i) {
        const int index = (currentIndex() + i) % count();
        if (itemText(index).startsWith(start, Qt::CaseInsensitive)) {
          if (index != currentIndex()) {
            setCurrentIndex(index);
            Notify(CBN_SELCHANGE);
          }
          break;
        }
      }
      return true;
    }
    // Characters are inserted only while below the edit's max length, or when a selection will be
    // replaced.
    QLineEdit* edit = lineEdit();
    if (c == 8)
      edit->backspace();
    else if (c >= 32 && (edit->text().size() < edit->maxLength() || edit->hasSelectedText()))
      edit->insert(CharText(c));
    return true; // the edit reports its change itself
  }
  // The edit part's commands; a box without one does nothing.
  case WM_CUT:
    if (QLineEdit* edit = lineEdit()) edit->cut();
    return true;
  case WM_COPY:
    if (QLineEdit* edit = lineEdit()) edit->copy();
    return true;
  case WM_PASTE:
    if (QLineEdit* edit = lineEdit()) edit->paste();
    return true;
  // Both messages report whether the edit part can undo; only WM_UNDO then undoes. A box with no
  // edit part leaves Result unset.
  case WM_UNDO:
  case EM_CANUNDO:
    if (QLineEdit* edit = lineEdit()) {
      m.Result = edit->isUndoAvailable() ? 1 : 0;
      if (m.Msg == WM_UNDO) edit->undo();
    }
    return true;
  case WM_PAINT:
    return true;
  default:
    return MouseMessage(m);
  }
}

RP_IMPLEMENT_CLASS(TCustomComboBox, TWinControl) {}

// Any change to the item list reaches ItemsChanged, which rebuilds the widget's list.
TCustomComboBox::TCustomComboBox(TComponent* owner)
    : TWinControl(owner), items_(std::make_unique<TStringList>()) {
  SetControlStyle({csCaptureMouse, csSetCaption, csDoubleClicks, csFixedHeight});
  SetBounds(0, 0, 145, 21);
  SetTabStop(true);
  SetParentColor(false);
  TControl::SetColor(clWindow);
  items_->OnChange = TNotifyEvent(this, &TCustomComboBox::ItemsChanged);
}

// The handler is cleared so items_, destroyed after this body, never calls back into a combo box
// being destroyed.
TCustomComboBox::~TCustomComboBox() {
  items_->OnChange = TNotifyEvent();
}

QWidget* TCustomComboBox::CreateWindowWidget(QWidget* parentWidget) {
  return new ComboBridge(this, parentWidget);
}

// Signals stay blocked through the whole setup, so creating the window fires no OnChange. Boxes
// with an edit part (csDropDown, csSimple) are made editable before the items load. The stored
// text is restored only when no item is chosen. At least one item is always visible in the list.
void TCustomComboBox::CreateWnd() {
  auto* combo = static_cast<ComboBridge*>(Widget());
  const AnsiString text = textValue_;
  combo->blockSignals(true);
  combo->SetEditable(style_ == csDropDown || style_ == csSimple);
  ItemsChanged(nullptr);
  combo->setCurrentIndex(itemIndex_);
  if (combo->isEditable() && itemIndex_ < 0) combo->setEditText(ui_bridge::ToQString(text));
  combo->setMaxVisibleItems(std::max(1, dropDownCount_));
  combo->setFont(ui_graphics::ToQFont(*Font()));
  QPalette palette = combo->palette();
  palette.setColor(QPalette::Base, ui_graphics::ToQColor(Color()));
  palette.setColor(QPalette::Text, ui_graphics::ToQColor(Font()->Color()));
  palette.setColor(QPalette::Highlight, ui_graphics::ToQColor(clHighlight));
  palette.setColor(QPalette::HighlightedText, ui_graphics::ToQColor(clHighlightText));
  combo->setPalette(palette);
  combo->blockSignals(false);
}

// Does nothing before the widget exists; CreateWnd loads the items later. Rebuilds the widget's
// list, keeps the current index while it is still in range (else -1), and keeps the edit text.
// Restores the previous signal-blocking state, so inside CreateWnd signals stay blocked.
void TCustomComboBox::ItemsChanged(TObject*) {
  auto* combo = static_cast<ComboBridge*>(Widget());
  if (combo == nullptr) return;
  const bool blocked = combo->blockSignals(true);
  const QString text = combo->currentText();
  const int index = combo->currentIndex();
  combo->clear();
  QStringList list;
  for (int i = 0; i < items_->Count(); ++i)
    list << ui_bridge::ToQString(items_->Get(i));
  combo->addItems(list);
  combo->setCurrentIndex(index < combo->count() ? index : -1);
  if (combo->isEditable()) combo->setEditText(text);
  combo->blockSignals(blocked);
}

void TCustomComboBox::SetItems(TStrings* value) {
  items_->Assign(value);
}

// Reads the live index when a widget exists, and the stored one otherwise.
int TCustomComboBox::ItemIndex() {
  if (auto* combo = static_cast<ComboBridge*>(Widget())) return combo->currentIndex();
  return itemIndex_;
}

// Any index outside -1..count-1 becomes -1; with 3 items, 5 selects none. Before the widget
// exists, the stored text follows the chosen item.
void TCustomComboBox::SetItemIndex(int value) {
  if (value < -1 || value >= items_->Count()) value = -1;
  itemIndex_ = value;
  if (auto* combo = static_cast<ComboBridge*>(Widget())) {
    const bool blocked = combo->blockSignals(true);
    combo->setCurrentIndex(value);
    if (value < 0 && combo->isEditable()) combo->setEditText(QString());
    combo->blockSignals(blocked);
  } else {
    textValue_ = value >= 0 ? items_->Get(value) : AnsiString();
  }
}

bool TCustomComboBox::DroppedDown() {
  auto* combo = static_cast<ComboBridge*>(Widget());
  return combo != nullptr && combo->Dropped();
}

// Creates the widget first, and does nothing when the list is already in the requested state.
void TCustomComboBox::SetDroppedDown(bool value) {
  HandleNeeded();
  auto* combo = static_cast<ComboBridge*>(Widget());
  if (combo == nullptr || combo->Dropped() == value) return;
  if (value)
    combo->showPopup();
  else
    combo->hidePopup();
}

// The style decides whether the box is editable, which only CreateWnd applies, so the window is
// recreated.
void TCustomComboBox::SetStyle(TComboBoxStyle value) {
  if (style_ == value) return;
  style_ = value;
  RecreateWnd();
}

// The widget always shows at least one item, even for 0 or a negative count.
void TCustomComboBox::SetDropDownCount(int value) {
  dropDownCount_ = value;
  if (auto* combo = static_cast<ComboBridge*>(Widget()))
    combo->setMaxVisibleItems(std::max(1, value));
}

// Negative values are stored as 0, and 0 means 32767 for the edit part; a box without an edit part
// keeps only the stored value.
void TCustomComboBox::SetMaxLength(int value) {
  maxLength_ = std::max(0, value);
  if (auto* combo = static_cast<ComboBridge*>(Widget()))
    if (QLineEdit* edit = combo->lineEdit())
      edit->setMaxLength(maxLength_ == 0 ? 32767 : maxLength_);
}

// A box without an edit part reports 0.
int TCustomComboBox::SelLength() {
  if (auto* combo = static_cast<ComboBridge*>(Widget()))
    if (QLineEdit* edit = combo->lineEdit()) return static_cast<int>(edit->selectedText().size());
  return 0;
}

void TCustomComboBox::SetSorted(bool value) {
  sorted_ = value;
  items_->SetSorted(value);
}

void TCustomComboBox::Change() {
  if (ComponentState().Contains(csLoading)) return;
  OnChange(this);
}

// Both selection and edit changes raise Change. CN_COMMAND is not passed to the base class.
void TCustomComboBox::Dispatch(TMessage& m) {
  switch (m.Msg) {
  case CN_COMMAND:
    switch (m.WParamHi()) {
    case CBN_SELCHANGE:
    case CBN_EDITCHANGE:
      Change();
      break;
    case CBN_DROPDOWN:
      DropDown();
      break;
    case CBN_CLOSEUP:
      CloseUp();
      break;
    default:
      break;
    }
    return;
  case CM_FONTCHANGED:
  case CM_COLORCHANGED:
    ReapplyWindow();
    TWinControl::Dispatch(m);
    return;
  default:
    TWinControl::Dispatch(m);
    return;
  }
}

// Registers the combo's properties and its OnChange, OnCloseUp and OnDropDown events.
RP_IMPLEMENT_CLASS(TComboBox, TCustomComboBox) {
  ui_published::Control(c);
  c.Property("DropDownCount", &TComboBox::DropDownCount, &TComboBox::SetDropDownCount);
  c.Property("DroppedDown", &TComboBox::DroppedDown, &TComboBox::SetDroppedDown);
  c.Property("ItemIndex", &TComboBox::ItemIndex, &TComboBox::SetItemIndex);
  c.Property("Items", &TComboBox::Items, &TComboBox::SetItems);
  c.Property("MaxLength", &TComboBox::MaxLength, &TComboBox::SetMaxLength);
  c.Property("Sorted", &TComboBox::Sorted, &TComboBox::SetSorted);
  c.Property("Style", &TComboBox::Style, &TComboBox::SetStyle, kComboBoxStyleNames);
  c.Property("Text", &TComboBox::Text, &TComboBox::SetText, "TCaption");
  c.template Event<void(TObject*)>("OnChange", "TNotifyEvent", &TComboBox::OnChange);
  c.template Event<void(TObject*)>("OnCloseUp", "TNotifyEvent", &TComboBox::OnCloseUp);
  c.template Event<void(TObject*)>("OnDropDown", "TNotifyEvent", &TComboBox::OnDropDown);
}

TComboBox::TComboBox(TComponent* owner) : TCustomComboBox(owner) {}
