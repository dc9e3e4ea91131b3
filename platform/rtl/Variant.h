#pragma once
// The one value type of the script engine, the import and the mapping language: the platform's
// variant with its kinds, operators, comparisons and conversions.
//
// A Variant is 16 bytes: a kind code plus an 8-byte payload. Texts, wide texts, dispatch objects
// and arrays live in reference-counted blocks, so copying or assigning any Variant never
// allocates. Texts are immutable once stored; arrays are shared until one holder changes them
// (copy on write), which gives the platform's "assignment copies the array" semantics cheaply.
//
// Operator rules by operand class (invalid, Null, date, currency, string, Boolean, integer,
// float) follow the platform's table; in short: Null propagates through arithmetic and sorts
// below everything; integer +, -, * are 32-bit and redone in floating point on overflow; "/" is
// always floating point; True is -1; float-to-integer conversion rounds halves to even; empty,
// dispatch and the other kinds raise the invalid-operation error.
#include "platform/rtl/Convert.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/LargeBlocks.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/VariantKinds.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <new>
#include <initializer_list>
#include <limits>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

class Variant;
class VariantArray;
class WideTextArena;

// ---- late-bound automation objects ------------------------------------------------------------
// Result codes of the automation calls (HRESULT values).
using DispatchResult = std::int32_t;
inline constexpr DispatchResult S_DISPATCH_OK = 0;
inline constexpr DispatchResult DISP_E_UNKNOWNINTERFACE = static_cast<std::int32_t>(0x80020001u);
inline constexpr DispatchResult DISP_E_MEMBERNOTFOUND = static_cast<std::int32_t>(0x80020003u);
inline constexpr DispatchResult DISP_E_PARAMNOTFOUND = static_cast<std::int32_t>(0x80020004u);
inline constexpr DispatchResult DISP_E_TYPEMISMATCH = static_cast<std::int32_t>(0x80020005u);
inline constexpr DispatchResult DISP_E_UNKNOWNNAME = static_cast<std::int32_t>(0x80020006u);
inline constexpr DispatchResult DISP_E_EXCEPTION = static_cast<std::int32_t>(0x80020009u);
inline constexpr DispatchResult DISP_E_BADPARAMCOUNT = static_cast<std::int32_t>(0x8002000Eu);
inline constexpr DispatchResult E_DISPATCH_FAIL = static_cast<std::int32_t>(0x80004005u);

inline constexpr std::int32_t DISPID_UNKNOWN = -1;
inline constexpr std::int32_t DISPID_PROPERTYPUT = -3;

enum DispatchFlags : unsigned {
  DISPATCH_METHOD = 1,
  DISPATCH_PROPERTYGET = 2,
  DISPATCH_PROPERTYPUT = 4,
};

// The exception record an object may fill when a call fails.
struct DispatchExceptionInfo {
  WideString Source;
  WideString Description;
  WideString HelpFile;
};

// An automation object reached by member name. Objects are reference counted intrusively; a
// Variant holding one keeps it alive. Create them with `new` and hand them to a Variant.
class IDispatchLike {
public:
  virtual ~IDispatchLike() = default;

  // The member id of a name (matched as the object likes, usually without regard to case), or
  // DISPID_UNKNOWN with a failure code.
  virtual DispatchResult GetIDOfName(const WideString& name, std::int32_t& dispId) = 0;
  // Calls member dispId. args are in source order (first argument first); for
  // DISPATCH_PROPERTYPUT the last element is the value being assigned. result is null when the
  // caller wants none. Returns 0 on success or a failure code, optionally filling info.
  virtual DispatchResult Invoke(std::int32_t dispId, unsigned flags, std::vector<Variant>& args,
                                Variant* result, DispatchExceptionInfo* info) = 0;

  void AddRef() noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
  void Release() noexcept {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

private:
  std::atomic<std::int32_t> refs_{0};
};

// The system's message text for an automation result code (as the platform's message table
// gives it; unknown codes give an empty text).
AnsiString DispatchErrorMessage(DispatchResult code);

// Convenience calls that raise EOleError ("OLE error XXXXXXXX: name: text ...") on failure.
Variant DispatchGetProperty(IDispatchLike& object, const AnsiString& name);
void DispatchSetProperty(IDispatchLike& object, const AnsiString& name, const Variant& value);
Variant DispatchCallMethod(IDispatchLike& object, const AnsiString& name,
                           std::vector<Variant>& args);

// Creating automation objects by registered class name (stands in for the system registry).
using OleClassFactory = IDispatchLike* (*)();
void RegisterOleClass(const AnsiString& className, OleClassFactory factory);
void UnRegisterOleClass(const AnsiString& className);
// Raises EOleSysError "Ungültige Klassenzeichenfolge" for an unknown name.
Variant CreateOleObject(const AnsiString& className);

namespace variant_detail {
// The reference count at the head of every shared value body (text, wide text, array). It is a
// plain integer, not an atomic one: see "Threads" at class Variant.
struct SharedBody {
  std::int32_t refs = 1;
};
struct StringBlock : SharedBody {
  AnsiString text;
};
// A wide text is one block: this head, then Length characters and a terminating zero. A block
// made in a WideTextArena is reached through a pointer with bit 0 set, and its references are
// counted on the arena (its own count is not used).
struct WideStringBlock : SharedBody {
  std::uint32_t length = 0;
  const char16_t* chars() const noexcept { return reinterpret_cast<const char16_t*>(this + 1); }
  char16_t* chars() noexcept { return reinterpret_cast<char16_t*>(this + 1); }
};
static_assert(sizeof(WideStringBlock) % alignof(char16_t) == 0);
} // namespace variant_detail

// ---- the value ---------------------------------------------------------------------------------
// Threads: all of the system's logic runs on the host's GUI thread, and the HTTP client's workers
// hand plain texts (never Variants) to it through blocking calls. So the reference counts of texts
// and arrays are plain integers: copying a text value costs an increment, not a locked
// read-modify-write. Two threads must never hold Variants that share a body at the same time; a
// value meant for another thread goes there as its text (AsString) and is made a Variant anew.
class Variant {
public:
  Variant() noexcept : type_(varEmpty) { payload_.i64 = 0; }
  Variant(std::int32_t value) noexcept : type_(varInteger) { payload_.i64 = value; }
  Variant(double value) noexcept : type_(varDouble) { payload_.f64 = value; }
  Variant(float value) noexcept : type_(varDouble) { payload_.f64 = value; }
  Variant(bool value) noexcept : type_(varBoolean) { payload_.i64 = value ? 1 : 0; }
  Variant(char value); // a one-character string
  Variant(const char* value);
  Variant(const AnsiString& value);
  Variant(AnsiString&& value);
  Variant(std::string_view value);
  Variant(const WideString& value); // varOleStr
  Variant(WideString&& value);
  Variant(const char16_t* value);
  Variant(Currency value) noexcept : type_(varCurrency) { payload_.i64 = value.Value; }
  // Object pointers are no values (objects travel as their handles); without this they would
  // silently turn into Booleans.
  template <typename T>
  requires(!std::is_base_of_v<IDispatchLike, T> && !std::is_same_v<std::remove_cv_t<T>, char> &&
           !std::is_same_v<std::remove_cv_t<T>, char16_t>) Variant(T*)
  = delete;
  Variant(IDispatchLike* object) noexcept : type_(varDispatch) {
    payload_.disp = object;
    if (object) object->AddRef();
  }

  static Variant FromDate(TDateTime value) noexcept {
    Variant v(value);
    v.type_ = varDate;
    return v;
  }
  static Variant FromInt64(std::int64_t value) noexcept { return FromBits(varInt64, value); }
  static Variant FromSmallint(std::int16_t value) noexcept { return FromInt32(varSmallint, value); }
  static Variant FromShortInt(std::int8_t value) noexcept { return FromInt32(varShortInt, value); }
  static Variant FromByte(std::uint8_t value) noexcept { return FromInt32(varByte, value); }
  static Variant FromWord(std::uint16_t value) noexcept { return FromInt32(varWord, value); }
  static Variant FromLongWord(std::uint32_t value) noexcept {
    return FromBits(varLongWord, static_cast<std::int64_t>(value));
  }
  static Variant FromSingle(float value) noexcept {
    Variant v;
    v.type_ = varSingle;
    v.payload_.f64 = value;
    return v;
  }
  static Variant FromError(std::int32_t code) noexcept { return FromInt32(varError, code); }
  static Variant MakeNull() noexcept {
    Variant v;
    v.type_ = varNull;
    return v;
  }

  Variant(const Variant& other) noexcept : type_(other.type_), payload_(other.payload_) {
    if (IsManaged()) AddRefPayload();
  }
  Variant(Variant&& other) noexcept : type_(other.type_), payload_(other.payload_) {
    other.type_ = varEmpty;
    other.payload_.i64 = 0;
  }
  Variant& operator=(const Variant& other) noexcept {
    if (other.IsManaged()) other.AddRefPayload();
    if (IsManaged()) ReleasePayload();
    type_ = other.type_;
    payload_ = other.payload_;
    return *this;
  }
  Variant& operator=(Variant&& other) noexcept {
    if (this != &other) {
      if (IsManaged()) ReleasePayload();
      type_ = other.type_;
      payload_ = other.payload_;
      other.type_ = varEmpty;
      other.payload_.i64 = 0;
    }
    return *this;
  }
  ~Variant() {
    if (IsManaged()) ReleasePayload();
  }

  void Clear() noexcept { *this = Variant(); }

  // ---- kind ----
  std::uint16_t Type() const noexcept { return type_; }
  bool IsEmpty() const noexcept { return type_ == varEmpty; }
  bool IsNull() const noexcept { return type_ == varNull; }
  bool IsArray() const noexcept { return (type_ & varArray) != 0; }
  bool IsString() const noexcept { return IsStringKind(type_); }
  bool IsInteger() const noexcept { return type_ == varInteger; }
  bool IsDouble() const noexcept { return type_ == varDouble; }

  // ---- unchecked payload reads (only for the matching kind) ----
  std::int32_t RawInteger() const noexcept { return static_cast<std::int32_t>(payload_.i64); }
  double RawDouble() const noexcept { return payload_.f64; }
  bool RawBoolean() const noexcept { return payload_.i64 != 0; }
  // The text of a varString / varOleStr value.
  const AnsiString& RawString() const noexcept {
    return static_cast<const variant_detail::StringBlock*>(payload_.body)->text;
  }
  std::u16string_view RawWideString() const noexcept {
    const auto* block = static_cast<const variant_detail::WideStringBlock*>(BodyAddress());
    return {block->chars(), block->length};
  }

  // ---- conversions (platform rules; failures raise EVariantTypeCastError or
  // EVariantOverflowError; Null raises except where stated) ----
  std::int32_t AsInteger() const; // halves to even, True = -1
  std::int64_t AsInt64() const;
  double AsDouble() const;
  Currency AsCurrency() const;
  TDateTime AsDate() const;
  bool AsBoolean() const;
  AnsiString AsString() const; // empty gives "", Null raises
  WideString AsWideString() const;
  // The dispatch object (empty gives nullptr; other kinds raise the cast error).
  IDispatchLike* AsDispatch() const;

  // ---- arrays ----
  // Low bound / element count per dimension, element kind, elements in row-major order (the
  // last index varies fastest).
  const VariantArray& ArrayData() const; // raises EVariantNotAnArrayError when not an array
  VariantArray& MutableArrayData();      // unshares first
  // Element access; wrong index count or out-of-range indices raise EVariantBadIndexError.
  Variant GetElement(std::span<const std::int32_t> indices) const;
  Variant GetElement(std::initializer_list<std::int32_t> indices) const {
    return GetElement(std::span<const std::int32_t>(indices.begin(), indices.size()));
  }
  // Stores a copy converted to the element kind (unless the array holds variants).
  void PutElement(std::span<const std::int32_t> indices, const Variant& value);
  void PutElement(std::initializer_list<std::int32_t> indices, const Variant& value) {
    PutElement(std::span<const std::int32_t>(indices.begin(), indices.size()), value);
  }

  // Appends to a native text in place when this value holds the only reference to it; the text
  // keeps spare room as it grows, so that a loop appending to one variable takes linear time.
  // False, with nothing changed, for any other kind or a shared text.
  bool AppendInPlace(std::string_view text);
  // True when both values are native texts sharing one body (as copies of one value do).
  bool SharesText(const Variant& other) const noexcept {
    return type_ == varString && other.type_ == varString && payload_.body == other.payload_.body;
  }

  Variant& operator+=(const Variant& other);
  Variant& operator-=(const Variant& other);
  Variant& operator*=(const Variant& other);
  Variant& operator/=(const Variant& other);

  friend Variant operator+(const Variant& a, const Variant& b);
  friend Variant operator-(const Variant& a, const Variant& b);
  friend Variant operator*(const Variant& a, const Variant& b);
  friend Variant operator/(const Variant& a, const Variant& b);
  friend Variant operator-(const Variant& a);
  friend bool operator==(const Variant& a, const Variant& b);
  friend bool operator<(const Variant& a, const Variant& b);

private:
  friend class VariantArray;
  friend class WideTextArena;
  friend Variant VarArrayCreate(std::span<const std::int32_t> bounds, std::uint16_t elementType);
  // Integers and Booleans are kept sign-extended in i64 and singles widened in f64, so every
  // scalar is written and read as one 8-byte member (no partial stores, no type punning).
  // Texts, wide texts and arrays share one member: their bodies all start with the reference
  // count, so copying never needs to look at which of the three it holds.
  union Payload {
    std::int64_t i64;
    double f64;
    variant_detail::SharedBody* body; // StringBlock, WideStringBlock or VariantArray
    IDispatchLike* disp;
  };

  // The value of an integer or a double as a double.
  double PlainNumber() const noexcept {
    return type_ == varInteger ? static_cast<double>(RawInteger()) : payload_.f64;
  }

  static Variant FromInt32(std::uint16_t type, std::int32_t value) noexcept {
    Variant v(value);
    v.type_ = type;
    return v;
  }
  static Variant FromBits(std::uint16_t type, std::int64_t value) noexcept {
    Variant v;
    v.type_ = type;
    v.payload_.i64 = value;
    return v;
  }
  // Texts, wide texts, dispatch objects and arrays hold a reference; every other stored kind
  // is below varString and is neither varOleStr (8) nor varDispatch (9).
  bool IsManaged() const noexcept { return type_ >= varString || (type_ | 1) == varDispatch; }
  // A wide text made in a WideTextArena: its body pointer has bit 0 set.
  bool IsArenaText() const noexcept {
    return (reinterpret_cast<std::uintptr_t>(payload_.body) & 1) != 0;
  }
  // The body of a managed kind, whatever its pointer is tagged with.
  const void* BodyAddress() const noexcept {
    return reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(payload_.body) &
                                         ~std::uintptr_t(1));
  }
  // Only for managed kinds. The text and array counts are inline because every argument copy
  // and every temporary runs them; dispatch objects and freeing stay out of line.
  inline void AddRefPayload() const noexcept;
  inline void ReleasePayload() noexcept;
  void AddRefDispatch() const noexcept;
  void ReleaseDispatch() noexcept;
  void FreeBody() noexcept; // deletes the text, wide text or array body by kind
  VariantArray* ArrayBody() const noexcept;
  [[noreturn]] static void RaiseNotAnArray();
  void UnshareArray(); // gives this value its own copy of a shared array body

  std::uint16_t type_;
  Payload payload_;
};

static_assert(sizeof(Variant) == 16, "Variant must stay compact");

// Wide texts made by the hundred thousand that live about as long as each other (a workbook's
// shared strings): their blocks are carved one after the other from large chunks instead of being
// a heap block each, so that making them costs no allocation and reading them in order walks
// memory in order. Each text holds a reference to the arena, as does its creator; the chunks go
// with the last reference. Like every Variant, an arena and its texts stay on one thread.
class WideTextArena {
public:
  // A new arena holding one reference, the creator's.
  static WideTextArena* Create() { return new WideTextArena; }
  // Drops one reference; the last one frees the arena and its chunks.
  void Release() noexcept {
    if (--refs_ == 0) delete this;
  }
  // Makes Value a new wide text of Length characters and returns where they go: the caller writes
  // all of them before the value is read or copied.
  char16_t* NewText(std::size_t Length, Variant& Value);

  WideTextArena(const WideTextArena&) = delete;
  WideTextArena& operator=(const WideTextArena&) = delete;

private:
  friend class Variant;
  // Texts are carved from pages of kPage bytes on kPage boundaries, each beginning with a pointer
  // to its arena: a copy of a text counts its reference on the arena through the page it lies in,
  // without touching the text (a table read once is not fetched again for every cell showing it).
  static constexpr std::size_t kPage = std::size_t(64) << 10;
  static WideTextArena* ArenaOf(const void* Text) noexcept {
    return *reinterpret_cast<WideTextArena* const*>(reinterpret_cast<std::uintptr_t>(Text) &
                                                    ~std::uintptr_t(kPage - 1));
  }

  WideTextArena() = default;
  ~WideTextArena();
  void NewChunk();
  char16_t* NewTextSlow(std::size_t Length, Variant& Value);

  struct Chunk;
  Chunk* chunks_ = nullptr;
  char* next_ = nullptr;     // where the next text goes
  char* pageEnd_ = nullptr;  // the end of the page it goes in
  char* chunkEnd_ = nullptr; // the end of the chunk that page lies in
  std::size_t nextChunkBytes_ = kPage;
  std::int64_t refs_ = 1;
};

// The body of a variant array.
struct VarArrayBound {
  std::int32_t LowBound = 0;
  std::int32_t ElementCount = 0;
};

// The reference count is a private base so that only Variant sees it.
class VariantArray : private variant_detail::SharedBody {
public:
  std::uint16_t ElementType = varVariant;
  std::vector<VarArrayBound> Bounds; // dimension 1 first
  std::vector<Variant> Items;

  // The flat position of an index tuple; raises EVariantBadIndexError when out of range.
  std::size_t Offset(std::span<const std::int32_t> indices) const;

private:
  friend class Variant;
  friend Variant VarArrayCreate(std::span<const std::int32_t> bounds, std::uint16_t elementType);
};

// Inline because script array reads and writes run them per element.
inline VariantArray* Variant::ArrayBody() const noexcept {
  return static_cast<VariantArray*>(payload_.body);
}
inline const VariantArray& Variant::ArrayData() const {
  if (!IsArray()) [[unlikely]]
    RaiseNotAnArray();
  return *ArrayBody();
}
inline VariantArray& Variant::MutableArrayData() {
  if (!IsArray() || ArrayBody()->refs != 1) [[unlikely]]
    UnshareArray();
  return *ArrayBody();
}

// ---- operators ---------------------------------------------------------------------------------
// The general paths (every class pair of the platform's table).
Variant VarAdd(const Variant& a, const Variant& b);
Variant VarSubtract(const Variant& a, const Variant& b);
Variant VarMultiply(const Variant& a, const Variant& b);
Variant VarDivide(const Variant& a, const Variant& b);    // "/"
Variant VarIntDivide(const Variant& a, const Variant& b); // "div"
Variant VarModulus(const Variant& a, const Variant& b);   // "mod"
Variant VarAnd(const Variant& a, const Variant& b);
Variant VarOr(const Variant& a, const Variant& b);
Variant VarXor(const Variant& a, const Variant& b);
Variant VarShl(const Variant& a, const Variant& b);
Variant VarShr(const Variant& a, const Variant& b);
Variant VarNot(const Variant& a);
Variant VarNegate(const Variant& a);

// -1, 0 or 1 by the platform's comparison (Null equals Null and is below every other value;
// texts byte-wise). Invalid kinds and failed conversions raise.
int VarCompareValue(const Variant& a, const Variant& b);

inline Variant operator+(const Variant& a, const Variant& b) {
  if (a.type_ == varInteger && b.type_ == varInteger) {
    std::int32_t r;
    if (!__builtin_add_overflow(a.RawInteger(), b.RawInteger(), &r)) return Variant(r);
    return Variant(static_cast<double>(a.RawInteger()) + static_cast<double>(b.RawInteger()));
  }
  if (a.type_ == varDouble && b.type_ == varDouble) {
    double r = a.payload_.f64 + b.payload_.f64;
    if (std::isfinite(r)) return Variant(r);
  }
  return VarAdd(a, b);
}
inline Variant operator-(const Variant& a, const Variant& b) {
  if (a.type_ == varInteger && b.type_ == varInteger) {
    std::int32_t r;
    if (!__builtin_sub_overflow(a.RawInteger(), b.RawInteger(), &r)) return Variant(r);
    return Variant(static_cast<double>(a.RawInteger()) - static_cast<double>(b.RawInteger()));
  }
  if (a.type_ == varDouble && b.type_ == varDouble) {
    double r = a.payload_.f64 - b.payload_.f64;
    if (std::isfinite(r)) return Variant(r);
  }
  return VarSubtract(a, b);
}
inline Variant operator*(const Variant& a, const Variant& b) {
  if (a.type_ == varInteger && b.type_ == varInteger) {
    std::int32_t r;
    if (!__builtin_mul_overflow(a.RawInteger(), b.RawInteger(), &r)) return Variant(r);
    return Variant(static_cast<double>(a.RawInteger()) * static_cast<double>(b.RawInteger()));
  }
  if (a.type_ == varDouble && b.type_ == varDouble) {
    double r = a.payload_.f64 * b.payload_.f64;
    if (std::isfinite(r)) return Variant(r);
  }
  return VarMultiply(a, b);
}
// "/" is always floating point; a zero divisor and a result out of range take the general path,
// which raises the platform's error.
inline Variant operator/(const Variant& a, const Variant& b) {
  if (a.type_ == b.type_ && (a.type_ == varInteger || a.type_ == varDouble)) {
    double divisor = b.PlainNumber();
    if (divisor != 0) {
      double r = a.PlainNumber() / divisor;
      if (std::isfinite(r)) return Variant(r);
    }
  }
  return VarDivide(a, b);
}
inline Variant operator-(const Variant& a) {
  // The lowest integer has no negative in 32 bits: the general path makes it a double.
  if (a.type_ == varInteger && a.RawInteger() != std::numeric_limits<std::int32_t>::min())
    return Variant(-a.RawInteger());
  if (a.type_ == varDouble) return Variant(-a.payload_.f64);
  return VarNegate(a);
}

inline bool operator==(const Variant& a, const Variant& b) {
  if (a.type_ == varInteger && b.type_ == varInteger) return a.RawInteger() == b.RawInteger();
  if (a.type_ == varDouble && b.type_ == varDouble) return a.payload_.f64 == b.payload_.f64;
  return VarCompareValue(a, b) == 0;
}
inline bool operator<(const Variant& a, const Variant& b) {
  if (a.type_ == varInteger && b.type_ == varInteger) return a.RawInteger() < b.RawInteger();
  if (a.type_ == varDouble && b.type_ == varDouble) return a.payload_.f64 < b.payload_.f64;
  return VarCompareValue(a, b) < 0;
}
inline bool operator!=(const Variant& a, const Variant& b) {
  return !(a == b);
}
inline bool operator>(const Variant& a, const Variant& b) {
  return b < a;
}
inline bool operator<=(const Variant& a, const Variant& b) {
  return !(b < a);
}
inline bool operator>=(const Variant& a, const Variant& b) {
  return !(a < b);
}

inline Variant& Variant::operator+=(const Variant& other) {
  return *this = *this + other;
}
inline Variant& Variant::operator-=(const Variant& other) {
  return *this = *this - other;
}
inline Variant& Variant::operator*=(const Variant& other) {
  return *this = *this * other;
}
inline Variant& Variant::operator/=(const Variant& other) {
  return *this = *this / other;
}

// ---- the platform's variant routines ------------------------------------------------------------
inline Variant Null() noexcept {
  return Variant::MakeNull();
}
inline Variant Unassigned() noexcept {
  return Variant();
}
inline std::uint16_t VarType(const Variant& v) noexcept {
  return v.Type();
}
inline bool VarIsNull(const Variant& v) noexcept {
  return v.IsNull();
}
inline bool VarIsEmpty(const Variant& v) noexcept {
  return v.IsEmpty();
}
inline bool VarIsArray(const Variant& v) noexcept {
  return v.IsArray();
}
inline bool VarIsStr(const Variant& v) noexcept {
  return v.IsString();
}
// Text of a value; Null gives "" (the one conversion of Null to text that does not raise).
AnsiString VarToStr(const Variant& v);
WideString VarToWideStr(const Variant& v);
TDateTime VarToDateTime(const Variant& v);
// Converts to a simple kind (not to an array); raises EVariantTypeCastError when impossible.
Variant VarAsType(const Variant& v, std::uint16_t type);

// bounds: low and high bound per dimension, in order ({0, 4} is one dimension 0..4). Raises
// EVariantArrayCreateError for an odd count, no dimension, a high bound below low - 1 or an
// unsupported element kind.
Variant VarArrayCreate(std::span<const std::int32_t> bounds, std::uint16_t elementType);
inline Variant VarArrayCreate(std::initializer_list<std::int32_t> bounds,
                              std::uint16_t elementType) {
  return VarArrayCreate(std::span<const std::int32_t>(bounds.begin(), bounds.size()), elementType);
}
// A one-dimensional array 0..n-1 of variants.
Variant VarArrayOf(std::span<const Variant> values);
inline Variant VarArrayOf(std::initializer_list<Variant> values) {
  return VarArrayOf(std::span<const Variant>(values.begin(), values.size()));
}
// Dimensions counted from 1; a wrong dimension raises EVariantBadIndexError, a value that is
// no array raises EVariantNotAnArrayError ("Variante ist kein Array").
int VarArrayDimCount(const Variant& v);
std::int32_t VarArrayLowBound(const Variant& v, int dimension);
std::int32_t VarArrayHighBound(const Variant& v, int dimension);
// Changes the high bound of the last dimension, keeping the elements that remain.
void VarArrayRedim(Variant& v, std::int32_t highBound);

// ---- inline parts of the wide-text arena --------------------------------------------------------

inline void Variant::AddRefPayload() const noexcept {
  if (type_ != varDispatch) [[likely]] {
    if (!IsArenaText()) [[likely]]
      ++payload_.body->refs;
    else
      ++WideTextArena::ArenaOf(payload_.body)->refs_;
  } else {
    AddRefDispatch();
  }
}

inline void Variant::ReleasePayload() noexcept {
  if (type_ != varDispatch) [[likely]] {
    if (!IsArenaText()) [[likely]] {
      if (--payload_.body->refs == 0) [[unlikely]]
        FreeBody();
    } else {
      WideTextArena::ArenaOf(payload_.body)->Release();
    }
  } else {
    ReleaseDispatch();
  }
}

inline char16_t* WideTextArena::NewText(std::size_t Length, Variant& Value) {
  using variant_detail::WideStringBlock;
  constexpr std::size_t kAlign = alignof(WideStringBlock);
  const std::size_t bytes =
      (sizeof(WideStringBlock) + (Length + 1) * sizeof(char16_t) + kAlign - 1) & ~(kAlign - 1);
  if (Length >= kPage || bytes > std::size_t(pageEnd_ - next_)) [[unlikely]]
    return NewTextSlow(Length, Value);
  auto* block = new (next_) WideStringBlock;
  next_ += bytes;
  block->length = std::uint32_t(Length);
  block->chars()[Length] = u'\0';
  ++refs_;
  Value.Clear();
  Value.type_ = varOleStr;
  Value.payload_.body =
      reinterpret_cast<variant_detail::SharedBody*>(reinterpret_cast<std::uintptr_t>(block) | 1);
  return block->chars();
}
