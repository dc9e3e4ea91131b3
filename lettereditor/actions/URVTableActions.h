#pragma once
// The table actions: inserting a table, rows and columns, merging and splitting, selecting,
// cell alignment and borders, properties and the grid lines.
#include "lettereditor/actions/URVActions.h"

// Table actions (URVTableActions.cpp)

class TrvActionsResource;
class TRVTableItemInfo;
class TRVTableCellData;
class TfrmRVTableSize;
using TRVAInsertTableEvent = TEvent<void(TObject* Sender, TRVTableItemInfo* Table)>;

// The platform's integer dialog: True and the new value on OK. The value is held to
// minimum..maximum.
bool AskInteger(const AnsiString& caption, const AnsiString& label, int& value, int minimum = 1,
                int maximum = 10000);
// Whether the main cell of some selected place spans more than one row (column).
bool SelectionHasRowSpan(TRVTableItemInfo* table);
bool SelectionHasColSpan(TRVTableItemInfo* table);
// Repaints every rich-text control under control, and on every form of the screen.
void InvalidateRVViews(TControl* control);
void InvalidateAllRVViews();
// The common colour of the selected cells (True when they all have one), and the colour of the
// selected cells and the edited one as one undoable step (the fill-colour dialog's cell entry).
bool GetSelectedCellsColor(TRVTableItemInfo* table, TColor& color);
void SetSelectedCellsColor(TCustomRVEdit* editor, TRVTableItemInfo* table, TColor color);
// The table at the caret (the innermost one) and its item number in its container.
bool GetTableAtCaret(TCustomRVEdit* editor, TRVTableItemInfo*& table, int& itemNo);

class TrvActionInsertTable : public TrvAction {
  RP_DECLARE_CLASS(TrvActionInsertTable)
public:
  explicit TrvActionInsertTable(TComponent* owner);
  ~TrvActionInsertTable() override;
  int RowCount = 2;
  int ColCount = 2;
  TRVTableOptions TableOptions = TRVTableOptions::FromBits(31);
  TRVTablePrintOptions TablePrintOptions = TRVTablePrintOptions::FromBits(3);
  int BestWidth = -100; // negative: percent of the available width
  TColor Color = clNone;
  int HeadingRowCount = 0;
  int BorderWidth = 0;
  TColor BorderColor = clWindowText;
  TColor BorderLightColor = clBtnHighlight;
  TRVTableBorderStyle BorderStyle = rvtbColor;
  int BorderVSpacing = 2;
  int BorderHSpacing = 2;
  int CellBorderWidth = 1;
  TColor CellBorderColor = clWindowText;
  TColor CellBorderLightColor = clBtnHighlight;
  int CellPadding = 1;
  TRVTableBorderStyle CellBorderStyle = rvtbColor;
  int VRuleWidth = 0;
  TColor VRuleColor = clWindowText;
  int HRuleWidth = 0;
  TColor HRuleColor = clWindowText;
  int CellVSpacing = 1;
  int CellHSpacing = 1;
  bool VOutermostRule = false;
  bool HOutermostRule = false;
  AnsiString ItemText;
  TRVAInsertTableEvent OnInserting;
  TNotifyEvent OnCloseTableSizeDialog;
  // The letter-editor settings' key prefix.
  AnsiString SettingsPrefix;

  void RefreshEnabled(TObject* target) override;
  void PerformOnTarget(TObject* target) override;
  // The quick-insert grid of the toolbar's table button, at a screen point.
  void ShowTableSizePopup(TCustomRVEdit* editor, int x, int y);
  TfrmRVTableSize* TableSizePopup() const { return popup_; }
  // A new table of rows x cols at the caret of editor's innermost editor, set up as above; the
  // caret goes into its first cell. nullptr when it could not be inserted (the user was told).
  TRVTableItemInfo* InsertTableAt(TCustomRVEdit* editor, int rows, int cols, int bestWidth);
  void ApplyTableSettings(TRVTableItemInfo* table, int bestWidth);
  // Equal best widths of the cells for a table of automatic width; a width below 1 gives 0
  // (automatic) instead of a negative value, which would read as a percentage.
  static void SetEqualCellWidths(TRVTableItemInfo* table, int width);
  void Notification(TComponent* component, TOperation operation) override;

private:
  void TableSizeClosed(TObject* sender);
  TfrmRVTableSize* popup_ = nullptr;
  TCustomRVEdit* popupEditor_ = nullptr;
};

// Actions that change the table at the caret, inside the editor's item-modification bracket.
class TrvActionTableCell : public TrvAction {
  RP_DECLARE_CLASS(TrvActionTableCell)
public:
  explicit TrvActionTableCell(TComponent* owner);
  void RefreshEnabled(TObject* target) override;
  void PerformOnTarget(TObject* target) override;
  // True when the table changed (the bracket then ends with a reformat and the notification).
  virtual bool DoTableAction(TCustomRVEdit* editor, TRVTableItemInfo* table, int itemNo) = 0;
  virtual bool CanDoTableAction(TCustomRVEdit* editor, TRVTableItemInfo* table, int itemNo) = 0;
};

class TrvActionTableRCBase : public TrvActionTableCell {
  RP_DECLARE_CLASS(TrvActionTableRCBase)
public:
  using TrvActionTableCell::TrvActionTableCell;
  bool CanDoTableAction(TCustomRVEdit* editor, TRVTableItemInfo* table, int itemNo) override;
};

#define RV_TABLE_ACTION(Name, Base)                                                                \
  class Name : public Base {                                                                       \
    RP_DECLARE_CLASS(Name)                                                                         \
  public:                                                                                          \
    explicit Name(TComponent* owner);                                                              \
    bool DoTableAction(TCustomRVEdit* editor, TRVTableItemInfo* table, int itemNo) override;       \
  };
RV_TABLE_ACTION(TrvActionTableInsertRowsAbove, TrvActionTableRCBase)
RV_TABLE_ACTION(TrvActionTableInsertColLeft, TrvActionTableRCBase)
RV_TABLE_ACTION(TrvActionTableInsertColRight, TrvActionTableRCBase)
RV_TABLE_ACTION(TrvActionTableDeleteRows, TrvActionTableRCBase)
RV_TABLE_ACTION(TrvActionTableDeleteCols, TrvActionTableRCBase)
RV_TABLE_ACTION(TrvActionTableSelectRows, TrvActionTableRCBase)
RV_TABLE_ACTION(TrvActionTableSelectCols, TrvActionTableRCBase)
#undef RV_TABLE_ACTION

class TrvActionTableInsertRowsBelow : public TrvActionTableRCBase {
  RP_DECLARE_CLASS(TrvActionTableInsertRowsBelow)
public:
  explicit TrvActionTableInsertRowsBelow(TComponent* owner);
  bool AllowMultiple = true;
  bool DoTableAction(TCustomRVEdit* editor, TRVTableItemInfo* table, int itemNo) override;
};

#define RV_TABLE_ACTION(Name)                                                                      \
  class Name : public TrvActionTableCell {                                                         \
    RP_DECLARE_CLASS(Name)                                                                         \
  public:                                                                                          \
    explicit Name(TComponent* owner);                                                              \
    bool DoTableAction(TCustomRVEdit* editor, TRVTableItemInfo* table, int itemNo) override;       \
    bool CanDoTableAction(TCustomRVEdit* editor, TRVTableItemInfo* table, int itemNo) override;    \
  };
RV_TABLE_ACTION(TrvActionTableDeleteTable)
RV_TABLE_ACTION(TrvActionTableMergeCells)
RV_TABLE_ACTION(TrvActionTableSplitCells)
RV_TABLE_ACTION(TrvActionTableSelectTable)
RV_TABLE_ACTION(TrvActionTableSelectCell)
#undef RV_TABLE_ACTION

class TrvActionTableProperties : public TrvActionTableCell {
  RP_DECLARE_CLASS(TrvActionTableProperties)
public:
  explicit TrvActionTableProperties(TComponent* owner);
  AnsiString BackgroundGraphicFilter;
  bool DoTableAction(TCustomRVEdit* editor, TRVTableItemInfo* table, int itemNo) override;
  bool CanDoTableAction(TCustomRVEdit* editor, TRVTableItemInfo* table, int itemNo) override;
};

// Attributes of the target cells: the selected cells and the cell being edited.
class TrvActionTableMultiCellAttributes : public TrvActionTableCell {
  RP_DECLARE_CLASS(TrvActionTableMultiCellAttributes)
public:
  using TrvActionTableCell::TrvActionTableCell;
  // Mode 1 tests (False stops the walk), 2 sets, 3 clears.
  virtual bool ProcessCell(TRVTableItemInfo* table, bool first, int mode, int col, int row);
  void ForEachTargetCell(TRVTableItemInfo* table, int mode);
};

class TrvActionTableCellVAlign : public TrvActionTableMultiCellAttributes {
  RP_DECLARE_CLASS(TrvActionTableCellVAlign)
public:
  TrvActionTableCellVAlign(TComponent* owner, TRVCellVAlign value, int messageID);
  TRVCellVAlign VAlign() const { return value_; }
  bool ProcessCell(TRVTableItemInfo* table, bool first, int mode, int col, int row) override;
  bool DoTableAction(TCustomRVEdit* editor, TRVTableItemInfo* table, int itemNo) override;
  bool CanDoTableAction(TCustomRVEdit* editor, TRVTableItemInfo* table, int itemNo) override;

private:
  TRVCellVAlign value_;
  bool result_ = false;
};

#define RV_TABLE_ACTION(Name)                                                                      \
  class Name : public TrvActionTableCellVAlign {                                                   \
    RP_DECLARE_CLASS(Name)                                                                         \
  public:                                                                                          \
    explicit Name(TComponent* owner);                                                              \
  };
RV_TABLE_ACTION(TrvActionTableCellVAlignTop)
RV_TABLE_ACTION(TrvActionTableCellVAlignMiddle)
RV_TABLE_ACTION(TrvActionTableCellVAlignBottom)
RV_TABLE_ACTION(TrvActionTableCellVAlignDefault)
#undef RV_TABLE_ACTION

class TrvActionTableCellBorder : public TrvActionTableMultiCellAttributes {
  RP_DECLARE_CLASS(TrvActionTableCellBorder)
public:
  using TrvActionTableMultiCellAttributes::TrvActionTableMultiCellAttributes;
  // The side (sides) of a cell this action shows or hides.
  virtual bool GetSide(const TRVTableCellData& cell) = 0;
  virtual void SetSide(TRVTableItemInfo* table, int row, bool value, int col) = 0;
  bool ProcessCell(TRVTableItemInfo* table, bool first, int mode, int col, int row) override;
  bool DoTableAction(TCustomRVEdit* editor, TRVTableItemInfo* table, int itemNo) override;
  bool CanDoTableAction(TCustomRVEdit* editor, TRVTableItemInfo* table, int itemNo) override;

protected:
  bool result_ = false;
};

#define RV_TABLE_ACTION(Name)                                                                      \
  class Name : public TrvActionTableCellBorder {                                                   \
    RP_DECLARE_CLASS(Name)                                                                         \
  public:                                                                                          \
    explicit Name(TComponent* owner);                                                              \
    bool GetSide(const TRVTableCellData& cell) override;                                           \
    void SetSide(TRVTableItemInfo* table, int row, bool value, int col) override;                  \
  };
RV_TABLE_ACTION(TrvActionTableCellLeftBorder)
RV_TABLE_ACTION(TrvActionTableCellRightBorder)
RV_TABLE_ACTION(TrvActionTableCellTopBorder)
RV_TABLE_ACTION(TrvActionTableCellBottomBorder)
RV_TABLE_ACTION(TrvActionTableCellAllBorders)
#undef RV_TABLE_ACTION

class TrvActionTableCellNoBorders : public TrvActionTableCellBorder {
  RP_DECLARE_CLASS(TrvActionTableCellNoBorders)
public:
  explicit TrvActionTableCellNoBorders(TComponent* owner);
  bool GetSide(const TRVTableCellData& cell) override;
  void SetSide(TRVTableItemInfo* table, int row, bool value, int col) override;
  bool DoTableAction(TCustomRVEdit* editor, TRVTableItemInfo* table, int itemNo) override;
  bool CanDoTableAction(TCustomRVEdit* editor, TRVTableItemInfo* table, int itemNo) override;
};

// Grid lines of borderless tables on or off; it has no target editor.
class TrvActionTableGrid : public TrvCustomAction {
  RP_DECLARE_CLASS(TrvActionTableGrid)
public:
  explicit TrvActionTableGrid(TComponent* owner);
  bool HandlesTarget(TObject* target) override;
  void UpdateTarget(TObject* target) override;
  void ExecuteTarget(TObject* target) override;
};

// Creates the table actions of the actions module.
void CreateTableActions(TrvActionsResource* module);
