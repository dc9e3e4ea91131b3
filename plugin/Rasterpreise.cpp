#include "plugin/Rasterpreise.h"

#include "common/TextRoutines.h"
#include "common/MonitorPlacement.h"
#include "common/sb.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/MessageText.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ModalDriver.h"
#include "platform/ui/PlatformServices.h"
#include "plugin/LibraryUnits.h"
#include "plugin/UExpressionsSetupXLS.h"
#include "plugin/UScriptTables.h"

#include "script/fs_iinterpreter.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <memory>
#include <string_view>

namespace {

const char* const kDefaultExpressionLines[] = {
    "{***********************************}",
    "{ Eingabe von Breite und Höhe in mm }",
    "{ Ausgabe den Preises               }",
    "{ Ausgabe der Maße in den Langtext  }",
    "{ Eingaben werden für späteren      }",
    "{ Aufruf gesichert                  }",
    "{ Beachten Sie die Hilfe im unteren }",
    "{ Fenster                           }",
    "{ Diese Zeilen können beliebig      }",
    "{ angepasst werden                  }",
    "{***********************************}",
    "var",
    "  ",
    "  Result: string;",
    "  ls: TStrings;",
    "begin",
    "   ",
    "  ls := TStringlist.Create;",
    "  ls.text := PartUser; {wiederherstellen der Maße}",
    "  if XLS(ls.Values['MB'], ls.Values['MH'], True) then",
    "  begin",
    "    ",
    "    OutPut(XLSResultStock, a_stock); {Menge schreiben, wird 1:1 übernommen}",
    "    OutPut('Maße: ' + FormatFloat('#', strtofloat(XLSResultWidth)) + 'mm * ' + "
    "FormatFloat('#', strtofloat(XLSResultHeigth)) + 'mm', a_longtext); {Langtext schreiben}",
    "    OutPut('Stück', a_partunit); {Einheit schreiben}",
    "    {Preis gegen Veränderungen schützen, sichern der Maße}",
    "    OutPut(  GetCellProtect(c_price) + #13#10 + 'MB=' + XLSResultWidth + #13#10 + 'MH=' + "
    "XLSResultHeigth, a_partuser);",
    "    OutPut(XLSResultPrice, a_price);",
    "      ",
    "  end;",
    "          ",
    "  ls.free;",
    "    ",
    "end."};

// One request is served at a time: the field tables are process-wide and receive each request's
// values. A call that arrives while another runs (the host processes its messages while a script
// or a dialog waits) is refused instead of overwriting them mid-run.
std::atomic<bool> callRunning{false};

// Runs one export's work. Nothing raised inside may reach the host, whatever it is: every
// failure beeps and answers False. (The system let objects of other classes pass to the host.)
// The description call touches no shared state and may come at any time (exclusive = false).
template <class Work> bool GuardedCall(char* buffer, bool exclusive, Work&& work) noexcept {
  if (buffer == nullptr) return false;
  // The calls that read the buffer need its terminating NUL within the agreed size: a request cut
  // there could end inside a value ("PRICE=1234" read as "PRICE=12") and be answered True.
  if (exclusive && strnlen(buffer, AgreedBufferSize) == AgreedBufferSize) return false;
  try {
    if (!exclusive) {
      LoadLibraryUnits();
      return work();
    }
    const TPluginCallScope scope;
    if (!scope.Entered()) return false;
    LoadLibraryUnits();
    // The command-line host answers dialogs through the GUI layer's modal driver, whose rules
    // file it names in RASTERPREISE_DRIVE; the driver acts for this call only.
    const std::unique_ptr<TModalDriver> driver = TModalDriver::InstallFromEnvironment();
    return work();
  } catch (...) {
    try {
      MessageBeep(MB_ICONEXCLAMATION);
    } catch (...) {
    }
    return false;
  }
}

AnsiString ReadBuffer(const char* buffer) {
  return AnsiString(buffer, strnlen(buffer, AgreedBufferSize));
}

// The host hears nothing of a call's failures. A tool that runs the library (pricehost) names a
// file, or the number of an open descriptor, in RASTERPREISE_DIAGNOSTICS to be told why a call
// answered False, one UTF-8 line per failure.
void WriteDiagnostic(const AnsiString& line) {
  const char* channel = std::getenv("RASTERPREISE_DIAGNOSTICS");
  if (channel == nullptr || *channel == '\0') return;
  const std::string text = "rasterpreise: " + AnsiToUtf8(line) + "\n";
  const std::string_view name = channel;
  const bool isDescriptor = name.find_first_not_of("0123456789") == std::string_view::npos;
  const int fd = isDescriptor ? std::atoi(channel)
                              : open(channel, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  [[maybe_unused]] const ssize_t written = write(fd, text.data(), text.size());
  if (!isDescriptor) close(fd);
}

void WriteBuffer(char* buffer, const AnsiString& text) {
  if (text.size() + 1 > AgreedBufferSize) {
    const AnsiString reason = "Die Antwort (" + std::to_string(text.size()) +
                              " Bytes) passt nicht in den Puffer des Auftragsprogramms (" +
                              std::to_string(AgreedBufferSize) + " Bytes)";
    WriteDiagnostic(reason);
    throw Exception(reason);
  }
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
}

// Steps 1 and 2 of the request calls: the request list from the buffer, "Screen" to the monitor
// placement.
void ReadRequest(const char* buffer, TStringList& request) {
  request.SetText(ReadBuffer(buffer));
  SetPreferredMonitor(ScreenIndex(request.Values("Screen")));
}

bool VersionAccepted(const TStringList& request) {
  return request.Values("Verinfo") == "V5";
}

// "UNIT:" before a position when the unit has a name, as the script tools print errors.
AnsiString Located(const AnsiString& unit, const AnsiString& position, const AnsiString& text) {
  AnsiString result;
  if (!unit.empty()) result += unit + ":";
  if (!position.empty()) result += position + ": ";
  return result + text;
}

// A failed run's diagnostic line: the runner's error text with its position.
void ReportScriptError(const TExpression& expression, const TExpressionBaseResult& result) {
  const char* channel = std::getenv("RASTERPREISE_DIAGNOSTICS");
  if (channel == nullptr || *channel == '\0' || (result.Success && result.ErrorText.empty()))
    return;
  const TfsScript& script = *expression.fsScript();
  AnsiString line;
  if (!result.Success) {
    line = Located(script.CompileErrorUnit, script.CompileErrorPos, script.CompileErrorText);
  } else {
    // The run error's text is the exception's message followed by two (empty) compile fields.
    AnsiString message = result.ErrorText;
    while (!message.empty() && (message.back() == '\r' || message.back() == '\n'))
      message.pop_back();
    line = Located(script.LastRunUnit(), script.LastRunPos(), message);
  }
  WriteDiagnostic(line);
}

// Runs the request's script through a TExpression on request (which becomes the response
// list). True when the script made an output and its run did not end in an error.
// The price calls' runner lives as long as the library, so that a call running the script of the
// call before takes the program built then instead of building it again (which cost a price call
// most of its time).
TExpression& PriceRunner() {
  // The program refers to the global unit, which must outlive the runner: made first, it is
  // destroyed after it.
  GlobalScriptUnit();
  static TExpression runner(nullptr);
  static const bool keeping = (runner.KeepProgramBetweenRuns(), true);
  (void)keeping;
  return runner;
}

bool RunPriceScript(TStringList& request) {
  TExpression& expression = PriceRunner();
  expression.BeginCall();
  ApplyDefaultExpression(&request);
  expression.RequestList = &request;
  const TScopeGuard forget([&expression] { expression.RequestList = nullptr; });
  const TExpressionBaseResult result = expression.RunExpression();
  ReportScriptError(expression, result);
  // A run that ended in an error has left a partial response (a quantity and no price, say):
  // the system still answered True with it. It counts as no answer now.
  return expression.FOutputDone && result.Success && result.ErrorText.empty();
}

// The setup dialog of the setup call on the request; True when the user accepted (the dialog
// has then put the edited script into the request, or replaced it by a template's lines).
bool ExecuteSetupDialog(TStringList& request) {
  TExpressionSetupXLS dialog(nullptr);
  dialog.SetRequestList(&request);
  dialog.FExpression->WorkList()->Assign(&request);
  return dialog.ShowModal() == mrOk;
}
} // namespace

// ---- TPluginCallScope --------------------------------------------------------------------------
TPluginCallScope::TPluginCallScope() : entered_(!callRunning.exchange(true)) {}

TPluginCallScope::~TPluginCallScope() {
  if (entered_) callRunning = false;
}

// ---- TExpression -----------------------------------------------------------------------------
RP_IMPLEMENT_CLASS(TExpression, TExpressionBaseXLS) {}

TExpression::TExpression(TComponent* owner) : TExpressionBaseXLS(owner) {
  FOutputDone = false;
}

void TExpression::BeginCall() {
  FOutputDone = false;
  ResultWidth.clear();
  ResultHeight.clear();
  ResultStock.clear();
  ResultPrice.clear();
  ForgetConnectPath();
}

void TExpression::EmitOutput(const AnsiString& value, int index) {
  FOutputDone = true;
  const AnsiString coded = ResponseValue(value);
  RequestList->SetValues(ScriptInputTable()[static_cast<std::size_t>(index)].RequestKey, coded);
  // The system wrote the price raw under "PRICE", so a line break in it made its second part a
  // response line of its own, able to pose as any other key.
  if (index == PriceRow) RequestList->SetValues("PRICE", coded);
}

// ---- texts and helpers -------------------------------------------------------------------------
const AnsiString& DefaultExpression() {
  static const AnsiString text = [] {
    AnsiString joined;
    for (const char* line : kDefaultExpressionLines) {
      if (!joined.empty()) joined += "\r\n";
      joined += Utf8ToAnsi(line);
    }
    return joined;
  }();
  return text;
}

RP_MESSAGE(PriceVersionMessage, "Ihre Korvex Version ist zu gering.\r\n"
                                "Eine Benutzung ist nur nach einem Update von Korvex möglich.")

RP_MESSAGE(SetupVersionMessage, "Ihre Korvex Version ist zu gering.\r\n"
                                "Sie können die Funktion hier einstellen und testen.\r\n"
                                "Eine Benutzung ist nur nach einem Update von Korvex möglich.")

RP_MESSAGE(ProviderDescription, "Mit dieser Funktion können <B>Rasterpreise aus XLS-Dateien "
                                "(Eingabe Breite * Länge)</B> ermittelt werden.")

void ApplyDefaultExpression(TStrings* requestList) {
  if (Trim(requestList->Values("EXPRESSION")).empty())
    requestList->SetValues("EXPRESSION", DefaultExpression());
}

AnsiString ResponseValue(const AnsiString& value) {
  const AnsiString pairsCoded = LineBreaksToBr(value, kBr);
  AnsiString result;
  result.reserve(pairsCoded.size());
  for (char c : pairsCoded) {
    if (c == '\r' || c == '\n')
      result += kBr;
    else
      result += c;
  }
  return result;
}

int ScreenIndex(const AnsiString& value) {
  std::size_t position = 0;
  bool negative = false;
  if (position < value.size() && (value[position] == '-' || value[position] == '+'))
    negative = value[position++] == '-';
  if (position == value.size()) return -1;
  long long number = 0;
  for (; position < value.size(); ++position) {
    const char c = value[position];
    if (c < '0' || c > '9') return -1;
    number = number * 10 + (c - '0');
    if (number > 2147483648LL) return -1;
  }
  if (negative) number = -number;
  if (number > 2147483647LL) return -1;
  return static_cast<int>(number);
}

// ---- the exports -------------------------------------------------------------------------------
bool ExternalPriceProvider(char* buffer) {
  return GuardedCall(buffer, true, [buffer] {
    TStringList request;
    ReadRequest(buffer, request);
    if (!VersionAccepted(request)) {
      ShowHtmlMessage(PriceVersionMessage());
      return false;
    }
    if (!RunPriceScript(request)) return false;
    WriteBuffer(buffer, request.Text());
    return true;
  });
}

bool ExternalPriceProviderSetup(char* buffer) {
  return GuardedCall(buffer, true, [buffer] {
    TStringList request;
    request.SetText(ReadBuffer(buffer));
    ApplyDefaultExpression(&request);
    SetPreferredMonitor(ScreenIndex(request.Values("Screen")));
    if (!VersionAccepted(request)) ShowHtmlMessage(SetupVersionMessage());
    if (!ExecuteSetupDialog(request)) return false;
    WriteBuffer(buffer, request.Text());
    return true;
  });
}

bool ExternalPriceProviderInfo(char* buffer) {
  return GuardedCall(buffer, false, [buffer] {
    WriteBuffer(buffer, ProviderDescription());
    return true;
  });
}

bool ExternalPriceProviderExInfo(char* buffer) {
  return GuardedCall(buffer, true, [buffer] {
    TStringList request;
    ReadRequest(buffer, request);
    if (!RunPriceScript(request)) return false;
    WriteBuffer(buffer, AnsiString());
    return true;
  });
}
