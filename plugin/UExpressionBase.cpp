#include "plugin/UExpressionBase.h"

#include "common/FileRoutines.h"
#include "common/TextRoutines.h"
#include "common/MonitorPlacement.h"
#include "common/uUserMode.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Handles.h"
#include "platform/ui/Forms.h"
#include "platform/ui/WindowBudget.h"
#include "plugin/UScriptTables.h"
#include "script/bindings/fs_iformsrtti.h"
#include "script/bindings/fs_igraphicsrtti.h"
#include "script/bindings/fs_iguiunits.h"
#include "script/fs_ibasic.h"
#include "script/fs_iclassesrtti.h"
#include "script/fs_icpp.h"
#include "script/fs_iinterpreter.h"
#include "script/fs_ijs.h"
#include "script/fs_ipascal.h"

#include <QtCore/QCoreApplication>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace {

// The engine's marker components, in creation order: a host places them to state which bindings
// and languages it wants; they carry no behaviour. (The graphics and forms bindings' markers
// join as plain components until those binding units exist.)
struct EngineComponent {
  const char* Name;
  TComponent* (*Create)(TComponent* owner);
};
template <class T> TComponent* CreateComponent(TComponent* owner) {
  return new T(owner);
}
const EngineComponent kEngineComponents[] = {
    {"frClassesRTTI1", CreateComponent<TfsClassesRTTI>},
    {"frGraphicsRTTI1", CreateComponent<TfsGraphicsRTTI>},
    {"frFormsRTTI1", CreateComponent<TfsFormsRTTI>},
    {"fsPascal1", CreateComponent<TfsPascal>},
    {"fsCPP1", CreateComponent<TfsCPP>},
    {"fsJScript1", CreateComponent<TfsJScript>},
    {"fsBasic1", CreateComponent<TfsBasic>},
};

// The application's message processing, once. Without an application, or before Qt runs, no
// window of this process exists and nothing can be pending; starting Qt only to look would cost
// the first price call more than all the rest of its work.
void ProcessPendingMessages() {
  if (QCoreApplication::instance() == nullptr) return;
  if (TApplication* application = ExistingApplication()) application->ProcessMessages();
}

// True when a step of the path is "..".
bool HasParentStep(const AnsiString& path) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find_first_of("\\/", start);
    if (path.compare(start, end == AnsiString::npos ? AnsiString::npos : end - start, "..") == 0)
      return true;
    if (end == AnsiString::npos) return false;
    start = end + 1;
  }
}

// The most seconds of its own time a price script may run ("Script.TimeLimit"; 0 or less: no
// limit), as the engine's milliseconds.
int ReadScriptTimeLimit() {
  const std::int64_t seconds = ReadUserInteger("Script.TimeLimit", 60);
  if (seconds <= 0) return 0;
  return static_cast<int>(std::min<std::int64_t>(seconds * 1000, INT32_MAX));
}

// The same, read again only when the settings file is another or has changed since (its time or
// size): reading the file would cost a price call more than compiling and running a short script,
// and a changed setting still holds from the next call on.
int ScriptTimeLimit() {
  struct FileState {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    bool Same(const FileState& other) const {
      return path == other.path && device == other.device && inode == other.inode &&
             size == other.size && modified.tv_sec == other.modified.tv_sec &&
             modified.tv_nsec == other.modified.tv_nsec;
    }
  };
  auto stateNow = [](FileState& state) {
    state.path = ToNativePath(UserSettingsFile(AnsiString()));
    struct stat info;
    if (stat(state.path.c_str(), &info) != 0) return false;
    state.device = info.st_dev;
    state.inode = info.st_ino;
    state.size = info.st_size;
    state.modified = info.st_mtim;
    return true;
  };
  static FileState cachedState;
  static int cachedLimit = -1;
  FileState now;
  if (cachedLimit >= 0 && stateNow(now) && now.Same(cachedState)) return cachedLimit;
  const int limit = ReadScriptTimeLimit();
  // Taken after the read, which may have written the default into the file.
  if (stateNow(now)) {
    cachedState = std::move(now);
    cachedLimit = limit;
  } else {
    cachedLimit = -1;
  }
  return limit;
}

// What the windows of a run cost: modal dialogs the script shows wait for the user, so their
// time is not the script's; the pixels of the windows it sizes are its memory.
class ScriptWindowsHooks {
public:
  ScriptWindowsHooks()
      : previousWait_(std::move(ui_hooks::ModalLoopChanged)),
        previousBuffers_(std::move(ui_hooks::WindowBuffersSized)) {
    ui_hooks::ModalLoopChanged = [](bool started) {
      if (started)
        TfsScript::PauseRunClock();
      else
        TfsScript::ResumeRunClock();
    };
    ui_hooks::WindowBuffersSized = [](std::uint64_t bytes) {
      fs_runtime::ChargeRunMemory(static_cast<std::size_t>(bytes));
    };
  }
  ~ScriptWindowsHooks() {
    ui_hooks::ModalLoopChanged = std::move(previousWait_);
    ui_hooks::WindowBuffersSized = std::move(previousBuffers_);
  }
  ScriptWindowsHooks(const ScriptWindowsHooks&) = delete;
  ScriptWindowsHooks& operator=(const ScriptWindowsHooks&) = delete;

private:
  std::function<void(bool)> previousWait_;
  std::function<void(std::uint64_t)> previousBuffers_;
};
} // namespace

RP_IMPLEMENT_CLASS(TExpressionBase, TComponent) {}

TExpressionBase::TExpressionBase(TComponent* owner)
    : TComponent(owner), workList_(std::make_unique<TStringList>()) {
  fsScript_ = new TfsScript(this);
  fsScript_->SetName("fsScript");
  fsScript_->SetSyntaxType("PascalScript");
  for (const EngineComponent& component : kEngineComponents)
    component.Create(this)->SetName(component.Name);
  UseScriptGuiUnits();
}

TExpressionBase::~TExpressionBase() {
  // The engine goes before the work list, as the system freed them.
  DestroyComponents();
  fsScript_ = nullptr;
}

TExpressionBaseResult TExpressionBase::RunExpression() {
  workList_->Assign(RequestList);
  ReadScriptInputs();
  AnsiString script;
  ReadScriptText(script);
  const AnsiString price = RequestList->Values("PRICE");
  RequestList->Clear();
  RequestList->SetValues("PRICE", price);
  TExpressionBaseResult result;
  RunScriptText(script, result);
  return result;
}

void TExpressionBase::ReadScriptInputs() {
  for (TSetupA& row : ScriptInputTable())
    row.InputValue = BrToLineBreaks(RequestList->Values(row.RequestKey), kBr);
  ScriptInputTable()[PriceRow].InputValue = BrToLineBreaks(RequestList->Values("PRICE"), kBr);
  for (TSetupA& row : ScriptExtraInputTable())
    row.InputValue = BrToLineBreaks(RequestList->Values(row.RequestKey), kBr);
}

bool TExpressionBase::ReadScriptText(AnsiString& script) {
  script = BrToLineBreaks(RequestList->Values("EXPRESSION"), kBr);
  static const AnsiString kLink = "{file://";
  const std::size_t link = script.find(kLink);
  if (link == AnsiString::npos) return false;
  const std::size_t start = link + kLink.size();
  const std::size_t close = script.find('}', start);
  const AnsiString name =
      script.substr(start, close == AnsiString::npos ? AnsiString::npos : close - start);
  // A relative name means a stored template and nothing else. The system first tried it
  // against the host's working folder, so an unrelated file there could run as the price script.
  // For the same reason a relative name may not step out of the template folder, and without a
  // data folder there are no templates at all.
  AnsiString fileName = name;
  if (!IsAbsolutePath(name)) {
    if (HasParentStep(name)) return false;
    const AnsiString folder = TemplateFolder();
    if (folder.empty()) return false;
    fileName = folder + name;
  }
  // A pipe or a device of that name would block the call for good: only a plain file is a
  // template.
  if (!IsRegularFile(fileName)) return false;
  TStringList templateLines;
  templateLines.LoadFromFile(fileName);
  workList_->Assign(&templateLines);
  script = BrToLineBreaks(templateLines.Values("EXPRESSION"), kBr);
  return true;
}

AnsiString TExpressionBase::TemplateFolder() {
  if (connectPathCache_.empty()) connectPathCache_ = RequestList->Values("ConnectPath");
  // Without a data folder the system made the folder below the host's working folder.
  if (connectPathCache_.empty()) return AnsiString();
  const AnsiString folder = AddTrailingBackslash(connectPathCache_) + "Quorvel001_Templates\\";
  if (!DirectoryExists(folder) && !ForceDirectories(folder))
    throw EInOutError(Utf8ToAnsi("Verzeichnis kann nicht erstellt werden: ") + folder);
  return folder;
}

namespace {
// A failure inside the compile (a unit named in "uses" that cannot be read) is the compile's
// error like any other: it left the compile as an exception, and the price call answered False
// without saying why.
bool CompileReportingFileErrors(TfsScript& script) {
  try {
    return script.CompileSource();
  } catch (const Exception& e) {
    script.CompileErrorText = e.Message();
    script.CompileErrorPos.clear();
    return false;
  }
}
} // namespace

namespace {
// True when the text holds a word that brings in a unit in one of the languages ("uses", and
// "import"/"imports" or "#include" after a language switch) anywhere, in a comment or a string
// as well: what a unit's file holds is read at every build.
bool MayNameUnits(const AnsiString& text) {
  static constexpr std::string_view kWords[] = {"uses", "import", "include"};
  return std::any_of(std::begin(kWords), std::end(kWords), [&text](std::string_view word) {
    return std::search(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
             return static_cast<char>(a | 0x20) == b;
           }) != text.end();
  });
}
} // namespace

// The field tables name the variables: should they be filled anew with other names, the kept
// program is no longer theirs.
bool TExpressionBase::RestoreKeptProgram(const AnsiString& scriptText) {
  TfsScript& script = *fsScript_;
  if (!keepProgram_ || !programKept_ || scriptText != keptText_ ||
      script.SyntaxType() != "PascalScript" || script.ParentScript != GlobalScriptUnit() ||
      !std::all_of(
          keptInputs_.begin(), keptInputs_.end(),
          [](const auto& input) { return input.first->ItemName() == input.second->VarName; }) ||
      !script.RestoreProgramState())
    return false;
  for (const auto& [item, row] : keptInputs_)
    item->WriteValue(Variant(row->InputValue));
  return true;
}

void TExpressionBase::RunScriptText(const AnsiString& scriptText, TExpressionBaseResult& result) {
  result.ErrorText.clear();
  TfsScript& script = *fsScript_;
  if (RestoreKeptProgram(scriptText)) {
    script.SetTimeLimit(ScriptTimeLimit());
    result.Success = true;
    RunCompiledProgram(result);
    return;
  }
  programKept_ = false;
  keptInputs_.clear();
  script.ClearScriptProgram();
  script.Lines()->SetText(scriptText);
  script.SetSyntaxType("PascalScript");
  script.ParentScript = GlobalScriptUnit();
  script.SetTimeLimit(ScriptTimeLimit());

  // The engine keeps the first value of a name declared twice, so only the variable a
  // declaration made takes the row's value again when the program is kept.
  const auto declareVariable = [&](const TSetupA& row) {
    const bool makesItem = keepProgram_ && script.FindScriptItem(row.VarName) == nullptr;
    script.DeclareScriptVariable(row.VarName, row.VarType, Variant(row.InputValue));
    if (makesItem)
      if (TfsCustomVariable* item = script.FindLocalScriptItem(row.VarName))
        keptInputs_.emplace_back(item, &row);
  };
  for (const TSetupA& row : ScriptInputTable())
    if (!row.VarName.empty()) declareVariable(row);
  for (const TSetupA& row : ScriptExtraInputTable())
    declareVariable(row);

  script.DeclareScriptMethod(
      OutPutDeclaration,
      [this](TObject*, TClass, const AnsiString&, Variant& args) { return HandleOutPut(args); });
  for (int index = 0; index < ScriptInputRows; ++index) {
    const TSetupA& row = ScriptInputTable()[static_cast<std::size_t>(index)];
    if (!row.VarName.empty()) script.DeclareScriptConst(row.ConstName, "Integer", Variant(index));
  }
  script.DeclareScriptMethod(GetCellProtectDeclaration,
                             [this](TObject*, TClass, const AnsiString&, Variant& args) {
                               return HandleGetCellProtect(args);
                             });
  for (int index = 0; index < CellProtectRows; ++index)
    script.DeclareScriptConst(CellProtectTable()[static_cast<std::size_t>(index)].ConstName,
                              "Integer", Variant(index));
  script.DeclareScriptMethod(Move2MultiMonDeclaration,
                             [this](TObject*, TClass, const AnsiString&, Variant& args) {
                               return HandleMove2MultiMon(args);
                             });
  RegisterExtraFunctions();

  result.Success = true;
  if (CompileReportingFileErrors(script)) {
    // The values of a String variable never steer the build (a Variant's may), so new values
    // of the order-line variables keep the program valid.
    const bool keepable =
        keepProgram_ && !MayNameUnits(scriptText) &&
        std::all_of(keptInputs_.begin(), keptInputs_.end(),
                    [](const auto& input) { return input.first->TypeCode == fvtString; });
    if (keepable) {
      script.KeepProgramState();
      keptText_ = scriptText;
    }
    RunCompiledProgram(result);
    // A run that ended in an error may have left the program anywhere: the next one builds anew.
    programKept_ = keepable && result.ErrorText.empty();
  } else {
    result.Success = false;
    result.ErrorText = script.CompileErrorUnit.empty()
                           ? script.CompileErrorText
                           : script.CompileErrorUnit + ": " + script.CompileErrorText;
  }
}

void TExpressionBase::RunCompiledProgram(TExpressionBaseResult& result) {
  TfsScript& script = *fsScript_;
  // Cleared first, so that a run left by anything (caught or not) never leaves its program kept.
  const bool kept = std::exchange(programKept_, false);
  // Pending paint and input messages go through once, so the host can repaint before a
  // script that may run for a while (or open dialogs) starts.
  ProcessPendingMessages();
  ScriptWindowsHooks windowsHooks;
  try {
    script.RunProgram();
  } catch (const Exception& e) {
    result.ErrorText =
        e.Message() + "\r\n" + script.CompileErrorUnit + "\r\n" + script.CompileErrorText;
  }
  programKept_ = kept && result.ErrorText.empty();
}

Variant TExpressionBase::HandleOutPut(Variant& args) {
  const std::int32_t selector = ScriptArgument(args, 1).AsInteger();
  DispatchOutput(ScriptArgument(args, 0).AsString(), selector);
  return Variant();
}

void TExpressionBase::DispatchOutput(const AnsiString& value, int selector) {
  const auto unsignedSelector = static_cast<unsigned>(selector);
  if (unsignedSelector < static_cast<unsigned>(ScriptInputRows) &&
      unsignedSelector != static_cast<unsigned>(ScriptTextRow))
    EmitOutput(value, selector);
}

Variant TExpressionBase::HandleGetCellProtect(Variant& args) {
  return Variant(CellProtectText(ScriptArgument(args, 0).AsInteger()));
}

AnsiString TExpressionBase::CellProtectText(int selector) {
  static const char* const texts[CellProtectRows] = {
      "READONLYCOL-Stueck=1 ",       "READONLYCOL-Einzelbetrag=1 ", "READONLYCOL-Einheit=1 ",
      "READONLYCOL-Bezeichnung1=1 ", "READONLYCOL-Bezeichnung2=1 ", "READONLYCOL-Artikelnummer=1 ",
      "READONLYCOL-Seriennummer=1 ", "READONLYCOL-BestellNummer=1 "};
  if (selector < 0 || selector >= CellProtectRows) return AnsiString();
  return texts[selector];
}

Variant TExpressionBase::HandleMove2MultiMon(Variant& args) {
  // Objects travel as handles; nil or a dead handle is the script's own error.
  auto* form = HandleToObjectAs<TCustomForm>(
      static_cast<TObjectHandle>(ScriptArgument(args, 0).AsInteger()));
  if (form != nullptr) PlaceFormOnMonitor(form, true);
  return Variant();
}

void TExpressionBase::RegisterExtraFunctions() {}

void TExpressionBase::EmitOutput(const AnsiString& value, int index) {
  if (OnScriptOutput.Assigned()) OnScriptOutput(value, index);
}
