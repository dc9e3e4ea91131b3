// The data grids: columns bound to fields, the records read into texts on data changes, and the
// current row following the data set's current record.
#include "platform/datacontrols/DBGrids.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringLists.h"
#include "platform/ui/Published.h"

#include <algorithm>

namespace {

// The indicator column holds the current record's marker.
constexpr int IndicatorWidth = 11;

// The width of a digit (the platform sizes a field's column by it) and the height of a line of
// text in the font.
TSize FontMeasures(TFont* font) {
  // A one-pixel bitmap lends a canvas with the grid's font copied in, so text can be measured
  // without drawing on the control; "Wg" has letters that rise and fall, so its height covers a
  // full line.
  TBitmap measure;
  measure.SetSize(1, 1);
  measure.Canvas()->Font()->Assign(font);
  return {measure.Canvas()->TextWidth("0"), measure.Canvas()->TextHeight("Wg")};
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TColumnTitle

RP_IMPLEMENT_CLASS(TColumnTitle, TPersistent) {
  c.Property("Caption", &TColumnTitle::Caption, &TColumnTitle::SetCaption);
  c.Property("Alignment", &TColumnTitle::Alignment, &TColumnTitle::SetAlignment, kAlignmentNames);
  c.Property("Color", &TColumnTitle::Color, &TColumnTitle::SetColor, "TColor");
}

// The column may be null; Caption and Changed both check it.
TColumnTitle::TColumnTitle(TColumn* column) : column_(column) {}

void TColumnTitle::Assign(TPersistent* source) {
  // The assigned flag is copied with the caption, so a caption that followed its field on the
  // source still follows the field here.
  if (auto* other = dynamic_cast<TColumnTitle*>(source)) {
    caption_ = other->caption_;
    captionAssigned_ = other->captionAssigned_;
    alignment_ = other->alignment_;
    color_ = other->color_;
    Changed();
    return;
  }
  TPersistent::Assign(source);
}

// The caption falls back in steps: its own caption once assigned, then the bound field's display
// label, then the bare field name while no field is found, for example while the data set is
// closed.
AnsiString TColumnTitle::Caption() const {
  if (captionAssigned_ || column_ == nullptr) return caption_;
  if (TField* field = column_->Field()) return field->DisplayLabel();
  return column_->FieldName();
}

// Any value marks the caption as assigned, an empty one too, so an empty caption hides the field's
// label rather than bringing it back.
void TColumnTitle::SetCaption(const AnsiString& value) {
  caption_ = value;
  captionAssigned_ = true;
  Changed();
}

void TColumnTitle::SetAlignment(TAlignment value) {
  alignment_ = value;
  Changed();
}

void TColumnTitle::SetColor(TColor value) {
  color_ = value;
  Changed();
}

// No change notice is sent here; TColumn::RestoreDefaults sends a single notice after resetting
// its title.
void TColumnTitle::RestoreDefaults() {
  caption_.clear();
  captionAssigned_ = false;
  alignment_ = taLeftJustify;
  color_ = clBtnFace;
}

// Title changes reach the grid through the column and its collection.
void TColumnTitle::Changed() {
  if (column_ != nullptr) column_->ColumnChanged();
}

// ---------------------------------------------------------------------------------------------
// TColumn

RP_IMPLEMENT_CLASS(TColumn, TCollectionItem) {
  c.Property("Alignment", &TColumn::Alignment, &TColumn::SetAlignment, kAlignmentNames);
  c.Property("ButtonStyle", &TColumn::ButtonStyle, &TColumn::SetButtonStyle,
             kColumnButtonStyleNames);
  c.Property("Color", &TColumn::Color, &TColumn::SetColor, "TColor");
  c.Property("DropDownRows", &TColumn::DropDownRows, &TColumn::SetDropDownRows);
  c.Property("FieldName", &TColumn::FieldName, &TColumn::SetFieldName);
  c.Property("PickList", &TColumn::PickList, &TColumn::SetPickList);
  c.Property("ReadOnly", &TColumn::ReadOnly, &TColumn::SetReadOnly);
  c.Property("Title", &TColumn::Title, &TColumn::SetTitle);
  c.Property("Visible", &TColumn::Visible, &TColumn::SetVisible);
  c.Property("Width", &TColumn::Width, &TColumn::SetWidth);
}

TColumn::TColumn(TCollection* collection)
    : TCollectionItem(collection), title_(std::make_unique<TColumnTitle>(this)) {}

// The title, which points back at this column, is destroyed while the column is still whole.
TColumn::~TColumn() {
  title_.reset();
}

// Values are copied together with their assigned flags, so a value the source took from its field
// or grid is still taken from this column's field or grid. One ColumnChanged closes the whole
// copy.
void TColumn::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TColumn*>(source)) {
    fieldName_ = other->fieldName_;
    title_->Assign(other->title_.get());
    alignment_ = other->alignment_;
    alignmentAssigned_ = other->alignmentAssigned_;
    width_ = other->width_;
    widthAssigned_ = other->widthAssigned_;
    color_ = other->color_;
    colorAssigned_ = other->colorAssigned_;
    readOnly_ = other->readOnly_;
    visible_ = other->visible_;
    buttonStyle_ = other->buttonStyle_;
    dropDownRows_ = other->dropDownRows_;
    if (other->pickList_) PickList()->Assign(other->pickList_.get());
    ColumnChanged();
    return;
  }
  TCollectionItem::Assign(source);
}

// Null when the column sits in no TDBGridColumns, in which case Field, Width and Color use their
// fallbacks.
TCustomDBGrid* TColumn::Grid() const {
  auto* columns = dynamic_cast<TDBGridColumns*>(Collection());
  return columns != nullptr ? columns->Grid() : nullptr;
}

// An unchanged name sends no notice, so no rebinding and no rereading of texts follow.
void TColumn::SetFieldName(const AnsiString& value) {
  if (value == fieldName_) return;
  fieldName_ = value;
  ColumnChanged();
}

// The field is looked up on every call, not kept. It is null without a grid, data source or data
// set, while the data set is closed, for an empty name, or when no field has that name.
TField* TColumn::Field() const {
  TCustomDBGrid* grid = Grid();
  TDataSource* source = grid != nullptr ? grid->DataSource() : nullptr;
  TDataSet* dataSet = source != nullptr ? source->DataSet() : nullptr;
  if (dataSet == nullptr || !dataSet->Active() || fieldName_.empty()) return nullptr;
  return dataSet->FindField(fieldName_);
}

// The column's alignment, once set, overrides the field's alignment; with no field the text is
// left-justified.
TAlignment TColumn::Alignment() const {
  if (alignmentAssigned_) return alignment_;
  if (TField* field = Field()) return field->Alignment();
  return taLeftJustify;
}

void TColumn::SetAlignment(TAlignment value) {
  alignment_ = value;
  alignmentAssigned_ = true;
  ColumnChanged();
}

// A worked case: DisplayWidth 10, a 13-character title and a digit width of 7 give max(10, 13) * 7
// + 4 = 95. Outside a grid the stored width is returned; with no field found, the grid's default
// column width.
int TColumn::Width() const {
  if (widthAssigned_) return width_;
  TCustomDBGrid* grid = Grid();
  if (grid == nullptr) return width_;
  if (TField* field = Field()) {
    // As wide as the field's display width or the title, whichever is wider.
    const int characters =
        std::max(field->DisplayWidth(), static_cast<int>(Title()->Caption().size()));
    return characters * grid->DigitWidth() + 4;
  }
  return grid->DefaultColWidth();
}

// Negative widths become 0. The assigned flag makes the width stay through font changes and
// rebinding.
void TColumn::SetWidth(int value) {
  width_ = std::max(0, value);
  widthAssigned_ = true;
  ColumnChanged();
}

// An unassigned color follows the grid's color, and without a grid it is clWindow.
TColor TColumn::Color() const {
  if (colorAssigned_) return color_;
  TCustomDBGrid* grid = Grid();
  return grid != nullptr ? grid->Color() : clWindow;
}

void TColumn::SetColor(TColor value) {
  color_ = value;
  colorAssigned_ = true;
  ColumnChanged();
}

void TColumn::SetVisible(bool value) {
  if (value == visible_) return;
  visible_ = value;
  ColumnChanged();
}

// The list is made on first use even from this const getter, so a column that never uses a pick
// list holds none.
TStrings* TColumn::PickList() const {
  if (!pickList_) pickList_ = std::make_unique<TStringList>();
  return pickList_.get();
}

// Only the strings are copied; the column keeps its own list and does not take the one passed in.
void TColumn::SetPickList(TStrings* value) {
  PickList()->Assign(value);
}

// Clearing the assigned flags makes alignment, width and color follow the field and grid again.
// The field name and visibility are kept.
void TColumn::RestoreDefaults() {
  title_->RestoreDefaults();
  alignmentAssigned_ = false;
  widthAssigned_ = false;
  colorAssigned_ = false;
  readOnly_ = false;
  buttonStyle_ = cbsAuto;
  dropDownRows_ = 7;
  if (pickList_) pickList_->Clear();
  ColumnChanged();
}

AnsiString TColumn::DisplayName() const {
  return fieldName_.empty() ? TCollectionItem::DisplayName() : fieldName_;
}

// Reports only this item to the collection. TDBGridColumns::Update passes every such report on to
// the grid's ColumnsChanged.
void TColumn::ColumnChanged() {
  Changed(false);
}

// ---------------------------------------------------------------------------------------------
// TDBGridColumns

RP_IMPLEMENT_CLASS(TDBGridColumns, TCollection) {
  c.Property("Count", &TDBGridColumns::Count);
}

// TColumn as the item class makes AddItem and the streaming code create TColumns.
TDBGridColumns::TDBGridColumns(TCustomDBGrid* grid)
    : TCollection(TColumn::StaticClass()), grid_(grid) {}

TPersistent* TDBGridColumns::GetOwner() const {
  return grid_;
}

// A single column the program made is enough to make the whole set customized. An empty collection
// counts as default.
TDBGridColumnsState TDBGridColumns::State() const {
  for (int i = 0; i < Count(); ++i)
    if (!Items(i)->DefaultColumn()) return csCustomized;
  return csDefault;
}

// Adding by hand to grid-made columns first removes them, so a customized set starts from nothing:
// three default columns plus Add leave one column. The update bracket lets the grid hear a single
// change.
TColumn* TDBGridColumns::Add() {
  BeginUpdate();
  if (Count() > 0 && State() == csDefault) Clear();
  auto* column = AddItem<TColumn>();
  EndUpdate();
  return column;
}

// One column per visible field, in field order. The name is set directly, so no change notice is
// sent per column. The default flag marks the column as grid-made, which keeps State at csDefault.
// With a closed data set nothing is added.
void TDBGridColumns::AddDefaultColumns() {
  TDataSource* source = grid_ != nullptr ? grid_->DataSource() : nullptr;
  TDataSet* dataSet = source != nullptr ? source->DataSet() : nullptr;
  if (dataSet == nullptr || !dataSet->Active()) return;
  for (int i = 0; i < dataSet->FieldCount(); ++i) {
    TField* field = dataSet->Fields()->Fields(i);
    if (!field->Visible()) continue;
    auto* column = AddItem<TColumn>();
    column->fieldName_ = field->FieldName();
    column->defaultColumn_ = true;
  }
}

// The columns are built from the fields and then taken over as the program's own. Being
// customized, they stay when the fields later change. With a closed data set the collection is
// left empty.
void TDBGridColumns::RebuildColumns() {
  BeginUpdate();
  Clear();
  AddDefaultColumns();
  for (int i = 0; i < Count(); ++i)
    Items(i)->defaultColumn_ = false;
  EndUpdate();
}

void TDBGridColumns::RestoreDefaults() {
  BeginUpdate();
  for (int i = 0; i < Count(); ++i)
    Items(i)->RestoreDefaults();
  EndUpdate();
}

// The item is ignored: any column change makes the grid re-bind.
void TDBGridColumns::Update(TCollectionItem*) {
  if (grid_ != nullptr) grid_->ColumnsChanged();
}

// The base class handles the notice first. Every action but an addition makes the grid drop the
// item from its shown columns, so no pointer to a removed column is left there.
void TDBGridColumns::Notify(TCollectionItem* item, TCollectionNotification action) {
  TCollection::Notify(item, action);
  // The grid forgets a column at once, even inside BeginUpdate/EndUpdate.
  if (action != cnAdded && grid_ != nullptr) grid_->ColumnRemoved(item);
}

// ---------------------------------------------------------------------------------------------
// TCustomDBGrid

class TCustomDBGrid::Link : public TDataLink {
public:
  // Forwards each data-link notice to the matching grid method. The grid is not owned by the link.
  explicit Link(TCustomDBGrid* grid) : grid_(grid) {}

protected:
  void ActiveChanged() override { grid_->LinkActive(Active()); }
  void DataSetChanged() override { grid_->DataChanged(); }
  void DataSetScrolled(int) override { grid_->Scrolled(); }
  void LayoutChanged() override { grid_->LayoutChanged(); }
  void RecordChanged(TField*) override { grid_->RecordChanged(); }
  // A change of editing state repaints only column 0, where the indicator is drawn.
  void EditingChanged() override { grid_->InvalidateCol(0); }

private:
  TCustomDBGrid* grid_;
};

RP_IMPLEMENT_CLASS(TCustomDBGrid, TCustomGrid) {}

// The body sizes an empty grid: the options mapped from the default flags, at least one data
// column and one data row, the indicator's width, and a row height fitted to the font.
TCustomDBGrid::TCustomDBGrid(TComponent* owner)
    : TCustomGrid(owner), link_(std::make_unique<Link>(this)),
      columns_(std::make_unique<TDBGridColumns>(this)),
      selectedRows_(std::make_unique<TBookmarkList>(this)) {
  ApplyOptions();
  UpdateTableSize();
  // UpdateTableSize sets the indicator width only when the fixed column count changes, so it is
  // set here as well.
  SetColWidths(0, IndicatorWidth);
  FitRowsToFont();
}

TCustomDBGrid::~TCustomDBGrid() {
  // No notifications reach a grid that is going away.
  link_.reset();
  columns_.reset();
}

// Once the destructor has released the link, column code still asking for its field gets null here
// instead of reaching through a missing link.
TDataSource* TCustomDBGrid::DataSource() const {
  return link_ ? link_->DataSource() : nullptr;
}

// The grid refreshes for the new source's state at once, whatever notices the link sends.
void TCustomDBGrid::SetDataSource(TDataSource* value) {
  link_->SetDataSource(value);
  LinkActive(link_->Active());
}

// An unchanged set returns early. Leaving multi-select drops the selected records; the table is
// resized because the new flags can add or remove fixed rows and columns.
void TCustomDBGrid::SetOptions(TDBGridOptions value) {
  if (value == dbOptions_) return;
  dbOptions_ = value;
  if (!dbOptions_.Contains(dgMultiSelect)) ClearSelection();
  ApplyOptions();
  UpdateTableSize();
  InvalidateGrid();
}

// Fixed-cell lines are always on, and each data-grid flag turns on its grid option. For example,
// dgColLines with dgEditing gives goFixedVertLine, goFixedHorzLine, goVertLine and goEditing.
void TCustomDBGrid::ApplyOptions() {
  TGridOptions options{goFixedVertLine, goFixedHorzLine};
  if (dbOptions_.Contains(dgColLines)) options.Include(goVertLine);
  if (dbOptions_.Contains(dgRowLines)) options.Include(goHorzLine);
  // Columns that can be sized can be moved by their titles too, as on the platform.
  if (dbOptions_.Contains(dgColumnResize))
    options = options + TGridOptions{goColSizing, goColMoving};
  if (dbOptions_.Contains(dgTabs)) options.Include(goTabs);
  if (dbOptions_.Contains(dgRowSelect)) options.Include(goRowSelect);
  if (dbOptions_.Contains(dgAlwaysShowSelection)) options.Include(goDrawFocusSelected);
  if (dbOptions_.Contains(dgEditing)) options.Include(goEditing);
  TCustomGrid::SetOptions(options);
}

// Zero means not yet measured. Dispatch resets it on a font change, so the next call measures the
// new font.
int TCustomDBGrid::DigitWidth() const {
  if (digitWidth_ == 0) digitWidth_ = FontMeasures(Font()).cx;
  return digitWidth_;
}

void TCustomDBGrid::FitRowsToFont() {
  // A line of text and a little room, as the platform's data grid sizes its rows.
  SetDefaultRowHeight(FontMeasures(Font()).cy + 4);
}

// During BindColumns the grid's widths come from the columns, and the guard stops them being
// written back as assigned widths. The indicator column has no TColumn and is ignored.
void TCustomDBGrid::ColWidthChanged(int ACol) {
  if (bindingColumns_) return;
  // A width set on the grid (a drag, or the program) stays with the column.
  if (TColumn* column = ColumnAt(ACol))
    if (column->Width() != ColWidths(ACol)) column->SetWidth(ColWidths(ACol));
}

// Column indices here count the indicator. The csDefault test is taken before the move, which
// could change it.
void TCustomDBGrid::ColumnMoved(int FromIndex, int ToIndex) {
  TColumn* moving = ColumnAt(FromIndex);
  TColumn* target = ColumnAt(ToIndex);
  if (moving != nullptr && target != nullptr) {
    TField* field = moving->Field();
    TField* targetField = target->Field();
    const bool followsFields = columns_->State() == csDefault;
    // The column takes its new place. The grid's own columns stand in the order of the fields,
    // so the field moves as well; the columns are not made again (their widths stay).
    buildingColumns_ = true;
    try {
      moving->SetIndex(target->Index());
      if (followsFields && field != nullptr && targetField != nullptr)
        field->SetIndex(targetField->Index());
    } catch (...) {
      buildingColumns_ = false;
      throw;
    }
    buildingColumns_ = false;
    ColumnsChanged();
  }
  // The event gets positions without the indicator: with the indicator shown, 3 and 1 become 2 and
  // 0. It fires even when a column was not found.
  OnColumnMoved(this, FromIndex - IndicatorOffset(), ToIndex - IndicatorOffset());
}

// Columns are counted from the first data column, so the indicator and anything out of range give
// null.
TColumn* TCustomDBGrid::ColumnAt(int ACol) const {
  const int index = ACol - IndicatorOffset();
  if (index < 0 || index >= FieldCount()) return nullptr;
  return shown_[static_cast<std::size_t>(index)];
}

TField* TCustomDBGrid::SelectedField() const {
  TColumn* column = ColumnAt(Col());
  return column != nullptr ? column->Field() : nullptr;
}

// Title rows show the caption; data rows first make sure the texts are read. With the indicator
// and one title row, cell (2, 3) is column 1 of record 2, and rows past the read records are
// empty.
AnsiString TCustomDBGrid::CellText(int ACol, int ARow) const {
  TColumn* column = ColumnAt(ACol);
  if (column == nullptr) return {};
  if (ARow < TitleOffset()) return column->Title()->Caption();
  EnsureTexts();
  const int record = ARow - TitleOffset();
  if (record < 0 || static_cast<std::size_t>(record) >= rows_.size()) return {};
  const auto& texts = rows_[static_cast<std::size_t>(record)];
  const std::size_t index = static_cast<std::size_t>(ACol - IndicatorOffset());
  return index < texts.size() ? texts[index] : AnsiString();
}

// --- following the data set

void TCustomDBGrid::LinkActive(bool active) {
  if (!active) {
    rows_.clear();
    rowBookmarks_.clear();
    ClearSelection();
  }
  LayoutChanged();
}

// Notices raised while the grid builds its own columns or walks the records are ignored. Only the
// list of bound field names is compared, to decide whether texts must be reread.
void TCustomDBGrid::ColumnsChanged() {
  if (buildingColumns_ || reading_) return;
  const std::vector<AnsiString> before = boundNames_;
  RefreshColumns(false);
  // The texts are read when first needed, and only when the columns show other fields: a
  // program adding fifty columns one by one has the records read once, not fifty times, and a
  // new title or width reads nothing.
  if (boundNames_ != before) textsStale_ = true;
  InvalidateGrid();
}

void TCustomDBGrid::ColumnRemoved(TCollectionItem* column) {
  // Compared as collection items: a column being destroyed is no longer a TColumn.
  std::erase_if(
      shown_, [column](TColumn* shown) { return static_cast<TCollectionItem*>(shown) == column; });
}

// A change of fields rebuilds grid-made columns and reads every record at once, not lazily.
void TCustomDBGrid::LayoutChanged() {
  if (reading_) return;
  RefreshColumns(true);
  ReadAll();
}

// Customized columns are never rebuilt. The update bracket's own notice returns early in
// ColumnsChanged because buildingColumns_ is set.
void TCustomDBGrid::RefreshColumns(bool fieldsChanged) {
  // A width or title given to one of the grid's own columns stays until the fields change.
  if (columns_->State() == csDefault && !buildingColumns_ &&
      (fieldsChanged || columns_->Count() == 0)) {
    // The columns the grid makes by itself follow the data set's fields.
    buildingColumns_ = true;
    columns_->BeginUpdate();
    columns_->Clear();
    if (link_->Active()) columns_->AddDefaultColumns();
    columns_->EndUpdate();
    buildingColumns_ = false;
  }
  BindColumns();
}

// Visible columns are taken in collection order; their field names are what ColumnsChanged
// compares. The table is resized before widths are set so every column index exists.
void TCustomDBGrid::BindColumns() {
  shown_.clear();
  boundNames_.clear();
  for (int i = 0; i < columns_->Count(); ++i)
    if (columns_->Items(i)->Visible()) {
      shown_.push_back(columns_->Items(i));
      boundNames_.push_back(columns_->Items(i)->FieldName());
    }
  UpdateTableSize();
  bindingColumns_ = true;
  for (std::size_t i = 0; i < shown_.size(); ++i)
    SetColWidths(static_cast<int>(i) + IndicatorOffset(), shown_[i]->Width());
  bindingColumns_ = false;
}

// movingRecord_ ignores the notices caused by the grid's own record move in SelectCell. Dropping
// bookmarks of deleted records keeps RowSelected from matching rows that are gone.
void TCustomDBGrid::DataChanged() {
  if (reading_ || movingRecord_) return;
  // Deleted records leave the selection.
  selectedRows_->Refresh();
  ReadAll();
}

// While texts are stale, nothing is read, since a full read follows on the next paint. RecNo 5
// updates rows_[4], drawn in grid row 5 under one title row; a record number outside the read
// rows, such as a new last record, rereads all.
void TCustomDBGrid::RecordChanged() {
  if (reading_ || movingRecord_ || textsStale_) return;
  TDataSet* dataSet = link_->DataSet();
  if (!link_->Active() || dataSet == nullptr) return;
  const int record = dataSet->RecNo() - 1;
  if (record < 0 || static_cast<std::size_t>(record) >= rows_.size()) {
    ReadAll();
    return;
  }
  ReadRecord(rows_[static_cast<std::size_t>(record)]);
  InvalidateRow(record + TitleOffset());
}

// A scroll only moves the grid row; the texts already cover every record.
void TCustomDBGrid::Scrolled() {
  if (reading_ || movingRecord_) return;
  SyncRowToRecord();
}

// Reads the data set's current record, whichever it is, into one row of texts, a missing field
// giving an empty text.
void TCustomDBGrid::ReadRecord(std::vector<AnsiString>& into) const {
  into.resize(shown_.size());
  for (std::size_t i = 0; i < shown_.size(); ++i) {
    TField* field = shown_[i]->Field();
    into[i] = field != nullptr ? field->DisplayText() : AnsiString();
  }
}

// Texts come first so the resize knows the record count, and the row follows the record only after
// the rows exist.
void TCustomDBGrid::ReadAll() {
  if (reading_) return;
  ReadTexts();
  UpdateTableSize();
  SyncRowToRecord();
  InvalidateGrid();
}

// Reading is put off to here, the first paint or lookup that needs the texts.
void TCustomDBGrid::EnsureTexts() const {
  if (textsStale_ && !reading_) ReadTexts();
}

// Reads every record's display texts and bookmark by walking the data set, then returns to the
// record that was current.
void TCustomDBGrid::ReadTexts() const {
  TDataSet* dataSet = link_->DataSet();
  if (!link_->Active() || dataSet == nullptr) {
    rows_.clear();
    rowBookmarks_.clear();
    textsStale_ = false;
    return;
  }
  // textsStale_ is left as it was, so a stale grid reads again on a later paint.
  if (dataSet->State() != dsBrowse) {
    // A record being edited or inserted: moving away would post it, so only its own row is
    // read; the rest follows when it is posted or cancelled.
    const int record = dataSet->RecNo() - 1;
    if (record >= 0 && static_cast<std::size_t>(record) < rows_.size())
      ReadRecord(rows_[static_cast<std::size_t>(record)]);
    return;
  }
  // reading_ makes the grid ignore notices its own walk causes, and DisableControls holds back the
  // data set's notices to its controls while the walk runs.
  reading_ = true;
  const int recNo = dataSet->RecNo();
  dataSet->DisableControls();
  dataSet->BeginQuietScroll();
  try {
    const int count = dataSet->RecordCount();
    // Fields are found once, not per record.
    std::vector<TField*> fields(shown_.size());
    for (std::size_t i = 0; i < shown_.size(); ++i)
      fields[i] = shown_[i]->Field();
    // Every row is reset first; if the walk meets Eof before count rows, the remaining rows stay
    // empty.
    rows_.assign(static_cast<std::size_t>(count), {});
    rowBookmarks_.assign(static_cast<std::size_t>(count), 0);
    dataSet->First();
    for (int r = 0; r < count && !dataSet->Eof(); ++r) {
      rowBookmarks_[static_cast<std::size_t>(r)] = dataSet->GetBookmark();
      auto& texts = rows_[static_cast<std::size_t>(r)];
      texts.resize(fields.size());
      for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i] != nullptr) texts[i] = fields[i]->DisplayText();
      dataSet->Next();
    }
    // A RecNo of 0 or less, meaning no current record, is not restored.
    if (recNo > 0) dataSet->SetRecNo(recNo);
  } catch (...) {
    dataSet->EndQuietScroll();
    dataSet->EnableControls();
    reading_ = false;
    throw;
  }
  dataSet->EndQuietScroll();
  dataSet->EnableControls();
  reading_ = false;
  textsStale_ = false;
}

// At least one data column and one data row are kept even with no columns or records. Three
// columns and ten records, with indicator and title, give 4 columns and 11 rows.
void TCustomDBGrid::UpdateTableSize() {
  const int fixedCols = IndicatorOffset();
  const int fixedRows = TitleOffset();
  SetColCount(fixedCols + std::max<int>(1, static_cast<int>(shown_.size())));
  SetRowCount(fixedRows + std::max<int>(1, static_cast<int>(rows_.size())));
  if (FixedRows() != fixedRows) SetFixedRows(fixedRows);
  if (FixedCols() != fixedCols) {
    SetFixedCols(fixedCols);
    // The indicator comes with its own width; a width the program gives it later stays.
    if (fixedCols > 0) SetColWidths(0, IndicatorWidth);
  }
}

// Record RecNo sits at grid row TitleOffset + RecNo - 1, capped at the last row: RecNo 12 with 11
// rows and one title row goes to row 10.
void TCustomDBGrid::SyncRowToRecord() {
  TDataSet* dataSet = link_->DataSet();
  if (!link_->Active() || dataSet == nullptr) return;
  const int recNo = dataSet->RecNo();
  if (recNo <= 0) return;
  const int row = std::min(RowCount() - 1, TitleOffset() + recNo - 1);
  if (row == Row()) return;
  const int oldRow = Row();
  FocusCell(Col(), row, false);
  ScrollIntoView(Col(), row);
  // The indicator marks the current record.
  if (IndicatorOffset() > 0) {
    InvalidateCell(0, oldRow);
    InvalidateCell(0, row);
  }
}

// The base class decides first. Same-row moves, a closed link and clicks made during a read are
// allowed without moving the data set.
bool TCustomDBGrid::SelectCell(int ACol, int ARow) {
  if (!TCustomGrid::SelectCell(ACol, ARow)) return false;
  TDataSet* dataSet = link_->DataSet();
  if (ARow == Row() || !link_->Active() || dataSet == nullptr || reading_) return true;
  // Grid rows map to 1-based record numbers. A row past the records, such as the placeholder row
  // of an empty data set, is allowed without a move.
  const int wanted = ARow - TitleOffset() + 1;
  if (wanted < 1 || wanted > dataSet->RecordCount()) return true;
  const int oldRow = Row();
  // The flag stops the move's own scroll and data notices from moving the grid row while the
  // selection is still in progress.
  movingRecord_ = true;
  try {
    dataSet->SetRecNo(wanted);
  } catch (...) {
    movingRecord_ = false;
    throw;
  }
  movingRecord_ = false;
  if (IndicatorOffset() > 0) {
    InvalidateCell(0, oldRow);
    InvalidateCell(0, ARow);
  }
  // A data set that would not move keeps the grid where it is.
  return dataSet->RecNo() == wanted;
}

// --- editing

bool TCustomDBGrid::CanEditShow() const {
  // The editor shows only on data rows of a column bound to a found field, when field, column and
  // link are all writable and the base grid allows editing.
  TColumn* column = ColumnAt(Col());
  TField* field = column != nullptr ? column->Field() : nullptr;
  return TCustomGrid::CanEditShow() && Row() >= TitleOffset() && link_->Active() &&
         field != nullptr && !field->ReadOnly() && !column->ReadOnly() && !link_->ReadOnly();
}

// The field's edit text, not its display text, is given. The field reads the current record, which
// SelectCell made the cell's row.
AnsiString TCustomDBGrid::GetEditText(int ACol, int ARow) {
  TColumn* column = ColumnAt(ACol);
  TField* field = column != nullptr ? column->Field() : nullptr;
  return field != nullptr ? field->Text() : AnsiString();
}

// Unchanged text writes nothing. When the link's Edit reports false, the data set's Edit is called
// directly. An error from Post propagates to the caller.
void TCustomDBGrid::SetEditText(int ACol, int ARow, const AnsiString& value) {
  TColumn* column = ColumnAt(ACol);
  TField* field = column != nullptr ? column->Field() : nullptr;
  TDataSet* dataSet = link_->DataSet();
  if (field == nullptr || dataSet == nullptr || field->Text() == value) return;
  // The edit is posted at once: the grid keeps no record half-changed behind its texts.
  if (!link_->Edit()) dataSet->Edit();
  field->SetText(value);
  dataSet->Post();
}

// --- drawing

void TCustomDBGrid::DrawCellText(const TRect& rect, const AnsiString& text, TAlignment alignment) {
  DrawGridCellText(Canvas(), rect, text, alignment);
}

// The indicator column draws a dot for a selected record that is not current, and a triangle for
// the current data row while marks are on and the link is active.
void TCustomDBGrid::DefaultDrawCell(int ACol, int ARow, const TRect& rect, TGridDrawState state) {
  if (ACol < IndicatorOffset()) {
    if (indicatorMarks_ && ARow != Row() && RowSelected(ARow)) {
      // A selected record other than the current one: a dot.
      const int cx = rect.Left + rect.Width() / 2, cy = rect.Top + rect.Height() / 2;
      Canvas()->Brush()->SetColor(clBlack);
      // The box from cx - 2 to cx + 3 gives a dot 5 pixels across, centred on the cell.
      Canvas()->Ellipse(cx - 2, cy - 2, cx + 3, cy + 3);
      return;
    }
    if (!indicatorMarks_ || ARow < TitleOffset() || ARow != Row() || !link_->Active()) return;
    // The current record's marker: a small triangle pointing at the row.
    TCanvas* canvas = Canvas();
    const int cx = rect.Left + rect.Width() / 2, cy = rect.Top + rect.Height() / 2;
    canvas->Pen()->SetColor(clBlack);
    canvas->Brush()->SetColor(clBlack);
    // A vertical edge 8 pixels tall with its tip 4 pixels to the right.
    canvas->Polygon({Point(cx - 2, cy - 4), Point(cx - 2, cy + 4), Point(cx + 2, cy)});
    return;
  }
  TColumn* column = ColumnAt(ACol);
  if (column == nullptr) return;
  if (ARow < TitleOffset()) {
    DrawCellText(rect, column->Title()->Caption(), column->Title()->Alignment());
    return;
  }
  if (RowSelected(ARow)) {
    // The selected records show highlighted whole, their current cell included.
    Canvas()->Brush()->SetColor(clHighlight);
    Canvas()->Font()->SetColor(clHighlightText);
    Canvas()->FillRect(rect);
  } else if (!state.Contains(gdSelected) && column->Color() != Color()) {
    Canvas()->Brush()->SetColor(column->Color());
    Canvas()->FillRect(rect);
  }
  DrawCellText(rect, CellText(ACol, ARow), column->Alignment());
}

void TCustomDBGrid::Paint() {
  // The texts are read before any cell is drawn, so no read starts partway through painting.
  EnsureTexts();
  TCustomGrid::Paint();
}

void TCustomDBGrid::DrawCell(int ACol, int ARow, TRect rect, TGridDrawState state) {
  // The base DrawCell runs after the default painting, whether DefaultDrawing is on or off.
  if (DefaultDrawing()) DefaultDrawCell(ACol, ARow, rect, state);
  TCustomGrid::DrawCell(ACol, ARow, rect, state);
}

// --- the selected records

bool TCustomDBGrid::MultiSelecting() const {
  return dbOptions_.Contains(dgMultiSelect) && link_->Active() && link_->DataSet() != nullptr;
}

bool TCustomDBGrid::RowSelected(int ARow) const {
  // An empty selection returns before any texts are read.
  if (!MultiSelecting() || selectedRows_->Count() == 0) return false;
  EnsureTexts();
  const int record = ARow - TitleOffset();
  if (record < 0 || static_cast<std::size_t>(record) >= rowBookmarks_.size()) return false;
  // The row's bookmark, recorded by ReadTexts, is searched in the sorted selection.
  return selectedRows_->IndexOf(rowBookmarks_[static_cast<std::size_t>(record)]) >= 0;
}

void TCustomDBGrid::ClearSelection() {
  // Resetting the flag makes the next Shift+arrow start a new range from the then-current record.
  extending_ = false;
  if (selectedRows_) selectedRows_->Clear();
}

void TCustomDBGrid::KeyDown(std::uint16_t& key, TShiftState shift) {
  const bool ctrl = shift.Contains(ssCtrl);
  if (MultiSelecting() && (key == VK_UP || key == VK_DOWN) && !ctrl) {
    TDataSet* dataSet = link_->DataSet();
    const int direction = key == VK_UP ? -1 : 1;
    bool selectAfter = false;
    // Without Shift the selection is dropped and the move is plain. The first Shift+arrow anchors
    // at the current record, selects it and selects the record moved to.
    if (!shift.Contains(ssShift)) {
      ClearSelection();
    } else if (!extending_) {
      anchorBookmark_ = dataSet->GetBookmark();
      selectedRows_->SetCurrentRowSelected(true);
      extending_ = true;
      selectAfter = true;
    } else {
      // Going back towards where the extending began gives up the record left behind.
      selectAfter =
          dataSet->CompareBookmarks(dataSet->GetBookmark(), anchorBookmark_) != -direction;
      if (!selectAfter) selectedRows_->SetCurrentRowSelected(false);
    }
    TCustomGrid::KeyDown(key, shift);
    if (selectAfter) selectedRows_->SetCurrentRowSelected(true);
    return;
  }
  // Page moves, Ctrl+Home/End, and Home/End under row select jump rather than extend, so they drop
  // the selection.
  if (MultiSelecting() &&
      (key == VK_PRIOR || key == VK_NEXT ||
       ((key == VK_HOME || key == VK_END) && (ctrl || dbOptions_.Contains(dgRowSelect)))))
    ClearSelection();
  TCustomGrid::KeyDown(key, shift);
}

void TCustomDBGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // The cell is found from the press position before the base class handles the press.
  const TGridCoord cell = MouseCoord(x, y);
  TCustomGrid::MouseDown(button, shift, x, y);
  // Only a click that made its data cell's record the current one selects.
  if (button != mbLeft || !MultiSelecting() || cell.X < FixedCols() || cell.Y < FixedRows() ||
      cell.Y != Row())
    return;
  // Ctrl toggles the clicked record; a plain click makes it the only selected one.
  extending_ = false;
  if (shift.Contains(ssCtrl)) {
    selectedRows_->SetCurrentRowSelected(!selectedRows_->CurrentRowSelected());
  } else {
    selectedRows_->Clear();
    selectedRows_->SetCurrentRowSelected(true);
  }
}

// ---------------------------------------------------------------------------------------------
// TBookmarkList

TDataSet* TBookmarkList::DataSet() const {
  // Null while the link is closed, which makes every list operation below do nothing or report not
  // found.
  if (grid_ == nullptr || !grid_->link_->Active()) return nullptr;
  return grid_->link_->DataSet();
}

TBookmark TBookmarkList::Items(int index) const {
  // An out-of-range index throws EListError.
  if (index < 0 || index >= Count()) throw EListError(FormatErrorText(SListIndexError(), {index}));
  return items_[static_cast<std::size_t>(index)];
}

// The list is kept sorted in the data set's bookmark order. lower_bound gives the insertion point,
// stored in index even when the bookmark is absent.
bool TBookmarkList::Find(TBookmark bookmark, int& index) const {
  TDataSet* dataSet = DataSet();
  if (dataSet == nullptr) {
    index = 0;
    return false;
  }
  const auto at =
      std::lower_bound(items_.begin(), items_.end(), bookmark, [dataSet](TBookmark a, TBookmark b) {
        return dataSet->CompareBookmarks(a, b) < 0;
      });
  index = static_cast<int>(at - items_.begin());
  return at != items_.end() && dataSet->CompareBookmarks(*at, bookmark) == 0;
}

int TBookmarkList::IndexOf(TBookmark bookmark) const {
  int index = 0;
  return Find(bookmark, index) ? index : -1;
}

bool TBookmarkList::CurrentRowSelected() const {
  TDataSet* dataSet = DataSet();
  return dataSet != nullptr && IndexOf(dataSet->GetBookmark()) >= 0;
}

void TBookmarkList::SetCurrentRowSelected(bool value) {
  TDataSet* dataSet = DataSet();
  if (dataSet == nullptr) return;
  const TBookmark current = dataSet->GetBookmark();
  int index = 0;
  // Already in the wanted state means nothing to do. Inserting at the found position keeps the
  // list sorted.
  if (Find(current, index) == value) return;
  if (value)
    items_.insert(items_.begin() + index, current);
  else
    items_.erase(items_.begin() + index);
  grid_->InvalidateRow(grid_->Row());
}

void TBookmarkList::Clear() {
  // The grid is repainted only when something was removed.
  if (items_.empty()) return;
  items_.clear();
  grid_->InvalidateGrid();
}

void TBookmarkList::Delete() {
  TDataSet* dataSet = DataSet();
  if (dataSet == nullptr) return;
  // Records are deleted from the last bookmark back, each leaving the list before its record is
  // deleted; controls are re-enabled even when a deletion throws.
  dataSet->DisableControls();
  try {
    while (!items_.empty()) {
      dataSet->GotoBookmark(items_.back());
      items_.pop_back();
      dataSet->Delete();
    }
  } catch (...) {
    dataSet->EnableControls();
    throw;
  }
  dataSet->EnableControls();
}

// Drops bookmarks the data set no longer holds valid. It returns true, and repaints, only when any
// were dropped.
bool TBookmarkList::Refresh() {
  TDataSet* dataSet = DataSet();
  if (dataSet == nullptr) return false;
  const std::size_t before = items_.size();
  std::erase_if(items_, [dataSet](TBookmark b) { return !dataSet->BookmarkValid(b); });
  if (items_.size() == before) return false;
  grid_->InvalidateGrid();
  return true;
}

void TCustomDBGrid::Dispatch(TMessage& m) {
  if (m.Msg == CM_FONTCHANGED) {
    // The base class takes the new font first. Then the digit width is measured again on next use,
    // rows are resized, and re-binding gives computed widths from the new font; assigned widths
    // stay.
    TCustomGrid::Dispatch(m);
    // Widths that follow the fields, and the rows, follow the font too.
    digitWidth_ = 0;
    FitRowsToFont();
    BindColumns();
    return;
  }
  TCustomGrid::Dispatch(m);
}

// ---------------------------------------------------------------------------------------------
// TDBGrid

RP_IMPLEMENT_CLASS(TDBGrid, TCustomDBGrid) {
  // The common control properties come first, then the grid's own.
  ui_published::Control(c);
  c.Property("BorderStyle", &TDBGrid::BorderStyle, &TDBGrid::SetBorderStyle, kBorderStyleNames);
  c.Property("Columns", &TDBGrid::Columns, &TDBGrid::SetColumns);
  c.Property("DataSource", &TDBGrid::DataSource, &TDBGrid::SetDataSource);
  c.Property("DefaultDrawing", &TDBGrid::DefaultDrawing, &TDBGrid::SetDefaultDrawing);
  c.Property("FixedColor", &TDBGrid::FixedColor, &TDBGrid::SetFixedColor, "TColor");
  c.Property("Options", &TDBGrid::Options, &TDBGrid::SetOptions, kDBGridOptionsNames);
  // Handlers receive column positions counted without the indicator, as ColumnMoved passes them.
  c.template Event<void(TObject*, int, int)>("OnColumnMoved", "TMovedEvent",
                                             &TDBGrid::OnColumnMoved);
  c.template Event<void(TObject*, int, int, TRect, TGridDrawState)>("OnDrawCell", "TDrawCellEvent",
                                                                    &TDBGrid::OnDrawCell);
}

TDBGrid::TDBGrid(TComponent* owner) : TCustomDBGrid(owner) {}
