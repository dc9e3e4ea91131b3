/*
 * Builds a script's procedures, variables, constants and statement lists by walking the element
 * tree. ILToProgram resets the shared build state and calls BuildProgram, which declares the
 * procedure headers of the level first and then hands each element to BuildStatement's name table.
 * Statement builders get expressions from BuildExpression (operands and operator texts pushed in
 * source order, then CloseTree) and designators from BuildDesignator, which resolves each step
 * through with-scopes, classes, strings, arrays and automation objects, or defers the whole
 * designator to run time when a value's kind is not yet known. buildPos_ follows the element being
 * built, so any exception carries its position into CompileErrorPos; withList_, unitName_,
 * currentRoot_ and currentTypes_ are shared state that nested builds save and restore.
 */
#include "script/fs_iilparser.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/ScopeGuard.h"
#include "script/fs_iclasses.h"
#include "script/fs_iexpression.h"
#include "script/fs_iinterpreter.h"
#include "script/fs_iolehelper.h"
#include "script/fs_istatements.h"
#include "script/fs_itools.h"
#include "script/fs_itypes.h"

#include <unordered_map>

// The second half of the front end: the syntax tree that the grammar walker (fs_iilparser.cpp)
// wrote becomes the script's items and statements. Statements are built by a table keyed by the
// element's name.

namespace {

// The message holds no position: ILToProgram pairs it with buildPos_ when it catches the
// exception.
[[noreturn]] void Raise(std::string_view text) {
  throw Exception(AnsiString(text));
}
// The name follows the text directly, in single quotes: for the name Foo the message ends in
// 'Foo'.
[[noreturn]] void RaiseNamed(std::string_view text, const AnsiString& name) {
  throw Exception(AnsiString(text) + "'" + name + "'");
}

// How many times the build has looked at an element's name on this thread: the measure of its
// work that tells whether compile time grows with the program's length alone.
thread_local std::uint64_t elementsExamined = 0;

// Counted like IsNamed, since the table lookup in BuildStatement and the operand dispatch in
// BuildExpression look at names through here.
AnsiString LowerName(const TfsXMLItem* element) {
  ++elementsExamined;
  return AnsiLowerCase(element->Name);
}

// A null element is counted but never matches, so callers may pass ChildAt's nullptr past the end.
// The comparison ignores case.
bool IsNamed(const TfsXMLItem* element, std::string_view name) {
  ++elementsExamined;
  return element != nullptr && AnsiSameText(element->Name, name);
}

// TfsXMLItem::Find, counted.
int FindChild(const TfsXMLItem* element, std::string_view name) {
  // A linear search that answers the index of the first match, so a duplicate name later in the
  // element is never found.
  for (int i = 0; i < element->Count(); ++i)
    if (IsNamed(element->Items(i), name)) return i;
  return -1;
}

// The element's child at index, nullptr past the end.
TfsXMLItem* ChildAt(TfsXMLItem* element, int index) {
  // Lets builders treat a missing child as absent instead of checking Count first.
  return index < element->Count() ? element->Items(index) : nullptr;
}

// Appends a statement to list and answers it.
template <class Statement>
Statement* Append(TfsStatement* list, std::unique_ptr<Statement> statement) {
  // The pointer is taken before release because once released the list owns the statement.
  Statement* raw = statement.get();
  list->AddStatement(statement.release());
  return raw;
}

// The general designator works out type and access kind from its one step; TakeOver then moves the
// step into the variable designator, leaving the temporary empty when it is destroyed on return.
std::unique_ptr<TfsDesignator>
SingleVariableDesignator(TfsScript* script, TfsCustomVariable* variable, const AnsiString& pos) {
  TfsDesignator general(script);
  general.AddStep(variable, pos);
  general.ResolveKind();
  auto single = std::make_unique<TfsVariableDesignator>(script);
  single->TakeOver(general);
  return single;
}

} // namespace

// Worked out in one pass over the element, so that a declaration of many names costs each name
// the same.
struct TfsILParser::DeclarationLayout {
  // Without a type child typeName stays "Variant"; typeFirst holds only when the type is the
  // element's first child, the C-like layout.
  explicit DeclarationLayout(const TfsXMLItem* element) {
    const int count = element->Count();
    for (int i = 0; i < count; ++i)
      if (IsNamed(element->Items(i), "type")) {
        typeName = element->Items(i)->Prop("text");
        typeFirst = i == 0;
        break;
      }
    // A name takes the first array and the first initial value after it: up to the end of the
    // element when the names come before the type, up to the next name when the type comes
    // first.
    arrays.assign(static_cast<std::size_t>(count), nullptr);
    inits.assign(static_cast<std::size_t>(count), nullptr);
    TfsXMLItem* array = nullptr;
    TfsXMLItem* init = nullptr;
    // Walking backwards carries the latest array and init to each name. Names before the type (a,
    // b, type, array, init) both get the array and init. Type first (type, a, array, init, b): b
    // is seen before any array and gets none, then a gets both.
    for (int i = count - 1; i >= 0; --i) {
      TfsXMLItem* child = element->Items(i);
      if (IsNamed(child, "ident")) {
        arrays[static_cast<std::size_t>(i)] = array;
        inits[static_cast<std::size_t>(i)] = init;
        // Cleared so that a name earlier in a type-first list does not take the array or initial
        // value that belongs to a later name.
        if (typeFirst) array = init = nullptr;
      } else if (IsNamed(child, "array")) {
        array = child;
      } else if (IsNamed(child, "init")) {
        init = child;
      }
    }
  }
  AnsiString typeName = "Variant";
  bool typeFirst = false;
  std::vector<TfsXMLItem*> arrays; // by child index of a name
  std::vector<TfsXMLItem*> inits;
};

// The count of the calling thread only, never reset here, so a caller measures a build by the
// difference before and after.
std::uint64_t TfsILParser::ElementsExamined() {
  return elementsExamined;
}

// An element without pos leaves buildPos_ as it was, so an error reports the nearest position seen
// before it.
void TfsILParser::SetPosition(const TfsXMLItem* element) {
  std::string_view pos;
  if (element->RawProp("pos", pos)) buildPos_ = AnsiString(pos);
}

// The text from pos up to pos1, both "line:col" in decimal; empty when either property is missing
// or the offsets do not fit the text.
AnsiString TfsILParser::SourceBetween(const TfsXMLItem* element) const {
  // Positions of a unit's tree refer to the unit's text, which is not at hand here.
  if (!unitName_.empty()) return AnsiString();
  std::string_view from, to;
  if (!element->RawProp("pos", from) || !element->RawProp("pos1", to)) return AnsiString();
  // No colon gives -1, which the start < 1 check rejects. LineColToOffset takes the column first,
  // and the offsets it gives are 1-based, hence start - 1.
  auto offset = [this](std::string_view posText) {
    std::size_t colon = posText.find(':');
    if (colon == std::string_view::npos) return -1;
    int line = 0, col = 0;
    for (char c : posText.substr(0, colon))
      line = line * 10 + (c - '0');
    for (char c : posText.substr(colon + 1))
      col = col * 10 + (c - '0');
    return parser_.LineColToOffset(col, line);
  };
  const int start = offset(from), end = offset(to);
  // end may equal the text length plus one because pos1 marks the position after the last
  // character: offsets 5 and 9 give the four characters at indexes 4 to 7.
  const int size = static_cast<int>(parser_.Text().size()) - 1;
  if (start < 1 || end < start || end > size + 1) return AnsiString();
  return parser_.Text().substr(static_cast<std::size_t>(start - 1),
                               static_cast<std::size_t>(end - start));
}

// building_ is true only for this compile-time build, which lets DeferDesignator accept deferral;
// the guard clears it on the exception path too. Only Exception is caught and recorded; anything
// else propagates.
void TfsILParser::ILToProgram() {
  TScopeGuard building([this] { building_ = false; });
  building_ = true;
  // Entries left from an earlier build would name hidden variables of another program.
  withList_.clear();
  script_->CompileErrorUnit.clear();
  unitName_.clear();
  try {
    BuildProgram(syntaxTree_->Root(), script_);
    // Reached only when the build finished, so an empty CompileErrorPos means success.
    script_->CompileErrorPos.clear();
  } catch (const Exception& e) {
    script_->CompileErrorText = e.Message();
    script_->CompileErrorPos = buildPos_;
    script_->CompileErrorUnit = unitName_;
  }
}

// currentRoot_ and currentTypes_ are restored on return, so a procedure body or unit built inside
// a program uses its own types element and then gives the enclosing one back.
void TfsILParser::BuildProgram(TfsXMLItem* root, TfsScript* script) {
  TScopeGuard restoreRoot([this, savedRoot = currentRoot_, savedTypes = currentTypes_] {
    currentRoot_ = savedRoot;
    currentTypes_ = savedTypes;
  });
  currentRoot_ = root;
  // Found once here rather than per declaration: a program of many declarations would otherwise
  // search its whole tree for every one of them.
  const int typesIndex = FindChild(root, "types");
  currentTypes_ = typesIndex >= 0 ? root->Items(typesIndex) : nullptr;
  // Headers first, so that procedures may be called before their text and from each other.
  DeclareHeaders(root, script);
  // For a procedure body, script is the procedure's local script, so its statements go to the
  // procedure's own main statement. Elements without a builder (name, type, parameters) add
  // nothing.
  for (int i = 0; i < root->Count(); ++i)
    BuildStatement(root->Items(i), script, script->MainStatement());
}

// Recurses into compound statements only; a procedure inside a procedure is declared when its
// enclosing body is built through BuildProgram.
void TfsILParser::DeclareHeaders(TfsXMLItem* root, TfsScript* script) {
  for (int i = 0; i < root->Count(); ++i) {
    TfsXMLItem* child = root->Items(i);
    if (IsNamed(child, "procedure") || IsNamed(child, "function"))
      DeclareProcedure(child, script);
    else if (IsNamed(child, "compoundstmt"))
      DeclareHeaders(child, script);
  }
}

// Only the first name, type and parameters child count; later ones are ignored.
void TfsILParser::DeclareProcedure(TfsXMLItem* element, TfsScript* script) {
  SetPosition(element);
  const AnsiString pos = buildPos_;
  AnsiString name, typeName;
  TfsXMLItem* parameters = nullptr;
  const bool isFunction = IsNamed(element, "function");
  for (int i = 0; i < element->Count(); ++i) {
    TfsXMLItem* child = element->Items(i);
    if (IsNamed(child, "name") && name.empty())
      name = child->Prop("text");
    else if (IsNamed(child, "type") && typeName.empty())
      typeName = child->Prop("text");
    else if (IsNamed(child, "parameters") && !parameters)
      parameters = child;
  }
  // A procedure with no name child takes the text of its first child as its name.
  if (!isFunction && name.empty() && element->Count() > 0) name = element->Items(0)->Prop("text");
  // Only the local scope is checked, so a procedure may reuse the name of an item of an enclosing
  // script.
  CheckRedeclaration(name, script);
  std::uint8_t code = fvtVariant;
  AnsiString resolved;
  bool hasResult = isFunction;
  // A function with no type child keeps the Variant code and an empty type text.
  if (isFunction && !typeName.empty()) {
    ResolveType(typeName, script, resolved, code);
    // "void" as the result type makes a procedure of a C-like function.
    if (AnsiSameText(typeName, "void")) hasResult = false;
  }
  if (!isFunction) code = fvtVariant;
  auto proc = std::make_unique<TfsProcVariable>(name, static_cast<TfsVarType>(code), resolved,
                                                script, hasResult);
  proc->PosText = pos;
  proc->DeclUnit = unitName_;
  TfsProcVariable* raw = proc.get();
  // The script owns the procedure from here; its parameters are declared afterwards in its local
  // script through raw.
  script->AddScriptItem(name, proc.release());
  if (parameters) DeclareParameters(parameters, script, raw);
}

// A varparams child marks every name of the next var group as by reference; a varparam child
// inside a group marks only the next name. Both flags are cleared after use.
void TfsILParser::DeclareParameters(TfsXMLItem* parameters, TfsScript* script,
                                    TfsCustomVariable* procItem) {
  auto* proc = static_cast<TfsProcVariable*>(procItem);
  bool groupByReference = false;
  for (int i = 0; i < parameters->Count(); ++i) {
    TfsXMLItem* group = parameters->Items(i);
    if (IsNamed(group, "varparams")) {
      groupByReference = true;
      continue;
    }
    if (!IsNamed(group, "var")) continue;
    // One layout serves all names of the group, so each name finds its array and default by its
    // child index.
    const DeclarationLayout layout(group);
    bool nameByReference = false;
    for (int j = 0; j < group->Count(); ++j) {
      TfsXMLItem* child = group->Items(j);
      SetPosition(child);
      if (IsNamed(child, "varparam")) {
        nameByReference = true;
        continue;
      }
      if (!IsNamed(child, "ident")) continue;
      const AnsiString name = child->Prop("text");
      CheckRedeclaration(name, proc->LocalScript());
      // As a parameter the item is returned, not added to the script; AddProcParam takes ownership
      // of it.
      std::unique_ptr<TfsCustomVariable> param =
          CreateVariable(group, layout, j, name, proc->LocalScript(), true,
                         groupByReference || nameByReference, nullptr);
      proc->AddProcParam(static_cast<TfsParamItem*>(param.release()));
      nameByReference = false;
    }
    groupByReference = false;
  }
}

// One level of alias: a child of the program's types element (or else the grammar's) named
// typeName gives its type property as the resolved name, which is not looked up again. A name
// whose code is a class must be a known script class.
void TfsILParser::ResolveType(const AnsiString& typeName, TfsScript* script, AnsiString& resolved,
                              std::uint8_t& code) {
  resolved = typeName;
  auto alias = [&](const TfsXMLItem* types) {
    if (!types) return false;
    int index = FindChild(types, typeName);
    if (index < 0) return false;
    resolved = types->Items(index)->Prop("type");
    return true;
  };
  if (!alias(currentTypes_)) alias(GrammarTypes());
  code = TypeCodeOfName(resolved, script);
  if (code == fvtClass && !script->FindScriptClass(resolved)) RaiseNamed(SUnknownType, resolved);
}

// An undeclared name is added to script_, the program being built, not to the scope passed in.
TfsCustomVariable* TfsILParser::FindVariable(const AnsiString& name, TfsScript* script) {
  if (TfsCustomVariable* item = script->FindScriptItem(name)) return item;
  if (declarationsRequired_) RaiseNamed(SIdUndeclared, name);
  // Languages without required declarations declare an unknown name as a global variant.
  auto* variable = new TfsVariable(name, fvtVariant, AnsiString());
  variable->PosText = buildPos_;
  variable->DeclUnit = unitName_;
  script_->AddScriptItem(name, variable);
  return variable;
}

// Only the local scope: a name declared in an enclosing script may be declared again here.
void TfsILParser::CheckRedeclaration(const AnsiString& name, TfsScript* script) {
  if (script->FindLocalScriptItem(name)) RaiseNamed(SIdRedeclared, name);
}

// The message names both types, the target's first, each in single quotes.
void TfsILParser::CheckTypes(const TfsCustomVariable& target, const TfsCustomVariable& value,
                             TfsScript* script) {
  if (VariableAcceptsExpression(target, value, script)) return;
  throw Exception(AnsiString(SIncompatibleTypes) + ": '" + target.TypeDisplayName() + "', '" +
                  value.TypeDisplayName() + "'");
}

// The children go into the same list, so a compound statement opens no scope of its own.
void TfsILParser::BuildBody(TfsXMLItem* element, TfsScript* script, TfsStatement* list) {
  for (int i = 0; i < element->Count(); ++i)
    BuildStatement(element->Items(i), script, list);
}

// SetPosition runs before the lookup, so every builder starts with buildPos_ at its element's
// position, and the name is lowered so the table matches any case.
void TfsILParser::BuildStatement(TfsXMLItem* element, TfsScript* script, TfsStatement* list) {
  using Builder = void (TfsILParser::*)(TfsXMLItem*, TfsScript*, TfsStatement*);
  // Elements not listed (empty, types, name, parameters, ...) build nothing.
  static const std::unordered_map<AnsiString, Builder> builders = {
      {"compoundstmt", &TfsILParser::BuildBody},
      {"assignstmt", &TfsILParser::BuildAssignment},
      {"callstmt", &TfsILParser::BuildCall},
      {"ifstmt", &TfsILParser::BuildIf},
      {"casestmt", &TfsILParser::BuildCase},
      {"forstmt", &TfsILParser::BuildForLoop},
      {"vbforstmt", &TfsILParser::BuildVbForLoop},
      {"cppforstmt", &TfsILParser::BuildCppFor},
      {"whilestmt", &TfsILParser::BuildWhile},
      {"repeatstmt", &TfsILParser::BuildRepeat},
      {"trystmt", &TfsILParser::BuildTry},
      {"break", &TfsILParser::BuildBreak},
      {"continue", &TfsILParser::BuildContinue},
      {"exit", &TfsILParser::BuildExit},
      {"return", &TfsILParser::BuildReturn},
      {"with", &TfsILParser::BuildWith},
      {"delete", &TfsILParser::BuildDelete},
      {"uses", &TfsILParser::BuildUses},
      {"var", &TfsILParser::BuildVariables},
      {"const", &TfsILParser::BuildConst},
      {"procedure", &TfsILParser::BuildProcedureBody},
      {"function", &TfsILParser::BuildProcedureBody},
  };
  SetPosition(element);
  // The static table is built once, on the first call.
  auto found = builders.find(LowerName(element));
  if (found != builders.end()) (this->*found->second)(element, script, list);
}

void TfsILParser::BuildForLoop(TfsXMLItem* element, TfsScript* script, TfsStatement* list) {
  BuildCountingLoop(element, script, list, false);
}

void TfsILParser::BuildVbForLoop(TfsXMLItem* element, TfsScript* script, TfsStatement* list) {
  BuildCountingLoop(element, script, list, true);
}

// The first child is the callee, built in plain mode; an optional second child gives an increment
// or decrement text, which needs a writable callee.
void TfsILParser::BuildCall(TfsXMLItem* element, TfsScript* script, TfsStatement* list) {
  const AnsiString pos = buildPos_;
  auto statement = std::make_unique<TfsCallStmt>(script, unitName_, pos);
  // A call element with no children fails here rather than in BuildDesignator.
  if (!ChildAt(element, 0)) Raise(SIncompatibleTypes);
  statement->Callee = BuildDesignator(ChildAt(element, 0), script, 0);
  if (TfsXMLItem* incDec = ChildAt(element, 1)) {
    statement->IncDec = incDec->Prop("text");
    if (statement->Callee->WriteLocked) {
      // Building the callee moved buildPos_; the error is reported at the statement.
      buildPos_ = pos;
      Raise(SLeftCantAssigned);
    }
  }
  Append(list, std::move(statement));
}

void TfsILParser::BuildIf(TfsXMLItem* element, TfsScript* script, TfsStatement* list) {
  const AnsiString pos = buildPos_;
  auto statement = std::make_unique<TfsIfStmt>(script, unitName_, pos);
  // A missing condition raises "Expression expected" in BuildExpression.
  statement->Test = BuildExpression(ChildAt(element, 0), script);
  for (int i = 1; i < element->Count(); ++i) {
    // thenstmt children go into the if statement itself and elsestmt children into ElseBranch; any
    // other child is ignored.
    TfsXMLItem* branch = element->Items(i);
    if (IsNamed(branch, "thenstmt"))
      BuildBody(branch, script, statement.get());
    else if (IsNamed(branch, "elsestmt"))
      BuildBody(branch, script, statement->ElseBranch.get());
  }
  Append(list, std::move(statement));
}

void TfsILParser::BuildCase(TfsXMLItem* element, TfsScript* script, TfsStatement* list) {
  const AnsiString pos = buildPos_;
  auto statement = std::make_unique<TfsCaseStmt>(script, unitName_, pos);
  statement->Test = BuildExpression(ChildAt(element, 0), script);
  for (int i = 1; i < element->Count(); ++i) {
    TfsXMLItem* selectorElement = element->Items(i);
    if (!IsNamed(selectorElement, "caseselector")) {
      // Only a last child that is not a selector becomes the else branch; such children elsewhere
      // are skipped.
      if (i == element->Count() - 1)
        BuildStatement(selectorElement, script, statement->ElseBranch.get());
      continue;
    }
    // A selector with no children has no labels and is dropped.
    if (selectorElement->Count() == 0) continue;
    SetPosition(selectorElement);
    // A selector with an empty statement is kept: its value is matched and nothing runs,
    // instead of falling through to the else branch.
    auto selector = std::make_unique<TfsCaseSelector>(script, unitName_, buildPos_);
    // The first child holds the labels: single values and ranges, matched through
    // TfsSetExpression::Contains.
    selector->Labels = BuildSetExpression(selectorElement->Items(0), script);
    for (int j = 1; j < selectorElement->Count(); ++j)
      BuildStatement(selectorElement->Items(j), script, selector.get());
    statement->AddStatement(selector.release());
  }
  Append(list, std::move(statement));
}

// The counter must be a variable of Integer, Float or Variant type; FindVariable may declare it as
// a global variant when declarations are not required.
void TfsILParser::BuildCountingLoop(TfsXMLItem* element, TfsScript* script, TfsStatement* list,
                                    bool vb) {
  const AnsiString pos = buildPos_;
  TfsXMLItem* counterElement = ChildAt(element, 0);
  if (!counterElement) Raise(SForError);
  SetPosition(counterElement);
  TfsCustomVariable* counter = FindVariable(counterElement->Prop("text"), script);
  if (!counter->HasRole(fsrVariable) ||
      (counter->TypeCode != fvtInt && counter->TypeCode != fvtFloat &&
       counter->TypeCode != fvtVariant))
    Raise(SForError);
  int index = 1;
  // Skips children that are not expressions (keywords and markers), raises when none is left, and
  // checks each expression against the counter's type.
  auto nextExpr = [&]() -> std::unique_ptr<TfsExpression> {
    while (index < element->Count() && !IsNamed(element->Items(index), "expr"))
      ++index;
    if (index >= element->Count()) Raise(SIncompatibleTypes);
    auto expr = BuildExpression(element->Items(index++), script);
    CheckTypes(*counter, *expr, script);
    return expr;
  };
  TfsStatement* body;
  std::unique_ptr<TfsStatement> statement;
  if (vb) {
    auto loop = std::make_unique<TfsVbForStmt>(script, unitName_, pos);
    loop->Counter = counter;
    loop->StartExpr = nextExpr();
    loop->LimitExpr = nextExpr();
    // The step is taken only when an expression follows the limit directly; otherwise the body
    // starts there.
    if (index < element->Count() && IsNamed(element->Items(index), "expr"))
      loop->StepExpr = nextExpr();
    body = loop.get();
    statement = std::move(loop);
  } else {
    auto loop = std::make_unique<TfsForStmt>(script, unitName_, pos);
    loop->Counter = counter;
    loop->StartExpr = nextExpr();
    // downto must follow the start expression directly to make the loop count down.
    if (index < element->Count() && IsNamed(element->Items(index), "downto")) {
      loop->Downward = true;
      ++index;
    }
    loop->LimitExpr = nextExpr();
    body = loop.get();
    statement = std::move(loop);
  }
  // Every child after the header expressions is a body statement; marker elements among them build
  // nothing.
  for (; index < element->Count(); ++index)
    BuildStatement(element->Items(index), script, body);
  Append(list, std::move(statement));
}

void TfsILParser::BuildCppFor(TfsXMLItem* element, TfsScript* script, TfsStatement* list) {
  const AnsiString pos = buildPos_;
  auto statement = std::make_unique<TfsCppForStmt>(script, unitName_, pos);
  // Fixed places: child 0 initialisation and child 2 step, each optional; child 1 the condition,
  // which must be present; children from 3 on the body.
  if (ChildAt(element, 0)) BuildStatement(ChildAt(element, 0), script, statement->InitPart.get());
  statement->Test = BuildExpression(ChildAt(element, 1), script);
  if (ChildAt(element, 2)) BuildStatement(ChildAt(element, 2), script, statement->StepPart.get());
  for (int i = 3; i < element->Count(); ++i)
    BuildStatement(element->Items(i), script, statement.get());
  Append(list, std::move(statement));
}

void TfsILParser::BuildWhile(TfsXMLItem* element, TfsScript* script, TfsStatement* list) {
  const AnsiString pos = buildPos_;
  auto statement = std::make_unique<TfsWhileStmt>(script, unitName_, pos);
  statement->Test = BuildExpression(ChildAt(element, 0), script);
  for (int i = 1; i < element->Count(); ++i)
    BuildStatement(element->Items(i), script, statement.get());
  Append(list, std::move(statement));
}

void TfsILParser::BuildRepeat(TfsXMLItem* element, TfsScript* script, TfsStatement* list) {
  const AnsiString pos = buildPos_;
  auto statement = std::make_unique<TfsRepeatStmt>(script, unitName_, pos);
  // The condition is the last child, or the one before a trailing inverse marker, which sets
  // WhileForm.
  int condition = element->Count() - 1;
  if (condition >= 0 && IsNamed(element->Items(condition), "inverse")) {
    statement->WhileForm = true;
    --condition;
  }
  // An element with no condition child raises here.
  if (condition < 0) Raise(SIncompatibleTypes);
  for (int i = 0; i < condition; ++i)
    BuildStatement(element->Items(i), script, statement.get());
  statement->Test = BuildExpression(element->Items(condition), script);
  Append(list, std::move(statement));
}

void TfsILParser::BuildTry(TfsXMLItem* element, TfsScript* script, TfsStatement* list) {
  const AnsiString pos = buildPos_;
  auto statement = std::make_unique<TfsTryStmt>(script, unitName_, pos);
  for (int i = 0; i < element->Count(); ++i) {
    // exceptstmt and finallystmt fill RecoveryPart and set the kind; every other child is part of
    // the protected body.
    TfsXMLItem* part = element->Items(i);
    if (IsNamed(part, "exceptstmt")) {
      statement->IsTryExcept = true;
      BuildBody(part, script, statement->RecoveryPart.get());
    } else if (IsNamed(part, "finallystmt")) {
      statement->IsTryExcept = false;
      BuildBody(part, script, statement->RecoveryPart.get());
    } else {
      BuildStatement(part, script, statement.get());
    }
  }
  Append(list, std::move(statement));
}

void TfsILParser::BuildBreak(TfsXMLItem* element, TfsScript* script, TfsStatement* list) {
  const AnsiString pos = buildPos_;
  Append(list, std::make_unique<TfsBreakStmt>(script, unitName_, pos));
}

void TfsILParser::BuildContinue(TfsXMLItem* element, TfsScript* script, TfsStatement* list) {
  const AnsiString pos = buildPos_;
  Append(list, std::make_unique<TfsContinueStmt>(script, unitName_, pos));
}

void TfsILParser::BuildExit(TfsXMLItem* element, TfsScript* script, TfsStatement* list) {
  const AnsiString pos = buildPos_;
  Append(list, std::make_unique<TfsExitStmt>(script, unitName_, pos));
}

void TfsILParser::BuildReturn(TfsXMLItem* element, TfsScript* script, TfsStatement* list) {
  const AnsiString pos = buildPos_;
  // Only the one-child form assigns; with no value the statement is just an exit.
  if (element->Count() == 1) {
    // return value: Result := value, then leave.
    TfsXMLItem* value = element->Items(0);
    std::string_view valuePos;
    value->RawProp("pos", valuePos);
    auto* result = new TfsXMLItem;
    result->Name = "dsgn";
    // Text holds attribute text that Prop reads back later: the inserted dsgn and its node take
    // the value's position.
    result->Text = "pos=\"" + AnsiString(valuePos) + "\"";
    TfsXMLItem* node = result->Add();
    node->Name = "node";
    node->Text = "text=\"Result\" pos=\"" + AnsiString(valuePos) + "\"";
    // The tree is changed in place to [dsgn Result, value], the layout BuildAssignment expects.
    element->InsertItem(0, result);
    BuildAssignment(element, script, list);
  }
  Append(list, std::make_unique<TfsExitStmt>(script, unitName_, pos));
}

void TfsILParser::BuildDelete(TfsXMLItem* element, TfsScript* script, TfsStatement* list) {
  const AnsiString pos = buildPos_;
  auto statement = std::make_unique<TfsCallStmt>(script, unitName_, pos);
  if (!ChildAt(element, 0)) Raise(SClassRequired);
  // Mode 2 makes BuildDesignator append TObject's Free step, so delete obj runs obj.Free.
  statement->Callee = BuildDesignator(ChildAt(element, 0), script, 2);
  Append(list, std::move(statement));
}

void TfsILParser::BuildConst(TfsXMLItem* element, TfsScript* script, TfsStatement* list) {
  const AnsiString pos = buildPos_;
  if (!ChildAt(element, 0) || !ChildAt(element, 1)) Raise(SIncompatibleTypes);
  const AnsiString constName = ChildAt(element, 0)->Prop("text");
  // Redeclaration is checked before the value is built, so the error is reported at the const
  // element.
  CheckRedeclaration(constName, script);
  std::unique_ptr<TfsExpression> expr = BuildExpression(ChildAt(element, 1), script);
  // The value is computed once, at build time, from the expression tree.
  Variant value = expr->ReadValue();
  SetPosition(element);
  auto constant = std::make_unique<TfsVariable>(constName, expr->TypeCode, expr->TypeText);
  constant->StoredValue = value;
  // Write-locked, so an assignment to the constant raises SLeftCantAssigned.
  constant->WriteLocked = true;
  constant->PosText = pos;
  constant->DeclUnit = unitName_;
  script->AddScriptItem(constName, constant.release());
}

void TfsILParser::BuildProcedureBody(TfsXMLItem* element, TfsScript* script, TfsStatement* list) {
  AnsiString procName;
  for (int i = 0; i < element->Count(); ++i)
    if (IsNamed(element->Items(i), "name")) {
      procName = element->Items(i)->Prop("text");
      break;
    }
  // DeclareHeaders has already declared the procedure in this scope; dynamic_cast refuses another
  // kind of item of the same name.
  auto* proc = dynamic_cast<TfsProcVariable*>(script->FindLocalScriptItem(procName));
  if (!proc) RaiseNamed(SIdUndeclared, procName);
  BuildProgram(element, proc->LocalScript());
}

void TfsILParser::BuildAssignment(TfsXMLItem* element, TfsScript* script, TfsStatement* list) {
  SetPosition(element);
  const AnsiString pos = buildPos_;
  // Layout: designator, an optional modificator, then the value.
  if (element->Count() < 2) Raise(SIncompatibleTypes);
  // The left side is built before the right, so an error in the target is reported first.
  std::unique_ptr<TfsDesignator> left = BuildDesignator(element->Items(0), script, 0);
  int next = 1;
  AnsiString op;
  if (IsNamed(element->Items(1), "modificator")) {
    op = element->Items(1)->Prop("text");
    next = 2;
  }
  if (next >= element->Count()) Raise(SIncompatibleTypes);
  std::unique_ptr<TfsExpression> right = BuildExpression(element->Items(next), script);
  if (left->WriteLocked) {
    buildPos_ = pos;
    Raise(SLeftCantAssigned);
  }
  // Building the right side moved buildPos_; type errors are reported at the statement.
  buildPos_ = pos;
  CheckTypes(*left, *right, script);
  if (op.empty()) {
    // With no explicit operator, x := x * 2 folds to "*" and becomes TfsAssignMulStmt; " " means
    // nothing folds.
    AnsiString folded = right->FoldSelfAssignment(left.get());
    if (folded != " ") op = folded;
  }
  std::unique_ptr<TfsAssignmentStmt> statement;
  // A modificator text other than these four gives a plain assignment.
  if (op == "+")
    statement = std::make_unique<TfsAssignPlusStmt>(script, unitName_, pos);
  else if (op == "-")
    statement = std::make_unique<TfsAssignMinusStmt>(script, unitName_, pos);
  else if (op == "*")
    statement = std::make_unique<TfsAssignMulStmt>(script, unitName_, pos);
  else if (op == "/")
    statement = std::make_unique<TfsAssignDivStmt>(script, unitName_, pos);
  else
    statement = std::make_unique<TfsAssignmentStmt>(script, unitName_, pos);
  statement->LeftSide = std::move(left);
  statement->RightSide = std::move(right);
  // Called after both sides are in place, as it works on both.
  statement->ResolveSides();
  list->AddStatement(statement.release());
}

void TfsILParser::BuildVariables(TfsXMLItem* element, TfsScript* script, TfsStatement* list) {
  const DeclarationLayout layout(element);
  for (int i = 0; i < element->Count(); ++i) {
    TfsXMLItem* child = element->Items(i);
    SetPosition(child);
    if (!IsNamed(child, "ident")) continue;
    const AnsiString name = child->Prop("text");
    CheckRedeclaration(name, script);
    // Not a parameter, so the variable goes into the script and its initial value, if any, into
    // list; the answer is empty.
    std::unique_ptr<TfsCustomVariable> variable =
        CreateVariable(element, layout, i, name, script, false, false, list);
    (void)variable;
  }
}

std::unique_ptr<TfsCustomVariable>
TfsILParser::CreateVariable(TfsXMLItem* element, const DeclarationLayout& layout, int nameIndex,
                            const AnsiString& name, TfsScript* script, bool parameter,
                            bool byReference, TfsStatement* list) {
  const AnsiString varPos = buildPos_;
  // 1. The type: names before it (Pascal, Basic) or after it (C++).
  AnsiString resolved;
  std::uint8_t code;
  // Every name of a declaration shares the layout's one type name.
  ResolveType(layout.typeName, script, resolved, code);
  // 2. The start value by type code.
  Variant start = Null();
  switch (code) {
  case fvtInt:
  case fvtFloat:
  case fvtClass:
    start = Variant(std::int32_t(0));
    break;
  case fvtBool:
    start = Variant(false);
    break;
  case fvtChar:
  case fvtString:
    start = Variant(AnsiString());
    break;
  default:
    break;
  }
  // 3. The name's own array and initial value.
  TfsXMLItem* arrayElement = layout.arrays[static_cast<std::size_t>(nameIndex)];
  TfsXMLItem* initElement = layout.inits[static_cast<std::size_t>(nameIndex)];
  // 4. The item.
  std::unique_ptr<TfsCustomVariable> variable;
  const TfsVarType typeCode = static_cast<TfsVarType>(code);
  // A parameter has a default exactly when its name has an init element.
  if (parameter)
    variable = std::make_unique<TfsParamItem>(name, typeCode, resolved, initElement != nullptr,
                                              byReference);
  else if ((code == fvtChar || code == fvtString) && !arrayElement)
    // An array of strings holds a variant array: a string variable would take a[1] for a
    // character of its text.
    variable = std::make_unique<TfsStringVariable>(name, typeCode, resolved);
  else
    variable = std::make_unique<TfsVariable>(name, typeCode, resolved);
  variable->StoredValue = start;
  // One expression n gives the bounds 0..n-1; two give low..high, and expressions past the second
  // are unused. [5] gives 0..4 and [1, 10] gives 1..10. The bounds are read at build time.
  if (arrayElement) {
    std::vector<std::int32_t> bounds;
    std::int64_t elements = 1;
    for (int i = 0; i < arrayElement->Count(); ++i) {
      TfsXMLItem* dim = arrayElement->Items(i);
      if (!IsNamed(dim, "dim")) continue;
      SetPosition(dim);
      std::vector<std::int32_t> values;
      for (int j = 0; j < dim->Count(); ++j)
        if (IsNamed(dim->Items(j), "expr"))
          values.push_back(
              fs_runtime::ToInteger(BuildExpression(dim->Items(j), script)->ReadValue()));
      if (values.empty()) continue;
      std::int32_t low = values.size() >= 2 ? values[0] : 0;
      std::int32_t high = values.size() >= 2 ? values[1] : values[0] - 1;
      bounds.push_back(low);
      bounds.push_back(high);
      // A dimension with high below low counts as zero elements; the running product is checked
      // after each dimension, so a too-large array fails as soon as it exceeds the limit.
      elements *= std::max<std::int64_t>(0, static_cast<std::int64_t>(high) - low + 1);
      fs_runtime::CheckArraySize(elements);
    }
    // An array element with no usable dimension makes one element, 0..0.
    if (bounds.empty()) bounds = {0, 0};
    // The array always holds Variant elements; the declared element type and the dimension count
    // go to the helper, and the variable's own type becomes fvtArray.
    variable->StoredValue = VarArrayCreate(bounds, varVariant);
    variable->TypeCode = fvtArray;
    auto* helper =
        new TfsArrayHelper(AnsiString(), static_cast<int>(bounds.size() / 2), typeCode, resolved);
    // Added without a name, so the script owns the helper but no lookup finds it.
    script->AddScriptItem(AnsiString(), helper);
    variable->LinkedItem = helper;
  }
  variable->PosText = varPos;
  variable->DeclUnit = unitName_;
  // The default is computed at build time and kept twice: as the start value and as DefaultArg,
  // which CheckArguments uses to fill missing arguments.
  if (parameter && initElement && initElement->Count() > 0) {
    std::unique_ptr<TfsExpression> init = BuildExpression(initElement->Items(0), script);
    CheckTypes(*variable, *init, script);
    Variant value = init->ReadValue();
    variable->StoredValue = value;
    static_cast<TfsParamItem*>(variable.get())->DefaultArg = value;
  }
  if (parameter) return variable;

  // 5. A variable's initial value is assigned where the program reaches the declaration.
  TfsCustomVariable* raw = variable.get();
  std::unique_ptr<TfsAssignmentStmt> assignment;
  // The assignment is built while the variable is not yet in script, and is appended after it is
  // added, so it runs where the program reaches the declaration.
  if (initElement && initElement->Count() > 0 && list) {
    SetPosition(element);
    assignment = std::make_unique<TfsAssignmentStmt>(script, unitName_, buildPos_);
    // The designator names raw directly instead of looking the name up.
    assignment->LeftSide = SingleVariableDesignator(script, raw, buildPos_);
    assignment->RightSide = BuildExpression(initElement->Items(0), script);
    CheckTypes(*raw, *assignment->RightSide, script);
    assignment->ResolveSides();
  }
  script->AddScriptItem(name, variable.release());
  if (assignment) list->AddStatement(assignment.release());
  // The script owns the variable now, so nothing is handed back.
  return nullptr;
}

void TfsILParser::BuildWith(TfsXMLItem* element, TfsScript* script, TfsStatement* list) {
  const std::size_t savedEntries = withList_.size();
  // The guard drops this statement's entries on every exit, so its objects resolve members only
  // within its body.
  TScopeGuard restore([this, savedEntries] { withList_.resize(savedEntries); });
  // Every designator is a with-object, also when the statement after "do" is empty and the
  // last child is therefore a designator.
  const int count = element->Count();
  for (int i = 0; i < count; ++i) {
    TfsXMLItem* dsgn = element->Items(i);
    if (!IsNamed(dsgn, "dsgn")) continue;
    SetPosition(dsgn);
    const AnsiString pos = buildPos_;
    std::unique_ptr<TfsDesignator> object = BuildDesignator(dsgn, script, 0);
    // Only an object of a class or a Variant can supply members.
    if (object->TypeCode != fvtClass && object->TypeCode != fvtVariant) Raise(SClassRequired);
    // The hidden variable is named by the smallest free number.
    AnsiString hidden;
    // The smallest number used neither in the local scope nor by an open with: the first object
    // gets "0", an object nested inside it "1".
    for (int n = 0;; ++n) {
      hidden = std::to_string(n);
      bool used = script->FindLocalScriptItem(hidden) != nullptr;
      for (const WithEntry& entry : withList_)
        used = used || AnsiSameText(entry.name, hidden);
      if (!used) break;
    }
    auto* variable = new TfsVariable(hidden, object->TypeCode, object->TypeText);
    script->AddScriptItem(hidden, variable);
    auto statement = std::make_unique<TfsWithStmt>(script, unitName_, pos);
    statement->WithObject = std::move(object);
    statement->WithVar = variable;
    // Pushed at once, so a later designator of the same statement may already name members of this
    // object.
    withList_.push_back({hidden, variable, statement.get()});
    list->AddStatement(statement.release());
  }
  // The body goes into the same list after the with statements, not inside them.
  for (int i = 0; i < count; ++i)
    if (!IsNamed(element->Items(i), "dsgn")) BuildStatement(element->Items(i), script, list);
}

void TfsILParser::BuildUses(TfsXMLItem* element, TfsScript* script, TfsStatement*) {
  // The unit's name stays in place when building fails: the compile error names it.
  const AnsiString saved = unitName_;
  // While the unit builds, items record it as DeclUnit and SourceBetween answers empty.
  unitName_ = element->Prop("unit");
  bool built = false;
  if (script_->OnGetILUnit) {
    AnsiString text;
    script_->OnGetILUnit(script_, unitName_, text);
    // Non-empty text from the handler is the unit's tree, built into the same script; otherwise
    // the trees under the uses element are built in its place.
    if (!text.empty()) {
      TfsXMLDocument unit;
      unit.LoadFromString(text);
      BuildProgram(unit.Root(), script);
      built = true;
    }
  }
  if (!built)
    for (int i = 0; i < element->Count(); ++i)
      BuildProgram(element->Items(i), script);
  // Reached only on success; after a failure the unit's name stays for ILToProgram to record.
  unitName_ = saved;
}

std::unique_ptr<TfsExpression> TfsILParser::BuildExpression(TfsXMLItem* element,
                                                            TfsScript* script) {
  if (!element || !IsNamed(element, "expr")) Raise("Expression expected");
  SetPosition(element);
  auto expression = std::make_unique<TfsExpression>(script);
  // Nested expressions (parenthesised parts) are walked in place.
  std::vector<TfsXMLItem*> stack{element};
  std::vector<int> next{0};
  while (!stack.empty()) {
    TfsXMLItem* current = stack.back();
    int& index = next.back();
    if (index >= current->Count()) {
      stack.pop_back();
      next.pop_back();
      continue;
    }
    TfsXMLItem* child = current->Items(index++);
    SetPosition(child);
    // The expression's position ends at the last child seen, which CloseTree's errors are not
    // bound to.
    expression->PosText = buildPos_;
    const AnsiString name = LowerName(child);
    if (name == "op") {
      const AnsiString text = AnsiLowerCase(child->Prop("text"));
      // -2147483648 is the lowest Integer, but 2147483648 alone is beyond 32 bits (a float):
      // the minus and that literal make one integer constant.
      if (text == "unminus" && index < current->Count() &&
          LowerName(current->Items(index)) == "number") {
        // The text must match exactly: -2147483648 pushes one integer constant and skips the
        // number, while any other spelling of the literal goes the usual way.
        if (current->Items(index)->Prop("text") == "2147483648") {
          expression->PushConstant(Variant(std::int32_t{INT32_MIN}));
          ++index;
          continue;
        }
      }
      expression->PushOperator(text);
    } else if (name == "number" || name == "string") {
      expression->PushConstant(LiteralToVariant(child->Prop("text")));
    } else if (name == "dsgn") {
      // The expression owns the designator from here.
      expression->PushDesignator(BuildDesignator(child, script, 0).release());
    } else if (name == "set") {
      expression->PushSet(BuildSetExpression(child, script).release());
    } else if (name == "new") {
      // Mode 1 requires the first step to be a class and appends its Create member.
      if (child->Count() == 0) Raise(SClassRequired);
      expression->PushDesignator(BuildDesignator(child->Items(0), script, 1).release());
    } else if (name == "expr") {
      stack.push_back(child);
      next.push_back(0);
    }
  }
  // Set before CloseTree, whose answer is the position of the first operator whose operand types
  // do not fit.
  expression->ExprText = SourceBetween(element);
  AnsiString badPosition = expression->CloseTree();
  if (!badPosition.empty()) {
    buildPos_ = badPosition;
    Raise(SIncompatibleTypes);
  }
  return expression;
}

std::unique_ptr<TfsSetExpression> TfsILParser::BuildSetExpression(TfsXMLItem* element,
                                                                  TfsScript* script) {
  SetPosition(element);
  auto set = std::make_unique<TfsSetExpression>();
  // Expressions and range markers keep their order: 1, range, 5, 7 gives children 1, nullptr, 5,
  // 7, meaning 1..5 and 7. Other children are ignored.
  for (int i = 0; i < element->Count(); ++i) {
    TfsXMLItem* child = element->Items(i);
    SetPosition(child);
    if (IsNamed(child, "expr"))
      set->AddElement(BuildExpression(child, script).release());
    else if (IsNamed(child, "range"))
      set->AddRangeMarker();
  }
  return set;
}

namespace {

bool IsIndexedProperty(const TfsCustomVariable* item) {
  // Only method helpers can be indexed properties; every other item answers false.
  auto* method = dynamic_cast<const TfsMethodHelper*>(item);
  return method != nullptr && method->IsIndexedProperty;
}

TfsCustomVariable* RequiredItem(TfsScript* script, const char* name) {
  // A helper looked up by its reserved name; its absence is a build error.
  TfsCustomVariable* item = script->FindScriptItem(name);
  if (!item) RaiseNamed(SIdUndeclared, name);
  return item;
}

std::unique_ptr<TfsXMLItem> CopyOf(const TfsXMLItem* element) {
  auto copy = std::make_unique<TfsXMLItem>();
  // The copy is separate from the tree it came from and owned by the caller, so changing it leaves
  // the original alone.
  copy->Assign(element);
  return copy;
}

} // namespace

bool TfsILParser::ResolveWithScope(TfsDesignator& designator, const AnsiString& name,
                                   TfsXMLItem* element, TfsScript* script, bool& stop) {
  stop = false;
  // Innermost with first. An entry counts only while its hidden variable is the item of that name
  // in this scope, so the with statements of an enclosing procedure do not apply inside another
  // scope.
  for (auto entry = withList_.rbegin(); entry != withList_.rend(); ++entry) {
    if (script->FindLocalScriptItem(entry->name) != entry->variable) continue;
    if (entry->variable->TypeCode == fvtVariant) {
      // A name that is a known item is not taken as a member of a Variant object.
      if (script->FindScriptItem(name)) return false;
      // The object is known only at run time: the member is looked up then, through the hidden
      // variable.
      designator.AddStep(entry->variable, buildPos_);
      std::unique_ptr<TfsXMLItem> tree = CopyOf(element);
      auto* node = new TfsXMLItem;
      node->Name = "node";
      node->Text = "text=\"" + XmlEscape(entry->name) + "\" pos=\"" + buildPos_ + "\"";
      // The copy starts with a node naming the hidden variable: with o do x is built at run time
      // as "0".x.
      tree->InsertItem(0, node);
      designator.DeferredTree = std::move(tree);
      stop = true;
      return true;
    }
    TfsClassVariable* cls = script->FindScriptClass(entry->variable->TypeText);
    if (!cls) continue;
    // A class object: the hidden variable and the member become two steps.
    if (TfsCustomHelper* member = cls->FindClassMember(name)) {
      designator.AddStep(entry->variable, buildPos_);
      designator.AddStep(member, buildPos_);
      return true;
    }
  }
  return false;
}

void TfsILParser::BuildAutomationSteps(TfsDesignator& designator, TfsXMLItem* element, int from,
                                       TfsScript* script) {
  // Starts at the node that met the automation object, so that node becomes the first new step.
  for (int i = from; i < element->Count(); ++i) {
    TfsXMLItem* child = element->Items(i);
    SetPosition(child);
    if (IsNamed(child, "node")) {
      const AnsiString name = child->Prop("text");
      // Index values become arguments of the member before them (Obj.Item[1] calls Item).
      if (name == "[") continue;
      // Each member name gets its own unnamed helper, which the script owns.
      auto* helper = new TfsOLEHelper(name);
      script->AddScriptItem(AnsiString(), helper);
      designator.AddStep(helper, buildPos_);
    } else if (IsNamed(child, "expr")) {
      // An expression becomes an argument of the last step, which must be an automation helper:
      // Obj.Item[1] passes 1 to Item.
      TfsDesignatorItem* last = designator.LastStep();
      auto* helper = last ? dynamic_cast<TfsOLEHelper*>(last->StepItem) : nullptr;
      if (!helper) Raise(SArrayRequired);
      last->AddArgument(BuildExpression(child, script).release());
      helper->AddArgumentParam();
    }
  }
}

// Where the walk over one designator element's children stands.
struct TfsILParser::DesignatorWalk {
  TfsXMLItem* element;
  TfsScript* script;
  std::unique_ptr<TfsDesignator> designator;
  // The last step is an indexed property whose index has not been given yet.
  bool awaitingIndex = false;
  // deferred: the designator is built at run time from DeferredTree. automation:
  // BuildAutomationSteps took the remaining children. Either ends the walk.
  bool deferred = false;
  bool automation = false;
};

void TfsILParser::DeferDesignator(DesignatorWalk& walk) {
  // Built at run time, when the value is known (late binding). A run-time build that meets the
  // same emptiness again has no object to work on.
  if (!building_) Raise(SClassRequired);
  walk.designator->DeferredTree = CopyOf(walk.element);
  walk.deferred = true;
}

void TfsILParser::AddFirstStep(DesignatorWalk& walk, const AnsiString& text, bool index, int mode) {
  TfsDesignator& designator = *walk.designator;
  bool stop = false;
  // A leading "[" is never a with member; when the with scope resolved the name, stop means it
  // deferred.
  if (!index && ResolveWithScope(designator, text, walk.element, walk.script, stop)) {
    if (stop)
      walk.deferred = true;
    else
      walk.awaitingIndex = IsIndexedProperty(designator.LastStep()->StepItem);
    return;
  }
  TfsCustomVariable* item = FindVariable(text, walk.script);
  designator.AddStep(item, buildPos_);
  // Mode 1 needs a class and appends its Create member, so new T(...) calls T.Create.
  if (mode == 1) {
    if (!item->HasRole(fsrClass)) Raise(SClassRequired);
    TfsCustomHelper* create = static_cast<TfsClassVariable*>(item)->FindClassMember("Create");
    if (!create) RaiseNamed(SIdUndeclared, "Create");
    designator.AddStep(create, buildPos_);
  }
  walk.awaitingIndex = IsIndexedProperty(designator.LastStep()->StepItem);
}

void TfsILParser::AddMemberStep(DesignatorWalk& walk, int childIndex, const AnsiString& text,
                                bool index) {
  TfsDesignator& designator = *walk.designator;
  TfsDesignatorItem* previousStep = designator.LastStep();
  TfsCustomVariable* previous = previousStep->StepItem;
  // The node after an indexed property must be "["; the expressions after it become arguments of
  // the property's step. Anything else is reported at the property.
  if (walk.awaitingIndex) {
    // The index values that follow belong to the property itself.
    walk.awaitingIndex = false;
    buildPos_ = previousStep->PosText;
    if (!index) Raise(SIndexRequired);
    return;
  }
  std::uint8_t code = previous->TypeCode;
  AnsiString typeName = previous->TypeText;
  if (code == fvtVariant) {
    // Only variables and constants are read now; the value of anything else (a function, a
    // host method) is known only when it runs.
    Variant value;
    // While the program runs, a parameter holds its caller's value, as a local variable does.
    const bool known =
        building_ ? previous->ReadAtCompileTime(value) : TfsLateKey::CurrentValue(previous, value);
    const TfsLateKey key = TfsLateKey::Of(previous, value);
    if (!known || key.kind == TfsValueKind::Unusable) {
      DeferDesignator(walk);
      return;
    }
    // A run-time build holds only while the value keeps its kind.
    if (!building_) designator.LateKeys.push_back(key);
    if (key.kind == TfsValueKind::String) {
      code = fvtString;
    } else if (key.kind == TfsValueKind::Automation) {
      BuildAutomationSteps(designator, walk.element, childIndex, walk.script);
      walk.automation = true;
      return;
    } else if (key.kind == TfsValueKind::Array) {
      if (!index) Raise(SIndexRequired);
      designator.AddStep(RequiredItem(walk.script, "__ArrayHelper"), buildPos_);
      return;
    } else {
      // An Object value is looked up by its runtime class name, like a declared class.
      typeName = key.objectClass->ClassName();
      code = fvtClass;
    }
  }
  if (code == fvtString) {
    if (!index) Raise(SStringError);
    designator.AddStep(RequiredItem(walk.script, "__StringHelper"), buildPos_);
  } else if (code == fvtClass) {
    TfsClassVariable* cls = walk.script->FindScriptClass(typeName);
    if (!cls) RaiseNamed(SUnknownType, typeName);
    // An index on an object uses the class's default indexed property: list[0] calls it with 0.
    if (index) {
      TfsCustomHelper* defaultIndexed = cls->DefaultIndexed();
      if (!defaultIndexed) {
        AnsiString message(SClassError);
        // The class name replaces the %s of the message.
        message.replace(message.find("%s"), 2, typeName);
        throw Exception(message);
      }
      designator.AddStep(defaultIndexed, buildPos_);
    } else {
      TfsCustomHelper* member = cls->FindClassMember(text);
      if (!member) RaiseNamed(SIdUndeclared, text);
      designator.AddStep(member, buildPos_);
      walk.awaitingIndex = IsIndexedProperty(member);
    }
  } else if (code == fvtArray && previous->LinkedItem) {
    designator.AddStep(previous->LinkedItem, buildPos_);
  } else {
    Raise(SArrayRequired);
  }
}

void TfsILParser::AddFreeStep(DesignatorWalk& walk) {
  SetPosition(walk.element);
  TfsCustomVariable* last = walk.designator->LastStep()->StepItem;
  // delete works on the value of a class or Variant step only.
  if (last->TypeCode != fvtClass && last->TypeCode != fvtVariant) Raise(SClassRequired);
  TfsClassVariable* root = walk.script->FindScriptClass("TObject");
  TfsCustomHelper* free = root ? root->FindClassMember("Free") : nullptr;
  if (!free) RaiseNamed(SIdUndeclared, "Free");
  walk.designator->AddStep(free, buildPos_);
}

namespace {

// The designator class that reads and writes the way the resolved steps say.
std::unique_ptr<TfsDesignator> TypedDesignator(std::unique_ptr<TfsDesignator> designator,
                                               TfsScript* script) {
  std::unique_ptr<TfsDesignator> typed;
  switch (designator->AccessKind) {
  case akVariable:
    typed = std::make_unique<TfsVariableDesignator>(script);
    break;
  case akCharacter:
    typed = std::make_unique<TfsStringDesignator>(script);
    break;
  case akElement:
    typed = std::make_unique<TfsArrayDesignator>(script);
    break;
  default:
    return designator;
  }
  typed->TakeOver(*designator);
  return typed;
}

} // namespace

std::unique_ptr<TfsDesignator> TfsILParser::BuildDesignator(TfsXMLItem* element, TfsScript* script,
                                                            int mode) {
  if (!element || !IsNamed(element, "dsgn")) Raise(SVarRequired);
  SetPosition(element);
  // Mode 0 is a plain designator, 1 a new expression, 2 a delete.
  DesignatorWalk walk{element, script, std::make_unique<TfsDesignator>(script)};
  TfsDesignator& designator = *walk.designator;
  const int count = element->Count();
  for (int i = 0; i < count && !walk.deferred && !walk.automation; ++i) {
    TfsXMLItem* child = element->Items(i);
    SetPosition(child);
    if (IsNamed(child, "addr")) {
      // @Name: the name itself, as text (a procedure assigned to an event).
      if (count != 2) Raise(SVarRequired);
      auto* holder = new TfsStringVariable(AnsiString(), fvtString, "String");
      holder->SetTextValue(element->Items(1)->Prop("text"));
      script->AddScriptItem(AnsiString(), holder);
      designator.AddStep(holder, buildPos_);
      break;
    }
    // An expression is an argument of the step before it; one with no step before it is an error.
    if (IsNamed(child, "expr")) {
      TfsDesignatorItem* last = designator.LastStep();
      if (!last) Raise(SVarRequired);
      last->AddArgument(BuildExpression(child, script).release());
    } else if (IsNamed(child, "node")) {
      const AnsiString text = child->Prop("text");
      if (designator.StepCount() == 0)
        AddFirstStep(walk, text, text == "[", mode);
      else
        AddMemberStep(walk, i, text, text == "[");
    }
  }
  if (designator.StepCount() == 0) Raise(SVarRequired);
  if (walk.awaitingIndex) {
    buildPos_ = designator.LastStep()->PosText;
    Raise(SIndexRequired);
  }
  // A deferred delete gets no Free step here.
  if (mode == 2 && !walk.deferred) AddFreeStep(walk);
  designator.ResolveKind();
  // Runs on deferred designators too, for the steps already found.
  CheckArguments(designator, script);
  // A deferred designator stays of the general kind; its real build happens at run time.
  if (walk.deferred) return std::move(walk.designator);
  return TypedDesignator(std::move(walk.designator), script);
}

void TfsILParser::CheckArguments(TfsDesignator& designator, TfsScript* script) {
  for (int s = 0; s < designator.StepCount(); ++s) {
    TfsDesignatorItem* step = designator.Step(s);
    TfsCustomVariable* item = step->StepItem;
    // Steps that are designators themselves take no argument checks.
    if (item->HasRole(fsrDesignator)) continue;
    buildPos_ = step->PosText;
    const int given = step->ArgumentCount();
    if (given < item->RequiredParamCount()) Raise(SNotEnParams);
    if (given > item->ParamCount()) Raise(STooManyParams);
    // Missing optional arguments become constant expressions of the parameters' defaults: f(a, b =
    // 2) called as f(1) gets 2 appended.
    for (int k = given; k < item->ParamCount(); ++k) {
      auto constant = std::make_unique<TfsExpression>(script);
      constant->PosText = buildPos_;
      constant->PushConstant(item->ParamAt(k)->DefaultArg);
      constant->CloseTree();
      step->AddArgument(constant.release());
    }
    // Only the given arguments are type-checked; the filled defaults were checked where the
    // parameters were declared.
    for (int k = 0; k < given; ++k) {
      TfsParamItem* param = item->ParamAt(k);
      TfsCustomExpression* argument = step->Argument(k);
      CheckTypes(*param, *argument, script);
      // A by-reference parameter needs an argument that is a single designator, variable or
      // parameter, unless the item takes the argument's source itself.
      if (param->ByReference && !item->PassesSource) {
        auto* expression = dynamic_cast<TfsExpression*>(argument);
        TfsCustomVariable* lone = expression ? expression->LoneOperand() : nullptr;
        if (!lone || !(lone->HasRole(fsrDesignator) || lone->HasRole(fsrVariable) ||
                       lone->HasRole(fsrParam)))
          Raise(SVarRequired);
      }
    }
  }
}
