// The object, background and display actions: the property form of the object at the caret,
// the document's background form, and the non-printing characters switch.
#include "lettereditor/actions/URVActions.h"
#include "lettereditor/actions/URVObjectActions.h"

// Both hooks stay empty until InstallObjectForms assigns them; each PerformOnTarget below checks
// first and does nothing while its hook is empty.
std::function<bool(const TRVObjectFormContext& context)> RVAShowItemPropForm;
std::function<bool(const TRVObjectFormContext& context)> RVAShowBackForm;

// --- object properties

RP_IMPLEMENT_CLASS(TrvActionItemProperties, TrvAction) {}

TrvActionItemProperties::TrvActionItemProperties(TComponent* owner) : TrvAction(owner) {
  SetMessageID(80);
}

// Enabled only for a picture, hot picture, break or table at the caret of the innermost editor.
// Any exception while the item is inspected just disables the action.
void TrvActionItemProperties::RefreshEnabled(TObject* target) {
  try {
    TCustomRVEdit* editor = BaseEnabled() ? GetControl(target) : nullptr;
    if (editor == nullptr) {
      SetEnabled(false);
      return;
    }
    TCustomRVEdit* inner = InnermostEditor(editor);
    TCustomRVData& data = InnermostData(editor);
    const int caretItem = data.GetCurrentItemNo();
    // A selection is allowed only when it is exactly the caret's item, because the form edits one
    // item.
    if (inner->SelectionExists() && GetSingleSelectedItem(editor) != caretItem) {
      SetEnabled(false);
      return;
    }
    const int kind = caretItem >= 0 ? data.GetItemStyle(caretItem) : 0;
    SetEnabled(kind == rvsPicture || kind == rvsHotPicture || kind == rvsBreak || kind == rvsTable);
  } catch (...) {
    SetEnabled(false);
  }
}

void TrvActionItemProperties::PerformOnTarget(TObject* target) {
  TCustomRVEdit* editor = GetControl(target);
  if (editor == nullptr || !RVAShowItemPropForm) return;
  // The outer editor is passed; the hook finds the innermost editor and its caret item itself.
  RVAShowItemPropForm({editor, RVAColorDialog(), GraphicFilter, BackgroundGraphicFilter, this});
}

// --- background

RP_IMPLEMENT_CLASS(TrvActionBackground, TrvAction) {}

TrvActionBackground::TrvActionBackground(TComponent* owner) : TrvAction(owner) {
  SetMessageID(82);
}

void TrvActionBackground::PerformOnTarget(TObject* target) {
  TCustomRVEdit* editor = GetControl(target);
  if (editor == nullptr || !RVAShowBackForm) return;
  // The background form takes no graphic filters, so both filter fields stay empty.
  RVAShowBackForm({editor, RVAColorDialog(), {}, {}, this});
}

// --- non-printing characters

RP_IMPLEMENT_CLASS(TrvActionShowSpecialCharacters, TrvAction) {}

TrvActionShowSpecialCharacters::TrvActionShowSpecialCharacters(TComponent* owner)
    : TrvAction(owner) {
  SetMessageID(202);
}

void TrvActionShowSpecialCharacters::RefreshEnabled(TObject* target) {
  TrvAction::RefreshEnabled(target);
  try {
    TCustomRVEdit* editor = GetControl(target);
    // The check reflects only the outer editor's option.
    SetChecked(editor != nullptr && editor->Options.Contains(rvoShowSpecialCharacters));
  } catch (...) {
    SetChecked(false);
  }
}

void TrvActionShowSpecialCharacters::PerformOnTarget(TObject* target) {
  TCustomRVEdit* editor = GetControl(target);
  if (editor == nullptr) return;
  // The new state comes from the outer editor alone and is then forced onto every editor in the
  // chain, so editors that disagreed end up alike.
  const bool show = !editor->Options.Contains(rvoShowSpecialCharacters);
  // The editor and each nested cell editor alike.
  for (TCustomRVEdit* e = editor; e != nullptr;) {
    if (show)
      e->Options.Include(rvoShowSpecialCharacters);
    else
      e->Options.Exclude(rvoShowSpecialCharacters);
    e->Format();
    TCustomRVEdit* next = e->InplaceEditor();
    // The walk stops when an editor has no inplace editor or returns itself, which keeps it from
    // looping on one editor.
    e = next != e ? next : nullptr;
  }
  SetChecked(show);
}
