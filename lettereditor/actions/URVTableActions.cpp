// The table actions: inserting tables (the dialog and the toolbar's quick-insert grid), rows
// and columns, merging and splitting, selections, vertical alignment and borders of cells, the
// table's properties and the grid lines of borderless tables.
#include "lettereditor/actions/URVActions.h"
#include "lettereditor/actions/URVTableActions.h"

#include "lettereditor/EditorPreferences.h"
#include "platform/richtext/RVEdit.h"
#include "platform/richtext/RVLimits.h"
#include "platform/richtext/RVTable.h"
#include "platform/rvpack/RVAMessages.h"
#include "platform/rvpack/RVItemPropForm.h"
#include "platform/rvpack/RVTableForms.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/Menus.h"

#include <algorithm>

namespace {

// The cell cap as an int, so it can be divided by row and column counts. Inserting rows below and
// the split dialog's limits both use it.
constexpr int kMaxCells = static_cast<int>(rv_limits::kMaxTableCells);

// Shows a limit the document format sets, in the user's words.
void ShowLimit(const Exception& e) {
  // The title is the insert command's caption as a title reads: without its prefix mark and the
  // dots that announce a dialog.
  AnsiString title = StripHotkey(RVAMessage(110));
  // Trailing dots are removed one at a time, so a caption ending in "..." loses all three. The
  // empty check stops the loop on a caption made only of dots.
  while (!title.empty() && title.back() == '.')
    title.pop_back();
  // The exception's own message is the box text; only the title is derived from the insert
  // command.
  RVAMessageBox(e.Message(), title, MB_OK | MB_ICONERROR);
}

// The caret's table changed its selection only: the editor shows it.
void SelectionShown(TCustomRVEdit* editor) {
  // Begin and end are paired on item 0 with nothing changed in between, passing the same data
  // variable, so the editor runs its end-of-modification refresh without any content change.
  int data = 0;
  editor->BeginItemModify(0, data);
  editor->EndItemModify(0, data);
}

// Selects the whole table item and deletes it through the editor.
void DeleteTableItem(TCustomRVEdit* editor, TRVTableItemInfo* table) {
  // The bounds must be set before DeleteSelection. Offsets 0 to 1 on the same item number cover
  // the table item as a whole, so the editor's deletion removes it like any selected item.
  const int itemNo = table->ItemNo();
  table->Container().SetSelectionBounds(itemNo, 0, itemNo, 1);
  editor->DeleteSelection();
}

// A table action of the module's field's class, in the module's list.
template <class A> A* MakeAction(TrvActionsResource* module, A*, const char* name, int imageIndex) {
  // The pointer argument is only there to deduce A from the module's field; its value is never
  // read. Every action made here starts in the "RVE Table" category.
  return AddModuleAction<A>(module, name, "RVE Table", imageIndex);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Shared routines

bool AskInteger(const AnsiString& caption, const AnsiString& label, int& value, int minimum,
                int maximum) {
  // The dialog gets the control panel's dialog font. The range is set before the value, and value
  // is written back only on OK, so Cancel leaves the caller's number unchanged.
  TfrmInteger form(nullptr, RVAControlPanelValues().DialogFontName);
  form.SetTexts(caption, label);
  form.SetRange(minimum, maximum);
  form.SetValue(value);
  if (form.ShowModal() != mrOk) return false;
  value = form.Value();
  return true;
}

// A null table counts as having no spanning cell.
bool SelectionHasRowSpan(TRVTableItemInfo* table) {
  return table != nullptr && table->SelectionHasRowSpan();
}

bool SelectionHasColSpan(TRVTableItemInfo* table) {
  return table != nullptr && table->SelectionHasColSpan();
}

// A control can be both a rich-text view and a windowed container. It is invalidated first, then
// all its children are walked recursively, so nested panels are reached at any depth.
void InvalidateRVViews(TControl* control) {
  if (control == nullptr) return;
  if (auto* view = dynamic_cast<TRVView*>(control)) view->Invalidate();
  if (auto* parent = dynamic_cast<TWinControl*>(control))
    for (int i = 0; i < parent->ControlCount(); ++i)
      InvalidateRVViews(parent->Controls(i));
}

// Before a screen object exists there is nothing to repaint.
void InvalidateAllRVViews() {
  TScreen* screen = ExistingScreen();
  if (screen == nullptr) return;
  for (int i = 0; i < screen->FormCount(); ++i)
    InvalidateRVViews(screen->Forms(i));
}

// Only selected, existing cells are compared, in row-major order. The first one seeds color. The
// first different colour returns False at once, leaving color at the first cell's value. With no
// selected cell the result is False and color is untouched.
bool GetSelectedCellsColor(TRVTableItemInfo* table, TColor& color) {
  if (table == nullptr) return false;
  bool found = false;
  for (int r = 0; r < table->RowCount(); ++r)
    for (int c = 0; c < table->ColCount(); ++c) {
      TRVTableCellData* cell = table->Cells(r, c);
      if (cell == nullptr || !table->IsCellSelected(r, c)) continue;
      if (!found) {
        color = cell->Color();
        found = true;
      } else if (cell->Color() != color) {
        return false;
      }
    }
  return found;
}

// Nothing is done for a null editor or table, or for a read-only editor. Item 0 is the bracket's
// item, whatever the table's item number.
void SetSelectedCellsColor(TCustomRVEdit* editor, TRVTableItemInfo* table, TColor color) {
  if (editor == nullptr || table == nullptr || editor->ReadOnly()) return;
  int data = 0;
  editor->BeginItemModify(0, data);
  {
    // The inner block makes the undo group close before EndItemModify runs, so all colour changes
    // form one undo step inside the bracket.
    auto group = editor->UndoGroupScope(rvutTable);
    int row, col;
    // The edited cell is coloured even when it is not selected. A selected edited cell is then set
    // a second time by the loop, with the same colour.
    if (TRVTableCellData* edited = table->GetEditedCell(row, col)) edited->SetColor(color);
    for (int r = 0; r < table->RowCount(); ++r)
      for (int c = 0; c < table->ColCount(); ++c)
        if (TRVTableCellData* cell = table->Cells(r, c); cell && table->IsCellSelected(r, c))
          cell->SetColor(color);
  }
  editor->EndItemModify(0, data);
}

bool GetTableAtCaret(TCustomRVEdit* editor, TRVTableItemInfo*& table, int& itemNo) {
  // The outputs are reset first, so on False callers always see nullptr and -1.
  table = nullptr;
  itemNo = -1;
  if (editor == nullptr) return false;
  // The caret's container is a cell of the innermost table around the caret.
  auto* cell = dynamic_cast<TRVTableCellData*>(&editor->RVData().CaretData());
  if (cell == nullptr) return false;
  table = &cell->Table();
  itemNo = table->ItemNo();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Insert table

RP_IMPLEMENT_CLASS(TrvActionInsertTable, TrvAction) {}

TrvActionInsertTable::TrvActionInsertTable(TComponent* owner) : TrvAction(owner) {
  // Message 110 is also the source of ShowLimit's title.
  SetMessageID(110);
}

TrvActionInsertTable::~TrvActionInsertTable() {
  // Unregistering first keeps the editor from notifying an action that no longer exists. Deleting
  // a null popup is a no-op.
  if (popupEditor_ != nullptr) popupEditor_->RemoveFreeNotification(this);
  delete popup_;
}

// Clearing the pointers when either component is freed elsewhere keeps the destructor and
// TableSizeClosed from touching freed objects.
void TrvActionInsertTable::Notification(TComponent* component, TOperation operation) {
  TrvAction::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == popupEditor_) popupEditor_ = nullptr;
  if (component == popup_) popup_ = nullptr;
}

// Inserting needs the base conditions and an accepted target. The check looks at the innermost
// editor, where the insertion would go. Any exception while checking leaves the action disabled.
void TrvActionInsertTable::RefreshEnabled(TObject* target) {
  try {
    TCustomRVEdit* editor = BaseEnabled() && AcceptsTarget(target) ? GetControl(target) : nullptr;
    // No table goes into a selection of cells.
    SetEnabled(editor != nullptr &&
               InnermostEditor(editor)->RVData().GetPartiallySelectedTable() == nullptr);
  } catch (const Exception&) {
    SetEnabled(false);
  }
}

// Only a table whose best width is 0 (automatic) is handled. In InsertTableAt the best width has
// just been set from bestWidth, so the default of -100 skips this.
void TrvActionInsertTable::SetEqualCellWidths(TRVTableItemInfo* table, int width) {
  if (table == nullptr || table->BestWidth() != 0) return;
  const int cols = table->ColCount();
  // The width left for text is the given width minus the spacing between columns, the outer border
  // and its spacing on both sides, and each cell's two borders, shared equally. For example, width
  // 600, 3 columns, cell spacing 1, border 0, border spacing 2 and cell border 1 give (600 - 2 - 4
  // - 6) / 3 = 196.
  int each =
      (width - (cols - 1) * table->CellHSpacing() -
       (table->BorderWidth() + table->BorderHSpacing()) * 2 - cols * table->CellBorderWidth() * 2) /
      cols;
  // A negative best width would mean a percentage.
  if (each < 1) each = 0;
  // Every existing cell of every row gets the same width. Null places (covered by spans) are
  // skipped.
  for (int r = 0; r < table->RowCount(); ++r)
    for (int c = 0; c < cols; ++c)
      if (TRVTableCellData* cell = table->Cells(r, c)) cell->SetBestWidth(each);
}

void TrvActionInsertTable::ApplyTableSettings(TRVTableItemInfo* table, int bestWidth) {
  // This update bracket nests inside InsertTableAt's own BeginUpdate/EndUpdate.
  table->BeginUpdate();
  table->SetBestWidth(bestWidth);
  table->SetOptions(TableOptions);
  table->SetPrintOptions(TablePrintOptions);
  table->SetColor(Color);
  table->SetHeadingRowCount(HeadingRowCount);
  table->SetBorderWidth(BorderWidth);
  table->SetBorderColor(BorderColor);
  table->SetBorderLightColor(BorderLightColor);
  table->SetBorderStyle(BorderStyle);
  table->SetBorderVSpacing(BorderVSpacing);
  table->SetBorderHSpacing(BorderHSpacing);
  table->SetCellBorderWidth(CellBorderWidth);
  table->SetCellBorderColor(CellBorderColor);
  table->SetCellBorderLightColor(CellBorderLightColor);
  table->SetCellPadding(CellPadding);
  table->SetCellBorderStyle(CellBorderStyle);
  table->SetCellVSpacing(CellVSpacing);
  table->SetCellHSpacing(CellHSpacing);
  table->SetVRuleWidth(VRuleWidth);
  table->SetVRuleColor(VRuleColor);
  table->SetHRuleWidth(HRuleWidth);
  table->SetHRuleColor(HRuleColor);
  table->SetVOutermostRule(VOutermostRule);
  table->SetHOutermostRule(HOutermostRule);
  // The borderless preference overrides the BorderWidth and CellBorderWidth fields. Without it,
  // cell borders are forced to 1 whatever CellBorderWidth holds.
  if (ReadTablesBorderless(SettingsPrefix)) {
    table->SetBorderWidth(0);
    table->SetCellBorderWidth(0);
  } else {
    table->SetCellBorderWidth(1);
  }
  // Ctrl held while inserting: a table without any border.
  if (GetKeyState(VK_CONTROL) < 0) {
    table->SetBorderWidth(0);
    table->SetCellBorderWidth(0);
  }
  // Each cell's best width comes from the preference. For a table of automatic width,
  // SetEqualCellWidths later replaces it.
  const int width = ReadTableDefaultColWidth(SettingsPrefix);
  for (int r = 0; r < table->RowCount(); ++r)
    for (int c = 0; c < table->ColCount(); ++c)
      if (TRVTableCellData* cell = table->Cells(r, c)) cell->SetBestWidth(width);
  table->EndUpdate();
}

TRVTableItemInfo* TrvActionInsertTable::InsertTableAt(TCustomRVEdit* editor, int rows, int cols,
                                                      int bestWidth) {
  // A read-only editor gets no table, and the caller sees nullptr.
  if (editor == nullptr || editor->ReadOnly()) return nullptr;
  // The width of the text where the caret stands (a cell's, inside a table).
  int available = editor->ClientWidth() - editor->LeftMargin() - editor->RightMargin();
  const double paragraph = editor->ParagraphWidth(editor->RVData().CaretPosition());
  if (paragraph > 0) available = static_cast<int>(paragraph);
  TRVTableItemInfo* table = nullptr;
  int data = 0;
  editor->BeginItemModify(0, data);
  try {
    auto group = editor->UndoGroupScope(rvutTable);
    // Non-positive counts are raised to 1, so the table always has at least one row and one
    // column.
    table = editor->InsertTable(std::max(1, rows), std::max(1, cols));
    if (table != nullptr) {
      table->BeginUpdate();
      ApplyTableSettings(table, bestWidth);
      SetEqualCellWidths(table, available - 10);
      table->EndUpdate();
      // The handler sees the table fully set up before the caret moves into it. EditCell(0, 0)
      // then puts the caret in the first cell.
      OnInserting(this, table);
      table->EditCell(0, 0);
    }
  } catch (const rv_limits::ERVLimitError& e) {
    table = nullptr;
    editor->EndItemModify(0, data);
    ShowLimit(e);
    return nullptr;
  }
  editor->EndItemModify(0, data);
  return table;
}

void TrvActionInsertTable::PerformOnTarget(TObject* target) {
  TCustomRVEdit* editor = GetControl(target);
  if (editor == nullptr || editor->ReadOnly()) return;
  TfrmInsTable form(nullptr, RVAControlPanelValues().DialogFontName);
  // The dialog starts from the remembered values.
  form.SetValues(RowCount, ColCount, BestWidth);
  if (form.ShowModal() != mrOk) return;
  // Remember stores the chosen size and width for the next insert; otherwise they apply only to
  // this table.
  if (form.Remember()) {
    BestWidth = form.BestWidth();
    RowCount = form.RowCount();
    ColCount = form.ColCount();
  }
  InsertTableAt(editor, form.RowCount(), form.ColCount(), form.BestWidth());
}

void TrvActionInsertTable::ShowTableSizePopup(TCustomRVEdit* editor, int x, int y) {
  // Enabled is re-checked for this editor before the grid opens, so it cannot appear where
  // inserting is not allowed.
  RefreshEnabled(editor);
  if (!Enabled()) return;
  // An open grid is replaced. popup_ is cleared and the notification removed before deletion, so
  // Notification never sees this form going away.
  if (popup_ != nullptr) {
    TfrmRVTableSize* old = popup_;
    popup_ = nullptr;
    old->RemoveFreeNotification(this);
    delete old;
  }
  // The editor is kept as popupEditor_ through SetPartner. TableSizeClosed checks it, and
  // Notification clears it if that editor is freed.
  SetPartner(this, popupEditor_, editor);
  popup_ = new TfrmRVTableSize(nullptr, RVAControlPanelValues().DialogFontName, RVAMessage(205));
  popup_->FreeNotification(this);
  // Closing the grid calls TableSizeClosed, which inserts the table and frees the form.
  popup_->OnCloseTableSize = TNotifyEvent(this, &TrvActionInsertTable::TableSizeClosed);
  popup_->Popup(x, y);
}

void TrvActionInsertTable::TableSizeClosed(TObject*) {
  // A local copy keeps the form while popup_ is cleared.
  TfrmRVTableSize* popup = popup_;
  if (popup == nullptr) return;
  // The editor the grid was opened for may be gone by now: then nothing is inserted.
  if (!popup->Cancelled() && popupEditor_ != nullptr)
    InsertTableAt(GetControl(popupEditor_), popup->Row() + 1, popup->Col() + 1, BestWidth);
  popup_ = nullptr;
  popup->RemoveFreeNotification(this);
  // Release frees the form after its pending messages, which allows this handler to run from the
  // form's own close event.
  popup->Release();
  // The editor link is dropped before the close event, so OnCloseTableSizeDialog already sees the
  // action with no popup or partner.
  SetPartner(this, popupEditor_, nullptr);
  OnCloseTableSizeDialog(this);
}

// ---------------------------------------------------------------------------------------------
// Table-changing actions

RP_IMPLEMENT_CLASS(TrvActionTableCell, TrvAction) {}

TrvActionTableCell::TrvActionTableCell(TComponent* owner) : TrvAction(owner) {}

// Enabling needs three things in order: the base conditions with an accepted target, a table at
// the caret, and the subclass's own check. Any exception disables the action.
void TrvActionTableCell::RefreshEnabled(TObject* target) {
  try {
    if (!BaseEnabled() || !AcceptsTarget(target)) return SetEnabled(false);
    TCustomRVEdit* editor = GetControl(target);
    TRVTableItemInfo* table = nullptr;
    int itemNo = -1;
    if (!GetTableAtCaret(editor, table, itemNo)) return SetEnabled(false);
    SetEnabled(CanDoTableAction(editor, table, itemNo));
  } catch (const Exception&) {
    SetEnabled(false);
  }
}

void TrvActionTableCell::PerformOnTarget(TObject* target) {
  TCustomRVEdit* editor = GetControl(target);
  // Read-only editors are never changed, even if the action was enabled earlier.
  if (editor == nullptr || editor->ReadOnly()) return;
  TRVTableItemInfo* table = nullptr;
  int itemNo = -1;
  if (!GetTableAtCaret(editor, table, itemNo)) return;
  int data = 0;
  // The bracket opens on the table's own item number.
  editor->BeginItemModify(itemNo, data);
  bool changed = false;
  try {
    // Only a True result ends the bracket. Selections, the whole-table delete, a cancelled dialog
    // or a missing selection return False.
    changed = DoTableAction(editor, table, itemNo);
  } catch (const rv_limits::ERVLimitError& e) {
    // The undo group closed as the action left; what it did before the limit is taken back.
    if (editor->ChangedSince(data) && editor->CanUndo()) editor->Undo();
    editor->EndItemModify(itemNo, data);
    ShowLimit(e);
    return;
  }
  if (changed) editor->EndItemModify(itemNo, data);
}

RP_IMPLEMENT_CLASS(TrvActionTableRCBase, TrvActionTableCell) {}

// Row and column actions need selection bounds on the caret's table. Without them the action is
// disabled.
bool TrvActionTableRCBase::CanDoTableAction(TCustomRVEdit*, TRVTableItemInfo* table, int) {
  int top, left, cols, rows;
  return table->GetNormalizedSelectionBounds(true, top, left, cols, rows);
}

// The macro defines the class registration and a constructor that sets the message used for the
// caption. The base decides the default enable rule.
#define RV_TABLE_CTOR(Name, Base, Id)                                                              \
  RP_IMPLEMENT_CLASS(Name, Base) {}                                                                \
  Name::Name(TComponent* owner) : Base(owner) {                                                    \
    SetMessageID(Id);                                                                              \
  }

// The RCBase actions need a selection. The TrvActionTableCell ones supply their own
// CanDoTableAction.
RV_TABLE_CTOR(TrvActionTableInsertRowsAbove, TrvActionTableRCBase, 112)
RV_TABLE_CTOR(TrvActionTableInsertRowsBelow, TrvActionTableRCBase, 114)
RV_TABLE_CTOR(TrvActionTableInsertColLeft, TrvActionTableRCBase, 116)
RV_TABLE_CTOR(TrvActionTableInsertColRight, TrvActionTableRCBase, 118)
RV_TABLE_CTOR(TrvActionTableDeleteRows, TrvActionTableRCBase, 120)
RV_TABLE_CTOR(TrvActionTableDeleteCols, TrvActionTableRCBase, 122)
RV_TABLE_CTOR(TrvActionTableDeleteTable, TrvActionTableCell, 124)
RV_TABLE_CTOR(TrvActionTableMergeCells, TrvActionTableCell, 126)
RV_TABLE_CTOR(TrvActionTableSplitCells, TrvActionTableCell, 128)
RV_TABLE_CTOR(TrvActionTableSelectTable, TrvActionTableCell, 130)
RV_TABLE_CTOR(TrvActionTableSelectRows, TrvActionTableRCBase, 132)
RV_TABLE_CTOR(TrvActionTableSelectCols, TrvActionTableRCBase, 134)
RV_TABLE_CTOR(TrvActionTableSelectCell, TrvActionTableCell, 136)
RV_TABLE_CTOR(TrvActionTableProperties, TrvActionTableCell, 146)
#undef RV_TABLE_CTOR

bool TrvActionTableInsertRowsAbove::DoTableAction(TCustomRVEdit*, TRVTableItemInfo* table, int) {
  // A single row is always inserted above, whatever the selection's size.
  table->InsertRowsAbove(1);
  return true;
}

bool TrvActionTableInsertRowsBelow::DoTableAction(TCustomRVEdit*, TRVTableItemInfo* table, int) {
  int count = 1;
  // The count is asked only when the selection reaches the table's last row; elsewhere one row
  // goes in. A cancelled dialog returns False, so nothing is inserted.
  if (AllowMultiple) {
    int top, left, cols, rows;
    if (!table->GetNormalizedSelectionBounds(true, top, left, cols, rows)) return false;
    if (top + rows == table->RowCount()) {
      // No more rows than the table's grid places allow.
      const int room = std::max(1, kMaxCells / table->ColCount() - table->RowCount());
      if (!AskInteger(RVAMessage(584), RVAMessage(585), count, 1, room)) return false;
    }
  }
  table->InsertRowsBelow(count);
  return true;
}

bool TrvActionTableInsertColLeft::DoTableAction(TCustomRVEdit*, TRVTableItemInfo* table, int) {
  // One column is inserted, whatever the selection's width.
  table->InsertColsLeft(1);
  return true;
}

bool TrvActionTableInsertColRight::DoTableAction(TCustomRVEdit*, TRVTableItemInfo* table, int) {
  table->InsertColsRight(1);
  return true;
}

namespace {

// Rows or columns of the selection, by one table of the table's operations.
struct LineKind {
  // The row or column count.
  int (TRVTableItemInfo::*Count)() const;
  // Deletes the selected rows or columns.
  void (TRVTableItemInfo::*DeleteSelected)();
  // Selects count lines from first.
  void (TRVTableItemInfo::*Select)(int first, int count);
};
// Passing these two objects by address lets one routine handle rows and columns alike.
constexpr LineKind kRows{&TRVTableItemInfo::RowCount, &TRVTableItemInfo::DeleteSelectedRows,
                         &TRVTableItemInfo::SelectRows};
constexpr LineKind kCols{&TRVTableItemInfo::ColCount, &TRVTableItemInfo::DeleteSelectedCols,
                         &TRVTableItemInfo::SelectCols};

// The selected rows (columns) and their count; False without a selection.
bool SelectedLines(TRVTableItemInfo* table, const LineKind& kind, int& first, int& count) {
  int top, left, cols, rows;
  if (!table->GetNormalizedSelectionBounds(true, top, left, cols, rows)) return false;
  // The test is on identity, so kind must be kRows or kCols itself. A copy of kRows would be
  // handled as columns.
  const bool byRows = &kind == &kRows;
  first = byRows ? top : left;
  count = byRows ? rows : cols;
  return true;
}

// Deleting every row (column) deletes the table.
bool DeleteSelectedLines(TCustomRVEdit* editor, TRVTableItemInfo* table, const LineKind& kind) {
  int first, count;
  if (!SelectedLines(table, kind, first, count)) return false;
  // When the selection spans all lines, the whole table item is deleted instead. The False result
  // keeps PerformOnTarget from ending the bracket on that item.
  if (count == (table->*kind.Count)()) {
    DeleteTableItem(editor, table);
    return false;
  }
  // The deletion and the clean-up form one undo step.
  auto group = editor->UndoGroupScope(rvutTable);
  (table->*kind.DeleteSelected)();
  // Rows and columns left with no cells after the deletion are removed.
  table->DeleteEmptyRows();
  table->DeleteEmptyCols();
  return true;
}

bool SelectLines(TCustomRVEdit* editor, TRVTableItemInfo* table, const LineKind& kind) {
  int first, count;
  if (!SelectedLines(table, kind, first, count)) return false;
  (table->*kind.Select)(first, count);
  SelectionShown(editor);
  // Only the selection changed, so False leaves the bracket unended; SelectionShown has already
  // refreshed the view.
  return false;
}

} // namespace

bool TrvActionTableDeleteRows::DoTableAction(TCustomRVEdit* editor, TRVTableItemInfo* table, int) {
  return DeleteSelectedLines(editor, table, kRows);
}

bool TrvActionTableDeleteCols::DoTableAction(TCustomRVEdit* editor, TRVTableItemInfo* table, int) {
  return DeleteSelectedLines(editor, table, kCols);
}

bool TrvActionTableDeleteTable::DoTableAction(TCustomRVEdit* editor, TRVTableItemInfo* table, int) {
  DeleteTableItem(editor, table);
  return false;
}
// Any table at the caret can be deleted.
bool TrvActionTableDeleteTable::CanDoTableAction(TCustomRVEdit*, TRVTableItemInfo*, int) {
  return true;
}

bool TrvActionTableMergeCells::DoTableAction(TCustomRVEdit* editor, TRVTableItemInfo* table, int) {
  int top, left, cols, rows;
  // With no selection bounds, nothing is merged.
  if (!table->GetNormalizedSelectionBounds(false, top, left, cols, rows)) return false;
  auto group = editor->UndoGroupScope(rvutTable);
  table->MergeSelectedCells(true);
  table->DeleteEmptyRows();
  table->DeleteEmptyCols();
  // Removing empty rows and columns can shrink the table below the old top-left, so the caret's
  // cell is clamped. With top 2, a 3-row table left with 2 rows puts the caret in row 1.
  table->EditCell(std::min(top, table->RowCount() - 1), std::min(left, table->ColCount() - 1));
  return true;
}
bool TrvActionTableMergeCells::CanDoTableAction(TCustomRVEdit*, TRVTableItemInfo* table, int) {
  return table->CanMergeSelectedCells(true);
}

bool TrvActionTableSplitCells::DoTableAction(TCustomRVEdit* editor, TRVTableItemInfo* table, int) {
  int top, left, cols, rows;
  if (!table->GetNormalizedSelectionBounds(true, top, left, cols, rows)) return false;
  TfrmRVSplit form(nullptr, RVAControlPanelValues().DialogFontName);
  // The dialog is told whether the cells can be unmerged (spans present) and whether they can be
  // merged first.
  form.SetChoices(SelectionHasRowSpan(table), SelectionHasColSpan(table),
                  table->CanMergeSelectedCells(true));
  // Each selected column (row) may grow by n - 1: no more than the grid places allow.
  form.SetLimits(1 + std::max(0, kMaxCells / table->RowCount() - table->ColCount()) / cols,
                 1 + std::max(0, kMaxCells / table->ColCount() - table->RowCount()) / rows);
  if (form.ShowModal() != mrOk) return false;
  auto group = editor->UndoGroupScope(rvutTable);
  // Merging comes first, so the split applies to the merged cell. Columns are split before rows,
  // then empty lines are removed.
  if (form.SplitByNumbers()) {
    if (form.MergeFirst()) table->MergeSelectedCells(true);
    if (form.ColCount() > 1) table->SplitSelectedCellsVertically(form.ColCount());
    if (form.RowCount() > 1) table->SplitSelectedCellsHorizontally(form.RowCount());
    table->DeleteEmptyRows();
    table->DeleteEmptyCols();
  } else {
    // The other choice restores the cells the spans cover, as chosen in the dialog.
    table->UnmergeSelectedCells(form.OriginalRows(), form.OriginalCols());
  }
  return true;
}
bool TrvActionTableSplitCells::CanDoTableAction(TCustomRVEdit*, TRVTableItemInfo* table, int) {
  int top, left, cols, rows;
  if (!table->GetNormalizedSelectionBounds(true, top, left, cols, rows)) return false;
  const TRVTableCellData* cell = table->CellAt(top, left);
  // A single cell whose spans exactly fill the selection can be split on its own. Otherwise the
  // selection must be mergeable, since the dialog can merge first.
  if (cell->RowSpan() == rows && cell->ColSpan() == cols) return true;
  return table->CanMergeSelectedCells(true);
}

bool TrvActionTableSelectTable::DoTableAction(TCustomRVEdit* editor, TRVTableItemInfo* table, int) {
  // Selecting all rows from row 0 selects the whole table.
  table->SelectRows(0, table->RowCount());
  SelectionShown(editor);
  return false;
}
// A table at the caret is all that is needed.
bool TrvActionTableSelectTable::CanDoTableAction(TCustomRVEdit*, TRVTableItemInfo*, int) {
  return true;
}

bool TrvActionTableSelectRows::DoTableAction(TCustomRVEdit* editor, TRVTableItemInfo* table, int) {
  return SelectLines(editor, table, kRows);
}

bool TrvActionTableSelectCols::DoTableAction(TCustomRVEdit* editor, TRVTableItemInfo* table, int) {
  return SelectLines(editor, table, kCols);
}

bool TrvActionTableSelectCell::DoTableAction(TCustomRVEdit* editor, TRVTableItemInfo* table, int) {
  int row, col;
  // The edited cell is the one with the caret.
  const TRVTableCellData* cell = table->GetEditedCell(row, col);
  if (cell == nullptr) return false;
  // One cell is selected as its whole text.
  editor->RVData().SetSelectionPositions(cell->FirstPosition(), cell->LastPosition());
  SelectionShown(editor);
  return false;
}
// Only enabled while a cell is being edited.
bool TrvActionTableSelectCell::CanDoTableAction(TCustomRVEdit*, TRVTableItemInfo* table, int) {
  int row, col;
  return table->GetEditedCell(row, col) != nullptr;
}

bool TrvActionTableProperties::DoTableAction(TCustomRVEdit* editor, TRVTableItemInfo* table,
                                             int itemNo) {
  // The table page is registered before the form is built, so the form can show it.
  RegisterTableItemPropPage();
  TfrmRVItemProp form(nullptr, RVAControlPanelValues().DialogFontName);
  form.ColorDialog = RVAColorDialog();
  form.GraphicFilter = BackgroundGraphicFilter;
  // A failure of SetItem, or anything but OK, leaves the table as it was and returns False.
  if (!form.SetItem(table->Container(), itemNo) || form.ShowModal() != mrOk) return false;
  // One undo step for every value the form writes.
  form.Apply(editor);
  return true;
}
bool TrvActionTableProperties::CanDoTableAction(TCustomRVEdit*, TRVTableItemInfo*, int) {
  return true;
}

// ---------------------------------------------------------------------------------------------
// Cell attributes

RP_IMPLEMENT_CLASS(TrvActionTableMultiCellAttributes, TrvActionTableCell) {}

// The base visits cells without changing them. True lets the walk continue.
bool TrvActionTableMultiCellAttributes::ProcessCell(TRVTableItemInfo*, bool, int, int, int) {
  return true;
}

void TrvActionTableMultiCellAttributes::ForEachTargetCell(TRVTableItemInfo* table, int mode) {
  bool first = true;
  int editedRow, editedCol;
  // The edited cell's position is fetched even with no selection, so it is always a target.
  table->GetEditedCell(editedRow, editedCol);
  for (int r = 0; r < table->RowCount(); ++r)
    for (int c = 0; c < table->ColCount(); ++c) {
      // Null places are skipped.
      if (table->Cells(r, c) == nullptr) continue;
      if (!table->IsCellSelected(r, c) && !(r == editedRow && c == editedCol)) continue;
      // The arguments go column first, then row, matching ProcessCell's order. first is True only
      // for the first cell visited, in row-major order.
      if (!ProcessCell(table, first, mode, c, r)) return;
      first = false;
    }
}

RP_IMPLEMENT_CLASS(TrvActionTableCellVAlign, TrvActionTableMultiCellAttributes) {}

// One class serves all four alignments; value_ fixes which one this action applies.
TrvActionTableCellVAlign::TrvActionTableCellVAlign(TComponent* owner, TRVCellVAlign value,
                                                   int messageID)
    : TrvActionTableMultiCellAttributes(owner), value_(value) {
  // The message ID is narrowed to 16 bits for SetMessageID.
  SetMessageID(static_cast<std::uint16_t>(messageID));
}

bool TrvActionTableCellVAlign::ProcessCell(TRVTableItemInfo* table, bool, int mode, int col,
                                           int row) {
  TRVTableCellData* cell = table->Cells(row, col);
  // In test mode a mismatch both clears result_ and stops the walk. result_ stays True only when
  // every target cell has this alignment.
  if (mode == 1) {
    result_ = cell->VAlign() == value_;
    return result_;
  }
  // Mode 2 applies value_ and mode 3 restores the default. DoTableAction passes only mode 2.
  cell->SetVAlign(mode == 2 ? value_ : rvcVDefault);
  return true;
}

bool TrvActionTableCellVAlign::DoTableAction(TCustomRVEdit* editor, TRVTableItemInfo* table, int) {
  // The change of all target cells is one undo step.
  auto group = editor->UndoGroupScope(rvutTable);
  ForEachTargetCell(table, 2);
  return true;
}

// As a side effect of the enable check, the action is checked when every target cell already has
// this alignment.
bool TrvActionTableCellVAlign::CanDoTableAction(TCustomRVEdit*, TRVTableItemInfo* table, int) {
  int top, left, cols, rows;
  const bool selection = table->GetNormalizedSelectionBounds(true, top, left, cols, rows);
  if (selection) {
    // result_ starts True, so the walk can only clear it.
    result_ = true;
    ForEachTargetCell(table, 1);
    SetChecked(result_);
  }
  return selection;
}

#define RV_VALIGN_CTOR(Name, Value, Id)                                                            \
  RP_IMPLEMENT_CLASS(Name, TrvActionTableCellVAlign) {}                                            \
  Name::Name(TComponent* owner) : TrvActionTableCellVAlign(owner, Value, Id) {}
RV_VALIGN_CTOR(TrvActionTableCellVAlignTop, rvcTop, 138)
RV_VALIGN_CTOR(TrvActionTableCellVAlignMiddle, rvcMiddle, 140)
RV_VALIGN_CTOR(TrvActionTableCellVAlignBottom, rvcBottom, 142)
RV_VALIGN_CTOR(TrvActionTableCellVAlignDefault, rvcVDefault, 144)
#undef RV_VALIGN_CTOR

RP_IMPLEMENT_CLASS(TrvActionTableCellBorder, TrvActionTableMultiCellAttributes) {}

// Test mode reports this action's side for the cell. A cell without it stops the walk, so result_
// stays True only when all target cells show the side.
bool TrvActionTableCellBorder::ProcessCell(TRVTableItemInfo* table, bool, int mode, int col,
                                           int row) {
  if (mode == 1) {
    result_ = GetSide(*table->Cells(row, col));
    return result_;
  }
  // Mode 2 shows the side and mode 3 hides it.
  SetSide(table, row, mode == 2, col);
  return true;
}

bool TrvActionTableCellBorder::DoTableAction(TCustomRVEdit* editor, TRVTableItemInfo* table, int) {
  auto group = editor->UndoGroupScope(rvutTable);
  // Shown everywhere: the sides go; otherwise they come.
  ForEachTargetCell(table, Checked() ? 3 : 2);
  return true;
}

bool TrvActionTableCellBorder::CanDoTableAction(TCustomRVEdit*, TRVTableItemInfo* table, int) {
  int top, left, cols, rows;
  // With cell border width 0, the sides would not show, so the action is disabled and unchecked.
  if (table->CellBorderWidth() != 0 &&
      table->GetNormalizedSelectionBounds(true, top, left, cols, rows)) {
    result_ = true;
    ForEachTargetCell(table, 1);
    SetChecked(result_);
    return true;
  }
  SetChecked(false);
  return false;
}

// Each macro action handles one side through VisibleBorders. SetSide's row-before-col order
// differs from ProcessCell's.
#define RV_BORDER_ACTION(Name, Id, Side)                                                           \
  RP_IMPLEMENT_CLASS(Name, TrvActionTableCellBorder) {}                                            \
  Name::Name(TComponent* owner) : TrvActionTableCellBorder(owner) {                                \
    SetMessageID(Id);                                                                              \
  }                                                                                                \
  bool Name::GetSide(const TRVTableCellData& cell) {                                               \
    return cell.VisibleBorders(Side);                                                              \
  }                                                                                                \
  void Name::SetSide(TRVTableItemInfo* table, int row, bool value, int col) {                      \
    table->Cells(row, col)->SetVisibleBorders(Side, value);                                        \
  }
// The sides are fixed here, together with each caption's message ID.
RV_BORDER_ACTION(TrvActionTableCellLeftBorder, 150, rvbsLeft)
RV_BORDER_ACTION(TrvActionTableCellRightBorder, 152, rvbsRight)
RV_BORDER_ACTION(TrvActionTableCellTopBorder, 154, rvbsTop)
RV_BORDER_ACTION(TrvActionTableCellBottomBorder, 156, rvbsBottom)
#undef RV_BORDER_ACTION

namespace {
// The four sides, used together by the all-borders and no-borders actions.
constexpr TRVBorderSide kSides[] = {rvbsLeft, rvbsTop, rvbsRight, rvbsBottom};
}

RP_IMPLEMENT_CLASS(TrvActionTableCellAllBorders, TrvActionTableCellBorder) {}
TrvActionTableCellAllBorders::TrvActionTableCellAllBorders(TComponent* owner)
    : TrvActionTableCellBorder(owner) {
  SetMessageID(158);
}
// Shown only when all four sides are visible, so All Borders is checked only then.
bool TrvActionTableCellAllBorders::GetSide(const TRVTableCellData& cell) {
  return std::all_of(std::begin(kSides), std::end(kSides),
                     [&](TRVBorderSide side) { return cell.VisibleBorders(side); });
}
// All four sides get the same value.
void TrvActionTableCellAllBorders::SetSide(TRVTableItemInfo* table, int row, bool value, int col) {
  for (TRVBorderSide side : kSides)
    table->Cells(row, col)->SetVisibleBorders(side, value);
}

RP_IMPLEMENT_CLASS(TrvActionTableCellNoBorders, TrvActionTableCellBorder) {}
TrvActionTableCellNoBorders::TrvActionTableCellNoBorders(TComponent* owner)
    : TrvActionTableCellBorder(owner) {
  SetMessageID(160);
}
// Never reports a side, so this action is never shown as checked.
bool TrvActionTableCellNoBorders::GetSide(const TRVTableCellData&) {
  return false;
}
// The value argument is ignored: all sides are always hidden.
void TrvActionTableCellNoBorders::SetSide(TRVTableItemInfo* table, int row, bool, int col) {
  for (TRVBorderSide side : kSides)
    table->Cells(row, col)->SetVisibleBorders(side, false);
}
// Always clears the four sides of every target cell, as one undo step.
bool TrvActionTableCellNoBorders::DoTableAction(TCustomRVEdit* editor, TRVTableItemInfo* table,
                                                int) {
  auto group = editor->UndoGroupScope(rvutTable);
  ForEachTargetCell(table, 3);
  return true;
}
// Needs only selection bounds; the cell border width does not matter here.
bool TrvActionTableCellNoBorders::CanDoTableAction(TCustomRVEdit*, TRVTableItemInfo* table, int) {
  int top, left, cols, rows;
  return table->GetNormalizedSelectionBounds(true, top, left, cols, rows);
}

// ---------------------------------------------------------------------------------------------
// Grid lines

RP_IMPLEMENT_CLASS(TrvActionTableGrid, TrvCustomAction) {}

TrvActionTableGrid::TrvActionTableGrid(TComponent* owner) : TrvCustomAction(owner) {
  SetMessageID(148);
}

// Takes any target, since it acts on every view on screen.
bool TrvActionTableGrid::HandlesTarget(TObject*) {
  return true;
}

void TrvActionTableGrid::UpdateTarget(TObject*) {
  // Checked shows whether grid lines are drawn now.
  SetEnabled(!Disabled());
  SetChecked(RVTableGridStyle() != psClear);
}

void TrvActionTableGrid::ExecuteTarget(TObject*) {
  // The setting is global. Off (psClear) turns on with the control panel's grid style, and any
  // other style turns off.
  SetRVTableGridStyle(RVTableGridStyle() == psClear ? RVAControlPanelValues().TableGridStyle
                                                    : psClear);
  SetChecked(RVTableGridStyle() != psClear);
  // Every view on every form is repainted, since all borderless tables change at once.
  InvalidateAllRVViews();
}

// ---------------------------------------------------------------------------------------------

void CreateTableActions(TrvActionsResource* m) {
  // The actions in the module's order: field (also the action's name) and toolbar picture.
#define RV_TABLE_ACTION(Field, Image) m->Field = MakeAction(m, m->Field, #Field, Image)
  // Each line stores the new action in its field, named after the field's own text, with its
  // toolbar image.
  RV_TABLE_ACTION(rvActionInsertTable1, tiInsertTable);
  // Unlike the rest, inserting a table is listed among the insert actions.
  m->rvActionInsertTable1->SetCategory("RVE Insert");
  RV_TABLE_ACTION(rvActionTableInsertRowsAbove1, tiTableInsertRowsAbove);
  RV_TABLE_ACTION(rvActionTableInsertRowsBelow1, tiTableInsertRowsBelow);
  RV_TABLE_ACTION(rvActionTableInsertColLeft1, tiTableInsertColLeft);
  RV_TABLE_ACTION(rvActionTableInsertColRight1, tiTableInsertColRight);
  RV_TABLE_ACTION(rvActionTableDeleteRows1, tiTableDeleteRows);
  RV_TABLE_ACTION(rvActionTableDeleteCols1, tiTableDeleteCols);
  RV_TABLE_ACTION(rvActionTableDeleteTable1, tiTableDeleteTable);
  RV_TABLE_ACTION(rvActionTableMergeCells1, tiTableMergeCells);
  RV_TABLE_ACTION(rvActionTableSplitCells1, tiTableSplitCells);
  // -1 gives the action no toolbar image.
  RV_TABLE_ACTION(rvActionTableSelectTable1, -1);
  // Alt with the Clear key selects the whole table.
  m->rvActionTableSelectTable1->SetShortCut(
      static_cast<TShortCut>(static_cast<TShortCut>(scAlt) | static_cast<TShortCut>(VK_CLEAR)));
  RV_TABLE_ACTION(rvActionTableSelectRows1, -1);
  RV_TABLE_ACTION(rvActionTableSelectCols1, -1);
  RV_TABLE_ACTION(rvActionTableSelectCell1, -1);
  RV_TABLE_ACTION(rvActionTableCellVAlignTop1, -1);
  RV_TABLE_ACTION(rvActionTableCellVAlignMiddle1, -1);
  RV_TABLE_ACTION(rvActionTableCellVAlignBottom1, -1);
  RV_TABLE_ACTION(rvActionTableCellVAlignDefault1, -1);
  RV_TABLE_ACTION(rvActionTableProperties1, -1);
  // The grid toggle is created with the table actions, though it needs no table at the caret.
  RV_TABLE_ACTION(rvActionTableGrid1, -1);
  RV_TABLE_ACTION(rvActionTableCellLeftBorder1, tiTableCellLeftBorder);
  RV_TABLE_ACTION(rvActionTableCellRightBorder1, tiTableCellRightBorder);
  RV_TABLE_ACTION(rvActionTableCellTopBorder1, tiTableCellTopBorder);
  RV_TABLE_ACTION(rvActionTableCellBottomBorder1, tiTableCellBottomBorder);
  RV_TABLE_ACTION(rvActionTableCellAllBorders1, tiTableCellAllBorders);
  // The border actions close the list, each with its own toolbar image.
  RV_TABLE_ACTION(rvActionTableCellNoBorders1, tiTableCellNoBorders);
#undef RV_TABLE_ACTION
}
