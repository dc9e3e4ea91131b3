// Label, edit, push button and check box.
#include "platform/ui/StdCtrls.h"

#include "platform/rtl/CodePages.h"
#include "platform/ui/BridgeWidget.h"
#include "platform/ui/Forms.h"
#include "platform/ui/KeyPipeline.h"
#include "platform/ui/Published.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPalette>
#include <QtWidgets/QLineEdit>

#include <cstring>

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

void TCustomLabel::SetWordWrap(bool value) {
  if (wordWrap_ == value) return;
  wordWrap_ = value;
  AdjustBounds();
  Invalidate();
}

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
  focusControl_ = value;
  if (value != nullptr) value->FreeNotification(this);
}

void TCustomLabel::Notification(TComponent* component, TOperation operation) {
  TGraphicControl::Notification(component, operation);
  if (operation == opRemove && component == focusControl_) focusControl_ = nullptr;
}

void TCustomLabel::SetAutoSize(bool value) {
  TControl::SetAutoSize(value);
  AdjustBounds();
}

void TCustomLabel::DoDrawText(TRect& rect, unsigned flags) {
  AnsiString text = GetLabelText();
  if ((flags & DT_CALCRECT) && (text.empty() || (showAccelChar_ && text == "&"))) text += ' ';
  if (!showAccelChar_) flags |= DT_NOPREFIX;
  TCanvas* canvas = Canvas();
  canvas->Font()->Assign(Font());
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
  if (text.empty() || (showAccelChar_ && text == "&")) text += ' ';
  unsigned flags = DT_EXPANDTABS | DT_CALCRECT | (wordWrap_ ? unsigned(DT_WORDBREAK) : 0u) |
                   (showAccelChar_ ? 0u : unsigned(DT_NOPREFIX));
  canvas->RequiredState({csHandleValid, csFontValid});
  DrawText(canvas->Handle(), text, rect, flags);
  int x = Left();
  if (alignment_ == taRightJustify) x += Width() - rect.Right;
  SetBounds(x, Top(), rect.Right, rect.Bottom);
}

void TCustomLabel::Dispatch(TMessage& m) {
  switch (m.Msg) {
  case CM_TEXTCHANGED:
  case CM_FONTCHANGED:
    Invalidate();
    AdjustBounds();
    return;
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

RP_IMPLEMENT_CLASS(TLabel, TCustomLabel) {
  ui_published::Geometry(c);
  ui_published::Look(c);
  ui_published::MouseEvents(c);
  c.Property("Alignment", &TLabel::Alignment, &TLabel::SetAlignment, "TAlignment",
             {"taLeftJustify", "taRightJustify", "taCenter"});
  c.Property("AutoSize", &TLabel::AutoSize, &TLabel::SetAutoSize);
  c.Property("FocusControl", &TLabel::FocusControl, &TLabel::SetFocusControl);
  c.Property("Layout", &TLabel::Layout, &TLabel::SetLayout, "TTextLayout",
             {"tlTop", "tlCenter", "tlBottom"});
  c.Property("ShowAccelChar", &TLabel::ShowAccelChar, &TLabel::SetShowAccelChar);
  c.Property("Transparent", &TLabel::Transparent, &TLabel::SetTransparent);
  c.Property("WordWrap", &TLabel::WordWrap, &TLabel::SetWordWrap);
}

TLabel::TLabel(TComponent* owner) : TCustomLabel(owner) {}

// ---------------------------------------------------------------------------------------------
// Edit

class EditBridge final : public ui_bridge::BridgeWidget<QLineEdit> {
public:
  EditBridge(TCustomEdit* control, QWidget* parent) : BridgeWidget<QLineEdit>(control, parent) {
    setFrame(false);
    QObject::connect(this, &QLineEdit::textChanged, [this](const QString&) {
      if (TWinControl* c = Control()) c->Perform(CN_COMMAND, MakeWParam(0, EN_CHANGE), 0);
    });
  }
  bool IsNative() const override { return true; }
  bool NativeMessage(TMessage& m) override;

protected:
  bool IsNativeClass() const override { return true; }

private:
  void Key(QEvent::Type type, int qtKey, const QString& text) {
    Qt::KeyboardModifiers mods;
    if (GetKeyState(VK_SHIFT) < 0) mods |= Qt::ShiftModifier;
    if (GetKeyState(VK_CONTROL) < 0) mods |= Qt::ControlModifier;
    QKeyEvent event(type, qtKey, mods, text);
    if (type == QEvent::KeyPress)
      keyPressEvent(&event);
    else
      keyReleaseEvent(&event);
  }
  void Mouse(TMessage& m) {
    QEvent* native = ui_bridge::CurrentNativeEvent();
    auto* me = dynamic_cast<QMouseEvent*>(native);
    if (me == nullptr) {
      QPoint local = QPoint(m.XPos(), m.YPos()) + ClientOffset();
      QEvent::Type type = m.Msg == WM_MOUSEMOVE ? QEvent::MouseMove
                          : (m.Msg == WM_LBUTTONUP || m.Msg == WM_RBUTTONUP)
                              ? QEvent::MouseButtonRelease
                          : m.Msg == WM_LBUTTONDBLCLK ? QEvent::MouseButtonDblClick
                                                      : QEvent::MouseButtonPress;
      Qt::MouseButton button = (m.Msg == WM_RBUTTONDOWN || m.Msg == WM_RBUTTONUP) ? Qt::RightButton
                               : m.Msg == WM_MOUSEMOVE                            ? Qt::NoButton
                                                                                  : Qt::LeftButton;
      Qt::MouseButtons buttons = (m.WParam & MK_LBUTTON) ? Qt::LeftButton : Qt::NoButton;
      QMouseEvent synthetic(type, local, mapToGlobal(local), button, buttons, Qt::NoModifier);
      Deliver(&synthetic);
      return;
    }
    Deliver(me);
  }
  void Deliver(QMouseEvent* e) {
    switch (e->type()) {
    case QEvent::MouseButtonPress:
      mousePressEvent(e);
      break;
    case QEvent::MouseButtonRelease:
      mouseReleaseEvent(e);
      break;
    case QEvent::MouseButtonDblClick:
      mouseDoubleClickEvent(e);
      break;
    default:
      mouseMoveEvent(e);
      break;
    }
  }
};

bool EditBridge::NativeMessage(TMessage& m) {
  switch (m.Msg) {
  case WM_GETTEXT: {
    AnsiString value = ui_bridge::FromQString(text());
    auto* buffer = reinterpret_cast<char*>(m.LParam);
    std::size_t size = m.WParam;
    if (buffer == nullptr || size == 0) {
      m.Result = 0;
      return true;
    }
    std::size_t n = std::min(size - 1, value.size());
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    m.Result = static_cast<LRESULT>(n);
    return true;
  }
  case WM_GETTEXTLENGTH:
    m.Result = static_cast<LRESULT>(text().size());
    return true;
  case WM_SETTEXT: {
    const char* value = reinterpret_cast<const char*>(m.LParam);
    setText(ui_bridge::ToQString(value != nullptr ? AnsiString(value) : AnsiString()));
    setModified(false);
    m.Result = 1;
    return true;
  }
  case WM_GETDLGCODE:
    m.Result = DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
    return true;
  case WM_KEYDOWN:
  case WM_SYSKEYDOWN: {
    auto* native = dynamic_cast<QKeyEvent*>(ui_bridge::CurrentNativeEvent());
    const int vk = m.CharCode();
    if (vk == VK_BACK) return true; // Backspace works through its character
    if (native != nullptr && native->type() == QEvent::KeyPress &&
        key_pipeline::VirtualKeyFromQt(native->key()) == vk) {
      // A typing key types through WM_CHAR; with Alt it is an accelerator (WM_SYSCHAR) and
      // types nothing.
      const bool typing = !native->text().isEmpty() && native->text()[0].isPrint() &&
                          !(native->modifiers() & Qt::ControlModifier);
      const bool altLetter = (native->modifiers() & Qt::AltModifier) &&
                             !(native->modifiers() & Qt::ControlModifier) &&
                             ((native->key() >= Qt::Key_A && native->key() <= Qt::Key_Z) ||
                              (native->key() >= Qt::Key_0 && native->key() <= Qt::Key_9));
      if (!typing && !altLetter) keyPressEvent(native);
    } else if (int qtKey = key_pipeline::QtKeyFromVirtualKey(vk)) {
      Key(QEvent::KeyPress, qtKey, QString());
    }
    return true;
  }
  case WM_KEYUP:
  case WM_SYSKEYUP: {
    if (int qtKey = key_pipeline::QtKeyFromVirtualKey(m.CharCode()))
      Key(QEvent::KeyRelease, qtKey, QString());
    return true;
  }
  case WM_CHAR: {
    const auto c = static_cast<unsigned char>(m.CharCode());
    if (c == 8)
      Key(QEvent::KeyPress, Qt::Key_Backspace, QString());
    else if (c >= 32 && !isReadOnly())
      insert(QString(QChar(static_cast<char16_t>(AnsiCharToWide(static_cast<char>(c))))));
    return true;
  }
  case WM_LBUTTONDOWN:
  case WM_LBUTTONDBLCLK:
    // The edit takes the focus when clicked, as the platform's edit does.
    if (Control() != nullptr && GetFocus() != ui_bridge::HandleOf(this))
      ::SetFocus(ui_bridge::HandleOf(this));
    if (Control() != nullptr) Mouse(m);
    return true;
  case WM_LBUTTONUP:
  case WM_MOUSEMOVE:
  case WM_RBUTTONDOWN:
  case WM_RBUTTONUP:
    Mouse(m);
    return true;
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
  case EM_REPLACESEL: {
    const char* value = reinterpret_cast<const char*>(m.LParam);
    insert(ui_bridge::ToQString(value != nullptr ? AnsiString(value) : AnsiString()));
    return true;
  }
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
    setMaxLength(m.WParam == 0 ? 32767 : static_cast<int>(m.WParam));
    return true;
  case EM_SETMARGINS: {
    QMargins margins = textMargins();
    if (m.WParam & EC_LEFTMARGIN) margins.setLeft(m.LParamLo());
    if (m.WParam & EC_RIGHTMARGIN) margins.setRight(m.LParamHi());
    setTextMargins(margins);
    return true;
  }
  case EM_GETMARGINS:
    m.Result = MakeLParam(textMargins().left(), textMargins().right());
    return true;
  case EM_SETRECT:
  case EM_SETRECTNP: {
    // The formatting rectangle becomes margins around the text area.
    auto* r = reinterpret_cast<const TRect*>(m.LParam);
    if (r != nullptr && Control() != nullptr) {
      TRect client = Control()->ClientRect();
      setTextMargins(std::max(0, r->Left), std::max(0, r->Top),
                     std::max(0, client.Right - r->Right), std::max(0, client.Bottom - r->Bottom));
    }
    return true;
  }
  case EM_GETRECT: {
    auto* r = reinterpret_cast<TRect*>(m.LParam);
    if (r != nullptr && Control() != nullptr) {
      TRect client = Control()->ClientRect();
      QMargins mm = textMargins();
      *r = Rect(mm.left(), mm.top(), client.Right - mm.right(), client.Bottom - mm.bottom());
    }
    return true;
  }
  case EM_SCROLLCARET:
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
  case WM_CLEAR:
    del();
    return true;
  case WM_PAINT:
    return true; // the native picture is already there
  default:
    return false;
  }
}

RP_IMPLEMENT_CLASS(TCustomEdit, TWinControl) {}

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

void TCustomEdit::CreateWnd() {
  auto* edit = static_cast<EditBridge*>(Widget());
  edit->blockSignals(true);
  edit->setText(ui_bridge::ToQString(textValue_));
  edit->blockSignals(false);
  edit->setMaxLength(maxLength_ == 0 ? 32767 : maxLength_);
  edit->setReadOnly(readOnly_);
  edit->setEchoMode(passwordChar_ != 0 ? QLineEdit::Password : QLineEdit::Normal);
  TRect insets = NonClientInsets();
  edit->setContentsMargins(insets.Left, insets.Top, insets.Right, insets.Bottom);
  edit->setFont(ui_graphics::ToQFont(*Font()));
  QPalette palette = edit->palette();
  palette.setColor(QPalette::Base, ui_graphics::ToQColor(Color()));
  palette.setColor(QPalette::Window, ui_graphics::ToQColor(Color()));
  palette.setColor(QPalette::Text, ui_graphics::ToQColor(Font()->Color()));
  // A disabled edit writes its text in the grey text colour whatever its font says.
  palette.setColor(QPalette::Disabled, QPalette::Text, ui_graphics::ToQColor(clGrayText));
  palette.setColor(QPalette::Highlight, ui_graphics::ToQColor(clHighlight));
  palette.setColor(QPalette::HighlightedText, ui_graphics::ToQColor(clHighlightText));
  edit->setPalette(palette);
  AdjustHeight();
}

void TCustomEdit::AdjustHeight() {
  if (!AutoSize()) return;
  TBitmap scratch;
  scratch.SetSize(1, 1);
  scratch.Canvas()->Font()->Assign(Font());
  int textHeight = scratch.Canvas()->TextHeight("Wg");
  int frame = BorderStyle() == bsSingle ? (Ctl3D() ? 8 : 6) : 2;
  SetHeight(textHeight + frame);
}

void TCustomEdit::Change() {
  if (ComponentState().Contains(csLoading)) return;
  OnChange(this);
}

void TCustomEdit::DoEnter() {
  if (autoSelect_ && !ControlState().Contains(csLButtonDown)) SelectAll();
  TWinControl::DoEnter();
}

void TCustomEdit::Dispatch(TMessage& m) {
  switch (m.Msg) {
  case CN_COMMAND:
    if (m.WParamHi() == EN_CHANGE) Change();
    return;
  case CM_FONTCHANGED:
    if (QWidget* w = Widget()) w->setFont(ui_graphics::ToQFont(*Font()));
    if (Widget() != nullptr) CreateWnd();
    TWinControl::Dispatch(m);
    return;
  case CM_COLORCHANGED:
    if (Widget() != nullptr) CreateWnd();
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

void TCustomEdit::SetMaxLength(int value) {
  maxLength_ = value;
  if (Widget() != nullptr) Perform(EM_LIMITTEXT, static_cast<WPARAM>(value), 0);
}

void TCustomEdit::SetReadOnly(bool value) {
  readOnly_ = value;
  if (Widget() != nullptr) Perform(EM_SETREADONLY, value ? 1 : 0, 0);
}

void TCustomEdit::SetPasswordChar(char value) {
  passwordChar_ = value;
  if (Widget() != nullptr) CreateWnd();
}

void TCustomEdit::SetCharCase(TEditCharCase value) {
  charCase_ = value;
  if (value == ecUpperCase) SetText(AnsiUpperCase(Text()));
  if (value == ecLowerCase) SetText(AnsiLowerCase(Text()));
}

bool TCustomEdit::Modified() {
  return Widget() != nullptr && Perform(EM_GETMODIFY, 0, 0) != 0;
}
void TCustomEdit::SetModified(bool value) {
  if (Widget() != nullptr) Perform(EM_SETMODIFY, value ? 1 : 0, 0);
}

int TCustomEdit::SelStart() {
  HandleNeeded();
  std::uint32_t start = 0, end = 0;
  Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return static_cast<int>(start);
}

void TCustomEdit::SetSelStart(int value) {
  HandleNeeded();
  Perform(EM_SETSEL, static_cast<WPARAM>(value), value);
}

int TCustomEdit::SelLength() {
  HandleNeeded();
  std::uint32_t start = 0, end = 0;
  Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return static_cast<int>(end - start);
}

void TCustomEdit::SetSelLength(int value) {
  int start = SelStart();
  Perform(EM_SETSEL, static_cast<WPARAM>(start), start + value);
}

AnsiString TCustomEdit::SelText() {
  AnsiString text = Text();
  int start = SelStart(), length = SelLength();
  if (start < 0 || start > static_cast<int>(text.size())) return {};
  return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
}

void TCustomEdit::SetSelText(const AnsiString& value) {
  HandleNeeded();
  Perform(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(value.c_str()));
}

void TCustomEdit::SelectAll() {
  HandleNeeded();
  Perform(EM_SETSEL, 0, -1);
}

void TCustomEdit::Clear() {
  SetText("");
}
void TCustomEdit::ClearSelection() {
  Perform(WM_CLEAR, 0, 0);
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
bool TCustomEdit::CanUndo() {
  return Perform(EM_CANUNDO, 0, 0) != 0;
}

RP_IMPLEMENT_CLASS(TEdit, TCustomEdit) {
  ui_published::Geometry(c);
  ui_published::Look(c);
  ui_published::MouseEvents(c);
  ui_published::FocusAndKeys(c);
  c.Property("AutoSelect", &TEdit::AutoSelect, &TEdit::SetAutoSelect);
  c.Property("AutoSize", &TEdit::AutoSize, &TEdit::SetAutoSize);
  c.Property("CharCase", &TEdit::CharCase, &TEdit::SetCharCase, "TEditCharCase",
             {"ecNormal", "ecUpperCase", "ecLowerCase"});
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
  case WM_LBUTTONUP: {
    bool completed = mouseDown_ && PtInRect(ClientRect(), Point(m.XPos(), m.YPos()));
    mouseDown_ = false;
    pressed_ = false;
    Invalidate();
    TWinControl::Dispatch(m);
    if (completed) PressCompleted();
    return true;
  }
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
  ui_published::Geometry(c);
  ui_published::Look(c);
  ui_published::MouseEvents(c);
  ui_published::FocusAndKeys(c);
  c.Property("Cancel", &TButton::Cancel, &TButton::SetCancel);
  c.Property("Default", &TButton::Default, &TButton::SetDefault);
  c.Property("ModalResult", &TButton::ModalResult, &TButton::SetModalResult, "TModalResult");
}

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

void TButton::Click() {
  if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(modalResult_);
  TButtonControl::Click();
}

void TButton::Dispatch(TMessage& m) {
  if (TrackPress(m)) return;
  switch (m.Msg) {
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
    if (IsAccel(static_cast<char>(m.CharCode()), Caption()) && CanFocus()) {
      Click();
      m.Result = 1;
    }
    return;
  case CM_FOCUSCHANGED: {
    auto* sender = reinterpret_cast<TWinControl*>(m.LParam);
    active_ = dynamic_cast<TButton*>(sender) != nullptr ? sender == this : default_;
    Invalidate();
    TButtonControl::Dispatch(m);
    return;
  }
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
  if (Focused()) {
    TRect focus = r;
    InflateRect(focus, -4, -4);
    DrawFocusRect(dc, focus);
  }
  canvas.SetHandle(nullptr);
}

RP_IMPLEMENT_CLASS(TCustomCheckBox, TButtonControl) {}

TCustomCheckBox::TCustomCheckBox(TComponent* owner) : TButtonControl(owner) {
  SetControlStyle({csSetCaption, csDoubleClicks, csCaptureMouse});
  SetBounds(0, 0, 97, 17);
  SetTabStop(true);
}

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
  case BM_SETCHECK:
    SetState(m.WParam == BST_CHECKED         ? cbChecked
             : m.WParam == BST_INDETERMINATE ? cbGrayed
                                             : cbUnchecked);
    return;
  case BM_CLICK:
    Toggle();
    return;
  default:
    TButtonControl::Dispatch(m);
    return;
  }
}

void TCustomCheckBox::PaintWindow(HDC dc) {
  TRect client = ClientRect();
  FillRect(dc, client, Color());
  const int box = 13;
  const bool boxLeft = alignment_ == taRightJustify;
  int top = (client.Height() - box) / 2;
  TRect boxRect = boxLeft ? Bounds(0, top, box, box) : Bounds(client.Right - box, top, box, box);
  TRect edge = boxRect;
  DrawEdge(dc, edge, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  FillRect(dc, edge, Pressed() || !Enabled() ? clBtnFace : clWindow);
  if (state_ != cbUnchecked) {
    TColor mark = state_ == cbGrayed || !Enabled() ? clBtnShadow : clWindowText;
    // The platform's tick: a 7 x 7 hook of three-pixel-high strokes.
    int x = edge.Left + 1, y = edge.Top + 3;
    for (int i = 0; i < 7; ++i) {
      int dy = i < 3 ? i : 4 - i;
      FillRect(dc, Bounds(x + i, y + dy + (i < 3 ? 0 : 0), 1, 3), mark);
    }
  }
  TCanvas canvas;
  canvas.SetHandle(dc);
  canvas.Font()->Assign(Font());
  canvas.Brush()->SetStyle(bsClear);
  canvas.RequiredState({csHandleValid, csFontValid, csBrushValid});
  TRect text = boxLeft ? Rect(box + 4, 0, client.Right, client.Bottom)
                       : Rect(0, 0, client.Right - box - 4, client.Bottom);
  AnsiString caption = Caption();
  if (!Enabled()) SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(clGrayText)));
  TRect measured = text;
  DrawText(dc, caption, measured, DT_SINGLELINE | DT_CALCRECT);
  DrawText(dc, caption, text, DT_SINGLELINE | DT_VCENTER | (boxLeft ? DT_LEFT : DT_RIGHT));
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

RP_IMPLEMENT_CLASS(TCheckBox, TCustomCheckBox) {
  ui_published::Geometry(c);
  ui_published::Look(c);
  ui_published::MouseEvents(c);
  ui_published::FocusAndKeys(c);
  c.Property("AllowGrayed", &TCheckBox::AllowGrayed, &TCheckBox::SetAllowGrayed);
  c.Property("Checked", &TCheckBox::Checked, &TCheckBox::SetChecked);
  c.Property("State", &TCheckBox::State, &TCheckBox::SetState, "TCheckBoxState",
             {"cbUnchecked", "cbChecked", "cbGrayed"});
  c.Property("Alignment", &TCheckBox::Alignment, &TCheckBox::SetAlignment, "TLeftRight",
             {"taLeftJustify", "taRightJustify", "taCenter"});
}

TCheckBox::TCheckBox(TComponent* owner) : TCustomCheckBox(owner) {}
