#include "import/SMI2Cell.h"

#include "platform/rtl/Convert.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/VariantKinds.h"

#include <algorithm>
#include <cctype>
#include <exception>

namespace {
// Text equality for the short column names, without a library call.
bool SameBytes(const AnsiString& a, const AnsiString& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}
} // namespace

RP_IMPLEMENT_CLASS(TDataImportFromCell, TDataImportBaseComponent) {
  using T = TDataImportFromCell;
  c.Property("SheetIndex", &T::SheetIndex, &T::SetSheetIndex);
  c.Property("SourceFileName", &T::SourceFileName, &T::SetSourceFileName);
  c.Property("RowFirst", &T::RowFirst, &T::SetRowFirst);
  c.Property("RowLast", &T::RowLast, &T::SetRowLast);
  c.Property("RowFieldNames", &T::RowFieldNames, &T::SetRowFieldNames);
}

TDataImportFromCell::TDataImportFromCell(TComponent* owner) : TDataImportBaseComponent(owner) {
  // A constructor cannot ask the most derived class for its extension: each class's constructor
  // names the file with its own.
  sourceFileName_ = "DataImport" + TDataImportBaseComponent::DefaultExtension();
}

TDataImportFromCell::~TDataImportFromCell() = default;

void TDataImportFromCell::SetSheetIndex(int value) {
  sheetIndex_ = value;
  if (value != -1) sheetName_.clear();
}

void TDataImportFromCell::SetSheetName(const WideString& value) {
  sheetName_ = value;
  if (!value.empty()) sheetIndex_ = -1;
}

std::unique_ptr<TSpreadSheetFile> TDataImportFromCell::CreateSpreadSheetFile() {
  return nullptr;
}

bool TDataImportFromCell::DetectDataTypes() {
  return false;
}

TSpreadSheet* TDataImportFromCell::Sheet() const {
  // The row loop asks several times a row: an existing sheet is taken straight from the list.
  TSpreadSheets* sheets = reader_->Sheets();
  if (sheetIndex_ >= 0 && sheetIndex_ < sheets->Count())
    return static_cast<TSpreadSheet*>(sheets->List()[sheetIndex_]);
  return sheets->GetSheet(sheetIndex_);
}

void TDataImportFromCell::CheckLoaded() const {
  // Without this the run would look like a successful import of an empty sheet.
  if (reader_ == nullptr && loadFailed_) throw Exception(loadError_);
}

bool TDataImportFromCell::MissingRequiredProperty(AnsiString& name) {
  if (TDataImportBaseComponent::MissingRequiredProperty(name)) return true;
  if (sourceFileName_.empty()) {
    name = "SourceFileName";
    return true;
  }
  return false;
}

void TDataImportFromCell::OpenSource() {
  TDataImportBaseComponent::OpenSource();
  loadError_.clear();
  loadFailed_ = false;
  if (reader_ == nullptr) reader_ = CreateSpreadSheetFile();
  if (reader_ == nullptr) return;
  reader_->WantedSheet = sheetIndex_;
  try {
    streamedRow_ = std::make_unique<TSpreadSheetRow>(0);
    if (reader_->RowStreaming)
      reader_->OnCellValue = TOnCellValue(this, &TDataImportFromCell::StoreStreamedCell);
    if (SourceStream != nullptr) {
      reader_->LoadFromStream(*SourceStream);
    } else if (reader_->RowStreaming) {
      reader_->FileName = sourceFileName_;
      fileStream_ = std::make_unique<TFileStream>(sourceFileName_, fmOpenRead | fmShareDenyNone);
      reader_->LoadFromStream(*fileStream_);
    } else {
      reader_->LoadFromFile(sourceFileName_);
    }
    if (!sheetName_.empty() && sheetIndex_ < 0) {
      SetSheetIndex(SheetIndexByName(reader_->Sheets(), sheetName_));
      reader_->WantedSheet = sheetIndex_;
    }
  } catch (const Exception& error) {
    loadFailed_ = true;
    loadError_ = error.Message();
  } catch (const std::exception& error) {
    loadFailed_ = true;
    loadError_ = error.what();
  } catch (...) {
    loadFailed_ = true;
  }
  if (loadFailed_) CloseSource();
}

void TDataImportFromCell::CloseSource() {
  columnNames_.clear();
  currentRowObject_ = nullptr;
  directRow_ = nullptr;
  fileStream_.reset();
  streamedRow_.reset();
  reader_.reset();
}

void TDataImportFromCell::StoreStreamedCell(TObject*, int, int row, int column, int formatIndex,
                                            const Variant& value, TAlignment alignment) {
  if (reader_ == nullptr || streamedRow_ == nullptr || column < 0) return;
  const TSMRange* range = reader_->Range();
  if (row < range->FirstRow - 1 || row > range->LastRow) return;
  TSpreadSheetCols* cols = streamedRow_->Cols();
  while (cols->Count() <= column)
    cols->Add(nullptr);
  auto* cell = static_cast<TSMICell*>(cols->Get(column));
  if (cell == nullptr) {
    cell = new TSMICell();
    cols->Put(column, cell);
  }
  cell->Value = value;
  cell->Alignment = alignment;
  cell->FormatIndex = formatIndex;
}

void TDataImportFromCell::FirstRow() {
  CheckLoaded();
  if (reader_ != nullptr) reader_->StartRowStream();
  // Mended: a first row below 1 made empty records for rows before the sheet's first one.
  currentRow_ = (rowFirst_ < 1 ? 1 : rowFirst_) - 1;
}

void TDataImportFromCell::NextRow() {
  ++currentRow_;
}

bool TDataImportFromCell::HasRow() {
  if (reader_ == nullptr) return false;
  bool has = false;
  if (currentRow_ < rowLast_) {
    if (!reader_->RowStreaming) {
      const TSpreadSheetCells* cells = Sheet()->Cells();
      has = currentRow_ < cells->RowCount && currentRow_ < cells->Count();
    } else {
      has = currentRow_ < SourceRowCount();
    }
  }
  if (!has) reader_->StopRowStream();
  return has;
}

int TDataImportFromCell::SourceRowCount() {
  return reader_ != nullptr ? Sheet()->Cells()->RowCount : 0;
}

bool TDataImportFromCell::FetchRow() {
  currentRowObject_ = nullptr;
  if (reader_ != nullptr) {
    if (reader_->RowStreaming) {
      // The row object holds one row at a time; the entries may still want the last one's values.
      SettleEntries();
      for (int i = streamedRow_->Cols()->Count() - 1; i >= 0; --i)
        delete static_cast<TSMICell*>(streamedRow_->Cols()->Get(i));
      streamedRow_->Cols()->Clear();
      streamedRow_->RowNo = currentRow_;
      reader_->ReadStreamRow(currentRow_);
      currentRowObject_ = streamedRow_.get();
    } else {
      currentRowObject_ = Sheet()->Cells()->Row(currentRow_);
    }
  }
  return TDataImportBaseComponent::FetchRow();
}

void TDataImportFromCell::GetSourceValue(const AnsiString& name, Variant& value) {
  const TSpreadSheetCells* cells = reader_ != nullptr ? Sheet()->Cells() : nullptr;
  const int column = cells != nullptr ? ColumnOf(name, cells->ColCount) : -1;
  if (column < 0) {
    value = Variant(name);
    return;
  }
  // GetCellValue's lookup, assigning the cell's value without a temporary copy (this runs once
  // per imported cell).
  const TSpreadSheetRow* row = reader_->RowStreaming ? currentRowObject_ : cells->Row(currentRow_);
  const TSMICell* cell = row != nullptr ? row->Cols()->Cell(column) : nullptr;
  if (cell != nullptr)
    value = cell->Value;
  else
    value = Null();
}

int TDataImportFromCell::DirectColumnCount() {
  directRow_ = nullptr;
  if (reader_ == nullptr) return -1;
  const TSpreadSheetCells* cells = Sheet()->Cells();
  // The row GetSourceValue reads.
  directRow_ = reader_->RowStreaming ? currentRowObject_ : cells->Row(currentRow_);
  return cells->ColCount;
}

int TDataImportFromCell::DirectColumn(const AnsiString& name, int columnCount) {
  return ColumnIndexFromLetters(name, columnCount);
}

void TDataImportFromCell::DirectCells(std::span<const int> columns,
                                      std::span<const Variant*> cells) {
  const size_t count = std::min(columns.size(), cells.size());
  if (directRow_ == nullptr) {
    std::fill_n(cells.begin(), count, nullptr);
    return;
  }
  const TSpreadSheetCols* cols = directRow_->Cols();
  void* const* list = cols->List();
  const auto width = static_cast<unsigned>(cols->Count());
  for (size_t i = 0; i < count; ++i) {
    // A negative column turns into a large unsigned one and reads no cell.
    const auto column = static_cast<unsigned>(columns[i]);
    const auto* cell = column < width ? static_cast<const TSMICell*>(list[column]) : nullptr;
    cells[i] = cell != nullptr ? &cell->Value : nullptr;
  }
}

int TDataImportFromCell::ColumnOf(const AnsiString& name, int columnCount) {
  // The row loop asks for the same few names, the texts of its compiled expressions, in the same
  // order at every row: they are found by their address first, then their text is checked, and
  // the search starts after the name found last.
  const size_t count = columnNames_.size();
  for (size_t n = 0, i = nextColumnName_ < count ? nextColumnName_ : 0; n < count; ++n, ++i) {
    if (i == count) i = 0;
    const ColumnName& known = columnNames_[i];
    if (known.address == &name && known.columnCount == columnCount && SameBytes(known.text, name)) {
      nextColumnName_ = i + 1;
      return known.column;
    }
  }
  const int column = ColumnIndexFromLetters(name, columnCount);
  if (columnNames_.size() >= 64) columnNames_.clear();
  columnNames_.push_back({&name, name, columnCount, column});
  nextColumnName_ = columnNames_.size();
  return column;
}

void TDataImportFromCell::FillColumns() {
  CheckLoaded();
  if (reader_ == nullptr) return;
  TSpreadSheet* sheet = Sheet();
  TSpreadSheetCells* cells = sheet->Cells();
  const bool detect = DetectDataTypes();
  for (int c = 0; c < cells->ColCount; ++c) {
    TSMIColumn* column = Columns()->Add();
    bool named = false;
    if (rowFieldNames_ >= 1 &&
        (rowFieldNames_ < cells->FileLastRow || rowFieldNames_ <= cells->RowCount)) {
      // A title row beyond the stored rows raises the list's index error here (the run fails).
      auto* row = static_cast<TSpreadSheetRow*>(cells->Get(rowFieldNames_ - 1));
      const TSMICell* cell = row != nullptr ? row->Cols()->Cell(c) : nullptr;
      if (cell != nullptr) {
        column->FieldName = VarToStr(cell->Value);
        column->Alignment = cell->Alignment;
        named = true;
      }
    }
    if (!named) column->FieldName = ColumnLetters(c + 1);
    column->DataType = itString;
    if (detect) {
      Variant sample;
      GetCellValue(cells, c, rowFieldNames_, sample);
      const std::uint16_t kind = sample.Type();
      // Every integer kind is an integer column (a Byte or Word cell is no text).
      if (IsIntegerKind(kind))
        column->DataType = itInteger;
      else if (IsFloatKind(kind) || kind == varCurrency)
        column->DataType = itFloat;
      else if (kind == varDate)
        column->DataType = itDateTime;
      else if (kind == varBoolean)
        column->DataType = itBoolean;
    }
    if (c < sheet->ColumnWidths()->Count()) column->Size = sheet->ColumnWidth(c) / 230;
  }
}

void TDataImportFromCell::GenerateMappings() {
  TStrings* mappings = Mappings();
  mappings->Clear();
  for (int i = 0; i < Columns()->Count(); ++i) {
    const AnsiString& fieldName = Columns()->GetItem(i)->FieldName;
    if (rowFieldNames_ < 2) {
      mappings->Add(fieldName + "=" + ColumnLetters(i + 1));
      continue;
    }
    if (reader_ == nullptr) continue;
    const TSpreadSheetCells* cells = Sheet()->Cells();
    for (int j = 0; j < cells->ColCount; ++j) {
      Variant title;
      GetCellValue(cells, j, rowFieldNames_ - 1, title);
      if (AnsiSameText(VarToStr(title), fieldName)) {
        mappings->Add(fieldName + "=" + ColumnLetters(j + 1));
        break;
      }
    }
  }
  // An expression that begins with a digit would read as a number: it becomes a quoted name.
  for (int i = 0; i < mappings->Count(); ++i) {
    const AnsiString expression = mappings->ValueFromIndex(i);
    if (!expression.empty() && std::isdigit(static_cast<unsigned char>(expression[0])))
      mappings->SetStrings(i, mappings->Names(i) + "=[" + expression + "]");
  }
}

void TDataImportFromCell::SaveSpecification(TStream& stream, const AnsiString& specName) {
  TDataImportBaseComponent::SaveSpecification(stream, specName);
  stream.WriteString("[Sheet]\r\nSheetIndex=" + IntToStr(static_cast<std::int32_t>(sheetIndex_)) +
                     "\r\n");
}

void TDataImportFromCell::LoadSpecification(TStrings* lines) {
  TDataImportBaseComponent::LoadSpecification(lines);
  std::int32_t index = 0;
  if (TryStrToInt(lines->Values("SheetIndex"), index)) SetSheetIndex(index);
}
