/*
 * Implements TStrings, a list of lines built on a few primitives its subclasses provide (count,
 * get, insert, delete, clear and the object accessors), and TStringList, which stores the lines.
 * On those primitives the base class builds adding, searching, moving, name=value access, text and
 * delimited-text conversion, and file and stream input and output. It brackets multi-step changes
 * with BeginUpdate and EndUpdate so that listeners hear one change for them. TStringList keeps the
 * lines in a pool of slots and the list order as a vector of slot numbers, reusing freed slots,
 * and fires OnChanging and OnChange around each edit while no update is open. When sorted, it
 * inserts by binary search and refuses edits by position.
 */
#include "platform/rtl/StringLists.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/QuickSort.h"
#include "platform/rtl/Streams.h"

#include <limits>

namespace {

// Every byte up to and including the space, control characters among them, counts as blank in
// delimited text.
bool IsBlank(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}

// Ends a BeginUpdate on every path out of a scope.
class UpdateScope {
public:
  // Holding one of these for a whole operation lets nested edits report a single Changing and
  // Changed pair.
  explicit UpdateScope(TStrings& strings) : strings_(strings) { strings_.BeginUpdate(); }
  ~UpdateScope() { strings_.EndUpdate(); }
  UpdateScope(const UpdateScope&) = delete;
  UpdateScope& operator=(const UpdateScope&) = delete;

private:
  TStrings& strings_;
};

// Capping capacity at a sixteenth of the largest int keeps capacity plus a growth step from
// overflowing int.
constexpr int kMaxListSize = std::numeric_limits<int>::max() / 16;

} // namespace

// =============================================================================================
// TStrings

RP_IMPLEMENT_CLASS(TStrings, TPersistent) {}

void TStrings::Error(const AnsiString& message, int data) {
  // The message is formatted with data, usually the offending index, and raised as
  // EStringListError.
  throw EStringListError(FormatErrorText(message, {data}));
}

void TStrings::Put(int index, const AnsiString& s) {
  // Replacing is a delete and a reinsert at the same index, carrying the line's object over.
  TObject* object = GetObject(index);
  Delete(index);
  InsertObject(index, s, object);
}

// With no storage of its own the base has no objects: GetObject gives null and PutObject drops the
// value.
TObject* TStrings::GetObject(int) const {
  return nullptr;
}

void TStrings::PutObject(int, TObject*) {}

int TStrings::CompareStrings(std::string_view s1, std::string_view s2) const {
  // Comparison ignores case by default; TStringList makes this switchable.
  return AnsiCompareText(s1, s2);
}

int TStrings::Add(const AnsiString& s) {
  // The new line goes at the end, and its index is returned.
  int result = GetCount();
  Insert(result, s);
  return result;
}

int TStrings::AddObject(const AnsiString& s, TObject* object) {
  int result = Add(s);
  PutObject(result, object);
  return result;
}

void TStrings::AddStrings(TStrings* strings) {
  if (strings == nullptr) return;
  UpdateScope update(*this);
  // Counted first: adding a list to itself copies it once.
  int count = strings->GetCount();
  for (int i = 0; i < count; ++i)
    AddObject(strings->Get(i), strings->GetObject(i));
}

void TStrings::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TStrings*>(source)) {
    // Self-assignment returns at once, since the Clear below would otherwise empty the source too.
    if (other == this) return;
    UpdateScope update(*this);
    Clear();
    // The formatting characters are copied along with the lines, so delimited and name=value text
    // of the copy reads the same.
    delimiter_ = other->delimiter_;
    quoteChar_ = other->quoteChar_;
    nameValueSeparator_ = other->nameValueSeparator_;
    AddStrings(other);
    return;
  }
  // Any source that is not a string list is handed to TPersistent.
  TPersistent::Assign(source);
}

void TStrings::BeginUpdate() {
  // The state callback runs only on the outermost BeginUpdate, while the counter is still 0, so
  // TStringList's Changing still fires there once.
  if (updateCount_ == 0) SetUpdateState(true);
  ++updateCount_;
}

void TStrings::EndUpdate() {
  if (updateCount_ == 0) return; // unbalanced: the platform would stop notifying for good
  --updateCount_;
  // Only the step back to 0 calls SetUpdateState, after the counter has dropped, so the Changed it
  // triggers is not suppressed.
  if (updateCount_ == 0) SetUpdateState(false);
}

void TStrings::SetUpdateState(bool) {}

bool TStrings::Equals(TStrings* strings) const {
  // Lines are compared byte for byte and in order, not with CompareStrings, and objects are
  // ignored; a null list is never equal.
  if (strings == nullptr) return false;
  int count = GetCount();
  if (count != strings->GetCount()) return false;
  for (int i = 0; i < count; ++i)
    if (Get(i) != strings->Get(i)) return false;
  return true;
}

void TStrings::Exchange(int index1, int index2) {
  UpdateScope update(*this);
  // Text and object are both swapped; the update scope makes the four writes a single change.
  AnsiString temp = Get(index1);
  TObject* tempObject = GetObject(index1);
  Put(index1, Get(index2));
  PutObject(index1, GetObject(index2));
  Put(index2, temp);
  PutObject(index2, tempObject);
}

int TStrings::IndexOf(const AnsiString& s) const {
  int count = GetCount();
  for (int i = 0; i < count; ++i)
    if (CompareStrings(Get(i), s) == 0) return i;
  return -1;
}

int TStrings::IndexOfName(const AnsiString& name) const {
  int count = GetCount();
  for (int i = 0; i < count; ++i) {
    AnsiString line = Get(i);
    // Only the part before the first separator is the name; a line without a separator never
    // matches.
    std::size_t separator = line.find(nameValueSeparator_);
    if (separator != AnsiString::npos &&
        CompareStrings(std::string_view(line).substr(0, separator), name) == 0)
      return i;
  }
  return -1;
}

int TStrings::IndexOfObject(TObject* object) const {
  int count = GetCount();
  for (int i = 0; i < count; ++i)
    if (GetObject(i) == object) return i;
  return -1;
}

void TStrings::InsertObject(int index, const AnsiString& s, TObject* object) {
  Insert(index, s);
  PutObject(index, object);
}

void TStrings::Move(int curIndex, int newIndex) {
  if (curIndex == newIndex) return;
  // Both checked before the line is taken out: the platform deleted first and then failed on a
  // bad target index, losing the line.
  AnsiString line = Get(curIndex);
  // Get checks curIndex; the target is checked here, so an out-of-range target raises before the
  // line is removed.
  if (newIndex < 0 || newIndex >= GetCount()) Error(SListIndexError(), newIndex);
  UpdateScope update(*this);
  TObject* object = GetObject(curIndex);
  Delete(curIndex);
  InsertObject(newIndex, line, object);
}

void TStrings::LoadFromFile(const AnsiString& fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

void TStrings::LoadFromStream(TStream& stream) {
  UpdateScope update(*this);
  // Only the bytes from the current position on are read, and they replace every line.
  std::int64_t size = stream.Size() - stream.Position();
  AnsiString text = size > 0 ? stream.ReadString(size) : AnsiString();
  SetTextStr(text);
}

void TStrings::SaveToFile(const AnsiString& fileName) const {
  TFileStream stream(fileName, fmCreate);
  SaveToStream(stream);
}

void TStrings::SaveToStream(TStream& stream) const {
  AnsiString text = GetTextStr();
  // WriteBuffer raises if the whole text cannot be written.
  stream.WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
}

AnsiString TStrings::GetTextStr() const {
  int count = GetCount();
  AnsiString result;
  for (int i = 0; i < count; ++i) {
    // Every line, the last too, is followed by sLineBreak, so SetTextStr reads the same lines
    // back.
    result += Get(i);
    result += sLineBreak;
  }
  return result;
}

void TStrings::SetTextStr(const AnsiString& value) {
  UpdateScope update(*this);
  Clear();
  // A NUL byte is kept as an ordinary character; the platform stopped reading at it and lost
  // the rest of the text.
  std::size_t p = 0;
  std::size_t end = value.size();
  while (p < end) {
    std::size_t start = p;
    // CR, LF and CR LF each end a line: "a\r\nb\n\nc" gives a, b, an empty line and c, and a final
    // break adds no empty line.
    while (p < end && value[p] != '\n' && value[p] != '\r')
      ++p;
    Add(value.substr(start, p - start));
    if (p < end && value[p] == '\r') ++p;
    if (p < end && value[p] == '\n') ++p;
  }
}

AnsiString TStrings::ExtractName(std::string_view s) const {
  std::size_t separator = s.find(nameValueSeparator_);
  // Text without a separator has no name: "abc" gives an empty string, "k=v" gives k.
  return separator == std::string_view::npos ? AnsiString() : AnsiString(s.substr(0, separator));
}

AnsiString TStrings::Names(int index) const {
  return ExtractName(Get(index));
}

AnsiString TStrings::Values(const AnsiString& name) const {
  int index = IndexOfName(name);
  if (index < 0) return AnsiString();
  AnsiString line = Get(index);
  // IndexOfName matched only a line with a separator, so find does not return npos here.
  return line.substr(line.find(nameValueSeparator_) + 1);
}

void TStrings::SetValues(const AnsiString& name, const AnsiString& value) {
  int index = IndexOfName(name);
  // A non-empty value replaces the named line or fills a new empty line at the end; an empty value
  // deletes the line if there is one.
  if (!value.empty()) {
    if (index < 0) index = Add(AnsiString());
    Put(index, name + nameValueSeparator_ + value);
  } else if (index >= 0) {
    Delete(index);
  }
}

AnsiString TStrings::ValueFromIndex(int index) const {
  if (index < 0) return AnsiString();
  // A line without separator has no value; the platform cut its first character off instead.
  AnsiString line = Get(index);
  std::size_t separator = line.find(nameValueSeparator_);
  return separator == AnsiString::npos ? AnsiString() : line.substr(separator + 1);
}

void TStrings::SetValueFromIndex(int index, const AnsiString& value) {
  if (!value.empty()) {
    // A negative index appends a line whose name is empty, giving "=value".
    if (index < 0) index = Add(AnsiString());
    Put(index, Names(index) + nameValueSeparator_ + value);
  } else if (index >= 0) {
    Delete(index);
  }
}

AnsiString TStrings::DelimitedTextWith(AnsiChar delimiter, AnsiChar quote) const {
  int count = GetCount();
  // A single empty line becomes two quote characters, so reading it back gives one empty item
  // rather than none.
  if (count == 1 && Get(0).empty()) return AnsiString{quote, quote};
  AnsiString result;
  for (int i = 0; i < count; ++i) {
    AnsiString s = Get(i);
    bool needsQuotes = false;
    for (char c : s)
      if (IsBlank(c) || c == quote || c == delimiter) {
        needsQuotes = true;
        break;
      }
    if (i > 0) result += delimiter;
    result += needsQuotes ? AnsiQuotedStr(s, quote) : s;
  }
  return result;
}

void TStrings::SetDelimitedTextWith(const AnsiString& value, AnsiChar delimiter, AnsiChar quote) {
  UpdateScope update(*this);
  Clear();
  std::size_t p = 0;
  std::size_t end = value.size();
  auto skipBlanks = [&] {
    while (p < end && IsBlank(value[p]))
      ++p;
  };
  skipBlanks();
  while (p < end) {
    AnsiString item;
    if (value[p] == quote) {
      // Doubled quotes stand for one; an unclosed quote takes the rest of the text (the platform
      // dropped its last character).
      ++p;
      while (p < end) {
        if (value[p] == quote) {
          if (p + 1 < end && value[p + 1] == quote) {
            item += quote;
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        item += value[p++];
      }
    } else {
      std::size_t start = p;
      // An unquoted item ends at a blank or at the delimiter, so "a b" gives two items just as
      // "a,b" does.
      while (p < end && !IsBlank(value[p]) && value[p] != delimiter)
        ++p;
      item = value.substr(start, p - start);
    }
    Add(item);
    skipBlanks();
    // A delimiter and the blanks after it are consumed; two delimiters in a row leave an empty
    // item between them.
    if (p < end && value[p] == delimiter) {
      // Only a delimiter that is the very last character adds a trailing empty item: "a,b," gives
      // a, b and an empty line.
      if (p + 1 == end) Add(AnsiString());
      do
        ++p;
      while (p < end && IsBlank(value[p]));
    }
  }
}

AnsiString TStrings::CommaText() const {
  return DelimitedTextWith(',', '"');
}

void TStrings::SetCommaText(const AnsiString& value) {
  SetDelimitedTextWith(value, ',', '"');
}

AnsiString TStrings::DelimitedText() const {
  return DelimitedTextWith(delimiter_, quoteChar_);
}

void TStrings::SetDelimitedText(const AnsiString& value) {
  SetDelimitedTextWith(value, delimiter_, quoteChar_);
}

// =============================================================================================
// TStringList

// Like the platform's, a string list publishes nothing: Sorted, Duplicates, CaseSensitive and the
// events are public only, so type information does not show them to scripts.
RP_IMPLEMENT_CLASS(TStringList, TStrings) {}

TStringList::~TStringList() {
  // The platform clears the events first: nobody hears about the list going away.
  OnChange = nullptr;
  OnChanging = nullptr;
}

void TStringList::CheckIndex(int index) const {
  // Raises the list-index error carrying the bad index.
  if (index < 0 || index >= GetCount()) Error(SListIndexError(), index);
}

void TStringList::Changed() {
  // Listeners hear nothing while an update is open; EndUpdate's single Changed covers the whole
  // update.
  if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::Changing() {
  if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

// Maps the outermost BeginUpdate to Changing and the final EndUpdate to Changed.
void TStringList::SetUpdateState(bool updating) {
  if (updating)
    Changing();
  else
    Changed();
}

int TStringList::CompareStrings(std::string_view s1, std::string_view s2) const {
  // Sorting, Find, IndexOf and IndexOfName all compare through this, so caseSensitive_ governs
  // them all.
  return caseSensitive_ ? AnsiCompareStr(s1, s2) : AnsiCompareText(s1, s2);
}

AnsiString TStringList::Get(int index) const {
  CheckIndex(index);
  return ItemAt(index).String;
}

// Returns a reference into the pool, which may not survive a later change to the list.
const AnsiString& TStringList::StringRef(int index) const {
  CheckIndex(index);
  return ItemAt(index).String;
}

TObject* TStringList::GetObject(int index) const {
  CheckIndex(index);
  return ItemAt(index).Object;
}

void TStringList::Put(int index, const AnsiString& s) {
  // Replacing a line by position could break the sort order, so a sorted list refuses it.
  if (sorted_) Error(SSortedListError(), 0);
  CheckIndex(index);
  Changing();
  ItemAt(index).String = s;
  Changed();
}

void TStringList::PutObject(int index, TObject* object) {
  CheckIndex(index);
  Changing();
  ItemAt(index).Object = object;
  Changed();
}

void TStringList::Grow() {
  // Example: capacity 0 grows to 4, 8 to 12, 12 to 28 and 100 to 125.
  const int delta = capacity_ > 64 ? capacity_ / 4 : capacity_ > 8 ? 16 : 4;
  const int wanted = capacity_ + delta;
  // Capacity grows by a quarter, as callers see it; the storage below doubles when it runs out,
  // so that a list filled line by line moves its lines and touches fresh memory a few times, not
  // dozens.
  if (wanted <= kMaxListSize && static_cast<std::size_t>(wanted) > pool_.capacity()) {
    // With 100 entries reserved and 125 wanted, room is 200, so the next two steps, to 156 and
    // 195, need no move.
    const std::size_t room = std::min<std::size_t>(
        std::max<std::size_t>(static_cast<std::size_t>(wanted), pool_.capacity() * 2),
        kMaxListSize);
    order_.reserve(room);
    pool_.reserve(room);
  }
  SetCapacity(wanted);
}

void TStringList::SetCapacity(int newCapacity) {
  // A capacity below the current count or above kMaxListSize raises with the requested value.
  if (newCapacity < GetCount() || newCapacity > kMaxListSize)
    Error(SListCapacityError(), newCapacity);
  if (newCapacity > static_cast<int>(order_.capacity()))
    order_.reserve(static_cast<std::size_t>(newCapacity));
  if (newCapacity > static_cast<int>(pool_.capacity()))
    pool_.reserve(static_cast<std::size_t>(newCapacity));
  capacity_ = newCapacity;
}

void TStringList::InsertItem(int index, const AnsiString& s, TObject* object) {
  Changing();
  // Grows only when the count reaches the capacity callers see.
  if (GetCount() == capacity_) Grow();
  std::uint32_t slot;
  // A slot freed by Delete is reused before the pool grows, so the slot numbers in order_ stay
  // valid.
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
    pool_[slot] = Item{s, object};
  } else {
    slot = static_cast<std::uint32_t>(pool_.size());
    pool_.push_back(Item{s, object});
  }
  // Only slot numbers shift within order_; the strings stay where they are in the pool.
  order_.insert(order_.begin() + index, slot);
  Changed();
}

int TStringList::Add(const AnsiString& s) {
  return AddObject(s, nullptr);
}

int TStringList::AddObject(const AnsiString& s, TObject* object) {
  int result = GetCount();
  // Only a sorted list searches: Find yields the insertion point, and under dupAccept the new line
  // goes before its first equal; an unsorted list appends.
  if (sorted_ && Find(s, result)) {
    // dupIgnore returns the existing line's index without adding; dupError raises.
    if (duplicates_ == dupIgnore) return result;
    if (duplicates_ == dupError) Error(SDuplicateString(), 0);
  }
  // Goes straight to InsertItem, because InsertObject refuses every insertion into a sorted list.
  InsertItem(result, s, object);
  return result;
}

void TStringList::Clear() {
  // An empty list returns without notifying anyone.
  if (order_.empty()) return;
  Changing();
  // All storage is released, and the capacity drops to 0.
  order_.clear();
  order_.shrink_to_fit();
  pool_.clear();
  pool_.shrink_to_fit();
  freeSlots_.clear();
  freeSlots_.shrink_to_fit();
  capacity_ = 0;
  Changed();
}

void TStringList::Delete(int index) {
  CheckIndex(index);
  Changing();
  std::uint32_t slot = order_[static_cast<std::size_t>(index)];
  order_.erase(order_.begin() + index);
  // The slot is kept for the next line, its text released now.
  pool_[slot] = Item{};
  freeSlots_.push_back(slot);
  Changed();
}

void TStringList::Exchange(int index1, int index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  Changing();
  ExchangeItems(index1, index2);
  Changed();
}

void TStringList::ExchangeItems(int index1, int index2) {
  // Only slot numbers are swapped; strings and objects stay in their slots.
  std::swap(order_[static_cast<std::size_t>(index1)], order_[static_cast<std::size_t>(index2)]);
}

bool TStringList::Find(const AnsiString& s, int& index) const {
  bool result = false;
  int low = 0;
  int high = GetCount() - 1;
  // A binary search over the current order that assumes it is sorted by CompareStrings; index
  // receives the match or else the insertion point, so in a, c, e the string "d" gives 2 and
  // false.
  while (low <= high) {
    int i = low + (high - low) / 2;
    int c = CompareStrings(ItemAt(i).String, s);
    if (c < 0) {
      low = i + 1;
    } else {
      high = i - 1;
      if (c == 0) {
        result = true;
        // Without dupAccept the first match found ends the search; with it the search keeps moving
        // left and ends on the first equal line.
        if (duplicates_ != dupAccept) low = i;
      }
    }
  }
  index = low;
  return result;
}

int TStringList::IndexOf(const AnsiString& s) const {
  // An unsorted list is scanned line by line; a sorted one uses Find.
  if (!sorted_) {
    for (int i = 0; i < GetCount(); ++i)
      if (CompareStrings(ItemAt(i).String, s) == 0) return i;
    return -1;
  }
  int index;
  return Find(s, index) ? index : -1;
}

int TStringList::IndexOfName(const AnsiString& name) const {
  // As TStrings::IndexOfName, without copying every line (request lists are searched often).
  AnsiChar separator = NameValueSeparator();
  for (int i = 0; i < GetCount(); ++i) {
    std::string_view line = ItemAt(i).String;
    std::size_t found = line.find(separator);
    if (found != std::string_view::npos && CompareStrings(line.substr(0, found), name) == 0)
      return i;
  }
  return -1;
}

void TStringList::Insert(int index, const AnsiString& s) {
  InsertObject(index, s, nullptr);
}

void TStringList::InsertObject(int index, const AnsiString& s, TObject* object) {
  // Insertion by position is refused on a sorted list, where Add places the line.
  if (sorted_) Error(SSortedListError(), 0);
  if (index < 0 || index > GetCount()) Error(SListIndexError(), index);
  InsertItem(index, s, object);
}

void TStringList::Move(int curIndex, int newIndex) {
  // Refused before anything changes: the platform deleted the line and then failed to insert it.
  if (sorted_ && curIndex != newIndex) Error(SSortedListError(), 0);
  TStrings::Move(curIndex, newIndex);
}

void TStringList::SetValues(const AnsiString& name, const AnsiString& value) {
  if (!sorted_) {
    TStrings::SetValues(name, value);
    return;
  }
  // The platform would raise the sorted-list error from Put here; the line goes to its sorted
  // place instead, keeping the object of a line it replaces.
  int index = IndexOfName(name);
  if (value.empty()) {
    if (index >= 0) Delete(index);
    return;
  }
  // The update scope turns the delete and the add into a single change.
  UpdateScope update(*this);
  TObject* object = nullptr;
  if (index >= 0) {
    object = GetObject(index);
    Delete(index);
  }
  AddObject(name + NameValueSeparator() + value, object);
}

void TStringList::SetSorted(bool value) {
  if (sorted_ == value) return;
  // Sorts before setting the flag, because CustomSort does nothing once sorted_ is true.
  if (value) Sort();
  sorted_ = value;
}

void TStringList::SetCaseSensitive(bool value) {
  if (caseSensitive_ == value) return;
  caseSensitive_ = value;
  // The platform called Sort here, which does nothing on a sorted list, leaving it out of order
  // for the new rule; it is re-sorted for real.
  if (sorted_)
    SortItems([](TStringList* list, int a, int b) {
      return list->CompareStrings(list->ItemAt(a).String, list->ItemAt(b).String);
    });
}

void TStringList::Sort() {
  CustomSort([](TStringList* list, int a, int b) {
    return list->CompareStrings(list->ItemAt(a).String, list->ItemAt(b).String);
  });
}

void TStringList::CustomSort(const TStringListSortCompare& compare) {
  // A sorted list, fewer than two lines or an empty comparer leave the order as it is.
  if (sorted_ || GetCount() < 2 || !compare) return;
  SortItems(compare);
}

void TStringList::SortItems(const TStringListSortCompare& compare) {
  if (GetCount() < 2) return;
  Changing();
  // The comparer gets list positions, and each swap exchanges slot numbers in order_.
  rtl_detail::PlatformQuickSort(
      0, GetCount() - 1, [&](int a, int b) { return compare(this, a, b); },
      [&](int a, int b) { ExchangeItems(a, b); });
  Changed();
}

AnsiString TStringList::GetTextStr() const {
  // Measures all the lines first, so the result is allocated once before the appends.
  std::size_t size = 0;
  for (std::uint32_t slot : order_)
    size += pool_[slot].String.size() + 2;
  AnsiString result;
  result.reserve(size);
  for (std::uint32_t slot : order_) {
    result += pool_[slot].String;
    result += sLineBreak;
  }
  return result;
}
