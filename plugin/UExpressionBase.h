#pragma once
// The price-script runner: turns one request list into one run of the article's price script.
// It reads the order-line fields into the field tables, finds the script (in the request, or in a
// stored template the request links to), prepares a fresh program in its own engine with the
// order-line variables, the selector constants and three functions, compiles it and runs it.
// Outputs leave through EmitOutput, which the price exports and the setup dialog each use in
// their own way.
#include "platform/rtl/Components.h"
#include "platform/rtl/Events.h"
#include "platform/rtl/StringLists.h"
#include "platform/rtl/Variant.h"

#include <memory>
#include <utility>
#include <vector>

class TfsScript;
class TfsCustomVariable;
struct TSetupA;

// The outcome of one run: Success is False only when the script did not compile; ErrorText holds
// the compile error or the text of an exception raised while the program ran.
struct TExpressionBaseResult {
  bool Success = false;
  AnsiString ErrorText;
};

using TScriptOutputEvent = TEvent<void(const AnsiString& Value, int Index)>;

// Stands for a line break inside a request value (requests are one line per key).
inline const AnsiString kBr = "<br>";

// One argument of the arguments a declared script function receives.
inline Variant ScriptArgument(const Variant& args, int index) {
  return args.GetElement({index});
}

class TExpressionBase : public TComponent {
  RP_DECLARE_CLASS(TExpressionBase)
public:
  explicit TExpressionBase(TComponent* owner);
  ~TExpressionBase() override;

  // The engine instance ("fsScript", PascalScript), owned by this component.
  TfsScript* fsScript() const { return fsScript_; }
  // The caller's request list; receives the outputs; never freed here.
  TStrings* RequestList = nullptr;
  // A copy of the request made at the start of each run, or the lines of a linked template; the
  // grid-price functions read their inputs from it.
  TStringList* WorkList() const { return workList_.get(); }
  // Fired by the base EmitOutput; the setup dialog sets it.
  TScriptOutputEvent OnScriptOutput;

  // One full run on RequestList. The system dropped the result; the price exports look at it so
  // that a run that ended in an error never reports its partial output as an answer.
  TExpressionBaseResult RunExpression();
  // Prepares, compiles and runs the given text.
  void RunScriptText(const AnsiString& scriptText, TExpressionBaseResult& result);
  // From now on a program that compiled and ran without an error is kept for the next run of the
  // same text: that run puts back the values the build gave every variable, gives the order-line
  // variables their new values and runs it again, instead of building it afresh. Only for a runner
  // whose declarations are the same on every run (the extra hook's included); a text that names
  // units ("uses") is built afresh every time, since their files may change.
  void KeepProgramBetweenRuns() { keepProgram_ = true; }
  // The ConnectPath cache goes, so that a runner serving one call after another reads it again.
  void ForgetConnectPath() { connectPathCache_.clear(); }
  // ConnectPath (read once per object) + "Quorvel001_Templates\", created when missing; empty
  // (and nothing created) without a ConnectPath. Raises when the folder cannot be created.
  AnsiString TemplateFolder();
  // Fills the tables' InputValue fields from RequestList (the setup dialog calls it before each
  // test run).
  virtual void ReadScriptInputs();
  // The filter between the script's OutPut and EmitOutput: selectors 0..10 except 2 pass.
  void DispatchOutput(const AnsiString& value, int selector);
  // "READONLYCOL-<column>=1 " for the selectors 0..7, else empty.
  static AnsiString CellProtectText(int selector);

  // The declaration texts handed to the engine exactly as they are.
  static constexpr const char* OutPutDeclaration =
      "procedure OutPut(s: String ; OutType : Integer)";
  static constexpr const char* GetCellProtectDeclaration =
      "function GetCellProtect( OutType : Integer) : string";
  static constexpr const char* Move2MultiMonDeclaration = "Procedure  Move2MultiMon(AForm: TForm)";

protected:
  // Script handlers: Args is the call's argument array from index 0.
  virtual Variant HandleOutPut(Variant& args);
  virtual Variant HandleGetCellProtect(Variant& args);
  // Hook called just before compiling; the grid-price runner declares its functions here.
  virtual void RegisterExtraFunctions();
  // Delivers one accepted output.
  virtual void EmitOutput(const AnsiString& value, int index);
  // Finds the script text; True when a linked template was loaded.
  virtual bool ReadScriptText(AnsiString& script);
  Variant HandleMove2MultiMon(Variant& args);

private:
  // Puts a kept program of this text back to its state after building; False when there is none.
  bool RestoreKeptProgram(const AnsiString& scriptText);
  void RunCompiledProgram(TExpressionBaseResult& result);

  TfsScript* fsScript_ = nullptr; // owned as a component
  std::unique_ptr<TStringList> workList_;
  AnsiString connectPathCache_;
  bool keepProgram_ = false;
  // The kept program's text, and the order-line variables its declarations made with the table
  // row each takes its value from (a name declared twice kept its first value, as the engine
  // does).
  bool programKept_ = false;
  AnsiString keptText_;
  std::vector<std::pair<TfsCustomVariable*, const TSetupA*>> keptInputs_;
};
