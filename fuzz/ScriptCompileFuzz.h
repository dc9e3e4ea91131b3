#pragma once
// Harness: the script compiler on one source text in one of the four languages. The text is
// compiled into a program of the interpreter (syntax tree and program objects) against the
// global unit, as a price script is; it is never run. "uses"/"import" units come from a fixed
// text, never from the file system.
#include "fuzz/FuzzInput.h"
#include "script/fs_iinterpreter.h"
#include "script/fs_iunits.h"

#include <array>

namespace fuzz {

inline constexpr std::array<const char*, 4> ScriptLanguages = {"PascalScript", "C++Script",
                                                               "JScript", "BasicScript"};

// The first byte chooses the language, the rest is the source text.
inline void ScriptCompileOne(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    UseScriptEngineUnits();
    return GlobalScriptUnit() != nullptr;
  }();
  (void)ready;
  InputReader input(data, size);
  const std::size_t language = input.Byte() % ScriptLanguages.size();
  const AnsiString source = input.Rest();
  auto compile = [&] {
    TfsScript script(nullptr);
    script.ParentScript = GlobalScriptUnit();
    script.SetSyntaxType(ScriptLanguages[language]);
    script.OnGetUnit =
        TfsGetUnitEvent(nullptr, [](TfsScript*, const AnsiString& name, AnsiString& text) {
          // An unknown unit (an empty text) for every other name, a small one for the rest.
          if (name.size() % 2 == 0) text = "var UnitValue;";
        });
    script.Lines()->SetText(source);
    // Source errors go into the error fields; nothing is raised for a known language.
    const bool compiled = script.CompileSource();
    if (compiled)
      Require(script.CompileErrorText.empty(), "compiled with an error text");
    else
      Require(!script.CompileErrorText.empty(), "failed without an error text");
    // A second compile of the same script starts from a clean program and ends alike.
    const AnsiString error = script.CompileErrorText + "@" + script.CompileErrorPos;
    script.ClearScriptProgram();
    Require(script.CompileSource() == compiled, "second compile ends otherwise");
    Require(script.CompileErrorText + "@" + script.CompileErrorPos == error,
            "second compile reports another error");
  };
  RunOnLargeStack(std::size_t(512) << 20, compile);
}

} // namespace fuzz
