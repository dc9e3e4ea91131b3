#pragma once
// Classes, methods, properties and events: how host objects and host functions reach scripts.
//
// A member or function is registered by its declaration text together with a handler; at run
// time the designator stores the arguments into the member's parameters, and the member calls the
// handler with the upper-case member name and writes var arguments back. A binding module
// (TfsRTTIModule) bundles such registrations. TfsClassVariable is the script's view of a platform
// class: its members, in registration order, looked up through the ancestors. Event adapters let
// a script procedure serve as an event handler of a platform object.
#include "platform/rtl/Objects.h"
#include "script/fs_iinterpreter.h"

#include <any>
#include <functional>
#include <array>
#include <span>
#include <type_traits>

class TfsCustomEvent;

// A member that works on the value to its left in a designator; the designator sets the three
// fields before each use.
class TfsCustomHelper : public TfsCustomVariable {
public:
  TfsCustomHelper(const AnsiString& name, TfsVarType typeCode, const AnsiString& typeText);
  TfsCustomVariable* PrevItem = nullptr; // the previous item of the designator
  Variant LeftValue = Null();            // the value so far (for class members the object)
  TfsScript* OwnerScript = nullptr;      // the script of the designator
};

// A method, global function or indexed property. Children: its parameters.
class TfsMethodHelper : public TfsCustomHelper {
public:
  // Parses the declaration text (type names looked up in script and its parents).
  TfsMethodHelper(const AnsiString& declaration, const TfsScript* script);

  AnsiString GroupText;        // category (for listings)
  TClass OwnerClass = nullptr; // the registering class; empty for global functions
  AnsiString HelpText;         // description; the name when none was given
  bool IsIndexedProperty = false;
  ScriptMethodHandler HostHandler;
  ScriptModuleMethodHandler ModuleHandler;
  Variant AssignedValue = Null(); // the value being written during a ".SET" call
  AnsiString DeclText;
  // For a constructor member (type code 9): the class being constructed, taken from the class
  // step before it (the registering class when there is none). C++ cannot hand a handler an
  // allocated but not yet constructed instance, so a constructor handler receives Obj = nullptr
  // and creates an instance of this class (ConstructedClass->Create(owner)).
  TClass ConstructedClass = nullptr;

  // Argument access for module handlers: index = parameter count gives AssignedValue.
  Variant GetParam(int index) const;
  void SetParam(int index, const Variant& value);

  Variant ReadValue() override;
  // Only for indexed properties (".SET"); otherwise nothing happens.
  void WriteValue(const Variant& value) override;

private:
  TObject* Instance() const;
  AnsiString getName_; // UpperName + ".GET", made on the first indexed read
  // 0 .. parameter count - 1, reused for every HostHandler call; made on the first, since most
  // of the several hundred registered members are never called.
  Variant argumentArray_;
};

// A method helper for a binding module's function: the declaration parsed against script, the
// handler, the category and the description (the name when none is given).
std::unique_ptr<TfsMethodHelper> MakeModuleMethod(const AnsiString& declaration,
                                                  ScriptModuleMethodHandler handler,
                                                  const AnsiString& category,
                                                  const AnsiString& description,
                                                  const TfsScript* script);

// A property without index.
class TfsPropertyHelper : public TfsCustomHelper {
public:
  TfsPropertyHelper(const AnsiString& name, TfsVarType typeCode, const AnsiString& typeText);
  TClass OwnerClass = nullptr;
  bool ViaTypeInfo = false; // read and written through the published-property information
  ScriptPropertyGetter Getter;
  ScriptPropertySetter Setter;
  Variant ReadValue() override;
  void WriteValue(const Variant& value) override;
};

// Creates the adapter that connects an event of source to a script procedure.
using TfsEventClass = TfsCustomEvent* (*)(TObject* source, TfsProcVariable* proc);

// An event property: assigned the name of a script procedure (or nil); reads give "".
class TfsEventHelper : public TfsCustomHelper {
public:
  TfsEventHelper(const AnsiString& name, TfsEventClass eventClass);
  TClass OwnerClass = nullptr;
  TfsEventClass EventClass;
  Variant ReadValue() override { return Variant(AnsiString()); }
  void WriteValue(const Variant& value) override;
};

// Element access of an array value (the array of PrevItem).
class TfsArrayHelper : public TfsCustomHelper {
public:
  // dimensionCount -1: three parameters, the second and third optional.
  TfsArrayHelper(const AnsiString& name, int dimensionCount, TfsVarType typeCode,
                 const AnsiString& typeText);
  Variant ReadValue() override;
  void WriteValue(const Variant& value) override;

private:
  Variant* TargetArray(Variant& scratch) const;
  int IndexCount(const Variant& array) const;
};

// Character access of a string value ("__StringHelper").
class TfsStringHelper : public TfsCustomHelper {
public:
  TfsStringHelper();
  Variant ReadValue() override;
  void WriteValue(const Variant& value) override;
};

class TfsClassVariable;

// A member declaration whose work waits until its class's members are first looked at: the
// global unit declares some hundred classes with several hundred members, and a script uses the
// members of few of them. Declare makes the member from the texts and routines kept here.
struct TfsPendingMember {
  using Routine = void (*)();
  void (*Declare)(TfsClassVariable& cls, const TfsPendingMember& member);
  const char* Texts[3];
  Routine Routines[2];
};

// The script's view of a platform class. Child: one hidden optional parameter (the typecast
// argument).
class TfsClassVariable : public TfsCustomVariable {
public:
  TfsClassVariable(TClass platformClass, const AnsiString& ancestorName);
  ~TfsClassVariable() override;

  AnsiString BaseName;
  TClass PlatformClass;
  TfsScript* OwnerScript = nullptr;
  // The indexed property "[...]" reaches: the class's own default property, else its nearest
  // ancestor's; nullptr when none.
  TfsCustomHelper* DefaultIndexed() const;
  const std::vector<std::unique_ptr<TfsCustomHelper>>& MemberList() const {
    ImportPendingProperties();
    DeclarePendingMembers();
    return members_;
  }
  // Keeps a declaration for the first look at the members; the kept ones are then declared in
  // the order they came, before any member declared directly after them.
  void DeferMember(const TfsPendingMember& member) { pendingMembers_.push_back(member); }

  // "constructor Name(params)" becomes "function Name(params): Constructor".
  TfsMethodHelper* DeclareClassConstructor(const AnsiString& declaration,
                                           ScriptModuleMethodHandler handler);
  TfsMethodHelper* DeclareClassMethod(const AnsiString& declaration,
                                      ScriptModuleMethodHandler handler);
  TfsPropertyHelper* DeclareClassProperty(const AnsiString& name, const AnsiString& typeName,
                                          ScriptPropertyGetter getter,
                                          ScriptPropertySetter setter = nullptr);
  // function Name(p0: T0; p1: T1 ...): ResultType, read through ".GET" and written through ".SET".
  TfsMethodHelper* DeclareIndexedProperty(const AnsiString& name, const AnsiString& indexTypes,
                                          const AnsiString& resultType,
                                          ScriptModuleMethodHandler handler, bool readOnly);
  TfsMethodHelper* DeclareDefaultProperty(const AnsiString& name, const AnsiString& indexTypes,
                                          const AnsiString& resultType,
                                          ScriptModuleMethodHandler handler, bool readOnly);
  TfsEventHelper* DeclareClassEvent(const AnsiString& name, TfsEventClass eventClass);
  // One property helper per published property (events excepted), in the platform's order.
  void ImportTypeInfoProperties(TClass platformClass);

  // The first member of that name of this class, else of its ancestors; nullptr when none.
  TfsCustomHelper* FindClassMember(std::string_view name) const;

  // A construction target (no typecast argument) reads as Null: the constructor member after it
  // creates the instance. A typecast returns its argument unchanged.
  Variant ReadValue() override;

private:
  TfsMethodHelper* AddMethod(const AnsiString& declaration, ScriptModuleMethodHandler handler);
  // The published properties are imported when the class's members are first looked at: the
  // global unit declares some hundred classes, and a script uses few of them.
  void ImportPendingProperties() const;
  void DeclarePendingMembers() const;
  mutable std::vector<std::unique_ptr<TfsCustomHelper>> members_;
  TfsCustomHelper* defaultIndexed_ = nullptr;
  mutable std::vector<TfsPendingMember> pendingMembers_;
  mutable bool importPending_ = false; // last: a flag between the vectors would be padding
};

// ---- event adapters ----------------------------------------------------------------------------

// Connects an event of EventSource to a script procedure. The adapter is owned by the script's
// item table; when it dies it unhooks itself from the source if the source still holds it, so
// that a cleared script never leaves a dangling handler on a live object.
class TfsCustomEvent : public TObject {
public:
  TfsCustomEvent(TObject* source, TfsProcVariable* proc);
  ~TfsCustomEvent() override;

  TObject* EventSource;
  TfsProcVariable* ScriptProc;
  // The event property this adapter was assigned to (set by TfsEventHelper).
  AnsiString EventName;

  // The adapter's handler as an event value (TEvent<...> in a std::any).
  virtual std::any HandlerMethod() = 0;
  // Runs the procedure with the values as its first parameters. False (nothing run) when the
  // procedure is already running: events are not re-entered.
  bool RunScriptHandler(std::span<const Variant> values);
  // A parameter's value after the run (for var arguments); Null when there is no such parameter.
  Variant ParamValue(int index) const;

protected:
  // Called by the adapter's destructor: clears the source's event property when the source is
  // still alive and still holds this adapter's handler (isOurs tells).
  void Unhook(const std::function<bool(const std::any& current)>& isOurs) noexcept;

private:
  TObjectHandle sourceHandle_;
};

// Raises SEventParamsError unless the procedure takes exactly the event's argumentCount values:
// called silently, a handler with fewer parameters lost the event's values (a key handler could
// not change the key) and one with more read parameters the event never set.
void CheckEventHandler(const TfsProcVariable* proc, std::size_t argumentCount);

namespace fs_event_detail {
template <class T> Variant ToEventValue(const T& value) {
  using V = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<V, bool>)
    return Variant(value);
  else if constexpr (std::is_same_v<V, char>)
    return Variant(AnsiString(1, value));
  else if constexpr (std::is_pointer_v<V>)
    return Variant(ObjectToHandle(value));
  else if constexpr (std::is_enum_v<V> || std::is_integral_v<V>)
    return Variant(static_cast<std::int32_t>(value));
  else if constexpr (std::is_floating_point_v<V>)
    return Variant(static_cast<double>(value));
  else if constexpr (rtl_detail::IsSet<V>::value)
    return Variant(static_cast<std::int32_t>(value.Bits()));
  else
    return Variant(value);
}
template <class V> V FromEventValue(const Variant& value) {
  if constexpr (std::is_same_v<V, bool>)
    return fs_runtime::ToBoolean(value);
  else if constexpr (std::is_same_v<V, char>) {
    AnsiString text = value.IsNull() ? AnsiString() : value.AsString();
    return text.empty() ? '\0' : text[0];
  } else if constexpr (std::is_enum_v<V> || std::is_integral_v<V>)
    return static_cast<V>(fs_runtime::ToInteger(value));
  else if constexpr (std::is_floating_point_v<V>)
    return static_cast<V>(value.AsDouble());
  else if constexpr (rtl_detail::IsSet<V>::value)
    return V::FromBits(static_cast<std::uint32_t>(fs_runtime::ToInteger(value)));
  else if constexpr (std::is_same_v<V, AnsiString>)
    return value.AsString();
  else
    return V(value);
}
} // namespace fs_event_detail

// The adapter for an event of signature void(Args...): the arguments are passed in order (objects
// as references, enumerations and sets as integers, characters as one-character strings), and
// every var argument (a non-const reference) is read back from the handler's parameter after the
// run. The binding units name their adapters with it, for example
//   using TfsKeyEvent = TfsEventAdapter<void(TObject*, Word&, TShiftState)>;
template <class Signature> class TfsEventAdapter;
template <class... Args> class TfsEventAdapter<void(Args...)> : public TfsCustomEvent {
public:
  using Event = TEvent<void(Args...)>;
  using TfsCustomEvent::TfsCustomEvent;
  ~TfsEventAdapter() override {
    if (!handler_.Assigned()) return;
    Unhook([this](const std::any& current) {
      const Event* event = std::any_cast<Event>(&current);
      return event != nullptr && *event == handler_;
    });
  }

  std::any HandlerMethod() override {
    if (!handler_.Assigned())
      handler_ = Event(static_cast<const void*>(this), [this](Args... args) { Handle(args...); });
    return std::any(handler_);
  }

  static TfsCustomEvent* Create(TObject* source, TfsProcVariable* proc) {
    CheckEventHandler(proc, sizeof...(Args));
    return new TfsEventAdapter(source, proc);
  }

private:
  void Handle(Args... args) {
    std::array<Variant, sizeof...(Args)> values{fs_event_detail::ToEventValue(args)...};
    if (!RunScriptHandler(values)) return;
    int index = 0;
    (WriteBack<Args>(args, index++), ...);
  }
  template <class A, class V> void WriteBack(V& arg, int index) {
    if constexpr (std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>>) {
      Variant value = ParamValue(index);
      if (!value.IsNull()) arg = fs_event_detail::FromEventValue<std::remove_cvref_t<A>>(value);
    }
  }

  Event handler_;
};

using TfsNotifyEvent = TfsEventAdapter<void(TObject* Sender)>;
