#pragma once
// The workbook reader: Excel workbooks of the BIFF2 to BIFF8 generations, as plain record
// streams (BIFF2-4) or as the workbook stream of a compound document (BIFF5-8), loaded into the
// cell model of SMCells. Records are handled as they are read, never kept.
#include "import/ImpCnst.h"
#include "import/SMCells.h"
#include "import/SMI_Sum.h"
#include "platform/rtl/StringLists.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace compound {
class CompoundFile;
}

enum TExcelVersion {
  evUnknown,
  evExcel2,
  evExcel3,
  evExcel4,
  evExcel5,
  evExcel7,
  evExcel8,
  evExcel9,
  evExcel12
};
inline constexpr TEnumNames<TExcelVersion> kExcelVersionNames{
    "TExcelVersion",
    "evUnknown, evExcel2, evExcel3, evExcel4, evExcel5, evExcel7, evExcel8, evExcel9, evExcel12"};

// One XF record: the list index is the XF index that cell records refer to.
class TXLSFormat : public TObject {
  RP_DECLARE_CLASS(TXLSFormat)
public:
  AnsiString FormatText; // empty for XF records
  int FormatIndex = 0;   // into FormatStrings
  int FontIndex = 0;
  bool IsDate = false;   // set only for entries made with a format text
  uint8_t Alignment = 0; // horizontal alignment 0-7 as in the XF record
  uint8_t Reserved = 0;
};

// One NAME record. Nothing in the system reads them.
class TXLSName : public TObject {
  RP_DECLARE_CLASS(TXLSName)
public:
  AnsiString Name;
  AnsiString Definition; // the definition bytes taken as text
  int Options = 0;
};

// One SHRFMLA record met after a FORMULA record. Nothing in the system reads them.
class TXLSSharedFormula : public TObject {
  RP_DECLARE_CLASS(TXLSSharedFormula)
public:
  uint16_t FirstRow = 0;
  uint16_t LastRow = 0;
  uint8_t FirstCol = 0;
  uint8_t LastCol = 0;
  uint16_t FormulaLength = 0;
  std::vector<uint8_t> Formula;
};

// One FONT record. The reader keeps what the record says; nothing in the system reads it, so
// it is a plain record here rather than a drawing font of the GUI layer.
class TXLSFont : public TObject {
  RP_DECLARE_CLASS(TXLSFont)
public:
  AnsiString Name;
  int Size = 0; // points
  bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
  uint8_t Charset = 0;
  int Color = 0; // $00BBGGRR
};

using TSMIOnPasswordEvent = TEvent<void(TObject* Sender, AnsiString& APassword, bool& Continue)>;

// The record stream the reader walks: a window onto the workbook stream of a compound document
// (without a copy where the container allows) or onto a plain file read in blocks. Reads never
// go past the end.
class TBiffInput {
public:
  virtual ~TBiffInput();
  // Up to Count bytes; fewer only at the end.
  size_t Read(void* Buffer, size_t Count) {
    if (size_t(end_ - next_) >= Count) { // the common case: a small read inside the window
      if (Count) std::memcpy(Buffer, next_, Count);
      next_ += Count;
      return Count;
    }
    return ReadSlow(Buffer, Count);
  }
  // The next Count bytes, moved past: where they lie inside the window, a pointer into it (valid
  // until the next read or seek), otherwise copied into Scratch (room for Count bytes). Null when
  // fewer than Count bytes remain (the position is then at the end).
  const uint8_t* Take(size_t Count, uint8_t* Scratch) {
    if (size_t(end_ - next_) >= Count) {
      const uint8_t* bytes = next_;
      next_ += Count;
      return bytes;
    }
    return ReadSlow(Scratch, Count) == Count ? Scratch : nullptr;
  }
  // The bytes that can be read from the position on without a copy (Available of them, maybe
  // none): for readers that look at what comes before deciding how much to take. Skip then moves
  // past Count <= Available of them.
  const uint8_t* Peek(size_t& Available) const {
    Available = size_t(end_ - next_);
    return next_;
  }
  void Skip(size_t Count) { next_ += Count; }
  // False (position unchanged) outside 0..Size.
  bool Seek(int64_t Position);
  int64_t Position() const { return windowStart_ + (next_ - window_); }
  int64_t Size() const { return size_; }

protected:
  explicit TBiffInput(int64_t Size) : size_(Size < 0 ? 0 : Size) {}
  // Makes the bytes from Position on readable: at most MaxCount of them (at least one), their
  // number in Count. Null at the end or when they cannot be read. The bytes stay valid until the
  // next call.
  virtual const uint8_t* RawWindow(int64_t Position, size_t MaxCount, size_t& Count) = 0;

private:
  bool Fill();
  size_t ReadSlow(void* Buffer, size_t Count);
  int64_t size_;
  const uint8_t* window_ = nullptr; // the readable bytes: window_ .. end_, from windowStart_ on
  const uint8_t* next_ = nullptr;
  const uint8_t* end_ = nullptr;
  int64_t windowStart_ = 0;
};

class TCustomMSExcel : public TSpreadSheetFile {
  RP_DECLARE_CLASS(TCustomMSExcel)
public:
  explicit TCustomMSExcel(TComponent* AOwner);
  ~TCustomMSExcel() override;

  void PrepareLoad() override;

  TSMISummaryInformation* SummaryInformation() const { return summaryInformation_.get(); }
  // Copies the given object's values.
  void SetSummaryInformation(TSMISummaryInformation* Value);
  TObjectList* Fonts() const { return fonts_.get(); }           // of TXLSFont
  TObjectList* FormatList() const { return formatList_.get(); } // of TXLSFormat
  TStringList* FormatStrings() const { return formatStrings_.get(); }
  // One entry per BOUNDSHEET record: the sheet name, with the stream offset of the sheet's
  // BOF record as the entry's object.
  TWideStrings* SheetNames() const { return sheetNames_.get(); }
  TWideStrings* SharedStrings() const { return sharedStrings_.get(); }

  TExcelVersion Version = evExcel12;
  // The 0-based number of the worksheet being read; -1 before the first one.
  int SheetIndex = -1;
  bool ParseVBA = false;
  AnsiString MacroText;
  bool ReadDrawings = false;

private:
  std::unique_ptr<TSMISummaryInformation> summaryInformation_;
  std::unique_ptr<TObjectList> fonts_;
  std::unique_ptr<TObjectList> formatList_;
  std::unique_ptr<TStringList> formatStrings_;
  std::unique_ptr<TWideStrings> sheetNames_;
  std::unique_ptr<TWideStrings> sharedStrings_;
};

// The record kinds the reader knows, by their type numbers (BIFF2-8). A trailing digit names the
// older generation of a record whose layout changed.
namespace biff_record {
enum : uint16_t {
  Blank2 = 0x0001,
  Integer2 = 0x0002,
  Number2 = 0x0003,
  Label2 = 0x0004,
  BoolErr2 = 0x0005,
  Formula2 = 0x0006,
  String2 = 0x0007,
  Eof = 0x000A,
  Name2 = 0x0018,
  Format2 = 0x001E,
  DateMode = 0x0022,
  ColWidth2 = 0x0024,
  FilePass = 0x002F,
  Font2 = 0x0031,
  Continue = 0x003C,
  CodePage = 0x0042,
  Xf2 = 0x0043,
  Obj = 0x005D,
  ColInfo = 0x007D,
  Rk4 = 0x007E,
  BoundSheet = 0x0085,
  SharedFormula2 = 0x00BC,
  MulRk = 0x00BD,
  MulBlank = 0x00BE,
  DbCell = 0x00D7,
  Xf = 0x00E0,
  DrawingGroup = 0x00EB,
  Drawing = 0x00EC,
  Sst = 0x00FC,
  LabelSst = 0x00FD,
  Excel9 = 0x01C0,
  Dimensions = 0x0200,
  Blank = 0x0201,
  Number = 0x0203,
  Label = 0x0204,
  BoolErr = 0x0205,
  Formula3 = 0x0206,
  String = 0x0207,
  Row = 0x0208,
  Name = 0x0218,
  Font = 0x0231,
  Xf3 = 0x0243,
  Rk = 0x027E,
  Formula = 0x0406,
  Format = 0x041E,
  Xf4 = 0x0443,
  SharedFormula = 0x04BC,
};
} // namespace biff_record

// How a workbook's texts are stored: 8-bit in the file's code page (BIFF2-7), 16-bit with a
// length in bytes where a text's bytes show it (BIFF5 that declares code page 1200), or BIFF8's
// (8- or 16-bit, an option byte before the characters, a length in characters).
enum class TBiffTextKind { Ansi, Utf16Bytes, Biff8 };

class TMSExcel : public TCustomMSExcel {
  RP_DECLARE_CLASS(TMSExcel)
public:
  explicit TMSExcel(TComponent* AOwner);
  ~TMSExcel() override;

  bool IsProtected() override { return ProtectedSeen; }
  void PrepareLoad() override;
  using TSpreadSheetFile::LoadFromFile;
  void LoadFromFile(const WideString& Name) override;
  // Compound documents only; a plain BIFF stream cannot be loaded this way.
  void LoadFromStream(TStream& Stream) override;

  // Walk a compound document / a plain BIFF stream (after PrepareLoad).
  void ReadStorage(compound::CompoundFile& Storage);
  void ReadBiffStream(TStream& Stream);

  int MaxRecordSize() const { return Version < evExcel8 ? 2080 : 8224; }
  // Takes the version from a BOF record; raises "File is not a Excel file" for a BOF of an
  // unknown version, and for any other record when MustBeBof is set.
  void CheckBof(TBiffInput* Stream, bool ReadHeader, bool MustBeBof);
  // Handles the record in RecordHeader/RecordBuffer. Stream is the record stream (for records
  // that read on: SST, FORMULA with STRING and SHRFMLA), or null. True for the record types the
  // reader knows, whether or not they produced anything.
  bool HandleRecord(TBiffInput* Stream);
  // Reports one cell of the current record: row at offset 0, column at offset 2 (plus
  // ColumnOffset), alignment from the BIFF2 attribute byte at AttributePos (when > 0) or from
  // the XF.
  void EmitCellValue(int ColumnOffset, int XFIndex, int AttributePos, const Variant& Value);
  WideString ReadShortString(int Pos, int Count, bool Compressed) const;
  WideString ReadCharBytes(int Pos, int Options, int ByteCount) const;
  void AddFormat(bool IsFormatText, const AnsiString& Text, int Alignment, int FontIndex,
                 int Index);
  bool IsDateXF(int XFIndex);
  static AnsiString ErrorCodeText(int Code);
  static int PaletteColor(int Index);
  bool RequestPassword();
  void ReadContinueHeader(TBiffInput* Stream);

  AnsiString Password;
  TSMIOnPasswordEvent OnPassword;

  TBIFFRecordHeader RecordHeader;
  // The current record's bytes as handlers see them. Cell records that go to the default cell
  // handler are read where the stream holds them and are not copied here.
  TByteArray RecordBuffer{};
  int64_t StreamPosition = 0;
  bool ProtectedSeen = false;
  int MaxRowSeen = 0;
  int MaxColSeen = 0;
  bool DimensionsSeen = false;
  int DimLastRow = 0;
  int DimLastCol = 0;
  // Set by a DATEMODE record: the file counts days from 1904-01-01.
  bool DateMode1904 = false;
  TObjectList* NameList() const { return nameList_.get(); }             // of TXLSName
  TObjectList* SharedFormulas() const { return sharedFormulas_.get(); } // of TXLSSharedFormula

private:
  class SheetWalker;
  struct RecordView;
  void ReadRecordStream(TBiffInput& Input, bool WithSheets);
  bool ReadRecordData(TBiffInput& Input);
  bool DispatchRecord(TBiffInput* Stream);
  // Called inside the handler of an error of one record: raises it again unless OnErrorProcess
  // lets it pass (the load then goes on with the next record).
  void PassRecordError(Exception& Error);
  static bool IsCellRecord(uint16_t Type) {
    switch (Type) {
    case biff_record::Blank2:   // BLANK (BIFF2)
    case biff_record::Blank:    // BLANK
    case biff_record::MulBlank: // MULBLANK
    case biff_record::Integer2: // INTEGER (BIFF2)
    case biff_record::Number2:  // NUMBER (BIFF2)
    case biff_record::Number:   // NUMBER
    case biff_record::Rk4:      // RK (BIFF2-4)
    case biff_record::Rk:       // RK
    case biff_record::MulRk:    // MULRK
    case biff_record::Label2:   // LABEL (BIFF2)
    case biff_record::Label:    // LABEL
    case biff_record::LabelSst: // LABELSST
    case biff_record::BoolErr2: // BOOLERR (BIFF2)
    case biff_record::BoolErr:  // BOOLERR
      return true;
    default:
      return false;
    }
  }
  // Notes whether the cell handler is the default one (cells then go to the model directly) and
  // which of the per-record handlers are set.
  void NoteHandlers() {
    defaultCellHandler_ = OnCellValue == defaultCellValue_;
    progressHandler_ = ProgressCallback || OnLoadProgress;
    recordHandler_ = bool(OnRecord);
  }
  bool HandleCellRecord(uint16_t Type, const RecordView& r);
  void ReadCellRun(TBiffInput& Input);
  void EmitCell(const RecordView& r, int ColumnOffset, int XFIndex, int AttributePos,
                const Variant& Value);
  void EmitNumber(int ColumnOffset, int XFIndex, double Value);
  void EmitNumberAt(const RecordView& r, int ColumnOffset, int XFIndex, double Value);
  // One per record kind; a trailing digit names the older generation of the record, as in
  // biff_record.
  void HandleBlank2(const RecordView& r);
  void HandleBlank(const RecordView& r);
  void HandleMulBlank(const RecordView& r);
  void HandleInteger2(const RecordView& r);
  void HandleNumber2(const RecordView& r);
  void HandleNumber(const RecordView& r);
  void HandleRk(const RecordView& r);
  void HandleMulRk(const RecordView& r);
  void HandleLabel2(const RecordView& r);
  void HandleLabel(const RecordView& r);
  void HandleLabelSst(const RecordView& r);
  void HandleBoolErr2(const RecordView& r);
  void HandleBoolErr(const RecordView& r);
  void HandleFormula(TBiffInput* Stream);
  void HandleSharedStrings(TBiffInput* Stream);
  class SstCursor;
  bool ReadSharedStringInPlace(SstCursor& cursor, WideTextArena* arena);
  bool ReadSharedString(SstCursor& cursor, WideTextArena* arena);
  void HandleBoundSheet();
  void HandleDimensions(const RecordView& r);
  void HandleName();
  void HandleFormat2(const RecordView& r);
  void HandleFormat(const RecordView& r);
  void HandleXf2(const RecordView& r);
  void HandleXf3(const RecordView& r);
  void HandleXf(const RecordView& r);
  void HandleFont();
  void HandleColWidth2(const RecordView& r);
  void HandleColInfo(const RecordView& r);
  void HandleRow(const RecordView& r);
  void HandleFilePass();
  void HandleExcel9();
  void HandleDateMode(const RecordView& r);
  void HandleCodePage(const RecordView& r);
  void ReadSummaryStream(compound::CompoundFile& Storage, const std::string& Name,
                         bool DocumentSummary);
  void StartSheet();
  void ChargeRows(int Row) {
    if (Row >= sheetRowsCharged_) ChargeNewRows(Row);
  }
  void ChargeNewRows(int Row);

  std::unique_ptr<TObjectList> nameList_;
  std::unique_ptr<TObjectList> sharedFormulas_;
  // A BIFF5 workbook whose CODEPAGE is 1200: its texts may be 16-bit, their lengths in bytes.
  bool utf16Biff5_ = false;
  TBiffTextKind Texts() const {
    return Version >= evExcel8 ? TBiffTextKind::Biff8
           : utf16Biff5_       ? TBiffTextKind::Utf16Bytes
                               : TBiffTextKind::Ansi;
  }
  // Date flag per format index: -1 not yet known, 0 or 1.
  std::vector<int8_t> dateFormatCache_;
  // Per XF index, what a cell needs from it: bit 0 known, bit 1 date, bits 2-3 alignment, bit 4
  // the date has a day part.
  std::vector<uint8_t> xfCache_;
  // The date format flags of an XF: bit 0 a date format, bit 1 one with a day part.
  int DateFormatFlags(int XFIndex);
  // A date cell's value: the 1904 date system counts from 1904-01-01, 1,462 days after the 1900
  // system's start. Times of day and durations are the same in both systems.
  [[gnu::always_inline]] double DateValue(uint8_t traits, double Value) const {
    return DateMode1904 && (traits & 16) ? Value + 1462 : Value;
  }
  [[gnu::always_inline]] uint8_t XfTraits(int XFIndex) {
    if (size_t(XFIndex) < xfCache_.size() && (xfCache_[size_t(XFIndex)] & 1))
      return xfCache_[size_t(XFIndex)];
    return LearnXfTraits(XFIndex);
  }
  uint8_t LearnXfTraits(int XFIndex);
  // The default cell handler, to call it directly while it is the one installed.
  TOnCellValue defaultCellValue_;
  bool defaultCellHandler_ = false;
  bool progressHandler_ = false;
  bool recordHandler_ = false;
  int formatRecordCount_ = 0;
  // The end of the record the shared-string table is reading, to go on from after an error
  // that the error handler lets pass.
  int64_t sstRecordEnd_ = 0; // BIFF2-3 FORMAT records are numbered by their order
  // Row objects the cell model may still create for this load beyond the rows cells name
  // (see ChargeRows), and the highest row charged in the current sheet.
  int64_t rowBudget_ = 0;
  int sheetRowsCharged_ = 0;
};

// The reader for the XML-based workbook kinds: it reads nothing.
class TMSExcelX : public TCustomMSExcel {
  RP_DECLARE_CLASS(TMSExcelX)
public:
  explicit TMSExcelX(TComponent* AOwner);
  using TSpreadSheetFile::LoadFromFile;
  void LoadFromFile(const WideString& Name) override;
  void LoadFromStream(TStream& Stream) override;
};

// True when the format text has the date letters "dd", "mm" or "yy" outside quoted text,
// escaped characters and bracketed parts (so 0 "mm" is a number format).
bool IsDateFormatText(const AnsiString& Text);
// True when a (lower-case) date format shows a calendar date, not only a time of day or a
// duration ("h:mm", "mm:ss", "[h]:mm:ss"): only such values move with the 1904 date system.
bool FormatHasDayPart(const AnsiString& Text);
// The RK number encoding.
inline double DecodeRK(uint32_t RK) {
  double value;
  if (RK & 2) {
    value = double(int32_t(RK) >> 2);
  } else {
    const uint64_t bits = uint64_t(RK & 0xFFFFFFFCu) << 32;
    std::memcpy(&value, &bits, sizeof value);
  }
  return (RK & 1) ? value / 100 : value;
}
// BIFF2 attribute byte: 3 -> right, bit 1 -> centre, else left.
TAlignment Biff2Alignment(uint8_t A);
