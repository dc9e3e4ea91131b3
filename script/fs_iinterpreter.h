#pragma once
// The script object and the items that hold values.
//
// TfsScript is one script program: its source lines, its item table (variables, constants, types,
// classes, procedures, added functions, binding modules), its compiled main statement, the result
// of the last compile and the run-line notification. A script may have a ParentScript that is
// searched after it for names; every price script takes GlobalScriptUnit() (which holds the
// function library and the class bindings) as its parent.
//
// The item table is a hash on the name folded with the 1252 case table, so that names equal under
// the locale-aware comparison (AnsiCompareText) meet in one bucket. Several items may share a
// name; the one added last is found. Names are resolved when a program is built, never per run.
// Constants and enumeration values are kept as name and value until something finds or lists
// them: the bindings declare some six hundred, and a script uses few.
#include "platform/rtl/Components.h"
#include "platform/rtl/Events.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringLists.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Variant.h"
#include "script/fs_itools.h"

#include <atomic>
#include <exception>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class TfsScript;
class TfsStatement;
class TfsParamItem;
class TfsClassVariable;
class TfsMethodHelper;
class TfsRTTIModule;

// procedure(Sender: TfsScript; const UnitName: String; var UnitText: String) of object
using TfsGetUnitEvent =
    TEvent<void(TfsScript* Sender, const AnsiString& UnitName, AnsiString& UnitText)>;
// procedure(Sender: TfsScript; const UnitName: String; const SourcePos: String) of object
using TfsRunLineEvent =
    TEvent<void(TfsScript* Sender, const AnsiString& UnitName, const AnsiString& SourcePos)>;

// A function added by the host. Obj and Cls are empty for global functions; Member is the
// method's upper-case name; Args is a variant array 0 .. parameter count - 1 with the argument
// values in declaration order. The result is the call's value (ignored for procedures). A handler
// returns a var argument by writing its element of Args.
using ScriptMethodHandler =
    std::function<Variant(TObject* Obj, TClass Cls, const AnsiString& Member, Variant& Args)>;
// The same for binding modules: the calling helper stands in place of the argument array and
// gives the arguments through GetParam / SetParam.
using ScriptModuleMethodHandler = std::function<Variant(
    TObject* Obj, TClass Cls, const AnsiString& Member, TfsMethodHelper* Caller)>;
using ScriptPropertyGetter =
    std::function<Variant(TObject* Obj, TClass Cls, const AnsiString& Member)>;
using ScriptPropertySetter = std::function<void(TObject* Obj, TClass Cls, const AnsiString& Member,
                                                const Variant& NewValue)>;

// ---- items -------------------------------------------------------------------------------------

// Common base of statements and items: an owned list of children.
class TfsItemList : public TObject {
public:
  TfsItemList() = default;
  ~TfsItemList() override;

  // Frees all children, first to last.
  virtual void FreeChildren();
  int ChildCount() const { return static_cast<int>(children_.size()); }
  TObject* Child(int index) const { return children_[static_cast<std::size_t>(index)]; }
  const std::vector<TObject*>& Children() const { return children_; }
  // Takes ownership; returns the child's index.
  int AddChild(TObject* child);
  // Gives up ownership without freeing.
  void RemoveChild(TObject* child);

protected:
  std::vector<TObject*> children_;
};

// Kinds of items, so that the interpreter can tell them apart without a cast per use.
enum TfsItemRole : std::uint16_t {
  fsrVariable = 1 << 0,   // TfsVariable and its descendants
  fsrString = 1 << 1,     // TfsStringVariable
  fsrParam = 1 << 2,      // TfsParamItem
  fsrProc = 1 << 3,       // TfsProcVariable
  fsrHelper = 1 << 4,     // TfsCustomHelper descendants
  fsrDesignator = 1 << 5, // TfsDesignator descendants
  fsrClass = 1 << 6,      // TfsClassVariable
  fsrExpression = 1 << 7, // TfsCustomExpression descendants
  fsrType = 1 << 8,       // TfsTypeVariable
  fsrNode = 1 << 9,       // expression tree nodes
  fsrMethod = 1 << 10,    // TfsMethodHelper
  fsrSetNode = 1 << 11,   // TfsSetNode
  fsrOperand = 1 << 12,   // expression operand nodes (constants, designators, sets)
  fsrIntegerOr = 1 << 13, // nodes whose ReadIntegerOr answers integers without a general value
  fsrPlus = 1 << 14,      // TPlusNode (a chain of "+" is told without a dynamic_cast per step)
};

// A named, typed value. Its children are its parameters (TfsParamItem).
class TfsCustomVariable : public TfsItemList {
public:
  TfsCustomVariable(const AnsiString& name, TfsVarType typeCode, const AnsiString& typeText);

  bool FromBindings = false; // added while binding modules installed; survives a clear
  bool PassesSource = false; // arguments are passed as their source text
  bool WriteLocked = false;  // WriteValue does nothing
  bool ResultUsed = true;    // the caller uses the value
  TfsVarType TypeCode;       // one byte: kept beside the flags and roles_, so that the several
                             // hundred items of the bindings carry no padding
protected:
  std::uint16_t roles_ = 0;

public:
  // A function's "Result" variable, an array variable's element helper, a designator's target.
  TfsCustomVariable* LinkedItem = nullptr;
  AnsiString PosText;
  AnsiString DeclUnit;
  AnsiString TypeText;
  Variant StoredValue = Null();

  const AnsiString& ItemName() const { return itemName_; }
  // The upper-case name (the 1252 case table) handed to function handlers.
  const AnsiString& UpperName() const { return upperName_; }
  void SetItemName(const AnsiString& name);

  virtual void WriteValue(const Variant& value);
  virtual Variant ReadValue();

  inline TfsParamItem* ParamAt(int index) const;
  int ParamCount() const { return ChildCount(); }
  // Adds a parameter as the next child.
  void AddParam(TfsParamItem* param);
  // Parameters whose MayOmit is False.
  int RequiredParamCount() const;
  // The type as text for messages: "Integer", "Boolean", "Extended", "Char", "String", the type
  // name for classes and enumerations, "Array", else "Variant".
  AnsiString TypeDisplayName() const;

  std::uint16_t Roles() const { return roles_; }
  bool HasRole(TfsItemRole role) const { return (roles_ & role) != 0; }

  // The value the compiler may read while it builds (late binding of variant values): only
  // variables and constants answer, with their current value; everything else (a function, a
  // host method, a parameter) returns false, because reading it would run it with whatever
  // arguments it last had.
  virtual bool ReadAtCompileTime(Variant& value);

private:
  AnsiString itemName_;
  AnsiString upperName_;
};

// A variable or a constant.
class TfsVariable : public TfsCustomVariable {
public:
  TfsVariable(const AnsiString& name, TfsVarType typeCode, const AnsiString& typeText);
  bool ReadAtCompileTime(Variant& value) override;
};

// A declared type name with its type code.
class TfsTypeVariable : public TfsCustomVariable {
public:
  TfsTypeVariable(const AnsiString& name, TfsVarType typeCode, const AnsiString& typeText);
};

// A variable of type Char or String: whatever is written is stored as text (Null raises the
// platform's conversion error), and reading gives a string value.
class TfsStringVariable : public TfsVariable {
public:
  TfsStringVariable(const AnsiString& name, TfsVarType typeCode, const AnsiString& typeText);
  void WriteValue(const Variant& value) override;
  Variant ReadValue() override { return StoredValue; }
  const AnsiString& TextValue() const;
  void SetTextValue(const AnsiString& text) { StoredValue = Variant(text); }
};

// A formal parameter.
class TfsParamItem : public TfsCustomVariable {
public:
  TfsParamItem(const AnsiString& name, TfsVarType typeCode, const AnsiString& typeText,
               bool mayOmit = false, bool byReference = false);
  Variant DefaultArg = Null();
  bool MayOmit;
  bool ByReference;
};

inline TfsParamItem* TfsCustomVariable::ParamAt(int index) const {
  return static_cast<TfsParamItem*>(Child(index));
}

// A script procedure or function with its own frame: parameters, locals, "Result" and the body
// live in LocalScript, whose ParentScript is the declaring script.
class TfsProcVariable final : public TfsCustomVariable {
public:
  TfsProcVariable(const AnsiString& name, TfsVarType typeCode, const AnsiString& typeText,
                  TfsScript* parentScript, bool hasResult = true);
  ~TfsProcVariable() override;

  bool Running = false;
  bool HasResult;
  TfsScript* LocalScript() const { return localScript_.get(); }

  // Adds a parameter both as a child (the parameter list) and to LocalScript under its name.
  void AddProcParam(TfsParamItem* param);

  // Runs the body (the caller has stored the arguments into the parameters); a function returns
  // "Result".
  Variant ReadValue() override;
  // ReadValue without the virtual hop, for the callers in the interpreter (defined in
  // fs_istatements.h, where the body's statement is known).
  [[gnu::always_inline]] inline Variant RunBody();

  // Recursion support. The items of LocalScript are the frame of the call that runs: a call of a
  // procedure that is Running first saves the values of every variable and parameter of
  // LocalScript, and puts them back when it ends (an exception included), so that the caller
  // finds its own values again. Frames are kept on a stack owned by the procedure, so a recursive
  // call allocates nothing once the stack has grown.
  // Inline (below TfsScript): a recursive function runs them on every call.
  [[gnu::always_inline]] inline void SaveFrame();
  // Only after SaveFrame, once for each.
  [[gnu::always_inline]] inline void RestoreFrame();

  // Saves the frame for one call when the procedure is already running and restores it on every
  // way out of the call, an exception included: a script that catches the error keeps the
  // caller's locals.
  class CallFrame {
  public:
    CallFrame() = default;
    [[gnu::always_inline]] ~CallFrame() { Restore(); }
    CallFrame(const CallFrame&) = delete;
    CallFrame& operator=(const CallFrame&) = delete;
    // Once per call, after the arguments have been read in the caller's frame.
    [[gnu::always_inline]] void Save(TfsProcVariable& proc) {
      if (!proc.Running) return;
      proc.SaveFrame();
      proc_ = &proc;
    }
    // Before the call's end, when the caller's frame is needed back early.
    [[gnu::always_inline]] void Restore() {
      if (proc_ == nullptr) return;
      proc_->RestoreFrame();
      proc_ = nullptr;
    }

  private:
    TfsProcVariable* proc_ = nullptr;
  };

private:
  void CollectFrameItems();
  // The rare parts of SaveFrame, every eighth level: collecting the items again when they
  // changed (outermost frame) or checking the room on the machine stack.
  void PrepareFrame();

  std::unique_ptr<TfsScript> localScript_;
  TfsVariable* resultVariable_ = nullptr; // the "Result" made by the constructor
  // The values of the frame's items, in frame order.
  std::vector<Variant*> frameItems_;
  std::uint64_t frameVersion_ = ~std::uint64_t{0};
  // Saved values in frameItems_ order, one frame after the other. A slot holds a value only
  // while its frame is saved: restoring moves the bits back without emptying the slot, so the
  // slots are raw storage. The item list is collected again only while no frame is saved, so
  // every frame has the same length and restores the items it saved.
  struct alignas(Variant) FrameSlot {
    unsigned char bytes[sizeof(Variant)];
  };
  std::vector<FrameSlot> frameValues_;
  std::size_t frameDepth_ = 0;
  // The items per frame, the first slot above the saved frames and the slots free above it.
  std::size_t frameCount_ = 0;
  FrameSlot* frameTop_ = nullptr;
  std::size_t frameRoom_ = 0;
  void GrowFrames();
};

// ---- the item table ----------------------------------------------------------------------------
class TfsItemTable {
public:
  // The script whose names the items made on first look resolve their types against.
  explicit TfsItemTable(const TfsScript* owner = nullptr) : owner_(owner) {}
  TfsItemTable(const TfsItemTable&) = delete;
  TfsItemTable& operator=(const TfsItemTable&) = delete;
  ~TfsItemTable();

  struct Entry {
    AnsiString Name;
    TObject* Object;
    // Object as a variable, nullptr when it is none: known when it is added, so that looking a
    // name up needs no cast.
    TfsCustomVariable* Variable;
    std::uint32_t Hash;   // of the folded name, kept so that the index is rebuilt without hashing
    std::int32_t Pending; // the constant this entry makes on first look, -1 when made
  };

  // Takes ownership. A name that is already present is shadowed: Find returns the newest.
  void Add(const AnsiString& name, TObject* object, TfsCustomVariable* variable);
  // A constant (a read-only TfsVariable unless writable) made when something first finds or
  // lists it: the bindings declare some six hundred enumeration values and constants, and a
  // script uses few of them.
  void AddConstant(const AnsiString& name, TfsVarType typeCode, const AnsiString& typeText,
                   const Variant& value, bool fromBindings, bool writable = false);
  // An item that make builds from source (which must outlive the table) when something first
  // finds or lists it.
  using Maker = TfsCustomVariable* (*)(const void* source, const TfsScript* script);
  void AddPending(const AnsiString& name, Maker make, const void* source, bool fromBindings);
  // Makes room for count entries in all, so that adding them does not regrow the table.
  void Reserve(std::size_t count);
  // The newest entry of that name (compared as AnsiCompareText does), nullptr when none.
  TObject* Find(std::string_view name) const;
  // The newest entry of that name when it is a variable, nullptr otherwise.
  TfsCustomVariable* FindVariable(std::string_view name) const;
  // True when FindVariable would find something (nothing is made).
  bool HasVariable(std::string_view name) const {
    const std::int32_t index = FindIndex(name);
    if (index < 0) return false;
    const Entry& entry = entries_[static_cast<std::size_t>(index)];
    return entry.Pending >= 0 || entry.Variable != nullptr;
  }
  // Removes the entry holding object without freeing it; false when absent.
  bool Remove(TObject* object);
  // Frees and removes every entry for which drop(entry) is true, oldest first. An item not made
  // yet is removed when its FromBindings equals dropPendingOfBindings.
  template <class Pred> void FreeWhere(Pred drop, bool dropPendingOfBindings);
  void FreeAll();

  int Count() const { return static_cast<int>(entries_.size()); }
  const Entry& At(int index) const {
    const Entry& entry = entries_[static_cast<std::size_t>(index)];
    if (entry.Pending >= 0) [[unlikely]]
      MakePending(static_cast<std::size_t>(index));
    return entry;
  }
  // Grows with every change, so that caches built from the table can tell they are stale.
  std::uint64_t Version() const { return version_; }

private:
  struct PendingItem {
    Variant Value;      // a constant's
    const void* Source; // Make's, or a constant's type name (in typeTexts_)
    Maker Make;         // nullptr for a constant
    TfsVarType TypeCode;
    bool FromBindings;
    bool Writable;
  };
  static std::uint32_t HashOf(std::string_view name) noexcept;
  // The index of the newest entry of that name, -1 when none.
  std::int32_t FindIndex(std::string_view name) const;
  void MakePending(std::size_t index) const;
  // Puts entry index into the index (it must be the newest of its name).
  void Link(std::size_t index);
  void Rehash(std::size_t slotCount);
  void Append(const AnsiString& name, TObject* object, TfsCustomVariable* variable,
              std::int32_t pending);

  // Items are made in place when first looked at, through the const lookups.
  mutable std::vector<Entry> entries_; // oldest first
  // Open addressing: 1 + the index of the newest entry of a name, 0 for a free slot. A power of
  // two in size, at most three quarters full.
  std::vector<std::uint32_t> slots_;
  std::vector<PendingItem> pending_;
  std::deque<AnsiString> typeTexts_; // the pending constants' type names, each once
  std::uint64_t version_ = 0;
  const TfsScript* owner_;
};

// ---- binding modules ---------------------------------------------------------------------------

// A bundle of registrations: its constructor declares types, constants, functions and classes on
// the target script.
class TfsRTTIModule : public TObject {
public:
  explicit TfsRTTIModule(TfsScript* script) : TargetScript(script) {}
  TfsScript* TargetScript;
};

using TfsRTTIModuleFactory = TfsRTTIModule* (*)(TfsScript* script);

// The position of a module in BindingModuleClasses: the system functions first, then the maths
// functions, then the binding units in the order in which the library initialises them. Units
// register themselves in any order; the list keeps this one.
enum TfsModuleOrder : int {
  fmoSysFunctions = 0,
  fmoMathFunctions = 10,
  fmoIniFiles = 20,
  fmoClasses = 30,
  fmoDialogs = 40,
  fmoGraphics = 50,
  fmoForms = 60,
  fmoDataSets = 70,
  fmoDataControls = 80,
  fmoExtraControls = 90,
};

struct TfsBindingModuleClass {
  AnsiString Name;
  TfsRTTIModuleFactory Create;
  int Order;
};

// Enters a module class (a second registration of the same name replaces the first).
void RegisterBindingModuleClass(const AnsiString& name, TfsRTTIModuleFactory create, int order);
void UnRegisterBindingModuleClass(const AnsiString& name);
// The registered module classes in installation order.
std::vector<TfsBindingModuleClass> BindingModuleClasses();

// Registers T (constructible from TfsScript*) at load time:
//   static TfsBindingModuleRegistration<TfsClassesModule> registration("Classes", fmoClasses);
template <class T> struct TfsBindingModuleRegistration {
  TfsBindingModuleRegistration(const char* name, int order) : name_(name) {
    RegisterBindingModuleClass(
        name_, [](TfsScript* s) -> TfsRTTIModule* { return new T(s); }, order);
  }
  ~TfsBindingModuleRegistration() { UnRegisterBindingModuleClass(name_); }
  AnsiString name_;
};

// ---- the script --------------------------------------------------------------------------------
namespace fs_runtime {
// Grows whenever a run-line handler or a parent link changes anywhere, or a script goes away:
// each script caches which script of its chain handles its run-line notifications and looks
// again only when this has moved, so that a statement does not walk the chain every time.
inline std::atomic<std::uint64_t> runLineEpoch{1};
inline void ScriptChainChanged() {
  runLineEpoch.fetch_add(1, std::memory_order_relaxed);
}
// How many scripts have a run-line handler: while none has, a statement looks no further than
// this count before it runs.
inline int runLineHandlers = 0;
// The unit and position of the line-bearing statement that started last (script logic runs on one
// thread). Kept here rather than through a run-line handler, so that error reports cost a run
// nothing; RunProgram copies them into its script when it ends.
struct RunningLine {
  const AnsiString* Unit = nullptr;
  const AnsiString* Pos = nullptr;
};
inline RunningLine runningLine;

// Loop passes and procedure calls between two looks at the run clock, so that a run pays for the
// clock only now and then.
inline constexpr int kRunClockStride = 256;
inline int stepsUntilClockCheck = kRunClockStride;
// Looks at the clock of the innermost run and raises EfsTimeLimitExceeded when it has used its
// time limit.
void CheckRunClock();
[[gnu::always_inline]] inline void CountRunStep() {
  if (--stepsUntilClockCheck <= 0) [[unlikely]]
    CheckRunClock();
}
// An error that left a script handler run by the platform (not called by the script's own code
// directly): the innermost run keeps the first, ends the modal loops it started, and raises it
// in its own code at the next host call it makes (at the latest when its main body ends). False
// when no run is in progress (the platform then handles the error as before).
bool NoteHandlerError(std::exception_ptr error) noexcept;
inline bool handlerErrorPending = false;
void RaiseHandlerError();
inline void RaisePendingHandlerError() {
  if (handlerErrorPending) [[unlikely]]
    RaiseHandlerError();
}
// Script code run from inside a wait for the user (a handler of a modal form's control) is the
// script's time again for as long as it runs.
class HandlerTime {
public:
  HandlerTime() noexcept;
  ~HandlerTime();
  HandlerTime(const HandlerTime&) = delete;
  HandlerTime& operator=(const HandlerTime&) = delete;

private:
  void* run_; // the run's state
  int savedPauseDepth_ = 0;
};
// An object that a script constructor has just made (its handle), freed when the innermost run
// ends unless it has died or found an owner by then.
void NoteConstructedObject(const Variant& handle);
} // namespace fs_runtime

// Raised when a run has used its script's TimeLimit. A script's try/except does not swallow it:
// the run must end.
RP_EXCEPTION_CLASS(EfsTimeLimitExceeded, Exception)
// Raised by a RunPoll that stops the run for its user; a script's try/except does not swallow it
// either.
RP_EXCEPTION_CLASS(EfsRunStopped, EfsTimeLimitExceeded)

// The OnRunLine field: an ordinary event whose assignment tells the scripts to look again.
class TfsRunLineEventField : public TfsRunLineEvent {
public:
  TfsRunLineEventField() = default;
  TfsRunLineEventField(const TfsRunLineEventField&) = delete;
  TfsRunLineEventField& operator=(const TfsRunLineEventField& other) {
    return *this = static_cast<const TfsRunLineEvent&>(other);
  }
  TfsRunLineEventField& operator=(const TfsRunLineEvent& event) {
    const bool had = Assigned();
    TfsRunLineEvent::operator=(event);
    fs_runtime::runLineHandlers += int{Assigned()} - int{had};
    fs_runtime::ScriptChainChanged();
    return *this;
  }
  ~TfsRunLineEventField() {
    if (Assigned()) --fs_runtime::runLineHandlers;
  }
};

// The ParentScript field: a plain pointer whose assignment tells the scripts to look again.
class TfsParentLink {
public:
  TfsParentLink() = default;
  TfsParentLink(const TfsParentLink&) = delete;
  TfsParentLink& operator=(const TfsParentLink& other) { return *this = other.script_; }
  TfsParentLink& operator=(TfsScript* script) {
    script_ = script;
    fs_runtime::ScriptChainChanged();
    return *this;
  }
  operator TfsScript*() const { return script_; }
  TfsScript* operator->() const { return script_; }

private:
  TfsScript* script_ = nullptr;
};

class TfsScript : public TComponent {
  RP_DECLARE_CLASS(TfsScript)
public:
  explicit TfsScript(TComponent* owner);
  ~TfsScript() override;

  // ---- published ----
  TStrings* Lines() const;
  // Copies the given lines into the script's own list.
  void SetLines(TStrings* value);
  void AssignLines(TStrings* value) { SetLines(value); }
  // Name of the registered language used by CompileSource; "PascalScript" after creation.
  const AnsiString& SyntaxType() const { return syntaxType_; }
  void SetSyntaxType(const AnsiString& value) { syntaxType_ = value; }

  TfsGetUnitEvent OnGetILUnit;    // asked for a ready syntax tree of a "uses" unit
  TfsGetUnitEvent OnGetUnit;      // asked for the source text of a "uses" unit
  TfsRunLineEventField OnRunLine; // raised before each line-bearing statement runs

  // ---- state ----
  bool InstallingModules = false; // copied into FromBindings of every item added meanwhile
  bool BreakPending = false;
  bool ContinuePending = false;
  bool ExitPending = false;
  // The last compile's error: message (empty = success), "line:col" and the "uses" unit in
  // which it arose (empty for the main text).
  AnsiString CompileErrorText;
  AnsiString CompileErrorPos;
  AnsiString CompileErrorUnit;
  // Searched after this script for names and run-line handlers; not owned.
  TfsParentLink ParentScript;
  bool ModulesInstalled = false;

  // The statements of the main program.
  TfsStatement* MainStatement() const { return mainStatement_.get(); }

  // ---- program ----
  // Frees every item except binding modules and items added by them, empties MainStatement and
  // clears the compile error. Lines, SyntaxType, ParentScript and the events stay.
  void ClearScriptProgram();
  // Compiles Lines with the language SyntaxType into this script. Source errors go into the
  // three compile-error fields (result False); an unknown language or a broken grammar raises.
  bool CompileSource();
  // Runs MainStatement. Run-time errors leave as exceptions; the run flags are cleared before
  // and after, also when the run ends by an exception.
  void RunProgram();
  // Notes the value every variable of the program holds now (its globals, and the locals,
  // parameters and results of its procedures, nested ones included), so that RestoreProgramState
  // can put them back and a program built once starts another run as a fresh build of the same
  // text would. ClearScriptProgram and CompileSource forget the values.
  void KeepProgramState();
  // Puts the noted values back; False when none are noted.
  bool RestoreProgramState();
  // The unit ("" for the main text) and "line:col" of the last line-bearing statement that started
  // during the latest RunProgram, also when the run ended by an exception (then it is the
  // statement that was running); empty before a run and when no such statement ran.
  const AnsiString& LastRunUnit() const { return lastRunUnit_; }
  const AnsiString& LastRunPos() const { return lastRunPos_; }
  // The most milliseconds of its own time a run may use before it stops with
  // EfsTimeLimitExceeded; 0 or less: no limit. Time in modal dialogs does not count (see
  // PauseRunClock).
  int TimeLimit() const { return timeLimit_; }
  // Called about every 50 ms of a run's own time, between its steps (a dialog that runs the script
  // repaints and looks for the user's Escape there; an error it raises ends the run).
  std::function<void()> RunPoll;
  void SetTimeLimit(int value) { timeLimit_ = value; }
  // Stop and restart the clock of the running script while the user, not the script, has the
  // time (a modal dialog); calls nest. Without a run they do nothing.
  static void PauseRunClock();
  static void ResumeRunClock();
  // Raises OnRunLine of the first script in the chain this, ParentScript, ... that has a
  // handler, with Sender = this script.
  [[gnu::always_inline]] void NotifyRunLine(const AnsiString& unitName,
                                            const AnsiString& sourcePos) {
    fs_runtime::runningLine = {&unitName, &sourcePos};
    if (fs_runtime::runLineHandlers == 0) return;
    if (runLineEpochSeen_ != fs_runtime::runLineEpoch.load(std::memory_order_relaxed))
      FindRunLineHandler();
    if (runLineHandler_ != nullptr) runLineHandler_->OnRunLine(this, unitName, sourcePos);
  }

  // ---- items ----
  // Takes ownership of object; a TfsCustomVariable gets FromBindings from InstallingModules.
  void AddScriptItem(const AnsiString& name, TObject* object);
  void AddScriptItem(const AnsiString& name, TfsCustomVariable* item);
  // The newest entry of that name in this script when it is a TfsCustomVariable.
  TfsCustomVariable* FindLocalScriptItem(std::string_view name) const;
  // This script, then each ParentScript in turn.
  TfsCustomVariable* FindScriptItem(std::string_view name) const;
  TfsClassVariable* FindScriptClass(std::string_view name) const;
  const TfsItemTable& ItemTable() const { return items_; }
  // Removes the entry holding object from the table without freeing it.
  bool RemoveScriptItem(TObject* object) { return items_.Remove(object); }

  // ---- declarations (names already known to this script or a parent are skipped) ----
  void DeclareScriptVariable(const AnsiString& name, const AnsiString& typeName,
                             const Variant& value);
  void DeclareScriptConst(const AnsiString& name, const AnsiString& typeName, const Variant& value);
  void DeclareScriptType(const AnsiString& name, TfsVarType typeCode);
  // The object travels as its handle (an integer value).
  void DeclareScriptObject(const AnsiString& name, TObject* object);
  // A type item and one read-only item per entry of the comma list with values 0, 1, 2, ...
  // (DeclareScriptEnumSet: 1, 2, 4, ...). Added even when the names exist.
  void DeclareScriptEnum(const AnsiString& typeName, const AnsiString& names);
  void DeclareScriptEnumSet(const AnsiString& typeName, const AnsiString& names);
  // The same from the enumeration's name table.
  template <class E> void DeclareScriptEnum(const TEnumNames<E>& names) {
    DeclareScriptEnum(AnsiString(names.TypeName()), AnsiString(names.List()));
  }
  template <class E> void DeclareScriptEnumSet(const TEnumNames<E>& names) {
    DeclareScriptEnumSet(AnsiString(names.TypeName()), AnsiString(names.List()));
  }
  // A method built from its declaration text; added even when the name exists, so the newest
  // declaration is the one called. Description defaults to the method's name.
  TfsMethodHelper* DeclareScriptMethod(const AnsiString& declaration, ScriptMethodHandler handler,
                                       const AnsiString& category = AnsiString(),
                                       const AnsiString& description = AnsiString());
  TfsMethodHelper* DeclareModuleMethod(const AnsiString& declaration,
                                       ScriptModuleMethodHandler handler,
                                       const AnsiString& category = AnsiString(),
                                       const AnsiString& description = AnsiString());
  // An item of that name that make builds from source when it is first found or listed, so that
  // a library of functions costs its parse only for the functions a script uses. The item must
  // come out as the declaration made at this point would (its types resolved alike).
  void DeclarePendingItem(const AnsiString& name, TfsItemTable::Maker make, const void* source);
  // The script's view of a platform class; nullptr (nothing declared) when the class name is
  // already known to this script or a parent.
  TfsClassVariable* DeclareScriptClass(TClass platformClass, const AnsiString& ancestorName);

  // ---- binding modules ----
  // Creates one instance of every class in BindingModuleClasses (once per script).
  void InstallBindingModules();
  // Frees the module objects and every item they added.
  void RemoveBindingModules();

private:
  void FindRunLineHandler();
  // FindScriptItem(name) != nullptr, without making a pending constant.
  bool IsKnownName(std::string_view name) const;
  void DeclareEnumeration(const AnsiString& typeName, const AnsiString& names, bool asSet);

  std::uint64_t runLineEpochSeen_ = 0;
  TfsScript* runLineHandler_ = nullptr;
  AnsiString lastRunUnit_;
  AnsiString lastRunPos_;
  TfsItemTable items_{this};
  std::unique_ptr<TStringList> lines_;
  std::unique_ptr<TfsStatement> mainStatement_;
  std::vector<std::pair<TfsCustomVariable*, Variant>> keptState_;
  bool stateKept_ = false;
  AnsiString syntaxType_ = "PascalScript";
  int timeLimit_ = 60000;
};

namespace fs_runtime {
// Stores a value over a live one: the move assignment, which the compiler does not always inline
// in the hot paths. The value must be another object than the target (it holds its own reference,
// so releasing the target's old value first cannot touch it).
[[gnu::always_inline]] inline void StoreValue(Variant& target, Variant&& value) noexcept {
  target.~Variant();
  new (&target) Variant(std::move(value));
}
// A copy of a value: numbers are built afresh inline (the general copy is not always inlined).
[[gnu::always_inline]] inline Variant CopyOf(const Variant& value) noexcept {
  if (value.IsInteger()) return Variant(value.RawInteger());
  if (value.IsDouble()) return Variant(value.RawDouble());
  return value;
}
// What a String or Char variable or array element stores: a text as it is, anything else as its
// text (Null raises), so that later text operations see a text.
inline Variant TextValueOf(const Variant& value) {
  return value.Type() == varString ? value : Variant(value.AsString());
}
// Copies into a slot known to be empty (a moved-from or default value): nothing to release.
[[gnu::always_inline]] inline void FillEmpty(Variant& empty, const Variant& value) noexcept {
  new (&empty) Variant(value);
}
[[gnu::always_inline]] inline void FillEmpty(Variant& empty, Variant&& value) noexcept {
  new (&empty) Variant(std::move(value));
}
} // namespace fs_runtime

inline void TfsProcVariable::SaveFrame() {
  if ((frameDepth_ & 7) == 0) [[unlikely]]
    PrepareFrame();
  const std::size_t count = frameCount_;
  if (frameRoom_ < count) [[unlikely]]
    GrowFrames();
  FrameSlot* saved = frameTop_;
  Variant* const* items = frameItems_.data();
  for (std::size_t i = 0; i < count; ++i) {
    // Numbers, Booleans and Null (below varOleStr) hold no reference: their bits are the copy.
    if (items[i]->Type() < varOleStr) [[likely]]
      std::memcpy(saved[i].bytes, static_cast<const void*>(items[i]), sizeof(Variant));
    else
      new (saved[i].bytes) Variant(*items[i]);
  }
  frameTop_ = saved + count;
  frameRoom_ -= count;
  ++frameDepth_;
}

inline void TfsProcVariable::RestoreFrame() {
  --frameDepth_;
  const std::size_t count = frameCount_;
  FrameSlot* saved = frameTop_ - count;
  frameTop_ = saved;
  frameRoom_ += count;
  Variant* const* item = frameItems_.data();
  Variant* const* end = item + count;
  for (; item != end; ++item, ++saved) {
    // The saved value's bits move back as they are: the slot is raw storage again. Kinds below
    // varOleStr hold no reference.
    if ((*item)->Type() >= varOleStr) [[unlikely]]
      (*item)->~Variant();
    std::memcpy(static_cast<void*>(*item), saved->bytes, sizeof(Variant));
  }
}

// The process-wide script holding every binding module, created on first call. After the
// engine's unit has been finalised it returns nullptr.
TfsScript* GlobalScriptUnit();

// ---- shared helpers of the interpreter units ---------------------------------------------------
namespace fs_runtime {
// Conversions with the common kinds inline.
inline std::int32_t ToInteger(const Variant& v) {
  return v.IsInteger() ? v.RawInteger() : v.AsInteger();
}
inline bool ToBoolean(const Variant& v) {
  return v.Type() == varBoolean ? v.RawBoolean() : v.AsBoolean();
}
// The object an object reference value stands for: nullptr for nil (0), Null and empty. A value
// that is not a handle of a live object raises "Class type required".
TObject* ValueToObject(const Variant& value);
// The same, but nil raises the platform's access violation: a member is being used.
TObject* ValueToLiveObject(const Variant& value);
// A one-character string value (shared, allocation free).
const Variant& CharValue(unsigned char c);
// Two native strings joined with a single allocation.
Variant JoinTexts(const AnsiString& a, const AnsiString& b);
// Both values as doubles when each is a 32-bit integer or a double.
inline bool AsNumbers(const Variant& a, const Variant& b, double& x, double& y) {
  if (a.IsDouble())
    x = a.RawDouble();
  else if (a.IsInteger())
    x = a.RawInteger();
  else
    return false;
  if (b.IsDouble())
    y = b.RawDouble();
  else if (b.IsInteger())
    y = b.RawInteger();
  else
    return false;
  return true;
}
// Union ('+'), difference ('-') and intersection ('*') of two set values (variant arrays whose
// ranges are lower bound, Null, upper bound).
Variant CombineSets(char op, const Variant& a, const Variant& b);
// +, -, * and / by the platform's rules, with integers, doubles and texts handled inline (a
// float with a number computes in floating point; anything unusual, an overflow included, goes
// to the platform's operator).
inline Variant AddValues(const Variant& a, const Variant& b) {
  if (a.IsInteger() && b.IsInteger()) return a + b;
  double x, y;
  if (AsNumbers(a, b, x, y)) {
    const double r = x + y;
    if (std::isfinite(r)) return Variant(r);
  } else if (a.Type() == varString && b.Type() == varString) {
    return JoinTexts(a.RawString(), b.RawString());
  } else if (a.IsArray() && b.IsArray()) {
    return CombineSets('+', a, b);
  }
  return VarAdd(a, b);
}
// The "STRCAT" operator: a native text on the left is joined with the right value as text (Null
// counting as the empty text); anything else is added.
inline Variant JoinOrAddValues(const Variant& a, const Variant& b) {
  if (a.Type() != varString) return AddValues(a, b);
  if (b.Type() == varString) return JoinTexts(a.RawString(), b.RawString());
  return JoinTexts(a.RawString(), VarToStr(b));
}
inline Variant SubtractValues(const Variant& a, const Variant& b) {
  if (a.IsInteger() && b.IsInteger()) return a - b;
  double x, y;
  if (AsNumbers(a, b, x, y)) {
    const double r = x - y;
    if (std::isfinite(r)) return Variant(r);
  } else if (a.IsArray() && b.IsArray()) {
    return CombineSets('-', a, b);
  }
  return VarSubtract(a, b);
}
inline Variant MultiplyValues(const Variant& a, const Variant& b) {
  if (a.IsInteger() && b.IsInteger()) return a * b;
  double x, y;
  if (AsNumbers(a, b, x, y)) {
    const double r = x * y;
    if (std::isfinite(r)) return Variant(r);
  } else if (a.IsArray() && b.IsArray()) {
    return CombineSets('*', a, b);
  }
  return VarMultiply(a, b);
}
inline Variant DivideValues(const Variant& a, const Variant& b) {
  double x, y;
  if (AsNumbers(a, b, x, y) && y != 0) {
    const double r = x / y;
    if (std::isfinite(r)) return Variant(r);
  }
  return VarDivide(a, b);
}
// True for the item classes whose ReadValue is exactly their StoredValue.
bool ReadsStoredValue(const TfsCustomVariable* item);
// True for the item classes whose WriteValue stores the value as it is unless WriteLocked.
bool WritesStoredValue(const TfsCustomVariable* item);
// Raises a plain Exception with the text.
[[noreturn]] void RaiseScriptError(std::string_view text);
// "Class type required" for an object of another class than a member needs.
[[noreturn]] void RaiseWrongClass(const TObject* object, TClass expected);
// Object handles are never below this number (platform/rtl/Handles.cpp): a smaller number in a
// value is a stray number, a larger dead one an object that was freed.
inline constexpr std::int64_t kFirstObjectHandle = 0x10000;
// The most bytes a single string, array or list of a script may hold: a runaway script gets the
// platform's out-of-memory error instead of taking the host's memory.
inline constexpr std::size_t kMaxValueBytes = std::size_t{256} << 20;
// What a whole run may take beyond the memory the process held when it began: many values each
// within kMaxValueBytes must not add up to the host's memory either.
inline constexpr std::size_t kRunMemoryBudget = std::size_t{1} << 30;
// Allocations from this size on are looked at against the run's budget (smaller ones cannot
// outgrow it before a larger one comes).
inline constexpr std::size_t kBudgetedBytes = std::size_t{1} << 20;
// Raises EOutOfMemory when the innermost run, after allocating bytes more, would hold more than
// kRunMemoryBudget beyond its start.
void ChargeRunMemory(std::size_t bytes);
// Raises EOutOfMemory when a value would grow to more than kMaxValueBytes or past the run's budget.
inline void CheckValueSize(std::size_t bytes) {
  if (bytes > kMaxValueBytes) [[unlikely]]
    throw EOutOfMemory(SOutOfMemory());
  if (bytes >= kBudgetedBytes) [[unlikely]]
    ChargeRunMemory(bytes);
}
// The same for an array of count elements (count may be a product that overflowed to negative).
inline void CheckArraySize(std::int64_t count) {
  if (count < 0 || static_cast<std::uint64_t>(count) > kMaxValueBytes / sizeof(Variant))
    throw EOutOfMemory(SOutOfMemory());
  CheckValueSize(static_cast<std::size_t>(count) * sizeof(Variant));
}
// True once this thread's machine stack is used down to the reserve kept for host functions and
// for unwinding: deeper recursion must stop with an error instead of overrunning it.
bool StackNearlyUsed();
} // namespace fs_runtime

template <class Pred> void TfsItemTable::FreeWhere(Pred drop, bool dropPendingOfBindings) {
  std::vector<PendingItem> keptPending;
  std::vector<TObject*> doomed;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    Entry& entry = entries_[i];
    if (entry.Pending >= 0) {
      PendingItem& pending = pending_[static_cast<std::size_t>(entry.Pending)];
      if (pending.FromBindings == dropPendingOfBindings) continue;
      entry.Pending = static_cast<std::int32_t>(keptPending.size());
      keptPending.push_back(std::move(pending));
    } else if (drop(entry)) {
      doomed.push_back(entry.Object);
      continue;
    }
    if (kept != i) entries_[kept] = std::move(entry);
    ++kept;
  }
  pending_ = std::move(keptPending);
  if (kept == entries_.size()) return;
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(kept), entries_.end());
  Rehash(slots_.size());
  ++version_;
  for (TObject* object : doomed)
    delete object;
}
