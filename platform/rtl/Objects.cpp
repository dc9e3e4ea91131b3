/*
 * Implements the object root, the class-information records, the name-keyed class registry, the
 * routines that read and write published properties by name, and TPersistent's assignment
 * protocol. Each class record is a function-local static reached through StaticClass and linked to
 * its parent. Its property and method tables are filled once, on first demand, by EnsureDescribed,
 * and every lookup walks the parent chain after forcing that. The registry maps upper-cased names
 * to records under one mutex. The property routines resolve a TPropInfo by name, then call its
 * stored accessors, raising EPropertyError when the name is unknown, the property is read-only or
 * the kind does not fit.
 */
#include "platform/rtl/Objects.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"

#include <mutex>
#include <unordered_map>

// ---------------------------------------------------------------------------------------------
// TObject

TObject::~TObject() {
  // Zero means no handle was ever given out for this object, so only objects that got one release
  // it.
  if (TObjectHandle handle = handle_.load(std::memory_order_acquire); handle != 0)
    rtl_detail::ReleaseHandle(handle);
}

TClass TObject::StaticClass() {
  // No parent and no describe function: the parent chains of all classes end here, and TObject
  // publishes nothing.
  static const TClassInfo info("TObject", nullptr, rtl_detail::FactoryOf<TObject>(), nullptr);
  return &info;
}

TClass TObject::ClassType() const {
  return TObject::StaticClass();
}

// ---------------------------------------------------------------------------------------------
// TPropInfo and TClassInfo

int TPropInfo::EnumValue(std::string_view name) const {
  // A linear, ASCII case-insensitive scan; if two names match, the lower ordinal wins.
  for (std::size_t i = 0; i < EnumNames.size(); ++i)
    if (SameText(EnumNames[i], name)) return static_cast<int>(i);
  return -1;
}

AnsiString TPropInfo::EnumName(int value) const {
  // Out of range, e.g. 2 with the names {"False","True"}, gives an empty string rather than
  // raising.
  if (value < 0 || value >= static_cast<int>(EnumNames.size())) return AnsiString();
  return EnumNames[static_cast<std::size_t>(value)];
}

bool TClassInfo::InheritsFrom(TClass other) const {
  // A class counts as inheriting from itself; a nullptr argument never matches because the loop
  // stops before reaching nullptr.
  for (TClass c = this; c != nullptr; c = c->parent_)
    if (c == other) return true;
  return false;
}

bool TClassInfo::ClassNameIs(std::string_view name) const {
  return SameText(name_, name);
}

TObject* TClassInfo::Create(TObject* owner) const {
  if (factory_ == nullptr) {
    // Static, so the UTF-8 text is converted to ANSI only on the first failure.
    static const AnsiString text = Utf8ToAnsi("Die Klasse %s kann nicht erzeugt werden");
    throw EInvalidOperation(FormatErrorText(text, {name_}));
  }
  return factory_(owner);
}

void TClassInfo::EnsureDescribed() const {
  // call_once runs the describe function exactly once, even when several threads ask at the same
  // time; if it throws (for instance an incomplete enumeration description), the flag stays unset
  // and the next call runs it again.
  std::call_once(described_, [this] {
    if (describe_ != nullptr) describe_(const_cast<TClassInfo&>(*this));
  });
}

const std::vector<TPropInfo>& TClassInfo::OwnProperties() const {
  EnsureDescribed();
  return properties_;
}

const std::vector<TMethodInfo>& TClassInfo::OwnMethods() const {
  EnsureDescribed();
  return methods_;
}

std::vector<const TPropInfo*> TClassInfo::PropertyList() const {
  // The chain is gathered from this class up to TObject, then walked root-first so ancestors'
  // properties come first.
  std::vector<TClass> chain;
  for (TClass c = this; c != nullptr; c = c->parent_)
    chain.push_back(c);
  std::vector<const TPropInfo*> result;
  for (auto c = chain.rbegin(); c != chain.rend(); ++c) {
    for (const TPropInfo& prop : (*c)->OwnProperties()) {
      bool replaced = false;
      // A republished property overwrites the ancestor's slot. E.g. A publishes Name and Tag, and
      // B (from A) publishes Tag and Left: the result is Name, B's Tag, Left.
      for (const TPropInfo*& slot : result)
        if (SameText(slot->Name, prop.Name)) {
          slot = &prop;
          replaced = true;
          break;
        }
      if (!replaced) result.push_back(&prop);
    }
  }
  return result;
}

const TPropInfo* TClassInfo::FindProperty(std::string_view name) const {
  // The search starts at this class, so a property republished by a descendant shadows the
  // ancestor's one.
  for (TClass c = this; c != nullptr; c = c->parent_)
    for (const TPropInfo& prop : c->OwnProperties())
      if (SameText(prop.Name, name)) return &prop;
  return nullptr;
}

const TMethodInfo* TClassInfo::FindMethod(std::string_view name) const {
  for (TClass c = this; c != nullptr; c = c->parent_)
    for (const TMethodInfo& method : c->OwnMethods())
      if (SameText(method.Name, name)) return &method;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// The class registry

namespace {

struct ClassRegistry {
  std::mutex mutex;
  std::unordered_map<AnsiString, TClass> classes; // by upper-case (ASCII) name
};

// An object, not a pointer kept for ever: the plug-in is unloaded by its host, and whatever it
// allocated must go with it. Registrations made at load are constructed after it and so end
// before it.
ClassRegistry& Registry() {
  // Constructed on first use, so any registration made later is destroyed before it.
  static ClassRegistry registry;
  return registry;
}

} // namespace

void RegisterClass(TClass aClass) {
  ClassRegistry& registry = Registry();
  std::lock_guard lock(registry.mutex);
  // As the platform does: the class and its ancestors up to TPersistent, stopping at the first
  // one that is already there.
  for (TClass c = aClass; c != nullptr && c != TObject::StaticClass(); c = c->ClassParent()) {
    // Keys are upper-cased so that lookups in GetClass and UnRegisterClass match regardless of
    // case.
    AnsiString key = UpperCase(c->ClassName());
    auto found = registry.classes.find(key);
    if (found != registry.classes.end()) {
      // Finding this same record means its ancestors were registered with it, so the walk can
      // stop.
      if (found->second == c) break;
      // Entries already added in this call for descendants stay registered when this raises.
      throw EFilerError(FormatErrorText(SDuplicateClass(), {c->ClassName()}));
    }
    registry.classes.emplace(std::move(key), c);
    // Classes not derived from TPersistent are registered with every ancestor except TObject.
    if (c == TPersistent::StaticClass()) break;
  }
}

void RegisterClasses(std::initializer_list<TClass> classes) {
  for (TClass c : classes)
    RegisterClass(c);
}

void UnRegisterClass(TClass aClass) {
  if (aClass == nullptr) return;
  ClassRegistry& registry = Registry();
  std::lock_guard lock(registry.mutex);
  auto found = registry.classes.find(UpperCase(aClass->ClassName()));
  // Only the entry holding this very record is removed; its ancestors stay registered.
  if (found != registry.classes.end() && found->second == aClass) registry.classes.erase(found);
}

TClass GetClass(std::string_view className) {
  ClassRegistry& registry = Registry();
  std::lock_guard lock(registry.mutex);
  auto found = registry.classes.find(UpperCase(className));
  return found == registry.classes.end() ? nullptr : found->second;
}

TClass FindClass(std::string_view className) {
  TClass result = GetClass(className);
  if (result == nullptr) throw EClassNotFound(FormatErrorText(SClassNotFound(), {className}));
  return result;
}

// ---------------------------------------------------------------------------------------------
// Type-information routines

namespace {

const TPropInfo& RequireProp(const TObject* instance, std::string_view propName) {
  const TPropInfo* info = GetPropInfo(instance, propName);
  // A null instance also lands here, since GetPropInfo answers nullptr for it.
  if (info == nullptr) throw EPropertyError(FormatErrorText(SUnknownProperty(), {propName}));
  return *info;
}

[[noreturn]] void RaiseReadOnly() {
  throw EPropertyError(SReadOnlyProperty());
}

[[noreturn]] void RaiseWrongKind() {
  throw EPropertyError(SInvalidPropertyValue());
}

} // namespace

const TPropInfo* GetPropInfo(const TObject* instance, std::string_view propName) {
  return instance == nullptr ? nullptr : instance->ClassType()->FindProperty(propName);
}

const TPropInfo* GetPropInfo(TClass aClass, std::string_view propName) {
  return aClass == nullptr ? nullptr : aClass->FindProperty(propName);
}

std::vector<const TPropInfo*> GetPropList(TClass aClass) {
  return aClass == nullptr ? std::vector<const TPropInfo*>() : aClass->PropertyList();
}

bool IsPublishedProp(const TObject* instance, std::string_view propName) {
  return GetPropInfo(instance, propName) != nullptr;
}

Variant GetPropValue(TObject* instance, std::string_view propName) {
  const TPropInfo& info = RequireProp(instance, propName);
  // The builder fills Get for every property except events, so an event property raises here.
  if (!info.Get) RaiseWrongKind();
  return info.Get(instance);
}

void SetPropValue(TObject* instance, std::string_view propName, const Variant& value) {
  const TPropInfo& info = RequireProp(instance, propName);
  // The kind is checked before writability, so an event property reports a wrong kind, not
  // read-only.
  if (info.Kind == tkMethod) RaiseWrongKind();
  if (!info.Set) RaiseReadOnly();
  info.Set(instance, value);
}

TObject* GetObjectProp(TObject* instance, std::string_view propName) {
  const TPropInfo& info = RequireProp(instance, propName);
  // GetObject is filled only for pointer-typed (tkClass) properties.
  if (!info.GetObject) RaiseWrongKind();
  return info.GetObject(instance);
}

void SetObjectProp(TObject* instance, std::string_view propName, TObject* value) {
  const TPropInfo& info = RequireProp(instance, propName);
  if (info.Kind != tkClass) RaiseWrongKind();
  if (!info.SetObject) RaiseReadOnly();
  info.SetObject(instance, value);
}

std::any GetMethodProp(TObject* instance, std::string_view propName) {
  const TPropInfo& info = RequireProp(instance, propName);
  if (!info.GetMethod) RaiseWrongKind();
  return info.GetMethod(instance);
}

void SetMethodProp(TObject* instance, std::string_view propName, const std::any& value) {
  const TPropInfo& info = RequireProp(instance, propName);
  // SetMethod is filled only for event properties; the check on Kind comes first so a class
  // property raises the wrong-kind error.
  if (info.Kind != tkMethod) RaiseWrongKind();
  if (!info.SetMethod) RaiseReadOnly();
  info.SetMethod(instance, value);
}

// ---------------------------------------------------------------------------------------------
// Value conversions used by the property accessors

namespace rtl_detail {

void RaiseNotInstance(const char* className) {
  (void)className;
  // The class name is not part of the message; the error text is always the same.
  throw EInvalidCast(SInvalidCast());
}

void RaiseInvalidEventValue(const AnsiString& propName) {
  (void)propName;
  throw EPropertyError(SInvalidPropertyValue());
}

void RaiseIncompleteDescription(const AnsiString& propName) {
  throw EInvalidOperation("published property " + propName +
                          ": enumerations and sets need their type name and value names");
}

void RaiseRangeError() {
  throw ERangeError(SRangeError());
}

AnsiChar FirstCharOf(const Variant& value) {
  AnsiString text = value.AsString();
  // An empty text gives the NUL character instead of raising.
  return text.empty() ? '\0' : text[0];
}

WideChar FirstWideCharOf(const Variant& value) {
  WideString text = value.AsWideString();
  return text.empty() ? u'\0' : text[0];
}

int OrdinalOf(const std::vector<AnsiString>& names, const Variant& value) {
  // With the names {"False","True"}, the text "true" gives 1, while "1" matches no name and falls
  // through to AsInteger, also giving 1; the range check is left to the caller.
  if (value.IsString()) {
    AnsiString text = value.AsString();
    for (std::size_t i = 0; i < names.size(); ++i)
      if (SameText(names[i], text)) return static_cast<int>(i);
    // A number written as text ("1") still counts as the ordinal.
  }
  return value.AsInteger();
}

} // namespace rtl_detail

// ---------------------------------------------------------------------------------------------
// TPersistent

TClass TPersistent::StaticClass() {
  static const TClassInfo info("TPersistent", TObject::StaticClass(),
                               rtl_detail::FactoryOf<TPersistent>(), nullptr);
  return &info;
}

TClass TPersistent::ClassType() const {
  return TPersistent::StaticClass();
}

void TPersistent::Assign(TPersistent* source) {
  // Double dispatch: the source decides whether it can copy into this object, and its default
  // AssignTo reports the error back through this object.
  if (source != nullptr)
    source->AssignTo(this);
  else
    AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* dest) {
  // Reached only when neither side overrides its method, so the error names the source first and
  // then the destination.
  dest->AssignError(this);
}

void TPersistent::AssignError(TPersistent* source) {
  static const AnsiString text = Utf8ToAnsi("%s kann nicht zu %s zugewiesen werden");
  // A null source is named "nil" in the message.
  AnsiString sourceName = source != nullptr ? source->ClassName() : AnsiString("nil");
  throw EConvertError(FormatErrorText(text, {sourceName, ClassName()}));
}
