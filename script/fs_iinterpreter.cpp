#include "script/fs_iinterpreter.h"
#include "script/fs_iunits.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/DeferredFree.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Handles.h"
#include "platform/rtl/QuickSort.h"
#include "platform/rtl/TickClock.h"
#include "platform/rtl/VariantKinds.h"
#include "script/fs_iclasses.h"
#include "script/fs_iclassesrtti.h"
#include "script/fs_iilparser.h"
#include "script/fs_istatements.h"
#include "script/fs_itypes.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <fcntl.h>
#include <pthread.h>
#include <sys/auxv.h>
#include <sys/resource.h>
#include <any>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <chrono>
#include <exception>
#include <mutex>
#include <typeinfo>

// ---- runtime helpers ---------------------------------------------------------------------------
namespace fs_runtime {

void RaiseScriptError(std::string_view text) {
  throw Exception(AnsiString(text));
}

TObject* ValueToObject(const Variant& value) {
  if (value.IsEmpty() || value.IsNull()) return nullptr;
  // A float, a text or a Boolean is never an object reference, even when its value would
  // convert to the number of a live handle.
  if (!IsIntegerKind(value.Type()))
    RaiseScriptError(AnsiString(SClassRequired) + " (" +
                     (value.IsDouble()             ? "a number"
                      : value.Type() == varBoolean ? "a Boolean"
                      : value.IsString()           ? "a text"
                                                   : "a value") +
                     ", no object)");
  const std::int64_t handle = value.AsInt64();
  if (handle == 0) return nullptr;
  TObject* object = handle < INT32_MIN || handle > INT32_MAX
                        ? nullptr
                        : FindHandleObject(static_cast<TObjectHandle>(handle));
  if (object == nullptr) {
    // Handles are given out in rising order: a dead one below the next to come was an object.
    const TObject probe;
    const bool freed = handle >= kFirstObjectHandle && handle < ObjectToHandle(&probe);
    RaiseScriptError(AnsiString(SClassRequired) + " (" + IntToStr(handle) +
                     (freed ? ": object already freed)" : ": no object)"));
  }
  return object;
}

void RaiseWrongClass(const TObject* object, TClass expected) {
  RaiseScriptError(AnsiString(SClassRequired) + " (" + object->ClassName() + " is no " +
                   expected->ClassName() + ")");
}

TObject* ValueToLiveObject(const Variant& value) {
  TObject* object = ValueToObject(value);
  if (object == nullptr) throw EAccessViolation(SAccessViolation());
  return object;
}

bool ReadsStoredValue(const TfsCustomVariable* item) {
  if (item == nullptr) return false;
  const std::type_info& type = typeid(*item);
  return type == typeid(TfsVariable) || type == typeid(TfsParamItem) ||
         type == typeid(TfsStringVariable);
}

bool WritesStoredValue(const TfsCustomVariable* item) {
  if (item == nullptr) return false;
  const std::type_info& type = typeid(*item);
  return type == typeid(TfsVariable) || type == typeid(TfsParamItem);
}

Variant JoinTexts(const AnsiString& a, const AnsiString& b) {
  // The standard operator+ copies the left text twice when it grows its copy.
  CheckValueSize(a.size() + b.size());
  AnsiString result;
  result.reserve(a.size() + b.size());
  result.append(a);
  result.append(b);
  return Variant(std::move(result));
}

const Variant& CharValue(unsigned char c) {
  static const std::vector<Variant> table = [] {
    std::vector<Variant> values;
    values.reserve(256);
    for (int i = 0; i < 256; ++i)
      values.emplace_back(AnsiString(1, static_cast<char>(i)));
    return values;
  }();
  return table[c];
}

} // namespace fs_runtime

// ---- what a run owns: its clock and the objects its constructors made --------------------------
namespace {
// How often the clock is looked at and the run's poll called is a matter of cost and of staying
// responsive, measured on the monotonic clock; the time limit counts on the runtime's
// replaceable millisecond clock, which the GUI layer's services (and a test) provide.
using RunClock = std::chrono::steady_clock;

// One RunProgram in progress. Runs nest (a host function may run another script); the clock and
// the constructed objects belong to the innermost.
struct RunState {
  RunState* outer = nullptr;
  std::uint32_t limit = 0; // milliseconds; zero: no limit
  std::uint32_t start = 0; // ticks of ClockTickCount, which wrap: only differences count
  std::uint32_t paused = 0;
  std::uint32_t pauseStart = 0;
  int pauseDepth = 0;
  std::vector<TObjectHandle> constructed;
  // The first error of a handler that the run's code did not call directly (a control's event
  // during a modal form), with the handler's running statement.
  std::exception_ptr handlerError;
  fs_runtime::RunningLine handlerLine;
  std::size_t residentAtStart = 0;
  // The script's RunPoll and when it was called last.
  std::function<void()> poll;
  RunClock::time_point lastPoll;
};
RunState* currentRun = nullptr;

// Objects the script made and left behind would stay for as long as the library is loaded. In
// creation order, so that a container made first takes its contents with it; every handle is
// looked at again just before, as freeing one object may have freed others.
void FreeLeftObjects(const std::vector<TObjectHandle>& handles) noexcept {
  for (TObjectHandle handle : handles) {
    if (handle == 0 || !IsLiveHandle(handle)) continue;
    try {
      TObject* object = HandleToObject(handle);
      if (object != nullptr && !ScriptObjectHasOwner(object)) delete object;
    } catch (...) {
      // A destructor that fails must not keep the others alive nor hide the run's own outcome.
    }
  }
}
} // namespace

namespace {
// The steps between two looks at the clock follow the time the steps take, so that the clock is
// looked at about every kClockLookInterval however slow a single step is.
constexpr auto kClockLookInterval = std::chrono::microseconds(500);
constexpr auto kRunPollInterval = std::chrono::milliseconds(50);
int clockStride = fs_runtime::kRunClockStride;
RunClock::time_point lastClockLook;
} // namespace

void fs_runtime::CheckRunClock() {
  RunState* run = currentRun;
  if (run == nullptr || (run->limit == 0 && !run->poll)) {
    stepsUntilClockCheck = kRunClockStride;
    return;
  }
  const RunClock::time_point now = RunClock::now();
  if (run->poll && now - run->lastPoll >= kRunPollInterval) {
    run->lastPoll = now;
    run->poll();
  }
  const RunClock::duration since = now - lastClockLook;
  lastClockLook = now;
  if (since > 2 * kClockLookInterval)
    clockStride = std::max(1, clockStride / 4);
  else if (since < kClockLookInterval / 2)
    clockStride = std::min(kRunClockStride, clockStride * 2);
  stepsUntilClockCheck = clockStride;
  if (run->pauseDepth > 0 || run->limit == 0) return;
  if (static_cast<std::uint32_t>(ClockTickCount() - run->start) - run->paused > run->limit)
    throw EfsTimeLimitExceeded(AnsiString("Script time limit exceeded"));
}

namespace {
// The process's memory figures, read from a file kept open: every run reads them at its start,
// and opening the file each time would cost a short price script more than its whole run set-up.
class MemoryFigures {
public:
  ~MemoryFigures() {
    if (file_ >= 0) close(file_);
  }
  // The resident pages in bytes; 0 when the figures cannot be read.
  std::size_t Resident() {
    // A child process (after fork) has figures of its own.
    if (file_ < 0 || owner_ != getpid()) {
      if (file_ >= 0) close(file_);
      file_ = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
      owner_ = getpid();
      if (file_ < 0) return 0;
    }
    char text[128];
    const ssize_t length = pread(file_, text, sizeof text, 0);
    if (length <= 0) return 0;
    const char* end = text + length;
    unsigned long long total = 0, resident = 0;
    auto [afterTotal, totalError] = std::from_chars(text, end, total);
    if (totalError != std::errc() || afterTotal == end || *afterTotal != ' ') return 0;
    auto [afterResident, residentError] = std::from_chars(afterTotal + 1, end, resident);
    if (residentError != std::errc()) return 0;
    return static_cast<std::size_t>(resident) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  }

private:
  int file_ = -1;
  pid_t owner_ = 0;
};

// The process's resident memory: what the run's values actually hold, whatever made them.
std::size_t ResidentBytes() {
  static MemoryFigures figures;
  return figures.Resident();
}
} // namespace

void fs_runtime::ChargeRunMemory(std::size_t bytes) {
  const RunState* run = currentRun;
  if (run == nullptr) return;
  const std::size_t resident = ResidentBytes();
  const std::size_t grown = resident > run->residentAtStart ? resident - run->residentAtStart : 0;
  if (bytes > kRunMemoryBudget || grown > kRunMemoryBudget - bytes)
    throw EOutOfMemory(SOutOfMemory());
}

bool fs_runtime::NoteHandlerError(std::exception_ptr error) noexcept {
  RunState* run = currentRun;
  if (run == nullptr) return false;
  if (!run->handlerError) {
    run->handlerError = std::move(error);
    run->handlerLine = runningLine;
    handlerErrorPending = true;
  }
  // The forms the run shows stop waiting, so that its own code gets the error.
  deferred_free::EndInnerModalLoops();
  return true;
}

void fs_runtime::RaiseHandlerError() {
  handlerErrorPending = false;
  RunState* run = currentRun;
  if (run == nullptr || !run->handlerError) return;
  std::exception_ptr error = std::exchange(run->handlerError, nullptr);
  runningLine = run->handlerLine;
  std::rethrow_exception(error);
}

fs_runtime::HandlerTime::HandlerTime() noexcept : run_(currentRun) {
  auto* run = static_cast<RunState*>(run_);
  if (run == nullptr || run->pauseDepth == 0) return;
  run->paused += ClockTickCount() - run->pauseStart;
  savedPauseDepth_ = run->pauseDepth;
  run->pauseDepth = 0;
}

fs_runtime::HandlerTime::~HandlerTime() {
  auto* run = static_cast<RunState*>(run_);
  if (run == nullptr || savedPauseDepth_ == 0) return;
  run->pauseDepth = savedPauseDepth_;
  run->pauseStart = ClockTickCount();
}

void fs_runtime::NoteConstructedObject(const Variant& handle) {
  if (currentRun != nullptr && handle.IsInteger())
    currentRun->constructed.push_back(static_cast<TObjectHandle>(handle.RawInteger()));
}

void TfsScript::PauseRunClock() {
  if (currentRun != nullptr && currentRun->pauseDepth++ == 0)
    currentRun->pauseStart = ClockTickCount();
}

void TfsScript::ResumeRunClock() {
  if (currentRun == nullptr || currentRun->pauseDepth == 0) return;
  if (--currentRun->pauseDepth == 0)
    currentRun->paused += ClockTickCount() - currentRun->pauseStart;
}

// ---- TfsItemList -------------------------------------------------------------------------------
TfsItemList::~TfsItemList() {
  TfsItemList::FreeChildren();
}

void TfsItemList::FreeChildren() {
  std::vector<TObject*> doomed;
  doomed.swap(children_);
  for (TObject* child : doomed)
    delete child;
}

int TfsItemList::AddChild(TObject* child) {
  children_.push_back(child);
  return static_cast<int>(children_.size()) - 1;
}

void TfsItemList::RemoveChild(TObject* child) {
  auto found = std::find(children_.begin(), children_.end(), child);
  if (found != children_.end()) children_.erase(found);
}

namespace {
// Whether the code page's upper-case table maps plain ASCII as ASCII does (only a-z change), so
// that eight such bytes can be folded at once.
bool AsciiFoldsPlainly() {
  static const bool plain = [] {
    const unsigned char* upper = AnsiUpperTable();
    for (unsigned c = 0; c < 128; ++c)
      if (upper[c] != (c >= 'a' && c <= 'z' ? c - 32 : c)) return false;
    return true;
  }();
  return plain;
}

// count (1 to 8) bytes from p, the first in the lowest byte; the unused high bytes are zero.
// Overlapping loads keep it to two reads without touching a byte past the end.
std::uint64_t LoadUpTo8(const char* p, std::size_t count) {
  if (count == 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
  }
  if (count >= 4) {
    std::uint32_t low, high;
    std::memcpy(&low, p, 4);
    std::memcpy(&high, p + count - 4, 4);
    return low | (static_cast<std::uint64_t>(high) << (8 * (count - 4)));
  }
  if (count >= 2) {
    std::uint16_t low, high;
    std::memcpy(&low, p, 2);
    std::memcpy(&high, p + count - 2, 2);
    return low | (static_cast<std::uint64_t>(high) << (8 * (count - 2)));
  }
  return static_cast<unsigned char>(p[0]);
}

std::uint64_t AsciiUpper(std::uint64_t word) {
  constexpr std::uint64_t ones = 0x0101010101010101ull;
  const std::uint64_t fromA = word + ones * (0x80 - 'a');     // top bit set where byte >= 'a'
  const std::uint64_t pastZ = word + ones * (0x80 - 'z' - 1); // top bit set where byte > 'z'
  return word - (((fromA & ~pastZ) & (ones * 0x80)) >> 2);
}

// What AnsiUpperCase gives, eight plain ASCII bytes at a time: every item's name is folded once
// when it is made.
void FoldToUpper(AnsiString& text) {
  const bool plain = AsciiFoldsPlainly();
  const unsigned char* upper = AnsiUpperTable();
  std::size_t i = 0;
  for (; plain && i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    if ((word & 0x8080808080808080ull) != 0) break;
    word = AsciiUpper(word);
    std::memcpy(text.data() + i, &word, 8);
  }
  for (; i < text.size(); ++i)
    text[i] = static_cast<char>(upper[static_cast<unsigned char>(text[i])]);
}
} // namespace

// ---- TfsCustomVariable and the plain items -----------------------------------------------------
TfsCustomVariable::TfsCustomVariable(const AnsiString& name, TfsVarType typeCode,
                                     const AnsiString& typeText)
    : TypeCode(typeCode), TypeText(typeText) {
  SetItemName(name);
}

void TfsCustomVariable::SetItemName(const AnsiString& name) {
  itemName_ = name;
  upperName_ = name;
  FoldToUpper(upperName_);
}

void TfsCustomVariable::WriteValue(const Variant& value) {
  if (!WriteLocked) StoredValue = value;
}

Variant TfsCustomVariable::ReadValue() {
  return StoredValue;
}

void TfsCustomVariable::AddParam(TfsParamItem* param) {
  AddChild(param);
}

int TfsCustomVariable::RequiredParamCount() const {
  int count = 0;
  for (int i = 0; i < ParamCount(); ++i)
    if (!ParamAt(i)->MayOmit) ++count;
  return count;
}

AnsiString TfsCustomVariable::TypeDisplayName() const {
  switch (TypeCode) {
  case fvtInt:
    return "Integer";
  case fvtBool:
    return "Boolean";
  case fvtFloat:
    return "Extended";
  case fvtChar:
    return "Char";
  case fvtString:
    return "String";
  case fvtClass:
  case fvtEnum:
    return TypeText;
  case fvtArray:
    return "Array";
  default:
    return "Variant";
  }
}

bool TfsCustomVariable::ReadAtCompileTime(Variant&) {
  return false;
}

TfsVariable::TfsVariable(const AnsiString& name, TfsVarType typeCode, const AnsiString& typeText)
    : TfsCustomVariable(name, typeCode, typeText) {
  roles_ |= fsrVariable;
}

bool TfsVariable::ReadAtCompileTime(Variant& value) {
  value = ReadValue();
  return true;
}

TfsTypeVariable::TfsTypeVariable(const AnsiString& name, TfsVarType typeCode,
                                 const AnsiString& typeText)
    : TfsCustomVariable(name, typeCode, typeText) {
  roles_ |= fsrType;
}

TfsStringVariable::TfsStringVariable(const AnsiString& name, TfsVarType typeCode,
                                     const AnsiString& typeText)
    : TfsVariable(name, typeCode, typeText) {
  roles_ |= fsrString;
  StoredValue = Variant(AnsiString());
}

void TfsStringVariable::WriteValue(const Variant& value) {
  if (WriteLocked) return;
  StoredValue = fs_runtime::TextValueOf(value);
}

const AnsiString& TfsStringVariable::TextValue() const {
  return StoredValue.RawString();
}

TfsParamItem::TfsParamItem(const AnsiString& name, TfsVarType typeCode, const AnsiString& typeText,
                           bool mayOmit, bool byReference)
    : TfsCustomVariable(name, typeCode, typeText), MayOmit(mayOmit), ByReference(byReference) {
  roles_ |= fsrParam;
}

// ---- procedures --------------------------------------------------------------------------------
TfsProcVariable::TfsProcVariable(const AnsiString& name, TfsVarType typeCode,
                                 const AnsiString& typeText, TfsScript* parentScript,
                                 bool hasResult)
    : TfsCustomVariable(name, typeCode, typeText), HasResult(hasResult),
      localScript_(std::make_unique<TfsScript>(nullptr)) {
  roles_ |= fsrProc;
  WriteLocked = true;
  localScript_->ParentScript = parentScript;
  if (hasResult) {
    auto* result = new TfsVariable("Result", typeCode, typeText);
    localScript_->AddScriptItem("Result", result);
    LinkedItem = result;
    resultVariable_ = result;
  }
}

TfsProcVariable::~TfsProcVariable() {
  // The parameters are children (the parameter list) and entries of LocalScript: they are freed
  // once, as children.
  for (TObject* param : children_)
    localScript_->RemoveScriptItem(param);
  localScript_.reset();
  FreeChildren();
}

void TfsProcVariable::AddProcParam(TfsParamItem* param) {
  AddParam(param);
  localScript_->AddScriptItem(param->ItemName(), param);
}

namespace {
RP_EXCEPTION_CLASS(EStackOverflow, EExternal)

// A script that recurses without end must end with an error, not by overrunning the machine
// stack. Recursive calls are refused once the stack is used down to a reserve kept for host
// functions (which may open dialogs) and for unwinding.
struct StackBounds {
  std::uintptr_t low = 0;   // lowest address of the thread's stack
  std::uintptr_t high = 0;  // highest
  std::uintptr_t floor = 0; // calls below this address are refused
};

void SetReserve(StackBounds& b) {
  const std::size_t size = b.high - b.low;
  const std::size_t reserve = std::max<std::size_t>(size / 4, 256 * 1024);
  b.floor = reserve < size ? b.low + reserve : b.high;
}

// The main thread's stack is found without asking for the thread's attributes: those read the
// whole memory map of the process, which costs the first price call more than the rest of the
// stack check together. The stack ends at the page holding the program's file name (the kernel
// copies it first, to the very top), and it may grow to the soft limit below that. With a limit
// under the kernel's smallest gap between the stack and the mapping area (128 MB), nothing else
// is mapped within that reach. Any other case is left to the exact way.
bool MainStackBounds(StackBounds& b) {
  if (gettid() != getpid()) return false;
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur < 256 * 1024 || limit.rlim_cur > 64u * 1024 * 1024)
    return false;
  const auto* name = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  if (!name || page == 0) return false;
  const std::uintptr_t top =
      (reinterpret_cast<std::uintptr_t>(name) + std::strlen(name) + page) & ~(page - 1);
  char probe;
  const auto here = reinterpret_cast<std::uintptr_t>(&probe);
  const std::uintptr_t size = limit.rlim_cur & ~(page - 1);
  if (here >= top || top - here >= size) return false;
  b.high = top;
  b.low = top - size;
  SetReserve(b);
  return true;
}

const StackBounds& ThreadStackBounds() {
  thread_local StackBounds bounds = [] {
    StackBounds b;
    if (MainStackBounds(b)) return b;
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return b;
    void* address = nullptr;
    std::size_t size = 0;
    if (pthread_attr_getstack(&attributes, &address, &size) == 0 && size > 0) {
      b.low = reinterpret_cast<std::uintptr_t>(address);
      b.high = b.low + size;
      SetReserve(b);
    }
    pthread_attr_destroy(&attributes);
    return b;
  }();
  return bounds;
}

void CheckStackRoom() {
  if (fs_runtime::StackNearlyUsed()) [[unlikely]]
    throw EStackOverflow(Utf8ToAnsi("Stack-Überlauf"));
}

} // namespace

bool fs_runtime::StackNearlyUsed() {
  const StackBounds& bounds = ThreadStackBounds();
  char probe;
  const auto here = reinterpret_cast<std::uintptr_t>(&probe);
  // An address outside the thread's stack (a sanitizer's separate stack) cannot be judged.
  return here >= bounds.low && here < bounds.floor;
}

Variant TfsProcVariable::ReadValue() {
  return RunBody();
}

void TfsProcVariable::CollectFrameItems() {
  frameItems_.clear();
  const TfsItemTable& table = localScript_->ItemTable();
  for (int i = 0; i < table.Count(); ++i) {
    auto* item = dynamic_cast<TfsCustomVariable*>(table.At(i).Object);
    if (item && (item->HasRole(fsrVariable) || item->HasRole(fsrParam)))
      frameItems_.push_back(&item->StoredValue);
  }
  frameVersion_ = table.Version();
  // Only while no frame is saved: the first frame starts at the bottom.
  frameCount_ = frameItems_.size();
  frameTop_ = frameValues_.data();
  frameRoom_ = frameValues_.size();
}

void TfsProcVariable::GrowFrames() {
  const auto used = static_cast<std::size_t>(frameTop_ - frameValues_.data());
  frameValues_.resize(std::max(used + frameCount_, 2 * frameValues_.size()));
  frameTop_ = frameValues_.data() + used;
  frameRoom_ = frameValues_.size() - used;
}

void TfsProcVariable::PrepareFrame() {
  if (frameDepth_ == 0) {
    if (frameVersion_ != localScript_->ItemTable().Version()) CollectFrameItems();
    return;
  }
  // Only recursion makes the machine stack deep (a chain of different procedures is as long as
  // the program), so the room is checked here, every few levels.
  CheckStackRoom();
}

// ---- the item table ----------------------------------------------------------------------------

// Every item the bindings register passes through here (once: the table keeps the hash), so the
// name is folded and mixed eight bytes at a time. Words with a byte outside ASCII go through the
// code page's table; both ways give the same folded bytes, so equal names hash alike.
std::uint32_t TfsItemTable::HashOf(std::string_view name) noexcept {
  const bool plain = AsciiFoldsPlainly();
  const unsigned char* upper = AnsiUpperTable();
  std::uint64_t hash = 0xcbf29ce484222325ull ^ name.size();
  for (std::size_t i = 0; i < name.size(); i += 8) {
    const std::size_t count = std::min<std::size_t>(8, name.size() - i);
    const std::uint64_t word = LoadUpTo8(name.data() + i, count);
    std::uint64_t folded = 0;
    if (plain && (word & 0x8080808080808080ull) == 0) {
      folded = AsciiUpper(word);
    } else {
      for (std::size_t k = count; k-- > 0;)
        folded = (folded << 8) | upper[(word >> (8 * k)) & 0xff];
    }
    hash = (std::rotl(hash, 5) ^ folded) * 0x517cc1b727220a95ull;
  }
  return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

TfsItemTable::~TfsItemTable() {
  FreeAll();
}

void TfsItemTable::Append(const AnsiString& name, TObject* object, TfsCustomVariable* variable,
                          std::int32_t pending) {
  if ((entries_.size() + 1) * 4 > slots_.size() * 3)
    Rehash(std::max<std::size_t>(16, slots_.size() * 2));
  entries_.push_back(Entry{name, object, variable, HashOf(name), pending});
  Link(entries_.size() - 1);
  ++version_;
}

void TfsItemTable::Add(const AnsiString& name, TObject* object, TfsCustomVariable* variable) {
  Append(name, object, variable, -1);
}

void TfsItemTable::AddConstant(const AnsiString& name, TfsVarType typeCode,
                               const AnsiString& typeText, const Variant& value, bool fromBindings,
                               bool writable) {
  // Runs of constants share their type name (an enumeration's values).
  const AnsiString* type = nullptr;
  for (auto it = typeTexts_.rbegin(); it != typeTexts_.rend() && type == nullptr; ++it)
    if (*it == typeText) type = &*it;
  if (type == nullptr) type = &typeTexts_.emplace_back(typeText);
  pending_.push_back(PendingItem{value, type, nullptr, typeCode, fromBindings, writable});
  Append(name, nullptr, nullptr, static_cast<std::int32_t>(pending_.size() - 1));
}

void TfsItemTable::AddPending(const AnsiString& name, Maker make, const void* source,
                              bool fromBindings) {
  pending_.push_back(PendingItem{Null(), source, make, fvtVariant, fromBindings, false});
  Append(name, nullptr, nullptr, static_cast<std::int32_t>(pending_.size() - 1));
}

void TfsItemTable::MakePending(std::size_t index) const {
  Entry& entry = entries_[index];
  const PendingItem& pending = pending_[static_cast<std::size_t>(entry.Pending)];
  TfsCustomVariable* item;
  if (pending.Make != nullptr) {
    item = pending.Make(pending.Source, owner_);
  } else {
    item = new TfsVariable(entry.Name, pending.TypeCode,
                           *static_cast<const AnsiString*>(pending.Source));
    item->StoredValue = pending.Value;
    item->WriteLocked = !pending.Writable;
  }
  item->FromBindings = pending.FromBindings;
  entry.Object = item;
  entry.Variable = item;
  entry.Pending = -1;
}

void TfsItemTable::Link(std::size_t index) {
  Entry& entry = entries_[index];
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = entry.Hash & mask;; at = (at + 1) & mask) {
    std::uint32_t& slot = slots_[at];
    if (slot == 0) {
      slot = static_cast<std::uint32_t>(index + 1);
      return;
    }
    const Entry& newest = entries_[slot - 1];
    if (newest.Hash == entry.Hash && AnsiSameText(newest.Name, entry.Name)) {
      slot = static_cast<std::uint32_t>(index + 1);
      return;
    }
  }
}

void TfsItemTable::Rehash(std::size_t slotCount) {
  slots_.assign(std::max<std::size_t>(slotCount, 16), 0);
  for (std::size_t i = 0; i < entries_.size(); ++i)
    Link(i);
}

void TfsItemTable::Reserve(std::size_t count) {
  entries_.reserve(count);
  if (count * 4 > slots_.size() * 3) Rehash(std::bit_ceil((count * 4 + 2) / 3));
}

std::int32_t TfsItemTable::FindIndex(std::string_view name) const {
  if (slots_.empty()) return -1;
  const std::uint32_t hash = HashOf(name);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const std::uint32_t slot = slots_[at];
    if (slot == 0) return -1;
    const Entry& entry = entries_[slot - 1];
    if (entry.Hash == hash && AnsiSameText(entry.Name, name))
      return static_cast<std::int32_t>(slot - 1);
  }
}

TObject* TfsItemTable::Find(std::string_view name) const {
  const std::int32_t index = FindIndex(name);
  return index < 0 ? nullptr : At(index).Object;
}

TfsCustomVariable* TfsItemTable::FindVariable(std::string_view name) const {
  const std::int32_t index = FindIndex(name);
  return index < 0 ? nullptr : At(index).Variable;
}

bool TfsItemTable::Remove(TObject* object) {
  if (object == nullptr) return false;
  for (std::size_t i = entries_.size(); i-- > 0;) {
    if (entries_[i].Object != object) continue;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    // The entries after it moved down: the links are made again from the kept hashes.
    Rehash(slots_.size());
    ++version_;
    return true;
  }
  return false;
}

void TfsItemTable::FreeAll() {
  std::vector<Entry> doomed;
  doomed.swap(entries_);
  slots_.clear();
  pending_.clear();
  ++version_;
  for (Entry& entry : doomed)
    delete entry.Object;
}

// ---- binding module classes --------------------------------------------------------------------
namespace {
std::vector<TfsBindingModuleClass>& ModuleClassList() {
  static std::vector<TfsBindingModuleClass> list;
  return list;
}
std::mutex& ModuleClassLock() {
  static std::mutex lock;
  return lock;
}
} // namespace

void RegisterBindingModuleClass(const AnsiString& name, TfsRTTIModuleFactory create, int order) {
  std::lock_guard guard(ModuleClassLock());
  auto& list = ModuleClassList();
  std::erase_if(list, [&](const TfsBindingModuleClass& c) { return SameText(c.Name, name); });
  auto position =
      std::upper_bound(list.begin(), list.end(), order,
                       [](int value, const TfsBindingModuleClass& c) { return value < c.Order; });
  list.insert(position, TfsBindingModuleClass{name, create, order});
}

void UnRegisterBindingModuleClass(const AnsiString& name) {
  std::lock_guard guard(ModuleClassLock());
  std::erase_if(ModuleClassList(),
                [&](const TfsBindingModuleClass& c) { return SameText(c.Name, name); });
}

std::vector<TfsBindingModuleClass> BindingModuleClasses() {
  std::lock_guard guard(ModuleClassLock());
  return ModuleClassList();
}

// ---- TfsScript ---------------------------------------------------------------------------------
RP_IMPLEMENT_CLASS(TfsScript, TComponent) {
  c.Property("Lines", &TfsScript::Lines, &TfsScript::SetLines);
  c.Property("SyntaxType", &TfsScript::SyntaxType, &TfsScript::SetSyntaxType);
  c.Property("TimeLimit", &TfsScript::TimeLimit, &TfsScript::SetTimeLimit);
  c.Event("OnGetILUnit", "TfsGetUnitEvent", &TfsScript::OnGetILUnit);
  c.Event("OnGetUnit", "TfsGetUnitEvent", &TfsScript::OnGetUnit);
  TPropInfo runLine;
  runLine.Name = "OnRunLine";
  runLine.Kind = tkMethod;
  runLine.TypeName = "TfsRunLineEvent";
  runLine.GetMethod = [](TObject* instance) -> std::any {
    return std::any(
        static_cast<const TfsRunLineEvent&>(rtl_detail::Cast<TfsScript>(instance).OnRunLine));
  };
  runLine.SetMethod = [](TObject* instance, const std::any& value) {
    TfsScript& script = rtl_detail::Cast<TfsScript>(instance);
    if (!value.has_value())
      script.OnRunLine = TfsRunLineEvent();
    else if (const auto* event = std::any_cast<TfsRunLineEvent>(&value))
      script.OnRunLine = *event;
    else
      rtl_detail::RaiseInvalidEventValue("OnRunLine");
  };
  c.Add(std::move(runLine));
}

void TfsScript::FindRunLineHandler() {
  runLineHandler_ = nullptr;
  int depth = 0;
  // Bounded, so that a parent cycle cannot hang a run.
  for (TfsScript* s = this; s != nullptr && depth < 1000; s = s->ParentScript, ++depth)
    if (s->OnRunLine.Assigned()) {
      runLineHandler_ = s;
      break;
    }
  runLineEpochSeen_ = fs_runtime::runLineEpoch.load(std::memory_order_relaxed);
}

TfsScript::TfsScript(TComponent* owner)
    : TComponent(owner), lines_(std::make_unique<TStringList>()),
      mainStatement_(std::make_unique<TfsStatement>(this, AnsiString(), AnsiString())) {}

TfsScript::~TfsScript() {
  // Scripts that found their handler on this one must look again.
  fs_runtime::ScriptChainChanged();
  ClearScriptProgram();
  RemoveBindingModules();
  items_.FreeAll();
  mainStatement_.reset();
}

TStrings* TfsScript::Lines() const {
  return lines_.get();
}

void TfsScript::SetLines(TStrings* value) {
  if (value == nullptr)
    lines_->Clear();
  else if (value != lines_.get())
    lines_->Assign(value);
}

void TfsScript::ClearScriptProgram() {
  items_.FreeWhere(
      [](const TfsItemTable::Entry& entry) {
        if (dynamic_cast<TfsRTTIModule*>(entry.Object)) return false;
        auto* item = dynamic_cast<TfsCustomVariable*>(entry.Object);
        return !(item && item->FromBindings);
      },
      false);
  keptState_.clear();
  stateKept_ = false;
  mainStatement_ = std::make_unique<TfsStatement>(this, AnsiString(), AnsiString());
  CompileErrorPos.clear();
  CompileErrorText.clear();
  CompileErrorUnit.clear();
}

namespace {
// The second half of the front end (syntax tree to program) is written on top of this model; the
// compile uses it as soon as the parser offers it.
template <class Parser> void BuildProgram(Parser& parser, TfsScript& script) {
  if constexpr (requires { parser.ILToProgram(); }) {
    parser.ILToProgram();
  } else {
    script.CompileErrorText = "Program builder not available";
  }
}
} // namespace

bool TfsScript::CompileSource() {
  keptState_.clear();
  stateKept_ = false;
  CompileErrorText.clear();
  {
    TfsILParser parser(this);
    parser.UseGrammar(syntaxType_);
    if (parser.SourceToIL(lines_->Text())) BuildProgram(parser, *this);
  }
  if (!CompileErrorText.empty()) return false;
  CompileErrorPos.clear();
  return true;
}

void TfsScript::RunProgram() {
  // Break and continue are cleared as well: a stray one must not skip statements of the next
  // run.
  const auto clearFlags = [this] {
    ExitPending = false;
    BreakPending = false;
    ContinuePending = false;
  };
  clearFlags();
  TScopeGuard flags(clearFlags);
  // A run started from inside another script's run (a host function running a script) gives the
  // outer run its own running statement back when it ends.
  const fs_runtime::RunningLine outerLine = std::exchange(fs_runtime::runningLine, {});
  lastRunUnit_.clear();
  lastRunPos_.clear();
  TScopeGuard lines([this, outerLine] {
    const fs_runtime::RunningLine& last = fs_runtime::runningLine;
    if (last.Unit) lastRunUnit_ = *last.Unit;
    if (last.Pos) lastRunPos_ = *last.Pos;
    fs_runtime::runningLine = outerLine;
  });
  struct RunScope {
    RunScope(int limitMilliseconds, const std::function<void()>& poll)
        : outerPoll(rtl_hooks::longWorkPoll) {
      state.outer = currentRun;
      state.poll = poll;
      if (limitMilliseconds > 0) state.limit = static_cast<std::uint32_t>(limitMilliseconds);
      state.start = ClockTickCount();
      state.lastPoll = RunClock::now();
      state.residentAtStart = ResidentBytes();
      currentRun = &state;
      fs_runtime::stepsUntilClockCheck = fs_runtime::kRunClockStride;
      // Long library work (sorting) looks at the run's clock too.
      rtl_hooks::longWorkPoll = &fs_runtime::CountRunStep;
    }
    ~RunScope() {
      rtl_hooks::longWorkPoll = outerPoll;
      currentRun = state.outer;
      fs_runtime::handlerErrorPending = currentRun != nullptr && currentRun->handlerError;
      // What the script freed inside its handlers waited for them; they have all returned.
      deferred_free::FreeDeferred();
      FreeLeftObjects(state.constructed);
    }
    // What may fail when the objects the script left go (a form's OnDestroy) runs while the run
    // can still report it.
    void PrepareLeftObjects() {
      for (TObjectHandle handle : state.constructed) {
        if (handle == 0 || !IsLiveHandle(handle)) continue;
        TObject* object = HandleToObject(handle);
        if (object != nullptr && !ScriptObjectHasOwner(object))
          deferred_free::BeforeDestruction(object);
      }
    }
    // Frees made inside handlings started during the run wait until those have returned.
    deferred_free::TFreeingBase freeingBase;
    void (*outerPoll)();
    RunState state;
  } run(timeLimit_, RunPoll);
  mainStatement_->Run();
  fs_runtime::RaisePendingHandlerError();
  run.PrepareLeftObjects();
  fs_runtime::RaisePendingHandlerError();
}

namespace {
void NoteVariables(const TfsItemTable& table,
                   std::vector<std::pair<TfsCustomVariable*, Variant>>& values) {
  for (int i = 0; i < table.Count(); ++i) {
    auto* item = dynamic_cast<TfsCustomVariable*>(table.At(i).Object);
    if (item == nullptr || item->FromBindings) continue;
    values.emplace_back(item, item->StoredValue);
    if (auto* proc = dynamic_cast<TfsProcVariable*>(item))
      NoteVariables(proc->LocalScript()->ItemTable(), values);
  }
}
} // namespace

void TfsScript::KeepProgramState() {
  keptState_.clear();
  NoteVariables(items_, keptState_);
  stateKept_ = true;
}

bool TfsScript::RestoreProgramState() {
  if (!stateKept_) return false;
  for (auto& [item, value] : keptState_)
    item->StoredValue = value;
  return true;
}

void TfsScript::AddScriptItem(const AnsiString& name, TObject* object) {
  auto* item = dynamic_cast<TfsCustomVariable*>(object);
  if (item) item->FromBindings = InstallingModules;
  items_.Add(name, object, item);
}

void TfsScript::AddScriptItem(const AnsiString& name, TfsCustomVariable* item) {
  if (item) item->FromBindings = InstallingModules;
  items_.Add(name, item, item);
}

TfsCustomVariable* TfsScript::FindLocalScriptItem(std::string_view name) const {
  return items_.FindVariable(name);
}

TfsCustomVariable* TfsScript::FindScriptItem(std::string_view name) const {
  for (const TfsScript* s = this; s != nullptr; s = s->ParentScript)
    if (TfsCustomVariable* item = s->FindLocalScriptItem(name)) return item;
  return nullptr;
}

TfsClassVariable* TfsScript::FindScriptClass(std::string_view name) const {
  TfsCustomVariable* item = FindScriptItem(name);
  return item && item->HasRole(fsrClass) ? static_cast<TfsClassVariable*>(item) : nullptr;
}

void TfsScript::DeclareScriptVariable(const AnsiString& name, const AnsiString& typeName,
                                      const Variant& value) {
  if (FindScriptItem(name)) return;
  auto variable = std::make_unique<TfsVariable>(name, TypeCodeOfName(typeName, this), typeName);
  variable->WriteValue(value);
  AddScriptItem(name, variable.release());
}

void TfsScript::DeclareScriptConst(const AnsiString& name, const AnsiString& typeName,
                                   const Variant& value) {
  if (IsKnownName(name)) return;
  items_.AddConstant(name, TypeCodeOfName(typeName, this), typeName, value, InstallingModules);
}

void TfsScript::DeclareScriptType(const AnsiString& name, TfsVarType typeCode) {
  if (FindScriptItem(name)) return;
  AddScriptItem(name, new TfsTypeVariable(name, typeCode, AnsiString()));
}

void TfsScript::DeclareScriptObject(const AnsiString& name, TObject* object) {
  DeclareScriptVariable(name, object ? object->ClassName() : AnsiString(),
                        Variant(ObjectToHandle(object)));
}

bool TfsScript::IsKnownName(std::string_view name) const {
  for (const TfsScript* s = this; s != nullptr; s = s->ParentScript)
    if (s->items_.HasVariable(name)) return true;
  return false;
}

void TfsScript::DeclareEnumeration(const AnsiString& typeName, const AnsiString& names,
                                   bool asSet) {
  // The type is a variable of its own name, the values are constants.
  items_.AddConstant(typeName, fvtEnum, typeName, Null(), InstallingModules, true);
  std::int64_t value = asSet ? 1 : 0;
  std::size_t start = 0;
  while (start <= names.size()) {
    std::size_t comma = names.find(',', start);
    if (comma == AnsiString::npos) comma = names.size();
    items_.AddConstant(Trim(std::string_view(names).substr(start, comma - start)), fvtEnum,
                       typeName, Variant(static_cast<std::int32_t>(value)), InstallingModules);
    value = asSet ? value * 2 : value + 1;
    start = comma + 1;
  }
}

void TfsScript::DeclareScriptEnum(const AnsiString& typeName, const AnsiString& names) {
  DeclareEnumeration(typeName, names, false);
}

void TfsScript::DeclareScriptEnumSet(const AnsiString& typeName, const AnsiString& names) {
  DeclareEnumeration(typeName, names, true);
}

TfsMethodHelper* TfsScript::DeclareScriptMethod(const AnsiString& declaration,
                                                ScriptMethodHandler handler,
                                                const AnsiString& category,
                                                const AnsiString& description) {
  auto helper = std::make_unique<TfsMethodHelper>(declaration, this);
  helper->HostHandler = std::move(handler);
  helper->GroupText = category;
  helper->HelpText = description.empty() ? helper->ItemName() : description;
  TfsMethodHelper* result = helper.get();
  AddScriptItem(result->ItemName(), helper.release());
  return result;
}

TfsMethodHelper* TfsScript::DeclareModuleMethod(const AnsiString& declaration,
                                                ScriptModuleMethodHandler handler,
                                                const AnsiString& category,
                                                const AnsiString& description) {
  std::unique_ptr<TfsMethodHelper> helper =
      MakeModuleMethod(declaration, std::move(handler), category, description, this);
  TfsMethodHelper* result = helper.get();
  AddScriptItem(result->ItemName(), helper.release());
  return result;
}

void TfsScript::DeclarePendingItem(const AnsiString& name, TfsItemTable::Maker make,
                                   const void* source) {
  items_.AddPending(name, make, source, InstallingModules);
}

TfsClassVariable* TfsScript::DeclareScriptClass(TClass platformClass,
                                                const AnsiString& ancestorName) {
  if (platformClass == nullptr || FindScriptItem(platformClass->ClassName())) return nullptr;
  auto classVariable = std::make_unique<TfsClassVariable>(platformClass, ancestorName);
  classVariable->OwnerScript = this;
  TfsClassVariable* result = classVariable.get();
  AddScriptItem(platformClass->ClassName(), classVariable.release());
  return result;
}

void TfsScript::InstallBindingModules() {
  if (ModulesInstalled) return;
  InstallingModules = true;
  TScopeGuard installing([this] { InstallingModules = false; });
  // The bindings register some 900 items; growing the table step by step would copy them again
  // at every step.
  items_.Reserve(static_cast<std::size_t>(items_.Count()) + 1024);
  for (const TfsBindingModuleClass& moduleClass : BindingModuleClasses()) {
    std::unique_ptr<TfsRTTIModule> module(moduleClass.Create(this));
    AddScriptItem(AnsiString(), module.release());
  }
  ModulesInstalled = true;
}

void TfsScript::RemoveBindingModules() {
  items_.FreeWhere(
      [](const TfsItemTable::Entry& entry) {
        if (dynamic_cast<TfsRTTIModule*>(entry.Object)) return true;
        auto* item = dynamic_cast<TfsCustomVariable*>(entry.Object);
        return item != nullptr && item->FromBindings;
      },
      true);
  ModulesInstalled = false;
}

// ---- the global unit ---------------------------------------------------------------------------
namespace {
// Trivially destructible, so it can still be read while other statics are being destroyed.
bool globalUnitFinalized = false;

struct GlobalUnitHolder {
  std::unique_ptr<TfsScript> script;
  ~GlobalUnitHolder() {
    globalUnitFinalized = true;
    script.reset();
  }
};
GlobalUnitHolder& GlobalUnit() {
  static GlobalUnitHolder holder;
  return holder;
}
} // namespace

TfsScript* GlobalScriptUnit() {
  if (globalUnitFinalized) return nullptr;
  GlobalUnitHolder& holder = GlobalUnit();
  if (!holder.script) {
    UseScriptEngineUnits();
    auto script = std::make_unique<TfsScript>(nullptr);
    script->InstallBindingModules();
    holder.script = std::move(script);
  }
  return holder.script.get();
}
