#pragma once
// Script bindings of the platform's basic classes: the object root, collections, lists, string
// lists, streams, components, and the engine's XML item and document. The module (TFunctions)
// declares them on GlobalScriptUnit; later binding modules name these classes as ancestors.
// Published properties of every class come from the runtime layer's type information; the
// module registers the other members.
#include "platform/rtl/Components.h"
#include "script/fs_iinterpreter.h"

namespace fs_iclassesrtti {

class TFunctions : public TfsRTTIModule {
public:
  explicit TFunctions(TfsScript* script);
  ~TFunctions() override;
};

} // namespace fs_iclassesrtti

// A component without behaviour: a host places one to state that it wants the class bindings
// (the price runner creates "frClassesRTTI1"), which also links this unit into the host.
class TfsClassesRTTI : public TComponent {
  RP_DECLARE_CLASS(TfsClassesRTTI)
public:
  explicit TfsClassesRTTI(TComponent* owner);
};

// ---- objects that scripts own ------------------------------------------------------------------
// A script may free an object only when freeing it is safe: objects that a script constructor
// made (binding modules hand every object they create for a script to AdoptScriptObject), and
// objects that leave their owner when destroyed (components with an owner, collection items in a
// collection, XML items with a parent). Anything else, such as an object the host declared or a
// sub-object of a host object, is refused with the platform's invalid-pointer error, because the
// host still holds and later frees it.
void AdoptScriptObject(TObject* object);
// Frees object under the rule above; nullptr does nothing.
void FreeScriptObject(TObject* object);
// True when object belongs to an owner that frees it (a component's owner, a collection, a
// detachable class's owner).
bool ScriptObjectHasOwner(TObject* object);
// Adds a rule for a class whose objects leave their owner when destroyed: canFree tells whether
// the object currently has such an owner.
void RegisterDetachableClass(TClass cls, bool (*canFree)(TObject* object));
