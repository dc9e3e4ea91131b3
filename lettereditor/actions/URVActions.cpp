// The action framework of the letter editor: the control panel's unit-wide values, the events
// object, the two action bases with their target rules, the shared routines and the actions
// module. Each family of actions lives in a unit of its own (URVFileActions, URVEditActions,
// URVHyperlink, ...).
#include "lettereditor/actions/URVActions.h"
#include "lettereditor/actions/URVFileActions.h"
#include "lettereditor/actions/URVExportActions.h"
#include "lettereditor/actions/URVEditActions.h"
#include "lettereditor/actions/URVHyperlink.h"
#include "lettereditor/actions/URVParaActions.h"
#include "lettereditor/actions/URVSearchActions.h"
#include "lettereditor/actions/URVInsertActions.h"
#include "lettereditor/actions/URVObjectActions.h"
#include "lettereditor/actions/URVTableActions.h"
#include "lettereditor/actions/URVSpellActions.h"

#include "lettereditor/actions/URVPrintActions.h"
#include "lettereditor/http/httpImage.h"
#include "platform/richtext/RVTable.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/Clipbrd.h"

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// Unit-wide values

namespace {

// Holds the free notifications of the referenced components, so that no value dangles when
// its component goes, whether or not a panel exists then.
class TPanelReferences : public TComponent {
public:
  // The object has no owner; it lives as a function-local static and is never freed by a component
  // tree.
  TPanelReferences() : TComponent(nullptr) {}
  // These slots are cleared by Notification, so the getters below can return nullptr once their
  // component has been freed.
  TCustomRVEdit* DefaultControl = nullptr;
  TColorDialog* ColorDialog = nullptr;
  TComponent* Spell = nullptr;
  TComponent* Thesaurus = nullptr;
  TComponent* HtmlImporter = nullptr;
  TComponent* Print = nullptr;

  // Replaces one slot. The old component loses its free notification only when no other slot still
  // holds it. For example, with the same component in Spell and Print, clearing Spell keeps the
  // subscription that Print still needs.
  template <class T> void Set(T*& slot, T* value) {
    if (slot == value) return;
    TComponent* old = slot;
    slot = value;
    if (old != nullptr && !Holds(old)) old->RemoveFreeNotification(this);
    if (value != nullptr) value->FreeNotification(this);
  }
  // When a referenced component is freed, every slot holding it is cleared, so a component held in
  // two slots is dropped from both.
  void Notification(TComponent* component, TOperation operation) override {
    TComponent::Notification(component, operation);
    if (operation != opRemove) return;
    if (component == DefaultControl) DefaultControl = nullptr;
    if (component == ColorDialog) ColorDialog = nullptr;
    if (component == Spell) Spell = nullptr;
    if (component == Thesaurus) Thesaurus = nullptr;
    if (component == HtmlImporter) HtmlImporter = nullptr;
    if (component == Print) Print = nullptr;
  }

private:
  bool Holds(TComponent* c) const {
    return c == DefaultControl || c == ColorDialog || c == Spell || c == Thesaurus ||
           c == HtmlImporter || c == Print;
  }
};

// Created on first use and shared by every control panel, so the references belong to the process
// rather than to any one panel.
TPanelReferences& References() {
  static TPanelReferences references;
  return references;
}

} // namespace

// There is one set of values for the process; every panel reads and writes the same one.
TRVAControlPanelValues& RVAControlPanelValues() {
  static TRVAControlPanelValues values;
  return values;
}
TCustomRVEdit* RVADefaultControl() {
  return References().DefaultControl;
}
TColorDialog* RVAColorDialog() {
  return References().ColorDialog;
}
TComponent* RVASpell3() {
  return References().Spell;
}
TComponent* RVAHTMLImporter() {
  return References().HtmlImporter;
}
TComponent* RVAPrint() {
  return References().Print;
}
// The rich-text layer draws the grid; these are its setting.
TPenStyle RVTableGridStyle() {
  return TableGridStyle();
}
void SetRVTableGridStyle(TPenStyle value) {
  SetTableGridStyle(value);
}

// ---------------------------------------------------------------------------------------------
// Events

TRVAEvents::TRVAEvents() = default;
TRVAEvents::~TRVAEvents() = default;

TRVAEvents& RVAEvents() {
  static TRVAEvents events;
  return events;
}

void TRVAEvents::DoAddStyle(TrvAction* action, TFontInfo* styleInfo) {
  OnAddStyle(action, styleInfo);
}

// Returns -1 when no handler sets a number. Callers check the result against the sheet's range
// before trusting it.
int TRVAEvents::DoStyleNeeded(TrvAction* action, TRVStyle* style, TFontInfo* styleInfo) {
  int styleNo = -1;
  OnStyleNeeded(action, style, styleInfo, styleNo);
  return styleNo;
}

void TRVAEvents::DoMarginsChanged(TrvAction* action, TCustomRVEdit* edit) {
  OnMarginsChanged(action, edit);
}

// Returns false when no handler is assigned or when the handler throws. The handler works on
// copies; the save format and filter index are written back only when it succeeds with operation
// 0, so any other outcome leaves the caller's values as they were.
bool TRVAEvents::DoCustomFileOperation(TrvAction* action, TCustomRVEdit* edit,
                                       const AnsiString& fileName, int operation,
                                       TrvFileSaveFilter& saveFormat, int& customFilterIndex) {
  if (!OnCustomFileOperation.Assigned()) return false;
  TrvFileSaveFilter format = saveFormat;
  int index = customFilterIndex;
  bool success = false;
  try {
    OnCustomFileOperation(action, edit, fileName, operation, format, index, success);
  } catch (...) {
    return false;
  }
  if (success && operation == 0) {
    saveFormat = format;
    customFilterIndex = index;
  }
  return success;
}

void TRVAEvents::DoDownload(TrvAction* action, const AnsiString& source) {
  OnDownload(action, source);
}

// Clears any earlier cache and starts one download session for the operation. It must be paired
// with EndPictureCache, which ends the session, clears the cache again and forgets the action.
void TRVAEvents::BeginPictureCache(TrvAction* action) {
  cache_.clear();
  cacheActive_ = true;
  cacheAction_ = action;
  // The operation's downloads share one time limit, and Escape stops them.
  BeginDownloadSession();
}

void TRVAEvents::EndPictureCache() {
  EndDownloadSession();
  cache_.clear();
  cacheActive_ = false;
  cacheAction_ = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Control panel

RP_IMPLEMENT_CLASS(TRVAControlPanel, TComponent) {
  c.Property("UseXPThemes", &TRVAControlPanel::UseXPThemes, &TRVAControlPanel::SetUseXPThemes);
  c.Property("DialogFontName", &TRVAControlPanel::DialogFontName,
             &TRVAControlPanel::SetDialogFontName, "TFontName");
  c.Property("RVFFilter", &TRVAControlPanel::RVFFilter, &TRVAControlPanel::SetRVFFilter);
  c.Property("DefaultExt", &TRVAControlPanel::DefaultExt, &TRVAControlPanel::SetDefaultExt);
  c.Property("RVFormatTitle", &TRVAControlPanel::RVFormatTitle,
             &TRVAControlPanel::SetRVFormatTitle);
  c.Property("DefaultFileName", &TRVAControlPanel::DefaultFileName,
             &TRVAControlPanel::SetDefaultFileName);
  c.Property("AutoDeleteUnusedStyles", &TRVAControlPanel::AutoDeleteUnusedStyles,
             &TRVAControlPanel::SetAutoDeleteUnusedStyles);
  c.Property("ActionsEnabled", &TRVAControlPanel::ActionsEnabled,
             &TRVAControlPanel::SetActionsEnabled);
  c.Property("UseHelpFiles", &TRVAControlPanel::UseHelpFiles, &TRVAControlPanel::SetUseHelpFiles);
  c.Property("AddColorNameToHints", &TRVAControlPanel::AddColorNameToHints,
             &TRVAControlPanel::SetAddColorNameToHints);
  c.Property("DefaultMargin", &TRVAControlPanel::DefaultMargin,
             &TRVAControlPanel::SetDefaultMargin);
  c.Property("ShowSoftPageBreaks", &TRVAControlPanel::ShowSoftPageBreaks,
             &TRVAControlPanel::SetShowSoftPageBreaks);
  c.Property("Language", &TRVAControlPanel::Language, &TRVAControlPanel::SetLanguage);
  c.Property("RVFLocalizable", &TRVAControlPanel::RVFLocalizable,
             &TRVAControlPanel::SetRVFLocalizable);
  c.Property("XMLLocalizable", &TRVAControlPanel::XMLLocalizable,
             &TRVAControlPanel::SetXMLLocalizable);
}

TRVAControlPanel::TRVAControlPanel(TComponent* owner) : TComponent(owner) {}

// Clearing each slot releases its free notification. Because the slots are shared, destroying any
// one panel clears the references for all panels.
TRVAControlPanel::~TRVAControlPanel() {
  SetDefaultControl(nullptr);
  SetColorDialog(nullptr);
  SetRVPrint(nullptr);
  SetRVHTMLImporter(nullptr);
  SetRVSpell3(nullptr);
  SetRVThesaurus3(nullptr);
}

namespace {
// A short name for the shared values used by the accessors below.
TRVAControlPanelValues& V() {
  return RVAControlPanelValues();
}
} // namespace

bool TRVAControlPanel::UseXPThemes() const {
  return V().UseXPThemes;
}
void TRVAControlPanel::SetUseXPThemes(bool value) {
  V().UseXPThemes = value;
}
AnsiString TRVAControlPanel::DialogFontName() const {
  return V().DialogFontName;
}
void TRVAControlPanel::SetDialogFontName(const AnsiString& value) {
  V().DialogFontName = value;
}
TCustomRVEdit* TRVAControlPanel::DefaultControl() const {
  return References().DefaultControl;
}
void TRVAControlPanel::SetDefaultControl(TCustomRVEdit* value) {
  References().Set(References().DefaultControl, value);
}
TColorDialog* TRVAControlPanel::ColorDialog() const {
  return References().ColorDialog;
}
void TRVAControlPanel::SetColorDialog(TColorDialog* value) {
  References().Set(References().ColorDialog, value);
}
TPenStyle TRVAControlPanel::TableGridStyle() const {
  return V().TableGridStyle;
}
// For example, setting psDot while the grid is psClear stores psDot. Loaded later pushes it to the
// rich-text layer regardless.
void TRVAControlPanel::SetTableGridStyle(TPenStyle value) {
  V().TableGridStyle = value;
  // Grid lines switched off by the table-grid action stay off.
  if (RVTableGridStyle() != psClear) SetRVTableGridStyle(value);
}
AnsiString TRVAControlPanel::RVFFilter() const {
  return V().RVFFilter;
}
void TRVAControlPanel::SetRVFFilter(const AnsiString& value) {
  V().RVFFilter = value;
}
AnsiString TRVAControlPanel::DefaultExt() const {
  return V().DefaultExt;
}
void TRVAControlPanel::SetDefaultExt(const AnsiString& value) {
  V().DefaultExt = value;
}
AnsiString TRVAControlPanel::RVFormatTitle() const {
  return V().RVFormatTitle;
}
void TRVAControlPanel::SetRVFormatTitle(const AnsiString& value) {
  V().RVFormatTitle = value;
}
AnsiString TRVAControlPanel::DefaultFileName() const {
  return V().DefaultFileName;
}
void TRVAControlPanel::SetDefaultFileName(const AnsiString& value) {
  V().DefaultFileName = value;
}
TrvFileSaveFilter TRVAControlPanel::DefaultFileFormat() const {
  return V().DefaultFileFormat;
}
void TRVAControlPanel::SetDefaultFileFormat(TrvFileSaveFilter value) {
  V().DefaultFileFormat = value;
}
bool TRVAControlPanel::AutoDeleteUnusedStyles() const {
  return V().AutoDeleteUnusedStyles;
}
void TRVAControlPanel::SetAutoDeleteUnusedStyles(bool value) {
  V().AutoDeleteUnusedStyles = value;
}
TComponent* TRVAControlPanel::RVSpell3() const {
  return References().Spell;
}
void TRVAControlPanel::SetRVSpell3(TComponent* value) {
  References().Set(References().Spell, value);
}
TComponent* TRVAControlPanel::RVThesaurus3() const {
  return References().Thesaurus;
}
void TRVAControlPanel::SetRVThesaurus3(TComponent* value) {
  References().Set(References().Thesaurus, value);
}
TComponent* TRVAControlPanel::RVHTMLImporter() const {
  return References().HtmlImporter;
}
void TRVAControlPanel::SetRVHTMLImporter(TComponent* value) {
  References().Set(References().HtmlImporter, value);
}
TComponent* TRVAControlPanel::RVPrint() const {
  return References().Print;
}
void TRVAControlPanel::SetRVPrint(TComponent* value) {
  References().Set(References().Print, value);
}
bool TRVAControlPanel::ActionsEnabled() const {
  return V().ActionsEnabled;
}
void TRVAControlPanel::SetActionsEnabled(bool value) {
  V().ActionsEnabled = value;
}
bool TRVAControlPanel::UseHelpFiles() const {
  return V().UseHelpFiles;
}
void TRVAControlPanel::SetUseHelpFiles(bool value) {
  V().UseHelpFiles = value;
}
bool TRVAControlPanel::AddColorNameToHints() const {
  return V().AddColorNameToHints;
}
void TRVAControlPanel::SetAddColorNameToHints(bool value) {
  V().AddColorNameToHints = value;
}
int TRVAControlPanel::DefaultMargin() const {
  return V().DefaultMargin;
}
void TRVAControlPanel::SetDefaultMargin(int value) {
  V().DefaultMargin = value;
}
TColor TRVAControlPanel::DefaultColor() const {
  return V().DefaultColor;
}
void TRVAControlPanel::SetDefaultColor(TColor value) {
  V().DefaultColor = value;
}
bool TRVAControlPanel::ShowSoftPageBreaks() const {
  return V().ShowSoftPageBreaks;
}
void TRVAControlPanel::SetShowSoftPageBreaks(bool value) {
  V().ShowSoftPageBreaks = value;
}
// The language is delegated to the language routines and is not held in the shared values.
AnsiString TRVAControlPanel::Language() const {
  return RVALanguage();
}
void TRVAControlPanel::SetLanguage(const AnsiString& value) {
  SetRVALanguage(value);
}
bool TRVAControlPanel::RVFLocalizable() const {
  return V().RVFLocalizable;
}
void TRVAControlPanel::SetRVFLocalizable(bool value) {
  V().RVFLocalizable = value;
}
bool TRVAControlPanel::XMLLocalizable() const {
  return V().XMLLocalizable;
}
void TRVAControlPanel::SetXMLLocalizable(bool value) {
  V().XMLLocalizable = value;
}
TRVASearchScope TRVAControlPanel::SearchScope() const {
  return V().SearchScope;
}
void TRVAControlPanel::SetSearchScope(TRVASearchScope value) {
  V().SearchScope = value;
}
TRVAStyleNeededEvent TRVAControlPanel::OnStyleNeeded() const {
  return RVAEvents().OnStyleNeeded;
}
void TRVAControlPanel::SetOnStyleNeeded(const TRVAStyleNeededEvent& value) {
  RVAEvents().OnStyleNeeded = value;
}
TRVAAddStyleEvent TRVAControlPanel::OnAddStyle() const {
  return RVAEvents().OnAddStyle;
}
void TRVAControlPanel::SetOnAddStyle(const TRVAAddStyleEvent& value) {
  RVAEvents().OnAddStyle = value;
}
TRVAEditEvent TRVAControlPanel::OnMarginsChanged() const {
  return RVAEvents().OnMarginsChanged;
}
void TRVAControlPanel::SetOnMarginsChanged(const TRVAEditEvent& value) {
  RVAEvents().OnMarginsChanged = value;
}
TRVACustomFileOperationEvent TRVAControlPanel::OnCustomFileOperation() const {
  return RVAEvents().OnCustomFileOperation;
}
void TRVAControlPanel::SetOnCustomFileOperation(const TRVACustomFileOperationEvent& value) {
  RVAEvents().OnCustomFileOperation = value;
}
TRVADownloadEvent TRVAControlPanel::OnDownload() const {
  return RVAEvents().OnDownload;
}
void TRVAControlPanel::SetOnDownload(const TRVADownloadEvent& value) {
  RVAEvents().OnDownload = value;
}

// After streaming, the stored grid style is pushed to the rich-text layer unconditionally, unlike
// SetTableGridStyle, which skips that step while the grid is psClear.
void TRVAControlPanel::Loaded() {
  TComponent::Loaded();
  SetRVTableGridStyle(V().TableGridStyle);
}

// ---------------------------------------------------------------------------------------------
// Action bases

RP_IMPLEMENT_CLASS(TrvCustomAction, TAction) {
  c.Property("Disabled", &TrvCustomAction::Disabled, &TrvCustomAction::SetDisabled);
}

TrvCustomAction::TrvCustomAction(TComponent* owner) : TAction(owner) {}

// The caption comes from message messageID_ and the hint from the message after it; without an id
// the action keeps its texts. For example, id 120 gives caption message 120 and hint message 121.
void TrvCustomAction::Localize() {
  if (messageID_ == 0) return;
  SetCaption(RVAMessage(messageID_));
  SetHint(RVAMessage(messageID_ + 1));
}

RP_IMPLEMENT_CLASS(TrvAction, TrvCustomAction) {}

TrvAction::TrvAction(TComponent* owner) : TrvCustomAction(owner) {}

TrvAction::~TrvAction() {
  // Dropping the partner here means no notification can later reach a destroyed action.
  SetControl(nullptr);
}

void TrvAction::SetControl(TCustomRVEdit* value) {
  SetPartner(this, control_, value);
}

void TrvAction::Notification(TComponent* component, TOperation operation) {
  TrvCustomAction::Notification(component, operation);
  // If the editor is freed first, control_ is cleared, so ResolveTarget falls through to the
  // default control.
  if (operation == opRemove && component == control_) control_ = nullptr;
}

// Targets are chosen in order: the action's own control, then the panel's default control, then
// the target passed in. An action bound to a control therefore ignores whichever editor has focus.
TObject* TrvAction::ResolveTarget(TObject* target) const {
  if (control_ != nullptr) return control_;
  if (TCustomRVEdit* current = RVADefaultControl()) return current;
  return target;
}

// The action is enabled only when the panel-wide switch is on and the action itself is not
// Disabled.
bool TrvAction::BaseEnabled() const {
  return RVAControlPanelValues().ActionsEnabled && !Disabled();
}

bool TrvAction::AcceptsTarget(TObject* target) {
  return dynamic_cast<TCustomRVEdit*>(ResolveTarget(target)) != nullptr;
}

void TrvAction::RefreshEnabled(TObject*) {
  SetEnabled(BaseEnabled());
}

void TrvAction::PerformOnTarget(TObject*) {}

// When the inherited update has not handled it and the list is not suspended, RefreshEnabled
// decides. An exception there disables the action instead of escaping from the update.
bool TrvAction::Update() {
  const bool handled = TrvCustomAction::Update();
  if (!handled && (ActionList() == nullptr || !ActionList()->Suspended())) {
    try {
      RefreshEnabled(nullptr);
    } catch (const Exception&) {
      SetEnabled(false);
    }
  }
  return handled;
}

// Returns nullptr only when nothing resolves. A resolved object that is not an editor throws
// EInvalidCast. The loop climbs from cell editors and stops at an editor that is its own top level
// or is no cell editor.
TCustomRVEdit* TrvAction::GetControl(TObject* target) {
  TObject* resolved = ResolveTarget(target);
  if (resolved == nullptr) return nullptr;
  auto* editor = dynamic_cast<TCustomRVEdit*>(resolved);
  if (editor == nullptr) throw EInvalidCast(SInvalidCast());
  // An action invoked inside a table cell works on the editor that holds the table.
  while (auto* cell = dynamic_cast<TRVTableInplaceEdit*>(editor)) {
    TCustomRVEdit* top = cell->TopLevelEditor();
    if (top == cell) break;
    editor = top;
  }
  return editor;
}

// Default hooks: process nothing and never stop. Descendants override them to walk items through
// IterateItems.
void TrvAction::ProcessItem(TCustomRVData&, int, TCustomRVEdit*, void*) {}

bool TrvAction::ContinueIteration(void*) {
  return true;
}

namespace {

// The table of data that holds a selection of cells, or nullptr.
TRVTableItemInfo* SelectedCellsTableOf(TCustomRVData& data) {
  // Only a table directly in data counts. A table selected deeper down is reached by the recursion
  // into its cell.
  TRVTableItemInfo* table = data.Owner().GetPartiallySelectedTable();
  return table != nullptr && &table->Container() == &data ? table : nullptr;
}

// The cells of a table in their order (row by row), only the selected ones when asked.
std::vector<TCustomRVData*> CellsOf(TRVTableItemInfo& table, bool selectedOnly) {
  // GetSelectedCells replaces the whole-table bounds with the selected block, and rows and cols
  // are counts. For example, a block of 2×2 from row 1, column 2 yields (1,2), (1,3), (2,2),
  // (2,3). Cells that come back null are skipped.
  int top = 0, left = 0, rows = table.RowCount(), cols = table.ColCount();
  if (selectedOnly && !table.GetSelectedCells(top, left, rows, cols)) return {};
  std::vector<TCustomRVData*> cells;
  for (int r = top; r < top + rows; ++r)
    for (int c = left; c < left + cols; ++c)
      if (TRVTableCellData* cell = table.Cells(r, c)) cells.push_back(cell);
  return cells;
}

} // namespace

// Walks the range depth first: a table's cells are walked before the table item itself is
// processed. ContinueIteration is asked before each item and after each cell. A stop inside a
// table's cells leaves that table, the table item is still processed, and the next check ends the
// loop. With a cell selection in data, the range is ignored.
void TrvAction::IterateItems(TCustomRVData& data, TCustomRVEdit* editor, int firstItemNo,
                             int lastItemNo, void* state) {
  // A selection of cells: only the selected cells' items count.
  if (TRVTableItemInfo* table = SelectedCellsTableOf(data)) {
    for (TCustomRVData* cell : CellsOf(*table, true)) {
      // An empty cell gives a last item of -1, so its loop runs zero times.
      IterateItems(*cell, editor, 0, cell->ItemCount() - 1, state);
      if (!ContinueIteration(state)) return;
    }
    return;
  }
  for (int itemNo = firstItemNo; itemNo <= lastItemNo; ++itemNo) {
    if (!ContinueIteration(state)) return;
    if (TRVTableItemInfo* table = data.GetTable(itemNo)) {
      for (TCustomRVData* cell : CellsOf(*table, false)) {
        IterateItems(*cell, editor, 0, cell->ItemCount() - 1, state);
        if (!ContinueIteration(state)) break;
      }
    }
    ProcessItem(data, itemNo, editor, state);
  }
}

// Returns the cell editor currently editing, or the editor itself when there is none.
TCustomRVEdit* InnermostEditor(TCustomRVEdit* editor) {
  if (editor == nullptr) return nullptr;
  if (TRVTableInplaceEdit* cell = editor->InplaceEditor()) return cell;
  return editor;
}

// With a cell selection this is the container holding the table; otherwise it is the data at the
// caret.
TCustomRVData& InnermostData(TCustomRVEdit* editor) {
  TRVDocument& doc = editor->RVData();
  if (TRVTableItemInfo* table = doc.GetPartiallySelectedTable()) return table->Container();
  return doc.CaretData();
}

// ---------------------------------------------------------------------------------------------
// Shared routines

TComponent* FindOwnedComponentOfClass(TComponent* owner, TClass cls) {
  // Returns the first owned component of cls or a descendant, in creation order. This is why the
  // actions module creates its unnamed partners before the action list.
  if (owner == nullptr) return nullptr;
  for (int i = 0; i < owner->ComponentCount(); ++i)
    if (owner->Components(i)->InheritsFrom(cls)) return owner->Components(i);
  return nullptr;
}

// Maps the selection to item numbers in the innermost data; positions that do not map there fall
// back to the document's own bounds. A collapsed selection gives the start item for both ends.
// Otherwise an end item touched only at its edge is dropped. For example, a selection from the end
// of item 3 to the start of item 6 gives 4..5.
void GetSelectedItemRange(TCustomRVEdit* editor, int& firstItemNo, int& lastItemNo) {
  TCustomRVData& data = InnermostData(editor);
  TRVDocument& doc = editor->RVData();
  int startNo, startOffs, endNo, endOffs;
  // The bounds in the innermost container: positions mapped into it.
  const int from = doc.SelectionStart(), to = doc.SelectionEnd();
  if (!data.PositionToItemOffset(from, startNo, startOffs) ||
      !data.PositionToItemOffset(to, endNo, endOffs)) {
    doc.GetSelectionBounds(startNo, startOffs, endNo, endOffs, true);
  }
  if (from == to) {
    firstItemNo = lastItemNo = startNo;
    return;
  }
  firstItemNo = startNo;
  lastItemNo = endNo;
  // A start at or past the item's end leaves nothing of it selected, and likewise an end at or
  // before the item's start. A selection from the end of item 3 to the start of item 4 gives 4..3,
  // an empty range.
  if (startOffs >= data.GetOffsAfterItem(startNo)) ++firstItemNo;
  if (endOffs <= data.GetOffsBeforeItem(endNo)) --lastItemNo;
}

int GetSingleSelectedItem(TCustomRVEdit* editor) {
  int first, last;
  GetSelectedItemRange(editor, first, last);
  // The result is -1 unless exactly one item is covered; an empty range such as 4..3 also gives
  // -1.
  return first == last ? first : -1;
}

namespace {
// The editor and every nested cell editor under it.
template <class F> void ForEditorChain(TCustomRVEdit* editor, F&& fn) {
  // Follows InplaceEditor down through nested cells and stops at null or at an editor that returns
  // itself.
  for (TCustomRVEdit* e = editor; e != nullptr;) {
    fn(e);
    TCustomRVEdit* next = e->InplaceEditor();
    if (next == e) break;
    e = next;
  }
}
} // namespace

// The handler goes into the editor and every nested cell editor, so a conversion started in any of
// them reaches it. The action argument is not used here.
void SetStyleConversionHandler(TCustomRVEdit* editor, const TRVStyleConversionEvent& handler,
                               TrvAction*) {
  ForEditorChain(editor, [&](TCustomRVEdit* e) { e->OnStyleConversion = handler; });
}

void SetParaStyleConversionHandler(TCustomRVEdit* editor,
                                   const TRVParaStyleConversionEvent& handler, TrvAction*) {
  ForEditorChain(editor, [&](TCustomRVEdit* e) { e->OnParaStyleConversion = handler; });
}

namespace {
template <class Event, class Install, class Apply>
void ApplyConversionWith(TCustomRVEdit* editor, Event TCustomRVEdit::*field, const Event& handler,
                         TrvAction* action, Install install, Apply apply) {
  // Nothing happens without an editor and a style sheet.
  if (editor == nullptr || editor->Style() == nullptr) return;
  // Only the top editor's handler is saved, and the restore puts it back along the whole chain
  // with a null action.
  const Event previous = editor->*field;
  install(editor, handler, action);
  // The scope guard restores the previous handler even when the conversion throws.
  TScopeGuard restore([&] { install(editor, previous, nullptr); });
  apply(editor);
}
} // namespace

void ApplyStyleConversionWith(TCustomRVEdit* editor, const TRVStyleConversionEvent& handler,
                              TrvAction* action, int userData) {
  ApplyConversionWith(editor, &TCustomRVEdit::OnStyleConversion, handler, action,
                      SetStyleConversionHandler,
                      [userData](TCustomRVEdit* e) { e->ApplyStyleConversion(userData); });
}

void ApplyParaStyleConversionWith(TCustomRVEdit* editor, const TRVParaStyleConversionEvent& handler,
                                  TrvAction* action, int userData) {
  ApplyConversionWith(editor, &TCustomRVEdit::OnParaStyleConversion, handler, action,
                      SetParaStyleConversionHandler,
                      [userData](TCustomRVEdit* e) { e->ApplyParaStyleConversion(userData); });
}

// Returns the sheet when styleNo may be converted, and nullptr when the number is out of range or
// the style is protected. rvprDoNotAutoSwitch blocks the change too, unless the conversion is
// applied to text. editor receives the sender's cast even when the result is nullptr.
TRVStyle* TextStyleToConvert(TObject* sender, int styleNo, bool appliedToText,
                             TCustomRVEdit*& editor) {
  editor = dynamic_cast<TCustomRVEdit*>(sender);
  if (editor == nullptr || editor->Style() == nullptr) return nullptr;
  TRVStyle* style = editor->Style();
  if (styleNo < 0 || styleNo >= style->TextStyleCount()) return nullptr;
  const TFontInfo& current = style->TextStyles(styleNo);
  if (current.Protection.Contains(rvprStyleProtect)) return nullptr;
  if (!appliedToText && current.Protection.Contains(rvprDoNotAutoSwitch)) return nullptr;
  return style;
}

// Same rules as for text styles: a valid number and no rvpaoStyleProtect are required, and editor
// is set either way.
TRVStyle* ParaStyleToConvert(TObject* sender, int paraNo, TCustomRVEdit*& editor) {
  editor = dynamic_cast<TCustomRVEdit*>(sender);
  if (editor == nullptr || editor->Style() == nullptr) return nullptr;
  TRVStyle* style = editor->Style();
  if (paraNo < 0 || paraNo >= style->ParaStyleCount()) return nullptr;
  if (style->ParaStyles(paraNo).Options.Contains(rvpaoStyleProtect)) return nullptr;
  return style;
}

// Chooses in order: a valid number from OnStyleNeeded; the preferred style if it equals info apart
// from its name; any equal style already in the sheet; else a new style, which OnAddStyle then
// sees. For example, with preferStyleNo 5 equal to info apart from its name, 5 is returned and
// nothing is added.
int FindOrAddTextStyleFor(TrvAction* action, TRVStyle* style, TFontInfo& info, int preferStyleNo,
                          int nextStyleNo, bool setNext) {
  int styleNo = RVAEvents().DoStyleNeeded(action, style, &info);
  if (styleNo >= 0 && styleNo < style->TextStyleCount()) return styleNo;
  const TRVFontInfoProperties ignore{rvfiStyleName};
  if (preferStyleNo >= 0 && preferStyleNo < style->TextStyleCount() &&
      style->TextStyles(preferStyleNo).IsEqual(info, ignore))
    return preferStyleNo;
  styleNo = style->FindTextStyle(info, ignore);
  if (styleNo >= 0) return styleNo;
  // NextStyleNo is set only on a newly added style; a matching style that is reused keeps its own
  // value.
  if (setNext) info.NextStyleNo = nextStyleNo;
  styleNo = style->AddTextStyle(info);
  RVAEvents().DoAddStyle(action, &style->TextStyles(styleNo));
  return styleNo;
}

int FindOrAddParaStyleFor(TrvAction* action, TRVStyle* style, int paraNo,
                          const TParaInfo& converted, bool withEvents) {
  if (withEvents) {
    // The events know text styles only: a handler sees the sheet, not the paragraph.
    const int chosen = RVAEvents().DoStyleNeeded(action, style, nullptr);
    // The number from the event is checked against the paragraph sheet.
    if (chosen >= 0 && chosen < style->ParaStyleCount()) return chosen;
  }
  // The converted paragraph is first brought into limits. If it then equals paraNo, paraNo is
  // kept, so a conversion that changes nothing adds no style.
  const TParaInfo within = WithinLimits(converted);
  if (within.IsEqual(style->ParaStyles(paraNo))) return paraNo;
  int found = style->FindParaStyle(within);
  if (found < 0) {
    found = style->AddParaStyle(within);
    // New paragraph styles reach OnAddStyle only when events are asked for.
    if (withEvents) RVAEvents().DoAddStyle(action, nullptr);
  }
  return found;
}

void ConvertItemsToUnicode(TCustomRVData& data) {
  // The model keeps every text as Unicode; the text styles carry the flag the formats write.
  for (int i = 0; i < data.ItemCount(); ++i)
    if (TRVTableItemInfo* table = data.GetTable(i))
      for (TCustomRVData* cell : CellsOf(*table, false))
        ConvertItemsToUnicode(*cell);
}

// Every text style's Unicode flag is set, so the whole sheet is marked as Unicode.
void ConvertDocumentToUnicode(TCustomRVEdit* editor) {
  ConvertItemsToUnicode(editor->RVData());
  if (TRVStyle* style = editor->Style())
    for (int i = 0; i < style->TextStyleCount(); ++i)
      style->TextStyles(i).Unicode = true;
}

// An explicit dialog title wins. Otherwise the action's message is used with its ampersands
// removed and a trailing "..." cut. For example, "&Save As..." becomes "Save As".
AnsiString CaptionToTitle(const AnsiString& dialogTitle, int messageID) {
  if (!dialogTitle.empty()) return dialogTitle;
  AnsiString title;
  for (char ch : RVAMessage(messageID))
    if (ch != '&') title += ch;
  if (title.size() > 2 && title.size() >= 3 && title.compare(title.size() - 3, 3, "...") == 0)
    title.resize(title.size() - 3);
  return title;
}

void DrawLineWidthItem(TCanvas* canvas, const TRect& rect, int width, TColor colour,
                       bool selected) {
  // The device context is saved and clipped to rect, so the line that overhangs by 3 pixels on
  // each side stays inside the item. RestoreDC removes the clip.
  const HDC dc = canvas->Handle();
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, rect.Left, rect.Top, rect.Right, rect.Bottom);
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(clWindow);
  canvas->FillRect(rect);
  canvas->Pen()->SetStyle(psSolid);
  canvas->Pen()->SetColor(colour);
  // The pen is one pixel wider than width, so width 0 still draws a 1-pixel line.
  canvas->Pen()->SetWidth(width + 1);
  const int y = (rect.Top + rect.Bottom) / 2;
  canvas->MoveTo(rect.Left - 3, y);
  canvas->LineTo(rect.Right + 3, y);
  if (selected) {
    canvas->Pen()->SetStyle(psInsideFrame);
    canvas->Pen()->SetColor(clHighlight);
    canvas->Pen()->SetWidth(2);
    canvas->Brush()->SetStyle(bsClear);
    canvas->Rectangle(rect);
  }
  RestoreDC(dc, saved);
}

// Draws count + 1 nested frames starting 4 pixels inside rect, each one pixel inside the last. Top
// and left use the first colour, bottom and right the second. For example, count 2 gives frames at
// insets 4, 5 and 6.
void DrawBorderWidthItem(TCanvas* canvas, const TRect& rect, int count, TColor topLeftColour,
                         TColor bottomRightColour, bool selected) {
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(clWindow);
  canvas->FillRect(rect);
  if (selected) {
    canvas->Pen()->SetStyle(psInsideFrame);
    canvas->Pen()->SetColor(clHighlight);
    canvas->Pen()->SetWidth(2);
    canvas->Brush()->SetStyle(bsClear);
    canvas->Rectangle(rect);
  }
  TRect r = rect;
  r.Left += 4;
  r.Top += 4;
  r.Right -= 4;
  r.Bottom -= 4;
  canvas->Pen()->SetStyle(psSolid);
  canvas->Pen()->SetWidth(1);
  for (int i = 0; i <= count; ++i) {
    canvas->Pen()->SetColor(topLeftColour);
    canvas->MoveTo(r.Left, r.Bottom);
    canvas->LineTo(r.Left, r.Top);
    canvas->LineTo(r.Right, r.Top);
    canvas->Pen()->SetColor(bottomRightColour);
    canvas->LineTo(r.Right, r.Bottom);
    canvas->LineTo(r.Left, r.Bottom);
    ++r.Left;
    ++r.Top;
    --r.Right;
    --r.Bottom;
  }
}

// Only directly owned components are visited; actions owned elsewhere keep their texts.
void LocalizeActions(TComponent* owner) {
  if (owner == nullptr) return;
  for (int i = 0; i < owner->ComponentCount(); ++i)
    if (auto* action = dynamic_cast<TrvCustomAction*>(owner->Components(i))) action->Localize();
}

// Answers or performs an edit command on an edit, or on a combo box with an edit part. Commands
// 0–3 ask, in turn, whether edit commands apply, whether text is selected, whether the clipboard
// has text and whether undo is possible. Commands 4–7 copy, cut, paste and undo. Commands 4–7 and
// unknown numbers return true.
bool StandardEditCommand(TObject* control, int command) {
  auto* edit = dynamic_cast<TCustomEdit*>(control);
  auto* combo = dynamic_cast<TCustomComboBox*>(control);
  // A combo box with an edit part takes the edit commands there.
  TCustomComboBox* comboEdit = combo != nullptr && combo->Style() <= csSimple ? combo : nullptr;
  switch (command) {
  case 0:
    return edit != nullptr || comboEdit != nullptr;
  case 1:
    if (edit != nullptr) return edit->SelLength() > 0;
    if (combo != nullptr) return comboEdit != nullptr && comboEdit->SelLength() > 0;
    return true;
  case 2:
    return Clipboard()->HasFormat(CF_TEXT);
  case 3:
    if (edit != nullptr) return edit->CanUndo();
    return comboEdit != nullptr && comboEdit->Perform(EM_CANUNDO, 0, 0) != 0;
  case 4:
    if (edit != nullptr) edit->CopyToClipboard();
    if (comboEdit != nullptr) comboEdit->Perform(WM_COPY, 0, 0);
    return true;
  case 5:
    if (edit != nullptr) edit->CutToClipboard();
    if (comboEdit != nullptr) comboEdit->Perform(WM_CUT, 0, 0);
    return true;
  case 6:
    if (edit != nullptr) edit->PasteFromClipboard();
    if (comboEdit != nullptr) comboEdit->Perform(WM_PASTE, 0, 0);
    return true;
  case 7:
    if (edit != nullptr) edit->Undo();
    if (comboEdit != nullptr) comboEdit->Perform(WM_UNDO, 0, 0);
    return true;
  default:
    return true;
  }
}

int RVAMessageBox(const AnsiString& text, const AnsiString& caption, unsigned flags) {
  return Application()->MessageBox(text, caption, flags);
}

// ---------------------------------------------------------------------------------------------
// The actions module

RP_IMPLEMENT_CLASS(TrvActionsResource, TComponent) {}

// Builds the module in code: the unnamed partners, the image lists, the action list, then the
// actions in groups. The paragraph, search and colour, and table actions come from their units'
// Create functions.
TrvActionsResource::TrvActionsResource(TComponent* owner) : TComponent(owner) {
  // Unnamed partners created before the list: a partner found by class is the first of them.
  for (int i = 0; i < 4; ++i)
    new TrvActionSaveAs(this);
  auto* unnamedExport = new TrvActionExport(this);
  unnamedExport->ImagePrefix = "img";

  ImageList1 = new TImageList(this);
  ImageList1->SetName("ImageList1");
  DisabledImageList1 = new TImageList(this);
  DisabledImageList1->SetName("DisabledImageList1");
  FillToolbarImages(ImageList1, DisabledImageList1);

  ActionList1 = new TActionList(this);
  ActionList1->SetName("ActionList1");
  // The actions' images come from ImageList1, which FillToolbarImages filled just above.
  ActionList1->SetImages(ImageList1);

  // Shortcuts are modifier bits or'ed with a key code; for example, ctrl | 'N' is Ctrl+N.
  const auto ctrl = static_cast<TShortCut>(scCtrl);
  const auto shift = static_cast<TShortCut>(scShift);
  rvActionNew1 = AddModuleAction<TrvActionNew>(this, "rvActionNew1", "RVE File", tiNew, ctrl | 'N');
  rvActionOpen1 =
      AddModuleAction<TrvActionOpen>(this, "rvActionOpen1", "RVE File", tiOpen, ctrl | 'O');
  rvActionSave1 =
      AddModuleAction<TrvActionSave>(this, "rvActionSave1", "RVE File", tiSave, ctrl | 'S');
  rvActionSaveAs1 = AddModuleAction<TrvActionSaveAs>(this, "rvActionSaveAs1", "RVE File", tiSaveAs);
  rvActionSaveAs1->DialogTitle = "Save As";
  rvActionExport1 = AddModuleAction<TrvActionExport>(this, "rvActionExport1", "RVE File", -1);
  rvActionExport1->DialogTitle = "Export";
  rvActionExport1->SaveOptions = TRVSaveOptions{rvsoForceNonTextCSS};
  rvActionInsertFile1 =
      AddModuleAction<TrvActionInsertFile>(this, "rvActionInsertFile1", "RVE Insert", tiInsertFile);

  rvActionUndo1 =
      AddModuleAction<TrvActionUndo>(this, "rvActionUndo1", "RVE Edit", tiUndo, ctrl | 'Z');
  rvActionRedo1 =
      AddModuleAction<TrvActionRedo>(this, "rvActionRedo1", "RVE Edit", tiRedo, ctrl | 'Y');
  rvActionCut1 = AddModuleAction<TrvActionCut>(this, "rvActionCut1", "RVE Edit", tiCut, ctrl | 'X');
  rvActionCopy1 =
      AddModuleAction<TrvActionCopy>(this, "rvActionCopy1", "RVE Edit", tiCopy, ctrl | 'C');
  rvActionPaste1 =
      AddModuleAction<TrvActionPaste>(this, "rvActionPaste1", "RVE Edit", tiPaste, ctrl | 'V');
  rvActionPasteSpecial1 =
      AddModuleAction<TrvActionPasteSpecial>(this, "rvActionPasteSpecial1", "RVE Edit", -1);
  rvActionSelectAll1 =
      AddModuleAction<TrvActionSelectAll>(this, "rvActionSelectAll1", "RVE Edit", -1, ctrl | 'A');
  rvActionCharCase1 = AddModuleAction<TrvActionCharCase>(this, "rvActionCharCase1", "RVE Edit",
                                                         tiCharCase, shift | VK_F3);

  rvActionFonts1 = AddModuleAction<TrvActionFonts>(this, "rvActionFonts1", "RVE Text", tiFont);
  rvActionFontEx1 = AddModuleAction<TrvActionFontEx>(this, "rvActionFontEx1", "RVE Text", tiFont);
  rvActionFontBold1 =
      AddModuleAction<TrvActionFontBold>(this, "rvActionFontBold1", "RVE Text", tiBold, ctrl | 'B');
  rvActionFontItalic1 = AddModuleAction<TrvActionFontItalic>(this, "rvActionFontItalic1",
                                                             "RVE Text", tiItalic, ctrl | 'I');
  rvActionFontUnderline1 = AddModuleAction<TrvActionFontUnderline>(
      this, "rvActionFontUnderline1", "RVE Text", tiUnderline, ctrl | 'U');
  rvActionFontStrikeout1 = AddModuleAction<TrvActionFontStrikeout>(this, "rvActionFontStrikeout1",
                                                                   "RVE Text", tiStrikeout);
  rvActionFontAllCaps1 =
      AddModuleAction<TrvActionFontAllCaps>(this, "rvActionFontAllCaps1", "RVE Text", tiAllCaps);
  rvActionFontOverline1 =
      AddModuleAction<TrvActionFontOverline>(this, "rvActionFontOverline1", "RVE Text", tiOverline);
  rvActionTextLTR1 = AddModuleAction<TrvActionTextLTR>(this, "rvActionTextLTR1", "RVE BiDi", tiLTR);
  rvActionTextRTL1 = AddModuleAction<TrvActionTextRTL>(this, "rvActionTextRTL1", "RVE BiDi", tiRTL);
  rvActionFontGrow1 =
      AddModuleAction<TrvActionFontGrow>(this, "rvActionFontGrow1", "RVE Text", tiFontGrow);
  rvActionFontShrink1 =
      AddModuleAction<TrvActionFontShrink>(this, "rvActionFontShrink1", "RVE Text", tiFontShrink);
  rvActionFontGrowOnePoint1 = AddModuleAction<TrvActionFontGrowOnePoint>(
      this, "rvActionFontGrowOnePoint1", "RVE Text", tiFontGrowOnePoint);
  rvActionFontShrinkOnePoint1 = AddModuleAction<TrvActionFontShrinkOnePoint>(
      this, "rvActionFontShrinkOnePoint1", "RVE Text", tiFontShrinkOnePoint);
  rvActionInsertHyperlink1 = AddModuleAction<TrvActionInsertHyperlink>(
      this, "rvActionInsertHyperlink1", "RVE Insert", tiHyperlink);
  // Para keeps what CreateParaActions returns. The search, colour and table actions get no field
  // here.
  Para = CreateParaActions(this);
  CreateSearchAndColorActions(this);
  rvActionPrintPreview1 =
      AddModuleAction<TrvActionPrintPreview>(this, "rvActionPrintPreview1", "RVE File", -1);
  rvActionPrint1 =
      AddModuleAction<TrvActionPrint>(this, "rvActionPrint1", "RVE File", -1, ctrl | 'P');
  rvActionQuickPrint1 =
      AddModuleAction<TrvActionQuickPrint>(this, "rvActionQuickPrint1", "RVE File", -1);
  rvActionPageSetup1 =
      AddModuleAction<TrvActionPageSetup>(this, "rvActionPageSetup1", "RVE File", -1);
  // Insert, object, background and display actions.
  rvActionInsertPicture1 = AddModuleAction<TrvActionInsertPicture>(this, "rvActionInsertPicture1",
                                                                   "RVE Insert", tiPicture);
  rvActionInsertHLine1 =
      AddModuleAction<TrvActionInsertHLine>(this, "rvActionInsertHLine1", "RVE Insert", -1);
  rvActionInsertSymbol1 =
      AddModuleAction<TrvActionInsertSymbol>(this, "rvActionInsertSymbol1", "RVE Insert", -1);
  rvActionInsertPageBreak1 = AddModuleAction<TrvActionInsertPageBreak>(
      this, "rvActionInsertPageBreak1", "RVE Insert", -1, ctrl | VK_RETURN);
  rvActionRemovePageBreak1 =
      AddModuleAction<TrvActionRemovePageBreak>(this, "rvActionRemovePageBreak1", "RVE Insert", -1);
  rvActionItemProperties1 =
      AddModuleAction<TrvActionItemProperties>(this, "rvActionItemProperties1", "RVE Miscellaneous",
                                               -1, static_cast<TShortCut>(scAlt) | VK_RETURN);
  rvActionBackground1 =
      AddModuleAction<TrvActionBackground>(this, "rvActionBackground1", "RVE Miscellaneous", -1);
  rvActionShowSpecialCharacters1 = AddModuleAction<TrvActionShowSpecialCharacters>(
      this, "rvActionShowSpecialCharacters1", "RVE Miscellaneous", -1);
  CreateTableActions(this);
  rvActionSpell31 =
      AddModuleAction<TrvActionSpell3>(this, "rvActionSpell31", "RVE Tools", tiSpellCheck);
}

TrvActionsResource::~TrvActionsResource() {
  // Every owned component, actions and lists included, is freed here.
  DestroyComponents();
}
