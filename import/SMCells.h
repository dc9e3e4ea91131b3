#pragma once
// The spreadsheet cell model: a loaded file is a list of sheets, each a sparse grid of cells
// addressed by 0-based row and column (the sheet's first row is row 0, column A is column 0).
// Readers derive from TSpreadSheetFile and report every cell through OnCellValue; the default
// handlers installed by PrepareLoad store them here.
//
// Ownership: a reader owns its sheets, a sheet its cell store and width list, a store its rows,
// a row its cells. Rows are dense (storing into row 7 creates rows 0..7), cells are sparse
// within a row (nil entries between stored cells).
#include "platform/rtl/Components.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Events.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Objects.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Variant.h"

#include "platform/rtl/Types.h"

#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>

enum TSMIRowStatus { rsNormal, rsDeleted, rsError };
inline constexpr TEnumNames<TSMIRowStatus> kSMIRowStatusesNames{"TSMIRowStatuses",
                                                                "rsNormal, rsDeleted, rsError"};
using TSMIRowStatuses = TSet<TSMIRowStatus>;
enum TSMIColumnNameKind { nkAlphabet, nkFieldName };
inline constexpr TEnumNames<TSMIColumnNameKind> kSMIColumnNameKindNames{"TSMIColumnNameKind",
                                                                        "nkAlphabet, nkFieldName"};

// ---- cells and rows -----------------------------------------------------------------------------
class TSMICell : public TPersistent {
  RP_DECLARE_CLASS(TSMICell)
public:
  TSMICell() = default;
  TSMICell(const Variant& AValue, TAlignment AAlignment, int AFormatIndex)
      : Value(AValue), Alignment(AAlignment), FormatIndex(AFormatIndex) {}
  // Copies Value, Alignment and FormatIndex from another cell; other sources go to the inherited
  // Assign.
  void Assign(TPersistent* Source) override;

  // A sheet holds hundreds of thousands of cells that live and die together: they come from a
  // shared pool instead of one heap block each (descendants use the heap).
  static void* operator new(size_t Size);
  static void operator delete(void* Block, size_t Size) noexcept;
  static void* operator new(size_t, void* Place) noexcept { return Place; }

  Variant Value;
  TAlignment Alignment = taLeftJustify;
  // The format index the reader reports for the cell (normally its XF index), -1 when none.
  int FormatIndex = -1;
};

// The cells of one row, index = column; entries between stored cells are nil.
class TSpreadSheetCols : public TList {
  RP_DECLARE_CLASS(TSpreadSheetCols)
public:
  TSMICell* Cell(int Column) const {
    return Column >= 0 && Column < Count() ? static_cast<TSMICell*>(List()[Column]) : nullptr;
  }

private:
  friend class TSpreadSheetCells;
  friend class TSpreadSheetRow;
};

class TSpreadSheetRow : public TPersistent {
  RP_DECLARE_CLASS(TSpreadSheetRow)
public:
  explicit TSpreadSheetRow(int ARowNo = 0) : RowNo(ARowNo) {}
  // Frees the cells from the last to the first.
  ~TSpreadSheetRow() override;

  // Rows come from a shared pool like cells (descendants use the heap).
  static void* operator new(size_t Size);
  static void operator delete(void* Block, size_t Size) noexcept;
  static void* operator new(size_t, void* Place) noexcept { return Place; }

  TSpreadSheetCols* Cols() { return &cols_; }
  const TSpreadSheetCols* Cols() const { return &cols_; }

  int RowNo;
  TSMIRowStatus Status = rsNormal;

private:
  TSpreadSheetCols cols_;
};

// The cell store of one sheet: a list of TSpreadSheetRow, index = row.
class TSpreadSheetCells : public TList {
  RP_DECLARE_CLASS(TSpreadSheetCells)
public:
  TSpreadSheetCells();
  ~TSpreadSheetCells() override;

  TSpreadSheetRow* Row(int Index) const {
    return Index >= 0 && Index < Count() ? static_cast<TSpreadSheetRow*>(List()[Index]) : nullptr;
  }
  // Frees every row (the last first), zeroes the counts and empties the list.
  void Clear() override;
  void DeleteRow(int Index);

  int FileLastColumn = 0; // last column as the file's dimensions report it
  int FileLastRow = 0;    // last row as the file's dimensions report it
  int ColCount = 0;
  int RowCount = 0;
  // Always set: ColCount and RowCount follow the stored cells.
  bool CountFromCells = true;

  // What SetCellValue does, for the readers' default handler too, which stores every cell of a
  // file through it: inline for the common case of a cell appended to an existing row, whose
  // cell comes from the store's run of pool blocks.
  [[gnu::always_inline]] void Store(int Column, int Row, const Variant& Value, TAlignment Alignment,
                                    int FormatIndex) {
    if (!TryAppend(Column, Row, Value, Alignment, FormatIndex))
      StoreSlow(Column, Row, Value, Alignment, FormatIndex);
  }
  // Store's common case alone: False, with nothing changed, where it does not apply.
  [[gnu::always_inline]] bool TryAppend(int Column, int Row, const Variant& Value,
                                        TAlignment Alignment, int FormatIndex) {
    return Row >= 0 && Row < Count() &&
           TryAppendToRow(static_cast<TSpreadSheetRow*>(List()[Row])->Cols(), Column, Row, Value,
                          Alignment, FormatIndex);
  }
  // The same for the cells of row Row (a reader that keeps hold of the row it fills).
  [[gnu::always_inline]] bool TryAppendToRow(TSpreadSheetCols* cols, int Column, int Row,
                                             const Variant& Value, TAlignment Alignment,
                                             int FormatIndex) {
    if (Column >= 0 && !Value.IsNull() && !Value.IsEmpty()) [[likely]] {
      if (Column == cols->Count() && Column < cols->Capacity()) [[likely]] {
        TSMICell* cell;
        if (cellNext_ != cellEnd_) [[likely]] {
          cell = new (cellNext_) TSMICell(Value, Alignment, FormatIndex);
          cellNext_ += kCellBlock;
          // Cells are written one after the other into pool memory that has mostly left the
          // caches since it was last used: asking for the lines a row or two ahead keeps the
          // writes from waiting for them.
          __builtin_prefetch(cellNext_ + kPrefetchAhead, 1);
        } else {
          cell = NewCell();
          cell->Value = Value;
          cell->Alignment = Alignment;
          cell->FormatIndex = FormatIndex;
        }
        cols->AppendUnnotified(cell);
        if (CountFromCells) {
          if (ColCount <= Column) ColCount = Column + 1;
          if (RowCount <= Row) RowCount = Row + 1;
        }
        return true;
      }
    }
    return false;
  }

  // For a reader that fills the rows in order: appends the next row with room for Width cells
  // and returns its cell list; null (nothing changed) when the row list has no room left, where
  // the general path takes the cell.
  TSpreadSheetCols* AppendRow(int Width);

private:
  friend int EnsureRow(TSpreadSheetCells* Cells, int Row);
  static constexpr size_t kCellBlock = (sizeof(TSMICell) + 7) / 8 * 8;
  static constexpr size_t kPrefetchAhead = 16 * kCellBlock;
  void StoreSlow(int Column, int Row, const Variant& Value, TAlignment Alignment, int FormatIndex);
  // A cell or row for this store, taken from the pools in runs (freed with delete as usual).
  TSMICell* NewCell();
  TSpreadSheetRow* NewRow(int RowNo);

  // The pool blocks taken for cells and not yet used (see NewCell).
  char* cellNext_ = nullptr;
  char* cellEnd_ = nullptr;
  size_t cellRunWanted_ = 16;
  struct BlockRuns;
  std::unique_ptr<BlockRuns> runs_;
};

// The list item, or nil when Index is outside 0..Count-1.
void* ItemOrNil(const TList* List, int Index);
// Appends rows (RowNo = their index) until row Row exists; returns Row.
int EnsureRow(TSpreadSheetCells* Cells, int Row);
// Null unless the cell exists; otherwise a copy of its value.
void GetCellValue(const TSpreadSheetCells* Cells, int Column, int Row, Variant& Value);
// Null and Empty are not stored. Otherwise creates row and cell as needed and sets the three
// values (overwriting an existing cell); then the counts follow when CountFromCells is set.
void SetCellValue(TSpreadSheetCells* Cells, int Column, int Row, const Variant& Value,
                  TAlignment Alignment, int FormatIndex);

// ---- sheets -------------------------------------------------------------------------------------
class TSpreadSheet : public TComponent {
  RP_DECLARE_CLASS(TSpreadSheet)
public:
  explicit TSpreadSheet(TComponent* AOwner = nullptr);
  ~TSpreadSheet() override;

  TSpreadSheetCells* Cells() const { return cells_.get(); }
  // Items are Integer widths (stored in the pointers), index = 0-based column; unset = 0.
  TList* ColumnWidths() const { return columnWidths_.get(); }
  // The width of a column, 0 when the list has no entry for it.
  int ColumnWidth(int Column) const;
  void SetColumnWidth(int Column, int Width);

  WideString SheetCaption;

private:
  std::unique_ptr<TSpreadSheetCells> cells_;
  std::unique_ptr<TList> columnWidths_;
};

// The sheets of one loaded file, in the order the file declares them.
class TSpreadSheets : public TList {
  RP_DECLARE_CLASS(TSpreadSheets)
public:
  TSpreadSheets() = default;
  ~TSpreadSheets() override;

  TSpreadSheet* Sheet(int Index) const { return static_cast<TSpreadSheet*>(Get(Index)); }
  // Appends a sheet named "Arbeitsblatt" and its 1-based number; returns its index.
  int AddSheet();
  // A negative index counts as 0; an index at or past the end appends exactly one sheet and
  // returns it. Never nil.
  TSpreadSheet* GetSheet(int Index);
  void DeleteSheet(int Index);
  // Frees every sheet, the last first.
  void Clear() override;
};

// Index of the first sheet whose caption equals Name exactly, else -1.
int SheetIndexByName(const TSpreadSheets* Sheets, const WideString& Name);

class TSMRange : public TPersistent {
  RP_DECLARE_CLASS(TSMRange)
public:
  TSMRange() = default;
  void Assign(TPersistent* Source) override;

  int FirstRow = 1;
  int LastRow = INT_MAX; // 0-based limit of the stored rows
  int FirstCol = 1;
  int LastCol = INT_MAX; // 0-based limit of the stored columns
};

// ---- reader base classes ------------------------------------------------------------------------
struct TBIFFRecordHeader {
  uint16_t RecordType = 0;
  uint16_t Length = 0;
};
using TByteArray = std::array<uint8_t, 32768>;

using TOnColumnWidth = TEvent<void(TObject* Sender, int SheetNo, int ColumnNo, int Width)>;
using TOnRowHeight = TEvent<void(TObject* Sender, int SheetNo, int RowNo, int Height)>;
using TOnDimensions = TEvent<void(TObject* Sender, int SheetNo, int FirstRow, int LastRow,
                                  int FirstColumn, int LastColumn)>;
using TOnCellValue = TEvent<void(TObject* Sender, int SheetNo, int Row, int Column, int FormatIndex,
                                 const Variant& Value, TAlignment Alignment)>;
using TOnGetCellValue =
    TEvent<void(TObject* Sender, int SheetNo, int Row, int Column, Variant& Value)>;
using TOnSheet = TEvent<void(TObject* Sender, const WideString& Caption, int Index, bool& Skip)>;
using TOnRecord =
    TEvent<void(TObject* Sender, const TBIFFRecordHeader& Header, const TByteArray& Data)>;
using TErrorParseRecord = TEvent<void(TObject* Sender, Exception& Error, bool& Abort)>;
using TOnLoadProgress = TEvent<void(TObject* Sender, int Position, int TotalSize)>;

class TCustomSpreadSheetFile : public TComponent {
  RP_DECLARE_CLASS(TCustomSpreadSheetFile)
public:
  explicit TCustomSpreadSheetFile(TComponent* AOwner);
  ~TCustomSpreadSheetFile() override;

  virtual bool IsProtected() { return false; }
  TSMRange* Range() const { return range_.get(); }

  AnsiString FileName;
  bool LoadNULLs = false;
  TOnColumnWidth OnColumnWidth;
  TOnRowHeight OnRowHeight;
  TOnDimensions OnDimensions;
  TOnCellValue OnCellValue;
  TOnGetCellValue OnGetCellValue;
  TOnSheet OnSheet;
  TOnRecord OnRecord;
  TErrorParseRecord OnErrorProcess;

  int WantedSheet = -1; // -1: all sheets
  bool RowStreaming = false;

private:
  std::unique_ptr<TSMRange> range_;
};

class TSpreadSheetFile : public TCustomSpreadSheetFile {
  RP_DECLARE_CLASS(TSpreadSheetFile)
public:
  explicit TSpreadSheetFile(TComponent* AOwner);
  ~TSpreadSheetFile() override;

  TSpreadSheets* Sheets() const { return sheets_.get(); }

  // Empties the sheets and installs the default handlers for those of OnDimensions,
  // OnCellValue, OnGetCellValue, OnSheet and OnColumnWidth that are unassigned.
  virtual void PrepareLoad();
  virtual AnsiString GetMemoText() { return AnsiString(); }
  // Raises "File is not defined." for a blank name and "File is not exists." for a missing
  // file; otherwise sets FileName and prepares the load. Derived readers then read.
  virtual void LoadFromFile(const WideString& Name);
  void LoadFromFile(const AnsiString& Name) { LoadFromFile(AnsiToWideName(Name)); }
  virtual void LoadFromStream(TStream& Stream);
  virtual void StartRowStream() { StreamedRow = -1; }
  virtual void StopRowStream() {}
  virtual void ReadStreamRow(int Row) { StreamedRow = Row; }

  void DoLoadProgress(int Position, int TotalSize) {
    if (ProgressCallback || OnLoadProgress) ReportLoadProgress(Position, TotalSize);
  }
  void SetRowStatus(int SheetNo, int RowIndex, TSMIRowStatus Status);

  // The default handlers.
  void DefaultDimensions(TObject* Sender, int SheetNo, int FirstRow, int LastRow, int FirstColumn,
                         int LastColumn);
  // Inline (below): the workbook reader stores every cell through it.
  void DefaultCellValue(TObject* Sender, int SheetNo, int Row, int Column, int FormatIndex,
                        const Variant& Value, TAlignment Alignment);
  void DefaultGetCellValue(TObject* Sender, int SheetNo, int Row, int Column, Variant& Value);
  void DefaultSheet(TObject* Sender, const WideString& Caption, int Index, bool& Skip);
  void DefaultColumnWidth(TObject* Sender, int SheetNo, int ColumnNo, int Width);

  TSMIColumnNameKind NameKind = nkAlphabet;
  TSMIRowStatuses LoadRowStatutes{rsNormal};
  TOnLoadProgress OnLoadProgress;
  bool ParseBLOB = true;

  std::function<void(int Position, int TotalSize)> ProgressCallback;
  int StreamedRow = 0;

private:
  void ReportLoadProgress(int Position, int TotalSize);
  static WideString AnsiToWideName(const AnsiString& Name);
  std::unique_ptr<TSpreadSheets> sheets_;
};

// ---- small routines -----------------------------------------------------------------------------
// Bijective base 26: 1 -> "A", 26 -> "Z", 27 -> "AA"; N <= 0 gives "".
AnsiString ColumnLetters(int N);
// The 0-based column of letters A-Z (any case) that does not exceed ColumnCount, else -1; an
// empty text counts as "A".
int ColumnIndexFromLetters(const AnsiString& Text, int ColumnCount);

// The platform's packed decimal: precision (digits), sign bit 7 and decimal places in bits 0-5,
// then two digits per byte, high nibble first.
struct TBcd {
  uint8_t Precision = 0;
  uint8_t SignSpecialPlaces = 0;
  uint8_t Fraction[32] = {};
};
bool DecodePackedBCD(const TBcd& Bcd, Currency& Value);
// A 16-byte packed decimal of a table file (sign and places in byte 0, 30 digits after it).
bool PackedBCDToFloat(const uint8_t* Field, int Length, double& Value);
// Julian day number to the date (Fliegel-Van Flandern).
TDateTime JulianDayToDate(int JD);

[[gnu::always_inline]] inline void
TSpreadSheetFile::DefaultCellValue(TObject*, int SheetNo, int Row, int Column, int FormatIndex,
                                   const Variant& Value, TAlignment Alignment) {
  if (Column > Range()->LastCol || Row > Range()->LastRow) return;
  // A cell that cannot be stored is lost; the load goes on.
  try {
    TSpreadSheet* sheet = SheetNo >= 0 && SheetNo < sheets_->Count()
                              ? static_cast<TSpreadSheet*>(sheets_->List()[SheetNo])
                              : sheets_->GetSheet(SheetNo);
    sheet->Cells()->Store(Column, Row, Value, Alignment, FormatIndex);
  } catch (...) {
  }
}
