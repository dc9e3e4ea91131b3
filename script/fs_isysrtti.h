#pragma once
// The base vocabulary of every script: type names, the constants True, False, nil and Null, the
// variant-kind constants, the two indexing helpers, the system functions (TfsSysFunctions) and
// the maths functions (TfsMathFunctions). Both modules are the first two entries of the binding
// module list, so they are installed into GlobalScriptUnit before any class binding and price
// scripts reach them through their ParentScript.
#include "platform/rtl/Strings.h"
#include "script/fs_iinterpreter.h"

#include <functional>

class TfsSysFunctions : public TfsRTTIModule {
public:
  explicit TfsSysFunctions(TfsScript* script);
  ~TfsSysFunctions() override;

  // The category texts, in the order the module holds them.
  static constexpr const char* Categories[] = {"ctString", "ctDate", "ctConv",
                                               "ctFormat", "ctMath", "ctOther"};
};

class TfsMathFunctions : public TfsRTTIModule {
public:
  explicit TfsMathFunctions(TfsScript* script);
  ~TfsMathFunctions() override;
};

// ShowMessage shows a modal message box, which lives in the user-interface layer; the engine
// itself draws nothing. The layer (or a host such as a command-line tool) installs the routine
// that shows the text; an empty function restores the default, which raises "ShowMessage is not
// available" so that a script never waits for a box nobody can see.
using TfsShowMessageHandler = std::function<void(const AnsiString& text)>;
void SetScriptShowMessageHandler(TfsShowMessageHandler handler);

// The platform's edit-mask formatting: Value (without literals when the mask's second field is
// "0", else with them) laid into the mask's positions, missing positions as blanks.
AnsiString FormatMaskText(const AnsiString& editMask, const AnsiString& value);

// NameCase: the locale-aware lower case, then the first character and every character right
// after a blank in upper case.
AnsiString NameCase(const AnsiString& text);
