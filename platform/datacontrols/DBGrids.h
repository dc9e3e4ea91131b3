#pragma once
// The data grids: a grid that shows the records of a data set, one row per record and one column
// per column of its column collection (each bound to a field by name), with a title row and an
// indicator column. The current row is the data set's current record, both ways.
//
// The grid reads the data set's records into texts once whenever the data change (open, close,
// a posted or deleted record, new columns), not at every paint: a paint then costs the same for
// ten records as for thousands. Moving the current record (by the grid or by the program) does
// not read anything again.
#include "platform/data/DB.h"
#include "platform/ui/Grids.h"

#include <memory>
#include <vector>

class TCustomDBGrid;
class TDBGridColumns;
class TColumn;

enum TDBGridOption {
  dgEditing,
  dgAlwaysShowEditor,
  dgTitles,
  dgIndicator,
  dgColumnResize,
  dgColLines,
  dgRowLines,
  dgTabs,
  dgRowSelect,
  dgAlwaysShowSelection,
  dgConfirmDelete,
  dgCancelOnExit,
  dgMultiSelect
};
inline constexpr TEnumNames<TDBGridOption> kDBGridOptionsNames{
    "TDBGridOptions",
    "dgEditing, dgAlwaysShowEditor, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, "
    "dgTabs, dgRowSelect, dgAlwaysShowSelection, dgConfirmDelete, dgCancelOnExit, dgMultiSelect"};
using TDBGridOptions = TSet<TDBGridOption>;

enum TColumnButtonStyle { cbsAuto, cbsEllipsis, cbsNone };
inline constexpr TEnumNames<TColumnButtonStyle> kColumnButtonStyleNames{
    "TColumnButtonStyle", "cbsAuto, cbsEllipsis, cbsNone"};
enum TDBGridColumnsState { csDefault, csCustomized };

// The title cell of a column.
class TColumnTitle : public TPersistent {
  RP_DECLARE_CLASS(TColumnTitle)
public:
  explicit TColumnTitle(TColumn* column = nullptr);
  void Assign(TPersistent* source) override;

  // The caption given, else the field's display label, else the field name.
  AnsiString Caption() const;
  void SetCaption(const AnsiString& value);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  TColor Color() const { return color_; }
  void SetColor(TColor value);
  void RestoreDefaults();

private:
  void Changed();
  TColumn* column_;
  AnsiString caption_;
  bool captionAssigned_ = false;
  TAlignment alignment_ = taLeftJustify;
  TColor color_ = clBtnFace;
};

class TColumn : public TCollectionItem {
  RP_DECLARE_CLASS(TColumn)
public:
  explicit TColumn(TCollection* collection);
  ~TColumn() override;
  void Assign(TPersistent* source) override;

  TCustomDBGrid* Grid() const;
  const AnsiString& FieldName() const { return fieldName_; }
  void SetFieldName(const AnsiString& value);
  // The field of that name in the grid's data set while it is open; nullptr otherwise.
  TField* Field() const;
  TColumnTitle* Title() const { return title_.get(); }
  void SetTitle(TColumnTitle* value) { title_->Assign(value); }
  // The alignment given, else the field's.
  TAlignment Alignment() const;
  void SetAlignment(TAlignment value);
  // The width given, else one from the field's display width, else the grid's default.
  int Width() const;
  void SetWidth(int value);
  // The colour given, else the grid's.
  TColor Color() const;
  void SetColor(TColor value);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value) { readOnly_ = value; }
  bool Visible() const { return visible_; }
  void SetVisible(bool value);
  TColumnButtonStyle ButtonStyle() const { return buttonStyle_; }
  void SetButtonStyle(TColumnButtonStyle value) { buttonStyle_ = value; }
  int DropDownRows() const { return dropDownRows_; }
  void SetDropDownRows(int value) { dropDownRows_ = value; }
  TStrings* PickList() const;
  void SetPickList(TStrings* value);
  // Forgets every value given (title included): the column follows its field again.
  void RestoreDefaults();
  AnsiString DisplayName() const override;
  // True for the columns the grid made by itself from the fields.
  bool DefaultColumn() const { return defaultColumn_; }

private:
  friend class TColumnTitle;
  friend class TDBGridColumns;
  void ColumnChanged();

  AnsiString fieldName_;
  std::unique_ptr<TColumnTitle> title_;
  TAlignment alignment_ = taLeftJustify;
  bool alignmentAssigned_ = false;
  int width_ = 64;
  bool widthAssigned_ = false;
  TColor color_ = clWindow;
  bool colorAssigned_ = false;
  bool readOnly_ = false;
  bool visible_ = true;
  TColumnButtonStyle buttonStyle_ = cbsAuto;
  int dropDownRows_ = 7;
  mutable std::unique_ptr<TStrings> pickList_;
  bool defaultColumn_ = false;
};

class TDBGridColumns : public TCollection {
  RP_DECLARE_CLASS(TDBGridColumns)
public:
  explicit TDBGridColumns(TCustomDBGrid* grid);

  TCustomDBGrid* Grid() const { return grid_; }
  // A column of the program: the columns the grid had made by itself give way to it.
  TColumn* Add();
  TColumn* Items(int index) const { return ItemAs<TColumn>(index); }
  TColumn* operator[](int index) const { return Items(index); }
  // csDefault while the grid makes the columns from the fields by itself.
  TDBGridColumnsState State() const;
  // One column of the program per field of the data set, replacing all columns.
  void RebuildColumns();
  // Every column forgets the values given to it.
  void RestoreDefaults();
  TPersistent* GetOwner() const override;

protected:
  void Update(TCollectionItem* item) override;
  void Notify(TCollectionItem* item, TCollectionNotification action) override;

private:
  friend class TCustomDBGrid;
  void AddDefaultColumns();
  TCustomDBGrid* grid_;
};

// The records selected in a data grid with dgMultiSelect: their bookmarks, kept in the data
// set's record order.
class TBookmarkList {
public:
  explicit TBookmarkList(TCustomDBGrid* grid) : grid_(grid) {}

  int Count() const { return static_cast<int>(items_.size()); }
  // Raises EListError for an index outside the list.
  TBookmark Items(int index) const;
  // Whether the data set's current record is selected; setting selects or deselects it.
  bool CurrentRowSelected() const;
  void SetCurrentRowSelected(bool value);
  void Clear();
  // Deletes the selected records from the data set (the list empties).
  void Delete();
  // Whether bookmark is selected, with its place in the list (or where it would go).
  bool Find(TBookmark bookmark, int& index) const;
  int IndexOf(TBookmark bookmark) const;
  // Drops the bookmarks of records that are gone; True when any was dropped.
  bool Refresh();

private:
  TDataSet* DataSet() const;
  TCustomDBGrid* grid_;
  std::vector<TBookmark> items_;
};

class TCustomDBGrid : public TCustomGrid {
  RP_DECLARE_CLASS(TCustomDBGrid)
public:
  explicit TCustomDBGrid(TComponent* owner);
  ~TCustomDBGrid() override;

  TDataSource* DataSource() const;
  void SetDataSource(TDataSource* value);
  TDBGridColumns* Columns() const { return columns_.get(); }
  void SetColumns(TDBGridColumns* value) { columns_->Assign(value); }
  TDBGridOptions Options() const { return dbOptions_; }
  void SetOptions(TDBGridOptions value);
  // The field of the current column (nullptr without one).
  TField* SelectedField() const;
  int FieldCount() const { return static_cast<int>(shown_.size()); }
  // The text a cell shows: the record's field text in the data cells, the column title in the
  // title row, nothing in the indicator column.
  AnsiString CellText(int ACol, int ARow) const;
  // The records the user selected (dgMultiSelect): Ctrl+click toggles one, a click selects one
  // alone, Shift+Up/Down extend from where the extending began; other moves clear them.
  TBookmarkList* SelectedRows() const { return selectedRows_.get(); }

  // A column dragged by its title: the data column numbers it came from and went to.
  TMovedEvent OnColumnMoved;

  void Dispatch(TMessage& message) override;

  // Layer use (the column collection): the columns changed.
  void ColumnsChanged();
  void ColumnRemoved(TCollectionItem* column);
  // The width of a digit in the grid's font (columns size themselves by it).
  int DigitWidth() const;

protected:
  // Draws the text of a data or title cell (overridable for other renderings).
  virtual void DrawCellText(const TRect& rect, const AnsiString& text, TAlignment alignment);
  // Fills nothing: the background is ready; draws the cell's text or the indicator.
  void DefaultDrawCell(int ACol, int ARow, const TRect& rect, TGridDrawState state);
  void DrawCell(int ACol, int ARow, TRect rect, TGridDrawState state) override;
  void Paint() override;
  void KeyDown(std::uint16_t& key, TShiftState shift) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  bool SelectCell(int ACol, int ARow) override;
  void ColWidthChanged(int ACol) override;
  void ColumnMoved(int FromIndex, int ToIndex) override;
  bool CanEditShow() const override;
  AnsiString GetEditText(int ACol, int ARow) override;
  void SetEditText(int ACol, int ARow, const AnsiString& value) override;
  // Whether the indicator column shows the record marker (the data-bound string grid's fixed
  // column shows nothing of its own).
  bool indicatorMarks_ = true;
  int TitleOffset() const { return dbOptions_.Contains(dgTitles) ? 1 : 0; }
  int IndicatorOffset() const { return dbOptions_.Contains(dgIndicator) ? 1 : 0; }

private:
  class Link;
  friend class Link;
  void LinkActive(bool active);
  void DataChanged();
  void RecordChanged();
  void LayoutChanged();
  void Scrolled();
  void RefreshColumns(bool fieldsChanged);
  void FitRowsToFont();
  void BindColumns();
  void ReadAll();
  void ReadTexts() const;
  void EnsureTexts() const;
  void ReadRecord(std::vector<AnsiString>& into) const;
  void UpdateTableSize();
  void SyncRowToRecord();
  void ApplyOptions();
  TColumn* ColumnAt(int ACol) const;
  bool MultiSelecting() const;
  // Whether the record shown in a data row is one of SelectedRows.
  bool RowSelected(int ARow) const;
  void ClearSelection();
  friend class TBookmarkList;

  std::unique_ptr<Link> link_;
  std::unique_ptr<TDBGridColumns> columns_;
  TDBGridOptions dbOptions_{dgEditing,  dgTitles, dgIndicator,     dgColumnResize, dgColLines,
                            dgRowLines, dgTabs,   dgConfirmDelete, dgCancelOnExit};
  std::vector<AnsiString> boundNames_; // the shown columns' field names
  std::vector<TColumn*> shown_;        // the visible columns in order
  // The records' texts, one vector per record; read again when stale (columns changed).
  mutable std::vector<std::vector<AnsiString>> rows_;
  mutable std::vector<TBookmark> rowBookmarks_; // the record of each data row
  std::unique_ptr<TBookmarkList> selectedRows_;
  bool extending_ = false; // Shift+Up/Down extend the selection from anchorBookmark_
  TBookmark anchorBookmark_ = 0;
  mutable bool textsStale_ = false;
  mutable bool reading_ = false; // the grid itself walks the data set
  mutable int digitWidth_ = 0;
  bool movingRecord_ = false; // the grid itself moves the current record
  bool buildingColumns_ = false;
  bool bindingColumns_ = false; // the columns' widths go to the grid, not back
};

// The platform's data grid.
class TDBGrid : public TCustomDBGrid {
  RP_DECLARE_CLASS(TDBGrid)
public:
  explicit TDBGrid(TComponent* owner);
};
