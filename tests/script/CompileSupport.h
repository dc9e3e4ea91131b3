#pragma once
// Compiles a source text to a syntax tree and describes the outcome in one line, so that table
// tests can compare whole trees.
#include "platform/rtl/Exceptions.h"
#include "script/fs_iilparser.h"
#include "script/fs_iinterpreter.h"
#include "script/fs_xml.h"

#include <string>

namespace script_test {

// An element as an S-expression without positions: leaves as name:text, other elements as
// (name children...). The grammar's types element at the end of a program is left out.
inline std::string Shape(const TfsXMLItem* item) {
  std::string text = item->Prop("text");
  if (item->Count() == 0 && !text.empty()) return item->Name + ":" + text;
  std::string result = "(" + item->Name;
  for (int i = 0; i < item->Count(); ++i) {
    const TfsXMLItem* child = item->Items(i);
    if (child->Name == "types" && item->Parent() == nullptr) continue;
    result += " " + Shape(child);
  }
  return result + ")";
}

// The program's children as S-expressions separated by blanks.
inline std::string ProgramShape(const TfsXMLItem* program) {
  std::string result;
  for (int i = 0; i < program->Count(); ++i) {
    if (program->Items(i)->Name == "types") continue;
    if (!result.empty()) result += ' ';
    result += Shape(program->Items(i));
  }
  return result;
}

struct Outcome {
  bool ok = false;
  std::string tree;  // ProgramShape on success
  std::string error; // "message@line:col" (and "@unit" when a unit failed) on failure
};

inline Outcome Compile(const std::string& language, const std::string& source,
                       TfsScript* script = nullptr) {
  TfsScript own(nullptr);
  if (!script) script = &own;
  TfsILParser parser(script);
  parser.UseGrammar(language);
  Outcome outcome;
  outcome.ok = parser.SourceToIL(source);
  if (outcome.ok) {
    outcome.tree = ProgramShape(parser.SyntaxTree().Root());
  } else {
    outcome.error = script->CompileErrorText + "@" + script->CompileErrorPos;
    if (!script->CompileErrorUnit.empty()) outcome.error += "@" + script->CompileErrorUnit;
  }
  return outcome;
}

// "tree" on success, "!message@pos" on failure: one string for table expectations.
inline std::string Result(const std::string& language, const std::string& source,
                          TfsScript* script = nullptr) {
  Outcome o = Compile(language, source, script);
  return o.ok ? o.tree : "!" + o.error;
}

} // namespace script_test
