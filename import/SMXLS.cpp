#include "import/SMXLS.h"

#include "import/CompoundFile.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/ScopeGuard.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// BIFF2-8 worksheets have 256 columns; a column number beyond them would only make the row's
// cell list grow for nothing.
constexpr int kLastBiffColumn = 255;

inline uint16_t U16(const uint8_t* p) {
  return uint16_t(p[0] | p[1] << 8);
}
inline uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline double F64(const uint8_t* p) {
  uint64_t bits = uint64_t(U32(p)) | uint64_t(U32(p + 4)) << 32;
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}
inline int ClampToInt(uint32_t value) {
  return value > uint32_t(INT_MAX) ? INT_MAX : int(value);
}

// BIFF8 stores 8-bit ("compressed") strings as the low bytes of UTF-16, i.e. Latin-1; earlier
// versions store 8-bit text in the system's ANSI code page.
void AppendLatin1(WideString& target, const uint8_t* bytes, size_t count) {
  const size_t start = target.size();
  target.resize(start + count);
  for (size_t i = 0; i < count; ++i)
    target[start + i] = char16_t(bytes[i]);
}
void AppendUtf16(WideString& target, const uint8_t* bytes, size_t chars) {
  const size_t start = target.size();
  target.resize(start + chars);
  for (size_t i = 0; i < chars; ++i)
    target[start + i] = char16_t(U16(bytes + 2 * i));
}
// The characters of a shared string into its text: a workbook's table holds a hundred thousand
// of them, most a few dozen 8-bit characters long. 8-bit characters are widened sixteen (or eight,
// or four) at a time, the last group overlapping the one before instead of a character-by-character
// tail; no byte outside the source or the target is touched.
void WidenLatin1(char16_t* target, const uint8_t* bytes, size_t count) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  auto widen16 = [&](size_t at) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target + at), _mm_unpacklo_epi8(b, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target + at + 8), _mm_unpackhi_epi8(b, zero));
  };
  auto widen8 = [&](size_t at) {
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + at));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target + at), _mm_unpacklo_epi8(b, zero));
  };
  auto widen4 = [&](size_t at) {
    int32_t four;
    std::memcpy(&four, bytes + at, 4);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(target + at),
                     _mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero));
  };
  if (count >= 16) {
    size_t at = 0;
    for (; at + 16 <= count; at += 16)
      widen16(at);
    if (at < count) widen16(count - 16);
    return;
  }
  if (count >= 8) {
    widen8(0);
    widen8(count - 8);
    return;
  }
  if (count >= 4) {
    widen4(0);
    widen4(count - 4);
    return;
  }
#endif
  for (size_t i = 0; i < count; ++i)
    target[i] = char16_t(bytes[i]);
}

WideString AnsiText(const uint8_t* bytes, size_t count) {
  return AnsiToWide(std::string_view(reinterpret_cast<const char*>(bytes), count));
}

const char* const kBuiltInFormats[50] = {"General",
                                         "0",
                                         "0.00",
                                         "#,##0",
                                         "#,##0.00",
                                         "($#,##0_);($#,##0)",
                                         "($#,##0_);[Red]($#,##0)",
                                         "($#,##0.00_);($#,##0.00)",
                                         "($#,##0.00_);[Red]($#,##0.00)",
                                         "0%",
                                         "0.00%",
                                         "0.00E+00",
                                         "# ?/?",
                                         "# ?\?/?\?",
                                         "m/d/yy",
                                         "d-mmm-yy",
                                         "d-mmm",
                                         "mmm-yy",
                                         "h:mm AM/PM",
                                         "h:mm:ss AM/PM",
                                         "h:mm",
                                         "h:mm:ss",
                                         "m/d/yy h:mm",
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         "(#,##0_);(#,##0)",
                                         "(#,##0_);[Red](#,##0)",
                                         "(#,##0.00_);(#,##0.00)",
                                         "(#,##0.00_);[Red](#,##0.00)",
                                         "_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)",
                                         "_($* #,##0_);_($* (#,##0);_($* \"-\"_);_(@_)",
                                         "_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)",
                                         "_($* #,##0.00_);_($* (#,##0.00);_($* \"-\"??_);_(@_)",
                                         "mm:ss",
                                         "[h]:mm:ss",
                                         "mm:ss.0",
                                         "##0.0E+0",
                                         "@"};

// The size of the windows a record stream is read in. A damaged sector chain ends the stream
// at the start of the window that holds it.
constexpr size_t kWindowSize = 65536;

// The record stream over a stream of a compound document: its bytes are read where the
// container holds them, without a copy when their sectors are contiguous.
class CompoundInput : public TBiffInput {
public:
  explicit CompoundInput(std::unique_ptr<compound::CompoundStream> stream)
      : TBiffInput(stream->Size()), stream_(std::move(stream)) {}

protected:
  const uint8_t* RawWindow(int64_t Position, size_t MaxCount, size_t& Count) override {
    Count = 0;
    if (stream_->Position() != Position && !stream_->Seek(Position)) return nullptr;
    const size_t n = size_t(std::min<int64_t>(int64_t(MaxCount), stream_->Size() - Position));
    const uint8_t* bytes = n ? stream_->ReadView(n) : nullptr;
    if (bytes) Count = n;
    return bytes;
  }

private:
  std::unique_ptr<compound::CompoundStream> stream_;
};

// The record stream over a platform stream (plain BIFF files), read in blocks.
class PlatformInput : public TBiffInput {
public:
  explicit PlatformInput(TStream& stream) : TBiffInput(stream.Size()), stream_(stream) {}

protected:
  const uint8_t* RawWindow(int64_t Position, size_t MaxCount, size_t& Count) override {
    Count = 0;
    if (rawPosition_ != Position) {
      if (stream_.Seek(Position, soBeginning) != Position) return nullptr;
      rawPosition_ = Position;
    }
    if (buffer_.size() < MaxCount) buffer_.resize(MaxCount);
    const int64_t n = stream_.Read(buffer_.data(), int64_t(MaxCount));
    if (n <= 0) return nullptr;
    rawPosition_ += n;
    Count = size_t(n);
    return buffer_.data();
  }

private:
  TStream& stream_;
  std::vector<uint8_t> buffer_;
  int64_t rawPosition_ = -1; // where the stream stands (-1: not known yet)
};

} // namespace

// ---- class information --------------------------------------------------------------------------
RP_IMPLEMENT_CLASS(TXLSFormat, TObject) {}
RP_IMPLEMENT_CLASS(TXLSName, TObject) {}
RP_IMPLEMENT_CLASS(TXLSSharedFormula, TObject) {}
RP_IMPLEMENT_CLASS(TXLSFont, TObject) {}
RP_IMPLEMENT_CLASS(TCustomMSExcel, TSpreadSheetFile) {
  using F = TCustomMSExcel;
  c.Property(
      "SummaryInformation", [](F& x) { return x.SummaryInformation(); },
      [](F& x, TSMISummaryInformation* v) { x.SetSummaryInformation(v); });
  c.Property(
      "Version", [](F& x) { return x.Version; }, [](F& x, TExcelVersion v) { x.Version = v; },
      kExcelVersionNames);
  c.Property(
      "SheetIndex", [](F& x) { return x.SheetIndex; }, [](F& x, int v) { x.SheetIndex = v; });
  c.Property(
      "ParseVBA", [](F& x) { return x.ParseVBA; }, [](F& x, bool v) { x.ParseVBA = v; });
}
RP_IMPLEMENT_CLASS(TMSExcel, TCustomMSExcel) {
  c.Property(
      "Password", [](TMSExcel& x) { return x.Password; },
      [](TMSExcel& x, const AnsiString& v) { x.Password = v; });
  c.Event("OnPassword", "TSMIOnPasswordEvent", &TMSExcel::OnPassword);
}
RP_IMPLEMENT_CLASS(TMSExcelX, TCustomMSExcel) {}

// ---- TBiffInput ---------------------------------------------------------------------------------
TBiffInput::~TBiffInput() = default;

bool TBiffInput::Fill() {
  const int64_t position = Position();
  if (position >= size_) return false;
  const size_t wanted = size_t(std::min<int64_t>(int64_t(kWindowSize), size_ - position));
  size_t n = 0;
  const uint8_t* bytes = RawWindow(position, wanted, n);
  if (!bytes) n = 0;
  windowStart_ = position;
  window_ = next_ = bytes;
  end_ = bytes ? bytes + n : nullptr;
  return n > 0;
}

size_t TBiffInput::ReadSlow(void* Buffer, size_t Count) {
  auto* target = static_cast<uint8_t*>(Buffer);
  size_t done = 0;
  while (done < Count) {
    if (next_ == end_ && !Fill()) break;
    const size_t n = std::min(Count - done, size_t(end_ - next_));
    std::memcpy(target + done, next_, n);
    next_ += n;
    done += n;
  }
  return done;
}

bool TBiffInput::Seek(int64_t Position) {
  if (Position < 0 || Position > size_) return false;
  if (Position >= windowStart_ && Position <= windowStart_ + (end_ - window_)) {
    next_ = window_ + (Position - windowStart_);
  } else {
    windowStart_ = Position;
    window_ = next_ = end_ = nullptr;
  }
  return true;
}

// ---- TCustomMSExcel -----------------------------------------------------------------------------
TCustomMSExcel::TCustomMSExcel(TComponent* AOwner)
    : TSpreadSheetFile(AOwner), summaryInformation_(std::make_unique<TSMISummaryInformation>()),
      fonts_(std::make_unique<TObjectList>(true)), formatList_(std::make_unique<TObjectList>(true)),
      formatStrings_(std::make_unique<TStringList>()),
      sheetNames_(std::make_unique<TWideStrings>()),
      sharedStrings_(std::make_unique<TWideStrings>()) {}

TCustomMSExcel::~TCustomMSExcel() = default;

void TCustomMSExcel::SetSummaryInformation(TSMISummaryInformation* Value) {
  summaryInformation_->Assign(Value);
}

void TCustomMSExcel::PrepareLoad() {
  TSpreadSheetFile::PrepareLoad();
  summaryInformation_->Clear();
  MacroText.clear();
  fonts_->Clear();
  SheetIndex = -1;
  sheetNames_->Clear();
  sharedStrings_->Clear();
}

// ---- TMSExcel: the record view ------------------------------------------------------------------
// The bytes of the current record. Every field read goes through Has first, so no handler reads
// past the record (the buffer beyond it holds older records).
struct TMSExcel::RecordView {
  const uint8_t* data;
  size_t size;
  // Inline whatever the compiler thinks of the size of the cell handlers that use them.
  [[gnu::always_inline]] bool Has(size_t offset, size_t count) const {
    return offset <= size && count <= size - offset;
  }
  [[gnu::always_inline]] uint8_t u8(size_t offset) const { return data[offset]; }
  [[gnu::always_inline]] uint16_t u16(size_t offset) const { return U16(data + offset); }
  [[gnu::always_inline]] uint32_t u32(size_t offset) const { return U32(data + offset); }
  [[gnu::always_inline]] double f64(size_t offset) const { return F64(data + offset); }
};

namespace {

// Decodes a string of a record: BIFF8 puts an option byte (bit 0: 16-bit characters) before
// the characters, earlier versions store 8-bit ANSI text. Characters beyond the record are not
// there and are not read.
// Writers of BIFF5 that declare code page 1200 do not agree: some store 16-bit texts (lengths in
// bytes), others (gnumeric) 8-bit ones all the same. A 16-bit text has an even length and, unless
// it is written in a script beyond the first 256 characters only, a zero high byte somewhere; an
// 8-bit text has no zero bytes.
bool LooksLikeUtf16(const uint8_t* bytes, size_t count) {
  if (count == 0 || count % 2 != 0) return false;
  for (size_t i = 1; i < count; i += 2)
    if (bytes[i] == 0) return true;
  return false;
}

WideString DecodeShortString(const uint8_t* data, size_t size, size_t pos, size_t count,
                             bool compressed, TBiffTextKind kind) {
  WideString result;
  if (pos > size) return result;
  const bool biff8 = kind == TBiffTextKind::Biff8;
  if (biff8) {
    if (pos == size) return result;
    ++pos; // the option byte
  }
  if (compressed || !biff8) {
    const size_t n = std::min(count, size - pos);
    if (kind == TBiffTextKind::Utf16Bytes && LooksLikeUtf16(data + pos, n)) {
      AppendUtf16(result, data + pos, n / 2);
      return result;
    }
    if (!biff8) return AnsiText(data + pos, n);
    AppendLatin1(result, data + pos, n);
  } else {
    AppendUtf16(result, data + pos, std::min(count, (size - pos) / 2));
  }
  return result;
}

} // namespace

// ---- TMSExcel -----------------------------------------------------------------------------------
TMSExcel::TMSExcel(TComponent* AOwner)
    : TCustomMSExcel(AOwner), nameList_(std::make_unique<TObjectList>(true)),
      sharedFormulas_(std::make_unique<TObjectList>(true)),
      defaultCellValue_(this, &TSpreadSheetFile::DefaultCellValue) {
  Version = evUnknown;
}

TMSExcel::~TMSExcel() = default;

void TMSExcel::PrepareLoad() {
  TCustomMSExcel::PrepareLoad();
  ProtectedSeen = false;
  FormatList()->Clear();
  FormatStrings()->Clear();
  nameList_->Clear();
  sharedFormulas_->Clear();
  for (int i = 0; i < 50; ++i)
    FormatStrings()->Add(kBuiltInFormats[i] ? kBuiltInFormats[i] : "");
  dateFormatCache_.clear();
  xfCache_.clear();
  formatRecordCount_ = 0;
  DateMode1904 = false;
  utf16Biff5_ = false;
  DimensionsSeen = false;
  DimLastRow = DimLastCol = MaxRowSeen = MaxColSeen = 0;
  rowBudget_ = 0;
  sheetRowsCharged_ = 0;
}

void TMSExcel::LoadFromFile(const WideString& Name) {
  TSpreadSheetFile::LoadFromFile(Name);
  const std::string native = ToNativePath(FileName);
  if (compound::CompoundFile::IsCompoundFile(native)) {
    auto storage = compound::CompoundFile::OpenFile(native);
    ReadStorage(*storage);
    return;
  }
  TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  ReadBiffStream(file);
}

void TMSExcel::LoadFromStream(TStream& Stream) {
  PrepareLoad();
  // The bytes from the current position on; the buffer grows with what arrives rather than
  // with what Size promises.
  std::vector<uint8_t> bytes;
  const int64_t expected = Stream.Size() - Stream.Position();
  if (expected > 0) bytes.reserve(size_t(std::min<int64_t>(expected, int64_t(1) << 24)));
  uint8_t chunk[65536];
  for (;;) {
    const int64_t n = Stream.Read(chunk, sizeof chunk);
    if (n <= 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  auto storage = compound::CompoundFile::OpenMemory(bytes.data(), bytes.size());
  bytes = std::vector<uint8_t>(); // the container keeps its own copy
  ReadStorage(*storage);
}

void TMSExcel::ReadStorage(compound::CompoundFile& Storage) {
  std::string workbook;
  for (const std::string& name : Storage.Names()) {
    const AnsiString upper = UpperCase(name);
    if (upper == "WORKBOOK")
      workbook = name;
    else if (upper == "BOOK") {
      if (workbook.empty()) workbook = name;
    } else if (name == "\005SummaryInformation")
      ReadSummaryStream(Storage, name, false);
    else if (name == "\005DocumentSummaryInformation")
      ReadSummaryStream(Storage, name, true);
  }
  if (workbook.empty()) workbook = "Workbook";
  Version = workbook == "Book" ? evExcel7 : evExcel8;
  auto stream = Storage.OpenStream(workbook);
  if (!stream) throw Exception("File is not valid Excel Workbook");
  CompoundInput input(std::move(stream));
  ReadRecordStream(input, true);
}

void TMSExcel::ReadSummaryStream(compound::CompoundFile& Storage, const std::string& Name,
                                 bool DocumentSummary) {
  // The properties are informational: a damaged property set is passed over rather than
  // failing a workbook whose cells are intact.
  auto stream = Storage.OpenStream(Name);
  if (!stream) return;
  std::vector<uint8_t> data;
  uint8_t chunk[4096];
  for (size_t n; (n = stream->Read(chunk, sizeof chunk)) > 0;)
    data.insert(data.end(), chunk, chunk + n);
  const size_t size = data.size();
  auto has = [&](size_t offset, size_t count) { return offset <= size && count <= size - offset; };
  if (!has(44, 4)) return;
  const size_t section = U32(&data[44]);
  if (!has(section, 8)) return;
  const size_t count = U32(&data[section + 4]);
  for (size_t i = 0; i < count && has(section + 8 + 8 * i, 8); ++i) {
    const uint8_t* pair = &data[section + 8 + 8 * i];
    const uint32_t id = U32(pair);
    const size_t at = section + size_t(U32(pair + 4));
    if (at < section || !has(at, 4)) continue;
    switch (U32(&data[at])) {
    case 3: // VT_I4
      if (has(at + 4, 4)) SummaryInformation()->SetProperty(id, &data[at + 4], 4, DocumentSummary);
      break;
    case 30: // VT_LPSTR
      if (has(at + 4, 4)) {
        const size_t length = std::min<size_t>(U32(&data[at + 4]), size - std::min(size, at + 8));
        if (has(at + 8, length))
          SummaryInformation()->SetProperty(id, data.data() + at + 8, length, DocumentSummary);
      }
      break;
    case 64: // VT_FILETIME
      if (has(at + 4, 8)) SummaryInformation()->SetProperty(id, &data[at + 4], 8, DocumentSummary);
      break;
    default:
      break;
    }
  }
}

void TMSExcel::ReadBiffStream(TStream& Stream) {
  DimensionsSeen = false;
  DimLastRow = DimLastCol = MaxRowSeen = MaxColSeen = 0;
  PlatformInput input(Stream);
  input.Seek(0);
  CheckBof(&input, true, true);
  input.Seek(0);
  ReadRecordStream(input, false);
  if (!(DimensionsSeen && DimLastRow >= MaxRowSeen && DimLastCol >= MaxColSeen) && OnDimensions)
    OnDimensions(this, SheetIndex, 0, MaxRowSeen + 1, 0, MaxColSeen + 1);
}

void TMSExcel::CheckBof(TBiffInput* Stream, bool ReadHeader, bool MustBeBof) {
  if (ReadHeader) {
    uint8_t header[4];
    if (!Stream || Stream->Read(header, 4) < 4) throw Exception("File is not a Excel file");
    RecordHeader.RecordType = U16(header);
    RecordHeader.Length = U16(header + 2);
  }
  const uint16_t type = RecordHeader.RecordType;
  if ((type & 0xFF) != 0x09) {
    if (MustBeBof) throw Exception("File is not a Excel file");
    return;
  }
  switch (type >> 8) {
  case 0x00:
    Version = evExcel2;
    break;
  case 0x02:
    Version = evExcel3;
    break;
  case 0x04:
    Version = evExcel4;
    break;
  case 0x08:
    Version = evExcel5;
    break;
  default:
    throw Exception("File is not a Excel file");
  }
}

bool TMSExcel::ReadRecordData(TBiffInput& Input) {
  const uint16_t length = RecordHeader.Length;
  return Input.Read(RecordBuffer.data(), length) == length;
}

// The record loop of both containers. With sheets (compound documents) it follows the sheet
// structure: each BOF is matched to its BOUNDSHEET entry by its stream offset, so that chart
// sheets listed before a worksheet shift neither the caption nor the sheet skipped to; a BOF
// that matches no entry inside a sheet opens an embedded substream (an embedded chart), whose
// records are passed over up to its own EOF.
// The sheet structure of a compound document as the record loop meets its BOF and EOF records.
class TMSExcel::SheetWalker {
public:
  explicit SheetWalker(TMSExcel& owner) : owner_(owner) {}
  // Inside a sheet passed over, only the sheet structure counts.
  bool skip = false;
  // An EOF that no handler took; false when the reading ends (the last listed sheet is done).
  bool SubstreamEnds();
  // A BOF that no handler took, its data in RecordBuffer; false when the reading ends.
  bool SubstreamBegins(TBiffInput& Input, int64_t headerPosition, uint16_t length, int64_t size);

private:
  TMSExcel& owner_;
  int entry_ = -1;              // the BOUNDSHEET entry of the current sheet
  int depth_ = 0;               // open substreams (BOF without EOF yet)
  std::vector<char> outerSkip_; // skip states of the substreams that embed the current one
  std::unordered_map<uint32_t, int> entryByOffset_;
  int entriesMapped_ = 0;
};

bool TMSExcel::SheetWalker::SubstreamEnds() {
  if (depth_ > 1) { // an embedded substream ends; its sheet goes on
    --depth_;
    skip = outerSkip_.empty() ? skip : outerSkip_.back() != 0;
    if (!outerSkip_.empty()) outerSkip_.pop_back();
    return true;
  }
  depth_ = 0;
  outerSkip_.clear();
  return !(entry_ >= 0 && entry_ >= owner_.SheetNames()->Count() - 1);
}

bool TMSExcel::SheetWalker::SubstreamBegins(TBiffInput& Input, int64_t headerPosition,
                                            uint16_t length, int64_t size) {
  TWideStrings* names = owner_.SheetNames();
  if (entriesMapped_ != names->Count()) {
    entryByOffset_.clear();
    for (int i = names->Count() - 1; i >= 0; --i)
      entryByOffset_[uint32_t(names->GetObject(i))] = i;
    entriesMapped_ = names->Count();
  }
  const auto found = entryByOffset_.find(uint32_t(headerPosition));
  const int matched = found == entryByOffset_.end() ? -1 : found->second;
  if (matched < 0 && depth_ > 0) {
    outerSkip_.push_back(skip);
    ++depth_;
    skip = true;
    return true;
  }
  depth_ = 1;
  outerSkip_.clear();
  const int sheetType = length >= 4 ? U16(owner_.RecordBuffer.data() + 2) : -1;
  if (sheetType == 0x0005) return true; // workbook globals
  entry_ = matched >= 0 ? matched : entry_ + 1;
  if (sheetType != 0x0010 && sheetType != 0x0040) {
    skip = true; // chart, module or dialog sheet: passed over up to the next BOF
    return true;
  }
  ++owner_.SheetIndex;
  owner_.StartSheet();
  skip = false;
  if (owner_.OnSheet) owner_.OnSheet(&owner_, names->Get(entry_), owner_.SheetIndex, skip);
  owner_.NoteHandlers();
  if (!skip) return true;
  if (entry_ >= names->Count() - 1) return false;
  // Straight to the next listed sheet; only forward, so a damaged offset cannot make the
  // loop read the same records again. Otherwise the records are passed over one by one.
  const int64_t next = uint32_t(names->GetObject(entry_ + 1));
  if (next > headerPosition && next < size && Input.Seek(next)) depth_ = 0;
  return true;
}

void TMSExcel::ReadRecordStream(TBiffInput& Input, bool WithSheets) {
  const int64_t size = Input.Size();
  // Rows are created densely in the cell model, so a far row number alone would cost memory
  // the file never paid for; the rows charged to one load are bounded by the stream's size.
  rowBudget_ = 4 * 65536 + size / 2;
  sheetRowsCharged_ = 0;

  SheetWalker sheets(*this);
  bool& skip = sheets.skip;
  // Which handlers are set is looked at again after anything that may run one, so that cell
  // records (which run none while the cell handler is the default one) need not ask each time.
  NoteHandlers();
  auto Progress = [&] {
    if (progressHandler_) {
      DoLoadProgress(int(std::min<int64_t>(StreamPosition, INT_MAX)),
                     int(std::min<int64_t>(size, INT_MAX)));
      NoteHandlers();
    }
  };

  for (;;) {
    const int64_t headerPosition = Input.Position();
    if (!WithSheets && headerPosition >= size) break;
    uint8_t header[4];
    if (Input.Read(header, 4) < 4) break;
    RecordHeader.RecordType = U16(header);
    RecordHeader.Length = U16(header + 2);
    const uint16_t type = RecordHeader.RecordType;
    const uint16_t length = RecordHeader.Length;
    StreamPosition = Input.Position();
    Progress();

    if (type == biff_record::Sst) {
      // The shared string table reads its own data across its CONTINUE records.
      if (skip) {
        if (!Input.Seek(StreamPosition + length)) break;
        continue;
      }
      sstRecordEnd_ = StreamPosition + length;
      DispatchRecord(&Input);
      NoteHandlers();
      if (Input.Position() != sstRecordEnd_ && !Input.Seek(sstRecordEnd_)) break;
      continue;
    }
    if (length > MaxRecordSize()) {
      // Passed over without effect: not dispatched, and not looked at for sheet structure.
      if (!Input.Seek(StreamPosition + length)) break;
      continue;
    }
    if (skip && WithSheets && type != biff_record::Eof && (type & 0xFF) != 0x09) {
      // Inside a sheet passed over only the sheet structure counts.
      if (!Input.Seek(StreamPosition + length)) break;
      continue;
    }
    if (!skip && !recordHandler_ && !progressHandler_ && defaultCellHandler_ &&
        IsCellRecord(type) && length <= MaxRecordSize()) {
      // The cells of a sheet with nothing but the default handlers listening: a run of cell
      // records is read in place, one after the other, as long as they lie in the window.
      if (!Input.Seek(headerPosition)) break;
      ReadCellRun(Input);
      StreamPosition = Input.Position();
      // A record the run stopped at goes through the loop as usual; one that does not lie whole
      // in the window (nothing was taken) is read below with a copy.
      if (Input.Position() != headerPosition) continue;
      if (!Input.Seek(headerPosition + 4)) break;
    }
    if (!skip && !recordHandler_ && IsCellRecord(type)) {
      // Cell records are read where they lie: no copy, and nothing else reads the stream
      // meanwhile.
      const uint8_t* data = length ? Input.Take(length, RecordBuffer.data()) : RecordBuffer.data();
      if (!data) break; // a record cut off by the end of the stream
      StreamPosition = Input.Position();
      Progress();
      // A cell handler of the user's sees the record in RecordBuffer, as every other handler.
      if (!defaultCellHandler_ && data != RecordBuffer.data())
        data = static_cast<const uint8_t*>(std::memcpy(RecordBuffer.data(), data, length));
      try {
        HandleCellRecord(type, RecordView{data, length});
      } catch (Exception& error) {
        PassRecordError(error);
      }
      continue;
    }
    if (length && !ReadRecordData(Input)) break; // a record cut off by the end of the stream
    StreamPosition = Input.Position();
    Progress();

    if (!skip) {
      const bool known = DispatchRecord(&Input);
      NoteHandlers();
      if (known) continue;
    }

    if (!WithSheets) {
      if ((type & 0xFF) == 0x09) CheckBof(nullptr, false, false);
      continue;
    }

    if (type == biff_record::Eof) {
      if (!sheets.SubstreamEnds()) break;
    } else if ((type & 0xFF) == 0x09) {
      if (!sheets.SubstreamBegins(Input, headerPosition, length, size)) break;
    }
  }
}

// A run of cell records read in place while they lie in the window and only the default handlers
// listen. The records nearly every sheet is made of (numbers, RK numbers, shared texts) go
// straight into the sheet's store when their row has been charged already (so that nothing here
// can fail) and the cell is appended to its row; every other record and case takes the general
// path, which does the same in more steps.
[[gnu::flatten]] void TMSExcel::ReadCellRun(TBiffInput& Input) {
  const int maxLength = MaxRecordSize();
  TSpreadSheetCells* cells = SheetIndex >= 0 && SheetIndex < Sheets()->Count()
                                 ? Sheets()->Sheet(SheetIndex)->Cells()
                                 : nullptr;
  const int lastColumn = std::min(Range()->LastCol, kLastBiffColumn);
  const int lastRow = Range()->LastRow;
  const TWideStrings* texts = SharedStrings();
  int cursorRow = -1; // the row whose cell list cursorCols is
  TSpreadSheetCols* cursorCols = nullptr;
  // One cell in place; False where the general path must take it: a row or column beyond the
  // range (counted there but not stored) or a row that would overdraw the row budget (an error
  // there).
  auto store = [&](const RecordView& r, int XFIndex, uint8_t Traits, const Variant& Value)
      __attribute__((always_inline)) {
    const int row = r.u16(0);
    const int column = r.u16(2);
    if (row > lastRow || column > lastColumn) return false;
    if (row >= sheetRowsCharged_) {
      if (rowBudget_ < int64_t(row) + 1 - sheetRowsCharged_) return false;
      ChargeNewRows(row);
    }
    const TAlignment alignment = TAlignment((Traits >> 2) & 3);
    // As the default handler: a cell that cannot be stored is lost, the load goes on. The cells
    // of a row come one after the other: the row in hand is kept.
    try {
      if (row != cursorRow) {
        cursorRow = -1;
        if (row < cells->Count()) {
          cursorCols = cells->Row(row)->Cols();
          cursorRow = row;
        } else if (row == cells->Count() && !Value.IsNull() && !Value.IsEmpty()) {
          // The next row, made at once as wide as the sheet so far (as the general path makes it)
          // without the general path's steps for rows far ahead or cells in between.
          if (TSpreadSheetCols* cols = cells->AppendRow(std::max(column + 1, cells->ColCount))) {
            cursorCols = cols;
            cursorRow = row;
          }
        }
      }
      if (row != cursorRow ||
          !cells->TryAppendToRow(cursorCols, column, row, Value, alignment, XFIndex)) {
        cells->Store(column, row, Value, alignment, XFIndex);
        cursorRow = -1;
      }
    } catch (...) {
    }
    if (row > MaxRowSeen) MaxRowSeen = row;
    if (column > MaxColSeen) MaxColSeen = column;
    return true;
  };
  auto number = [&](const RecordView& r, int XFIndex, double Value) __attribute__((always_inline)) {
    const uint8_t traits = XfTraits(XFIndex);
    if (traits & 2) return store(r, XFIndex, traits, Variant::FromDate(DateValue(traits, Value)));
    return store(r, XFIndex, traits, Variant(Value));
  };
  for (;;) {
    size_t available;
    const uint8_t* p = Input.Peek(available);
    if (available < 4) break;
    const uint16_t type = U16(p);
    const uint16_t length = U16(p + 2);
    if (length > maxLength || available - 4 < length) break;
    if (!IsCellRecord(type)) {
      // The row records between the cells (ROW, whose height nobody asks for; DBCELL, an index)
      // do nothing on the general path either.
      if ((type == biff_record::Row && !OnRowHeight) || type == biff_record::DbCell) {
        Input.Skip(4 + size_t(length));
        continue;
      }
      break;
    }
    Input.Skip(4 + size_t(length));
    RecordHeader.RecordType = type;
    RecordHeader.Length = length;
    const RecordView r{p + 4, length};
    if (cells) {
      switch (type) {
      case biff_record::Number: // NUMBER
        if (r.Has(6, 8) && number(r, r.u16(4), r.f64(6))) continue;
        break;
      case biff_record::Rk4:
      case biff_record::Rk: // RK
        if (r.Has(6, 4) && number(r, r.u16(4), DecodeRK(r.u32(6)))) continue;
        break;
      case biff_record::LabelSst: // LABELSST
        if (r.Has(6, 4)) {
          const uint32_t index = r.u32(6);
          const int xf = r.u16(4);
          if (store(r, xf, XfTraits(xf), texts->Value(index > uint32_t(INT_MAX) ? -1 : int(index))))
            continue;
        }
        break;
      default:
        break;
      }
    }
    try {
      HandleCellRecord(type, r);
    } catch (Exception& error) {
      StreamPosition = Input.Position();
      PassRecordError(error);
      if (!defaultCellHandler_ || progressHandler_ || recordHandler_) break;
    }
  }
}

bool TMSExcel::DispatchRecord(TBiffInput* Stream) {
  try {
    return HandleRecord(Stream);
  } catch (Exception& error) {
    PassRecordError(error);
    return true;
  }
}

void TMSExcel::PassRecordError(Exception& Error) {
  bool abort = true;
  if (OnErrorProcess) OnErrorProcess(this, Error, abort);
  if (abort) throw;
  NoteHandlers();
}

void TMSExcel::StartSheet() {
  sheetRowsCharged_ = 0;
}

void TMSExcel::ChargeNewRows(int Row) {
  rowBudget_ -= int64_t(Row) + 1 - sheetRowsCharged_;
  sheetRowsCharged_ = Row + 1;
  if (rowBudget_ < 0) throw Exception("The workbook names more rows than its size can hold");
}

// ---- records ------------------------------------------------------------------------------------
void TMSExcel::EmitCellValue(int ColumnOffset, int XFIndex, int AttributePos,
                             const Variant& Value) {
  const RecordView r{RecordBuffer.data(),
                     std::min<size_t>(RecordHeader.Length, RecordBuffer.size())};
  NoteHandlers();
  EmitCell(r, ColumnOffset, XFIndex, AttributePos, Value);
}

[[gnu::always_inline]] inline void TMSExcel::EmitCell(const RecordView& r, int ColumnOffset,
                                                      int XFIndex, int AttributePos,
                                                      const Variant& Value) {
  if (!r.Has(0, 4)) return;
  const int row = r.u16(0);
  const int column = r.u16(2) + ColumnOffset;
  if (column > kLastBiffColumn) return;
  TAlignment alignment = taLeftJustify;
  if (AttributePos > 0) {
    if (r.Has(size_t(AttributePos), 1)) alignment = Biff2Alignment(r.u8(size_t(AttributePos)));
  } else if (XFIndex >= 0) {
    alignment = TAlignment((XfTraits(XFIndex) >> 2) & 3);
  }
  ChargeRows(row);
  if (defaultCellHandler_) {
    DefaultCellValue(this, SheetIndex, row, column, XFIndex, Value, alignment);
  } else if (OnCellValue) {
    OnCellValue(this, SheetIndex, row, column, XFIndex, Value, alignment);
    NoteHandlers();
  }
  if (row > MaxRowSeen) MaxRowSeen = row;
  if (column > MaxColSeen) MaxColSeen = column;
}

uint8_t TMSExcel::LearnXfTraits(int XFIndex) {
  uint8_t traits = 1;
  const int dateFlags = DateFormatFlags(XFIndex);
  if (dateFlags & 1) traits |= 2;
  if (dateFlags & 2) traits |= 16;
  if (XFIndex < FormatList()->Count())
    traits |=
        uint8_t(Biff2Alignment(static_cast<TXLSFormat*>(FormatList()->List()[XFIndex])->Alignment))
        << 2;
  // XF indexes are 16-bit; the cache covers them all at most.
  if (size_t(XFIndex) >= xfCache_.size()) xfCache_.resize(size_t(XFIndex) + 1, 0);
  xfCache_[size_t(XFIndex)] = traits;
  return traits;
}

void TMSExcel::EmitNumber(int ColumnOffset, int XFIndex, double Value) {
  const RecordView r{RecordBuffer.data(),
                     std::min<size_t>(RecordHeader.Length, RecordBuffer.size())};
  EmitNumberAt(r, ColumnOffset, XFIndex, Value);
}

[[gnu::always_inline]] inline void TMSExcel::EmitNumberAt(const RecordView& r, int ColumnOffset,
                                                          int XFIndex, double Value) {
  const uint8_t traits = XFIndex >= 0 ? XfTraits(XFIndex) : 0;
  if (traits & 2) {
    EmitCell(r, ColumnOffset, XFIndex, 0, Variant::FromDate(DateValue(traits, Value)));
  } else {
    EmitCell(r, ColumnOffset, XFIndex, 0, Variant(Value));
  }
}

// The cell records: the record loop hands them over straight from the stream's window, so
// they read nothing but the record's bytes. They are inlined into the dispatch below, which the
// cell run calls for every cell that does not take its own short way.
[[gnu::always_inline]] inline void TMSExcel::HandleBlank2(const RecordView& r) {
  if (LoadNULLs && OnCellValue && r.Has(0, 7)) EmitCell(r, 0, r.u16(4), 6, Null());
}

[[gnu::always_inline]] inline void TMSExcel::HandleBlank(const RecordView& r) {
  if (LoadNULLs && OnCellValue && r.Has(0, 6)) EmitCell(r, 0, r.u16(4), 0, Null());
}

[[gnu::always_inline]] inline void TMSExcel::HandleMulBlank(const RecordView& r) {
  if (LoadNULLs && OnCellValue && r.size >= 6) {
    const int count = int((r.size - 6) / 2);
    for (int i = 0; i < count && i <= kLastBiffColumn; ++i)
      EmitCell(r, i, r.u16(4 + 2 * size_t(i)), 0, Null());
  }
}

[[gnu::always_inline]] inline void TMSExcel::HandleInteger2(const RecordView& r) {
  if (OnCellValue && r.Has(7, 2)) EmitCell(r, 0, -1, 6, Variant(int32_t(r.u16(7))));
}

// BIFF2's NUMBER is never a date.
[[gnu::always_inline]] inline void TMSExcel::HandleNumber2(const RecordView& r) {
  if (OnCellValue && r.Has(7, 8)) EmitCell(r, 0, -1, 6, Variant(r.f64(7)));
}

[[gnu::always_inline]] inline void TMSExcel::HandleNumber(const RecordView& r) {
  if (OnCellValue && r.Has(6, 8)) EmitNumberAt(r, 0, r.u16(4), r.f64(6));
}

[[gnu::always_inline]] inline void TMSExcel::HandleRk(const RecordView& r) {
  if (OnCellValue && r.Has(6, 4)) EmitNumberAt(r, 0, r.u16(4), DecodeRK(r.u32(6)));
}

[[gnu::always_inline]] inline void TMSExcel::HandleMulRk(const RecordView& r) {
  if (OnCellValue && r.size >= 6) {
    const int count = int((r.size - 6) / 6);
    for (int i = 0; i < count && i <= kLastBiffColumn; ++i)
      EmitNumberAt(r, i, r.u16(4 + 6 * size_t(i)), DecodeRK(r.u32(6 + 6 * size_t(i))));
  }
}

// BIFF2's LABEL: 8-bit text.
[[gnu::always_inline]] inline void TMSExcel::HandleLabel2(const RecordView& r) {
  if (OnCellValue && r.Has(0, 8)) {
    const size_t n = std::min<size_t>(r.u8(7), r.size - 8);
    const AnsiString text(reinterpret_cast<const char*>(r.data + 8), n);
    EmitCell(r, 0, r.u8(5) >> 6, 6, Variant(text));
  }
}

[[gnu::always_inline]] inline void TMSExcel::HandleLabel(const RecordView& r) {
  if (OnCellValue && r.Has(0, 8)) {
    const bool compressed = !(Version >= evExcel8 && r.Has(8, 1) && (r.u8(8) & 1));
    EmitCell(r, 0, r.u16(4), 0,
             Variant(DecodeShortString(r.data, r.size, 8, r.u16(6), compressed, Texts())));
  }
}

[[gnu::always_inline]] inline void TMSExcel::HandleLabelSst(const RecordView& r) {
  if (OnCellValue && r.Has(6, 4)) {
    const uint32_t index = r.u32(6);
    // Outside the table: Value gives an empty text.
    EmitCell(r, 0, r.u16(4), 0,
             SharedStrings()->Value(index > uint32_t(INT_MAX) ? -1 : int(index)));
  }
}

[[gnu::always_inline]] inline void TMSExcel::HandleBoolErr2(const RecordView& r) {
  if (OnCellValue && r.Has(0, 9)) {
    const uint8_t value = r.u8(7);
    EmitCell(r, 0, r.u16(4), 6, r.u8(8) == 0 ? Variant(value != 0) : Variant(ErrorCodeText(value)));
  }
}

[[gnu::always_inline]] inline void TMSExcel::HandleBoolErr(const RecordView& r) {
  if (OnCellValue && r.Has(0, 8)) {
    const uint8_t value = r.u8(6);
    EmitCell(r, 0, r.u16(4), 0, r.u8(7) == 0 ? Variant(value != 0) : Variant(ErrorCodeText(value)));
  }
}

bool TMSExcel::HandleCellRecord(uint16_t Type, const RecordView& r) {
  switch (Type) {
  case biff_record::Blank2: // BLANK (BIFF2)
    HandleBlank2(r);
    return true;
  case biff_record::Blank: // BLANK
    HandleBlank(r);
    return true;
  case biff_record::MulBlank: // MULBLANK
    HandleMulBlank(r);
    return true;
  case biff_record::Integer2: // INTEGER (BIFF2)
    HandleInteger2(r);
    return true;
  case biff_record::Number2: // NUMBER (BIFF2)
    HandleNumber2(r);
    return true;
  case biff_record::Number: // NUMBER
    HandleNumber(r);
    return true;
  case biff_record::Rk4:
  case biff_record::Rk: // RK
    HandleRk(r);
    return true;
  case biff_record::MulRk: // MULRK
    HandleMulRk(r);
    return true;
  case biff_record::Label2: // LABEL (BIFF2)
    HandleLabel2(r);
    return true;
  case biff_record::Label: // LABEL
    HandleLabel(r);
    return true;
  case biff_record::LabelSst: // LABELSST
    HandleLabelSst(r);
    return true;
  case biff_record::BoolErr2: // BOOLERR (BIFF2)
    HandleBoolErr2(r);
    return true;
  case biff_record::BoolErr: // BOOLERR
    HandleBoolErr(r);
    return true;
  default:
    return false;
  }
}

void TMSExcel::HandleDimensions(const RecordView& r) {
  const bool biff8 = Version >= evExcel8;
  if (!(biff8 ? r.Has(0, 12) : r.Has(0, 8))) return;
  DimensionsSeen = true;
  int firstRow = 0, lastRow, firstColumn = 0, lastColumn;
  if (biff8) {
    firstRow = ClampToInt(r.u32(0));
    lastRow = ClampToInt(r.u32(4));
    firstColumn = r.u16(8);
    lastColumn = r.u16(10);
  } else {
    lastRow = r.u16(2) + 1;
    lastColumn = r.u16(6) + 1;
  }
  DimLastRow = lastRow;
  DimLastCol = lastColumn;
  if (OnDimensions) OnDimensions(this, SheetIndex, firstRow, lastRow, firstColumn, lastColumn);
}

// BIFF2-3's FORMAT records are numbered by their order in the file.
void TMSExcel::HandleFormat2(const RecordView& r) {
  if (r.Has(0, 1)) {
    const size_t n = std::min<size_t>(r.u8(0), r.size - 1);
    AddFormat(true, AnsiString(reinterpret_cast<const char*>(r.data + 1), n), -1, 0,
              formatRecordCount_);
  }
  ++formatRecordCount_;
}

void TMSExcel::HandleFormat(const RecordView& r) {
  const bool biff8 = Version >= evExcel8;
  if (biff8 && r.Has(0, 5)) {
    const bool compressed = !(r.u8(4) & 1);
    AddFormat(true, WideToAnsi(ReadShortString(4, r.u16(2), compressed)), -1, 0, r.u16(0));
  } else if (!biff8 && r.Has(0, 3)) {
    AddFormat(true, WideToAnsi(ReadShortString(3, r.u8(2), true)), -1, 0, r.u16(0));
  }
}

void TMSExcel::HandleXf2(const RecordView& r) {
  if (r.Has(0, 3)) AddFormat(false, AnsiString(), -1, r.u8(0), r.u8(2) & 0x3F);
}

// BIFF3's and BIFF4's XF.
void TMSExcel::HandleXf3(const RecordView& r) {
  if (r.Has(0, 2)) AddFormat(false, AnsiString(), -1, r.u8(0), r.u8(1));
}

void TMSExcel::HandleXf(const RecordView& r) {
  if (r.Has(0, 7)) AddFormat(false, AnsiString(), r.u8(6), r.u16(0), r.u16(2));
}

void TMSExcel::HandleColWidth2(const RecordView& r) {
  if (OnColumnWidth && r.Has(0, 4))
    for (int column = r.u8(0); column <= r.u8(1); ++column)
      OnColumnWidth(this, SheetIndex, column, r.u8(3));
}

void TMSExcel::HandleColInfo(const RecordView& r) {
  if (OnColumnWidth && r.Has(0, 6)) {
    const int last = std::min<int>(r.u16(2), kLastBiffColumn);
    for (int column = r.u16(0); column <= last; ++column)
      OnColumnWidth(this, SheetIndex, column, r.u16(4));
  }
}

void TMSExcel::HandleRow(const RecordView& r) {
  if (OnRowHeight && r.Has(0, 8)) OnRowHeight(this, SheetIndex, r.u16(0), r.u16(6));
}

void TMSExcel::HandleFilePass() {
  ProtectedSeen = true;
  if (!RequestPassword()) throw Exception("Could not read the password protected file");
}

// Written by Excel 9 and later.
void TMSExcel::HandleExcel9() {
  Version = evExcel9;
}

void TMSExcel::HandleDateMode(const RecordView& r) {
  if (r.Has(0, 2)) DateMode1904 = r.u16(0) == 1;
}

// BIFF8 texts are always Unicode; some BIFF5 writers store them so.
void TMSExcel::HandleCodePage(const RecordView& r) {
  if (r.Has(0, 2)) utf16Biff5_ = Version < evExcel8 && r.u16(0) == 1200;
}

bool TMSExcel::HandleRecord(TBiffInput* Stream) {
  if (OnRecord) OnRecord(this, RecordHeader, RecordBuffer);
  NoteHandlers();
  const RecordView r{RecordBuffer.data(),
                     std::min<size_t>(RecordHeader.Length, RecordBuffer.size())};
  if (HandleCellRecord(RecordHeader.RecordType, r)) return true;
  switch (RecordHeader.RecordType) {
  case biff_record::Formula2:
  case biff_record::Formula3:
  case biff_record::Formula: // FORMULA
    HandleFormula(Stream);
    return true;
  case biff_record::Sst:
    HandleSharedStrings(Stream);
    return true;
  case biff_record::BoundSheet: // BOUNDSHEET
    HandleBoundSheet();
    return true;
  case biff_record::Dimensions: // DIMENSIONS
    HandleDimensions(r);
    return true;
  case biff_record::Name2:
  case biff_record::Name: // NAME
    HandleName();
    return true;
  case biff_record::Format2: // FORMAT (BIFF2-3)
    HandleFormat2(r);
    return true;
  case biff_record::Format: // FORMAT
    HandleFormat(r);
    return true;
  case biff_record::Xf2: // XF (BIFF2)
    HandleXf2(r);
    return true;
  case biff_record::Xf3: // XF (BIFF3)
  case biff_record::Xf4: // XF (BIFF4)
    HandleXf3(r);
    return true;
  case biff_record::Xf: // XF
    HandleXf(r);
    return true;
  case biff_record::Font2:
  case biff_record::Font: // FONT
    HandleFont();
    return true;
  case biff_record::ColWidth2: // COLWIDTH (BIFF2)
    HandleColWidth2(r);
    return true;
  case biff_record::ColInfo: // COLINFO
    HandleColInfo(r);
    return true;
  case biff_record::Row: // ROW
    HandleRow(r);
    return true;
  case biff_record::FilePass: // FILEPASS
    HandleFilePass();
    return true;
  case biff_record::Obj: // OBJ: no object matters to the cells, so none may end the load
    return true;
  case biff_record::DrawingGroup:
  case biff_record::Drawing: // read only with ReadDrawings, which nothing sets
    return true;
  case biff_record::Excel9:
    HandleExcel9();
    return true;
  case biff_record::DateMode: // DATEMODE
    HandleDateMode(r);
    return true;
  case biff_record::CodePage: // CODEPAGE
    HandleCodePage(r);
    return true;
  default:
    return false;
  }
}

void TMSExcel::HandleFormula(TBiffInput* Stream) {
  if (!OnCellValue) return;
  const RecordView r{RecordBuffer.data(),
                     std::min<size_t>(RecordHeader.Length, RecordBuffer.size())};
  // The layout follows the file's version: BIFF5-8 use the record type of BIFF2's formula.
  if (Version < evExcel3) {
    if (r.Has(7, 8)) EmitCellValue(0, -1, 6, Variant(r.f64(7)));
    return;
  }
  if (!r.Has(0, 16)) return;
  const int xf = r.u16(4);
  const uint16_t options = r.u16(14);
  uint8_t result[8];
  std::memcpy(result, r.data + 6, 8);

  // Reads the next record header from the stream; false at the end.
  auto readHeader = [&](uint16_t& type, uint16_t& length) {
    uint8_t header[4];
    if (Stream->Read(header, 4) < 4) return false;
    type = U16(header);
    length = U16(header + 2);
    return true;
  };
  auto isSharedFormula = [](uint16_t type) {
    return type == biff_record::SharedFormula2 || type == biff_record::SharedFormula;
  };
  std::vector<uint8_t> data;
  auto readData = [&](uint16_t length) {
    data.resize(length);
    return Stream->Read(data.data(), length) == length;
  };

  if ((options & 0x0008) && Stream) {
    const int64_t start = Stream->Position();
    uint16_t type, length;
    if (readHeader(type, length) && isSharedFormula(type) && length <= MaxRecordSize() &&
        readData(length)) {
      auto shared = std::make_unique<TXLSSharedFormula>();
      if (length >= 10) {
        shared->FirstRow = U16(&data[0]);
        shared->LastRow = U16(&data[2]);
        shared->FirstCol = data[4];
        shared->LastCol = data[5];
        shared->FormulaLength = std::min<uint16_t>(U16(&data[8]), uint16_t(length - 10));
        shared->Formula.assign(data.begin() + 10, data.begin() + 10 + shared->FormulaLength);
      }
      SharedFormulas()->Add(shared.release());
    } else {
      Stream->Seek(start); // put back
    }
  }

  if (!(result[6] == 0xFF && result[7] == 0xFF)) {
    EmitNumber(0, xf, F64(result));
    return;
  }
  switch (result[0]) {
  case 1:
    EmitCellValue(0, xf, 0, Variant(result[2] == 1));
    return;
  case 2:
    EmitCellValue(0, xf, 0, Variant(ErrorCodeText(result[2])));
    return;
  case 3:
    EmitCellValue(0, xf, 0, Variant(WideString()));
    return;
  case 0:
    break;
  default:
    return;
  }
  // A string result follows in a STRING record.
  if (!Stream) return;
  int64_t sharedFormulaAt = -1;
  int64_t headerAt = Stream->Position();
  uint16_t type, length;
  if (!readHeader(type, length)) return;
  if (isSharedFormula(type)) {
    sharedFormulaAt = headerAt;
    if (!Stream->Seek(Stream->Position() + length)) {
      Stream->Seek(sharedFormulaAt);
      return;
    }
    headerAt = Stream->Position();
    if (!readHeader(type, length)) {
      Stream->Seek(sharedFormulaAt);
      return;
    }
  }
  if (type == biff_record::String) {
    if (length > MaxRecordSize()) {
      Stream->Seek(Stream->Position() + length);
    } else if (readData(length) && length >= 2) {
      const bool compressed = !(Version >= evExcel8 && length >= 3 && (data[2] & 1));
      EmitCellValue(
          0, xf, 0,
          Variant(DecodeShortString(data.data(), length, 2, U16(&data[0]), compressed, Texts())));
    }
  } else if (type == biff_record::String2) {
    if (length <= MaxRecordSize() && readData(length) && length >= 1) {
      const size_t n = std::min<size_t>(data[0], length - 1);
      EmitCellValue(0, 0, 0, Variant(AnsiString(reinterpret_cast<const char*>(&data[1]), n)));
    }
  } else {
    Stream->Seek(headerAt); // put back: no value
  }
  if (sharedFormulaAt >= 0) Stream->Seek(sharedFormulaAt);
}

void TMSExcel::ReadContinueHeader(TBiffInput* Stream) {
  uint8_t header[4];
  if (!Stream || Stream->Read(header, 4) < 4 || U16(header) != biff_record::Continue)
    throw Exception("CONTINUE record is not found in the stream");
  RecordHeader.RecordType = U16(header);
  RecordHeader.Length = U16(header + 2);
}

// Where the shared string table's reading stands: the table goes on in CONTINUE records, and
// left counts the bytes of the current record not yet read.
class TMSExcel::SstCursor {
public:
  SstCursor(TMSExcel& owner, TBiffInput& input)
      : in(input), left(owner.RecordHeader.Length), owner_(owner) {
    owner_.sstRecordEnd_ = in.Position() + int64_t(left);
  }

  void SkipRest() {
    in.Seek(in.Position() + int64_t(left));
    left = 0;
  }
  bool ReadInRecord(void* target, size_t count) {
    if (count > left || in.Read(target, count) < count) return false;
    left -= count;
    return true;
  }
  void NextContinue() {
    SkipRest();
    owner_.ReadContinueHeader(&in);
    Enter();
  }
  // At a string boundary the table may end where its records end: a unique count larger than
  // the strings present is a damaged count, not a damaged table. False when it ends here.
  bool ContinueAtBoundary() {
    SkipRest();
    uint8_t header[4];
    const int64_t at = in.Position();
    if (in.Read(header, 4) < 4 || U16(header) != biff_record::Continue) {
      in.Seek(at);
      return false;
    }
    owner_.RecordHeader.RecordType = U16(header);
    owner_.RecordHeader.Length = U16(header + 2);
    Enter();
    return true;
  }
  // Formatting runs and extended data: skipped, crossing into CONTINUE records (without an
  // option byte) where needed.
  void SkipAcross(uint64_t count) {
    while (count > 0) {
      if (left == 0) NextContinue();
      const size_t n = size_t(std::min<uint64_t>(count, left));
      in.Seek(in.Position() + int64_t(n));
      left -= n;
      count -= n;
    }
  }
  void ReadAcross(uint8_t* target, size_t count) {
    while (count > 0) {
      if (left == 0) NextContinue();
      const size_t n = std::min(count, left);
      if (in.Read(target, n) < n) throw Exception("CONTINUE record is not found in the stream");
      left -= n;
      target += n;
      count -= n;
    }
  }

  TBiffInput& in;
  size_t left;

private:
  void Enter() {
    left = owner_.RecordHeader.Length;
    owner_.sstRecordEnd_ = in.Position() + int64_t(left);
  }
  TMSExcel& owner_;
};

// The common case: the whole string (head, characters, formatting runs, extended data) lies
// inside this record and the stream's window, and is read where it lies. False when it does not.
bool TMSExcel::ReadSharedStringInPlace(SstCursor& cursor, WideTextArena* arena) {
  size_t available;
  const uint8_t* p = cursor.in.Peek(available);
  const size_t limit = std::min(available, cursor.left);
  const uint8_t option = limit >= 3 ? p[2] : 0xFF;
  if ((option & ~0x0D) != 0) return false;
  const size_t chars = U16(p);
  size_t head = 3, extra = 0;
  if (option & 0x08) {
    if (limit >= head + 2) extra += size_t(U16(p + head)) * 4;
    head += 2;
  }
  if (option & 0x04) {
    if (limit >= head + 4) extra += U32(p + head);
    head += 4;
  }
  const size_t size = (option & 1) ? 2 : 1;
  if (head > limit || chars * size > limit - head || extra > limit - head - chars * size)
    return false;
  char16_t* out = SharedStrings()->AddArenaText(arena, chars);
  // The table's texts are written one after the other into memory not touched for a while:
  // asking for the lines a few texts ahead keeps the writes from waiting.
  __builtin_prefetch(out + 512, 1);
  const uint8_t* bytes = p + head;
  if (size == 2) {
    for (size_t i = 0; i < chars; ++i)
      out[i] = char16_t(U16(bytes + 2 * i));
  } else {
    WidenLatin1(out, bytes, chars);
  }
  const size_t total = head + chars * size + extra;
  cursor.in.Skip(total);
  cursor.left -= total;
  return true;
}

// Any string, read piece by piece across CONTINUE records; false when the stream ends inside
// the table (the record claims more than is there), which ends the table.
bool TMSExcel::ReadSharedString(SstCursor& cursor, WideTextArena* arena) {
  uint8_t stringHead[3];
  if (!cursor.ReadInRecord(stringHead, 3)) return false;
  size_t chars = U16(stringHead);
  uint8_t option = stringHead[2];
  if (!(option == 0 || option == 1 || (option & 0x0C)))
    throw Exception(FormatErrorText("String in SST (Options byte is 0x%.2x) can not be processed.",
                                    {unsigned(option)}));
  uint64_t runsBytes = 0, extBytes = 0;
  if (option & 0x08) {
    uint8_t b[2];
    cursor.ReadAcross(b, 2);
    runsBytes = uint64_t(U16(b)) * 4;
  }
  if (option & 0x04) {
    uint8_t b[4];
    cursor.ReadAcross(b, 4);
    extBytes = U32(b);
  }
  // The text is made in the table's arena at its full length and filled in place, across
  // CONTINUE records where it goes on there.
  Variant text;
  char16_t* out = arena->NewText(chars, text);
  bool wide = option & 1;
  uint8_t chunk[4096];
  for (;;) {
    const size_t size = wide ? 2 : 1;
    size_t take = std::min(chars, cursor.left / size);
    chars -= take;
    while (take > 0) {
      const size_t n = std::min(take, sizeof chunk / size);
      const uint8_t* bytes = cursor.in.Take(n * size, chunk);
      if (!bytes) throw Exception("CONTINUE record is not found in the stream");
      cursor.left -= n * size;
      if (wide) {
        for (size_t i = 0; i < n; ++i)
          out[i] = char16_t(U16(bytes + 2 * i));
      } else {
        WidenLatin1(out, bytes, n);
      }
      out += n;
      take -= n;
    }
    if (chars == 0) break;
    // The characters go on in a CONTINUE record whose first byte is the new option byte.
    cursor.NextContinue();
    uint8_t next;
    if (cursor.ReadInRecord(&next, 1)) wide = next & 1;
  }
  SharedStrings()->AddValue(std::move(text));
  cursor.SkipAcross(runsBytes + extBytes);
  return true;
}

[[gnu::flatten]] void TMSExcel::HandleSharedStrings(TBiffInput* Stream) {
  if (!Stream) return; // without the stream the table cannot be read; the record is accepted
  SstCursor cursor(*this, *Stream);
  uint8_t head[8];
  if (!cursor.ReadInRecord(head, 8)) {
    cursor.SkipRest();
    return;
  }
  const uint32_t count = U32(head + 4);
  // Room for the strings at once, but never more than the rest of the stream can hold (each
  // string takes at least three bytes).
  SharedStrings()->Reserve(
      SharedStrings()->Count() +
      int(std::min<int64_t>(count, (Stream->Size() - Stream->Position()) / 3)));
  // The table's texts live and die with the cells that show them: one arena for all of them.
  WideTextArena* const arena = WideTextArena::Create();
  TScopeGuard arenaRef([arena] { arena->Release(); });
  for (uint32_t k = 0; k < count; ++k) {
    bool more = true;
    while (more && cursor.left < 3) // an empty continuation: look at the next one
      more = cursor.ContinueAtBoundary();
    if (!more) break;
    if (ReadSharedStringInPlace(cursor, arena)) continue;
    if (!ReadSharedString(cursor, arena)) break;
  }
  cursor.SkipRest();
}

void TMSExcel::HandleBoundSheet() {
  const RecordView r{RecordBuffer.data(),
                     std::min<size_t>(RecordHeader.Length, RecordBuffer.size())};
  if (!r.Has(0, 7)) return;
  const uint8_t length = r.u8(6);
  WideString name;
  if (Version < evExcel8)
    name = ReadShortString(7, length, true);
  else if (r.Has(7, 1))
    name = ReadCharBytes(8, r.u8(7), (r.u8(7) & 1) ? 2 * length : length);
  SheetNames()->AddObject(name, int(r.u32(0)));
}

void TMSExcel::HandleName() {
  const RecordView r{RecordBuffer.data(),
                     std::min<size_t>(RecordHeader.Length, RecordBuffer.size())};
  auto name = std::make_unique<TXLSName>();
  size_t nameAt, nameLength, definitionLength;
  if (Version <= evExcel2) {
    if (!r.Has(0, 4)) return;
    name->Options = r.u8(0);
    nameLength = r.u8(2);
    definitionLength = r.u8(3);
    nameAt = 4;
  } else if (Version <= evExcel4) {
    if (!r.Has(0, 6)) return;
    name->Options = r.u16(0);
    nameLength = r.u8(3);
    definitionLength = r.u16(4);
    nameAt = 6;
  } else {
    if (!r.Has(0, 14)) return;
    name->Options = r.u16(0);
    nameLength = r.u8(3);
    definitionLength = r.u16(4);
    nameAt = 14;
  }
  size_t definitionAt;
  if (Version >= evExcel8 && r.Has(nameAt, 1)) {
    const bool wide = r.u8(nameAt) & 1;
    name->Name = WideToAnsi(ReadShortString(int(nameAt), int(nameLength), !wide));
    definitionAt = nameAt + 1 + nameLength * (wide ? 2 : 1);
  } else {
    const size_t n = r.Has(nameAt, 0) ? std::min(nameLength, r.size - nameAt) : 0;
    name->Name.assign(reinterpret_cast<const char*>(r.data + std::min(nameAt, r.size)), n);
    definitionAt = nameAt + nameLength;
  }
  if (definitionAt < r.size)
    name->Definition.assign(reinterpret_cast<const char*>(r.data + definitionAt),
                            std::min(definitionLength, r.size - definitionAt));
  NameList()->Add(name.release());
}

void TMSExcel::HandleFont() {
  const RecordView r{RecordBuffer.data(),
                     std::min<size_t>(RecordHeader.Length, RecordBuffer.size())};
  auto font = std::make_unique<TXLSFont>();
  if (r.Has(0, 4)) {
    font->Size = r.u16(0) / 20;
    const uint16_t flags = r.u16(2);
    font->Italic = flags & 0x02;
    font->Underline = flags & 0x04;
    font->StrikeOut = flags & 0x08;
  }
  if (Version >= evExcel5) {
    if (r.Has(6, 2)) font->Bold = r.u16(6) >= 700;
    if (r.Has(10, 1) && r.u8(10) != 0) font->Underline = true;
    if (r.Has(12, 1)) font->Charset = r.u8(12);
    if (r.Has(4, 2)) font->Color = r.u8(5) != 0 ? 0 : PaletteColor(r.u8(4));
    if (r.Has(14, 1)) {
      const bool wide = Version >= evExcel8 && r.Has(15, 1) && (r.u8(15) & 1);
      font->Name = WideToAnsi(ReadShortString(15, r.u8(14), !wide));
    }
  } else {
    // BIFF2 names the font after the flags, BIFF3-4 after a colour index.
    const size_t at = RecordHeader.RecordType == biff_record::Font ? 6 : 4;
    if (r.Has(at, 1)) font->Name = WideToAnsi(ReadShortString(int(at + 1), r.u8(at), true));
  }
  Fonts()->Add(font.release());
}

WideString TMSExcel::ReadShortString(int Pos, int Count, bool Compressed) const {
  if (Pos < 0 || Count <= 0) return WideString();
  const size_t size = std::min<size_t>(RecordHeader.Length, RecordBuffer.size());
  return DecodeShortString(RecordBuffer.data(), size, size_t(Pos), size_t(Count), Compressed,
                           Texts());
}

WideString TMSExcel::ReadCharBytes(int Pos, int Options, int ByteCount) const {
  WideString result;
  const size_t size = std::min<size_t>(RecordHeader.Length, RecordBuffer.size());
  if (Pos < 0 || ByteCount <= 0 || size_t(Pos) >= size) return result;
  const size_t n = std::min<size_t>(size_t(ByteCount), size - size_t(Pos));
  const uint8_t* bytes = RecordBuffer.data() + Pos;
  if (Options & 1)
    AppendUtf16(result, bytes, n / 2);
  else if (Version >= evExcel8)
    AppendLatin1(result, bytes, n);
  else
    result = AnsiText(bytes, n);
  return result;
}

void TMSExcel::AddFormat(bool IsFormatText, const AnsiString& Text, int Alignment, int FontIndex,
                         int Index) {
  xfCache_.clear();
  TStringList* strings = FormatStrings();
  if (IsFormatText) {
    if (Index < 0) return;
    while (strings->Count() <= Index)
      strings->Add(AnsiString());
    strings->Put(Index, Text);
    if (size_t(Index) < dateFormatCache_.size()) dateFormatCache_[size_t(Index)] = -1;
    return;
  }
  auto format = std::make_unique<TXLSFormat>();
  format->FormatIndex = Index;
  format->FontIndex = FontIndex;
  if (Alignment != -1) {
    format->Alignment = uint8_t(Alignment & 7);
    format->Reserved = 0;
  }
  if (!Text.empty()) {
    int at = strings->IndexOf(Text);
    if (at < 0) {
      at = strings->Add(Text);
      if (size_t(at) < dateFormatCache_.size()) dateFormatCache_[size_t(at)] = -1;
    }
    format->FormatText = Text;
    format->FormatIndex = at;
    format->IsDate = IsDateFormatText(LowerCase(Text));
  }
  FormatList()->Add(format.release());
}

bool TMSExcel::IsDateXF(int XFIndex) {
  return (DateFormatFlags(XFIndex) & 1) != 0;
}

int TMSExcel::DateFormatFlags(int XFIndex) {
  if (XFIndex < 0) return 0;
  int index = XFIndex;
  if (XFIndex < FormatList()->Count()) {
    index = static_cast<TXLSFormat*>(FormatList()->List()[XFIndex])->FormatIndex;
    if (index <= 0) return 0;
  }
  if (index >= FormatStrings()->Count()) return 0;
  if (dateFormatCache_.size() < size_t(FormatStrings()->Count()))
    dateFormatCache_.resize(size_t(FormatStrings()->Count()), -1);
  int8_t& known = dateFormatCache_[size_t(index)];
  if (known < 0) {
    const AnsiString text = LowerCase(FormatStrings()->Get(index));
    known = IsDateFormatText(text) ? int8_t(1 | (FormatHasDayPart(text) ? 2 : 0)) : 0;
  }
  return known;
}

AnsiString TMSExcel::ErrorCodeText(int Code) {
  switch (Code) {
  case 0:
    return "#NULL!";
  case 7:
    return "#DIV/0!";
  case 15:
    return "#VALUE!";
  case 23:
    return "#REF!";
  case 29:
    return "#NAME?";
  case 36:
    return "#NUM!";
  case 42:
    return "#N/A";
  default:
    return "Unknown error code " + IntToStr(Code);
  }
}

int TMSExcel::PaletteColor(int Index) {
  switch (Index) {
  case 2:
    return 0xFF0000;
  case 3:
    return 0xFFFF00;
  case 4:
    return 0x00FF00;
  case 5:
    return 0xFF00FF;
  case 6:
    return 0x0000FF;
  case 7:
    return 0x00FFFF;
  case 8:
    return 0xFFFFFF;
  case 9:
    return 0x800000;
  case 10:
    return 0x808000;
  case 11:
    return 0x008000;
  case 12:
    return 0x800080;
  case 13:
    return 0x000080;
  case 14:
    return 0x008080;
  case 15:
    return 0x808080;
  case 16:
    return 0xC0C0C0;
  default:
    return 0;
  }
}

bool TMSExcel::RequestPassword() {
  AnsiString text = Password;
  bool proceed = true;
  while (proceed && OnPassword)
    OnPassword(this, text, proceed);
  return false; // the reader cannot decrypt
}

// ---- TMSExcelX ----------------------------------------------------------------------------------
TMSExcelX::TMSExcelX(TComponent* AOwner) : TCustomMSExcel(AOwner) {}

void TMSExcelX::LoadFromFile(const WideString& Name) {
  TSpreadSheetFile::LoadFromFile(Name);
  TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  file.SetPosition(0);
  LoadFromStream(file);
}

void TMSExcelX::LoadFromStream(TStream&) {
  PrepareLoad();
  SummaryInformation()->Clear();
}

// ---- routines -----------------------------------------------------------------------------------
bool IsDateFormatText(const AnsiString& Text) {
  // Only the format's own letters count: quoted text, backslash-escaped characters and the
  // characters after "_" (padding) and "*" (fill) are literal text.
  char previous = 0;
  bool quoted = false;
  for (size_t i = 0; i < Text.size(); ++i) {
    const char c = Text[i];
    if (quoted) {
      if (c == '"') quoted = false;
      previous = 0;
      continue;
    }
    if (c == '"') {
      quoted = true;
      previous = 0;
      continue;
    }
    if (c == '\\' || c == '_' || c == '*') {
      ++i;
      previous = 0;
      continue;
    }
    if ((c == 'd' || c == 'm' || c == 'y') && previous == c) return true;
    previous = c;
  }
  return false;
}

bool FormatHasDayPart(const AnsiString& Text) {
  // The letter of the last time part met. Text in brackets is a colour, a condition or a locale,
  // except an elapsed time ("[h]", "[mm]").
  char previous = 0;
  bool quoted = false;
  for (size_t i = 0; i < Text.size(); ++i) {
    const char c = Text[i];
    if (quoted) {
      quoted = c != '"';
      continue;
    }
    if (c == '"') {
      quoted = true;
    } else if (c == '\\' || c == '_' || c == '*') {
      ++i;
    } else if (c == '[') {
      const size_t close = Text.find(']', i);
      if (close == AnsiString::npos) break;
      const char unit = close > i + 1 ? Text[i + 1] : 0;
      if (unit == 'h' || unit == 'm' || unit == 's') previous = unit;
      i = close;
    } else if (Text.compare(i, 5, "am/pm") == 0 || Text.compare(i, 3, "a/p") == 0) {
      i += Text[i + 1] == 'm' ? 4 : 2;
    } else if (c == 'd' || c == 'y') {
      return true;
    } else if (c == 'h' || c == 's') {
      previous = c;
    } else if (c == 'm') {
      size_t run = 1;
      while (i + run < Text.size() && Text[i + run] == 'm')
        ++run;
      if (run >= 3) return true; // a month's name
      // One or two m stand for minutes after hours or before seconds, else for the month.
      size_t next = i + run;
      while (next < Text.size() && !std::isalpha(static_cast<unsigned char>(Text[next])))
        ++next;
      if (previous != 'h' && (next >= Text.size() || Text[next] != 's')) return true;
      previous = 'm';
      i += run - 1;
    }
  }
  return false;
}

TAlignment Biff2Alignment(uint8_t A) {
  if ((A & 3) == 3) return taRightJustify;
  if (A & 2) return taCenter;
  return taLeftJustify;
}
