// The search and replace actions: the modeless find and replace dialogs, "find next", the wrap
// rules of the control panel's search scope and the two passes of "replace all".
#include "lettereditor/actions/URVActions.h"
#include "lettereditor/actions/URVSearchActions.h"
#include "lettereditor/actions/URVColorActions.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FormatString.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"

#include <optional>

namespace {

// Message numbers passed to RVAMessage: the caption of every search box, the miss report, the
// replace-all summaries for one and for several replacements, and the two wrap questions (a
// downward search asks about the start, an upward one about the end).
constexpr int kCaptionSearchDone = 235;
constexpr int kNotFound = 236;
constexpr int kOneReplaced = 237;
constexpr int kReplaced = 238;
constexpr int kWrapToStart = 239;
constexpr int kWrapToEnd = 240;

// Where a wrapped search starts: the document's first (last) position.
void CaretToDocumentEdge(TCustomRVEdit* editor, bool down) {
  TRVDocument& doc = editor->RVData();
  const int position = down ? doc.FirstPosition() : doc.LastPosition();
  // Anchor and caret are set to the same position, so any selection is dropped and the next search
  // starts exactly at the edge.
  editor->SelectPositions(position, position);
}

// Wrapping makes sense only outside a table cell and when the caret is not already at the edge
// the search would wrap to.
bool WrapPossible(TCustomRVEdit* editor, bool down) {
  if (editor->InplaceEditor() != nullptr) return false;
  TRVDocument& doc = editor->RVData();
  const int count = doc.ItemCount();
  if (count == 0) return false;
  const int itemNo = doc.GetCurrentItemNo();
  const int offset = doc.OffsetInCurItem();
  // A negative item number means there is no current item, so there is nothing to wrap from.
  if (itemNo < 0) return false;
  // Downwards, wrapping is refused only when the caret is on item 0 at or before its first offset.
  // For example, item 0 with the offset equal to GetOffsBeforeItem(0) gives false. Item 1 at any
  // offset gives true.
  if (down) return itemNo > 0 || offset > doc.GetOffsBeforeItem(0);
  // Upwards, the mirror case: refused only on the last item at or after its final offset.
  return itemNo < count - 1 || offset < doc.GetOffsAfterItem(count - 1);
}

bool AskToWrap(bool down, const AnsiString& prefix = {}) {
  const AnsiString question = prefix + RVAMessage(down ? kWrapToStart : kWrapToEnd);
  return RVAMessageBox(question, RVAMessage(kCaptionSearchDone), MB_YESNO | MB_ICONQUESTION) ==
         IDYES;
}

// The search step of both dialogs: search, wrap as the scope says, report a miss.
bool SearchStep(TFindDialog* dialog, TCustomRVEdit* editor) {
  // A dialog that was never opened, or an editor cleared by a free notification, ends the step
  // silently, with no miss report.
  if (dialog == nullptr || editor == nullptr) return false;
  const WideString text = AnsiToWide(dialog->FindText());
  const TRVSearchOptions options = RVSearchOptionsOf(dialog->Options());
  const bool down = options.Contains(rvsoDown);
  bool found = editor->SearchText(text, options);
  // An empty find text is never wrapped, and it always ends in the miss report.
  if (!found && !text.empty() && WrapPossible(editor, down)) {
    const TRVASearchScope scope = RVAControlPanelValues().SearchScope;
    // Global scope wraps without asking, ask-user scope asks, and any other scope value never
    // wraps.
    const bool wrap = scope == rvssGlobal || (scope == rvssAskUser && AskToWrap(down));
    if (wrap) {
      // The user's selection is recorded before the caret jumps to the edge, so that a wrapped
      // search that also fails puts it back.
      const int anchor = editor->RVData().SelectionAnchor();
      const int position = editor->RVData().CaretPosition();
      CaretToDocumentEdge(editor, down);
      found = editor->SearchText(text, options);
      if (!found) editor->SelectPositions(anchor, position);
    }
  }
  // The report comes after both attempts and quotes the find text as typed.
  if (!found)
    RVAMessageBox(Format(RVAMessage(kNotFound), {dialog->FindText()}),
                  RVAMessage(kCaptionSearchDone), MB_OK | MB_ICONINFORMATION);
  return found;
}

// Whether the editor's selection is the find text (an empty find text matches nothing).
bool SelectionIsFindText(TCustomRVEdit* editor, const AnsiString& findText, bool matchCase) {
  if (findText.empty()) return false;
  // The whole selection must equal the find text; a selection that only contains it does not
  // count. Case is compared only when matchCase is set.
  return SameSearchText(editor->RVData().GetSelTextW(), AnsiToWide(findText), matchCase);
}

// The explicitly assigned partner wins; otherwise the first component of the partner's class owned
// by the action's owner is used. It may be nullptr, and every caller checks for that.
template <class Partner> Partner* PartnerOf(Partner* property, const TComponent* action) {
  if (property != nullptr) return property;
  return static_cast<Partner*>(FindOwnedComponentOfClass(action->Owner(), Partner::StaticClass()));
}

// The dialogs are created with the editor's owner as their owner, so an editor without an owner
// disables the action.
bool EditorHasOwner(TrvAction* action, TObject* target) {
  TCustomRVEdit* editor = action->GetControl(target);
  return editor != nullptr && editor->Owner() != nullptr;
}

} // namespace

// Only direction, case and whole word are carried over; replace flags are dropped. Without frDown
// the editor searches upwards.
TRVSearchOptions RVSearchOptionsOf(TFindOptions options) {
  TRVSearchOptions result;
  if (options.Contains(frDown)) result.Include(rvsoDown);
  if (options.Contains(frMatchCase)) result.Include(rvsoMatchCase);
  if (options.Contains(frWholeWord)) result.Include(rvsoWholeWord);
  return result;
}

// ---------------------------------------------------------------------------------------------
// Dialogs

RP_IMPLEMENT_CLASS(TrvaFindDialog, TFindDialog) {}
TrvaFindDialog::TrvaFindDialog(TComponent* owner) : TFindDialog(owner) {}

RP_IMPLEMENT_CLASS(TrvaReplaceDialog, TReplaceDialog) {}
TrvaReplaceDialog::TrvaReplaceDialog(TComponent* owner) : TReplaceDialog(owner) {}

// ---------------------------------------------------------------------------------------------
// Find

RP_IMPLEMENT_CLASS(TrvActionFind, TrvAction) {}

TrvActionFind::TrvActionFind(TComponent* owner) : TrvAction(owner) {
  SetMessageID(50);
}

// The dialog belongs to the editor's owner and can outlive the action. Its back reference and its
// OnFind handler, whose lambda captures this, are cleared so a later click does not reach a
// destroyed action.
TrvActionFind::~TrvActionFind() {
  if (dialog_ != nullptr) {
    dialog_->Action = nullptr;
    dialog_->OnFind = TNotifyEvent();
  }
  SetEditor(nullptr);
  SetActionReplace(nullptr);
}

void TrvActionFind::SetActionReplace(TrvActionReplace* value) {
  if (actionReplace_ == value) return;
  actionReplace_ = value;
  // Registering the free notification lets Notification null the pointer when the partner is
  // destroyed.
  if (value != nullptr) value->FreeNotification(this);
}

// A free-notification registration is never removed here: the same editor may be the action's
// Control as well, and a stale registration ends when either side is destroyed.
void TrvActionFind::SetEditor(TCustomRVEdit* editor) {
  if (editor_ == editor) return;
  editor_ = editor;
  if (editor != nullptr) editor->FreeNotification(this);
}

void TrvActionFind::Notification(TComponent* component, TOperation operation) {
  TrvAction::Notification(component, operation);
  if (operation != opRemove) return;
  // Each pointer is compared on its own, so removing any of the three components clears just its
  // reference.
  if (component == dialog_) dialog_ = nullptr;
  if (component == editor_) editor_ = nullptr;
  if (component == actionReplace_) actionReplace_ = nullptr;
}

TrvActionReplace* TrvActionFind::ReplacePartner() const {
  return PartnerOf(actionReplace_, this);
}

void TrvActionFind::RefreshEnabled(TObject* target) {
  try {
    // Any exception while resolving the target disables the action instead of propagating out of
    // the update.
    SetEnabled(BaseEnabled() && EditorHasOwner(this, target));
  } catch (...) {
    SetEnabled(false);
  }
}

void TrvActionFind::PerformOnTarget(TObject* target) {
  TCustomRVEdit* editor = GetControl(target);
  if (editor == nullptr) return;
  // Only one of the two modeless dialogs is shown at a time: an open replace dialog closes first.
  if (TrvActionReplace* partner = ReplacePartner())
    if (partner->Dialog() != nullptr && partner->Dialog()->Showing())
      partner->Dialog()->CloseDialog();
  // The dialog is created once and reused. Later calls only rebind the editor, so it searches the
  // latest target.
  if (dialog_ == nullptr) {
    dialog_ = new TrvaFindDialog(editor->Owner());
    dialog_->Action = this;
    dialog_->FreeNotification(this);
    dialog_->OnFind = TNotifyEvent(this, [this](TObject*) { SearchAgain(); });
  }
  SetEditor(editor);
  dialog_->Execute();
}

void TrvActionFind::SearchAgain() {
  // Each "find next" click closes the replace dialog again, in case it was reopened meanwhile.
  if (TrvActionReplace* partner = ReplacePartner())
    if (partner->Dialog() != nullptr && partner->Dialog()->Showing())
      partner->Dialog()->CloseDialog();
  SearchStep(dialog_, editor_);
}

// ---------------------------------------------------------------------------------------------
// Find next

RP_IMPLEMENT_CLASS(TrvActionFindNext, TrvAction) {}

TrvActionFindNext::TrvActionFindNext(TComponent* owner) : TrvAction(owner) {
  SetMessageID(52);
}

void TrvActionFindNext::SetActionFind(TrvActionFind* value) {
  if (actionFind_ == value) return;
  actionFind_ = value;
  if (value != nullptr) value->FreeNotification(this);
}

void TrvActionFindNext::Notification(TComponent* component, TOperation operation) {
  TrvAction::Notification(component, operation);
  if (operation == opRemove && component == actionFind_) actionFind_ = nullptr;
}

// The target is ignored: unlike find, this action stays enabled whenever the base rule allows,
// even without an editor.
void TrvActionFindNext::RefreshEnabled(TObject*) {
  SetEnabled(BaseEnabled());
}

void TrvActionFindNext::PerformOnTarget(TObject* target) {
  TrvActionFind* find = PartnerOf(actionFind_, this);
  // Unlike the other actions, a missing partner is an error here rather than a silent no-op.
  if (find == nullptr) throw Exception("TrvActionFind object is not assigned!");
  // A search already typed is repeated in the editor the find dialog was opened for, not in this
  // action's target. With no dialog or an empty text, the find action runs instead.
  if (find->Dialog() != nullptr && !find->Dialog()->FindText().empty())
    find->SearchAgain();
  else
    find->Execute();
}

// ---------------------------------------------------------------------------------------------
// Replace

RP_IMPLEMENT_CLASS(TrvActionReplace, TrvAction) {}

TrvActionReplace::TrvActionReplace(TComponent* owner) : TrvAction(owner) {
  SetMessageID(54);
}

// Both handlers capture this, so both are cleared along with the back reference.
TrvActionReplace::~TrvActionReplace() {
  if (dialog_ != nullptr) {
    dialog_->Action = nullptr;
    dialog_->OnFind = TNotifyEvent();
    dialog_->OnReplace = TNotifyEvent();
  }
  SetEditor(nullptr);
  SetActionFind(nullptr);
}

void TrvActionReplace::SetActionFind(TrvActionFind* value) {
  if (actionFind_ == value) return;
  actionFind_ = value;
  if (value != nullptr) value->FreeNotification(this);
}

void TrvActionReplace::SetEditor(TCustomRVEdit* editor) {
  if (editor_ == editor) return;
  editor_ = editor;
  if (editor != nullptr) editor->FreeNotification(this);
}

void TrvActionReplace::Notification(TComponent* component, TOperation operation) {
  TrvAction::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == dialog_) dialog_ = nullptr;
  if (component == editor_) editor_ = nullptr;
  if (component == actionFind_) actionFind_ = nullptr;
}

TrvActionFind* TrvActionReplace::FindPartner() const {
  return PartnerOf(actionFind_, this);
}

void TrvActionReplace::RefreshEnabled(TObject* target) {
  try {
    SetEnabled(BaseEnabled() && EditorHasOwner(this, target));
  } catch (...) {
    SetEnabled(false);
  }
}

void TrvActionReplace::PerformOnTarget(TObject* target) {
  TCustomRVEdit* editor = GetControl(target);
  if (editor == nullptr) return;
  if (TrvActionFind* partner = FindPartner())
    if (partner->Dialog() != nullptr && partner->Dialog()->Showing())
      partner->Dialog()->CloseDialog();
  if (dialog_ == nullptr) {
    dialog_ = new TrvaReplaceDialog(editor->Owner());
    dialog_->Action = this;
    dialog_->FreeNotification(this);
    // The dialog's "find next" searches only; its replace buttons go through ReplaceStep.
    dialog_->OnFind = TNotifyEvent(this, [this](TObject*) { SearchAgain(); });
    dialog_->OnReplace = TNotifyEvent(this, [this](TObject*) { ReplaceStep(); });
  }
  SetEditor(editor);
  dialog_->Execute();
}

void TrvActionReplace::SearchAgain() {
  // Unlike the find action's version, this does not close the partner's dialog.
  SearchStep(dialog_, editor_);
}

bool TrvActionReplace::ReplaceSelection(TCustomRVEdit* editor, const AnsiString& text, bool down) {
  // A read-only editor returns before the event, so OnReplacing fires only for replacements that
  // are made.
  if (editor->ReadOnly()) return false;
  // The handler gets the innermost editor, which is the cell editor when the caret is inside a
  // table.
  OnReplacing(this, InnermostEditor(editor), text);
  // The start is taken before the insertion, because InsertText leaves the caret behind the new
  // text.
  const int start = editor->RVData().SelectionStart();
  editor->InsertText(text);
  // Upwards the caret stands before the new text, so that the next search does not find it.
  if (!down) editor->SelectPositions(start, start);
  return true;
}

void TrvActionReplace::ReplaceStep() {
  TCustomRVEdit* editor = editor_;
  if (editor == nullptr || dialog_ == nullptr) return;
  const TFindOptions options = dialog_->Options();
  // "Replace all" takes precedence over a single replace; with neither flag the click does
  // nothing.
  if (options.Contains(frReplaceAll)) {
    ReplaceAll(editor);
    return;
  }
  if (!options.Contains(frReplace)) return;
  // The first click only finds. For example, with "cat" selected and the find text "cat", it is
  // replaced and the next "cat" is selected. With "dog" selected, nothing is replaced and the next
  // "cat" is selected.
  if (SelectionIsFindText(editor, dialog_->FindText(), options.Contains(frMatchCase)))
    ReplaceSelection(editor, dialog_->ReplaceText(), options.Contains(frDown));
  SearchAgain();
}

void TrvActionReplace::ReplaceAll(TCustomRVEdit* editor) {
  const AnsiString findText = dialog_->FindText();
  const AnsiString replaceText = dialog_->ReplaceText();
  const TFindOptions dialogOptions = dialog_->Options();
  const TRVSearchOptions options = RVSearchOptionsOf(dialogOptions);
  const WideString text = AnsiToWide(findText);
  const bool down = options.Contains(rvsoDown);
  const TRVASearchScope scope = RVAControlPanelValues().SearchScope;
  // The count runs across both passes, so the summary after the second pass gives the total.
  int count = 0;
  // Set when the user's selection at the wrap question should come back at the end. Any
  // replacement in the second pass clears it, leaving the caret at the last replacement.
  bool saved = false;
  int savedAnchor = 0, savedPosition = 0;
  // Where the first pass began, carried along by every edit: the second pass (after the wrap
  // question) ends there, so text the first pass replaced is never replaced again. Downwards
  // the mark stays before text inserted at it, upwards it moves after it.
  std::optional<TRVPositionMark> boundary;
  bool startedInCell = false;
  TRVDocument& doc = editor->RVData();
  // At most two passes; the second runs only after the user agrees to wrap.
  for (int pass = 1; pass <= 2; ++pass) {
    OnReplaceAllStart(this, editor);
    {
      TBusyCursor busy;
      // Global scope starts every pass at the document edge, so one pass covers everything and the
      // wrap question is never reached.
      if (scope == rvssGlobal) CaretToDocumentEdge(editor, down);
      // The pass's replacements are grouped as one undo step.
      editor->BeginUndoGroup(rvutInsert);
      editor->SetUndoGroupMode(true);
      // The guard ends group mode, raises the end event and repaints even if a replacement throws.
      TScopeGuard end([this, editor] {
        editor->SetUndoGroupMode(false);
        OnReplaceAllEnd(this, editor);
        editor->Invalidate();
      });
      if (pass == 1) {
        boundary.emplace(doc, down ? doc.SelectionStart() : doc.SelectionEnd(), down);
        // A pass that began inside a table cell never asks to wrap.
        startedInCell = editor->InplaceEditor() != nullptr;
        if (SelectionIsFindText(editor, findText, dialogOptions.Contains(frMatchCase)) &&
            ReplaceSelection(editor, replaceText, down))
          ++count;
        // A selection that is not the find text itself may hold matches: the search starts at
        // its beginning (its end upwards) and not behind it, or no pass would ever reach them.
        if (doc.SelectionExists())
          doc.SetSelectionPositions(boundary->Position(), boundary->Position());
      }
      // Each match is selected without the selection's notifications: the replacement that
      // follows at once notifies and repaints for both. A document that takes no change
      // (read-only) counts no replacement.
      for (;;) {
        const TRVSearchMatch match =
            editor->FindText(text, options, pass == 2 ? boundary->Position() : -1);
        if (!match.Found()) break;
        doc.SetSelectionPositions(match.Start, match.End);
        // A read-only document stops the loop at the first match instead of finding the same match
        // forever.
        if (!ReplaceSelection(editor, replaceText, down)) break;
        ++count;
        saved = false;
      }
    }
    const AnsiString summary =
        count == 1 ? RVAMessage(kOneReplaced) : Format(RVAMessage(kReplaced), {count});
    // The wrap question needs the first pass, ask-user scope, no cell, a non-empty text and a
    // boundary off the edge. For example, a downward run started at FirstPosition has nothing
    // before it, so only the summary is shown.
    const bool wrap = pass == 1 && scope == rvssAskUser && !startedInCell && !text.empty() &&
                      (down ? boundary->Position() > doc.FirstPosition()
                            : boundary->Position() < doc.LastPosition());
    if (!wrap) {
      if (ShowReplaceAllSummary)
        RVAMessageBox(summary, RVAMessage(kCaptionSearchDone), MB_OK | MB_ICONINFORMATION);
      break;
    }
    // The summary leads the question when summaries are on. Answering no ends the run without a
    // separate summary box.
    if (!AskToWrap(down, ShowReplaceAllSummary ? summary + "\r\n" : AnsiString())) break;
    saved = true;
    savedAnchor = doc.SelectionAnchor();
    savedPosition = doc.CaretPosition();
    CaretToDocumentEdge(editor, down);
  }
  // This runs only when the second pass replaced nothing: the caret returns to where the first
  // pass left it.
  if (saved) editor->SelectPositions(savedAnchor, savedPosition);
}

// ---------------------------------------------------------------------------------------------
// Registration in the actions module (with the colour actions' images drawn here as well)

// Draws the icons of this file's and the colour file's actions (URVColorActions.cpp) into the
// module's image lists; returns the index of the first.
int AddSearchAndColorImages(TrvActionsResource* module);

void CreateSearchAndColorActions(TrvActionsResource* module) {
  // The actions take consecutive image indices first+0 to first+7, so their order here must match
  // the order in which the icons are drawn.
  const int first = AddSearchAndColorImages(module);
  const auto ctrl = static_cast<TShortCut>(scCtrl);
  // Find uses Ctrl+F, find next uses F3 and replace uses Ctrl+H; the colour actions get no
  // shortcut.
  module->rvActionFind1 =
      AddModuleAction<TrvActionFind>(module, "rvActionFind1", "RVE Edit", first + 0, ctrl | 'F');
  module->rvActionFindNext1 =
      AddModuleAction<TrvActionFindNext>(module, "rvActionFindNext1", "RVE Edit", first + 1, VK_F3);
  module->rvActionReplace1 = AddModuleAction<TrvActionReplace>(module, "rvActionReplace1",
                                                               "RVE Edit", first + 2, ctrl | 'H');
  module->rvActionFontColor1 =
      AddModuleAction<TrvActionFontColor>(module, "rvActionFontColor1", "RVE Text", first + 3);
  module->rvActionFontBackColor1 = AddModuleAction<TrvActionFontBackColor>(
      module, "rvActionFontBackColor1", "RVE Text", first + 4);
  module->rvActionParaColor1 =
      AddModuleAction<TrvActionParaColor>(module, "rvActionParaColor1", "RVE Paragraph", first + 5);
  module->rvActionColor1 =
      AddModuleAction<TrvActionColor>(module, "rvActionColor1", "RVE Miscellaneous", first + 6);
  module->rvActionFillColor1 = AddModuleAction<TrvActionFillColor>(module, "rvActionFillColor1",
                                                                   "RVE Miscellaneous", first + 7);
}
