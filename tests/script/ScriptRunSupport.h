#pragma once
// Runs programs (UTF-8 here, 1252 for the engine; PascalScript unless a language is named) with
// GlobalScriptUnit as their parent; the programs report values through Check(Value).
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringLists.h"
#include "platform/rtl/Variant.h"
#include "script/fs_iclasses.h"
#include "script/fs_iinterpreter.h"

#include <functional>
#include <string>
#include <vector>

namespace script_test {

struct ScriptOutcome {
  // "compile: message@line:col" or "Class: message" of the run-time error; empty after a run.
  std::string error;
  std::vector<Variant> values; // what the script passed to Check, in order
};

// declare adds host objects before the compile.
inline ScriptOutcome RunScriptIn(const AnsiString& language, const std::string& source,
                                 const std::function<void(TfsScript&)>& declare = nullptr) {
  ScriptOutcome outcome;
  TfsScript script(nullptr);
  script.SetSyntaxType(language);
  script.ParentScript = GlobalScriptUnit();
  script.DeclareScriptMethod("procedure Check(const Value: Variant)",
                             [&outcome](TObject*, TClass, const AnsiString&, Variant& args) {
                               outcome.values.push_back(args.ArrayData().Items[0]);
                               return Variant(0);
                             });
  if (declare) declare(script);
  TStringList lines;
  lines.SetText(Utf8ToAnsi(source));
  script.SetLines(&lines);
  if (!script.CompileSource()) {
    outcome.error = "compile: " + AnsiToUtf8(script.CompileErrorText) + "@" +
                    AnsiToUtf8(script.CompileErrorPos);
    return outcome;
  }
  try {
    script.RunProgram();
  } catch (const Exception& e) {
    outcome.error = std::string(e.ClassName()) + ": " + AnsiToUtf8(e.Message());
  }
  return outcome;
}

inline ScriptOutcome RunScript(const std::string& source,
                               const std::function<void(TfsScript&)>& declare = nullptr) {
  return RunScriptIn("PascalScript", source, declare);
}

} // namespace script_test
