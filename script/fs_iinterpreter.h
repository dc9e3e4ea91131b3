#pragma once
// The script object: one script program with its language, the events through which the host
// supplies "uses" units and follows the run, the result of the last compile and the parent
// script searched for names.
#include "platform/rtl/Components.h"
#include "platform/rtl/Events.h"
#include "platform/rtl/Strings.h"

class TfsScript;

// procedure(Sender: TfsScript; const UnitName: String; var UnitText: String) of object
using TfsGetUnitEvent =
    TEvent<void(TfsScript* Sender, const AnsiString& UnitName, AnsiString& UnitText)>;
// procedure(Sender: TfsScript; const UnitName: String; const SourcePos: String) of object
using TfsRunLineEvent =
    TEvent<void(TfsScript* Sender, const AnsiString& UnitName, const AnsiString& SourcePos)>;

class TfsScript : public TComponent {
  RP_DECLARE_CLASS(TfsScript)
public:
  explicit TfsScript(TComponent* owner);
  ~TfsScript() override;

  // Name of the registered language used by the compiler; "PascalScript" after creation.
  const AnsiString& SyntaxType() const { return syntaxType_; }
  void SetSyntaxType(const AnsiString& value) { syntaxType_ = value; }

  TfsGetUnitEvent OnGetILUnit;
  TfsGetUnitEvent OnGetUnit;
  TfsRunLineEvent OnRunLine;

  // The last compile's error: message (empty = success), "line:col" and the "uses" unit in
  // which it arose (empty for the main text).
  AnsiString CompileErrorText;
  AnsiString CompileErrorPos;
  AnsiString CompileErrorUnit;

  // Searched after this script for names; not owned.
  TfsScript* ParentScript = nullptr;

private:
  AnsiString syntaxType_ = "PascalScript";
};
