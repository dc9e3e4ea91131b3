// The real library as the host meets it: loaded with dlopen (only the four exports visible,
// load and unload repeatable), and driven through the command-line host with request files.
#include "platform/rtl/CodePages.h"
#include "common/TextRoutines.h"
#include "plugin/Rasterpreise.h"
#include "tests/plugin/support/PluginTestSupport.h"
#include "tests/shared/ChildProcess.h"
#include "tools/support/GridWorkbook.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::string kLibrary = std::string(RP_LIB_DIR) + "/librasterpreise.so";
const std::string kHost = std::string(RP_BIN_DIR) + "/pricehost";
const std::string kRequests = std::string(RP_TEST_DIR) + "/requests/";
const std::string kDescription =
    "Mit dieser Funktion können <B>Rasterpreise aus XLS-Dateien (Eingabe Breite * Länge)</B> "
    "ermittelt werden.";

// Runs pricehost with the arguments, standard input from the file input (none when empty). A
// sanitizer finding in the host gives its own exit code; leaks at unload are the library test's
// business.
ChildRun RunHost(const std::vector<std::string>& arguments, const std::string& input = {}) {
  std::vector<std::string> command{kHost};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunChild(command,
                  {.InputFile = input, .Environment = {"ASAN_OPTIONS=detect_leaks=0:exitcode=86"}});
}

std::string Joined(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments)
    text += (text.empty() ? "" : " ") + argument;
  return text;
}

TEST(Library, ExportsOnlyTheFourEntryPointsAndLoadsAgainAfterUnload) {
  // The lives run in a child run of this program. After an unload the C library leaves the main
  // thread's dynamic thread-local slot of the gone library pointing at freed memory, and the
  // leak checker's walk over thread-local storage at exit then crashes now and then; the child
  // leaves thread-local storage out of that walk, the heap is still checked.
  if (std::getenv("RP_LIBRARY_LIVES") == nullptr) {
    ChildOptions options;
    options.Environment = {"RP_LIBRARY_LIVES=1", "LSAN_OPTIONS=use_tls=0"};
    const ChildRun run =
        RunChild({"/proc/self/exe",
                  "--gtest_filter=Library.ExportsOnlyTheFourEntryPointsAndLoadsAgainAfterUnload"},
                 options);
    EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    EXPECT_NE(run.Out.find("[  PASSED  ] 1 test"), std::string::npos) << run.Out;
    return;
  }
  // Each round is one life of the library in a host: load, calls, unload. What the library
  // leaves behind at unload shows up as a leak when the child's process ends.
  for (int round = 0; round < 2; ++round) {
    void* handle = dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    for (const char* name : {"ExternalPriceProvider", "ExternalPriceProviderSetup",
                             "ExternalPriceProviderInfo", "ExternalPriceProviderExInfo"})
      EXPECT_NE(dlsym(handle, name), nullptr) << name;
    // Units of the plug-in and of the libraries it is built from stay inside.
    for (const char* name :
         {"_Z16InitScriptTablesv", "_Z17InitNumberFormatsv", "_Z16GlobalScriptUnitv",
          "_Z10Utf8ToAnsiSt17basic_string_viewIcSt11char_traitsIcEE"})
      EXPECT_EQ(dlsym(handle, name), nullptr) << name;

    auto info = reinterpret_cast<bool (*)(char*)>(dlsym(handle, "ExternalPriceProviderInfo"));
    ASSERT_NE(info, nullptr);
    std::vector<char> buffer(AgreedBufferSize);
    std::strcpy(buffer.data(), "Verinfo=V5");
    EXPECT_TRUE(info(buffer.data()));
    EXPECT_EQ(std::string(buffer.data()), Utf8ToAnsi(kDescription));

    auto price = reinterpret_cast<bool (*)(char*)>(dlsym(handle, "ExternalPriceProvider"));
    std::strcpy(buffer.data(), "Verinfo=V5\r\nEXPRESSION=begin OutPut('1', a_stock); end.\r\n");
    EXPECT_TRUE(price(buffer.data()));
    EXPECT_EQ(std::string(buffer.data()), "Stueck=1\r\n");
    EXPECT_EQ(dlclose(handle), 0);
  }
}

TEST(PriceHost, DescriptionCallPrintsTrueAndTheTextInUtf8) {
  const ChildRun run = RunHost({"info"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Out, "True\n" + kDescription);
}

TEST(PriceHost, UsageAndLoadErrorsExitWithTwo) {
  const std::vector<std::string> arguments[] = {
      {},
      {"preis"},
      {"--unknown", "info"},
      {"info", "a", "b"},
      {"--library"},
      {"--library", "/nonexistent/librasterpreise.so", "info"},
      {"price", "/nonexistent/request.txt"},
  };
  for (const std::vector<std::string>& argument : arguments) {
    const ChildRun run = RunHost(argument);
    EXPECT_EQ(run.ExitCode, 2) << Joined(argument);
    EXPECT_EQ(run.Out, "") << Joined(argument);
  }
}

TEST(PriceHost, SimpleRequestAnswersWithTheResponseList) {
  const ChildRun run = RunHost({"price", kRequests + "simple.txt"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Out, "True\n"
                     "PRICE=100\n"
                     "Stueck=2\n"
                     "Einheit=Stück\n"
                     "Bezeichnung1=Rahmen 1000 x 500 mm\n"
                     "benutzer=READONLYCOL-Einzelbetrag=1 <br>MB=1000<br>MH=500\n"
                     "Einzelbetrag=100\n");
}

TEST(PriceHost, RequestsInUtf8Or1252WithAnyLineEndsMeetTheSameAnswer) {
  TestFolder folder;
  const std::string lines[] = {"Verinfo=V5", "Bezeichnung1=Größe",
                               "EXPRESSION=begin OutPut(PartText1, a_parttext1); end."};
  std::string utf8Lf, ansiCrLf;
  for (const std::string& line : lines) {
    utf8Lf += line + "\n";
    ansiCrLf += Utf8ToAnsi(line) + "\r\n";
  }
  folder.Write("utf8.txt", "\xEF\xBB\xBF" + utf8Lf.substr(0, utf8Lf.size() - 1));
  folder.Write("ansi.txt", ansiCrLf);
  // UTF-16 with its byte-order mark, in both byte orders, as editors save "Unicode" text.
  std::string little = "\xFF\xFE", big = "\xFE\xFF";
  for (const char c : ansiCrLf) {
    const char high = 0;
    little += c;
    little += high;
    big += high;
    big += c;
  }
  folder.Write("utf16le.txt", little);
  folder.Write("utf16be.txt", big);
  const std::string expected = "True\nBezeichnung1=Größe\n";
  const std::pair<std::string, std::string> calls[] = {
      {folder.Native() + "/utf8.txt", ""},    {folder.Native() + "/ansi.txt", ""},
      {"-", folder.Native() + "/ansi.txt"},   {folder.Native() + "/utf16le.txt", ""},
      {folder.Native() + "/utf16be.txt", ""},
  };
  for (const auto& [argument, input] : calls) {
    const ChildRun run = RunHost({"price", argument}, input);
    EXPECT_EQ(run.ExitCode, 0) << argument << " < " << input;
    EXPECT_EQ(run.Out, expected) << argument << " < " << input;
  }
  // UTF-16 cut in the middle of a character is refused with a message.
  folder.Write("cut.txt", little.substr(0, little.size() - 1));
  const ChildRun cut = RunHost({"price", folder.Native() + "/cut.txt"});
  EXPECT_EQ(cut.ExitCode, 2);
  EXPECT_EQ(cut.Out, "");
  EXPECT_NE(cut.Err.find("UTF-16"), std::string::npos) << cut.Err;
}

TEST(PriceHost, SetupBaseOpensTheScriptDialogDrivenByRules) {
  TestFolder folder;
  folder.Write("request.txt",
               "Verinfo=V5\nPRICE=12\nEXPRESSION=begin OutPut('5', a_stock); end.\n");
  folder.Write("empty.txt", "Verinfo=V5\n");
  const struct {
    const char* Request;
    const char* Rules;
    int ExitCode;
    std::string Out;
  } cases[] = {
      // A test run shows its output; the typed script goes back with "<br>" codes.
      {"request.txt",
       "TExpressionSetup: click RunBtn; expect HLRESULT~<b>Stock:</b> 5; set Memo={ neu }; "
       "click FlatButton1",
       0, "True\nVerinfo=V5\nPRICE=12\nEXPRESSION={ neu }<br>\n"},
      {"request.txt", "TExpressionSetup: click FlatButton2", 1,
       "False\nVerinfo=V5\nPRICE=12\nEXPRESSION=begin OutPut('5', a_stock); end.\n"},
      // A request without a script gets the default one.
      {"empty.txt", "TExpressionSetup: expect Memo~Eingabe von Breite und Höhe; result 2", 1,
       "False\nVerinfo=V5\n"},
  };
  for (const auto& c : cases) {
    folder.Write("rules.txt", std::string(c.Rules) + "\n");
    const ChildRun run = RunHost({"--drive", folder.Native() + "/rules.txt", "--setup-base",
                                  folder.Native() + "/" + c.Request});
    EXPECT_EQ(run.ExitCode, c.ExitCode) << c.Rules << "\n" << run.Err;
    EXPECT_EQ(run.Out, c.Out) << c.Rules;
    EXPECT_EQ(run.Err.find("driver:"), std::string::npos) << run.Err;
  }
}

TEST(PriceHost, NoOutputPrintsFalseAndTheUntouchedRequest) {
  TestFolder folder;
  folder.Write("r.txt", "Verinfo=V5\nEXPRESSION=begin end.\n");
  const ChildRun run = RunHost({"price", folder.Native() + "/r.txt"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Out, "False\nVerinfo=V5\nEXPRESSION=begin end.\n");
}

TEST(PriceHost, HelpPrintsTheUsageAndExitsWithZero) {
  const ChildRun run = RunHost({"--help"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Out.rfind("usage: pricehost ", 0), 0u) << run.Out;
}

TEST(PriceHost, DriveRulesThatCannotBeUsedAreReportedBeforeTheLibraryLoads) {
  TestFolder folder;
  folder.Write("bad-rules.txt", "TFXLS set DB=1000\n");
  const struct {
    std::string Rules;
    std::string Error;
  } cases[] = {
      {folder.Native() + "/missing.txt",
       "Datei " + folder.Native() + "/missing.txt kann nicht geöffnet werden"},
      {"/dev/zero", "Datei /dev/zero kann nicht geöffnet werden"},
      {folder.Native() + "/bad-rules.txt", "line 1: missing ':' after the form class"},
  };
  for (const auto& c : cases) {
    for (const std::vector<std::string>& how :
         {std::vector<std::string>{"--drive", c.Rules},
          std::vector<std::string>{"--library", "/nonexistent.so", "--drive", c.Rules}}) {
      std::vector<std::string> arguments = how;
      arguments.insert(arguments.end(), {"price", kRequests + "simple.txt"});
      const ChildRun run = RunHost(arguments);
      EXPECT_EQ(run.ExitCode, 2) << Joined(how);
      EXPECT_EQ(run.Out, "") << Joined(how);
      EXPECT_NE(run.Err.find(c.Rules), std::string::npos) << run.Err;
      EXPECT_NE(run.Err.find(c.Error), std::string::npos) << run.Err;
      EXPECT_EQ(run.Err.find('\\'), std::string::npos) << "paths as the file system writes them";
      // The library was not loaded: the missing one is not complained about.
      EXPECT_EQ(run.Err.find("nonexistent"), std::string::npos) << run.Err;
    }
  }
}

TEST(PriceHost, AFailedScriptIsReportedWithItsPositionAndTheAnswerStaysFalse) {
  TestFolder folder;
  folder.Write("compile.txt", "Verinfo=V5\nEXPRESSION=var i: Integer; begin i := 'x'; end.\n");
  folder.Write("run.txt", "Verinfo=V5\nEXPRESSION=var i: Integer;<br>begin<br>  OutPut('1', "
                          "a_stock);<br>  i := 0;<br>  i := 10 div i;<br>end.\n");
  folder.Write("uses.txt", "Verinfo=V5\nEXPRESSION=uses 'fehlt.pas';<br>begin<br>  OutPut('1', "
                           "a_stock);<br>end.\n");
  // An answer of two megabytes for a buffer of one.
  folder.Write("large.txt", "Verinfo=V5\nEXPRESSION=var s: String; i: Integer;<br>begin<br>  "
                            "s := 'x';<br>  for i := 1 to 21 do s := s + s;<br>  OutPut(s, "
                            "a_parttext1);<br>end.\n");
  const struct {
    const char* File;
    const char* Diagnostic;
  } cases[] = {
      {"compile.txt", "rasterpreise: 1:23: Incompatible types"},
      {"run.txt", "rasterpreise: 5:3: "},
      {"uses.txt", "rasterpreise: Datei fehlt.pas kann nicht geöffnet werden"},
      {"large.txt", "rasterpreise: Die Antwort (2097"},
  };
  for (const auto& c : cases) {
    const ChildRun run = RunHost({"price", folder.Native() + "/" + c.File});
    EXPECT_EQ(run.ExitCode, 1) << c.File;
    EXPECT_EQ(run.Out.substr(0, 17), "False\nVerinfo=V5\n") << c.File;
    EXPECT_NE(run.Err.find(c.Diagnostic), std::string::npos) << run.Err;
  }
}

TEST(PriceHost, EveryCallKindLeavesNothingBehindAtUnload) {
  TestFolder folder;
  folder.Write("rules.txt", "TFSB_BOX: result 1\n*: result 2\n");
  folder.Write("old.txt", "Verinfo=V4\nPRICE=5\n");
  folder.Write("ok.txt", "Verinfo=V5\nEXPRESSION=begin OutPut('1', a_stock); end.\n");
  for (const std::vector<std::string>& call : {std::vector<std::string>{"price", "old.txt"},
                                               {"price", "ok.txt"},
                                               {"setup", "old.txt"},
                                               {"info"},
                                               {"exinfo", "ok.txt"}}) {
    // The host unloads the library before it ends; the leak checker then looks (exit code 86).
    std::vector<std::string> command{kHost, "--drive", "rules.txt"};
    command.insert(command.end(), call.begin(), call.end());
    const ChildRun run =
        RunChild(command, {.Folder = folder.Native(),
                           .Environment = {"ASAN_OPTIONS=detect_leaks=1:exitcode=86"}});
    EXPECT_NE(run.ExitCode, 86) << Joined(call) << run.Err;
    EXPECT_TRUE(run.Started && !run.TimedOut && run.Signal == 0) << Joined(call);
  }
}

TEST(PriceHost, TheVersionMessageIsAnsweredByTheDriveRules) {
  TestFolder folder;
  folder.Write("rules.txt", "TFSB_BOX: capture; result 1\n");
  folder.Write("old.txt", "Verinfo=V4\nPRICE=5\n");
  const ChildRun run =
      RunHost({"--drive", folder.Native() + "/rules.txt", "price", folder.Native() + "/old.txt"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Out, "False\nVerinfo=V4\nPRICE=5\n");
  const std::string& messages = run.Err;
  EXPECT_NE(messages.find("Ihre Korvex Version ist zu gering."), std::string::npos) << messages;
  EXPECT_NE(messages.find("Eine Benutzung ist nur nach einem Update von Korvex möglich."),
            std::string::npos)
      << messages;
}

TEST(PriceHost, WithoutDisplayOrRulesAMessageIsClosedAndReportedInsteadOfWaiting) {
  TestFolder folder;
  folder.Write("old.txt", "Verinfo=V4\nPRICE=5\n");
  // No display and no rules file: nobody could answer the version message. The time limit ends
  // a hang, which the test would see.
  const ChildRun run = RunChild({kHost, "setup", folder.Native() + "/old.txt"},
                                {.Environment = {"DISPLAY", "WAYLAND_DISPLAY", "RASTERPREISE_DRIVE",
                                                 "ASAN_OPTIONS=detect_leaks=0"}});
  ASSERT_FALSE(run.TimedOut);
  ASSERT_EQ(run.Signal, 0);
  EXPECT_EQ(run.ExitCode, 1); // the setup dialog is closed the same way, so False
  const std::string& messages = run.Err;
  EXPECT_NE(messages.find("driver: unexpected form TFSB_BOX"), std::string::npos) << messages;
}

} // namespace

namespace {

// The grid-price road through the host: the default script behind a workbook directive, the
// dialog answered by rules, the workbook in every BIFF version the reader takes.
class GridPriceHost : public ::testing::TestWithParam<int> {};

TEST_P(GridPriceHost, RunsAnswerAlikeForEveryBiffVersion) {
  const std::string script = AnsiToUtf8(BrJoined({"{xlsfile://Raster.xls}"}) + "<br>" +
                                        LineBreaksToBr(DefaultExpression(), "<br>"));
  const std::string answer = "PRICE=99\n"
                             "Stueck=3\n"
                             "SecondLineCol=Maße: 9000mm * 500mm\n"
                             "Einheit=Stück\n"
                             "benutzer=READONLYCOL-Einzelbetrag=1 <br>MB=9000<br>MH=500\n"
                             "Einzelbetrag=99\n";
  const struct {
    const char* Name;
    const char* Rules;
    const char* Workbook;
    std::string Out; // empty: False and the untouched request
  } cases[] = {
      {"accepted", "TFXLS: set DB=1000 500; expect HLR~35,0000; key Return\n", "Raster.xls",
       "PRICE=35,0000\n"
       "Stueck=3\n"
       "SecondLineCol=Maße: 1000mm * 500mm\n"
       "Einheit=Stück\n"
       "benutzer=READONLYCOL-Einzelbetrag=1 <br>MB=1000<br>MH=500\n"
       "Einzelbetrag=35,0000\n"},
      {"clicked", "TFXLS: set DB=1001; set DH=251; expect HLR~41,2500; click FOK\n", "Raster.xls",
       "PRICE=41,2500\n"
       "Stueck=3\n"
       "SecondLineCol=Maße: 1001mm * 251mm\n"
       "Einheit=Stück\n"
       "benutzer=READONLYCOL-Einzelbetrag=1 <br>MB=1001<br>MH=251\n"
       "Einzelbetrag=41,2500\n"},
      {"cancelled", "TFXLS: set DB=1000; key Escape\n", "Raster.xls", ""},
      // The double click in the middle of the preview picks the cell under it (53,7500 with the
      // pinned fonts); the dimensions stay those of the fields. The focus stays on "Vorschau",
      // so "Übernehmen" accepts.
      {"preview pick",
       "TFXLS: set DB=250 250; click FPREV; expect HLR~53,7500; click FOK\n"
       "TFXLSPreview: dblclick DBGRID\n",
       "Raster.xls",
       "PRICE=53,7500\n"
       "Stueck=3\n"
       "SecondLineCol=Maße: 250mm * 250mm\n"
       "Einheit=Stück\n"
       "benutzer=READONLYCOL-Einzelbetrag=1 <br>MB=250<br>MH=250\n"
       "Einzelbetrag=53,7500\n"},
      {"enter without price", "TFXLS: set DB=9000; expect HLR~Zeile gefunden; key Return\n",
       "Raster.xls", answer},
      {"missing workbook", "TFXLS: expect HLR~Keine Rasterpreisliste; set DB=9000; key Return\n",
       "Fehlt.xls", answer},
  };
  {
    const int version = GetParam();
    TestFolder folder;
    const auto book = gridbook::Workbook(gridbook::PriceGrid(10, 10), version);
    folder.Write("RASTERFILES/Raster.xls", std::string(book.begin(), book.end()));
    // The preview keeps its placement in the user settings beside the host: a host of its own
    // keeps the parallel runs from sharing them.
    const std::string host = folder.Native() + "/pricehost";
    std::filesystem::copy_file(kHost, host);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.Name);
      const std::string request =
          "Verinfo=V5\nConnectPath=" + AnsiToUtf8(folder.System()) +
          "\nPRICE=99\nSTOCK=3\nbenutzer=MB=1000<br>MH=500\nEXPRESSION=" +
          std::string(script).replace(script.find("Raster.xls"), 10, c.Workbook) + "\n";
      folder.Write("request.txt", request);
      // The import's status window comes and goes by itself.
      folder.Write("rules.txt", std::string("TSMIStatusForm:\n") + c.Rules);
      const ChildRun run =
          RunChild({host, "--library", kLibrary, "--drive", folder.Native() + "/rules.txt", "price",
                    folder.Native() + "/request.txt"},
                   // The import leaves nothing behind at unload (the leak checker: exit 86).
                   {.Environment = {"ASAN_OPTIONS=detect_leaks=1:exitcode=86"}});
      EXPECT_EQ(run.Err.find("driver:"), std::string::npos) << run.Err;
      if (c.Out.empty()) {
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Out, "False\n" + request);
      } else {
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_EQ(run.Out, "True\n" + c.Out);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Biff, GridPriceHost, ::testing::Values(2, 3, 4, 5, 8));

} // namespace
