// scriptrun [--language NAME] FILE [ARGS...]
//
// Compiles a script file against GlobalScriptUnit and runs it: the developer's way to try the
// engine and the way the benchmarks run their script programs. FILE is Windows-1252 text. The
// script gets WriteLn and Write (the value's text, as UTF-8 on standard output), ParamStr and
// ParamCount (ARGS, ParamStr(0) being FILE); ShowMessage prints its text like WriteLn.
//
// Forms the script shows modally are answered by the rules file named in RASTERPREISE_DRIVE (the
// GUI layer's modal driver); without a display and without rules every such form is closed with
// Cancel and reported on standard error, as pricehost does, instead of waiting for ever.
//
// Exit code 0 after a run; 1 when the script does not compile ("UNIT:LINE:COL: MESSAGE" on
// standard error, without "UNIT:" for the main text); 2 when it stops with a run-time error (the
// message with the position of the statement that was running).
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringLists.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/ModalDriver.h"
#include "script/bindings/fs_iextctrlsrtti.h"
#include "script/bindings/fs_iformsrtti.h"
#include "script/bindings/fs_igraphicsrtti.h"
#include "script/bindings/fs_iguiunits.h"
#include "script/fs_iclassesrtti.h"
#include "script/fs_iinterpreter.h"
#include "script/fs_isysrtti.h"
#include "tools/support/ToolUsage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRunOk = 0;
constexpr int kCompileError = 1;
constexpr int kRunError = 2;

void PrintError(const std::string& text) {
  std::fflush(stdout);
  std::fputs(text.c_str(), stderr);
  std::fputc('\n', stderr);
}

void WriteText(const Variant& value, bool newLine) {
  const std::string text = AnsiToUtf8(VarToStr(value));
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (newLine) std::fputc('\n', stdout);
}

// Line ends become CR LF whatever the file used, as the engine's sources have them.
AnsiString WithCrLf(const std::string& bytes) {
  AnsiString text;
  text.reserve(bytes.size() + bytes.size() / 32);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) text += '\r';
    text += bytes[i];
  }
  return text;
}

// "UNIT:" before a position when the unit has a name.
std::string Located(const AnsiString& unit, const AnsiString& position, const AnsiString& text) {
  std::string result;
  if (!unit.empty()) result += AnsiToUtf8(unit) + ":";
  if (!position.empty()) result += AnsiToUtf8(position) + ": ";
  return result + AnsiToUtf8(text);
}

int Usage(bool asked = false) {
  return PrintUsage("usage: scriptrun [--language NAME] FILE [ARGS...]\n", asked, kCompileError);
}

} // namespace

int main(int argc, char** argv) {
  // Before the buffer below: it dies with main, before the exit's flush.
  if (AsksForHelp(argc, argv)) return Usage(true);
  std::vector<char> outputBuffer(1 << 16);
  std::setvbuf(stdout, outputBuffer.data(), _IOFBF, outputBuffer.size());

  AnsiString language = "PascalScript";
  int argIndex = 1;
  if (argIndex < argc && std::strcmp(argv[argIndex], "--language") == 0) {
    if (argIndex + 1 >= argc) return Usage();
    language = Utf8ToAnsi(argv[argIndex + 1]);
    argIndex += 2;
  }
  if (argIndex >= argc) return Usage();
  const std::string fileName = argv[argIndex];
  std::vector<AnsiString> params;
  for (int i = argIndex; i < argc; ++i)
    params.push_back(Utf8ToAnsi(argv[i]));

  std::ifstream file(fileName, std::ios::binary);
  if (!file) {
    PrintError(fileName + ": cannot be read");
    return kCompileError;
  }
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

  // The host's way to ask for the bindings (and to link them into this program).
  TfsClassesRTTI classesRtti(nullptr);
  TfsGraphicsRTTI graphicsRtti(nullptr);
  TfsFormsRTTI formsRtti(nullptr);
  TfsExtCtrlsRTTI extCtrlsRtti(nullptr);
  UseScriptGuiUnits();
  SetScriptShowMessageHandler([](const AnsiString& text) { WriteText(Variant(text), true); });
  std::unique_ptr<TModalDriver> driver;
  try {
    driver = TModalDriver::InstallFromEnvironment();
  } catch (const Exception& e) {
    PrintError("rules file: " + AnsiToUtf8(e.Message()));
    return kCompileError;
  }
  // Nobody can see, let alone answer, a form without a display.
  if (driver == nullptr && std::getenv("DISPLAY") == nullptr &&
      std::getenv("WAYLAND_DISPLAY") == nullptr) {
    driver = TModalDriver::FromText("");
    driver->Install();
  }

  int exitCode = kRunOk;
  try {
    TfsScript script(nullptr);
    script.ParentScript = GlobalScriptUnit();
    script.SetSyntaxType(language);
    script.DeclareScriptMethod("procedure WriteLn(const Text: Variant)",
                               [](TObject*, TClass, const AnsiString&, Variant& args) {
                                 WriteText(args.ArrayData().Items[0], true);
                                 return Variant(0);
                               });
    script.DeclareScriptMethod("procedure Write(const Text: Variant)",
                               [](TObject*, TClass, const AnsiString&, Variant& args) {
                                 WriteText(args.ArrayData().Items[0], false);
                                 return Variant(0);
                               });
    script.DeclareScriptMethod("function ParamStr(Index: Integer): String",
                               [&params](TObject*, TClass, const AnsiString&, Variant& args) {
                                 const std::int32_t index = args.ArrayData().Items[0].AsInteger();
                                 if (index < 0 || index >= static_cast<std::int32_t>(params.size()))
                                   return Variant(AnsiString());
                                 return Variant(params[static_cast<std::size_t>(index)]);
                               });
    script.DeclareScriptMethod("function ParamCount: Integer",
                               [&params](TObject*, TClass, const AnsiString&, Variant&) {
                                 return Variant(static_cast<std::int32_t>(params.size()) - 1);
                               });

    TStringList source;
    source.SetText(WithCrLf(bytes));
    script.SetLines(&source);

    bool compiled = false;
    try {
      compiled = script.CompileSource();
    } catch (const Exception& e) {
      // An unknown language, a broken grammar or an unreadable unit.
      PrintError(AnsiToUtf8(e.Message()));
      return kCompileError;
    }
    if (!compiled) {
      PrintError(Located(script.CompileErrorUnit, script.CompileErrorPos, script.CompileErrorText));
      return kCompileError;
    }

    // The engine reports no position with run-time errors; the script keeps the position of the
    // statement that was running.
    try {
      script.RunProgram();
    } catch (const Exception& e) {
      PrintError(Located(script.LastRunUnit(), script.LastRunPos(), e.Message()));
      exitCode = kRunError;
    } catch (const std::exception& e) {
      PrintError(Located(script.LastRunUnit(), script.LastRunPos(), e.what()));
      exitCode = kRunError;
    }
  } catch (const Exception& e) {
    PrintError(AnsiToUtf8(e.Message()));
    exitCode = kRunError;
  }
  std::fflush(stdout);
  SetScriptShowMessageHandler(nullptr);
  return exitCode;
}
