/*
 * Implements a family of edit fields, each built on the one before. The base edit validates when
 * the focus leaves and shows one error balloon shared by the whole application. The masked edit
 * sends typing, deleting, cutting and pasting through a compiled edit mask. The choice edit adds a
 * side button, an optional check glyph, a painted frame, and dragging of selected text to another
 * choice edit. The combo box opens a popup list over its own string items. Each level's Dispatch
 * handles its own messages and hands the rest to its base; the balloon, its owning edit and a
 * message filter that posts DCM_ERRORHINT 0 to hide it are file-level state shared by every edit.
 */
#include "common/DCChoice.h"

#include "common/DCPopupWindow.h"
#include "common/IEditButton.h"
#include "common/IEditTools.h"
#include "platform/rtl/CodePages.h"
#include "platform/ui/Forms.h"

#include <algorithm>

// These classes publish no properties of their own.
RP_IMPLEMENT_CLASS(TDCCustomEdit, TCustomEdit) {}
RP_IMPLEMENT_CLASS(TDCCustomMaskEdit, TDCCustomEdit) {}
RP_IMPLEMENT_CLASS(TDCParentEdit, TDCCustomMaskEdit) {}
// What the colour skins set on the choice edit and its combo box.
RP_IMPLEMENT_CLASS(TDCCustomChoiceEdit, TDCParentEdit) {
  using T = TDCCustomChoiceEdit;
  c.Property("Color", &T::Color, &T::SetColor, "TColor");
  c.Property("DrawStyle", &T::DrawStyle, &T::SetDrawStyle, kControlStyleNames);
  c.Property("Visible", &T::Visible, &T::SetVisible);
}
RP_IMPLEMENT_CLASS(TDCChoiceEdit, TDCCustomChoiceEdit) {}

namespace {

// The one error balloon of the application, the edit it speaks for, and the message filter
// that hides it when the user goes on.
std::unique_ptr<TDCMessageWindow> g_balloon;
// Null whenever no edit's error is shown. Every handler compares it with this, so only the owning
// edit reuses or hides the balloon.
TDCCustomEdit* g_balloonOwner = nullptr;
// A value of -1 means no filter is installed; any other value is the id AddMessageFilter returned,
// which is needed to remove it.
int g_balloonHook = -1;

// The filter is removed and the id reset, so a second call does nothing. The application is asked
// through ExistingApplication, and when that gives null the id is still cleared.
void RemoveBalloonHook() {
  if (g_balloonHook >= 0) {
    if (TApplication* application = ExistingApplication())
      application->RemoveMessageFilter(g_balloonHook);
    g_balloonHook = -1;
  }
}

void InstallBalloonHook() {
  // One filter at a time: while one is installed, later calls keep it.
  if (g_balloonHook >= 0) return;
  // The filter posts rather than hides at once, so the balloon closes after the current message is
  // handled. The posted DCM_ERRORHINT with WParam 0 makes the owner's Dispatch call HideErrorHint.
  g_balloonHook = Application()->AddMessageFilter([](TMsg& msg) {
    switch (msg.message) {
    case WM_CHAR:
    case WM_COMMAND:
    case CM_ACTIVATE:
    case CM_DEACTIVATE:
    case CM_APPKEYDOWN:
    case CM_APPSYSCOMMAND:
      // The handle is checked as well, since the owner object may still exist after its window is
      // gone.
      if (g_balloonOwner && g_balloonOwner->HandleAllocated())
        PostMessage(g_balloonOwner->Handle(), DCM_ERRORHINT, 0, 0);
      break;
    default:
      break;
    }
  });
}

// GetKeyState sets the high bit, read here as a negative value, when the key was down as the
// current message was sent.
bool ShiftDown() {
  return GetKeyState(VK_SHIFT) < 0;
}

} // namespace

// Gives the user's message for an error code. For a mask mismatch, a space and the edit's mask as
// set through SetEditMask are appended. Any other code gives an empty text, for which
// ShowErrorHint shows no balloon.
AnsiString DCErrorText(int errorCode, const AnsiString& editMask) {
  // The texts the original left empty, so that a field could keep the focus with no word of
  // why; each code has its own message now.
  switch (errorCode) {
  case DCERR_EMPTYNOTALLOWED:
    return Utf8ToAnsi("Bitte geben Sie einen Wert ein.");
  case DCERR_NOTINLIST:
    return Utf8ToAnsi("Bitte wählen Sie einen Eintrag aus der Liste.");
  case DCERR_MASKMISMATCH:
    return Utf8ToAnsi("Die Eingabe passt nicht zur Eingabemaske:") + " " + editMask;
  default:
    return AnsiString();
  }
}

// ---------------------------------------------------------------------------------------------

TDCCustomEdit::TDCCustomEdit(TComponent* owner) : TCustomEdit(owner) {
  // csFixedHeight is removed, so the edit's height can be set freely.
  TControlStyle style = ControlStyle();
  style.Exclude(csFixedHeight);
  SetControlStyle(style);
}

// An edit freed while its error shows takes the balloon and the filter with it, so neither refers
// to a freed edit.
TDCCustomEdit::~TDCCustomEdit() {
  if (g_balloonOwner == this) HideErrorHint();
}

// Both accessors read the file-level state, so every edit sees the same balloon and owner.
TDCMessageWindow* TDCCustomEdit::ErrorBalloon() {
  return g_balloon.get();
}

TDCCustomEdit* TDCCustomEdit::ErrorBalloonOwner() {
  return g_balloonOwner;
}

// A new alignment needs a new window. The text is read before RecreateWnd and set again after it,
// and the edit rectangle is recomputed for the new window in between.
void TDCCustomEdit::SetAlignment(TAlignment value) {
  if (value == alignment_) return;
  alignment_ = value;
  const AnsiString text = Text();
  RecreateWnd();
  UpdateEditRect();
  SetText(text);
}

// Builds the default text for errorCode_, appending the mask only for masked edits, and then lets
// OnGetErrorHint change it. An empty or all-blank result stops ShowErrorHint from showing a
// balloon.
void TDCCustomEdit::BuildErrorHint() {
  const auto* masked = dynamic_cast<const TDCCustomMaskEdit*>(this);
  errorText_ = DCErrorText(errorCode_, masked ? masked->EditMask() : AnsiString());
  OnGetErrorHint(this, errorCode_, errorText_);
}

void TDCCustomEdit::DoShowError(TDCMessageWindow* balloon) {
  OnShowError(balloon);
}

// The base edit has no list. It only sends DCM_POPUP at once, or posts it when a window exists,
// and its own Dispatch ignores it. The combo box's Dispatch answers a WParam of 0 by closing its
// list.
void TDCCustomEdit::CloseUp(bool, bool immediate) {
  if (immediate)
    Perform(DCM_POPUP, 0, 0);
  else if (HandleAllocated())
    PostMessage(Handle(), DCM_POPUP, 0, 0);
}

// Update brackets nest. Only the outermost one clears changed_, and the fireChange of the latest
// call decides whether EndUpdate fires Change. Inside a bracket, Change only sets changed_.
void TDCCustomEdit::BeginUpdate(bool fireChange) {
  if (updateCounter_ == 0) changed_ = false;
  ++updateCounter_;
  fireAtEnd_ = fireChange;
}

// When the count reaches zero after a change and fireAtEnd_ is set, Change runs once; with the
// counter now zero, OnChange fires. changed_ is cleared on every call, at any level.
void TDCCustomEdit::EndUpdate() {
  if (updateCounter_ > 0) --updateCounter_;
  if (updateCounter_ == 0 && changed_ && fireAtEnd_) Change();
  changed_ = false;
}

// Nothing happens while the component is loading. Otherwise changed_ is set even when OnChange was
// held back, so EndUpdate knows there was a change.
void TDCCustomEdit::Change() {
  if (ComponentState().Contains(csLoading)) return;
  if (updateCounter_ == 0) OnChange(this);
  changed_ = true;
}

// Only adds to error. A field that is not editable, or an error already found, is left as it is.
// Text made only of spaces counts as empty.
void TDCCustomEdit::ValidateExit(bool& error) {
  if (!IsEditable() || error) return;
  if (!canEmpty_ && Trim(Text()).empty()) {
    errorCode_ = DCERR_EMPTYNOTALLOWED;
    error = true;
  }
}

// Runs when the focus leaves. It validates, lets OnKillFocus see the result, and then asks the
// form and then the parent through DCM_QUERYERROR whether the focus may go anyway. If an error
// remains, the focus is taken back, the balloon is posted and the platform's exit is skipped.
// Otherwise this edit's balloon is hidden and the exit goes on.
void TDCCustomEdit::CMExit(TMessage& m) {
  // An invisible edit is not validated: the focus leaves it without checks.
  if (!Visible()) {
    TCustomEdit::Dispatch(m);
    return;
  }
  // Cleared before validation, so a code left from an earlier exit does not carry over.
  errorCode_ = 0;
  bool error = false;
  ValidateExit(error);
  // OnKillFocus fires for an editable field, or for any field in which an error was found.
  if (IsEditable() || error) {
    OnKillFocus(this, error);
    if (error) {
      // The form, then the parent, may let the focus go despite the error.
      LRESULT answer = 0;
      if (TCustomForm* form = ParentForm())
        answer = form->Perform(DCM_QUERYERROR, reinterpret_cast<WPARAM>(this), 0);
      // The parent is asked only when the form gave no answer and the parent is not the form
      // itself, so the form is never asked twice.
      if (answer == 0 && Parent() && Parent() != ParentForm())
        answer = Parent()->Perform(DCM_QUERYERROR, reinterpret_cast<WPARAM>(this), 0);
      if (answer != 0) error = false;
    }
  }
  errorShown_ = error;
  if (error) {
    // A field that cannot take the focus back shows no balloon, though errorShown_ stays set.
    if (CanFocus()) {
      SetFocus();
      // Posted with WParam 1 and LParam 0. ShowErrorHint runs after the focus change has settled,
      // and a code of 0 keeps the errorCode_ that validation set.
      PostMessage(Handle(), DCM_ERRORHINT, 1, 0);
    }
    return; // the platform's exit and OnExit do not run
  }
  if (g_balloonOwner == this) HideErrorHint();
  // The selection collapses to a caret at position 1, so no text is left highlighted.
  if (HandleAllocated()) Perform(EM_SETSEL, 1, 1);
  TCustomEdit::Dispatch(m);
}

// Shows the error balloon under this edit, reusing the application's one balloon. Any open popup
// is closed first. If the balloon already shows the same text for this edit and is visible,
// nothing changes.
void TDCCustomEdit::ShowErrorHint(LPARAM code) {
  CloseUp(false, true);
  if (code != 0) errorCode_ = static_cast<int>(code);
  BuildErrorHint();
  if (Trim(errorText_).empty()) return;
  if (g_balloon && g_balloonOwner == this && g_balloon->Caption() == errorText_ &&
      g_balloon->Visible())
    return;
  if (g_balloon) {
    // A balloon shown for another edit, or with another text, is closed and reused rather than
    // made anew.
    g_balloon->ClosePopup();
  } else {
    g_balloon = std::make_unique<TDCMessageWindow>(nullptr);
  }
  TDCMessageWindow* balloon = g_balloon.get();
  balloon->SetOwnerControl(this);
  balloon->SetParent(this);
  balloon->SetAutoHide(true);
  balloon->SetDisplayTime(GetErrorHintTime());
  balloon->SetPlacement(PlaceAtClientPoint);
  balloon->SetShape(2);
  balloon->Font()->SetSize(8);
  // Placed at client point (5, Height - 9), keeping the balloon's current size.
  balloon->SetBounds(5, Height() - 9, balloon->Width(), balloon->Height());
  // The owner is set before DoShowError, so OnShowError handlers already see this edit as
  // ErrorBalloonOwner.
  g_balloonOwner = this;
  DoShowError(balloon);
  // The caption is set after OnShowError, so here the text is errorText_ whatever the handler did;
  // changing it is done in OnGetErrorHint.
  balloon->SetCaption(errorText_);
  balloon->SetKind(1);
  errorShown_ = true;
  balloon->Popup();
  InstallBalloonHook();
}

// Removes the filter and frees the balloon rather than only hiding it, so the next error builds a
// new one. It clears errorShown_ only on the edit it is called on.
void TDCCustomEdit::HideErrorHint() {
  RemoveBalloonHook();
  if (g_balloon) {
    g_balloon->ClosePopup();
    g_balloon.reset();
  }
  g_balloonOwner = nullptr;
  errorShown_ = false;
}

// Handles Return and Escape typed into the field. If this edit's balloon carries buttons, it takes
// the key and closes. Otherwise Escape first undoes the last edit, the control is asked through
// CM_WANTSPECIALKEY, and if it does not want the key the form gets it as a dialog key. Any other
// character returns false and takes the default path.
bool TDCCustomEdit::HandleReturnOrEscape(TMessage& m) {
  const char c = static_cast<char>(m.CharCode());
  if (c != '\r' && c != '\x1b') return false;
  if (g_balloon && g_balloonOwner == this && g_balloon->Buttons()->Count() > 0) {
    HideErrorHint();
    return true;
  }
  if (c == '\x1b') Perform(EM_UNDO, 0, 0);
  if (Perform(CM_WANTSPECIALKEY, static_cast<WPARAM>(c == '\r' ? VK_RETURN : VK_ESCAPE), 0) == 0)
    if (TCustomForm* form = ParentForm())
      form->Perform(CM_DIALOGKEY, static_cast<WPARAM>(c == '\r' ? VK_RETURN : VK_ESCAPE), 0);
  return true;
}

void TDCCustomEdit::Dispatch(TMessage& m) {
  switch (m.Msg) {
  case CM_EXIT:
    CMExit(m);
    return;
  case DCM_ERRORHINT:
    // WParam 1 shows the balloon, with LParam as the error code (0 keeps the current one). Any
    // other value hides the balloon, but only when this edit owns it.
    if (m.WParam == 1)
      ShowErrorHint(m.LParam);
    else if (g_balloon && g_balloonOwner == this)
      HideErrorHint();
    return;
  // Ignored here. Subclasses with a popup, such as the combo box, handle DCM_POPUP in their own
  // Dispatch before calling this one.
  case DCM_POPUP:
  case DCM_QUERYERROR:
    return;
  case WM_DESTROY:
    // Any edit's window going frees the application's balloon: it may be this window's child,
    // or speak for a field that is going with the same form.
    if (g_balloonOwner != nullptr) {
      // The owner hides the balloon, which also clears its errorShown_. With no owner, a leftover
      // balloon is freed without touching any edit.
      g_balloonOwner->HideErrorHint();
    } else if (g_balloon) {
      RemoveBalloonHook();
      g_balloon.reset();
    }
    break;
  case WM_CHAR:
    // When DoKeyPress reports the character handled, neither Return/Escape handling nor the
    // default handler sees it.
    if (DoKeyPress(m)) return;
    if (HandleReturnOrEscape(m)) return;
    DefaultHandler(m);
    return;
  case WM_GETDLGCODE:
    // A multi-line edit window: Return and Escape come to the field.
    TCustomEdit::Dispatch(m);
    m.Result |= DLGC_WANTALLKEYS;
    return;
  // When the notice comes from the balloon itself, a balloon without buttons is hidden later
  // through a posted message; one with buttons stays until a button or Return/Escape closes it. A
  // notice from any other control hides the balloon at once.
  case CM_CANCELMODE:
    if (g_balloon && g_balloonOwner == this) {
      auto* sender = reinterpret_cast<TControl*>(m.LParam);
      if (sender == g_balloon.get()) {
        if (g_balloon->Buttons()->Count() == 0) PostMessage(Handle(), DCM_ERRORHINT, 0, 0);
      } else {
        HideErrorHint();
      }
    }
    TCustomEdit::Dispatch(m);
    return;
  default:
    break;
  }
  TCustomEdit::Dispatch(m);
}

// ---------------------------------------------------------------------------------------------

TDCCustomMaskEdit::TDCCustomMaskEdit(TComponent* owner) : TDCCustomEdit(owner) {}

// Compiles the mask and replaces the text with the mask's empty template, so any text typed before
// is dropped.
void TDCCustomMaskEdit::SetEditMask(const AnsiString& value) {
  editMask_ = value;
  CompileEditMask(value, mask_);
  ResetMaskText();
}

// An unmasked edit gets an empty text. A masked one gets the template, with the caret where
// MaskTemplate placed it.
void TDCCustomMaskEdit::ResetMaskText() {
  int caret = 0;
  SetText(IsMasked() ? MaskTemplate(mask_, caret) : AnsiString());
  if (HandleAllocated()) Perform(EM_SETSEL, static_cast<WPARAM>(caret), caret);
}

// A mask mismatch keeps its balloon for 4000 ms; every other code uses the base edit's time.
unsigned TDCCustomMaskEdit::GetErrorHintTime() {
  return ErrorCode() == DCERR_MASKMISMATCH ? 4000 : TDCCustomEdit::GetErrorHintTime();
}

// The empty check runs first. A non-empty masked text that MaskFitsOnExit rejects is an error.
// MaskFitsOnExit can change the text, and the changed text is set back when the exit passes.
void TDCCustomMaskEdit::ValidateExit(bool& error) {
  TDCCustomEdit::ValidateExit(error);
  if (error || !IsEditable() || !IsMasked()) return;
  AnsiString text = Text();
  // An empty text passes here; whether empty is allowed was already decided by the base check.
  if (text.empty()) return;
  if (!MaskFitsOnExit(text, mask_)) {
    SetErrorCode(DCERR_MASKMISMATCH);
    error = true;
  } else if (text != Text()) {
    SetText(text);
  }
}

// SetText is skipped when the text has not changed; the selection is then collapsed to a caret at
// caret.
void TDCCustomMaskEdit::SetMaskedText(const AnsiString& text, int caret) {
  if (text != Text()) SetText(text);
  Perform(EM_SETSEL, static_cast<WPARAM>(caret), caret);
}

// Reads the selection and lets InsertMasked fit insertion into the text against the mask, given
// the selection's start and end. The result is set with the caret InsertMasked hands back. Typed
// characters and pasted text both come here.
void TDCCustomMaskEdit::MaskedInsert(const AnsiString& insertion) {
  std::uint32_t start = 0, end = 0;
  Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  AnsiString text = Text();
  int caret = static_cast<int>(start), selEnd = static_cast<int>(end);
  InsertMasked(text, insertion, mask_, selEnd, caret);
  SetMaskedText(text, caret);
}

// Handles Backspace and Delete in a masked edit that can be written to; other keys return false
// and go on to the base. Delete first hides this edit's balloon. A selection is deleted as a
// range, Delete at the end of the text does nothing, and Backspace without a selection goes to
// BackspaceMasked. The caret is kept within the new length: caret 10 in a text now 8 long goes to
// 8.
bool TDCCustomMaskEdit::MaskedKeyDown(TMessage& m) {
  const int key = m.CharCode();
  if ((key != VK_BACK && key != VK_DELETE) || ReadOnly() || !IsMasked()) return false;
  if (key == VK_DELETE && ErrorBalloonOwner() == this) Perform(DCM_ERRORHINT, 0, 0);
  // DoKeyDown gives OnKeyDown handlers the first say; when it reports the key handled, the text
  // stays as it is.
  if (DoKeyDown(m)) return true;
  std::uint32_t start = 0, end = 0;
  Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  AnsiString text = Text();
  int caret = static_cast<int>(start);
  if (end > start) {
    DeleteMasked(text, mask_, static_cast<int>(start), static_cast<int>(end));
  } else if (key == VK_DELETE) {
    // True is still returned, so the native edit never deletes on its own.
    if (caret >= static_cast<int>(text.size())) return true;
    DeleteMasked(text, mask_, caret, caret);
  } else {
    BackspaceMasked(text, mask_, caret);
  }
  SetMaskedText(text, std::min(caret, static_cast<int>(text.size())));
  return true;
}

void TDCCustomMaskEdit::Dispatch(TMessage& m) {
  if (IsMasked()) {
    switch (m.Msg) {
    case WM_SETTEXT: {
      // An empty text is the mask's empty field: its leading literals stay, so that typing
      // goes on after them.
      const char* value = reinterpret_cast<const char*>(m.LParam);
      // Only a null or empty text is replaced; any other text is set as given, without the mask
      // being applied.
      if (value != nullptr && *value != 0) break;
      int caret = 0;
      const AnsiString empty = MaskTemplate(mask_, caret);
      // The message points at the local template for the duration of the call, and LParam is put
      // back afterwards, so the sender finds its own pointer again.
      m.LParam = reinterpret_cast<LPARAM>(empty.c_str());
      TDCCustomEdit::Dispatch(m);
      m.LParam = reinterpret_cast<LPARAM>(value);
      if (HandleAllocated()) Perform(EM_SETSEL, static_cast<WPARAM>(caret), caret);
      return;
    }
    case WM_KEYDOWN:
      if (MaskedKeyDown(m)) return;
      break;
    case WM_CHAR: {
      const auto c = static_cast<unsigned char>(m.CharCode());
      if (c == 8) return; // Backspace works through its key
      // Control characters other than Backspace, and every character in a read-only edit, fall
      // through to the base handling.
      if (c > 31 && !ReadOnly()) {
        if (DoKeyPress(m)) return;
        MaskedInsert(AnsiString(1, static_cast<char>(m.CharCode())));
        return;
      }
      break;
    }
    // Copies the selection to the clipboard and removes it through the mask. With no selection
    // nothing happens, and the native cut never runs.
    case WM_CUT: {
      std::uint32_t start = 0, end = 0;
      Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
      if (end > start) {
        Perform(WM_COPY, 0, 0);
        AnsiString text = Text();
        DeleteMasked(text, mask_, static_cast<int>(start), static_cast<int>(end));
        SetMaskedText(text, static_cast<int>(start));
      }
      return;
    }
    case WM_PASTE:
      // A pasted text goes through the mask as typed text does.
      if (!ReadOnly()) MaskedInsert(GetClipboardText());
      return;
    default:
      break;
    }
  }
  TDCCustomEdit::Dispatch(m);
}

// ---------------------------------------------------------------------------------------------

TDCCustomChoiceEdit::TDCCustomChoiceEdit(TComponent* owner)
    : TDCParentEdit(owner), glyph_(std::make_unique<TBitmap>()),
      checkGlyph_(std::make_unique<TBitmap>()) {
  // The choice edit starts with Ctl3D off and a transparent check glyph. It allows an empty text,
  // so the base's empty check does not fire for it.
  TControlStyle style = ControlStyle();
  style.Include(csCaptureMouse)
      .Include(csClickEvents)
      .Include(csSetCaption)
      .Include(csReplicatable);
  SetControlStyle(style);
  SetCtl3D(false);
  checkGlyph_->SetTransparent(true);
  SetCanEmpty(true);
}

// Ends any drag in progress, releasing the capture, the drag image and the link to a drop target.
TDCCustomChoiceEdit::~TDCCustomChoiceEdit() {
  EndDataDrag();
}

void TDCCustomChoiceEdit::SetEmptyText(const AnsiString& value) {
  emptyText_ = value;
  Invalidate();
}

void TDCCustomChoiceEdit::SetLinkControl(TWinControl* value) {
  SetPartner(this, linkControl_, value);
}

// Links to other components are cleared when those components are removed, so the edit keeps no
// freed link control or drop target.
void TDCCustomChoiceEdit::Notification(TComponent* component, TOperation operation) {
  TDCParentEdit::Notification(component, operation);
  if (operation == opRemove && component == linkControl_) linkControl_ = nullptr;
  if (operation == opRemove && component == dragTarget_) dragTarget_ = nullptr;
}

// WM_NCCALCSIZE sizes the frame from drawStyle_, so the window is recreated after the button and
// edit rectangle have been updated.
void TDCCustomChoiceEdit::SetDrawStyle(TDCControlStyle value) {
  drawStyle_ = value;
  UpdateButton();
  UpdateEditRect();
  RecreateWnd();
}

// The button is rebuilt only when the edit has a parent, since UpdateButton does nothing without
// one.
void TDCCustomChoiceEdit::SetButtonChoiceStyle(TChoiceBtnStyle value) {
  if (value == buttonChoiceStyle_) return;
  buttonChoiceStyle_ = value;
  if (Parent()) UpdateButton();
  UpdateEditRect();
}

// Switching the button off frees it. Switching it on builds it through UpdateButton, which waits
// until the edit has a parent.
void TDCCustomChoiceEdit::SetButtonExist(bool value) {
  if (value == buttonExist_) return;
  buttonExist_ = value;
  if (value)
    UpdateButton();
  else
    button_.reset();
  UpdateEditRect();
  Invalidate();
}

// Setting any width switches to the custom style, whose glyph is glyph_.
void TDCCustomChoiceEdit::SetChoiceButtonWidth(int value) {
  if (value == choiceButtonWidth_) return;
  buttonChoiceStyle_ = btsCustom;
  choiceButtonWidth_ = value;
  UpdateButton();
  UpdateEditRect();
  Invalidate();
}

// Does nothing without a button. The glyph is copied, or replaced by an empty bitmap for null, and
// the button width becomes the glyph width plus 6, or 16 with no glyph. For example, a 10-pixel
// glyph gives 16 and a 20-pixel one gives 26.
void TDCCustomChoiceEdit::SetGlyph(TBitmap* value) {
  if (!button_) return;
  buttonChoiceStyle_ = btsCustom;
  if (value)
    glyph_->Assign(value);
  else
    glyph_ = std::make_unique<TBitmap>();
  button_->SetGlyph(glyph_.get());
  choiceButtonWidth_ = value && !value->Empty() ? value->Width() + 6 : 16;
  button_->SetWidth(choiceButtonWidth_);
  UpdateButton();
  UpdateEditRect();
}

TEventStyle TDCCustomChoiceEdit::ButtonStyle() const {
  return button_ ? button_->ButtonStyle() : esNormal;
}

void TDCCustomChoiceEdit::SetButtonStyle(TEventStyle value) {
  if (!button_) return;
  button_->SetButtonStyle(value);
  button_->Paint();
}

// A bitmap that is already the check glyph is not copied onto itself. In every case the margins
// are recomputed and the field repaints.
void TDCCustomChoiceEdit::SetCheckGlyph(TBitmap* value) {
  if (value != checkGlyph_.get()) {
    if (value)
      checkGlyph_->Assign(value);
    else
      checkGlyph_ = std::make_unique<TBitmap>();
    checkGlyph_->SetTransparent(true);
  }
  UpdateEditRect();
  Invalidate();
}

void TDCCustomChoiceEdit::SetShowCheckBox(bool value) {
  showCheckBox_ = value;
  UpdateEditRect();
  Invalidate();
}

// A field with an enabled button counts as editable even when its text is not, so CMExit still
// validates a read-only choice field.
bool TDCCustomChoiceEdit::IsEditable() {
  return TDCParentEdit::IsEditable() || (button_ && button_->Enabled());
}

// Room for one widest character, plus the button, plus 7 pixels. Without a window no character
// width is known, and 0 is used.
int TDCCustomChoiceEdit::GetMinWidth() {
  const int buttonWidth = button_ ? button_->Width() : 0;
  return (HandleAllocated() ? GetMaxCharWidth(Handle(), Font()) : 0) + buttonWidth + 7;
}

// The glyph shows only when asked for, not empty, and the field stays at least GetMinWidth wide
// beside it. For example, width 60, glyph 16 and minimum 40 show it (44 >= 40), while width 50
// does not (34).
bool TDCCustomChoiceEdit::IsCheckBoxVisible() {
  return showCheckBox_ && !checkGlyph_->Empty() && Width() - checkGlyph_->Width() >= GetMinWidth();
}

TRect TDCCustomChoiceEdit::ButtonRect() const {
  return button_ ? button_->BoundsRect() : TRect{};
}

// Builds the button on first use, then lays it out. It is full client height at top 2, its right
// edge 2 pixels inside the field, with the glyph of the choice style. fsNone moves it 2 up and 2
// right; fsSingle makes it 2 taller. For example, width 120 and a 16-pixel button put its left at
// 102, or at 104 under fsNone.
void TDCCustomChoiceEdit::UpdateButton() {
  // Nothing happens without a parent or while the button is switched off; the size, font and
  // enabled handlers call this again later.
  if (!Parent() || !buttonExist_) return;
  const TRect insets = NonClientInsets();
  const int clientHeight = Height() - insets.Top - insets.Bottom;
  if (!button_) {
    button_ = std::make_unique<TI_EditButton>(this);
    button_->SetBounds(0, 2, 16, clientHeight);
    button_->SetColor(clBtnFace);
    // A click calls ButtonClick, which the combo box overrides to toggle its list.
    button_->OnClick = TI_EditButton::TClickEvent(this, [this](TI_EditButton*) { ButtonClick(); });
  }
  button_->SetEnabled(Enabled());
  button_->SetHeight(clientHeight);
  button_->SetTop(2);
  TBitmap glyph;
  switch (buttonChoiceStyle_) {
  case btsForm:
    LoadGlyphResource("DC_FLATCHOICE", &glyph);
    break;
  case btsCombo:
    LoadGlyphResource("DC_BTNCOMBO", &glyph);
    break;
  case btsEllipsis:
    LoadGlyphResource("DC_BTNELLIPSIS", &glyph);
    break;
  case btsCustom:
    // The custom style copies glyph_, so the button shows what SetGlyph stored.
    glyph.Assign(glyph_.get());
    break;
  }
  button_->SetGlyph(&glyph);
  button_->SetWidth(buttonChoiceStyle_ == btsCustom ? choiceButtonWidth_ : 16);
  button_->SetLeft(Width() - button_->Width() - 2);
  button_->SetDrawStyle(drawStyle_ == fsFlat ? 2 : 0);
  if (drawStyle_ == fsNone) {
    button_->SetTop(button_->Top() - 2);
    button_->SetLeft(button_->Left() + 2);
  }
  if (drawStyle_ == fsSingle) button_->SetHeight(button_->Height() + 2);
  button_->Paint();
}

// Left margin: for a visible check glyph, widest character + 5 when that character is wider than
// the glyph, else glyph width + 2. For example, glyph 16 with widest 10 gives 18, and with widest
// 20 gives 25. Right margin: the button width, plus 4 when the text is not left-aligned, plus 4
// for any frame style but fsNone.
TAlignment TDCCustomChoiceEdit::GetTextMargins(int& left, int& right) {
  left = 0;
  if (IsCheckBoxVisible()) {
    const int widest = HandleAllocated() ? GetMaxCharWidth(Handle(), Font()) : 0;
    left = checkGlyph_->Width() < widest ? widest + 5 : checkGlyph_->Width() + 2;
  }
  // A button wider than the control does not fit: there is none.
  if (button_ && button_->Width() > Width()) button_.reset();
  right = 0;
  if (button_) {
    right = button_->Width();
    if (Alignment() != taLeftJustify) right += 4;
  }
  if (drawStyle_ != fsNone) right += 4;
  return Alignment();
}

// Sets the native edit's formatting rectangle from the margins plus a per-style offset. fsNone
// shifts the text 2 right and 1 down, fsSingle 1 left and 1 up, and a visible check glyph removes
// the horizontal shift. For example, fsNone, left-aligned, no glyph, button 16, width 120 gives
// {2, 1, 104, Height() + 1}.
void TDCCustomChoiceEdit::UpdateEditRect() {
  if (!HandleAllocated()) return;
  int left = 0, right = 0;
  GetTextMargins(left, right);
  int offset = 0, top = 0;
  if (drawStyle_ == fsNone) offset = 2, top = 1;
  if (drawStyle_ == fsSingle) offset = -1, top = -1;
  if (IsCheckBoxVisible()) offset = 0;
  // leftMargin_ and editRect_ keep the values before clamping; only the copy sent to the window is
  // clamped at 0.
  leftMargin_ = left;
  editRect_ = TRect{offset + left, top, Width() - right, Height() + 1};
  TRect client = editRect_;
  // The formatting rectangle is given in the client area; the native edit clips it.
  client.Left = std::max(0, client.Left);
  client.Top = std::max(0, client.Top);
  // EM_SETRECTNP sets the rectangle without a repaint. The caret is then scrolled into view, and
  // EditRectChanged lets subclasses follow.
  Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&client));
  Perform(EM_SCROLLCARET, 0, 0);
  EditRectChanged();
}

void TDCCustomChoiceEdit::CreateWnd() {
  // A window that is no edit has none of the edit's native settings to take.
  if (NativeEditWindow()) TDCParentEdit::CreateWnd();
  // Every new window gets its button and edit rectangle set up again.
  UpdateButton();
  UpdateEditRect();
}

// Only a change does anything. Only the flat frame looks different when hot, so only it repaints.
void TDCCustomChoiceEdit::SetHot(bool value) {
  if (value == hot_) return;
  hot_ = value;
  if (button_) button_->SetOwnerHot(value);
  if (drawStyle_ == fsFlat) PaintFrame(true);
}

// Adds the non-client frame to a client point; the button's bounds and hit tests use window
// coordinates.
TPoint TDCCustomChoiceEdit::ToWindow(TPoint client) {
  const TRect insets = NonClientInsets();
  return {client.X + insets.Left, client.Y + insets.Top};
}

// Paints the non-client parts through a window DC. The check glyph is drawn at the left, greyed
// through FilterBitmap when the field is disabled. With drawButton, the frame for the draw style
// is drawn around the button's rectangle, which is left out. clipRegion, when given, limits the
// painting and is passed on to the button.
void TDCCustomChoiceEdit::PaintFrame(bool drawButton, HRGN clipRegion) {
  if (!HandleAllocated()) return;
  HDC dc = GetWindowDC(Handle());
  if (clipRegion) SelectClipRgn(dc, clipRegion);
  const TRect insets = NonClientInsets();
  const int clientHeight = Height() - insets.Top - insets.Bottom;
  if (IsCheckBoxVisible()) {
    TBitmap box;
    box.SetPixelFormat(pf24bit);
    // The glyph box is composed off-screen, glyph width + 2 wide and client height tall, filled
    // with the field colour, and then copied whole with one BitBlt.
    box.SetSize(checkGlyph_->Width() + 2, clientHeight);
    box.Canvas()->Brush()->SetColor(Color());
    box.Canvas()->FillRect({0, 0, box.Width(), box.Height()});
    TBitmap look;
    TBitmap* glyph = checkGlyph_.get();
    if (!Enabled()) {
      FilterBitmap(checkGlyph_.get(), &look, 0, clNone);
      look.SetTransparentColor(checkGlyph_->TransparentColor());
      look.SetTransparent(true);
      glyph = &look;
    }
    // Centred vertically: client height 20 and glyph height 13 give y = 3.
    const int y = (clientHeight - glyph->Height()) / 2;
    box.Canvas()->StretchDraw(Bounds(1, y, glyph->Width(), glyph->Height()), glyph);
    BitBlt(dc, insets.Left, insets.Top, box.Width(), box.Height(), box.Canvas()->Handle(), 0, 0,
           SRCCOPY);
  }
  if (drawButton) {
    const TRect buttonRect = ButtonRect();
    SaveDC(dc);
    if (button_)
      ExcludeClipRect(dc, buttonRect.Left, buttonRect.Top, buttonRect.Right, buttonRect.Bottom);
    TRect r{0, 0, Width(), Height()};
    // The one-pixel column just left of the button is painted in the frame's colour. It is -1
    // without a button, and the lambda's test for > 0 then skips it.
    const int buttonColumn = button_ ? buttonRect.Left - 1 : -1;
    auto column = [&](TColor color) {
      if (buttonColumn > 0) FillRect(dc, {buttonColumn, r.Top, buttonColumn + 1, r.Bottom}, color);
    };
    switch (drawStyle_) {
    case fcsNormal:
      DrawEdge(dc, r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
      DrawEdge(dc, r, BDR_SUNKENINNER, BF_RECT);
      break;
    case fsFlat:
      // The flat style looks sunken only when hot or focused; otherwise it falls through to the
      // single-line frame.
      if (hot_ || Focused()) {
        DrawEdge(dc, r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
        FillRect(dc, {r.Left, r.Top, r.Right, r.Top + 1}, clBtnFace);
        FillRect(dc, {r.Left, r.Top, r.Left + 1, r.Bottom}, clBtnFace);
        FillRect(dc, {r.Left, r.Bottom - 1, r.Right, r.Bottom}, cl3DLight);
        FillRect(dc, {r.Right - 1, r.Top, r.Right, r.Bottom}, cl3DLight);
        // BF_ADJUST shrank r, so the bottom is set back for the separating column.
        r.Bottom = Height() - 1;
        column(clBtnFace);
        break;
      }
      [[fallthrough]];
    case fsSingle: {
      FrameRect(dc, r, clBtnShadow);
      TRect inner = r;
      InflateRect(inner, -1, -1);
      FrameRect(dc, inner, Color());
      column(Color());
      break;
    }
    case fsNone:
      break;
    }
    // RestoreDC(-1) undoes the SaveDC above, and with it the excluded button rectangle.
    RestoreDC(dc, -1);
  }
  ReleaseDC(Handle(), dc);
  // The button paints itself after the window DC is released, and PaintExtras then adds any
  // further parts.
  if (drawButton && button_) button_->Paint(clipRegion);
  PaintExtras();
}

// Draws emptyText_ in grey over an empty field after the native paint. The font size is 8 scaled
// by 96 dpi over the screen's: at 120 dpi, 6.4 rounds to 6 and is raised to 7; at 96 dpi it stays
// 8.
void TDCCustomChoiceEdit::PaintCue() {
  if (emptyText_.empty() || !Text().empty() || !HandleAllocated()) return;
  HDC dc = GetDC(Handle());
  TCanvas canvas;
  canvas.SetHandle(dc);
  int size = static_cast<int>(std::lround(8.0 * 96 / Screen()->PixelsPerInch()));
  if (size < 8) ++size;
  canvas.Font()->SetSize(size);
  canvas.Font()->SetColor(clGray);
  canvas.Brush()->SetStyle(bsClear);
  const int height = canvas.TextHeight(emptyText_);
  // Beside a check glyph the cue starts at glyph width + 16, else 2 pixels in.
  const int x = checkGlyph_->Empty() ? 2 : checkGlyph_->Width() + 16;
  canvas.TextOut(x, (Height() - height) / 2 - 3, emptyText_);
  canvas.SetHandle(nullptr);
  ReleaseDC(Handle(), dc);
}

// Presses the button just inside its top-left corner. A normal button then gets the release too,
// completing a click; a drop-down button gets only the press.
void TDCCustomChoiceEdit::PressButton() {
  if (!button_ || !button_->Enabled()) return;
  const TRect r = button_->BoundsRect();
  button_->MouseEvent(r.Left + 1, r.Top + 1, false, true);
  if (button_->ButtonStyle() == esNormal) button_->MouseEvent(r.Left + 1, r.Top + 1, false, false);
}

// Finds the next focusable control in the owner's tab order after from, going backwards when
// forward is false and wrapping round. Read-only choice edits are skipped, and so are controls
// without a tab stop when tabStopOnly is set. OnSelectNext may change the destination or refuse;
// the focus moves only when it accepts and a destination remains. For example, with 4 controls and
// from at index 3, going forward tries 0, 1 and 2, and stops on coming back to 3.
void TDCCustomChoiceEdit::SelectNext(TWinControl* from, bool forward, std::uint16_t charCode,
                                     bool tabStopOnly) {
  auto* owner = dynamic_cast<TWinControl*>(Owner());
  if (!owner) return;
  std::vector<TWinControl*> list;
  owner->GetTabOrderList(list);
  if (list.empty()) return;
  const int count = static_cast<int>(list.size());
  auto at = std::find(list.begin(), list.end(), from);
  // When from is not in the list, the first step lands on index 0 going forward, or on the last
  // index going backward.
  int index = at == list.end() ? (forward ? count - 1 : 0) : static_cast<int>(at - list.begin());
  TWinControl* dest = nullptr;
  for (int step = 0; step < count; ++step) {
    index = (index + (forward ? 1 : -1) + count) % count;
    TWinControl* candidate = list[index];
    if (candidate == from) break;
    if (!candidate->CanFocus() || (tabStopOnly && !candidate->TabStop())) continue;
    if (auto* choice = dynamic_cast<TDCCustomChoiceEdit*>(candidate); choice && choice->ReadOnly())
      continue;
    dest = candidate;
    break;
  }
  TWinControl* source = from;
  bool accept = true;
  OnSelectNext(source, dest, charCode, accept);
  if (accept && dest) dest->SetFocus();
}

// Works out which part lies under windowX. The check glyph spans its width inside the left frame;
// the button starts at Width - button width - 2.
void TDCCustomChoiceEdit::UpdateOverFlags(int windowX) {
  overCheck_ = IsCheckBoxVisible() && windowX - NonClientInsets().Left < checkGlyph_->Width();
  overButton_ = button_ && windowX >= Width() - button_->Width() - 2;
}

// Routes a press: a press on the check glyph toggles it, one on the button presses it, and a
// double click on a focused drop-down field opens the popup. A press on selected text may start a
// text drag. Anything else goes to the native edit.
void TDCCustomChoiceEdit::MouseDownMessage(TMessage& m) {
  const TPoint window = ToWindow({m.XPos(), m.YPos()});
  UpdateOverFlags(window.X);
  leftButtonDown_ = true;
  if (overCheck_) {
    SetFocus();
    // The focus may be refused, for example by another field keeping it after a failed validation,
    // so the check toggles only once the focus has really arrived.
    if (Focused()) CheckClick();
    return;
  }
  if (overButton_ && button_) {
    SetFocus();
    if (Focused() && button_->HitTest(window.X, window.Y)) {
      button_->MouseEvent(window.X, window.Y, false, true);
      return;
    }
  }
  // The base sees the double click first. A result of 174, the combo box's ButtonAlreadyPressed,
  // means the button was already pressed; any other result presses it here.
  if (m.Msg == WM_LBUTTONDBLCLK && Focused() && button_ && button_->Enabled() &&
      button_->ButtonStyle() == esDropDown) {
    TDCParentEdit::Dispatch(m);
    if (m.Result != 174) PressButton();
    return;
  }
  // A press on selected text may start dragging it to another field.
  std::uint32_t start = 0, end = 0;
  if (dataDraggingEnabled_ && m.Msg == WM_LBUTTONDOWN && HandleAllocated()) {
    Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // The drag starts once the mouse leaves the drag zone with the button held; a release
    // inside it makes the press an ordinary click.
    if (end > start) {
      // While DragDetect runs its own loop, dragTest_ holds back the move and release handlers; a
      // release in that time is only recorded.
      dragTest_ = true;
      releasedInDragTest_ = false;
      const TPoint screen = ClientToScreen({m.XPos(), m.YPos()});
      const bool dragged = DragDetect(Handle(), screen);
      dragTest_ = false;
      if (dragged) {
        // The selected text is dragged: selection 3 to 7 of "abcdefgh" drags "defg".
        StartDataDrag(Text().substr(start, end - start), screen);
        // Input that came in one burst may have ended the drag already: it drops there.
        if (releasedInDragTest_) {
          DragDrop(dragTestRelease_);
          EndDataDrag();
        }
        return;
      }
      if (releasedInDragTest_) {
        // The release came while the press was held back: the click goes through in its
        // order, press then release.
        TDCParentEdit::Dispatch(m);
        Perform(WM_LBUTTONUP, 0, m.LParam);
        return;
      }
    }
  }
  TDCParentEdit::Dispatch(m);
}

// A release during the drag test is only recorded. After a started drag it drops the text;
// otherwise the button hears it and the native edit gets it.
void TDCCustomChoiceEdit::MouseUpMessage(TMessage& m) {
  if (dragTest_) {
    releasedInDragTest_ = true;
    dragTestRelease_ = ClientToScreen({m.XPos(), m.YPos()});
    return;
  }
  leftButtonDown_ = false;
  // A drag started by the press ends here, and the text drops on the field under the mouse.
  if (dragStarted_) {
    DragDrop(ClientToScreen({m.XPos(), m.YPos()}));
    EndDataDrag();
    return;
  }
  // The button gets the release in window coordinates, so it can finish a click it saw pressed.
  if (Focused() && button_) {
    const TPoint window = ToWindow({m.XPos(), m.YPos()});
    button_->MouseEvent(window.X, window.Y, false, false);
  }
  TDCParentEdit::Dispatch(m);
}

void TDCCustomChoiceEdit::MouseMoveMessage(TMessage& m) {
  if (dragTest_) return; // the drag test watches these moves; the text does not select
  if (dragStarted_) {
    DragMove(ClientToScreen({m.XPos(), m.YPos()}));
    return;
  }
  // Any move over a flat field makes it hot; CM_MOUSELEAVE clears that again unless the field has
  // the focus.
  if (drawStyle_ == fsFlat) SetHot(true);
  if (button_) {
    const TPoint window = ToWindow({m.XPos(), m.YPos()});
    button_->MouseEvent(window.X, window.Y, true, (m.WParam & MK_LBUTTON) != 0);
    // A move over the button belongs to the button alone, so the text does not start selecting
    // under it.
    if (button_->HitTest(window.X, window.Y)) return;
  }
  TDCParentEdit::Dispatch(m);
}

// Takes the mouse capture so that moves and the release come here while the mouse is outside the
// field, and cancels any hint. The plate is text width + 27 wide, at most 200: a text 50 pixels
// wide gives 77, one 190 wide gives 200.
void TDCCustomChoiceEdit::StartDataDrag(const AnsiString& text, TPoint screen) {
  dragText_ = text;
  dragStarted_ = true;
  SetCapture(Handle());
  Application()->CancelHint();
  // The picture that follows the mouse: the text on a small raised plate.
  TBitmap image;
  TCanvas* canvas = image.Canvas();
  canvas->Font()->Assign(Font());
  image.SetSize(std::min(canvas->TextWidth(text) + 27, 200), 20);
  canvas->Brush()->SetColor(clBtnFace);
  TRect plate = Rect(0, 0, image.Width(), image.Height());
  canvas->FillRect(plate);
  DrawEdge(canvas->Handle(), plate, BDR_RAISEDINNER, BF_RECT);
  TRect textRect = Rect(5, 0, image.Width() - 5, image.Height());
  SetBkMode(canvas->Handle(), TRANSPARENT);
  canvas->RequiredState({csHandleValid, csFontValid});
  DrawText(canvas->Handle(), text, textRect,
           DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  // The picture hangs just below and right of the cursor, so that the window under the cursor
  // is still the one the text is dragged to.
  if (BeginDragImage(image, -8, -8)) DragImageEnter(nullptr, screen.X, screen.Y);
}

// Only another choice edit that has dragging enabled and is not read-only is a target.
// OnDragOverData may change the acceptance and the target. A target that was left, or one that is
// refused, hears OnDragOverCancel, and the hand cursor shows only over an accepted target.
void TDCCustomChoiceEdit::DragMove(TPoint screen) {
  DragImageMove(screen.X, screen.Y);
  TControl* under = FindDragTarget(screen, false);
  auto* choice = dynamic_cast<TDCCustomChoiceEdit*>(under);
  TControl* target =
      choice && choice != this && choice->DataDraggingEnabled() && !choice->ReadOnly() ? choice
                                                                                       : nullptr;
  bool accept = target != nullptr;
  TControl* control = target;
  AnsiString data = dragText_;
  OnDragOverData(accept, control, data, screen);
  if (control != dragTarget_ && dragTarget_) {
    TControl* old = dragTarget_;
    OnDragOverCancel(old);
  }
  // dragTarget_ is the link that Notification clears if the target is removed during the drag.
  SetPartner(this, dragTarget_, control);
  dragAccept_ = accept && control != nullptr;
  if (!dragAccept_ && control) {
    TControl* refused = control;
    OnDragOverCancel(refused);
  }
  SetCursor(dragAccept_ ? crHandPoint : crDefault);
}

// A last DragMove at the drop point makes the target and acceptance match the spot where the
// button went up.
void TDCCustomChoiceEdit::DragDrop(TPoint screen) {
  DragMove(screen);
  // The field under the mouse gets the text only when the handlers accepted the drop, and it
  // gets the text they handed back.
  if (dragAccept_ && dragTarget_) {
    bool accept = true;
    TControl* control = dragTarget_;
    AnsiString data = dragText_;
    OnDragDropData(accept, control, data, screen);
    if (accept && control) control->SetText(data);
  }
  TControl* target = dragTarget_;
  // The target hears OnDragOverCancel after the drop as well, so its hover state ends whether or
  // not it took the text.
  if (target) OnDragOverCancel(target);
}

// Always resets the drag state, but undoes the image, the capture and the cursor only when a drag
// had started. It is called on release, on focus loss and from the destructor, so a second call
// changes nothing visible.
void TDCCustomChoiceEdit::EndDataDrag() {
  const bool active = dragStarted_;
  dragStarted_ = dragAccept_ = false;
  SetPartner(this, dragTarget_, nullptr);
  dragText_.clear();
  if (active) {
    DragImageLeave(nullptr);
    EndDragImage();
    if (HandleAllocated() && GetCapture() == Handle()) ReleaseCapture();
    SetCursor(crDefault);
  }
}

void TDCCustomChoiceEdit::Dispatch(TMessage& m) {
  switch (m.Msg) {
  case WM_NCCALCSIZE:
    // Reserves the same frame on every side: 0 pixels for fsNone, 3 for fsSingle, 2 for the
    // others. For example, a 100x22 window under fsSingle keeps a 94x16 client area. The base is
    // not called, so this is the whole non-client calculation.
    if (m.LParam) {
      const int frame = (drawStyle_ == fsNone ? 0 : 2) + (drawStyle_ == fsSingle ? 1 : 0);
      InflateRect(*reinterpret_cast<TRect*>(m.LParam), -frame, -frame);
    }
    return;
  case WM_NCHITTEST: {
    // The base answers the hit test first. The cursor is then set from the position: an arrow over
    // the button or the glyph, an I-beam over the text.
    TDCParentEdit::Dispatch(m);
    TRect window;
    if (HandleAllocated() && GetWindowRect(Handle(), window)) {
      UpdateOverFlags(m.XPos() - window.Left);
      SetCursor(overButton_ || overCheck_ ? crArrow : crIBeam);
    }
    return;
  }
  case WM_NCPAINT:
    PaintFrame(true);
    return;
  case WM_PAINT:
    // The cue and frame are painted after the native paint, so they are drawn over it.
    TDCParentEdit::Dispatch(m);
    PaintCue();
    PaintFrame(true);
    return;
  case WM_LBUTTONDOWN:
  case WM_LBUTTONDBLCLK:
    MouseDownMessage(m);
    return;
  case WM_LBUTTONUP:
    MouseUpMessage(m);
    return;
  case WM_MOUSEMOVE:
    MouseMoveMessage(m);
    return;
  case CM_MOUSEENTER:
    // While any control is dragging, the hover state is left alone. A left button released
    // elsewhere while it was down here leaves leftButtonDown_ set; entering with the button up
    // resets that and the button's state.
    if (!IsAnyControlDragging()) {
      if (leftButtonDown_ && GetKeyState(VK_LBUTTON) >= 0) {
        leftButtonDown_ = false;
        if (button_) button_->ResetState();
      }
      SetHot(true);
    }
    TDCParentEdit::Dispatch(m);
    return;
  case CM_MOUSELEAVE:
    if (!IsAnyControlDragging()) {
      // Coordinates -1,-1 tell the button the mouse is outside; a focused field stays hot.
      if (button_) button_->MouseEvent(-1, -1, true, false);
      if (!Focused()) SetHot(false);
    }
    TDCParentEdit::Dispatch(m);
    return;
  case WM_SETFOCUS:
    TDCParentEdit::Dispatch(m);
    SetHot(true);
    return;
  case WM_KILLFOCUS:
    TDCParentEdit::Dispatch(m);
    // The popup stays open when the focus went into the popup itself; any drag ends with the loss
    // of focus.
    if (!IsPopupFocus()) CloseUp(false, true);
    EndDataDrag();
    return;
  case CM_EXIT:
    TDCParentEdit::Dispatch(m);
    // A field still showing its error stays hot, since CMExit gave the focus back to it.
    if (!ErrorShown()) SetHot(false);
    return;
  // Size and font changes re-lay out the button and the edit rectangle.
  case WM_SIZE:
  case CM_FONTCHANGED:
    TDCParentEdit::Dispatch(m);
    UpdateButton();
    UpdateEditRect();
    return;
  case CM_ENABLEDCHANGED:
    TDCParentEdit::Dispatch(m);
    UpdateButton();
    Invalidate();
    return;
  case WM_KEYDOWN: {
    const int key = m.CharCode();
    // Return moves on like Tab: the key goes to the base first, then the next field in tab order
    // gets the focus (Shift+Return goes back). The key is then cleared, so nothing else acts on
    // it.
    if (key == VK_RETURN) {
      TDCParentEdit::Dispatch(m);
      SelectNext(this, !ShiftDown(), VK_RETURN);
      m.SetCharCode(0);
      m.Result = 0;
      return;
    }
    // F2 with no Shift, Ctrl or Alt opens a drop-down field's popup.
    if (key == VK_F2 && !ShiftDown() && GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0 &&
        button_ && button_->ButtonStyle() == esDropDown) {
      PressButton();
      return;
    }
    // Any other key is offered to OnSelectNext, which may name a control to move to. If that
    // control can take the focus, the key is consumed.
    if (OnSelectNext.Assigned()) {
      TWinControl* source = this;
      TWinControl* dest = nullptr;
      bool accept = true;
      OnSelectNext(source, dest, static_cast<std::uint16_t>(key), accept);
      if (dest && accept && dest->CanFocus()) {
        dest->SetFocus();
        return;
      }
    }
    TDCParentEdit::Dispatch(m);
    return;
  }
  case WM_CHAR:
    if (m.CharCode() == '\r' && multiLine_) return;
    TDCParentEdit::Dispatch(m);
    return;
  case CM_CANCELMODE:
    TDCParentEdit::Dispatch(m);
    // A cancel-mode notice from another control closes the popup; the field's own notice does not.
    if (reinterpret_cast<TControl*>(m.LParam) != this) CloseUp(false, true);
    leftButtonDown_ = false;
    return;
  case CM_DIALOGCHAR:
    // Accelerator characters reach the buttons of this edit's balloon while it is shown, and a
    // matching button is clicked.
    if (ErrorBalloonOwner() == this && ErrorBalloon())
      if (TI_EditButton* b = ErrorBalloon()->Buttons()->FindAccelerator(char(m.CharCode()))) {
        b->Click();
        m.Result = 1;
        return;
      }
    break;
  default:
    break;
  }
  TDCParentEdit::Dispatch(m);
}

// ---------------------------------------------------------------------------------------------

RP_IMPLEMENT_CLASS(TDCCustomComboBox, TDCCustomChoiceEdit) {}
RP_IMPLEMENT_CLASS(TDCComboBox, TDCCustomComboBox) {}

namespace {
// A release of the left button in the list closes it with acceptance once the list's own
// message handling is over.
constexpr WPARAM CloseAccepting = 2;
// The answer to a double click on a drop-down-list field: the button was pressed already.
constexpr LRESULT ButtonAlreadyPressed = 174;
} // namespace

// Starts in the combo-box button style; the button itself is built once the field has a parent.
TDCCustomComboBox::TDCCustomComboBox(TComponent* owner)
    : TDCCustomChoiceEdit(owner), items_(std::make_unique<TStringList>()) {
  SetButtonChoiceStyle(btsCombo);
}

TDCCustomComboBox::~TDCCustomComboBox() {
  list_.reset();
}

QWidget* TDCCustomComboBox::CreateWindowWidget(QWidget* parentWidget) {
  // The drop-down-list field is a plain window that the control paints itself.
  if (ListMode()) return TWinControl::CreateWindowWidget(parentWidget);
  return TDCCustomChoiceEdit::CreateWindowWidget(parentWidget);
}

// csSimple has no button, and csDropDownList clears the text. The window is recreated so that
// CreateWindowWidget, which asks ListMode, builds the matching kind.
void TDCCustomComboBox::SetStyle(TComboBoxStyle value) {
  style_ = value;
  SetButtonExist(value != csSimple);
  if (value == csDropDownList) SetText("");
  RecreateWnd();
  UpdateEditRect();
}

// Any button is forced back to the combo glyph and drop-down style on every call. A list-mode
// field has no native edit and so gets no edit rectangle.
void TDCCustomComboBox::UpdateEditRect() {
  if (Button()) {
    SetButtonChoiceStyle(btsCombo);
    Button()->SetButtonStyle(esDropDown);
  }
  if (ListMode()) return;
  TDCCustomChoiceEdit::UpdateEditRect();
}

void TDCCustomComboBox::EditRectChanged() {}

// In list mode, the check glyph shows unless the field is narrower than the glyph width plus 2.
int TDCCustomComboBox::GetMinWidth() {
  return ListMode() ? 2 : TDCCustomChoiceEdit::GetMinWidth();
}

void TDCCustomComboBox::CheckClick() {
  TDCCustomChoiceEdit::CheckClick();
}

void TDCCustomComboBox::Clear() {
  items_->Clear();
  SetItemIndex(-1);
}

// Any index out of range, -1 included, gives an empty text. When both the index and the text
// already match, nothing happens, so OnIndexChange fires only when one of them changes.
void TDCCustomComboBox::SetItemIndex(int index) {
  const AnsiString text = index >= 0 && index < items_->Count() ? items_->Strings(index) : "";
  if (index == itemIndex_ && Text() == text) return;
  itemIndex_ = index;
  SetText(text);
  OnIndexChange(this);
  Invalidate();
}

// The text is set after SetItemIndex, so it replaces the item's text. In list mode, Change is also
// called directly.
void TDCCustomComboBox::SelectItem(const AnsiString& text, int index, int selStart, int selEnd) {
  if (Text() == text && index == itemIndex_) return;
  SetItemIndex(index);
  SetText(text);
  if (HandleAllocated() && !ListMode()) Perform(EM_SETSEL, static_cast<WPARAM>(selStart), selEnd);
  if (ListMode()) Change();
}

int TDCCustomComboBox::IndexOfListItem(const AnsiString& item, int listIndex) const {
  // The open list's row, as an index of the combo box's own items (which may have changed
  // since the list opened): the same row when it still holds that text, else where the text
  // stands now, else none.
  if (listIndex >= 0 && listIndex < items_->Count() && items_->Strings(listIndex) == item)
    return listIndex;
  for (int i = 0; i < items_->Count(); ++i)
    if (items_->Strings(i) == item) return i;
  return -1;
}

// Matching ignores case. With partial, it finds the first item that starts with the text; without,
// the first one equal to it. With autoComplete_ off it finds nothing, which every caller then sees
// as no match.
int TDCCustomComboBox::FindItem(bool partial) {
  if (!autoComplete_) return -1;
  const AnsiString text = AnsiUpperCase(Text());
  for (int i = 0; i < items_->Count(); ++i) {
    const AnsiString item = AnsiUpperCase(items_->Strings(i));
    if (item.size() < text.size() || (!partial && item.size() != text.size())) continue;
    if (item.compare(0, text.size(), text) == 0) return i;
  }
  return -1;
}

// Lets OnDrawBitmap draw the picture for item index onto the check glyph, which is first cleared
// in the field colour. If the handler resizes the glyph, the margins are recomputed.
void TDCCustomComboBox::DrawItemBitmap(int index) {
  if (!OnDrawBitmap.Assigned() || CheckGlyph()->Empty()) return;
  const int width = CheckGlyph()->Width(), height = CheckGlyph()->Height();
  CheckGlyph()->Canvas()->Brush()->SetColor(Color());
  CheckGlyph()->Canvas()->FillRect({0, 0, width, height});
  OnDrawBitmap(this, TRect{0, 0, width, height}, index, CheckGlyph());
  if (CheckGlyph()->Width() != width || CheckGlyph()->Height() != height) UpdateEditRect();
}

// Builds a new popup list on every opening. It sits below the field, as wide as the field unless
// dropDownWidth_ is set, and is given the items and the draw and measure handlers. Hints are
// switched off while it is open, and CloseList restores them.
void TDCCustomComboBox::OpenList() {
  if (droppedDown_ || !HandleAllocated()) return;
  droppedDown_ = true;
  Invalidate();
  savedShowHint_ = ShowHint();
  SetShowHint(false);
  OnDropDown(this);
  list_ = std::make_unique<TDCPopupListBox>(this);
  TDCPopupListBox* list = list_.get();
  list->SetParent(this);
  list->SetPlacement(PlaceBelow);
  list->SetVisibleRows(dropDownCount_);
  list->SetFrameStyle(DrawStyle() == fsFlat || DrawStyle() == fsSingle ? 2 : 1);
  list->Font()->Assign(Font());
  list->SetBounds(0, 0, dropDownWidth_ > 0 ? dropDownWidth_ : Width(), list->Height());
  if (itemHeight_ > 0) list->SetItemHeight(itemHeight_);
  list->SetItems(items_.get());
  list->OnDrawItem = OnDrawItem;
  list->OnMeasureItem = OnMeasureItem;
  // A left-button release in the list posts DCM_POPUP with CloseAccepting, so the list closes,
  // taking its row, only after its own handling of the release.
  list->OnMouseUp = TMouseEvent(this, [this](TObject*, TMouseButton button, TShiftState, int, int) {
    if (button == mbLeft && HandleAllocated()) PostMessage(Handle(), DCM_POPUP, CloseAccepting, 0);
  });
  // When the current item's text matches the field's text (case ignored), an exact FindItem match
  // takes over the index.
  if (itemIndex_ >= 0 && itemIndex_ <= items_->Count() - 2 &&
      AnsiSameText(items_->Strings(itemIndex_), Text()))
    itemIndex_ = FindItem(false) >= 0 ? FindItem(false) : itemIndex_;
  list->SetItemIndex(itemIndex_);
  // An editable field selects its whole text while the list is open.
  if (!ListMode()) Perform(EM_SETSEL, 0, -1);
  list->ShowList();
}

// Frees the list, restores the hint setting and releases the button; it does nothing when no list
// is open.
void TDCCustomComboBox::CloseList() {
  if (!droppedDown_) return;
  droppedDown_ = false;
  list_.reset();
  SetShowHint(savedShowHint_);
  if (Button()) Button()->ResetState();
  Invalidate();
}

// Without acceptance, the selection is collapsed and the base's DCM_POPUP 0 closes the list. With
// acceptance, the list's row is taken and mapped back to the items by IndexOfListItem; with no row
// chosen, the typed text is kept with index -1.
void TDCCustomComboBox::CloseUp(bool accept, bool immediate) {
  if (!accept) {
    if (HandleAllocated() && !ListMode()) Perform(EM_SETSEL, static_cast<WPARAM>(-1), 0);
    TDCCustomChoiceEdit::CloseUp(accept, immediate);
    return;
  }
  AnsiString candidate = Text();
  int index = -1;
  if (droppedDown_ && list_ && list_->ItemIndex() >= 0) {
    candidate = list_->Items()->Strings(list_->ItemIndex());
    index = IndexOfListItem(candidate, list_->ItemIndex());
  }
  CloseList();
  SelectItem(candidate, index, -1, 0);
  // This accepted state becomes what a later Escape restores.
  escapeText_ = Text();
  escapeIndex_ = itemIndex_;
}

// The button toggles the list; DCM_POPUP with WParam 1 opens it through Dispatch.
void TDCCustomComboBox::ButtonClick() {
  if (droppedDown_)
    CloseUp(false, true);
  else
    Perform(DCM_POPUP, 1, 0);
  TDCCustomChoiceEdit::ButtonClick();
}

void TDCCustomComboBox::BuildErrorHint() {
  TDCCustomChoiceEdit::BuildErrorHint();
}

// A list-mode field whose text matches no item (index -1) fails on exit; this runs before the
// base's empty check.
void TDCCustomComboBox::ValidateExit(bool& error) {
  if (IsEditable() && !error && ListMode() && itemIndex_ == -1 && !Trim(Text()).empty()) {
    SetErrorCode(DCERR_NOTINLIST);
    error = true;
  }
  TDCCustomChoiceEdit::ValidateExit(error);
}

// Handles the navigation keys. With the list open, arrows and page keys move its row and update
// the field; Alt+Down opens the list; arrows with it closed step through the items; Delete drops
// the item index. Returns true when the key was used.
bool TDCCustomComboBox::ComboKeyDown(TMessage& m) {
  const int key = m.CharCode();
  const bool alt = GetKeyState(VK_MENU) < 0 || (m.KeyData() & AltMask);
  if (droppedDown_ && (key == VK_PRIOR || key == VK_NEXT || key == VK_UP || key == VK_DOWN)) {
    if (DoKeyDown(m)) return true;
    // The open list shows its own copy of the items: the combo box's may change meanwhile.
    TDCPopupListBox* list = list_.get();
    if (list->ItemIndex() < 0) {
      list->SetItemIndex(0);
    } else {
      // A page is the visible rows less one, and at least 1: 8 visible rows give steps of 7. The
      // new row is clamped to the list.
      const int page = std::max(1, list->VisibleRows() - 1);
      const int step = key == VK_UP ? -1 : key == VK_DOWN ? 1 : key == VK_PRIOR ? -page : page;
      list->SetItemIndex(std::clamp(list->ItemIndex() + step, 0, list->Items()->Count() - 1));
    }
    if (list->ItemIndex() >= 0) {
      const AnsiString item = list->Items()->Strings(list->ItemIndex());
      // Each move in the open list already updates the field's text and index.
      SelectItem(item, IndexOfListItem(item, list->ItemIndex()), -1, 0);
    }
    return true;
  }
  // Alt+Down opens the list, except in the simple style, which has no button.
  if (key == VK_DOWN && alt && style_ != csSimple) {
    if (DoKeyDown(m)) return true;
    PressButton();
    return true;
  }
  // With the list closed, Up and Down step through the items. With no current item the step starts
  // from the FindItem match, so from -1 Down and Up both land on 0. A step past the last item does
  // nothing.
  if ((key == VK_UP || key == VK_DOWN) && !ReadOnly()) {
    if (DoKeyDown(m)) return true;
    int index = itemIndex_ == -1 ? FindItem(true) : itemIndex_;
    index = std::max(0, index + (key == VK_UP ? -1 : 1));
    if (index < items_->Count()) SelectItem(items_->Strings(index), index, -1, 0);
    return true;
  }
  if (key == VK_DELETE) {
    if (DoKeyDown(m)) return true;
    // Delete drops the item index, since the text will no longer be that item, and returns false,
    // so the key still reaches the edit.
    if (!ReadOnly()) itemIndex_ = -1;
    return false;
  }
  return false;
}

void TDCCustomComboBox::TypeAhead(char c) {
  const int count = items_->Count();
  // Typing a letter finds the next item that starts with it, in either letter case, as the
  // list's own lookup does.
  const char wanted = AnsiUpperChar(c);
  // The search starts after the current item and wraps round, so typing the same letter again
  // cycles through the items with that letter. With itemIndex_ at -1 it starts at item 0, and with
  // no items nothing happens.
  for (int step = 1; step <= count; ++step) {
    const int i = (itemIndex_ + step + count) % count;
    const AnsiString& item = items_->Strings(i);
    if (!item.empty() && AnsiUpperChar(item[0]) == wanted) {
      SelectItem(item, i, 0, 0);
      if (droppedDown_ && list_) list_->SetItemIndex(i);
      return;
    }
  }
}

// Once more than two characters are typed, the first item starting with them (case ignored) fills
// the field, with the added part selected. For example, "Ber" and the item "Berlin" show "Berlin"
// with characters 3 to 6 selected, so further typing replaces them.
void TDCCustomComboBox::AutoCompleteText() {
  const AnsiString typed = Text();
  if (typed.size() <= 2 || ReadOnly()) return;
  const int index = FindItem(true);
  if (index < 0) return;
  const AnsiString item = items_->Strings(index);
  itemIndex_ = index;
  SetText(item);
  OnIndexChange(this);
  Perform(EM_SETSEL, static_cast<WPARAM>(typed.size()), static_cast<LPARAM>(item.size()));
  if (droppedDown_ && list_) list_->SetItemIndex(index);
}

bool TDCCustomComboBox::ComboChar(TMessage& m) {
  const char c = static_cast<char>(m.CharCode());
  if (droppedDown_ && (c == '\r' || c == '\x1b')) {
    CloseUp(c == '\r', true);
    return true;
  }
  // Escape with the list closed restores the text and item from when the field got the focus or
  // last accepted a choice, and then passes the key on.
  if (!droppedDown_ && c == '\x1b') {
    SetItemIndex(escapeIndex_);
    SetText(escapeText_);
    if (!ListMode()) Perform(EM_SETSEL, 0, -1);
    // Then the choice edit's key press: the form's cancel button hears the Escape.
    TDCCustomChoiceEdit::Dispatch(m);
    return true;
  }
  // List mode takes every character: Return goes to dialog handling, printable characters search
  // by first letter, and the rest are dropped.
  if (ListMode()) {
    if (DoKeyPress(m)) return true;
    const char typed = static_cast<char>(m.CharCode());
    if (typed == '\r') {
      HandleReturnOrEscape(m);
      return true;
    }
    if (static_cast<unsigned char>(typed) >= 32) TypeAhead(typed);
    return true;
  }
  // Typing clears the current item, which autocomplete may set again; Backspace, Return and Escape
  // do not start a completion.
  if (c != 0 && c != '\r' && c != '\x1b') itemIndex_ = -1;
  TDCCustomChoiceEdit::Dispatch(m);
  if (c != 0 && c != '\b' && c != '\r' && c != '\x1b') AutoCompleteText();
  return true;
}

// Paints a list-mode field's text into the window DC between the check glyph and the button, after
// DrawItemBitmap has updated the glyph. It is highlighted with a focus rectangle when focused with
// the list closed, and OnDrawText may draw the text instead. The insets for each draw style keep
// the text clear of the frame.
void TDCCustomComboBox::PaintListField() {
  if (!HandleAllocated()) return;
  DrawItemBitmap(itemIndex_);
  HDC dc = GetWindowDC(Handle());
  TCanvas canvas;
  canvas.SetHandle(dc);
  TRect r{0, 0, Width(), Height()};
  if (IsCheckBoxVisible()) r.Left += CheckGlyph()->Width() + 2;
  if (Button()) r.Right -= Button()->Width() + (DrawStyle() == fsFlat ? 1 : 0);
  switch (DrawStyle()) {
  case fcsNormal:
  case fsFlat:
    InflateRect(r, -3, -3);
    break;
  case fsNone:
    InflateRect(r, -1, -1);
    r.Left -= 1;
    break;
  case fsSingle:
    InflateRect(r, -2, -2);
    r.Right -= 1;
    break;
  }
  const bool selected = Focused() && !droppedDown_;
  TRect grown = r;
  InflateRect(grown, 1, 1);
  canvas.Brush()->SetColor(Color());
  canvas.FillRect(grown);
  canvas.Font()->Assign(Font());
  if (selected) {
    canvas.Brush()->SetColor(clHighlight);
    canvas.Font()->SetColor(clHighlightText);
  }
  TRect fill = r;
  if (DrawStyle() == fsNone) fill.Left += 1;
  canvas.FillRect(fill);
  if (selected) canvas.DrawFocusRect(fill);
  InflateRect(r, -1, -1);
  if (DrawStyle() != fsSingle) r.Top -= 1;
  const AnsiString text =
      itemIndex_ >= 0 && itemIndex_ < items_->Count() ? items_->Strings(itemIndex_) : AnsiString();
  if (OnDrawText.Assigned()) {
    OnDrawText(&canvas, this, itemIndex_, r, selected);
  } else {
    const unsigned align = Alignment() == taRightJustify ? DT_RIGHT
                           : Alignment() == taCenter     ? DT_CENTER
                                                         : DT_LEFT;
    canvas.Brush()->SetStyle(bsClear);
    canvas.RequiredState({csHandleValid, csFontValid, csBrushValid});
    DrawText(canvas.Handle(), text, r, align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  canvas.SetHandle(nullptr);
  ReleaseDC(Handle(), dc);
}

void TDCCustomComboBox::Dispatch(TMessage& m) {
  switch (m.Msg) {
  // DCM_POPUP: WParam 1 opens the list, CloseAccepting closes it taking its row, and any other
  // value closes it without.
  case DCM_POPUP:
    if (m.WParam == 1)
      OpenList();
    else if (m.WParam == CloseAccepting)
      CloseUp(true, true);
    else
      CloseList();
    return;
  case WM_KEYDOWN:
  case WM_SYSKEYDOWN:
    if (ComboKeyDown(m)) return;
    break;
  case WM_CHAR:
    if (ComboChar(m)) return;
    break;
  case WM_ERASEBKGND:
    // List mode paints its whole field in WM_PAINT, so background erasing is skipped.
    if (ListMode()) {
      m.Result = 1;
      return;
    }
    break;
  case WM_PAINT:
    if (ListMode()) {
      TDCCustomChoiceEdit::Dispatch(m);
      PaintListField();
      PaintFrame(true);
      return;
    }
    break;
  case EM_GETSEL:
    // A list-mode field reports an empty selection.
    if (ListMode()) {
      m.Result = 0;
      return;
    }
    break;
  case WM_NCHITTEST:
    TDCCustomChoiceEdit::Dispatch(m);
    // A drop-down list field holds no text to type into: the arrow, not the I-beam.
    if (ListMode()) SetCursor(crArrow);
    return;
  case WM_LBUTTONDOWN:
  case WM_LBUTTONDBLCLK: {
    if (!ListMode()) {
      // A click that brings the focus selects the whole text.
      const bool hadFocus = Focused();
      TDCCustomChoiceEdit::Dispatch(m);
      if (!hadFocus && Focused() && m.Msg == WM_LBUTTONDOWN && HandleAllocated())
        Perform(EM_SETSEL, 0, -1);
      return;
    }
    // In list mode, a click away from the button and the glyph opens the list as well. A double
    // click answers ButtonAlreadyPressed so the button is not pressed again.
    const TRect insets = NonClientInsets();
    const int x = m.XPos() + insets.Left;
    const bool onButton = Button() && x >= Width() - Button()->Width() - 2;
    const bool onCheck = IsCheckBoxVisible() && m.XPos() < CheckGlyph()->Width();
    if (!onButton && !onCheck) {
      SetFocus();
      if (Focused()) PressButton();
      if (m.Msg == WM_LBUTTONDBLCLK) m.Result = ButtonAlreadyPressed;
      return;
    }
    break;
  }
  case WM_MOUSEWHEEL: {
    // Each wheel step of 120 moves one item, toward the top for a positive delta: delta 240 at
    // item 5 selects item 3. A move out of range does nothing, and a result of 1 marks the wheel
    // as handled.
    const int delta = static_cast<std::int16_t>(m.WParamHi());
    if (droppedDown_ && list_) {
      list_->Perform(WM_MOUSEWHEEL, m.WParam, m.LParam);
    } else {
      const int index = itemIndex_ - delta / 120;
      if (delta != 0 && index >= 0 && index < items_->Count())
        SelectItem(items_->Strings(index), index, -1, 0);
    }
    m.Result = 1;
    return;
  }
  case WM_CONTEXTMENU:
    if (droppedDown_) return;
    break;
  case WM_SETFOCUS:
    // The state when the focus arrives is what Escape restores.
    escapeText_ = Text();
    escapeIndex_ = itemIndex_;
    break;
  case WM_KILLFOCUS:
    TDCCustomChoiceEdit::Dispatch(m);
    // When leaving an editable field, its index follows its final text: an exact match, or -1.
    if (!ListMode()) {
      const int found = FindItem(false);
      if (found != itemIndex_) itemIndex_ = found;
    }
    Invalidate();
    return;
  case CM_ENTER:
    TDCCustomChoiceEdit::Dispatch(m);
    if (ListMode()) Invalidate();
    return;
  case CM_CANCELMODE: {
    // The layer sends the notification without a sender too (before a popup menu).
    auto* sender = reinterpret_cast<TControl*>(m.LParam);
    // Notices from the combo box itself, from its list or from a control inside the list are
    // ignored, so the list stays open.
    if (sender != nullptr &&
        (sender == this || (list_ && (sender == list_.get() || sender->Parent() == list_.get()))))
      return;
    break;
  }
  default:
    break;
  }
  TDCCustomChoiceEdit::Dispatch(m);
}
