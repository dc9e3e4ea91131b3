#pragma once
// What every class binding module uses: argument and result conversions, the instance check, and
// a small builder that binds each member to its own routine when it is registered.
#include "script/fs_iclasses.h"
#include "script/fs_iclassesrtti.h"
#include "script/fs_iinterpreter.h"
#include "script/fs_itools.h"

#include "platform/rtl/Exceptions.h"

#include <cstdint>
#include <string_view>

namespace fs_binding {

// ---- conversions -------------------------------------------------------------------------------
inline AnsiString Text(const Variant& v) {
  return v.Type() == varString ? v.RawString() : v.AsString();
}
inline std::int32_t Integer(const Variant& v) {
  return fs_runtime::ToInteger(v);
}
inline Variant Handle(const TObject* object) {
  return Variant(ObjectToHandle(object));
}
inline Variant Int32(std::int64_t value) {
  return Variant(static_cast<std::int32_t>(value));
}
// What a bound procedure gives back: the interpreter reads no result from it.
inline Variant Done() {
  return Variant(0);
}

// The instance as the class a member was registered for. The method path has checked this
// already; property getters and setters receive whatever the script's typecast produced.
template <class T> T& As(TObject* object) {
  if (object == nullptr) throw EAccessViolation(SAccessViolation());
  if (!object->InheritsFrom(T::StaticClass())) throw EInvalidCast(SInvalidCast());
  return *static_cast<T*>(object);
}

// An object argument: nil gives nullptr, an object of another class the invalid-cast error.
template <class T> T* ObjectArg(const Variant& v) {
  TObject* object = fs_runtime::ValueToObject(v);
  if (object == nullptr) return nullptr;
  if (!object->InheritsFrom(T::StaticClass())) throw EInvalidCast(SInvalidCast());
  return static_cast<T*>(object);
}
// The same where the member needs an object.
template <class T> T& LiveObjectArg(const Variant& v) {
  T* object = ObjectArg<T>(v);
  if (object == nullptr) throw EAccessViolation(SAccessViolation());
  return *object;
}

inline const Variant& Arg(const TfsMethodHelper& call, int index) {
  return call.ParamAt(index)->StoredValue;
}
// The value being written by an indexed-property write (after the indices).
inline Variant Assigned(const TfsMethodHelper& call) {
  return call.GetParam(call.ParamCount());
}

// ---- registration ------------------------------------------------------------------------------
// Each member is bound to its own routine when it is registered, so a call does not compare the
// member name against every member of the module.
using MethodRoutine = Variant (*)(TObject* self, TfsMethodHelper& call);
using SetRoutine = void (*)(TObject* self, TfsMethodHelper& call);
using GetterRoutine = Variant (*)(TObject* self);
using SetterRoutine = void (*)(TObject* self, const Variant& value);

inline ScriptModuleMethodHandler Bind(MethodRoutine routine) {
  return [routine](TObject* self, TClass, const AnsiString&, TfsMethodHelper* call) {
    return routine(self, *call);
  };
}

// Reads arrive as "NAME.GET", writes as "NAME.SET".
inline ScriptModuleMethodHandler BindIndexed(MethodRoutine get, SetRoutine set) {
  return [get, set](TObject* self, TClass, const AnsiString& member, TfsMethodHelper* call) {
    if (set != nullptr && member.size() > 4 &&
        std::string_view(member).substr(member.size() - 4) == ".SET") {
      set(self, *call);
      return Variant(0);
    }
    return get(self, *call);
  };
}

// Members are kept as texts and routines and declared when their class's members or its default
// property are first looked at (see TfsPendingMember).
struct ClassDeclarer {
  TfsClassVariable* cls;

  template <class R> static TfsPendingMember::Routine Erase(R routine) {
    return reinterpret_cast<TfsPendingMember::Routine>(routine);
  }
  template <class R> static R Restore(TfsPendingMember::Routine routine) {
    return reinterpret_cast<R>(routine);
  }

  ClassDeclarer& Constructor(const char* declaration, MethodRoutine routine) {
    Defer({[](TfsClassVariable& c, const TfsPendingMember& m) {
             c.DeclareClassConstructor(m.Texts[0], Bind(Restore<MethodRoutine>(m.Routines[0])));
           },
           {declaration},
           {Erase(routine)}});
    return *this;
  }
  ClassDeclarer& Method(const char* declaration, MethodRoutine routine) {
    Defer({[](TfsClassVariable& c, const TfsPendingMember& m) {
             c.DeclareClassMethod(m.Texts[0], Bind(Restore<MethodRoutine>(m.Routines[0])));
           },
           {declaration},
           {Erase(routine)}});
    return *this;
  }
  // For what the class does not publish: a published property of the same name reaches scripts
  // by itself and is found first.
  ClassDeclarer& Property(const char* name, const char* typeName, GetterRoutine get,
                          SetterRoutine set = nullptr) {
    Defer({[](TfsClassVariable& c, const TfsPendingMember& m) {
             const auto get = Restore<GetterRoutine>(m.Routines[0]);
             const auto set = Restore<SetterRoutine>(m.Routines[1]);
             ScriptPropertySetter setter;
             if (set != nullptr)
               setter = [set](TObject* self, TClass, const AnsiString&, const Variant& value) {
                 set(self, value);
               };
             c.DeclareClassProperty(
                 m.Texts[0], m.Texts[1],
                 [get](TObject* self, TClass, const AnsiString&) { return get(self); },
                 std::move(setter));
           },
           {name, typeName},
           {Erase(get), set == nullptr ? nullptr : Erase(set)}});
    return *this;
  }
  // A published property of the class that scripts may read only (the members before it are
  // declared by then, and the published ones come first).
  ClassDeclarer& ReadOnly(const char* name) {
    Defer({[](TfsClassVariable& c, const TfsPendingMember& m) {
             if (TfsCustomHelper* member = c.FindClassMember(m.Texts[0]))
               member->WriteLocked = true;
           },
           {name},
           {}});
    return *this;
  }
  ClassDeclarer& Event(const char* name, TfsEventClass eventClass) {
    Defer({[](TfsClassVariable& c, const TfsPendingMember& m) {
             c.DeclareClassEvent(m.Texts[0], Restore<TfsEventClass>(m.Routines[0]));
           },
           {name},
           {Erase(eventClass)}});
    return *this;
  }
  ClassDeclarer& Indexed(const char* name, const char* indexTypes, const char* resultType,
                         MethodRoutine get, SetRoutine set = nullptr) {
    Defer({DeclareIndexed<false>,
           {name, indexTypes, resultType},
           {Erase(get), set == nullptr ? nullptr : Erase(set)}});
    return *this;
  }
  ClassDeclarer& Default(const char* name, const char* indexTypes, const char* resultType,
                         MethodRoutine get, SetRoutine set = nullptr) {
    Defer({DeclareIndexed<true>,
           {name, indexTypes, resultType},
           {Erase(get), set == nullptr ? nullptr : Erase(set)}});
    return *this;
  }

private:
  template <bool AsDefault>
  static void DeclareIndexed(TfsClassVariable& c, const TfsPendingMember& m) {
    const auto set = Restore<SetRoutine>(m.Routines[1]);
    auto handler = BindIndexed(Restore<MethodRoutine>(m.Routines[0]), set);
    if constexpr (AsDefault)
      c.DeclareDefaultProperty(m.Texts[0], m.Texts[1], m.Texts[2], std::move(handler),
                               set == nullptr);
    else
      c.DeclareIndexedProperty(m.Texts[0], m.Texts[1], m.Texts[2], std::move(handler),
                               set == nullptr);
  }
  void Defer(const TfsPendingMember& member) {
    if (cls) cls->DeferMember(member);
  }
};

inline ClassDeclarer DeclareClass(TfsScript& script, TClass platformClass, const char* ancestor) {
  return ClassDeclarer{script.DeclareScriptClass(platformClass, ancestor)};
}

// The class a constructor member builds: the class named before it (TStringList in
// TStringList.Create), else the class that registered the constructor.
inline TClass ConstructedClass(const TfsMethodHelper& call) {
  return call.ConstructedClass != nullptr ? call.ConstructedClass : call.OwnerClass;
}

// ---- TObject: a constructor that builds the class named before it -----------------------------------------------------------------------------------
inline Variant ObjectCreate(TObject*, TfsMethodHelper& call) {
  TClass cls = ConstructedClass(call);
  if (cls == nullptr) fs_runtime::RaiseScriptError(SClassRequired);
  // A component class gets no owner here (its own constructor member takes one).
  TObject* object = cls->Create(nullptr);
  AdoptScriptObject(object);
  return Handle(object);
}

} // namespace fs_binding
