/*
 * Implements the helper items through which scripts reach platform objects. Method helpers parse a
 * declaration and pass calls either to a host handler, with an argument array, or to a module
 * handler, with the helper itself. Property helpers use published type info or bound getters and
 * setters, event helpers attach script procedures to method properties, and array and string
 * helpers index the value to their left. TfsClassVariable owns a class's members, importing
 * published properties and declaring deferred binding members on first use, and searches ancestors
 * by name. Each helper works from LeftValue and PrevItem as they stand when ReadValue or
 * WriteValue runs.
 */
#include "script/fs_iclasses.h"

#include "platform/rtl/DeferredFree.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Exceptions.h"
#include "script/fs_itypes.h"

#include <algorithm>

using fs_runtime::ValueToLiveObject;
using fs_runtime::ValueToObject;

// ---- TfsCustomHelper ---------------------------------------------------------------------------
TfsCustomHelper::TfsCustomHelper(const AnsiString& name, TfsVarType typeCode,
                                 const AnsiString& typeText)
    : TfsCustomVariable(name, typeCode, typeText) {
  roles_ |= fsrHelper;
}

// ---- TfsMethodHelper ---------------------------------------------------------------------------
TfsMethodHelper::TfsMethodHelper(const AnsiString& declaration, const TfsScript* script)
    : TfsCustomHelper(AnsiString(), fvtVariant, AnsiString()) {
  roles_ |= fsrMethod;
  // The declaration is parsed into a temporary item whose name, type and source flag are copied
  // over and whose parameters are moved to this helper.
  std::unique_ptr<TfsCustomVariable> parsed = ParseDeclaration(declaration, script);
  SetItemName(parsed->ItemName());
  TypeCode = parsed->TypeCode;
  TypeText = parsed->TypeText;
  PassesSource = parsed->PassesSource;
  // Always taking Child(0) relies on RemoveChild shrinking ChildCount, so each parameter is
  // detached from the parsed item before it is added here, and the loop ends when none are left.
  while (parsed->ChildCount() > 0) {
    TObject* param = parsed->Child(0);
    parsed->RemoveChild(param);
    AddChild(param);
  }
  // A method is not an assignment target by default; DeclareIndexedProperty later resets
  // WriteLocked from its readOnly flag.
  WriteLocked = true;
  DeclText = declaration;
}

// OwnerClass is left as constructed here, so Instance takes this method's receiver from LeftValue
// without the class check that class members get; an empty description falls back to the parsed
// name as help text.
std::unique_ptr<TfsMethodHelper> MakeModuleMethod(const AnsiString& declaration,
                                                  ScriptModuleMethodHandler handler,
                                                  const AnsiString& category,
                                                  const AnsiString& description,
                                                  const TfsScript* script) {
  auto helper = std::make_unique<TfsMethodHelper>(declaration, script);
  helper->ModuleHandler = std::move(handler);
  helper->GroupText = category;
  helper->HelpText = description.empty() ? helper->ItemName() : description;
  return helper;
}

// Index ParamCount is one past the declared parameters and yields AssignedValue, the value an
// indexed-property write is storing; with two indices, GetParam(2) is the written value. Any other
// out-of-range index gives Null rather than throwing.
Variant TfsMethodHelper::GetParam(int index) const {
  if (index >= 0 && index < ParamCount()) return ParamAt(index)->StoredValue;
  if (index == ParamCount()) return AssignedValue;
  return Null();
}

// Out-of-range indexes are ignored, and AssignedValue cannot be set this way.
void TfsMethodHelper::SetParam(int index, const Variant& value) {
  if (index >= 0 && index < ParamCount()) ParamAt(index)->StoredValue = value;
}

TObject* TfsMethodHelper::Instance() const {
  if (OwnerClass == nullptr)
    return LeftValue.IsNull() || LeftValue.IsEmpty() ? nullptr : ValueToObject(LeftValue);
  // A constructor creates its instance; every other member needs a live object of the class
  // that registered it, never a stray number or a freed object.
  if (TypeCode == fvtConstructor) return nullptr;
  // ValueToLiveObject is relied on to reject a value that is not a live object; the class check
  // then raises the wrong-class error with the object and the class expected.
  TObject* object = ValueToLiveObject(LeftValue);
  if (!object->InheritsFrom(OwnerClass)) fs_runtime::RaiseWrongClass(object, OwnerClass);
  return object;
}

// Calls whichever handler is bound, with NAME.GET for indexed properties and the upper-case name
// otherwise; with no handler the result is 0.
Variant TfsMethodHelper::ReadValue() {
  TObject* instance = Instance();
  // The class to build is the owner class unless the item just before is a class, whose platform
  // class is used instead.
  if (TypeCode == fvtConstructor) {
    ConstructedClass = OwnerClass;
    if (PrevItem && PrevItem->HasRole(fsrClass))
      ConstructedClass = static_cast<TfsClassVariable*>(PrevItem)->PlatformClass;
  }
  // Cached on first read, so a later change of the item's name would not reach it.
  if (IsIndexedProperty && getName_.empty()) getName_ = UpperName() + ".GET";
  const AnsiString& name = IsIndexedProperty ? getName_ : UpperName();
  if (HostHandler) {
    const int count = ParamCount();
    // The argument array is reused across calls and recreated only when missing or when its high
    // bound no longer matches; three parameters need bounds 0..2, and zero parameters give bounds
    // 0..-1.
    if (!argumentArray_.IsArray() || VarArrayHighBound(argumentArray_, 1) != count - 1) {
      const std::int32_t bounds[] = {0, count - 1};
      argumentArray_ = VarArrayCreate(bounds, varVariant);
    }
    {
      // Scoped so that the mutable reference is not held across the handler call, which may
      // replace argumentArray_.
      std::vector<Variant>& items = argumentArray_.MutableArrayData().Items;
      for (int i = 0; i < count; ++i)
        items[static_cast<std::size_t>(i)] = ParamAt(i)->StoredValue;
    }
    Variant result = HostHandler(instance, OwnerClass, name, argumentArray_);
    // Pending handler errors are raised before the constructor's result is noted or any var
    // argument is copied back.
    fs_runtime::RaisePendingHandlerError();
    if (TypeCode == fvtConstructor) fs_runtime::NoteConstructedObject(result);
    // The handler may have replaced the array; only a well-formed one gives var arguments back.
    if (argumentArray_.IsArray() && VarArrayDimCount(argumentArray_) == 1 &&
        VarArrayHighBound(argumentArray_, 1) == count - 1) {
      const std::vector<Variant>& items = argumentArray_.ArrayData().Items;
      // Only ByReference parameters take their values back; the others keep what the script
      // passed.
      for (int i = 0; i < count; ++i)
        if (ParamAt(i)->ByReference) ParamAt(i)->StoredValue = items[static_cast<std::size_t>(i)];
    }
    return result;
  }
  if (ModuleHandler) {
    // The module handler receives this helper and reads the arguments from its parameters itself,
    // so there is no array to fill or copy back.
    Variant result = ModuleHandler(instance, OwnerClass, name, this);
    fs_runtime::RaisePendingHandlerError();
    if (TypeCode == fvtConstructor) fs_runtime::NoteConstructedObject(result);
    return result;
  }
  return Variant(0);
}

void TfsMethodHelper::WriteValue(const Variant& value) {
  if (!IsIndexedProperty) return;
  TObject* instance = Instance();
  AnsiString name = UpperName() + ".SET";
  if (HostHandler) {
    const int count = ParamCount();
    // The host array has one slot more than the parameters: the indices at 0..count-1 and the
    // written value at count, so a write of v through two indices 1 and 2 passes [1, 2, v].
    const std::int32_t bounds[] = {0, count};
    Variant args = VarArrayCreate(bounds, varVariant);
    std::vector<Variant>& items = args.MutableArrayData().Items;
    for (int i = 0; i < count; ++i)
      items[static_cast<std::size_t>(i)] = ParamAt(i)->StoredValue;
    items[static_cast<std::size_t>(count)] = value;
    HostHandler(instance, OwnerClass, name, args);
  } else if (ModuleHandler) {
    // AssignedValue carries the written value to the module handler, which reads it as
    // GetParam(ParamCount()); the guard clears it even if the handler throws, so a later read
    // never sees a stale value.
    TScopeGuard assigned([this] { AssignedValue = Null(); });
    AssignedValue = value;
    ModuleHandler(instance, OwnerClass, name, this);
  }
}

// ---- TfsPropertyHelper -------------------------------------------------------------------------
TfsPropertyHelper::TfsPropertyHelper(const AnsiString& name, TfsVarType typeCode,
                                     const AnsiString& typeText)
    : TfsCustomHelper(name, typeCode, typeText) {}

// Published properties are looked up by name on the instance's actual class at each read; a nil
// instance, an unknown name or a property without a getter gives Null. Bound properties call
// Getter with a live object.
Variant TfsPropertyHelper::ReadValue() {
  Variant result = Null();
  if (ViaTypeInfo) {
    if (TObject* instance = ValueToObject(LeftValue)) {
      if (const TPropInfo* info = instance->ClassType()->FindProperty(ItemName()))
        if (info->Get) result = info->Get(instance);
    }
  } else if (Getter) {
    result = Getter(ValueToLiveObject(LeftValue), OwnerClass, UpperName());
  }
  // Boolean-typed results are normalised: any non-null, non-boolean value becomes true unless it
  // equals 0, so 5 reads as true and 0 as false.
  if (TypeCode == fvtBool && !result.IsNull() && result.Type() != varBoolean)
    result = Variant(!(result == Variant(0)));
  return result;
}

void TfsPropertyHelper::WriteValue(const Variant& value) {
  // A write that reaches a read-only published property anyway gets the platform's error.
  if (WriteLocked && !ViaTypeInfo) return;
  // A published Boolean property is written with the result of comparing the value with true,
  // never with the raw value.
  if (ViaTypeInfo) {
    TObject* instance = ValueToLiveObject(LeftValue);
    if (TypeCode == fvtBool)
      SetPropValue(instance, ItemName(), Variant(VarCompareValue(value, Variant(true)) == 0));
    else
      SetPropValue(instance, ItemName(), value);
  } else if (Setter) {
    // Bound setters also need a live object; a property declared without a setter is WriteLocked
    // and has already returned above.
    Setter(ValueToLiveObject(LeftValue), OwnerClass, UpperName(), value);
  }
}

// ---- TfsEventHelper ----------------------------------------------------------------------------
TfsEventHelper::TfsEventHelper(const AnsiString& name, TfsEventClass eventClass)
    : TfsCustomHelper(name, fvtString, AnsiString()), EventClass(eventClass) {}

// Assigning a procedure name hooks the event, and a value whose text is 0, such as the number 0,
// leaves method empty and clears the property. The named item must be a script procedure and the
// helper needs an event class, otherwise SEventError is raised.
void TfsEventHelper::WriteValue(const Variant& value) {
  TObject* instance = ValueToLiveObject(LeftValue);
  const AnsiString name = VarToStr(value);
  std::any method;
  if (name != "0") {
    TfsCustomVariable* item = OwnerScript ? OwnerScript->FindScriptItem(name) : nullptr;
    if (item == nullptr || !item->HasRole(fsrProc) || EventClass == nullptr)
      fs_runtime::RaiseScriptError(SEventError);
    // The adapter built by EventClass supplies the method stored in the event property, and the
    // same ItemName names both the adapter's event and the property written.
    std::unique_ptr<TfsCustomEvent> adapter(
        EventClass(instance, static_cast<TfsProcVariable*>(item)));
    adapter->EventName = ItemName();
    method = adapter->HandlerMethod();
    // Released only after HandlerMethod has succeeded, so a failure before this point frees the
    // adapter instead of handing it to the script.
    OwnerScript->AddScriptItem(AnsiString(), adapter.release());
  }
  SetMethodProp(instance, ItemName(), method);
}

// ---- TfsArrayHelper ----------------------------------------------------------------------------
TfsArrayHelper::TfsArrayHelper(const AnsiString& name, int dimensionCount, TfsVarType typeCode,
                               const AnsiString& typeText)
    : TfsCustomHelper(name, typeCode, typeText) {
  // A dimension count of -1 declares one required and two optional Integer indices defaulting to
  // 0, so one helper serves arrays of one to three dimensions; otherwise exactly dimensionCount
  // required indices named p0, p1 and so on.
  if (dimensionCount == -1) {
    AddParam(new TfsParamItem("p0", fvtInt, "Integer"));
    for (const char* optional : {"p1", "p2"}) {
      auto* param = new TfsParamItem(optional, fvtInt, "Integer", true);
      param->DefaultArg = Variant(0);
      AddParam(param);
    }
  } else {
    for (int i = 0; i < dimensionCount; ++i) {
      AnsiString name(1, 'p');
      name += IntToStr(i);
      AddParam(new TfsParamItem(name, fvtInt, "Integer"));
    }
  }
}

// The array this access works on: the previous variable's own value (so that a write changes
// it in place), else the value to the left.
Variant* TfsArrayHelper::TargetArray(Variant& scratch) const {
  if (PrevItem && (PrevItem->HasRole(fsrVariable) || PrevItem->HasRole(fsrParam)))
    return &PrevItem->StoredValue;
  // The copy is made in the caller's scratch, so the returned pointer stays valid for as long as
  // the caller keeps it.
  scratch = LeftValue;
  return &scratch;
}

// Uses as many indices as the array has dimensions, but only for 1 to 3 dimensions the helper has
// parameters for: a 2-D array with a -1 helper (three parameters) uses p0 and p1, while a 4-D
// array gives 0.
int TfsArrayHelper::IndexCount(const Variant& array) const {
  const int dimensions = VarArrayDimCount(array);
  return dimensions >= 1 && dimensions <= 3 && dimensions <= ParamCount() ? dimensions : 0;
}

Variant TfsArrayHelper::ReadValue() {
  Variant scratch;
  Variant* array = TargetArray(scratch);
  const int count = IndexCount(*array);
  // An unusable array reads as Null instead of raising an error.
  if (count == 0) return Null();
  // Three slots suffice because IndexCount never returns more than 3.
  std::int32_t indexes[3];
  for (int i = 0; i < count; ++i)
    indexes[i] = fs_runtime::ToInteger(ParamAt(i)->StoredValue);
  return array->GetElement(std::span<const std::int32_t>(indexes, static_cast<std::size_t>(count)));
}

void TfsArrayHelper::WriteValue(const Variant& value) {
  // The value to the left shares the array; letting it go keeps the write in place.
  LeftValue = Null();
  // Only a variable or parameter on the left can be changed in place; a write to an array from any
  // other expression, or to a write-locked variable, is dropped.
  if (!PrevItem || !(PrevItem->HasRole(fsrVariable) || PrevItem->HasRole(fsrParam))) return;
  if (PrevItem->WriteLocked) return;
  Variant& array = PrevItem->StoredValue;
  const int count = IndexCount(array);
  if (count == 0) return;
  std::int32_t indexes[3];
  for (int i = 0; i < count; ++i)
    indexes[i] = fs_runtime::ToInteger(ParamAt(i)->StoredValue);
  const std::span<const std::int32_t> at(indexes, static_cast<std::size_t>(count));
  // String and Char arrays store the text form of the value rather than the raw variant.
  if (TypeCode == fvtString || TypeCode == fvtChar)
    array.PutElement(at, fs_runtime::TextValueOf(value));
  else
    array.PutElement(at, value);
}

// ---- TfsStringHelper ---------------------------------------------------------------------------
TfsStringHelper::TfsStringHelper() : TfsCustomHelper("__StringHelper", fvtChar, "Char") {
  // The single index p0 counts from 1, as in Pascal strings.
  AddParam(new TfsParamItem("p0", fvtInt, "Integer"));
}

Variant TfsStringHelper::ReadValue() {
  const AnsiString text = LeftValue.AsString();
  const std::int32_t index = fs_runtime::ToInteger(ParamAt(0)->StoredValue);
  // For "abc", indices 1..3 are valid; 0 or 4 raises a range error.
  if (index < 1 || static_cast<std::size_t>(index) > text.size()) throw ERangeError(SRangeError());
  return fs_runtime::CharValue(
      static_cast<unsigned char>(text[static_cast<std::size_t>(index - 1)]));
}

// The string is changed in a copy, which is then written back through PrevItem; with no PrevItem
// the change is lost.
void TfsStringHelper::WriteValue(const Variant& value) {
  AnsiString text = LeftValue.AsString();
  const std::int32_t index = fs_runtime::ToInteger(ParamAt(0)->StoredValue);
  if (index < 1 || static_cast<std::size_t>(index) > text.size()) throw ERangeError(SRangeError());
  const AnsiString replacement = VarToStr(value);
  // Only the first character of the assigned text is used; empty text stores a NUL character.
  text[static_cast<std::size_t>(index - 1)] = replacement.empty() ? '\0' : replacement[0];
  if (PrevItem) PrevItem->WriteValue(Variant(std::move(text)));
}

// ---- TfsClassVariable --------------------------------------------------------------------------
TfsClassVariable::TfsClassVariable(TClass platformClass, const AnsiString& ancestorName)
    : TfsCustomVariable(platformClass ? platformClass->ClassName() : AnsiString(), fvtClass,
                        platformClass ? platformClass->ClassName() : AnsiString()),
      BaseName(ancestorName), PlatformClass(platformClass) {
  roles_ |= fsrClass;
  // This one optional parameter lets the class name be used as a typecast, whose argument
  // ReadValue hands back.
  auto* typecast = new TfsParamItem(AnsiString(), fvtVariant, AnsiString(), true);
  AddParam(typecast);
  // Published properties are imported on first demand, and only for a class that has a platform
  // class.
  importPending_ = platformClass != nullptr;
}

// They come before the members the binding registered, so a registered member of the same name
// is not found.
void TfsClassVariable::ImportPendingProperties() const {
  if (!importPending_) return;
  // Cleared before importing, so a nested call made during the import returns at once.
  importPending_ = false;
  // Registered members are set aside, the imported ones fill the emptied list, and the registered
  // ones are appended after them.
  std::vector<std::unique_ptr<TfsCustomHelper>> registered = std::move(members_);
  members_.clear();
  const_cast<TfsClassVariable*>(this)->ImportTypeInfoProperties(PlatformClass);
  for (auto& member : registered)
    members_.push_back(std::move(member));
}

void TfsClassVariable::DeclarePendingMembers() const {
  if (pendingMembers_.empty()) return;
  // Taken out first: each declaration below would otherwise declare the rest before itself.
  const std::vector<TfsPendingMember> pending = std::move(pendingMembers_);
  pendingMembers_.clear();
  // Declaration happens from const lookups such as DefaultIndexed, hence the cast.
  auto* self = const_cast<TfsClassVariable*>(this);
  for (const TfsPendingMember& member : pending)
    member.Declare(*self, member);
}

TfsClassVariable::~TfsClassVariable() = default;

TfsMethodHelper* TfsClassVariable::AddMethod(const AnsiString& declaration,
                                             ScriptModuleMethodHandler handler) {
  // Flushing pending members first keeps them, in registration order, ahead of any member added
  // directly.
  DeclarePendingMembers();
  auto helper = std::make_unique<TfsMethodHelper>(declaration, OwnerScript);
  helper->ModuleHandler = std::move(handler);
  // OwnerClass lets Instance check the receiver's class on each call.
  helper->OwnerClass = PlatformClass;
  TfsMethodHelper* result = helper.get();
  members_.push_back(std::move(helper));
  return result;
}

// The first word of the declaration is replaced by function and the result type is forced to
// Constructor: "constructor Create(AOwner: TComponent)" becomes "function Create(AOwner:
// TComponent): Constructor".
TfsMethodHelper* TfsClassVariable::DeclareClassConstructor(const AnsiString& declaration,
                                                           ScriptModuleMethodHandler handler) {
  AnsiString text = Trim(declaration);
  const std::size_t wordEnd = text.find_first_of(" \t\r\n");
  text = "function" + (wordEnd == AnsiString::npos ? AnsiString() : text.substr(wordEnd)) +
         ": Constructor";
  TfsMethodHelper* helper = AddMethod(text, std::move(handler));
  // A constructor is one whatever the script calls its type names.
  helper->TypeCode = fvtConstructor;
  helper->TypeText = "Constructor";
  return helper;
}

TfsMethodHelper* TfsClassVariable::DeclareClassMethod(const AnsiString& declaration,
                                                      ScriptModuleMethodHandler handler) {
  return AddMethod(declaration, std::move(handler));
}

TfsPropertyHelper* TfsClassVariable::DeclareClassProperty(const AnsiString& name,
                                                          const AnsiString& typeName,
                                                          ScriptPropertyGetter getter,
                                                          ScriptPropertySetter setter) {
  DeclarePendingMembers();
  auto helper =
      std::make_unique<TfsPropertyHelper>(name, TypeCodeOfName(typeName, OwnerScript), typeName);
  helper->OwnerClass = PlatformClass;
  helper->Getter = std::move(getter);
  // WriteLocked is taken from the setter before it is moved, since a moved-from function cannot be
  // tested.
  helper->WriteLocked = !setter;
  helper->Setter = std::move(setter);
  TfsPropertyHelper* result = helper.get();
  members_.push_back(std::move(helper));
  return result;
}

// Builds a function declaration from the comma-separated index types, naming the indices p0, p1 in
// order: name Items, index types "Integer, String" and result Variant give "function Items(p0:
// Integer; p1: String): Variant".
TfsMethodHelper* TfsClassVariable::DeclareIndexedProperty(const AnsiString& name,
                                                          const AnsiString& indexTypes,
                                                          const AnsiString& resultType,
                                                          ScriptModuleMethodHandler handler,
                                                          bool readOnly) {
  AnsiString declaration = "function " + name + "(";
  int index = 0;
  std::size_t start = 0;
  // Allowing start to equal the size lets a final segment after the last comma be read; start
  // becomes size + 1 after the last segment, which ends the loop.
  while (start <= indexTypes.size() && !indexTypes.empty()) {
    std::size_t comma = indexTypes.find(',', start);
    if (comma == AnsiString::npos) comma = indexTypes.size();
    if (index > 0) declaration += "; ";
    declaration += 'p';
    declaration += IntToStr(index++);
    declaration += ": ";
    declaration += Trim(std::string_view(indexTypes).substr(start, comma - start));
    start = comma + 1;
  }
  declaration += "): " + resultType;
  TfsMethodHelper* helper = AddMethod(declaration, std::move(handler));
  // Overrides the lock set by the method helper's constructor, so only properties declared without
  // a setter stay read-only.
  helper->WriteLocked = readOnly;
  // Makes ReadValue use NAME.GET and lets WriteValue reach NAME.SET.
  helper->IsIndexedProperty = true;
  return helper;
}

// The default is also an ordinary indexed member that FindClassMember finds by name; a second call
// replaces the earlier default.
TfsMethodHelper* TfsClassVariable::DeclareDefaultProperty(const AnsiString& name,
                                                          const AnsiString& indexTypes,
                                                          const AnsiString& resultType,
                                                          ScriptModuleMethodHandler handler,
                                                          bool readOnly) {
  TfsMethodHelper* helper =
      DeclareIndexedProperty(name, indexTypes, resultType, std::move(handler), readOnly);
  defaultIndexed_ = helper;
  return helper;
}

TfsEventHelper* TfsClassVariable::DeclareClassEvent(const AnsiString& name,
                                                    TfsEventClass eventClass) {
  DeclarePendingMembers();
  auto helper = std::make_unique<TfsEventHelper>(name, eventClass);
  helper->OwnerClass = PlatformClass;
  TfsEventHelper* result = helper.get();
  members_.push_back(std::move(helper));
  return result;
}

// Each published property except method-typed ones becomes a property helper. Enumerations named
// Boolean or bool map to fvtBool so that reads and writes are normalised, class properties take
// the property's class name as type text when it is known, and kinds not listed fall to fvtInt.
void TfsClassVariable::ImportTypeInfoProperties(TClass platformClass) {
  for (const TPropInfo* info : platformClass->PropertyList()) {
    if (info->Kind == tkMethod) continue;
    TfsVarType code = fvtInt;
    AnsiString typeName = info->TypeName;
    switch (info->Kind) {
    case tkChar:
    case tkWChar:
      code = fvtChar;
      break;
    case tkEnumeration:
      code = SameText(typeName, "Boolean") || SameText(typeName, "bool") ? fvtBool : fvtEnum;
      break;
    case tkFloat:
      code = fvtFloat;
      break;
    case tkString:
    case tkLString:
    case tkWString:
      code = fvtString;
      break;
    case tkSet:
      code = fvtEnum;
      break;
    case tkClass:
      code = fvtClass;
      if (info->PropClass) typeName = info->PropClass->ClassName();
      break;
    case tkVariant:
      code = fvtVariant;
      break;
    default:
      code = fvtInt;
    }
    auto helper = std::make_unique<TfsPropertyHelper>(info->Name, code, typeName);
    // Reads and writes then go through the property info rather than through bound routines.
    helper->ViaTypeInfo = true;
    // A published property without a writer is as read-only to the compiler as a declared one.
    helper->WriteLocked = !info->Set;
    // The class whose property list was read, not the runtime class of any instance.
    helper->OwnerClass = platformClass;
    members_.push_back(std::move(helper));
  }
}

// Walks from this class to its ancestors by BaseName, declaring each one's pending members first,
// since a default property may still be pending; the first class that has a default wins, so a
// descendant's default hides an ancestor's.
TfsCustomHelper* TfsClassVariable::DefaultIndexed() const {
  const TfsClassVariable* current = this;
  // Bounded as FindClassMember is.
  for (int depth = 0; current != nullptr && depth < 64; ++depth) {
    current->DeclarePendingMembers();
    if (current->defaultIndexed_ != nullptr) return current->defaultIndexed_;
    if (current->BaseName.empty() || current->OwnerScript == nullptr) return nullptr;
    TfsClassVariable* base = current->OwnerScript->FindScriptClass(current->BaseName);
    // A class naming itself as its base stops here at once; longer cycles are cut off by the depth
    // limit.
    if (base == current) return nullptr;
    current = base;
  }
  return nullptr;
}

// Matching is case-insensitive and covers this class's members before each ancestor's, so a member
// found earlier hides one of the same name further up.
TfsCustomHelper* TfsClassVariable::FindClassMember(std::string_view name) const {
  const TfsClassVariable* current = this;
  // The chain is bounded so that a class naming itself (or a cycle) as ancestor cannot hang.
  for (int depth = 0; current != nullptr && depth < 64; ++depth) {
    for (const auto& member : current->MemberList())
      if (AnsiSameText(member->ItemName(), name)) return member.get();
    if (current->BaseName.empty() || current->OwnerScript == nullptr) return nullptr;
    TfsClassVariable* base = current->OwnerScript->FindScriptClass(current->BaseName);
    if (base == current) return nullptr;
    current = base;
  }
  return nullptr;
}

// The typecast argument is moved out and cleared so that the next use of the class name does not
// see it again; an empty value reads as Null.
Variant TfsClassVariable::ReadValue() {
  TfsParamItem* typecast = ParamAt(0);
  Variant result = std::move(typecast->StoredValue);
  typecast->StoredValue = Null();
  if (result.IsEmpty()) result = Null();
  return result;
}

// ---- event adapters ----------------------------------------------------------------------------
TfsCustomEvent::TfsCustomEvent(TObject* source, TfsProcVariable* proc)
    : EventSource(source), ScriptProc(proc), sourceHandle_(ObjectToHandle(source)) {}

// The source is also kept as a handle, so Unhook can later check whether it still exists.
TfsCustomEvent::~TfsCustomEvent() = default;

// Clears the source's event only while the source exists and isOurs recognises the method now
// stored, so a handler assigned since then is left in place; an adapter with no event name or a
// zero handle does nothing.
void TfsCustomEvent::Unhook(const std::function<bool(const std::any&)>& isOurs) noexcept {
  if (sourceHandle_ == 0 || EventName.empty()) return;
  try {
    if (!IsLiveHandle(sourceHandle_)) return;
    TObject* source = HandleToObject(sourceHandle_);
    if (isOurs(GetMethodProp(source, EventName))) SetMethodProp(source, EventName, std::any());
  } catch (...) {
    // The source may be half destroyed; leaving its event alone is all that can be done.
  }
}

// The script procedure must take exactly as many parameters as the event passes; otherwise
// SEventParamsError is raised.
void CheckEventHandler(const TfsProcVariable* proc, std::size_t argumentCount) {
  if (static_cast<std::size_t>(proc->ParamCount()) != argumentCount)
    fs_runtime::RaiseScriptError(SEventParamsError);
}

// Returns false without running when there is no procedure or it is already running, which keeps
// an event raised from inside the handler from re-entering it; returns true after a normal run.
bool TfsCustomEvent::RunScriptHandler(std::span<const Variant> values) {
  TfsProcVariable* proc = ScriptProc;
  if (proc == nullptr || proc->Running) return false;
  // Surplus values or parameters are ignored: three values passed to a two-parameter procedure
  // fill only p0 and p1.
  const int count = std::min(static_cast<int>(values.size()), proc->ParamCount());
  for (int i = 0; i < count; ++i)
    proc->ParamAt(i)->WriteValue(values[static_cast<std::size_t>(i)]);
  // The event's source (and whatever raised the event) works on after the handler: what the
  // handler frees waits for that.
  deferred_free::THandlingScope handling;
  fs_runtime::HandlerTime scriptTime;
  try {
    proc->ReadValue();
  } catch (...) {
    // The error belongs to the run that set the handler, with the handler's position; the
    // platform code that raised the event goes on as after a handled error.
    if (!fs_runtime::NoteHandlerError(std::current_exception())) throw;
    // An error that NoteHandlerError accepts is reported as false; one it refuses is rethrown.
    return false;
  }
  return true;
}

// Reads a parameter after the handler has run, so values the handler assigned can be taken back;
// an index out of range or a missing procedure gives Null.
Variant TfsCustomEvent::ParamValue(int index) const {
  if (ScriptProc == nullptr || index < 0 || index >= ScriptProc->ParamCount()) return Null();
  return ScriptProc->ParamAt(index)->StoredValue;
}
