#pragma once
// Unit SMI2Cell: the import component's source side for spreadsheet files. A reader (made by
// CreateSpreadSheetFile) loads the file into the cell model of SMCells; the import then serves one
// sheet row by row, and each mapping expression names cells of the current row by column
// letters ("A", "B", ..., "AA").
//
// A file that cannot be loaded leaves the run without a reader: the run then ends as failed with
// the reader's message (Statistic.Result irFailed, ResultText), and delivers no records.
#include "import/SMCells.h"
#include "import/SMIBase.h"
#include "platform/rtl/Streams.h"

#include <memory>
#include <vector>

class TDataImportFromCell : public TDataImportBaseComponent {
  RP_DECLARE_CLASS(TDataImportFromCell)
public:
  explicit TDataImportFromCell(TComponent* AOwner);
  ~TDataImportFromCell() override;

  // ---- properties ----
  int SheetIndex() const { return sheetIndex_; }
  // Anything but -1 empties SheetName.
  void SetSheetIndex(int Value);
  // The sheet to import by name; a non-empty name sets SheetIndex to -1 (resolved after loading).
  const WideString& SheetName() const { return sheetName_; }
  void SetSheetName(const WideString& Value);
  const AnsiString& SourceFileName() const { return sourceFileName_; }
  void SetSourceFileName(const AnsiString& Value) { sourceFileName_ = Value; }
  // 1-based sheet rows: the first and last imported row, and the row of column titles (0 or less:
  // none).
  int RowFirst() const { return rowFirst_; }
  void SetRowFirst(int Value) { rowFirst_ = Value; }
  int RowLast() const { return rowLast_; }
  void SetRowLast(int Value) { rowLast_ = Value; }
  int RowFieldNames() const { return rowFieldNames_; }
  void SetRowFieldNames(int Value) { rowFieldNames_ = Value; }

  // The reader of the current run (nullptr outside a run and after a failed load).
  TSpreadSheetFile* SpreadSheetFile() const { return reader_.get(); }
  // The message of the last load that failed; empty when the last load succeeded.
  const AnsiString& LoadError() const { return loadError_; }

  // ---- virtual operations added here ----
  // A new reader for SourceFileName; none here.
  virtual std::unique_ptr<TSpreadSheetFile> CreateSpreadSheetFile();
  virtual bool DetectDataTypes();

  // ---- the source side ----
  void OpenSource() override;
  void CloseSource() override;
  bool FetchRow() override;
  void FirstRow() override;
  void NextRow() override;
  bool HasRow() override;
  int SourceRowCount() override;
  void GetSourceValue(const AnsiString& Name, Variant& Value) override;
  bool MissingRequiredProperty(AnsiString& Name) override;
  void FillColumns() override;
  void GenerateMappings() override;
  void LoadSpecification(TStrings* Lines) override;
  void SaveSpecification(TStream& Stream, const AnsiString& SpecName) override;

protected:
  int LastRowLimit() override { return rowLast_; }
  int DirectColumnCount() override;
  int DirectColumn(const AnsiString& Name, int ColumnCount) override;
  void DirectCells(std::span<const int> Columns, std::span<const Variant*> Cells) override;

private:
  // The sheet being imported (the reader's GetSheet: -1 counts as 0, past the end appends one).
  TSpreadSheet* Sheet() const;
  // Raises the failed load's message when there is no reader because loading failed.
  void CheckLoaded() const;
  // ColumnIndexFromLetters, remembered for the names asked for again and again.
  int ColumnOf(const AnsiString& Name, int ColumnCount);
  void StoreStreamedCell(TObject* Sender, int SheetNo, int Row, int Column, int FormatIndex,
                         const Variant& Value, TAlignment Alignment);

  int sheetIndex_ = 0;
  WideString sheetName_;
  std::unique_ptr<TSpreadSheetFile> reader_;
  int currentRow_ = 0;
  TSpreadSheetRow* currentRowObject_ = nullptr;
  // The row DirectCells reads (set by DirectColumnCount).
  const TSpreadSheetRow* directRow_ = nullptr;
  std::unique_ptr<TSpreadSheetRow> streamedRow_;
  std::unique_ptr<TFileStream> fileStream_;
  AnsiString loadError_;
  bool loadFailed_ = false;
  struct ColumnName {
    const AnsiString* address;
    AnsiString text;
    int columnCount;
    int column;
  };
  std::vector<ColumnName> columnNames_;
  size_t nextColumnName_ = 0;
};
