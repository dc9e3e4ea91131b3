#pragma once
// The object root, class references with their published properties and methods, the class
// registry, and TPersistent.
//
// Every class of the platform family carries one static class-info record (TClassInfo, reached
// through TClass): its name, its parent's record, a factory for construct-by-name and its
// published properties and methods. Declaring one takes two lines:
//
//   // header, first thing in the class body
//   class TTimer : public TComponent {
//     RP_DECLARE_CLASS(TTimer)
//   public:
//     explicit TTimer(TComponent* owner);
//     ...
//   };
//
//   // .cpp: the published properties and methods, in the order the class publishes them
//   RP_IMPLEMENT_CLASS(TTimer, TComponent) {
//     c.Property("Enabled", &TTimer::Enabled, &TTimer::SetEnabled);
//     c.Property("Interval", &TTimer::Interval, &TTimer::SetInterval, "Cardinal");
//     c.Event("OnTimer", "TNotifyEvent", &TTimer::OnTimer);
//   }
//
// The body of RP_IMPLEMENT_CLASS runs once, the first time anybody asks for the class's
// properties or methods, so classes may name each other in properties without any start-up
// order. Property kinds follow the platform's type kinds and are taken from the C++ value type
// (see TClassBuilder::Property). Published properties are read and written as Variant values:
//   tkInteger, tkInt64            the number
//   tkEnumeration                 the ordinal as an integer; Boolean (an enumeration named
//                                 "Boolean" with the names False, True) as a Boolean value;
//                                 writing also accepts the name of a value as text
//   tkSet                         the bit mask of the members as an integer (bit n = ordinal n)
//   tkChar, tkWChar               a one-character text; writing takes the first character
//   tkFloat                       a double
//   tkLString, tkWString          the text
//   tkVariant                     the value as is
//   tkClass                       the object's handle (Handles.h), nil = 0
//   tkMethod                      not a Variant: GetMethodProp/SetMethodProp carry the event
//                                 value (a TEvent<...>) in a std::any
// The construct-by-name factory is derived from the class: components are created with an
// owner (TComponent*), collection items with their collection (TCollection*), other classes
// with their default constructor; abstract classes and classes without a suitable constructor
// have no factory.
#include "platform/rtl/EnumNames.h"
#include "platform/rtl/Events.h"
#include "platform/rtl/Handles.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Variant.h"

#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string_view>
#include <type_traits>
#include <vector>

class TObject;
class TPersistent;
class TComponent;
class TCollection;
class TCollectionItem;
struct TClassInfo;
class TPropInfo;

// A class reference (the platform's TClass / "class of TObject").
using TClass = const TClassInfo*;

// ---------------------------------------------------------------------------------------------
// Sets of a small enumeration (ordinals 0..63), as the platform's "set of" types.
template <class E> class TSet {
public:
  constexpr TSet() noexcept = default;
  constexpr TSet(std::initializer_list<E> members) noexcept {
    for (E m : members)
      Include(m);
  }
  static constexpr TSet FromBits(std::uint64_t bits) noexcept {
    TSet s;
    s.bits_ = bits;
    return s;
  }
  constexpr std::uint64_t Bits() const noexcept { return bits_; }
  constexpr bool Contains(E m) const noexcept { return (bits_ & Bit(m)) != 0; }
  constexpr bool Empty() const noexcept { return bits_ == 0; }
  constexpr TSet& Include(E m) noexcept {
    bits_ |= Bit(m);
    return *this;
  }
  constexpr TSet& Exclude(E m) noexcept {
    bits_ &= ~Bit(m);
    return *this;
  }
  friend constexpr TSet operator+(TSet a, TSet b) noexcept { return FromBits(a.bits_ | b.bits_); }
  friend constexpr TSet operator-(TSet a, TSet b) noexcept { return FromBits(a.bits_ & ~b.bits_); }
  friend constexpr TSet operator*(TSet a, TSet b) noexcept { return FromBits(a.bits_ & b.bits_); }
  friend constexpr bool operator==(TSet a, TSet b) noexcept { return a.bits_ == b.bits_; }
  // a <= b: every member of a is in b.
  friend constexpr bool operator<=(TSet a, TSet b) noexcept { return (a.bits_ & ~b.bits_) == 0; }

private:
  static constexpr std::uint64_t Bit(E m) noexcept {
    return std::uint64_t{1} << static_cast<unsigned>(m);
  }
  std::uint64_t bits_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Type kinds, in the platform's order.
enum TTypeKind {
  tkUnknown,
  tkInteger,
  tkChar,
  tkEnumeration,
  tkFloat,
  tkString,
  tkSet,
  tkClass,
  tkMethod,
  tkWChar,
  tkLString,
  tkWString,
  tkVariant,
  tkArray,
  tkRecord,
  tkInterface,
  tkInt64,
  tkDynArray
};

// One published property.
class TPropInfo {
public:
  AnsiString Name;
  TTypeKind Kind = tkUnknown;
  // "Integer", "Boolean", "String", "TDuplicates", "TFont", "TNotifyEvent" ...
  AnsiString TypeName;
  // tkEnumeration: the value names by ordinal; tkSet: the names of the member enumeration.
  std::vector<AnsiString> EnumNames;
  // tkClass: the property's class.
  TClass PropClass = nullptr;

  // Variant access (every kind but tkMethod). Set is empty for read-only properties.
  std::function<Variant(TObject*)> Get;
  std::function<void(TObject*, const Variant&)> Set;
  // tkClass: direct object access.
  std::function<TObject*(TObject*)> GetObject;
  std::function<void(TObject*, TObject*)> SetObject;
  // tkMethod: the event value (TEvent<...>) in a std::any; an empty std::any unassigns.
  std::function<std::any(TObject*)> GetMethod;
  std::function<void(TObject*, const std::any&)> SetMethod;

  bool IsWritable() const { return Set || SetMethod; }
  bool IsBoolean() const { return Kind == tkEnumeration && SameText(TypeName, "Boolean"); }
  // The ordinal of an enumeration name (ASCII case-insensitive), -1 when unknown.
  int EnumValue(std::string_view name) const;
  // The name of an ordinal, empty when out of range.
  AnsiString EnumName(int value) const;
};

// One published method: binds the method to an instance, giving the event value (TEvent<...>)
// that can be assigned to an event property of the same type.
struct TMethodInfo {
  AnsiString Name;
  std::function<std::any(TObject*)> Bind;
};

using TObjectFactory = TObject* (*)(TObject* owner);

struct TClassInfo {
  TClassInfo(const char* name, TClass parent, TObjectFactory factory, void (*describe)(TClassInfo&))
      : name_(name), parent_(parent), factory_(factory), describe_(describe) {}
  TClassInfo(const TClassInfo&) = delete;
  TClassInfo& operator=(const TClassInfo&) = delete;

  const AnsiString& ClassName() const { return name_; }
  TClass ClassParent() const { return parent_; }
  bool InheritsFrom(TClass other) const;
  // ASCII case-insensitive, as the platform compares class names.
  bool ClassNameIs(std::string_view name) const;

  // Construct by class reference: components take owner as their owner, collection items owner
  // as their collection. Raises EInvalidOperation for a class that cannot be created and
  // EInvalidCast when owner is of the wrong class.
  bool CanCreate() const { return factory_ != nullptr; }
  TObject* Create(TObject* owner = nullptr) const;

  // The class's own published properties and methods, in declaration order.
  const std::vector<TPropInfo>& OwnProperties() const;
  const std::vector<TMethodInfo>& OwnMethods() const;
  // All published properties: the ancestors' first, each in declaration order; a property that
  // a descendant publishes again takes its ancestor's place.
  std::vector<const TPropInfo*> PropertyList() const;
  // Looked up through the ancestors (ASCII case-insensitive); nullptr when absent.
  const TPropInfo* FindProperty(std::string_view name) const;
  const TMethodInfo* FindMethod(std::string_view name) const;

  // Used by TClassBuilder while describing the class.
  std::vector<TPropInfo>& MutableProperties() { return properties_; }
  std::vector<TMethodInfo>& MutableMethods() { return methods_; }

private:
  void EnsureDescribed() const;

  AnsiString name_;
  TClass parent_;
  TObjectFactory factory_;
  void (*describe_)(TClassInfo&);
  mutable std::once_flag described_;
  std::vector<TPropInfo> properties_;
  std::vector<TMethodInfo> methods_;
};

// ---------------------------------------------------------------------------------------------
// The object root. Objects are not copyable. Destroying an object releases its handle (see
// Handles.h).
class TObject {
public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject();

  static TClass StaticClass();
  virtual TClass ClassType() const;
  const AnsiString& ClassName() const { return ClassType()->ClassName(); }
  TClass ClassParent() const { return ClassType()->ClassParent(); }
  bool InheritsFrom(TClass aClass) const { return ClassType()->InheritsFrom(aClass); }
  bool ClassNameIs(std::string_view name) const { return ClassType()->ClassNameIs(name); }
  // The published method of that name, bound to this object; nullptr when there is none.
  const TMethodInfo* MethodAddress(std::string_view name) const {
    return ClassType()->FindMethod(name);
  }

private:
  friend TObjectHandle ObjectToHandle(const TObject* object);
  friend TObjectHandle ExistingHandle(const TObject* object);
  mutable std::atomic<TObjectHandle> handle_{0};
};

// Frees the object and sets the pointer to nullptr (the pointer is cleared first).
template <class T> void FreeAndNil(T*& object) {
  T* doomed = object;
  object = nullptr;
  delete doomed;
}

// ---------------------------------------------------------------------------------------------
// The class registry (construct by name). Registering a class registers its ancestors up to
// TPersistent as well; registering another class under a name already taken raises EFilerError
// "Eine Klasse mit der Bezeichnung %s existiert bereits". Names are compared ASCII
// case-insensitively.
void RegisterClass(TClass aClass);
void RegisterClasses(std::initializer_list<TClass> classes);
void UnRegisterClass(TClass aClass);
// nullptr when not registered.
TClass GetClass(std::string_view className);
// Raises EClassNotFound "Klasse %s nicht gefunden" when not registered.
TClass FindClass(std::string_view className);

// ---------------------------------------------------------------------------------------------
// The platform's type-information routines on published properties. Unknown names raise
// EPropertyError "Eigenschaft %s existiert nicht"; writing a read-only property raises
// EPropertyError "Eigenschaft kann nur gelesen werden".
const TPropInfo* GetPropInfo(const TObject* instance, std::string_view propName);
const TPropInfo* GetPropInfo(TClass aClass, std::string_view propName);
std::vector<const TPropInfo*> GetPropList(TClass aClass);
bool IsPublishedProp(const TObject* instance, std::string_view propName);
Variant GetPropValue(TObject* instance, std::string_view propName);
void SetPropValue(TObject* instance, std::string_view propName, const Variant& value);
TObject* GetObjectProp(TObject* instance, std::string_view propName);
void SetObjectProp(TObject* instance, std::string_view propName, TObject* value);
std::any GetMethodProp(TObject* instance, std::string_view propName);
void SetMethodProp(TObject* instance, std::string_view propName, const std::any& value);

// ---------------------------------------------------------------------------------------------
// Objects that can copy themselves from others of their kind.
class TPersistent : public TObject {
public:
  static TClass StaticClass();
  TClass ClassType() const override;

  // Copies source into this object; the platform's protocol: source->AssignTo(this) unless this
  // class knows source. A pair that neither side knows raises EConvertError
  // "%s kann nicht zu %s zugewiesen werden".
  virtual void Assign(TPersistent* source);

protected:
  virtual void AssignTo(TPersistent* dest);
  [[noreturn]] void AssignError(TPersistent* source);
};

// ---------------------------------------------------------------------------------------------
// Declaring class information.

#define RP_DECLARE_CLASS(T)                                                                        \
public:                                                                                            \
  static TClass StaticClass();                                                                     \
  TClass ClassType() const override;                                                               \
                                                                                                   \
private:

// Followed by the body that describes the published members with the builder `c`.
#define RP_IMPLEMENT_CLASS(T, Parent)                                                              \
  static void RpDescribeClass_##T(TClassBuilder<T>& c);                                            \
  TClass T::StaticClass() {                                                                        \
    static const TClassInfo info(#T, Parent::StaticClass(), rtl_detail::FactoryOf<T>(),            \
                                 [](TClassInfo& target) {                                          \
                                   TClassBuilder<T> builder(target);                               \
                                   RpDescribeClass_##T(builder);                                   \
                                 });                                                               \
    return &info;                                                                                  \
  }                                                                                                \
  TClass T::ClassType() const {                                                                    \
    return T::StaticClass();                                                                       \
  }                                                                                                \
  static void RpDescribeClass_##T([[maybe_unused]] TClassBuilder<T>& c)

namespace rtl_detail {
// Defined in Components.cpp and Collections.cpp; raise EInvalidCast when owner is not of the kind.
TComponent* OwnerAsComponent(TObject* owner);
TCollection* OwnerAsCollection(TObject* owner);
[[noreturn]] void RaiseNotInstance(const char* className);
[[noreturn]] void RaiseInvalidEventValue(const AnsiString& propName);
[[noreturn]] void RaiseRangeError();
// An enumeration or set property registered without its type name and value names.
[[noreturn]] void RaiseIncompleteDescription(const AnsiString& propName);

template <class T> TObject* ConstructInstance(TObject* owner) {
  if constexpr (std::is_base_of_v<TComponent, T>)
    return new T(OwnerAsComponent(owner));
  else if constexpr (std::is_base_of_v<TCollectionItem, T>)
    return new T(OwnerAsCollection(owner));
  else
    return new T();
}

template <class T> constexpr TObjectFactory FactoryOf() {
  if constexpr (std::is_abstract_v<T>)
    return nullptr;
  else if constexpr (std::is_base_of_v<TComponent, T>) {
    if constexpr (std::is_constructible_v<T, TComponent*>)
      return &ConstructInstance<T>;
    else
      return nullptr;
  } else if constexpr (std::is_base_of_v<TCollectionItem, T>) {
    if constexpr (std::is_constructible_v<T, TCollection*>)
      return &ConstructInstance<T>;
    else
      return nullptr;
  } else if constexpr (std::is_default_constructible_v<T>)
    return &ConstructInstance<T>;
  else
    return nullptr;
}

template <class T> T& Cast(TObject* instance) {
  T* typed = dynamic_cast<T*>(instance);
  if (typed == nullptr) RaiseNotInstance(T::StaticClass()->ClassName().c_str());
  return *typed;
}

template <class V> struct IsSet : std::false_type {};
template <class E> struct IsSet<TSet<E>> : std::true_type {};
template <class V> struct IsEvent : std::false_type {};
template <class S> struct IsEvent<TEvent<S>> : std::true_type {};

// Kind and default type name of a C++ value type.
template <class V> void DescribeValueType(TPropInfo& info) {
  if constexpr (std::is_same_v<V, bool>) {
    info.Kind = tkEnumeration;
    info.TypeName = "Boolean";
    info.EnumNames = {"False", "True"};
  } else if constexpr (std::is_same_v<V, char>) {
    info.Kind = tkChar;
    info.TypeName = "Char";
  } else if constexpr (std::is_same_v<V, char16_t>) {
    info.Kind = tkWChar;
    info.TypeName = "WideChar";
  } else if constexpr (std::is_integral_v<V> && sizeof(V) == 8) {
    info.Kind = tkInt64;
    info.TypeName = "Int64";
  } else if constexpr (std::is_integral_v<V>) {
    info.Kind = tkInteger;
    info.TypeName = std::is_same_v<V, std::uint8_t>    ? "Byte"
                    : std::is_same_v<V, std::uint16_t> ? "Word"
                    : std::is_same_v<V, std::int16_t>  ? "Smallint"
                    : std::is_same_v<V, std::uint32_t> ? "Cardinal"
                                                       : "Integer";
  } else if constexpr (std::is_floating_point_v<V>) {
    info.Kind = tkFloat;
    info.TypeName = std::is_same_v<V, float> ? "Single" : "Double";
  } else if constexpr (std::is_same_v<V, AnsiString>) {
    info.Kind = tkLString;
    info.TypeName = "String";
  } else if constexpr (std::is_same_v<V, WideString>) {
    info.Kind = tkWString;
    info.TypeName = "WideString";
  } else if constexpr (std::is_same_v<V, Variant>) {
    info.Kind = tkVariant;
    info.TypeName = "Variant";
  } else if constexpr (std::is_enum_v<V>) {
    info.Kind = tkEnumeration; // names and type name come from the registration
  } else if constexpr (IsSet<V>::value) {
    info.Kind = tkSet;
  } else if constexpr (std::is_pointer_v<V> &&
                       std::is_base_of_v<TObject, std::remove_cv_t<std::remove_pointer_t<V>>>) {
    info.Kind = tkClass;
    info.PropClass = std::remove_cv_t<std::remove_pointer_t<V>>::StaticClass();
    info.TypeName = info.PropClass->ClassName();
  } else {
    static_assert(IsEvent<V>::value, "unsupported published property type");
    info.Kind = tkMethod;
  }
}

template <class V> Variant ToVariant(const V& value) {
  if constexpr (std::is_same_v<V, bool>)
    return Variant(value);
  else if constexpr (std::is_same_v<V, char>)
    return Variant(value);
  else if constexpr (std::is_same_v<V, char16_t>)
    return Variant(WideString(1, value));
  else if constexpr (std::is_integral_v<V> && (sizeof(V) == 8 || std::is_same_v<V, std::uint32_t>))
    return Variant::FromInt64(static_cast<std::int64_t>(value));
  else if constexpr (std::is_integral_v<V>)
    return Variant(static_cast<std::int32_t>(value));
  else if constexpr (std::is_floating_point_v<V>)
    return Variant(static_cast<double>(value));
  else if constexpr (std::is_same_v<V, AnsiString> || std::is_same_v<V, WideString> ||
                     std::is_same_v<V, Variant>)
    return Variant(value);
  else if constexpr (std::is_enum_v<V>)
    return Variant(static_cast<std::int32_t>(value));
  else if constexpr (IsSet<V>::value)
    return Variant(static_cast<std::int32_t>(value.Bits()));
  else
    return Variant(ObjectToHandle(value));
}

AnsiChar FirstCharOf(const Variant& value);
WideChar FirstWideCharOf(const Variant& value);
// An enumeration ordinal from a number or from the name of a value.
int OrdinalOf(const std::vector<AnsiString>& names, const Variant& value);

template <class V> V FromVariant(const std::vector<AnsiString>& names, const Variant& value) {
  if constexpr (std::is_same_v<V, bool>)
    return value.AsBoolean();
  else if constexpr (std::is_same_v<V, char>)
    return FirstCharOf(value);
  else if constexpr (std::is_same_v<V, char16_t>)
    return FirstWideCharOf(value);
  else if constexpr (std::is_integral_v<V> && (sizeof(V) == 8 || std::is_same_v<V, std::uint32_t>))
    return static_cast<V>(value.AsInt64());
  else if constexpr (std::is_integral_v<V>)
    return static_cast<V>(value.AsInteger());
  else if constexpr (std::is_floating_point_v<V>)
    return static_cast<V>(value.AsDouble());
  else if constexpr (std::is_same_v<V, AnsiString>)
    return value.AsString();
  else if constexpr (std::is_same_v<V, WideString>)
    return value.AsWideString();
  else if constexpr (std::is_same_v<V, Variant>)
    return value;
  else if constexpr (std::is_enum_v<V>) {
    int ordinal = OrdinalOf(names, value);
    if (ordinal < 0 || ordinal >= static_cast<int>(names.size())) RaiseRangeError();
    return static_cast<V>(ordinal);
  } else if constexpr (IsSet<V>::value) {
    std::uint64_t mask =
        names.size() >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << names.size()) - 1;
    return V::FromBits(static_cast<std::uint32_t>(value.AsInteger()) & mask);
  } else {
    using Pointee = std::remove_cv_t<std::remove_pointer_t<V>>;
    if (value.IsNull() || value.IsEmpty()) return nullptr;
    TObject* object = HandleToObject(value.AsInteger());
    if (object == nullptr) return nullptr;
    return &Cast<Pointee>(object);
  }
}
} // namespace rtl_detail

// Describes the published members of class T (used inside RP_IMPLEMENT_CLASS as `c`).
template <class T> class TClassBuilder {
public:
  explicit TClassBuilder(TClassInfo& info) : info_(info) {}

  // A property read by getter and written by setter (nullptr: read-only). Getter and setter are
  // member functions of T or callables taking T& (and the value). The kind comes from the
  // getter's value type: bool (Boolean), char, char16_t, integers, int64, floating point,
  // AnsiString, WideString, Variant, enumerations and TSet<> (both need their name table),
  // pointers to TObject descendants (tkClass).
  template <class G, class S = std::nullptr_t>
  TClassBuilder& Property(std::string_view name, G getter, S setter = nullptr) {
    static_assert(!NeedsNameTable<G>(), "an enumeration or set property needs its name table");
    return Described(name, getter, setter, std::string_view(), {});
  }
  // The same with the property's type name (e.g. "TColor" for an int, "TDateTime" for a double).
  template <class G, class S>
  TClassBuilder& Property(std::string_view name, G getter, S setter, std::string_view typeName) {
    static_assert(!NeedsNameTable<G>(), "an enumeration or set property needs its name table");
    return Described(name, getter, setter, typeName, {});
  }
  // An enumeration or set property whose type name and value names come from the enumeration's
  // name table (EnumNames.h).
  template <class G, class S, class E>
  TClassBuilder& Property(std::string_view name, G getter, S setter, const TEnumNames<E>& names) {
    using V = std::decay_t<std::invoke_result_t<G, T&>>;
    static_assert(std::is_same_v<V, E> || std::is_same_v<V, TSet<E>>,
                  "the name table belongs to another enumeration");
    return Described(name, getter, setter, names.TypeName(), names.Names());
  }

private:
  template <class G> static constexpr bool NeedsNameTable() {
    using V = std::decay_t<std::invoke_result_t<G, T&>>;
    return std::is_enum_v<V> || rtl_detail::IsSet<V>::value;
  }
  template <class G, class S>
  TClassBuilder& Described(std::string_view name, G getter, S setter, std::string_view typeName,
                           std::vector<AnsiString> names) {
    using V = std::decay_t<std::invoke_result_t<G, T&>>;
    TPropInfo info;
    info.Name = AnsiString(name);
    rtl_detail::DescribeValueType<V>(info);
    if (!typeName.empty()) info.TypeName = AnsiString(typeName);
    if (!names.empty()) info.EnumNames = std::move(names);
    if constexpr (std::is_enum_v<V> || rtl_detail::IsSet<V>::value)
      if (info.EnumNames.empty() || info.TypeName.empty())
        rtl_detail::RaiseIncompleteDescription(info.Name);
    info.Get = [getter](TObject* instance) -> Variant {
      return rtl_detail::ToVariant<V>(std::invoke(getter, rtl_detail::Cast<T>(instance)));
    };
    if constexpr (std::is_pointer_v<V>)
      info.GetObject = [getter](TObject* instance) -> TObject* {
        return std::invoke(getter, rtl_detail::Cast<T>(instance));
      };
    if constexpr (!std::is_same_v<S, std::nullptr_t>) {
      info.Set = [setter, names = info.EnumNames](TObject* instance, const Variant& value) {
        std::invoke(setter, rtl_detail::Cast<T>(instance),
                    rtl_detail::FromVariant<V>(names, value));
      };
      if constexpr (std::is_pointer_v<V>)
        info.SetObject = [setter](TObject* instance, TObject* value) {
          using Pointee = std::remove_cv_t<std::remove_pointer_t<V>>;
          Pointee* typed = value == nullptr ? nullptr : &rtl_detail::Cast<Pointee>(value);
          std::invoke(setter, rtl_detail::Cast<T>(instance), typed);
        };
    }
    return Add(std::move(info));
  }

public:
  // An event property held in a public data member of T (TEvent<...>).
  template <class Sig>
  TClassBuilder& Event(std::string_view name, std::string_view typeName, TEvent<Sig> T::*member) {
    TPropInfo info;
    info.Name = AnsiString(name);
    info.Kind = tkMethod;
    info.TypeName = AnsiString(typeName);
    info.GetMethod = [member](TObject* instance) -> std::any {
      return std::any(rtl_detail::Cast<T>(instance).*member);
    };
    AnsiString propName = info.Name;
    info.SetMethod = [member, propName](TObject* instance, const std::any& value) {
      T& target = rtl_detail::Cast<T>(instance);
      if (!value.has_value()) {
        target.*member = nullptr;
      } else if (const auto* event = std::any_cast<TEvent<Sig>>(&value)) {
        target.*member = *event;
      } else {
        rtl_detail::RaiseInvalidEventValue(propName);
      }
    };
    return Add(std::move(info));
  }

  // A published method (a handler that can be bound to an event of the matching type).
  template <class R, class Base, class... A>
  TClassBuilder& Method(std::string_view name, R (Base::*method)(A...)) {
    static_assert(std::is_base_of_v<Base, T>);
    TMethodInfo info;
    info.Name = AnsiString(name);
    info.Bind = [method](TObject* instance) -> std::any {
      T* typed = &rtl_detail::Cast<T>(instance);
      return std::any(TEvent<R(A...)>(typed, method));
    };
    info_.MutableMethods().push_back(std::move(info));
    return *this;
  }

  // A property described by hand.
  TClassBuilder& Add(TPropInfo info) {
    info_.MutableProperties().push_back(std::move(info));
    return *this;
  }

private:
  TClassInfo& info_;
};
