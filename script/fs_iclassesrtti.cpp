/*
 * Binds the base platform classes to scripts: TObject, TPersistent, collections, pointer and
 * string lists, streams, TComponent and the XML item and document classes. The module's
 * constructor declares them in order, each naming an ancestor already declared, and attaches
 * handlers that turn script arguments into platform calls. A shared table of handles records the
 * objects that scripts created, and FreeScriptObject consults it together with ownership rules to
 * decide whether a script may free an object. Handlers that make a list or string list grow check
 * a size limit before they change anything, keeping a per-list estimate of text bytes that is
 * recounted only when the estimate runs out of room.
 */
#include "script/fs_iclassesrtti.h"
#include "script/fs_ibinding.h"

#include "platform/rtl/Collections.h"
#include "platform/rtl/DeferredFree.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/StringLists.h"
#include "platform/rtl/Streams.h"
#include "script/fs_iclasses.h"
#include "script/fs_xml.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <mutex>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// The system library is the base vocabulary every class binding builds on (type names such as
// Integer and String): taking its address links that unit wherever this one is linked.
extern const int fsSysLibraryUnit;
// The attribute keeps this otherwise unreferenced static from being discarded, since discarding it
// would also drop the reference to fsSysLibraryUnit.
[[gnu::used]] static const int* const sysLibraryUnit = &fsSysLibraryUnit;

RP_IMPLEMENT_CLASS(TfsClassesRTTI, TComponent) {}

TfsClassesRTTI::TfsClassesRTTI(TComponent* owner) : TComponent(owner) {}

// ---- objects that scripts own ------------------------------------------------------------------
namespace {

// Shared state for script-created objects, all of it guarded by lock: the handles of adopted
// objects, the handle count at which the next sweep runs, and the classes whose objects may be
// freed under a rule of their own.
struct OwnedObjects {
  std::mutex lock;
  // Handles never come back, so a dead entry can never match a newer object; entries of objects
  // that an owner freed are swept out now and then.
  std::unordered_set<TObjectHandle> handles;
  // After each sweep this becomes twice the number of live handles, but never less than 1024, so
  // the cost of sweeping is spread over the inserts. For example, 1024 entries of which 700 are
  // live give a next sweep at 1400; if only 300 are live, the next sweep stays at 1024.
  std::size_t sweepAt = 1024;
  // Class and predicate pairs in registration order. ScriptObjectHasOwner calls the predicates
  // while holding lock, so a predicate must not call anything that takes this lock again.
  std::vector<std::pair<TClass, bool (*)(TObject*)>> detachable;
};

// The table dies with the library (a host may unload and load it again). Scripts that are torn
// down after it during process exit get a table of their own that is never freed.
bool ownedTableAlive = false;
// Its constructor and destructor set and clear ownedTableAlive, which lets Owned tell whether the
// function-local static has already been destroyed at exit.
struct OwnedTable {
  OwnedObjects objects;
  OwnedTable() { ownedTableAlive = true; }
  ~OwnedTable() { ownedTableAlive = false; }
};

// On the first call this constructs the static table. Once that table's destructor has run, the
// flag is false and every later call returns one heap table, created on the first such call.
OwnedObjects& Owned() {
  static OwnedTable table;
  if (ownedTableAlive) return table.objects;
  static OwnedObjects* late = new OwnedObjects;
  return *late;
}

} // namespace

// Records the object so that a later FreeScriptObject accepts it. A null object is ignored, and
// adopting the same object twice leaves a single entry because the handles form a set.
void AdoptScriptObject(TObject* object) {
  if (object == nullptr) return;
  const TObjectHandle handle = ObjectToHandle(object);
  OwnedObjects& owned = Owned();
  std::lock_guard guard(owned.lock);
  owned.handles.insert(handle);
  if (owned.handles.size() >= owned.sweepAt) {
    // Drops the handles whose objects are no longer live. Because handles are never reused, this
    // cannot remove an entry that belongs to a newer object.
    std::erase_if(owned.handles, [](TObjectHandle h) { return !IsLiveHandle(h); });
    owned.sweepAt = std::max<std::size_t>(1024, owned.handles.size() * 2);
  }
}

namespace {
[[maybe_unused]] bool IsAdopted(const TObject* object) {
  OwnedObjects& owned = Owned();
  std::lock_guard guard(owned.lock);
  return owned.handles.count(ExistingHandle(object)) != 0;
}
} // namespace

// Appends without checking for duplicates. Every rule registered for a class that the object
// inherits from is tried in order.
void RegisterDetachableClass(TClass cls, bool (*canFree)(TObject* object)) {
  OwnedObjects& owned = Owned();
  std::lock_guard guard(owned.lock);
  owned.detachable.emplace_back(cls, canFree);
}

// An object counts as owned when a detachable rule for one of its classes allows it, when it is a
// component with an owner, or when it is a collection item inside a collection. The rules run
// under the lock, which is released before the casts.
bool ScriptObjectHasOwner(TObject* object) {
  {
    OwnedObjects& owned = Owned();
    std::lock_guard guard(owned.lock);
    for (const auto& [cls, canFree] : owned.detachable)
      if (object->InheritsFrom(cls) && canFree(object)) return true;
  }
  if (auto* component = dynamic_cast<TComponent*>(object)) return component->Owner() != nullptr;
  if (auto* item = dynamic_cast<TCollectionItem*>(object)) return item->Collection() != nullptr;
  return false;
}

// The steps run in a fixed order. Null and already deferred objects are ignored. The script must
// either have created the object or it must have an owner. The destruction hook then runs, the
// handle is removed, and finally the object is deferred or deleted.
void FreeScriptObject(TObject* object) {
  if (object == nullptr) return;
  // Freed already, waiting for its handling to return.
  if (deferred_free::IsDeferred(object)) return;
  bool adopted = false;
  {
    OwnedObjects& owned = Owned();
    std::lock_guard guard(owned.lock);
    adopted = owned.handles.count(ExistingHandle(object)) != 0;
  }
  // An object that the script neither created nor can detach from an owner is refused, and nothing
  // about it changes.
  if (!adopted && !ScriptObjectHasOwner(object)) throw EInvalidPointer(SInvalidPointer());
  // An error here (a form's OnDestroy) is the script's error, and the object stays.
  deferred_free::BeforeDestruction(object);
  {
    OwnedObjects& owned = Owned();
    std::lock_guard guard(owned.lock);
    // The handle is removed only after BeforeDestruction has returned. If that hook throws, the
    // object stays adopted and the script can free it again later.
    owned.handles.erase(ExistingHandle(object));
  }
  // A component freed from inside a handling (its own event, a modal loop it runs) is freed when
  // that handling has returned: the handling still works on it.
  if (deferred_free::MustDefer() && dynamic_cast<TComponent*>(object) != nullptr) {
    deferred_free::Defer(object);
    return;
  }
  // Reached for non-components, and for components when no handling is in progress.
  delete object;
}

namespace {

using namespace fs_binding;

// Procedure handlers still return a value, and these handlers return 0.
Variant ObjectFree(TObject* self, TfsMethodHelper&) {
  FreeScriptObject(self);
  return Variant(0);
}
Variant ObjectClassName(TObject* self, TfsMethodHelper&) {
  return Variant(self->ClassName());
}

// ---- TPersistent -------------------------------------------------------------------------------
Variant PersistentAssign(TObject* self, TfsMethodHelper& call) {
  As<TPersistent>(self).Assign(ObjectArg<TPersistent>(Arg(call, 0)));
  return Variant(0);
}

// ---- TCollection -------------------------------------------------------------------------------
Variant CollectionClear(TObject* self, TfsMethodHelper&) {
  As<TCollection>(self).Clear();
  return Variant(0);
}
Variant CollectionCount(TObject* self) {
  return Variant(As<TCollection>(self).Count());
}
Variant CollectionItems(TObject* self, TfsMethodHelper& call) {
  return Handle(As<TCollection>(self).Items(Integer(Arg(call, 0))));
}

// ---- the size limit of lists -------------------------------------------------------------------
// What an entry of a list costs besides its text: a string list keeps a string, an object and
// its place in the order; a pointer list a pointer.
constexpr std::size_t kStringsEntryBytes = sizeof(AnsiString) + sizeof(TObject*) + 8;
// A pointer list entry costs only its pointer.
constexpr std::size_t kListEntryBytes = sizeof(void*);

// The text a string list holds, as far as the additions tell: adding to an estimate per list is
// cheap, and only when the estimate passes the limit is the text counted exactly.
struct ListTexts {
  // Guards bytes and sweepAt. CheckStringsRoom holds it from the sweep through the update of the
  // estimate.
  std::mutex lock;
  // The estimated text bytes for each string list, keyed by the list's handle. Only additions
  // raise an entry, so Delete, Clear and line replacements leave it at or above the real size
  // until the next exact count.
  std::unordered_map<TObjectHandle, std::size_t> bytes;
  // Uses the same sweep threshold scheme as the adoption table: twice the live entries after a
  // sweep, but at least 1024.
  std::size_t sweepAt = 1024;
};
// The table goes with the library (a host unloads it, and what it left would be a leak there);
// lists that change during process exit after it get a table of their own that is never freed.
bool textTableAlive = false;
// Uses the same lifetime flag scheme as OwnedTable.
struct TextTable {
  ListTexts texts;
  TextTable() { textTableAlive = true; }
  ~TextTable() { textTableAlive = false; }
};
// Returns the static table while it is alive and a never-freed heap table after it has been
// destroyed.
ListTexts& TextEstimates() {
  static TextTable table;
  if (textTableAlive) return table.texts;
  static ListTexts* late = new ListTexts;
  return *late;
}

// Raises EOutOfMemory, before anything changes, when the list would hold more than the limit
// once entries more entries with bytes more text are in (replacing: instead of what it holds).
void CheckStringsRoom(TStrings& list, std::size_t entries, std::size_t bytes,
                      bool replacing = false) {
  // count is the number of entries the list will hold after the change. When replacing, the
  // current entries do not count, because the new text replaces them.
  const std::size_t count = (replacing ? 0 : static_cast<std::size_t>(list.Count())) + entries;
  // Limiting the count first keeps count times kStringsEntryBytes within kMaxValueBytes, so the
  // unsigned subtraction for room below cannot wrap.
  if (count > fs_runtime::kMaxValueBytes / kStringsEntryBytes) throw EOutOfMemory(SOutOfMemory());
  // The added text on its own is checked against the value limit before any table is touched.
  fs_runtime::CheckValueSize(bytes);
  // room is the number of text bytes still allowed once the entry overhead is paid. With a limit L
  // and 10 entries, room is L − 10·kStringsEntryBytes.
  const std::size_t room = fs_runtime::kMaxValueBytes - count * kStringsEntryBytes;
  ListTexts& texts = TextEstimates();
  std::lock_guard guard(texts.lock);
  // Before a new list gets an entry, the entries of lists that are no longer live are swept out.
  if (texts.bytes.size() >= texts.sweepAt) {
    std::erase_if(texts.bytes, [](const auto& entry) { return !IsLiveHandle(entry.first); });
    texts.sweepAt = std::max<std::size_t>(1024, texts.bytes.size() * 2);
  }
  // operator[] creates a zero estimate for a list that has not been seen before.
  std::size_t& estimate = texts.bytes[ObjectToHandle(&list)];
  // The old text goes away, so the estimate starts again from the new text alone.
  if (replacing) estimate = 0;
  // Fast path: the estimate is an upper bound, so if it still fits, the real text fits too, and no
  // lines are counted.
  if (estimate + bytes <= room) {
    estimate += bytes;
    return;
  }
  // The estimate ran out of room, so the real text is counted. For an exact TStringList, StringRef
  // reads each line without copying it. When replacing, the old lines are not counted and exact
  // stays 0.
  std::size_t exact = 0;
  if (!replacing)
    for (int i = 0; i < list.Count(); ++i)
      exact += list.ClassType() == TStringList::StaticClass()
                   ? static_cast<TStringList&>(list).StringRef(i).size()
                   : list.Strings(i).size();
  // The estimate is reset to the exact count even if the throw below follows, so the next check
  // starts from the true size.
  estimate = exact;
  if (exact + bytes > room) throw EOutOfMemory(SOutOfMemory());
  estimate += bytes;
}

// The number of lines a text gives at most (every line end may end one).
std::size_t LinesIn(const AnsiString& text) {
  // Gives an upper bound, never less than 1. An empty text gives 1, and "a\r\nb" gives 3 although
  // it holds 2 lines.
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n') +
                                  std::count(text.begin(), text.end(), '\r')) +
         1;
}

// What LoadFromStream does, with the size known before the list takes the text.
void LoadStrings(TStrings& list, TStream& stream) {
  // Reads from the current position to the end. A zero or negative remainder loads an empty text,
  // and an oversized remainder is rejected before any of it is read.
  const std::int64_t size = stream.Size() - stream.Position();
  if (size > 0) fs_runtime::CheckValueSize(static_cast<std::uint64_t>(size));
  const AnsiString text = size > 0 ? stream.ReadString(size) : AnsiString();
  // Passed as replacing, because SetText discards the old contents.
  CheckStringsRoom(list, LinesIn(text), text.size(), true);
  list.SetText(text);
}

// Checks the pointer array's total size after the growth. For example, Count 3 plus 1 entry checks
// 4·sizeof(void*) bytes.
void CheckListRoom(TList& list, std::size_t entries) {
  fs_runtime::CheckValueSize((static_cast<std::size_t>(list.Count()) + entries) * kListEntryBytes);
}

// ---- TList -------------------------------------------------------------------------------------
// A script's pointer is an object reference, which is a handle number: the list keeps the
// number itself, so that it never holds an address a script could not have had, and an entry
// whose object has died reads back as a dead reference (an error when used) rather than as a
// dangling address.
void* ListEntry(const Variant& v) {
  // The handle number itself is stored in the pointer: handle 42 is kept as the address value 42.
  return reinterpret_cast<void*>(static_cast<std::intptr_t>(Integer(v)));
}
// The inverse of ListEntry, so an entry stored from handle 42 reads back as the integer 42.
Variant ListValue(void* entry) {
  return Variant(static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(entry)));
}
// The room is checked before Add, so a refusal leaves the list unchanged. ListInsert follows the
// same order.
Variant ListAdd(TObject* self, TfsMethodHelper& call) {
  CheckListRoom(As<TList>(self), 1);
  return Variant(As<TList>(self).Add(ListEntry(Arg(call, 0))));
}
Variant ListClear(TObject* self, TfsMethodHelper&) {
  As<TList>(self).Clear();
  return Variant(0);
}
// Shrinking needs no room check.
Variant ListDelete(TObject* self, TfsMethodHelper& call) {
  As<TList>(self).Delete(Integer(Arg(call, 0)));
  return Variant(0);
}
Variant ListIndexOf(TObject* self, TfsMethodHelper& call) {
  return Variant(As<TList>(self).IndexOf(ListEntry(Arg(call, 0))));
}
Variant ListInsert(TObject* self, TfsMethodHelper& call) {
  CheckListRoom(As<TList>(self), 1);
  As<TList>(self).Insert(Integer(Arg(call, 0)), ListEntry(Arg(call, 1)));
  return Variant(0);
}
Variant ListRemove(TObject* self, TfsMethodHelper& call) {
  return Variant(As<TList>(self).Remove(ListEntry(Arg(call, 0))));
}
Variant ListCount(TObject* self) {
  return Variant(As<TList>(self).Count());
}
Variant ListGetItem(TObject* self, TfsMethodHelper& call) {
  return ListValue(As<TList>(self).Get(Integer(Arg(call, 0))));
}
void ListSetItem(TObject* self, TfsMethodHelper& call) {
  // Assigned(call) is the value being written. Put keeps the entry count, so no room check is
  // needed.
  As<TList>(self).Put(Integer(Arg(call, 0)), ListEntry(Assigned(call)));
}

// ---- TStrings ----------------------------------------------------------------------------------
Variant StringsAdd(TObject* self, TfsMethodHelper& call) {
  // The text is converted first so that the check sees its real byte size, and the check comes
  // before Add so that a refusal changes nothing.
  AnsiString text = Text(Arg(call, 0));
  CheckStringsRoom(As<TStrings>(self), 1, text.size());
  return Variant(As<TStrings>(self).Add(text));
}
Variant StringsAddObject(TObject* self, TfsMethodHelper& call) {
  AnsiString text = Text(Arg(call, 0));
  CheckStringsRoom(As<TStrings>(self), 1, text.size());
  return Variant(As<TStrings>(self).AddObject(text, ObjectArg<TObject>(Arg(call, 1))));
}
Variant StringsClear(TObject* self, TfsMethodHelper&) {
  As<TStrings>(self).Clear();
  return Variant(0);
}
// The size estimate is not lowered here, and it stays above the real size until the next exact
// count.
Variant StringsDelete(TObject* self, TfsMethodHelper& call) {
  As<TStrings>(self).Delete(Integer(Arg(call, 0)));
  return Variant(0);
}
Variant StringsIndexOf(TObject* self, TfsMethodHelper& call) {
  return Variant(As<TStrings>(self).IndexOf(Text(Arg(call, 0))));
}
Variant StringsIndexOfName(TObject* self, TfsMethodHelper& call) {
  return Variant(As<TStrings>(self).IndexOfName(Text(Arg(call, 0))));
}
Variant StringsIndexOfObject(TObject* self, TfsMethodHelper& call) {
  return Variant(As<TStrings>(self).IndexOfObject(ObjectArg<TObject>(Arg(call, 0))));
}
// The index is argument 0 and the text is argument 1, matching the declared order (Index, S).
Variant StringsInsert(TObject* self, TfsMethodHelper& call) {
  AnsiString text = Text(Arg(call, 1));
  CheckStringsRoom(As<TStrings>(self), 1, text.size());
  As<TStrings>(self).Insert(Integer(Arg(call, 0)), text);
  return Variant(0);
}
Variant StringsInsertObject(TObject* self, TfsMethodHelper& call) {
  AnsiString text = Text(Arg(call, 1));
  CheckStringsRoom(As<TStrings>(self), 1, text.size());
  As<TStrings>(self).InsertObject(Integer(Arg(call, 0)), text, ObjectArg<TObject>(Arg(call, 2)));
  return Variant(0);
}
Variant StringsLoadFromFile(TObject* self, TfsMethodHelper& call) {
  TStrings& list = As<TStrings>(self);
  // The stream is opened for reading with writers denied, and it is closed when the handler
  // returns or throws.
  TFileStream stream(Text(Arg(call, 0)), fmOpenRead | fmShareDenyWrite);
  LoadStrings(list, stream);
  return Variant(0);
}
Variant StringsLoadFromStream(TObject* self, TfsMethodHelper& call) {
  LoadStrings(As<TStrings>(self), LiveObjectArg<TStream>(Arg(call, 0)));
  return Variant(0);
}
Variant StringsSaveToFile(TObject* self, TfsMethodHelper& call) {
  As<TStrings>(self).SaveToFile(Text(Arg(call, 0)));
  return Variant(0);
}
Variant StringsSaveToStream(TObject* self, TfsMethodHelper& call) {
  As<TStrings>(self).SaveToStream(LiveObjectArg<TStream>(Arg(call, 0)));
  return Variant(0);
}
Variant StringsMove(TObject* self, TfsMethodHelper& call) {
  As<TStrings>(self).Move(Integer(Arg(call, 0)), Integer(Arg(call, 1)));
  return Variant(0);
}
Variant StringsGetCommaText(TObject* self) {
  return Variant(As<TStrings>(self).CommaText());
}
// Every comma or character at or below blank may end an entry, so the separators plus one bound
// the entry count. For example, "a, b" has a comma and a blank, giving an estimate of 3 entries
// for 2 actual ones.
void StringsSetCommaText(TObject* self, const Variant& value) {
  const AnsiString text = Text(value);
  // Commas and blanks separate the entries.
  const auto separators =
      static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return c == ',' || static_cast<unsigned char>(c) <= ' ';
      }));
  // Passed as replacing, because SetCommaText replaces the whole list.
  CheckStringsRoom(As<TStrings>(self), separators + 1, text.size(), true);
  As<TStrings>(self).SetCommaText(text);
}
Variant StringsGetText(TObject* self) {
  return Variant(As<TStrings>(self).Text());
}
void StringsSetText(TObject* self, const Variant& value) {
  const AnsiString text = Text(value);
  // LinesIn bounds how many lines SetText can make, and the old contents do not count.
  CheckStringsRoom(As<TStrings>(self), LinesIn(text), text.size(), true);
  As<TStrings>(self).SetText(text);
}
Variant StringsCount(TObject* self) {
  return Variant(As<TStrings>(self).Count());
}
Variant StringsNames(TObject* self, TfsMethodHelper& call) {
  return Variant(As<TStrings>(self).Names(Integer(Arg(call, 0))));
}
Variant StringsGetObject(TObject* self, TfsMethodHelper& call) {
  return Handle(As<TStrings>(self).Objects(Integer(Arg(call, 0))));
}
// Only an entry's object changes, so the count and the text stay as they were.
void StringsSetObject(TObject* self, TfsMethodHelper& call) {
  As<TStrings>(self).SetObjects(Integer(Arg(call, 0)), ObjectArg<TObject>(Assigned(call)));
}
Variant StringsGetValue(TObject* self, TfsMethodHelper& call) {
  return Variant(As<TStrings>(self).Values(Text(Arg(call, 0))));
}
// One entry is reserved even if the name already exists and its line is replaced. The bytes are
// name plus value plus one for the separator, so name "k" and value "v" give 3.
void StringsSetValue(TObject* self, TfsMethodHelper& call) {
  const AnsiString name = Text(Arg(call, 0));
  const AnsiString value = Text(Assigned(call));
  CheckStringsRoom(As<TStrings>(self), 1, name.size() + value.size() + 1);
  As<TStrings>(self).SetValues(name, value);
}
// The exact TStringList type is required because StringRef belongs to TStringList, and a
// descendant may store its lines differently.
Variant StringsGetString(TObject* self, TfsMethodHelper& call) {
  TStrings& strings = As<TStrings>(self);
  const std::int32_t index = Integer(Arg(call, 0));
  // A string list hands out its line without a copy of the text.
  if (strings.ClassType() == TStringList::StaticClass())
    return Variant(static_cast<TStringList&>(strings).StringRef(index));
  return Variant(strings.Strings(index));
}
void StringsSetString(TObject* self, TfsMethodHelper& call) {
  const AnsiString text = Text(Assigned(call));
  // Replacing a line keeps the entry count, so zero entries are passed, and the new text is added
  // to the estimate without subtracting the old line.
  CheckStringsRoom(As<TStrings>(self), 0, text.size());
  As<TStrings>(self).SetStrings(Integer(Arg(call, 0)), text);
}

// ---- TStringList -------------------------------------------------------------------------------
Variant StringListFind(TObject* self, TfsMethodHelper& call) {
  // The found index goes into parameter 1, the var Index, through SetParam, and the member writes
  // it back to the script's variable.
  int index = 0;
  const bool found = As<TStringList>(self).Find(Text(Arg(call, 0)), index);
  call.SetParam(1, Variant(index));
  return Variant(found);
}
Variant StringListSort(TObject* self, TfsMethodHelper&) {
  As<TStringList>(self).Sort();
  return Variant(0);
}
Variant StringListGetDuplicates(TObject* self) {
  return Variant(static_cast<std::int32_t>(As<TStringList>(self).Duplicates()));
}
void StringListSetDuplicates(TObject* self, const Variant& value) {
  const std::int32_t ordinal = Integer(value);
  // The ordinal is range-checked before the cast, so an out-of-range integer never becomes a
  // TDuplicates value.
  if (ordinal < dupIgnore || ordinal > dupError) throw ERangeError(SRangeError());
  As<TStringList>(self).SetDuplicates(static_cast<TDuplicates>(ordinal));
}
Variant StringListGetSorted(TObject* self) {
  return Variant(As<TStringList>(self).Sorted());
}
void StringListSetSorted(TObject* self, const Variant& value) {
  As<TStringList>(self).SetSorted(fs_runtime::ToBoolean(value));
}

// ---- TStream -----------------------------------------------------------------------------------
Variant StreamRead(TObject* self, TfsMethodHelper& call) {
  // Buffer is var parameter 0 and receives the bytes read. For example, with Size 10, Position 7
  // and Count 100, the buffer is 3 bytes long.
  TStream& stream = As<TStream>(self);
  std::int64_t count = Integer(Arg(call, 1));
  // The buffer is never larger than what the stream can still give, so that a huge count does
  // not allocate memory for bytes that are not there.
  const std::int64_t rest = std::max<std::int64_t>(0, stream.Size() - stream.Position());
  count = std::clamp<std::int64_t>(count, 0, rest);
  AnsiString buffer(static_cast<std::size_t>(count), '\0');
  const std::int64_t read = count > 0 ? stream.Read(buffer.data(), count) : 0;
  // A short read shrinks the buffer to what arrived, and a negative result leaves it empty while
  // the result is still returned.
  buffer.resize(static_cast<std::size_t>(std::max<std::int64_t>(0, read)));
  call.SetParam(0, Variant(std::move(buffer)));
  return Int32(read);
}
// For example, Buffer "abc" with Count 10 writes 3 bytes, and a negative Count writes nothing.
Variant StreamWrite(TObject* self, TfsMethodHelper& call) {
  const AnsiString buffer = Text(Arg(call, 0));
  // Only the text's own bytes can be written: a count beyond it would read past its end.
  const std::int64_t count =
      std::clamp<std::int64_t>(Integer(Arg(call, 1)), 0, static_cast<std::int64_t>(buffer.size()));
  TStream& stream = As<TStream>(self);
  // A memory stream grows to the end of what is written, however far the position lies.
  if (count > 0 && dynamic_cast<TMemoryStream*>(&stream) != nullptr) {
    // A negative position counts as 0. The check runs only when the write would extend the stream.
    const std::int64_t end = std::max<std::int64_t>(0, stream.Position()) + count;
    if (end > stream.Size()) fs_runtime::CheckValueSize(static_cast<std::uint64_t>(end));
  }
  return Int32(count > 0 ? stream.Write(buffer.data(), count) : 0);
}
Variant StreamSeek(TObject* self, TfsMethodHelper& call) {
  // The origin is checked before it is cast to TSeekOrigin, so only soBeginning through soEnd ever
  // reach Seek.
  const std::int32_t origin = Integer(Arg(call, 1));
  // An origin the platform does not know fails like a failed system seek.
  if (origin < soBeginning || origin > soEnd) return Variant(-1);
  return Int32(As<TStream>(self).Seek(Integer(Arg(call, 0)), static_cast<TSeekOrigin>(origin)));
}
Variant StreamCopyFrom(TObject* self, TfsMethodHelper& call) {
  return Int32(
      As<TStream>(self).CopyFrom(LiveObjectArg<TStream>(Arg(call, 0)), Integer(Arg(call, 1))));
}
Variant StreamGetPosition(TObject* self) {
  return Int32(As<TStream>(self).Position());
}
void StreamSetPosition(TObject* self, const Variant& value) {
  As<TStream>(self).SetPosition(Integer(value));
}
Variant StreamSize(TObject* self) {
  return Int32(As<TStream>(self).Size());
}

// ---- TFileStream -------------------------------------------------------------------------------
Variant FileStreamCreate(TObject*, TfsMethodHelper& call) {
  // The Mode is declared as a Word, and the range check keeps the cast to 16 bits from changing
  // the value.
  const std::int32_t mode = Integer(Arg(call, 1));
  if (mode < 0 || mode > 0xFFFF) throw ERangeError(SRangeError());
  auto* stream = new TFileStream(Text(Arg(call, 0)), static_cast<std::uint16_t>(mode));
  // Adopting the stream lets the script Free it, since a file stream has no owner that
  // FreeScriptObject would accept.
  AdoptScriptObject(stream);
  return Handle(stream);
}

// ---- TMemoryStream -----------------------------------------------------------------------------
Variant MemoryStreamClear(TObject* self, TfsMethodHelper&) {
  As<TMemoryStream>(self).Clear();
  return Variant(0);
}
Variant MemoryStreamLoadFromStream(TObject* self, TfsMethodHelper& call) {
  TStream& source = LiveObjectArg<TStream>(Arg(call, 0));
  // The source's size is checked against the value limit before the memory stream takes it in.
  if (source.Size() > 0) fs_runtime::CheckValueSize(static_cast<std::uint64_t>(source.Size()));
  As<TMemoryStream>(self).LoadFromStream(source);
  return Variant(0);
}
Variant MemoryStreamLoadFromFile(TObject* self, TfsMethodHelper& call) {
  As<TMemoryStream>(self).LoadFromFile(Text(Arg(call, 0)));
  return Variant(0);
}
Variant MemoryStreamSaveToStream(TObject* self, TfsMethodHelper& call) {
  As<TMemoryStream>(self).SaveToStream(LiveObjectArg<TStream>(Arg(call, 0)));
  return Variant(0);
}
Variant MemoryStreamSaveToFile(TObject* self, TfsMethodHelper& call) {
  As<TMemoryStream>(self).SaveToFile(Text(Arg(call, 0)));
  return Variant(0);
}

// ---- TComponent --------------------------------------------------------------------------------
Variant ComponentCreate(TObject*, TfsMethodHelper& call) {
  // Per the header, a constructor handler gets no instance, so the class comes from the class step
  // before the constructor. For example, for TMemoryStream-like descendants declared later, Create
  // builds the descendant and not TComponent. It is adopted even when an owner is passed, so the
  // script may free it either way.
  TClass cls = ConstructedClass(call);
  if (cls == nullptr) fs_runtime::RaiseScriptError(SClassRequired);
  TObject* object = cls->Create(ObjectArg<TComponent>(Arg(call, 0)));
  AdoptScriptObject(object);
  return Handle(object);
}
Variant ComponentOwner(TObject* self) {
  return Handle(As<TComponent>(self).Owner());
}

// ---- TfsXMLItem, TfsXMLDocument ----------------------------------------------------------------
// Scripts reach objects only through object references, which only objects of the platform's
// class family have; the XML classes are bound as soon as they belong to that family.
// An item may join a tree when a parent or the script owns it now: never a document's root,
// which its document still owns, and never the target itself or one of its ancestors, which
// would make the tree own itself.
template <class Item> void CheckAdoptable(Item& target, Item& item) {
  // An item without a parent that the script did not create, such as a document's root, is
  // refused. The loop then walks from the target up through its parents. If A contains B, then
  // B.AddItem(A) meets A on the way and fails, and so does adding an item to itself.
  if (item.Parent() == nullptr && !IsAdopted(&item)) throw EInvalidPointer(SInvalidPointer());
  for (Item* p = &target; p != nullptr; p = p->Parent())
    if (p == &item) throw EInvalidOperation(SInvalidPointer());
}

// Bindings are compiled only when both types derive from TObject, because scripts can reach only
// such objects. Otherwise nothing is declared.
template <class Item, class Document> void DeclareXmlClasses(TfsScript& script) {
  if constexpr (std::is_base_of_v<TObject, Item> && std::is_base_of_v<TObject, Document>) {
    // An item in a tree leaves its parent when it is freed.
    RegisterDetachableClass(Item::StaticClass(), [](TObject* object) {
      return static_cast<Item*>(object)->Parent() != nullptr;
    });
    DeclareClass(script, Item::StaticClass(), "TObject")
        .Constructor("constructor Create",
                     [](TObject*, TfsMethodHelper&) {
                       // The new item belongs to no tree, so it is adopted to let the script free
                       // it or pass it to AddItem.
                       auto* item = new Item();
                       AdoptScriptObject(item);
                       return Handle(item);
                     })
        .Method("procedure AddItem(Item: TfsXMLItem)",
                [](TObject* self, TfsMethodHelper& call) {
                  Item& item = LiveObjectArg<Item>(Arg(call, 0));
                  Item& target = As<Item>(self);
                  CheckAdoptable(target, item);
                  // The check runs first, so a refused item leaves both trees unchanged.
                  target.AddItem(&item);
                  return Variant(0);
                })
        .Method("procedure Clear",
                [](TObject* self, TfsMethodHelper&) {
                  As<Item>(self).Clear();
                  return Variant(0);
                })
        .Method("procedure InsertItem(Index: Integer; Item: TfsXMLItem)",
                [](TObject* self, TfsMethodHelper& call) {
                  Item& target = As<Item>(self);
                  const std::int32_t index = Integer(Arg(call, 0));
                  Item& item = LiveObjectArg<Item>(Arg(call, 1));
                  CheckAdoptable(target, item);
                  // Inserting at Count appends, so for Count 3 the valid indexes are 0 through 3.
                  if (index < 0 || index > target.Count())
                    throw EListError(FormatErrorText(SListIndexError(), {index}));
                  target.InsertItem(index, &item);
                  return Variant(0);
                })
        .Method("function Add: TfsXMLItem",
                [](TObject* self, TfsMethodHelper&) { return Handle(As<Item>(self).Add()); })
        .Method("function Find(const Name: String): Integer",
                [](TObject* self, TfsMethodHelper& call) {
                  return Variant(As<Item>(self).Find(Text(Arg(call, 0))));
                })
        .Method("function FindItem(const Name: String): TfsXMLItem",
                [](TObject* self, TfsMethodHelper& call) {
                  return Handle(As<Item>(self).FindItem(Text(Arg(call, 0))));
                })
        .Method("function Prop(const Name: String): String",
                [](TObject* self, TfsMethodHelper& call) {
                  return Variant(As<Item>(self).Prop(Text(Arg(call, 0))));
                })
        .Method("function Root: TfsXMLItem",
                [](TObject* self, TfsMethodHelper&) { return Handle(As<Item>(self).Root()); })
        .Property(
            "Data", "Integer", [](TObject* self) { return Variant(As<Item>(self).Data); },
            [](TObject* self, const Variant& v) { As<Item>(self).Data = Integer(v); })
        .Property(
            "Name", "String", [](TObject* self) { return Variant(As<Item>(self).Name); },
            [](TObject* self, const Variant& v) { As<Item>(self).Name = Text(v); })
        .Property(
            "Text", "String", [](TObject* self) { return Variant(As<Item>(self).Text); },
            [](TObject* self, const Variant& v) { As<Item>(self).Text = Text(v); })
        .Property("Count", "Integer", [](TObject* self) { return Variant(As<Item>(self).Count()); })
        .Property("Parent", "TfsXMLItem",
                  [](TObject* self) { return Handle(As<Item>(self).Parent()); })
        .Default("Items", "Integer", "TfsXMLItem", [](TObject* self, TfsMethodHelper& call) {
          Item& item = As<Item>(self);
          const std::int32_t index = Integer(Arg(call, 0));
          // Reads allow only existing items, so for Count 3 the valid indexes are 0 through 2.
          if (index < 0 || index >= item.Count())
            throw EListError(FormatErrorText(SListIndexError(), {index}));
          return Handle(item.Items(index));
        });
    DeclareClass(script, Document::StaticClass(), "TObject")
        .Constructor("constructor Create",
                     [](TObject*, TfsMethodHelper&) {
                       // The document is adopted so that the script may free it, since nothing
                       // else owns it.
                       auto* document = new Document();
                       AdoptScriptObject(document);
                       return Handle(document);
                     })
        .Method("procedure SaveToStream(Stream: TStream)",
                [](TObject* self, TfsMethodHelper& call) {
                  As<Document>(self).SaveToStream(LiveObjectArg<TStream>(Arg(call, 0)));
                  return Variant(0);
                })
        .Method("procedure LoadFromStream(Stream: TStream)",
                [](TObject* self, TfsMethodHelper& call) {
                  As<Document>(self).LoadFromStream(LiveObjectArg<TStream>(Arg(call, 0)));
                  return Variant(0);
                })
        .Method("procedure SaveToFile(const FileName: String)",
                [](TObject* self, TfsMethodHelper& call) {
                  As<Document>(self).SaveToFile(Text(Arg(call, 0)));
                  return Variant(0);
                })
        .Method("procedure LoadFromFile(const FileName: String)",
                [](TObject* self, TfsMethodHelper& call) {
                  As<Document>(self).LoadFromFile(Text(Arg(call, 0)));
                  return Variant(0);
                })
        .Property("Root", "TfsXMLItem",
                  [](TObject* self) { return Handle(As<Document>(self).Root()); });
  } else {
    (void)script;
  }
}

// A static registration that ties TFunctions to the module name and the fmoClasses flag. Each
// TFunctions instance declares the bindings into its own script.
TfsBindingModuleRegistration<fs_iclassesrtti::TFunctions> registration("fs_iclassesrtti",
                                                                       fmoClasses);

} // namespace

namespace fs_iclassesrtti {

// Declares constants and enumerations first, then the classes, root first. Every ancestor name
// given to DeclareClass is declared earlier in this constructor.
TFunctions::TFunctions(TfsScript* script) : TfsRTTIModule(script) {
  TfsScript& s = *script;
  struct NamedValue {
    const char* Name;
    std::int32_t Value;
  };
  // Script-visible names for file modes and seek origins. FileStreamCreate and StreamSeek receive
  // them as plain integers and check only the integer's range.
  static const NamedValue constants[] = {
      {"fmCreate", 65535},     {"fmOpenRead", 0},        {"fmOpenWrite", 1},
      {"fmOpenReadWrite", 2},  {"fmShareExclusive", 16}, {"fmShareDenyWrite", 32},
      {"fmShareDenyNone", 64}, {"soFromBeginning", 0},   {"soFromCurrent", 1},
      {"soFromEnd", 2},
  };
  for (const NamedValue& constant : constants)
    s.DeclareScriptConst(constant.Name, "Integer", Variant(constant.Value));
  s.DeclareScriptEnum(kDuplicatesNames);
  s.DeclareScriptEnum("TPrinterOrientation", "poPortrait, poLandscape");

  // The root of the bound hierarchy, with an empty ancestor name. Free and ClassName declared here
  // are reached from every descendant through ancestor lookup.
  DeclareClass(s, TObject::StaticClass(), "")
      .Constructor("constructor Create", ObjectCreate)
      .Method("procedure Free", ObjectFree)
      .Method("function ClassName: String", ObjectClassName);
  DeclareClass(s, TPersistent::StaticClass(), "TObject")
      .Method("procedure Assign(Source: TPersistent)", PersistentAssign);
  DeclareClass(s, TCollectionItem::StaticClass(), "TPersistent");
  // Items has no setter, so collection[i] can only be read.
  DeclareClass(s, TCollection::StaticClass(), "TPersistent")
      .Method("procedure Clear", CollectionClear)
      .Property("Count", "Integer", CollectionCount)
      .Default("Items", "Integer", "TCollectionItem", CollectionItems);
  // Items has both a getter and a setter, so list[i] can be read and assigned, with the handle
  // number as the stored entry.
  DeclareClass(s, TList::StaticClass(), "TObject")
      .Method("function Add(Item: TObject): Integer", ListAdd)
      .Method("procedure Clear", ListClear)
      .Method("procedure Delete(Index: Integer)", ListDelete)
      .Method("function IndexOf(Item: TObject): Integer", ListIndexOf)
      .Method("procedure Insert(Index: Integer; Item: TObject)", ListInsert)
      .Method("function Remove(Item: TObject): Integer", ListRemove)
      .Property("Count", "Integer", ListCount)
      .Default("Items", "Integer", "TObject", ListGetItem, ListSetItem);
  // Names is read-only, while Objects, Values and the default Strings are also writable, so
  // strings[i] reads and writes a line.
  DeclareClass(s, TStrings::StaticClass(), "TPersistent")
      .Method("function Add(const S: string): Integer", StringsAdd)
      .Method("function AddObject(const S: string; AObject: TObject): Integer", StringsAddObject)
      .Method("procedure Clear", StringsClear)
      .Method("procedure Delete(Index: Integer)", StringsDelete)
      .Method("function IndexOf(const S: string): Integer", StringsIndexOf)
      .Method("function IndexOfName(const Name: string): Integer", StringsIndexOfName)
      .Method("function IndexOfObject(AObject: TObject): Integer", StringsIndexOfObject)
      .Method("procedure Insert(Index: Integer; const S: string)", StringsInsert)
      .Method("procedure InsertObject(Index: Integer; const S: string; AObject: TObject)",
              StringsInsertObject)
      .Method("procedure LoadFromFile(const FileName: string)", StringsLoadFromFile)
      .Method("procedure LoadFromStream(Stream: TStream)", StringsLoadFromStream)
      .Method("procedure SaveToFile(const FileName: string)", StringsSaveToFile)
      .Method("procedure SaveToStream(Stream: TStream)", StringsSaveToStream)
      .Method("procedure Move(CurIndex, NewIndex: Integer)", StringsMove)
      .Property("CommaText", "string", StringsGetCommaText, StringsSetCommaText)
      .Property("Count", "Integer", StringsCount)
      .Property("Text", "string", StringsGetText, StringsSetText)
      .Indexed("Names", "Integer", "string", StringsNames)
      .Indexed("Objects", "Integer", "TObject", StringsGetObject, StringsSetObject)
      .Indexed("Values", "String", "string", StringsGetValue, StringsSetValue)
      .Default("Strings", "Integer", "string", StringsGetString, StringsSetString);
  // TStringList adds only its own members; Add, Text and the other TStrings members are found
  // through its ancestor.
  DeclareClass(s, TStringList::StaticClass(), "TStrings")
      .Method("function Find(s: String; var Index: Integer): Boolean", StringListFind)
      .Method("procedure Sort", StringListSort)
      .Property("Duplicates", "TDuplicates", StringListGetDuplicates, StringListSetDuplicates)
      .Property("Sorted", "Boolean", StringListGetSorted, StringListSetSorted);
  // Read's Buffer is a var parameter, so StreamRead's SetParam(0) reaches the script's variable.
  DeclareClass(s, TStream::StaticClass(), "TObject")
      .Method("function Read(var Buffer: string; Count: Longint): Longint", StreamRead)
      .Method("function Write(Buffer: string; Count: Longint): Longint", StreamWrite)
      .Method("function Seek(Offset: Longint; Origin: Word): Longint", StreamSeek)
      .Method("function CopyFrom(Source: TStream; Count: Longint): Longint", StreamCopyFrom)
      .Property("Position", "Longint", StreamGetPosition, StreamSetPosition)
      .Property("Size", "Longint", StreamSize);
  // Only the constructor is added; Read, Write, Seek and the other members come from TStream.
  DeclareClass(s, TFileStream::StaticClass(), "TStream")
      .Constructor("constructor Create(Filename: String; Mode: Word)", FileStreamCreate);
  DeclareClass(s, TMemoryStream::StaticClass(), "TStream")
      .Method("procedure Clear", MemoryStreamClear)
      .Method("procedure LoadFromStream(Stream: TStream)", MemoryStreamLoadFromStream)
      .Method("procedure LoadFromFile(Filename: String)", MemoryStreamLoadFromFile)
      .Method("procedure SaveToStream(Stream: TStream)", MemoryStreamSaveToStream)
      .Method("procedure SaveToFile(Filename: String)", MemoryStreamSaveToFile);
  // Its constructor builds whichever component class the designator names, through
  // ComponentCreate.
  DeclareClass(s, TComponent::StaticClass(), "TPersistent")
      .Constructor("constructor Create(AOwner: TComponent)", ComponentCreate)
      .Property("Owner", "TComponent", ComponentOwner);
  // Declares nothing unless both XML classes belong to the TObject family.
  DeclareXmlClasses<TfsXMLItem, TfsXMLDocument>(s);
}

TFunctions::~TFunctions() = default;

} // namespace fs_iclassesrtti
