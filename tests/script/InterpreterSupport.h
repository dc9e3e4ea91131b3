#pragma once
// Builds script programs straight through the interpreter's objects, as the compiler's back end
// does: expressions from a small token text, designators from step lists, statements by hand.
// Names are resolved when the objects are built, exactly like compiled programs.
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "script/fs_iclasses.h"
#include "script/fs_iexpression.h"
#include "script/fs_iinterpreter.h"
#include "script/fs_isysrtti.h"
#include "script/fs_istatements.h"
#include "script/fs_itools.h"
#include "script/fs_itypes.h"

#include <cctype>
#include <functional>
#include <tuple>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace interp_test {

// The base types, constants and system routines, declared by the system library's own module
// (its handlers keep nothing of the module object).
inline void DeclareBaseTypes(TfsScript& script) {
  TfsSysFunctions declarations(&script);
}

// A variable of a declared type (a string variable for Char and String).
inline TfsCustomVariable* AddVariable(TfsScript& script, const std::string& name,
                                      const std::string& typeName, const Variant& start = Null()) {
  TfsVarType code = TypeCodeOfName(typeName, &script);
  TfsCustomVariable* variable;
  if (code == fvtChar || code == fvtString)
    variable = new TfsStringVariable(name, code, typeName);
  else
    variable = new TfsVariable(name, code, typeName);
  if (!start.IsNull()) variable->WriteValue(start);
  script.AddScriptItem(name, variable);
  return variable;
}

// An array variable a: array[low..high] of typeName with its element helper.
inline TfsCustomVariable* AddArray(TfsScript& script, const std::string& name, std::int32_t low,
                                   std::int32_t high, const std::string& typeName = "Variant") {
  auto* helper = new TfsArrayHelper("", 1, TypeCodeOfName(typeName, &script), typeName);
  script.AddScriptItem("", helper);
  auto* variable = new TfsVariable(name, fvtArray, typeName);
  variable->StoredValue = VarArrayCreate({low, high}, varVariant);
  variable->LinkedItem = helper;
  script.AddScriptItem(name, variable);
  return variable;
}

struct DesignatorStep {
  std::string name;
  std::vector<TfsCustomExpression*> args; // owned by the step once built
};

inline TfsDesignator* Finish(TfsScript& script, std::unique_ptr<TfsDesignator> designator) {
  designator->ResolveKind();
  std::unique_ptr<TfsDesignator> typed;
  switch (designator->AccessKind) {
  case akVariable:
    typed = std::make_unique<TfsVariableDesignator>(&script);
    break;
  case akCharacter:
    typed = std::make_unique<TfsStringDesignator>(&script);
    break;
  case akElement:
    typed = std::make_unique<TfsArrayDesignator>(&script);
    break;
  default:
    return designator.release();
  }
  typed->TakeOver(*designator);
  return typed.release();
}

// A designator over the steps, resolved the way the compiler does it: the first name in the
// script chain, members through the previous item's class, "[...]" (name "[") through the string,
// array or default-property rules. Missing optional arguments get their defaults.
inline TfsDesignator* Dsg(TfsScript& script, std::vector<DesignatorStep> steps) {
  auto designator = std::make_unique<TfsDesignator>(&script);
  TfsCustomVariable* previous = nullptr;
  for (DesignatorStep& wanted : steps) {
    TfsCustomVariable* item = nullptr;
    if (previous == nullptr) {
      item = script.FindScriptItem(wanted.name);
    } else if (previous->TypeCode == fvtString) {
      item = script.FindScriptItem("__StringHelper");
    } else if (previous->TypeCode == fvtArray) {
      item = previous->LinkedItem;
    } else if (previous->TypeCode == fvtVariant) {
      item = script.FindScriptItem("__ArrayHelper");
    } else if (previous->TypeCode == fvtClass) {
      TfsClassVariable* cls = script.FindScriptClass(previous->TypeText);
      if (cls == nullptr) throw std::runtime_error("no class " + previous->TypeText);
      item = wanted.name == "[" ? cls->DefaultIndexed() : cls->FindClassMember(wanted.name);
    }
    if (item == nullptr) throw std::runtime_error("cannot resolve " + wanted.name);
    TfsDesignatorItem* step = designator->AddStep(item, "1:1");
    for (TfsCustomExpression* arg : wanted.args)
      step->AddArgument(arg);
    for (int i = step->ArgumentCount(); i < item->ParamCount(); ++i) {
      if (!item->ParamAt(i)->MayOmit) break;
      auto* fallback = new TfsExpression(&script);
      fallback->PushConstant(item->ParamAt(i)->DefaultArg);
      fallback->CloseTree();
      step->AddArgument(fallback);
    }
    previous = item;
  }
  return Finish(script, std::move(designator));
}

inline TfsDesignator* Dsg(TfsScript& script, const std::string& name,
                          std::vector<TfsCustomExpression*> args = {}) {
  return Dsg(script, std::vector<DesignatorStep>{{name, std::move(args)}});
}

// An expression from a token text: numbers, 'strings', identifiers (one-step designators), $n
// (designators[n], taken over), the operators (including div, mod, and, or, xor, shl, shr, in,
// is), "not", "unminus", "(" and ")". Throws when the tree does not type-check.
inline TfsExpression* Expr(TfsScript& script, std::string_view text,
                           std::vector<TfsDesignator*> designators = {}) {
  auto expression = std::make_unique<TfsExpression>(&script);
  std::size_t i = 0;
  int column = 1;
  auto isWord = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  while (i < text.size()) {
    char c = text[i];
    if (c == ' ') {
      ++i;
      continue;
    }
    expression->PosText = "1:" + std::to_string(++column);
    if (c == '\'') {
      std::size_t end = text.find('\'', i + 1);
      expression->PushConstant(LiteralToVariant(AnsiString(text.substr(i, end - i + 1))));
      i = end + 1;
    } else if (c == '$') {
      std::size_t end = i + 1;
      while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
        ++end;
      expression->PushDesignator(designators.at(std::stoul(std::string(text.substr(i + 1)))));
      i = end;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      std::size_t end = i;
      while (end < text.size() &&
             (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.'))
        ++end;
      expression->PushConstant(LiteralToVariant(AnsiString(text.substr(i, end - i))));
      i = end;
    } else if (isWord(c)) {
      std::size_t end = i;
      while (end < text.size() && isWord(text[end]))
        ++end;
      std::string word(text.substr(i, end - i));
      i = end;
      static const char* const operators[] = {"div", "mod", "and", "or", "xor",     "shl",
                                              "shr", "not", "in",  "is", "unminus", "strcat"};
      bool isOperator = false;
      for (const char* op : operators)
        if (word == op) isOperator = true;
      if (isOperator)
        expression->PushOperator(word);
      else if (word == "nil")
        expression->PushConstant(Variant(0));
      else
        expression->PushDesignator(Dsg(script, word));
    } else {
      std::string op(1, c);
      if (i + 1 < text.size() && ((c == '<' && (text[i + 1] == '=' || text[i + 1] == '>')) ||
                                  (c == '>' && text[i + 1] == '=')))
        op += text[i + 1];
      expression->PushOperator(op);
      i += op.size();
    }
  }
  AnsiString error = expression->CloseTree();
  if (!error.empty()) throw std::runtime_error("Incompatible types at " + error);
  return expression.release();
}

// ---- statements --------------------------------------------------------------------------------
template <class T> T* Add(TfsStatement& list, T* statement) {
  list.AddStatement(statement);
  return statement;
}

inline std::string Pos(int line) {
  return std::to_string(line) + ":1";
}

// target := expression, folded into a compound assignment when the expression allows it.
inline TfsAssignmentStmt* Assign(TfsStatement& list, TfsDesignator* target, TfsExpression* value,
                                 int line = 1) {
  TfsScript& script = *list.OwnerScript;
  AnsiString op = value->FoldSelfAssignment(target);
  TfsAssignmentStmt* statement;
  if (op == "+")
    statement = new TfsAssignPlusStmt(&script, list.CodeUnit, Pos(line));
  else if (op == "-")
    statement = new TfsAssignMinusStmt(&script, list.CodeUnit, Pos(line));
  else if (op == "*")
    statement = new TfsAssignMulStmt(&script, list.CodeUnit, Pos(line));
  else if (op == "/")
    statement = new TfsAssignDivStmt(&script, list.CodeUnit, Pos(line));
  else
    statement = new TfsAssignmentStmt(&script, list.CodeUnit, Pos(line));
  statement->LeftSide.reset(target);
  statement->RightSide.reset(value);
  statement->ResolveSides();
  return Add(list, statement);
}

inline TfsAssignmentStmt* Assign(TfsStatement& list, const std::string& target,
                                 std::string_view value, int line = 1,
                                 std::vector<TfsDesignator*> designators = {}) {
  TfsScript& script = *list.OwnerScript;
  return Assign(list, Dsg(script, target), Expr(script, value, std::move(designators)), line);
}

inline TfsCallStmt* Call(TfsStatement& list, TfsDesignator* callee, int line = 1) {
  auto* statement = new TfsCallStmt(list.OwnerScript, list.CodeUnit, Pos(line));
  statement->Callee.reset(callee);
  return Add(list, statement);
}

// A procedure (hasResult false) or function with parameters "name:Type", "var name:Type" or
// "name:Type=default" (a literal).
inline TfsProcVariable* AddProc(TfsScript& script, const std::string& name,
                                const std::string& resultType, std::vector<std::string> params,
                                bool hasResult = true) {
  auto* proc = new TfsProcVariable(name, TypeCodeOfName(resultType, &script), resultType, &script,
                                   hasResult);
  script.AddScriptItem(name, proc);
  for (std::string text : params) {
    bool byReference = text.rfind("var ", 0) == 0;
    if (byReference) text.erase(0, 4);
    std::size_t colon = text.find(':');
    std::size_t equals = text.find('=');
    std::string paramName = text.substr(0, colon);
    std::string typeName = text.substr(colon + 1, equals == std::string::npos ? std::string::npos
                                                                              : equals - colon - 1);
    auto* param = new TfsParamItem(paramName, TypeCodeOfName(typeName, &script), typeName,
                                   equals != std::string::npos, byReference);
    if (equals != std::string::npos) param->DefaultArg = LiteralToVariant(text.substr(equals + 1));
    proc->AddProcParam(param);
  }
  return proc;
}

inline TfsStatement& Body(TfsProcVariable* proc) {
  return *proc->LocalScript()->MainStatement();
}

// Runs and returns the message of the exception that escaped, "" when none did.
inline std::string RunError(TfsScript& script) {
  try {
    script.RunProgram();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "";
}

} // namespace interp_test
