#include "platform/data/MemTable.h"

#include "platform/data/DBConsts.h"
#include "platform/rtl/CodePages.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>

namespace {
using data_detail::Storage;

// Where one field lives in a record.
struct Slot {
  Storage storage = Storage::None;
  TFieldType type = ftUnknown;
  std::uint32_t offset = 0; // fixed kinds: byte offset in the fixed area; others: text number
  std::uint32_t nullBit = 0;
};

struct FieldShape {
  AnsiString name;
  TFieldType type;
  int size;
  friend bool operator==(const FieldShape&, const FieldShape&) = default;
};

std::uint32_t FixedWidth(Storage storage) {
  switch (storage) {
  case Storage::Int16:
  case Storage::UInt16:
    return 2;
  case Storage::Int32:
    return 4;
  case Storage::Int64:
  case Storage::Currency:
  case Storage::Double:
    return 8;
  case Storage::Bool:
    return 1;
  default:
    return 0;
  }
}

// The record layout of a set of field definitions.
struct Layout {
  std::vector<Slot> slots; // by FieldNo - 1
  std::vector<FieldShape> shape;
  std::uint32_t nullBytes = 0;
  std::uint32_t fixedBytes = 0;
  std::uint32_t textCount = 0;
  bool hasAutoInc = false; // Post numbers new records only then

  // Fixed header of a packed record: identity (4 bytes), offset width (1 byte), null bits, fixed
  // values; then textCount end offsets and the text bytes.
  std::uint32_t HeaderBytes() const { return 5 + nullBytes + fixedBytes; }
};

Layout MakeLayout(TFieldDefs* defs) {
  Layout layout;
  for (int i = 0; i < defs->Count(); ++i) {
    TFieldDef* def = defs->Items(i);
    Slot slot;
    slot.storage = data_detail::StorageOf(def->DataType());
    slot.type = def->DataType();
    slot.nullBit = static_cast<std::uint32_t>(i);
    if (data_detail::IsVariable(slot.storage)) {
      slot.offset = layout.textCount++;
    } else {
      slot.offset = layout.fixedBytes;
      layout.fixedBytes += FixedWidth(slot.storage);
    }
    layout.hasAutoInc = layout.hasAutoInc || slot.type == ftAutoInc;
    layout.slots.push_back(slot);
    layout.shape.push_back({def->Name(), def->DataType(), def->Size()});
  }
  layout.nullBytes = (static_cast<std::uint32_t>(layout.slots.size()) + 7) / 8;
  return layout;
}

// The packed records of a table, one after the other in large chunks: a record costs its own
// bytes and nothing else, and appending one does not go through the general allocator. A record
// that is replaced (edited) or deleted leaves its bytes behind as garbage until the table packs
// its records afresh (Store::Compact).
class RecordArena {
public:
  std::byte* Allocate(std::size_t size) {
    if (size > left_) {
      // A large record gets a chunk of its own, so that the rest of the current one stays usable.
      if (size > LargestChunk / 4) {
        chunks_.push_back({std::make_unique_for_overwrite<std::byte[]>(size), size});
        used_ += size;
        return chunks_.back().bytes.get();
      }
      NewChunk(size);
    }
    std::byte* block = free_;
    free_ += size;
    left_ -= size;
    used_ += size;
    return block;
  }
  // Bytes of a record no longer used.
  void Abandon(std::size_t size) { garbage_ += size; }
  void Clear() {
    chunks_.clear();
    chunks_.shrink_to_fit();
    spare_.clear();
    spare_.shrink_to_fit();
    free_ = nullptr;
    left_ = used_ = garbage_ = 0;
    nextChunk_ = FirstChunk;
  }
  // Clear, keeping the chunks for the records that follow: a table emptied and filled again (the
  // same import run again) then writes into memory it already has instead of taking fresh pages
  // from the system and their faults.
  void Recycle() {
    for (auto& chunk : chunks_)
      if (chunk.size <= LargestChunk) spare_.push_back(std::move(chunk));
    chunks_.clear();
    // The largest last, to be taken first.
    std::sort(spare_.begin(), spare_.end(),
              [](const Chunk& a, const Chunk& b) { return a.size < b.size; });
    free_ = nullptr;
    left_ = used_ = garbage_ = 0;
    nextChunk_ = FirstChunk;
  }
  std::size_t Used() const { return used_; }
  std::size_t Garbage() const { return garbage_; }
  void Swap(RecordArena& other) noexcept {
    chunks_.swap(other.chunks_);
    spare_.swap(other.spare_);
    std::swap(free_, other.free_);
    std::swap(left_, other.left_);
    std::swap(used_, other.used_);
    std::swap(garbage_, other.garbage_);
    std::swap(nextChunk_, other.nextChunk_);
  }

private:
  // Chunks grow from a few kilobytes (a small table stays small) to a megabyte.
  static constexpr std::size_t FirstChunk = 4096;
  static constexpr std::size_t LargestChunk = std::size_t{1} << 20;

  void NewChunk(std::size_t size) {
    std::size_t chunk = std::max(nextChunk_, size);
    if (!spare_.empty() && spare_.back().size >= chunk) {
      chunks_.push_back(std::move(spare_.back()));
      spare_.pop_back();
    } else {
      chunks_.push_back({std::make_unique_for_overwrite<std::byte[]>(chunk), chunk});
    }
    // The rest of the current chunk stays unused.
    garbage_ += left_;
    used_ += left_;
    free_ = chunks_.back().bytes.get();
    left_ = chunks_.back().size;
    nextChunk_ = std::min(nextChunk_ * 2, LargestChunk);
  }

  struct Chunk {
    std::unique_ptr<std::byte[]> bytes;
    std::size_t size;
  };
  std::vector<Chunk> chunks_;
  // Chunks kept by Recycle, the largest last.
  std::vector<Chunk> spare_;
  std::byte* free_ = nullptr;
  std::size_t left_ = 0;
  std::size_t used_ = 0;    // bytes handed out (and chunk tails given up)
  std::size_t garbage_ = 0; // of those, bytes no record uses
  std::size_t nextChunk_ = FirstChunk;
};

// memcpy that accepts the null data pointer of an empty vector.
void CopyBytes(void* to, const void* from, std::size_t count) {
  if (count != 0) std::memcpy(to, from, count);
}

std::uint32_t ReadUInt(const std::byte* at, unsigned width) {
  switch (width) {
  case 1:
    return static_cast<std::uint32_t>(at[0]);
  case 2: {
    std::uint16_t value;
    std::memcpy(&value, at, 2);
    return value;
  }
  default: {
    std::uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
  }
  }
}

std::uint32_t RecordId(const std::byte* record) {
  std::uint32_t id;
  std::memcpy(&id, record, 4);
  return id;
}

// Read access to one record, packed or being edited.
class PackedRecord {
public:
  PackedRecord(const Layout& layout, const std::byte* data) : layout_(layout), data_(data) {
    width_ = static_cast<unsigned>(data[4]);
    offsets_ = data + layout.HeaderBytes();
    texts_ = offsets_ + static_cast<std::size_t>(layout.textCount) * width_;
  }
  bool HasValue(const Slot& slot) const {
    auto bits = static_cast<unsigned>(data_[5 + slot.nullBit / 8]);
    return (bits >> (slot.nullBit % 8)) & 1u;
  }
  const std::byte* Fixed(const Slot& slot) const {
    return data_ + 5 + layout_.nullBytes + slot.offset;
  }
  std::string_view Text(const Slot& slot) const {
    std::uint32_t start =
        slot.offset == 0 ? 0 : ReadUInt(offsets_ + (slot.offset - 1) * width_, width_);
    std::uint32_t end = ReadUInt(offsets_ + slot.offset * width_, width_);
    return {reinterpret_cast<const char*>(texts_) + start, end - start};
  }
  // The bytes the record occupies.
  std::size_t Size() const {
    std::uint32_t textBytes =
        layout_.textCount == 0 ? 0 : ReadUInt(offsets_ + (layout_.textCount - 1) * width_, width_);
    return static_cast<std::size_t>(texts_ - data_) + textBytes;
  }

private:
  const Layout& layout_;
  const std::byte* data_;
  const std::byte* offsets_;
  const std::byte* texts_;
  unsigned width_;
};

// Copies a few bytes without a library call (a cell's text is a few to a few dozen bytes); the
// ranges do not overlap.
inline void CopyFew(char* to, const char* from, std::size_t count) {
  if (count >= 8 && count <= 16) {
    std::memcpy(to, from, 8);
    std::memcpy(to + count - 8, from + count - 8, 8);
  } else if (count >= 4 && count < 8) {
    std::memcpy(to, from, 4);
    std::memcpy(to + count - 4, from + count - 4, 4);
  } else if (count > 0 && count < 4) {
    to[0] = from[0];
    to[count / 2] = from[count / 2];
    to[count - 1] = from[count - 1];
  } else if (count > 16) {
    std::memcpy(to, from, count);
  }
}

// The edit record's text bytes: grows like a string, but what it adds is not zero-filled first
// (the texts are written there right after) and short texts are copied in place.
class TextBytes {
public:
  char* data() { return data_.get(); }
  const char* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() { size_ = 0; }
  // count more bytes at the end, their contents unspecified; answers where they start.
  char* Extend(std::size_t count) {
    if (capacity_ - size_ < count) Grow(count);
    char* at = data_.get() + size_;
    size_ += count;
    return at;
  }
  void Truncate(std::size_t size) { size_ = size; }
  // from may lie in the buffer itself.
  void Append(const char* from, std::size_t count) {
    if (capacity_ - size_ < count) {
      const bool within = size_ != 0 && std::less_equal<>()(data_.get(), from) &&
                          std::less<>()(from, data_.get() + size_);
      const std::size_t offset = within ? static_cast<std::size_t>(from - data_.get()) : 0;
      Grow(count);
      if (within) from = data_.get() + offset;
    }
    CopyFew(data_.get() + size_, from, count);
    size_ += count;
  }
  void swap(TextBytes& other) noexcept {
    data_.swap(other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

private:
  void Grow(std::size_t count) {
    const std::size_t capacity = std::max({size_ + count, capacity_ * 2, std::size_t{256}});
    auto grown = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_ != 0) std::memcpy(grown.get(), data_.get(), size_);
    data_ = std::move(grown);
    capacity_ = capacity;
  }

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// The record being edited, unpacked. Its texts share one buffer: in the usual case (each text
// written once, in field order) they already lie there as the packed record holds them.
struct EditRecord {
  struct Span {
    std::uint32_t start = 0;
    std::uint32_t length = 0;
  };
  std::uint32_t id = 0;
  std::vector<std::uint8_t> nulls;
  std::vector<std::byte> fixed;
  TextBytes bytes;         // the texts; bytes of replaced texts stay until the next Reset
  std::vector<Span> spans; // text number -> its bytes
  // Whether the texts lie in text-number order without gaps from the buffer's start (the buffer
  // is then the packed texts as they are), and the lowest text number that may be added next
  // for that to stay so.
  bool ordered = true;
  std::uint32_t nextText = 0;

  void Reset(const Layout& layout) {
    id = 0;
    // Every record of an import starts here: the vectors keep their size from record to record
    // and are cleared without library calls.
    if (nulls.size() != layout.nullBytes || fixed.size() != layout.fixedBytes ||
        spans.size() != layout.textCount) {
      nulls.assign(layout.nullBytes, 0);
      fixed.assign(layout.fixedBytes, std::byte{0});
      spans.assign(layout.textCount, Span{});
    } else {
      if (nulls.size() == 1)
        nulls[0] = 0; // up to eight fields: no library call for one byte
      else
        std::fill(nulls.begin(), nulls.end(), std::uint8_t{0});
      for (std::byte& value : fixed)
        value = std::byte{0};
      for (Span& span : spans)
        span = Span{};
    }
    bytes.clear(); // keeps the capacity for the next record
    ordered = true;
    nextText = 0;
  }
  bool HasValue(const Slot& slot) const {
    return (nulls[slot.nullBit / 8] >> (slot.nullBit % 8)) & 1u;
  }
  void SetHasValue(const Slot& slot, bool value) {
    auto bit = static_cast<std::uint8_t>(1u << (slot.nullBit % 8));
    if (value)
      nulls[slot.nullBit / 8] |= bit;
    else
      nulls[slot.nullBit / 8] &= static_cast<std::uint8_t>(~bit);
  }
  const std::byte* Fixed(const Slot& slot) const { return fixed.data() + slot.offset; }
  std::byte* MutableFixed(const Slot& slot) { return fixed.data() + slot.offset; }
  std::string_view Text(const Slot& slot) const {
    const Span& span = spans[slot.offset];
    return {bytes.data() + span.start, span.length};
  }
  // text may lie in bytes itself.
  [[gnu::always_inline]] void SetText(const Slot& slot, std::string_view text) {
    Span& span = spans[slot.offset];
    if (text.size() <= span.length) {
      if (!text.empty()) std::memmove(bytes.data() + span.start, text.data(), text.size());
      if (text.size() < span.length) ordered = false; // a gap stays behind
      span.length = static_cast<std::uint32_t>(text.size());
      return;
    }
    // A record edited over and over does not grow without end, and records beyond 4 GB of text
    // cannot be addressed by the offsets: neither can happen below kFewBytes.
    if (!Few(text.size())) {
      if (bytes.size() > kFewBytes && !Within(text)) DropReplacedBytes();
      if (text.size() > UINT32_MAX - bytes.size()) throw EOutOfMemory(SOutOfMemory());
    }
    const auto start = static_cast<std::uint32_t>(bytes.size());
    bytes.Append(text.data(), text.size()); // copies from text before giving up the old buffer
    span = {start, static_cast<std::uint32_t>(text.size())};
    Appended(slot);
  }

  // SetText for the 1252 form of a wide text narrowed byte by byte, straight into the buffer;
  // false, the record unchanged, when the text does not narrow so (see NarrowLatinText).
  bool SetLatinText(const Slot& slot, std::u16string_view text) {
    if (!Few(text.size())) {
      if (bytes.size() > kFewBytes) DropReplacedBytes();
      if (text.size() > UINT32_MAX - bytes.size()) throw EOutOfMemory(SOutOfMemory());
    }
    const std::size_t start = bytes.size();
    if (!NarrowLatinText(text, bytes.Extend(text.size()))) {
      bytes.Truncate(start);
      return false;
    }
    spans[slot.offset] = {static_cast<std::uint32_t>(start),
                          static_cast<std::uint32_t>(text.size())};
    Appended(slot);
    return true;
  }

  void Unpack(const Layout& layout, const std::byte* data) {
    Reset(layout);
    PackedRecord record(layout, data);
    id = RecordId(data);
    CopyBytes(nulls.data(), data + 5, layout.nullBytes);
    CopyBytes(fixed.data(), data + 5 + layout.nullBytes, layout.fixedBytes);
    for (const Slot& slot : layout.slots)
      if (data_detail::IsVariable(slot.storage)) SetText(slot, record.Text(slot));
  }

  // Packs the record into a block of arena.
  std::byte* Pack(const Layout& layout, RecordArena& arena) const {
    std::size_t textBytes = bytes.size();
    bool inPlace = ordered; // the texts lie in order and without gaps from the buffer's start
    if (!inPlace) {
      textBytes = 0;
      for (const Span& span : spans)
        textBytes += span.length;
    }
    if (textBytes > UINT32_MAX) throw EOutOfMemory(SOutOfMemory());
    unsigned width = textBytes <= 0xFF ? 1 : textBytes <= 0xFFFF ? 2 : 4;
    std::size_t size = layout.HeaderBytes() + layout.textCount * width + textBytes;
    std::byte* out = arena.Allocate(size);
    std::memcpy(out, &id, 4);
    out[4] = static_cast<std::byte>(width);
    if (layout.nullBytes == 1)
      out[5] = static_cast<std::byte>(nulls[0]); // up to eight fields: no library call
    else
      CopyBytes(out + 5, nulls.data(), layout.nullBytes);
    CopyBytes(out + 5 + layout.nullBytes, fixed.data(), layout.fixedBytes);
    std::byte* offsets = out + layout.HeaderBytes();
    std::byte* textOut = offsets + std::size_t{layout.textCount} * width;
    if (inPlace) CopyBytes(textOut, bytes.data(), textBytes);
    switch (width) {
    case 1:
      PackTexts<1>(offsets, textOut, !inPlace);
      break;
    case 2:
      PackTexts<2>(offsets, textOut, !inPlace);
      break;
    default:
      PackTexts<4>(offsets, textOut, !inPlace);
      break;
    }
    return out;
  }

private:
  // A text appended at the buffer's end for slot: the order holds while the slots come in order.
  void Appended(const Slot& slot) {
    if (slot.offset < nextText)
      ordered = false;
    else
      nextText = slot.offset + 1;
  }
  // While the texts and one more stay within kFewBytes, no dropping or size check is due.
  static constexpr std::size_t kFewBytes = 65536;
  bool Few(std::size_t more) const { return more <= kFewBytes && bytes.size() <= kFewBytes - more; }
  bool Within(std::string_view text) const {
    return !bytes.empty() && std::less_equal<>()(bytes.data(), text.data()) &&
           std::less<>()(text.data(), bytes.data() + bytes.size());
  }
  // Packs the texts afresh when most of the buffer holds replaced ones.
  void DropReplacedBytes() {
    std::size_t live = 0;
    for (const Span& span : spans)
      live += span.length;
    if (live * 2 > bytes.size()) return;
    TextBytes packed;
    packed.Extend(live);
    packed.Truncate(0);
    nextText = 0;
    for (std::size_t i = 0; i < spans.size(); ++i) {
      Span& span = spans[i];
      const auto start = static_cast<std::uint32_t>(packed.size());
      packed.Append(bytes.data() + span.start, span.length);
      span.start = start;
      if (span.length != 0) nextText = static_cast<std::uint32_t>(i + 1);
    }
    bytes.swap(packed);
    ordered = true;
  }
  // The end offsets (Width bytes each) from offsets on; with copy, the texts to textOut.
  template <unsigned Width>
  void PackTexts(std::byte* offsets, std::byte* textOut, bool copy) const {
    std::uint32_t end = 0;
    for (std::size_t i = 0; i < spans.size(); ++i) {
      const Span& span = spans[i];
      if (copy) CopyBytes(textOut + end, bytes.data() + span.start, span.length);
      end += span.length;
      if constexpr (Width == 1) {
        offsets[i] = static_cast<std::byte>(end);
      } else if constexpr (Width == 2) {
        auto narrow = static_cast<std::uint16_t>(end);
        std::memcpy(offsets + i * 2, &narrow, 2);
      } else {
        std::memcpy(offsets + i * 4, &end, 4);
      }
    }
  }
};

// Reads one value into the buffer type of its storage (see data_detail::Storage).
template <class Record> bool ReadValue(const Record& record, const Slot& slot, void* buffer) {
  if (!record.HasValue(slot)) return false;
  if (buffer == nullptr) return true;
  const std::byte* fixed = data_detail::IsVariable(slot.storage) ? nullptr : record.Fixed(slot);
  switch (slot.storage) {
  case Storage::Int16: {
    std::int16_t value;
    std::memcpy(&value, fixed, 2);
    *static_cast<std::int32_t*>(buffer) = value;
    break;
  }
  case Storage::UInt16: {
    std::uint16_t value;
    std::memcpy(&value, fixed, 2);
    *static_cast<std::int32_t*>(buffer) = value;
    break;
  }
  case Storage::Int32:
    std::memcpy(buffer, fixed, 4);
    break;
  case Storage::Int64:
  case Storage::Currency:
  case Storage::Double:
    std::memcpy(buffer, fixed, 8);
    break;
  case Storage::Bool:
    *static_cast<bool*>(buffer) = fixed[0] != std::byte{0};
    break;
  case Storage::WideText: {
    std::string_view bytes = record.Text(slot);
    auto& wide = *static_cast<WideString*>(buffer);
    wide.resize(bytes.size() / 2);
    CopyBytes(wide.data(), bytes.data(), wide.size() * 2);
    break;
  }
  default:
    static_cast<AnsiString*>(buffer)->assign(record.Text(slot));
    break;
  }
  return true;
}
} // namespace

struct TMemTable::Store {
  Layout layout;
  bool hasLayout = false;
  // The packed records in stored order, pointing into arena.
  std::vector<const std::byte*> records;
  RecordArena arena;
  // Stored indexes of the records the filter shows, ascending; used while viewActive.
  std::vector<std::uint32_t> view;
  bool viewActive = false;
  int position = -1;  // in the view
  int candidate = -1; // stored index read while filtering
  EditRecord edit;
  std::uint32_t nextId = 1;
  // Identities grow with the stored order until a record is inserted before another one (or
  // the counter wraps); while they do, a bookmark is found by binary search.
  bool idsAscending = true;
  std::int64_t lastAutoInc = 0;

  int Count() const {
    return viewActive ? static_cast<int>(view.size()) : static_cast<int>(records.size());
  }
  int ToStored(int viewIndex) const {
    return viewActive ? static_cast<int>(view[static_cast<std::size_t>(viewIndex)]) : viewIndex;
  }
  void ClearRecords(bool keepMemory = false) {
    records.clear();
    if (keepMemory) {
      arena.Recycle();
    } else {
      records.shrink_to_fit();
      arena.Clear();
    }
    idsAscending = true;
  }
  // Gives up the bytes of a record no longer stored; packs the records afresh once most of the
  // arena is garbage (a table edited over and over does not grow without end).
  void Abandon(const std::byte* record) {
    arena.Abandon(PackedRecord(layout, record).Size());
    if (arena.Garbage() > 65536 && arena.Garbage() > arena.Used() / 2) {
      try {
        Compact();
      } catch (const std::bad_alloc&) {
        // Packing afresh only saves memory; without the memory for it the records stay as they
        // are.
      }
    }
  }
  void Compact() {
    RecordArena fresh;
    std::vector<const std::byte*> moved;
    moved.reserve(records.size());
    for (const std::byte* record : records) {
      std::size_t size = PackedRecord(layout, record).Size();
      std::byte* copy = fresh.Allocate(size);
      std::memcpy(copy, record, size);
      moved.push_back(copy);
    }
    records.swap(moved);
    arena.Swap(fresh);
  }
  std::uint32_t TakeId() {
    std::uint32_t id = nextId++;
    if (nextId == 0 || nextId > static_cast<std::uint32_t>(INT32_MAX)) {
      nextId = 1;
      idsAscending = false;
    }
    return id;
  }
};

RP_IMPLEMENT_CLASS(TMemTable, TDataSet) {}

TMemTable::TMemTable(TComponent* owner) : TDataSet(owner), store_(std::make_unique<Store>()) {}

TMemTable::~TMemTable() {
  Destroying();
  Close();
}

void TMemTable::EmptyTable() {
  if (Active() && (State() == dsEdit || State() == dsInsert)) Cancel();
  store_->ClearRecords(true);
  store_->view.clear();
  store_->position = -1;
  if (Active()) First();
}

bool TMemTable::GetFieldData(const TField* field, void* buffer) const {
  const Store& store = *store_;
  int fieldNo = field->FieldNo();
  if (fieldNo <= 0 || fieldNo > static_cast<int>(store.layout.slots.size())) return false;
  const Slot& slot = store.layout.slots[static_cast<std::size_t>(fieldNo - 1)];
  switch (State()) {
  case dsEdit:
  case dsInsert:
    return ReadValue(store.edit, slot, buffer);
  case dsFilter:
    if (store.candidate < 0 || store.candidate >= static_cast<int>(store.records.size()))
      return false;
    return ReadValue(PackedRecord(store.layout, store.records[store.candidate]), slot, buffer);
  case dsInactive:
    return false;
  default:
    if (store.position < 0 || store.position >= store.Count()) return false;
    return ReadValue(PackedRecord(store.layout, store.records[store.ToStored(store.position)]),
                     slot, buffer);
  }
}

void TMemTable::SetFieldData(TField* field, const void* buffer) {
  Store& store = *store_;
  if (State() != dsEdit && State() != dsInsert) DatabaseError(SNotEditing(), this);
  int fieldNo = field->FieldNo();
  if (fieldNo <= 0 || fieldNo > static_cast<int>(store.layout.slots.size())) return;
  const Slot& slot = store.layout.slots[static_cast<std::size_t>(fieldNo - 1)];
  EditRecord& edit = store.edit;
  if (buffer == nullptr) {
    edit.SetHasValue(slot, false);
    if (data_detail::IsVariable(slot.storage)) edit.SetText(slot, {});
    return;
  }
  std::byte* fixed = data_detail::IsVariable(slot.storage) ? nullptr : edit.MutableFixed(slot);
  bool hasValue = true;
  switch (slot.storage) {
  case Storage::Int16: {
    auto value = static_cast<std::int16_t>(*static_cast<const std::int32_t*>(buffer));
    std::memcpy(fixed, &value, 2);
    break;
  }
  case Storage::UInt16: {
    auto value = static_cast<std::uint16_t>(*static_cast<const std::int32_t*>(buffer));
    std::memcpy(fixed, &value, 2);
    break;
  }
  case Storage::Int32:
    std::memcpy(fixed, buffer, 4);
    break;
  case Storage::Int64:
  case Storage::Currency:
  case Storage::Double:
    std::memcpy(fixed, buffer, 8);
    break;
  case Storage::Bool:
    fixed[0] = static_cast<std::byte>(*static_cast<const bool*>(buffer) ? 1 : 0);
    break;
  case Storage::WideText: {
    const auto& wide = *static_cast<const WideString*>(buffer);
    edit.SetText(slot, {reinterpret_cast<const char*>(wide.data()), wide.size() * 2});
    hasValue = !wide.empty();
    break;
  }
  default: {
    const auto& bytes = *static_cast<const AnsiString*>(buffer);
    edit.SetText(slot, bytes);
    // The platform keeps no empty texts: an empty value is null.
    hasValue = !bytes.empty();
    break;
  }
  }
  edit.SetHasValue(slot, hasValue);
}

void TMemTable::SetFieldText(TField* field, std::string_view text) {
  Store& store = *store_;
  const int fieldNo = field->FieldNo();
  if (State() != dsEdit && State() != dsInsert) DatabaseError(SNotEditing(), this);
  if (fieldNo <= 0 || fieldNo > static_cast<int>(store.layout.slots.size())) return;
  const Slot& slot = store.layout.slots[static_cast<std::size_t>(fieldNo - 1)];
  if (slot.storage != Storage::Text && slot.storage != Storage::Bytes &&
      slot.storage != Storage::Blob)
    return TDataSet::SetFieldText(field, text);
  store.edit.SetText(slot, text);
  // The platform keeps no empty texts: an empty value is null.
  store.edit.SetHasValue(slot, !text.empty());
}

bool TMemTable::SetFieldLatinText(TField* field, std::u16string_view text) {
  Store& store = *store_;
  const int fieldNo = field->FieldNo();
  if (State() != dsEdit && State() != dsInsert) DatabaseError(SNotEditing(), this);
  if (fieldNo <= 0 || fieldNo > static_cast<int>(store.layout.slots.size()) ||
      store.layout.slots[static_cast<std::size_t>(fieldNo - 1)].storage != Storage::Text)
    return TDataSet::SetFieldLatinText(field, text);
  const Slot& slot = store.layout.slots[static_cast<std::size_t>(fieldNo - 1)];
  if (!store.edit.SetLatinText(slot, text)) return false;
  store.edit.SetHasValue(slot, !text.empty());
  return true;
}

void TMemTable::InternalOpen() {
  Store& store = *store_;
  Layout layout = MakeLayout(FieldDefs());
  if (!store.hasLayout || !(layout.shape == store.layout.shape)) store.ClearRecords();
  store.layout = std::move(layout);
  store.hasLayout = true;
  store.edit.Reset(store.layout);
  store.view.clear();
  store.viewActive = false;
  store.position = -1;
  InternalRefresh();
  store.position = store.Count() > 0 ? 0 : -1;
}

void TMemTable::InternalClose() {
  store_->view.clear();
  store_->viewActive = false;
  store_->position = -1;
  store_->candidate = -1;
}

int TMemTable::ViewCount() const {
  return Active() ? store_->Count() : 0;
}

int TMemTable::ViewPosition() const {
  return store_->position;
}

void TMemTable::SetViewPosition(int index) {
  int count = store_->Count();
  store_->position = count == 0 ? -1 : std::clamp(index, -1, count - 1);
}

int TMemTable::StoredCount() const {
  return static_cast<int>(store_->records.size());
}

void TMemTable::SetFilterCandidate(int storedIndex) {
  store_->candidate = storedIndex;
}

int TMemTable::StoredToView(int storedIndex) const {
  const Store& store = *store_;
  if (storedIndex < 0 || storedIndex >= static_cast<int>(store.records.size())) return -1;
  if (!store.viewActive) return storedIndex;
  auto found = std::lower_bound(store.view.begin(), store.view.end(),
                                static_cast<std::uint32_t>(storedIndex));
  if (found == store.view.end() || *found != static_cast<std::uint32_t>(storedIndex)) return -1;
  return static_cast<int>(found - store.view.begin());
}

int TMemTable::ViewToStored(int viewIndex) const {
  if (viewIndex < 0 || viewIndex >= store_->Count()) return -1;
  return store_->ToStored(viewIndex);
}

void TMemTable::SettleOn(int storedIndex) {
  Store& store = *store_;
  if (!store.viewActive) {
    store.position = storedIndex < static_cast<int>(store.records.size())
                         ? storedIndex
                         : static_cast<int>(store.records.size()) - 1;
    return;
  }
  // A record the filter hides gives way to its next shown neighbour, else the previous one.
  auto next = std::lower_bound(store.view.begin(), store.view.end(),
                               static_cast<std::uint32_t>(std::max(storedIndex, 0)));
  if (next != store.view.end())
    store.position = static_cast<int>(next - store.view.begin());
  else
    store.position = static_cast<int>(store.view.size()) - 1;
}

void TMemTable::InternalRefresh() {
  Store& store = *store_;
  int current =
      store.position >= 0 && store.position < store.Count() ? store.ToStored(store.position) : -1;
  if (FilterActive()) {
    std::vector<std::uint32_t> view;
    for (std::size_t i = 0; i < store.records.size(); ++i)
      if (FilterAccepts(static_cast<int>(i))) view.push_back(static_cast<std::uint32_t>(i));
    store.view = std::move(view);
    store.viewActive = true;
  } else {
    store.view.clear();
    store.viewActive = false;
  }
  if (current >= 0)
    SettleOn(current);
  else
    store.position = store.Count() > 0 ? 0 : -1;
}

void TMemTable::InternalInitRecord() {
  store_->edit.Reset(store_->layout);
}

void TMemTable::InternalEdit() {
  Store& store = *store_;
  store.edit.Unpack(store.layout, store.records[store.ToStored(store.position)]);
}

void TMemTable::InternalPost() {
  Store& store = *store_;
  EditRecord& edit = store.edit;
  if (State() == dsInsert) {
    for (const Slot& slot : store.layout.slots) {
      if (!store.layout.hasAutoInc) break;
      if (slot.type != ftAutoInc) continue;
      std::int32_t value;
      if (edit.HasValue(slot)) {
        std::memcpy(&value, edit.Fixed(slot), 4);
      } else {
        value = static_cast<std::int32_t>(std::min<std::int64_t>(store.lastAutoInc + 1, INT32_MAX));
        std::memcpy(edit.MutableFixed(slot), &value, 4);
        edit.SetHasValue(slot, true);
      }
      store.lastAutoInc = std::max<std::int64_t>(store.lastAutoInc, value);
    }
    edit.id = store.TakeId();
    std::size_t count = store.records.size();
    std::size_t at = count;
    if (!Appending() && store.position >= 0 && store.position < store.Count())
      at = static_cast<std::size_t>(store.ToStored(store.position));
    // Room first, so that a failing allocation leaves no block behind.
    if (count == store.records.capacity())
      store.records.reserve(std::max<std::size_t>(16, count * 2));
    const std::byte* block = edit.Pack(store.layout, store.arena);
    if (at != count) store.idsAscending = false;
    store.records.insert(store.records.begin() + static_cast<std::ptrdiff_t>(at), block);
    if (store.viewActive) {
      for (std::uint32_t& entry : store.view)
        if (entry >= at) ++entry;
      bool shown;
      try {
        shown = FilterAccepts(static_cast<int>(at));
      } catch (...) {
        store.records.erase(store.records.begin() + static_cast<std::ptrdiff_t>(at));
        for (std::uint32_t& entry : store.view)
          if (entry > at) --entry;
        store.Abandon(block);
        throw;
      }
      if (shown)
        store.view.insert(
            std::lower_bound(store.view.begin(), store.view.end(), static_cast<std::uint32_t>(at)),
            static_cast<std::uint32_t>(at));
    }
    SettleOn(static_cast<int>(at));
    return;
  }
  // dsEdit: the record keeps its place and identity.
  int stored = store.ToStored(store.position);
  const std::byte* block = edit.Pack(store.layout, store.arena);
  std::swap(store.records[static_cast<std::size_t>(stored)], block);
  if (store.viewActive) {
    bool shown;
    try {
      shown = FilterAccepts(stored);
    } catch (...) {
      std::swap(store.records[static_cast<std::size_t>(stored)], block);
      store.Abandon(block);
      throw;
    }
    if (!shown) store.view.erase(store.view.begin() + store.position);
  }
  // block is now the replaced record.
  store.Abandon(block);
  SettleOn(stored);
}

void TMemTable::InternalCancel() {
  store_->edit.Reset(store_->layout);
}

void TMemTable::InternalDelete() {
  Store& store = *store_;
  int stored = store.ToStored(store.position);
  const std::byte* record = store.records[static_cast<std::size_t>(stored)];
  store.records.erase(store.records.begin() + stored);
  store.Abandon(record);
  if (store.viewActive) {
    store.view.erase(store.view.begin() + store.position);
    for (std::uint32_t& entry : store.view)
      if (entry > static_cast<std::uint32_t>(stored)) --entry;
  }
  int count = store.Count();
  if (store.position >= count) store.position = count - 1;
  store.edit.Reset(store.layout);
}

TBookmark TMemTable::InternalGetBookmark() const {
  const Store& store = *store_;
  if (store.position < 0 || store.position >= store.Count()) return 0;
  return static_cast<TBookmark>(RecordId(store.records[store.ToStored(store.position)]));
}

int TMemTable::FindStored(TBookmark bookmark) const {
  const Store& store = *store_;
  if (bookmark <= 0) return -1;
  auto id = static_cast<std::uint32_t>(bookmark);
  if (store.idsAscending) {
    auto found = std::lower_bound(
        store.records.begin(), store.records.end(), id,
        [](const std::byte* record, std::uint32_t key) { return RecordId(record) < key; });
    if (found != store.records.end() && RecordId(*found) == id)
      return static_cast<int>(found - store.records.begin());
    return -1;
  }
  for (std::size_t i = 0; i < store.records.size(); ++i)
    if (RecordId(store.records[i]) == id) return static_cast<int>(i);
  return -1;
}

int TMemTable::BookmarkPosition(TBookmark bookmark) const {
  int stored = FindStored(bookmark);
  return stored < 0 ? -1 : StoredToView(stored);
}

int TMemTable::InternalCompareBookmarks(TBookmark a, TBookmark b) const {
  int storedA = FindStored(a);
  int storedB = FindStored(b);
  if (storedA < 0 || storedB < 0) return a < b ? -1 : (a > b ? 1 : 0);
  return storedA < storedB ? -1 : (storedA > storedB ? 1 : 0);
}
