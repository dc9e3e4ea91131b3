#include "import/SMCells.h"

#include "import/ImpCnst.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/LargeBlocks.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <typeinfo>
#include <vector>

#include <sys/mman.h>

// ---- class information --------------------------------------------------------------------------
RP_IMPLEMENT_CLASS(TSMICell, TPersistent) {
  c.Property(
      "Value", [](TSMICell& x) { return x.Value; },
      [](TSMICell& x, const Variant& v) { x.Value = v; });
  c.Property(
      "Alignment", [](TSMICell& x) { return x.Alignment; },
      [](TSMICell& x, TAlignment v) { x.Alignment = v; }, kAlignmentNames);
  c.Property(
      "FormatIndex", [](TSMICell& x) { return x.FormatIndex; },
      [](TSMICell& x, int v) { x.FormatIndex = v; });
}
RP_IMPLEMENT_CLASS(TSpreadSheetCols, TList) {}
RP_IMPLEMENT_CLASS(TSpreadSheetRow, TPersistent) {}
RP_IMPLEMENT_CLASS(TSpreadSheetCells, TList) {}
RP_IMPLEMENT_CLASS(TSpreadSheet, TComponent) {}
RP_IMPLEMENT_CLASS(TSpreadSheets, TList) {}
RP_IMPLEMENT_CLASS(TSMRange, TPersistent) {
  c.Property(
      "FirstRow", [](TSMRange& x) { return x.FirstRow; },
      [](TSMRange& x, int v) { x.FirstRow = v; });
  c.Property(
      "LastRow", [](TSMRange& x) { return x.LastRow; }, [](TSMRange& x, int v) { x.LastRow = v; });
  c.Property(
      "FirstCol", [](TSMRange& x) { return x.FirstCol; },
      [](TSMRange& x, int v) { x.FirstCol = v; });
  c.Property(
      "LastCol", [](TSMRange& x) { return x.LastCol; }, [](TSMRange& x, int v) { x.LastCol = v; });
}
RP_IMPLEMENT_CLASS(TCustomSpreadSheetFile, TComponent) {
  using F = TCustomSpreadSheetFile;
  c.Property(
      "FileName", [](F& x) { return x.FileName; },
      [](F& x, const AnsiString& v) { x.FileName = v; });
  c.Property(
      "LoadNULLs", [](F& x) { return x.LoadNULLs; }, [](F& x, bool v) { x.LoadNULLs = v; });
  c.Event("OnColumnWidth", "TOnColumnWidth", &F::OnColumnWidth);
  c.Event("OnRowHeight", "TOnRowHeight", &F::OnRowHeight);
  c.Event("OnDimensions", "TOnDimensions", &F::OnDimensions);
  c.Event("OnCellValue", "TOnCellValue", &F::OnCellValue);
  c.Event("OnGetCellValue", "TOnGetCellValue", &F::OnGetCellValue);
  c.Event("OnSheet", "TOnSheet", &F::OnSheet);
  c.Event("OnRecord", "TOnRecord", &F::OnRecord);
  c.Event("OnErrorProcess", "TErrorParseRecord", &F::OnErrorProcess);
}
RP_IMPLEMENT_CLASS(TSpreadSheetFile, TCustomSpreadSheetFile) {
  using F = TSpreadSheetFile;
  c.Property(
      "NameKind", [](F& x) { return x.NameKind; },
      [](F& x, TSMIColumnNameKind v) { x.NameKind = v; }, kSMIColumnNameKindNames);
  c.Property(
      "LoadRowStatutes", [](F& x) { return x.LoadRowStatutes; },
      [](F& x, TSMIRowStatuses v) { x.LoadRowStatutes = v; }, kSMIRowStatusesNames);
  c.Event("OnLoadProgress", "TOnLoadProgress", &F::OnLoadProgress);
  c.Property(
      "ParseBLOB", [](F& x) { return x.ParseBLOB; }, [](F& x, bool v) { x.ParseBLOB = v; });
}

// ---- cells and rows -----------------------------------------------------------------------------
namespace {

// The pools are left out where the address sanitizer watches every object on its own; a build
// may decide with -DSMCELLS_POOL=0/1 (to run the pools under the sanitizers, for instance).
#ifndef SMCELLS_POOL
#define SMCELLS_POOL (!RP_ADDRESS_SANITIZER)
#endif

// The row list is made room for up to this many rows when a file announces its size: more than
// a worksheet of the binary formats can have.
constexpr int kAnnouncedRowsLimit = 65536;

// Fixed-size blocks carved from large chunks, for the objects a sheet holds by the hundred
// thousand and that live and die together. All chunks go back to the system when the last block
// is given back, which is when the last store holding such objects is freed.
template <size_t kObjectSize> class BlockPool {
public:
  static constexpr size_t kBlock = (kObjectSize + 7) / 8 * 8;

  void* Allocate() {
    Guard guard(lock_);
    ++live_;
    if (free_) {
      FreeBlock* block = free_;
      free_ = block->next;
      return block;
    }
    if (next_ == end_) NewChunk();
    void* block = next_;
    next_ += kBlock;
    return block;
  }

  // Up to Wanted blocks in one piece (at least one), for a store that hands them out one by one
  // without coming back here each time; Count tells how many. Blocks not handed out must be
  // given back with Release.
  char* AllocateRun(size_t Wanted, size_t& Count) {
    Guard guard(lock_);
    if (free_) { // freed blocks first, one at a time
      FreeBlock* block = free_;
      free_ = block->next;
      ++live_;
      Count = 1;
      return reinterpret_cast<char*>(block);
    }
    if (next_ == end_) NewChunk();
    Count = std::min(Wanted, size_t(end_ - next_) / kBlock);
    char* run = next_;
    next_ += Count * kBlock;
    live_ += Count;
    return run;
  }

  void Release(void* block) noexcept { ReleaseMany(&block, 1); }
  // Gives back Count blocks under one lock (a row's cells).
  void ReleaseMany(void* const* Blocks, size_t Count) noexcept {
    if (Count == 0) return;
    Guard guard(lock_);
    for (size_t i = 0; i < Count; ++i) {
      auto* freed = static_cast<FreeBlock*>(Blocks[i]);
      freed->next = free_;
      free_ = freed;
    }
    live_ -= Count;
    if (live_ == 0) {
      for (const Chunk& chunk : chunks_)
        Unmap(chunk);
      // The list's own memory goes too: a pool with nothing in it holds nothing.
      std::vector<Chunk>().swap(chunks_);
      free_ = nullptr;
      next_ = end_ = nullptr;
    }
  }

private:
  // Chunks grow from 64 KB to 1 MB, so that a small sheet keeps little; past that they are
  // large blocks (platform/rtl/LargeBlocks.h). Small chunks are mapped with their pages present:
  // asking the system for a chunk's pages at once costs less than a fault for each page as blocks
  // are first used, and a sheet's blocks are all used soon.
  static constexpr size_t kFirstChunk = size_t(64) << 10;
  static constexpr size_t kSmallChunks = 5; // 64 KB .. 1 MB
  struct Chunk {
    char* base;
    size_t bytes;
  };
  struct FreeBlock {
    FreeBlock* next;
  };
  static_assert(kBlock >= sizeof(FreeBlock));
  // The system reads workbooks on one thread; the lock only keeps a stray second thread safe.
  class Guard {
  public:
    explicit Guard(std::atomic_flag& flag) : flag_(flag) {
      while (flag_.test_and_set(std::memory_order_acquire)) {
      }
    }
    ~Guard() { flag_.clear(std::memory_order_release); }

  private:
    std::atomic_flag& flag_;
  };

  void NewChunk() {
    chunks_.reserve(chunks_.size() + 1);
    Chunk chunk{static_cast<char*>(TakeKeptLargeBlock()), kLargeBlockSize};
    if (chunk.base) {
      // A block kept from an earlier sheet: already filled once, so cheaper than a small chunk.
    } else if (chunks_.size() < kSmallChunks) {
      chunk.bytes = kFirstChunk << chunks_.size();
      void* base = mmap(nullptr, chunk.bytes, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
      if (base == MAP_FAILED) throw std::bad_alloc();
      chunk.base = static_cast<char*>(base);
    } else {
      chunk.base = static_cast<char*>(AllocateLargeBlock());
    }
    chunks_.push_back(chunk);
    next_ = chunk.base;
    end_ = next_ + chunk.bytes / kBlock * kBlock;
  }
  static void Unmap(const Chunk& chunk) noexcept {
    if (chunk.bytes == kLargeBlockSize)
      FreeLargeBlock(chunk.base);
    else
      munmap(chunk.base, chunk.bytes);
  }

  std::atomic_flag lock_ = ATOMIC_FLAG_INIT;
  std::vector<Chunk> chunks_;
  FreeBlock* free_ = nullptr;
  char* next_ = nullptr;
  char* end_ = nullptr;
  size_t live_ = 0;
};

using CellPool = BlockPool<sizeof(TSMICell)>;
using RowPool = BlockPool<sizeof(TSpreadSheetRow)>;

// The pools go with the library (a host that unloads it must not keep them); objects freed
// during the process's exit after that find pools of their own that are never freed.
template <class Pool> Pool& PoolOfLibrary() {
  static bool alive = false;
  struct Owned {
    Pool pool;
    Owned() { alive = true; }
    ~Owned() { alive = false; }
  };
  static Owned owned;
  if (alive) return owned.pool;
  static Pool* late = new Pool;
  return *late;
}
CellPool& Cells() {
  return PoolOfLibrary<CellPool>();
}
RowPool& Rows() {
  return PoolOfLibrary<RowPool>();
}

// Blocks a store has taken from a pool in one piece and hands out one by one: storing a cell
// then takes no lock. What is left goes back to the pool with the store.
template <class Pool> class BlockRun {
public:
  ~BlockRun() {
    for (; next_ != end_; next_ += Pool::kBlock)
      pool_().Release(next_);
  }
  void* Take() {
    if (next_ == end_) Refill();
    void* block = next_;
    next_ += Pool::kBlock;
    return block;
  }

private:
  [[gnu::noinline]] void Refill() {
    size_t count = 0;
    next_ = pool_().AllocateRun(wanted_, count);
    end_ = next_ + count * Pool::kBlock;
    wanted_ = std::min<size_t>(wanted_ * 2, 1024); // small sheets keep little in reserve
  }

  static Pool& pool_();
  char* next_ = nullptr;
  char* end_ = nullptr;
  size_t wanted_ = 16;
};
template <> RowPool& BlockRun<RowPool>::pool_() {
  return Rows();
}

} // namespace

struct TSpreadSheetCells::BlockRuns {
  BlockRun<RowPool> rows;
};

void* TSMICell::operator new(size_t Size) {
  if (!SMCELLS_POOL || Size != sizeof(TSMICell)) return ::operator new(Size);
  return Cells().Allocate();
}

void TSMICell::operator delete(void* Block, size_t Size) noexcept {
  if (!Block) return;
  if (!SMCELLS_POOL || Size != sizeof(TSMICell)) {
    ::operator delete(Block);
    return;
  }
  Cells().Release(Block);
}

void* TSpreadSheetRow::operator new(size_t Size) {
  if (!SMCELLS_POOL || Size != sizeof(TSpreadSheetRow)) return ::operator new(Size);
  return Rows().Allocate();
}

void TSpreadSheetRow::operator delete(void* Block, size_t Size) noexcept {
  if (!Block) return;
  if (!SMCELLS_POOL || Size != sizeof(TSpreadSheetRow)) {
    ::operator delete(Block);
    return;
  }
  Rows().Release(Block);
}

void TSMICell::Assign(TPersistent* Source) {
  if (auto* cell = dynamic_cast<TSMICell*>(Source)) {
    Value = cell->Value;
    Alignment = cell->Alignment;
    FormatIndex = cell->FormatIndex;
    return;
  }
  TPersistent::Assign(Source);
}

TSpreadSheetRow::~TSpreadSheetRow() {
  // Cells that are exactly TSMICell come from the pool (when there is one): destroyed here and
  // given back a batch at a time, instead of taking the pool's lock for each.
  void* blocks[64];
  size_t pending = 0;
  for (int i = cols_.Count() - 1; i >= 0; --i) {
    auto* cell = static_cast<TSMICell*>(cols_.List()[i]);
    if (!cell) continue;
    if (SMCELLS_POOL && typeid(*cell) == typeid(TSMICell)) {
      cell->TSMICell::~TSMICell();
      blocks[pending++] = cell;
      if (pending == std::size(blocks)) {
        Cells().ReleaseMany(blocks, pending);
        pending = 0;
      }
    } else {
      delete cell;
    }
  }
  Cells().ReleaseMany(blocks, pending);
  // The list does not listen to its changes; its items are gone.
  cols_.ClearUnnotified();
}

TSpreadSheetCells::TSpreadSheetCells() = default;

TSpreadSheetCells::~TSpreadSheetCells() {
  Clear();
  for (; cellNext_ != cellEnd_; cellNext_ += kCellBlock)
    Cells().Release(cellNext_);
}

void TSpreadSheetCells::Clear() {
  for (int i = Count() - 1; i >= 0; --i)
    delete static_cast<TSpreadSheetRow*>(List()[i]);
  // The store does not listen to its list's changes; the rows are gone.
  ClearUnnotified();
  TList::Clear();
  FileLastColumn = FileLastRow = ColCount = RowCount = 0;
}

void TSpreadSheetCells::DeleteRow(int Index) {
  auto* row = static_cast<TSpreadSheetRow*>(Get(Index));
  delete row;
  Delete(Index);
}

TSMICell* TSpreadSheetCells::NewCell() {
  if (!SMCELLS_POOL) return new TSMICell();
  if (cellNext_ == cellEnd_) {
    // Blocks taken in runs that double up to 1024, so that small sheets keep little in reserve;
    // what is left goes back to the pool with the store.
    static_assert(kCellBlock == CellPool::kBlock);
    size_t count = 0;
    cellNext_ = Cells().AllocateRun(cellRunWanted_, count);
    cellEnd_ = cellNext_ + count * kCellBlock;
    cellRunWanted_ = std::min<size_t>(cellRunWanted_ * 2, 1024);
  }
  auto* cell = new (cellNext_) TSMICell();
  cellNext_ += kCellBlock;
  return cell;
}

TSpreadSheetRow* TSpreadSheetCells::NewRow(int RowNo) {
  if (!SMCELLS_POOL) return new TSpreadSheetRow(RowNo);
  if (!runs_) runs_ = std::make_unique<BlockRuns>();
  return new (runs_->rows.Take()) TSpreadSheetRow(RowNo);
}

TSpreadSheetCols* TSpreadSheetCells::AppendRow(int Width) {
  if (Count() >= Capacity()) return nullptr;
  TSpreadSheetRow* row = NewRow(Count());
  try {
    row->Cols()->SetCapacity(Width);
  } catch (...) {
    delete row;
    throw;
  }
  // The room is made above, and the store does not listen to its list's changes.
  AppendUnnotified(row);
  return row->Cols();
}

void* ItemOrNil(const TList* List, int Index) {
  if (!List || Index < 0 || Index >= List->Count()) return nullptr;
  return List->List()[Index];
}

int EnsureRow(TSpreadSheetCells* Cells, int Row) {
  // Room for a far row at once, and geometric growth for rows that come one by one.
  if (Row >= Cells->Capacity())
    Cells->SetCapacity(std::max(Row + 1, Cells->Capacity() + Cells->Capacity() / 2 + 16));
  while (Cells->Count() <= Row) {
    // The room is made above, and the store does not listen to its list's changes.
    Cells->AppendUnnotified(Cells->NewRow(Cells->Count()));
  }
  return Row;
}

void GetCellValue(const TSpreadSheetCells* Cells, int Column, int Row, Variant& Value) {
  const TSpreadSheetRow* row = Cells ? Cells->Row(Row) : nullptr;
  const TSMICell* cell = row ? row->Cols()->Cell(Column) : nullptr;
  Value = cell ? cell->Value : Null();
}

void TSpreadSheetCells::StoreSlow(int Column, int Row, const Variant& Value, TAlignment Alignment,
                                  int FormatIndex) {
  if (Value.IsNull() || Value.IsEmpty() || Column < 0 || Row < 0) return;
  if (Row >= Count()) EnsureRow(this, Row);
  TSpreadSheetCols* cols = static_cast<TSpreadSheetRow*>(List()[Row])->Cols();
  TSMICell* cell;
  const int count = cols->Count();
  if (Column >= count) {
    // A new row is likely as wide as the sheet so far: one allocation for its cell list.
    if (cols->Capacity() <= Column)
      cols->SetCapacity(std::max({Column + 1, ColCount, 2 * cols->Capacity()}));
    // Cells mostly arrive in column order: append (inside the room made above; the row does not
    // listen to its list's changes).
    if (Column > count) cols->SetCount(Column);
    cell = NewCell();
    cols->AppendUnnotified(cell);
  } else {
    cell = static_cast<TSMICell*>(cols->List()[Column]);
    if (!cell) {
      cell = NewCell();
      try {
        cols->Put(Column, cell);
      } catch (...) {
        delete cell;
        throw;
      }
    }
  }
  cell->Value = Value;
  cell->Alignment = Alignment;
  cell->FormatIndex = FormatIndex;
  if (CountFromCells) {
    if (ColCount <= Column) ColCount = Column + 1;
    if (RowCount <= Row) RowCount = Row + 1;
  }
}

void SetCellValue(TSpreadSheetCells* Cells, int Column, int Row, const Variant& Value,
                  TAlignment Alignment, int FormatIndex) {
  Cells->Store(Column, Row, Value, Alignment, FormatIndex);
}

// ---- sheets -------------------------------------------------------------------------------------
TSpreadSheet::TSpreadSheet(TComponent* AOwner)
    : TComponent(AOwner), cells_(std::make_unique<TSpreadSheetCells>()),
      columnWidths_(std::make_unique<TList>()) {}

TSpreadSheet::~TSpreadSheet() = default;

int TSpreadSheet::ColumnWidth(int Column) const {
  return int(reinterpret_cast<intptr_t>(ItemOrNil(columnWidths_.get(), Column)));
}

void TSpreadSheet::SetColumnWidth(int Column, int Width) {
  if (Column < 0) return;
  if (columnWidths_->Count() <= Column) columnWidths_->SetCount(Column + 1);
  columnWidths_->Put(Column, reinterpret_cast<void*>(intptr_t(Width)));
}

TSpreadSheets::~TSpreadSheets() {
  Clear();
}

int TSpreadSheets::AddSheet() {
  auto sheet = std::make_unique<TSpreadSheet>(nullptr);
  sheet->SheetCaption = AnsiToWide(SDefaultSheetName() + IntToStr(Count() + 1));
  const int index = Add(sheet.get());
  sheet.release();
  return index;
}

TSpreadSheet* TSpreadSheets::GetSheet(int Index) {
  if (Index < 0) Index = 0;
  if (Index >= Count()) Index = AddSheet();
  return Sheet(Index);
}

void TSpreadSheets::DeleteSheet(int Index) {
  delete Sheet(Index);
  Delete(Index);
}

void TSpreadSheets::Clear() {
  for (int i = Count() - 1; i >= 0; --i)
    delete static_cast<TSpreadSheet*>(List()[i]);
  TList::Clear();
}

int SheetIndexByName(const TSpreadSheets* Sheets, const WideString& Name) {
  if (!Sheets) return -1;
  for (int i = 0; i < Sheets->Count(); ++i)
    if (Sheets->Sheet(i)->SheetCaption == Name) return i;
  return -1;
}

void TSMRange::Assign(TPersistent* Source) {
  if (auto* range = dynamic_cast<TSMRange*>(Source)) {
    FirstRow = range->FirstRow;
    LastRow = range->LastRow;
    FirstCol = range->FirstCol;
    LastCol = range->LastCol;
    return;
  }
  TPersistent::Assign(Source);
}

// ---- readers ------------------------------------------------------------------------------------
TCustomSpreadSheetFile::TCustomSpreadSheetFile(TComponent* AOwner)
    : TComponent(AOwner), range_(std::make_unique<TSMRange>()) {}

TCustomSpreadSheetFile::~TCustomSpreadSheetFile() = default;

TSpreadSheetFile::TSpreadSheetFile(TComponent* AOwner)
    : TCustomSpreadSheetFile(AOwner), sheets_(std::make_unique<TSpreadSheets>()) {}

TSpreadSheetFile::~TSpreadSheetFile() {
  sheets_.reset(); // the sheets go before the range, as they were made after it
}

WideString TSpreadSheetFile::AnsiToWideName(const AnsiString& Name) {
  return AnsiToWide(Name);
}

void TSpreadSheetFile::PrepareLoad() {
  sheets_->Clear();
  if (!OnDimensions) OnDimensions = TOnDimensions(this, &TSpreadSheetFile::DefaultDimensions);
  if (!OnCellValue) OnCellValue = TOnCellValue(this, &TSpreadSheetFile::DefaultCellValue);
  if (!OnGetCellValue)
    OnGetCellValue = TOnGetCellValue(this, &TSpreadSheetFile::DefaultGetCellValue);
  if (!OnSheet) OnSheet = TOnSheet(this, &TSpreadSheetFile::DefaultSheet);
  if (!OnColumnWidth) OnColumnWidth = TOnColumnWidth(this, &TSpreadSheetFile::DefaultColumnWidth);
}

void TSpreadSheetFile::LoadFromFile(const WideString& Name) {
  if (Trim(std::u16string_view(Name)).empty()) throw Exception("File is not defined.");
  const AnsiString name = WideToAnsi(Name);
  if (!FileExists(name)) throw Exception("File is not exists.");
  FileName = name;
  PrepareLoad();
}

void TSpreadSheetFile::LoadFromStream(TStream&) {
  PrepareLoad();
}

void TSpreadSheetFile::ReportLoadProgress(int Position, int TotalSize) {
  if (ProgressCallback) ProgressCallback(Position, TotalSize);
  if (OnLoadProgress) OnLoadProgress(this, Position, TotalSize);
}

void TSpreadSheetFile::SetRowStatus(int SheetNo, int RowIndex, TSMIRowStatus Status) {
  if (TSpreadSheetRow* row = sheets_->GetSheet(SheetNo)->Cells()->Row(RowIndex))
    row->Status = Status;
}

void TSpreadSheetFile::DefaultDimensions(TObject*, int SheetNo, int, int LastRow, int,
                                         int LastColumn) {
  TSpreadSheetCells* cells = sheets_->GetSheet(SheetNo)->Cells();
  cells->FileLastRow = LastRow;
  cells->FileLastColumn = LastColumn > Range()->LastCol ? Range()->LastCol : LastColumn;
  if (!cells->CountFromCells) {
    cells->RowCount = cells->FileLastRow;
    cells->ColCount = cells->FileLastColumn;
  }
  // Room for the rows the file announces, so that the row list is not copied again and again
  // as it grows. Only a hint, bounded whatever the file says (the list grows beyond it as rows
  // come).
  const int rows = std::min({LastRow, Range()->LastRow, kAnnouncedRowsLimit - 1}) + 1;
  if (rows > cells->Capacity()) cells->SetCapacity(rows);
}

void TSpreadSheetFile::DefaultGetCellValue(TObject*, int SheetNo, int Row, int Column,
                                           Variant& Value) {
  GetCellValue(sheets_->GetSheet(SheetNo)->Cells(), Column, Row, Value);
}

void TSpreadSheetFile::DefaultSheet(TObject*, const WideString& Caption, int Index, bool& Skip) {
  if (WantedSheet >= 0) Skip = Index != WantedSheet;
  sheets_->Sheet(sheets_->AddSheet())->SheetCaption = Caption;
}

void TSpreadSheetFile::DefaultColumnWidth(TObject*, int SheetNo, int ColumnNo, int Width) {
  sheets_->GetSheet(SheetNo)->SetColumnWidth(ColumnNo, Width);
}

// ---- small routines -----------------------------------------------------------------------------
AnsiString ColumnLetters(int N) {
  AnsiString result;
  while (N > 0) {
    result.insert(result.begin(), char('A' + (N - 1) % 26));
    N = (N - 1) / 26;
  }
  return result;
}

int ColumnIndexFromLetters(const AnsiString& Text, int ColumnCount) {
  int64_t value = 0;
  for (char c : UpperCase(Text)) {
    if (c < 'A' || c > 'Z') return -1;
    value = value * 26 + (c - 'A' + 1);
    if (value > ColumnCount) return -1; // also keeps long texts from overflowing
  }
  if (Text.empty()) value = 1;
  if (value > ColumnCount) return -1;
  return int(value - 1);
}

bool DecodePackedBCD(const TBcd& Bcd, Currency& Value) {
  const int places = Bcd.SignSpecialPlaces & 0x3F;
  const int digits = Bcd.Precision > 64 ? 64 : Bcd.Precision;
  long double number = 0;
  for (int i = 0; i < digits; ++i) {
    const uint8_t byte = Bcd.Fraction[i / 2];
    number = number * 10 + ((i % 2 == 0) ? byte >> 4 : byte & 15);
  }
  if (Bcd.SignSpecialPlaces & 0x80) number = -number;
  number *= std::pow(10.0L, 4 - places);
  const long double rounded = std::nearbyint(number);
  // The fixed-point form holds a signed 64-bit count of ten-thousandths; beyond it the
  // conversion is invalid.
  if (!std::isfinite(rounded) || rounded >= 9223372036854775808.0L ||
      rounded < -9223372036854775808.0L)
    return false;
  Value = Currency::FromRaw(int64_t(rounded));
  return true;
}

bool PackedBCDToFloat(const uint8_t* Field, int Length, double& Value) {
  if (!Field || Length < 0) return false;
  const uint8_t head = Field[0];
  const bool negative = head >= 64 && head <= 127;
  const int places = head & 0x3F;
  AnsiString text(size_t(Length) + 1, '0');
  text[0] = negative ? '-' : '+';
  // Positions 2, 3, ... (1-based) take the nibbles in order while they fit.
  size_t position = 1;
  for (int i = 1; i < 16 && position < text.size(); ++i) {
    const uint8_t byte = negative ? uint8_t(~Field[i]) : Field[i];
    for (int nibble : {byte >> 4, byte & 15}) {
      if (position >= text.size()) break;
      text[position++] = char('0' + nibble);
    }
  }
  const int dot = Length - places + 2; // 1-based insert position
  if (dot >= 1 && dot <= int(text.size())) text.insert(size_t(dot - 1), 1, '.');
  // The text is made here with "." whatever the process-wide decimal separator is.
  const char* first = text.data() + (text[0] == '+' ? 1 : 0);
  const char* last = text.data() + text.size();
  double value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end != last) return false;
  Value = value;
  return true;
}

TDateTime JulianDayToDate(int JD) {
  int64_t l = int64_t(JD) + 68569;
  const int64_t n = 4 * l / 146097;
  l = l - (146097 * n + 3) / 4;
  const int64_t i = 4000 * (l + 1) / 1461001;
  l = l - 1461 * i / 4 + 31;
  const int64_t j = 80 * l / 2447;
  const int64_t day = l - 2447 * j / 80;
  l = j / 11;
  const int64_t month = j + 2 - 12 * l;
  const int64_t year = 100 * (n - 49) + i + l;
  return EncodeDate(int(year), int(month), int(day));
}
